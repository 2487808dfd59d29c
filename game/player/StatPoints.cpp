// The stat point operations that reach the level scaling and the game: adding a point, applying
// the counters to the actor's weapon and matching a dropped weapon to the heroes' progress.
#include <cmath>

#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "actors/CindervaleAIState.h"
#include "actors/LevelScaling.h"
#include "actors/Weapon.h"
#include "player/LootManager.h"
#include "stage/GameInterfaces.h"

bool StatPoints::AddPoint(Actor* actor, int32_t kind) {
    if (kind < 0 || kind >= KIND_COUNT) return false;
    if (points[kind] > kMaximum - 1) return false;
    ++points[kind];
    ApplyToActor(actor);
    return true;
}

void StatPoints::ApplyToActor(Actor* actor) {
    if (!actor || !actor->stage || !(actor->hitPoints > 0.0f) || !actor->type) return;
    if (!(actor->flags & ACTOR_FLAG_FRIEND_OR_FOE)) return;
    Weapon* weapon = actor->weapon;
    if (!weapon || !weapon->weaponType) return;
    CindervaleAIState* state = actor->GetCindervaleState();
    float factor = 1.0f;
    if (!state || !state->player)
        factor = g_cindervale_game ? g_cindervale_game->GetDifficultyValue("enemy_damage_multiplier") : 1.0f;
    const WeaponType* type = weapon->weaponType;
    const float interval = LevelScaling::GetShotInterval(type, points[RATE_OF_FIRE], actor);
    const float clip = LevelScaling::GetClipSize(type, points[CLIP_SIZE], actor);
    float reload = LevelScaling::GetReloadTime(type, points[RELOAD_TIME], actor);
    const float damage = LevelScaling::GetActorWeaponDamage(type, points[DAMAGE], actor);
    const float crit = LevelScaling::GetActorWeaponCritChance(type, points[CRIT_CHANCE], actor);
    // A clip that still holds a shot reloads at the state's partial-clip rate.
    if (state && weapon->ammo >= weapon->parameters.ammo_cost_per_shot) reload *= state->partialReloadMultiplier;
    weapon->parameters.shot_interval = interval;
    weapon->parameters.clip_size = clip;
    weapon->parameters.reload_time = reload;
    weapon->parameters.damage = damage * factor;
    weapon->parameters.crit_chance = crit;
    weapon->parameters.reload_size = clip;
}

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
    int64_t n = best >= (int64_t)opened - containerPenalty ? best : (int64_t)opened - containerPenalty;
    n = n <= 0 ? bonus : bonus + n;
    Randomize(n > 25 ? 25 : (int32_t)n);
}
