// The mission's book and its end on a small stage: targets and entry points from the stage, deaths,
// hacks and bombs, the end of a mission (won, lost, secret, tutorial, once per run), the arrival and
// departure with the mission clock, and the opening with the entry choice.
#include <gtest/gtest.h>

#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "MissionStageTestSupport.h"
#include "MissionsTestSupport.h"
#include "actors/CindervaleAIState.h"
#include "ai/DeviceServices.h"
#include "core/Events.h"
#include "core/InputState.h"
#include "core/vq_api.h"
#include "framework/CindervaleMirefallowListener.h"
#include "framework/FrameworkScreens.h"
#include "framework/Profile.h"
#include "framework/ProfileManager.h"
#include "framework/ProgramCalls.h"
#include "missions/KvornGame.h"
#include "missions/MissionFlow.h"
#include "missions/MissionLogic.h"
#include "script/SquirrelManager.h"
#include "stage/GameInterfaces.h"
#include "ui/ControlSettings.h"
#include "ui/components/UIComp.h"

namespace {

// Each screen call arrives as one line of text, in call order. Tests that go through several cases
// clear the list between them, so that they can compare it as a whole.
std::vector<std::string> g_screen_calls;
void RecordScreenCall(const char* line) { g_screen_calls.push_back(line); }

bool g_use_held = false;
// Takes the place of the real controls: only CONTROL_USE of player 0 can ever be held, and only
// while the flag is set.
bool HoldUse(int player, int action) { return player == 0 && action == CONTROL_USE && g_use_held; }

int Count(const std::vector<std::string>& lines, const std::string& line) {
    return (int)std::count(lines.begin(), lines.end(), line);
}

// Sums the counts of the matching entries instead of counting entries, because stacked
// notifications share one entry: the same text added twice with stacking is one entry, yet gives 2
// here.
int FeedCount(const char* text) {
    int n = 0;
    for (const MissionFeed::Entry& entry : MissionFeed::Entries())
        if (entry.text == text) n += entry.count;
    return n;
}

class MissionFlowTest : public ::testing::Test {
protected:
    void SetUp() override { StartOn("stages/sample/m1-drill.xml"); }

    // The medal, difficulty and mission tables are the shipped ones, so LoadMission works with the
    // real goals. The bomb is a minimal actor type written here, so that tests can spawn one.
    void StartOn(const char* mission) {
        mstage::Start(mission);
        for (const char* file : {"kvorn/medals.xml", "kvorn/difficulty.xml", "kvorn/missions.xml"})
            mtest::CopyShipped(file);
        mtest::Write("actors/bomb.xml",
                     "<?xml version=\"1.0\"?><root><array id=\"ACTOR\"><node id=\"PARAMETERS\" ai=\"Null\" "
                     "renderer=\"Default\" hit_points=\"10\" additional_flags=\"STATIC,SOLID\" /></array></root>");
        g_screen_calls.clear();
        FrameworkScreens::SetCallHook(RecordScreenCall);
        // The recorder is handed the addresses of two members of this fixture, so TearDown has to
        // withdraw them before the fixture is destroyed.
        ProgramCalls::SetRecording(&calls_, &fakes_);
        g_use_held = false;
        MissionLogic::SetActionSource(HoldUse);
        // The start state is reached through a global accessor. Without the reset, an opening
        // finished in one test would count as finished in the next.
        MissionStartState::Get()->Reset();
    }

    void TearDown() override {
        MissionLogic::SetActionSource(nullptr);
        ProgramCalls::SetRecording(nullptr, nullptr);
        FrameworkScreens::SetCallHook(nullptr);
        mstage::Finish();
    }

    // The mission as the catalogue describes it (goals included).
    void LoadMission(const char* map, const char* mission) { Mission().Load(map, mission, 0); }

    MissionInfo& Mission() { return KvornGame::Get().mission; }
    MissionRunState& Run() { return Mission().run; }
    Stage* GetStage() { return mstage::GetStage(); }

    // The id gives a marker its part in the mission, and SetupMissionTargets is what reads it. A
    // marker added after that call is not noticed until setup runs again.
    StageMarker* Marker(const char* id, float x, float y, float radius) {
        StageMarker* marker = GetStage()->CreateMarker(x, y, 0.0f, radius);
        marker->id.Set(id);
        return marker;
    }

    Actor* Spawn(const char* type, float x, float y, const char* flag = nullptr) {
        Actor* actor = mstage::Spawn(type, x, y);
        // The flag is written as a boolean key value before the test calls SetupMissionTargets,
        // which sorts actors into its target lists by these flags.
        if (actor && flag) actor->key_values->SetBoolean(flag, true);
        return actor;
    }

    // A drill-like stage: one entry point inside an exit of radius 200, the hero standing on it.
    Actor* DrillStage() {
        // Entry and exit share the hero's position, so he stands in the exit from the first update
        // on. What holds him back is the state of the mission, never the distance.
        Marker("entry_point", 300, 300, 60);
        Marker("mission_exit", 300, 300, 200);
        Actor* hero = Spawn("soldier", 300, 300);
        mstage::SetHeroes({hero});
        return hero;
    }

    const char* ProfileValue(const char* category, const char* node, const char* attribute) {
        Profile* profile = ProfileManager::GetActiveProfile();
        return profile ? profile->GetValue(category, node, attribute) : nullptr;
    }

    std::vector<std::string> calls_;
    ProgramFakes fakes_;
    // The helpers above are protected, and VehiclePose is a free function that needs Spawn, Run,
    // Mission and GetStage.
    friend std::vector<float> VehiclePose(MissionFlowTest*, const char*, const char*, bool);
};

// Gives the position and angle of a vehicle after a fixed series of updates, so that two styles
// can be compared without knowing the path either of them flies. A null style leaves the key value
// out altogether.
std::vector<float> VehiclePose(MissionFlowTest* test, const char* key, const char* style, bool leaving) {
    Actor* vehicle = test->Spawn("prop", 300, 300);
    vehicle->id.Set("entry_vehicle");
    if (style) vehicle->key_values->SetString(key, style);
    MissionLogic::SetupMissionTargets(test->GetStage());
    // This has to follow the setup, which computes an intro time of its own and would overwrite
    // the 2 s.
    test->Run().intro_time_left = 2.0f;
    if (leaving) {
        test->Run().arrived = true;
        test->Run().leaving = true;
    }
    // Three updates of 0.5 s make 1.5 s, which is less than the 2 s of intro, so an arriving
    // vehicle is looked at before its arrival time has run out.
    for (int i = 0; i < 3; ++i) test->Mission().Update(0.5f);
    float at[3];
    vehicle->GetWorldPosition(at);
    std::vector<float> pose = {at[0], at[1], at[2], vehicle->transform.node.GetWorldAngle()};
    // The pose is already copied. Removing the vehicle keeps the next call's setup from finding
    // two vehicles with the same id.
    test->GetStage()->DeleteStageObject(vehicle);
    return pose;
}

// ---- Targets ----

TEST_F(MissionFlowTest, EntryPointsAreChosenOnlyWhenThereIsNothingToChoose) {
    Marker("entry_point", 100, 100, 60);
    MissionLogic::SetupMissionTargets(GetStage());
    EXPECT_TRUE(Run().entry_chosen);
    EXPECT_EQ(Run().entry_points.Count(), 1);

    StageMarker* second = Marker("player_1", 200, 100, 60);
    // Setup starts its lists afresh: the second run finds 2 entry points instead of adding two to
    // the one already listed, and it takes back the choice made when there was just one. An id of
    // "player_1" counts as an entry point too.
    MissionLogic::SetupMissionTargets(GetStage());
    EXPECT_FALSE(Run().entry_chosen);
    ASSERT_EQ(Run().entry_points.Count(), 2);
    // The markers are read last to first, so the first one in stage order ends up chosen.
    EXPECT_NE(Run().chosen_entry_point.Get(), second);
}

TEST_F(MissionFlowTest, TheStartCameraSetsTheOpeningAndTheIntro) {
    MissionLogic::SetupMissionTargets(GetStage());
    EXPECT_EQ(Run().start_camera_time, 0);
    EXPECT_FLOAT_EQ(Run().intro_time_left, 1.5f);  // no landing sound in the test data

    StageMarker* camera = Marker("mission_start_camera", 0, 0, 60);
    camera->key_values->SetFloat("pan_duration", 3.0f);
    MissionLogic::SetupMissionTargets(GetStage());
    // The units differ: the marker's pan_duration and intro_time_left are in seconds,
    // start_camera_time in milliseconds. A pan of 3 s gives an opening of 4000 ms and an intro of
    // 5 s, each one second longer than the one before.
    EXPECT_EQ(Run().start_camera_time, 4000);
    EXPECT_FLOAT_EQ(Run().intro_time_left, 5.0f);
    EXPECT_EQ(MissionStartState::Get()->pan_end_time, 4000);

    // A pan of the wrong type reads as its default; a nonsense delay leaves no opening move.
    camera->key_values->Clear();
    camera->key_values->SetString("pan_duration", "long");
    // The negative delay outweighs the default pan by far, and the opening comes out as 0 instead
    // of a negative time.
    camera->key_values->SetFloat("initial_delay", -50.0f);
    MissionLogic::SetupMissionTargets(GetStage());
    EXPECT_EQ(Run().start_camera_time, 0);
}

// The level's name shows once at the start, on the opening banner: the feed starts empty on a
// main mission and with the secret area's line on a secret one.
TEST_F(MissionFlowTest, TheFeedDoesNotRepeatTheLevelsName) {
    LoadMission("MAIN", "stages/sample/m1-drill.xml");
    ASSERT_FALSE(Mission().name.empty());
    // The leftover line makes the check stronger: an empty feed afterwards shows that setup clears
    // what was there, not merely that it adds nothing.
    MissionFeed::Add(MissionFeed::NEUTRAL, "left from before", false, 0.0f);
    MissionLogic::SetupMissionTargets(GetStage());
    EXPECT_EQ(FeedCount(Mission().name.c_str()), 0);
    EXPECT_TRUE(MissionFeed::Entries().empty());
}

TEST_F(MissionFlowTest, TargetsAreCountedFromTheirKeyValues) {
    // Each flag is given to one actor with a true boolean, so a count of 1 in every list shows
    // that a flag fills its own list and no other.
    Spawn("civilian", 100, 100, "can_be_rescued");
    Spawn("prop", 200, 100, "is_mission_hack_target");
    Spawn("prop", 300, 100, "is_mission_collect_target");
    Spawn("bomb", 400, 100, "is_mission_defuse_target");
    Actor* boss = Spawn("boss", 500, 100, "elimination_target");
    // A key value of another type than asked reads as false.
    Actor* odd = Spawn("civilian", 100, 200);
    odd->key_values->SetString("can_be_rescued", "true");
    MissionLogic::SetupMissionTargets(GetStage());
    EXPECT_EQ(Run().civilians_to_rescue, 1);
    EXPECT_EQ(Run().rescue_targets.Count(), 1);
    EXPECT_EQ(Run().hack_targets_total, 1);
    EXPECT_EQ(Run().collect_targets.Count(), 1);
    EXPECT_EQ(Run().defuse_targets.Count(), 1);
    ASSERT_EQ(Run().elimination_targets.Count(), 1);
    EXPECT_EQ(Run().elimination_targets[0].Get(), boss);
}

TEST_F(MissionFlowTest, ARescuableCivilianDyingWarnsAfterTheMainObjective) {
    LoadMission("MAIN", "stages/sample/m3-rescue.xml");  // goal 0: SAVIOR
    Actor* civilian = Spawn("civilian", 100, 100, "can_be_rescued");
    MissionLogic::SetupMissionTargets(GetStage());
    MissionLogic::RecordActorDeath(civilian);
    EXPECT_EQ(Run().rescuable_civilians_lost, 1);
    EXPECT_EQ(FeedCount("Main Objective Citizen Died!"), 1);
    EXPECT_EQ(FeedCount("Important Citizen Died!"), 0);

    // Without goals nothing is said, but the death still counts.
    Mission().goals.clear();
    Actor* other = Spawn("civilian", 200, 100, "can_be_rescued");
    // Setup begins a new run and empties the feed. That is why the loss is 1 again and not 2, and
    // why the message of the first death no longer counts below.
    MissionLogic::SetupMissionTargets(GetStage());
    MissionLogic::RecordActorDeath(other);
    EXPECT_EQ(Run().rescuable_civilians_lost, 1);
    EXPECT_EQ(FeedCount("Main Objective Citizen Died!"), 0);
}

TEST_F(MissionFlowTest, ABombListedTwiceExplodesTwice) {
    Actor* bomb = Spawn("bomb", 300, 300, "is_mission_defuse_target");
    Spawn("soldier", 350, 300);
    MissionLogic::SetupMissionTargets(GetStage());
    // Setup has already listed the bomb because of its flag, so this adds a second entry for the
    // same actor. The death handler sets off one explosion for each entry it finds, not one for
    // each actor.
    Run().defuse_targets.Add(ActorHandle(bomb));
    mstage::RecordedDamage().clear();
    MissionLogic::RecordActorDeath(bomb);
    EXPECT_EQ(Run().bombs_exploded, 2);
    int blasts = 0;
    for (const mstage::Damage& d : mstage::RecordedDamage())
        if (d.kind == 6 && d.amount == 1000.0f) ++blasts;
    EXPECT_GE(blasts, 2);  // the soldier (and the bomb itself) once per explosion
    // Two explosions reach every victim twice, whoever the victims are: the soldier alone gives 2
    // hits, the soldier and the bomb give 4. An odd number would mean that one of the blasts
    // missed somebody.
    EXPECT_EQ(blasts % 2, 0);
}

float g_perk_health = 0.0f, g_perk_invulnerability = 0.0f;
// Answers from two globals that each case sets anew. Any other perk name reads as 0, so no further
// perk can affect the result.
float PerkOf(Actor*, const char* name) {
    if (strcmp(name, "ability_use_gives_health") == 0) return g_perk_health;
    if (strcmp(name, "ability_use_invulnerability") == 0) return g_perk_invulnerability;
    return 0.0f;
}

// An ability use heals the hero by his "ability_use_gives_health" (capped at his maximum) and makes
// him invulnerable for at least "ability_use_invulnerability" seconds; not once the mission is
// over, and not for an actor that is not FRIEND_OR_FOE.
TEST_F(MissionFlowTest, AnAbilityUseHealsAndShieldsByTheHerosPerks) {
    struct Case {
        const char* name;
        float heal, invulnerability;
        bool finished, friend_or_foe;
        float health, invulnerable;  // after the use, from 50 and 0.5 s
    } cases[] = {
        {"both perks", 30.0f, 2.0f, false, true, 80.0f, 2.0f},
        {"no perks", 0.0f, 0.0f, false, true, 50.0f, 0.5f},
        {"a shorter invulnerability keeps the longer", 0.0f, 0.2f, false, true, 50.0f, 0.5f},
        {"healed up to the maximum", 80.0f, 0.0f, false, true, 100.0f, 0.5f},
        {"negative perks do nothing", -30.0f, -2.0f, false, true, 50.0f, 0.5f},
        {"mission over", 30.0f, 2.0f, true, true, 50.0f, 0.5f},
        {"not friend or foe", 30.0f, 2.0f, false, false, 50.0f, 0.5f},
    };
    EnhancementManager::SetPerkLookup(PerkOf);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Actor* hero = Spawn("civilian", 300, 300);
        ASSERT_NE(hero, nullptr);
        ASSERT_EQ(hero->aiState, nullptr);
        // The spawned civilian comes without an AI state, as asserted above, and the
        // invulnerability time lives there, so the test attaches one itself and stays its owner.
        CindervaleAIState* state = new CindervaleAIState();
        hero->aiState = state;
        state->invulnerableTime = 0.5f;
        hero->hitPoints = 50.0f;
        if (!c.friend_or_foe) hero->flags &= ~ACTOR_FLAG_FRIEND_OR_FOE;
        g_perk_health = c.heal;
        g_perk_invulnerability = c.invulnerability;
        Run().finished = c.finished;
        // From 50 hit points and 0.5 s: a heal of 30 gives 80, while a heal of 80 would give 130
        // and stops at 100. Invulnerability takes the longer time and does not add up, so 2.0
        // replaces 0.5, but 0.2 leaves 0.5 in place.
        MissionLogic::OnAbilityUsed(hero);
        EXPECT_FLOAT_EQ(hero->hitPoints, c.health);
        EXPECT_FLOAT_EQ(state->invulnerableTime, c.invulnerable);
        Run().finished = false;
        // Detached before it is deleted, so the hero holds no dangling pointer when the stage
        // removes him.
        hero->aiState = nullptr;
        delete state;
        GetStage()->DeleteStageObject(hero);
    }
    EnhancementManager::SetPerkLookup(nullptr);
}

TEST_F(MissionFlowTest, AHackedDeviceGoesDarkAndIsCountedOnce) {
    Actor* device = Spawn("prop", 300, 300, "is_mission_hack_target");
    MissionLogic::SetupMissionTargets(GetStage());
    MissionLogic::OnTargetCompleted(device);
    EXPECT_EQ(Run().devices_hacked, 1);
    EXPECT_EQ(Run().hack_targets.Count(), 0);
    EXPECT_EQ(FeedCount("Device Hacked!"), 1);
    const float* c = device->parameters.color;
    EXPECT_EQ(std::vector<float>(c, c + 4), (std::vector<float>{0, 0, 0, 1}));
    // The first completion took the device off hack_targets. A repeated call finds no entry for
    // it, which is what keeps the count at 1.
    MissionLogic::OnTargetCompleted(device);
    EXPECT_EQ(Run().devices_hacked, 1);
}

// The game's own start-up connects the devices to the mission: a terminal hacked or a collect
// target used in play counts toward the goals.
TEST_F(MissionFlowTest, TheGamesDeviceWiringCountsHackedAndCollectedTargets) {
    CindervaleMirefallowListener listener;
    // Registering the actor AIs also connects the device callbacks. The calls below therefore go
    // through DeviceServices, as a device in play would, and not straight to MissionLogic.
    listener.RegisterActorAIs();
    Actor* device = Spawn("prop", 300, 300, "is_mission_hack_target");
    Actor* evidence = Spawn("prop", 400, 300, "is_mission_collect_target");
    MissionLogic::SetupMissionTargets(GetStage());
    const int collect_targets = Run().collect_targets.Count();
    ASSERT_GT(collect_targets, 0);
    DeviceServices::TargetCompleted(device, nullptr);
    DeviceServices::CollectTargetUsed(evidence, nullptr);
    EXPECT_EQ(Run().devices_hacked, 1);
    EXPECT_EQ(Run().collect_targets.Count(), collect_targets - 1);
    // The callbacks are global and would otherwise stay connected to the mission after this test.
    DeviceServices::Install(nullptr);
}

TEST_F(MissionFlowTest, AKilledSpawnIsNamedAndRecorded) {
    Actor* guard = Spawn("boss", 300, 300, "elimination_target");
    guard->key_values->SetString("spawn_id", "guard_1");
    MissionLogic::SetupMissionTargets(GetStage());
    // One call does both jobs: it takes the actor off the elimination targets and records its
    // "spawn_id" as killed with the mission.
    MissionLogic::OnActorDied(guard);
    EXPECT_EQ(Run().elimination_targets.Count(), 0);
    EXPECT_TRUE(Mission().IsSpawnIdKilled("guard_1"));
}

// ---- The end of a mission ----

struct FinishCase {
    const char* name;
    const char* map;
    const char* mission;
    bool won;
    bool script_takes_over;
    std::vector<std::string> expected;  // screen calls in order
};

// Comparing the whole list checks three things at once: which calls are made, that the message
// comes before the screen or timeline event, and that nothing else is called.
TEST_F(MissionFlowTest, TheEndHandsOverByMissionAndResult) {
    const std::vector<FinishCase> cases = {
        {"won",
         "MAIN",
         "stages/sample/m1-drill.xml",
         true,
         false,
         {"Message KvornMissionOver MissionResultMainObjectiveCompleted=true", "PushScreen KvornMissionOver 0"}},
        {"lost",
         "MAIN",
         "stages/sample/m1-drill.xml",
         false,
         false,
         {"Message KvornMissionOver MissionResultMainObjectiveCompleted=false", "PushScreen KvornMissionOver 0"}},
        {"secret won",
         "SECRETS",
         "stages/sample/s1-vault.xml",
         true,
         false,
         {"Message KvornMissionDetails MissionEvent=LevelCompleted", "PushScreen KvornSecretLevels 0"}},
        {"tutorial won",
         "MAIN",
         "stages/mission-tutorial.xml",
         true,
         false,
         {"Message KvornMissionDetails MissionEvent=LevelCompleted", "TimelineEvent KvornStoryAfterFirstLevel"}},
        {"lost, the script takes over",
         "MAIN",
         "stages/sample/m1-drill.xml",
         false,
         true,
         {"Message KvornMissionOver MissionResultMainObjectiveCompleted=false"}},
    };
    // The script system has to be running before a stage script is loaded, and the stage lets go
    // of its script before the shutdown at the end.
    SquirrelManager::Init();
    for (const FinishCase& c : cases) {
        SCOPED_TRACE(c.name);
        LoadMission(c.map, c.mission);
        if (c.script_takes_over) {
            mtest::Write("scripts/lost.nut", "function OnAllPlayersDied() { print(\"taken over\"); }\n");
            const std::string type = mstage::TypePath("bomb");
            // The script's path is built from that of an actor type: everything before the last
            // "/actors/" is the test's data directory, to which "/scripts/lost.nut" is added.
            GetStage()->SetStageScript((type.substr(0, type.rfind("/actors/")) + "/scripts/lost.nut").c_str());
            // If the script did not load, the mission would end like an ordinary loss, and the
            // case would fail without showing why.
            ASSERT_TRUE(GetStage()->stage_script.HasFunction("OnAllPlayersDied"));
        } else {
            GetStage()->SetStageScript(nullptr);
        }
        MissionLogic::SetupMissionTargets(GetStage());
        g_screen_calls.clear();
        // A loss goes through OnAllPlayersDied because that is where a script may step in. With
        // the function defined, the result message is still sent, but no screen is pushed.
        if (c.won)
            MissionLogic::FinishLevel(true);
        else
            MissionLogic::OnAllPlayersDied();
        EXPECT_EQ(g_screen_calls, c.expected);
    }
    GetStage()->SetStageScript(nullptr);
    SquirrelManager::Shutdown();
}

TEST_F(MissionFlowTest, AWonMissionCountsInThePlayersLog) {
    LoadMission("MAIN", "stages/sample/m1-drill.xml");
    MissionLogic::SetupMissionTargets(GetStage());
    Run().elapsed_time = 12000;
    MissionLogic::FinishLevel(true);
    // The profile keeps its values as text under the mission's path, so the count is compared as
    // "1". The attribute does not exist until the first win at this difficulty.
    EXPECT_STREQ(ProfileValue("KVORN_LOGS", "stages/sample/m1-drill.xml", "times_won_DIFFICULTY_0"), "1");
}

TEST_F(MissionFlowTest, AMissionEndsOnceEvenWhenAnExitAndADeathMeetInOneFrame) {
    LoadMission("MAIN", "stages/sample/m1-drill.xml");
    MissionLogic::SetupMissionTargets(GetStage());
    MissionLogic::FinishLevel(true);
    // The first end decides the result. The death that follows sends no message of a loss and
    // records none, and the second win neither pushes the screen again nor raises the count to 2.
    MissionLogic::OnAllPlayersDied();
    MissionLogic::FinishLevel(true);
    EXPECT_EQ(Count(g_screen_calls, "PushScreen KvornMissionOver 0"), 1);
    EXPECT_EQ(Count(g_screen_calls, "Message KvornMissionOver MissionResultMainObjectiveCompleted=false"), 0);
    EXPECT_STREQ(ProfileValue("KVORN_LOGS", "stages/sample/m1-drill.xml", "times_won_DIFFICULTY_0"), "1");
    EXPECT_EQ(ProfileValue("KVORN_LOGS", "stages/sample/m1-drill.xml", "times_lost_DIFFICULTY_0"), nullptr);
}

TEST_F(MissionFlowTest, TheTutorialTriggersThePartnerOnlyTheFirstTime) {
    for (int run = 0; run < 2; ++run) {
        // Loading and setting up again starts a fresh run, so the second FinishLevel is not turned
        // away as a repeated end. The story event accordingly comes twice, while the partner is
        // called once over both runs.
        LoadMission("MAIN", "stages/mission-tutorial.xml");
        MissionLogic::SetupMissionTargets(GetStage());
        MissionLogic::FinishLevel(true);
        EXPECT_TRUE(Run().finished);
    }
    EXPECT_EQ(Count(calls_, "VQ_CallExtension Trevask_Trigger TutorialCompleted"), 1);
    EXPECT_EQ(Count(g_screen_calls, "TimelineEvent KvornStoryAfterFirstLevel"), 2);
}

TEST_F(MissionFlowTest, AnEditorTestPlayGoesBackToTheEditorWithoutCounting) {
    LoadMission("MAIN", "stages/sample/m1-drill.xml");
    MissionLogic::SetupMissionTargets(GetStage());
    // FinishLevel looks at this flag: the run is still marked as finished, but no screen is called
    // and the profile stays untouched.
    GetStage()->play_test = true;
    MissionLogic::FinishLevel(true);
    GetStage()->play_test = false;
    EXPECT_TRUE(Run().finished);
    EXPECT_TRUE(g_screen_calls.empty());
    EXPECT_EQ(ProfileValue("KVORN_LOGS", "stages/sample/m1-drill.xml", "times_won_DIFFICULTY_0"), nullptr);
}

TEST_F(MissionFlowTest, RescuedCiviliansAreCountedUntilAllAreSafe) {
    Actor* first = Spawn("civilian", 100, 100, "can_be_rescued");
    Actor* second = Spawn("civilian", 200, 100, "can_be_rescued");
    Actor* bystander = Spawn("civilian", 300, 100);
    MissionLogic::SetupMissionTargets(GetStage());
    // The bystander was never listed as a rescue target, so his rescue gives neither a message nor
    // a count. That is why the feed shows 1 after two calls.
    MissionLogic::OnCivilianRescued(bystander);
    MissionLogic::OnCivilianRescued(first);
    EXPECT_EQ(FeedCount("Citizen Rescued!"), 1);
    // The last listed civilian brings the closing message. Each rescue also takes its civilian off
    // the list, which is empty at the end.
    MissionLogic::OnCivilianRescued(second);
    EXPECT_EQ(Run().civilians_rescued, 2);
    EXPECT_EQ(FeedCount("All Citizens Rescued!"), 1);
    EXPECT_EQ(Run().rescue_targets.Count(), 0);
}

// ---- Arrival, the mission clock and departure ----

TEST_F(MissionFlowTest, WithoutVehiclesTheMissionIsWonTheUpdateAfterTheDeparture) {
    DrillStage();
    MissionLogic::SetupMissionTargets(GetStage());  // no goals: the exits open at 5001 ms
    // Stands in for the camera reporting that its opening move is over. The mission waits for this
    // before the play begins.
    MissionStartState::Get()->start_pan_finished = true;
    Mission().Update(0.5f);
    EXPECT_TRUE(Run().arrived);
    Run().elapsed_time = 5000;
    // Checks the edge of the exit time: at 5000 ms a zero step leaves the exits shut, and the next
    // step of 0.001 s adds 1 ms, reaches 5001 and starts the departure.
    Mission().Update(0.0f);
    EXPECT_FALSE(Run().leaving);
    Mission().Update(0.001f);
    EXPECT_EQ(Run().elapsed_time, 5001);
    EXPECT_TRUE(Run().leaving);
    // Once the departure has begun, the hero counts as being in a vehicle even on a stage that has
    // none.
    EXPECT_TRUE(MissionLogic::IsHeroInVehicle(0));
    EXPECT_EQ(Count(g_screen_calls, "PushScreen KvornMissionOver 0"), 0);
    // The departure's first pass finds no vehicle to fly and ends its time; the next update wins.
    Mission().Update(0.016f);
    EXPECT_FLOAT_EQ(Run().leave_timer, 30.0f);
    EXPECT_EQ(Count(g_screen_calls, "PushScreen KvornMissionOver 0"), 0);
    Mission().Update(0.016f);
    EXPECT_EQ(Count(g_screen_calls, "PushScreen KvornMissionOver 0"), 1);
}

// "Rescue": the hero waiting in the exit leaves nothing while the hostage is out there; once it is
// counted safe the main objective is met, the exit takes the hero and the mission is won.
TEST_F(MissionFlowTest, TheRescuesExitEndsTheMissionOnceItsHostageIsSafe) {
    LoadMission("MAIN", "stages/sample/m3-rescue.xml");  // goal 0: SAVIOR
    DrillStage();
    Actor* hostage = Spawn("civilian", 500, 500, "can_be_rescued");
    MissionLogic::SetupMissionTargets(GetStage());
    ASSERT_EQ(Run().civilians_to_rescue, 1);
    MissionStartState::Get()->start_pan_finished = true;
    for (int i = 0; i < 30; ++i) {
        // The goals are updated before the mission in each step, so the exit decides on the
        // current state of the objective. The loop covers 3 s, longer than the 1.5 s of intro
        // without a start camera, so the arrival is over when it ends.
        Mission().UpdateGoals(0.1f);
        Mission().Update(0.1f);
    }
    EXPECT_TRUE(Run().arrived);
    EXPECT_FALSE(Mission().IsMainObjectiveCompleted());
    EXPECT_FALSE(Run().leaving) << "the exit opened before the hostage was safe";
    MissionLogic::OnCivilianRescued(hostage);
    Mission().UpdateGoals(0.1f);
    EXPECT_TRUE(Mission().IsMainObjectiveCompleted());
    Mission().Update(0.1f);
    EXPECT_TRUE(Run().leaving) << "the hero in the exit did not leave";
    // With no vehicle to fly, the departure takes two updates to end. The extra ones show that the
    // mission-over screen is not pushed again.
    for (int i = 0; i < 5; ++i) Mission().Update(0.016f);
    EXPECT_EQ(Count(g_screen_calls, "PushScreen KvornMissionOver 0"), 1);
}

TEST_F(MissionFlowTest, HoldingUseEndsTheDepartureAfterThreeTenthsOfASecond) {
    for (bool held : {true, false}) {
        SCOPED_TRACE(held ? "use held" : "use not held");
        DrillStage();
        Actor* vehicle = Spawn("prop", 300, 300);
        vehicle->id.Set("entry_vehicle");
        MissionLogic::SetupMissionTargets(GetStage());
        ASSERT_EQ(Run().entry_vehicles.Count(), 1);
        // Starting the departure by hand skips the arrival and the exit, so that nothing but the
        // departure's own time is measured.
        Run().leaving = true;
        g_use_held = held;
        g_screen_calls.clear();
        Mission().Update(0.2f);
        EXPECT_EQ(Count(g_screen_calls, "PushScreen KvornMissionOver 0"), 0);
        // The hold adds up over updates: 0.2 s is too short, and 0.2 + 0.15 = 0.35 s is past the
        // limit of 0.3 s.
        Mission().Update(0.15f);
        EXPECT_EQ(Count(g_screen_calls, "PushScreen KvornMissionOver 0"), held ? 1 : 0);
        // Another 3 s let a departure run out by itself when use is not held. When it was held,
        // they show that the mission does not end a second time.
        for (int i = 0; i < 15; ++i) Mission().Update(0.2f);
        EXPECT_EQ(Count(g_screen_calls, "PushScreen KvornMissionOver 0"), 1);
        // The next round spawns its own vehicle and asserts that there is exactly one, so this one
        // has to go.
        GetStage()->DeleteStageObject(vehicle);
    }
}

TEST_F(MissionFlowTest, TheMissionClockRunsOnlyWhileThePlayerPlays) {
    DrillStage();
    Marker("player_1", 500, 300, 60);  // two entry points: a choice to make
    MissionLogic::SetupMissionTargets(GetStage());
    // Set after the setup, which leaves 0 on a stage without a start camera. The five steps below
    // add up to 2500 ms, and the camera clock stops at 2000.
    Run().start_camera_time = 2000;
    // The opening camera move: its own clock runs, capped at its length.
    for (int i = 0; i < 5; ++i) Mission().Update(0.5f);
    EXPECT_EQ(Run().start_camera_clock, 2000);
    EXPECT_EQ(Run().elapsed_time, 0);
    // The camera's end of the opening reaches the mission; the entry choice still holds the clock.
    MissionStartState::Get()->start_pan_finished = true;
    // This update ends the intro and already counts toward the time of the entry choice, which
    // reads 0.5 s, while the mission clock stays at 0.
    Mission().Update(0.5f);
    EXPECT_TRUE(Run().intro_done);
    EXPECT_FLOAT_EQ(Run().entry_choice_time, 0.5f);
    EXPECT_EQ(Run().elapsed_time, 0);
    // Chosen: now the clock runs.
    Run().entry_chosen = true;
    Mission().Update(0.5f);
    Mission().Update(0.5f);
    EXPECT_EQ(Run().elapsed_time, 1000);
    // The departure stops it again.
    Run().leaving = true;
    Mission().Update(0.1f);
    EXPECT_EQ(Run().elapsed_time, 1000);
}

TEST_F(MissionFlowTest, AStageWithoutEntryOrExitStillEnds) {
    Actor* hero = Spawn("soldier", 300, 300);
    mstage::SetHeroes({hero});
    LoadMission("MAIN", "stages/sample/m1-drill.xml");
    MissionLogic::SetupMissionTargets(GetStage());
    // With no entry point there is nothing to choose, so the choice counts as made. An open choice
    // would hold the mission clock forever.
    EXPECT_TRUE(Run().entry_chosen);
    MissionStartState::Get()->start_pan_finished = true;
    // Ten seconds pass the time at which the exits open in a mission without goals, yet no
    // departure begins. The death of all players remains as the way to end this mission.
    for (int i = 0; i < 20; ++i) Mission().Update(0.5f);
    EXPECT_FALSE(Run().leaving);
    MissionLogic::OnAllPlayersDied();
    EXPECT_EQ(Count(g_screen_calls, "PushScreen KvornMissionOver 0"), 1);
}

// Where a vehicle with these style texts stands after the same updates of its arrival (leaving
// false) or departure (leaving true).
std::vector<float> VehiclePose(MissionFlowTest* test, const char* key, const char* style, bool leaving);

TEST_F(MissionFlowTest, UnknownVehicleStylesTakeTheDefaults) {
    // Arrival: an unknown text lands as FROM_ABOVE, not as a roll-in.
    EXPECT_EQ(VehiclePose(this, "arrive_style", "SIDEWAYS", false),
              VehiclePose(this, "arrive_style", "FROM_ABOVE", false));
    EXPECT_NE(VehiclePose(this, "arrive_style", "SIDEWAYS", false),
              VehiclePose(this, "arrive_style", "ROLL_IN", false));
    // Departure: an unknown text leaves like no text at all, not like UPWARDS.
    EXPECT_EQ(VehiclePose(this, "leave_style", "SIDEWAYS", true), VehiclePose(this, "leave_style", nullptr, true));
    EXPECT_NE(VehiclePose(this, "leave_style", "SIDEWAYS", true), VehiclePose(this, "leave_style", "UPWARDS", true));
}

// ---- The opening and the entry choice ----

vq_event_t KeyDown(int code) {
    // Starts from a zeroed event, so every field other than the type and the key code reads as 0.
    vq_event_t event = {};
    event.type = VQ_EVENT_KEY_DOWN;
    VQ_EventSetInt32(&event, 4, code);
    return event;
}

TEST_F(MissionFlowTest, RightStepsThroughTheEntryPointsAndWrapsAround) {
    Marker("entry_point", 100, 100, 60);
    Marker("entry_point", 200, 100, 60);
    Marker("entry_point", 300, 100, 60);
    MissionLogic::SetupMissionTargets(GetStage());
    ASSERT_EQ(Run().entry_points.Count(), 3);
    // Input reaches the entry choice only when the stage has started, the intro is done and the
    // choice has been open for more than 0.2 s. The test sets all three by hand.
    GetStage()->started = true;
    Run().intro_done = true;
    Run().entry_choice_time = 0.5f;
    // Beginning at index 1 of 3, right leads to 2 and then wraps to 0, left wraps back to 2, and
    // the wheel event wraps forward to 0. None of these steps confirms the choice.
    Run().chosen_entry_point = Run().entry_points[1];
    const vq_event_t right = KeyDown(39);
    EXPECT_TRUE(MissionLogic::OnInputEvent(&right));
    EXPECT_EQ(Run().chosen_entry_point.Get(), Run().entry_points[2].Get());
    MissionLogic::OnInputEvent(&right);
    EXPECT_EQ(Run().chosen_entry_point.Get(), Run().entry_points[0].Get());
    const vq_event_t left = KeyDown(37);
    MissionLogic::OnInputEvent(&left);
    EXPECT_EQ(Run().chosen_entry_point.Get(), Run().entry_points[2].Get());
    EXPECT_FALSE(Run().entry_chosen);
    // A directional event of value 0 moves forward; a click other than the left button does nothing.
    vq_event_t wheel = {};
    wheel.type = VQ_EVENT_WHEEL;
    MissionLogic::OnInputEvent(&wheel);
    EXPECT_EQ(Run().chosen_entry_point.Get(), Run().entry_points[0].Get());
    vq_event_t click = {};
    click.type = VQ_EVENT_POINTER_DOWN;
    const int16_t right_button = 511;
    // The button is a 16-bit field inside the raw event. Copying the bytes writes it without
    // casting the address to another pointer type.
    memcpy((uint8_t*)&click + 32, &right_button, sizeof right_button);
    MissionLogic::OnInputEvent(&click);
    EXPECT_FALSE(Run().entry_chosen);
    const vq_event_t enter = KeyDown(13);
    MissionLogic::OnInputEvent(&enter);
    EXPECT_TRUE(Run().entry_chosen);
}

TEST_F(MissionFlowTest, TheEntryChoiceWaitsForTheOpeningAndAFifthOfASecond) {
    Marker("entry_point", 100, 100, 60);
    Marker("entry_point", 200, 100, 60);
    MissionLogic::SetupMissionTargets(GetStage());
    GetStage()->started = true;
    Run().chosen_entry_point = Run().entry_points[0];
    const vq_event_t right = KeyDown(39);
    Run().intro_done = true;
    // Exactly 0.2 s is still too early: the call returns false and the choice stays where it was.
    // At 0.25 s the same key moves it on.
    Run().entry_choice_time = 0.2f;
    EXPECT_FALSE(MissionLogic::OnInputEvent(&right));
    EXPECT_EQ(Run().chosen_entry_point.Get(), Run().entry_points[0].Get());
    Run().entry_choice_time = 0.25f;
    MissionLogic::OnInputEvent(&right);
    EXPECT_EQ(Run().chosen_entry_point.Get(), Run().entry_points[1].Get());
}

TEST_F(MissionFlowTest, UseSkipsTheOpeningOnlyAfterItsFirstTenthOfASecond) {
    MissionLogic::SetupMissionTargets(GetStage());
    Run().intro_time_left = 5.0f;
    g_use_held = true;
    Run().start_camera_clock = 50;
    // The skip is handled while the opening is drawn, with the use button read through the action
    // source. At 50 ms on the camera clock the held button is ignored; at 150 ms it ends the intro
    // and cuts the remaining 5 s to 0.4 s at most.
    MissionLogic::DrawOpening();
    EXPECT_FALSE(Run().intro_done);
    EXPECT_FLOAT_EQ(Run().intro_time_left, 5.0f);
    Run().start_camera_clock = 150;
    MissionLogic::DrawOpening();
    EXPECT_TRUE(Run().intro_done);
    EXPECT_LE(Run().intro_time_left, 0.4f);
}

}  // namespace

// ---- The goal panel and the overlay ----

std::vector<std::string> g_texts;
int g_rects = 0;
// Has the signature of the DrawText entry it replaces and formats like printf, so the tests see
// the finished text. Anything beyond 255 characters is cut off, and the returned width is 0.
float RecordText(vq_font_t*, float*, float*, const char* format, ...) {
    va_list args;
    va_start(args, format);
    char text[256];
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    g_texts.push_back(text);
    return 0.0f;
}
void RecordRect(const float*, const float*, const float*, const float*) { ++g_rects; }

class MissionPanelTest : public MissionFlowTest {
protected:
    void SetUp() override {
        MissionFlowTest::SetUp();
        // The function table is shared by everything that draws. Copying it by value before the
        // two entries are replaced lets TearDown put it back in one assignment, ahead of the base
        // class's clean-up.
        saved_ = *vq->graphics;
        vq->graphics->DrawText = RecordText;
        vq->graphics->DrawRect = RecordRect;
        g_texts.clear();
        g_rects = 0;
    }
    void TearDown() override {
        *vq->graphics = saved_;
        MissionFlowTest::TearDown();
    }
    vq_graphics_api_t saved_;
};

TEST_F(MissionPanelTest, TheGoalPanelNamesWhatIsLeftToDo) {
    UIComp goal;
    goal.name.Set("Goal");
    UIComp other;
    other.name.Set("Health");
    // The return value says whether the mission drew the component itself: false leaves "Health"
    // to others and adds no text.
    EXPECT_FALSE(MissionLogic::OnUIComponentDraw(&other));
    EXPECT_TRUE(MissionLogic::OnUIComponentDraw(&goal));
    LoadMission("MAIN", "stages/sample/m2-raid.xml");
    MissionLogic::OnUIComponentDraw(&goal);
    Mission().goals[0].completed = true;
    MissionLogic::OnUIComponentDraw(&goal);
    // Three draws of the goal panel give one text each: a fallback before a mission is loaded, the
    // main objective while it is open, and the way back once the first goal is completed.
    ASSERT_EQ(g_texts.size(), 3u);
    EXPECT_EQ(g_texts[0], "Investigate");
    EXPECT_EQ(g_texts[1], Mission().main_objective_text);
    EXPECT_EQ(g_texts[2], "Get back to the vehicle");
}

TEST_F(MissionPanelTest, TheOverlayAsksForAnEntryUntilOneIsChosenAndItsBarsLeave) {
    // The overlay shows the marker's "name" key value, not its id. Setup chooses the first marker
    // in stage order when there are several, so "North gate" is the name drawn before any input.
    Marker("entry_point", 100, 100, 60)->key_values->SetString("name", "North gate");
    Marker("entry_point", 200, 100, 60)->key_values->SetString("name", "Sewer");
    MissionLogic::SetupMissionTargets(GetStage());
    UIComp overlay;
    overlay.name.Set("Overlay");
    EXPECT_TRUE(MissionLogic::OnUIComponentDraw(&overlay));
    EXPECT_TRUE(g_texts.empty());  // the opening still runs
    // The two bars are drawn during the opening as well, while the question and the name of the
    // entry wait until the intro is done.
    EXPECT_EQ(g_rects, 2);
    Run().intro_done = true;
    MissionLogic::OnUIComponentDraw(&overlay);
    EXPECT_EQ(g_texts, (std::vector<std::string>{"Choose Point of Entry", "North gate"}));
    Run().entry_chosen = true;
    Run().elapsed_time = 500;  // half a second into the mission the bars are gone
    g_texts.clear();
    g_rects = 0;
    MissionLogic::OnUIComponentDraw(&overlay);
    EXPECT_TRUE(g_texts.empty());
    EXPECT_EQ(g_rects, 0);
}

TEST_F(MissionFlowTest, ACoopHeroMayJoinOnlyNearTheEntryPoint) {
    Marker("entry_point", 300, 300, 60);
    Actor* hero = Spawn("soldier", 300, 300);
    mstage::SetHeroes({hero});
    MissionLogic::SetupMissionTargets(GetStage());
    // The key state is global, so it is set back at the end. Otherwise later tests would see a
    // second gamepad in use.
    VQ_SetKeyState(864, 1);                        // the second gamepad reports input
    EXPECT_FALSE(KvornGame::CanCoopPlayerJoin());  // the mission clock has not started
    Run().elapsed_time = 2000;
    EXPECT_TRUE(KvornGame::CanCoopPlayerJoin());
    // This puts the hero 421 units from the middle of the entry point, 60 of which are the
    // marker's own radius, and that is too far away for a second player to join.
    float away[3] = {300 + 60 + 361, 300, 0};
    GetStage()->SetObjectPosition(hero, away);
    EXPECT_FALSE(KvornGame::CanCoopPlayerJoin());
    EXPECT_TRUE(Run().coop_refused);
    // Back near the entry: still open within the first 10 s, closed for the run after them.
    float near[3] = {300, 300, 0};
    GetStage()->SetObjectPosition(hero, near);
    EXPECT_TRUE(KvornGame::CanCoopPlayerJoin());
    Run().elapsed_time = 10001;
    EXPECT_FALSE(KvornGame::CanCoopPlayerJoin());
    VQ_SetKeyState(864, 0);
}

namespace {

// What the parked vehicles and the civilians read of the mission rules.
TEST_F(MissionFlowTest, VehiclesAndCiviliansReadTheRunningMission) {
    // An empty mission id means that no mission is running. The view then takes its time from the
    // level clock, overridden here with 777, and reports zeroes for the rest.
    Mission().mission_id.clear();
    CindervaleGameServices::SetLevelTimeOverride(777);
    MissionLogic::VehicleMissionView view = MissionLogic::GetVehicleMissionView();
    EXPECT_EQ(view.level_time, 777);
    EXPECT_EQ(view.intro_time_left, 0.0f);
    EXPECT_EQ(view.goal_count, 0);
    // A value of -1 removes the override. The view of a loaded mission takes its time from
    // elapsed_time instead.
    CindervaleGameServices::SetLevelTimeOverride(-1);

    LoadMission("MAIN", "stages/sample/m3-rescue.xml");
    ASSERT_FALSE(Mission().goals.empty());
    Run().elapsed_time = 1234;
    Run().intro_time_left = 0.3f;
    Run().leave_timer = 0.7f;
    view = MissionLogic::GetVehicleMissionView();
    EXPECT_EQ(view.level_time, 1234);
    EXPECT_FLOAT_EQ(view.intro_time_left, 0.3f);
    EXPECT_FLOAT_EQ(view.leave_timer, 0.7f);
    EXPECT_EQ(view.goal_count, (int32_t)Mission().goals.size());
    EXPECT_FALSE(view.main_objective_completed);
    Run().main_objective_completed = true;
    // The view is a copy made when it was asked for, so the changed objective is seen only by
    // asking again.
    EXPECT_TRUE(MissionLogic::GetVehicleMissionView().main_objective_completed);

    // The voice lines come from the game's lists in turn; none loaded, none played.
    KvornGameState& game = KvornGame::Get();
    std::vector<vq_sound_t*> rescue = game.citizen_rescue_sounds, stop = game.citizen_stop_sounds;
    char lines[3];
    // The addresses serve purely as three distinct values to compare with. No sound stands behind
    // them, so they must not be played, and the real lists are put back below.
    game.citizen_rescue_sounds = {reinterpret_cast<vq_sound_t*>(&lines[0]), reinterpret_cast<vq_sound_t*>(&lines[1]),
                                  reinterpret_cast<vq_sound_t*>(&lines[2])};
    game.citizen_stop_sounds.clear();
    EXPECT_EQ(MissionLogic::GetCitizenLine(0, 4), game.citizen_rescue_sounds[1]);
    EXPECT_EQ(MissionLogic::GetCitizenLine(1, 0), nullptr);
    EXPECT_EQ(MissionLogic::GetCitizenLine(2, 0), nullptr);
    EXPECT_EQ(MissionLogic::GetCarDoorSound(true), game.vehicle_sounds[5]);
    EXPECT_EQ(MissionLogic::GetCarDoorSound(false), game.vehicle_sounds[6]);
    game.citizen_rescue_sounds = rescue;
    game.citizen_stop_sounds = stop;
}

// The logic devices' view: timers wait for the arrival; without a mission they run at once. Their
// notifications go to the feed, stacking ones counted.
TEST_F(MissionFlowTest, LogicDevicesReadTheArrivalAndAddNotifications) {
    // With no mission loaded there is no arrival to wait for, so the mission counts as started.
    // Once one is loaded, the arrived flag alone decides.
    Mission().mission_id.clear();
    EXPECT_TRUE(MissionLogic::HasMissionStarted());
    LoadMission("MAIN", "stages/sample/m3-rescue.xml");
    Run().arrived = false;
    EXPECT_FALSE(MissionLogic::HasMissionStarted());
    Run().arrived = true;
    EXPECT_TRUE(MissionLogic::HasMissionStarted());
    // The feed is emptied first so that its size can be checked exactly: two stacking calls with
    // the same kind and text leave one entry with a count of 2.
    MissionFeed::Clear();
    MissionLogic::AddNotification(1, "Alarms Triggered!", true);
    MissionLogic::AddNotification(1, "Alarms Triggered!", true);
    ASSERT_EQ(MissionFeed::Entries().size(), 1u);
    EXPECT_EQ(MissionFeed::Entries()[0].kind, 1);
    EXPECT_EQ(MissionFeed::Entries()[0].text, "Alarms Triggered!");
    EXPECT_EQ(MissionFeed::Entries()[0].count, 2);
}

}  // namespace
