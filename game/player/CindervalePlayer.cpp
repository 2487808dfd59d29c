/*
 * Carries a player's role, ability, weapon, enhancements and health from one hero actor to the
 * next, since level starts and respawns replace the actor while the record stays. SaveActorState
 * and OnDeath write a snapshot into the saved_ fields, and RestoreSavedState applies it once to a
 * new actor and then marks it used. Actor and record refer to each other: the record holds a
 * handle, and the actor's state points back, which is how the level formulas reach a player's
 * stats. Changes to role, weapon or enhancements end by recomputing the actor's attributes, so the
 * order inside these methods matters. The rest serves the HUD and stage rules: gain popups,
 * fading, and searches for markers and triggers around the hero.
 */
#include "player/CindervalePlayer.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <cstdint>

#include "actors/Actor.h"
#include "actors/ActorPresentation.h"
#include "actors/ActorType.h"
#include "actors/CombatServices.h"
#include "actors/EnhancementCatalogue.h"
#include "actors/Weapon.h"
#include "actors/WeaponType.h"
#include "core/Log.h"
#include "core/vq_api.h"
#include "graphics/Bitmaps.h"
#include "player/AbilityDefinition.h"
#include "player/PlayerLoadout.h"
#include "player/PlayerPlacement.h"
#include "player/PlayerRules.h"
#include "player/RoleList.h"
#include "stage/GameInterfaces.h"
#include "stage/KeyValueStore.h"
#include "stage/Stage.h"
#include "stage/StageObject.h"

namespace {

// Pairs a platform answer with its packed colour: red in bits 16 to 23, green in 8 to 15, blue in
// 0 to 7, as the constructor unpacks them. The order of the table matters, because ColourFor also
// indexes it by player number.
struct ColourEntry {
    const char* answer;
    uint32_t packed;
};

// Index n of the table is player n's colour without an answer.
const ColourEntry kColours[] = {
    {"BLUE", 0xFF32C8FFu},
    {"RED", 0xFFDC3232u},
    {"GREEN", 0xFF32DC32u},
    {"PINK", 0xFFDC64C8u},
};

// Without a game object the record behaves as in single player.
int NumberOfPlayers() { return g_cindervale_game ? g_cindervale_game->GetNumberOfPlayers() : 1; }

int GameMode() { return g_cindervale_game ? g_cindervale_game->GetGameMode() : 0; }

float GameSetting(const char* name, float fallback) {
    return g_cindervale_game ? g_cindervale_game->GetGameSetting(name, fallback) : fallback;
}

// Life states: 0 appearing, 1 alive, 2 dying.
bool IsAliveAndWell(const Actor* a) { return a && a->lifeState != 2 && a->hitPoints > 0.0f; }

// The caller owns the flag. Callers here use a function-level static, so each message appears once
// per run of the program and not once per player.
void ReportOnce(bool* reported, const char* text) {
    if (*reported) return;
    *reported = true;
    VQ_Log(0, "%s", text);
}

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// The level-1 entry of one of a role's per-level lists; the fallback when the list is empty (a role
// made by hand may fill only some lists).
template <typename T>
T FirstLevel(const std::vector<T>& per_level, T fallback) {
    return per_level.empty() ? fallback : per_level[0];
}

// Null means that PlaceAtEntryPoint uses the normal placement. The hook is shared by the records
// of all players.
CindervalePlayer::SpawnHook g_spawn_hook = nullptr;

// The level formulas (below this library) read the stat levels and role of the player behind an
// actor through here.
bool ReadPlayerStats(const Actor* actor, StatLevels* levels, RoleMultipliers* role) {
    CindervaleAIState* state = actor ? actor->GetCindervaleState() : nullptr;
    const CindervalePlayer* player = state ? state->player : nullptr;
    // Actors that no player record claims give false and leave both outputs untouched, so a caller
    // must check the result before it reads them. Either output may be null when only the other is
    // wanted.
    if (!player) return false;
    if (levels) *levels = player->stat_levels;
    if (role) *role = player->GetRoleMultipliers();
    return true;
}

}  // namespace

void CindervalePlayer::SetSpawnHook(SpawnHook hook) { g_spawn_hook = hook; }

// An answer outranks the index, even when the table doesn't know it: player 1 with "BLUE" is blue,
// with an unlisted word white, and with null or an empty answer red. The comparison is
// case-sensitive.
uint32_t CindervalePlayer::ColourFor(int index, const char* answer) {
    if (answer && *answer) {
        for (const ColourEntry& entry : kColours)
            if (strcmp(entry.answer, answer) == 0) return entry.packed;
        return 0xFFFFFFFFu;
    }
    if (index >= 0 && index < 4) return kColours[index].packed;
    return 0xFFFFFFFFu;
}

// Each death costs a tenth, up to half: 2 deaths give 0.8, and 5 or more give 0.5. A negative
// count is treated as no deaths.
float CindervalePlayer::HealthShareAfterDeaths(int32_t deaths) {
    return 1.0f - 0.1f * (float)std::min(std::max(deaths, 0), 5);
}

// Interpolates from 1 at level 0 to the full scale at the highest level: scale 3 at level 2 of 4
// gives 1 + 2 * 2 / 4 = 2. Levels outside the range are clamped, and a weapon without upgrade
// levels gets 1, which also avoids a division by zero.
float CindervalePlayer::WeaponPowerFactor(float scale, int32_t level, int32_t max_level) {
    if (max_level <= 0 || !isfinite(scale)) return 1.0f;
    if (level < 0) level = 0;
    if (level > max_level) level = max_level;
    return 1.0f + (scale - 1.0f) * (float)level / (float)max_level;
}

// Player 0 starts on keys and mouse (kind 0), the others on a gamepad (kind 1). The abilities
// member keeps a pointer to this record, so the record must stay at its address while it lives.
CindervalePlayer::CindervalePlayer(int player_index)
    : index(player_index), abilities(this), device(player_index), last_device_kind(player_index == 0 ? 0 : 1) {
    // Every actor that names a player names a record made here, so the formulas find the reader.
    LevelScaling::SetPlayerStatsReader(ReadPlayerStats);
    char text[32];
    snprintf(text, sizeof text, "PLAYER_%d", player_index);
    name = text;
    actor.Clear();
    // The platform may name each pad's colour; the index decides otherwise.
    snprintf(text, sizeof text, "%d", player_index);
    // The platform interface, or this one entry of it, may be absent; the null answer then makes
    // ColourFor go by the index.
    const char* answer = vq && vq->CallExtension ? vq->CallExtension("GamepadColor", text) : nullptr;
    packed_colour = ColourFor(player_index, answer);
    colour[0] = ((packed_colour >> 16) & 0xFF) / 255.0f;
    colour[1] = ((packed_colour >> 8) & 0xFF) / 255.0f;
    colour[2] = (packed_colour & 0xFF) / 255.0f;
    colour[3] = 1.0f;
    // Mixes a quarter of white into the colour, so that no channel of the light falls below 0.25.
    // The red channel of "BLUE", 50 / 255 = 0.196, becomes about 0.397.
    for (int i = 0; i < 3; ++i) light_colour[i] = 0.25f + 0.75f * colour[i];
    light_colour[3] = 1.0f;
}

// Stops the abilities in the destructor's body, while the fields of the record they refer to still
// exist.
CindervalePlayer::~CindervalePlayer() { abilities.StopAll(false); }

// Forgets the hero without deleting its actor from the stage, and drops any snapshot, so nothing
// carries over from earlier levels. Pending stat points are left alone on purpose of order:
// SpawnForLevel resets first and spends them afterwards.
void CindervalePlayer::Reset() {
    actor.Clear();
    deaths = 0;
    dead_time = 0.0f;
    death_position[0] = death_position[1] = death_position[2] = 0.0f;
    ability_id.clear();
    ability_title.clear();
    ability_description.clear();
    ability_activation_cost = 0.0f;
    ability_icon = nullptr;
    weapon_type = nullptr;
    saved_state_valid = false;
    saved_after_death = false;
    role = nullptr;
    role_factors = RoleFactors();
    health_gain_pending = credit_gain_pending = 0.0f;
    control_enabled = true;
    hud_alpha = 0.0f;
    hud_mode = 4;
    pushed_screen.clear();
    abilities.StopAll(false);
    LevelScaling::LoadLevelTuning();
    PlayerRulesAccess::Get()->ReloadExperienceCurve();
}

// Nothing is subtracted here: the result is the curve's value for the level above the current one,
// not the experience still missing.
float CindervalePlayer::GetExperienceForNextLevel() const {
    PlayerRules* rules = PlayerRulesAccess::Get();
    // The curve answers the highest level for broken settings or huge amounts: there is no next one.
    const int32_t level = rules->GetLevelForExperience(experience);
    return rules->GetExperienceForLevel(level < INT32_MAX ? level + 1 : level);
}

float CindervalePlayer::GetExperienceForLevel() const {
    PlayerRules* rules = PlayerRulesAccess::Get();
    return rules->GetExperienceForLevel(rules->GetLevelForExperience(experience));
}

// Sets only the link from the actor to this record; the caller must still store the result in the
// actor handle. An unknown type and a failed creation both end in the logged null.
Actor* CindervalePlayer::CreateActorAt(Stage* stage, const char* file, const float position[3], float angle) {
    ActorType* type = ActorType::Get(file, 1);
    // Kind 1: the hero stands there from the start, like the stage's own actors, and is awake.
    Actor* made = type ? stage->CreateActor(type, position, 1, angle) : nullptr;
    if (!made) {
        VQ_Log(2, "CindervalePlayer: player %d's actor '%s' could not be made.", index, file);
        return nullptr;
    }
    made->awake = true;
    made->MarkSpawnedAtRunTime();
    CindervaleAIState* state = made->GetCindervaleState();
    if (state) state->player = this;
    return made;
}

// A null stage leaves the current handle as it was. The hook replaces the normal placement
// entirely, so the link back to the record is set here, whichever of the two made the actor.
void CindervalePlayer::PlaceAtEntryPoint(Stage* stage, bool automatic) {
    if (!stage) return;
    Actor* made = g_spawn_hook ? g_spawn_hook(this, stage)
                               : PlacePlayerActor(stage, index, NumberOfPlayers(), role, role_level, automatic);
    actor.Set(made);
    CindervaleAIState* state = made ? made->GetCindervaleState() : nullptr;
    if (state) state->player = this;
}

// Starts a level in one of three ways: fresh loads the stat levels from profile and loadout,
// automatic rolls random ones, and otherwise the snapshot of the last level or death is restored.
// When both flags are set, fresh decides. The returned actor may be null, in which case the record
// is still prepared.
Actor* CindervalePlayer::SpawnForLevel(Stage* stage, bool fresh, bool automatic) {
    if (fresh || automatic) Reset();
    PlaceAtEntryPoint(stage, automatic);
    Actor* a = GetActor();
    // Whether the actor follows a death: it starts with its share of the maximum health below.
    const bool weakened = !fresh && !automatic && saved_state_valid && a && saved_after_death;
    // The weakened flag has to be worked out before this branch, because RestoreSavedState clears
    // saved_state_valid.
    if (fresh) {
        LoadStatLevels();
    } else if (automatic) {
        RandomizeStatLevels();
    } else if (saved_state_valid && a) {
        RestoreSavedState(a);
    }
    dead_time = 0.0f;
    death_position[0] = death_position[1] = death_position[2] = 0.0f;
    control_enabled = true;
    second_actor.Clear();
    if (a) EnhancementManager::AttachEnhancementModels(a);

    PlayerRules* rules = PlayerRulesAccess::Get();
    const PlayerLoadout* loadout = rules->GetPlayerLoadout();
    std::string ability = loadout ? loadout->ability_id : std::string();
    float base = rules->GetBaseMaxHealth();
    // A base above -1 replaces the health that RestoreSavedState has just set; at -1 or below, the
    // actor keeps what it has.
    if (base > -1.0f && a) {
        a->parameters.hit_points = base;
        a->hitPoints = base;
        // The base maximum is only where the attributes start: the actor's maximum holds its
        // upgrades, role and enhancements too, and the share after a death is of that maximum.
        if (weakened) {
            // The attributes must be computed first, as they turn the base into the real maximum.
            // If a base of 100 grows to 150, a hero with 3 deaths starts with 150 * 0.7 = 105.
            CindervaleGameServices::UpdateActorAttributes(a, 0);
            a->hitPoints = a->parameters.hit_points * HealthShareAfterDeaths(deaths);
        }
    }
    if (!ability.empty()) SetAbility(ability.c_str());
    // Points stay pending while no actor could be made. Once an actor exists they are spent and
    // zeroed, so the next level does not grant them again.
    if (a && (pending_stat_points[0] > 0 || pending_stat_points[1] > 0)) {
        StatPoints points;
        points.Randomize(pending_stat_points[1]);
        CindervaleAIState* state = a->GetCindervaleState();
        if (state) {
            state->statPoints = points;
            state->statPoints.ApplyToActor(a);
        }
        EnhancementManager::UpdateActorEffects(a);
        CindervaleGameServices::UpdateActorAttributes(a, 0);
        pending_stat_points[0] = pending_stat_points[1] = 0;
    }
    return a;
}

// Abilities are stopped even when there is nothing to save. A dead or missing actor leaves the
// snapshot untouched, and that matters to Respawn: after a death it calls this method, and the
// snapshot written by OnDeath must survive.
void CindervalePlayer::SaveActorState(Actor* a) {
    abilities.StopAll(true);
    if (!IsAliveAndWell(a)) return;
    saved_max_health = a->parameters.hit_points;
    saved_health = a->hitPoints;
    SaveInstalledEnhancements(a);
    CindervaleAIState* state = a->GetCindervaleState();
    saved_stat_points = state ? state->statPoints : StatPoints();
    saved_effect_value = 0.0f;
    saved_after_death = false;
    saved_state_valid = true;
}

// Stores ids and not pointers, so restoring looks each enhancement up again and skips those the
// catalogue no longer has. Without an actor or its state, the list ends up empty.
void CindervalePlayer::SaveInstalledEnhancements(Actor* a) {
    saved_enhancements.clear();
    CindervaleAIState* state = a ? a->GetCindervaleState() : nullptr;
    if (!state) return;
    const nArray<Enhancement*>& installed = state->enhancements.installed;
    for (int i = 0; i < installed.Count(); ++i)
        if (installed[i] && installed[i]->GetId()) saved_enhancements.push_back(installed[i]->GetId());
}

void CindervalePlayer::RestoreSavedState(Actor* a) {
    a->parameters.hit_points = saved_max_health;
    // Health has to be set before ApplyWeapon below, which refuses an actor without hit points.
    a->hitPoints = saved_health;
    for (const std::string& id : saved_enhancements) {
        Enhancement* enhancement = EnhancementManager::FindEnhancement(id.c_str());
        if (enhancement) EnhancementManager::InstallEnhancement(a, enhancement);
    }
    CindervaleAIState* state = a->GetCindervaleState();
    if (state) state->statPoints = saved_stat_points;
    // The weapon is not part of the snapshot: weapon_type stays in the record, and -1 gives the
    // new actor a full clip.
    ApplyWeapon(-1);
    // Makes the snapshot single-use, so a later spawn cannot bring back old health or
    // enhancements.
    saved_state_valid = false;
}

// The snapshot waits for the next SpawnForLevel, which restores it unless it starts fresh or
// automatic and resets the record.
void CindervalePlayer::OnLevelEnd() { SaveActorState(GetActor()); }

// Swaps the hero's actor for a new one on the same spot, for instance to take on a new role's
// look. Without an old actor on a stage there is no position to use, and nothing is spawned. If
// the new actor can't be made, the snapshot stays valid for a later spawn.
void CindervalePlayer::Respawn() {
    Actor* old = GetActor();
    SaveActorState(old);
    if (!old || !old->stage) return;
    Stage* stage = old->stage;
    float position[3];
    // Position and angle must be read before DeleteStageObject, after which the old actor may not
    // be used.
    old->GetWorldPosition(position);
    float angle = old->transform.node.GetWorldAngle();
    stage->DeleteStageObject(old);
    actor.Clear();
    // The later choice wins: the default file, then the role's actor for its level, then player
    // 1's own look.
    const char* file = "actors/player.xml";
    if (role && role->GetActorTypeForLevel(role_level)) file = role->GetActorTypeForLevel(role_level);
    if (index == 1) {
        // The second player's own look; a game data set without it keeps the role's actor, so
        // that co-op still plays.
        static const char* const kSecondPlayerFile = "actors/player-kvorn-cokvorn.xml";
        static bool reported = false;
        ActorType* second = ActorType::Get(kSecondPlayerFile, 1);
        // A type without an AI could not be steered, so it counts as missing and the role's actor
        // stays.
        if (second && second->parameters.ai)
            file = kSecondPlayerFile;
        else
            ReportOnce(&reported,
                       "CindervalePlayer: no 'actors/player-kvorn-cokvorn.xml'; player 1 keeps the role's "
                       "actor.");
    }
    Actor* made = CreateActorAt(stage, file, position, angle);
    if (made)
        VQ_Log(0, "Player %d respawned at (%.1f, %.1f) angle %.2f, actor '%s'.", index, position[0], position[1], angle,
               file);
    actor.Set(made);
    if (made && saved_state_valid) RestoreSavedState(made);
}

// Writes the snapshot for the actor that follows this one. The death is counted first, so the
// first death already costs a tenth: a maximum of 200 saves 180 health. Stat points are replaced
// by default ones.
void CindervalePlayer::OnDeath() {
    abilities.StopAll(true);
    Actor* a = actor.GetPointer();
    if (!a || actor.Get() == nullptr) return;
    deaths += 1;
    // The actor's maximum already holds the role's multiplier and the health increase (the
    // attributes put them there): it is kept as it is, not multiplied again.
    saved_max_health = a->parameters.hit_points;
    saved_health = saved_max_health * HealthShareAfterDeaths(deaths);
    saved_effect_value = 0.0f;
    saved_stat_points = StatPoints();
    EnhancementManager::UninstallAll(a, true);
    // Runs after UninstallAll, so the list holds only what is still installed then, while the
    // maximum health above was read with the enhancements in place.
    SaveInstalledEnhancements(a);
    saved_after_death = true;
    saved_state_valid = true;
}

// The level is stored for choosing the actor, while free enhancements and factors come from the
// first entry of the role's lists, whatever the level. A null role is allowed and leaves neutral
// factors.
void CindervalePlayer::SetRole(const RoleDefinition* new_role, int level, bool keep_enhancements) {
    role = new_role;
    role_level = level;
    Actor* a = GetActor();
    if (!keep_enhancements && new_role && a && !new_role->free_enhancements.empty()) {
        for (const std::string& id : new_role->free_enhancements[0]) {
            Enhancement* enhancement = EnhancementManager::FindEnhancement(id.c_str());
            if (enhancement) EnhancementManager::InstallEnhancement(a, enhancement);
        }
        EnhancementManager::UpdateActorEffects(a);
    }
    const PlayerLoadout* loadout = PlayerRulesAccess::Get()->GetPlayerLoadout();
    // Starting again from neutral factors keeps values of the previous role from lingering when
    // the new one is null or fills only some lists. The hacking tool comes from the loadout, not
    // from the role.
    role_factors = RoleFactors();
    role_factors.hacking_tool = loadout && loadout->hacking_tool;
    if (new_role && new_role->max_level >= 1) {
        const RoleFactors neutral;
        role_factors.hacking_speed = FirstLevel(new_role->hacking_speed, neutral.hacking_speed);
        role_factors.damage = FirstLevel(new_role->damage, neutral.damage);
        role_factors.health = FirstLevel(new_role->health, neutral.health);
        role_factors.speed = FirstLevel(new_role->speed, neutral.speed);
        role_factors.critical_chance = FirstLevel(new_role->critical_chance, neutral.critical_chance);
        role_factors.extra_enhancement_slots =
            FirstLevel(new_role->extra_enhancement_slots, neutral.extra_enhancement_slots);
        role_factors.extra_selectable_enhancements =
            FirstLevel(new_role->extra_selectable_enhancements, neutral.extra_selectable_enhancements);
    }
    // Comes last, so that the attributes are computed with the new role and its factors.
    if (a) CindervaleGameServices::UpdateActorAttributes(a, 0);
}

// Clears the old ability's details before the lookup, so an unknown id leaves no cost, icon or
// text behind. The rules are told of the id in either case, with a null icon when nothing was
// found.
void CindervalePlayer::SetAbility(const char* id) {
    ability_id = id ? id : "";
    ability_activation_cost = 0.0f;
    ability_icon = nullptr;
    ability_title.clear();
    ability_description.clear();
    ability_target_type = 0;
    ability_stops_time = false;
    AbilityDefinition info;
    if (AbilityDefinition::Find(id, &info)) {
        ability_activation_cost = info.activation_costs.empty() ? 0.0f : info.activation_costs[0];
        ability_icon = info.icon.empty() ? nullptr : VQ_Graphics_GetBitmap(info.icon.c_str());
        ability_target_type = info.target_type;
        ability_stops_time = info.stop_time;
        ability_description = info.description;
        ability_title = info.title;
    }
    PlayerRulesAccess::Get()->SetCurrentAbility(ability_id.c_str(), ability_icon);
}

// The loadout's role as the game's role list holds it now: reloading the game data replaces every
// role, so a pointer kept since the mission's set-up may be gone (its address may even hold another
// role now): the id finds the current one. A role from outside the game's list (tests) is taken as
// given while that list is empty.
const RoleDefinition* CindervalePlayer::LoadoutRole(const PlayerLoadout* loadout) {
    if (!loadout->role) return nullptr;
    const RoleList& roles = RoleList::Game();
    if (roles.Count() == 0) return loadout->role;
    return roles.FindRole(loadout->role_id.c_str());
}

// Replaces the actor, so the order counts: the role comes first because Respawn picks the actor
// file from it, and the weapon comes last because it must go to the new actor.
void CindervalePlayer::ApplyLoadout(const PlayerLoadout* loadout) {
    if (!loadout) return;
    if (!loadout->ability_id.empty()) SetAbility(loadout->ability_id.c_str());
    SetRole(LoadoutRole(loadout), loadout->role_level, loadout->keep_enhancements);
    Actor* a = GetActor();
    if (a) {
        // These go onto the old actor. Respawn then saves their ids and installs them again on the
        // new one, as long as the old actor is alive.
        for (const std::vector<std::string>* list : {&loadout->enhancements, &loadout->second_enhancements})
            for (const std::string& id : *list) {
                Enhancement* enhancement = EnhancementManager::FindEnhancement(id.c_str());
                if (enhancement) EnhancementManager::InstallEnhancement(a, enhancement);
            }
    }
    Respawn();
    weapon_type = loadout->weapon_type;
    ApplyWeapon(-1);
    // Respawn has deleted the actor fetched above, so the pointer must be fetched again.
    a = GetActor();
    if (a) {
        EnhancementManager::UpdateActorEffects(a);
        CindervaleGameServices::UpdateActorAttributes(a, 0);
    }
    special_uses_max = loadout->special_uses;
    special_uses_left = special_uses_max;
}

// Unlike ApplyLoadout, this leaves role and actor in place and reads the stat levels again. A
// loadout without a weapon keeps the current one, where ApplyLoadout would clear weapon_type.
void CindervalePlayer::ApplyLoadoutKeepingActor(const PlayerLoadout* loadout) {
    if (!loadout) return;
    LoadStatLevels();
    if (!loadout->ability_id.empty()) SetAbility(loadout->ability_id.c_str());
    Actor* a = GetActor();
    if (a) {
        for (const std::vector<std::string>* list : {&loadout->enhancements, &loadout->second_enhancements})
            for (const std::string& id : *list) {
                Enhancement* enhancement = EnhancementManager::FindEnhancement(id.c_str());
                if (enhancement) EnhancementManager::InstallEnhancement(a, enhancement);
            }
    }
    if (loadout->weapon_type) {
        weapon_type = loadout->weapon_type;
        ApplyWeapon(-1);
    }
    if (a) {
        EnhancementManager::UpdateActorEffects(a);
        CindervaleGameServices::UpdateActorAttributes(a, 0);
    }
    special_uses_max = loadout->special_uses;
    special_uses_left = special_uses_max;
}

// The stat's starting level gives way to the profile's, and that to the loadout's: a profile level
// of 3 and a loadout level of 5 give 5. A stat the loadout doesn't name keeps its profile or
// starting level.
void CindervalePlayer::LoadStatLevels() {
    PlayerRules* rules = PlayerRulesAccess::Get();
    const PlayerLoadout* loadout = rules->GetPlayerLoadout();
    nArray<StatInfo> stats = LevelScaling::GetStatList(0);
    for (int i = 0; i < stats.Count(); ++i) {
        const char* id = stats[i].id.Get();
        if (!id || !*id) continue;
        const char* text = rules->GetProfileValue("BASIC_STATS", id, "level");
        int level = text ? atoi(text) : LevelScaling::GetStartSlots(id);
        if (loadout && loadout->has_stat_levels) {
            const NamedCounterMap& counts = loadout->stat_levels;
            for (int k = 0; k < counts.Count(); ++k)
                if (counts.GetNameAt(k) && strcmp(counts.GetNameAt(k), id) == 0) level = counts.GetCountAt(k);
        }
        LevelScaling::SetCategoryLevel(&stat_levels, id, level);
    }
}

void CindervalePlayer::RandomizeStatLevels() {
    nArray<StatInfo> stats = LevelScaling::GetStatList(0);
    // Gives each stat a level from 1 to 10.
    for (int i = 0; i < stats.Count(); ++i)
        LevelScaling::SetCategoryLevel(&stat_levels, stats[i].id.Get(), rand() % 10 + 1);
}

// Does nothing for a dead hero. The type is kept in the record, so actors made later receive the
// weapon too; null stat points keep the present ones.
void CindervalePlayer::PickUpWeapon(WeaponType* type, const StatPoints* stat_points, int upgrade_level) {
    Actor* a = GetActor();
    if (!IsAliveAndWell(a)) return;
    CindervaleAIState* state = a->GetCindervaleState();
    if (state && stat_points) state->statPoints = *stat_points;
    weapon_type = type;
    ApplyWeapon(upgrade_level);
    static bool reported = false;
    ReportOnce(&reported, "CindervalePlayer::PickUpWeapon: weapon types carry no pick-up sound yet; none is played.");
    EnhancementManager::UpdateActorEffects(a);
    CindervaleGameServices::UpdateActorAttributes(a, 0);
}

void CindervalePlayer::ApplyWeapon(int ammunition) {
    Actor* a = GetActor();
    if (!IsAliveAndWell(a) || !weapon_type) return;
    // A weapon of the same type is left as it is, including its ammunition, so applying it twice
    // does not refill the clip.
    if (a->weapon && a->weapon->weaponType == weapon_type) return;
    a->SetWeapon(weapon_type);
    if (!a->weapon) return;
    VQ_Log(0, "Player %d carries '%s'.", index, weapon_type->fileName.Get());
    CindervaleAIState* state = a->GetCindervaleState();
    if (state && state->player) {
        PlayerRules* rules = PlayerRulesAccess::Get();
        const char* id = weapon_type->fileName.Get();
        // With the default scale of 3, the factor runs from 1 for a weapon without upgrades to 3
        // at its highest level. It is set before the attributes are updated below.
        weapon_power = WeaponPowerFactor(GameSetting("WEAPON_UPGRADE_POWER_SCALE", 3.0f),
                                         rules->GetWeaponUpgradeLevel(id), rules->GetWeaponMaxUpgradeLevel(id));
    }
    EnhancementManager::UpdateActorEffects(a);
    CindervaleGameServices::UpdateActorAttributes(a, 0);
    // Filled after the updates above, so a clip size changed by them is the one used. An
    // ammunition of -1 asks for a full clip.
    a->weapon->ammo = ammunition == -1 ? a->weapon->parameters.clip_size : (float)ammunition;
}

// With show, the gain is added to the health popup; popup asks for it to appear at once and not
// after a pause. Amounts that are not finite are ignored.
void CindervalePlayer::Heal(bool show, bool popup, float amount) {
    Actor* a = GetActor();
    if (!a || !isfinite(amount)) return;
    if (amount <= 0.0f) {
        // A negative amount is dealt as damage by the hero to itself, so -25 takes 25 through the
        // stage's damage rules and not by a plain subtraction.
        if (a->stage) a->stage->DealDamage(a, a, 12, -amount);
        return;
    }
    if (!IsAliveAndWell(a)) return;
    float maximum = a->parameters.hit_points;
    // Shows only what is really gained: at 90 of 100, a heal of 25 shows 10. It must therefore run
    // before the hit points change.
    if (show) ShowGainPopup(GAIN_HEALTH, popup, std::min(amount, maximum - a->hitPoints));
    a->hitPoints = std::min(a->hitPoints + amount, maximum);
}

void CindervalePlayer::HealToFraction(bool show, bool popup, float fraction) {
    Actor* a = GetActor();
    if (!a) return;
    float target = truncf(a->parameters.hit_points) * fraction;
    // Only ever heals upwards; the check also keeps a negative difference from reaching Heal,
    // which would deal it as damage. With a maximum of 99.9 and a fraction of 0.5 the target is
    // 49.5.
    if (a->hitPoints < target) Heal(show, popup, target - a->hitPoints);
}

void CindervalePlayer::HealFromPickup(float amount) {
    Heal(true, true, amount);
    // A pick-up makes the last-chance medikit available again, even if the heal itself changed
    // nothing.
    last_chance_medikit_given = false;
}

// Experience is shown at once, while credits and health collect until they reach a whole point.
// Three gains of 0.4 with show set display nothing twice, then "+1" at 1.2, and the sum returns to
// zero.
void CindervalePlayer::ShowGainPopup(int kind, bool show, float amount) {
    Actor* a = GetActor();
    char text[64];
    if (kind == GAIN_EXPERIENCE) {
        snprintf(text, sizeof text, "+%.0fXP", amount);
        if (a) ShowFloatingText(a, text, 0.3f, 0.3f, 1.0f, 1.0f, 0.9f);
    } else if (kind == GAIN_CREDITS || kind == GAIN_HEALTH) {
        float* pending = kind == GAIN_CREDITS ? &credit_gain_pending : &health_gain_pending;
        // Every new gain restarts the wait in UpdateGainPopups, so a steady trickle is gathered
        // into one popup after it ends.
        if (kind == GAIN_CREDITS)
            credit_gain_timer = 0.0f;
        else
            health_gain_timer = 0.0f;
        *pending += amount;
        // The absolute value and the signed format let a collected loss appear as well.
        if (show && fabsf(*pending) >= 1.0f) {
            snprintf(text, sizeof text, "%+.0f", *pending);
            if (a) {
                if (kind == GAIN_CREDITS)
                    ShowFloatingText(a, text, 1.0f, 1.0f, 0.0f, 1.0f, 0.9f);
                else
                    ShowFloatingText(a, text, 0.0f, 1.0f, 0.0f, 1.0f, 0.9f);
            }
            *pending = 0.0f;
            gain_timer = 0.0f;
        }
    }
}

// Shows gains that ShowGainPopup only collected, once more than 0.3 has passed without a new one.
// The sum is cleared even when there is no actor to show it on.
void CindervalePlayer::UpdateGainPopups(float dt) {
    health_gain_timer += dt;
    credit_gain_timer += dt;
    Actor* a = GetActor();
    char text[96];
    if (health_gain_pending >= 1.0f && health_gain_timer > 0.3f) {
        snprintf(text, sizeof text, "+%.0f", health_gain_pending);
        if (a) ShowFloatingText(a, text, 0.0f, 1.0f, 0.0f, 1.0f, 0.9f);
        health_gain_pending = 0.0f;
        health_gain_timer = 0.0f;
    }
    if (credit_gain_pending >= 1.0f && credit_gain_timer > 0.3f) {
        snprintf(text, sizeof text, "|img src='ui/gfx/credits-large.png' scale=0.9|%.0f", credit_gain_pending);
        if (a) ShowFloatingText(a, text, 1.0f, 1.0f, 0.0f, 1.0f, 0.75f);
        credit_gain_pending = 0.0f;
        credit_gain_timer = 0.0f;
    }
    if (gain_timer >= 0.1f)
        gain_timer = 0.0f;
    else
        gain_timer += dt;
}

// Asking has a side effect: the first yes is remembered, and later calls answer no until
// HealFromPickup resets it. With the default threshold, a maximum of 200 qualifies at 10 hit
// points or fewer.
bool CindervalePlayer::NeedsLastChanceMedikit() {
    Actor* a = GetActor();
    if (last_chance_medikit_given || !a) return false;
    if (a->hitPoints <= GameSetting("LAST_CHANCE_MEDIKIT_HP_THRESHOLD", 0.05f) * a->parameters.hit_points) {
        last_chance_medikit_given = true;
        return true;
    }
    return false;
}

bool CindervalePlayer::IsHudActive() const { return GameMode() != 2 && control_enabled && role != nullptr; }

// Must run once per step with that step's time, since it also counts down the HUD timers. The
// alpha moves by dt towards 1 or 0 and stays within that range.
float CindervalePlayer::UpdateHudAlpha(float dt) {
    for (float& timer : hud_timers) timer = std::max(0.0f, timer - dt);
    if (ability_blink_time > 0.0f) ability_blink_time = std::max(0.0f, ability_blink_time - dt);
    if (IsHudActive())
        hud_alpha = std::min(1.0f, hud_alpha + dt);
    else
        hud_alpha = std::max(0.0f, hud_alpha - dt);
    float leave_timer = 0.0f;
    // Fades twice as fast as the leave timer runs: the factor is 0.5 at 0.25 and 0 from 0.5 on.
    if (PlayerRulesAccess::Get()->IsDeparting(&leave_timer)) hud_alpha *= Clamp01(1.0f - 2.0f * leave_timer);
    return hud_alpha;
}

// Stops exactly at the target: from 1.0 towards 1.5 in steps of 0.2 it gives 1.2, 1.4, then 1.5.
// Without an actor the stored scale does not move.
void CindervalePlayer::ApproachScale(float target, float step) {
    Actor* a = GetActor();
    if (!a) return;
    if (target < scale)
        scale = std::max(target, scale - step);
    else
        scale = std::min(target, scale + step);
    Actor::SetModelScale(a, scale);
}

namespace {

// Finds the nearest marker that matches by its "marker_type" value or by its id. At most 16
// markers around the hero are looked at, and the first one wins a tie.
StageMarker* FindMarker(const Actor* a, Stage* stage, const char* text, bool by_type) {
    if (!a || !stage || !text) return nullptr;
    float at[3];
    a->GetWorldPosition(at);
    StageMarker* found[16];
    int count = stage->QueryMarkersInRadius(found, 16, at[0], at[1], a->sphereRadius);
    StageMarker* best = nullptr;
    float best_distance = 0.0f;
    for (int i = 0; i < count; ++i) {
        StageMarker* marker = found[i];
        float m[3];
        marker->GetWorldPosition(m);
        float dx = m[0] - at[0], dy = m[1] - at[1];
        float distance = dx * dx + dy * dy;
        // The query also reaches markers the hero merely touches; this keeps those whose radius
        // holds the hero's centre. Both sides are squared, which spares a square root.
        if (distance > marker->radius * marker->radius) continue;
        const char* value = by_type
                                ? (marker->key_values ? marker->key_values->GetString("marker_type", nullptr) : nullptr)
                                : marker->id.Get();
        if (!value || strcmp(value, text) != 0) continue;
        if (!best || distance < best_distance) {
            best = marker;
            best_distance = distance;
        }
    }
    return best;
}

}  // namespace

StageMarker* CindervalePlayer::FindMarkerOfTypeAtActor(Stage* stage, const char* type) const {
    return FindMarker(GetActor(), stage, type, true);
}

StageMarker* CindervalePlayer::FindMarkerAtActor(Stage* stage, const char* marker_name) const {
    return FindMarker(GetActor(), stage, marker_name, false);
}

// Any of the three marker types counts as an exit, provided that the hero's centre lies within the
// marker's radius.
bool CindervalePlayer::IsOnLevelExit() const {
    Actor* a = GetActor();
    if (!a || !a->stage) return false;
    for (const char* type : {"exit", "jump_to_mission", "timeline_action"})
        if (FindMarkerOfTypeAtActor(a->stage, type)) return true;
    return false;
}

void CindervalePlayer::HealByFraction(float fraction, bool popup) {
    Actor* a = GetActor();
    // Heal takes an amount of 0 or less as damage: only a real heal goes through.
    if (!a || !(fraction > 0.0f) || !isfinite(fraction) || !isfinite(a->parameters.hit_points)) return;
    float amount = fraction * a->parameters.hit_points;
    // Checked again because a positive fraction of a zero maximum is still 0, which Heal would
    // pass on as damage.
    if (amount > 0.0f) Heal(true, popup, amount);
}

Actor* CindervalePlayer::FindTriggerUnder(const char* id) const {
    Actor* own = GetActor();
    Stage* stage = own ? own->stage : nullptr;
    if (!own || !id || !stage) return nullptr;
    float at[3];
    own->GetWorldPosition(at);
    if (!isfinite(at[0]) || !isfinite(at[1])) return nullptr;
    // The trigger areas are actors with that id whose box holds the player's actor.
    static Actor* found[Stage::kQueryCapacity];  // main thread only
    // The radius only gathers candidates, and the box test below decides. The static buffer is
    // overwritten by the next call, so only the returned actor may be kept, not the list.
    int count = stage->QueryActorsInRadius(found, at[0], at[1], own->sphereRadius + 1.0f);
    for (int i = 0; i < count; ++i) {
        Actor* candidate = found[i];
        if (candidate == own || strcmp(candidate->id.Get(), id) != 0) continue;
        if (Actor::ContainsActorInBox(candidate, own, 0.0f)) return candidate;
    }
    return nullptr;
}

bool CindervalePlayer::IsAtFullHealth() const {
    Actor* a = GetActor();
    return a && a->hitPoints >= a->parameters.hit_points;
}

// A single player gets a fixed cyan light; the player's own tint is used only when there are
// several heroes to tell apart.
void CindervalePlayer::GetLightColor(float out[4]) const {
    if (NumberOfPlayers() <= 1) {
        out[0] = 0.0f;
        out[1] = out[2] = out[3] = 1.0f;
        return;
    }
    for (int i = 0; i < 4; ++i) out[i] = light_colour[i];
}

// Asked of the enhancements themselves, so the HUD's eye shows the shadow grace as the enemies see it.
bool CindervalePlayer::IsHidden() const {
    Actor* a = GetActor();
    return a && EnhancementManager::IsConcealed(a);
}

bool CindervalePlayer::IsHiddenOrBlinking() const { return IsHidden(); }

int32_t CindervalePlayer::GetSpecialUsesLeft() const { return special_uses_left; }
int32_t CindervalePlayer::GetSpecialUsesMax() const { return special_uses_max; }
// Counts down without a lower limit, so the number may drop below zero.
void CindervalePlayer::ConsumeSpecialUse() { special_uses_left -= 1; }
void CindervalePlayer::LendSpecialUse() {
    // Raises the count to one use and leaves larger counts and the maximum alone: -1 and 0 become
    // 1, while 3 stays 3.
    if (special_uses_left < 1) special_uses_left = 1;
}
