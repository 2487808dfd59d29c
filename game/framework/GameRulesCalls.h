#pragma once
// What the game rules call in their neighbours: the level inventory's counts, the loot manager's
// level steps, the stat points, the mission-over screen's messages and the platform's rich presence.
// The mission logic and the metagame above are reached through MissionHooks (framework/MissionHooks.h),
// the HUD, the inventory's panel and the interaction tips through HudHooks (framework/HudHooks.h).
#include <cstdint>

#include "actors/ActorAI.h"
#include "actors/CombatServices.h"
#include "core/nArray.h"
#include "core/nString.h"
#include "player/CindervalePlayer.h"
#include "player/RoleList.h"

class Actor;
class ActorType;
class Stage;
class UIComp;
class StageObject;
class Weapon;
class EnhancementEffects;
struct vq_event_t;

// The player record (CindervalePlayer) and the roles (RoleDefinition, RoleList) are the player
// library's: player/CindervalePlayer.h, player/RoleList.h.

// The items collected in the level, keycards ("KEYCARD_<colour>") above all, in the order first
// added. The counting lives here; the icons and the "keys" panel are the HUD's (game_screens, which
// defines LoadIcons and Draw; the rules reach them through HudHooks).
class LevelInventory {
public:
    static void LoadIcons();
    void AddItem(const char* name, int count);
    void AddKeycard(int kind);
    int CountKeycards(int kind) const;
    bool HasKeycards(int kind, int count) const;
    bool UseKeycards(int kind, int count);
    void Draw(UIComp* component, float alpha);
    void Clear() { keycards.Clear(); }
    NamedCounterMap keycards;  // "KEYCARD_%d" -> count
};

namespace CindervaleLootManager {
void Init(Stage* stage);
void StartLevel();
void Update(float seconds);
void ClearPendingDrops();
}  // namespace CindervaleLootManager

namespace StatPointRules {
// StatPoints::ApplyToActor: recomputes the actor's attributes from its stat point counters.
void ApplyToActor(Actor* actor);
}  // namespace StatPointRules

namespace MissionOverScreen {
// The messages the mission-over screen gets when every player is dead.
void SendKiller(const char* killerType, const char* killedByItself);
}  // namespace MissionOverScreen

// The platform's rich presence ("Default", "Preparing", "NormalLevel").
void SetRichPresence(const char* state);
