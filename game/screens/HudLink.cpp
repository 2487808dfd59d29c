#include "screens/HudLink.h"

#include <stddef.h>

#include "screens/GameHUD.h"
#include "screens/LevelInventoryPanel.h"
#include "screens/MetagameServices.h"
#include "screens/NotificationFeed.h"
#include "screens/TutorialManager.h"

void Hud_Link() {
    // One entry per HUD file: a function that only that file defines.
    // The entries are read (volatile), so the compiler keeps them and the linker pulls their files in;
    // an array only named in a cast to void is dropped, and the weak stand-ins would stay.
    static void (*volatile linked[])() = {LevelInventoryPanel::Reset, GameHudPanels_Link, GameHudMarkers_Link,
                                          InteractionTipsGame_Link};
    for (size_t i = 0; i < sizeof linked / sizeof linked[0]; ++i) {
        if (!linked[i]) return;
    }
    NotificationFeed::InstallInMissions();
    TutorialManager::InstallInMissions();
    Metagame::InstallResearchHooks();
    // The actor renderers' and the camera's rings go through the installed HUD.
    g_game_hud = GameHud_WorldHud();
}
