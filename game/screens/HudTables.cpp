#include "screens/HudTables.h"

#include "framework/GameRulesCalls.h"
#include "framework/HudHooks.h"
#include "screens/GameHUD.h"
#include "screens/InteractionTipsGame.h"
#include "screens/MetagameServices.h"
#include "screens/NotificationFeed.h"
#include "screens/TutorialManager.h"
#include "stage/GameInterfaces.h"

namespace {

void LoadLevelInventoryIcons() { LevelInventory::LoadIcons(); }
void DrawLevelInventory(LevelInventory* inventory, UIComp* component, float alpha) {
    if (inventory) inventory->Draw(component, alpha);
}

const HudHooksTable kHudHooksTable = {
    GameHUD::LoadResources,       GameHUD::SetGoalText,
    GameHUD::SetBigScreenLayout,  GameHUD::UpdatePlayerMarkers,
    GameHUD::UpdateGoalPanel,     GameHUD::UpdateTargetMarkers,
    GameHUD::DrawLevelTitle,      GameHUD::UpdateReinforcementMarker,
    GameHUD::UpdateTargetCounter, GameHUD::DrawPlayerExtras,
    GameHUD::DrawIndicatorRing,   GameHUD::DrawActorOverlay,
    GameHUD::DrawCustomComponent, LoadLevelInventoryIcons,
    DrawLevelInventory,           InteractionTips::UpdateActorTip,
    InteractionTips::DrawUseTip,  GameHUD::SetProgressBar,
};

}  // namespace

namespace HudTables {

void Install() {
    HudHooks::Install(&kHudHooksTable);
    // The mission rules show their feed and load the tutorials through the HUD; the research
    // manager's popups and tutorial steps are the metagame screens'.
    NotificationFeed::InstallInMissions();
    TutorialManager::InstallInMissions();
    Metagame::InstallResearchHooks();
    // The actor renderers' and the camera's rings go through the installed HUD.
    g_game_hud = GameHud_WorldHud();
}
const HudHooksTable* Hooks() { return &kHudHooksTable; }

}  // namespace HudTables
