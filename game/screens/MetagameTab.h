#pragma once
// The tabs of the metagame hub: one object per panel "Tab_<name>" of "ui/KvornMetagame.lua",
// owning the behaviour of everything inside its panel. The plain tab does nothing; the System tab
// (options, links, the way back to the start menu, developer cheats) and the Missions tab (the
// map's missions with their locks, medal rows and reveals, and the way into mission details) fill
// the slots they need; the shop tabs have headers of their own. Main thread.
#include <cstdint>
#include <string>
#include <vector>

#include "core/nString.h"

class Screen;
class UIComp;
struct UICursor;
struct vq_event_t;
struct MissionMedal;

class MetagameTab {
public:
    MetagameTab(const char* name, Screen* screen, UIComp* panel, UIComp* select_button);
    virtual ~MetagameTab() {}

    virtual void OnLoad() {}
    virtual void OnScreenMessage(const char*, const char*) {}
    virtual bool WantsSelectOnEnter() { return false; }
    virtual void Refresh() {}
    virtual void OnSelect(bool) {}
    virtual void OnDrawComp(UIComp*) {}
    virtual void OnUpdate(float) {}
    virtual void Hook9() {}
    virtual void OnClick(UIComp*) {}
    virtual void OnKey(int) {}
    virtual void OnInput(const vq_event_t*) {}
    virtual void Hook13() {}
    virtual void Hook14() {}
    virtual void OnCursorOver(UICursor*, UIComp*) {}
    virtual void OnCursorOut(UICursor*, UIComp*) {}

    // Whether the component lies inside this tab's panel.
    bool Owns(const UIComp* component) const;

    nString name;
    Screen* screen = nullptr;         // not owned
    UIComp* panel = nullptr;          // not owned
    UIComp* select_button = nullptr;  // not owned, may be null
    UIComp* remembered_focus = nullptr;
    bool selected = false;
};

class MetagameTabSystem : public MetagameTab {
public:
    using MetagameTab::MetagameTab;
    void OnSelect(bool selected) override;
    void OnClick(UIComp* component) override;

    void ShowAnnouncements();
    void HideAnnouncements();
    static void AddCredits(int32_t amount);
    // The link texts of the announcement buttons 0 to 9 (empty: none).
    std::string links[10];
};

// A medal row of one difficulty: three earned flags, then three acknowledged flags.
struct MedalRow {
    bool earned[3] = {false, false, false};
    bool acknowledged[3] = {false, false, false};
};

// One listed mission of the selected map.
struct MissionEntry {
    std::string id;
    std::string title;
    std::string map_dot_id;
    UIComp* marker = nullptr;
    bool locked = true;
    float reveal = 0.0f;
    bool highlighted = false;
    float highlight = 0.0f;
    int32_t medal_requirement = 999;
    std::vector<MissionMedal*> medals[4];
    std::vector<MedalRow> rows;  // one per shown difficulty
};

class MetagameTabMissions : public MetagameTab {
public:
    using MetagameTab::MetagameTab;
    void OnLoad() override;
    void OnScreenMessage(const char* key, const char* value) override;
    void OnSelect(bool selected) override;
    void OnDrawComp(UIComp* component) override;
    void OnUpdate(float dt) override;
    void OnClick(UIComp* component) override;
    void OnInput(const vq_event_t* event) override;
    void OnCursorOver(UICursor* cursor, UIComp* component) override;
    void OnCursorOut(UICursor* cursor, UIComp* component) override;
    virtual void OnMapClick(float x, float y);

    void SelectMap(const char* map);
    void BuildMissionEntries();
    void UpdateMissions();
    void HighlightMission(int index, bool move_list);
    void OpenMissionDetails(const char* mission);

    std::string map_id;
    int32_t total_medals = 0;
    bool list_hidden_missions = false;
    std::string list_prefix = "Mission";
    std::vector<MissionEntry> entries;
    int32_t revealed_medals = 0;
    int32_t pending_medals = 0;
    float reveal_timer = 0.0f;
    float shown_time = 0.0f;
    // The setting `low_mission_medal_limits` (tests set it).
    bool low_medal_limits = false;

private:
    void DrawListButton(UIComp* button, int index);
    // The medal burst in "emitter_missions" at (x, y) of the list button.
    void SpawnMedalBurst(UIComp* button, float x, float y);
    void DrawMarkers(UIComp* layer);
    void DrawLines(UIComp* layer);
    bool IsActAvailable(int act) const;

    bool mouse_was_down_ = false;
    bool acts_checked_ = false;  // the acts are checked when the tab first shows them
};
