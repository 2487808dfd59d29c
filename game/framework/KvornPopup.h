#pragma once
// The two small modal popups. KvornPopup ("KvornPopup", ui/KvornPopup.lua): a title, a text, the
// buttons a sender names, an optional back action and one answer, "KvornPopupResponse" "OK", to
// the screen beneath it; "Quit" ends the program. ScreenPopupOk ("PopupOk", ui/fw/popup-ok.lua):
// the screen manager's popup queue fills it; its script does the rest. Both live for the whole
// run and keep their fields between showings. Main thread.
#include "core/nString.h"
#include "ui/Screen.h"

class KvornPopup : public Screen {
public:
    KvornPopup();

    bool OnLoad() override;
    void OnDraw(float) override { DrawComps(); }
    void OnDrawComp(UIComp*) override {}
    void OnUpdate(float seconds) override;
    void OnBackAction(int) override;
    bool OnClick(UIComp* component, int) override;
    bool OnScreenMessage(Screen* sender, const char* key, const char* value) override;

    // What "Quit" calls: VQ_SignalShutdown unless a test puts another (null: back to it).
    static void SetShutdownRequest(void (*request)());

    nString action;
    bool allowBackAction = false;

private:
    void Close();
    void ShowButtons(const char* list);
};

class ScreenPopupOk : public Screen {
public:
    ScreenPopupOk();

    bool OnLoad() override;
    void OnDraw(float) override { DrawComps(); }
    void OnBackAction(int) override;
    bool OnClick(UIComp*, int) override { return false; }
    bool OnScreenMessage(Screen*, const char*, const char*) override { return true; }
};
