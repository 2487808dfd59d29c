/*
 * Sells and shows enhancement slots and health upgrades on the metagame hub. The base tab works on
 * one slot group of the shared meta state and finds its buttons by a name prefix plus slot number;
 * the Cyberware tab adds health upgrades, hero statistics, icon animation and a research alert. A
 * slot purchase takes two steps: a click opens the confirmation, and the later "PurchasedSlot"
 * message records the slot and refreshes the buttons. A health upgrade is paid for, counted and
 * saved within the click itself. Drawing and texts read the meta state afresh, so a change shows
 * once the matching refresh has run.
 */
#include "screens/MetagameTabCyberware.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "actors/CombatServices.h"
#include "actors/EnhancementCatalogue.h"
#include "actors/WeaponType.h"
#include "core/Log.h"
#include "framework/FrameworkScreens.h"
#include "framework/Profile.h"
#include "framework/ProfileManager.h"
#include "graphics/Bitmaps.h"
#include "graphics/GraphicsService.h"
#include "graphics/Text.h"
#include "missions/KvornGame.h"
#include "missions/KvornMetaState.h"
#include "missions/MetaText.h"
#include "missions/ProgressionModule.h"
#include "screens/KvornPurchaseConfirmation.h"
#include "screens/MetagameServices.h"
#include "script/VirtualCurrency.h"
#include "ui/Localization.h"
#include "ui/Screen.h"
#include "ui/ScreenManager.h"
#include "ui/components/UICompEmitter.h"

namespace {

const float kTwoPi = 6.2831855f;
// Caps the purchases in OnClick, switches the tile to its maxed text and sets how many dots
// OnDrawComp draws, so the three stay in step.
const int32_t kMaxHealthUpgrades = 18;

KvornMetaState& Meta() { return ProgressionModule::GetMetaState(); }

// A null text matches no prefix, so callers need no check of their own.
bool StartsWith(const char* text, const char* prefix) { return text && strncmp(text, prefix, strlen(prefix)) == 0; }

int ParseSlot(const char* text) { return MetaText::ReadDigits(text); }

// Turns a null result into an empty string, so callers can pass c_str() to a "%s" format.
std::string Localized(int32_t n) {
    const char* text = LocalizationManager::LocalizeNumber(n);
    return text ? text : "";
}

// Reads as 0 while no profile is active.
int32_t Statistic(const char* name) {
    Profile* profile = ProfileManager::GetActiveProfile();
    return profile ? profile->GetStatistic(name) : 0;
}

}  // namespace

// ---- Tabs with enhancement slots ----

MetagameTabWithEnhancements::MetagameTabWithEnhancements(const char* name, Screen* screen, UIComp* panel,
                                                         UIComp* select_button, const char* group, const char* prefix,
                                                         const char* grid)
    : MetagameTab(name, screen, panel, select_button), group_key(group), slot_prefix(prefix), grid_screen(grid) {}

// Gives -1 for a name without this tab's prefix. Otherwise it parses what follows the prefix,
// without checking it against the size of the group; callers that need a real slot test the range
// themselves.
int MetagameTabWithEnhancements::SlotNumber(const char* name) const {
    if (!StartsWith(name, slot_prefix.c_str())) return -1;
    return ParseSlot(name + slot_prefix.size());
}

// Slots are sold strictly in order: a slot must lie in the group, be unbought and follow a bought
// one, slot 0 needing no predecessor. With 0 and 1 bought, only 2 passes.
bool MetagameTabWithEnhancements::IsSlotBuyable(int slot) const {
    if (slot < 0 || slot >= Meta().GetNumSlotsInGroup(group_key.c_str())) return false;
    if (Meta().IsSlotPurchased(group_key.c_str(), slot)) return false;
    return slot == 0 || Meta().IsSlotPurchased(group_key.c_str(), slot - 1);
}

// Brings each slot button in line with the meta state: a plus on the next slot for sale, a lock on
// those behind it. Slots without a button on the screen are skipped. Prices and titles are not set
// here but drawn by OnDrawComp.
void MetagameTabWithEnhancements::RefreshSlots() {
    const int n = Meta().GetNumSlotsInGroup(group_key.c_str());
    char id[64];
    for (int i = 0; i < n && i < 100; ++i) {
        snprintf(id, sizeof id, "%s%d", slot_prefix.c_str(), i);
        UIComp* button = screen ? screen->GetComp(id) : nullptr;
        if (!button) continue;
        ScreenManager::SetCompVisible(button, KvornMetaState::IsSlotVisible(group_key.c_str(), i));
        if (Meta().IsSlotPurchased(group_key.c_str(), i)) {
            const char* held = Meta().GetSlotEnhancement(group_key.c_str(), i);
            // The text is cleared for an empty slot or a known enhancement, whose icon OnDrawComp
            // draws. If the held id is not found in the catalogue, the button keeps the text it
            // had.
            if (!held || EnhancementManager::FindEnhancement(held)) ScreenManager::SetCompText(button, "%s", "");
        } else if (i == 0 || Meta().IsSlotPurchased(group_key.c_str(), i - 1)) {
            ScreenManager::SetCompText(button, "%s", "|img src='ui/gfx/plus.png' scale=1|");
        } else {
            ScreenManager::SetCompText(button, "%s", "|img src='ui/gfx/lock.png' scale=1|");
        }
    }
}

// The group is sent ahead of the push; a slot to preselect is sent by OnSlotClicked after it.
void MetagameTabWithEnhancements::OpenGrid() {
    FrameworkScreens::SendScreenMessage(grid_screen.c_str(), "group", group_key.c_str());
    FrameworkScreens::PushScreenByName(grid_screen.c_str(), 0);
}

// Returns true when the click belonged to the slots, even if nothing came of it, so that the
// caller stops there. A component named exactly like the group opens the grid without choosing a
// slot.
bool MetagameTabWithEnhancements::OnSlotClicked(UIComp* component) {
    const char* name = component ? component->name.Get() : "";
    if (group_key == name) {
        OpenGrid();
        return true;
    }
    if (!StartsWith(name, slot_prefix.c_str())) return false;
    const int slot = SlotNumber(name);
    // A prefixed name with a number outside the group is swallowed silently, without sound or
    // screen.
    if (slot < 0 || slot >= Meta().GetNumSlotsInGroup(group_key.c_str())) return true;
    if (Meta().IsSlotPurchased(group_key.c_str(), slot)) {
        const char* held = Meta().GetSlotEnhancement(group_key.c_str(), slot);
        // Copied before the grid opens, so the message below does not depend on the state's
        // pointer surviving the calls in between.
        const std::string id = held ? held : "";
        OpenGrid();
        FrameworkScreens::SendScreenMessage(grid_screen.c_str(), "ToggleSlot", std::to_string(slot).c_str());
        if (!id.empty()) FrameworkScreens::SendScreenMessage(grid_screen.c_str(), "ShowEnhancement", id.c_str());
        return true;
    }
    const int32_t cost = Meta().GetSlotPurchaseCost(group_key.c_str(), slot);
    // A slot still locked behind another and a lack of credits get the same refusal sound. The
    // credits are only tested at this point, not spent.
    if (!IsSlotBuyable(slot) || !VirtualCurrency::CanSpendVirtualCurrency("CREDITS", cost)) {
        KvornGame::PlayMetagameSound("sfx/not_enough_credits");
        return true;
    }
    // The slot is sold through the confirmation; the hub's answer "PurchasedSlot" records it.
    KvornPurchaseConfirmation::OfferSlot("KvornMetagame", slot, cost);
    return true;
}

void MetagameTabWithEnhancements::OnScreenMessage(const char* key, const char* value) {
    if (!key || strcmp(key, "PurchasedSlot") != 0) return;
    const int slot = ParseSlot(value);
    // Tested again because the answer arrives after the click. A repeated "PurchasedSlot" for slot
    // 3 fails here, as 3 is already bought by then, and is logged instead of recorded twice.
    if (!IsSlotBuyable(slot)) {
        VQ_Log(1, "%s tab: slot '%.32s' of '%s' cannot be recorded as bought.", name.Get(), value ? value : "",
               group_key.c_str());
        return;
    }
    Meta().PurchaseEnhancementSlot(group_key.c_str(), slot);
    KvornGame::PlayMetagameSound("sfx/purchase_enhancement");
    RefreshSlots();
}

// Draws over a slot button: icon and title for a bought slot with a known enhancement, the price
// for the slot now for sale, nothing for an empty or locked one.
void MetagameTabWithEnhancements::OnDrawComp(UIComp* component) {
    const int slot = component ? SlotNumber(component->name.Get()) : -1;
    if (slot < 0) return;
    std::string label;
    Enhancement* enhancement = nullptr;
    if (Meta().IsSlotPurchased(group_key.c_str(), slot)) {
        const char* held = Meta().GetSlotEnhancement(group_key.c_str(), slot);
        enhancement = held ? EnhancementManager::FindEnhancement(held) : nullptr;
        if (enhancement) label = MetaText::Translated(enhancement->GetTitle());
    } else if (IsSlotBuyable(slot)) {
        label = KvornGame::FormatCredits(Meta().GetSlotPurchaseCost(group_key.c_str(), slot));
    }
    float transform[16];
    component->GetWorldTransform(transform);
    // From here to the pop, coordinates are the component's own unscaled ones: the icon sits at
    // half width and height, the label is centred at full height.
    VQ_Graphics_PushWorldTransform(transform);
    const float zero = 0.0f, one = 1.0f;
    VQ_Graphics_SetDepth(&zero);
    const float s = 0.82f * KvornGame::Get().mobile_scale;
    VQ_Graphics_SetTextTransform(&s, &s, &zero);
    const int32_t centred = VQ_ALIGN_HCENTER;
    VQ_Graphics_SetTextAlign(&centred);
    VQ_Graphics_SetColor(&one, &one, &one);
    if (enhancement) {
        float x = component->unscaled_width * 0.5f, y = component->unscaled_height * 0.5f, angle = 0.0f, scale = 0.5f;
        enhancement->DrawIcon(x, y, angle, scale);
    }
    if (!label.empty()) {
        float x = component->unscaled_width * 0.5f, y = component->unscaled_height;
        if (vq_font_t* font = Metagame::UIFont()) VQ_Graphics_DrawText(font, &x, &y, "%s", label.c_str());
    }
    // Alignment, text scale, transform and depth are shared drawing state; left as they are, they
    // would carry over to whatever is drawn next.
    const int32_t left = VQ_ALIGN_LEFT;
    VQ_Graphics_SetTextAlign(&left);
    VQ_Graphics_SetTextTransform(&one, &one, &zero);
    VQ_Graphics_PopWorldTransform();
    ScreenManager::ResetDrawDepth();
}

// ---- Cyberware ----

MetagameTabCyberware::MetagameTabCyberware(const char* name, Screen* screen, UIComp* panel, UIComp* select_button)
    : MetagameTabWithEnhancements(name, screen, panel, select_button, "CYBERWARE", "EnhancementSlot_",
                                  "KvornSelectEnhancementsGridCyberware") {}

// The order of the paths matters: OnDrawComp takes index 2 as the empty dot and index 3 as the
// filled one.
void MetagameTabCyberware::OnLoad() {
    static const char* const kDots[4] = {"ui/gfx/kvorn/upgrade-dot-small-empty.png",
                                         "ui/gfx/kvorn/upgrade-dot-small-filled.png",
                                         "ui/gfx/kvorn/upgrade-dot-empty.png", "ui/gfx/kvorn/upgrade-dot-filled.png"};
    for (int i = 0; i < 4; ++i) dots[i] = VQ_Graphics_LoadBitmap(kDots[i], VQ_CACHE_FULL_DATA);
}

void MetagameTabCyberware::Refresh() {
    RefreshSlots();
    UpdateTexts();
}

// Leaving the tab needs no work. Entering it reads the state again, which picks up changes made on
// other screens in the meantime.
void MetagameTabCyberware::OnSelect(bool on) {
    if (!on) return;
    UpdateTexts();
    RefreshSlots();
}

// The price grows with the square of the upgrades already bought: 50, 100, 250, 500 and so on, up
// to 14500 for the eighteenth (50 * 17 * 17 + 50). The product is formed in 64 bits, so it cannot
// overflow before Saturate narrows it.
int32_t MetagameTabCyberware::HealthUpgradeCost(int32_t bought) {
    return MetaText::Saturate(50 * (int64_t)bought * bought + 50);
}

// Shows the base and the coloured difference rather than the total: 100 and 130 give
// "100+|#00ff00|30", 100 and 80 give "100-|#ff0000|20", equal values just the number. The
// subtraction is widened so that extreme values do not overflow.
std::string MetagameTabCyberware::ValueWithBonus(int32_t base, int32_t total) {
    char text[64];
    if (base == total)
        snprintf(text, sizeof text, "%d", base);
    else if (base < total)
        snprintf(text, sizeof text, "%d+|#00ff00|%lld", base, (long long)total - base);
    else
        snprintf(text, sizeof text, "%d-|#ff0000|%lld", base, (long long)base - total);
    return text;
}

void MetagameTabCyberware::UpdateTexts() {
    if (!screen) return;
    const int32_t n = Meta().GetNumHealthUpgradesPurchased();
    if (n >= kMaxHealthUpgrades) {
        ScreenManager::SetCompText(screen->GetComp("UpgradeHealth"), "|img src='ui/gfx/health-icon.png'| %s",
                                   MetaText::Translated("MAXED OUT").c_str());
    } else {
        // The 10 is a fixed part of the label and is not read from the meta state; the price is
        // that of the next upgrade.
        ScreenManager::SetCompText(screen->GetComp("UpgradeHealth"),
                                   "+%d|img src='ui/gfx/health-icon.png'|  %s|img src='ui/gfx/credits.png'|", 10,
                                   Localized(HealthUpgradeCost(n)).c_str());
    }
    // With no weapon equipped, the component keeps its previous text.
    if (WeaponType* weapon = Meta().GetEquippedWeapon())
        ScreenManager::SetCompText(screen->GetComp("KvornSidearmFireMode"), "%s",
                                   MetaText::Translated(weapon->GetDisplayName().Get()).c_str());
    UIComp* melee = screen->GetComp("MeleeDamage");
    ScreenManager::SetCompVisible(melee, Meta().IsFeatureEnabled("MeleeAttack"));
    // The casts drop fractions before the comparison, so 12.2 and 12.9 would both show as a plain
    // 12 with no bonus.
    ScreenManager::SetCompText(
        melee, "%s", ValueWithBonus((int32_t)Meta().GetMeleeDamage(), (int32_t)Meta().GetPlayerMeleeDamage()).c_str());
    ScreenManager::SetCompText(screen->GetComp("TotalHealth"), "%s",
                               ValueWithBonus(Meta().GetBaseMaxHealth(), Meta().GetPlayerMaxHealth()).c_str());
    ScreenManager::SetCompText(screen->GetComp("CitizensSaved"), "%s",
                               Localized(Statistic("civilians_rescued")).c_str());
    const int32_t died = Statistic("civilians_died");
    ScreenManager::SetCompText(screen->GetComp("CitizensDied"), "%s%s", Localized(died).c_str(),
                               died >= 10 ? " :(" : "");
}

// The slot drawing of the base runs first and ignores "UpgradeHealth", which lacks the slot
// prefix. The rest draws the row of upgrade dots for that tile alone.
void MetagameTabCyberware::OnDrawComp(UIComp* component) {
    MetagameTabWithEnhancements::OnDrawComp(component);
    if (!component || strcmp(component->name.Get(), "UpgradeHealth") != 0) return;
    vq_bitmap_t* empty = dots[2];
    vq_bitmap_t* filled = dots[3];
    // The dot spacing follows the bitmap width. If one bitmap is missing, the other supplies the
    // width and the missing kind is left out of the row.
    const float w = empty ? (float)empty->width : (filled ? (float)filled->width : 0.0f);
    float transform[16];
    component->GetWorldTransform(transform);
    VQ_Graphics_PushWorldTransform(transform);
    const float zero = 0.0f, one = 1.0f, alpha = component->GetAbsoluteAlpha();
    VQ_Graphics_SetDepth(&zero);
    VQ_Graphics_SetAlpha(&alpha);
    VQ_Graphics_SetColor(&one, &one, &one);
    VQ_Graphics_SetBlend(1);
    const int32_t n = Meta().GetNumHealthUpgradesPurchased();
    const float y = 1.18f * component->unscaled_height, scale = 0.6f, angle = 0.0f;
    for (int i = 0; i < kMaxHealthUpgrades; ++i) {
        // The row is laid out around the middle of the tile in steps of 0.27 widths. With w = 100,
        // the first dot lies 236.25 left of the middle and the eighteenth 222.75 right of it.
        float x = component->unscaled_width * 0.5f - 2.3625f * w + 0.27f * w * (float)i;
        vq_bitmap_t* dot = i < n ? filled : empty;
        if (dot) VQ_Graphics_DrawBitmapRS(dot, &x, &y, &angle, &scale);
    }
    VQ_Graphics_SetAlpha(&one);
    VQ_Graphics_PopWorldTransform();
    ScreenManager::ResetDrawDepth();
}

void MetagameTabCyberware::OnUpdate(float) {
    if (!screen) return;
    const int64_t t = ScreenManager::Data().ui_clock_ms;
    if (UIComp* heart = screen->GetComp("HeartIcon")) {
        // The phase reaches 1 after about 667 ms and is held there until the 1500 ms cycle
        // restarts. The absolute sine thus gives two beats, peaking at scale 1.55, then a rest at
        // 0.95.
        const float p = fminf(1.0f, (float)(t % 1500) * 0.0015f);
        heart->scale_multiplier = 0.95f + 0.6f * fabsf(sinf(kTwoPi * p));
    }
    if (UIComp* melee = screen->GetComp("MeleeIcon")) {
        melee->scale_multiplier = 1.0f;
        // Same scheme on a 3500 ms cycle: six swings of up to 0.3 within the first 800 ms, then
        // stillness.
        const float p = fminf(1.0f, (float)(t % 3500) * 0.00125f);
        melee->angle_offset[2] = 0.3f * fabsf(sinf(3.0f * kTwoPi * p));
    }
    UpdateResearchAlert();
}

// Spawns at most one burst per call, when the UI clock has passed a multiple of 1500 ms since the
// last call: 1490 to 1510 fires, 1510 to 2900 does not. A negative last_clock_ms means there is no
// earlier reading to compare with.
void MetagameTabCyberware::UpdateResearchAlert() {
    const int64_t now = ScreenManager::Data().ui_clock_ms;
    const bool crossed = last_clock_ms >= 0 && now / 1500 > last_clock_ms / 1500;
    // Stored before the early returns, so boundaries passed while another screen is on top are
    // dropped and not made up for later.
    last_clock_ms = now;
    if (!crossed || !screen || ScreenManager::PeekScreen(0) != screen) return;
    UIComp* emitter = screen->GetComp("CyberwareEmitter");
    if (!emitter) return;
    UIComp* button = screen->GetComp("Research_Weapons");
    // The lab button is a fallback for a weapons button that is absent or hidden. A visible
    // weapons button without available research ends the search.
    if (!button || !button->IsVisibleInChain()) button = screen->GetComp("Research_CyberwareLab");
    if (!button || !button->IsVisibleInChain()) return;
    // The rest of the button's name is the research key, "Weapons" or "CyberwareLab". Both
    // candidates carry the prefix, so the offset stays inside the name.
    if (!KvornGame::Get().research.IsResearchAvailable(button->name.Get() + strlen("Research_"))) return;
    float x = 0.0f, y = 0.0f;
    button->GetAbsolutePosition(&x, &y);
    ++alerts;
    UICompEmitter::SpawnNamedFX(emitter, "fxs/button-alert.lua", x, y);
}

void MetagameTabCyberware::OnClick(UIComp* component) {
    // Slots and the group button go first; OnSlotClicked reports whether the click is used up.
    if (!component || OnSlotClicked(component)) return;
    const char* name = component->name.Get();
    if (strcmp(name, "UpgradeHealth") == 0) {
        const int32_t n = Meta().GetNumHealthUpgradesPurchased();
        if (n >= kMaxHealthUpgrades) return;
        const int32_t cost = HealthUpgradeCost(n);
        // Payment comes first, so a failed spend leaves the count alone. The price was taken from
        // the count before the increment, and the save follows at once so that payment and upgrade
        // are stored together.
        if (VirtualCurrency::SpendVirtualCurrency("CREDITS", cost)) {
            KvornGame::PlayMetagameSound("sfx/pickup_health");
            Meta().IncrementNumHealthUpgradesPurchased();
            ProfileManager::SaveAllProfiles();
            // The tile shows its next price and the hero's new health at once, not at the next
            // selection of the tab.
            UpdateTexts();
        } else {
            KvornGame::PlayMetagameSound("sfx/stat-buy-fail");
        }
    } else if (strcmp(name, "EnhancementGrid") == 0) {
        // This is a different screen from the tab's own grid_screen, and it is sent categories
        // instead of a slot group.
        FrameworkScreens::SendScreenMessage("KvornSelectEnhancementsGrid", "categories", "*");
        FrameworkScreens::PushScreenByName("KvornSelectEnhancementsGrid", 0);
    } else if (strcmp(name, "Collectibles") == 0) {
        FrameworkScreens::PushScreenByName("KvornCollectibles", 0);
    }
}
