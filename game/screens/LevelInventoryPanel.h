#pragma once
// The HUD's side of the level inventory: the item catalogue (colour and icon of every keycard and
// collectible) and the "keys" panel. LevelInventory itself (the counts) is the framework's.
#include <stdint.h>

#include <string>
#include <vector>

#include "core/nString.h"
#include "framework/GameRulesCalls.h"

struct vq_bitmap_t;

struct ItemDefinition {
    nString name;
    int32_t kind = 1;
    int32_t number = 0;  // keycard colour 0..6; 7 for collectibles
    float colour[4] = {1, 1, 1, 1};
    vq_bitmap_t* icon = nullptr;
    bool shows_count = false;
};

// One icon of the panel: where it goes and the count drawn beside it ("" for none).
struct InventoryIcon {
    const ItemDefinition* definition;
    float x, y, scale;
    std::string count;
};

namespace LevelInventoryPanel {
// The catalogue LoadIcons built (empty before).
const std::vector<ItemDefinition>& Catalogue();
const ItemDefinition* FindDefinition(const char* name);
// The icons Draw draws for the component, right to left. An item the catalogue does not know is
// left out and reported once per name ("LevelInventory: unknown item '%s'.").
std::vector<InventoryIcon> Plan(const LevelInventory& inventory, UIComp* component);
// Forgets the catalogue and the names reported (tests).
void Reset();
}  // namespace LevelInventoryPanel
