// Doors, an enemy generator and laser barriers with key values, lock colours, beam ranges, game settings, commands and
// uses from the input, among a player dummy and a soldier, run for up to 300 steps (two seconds past the input's end):
// door amounts stay in [0, 1], the generator's counters at 0 or above and every position, hit point and beam finite.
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
#include "actors/BeamStates.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/CombatServices.h"
#include "actors/CombatStates.h"
#include "actors/NavigationGrid.h"
#include "actors/SkinnedActorStates.h"
#include "stage/GameInterfaces.h"
#include "stage/GroundTile.h"
#include "stage/KeyValueStore.h"
#include "stage/Stage.h"

namespace {

// Two seconds of steps.
const int kStepsAfterInput = 60;

// Drawn with a literal 9, once per device, so one input may hold several of a type and none of
// another.
const char* const kTypes[] = {
    "actors/test/door.xml",       "actors/test/door-red.xml",  "actors/test/door-key7.xml",
    "actors/test/door-unlit.xml", "actors/test/generator.xml", "actors/test/generator-invisible.xml",
    "actors/wall-hatch.xml",      "actors/test/barrier.xml",   "actors/test/barrier-rotating.xml"};
// Drawn with a literal 5, and each command is sent with the value "0".
const char* const kCommands[] = {"hack", "spawn_died", "disable", "trigger", "read_keyvalue_storage"};
const char* const kKeys[] = {"num_keys",
                             "start_as_open",
                             "indestructible",
                             "player_required",
                             "one_way",
                             "collectible_key",
                             "max_spawns_total",
                             "max_living_spawns",
                             "spawn_interval",
                             "start_automatically",
                             "actor_to_spawn",
                             "force_chase",
                             "invisible",
                             "is_rotating",
                             "rotation_speed",
                             "rotation_span",
                             "range",
                             "rotation_direction",
                             "force_spawning_when_invisible"};
const int kKeyCount = (int)(sizeof kKeys / sizeof kKeys[0]);

// Reads the input from front to back and yields 0 for good once it is spent. Since each read
// depends on those before it, a new read in the middle shifts the meaning of all later bytes.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at;
    bool More() const { return at < size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    // Ordinary numbers take a second byte and lie between 0 and 15.9375: 17 then 40 gives 17 % 10
    // = 7, so 40 / 16 = 2.5. A spent input gives NaN.
    float Number() {
        switch (Byte() % 10) {
            case 0:
                return NAN;
            case 1:
                return -5.0f;
            case 2:
                return 1e9f;
            case 3:
                return INFINITY;
            case 4:
                return 0.0f;
            default:
                return (float)Byte() / 16.0f;
        }
    }
    // One byte picks a whole string, so a key that expects an actor's file can be given a usable
    // one, which random letters would hardly ever spell.
    std::string Text() {
        static const char* const texts[] = {
            "", "RED", "abc", "https://example.com/a.xml", "actors/test/grunt.xml", "../../etc/passwd"};
        return texts[Byte() % 6];
    }
};

// The settings the barrier asks for, from the input.
class FuzzGame : public CindervaleGameInterface {
public:
    // With answer set, every setting gets the same value whatever its name, and that value may be
    // NaN or infinite; otherwise callers get their own fallback.
    float GetGameSetting(const char* name, float fallback) override { return answer ? value : fallback; }
    // Nothing is used up and the kind is ignored: with keys at 2, a request for 1 or 2 succeeds
    // however often it is made and one for 3 fails.
    bool UseKeycards(int kind, int count) override { return count <= keys; }
    bool answer = false;
    float value = 0.0f;
    int keys = 0;
};

void Check(Stage* stage) {
    for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
        Actor* actor = static_cast<Actor*>(stage->GetActorByIndex(i));
        const float* p = actor->transform.node.world_position;
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) abort();
        if (!std::isfinite(actor->hitPoints)) abort();
        if (DoorState* d = ActorAIState::AsDoorState(actor->aiState)) {
            // Written as a negated range so that a NaN amount aborts too.
            if (!(d->amount >= 0.0f && d->amount <= 1.0f) || d->num_keys < 0) abort();
        }
        // Spawns are counted up and down during play, so a death counted twice would show here as
        // a negative number of living spawns.
        if (GeneratorState* g = ActorAIState::AsGeneratorState(actor->aiState)) {
            if (g->living_spawns < 0 || g->total_spawns < 0 || !std::isfinite(g->spawn_timer)) abort();
        }
        if (LaserBarrierState* b = ActorAIState::AsLaserBarrierState(actor->aiState)) {
            for (int k = 0; k < b->beams.Count(); ++k) {
                // Every component of every beam's end point is tested, since one bad range or
                // angle is enough to spoil it.
                for (float v : b->beams[k].hit)
                    if (!std::isfinite(v)) abort();
            }
            if (b->numBeams < 1 || b->numBeams > 3) abort();
        }
    }
}

}  // namespace

// Bytes are used in this order: seed, the game's answers, the devices with their attributes and
// keys, then the steps. Inputs under four bytes are turned away before anything is made.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!StartHeadlessCombatWorld(std::string(VQ_FIXTURE_DATA_DIR) + "/base")) return 0;
    if (size < 4) return 0;
    Reader in{data, size, 0};
    srand(in.Byte());
    CindervaleGameServices::Reset();
    static FuzzGame game;
    game.answer = in.Byte() % 2;
    game.value = in.Number();
    game.keys = in.Byte() % 4;
    // Installed before the stage is set up, so that devices asking for settings while they are
    // created already get this input's answers. Each return after this point has to clear the
    // pointer.
    g_cindervale_game = &game;
    Stage* stage = SharedFuzzStage();
    if (!stage->Init(16, 12, 60)) {
        EndFuzzInput();
        g_cindervale_game = nullptr;
        return 0;
    }
    stage->active = true;
    static GroundTileType* tile = GroundTileType::Add("ground", nullptr, nullptr);
    for (int i = 0; i < 16 * 12; ++i) stage->cells[i].tile.tile = tile;
    // Lives on this function's stack while the pathfinder points to it, so the stage has to be
    // emptied before the function returns.
    CindervaleEdgeValidator validator(stage, 1);
    stage->pathfinder = new Pathfinding::Pathfinder();
    stage->pathfinder->SetEdgeValidator(&validator);
    // Built while the stage is still bare ground; the walls and devices are added afterwards.
    stage->pathfinder->Build(stage);
    ActorType* wall = ActorType::Get("actors/wall-concrete.xml", 1);
    // Between 2 and 6 devices, which fit the eight slots; the others stay empty.
    const int count = 2 + in.Byte() % 5;
    ActorHandle devices[8];
    for (int i = 0; i < count; ++i) {
        // Cells run from 2 to 13 across and 2 to 9 down, so the wall placed at cx + 1 reaches
        // column 14 at most and stays inside the 16 by 12 stage.
        const int cx = 2 + in.Byte() % 12, cy = 2 + in.Byte() % 8;
        if (in.Byte() % 2) stage->AddWallTileActor(cx + 1, cy, wall, 1.0f, 0.0f);
        ActorType* type = ActorType::Get(kTypes[in.Byte() % 9], 1);
        Actor* device = type ? stage->AddWallTileActor(cx, cy, type, 1.0f, 4.712389f) : nullptr;
        // A device that could not be made leaves its slot empty and takes no bytes for attributes
        // or keys.
        if (!device) continue;
        devices[i].Set(device);
        if (CindervaleActorAttributesData* a = CindervaleActorAttributesData::Of(device)) {
            // Gives -2 to 253, so negative and very large colours occur: a byte of 0 gives -2 and
            // 9 gives 7.
            if (in.Byte() % 3 == 0) a->color = (int32_t)in.Byte() - 2;
            if (in.Byte() % 3 == 0) a->max_range = in.Number();
        }
        const int keys = in.Byte() % 6;
        // The store is tested in the loop's condition, after the number of keys has been read, so
        // that byte is used up even for a device without one.
        for (int k = 0; k < keys && device->key_values; ++k) {
            const char* key = kKeys[in.Byte() % kKeyCount];
            switch (in.Byte() % 4) {
                case 0:
                    device->key_values->SetBoolean(key, in.Byte() % 2);
                    break;
                case 1:
                    device->key_values->SetFloat(key, in.Number());
                    break;
                case 2:
                    // The number only chooses between two integers and is never converted itself,
                    // as NaN or infinity has no integer value. 1e9 and infinity give 1000000000;
                    // all else, NaN included, gives -5.
                    device->key_values->SetInteger(key, (int32_t)(in.Number() > 1e8f ? 1000000000 : -5));
                    break;
                default:
                    device->key_values->SetString(key, in.Text().c_str());
                    break;
            }
        }
    }
    const float playerAt[3] = {480.0f, 360.0f, 0.0f}, soldierAt[3] = {300.0f, 300.0f, 0.0f};
    Actor* player = stage->CreateActor(ActorType::Get("actors/arena-player.xml", 1), playerAt, 1, 0.0f);
    Actor* soldier = stage->CreateActor(ActorType::Get("actors/test/grunt.xml", 1), soldierAt, 1, 0.0f);
    MarkAsPlayer(player);
    // The player and soldier may be lost during the run, so later steps go through these handles
    // and test the result.
    ActorHandle playerHandle(player), soldierHandle(soldier);
    stage->StartGame();
    // Up to 300 steps; once the input has run out, two seconds more for what it set off to play out.
    int lastStep = 300;
    for (int step = 0; step < lastStep; ++step) {
        // An input spent at step 10 ends the run after step 69: lastStep becomes 70, and later
        // steps fail the test, so it stays there.
        if (!in.More() && lastStep > step + kStepsAfterInput) lastStep = step + kStepsAfterInput;
        const int ops = in.More() ? in.Byte() % 3 : 0;
        for (int op = 0; op < ops; ++op) {
            // The pick covers all eight slots, not just the filled ones; with three devices, slot
            // 5 gives null and the operation does nothing.
            Actor* device = devices[in.Byte() % 8].Get();
            if (!device || !device->parameters.ai) continue;
            const uint8_t kind = in.Byte();
            if (kind % 3 == 0) {
                // The same byte picks the user: 3 means the player and 6 the soldier.
                Actor* user = (kind % 2 ? playerHandle : soldierHandle).Get();
                if (user) device->parameters.ai->OnUsedByActor(device, user);
            } else {
                device->parameters.ai->OnCommand(device, kCommands[in.Byte() % 5], "0");
            }
        }
        // The test for more input matters: a spent input reads as 0, which would pass % 8 == 0 and
        // move the player in every remaining step.
        if (Actor* p = playerHandle.Get(); p && in.More() && in.Byte() % 8 == 0) {
            const float to[3] = {(float)(in.Byte() % 16) * 60.0f, (float)(in.Byte() % 12) * 60.0f, 0.0f};
            stage->SetObjectPosition(p, to);
        }
        // Without this an actor out of sight could sleep through the step, and the check after it
        // would then test nothing new.
        for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
            Actor* a = static_cast<Actor*>(stage->GetActorByIndex(i));
            a->lastVisibleTime = (int32_t)stage->GetTime();
            a->awake = true;
        }
        stage->Update(1.0f / 30.0f);
        Check(stage);
    }
    // Runs while the validator still exists and the game is still installed, so whatever the stage
    // does as it empties can use both; the game pointer is cleared after it.
    EndFuzzInput();
    g_cindervale_game = nullptr;
    return 0;
}
