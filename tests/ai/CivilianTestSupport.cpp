/*
 * Builds the stage, sounds, types and mission answers that the civilian tests need, and records
 * what the behaviours do with them. A sound name becomes a fake handle through the resource hook,
 * and the replaced audio call turns that handle back into the name it records. Commands and
 * rescues are appended to lists in the same way. The records are file-level and shared between
 * tests, so SetUp clears them; TearDown restores the engine pointers that SetUp replaced before
 * the base class takes the world down.
 */
#include "../support/MissionRulesDouble.h"
#include "CivilianTestSupport.h"

#include <map>

#include "actors/CindervaleAIState.h"
#include "actors/NavigationGrid.h"
#include "audio/AudioManager.h"
#include "stage/KeyValueStore.h"
#include "stage/Stage.h"
#include "stage/WorldServices.h"

namespace {

std::vector<std::string> s_played;
std::vector<PlayedLevel> s_levels;
std::vector<ReceivedCommand> s_received;
MissionLogic::VehicleMissionView s_view;
std::vector<Actor*> s_rescued;
vq_audio_api_t s_audio{};
vq_api_t s_api{};
vq_api_t* s_savedApi = nullptr;

// One byte per name stands for the sound; its address maps back to the name.
std::map<std::string, char>& Sounds() {
    // A std::map never moves its entries, so the address of a byte stays a valid handle while
    // further names are added.
    static std::map<std::string, char> sounds;
    return sounds;
}

// Looking a name up also adds it, so an unknown name still gives a usable sound. Null counts as
// the empty name.
vq_sound_t* FakeSound(const char* name) { return reinterpret_cast<vq_sound_t*>(&Sounds()[name ? name : ""]); }

const char* FakeSoundName(const vq_sound_t* sound) {
    for (auto& entry : Sounds())
        if (reinterpret_cast<const vq_sound_t*>(&entry.second) == sound) return entry.first.c_str();
    return nullptr;
}

// Returns the number of sounds played so far, so the first gives 1 and no result is 0.
int32_t RecordSound(vq_sound_t* sound, float volume, float, float frequency) {
    const char* name = FakeSoundName(sound);
    // A handle that did not come from FakeSound is recorded as "?".
    s_played.push_back(name ? name : "?");
    s_levels.push_back(PlayedLevel{volume, frequency});
    return (int32_t)s_played.size();
}

class RecordingAI : public ActorAI {
public:
    RecordingAI() : ActorAI("TestRecorder") {}
    // Null parts become empty and the space stays: "stun" with "3" gives "stun 3", with null "stun
    // ".
    void OnCommand(Actor* actor, const char* name, const char* value) override {
        s_received.push_back(
            ReceivedCommand{actor->serial_number, std::string(name ? name : "") + " " + (value ? value : "")});
    }
};

}  // namespace

// The mission rules of these tests: the behaviours call them where the game installs game_missions'.
namespace {
MissionLogic::VehicleMissionView TestVehicleMissionView() { return s_view; }
void RecordCivilianRescued(Actor* civilian) { s_rescued.push_back(civilian); }
// The comma expression fills both table entries while the program's static objects are
// initialised, before a test runs. The bool exists only to carry that initialiser.
const bool s_answersVehicles = (MissionRulesDouble::Table().GetVehicleMissionView = TestVehicleMissionView,
                                MissionRulesDouble::Table().OnCivilianRescued = RecordCivilianRescued, true);
}  // namespace

MissionLogic::VehicleMissionView& TestVehicleView() { return s_view; }
std::vector<Actor*>& RescuedCivilians() { return s_rescued; }

void CivilianWorld::SetUp() {
    HumanoidWorld::SetUp();
    // Registered only when missing, so repeated set-ups do not pile up prototypes of one name.
    if (!ActorAI::FindByName("TestRecorder")) ActorAI::Register(new RecordingAI());
    s_played.clear();
    s_levels.clear();
    s_received.clear();
    s_rescued.clear();
    s_view = MissionLogic::VehicleMissionView();
    WorldResourceHooks hooks{};
    hooks.get_sound = FakeSound;
    hooks.sound_name = FakeSoundName;
    World_SetResourceHooks(&hooks);
    saved_program = VQI_GetCurrentProgram();
    program.reference_width = 1280;
    program.width = 1280;
    program.height = 720;
    VQI_SetCurrentProgram(&program);
    // Saved before it is replaced, because TearDown puts this pointer back.
    s_savedApi = vq;
    s_audio.PlaySound = RecordSound;
    s_api.audio = &s_audio;
    vq = &s_api;
    AudioManager::SetSoundVolume(1.0f);
    // The stage holds a plain pointer, so the old pathfinder is freed before the new one takes its
    // place. The grid is built before the test adds its own actors and markers.
    delete stage->pathfinder;
    stage->pathfinder = new Pathfinding::Pathfinder();
    stage->pathfinder->Build(stage);
    const std::string collider = "type=\"CYLINDER\" cylinder_radius=\"20\" cylinder_min_z=\"-80\" cylinder_max_z=\"0\"";
    WriteType(
        "actors/t-civilian.xml",
        "ai=\"Civilian\" renderer=\"Default\" additional_flags=\"FRIEND_OR_FOE,SOLID\" friend_group=\"CIVILIANS\" "
        "hit_points=\"50\" mass=\"80\" turn_speed=\"4\" move_speed=\"100\" move_acceleration=\"600\" "
        "dampening_factor=\"4\"",
        collider, "interaction_type=\"rescue\" reaction_time=\"0.2\"");
    WriteType("actors/t-recorder.xml",
              "ai=\"TestRecorder\" renderer=\"Default\" additional_flags=\"FRIEND_OR_FOE\" friend_group=\"ENEMIES\" "
              "hit_points=\"10\"");
}

void CivilianWorld::TearDown() {
    vq = s_savedApi;
    VQI_SetCurrentProgram(saved_program);
    World_SetResourceHooks(nullptr);
    HumanoidWorld::TearDown();
}

std::vector<std::string>& CivilianWorld::Played() { return s_played; }
std::vector<PlayedLevel>& CivilianWorld::PlayedLevels() { return s_levels; }
std::vector<ReceivedCommand>& CivilianWorld::Received() { return s_received; }

Actor* CivilianWorld::SpawnCivilian(float x, float y, const std::vector<std::string>& booleans,
                                    const std::string& type) {
    Actor* actor = Spawn(type, x, y);
    if (!actor) return nullptr;
    for (const std::string& entry : booleans) {
        const size_t equals = entry.find('=');
        const std::string name = entry.substr(0, equals);
        // An entry without "=" means true: "can_be_rescued" sets true, "patrol=false" sets
        // "patrol" to false. After the sign, only the exact text "true" counts as true.
        const bool value = equals == std::string::npos || entry.substr(equals + 1) == "true";
        actor->key_values->SetBoolean(name.c_str(), value);
    }
    // Comes after the loop because the behaviour reads its keys at the start.
    Start(actor);
    return actor;
}

// Not started: OnGameStart is not called for a recorder here.
Actor* CivilianWorld::SpawnRecorder(float x, float y) { return Spawn("actors/t-recorder.xml", x, y); }

StageObject* CivilianWorld::Marker(const char* id, float x, float y, float z) {
    StageMarker* marker = stage->CreateMarker(x, y, z, 60.0f);
    if (marker) marker->id.Set(id);
    return marker;
}

std::vector<std::string> CivilianWorld::Stack(Actor* actor) {
    std::vector<std::string> names;
    CindervaleAIState* s = actor ? actor->GetCindervaleState() : nullptr;
    // A null actor, or one without this state, gives an empty list.
    if (!s) return names;
    for (int i = 0; i < s->actionStack.Count(); ++i) names.push_back(s->actionStack[i]->GetName());
    return names;
}

void CivilianWorld::Start(Actor* actor) {
    if (actor && actor->parameters.ai) actor->parameters.ai->OnGameStart(actor);
}
