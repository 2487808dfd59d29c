#include "screens/HudLink.h"

#include "screens/GameHUD.h"
#include "screens/LevelInventoryPanel.h"
#include "screens/NotificationFeed.h"

void Hud_Link() {
    // One entry per HUD file: a function that only that file defines.
    static void (*volatile linked[])() = {LevelInventoryPanel::Reset, GameHudPanels_Link};
    (void)linked;
    NotificationFeed::InstallInMissions();
}
