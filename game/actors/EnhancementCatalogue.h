#pragma once
// The enhancement catalogue as the combat and progression code read it: every enhancement in file
// order with the values those readers use. The player subsystem fills it from
// "enhancements/enhancements.xml"; until it does, the catalogue is empty and says so once when
// read. Main thread.
#include <cstdint>

#include "core/nString.h"

class Enhancement {
public:
    const char* GetId() const { return id.Get(); }

    nString id;
    nString category;  // one word; empty for none
    nString tags;
    int32_t medal_requirement = 999;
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
}  // namespace EnhancementManager
