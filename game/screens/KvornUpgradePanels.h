#pragma once
// The two upgrade pop-ups over a selection screen: KvornUpgradeSpecial ("ui/KvornUpgradeSpecial.lua",
// a special ability, over "KvornSelectSpecial") and KvornUpgradeFiremode ("ui/KvornUpgradeFiremode.lua",
// a weapon, over "KvornSelectFiremode"). Each shows one item with its upgrade dots, the next price
// and gain, and offers equip, upgrade and close; the upgrade itself is bought by the selection
// screen underneath, which the panel asks with the message "Upgrade". Main thread.
#include <cstdint>
#include <string>

#include "player/AbilityDefinition.h"
#include "ui/Screen.h"

class WeaponType;
struct vq_bitmap_t;

class KvornUpgradePanel : public Screen {
public:
    KvornUpgradePanel(const char* name, const char* layout, const char* seller);

    bool OnLoad() override;
    void OnDraw(float) override;
    void OnDrawComp(UIComp* component) override;
    void OnBackAction(int) override;
    bool OnScreenMessage(Screen* sender, const char* key, const char* value) override;

    // The level and the maximum of the shown item (0 and 0 without one).
    virtual int32_t Level() const = 0;
    virtual int32_t MaxLevel() const = 0;
    virtual int32_t Price() const = 0;
    virtual bool HasItem() const = 0;
    virtual void Refresh() = 0;
    // The "Upgrade" click: true when it was handled.
    bool ClickUpgrade(bool stop_at_max);
    void Close();

    // "x,y" in screen pixels into the panel's place (see the .cpp for the missing pieces).
    static bool ParsePanelPosition(const char* value, float* x, float* y);

    vq_bitmap_t* dots[4] = {};
    std::string seller;

protected:
    std::string layout_;
    std::string gain_format_;
    const char* gain_key_ = "";
};

class KvornUpgradeSpecial : public KvornUpgradePanel {
public:
    KvornUpgradeSpecial();
    void OnUpdate(float dt) override;
    void OnEnter() override;
    bool OnClick(UIComp* component, int) override;
    bool OnScreenMessage(Screen* sender, const char* key, const char* value) override;

    int32_t Level() const override;
    int32_t MaxLevel() const override;
    int32_t Price() const override;
    bool HasItem() const override { return !ability.id.empty(); }
    void Refresh() override;

    AbilityDefinition ability;
};

class KvornUpgradeFiremode : public KvornUpgradePanel {
public:
    KvornUpgradeFiremode();
    void OnEnter() override;
    bool OnClick(UIComp* component, int) override;
    bool OnScreenMessage(Screen* sender, const char* key, const char* value) override;

    int32_t Level() const override;
    int32_t MaxLevel() const override;
    int32_t Price() const override;
    bool HasItem() const override { return weapon != nullptr; }
    void Refresh() override;

    WeaponType* weapon = nullptr;  // not owned (the weapon cache)
};
