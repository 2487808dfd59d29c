#include "ai/ActorAIConvertBullet.h"

#include <cmath>

#include "actors/AIHelpers.h"
#include "actors/Actor.h"
#include "actors/ActorCollision.h"
#include "actors/ActorPresentation.h"
#include "actors/ActorType.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/CombatAttributes.h"
#include "stage/KeyValueStore.h"
#include "stage/ParticleSystem.h"
#include "stage/Stage.h"
#include "stage/WorldServices.h"

namespace {

const char* const kConvertedEffect = "effects/converted-enemy.xml";
const char* const kImmuneText = "|#ffee22|IMMUNE|#ffffff|";
// A stuck dart is pinned: collisions then barely move it.
const float kStuckMass = 100000.0f;
// The stuck timer runs ten per second; past 1 an unconverting dart is gone.
const float kStuckTimerRate = 10.0f;

Stage* StageOf(Actor* actor) { return actor && actor->stage ? actor->stage : Stage::Get(); }

// The values a dart carries in its key values (the convert ability puts its level's explosion and
// conversion time there) replace the converter's defaults; values that are not finite are ignored.
void ApplyDartValues(Actor* dart, Actor* enemy) {
    const KeyValueStore* values = dart->key_values;
    if (!values) return;
    auto read = [values](const char* name, float* out) {
        if (!values->FindFloat(name)) return false;
        *out = values->GetFloat(name, 0.0f);
        return std::isfinite(*out);
    };
    float v = 0.0f;
    if (read("explosion_damage", &v)) CombatAttributes::SetExplosionDamage(enemy, v);
    if (read("explosion_range", &v)) CombatAttributes::SetExplosionRange(enemy, v);
    CindervaleAIState* s = enemy->GetCindervaleState();
    if (s && read("time", &v) && v >= 0.0f) s->conversionLifetime = v;
}

// Parents the dart to the enemy where it stands: a child's transform is relative to its parent, so
// the dart's world place and heading are carried into the enemy's frame first.
void AttachKeepingPlace(Actor* dart, Actor* enemy) {
    float d[3], e[3];
    dart->GetWorldPosition(d);
    enemy->GetWorldPosition(e);
    const float angle = enemy->transform.node.GetWorldAngle();
    float scale = enemy->transform.node.GetWorldScale();
    if (!(scale > 1e-6f) || !std::isfinite(scale)) scale = 1.0f;
    const float c = cosf(-angle), sn = sinf(-angle);
    const float dx = d[0] - e[0], dy = d[1] - e[1], dz = d[2] - e[2];
    const float heading = dart->transform.node.GetWorldAngle() - angle;
    dart->transform.node.position[0] = (dx * c - dy * sn) / scale;
    dart->transform.node.position[1] = (dx * sn + dy * c) / scale;
    dart->transform.node.position[2] = dz / scale;
    dart->transform.node.SetAngle(heading);
    dart->SetParent(enemy);
    dart->OnTransformChanged();
}

}  // namespace

ConvertBulletState* ActorAIConvertBullet::StateOf(Actor* actor) {
    CVBulletState* state = actor ? ActorAIState::AsBulletState(actor->aiState) : nullptr;
    return dynamic_cast<ConvertBulletState*>(state);
}

void ActorAIConvertBullet::PreloadAssets() { convertedEffect_ = World_GetParticleEffect(kConvertedEffect); }

void ActorAIConvertBullet::CreateState(Actor* actor) {
    if (!actor) return;
    AttachState(actor, new ConvertBulletState());
    actor->flags |= ACTOR_FLAG_INDESTRUCTIBLE;
    actor->flightRange = kDefaultRange;
}

void ActorAIConvertBullet::DestroyState(Actor* actor) {
    if (!actor) return;
    delete actor->aiState;
    actor->aiState = nullptr;
}

void ActorAIConvertBullet::OnGameStart(Actor* actor) {
    CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(actor);
    Stage* stage = StageOf(actor);
    if (!attributes || !attributes->sound || !stage) return;
    float at[3];
    actor->GetWorldPosition(at);
    stage->PlaySoundAtPosition(attributes->sound, at, 0, actor, 1.0f, 1.0f);
}

void ActorAIConvertBullet::OnCollision(Actor* actor, ActorCollision* contact) {
    ConvertBulletState* s = StateOf(actor);
    Actor* other = contact ? contact->other : nullptr;
    if (!s || !other || other == actor) return;
    if (s->converted.Get()) return;
    Actor* owner = actor->ownerHandle.Get();
    if (other == owner) return;
    const bool fof = (other->flags & ACTOR_FLAG_FRIEND_OR_FOE) != 0;
    ActorHandle self(actor), target(other);
    const bool converted = fof && AIHelpers::TryConvertEnemy(other, owner);
    // The conversion reports the enemy's change of side to the mission logic, which may end either.
    if (!self.Get() || !(s = StateOf(actor))) return;
    if (!target.Get()) {
        s->stopped = 1;
        return;
    }
    if (converted) {
        ApplyDartValues(actor, other);
        s->converted.Set(other);
        AttachKeepingPlace(actor, other);
        actor->flags &= ~(uint32_t)ACTOR_FLAG_SOLID;
        float at[3];
        other->GetWorldPosition(at);
        ParticleEffect* effect = convertedEffect_ ? convertedEffect_ : World_GetParticleEffect(kConvertedEffect);
        Stage* stage = StageOf(actor);
        if (stage && effect) {
            // The dart's turn about the vertical axis, as a quaternion (w, x, y, z); no owner.
            const float half = 0.5f * actor->transform.node.GetWorldAngle();
            ParticleEffectSpawnParameters record = {&stage->particles,
                                                    {at[0], at[1], at[2]},
                                                    {cosf(half), 0.0f, 0.0f, sinf(half)},
                                                    1.0f,
                                                    1.0f,
                                                    nullptr,
                                                    true,
                                                    0.0f};
            ParticleEffectLibrary::SpawnEffectWithParameters(effect, record);
        }
        return;
    }
    if (fof && !s->immuneShown) {
        CindervaleAIState* os = other->GetCindervaleState();
        if (AIHelpers::IsInUseAndAlive(other) && os && !os->converted && !(os->selfDestructDelay > 0.0f)) {
            ShowFloatingText(other, kImmuneText, 1.0f, 0.8f, 0.2f, 1.0f, 0.6f);
            s->immuneShown = 1;
        }
    }
    s->stopped = 1;
}

void ActorAIConvertBullet::Update(Actor* actor, ActorControls* controls, float dt) {
    ConvertBulletState* s = StateOf(actor);
    if (!s || !controls) return;
    ActorAICVBullet::Update(actor, controls, dt);
    controls->actionQueue.Clear();
    if (!std::isfinite(dt) || dt < 0.0f) dt = 0.0f;
    if (Actor* enemy = s->converted.Get()) {
        s->stopped = 1;
        CindervaleAIState* es = enemy->GetCindervaleState();
        if (es) {
            es->conversionElapsed += dt;
            if (es->conversionElapsed > es->conversionLifetime) {
                s->converted.Clear();
                controls->actionBits |= ACTOR_ACTION_SELF_DESTRUCT;
                // The kill takes the dart (its child) along and runs death hooks: nothing of the
                // dart is touched after it.
                if (Stage* stage = StageOf(actor)) stage->KillActor(enemy);
                return;
            }
        }
    } else if (!s->stopped) {
        const float angle = actor->transform.node.GetAngle();
        controls->move[0] = cosf(angle);
        controls->move[1] = sinf(angle);
        controls->move[2] = 0.0f;
        // Its weapon's range still ends a dart that never met anything (it would fly for ever).
        if (ActorAIBullet::CheckRange(actor, controls)) {
            controls->actionQueue.Clear();
            controls->actionBits |= ACTOR_ACTION_SELF_DESTRUCT;
        }
        return;
    }
    if (s->stopped) {
        actor->velocity[0] = actor->velocity[1] = actor->velocity[2] = 0.0f;
        actor->parameters.mass = kStuckMass;
        s->stopFade += kStuckTimerRate * dt;
        if (!s->converted.Get() && s->stopFade > 1.0f) controls->actionBits |= ACTOR_ACTION_SELF_DESTRUCT;
    }
}
