#include "actors/Weapon.h"

#include <atomic>

#include "core/Log.h"

namespace {
std::atomic<bool> s_reported{false};

void Through(const float m[16], const float p[3], float out[3]) {
    for (int row = 0; row < 3; ++row)
        out[row] = m[row * 4] * p[0] + m[row * 4 + 1] * p[1] + m[row * 4 + 2] * p[2] + m[row * 4 + 3];
}
}  // namespace

WeaponType* WeaponType::Get(const char* name) {
    if (!name || !*name) return nullptr;
    if (!s_reported.exchange(true)) VQ_Log(1, "Weapon types are not available yet; '%s' gives no weapon.", name);
    return nullptr;
}

void WeaponType::TransformBarrelPosition(const float m[16], float out[3]) const { Through(m, barrel_position, out); }

void WeaponType::TransformShellEjectPosition(const float m[16], float out[3]) const {
    Through(m, shell_eject_position, out);
}

Weapon* Weapon::Create(WeaponType* type, Actor* owner) {
    if (!type) return nullptr;
    Weapon* weapon = new Weapon();
    weapon->type = type;
    weapon->owner = owner;
    return weapon;
}

void Weapon::Destroy(Weapon* weapon) { delete weapon; }
