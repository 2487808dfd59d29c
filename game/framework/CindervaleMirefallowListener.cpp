/*
 * Gives the framework the game's own assets, AI types and stage data handling. The asset tables
 * below serve both the loading methods and the name lists, so an entry added to a table is loaded
 * and listed alike. RegisterActorAIs hands the props and devices a table of plain functions that
 * reach screens, the timeline, the player record and the mission goals, then fills the AI registry
 * by name. InitGame sets the shared bitmap pointers before it starts the game rules. The custom
 * data and stage methods pass their arguments on to global functions of the same name.
 */
#include "framework/CindervaleMirefallowListener.h"

#include <atomic>
#include <cmath>
#include <iterator>

#include "framework/HudHooks.h"
#include "framework/MissionHooks.h"
#include "actors/MissionRules.h"
#include "actors/Actor.h"
#include "actors/ActorAI.h"
#include "actors/ActorRenderer.h"
#include "actors/CindervaleAIState.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/CombatServices.h"
#include "ai/ActorAITrafficSpawner.h"
#include "ai/BehaviourAIs.h"
#include "ai/DeviceServices.h"
#include "core/Log.h"
#include "framework/CindervaleGame.h"
#include "framework/GameRulesCalls.h"
#include "framework/GameScriptFunctions.h"
#include "framework/MirefallowCore.h"
#include "framework/MissionDetails.h"
#include "player/AbilityDefinition.h"
#include "player/SpecialAbility.h"
#include "player/CindervalePlayer.h"
#include "particles/LaneBitmaps.h"
#include "particles/Particle.h"
#include "particles/ParticleCurves.h"
#include "stage/Stage.h"
#include "framework/Timeline.h"
#include "player/ActorAIAutoPlayer.h"
#include "player/ActorAIPlayerControlled.h"
#include "ui/Screen.h"
#include "ui/ScreenManager.h"

vq_bitmap_t* g_firefly_glow_bitmap = nullptr;
vq_bitmap_t* g_firefly_streak_bitmap = nullptr;
vq_bitmap_t* g_grey_bitmap = nullptr;

namespace {

// Asset groups of the game, in preload order; a shutdown request stops between groups.
const char* const kBitmapGroups[][12] = {
    {"blood/blood-drop2-01.png", "fxs/flare.png", "fxs/sparkline.png", "ui/gfx/enemy_health_empty.png",
     "ui/gfx/enemy_health_full.png", "ui/gfx/reload_pie.png", "ui/gfx/stun_ring.png"},
    {"ui/gfx/reload_empty.png", "ui/gfx/reload_full.png", "ui/gfx/ninepatch.png", "ui/gfx/cyan_marker.png",
     "ui/gfx/lit_ball.png", "ui/gfx/dark_ball.png", "ui/gfx/segment.png"},
    {"ui/gfx/ability-meter-empty.png", "ui/gfx/ability-meter-full.png", "ui/gfx/ability-dot.png",
     "ui/gfx/ability-dot-large.png", "ui/gfx/med_ball.png", "ui/gfx/laser.png", "ui/gfx/dot.png"},
    {"ui/gfx/boss_health_empty.png", "ui/gfx/boss_health_full.png", "ui/gfx/boss_health_marker.png",
     "ui/gfx/grey_filled.png", "ui/gfx/hurt.png", "ui/gfx/heal.png", "ui/gfx/laser-burn.png",
     "ui/gfx/burning_laser.png", "ui/gfx/wave.png", "ui/gfx/lit_key.png", "ui/gfx/unlit_key.png"},
};

// InitGame reads these by index: 0 is the glow, 1 the streak and 2 the grey bitmap. Reordering the
// table without changing InitGame would swap the pictures.
const char* const kSharedBitmaps[] = {"fxs/firefly_glow.png", "fxs/firefly_streak.png", "ui/gfx/grey.png"};

const char* const kSounds[] = {
    "sfx/stun-pulse-charge",    "sfx/stun_pulse",          "sfx/emp_pulse",           "sfx/drain",  "sfx/spawn_loot",
    "sfx/weapons/shock_hit_01", "sfx/counter_done_record", "sfx/counter_done_normal", "sfx/counter"};

// These flags belong to the process and not to a listener object, so repeating a registration or a
// load does not log its notice again.
std::atomic<bool> s_aisReported{false};
std::atomic<bool> s_assetGroupsReported{false};

// The exchange sets the flag and returns its earlier value in one atomic step. If two threads
// arrive together, just one of them sees false and writes the text.
void ReportOnce(std::atomic<bool>* reported, const char* text) {
    if (!reported->exchange(true)) VQ_Log(0, "%s", text);
}

}  // namespace

// Puts the three shared bitmaps first and then the groups in table order: 3 + 32 names with the
// present tables. It loads nothing, so it can be called before the assets are there.
std::vector<const char*> CindervaleMirefallowListener::GetBitmapNames() {
    std::vector<const char*> names(std::begin(kSharedBitmaps), std::end(kSharedBitmaps));
    for (const auto& group : kBitmapGroups) {
        for (const char* name : group) {
            // A row has 12 slots and the unfilled ones are null. The first group names seven
            // files, so its last five slots are passed over here.
            if (name) names.push_back(name);
        }
    }
    return names;
}

std::vector<const char*> CindervaleMirefallowListener::GetSoundNames() {
    return std::vector<const char*>(std::begin(kSounds), std::end(kSounds));
}

void CindervaleMirefallowListener::RegisterScriptFunctions() { RegisterGameScriptFunctions(); }

namespace {

// The screens and the timeline as the props and devices reach them.
bool DeviceHasScreen(const char* name) { return Screen::FindScreen(name) != nullptr; }
// A missing screen is passed over without a log line here, unlike in the object and push variants
// below, which go through DeviceScreen.
void DeviceScreenMessage(const char* name, const char* key, const char* value) {
    if (Screen* screen = Screen::FindScreen(name)) ScreenManager::SendScreenMessage(nullptr, screen, key, value);
}
// The generator console's "Hacks" comes with the template screens: a missing screen is reported once.
std::atomic<bool> s_deviceScreenReported{false};
// The flag is shared by all names: once one missing screen has been reported, a later miss returns
// null silently, even for a different name. Callers must test the result.
Screen* DeviceScreen(const char* name) {
    Screen* screen = Screen::FindScreen(name);
    if (!screen)
        ReportOnce(&s_deviceScreenReported,
                   "CindervaleMirefallowListener: a device asked for a screen the game "
                   "does not have yet; nothing is shown.");
    return screen;
}
void DeviceScreenObject(const char* name, const char* key, void* object) {
    if (Screen* screen = DeviceScreen(name)) ScreenManager::SendScreenObject(screen, key, object);
}
void DevicePushScreen(const char* name) {
    if (Screen* screen = DeviceScreen(name)) ScreenManager::PushScreen(screen, 0);
}
void DeviceEndTimelineEvent() { Timeline::EndCurrentEvent(); }
// Turns a multiplier into the part above one: 1.25 becomes a bonus of 0.25, and 1 becomes 0.
float DeviceExplosivesDamageBonus(Actor* player) { return SpecialAbility::ExplosivesDamageMultiplierOf(player) - 1.0f; }

// A weapon pick-up goes to the player record behind the actor (actors without one take nothing).
void DevicePickUpWeapon(Actor* player, WeaponType* type, float ammunition, const StatPoints* stats) {
    CindervaleAIState* state = player ? player->GetCindervaleState() : nullptr;
    if (!state || !state->player || !type) return;
    // The fraction is cut off, so 12.9 gives 12. NaN, infinity, negative amounts and amounts from
    // one million up become -1. The tests come before the cast because converting a float that
    // does not fit an int is undefined behaviour.
    int clip = std::isfinite(ammunition) && ammunition >= 0.0f && ammunition < 1e6f ? (int)ammunition : -1;
    state->player->PickUpWeapon(type, stats, clip);
}
// A found collectible's icon rises from it: white, 0.7 of the item's size, on the particles' usual
// size and alpha curves.
void DeviceSpawnRisingIcon(Actor* item, vq_bitmap_t* icon) {
    if (!item || !item->stage || !icon) return;
    float p[3];
    item->GetWorldPosition(p);
    BitmapParticle* particle =
        item->stage->particles.SpawnBitmapParticle(2.5f, icon, p[0], p[1], p[2], 0.0f, 0.0f, -500.0f);
    if (!particle) return;
    // The icon follows the item's scale in the world: a scale of 2 gives a size of 1.4.
    particle->size = 0.7f * item->transform.node.GetWorldScale();
    for (float& c : particle->colour) c = 1.0f;
    particle->size_curve = GetDefaultCurve(DEFAULT_CURVE_GROW);
    particle->alpha_curve = GetDefaultCurve(DEFAULT_CURVE_FLASH);
    particle->dampening = 0.05f;
}
void DeviceCollectibleFound(const char* id, const char* name) {
    // The id is what gets recorded, so an item without one is ignored altogether. The name merely
    // decides whether the notice appears; its text is not shown.
    if (!id || !*id) return;
    MissionHooks::SetCollectibleFound(id);
    if (name && *name) MissionRules::AddNotification(0, "Collectible Found!", false);  // kind 0: good news
}

// A device a hero hacked, defused or used counts toward the mission's goals.
void DeviceTargetCompleted(Actor* target, Actor*) { MissionHooks::OnTargetCompleted(target); }
void DeviceCollectTargetUsed(Actor* target, Actor*) { MissionHooks::OnCollectTargetUsed(target); }

// The player record behind a hero's actor, or null.
CindervalePlayer* PlayerOf(Actor* actor) {
    CindervaleAIState* state = actor ? actor->GetCindervaleState() : nullptr;
    return state ? state->player : nullptr;
}
// The hacking ability is the first flag of the player's role level record.
bool DeviceHasHackingTool(Actor* actor) {
    // An actor with no player record behind it counts as having no tool.
    CindervalePlayer* player = PlayerOf(actor);
    return player && player->GetRoleLevel()->hacking_tool;
}
void DeviceGivePlayerControl(Actor* actor) {
    if (CindervalePlayer* player = PlayerOf(actor)) player->SetControlEnabled(true);
}
void DeviceCountWeaponContainer() { GetCindervaleGame().CountWeaponContainerOpened(); }
bool DeviceAutoTestRunWithoutFlag() { return GetCindervaleGame().IsAutoTestRunWithoutFlag(); }
// Heals go through the player record (capped, with its popup; a negative amount hurts).
void HealThroughPlayerRecord(Actor* actor, float amount) {
    if (CindervalePlayer* player = PlayerOf(actor)) player->Heal(true, true, amount);
}

}  // namespace

// Installs the device callbacks and hooks first and the AI prototypes after them. The two player
// prototypes have their own registration calls ahead of the table loop, so if the table also names
// one of them, the loop finds it already registered.
void CindervaleMirefallowListener::RegisterActorAIs() {
    DeviceServices services;
    services.HasScreen = DeviceHasScreen;
    services.SendScreenMessage = DeviceScreenMessage;
    services.SendScreenObject = DeviceScreenObject;
    services.PushScreen = DevicePushScreen;
    services.EndTimelineEvent = DeviceEndTimelineEvent;
    services.ExplosivesDamageBonus = DeviceExplosivesDamageBonus;
    services.PickUpWeapon = DevicePickUpWeapon;
    services.OnCollectibleFound = DeviceCollectibleFound;
    services.SpawnRisingIcon = DeviceSpawnRisingIcon;
    services.HasHackingTool = DeviceHasHackingTool;
    services.GivePlayerControl = DeviceGivePlayerControl;
    services.CountWeaponContainerOpened = DeviceCountWeaponContainer;
    services.IsAutoTestRunWithoutFlag = DeviceAutoTestRunWithoutFlag;
    services.OnTargetCompleted = DeviceTargetCompleted;
    services.OnCollectTargetUsed = DeviceCollectTargetUsed;
    DeviceServices::Install(&services);
    CindervaleGameServices::SetPlayerHealHook(HealThroughPlayerRecord);
    ActorAIPlayerControlled::RegisterPrototype();
    ActorAIAutoPlayer::RegisterPrototype();
    ActorAITrafficSpawner::SetBitmapSpawn(SpawnLaneBitmap);
    // The game's AI table in order; rows whose behaviour is not in the game yet are left out.
    int missing = 0;
    for (int i = 0; i < GetBehaviourAINameCount(); ++i) {
        const char* name = GetBehaviourAIName(i);
        // A name that is already registered keeps its prototype, which also lets this method run
        // again without adding a second one for that row. Such a row does not count as missing.
        if (ActorAI::FindByName(name)) continue;
        if (ActorAI* ai = CreateBehaviourAI(name))
            ActorAI::Register(ai);
        else
            ++missing;
    }
    // One line covers however many rows had no behaviour, and the flag keeps later runs quiet.
    if (missing > 0)
        ReportOnce(&s_aisReported,
                   "CindervaleMirefallowListener: the game's AI types come with their behaviours; the ones not in "
                   "the game yet are not registered.");
    // Looked up after the loop, because the loop may be what registers this prototype. The pointer
    // stays null if no such type was registered.
    humanoid_ = ActorAI::FindByName("Humanoid");
}

// The leading :: in the body selects the global function. Without it the name would resolve to
// this method, which would then call itself without end. The other forwarding methods that share a
// name with their target need it for the same reason.
void CindervaleMirefallowListener::ReadActorCustomData(ActorType* type, DMDatabase* database) {
    ::ReadActorCustomData(type, database);
}

void CindervaleMirefallowListener::FreeActorCustomData(ActorType* type) { ::FreeActorCustomData(type); }

void CindervaleMirefallowListener::RegisterActorRenderers() { ActorRenderer::RegisterGameRenderers(); }

// The bitmaps and g_cindervale_game are set before Init runs, so code reached from Init already
// finds them in place. The indices follow the order of kSharedBitmaps.
void CindervaleMirefallowListener::InitGame() {
    g_firefly_glow_bitmap = World_GetBitmap(kSharedBitmaps[0]);
    g_firefly_streak_bitmap = World_GetBitmap(kSharedBitmaps[1]);
    g_grey_bitmap = World_GetBitmap(kSharedBitmaps[2]);
    g_cindervale_game = &GetCindervaleGame();
    GetCindervaleGame().Init();
}

// Each lookup result is stored untested, so the held count follows the tables and not the success
// of the loads. A complete run with the present tables adds 32 bitmaps and 9 sounds, 41 entries in
// all. The shared bitmaps are not among them, since InitGame fetches those.
void CindervaleMirefallowListener::LoadAssets() {
    for (const auto& group : kBitmapGroups) {
        // Leaving here also skips the ability assets, the sounds and the HUD resources. What was
        // already loaded stays in the held lists.
        if (MirefallowCore::IsShutdownRequested()) return;
        for (const char* name : group) {
            if (name) held_bitmaps_.push_back(World_GetBitmap(name));
        }
    }
    // Asked once more after the last group, because the remaining steps of this method have no
    // check between them.
    if (MirefallowCore::IsShutdownRequested()) return;
    PreloadAbilityAssets();
    ReportOnce(&s_assetGroupsReported,
               "CindervaleMirefallowListener: keycard and companion actor types, the number font, the interaction "
               "effects and the HUD's assets are preloaded once their subsystems exist.");
    for (const char* name : kSounds) held_sounds_.push_back(World_GetSound(name));
    HudHooks::LoadResources();
}

void CindervaleMirefallowListener::WriteStageInfo(Stage* stage, TextBuffer* text) { ::WriteStageInfo(stage, text); }

void CindervaleMirefallowListener::ReadStageInfo(Stage* stage, DMDatabase* database) {
    ::ReadStageInfo(stage, database);
}

void CindervaleMirefallowListener::ReadStageKeyValues(Stage* stage, DMDatabase* database) {
    ::ReadStageKeyValues(stage, database);
}
