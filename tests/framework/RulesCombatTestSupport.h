#pragma once
// A 16 x 16 stage of 60-unit cells with the combat prototypes, a rules object installed as the game
// (its friend groups resolved from the shipped friend-groups.xml), a listener that forwards the
// stage's collision, damage and kill hooks to it, and hearers that record what they hear.
#include <string>
#include <vector>

#include "../actors/CombatTestSupport.h"
#include "framework/CindervaleGame.h"

// One delivery to a recording hearer.
struct HeardSound {
    Actor* hearer;
    int kind;
    float position[3];
    float direction[2];
    bool sighting;
    float loudness;
};

// The rules with the profile statistics recorded instead of written.
class RecordingGame : public CindervaleGame {
public:
    void ChangeStatistic(const char* name, int32_t delta) override { statistics.push_back(name); }
    int CountStatistic(const std::string& name) const;
    std::vector<std::string> statistics;
};

class RulesWorld : public CombatWorld {
protected:
    void SetUp() override;
    void TearDown() override;
    // An enemy that stands still and records the sounds it hears ("RulesHearer").
    Actor* SpawnHearer(float x, float y);
    // A player's actor with a player record of the game.
    Actor* SpawnPlayer(float x, float y);
    // An indestructible wall piece filling the cell (cx, cy).
    Actor* PlaceWall(int cx, int cy);
    // Builds the path finder for the stage as it stands.
    void BuildPathfinder();
    // Advances the game's sound events by the time in steps of 1/30 s.
    void RunSounds(float seconds);
    std::vector<HeardSound>& Heard();

    RecordingGame* game = nullptr;
};
