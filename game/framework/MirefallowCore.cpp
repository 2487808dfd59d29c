/*
 * Brings the game framework up and takes it down, keeping the shared state in one static object
 * that the class's static methods and the Lua callbacks use. InitGame builds in dependency order:
 * settings, stage, type hooks, task queue, scripts, then renderers, AIs and tilesets; only then
 * does StartGame raise the flag that lets Update and Draw work. Between steps it polls for a
 * shutdown and returns early. ShutdownGame first waits out the loading task, then frees users
 * before what they point at. The methods that open an editor screen send it its data before
 * pushing it.
 */
#include "framework/MirefallowCore.h"
#include "framework/ModManager.h"

#include <lua5.1/lua.hpp>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <string>
#include <vector>

#include "actors/EnhancementCatalogue.h"
#include "actors/ActorAI.h"
#include "actors/ActorRenderer.h"
#include "actors/ActorType.h"
#include "actors/WeaponType.h"
#include "actors/FriendGroup.h"
#include "actors/PhysicsMaterial.h"
#include "ai/ActorAIBullet.h"
#include "ai/BehaviourAIs.h"
#include "core/CoreServices.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "core/vq_api.h"
#include "filesystem/FileSystemService.h"
#include "framework/FeatureManager.h"
#include "framework/FrameworkScreens.h"
#include "framework/GameManager.h"
#include "framework/MF_Console.h"
#include "framework/MirefallowTaskQueue.h"
#include "particles/GibParticles.h"
#include "script/LuaManager.h"
#include "script/LuaScriptInterface.h"
#include "script/ScriptPaths.h"
#include "render/UIRenderHooks.h"
#include "particles/ParticleEffectLibrary.h"
#include "render/stage/StageWorldRendering.h"
#include "stage/GroundDecals.h"
#include "stage/GroundTile.h"
#include "stage/KeyValueStore.h"
#include "stage/ParticleSystem.h"
#include "stage/Stage.h"
#include "stage/StageObjectPools.h"
#include "stage/StageScriptFunctions.h"
#include "stage/WallTiles.h"
#include "stage/WorldServices.h"
#include "ui/Screen.h"
#include "ui/ScreenManager.h"
#include "ui/components/UICompListbox.h"

namespace {

// The pointers are null until start-up sets them; stage, game_vm and active_listener are null
// again after a ShutdownGame that ran to its end.
struct CoreState {
    // Raised by StartGame, so a start-up stopped at a checkpoint leaves it false, and Update and
    // Draw do nothing.
    bool initialized = false;
    bool engine_assets_loaded = false;
    Stage* stage = nullptr;
    // One of the listeners, or null. Change it through PublishActive, which keeps the global copy
    // equal.
    MirefallowListener* active_listener = nullptr;
    std::vector<MirefallowListener*> listeners;
    HSQUIRRELVM game_vm = nullptr;
    MirefallowTaskQueue task_queue;
    MF_Console console;
    vq_bitmap_t* white_light = nullptr;
    // At exit only the list goes: ShutdownGame deletes the listeners, unless a loading task still
    // uses them.
};

CoreState s_core;
bool (*s_shutdownQuery)() = nullptr;
std::string s_autoexecPath = "autoexec.nut";

KeyValueStore* Settings() { return EngineSettings::Get(); }
void SetBool(const char* name, bool on) { Settings()->SetBoolean(name, on); }
void SetInt(const char* name, int32_t value) { Settings()->SetInteger(name, value); }

// Adjustments 1-3 after registration: mobile, the always-off set, the view distance.
void AdjustSettings() {
    if (VQ_HasFeature("MOBILE")) {
        SetBool("draw_enhancements_in_game_screen", false);
        SetBool("reduce_amount_of_clutter_actors", true);
    }
    // These go off on every device first; ApplyDeviceLevel may turn some back on, as it does
    // draw_bloom_filter at level 2.
    for (const char* name : {"draw_bloom_filter", "antialias_fxaa", "draw_film_grain", "draw_reflections",
                             "blurred_reflections", "particles_collide_against_actors"})
        SetBool(name, false);
    SetBool("ui_blurs_for_low_perf", true);
    // The larger distance is asked for first, so a product with both features gets 0.9 and one
    // with neither keeps 0.7.
    float distance = 0.7f;
    if (FeatureManager::ProductFeatureExists("CAMERA_VIEW_DISTANCE_090"))
        distance = 0.9f;
    else if (FeatureManager::ProductFeatureExists("CAMERA_VIEW_DISTANCE_080"))
        distance = 0.8f;
    Settings()->SetFloat("camera_view_distance_multiplier", distance);
}

// Expects 0 to 2; the caller keeps -1 out, since it would count as neither low nor high and act
// like level 1. Some names are written more than once and the last write wins, so the order of the
// blocks matters.
void ApplyDeviceLevel(int level) {
    SetBool("mobile_30fps_mode", false);
    SetBool("leave_actor_decals", true);
    bool low = level == 0, high = level == 2;
    SetInt("floor_texture_size_divisor", high ? 1 : 2);
    SetInt("floor_texture_max_size", low ? 2048 : 0);
    SetBool("draw_bloom_filter", high);
    SetBool("high_quality_bloom", high);
    SetBool("high_quality_reflections", false);
    // Level 0 leaves the glow pass at whatever the earlier settings gave it.
    if (!low) SetBool("draw_glow_pass", true);
    if (high) {
        SetBool("draw_reflections", true);
        SetBool("blurred_reflections", true);
    }
    SetBool("render_in_full_resolution", !low);
    // This and the next line replace the values written at the top: actor decals stay only at
    // level 2, and the level itself asks for the 30 fps mode only at 0.
    SetBool("leave_actor_decals", high);
    SetBool("mobile_30fps_mode", low);
    if (low) {
        SetBool("draw_decals", true);
        SetBool("particles_collide_against_actors", false);
        SetBool("draw_shadows", false);
        SetBool("show_low_performance_warning", true);
    }
    // Comes last so that it overrules the level: a mobile device at level 2 keeps bloom and full
    // resolution, but loses the reflections and high-quality bloom just turned on and gets the 30
    // fps mode.
    if (VQ_HasFeature("MOBILE")) {
        SetBool("mobile_30fps_mode", true);
        for (const char* name :
             {"draw_reflections", "antialias_fxaa", "high_quality_bloom", "high_quality_reflections"})
            SetBool(name, false);
    }
}

// The editor's sub-screens live in game_editor, above this library: they are reached by name, and
// a build without them reports each missing one once.
bool EditorScreenAvailable(const char* name) {
    if (Screen::FindScreen(name)) return true;
    // Gains one entry for each missing name and lasts as long as the process, so a second request
    // for the same name returns false without another log line.
    static std::vector<std::string> reported;
    for (const std::string& done : reported)
        if (done == name) return false;
    reported.push_back(name);
    VQ_Log(1, "Editor screen '%s' is not available.", name);
    return false;
}

}  // namespace

// Works in layers, each overwriting the one before. For "iPad8,1" the number is 81 and the level
// 2, so the bloom filter that AdjustSettings turned off comes back on.
void MirefallowCore::RegisterEngineSettings() {
    EngineSettings::Reset();
    AdjustSettings();
    // Without the engine interface, its extension call or a model text, the settings stay as
    // AdjustSettings left them. A model of no listed family, level -1, ends the same way.
    const char* model = vq && vq->CallExtension ? vq->CallExtension("PlatformInfo", "DeviceModel") : nullptr;
    if (!model) return;
    int level = MirefallowCore::QualityLevelOfModel(model);
    if (level >= 0) ApplyDeviceLevel(level);
}

namespace {

// The name comes from a script, so it has to pass the path check before it is used; a refused name
// leaves the current screen alone.
int L_LoadAndPlayStage(lua_State* L) {
    const char* name = VQS_LuaArgText(L, 1);
    if (!VQS_CheckScriptPath(name)) return 0;
    // Sent before the switch, so that LoadingStage already has the stage name when it becomes the
    // current screen.
    FrameworkScreens::SendScreenMessage("LoadingStage", "Stage", name);
    FrameworkScreens::SwitchScreen("LoadingStage");
    return 0;
}

// InitGameLevel gets this fixed word where the loading task passes a stage name. The call is made
// directly on the calling thread, not through the task queue.
int L_QuickStageRestart(lua_State*) {
    GameManager::InitGameLevel("SetStageFromTopUndoState");
    return 0;
}

// Gives the script an empty string while there is no stage. lua_pushstring copies the text, so the
// script's value does not depend on the stage afterwards.
int L_GetStageFilename(lua_State* L) {
    lua_pushstring(L, s_core.stage ? s_core.stage->file_name.Get() : "");
    return 1;
}

void RegisterDefaultRenderers() {
    ActorRenderer::RegisterBuiltIns();  // "Default", "Bitmap", "Model", "SkinnedModel", "ModelWater"
    ActorPropRenderer::RegisterBuiltIns();
}

void RegisterDefaultAIs() {
    ActorAI::RegisterBuiltIns();  // "Null"
    ActorAI::Register(new ActorAIBullet());
    RegisterSceneryAIs();
}

// Steps 11-16: the listeners' registrations between the core's own.
bool RegisterTypes() {
    // Each listener adds its script functions, but only the active one registers actor actions,
    // renderers and AIs. A different listener must therefore be made active before InitGame gets
    // here.
    for (MirefallowListener* listener : s_core.listeners) listener->RegisterScriptFunctions();
    RegisterBuiltInActorActions();
    if (s_core.active_listener) s_core.active_listener->RegisterActorActions();
    MirefallowCore::RegisterActorPrototypes();
    GroundDecalNodePool::Init();
    FriendGroup::LoadAll();
    // False makes InitGame skip StartGame, so the core stays uninitialised.
    if (MirefallowCore::IsShutdownRequested()) return false;
    WallTilesets::LoadAll();
    return true;
}

// The Squirrel machine is created early because the autoexec script runs in it. The listeners'
// InitGame comes in between, so autoexec finds their set-up done.
void StartGame() {
    s_core.initialized = true;
    s_core.game_vm = SquirrelManager::CreateVM();
    s_core.stage->Init(16, 10, 60);
    GameManager::LoadGameImplementation("Stage");
    for (MirefallowListener* listener : s_core.listeners) {
        // Asked before each listener, so a shutdown waits for at most the one InitGame already
        // running.
        if (MirefallowCore::IsShutdownRequested()) break;
        listener->InitGame();
    }
    // The script is optional: a missing file is passed over without a message.
    if (VQ_FileSystem_FileExists(s_autoexecPath.c_str()))
        SquirrelManager::ExecFile(s_core.game_vm, s_autoexecPath.c_str());
    // Mods' Squirrel scripts found at start-up run once the game's own autoexec has set it up.
    ModManager::RunWaitingSquirrelScripts();
}

// The active listener is held twice, in s_core and in a global, and both must agree, so set it
// only through here. Null clears both.
void PublishActive(MirefallowListener* listener) {
    s_core.active_listener = listener;
    g_mirefallow_listener = listener;
}

}  // namespace

// Without an active listener this still works and leaves just the core's own renderers and AIs.
void MirefallowCore::RegisterActorPrototypes() {
    RegisterDefaultRenderers();
    if (s_core.active_listener) s_core.active_listener->RegisterActorRenderers();
    RegisterDefaultAIs();
    if (s_core.active_listener) s_core.active_listener->RegisterActorAIs();
}

// Takes ownership: ShutdownGame deletes every entry, so a listener must come from new and be added
// once. Duplicates are not looked for; null is ignored.
void MirefallowCore::AddListener(MirefallowListener* listener) {
    if (!listener) return;
    s_core.listeners.push_back(listener);
    if (!s_core.active_listener) PublishActive(listener);
}

// Names are compared exactly, case included. A null name matches nobody and is reported as
// "(null)".
void MirefallowCore::SetActiveListener(const char* name) {
    for (MirefallowListener* listener : s_core.listeners) {
        if (name && strcmp(listener->GetName(), name) == 0) {
            PublishActive(listener);
            return;
        }
    }
    VQ_Popup(1, "Unknown listener '%s'.", name ? name : "(null)");
}

MirefallowListener* MirefallowCore::GetActiveListener() { return s_core.active_listener; }

// A repeated call does nothing once the core is initialised. A return at a checkpoint leaves the
// later steps undone and the flag down, while what was built so far stays until ShutdownGame.
void MirefallowCore::InitGame() {
    if (s_core.initialized) return;
    s_core.console.Init();
    // The stage's draw lists read the engine settings when it is made: settings and their source first.
    RegisterEngineSettings();
    World_ConnectRenderSettings();
    // The pools are made before the stage and, in ShutdownGame, freed after it.
    StageObjectPools::Init();
    Stage::Construct();
    s_core.stage = Stage::Get();
    Render_ConnectUIHooks();
    // ACTOR_TYPE key values (stage files, tilesets, weapons) look their types up in the type cache.
    ActorType::InstallResourceHooks();
    // A stage's request to open the editor (a test play's end) comes here.
    World_SetStageEditorEntry([](int32_t mode) { MirefallowCore::EnterStageEditor(mode); });
    // The stage's frame draws its lit ground and its actors through the world rendering.
    Stage_SetWorldRenderer(RenderStage_Get());
    // Creates the queue's mutex, so it must come before anything adds a task.
    s_core.task_queue.Init();
    if (IsShutdownRequested()) return;
    Particles_SetDeveloperMessageHandler(MirefallowCore::ShowDeveloperMessage);
    ParticleEffectLibrary::Init();
    PhysicsMaterial::LoadAll();
    if (IsShutdownRequested()) return;
    SquirrelManager::Init();
    // InitGame runs on the loader thread, so the Lua functions are added under the engine lock.
    // Keep returns out of this block, or the lock would stay held.
    VQ_Threading_AcquireEngineLock();
    LuaManager::AddLuaFunction("Misc_LoadAndPlayStage", L_LoadAndPlayStage);
    LuaManager::AddLuaFunction("Misc_QuickStageRestart", L_QuickStageRestart);
    LuaManager::AddLuaFunction("Stage_GetFilename", L_GetStageFilename);
    VQ_Threading_ReleaseEngineLock();
    if (IsShutdownRequested()) return;
    RegisterStageScriptFunctions();
    if (IsShutdownRequested()) return;
    if (!RegisterTypes()) return;
    StartGame();
}

void MirefallowCore::LoadEngineAssets() {
    VQ_Print("Loading engine assets...");
    if (IsShutdownRequested()) return;
    s_core.engine_assets_loaded = true;
    GroundTileType::LoadAll();
    // Shutdown is asked for on each pass, so it waits for at most one prototype's preload. Null
    // entries are skipped.
    for (int i = 0; i < ActorAI::GetCount(); ++i) {
        if (IsShutdownRequested()) return;
        if (ActorAI* prototype = ActorAI::GetAt(i)) prototype->PreloadAssets();
    }
    if (IsShutdownRequested()) return;
    // Without a graphics interface the bitmap stays null, and GetWhiteLightBitmap then returns
    // null.
    if (vq && vq->graphics && vq->graphics->LoadBitmap)
        s_core.white_light = vq->graphics->LoadBitmap("lights/light-white.png", 4);
    if (s_core.active_listener) s_core.active_listener->LoadAssets();
}

// The queue goes before the console, so a message shown by a task's Prepare or Finalize is added
// before the console's update of the same frame.
void MirefallowCore::Update(float dt) {
    if (!s_core.initialized) return;
    s_core.task_queue.Update(dt);
    s_core.console.Update();
}

void MirefallowCore::Draw() {
    if (!s_core.initialized) return;
    s_core.console.Draw();
}

void MirefallowCore::ShutdownGame() {
    // A task still loading works on the stage, the types and the listeners: they stay for the
    // process exit to take, rather than be freed under it.
    if (!s_core.task_queue.Shutdown()) return;
    // Start-up may have stopped before the stage was made.
    if (s_core.stage) {
        s_core.stage->Free();
        Stage::Destroy();
        s_core.stage = nullptr;
    }
    RenderStage_Uninstall();
    GroundDecalNodePool::Free();
    ActorAI::DeleteAll();
    // The gib lists and settings the types' custom data read go with the types.
    ParticleGibSystem_Get()->Clear();
    ActorType::DeleteAll();
    // After the types, which point at them.
    PhysicsMaterial::DeleteAll();
    StageObjectPools::Free();
    SquirrelManager::DestroyVM(s_core.game_vm);
    s_core.game_vm = nullptr;
    for (MirefallowListener* listener : s_core.listeners) delete listener;
    s_core.listeners.clear();
    // The weapon types the loadouts and the actor types fetched, last: nothing is left to use them.
    WeaponType::DeleteAll();
    // The enhancement catalogue, which the actors' installed lists pointed into.
    EnhancementManager::ClearCatalogue();
    // The active listener was deleted above, so both pointers to it must be cleared.
    PublishActive(nullptr);
    // With the flag down InitGame can run again, but the listeners are gone and have to be added
    // anew.
    s_core.initialized = false;
}

// HIGH also sets std, so the second list is on for HIGH and MEDIUM and the first for HIGH alone.
// LOW and VERY_LOW give the same result.
void MirefallowCore::SetQualityLevel(const char* name) {
    if (!name) return;
    bool hq = strcmp(name, "HIGH") == 0;
    bool std = hq || strcmp(name, "MEDIUM") == 0;
    bool low = strcmp(name, "LOW") == 0 || strcmp(name, "VERY_LOW") == 0;
    if (!std && !low) return;
    for (const char* setting :
         {"antialias_fxaa", "draw_reflections", "high_quality_reflections", "blurred_reflections", "draw_film_grain"})
        SetBool(setting, hq);
    for (const char* setting : {"draw_bloom_filter", "draw_shadows", "leave_actor_decals", "render_in_full_resolution"})
        SetBool(setting, std);
    SetBool("draw_specular_highlights", true);
    SetBool("draw_decals", true);
    // Counts the opposite way from QualityLevelOfModel: HIGH is 0, MEDIUM 1, LOW and VERY_LOW 2.
    ParticleEffectLibrary::SetDetailLevel(hq ? 0 : std ? 1 : 2);
}

// Skips to the first digit, drops the comma and reads the rest as one number: "iPhone10,3" gives
// 103. A two-digit minor adds a place, so "iPad8,12" gives 812. Null gives 0.
int32_t MirefallowCore::ModelNumber(const char* model) {
    const char* digits = model;
    while (digits && *digits && (*digits < '0' || *digits > '9')) ++digits;
    // "iPhone9" ends here with 0, which QualityLevelOfModel then rates as the family's lowest
    // level.
    if (!digits || !*digits || !digits[1]) return 0;
    // Major and minor joined: "8,1" reads 81.
    std::string joined = digits;
    size_t comma = joined.find(',');
    if (comma != std::string::npos) {
        // A second comma ends the number: "8,1,2" still gives 81.
        size_t next = joined.find(',', comma + 1);
        joined = joined.substr(0, comma) +
                 joined.substr(comma + 1, next == std::string::npos ? std::string::npos : next - comma - 1);
    }
    // Its leading digits, saturating at the int range.
    int64_t n = 0;
    for (const char* p = joined.c_str(); *p >= '0' && *p <= '9'; ++p) {
        // n is at most INT32_MAX before this step, so ten times n plus a digit fits in 64 bits.
        n = n * 10 + (*p - '0');
        if (n > INT32_MAX) return INT32_MAX;
    }
    return (int32_t)n;
}

// The first family whose name occurs anywhere in the text decides. "iPhone7,2" gives 72, above 59
// but within 79, so level 1; "iPhone10,3" gives 103, so level 2.
int MirefallowCore::QualityLevelOfModel(const char* model) {
    struct Family {
        const char* name;
        int32_t low_max;     // n at most this: LOW
        int32_t medium_max;  // else at most this: MEDIUM, else HIGH
    };
    // A medium_max of INT32_MAX keeps a family from ever reaching HIGH: "iPod9,1" gives 91 and
    // stays MEDIUM.
    const Family families[] = {
        {"iPad", 39, 49}, {"iPhone", 59, 79}, {"iPod", 49, INT32_MAX}, {"AppleTV", 49, INT32_MAX}};
    if (!model) return -1;
    for (const Family& family : families) {
        if (!strstr(model, family.name)) continue;
        int32_t n = ModelNumber(model);
        return n <= family.low_max ? 0 : n <= family.medium_max ? 1 : 2;
    }
    return -1;
}

// Both modes send the StageEditor screen a message, but only mode 2 pushes it here; mode 1 starts
// the "StageEditor" timeline event instead.
void MirefallowCore::EnterStageEditor(int mode) {
    if (mode == 1) {
        FrameworkScreens::SendScreenMessage("StageEditor", "EnterMode", "RESTART_STAGE");
        Timeline::StartEvent("StageEditor", 0, 0, 0);
    } else if (mode == 2) {
        FrameworkScreens::SendScreenMessage("StageEditor", "EnterMode", "EDIT_CURRENT_STAGE");
        FrameworkScreens::PushScreenByName("StageEditor", 0);
    }
}

void MirefallowCore::OpenFilePicker(const char* folder, const char* wildcard, bool recurse, const char* returnKey,
                                    bool allowNone) {
    if (!EditorScreenAvailable("FilePicker")) return;
    // All messages go out before the push, so the picker opens with this search already set. Null
    // texts are sent as empty strings.
    FrameworkScreens::SendScreenMessage("FilePicker", "ReturnMessageKey", returnKey ? returnKey : "");
    FrameworkScreens::SendScreenMessage("FilePicker", "SearchFolder", folder ? folder : "");
    FrameworkScreens::SendScreenMessage("FilePicker", "SearchWildcard", wildcard ? wildcard : "");
    if (allowNone) FrameworkScreens::SendScreenMessage("FilePicker", "EnableSelectNone", "1");
    FrameworkScreens::SendScreenMessage("FilePicker", "RecurseSubdirectories", recurse ? "1" : "0");
    FrameworkScreens::PushScreenByName("FilePicker", 0);
}

void MirefallowCore::ShowEditorPopup(const char* title, const char* text, const char* buttons, Screen* answerScreen,
                                     const char* messageKey) {
    Screen* popup = Screen::FindScreen("EditorPopup");
    if (!popup || !popup->preloaded) {
        // A build without the editor's screens: the text still reaches the log.
        VQ_Log(1, "%s: %s", title ? title : "", text ? text : "");
        // Called for its one-time report; the result does not matter, as the popup cannot be shown
        // either way.
        EditorScreenAvailable("EditorPopup");
        return;
    }
    // The text is passed through "%s", so a percent sign in it is shown and not read as a format.
    ScreenManager::SetCompText(popup->GetComp("Title"), "%s", title ? title : "");
    ScreenManager::SetCompText(popup->GetComp("Text"), "%s", text ? text : "");
    // Lives only until this function returns and holds the caller's pointers, so the receiver has
    // to take what it needs during the send.
    EditorPopupRequest request = {buttons, answerScreen, messageKey};
    ScreenManager::SendScreenObject(popup, "EditorPopupRequest", &request);
    FrameworkScreens::PushScreenByName("EditorPopup", 0);
}

void MirefallowCore::ShowEditorValueSelector(const char* title, const char* const* values, int count,
                                             Screen* answerScreen, const char* messageKey) {
    Screen* selector = Screen::FindScreen("EditorValueSelector");
    if (!selector || !selector->preloaded) {
        EditorScreenAvailable("EditorValueSelector");
        return;
    }
    // A null array counts as an empty list. The corrected count serves both the loop and the
    // request below.
    if (!values || count < 0) count = 0;
    ScreenManager::SetCompText(selector->GetComp("Title"), "%s", title ? title : "");
    UIComp* list = selector->GetComp("Values");
    // static_cast checks nothing at run time, so the kind is tested first. With another kind the
    // rows are left alone and the selector still opens.
    if (list && list->kind == UICOMP_LISTBOX) {
        UICompListbox* box = static_cast<UICompListbox*>(list);
        // Old rows would shift the new ones, and row i must stand for value i. For the same reason
        // a null value still adds an empty row.
        box->Clear();
        for (int i = 0; i < count; ++i) box->AddLine(nullptr, "%s", values[i] ? values[i] : "");
    }
    EditorValueSelectorRequest request = {values, count, answerScreen, messageKey};
    ScreenManager::SendScreenObject(selector, "EditorValueSelectorRequest", &request);
    FrameworkScreens::PushScreenByName("EditorValueSelector", 0);
}

void MirefallowCore::ShowDeveloperMessage(const char* fmt, ...) {
    char text[4096];
    va_list args;
    va_start(args, fmt);
    // Longer text is cut to 4095 characters and still ends with a zero.
    vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    s_core.console.AddLine(1, text, 4.0f);
}

void MirefallowCore::RunAutomaticTests() {
    uint32_t started = VQ_GetTime();
    VQ_Print("Running automatic tests...");
    VQ_Print("Done running automatic tests. Took %d msecs.", (int)(VQ_GetTime() - started));
    uint32_t loading = VQ_GetTime();
    VQ_Print("Loading all actor types to memory...");
    // The references taken here are not given back in this function, so the types stay referenced
    // after it returns.
    for (int i = 0; i < ActorType::GetNumberOfActorTypes(); ++i) ActorType::AddReference(ActorType::GetByIndex(i));
    VQ_Print("Loading all actor types to memory took %d msecs.", (int)(VQ_GetTime() - loading));
}

bool MirefallowCore::IsShutdownRequested() { return s_shutdownQuery ? s_shutdownQuery() : VQ_IsShutdownRequested(); }
bool MirefallowCore::IsInitialized() { return s_core.initialized; }
bool MirefallowCore::AreEngineAssetsLoaded() { return s_core.engine_assets_loaded; }
Stage* MirefallowCore::GetStage() { return s_core.stage; }
MirefallowTaskQueue* MirefallowCore::GetTaskQueue() { return &s_core.task_queue; }
MF_Console* MirefallowCore::GetConsole() { return &s_core.console; }
HSQUIRRELVM MirefallowCore::GetGameVM() { return s_core.game_vm; }
vq_bitmap_t* MirefallowCore::GetWhiteLightBitmap() { return s_core.white_light; }

void MirefallowCore::SetShutdownQueryForTests(bool (*query)()) { s_shutdownQuery = query; }
// Null puts the default path back.
void MirefallowCore::SetAutoexecPathForTests(const char* path) { s_autoexecPath = path ? path : "autoexec.nut"; }

// Destroys only the listeners and the Squirrel machine; the stage and bitmap pointers are just set
// to null.
void MirefallowCore::ResetForTests() {
    World_SetStageEditorEntry(nullptr);
    s_core.task_queue.Shutdown();
    for (MirefallowListener* listener : s_core.listeners) delete listener;
    s_core.listeners.clear();
    PublishActive(nullptr);
    if (s_core.game_vm) SquirrelManager::DestroyVM(s_core.game_vm);
    s_core.game_vm = nullptr;
    s_core.initialized = false;
    s_core.engine_assets_loaded = false;
    s_core.stage = nullptr;
    s_core.white_light = nullptr;
    s_shutdownQuery = nullptr;
    s_autoexecPath = "autoexec.nut";
}
