// A humanoid of one of the arena's kinds with key values, attribute numbers, noises and commands
// from the input, among a player dummy and a second soldier, run for up to 300 steps (two seconds
// past the input's end): positions and hit points stay finite and no action stack grows past 32
// entries.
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
#include "actors/CombatServices.h"
#include "actors/NavigationGrid.h"
#include "ai/ActorAIHumanoid.h"
#include "stage/KeyValue.h"
#include "stage/KeyValueStore.h"
#include "stage/Stage.h"

namespace {

// Two seconds of steps.
const int kStepsAfterInput = 60;
// Both draws from this table use a written-out % 6, so an added type is reached only when those
// numbers follow, and a removed one would be read past the end.
const char* const kTypes[] = {"actors/test/grunt.xml",  "actors/test/grunt-knife.xml",
                              "actors/test/sniper.xml", "actors/test/grenadier.xml",
                              "actors/test/riot.xml",   "actors/test/companion-grunt.xml"};
const char* const kCommands[] = {"disable",   "start_patrolling",      "start_chase", "stun",
                                 "disorient", "read_keyvalue_storage", "trigger"};
// Picked with a written-out % 7, as are the commands above, so the table and that number have to
// change together.
const char* const kKeys[] = {"patrol", "guard", "grenadier", "animation", "grenade", "patrol_route", "name"};

// Hands out the input byte by byte. Past the end Byte() gives 0 instead of failing, so Number()
// then gives NAN and Text() a route of 10000 points "0,0,0"; callers ask More() when that matters.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at;
    bool More() const { return at < size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    float Unit() { return Byte() / 255.0f; }
    float Number() {
        uint8_t b = Byte();
        // Five of the twelve remainders give a special value; the other seven take a second byte
        // for an ordinary one from 0 to about 7.97. Bytes 5 and 64, for example, give 2.0.
        switch (b % 12) {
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
            default:
                return (float)Byte() / 32.0f;
        }
    }
    // Text of up to 1 KB from the input, or a route of many points.
    std::string Text() {
        uint8_t kind = Byte();
        std::string text;
        // The same byte is tested twice: a multiple of 12 (0, 12, 24) makes the 10000-point route,
        // while other multiples of 4, such as 4 or 8, take one more byte for 0 to 11 points.
        if (kind % 4 == 0) {
            int points = (kind % 3 == 0) ? 10000 : Byte() % 12;
            for (int i = 0; i < points; ++i) {
                char point[48];
                snprintf(point, sizeof point, "%s%d,%d,0", i ? ";" : "", (int)(Byte() * 6), (int)(Byte() * 4));
                text += point;
            }
            return text;
        }
        int length = (kind % 4 == 1) ? 1024 : Byte() % 40;
        // Characters run from 32 to 126, printable ASCII, so no zero byte cuts the text short when
        // it is passed on through c_str().
        for (int i = 0; i < length; ++i) text += (char)(32 + Byte() % 95);
        return text;
    }
};

// Called after each step, so a bad value stops the run in the step that made it. abort() is what
// libFuzzer records as a crash.
void Check(Stage* stage) {
    for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
        Actor* actor = static_cast<Actor*>(stage->GetActorByIndex(i));
        const float* p = actor->transform.node.world_position;
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) abort();
        if (!std::isfinite(actor->hitPoints)) abort();
        // Actors without this state give null and are checked for position and hit points only. A
        // stack of exactly kMaxEntries still passes.
        CindervaleAIState* s = actor->GetCindervaleState();
        if (s && s->actionStack.Count() > AIActionStack::kMaxEntries) abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!StartHeadlessCombatWorld(std::string(VQ_FIXTURE_DATA_DIR) + "/base")) return 0;
    if (size < 4) return 0;
    Reader in{data, size, 0};
    // Seeding from the input makes whatever draws from rand() repeat when the same input is run
    // again.
    srand(in.Byte());
    CindervaleGameServices::Reset();
    Stage* stage = OpenPlainFuzzStage(16, 12);
    if (!stage) return 0;
    // A hole in the ground for the paths to go round.
    for (int i = 0; i < 16 * 12; ++i)
        if (i % 16 == 9 && i / 16 > 6) stage->cells[i].tile.tile = nullptr;
    // The grid is built only after cells 121, 137, 153, 169 and 185 (column 9, rows 7 to 11) have
    // lost their tiles, and with the validator already set, so Build can take both into account.
    CindervaleEdgeValidator validator(stage, 1);
    stage->pathfinder = new Pathfinding::Pathfinder();
    stage->pathfinder->SetEdgeValidator(&validator);
    stage->pathfinder->Build(stage);

    const float at[3] = {300.0f, 300.0f, 0.0f}, playerAt[3] = {700.0f, 400.0f, 0.0f},
                otherAt[3] = {500.0f, 600.0f, 0.0f};
    Actor* humanoid = stage->CreateActor(ActorType::Get(kTypes[in.Byte() % 6], 1), at, 1, in.Unit() * 6.2831853f);
    Actor* player = stage->CreateActor(ActorType::Get("actors/arena-player.xml", 1), playerAt, 1, 0.0f);
    stage->CreateActor(ActorType::Get(kTypes[in.Byte() % 6], 1), otherAt, 1, 0.0f);
    MarkAsPlayer(player);
    // Commands, sounds and steps may remove the humanoid, so later code asks this handle again
    // instead of keeping the raw pointer.
    ActorHandle self(humanoid);
    if (humanoid && humanoid->key_values) {
        int keys = in.Byte() % 6;
        for (int k = 0; k < keys; ++k) {
            const char* key = kKeys[in.Byte() % 7];
            // The text is drawn even when the value turns out to be a boolean or a number. Moving
            // this line would change what the bytes of existing inputs mean.
            std::string text = in.Text();
            switch (in.Byte() % 4) {
                case 0:
                    humanoid->key_values->SetBoolean(key, in.Byte() % 2);
                    break;
                case 1:
                    humanoid->key_values->SetFloat(key, in.Number());
                    break;
                case 2:
                    // A name already taken is refused with a report.
                    humanoid->key_values->Add(key, KEY_VALUE_PATH, text.c_str());
                    break;
                default:
                    humanoid->key_values->SetString(key, text.c_str());
                    break;
            }
        }
    }
    if (CindervaleActorAttributesData* a = CindervaleActorAttributesData::Of(humanoid)) {
        // Pointers let one byte choose the attribute. The same one may be drawn twice, in which
        // case the later value stays.
        float* numbers[] = {
            &a->reaction_time,          &a->aiming_time,        &a->wander_radius,    &a->laser_cone_time,
            &a->delay_after_laser_cone, &a->regeneration_speed, &a->explosion_damage, &a->field_of_vision};
        int count = in.Byte() % 9;
        for (int i = 0; i < count; ++i) *numbers[in.Byte() % 8] = in.Number();
    }
    CindervaleGameServices::SetLevelTimeOverride(in.Byte() % 2 ? 5000 : 0);
    stage->StartGame();
    // Up to 300 steps; once the input has run out, two seconds more for what it set off to play out.
    int lastStep = 300;
    for (int step = 0; step < lastStep; ++step) {
        // The end is pulled in once and then holds, as step + 60 only grows. Input used up by step
        // 100 gives a last step of 160; at step 250 the limit of 300 stays.
        if (!in.More() && lastStep > step + kStepsAfterInput) lastStep = step + kStepsAfterInput;
        Actor* actor = self.Get();
        int ops = in.More() ? in.Byte() % 4 : 0;
        for (int op = 0; op < ops && actor; ++op) {
            ActorAIHumanoid* ai = ActorAIHumanoid::Of(actor);
            if (!ai) break;
            uint8_t kind = in.Byte();
            // A third of the kinds is a sound, a third one command and a third a burst of 1000.
            if (kind % 3 == 0) {
                const float noise[3] = {in.Number() * 40.0f, in.Number() * 40.0f, 0.0f};
                const float direction[2] = {in.Number(), in.Number()};
                ai->OnSoundHeard(actor, in.Byte() % 8, noise, direction, in.Byte() % 2, in.Number());
            } else {
                char value[32];
                // "%g" writes the special numbers as "nan", "inf" or "1e+30", so the command has
                // to parse them from text.
                snprintf(value, sizeof value, "%g", (double)in.Number());
                int repeat = kind % 3 == 1 ? 1 : 1000;
                // Each repeat draws its own command but keeps the value. Once the input is used up
                // the draws give 0, and the rest of the burst is "disable".
                for (int r = 0; r < repeat && (actor = self.Get()); ++r)
                    ai->OnCommand(actor, kCommands[in.Byte() % 7], value);
            }
            actor = self.Get();
        }
        for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
            Actor* a = static_cast<Actor*>(stage->GetActorByIndex(i));
            a->lastVisibleTime = (int32_t)stage->GetTime();
            a->awake = true;
        }
        // kStepsAfterInput is two seconds only at this step length, so the two have to change
        // together.
        stage->Update(1.0f / 30.0f);
        Check(stage);
    }
    EndFuzzInput();
    return 0;
}
