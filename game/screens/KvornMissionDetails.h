#pragma once
// KvornMissionDetails ("KvornMissionDetails", "ui/KvornMissionDetails.lua"): between choosing a
// mission on the hub and playing it. It shows the mission's texts, a preview map revealed once the
// stage file has been read (a "LoadStageDB" thread reads it and its actor types ahead of the
// loading screen), one button per difficulty with its medals or a lock, the medal goals and best
// time of the selected difficulty, and starts the mission through the timeline. Other screens send
// it "MissionStart" (the intro), "MissionRestart" and "MissionEvent" whether or not it is shown.
// Main thread, but for the preload.
#include <atomic>
#include <string>

#include "stage/StageMinimap.h"
#include "ui/Screen.h"

class KvornMissionDetails : public Screen {
public:
    KvornMissionDetails();
    ~KvornMissionDetails() override;

    bool OnLoad() override;
    void OnUIReloaded() override { pending_click = nullptr; }
    void OnDraw(float) override;
    void OnDrawComp(UIComp* component) override;
    void OnUpdate(float dt) override;
    void OnEnter() override;
    void OnLeave() override;
    bool OnClick(UIComp* component, int) override;
    bool OnInput(const vq_event_t* event) override;
    bool OnScreenMessage(Screen* sender, const char* key, const char* value) override;

    // The body of the preload (thread or inline).
    void PreloadStageDatabase(const std::string& stage);
    void RefreshDifficultyButtons();
    void SelectDifficulty(int n);
    void RefreshMedals();
    void StartSelectedMission();
    // The partner-service gate: true when the step may go on.
    bool PartnerAllows(int level);

    static KvornMissionDetails* Instance();

    std::string map_id;
    std::string mission_id;
    StageMinimap preview;
    bool preview_made = false;
    std::atomic<bool> preload_done{false};
    std::atomic<bool> preload_cancelled{false};
    float reveal = 0.0f;
    UIComp* pending_click = nullptr;
    bool selected_unlocked = false;
    int selected_difficulty = 0;
    std::string downloading_text;
    std::string chosen_difficulty;
    int level_number = 1;
    bool restart_with_pause = false;
    // The preload runs on the main thread (tests; the feature NO_MULTITHREADED_LOADING does too).
    bool inline_preload = false;
};
