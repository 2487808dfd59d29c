/*
 * Runs two kinds of area effect around an actor: auras, which grow to a radius and act on everyone
 * inside at intervals, and pulses, which charge up, act once at full size and reset. Both collect
 * targets through AOE_QueryTargets as handles and pass each one to a virtual ApplyToTarget, where
 * the subclasses damage, heal or slow it. An aura keeps its last tick's target list so that
 * UpdateEffects can spawn particles on those actors between ticks. A pulse must be configured
 * before Start accepts it, and Update then grows it until Fire runs. Ring drawing goes through
 * DrawLayer, which also reports each layer to an optional observer.
 */
#include "actors/AreaEffects.h"

#include <math.h>
#include <stdio.h>

#include "actors/AIHelpers.h"
#include "actors/Actor.h"
#include "actors/ActorPresentation.h"
#include "actors/ActorType.h"
#include "actors/CindervaleAIState.h"
#include "actors/CombatServices.h"
#include "actors/Explosions.h"
#include "actors/WeaponType.h"
#include "audio/AudioService.h"
#include "core/Log.h"
#include "core/vq_api.h"
#include "stage/BlendMode.h"
#include "stage/ParticleSystem.h"
#include "stage/Stage.h"
#include "stage/WorldServices.h"

namespace {

const float kTwoPi = 6.2831855f;
const float kRingHeight = -10.0f;
// Sound event kind of the pulses' sounds.
const int32_t kSoundKindAbility = 5;

AOERingObserver s_ringObserver = nullptr;

// Falls back to the global stage for a null actor or one without a stage. The result can still be
// null, so callers test it.
Stage* StageOf(const Actor* a) { return a && a->stage ? a->stage : Stage::Get(); }

// NaN, infinities and negatives become 0; the rest is held below the limit.
float Sanitized(float v, float limit) { return v > 0.0f ? (v < limit ? v : limit) : 0.0f; }

// Unlike Sanitized this keeps negative values, so callers that need a positive amount test for
// that themselves.
float Finite(float v) { return isfinite(v) ? v : 0.0f; }

// Reads the actor's own flags, not the flags in its type parameters.
bool IsFriendOrFoe(const Actor* a) { return (a->flags & ACTOR_FLAG_FRIEND_OR_FOE) != 0; }

// A time step the systems accept: NaN, infinite and negative steps move nothing.
float Step(float dt) { return dt > 0.0f && dt < 1.0e6f ? dt : 0.0f; }

void SpawnEffectOn(Actor* target, const char* name) {
    float at[3];
    target->GetWorldPosition(at);
    AIHelpers::SpawnTurnedEffect(ParticleEffectLibrary::GetEffect(name), target, at,
                                 target->transform.node.GetWorldAngle());
}

// Alpha has to be within 0 to 255: the shift drops higher bits, so 256 would come out as fully
// transparent. Whatever alpha rgb carried is discarded.
uint32_t WithAlpha(uint32_t rgb, int alpha) { return ((uint32_t)alpha << 24) | (rgb & 0xFFFFFFu); }

// Diameters as the ring drawer wants them; anything past the drawer's integers is not drawn.
bool ToDiameters(float inner, float outer, int32_t* a, int32_t* b) {
    // A ring that has just begun to grow is narrower than its band: radius 5 with a 17.5 band
    // gives inner -12.5, which becomes 0 and draws as a full disc.
    if (inner < 0.0f) inner = 0.0f;
    // Written as a negation so that a NaN radius is refused too. The limit keeps the doubled
    // value, at most 20 million, inside an int32_t.
    if (!(outer > inner) || outer > 1.0e7f) return false;
    *a = (int32_t)(2.0f * inner);
    *b = (int32_t)(2.0f * (outer - inner));
    // The second value is twice the band's width, not the outer diameter: 82.5 to 100 gives 165
    // and 35. A band thinner than half a unit truncates to 0 and is skipped.
    return *b > 0;
}

void DrawLayer(ArcRenderer& drawer, const AOERingLayer& layer, float x, float y) {
    // The observer is called before the size checks below, so it also sees layers that end up not
    // being drawn.
    if (s_ringObserver) s_ringObserver(layer, x, y, kRingHeight);
    vq_graphics_api_t* g = vq ? vq->graphics : nullptr;
    // The drawer's default bitmap is set on first use, because the graphics interface may not
    // exist yet when the drawer is constructed.
    if (!drawer.GetBitmap() && g && g->GetBitmap) drawer.SetBitmap(g->GetBitmap("ui/gfx/grey.png"));
    vq_bitmap_t* bitmap = layer.bitmap && g && g->GetBitmap ? g->GetBitmap(layer.bitmap) : nullptr;
    int32_t a = 0, b = 0;
    if (layer.filled) {
        // Small auras pass a zero or negative disc radius here, for example radius - 10.5 while
        // the radius is below 10.5. Such a disc is left out.
        if (!(layer.outer > 0.0f) || layer.outer > 1.0e7f) return;
        drawer.DrawCircle((int32_t)(2.0f * layer.outer), layer.colour, bitmap, x, y, kRingHeight, 1.0f);
        return;
    }
    if (!ToDiameters(layer.inner, layer.outer, &a, &b)) return;
    if (layer.dashes > 0)
        drawer.DrawArcDashed(a, b, layer.colour, layer.dashes, bitmap, x, y, kRingHeight, layer.start, kTwoPi,
                             layer.gap);
    else
        drawer.DrawArcSegment(a, b, layer.colour, bitmap, x, y, kRingHeight, layer.start, kTwoPi);
}

void SetBlend(int32_t mode) {
    vq_graphics_api_t* g = vq ? vq->graphics : nullptr;
    if (g && g->SetBlend) g->SetBlend(mode);
}

// The age serves as a start angle for the rings, so they turn as the owner's clock runs. The owner
// must not be null.
float OwnerAge(const Actor* owner) { return Finite(owner->clock); }

AOERingLayer Band(float inner, float outer, uint32_t colour, const char* bitmap, float start) {
    // The initialisers follow the field order of AOERingLayer; the last three are filled, dashes
    // and gap. A change of order in the struct has to be repeated here and in Disc.
    return AOERingLayer{inner, outer, colour, bitmap, start, 0, 0, 0.0f};
}

AOERingLayer Disc(float radius, uint32_t colour, const char* bitmap) {
    return AOERingLayer{0.0f, radius, colour, bitmap, 0.0f, 1, 0, 0.0f};
}

}  // namespace

void AOE_SetRingObserver(AOERingObserver observer) { s_ringObserver = observer; }

// Fills out with handles to the actors in range that fit the query kind and returns their count.
// Out is cleared first, so bad arguments leave it empty rather than holding an earlier result.
// With AOE_QUERY_ALL the owner is not filtered out here.
int AOE_QueryTargets(Actor* owner, int32_t queryKind, float radius, std::vector<ActorHandle>* out) {
    if (!out) return 0;
    out->clear();
    // The range test relies on AOE_QUERY_FRIENDS being the lowest kind and AOE_QUERY_ALL the
    // highest. A new kind must lie between them and get its own branch below.
    if (!owner || queryKind < AOE_QUERY_FRIENDS || queryKind > AOE_QUERY_ALL) return 0;
    if (!(radius > 0.0f) || !isfinite(radius)) return 0;
    Stage* stage = StageOf(owner);
    if (!stage) return 0;
    // One buffer per thread keeps a large array off the stack. The next query on the thread
    // overwrites it, so the results are copied to handles before returning.
    static thread_local Actor* found[Stage::kQueryCapacity];
    float p[3];
    owner->GetWorldPosition(p);
    const FriendGroupRef& group = owner->parameters.friend_group;
    int n = 0;
    if (queryKind == AOE_QUERY_ENEMIES)
        n = stage->QueryActorsInRadiusNotInFriendGroup(found, &group, p[0], p[1], radius);
    else if (queryKind == AOE_QUERY_ALL)
        n = stage->QueryActorsInRadius(found, p[0], p[1], radius);
    else
        n = stage->QueryActorsInRadiusWithFlags(found, ACTOR_FLAG_FRIEND_OR_FOE, p[0], p[1], radius);
    out->reserve(n);
    for (int i = 0; i < n; ++i) {
        Actor* a = found[i];
        // Indestructible actors are dropped for every kind, even AOE_QUERY_ALL. The next test, for
        // living friend-or-foe actors, spares that kind, so it can also return scenery.
        if (!a || (a->flags & ACTOR_FLAG_INDESTRUCTIBLE)) continue;
        if (queryKind != AOE_QUERY_ALL && (!IsFriendOrFoe(a) || !AIHelpers::IsInUseAndAlive(a))) continue;
        bool friendly = group.IsFriendOfActor(a);
        if (queryKind == AOE_QUERY_FRIENDS && (a == owner || !friendly)) continue;
        if (queryKind == AOE_QUERY_ENEMIES && friendly) continue;
        out->push_back(ActorHandle(a));
    }
    return (int)out->size();
}

// ---- Auras ---------------------------------------------------------------------------------------

AOESystem::AOESystem() : tickTimer(0.0f), radius(0.0f), queryKind(AOE_QUERY_ENEMIES) {}

// Effects come after the tick so that they use the target list the tick has just refreshed.
void AOESystem::UpdateAura(Actor* owner, float dt, float maximumRadius) {
    Update(owner, queryKind, dt, maximumRadius);
    UpdateEffects(dt);
}

// Moves the radius towards its maximum and, once enough time has gathered, applies the aura to
// everyone inside. The subclasses multiply a rate by the elapsed time they are given, so the total
// per second does not depend on the frame rate: a rate of 20 over 0.25 seconds gives 5.
void AOESystem::Update(Actor* owner, int32_t kind, float dt, float maximumRadius) {
    dt = Step(dt);
    float maximum = Sanitized(maximumRadius, kMaximumRadius);
    tickTimer = Finite(tickTimer) + dt;
    radius = Sanitized(radius, kMaximumRadius);
    // A lowered maximum takes effect at once; only growth is gradual.
    if (radius > maximum) {
        radius = maximum;
    } else if (radius < maximum) {
        radius += kGrowthSpeed * dt;
        // Steps of a sixtieth add up a hair short: a ring that is as good as there is there.
        if (radius > maximum - 1.0e-3f) radius = maximum;
    }
    // The same hair: fifteen sixtieths are a quarter of a second.
    if (tickTimer < kTickInterval - 1.0e-5f) return;
    // The whole gathered time is handed on, not just one interval, so nothing is carried over. A
    // single 0.4 second frame gives one tick worth 0.4 seconds.
    float elapsed = tickTimer;
    tickTimer = 0.0f;
    // Cleared only when a tick is due. Between ticks the old list stays, and SpawnTargetEffects
    // reads it.
    targets.Clear();
    // Handles, not pointers: damage and healing may kill and remove actors, the owner among them.
    std::vector<ActorHandle> found;
    int n = AOE_QueryTargets(owner, kind, radius, &found);
    ActorHandle self(owner);
    for (int i = 0; i < n; ++i) {
        if (!self.Get()) break;
        Actor* target = found[i].Get();
        if (!target) continue;
        targets.Add(found[i]);
        // Runs once per target, so what the owner gains grows with the number of actors in range.
        OnOwnerTick(target, owner, elapsed);
        if (!self.Get()) break;
        // The handle is resolved again because OnOwnerTick may have removed the target.
        target = found[i].Get();
        if (target) ApplyToTarget(target, owner, elapsed);
    }
}

void AOESystem::DrawLayers(Actor* owner, const AOERingLayer* layers, int count) {
    SetBlend(VQ_BLEND_ADDITIVE);
    float p[2];
    owner->transform.node.GetWorldPosition2D(p);
    for (int i = 0; i < count; ++i) DrawLayer(ringDrawer, layers[i], p[0], p[1]);
}

void AOESystem::Draw(Actor* owner) {
    if (!owner || !(radius > 0.0f)) return;
    float p[2];
    owner->transform.node.GetWorldPosition2D(p);
    DrawLayer(ringDrawer, Band(radius - 17.5f, radius, 0xFFFFFFFFu, nullptr, 0.0f), p[0], p[1]);
}

void AOESystem::SpawnTargetEffects(float* effectTimer, float dt, float interval, const char* effect,
                                   bool slowTargetsOnly) {
    *effectTimer = Finite(*effectTimer) + Step(dt);
    // The comparison is strict and the timer restarts from zero. At sixty frames a second an
    // interval of 0.07 is passed on the fifth frame (0.083), and a long frame still gives one
    // burst.
    if (!(*effectTimer > interval)) return;
    for (int i = 0; i < targets.Count(); ++i) {
        // The list dates from the last tick, so a target may have died or gone since then.
        Actor* target = targets[i].Get();
        if (!target || !AIHelpers::IsInUseAndAlive(target)) continue;
        if (slowTargetsOnly) {
            // Repeats the conditions of SlowDownField::ApplyToTarget, so actors that are immune to
            // the slow do not show its effect.
            CindervaleAIState* s = target->GetCindervaleState();
            if (!IsFriendOrFoe(target) || !s || !s->targetable || s->immuneToAuras) continue;
        }
        SpawnEffectOn(target, effect);
    }
    *effectTimer = 0.0f;
}

// Heals the owner by the drain amount for each target, whatever damage that target really takes. A
// player gets a tenth of it through HealPlayer: a rate of 20 over 0.25 seconds gives 0.5, where
// another owner gains 5, up to its maximum hit points.
void VampiricAttack::OnOwnerTick(Actor* target, Actor* owner, float elapsed) {
    float amount = Finite(drainRate) * elapsed;
    if (!owner || !(amount > 0.0f)) return;
    CindervaleAIState* s = owner->GetCindervaleState();
    if (s && s->player) {
        CindervaleGameServices::HealPlayer(owner, amount * 0.1f);
        return;
    }
    float healed = owner->hitPoints + amount, maximum = owner->parameters.hit_points;
    owner->hitPoints = healed < maximum ? healed : maximum;
}

void VampiricAttack::ApplyToTarget(Actor* target, Actor* owner, float elapsed) {
    float amount = Finite(drainRate) * elapsed;
    Stage* stage = StageOf(target);
    if (stage && amount > 0.0f) stage->DealDamage(owner, target, DAMAGE_MISC, amount);
}

void VampiricAttack::UpdateEffects(float dt) {
    SpawnTargetEffects(&effectTimer, dt, 0.07f, "effects/hurt-target-effect.xml", false);
}

void VampiricAttack::Draw(Actor* owner) {
    if (!owner || !(radius > 0.0f)) return;
    float age = OwnerAge(owner);
    // The disc ends at radius - 10.5 and the band starts at radius - 11, so they overlap by half a
    // unit and leave no gap between them.
    const AOERingLayer layers[] = {Disc(radius - 10.5f, 0x0CFF0000u, "ui/gfx/grey_filled.png"),
                                   Band(radius - 11.0f, radius, 0x7AFF0000u, "ui/gfx/hurt.png", age)};
    DrawLayers(owner, layers, 2);
}

// Heals friend-or-foe actors other than players by writing their hit points directly.
void AllyHealer::ApplyToTarget(Actor* target, Actor* owner, float elapsed) {
    CindervaleAIState* s = target ? target->GetCindervaleState() : nullptr;
    if (!target || !IsFriendOrFoe(target) || (s && s->player)) return;
    float maximum = target->parameters.hit_points;
    if (target->hitPoints < maximum) {
        float amount = Finite(healRate) * elapsed;
        if (amount > 0.0f) {
            target->hitPoints += amount;
            if (EngineSettings::GetBool("draw_game_ui_damage_floaters")) {
                char text[32];
                // The number shown is the tick's amount before the cap below. Limiting it to a
                // billion keeps the text within the buffer.
                snprintf(text, sizeof text, "+%.0f", (double)(amount < 1.0e9f ? amount : 1.0e9f));
                if (FloatingText* p = ShowFloatingText(target, text, 0.0f, 1.0f, 0.0f, 1.0f, 0.9f)) {
                    // A heal number drifts up slower than damage numbers and lingers less.
                    p->velocity[2] *= 0.6f;
                    p->life *= 0.6f;
                }
            }
        }
    }
    // Runs even when nothing was healed, so hit points above the maximum are brought down to it.
    // With a maximum of 100, 98 plus 5 ends at 100.
    if (target->hitPoints > maximum) target->hitPoints = maximum;
}

void AllyHealer::UpdateEffects(float dt) {
    SpawnTargetEffects(&effectTimer, dt, 0.07f, "effects/heal_target_effect.xml", false);
}

void AllyHealer::Draw(Actor* owner) {
    if (!owner || !(radius > 0.0f)) return;
    // The opacity follows the owner's scale and is full from 0.5 upwards: 0.25 gives alpha 61, and
    // 0.5 or more gives 122. The ring itself has a fixed size and does not show the aura's reach.
    float scale = 2.0f * Finite(owner->transform.node.scale);
    scale = scale < 0.0f ? 0.0f : scale > 1.0f ? 1.0f : scale;
    int alpha = (int)(122.0f * scale);
    const AOERingLayer layer =
        Band(27.5f, 38.5f, WithAlpha(0x00FF00u, alpha), "ui/gfx/heal.png", OwnerAge(owner) * 0.25f);
    DrawLayers(owner, &layer, 1);
}

void HealthDrainer::ApplyToTarget(Actor* target, Actor* owner, float elapsed) {
    float amount = Finite(drainRate) * elapsed;
    Stage* stage = StageOf(target);
    if (stage && amount > 0.0f) stage->DealDamage(owner, target, DAMAGE_MISC, amount);
}

void HealthDrainer::UpdateEffects(float dt) {
    SpawnTargetEffects(&effectTimer, dt, 0.05f, "effects/hurt-target-effect.xml", false);
}

void HealthDrainer::Draw(Actor* owner) {
    if (!owner || !(radius > 0.0f)) return;
    float turn = OwnerAge(owner) * 0.25f;
    // The first band has a fixed size around the owner; the other two layers follow the radius as
    // it grows.
    const AOERingLayer layers[] = {Band(27.5f, 38.5f, 0x21FF0000u, "ui/gfx/hurt.png", turn),
                                   Disc(radius - 10.5f, 0x0CFF0000u, "ui/gfx/grey_filled.png"),
                                   Band(radius - 11.0f, radius, 0x7AFF0000u, "ui/gfx/hurt.png", turn)};
    DrawLayers(owner, layers, 3);
}

void SlowDownField::ApplyToTarget(Actor* target, Actor* owner, float elapsed) {
    CindervaleAIState* s = target ? target->GetCindervaleState() : nullptr;
    if (!s || !AIHelpers::IsInUseAndAlive(target) || !s->targetable || s->immuneToAuras) return;
    float& slow = s->attributeFactors.slowTime;
    // The effect spawns only when the target is not already slowed; otherwise each tick inside the
    // field would spawn another.
    if (!(slow > 0.0f)) {
        float at[3];
        target->GetWorldPosition(at);
        AIHelpers::SpawnTurnedEffect(ParticleEffectLibrary::GetEffect("effects/slown_actor.xml"), target, at, 0.0f);
    }
    // Sets the time instead of adding to it, so ticks and overlapping fields refresh the slow
    // without stacking it. The slow therefore outlasts the field by up to slowTime.
    slow = Sanitized(slowTime, 3600.0f);
}

void SlowDownField::UpdateEffects(float dt) {
    SpawnTargetEffects(&effectTimer, dt, 0.07f, "effects/slow_down_effect.xml", true);
}

void SlowDownField::Draw(Actor* owner) {
    if (!owner || !(radius > 0.0f)) return;
    float turn = OwnerAge(owner) * 0.25f;
    const AOERingLayer layers[] = {Band(31.0f, 38.5f, 0x6F212121u, "ui/gfx/hurt.png", turn),
                                   Band(radius - 7.5f, radius, 0xFF212121u, "ui/gfx/hurt.png", turn)};
    DrawLayers(owner, layers, 2);
}

// ---- Pulses --------------------------------------------------------------------------------------

AOEPulseSystem::AOEPulseSystem()
    : started(0),
      maximumRadius(0.0f),
      speed(0.0f),
      radius(0.0f),
      queryKind(AOE_QUERY_ENEMIES),
      chargeSound(0),
      configured(0) {}

AOEPulseSystem::~AOEPulseSystem() {
    // Channel 0 stands for no sound. Without this stop the charge sound could play on after its
    // pulse is gone.
    if (chargeSound) VQ_Audio_StopChannel(chargeSound);
}

// Only stores the values. Non-finite ones become 0, which Start then refuses.
void AOEPulseSystem::Configure(float maximum, float growthSpeed) {
    maximumRadius = Finite(maximum);
    speed = Finite(growthSpeed);
    configured = 1;
}

// Keeps the configuration, so the same pulse can be started again without another Configure.
void AOEPulseSystem::Reset() {
    radius = 0.0f;
    started = 0;
    if (chargeSound) VQ_Audio_StopChannel(chargeSound);
    chargeSound = 0;
}

// Returns whether the pulse is now charging. The reset comes first, so starting a running pulse
// drops its progress and its sound, and a refused start leaves it idle.
bool AOEPulseSystem::Start(Actor* owner) {
    Reset();
    // A pulse that can never reach its maximum would charge for ever and hold its user's next ones.
    if (!configured || !(maximumRadius >= 1.0f) || maximumRadius > AOESystem::kMaximumRadius || !(speed > 0.0f)) {
        // The flag is shared by all pulses, so only the first refusal of the run is logged.
        static bool reported = false;
        if (!reported) {
            reported = true;
            VQ_Log(1, "AOEPulseSystem: a pulse of maximum radius %g and speed %g never fires; not started.",
                   (double)maximumRadius, (double)speed);
        }
        return false;
    }
    // Set before the stage is looked up: without an owner or a stage the pulse still charges, only
    // silently.
    started = 1;
    Stage* stage = StageOf(owner);
    if (owner && stage) {
        float at[3];
        owner->GetWorldPosition(at);
        chargeSound = stage->PlaySoundAtPosition(World_GetSound("sfx/stun-pulse-charge"), at, kSoundKindAbility, owner,
                                                 1.0f, 1.0f);
    }
    return true;
}

// Does nothing until Start has succeeded. With small steps a full charge takes about 1.79 x
// maximumRadius / speed seconds, so a maximum of 100 at speed 50 fires after roughly 3.6 seconds.
void AOEPulseSystem::Update(Actor* owner, float dt) {
    if (!started || !configured || !(maximumRadius >= 1.0f)) return;
    // Growth slows as the ring widens and never stops: 0.2 x speed at the edge.
    radius += speed * Step(dt) * (1.2f - radius / maximumRadius);
    // Has to precede the comparison below, which a NaN radius would never pass; the pulse would
    // then charge without end.
    if (!isfinite(radius)) radius = maximumRadius;
    if (radius >= maximumRadius) {
        ActorHandle self(owner);
        Fire(owner);
        // The owner's state holds this pulse: when the owner is gone, so may be this.
        if (!owner || self.Get()) Reset();
    }
}

// Plays the sound, applies the pulse to each target and then calls OnFired. Damage can remove the
// owner and this object with it, so the list, the count and the owner's handle are locals, and the
// handle is tested before each further virtual call.
void AOEPulseSystem::Fire(Actor* owner) {
    if (!owner || !(maximumRadius >= 1.0f)) return;
    Stage* stage = StageOf(owner);
    if (!stage) return;
    float at[3];
    owner->GetWorldPosition(at);
    stage->PlaySoundAtPosition(World_GetSound("sfx/stun_pulse"), at, kSoundKindAbility, owner, 1.0f, 1.0f);
    std::vector<ActorHandle> found;
    int n = AOE_QueryTargets(owner, queryKind, radius, &found);
    ActorHandle self(owner);
    for (int i = 0; i < n && self.Get(); ++i) {
        Actor* target = found[i].Get();
        if (target) ApplyToTarget(target, owner);
    }
    if (self.Get()) OnFired(owner);
}

void AOEPulseSystem::Draw(Actor* owner) {
    if (!owner || !configured || !(radius > 0.0f)) return;
    float p[2];
    owner->transform.node.GetWorldPosition2D(p);
    DrawLayer(ringDrawer, Band(radius - 17.5f, radius, 0xFFFFFFFFu, nullptr, 0.0f), p[0], p[1]);
}

void DamagePulseAttack::ApplyToTarget(Actor* target, Actor* owner) {
    Stage* stage = StageOf(target);
    if (!target || !stage) return;
    CindervaleAIState* s = target->GetCindervaleState();
    // Projectiles and actors that are not friend-or-foe take damageToOthers even if their state is
    // marked as player.
    bool player = s && s->player && IsFriendOrFoe(target) && !(target->flags & ACTOR_FLAG_PROJECTILE);
    float amount = Finite(player ? damageToPlayers : damageToOthers);
    if (amount > 0.0f) stage->DealDamage(owner, target, DAMAGE_MISC, amount);
}

void DamagePulseAttack::OnFired(Actor* owner) {
    float p[2];
    owner->transform.node.GetWorldPosition2D(p);
    // The dust is spread over the configured maximum, not the current radius.
    SpawnEffectsInDisc(ParticleEffectLibrary::GetEffect("effects/little-dust.xml"), 100, p[0], p[1], maximumRadius);
}

void DamagePulseAttack::Draw(Actor* owner) {
    if (!owner || !configured || !(radius > 0.0f)) return;
    SetBlend(VQ_BLEND_ADDITIVE);
    float p[2];
    owner->transform.node.GetWorldPosition2D(p);
    AOERingLayer layer = Band(radius - 16.5f, radius, 0x7AFF1678u, "ui/gfx/wave.png", OwnerAge(owner) * 0.25f);
    // Band leaves dashes and gap at 0. A positive dash count makes DrawLayer use DrawArcDashed
    // instead of a solid arc.
    layer.dashes = 60;
    layer.gap = 3.14159265f / 64.0f;
    DrawLayer(ringDrawer, layer, p[0], p[1]);
    // Puts back normal blending and a white colour, so that whatever is drawn next does not
    // inherit the pulse's additive mode or tint.
    SetBlend(VQ_BLEND_NORMAL);
    vq_graphics_api_t* g = vq ? vq->graphics : nullptr;
    const float one = 1.0f;
    if (g && g->SetColor) g->SetColor(&one, &one, &one);
}
