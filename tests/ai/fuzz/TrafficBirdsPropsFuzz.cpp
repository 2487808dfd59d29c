// A traffic lane, a flock of birds, the training dummy, a table and a hologram for up to 300 steps (two seconds past
// the input's end), with the lane's numbers, noises, bumps (by living and deleted actors), table bounds and counts and
// dummy hits from the input. Positions and angles stay finite, a lane makes at most 64 prespawns, a table holds at most
// 64 bottles and the dummy's totals (what its text shows) stay finite.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "CombatScenario.h"
#include "FuzzSupport.h"
#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "ai/ActorAIBird.h"
#include "ai/ActorAIProps.h"
#include "ai/ActorAITrafficSpawner.h"
#include "stage/GroundTile.h"
#include "stage/KeyValueStore.h"
#include "stage/Stage.h"
#include "stage/WorldServices.h"

namespace {

// Two seconds of steps.
const int kStepsAfterInput = 60;

// With kSteps, this caps a run at ten seconds of stage time: 300 steps of a thirtieth of a second.
const float kStep = 1.0f / 30.0f;
const int kSteps = 300;

// Hands out the input byte by byte and never reads past its end. Once it is used up Byte gives 0,
// so Number then gives NAN, because 0 % 10 picks case 0.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at;
    bool More() const { return at < size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    // Six remainders in ten give an extreme value from a single byte. The other four take a second
    // byte and give 0 to 1020 in steps of 4: bytes 17 and 25 make 100.0, since 17 % 10 is 7.
    float Number() {
        const uint8_t b = Byte();
        switch (b % 10) {
            case 0:
                return NAN;
            case 1:
                return -1.0f;
            case 2:
                return 1e9f;
            case 3:
                return INFINITY;
            case 4:
                return 1e30f;
            case 5:
                return 0.0f;
            default:
                return (float)Byte() * 4.0f;
        }
    }
};

// Aborting is how a broken rule is reported to the fuzzer, so this runs straight after each
// Update, while the step that caused it is still the current one.
void CheckFinite(Stage* stage) {
    for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
        const Actor* actor = static_cast<const Actor*>(stage->GetActorByIndex(i));
        const float* p = actor->transform.node.world_position;
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) abort();
        if (!std::isfinite(actor->transform.node.GetAngle()) || !std::isfinite(actor->targetAngle)) abort();
    }
}

Actor* Place(Stage* stage, const char* type, float x, float y) {
    const float at[3] = {x, y, 0.0f};
    return stage->CreateActor(ActorType::Get(type, 1), at, 1, 0.0f);
}

// Counts by the resolved owner handle. A null owner would match actors whose handle resolves to
// null, so the caller checks the lane first.
int Owned(Stage* stage, Actor* owner) {
    int n = 0;
    for (int i = 0; i < stage->GetNumberOfActors(); ++i)
        if (static_cast<Actor*>(stage->GetActorByIndex(i))->ownerHandle.Get() == owner) ++n;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!StartHeadlessCombatWorld(std::string(VQ_FIXTURE_DATA_DIR) + "/base")) return 0;
    if (size < 4) return 0;
    Reader in{data, size, 0};
    srand(in.Byte());
    EngineSettings::SetBool("show_fps", in.Byte() % 2);
    Stage* stage = SharedFuzzStage();
    if (!stage->Init(16, 12, 60)) {
        EndFuzzInput();
        return 0;
    }
    stage->active = true;
    // Static, so the tile type is added once per process, although this function runs once for
    // each input.
    static GroundTileType* tile = GroundTileType::Add("ground", nullptr, nullptr);
    // The cell count has to match the 16 by 12 given to Init above.
    for (int i = 0; i < 16 * 12; ++i) stage->cells[i].tile.tile = tile;

    Actor* lane = Place(stage, "actors/test/traffic-spawner.xml", 60, 120);
    if (lane && lane->key_values) {
        const char* floats[] = {"distance_to_cover", "pre_travel",       "actor_speed",
                                "scale_multiplier",  "spawn_area_width", "spawn_area_height"};
        // A byte of its own decides whether each key is written, so an input can mix its own
        // numbers with keys left as they were.
        for (const char* name : floats)
            if (in.Byte() % 2) lane->key_values->SetFloat(name, in.Number());
        // Reaches 255 * 4000000 = 1020000000, far above the prespawn cap yet still within int32_t.
        // The living limit below runs from -2 to 253, so it covers negative and zero limits too.
        if (in.Byte() % 2) lane->key_values->SetInteger("num_prespawns", (int32_t)in.Byte() * 4000000);
        if (in.Byte() % 2) lane->key_values->SetInteger("max_living_spawns", (int32_t)in.Byte() - 2);
    }
    std::vector<ActorHandle> birds;
    // At least one bird, so the later modulo by birds.size() never divides by zero. Rows hold 20
    // birds, 15 apart: bird 25 stands at x 375, y 315.
    const int flock = 1 + in.Byte() % 40;
    for (int i = 0; i < flock; ++i)
        birds.push_back(ActorHandle(
            Place(stage, "actors/test/bird.xml", 300.0f + 15.0f * (float)(i % 20), 300.0f + 15.0f * (float)(i / 20))));
    ActorHandle dummy(Place(stage, "actors/test/training-dummy.xml", 700, 600));
    Actor* table = Place(stage, "actors/test/table-square.xml", 600, 300);
    if (table && table->key_values) {
        table->key_values->SetBoolean("has_bottles", in.Byte() % 2);
        // Byte 0 gives -5, and byte 255 gives 2039999995, just under the int32_t maximum.
        table->key_values->SetInteger("max_bottles", (int32_t)in.Byte() * 8000000 - 5);
    }
    ActorHandle tableHandle(table);
    Place(stage, "actors/test/hologram.xml", 800, 200);
    stage->StartGame();
    // Counted before the first Update, so that only actors owned by the lane once the game has
    // started are held against the prespawn cap.
    if (lane && Owned(stage, lane) > ActorAITrafficSpawner::kMaxPrespawns) abort();

    // Up to 300 steps; once the input has run out, two seconds more for what it set off to play out.
    int lastStep = kSteps;
    for (int step = 0; step < lastStep; ++step) {
        // Shortens the run once. If the input is used up at step 100, lastStep becomes 160; at
        // step 101 the test 160 > 161 fails, so the end no longer moves.
        if (!in.More() && lastStep > step + kStepsAfterInput) lastStep = step + kStepsAfterInput;
        const int ops = in.More() ? in.Byte() % 4 : 0;
        for (int op = 0; op < ops; ++op) {
            const uint8_t kind = in.Byte() % 4;
            // This byte is read for every kind, also for the dummy and the table, so the input's
            // layout stays the same whichever branch follows.
            Actor* bird = birds[in.Byte() % birds.size()].Get();
            if (kind == 0 && bird) {
                const float at[3] = {in.Number(), in.Number(), 0.0f};
                dynamic_cast<ActorAIBird*>(bird->parameters.ai)->OnSoundHeard(bird, 1, at, nullptr, false, in.Number());
            } else if (kind == 1 && bird) {
                // May be the bumped bird itself, or null if that bird is gone.
                Actor* other = birds[in.Byte() % birds.size()].Get();
                Actor* bumper = Place(stage, "actors/test/crate.xml", 100, 100);
                // Deletion comes before the bump, so with both choices odd the bird is bumped by
                // an actor that has already been deleted.
                if (bumper && in.Byte() % 2) stage->DeleteStageObject(bumper);
                bird->parameters.ai->OnBumpedBy(bird, in.Byte() % 2 ? bumper : other, nullptr);
            } else if (kind == 2 && dummy.Get()) {
                dummy.Get()->parameters.ai->TakeDamage(dummy.Get(), nullptr, 0, in.Number());
            } else if (kind == 3 && tableHandle.Get()) {
                const float lo[3] = {in.Number(), in.Number(), in.Number()};
                const float hi[3] = {in.Number(), in.Number(), 0.0f};
                // The returned count must equal the growth in children: with 12 before and 5
                // reported, exactly 17 must be there after. The cap is checked on the result of
                // each call.
                const int before = tableHandle.Get()->GetNumberOfChildren();
                const int placed = ActorAITable::PlaceBottlesWithin(tableHandle.Get(), lo, hi, (int)in.Byte() * 4);
                if (placed > ActorAITable::kMaxBottles || tableHandle.Get()->GetNumberOfChildren() != before + placed)
                    abort();
            }
        }
        stage->Update(kStep);
        CheckFinite(stage);
        // Looked up again after Update, since the handle gives null once the dummy is gone. A
        // negative hit count is also treated as a failure.
        if (Actor* d = dummy.Get()) {
            DummyState* s = DummyState::Of(d);
            if (s && (!std::isfinite(s->total) || !std::isfinite(s->seriesTime) || s->hits < 0)) abort();
        }
    }
    EndFuzzInput();
    // Drops the show_fps value set from this input, so that it doesn't carry over into the next
    // one.
    EngineSettings::Reset();
    return 0;
}
