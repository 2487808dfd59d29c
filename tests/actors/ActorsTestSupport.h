#pragma once
// Shared set-up for the actor tests: a temporary res:// holding the shipped base data with the test
// stand-ins (tests/fixtures/data/base) and the actor fixtures laid over it (linked to one copy per
// program), the friend groups loaded, base prototypes
// registered under the data's AI names, the object pools and one stage.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../stage/StageTestSupport.h"
#include "actors/Actor.h"
#include "actors/ActorAI.h"
#include "actors/ActorType.h"
#include "actors/FriendGroup.h"
#include "stage/Stage.h"

// Registers "Null", "Wall", "Obstacle", "Bullet" and "Door" as base prototypes and the game's actor
// renderers (once per set-up).
void RegisterTestPrototypes();

// Makes folder (not existing yet) a tree of hard links to this program's one copy of the shipped
// base data with the overlay folders (source-tree relative) copied over it in order: each test
// reads the files as its own copy would give them, without copying 21 MB per test. Files are
// changed there only through new files (WriteNewFile, the engine's saving, which renames a new
// file over the old): a linked file changed in place would change the shared copy.
bool LinkShippedData(const std::string& folder, const std::vector<std::string>& overlays = {});
// Writes the file as a new one, replacing a link of the shared copy instead of changing it.
void WriteNewFile(const std::string& path, const std::string& text);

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
