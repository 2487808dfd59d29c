/*
 * Turns the press, the step update and the release of a shooting ability into shots from a
 * temporary weapon or, for the dart, a bullet created on the stage. Before a first shot the code
 * checks the owner and the charges, then makes the weapon or bullet, and spends a charge only once
 * that has succeeded, so a failed setup costs nothing. Single shots and rings destroy their weapon
 * in the same call, while held abilities keep it in heldWeapon from the press to the release.
 * Activate sets finished, which ends the instance.
 */
#include "player/WeaponAbilities.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "actors/Weapon.h"
#include "core/Log.h"
#include "data/DataManager.h"
#include "player/CindervalePlayer.h"
#include "stage/KeyValueStore.h"
#include "stage/Stage.h"

namespace {

const float kPiF = 3.14159265358979f;

// The heading a shot of the hero leaves along is its aim angle (the hero's firing path) and its
// body's facing (other owners' firing path); a ring sets both.
void SetHeading(Actor* actor, float aim, float body) {
    actor->targetAngle = aim;
    actor->transform.node.SetAngle(body);
}

}  // namespace

// ---- single shots ----

int SingleShotAbility::CanActivate() {
    if (IsTouchAimedOwner()) return 1;  // the shot waits for the release
    return Fire();
}

// Without touch aiming the shot already left at the press, so the release just ends the ability;
// firing here as well would give two shots for one press.
int SingleShotAbility::Activate() {
    finished = true;
    if (!IsTouchAimedOwner()) return 1;
    return Fire();
}

// The charge is tested before the raised gun, so an empty ability blinks the indicator even
// against a wall. The weapon belongs to this call and must be destroyed before it returns.
int SingleShotAbility::Fire() {
    Actor* actor = GetOwner();
    if (!actor) return 0;
    if (RefuseWithoutCharge()) return 0;
    if (IsGunRaised()) return 0;
    Weapon* weapon = MakeOwnerWeapon(weapon_file_);
    if (!weapon) return 0;
    weapon->Fire(actor);
    Weapon::Destroy(weapon);
    SpendCharge();
    return 1;
}

// ---- the convert dart ----

void ConvertEnemyAbility::Init(Actor* ownerActor, AbilityController* abilityController) {
    // The node is looked up here because the level arrays below need it too; InitFromNode accepts
    // null and then sets the defaults.
    const DMNode* node = AbilityData::FindNode(GetNodeId());
    InitFromNode(ownerActor, abilityController, node);
    if (!node) return;
    // Values that are not finite are read as 0 with one report (a NaN explosion, or a conversion
    // that never ends, must not reach the bullet).
    for (int32_t n = 1; n <= maxLevel; ++n) {
        // Level n is stored at index n - 1, so Fire finds level 1 at [0].
        explosionDamages.push_back(AbilityData::ReadLevelReal(node, n, "explosion_damage", 0.0f));
        explosionRanges.push_back(AbilityData::ReadLevelReal(node, n, "explosion_range", 0.0f));
        conversionMaxTimes.push_back(AbilityData::ReadLevelReal(node, n, "conversion_max_time", 0.0f));
    }
}

int ConvertEnemyAbility::Fire() {
    Actor* actor = GetOwner();
    if (!actor) return 0;
    if (RefuseWithoutCharge()) return 0;
    if (IsGunRaised()) return 0;
    ActorType* type = ActorType::Get(kBulletFile, 1);
    if (!type || !actor->stage) {
        AbilityData::ReportOnce(1,
                                "Ability 'CONVERT_ENEMY': the actor 'actors/bullet-convert-enemy.xml' is missing; "
                                "nothing is fired.");
        return 0;
    }
    float p[3];
    actor->GetMuzzlePosition(actor->weapon, p);
    Actor* bullet = actor->stage->CreateActor(type, p, 0, actor->targetAngle);
    if (!bullet) return 0;
    bullet->ownerHandle.Set(actor);
    KeyValueStore* values = bullet->key_values;
    float power = AbilityPower();
    // Init has already replaced values that are not finite, but multiplying by the power can still
    // overflow to infinity, which becomes 0 here. A damage of 40 with power 1.5 reaches the bullet
    // as 60.
    auto finite = [](float v) { return isfinite(v) ? v : 0.0f; };
    // The first level's values (the hero's level is always the first); each only when present.
    if (values && !explosionDamages.empty()) values->SetFloat("explosion_damage", finite(explosionDamages[0] * power));
    if (values && !explosionRanges.empty()) values->SetFloat("explosion_range", finite(explosionRanges[0]));
    if (values && !conversionMaxTimes.empty()) values->SetFloat("time", finite(conversionMaxTimes[0] * power));
    SpendCharge();
    return 1;
}

// ---- rings ----

float PulseRingAbility::ShotAngle(int k) const { return (float)k * step_degrees_ * kPiF / 180.0f; }

// Maps r = 0 to -1, r = 2^30 to 0 and the largest draw to just under 1.
double RailgunPulseAbility::Offset(long r) { return (double)r * 2.0 / 2147483648.0 - 1.0; }

float RailgunPulseAbility::ShotAngle(int k) const {
    return (float)((double)PulseRingAbility::ShotAngle(k) + Offset((long)rand() & 0x7fffffffL));
}

// Eighteen shots at 20 degrees run from 0 to 340 degrees and close the circle. A ring cut short by
// the owner's end still costs its one charge.
int PulseRingAbility::CanActivate() {
    Actor* actor = GetOwner();
    if (!actor) return 0;
    if (RefuseWithoutCharge()) return 0;
    Weapon* weapon = MakeOwnerWeapon(weapon_file_);
    if (!weapon) return 0;
    const float aim = actor->targetAngle, facing = actor->transform.node.GetAngle();
    for (int k = 0; k < shots_; ++k) {
        float angle = ShotAngle(k);
        SetHeading(actor, angle, angle);
        // The shots leave within one call with no weapon update between them, so the weapon is
        // reloaded by hand before each.
        weapon->CompleteReload();
        weapon->Fire(actor);
        // A shot may end the owner (a blast at the muzzle): the ring stops there.
        if (GetOwner() != actor) break;
    }
    if (GetOwner() == actor) SetHeading(actor, aim, facing);
    Weapon::Destroy(weapon);
    SpendCharge();
    return 1;
}

int PulseRingAbility::Activate() {
    finished = true;
    return 1;
}

// ---- held fire ----

HeldWeaponAbility::~HeldWeaponAbility() { ReleaseWeapon(); }

void HeldWeaponAbility::Init(Actor* ownerActor, AbilityController* abilityController) {
    SpecialAbility::Init(ownerActor, abilityController);
    ReleaseWeapon();
    wantsUpdate = true;
}

// The release, Stop and the destructor can all come here for one instance; clearing the pointer
// keeps a later call from destroying the same weapon again.
void HeldWeaponAbility::ReleaseWeapon() {
    Weapon::Destroy(heldWeapon);
    heldWeapon = nullptr;
}

bool HeldFireAbility::FiresOnRelease() const { return touch_fires_on_release_ && IsTouchAimedOwner(); }

int HeldFireAbility::FirstShot() {
    Actor* actor = GetOwner();
    if (!actor) return 0;
    if (RefuseWithoutCharge()) return 0;
    if (IsGunRaised()) return 0;
    ReleaseWeapon();
    heldWeapon = MakeOwnerWeapon(weapon_file_);
    if (!heldWeapon) return 0;
    heldWeapon->Fire(actor);
    SpendCharge();
    return 1;
}

int HeldFireAbility::CanActivate() {
    if (FiresOnRelease()) return 1;
    return FirstShot();
}

// A charge is spent only in a step where Fire reports a shot, so steps between shots cost nothing.
// A missing player counts as having no charges.
void HeldFireAbility::Update(float dt) {
    if (FiresOnRelease()) return;
    Actor* actor = GetOwner();
    if (!actor || !heldWeapon) return;
    CindervalePlayer* player = GetPlayer();
    if (!player || player->GetSpecialUsesLeft() <= 0) {
        if (player) player->FlashAbilityIndicator();
    } else if (heldWeapon->Fire(actor)) {
        SpendCharge();
    }
    // The owner may not survive its own shot.
    if ((actor = GetOwner()) && heldWeapon) heldWeapon->Update(actor, false, false, dt);
}

// A touch shot must come before ReleaseWeapon, which destroys the weapon FirstShot makes. The
// result is 1 even if that shot was refused.
int HeldFireAbility::Activate() {
    finished = true;
    if (FiresOnRelease()) FirstShot();
    ReleaseWeapon();
    return 1;
}

// ---- the plasma gun ----

int PlasmaGunAbility::CanActivate() {
    Actor* actor = GetOwner();
    if (!actor) return 0;
    if (RefuseWithoutCharge()) return 0;
    ReleaseWeapon();
    heldWeapon = MakeOwnerWeapon("weapons/plasma-gun.xml");
    if (!heldWeapon) return 0;
    heldWeapon->Update(actor, false, false, 0.0f);
    SpendCharge();
    return 1;
}

void PlasmaGunAbility::Update(float dt) {
    Actor* actor = GetOwner();
    if (actor && heldWeapon) heldWeapon->Update(actor, true, false, dt);
}

int PlasmaGunAbility::Activate() {
    finished = true;
    Actor* actor = GetOwner();
    // A last step of zero length with the second argument back to false, as at the press, lets the
    // weapon see the hold end before it is destroyed.
    if (actor && heldWeapon) heldWeapon->Update(actor, false, false, 0.0f);
    ReleaseWeapon();
    return 1;
}
