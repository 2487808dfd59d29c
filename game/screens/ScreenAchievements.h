#pragma once
// ScreenAchievements ("ui/achievements.lua"): up to 24 achievements of the achievement manager as
// icons ("ITEM_0" .. "ITEM_23"), green when unlocked and grey when not, with the name and
// description of the selected one ("ItemName", "ItemDesc", the large "Icon"). A click or a cursor
// moving over an item selects it; "fader" and the back action close the screen. Main thread.
#include <string>

#include "ui/Screen.h"
#include "ui/fx/UIParticlePool.h"

class ScreenAchievements : public Screen {
public:
    ScreenAchievements();

    bool OnLoad() override;
    void OnDraw(float) override;
    void OnDrawComp(UIComp* component) override;
    void OnUpdate(float dt) override;
    void OnEnter() override;
    void OnBackAction(int) override;
    // A cursor moving over an item selects it as a click would.
    void OnCompCursorEnter(UICursor*, UIComp* component) override;
    bool OnClick(UIComp* component, int) override;

    void Select(int index);
    // The achievement index an item's name stands for: "ITEM_" and digits only, below 24 and
    // inside the manager's list; -1 for anything else ("ITEM_x", "ITEM_-1", "ITEM_99").
    static int ItemIndex(const char* name);
    // The achievement the component's drawing shows (an item's or, for "Icon", the selected one);
    // null for none.
    const char* DrawnAchievement(const UIComp* component) const;

    static const int kItems = 24;
    UIParticlePool particles;
    int selected = 0;
    std::string layout_file = "ui/achievements.lua";
};
