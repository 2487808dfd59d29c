// The level start spawns each player through the framework's player entry; until the player records
// take it over, the rules place the actor here: at the stage's entry point, as the mission loadout's
// role, carrying the loadout's weapon.
#include "actors/Actor.h"
#include "actors/Weapon.h"
#include "actors/WeaponType.h"
#include "core/Log.h"
#include "framework/CindervaleGameStandIns.h"
#include "player/PlayerLoadout.h"
#include "player/PlayerPlacement.h"
#include "player/PlayerRules.h"
#include "stage/GameInterfaces.h"

namespace {

Actor* SpawnWithTheLoadout(CindervalePlayer* player, Stage* stage) {
    if (!player || !stage) return nullptr;
    const PlayerLoadout* loadout = PlayerRulesAccess::Get()->GetPlayerLoadout();
    int players = g_cindervale_game ? g_cindervale_game->GetNumberOfPlayers() : 1;
    Actor* actor = PlacePlayerActor(stage, player->index, players, loadout ? loadout->role : nullptr,
                                    loadout ? loadout->role_level : 1, false);
    if (actor && loadout && loadout->weapon_type) {
        actor->SetWeapon(loadout->weapon_type);
        if (actor->weapon) VQ_Log(0, "Player %d carries '%s'.", player->index, loadout->weapon_type->fileName.Get());
    }
    return actor;
}

}  // namespace

namespace KvornGame {

void InstallPlayerSpawn(bool on) { CindervalePlayer::SetSpawnHook(on ? SpawnWithTheLoadout : nullptr); }

}  // namespace KvornGame
