// The platform game service on local files: sign-in from "user://game-service/player.txt"
// (line 1 the player id, line 2 the alias; no file: sign-in fails), reports appended to
// "user://game-service/reports.tsv", and the service's views shown as alerts closed the next
// frame. Sign-in set-up and every report run under the named mutex "GameService".
#pragma once

#include <stdint.h>

#include "core/PlatformServices.h"
#include "core/nString.h"

// Made by the achievements implementation; the report thread owns and frees it.
struct AchievementReportRequest {
    nString id;  // as the game's data names it, without the prefix
    int32_t percent;
};

// Made by the leaderboards implementation; the report thread owns and frees it.
struct ScoreReportRequest {
    nString category;
    LeaderboardScore score;
};

// Sign-in set-up: once per run (later calls do nothing); with the feature GAME_CENTER reads the
// player file and hands the result to VQI_OnGameServiceAuthenticated. Body of the sign-in thread.
void VQI_InitGameService(void);
// The authentication result: a signed-in local player is stored (event 17 with 1); an error
// posts event 17 with 0 and no id. view is not used on this platform.
void VQI_OnGameServiceAuthenticated(void* view, const char* error);
// Copies the signed-in player's id and alias (at most 126 bytes each) and posts event 17 with an
// owned copy of the id.
void VQI_StoreGameServicePlayer(void);
// "prefix.name" with the program parameter "game_center_id" (else the program id) as prefix;
// the bare name when the prefix is empty.
nString VQI_GetGameServiceId(const char* name);
// Thread bodies; each takes its request and frees it.
void VQI_ReportAchievementThread(void* request);
void VQI_ReportScoreThread(void* request);
// Starts a report thread for the request (freed here when no thread starts); the thread's
// engine id or 0.
uint32_t VQI_StartGameServiceThread(void (*body)(void*), void* request);
// The views: refused while the achievements view is shown; the leaderboard view does not set
// the shown flag. The host closes a shown view at its next frame.
int VQI_ShowGameServiceAchievements(void);
int VQI_ShowGameServiceLeaderboard(const char* name);
void VQI_GameServiceViewDidFinish(void);
// Once a frame: closes a view shown during an earlier frame.
void VQI_UpdateGameServiceView(void);

// Whether a player is signed in, and the stored id (tests; the id is never logged).
bool VQI_IsGameServicePlayerSignedIn(void);
const char* VQI_GetGameServicePlayerId(void);
// Forgets the sign-in and the view state (tests).
void VQI_ResetGameService(void);
