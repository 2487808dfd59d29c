#pragma once
// Shared set-up for the actor tests: a temporary res:// holding the shipped base data and the
// actor fixtures, the friend groups loaded, base prototypes registered under the data's AI names,
// the object pools and one stage.
#include <gtest/gtest.h>

#include <string>

#include "../stage/StageTestSupport.h"
#include "actors/Actor.h"
#include "actors/ActorAI.h"
#include "actors/ActorType.h"
#include "actors/FriendGroup.h"
#include "stage/Stage.h"

// Registers "Null", "Wall", "Obstacle", "Bullet" and "Door" as base prototypes and the game's actor
// renderers (once per set-up).
void RegisterTestPrototypes();

class ActorWorld : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Writes a file under res://.
    void Write(const std::string& name, const std::string& text) const;
    std::string root;
    Stage* stage = nullptr;
};

// A minimal actor-type file.
std::string ActorFile(const std::string& parameters, const std::string& collider = "",
                      const std::string& extraArrays = "");
