// One actor of each turret, drone and kamikaze type among a player dummy and a grunt for up to 75 steps (while the
// input lasts: each input is cheap, so that the sanitized fuzzer runs thousands a minute), with key values (of the
// right and the wrong type, links to itself and to deleted objects), attribute numbers and commands from the input (up
// to a thousand in one step), uses, held use keys and owners and targets deleted mid-step. Positions, flying heights
// and scales stay finite and no action stack grows past its cap.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "CombatScenario.h"
#include "FuzzSupport.h"
#include "actors/AIHelpers.h"
#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/CombatServices.h"
#include "actors/SkinnedActorStates.h"
#include "ai/TurretDroneStates.h"
#include "stage/GameInterfaces.h"
#include "stage/KeyValueStore.h"
#include "stage/Stage.h"

namespace {

// One actor of each entry is placed per input, in this order, and the index also sets its x
// position.
const char* const kTypes[] = {
    "actors/test/auto-turret.xml",  "actors/test/auto-turret-locked.xml", "actors/test/auto-turret-bare.xml",
    "actors/enemy-wall-turret.xml", "actors/test/attack-drone.xml",       "actors/companion-drone.xml",
    "actors/test/enemy-drone.xml",  "actors/test/kamikaze.xml",           "actors/test/auto-turret-rocket.xml"};
const int kTypeCount = sizeof kTypes / sizeof kTypes[0];
const char* const kKeys[] = {"indestructible", "disabled_at_start", "hack_time", "start_automatically", "link"};
const char* const kCommands[] = {
    "hack", "console_hacked", "disable",          "set_flying_height",     "set_damage_multiplier",
    "stun", "clear",          "hacking_finished", "read_keyvalue_storage", ""};
const int kCommandCount = sizeof kCommands / sizeof kCommands[0];
// Text for commands and string keys: not-a-number, infinities, plain numbers, a word and nothing.
// 1e39 is beyond the range of a float, whose maximum is about 3.4e38.
const char* const kValues[] = {"nan", "-1", "1e39", "abc", "inf", "0", "0.5", "2", "-1e39", ""};
const float kStep = 1.0f / 30.0f;
// Two and a half seconds: one and a half past the test types' one-second rise, to aim, fire and chase.
const int kSteps = 75;

// Byte gives 0 past the end, which makes Number give NAN there. A setup cut short by a small input
// therefore still completes, with the same values each time.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at;
    bool More() const { return at < size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    // Case 6 to 9 read a second byte and give 0 to 15.9375 in sixteenths: bytes 17 and 40 make
    // 2.5. The other cases use one byte.
    float Number() {
        switch (Byte() % 10) {
            case 0:
                return NAN;
            case 1:
                return -1.0f;
            case 2:
                return 1e30f;
            case 3:
                return INFINITY;
            case 4:
                return 0.0f;
            case 5:
                return -INFINITY;
            default:
                return (float)Byte() / 16.0f;
        }
    }
};

// Answers the game's questions from this input's values while g_cindervale_game points at it. The
// player is kept as a handle, so once that actor is deleted there are no players rather than a
// stale pointer.
class FuzzGame : public CindervaleGameInterface {
public:
    int GetNumberOfPlayers() override { return player.Get() ? 1 : 0; }
    bool GetPlayer(int index, GamePlayerRecord* out) override {
        if (index != 0 || !player.Get()) return false;
        *out = GamePlayerRecord{player.Get(), 0.0f, {0.0f, 0.0f, 0.0f}};
        return true;
    }
    // Ignores which player and which action is asked about: one flag, set anew at each step,
    // stands for all of them.
    bool IsPlayerActionDown(int, int) override { return useHeld; }
    // Bonus and factor come from Number, so they may be NAN, infinite or negative, and the call
    // still reports success.
    bool GetPlayerUpgradeBonuses(Actor*, float* healthBonus, float* damageFactor) override {
        *healthBonus = bonus;
        *damageFactor = factor;
        return true;
    }
    ActorHandle player;
    bool useHeld = false;
    float bonus = 0.0f;
    float factor = 1.0f;
};

// Name and type are chosen independently, so a key may get a value of the wrong type, such as
// hack_time as a boolean or link as a string. A reference goes either to the actor itself or to
// other.
void SetKey(Actor* actor, Reader& in, StageObject* other) {
    KeyValueStore* kv = actor->key_values;
    if (!kv) return;
    const char* name = kKeys[in.Byte() % 5];
    switch (in.Byte() % 4) {
        case 0:
            kv->SetBoolean(name, in.Byte() % 2);
            break;
        case 1:
            kv->SetFloat(name, in.Number());
            break;
        case 2:
            kv->SetString(name, kValues[in.Byte() % 10]);
            break;
        default:
            kv->SetStageObjectReference(name, in.Byte() % 2 ? static_cast<StageObject*>(actor) : other);
            break;
    }
}

// Writes up to three numbers. The same field can be picked twice, in which case the last write
// stays. An actor without attribute data returns before any byte is read, which shifts what the
// following reads get.
void Scramble(Actor* actor, Reader& in) {
    CindervaleActorAttributesData* a = CindervaleActorAttributesData::Of(actor);
    if (!a) return;
    float* numbers[] = {&a->reaction_time, &a->reaction_delay,   &a->field_of_vision, &a->rise_time,
                        &a->wander_radius, &a->explosion_damage, &a->explosion_range};
    int count = in.Byte() % 4;
    for (int i = 0; i < count; ++i) *numbers[in.Byte() % 7] = in.Number();
    if (in.Byte() % 2) a->hacker_required = !a->hacker_required;
}

// Position and scale are checked for every actor, the rest only where there is an AI state. Each
// conversion below gives null for a state of another kind, so an actor is tested only on the
// fields its own kind has.
void Check(Stage* stage) {
    for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
        const Actor* actor = static_cast<const Actor*>(stage->GetActorByIndex(i));
        const float* p = actor->transform.node.world_position;
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) abort();
        if (!std::isfinite(actor->transform.node.scale)) abort();
        CindervaleAIState* s = actor->GetCindervaleState();
        if (!s) continue;
        if (s->actionStack.Count() > 32) abort();
        if (DroneAnimationState* d = AsDroneAnimationState(actor->aiState))
            if (!std::isfinite(d->baseHeight)) abort();
        if (KamikazeAnimationState* k = AsKamikazeAnimationState(actor->aiState))
            if (!std::isfinite(k->height) || !std::isfinite(k->baseHeight)) abort();
        if (AutoTurretState* t = ActorAIState::AsAutoTurretState(actor->aiState))
            if (!std::isfinite(t->hackProgress) || !std::isfinite(t->laserHit[0])) abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!StartHeadlessCombatWorld(std::string(VQ_FIXTURE_DATA_DIR) + "/base")) return 0;
    if (size < 4) return 0;
    Reader in{data, size, 0};
    srand(in.Byte());
    FuzzGame game;
    game.bonus = in.Number();
    game.factor = in.Number();
    // game lives on this function's stack, so the earlier pointer has to be put back on every way
    // out from here on.
    CindervaleGameInterface* previousGame = g_cindervale_game;
    g_cindervale_game = &game;
    CindervaleGameServices::Reset();
    // Kept outside the stage, so both exits below clear it; otherwise the next input would start
    // with this one's choice.
    LoadoutModifiers::Set("HACKING_TOOL", in.Byte() % 2);
    Stage* stage = OpenPlainFuzzStage(16, 12);
    if (!stage) {
        LoadoutModifiers::Clear();
        g_cindervale_game = previousGame;
        return 0;
    }

    const float playerAt[3] = {300.0f, 360.0f, 0.0f}, gruntAt[3] = {700.0f, 200.0f, 0.0f};
    Actor* player = stage->CreateActor(ActorType::Get("actors/test/player-dummy.xml", 1), playerAt, 1, 0.0f);
    // Held as a handle because the steps below may kill or delete the grunt, and it is looked up
    // again at each use.
    ActorHandle grunt(stage->CreateActor(ActorType::Get("actors/test/grunt.xml", 1), gruntAt, 1, 3.1415927f));
    MarkAsPlayer(player);
    game.player.Set(player);
    // A stage object deleted before the game starts: links to it lead nowhere.
    const float goneAt[3] = {100.0f, 100.0f, 0.0f};
    StageObject* gone = stage->CreateActor(ActorType::Get("actors/test/target-50.xml", 1), goneAt, 1, 0.0f);
    std::vector<ActorHandle> actors;
    for (int i = 0; i < kTypeCount; ++i) {
        // Devices stand 90 apart in x, with one of eight y positions: the third one with byte 5 is
        // at 300, 440. The angle runs from 0 to 6.375, slightly more than a full turn in radians.
        float at[3] = {120.0f + 90.0f * (float)i, 240.0f + 40.0f * (float)(in.Byte() % 8), 0.0f};
        Actor* actor = stage->CreateActor(ActorType::Get(kTypes[i], 1), at, 1, (float)in.Byte() / 40.0f);
        if (!actor) continue;
        // The player owns the device for two remainders in three, the grunt for the third.
        actor->ownerHandle.Set(in.Byte() % 3 ? player : grunt.Get());
        int keys = in.Byte() % 4;
        for (int k = 0; k < keys; ++k) SetKey(actor, in, gone);
        Scramble(actor, in);
        actors.emplace_back(actor);
    }
    // Must come after the loop, because SetKey needs the object to exist when it stores the link,
    // and before StartGame, so that the game starts with those links already broken.
    if (gone) stage->DeleteStageObject(gone);
    stage->StartGame();

    // Unlike a run with a fixed length, this ends with the input, so the step count grows with the
    // bytes given, up to kSteps.
    for (int step = 0; step < kSteps && in.More(); ++step) {
        game.useHeld = in.Byte() % 2;
        int ops = in.More() ? in.Byte() % 4 : 0;
        for (int op = 0; op < ops; ++op) {
            if (actors.empty()) break;
            // Looked up for each operation, since an earlier one in the same step may have ended
            // the actor.
            Actor* target = actors[in.Byte() % actors.size()].Get();
            if (!target || !target->parameters.ai) continue;
            uint8_t kind = in.Byte();
            // Tested before the general case, which would otherwise take 0xfe and 0xfd as ordinary
            // commands. Both tables have ten entries, so the flood repeats ten fixed pairs a
            // hundred times each, for example set_flying_height with abc. The AI pointer is
            // checked again before each command.
            if (kind == 0xfe) {
                // A thousand commands in one step.
                for (int k = 0; k < 1000 && target->parameters.ai; ++k)
                    target->parameters.ai->OnCommand(target, kCommands[k % kCommandCount], kValues[k % 10]);
                continue;
            }
            if (kind == 0xfd) {
                if (Actor* user = game.player.Get()) target->parameters.ai->OnUsedByActor(target, user);
                continue;
            }
            // The lowest bit of kind picks a listed text or a printed number, and the remaining
            // bits pick the command: 6 and 7 both send set_flying_height, 6 with a number and 7
            // with a text.
            char value[32];
            if (kind % 2)
                snprintf(value, sizeof value, "%s", kValues[in.Byte() % 10]);
            else
                snprintf(value, sizeof value, "%g", (double)in.Number());
            target->parameters.ai->OnCommand(target, kCommands[kind / 2 % kCommandCount], value);
        }
        // Now and then an owner, a target or a device goes.
        if (in.More() && in.Byte() == 0xff) {
            // The remainder picks the victim and the top bit how it goes: 0x81 is 129, divisible
            // by 3, so the player is deleted, while 0x02 kills one of the devices.
            uint8_t which = in.Byte();
            Actor* victim = which % 3 == 0   ? game.player.Get()
                            : which % 3 == 1 ? grunt.Get()
                            : actors.empty() ? nullptr
                                             : actors[in.Byte() % actors.size()].Get();
            if (victim) {
                if (which & 0x80)
                    stage->DeleteStageObject(victim);
                else
                    stage->KillActor(victim);
            }
        }
        // Done before each Update and for every actor, including those spawned since the last
        // step, so that all of them enter it awake and marked as seen at the current time.
        for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
            Actor* a = static_cast<Actor*>(stage->GetActorByIndex(i));
            a->lastVisibleTime = (int32_t)stage->GetTime();
            a->awake = true;
        }
        stage->Update(kStep);
        Check(stage);
    }
    LoadoutModifiers::Clear();
    // The game pointer is restored only after this, so game is still there to answer if the
    // cleanup asks it anything.
    EndFuzzInput();
    g_cindervale_game = previousGame;
    return 0;
}
