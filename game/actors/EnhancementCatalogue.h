#pragma once
// The enhancement catalogue as the combat, player and progression code read it: every enhancement in
// file order with its fields and effect values. The enhancement system fills it from
// "enhancements/enhancements.xml"; until it does, the catalogue is empty and says so once when
// read. Main thread.
#include <cstdint>
#include <vector>

#include "actors/EnhancementPerks.h"
#include "core/nString.h"

class ActorType;
class WeaponType;
struct vq_bitmap_t;

class Enhancement {
public:
    Enhancement();
    const char* GetId() const { return id.Get(); }
    const char* GetTitle() const { return title.Get(); }
    const char* GetDescription() const { return description.Get(); }
    vq_bitmap_t* GetIcon() const { return icon; }
    const float* GetColor() const { return color; }
    // Draws the icon centred at (x, y), rotated and scaled, tinted with the colour, through the
    // animated UI icon effect (its phase on the engine's clock).
    void DrawIcon(float& x, float& y, float& angle, float& scale);
    // The stored value of a valued effect.
    float Value(EnhancementValueId effect) const { return values[effect]; }

    nString id;
    nString category;  // one word; empty for none
    nString tags;
    nString title;
    nString description;
    nString effectsDescription;
    nString requiredRole;
    std::vector<nString> prerequiredEnhancements;
    vq_bitmap_t* icon = nullptr;
    bool isSpecial = false;
    bool isInstant = false;
    bool requiresCoop = false;
    bool isBooster = false;
    int32_t energyCost = 999;
    int32_t medal_requirement = 999;
    float duration = 0.0f;
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    int32_t ordinal = 0;
    float values[EV_COUNT];
    EnhancementPerks perks;
    std::vector<Enhancement*> companionEnhancements;  // not owned
    std::vector<ActorType*> companions;
    std::vector<WeaponType*> reloadShotWeapons;

    // Copies of three values under the names the mission rules read.
    float health_increase = 0.0f;
    float melee_damage_increase = 0.0f;
    float forced_hit_points = 0.0f;
};

namespace EnhancementManager {
int GetNumberOfEnhancements();
// Null outside 0 .. count - 1.
Enhancement* GetEnhancementByIndex(int index);
// Appends one entry (the catalogue owns it from then on) and marks the catalogue filled.
void AddEnhancement(Enhancement* enhancement);
// Frees every entry; the catalogue counts as not filled again.
void ClearCatalogue();
// Frees the old entries and takes over the fresh ones (the list is emptied); marks the catalogue
// filled.
void ReplaceCatalogue(std::vector<Enhancement*>* fresh);
}  // namespace EnhancementManager
