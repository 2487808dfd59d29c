/*
 * Turns one player's input into a hero's movement, aim and shots. Update reads the current
 * PlayerInput, settles whether the hero may be controlled, and writes the move vector and the fire
 * and reload bits into the control record. Aiming runs apart from it through the installed hero
 * control: it casts the aim line, moves the aim point and then turns the hero towards that point.
 * FireWeapon shoots along the heading this leaves behind. These steps share the actor's
 * PlayerState, where the aim point is kept as an offset from the hero, so it travels with him.
 */
#include "player/ActorAIPlayerControlled.h"

#include <math.h>
#include <stdint.h>
#include <string.h>

#include <atomic>
#include <cmath>

#include "actors/MissionRules.h"
#include "actors/AIHelpers.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/Actor.h"
#include "actors/CombatAttributes.h"
#include "actors/CombatServices.h"
#include "actors/Weapon.h"
#include "actors/WeaponType.h"
#include "core/EngineFlags.h"
#include "core/InputState.h"
#include "core/Log.h"
#include "core/MathUtil.h"
#include "core/ProgramDescription.h"
#include "player/CindervalePlayer.h"
#include "player/PlayerRules.h"
#include "player/SpecialAbility.h"
#include "stage/GameInterfaces.h"
#include "stage/Stage.h"
#include "ui/ControlSettings.h"

namespace {

const float kPi = 3.14159265358979f;
// Both cones are full widths in radians, and FindAutoAimTarget halves them: 80 degrees reaches 40
// degrees to each side of the aim, 15 degrees reaches 7.5.
const float kTouchCone = 1.3962634f;  // 80 degrees
const float kCone = 0.2617994f;       // 15 degrees

// exchange returns the flag's former value, so just the first caller logs, even if two threads
// arrive together.
void ReportOnce(std::atomic<bool>* flag, const char* text) {
    if (!flag->exchange(true)) VQ_Log(0, "%s", text);
}

std::atomic<bool> s_settingsReported{false};

// The control settings (key bindings and pad mapping) as the hero's devices. Settings that no one
// has set up for the players yet get four players, player 0 on the keys, the mouse and every pad.
ControlSettings& Settings(int player) {
    ControlSettings& settings = ControlSettings::Get();
    // The set-up runs when a valid player number lies beyond the devices the settings hold. Init
    // makes that list long enough, so later calls skip this branch. A number outside 0 to
    // kMaxPlayers - 1 never starts it.
    if (player >= 0 && player < CindervalePlayer::kMaxPlayers && player >= settings.active_device.Count()) {
        ReportOnce(&s_settingsReported,
                   "ActorAIPlayerControlled: the control settings had no players; player 0 "
                   "takes the keys, the mouse and the pads.");
        settings.Init(CindervalePlayer::kMaxPlayers);
        settings.ResetDevices(0);
    }
    return settings;
}

// The input source used while none is installed. It goes through Settings(player) each time, so
// whichever query comes first also sets the devices up.
class SettingsInput : public PlayerInput {
public:
    int GetDevice(int player) override { return Settings(player).GetActiveDevice(player); }
    bool IsActionDown(int player, int action) override { return Settings(player).IsActionDown(player, action); }
    void GetMoveVector(int player, float* x, float* y) override { Settings(player).GetMoveVector(player, x, y); }
    bool GetAimVector(int player, float* x, float* y) override {
        bool on = false;
        Settings(player).GetAimVector(player, &on, x, y);
        return on;
    }
    bool GetPointer(int player, float* x, float* y) override {
        bool on = false;
        ControlSettings& settings = Settings(player);
        // The mouse's place now: the settings compare it with the place they saw last, so that
        // only a mouse that moved takes the aim over.
        vq_float2_t now = VQ_GetPointerPosition(0);
        float pointer[2] = {now.x, now.y};
        settings.GetAimState(player, pointer, &on, x, y);
        return on;
    }
    // Auto-aiming is a single choice for all heroes here: it is read through player 0 whoever
    // asks.
    bool IsAutoAimingOn() override { return Settings(0).GetAutoAiming(); }
    bool IsTouchAttackDown(int) override { return false; }
};

SettingsInput s_settingsInput;
// Null means that PlayerInput::Get falls back to s_settingsInput.
PlayerInput* s_input = nullptr;

// The hook through which humanoid code reaches a hero's aim and melee charge. It holds no data of
// its own, so one static object serves all heroes.
class HeroControl : public HumanoidHeroControl {
public:
    bool IsChargingMelee(Actor* hero) override {
        PlayerState* s = ActorAIPlayerControlled::StateOf(hero);
        // A charge has to pass 0.01 before it counts, so a button just pressed is not yet a
        // charged swing.
        return s && s->meleeChargeStarted && s->meleeCharge > 0.01f;
    }
    void UpdateAim(Actor* hero, float dt) override {
        // The order matters: the line is cast along the heading the hero has now, UpdateAiming
        // then moves the aim point, and UpdateFacing turns the hero towards that new point. Facing
        // before aiming would chase the point of the previous update.
        ActorAIPlayerControlled::UpdateAimLine(hero);
        ActorAIPlayerControlled::UpdateAiming(hero, dt);
        ActorAIPlayerControlled::UpdateFacing(hero, dt);
    }
};

HeroControl s_heroControl;

float Length2(const float v[2]) { return sqrtf(v[0] * v[0] + v[1] * v[1]); }

// The height the aim point lies at; a muzzle height that is not finite (broken model data) aims
// at the ground.
float AimHeight(const PlayerState* s) { return std::isfinite(s->aimHeight) ? s->aimHeight : 0.0f; }

// Control stays shut during the intro, until an entry point is chosen, while the players depart,
// and until the mission clock has passed 200. The value IsDeparting writes to leave is not needed
// here.
bool MissionAllowsControl() {
    MissionStartState* mission = MissionStartState::Get();
    float leave = 0.0f;
    bool departing = PlayerRulesAccess::Get()->IsDeparting(&leave);
    return mission->intro_timer <= 0.0f && mission->entry_point_chosen && !departing && mission->mission_clock > 200;
}

float WeaponRange(Actor* actor) {
    if (!actor->weapon) return 900.0f;
    return actor->weapon->parameters.projectile_range;
}

// Clears the SOLID flag of every hero's actor while it lives; restores it after.
class HeroesSolidOff {
public:
    // Just the heroes whose flag was set are remembered, so the destructor never makes a hero
    // solid who was not solid before. The pointers are plain ones: keep the object's scope short,
    // with nothing in it that could delete a hero.
    HeroesSolidOff() {
        int n = g_cindervale_game ? g_cindervale_game->GetNumberOfPlayers() : 0;
        for (int i = 0; i < n && count_ < 4; ++i) {
            GamePlayerRecord record = {};
            if (!g_cindervale_game->GetPlayer(i, &record) || !record.actor) continue;
            if (!(record.actor->flags & ACTOR_FLAG_SOLID)) continue;
            record.actor->flags &= ~ACTOR_FLAG_SOLID;
            actors_[count_++] = record.actor;
        }
    }
    ~HeroesSolidOff() {
        for (int i = 0; i < count_; ++i) actors_[i]->flags |= ACTOR_FLAG_SOLID;
    }

private:
    Actor* actors_[4] = {};
    int count_ = 0;
};

// While this is null, UpdateAbilityButton drives the player's own ability set instead.
ActorAIPlayerControlled::AbilityActivator s_activator = nullptr;

// With the feature "TRACE_PLAYER" each hero's position is logged four times a second (stage time),
// so that a run can be followed from outside.
void TracePosition(Actor* actor, CindervalePlayer* player, const float p[3]) {
    static uint32_t next[CindervalePlayer::kMaxPlayers] = {};
    int index = player->index;
    if (index < 0 || index >= CindervalePlayer::kMaxPlayers || !VQ_HasFeature("TRACE_PLAYER")) return;
    uint32_t now = actor->stage->GetTime();
    // A next time more than 250 ms ahead means the stage clock has started again. With next at
    // 90250 and now at 100 the gap is 90150, so the line is logged and next becomes 350; without
    // the second test the trace would stay silent until the old time came round.
    if (now < next[index] && next[index] - now <= 250) return;
    next[index] = now + 250;
    VQ_Log(0, "Player %d at (%.1f, %.1f) time %u ms control %d", index, p[0], p[1], (unsigned)now,
           player->IsControlEnabled() ? 1 : 0);
    // The nearest living foe within 1,000 units and where it shows on the screen: "screen" at the
    // height the pointer aims at (a click there aims at the foe, not at his feet), "feet" on the
    // floor.
    const PlayerState* aiming = ActorAIPlayerControlled::StateOf(actor);
    const float aim_height = aiming ? AimHeight(aiming) : 0.0f;
    // Static to keep a large array off the stack. The calls share it, so its content holds good
    // just until the next call.
    static Actor* found[Stage::kQueryCapacity];
    int n =
        actor->stage->QueryActorsInRadiusNotInFriendGroup(found, &actor->parameters.friend_group, p[0], p[1], 1000.0f);
    Actor* nearest = nullptr;
    float best = 0.0f, at[3] = {};
    for (int i = 0; i < n; ++i) {
        Actor* c = found[i];
        if (!(c->flags & ACTOR_FLAG_FRIEND_OR_FOE) || !(c->hitPoints > 0.0f) || !c->type) continue;
        if (actor->parameters.friend_group.IsFriendOfActor(c)) continue;
        float q[3];
        c->GetWorldPosition(q);
        // Each foe by its stage id as well, so that a check can aim at one of several alike.
        float place[3];
        const float aimed[3] = {q[0], q[1], aim_height};
        actor->stage->view_camera.WorldToScreen(aimed, place);
        float feet[3];
        actor->stage->view_camera.WorldToScreen(q, feet);
        VQ_Log(0, "Player %d foe '%s' id '%s' at (%.1f, %.1f) screen (%.0f, %.0f) feet (%.0f, %.0f)", index,
               c->type->name.Get(), c->id.Get() ? c->id.Get() : "", q[0], q[1], place[0], place[1], feet[0], feet[1]);
        float d = (q[0] - p[0]) * (q[0] - p[0]) + (q[1] - p[1]) * (q[1] - p[1]);
        // The first foe is taken whatever its distance, since best starts at 0. Later ones must be
        // strictly nearer, so of two at equal distance the earlier one stays.
        if (nearest && d >= best) continue;
        nearest = c;
        best = d;
        memcpy(at, q, sizeof at);
    }
    if (!nearest) return;
    float screen[3];
    const float aimed[3] = {at[0], at[1], aim_height};
    actor->stage->view_camera.WorldToScreen(aimed, screen);
    float feet[3];
    actor->stage->view_camera.WorldToScreen(at, feet);
    VQ_Log(0, "Player %d nearest foe '%s' at (%.1f, %.1f) screen (%.0f, %.0f) feet (%.0f, %.0f)", index,
           nearest->type->name.Get(), at[0], at[1], screen[0], screen[1], feet[0], feet[1]);
}

// With "TRACE_PLAYER" the fire button's changes and each shot (or why it was held back) are
// logged, so that a check that fires from outside can tell a missed press from a missed shot.
void TraceFireButton(Actor* actor, CindervalePlayer* player, bool down, bool ready, bool gunLifted) {
    if (!VQ_HasFeature("TRACE_PLAYER")) return;
    VQ_Log(0, "Player %d fire %s time %u ms (weapon ready %d, gun lifted %d, control %d)", player->index,
           down ? "down" : "up", (unsigned)actor->stage->GetTime(), ready ? 1 : 0, gunLifted ? 1 : 0,
           player->IsControlEnabled() ? 1 : 0);
}

void TraceShot(Actor* actor, const float aim[3], const char* what) {
    if (!actor->stage || !VQ_HasFeature("TRACE_PLAYER")) return;
    VQ_Log(0, "Player shot %s: aim (%.1f, %.1f) angle %.2f time %u ms", what, aim[0], aim[1], actor->targetAngle,
           (unsigned)actor->stage->GetTime());
}

}  // namespace

void ActorAIPlayerControlled::SetAbilityActivator(AbilityActivator activator) { s_activator = activator; }

// Logs an actor's event with its stage and screen position under TRACE_PLAYER. A null actor, or
// one that is on no stage, is passed over.
void ActorAIPlayerControlled::TraceLife(Actor* actor, const char* event) {
    if (!actor || !actor->stage || !VQ_HasFeature("TRACE_PLAYER")) return;
    float at[3], screen[3];
    actor->GetWorldPosition(at);
    actor->stage->view_camera.WorldToScreen(at, screen);
    VQ_Log(0, "%s %s #%d at (%.1f, %.1f) screen (%.0f, %.0f) time %u ms step %d", event,
           actor->type ? actor->type->name.Get() : "", (int)actor->reference_number, at[0], at[1], screen[0], screen[1],
           (unsigned)actor->stage->GetTime(), (int)actor->stage->step_counter);
}

void ActorAIPlayerControlled::TraceKill(Actor* victim) {
    if (!victim || !victim->stage || !VQ_HasFeature("TRACE_PLAYER")) return;
    TraceLife(victim, "DIED");
    if (StateOf(victim)) return;  // the heroes' own deaths are the rules' to report
    if (!(victim->flags & ACTOR_FLAG_FRIEND_OR_FOE)) {
        // The stage's named props and obstacles too (not every spent bullet): what a blast destroys
        // can be followed from outside.
        if (!victim->id.Get() || !*victim->id.Get()) return;
        float at[3];
        victim->GetWorldPosition(at);
        VQ_Log(0, "Object '%s' died at (%.1f, %.1f) time %u ms (id '%s')", victim->type ? victim->type->name.Get() : "",
               at[0], at[1], (unsigned)victim->stage->GetTime(), victim->id.Get() ? victim->id.Get() : "");
        return;
    }
    // Only actors with a combat behaviour remember who hit them last.
    CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(victim);
    Actor* killer = attributes ? attributes->last_attacker.attacker.Get() : nullptr;
    // The killer counts as a player just when it has a PlayerState. Any other killer, or none,
    // leads to the line without a player number.
    PlayerState* s = killer ? StateOf(killer) : nullptr;
    float at[3];
    victim->GetWorldPosition(at);
    const char* name = victim->type ? victim->type->name.Get() : "";
    unsigned now = (unsigned)victim->stage->GetTime();
    const char* id = victim->id.Get() ? victim->id.Get() : "";
    if (s && s->player)
        VQ_Log(0, "Foe '%s' died at (%.1f, %.1f) time %u ms, killed by player %d (id '%s')", name, at[0], at[1], now,
               s->player->index, id);
    else
        VQ_Log(0, "Foe '%s' died at (%.1f, %.1f) time %u ms (id '%s')", name, at[0], at[1], now, id);
}

// Handles press, hold and release of the ability button, and payment in health. A hero with no
// uses left but with the perk is lent one use for the length of this call. If the call spends it
// he pays 24.5 percent of his full hit points, otherwise the use is taken back. With 200 hit
// points the price is 49, so a hero at 100 ends at 51, and one at 49 gets no loan.
void ActorAIPlayerControlled::UpdateAbilityButton(Actor* actor, PlayerState* s, bool ability) {
    CindervalePlayer* player = s->player;
    int32_t left = player->GetSpecialUsesLeft();
    float threshold = 0.245f * actor->parameters.hit_points;
    bool paidWithHealth = false;
    int32_t before = left;
    if (left == 0 && EnhancementManager::GetPerkValue(actor, "ability_use_from_health") > 0.0f &&
        actor->hitPoints > threshold + 0.001f) {
        player->special_uses_left += 1;
        // The count to compare with must include the lent use, or spending it would go unnoticed
        // below.
        before = 1;
        paidWithHealth = true;
    }
    if (ability) {
        // Acts on the press alone: abilityHeld is set below even when no slot came back, so a
        // refused press is not tried again until the button has been let go.
        if (!s->abilityHeld && s->abilitySlot == 0) {
            if (s_activator) {
                s->abilitySlot = s_activator(actor, player->GetAbilityId().c_str());
            } else {
                s->abilitySlot = player->abilities.ActivateAbility(player->GetAbilityId().c_str());
                player->abilities.CanActivate(s->abilitySlot);
            }
        }
        s->abilityHeld = true;
    } else if (s->abilityHeld) {
        // Without an installed activator the ability goes off in its direction on release. With
        // one, letting go just clears the slot.
        if (!s_activator) player->abilities.ActivateInDirection(s->abilitySlot);
        s->abilitySlot = 0;
        s->abilityHeld = false;
    }
    // Comparing the counts catches a use spent on the press as well as one spent on the release.
    if (player->GetSpecialUsesLeft() < before) {
        // What runs below may remove the hero. The handle shows whether he is still there before
        // his hit points are touched.
        ActorHandle self(actor);
        MissionRules::OnSpecialUsed(actor);
        if (LevelStatistics* statistics = CindervaleGameServices::GetLevelStatistics()) ++statistics->specialsUsed;
        if (self.Get() != actor) return;
        // Tested once more because his health may have changed since the loan. The price is never
        // taken if it would leave him with nothing.
        if (paidWithHealth && actor->hitPoints > threshold) actor->hitPoints -= threshold;
    } else if (paidWithHealth) {
        player->special_uses_left -= 1;
    }
}

// Converts without undefined behaviour: a value that is not a number gives 0, values out of range
// stop at the ends of int32, and the rest is cut towards zero, so -3.5 becomes -3.
int32_t PlayerToInt(double value) {
    if (!(value == value)) return 0;
    if (value >= 2147483647.0) return 2147483647;
    if (value <= -2147483648.0) return (int32_t)-2147483647 - 1;
    return (int32_t)(int64_t)value;
}

PlayerInput* PlayerInput::Get() { return s_input ? s_input : &s_settingsInput; }
// Just the pointer is kept, so the input object must live until another one, or null, is
// installed. Null brings the control settings back.
void PlayerInput::Install(PlayerInput* input) { s_input = input; }

PlayerState::PlayerState() { animationState = new HumanoidAnimationState(); }

PlayerState::~PlayerState() {}

ActorAIPlayerControlled::ActorAIPlayerControlled() : CindervaleActorAI("Player") {}

// Doubles as the test for a hero: it returns null for a null actor, for one without a state, and
// for one whose state is not a PlayerState.
PlayerState* ActorAIPlayerControlled::StateOf(Actor* actor) {
    if (!actor) return nullptr;
    CindervaleAIState* s = actor->GetCindervaleState();
    return s ? dynamic_cast<PlayerState*>(s) : nullptr;
}

void ActorAIPlayerControlled::RegisterPrototype() {
    // The registry owns its prototypes (and deletes them all at shutdown).
    if (!ActorAI::FindByName("Player")) ActorAI::Register(new ActorAIPlayerControlled());
    // Stands outside the test above, so the hero control is installed on each call, even if the
    // prototype was registered before.
    HumanoidHeroControl::Install(&s_heroControl);
}

float ActorAIPlayerControlled::WrapAngle(float difference) {
    int32_t turns = PlayerToInt((double)difference * 10430.378350470453) & 0xFFFF;
    float a = (float)turns * (2.0f * kPi / 65536.0f);
    if (a < -kPi) a += 2.0f * kPi;
    if (a > kPi) a -= 2.0f * kPi;
    return a;
}

// Slows a hero who still has to turn. Facing the right way gives k = 1 and factor 1, a quarter
// turn off gives k = 0.5 and 1.5 * 0.5 = 0.75, and a half turn off gives 0.
float ActorAIPlayerControlled::IdleMoveFactor(float desiredFacing, float heading) {
    float k = 1.0f - fabsf(WrapAngle(desiredFacing - heading)) / kPi;
    if (k < 0.0f) k = 0.0f;
    return (2.0f - k) * k;
}

// Finds the heading at which the barrel, which sits beside the hero's centre, points at the aim.
// With the hero at (0, 0), heading 0, the muzzle at (20, -10) and the aim at (100, 0), the
// sideways offset f is 10 and the distance e is 100, so the heading becomes 0 + asin(0.1), about
// 0.1 radians. Aiming from the centre would send the shot past by those 10 units.
bool ActorAIPlayerControlled::BarrelCorrectedFacing(const float hero[2], const float aim[2], const float muzzle[2],
                                                    float heading, float* out) {
    float e = hypotf(aim[0] - hero[0], aim[1] - hero[1]);
    float f = (muzzle[0] - hero[0]) * sinf(heading) + (hero[1] - muzzle[1]) * cosf(heading);
    // The aim point on the hero (or within the barrel's offset) has no barrel-true heading.
    float floor = fabsf(f) > 1e-3f ? fabsf(f) : 1e-3f;
    // Written as a negated test so that a distance that is not a number fails too. It also keeps f
    // / e below 1 in size, where asinf is defined.
    if (!(e > floor)) return false;
    *out = atan2f(aim[1] - hero[1], aim[0] - hero[0]) + asinf(f / e);
    return *out == *out;
}

// Turns aim towards target by the share v and keeps aim's old length. Aim (1, 0) with target (0,
// 1) and v = 0.5 mixes to (0.5, 0.5), which is scaled back to (0.707, 0.707). An aim of almost no
// length comes out with length 1.
void ActorAIPlayerControlled::BlendAim(float aim[2], const float target[2], float v) {
    float x = v * target[0] + (1.0f - v) * aim[0];
    float y = v * target[1] + (1.0f - v) * aim[1];
    // Opposite directions can cancel; keep the old aim rather than divide by nothing.
    float length = sqrtf(x * x + y * y);
    if (!(length >= 1e-4f)) return;
    float old = Length2(aim);
    float scale = old > 1e-4f ? old / length : 1.0f / length;
    aim[0] = x * scale;
    aim[1] = y * scale;
}

// No copies up to half a charge, then more as it grows: 0.7 gives 1.4, cut to 1, and a full charge
// gives 3.5, cut to 3.
int ActorAIPlayerControlled::MeleeEffectCopies(float charge) {
    int n = PlayerToInt(7.0 * charge - 3.5);
    return n > 0 ? n : 0;
}

void ActorAIPlayerControlled::CreateState(Actor* actor) {
    CindervaleActorAI::CreateState(actor);
    // A hero is a solid friend-or-foe on the ground whatever its type file says.
    actor->flags = ACTOR_FLAG_FRIEND_OR_FOE | ACTOR_FLAG_SOLID | ACTOR_FLAG_COLLIDE_AGAINST_STATIC_EDGES |
                   ACTOR_FLAG_STAYS_ON_GROUND;
    // Whatever state the base call left is freed and replaced, because StateOf and all the hero
    // code need a PlayerState. The base call therefore has to come first.
    delete actor->aiState;
    PlayerState* s = new PlayerState();
    s->disorientable = 1;
    s->humanoid = 1;  // a hero counts as a humanoid (gib profits)
    actor->aiState = s;
}

// The base cleanup runs while the state still exists, and the state goes after it. Clearing the
// pointer keeps a second delete from touching freed memory.
void ActorAIPlayerControlled::DestroyState(Actor* actor) {
    CindervaleActorAI::DestroyState(actor);
    delete actor->aiState;
    actor->aiState = nullptr;
}

void ActorAIPlayerControlled::UpdateMovement(Actor* actor, ActorControls* controls, float dt) {
    PlayerState* s = StateOf(actor);
    HumanoidAnimationState* animation = s ? s->Animation() : nullptr;
    // The model takes the facing the animation worked out, before the movement step. The owner is
    // compared because an animation state that is not bound to this actor has no facing for him.
    if (animation && actor->stage && animation->GetActor() == actor)
        actor->stage->SetObjectAngle(actor, animation->facing);
    ActorAI::UpdateMovement(actor, controls, dt);
}

// True as soon as one hero gives input: a latched touch fire, one of the actions 0 to 4, or a
// stick pushed by more than 0.01 (0.0001 squared). Moving the aim alone does not count. Update
// uses it to decide whether time may stand still.
bool ActorAIPlayerControlled::AnyPlayerInput() {
    PlayerInput* input = PlayerInput::Get();
    int n = g_cindervale_game ? g_cindervale_game->GetNumberOfPlayers() : 0;
    for (int i = 0; i < n; ++i) {
        GamePlayerRecord record = {};
        if (!g_cindervale_game->GetPlayer(i, &record) || !record.actor) continue;
        PlayerState* s = StateOf(record.actor);
        if (s && s->fireToggled) return true;
        for (int action = 0; action <= 4; ++action)
            if (input->IsActionDown(i, action)) return true;
        float x = 0.0f, y = 0.0f;
        input->GetMoveVector(i, &x, &y);
        if (x * x + y * y > 0.0001f) return true;
    }
    return false;
}

// Stops a hero from walking so far from another living hero that both no longer fit the view. The
// limits are screen distances: at 1920 by 1080 they are 1920 - 324 = 1596 across and 756 down. A
// single player is never held back.
void ActorAIPlayerControlled::KeepPlayersOnScreen(Actor* actor, float* moveX, float* moveY) {
    int n = g_cindervale_game ? g_cindervale_game->GetNumberOfPlayers() : 0;
    if (n <= 1 || !actor->stage) return;
    StageCamera& camera = actor->stage->view_camera;
    vq_program_t* program = VQI_GetCurrentProgram();
    float w = program ? (float)program->width : 0.0f, h = program ? (float)program->height : 0.0f;
    float limitX, limitY;
    if (h < w) {
        limitY = 0.7f * h;
        limitX = w - 0.3f * h;
    } else {
        limitY = h - 0.3f * w;
        limitX = 0.7f * w;
    }
    float p[3], own[3];
    actor->GetWorldPosition(p);
    camera.WorldToScreen(p, own);
    for (int i = 0; i < n; ++i) {
        GamePlayerRecord record = {};
        if (!g_cindervale_game->GetPlayer(i, &record) || !record.actor || record.actor == actor) continue;
        if (record.actor->hitPoints <= 0.0f) continue;
        float q[3], other[3];
        record.actor->GetWorldPosition(q);
        camera.WorldToScreen(q, other);
        float dx = own[0] - other[0], dy = own[1] - other[1];
        // An axis is blocked just when the step passes the limit and also widens the gap, so
        // heroes already too far apart can still walk back together.
        if (fabsf(dy + *moveY) > limitY && fabsf(dy + *moveY) > fabsf(dy)) *moveY = 0.0f;
        if (fabsf(dx + *moveX) > limitX && fabsf(dx + *moveX) > fabsf(dx)) *moveX = 0.0f;
    }
}

// The order in here carries meaning. Timers, cloak, HUD and time scale are handled even while
// control is off, and the input reaches the control record after the IsControlEnabled and stun
// tests further down. Code that must run during an intro or a control lock belongs above those
// tests.
void ActorAIPlayerControlled::Update(Actor* actor, ActorControls* controls, float dt) {
    Stage* stage = actor->stage;
    PlayerState* s = StateOf(actor);
    if (!s || !stage || stage->paused) return;
    HumanoidAnimationState* animation = s->Animation();
    CindervalePlayer* player = s->player;
    if (!player) return;
    // A hero at a position that is not a number is left where it is: no input can fix it.
    float p[3];
    actor->GetWorldPosition(p);
    if (!(p[0] == p[0]) || !(p[1] == p[1])) {
        controls->move[0] = controls->move[1] = controls->move[2] = 0.0f;
        return;
    }

    // Set afresh on each update, and before the lock timer below, which may switch control off
    // again.
    player->SetControlEnabled(MissionAllowsControl());
    TracePosition(actor, player, p);
    CindervaleActorAI::Update(actor, controls, dt);
    // The hero's own actions (a stun, a scripted animation loop) run here: nothing else runs them.
    AIActionStack::Update(actor, controls, dt);
    // Asked again because the base update and the action stack have run since the first test.
    if (!s->player) return;

    PlayerInput* input = PlayerInput::Get();
    int index = player->index;
    int device = input->GetDevice(index);
    if (device != s->lastDevice) player->last_device_kind = device;  // the HUD shows that device's prompts
    s->lastDevice = device;

    if (s->controlLockTimer > 0.0f) {
        s->controlLockTimer -= dt;
        if (s->controlLockTimer > 0.0f) {
            player->SetControlEnabled(false);
        } else {
            // The update in which the lock runs out already gives control back, so the input of
            // that same update counts.
            s->controlLockTimer = 0.0f;
            player->SetControlEnabled(true);
        }
    }
    // Cloak: the enhancements say whether the hero counts as concealed; a change is heard, and the
    // hero's models fade towards 0.3 while concealed.
    bool hidden = EnhancementManager::IsConcealed(actor);
    if (hidden != s->lastHidden && sounds[SOUND_CLOAK])
        stage->PlaySoundAtPosition(sounds[SOUND_CLOAK], p, 5, actor, 1.0f, 1.0f);
    player->ApproachScale(hidden ? 0.3f : 1.0f, 5.0f * dt);
    s->lastHidden = hidden;
    player->UpdateHudAlpha(3.0f * dt);

    Weapon* weapon = actor->weapon;
    bool hacking = animation->IsHackAnimationPlaying();
    bool weaponBusy = weapon && weapon->reloading;
    bool gunLifted = animation->IsGunRaised();
    bool pickupPlaying = animation->IsPickupAnimationPlaying();

    bool fire = false, reload = false, use = false, ability = false, melee = false;
    use = input->IsActionDown(index, 3);
    // A player without a role can still walk and use things. The other four buttons keep their
    // false values, so he neither fires, reloads, strikes nor uses an ability.
    if (player->HasRole()) {
        fire = input->IsActionDown(index, 0) || s->fireToggled;
        reload = input->IsActionDown(index, 2);
        ability = input->IsActionDown(index, 1);
        melee = input->IsActionDown(index, 4);
    } else {
        animation->SetWalkAnimationSpeed(2.0f);
    }
    player->abilities.Update(dt);

    bool weaponReady =
        !(s->controlLockTimer > 0.0f) && !s->meleeActive && !weaponBusy && !hacking && !gunLifted && !pickupPlaying;
    s->aimCone = weaponReady;
    float muzzle[3];
    actor->GetMuzzlePosition(weapon, muzzle);
    // While the weapon is not ready the last height is held. Reloading, striking or lifting the
    // gun moves the muzzle, and the aim point would jump with it.
    s->aimHeight = weaponReady ? muzzle[2] : s->savedAimHeight;
    s->savedAimHeight = s->aimHeight;

    bool attack = input->IsTouchAttackDown(index);
    // The touch attack button is a switch: each new press flips the firing, and holding it down
    // changes nothing more.
    if (attack && !s->attackButtonDown) s->fireToggled = !s->fireToggled;
    s->attackButtonDown = attack;

    float move[2] = {0.0f, 0.0f};
    if (animation->CanFireWeapon()) {
        input->GetMoveVector(index, &move[0], &move[1]);
        // An input that is not a number counts as no movement, so it can never reach the hero's
        // position.
        if (!(move[0] == move[0]) || !(move[1] == move[1])) move[0] = move[1] = 0.0f;
        KeepPlayersOnScreen(actor, &move[0], &move[1]);
    }
    s->move[0] = move[0];
    s->move[1] = move[1];

    float w = s->timeScale;
    float stopWhenInactive = EnhancementManager::GetPerkValue(actor, "stop_time_when_inactive");
    float leave = 0.0f;
    // With the perk the stage stands still while no hero gives any input, but not before the
    // mission clock reaches 501 and not while the players depart, when waiting for input would
    // hold up the mission.
    if (stopWhenInactive > 0.0f && MissionStartState::Get()->mission_clock >= 501 &&
        !PlayerRulesAccess::Get()->IsDeparting(&leave) && !AnyPlayerInput())
        w = 0.0f;
    // Written on each update that gets this far, so a standstill or the slow motion below ends by
    // itself once its cause is gone.
    stage->SetTimeScale(w);

    // A finger aiming the special turns the hero at once and lets the special go only once the
    // hero faces the touched point; a special that stops time nearly stops it while aiming.
    if (s->lastDevice == CONTROL_DEVICE_TOUCH) {
        if (!ability) {
            s->aimReady = false;
            s->turnSpeedMultiplier = 1.0f;
        } else if (s->pointerAimActive) {
            // The press is held back until AimWithPointer finds the hero facing the touched point.
            // aimReady then stays set until the finger lifts, so a later turn does not interrupt
            // the ability.
            ability = s->aimReady;
            // UpdateFacing multiplies its turning step by this, which makes any turn complete
            // within one update.
            s->turnSpeedMultiplier = 1e9f;
            if (player->AbilityStopsTime()) stage->SetTimeScale(0.05f);
        }
    }

    if (!player->IsControlEnabled()) return;
    if (s->stunned) return;

    if (fire != s->fireTraced) {
        s->fireTraced = fire;
        TraceFireButton(actor, player, fire, weaponReady, gunLifted);
    }
    // While the weapon is not ready the fire bit is left as it came in, neither set nor cleared.
    if (weaponReady) {
        if (fire)
            controls->actionBits |= 0x01;
        else
            controls->actionBits &= (uint8_t)~0x01;
    }
    if (animation->IsIdle()) {
        float factor = IdleMoveFactor(s->desiredFacing, actor->targetAngle);
        move[0] *= factor;
        move[1] *= factor;
    }
    if (animation->CanFireWeapon()) {
        bool moving = !(fabsf(move[0]) < 1e-6f && fabsf(move[1]) < 1e-6f);
        animation->SetMovement(moving, move[0], move[1], dt);
        float world[2] = {0.0f, 0.0f};
        // The stick works in screen directions. The animation above takes them as they are, but
        // the control record needs the direction on the stage, which depends on the camera.
        stage->view_camera.ScreenDirectionToWorld(move[0], move[1], world);
        controls->move[0] = world[0];
        controls->move[1] = world[1];
        controls->move[2] = 0.0f;
    }

    // When this returns true the update ends here: use, melee, ability, reload and triggers are
    // skipped for this update.
    if (UpdatePickupsAndExits(actor, s, use)) return;
    bool reached = UpdateUse(actor, s, controls, use, dt);
    bool meleeButton = melee;
    // On a touch screen the use button also strikes. If it is down, nothing was reached and no
    // living target with an interaction is set, it counts as the melee button for a player with a
    // role.
    if (s->lastDevice == CONTROL_DEVICE_TOUCH && use && !reached) {
        Actor* target = s->useTarget.Get();
        CindervaleActorAttributesData* attributes = target ? CindervaleActorAttributesData::Of(target) : nullptr;
        if (target && target->hitPoints > 0.0f && attributes && attributes->interaction_type != 0)
            meleeButton = melee;
        else
            meleeButton = player->HasRole();
    }
    UpdateMelee(actor, s, meleeButton, dt);

    if (!player->GetAbilityId().empty()) UpdateAbilityButton(actor, s, ability);
    // Seconds the ability has been held, back to 0 on release. AimWithStick reads it to lengthen a
    // throw after a quarter second.
    s->abilityHoldTime = s->abilityHeld ? s->abilityHoldTime + dt : 0.0f;

    if (reload && !s->reloadHeld) {
        // Set even when the weapon is already reloading, so a button kept down does not start
        // another reload afterwards. A new one needs a new press.
        s->reloadHeld = true;
        if (weapon && !weapon->reloading) {
            controls->actionBits |= 0x02;
            s->empoweredShot = 0;
        }
    } else if (!reload) {
        s->reloadHeld = false;
    }
    CheckTriggers(actor);
}

// Returns the nearest foe inside the cone, or null. A negative range means the actor's own aggro
// radius, coneAngle is the full width and direction is a world angle in radians. Distances are
// compared squared, and the costly sight test comes last, so it runs just for foes nearer than the
// best one so far.
Actor* ActorAIPlayerControlled::FindAutoAimTarget(Actor* actor, bool requireVisible, float range, float coneAngle,
                                                  float direction) {
    if (!actor || !actor->stage || !(direction == direction)) return nullptr;
    if (range < 0.0f) range = actor->parameters.aggro_radius;
    static Actor* found[Stage::kQueryCapacity];
    float p[3];
    actor->GetWorldPosition(p);
    int n =
        actor->stage->QueryActorsInRadiusNotInFriendGroup(found, &actor->parameters.friend_group, p[0], p[1], range);
    FriendGroup* critters = FriendGroup::Get("CRITTERS");
    bool hero = StateOf(actor) && StateOf(actor)->player;
    Actor* best = nullptr;
    float bestDistance = 0.0f;
    float ux = cosf(direction), uy = sinf(direction);
    float half = coneAngle * 0.5f;
    // A half cone of pi or more takes everyone: -2 lies below any cosine, where cos(pi) = -1 could
    // lose a foe straight behind to rounding. An 80 degree cone gives cos(40 degrees), about
    // 0.766, so a foe 100 units away needs at least 76.6 of them along the direction.
    float cosHalf = half >= kPi ? -2.0f : cosf(half);
    for (int i = 0; i < n; ++i) {
        Actor* c = found[i];
        if (!(c->flags & ACTOR_FLAG_FRIEND_OR_FOE) || !(c->flags & ACTOR_FLAG_SOLID)) continue;
        if (c->flags & ACTOR_FLAG_INDESTRUCTIBLE) continue;
        if (!c->stage || !(c->hitPoints > 0.0f)) continue;
        CindervaleAIState* cs = c->GetCindervaleState();
        if (!cs || !cs->targetable || cs->untargetable) continue;
        // Heroes do not lock on to critters, but other actors that call this still can.
        if (hero && critters && c->parameters.friend_group.group == critters) continue;
        if (actor->parameters.friend_group.IsFriendOfActor(c)) continue;
        float q[3];
        c->GetWorldPosition(q);
        float dx = q[0] - p[0], dy = q[1] - p[1];
        float d = dx * dx + dy * dy;
        if (best && d >= bestDistance) continue;
        // Within half the cone of the direction: cos(angle) >= cos(cone / 2), without an atan2.
        if (dx * ux + dy * uy < sqrtf(d) * cosHalf) continue;
        if (EnhancementManager::IsTargetIgnored(actor, c)) continue;
        if (requireVisible && !CanSeeActor(actor, c, true, true, 32, 0.0f)) continue;
        best = c;
        bestDistance = d;
    }
    return best;
}

// Casts the aim line from the muzzle along the heading, as far as the weapon reaches. A range perk
// of 0.25 turns 800 into 1000. The heroes are not solid meanwhile, so a team mate in the way does
// not end the line.
void ActorAIPlayerControlled::UpdateAimLine(Actor* actor) {
    PlayerState* s = StateOf(actor);
    if (!s) return;
    float range = WeaponRange(actor);
    if (actor->weapon) range *= 1.0f + EnhancementManager::GetPerkValue(actor, "projectile_range_increase");
    float muzzle[3], direction[3] = {cosf(actor->targetAngle), sinf(actor->targetAngle), 0.0f};
    actor->GetMuzzlePosition(actor->weapon, muzzle);
    HeroesSolidOff off;
    AIHelpers::SetAimTarget(actor, muzzle, direction, range);
}

// Moves the aim point for this update. The stick comes first, the pointer is asked for just when
// no stick is in use, and auto-aim bends the stick's direction towards a foe. While the hero is
// busy with another animation, locked or without control, the aim stays as it was.
void ActorAIPlayerControlled::UpdateAiming(Actor* actor, float dt) {
    PlayerState* s = StateOf(actor);
    if (!s || !s->player || !actor->stage) return;
    HumanoidAnimationState* animation = s->Animation();
    if (!animation->IsIdle() || !s->player->IsControlEnabled() || s->controlLockTimer > 0.0f) return;
    PlayerInput* input = PlayerInput::Get();
    int index = s->player->index;
    s->pointerAimActive = s->stickAimActive = false;
    float aim[2] = {0.0f, 0.0f};
    s->stickAimActive = input->GetAimVector(index, &aim[0], &aim[1]);
    // A stick pushed by less than 0.1, or one that is not a number, gives no direction, so the way
    // the model faces stands in for it.
    if (!(Length2(aim) >= 0.1f)) {
        float angle = actor->transform.node.GetAngle();
        aim[0] = cosf(angle);
        aim[1] = sinf(angle);
    } else {
        float world[2];
        actor->stage->view_camera.ScreenDirectionToWorld(aim[0], aim[1], world);
        aim[0] = world[0];
        aim[1] = world[1];
    }
    float pointer[2] = {0.0f, 0.0f};
    if (!s->stickAimActive) s->pointerAimActive = input->GetPointer(index, &pointer[0], &pointer[1]);
    int device = s->lastDevice;

    Actor* candidate = nullptr;
    if (input->IsAutoAimingOn()) {
        float cone = device == CONTROL_DEVICE_TOUCH ? kTouchCone : kCone;
        // Without a stick the search looks along the last aim direction, so a hero who lets go of
        // the stick keeps his foe.
        float direction =
            s->stickAimActive ? atan2f(aim[1], aim[0]) : atan2f(s->lastAimDirection[1], s->lastAimDirection[0]);
        candidate = FindAutoAimTarget(actor, true, 1000.0f, cone, direction);
        if (candidate && actor->weapon) {
            float p[3], q[3];
            actor->GetWorldPosition(p);
            candidate->GetWorldPosition(q);
            // A foe beyond the weapon's reach is dropped, with a tenth to spare: a range of 600
            // allows a foe at up to 660.
            if (hypotf(q[0] - p[0], q[1] - p[1]) > 1.1f * actor->weapon->parameters.projectile_range)
                candidate = nullptr;
        }
    }
    bool same = candidate && candidate == s->autoAimTarget.Get();
    s->autoAimTarget.Set(candidate);
    // The pull grows while the target stays the same and fades when it changes or is lost, by 4 a
    // second, so a full change takes a quarter second. The factor 1.1 below lets the pull be
    // complete a little sooner, at a blend of about 0.91.
    s->autoAimBlend += (same ? 4.0f : -4.0f) * dt;
    if (s->autoAimBlend < 0.0f) s->autoAimBlend = 0.0f;
    if (s->autoAimBlend > 1.0f) s->autoAimBlend = 1.0f;
    float v = 1.1f * s->autoAimBlend;
    if (v > 1.0f) v = 1.0f;

    float p[3];
    actor->GetWorldPosition(p);
    if (candidate) {
        float q[3];
        candidate->GetWorldPosition(q);
        float d[2] = {q[0] - p[0], q[1] - p[1]};
        float l = Length2(d);
        // A foe standing on the hero's own spot has no direction, so the last one is kept.
        if (l > 1e-4f) {
            s->lastAimDirection[0] = d[0] / l;
            s->lastAimDirection[1] = d[1] / l;
        }
        BlendAim(aim, s->lastAimDirection, v);
        // From here on the foe's direction is treated like a stick's, so AimWithStick follows it
        // even when no stick is touched.
        s->stickAimActive = true;
    } else if (s->stickAimActive) {
        // The target is gone but the blend has not yet run down, so the aim slides back to the
        // stick's direction instead of jumping.
        BlendAim(aim, s->lastAimDirection, v);
    } else if (!(fabsf(s->move[0]) < 1e-6f && fabsf(s->move[1]) < 1e-6f)) {
        float angle = actor->transform.node.GetAngle();
        // A hero who walks without aiming looks where he goes, and the auto-aim search of the next
        // update starts from there too.
        s->lastAimDirection[0] = cosf(angle);
        s->lastAimDirection[1] = sinf(angle);
        BlendAim(aim, s->lastAimDirection, v);
        s->stickAimActive = true;
    }

    // The mouse never shows the ability's reticle (a pad's held throw may have left it on).
    if (device == CONTROL_DEVICE_KEYBOARD) s->aimIndicator = false;
    if (s->pointerAimActive) {
        AimWithPointer(actor, s, pointer, device);
        return;
    }
    // Keys without a moved mouse keep the aim point where it is.
    if (device == CONTROL_DEVICE_KEYBOARD) return;
    // The point is placed first and then pulled back into the view; the other way round it could
    // leave the screen again.
    AimWithStick(s, aim, dt);
    KeepAimPointOnScreen(actor, s);
}

void ActorAIPlayerControlled::AimWithPointer(Actor* actor, PlayerState* s, const float pointer[2], int device) {
    bool touch = device == CONTROL_DEVICE_TOUCH;
    // The pointer moves the aim point for the mouse, and for a finger when the ability needs a
    // target. In the other cases the point stays and the aim counts as ready at once, since there
    // is nothing to turn to.
    if (device != CONTROL_DEVICE_KEYBOARD && !(touch && s->player->GetAbilityTargetType() != 0)) {
        s->aimReady = true;
        return;
    }
    if (touch) s->aimIndicator = true;
    // Where the pointer's ray meets the aim's height: the near-plane point of the ray lies
    // elsewhere for any hero off the view's axis, and the shots went astray.
    float p[3], aimPoint[3];
    actor->GetWorldPosition(p);
    if (!actor->stage->ScreenToWorldAtHeight(pointer, AimHeight(s), aimPoint)) return;
    if (!std::isfinite(aimPoint[0]) || !std::isfinite(aimPoint[1])) return;
    // Kept relative to the hero, so the aim point moves along with him between pointer updates.
    s->aimOffset[0] = aimPoint[0] - p[0];
    s->aimOffset[1] = aimPoint[1] - p[1];
    // A touch aiming an ability lets it go only once the hero faces the touched point.
    if (touch && !s->aimReady && fabsf(WrapAngle(actor->targetAngle - atan2f(s->aimOffset[1], s->aimOffset[0]))) < 0.1f)
        s->aimReady = true;
}

// Places the aim point at aimDistance along the aimed direction, or along the current one when no
// stick is in use. The usual reach is 300, and the held ability's target type decides whether it
// may differ.
void ActorAIPlayerControlled::AimWithStick(PlayerState* s, const float aim[2], float dt) {
    s->aimReady = true;
    // An aim that went undefined starts again at the hero, at the usual reach.
    if (!std::isfinite(s->aimOffset[0]) || !std::isfinite(s->aimOffset[1])) s->aimOffset[0] = s->aimOffset[1] = 0.0f;
    if (!std::isfinite(s->aimDistance)) s->aimDistance = 300.0f;
    float direction[2];
    float D = 1.0f;
    if (s->stickAimActive) {
        direction[0] = aim[0];
        direction[1] = aim[1];
        D = Length2(aim);
        if (!(D > 1e-6f)) D = 1.0f;
    } else {
        float l = Length2(s->aimOffset);
        direction[0] = l > 0.0f ? s->aimOffset[0] / l : s->aimOffset[0];
        direction[1] = l > 0.0f ? s->aimOffset[1] / l : s->aimOffset[1];
        s->aimStep = 1.0f;
    }
    // A negative product means the aim swung by more than a quarter turn. The reach then starts
    // again at 300, so a long throw is not carried over to the other side.
    if (direction[0] * s->aimOffset[0] + direction[1] * s->aimOffset[1] < 0.0f) s->aimDistance = 300.0f;
    // The target type counts just while an ability has a slot and its button is held; otherwise
    // the default case below brings the reach back to 300.
    int32_t targetType =
        s->abilitySlot != 0 && s->abilityHeld ? s->player->GetAbilityTargetType() : (int32_t)ABILITY_TARGET_NOTHING;
    switch (targetType) {
        case ABILITY_TARGET_DIRECTION_DISTANCE:
            // A thrown ability held past a quarter second reaches further, up to 560.
            if (s->abilityHoldTime >= 0.25f) {
                // Going from 300 to 560 at 400 a second takes 0.65 seconds, after the first
                // quarter second.
                s->aimDistance = fminf(s->aimDistance + 400.0f * dt, 560.0f);
                s->aimIndicator = true;
            } else {
                s->aimDistance = 300.0f;
                s->aimIndicator = false;
            }
            break;
        case ABILITY_TARGET_DIRECTION:
            s->aimDistance = 300.0f;
            break;
        case ABILITY_TARGET_ANYTHING:
            // A free cursor that speeds up while the stick is held.
            if (!s->stickAimActive) return;
            // The step is per update and starts at 1 each time the stick is let go. At 60 updates
            // a second it grows by 5, so a held stick moves the point by 6 times its vector and
            // then by 8, the cap.
            s->aimStep = ClampFloat(s->aimStep + 300.0f * dt, 1.0f, 8.0f);
            s->aimOffset[0] += s->aimStep * aim[0];
            s->aimOffset[1] += s->aimStep * aim[1];
            s->aimDistance = Length2(s->aimOffset);
            return;
        default:
            s->aimIndicator = false;
            if (s->aimDistance != 300.0f) {
                float step = 2000.0f * dt;
                // Closer than one step the reach is set to exactly 300, since adding the step
                // would swing around it for ever. At 2000 a second the way back from 560 takes
                // 0.13 seconds.
                if (fabsf(s->aimDistance - 300.0f) <= step) {
                    s->aimDistance = 300.0f;
                    return;
                }
                s->aimDistance += s->aimDistance < 300.0f ? step : -step;
            }
            break;
    }
    // Dividing by D takes the stick's deflection out: an aim of (0, 0.5) at distance 300 gives (0,
    // 300), the same as a full push.
    s->aimOffset[0] = direction[0] * s->aimDistance / D;
    s->aimOffset[1] = direction[1] * s->aimDistance / D;
}

// Projects the aim point to the screen, limits it to the screen's edges and projects it back at
// the same height. If the way back fails, the offset stays as it was.
void ActorAIPlayerControlled::KeepAimPointOnScreen(Actor* actor, PlayerState* s) {
    vq_program_t* program = VQI_GetCurrentProgram();
    float width = program ? (float)program->width : 0.0f, height = program ? (float)program->height : 0.0f;
    // No screen (headless runs): nothing to keep the aim on.
    if (!(width > 0.0f) || !(height > 0.0f)) return;
    float p[3];
    actor->GetWorldPosition(p);
    float h = AimHeight(s);
    float point[3] = {p[0] + s->aimOffset[0], p[1] + s->aimOffset[1], h}, screen[3];
    actor->stage->view_camera.WorldToScreen(point, screen);
    // fmaxf/fminf also take a coordinate that is not a number to the screen's edge.
    float clamped[2] = {fminf(fmaxf(screen[0], 0.0f), width), fminf(fmaxf(screen[1], 0.0f), height)};
    // A point already on the screen is left alone, so the trip to the screen and back adds no
    // rounding drift on each update.
    if (clamped[0] == screen[0] && clamped[1] == screen[1]) return;
    float back[3];
    if (!actor->stage->ScreenToWorldAtHeight(clamped, h, back)) return;
    if (!std::isfinite(back[0]) || !std::isfinite(back[1])) return;
    s->aimOffset[0] = back[0] - p[0];
    s->aimOffset[1] = back[1] - p[1];
}

// Turns the hero towards the aim point and decides whether he lifts his gun at an obstacle.
// Turning needs the idle animation and control, but the gun test also runs without them.
void ActorAIPlayerControlled::UpdateFacing(Actor* actor, float dt) {
    PlayerState* s = StateOf(actor);
    if (!s || !s->player) return;
    HumanoidAnimationState* animation = s->Animation();
    float p[3], muzzle[3];
    actor->GetWorldPosition(p);
    actor->GetMuzzlePosition(actor->weapon, muzzle);
    float aim[2] = {p[0] + s->aimOffset[0], p[1] + s->aimOffset[1]};
    float turnSpeed = actor->parameters.turn_speed * s->turnSpeedMultiplier;
    if (animation->IsIdle() && s->player->IsControlEnabled() && !(s->controlLockTimer > 0.0f)) {
        s->desiredFacing = actor->targetAngle;
        if (actor->weapon && s->player->HasRole()) {
            float target = 0.0f;
            if (BarrelCorrectedFacing(p, aim, muzzle, actor->targetAngle, &target)) {
                s->desiredFacing = target;
                // The barrel-true heading is worked out from the present heading on each update,
                // so it settles as the hero turns. If the aim point is too close for one, he keeps
                // his heading.
                actor->targetAngle += RotateAngleTowards(actor->targetAngle, target, 4.0f * dt * turnSpeed);
            }
        } else {
            s->desiredFacing = actor->transform.node.GetAngle();
            // Without a weapon or a role the hero turns towards the way his model faces, by at
            // most 1.5 * dt * turnSpeed. Wrapping the difference sends him the short way round.
            float d = WrapAngle(s->desiredFacing - actor->targetAngle);
            float step = 1.5f * dt * turnSpeed;
            actor->targetAngle += d > step ? step : (d < -step ? -step : d);
        }
    }
    // Where the muzzle sits in the normal pose is noted just while the gun is down.
    // IsMuzzleBlocked needs these values once it is raised, when the real muzzle is somewhere
    // else.
    if (!animation->IsGunRaised()) {
        s->muzzleDistance = hypotf(muzzle[0] - p[0], muzzle[1] - p[1]);
        s->muzzleAngleOffset = atan2f(muzzle[1] - p[1], muzzle[0] - p[0]) - actor->targetAngle;
        s->muzzleHeight = muzzle[2];
    }
    // A swing must not lift the gun, but one that is already raised is still handled so that it
    // can come down.
    if (s->meleeActive && !animation->IsGunRaised()) return;
    float aimAngle = atan2f(aim[1] - p[1], aim[0] - p[0]);
    if (IsMuzzleBlocked(actor)) {
        if (!animation->IsGunRaised()) {
            // The spot and the aim at the moment of lifting are kept. The gun comes down when the
            // way is clear and the hero has moved or turned his aim by more than 0.1 radians,
            // which keeps it from going up and down on the spot.
            s->gunLiftAngle = aimAngle;
            s->gunLiftPosition[0] = p[0];
            s->gunLiftPosition[1] = p[1];
            animation->RaiseGun();
        }
    } else if (fabsf(p[0] - s->gunLiftPosition[0]) >= 1e-6f || fabsf(p[1] - s->gunLiftPosition[1]) >= 1e-6f ||
               fabsf(s->gunLiftAngle - aimAngle) > 0.1f) {
        animation->LowerGun();
    }
}

// Tells whether something solid stands between the hero and his muzzle. With the gun raised it
// tests the place the muzzle would take if lowered, rebuilt from the distance, angle and height
// UpdateFacing noted.
bool ActorAIPlayerControlled::IsMuzzleBlocked(Actor* actor) {
    PlayerState* s = StateOf(actor);
    if (!s || !actor->stage) return false;
    float p[3], to[3];
    actor->GetWorldPosition(p);
    float from[3] = {p[0], p[1], -50.0f};
    if (s->Animation()->IsGunRaised()) {
        float a = actor->targetAngle + s->muzzleAngleOffset;
        to[0] = p[0] + s->muzzleDistance * cosf(a);
        to[1] = p[1] + s->muzzleDistance * sinf(a);
        to[2] = s->muzzleHeight;
    } else {
        actor->GetMuzzlePosition(actor->weapon, to);
    }
    uint32_t solid = actor->flags & ACTOR_FLAG_SOLID;
    // The hero's own body would block the line, so he is not solid during the test. Putting back
    // the saved bit, rather than setting the flag, leaves a hero who was not solid as he was.
    actor->flags &= ~ACTOR_FLAG_SOLID;
    bool clear = actor->stage->IsLineOfSightClear(from, to, ACTOR_FLAG_SOLID | ACTOR_FLAG_STATIC, 0);
    actor->flags |= solid;
    return !clear;
}

// Returns a small angle to add to a gamepad shot, or 0. The rays go out in pairs at 0.02, 0.04 and
// 0.06 radians, about 1.1 to 3.4 degrees, nearest first. If just the ray at +0.04 meets a visible
// foe, the result is 0.04.
float ActorAIPlayerControlled::AimAssistCorrection(Actor* actor, Weapon* weapon) {
    PlayerState* s = StateOf(actor);
    if (!s || !actor->stage || s->lastDevice != CONTROL_DEVICE_GAMEPAD) return 0.0f;
    // Shots through walls need no help finding what they can reach anyway.
    const CindervaleActorAttributesData* projectile =
        CindervaleActorAttributesData::OfType(CombatAttributes::WeaponProjectileType(weapon));
    if (projectile && projectile->pierce_walls) return 0.0f;
    // Only foes the player can see count: a straight line already on one needs no help, and a
    // nudge never goes towards one off the screen.
    if (AIHelpers::IsActorInCameraView(s->aimHitActor.Get())) return 0.0f;
    auto hits = [&](float angle) {
        float to[3] = {s->aimOrigin[0] + 1000.0f * cosf(angle), s->aimOrigin[1] + 1000.0f * sinf(angle),
                       s->aimOrigin[2]};
        Stage::RayCastResult r = actor->stage->RayCast(s->aimOrigin, to, ACTOR_FLAG_FRIEND_OR_FOE);
        return r.hit && AIHelpers::IsActorInCameraView(r.actor);
    };
    // A muzzle inside the hero's own body would stop every ray at the hero: the rays pass it by.
    uint32_t own = actor->flags & ACTOR_FLAG_FRIEND_OR_FOE;
    actor->flags &= ~(uint32_t)ACTOR_FLAG_FRIEND_OR_FOE;
    float correction = 0.0f;
    const float steps[] = {0.02f, 0.04f, 0.06f};
    for (float k : steps) {
        bool plus = hits(actor->targetAngle + k), minus = hits(actor->targetAngle - k);
        // Just one side hitting settles it. With both or neither the next wider pair is tried, so
        // the shot is never pulled to one side without a reason.
        if (plus != minus) {
            correction = plus ? k : -k;
            // Leave the loop with break, not with return: the hero's flag has to be restored
            // below.
            break;
        }
    }
    actor->flags |= own;
    return correction;
}

// Fires one shot along the hero's heading. It returns false, with nothing counted and no sound
// event raised, when there is no state, no weapon, or no clear line between muzzle and aim point.
bool ActorAIPlayerControlled::FireWeapon(Actor* actor, Weapon* weapon) {
    PlayerState* s = StateOf(actor);
    if (!s || !weapon) return false;
    float aimPoint[3], muzzle[3];
    AimPointOf(actor, aimPoint);
    actor->GetMuzzlePosition(weapon, muzzle);
    bool sight;
    {
        // The inner block ends before the shot is fired, so the heroes are solid again by then and
        // just the sight test looks past them.
        HeroesSolidOff off;
        sight = actor->stage && actor->stage->IsLineOfSightClear(aimPoint, muzzle, ACTOR_FLAG_SOLID, 0);
    }
    if (!sight) {
        TraceShot(actor, aimPoint, "blocked: no line of sight from the muzzle to the aim point");
        return false;
    }
    TraceShot(actor, aimPoint, "fired");
    float correction = AimAssistCorrection(actor, weapon);
    EnhancementManager::OnWeaponFired(actor, weapon);
    float zero[3] = {0.0f, 0.0f, 0.0f};
    // The handle names this shot's projectile only: a shot that spawns none raises no earlier one.
    s->fireController.lastProjectile.Clear();
    s->fireController.Fire(actor, weapon, zero, actor->targetAngle, correction);
    // A shot breaks off a hack in progress.
    StopHacking(actor, false);
    s->Animation()->PlayRecoilAnimation(weapon->parameters.shot_interval);
    if (g_cindervale_game) {
        g_cindervale_game->ChangeStatistic("shots_fired", 1);
        // A silent weapon's shots count in the statistics but raise no sound event.
        if (!weapon->parameters.silent) g_cindervale_game->AddSoundEvent(actor, 2);
    }
    if (LevelStatistics* statistics = CindervaleGameServices::GetLevelStatistics()) ++statistics->shotsFired;
    // Has to follow Fire, which fills in the projectile cleared above.
    RaiseExplosiveShot(actor, weapon, s->fireController.lastProjectile.Get());
    return true;
}

// Raises the blast of a missile or grenade by the hero's explosives bonus: 100 with a bonus of
// 0.25 becomes 125. The damage is multiplied in place, so calling this twice for one projectile
// would add the bonus twice.
void ActorAIPlayerControlled::RaiseExplosiveShot(Actor* actor, const Weapon* weapon, Actor* projectile) {
    const int32_t kind = weapon->parameters.type;
    if (kind != WEAPON_TYPE_MISSILE && kind != WEAPON_TYPE_GRENADE) return;
    if (!weapon || !AIHelpers::IsInUseAndAlive(projectile)) return;
    CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(projectile);
    if (!attributes || !(attributes->explosion_damage > 0.0f)) return;
    float explosives = 0.0f, projectiles = 0.0f;
    SpecialAbility::StatIncreasesOf(actor, &explosives, &projectiles);
    attributes->explosion_damage *= 1.0f + explosives;
}
