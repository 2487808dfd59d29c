/*
 * Holds the play state that the rules, the HUD and the scripts share, such as players, credits,
 * keycards and bosses, in one instance behind GetCindervaleGame. Init installs the loot and
 * enhancement services, whose hooks lead back to that instance, then reads the settings, creates
 * the first player and loads catalogue assets ahead of use. SetupPlayers rebuilds the player list
 * and calls ResetLevelState, which also returns the game mode to 0. Profiles, roles and Lua are
 * shared with the main thread, so Init takes the engine lock around those steps.
 */
#include "framework/CindervaleGame.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <string>
#include <vector>

#include "framework/HudHooks.h"
#include "framework/MissionHooks.h"
#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "audio/AudioManager.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "data/DataManager.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/WeaponFireController.h"
#include "actors/WeaponType.h"
#include "framework/CombatRulesCalls.h"
#include "framework/CindervaleGameInternal.h"
#include "filesystem/FileSystemService.h"
#include "framework/FeatureManager.h"
#include "framework/FrameworkScreens.h"
#include "particles/GibParticles.h"
#include "render/Skeleton.h"
#include "ui/Screen.h"
#include "ui/ScreenManager.h"
#include "framework/GameSettings.h"
#include "framework/MirefallowCore.h"
#include "framework/Profile.h"
#include "framework/ProfileManager.h"
#include "player/EnhancementSystem.h"
#include "player/LootManager.h"
#include "player/RoleList.h"
#include "script/LuaManager.h"
#include "stage/Stage.h"
#include "stage/WorldServices.h"
#include "ui/AccountManager.h"
#include "ui/ControlSettings.h"
#include "ui/Localization.h"

extern "C" {
#include <lua.h>
}

namespace {

// The upper bound of SetupPlayers and also the number of players the control settings are prepared
// for.
const int kMaxPlayers = 4;

// The group names in the order Init resolves them.
const char* const kGroupNames[8] = {"PLAYERS",  "PLAYER_FRIENDS", "CONVERTED_ENEMIES", "FIRE",
                                    "GRENADES", "ENEMIES",        "CRITTERS",          "CIVILIANS"};

// May be null when no profile is active, so the callers test it before use.
Profile* ActiveProfile() { return ProfileManager::GetActiveProfile(); }

void RemoveCoopValue() {
    if (Profile* profile = ActiveProfile()) profile->RemoveValue("CURRENT_GAME", "is_coop");
}

void WriteCoopValue() {
    if (Profile* profile = ActiveProfile()) profile->SetValue("CURRENT_GAME", "is_coop", "value", "1");
}

bool ShutdownRequested() { return MirefallowCore::IsShutdownRequested(); }

// Reads a database by path and hands every node of one array to the visitor; the database goes
// back to the cache afterwards.
template <typename Visitor>
void ForEachNode(const char* path, const char* arrayId, Visitor visit) {
    // The database is held just while the visitor runs. A visitor must not keep a node or its
    // texts, since they belong to the database released at the end.
    DMDatabase* database = DataManager::GetDatabase(path);
    if (!database) return;
    DMArray* array = database->GetArray(arrayId);
    // A missing array makes the loop run zero times instead of returning early, so the database is
    // still released.
    for (int i = 0; array && i < array->GetNumberOfNodes(); ++i) {
        if (DMNode* node = array->GetNodeByIndex(i)) visit(node);
    }
    DataManager::ReleaseDatabase(database);
}

// A data file name from a catalogue: relative paths of the game's data only. Catalogues may come
// from mods, and a name with a scheme could reach other file systems (or the network).
const char* DataName(const char* text) {
    // Empty text becomes null like missing text, so the callers need a single test.
    if (!text || !*text) return nullptr;
    if (strstr(text, "://")) {
        VQ_Log(1, "CindervaleGame: data name '%s' refused.", text);
        return nullptr;
    }
    return text;
}

bool IsLuaFunctionRegistered(const char* name) {
    for (int i = 0; i < LuaManager::GetNumberOfFunctions(); ++i) {
        if (strcmp(LuaManager::GetFunctionName(i), name) == 0) return true;
    }
    return false;
}

// The weapon type a weapon pick-up actor hands out, loaded with it.
void LoadRelatedWeaponType(ActorType* type) {
    CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::OfType(type);
    // The result is not used; the call is made so that the weapon type is loaded along with its
    // pick-up.
    if (attributes && attributes->related_weapon.Length()) WeaponType::Get(attributes->related_weapon.Get());
}

// The hero's idle animation is read once so that the first metagame screen finds it cached.
void PreloadIdleAnimation() {
    const char* name = "models/animations/humanoid_rig-humanoid_idle_select1.xml";
    if (!VQ_FileSystem_FileExists(name)) {
        VQ_Log(0, "CindervaleGame: no hero idle animation '%s' to preload.", name);
        return;
    }
    // The animation object itself is not wanted here, so it is destroyed as soon as the load
    // returns.
    SkeletonAnimation::Destroy(SkeletonAnimation::LoadFromFile(name));
}

void ReloadWeaponTuning() {
    LoadExplosiveBulletDamageMultiplier();
    LevelScaling::LoadWeaponTuning();
}

// Lua "IsCurrentControllerTypeGamepad" (player index) -> whether that player last used a gamepad.
int LuaIsCurrentControllerTypeGamepad(lua_State* state) {
    int index = VQS_LuaToInt(state, 1);
    CindervalePlayer* player = GetCindervaleGame().GetPlayer(index);
    // An index without a player answers false to the script instead of failing. The 1 returned
    // below is the number of values left on the Lua stack.
    lua_pushboolean(state, player && player->last_device_kind == 1);
    return 1;
}

}  // namespace

CindervaleGame& GetCindervaleGame() {
    static CindervaleGame game;
    return game;
}

// The sound values repeat the fallbacks in ReadSoundTuning, so sounds played before the first
// level reset have the volumes of a game without such settings; change both places together.
CindervaleGame::CindervaleGame()
    : level_title_duration(4.0f),
      level_title_countdown(0.0f),
      level_run_timer(0.0f),
      sound_propagation_timer(0.0f),
      camera_shake_amount(0.5f),
      apply_loadout_on_spawn(1),
      playing_mod_level(0),
      level_over(0),
      displayed_credits(0),
      level_credits(0),
      level_stat_multipliers{1.0f, 1.0f, 1.0f, 1.0f},
      debug_overlay(0),
      game_mode(0),
      reload_done_sound(nullptr),
      auto_test_variant(0),
      auto_test_end_request(0),
      boss_fight_active(0),
      boss_fight_seen(0),
      boss_bar_alpha(0.0f),
      weapon_containers_opened(0),
      play_time_stored(0),
      exit_started(0),
      players_carried_over(0),
      virtual_controls_feature(false),
      sound_fade_exponent(2.0f),
      sound_volume_explosion(1.0f),
      sound_volume_gunshot(0.5f),
      sound_volume_weapon_reload(0.05f),
      sound_volume_wall_breaking(0.8f),
      groups_resolved(false) {}

CindervaleGame::~CindervaleGame() {
    // The game owns its boss entries and its players: the arrays hold plain pointers, so clearing
    // them without the deletes would leak.
    ClearBosses();
    for (int i = 0; i < players.Count(); ++i) delete players[i];
    players.Clear();
}

// ---- Set-up ----

namespace {
int32_t GameCreditsTotal() { return GetCindervaleGame().GetCreditsTotal(); }
void GameDamageEnemiesByClass(Actor* source, int actorClass, float amount, float probability) {
    GetCindervaleGame().DamageEnemiesByClass(source, actorClass, amount, probability);
}

// What the loot manager asks of the game: the weapon containers, the difficulty, the first hero's
// luck and the game settings.
class GameLootRules : public LootRules {
public:
    int32_t GetWeaponContainersOpened() override { return GetCindervaleGame().GetWeaponContainersOpened(); }
    void CountWeaponContainerOpened() override { GetCindervaleGame().CountWeaponContainerOpened(); }
    float GetCreditDropMultiplier() override {
        const float m = KvornGame::GetDifficultyMultipliers().credit_drop;
        // Zero is accepted here and means no credits drop, while GetDifficultyValue turns a zero
        // for the same multiplier into 1. NaN, infinity and negative values count as 1.
        return isfinite(m) && m >= 0.0f ? m : 1.0f;
    }
    int32_t GetLuckLevel() override {
        GamePlayerRecord record = {};
        // Luck is 0 whenever a link is missing: no first player, no actor yet, no state or no
        // upgrades. Loot can therefore be asked for before the hero has spawned.
        if (!GetCindervaleGame().GetPlayer(0, &record) || !record.actor) return 0;
        CindervaleAIState* state = record.actor->GetCindervaleState();
        const StatLevels* upgrades = state && state->player ? state->player->GetUpgrades() : nullptr;
        return upgrades ? upgrades->crits_level : 0;
    }
    float GetSetting(const char* name, float fallback) override { return GameSettings::GetFloat(name, fallback); }
};
// Has static storage because the loot manager is given its address and uses it after
// InstallLootService has returned.
GameLootRules s_lootRules;
}  // namespace

// The one enhancement system of the run answers the EnhancementManager calls from here on.
void InstallEnhancementSystem() {
    // Static for the same reason: g_enhancement_service keeps its address. Calling this again sets
    // the hooks anew on the same object rather than making a second one.
    static EnhancementSystem system;
    EnhancementSystem::GameHooks hooks;
    hooks.GetCreditsTotal = GameCreditsTotal;
    hooks.DamageEnemiesByClass = GameDamageEnemiesByClass;
    system.SetGameHooks(hooks);
    g_enhancement_service = &system;
}

void InstallLootService() {
    // The rules are set before the service pointer is published, so a caller that comes through
    // the pointer finds them in place.
    LootManager::Get().SetRules(&s_lootRules);
    g_loot_service = &LootManager::Get();
}

void CindervaleGame::Init() {
    // The shutdown is tested again between the long loading steps below, so that closing the game
    // does not wait for the whole load. Such an early return can leave the groups unresolved and
    // the game without players.
    if (ShutdownRequested()) return;
    InstallLootService();
    // Profiles and the screens' Lua are shared with the main thread: the loading thread reaches
    // them only under the engine lock.
    VQ_Threading_AcquireEngineLock();
    LoadCameraShakeAmount();
    CollectLocalizableTexts();
    VQ_Threading_ReleaseEngineLock();

    HudHooks::LoadInventoryIcons();
    // Has to stand before EnhancementManager::Load, whose call is answered by the service
    // installed here.
    InstallEnhancementSystem();
    EnhancementManager::Load();
    // The main thread's frame finds roles (the mission's loadout) meanwhile.
    VQ_Threading_AcquireEngineLock();
    RoleList::Game().Load();
    VQ_Threading_ReleaseEngineLock();
    *CindervaleGameServices::GetShrapnelTypeHolder() = World_GetActorType("actors/projectile-shrapnel.xml");
    GameSettings::Load();
    // The gib system's tuning comes from the settings just read.
    ParticleGibSystem_Get()->Init(GameSettings::GetBool("PARTICLES_COLLIDE_TO_ACTORS", true),
                                  GameSettings::GetFloat("PARTICLES_NUM_MULTIPLIER", 1.0f));
    if (ShutdownRequested()) return;

    // Must keep the order of kGroupNames, because the loop pairs the two by index; swapping two
    // entries here would give both references the wrong group without any message.
    FriendGroupRef* groups[8] = {&players_group,  &player_friends_group, &converted_enemies_group, &fire_group,
                                 &grenades_group, &enemies_group,        &critters_group,          &civilians_group};
    for (int i = 0; i < 8; ++i) {
        FriendGroup* group = FriendGroup::Get(kGroupNames[i]);
        // An undefined group is logged and stored as null, and loading goes on; groups_resolved
        // below therefore says that the lookup was done, not that every name was found.
        if (!group) VQ_Log(1, "CindervaleGame: friend group '%s' is not defined.", kGroupNames[i]);
        groups[i]->Set(group);
    }
    groups_resolved = true;

    VQ_Threading_AcquireEngineLock();
    // Needs the lock because the level reset inside it removes a profile value and fades a
    // component of the Stage screen.
    SetupPlayers(1);
    VQ_Threading_ReleaseEngineLock();

    // The bitmaps fetched here and in the loops below are not kept by this code; the calls are
    // made so that the loading happens now and not when a screen first asks.
    ForEachNode("abilities/abilities.xml", "ABILITIES", [](DMNode* node) {
        if (const char* icon = DataName(node->GetValue("icon"))) World_GetBitmap(icon);
    });
    ForEachNode("enhancements/enhancements.xml", "ENHANCEMENTS", [](DMNode* node) {
        if (const char* icon = DataName(node->GetValue("icon"))) World_GetBitmap(icon);
    });
    if (ShutdownRequested()) return;
    ForEachNode("roles/roles.xml", "ROLES", [](DMNode* node) {
        if (const char* icon = DataName(node->GetValue("icon"))) World_GetBitmap(icon);
        if (const char* actor = DataName(node->GetValue("actor_1"))) World_GetActorType(actor);
        if (const char* actor = DataName(node->GetValue("actor_2"))) World_GetActorType(actor);
    });
    if (ShutdownRequested()) return;
    ForEachNode("weapon_loot.xml", "WEAPON_LOOT", [](DMNode* node) {
        const char* id = DataName(node->GetValue("id"));
        ActorType* type = id ? World_GetActorType(id) : nullptr;
        if (type) LoadRelatedWeaponType(type);
    });
    PreloadIdleAnimation();

    VQ_Threading_AcquireEngineLock();
    // The test keeps a second Init from registering the same function twice.
    if (!IsLuaFunctionRegistered("IsCurrentControllerTypeGamepad"))
        LuaManager::AddLuaFunction("IsCurrentControllerTypeGamepad", LuaIsCurrentControllerTypeGamepad);
    VQ_Threading_ReleaseEngineLock();
    virtual_controls_feature = FeatureManager::ProductFeatureExists("VIRTUAL_CONTROLS");
}

void CindervaleGame::SetupPlayers(int count) {
    // Out-of-range counts are clamped, not refused: -1 gives no players and 6 gives four.
    if (count < 0 || count > kMaxPlayers) {
        VQ_Log(1, "CindervaleGame::SetupPlayers: %d players asked; using %d.", count, count < 0 ? 0 : kMaxPlayers);
        count = count < 0 ? 0 : kMaxPlayers;
    }
    ResetLevelState();
    // Pointers obtained from GetPlayer before this point dangle afterwards, so callers must fetch
    // their players again.
    for (int i = 0; i < players.Count(); ++i) delete players[i];
    players.Clear();
    for (int i = 0; i < count; ++i) players.Add(new CindervalePlayer(i));
    // The reset leaves level_credits alone, so the credits survive a new set of players; the shown
    // number is set equal to them at once.
    displayed_credits = level_credits;

    ControlSettings& controls = ControlSettings::Get();
    // Prepared for the full number of players even when fewer start, because co-op players join
    // later.
    controls.Init(kMaxPlayers);
    // Every device to player 0 (a reset hands all devices to one player and clears the others;
    // co-op players join with their own through AddCoopPlayer).
    controls.ResetDevices(0);
    // Comes after the reset so that what is loaded is not overwritten by it.
    controls.Load();

    reload_done_sound = World_GetSound("sfx/weapons/reload_done");
    ReloadWeaponTuning();
}

// Clears what belongs to one level; the player list and level_credits are kept.
void CindervaleGame::ResetLevelState() {
    level_over = 0;
    exit_started = 0;
    SoundDefinitions::StopTimedLoops();
    level_timeline_event.Set("");
    // Sets the game mode to 0 and removes the co-op value, so SetGameMode or SetAutoTestMode must
    // be called after a reset; a mode chosen before it is lost.
    ClearAutoTestAndCoopValue();
    apply_loadout_on_spawn = 1;
    players_carried_over = 0;
    level_statistics.Reset();
    ClearBosses();
    level_inventory.Clear();
    CindervaleRules::FadeInStageFader();
    level_title_countdown = 0.0f;
    play_time_stored = 0;
    ReadSoundTuning();
}

void CindervaleGame::RemovePlayer(int index) {
    if (index < 0 || index >= players.Count()) return;
    CindervalePlayer* player = players[index];
    // The actor is reached through the player, so it goes first. Indices change with the removal:
    // with three players, index 2 is out of range afterwards, so a loop that removes players has
    // to allow for that.
    CindervaleRules::DeletePlayerActor(player);
    players.RemoveAt(index);
    delete player;
}

CindervalePlayer* CindervaleGame::GetPlayer(int index) const {
    return index >= 0 && index < players.Count() ? players[index] : nullptr;
}

CindervalePlayer* CindervaleGame::GetRandomPlayer() const {
    // Guards the remainder below against a division by zero. The draw comes from rand, the
    // generator that the automatic test runs seed, so an extra call shifts the numbers drawn after
    // it.
    if (players.Count() == 0) return nullptr;
    return players[rand() % players.Count()];
}

bool CindervaleGame::GetPlayer(int index, GamePlayerRecord* out) {
    CindervalePlayer* player = GetPlayer(index);
    // On false the record is left as it was. True does not promise an actor: it may be null while
    // the player has none, as GetLuckLevel allows for.
    if (!player || !out) return false;
    out->actor = player->GetActor();
    out->time_since_death = player->dead_time;
    memcpy(out->death_position, player->death_position, sizeof out->death_position);
    return true;
}

bool CindervaleGame::GetPlayerUpgradeBonuses(Actor* actor, float* healthBonus, float* damageFactor) {
    for (int i = 0; actor && i < players.Count(); ++i) {
        CindervalePlayer* player = players[i];
        if (!player || player->GetActor() != actor) continue;
        const StatLevels* upgrades = player->GetUpgrades();
        // Either output may be null when the caller wants just the other; when no player owns the
        // actor, neither is written.
        if (healthBonus) *healthBonus = upgrades->health_increase;
        if (damageFactor) *damageFactor = upgrades->damage_multiplier;
        return true;
    }
    return false;
}

// ---- Game mode ----

void CindervaleGame::SetGameMode(int32_t mode) {
    auto_test_variant = 0;
    game_mode = mode;
    RemoveCoopValue();
    // Mode 1 is the co-op mode. It is recorded by the presence of the profile value, so the value
    // is removed first and written again for this mode alone.
    if (mode == 1) WriteCoopValue();
}

void CindervaleGame::SetAutoTestMode(bool flag) {
    // Mode 2 marks the automatic test; the flag picks between its two variants, and both leave the
    // co-op value removed.
    game_mode = 2;
    RemoveCoopValue();
    auto_test_variant = flag ? 1 : 0;
}

void CindervaleGame::ClearAutoTestAndCoopValue() {
    auto_test_variant = 0;
    game_mode = 0;
    RemoveCoopValue();
}

// ---- Credits ----

void CindervaleGame::AddCredits(int32_t amount) {
    // Spending does not lower the statistic. With 100 credits, adding -150 leaves creditsCollected
    // unchanged and level_credits at 0, as the balance never goes negative here.
    if (amount > 0)
        level_statistics.creditsCollected = CindervaleRules::SaturatingAdd(level_statistics.creditsCollected, amount);
    int32_t total = CindervaleRules::SaturatingAdd(level_credits, amount);
    level_credits = total < 0 ? 0 : total;
}

// ---- Keycards ----

void CindervaleGame::AddKeycard(int kind) { level_inventory.AddKeycard(kind); }
bool CindervaleGame::HasKeycards(int kind, int count) { return level_inventory.HasKeycards(kind, count); }
bool CindervaleGame::UseKeycards(int kind, int count) { return level_inventory.UseKeycards(kind, count); }
void CindervaleGame::MarkDoorPermaOpened(Actor* door, int colour, Actor* user) {
    MissionHooks::MarkDoorPermaOpened(door, colour, user);
}
bool CindervaleGame::IsCollectibleFound(const char* id) { return id && MissionHooks::IsCollectibleFound(id); }
void CindervaleGame::DrawKeycards(UIComp* component, float alpha) {
    HudHooks::DrawInventory(&level_inventory, component, alpha);
}

// ---- Camera shake ----

void CindervaleGame::LoadCameraShakeAmount() {
    Profile* profile = ActiveProfile();
    const char* text = profile ? profile->GetValue("!INFO", "cam_shake_amount", "value") : nullptr;
    // A profile without the value gets the default written and saved at once; without a profile
    // the default is just used.
    if (!text) {
        camera_shake_amount = 0.5f;
        if (profile) {
            profile->SetValue("!INFO", "cam_shake_amount", "value", "0.5");
            ProfileManager::SaveAllProfiles();
        }
        return;
    }
    // A bad text is replaced in memory and logged, but the profile keeps it until
    // SaveCameraShakeAmount runs.
    camera_shake_amount = CindervaleRules::ReadClampedFloat(text, "cam_shake_amount", 0.0f, 1.0f, 0.5f);
}

void CindervaleGame::SetCameraShakeAmount(float value) {
    // 1.7 becomes 1 and -0.2 becomes 0, while NaN and infinity give the default 0.5. The profile
    // is not touched, so a screen can try values out and save once.
    camera_shake_amount = isfinite(value) ? (value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value) : 0.5f;
}

void CindervaleGame::SaveCameraShakeAmount() {
    Profile* profile = ActiveProfile();
    if (!profile) return;
    profile->SetValueFormatted("!INFO", "cam_shake_amount", "value", "%.2f", camera_shake_amount);
    ProfileManager::SaveAllProfiles();
}

// ---- Difficulty ----

float CindervaleGame::GetDifficultyValue(const char* name) {
    if (!name) return 1.0f;
    const DifficultyMultipliers m = KvornGame::GetDifficultyMultipliers();
    struct Entry {
        const char* name;
        float value;
    };
    // The difficulty file's attribute names; the enemy health bars ask by "enemy_health_multiplier".
    const Entry entries[] = {
        {"enemy_hp_multiplier", m.enemy_max_health},       {"enemy_health_multiplier", m.enemy_max_health},
        {"enemy_damage_multiplier", m.enemy_damage},       {"enemy_move_speed_multiplier", m.enemy_speed},
        {"enemy_fire_rate_multiplier", m.enemy_fire_rate}, {"enemy_reaction_time_multiplier", m.enemy_reaction_time},
        {"game_speed_multiplier", m.game_speed},           {"credit_drop_multiplier", m.credit_drop}};
    for (const Entry& e : entries) {
        if (strcmp(e.name, name) != 0) continue;
        // The mission rules check the file; a value that still is no positive number is no multiplier.
        return isfinite(e.value) && e.value > 0.0f ? e.value : 1.0f;
    }
    // One message for the whole process, whichever name is unknown, since this may be asked again
    // and again. The atomic exchange lets one thread alone see false, and %.64s limits how much of
    // the name is logged.
    static std::atomic<bool> reported{false};
    if (!reported.exchange(true)) VQ_Log(1, "No difficulty value '%.64s'; 1 is used.", name);
    return 1.0f;
}

// ---- Other ----

void CindervaleGame::SetPlayingModLevel(bool flag) {
    // The profiles are read again just on the change from a mod level to none; repeated calls with
    // false do not reload them.
    if (playing_mod_level && !flag) ProfileManager::LoadAllProfiles();
    playing_mod_level = flag ? 1 : 0;
}

void CindervaleGame::ReloadGameData() {
    EnhancementManager::Load();
    // The reload replaces every role: the players take theirs again by id (none when it is gone).
    std::vector<std::string> roleIds(players.Count());
    for (int i = 0; i < players.Count(); ++i)
        if (players[i]->role) roleIds[i] = players[i]->role->id;
    // The ids were copied into strings before this call because the old role objects, and the
    // pointers to them held by the players, do not outlive it.
    RoleList::Game().Load();
    for (int i = 0; i < players.Count(); ++i)
        players[i]->role = roleIds[i].empty() ? nullptr : RoleList::Game().FindRole(roleIds[i].c_str());
}

void CindervaleGame::ResetRichPresence() { SetRichPresence("Default"); }

float CindervaleGame::GetGameSetting(const char* name, float fallback) {
    return GameSettings::GetFloat(name, fallback);
}

bool CindervaleGame::GetGameSettingFlag(const char* name, bool fallback) {
    return GameSettings::GetBool(name, fallback);
}

void CindervaleGame::ChangeStatistic(const char* name, int32_t delta) {
    // Without an active profile the change is dropped, not saved up for later.
    if (Profile* profile = ActiveProfile()) profile->ChangeStatistic(name, delta);
}

// Runs at each level reset, so sound settings that were loaded again take effect with the next
// level.
void CindervaleGame::ReadSoundTuning() {
    sound_fade_exponent = GameSettings::GetFloat("SOUND_FADE_EXPONENT", 2.0f);
    sound_volume_explosion = GameSettings::GetFloat("SOUND_VOLUME_EXPLOSION", 1.0f);
    sound_volume_gunshot = GameSettings::GetFloat("SOUND_VOLUME_GUNSHOT", 0.5f);
    sound_volume_weapon_reload = GameSettings::GetFloat("SOUND_VOLUME_WEAPON_RELOAD", 0.05f);
    sound_volume_wall_breaking = GameSettings::GetFloat("SOUND_VOLUME_WALL_BREAKING", 0.8f);
}

void CindervaleGame::ClearBosses() {
    boss_fight_active = 0;
    boss_fight_seen = 0;
    boss_bar_alpha = 0.0f;
    // The entries are owned through plain pointers and deleted one by one; other code must not
    // hold on to an entry across a level reset.
    for (int i = 0; i < boss_entries.Count(); ++i) delete boss_entries[i];
    boss_entries.Clear();
    boss_ids.Clear();
}

// ---- Helpers shared by the rules' files ----

namespace CindervaleRules {

int32_t SaturatingAdd(int32_t a, int32_t b) {
    // Widened to 64 bits first, because overflow of a signed 32-bit sum is undefined. 2147483000
    // plus 1000 gives 2147483647 instead of a negative number.
    int64_t sum = (int64_t)a + (int64_t)b;
    if (sum > INT32_MAX) return INT32_MAX;
    if (sum < INT32_MIN) return INT32_MIN;
    return (int32_t)sum;
}

float ReadClampedFloat(const char* text, const char* name, float low, float high, float fallback) {
    char* end = nullptr;
    double value = text ? strtod(text, &end) : NAN;
    // With the range 0 to 1 and the fallback 0.5, "1.7" gives 1, "-2" gives 0, and "abc", "inf" or
    // a null text give 0.5. Text behind a number is ignored, so "0.3x" is read as 0.3.
    bool number = text && end != text && isfinite(value);
    if (number && value >= low && value <= high) return (float)value;
    float result = !number ? fallback : (value < low ? low : high);
    VQ_Log(1, "CindervaleGame: %s '%s' is out of range; using %g.", name ? name : "value", text ? text : "",
           (double)result);
    return result;
}

void FadeInStageFader() {
    Screen* screen = Screen::FindScreen("Stage");
    // Before the Stage screen exists there is nothing to fade, so a missing screen or component is
    // passed over quietly; the first SetupPlayers may run that early.
    UIComp* fader = screen ? screen->GetComp("fader") : nullptr;
    if (fader) ScreenManager::SetCompFading(fader, false, true);
}

void DeletePlayerActor(CindervalePlayer* player) {
    Actor* actor = player ? player->GetActor() : nullptr;
    Stage* stage = Stage::Get();
    // Without a stage the actor is not deleted, but the player's reference is cleared either way,
    // so the player does not go on naming an actor that is gone.
    if (actor && stage) stage->DeleteStageObject(actor);
    if (player) player->actor.Clear();
}

bool IsStageScreenOnTop() {
    const char* top = ScreenManager::PeekScreenName(0);
    // No name at the top counts as not being on the stage, and strcmp is not reached with null.
    return top && strcmp(top, "Stage") == 0;
}

}  // namespace CindervaleRules
