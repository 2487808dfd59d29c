/*
 * Turns an ability id into a live instance and sees it through to its deletion. ActivateAbility
 * makes and initialises the instance, then either appends it to the active list or hands it to
 * Refuse. The returned slot id is the caller's only hold on it, and the later press and release
 * look it up again. The list holds owning raw pointers, so an instance must leave through Refuse,
 * Update or StopAll and be deleted there once.
 */
#include "player/AbilityController.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "audio/AudioManager.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "player/CindervalePlayer.h"
#include "player/GrenadeAbilities.h"
#include "player/PlacedAbilities.h"
#include "player/PulseAbilities.h"
#include "player/SpecialAbility.h"
#include "player/WeaponAbilities.h"

namespace {

// The no-energy sound, taken on the first activation and kept for the run.
vq_sound_t* g_no_energy_sound = nullptr;
// Kept apart from the pointer, so that a sound that failed to load is not asked for again at each
// press.
bool g_no_energy_loaded = false;
// Counts across all controllers, since it belongs to the program and not to one player.
int32_t g_no_energy_refusals = 0;

typedef SpecialAbility* (*Maker)(const char* id);

// Gives a class without constructor arguments the Maker signature, so one table can hold it beside
// MakeSpider and MakeTurret. The id goes unused.
template <class T>
SpecialAbility* Make(const char*) {
    return new T();
}

// The spider and the turret: one class, told its id and its actor type.
SpecialAbility* MakeSpider(const char* id) { return new SpawnActorAbility(id, "actors/companion-spider.xml"); }
SpecialAbility* MakeTurret(const char* id) { return new SpawnActorAbility(id, "actors/companion-turret.xml"); }

struct FactoryEntry {
    const char* id;
    Maker make;
};

// The 27 ids in the factory's order.
const FactoryEntry kFactory[] = {
    {"OFFENSIVE_GRENADES", Make<OffensiveGrenadeAbility>},
    {"DEFENSIVE_GRENADES", Make<DefensiveGrenadeAbility>},
    {"ANTIOCH_GRENADES", Make<AntiochGrenadeAbility>},
    {"CLUSTER_GRENADES", Make<ClusterGrenadeAbility>},
    {"STUN_GRENADES", Make<StunGrenadeAbility>},
    {"SUPERBULLETS", Make<SuperBulletAbility>},
    {"CONVERT_ENEMY", Make<ConvertEnemyAbility>},
    {"FLAME_GRENADES", Make<FlameGrenadeAbility>},
    {"GAS_GRENADES", Make<GasGrenadeAbility>},
    {"MINES", Make<MineAbility>},
    {"C4", Make<C4Ability>},
    {"ROCKETS", Make<RocketAbility>},
    {"SHOCK_ORB", Make<ShockOrbAbility>},
    {"NADE_LAUNCHER", Make<NadeLauncherAbility>},
    {"LASER_PULSE", Make<LaserPulseAbility>},
    {"RAIL_PULSE", Make<RailgunPulseAbility>},
    {"STUN_PULSE", Make<StunFullPulseAbility>},
    {"SONIC_PULSE", Make<SonicPulseAbility>},
    {"EMP_PULSE", Make<EMPPulseAbility>},
    {"PLASMA_BURST", Make<PlasmaBurstAbility>},
    {"MICRO_MISSILES", Make<MicroMissileAbility>},
    {"PLASMA_GUN", Make<PlasmaGunAbility>},
    {"COMPANION_DRONE", Make<CompanionDroneAbility>},
    {"EXPLOSIVE_BOLT", Make<ExplosiveBoltAbility>},
    {"DASH", Make<DashAbility>},
    {"MECHANICAL_SPIDER", MakeSpider},
    {"TURRET_MACHINE_GUN", MakeTurret},
};

}  // namespace

static SpecialAbility* (*g_maker)(const char* id) = nullptr;

void SetSpecialAbilityMaker(SpecialAbility* (*maker)(const char* id)) { g_maker = maker; }

SpecialAbility* CreateSpecialAbility(const char* id) {
    if (!id || !*id) return nullptr;
    // A maker that returns null passes the id on to the table, so it can replace a few abilities
    // and leave the others as they are.
    if (g_maker)
        if (SpecialAbility* made = g_maker(id)) return made;
    // The maker gets the table's own string, which lives as long as the program, and not the
    // caller's pointer, which may not.
    for (const FactoryEntry& entry : kFactory)
        if (strcmp(entry.id, id) == 0) return entry.make(entry.id);
    return nullptr;
}

const std::vector<const char*>& SpecialAbilityIds() {
    static const std::vector<const char*> ids = [] {
        std::vector<const char*> list;
        for (const FactoryEntry& entry : kFactory) list.push_back(entry.id);
        return list;
    }();
    return ids;
}

// Asks the table alone: an id that only the maker set by SetSpecialAbilityMaker can serve is
// reported as unknown here.
bool IsSpecialAbilityId(const char* id) {
    if (!id) return false;
    for (const FactoryEntry& entry : kFactory)
        if (strcmp(entry.id, id) == 0) return true;
    return false;
}

// Deletes the instances without their Stop. An owner that needs Stop to run calls StopAll(true)
// first.
AbilityController::~AbilityController() { StopAll(false); }

int32_t AbilityController::ActivateAbility(const char* id) {
    // The timer counts up from the last start. With a cooldown of 2.0 and the timer at 1.5 the
    // press is dropped without a sound; both begin at 0, so the first press passes.
    if (!id || !*id || cooldown_timer_ < cooldown_) return 0;
    Actor* actor = player_ ? player_->GetActor() : nullptr;
    // Made before the charge test because the cooldown and the no-charge permission are read from
    // the instance itself.
    SpecialAbility* ability = CreateSpecialAbility(id);
    if (!g_no_energy_loaded) {
        g_no_energy_loaded = true;
        g_no_energy_sound = AbilityData::Sound("sfx/no_energy");
    }
    if (!ability) return 0;
    // Numbers start at 1, leaving 0 to mean that nothing started. A refused instance uses one up
    // too. It is set before Init, so Init already sees it.
    ability->slotId = next_slot_id_++;
    ability->Init(actor, this);
    // Taken before the charge test: a refused activation also replaces the cooldown.
    cooldown_ = ability->cooldown;
    // Without a player record nothing owns or pays for it (C4's no-charge exception included).
    if (!player_) {
        Refuse(ability);
        return 0;
    }
    // Without charges an ability may still start if it allows that and no instance with the same
    // id is live. The first such press passes; a second one, while the first instance is still in
    // the list, is refused. The indicator flashes in both cases.
    if (player_->GetSpecialUsesLeft() <= 0) {
        player_->FlashAbilityIndicator();
        bool allowed = ability->allowWithoutCharges;
        for (SpecialAbility* other : active_)
            if (allowed && strcmp(other->id.Get(), id) == 0) allowed = false;
        if (!allowed) {
            Refuse(ability);
            return 0;
        }
    }
    // Only a real start resets the timer. After a refusal that set a cooldown of 3 with the timer
    // at 2, the next press has to wait one more second.
    cooldown_timer_ = 0.0f;
    active_.push_back(ability);
    // With "TRACE_PLAYER" a run can be followed from outside.
    if (VQ_HasFeature("TRACE_PLAYER"))
        VQ_Log(0, "Player %d ability '%s' started, slot %d, %d charges left", player_->index, id, (int)ability->slotId,
               (int)player_->GetSpecialUsesLeft());
    return ability->slotId;
}

int32_t AbilityController::GetNoEnergyRefusals() { return g_no_energy_refusals; }

// The instance has been through Init but never entered the active list, so no other code would
// stop or free it. The caller must not touch it afterwards.
void AbilityController::Refuse(SpecialAbility* ability) {
    ++g_no_energy_refusals;
    if (g_no_energy_sound) AudioManager::PlaySound(g_no_energy_sound, 1.0f, 0.0f, 1.0f);
    ability->Stop();
    delete ability;
}

SpecialAbility* AbilityController::Find(int32_t slot_id) const {
    for (SpecialAbility* ability : active_)
        if (ability->slotId == slot_id) return ability;
    return nullptr;
}

// A caller may still hold the slot id of an instance that has since finished. Looking it up each
// time gives 0 then, where a kept pointer would dangle.
int32_t AbilityController::CanActivate(int32_t slot_id) {
    SpecialAbility* ability = Find(slot_id);
    return ability ? ability->CanActivate() : 0;
}

int32_t AbilityController::ActivateInDirection(int32_t slot_id) {
    SpecialAbility* ability = Find(slot_id);
    return ability ? ability->Activate() : 0;
}

void AbilityController::Update(float dt) {
    // Written as a negation so that NaN, which fails every comparison, becomes 0 along with
    // negative steps.
    if (!(dt > 0.0f)) dt = 0.0f;
    if (cooldown_timer_ < AbilityData::kMaxCooldown)
        cooldown_timer_ = std::min(cooldown_timer_ + dt, AbilityData::kMaxCooldown);
    // An update may not add instances (only a press does), so indices stay valid.
    for (size_t i = 0; i < active_.size(); ++i) {
        SpecialAbility* ability = active_[i];
        // An instance that asks for no updates does not age either. If something else marks it
        // finished, the second loop still removes it.
        if (!ability->wantsUpdate) continue;
        if (ability->aging) {
            ability->age += dt;
            float limit = ability->LevelValue(ability->maxAges);
            // A limit of 0 or less means no limit. With a limit of 5, an age of 4.9 and a step of
            // 0.2 the instance finishes, and its Update is skipped for this step.
            if (limit > 0.0f && ability->age > limit) {
                ability->finished = true;
                continue;
            }
        }
        ability->Update(dt);
    }
    // Runs backwards because an erase shifts only the entries after it, which have been visited.
    // The decrement sits in the condition since an unsigned index cannot go below 0.
    for (size_t i = active_.size(); i-- > 0;) {
        SpecialAbility* ability = active_[i];
        if (!ability->finished) continue;
        // Stop comes first, while the instance is still listed and can be found by its slot id.
        ability->Stop();
        active_.erase(active_.begin() + (ptrdiff_t)i);
        delete ability;
    }
}

void AbilityController::DrawAbilities() {
    for (SpecialAbility* ability : active_)
        if (ability->GetOwner()) ability->Draw();
}

void AbilityController::StopAll(bool call_stop) {
    if (call_stop) {
        // Newest first, and each one stays listed during its own Stop. The end of the list is read
        // afresh every round.
        while (!active_.empty()) {
            SpecialAbility* ability = active_.back();
            ability->Stop();
            active_.pop_back();
            delete ability;
        }
    }
    // Does nothing after the loop above, which has emptied the list; without call_stop this is
    // where the instances are freed.
    for (SpecialAbility* ability : active_) delete ability;
    active_.clear();
}
