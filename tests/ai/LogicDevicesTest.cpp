/*
 * Tests the logic devices (timer, stopwatch, relay, watchdog, charge, object remover and area
 * killer) by spawning one, setting its key values, starting it and calling its Update by hand with
 * a fixed time step. Commands sent along links end up in recorder actors, while blasts, effects
 * and sounds reach a watcher that appends them to a shared list, so a test can count both. The
 * lists, the mission answer and the doomed handle outlive a test, which is why the fixture resets
 * them. Key values are set before Start, as the tests rely on Start to read them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "../support/MissionRulesDouble.h"
#include "CivilianTestSupport.h"
#include "actors/ActorType.h"
#include "ai/ActorAILogicDevices.h"
#include "ai/BehaviourAIs.h"
#include "stage/KeyValue.h"
#include "stage/KeyValueStore.h"
#include "stage/Stage.h"

namespace {

// A power of two, so it has no rounding error in a float: 32 steps add up to exactly one second,
// and tests can name the very update in which something is due.
const float kDt = 1.0f / 32.0f;

bool s_missionStarted = true;
struct Notification {
    int kind;
    std::string text;
    bool stacking;
};
std::vector<Notification> s_notifications;

// Everything the devices did to the world, in order; each entry also notes how many commands the
// recording devices had received by then, so that signals and blasts can be ordered.
struct WorldEvent {
    std::string what;  // "blast", "effect" or "sound"
    float at[3];
    float radius;
    float damage;
    int kind;
    std::string name;
    size_t commandsBefore;
    Actor* source;
};
std::vector<WorldEvent> s_events;
// Set by SetUp to the recorders' list before the watcher is installed, because the three watcher
// functions below read its size.
std::vector<ReceivedCommand>* s_commands = nullptr;

void OnBlast(Actor* source, const float at[3], float radius, float damage) {
    s_events.push_back(WorldEvent{"blast", {at[0], at[1], at[2]}, radius, damage, 0, "", s_commands->size(), source});
}
void OnEffect(Actor* source, const char* name, const float at[3]) {
    s_events.push_back(WorldEvent{"effect", {at[0], at[1], at[2]}, 0, 0, 0, name, s_commands->size(), source});
}
void OnSound(Actor* source, const char* name, const float at[3], int kind) {
    s_events.push_back(WorldEvent{"sound", {at[0], at[1], at[2]}, 0, 0, kind, name, s_commands->size(), source});
}
const LogicDeviceWatcher kWatcher = {OnBlast, OnEffect, OnSound, nullptr};

// Deletes the actor it is told to when it receives a command or is itself deleted (a handler run
// inside a device's step).
ActorHandle g_doomed;
void DeleteDoomed() {
    Actor* doomed = g_doomed.Get();
    // The handle is emptied before the deletion, since destroying the actor may run DestroyState
    // of a DeletingAI and come back here; the second call then finds nothing to delete.
    g_doomed.Set(nullptr);
    if (doomed) doomed->stage->DeleteStageObject(doomed);
}
class DeletingAI : public ActorAI {
public:
    DeletingAI() : ActorAI("TestLogicDeleter") {}
    void OnCommand(Actor*, const char*, const char*) override { DeleteDoomed(); }
    void DestroyState(Actor* actor) override {
        ActorAI::DestroyState(actor);
        DeleteDoomed();
    }
};

}  // namespace

// The mission rules' answers in these tests.
namespace {
bool TestMissionStarted() { return s_missionStarted; }
void RecordNotification(int kind, const char* text, bool stacking) {
    s_notifications.push_back(Notification{kind, text ? text : "", stacking});
}
// Runs during static initialisation, before the tests: the comma expression puts both functions in
// the rules table and ends in true only to give the constant a value.
const bool s_answersMission = (MissionRulesDouble::Table().HasMissionStarted = TestMissionStarted,
                               MissionRulesDouble::Table().AddNotification = RecordNotification, true);
}  // namespace

namespace {

// Fixture with one actor type per device behaviour, named after it, plus a charge with a glow, a
// plain dummy and a deleter. Spawning and starting are separate, so a test can change key values
// in between.
class LogicDevices : public CivilianWorld {
protected:
    void SetUp() override {
        CivilianWorld::SetUp();
        s_missionStarted = true;
        s_notifications.clear();
        s_events.clear();
        s_commands = &Received();
        SetLogicDeviceWatcher(&kWatcher);
        // The registry is asked first, so a name registered by an earlier test or by the base
        // fixture is not registered twice.
        if (!ActorAI::FindByName("TestLogicDeleter")) ActorAI::Register(new DeletingAI());
        for (const char* ai :
             {"Timer", "Stopwatch", "Relay", "Watchdog", "LogicExplosive", "LogicObjectRemover", "AreaKiller"}) {
            if (!ActorAI::FindByName(ai)) ActorAI::Register(CreateBehaviourAI(ai));
            WriteType(std::string("actors/t-") + ai + ".xml",
                      std::string("ai=\"") + ai + "\" renderer=\"LogicDevice\" hit_points=\"10\"");
        }
        WriteType("actors/t-glowing-charge.xml", "ai=\"LogicExplosive\" renderer=\"LogicDevice\" hit_points=\"10\"", "",
                  "pulsating_glow_frequency=\"0.5\"");
        WriteType("actors/t-dummy.xml", "ai=\"TestRecorder\" renderer=\"Default\" hit_points=\"10\"");
        WriteType("actors/t-deleter.xml", "ai=\"TestLogicDeleter\" renderer=\"Default\" hit_points=\"10\"");
        // Each test starts from the same rand() sequence, so code that draws on it behaves alike
        // from run to run.
        srand(1);
    }
    void TearDown() override {
        // The watcher and the doomed handle go before the base teardown: whatever is destroyed
        // there is neither recorded nor able to delete the doomed actor.
        SetLogicDeviceWatcher(nullptr);
        g_doomed.Set(nullptr);
        CivilianWorld::TearDown();
    }
    // A device of that behaviour at (x, y): its key values set by `setup`, then started, with a
    // recorder linked when `linked`.
    Actor* Device(const char* ai, float x = 480, float y = 480, bool linked = true) {
        // The device comes back spawned but not started; the caller sets its key values and then
        // calls Start. Each linked call replaces `link`, so Signals counts for the newest recorder
        // only.
        Actor* device = Spawn(std::string("actors/t-") + ai + ".xml", x, y);
        if (device && linked) {
            link = SpawnRecorder(100, 100);
            device->key_values->SetStageObjectReference("link", link);
        }
        return device;
    }
    // Calls Update directly, so the stage's step_counter stands still; tests that depend on
    // signals being apart in time advance it themselves.
    void Step(Actor* actor, int steps = 1) {
        for (int i = 0; i < steps; ++i)
            if (Actor* a = ActorHandle(actor).Get()) a->parameters.ai->Update(a, &a->controls, kDt);
    }
    void Hack(Actor* actor, const char* value = "1") { actor->parameters.ai->OnCommand(actor, "hack", value); }
    // Counts commands by the serial number of the current recorder, whatever their name; without a
    // recorder the answer is 0.
    int Signals() const {
        int n = 0;
        for (const ReceivedCommand& c : *s_commands)
            if (link && c.serial == link->serial_number) ++n;
        return n;
    }
    static const char* Text(Actor* actor) { return ActorAILogicComponent::GetState(actor)->statusText.Get(); }
    std::vector<WorldEvent> Events(const char* what) const {
        std::vector<WorldEvent> out;
        for (const WorldEvent& e : s_events)
            if (e.what == what) out.push_back(e);
        return out;
    }
    Actor* link = nullptr;
};

// ---- parameters and flags ----

TEST_F(LogicDevices, DeclareTheirParametersAndFlags) {
    struct Row {
        const char* ai;
        uint32_t flags;
        std::vector<const char*> keys;
    } rows[] = {
        {"Timer",
         0x8202u,
         {"countdown_timer", "pre_countdown_timer", "start_automatically", "looping", "can_be_stopped"}},
        {"Stopwatch", 0x8202u, {"target_time", "start_automatically"}},
        {"Relay", 0x8202u, {"num_unique_signals_required"}},
        {"Watchdog", 0x8202u, {"radius", "active", "scan_on_hack", "actor_to_scan_for"}},
        {"LogicExplosive", 0x8002u, {"radius"}},
        {"LogicObjectRemover", 0x8202u, {}},
        {"AreaKiller", 0x8202u, {"active", "continuous_attacks"}},
    };
    for (const Row& row : rows) {
        Actor* device = Device(row.ai, 480, 480, false);
        ASSERT_NE(device, nullptr) << row.ai;
        EXPECT_EQ(device->flags & ~(uint32_t)ACTOR_FLAG_PERMAMENT, row.flags) << row.ai;
        std::vector<const char*> keys = row.keys;
        keys.push_back("draw_in_game");
        keys.push_back("is_one_timer");
        for (const char* key : keys) {
            KeyValue* value = device->key_values->Find(key);
            ASSERT_NE(value, nullptr) << row.ai << " " << key;
            EXPECT_TRUE(value->HasFlag(KeyValue::kFlagSaved)) << row.ai << " " << key;
        }
        EXPECT_NE(ActorAILogicComponent::GetState(device), nullptr) << row.ai;
    }
}

TEST_F(LogicDevices, StoredValuesAreKeptButChargesAreAlwaysDrawn) {
    Actor* timer = Device("Timer", 480, 480, false);
    timer->key_values->SetFloat("countdown_timer", 3.0f);
    // A second CreateState stands for a device whose key values are already stored: it has to
    // leave the 3 seconds alone instead of writing its default.
    timer->parameters.ai->CreateState(timer);
    EXPECT_EQ(timer->key_values->GetFloat("countdown_timer", 0.0f), 3.0f);
    Actor* charge = Device("LogicExplosive", 480, 480, false);
    charge->key_values->SetBoolean("draw_in_game", false);
    charge->key_values->SetFloat("radius", 50.0f);
    charge->parameters.ai->CreateState(charge);
    // The charge is the exception for this one key: false is turned back into true, while its
    // radius of 50 is kept.
    EXPECT_TRUE(charge->key_values->GetBoolean("draw_in_game", false));
    EXPECT_EQ(charge->key_values->GetFloat("radius", 0.0f), 50.0f);
    Start(charge);
    EXPECT_TRUE(ActorAILogicComponent::GetState(charge)->drawInGame);
    EXPECT_EQ(ActorAILogicComponent::GetState(charge)->radius, 50.0f);
}

// ---- the timer ----

TEST_F(LogicDevices, TimerSignalsAfterBothCountdownsThenEveryPeriod) {
    Actor* timer = Device("Timer");
    timer->key_values->SetFloat("countdown_timer", 5.0f);
    timer->key_values->SetFloat("pre_countdown_timer", 2.0f);
    timer->key_values->SetBoolean("start_automatically", true);
    timer->key_values->SetBoolean("looping", true);
    Start(timer);
    // Before the mission starts it holds its time.
    s_missionStarted = false;
    // 50 updates are more than a second and a half, yet the text must still show the full 2 + 5
    // seconds.
    Step(timer, 50);
    EXPECT_STREQ(Text(timer), "Timer\n7.00");
    s_missionStarted = true;
    std::vector<int> signalled;
    // The first signal is due after 7 seconds, 7 * 32 = 224 updates; later ones follow every 5
    // seconds, 160 updates, without the pre-countdown: 384 and 544.
    for (int update = 1; update <= 224 + 2 * 160; ++update) {
        const int before = Signals();
        Step(timer);
        if (update == 1) {
            // The text is written before the step is taken off, so it still shows 7.00 when 6.97
            // seconds are left.
            EXPECT_STREQ(Text(timer), "Timer\n7.00");
        }
        if (Signals() != before) signalled.push_back(update);
    }
    EXPECT_EQ(signalled, (std::vector<int>{224, 384, 544}));
}

TEST_F(LogicDevices, TimerHackStartsAndStopsAsAllowed) {
    struct Row {
        bool canBeStopped;
        bool runningAfterHack;
    } rows[] = {{false, true}, {true, false}};
    for (const Row& row : rows) {
        Actor* timer = Device("Timer");
        timer->key_values->SetFloat("countdown_timer", 5.0f);
        timer->key_values->SetFloat("pre_countdown_timer", 2.0f);
        timer->key_values->SetBoolean("start_automatically", true);
        timer->key_values->SetBoolean("can_be_stopped", row.canBeStopped);
        Start(timer);
        TimerState* s = ActorAITimer::StateOf(timer);
        Step(timer, 64);
        EXPECT_FLOAT_EQ(s->timeLeft, 5.0f);
        Hack(timer);
        EXPECT_EQ(s->active != 0, row.runningAfterHack) << row.canBeStopped;
        // A stopped timer goes back to its full 7 seconds; one that may not be stopped runs on and
        // loses nothing to the hack.
        EXPECT_FLOAT_EQ(s->timeLeft, row.canBeStopped ? 7.0f : 5.0f);
        if (row.canBeStopped) {
            Step(timer, 10);
            EXPECT_FLOAT_EQ(s->timeLeft, 7.0f);
            Hack(timer);
            EXPECT_TRUE(s->active);
            Step(timer);
            EXPECT_STREQ(Text(timer), "Timer\n7.00");
        }
    }
}

TEST_F(LogicDevices, TimerWithNoCountdownSignalsEveryUpdate) {
    Actor* timer = Device("Timer");
    timer->key_values->SetFloat("countdown_timer", 0.0f);
    timer->key_values->SetBoolean("looping", true);
    Start(timer);
    Step(timer, 3);
    EXPECT_EQ(Signals(), 0);
    Hack(timer);
    Step(timer, 5);
    // A period of zero ends in each update, and looping begins the next one at once: five updates,
    // five signals.
    EXPECT_EQ(Signals(), 5);
    // Not looping: it stops after one.
    Actor* once = Device("Timer");
    once->key_values->SetFloat("countdown_timer", 0.0f);
    Start(once);
    Hack(once);
    Step(once, 5);
    // The second Device call replaced `link`, so the first timer's five signals are not in this
    // count.
    EXPECT_EQ(Signals(), 1);
}

TEST_F(LogicDevices, TimerTimesOutsideTheirRangeAreClampedWithAReportForEachTimer) {
    // Not finite takes the default, negative reads as 0, past a day as a day: each timer reports its
    // own faults (one timer's report never hides the next's).
    struct Row {
        float countdown;
        float pre;
        // Sum of both times after correction: 1e30 twice becomes 86400 + 86400 = 172800 with two
        // reports, and NAN with a pre-countdown of 0 becomes the default 5 with one.
        float expected;
        int reports;
    } rows[] = {{NAN, 0.0f, 5.0f, 1},         {INFINITY, 1.0f, 6.0f, 1},     {2.0f, NAN, 2.0f, 1},
                {1e30f, 1e30f, 172800.0f, 2}, {-3.0f, 0.0f, 0.0f, 1},        {5.0f, -3.0f, 5.0f, 1},
                {NAN, NAN, 5.0f, 2},          {86400.0f, 0.0f, 86400.0f, 0}, {4.0f, 1.0f, 5.0f, 0}};
    for (const Row& row : rows) {
        Actor* timer = Device("Timer");
        timer->key_values->SetFloat("countdown_timer", row.countdown);
        timer->key_values->SetFloat("pre_countdown_timer", row.pre);
        const int before = CountLogLines("): parameter '");
        Start(timer);
        EXPECT_FLOAT_EQ(ActorAITimer::StateOf(timer)->timeLeft, row.expected) << row.countdown << " " << row.pre;
        EXPECT_EQ(CountLogLines("): parameter '"), before + row.reports) << row.countdown << " " << row.pre;
        Hack(timer);
        Step(timer, 3);
        EXPECT_TRUE(std::isfinite(ActorAITimer::StateOf(timer)->timeLeft));
    }
}

TEST_F(LogicDevices, ChargeRadiiWiderThanAThousandAreClampedWithAReportForEachCharge) {
    // The first two rows are alike to show that a second charge reports the same fault again. The
    // limit itself, 1000, is accepted without a report, and NAN gives the default of 200.
    const struct {
        float radius;
        float used;
        int reports;
    } rows[] = {{1e30f, 1000.0f, 1}, {1e30f, 1000.0f, 1}, {NAN, 200.0f, 1}, {1000.0f, 1000.0f, 0}};
    for (const auto& row : rows) {
        Actor* charge = Device("LogicExplosive", 900, 900, false);
        charge->key_values->SetFloat("radius", row.radius);
        const int before = CountLogLines("LogicExplosive '' (");
        Start(charge);
        EXPECT_EQ(ActorAILogicExplosive::StateOf(charge)->radius, row.used) << row.radius;
        EXPECT_EQ(CountLogLines("LogicExplosive '' ("), before + row.reports) << row.radius;
        Hack(charge);
        // 40 updates outlast the one-second fuse of 32, so each row adds one blast before the next
        // begins.
        Step(charge, 40);
    }
    const std::vector<WorldEvent> blasts = Events("blast");
    ASSERT_EQ(blasts.size(), 4u);
    for (const WorldEvent& blast : blasts) EXPECT_LE(blast.radius, 1000.0f);
}

// ---- the stopwatch ----

TEST_F(LogicDevices, StopwatchSignalsAMeasurementWithinTheTarget) {
    // No target_time is set, so the default decides: 4 seconds (128 updates) lie within it and 12
    // seconds (384 updates) do not. In the third row a second "11" takes the place of the stop and
    // puts the time back to zero without a signal.
    struct Row {
        int updates;
        const char* stopper;
        const char* text;
        int signals;
    } rows[] = {{128, "22", "Time\n4.00", 1}, {384, "22", "Time\n12.00", 0}, {128, "11", "Time\n0.00", 0}};
    for (const Row& row : rows) {
        Received().clear();
        Actor* watch = Device("Stopwatch");
        Start(watch);
        Hack(watch, "11");
        Step(watch, row.updates);
        Hack(watch, row.stopper);
        // The stopping hack sends nothing itself; the signal comes from the next update.
        EXPECT_EQ(Signals(), 0);
        Step(watch);
        EXPECT_STREQ(Text(watch), row.text);
        EXPECT_EQ(Signals(), row.signals) << row.updates << " " << row.stopper;
        Step(watch, 10);
        EXPECT_EQ(Signals(), row.signals);
        if (row.signals == 0) continue;
        // A second measurement never signals.
        Hack(watch, "33");
        Step(watch, 32);
        Hack(watch, "22");
        Step(watch, 3);
        EXPECT_EQ(Signals(), row.signals);
    }
}

TEST_F(LogicDevices, StopwatchStartsAutomaticallyAndRunsBeforeTheMission) {
    s_missionStarted = false;
    Actor* watch = Device("Stopwatch");
    watch->key_values->SetBoolean("start_automatically", true);
    Start(watch);
    Step(watch, 33);
    EXPECT_STREQ(Text(watch), "Time\n1.00");
}

// ---- the relay ----

TEST_F(LogicDevices, RelayFiresOnDistinctSenders) {
    Actor* relay = Device("Relay");
    relay->key_values->SetInteger("num_unique_signals_required", 2);
    relay->key_values->SetBoolean("show_alarm_notification", true);
    Start(relay);
    // Three hacks with the same value count as one sender, so the relay stays at 1 of 2.
    for (int i = 0; i < 3; ++i) {
        Hack(relay, "7");
        Step(relay);
    }
    EXPECT_STREQ(Text(relay), "Relay\n1/2");
    EXPECT_EQ(ActorAIRelay::StateOf(relay)->received.Count(), 1);
    EXPECT_EQ(Signals(), 0);
    Hack(relay, "9");
    Step(relay);
    // The firing update still shows 2/2 although it has emptied the list by its end; the next
    // update shows 0/2.
    EXPECT_STREQ(Text(relay), "Relay\n2/2");
    EXPECT_EQ(Signals(), 1);
    EXPECT_EQ(ActorAIRelay::StateOf(relay)->received.Count(), 0);
    ASSERT_EQ(s_notifications.size(), 1u);
    EXPECT_EQ(s_notifications[0].kind, 1);
    EXPECT_EQ(s_notifications[0].text, "Alarms Triggered!");
    EXPECT_TRUE(s_notifications[0].stacking);
    Step(relay);
    EXPECT_STREQ(Text(relay), "Relay\n0/2");
    EXPECT_EQ(Signals(), 1);
    // A relay repeating every step does not grow the list.
    for (int i = 0; i < 1000; ++i) Hack(relay, "7");
    EXPECT_EQ(ActorAIRelay::StateOf(relay)->received.Count(), 1);
}

TEST_F(LogicDevices, RelayRequiringNothingFiresEveryUpdate) {
    // The relay fires when the number received reaches the number required. With nothing received,
    // 0 >= 0 and 0 >= -1 hold in each update, whereas 1000000000 is out of reach; is_one_timer
    // stops it after the first.
    struct Row {
        int required;
        bool oneTimer;
        int signals;
    } rows[] = {{0, false, 5}, {0, true, 1}, {-1, false, 5}, {1000000000, false, 0}};
    for (const Row& row : rows) {
        Received().clear();
        Actor* relay = Device("Relay");
        relay->key_values->SetInteger("num_unique_signals_required", row.required);
        relay->key_values->SetBoolean("is_one_timer", row.oneTimer);
        Start(relay);
        Step(relay, 5);
        EXPECT_EQ(Signals(), row.signals) << row.required << " " << row.oneTimer;
        EXPECT_TRUE(s_notifications.empty());
    }
}

TEST_F(LogicDevices, RelayValuesAreTruncatedAndSaturated) {
    // The number is cut toward zero and held within int32_t, so 3e9 is kept as 2147483647. 1e99,
    // beyond the range of a float, is treated like nan and text that is no number: it is kept as
    // 0, not as the largest value.
    struct Row {
        const char* value;
        int32_t kept;
    } rows[] = {{"7.9", 7},  {"-7.9", -7}, {"3e9", INT32_MAX},       {"-3e9", INT32_MIN}, {"abc", 0}, {"nan", 0},
                {"1e99", 0}, {"", 0},      {"2147483647", INT32_MAX}};
    for (const Row& row : rows) {
        Actor* relay = Device("Relay", 480, 480, false);
        Start(relay);
        Hack(relay, row.value);
        RelayState* s = ActorAIRelay::StateOf(relay);
        ASSERT_EQ(s->received.Count(), 1) << row.value;
        EXPECT_EQ(s->received[0], row.kept) << row.value;
    }
    Actor* relay = Device("Relay", 480, 480, false);
    // The declared key is taken out first so that it can be put back as text. An unreadable
    // requirement becomes 1, not the 0 of an unreadable hack value, which would fire without end.
    relay->key_values->Remove(relay->key_values->Find("num_unique_signals_required"));
    relay->key_values->SetString("num_unique_signals_required", "abc");
    Start(relay);
    EXPECT_EQ(ActorAIRelay::StateOf(relay)->required, 1);
}

// ---- the watchdog ----

TEST_F(LogicDevices, WatchdogFiresOnceTheLastWatchedDies) {
    Actor* dog = Device("Watchdog");
    Actor* watched[3];
    for (int i = 0; i < 3; ++i) {
        watched[i] = SpawnRecorder(300.0f + 20.0f * i, 300);
        dog->key_values->SetStageObjectReference(("watched_" + std::to_string(i + 1)).c_str(), watched[i]);
    }
    Start(dog);
    EXPECT_EQ(ActorAIWatchdog::StateOf(dog)->watched.Count(), 3);
    Step(dog);
    EXPECT_STREQ(Text(dog), "3/3");
    // Both ways of dying are used at once: no hit points left and removal from the stage. Two of
    // three are gone, so nothing is sent yet.
    watched[0]->hitPoints = 0.0f;
    stage->DeleteStageObject(watched[1]);
    Step(dog);
    EXPECT_STREQ(Text(dog), "1/3");
    EXPECT_EQ(Signals(), 0);
    watched[2]->hitPoints = -1.0f;
    Step(dog);
    EXPECT_STREQ(Text(dog), "0/3");
    EXPECT_EQ(Signals(), 1);
    Step(dog, 10);
    // None of the watched is alive from here on, so a check that did not remember its signal would
    // send another in each of these updates.
    EXPECT_EQ(Signals(), 1);
    // Only the link heard the signal: the watched never get "hack".
    EXPECT_EQ(Received().size(), 1u);
}

TEST_F(LogicDevices, InactiveWatchdogFiresOnlyOnceHackedOn) {
    Actor* dog = Device("Watchdog");
    Actor* watched = SpawnRecorder(300, 300);
    dog->key_values->SetStageObjectReference("watched", watched);
    dog->key_values->SetBoolean("active", false);
    Start(dog);
    watched->hitPoints = 0.0f;
    Step(dog, 5);
    EXPECT_EQ(Signals(), 0);
    Hack(dog);
    // The hack only switches the watchdog on; the dead actor is noticed, and the signal sent, in
    // the next update.
    EXPECT_EQ(Signals(), 0);
    Step(dog);
    EXPECT_EQ(Signals(), 1);
}

TEST_F(LogicDevices, WatchdogScansWhenHacked) {
    Actor* dog = Device("Watchdog");
    dog->key_values->SetBoolean("scan_on_hack", true);
    dog->key_values->SetBoolean("active", false);
    dog->key_values->SetString("actor_to_scan_for", "actors/t-dummy.xml");
    Start(dog);
    // The dummies stand 150, 199 and 260 units away. Two are found, so the default radius reaches
    // past the second but not to the third.
    for (float d : {150.0f, 199.0f, 260.0f}) Spawn("actors/t-dummy.xml", 480 + d, 480);
    Hack(dog);
    Step(dog);
    EXPECT_STREQ(Text(dog), "2/2");
    Hack(dog);
    Step(dog);
    EXPECT_STREQ(Text(dog), "0/0");
    EXPECT_EQ(Signals(), 0);
}

TEST_F(LogicDevices, WatchdogScanTypesThatCannotBeUsedScanNothing) {
    for (const char* name : {"actors/no-such-type.xml", "//server/share/dummy.xml", "", "../../etc/passwd"}) {
        Actor* dog = Device("Watchdog", 480, 480, false);
        dog->key_values->SetBoolean("scan_on_hack", true);
        dog->key_values->SetBoolean("active", false);
        dog->key_values->SetString("actor_to_scan_for", name);
        Start(dog);
        // With a dummy 20 units off, 0/0 has a meaning: the unusable name did not turn into a scan
        // that takes whatever is near.
        Spawn("actors/t-dummy.xml", 500, 480);
        Hack(dog);
        Step(dog);
        EXPECT_STREQ(Text(dog), "0/0") << name;
    }
}

TEST_F(LogicDevices, WatchdogWatchingItselfAndManyLinks) {
    Actor* dog = Device("Watchdog");
    dog->key_values->SetStageObjectReference("watched_self", dog);
    // All these keys name one actor, and each counts separately: 10000 references and the dog
    // itself make 10001.
    for (int i = 0; i < 10000; ++i)
        dog->key_values->SetStageObjectReference(("watched_" + std::to_string(i)).c_str(), link);
    Start(dog);
    Step(dog);
    EXPECT_STREQ(Text(dog), "10001/10001");
    stage->DeleteStageObject(link);
    link = nullptr;
    Step(dog);
    EXPECT_STREQ(Text(dog), "1/10001");
    for (int i = 0; i < 1000; ++i) Hack(dog);
    Step(dog);
}

// ---- the logic explosive ----

TEST_F(LogicDevices, ExplosiveExplodesASecondAfterItsSignalAndChains) {
    // Far from each other and from the recorder, so that neither blast reaches them.
    Actor* first = Device("LogicExplosive", 600, 200, false);
    Actor* second = Device("LogicExplosive", 800, 800);
    first->key_values->SetStageObjectReference("next", second);
    Start(first);
    Start(second);
    Hack(first);
    int firstAt = 0, secondAt = 0;
    for (int update = 1; update <= 80; ++update) {
        const size_t before = Events("blast").size();
        if (update == 16) Hack(first);  // armed: changes nothing
        Step(first);
        Step(second);
        const std::vector<WorldEvent> blasts = Events("blast");
        for (size_t i = before; i < blasts.size(); ++i) (blasts[i].source == first ? firstAt : secondAt) = update;
    }
    // The fuse is one second, 32 updates. Were the hack at update 16 to restart it, the first
    // blast would come at 48 instead.
    EXPECT_EQ(firstAt, 32);
    // The second charge is stepped after the first, so when it hears the signal in update 32 it
    // may already count that update as part of its fuse; hence the tolerance of one around 64.
    EXPECT_NEAR(secondAt, 64, 1);
    ASSERT_EQ(Events("blast").size(), 2u);
    const WorldEvent blast = Events("blast")[0];
    EXPECT_EQ(blast.radius, 200.0f);
    EXPECT_EQ(blast.damage, 100.0f);
    EXPECT_EQ(blast.at[0], 600.0f);
    // The effect, then the signal (the second heard "hack" before the blast), then the blast.
    ASSERT_GE(s_events.size(), 2u);
    EXPECT_EQ(s_events[0].what, "effect");
    EXPECT_EQ(s_events[0].name, "effects/explosion-grenade.xml");
    EXPECT_EQ(s_events[1].what, "blast");
    EXPECT_TRUE(ActorAILogicExplosive::StateOf(second)->armed || secondAt > 0);
    EXPECT_EQ(Signals(), 1);
    // A spent charge can be armed again.
    ASSERT_NE(ActorHandle(first).Get(), nullptr);
    Hack(first);
    EXPECT_TRUE(ActorAILogicExplosive::StateOf(first)->armed);
    Step(first, 32);
    EXPECT_EQ(Events("blast").size(), 3u);
}

TEST_F(LogicDevices, DevicesLinkedToThemselvesIgnoreTheLinkWithOneReport) {
    // A charge blows up once for each hack, a relay fires once for its signal; each reports its link
    // to itself once, when it starts.
    struct Row {
        const char* ai;
        int blasts;
        int signals;
    } rows[] = {{"LogicExplosive", 1, 1}, {"Relay", 0, 1}};
    for (const Row& row : rows) {
        s_events.clear();
        Received().clear();
        Actor* device = Device(row.ai, 900, 900);
        device->key_values->SetStageObjectReference("self", device);
        const int before = CountLogLines("is linked to itself through 'self'; the link is ignored.");
        Start(device);
        EXPECT_EQ(CountLogLines("is linked to itself through 'self'; the link is ignored."), before + 1) << row.ai;
        EXPECT_EQ(ActorAILogicComponent::GetState(device)->linkedActors.Count(), 1) << row.ai;
        Hack(device);
        // Six seconds give a charge that set itself off time for several blasts, and one is
        // expected. The relay has to fire once for its one signal.
        Step(device, 32 * 6);
        EXPECT_EQ((int)Events("blast").size(), row.blasts) << row.ai;
        EXPECT_EQ(Signals(), row.signals) << row.ai;
        Hack(device);
        Step(device, 32 * 2);
        EXPECT_EQ((int)Events("blast").size(), 2 * row.blasts) << row.ai;
        EXPECT_EQ(Signals(), 2 * row.signals) << row.ai;
    }
}

TEST_F(LogicDevices, AChargeSignallingItselfAfterTheStartBlastsOncePerHack) {
    // A link to itself made after the start: the signal comes straight back and is dropped, so one
    // hack is one blast.
    Actor* charge = Device("LogicExplosive", 900, 900, false);
    Start(charge);
    // The link goes straight into the state, past the check that Start makes on the key values, so
    // that the rule applied at signalling time is what is tested.
    ActorAILogicComponent::GetState(charge)->linkedActors.Add(ActorHandle(charge));
    Hack(charge);
    Step(charge, 100);
    EXPECT_EQ(Events("blast").size(), 1u);
    EXPECT_FALSE(ActorAILogicExplosive::StateOf(charge)->armed);
}

TEST_F(LogicDevices, RelaysLinkedInACycleSignalOncePerHackWithOneReportPerCycle) {
    // Relays linked round a ring: a hack goes once round it and stops where it started, instead of
    // going round every step for ever. The first relay also signals the recorder.
    const char* kReport = "whose own signal led to it within one step; the signal is dropped.";
    for (int ring = 2; ring <= 4; ++ring) {
        Received().clear();
        std::vector<Actor*> relays;
        // Only the first relay gets the recorder, so `link` stays the same while the ring is built
        // and Signals counts the first relay's output.
        for (int i = 0; i < ring; ++i) relays.push_back(Device("Relay", 300.0f + 100.0f * i, 900, i == 0));
        for (int i = 0; i < ring; ++i) relays[i]->key_values->SetStageObjectReference("next", relays[(i + 1) % ring]);
        for (Actor* relay : relays) Start(relay);
        const int before = CountLogLines(kReport);
        for (int hack = 1; hack <= 3; ++hack) {
            Hack(relays[0], "5");
            for (int step = 0; step < 40; ++step) {
                // A returning signal is dropped when it is at most a step old, and Step leaves the
                // counter alone, so it is moved here once per round of updates.
                ++relays[0]->stage->step_counter;
                for (Actor* relay : relays) Step(relay);
            }
            EXPECT_EQ(Signals(), hack) << ring;
            // Every relay passes a hack on exactly once, the last one included; its signal is
            // dropped on arrival at the first.
            for (Actor* relay : relays) EXPECT_EQ(ActorAILogicComponent::GetState(relay)->signalsSent, hack) << ring;
        }
        // Three hacks give three dropped signals, but the cycle is reported only once.
        EXPECT_EQ(CountLogLines(kReport), before + 1) << ring;
    }
}

TEST_F(LogicDevices, ASignalComingBackAfterMoreThanAStepIsKept) {
    // The relay's signal comes back to it a fuse later (through the charge): kept. The relay's answer
    // goes straight back to the charge whose signal it heard this step: dropped, so the ring stops
    // after one blast instead of blasting every second for ever.
    Actor* relay = Device("Relay", 300, 900);
    Actor* charge = Device("LogicExplosive", 900, 900, false);
    relay->key_values->SetStageObjectReference("charge", charge);
    charge->key_values->SetStageObjectReference("relay", relay);
    Start(relay);
    Start(charge);
    Hack(relay, "5");
    for (int step = 0; step < 32 * 4; ++step) {
        ++relay->stage->step_counter;
        Step(relay);
        Step(charge);
    }
    EXPECT_EQ(Events("blast").size(), 1u);
    // The recorder hears the relay once for the hack and once when the charge answers a second
    // later. Four seconds of updates would hold about four blasts if the ring kept going.
    EXPECT_EQ(Signals(), 2);
}

TEST_F(LogicDevices, ANegativeChargeRadiusIsRefused) {
    const struct {
        float radius;
        float used;
        int reports;
    } rows[] = {{-600.0f, 200.0f, 1}, {0.0f, 0.0f, 0}, {350.0f, 350.0f, 0}};
    for (const auto& row : rows) {
        Actor* charge = Device("LogicExplosive", 900, 900, false);
        charge->key_values->SetFloat("radius", row.radius);
        const int before = CountLogLines("\"radius\" -600 is negative; 200 is used.");
        Start(charge);
        EXPECT_EQ(ActorAILogicExplosive::StateOf(charge)->radius, row.used) << row.radius;
        EXPECT_EQ(CountLogLines("\"radius\" -600 is negative; 200 is used."), before + row.reports) << row.radius;
    }
}

TEST_F(LogicDevices, ExplosiveGlowPulsesWithItsFrequency) {
    Actor* plain = Device("LogicExplosive", 200, 200, false);
    Actor* glowing = Spawn("actors/t-glowing-charge.xml", 600, 600);
    Start(plain);
    Start(glowing);
    for (float age : {0.0f, 0.3f, 1.0f, 2.5f}) {
        plain->clock = glowing->clock = age;
        Step(plain);
        Step(glowing);
        // The frequency divides the age: at 1.0 second the colour is 0.75 + 0.5 * sin(2) = 1.20,
        // so it may pass 1. The charge without a frequency stays at 1.
        const float c = (float)(0.75 + 0.5 * (double)sinf(age / 0.5f));
        EXPECT_FLOAT_EQ(glowing->modelInstance.glow_colour[0], c) << age;
        EXPECT_FLOAT_EQ(glowing->modelInstance.glow_colour[3], 1.0f);
        EXPECT_FLOAT_EQ(plain->modelInstance.glow_colour[1], 1.0f) << age;
    }
}

TEST_F(LogicDevices, ExplosiveDeletedBySignalDoesNotExplode) {
    Actor* charge = Device("LogicExplosive", 200, 200, false);
    Actor* deleter = Spawn("actors/t-deleter.xml", 300, 300);
    charge->key_values->SetStageObjectReference("deleter", deleter);
    Start(charge);
    // The deleter is told to delete the very charge that signals it, in the middle of that
    // charge's update.
    g_doomed.Set(charge);
    ActorHandle handle(charge);
    Hack(charge);
    Step(charge, 32);
    EXPECT_EQ(handle.Get(), nullptr);
    EXPECT_TRUE(Events("blast").empty());
    // The effect comes before the signal and is already recorded; the blast would come after it
    // and must not happen for a deleted charge.
    EXPECT_EQ(Events("effect").size(), 1u);
}

// ---- the object remover ----

TEST_F(LogicDevices, RemoverDeletesItsObjectsAfterItsDelay) {
    Actor* remover = Device("LogicObjectRemover", 480, 480, false);
    Actor* wall = SpawnRecorder(300, 300);
    const float colour[4] = {1, 1, 1, 1};
    // A light is a stage object but no actor; the remover must take both kinds, which is why the
    // light is followed by another type of handle.
    StageObject* light = stage->CreateLight(0, colour, 200, 200, 0);
    ASSERT_NE(light, nullptr);
    remover->key_values->SetStageObjectReference("wall", wall);
    remover->key_values->SetStageObjectReference("light", light);
    Start(remover);
    ActorHandle wallHandle(wall);
    StageObjectHandle lightHandle;
    lightHandle.Set(light);
    Hack(remover);
    // After three updates, 0.094 seconds, both objects are still there; the fourth, at 0.125,
    // removes them.
    Step(remover, 3);
    EXPECT_NE(wallHandle.Get(), nullptr);
    EXPECT_NE(lightHandle.Get(), nullptr);
    Step(remover);
    EXPECT_EQ(wallHandle.Get(), nullptr);
    EXPECT_EQ(lightHandle.Get(), nullptr);
    // A second signal removes nothing.
    Actor* other = SpawnRecorder(310, 300);
    ActorHandle otherHandle(other);
    Hack(remover);
    Step(remover, 10);
    EXPECT_NE(otherHandle.Get(), nullptr);
    EXPECT_FALSE(ActorAILogicObjectRemover::StateOf(remover)->armed);
}

TEST_F(LogicDevices, RemoverListingItselfGoesLast) {
    Actor* remover = Device("LogicObjectRemover", 480, 480, false);
    Actor* a = SpawnRecorder(300, 300);
    Actor* b = SpawnRecorder(320, 300);
    remover->key_values->SetStageObjectReference("a", a);
    // Listed between the two, the remover would be deleted before the walk from the end reaches
    // "a". Its own entry has to wait, or "a" would stay on the stage.
    remover->key_values->SetStageObjectReference("self", remover);
    remover->key_values->SetStageObjectReference("b", b);
    Start(remover);
    ActorHandle ha(a), hb(b), self(remover);
    Hack(remover);
    Step(remover, 4);
    EXPECT_EQ(ha.Get(), nullptr);
    EXPECT_EQ(hb.Get(), nullptr);
    EXPECT_EQ(self.Get(), nullptr);
}

TEST_F(LogicDevices, RemoverDeletedByItsOwnWalkStops) {
    Actor* remover = Device("LogicObjectRemover", 480, 480, false);
    Actor* a = SpawnRecorder(300, 300);
    Actor* deleter = Spawn("actors/t-deleter.xml", 320, 300);
    // The walk goes from the last: deleting the deleter deletes the remover, and the walk stops.
    remover->key_values->SetStageObjectReference("a", a);
    remover->key_values->SetStageObjectReference("b", deleter);
    Start(remover);
    ActorHandle ha(a), hd(deleter), self(remover);
    g_doomed.Set(remover);
    Hack(remover);
    Step(remover, 4);
    EXPECT_EQ(hd.Get(), nullptr);
    EXPECT_EQ(self.Get(), nullptr);
    // "a" is the entry not yet reached when the remover went, so it survives.
    EXPECT_NE(ha.Get(), nullptr);
}

// ---- the area killer ----

class AreaKillers : public LogicDevices {
protected:
    Actor* Killer(bool continuous = true) {
        Actor* killer = Device("AreaKiller", 100, 100, false);
        killer->key_values->SetBoolean("continuous_attacks", continuous);
        Start(killer);
        return killer;
    }
    Actor* PlayerAt(float x, float y) {
        Actor* player = Spawn("actors/t-player.xml", x, y);
        player->hitPoints = 1e9f;  // outlives the strikes
        game.players.push_back(player);
        return player;
    }
    static float Distance2(const float a[2], float x, float y) {
        return sqrtf((a[0] - x) * (a[0] - x) + (a[1] - y) * (a[1] - y));
    }
};

TEST_F(AreaKillers, FirstUpdateLaunchesAWave) {
    PlayerAt(480, 480);
    Actor* killer = Killer();
    AreaKillerState* s = ActorAIAreaKiller::StateOf(killer);
    EXPECT_TRUE(s->strikeMarkers);
    // The wave timer starts full, so the first wave does not wait for an interval to pass.
    EXPECT_EQ(s->waveTimer, s->strikeInterval);
    Step(killer);
    EXPECT_EQ(s->waveTimer, 0.0f);
    EXPECT_LE(s->strikes.Count(), 3);
    EXPECT_FLOAT_EQ(s->attackTime, 5.0f - kDt);
}

TEST_F(AreaKillers, AttackStrikesAroundThePlayerAheadOfItsRun) {
    struct Row {
        float vx, vy;
    } rows[] = {{0, 0}, {200, 0}, {0, -200}};
    for (const Row& row : rows) {
        game.players.clear();
        Actor* player = PlayerAt(480, 480);
        player->velocity[0] = row.vx;
        player->velocity[1] = row.vy;
        Actor* killer = Killer(false);
        AreaKillerState* s = ActorAIAreaKiller::StateOf(killer);
        // Positions and delays vary from wave to wave, so the ranges are checked over 20 waves for
        // each direction of run.
        for (int wave = 0; wave < 20; ++wave) {
            // The command adds to the list, so it is emptied first; otherwise earlier strikes
            // would break the limit of three.
            s->strikes.Clear();
            killer->parameters.ai->OnCommand(killer, "attack", "0");
            EXPECT_EQ(s->attackTime, 0.0f);
            ASSERT_GE(s->strikes.Count(), 1);
            ASSERT_LE(s->strikes.Count(), 3);
            for (int i = 0; i < s->strikes.Count(); ++i) {
                const AreaKillerStrike& k = s->strikes[i];
                const float speed = sqrtf(row.vx * row.vx + row.vy * row.vy);
                // A strike is aimed 50 units ahead for each second of its delay, in the direction
                // of the run and regardless of its speed. With velocity (200, 0) and a delay of
                // 1.3, the middle is 480 + 65 = 545 and the strike falls within 150 of (545, 480).
                // A standing player has no direction, so the division is skipped.
                const float lead = 50.0f * k.delay;
                const float cx = 480 + (speed > 0 ? row.vx / speed * lead : 0);
                const float cy = 480 + (speed > 0 ? row.vy / speed * lead : 0);
                EXPECT_LE(Distance2(k.centre, cx, cy), 150.0f + 1e-3f);
                EXPECT_GE(k.delay, 1.205f);
                EXPECT_LE(k.delay, 1.455f);
                EXPECT_EQ(k.radius, 120.0f);
                EXPECT_EQ(k.damage, 80.0f);
                EXPECT_LE(k.beepDelay, 0.14285715f);
            }
        }
        stage->DeleteStageObject(killer);
    }
}

TEST_F(AreaKillers, EachStrikeBeepsOnceThenExplodesOnce) {
    PlayerAt(480, 480);
    Actor* killer = Killer();
    killer->parameters.ai->OnCommand(killer, "attack", "0");
    AreaKillerState* s = ActorAIAreaKiller::StateOf(killer);
    // A strike with the update that made it and what was heard of it since. Events do not say
    // which strike they belong to, so the exact centre is used to match them.
    struct Tracked {
        float x, y;
        int created;
        int beeps = 0, beepAt = -1, blasts = 0, blastAt = -1;
    };
    std::vector<Tracked> strikes;
    auto same = [](const Tracked& t, const float at[3]) { return t.x == at[0] && t.y == at[1]; };
    for (int i = 0; i < s->strikes.Count(); ++i)
        strikes.push_back({s->strikes[i].centre[0], s->strikes[i].centre[1], 0});
    for (int update = 1; update <= 300; ++update) {
        const size_t before = s_events.size();
        Step(killer);
        EXPECT_LE(s->strikes.Count(), 6);
        for (size_t e = before; e < s_events.size(); ++e) {
            const WorldEvent& ev = s_events[e];
            for (Tracked& t : strikes) {
                if (!same(t, ev.at)) continue;
                if (ev.what == "sound") {
                    ++t.beeps;
                    t.beepAt = update;
                    EXPECT_EQ(ev.name, "sfx/proximity_mine_beep");
                    EXPECT_EQ(ev.kind, 5);
                } else if (ev.what == "blast") {
                    ++t.blasts;
                    t.blastAt = update;
                    EXPECT_EQ(ev.radius, 120.0f);
                    EXPECT_EQ(ev.damage, 80.0f);
                    EXPECT_EQ(ev.source, killer);
                }
            }
        }
        // Strikes made in this update, not seen before.
        for (int i = 0; i < s->strikes.Count(); ++i) {
            // A new strike is noted after the events of its update have been read, with that
            // update's number as its start.
            bool known = false;
            for (const Tracked& t : strikes) known = known || same(t, s->strikes[i].centre);
            if (!known) strikes.push_back({s->strikes[i].centre[0], s->strikes[i].centre[1], update});
        }
    }
    // Without enough strikes the checks below would pass on an empty list.
    ASSERT_GE(strikes.size(), 10u);
    for (const Tracked& t : strikes) {
        // A strike made after update 252 may still be waiting when the run ends at 300, as a blast
        // can take 47 updates.
        if (t.created > 300 - 48) continue;
        EXPECT_EQ(t.beeps, 1);
        EXPECT_EQ(t.blasts, 1);
        EXPECT_GE(t.beepAt - t.created, 1);
        EXPECT_LE(t.beepAt - t.created, 6);
        // The delay lies between 1.205 and 1.455 seconds: 1.205 * 32 = 38.6 gives at least 39
        // updates, and 1.455 * 32 = 46.6 at most 47.
        EXPECT_GE(t.blastAt - t.created, 39);
        EXPECT_LE(t.blastAt - t.created, 47);
        EXPECT_LT(t.beepAt, t.blastAt);
    }
}

TEST_F(AreaKillers, NoStrikeOverAPit) {
    PlayerAt(480, 480);
    for (int cx = 5; cx < 8; ++cx) MakePitColumn(cx);
    Actor* killer = Killer(false);
    AreaKillerState* s = ActorAIAreaKiller::StateOf(killer);
    int made = 0;
    // A single wave could miss the pit by chance, hence a hundred; the total is checked at the end
    // because a killer that made no strikes would pass too.
    for (int wave = 0; wave < 100; ++wave) {
        s->strikes.Clear();
        killer->parameters.ai->OnCommand(killer, "attack", "0");
        made += s->strikes.Count();
        for (int i = 0; i < s->strikes.Count(); ++i) EXPECT_EQ(stage->GetFallDepthAt(s->strikes[i].centre), 0.0f);
    }
    EXPECT_GT(made, 0);
}

TEST_F(AreaKillers, CommandValuesAreClamped) {
    PlayerAt(480, 480);
    Actor* killer = Killer(false);
    AreaKillerState* s = ActorAIAreaKiller::StateOf(killer);
    // The rows run in order on one killer, so each shows the values left by those before it: the
    // damage of 40 set in the third row holds through the attacks, and the 0.5 seconds last into
    // the row after. Values that are negative, not finite or not a number become 0; 1e30 is finite
    // and is kept.
    struct Row {
        const char* name;
        const char* value;
        float attackTime;
        float damage;
    } rows[] = {{"set_damage", "-5", 5.0f, 0.0f}, {"set_damage", "nan", 5.0f, 0.0f}, {"set_damage", "40", 5.0f, 40.0f},
                {"attack", "nan", 0.0f, 40.0f},   {"attack", "-3", 0.0f, 40.0f},     {"attack", "1e99", 0.0f, 40.0f},
                {"attack", "abc", 0.0f, 40.0f},   {"attack", "0.5", 0.5f, 40.0f},    {"set_damage", "inf", 0.5f, 0.0f},
                {"attack", "1e30", 1e30f, 0.0f}};
    for (const Row& row : rows) {
        s->strikes.Clear();
        killer->parameters.ai->OnCommand(killer, row.name, row.value);
        EXPECT_EQ(s->attackTime, row.attackTime) << row.name << " " << row.value;
        EXPECT_EQ(s->strikeDamage, row.damage) << row.name << " " << row.value;
        for (int i = 0; i < s->strikes.Count(); ++i) {
            EXPECT_TRUE(std::isfinite(s->strikes[i].centre[0])) << row.value;
            EXPECT_EQ(s->strikes[i].damage, row.damage);
        }
    }
    killer->parameters.ai->OnCommand(killer, "other", "1");
    killer->parameters.ai->OnCommand(killer, nullptr, "1");
}

TEST_F(AreaKillers, HackTogglesWavesButPendingStrikesExplode) {
    PlayerAt(480, 480);
    Actor* killer = Killer();
    AreaKillerState* s = ActorAIAreaKiller::StateOf(killer);
    killer->parameters.ai->OnCommand(killer, "attack", "0");
    const int pending = s->strikes.Count();
    ASSERT_GT(pending, 0);
    Hack(killer);
    EXPECT_FALSE(s->active);
    // 60 updates outlast the longest delay of 47, so whatever was pending has exploded; the blast
    // count shows that no wave was added meanwhile.
    Step(killer, 60);
    EXPECT_EQ(s->strikes.Count(), 0);
    EXPECT_EQ((int)Events("blast").size(), pending);
    Hack(killer);
    EXPECT_TRUE(s->active);
    Step(killer, 40);
    // New strikes may have exploded already or still be waiting, so both are counted together.
    EXPECT_GT(s->strikes.Count() + (int)Events("blast").size(), pending);
}

TEST_F(AreaKillers, NoPlayersNoStrikes) {
    Actor* killer = Killer();
    AreaKillerState* s = ActorAIAreaKiller::StateOf(killer);
    Step(killer);
    EXPECT_EQ(s->strikes.Count(), 0);
    // The timer starts over although there was nobody to strike, so the wave is spent rather than
    // kept for the first player who appears.
    EXPECT_EQ(s->waveTimer, 0.0f);
    // A dead player is no target either.
    PlayerAt(480, 480)->hitPoints = 0.0f;
    killer->parameters.ai->OnCommand(killer, "attack", "0");
    EXPECT_EQ(s->strikes.Count(), 0);
}

TEST_F(AreaKillers, ABlastThatDeletesTheKillerEndsItsUpdate) {
    PlayerAt(480, 480);
    Actor* killer = Killer(false);
    AreaKillerState* s = ActorAIAreaKiller::StateOf(killer);
    for (int i = 0; i < 4; ++i) killer->parameters.ai->OnCommand(killer, "attack", "0");
    ASSERT_GE(s->strikes.Count(), 2);
    // 0.01 is less than a step of 0.031, so every strike is due in the same update. The first
    // blast deletes the killer, and the update must then leave the remaining strikes and the state
    // alone; `s` is not to be used after the step either.
    for (int i = 0; i < s->strikes.Count(); ++i) s->strikes[i].timeLeft = 0.01f;
    struct Deleting {
        static void Blast(Actor*, const float*, float, float) { DeleteDoomed(); }
    };
    const LogicDeviceWatcher deleting = {Deleting::Blast, nullptr, nullptr, nullptr};
    SetLogicDeviceWatcher(&deleting);
    g_doomed.Set(killer);
    ActorHandle handle(killer);
    Step(killer);
    EXPECT_EQ(handle.Get(), nullptr);
}

}  // namespace
