#include "screens/HudTables.h"

#include "framework/GameRulesCalls.h"
#include "framework/HudHooks.h"
#include "screens/InteractionTipsGame.h"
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

void Install() { HudHooks::Install(&kHudHooksTable); }
const HudHooksTable* Hooks() { return &kHudHooksTable; }

}  // namespace HudTables
