/*
 * Asks the player to confirm one purchase, takes the credits and tells the selling screen what was
 * bought. The seller describes the offer through messages and then pushes the screen; OnEnter
 * reads the fields those messages set, so they have to come first. Purchase checks the offer, the
 * balance and the seller before it spends anything, then sends answer_key with the item id back to
 * the seller. Leaving wipes the offer so that the next one starts from defaults. credits_flash is
 * a countdown shared by OnEnter, Purchase and OnUpdate that makes the balance blink when it is too
 * low.
 */
#include "screens/KvornPurchaseConfirmation.h"

#include <stdio.h>
#include <string.h>

#include "actors/CombatServices.h"
#include "actors/EnhancementCatalogue.h"
#include "actors/WeaponType.h"
#include "core/Log.h"
#include "framework/FrameworkScreens.h"
#include "framework/ProfileManager.h"
#include "graphics/Bitmaps.h"
#include "graphics/GraphicsService.h"
#include "graphics/Text.h"
#include "missions/KvornGame.h"
#include "missions/MetaText.h"
#include "player/AbilityDefinition.h"
#include "screens/MetagameServices.h"
#include "script/VirtualCurrency.h"
#include "ui/Localization.h"
#include "ui/ScreenManager.h"

namespace {

const float kFlashSeconds = 1.1f;
const float kPi = 3.14159265f;

float Clamp(float x, float low, float high) { return x < low ? low : (x > high ? high : x); }

vq_bitmap_t* Picture(const char* file) { return VQ_Graphics_LoadBitmap(file, VQ_CACHE_FULL_DATA); }

}  // namespace

KvornPurchaseConfirmation::KvornPurchaseConfirmation() { SetName("KvornPurchaseConfirmation"); }

bool KvornPurchaseConfirmation::OnLoad() {
    LoadUI("ui/KvornPurchaseConfirmation.lua");
    answer_key = "Purchased";
    purchase_format_ = MetaText::Translated("Purchase %s");
    return true;
}

// Runs on leaving and not on entering, because the messages for a visit arrive before OnEnter and
// would be lost. A cost of -1 means that no usable price was given, and Purchase refuses it.
void KvornPurchaseConfirmation::ClearFields() {
    seller.clear();
    feature_type.clear();
    item_id.clear();
    cost = -1;
    answer_key = "Purchased";
    for (const char* text : {"ItemText", "ItemDesc", "ItemIconString"})
        ScreenManager::SetCompText(GetComp(text), "%s", "");
}

// Blinks four times a second. At 1/16 s the sine is -1, the sum is -2 and the text is hidden; at
// 3/16 s the sum is 4, clamped to 1. The factor 3 makes the changes abrupt. Time 0 gives exactly
// 1, so the text is fully visible once the countdown has ended.
float KvornPurchaseConfirmation::FlashAlpha(float flash_time) {
    return Clamp(3.0f * sinf(-8.0f * kPi * flash_time) + 1.0f, 0.0f, 1.0f);
}

bool KvornPurchaseConfirmation::OnScreenMessage(Screen*, const char* key, const char* value) {
    if (!key) return true;
    const char* v = value ? value : "";
    if (strcmp(key, "Seller") == 0) {
        seller = v;
    } else if (strcmp(key, "FeatureType") == 0) {
        feature_type = v;
    } else if (strcmp(key, "ItemId") == 0) {
        item_id = v;
    } else if (strcmp(key, "ItemText") == 0) {
        ScreenManager::SetCompText(GetComp("ItemText"), "%s", v);
        // A new item text drops the old description, so a seller that has one must send "ItemDesc"
        // after "ItemText".
        ScreenManager::SetCompText(GetComp("ItemDesc"), "%s", "");
    } else if (strcmp(key, "ItemDesc") == 0) {
        ScreenManager::SetCompText(GetComp("ItemDesc"), "%s", v);
    } else if (strcmp(key, "ItemCost") == 0) {
        // An empty value becomes a price of 99999, while text that is not a number gives a
        // negative cost, shown as "-" and refused by Purchase.
        cost = *v ? MetaText::ReadDigits(v) : 99999;
        if (cost < 0)
            VQ_Log(1, "KvornPurchaseConfirmation: the cost '%.32s' is not 1 to 9 digits; it cannot be bought.", v);
        // The price is put in by replacing text and not by printf, so a translation with other
        // percent signs does no harm. An empty format falls back to the English wording.
        std::string caption = purchase_format_.empty() ? std::string("Purchase %s") : purchase_format_;
        MetaText::ReplaceAll(&caption, "%s", cost >= 0 ? KvornGame::FormatCredits(cost) : std::string("-"));
        ScreenManager::SetCompText(GetComp("Purchase"), "%s", caption.c_str());
    } else if (strcmp(key, "ItemIconString") == 0) {
        ScreenManager::SetCompText(GetComp("ItemIconString"), "%s", v);
    } else if (strcmp(key, "Message") == 0) {
        answer_key = *v ? v : "Purchased";
    }
    return true;
}

void KvornPurchaseConfirmation::OnEnter() {
    purchased = false;
    // A seller that did not name itself is the screen it was pushed on.
    if (seller.empty()) {
        // Index 0 is this screen once it is on top, so index 1 is the one below. The name check
        // keeps the screen from becoming its own seller.
        const char* beneath = ScreenManager::PeekScreenName(1);
        if (beneath && strcmp(beneath, GetName()) != 0) seller = beneath;
    }
    const int32_t credits = VirtualCurrency::GetAmountOfVirtualCurrency("CREDITS");
    ScreenManager::SetCompText(GetComp("Credits"), "%s", KvornGame::FormatCredits(credits).c_str());
    // Warns at once when the balance is short. An offer without a usable cost does not blink,
    // since there is nothing to compare.
    credits_flash = cost >= 0 && credits < cost ? kFlashSeconds : 0.0f;
}

void KvornPurchaseConfirmation::OnLeave() { ClearFields(); }

// Fills in a complete offer for an enhancement slot. The slot number travels as the item id, so
// the seller receives "PurchasedSlot" with, for example, "2". The feature type matches none of the
// special cases in DrawIcon, which therefore draws the research icon.
void KvornPurchaseConfirmation::OfferSlot(const char* seller, int slot, int32_t cost) {
    const char* kScreen = "KvornPurchaseConfirmation";
    FrameworkScreens::SendScreenMessage(kScreen, "Seller", seller);
    FrameworkScreens::SendScreenMessage(kScreen, "FeatureType", "EnhancementSlot");
    FrameworkScreens::SendScreenMessage(kScreen, "ItemId", std::to_string(slot).c_str());
    FrameworkScreens::SendScreenMessage(kScreen, "ItemText", MetaText::Translated("New slot").c_str());
    FrameworkScreens::SendScreenMessage(kScreen, "ItemCost", std::to_string(cost).c_str());
    FrameworkScreens::SendScreenMessage(kScreen, "ItemIconString", "|img src='ui/gfx/plus.png'|");
    FrameworkScreens::SendScreenMessage(kScreen, "Message", "PurchasedSlot");
    FrameworkScreens::PushScreenByName(kScreen, 0);
}

void KvornPurchaseConfirmation::Close() { ScreenManager::PopScreen(this, true); }

void KvornPurchaseConfirmation::OnBackAction(int) { Close(); }

// Returns true only when the credits were spent and the seller was told. A refusal over the item,
// the cost or the balance leaves the screen open; a missing seller closes it.
bool KvornPurchaseConfirmation::Purchase() {
    // A second click while the screen closes must not pay twice. The leaving flag counts only
    // while the screen is in the stack.
    if (purchased || (in_stack && leaving)) return false;
    if (item_id.empty() || cost < 0) {
        VQ_Log(1, "KvornPurchaseConfirmation: no item or no usable cost was given (item '%.64s'); nothing bought.",
               item_id.c_str());
        KvornGame::PlayMetagameSound("sfx/not_enough_credits");
        return false;
    }
    if (!VirtualCurrency::CanSpendVirtualCurrency("CREDITS", cost)) {
        // Spending can be refused although the balance is high enough, so the blink is tied to the
        // balance itself; the sound plays in both cases.
        credits_flash = VirtualCurrency::GetAmountOfVirtualCurrency("CREDITS") < cost ? kFlashSeconds : 0.0f;
        KvornGame::PlayMetagameSound("sfx/not_enough_credits");
        return false;
    }
    // The seller is the one who records the item, so it is looked up again now and must still be
    // in the stack and not leaving. This has to come before the spending, or credits would go with
    // no one to hand over the item.
    Screen* target = seller.empty() ? nullptr : Screen::FindScreen(seller.c_str());
    if (!target || !target->in_stack || !ScreenManager::IsScreenPtrInStack(target) || target->leaving) {
        VQ_Log(1, "KvornPurchaseConfirmation: seller '%s' is gone; nothing bought.", seller.c_str());
        Close();
        return false;
    }
    // Set before the calls below, so that a further Purchase set off by one of them is refused.
    // The seller is told after the credits are gone and therefore sees the new balance. Closing
    // comes last because leaving clears the seller, the item and the answer key.
    purchased = true;
    VirtualCurrency::SpendVirtualCurrency("CREDITS", cost);
    ScreenManager::SendScreenMessage(this, target, answer_key.c_str(), item_id.c_str());
    KvornGame::CheckDifficultyAchievements();
    // Credits and the item the seller recorded go into the same save.
    ProfileManager::SaveAllProfiles();
    Close();
    return true;
}

bool KvornPurchaseConfirmation::OnClick(UIComp* component, int) {
    if (!component) return false;
    const char* name = component->name.Get();
    if (strcmp(name, "Purchase") == 0) {
        // The result is ignored: the click counts as handled even when the purchase was refused.
        Purchase();
        return true;
    }
    if (strcmp(name, "Cancel") == 0) {
        Close();
        return true;
    }
    return false;
}

void KvornPurchaseConfirmation::OnUpdate(float dt) {
    if (!(dt >= 0.0f) || dt > 10.0f) dt = 0.0f;
    // Assigns a fixed factor and does not multiply the old one, so repeating it each frame does
    // not make the panel grow.
    if (KvornGame::Get().mobile_scale > 1.0f)
        if (UIComp* panel = GetComp("panel")) panel->scale_multiplier = 1.2f;
    if (credits_flash > 0.0f) {
        credits_flash -= dt;
        // Stops at exactly 0, the value at which FlashAlpha gives full opacity.
        if (credits_flash < 0.0f) credits_flash = 0.0f;
    }
    if (UIComp* credits = GetComp("Credits")) credits->color[3] = FlashAlpha(credits_flash);
}

void KvornPurchaseConfirmation::OnDraw(float) { DrawComps(); }

void KvornPurchaseConfirmation::OnDrawComp(UIComp* component) {
    if (component && strcmp(component->name.Get(), "Icon") == 0) DrawIcon(component);
}

void KvornPurchaseConfirmation::DrawIcon(UIComp* component) {
    Metagame::BeginCompDraw(component);
    // Variables and not constants, because the bitmap calls below take their addresses.
    float x = component->unscaled_width * 0.5f, y = component->unscaled_height * 0.5f, angle = 0.0f, scale = 1.0f;
    if (feature_type == "EnhancementId") {
        if (Enhancement* e = EnhancementManager::FindEnhancement(item_id.c_str())) e->DrawIcon(x, y, angle, scale);
    } else if (feature_type == "WeaponId") {
        WeaponType* weapon = item_id.empty() ? nullptr : WeaponType::Find(item_id.c_str());
        if (weapon && weapon->icon) VQ_Graphics_DrawBitmapRS(weapon->icon, &x, &y, &angle, &scale);
    } else if (feature_type == "AbilityId") {
        const AbilityDefinition ability = AbilityDefinition::Load(item_id.c_str());
        if (!ability.icon.empty())
            if (vq_bitmap_t* icon = Picture(ability.icon.c_str()))
                VQ_Graphics_DrawBitmapRS(icon, &x, &y, &angle, &scale);
    } else {
        // Reached by any other feature type, an empty one included; apart from "Special" they
        // share the research icon.
        const char* file = feature_type == "Special" ? "kvorn/collectibles-gfx/sin-eraser.png"
                                                     : "kvorn/research-icons/icon-research.png";
        if (vq_bitmap_t* icon = Picture(file)) VQ_Graphics_DrawBitmapRS(icon, &x, &y, &angle, &scale);
    }
    Metagame::EndCompDraw();
}
