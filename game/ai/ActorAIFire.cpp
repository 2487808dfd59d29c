#include "ai/ActorAIFire.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include "actors/AIHelpers.h"
#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "actors/CombatAttributes.h"
#include "actors/CombatStates.h"
#include "actors/WeaponType.h"
#include "ai/DeviceServices.h"
#include "core/Log.h"
#include "stage/GameInterfaces.h"
#include "stage/ParticleSystem.h"
#include "stage/Stage.h"
#include "stage/WorldServices.h"

namespace {

const float kDefaultRate = 20.0f;     // burn damage per second
const float kDefaultDuration = 2.0f;  // burn seconds

std::atomic<bool> s_negativeReported{false};

Stage* StageOf(Actor* actor) { return actor && actor->stage ? actor->stage : Stage::Get(); }

FireState* StateOf(Actor* actor) { return actor ? ActorAIState::AsFireState(actor->aiState) : nullptr; }

float Setting(const char* name, float fallback) {
    const float value = g_cindervale_game ? g_cindervale_game->GetGameSetting(name, fallback) : fallback;
    return std::isfinite(value) ? value : fallback;
}

// "damage_per_second" and "max_time_alive" of the patch's type. The attribute reader already
// turns a value that is not a number into 0 (and says so); a negative one would heal its victims
// or have the patch gone before it was seen, so it counts as 0 too, reported once.
void PatchValues(const Actor* actor, float* damagePerSecond, float* maxTimeAlive) {
    *damagePerSecond = 0.0f;
    *maxTimeAlive = 0.0f;
    if (!actor || !CombatAttributes::TypeFireValues(actor->type, damagePerSecond, maxTimeAlive)) return;
    bool negative = false;
    for (float* value : {damagePerSecond, maxTimeAlive}) {
        if (std::isfinite(*value) && *value >= 0.0f) continue;
        negative = true;
        *value = 0.0f;
    }
    if (negative && !s_negativeReported.exchange(true))
        VQ_Log(1, "FireAndGas: actor type '%s' has a negative damage_per_second or max_time_alive; 0 is used.",
               actor->type ? actor->type->name.Get() : "");
}

bool IsGasType(const ActorType* type) { return type && strcmp(type->displayName.Get(), "Gas") == 0; }

bool IsPlayer(const Actor* actor) {
    const CindervaleAIState* s = actor ? actor->GetCindervaleState() : nullptr;
    return s && s->player;
}

// What a damage round of fire gives its victims: the settings and the bonus of the actor behind
// the patch, read once per round rather than once per victim.
struct BurnRound {
    float rate[2];      // per second: [0] enemies, [1] players
    float duration[2];  // seconds
    Actor* responsible;
};

BurnRound ReadBurnRound(Actor* responsible) {
    BurnRound round{};
    round.rate[0] = Setting("FIRE_DAMAGE_PER_SECOND_AGAINST_ENEMIES", kDefaultRate);
    round.rate[1] = Setting("FIRE_DAMAGE_PER_SECOND_AGAINST_PLAYERS", kDefaultRate);
    round.duration[0] = Setting("FIRE_DAMAGE_DURATION_AGAINST_ENEMIES", kDefaultDuration);
    round.duration[1] = Setting("FIRE_DAMAGE_DURATION_AGAINST_PLAYERS", kDefaultDuration);
    if (AIHelpers::IsInUseAndAlive(responsible) && (responsible->flags & ACTOR_FLAG_FRIEND_OR_FOE) &&
        IsPlayer(responsible)) {
        const float factor = 1.0f + DeviceServices::PlayerExplosivesDamageBonus(responsible);
        for (float& rate : round.rate) rate *= factor;
    }
    round.responsible = responsible;
    return round;
}

// Sets the victim burning (topped up every tick while it stands in the fire) on behalf of the
// actor responsible for the patch.
void SetBurning(CindervaleAIState* vs, const BurnRound& round) {
    const int player = vs->player != nullptr ? 1 : 0;
    const float rate = round.rate[player];
    vs->burnDamagePerSecond = std::isfinite(rate) ? rate : 0.0f;
    vs->burnTime = round.duration[player];
    vs->burner.Set(round.responsible);
}

}  // namespace

void ActorAIFire::PreloadAssets() {
    World_GetActorType("actors/gas.xml");
    World_GetActorType("actors/fire.xml");
    gasEffect_ = ParticleEffectLibrary::GetEffect("effects/gas.xml");
    fireEffect_ = ParticleEffectLibrary::GetEffect("effects/fire.xml");
    ParticleEffectLibrary::GetEffect("effects/fire_trail.xml");
    World_GetSound("sfx/fire-loop");
}

void ActorAIFire::CreateState(Actor* actor) {
    if (!actor) return;
    CindervaleActorAI::CreateState(actor);
    actor->flags = kFlags;
    delete actor->aiState;
    FireState* s = new FireState();
    actor->aiState = s;
    actor->actionTimer = 0.0f;
    s->gas = IsGasType(actor->type) ? 1 : 0;
    float damagePerSecond = 0.0f;
    PatchValues(actor, &damagePerSecond, &s->lifetime);
}

void ActorAIFire::DestroyState(Actor* actor) {
    if (!actor) return;
    CindervaleActorAI::DestroyState(actor);
    delete actor->aiState;
    actor->aiState = nullptr;
}

void ActorAIFire::OnGameStart(Actor* actor) {
    FireState* s = StateOf(actor);
    if (!s) return;
    // Stages run without the game's preload (tools, tests) look the effect up here.
    if (s->gas)
        s->effect = gasEffect_ ? gasEffect_ : ParticleEffectLibrary::GetEffect("effects/gas.xml");
    else
        s->effect = fireEffect_ ? fireEffect_ : ParticleEffectLibrary::GetEffect("effects/fire.xml");
    CindervaleActorAI::OnGameStart(actor);
}

void ActorAIFire::Update(Actor* actor, ActorControls* controls, float dt) {
    if (!StateOf(actor)) return;
    ActorHandle self(actor);
    CindervaleActorAI::Update(actor, controls, dt);
    FireState* s = self.Get() ? StateOf(actor) : nullptr;
    if (!s) return;
    if (!(dt >= 0.0f) || !(dt < 1.0e6f)) dt = 0.0f;
    const float random = std::isfinite(actor->randomPhase) ? actor->randomPhase : 0.0f;
    if (actor->clock > s->lifetime + 0.5f * random) {
        if (controls) controls->actionBits |= ACTOR_ACTION_SELF_DESTRUCT;
        return;
    }
    if (!std::isfinite(actor->actionTimer)) actor->actionTimer = 0.0f;
    actor->actionTimer += dt;
    if (actor->actionTimer < kTick) return;
    float damagePerSecond = 0.0f, maxTimeAlive = 0.0f;
    PatchValues(actor, &damagePerSecond, &maxTimeAlive);
    const float amount = damagePerSecond * actor->actionTimer;
    actor->actionTimer = 0.0f;

    Stage* stage = StageOf(actor);
    if (!stage || !actor->type) return;
    float p[3];
    actor->GetWorldPosition(p);
    Actor* found[Stage::kQueryCapacity];
    const int count = stage->QueryActorsInRadiusNotInFriendGroup(found, &actor->type->parameters.friend_group, p[0],
                                                                 p[1], actor->parameters.aggro_radius);
    // The serials the victims have now: a victim's death may delete others of the list.
    int32_t serials[Stage::kQueryCapacity];
    int n = 0;
    for (int i = 0; i < count; ++i) {
        if (!found[i] || !(found[i]->flags & ACTOR_FLAG_FRIEND_OR_FOE)) continue;
        serials[n] = found[i]->serial_number;
        found[n++] = found[i];
    }
    // Burning only sets the victims' values (nobody dies of it here): one reading serves the round.
    BurnRound round{};
    bool roundRead = false;
    for (int i = 0; i < n; ++i) {
        Actor* victim = found[i];
        if (serials[i] == 0 || victim->serial_number != serials[i] || !victim->type) continue;
        if (s->gas) {
            stage->DealDamage(actor, victim, DAMAGE_GAS, amount);
            if (!self.Get()) return;
            continue;
        }
        CindervaleAIState* vs = victim->GetCindervaleState();
        if (!vs || vs->immuneToFire) continue;
        if (!roundRead) {
            round = ReadBurnRound(AIHelpers::GetResponsibleActor(actor));
            roundRead = true;
        }
        SetBurning(vs, round);
    }
}
