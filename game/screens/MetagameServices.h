#pragma once
// What the metagame's screens (the hub, its tabs, mission details and mission-over) hand to the
// outside: OK popups, extension calls (links, the rating request, the partner service) and the
// analytics events. Each goes to the real service unless a test installs a sink that records it.
// Main thread.
#include <string>

class UIComp;
struct vq_font_t;

namespace Metagame {

struct Sinks {
    void (*popup)(const char* title, const char* text);
    // The extension's answer (null for none).
    const char* (*extension)(const char* name, const char* parameter);
    void (*analytics)(const char* event, float value);
};
// Null puts the real services back.
void SetSinks(const Sinks* sinks);

void ShowPopupOk(const char* title, const char* text);
const char* CallExtension(const char* name, const char* parameter);
// One analytics line ("Analytics: <event> <value>" in the log) through the statistics service.
void SendAnalytics(const char* event, float value);
// Links the system tab may open: http, https and mailto only (the host's allow-list).
bool IsOpenableLink(const char* url);
// Opens an allow-listed link through the extension "OpenURL"; any other is refused with a report.
bool OpenLink(const char* url);

// Research's popups go through ShowPopupOk and its tutorials to the metagame screen's tutorial
// manager (ResearchManager::SetHooks).
void InstallResearchHooks();

// The custom drawing of a component: its world transform pushed, depth 0, text transform
// (1, 1, 0), left alignment, alpha 1, colour white, normal blending; EndCompDraw pops the transform,
// resets the text transform and restores the UI draw depth.
void BeginCompDraw(UIComp* component);
void EndCompDraw();
// Alpha 1, colour white, normal blending: what a screen leaves after drawing its components.
void ResetDrawState();

// The UI font the metagame's screens draw their own texts with (null when it cannot be loaded).
vq_font_t* UIFont();

// The mission the hub remembers as the player's last choice (the list scrolls to it).
std::string& RememberedMissionId();

}  // namespace Metagame
