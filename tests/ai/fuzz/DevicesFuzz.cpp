// A device of each kind (barrel, terminal, cryocask with a sleeper, interactive prop, screen) with
// key values, attribute numbers, uses, damage, commands and deletions from the input, among a
// player dummy, run for 300 steps: hit points stay finite and no living actor is at 0 or below.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "CombatScenario.h"
#include "FuzzSupport.h"
#include "actors/AIHelpers.h"
#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/CindervaleActorAI.h"
#include "actors/CombatServices.h"
#include "stage/KeyValue.h"
#include "stage/KeyValueStore.h"
#include "stage/Stage.h"

namespace {

// Entry t is placed at x = 150 + 120 * t, so the five stand in a row from 150 to 630. kTypeCount
// is written by hand and must follow the list.
const char* const kTypes[] = {"actors/test/barrel.xml", "actors/test/terminal.xml", "actors/test/cryocask.xml",
                              "actors/test/story-device.xml", "actors/test/monitor.xml"};
const int kTypeCount = 5;
// Picked with a literal 8, and kKeys below with a literal 10; keep those numbers in step with the
// lists.
const char* const kCommands[] = {"hack",    "trigger",     "clear",         "stun",
                                 "disable", "game_paused", "game_unpaused", "should_send_hack"};
const char* const kKeys[] = {
    "hack_time",      "sleeper_type",     "auto_wake",      "action",       "screen_to_push",
    "story_sequence", "disarm_explosive", "indestructible", "is_one_timer", "remove_after_interaction"};

// Two kinds in five give a fixed name, one gives 1024 characters and the others at most 39. Once
// the input is spent, a text already begun is filled up with spaces (32 + 0), and a new one is the
// sleeper's path, since kind is then 0.
std::string Text(FuzzInput* in) {
    uint8_t kind = in->Byte();
    if (kind % 5 == 0) return "actors/test/grunt-sleeper.xml";
    if (kind % 5 == 1) return "push_screen";
    int length = (kind % 5 == 2) ? 1024 : in->Byte() % 40;
    std::string text;
    for (int i = 0; i < length; ++i) text += (char)(32 + in->Byte() % 95);
    return text;
}

void Check(Stage* stage) {
    for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
        Actor* actor = static_cast<Actor*>(stage->GetActorByIndex(i));
        // Tested first so that the check below deals only with finite numbers. The type's name is
        // printed because the abort alone would not tell which device broke the rule.
        if (!std::isfinite(actor->hitPoints)) {
            fprintf(stderr, "%s at %g hit points\n", actor->type ? actor->type->name.Get() : "?",
                    (double)actor->hitPoints);
            abort();
        }
        // Exactly 0 fails as well: an actor whose life state is still 1 must have more than 0 hit
        // points. Projectiles are exempt.
        if (actor->lifeState == 1 && !(actor->hitPoints > 0.0f) && !(actor->flags & ACTOR_FLAG_PROJECTILE)) {
            fprintf(stderr, "%s living at %g hit points\n", actor->type ? actor->type->name.Get() : "?",
                    (double)actor->hitPoints);
            abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!StartHeadlessCombatWorld(std::string(VQ_FIXTURE_DATA_DIR) + "/base")) return 0;
    if (size < 4) return 0;
    FuzzInput in{data, size, 0};
    srand(in.Byte());
    CindervaleGameServices::Reset();
    // The pathfinder may be the one left by the previous input. CloseFuzzStage at the end puts it
    // aside again, provided this input caused no update requests.
    Stage* stage = OpenFlatFuzzStage(16, 12);
    if (!stage) return 0;

    const float playerAt[3] = {700.0f, 400.0f, 0.0f}, targetAt[3] = {200.0f, 500.0f, 0.0f};
    Actor* player = stage->CreateActor(ActorType::Get("actors/test/player-dummy.xml", 1), playerAt, 1, 0.0f);
    // Made before the devices because each device's "target" key refers to it. It is not in the
    // devices array, so the operations below never pick it as the device to act on.
    Actor* target = stage->CreateActor(ActorType::Get("actors/test/barrel.xml", 1), targetAt, 1, 0.0f);
    MarkAsPlayer(player);
    ActorHandle devices[kTypeCount];
    for (int t = 0; t < kTypeCount; ++t) {
        const float at[3] = {150.0f + 120.0f * (float)t, 200.0f, 0.0f};
        // The turn runs from 0 to 6.375 radians (255 / 40), slightly more than a full circle.
        Actor* device = stage->CreateActor(ActorType::Get(kTypes[t], 1), at, 1, (float)in.Byte() / 40.0f);
        if (!device) continue;
        devices[t].Set(device);
        if (device->key_values) {
            device->key_values->SetStageObjectReference("target", target);
            int keys = in.Byte() % 5;
            for (int k = 0; k < keys; ++k) {
                const char* key = kKeys[in.Byte() % 10];
                // Read before the kind of value is known, so its bytes are used up even when a
                // boolean or a number is stored.
                std::string text = Text(&in);
                switch (in.Byte() % 3) {
                    case 0:
                        device->key_values->SetBoolean(key, in.Byte() % 2);
                        break;
                    case 1:
                        device->key_values->SetFloat(key, in.Number());
                        break;
                    default:
                        device->key_values->SetString(key, text.c_str());
                        break;
                }
            }
        }
        if (CindervaleActorAttributesData* a = CindervaleActorAttributesData::Of(device)) {
            // Pointers to the fields themselves, so the loop below writes straight into the
            // device's attributes. A field may be drawn twice, and the last number then stands.
            float* numbers[] = {&a->self_destruct_health_threshold, &a->self_destruct_time_in_seconds,
                                &a->explosion_damage, &a->explosion_range};
            int count = in.Byte() % 5;
            for (int i = 0; i < count; ++i) *numbers[in.Byte() % 4] = in.Number();
        }
    }
    stage->StartGame();
    for (int step = 0; step < 300; ++step) {
        int ops = in.More() ? in.Byte() % 4 : 0;
        for (int op = 0; op < ops; ++op) {
            // Get gives null for a slot that was never filled or whose device has been deleted;
            // the operation is then skipped.
            Actor* device = devices[in.Byte() % kTypeCount].Get();
            if (!device || !device->parameters.ai) continue;
            uint8_t kind = in.Byte();
            switch (kind % 5) {
                case 0:
                    device->parameters.ai->OnUsedByActor(device, in.Byte() % 2 ? player : target);
                    break;
                case 1:
                    stage->DealDamage(in.Byte() % 2 ? player : target, device, in.Byte() % 16, in.Number());
                    break;
                case 2: {
                    char value[32];
                    // The number is sent as text, so a command can carry "nan", "inf", "-5" or
                    // "1e+30".
                    snprintf(value, sizeof value, "%g", (double)in.Number());
                    // The kind byte decides this too: 7 sends the command once, 12 sends it 1000
                    // times.
                    int repeat = kind % 2 ? 1 : 1000;
                    ActorHandle self(device);
                    const char* command = kCommands[in.Byte() % 8];
                    // The handle is asked again before every repeat because a command may remove
                    // the device; the loop then ends instead of using a stale pointer.
                    for (int r = 0; r < repeat && (device = self.Get()); ++r)
                        device->parameters.ai->OnCommand(device, command, value);
                    break;
                }
                case 3:
                    if (CindervaleActorAI* ai = dynamic_cast<CindervaleActorAI*>(device->parameters.ai)) {
                        const float noise[3] = {0.0f, 0.0f, 0.0f}, direction[2] = {1.0f, 0.0f};
                        ai->OnSoundHeard(device, 2, noise, direction, false, in.Number());
                    }
                    break;
                default:
                    // Deletion needs kind % 5 == 4 and kind % 7 == 0, as with 14 or 49, which
                    // holds for 7 of the 256 byte values. Being rare, it leaves most devices in
                    // play for later operations.
                    if (kind % 7 == 0) stage->DeleteStageObject(device);
                    break;
            }
        }
        // Must come before the update, so that devices far from the player or added in the last
        // step are updated as well.
        WakeAllActors(stage);
        stage->Update(1.0f / 30.0f);
        Check(stage);
    }
    CloseFuzzStage();
    return 0;
}
