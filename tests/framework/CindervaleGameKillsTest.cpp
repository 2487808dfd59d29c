/*
 * Checks what the game rules do when an actor is killed, together with their rules for bosses,
 * reloads, god mode and damage by class. A test usually writes or reuses a small actor type,
 * spawns it, acts through the stage or the game, and then reads the result from the game's own
 * fields. Calls to the screen layer are caught by a hook and kept as lines of text in one list for
 * the whole file, so it has to be emptied wherever a new count begins. Sounds are seen in two
 * places: queued ones in the game's event array, and delivered ones in the list of heard sounds.
 */
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "RulesCombatTestSupport.h"
#include "actors/AIHelpers.h"
#include "actors/CombatAttributes.h"
#include "actors/HumanoidRenderer.h"
#include "core/EngineFlags.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/Weapon.h"
#include "actors/WeaponType.h"
#include "framework/CindervaleMirefallowListener.h"
#include "framework/FrameworkScreens.h"

namespace {

// Lives outside the fixture because RecordCall is a free function with no test object to write to.
// It therefore outlasts a test, and SetUp has to empty it.
std::vector<std::string> s_calls;
void RecordCall(const char* line) { s_calls.push_back(line); }

// Compares whole lines. A searched line that ends in an equals sign thus matches only a call whose
// value was empty, which the test without a killer relies on.
int CountCall(const std::string& line) {
    int count = 0;
    for (const std::string& c : s_calls) count += c == line ? 1 : 0;
    return count;
}

class KillsTest : public RulesWorld {
protected:
    // The base comes first, since the types below are written into the world it prepares. The list
    // is emptied before the hook is set, so it starts with this test's calls.
    void SetUp() override {
        RulesWorld::SetUp();
        s_calls.clear();
        FrameworkScreens::SetCallHook(RecordCall);
        // The explosion damage and range are what set this type apart from the brick, and the
        // sound test expects an explosion from its death.
        WriteType(
            "actors/r-barrel.xml",
            "ai=\"DamageableObstacle\" renderer=\"Default\" additional_flags=\"SOLID\" friend_group=\"ENVIRONMENT\" "
            "hit_points=\"10\"",
            "", "explosion_damage=\"5\" explosion_range=\"60\"");
        // This type carries the WALL flag and no explosion, so its death gives the sound of a
        // breaking wall instead.
        WriteType(
            "actors/r-brick.xml",
            "ai=\"Wall\" renderer=\"Default\" additional_flags=\"STATIC,SOLID,WALL\" friend_group=\"ENVIRONMENT\" "
            "hit_points=\"10\"",
            "", "order=\"0\"");
    }
    // The hook goes first, so that nothing the base does while taking the world down is recorded.
    void TearDown() override {
        FrameworkScreens::SetCallHook(nullptr);
        RulesWorld::TearDown();
    }
};

TEST_F(KillsTest, TheLastPlayerToDieTellsTheMissionOverScreenWhoKilledHim) {
    struct Row {
        const char* name;
        bool byItself;
        const char* type;
        const char* itself;
    } rows[] = {{"killed by an enemy", false, "actors/t-soldier.xml", "0"},
                {"killed by his own grenade", true, "actors/t-player.xml", "1"}};
    // Both rows spawn the player and the soldier. Only the registered attacker differs, so the
    // change in the messages comes from that alone.
    for (const Row& row : rows) {
        s_calls.clear();
        Actor* player = SpawnPlayer(100, 100);
        Actor* enemy = Spawn("actors/t-soldier.xml", 300, 100);
        ASSERT_TRUE(player && enemy);
        // KillActor below is given only the victim, so the killer has to be registered beforehand.
        AIHelpers::RegisterAttacker(player, row.byItself ? player : enemy, 1, 100.0f);
        // Any value but zero would do: it lets the check below tell a restarted dead time from one
        // that was never touched.
        game->players.Last()->dead_time = 5.0f;
        stage->KillActor(player);
        // Each message must arrive exactly once. The type path is the attacker's, so the second
        // row expects the player's own type together with a 1 for killing himself.
        EXPECT_EQ(CountCall(std::string("Message KvornMissionOver killer_actortype=") + row.type), 1) << row.name;
        EXPECT_EQ(CountCall(std::string("Message KvornMissionOver killed_by_itself=") + row.itself), 1) << row.name;
        EXPECT_FLOAT_EQ(game->players.Last()->dead_time, 0.0f) << row.name << ": the dead time starts again";
        EXPECT_EQ(game->players.Last()->deaths, 1) << row.name << ": the record saw its death";
        EXPECT_FLOAT_EQ(game->players.Last()->death_position[0], 100.0f) << row.name;
        // Breaks the link to this row's dead actor before the next row spawns a player of its own.
        game->players.Last()->actor.Clear();
    }
}

TEST_F(KillsTest, WhileAPlayerLivesNothingIsSentAndWithoutAKillerBothTextsAreEmpty) {
    Actor* first = SpawnPlayer(100, 100);
    Actor* second = SpawnPlayer(200, 100);
    ASSERT_TRUE(first && second);
    // The first death leaves one player alive, so not even an empty message may go out. The second
    // death is the one that sends both.
    stage->KillActor(first);
    EXPECT_TRUE(s_calls.empty()) << "the co-op partner still lives";
    stage->KillActor(second);
    // No attacker was registered, so the value after the equals sign is empty. For the second
    // message that differs from the 0 sent when an enemy is the killer.
    EXPECT_EQ(CountCall("Message KvornMissionOver killer_actortype="), 1);
    EXPECT_EQ(CountCall("Message KvornMissionOver killed_by_itself="), 1);
}

TEST_F(KillsTest, OnlyEnemiesThatWereAliveAtTheStartAndNotCiviliansCount) {
    struct Row {
        const char* name;
        const char* type;
        bool killedAtStart;
        bool civilian;
        int counted;
    } rows[] = {{"an enemy", "actors/t-soldier.xml", false, false, 1},
                {"an enemy killed at start", "actors/t-soldier.xml", true, false, 0},
                {"a civilian", "actors/t-soldier.xml", false, true, 0},
                {"a player's friend", "actors/r-hearer-friend.xml", false, false, 0}};
    WriteType("actors/r-hearer-friend.xml",
              "ai=\"TestTarget\" renderer=\"Default\" additional_flags=\"FRIEND_OR_FOE,SOLID\" "
              "friend_group=\"PLAYER_FRIENDS\" hit_points=\"100\"");
    float x = 100.0f;
    for (const Row& row : rows) {
        // Emptied for each row, so that the expected number is this row's kill alone and not a
        // running sum.
        game->statistics.clear();
        Actor* victim = Spawn(row.type, x, 300);
        x += 100.0f;
        ASSERT_NE(victim, nullptr) << row.name;
        // Both marks are put on the spawned actor, not on its type, and must be there before the
        // kill, when the rules count it.
        if (row.killedAtStart) victim->key_values->SetBoolean("killed_at_start", true);
        victim->GetCindervaleState()->isCivilian = row.civilian ? 1 : 0;
        stage->KillActor(victim);
        EXPECT_EQ(game->CountStatistic("enemies_killed"), row.counted) << row.name;
    }
    game->statistics.clear();
    // The argument is not an off switch: it says whether the automatic test has its flag. With
    // false the game still enters the automatic mode, and a soldier that counted in the first row
    // no longer does.
    game->SetAutoTestMode(false);
    stage->KillActor(Spawn("actors/t-soldier.xml", 900, 300));
    EXPECT_EQ(game->CountStatistic("enemies_killed"), 0) << "an automatic test without its flag counts nothing";
}

TEST_F(KillsTest, AKillOfAnActorNoLongerInUseIsIgnoredWithOneReport) {
    Actor* enemy = Spawn("actors/t-soldier.xml", 300, 300);
    ASSERT_NE(enemy, nullptr);
    // The actor is deleted, not killed, which leaves the test with a pointer the stage no longer
    // has in use. The rules are then called directly with it.
    stage->DeleteStageObject(enemy);
    LogCapture log;
    game->OnActorKilled(enemy);
    game->OnActorKilled(enemy);
    game->OnActorKilled(nullptr);
    // Three calls give one report in all, so a repeated stale kill cannot fill the log.
    EXPECT_EQ(log.Count("no longer in use"), 1);
    EXPECT_TRUE(game->statistics.empty());
}

TEST_F(KillsTest, ExplodingActorsAndBreakingWallsMakeTheirSounds) {
    Actor* barrel = Spawn("actors/r-barrel.xml", 300, 300);
    // 630 is the centre of cell 10 at 60 units a cell, so the wall piece fills its cell exactly.
    Actor* brick = Spawn("actors/r-brick.xml", 630, 630);
    ASSERT_TRUE(barrel && brick);
    stage->KillActor(barrel);
    // No update runs in this test, so the events stay queued and their indices 0, 1 and 2 follow
    // the order of the kills.
    ASSERT_EQ(game->sound_events.Count(), 1);
    EXPECT_EQ(game->sound_events[0].kind, 1);
    Actor* flame = Spawn("actors/r-barrel.xml", 500, 300);
    // The type is the barrel's again. The key on this one actor turns the sound from kind 1 into
    // kind 5.
    flame->key_values->SetBoolean("flame_explosion", true);
    stage->KillActor(flame);
    ASSERT_EQ(game->sound_events.Count(), 2);
    EXPECT_EQ(game->sound_events[1].kind, 5);
    stage->KillActor(brick);
    ASSERT_EQ(game->sound_events.Count(), 3);
    EXPECT_EQ(game->sound_events[2].kind, 7);
    EXPECT_FLOAT_EQ(game->sound_events[2].volume, 0.8f);
}

TEST_F(KillsTest, AnEnemyNearbyThatSeesADeathHearsIt) {
    Actor* dead = SpawnHearer(300, 300);
    Actor* close = SpawnHearer(200, 300);   // under 2.5 cells, facing the dead (angle 0 looks along +x)
    Actor* seeing = SpawnHearer(100, 300);  // 3.3 cells, facing it
    Actor* away = SpawnHearer(300, 800);    // 8.3 cells, facing away along +x
    ASSERT_TRUE(dead && close && seeing && away);
    // Hearing and sight are answered from the pathfinder, so it is built once everyone stands in
    // place and before the kill.
    BuildPathfinder();
    stage->KillActor(dead);
    // The death is heard within KillActor itself: no sound update runs between the kill and this
    // loop, unlike for the queued kinds.
    int heardClose = 0, heardSeeing = 0, heardAway = 0;
    for (const HeardSound& h : Heard()) {
        EXPECT_EQ(h.kind, 6);
        EXPECT_FLOAT_EQ(h.loudness, 1.0f);
        heardClose += h.hearer == close;
        heardSeeing += h.hearer == seeing;
        heardAway += h.hearer == away;
    }
    EXPECT_EQ(heardClose, 1) << "near: a short path is enough";
    EXPECT_EQ(heardSeeing, 1);
    EXPECT_EQ(heardAway, 0) << "out of its view";
}

TEST_F(KillsTest, ABossIdIsListedOnceAndItsHealthDropsAreTimed) {
    // Entries are keyed by id. The second call finds the first entry, while the null id gets one
    // of its own, which makes two.
    game->AddBoss("spider");
    game->AddBoss("spider");
    game->AddBoss(nullptr);
    EXPECT_EQ(game->GetBossCount(), 2) << "a duplicate id adds no second entry";
    EXPECT_EQ(game->boss_ids.Count(), 2);
    game->SetBossName("spider", "Queen");
    // Going up to full health is not a drop, so the time keeps its starting value of -10000.
    game->SetBossHealth("spider", 1.0f);
    const int32_t firstDrop = game->boss_entries[0]->last_drop_time;
    EXPECT_EQ(firstDrop, -10000) << "a rise keeps the last-drop time";
    // Moves the stage clock on, so that the drop below is stamped with a time that differs from
    // the starting value.
    stage->Update(0.5f);
    game->SetBossHealth("spider", 0.5f);
    EXPECT_EQ(game->boss_entries[0]->last_drop_time, (int32_t)stage->GetTime());
    // A health that is not a number is ignored and the 0.5 set before it stays.
    game->SetBossHealth("spider", NAN);
    EXPECT_FLOAT_EQ(game->GetBossHealth(0), 0.5f);
    EXPECT_EQ(std::string(game->GetBossName(0).Get()), "Queen");
    nArray<float> markers;
    markers.Add(0.25f);
    markers.Add(0.75f);
    game->SetBossHealthMarkers("spider", markers);
    // The two getters treat a bad index differently: the markers fall back to entry 0, while the
    // health answers 0.
    EXPECT_EQ(game->GetBossHealthMarkers(7).Count(), 2) << "out of range reads entry 0";
    EXPECT_FLOAT_EQ(game->GetBossHealth(7), 0.0f);
    // Set by hand, as no fight was started here. Removing a boss clears it only when the list
    // becomes empty, and a second removal of the same id returns false and changes nothing.
    game->boss_fight_active = 1;
    EXPECT_TRUE(game->RemoveBoss("spider"));
    EXPECT_FALSE(game->RemoveBoss("spider"));
    EXPECT_EQ(game->boss_fight_active, 1) << "one boss remains";
    EXPECT_TRUE(game->RemoveBoss(""));
    EXPECT_EQ(game->boss_fight_active, 0) << "the bar fades once none remain";
}

TEST_F(KillsTest, AReloadOfAFullClipDoesNothingAndACompletedOneGivesTheClipRoundedUp) {
    Actor* player = SpawnPlayer(100, 100);
    ASSERT_NE(player, nullptr);
    WeaponType* type = WeaponType::Get("weapons/minigun.xml");
    Weapon* weapon = Weapon::Create(type, player);
    ASSERT_NE(weapon, nullptr);
    // A clip size with a fraction shows the rounding: 7.2 is full at 7.2 rounds, yet a completed
    // reload gives 8.
    weapon->parameters.clip_size = 7.2f;
    weapon->ammo = 7.2f;
    EXPECT_FALSE(game->OnWeaponReloadStarted(weapon, player));
    weapon->ammo = 3.0f;
    EXPECT_TRUE(game->OnWeaponReloadStarted(weapon, player));
    EXPECT_EQ(game->OnWeaponReloaded(weapon, player), 8);
    // Far beyond what an int32 holds. The result stops at 2147483520, which is 2^31 - 128, the
    // largest float below 2^31, so the conversion to an integer stays defined.
    weapon->parameters.clip_size = 1e30f;
    EXPECT_EQ(game->OnWeaponReloaded(weapon, player), 2147483520) << "saturated";
    weapon->parameters.clip_size = NAN;
    EXPECT_EQ(game->OnWeaponReloaded(weapon, player), 0);
    // This weapon was created by the test and never given to the player, so the test destroys it.
    Weapon::Destroy(weapon);
}

// A reload start fires each reload shot of the holder's enhancement effects through a weapon of its
// own (the reloading weapon keeps its clip); without any, nothing leaves.
TEST_F(KillsTest, AReloadStartFiresTheHoldersReloadShotsThroughWeaponsOfTheirOwn) {
    Actor* player = SpawnPlayer(100, 100);
    ASSERT_NE(player, nullptr);
    WeaponType* type = WeaponType::Get("weapons/minigun.xml");
    ASSERT_NE(type, nullptr);
    // The shots are counted as new actors on the stage, which needs a weapon type that fires
    // projectile actors.
    ASSERT_NE(type->projectileActorType, nullptr);
    player->SetWeapon(type);
    Weapon* weapon = player->weapon;
    ASSERT_NE(weapon, nullptr);
    weapon->ammo = 2.0f;
    // A hero's shots need no target.
    player->GetCindervaleState()->requiresValidTarget = 0;
    CindervaleMirefallowListener listener;
    const int before = stage->GetNumberOfActors();
    listener.OnWeaponReloadStarted(weapon, player);
    EXPECT_EQ(stage->GetNumberOfActors(), before) << "no reload shots, nothing fired";
    CindervaleAIState* state = player->GetCindervaleState();
    // The same type is added twice on purpose: each entry fires a shot, so equal types must not be
    // merged.
    state->enhancements.reloadShotWeapons.Add(type);
    state->enhancements.reloadShotWeapons.Add(type);
    listener.OnWeaponReloadStarted(weapon, player);
    EXPECT_GE(stage->GetNumberOfActors() - before, 2) << "one projectile per reload shot at least";
    // The shots take nothing from the reloading weapon, so its 2 rounds are still there, and the
    // list of shots is not used up by firing them.
    EXPECT_FLOAT_EQ(weapon->ammo, 2.0f);
    EXPECT_EQ(state->enhancements.reloadShotWeapons.Count(), 2);
    state->enhancements.reloadShotWeapons.Clear();
}

// The game's reload start plays a humanoid holder's reload animation for the weapon's reload time.
TEST_F(KillsTest, AReloadStartPlaysTheHumanoidsReloadAnimation) {
    Actor* soldier = Spawn("actors/soldier.xml", 300, 300, 0.5f);
    ASSERT_NE(soldier, nullptr);
    // Called by hand, since no level start runs here to do it for this actor.
    soldier->parameters.ai->OnGameStart(soldier);
    HumanoidAnimationState* animation = ActorRendererModelSkinnedHumanoid::StateOf(soldier);
    ASSERT_NE(animation, nullptr);
    ASSERT_NE(soldier->weapon, nullptr);
    // An empty clip, because a reload of a full one is refused before any animation would start.
    soldier->weapon->ammo = 0.0f;
    // Set on this one weapon, so the animation's length can be traced to the weapon and not to a
    // default.
    soldier->weapon->parameters.reload_time = 1.75f;
    EXPECT_TRUE(game->OnWeaponReloadStarted(soldier->weapon, soldier));
    EXPECT_TRUE(animation->reloadPlaying);
    EXPECT_FLOAT_EQ(animation->reloadDuration, 1.75f);
}

TEST_F(KillsTest, GodModeOnlyInDeveloperMode) {
    Actor* player = SpawnPlayer(100, 100);
    ASSERT_NE(player, nullptr);
    VQI_SetDeveloperMode(false);
    game->ApplyGodMode();
    // Outside developer mode the call does nothing at all, so the player still has no keycard.
    EXPECT_FALSE(game->HasKeycards(1, 1));
    VQI_SetDeveloperMode(true);
    game->ApplyGodMode();
    // God mode hands out kinds 1, 3, 4 and 6. Kind 2 is left out, and the check after the loop
    // holds it to that.
    for (int kind : {1, 3, 4, 6}) EXPECT_TRUE(game->HasKeycards(kind, 1)) << kind;
    EXPECT_FALSE(game->HasKeycards(2, 1));
}

TEST_F(KillsTest, DamageByClassHitsTheSelectedEnemiesOnly) {
    WriteType("actors/r-robot.xml",
              "ai=\"TestTarget\" renderer=\"Default\" additional_flags=\"FRIEND_OR_FOE,SOLID\" "
              "friend_group=\"ENEMIES\" hit_points=\"100\"",
              "", "actor_class=\"robotic\"");
    WriteType("actors/r-beast.xml",
              "ai=\"TestTarget\" renderer=\"Default\" additional_flags=\"FRIEND_OR_FOE,SOLID\" "
              "friend_group=\"ENEMIES\" hit_points=\"100\"",
              "", "actor_class=\"organic\"");
    struct Row {
        int actorClass;
        float probability;
        float robot, beast;
    } rows[] = {{0, 1.0f, 70, 100}, {1, 1.0f, 100, 70}, {2, 1.0f, 70, 70}, {3, 1.0f, 100, 100}, {2, 0.0f, 100, 100}};
    for (const Row& row : rows) {
        Actor* robot = Spawn("actors/r-robot.xml", 300, 300);
        Actor* beast = Spawn("actors/r-beast.xml", 500, 300);
        Actor* player = SpawnPlayer(400, 500);
        ASSERT_TRUE(robot && beast && player);
        // The selector has its own numbering: a robot's class is 1 here, yet selector 0 is the one
        // that picks it.
        ASSERT_EQ(CombatAttributes::ActorClass(robot), 1);
        game->DamageEnemiesByClass(player, row.actorClass, 30.0f, row.probability);
        EXPECT_FLOAT_EQ(robot->hitPoints, row.robot) << row.actorClass << " " << row.probability;
        EXPECT_FLOAT_EQ(beast->hitPoints, row.beast) << row.actorClass << " " << row.probability;
        EXPECT_FLOAT_EQ(player->hitPoints, 100.0f) << "the players' side is spared";
        // Every row spawns at the same three places with full health, so the actors of this row
        // have to go first.
        for (Actor* a : {robot, beast, player}) stage->DeleteStageObject(a);
    }
}

}  // namespace
