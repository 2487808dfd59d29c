/*
 * Draws one tile per collectible and answers clicks on the tiles. A tile is tied to its catalogue
 * entry only by the number in its component name, so drawing and clicking both go from the name
 * through TileIndex to the entry. Whether it is found is asked of the shared meta state each time
 * and not kept here, so a change shows at the next draw. The layout's tiles must be numbered from
 * 0 without gaps, because the hiding of spare tiles stops at the first missing number.
 */
#include "screens/ScreenKvornCollectibles.h"

#include <stdio.h>
#include <string.h>

#include "core/EngineFlags.h"
#include "core/InputState.h"
#include "data/DataManager.h"
#include "graphics/Bitmaps.h"
#include "graphics/GraphicsService.h"
#include "graphics/Text.h"
#include "missions/KvornGame.h"
#include "missions/KvornMetaState.h"
#include "missions/MetaText.h"
#include "missions/ProgressionModule.h"
#include "screens/MetagameServices.h"
#include "ui/ScreenManager.h"

namespace {

const char kPrefix[] = "Collectible_";
// sizeof counts the terminating zero too, hence the - 1: 12 characters for "Collectible_".
const size_t kPrefixLength = sizeof kPrefix - 1;
const char kLock[] = "ui/gfx/lock.png";
const int kShift = 16, kControl = 17;

const CollectibleCatalogue& Catalogue() { return KvornGame::Get().collectibles; }
KvornMetaState& Meta() { return ProgressionModule::GetMetaState(); }

// A null key gives an empty string, so a value that a catalogue node lacks can be passed in
// directly.
std::string Translated(const char* key) { return key ? MetaText::Translated(key) : std::string(); }

UIComp* Tile(const Screen* screen, int n) {
    char name[32];
    snprintf(name, sizeof name, "%s%d", kPrefix, n);
    return screen->GetCompOfKind(name, UICOMP_BUTTON, "UICompButton");
}

}  // namespace

ScreenKvornCollectibles::ScreenKvornCollectibles() { SetName("KvornCollectibles"); }

bool ScreenKvornCollectibles::OnLoad() {
    LoadUI(layout_file.c_str());
    // Every text the screen may show passes the localisation once, so a language sees them all.
    Translated("Hint");
    const CollectibleCatalogue& catalogue = Catalogue();
    for (int i = 0; i < catalogue.GetCount(); ++i) {
        DMNode* node = catalogue.GetNodeByIndex(i);
        if (!node) continue;
        for (const char* key : {"name", "desc", "hint", "checkbox", "button"}) Translated(node->GetValue(key));
    }
    return true;
}

void ScreenKvornCollectibles::OnDraw(float) { DrawComps(); }

int ScreenKvornCollectibles::TileIndex(const char* name) {
    // A matching prefix proves that the name has at least 12 characters, so the pointer handed to
    // ReadDigits stays inside the string. With 5 entries "Collectible_4" gives 4 and
    // "Collectible_5" gives -1.
    if (!name || strncmp(name, kPrefix, kPrefixLength) != 0) return -1;
    const int32_t index = MetaText::ReadDigits(name + kPrefixLength);
    return index >= 0 && index < Catalogue().GetCount() ? index : -1;
}

bool ScreenKvornCollectibles::LookOf(const UIComp* component, TileLook* look) const {
    const int index = component ? TileIndex(component->name.Get()) : -1;
    DMNode* node = index >= 0 ? Catalogue().GetNodeByIndex(index) : nullptr;
    if (!node) return false;
    if (Meta().IsCollectibleFound(node->id)) {
        // A missing picture becomes an empty string, which OnDrawComp takes as "draw the label
        // only".
        const char* bitmap = node->GetValue("bm");
        look->bitmap = bitmap ? bitmap : "";
        look->scale = 0.75f;
        look->label = Translated(node->GetValue("name"));
    } else {
        look->bitmap = kLock;
        look->scale = 1.0f;
        look->label = "???";
    }
    return true;
}

void ScreenKvornCollectibles::OnDrawComp(UIComp* component) {
    TileLook look;
    // Leaves before BeginCompDraw, so that each begin is matched by the EndCompDraw at the end.
    if (!LookOf(component, &look)) return;
    Metagame::BeginCompDraw(component);
    float alpha = component->GetAbsoluteAlpha();
    VQ_Graphics_SetAlpha(&alpha);
    // The pushed transform carries the component's scale: the unscaled size places the drawing.
    const float cx = component->unscaled_width * 0.5f, cy = component->unscaled_height * 0.5f;
    const float one = 1.0f, zero = 0.0f;
    VQ_Graphics_SetColor(&one, &one, &one);
    if (vq_bitmap_t* bitmap = look.bitmap.empty() ? nullptr : VQ_Graphics_GetBitmap(look.bitmap.c_str())) {
        float x = cx, y = cy, scale = look.scale;
        VQ_Graphics_DrawBitmapRS(bitmap, &x, &y, &zero, &scale);
    }
    VQ_Graphics_SetColor(&one, &one, &one);
    const int32_t centred = VQ_ALIGN_HCENTER;
    VQ_Graphics_SetTextAlign(&centred);
    // The label may run 30% wider than its tile: a tile 200 wide wraps its text at 260. The width
    // is set back to 0 after the text.
    float box = component->unscaled_width * 1.3f;
    VQ_Graphics_SetTextboxWidth(&box);
    if (vq_font_t* font = ScreenManager::Data().default_font) {
        float x = cx, y = component->unscaled_height;
        VQ_Graphics_DrawText(font, &x, &y, "%s", look.label.c_str());
    }
    VQ_Graphics_SetTextboxWidth(&zero);
    Metagame::EndCompDraw();
}

void ScreenKvornCollectibles::OnEnter() { UpdateCollectibleVisibility(); }

void ScreenKvornCollectibles::UpdateCollectibleVisibility() {
    const int count = Catalogue().GetCount();
    for (int n = 0; n < count; ++n)
        if (UIComp* tile = Tile(this, n)) ScreenManager::SetCompVisible(tile, true);
    // Open-ended, since the number of tiles in the layout is not known here. With 12 entries and
    // tiles 0 to 14 it hides 12, 13 and 14 and ends at the missing 15.
    for (int n = count;; ++n) {
        UIComp* tile = Tile(this, n);
        if (!tile) break;
        ScreenManager::SetCompVisible(tile, false);
    }
}

void ScreenKvornCollectibles::OnBackAction(int) { ScreenManager::PopScreen(this, true); }

bool ScreenKvornCollectibles::OnClick(UIComp* component, int) {
    if (!component) return true;
    const char* name = component->name.Get();
    if (strcmp(name, "Close") == 0) {
        ScreenManager::PopScreen(this, true);
        return true;
    }
    const int index = TileIndex(name);
    const char* id = index >= 0 ? Catalogue().GetIdByIndex(index) : nullptr;
    if (!id) return true;
    const bool developer = VQ_IsDeveloperModeEnabled();
    // Developer mode with Shift flips the found state instead of opening anything. It is tested
    // before Control, so Shift wins when both are held.
    if (developer && VQ_GetKeyState(kShift)) {
        Meta().SetCollectibleFound(id, !Meta().IsCollectibleFound(id));
        UpdateCollectibleVisibility();
        return true;
    }
    // Control in developer mode skips the hint and opens the info of a collectible not yet found.
    if (!Meta().IsCollectibleFound(id) && !(developer && VQ_GetKeyState(kControl))) {
        KvornGame::ShowPopup(Translated("Hint").c_str(),
                             Translated(Catalogue().GetCollectibleValue(id, "hint")).c_str(), "OK", true);
        return true;
    }
    Catalogue().ShowCollectibleInfo(id);
    return true;
}
