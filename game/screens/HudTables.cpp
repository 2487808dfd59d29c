#include "screens/HudTables.h"

#include "framework/GameRulesCalls.h"
#include "framework/HudHooks.h"
#include "screens/InteractionTipsGame.h"
#include "stage/GameInterfaces.h"

namespace {

void LoadInventoryIcons() { LevelInventory::LoadIcons(); }
void DrawInventory(LevelInventory* inventory, UIComp* component, float alpha) {
    if (inventory) inventory->Draw(component, alpha);
}

const HudHooksTable kHooks = {
    GameHUD::LoadResources,
    GameHUD::SetGoalText,
    GameHUD::SetBigScreenLayout,
    GameHUD::UpdatePlayerMarkers,
    GameHUD::UpdateGoalPanel,
    GameHUD::UpdateTargetMarkers,
    GameHUD::DrawLevelTitle,
    GameHUD::UpdateReinforcementMarker,
    GameHUD::UpdateTargetCounter,
    GameHUD::DrawPlayerExtras,
    GameHUD::DrawIndicatorRing,
    GameHUD::DrawActorOverlay,
    GameHUD::DrawCustomComponent,
    LoadInventoryIcons,
    DrawInventory,
    InteractionTips::UpdateActorTip,
    InteractionTips::DrawUseTip,
};

}  // namespace

namespace HudTables {

void Install() { HudHooks::Install(&kHooks); }
const HudHooksTable* Hooks() { return &kHooks; }

}  // namespace HudTables
