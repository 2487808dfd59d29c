// Up to 100 steps (3.3 s, while the input lasts) of the hazard arena with the mines' and arcs' CUSTOM_DATA
// numbers, an aura and a pulse on an actor, a shock arc controller's Start arguments, commands and
// kills all taken from the input. Positions and hit points stay finite, and 1.1 s after a
// controller's Stop none of the arcs it held is still alive. Each input is cheap, so that the
// sanitized fuzzer runs thousands a minute: the arena's file is read and parsed once, its walls sleep.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "CombatScenario.h"
#include "FuzzSupport.h"
#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "actors/AreaEffects.h"
#include "actors/CindervaleAIState.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/CombatServices.h"
#include "actors/ShockArcController.h"
#include "ai/BehaviourAIs.h"
#include "data/DataManager.h"
#include "filesystem/FileSystemService.h"
#include "stage/Stage.h"
#include "stage/StageFile.h"

namespace {

const float kStep = 1.0f / 30.0f;
const int kSteps = 100;
// 1.1 s of steps: an arc told to go fades for at most a second.
const int kArcGraceSteps = 33;
const char* const kCommands[] = {"hack", "self_destruct", "stun", "disable", "trigger"};

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at;
    bool More() const { return at < size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    float Number() {
        uint8_t b = Byte();
        switch (b % 12) {
            case 0:
                return NAN;
            case 1:
                return -5.0f;
            case 2:
                return 1e9f;
            case 3:
                return INFINITY;
            case 4:
                return 1e30f;
            case 5:
                return 0.0f;
            default:
                return (float)Byte() / 4.0f;
        }
    }
};

// The attribute numbers the mines, the turret, the arcs and the tesla bullets read.
void Scramble(Actor* actor, Reader& in) {
    CindervaleActorAttributesData* a = CindervaleActorAttributesData::Of(actor);
    if (!a) return;
    float* numbers[] = {&a->reaction_time,    &a->rise_time,       &a->spin_time,          &a->damage_per_second,
                        &a->explosion_damage, &a->explosion_range, &a->tesla_attack_radius};
    const int count = sizeof numbers / sizeof numbers[0];
    int n = in.Byte() % 4;
    // Data files never give NaN or infinities (the reader takes the default): finite numbers only.
    for (int i = 0; i < n; ++i) {
        float v = in.Number();
        *numbers[in.Byte() % count] = std::isfinite(v) ? v : 1e30f;
    }
    if (in.Byte() % 4 == 0) a->max_tesla_attack_targets = (int32_t)in.Byte() - 64;
}

void CheckFinite(Stage* stage) {
    for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
        const Actor* actor = static_cast<const Actor*>(stage->GetActorByIndex(i));
        const float* p = actor->transform.node.world_position;
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) abort();
        if (std::isnan(actor->hitPoints) || std::isinf(actor->hitPoints)) {
            fprintf(stderr, "%s has %g hit points\n", actor->type ? actor->type->name.Get() : "?",
                    (double)actor->hitPoints);
            abort();
        }
    }
}

// The arena, read and parsed once for all inputs (parsing its text was a tenth of each input's
// time); null when it cannot be read.
const DMDatabase* ParsedArena() {
    static DMDatabase database;
    static bool parsed = false, tried = false;
    if (tried) return parsed ? &database : nullptr;
    tried = true;
    std::string text;
    vq_file_t* file = VQ_FileSystem_OpenFile("stages/test/hazard-arena.xml", "rb");
    if (!file) return nullptr;
    char buffer[4096];
    for (uint32_t n; (n = VQ_FileSystem_ReadFile(buffer, sizeof buffer, file)) > 0;) text.append(buffer, n);
    VQ_FileSystem_CloseFile(file);
    parsed = !text.empty() && database.LoadFromMemory(text.data(), text.size());
    return parsed ? &database : nullptr;
}

bool IsWall(const Actor* actor) {
    return actor->type && strcmp(actor->type->name.Get(), "actors/wall-concrete.xml") == 0;
}

Actor* Pick(Stage* stage, Reader& in) {
    int n = stage->GetNumberOfActors();
    return n > 0 ? static_cast<Actor*>(stage->GetActorByIndex(in.Byte() * n / 256)) : nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!StartHeadlessCombatWorld(std::string(VQ_FIXTURE_DATA_DIR) + "/base")) return 0;
    static bool registered = false;
    if (!registered) {
        RegisterBehaviourAIs();
        registered = true;
    }
    if (size < 8) return 0;
    Reader in{data, size, 0};
    srand(in.Byte());
    CindervaleGameServices::Reset();
    const DMDatabase* arena = ParsedArena();
    Stage* stage = SharedFuzzStage();
    if (!arena || !StageDefinition(stage).ReadDatabase(arena)) {
        EndFuzzInput();
        return 0;
    }
    stage->active = true;
    for (int i = 0; i < stage->GetNumberOfActors(); ++i) Scramble(static_cast<Actor*>(stage->GetActorByIndex(i)), in);
    stage->StartGame();

    // An aura and a pulse on an actor of the input's choice.
    ActorHandle auraOwner(Pick(stage, in));
    int auraKind = in.Byte() % 4;
    float auraRate = in.Number(), auraMaximum = in.Number(), auraSlow = in.Number();
    int32_t auraQuery = (int32_t)(in.Byte() % 7) - 1;
    DamagePulseAttack pulse;
    ActorHandle pulseOwner(Pick(stage, in));
    pulse.Configure(in.Number(), in.Number());
    pulse.damageToPlayers = in.Number();
    pulse.damageToOthers = in.Number();
    pulse.queryKind = (int32_t)(in.Byte() % 7) - 1;

    ShockArcController arcs;
    std::vector<ActorHandle> stopped;
    int stoppedAt = -1;
    // The steps end with the input, once a stopped controller's arcs have had their time to go.
    for (int step = 0; step < kSteps && (in.More() || (stoppedAt >= 0 && step <= stoppedAt + kArcGraceSteps)); ++step) {
        uint8_t op = in.More() ? in.Byte() : 0;
        if (op < 16) {
            Actor* owner = Pick(stage, in);
            int32_t maximum = (in.Byte() % 2) ? (int32_t)in.Byte() - 8 : (in.Byte() % 2 ? 1000000000 : -1);
            bool friendly = in.Byte() % 2;
            float range = in.Number(), damage = in.Number();
            arcs.Start(owner, maximum, friendly, range, damage);
        } else if (op < 24 && arcs.active && stoppedAt < 0) {
            for (int i = 0; i < arcs.arcs.Count(); ++i) stopped.push_back(arcs.arcs[i]);
            arcs.Stop();
            stoppedAt = step;
        } else if (op < 40) {
            Actor* a = Pick(stage, in);
            if (a) stage->SendActorCommand(a, kCommands[in.Byte() % 5], in.Number(), Pick(stage, in));
        } else if (op == 0xff) {
            if (Actor* a = Pick(stage, in)) stage->KillActor(a);
        } else if (op == 0xfe) {
            if (Actor* a = Pick(stage, in)) stage->DeleteStageObject(a);
        }
        if (Actor* owner = auraOwner.Get()) {
            CindervaleAIState* s = owner->GetCindervaleState();
            if (s) {
                EnhancementEffects& e = s->enhancements;
                AOESystem* auras[] = {&e.vampiricAttack, &e.allyHealer, &e.healthDrainer, &e.slowDownField};
                e.vampiricAttack.drainRate = e.healthDrainer.drainRate = e.allyHealer.healRate = auraRate;
                e.slowDownField.slowTime = auraSlow;
                auras[auraKind]->queryKind = auraQuery;
                auras[auraKind]->UpdateAura(owner, kStep, auraMaximum);
            }
        }
        if (Actor* owner = pulseOwner.Get()) {
            if (!pulse.IsStarted()) pulse.Start(owner);
            pulse.Update(owner, kStep);
        }
        if (arcs.active) arcs.Update(kStep);
        // The arena's walls only stand there: they sleep, and the rest is kept awake.
        for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
            Actor* a = static_cast<Actor*>(stage->GetActorByIndex(i));
            if (IsWall(a)) continue;
            a->lastVisibleTime = (int32_t)stage->GetTime();
            a->awake = true;
        }
        stage->Update(kStep);
        CheckFinite(stage);
        if (stoppedAt >= 0 && step == stoppedAt + kArcGraceSteps) {
            for (const ActorHandle& h : stopped) {
                const Actor* arc = h.Get();
                if (arc && arc->lifeState != 2) {
                    fprintf(stderr, "an arc still lives 1.1 s after its Stop (step %d)\n", stoppedAt);
                    abort();
                }
            }
        }
    }
    pulse.Reset();
    arcs.Stop();
    EndFuzzInput();
    return 0;
}
