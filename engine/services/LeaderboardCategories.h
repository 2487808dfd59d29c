// The leaderboard categories of "leaderboards/leaderboards.xml": array "CATEGORIES", one node per
// category in file order (node id = category id; "sort" "LOWEST_SCORE_FIRST" or "ASCENDING" makes
// lower scores rank first; "ios_gamecenter_id" the platform's name; other keys are parameters).
// The file is read through the engine's data-manager cache.
#pragma once

#include "core/PlatformServices.h"

// Hands the category answers to the leaderboards service (before the registry chooses).
void VQI_InstallLeaderboardCategories(void);
// The category answers as a table (the service's own queries go through it).
const vq_leaderboard_categories_t* VQI_GetLeaderboardCategoryReader(void);
// The platform's name of a category: its "ios_gamecenter_id", else the id itself ("" for null).
const char* VQI_GetLeaderboardPlatformName(const char* category);

// Posts a leaderboards event (type 19) with copies of the texts (error only for status 0) and
// the score array, which passes to the event (allocated with VQ_AllocateMemory, or null).
void VQI_PostLeaderboardEvent(int status, const char* error, const char* category, int total, int filter, int start,
                              int count, LeaderboardScore* scores);
// The 1-based positions start .. start + count - 1 that lie inside a list of length, as a
// first index (0-based) and a count; 64-bit arithmetic, so no start or count overflows.
void VQI_ClampLeaderboardRange(int start, int count, int length, int* first, int* copied);
