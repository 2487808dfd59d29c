/*
 * Shows the achievement manager's list as a grid of icons with a details area for the selected
 * one. OnEnter fits the grid to the list and selects the first entry; after that a click or a
 * cursor entering an item goes through OnClick and ItemIndex to Select, which stores the index and
 * sets the texts. Drawing runs separately: OnDrawComp asks DrawnAchievement which achievement a
 * component stands for and paints its picture by unlock state. The two sides share only the
 * selected index and the component names.
 */
#include "screens/ScreenAchievements.h"

#include <stdio.h>
#include <string.h>

#include "framework/AchievementManager.h"
#include "graphics/Bitmaps.h"
#include "graphics/GraphicsService.h"
#include "graphics/Text.h"
#include "missions/MetaText.h"
#include "render/RenderSettings.h"
#include "render/ShaderEffect.h"
#include "screens/MetagameServices.h"
#include "ui/Localization.h"
#include "ui/ScreenManager.h"
#include "ui/components/UICompButton.h"
#include "ui/components/UICompImage.h"

namespace {

const char kItemPrefix[] = "ITEM_";
// Leaves out the terminating zero, giving 5, so comparisons match the prefix alone and the digits
// of "ITEM_12" start at offset 5.
const size_t kItemPrefixLength = sizeof kItemPrefix - 1;

// Turns null into empty text both before and after the lookup, so callers can use the result
// without a check.
std::string Localized(const char* text) {
    if (!text) return std::string();
    const char* localized = LocalizationManager::Localize(text);
    return localized ? localized : "";
}

// The texts shown are the source's (English): no other language is loaded.
bool SourceLanguage() {
    // Counts as source language when localisation is off, when the language is null or empty, or
    // when it is "en". With localisation on, "de" gives false.
    const char* language = LocalizationManager::GetLanguage();
    return !LocalizationManager::IsEnabled() || !language || !*language || strcmp(language, "en") == 0;
}

UIComp* Item(const Screen* screen, int index) {
    // The indexes used are below 24, so the longest name, "ITEM_23", takes 8 of the 16 bytes.
    char name[16];
    snprintf(name, sizeof name, "%s%d", kItemPrefix, index);
    return screen->GetComp(name);
}

}  // namespace

ScreenAchievements::ScreenAchievements() { SetName("Achievements"); }

bool ScreenAchievements::OnLoad() {
    LoadUI(layout_file.c_str());
    return true;
}

void ScreenAchievements::OnDraw(float) {
    DrawComps();
    particles.Draw();
    Metagame::ResetDrawState();
}

void ScreenAchievements::OnUpdate(float dt) { particles.Update(dt); }

int ScreenAchievements::ItemIndex(const char* name) {
    if (!name || strncmp(name, kItemPrefix, kItemPrefixLength) != 0) return -1;
    const int32_t index = MetaText::ReadDigits(name + kItemPrefixLength);
    // The manager is asked as well as the fixed limit: with 10 achievements "ITEM_9" gives 9,
    // while "ITEM_10" gives -1 although the layout has room for it.
    if (index < 0 || index >= kItems || !AchievementManager::GetAchievementIdByIndex(index)) return -1;
    return index;
}

void ScreenAchievements::OnEnter() {
    if (UIComp* first = Item(this, 0)) ScreenManager::SetGamepadCursorsOverComponent(first);
    for (int i = 0; i < kItems; ++i) {
        UIComp* item = Item(this, i);
        if (!item) continue;
        const char* id = AchievementManager::GetAchievementIdByIndex(i);
        // Items past the end of the list are hidden, so a short list leaves no dead cells.
        ScreenManager::SetCompVisible(item, id != nullptr);
        if (!id) continue;
        item->custom_draw = true;
        if (item->kind != UICOMP_BUTTON) continue;
        UICompButton* button = static_cast<UICompButton*>(item);
        // The button's own icon is emptied because OnDrawComp paints the achievement's picture.
        button->SetIcon(nullptr);
        const bool unlocked = AchievementManager::IsAchievementUnlocked(id);
        const float on[4] = {0, 1, 0, 1}, off[4] = {0.3f, 0.3f, 0.3f, 1};
        // The length comes from the destination, so both colour arrays must be at least as long as
        // icon_color.
        memcpy(button->icon_color, unlocked ? on : off, sizeof button->icon_color);
    }
    Select(0);
}

void ScreenAchievements::Select(int index) {
    // Stored before the id is checked. With an index outside the list the old texts stay, but the
    // large icon draws nothing because DrawnAchievement finds no id.
    selected = index;
    const char* id = AchievementManager::GetAchievementIdByIndex(index);
    if (!id) return;
    ScreenManager::SetCompText(GetComp("ItemName"), "%s",
                               Localized(AchievementManager::GetAchievementValue(id, "name")).c_str());
    // The text for an unlocked achievement appears only in the source language. An unlocked one
    // under "de" still shows "desc_pre".
    const bool post = SourceLanguage() && AchievementManager::IsAchievementUnlocked(id);
    ScreenManager::SetCompText(
        GetComp("ItemDesc"), "%s",
        Localized(AchievementManager::GetAchievementValue(id, post ? "desc_post" : "desc_pre")).c_str());
    UIComp* icon = GetComp("Icon");
    // Clears the image's own bitmap; OnDrawComp paints the selected achievement there.
    if (icon && icon->kind == UICOMP_IMAGE) static_cast<UICompImage*>(icon)->SetBitmap(nullptr);
}

const char* ScreenAchievements::DrawnAchievement(const UIComp* component) const {
    if (!component) return nullptr;
    const char* name = component->name.Get();
    // The comparison is case-sensitive, so "ItemName" and "ItemDesc" match neither this prefix nor
    // "Icon" and get null.
    if (strncmp(name, kItemPrefix, kItemPrefixLength) == 0) {
        const int index = ItemIndex(name);
        return index >= 0 ? AchievementManager::GetAchievementIdByIndex(index) : nullptr;
    }
    if (strncmp(name, "Icon", 4) == 0) return AchievementManager::GetAchievementIdByIndex(selected);
    return nullptr;
}

void ScreenAchievements::OnDrawComp(UIComp* component) {
    const char* id = DrawnAchievement(component);
    if (!id) return;
    const bool item = strncmp(component->name.Get(), kItemPrefix, kItemPrefixLength) == 0;
    const char* icon_name = AchievementManager::GetAchievementValue(id, "icon");
    vq_bitmap_t* bitmap = icon_name ? VQ_Graphics_GetBitmap(icon_name) : nullptr;
    // From here to EndCompDraw there must be no early return, or the component's drawing state
    // would stay open. The id was therefore checked before, and a missing bitmap only skips the
    // draw.
    Metagame::BeginCompDraw(component);
    float alpha = component->GetAbsoluteAlpha();
    VQ_Graphics_SetAlpha(&alpha);
    ShaderEffectManager* effects = ShaderEffectManager::Get();
    if (AchievementManager::IsAchievementUnlocked(id)) {
        const float r = 0, g = 1, b = 0;
        VQ_Graphics_SetColor(&r, &g, &b);
        if (effects && effects->uiIcon) {
            const float phase = RenderSettings::GetUIPhase(), transition = trans;
            effects->uiIcon->Bind();
            ShaderEffectUI::SetDrawConstants(effects->uiIcon, nullptr, &phase, &transition);
            if (effects->uiText) ShaderEffectUI::SetDrawConstants(effects->uiText, nullptr, &phase, &transition);
        }
    } else {
        // A locked achievement is darker in the grid (0.3) than as the large icon (0.6).
        const float grey = item ? 0.3f : 0.6f;
        VQ_Graphics_SetColor(&grey, &grey, &grey);
    }
    if (bitmap) {
        // Centres the picture in the component's unscaled frame: 64 by 64 gives 32, 32. Grid items
        // are drawn at three quarters of the bitmap's size.
        float x = component->unscaled_width * 0.5f, y = component->unscaled_height * 0.5f, angle = 0,
              scale = item ? 0.75f : 1.0f;
        VQ_Graphics_DrawBitmapRS(bitmap, &x, &y, &angle, &scale);
    }
    // Drops the icon shader bound for an unlocked achievement so that it does not carry over to
    // later drawing.
    VQ_Graphics_SetShader(nullptr);
    Metagame::EndCompDraw();
}

void ScreenAchievements::OnBackAction(int) { ScreenManager::PopScreen(this, true); }

void ScreenAchievements::OnCompCursorEnter(UICursor*, UIComp* component) {
    // The prefix check matters because OnClick also handles "fader": without it, moving the cursor
    // over that component would close the screen.
    if (component && strncmp(component->name.Get(), kItemPrefix, kItemPrefixLength) == 0) OnClick(component, 0);
}

bool ScreenAchievements::OnClick(UIComp* component, int) {
    if (!component) return true;
    const char* name = component->name.Get();
    if (strcmp(name, "fader") == 0) {
        ScreenManager::PopScreen(this, true);
    } else if (strncmp(name, kItemPrefix, kItemPrefixLength) == 0) {
        // Digits only and inside the list: "ITEM_x" or "ITEM_-1" selects nothing.
        const int index = ItemIndex(name);
        if (index >= 0) Select(index);
    }
    return true;
}
