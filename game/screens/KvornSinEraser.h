#pragma once
// KvornSinEraser ("ui/KvornSinEraser.lua"): the dialog of the collectible SIN_ERASER. "YesHalf"
// sells the halving of the profile statistic "civilians_died" through the purchase confirmation;
// "YesAll" shows "Confirmation", whose "YesAllConfirm" (answering only 0.5 s after it shows) wipes
// the mission progress with the death count after writing the profile whole to
// "<profile file>.before-erase". A double click on "YesAll" therefore erases nothing. Main thread.
#include <string>

#include "ui/Screen.h"

class KvornSinEraser : public Screen {
public:
    KvornSinEraser();

    bool OnLoad() override;
    void OnDraw(float) override;
    void OnUpdate(float dt) override;
    void OnEnter() override;
    void OnLeave() override;
    void OnBackAction(int) override;
    bool OnClick(UIComp* component, int) override;
    bool OnScreenMessage(Screen* sender, const char* key, const char* value) override;

    void Close();
    // "Citizen died %d -> %d." with the two counts (the translation never goes through printf).
    std::string Describe(int before, int after) const;
    // The erase of everything: false (nothing erased, one report) when the backup cannot be written.
    bool EraseAll();

    static const float kConfirmDelay;  // seconds before "YesAllConfirm" answers

    int erase_all_clicks = 0;
    float confirmation_time = 0.0f;  // seconds since "Confirmation" was asked for

protected:
    std::string title_;
    std::string format_;
};
