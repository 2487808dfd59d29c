#pragma once
// A combat stage with a mini spider, a spideroid and a Spiderbot test type (plain renderer, no
// melee animation), a game that records the boss calls, and helpers that drive one action.
#include <string>
#include <vector>

#include "HumanoidTestSupport.h"
#include "ai/ActorAISpider.h"
#include "ai/ActorAISpiderbot.h"
#include "core/nArray.h"

class SpiderTestGame : public HumanoidTestGame {
public:
    void SetBossHealthMarkers(const char* bossId, const nArray<float>& markers) override {
        this->markers.clear();
        for (int i = 0; i < markers.Count(); ++i) this->markers.push_back(markers[i]);
        ++markerCalls;
    }
    void OnBossFightStarted(Actor*) override { ++fightsStarted; }
    void UpdateActorAttributes(Actor*, bool) override { ++attributeUpdates; }
    std::vector<float> markers;
    int markerCalls = 0;
    int fightsStarted = 0;
    int attributeUpdates = 0;
};

class SpiderWorld : public HumanoidWorld {
protected:
    void SetUp() override;
    void TearDown() override;
    // A spider of the type started as the stage starts it.
    Actor* SpawnSpider(float x, float y, const std::string& type = "actors/t-spider.xml", float angle = 0.0f);
    // A Spiderbot loaded with the stage and started; "actors/t-spiderbot.xml" carries all three weapons.
    Actor* SpawnSpiderbot(float x, float y, const std::string& type = "actors/t-spiderbot.xml");
    // A target of the players' group (a player's actor when asked).
    Actor* SpawnTarget(float x, float y, bool player = false);
    void Move(Actor* actor, float x, float y);
    // One update of the action with a cleared move request and fire bit.
    AIActionResult Drive(AIAction* action, Actor* actor, float dt);
    ActorAIMiniSpider* MiniSpider() const;
    ActorAISpideroid* Spideroid() const;
    ActorAISpiderbot* Spiderbot() const;
    int CountActorsOfType(const std::string& type) const;
    SpiderTestGame spiderGame;
};
