#pragma once
// Pulls the HUD's files into a program linked with game_screens, so that their definitions replace
// the framework's weak stand-ins (a static library's member is linked only when referenced), and
// hands the notification feed and the tutorials' load to the mission rules. RegisterGameScreens calls it
// once.
void Hud_Link();
