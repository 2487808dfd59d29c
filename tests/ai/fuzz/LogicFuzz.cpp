// The logic devices' stage (stages/test/logic.xml) with key values of any type on each device and commands with any
// values from the input, run for up to 300 steps (two seconds past the input's end): every device's text is finite (no
// "nan" or "inf"), its times stay finite and the area killer keeps at most 6 pending strikes.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CombatScenario.h"
#include "FuzzSupport.h"
#include "actors/Actor.h"
#include "actors/CombatServices.h"
#include "ai/ActorAILogicDevices.h"
#include "stage/GameInterfaces.h"
#include "stage/KeyValue.h"
#include "stage/KeyValueStore.h"
#include "stage/Stage.h"

namespace {

// Two seconds of steps.
const int kStepsAfterInput = 60;

// Ids looked up in the loaded stage. The count below follows the table, but a new entry also
// shifts which device the bytes of existing inputs pick.
const char* const kDevices[] = {"timer_a", "timer_b",     "stopwatch", "relay",       "explosive_1",
                                "remover", "explosive_2", "watchdog",  "area_killer", "wall"};
const int kDeviceCount = (int)(sizeof(kDevices) / sizeof(kDevices[0]));
const char* const kKeys[] = {"countdown_timer",
                             "pre_countdown_timer",
                             "start_automatically",
                             "looping",
                             "can_be_stopped",
                             "target_time",
                             "num_unique_signals_required",
                             "radius",
                             "active",
                             "scan_on_hack",
                             "actor_to_scan_for",
                             "continuous_attacks",
                             "is_one_timer",
                             "show_alarm_notification",
                             "watched_1",
                             "link"};
const int kKeyCount = (int)(sizeof(kKeys) / sizeof(kKeys[0]));
// This table and the next are indexed with a written-out % 5 and % 14, which have to follow any
// change in their length.
const char* const kCommands[] = {"hack", "attack", "set_damage", "TriggerStart", "disable"};
// Chosen for conversion and range: 1e99 is beyond a float, 3e38 is just below its limit so that
// doubling it overflows, 3e9 is beyond a 32-bit integer, and 7.9 and -7.9 lose their fraction when
// cut to one.
const char* const kValues[] = {"0",    "1",    "-1",  "nan",  "abc",  "",    "1e30",
                               "-inf", "1e99", "7.9", "3e38", "-7.9", "3e9", "0.01"};
const char* const kNames[] = {"actors/dummy.xml", "actors/none.xml", "//server/share/x.xml", "", "../x.xml"};

// Reading past the end gives zeros, so Number() then gives NAN, its case 0.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at;
    bool More() const { return at < size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    float Number() {
        switch (Byte() % 8) {
            case 0:
                return NAN;
            case 1:
                return -5.0f;
            case 2:
                return 1e30f;
            case 3:
                return INFINITY;
            case 4:
                return 0.0f;
            default:
                // Three of the eight remainders come here and take a second byte, for 0 to about
                // 15.94: bytes 5 and 40 give 2.5.
                return (float)Byte() / 16.0f;
        }
    }
};

// Tells the devices of one player, or of none when the stage has no actor with that id. GetPlayer
// leaves the record untouched when it returns false.
class FuzzGame : public CindervaleGameInterface {
public:
    int GetNumberOfPlayers() override { return player ? 1 : 0; }
    bool GetPlayer(int index, GamePlayerRecord* out) override {
        if (index != 0 || !player) return false;
        *out = GamePlayerRecord{player, 0.0f, {0.0f, 0.0f, 0.0f}};
        return true;
    }
    Actor* player = nullptr;
};

bool Finite(float v) { return std::isfinite(v); }

// Runs after every step over all actors. Each StateOf call below is tested for null, so a device
// is held only to the limits of the states it has.
void Check(Stage* stage) {
    for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
        Actor* actor = static_cast<Actor*>(stage->GetActorByIndex(i));
        LogicState* logic = ActorAIState::AsLogicState(actor->aiState);
        if (!logic) continue;
        const char* text = logic->statusText.Get();
        // The search is for substrings anywhere, so a status text with a word such as "info" in it
        // would also stop the run.
        if (text && (strstr(text, "nan") || strstr(text, "inf"))) abort();
        for (int k = 0; k < logic->pendingSignals.Count(); ++k)
            if (!Finite(logic->pendingSignals[k])) abort();
        if (TimerState* t = ActorAITimer::StateOf(actor))
            if (!Finite(t->timeLeft)) abort();
        if (StopwatchState* w = ActorAIStopwatch::StateOf(actor))
            if (!Finite(w->elapsed)) abort();
        if (LogicExplosiveState* e = ActorAILogicExplosive::StateOf(actor))
            if (!Finite(e->countdown)) abort();
        if (LogicObjectRemoverState* r = ActorAILogicObjectRemover::StateOf(actor))
            if (!Finite(r->delayLeft)) abort();
        if (AreaKillerState* k = ActorAIAreaKiller::StateOf(actor)) {
            // Six strikes still pass and a seventh aborts. The count is tested before the loop
            // below looks at each strike's time and the first two coordinates of its centre.
            if (k->strikes.Count() > 6 || !Finite(k->attackTime) || !Finite(k->strikeDamage)) abort();
            for (int s = 0; s < k->strikes.Count(); ++s)
                if (!Finite(k->strikes[s].timeLeft) || !Finite(k->strikes[s].centre[0]) ||
                    !Finite(k->strikes[s].centre[1]))
                    abort();
        }
    }
}

void SetKey(Reader* in, Actor* actor, Actor* other) {
    KeyValueStore* keys = actor ? actor->key_values : nullptr;
    // A device missing from the stage, or one without a store, is passed over before any byte is
    // drawn for the key.
    if (!keys) return;
    const char* key = kKeys[in->Byte() % kKeyCount];
    // Sometimes the declared value goes, so that one of another type takes its name.
    if (in->Byte() % 3 == 0)
        if (KeyValue* old = keys->Find(key)) keys->Remove(old);
    switch (in->Byte() % 5) {
        case 0:
            keys->SetBoolean(key, in->Byte() % 2);
            break;
        case 1:
            keys->SetFloat(key, in->Number());
            break;
        case 2: {
            // The ends matter here: INT32_MIN has no positive counterpart in 32 bits, and
            // 1000000000 fits but three times it does not.
            const int32_t integers[] = {-1, 0, 1, 2, 1000000000, INT32_MIN};
            keys->SetInteger(key, integers[in->Byte() % 6]);
            break;
        }
        case 3:
            // An even byte makes the device refer to itself, so loops of one device are tried as
            // well as links between two.
            keys->SetStageObjectReference(key, in->Byte() % 2 ? other : actor);
            break;
        default:
            keys->SetString(key, kNames[in->Byte() % 5]);
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!StartHeadlessCombatWorld(std::string(VQ_FIXTURE_DATA_DIR) + "/base")) return 0;
    if (size < 4) return 0;
    Reader in{data, size, 0};
    srand(in.Byte());
    CindervaleGameServices::Reset();
    Stage* stage = SharedFuzzStage();
    // A failed load still ends the input through EndFuzzInput, as a full run does.
    if (!stage->Load("stages/test/logic.xml")) {
        EndFuzzInput();
        return 0;
    }
    stage->active = true;
    static FuzzGame game;
    // The game object is static and outlives the input, so its player is taken from the stage just
    // loaded before the global pointer is set to it.
    game.player = stage->GetActorById("player");
    MarkAsPlayer(game.player);
    g_cindervale_game = &game;
    ActorHandle devices[kDeviceCount];
    for (int i = 0; i < kDeviceCount; ++i) devices[i].Set(stage->GetActorById(kDevices[i]));
    // Up to 11 values are written before StartGame, so the devices start with them. The same key
    // may be drawn again for the same device.
    const int keys = in.Byte() % 12;
    for (int k = 0; k < keys; ++k)
        SetKey(&in, devices[in.Byte() % kDeviceCount].Get(), devices[in.Byte() % kDeviceCount].Get());
    stage->StartGame();
    // Up to 300 steps; once the input has run out, two seconds more for what it set off to play out.
    int lastStep = 300;
    for (int step = 0; step < lastStep; ++step) {
        // Input used up by step 30 ends the run at step 90; from step 240 on the limit of 300 is
        // nearer and stays.
        if (!in.More() && lastStep > step + kStepsAfterInput) lastStep = step + kStepsAfterInput;
        const int ops = in.More() ? in.Byte() % 4 : 0;
        for (int op = 0; op < ops; ++op) {
            const ActorHandle target = devices[in.Byte() % kDeviceCount];
            const char* name = kCommands[in.Byte() % 5];
            const char* value = kValues[in.Byte() % 14];
            // Now and then a burst of a thousand, as a device repeating every step.
            const int repeats = in.Byte() % 32 == 0 ? 1000 : 1;
            // The whole burst repeats one command and value. The handle is asked each time,
            // because a command may remove its own device, and the burst then ends.
            for (int r = 0; r < repeats; ++r) {
                Actor* actor = target.Get();
                if (!actor || !actor->parameters.ai) break;
                actor->parameters.ai->OnCommand(actor, name, value);
            }
        }
        // Done again before each step, so actors added during the run are also marked as seen at
        // the current time and awake.
        for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
            Actor* a = static_cast<Actor*>(stage->GetActorByIndex(i));
            a->lastVisibleTime = (int32_t)stage->GetTime();
            a->awake = true;
        }
        stage->Update(1.0f / 30.0f);
        Check(stage);
    }
    // The global pointer is cleared before the input is ended, so nothing asks the game for its
    // player after that.
    g_cindervale_game = nullptr;
    EndFuzzInput();
    return 0;
}
