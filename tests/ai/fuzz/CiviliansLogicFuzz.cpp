// A civilian, a police car, a story player and a player observer with key values, noises, uses and commands from the
// input, among a player dummy and its markers, run for up to 300 steps (two seconds past the input's end): positions
// stay finite, the car's doors stay within [0, 1] and no action stack grows past 32 entries.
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
#include "actors/CombatServices.h"
#include "actors/NavigationGrid.h"
#include "actors/SkinnedActorStates.h"
#include "ai/ActorAICivilian.h"
#include "stage/GameInterfaces.h"
#include "stage/GroundTile.h"
#include "stage/KeyValue.h"
#include "stage/KeyValueStore.h"
#include "stage/Stage.h"

namespace {

// Two seconds of steps.
const int kStepsAfterInput = 60;

// The order sets where each actor starts: the set-up loop puts entry i at x = 100 + 200 * i. Both
// that loop and the pick of an actor in each step use a literal 4, so a new entry needs those
// changed too.
const char* const kTypes[] = {"actors/test/civilian.xml", "actors/test/police-car.xml", "actors/test/story-player.xml",
                              "actors/test/observer.xml"};
// A key is drawn separately from the kind of value stored under it, so a key can receive a
// boolean, a number, a path, a string or an object reference whatever its reader expects.
const char* const kKeys[] = {"patrol",
                             "can_be_rescued",
                             "animation",
                             "patrol_route",
                             "rescue_exit",
                             "story_sequence",
                             "Z_OFFSET",
                             "radius",
                             "active",
                             "is_one_timer",
                             "send_hack_on_leaving_radius",
                             "send_hack_on_player_entering_view"};
const int kKeyCount = (int)(sizeof(kKeys) / sizeof(kKeys[0]));
// The step loop picks from this list with a literal 6 and from kValues with a literal 8; an entry
// added to either is never drawn until its number is raised.
const char* const kCommands[] = {"hack", "game_paused", "game_unpaused", "should_send_hack", "stun", "disable"};
const char* const kValues[] = {"0", "1", "-1", "nan", "abc", "", "1e30", "-inf"};

// A cursor over the input. Past the end, Byte returns 0 and the cursor stays put, so callers may
// read on without checking. The order of reads gives each byte its meaning: adding or moving a
// read changes what a saved input does.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at;
    bool More() const { return at < size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    float Unit() { return Byte() / 255.0f; }
    // Takes one byte for the special values and two for an ordinary one: 14 then 50 gives 14 % 10
    // = 4, so 50 * 4 = 200. An exhausted input reads as 0 and therefore gives NaN.
    float Number() {
        uint8_t b = Byte();
        switch (b % 10) {
            case 0:
                return NAN;
            case 1:
                return -5.0f;
            case 2:
                return 1e30f;
            case 3:
                return INFINITY;
            default:
                return (float)Byte() * 4.0f;
        }
    }
    // A route of 0, 1, a few or 10,000 points, or a short text.
    std::string Text() {
        // An exhausted input gives kind 0 and then the choice of 0 points, so the text is empty.
        uint8_t kind = Byte();
        std::string text;
        if (kind % 3 == 0) {
            const int choices[] = {0, 1, 10000, 5};
            const int points = choices[Byte() % 4];
            for (int i = 0; i < points; ++i) {
                char point[48];
                // The longest point is ";1020,765,0" (255 * 4 and 255 * 3), 11 characters and the
                // terminator, well within the buffer.
                snprintf(point, sizeof point, "%s%d,%d,0", i ? ";" : "", (int)(Byte() * 4), (int)(Byte() * 3));
                text += point;
            }
            return text;
        }
        const int length = Byte() % 24;
        // Characters run from 32 to 126, printable ASCII, so a short text can hold the separators
        // of a route too.
        for (int i = 0; i < length; ++i) text += (char)(32 + Byte() % 95);
        return text;
    }
};

// One player: the dummy, which the observer counts and the car opens for.
class FuzzGame : public CindervaleGameInterface {
public:
    int GetNumberOfPlayers() override { return 1; }
    // Only index 0 exists, in step with the count of one; for another index the record is left
    // untouched.
    bool GetPlayer(int index, GamePlayerRecord* out) override {
        if (index != 0) return false;
        *out = GamePlayerRecord{player, 0.0f, {0.0f, 0.0f, 0.0f}};
        return true;
    }
    // Not owned. The game object is static while the player belongs to one input's stage, so the
    // entry point sets this again for each input before installing the object.
    Actor* player = nullptr;
};

// Runs after every step, so a broken rule stops the run at the step that caused it; abort is what
// libFuzzer records as a crash.
void Check(Stage* stage) {
    for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
        Actor* actor = static_cast<Actor*>(stage->GetActorByIndex(i));
        const float* p = actor->transform.node.world_position;
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) abort();
        CindervaleAIState* s = actor->GetCindervaleState();
        // A stack of exactly kMaxEntries passes. Actors without this state are skipped.
        if (s && s->actionStack.Count() > AIActionStack::kMaxEntries) abort();
        // The range test is negated as a whole because comparisons with NaN are false: a NaN
        // opening aborts too, which testing for < 0 or > 1 would let through.
        if (PoliceCarState* car = ActorAIState::AsPoliceCarState(actor->aiState))
            if (!(car->doorOpening >= 0.0f && car->doorOpening <= 1.0f)) abort();
    }
}

// Gives the actor up to five keys. An actor that is missing or has no store takes no bytes, so the
// next reads start where its own would have.
void SetKeys(Reader* in, Actor* actor, StageObject* marker, StageObject* light, Actor* other) {
    if (!actor || !actor->key_values) return;
    const int keys = in->Byte() % 6;
    for (int k = 0; k < keys; ++k) {
        const char* key = kKeys[in->Byte() % kKeyCount];
        switch (in->Byte() % 5) {
            case 0:
                actor->key_values->SetBoolean(key, in->Byte() % 2);
                break;
            case 1:
                actor->key_values->SetFloat(key, in->Number());
                break;
            case 2:
                // A name already taken is refused with a report.
                actor->key_values->Add(key, KEY_VALUE_PATH, in->Text().c_str());
                break;
            case 3: {
                // The null entry is deliberate input: a reference may be set to no object at all.
                StageObject* targets[] = {marker, light, other, nullptr};
                actor->key_values->SetStageObjectReference(key, targets[in->Byte() % 4]);
                break;
            }
            default:
                actor->key_values->SetString(key, in->Text().c_str());
                break;
        }
    }
}

}  // namespace

// The leading bytes build the level (random seed, marker, then turn and keys for each of the four
// actors, then the level time) and the rest drive the steps. Seeding from the input makes whatever
// draws on rand() repeat when the same input is run again.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!StartHeadlessCombatWorld(std::string(VQ_FIXTURE_DATA_DIR) + "/base")) return 0;
    if (size < 4) return 0;
    Reader in{data, size, 0};
    srand(in.Byte());
    CindervaleGameServices::Reset();
    Stage* stage = SharedFuzzStage();
    if (!stage->Init(16, 12, 60)) {
        EndFuzzInput();
        return 0;
    }
    stage->active = true;
    static GroundTileType* tile = GroundTileType::Add("ground", nullptr, nullptr);
    for (int i = 0; i < 16 * 12; ++i) stage->cells[i].tile.tile = tile;
    // The pathfinder keeps a pointer to this local object, so the stage must be emptied by
    // EndFuzzInput before the function returns. EndFuzzInput keeps a pathfinder for the next input
    // only if it uses the shared validator, so this one is built anew each time.
    CindervaleEdgeValidator validator(stage, 1);
    stage->pathfinder = new Pathfinding::Pathfinder();
    stage->pathfinder->SetEdgeValidator(&validator);
    stage->pathfinder->Build(stage);

    // The factors keep the marker on the stage: at most 892.5 by 663 on 960 by 720 units.
    StageMarker* exit = stage->CreateMarker(in.Byte() * 3.5f, in.Byte() * 2.6f, 0.0f, 60.0f);
    if (exit) exit->id.Set(in.Byte() % 2 ? "civ_exit" : "mission_exit");
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    StageObject* light = stage->CreateLight(0, white, 300.0f, 300.0f, -200.0f);
    const float playerAt[3] = {700.0f, 400.0f, 0.0f};
    Actor* player = stage->CreateActor(ActorType::Get("actors/arena-player.xml", 1), playerAt, 1, 0.0f);
    MarkAsPlayer(player);
    static FuzzGame game;
    game.player = player;
    g_cindervale_game = &game;
    ActorHandle actors[4];
    for (int i = 0; i < 4; ++i) {
        const float at[3] = {100.0f + 200.0f * i, 200.0f + in.Byte(), 0.0f};
        Actor* actor = stage->CreateActor(ActorType::Get(kTypes[i], 1), at, 1, in.Unit() * 6.2831853f);
        // The marker, light and player must exist by now, since keys may refer to them, and the
        // keys must be in place before StartGame.
        SetKeys(&in, actor, exit, light, player);
        // Handles rather than pointers, because an actor may be gone by a later step; Get then
        // gives null and the operation is skipped.
        actors[i].Set(actor);
    }
    CindervaleGameServices::SetLevelTimeOverride(in.Byte() % 2 ? 600 : 0);
    stage->StartGame();
    // Up to 300 steps; once the input has run out, two seconds more for what it set off to play out.
    int lastStep = 300;
    for (int step = 0; step < lastStep; ++step) {
        // Shortens the run once. If the input is spent at step 40, lastStep drops to 100, and at
        // step 41 the test 100 > 101 fails, so the end does not move on. From step 240 the limit
        // of 300 stands.
        if (!in.More() && lastStep > step + kStepsAfterInput) lastStep = step + kStepsAfterInput;
        int ops = in.More() ? in.Byte() % 4 : 0;
        for (int op = 0; op < ops; ++op) {
            Actor* actor = actors[in.Byte() % 4].Get();
            if (!actor || !actor->parameters.ai) continue;
            const uint8_t kind = in.Byte() % 3;
            if (kind == 0) {
                // When Of returns null the noise is dropped and its bytes stay unread for the next
                // operation.
                if (ActorAICivilian* civilian = ActorAICivilian::Of(actor)) {
                    const float noise[3] = {in.Number(), in.Number(), 0.0f};
                    civilian->OnSoundHeard(actor, in.Byte() % 8, noise, nullptr, false, in.Number());
                }
            } else if (kind == 1) {
                actor->parameters.ai->OnUsedByActor(actor, player);
            } else {
                actor->parameters.ai->OnCommand(actor, kCommands[in.Byte() % 6], kValues[in.Byte() % 8]);
            }
        }
        if (in.Byte() % 16 == 0) {
            // Players wander in and out of the observer's and the car's reach.
            float to[3] = {in.Byte() * 4.0f, in.Byte() * 3.0f, 0.0f};
            stage->SetObjectTransform(player, to, 0.0f, 1.0f);
        }
        // Repeated before each update because time moves on and actors may have been added: each
        // one has to count as just seen and awake to update in this step.
        for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
            Actor* a = static_cast<Actor*>(stage->GetActorByIndex(i));
            a->lastVisibleTime = (int32_t)stage->GetTime();
            a->awake = true;
        }
        stage->Update(1.0f / 30.0f);
        Check(stage);
    }
    // The override and the game pointer outlive the input, so both are put back. The pointer goes
    // before the stage is emptied, as the game object still refers to the player on it.
    CindervaleGameServices::SetLevelTimeOverride(-1);
    g_cindervale_game = nullptr;
    EndFuzzInput();
    return 0;
}
