/*
 * Draws the items a player carries as a row of icons that grows to the left from a UI component.
 * LoadIcons fills a shared catalogue, first with seven keycards from a table and then with the
 * entries of a data file, and it has to run before items can be found. On each draw, Plan looks up
 * the carried names and works out positions and count texts without drawing, and Draw paints the
 * result. Catalogue and report list are shared by all inventories until Reset empties them.
 */
#include "screens/LevelInventoryPanel.h"

#include <math.h>
#include <stdio.h>

#include <set>

#include "core/Log.h"
#include "data/DataManager.h"
#include "graphics/GraphicsService.h"
#include "graphics/Text.h"
#include "stage/WorldServices.h"
#include "ui/components/UIComp.h"

namespace {

struct KeycardRow {
    float colour[4];
    const char* icon;
    bool shows_count;
};

// The position in this table is the keycard's number: row 0 becomes "KEYCARD_0" and row 6
// "KEYCARD_6". Reordering the rows would give the items other colours and icons.
const KeycardRow kKeycards[7] = {
    {{0, 0, 0, 1}, "ui/gfx/lit_key.png", true},         {{1.0f, 0.2f, 0.2f, 1.0f}, "ui/gfx/lit_key.png", true},
    {{0, 1, 0, 1}, "ui/gfx/lit_key.png", true},         {{0.33f, 0.33f, 1.0f, 1.0f}, "ui/gfx/lit_key.png", true},
    {{1, 1, 0, 1}, "ui/gfx/lit_key.png", true},         {{1, 1, 1, 1}, "ui/gfx/lit_key.png", true},
    {{1, 1, 1, 1}, "ui/gfx/lit_key_spider.png", false},
};

std::vector<ItemDefinition> g_catalogue;
// Names already reported as unknown. Reset empties it, so such a name is logged once more
// afterwards.
std::set<std::string> g_reported;

}  // namespace

namespace LevelInventoryPanel {

const std::vector<ItemDefinition>& Catalogue() { return g_catalogue; }

// Returns a pointer into the catalogue, which is valid only until LoadIcons or Reset changes it.
// The first match wins, so a keycard hides a data entry of the same name.
const ItemDefinition* FindDefinition(const char* name) {
    if (!name) return nullptr;
    for (const ItemDefinition& d : g_catalogue)
        if (strcmp(d.name.Get(), name) == 0) return &d;
    return nullptr;
}

std::vector<InventoryIcon> Plan(const LevelInventory& inventory, UIComp* component) {
    std::vector<InventoryIcon> icons;
    if (!component) return icons;
    float x0 = 0, y0 = 0;
    component->GetAbsolutePosition(&x0, &y0);
    float s = component->dynamic_scale;
    // One value that is not finite would spoil every position, so nothing is planned then.
    if (!isfinite(x0) || !isfinite(y0) || !isfinite(s)) return icons;
    float spacing = 32.0f * 1.4f * s;
    int drawn = 0;
    for (int i = 0; i < inventory.keycards.Count(); ++i) {
        int count = inventory.keycards.GetCountAt(i);
        if (count == 0) continue;
        const char* name = inventory.keycards.GetNameAt(i);
        const ItemDefinition* d = FindDefinition(name);
        if (!d) {
            // An item outside the catalogue has no icon to draw; say so once rather than every frame.
            if (g_reported.insert(name).second) VQ_Log(1, "LevelInventory: unknown item '%s'.", name);
            continue;
        }
        // The position depends on the icons placed so far, not on the inventory index, so skipped
        // items leave no gap. With x0 at 600 and scale 1 the icons stand at 598, 555.2 and 510.4.
        InventoryIcon icon{d, drawn == 0 ? x0 - 2.0f : x0 - (float)drawn * spacing, y0, s, ""};
        // A single item gets no number; two or more do, if the definition allows it.
        if (d->shows_count && count > 1) icon.count = std::to_string(count);
        icons.push_back(icon);
        ++drawn;
    }
    return icons;
}

void Reset() {
    g_catalogue.clear();
    g_reported.clear();
}

}  // namespace LevelInventoryPanel

void LevelInventory::LoadIcons() {
    // Emptied first so that loading again does not double the entries.
    g_catalogue.clear();
    for (int k = 0; k < 7; ++k) {
        ItemDefinition d;
        char name[32];
        snprintf(name, sizeof name, "KEYCARD_%d", k);
        d.name = nString(name);
        d.number = k;
        for (int c = 0; c < 4; ++c) d.colour[c] = kKeycards[k].colour[c];
        d.icon = World_GetBitmap(kKeycards[k].icon);
        d.shows_count = kKeycards[k].shows_count;
        g_catalogue.push_back(d);
    }
    DMDatabase* database = DataManager::GetDatabase("kvorn/collectibles.xml");
    DMArray* array = database ? database->GetArray("COLLECTIBLES") : nullptr;
    // A missing file or array leaves the keycards usable.
    if (!array) return;
    for (int i = 0; i < array->GetNumberOfNodes(); ++i) {
        DMNode* node = array->GetNodeByIndex(i);
        if (!node || !node->id) continue;
        ItemDefinition d;
        d.name = nString(node->id);
        // Data entries all share the number 7, the first one after the keycards' 0 to 6, so they
        // are told apart by name.
        d.number = 7;
        const char* bitmap = node->GetValue("bm");
        d.icon = bitmap && *bitmap ? World_GetBitmap(bitmap) : nullptr;
        g_catalogue.push_back(d);
    }
}

void LevelInventory::Draw(UIComp* component, float alpha) {
    std::vector<InventoryIcon> icons = LevelInventoryPanel::Plan(*this, component);
    if (icons.empty()) return;
    // An alpha that is not finite draws the icons fully transparent.
    if (!isfinite(alpha)) alpha = 0.0f;
    const float angle = -2.3561945f;
    float old_alpha = VQ_Graphics_GetAlpha();
    int32_t old_blend = VQ_Graphics_GetBlend();
    vq_font_t* font = nullptr;
    for (const InventoryIcon& icon : icons) {
        const ItemDefinition* d = icon.definition;
        VQ_Graphics_SetColor(&d->colour[0], &d->colour[1], &d->colour[2]);
        if (d->icon) {
            VQ_Graphics_SetBlend(VQ_BLEND_NORMAL);
            VQ_Graphics_SetAlpha(&alpha);
            VQ_Graphics_DrawBitmapRS(d->icon, &icon.x, &icon.y, &angle, &icon.scale);
            // The same bitmap is added a second time at 30 percent of the alpha as a glow; an
            // alpha of 0.5 gives 0.15.
            float glow = 0.3f * alpha;
            VQ_Graphics_SetBlend(VQ_BLEND_ADDITIVE);
            VQ_Graphics_SetAlpha(&glow);
            VQ_Graphics_DrawBitmapRS(d->icon, &icon.x, &icon.y, &angle, &icon.scale);
            // Restored before the count is drawn, so the text uses the caller's alpha and blend
            // mode, not those of the icon.
            VQ_Graphics_SetAlpha(&old_alpha);
            VQ_Graphics_SetBlend(old_blend);
        }
        if (!icon.count.empty()) {
            // Loaded when the first count needs it and reused for the rest of this draw.
            if (!font) font = VQ_Graphics_LoadFont("fonts/small.mft");
            float text_scale = 1.4f * icon.scale, rotation = 0.0f;
            int32_t align = VQ_ALIGN_LEFT | VQ_ALIGN_TOP;
            VQ_Graphics_SetTextTransform(&text_scale, &text_scale, &rotation);
            VQ_Graphics_SetTextAlign(&align);
            float tx = icon.x + 9.0f * icon.scale, ty = icon.y - 20.0f * icon.scale;
            if (font) VQ_Graphics_DrawText(font, &tx, &ty, "%s", icon.count.c_str());
        }
    }
    // Alpha and blend mode return to their old values, but the colour is set to white whatever it
    // was before.
    const float white = 1.0f;
    VQ_Graphics_SetColor(&white, &white, &white);
}
