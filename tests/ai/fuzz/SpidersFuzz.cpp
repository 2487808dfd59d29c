// A mini spider, a spideroid and a Spiderbot among the player dummy and a gunner, with attributes, clone amounts,
// death-blow sound lengths, damage and commands from the input, run for up to 480 steps (one second past the input's
// end): positions, hit points and explosion ranges stay finite, no death makes more than 8 clones, the Spiderbot's
// phase never goes back and no action stack grows past 32 entries.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CombatScenario.h"
#include "FuzzSupport.h"
#include "actors/AIHelpers.h"
#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/CombatServices.h"
#include "actors/WeaponType.h"
#include "ai/ActorAISpider.h"
#include "ai/ActorAISpiderbot.h"
#include "audio/vq_sound.h"
#include "stage/Stage.h"

namespace {

// One second of steps.
const int kStepsAfterInput = 60;

const char* const kCommands[] = {"stun", "disorient", "disable", "trigger", "self_destruct"};
const char* const kSpideroid = "actors/test/spideroid.xml";

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at;
    bool More() const { return at < size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    float Unit() { return Byte() / 255.0f; }
    float Number() {
        uint8_t b = Byte();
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
            case 5:
                return -1e30f;
            case 6:
                return 0.0f;
            default:
                return (float)Byte() / 32.0f;
        }
    }
};

int CountSpideroids(Stage* stage) {
    int n = 0;
    for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
        Actor* actor = static_cast<Actor*>(stage->GetActorByIndex(i));
        if (actor->type && actor->type->name == kSpideroid) ++n;
    }
    return n;
}

void Check(Stage* stage) {
    for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
        Actor* actor = static_cast<Actor*>(stage->GetActorByIndex(i));
        const float* p = actor->transform.node.world_position;
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) abort();
        if (!std::isfinite(actor->hitPoints)) abort();
        if (CindervaleActorAttributesData* a = CindervaleActorAttributesData::Of(actor))
            if (!std::isfinite(a->explosion_range)) abort();
        CindervaleAIState* s = actor->GetCindervaleState();
        if (s && s->actionStack.Count() > AIActionStack::kMaxEntries) abort();
    }
    // One placed spideroid: itself and at most 8 clones.
    if (CountSpideroids(stage) > 1 + ActorAISpideroid::kMaxClones) abort();
}

void SetAttributes(Reader* in, Actor* actor) {
    CindervaleActorAttributesData* a = CindervaleActorAttributesData::Of(actor);
    if (!a) return;
    float* numbers[] = {&a->reaction_time, &a->wander_radius, &a->field_of_vision, &a->explosion_damage};
    int count = in->Byte() % 5;
    for (int i = 0; i < count; ++i) *numbers[in->Byte() % 4] = in->Number();
    if (in->Byte() % 3 == 0) actor->parameters.turn_speed = in->Number();
    if (in->Byte() % 3 == 0) actor->parameters.move_speed = in->Number();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!StartHeadlessCombatWorld(std::string(VQ_FIXTURE_DATA_DIR) + "/base")) return 0;
    if (size < 4) return 0;
    Reader in{data, size, 0};
    srand(in.Byte());
    CindervaleGameServices::Reset();
    Stage* stage = OpenFlatFuzzStage(16, 12);
    if (!stage) {
        CloseFuzzStage();
        return 0;
    }
    stage->silenced = true;

    const float spiderAt[3] = {300.0f, 300.0f, 0.0f}, roidAt[3] = {400.0f, 500.0f, 0.0f},
                botAt[3] = {700.0f, 350.0f, 0.0f}, playerAt[3] = {150.0f, 400.0f, 0.0f},
                gunnerAt[3] = {550.0f, 600.0f, 0.0f};
    Actor* spider = stage->CreateActor(ActorType::Get("actors/test/mini-spider.xml", 1), spiderAt, 1, 0.0f);
    Actor* roid = stage->CreateActor(ActorType::Get(kSpideroid, 1), roidAt, 1, in.Unit() * 6.2831853f);
    Actor* bot = stage->CreateActor(ActorType::Get("actors/test/spiderbot-blow.xml", 1), botAt, 1, 3.14159f);
    Actor* player = stage->CreateActor(ActorType::Get("actors/test/player-dummy.xml", 1), playerAt, 1, 0.0f);
    stage->CreateActor(ActorType::Get("actors/test/spider-arena-gunner.xml", 1), gunnerAt, 1, 0.0f);
    MarkAsPlayer(player);
    Actor* kinds[3] = {spider, roid, bot};
    ActorHandle handles[3] = {ActorHandle(spider), ActorHandle(roid), ActorHandle(bot)};
    for (Actor* actor : kinds)
        if (actor) SetAttributes(&in, actor);
    if (MiniSpiderState* s = MiniSpiderState::Of(roid)) {
        const float amounts[] = {2.7f, 1e9f, NAN, -5.0f, 8.5f, 0.0f, INFINITY, 3.0f};
        s->enhancements.spideroidCloneAmount = amounts[in.Byte() % 8];
    }
    // A death-blow sound of the input's length, or none.
    static vq_sound_t blow;
    memset(&blow, 0, sizeof blow);
    blow.length = in.Number();
    if (CindervaleActorAttributesData* a = CindervaleActorAttributesData::Of(bot))
        a->sound_blow = in.Byte() % 2 ? &blow : nullptr;
    CindervaleGameServices::SetLevelTimeOverride(in.Byte() % 2 ? 5000 : 0);
    if (bot && bot->parameters.ai) bot->parameters.ai->OnStageLoaded(bot);
    stage->StartGame();

    int phase = 1;
    // Up to 480 steps (eight seconds); once the input has run out, one second more for what it set
    // off to play out.
    int lastStep = 480;
    for (int step = 0; step < lastStep; ++step) {
        if (!in.More() && lastStep > step + kStepsAfterInput) lastStep = step + kStepsAfterInput;
        int ops = in.More() ? in.Byte() % 4 : 0;
        for (int op = 0; op < ops; ++op) {
            uint8_t kind = in.Byte();
            const int which = in.Byte() % 3;
            Actor* actor = handles[which].Get();
            if (!actor) continue;
            if (kind % 2 == 0) {
                stage->DealDamage(player, actor, 1 + in.Byte() % 12, in.Number() * 10.0f);
            } else {
                char value[32];
                snprintf(value, sizeof value, "%g", (double)in.Number());
                // One command in four is a flood of a thousand: more floods would take most of each input's time.
                int repeat = kind % 8 == 3 ? 1000 : 1;
                // A command may end the actor: it is looked up again before each one.
                for (int r = 0; r < repeat && (actor = handles[which].Get()); ++r) {
                    if (!actor->parameters.ai) break;
                    actor->parameters.ai->OnCommand(actor, kCommands[in.Byte() % 5], value);
                }
            }
        }
        for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
            Actor* a = static_cast<Actor*>(stage->GetActorByIndex(i));
            a->lastVisibleTime = (int32_t)stage->GetTime();
            a->awake = true;
        }
        stage->Update(1.0f / 60.0f);
        Check(stage);
        if (SpiderbotState* s = SpiderbotState::Of(handles[2].Get())) {
            if (s->phase < phase) abort();
            phase = s->phase;
        }
    }
    if (CindervaleActorAttributesData* a = CindervaleActorAttributesData::Of(handles[2].Get())) a->sound_blow = nullptr;
    CloseFuzzStage();
    stage = nullptr;
    return 0;
}
