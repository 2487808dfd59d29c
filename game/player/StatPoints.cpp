// The stat point operation that reaches the loot: matching a dropped weapon to the heroes' progress.
#include <cmath>

#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "actors/CindervaleAIState.h"
#include "actors/LevelScaling.h"
#include "actors/Weapon.h"
#include "player/LootManager.h"
#include "stage/GameInterfaces.h"

// The total handed to Randomize is the bonus plus the larger of two measures, capped at 25: the
// highest Sum among players that have a record, an actor and a state, or the opened weapon
// containers less the penalty.
void StatPoints::MatchPlayersProgress(Actor*, Actor*, int32_t bonus, int32_t containerPenalty) {
    int32_t best = 0;
    const int heroes = g_cindervale_game ? g_cindervale_game->GetNumberOfPlayers() : 0;
    for (int i = 0; i < heroes; ++i) {
        GamePlayerRecord record = {};
        if (!g_cindervale_game->GetPlayer(i, &record) || !record.actor) continue;
        CindervaleAIState* state = record.actor->GetCindervaleState();
        if (state && state->statPoints.Sum() > best) best = state->statPoints.Sum();
    }
    const int32_t opened = LootManager::Get().GetRules()->GetWeaponContainersOpened();
    Clear();
    // With best 7, opened 12 and penalty 3 the larger is 9, so a bonus of 2 gives 11.
    int64_t n = best >= (int64_t)opened - containerPenalty ? best : (int64_t)opened - containerPenalty;
    n = n <= 0 ? bonus : bonus + n;
    Randomize(n > 25 ? 25 : (int32_t)n);
}
