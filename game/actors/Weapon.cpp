/*
 * Runs a carried weapon step by step. Update first advances the reload or the cooldown, then
 * starts a reload or works through spin, charge and shot, and last settles the trigger and firing
 * flags for the next step. Fire changes ammunition, burst count and cooldown only after the
 * owner's AI accepts the shot. Within a step the cooldown may be negative, which is how Update
 * hands Fire the time left over. Channel 0 means no sound, and soundChannel serves both the reload
 * and the charge sound.
 */
#include "actors/Weapon.h"

#include <atomic>
#include <cmath>
#include <cstdint>

#include "actors/Actor.h"
#include "actors/AIHelpers.h"
#include "actors/ActorAI.h"
#include "actors/CindervaleAIState.h"
#include "audio/AudioService.h"
#include "core/Log.h"
#include "core/MathUtil.h"
#include "stage/GameInterfaces.h"
#include "stage/Stage.h"
#include "stage/WorldServices.h"

namespace {

const float kConsecutiveShotWindow = 0.3f;
const float kMinimumReloadSoundLength = 0.1f;

bool IsPlayer(const Actor* owner) {
    const CindervaleAIState* state = owner ? owner->GetCindervaleState() : nullptr;
    return state && state->player;
}

// Returns the stage's channel, or 0 when there is nothing to play or nowhere to play it, so
// callers test the result before touching the channel.
int32_t Play(const Actor* owner, vq_sound_t* sound, const float position[3], int32_t kind) {
    if (!sound || !owner || !owner->stage) return 0;
    return owner->stage->PlaySoundAtPosition(sound, position, kind, const_cast<Actor*>(owner), 1.0f, 1.0f);
}

void OwnerPosition(const Actor* owner, float out[3]) {
    for (int k = 0; k < 3; ++k) out[k] = owner ? owner->transform.node.world_position[k] : 0.0f;
}

// Muzzle flashes and shell casings: into the stage's particles at the muzzle, turned with the owner.
void SpawnEffect(ParticleEffect* effect, Actor* owner, const float muzzle[3]) {
    if (owner) AIHelpers::SpawnTurnedEffect(effect, owner, muzzle, owner->transform.node.GetWorldAngle());
}

}  // namespace

Weapon* Weapon::Create(WeaponType* weaponType, Actor* owner) {
    if (!weaponType) return nullptr;
    Weapon* weapon = new Weapon();
    weapon->owner = owner;
    weapon->weaponType = weaponType;
    // A copy: clips used up or values changed on this weapon leave the type and its other weapons
    // alone.
    weapon->parameters = weaponType->parameters;
    weapon->ammo = weapon->parameters.clip_size;
    weapon->burstShotsLeft = weapon->parameters.burst_size;
    return weapon;
}

void Weapon::Destroy(Weapon* weapon) {
    if (!weapon) return;
    // The spin loop is set to repeat, so it must be stopped here, while the weapon still knows its
    // channel.
    if (weapon->soundChannel) VQ_Audio_StopChannelWithFade(weapon->soundChannel, 0.1f);
    if (weapon->spinChannel) VQ_Audio_StopChannelWithFade(weapon->spinChannel, 0.1f);
    delete weapon;
}

float Weapon::GetMoveSpeedModifier() const {
    // Blends from the normal to the firing modifier by spinWeight. With 1.0 and 0.6, a weight of
    // 0.5 gives 0.8; a weapon that never spins stays at the normal value.
    return parameters.move_speed_modifier +
           (parameters.move_speed_modifier_while_firing - parameters.move_speed_modifier) * spinWeight;
}

void Weapon::FinishReload(Actor* ownerActor) {
    reloading = false;
    reloadTimer = 0.0f;
    reloadSoundTimer = 0.0f;
    cooldown = 0.0f;
    burstShotsLeft = parameters.burst_size;
    if (IsPlayer(ownerActor) && g_cindervale_game) g_cindervale_game->ChangeStatistic("times_reloaded", 1);
    double filled =
        g_mirefallow_listener ? g_mirefallow_listener->OnWeaponReloaded(this, ownerActor) : GetReloadSizeRounded();
    // The result replaces the ammunition, it is not added to it. Without a listener, a reload size
    // of 10 in a clip of 30 leaves 10 rounds, even if 5 were still loaded.
    if (filled > parameters.clip_size) filled = parameters.clip_size;
    ammo = (float)filled;
    if (!parameters.unlimited_ammo) parameters.number_of_clips -= 1;
    if (soundChannel) {
        VQ_Audio_StopChannelWithFade(soundChannel, 0.3f);
        soundChannel = 0;
    }
}

int32_t Weapon::GetReloadSizeRounded() const {
    double rounds = std::ceil((double)parameters.reload_size);
    // Converting an out-of-range double to an integer is undefined, so the limits are tested
    // first. The negated test also catches NaN, which gives 0. A size of 2.1 gives 3.
    if (!(rounds > (double)INT32_MIN)) return rounds != rounds ? 0 : INT32_MIN;
    return rounds < (double)INT32_MAX ? (int32_t)rounds : INT32_MAX;
}

void Weapon::CompleteReload() {
    // Works on the stored owner, while Update passes on its argument. No running reload is
    // required, so a call takes a clip off whenever ammunition is not unlimited.
    FinishReload(owner);
    cooldown = 0.0f;
}

void Weapon::Update(Actor* ownerActor, bool trigger, bool reloadRequest, float dt) {
    const WeaponParameters& p = parameters;
    float rate = 1.0f;
    // The difficulty multiplier scales reload and cooldown only; charging and spinning use the
    // plain step time. A missing owner counts as no player.
    if (!IsPlayer(ownerActor) && g_cindervale_game)
        rate = g_cindervale_game->GetDifficultyValue("enemy_fire_rate_multiplier");
    // A burst has begun but not ended: with a size of 3, the first shot leaves 2, and the burst
    // then asks for fire without the trigger. A size of 1 refills at once and never gets here.
    bool burstRunning = burstShotsLeft < p.burst_size;

    if (reloading) {
        if (!p.silent) {
            // The timer is 0 when a reload starts, so the sound plays on the next step, then again
            // each time its length has passed until the reload ends.
            reloadSoundTimer -= dt;
            if (reloadSoundTimer < 0.0f) {
                // No reload sound: nothing plays, and the timer never restarts every step.
                vq_sound_t* sound = weaponType ? weaponType->reloadSound : nullptr;
                float position[3];
                OwnerPosition(ownerActor, position);
                if (sound) soundChannel = Play(ownerActor, sound, position, WEAPON_SOUND_RELOAD);
                float length = sound ? sound->length : 0.0f;
                reloadSoundTimer = length > kMinimumReloadSoundLength ? length : kMinimumReloadSoundLength;
            }
        }
        reloadTimer += rate * dt;
        // The reload ends before the firing part below, so a shot is possible in this same step.
        if (reloadTimer >= p.reload_time) FinishReload(ownerActor);
    } else {
        // The part of this step after the cooldown ran out counts towards the next shot (Fire adds
        // the interval to it), so held fire keeps the weapon's mean interval whatever the step.
        // A weapon that was ready before the step gets no credit for waiting.
        if (cooldown > 0.0f)
            cooldown -= rate * dt;
        else
            cooldown = 0.0f;
    }

    bool wantFire = trigger || burstRunning;
    timeSinceShot += dt;

    enum { HELD, NO_SHOT, FIRED } ending = NO_SHOT;
    // An empty clip reloads by itself, a partly used one on request. Both need a clip in reserve
    // or unlimited ammunition, and a full clip is never reloaded. The reload time starts counting
    // on the next step.
    bool startReload = (reloadRequest || (!reloading && ammo <= 0.0f)) && !reloading &&
                       (p.unlimited_ammo || p.number_of_clips >= 1) && std::fabs(ammo - p.clip_size) >= 1e-6f;
    if (startReload) {
        if (g_mirefallow_listener) g_mirefallow_listener->OnWeaponReloadStarted(this, ownerActor);
        reloading = true;
        reloadTimer = 0.0f;
        reloadSoundTimer = 0.0f;
        consecutiveShots = 0;
        burstShotsLeft = p.burst_size;
        ending = wantFire ? HELD : NO_SHOT;
    } else {
        bool spunUp = true;
        if (p.spin_up_time > 0.0f) {
            float position[3];
            OwnerPosition(ownerActor, position);
            // A held trigger does not keep the barrels turning through a reload or without the
            // rounds for a shot.
            bool spinRequest = wantFire && !reloading && ammo >= p.ammo_cost_per_shot;
            if (spinRequest) {
                if (spinState == SPIN_IDLE || spinState == SPIN_DOWN) {
                    if (spinChannel) VQ_Audio_StopChannelWithFade(spinChannel, 0.1f);
                    spinState = SPIN_UP;
                    spinSoundTime = 0.0f;
                    spinChannel =
                        Play(ownerActor, weaponType ? weaponType->spinUpSound : nullptr, position, WEAPON_SOUND_CHARGE);
                    if (spinChannel) VQ_Audio_SetChannelLooping(spinChannel, false);
                }
                // spinLevel counts seconds up to the spin-up time and decides when shots are
                // allowed; spinWeight takes one second from 0 to 1 and only blends the move speed.
                spinLevel = std::fmin(spinLevel + dt, p.spin_up_time);
                spinWeight = std::fmin(spinWeight + dt, 1.0f);
            } else {
                if (spinState == SPIN_UP || spinState == SPIN_LOOP) {
                    vq_sound_t* playing = spinChannel ? VQ_Audio_GetChannelSound(spinChannel) : nullptr;
                    // The loop gives way at once, but a spin-up sound is left to play out first.
                    // The level falls meanwhile, so the sound state can lag behind it.
                    if (spinState == SPIN_LOOP || !playing || spinSoundTime >= playing->length) {
                        if (spinChannel) VQ_Audio_StopChannelWithFade(spinChannel, 0.1f);
                        spinState = SPIN_DOWN;
                        spinSoundTime = 0.0f;
                        spinChannel = Play(ownerActor, weaponType ? weaponType->spinDownSound : nullptr, position,
                                           WEAPON_SOUND_CHARGE);
                        if (spinChannel) VQ_Audio_SetChannelLooping(spinChannel, false);
                    }
                }
                spinLevel = std::fmax(spinLevel - dt, 0.0f);
                spinWeight = std::fmax(spinWeight - dt, 0.0f);
            }
            // The end of a sound drives these changes: spin-up passes into the loop, and spin-down
            // into idle.
            if (spinState == SPIN_DOWN && !VQ_Audio_IsChannelAlive(spinChannel)) {
                spinState = SPIN_IDLE;
                spinSoundTime = 0.0f;
                spinChannel = 0;
            } else if (spinState == SPIN_UP && !VQ_Audio_IsChannelAlive(spinChannel)) {
                spinState = SPIN_LOOP;
                spinSoundTime = 0.0f;
                spinChannel =
                    Play(ownerActor, weaponType ? weaponType->spinLoopSound : nullptr, position, WEAPON_SOUND_CHARGE);
                if (spinChannel) VQ_Audio_SetChannelLooping(spinChannel, true);
            }
            spinSoundTime = spinState != SPIN_IDLE ? spinSoundTime + dt : 0.0f;
            spunUp = spinLevel >= p.spin_up_time;
        }

        if (!spunUp) {
            ending = wantFire ? HELD : NO_SHOT;
        } else if (p.requires_charging) {
            if (wantFire) {
                if (!triggerHeld) {
                    float position[3];
                    OwnerPosition(ownerActor, position);
                    vq_sound_t* sound = weaponType ? weaponType->chargeSound : nullptr;
                    if (sound) soundChannel = Play(ownerActor, sound, position, WEAPON_SOUND_CHARGE);
                }
                charge = std::fmin(charge + dt, p.max_charge_time);
                ending = HELD;
            } else if (triggerHeld) {
                // Charging weapons shoot on release. The charge sound is faded before Fire.
                if (soundChannel) {
                    VQ_Audio_StopChannelWithFade(soundChannel, 0.3f);
                    soundChannel = 0;
                }
                bool fired = false;
                // A new weapon counts its trigger as held but has no charge, so this test keeps it
                // from firing by itself. The charge is cleared after Fire, so the AI can still
                // read it from the weapon; a refused shot loses it too.
                if (charge > 0.0f) {
                    fired = Fire(ownerActor);
                    charge = 0.0f;
                }
                if (timeSinceShot > kConsecutiveShotWindow) {
                    consecutiveShots = 0;
                    if (fired) {
                        consecutiveShots = 1;
                        timeSinceShot = 0.0f;
                    }
                } else if (fired) {
                    consecutiveShots += 1;
                    timeSinceShot = 0.0f;
                }
                ending = NO_SHOT;
            }
        } else if (wantFire) {
            // Semi-automatic fire needs a release between shots. A refused attempt also counts as
            // held.
            if (p.semiauto && triggerHeld) {
                ending = HELD;
            } else if (Fire(ownerActor)) {
                timeSinceShot = 0.0f;
                consecutiveShots += 1;
                triggerHeld = true;
                firing = true;
                ending = FIRED;
            } else {
                ending = HELD;
            }
        }
    }

    bool animate = false;
    if (ending == HELD) {
        triggerHeld = wantFire;
        firing = true;
        animate = true;
    } else if (ending == NO_SHOT) {
        // Shots stop counting as consecutive only here, with the trigger released; slow fire under
        // a held trigger keeps counting.
        if (timeSinceShot > kConsecutiveShotWindow) consecutiveShots = 0;
        triggerHeld = wantFire;
        firing = fireAnimationTime > 0.0f;
        animate = firing;
    } else {
        animate = true;
    }
    // Weapon types carry no fire animation, so the firing flag simply follows the trigger.
    (void)animate;

    // No shot took this step's overrun: it is not carried further.
    if (cooldown < 0.0f) cooldown = 0.0f;

    if (spinState == SPIN_DOWN) {
        float w = ClampUnit(spinLevel + 0.4f);
        barrelAngle += w * (2.0f - w) * dt;
    } else {
        float w = ClampUnit(2.0f * spinLevel + 0.5f);
        barrelAngle += w * dt;
    }
}

bool Weapon::Fire(Actor* ownerActor) {
    const WeaponParameters& p = parameters;
    if (ammo < p.ammo_cost_per_shot || cooldown > 0.0f || reloading || ammo <= 0.0f) return false;
    if (!ownerActor) return false;
    ActorAI* ai = ownerActor->parameters.ai;
    // A refusal by the AI leaves ammunition, burst and cooldown as they were, so the shot can be
    // tried again.
    if (!ai || !ai->FireWeapon(ownerActor, this)) return false;
    if (ownerActor->stage) ownerActor->lastShotTime = (int32_t)ownerActor->stage->GetTime();
    burstShotsLeft -= 1;
    // Overrun shortens the next wait: an interval of 0.1 with 0.02 left over gives a cooldown of
    // 0.08.
    const float carried = cooldown < 0.0f ? cooldown : 0.0f;
    if (burstShotsLeft > 0) {
        cooldown = p.burst_delay + carried;
    } else {
        cooldown = p.shot_interval + carried;
        burstShotsLeft = p.burst_size;
    }
    float muzzle[3];
    ownerActor->GetMuzzlePosition(this, muzzle);
    if (weaponType) {
        SpawnEffect(weaponType->muzzleFlashEffect, ownerActor, muzzle);
        SpawnEffect(weaponType->shellEjectEffect, ownerActor, muzzle);
    }
    int32_t channel = Play(ownerActor, weaponType ? weaponType->fireSound : nullptr, muzzle, WEAPON_SOUND_SHOT);
    // Uses the ammunition before this shot is taken off, so the last round of 30 sounds at about
    // 1.36, not 1.4.
    if (channel && ammo <= 0.3f * p.clip_size) VQ_Audio_SetChannelFrequency(channel, ShotFrequency(ammo, p.clip_size));
    ammo -= p.ammo_cost_per_shot;
    if (ammo <= 0.0f) Play(ownerActor, weaponType ? weaponType->emptyClipSound : nullptr, muzzle, WEAPON_SOUND_SHOT);
    fireAnimationTime = 0.0f;
    return true;
}

float Weapon::ShotFrequency(float ammo, float clipSize) {
    if (!(clipSize > 0.0f) || ammo > 0.3f * clipSize) return 1.0f;
    // The line meets 1.0 at 30 % of the clip, so the pitch rises without a jump: of 30 rounds, 9
    // give 1.0 and 3 about 1.27.
    return 1.4f - 1.3333334f * ammo / clipSize;
}
