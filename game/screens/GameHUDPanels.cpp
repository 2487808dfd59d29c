// The HUD's goal panel: the goal line and its subtitle that the goal banner shows.
#include <string>

#include "framework/CindervaleGame.h"
#include "screens/GameHUD.h"
#include "screens/HudValues.h"

void GameHUD::SetGoalText(const char* text) {
    // Goal texts come from stages and scripts: they are split, never formatted.
    std::string goal, subtitle;
    HudValues::SplitGoalText(text, &goal, &subtitle);
    GetCindervaleGame().SetGoalLines(goal.c_str(), subtitle.c_str());
}

void GameHudPanels_Link() {}
