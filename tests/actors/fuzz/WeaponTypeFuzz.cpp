// Weapon files and CUSTOM_DATA nodes from arbitrary XML: never a crash, every number finite, the
// counts and spreads within their bounds, and a weapon made from the values steps without harm.
// The first byte picks what the rest is read as.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "actors/CindervaleActorAttributesData.h"
#include "actors/Weapon.h"
#include "actors/WeaponType.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "data/DataManager.h"

namespace {

void Start() {
    static bool started = false;
    if (started) return;
    started = true;
    VQI_InitMainThread();
    VQI_CreateEngineMutexes();
    VQI_SetVerbosity(3);
    VQI_GetConsole()->Start(nullptr);
}

void CheckFinite(float v) {
    if (!std::isfinite(v)) abort();
}

void CheckParameters(const WeaponParameters& p) {
    // The list is kept by hand: a new float in WeaponParameters is checked only once it is added
    // here.
    for (float v : {p.projectile_range,
                    p.projectile_range_random,
                    p.projectile_angle_spread,
                    p.min_accuracy_spread,
                    p.moving_accuracy_spread,
                    p.max_accuracy_spread,
                    p.recoil,
                    p.rebound_speed,
                    p.shot_interval,
                    p.ammo_cost_per_shot,
                    p.reload_time,
                    p.reload_size,
                    p.clip_size,
                    p.damage,
                    p.projectile_speed,
                    p.move_speed_modifier,
                    p.move_speed_modifier_while_firing,
                    p.max_charge_time,
                    p.spin_up_time,
                    p.crit_chance,
                    p.fuse_time,
                    p.burst_delay})
        CheckFinite(v);
    if (p.projectiles_per_shot < 0 || p.projectiles_per_shot > 64) abort();
    if (p.burst_size < 1 || p.burst_size > 64) abort();
    // Written as a negated comparison so that NaN would fail as well as zero and negative sizes.
    if (!(p.clip_size > 0.0f)) abort();
    // The upper bound lies just above pi, so a spread clamped to the float value of pi passes. NaN
    // would slip through both comparisons, which is why the finite check runs first.
    for (float spread :
         {p.projectile_angle_spread, p.min_accuracy_spread, p.moving_accuracy_spread, p.max_accuracy_spread})
        if (spread < 0.0f || spread > 3.1416f) abort();
    if (p.type < 0 || p.type > 5 || p.damage_type < 0 || p.damage_type > 12) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Start();
    if (size < 1) return 0;
    DMDatabase database;
    // The first byte only picks the reader, so the XML starts at the second; an input of one byte
    // is parsed as an empty file.
    if (!database.LoadFromMemory(data + 1, size - 1)) return 0;
    if (data[0] % 2 == 0) {
        WeaponType type("fuzz/weapon.xml");
        // The node is handed on unchecked, so the reader also has to cope with what GetNode
        // returns for a file without it.
        DMNode* node = database.GetNode("WEAPON", "PARAMETERS");
        WeaponType::ReadParameters(&type.parameters, node, "fuzz/weapon.xml");
        CheckParameters(type.parameters);
        Weapon* weapon = Weapon::Create(&type, nullptr);
        // Eight steps of a thirtieth of a second. The second argument is false on steps 2 and 5,
        // the third is true on step 5 alone, so the two are never true together.
        for (int i = 0; i < 8; ++i) weapon->Update(nullptr, i % 3 != 2, i == 5, 1.0f / 30.0f);
        weapon->CompleteReload();
        CheckFinite(weapon->GetMoveSpeedModifier());
        CheckFinite(Weapon::ShotFrequency(weapon->ammo, weapon->parameters.clip_size));
        // The weapon was made from the type on this stack, so it is destroyed before the type goes
        // out of scope.
        Weapon::Destroy(weapon);
    } else {
        CindervaleActorAttributesData attributes;
        ReadActorAttributes(&attributes, database.GetNode("ACTOR", "CUSTOM_DATA"), "fuzz/actor.xml");
        for (float v :
             {attributes.explosion_damage, attributes.accuracy_spread_multiplier, attributes.rebound_speed_multiplier,
              attributes.field_of_vision, attributes.reaction_time, attributes.initial_speed_at_birth,
              attributes.custom_z_velocity, attributes.bullet_glow_size, attributes.collectible_life_time})
            CheckFinite(v);
        if (attributes.interaction_type < 0 || attributes.interaction_type > 19) abort();
        // The clone is deleted while the source still lives. The source is destroyed right after,
        // so the two must not both free the same thing.
        ActorCustomData* copy = attributes.Clone();
        delete copy;
    }
    return 0;
}
