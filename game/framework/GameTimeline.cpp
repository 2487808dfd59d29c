#include "framework/GameTimeline.h"

#include "core/EngineFlags.h"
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
    // The screens live until the program ends, as every screen does.
    TimelineTransition::Install();
    // The timeline browser is a developer's tool: a player's game neither makes nor preloads it.
    if (VQ_IsDeveloperModeEnabled()) new ScreenTimeline();
    // KvornPopup first, as one initialiser makes both.
    new KvornPopup();
    new ScreenPopupOk();
    Timeline::SetProcessor(&g_processor);
}

void GameTimeline_FillUIHooks(vq_ui_game_hooks_t* hooks) {
    if (hooks) hooks->TimelineSwitchScreen = TimelineTransition::SwitchScreenHook;
}

void GameTimeline_ResetForTests() { g_installed = false; }

bool GameTimeline_Shutdown() { return TimelineTransition::WaitForLoader(60); }
