/*
 * Items that lie in a stage are aged, turned, pulled towards a target and handed to whoever picks
 * them up. A use notes the collector and may start a delay; Update then gives out weapons,
 * boosters and cyber upgrades once the delay is over or the pick-up animation is interrupted.
 * Catalogue finds are settled at once in the use itself. A used-up or expired item asks for its
 * own destruction through a control bit, and the self-destruct action kills it. What lasts between
 * steps is in CollectibleState, which CreateState must have made first.
 */
#include "ai/ActorAICollectible.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include "actors/AIHelpers.h"
#include "actors/Actor.h"
#include "actors/ActorPresentation.h"
#include "actors/ActorRendererBitmaps.h"
#include "actors/ActorType.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/CollectibleState.h"
#include "actors/CombatServices.h"
#include "actors/HumanoidRenderer.h"
#include "actors/WeaponType.h"
#include "ai/DeviceParameters.h"
#include "ai/DeviceServices.h"
#include "core/Log.h"
#include "core/nString.h"
#include "filesystem/FileSystemService.h"
#include "render/RenderSettings.h"
#include "stage/KeyValue.h"
#include "stage/KeyValueStore.h"
#include "stage/ParticleSystem.h"
#include "stage/Stage.h"
#include "stage/WorldServices.h"

namespace {

const float kPi = 3.14159265358979f;
// The magnet aims at the target's chest, this far above its feet (up is negative z).
const float kChestHeight = 80.0f;
// Closer than this the magnet pulls in the ground plane only.
const float kFlatRange = 10.0f;
// Below this the flattened direction has no heading: the item stays where it is.
const float kNoDirection = 1e-6f;

// One flag for each kind of message, shared by all items, so a bad data file does not fill the log
// on every step. The exchange returns the old value, so a single caller gets to write even with
// several threads.
std::atomic<bool> s_lifetimeReported{false};
std::atomic<bool> s_weaponReported{false};
std::atomic<bool> s_boosterReported{false};

CollectibleState* StateOf(Actor* actor) { return CollectibleState::Of(actor); }

Stage* StageOf(Actor* actor) { return actor && actor->stage ? actor->stage : Stage::Get(); }

// Null comes back if the actor, its state or the animation is missing, or if the animation is not
// a humanoid's. The two helpers below then do nothing or report no interruption.
HumanoidAnimationState* AnimationOf(Actor* actor) {
    CindervaleAIState* s = actor ? actor->GetCindervaleState() : nullptr;
    return s ? dynamic_cast<HumanoidAnimationState*>(s->animationState) : nullptr;
}

void PlayPickupAnimation(Actor* user) {
    if (HumanoidAnimationState* animation = AnimationOf(user)) animation->PlayPickupAnimation();
}

bool PickupInterrupted(Actor* user) {
    HumanoidAnimationState* animation = AnimationOf(user);
    return animation && animation->IsPickupInterrupted();
}

// A lifetime that is not a finite number counts as unlimited (0), said once.
float FiniteLifetime(float seconds, const char* what) {
    if (std::isfinite(seconds)) return seconds;
    if (!s_lifetimeReported.exchange(true))
        VQ_Log(1, "Collectible: the %s is not a finite number; the item never expires.", what);
    return 0.0f;
}

// An item without attributes has type NONE and so takes no part in the magnet or the hand-over.
int TypeOf(const CindervaleActorAttributesData* a) { return a ? a->collectible_type : COLLECTIBLE_NONE; }

// The weapon a pick-up hands out: a packaged weapon file named by the type's data, else null (said once).
WeaponType* RelatedWeapon(const CindervaleActorAttributesData* a, const char* typeName) {
    const char* name = a ? a->related_weapon.Get() : nullptr;
    // The order matters: the name must exist and have an acceptable form before the file system is
    // asked about it.
    if (name && DeviceParameters::IsAcceptableDataPath(name, ".xml") && VQ_FileSystem_FileExists(name))
        return WeaponType::Get(name);
    if (!s_weaponReported.exchange(true))
        VQ_Log(1, "Collectible '%s': related_weapon '%s' names no weapon file; the weapon is not taken.", typeName,
               name ? name : "");
    return nullptr;
}

// The fallback is an empty string and not null, because the result goes into log formats.
const char* TypeName(const Actor* actor) { return actor && actor->type ? actor->type->name.Get() : ""; }

void SetKillRequest(ActorControls* controls) {
    // This is just a request: the item still exists afterwards, so the caller may go on using it
    // in this step.
    if (controls) controls->actionBits |= ACTOR_ACTION_SELF_DESTRUCT;
}

// The weapon goes to the player; the player's old weapon stays behind as its pick-up.
void ApplyWeapon(Actor* actor, CollectibleState* s, Actor* collector, ActorControls* controls,
                 const CindervaleActorAttributesData* a) {
    // Forgetting the collector first keeps Update from handing the item over again on the next
    // step, also when the weapon cannot be found.
    s->collector.Clear();
    WeaponType* weapon = RelatedWeapon(a, TypeName(actor));
    // Leaving before the kill request keeps the item in the stage when its data names no usable
    // weapon.
    if (!weapon) return;
    SetKillRequest(controls);
    // The old weapon must be dropped before the new one is given; the other way round the
    // collector would no longer hold the one to leave behind.
    AIHelpers::SpawnDeathActor(collector);
    DeviceServices::GivePlayerWeapon(collector, weapon, s->ammunition, &s->statPoints);
}

void ApplyBooster(Actor* actor, CollectibleState* s, Actor* collector, ActorControls* controls,
                  const CindervaleActorAttributesData* a) {
    s->collector.Clear();
    // Unlike a weapon, a booster is used up even if its id turns out to be unknown, since the
    // request comes before the lookup.
    SetKillRequest(controls);
    const char* id = a ? a->booster_id.Get() : nullptr;
    Enhancement* booster = id && *id ? EnhancementManager::FindEnhancement(id) : nullptr;
    if (!booster) {
        if (!s_boosterReported.exchange(true))
            VQ_Log(1, "Collectible '%s': booster_id '%s' is not in the enhancement catalogue; nothing is installed.",
                   TypeName(actor), id ? id : "");
        return;
    }
    // The installation comes first so that the refresh of effects and attributes already finds the
    // new booster.
    EnhancementManager::InstallEnhancement(collector, booster);
    EnhancementManager::UpdateActorEffects(collector);
    CindervaleGameServices::UpdateActorAttributes(collector, 0);
}

void ApplyCyberUpgrade(Actor* actor, CollectibleState* s, Actor* collector, ActorControls* controls) {
    s->collector.Clear();
    SetKillRequest(controls);
    // A handle, not the item: the item is killed this very step and the screen applies later.
    ActorHandle& offered = ActorAICollectible::OfferedUpgrade();
    offered.Set(actor);
    CindervaleAIState* owner = collector->GetCindervaleState();
    DeviceServices::GiveScreenObject("Enhancements", "collectible_actor", &offered);
    DeviceServices::GiveScreenObject("Enhancements", "cindervale_player", owner ? (void*)owner->player : nullptr);
    // The screen opens last, after both objects it works with have been given.
    DeviceServices::OpenScreen("Enhancements");
}

// The icon of a found catalogue collectible rises from the item.
void SpawnFoundIcon(Actor* actor, const char* bitmapName) {
    Stage* stage = StageOf(actor);
    vq_bitmap_t* icon = bitmapName && *bitmapName ? World_GetBitmap(bitmapName) : nullptr;
    // Without a catalogue picture the type's own move bitmap rises instead. If that is missing
    // too, or there is no stage, no icon is shown.
    if (!icon && actor->type) icon = actor->type->rendererData.move_bitmap;
    if (icon && stage) DeviceServices::RaiseIcon(actor, icon);
}

void CollectCatalogueEntry(Actor* actor) {
    KeyValueString* value = actor->key_values ? actor->key_values->FindString("collectible_id") : nullptr;
    const char* id = value ? value->value.Get() : nullptr;
    // An item without an id is neither reported nor removed.
    if (!id || !*id) return;
    nString bitmapName, displayName;
    // An unknown id still counts as found: the cleared name makes the icon fall back to the item's
    // own picture.
    if (!CollectibleCatalog::FindCollectible(id, &bitmapName, &displayName)) bitmapName.Clear();
    SpawnFoundIcon(actor, bitmapName.Get());
    DeviceServices::CollectibleFound(id, displayName.Get());
    // The deletion must stay last, because the id points into the item's key values and the icon
    // needs the actor.
    if (Stage* stage = StageOf(actor)) stage->DeleteStageObject(actor);
}

}  // namespace

// A single slot for the whole program, made on first use: a newer offer replaces the one before.
ActorHandle& ActorAICollectible::OfferedUpgrade() {
    static ActorHandle offered;
    return offered;
}

void ActorAICollectible::CreateState(Actor* actor) {
    if (!actor) return;
    // A state left from an earlier call is freed, so creating twice does not leak.
    delete actor->aiState;
    CollectibleState* s = new CollectibleState();
    actor->aiState = s;
    const CindervaleActorAttributesData* a = CindervaleActorAttributesData::Of(actor);
    if (a) s->lifetime = FiniteLifetime(a->collectible_life_time, "collectible_life_time");
    const int type = TypeOf(a);
    // These two types start with the resting flags, the others with the falling ones.
    const bool resting = type == COLLECTIBLE_COLLECTIBLE || type == COLLECTIBLE_KEY;
    actor->flags = resting ? kRestingFlags : kFallingFlags;
    s->clearedValue = 0.0f;
    // The random value gives items different phases, so they do not turn in step: 0.25 gives a
    // phase of a quarter turn. A value that is not finite becomes 0, or the angles would be NaN.
    const float random = std::isfinite(actor->randomPhase) ? actor->randomPhase : 0.0f;
    s->spinPhase = 2.0f * kPi * random;
    actor->actionTimer = 0.0f;
    TransformNode& node = actor->transform.node;
    if (type == COLLECTIBLE_COLLECTIBLE) {
        // The cosine is scaled to 0.1, so the angle stays within 0.1 radian of minus a quarter
        // turn. UpdateMovement leaves this type's angle alone.
        node.SetAngle(cosf(2.0f * kPi * RenderSettings::GetUIPhase() + 4.0f * random) * 0.1f - 0.5f * kPi);
    } else if (type == COLLECTIBLE_WEAPON) {
        node.rotation[0] = 0.5f * kPi;  // lying flat
        // The swing is at most a sixth of a radian to either side. This and the full turn below
        // use the same formulas as UpdateMovement, so the first step shows no jump.
        node.SetAngle(sinf(s->spinPhase) / 6.0f);
    } else {
        node.SetAngle(2.0f * s->spinPhase);
    }
    node.UpdateWorldMatrix();
}

void ActorAICollectible::DestroyState(Actor* actor) {
    if (!actor) return;
    delete actor->aiState;
    actor->aiState = nullptr;
}

void ActorAICollectible::OnGameStart(Actor* actor) {
    CollectibleState* s = StateOf(actor);
    if (!s || !actor->key_values) return;
    // The key's presence overrides the type's lifetime, even with 0: an item with 30 from its type
    // and a forced 0 does not expire. Clearing expiring is part of this, as Update would otherwise
    // go on counting down from 0.
    if (actor->key_values->Find("force_lifetime")) {
        s->lifetime = FiniteLifetime(actor->key_values->GetFloat("force_lifetime", 0.0f), "force_lifetime");
        s->expiring = false;
    }
    // Its presence counts, whatever its type or value.
    if (actor->key_values->Find("permanent")) s->permanent = true;
}

void ActorAICollectible::OnUsedByActor(Actor* actor, Actor* user) {
    CollectibleState* s = StateOf(actor);
    if (!s) return;
    // The user is noted before the active test, so an item that becomes active later still knows
    // its collector.
    s->collector.Set(user);
    const CindervaleActorAttributesData* a = CindervaleActorAttributesData::Of(actor);
    if (!s->active || !a) return;
    switch (a->collectible_type) {
        case COLLECTIBLE_BOOSTER: {
            const char* name =
                actor->type && !actor->type->displayName.IsEmpty() ? actor->type->displayName.Get() : TypeName(actor);
            // The text may not be created, hence the test before its life is changed.
            if (FloatingText* text =
                    ShowFloatingText(actor, name, a->glow_color[0], a->glow_color[1], a->glow_color[2], 1.0f, 0.9f))
                text->life = 3.0f;
            PlayPickupAnimation(user);
            // The delay is counted from this use; using the item again starts it over.
            actor->actionTimer = 0.0f;
            s->pickupDelay = kPickupDelay;
            break;
        }
        case COLLECTIBLE_CYBER_UPGRADE:
            PlayPickupAnimation(user);
            actor->actionTimer = 0.0f;
            s->pickupDelay = kPickupDelay;
            break;
        case COLLECTIBLE_COLLECTIBLE:
            PlayPickupAnimation(user);
            actor->actionTimer = 0.0f;
            s->pickupDelay = kPickupDelay;
            // The item may be deleted in this call, so it has to stay the last thing done with the
            // actor.
            CollectCatalogueEntry(actor);
            break;
        // A weapon needs no more than the noted collector; Update does the rest. Credits, energy,
        // healing and keys are not handed out by this class.
        default:
            break;
    }
}

void ActorAICollectible::Update(Actor* actor, ActorControls* controls, float dt) {
    CollectibleState* s = StateOf(actor);
    if (!s) return;
    // Once running the lifetime runs on through 0: a count landing exactly on 0 must not read as
    // "unlimited" and leave the item for ever.
    if ((s->lifetime > 0.0f || s->expiring) && !s->permanent) {
        s->expiring = true;
        s->lifetime -= dt;
        // The item goes once the count is below 0. With 0.5 left and steps of 0.25 it passes 0.25
        // and 0 and is killed on the third step.
        if (s->lifetime < 0.0f) {
            SetKillRequest(controls);
            return;
        }
    }
    // Inactive items still age above, but they do not turn, get pulled or change hands.
    if (!s->active) return;
    s->spinPhase += dt;
    // Whole turns change no angle; the phase stays small so that sin keeps its precision.
    if (s->spinPhase > 2.0f * kPi) s->spinPhase -= 2.0f * kPi;
    const CindervaleActorAttributesData* a = CindervaleActorAttributesData::Of(actor);
    const int type = TypeOf(a);
    Actor* target = actor->targetHandle.Get();
    if (a && AIHelpers::IsInUseAndAlive(target)) {
        // Remembers that a target was there, so the branch for a lost target runs once and not on
        // each later step.
        s->attracted = true;
        if (type == COLLECTIBLE_CREDITS || type == COLLECTIBLE_ENERGY || type == COLLECTIBLE_HEALING ||
            type == COLLECTIBLE_KEY) {
            float p[3], q[3];
            actor->GetWorldPosition(p);
            target->GetWorldPosition(q);
            // The vector runs from the item to the chest: with the target's feet at z 0 the aim is
            // at z -80.
            float d[3] = {q[0] - p[0], q[1] - p[1], q[2] - kChestHeight - p[2]};
            const float distance = sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            if (distance < kFlatRange) d[2] = 0.0f;
            // The length is taken again because the height may just have been dropped. The range
            // test below still uses the full distance.
            const float length = sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            // Straight under the target's point nothing is left to aim along: no pull rather than NaN.
            const float scale = length < kNoDirection ? 0.0f : 1.0f / length;
            if (distance > 1.0f && distance < kMagnetRange) {
                if (controls) controls->move[0] = controls->move[1] = controls->move[2] = 0.0f;
                // The pull is weaker near the target: at distance 100 the factor is 1, at 20 it is
                // 0.6. Multiplying by scale makes d a unit direction.
                const float speed = kMagnetSpeed * (0.5f + 0.005f * distance) * scale;
                for (int k = 0; k < 3; ++k) actor->velocity[k] = d[k] * speed;
                // During the pull the item is not solid, and gravity is off because it would drag
                // the item from its line to the chest.
                actor->flags &= ~(uint32_t)(ACTOR_FLAG_SOLID | ACTOR_FLAG_AFFECTED_BY_GRAVITY);
                actor->parameters.friction = 0.0f;
                actor->parameters.dampening_factor = 0.1f;
            } else {
                // Within 1 unit or out of range, ordinary physics return. Friction and dampening
                // come from the type, since the pull has overwritten the actor's own values.
                actor->flags |= ACTOR_FLAG_SOLID | ACTOR_FLAG_AFFECTED_BY_GRAVITY;
                if (actor->type) {
                    actor->parameters.dampening_factor = actor->type->parameters.dampening_factor;
                    actor->parameters.friction = actor->type->parameters.friction;
                }
            }
        }
    } else if (s->attracted) {
        s->attracted = false;
        if (type == COLLECTIBLE_KEY) {
            // A key goes back to resting: solid but without gravity. Nothing would then bring it
            // down from the height of the pull, so its z is set to 0 by hand and the change is
            // announced.
            actor->flags = (actor->flags | ACTOR_FLAG_SOLID) & ~(uint32_t)ACTOR_FLAG_AFFECTED_BY_GRAVITY;
            if (controls) controls->move[0] = controls->move[1] = controls->move[2] = 0.0f;
            actor->transform.node.position[2] = 0.0f;
            actor->transform.node.UpdateWorldMatrix();
            actor->OnTransformChanged();
        } else {
            // Other types get gravity back and fall by themselves.
            actor->flags |= ACTOR_FLAG_SOLID | ACTOR_FLAG_AFFECTED_BY_GRAVITY;
        }
        // Without this the item would coast on with the last speed of the pull.
        actor->velocity[0] = actor->velocity[1] = actor->velocity[2] = 0.0f;
    }
    if (type != COLLECTIBLE_WEAPON && type != COLLECTIBLE_BOOSTER && type != COLLECTIBLE_CYBER_UPGRADE) return;
    Actor* collector = s->collector.Get();
    // A dead collector or one that is not the player gets nothing, and the delay stands still
    // meanwhile.
    if (!AIHelpers::IsInUseAndAlive(collector) || !DeviceServices::ActorIsPlayer(collector)) return;
    actor->actionTimer += dt;
    // Goes on waiting while the delay has not passed and the animation still plays undisturbed; an
    // interruption hands the item over at once instead of losing it.
    if (!(actor->actionTimer > s->pickupDelay) && !PickupInterrupted(collector)) return;
    if (type == COLLECTIBLE_WEAPON)
        ApplyWeapon(actor, s, collector, controls, a);
    else if (type == COLLECTIBLE_BOOSTER)
        ApplyBooster(actor, s, collector, controls, a);
    else
        ApplyCyberUpgrade(actor, s, collector, controls);
}

void ActorAICollectible::UpdateMovement(Actor* actor, ActorControls*, float) {
    CollectibleState* s = StateOf(actor);
    if (!s) return;
    const int type = TypeOf(CindervaleActorAttributesData::Of(actor));
    TransformNode& node = actor->transform.node;
    // Just the angle changes here, taken from the phase that Update advances. An inactive item
    // therefore keeps its angle, as its phase stands still.
    if (type == COLLECTIBLE_WEAPON)
        node.SetAngle(sinf(s->spinPhase) / 6.0f);
    else if (type != COLLECTIBLE_COLLECTIBLE)
        node.SetAngle(2.0f * s->spinPhase);
    node.UpdateWorldMatrix();
    // Items under gravity are left out; for the others the turn is announced here.
    if (!(actor->flags & ACTOR_FLAG_AFFECTED_BY_GRAVITY)) actor->OnTransformChanged();
}

void ActorAICollectible::OnAction(Actor* actor, ActorActionEvent* event, float) {
    // The action is recognised by the id of its name; others are ignored, as is a null actor or
    // event.
    if (!actor || !event || event->actionId != GetActorActionId("self_destruct")) return;
    if (Stage* stage = StageOf(actor)) stage->KillActor(actor);
}

// An item stays awake while its clock is below 5; from then on this class no longer asks for it.
bool ActorAICollectible::ShouldStayAwake(Actor* actor, float) { return actor && actor->clock < 5.0f; }
