#pragma once
// The metagame's tutorial steps and the random tips. A step of "kvorn/tutorials.xml" can point a
// bubble at one component of a screen, show or hide components, raise a popup, enable a feature or
// switch the metagame's tab, and it may hold back every click but the one on its component. What
// was shown and acknowledged lives in the active profile's category "TUTORIALS" (node = step id;
// `ack` "1" acknowledged, `tag` "1" replaced before it was completed). Tips come from
// "kvorn/tips.xml", whose arrays "SLOGANS" and "SLOGANS_SPECIAL" the metagame reads. Main thread.
#include <string>

class DMDatabase;
class DMNode;
class Screen;
class UIComp;

class TutorialManager {
public:
    // The one manager of the running game.
    static TutorialManager& Get();

    // Both databases from the data manager; the step, the flags and the alpha cleared.
    void Load();
    // Hands Load to the game's start-up (KvornGame::Init), which loads the tutorials with the game.
    static void InstallInMissions();
    void SetTutorial(const char* step, Screen* screen);
    void Update(Screen* screen, float seconds);
    void Draw(Screen* screen);
    // True when the click may go on.
    bool OnComponentClicked(UIComp* component);
    // The current step's attribute, or null (no step, no attribute).
    const char* GetStepValue(const char* attribute) const;
    void AcknowledgeTutorial(const char* step);
    bool IsTutorialSeen(const char* step) const;
    bool IsTutorialAcknowledged(const char* step) const;
    // A tip's localisation key; empty when there is none.
    std::string GetRandomTip() const;

    bool HasStep() const { return !current_.empty(); }
    // A step is shown that only lets the click on its own component through.
    bool BlocksInput() const { return HasStep() && clicking_required_; }
    const std::string& CurrentStep() const { return current_; }
    bool IsHiding() const { return hiding_; }
    float BubbleAlpha() const { return alpha_; }
    // The tips file (its slogan arrays), loading it on first use; never null.
    DMDatabase* Tips();
    // Where the text of a step's popup goes: title and text, already localised (null: the screen
    // framework's OK popup). Tests record it.
    void SetPopupSink(void (*sink)(const char* title, const char* text)) { popup_sink_ = sink; }

private:
    DMNode* StepNode(const char* step) const;

    DMDatabase* tutorials_ = nullptr;
    DMDatabase* tips_ = nullptr;
    std::string current_;
    bool hiding_ = false;
    float alpha_ = 0.0f;
    bool clicking_required_ = false;
    std::string popup_title_;
    void (*popup_sink_)(const char* title, const char* text) = nullptr;
};
