#pragma once
// A combat stage with the behaviours registered, a soldier type on the humanoid AI (and its
// variants), a game whose settings and players the test sets, and a strip of pit cells on demand.
#include <map>
#include <string>
#include <vector>

#include "../actors/CombatTestSupport.h"
#include "ai/ActorAIHumanoid.h"
#include "ai/ActorAIRiotShieldHumanoid.h"
#include "stage/GameInterfaces.h"

class HumanoidTestGame : public CindervaleGameInterface {
public:
    int GetNumberOfPlayers() override { return (int)players.size(); }
    bool GetPlayer(int index, GamePlayerRecord* out) override {
        if (index < 0 || index >= (int)players.size()) return false;
        *out = GamePlayerRecord{players[index], 0.0f, {0.0f, 0.0f, 0.0f}};
        return true;
    }
    float GetGameSetting(const char* name, float fallback) override {
        auto found = settings.find(name);
        return found == settings.end() ? fallback : found->second;
    }
    std::map<std::string, float> settings;
    std::vector<Actor*> players;
};

class HumanoidWorld : public CombatWorld {
protected:
    void SetUp() override;
    void TearDown() override;
    // The cell column cx (every row) becomes a pit.
    void MakePitColumn(int cx);
    // A humanoid of the type ("actors/t-grunt.xml" by default) started as the stage starts it.
    Actor* SpawnHumanoid(float x, float y, float angle = 0.0f, const std::string& type = "actors/t-grunt.xml");
    ActorAIHumanoid* Humanoid() const;
    HumanoidTestGame game;
};
