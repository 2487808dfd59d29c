// ScreenTemplate: the screen of screens that exist only in scripts (Lua CreateScreen). Its whole
// content is the layout of one UI file; its events reach that file's Lua handlers through the
// ordinary screen procedures. It lives until the program ends, like the static screens.
#pragma once

#include "core/nString.h"
#include "ui/Screen.h"

class ScreenTemplate : public Screen {
public:
    explicit ScreenTemplate(const char* ui_file) : template_ui(ui_file ? ui_file : "") {}

    bool OnLoad() override;
    void OnDraw(float) override { DrawComps(); }
    void OnEnter() override {}
    void OnLeave() override {}
    bool OnClick(UIComp*, int) override { return true; }

    nString template_ui;
};
