/*
 * Puts the hero among pick-ups, devices, stage markers and walls, and checks what it takes, uses,
 * starts or strikes. A typical case writes a type file, spawns it near the hero at (300, 300),
 * takes one controller step and reads the fake game, the hero's state or the device behaviour's
 * counters. That behaviour is one registered object shared by all the tests here, so the fixture
 * resets its counters each time. The text spawner, perk lookup and resource hooks are global as
 * well, and whoever installs one takes it out again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "../support/EngineTestSupport.h"
#include "../actors/FakeEnhancementService.h"
#include "PlayerControllerTestSupport.h"
#include "actors/ActorPresentation.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/CombatServices.h"
#include "render/Skeleton.h"
#include "stage/GameCamera.h"
#include "stage/KeyValueStore.h"
#include "stage/ParticleSystem.h"
#include "stage/WorldServices.h"

using playertest::HeroWorld;

namespace {

std::vector<std::string>& Texts() {
    // Kept behind a function because the spawner is a plain function pointer and cannot carry a
    // list of its own.
    static std::vector<std::string> texts;
    return texts;
}
FloatingText g_text;
FloatingText* RecordText(const char*, const char* text) {
    Texts().push_back(text);
    // The same dummy is handed out for each text, so the caller gets a real object to work with.
    return &g_text;
}

// A device that counts the use actions and commands it receives.
class DeviceAI : public ActorAI {
public:
    DeviceAI() : ActorAI("TestDevice") {}
    void CreateState(Actor* actor) override { actor->aiState = new CindervaleAIState(); }
    void DestroyState(Actor* actor) override {
        delete actor->aiState;
        actor->aiState = nullptr;
    }
    // Uses and users count two different paths: this one is reached from the controller's own
    // update, OnUsedByActor only when the stage runs the actor.
    void OnAction(Actor*, ActorActionEvent*, float) override { ++uses; }
    void OnUsedByActor(Actor*, Actor* user) override { users.push_back(user); }
    void OnCommand(Actor*, const char* name, const char*) override {
        if (name && std::string(name) == "trigger") ++triggers;
    }
    int uses = 0;
    int triggers = 0;
    std::vector<Actor*> users;
};

DeviceAI* Device() {
    ActorAI* ai = ActorAI::FindByName("TestDevice");
    // The first test registers the behaviour and later ones find it again, which keeps one set of
    // counters.
    if (!ai) {
        ai = new DeviceAI();
        ActorAI::Register(ai);
    }
    return static_cast<DeviceAI*>(ai);
}

class InteractionsTest : public HeroWorld {
protected:
    void SetUp() override {
        HeroWorld::SetUp();
        // Counts from an earlier test would otherwise carry over.
        Device()->uses = Device()->triggers = 0;
        Device()->users.clear();
        ParticleSystem_SetTextParticleSpawner(RecordText);
        hero = SpawnHero(300, 300, &player);
    }
    // A pick-up of that kind and custom data, at (x, 300).
    Actor* Pickup(const std::string& name, const std::string& custom, float x = 300.0f) {
        // The name serves as file name and type name; callers add a running number where the
        // custom data changes, so each case reads a type of its own.
        WriteType("actors/" + name + ".xml",
                  "name=\"" + name +
                      "\" renderer=\"Default\" ai=\"TestProp\" hit_points=\"1\" "
                      "additional_flags=\"COLLECTIBLE\"",
                  custom);
        return Spawn("actors/" + name + ".xml", x, 300.0f);
    }
    Actor* DeviceAt(const std::string& name, const std::string& custom, float x, float y = 300.0f) {
        // Unlike a pick-up, a device carries no COLLECTIBLE flag, so what the hero does with it
        // depends on its custom data alone.
        WriteType("actors/" + name + ".xml",
                  "name=\"" + name + "\" renderer=\"Default\" ai=\"TestDevice\" hit_points=\"10\"", custom);
        return Spawn("actors/" + name + ".xml", x, y);
    }
    StageMarker* Marker(const char* id, float x, float y, float radius) {
        StageMarker* marker = stage->CreateMarker(x, y, 0.0f, radius);
        // The id decides what the hero does on the marker, such as "trigger", "exit" or
        // "jump_to_mission".
        marker->id.Set(id);
        return marker;
    }
    void TearDown() override {
        // Taken out before the stage is torn down, so that no text is recorded during the
        // teardown.
        ParticleSystem_SetTextParticleSpawner(nullptr);
        HeroWorld::TearDown();
    }
    Actor* hero = nullptr;
};

struct PickupCase {
    const char* name;
    std::string custom;
    float health;  // the hero's health before
    // Credits and keycards are the calls the fake game should get in that one step, in order; an
    // empty list means no call.
    std::vector<int32_t> credits;
    std::vector<int> keycards;
    bool consumed;
    float healthAfter;
};

TEST_F(InteractionsTest, PickupsGiveCreditsHealthAndKeycardsByKind) {
    // Credits lose their fraction, 2.7 giving 2. Healing is a share of the hero's 100 hit points,
    // so 0.25 lifts 50 to 75, and at full health the pick-up stays where it is. A key of unknown
    // colour and a pick-up of unknown kind are used up all the same, without giving anything.
    const PickupCase cases[] = {
        {"credits 2.7", "collectible_type=\"credits\" collectible_value=\"2.7\"", 100, {2}, {}, true, 100},
        {"healing at full health", "collectible_type=\"healing\" collectible_value=\"0.5\"", 100, {}, {}, false, 100},
        {"healing when hurt", "collectible_type=\"healing\" collectible_value=\"0.25\"", 50, {}, {}, true, 75},
        {"blue key", "collectible_type=\"key\" color=\"blue\"", 100, {}, {3}, true, 100},
        {"key of no colour", "collectible_type=\"key\" color=\"purple\"", 100, {}, {}, true, 100},
        {"unknown kind", "collectible_type=\"mystery\"", 100, {}, {}, true, 100},
    };
    int n = 0;
    for (const PickupCase& c : cases) {
        game.credits.clear();
        game.keycards.clear();
        hero->hitPoints = c.health;
        Texts().clear();
        Actor* pickup = Pickup("pickup-" + std::to_string(n++), c.custom);
        ASSERT_NE(pickup, nullptr) << c.name;
        // The step may delete the pick-up, so it is followed through a handle and not through the
        // pointer.
        ActorHandle handle(pickup);
        Step(hero);
        EXPECT_EQ(game.credits, c.credits) << c.name;
        EXPECT_EQ(game.keycards, c.keycards) << c.name;
        // A pick-up counts as consumed if it is gone or if it is still there in life state 2.
        EXPECT_EQ(!handle.Get() || handle.Get()->lifeState == 2, c.consumed) << c.name;
        EXPECT_NEAR(hero->hitPoints, c.healthAfter, 0.01f) << c.name;
        if (!c.credits.empty()) {
            EXPECT_EQ(Texts(), std::vector<std::string>{"+2"}) << c.name;
        }
        // A pick-up left lying would be met again in the next case's step.
        if (!c.consumed) stage->DeleteStageObject(pickup);
    }
}

TEST_F(InteractionsTest, AHealingPickupHealsWhatTheEnhancementsMakeOfIt) {
    FakeEnhancementService enhancements;
    // The share is turned into points first, 0.2 of 100 being 20, and the factor is applied to
    // that: 1.5 makes 30 and ends at 80, 0.5 makes 10 and ends at 60.
    const struct {
        float factor;
        float healthAfter;  // from 50 of 100, a pick-up of 0.2
    } cases[] = {{1.0f, 70.0f}, {1.5f, 80.0f}, {0.5f, 60.0f}};
    int n = 0;
    for (const auto& c : cases) {
        enhancements.healingFactor = c.factor;
        enhancements.healingAsked.clear();
        hero->hitPoints = 50.0f;
        ASSERT_NE(Pickup("medikit-" + std::to_string(n++), "collectible_type=\"healing\" collectible_value=\"0.2\""),
                  nullptr);
        Step(hero);
        // The service is asked exactly once, with the amount before its factor.
        EXPECT_EQ(enhancements.healingAsked, std::vector<float>{20.0f}) << c.factor;
        EXPECT_NEAR(hero->hitPoints, c.healthAfter, 0.01f) << c.factor;
    }
}

struct CreditsPerks {
    // healAt is the number of credits from which healing starts, heal the points it gives; 0
    // leaves a perk off.
    float charge = 0.0f, healAt = 0.0f, heal = 0.0f;
};
// Outside the test because the lookup below is a lambda without captures, which can still read a
// global.
CreditsPerks s_perks;

TEST_F(InteractionsTest, TheCreditsPerksCompareTheirThresholdsWithTheWholeCredits) {
    EnhancementManager::SetPerkLookup([](Actor*, const char* name) {
        std::string perk = name;
        if (perk == "credits_to_ability_uses") return s_perks.charge;
        if (perk == "credits_to_health") return s_perks.healAt;
        if (perk == "credits_to_health_amount") return s_perks.heal;
        return 0.0f;
    });
    player.special_uses_max = 3;
    // The pick-up's 2.7 becomes 2 before it meets a threshold, so 2 is reached and 3 is not.
    // Neither perk takes anything from the credits themselves: the game gets 2 in each case.
    // Charges stop at the maximum of 3, and a healing threshold without an amount does nothing.
    const struct {
        const char* name;
        CreditsPerks perks;
        int32_t usesBefore;
        int32_t usesAfter;
        float healthAfter;  // from 50
    } cases[] = {
        {"no perks", {}, 1, 1, 50},
        {"a charge at threshold 2 for 2.7", {2.0f, 0, 0}, 1, 2, 50},
        {"no charge at threshold 3 for 2.7", {3.0f, 0, 0}, 1, 1, 50},
        {"no charge when the charges are full", {2.0f, 0, 0}, 3, 3, 50},
        {"healed by 15 at threshold 2", {0, 2.0f, 15.0f}, 1, 1, 65},
        {"not healed at threshold 3", {0, 3.0f, 15.0f}, 1, 1, 50},
        {"no heal amount, no healing", {0, 1.0f, 0.0f}, 1, 1, 50},
    };
    int n = 0;
    for (const auto& c : cases) {
        s_perks = c.perks;
        player.special_uses_left = c.usesBefore;
        // Half health leaves room for the 15 points, which would not show on an unhurt hero.
        hero->hitPoints = 50.0f;
        game.credits.clear();
        ASSERT_NE(Pickup("credits-" + std::to_string(n++), "collectible_type=\"credits\" collectible_value=\"2.7\""),
                  nullptr);
        Step(hero);
        EXPECT_EQ(game.credits, std::vector<int32_t>{2}) << c.name;
        EXPECT_EQ(player.special_uses_left, c.usesAfter) << c.name;
        EXPECT_NEAR(hero->hitPoints, c.healthAfter, 0.01f) << c.name;
    }
    EnhancementManager::SetPerkLookup(nullptr);
}

TEST_F(InteractionsTest, TheHeroBeginsTheLevelRisingFromANearbyChair) {
    WriteType("actors/test-chair.xml", "name=\"Chair\" renderer=\"Default\" ai=\"TestProp\" hit_points=\"10\"", "");
    SkeletonAnimation sit;
    sit.duration = 1.5f;
    HumanoidRendererData data;
    // The animation is a local of this test, so the renderer data is marked as not owning it.
    data.ownsAnimations = false;
    data.sitChairAnimation = &sit;
    // The type's own data is swapped for a local below and has to be back before that local goes
    // out of scope.
    ActorCustomData* saved = hero->type->rendererData.custom_data;
    // The two distances lie on either side of the reach within which a chair counts: 120 units is
    // near enough, 250 is not. The last case has the near chair again and lacks only the
    // animation.
    const struct {
        const char* name;
        float chairAt[2];
        bool animation;  // the hero's type has a sit animation
        bool seated;
    } cases[] = {
        {"a chair 120 units away", {300, 420}, true, true},
        {"a chair 250 units away", {300, 550}, true, false},
        {"no sit animation", {300, 420}, false, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A seated case moves and turns the hero, so each case starts from the same place, heading
        // and free control.
        float start[3] = {300, 300, 0};
        stage->SetObjectTransform(hero, start, 0.0f, hero->transform.node.scale);
        hero->targetAngle = 0.0f;
        State(hero)->controlLockTimer = 0.0f;
        Actor* chair = Spawn("actors/test-chair.xml", c.chairAt[0], c.chairAt[1]);
        ASSERT_NE(chair, nullptr);
        // The chair is recognised by this id, not by its type.
        chair->id = "cyberchair";
        float at[3] = {c.chairAt[0], c.chairAt[1], 0};
        stage->SetObjectTransform(chair, at, 1.5707963f, chair->transform.node.scale);  // facing +y
        hero->type->rendererData.custom_data = c.animation ? &data : nullptr;
        Controller()->OnGameStart(hero);
        float p[3];
        hero->GetWorldPosition(p);
        if (c.seated) {
            EXPECT_NEAR(p[0], c.chairAt[0], 1e-3f) << c.name;  // 60 units in front of the chair
            EXPECT_NEAR(p[1], c.chairAt[1] + 60.0f, 1e-3f) << c.name;
            // The hero is turned half a turn from the chair's heading: a quarter turn less a half
            // gives minus a quarter, the direction (0, -1), which is also where the aim points.
            EXPECT_NEAR(hero->targetAngle, 1.5707963f - 3.14159265f, 1e-4f) << c.name;
            EXPECT_NEAR(State(hero)->aimOffset[1], -1.0f, 1e-4f) << c.name;
            // The animation's 1.5 seconds and a tenth more.
            EXPECT_FLOAT_EQ(State(hero)->controlLockTimer, 1.6f) << c.name;
            EXPECT_TRUE(State(hero)->Animation()->IsSitting()) << c.name;
        } else {
            EXPECT_FLOAT_EQ(p[0], 300.0f) << c.name;
            EXPECT_FLOAT_EQ(p[1], 300.0f) << c.name;
            EXPECT_EQ(State(hero)->controlLockTimer, 0.0f) << c.name;
        }
        // The used chair gives up its id, so it cannot be taken for the chair of the next case.
        chair->id = ("chair-" + std::to_string(n++)).c_str();
        stage->DeleteStageObject(chair);
    }
    // Standing up on command: with the animation control waits for it, without it comes back.
    hero->type->rendererData.custom_data = &data;
    // Init runs again after each swap of the type's data, so that the animation state matches the
    // data now in place.
    State(hero)->Animation()->Init(hero, 1.0f);
    State(hero)->controlLockTimer = 0.0f;
    Controller()->OnCommand(hero, "cyberchair_stand_up", "0");
    // Control stays off here for as long as the lock of 1.6 seconds runs; without the animation
    // there is nothing to wait for.
    EXPECT_FALSE(player.IsControlEnabled());
    EXPECT_FLOAT_EQ(State(hero)->controlLockTimer, 1.6f);
    hero->type->rendererData.custom_data = nullptr;
    State(hero)->Animation()->Init(hero, 1.0f);
    State(hero)->controlLockTimer = 0.0f;
    Controller()->OnCommand(hero, "cyberchair_stand_up", "0");
    EXPECT_TRUE(player.IsControlEnabled());
    // Puts the type's data back and sets the animation state up from it, so nothing points at the
    // locals any more.
    hero->type->rendererData.custom_data = saved;
    State(hero)->Animation()->Init(hero, 1.0f);
}

TEST_F(InteractionsTest, AScriptedAnimationLoopKeepsTheHeroWithoutControlUntilItEnds) {
    ASSERT_NE(hero->key_values, nullptr);
    hero->key_values->SetString("animation", "wave.anim");
    hero->key_values->SetFloat("animation_duration", 0.5f);
    Controller()->OnGameStart(hero);
    // The stick is pushed the whole time, so a hero that stands still shows that control is
    // withheld, not that input is missing.
    input.move[0] = 1.0f;
    int steps = 0;
    // The bound of 60 makes a loop that never ends fail the check below instead of hanging the
    // test.
    for (; steps < 60; ++steps) {
        Step(hero, 0.1f);
        if (player.IsControlEnabled()) break;
        EXPECT_EQ(hero->controls.move[0], 0.0f) << steps;
        EXPECT_TRUE(State(hero)->Animation()->loopActive) << steps;
    }
    // Half a second in steps of 0.1 takes five steps without control, numbered 0 to 4; the sixth
    // breaks out with the counter at 5.
    EXPECT_EQ(steps, 5) << "control comes back once the half second is over";
    EXPECT_FALSE(State(hero)->Animation()->loopActive);
    EXPECT_GT(hero->controls.move[0], 0.0f);
    // Without the key nothing is pushed.
    hero->key_values->Remove(hero->key_values->Find("animation"));
    Controller()->OnGameStart(hero);
    Step(hero, 0.1f);
    EXPECT_TRUE(player.IsControlEnabled());
}

TEST_F(InteractionsTest, KeyColoursOutsideTheTableGiveNoKeycard) {
    for (int colour : {0, 8, -1, 1000}) {
        Actor* key = Pickup("key-" + std::to_string(colour + 10), "collectible_type=\"key\" color=\"red\"");
        // The colour is overwritten after the type is read, since a colour name in the file could
        // not produce these numbers; they lie below and above the table, and none may be used as
        // an index into it.
        CindervaleActorAttributesData::Of(key)->color = colour;
        game.keycards.clear();
        Step(hero);
        EXPECT_TRUE(game.keycards.empty()) << colour;
    }
}

TEST_F(InteractionsTest, ATerminalIsOutOfReachAtOnePointSixCellsAndAConsoleIsNot) {
    // 1.6 cells of 64 units are 102.4 units, a distance between the reach of a terminal and the
    // longer one of a console.
    const float cells = 1.6f * 64.0f;
    Actor* terminal = DeviceAt("terminal", "interaction_type=\"terminal\"", 300 + cells);
    Step(hero);
    EXPECT_EQ(State(hero)->useTarget.Get(), nullptr);
    // Removed so that the console is the only device the second step can find.
    stage->DeleteStageObject(terminal);
    Actor* console = DeviceAt("console", "interaction_type=\"console\"", 300 + cells);
    Step(hero);
    EXPECT_EQ(State(hero)->useTarget.Get(), console);
}

TEST_F(InteractionsTest, UseIsEdgeTriggered) {
    DeviceAt("console", "interaction_type=\"console\"", 340);
    input.down[3] = true;
    // Holding the key for five steps gives one use: the press disarms it, and only a step that
    // sees the key up arms it again.
    for (int i = 0; i < 5; ++i) Step(hero);
    EXPECT_EQ(Device()->uses, 1);
    EXPECT_FALSE(State(hero)->useArmed);
    input.down[3] = false;
    Step(hero);
    EXPECT_TRUE(State(hero)->useArmed);
    input.down[3] = true;
    Step(hero);
    EXPECT_EQ(Device()->uses, 2);
}

// The stage's step hands a use to the user's target: the press reaches the device's OnUsedByActor
// once, with the hero, and a held key or a release reaches it no more.
TEST_F(InteractionsTest, TheStageHandsAUseToTheUseTarget) {
    Actor* console = DeviceAt("console", "interaction_type=\"console\"", 340);
    // The hero's update within the stage's step, which clears the controls afterwards.
    auto stageStep = [&] {
        // Runs the whole actor update and not just the controller, because it is the stage that
        // calls OnUsedByActor.
        stage->UpdateActor(hero, 1.0f / 60.0f);
        hero->controls.actionBits = 0;
    };
    stageStep();
    // Standing near the console without a press uses nothing.
    EXPECT_TRUE(Device()->users.empty());
    input.down[3] = true;
    stageStep();
    ASSERT_EQ(Device()->users.size(), 1u);
    EXPECT_EQ(Device()->users[0], hero);
    EXPECT_EQ(hero->targetHandle.Get(), console);
    stageStep();
    input.down[3] = false;
    stageStep();
    EXPECT_EQ(Device()->users.size(), 1u);
    // The target handle is set by the press and is empty again once the key has been released.
    EXPECT_EQ(hero->targetHandle.Get(), nullptr);
}

TEST_F(InteractionsTest, OfTwoHeroesTheFirstKeepsTheWeaponAsUseTarget) {
    CindervalePlayer second(1);
    Actor* other = SpawnHero(300, 320, &second);
    Actor* weapon = Pickup("weapon-pickup", "collectible_type=\"weapon\"", 310);
    // The order of the steps matters: this hero claims the weapon before the other one looks for a
    // target. It is also nearer, at 10 units against about 22.
    Step(hero);
    Step(other);
    EXPECT_EQ(State(hero)->useTarget.Get(), weapon);
    EXPECT_NE(State(other)->useTarget.Get(), weapon);
}

TEST_F(InteractionsTest, ATriggerFiresOnceWithItsZoomAndCommands) {
    // Far from the hero, so a command can reach the door only through the trigger's reference to
    // it.
    Actor* door = DeviceAt("door", "", 900, 900);
    StageMarker* trigger = Marker("trigger", 300, 300, 50);
    trigger->key_values->SetFloat("camera_distance", 600.0f);
    trigger->key_values->SetStageObjectReference("door", door);
    // Called once the marker and its keys are complete, so that they are in place when the level
    // begins for the hero.
    Controller()->OnGameStart(hero);
    // The camera is shared by all tests, so its zoom is set to a known start.
    GameCamera::Get()->zoom_progress = 0.0f;
    GameCamera::Get()->extra_distance = 0.0f;
    Step(hero);
    EXPECT_FLOAT_EQ(GameCamera::Get()->extra_distance, 600.0f);
    EXPECT_EQ(Device()->triggers, 1);
    // Cleared by hand, so that a trigger firing a second time would show as 600 again.
    GameCamera::Get()->extra_distance = 0.0f;
    Step(hero);
    EXPECT_FLOAT_EQ(GameCamera::Get()->extra_distance, 0.0f);
    EXPECT_EQ(Device()->triggers, 1);
    EXPECT_TRUE(State(hero)->triggerMarkers.empty());
}

TEST_F(InteractionsTest, AnExitWithUseLeavesOnceAndWithoutUseNotAtAll) {
    Marker("exit", 300, 300, 80);
    // The hero stands on the exit with the key up, which alone must not end the mission.
    Step(hero);
    EXPECT_EQ(game.exits, 0);
    input.down[3] = true;
    Step(hero);
    EXPECT_EQ(game.exits, 1);
}

struct JumpCase {
    const char* name;
    const char* target;
    // Each message is the fake's joined form, "screen key=value", in the order sent.
    std::vector<std::string> messages;
    std::vector<std::string> pushed;
    // True when the target is refused: a line in the log, nothing sent or pushed, and the stage
    // not paused.
    bool report;
};

TEST_F(InteractionsTest, JumpToMissionEntersOnlyCataloguedSecretLevels) {
    // The menu is a target of its own and needs no entry in the catalogue. Any other name comes
    // from stage data and is looked up first, so a made-up one never reaches the game's screens.
    const JumpCase cases[] = {
        {"a catalogued secret level",
         "Vault",
         {"KvornMissionOver MissionResultMainObjectiveCompleted=false", "KvornMissionOver EnterSecretLevel=Vault"},
         {"KvornMissionOver"},
         false},
        {"the menu", "Menu", {"KvornMissionDetails MissionEvent=LevelCompleted"}, {"KvornSecretLevels"}, false},
        {"an unknown level from stage data", "../../evil", {}, {}, true},
    };
    for (const JumpCase& c : cases) {
        LogCapture log;
        game.messages.clear();
        game.pushed.clear();
        // An accepted jump leaves the stage paused, which would hide whether the next case pauses
        // it.
        stage->SetPaused(false);
        StageMarker* marker = Marker("jump_to_mission", 300, 300, 80);
        marker->key_values->SetString("target", c.target);
        Step(hero);
        EXPECT_EQ(game.messages, c.messages) << c.name;
        EXPECT_EQ(game.pushed, c.pushed) << c.name;
        EXPECT_EQ(stage->paused, !c.report) << c.name;
        if (c.report) {
            EXPECT_TRUE(log.Has("not a catalogued secret level")) << log.All();
        }
        // The next case must find only its own marker under the hero.
        stage->DeleteStageObject(marker);
    }
}

TEST_F(InteractionsTest, ATimelineExitStartsOnlyDefinedEvents) {
    LogCapture log;
    StageMarker* marker = Marker("timeline_action", 300, 300, 80);
    marker->key_values->SetString("type", "START_EVENT");
    marker->key_values->SetString("target", "Undefined");
    Step(hero);
    // A refused event must not pause the stage, since nothing would be running that could resume
    // it.
    EXPECT_FALSE(stage->paused);
    EXPECT_TRUE(log.Has("'Undefined', which is not defined")) << log.All();
    // The same marker is tried again: a refusal does not use it up, and with a defined event the
    // next step starts it.
    marker->key_values->SetString("target", "Known");
    Step(hero);
    EXPECT_TRUE(stage->paused);
}

TEST_F(InteractionsTest, ChargedMeleeCopiesFollowTheFormula) {
    // Mend: the formula gives three copies at charge 1.0 (and seven at 1.5), none at 0.5.
    const struct {
        float charge;
        int copies;
    } cases[] = {{0.5f, 0}, {0.6f, 0}, {1.0f, 3}, {1.3f, 5}, {1.5f, 7}, {NAN, 0}};
    // Copies begin somewhere above a charge of 0.6, which still gives none. A charge that is not a
    // number has to be caught before it becomes an integer, because C++ leaves that conversion
    // undefined.
    for (const auto& c : cases) EXPECT_EQ(ActorAIPlayerControlled::MeleeEffectCopies(c.charge), c.copies) << c.charge;
}

TEST_F(InteractionsTest, MeleeStrikesWhatIsInFrontUnlessItSpins) {
    WriteType("actors/test-crate.xml",
              "name=\"Crate\" renderer=\"Default\" ai=\"TestProp\" hit_points=\"100\" additional_flags=\"SOLID\"", "");
    // The crates stand 50 units to either side of a hero facing along positive x, so direction
    // alone tells them apart.
    Actor* ahead = Spawn("actors/test-crate.xml", 350, 300);
    Actor* behind = Spawn("actors/test-crate.xml", 250, 300);
    hero->targetAngle = 0.0f;
    ActorAIPlayerControlled::MeleeAttack(hero, false);
    EXPECT_LT(ahead->hitPoints, 100.0f);
    // Compared exactly, because a plain strike must not touch the crate behind at all.
    EXPECT_EQ(behind->hitPoints, 100.0f);
    // The second argument makes the strike a spin, which reaches all round.
    ActorAIPlayerControlled::MeleeAttack(hero, true);
    EXPECT_LT(behind->hitPoints, 100.0f);
}

std::vector<std::string> s_askedEffects;
// Only its address is used, as an effect that can be recognised; nothing here reads it as one.
char s_effect;

TEST_F(InteractionsTest, PreloadAssetsLooksTheEffectsUpAndAStunShowsItsEffectOnce) {
    // The hooks start out empty and only the effect lookup is filled in; it notes each name and
    // gives the same address for all of them.
    WorldResourceHooks hooks = {};
    hooks.get_particle_effect = [](const char* name) {
        s_askedEffects.push_back(name);
        return reinterpret_cast<ParticleEffect*>(&s_effect);
    };
    World_SetResourceHooks(&hooks);
    s_askedEffects.clear();
    ActorAIPlayerControlled* prototype = Controller();
    prototype->PreloadAssets();
    // The order counts as well as the names, as the effects are kept by index.
    EXPECT_EQ(s_askedEffects, (std::vector<std::string>{"effects/melee.xml", "effects/melee360.xml",
                                                        "effects/wall-concrete-damage.xml"}));
    for (ParticleEffect* effect : prototype->effects) EXPECT_EQ(effect, reinterpret_cast<ParticleEffect*>(&s_effect));

    // The spawn count runs on from test to test, so only the difference means anything.
    int spawns = ParticleEffectLibrary::GetSpawnCount();
    prototype->OnCommand(hero, "stun", "2");
    EXPECT_EQ(ParticleEffectLibrary::GetSpawnCount(), spawns + 1);
    EXPECT_EQ(s_askedEffects.back(), "effects/stunned_actor.xml");
    // The command shows the effect at once, but the stun has to be running before the next command
    // can restart it.
    Step(hero);
    ASSERT_TRUE(State(hero)->stunned);
    prototype->OnCommand(hero, "stun", "3");  // restarts the running stun: no second effect
    EXPECT_EQ(ParticleEffectLibrary::GetSpawnCount(), spawns + 1);
    // A restart sets the elapsed time back to zero, so the new stun lasts its full length.
    EXPECT_FLOAT_EQ(State(hero)->stunElapsed, 0.0f);

    // The prototype is shared by all tests, so it must let go of the dummy effect before the next
    // one uses it.
    prototype->ReleaseAssets();
    for (ParticleEffect* effect : prototype->effects) EXPECT_EQ(effect, nullptr);
    for (vq_sound_t* sound : prototype->sounds) EXPECT_EQ(sound, nullptr);
    WorldResourceHooks none = {};
    // The local hooks go out and ActorType's own are put back for the tests that follow.
    World_SetResourceHooks(&none);
    ActorType::InstallResourceHooks();
}

TEST_F(InteractionsTest, AStruckWallCrumblesWhereTheStrikeMeetsIt) {
    WorldResourceHooks hooks = {};
    hooks.get_particle_effect = [](const char* name) {
        s_askedEffects.push_back(name);
        return reinterpret_cast<ParticleEffect*>(&s_effect);
    };
    World_SetResourceHooks(&hooks);
    // Has to come before the strike, which takes the wall dust from the effects loaded here.
    Controller()->PreloadAssets();
    WriteType("actors/test-wall.xml",
              "name=\"Wall\" renderer=\"Default\" ai=\"TestProp\" hit_points=\"500\" "
              "additional_flags=\"SOLID,WALL,STATIC\"",
              "");
    // With a radius of 20 the wall's near side is at x = 320, only 20 units in front of the hero.
    Actor* wall = Spawn("actors/test-wall.xml", 340, 300);
    ASSERT_NE(wall, nullptr);
    hero->targetAngle = 0.0f;
    int spawns = ParticleEffectLibrary::GetSpawnCount();
    ActorAIPlayerControlled::MeleeAttack(hero, false);
    EXPECT_LT(wall->hitPoints, 500.0f);
    EXPECT_EQ(ParticleEffectLibrary::GetSpawnCount(), spawns + 1);
    // A crate is no wall: struck, but nothing crumbles.
    stage->DeleteStageObject(wall);
    WriteType("actors/test-box.xml",
              "name=\"Box\" renderer=\"Default\" ai=\"TestProp\" hit_points=\"100\" additional_flags=\"SOLID\"", "");
    Actor* box = Spawn("actors/test-box.xml", 340, 300);
    spawns = ParticleEffectLibrary::GetSpawnCount();
    ActorAIPlayerControlled::MeleeAttack(hero, false);
    EXPECT_LT(box->hitPoints, 100.0f);
    // No spawn at all for a struck box also shows that the strike itself draws no swing effect.
    EXPECT_EQ(ParticleEffectLibrary::GetSpawnCount(), spawns);
    Controller()->ReleaseAssets();
    WorldResourceHooks none = {};
    World_SetResourceHooks(&none);
    ActorType::InstallResourceHooks();
}

TEST_F(InteractionsTest, StunCommandsStopTheHero) {
    Controller()->OnCommand(hero, "stun", "2");
    EXPECT_FLOAT_EQ(State(hero)->stunDuration, 2.0f);
    // Mend: nothing ran the hero's action stack, so a stun never ended.
    for (int i = 0; i < 19; ++i) Step(hero, 0.1f);
    EXPECT_TRUE(State(hero)->stunned);
    // After 19 steps 1.9 of the 2 seconds have passed; a last step of 0.2 goes clearly beyond the
    // end, so rounding in the sum cannot decide the result.
    Step(hero, 0.2f);
    EXPECT_FALSE(State(hero)->stunned) << "over after two seconds";
    // A duration that is not a number counts as zero, since a comparison with it would never come
    // out true and the stun could not end.
    Controller()->OnCommand(hero, "stun", "nan");
    EXPECT_FLOAT_EQ(State(hero)->stunDuration, 0.0f);
    Controller()->OnCommand(hero, "disorient", "1");
    // A command without a name or value must simply be survived; nothing is checked afterwards.
    Controller()->OnCommand(hero, nullptr, nullptr);
}

}  // namespace

namespace {

TEST_F(InteractionsTest, LeavingTheCaskWithANegativeOffsetTurnsTheHeroAndPlacesItAtTheOffset) {
    // The keys carry the player's index, 0 for the fixture's record.
    stage->key_values.SetFloat("player_0_current_cask_x", 400.0f);
    stage->key_values.SetFloat("player_0_current_cask_y", 250.0f);
    stage->key_values.SetFloat("player_0_current_cask_x_offset", -40.0f);
    // Control is taken away first, so that finding it on at the end shows the command gave it
    // back.
    player.SetControlEnabled(false);
    Controller()->OnCommand(hero, "cryocask_stand_up", "0");
    float p[3];
    hero->GetWorldPosition(p);
    // The offset is added to the cask's x, 400 - 40 = 360, while y stays the cask's own. Its sign
    // also picks the heading: a negative one turns the hero by half a turn, and the aim follows to
    // (-1, 0).
    EXPECT_FLOAT_EQ(p[0], 360.0f);
    EXPECT_FLOAT_EQ(p[1], 250.0f);
    EXPECT_NEAR(hero->targetAngle, 3.14159265f, 1e-5f);
    EXPECT_NEAR(State(hero)->aimOffset[0], -1.0f, 1e-5f);
    EXPECT_TRUE(player.IsControlEnabled()) << "no cask animation: control comes back at once";
}

}  // namespace

namespace {

// The swing, the spin and the wall dust the hero preloads are shipped effects: a missing one would
// draw nothing and warn at every boot.
TEST(HeroEffects, EveryEffectTheHeroPreloadsIsShipped) {
    // Goes through the very list the hero preloads from, so a name added there is checked as well.
    // The files are looked for in the source tree, and no stage is needed.
    for (const char* name : ActorAIPlayerControlled::kEffectNames) {
        const std::string path = std::string(VQ_SOURCE_DIR) + "/data/base/" + name;
        EXPECT_TRUE(std::filesystem::is_regular_file(path)) << name;
    }
}

}  // namespace
