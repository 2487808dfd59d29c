#pragma once
// ScreenAnnouncement ("ui/announcement.lua"): one full-screen picture from
// "announcements/announcements.xml" (array "ANNOUNCEMENTS_FULLSCREEN"), picked at random when the
// main menu pushes the screen, shown at most once per announcement (and per test group) and
// profile; a pick that fails closes the screen before it is seen. "ActionButton" opens the
// announcement's link through the host's "OpenURL" (which keeps its own allow-list), "Back"
// closes. Main thread.
#include <string>

#include "ui/Screen.h"

class ScreenAnnouncement : public Screen {
public:
    ScreenAnnouncement();

    bool OnLoad() override;
    void OnDraw(float) override;
    void OnEnter() override;
    bool OnClick(UIComp* component, int) override;
    bool OnScreenMessage(Screen*, const char*, const char*) override { return true; }

    // The pick and set-up of an announcement; false when none may be shown now.
    bool SelectAnnouncement();
    // "ANNOUNCEMENT_FULLSCREEN:<event>:<id>" with the play time in seconds; nothing in developer
    // mode or without an announcement.
    void SendEvent(const char* event);

    // Copies: the data file may be released while the screen shows them.
    std::string id, image, url;
    bool has_url = false;
    std::string layout_file = "ui/announcement.lua";
    static const char* const kFile;
};
