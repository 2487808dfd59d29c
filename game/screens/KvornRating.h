#pragma once
// KvornRating ("ui/KvornRating.lua"): three sliders rate the game (overall, difficulty, fun); "Rate"
// (active once a slider was touched) sends each rating as analytics twice, plainly and grouped by
// the player's medals, then thanks the player and offers a mail to the support address (the
// profile setting "support_email"; without one the button stays hidden). It also takes the popup
// messages "title", "text", "action" and "buttons". Main thread.
#include <cstdint>
#include <string>

#include "ui/Screen.h"

class KvornRating : public Screen {
public:
    KvornRating();

    bool OnLoad() override;
    void OnDraw(float) override;
    void OnUpdate(float dt) override;
    void OnEnter() override;
    void OnBackAction(int) override;
    bool OnClick(UIComp* component, int) override;
    bool OnScreenMessage(Screen* sender, const char* key, const char* value) override;

    // "GAME:Rating_10:%s" .. "GAME:Rating_200_above:%s" for a medal count.
    static const char* GroupFormat(int32_t medals);
    // A slider value as a whole number 0..100 (rounded half away from zero; NaN gives 0).
    static int Percent(float value);
    static const char* const kSliders[3];  // "RatingOverall", "RatingDifficulty", "RatingFun"
    static const char* const kNames[3];    // "Overall", "Difficulty", "Fun"

    std::string action;

private:
    void LogRating(const char* name, int value, int32_t medals);
};
