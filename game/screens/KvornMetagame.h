#pragma once
// KvornMetagame ("KvornMetagame"): the hub between missions, one opaque full-screen screen of
// "ui/KvornMetagame.lua". Each panel "Tab_<name>" becomes a tab object (MetagameTab.h) with its
// button "SelectTab_<name>"; the screen routes drawing, clicks, input, updates and messages to the
// selected tab or the one owning the component, switches tabs by buttons, swipes, shoulder keys
// and CONTROL+arrows, shows the credits, runs the tutorial bubble, and on every entry picks the tab
// and tutorial to show, offers pop-ups for new unlocks, considers the rating request and shows the
// slogan of the day (dates from MissionLogic's clock, which tests fix). Main thread.
#include <cstdint>
#include <string>
#include <vector>

#include "ui/Screen.h"

class DMNode;
class MetagameTab;

class KvornMetagame : public Screen {
public:
    KvornMetagame();
    ~KvornMetagame() override;

    bool OnLoad() override;
    void OnUIReloaded() override;
    void OnDraw(float) override;
    void OnDrawComp(UIComp* component) override;
    void OnUpdate(float dt) override;
    void OnEnter() override;
    void OnLeave() override {}
    void OnBackAction(int) override;
    void OnBecameTop() override { Refresh(); }
    void OnCompCursorEnter(UICursor* cursor, UIComp* component) override;
    void OnCompCursorLeave(UICursor* cursor, UIComp* component) override;
    bool OnClick(UIComp* component, int) override;
    bool OnInput(const vq_event_t* event) override;
    bool OnScreenMessage(Screen* sender, const char* key, const char* value) override;

    void Refresh();
    void SelectTab(const char* name);
    void SwitchTab(int direction);
    std::string GetCurrentTabName() const { return current_tab; }
    MetagameTab* FindTab(const char* name) const;

    // ---- Entry rules ----
    void ChooseTabOnEnter();
    void ShowNewFeaturePopups();
    void ShowSlogan();
    std::vector<std::string> GetNewWeapons() const;
    std::vector<std::string> GetNewAbilities() const;
    std::vector<std::string> GetNewEnhancements() const;
    // The slogan node for the local date and the time (Unix seconds), or null.
    DMNode* FindSlogan(int year, int month, int day, int64_t now);
    static bool IsSloganInDateWindow(DMNode* node, int year, int month, int day);

    // The layout loaded by OnLoad (tests load the shipped one from their own folder).
    std::string layout_file = "ui/KvornMetagame.lua";
    std::vector<MetagameTab*> tabs;  // owned, in panel order
    std::string current_tab = "System";
    std::string previous_tab;
    bool swipe_tracking = false;
    float swipe_start[2] = {0.0f, 0.0f};
    bool rating_considered = false;
    // The pixel-to-UI factor swipes are measured with (tests set it).
    float swipe_scale = 1.0f;
    // "MissionMapFrame" (looked up on load): swipes never start on it.
    UIComp* map_frame = nullptr;
    // Whether a pixel position lies on the map frame expanded by 16 units.
    virtual bool IsOnMap(float x, float y);

private:
    void BuildTabs();
    // Scale multipliers for the device (s: 1.2 with "MOBILE") and the wide-screen layout.
    void ScaleForDevice(float s);
    int TabIndex(const char* name) const;
    bool TutorialBlocksInput() const;
    // text: drawn instead of the count (null: the count).
    void DrawNotificationBadge(UIComp* component, int count, const char* text = nullptr);
};
