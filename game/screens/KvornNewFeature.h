#pragma once
// KvornNewFeature ("KvornNewFeature", "ui/KvornNewFeature.lua"): the pop-up announcing an item the
// medals have just unlocked (an enhancement, a weapon or a special). The hub sends "EnhancementId",
// "WeaponId" or "AbilityId" and pushes it; the icon flies in spinning, lands with a burst and the
// screen message "Hit" (for the events script), then the texts fade in. "Show" jumps to the screen
// where the item is bought. Showing an item clears its "new" mark. Main thread.
#include <string>

#include "ui/Screen.h"

class KvornNewFeature : public Screen {
public:
    KvornNewFeature();

    bool OnLoad() override;
    void OnDraw(float) override;
    void OnDrawComp(UIComp* component) override;
    void OnUpdate(float dt) override;
    void OnEnter() override;
    void OnLeave() override;
    void OnUpdateLocalizations() override;
    void OnBackAction(int) override;
    bool OnClick(UIComp* component, int) override;
    bool OnScreenMessage(Screen* sender, const char* key, const char* value) override;

    void ShowEnhancement(const char* id);
    void ShowWeapon(const char* id);
    void ShowAbility(const char* id);
    // The catalogue entry an empty visit announces: 1 + r mod min(40, n − 1) for n entries, entry 0
    // for one, -1 for none.
    static int RandomEnhancementIndex(int count, int r);

    std::string layout_file = "ui/KvornNewFeature.lua";
    std::string item_id;
    std::string item_kind;  // "EnhancementId", "WeaponId", "AbilityId" or empty
    std::string cyberware_text, weapon_mod_text, enhancement_text, firemode_text, special_text;
    float reveal_time = 0.0f;
    // Landings so far (burst and "Hit"; the tests count them).
    int landings = 0;

private:
    void Close();
    void ShowItemScreen(const char* tab, const char* screen, const char* key);
    bool ShowEnhancementGrid();
};
