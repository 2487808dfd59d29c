// The game rules object: credits and their counter, the level flow (deaths, exits, analytics),
// game modes and the profile, co-op spawns, start-up from data and its bad input, the friend
// groups the rules read, the listener's "push_ui" trigger and its drawing of the stage's border.
#include <gtest/gtest.h>

#include <math.h>

#include <algorithm>

#include <string.h>

#include <string>
#include <thread>
#include <vector>

#include "../support/PlayerRulesDouble.h"
#include "../actors/ActorsTestSupport.h"
#include "../script/LuaTestSupport.h"
#include "../stage/StageDrawTestSupport.h"
#include "FrameworkTestSupport.h"
#include "actors/EnhancementCatalogue.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/CindervaleAIState.h"
#include "actors/CindervaleActorAI.h"
#include "actors/FriendGroup.h"
#include "actors/Weapon.h"
#include "actors/WeaponType.h"
#include "core/EngineFlags.h"
#include "core/Events.h"
#include "core/InputState.h"
#include "core/PlatformServices.h"
#include "filesystem/FileSystemService.h"
#include "framework/CindervaleGame.h"
#include "framework/CindervaleMirefallowListener.h"
#include "framework/FrameworkScreens.h"
#include "framework/GameSettings.h"
#include "player/PlayerLoadout.h"
#include "player/PlayerRules.h"
#include "framework/MirefallowCore.h"
#include "framework/Profile.h"
#include "framework/ProfileManager.h"
#include "particles/GibParticles.h"
#include "script/LuaManager.h"
#include "stage/GroundTile.h"
#include "stage/KeyValueStore.h"
#include "stage/Stage.h"
#include "stage/WorldServices.h"
#include "ui/ControlSettings.h"

namespace {

using luatest::LogContains;
using luatest::LogCount;
using luatest::LogMark;

// Outside the fixture because the hook set in SetUp is a lambda that captures nothing. It outlasts
// a test, so SetUp clears it.
std::vector<std::string> g_screenCalls;

// The analytics events the rules send.
class PlayLog : public StatisticImplementation {
public:
    const char* GetName() override { return "PlayLog"; }
    int SendEvent(const char* name, const char* values) override {
        // The name and the values are joined by one space, which Count depends on. Null values
        // become an empty text, as a string cannot be built from a null pointer.
        events.push_back(std::string(name) + " " + (values ? values : ""));
        return 1;
    }
    int Count(const std::string& name) const {
        int n = 0;
        // The compared prefix includes the space after the name, so an event whose name merely
        // begins with the searched one is not counted.
        for (const std::string& event : events) n += event.compare(0, name.size() + 1, name + " ") == 0;
        return n;
    }
    std::vector<std::string> events;
};

// One frame at 30 frames a second. Many tests below count time in these steps.
const float kFrame = 1.0f / 30.0f;

Actor* SpawnTestPlayer(CindervalePlayer* player, Stage* stage) {
    // Players stand 120 units apart by index, at x = 120, 240 and so on. With a radius of 20 their
    // bodies cannot overlap.
    float at[3] = {120.0f + 120.0f * (float)player->index, 120.0f, 0.0f};
    return stage->CreateActor(ActorType::Get("actors/rules-player.xml", 1), at, 1, 0.0f);
}

class GameRulesTest : public ActorWorld {
protected:
    void SetUp() override {
        // The fake engine first (its first start makes a file system of its own), then the actors'
        // data folder, then the user folder again over it.
        std::string user = fwtest::StartFresh();
        ActorWorld::SetUp();
        fwtest::StartIn(user);
        fwtest::StartManagers("");
        recording_.reset(new RecordingGraphics());
        // The managers must be running before a profile can be made, and it has to be the active
        // one, since the rules read and write their values there.
        profile_ = ProfileManager::CreateProfileAtIndex(0);
        ProfileManager::SetActiveProfile(profile_);
        Write("actors/rules-player.xml",
              ActorFile("ai=\"Null\" renderer=\"Default\" additional_flags=\"FRIEND_OR_FOE,SOLID\" "
                        "friend_group=\"PLAYERS\" hit_points=\"100\"",
                        "generation_method=\"MANUAL\" type=\"CYLINDER\" cylinder_radius=\"20\" "
                        "cylinder_min_z=\"-80\" cylinder_max_z=\"0\""));
        // 12 by 10 cells of 60 units, a stage of 720 by 600.
        ASSERT_TRUE(stage->Init(12, 10, 60));
        // Set by hand because no real game start runs. The rules ignore the end of a level while
        // the stage is not playing.
        stage->started = true;
        CindervalePlayer::SetSpawnHook(SpawnTestPlayer);
        g_screenCalls.clear();
        FrameworkScreens::ResetForTests();
        FrameworkScreens::SetCallHook([](const char* line) { g_screenCalls.push_back(line); });
        VQI_SetServiceImplementation(VQ_SERVICE_STATISTIC, &play_log_);
        // The engine settings are global, so a value that an earlier test has set would otherwise
        // reach this one.
        EngineSettings::Reset();
        // Comes last, so that the log counts in a test leave out what the set-up wrote.
        LogMark();
    }
    void TearDown() override {
        // The log is a member of this fixture, so the service must let go of it before the fixture
        // is destroyed.
        VQI_SetServiceImplementation(VQ_SERVICE_STATISTIC, nullptr);
        CindervalePlayer::SetSpawnHook(nullptr);
        FrameworkScreens::ResetForTests();
        // The game refers to actors and profiles, so it goes before the managers and the world
        // they belong to.
        game_.reset();
        RoleList::Game().Clear();
        // A test may have pointed this at the fixture's game, which no longer exists by now.
        g_cindervale_game = nullptr;
        fwtest::Finish();
        ActorWorld::TearDown();
        // After the stage and its actors: loadouts fetch weapon types of their own.
        WeaponType::DeleteAll();
        // The game's Init reads the enhancement catalogue.
        EnhancementManager::ClearCatalogue();
        recording_.reset();
    }
    CindervaleGame& Game() {
        // Made at the first use, so that a test can put files, crates or hooks in place before the
        // game exists.
        if (!game_) game_.reset(new CindervaleGame());
        return *game_;
    }
    // A level with that many players, started.
    CindervaleGame& Started(int players) {
        CindervaleGame& game = Game();
        // The order matters: the player slots must exist when StartLevel spawns an actor for each
        // of them through the hook.
        game.SetupPlayers(players);
        game.SetUpLevel(stage);
        game.StartLevel(stage);
        return game;
    }
    // Null when the profile has no such value, which is how the rules store that co-op is off.
    const char* CoopValue() { return profile_->GetValue("CURRENT_GAME", "is_coop", "value"); }
    int TimelineEvents(const std::string& id) {
        int n = 0;
        // The whole line is compared, so one event id cannot match another that begins with it.
        for (const std::string& line : g_screenCalls) n += line == "TimelineEvent " + id;
        return n;
    }

    // Handed out by the profile manager. The fixture never frees it.
    Profile* profile_ = nullptr;
    PlayLog play_log_;
    std::unique_ptr<RecordingGraphics> recording_;
    std::unique_ptr<CindervaleGame> game_;
};

// ---- Credits ----

TEST_F(GameRulesTest, NegativeCreditsStopAtZeroAndLeaveTheStatisticsAlone) {
    CindervaleGame& game = Game();
    game.AddCredits(30);
    int statistics = game.GetLevelStatistics()->creditsCollected;
    // 30 - 50 stops at 0 and no debt is kept, so the next 20 give exactly 20. The statistic counts
    // only what was collected, so a loss leaves it alone.
    game.AddCredits(-50);
    EXPECT_EQ(game.GetCreditsTotal(), 0);
    EXPECT_EQ(game.GetLevelStatistics()->creditsCollected, statistics);
    game.AddCredits(20);
    EXPECT_EQ(game.GetCreditsTotal(), 20);
    EXPECT_EQ(game.GetLevelStatistics()->creditsCollected, statistics + 20);
    // Sums saturate instead of wrapping.
    game.AddCredits(2147483647);
    game.AddCredits(2147483647);
    EXPECT_EQ(game.GetCreditsTotal(), 2147483647);
    // The smallest int, written as a difference because its digits without the sign do not fit an
    // int. Added to the largest it gives -1, which is raised to 0.
    game.AddCredits(-2147483647 - 1);
    EXPECT_EQ(game.GetCreditsTotal(), 0);
}

TEST_F(GameRulesTest, TheDisplayedCreditsCountUpInStepsOf54ThenTheRest) {
    CindervaleGame& game = Started(1);
    game.AddCredits(100);
    // Each update moves the shown number by at most 54 towards the total: 0, 54, then the
    // remaining 46 to reach 100.
    game.Update(stage, kFrame);
    EXPECT_EQ(game.GetDisplayedCredits(), 54);
    game.Update(stage, kFrame);
    EXPECT_EQ(game.GetDisplayedCredits(), 100);
    game.Update(stage, kFrame);
    EXPECT_EQ(game.GetDisplayedCredits(), 100);
    // Down as well, never beyond.
    game.AddCredits(-100);
    game.Update(stage, kFrame);
    EXPECT_EQ(game.GetDisplayedCredits(), 46);
    game.Update(stage, kFrame);
    EXPECT_EQ(game.GetDisplayedCredits(), 0);
}

TEST_F(GameRulesTest, ACameraShakeReadFromTheProfileIsClampedWithOneReport) {
    struct Row {
        const char* text;
        float expected;
        bool reported;
    } rows[] = {{"0.25", 0.25f, false}, {"nan", 0.5f, true}, {"-3", 0.0f, true},
                {"1e30", 1.0f, true},   {"x", 0.5f, true},   {"inf", 0.5f, true}};
    for (const Row& row : rows) {
        profile_->SetValue("!INFO", "cam_shake_amount", "value", row.text);
        // A new mark for each row, so that a report from the row before is not counted again.
        LogMark();
        Game().LoadCameraShakeAmount();
        EXPECT_FLOAT_EQ(Game().GetCameraShakeAmount(), row.expected) << row.text;
        EXPECT_EQ(LogCount("cam_shake_amount"), row.reported ? 1 : 0) << row.text;
    }
}

// ---- Flow ----

TEST_F(GameRulesTest, ASinglePlayerWhoDiesEndsTheLevelOnceAfterTheDeathDelay) {
    for (bool instant : {false, true}) {
        // The setting shortens the delay from 1.4 to 1 second. Both passes use the same game
        // object, so the second also shows that a new level can end again.
        EngineSettings::SetBool("game_ui_instant_death_screen", instant);
        CindervaleGame& game = Started(1);
        Actor* hero = game.GetPlayer(0)->GetActor();
        ASSERT_NE(hero, nullptr);
        hero->hitPoints = 0.0f;
        LogMark();
        float delay = instant ? 1.0f : 1.4f;
        float elapsed = 0.0f;
        // Steps as long as the next frame still ends before the delay: 41 frames for 1.4 s and 29
        // for 1 s. The small margin keeps rounding in the sum from adding a frame too many.
        while (elapsed + kFrame < delay - 1e-4f) {
            game.Update(stage, kFrame);
            elapsed += kFrame;
        }
        EXPECT_EQ(LogCount("CindervaleGame::AllPlayersDied()"), 0) << "instant " << instant;
        // Three more frames carry the time safely past the delay, wherever rounding puts the exact
        // frame.
        for (int i = 0; i < 3; ++i) game.Update(stage, kFrame);
        EXPECT_EQ(LogCount("CindervaleGame::AllPlayersDied()"), 1) << "instant " << instant;
        for (int i = 0; i < 60; ++i) game.Update(stage, kFrame);
        EXPECT_EQ(LogCount("CindervaleGame::AllPlayersDied()"), 1) << "later frames do nothing";
        // The profile is kept across the two passes, so its statistic adds up to 1 and then 2.
        EXPECT_EQ(profile_->GetStatistic("deaths"), instant ? 2 : 1);
        // The second pass needs a stage without the dead hero, and the new one has to be marked as
        // playing again.
        stage->Free();
        ASSERT_TRUE(stage->Init(12, 10, 60));
        stage->started = true;
    }
}

TEST_F(GameRulesTest, APlayersUpgradesAreAnsweredForItsActorOnly) {
    CindervaleGame& game = Started(1);
    CindervalePlayer* player = game.GetPlayer(0);
    Actor* hero = player->GetActor();
    ASSERT_NE(hero, nullptr);
    player->stat_levels.health_increase = 50.0f;
    player->stat_levels.damage_multiplier = 1.2f;
    float bonus = -1.0f, factor = -1.0f;
    ASSERT_TRUE(game.GetPlayerUpgradeBonuses(hero, &bonus, &factor));
    EXPECT_FLOAT_EQ(bonus, 50.0f);
    EXPECT_FLOAT_EQ(factor, 1.2f);
    // Put back to -1, so the checks can show that a refused call leaves both outputs untouched.
    bonus = factor = -1.0f;
    EXPECT_FALSE(game.GetPlayerUpgradeBonuses(nullptr, &bonus, &factor));
    EXPECT_EQ(bonus, -1.0f);
    EXPECT_EQ(factor, -1.0f);
}

// The mission's loadout as the missions' rules hand it to the players.
class LoadoutRules : public PlayerRules {
public:
    // Gives out the address of a member, so a test can fill the loadout after the rules are
    // installed and the next level start will see it.
    const PlayerLoadout* GetPlayerLoadout() override { return &loadout; }
    float GetBaseMaxHealth() override { return -1.0f; }
    void SetCurrentAbility(const char*, vq_bitmap_t*) override {}
    int32_t GetWeaponUpgradeLevel(const char*) override { return 0; }
    int32_t GetWeaponMaxUpgradeLevel(const char*) override { return 0; }
    const char* GetProfileValue(const char*, const char*, const char*) override { return nullptr; }
    bool IsDeparting(float* leave_timer) override {
        *leave_timer = 0.0f;
        return false;
    }
    void ReloadExperienceCurve() override {}
    int32_t GetLevelForExperience(float) override { return 1; }
    float GetExperienceForLevel(int32_t) override { return 0.0f; }
    PlayerLoadout loadout;
};

TEST_F(GameRulesTest, TheLevelStartAppliesTheMissionsLoadoutOnlyWhenItNamesSomething) {
    LoadoutRules rules;
    // Installed before the level starts, as that is when the loadout is asked for. At this point
    // it names neither a role nor a weapon.
    PlayerRulesAccess::Install(&rules);
    RoleDefinition role;
    role.id = "KVORN";
    role.actor_types = {"actors/rules-player.xml"};
    role.health = {1.5f};
    CindervaleGame& game = Started(1);
    Actor* hooked = game.GetPlayer(0)->GetActor();
    ASSERT_NE(hooked, nullptr);
    EXPECT_EQ(game.GetPlayer(0)->role, nullptr) << "an empty loadout is not applied";
    EXPECT_EQ(hooked->weapon, nullptr);

    // The role is a local object and the player keeps a pointer to it, so it has to outlive every
    // use in this test.
    rules.loadout.role = &role;
    rules.loadout.weapon_type = WeaponType::Get("weapons/pistol.xml");
    ASSERT_NE(rules.loadout.weapon_type, nullptr);
    // Lets the same game start its level once more on the same stage, now with a loadout that
    // names something.
    game.ResetLevelState();
    game.StartLevel(stage);
    CindervalePlayer* player = game.GetPlayer(0);
    Actor* hero = player->GetActor();
    // Puts the shared rules back at once, because the ones installed above are a local object that
    // ends with this test.
    PlayerRulesAccess::Install(PlayerRulesDouble::Get());
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(player->role, &role);
    ASSERT_NE(hero->weapon, nullptr);
    EXPECT_EQ(hero->weapon->weaponType, rules.loadout.weapon_type);
    // The player's role level is read from the role that was just applied, whose only health entry
    // is 1.5.
    EXPECT_FLOAT_EQ(player->GetRoleLevel()->health, 1.5f);
}

TEST_F(GameRulesTest, AStageChangeCarriesThePlayersOverAndANewMissionStartsThemAfresh) {
    CindervaleGame& game = Started(1);
    CindervalePlayer* player = game.GetPlayer(0);
    Actor* hero = player->GetActor();
    ASSERT_NE(hero, nullptr);
    hero->hitPoints = 60.0f;
    player->deaths = 2;
    // Asks for the stage change while the hero still exists, so that the rules can keep its health
    // for the next level.
    game.ChangeStage("stages/next.xml");
    // The new hero is another actor. Its 60 hit points must therefore come from what was kept
    // outside the old one.
    stage->DeleteStageObject(hero);
    game.SetUpLevel(stage);
    game.StartLevel(stage);
    hero = player->GetActor();
    ASSERT_NE(hero, nullptr);
    EXPECT_FLOAT_EQ(hero->hitPoints, 60.0f) << "the health carries over";
    EXPECT_EQ(player->deaths, 2);

    // The level after that, without a stage change, starts afresh.
    stage->DeleteStageObject(hero);
    // The level ends without a stage change before it, so nothing is carried over: the hero is
    // back at the 100 of its type and the deaths are back at 0.
    player->OnLevelEnd();
    game.StartLevel(stage);
    hero = player->GetActor();
    ASSERT_NE(hero, nullptr);
    EXPECT_FLOAT_EQ(hero->hitPoints, 100.0f);
    EXPECT_EQ(player->deaths, 0);
}

TEST_F(GameRulesTest, ReloadingTheGameDataGivesThePlayersTheirRolesAgain) {
    CindervaleGame& game = Game();
    game.Init();
    const RoleDefinition* kvorn = RoleList::Game().FindRole("KVORN");
    ASSERT_NE(kvorn, nullptr);
    game.SetupPlayers(2);
    game.GetPlayer(0)->role = kvorn;
    // Reloading replaces the role list, so a pointer into the old one cannot be kept. The game has
    // to find each player's role again by its id.
    game.ReloadGameData();
    const RoleDefinition* reloaded = RoleList::Game().FindRole("KVORN");
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(game.GetPlayer(0)->role, reloaded);
    EXPECT_EQ(game.GetPlayer(0)->role->id, "KVORN");
    // A player without a role stays without one; the reload does not hand out a default.
    EXPECT_EQ(game.GetPlayer(1)->role, nullptr);
    // Init started the gib system, which the fixture does not stop, so each test that runs Init to
    // its end does so itself.
    ParticleGibSystem_Get()->Shutdown();
}

TEST_F(GameRulesTest, CoopWithOneSurvivorGoesOn) {
    CindervaleGame& game = Started(2);
    EXPECT_EQ(game.GetGameMode(), 1);
    game.GetPlayer(0)->GetActor()->hitPoints = 0.0f;
    // 60 frames are 2 seconds, longer than the death delay of 1.4, so an end of the level would
    // have shown by now.
    for (int i = 0; i < 60; ++i) game.Update(stage, kFrame);
    EXPECT_FALSE(LogContains("CindervaleGame::AllPlayersDied()"));
    // Below zero counts as dead just as zero does.
    game.GetPlayer(1)->GetActor()->hitPoints = -5.0f;
    for (int i = 0; i < 60; ++i) game.Update(stage, kFrame);
    EXPECT_EQ(LogCount("CindervaleGame::AllPlayersDied()"), 1);
}

TEST_F(GameRulesTest, AGameWithoutPlayersCountsAsAllDead) {
    CindervaleGame& game = Started(0);
    // One update is enough: with nobody to watch dying there is no death delay.
    game.Update(stage, kFrame);
    EXPECT_EQ(LogCount("CindervaleGame::AllPlayersDied()"), 1);
    // Not while the stage is not playing.
    CindervaleGame other;
    // A second game object is used because the first has already reported its end and would stay
    // silent anyway.
    stage->started = false;
    other.AllPlayersDied();
    EXPECT_EQ(LogCount("CindervaleGame::AllPlayersDied()"), 1);
}

TEST_F(GameRulesTest, TwoExitsToTheMetagameStartOneEvent) {
    CindervaleGame& game = Started(1);
    game.ExitToMetagame();
    // The first call starts the event and pauses the stage. The second finds the exit under way
    // and does nothing.
    game.ExitToMetagame();
    EXPECT_EQ(TimelineEvents("KvornMetagame"), 1);
    EXPECT_TRUE(stage->paused);
    // A mod level goes back to the mods instead; a new level allows the exit again.
    game.SetPlayingModLevel(true);
    // A level start allows an exit again. Without it the call below would be taken for a repeat of
    // the first exit.
    game.StartLevel(stage);
    game.ExitToMetagame();
    EXPECT_EQ(TimelineEvents("Mods"), 1);
}

TEST_F(GameRulesTest, ThePlayLogHasOneLevelStartPerNormalLevelAndNoneInAnEditorPlayTest) {
    Started(1);
    // Together with the start inside Started this makes two logged levels, the number that must
    // not grow further down.
    Game().StartLevel(stage);
    EXPECT_EQ(play_log_.Count("LevelStart"), 2);
    stage->play_test = true;
    Game().StartLevel(stage);
    EXPECT_EQ(play_log_.Count("LevelStart"), 2);
    stage->play_test = false;
    // Enters the automatic test mode without its flag; false does not mean that the mode is off.
    Game().SetAutoTestMode(false);
    Game().StartLevel(stage);
    EXPECT_EQ(play_log_.Count("LevelStart"), 2) << "automatic tests are not logged";
    // An editor play test that ends goes back to the editor, once.
    stage->play_test = true;
    // Leaves the automatic mode, so that the play test alone decides what happens when the players
    // are dead.
    Game().SetGameMode(0);
    Game().StartLevel(stage);
    Game().AllPlayersDied();
    EXPECT_TRUE(stage->editor_request);
    EXPECT_EQ(stage->editor_mode, 1);
}

TEST_F(GameRulesTest, TheLevelTitleShowsTheStageNameForFourSeconds) {
    // A stage without a name has no title to show, so the start must not bring up an empty one.
    stage->name.Set("");
    CindervaleGame& game = Started(1);
    EXPECT_FALSE(game.IsLevelTitleShown());
    stage->name.Set("Yard");
    game.StartLevel(stage);
    ASSERT_TRUE(game.IsLevelTitleShown());
    EXPECT_FLOAT_EQ(game.GetLevelTitleAlpha(), 1.0f);
    for (int i = 0; i < 111; ++i) game.Update(stage, kFrame);  // 3.7 s
    // The title stays solid until its last 0.3 seconds and then fades. At 3.8 of 4 seconds that
    // gives 0.2 / 0.3 = 0.667.
    EXPECT_FLOAT_EQ(game.GetLevelTitleAlpha(), 1.0f);
    for (int i = 0; i < 3; ++i) game.Update(stage, kFrame);  // 3.8 s
    EXPECT_NEAR(game.GetLevelTitleAlpha(), 0.6667f, 0.01f);
    // Ten more frames lead to about 4.13 seconds, past the end of the title.
    for (int i = 0; i < 10; ++i) game.Update(stage, kFrame);
    EXPECT_FALSE(game.IsLevelTitleShown());
}

TEST_F(GameRulesTest, ASoundEventWaitsUntilItsTimerPassesAQuarterSecond) {
    CindervaleGame& game = Started(1);
    SoundEvent event = {-0.1f, 0, 0, 0, 1.0f, 1500.0f, false, 2};
    game.sound_events.Add(event);
    // The queue holds its own copy, so the same variable can be changed and added again without
    // touching the first event.
    event.timer = 0.1f;
    game.sound_events.Add(event);
    const float step = 0.05f;
    int firstGone = -1, secondGone = -1;
    for (int i = 1; i <= 10; ++i) {
        game.Update(stage, step);
        int count = game.sound_events.Count();
        // The event added second started with the higher timer and leaves first. A count of one
        // therefore marks its frame, and a count of zero that of the other.
        if (count <= 1 && secondGone < 0) secondGone = i;
        if (count == 0 && firstGone < 0) firstGone = i;
    }
    EXPECT_EQ(secondGone, 4) << "0.1 + 0.2 passes 0.25 at the fourth 0.05 s frame (0.15 s... 0.2 s)";
    EXPECT_EQ(firstGone, 8) << "-0.1 passes 0.25 after 0.35 s";
    // Bad frame times change nothing.
    game.sound_events.Add(event);
    // A time that is not a number would spoil every timer it is added to, and a negative one would
    // turn them back, so both frames are skipped.
    game.Update(stage, NAN);
    game.Update(stage, -1.0f);
    EXPECT_FLOAT_EQ(game.sound_events[0].timer, 0.1f);
}

// ---- Profile and spawn ----

TEST_F(GameRulesTest, TheGameModeWritesTheCoopValue) {
    CindervaleGame& game = Game();
    game.SetGameMode(1);
    ASSERT_NE(CoopValue(), nullptr);
    EXPECT_STREQ(CoopValue(), "1");
    // Leaving co-op removes the value instead of writing a 0, so readers have to treat a missing
    // value as off.
    game.SetGameMode(0);
    EXPECT_EQ(CoopValue(), nullptr);
    game.SetGameMode(1);
    // Starts from co-op with the value set, to show that the automatic mode removes it as well.
    game.SetAutoTestMode(true);
    EXPECT_EQ(CoopValue(), nullptr);
    EXPECT_TRUE(game.IsAutoTestRun());
    EXPECT_FALSE(game.IsAutoTestRunWithoutFlag());
    // Dropping the extra players is a mode of its own, number 3, so the game no longer counts as
    // an automatic test.
    game.BeginDropExtraPlayers();
    EXPECT_EQ(game.GetGameMode(), 3);
    EXPECT_FALSE(game.IsAutoTestRun());
}

TEST_F(GameRulesTest, TheFirstStartWritesTheCameraShake) {
    // The profile is new and has no value yet. Loading must then write the default, not only use
    // it.
    ASSERT_EQ(profile_->GetValue("!INFO", "cam_shake_amount", "value"), nullptr);
    Game().LoadCameraShakeAmount();
    ASSERT_NE(profile_->GetValue("!INFO", "cam_shake_amount", "value"), nullptr);
    EXPECT_STREQ(profile_->GetValue("!INFO", "cam_shake_amount", "value"), "0.5");
    EXPECT_FLOAT_EQ(Game().GetCameraShakeAmount(), 0.5f);
    Game().SetCameraShakeAmount(0.8f);
    Game().SaveCameraShakeAmount();
    // Saving writes two decimals, so 0.8 is stored as 0.80, while the default is written as 0.5.
    EXPECT_STREQ(profile_->GetValue("!INFO", "cam_shake_amount", "value"), "0.80");
    // The layers below read it through the interface.
    g_cindervale_game = &Game();
    EXPECT_FLOAT_EQ(CindervaleGameServices::GetCameraShakeAmount(), 0.8f);
}

TEST_F(GameRulesTest, ACoopPlayerWhoseSpawnIsBlockedEverywhereStartsAtPlayerZero) {
    CindervaleGame& game = Started(1);
    Actor* leader = game.GetPlayer(0)->GetActor();
    ASSERT_NE(leader, nullptr);
    // Walls all around player 0.
    ActorType* wall = ActorType::Get("actors/wall-concrete.xml", 1);
    float p[3];
    leader->GetWorldPosition(p);
    // A ring of 16 walls at a distance of 45. Their centres are about 17.7 units apart, so the
    // ring has no gap, and the usual start 60 units away lies behind it.
    for (int i = 0; i < 16; ++i) {
        float a = (float)i * 6.2831853f / 16.0f;
        float at[3] = {p[0] + 45.0f * cosf(a), p[1] + 45.0f * sinf(a), 0.0f};
        stage->CreateActor(wall, at, 1, a);
    }
    // Joining a running single-player level also turns the game into co-op.
    game.AddCoopPlayer(1, 1);
    ASSERT_EQ(game.GetNumPlayers(), 2);
    EXPECT_EQ(game.GetGameMode(), 1);
    Actor* joined = game.GetPlayer(1)->GetActor();
    ASSERT_NE(joined, nullptr);
    float q[3];
    joined->GetWorldPosition(q);
    // Every place around the leader is refused, so the new player starts on the leader's own spot
    // instead of not joining.
    EXPECT_NEAR(q[0], p[0], 0.01f);
    EXPECT_NEAR(q[1], p[1], 0.01f);
    // A third never joins.
    game.AddCoopPlayer(2, 1);
    EXPECT_EQ(game.GetNumPlayers(), 2);
}

TEST_F(GameRulesTest, ACoopPlayerInTheOpenStartsThreeRadiiAway) {
    CindervaleGame& game = Started(1);
    Actor* leader = game.GetPlayer(0)->GetActor();
    float p[3];
    leader->GetWorldPosition(p);
    game.AddCoopPlayer(1, 1);
    ASSERT_EQ(game.GetNumPlayers(), 2);
    float q[3];
    game.GetPlayer(1)->GetActor()->GetWorldPosition(q);
    // The type's radius is 20, so three radii are 60 units, and the first place tried is along +x.
    EXPECT_NEAR(q[0], p[0] + 60.0f, 0.01f);
    EXPECT_NEAR(q[1], p[1], 0.01f);
}

TEST_F(GameRulesTest, PlayersOutsideTheRangeAreNone) {
    CindervaleGame& game = Started(2);
    EXPECT_EQ(game.GetPlayer(-1), nullptr);
    EXPECT_EQ(game.GetPlayer(2), nullptr);
    Actor* second = game.GetPlayer(1)->GetActor();
    // Index 2 is one past the end with two players, so nothing is removed.
    game.RemovePlayer(2);
    EXPECT_EQ(game.GetNumPlayers(), 2);
    // The player behind moves down to index 0, so an index kept by a caller may mean another
    // player after a removal.
    game.RemovePlayer(0);
    ASSERT_EQ(game.GetNumPlayers(), 1);
    EXPECT_EQ(game.GetPlayer(0)->GetActor(), second) << "the others keep their order";
    // The number of players is held between 0 and 4: 7 becomes 4, and -1 becomes 0.
    game.SetupPlayers(7);
    EXPECT_EQ(game.GetNumPlayers(), 4);
    game.SetupPlayers(-1);
    EXPECT_EQ(game.GetNumPlayers(), 0);
    EXPECT_EQ(game.GetRandomPlayer(), nullptr);
}

TEST_F(GameRulesTest, LeavingAModLevelReloadsTheProfilesOnce) {
    CindervaleGame& game = Game();
    game.SetPlayingModLevel(true);
    // Marked after the mod level was entered, so only reloads caused by leaving it are counted.
    LogMark();
    game.SetPlayingModLevel(false);
    // Only the change from on to off reloads. Here the value is already off.
    game.SetPlayingModLevel(false);
    EXPECT_EQ(LogCount("Loading all profiles."), 1);
    EXPECT_FALSE(game.IsPlayingModLevel());
}

TEST_F(GameRulesTest, TheTrackedCrateIsCollectedAtTheLevelStart) {
    ActorType* crate = ActorType::Get("actors/crate-wood.xml", 1);
    float at[3] = {300.0f, 300.0f, 0.0f};
    Actor* tracked = stage->CreateActor(crate, at, 1, 0.0f);
    at[0] = 420.0f;
    Actor* plain = stage->CreateActor(crate, at, 1, 0.0f);
    ASSERT_TRUE(tracked && plain);
    // The key has to be on the crate before the level starts, since the actors to track are
    // collected then. The crate without it must be passed over.
    tracked->key_values->SetBoolean("track_destroyed", true);
    CindervaleGame& game = Started(1);
    ASSERT_EQ(game.GetTrackedActors().Count(), 1);
    EXPECT_EQ(game.GetTrackedActors()[0].Get(), tracked);
}

// ---- Start-up ----

TEST_F(GameRulesTest, InitReadsTheShippedDataAndResolvesTheGroups) {
    CindervaleGame& game = Game();
    game.Init();
    EXPECT_TRUE(game.groups_resolved);
    EXPECT_EQ(game.GetNumPlayers(), 1);
    EXPECT_EQ(RoleList::Game().Count(), 1);
    ASSERT_NE(RoleList::Game().FindRole("KVORN"), nullptr);
    // The rules keep resolved pointers to the groups, so the comparison is by identity and not by
    // name.
    EXPECT_EQ(game.GetPlayersGroup().group, FriendGroup::Get("PLAYERS"));
    EXPECT_EQ(game.GetGrenadesGroup().group, FriendGroup::Get("GRENADES"));
    EXPECT_NE(*CindervaleGameServices::GetShrapnelTypeHolder(), nullptr);
    EXPECT_EQ(GibSystem::Get(), ParticleGibSystem_Get()) << "the gib system is started";
    ParticleGibSystem_Get()->Shutdown();
    // Every definition that Init looks up must exist in the shipped data, or this text would be in
    // the log.
    EXPECT_FALSE(LogContains("is not defined"));
}

// Init runs on the game-start loading thread: what touches profiles, screens and Lua is done under
// the engine lock.
TEST_F(GameRulesTest, InitOnTheLoadingThreadRegistersItsLuaFunctionUnderTheEngineLock) {
    CindervaleGame& game = Game();
    // The game is captured by reference, which holds because the thread is joined before the game
    // is used again.
    std::thread loader([&game] { game.Init(); });
    loader.join();
    // Work that belongs to the main thread would leave this text in the log if it ran without the
    // engine lock.
    EXPECT_FALSE(LogContains("from non-main thread"));
    bool registered = false;
    for (int i = 0; i < LuaManager::GetNumberOfFunctions(); ++i)
        registered |= strcmp(LuaManager::GetFunctionName(i), "IsCurrentControllerTypeGamepad") == 0;
    EXPECT_TRUE(registered);
    EXPECT_STREQ(profile_->GetValue("!INFO", "cam_shake_amount", "value"), "0.5");
    EXPECT_EQ(game.GetNumPlayers(), 1);
    ParticleGibSystem_Get()->Shutdown();
}

TEST_F(GameRulesTest, AShutdownDuringInitLeavesTheGroupsUnresolvedAndNoPlayer) {
    int queries = 0;
    static int* counter = &queries;
    // The request arrives after the first check (the settings are loaded).
    MirefallowCore::SetShutdownQueryForTests([]() { return ++*counter > 1; });
    CindervaleGame& game = Game();
    game.Init();
    // The query is global, so it is taken back before the checks. A failing one then cannot leave
    // it in place for later tests.
    MirefallowCore::SetShutdownQueryForTests(nullptr);
    // Init stops at the next point where it asks about a shutdown. What comes after that, the
    // groups and the first player, stays undone.
    EXPECT_FALSE(game.groups_resolved);
    EXPECT_EQ(game.GetNumPlayers(), 0);
    EXPECT_EQ(game.GetPlayersGroup().group, nullptr);
}

TEST_F(GameRulesTest, BrokenRoleFilesGiveDefaultsWithAReport) {
    Write("roles/roles.xml",
          "<?xml version=\"1.0\"?>\n<root>\n<array id=\"ROLES\">\n"
          " <node id=\"A\" level_1_health_multiplier=\"nan\" level_1_speed_multiplier=\"-4\" />\n"
          " <node level_1_health_multiplier=\"2\" />\n"
          " <node id=\"B\" level_1_damage_multiplier=\"1e30\" />\n</array>\n</root>\n");
    // A list of its own, so the broken file does not touch the roles the game uses.
    RoleList roles;
    // The node without an id cannot be found by anyone and is left out, so two of three remain.
    EXPECT_EQ(roles.Load(), 2);
    const RoleDefinition* a = roles.FindRole("A");
    ASSERT_NE(a, nullptr);
    // A value that is not a number, is negative or is far too large is replaced by a multiplier of
    // 1, and the role itself is kept.
    EXPECT_FLOAT_EQ(a->health[0], 1.0f);
    EXPECT_FLOAT_EQ(a->speed[0], 1.0f);
    EXPECT_FLOAT_EQ(roles.FindRole("B")->damage[0], 1.0f);
    // Each of the three nodes has a fault and there are three reports, although A has two bad
    // values.
    EXPECT_EQ(LogCount("roles/roles.xml: role"), 3);
    Write("roles/roles.xml", "not xml <<<");
    // A file that cannot be parsed gives an empty list; the roles of the earlier load do not
    // survive it.
    EXPECT_EQ(roles.Load(), 0);
    EXPECT_EQ(roles.FindRole(nullptr), nullptr);
}

// ---- Friend groups ----

// Every pair of groups the collision and damage filters, kills and sound events ask about.
TEST_F(GameRulesTest, TheFriendGroupsAnswerEveryPairTheRulesAsk) {
    CindervaleGame& game = Game();
    // The relations between the groups come from the game's data, so they are loaded before any
    // pair is asked about.
    game.Init();
    struct Row {
        const char* asking;
        const char* other;
        bool friends;
    } rows[] = {
        {"PLAYERS", "PLAYERS", true},
        {"PLAYERS", "PLAYER_FRIENDS", true},
        {"PLAYERS", "CONVERTED_ENEMIES", true},
        {"PLAYERS", "ENEMIES", false},
        {"PLAYERS", "CIVILIANS", false},
        {"PLAYERS", "CRITTERS", false},
        {"PLAYERS", "FIRE", false},
        {"PLAYERS", "GRENADES", false},
        {"PLAYERS", "ENVIRONMENT", false},
        {"ENEMIES", "ENEMIES", true},
        {"ENEMIES", "PLAYERS", false},
        {"ENEMIES", "CONVERTED_ENEMIES", false},
        {"ENEMIES", "CIVILIANS", false},
        {"ENEMIES", "CRITTERS", false},
        {"CONVERTED_ENEMIES", "PLAYERS", true},
        {"CONVERTED_ENEMIES", "ENEMIES", false},
        {"PLAYER_FRIENDS", "PLAYERS", true},
        {"GRENADES", "GRENADES", true},
        {"GRENADES", "PLAYERS", false},
        {"GRENADES", "ENEMIES", false},
        {"GRENADES", "FIRE", false},
        {"FIRE", "FIRE", true},
        {"FIRE", "ENEMIES", false},
        {"CIVILIANS", "CIVILIANS", true},
        {"CIVILIANS", "ENEMIES", false},
        {"CRITTERS", "ENEMIES", false},
    };
    for (const Row& row : rows) {
        FriendGroupRef asking, other;
        asking.Set(FriendGroup::Get(row.asking));
        other.Set(FriendGroup::Get(row.other));
        ASSERT_NE(asking.group, nullptr) << row.asking;
        ASSERT_NE(other.group, nullptr) << row.other;
        // The question has a direction, from the first group about the second. A pair that matters
        // both ways therefore has two rows.
        EXPECT_EQ(asking.IsFriendOf(other), row.friends) << row.asking << " asks about " << row.other;
    }
    EXPECT_EQ(FriendGroup::Count(), 9) << "the eight groups of the rules and ENVIRONMENT";
}

// ---- The listener ----

class ListenerRulesTest : public GameRulesTest {
protected:
    void SetUp() override {
        GameRulesTest::SetUp();
        // The listener works on the game that GetCindervaleGame returns, not on the one the
        // fixture makes for itself, so the level is started on that one.
        GetCindervaleGame().SetupPlayers(1);
        GetCindervaleGame().SetUpLevel(stage);
        GetCindervaleGame().StartLevel(stage);
        Write("actors/rules-trigger.xml",
              ActorFile("ai=\"Null\" renderer=\"Default\" additional_flags=\"STATIC\" friend_group=\"ENVIRONMENT\" "
                        "hit_points=\"1\"",
                        "generation_method=\"MANUAL\" type=\"CYLINDER\" cylinder_radius=\"40\" "
                        "cylinder_min_z=\"-10\" cylinder_max_z=\"0\""));
    }
    void TearDown() override {
        // That game is not destroyed with the fixture. Its players are removed while the stage and
        // their actors still exist.
        GetCindervaleGame().SetupPlayers(0);
        GameRulesTest::TearDown();
    }
    // A push_ui trigger under player 0.
    Actor* Trigger(const char* screen) {
        // Placed exactly on the hero, so the listener finds him standing on it at its next update.
        Actor* hero = GetCindervaleGame().GetPlayer(0)->GetActor();
        float at[3];
        hero->GetWorldPosition(at);
        Actor* trigger = stage->CreateActor(ActorType::Get("actors/rules-trigger.xml", 1), at, 1, 0.0f);
        // The id makes this actor a trigger and the key names the screen. Both are set on the
        // actor, so one type serves every test here.
        trigger->id.Set("push_ui");
        trigger->key_values->SetString("ui_to_push", screen);
        return trigger;
    }
    int Pushes(const std::string& screen) {
        int n = 0;
        // The line ends with the push's second argument, so only pushes with a 0 there are
        // counted.
        for (const std::string& line : g_screenCalls) n += line == "PushScreen " + screen + " 0";
        return n;
    }
    CindervaleMirefallowListener listener_;
};

TEST_F(ListenerRulesTest, TypesLoadedUnderTheListenerGetTheGamesAttributes) {
    Write("actors/listener-attributes.xml",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n  <array id=\"ACTOR\">\n"
          "    <node id=\"PARAMETERS\" name=\"Attributes\" renderer=\"Default\" ai=\"Null\" "
          "friend_group=\"ENEMIES\" />\n"
          "    <node id=\"CUSTOM_DATA\" interaction_type=\"terminal\" field_of_vision=\"60\" />\n  "
          "</array>\n</root>\n");
    MirefallowListener* previous = g_mirefallow_listener;
    // The listener is installed only while the type is loaded, because that is when it adds the
    // game's attributes. The earlier one is put back straight away.
    g_mirefallow_listener = &listener_;
    ActorType* type = ActorType::Get("actors/listener-attributes.xml", 1);
    g_mirefallow_listener = previous;
    CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::OfType(type);
    ASSERT_NE(attributes, nullptr);
    // The word terminal in the file is turned into the number 5 on loading.
    EXPECT_EQ(attributes->interaction_type, 5);
    // The file gives degrees and the attribute holds radians: 60 becomes about 1.047.
    EXPECT_NEAR(attributes->field_of_vision, 60.0f * 3.14159265f / 180.0f, 1e-5f);
}

TEST_F(ListenerRulesTest, AStageCannotOpenToolScreensOutsideDeveloperMode) {
    const char* refused[] = {"StageEditor",  "DeveloperConsole", "PublishMod", "Mods",
                             "ApplyingMods", "CreateMod",        "FilePicker"};
    for (const char* screen : refused) {
        Actor* trigger = Trigger(screen);
        ASSERT_NE(trigger, nullptr);
        LogMark();
        listener_.Update(stage, kFrame);
        // The hero has not moved, so this is still the same visit, and the refusal must not be
        // logged a second time.
        listener_.Update(stage, kFrame);
        EXPECT_EQ(Pushes(screen), 0) << screen;
        EXPECT_EQ(LogCount(std::string("push_ui: screen '") + screen + "' refused."), 1) << screen;
        stage->DeleteStageObject(trigger);
        // An update with no trigger under the hero ends the visit. Without it the next trigger
        // could pass for the same one.
        listener_.Update(stage, kFrame);
    }
    // Other screens open, once per visit.
    Actor* trigger = Trigger("KvornShop");
    listener_.Update(stage, kFrame);
    listener_.Update(stage, kFrame);
    EXPECT_EQ(Pushes("KvornShop"), 1);
    stage->DeleteStageObject(trigger);
    listener_.Update(stage, kFrame);
    // A new trigger after an update without one is a new visit, so the screen opens again and the
    // count reaches 2.
    Trigger("KvornShop");
    listener_.Update(stage, kFrame);
    EXPECT_EQ(Pushes("KvornShop"), 2);
    // Developer mode may open the tools.
    VQI_SetDeveloperMode(true);
    Trigger("StageEditor");
    listener_.Update(stage, kFrame);
    VQI_SetDeveloperMode(false);
}

TEST_F(ListenerRulesTest, TheBorderOfA3x2StageWithGroundOnlyInTheCorner) {
    ASSERT_TRUE(stage->Init(3, 2, 60));
    GroundTileType* asphalt = GroundTileType::Add("ground-tiles/rules-test.png", nullptr, nullptr);
    ASSERT_NE(asphalt, nullptr);
    // Ground in one corner cell of six. The border is drawn only along stage edges whose cells
    // have ground.
    stage->GetCell(0, 0)->tile.tile = asphalt;
    RecordingGraphics& recording = *recording_;
    recording.calls.clear();
    listener_.DrawStageExtras(stage, 0);
    std::vector<std::string> rects;
    for (const std::string& call : recording.calls) {
        if (call.compare(0, 8, "DrawRect") == 0) rects.push_back(call);
    }
    // The cell at the origin touches the upper and the left edge. Each gets a strip 60 long and
    // 1200 deep, and the corner between them a square of 1200. The other cells are empty and add
    // nothing.
    std::vector<std::string> expected = {"DrawRect 0.0 -1200.0 60.0 1200.0", "DrawRect -1200.0 0.0 1200.0 60.0",
                                         "DrawRect -1200.0 -1200.0 1200.0 1200.0"};
    EXPECT_EQ(rects, expected);
    EXPECT_EQ(recording.blend, 3);
    EXPECT_FLOAT_EQ(recording.depth, -121.0f);
    EXPECT_EQ(recording.render_bool[2], 1);
    EXPECT_EQ(recording.render_bool[4], 1);
    // The cell lets go of the tile type before all types are freed, or it would keep a pointer to
    // a deleted one.
    stage->GetCell(0, 0)->tile.tile = nullptr;
    GroundTileType::FreeAll();
}

TEST_F(ListenerRulesTest, LosingTheFocusOpensThePauseMenuExceptInDeveloperModeAndAutomaticTests) {
    vq_event_t focus;
    VQ_InitEvent(&focus, VQ_EVENT_FOCUS);
    // A 1 in this byte means that the focus was lost, a 0 that it came back.
    focus.small.b[0] = 1;
    EXPECT_TRUE(listener_.OnInputEvent(&focus));
    EXPECT_EQ(Pushes("GamePopMenu"), 1);
    std::vector<std::string> messages = {"Message GamePopMenu PlayerIndex=0", "Message GamePopMenu lost_focus="};
    for (const std::string& message : messages)
        EXPECT_NE(std::find(g_screenCalls.begin(), g_screenCalls.end(), message), g_screenCalls.end()) << message;
    focus.small.b[0] = 0;  // the focus coming back
    EXPECT_FALSE(listener_.OnInputEvent(&focus));
    focus.small.b[0] = 1;
    // Each case in which no menu may open is tried alone: first the automatic test, then, back in
    // mode 0, developer mode.
    GetCindervaleGame().SetAutoTestMode(false);
    EXPECT_FALSE(listener_.OnInputEvent(&focus));
    GetCindervaleGame().SetGameMode(0);
    VQI_SetDeveloperMode(true);
    EXPECT_FALSE(listener_.OnInputEvent(&focus));
    VQI_SetDeveloperMode(false);
    // Still the one push from the first event, so none of the later ones opened the menu.
    EXPECT_EQ(Pushes("GamePopMenu"), 1);
}

// A press of an options key pauses the mission; an options key still held from the screen before
// (the intro skipped by holding Escape) does not turn another key's press into a pause.
TEST_F(ListenerRulesTest, OnlyAPressOfAnOptionsKeyPausesTheMission) {
    ControlSettings& controls = ControlSettings::Get();
    controls.Init(1);
    controls.SetAllDefaultBindings();
    // Player 0 has to be on the keyboard, since the options key is looked up through the player's
    // device.
    controls.AssignDevices(0, CONTROL_DEVICE_KEYBOARD, 0, CONTROL_DEVICE_NONE, 0);
    VQI_SetDeveloperMode(false);
    // Automatic tests and developer mode both change how keys are handled, so both are off here.
    GetCindervaleGame().SetGameMode(0);
    vq_event_t key;
    VQ_InitEvent(&key, VQ_EVENT_KEY_DOWN);
    // Marks Escape, key 27, as held down without sending an event for it, as if it were still
    // pressed from an earlier screen.
    VQ_SetKeyState(27, 1);
    key.small.i = 'd';
    // The event is for another key. If the listener asked for the held state instead of the
    // pressed key, this would open the menu.
    EXPECT_FALSE(listener_.OnInputEvent(&key));
    EXPECT_EQ(Pushes("GamePopMenu"), 0);
    key.small.i = 27;
    EXPECT_TRUE(listener_.OnInputEvent(&key));
    EXPECT_EQ(Pushes("GamePopMenu"), 1);
    // Key state and bindings are global, so both are put back for the tests that follow.
    VQ_SetKeyState(27, 0);
    controls.Reset();
}

TEST_F(ListenerRulesTest, TheDeveloperKeysWorkOnlyInDeveloperMode) {
    CindervaleGame& game = GetCindervaleGame();
    vq_event_t key;
    VQ_InitEvent(&key, VQ_EVENT_KEY_DOWN);
    for (bool developer : {false, true}) {
        VQI_SetDeveloperMode(developer);
        // Read anew in each pass, so the checks are about the change and not about what the pass
        // before left.
        int credits = game.GetCreditsTotal();
        bool overlay = game.IsDebugOverlayOn();
        key.small.i = '4';
        EXPECT_FALSE(listener_.OnInputEvent(&key));
        key.small.i = '9';
        EXPECT_FALSE(listener_.OnInputEvent(&key));
        // Both keys report the event as not handled in either mode, so the effect shows only in
        // the game: 10000 more credits and a switched overlay, or no change at all.
        EXPECT_EQ(game.GetCreditsTotal(), credits + (developer ? 10000 : 0));
        EXPECT_EQ(game.IsDebugOverlayOn(), developer ? !overlay : overlay);
    }
    VQI_SetDeveloperMode(false);
}

TEST_F(ListenerRulesTest, EscapeSwitchesTheAutomaticPlayerOffInAnAutomaticTest) {
    CindervaleGame& game = GetCindervaleGame();
    vq_event_t key;
    VQ_InitEvent(&key, VQ_EVENT_KEY_DOWN);
    key.small.i = 27;
    AIPlayerManager::SetEnabled(true);
    // Outside the automatic test the game leaves the key alone, so the listener can still use it
    // for the pause menu.
    EXPECT_FALSE(game.OnInputEvent(&key)) << "only in game mode 2";
    EXPECT_TRUE(AIPlayerManager::IsEnabled());
    // Enters game mode 2, with its flag set. The same key event is now handled and switches the
    // automatic player off.
    game.SetAutoTestMode(true);
    EXPECT_TRUE(game.OnInputEvent(&key));
    EXPECT_FALSE(AIPlayerManager::IsEnabled());
    game.SetGameMode(0);
}

TEST_F(ListenerRulesTest, AnUnlockedAreaIsNotPushedAgain) {
    // Acknowledged in the profile beforehand, which is what the rules look at before they offer an
    // area.
    profile_->SetValueAcknowledged("UNLOCKED_AREAS", "yard", true);
    Actor* trigger = Trigger("UnlockArea");
    trigger->key_values->SetString("parm_name", "ID");
    trigger->key_values->SetString("parm_value", "yard");
    listener_.Update(stage, kFrame);
    EXPECT_EQ(Pushes("UnlockArea"), 0);
    // The trigger and the visit are the same as before; only the area differs. The push held back
    // above has not used up the visit, and the parameters are read again.
    trigger->key_values->SetString("parm_value", "dock");
    listener_.Update(stage, kFrame);
    EXPECT_EQ(Pushes("UnlockArea"), 1);
    // The name and the value on the trigger are passed on to the screen as one message.
    EXPECT_NE(std::find(g_screenCalls.begin(), g_screenCalls.end(), "Message UnlockArea ID=dock"), g_screenCalls.end());
}

TEST_F(GameRulesTest, NobodyJoinsAPlayerStandingNowhere) {
    CindervaleGame& game = Started(1);
    Actor* leader = game.GetPlayer(0)->GetActor();
    // Both the world and the local position are spoiled, so that working out one from the other
    // again cannot bring back a valid number.
    leader->transform.node.world_position[0] = NAN;
    leader->transform.node.position[0] = NAN;
    game.AddCoopPlayer(1, 1);
    // Unlike a blocked start, where the leader's own place is used, there is no usable place here
    // at all, so the join is refused.
    EXPECT_EQ(game.GetNumPlayers(), 1);
    EXPECT_TRUE(LogContains("player 0 stands at no valid position"));
}

// A combat prototype with a combat state, as the hero's will have.
class HeroAI : public CindervaleActorAI {
public:
    HeroAI() : CindervaleActorAI("RulesTestHero") {}
    void CreateState(Actor* actor) override {
        // The base runs first, and a state is added only if it left none, so one that it made is
        // never replaced.
        CindervaleActorAI::CreateState(actor);
        if (!actor->aiState) actor->aiState = new CindervaleAIState();
    }
};

TEST_F(ListenerRulesTest, AChargingPlayerWeaponGlowsAtTheMuzzle) {
    ActorAI::Register(new HeroAI());
    Write("actors/rules-hero.xml",
          ActorFile("ai=\"RulesTestHero\" renderer=\"Default\" additional_flags=\"FRIEND_OR_FOE,SOLID\" "
                    "friend_group=\"PLAYERS\" hit_points=\"100\" weapon=\"weapons/pistol.xml\"",
                    "generation_method=\"MANUAL\" type=\"CYLINDER\" cylinder_radius=\"20\" "
                    "cylinder_min_z=\"-80\" cylinder_max_z=\"0\""));
    float at[3] = {300.0f, 300.0f, 0.0f};
    Actor* hero = stage->CreateActor(ActorType::Get("actors/rules-hero.xml", 1), at, 1, 0.0f);
    ASSERT_NE(hero, nullptr);
    ASSERT_NE(hero->GetCindervaleState(), nullptr);
    ASSERT_NE(hero->weapon, nullptr);
    // Empty bitmaps are enough, because the recording graphics only note the calls. The overlay
    // needs both pointers set.
    vq_bitmap_t glow = {}, streak = {};
    g_firefly_glow_bitmap = &glow;
    g_firefly_streak_bitmap = &streak;
    // Clears the record before each drawing, so the result is the number of bitmaps of that one
    // call.
    auto glows = [&]() {
        recording_->calls.clear();
        listener_.DrawActorOverlay(hero);
        return recording_->Count("DrawBitmapRS");
    };
    hero->weapon->charge = 0.5f;
    EXPECT_EQ(glows(), 0) << "not a player";
    // The charge was already 0.5 in the check above. The link to a player is what turns the glow
    // on.
    hero->GetCindervaleState()->player = GetCindervaleGame().GetPlayer(0);
    EXPECT_EQ(glows(), 8) << "glow, two bolts, five streaks";
    EXPECT_EQ(recording_->blend, 2);
    // So small a charge counts as none, which keeps the glow away from a weapon that is not being
    // charged.
    hero->weapon->charge = 0.0005f;
    EXPECT_EQ(glows(), 0) << "no charge";
    hero->weapon->charge = NAN;
    EXPECT_EQ(glows(), 0);
    hero->weapon->charge = 0.5f;
    GetCindervaleGame().SetAutoTestMode(false);
    EXPECT_EQ(glows(), 0) << "automatic tests draw no aim overlays";
    GetCindervaleGame().SetGameMode(0);
    // The actor is about to be deleted, and the player belongs to the game, so the link between
    // them is cut first.
    hero->GetCindervaleState()->player = nullptr;
    // The bitmaps are local to this test, so the globals must not point at them once it returns.
    g_firefly_glow_bitmap = g_firefly_streak_bitmap = nullptr;
    // The hero goes before the weapon types, since its weapon still refers to one of them.
    stage->DeleteStageObject(hero);
    WeaponType::DeleteAll();
}

}  // namespace
