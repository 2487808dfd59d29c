// Random arenas, damage, commands, explosions, fire trails, stabs, conversions and deletions:
// never a crash, and every handle the fuzzer keeps either resolves to a live actor with a type or
// is null. The bytes are read as a small program (see Op below).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "CombatScenario.h"
#include "FuzzSupport.h"
#include "actors/AIHelpers.h"
#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "actors/CombatServices.h"
#include "actors/Explosions.h"
#include "stage/GameCamera.h"
#include "stage/GroundTile.h"
#include "stage/Stage.h"

namespace {

// Input bytes select entries by remainder, so adding or reordering types changes what a saved
// input does.
const char* const kTypes[] = {
    "actors/arena-enemy.xml",         "actors/arena-player.xml",
    "actors/barrel-explosive.xml",    "actors/wall-concrete.xml",
    "actors/wall-broken-inner.xml",   "actors/door-sliding-destructible.xml",
    "actors/crate-wood.xml",          "actors/fire.xml",
    "actors/projectile-shrapnel.xml",
};
const int kTypeCount = sizeof kTypes / sizeof kTypes[0];
// The command operation picks with a remainder of 6, which has to match the number of names here.
const char* const kCommands[] = {"stun", "disorient", "trigger", "read_keyvalue_storage", "hack", "spawn_died"};

// Reads the input from front to back. Past the end Byte gives 0 and the position stays put, so a
// short input still runs to completion.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at;
    bool More() const { return at < size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    // Covers 0 to 1 with both ends included, so a byte of 255 places something exactly on the far
    // edge of the stage.
    float Unit() { return Byte() / 255.0f; }
    // Mostly ordinary amounts, sometimes extreme or not a number.
    float Amount() {
        // Remainders 0 to 3 give the extreme values; the rest give twice the byte. For example 16
        // gives NaN, 20 gives 40, and 17 reads one more byte and negates it.
        uint8_t b = Byte();
        switch (b % 16) {
            case 0:
                return NAN;
            case 1:
                return -(float)Byte();
            case 2:
                return 1e30f;
            case 3:
                return INFINITY;
            default:
                return (float)b * 2.0f;
        }
    }
};

// A handle to a deleted actor is expected to give null. Anything else must be a live actor with a
// serial number and a type.
void CheckHandle(const ActorHandle& handle) {
    Actor* actor = handle.Get();
    if (actor && (actor->serial_number == 0 || !actor->type)) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!StartHeadlessCombatWorld(std::string(VQ_FIXTURE_DATA_DIR) + "/base")) return 0;
    if (size < 3) return 0;
    Reader in{data, size, 0};
    // Seeded from the input, so code that uses rand() behaves the same when the input is replayed.
    srand(in.Byte());
    CindervaleGameServices::Reset();
    LoadShrapnelActorType(CindervaleGameServices::GetShrapnelTypeHolder());
    Stage* stage = SharedFuzzStage();
    // Between 4 and 19 tiles wide and 4 and 15 high.
    const int width = 4 + in.Byte() % 16, height = 4 + in.Byte() % 12;
    if (!stage->Init(width, height, 60)) {
        EndFuzzInput();
        return 0;
    }
    stage->active = true;
    // Static, so the tile type is added once per process and not once per input.
    static GroundTileType* tile = GroundTileType::Add("ground", nullptr, nullptr);
    // Bytes divisible by 8 leave a hole in the floor. Once the input has run out each byte is 0,
    // so the remaining cells stay empty.
    for (int i = 0; i < width * height; ++i) stage->cells[i].tile.tile = in.Byte() % 8 ? tile : nullptr;
    // Handles and not pointers, since later operations may delete these actors.
    std::vector<ActorHandle> actors;
    const int count = in.Byte() % 24;
    for (int i = 0; i < count; ++i) {
        ActorType* type = ActorType::Get(kTypes[in.Byte() % kTypeCount], 1);
        float at[3] = {in.Unit() * width * 60.0f, in.Unit() * height * 60.0f, 0.0f};
        Actor* actor = stage->CreateActor(type, at, 1, in.Unit() * 6.2831853f);
        if (!actor) continue;
        if (in.Byte() % 5 == 0) MarkAsPlayer(actor);
        actors.push_back(ActorHandle(actor));
    }
    CindervaleGameServices::SetLevelTimeOverride(in.Byte() % 2 ? 5000 : 0);
    stage->StartGame();
    // Gives null when no actor was created or the chosen one has since been deleted, so the
    // operations below are also tried with null actors. An empty list uses up no byte.
    auto pick = [&]() -> Actor* { return actors.empty() ? nullptr : actors[in.Byte() % actors.size()].Get(); };
    // At most 64 operations, fewer when the bytes run out, which bounds the time one input takes.
    for (int op = 0; op < 64 && in.More(); ++op) {
        switch (in.Byte() % 10) {
            case 0:
                stage->DealDamage(pick(), pick(), in.Byte() % 14, in.Amount());
                break;
            case 1: {
                Actor* actor = pick();
                if (actor && actor->parameters.ai) {
                    char value[32];
                    // Extreme amounts reach the command as text, such as "nan" or "1e+30", so its
                    // number parsing is tested too.
                    snprintf(value, sizeof value, "%g", (double)in.Amount());
                    actor->parameters.ai->OnCommand(actor, kCommands[in.Byte() % 6], value);
                }
                break;
            }
            case 2: {
                // One byte value in four lifts the centre 5 units off the floor.
                float c[3] = {in.Unit() * width * 60.0f, in.Unit() * height * 60.0f, in.Byte() % 4 == 0 ? 5.0f : 0.0f};
                SpawnExplosion(CindervaleGameServices::GetShrapnelTypeHolder(), in.Byte() % 2, in.Byte() % 2,
                               in.Byte() % 8, GameCamera::Get(), pick(), pick(), pick(), c, in.Amount(), in.Amount(),
                               in.Byte() % 3 == 0 ? in.Amount() : 0.0f);
                break;
            }
            case 3: {
                float c[3] = {in.Unit() * width * 60.0f, in.Unit() * height * 60.0f, 0.0f};
                AIHelpers::SpawnFireTrailOfFire(c, pick(), pick(), in.Amount());
                break;
            }
            case 4:
                AIHelpers::MeleeStab(pick(), pick(), in.Unit() * 4.0f);
                break;
            case 5:
                AIHelpers::TryConvertEnemy(pick(), pick());
                break;
            case 6:
                AIHelpers::TryTakeTarget(pick(), pick(), in.Byte() % 2, 1);
                break;
            case 7: {
                Actor* actor = pick();
                // The handle stays in the list, so later operations may pick the deleted actor and
                // must cope with null.
                if (actor) stage->DeleteStageObject(actor);
                break;
            }
            case 8: {
                Actor* actor = pick();
                if (actor && actor->weapon && actor->parameters.ai)
                    actor->parameters.ai->FireWeapon(actor, actor->weapon);
                break;
            }
            default: {
                int steps = 1 + in.Byte() % 8;
                // One to eight steps of a thirtieth of a second.
                for (int s = 0; s < steps; ++s) {
                    // Repeated before each step, because the step before may have created actors
                    // or changed these fields.
                    for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
                        Actor* actor = static_cast<Actor*>(stage->GetActorByIndex(i));
                        actor->lastVisibleTime = (int32_t)stage->GetTime();
                        actor->awake = true;
                    }
                    stage->Update(1.0f / 30.0f);
                }
                break;
            }
        }
        // Checked after each operation, so a bad handle is caught right behind the operation that
        // caused it. The targets and owners of the actors on stage are checked too, including
        // actors the fuzzer did not create itself.
        for (const ActorHandle& handle : actors) CheckHandle(handle);
        for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
            Actor* actor = static_cast<Actor*>(stage->GetActorByIndex(i));
            CheckHandle(actor->targetHandle);
            CheckHandle(actor->ownerHandle);
        }
    }
    // Also called when the stage cannot be initialised, so both ways out after the stage is
    // obtained end the input alike.
    EndFuzzInput();
    return 0;
}
