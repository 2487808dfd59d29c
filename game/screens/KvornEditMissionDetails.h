#pragma once
// KvornEditMissionDetails: the stage editor's small screen for the mission texts of the stage
// being edited (StageMissionInfo): name, description, location, main objective and the four
// medal definitions, one edit box each. Entering copies the texts into the boxes, leaving (by
// "OK" or the back action) copies them back; the text markup's "|" is doubled on the way in for
// the description, location and main objective and halved on the way out. One static instance.
#include "ui/Screen.h"

class KvornEditMissionDetails : public Screen {
public:
    KvornEditMissionDetails();
    bool OnLoad() override;
    void OnDraw(float) override;
    void OnEnter() override;
    void OnLeave() override;
    void OnBackAction(int) override;
    bool OnClick(UIComp* component, int) override;
    bool OnScreenMessage(Screen*, const char*, const char*) override { return true; }

    void FillFields();
    void ReadFields();
};
