// Damageable obstacles, hacking devices, the cryocask, interactive props and screens on a combat
// stage, stepped by hand at 1/32 s: arming and blowing up, hacking and its links, the sleeper's
// release, the props' uses and the screens' signals.
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "../actors/FakeEnhancementService.h"
#include "HumanoidTestSupport.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/HumanoidRenderer.h"
#include "actors/LogicDeviceStates.h"
#include "actors/SkinnedActorStates.h"
#include "actors/StorySequencePlayer.h"
#include "ai/ActorAICryocask.h"
#include "ai/ActorAIDevices.h"
#include "ai/ActorAIInteractive.h"
#include "ai/BehaviourAIs.h"
#include "ai/DeviceServices.h"
#include "core/EngineFlags.h"
#include "render/Skeleton.h"
#include "stage/KeyValue.h"
#include "stage/KeyValueStore.h"

namespace {

// A power of two, so sums of steps are exact in floating point and the tests can expect exact
// update counts: 2 s is 64 steps, 1 s is 32 and 0.5 s is 16.
const float kDt = 1.0f / 32.0f;
const float kPi = 3.14159265358979f;

// What the devices told the world above them.
struct Calls {
    std::vector<std::string> commands;  // "serial:name:value" received by recorder actors
    std::vector<std::string> signals;   // "serial:name" hack signals received
    std::vector<std::string> screen;    // "screen:key=value", "push:screen", "object:screen:name"
    int timelineEnds = 0;
    // Plain pointers, to be compared while the actors still exist. Replacing the whole struct
    // between cases empties them.
    std::vector<Actor*> collected, completed;
    // The actors that count as players. Resetting the struct also empties this set, so a later
    // case has to make its own player.
    std::set<Actor*> players;
    bool tool = false;
    std::vector<std::string> story;  // story player calls
};
// The service callbacks are plain functions without a context argument, so they reach the running
// test's record through this pointer. It is valid from SetUp to the end of TearDown.
Calls* s_calls = nullptr;

class RecorderAI : public ActorAI {
public:
    RecorderAI() : ActorAI("DeviceRecorder") {}
    // Entries start with the receiver's serial number, so one list can serve many receivers; a
    // null value is written as an empty string.
    void OnCommand(Actor* actor, const char* name, const char* value) override {
        s_calls->commands.push_back(std::to_string(actor->serial_number) + ":" + name + ":" + (value ? value : ""));
    }
    // Records the signal without handing it on to OnCommand. A "hack" command found in the other
    // list was therefore sent as a command in its own right.
    void OnHackSignal(Actor* actor, Actor* sender, const char* name, const char*) override {
        s_calls->signals.push_back(std::to_string(actor->serial_number) + ":" + name);
    }
};

class RecordingStory : public StorySequencePlayer {
public:
    // Reports success for any file and name, so the screen goes on as if its sequence had been
    // loaded and later pause calls reach this player.
    bool LoadSequence(const char* file, const char* name) override {
        s_calls->story.push_back(std::string("load:") + file + ":" + name);
        return true;
    }
    void Pause() override { s_calls->story.push_back("pause"); }
    void Resume() override { s_calls->story.push_back("resume"); }
    void Update(float) override {}
    void StopSound() override {}
    void Clear() override {}
};
StorySequencePlayer* MakeRecordingStory() { return new RecordingStory(); }

bool IsPlayer(Actor* actor) { return s_calls->players.count(actor) > 0; }
bool HasTool(Actor*) { return s_calls->tool; }
// Every name but "Missing" counts as an existing screen, which lets a test choose the failing path
// by name.
bool HasScreen(const char* name) { return strcmp(name, "Missing") != 0; }
void Message(const char* screen, const char* key, const char* value) {
    s_calls->screen.push_back(std::string(screen) + ":" + key + "=" + value);
}
// The object pointer is ignored; the tests check just the screen and the name it was sent under.
void Object(const char* screen, const char* name, void*) {
    s_calls->screen.push_back(std::string("object:") + screen + ":" + name);
}
void Push(const char* screen) { s_calls->screen.push_back(std::string("push:") + screen); }
void EndTimeline() { ++s_calls->timelineEnds; }
void Collected(Actor* target, Actor*) { s_calls->collected.push_back(target); }
void Completed(Actor* target, Actor*) { s_calls->completed.push_back(target); }

class Devices : public HumanoidWorld {
protected:
    void SetUp() override {
        HumanoidWorld::SetUp();
        s_calls = &calls;
        // Registered AIs outlast a single test, so the recorder is added once and reused. It keeps
        // no data of its own and writes through s_calls, which is why sharing it between tests
        // works.
        if (!ActorAI::FindByName("DeviceRecorder")) ActorAI::Register(new RecorderAI());
        DeviceServices services;
        services.IsPlayer = IsPlayer;
        services.HasHackingTool = HasTool;
        services.HasScreen = HasScreen;
        services.SendScreenMessage = Message;
        services.SendScreenObject = Object;
        services.PushScreen = Push;
        services.EndTimelineEvent = EndTimeline;
        services.OnCollectTargetUsed = Collected;
        services.OnTargetCompleted = Completed;
        DeviceServices::Install(&services);
        StorySequencePlayer::SetFactory(MakeRecordingStory);
        const std::string box = "type=\"CYLINDER\" cylinder_radius=\"15\" cylinder_min_z=\"-40\" cylinder_max_z=\"0\"";
        const std::string prop = "renderer=\"Default\" friend_group=\"NEUTRAL\" hit_points=\"100\"";
        // With 100 health and a threshold of 0.5 the barrel arms below 50; its countdown is 2 s.
        WriteType("actors/t-barrel.xml", "ai=\"DamageableObstacle\" " + prop, box,
                  "self_destruct_health_threshold=\"0.5\" self_destruct_time_in_seconds=\"2\" "
                  "explosion_damage=\"60\" explosion_range=\"150\" flame_explosion_range=\"40\"");
        // A threshold of 0 leaves no health below it that is still alive, so this type tests the
        // lower limit of 1 when it is hacked.
        WriteType("actors/t-crate.xml", "ai=\"DamageableObstacle\" " + prop, box,
                  "self_destruct_health_threshold=\"0\" self_destruct_time_in_seconds=\"2\" "
                  "explosion_damage=\"60\" explosion_range=\"150\"");
        WriteType("actors/biotank.xml", "ai=\"DamageableObstacle\" " + prop, box,
                  "self_destruct_health_threshold=\"0.5\" self_destruct_time_in_seconds=\"2\" "
                  "explosion_damage=\"60\" explosion_range=\"150\"");
        // Carries an explosion damage of its own, unlike the gun, and serves as the source of
        // explosion hits.
        WriteType("actors/t-blast.xml", "ai=\"DeviceRecorder\" " + prop, box, "explosion_damage=\"60\"");
        // The general extra: it plays attackers, doors, strangers and players, and whatever it is
        // told lands in the record.
        WriteType("actors/t-gun.xml", "ai=\"DeviceRecorder\" " + prop, box);
        WriteType("actors/t-console.xml", "ai=\"HackingDevice\" " + prop, box,
                  "interaction_type=\"console\" interaction_tip=\"HACK\"");
        WriteType("actors/t-terminal.xml", "ai=\"HackingDevice\" " + prop, box,
                  "interaction_type=\"terminal\" interaction_tip=\"HACK\"");
        // Differs from the plain terminal in hacker_required alone, so any difference in behaviour
        // comes from the tool check.
        WriteType("actors/t-locked.xml", "ai=\"HackingDevice\" " + prop, box,
                  "interaction_type=\"terminal\" interaction_tip=\"HACK\" hacker_required=\"1\"");
        WriteType("actors/t-powercell.xml", "ai=\"HackingDevice\" " + prop, box,
                  "interaction_type=\"powercell\" self_destruct_health_threshold=\"0.5\" "
                  "self_destruct_time_in_seconds=\"2\"");
        WriteType("actors/t-cask.xml", "ai=\"Cryocask\" " + prop, box, "interaction_type=\"cryocask\"");
        WriteType("actors/t-evidence.xml", "ai=\"Interactive\" " + prop, box, "interaction_type=\"evidence\"");
        WriteType("actors/t-story.xml", "ai=\"Interactive\" " + prop, box, "interaction_type=\"story_device\"");
        WriteType("actors/t-generator.xml", "ai=\"Interactive\" " + prop, box, "interaction_type=\"generator_config\"");
        WriteType("actors/t-screen.xml", "ai=\"Screen\" " + prop, box);
        exitAnimation.duration = 2.0f;
        // The exit animation is a member of the fixture, not a heap object, so the data must not
        // be told that it owns it.
        humanoidData.ownsAnimations = false;
        humanoidData.exitCryocaskAnimation = &exitAnimation;
    }
    void TearDown() override {
        // Services, story factory and developer mode are global, so they are put back here;
        // otherwise the next test would start with this one's settings.
        DeviceServices::Install(nullptr);
        StorySequencePlayer::SetFactory(nullptr);
        VQI_SetDeveloperMode(false);
        HumanoidWorld::TearDown();
        // Cleared last, so that a recorder actor told something during the base class's tear-down
        // still has a record to write to.
        s_calls = nullptr;
    }
    Actor* Place(const std::string& type, float x = 200.0f, float y = 200.0f, float angle = 0.0f) {
        Actor* a = Spawn(type, x, y, angle);
        EXPECT_NE(a, nullptr) << type;
        return a;
    }
    // Start is called by hand after the keys and links are set, because devices read them at game
    // start.
    static void Start(Actor* actor) { actor->parameters.ai->OnGameStart(actor); }
    // One update; true when the actor asked to be killed.
    static bool Tick(Actor* actor) {
        // Old bits are wiped first, so the result belongs to this update alone.
        actor->controls.actionBits = 0;
        actor->parameters.ai->Update(actor, &actor->controls, kDt);
        return (actor->controls.actionBits & ACTOR_ACTION_SELF_DESTRUCT) != 0;
    }
    // Killed already, or asks to be within the updates (0.15 s is 5 of them).
    static bool GoneWithin(Actor* actor, int updates) {
        // Damage can kill an actor at once, and a dead one must not be updated again.
        if (actor->lifeState == 2) return true;
        for (int i = 0; i < updates; ++i)
            if (Tick(actor)) return true;
        return false;
    }
    // Gives the number of the update that asked for the kill, counted from 1, or 0 if none did
    // within the limit.
    static int UpdatesUntilKill(Actor* actor, int limit) {
        for (int i = 1; i <= limit; ++i)
            if (Tick(actor)) return i;
        return 0;
    }
    static CindervaleActorAttributesData* Attr(Actor* a) { return CindervaleActorAttributesData::Of(a); }
    static void Link(Actor* from, const char* key, Actor* to) { from->key_values->SetStageObjectReference(key, to); }
    // Compares all four components, since a dark glow differs from no glow in its alpha alone: 0,
    // 0, 0, 1 against 0, 0, 0, 0.
    static void ExpectGlow(Actor* a, float r, float g, float b, float alpha) {
        const float* c = a->modelInstance.add_colour;
        EXPECT_FLOAT_EQ(c[0], r);
        EXPECT_FLOAT_EQ(c[1], g);
        EXPECT_FLOAT_EQ(c[2], b);
        EXPECT_FLOAT_EQ(c[3], alpha);
    }
    // Counts whole, equal entries, so a test can tell a command sent once from one sent twice.
    int Count(const std::vector<std::string>& list, const std::string& entry) const {
        int n = 0;
        for (const std::string& s : list) n += s == entry ? 1 : 0;
        return n;
    }
    // Each call places another actor and marks it as a player; there is no single shared one.
    Actor* Player() {
        Actor* p = Place("actors/t-gun.xml", 100.0f, 100.0f);
        calls.players.insert(p);
        return p;
    }
    Calls calls;
    // Declared before humanoidData, which points to it. Members are destroyed in reverse order, so
    // the animation outlives the pointer.
    SkeletonAnimation exitAnimation;
    HumanoidRendererData humanoidData;
};

TEST_F(Devices, TheFactoryMakesEachBehaviourUnderItsName) {
    struct Case {
        const char* name;
        // A lambda without captures converts to a plain function pointer, which lets each row
        // carry its own type check.
        bool (*is)(ActorAI*);
    } cases[] = {
        {"DamageableObstacle", [](ActorAI* a) { return dynamic_cast<ActorAIDamageableObstacle*>(a) != nullptr; }},
        {"HackingDevice", [](ActorAI* a) { return dynamic_cast<ActorAIHackingDevice*>(a) != nullptr; }},
        {"Cryocask", [](ActorAI* a) { return dynamic_cast<ActorAICryocask*>(a) != nullptr; }},
        {"Interactive", [](ActorAI* a) { return dynamic_cast<ActorAIInteractive*>(a) != nullptr; }},
        {"Screen", [](ActorAI* a) { return dynamic_cast<ActorAIScreen*>(a) != nullptr; }},
    };
    for (const Case& c : cases) {
        // The permanent flag is masked out; all other flags must match the class's constant
        // exactly.
        ActorAI* ai = CreateBehaviourAI(c.name);
        ASSERT_NE(ai, nullptr) << c.name;
        EXPECT_STREQ(ai->name.Get(), c.name);
        EXPECT_TRUE(c.is(ai)) << c.name;
        delete ai;
    }
}

// ---- Damageable obstacles ----

TEST_F(Devices, AShotBeyondItsHealthLeavesTheBarrelAtOneArmedAndItBlowsUpTwoSecondsLater) {
    Actor* barrel = Place("actors/t-barrel.xml");
    Actor* gun = Place("actors/t-gun.xml", 100.0f, 100.0f);
    Start(barrel);
    EXPECT_EQ(barrel->flags & ~(uint32_t)ACTOR_FLAG_PERMAMENT, ActorAIDamageableObstacle::kFlags);
    // 150 is more than the 100 health, yet the shot doesn't kill: the health is held at 1, which
    // is below 50, and that arms the barrel.
    stage->DealDamage(gun, barrel, 1, 150.0f);
    EXPECT_FLOAT_EQ(barrel->hitPoints, 1.0f);
    EXPECT_EQ(barrel->lifeState, 1);
    // One update beyond the 64 steps that make exactly 2 s.
    EXPECT_EQ(UpdatesUntilKill(barrel, 200), 65);
}

TEST_F(Devices, AnObstacleWhoseHealthIsNoNumberOrTooSmallToArmIsReportedPerDeviceAndAShotStillArmsIt) {
    // A type's health that is not a number reads 1: with a threshold of half of it, health 1 after a
    // hit was not below the threshold, and the obstacle stood for ever.
    const std::string box = "type=\"CYLINDER\" cylinder_radius=\"15\" cylinder_min_z=\"-40\" cylinder_max_z=\"0\"";
    const std::string armed = "self_destruct_health_threshold=\"0.5\" self_destruct_time_in_seconds=\"2\"";
    // The health left agrees with the smaller of 1 and half the threshold. Health 1 has threshold
    // 0.5 and keeps 0.25, health 2 has threshold 1 and keeps 0.5, health 3 has threshold 1.5 and
    // keeps 1. A report is due where the threshold is not above 1.
    const struct Row {
        const char* health;
        float left;
        int reports;
    } rows[] = {{"NaN", 0.25f, 1}, {"1", 0.25f, 1}, {"2", 0.5f, 1}, {"3", 1.0f, 0}};
    for (const Row& row : rows) {
        const std::string file = std::string("actors/t-weak-") + row.health + ".xml";
        WriteType(file,
                  std::string("ai=\"DamageableObstacle\" renderer=\"Default\" friend_group=\"NEUTRAL\" hit_points=\"") +
                      row.health + "\"",
                  box, armed);
        Actor* gun = Place("actors/t-gun.xml", 100.0f, 100.0f);
        // Two copies of one type show that the report comes for each device and not just for the
        // first of its type.
        for (int copy = 0; copy < 2; ++copy) {
            Actor* barrel = Place(file);
            const int before = CountLogLines("DamageableObstacle '");
            Start(barrel);
            EXPECT_EQ(CountLogLines("DamageableObstacle '"), before + row.reports) << row.health << " copy " << copy;
            stage->DealDamage(gun, barrel, 1, 150.0f);
            EXPECT_FLOAT_EQ(barrel->hitPoints, row.left) << row.health;
            EXPECT_EQ(barrel->lifeState, 1) << row.health;
            EXPECT_EQ(UpdatesUntilKill(barrel, 200), 65) << row.health;
        }
    }
}

TEST_F(Devices, ASecondShotInTheFirstHalfSecondOfTheCountdownChangesNothingALaterOneKills) {
    Actor* barrel = Place("actors/t-barrel.xml");
    Actor* gun = Place("actors/t-gun.xml", 100.0f, 100.0f);
    Start(barrel);
    stage->DealDamage(gun, barrel, 1, 150.0f);
    // 15 updates are about 0.47 s, still inside the half second in which further shots are
    // ignored.
    for (int i = 0; i < 15; ++i) ASSERT_FALSE(Tick(barrel));
    stage->DealDamage(gun, barrel, 1, 150.0f);
    EXPECT_FLOAT_EQ(barrel->hitPoints, 1.0f);
    EXPECT_EQ(barrel->lifeState, 1);
    // Two more make 17 updates, about 0.53 s, so the next shot falls outside that half second.
    for (int i = 0; i < 2; ++i) ASSERT_FALSE(Tick(barrel));
    stage->DealDamage(gun, barrel, 1, 150.0f);
    EXPECT_TRUE(GoneWithin(barrel, 5));
}

TEST_F(Devices, AnExplosionAppliesInFullWhateverTheThreshold) {
    Actor* barrel = Place("actors/t-barrel.xml");
    Actor* blast = Place("actors/t-blast.xml", 100.0f, 100.0f);
    Start(barrel);
    // Damage kind 3 is an explosion. 30 is taken off in full, leaving 70.
    stage->DealDamage(blast, barrel, 3, 30.0f);
    EXPECT_FLOAT_EQ(barrel->hitPoints, 70.0f);
    EXPECT_FALSE(Tick(barrel));  // 70 is above the threshold: not armed
    // Here the health is not held at 1 as it is for a shot: 150 against 70 kills without a
    // countdown.
    stage->DealDamage(blast, barrel, 3, 150.0f);
    EXPECT_TRUE(GoneWithin(barrel, 5));
}

TEST_F(Devices, TheExplosionSpecialistBlowsItUpAtOnceWithTheBiggerBlast) {
    // The enhancements decide (and boost the obstacle's blast); the obstacle asks at every hit.
    FakeEnhancementService enhancements;
    Actor* barrel = Place("actors/t-barrel.xml");
    Actor* gun = Place("actors/t-gun.xml", 100.0f, 100.0f);
    Start(barrel);
    stage->DealDamage(gun, barrel, 1, 5.0f);
    // One question stores two entries, the obstacle and then the attacker, so a size of 2 means
    // that a single hit asked once.
    ASSERT_EQ(enhancements.specialistAsked.size(), 2u);
    EXPECT_EQ(enhancements.specialistAsked[0], barrel);
    EXPECT_EQ(enhancements.specialistAsked[1], gun);
    EXPECT_FLOAT_EQ(barrel->hitPoints, 95.0f);  // no specialist: a plain hit
    enhancements.specialist = true;
    // 5 off 95 would leave 90, far above the threshold of 50, so the quick end can only come from
    // the specialist's answer.
    stage->DealDamage(gun, barrel, 1, 5.0f);
    EXPECT_TRUE(GoneWithin(barrel, 5));
}

TEST_F(Devices, HackingArmsForGoodJustUnderTheThresholdAndNeverBelowOne) {
    struct Case {
        const char* type;
        // The barrel drops to one below its threshold of 50. The crate's threshold is 0, so the
        // lower limit of 1 applies instead.
        float health;  // after "hack"
    } cases[] = {{"actors/t-barrel.xml", 49.0f}, {"actors/t-crate.xml", 1.0f}};
    for (const Case& c : cases) {
        Actor* obstacle = Place(c.type);
        Start(obstacle);
        obstacle->parameters.ai->OnCommand(obstacle, "hack", "1");
        EXPECT_FLOAT_EQ(obstacle->hitPoints, c.health) << c.type;
        // A second "hack" does not disarm it.
        obstacle->parameters.ai->OnCommand(obstacle, "hack", "1");
        int killedAt = 0;
        // Stepped here and not through UpdatesUntilKill, because the health has to be checked
        // after every update of the countdown.
        for (int i = 1; i <= 100 && !killedAt; ++i) {
            if (Tick(obstacle)) killedAt = i;
            ASSERT_GE(obstacle->hitPoints, 1.0f) << c.type;
        }
        EXPECT_EQ(killedAt, 65) << c.type;
        stage->DeleteStageObject(obstacle);
    }
}

TEST_F(Devices, AHackedObstacleOutOfViewWakesAndStaysAwakeUntilItBlows) {
    // The stage puts an actor unseen for 3 s to sleep unless its AI keeps it awake; a barrel armed
    // from a terminal far away must still blow.
    Actor* barrel = Place("actors/t-barrel.xml");
    Start(barrel);
    // Put to sleep by hand, and the next line makes sure that nothing but the hack can be the
    // reason for staying awake.
    barrel->awake = false;
    ASSERT_FALSE(barrel->parameters.ai->ShouldStayAwake(barrel, 0.0f));
    barrel->parameters.ai->OnCommand(barrel, "hack", "1");
    EXPECT_TRUE(barrel->awake);
    EXPECT_TRUE(barrel->parameters.ai->ShouldStayAwake(barrel, 0.0f));
}

TEST_F(Devices, ABiotankDisarmedByItsSenderIgnoresHacks) {
    Actor* tank = Place("actors/biotank.xml");
    Actor* plain = Place("actors/t-gun.xml", 100.0f, 100.0f);
    Actor* disarmer = Place("actors/t-gun.xml", 120.0f, 100.0f);
    // The key sits on the sender, not on the tank: the tank looks at who signals to decide whether
    // it is being disarmed.
    disarmer->key_values->SetBoolean("disarm_explosive", true);
    Start(tank);
    tank->parameters.ai->OnHackSignal(tank, plain, "hack", "");
    // A sender without the key leaves the blast as the type set it.
    EXPECT_FLOAT_EQ(Attr(tank)->explosion_damage, 60.0f);
    tank->parameters.ai->OnHackSignal(tank, disarmer, "hack", "");
    EXPECT_FLOAT_EQ(Attr(tank)->explosion_damage, 0.0f);
    EXPECT_FLOAT_EQ(Attr(tank)->explosion_range, 0.0f);
    ExpectGlow(tank, 0.0f, 0.0f, 0.0f, 0.0f);
    tank->parameters.ai->OnCommand(tank, "hack", "1");
    // Still at full health, so neither the earlier signals nor this command armed the tank.
    EXPECT_FLOAT_EQ(tank->hitPoints, 100.0f);
    EXPECT_FALSE(Tick(tank));
}

TEST_F(Devices, ALiveDeviceDeletedDuringPlayDiesOnceBeforeItGoesButNotInTheEditor) {
    // A power cell's death hacks its links: the link counts the deaths.
    struct Case {
        bool started, editor;
        int deaths;
    } cases[] = {{true, false, 1}, {false, false, 0}, {true, true, 0}};
    for (const Case& c : cases) {
        Actor* cell = Place("actors/t-powercell.xml", 300.0f, 260.0f);
        Actor* door = Place("actors/t-gun.xml", 100.0f, 100.0f);
        Link(cell, "door", door);
        Start(cell);
        // The text is built before the deletion, since that resets the cell's serial number to 0.
        const std::string hack = std::to_string(door->serial_number) + ":hack:" + std::to_string(cell->serial_number);
        // The flags are set just around the deletion, so placing and clearing up the other actors
        // doesn't count as play.
        stage->started = c.started;
        stage->editor_open = c.editor;
        stage->DeleteStageObject(cell);
        stage->started = false;
        stage->editor_open = false;
        EXPECT_EQ(cell->serial_number, 0);
        // The count covers both sides: no death when the stage is not started or the editor is
        // open, and no second one during play.
        EXPECT_EQ(Count(calls.commands, hack), c.deaths) << c.started << c.editor;
        stage->DeleteStageObject(door);
        calls = Calls();
    }
}

TEST_F(Devices, DamageThatIsNoNumberIsRefusedAndInfiniteDamageLimited) {
    struct Case {
        float amount;
        bool dies;
    } cases[] = {{NAN, false}, {INFINITY, true}, {1e30f, true}, {-INFINITY, false}};
    for (const Case& c : cases) {
        Actor* prop = Place("actors/t-story.xml");
        // There is no attacker here, so the damage path must also cope with a null source.
        stage->DealDamage(nullptr, prop, 1, c.amount);
        EXPECT_TRUE(std::isfinite(prop->hitPoints)) << c.amount;
        EXPECT_EQ(prop->lifeState == 2, c.dies) << c.amount;
        // Death and health have to agree. The negated comparison would also be true for a health
        // that is not a number, which a plain "<= 0" would miss.
        EXPECT_EQ(prop->lifeState == 2, !(prop->hitPoints > 0.0f)) << c.amount;
        stage->DeleteStageObject(prop);
    }
}

// ---- Hacking devices ----

TEST_F(Devices, HackingFinishesAfterTheDevicesTime) {
    struct Case {
        const char* type;
        float hackTime;  // < 0: none
        // Each count is one step past a whole time: 17 for 0.5 s, 33 for 1 s. A time that is not a
        // number gives the same 33 as none at all, and a negative one ends at the first update.
        // The console's 7 puts its own time between 0.1875 and 0.21875 s.
        int updates;
    } cases[] = {{"actors/t-console.xml", -1.0f, 7},
                 {"actors/t-terminal.xml", -1.0f, 33},
                 {"actors/t-terminal.xml", 0.5f, 17},
                 {"actors/t-terminal.xml", NAN, 33},
                 {"actors/t-terminal.xml", -5.0f, 1}};
    for (const Case& c : cases) {
        Actor* device = Place(c.type);
        Actor* target = Place("actors/t-gun.xml", 300.0f, 300.0f);
        // A link is needed, because a device without one offers no interaction.
        Link(device, "door", target);
        // Exactly -1 leaves the key unset. NaN and -5 are both written, since neither equals -1.
        if (c.hackTime >= 0.0f || std::isnan(c.hackTime) || c.hackTime < 0.0f)
            if (c.hackTime != -1.0f) device->key_values->SetFloat("hack_time", c.hackTime);
        Start(device);
        Actor* player = Player();
        device->parameters.ai->OnUsedByActor(device, player);
        int finished = 0;
        for (int i = 1; i <= 100 && !finished; ++i) {
            Tick(device);
            // The hacker's handle is emptied when the hack completes, so its first empty reading
            // marks the finish.
            if (!HackingDeviceState::Of(device)->hacker.Get()) finished = i;
        }
        EXPECT_EQ(finished, c.updates) << c.type << " " << c.hackTime;
        // The player is a recorder too, and is told once with the device's serial number as the
        // value.
        EXPECT_EQ(Count(calls.commands, std::to_string(player->serial_number) +
                                            ":hacking_finished:" + std::to_string(device->serial_number)),
                  1);
        ASSERT_EQ(calls.completed.size(), 1u);
        EXPECT_EQ(calls.completed[0], device);
        calls = Calls();
        stage->DeleteStageObject(device);
        stage->DeleteStageObject(target);
    }
}

TEST_F(Devices, AFinishedConsoleStopsBeingOneAndTellsItsLinksTheConsoleIsHacked) {
    Actor* console = Place("actors/t-console.xml");
    Actor* door = Place("actors/t-gun.xml", 300.0f, 300.0f);
    Link(console, "door", door);
    Start(console);
    Actor* player = Player();
    console->parameters.ai->OnUsedByActor(console, player);
    for (int i = 0; i < 7; ++i) Tick(console);
    // The same type and empty tip that a device without links gets, so a finished console can't be
    // used again.
    EXPECT_EQ(Attr(console)->interaction_type, 19);
    EXPECT_STREQ(Attr(console)->interaction_tip.c_str(), "");
    ExpectGlow(console, 0.0f, 0.0f, 0.0f, 1.0f);
    // Consoles send their own command with the value 0, and no hack signal goes with it.
    EXPECT_EQ(Count(calls.commands, std::to_string(door->serial_number) + ":console_hacked:0"), 1);
    EXPECT_TRUE(calls.signals.empty());
}

TEST_F(Devices, AFinishedTerminalSendsTheHackToItsLinks) {
    Actor* terminal = Place("actors/t-terminal.xml");
    Actor* barrel = Place("actors/t-barrel.xml", 300.0f, 300.0f);
    Actor* door = Place("actors/t-gun.xml", 350.0f, 300.0f);
    Link(terminal, "a", barrel);
    Link(terminal, "b", door);
    Start(terminal);
    Start(barrel);
    terminal->parameters.ai->OnUsedByActor(terminal, Player());
    for (int i = 0; i < 33; ++i) Tick(terminal);
    // The hack really reached the barrel: 49 is one below its threshold of 50.
    EXPECT_FLOAT_EQ(barrel->hitPoints, 49.0f);
    const std::string serial = std::to_string(terminal->serial_number);
    // A link hears of the hack twice in different ways, as a signal and as a command that carries
    // the terminal's serial number.
    EXPECT_EQ(Count(calls.signals, std::to_string(door->serial_number) + ":hack"), 1);
    EXPECT_EQ(Count(calls.commands, std::to_string(door->serial_number) + ":hack:" + serial), 1);
    EXPECT_EQ(Attr(terminal)->interaction_type, 5);  // a terminal can be hacked again
}

TEST_F(Devices, ALockedTerminalNeedsTheHackingToolAndThenHacksTwiceAsFast) {
    for (bool tool : {false, true}) {
        Actor* terminal = Place("actors/t-locked.xml");
        Actor* door = Place("actors/t-gun.xml", 300.0f, 300.0f);
        Link(terminal, "door", door);
        Start(terminal);
        calls.tool = tool;
        terminal->parameters.ai->OnUsedByActor(terminal, Player());
        int finished = 0;
        for (int i = 1; i <= 100 && !finished; ++i) {
            Tick(terminal);
            // Watches the completion list and not the hacker's handle, which without the tool may
            // be empty from the start and would look like a finish.
            if (!calls.completed.empty()) finished = i;
        }
        // 17 updates are just over 0.5 s, against 33 for the same hack on an ordinary terminal.
        EXPECT_EQ(finished, tool ? 17 : 0);
        EXPECT_FLOAT_EQ(terminal->actionTimer, 0.0f);
        calls = Calls();
        stage->DeleteStageObject(terminal);
        stage->DeleteStageObject(door);
    }
}

TEST_F(Devices, ClearStopsTheHackAndAUseByANonPlayerStartsNone) {
    Actor* terminal = Place("actors/t-terminal.xml");
    Actor* door = Place("actors/t-gun.xml", 300.0f, 300.0f);
    Link(terminal, "door", door);
    Start(terminal);
    Actor* stranger = Place("actors/t-gun.xml", 120.0f, 100.0f);
    // The stranger is not in the players set, so IsPlayer turns it down.
    terminal->parameters.ai->OnUsedByActor(terminal, stranger);
    EXPECT_FALSE(HackingDeviceState::Of(terminal)->hacking);
    terminal->parameters.ai->OnUsedByActor(terminal, Player());
    for (int i = 0; i < 10; ++i) Tick(terminal);
    // 10 updates are 0.3125 s, so the hack is clearly under way before it is cleared.
    EXPECT_GT(terminal->actionTimer, 0.25f);
    terminal->parameters.ai->OnCommand(terminal, "clear", "");
    EXPECT_FLOAT_EQ(terminal->actionTimer, 0.0f);
    EXPECT_FALSE(HackingDeviceState::Of(terminal)->hacking);
    // More than the 33 updates a full hack takes; one that was merely paused or restarted would
    // finish here.
    for (int i = 0; i < 40; ++i) Tick(terminal);
    EXPECT_TRUE(calls.completed.empty());
}

TEST_F(Devices, ADeviceWithoutLinksOffersNoInteraction) {
    Actor* terminal = Place("actors/t-terminal.xml");
    Start(terminal);
    EXPECT_EQ(Attr(terminal)->interaction_type, 19);
    EXPECT_STREQ(Attr(terminal)->interaction_tip.c_str(), "");
    // The type's file mentions neither key, so finding them shows that the device adds them
    // itself.
    ASSERT_NE(terminal->key_values->FindBoolean("indestructible"), nullptr);
    ASSERT_NE(terminal->key_values->FindBoolean("friend_or_foe"), nullptr);
}

TEST_F(Devices, AKilledPowerCellHacksItsLinks) {
    Actor* cell = Place("actors/t-powercell.xml");
    Actor* door = Place("actors/t-gun.xml", 300.0f, 300.0f);
    Link(cell, "door", door);
    Start(cell);
    // No hack is started: the death itself sends the command, and the count of 1 rules out a
    // second one.
    stage->KillActor(cell);
    EXPECT_EQ(
        Count(calls.commands, std::to_string(door->serial_number) + ":hack:" + std::to_string(cell->serial_number)), 1);
}

TEST_F(Devices, ALinkThatDeletesTheDeviceEndsTheWalk) {
    // The first link's command deletes the terminal: the walk stops without touching freed state.
    struct Remover : public ActorAI {
        Remover() : ActorAI("DeviceRemover") {}
        void OnCommand(Actor* actor, const char* name, const char*) override {
            // Does nothing until a test sets the victim, and reacts to "hack" alone.
            if (victim && strcmp(name, "hack") == 0) actor->stage->DeleteStageObject(victim);
        }
        Actor* victim = nullptr;
    };
    Remover* remover = new Remover();
    ActorAI::Register(remover);
    WriteType("actors/t-remover.xml", "ai=\"DeviceRemover\" renderer=\"Default\" hit_points=\"10\"");
    Actor* terminal = Place("actors/t-terminal.xml");
    Actor* first = Place("actors/t-remover.xml", 300.0f, 300.0f);
    Actor* second = Place("actors/t-gun.xml", 350.0f, 300.0f);
    // The order matters: the remover has to be reached before the second link for the deletion to
    // happen in the middle of the walk.
    Link(terminal, "a", first);
    Link(terminal, "b", second);
    Start(terminal);
    remover->victim = terminal;
    // A handle can tell that the actor is gone, where the plain pointer can't.
    ActorHandle handle(terminal);
    ActorAIHackingDevice::SendHackToLinkedObjects(terminal);
    EXPECT_EQ(handle.Get(), nullptr);
    // The second link is a recorder, so an empty list proves that the walk stopped before it.
    EXPECT_TRUE(calls.commands.empty());
    // The remover stays registered after this test and must not keep a pointer to the deleted
    // terminal.
    remover->victim = nullptr;
}

// ---- Cryocask ----

class Cask : public Devices {
protected:
    // Sleeper type and auto_wake are set before Start, which reads them to create the sleeper and
    // choose the glow.
    Actor* PlaceCask(const char* sleeper, bool autoWake = false, float angle = 0.0f) {
        Actor* cask = Place("actors/t-cask.xml", 400.0f, 400.0f, angle);
        if (sleeper) cask->key_values->SetString("sleeper_type", sleeper);
        cask->key_values->SetBoolean("auto_wake", autoWake);
        // A fixed phase keeps everything that depends on it the same from run to run.
        cask->randomPhase = 0.5f;
        Start(cask);
        if (Actor* s = Sleeper(cask)) {
            HumanoidAnimationState* animation = HumanoidState::Of(s)->Animation();
            // Gives the sleeper the fixture's 2 s exit animation, so the climb has a known length.
            // It must be in place before the cask is triggered.
            animation->data = &humanoidData;
        }
        return cask;
    }
    // Expects a cask; any other actor has no such state to read. The handle is empty when there is
    // no sleeper or once it has been released.
    static Actor* Sleeper(Actor* cask) { return ActorAIState::AsCryocaskState(cask->aiState)->occupant.Get(); }
};

TEST_F(Cask, WithoutASleeperItGlowsDarkAndIgnoresTrigger) {
    // No type at all, a file that doesn't exist, a web address, a path leading out of the folder,
    // and a type that is a cask and not a humanoid. Each must give an empty cask.
    const char* types[] = {nullptr, "actors/none.xml", "http://evil/actors/t-grunt.xml", "../actors/t-grunt.xml",
                           "actors/t-cask.xml"};
    for (const char* type : types) {
        Actor* cask = PlaceCask(type);
        ExpectGlow(cask, 0.0f, 0.0f, 0.0f, 1.0f);
        EXPECT_EQ(Sleeper(cask), nullptr) << (type ? type : "none");
        cask->parameters.ai->OnCommand(cask, "trigger", "1");
        // Updates follow the trigger so that a release begun by mistake would have a chance to
        // show.
        for (int i = 0; i < 10; ++i) Tick(cask);
        ExpectGlow(cask, 0.0f, 0.0f, 0.0f, 1.0f);
    }
}

TEST_F(Cask, TheSleeperWaitsSixtyAheadDisabledNotSolidAndUnhurt) {
    Actor* cask = PlaceCask("actors/t-grunt.xml", false, 0.5f);
    ExpectGlow(cask, 0.2f, 1.0f, 1.0f, 1.0f);
    Actor* sleeper = Sleeper(cask);
    ASSERT_NE(sleeper, nullptr);
    float p[3];
    sleeper->GetWorldPosition(p);
    // The sleeper stands 60 units away in the direction of the cask's angle less half a turn. For
    // 0.5 that is about (347.3, 371.2), and it faces the same way.
    EXPECT_NEAR(p[0], 400.0f + 60.0f * cosf(0.5f - kPi), 0.01f);
    EXPECT_NEAR(p[1], 400.0f + 60.0f * sinf(0.5f - kPi), 0.01f);
    EXPECT_NEAR(sleeper->targetAngle, 0.5f - kPi, 1e-4f);
    EXPECT_FALSE(HumanoidState::Of(sleeper)->active);
    EXPECT_EQ(sleeper->flags & ACTOR_FLAG_SOLID, 0u);
    stage->DealDamage(cask, sleeper, 1, 50.0f);
    // The hit of 50 is refused altogether while the sleeper is inside.
    EXPECT_FLOAT_EQ(sleeper->hitPoints, 100.0f);
    Actor* red = PlaceCask("actors/t-grunt.xml", true);
    // The colour tells the two kinds apart: reddish when noise can wake the sleeper, bluish when
    // it takes a trigger.
    ExpectGlow(red, 1.0f, 0.1f, 0.1f, 1.0f);
}

TEST_F(Cask, TriggeredTheSleeperClimbsOutBecomesSolidAndIsReleasedAlert) {
    Actor* cask = PlaceCask("actors/t-grunt.xml");
    Actor* sleeper = Sleeper(cask);
    ASSERT_NE(sleeper, nullptr);
    cask->parameters.ai->OnCommand(cask, "trigger", "1");
    // Each value keeps the first update at which its event was seen, with 0 meaning not yet, so
    // one loop can time all three stages.
    int exitAt = 0, solidAt = 0, releasedAt = 0;
    for (int i = 1; i <= 120; ++i) {
        Tick(cask);
        CryocaskState* s = ActorAIState::AsCryocaskState(cask->aiState);
        if (!exitAt && s->exitStarted) exitAt = i;
        if (!solidAt && (sleeper->flags & ACTOR_FLAG_SOLID)) solidAt = i;
        if (!releasedAt && !Sleeper(cask)) releasedAt = i;
    }
    // 0.7 s is 22.4 steps, so the 23rd update is the first to reach it.
    EXPECT_EQ(exitAt, 23);           // 0.7 s
    EXPECT_EQ(solidAt, 23 + 48);     // 1.5 s into the exit
    EXPECT_EQ(releasedAt, 23 + 67);  // 2.1 s into the exit
    EXPECT_TRUE(HumanoidState::Of(sleeper)->active);
    EXPECT_FLOAT_EQ(HumanoidState::Of(sleeper)->awareness, 85.0f);
    EXPECT_TRUE(HumanoidState::Of(sleeper)->releasedFromCryocask);
    // The mass has to be the type's own again once the humanoid is free.
    EXPECT_FLOAT_EQ(sleeper->parameters.mass, sleeper->type->parameters.mass);
    ExpectGlow(cask, 0.0f, 0.0f, 0.0f, 1.0f);
    stage->DealDamage(cask, sleeper, 1, 10.0f);
    // The protection ends with the release, so an ordinary hit counts again.
    EXPECT_LT(sleeper->hitPoints, 100.0f);
    // Killing the cask after the release leaves the humanoid alive.
    stage->KillActor(cask);
    EXPECT_NE(sleeper->lifeState, 2);
    EXPECT_GT(sleeper->hitPoints, 0.0f);
}

TEST_F(Cask, NoiseWakesAnAutoWakeCaskWhenTwoSoundsComeCloseEnough) {
    struct Case {
        bool autoWake;
        // Noise fades between the sounds. After 22 updates, about 0.69 s, enough of the first is
        // left for the second to trigger the cask; after 29, about 0.91 s, it is not. Without
        // auto_wake even sounds one update apart do nothing.
        int gap;  // updates between the sounds
        bool triggered;
    } cases[] = {{true, 22, true}, {true, 29, false}, {false, 1, false}};
    for (const Case& c : cases) {
        Actor* cask = PlaceCask("actors/t-grunt.xml", c.autoWake);
        // OnSoundHeard is called through the Cindervale class, so the general AI pointer is cast;
        // a cask's AI is known to be one.
        CindervaleActorAI* ai = static_cast<CindervaleActorAI*>(cask->parameters.ai);
        const float at[3] = {0, 0, 0}, direction[2] = {1, 0};
        ai->OnSoundHeard(cask, 2, at, direction, false, 0.5f);
        for (int i = 0; i < c.gap; ++i) Tick(cask);
        ai->OnSoundHeard(cask, 2, at, direction, false, 0.5f);
        EXPECT_EQ((bool)ActorAIState::AsCryocaskState(cask->aiState)->triggered, c.triggered) << c.gap;
        // A loudness that is not a number must not get into the stored noise, where it would spoil
        // every later sum.
        ai->OnSoundHeard(cask, 2, at, direction, false, NAN);
        EXPECT_TRUE(std::isfinite(ActorAIState::AsCryocaskState(cask->aiState)->noise));
    }
}

TEST_F(Cask, KillingTheCaskBeforeTheReleaseKillsTheSleeper) {
    Actor* cask = PlaceCask("actors/t-grunt.xml");
    Actor* sleeper = Sleeper(cask);
    ASSERT_NE(sleeper, nullptr);
    stage->KillActor(cask);
    // Up to its release the sleeper depends on the cask; after it the humanoid survives the cask's
    // death.
    EXPECT_EQ(sleeper->lifeState, 2);
}

// ---- Interactive props ----

TEST_F(Devices, EvidenceUsedByAPlayerIsCollectedAndGoneByAnotherOnlyReported) {
    Actor* evidence = Place("actors/t-evidence.xml");
    EXPECT_EQ(evidence->flags & ~(uint32_t)ACTOR_FLAG_PERMAMENT, ActorAIInteractive::kFlags);
    ASSERT_NE(evidence->key_values->FindBoolean("is_mission_collect_target"), nullptr);
    Actor* stranger = Place("actors/t-gun.xml", 120.0f, 100.0f);
    evidence->parameters.ai->OnUsedByActor(evidence, stranger);
    // Use by a stranger is still reported, but the evidence stays for the player to collect.
    EXPECT_EQ(calls.collected.size(), 1u);
    EXPECT_EQ(evidence->lifeState, 1);
    evidence->parameters.ai->OnUsedByActor(evidence, Player());
    EXPECT_EQ(calls.collected.size(), 2u);
    EXPECT_EQ(evidence->lifeState, 2);
}

TEST_F(Devices, AStoryDeviceWithoutActionEndsTheEventPerUseOnceWhenItDeactivates) {
    for (bool deactivate : {false, true}) {
        Actor* device = Place("actors/t-story.xml");
        device->key_values->SetBoolean("deactivate_after_interaction", deactivate);
        Actor* player = Player();
        // Three uses show whether the device shuts off: with deactivation just the first ends the
        // event, otherwise each one does.
        for (int i = 0; i < 3; ++i) device->parameters.ai->OnUsedByActor(device, player);
        EXPECT_EQ(calls.timelineEnds, deactivate ? 1 : 3);
        EXPECT_EQ(Attr(device)->interaction_type, deactivate ? 19 : 14);
        // Sent to both the active and the deactivated device; it just has to be accepted, and
        // nothing is checked afterwards.
        device->parameters.ai->OnCommand(device, "stun", "5");
        calls = Calls();
    }
}

TEST_F(Devices, ARemovedStoryDeviceAsksToBeKilledAtItsNextUpdate) {
    Actor* device = Place("actors/t-story.xml");
    device->key_values->SetBoolean("remove_after_interaction", true);
    // Before the use the device doesn't ask to be killed, so the request below comes from being
    // used.
    EXPECT_FALSE(Tick(device));
    device->parameters.ai->OnUsedByActor(device, Player());
    EXPECT_TRUE(Tick(device));
}

TEST_F(Devices, PushScreenSendsEveryStringThenPushesUnlessMissingOrATool) {
    struct Case {
        const char* screen;
        bool developer;
        // Four messages because every string key is sent, including "action" and "screen_to_push"
        // themselves, in the order in which they were set.
        int messages;
        bool pushed;
    } cases[] = {{"Briefing", false, 4, true},
                 {"Missing", false, 0, false},
                 {"StageEditor", false, 0, false},
                 {"StageEditor", true, 4, true}};
    for (const Case& c : cases) {
        // Set for each row: "StageEditor" may be pushed in developer mode alone, and refused
        // otherwise without a single message.
        VQI_SetDeveloperMode(c.developer);
        Actor* device = Place("actors/t-story.xml");
        device->key_values->SetString("action", "push_screen");
        device->key_values->SetString("screen_to_push", c.screen);
        device->key_values->SetString("title", "Log 7");
        device->key_values->SetString("body", "It was dark.");
        device->parameters.ai->OnUsedByActor(device, Player());
        std::vector<std::string> expected;
        if (c.messages) {
            const std::string s = c.screen;
            // The push comes last, so the screen has all its texts before it is shown.
            expected = {s + ":action=push_screen", s + ":screen_to_push=" + s, s + ":title=Log 7",
                        s + ":body=It was dark.", "push:" + s};
        }
        EXPECT_EQ(calls.screen, expected) << c.screen;
        // A device with an action leaves the timeline event alone, unlike a story device without
        // one.
        EXPECT_EQ(calls.timelineEnds, 0);
        calls = Calls();
    }
}

TEST_F(Devices, AGeneratorConsoleHandsThePlayerToHacks) {
    Actor* generator = Place("actors/t-generator.xml");
    generator->parameters.ai->OnUsedByActor(generator, Place("actors/t-gun.xml", 10.0f, 10.0f));
    EXPECT_TRUE(calls.screen.empty());
    generator->parameters.ai->OnUsedByActor(generator, Player());
    // The player object is sent before the push, so the screen has it when it opens.
    std::vector<std::string> expected = {"object:Hacks:cindervale_player", "push:Hacks"};
    EXPECT_EQ(calls.screen, expected);
}

// ---- Screens ----

TEST_F(Devices, AScreenDeclaresItsPictureAndSignalsOnShouldSendHack) {
    for (bool oneTimer : {false, true}) {
        Actor* screen = Place("actors/t-screen.xml");
        EXPECT_EQ(screen->flags & ~(uint32_t)ACTOR_FLAG_PERMAMENT, ActorAIScreen::kFlags);
        ASSERT_NE(screen->key_values->FindBitmap("bitmap"), nullptr);
        ASSERT_NE(screen->key_values->FindFloat("luminocity"), nullptr);
        // The default brightness, present without the type's file naming it.
        EXPECT_FLOAT_EQ(screen->key_values->FindFloat("luminocity")->value, 0.9f);
        Actor* door = Place("actors/t-gun.xml", 300.0f, 300.0f);
        Link(screen, "door", door);
        screen->key_values->SetBoolean("is_one_timer", oneTimer);
        Start(screen);
        ASSERT_NE(ActorAILogicComponent::GetState(screen), nullptr);
        screen->parameters.ai->OnCommand(screen, "should_send_hack", "");
        // The second command separates the two kinds: a one-timer has used up its signal, the
        // other sends again.
        screen->parameters.ai->OnCommand(screen, "should_send_hack", "");
        EXPECT_EQ(Count(calls.commands,
                        std::to_string(door->serial_number) + ":hack:" + std::to_string(screen->serial_number)),
                  oneTimer ? 1 : 2);
        calls = Calls();
    }
}

TEST_F(Devices, AScreensSequenceLoadsAndPausesWithTheGame) {
    struct Case {
        const char* sequence;
        // Neither the word "unset" nor a missing key creates a story player, so there is nothing
        // to pause.
        std::vector<std::string> story;
    } cases[] = {{"test_seq", {"load:screen_contents.xml:test_seq", "pause", "resume"}}, {"unset", {}}, {nullptr, {}}};
    for (const Case& c : cases) {
        Actor* screen = Place("actors/t-screen.xml");
        if (c.sequence) screen->key_values->SetString("story_sequence", c.sequence);
        Start(screen);
        // Each command is sent twice, yet one pause and one resume are expected: the screen reacts
        // to the change and not to the repetition.
        for (const char* command : {"game_paused", "game_paused", "game_unpaused", "game_unpaused"})
            screen->parameters.ai->OnCommand(screen, command, "");
        EXPECT_EQ(calls.story, c.story) << (c.sequence ? c.sequence : "none");
        calls = Calls();
    }
}

}  // namespace
