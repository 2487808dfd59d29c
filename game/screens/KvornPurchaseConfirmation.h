#pragma once
// KvornPurchaseConfirmation ("KvornPurchaseConfirmation", "ui/KvornPurchaseConfirmation.lua"): the
// one modal screen that sells things for the "CREDITS" currency. A seller names itself ("Seller"),
// fills the item ("FeatureType", "ItemId", "ItemText", "ItemDesc", "ItemCost", "ItemIconString",
// "Message") and pushes the screen; a confirmed purchase spends the credits, answers the seller by
// name with the answer key and the item id, and saves the profile once (credits and item together).
// Leaving clears every field, so the next seller starts from nothing. Main thread.
#include <cstdint>
#include <string>

#include "ui/Screen.h"

struct vq_bitmap_t;

class KvornPurchaseConfirmation : public Screen {
public:
    KvornPurchaseConfirmation();

    bool OnLoad() override;
    void OnDraw(float) override;
    void OnDrawComp(UIComp* component) override;
    void OnUpdate(float dt) override;
    void OnEnter() override;
    void OnLeave() override;
    void OnBackAction(int) override;
    bool OnClick(UIComp* component, int) override;
    bool OnScreenMessage(Screen* sender, const char* key, const char* value) override;

    // The "Purchase" click: true when the credits were spent and the seller answered.
    bool Purchase();
    void Close();
    // Every field back to nothing (the answer key to "Purchased").
    void ClearFields();
    // A seller's offer of a slot: the confirmation filled ("EnhancementSlot", the slot, "New slot",
    // its cost, the plus icon, the answer "PurchasedSlot") and pushed on top.
    static void OfferSlot(const char* seller, int slot, int32_t cost);
    // The credits display's alpha for a flash time.
    static float FlashAlpha(float flash_time);

    std::string seller;
    std::string feature_type;
    std::string item_id;
    // -1: no usable cost was given (none, or not 1 to 9 digits).
    int32_t cost = -1;
    float credits_flash = 0.0f;
    std::string answer_key = "Purchased";
    // One purchase per entering: set by the purchase, cleared by the next entering.
    bool purchased = false;

private:
    void DrawIcon(UIComp* component);
    std::string purchase_format_;
};
