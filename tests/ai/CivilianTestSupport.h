#pragma once
// A humanoid world for the civilians, the police car, the story player and the player observer:
// sounds come from a table of named fakes and every sound played is recorded by name, a recording
// prototype stands for the devices the logic components signal, and the mission rules' answers the
// behaviours read (the vehicles' clock and goals, the rescues) are the test's.
#include <string>
#include <vector>

#include "HumanoidTestSupport.h"
#include "actors/CombatServices.h"
#include "core/ProgramDescription.h"
#include "core/vq_api.h"

// The commands a recording actor received: "<name> <value>".
struct ReceivedCommand {
    int32_t serial;
    std::string text;
};

struct PlayedLevel {
    float volume;
    float frequency;
};

// What the mission rules answer in these tests (reset by every set-up).
MissionLogic::VehicleMissionView& TestVehicleView();
std::vector<Actor*>& RescuedCivilians();

class CivilianWorld : public HumanoidWorld {
protected:
    void SetUp() override;
    void TearDown() override;
    // The sounds played since the set-up, by name.
    std::vector<std::string>& Played();
    // The volume and frequency each of those was played with, in the same order.
    std::vector<PlayedLevel>& PlayedLevels();
    // A civilian ("actors/t-civilian.xml" by default) with key values set before it starts.
    Actor* SpawnCivilian(float x, float y, const std::vector<std::string>& booleans = {},
                         const std::string& type = "actors/t-civilian.xml");
    // An actor of the recording prototype: its commands go to Received().
    Actor* SpawnRecorder(float x, float y);
    std::vector<ReceivedCommand>& Received();
    // A marker with that id.
    StageObject* Marker(const char* id, float x, float y, float z = 0.0f);
    // The names of the actor's action stack, bottom first.
    std::vector<std::string> Stack(Actor* actor);
    // Calls the prototype's OnGameStart (after the test set the key values).
    void Start(Actor* actor);

    vq_program_t program{};
    vq_program_t* saved_program = nullptr;
};
