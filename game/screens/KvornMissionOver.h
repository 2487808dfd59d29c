#pragma once
// KvornMissionOver ("KvornMissionOver", "ui/KvornMissionOver.lua"): the results that end every
// mission. The mission rules send it the result and push it over the stage; on entering it closes
// the books once per run (goals, best time, analytics, medals and credits, profile save), then
// plays the report (title, time, credits counting up, medals revealed one by one, a tip) and its
// buttons lead on: Continue (the story event after the mission, or the hub), Retry, a secret level
// or the upgrade screens. Main thread.
#include <cstdint>
#include <string>

#include "ui/Screen.h"

struct vq_sound_t;

class KvornMissionOver : public Screen {
public:
    KvornMissionOver();

    bool OnLoad() override;
    void OnDraw(float) override { DrawComps(); }
    void OnDrawComp(UIComp* component) override;
    void OnUpdate(float seconds) override;
    void OnEnter() override;
    void OnLeave() override { secret_level.clear(); }
    bool OnClick(UIComp* component, int) override;
    bool OnInput(const vq_event_t* event) override;
    bool OnScreenMessage(Screen* sender, const char* key, const char* value) override;

    // Step 8 of entering: the run's medals and credits, once per run.
    void AwardMedalsAndCredits();
    // The report's medal reveals as the reveal timer passes them.
    void RevealMedals();
    // The burst and the credits text over goal i's medal in the "particle_pool" emitter.
    void CelebrateMedal(size_t i);
    void Continue();
    // "GAME:MissionWon:MAIN_1_sample_m1_drill_DIFF_0" for the current mission.
    std::string MissionAnalyticsEvent(bool won) const;
    // Whether the screen is on top (tests answer without a stack).
    bool IsTop() const;
    // Taps that speed the report up (pointer button or use action), after its first 0.3 s.
    void RequestFastForward();

    float reveal_timer = -0.5f;
    int32_t medals_revealed = 0;
    int32_t new_medals = 0;
    bool fast = false;
    float settled_time = 0.0f;
    bool music_started = false;
    float report_clock = 0.0f;
    float own_clock = 0.0f;
    std::string secret_level;
    // The line under the result: a tip, or the news that a secret way was found (a mission left by
    // a secret way before its objective is done still reads as lost).
    std::string note;
    bool main_objective_completed = false;
    // The medals and medal credits of this run were awarded (reset by the next run's result).
    bool medals_awarded = false;
    int32_t medal_credits = 0;
    // Goals revealed as earned by the report (per goal index).
    bool revealed[16] = {};
    // The primary buttons have started to fade in (at once without new medals, else after the last
    // reveal).
    bool buttons_shown = false;
    // Tests: treat the screen as on top whatever the stack holds.
    bool assume_top = false;

private:
    // The count of new enhancements over the button's top-right corner.
    void DrawBadge(UIComp* component, int count);

    vq_sound_t* victory_music_ = nullptr;
    vq_sound_t* failure_music_ = nullptr;
};
