#include "framework/GameTimeline.h"

#include "framework/CindervaleTimelineProcessor.h"
#include "framework/KvornPopup.h"
#include "framework/ScreenTimeline.h"
#include "framework/Timeline.h"
#include "framework/TimelineTransition.h"
#include "ui/UIGameHooks.h"

const char* const kGameTimelinePath = "timeline.xml";

namespace {

bool g_installed = false;
CindervaleTimelineProcessor g_processor;

}  // namespace

void GameTimeline_Install() {
    if (g_installed) return;
    g_installed = true;
    TimelineTransition::Install();
    static ScreenTimeline s_browser;
    // KvornPopup first, as one initialiser makes both.
    static KvornPopup s_popup;
    static ScreenPopupOk s_popup_ok;
    Timeline::SetProcessor(&g_processor);
    Timeline::RegisterLuaFunctions();
    Timeline::SetActiveTimeline(kGameTimelinePath);
}

void GameTimeline_FillUIHooks(vq_ui_game_hooks_t* hooks) {
    if (hooks) hooks->TimelineSwitchScreen = TimelineTransition::SwitchScreenHook;
}

bool GameTimeline_Shutdown() {
    bool finished = TimelineTransition::WaitForLoader(60);
    Timeline::Unload();
    return finished;
}
