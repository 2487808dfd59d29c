#pragma once
// The steps of a training mission: one bubble at a time names an action (move, aim, fire, reload,
// use, the special ability, melee), and the next comes up once the hero has done it. The steps
// come from "kvorn/mission-steps.xml", one array per mission (its id is the mission's stage file);
// a mission without an array has no steps. Reaching a step of the action EXIT completes the main
// objective, which opens the mission's exits, and its bubble stays until the mission ends.
//
// What the hero did is read from the running game each update (MissionTutorial::Observe): the
// level statistics' counters of shots, specials, melee attacks and opened containers, the hero's
// place, aim and weapon. Time alone never advances a step. Main thread.
#include <stdint.h>

#include <string>
#include <vector>

class Actor;

// One look at the hero and the level's counters.
struct TutorialObservation {
    bool hero = false;  // a living hero was seen; without one nothing advances
    float position[2] = {0.0f, 0.0f};
    float aim_angle = 0.0f;      // radians, where the hero aims
    bool aiming_by_hand = true;  // the aim follows a mouse, stick or touch (not only the walk)
    bool reloading = false;      // the hero's weapon is reloading
    int32_t shots_fired = 0;
    int32_t specials_used = 0;
    int32_t melee_attacks = 0;
    int32_t containers_opened = 0;
};

class MissionTutorial {
public:
    enum Action { MOVE, AIM, FIRE, RELOAD, USE, SPECIAL, MELEE, EXIT, ACTION_COUNT };
    struct Step {
        std::string id;
        int action = MOVE;
        std::string text;  // localisation key of the bubble
    };

    // How far the hero walks, and how far the aim turns, for the move and aim steps.
    static constexpr float kMoveDistance = 150.0f;
    static constexpr float kAimTurn = 0.6f;
    static const int kMaxSteps = 64;

    // The steps of the mission (none when the file has no array for it); logs each step it skips.
    void Load(const char* mission_id);
    // Steps given directly (tests); the first comes up at the next Update.
    void SetSteps(const std::vector<Step>& steps);
    void Clear();

    // Advances at most one step: the current step is done when the observation shows its action
    // since the step came up. Answers true once, on the update that reached the EXIT step or
    // passed the last step.
    bool Update(const TutorialObservation& seen);
    // While the special's step is up, a hero who spent every use of the ability before it came up
    // gets one back: else the step could never be done.
    void LendSpecialUse(Actor* hero) const;

    bool HasSteps() const { return !steps_.empty(); }
    // The step on display (null before the first update, without steps, or past the last).
    const Step* Current() const;
    int CurrentIndex() const { return current_; }
    // A number no other step shown in this process had (the bubble's drawing logs each new one).
    uint32_t CurrentSerial() const { return serial_; }
    // The action steps are all done (the exit is open).
    bool IsComplete() const { return complete_; }

    // The action of a word of the steps file ("MOVE" ... "EXIT"), -1 for any other.
    static int ActionFromName(const char* name);
    static const char* ActionName(int action);

    // What the running game shows of this hero (null: no hero).
    static TutorialObservation Observe(Actor* hero);

private:
    void Begin(int index, const TutorialObservation& seen);
    bool Done(const Step& step, const TutorialObservation& seen) const;

    std::vector<Step> steps_;
    int current_ = -1;
    bool complete_ = false;
    TutorialObservation start_;  // the observation when the current step came up
    uint32_t serial_ = 0;
};
