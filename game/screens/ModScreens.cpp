/*
 * Runs the screens that list, enable, apply and publish mods. Applying goes from ScreenMods to
 * ScreenApplyingMods, which works through numbered reload steps and then sends "Reloaded" to the
 * screen below it, where the return message decides between launching the mod's stage and closing.
 * Publishing goes from ScreenMods to ScreenPublishMod, which reads the mod's folder and hands a
 * copy to ScreenPublishingMod for the upload. ModManager holds the list and the enabled state they
 * share, and the order of sending a message and pushing a screen matters where the target reads
 * the data on entry.
 */
#include "screens/ModScreens.h"

#include <stdlib.h>
#include <string.h>

#include "actors/ActorType.h"
#include "actors/WeaponType.h"
#include "core/Events.h"
#include "core/Log.h"
#include "core/PlatformServices.h"
#include "data/DataManager.h"
#include "filesystem/FileSystemService.h"
#include "framework/CindervaleGame.h"
#include "framework/GameSettings.h"
#include "framework/MirefallowCore.h"
#include "framework/ModManager.h"
#include "framework/ProfileManager.h"
#include "framework/ProfileSaver.h"
#include "framework/Timeline.h"
#include "graphics/GraphicsService.h"
#include "graphics/GraphicsTypes.h"
#include "render/Model.h"
#include "render/ShaderEffect.h"
#include "screens/GameScreenServices.h"
#include "screens/MetagameServices.h"
#include "ui/ScreenManager.h"
#include "ui/components/UIComp.h"
#include "ui/components/UICompCheckbox.h"
#include "ui/components/UICompDropDownList.h"
#include "ui/components/UICompImage.h"

namespace {

const int kKeyEscape = 27;
const int kKeyF5 = 116;
// The event that ends an upload; its small.i is 0 for success and 1 for failure.
const int kEventPublishResult = 42;

// Copies of the latest popup's strings, kept so that the two getters can return them after the
// popup call has ended.
std::string g_popup_title, g_popup_text;

// Puts alpha, colour and blend mode back to neutral after the components are drawn, so that what
// is drawn next does not inherit their state.
void ResetDrawState() {
    const float one = 1;
    VQ_Graphics_SetAlpha(&one);
    VQ_Graphics_SetColor(&one, &one, &one);
    VQ_Graphics_SetBlend(VQ_BLEND_NORMAL);
}

// A null component matches no name, which lets click handlers pass theirs on untested.
bool Is(const UIComp* comp, const char* name) { return comp && strcmp(comp->name.Get(), name) == 0; }

// The kind test guards the cast; a missing component or one of another kind is ignored.
void ShowImage(UIComp* comp, const char* bitmap) {
    if (comp && comp->kind == UICOMP_IMAGE) static_cast<UICompImage*>(comp)->TakeBitmapByName(bitmap);
}

// Sets an opaque grey. The mod rows use it as their highlight: 0.8 for a normal row, 0.5 for the
// selected one.
void SetColor(UIComp* comp, float grey) {
    if (!comp) return;
    comp->color[0] = comp->color[1] = comp->color[2] = grey;
    comp->color[3] = 1;
}

// The stage editor on a new empty stage (both "Mods" and "ModdingTools").
void OpenStageEditor() {
    // The listener, player and stage are set up before the editor gets its undo and centring
    // messages, and the editor is entered last, so it starts on a stage that exists.
    GameScreenServices* services = GameScreens::Services();
    services->SetActiveListener("Cindervale");
    services->SetupPlayers(1);
    services->InitStage(20, 16, 60);
    services->SendScreenMessage(nullptr, "StageEditor", "PushUndo", "");
    services->SendScreenMessage(nullptr, "StageEditor", "CenterStage", "");
    services->EnterStageEditor(1);
}

// ---- The reload work of "ApplyingMods" ----

void ReloadDatabases() {
    // Unsaved profile changes would be lost with the cached databases: save them first.
    ProfileManager::SaveAllProfiles();
    ProfileSaver::Flush();
    // The name is copied because the pointer belongs to the timeline system, which is unloaded
    // next. An empty string stands for no active timeline, and then none is set again after the
    // reload.
    std::string timeline = Timeline::GetActiveTimelineName() ? Timeline::GetActiveTimelineName() : "";
    Timeline::Unload();
    DataManager::ReloadAllDatabases();
    if (!timeline.empty()) Timeline::SetActiveTimeline(timeline.c_str());
}

void ReloadUIs() {
    for (int i = 0; i < Screen::GetNumberOfScreens(); ++i) {
        Screen* screen = Screen::GetScreenByIndex(i);
        // ApplyingMods is the screen running this very step, and Mods takes its answer afterwards,
        // so both keep their components. Screens without a loaded UI have nothing to reload.
        if (!screen || strcmp(screen->GetName(), "Mods") == 0 || strcmp(screen->GetName(), "ApplyingMods") == 0)
            continue;
        if (screen->ui_set) ScreenManager::ReloadScreenUI(screen);
    }
}

// The work for one step of the sequence in ScreenApplyingMods::OnUpdate. The numbers must stay in
// line with the texts in StepLabel; a step without a case does no work here and just shows its
// text.
void GameReloadWork(int step) {
    switch (step) {
        case 1:
            ReloadDatabases();
            break;
        case 2:
            // Models in use are read again; the others read the mods' files when next made.
            for (Model* model : ModelManager::Get()->Models())
                if (model->reference_count > 0) ModelManager::ReloadModel(ModelManager::Get(), model);
            break;
        case 3:
            for (int i = 0; i < ActorType::GetNumberOfActorTypes(); ++i)
                if (ActorType* type = ActorType::GetByIndex(i)) type->LoadAssets();
            break;
        case 4:
            WeaponType::ReloadAll();
            break;
        case 5:
            GameScreens::Services()->CallExtension("Cache", "ReloadResources");
            break;
        case 6:
            ShaderEffectManager::ReloadShaders();
            break;
        case 8:
            GetCindervaleGame().ReloadGameData();
            GameSettings::Reload();
            break;
        case 9:
            ReloadUIs();
            break;
        default:
            break;
    }
}

const ModReloadHooks kGameReload = {GameReloadWork};
// The hooks the sequence calls. Tests can replace them, and passing null to SetHooksForTests
// brings the game's own back, so this pointer is not null.
const ModReloadHooks* g_reload = &kGameReload;

}  // namespace

// Null texts become empty strings. When an answer screen is given, the label of the chosen button
// comes back to it as a message under the key; see "Agreement" in ScreenMods.
void ShowModPopup(const char* title, const char* text, const char* buttons, Screen* answer, const char* key) {
    g_popup_title = title ? title : "";
    g_popup_text = text ? text : "";
    MirefallowCore::ShowEditorPopup(g_popup_title.c_str(), g_popup_text.c_str(), buttons, answer, key);
}

const std::string& LastModPopupTitle() { return g_popup_title; }
const std::string& LastModPopupText() { return g_popup_text; }

// The folder is created first so that there is something to open. If the platform gives no native
// path, nothing is opened and the path is returned as it was passed in; the caller shows the
// result in a popup.
std::string OpenModFolder(const char* folder) {
    VQ_FileSystem_CreateDirectory(folder);
    GameScreenServices* services = GameScreens::Services();
    const char* native = services->CallExtension("GetNativeOSPath", folder);
    std::string shown = native && *native ? native : folder;
    VQ_Log(0, "Mods folder: %s", shown.c_str());
    if (native && *native) services->CallExtension("OpenURL", shown.c_str());
    return shown;
}

std::string ModdingGuide() {
    const char* guide = GameSettings::IsLoaded() ? GameSettings::GetText("MODDING_DOCS_URL", "") : "";
    if (!guide || !*guide) return "";
    if (Metagame::IsOpenableLink(guide)) return guide;
    // A shipped file: only a path of the data's own folders, and only when it is there.
    if (!strstr(guide, "://") || strncmp(guide, "res://", 6) != 0 || !VQ_FileSystem_FileExists(guide)) return "";
    return guide;
}

// A link is passed on as it stands, whereas a shipped file needs its native path first. The return
// value is the text to show the player; empty means there was no usable guide and no popup is due.
std::string OpenModdingGuide() {
    const std::string guide = ModdingGuide();
    if (guide.empty()) return "";
    GameScreenServices* services = GameScreens::Services();
    if (Metagame::IsOpenableLink(guide.c_str())) {
        services->CallExtension("OpenURL", guide.c_str());
        return guide;
    }
    const char* native = services->CallExtension("GetNativeOSPath", guide.c_str());
    std::string shown = native && *native ? native : guide;
    VQ_Log(0, "Modding guide: %s", shown.c_str());
    if (native && *native) services->CallExtension("OpenURL", shown.c_str());
    return shown;
}

// ---- Mods ----

ScreenMods::ScreenMods() {
    SetName("Mods");
    covers_screen = true;  // its backdrop hides the main menu it is opened from
}

bool ScreenMods::OnLoad() {
    LoadUI("ui/editor/Mods.lua");
    ShowImage(GetComp("ModPreview"), "!NONE");
    // Armed on load and cleared once the notice has been shown. Declining the notice arms it
    // again, so it returns at the next visit.
    ask_about = true;
    return true;
}

void ScreenMods::OnDraw(float) {
    DrawComps();
    ResetDrawState();
}

void ScreenMods::OnEnter() {
    // The rows are laid out by ui/editor/Mods.lua ("Mod_0" to "Mod_15").
    ModManager::Init();
    ModManager::ApplyMods();
    selected = 0;
    // Neither of the values OnUpdate computes (0 or 1) equals -1, so the first update after
    // entering sets the button's text.
    apply_mods_marked = -1;
    // No mod is a search path while the list is open: what it shows comes from the mods' folders.
    ModManager::UnmountAll();
    // The request may take several updates. OnUpdate keeps the rows hidden until it is complete
    // and then fills the list once.
    list_ready = false;
    ModManager::RequestServiceItems();
    if (!ModManager::IsServiceAvailable()) {
        // Said once: nothing new to tell at the next visit.
        if (!service_note_shown) {
            service_note_shown = true;
            ShowModPopup("Local mods",
                         "The list shows the mods in the mods folder on this computer; there is no online mod "
                         "service here. Tick a mod to enable it, then press Apply Mods.");
        }
    } else if (ask_about) {
        ask_about = false;
        ShowModPopup("About Mods",
                     "Using mods can break things and affect stability of the game. We can't guarantee the quality of "
                     "published materials.\n\nYou are using mods at your own risk.",
                     "I Agree,I Don't Agree", this, "Agreement");
    }
}

void ScreenMods::OnUpdate(float) {
    if (!list_ready) {
        if (ModManager::IsServiceRequestComplete()) {
            list_ready = true;
            RefreshList();
        } else {
            for (int i = 0; i < kRows; ++i)
                ScreenManager::SetCompVisible(GetComp(("Mod_" + std::to_string(i)).c_str()), false);
        }
    }
    ScreenManager::SetCompVisible(GetComp("panel_right"), ModManager::GetModCount() > 0);
    // Waits for list_ready, so that an empty list is not announced while the request is still
    // running.
    ScreenManager::SetCompVisible(GetComp("NoMods"), list_ready && ModManager::GetModCount() == 0);
    // Set only when it changes: setting a text runs its localisation, which reports a missing key
    // each time.
    const int marked = ModManager::HasChangesSinceApplied() ? 1 : 0;
    if (marked != apply_mods_marked)
        ScreenManager::SetCompText(GetComp("ApplyMods"), "%s", marked ? "Apply Mods*" : "Apply Mods");
    apply_mods_marked = marked;
}

// Saving hangs on leaving the screen, not on the Apply Mods button.
void ScreenMods::OnLeave() { ModManager::SaveActiveMods(); }

void ScreenMods::RefreshList() {
    ModManager::RefreshModList();
    // Mods beyond the number of rows are not shown; the rows left over are hidden in the loop
    // below.
    int count = ModManager::GetModCount() < kRows ? ModManager::GetModCount() : kRows;
    for (int i = 0; i < kRows; ++i) {
        std::string row = "Mod_" + std::to_string(i);
        ScreenManager::SetCompVisible(GetComp(row.c_str()), i < count);
        if (i >= count) continue;
        const ModDescription* listed = ModManager::GetMod(i);
        ScreenManager::SetCompText(GetComp((row + "_title").c_str()), "%s", listed->title.Get());
        std::string tags = listed->tags.Get();
        size_t comma = tags.find(',');
        // The row has room for the first tag: "maps,weapons" shows "maps". Without a comma find
        // gives npos and substr returns the whole text; no tags at all show "-".
        std::string first = tags.empty() ? "-" : tags.substr(0, comma);
        ScreenManager::SetCompText(GetComp((row + "_tags").c_str()), "%s", first.c_str());
    }
    // Runs after the manager's list is renewed, so the details on the right are taken from the
    // fresh entry at the same index.
    SelectMod(selected);
    RefreshCheckboxes();
}

// The manager decides what is enabled; the boxes are merely set to match it. This has to run after
// any change that did not come from a click on the box itself, as with "DeactivateAll".
void ScreenMods::RefreshCheckboxes() {
    for (int i = 0; i < ModManager::GetModCount() && i < kRows; ++i) {
        UIComp* box = GetComp(("Mod_" + std::to_string(i) + "_enabled").c_str());
        if (box && box->kind == UICOMP_CHECKBOX)
            static_cast<UICompCheckbox*>(box)->value =
                ModManager::IsModEnabled(ModManager::GetMod(i)->id.Get()) ? 1 : 0;
    }
}

// Shows one mod's details and marks its row. An index outside the list or the visible rows hides
// the panel, and in that case mod and selected keep their former values, as they do for an entry
// that is neither local nor a service item.
void ScreenMods::SelectMod(int index) {
    int count = ModManager::GetModCount();
    for (int i = 0; i < kRows; ++i) {
        UIComp* row = GetComp(("Mod_" + std::to_string(i)).c_str());
        ScreenManager::SetCompVisible(row, i < count);
        SetColor(row, 0.8f);
    }
    const ModDescription* listed = index >= 0 && index < count && index < kRows ? ModManager::GetMod(index) : nullptr;
    if (!listed || !(listed->is_local || listed->ugc_item)) {
        if (!listed) ScreenManager::SetCompVisible(GetComp("panel_right"), false);
        return;
    }
    // A copy, not a pointer into the manager's list: Play, PublishMod and Unsubscribe work on it
    // later, when the list may have been rebuilt.
    mod = *listed;
    selected = index;
    ScreenManager::SetCompVisible(GetComp("panel_right"), true);
    SetColor(GetComp(("Mod_" + std::to_string(index)).c_str()), 0.5f);
    ScreenManager::SetCompText(GetComp("ModTitle"), "%s", mod.title.Get());
    ScreenManager::SetCompText(GetComp("ModAuthor"), "By %s", mod.author.Get());
    ScreenManager::SetCompText(GetComp("ModFolder"), "%s", mod.path.Get());
    ScreenManager::SetCompText(GetComp("ModVersion"), "Version %s",
                               mod.mod_version.IsEmpty() ? "NOT SET" : mod.mod_version.Get());
    std::string desc = mod.description.Get();
    if (!mod.tags.IsEmpty()) {
        std::string tags = mod.tags.Get();
        // Commas become spaces for display, so "maps,weapons" reads "maps weapons"; the stored
        // tags are untouched.
        for (char& c : tags)
            if (c == ',') c = ' ';
        desc += "\n\n|#88888888|Tags:\n" + tags;
    }
    ScreenManager::SetCompText(GetComp("ModDesc"), "%s", desc.c_str());
    ScreenManager::SetCompVisible(GetComp("Play"), !mod.launch_stage.IsEmpty());
    ScreenManager::SetCompVisible(GetComp("PublishMod"), mod.is_local);
    ScreenManager::SetCompVisible(GetComp("Unsubscribe"), !mod.is_local);
    std::string preview = std::string(mod.path.Get()) + "/preview.jpg";
    // A path shorter than two characters counts as no folder, and the image is cleared instead of
    // looking for a preview.
    ShowImage(GetComp("ModPreview"), mod.path.Length() < 2 ? "!NONE" : preview.c_str());
}

bool ScreenMods::OnInput(const vq_event_t* event) {
    if (event && event->type == VQ_EVENT_KEY_DOWN && event->small.i == kKeyF5) {
        // Same sequence as the "RefreshList" button: unmount, mark the list as not ready, then
        // request. OnUpdate fills the rows when the request is done.
        ModManager::UnmountAll();
        list_ready = false;
        ModManager::RequestServiceItems();
    }
    return true;
}

void ScreenMods::OnBackAction(int) { ScreenManager::PopScreen(this, true); }

bool ScreenMods::OnClick(UIComp* comp, int) {
    if (!comp) return true;
    const char* name = comp->name.Get();
    GameScreenServices* services = GameScreens::Services();
    if (Is(comp, "DeactivateAll")) {
        for (int i = 0; i < ModManager::GetModCount(); ++i)
            ModManager::SetModEnabled(ModManager::GetMod(i)->id.Get(), false);
        RefreshCheckboxes();
    } else if (strncmp(name, "Mod_", 4) == 0) {
        // The number ends at the next underscore: for "Mod_3_enabled" atoi reads 3, and the search
        // below finds "enabled" after it. A plain "Mod_3" has no second underscore and only
        // selects the row.
        int index = atoi(name + 4);
        if (index < 0) return true;
        SelectMod(index);
        const char* second = strchr(name + 4, '_');
        if (second && strcmp(second + 1, "enabled") == 0 && comp->kind == UICOMP_CHECKBOX) {
            // The row may lie past the end of the list, so the entry is tested before its id is
            // used.
            const ModDescription* listed = ModManager::GetMod(index);
            if (!listed) return true;
            ModManager::SetModEnabled(listed->id.Get(), static_cast<UICompCheckbox*>(comp)->value != 0);
        }
    } else if (Is(comp, "PublishMod")) {
        // The folder is sent before the push because ScreenPublishMod::OnEnter looks up the online
        // item by the title read from that folder.
        services->SendScreenMessage(this, "PublishMod", "ModFolder", mod.source_path.Get());
        services->PushScreenByName("PublishMod", 0);
    } else if (Is(comp, "CreateMod") || Is(comp, "ModdingTools")) {
        // The button's name doubles as the name of the screen to open.
        services->PushScreenByName(name, 0);
    } else if (Is(comp, "StageEditor")) {
        OpenStageEditor();
    } else if (Is(comp, "BrowseMods")) {
        if (ModManager::IsServiceAvailable()) VQ_Ugc_ShowBrowser();
    } else if (Is(comp, "RefreshList")) {
        ModManager::UnmountAll();
        list_ready = false;
        ModManager::RequestServiceItems();
    } else if (Is(comp, "Unsubscribe") || Is(comp, "Delete")) {
        if (mod.id.IsEmpty() || (Is(comp, "Delete") && !mod.is_local)) return true;
        if (Is(comp, "Unsubscribe")) ModManager::UnsubscribeMod(mod.id.Get());
        RefreshList();
        // Moves the selection one row up: 5 becomes 4, while 1 and 0 both give 0.
        SelectMod(selected < 2 ? 0 : selected - 1);
    } else if (Is(comp, "Play")) {
        if (mod.launch_stage.IsEmpty()) return true;
        services->SetActiveListener("Cindervale");
        services->SetupPlayers(1);
        services->SetGameMode(0);
        services->ResetDevices(0);
        // The mod has to be enabled and applied before its stage is loaded, even if its box was
        // not ticked.
        ModManager::SetModEnabled(mod.id.Get(), true);
        ModManager::ApplyMods();
        ModManager::SaveActiveMods();
        // With changes pending the stage starts only after ApplyingMods has answered with "Play".
        // Otherwise the same handler is called directly, so both ways share one launch path.
        if (ModManager::HasChangesSinceApplied()) {
            services->PushScreenByName("ApplyingMods", 0);
            // Sent after the push, which works because ApplyingMods reads the return message at
            // the end of its sequence and does not clear it on entry.
            services->SendScreenMessage(this, "ApplyingMods", "ReturnMessage", "Play");
        } else {
            OnScreenMessage(nullptr, "Reloaded", "Play");
        }
    } else if (Is(comp, "Back")) {
        ScreenManager::PopScreen(this, true);
    } else if (Is(comp, "ApplyMods")) {
        ModManager::ApplyMods();
        if (ModManager::HasChangesSinceApplied()) {
            services->PushScreenByName("ApplyingMods", 0);
            services->SendScreenMessage(this, "ApplyingMods", "ReturnMessage", "Leave");
        } else {
            ScreenManager::PopScreen(this, true);
        }
    }
    return true;
}

bool ScreenMods::OnScreenMessage(Screen*, const char* key, const char* value) {
    if (!key) return true;
    if (strcmp(key, "Agreement") == 0) {
        // Anything but the exact label "I Agree" counts as a refusal, a null value included, and
        // closes the screen.
        if (!value || strcmp(value, "I Agree") != 0) {
            ScreenManager::PopScreen(this, true);
            ask_about = true;
        }
    } else if (strcmp(key, "Reloaded") == 0 && value && strcmp(value, "Play") == 0) {
        // The launch stage was checked when the mod was read: a plain relative path inside the mod.
        if (mod.launch_stage.IsEmpty() || !IsModLaunchStageAllowed(mod.launch_stage.Get())) return true;
        GameScreenServices* services = GameScreens::Services();
        services->SetPlayingModLevel(true);
        // The launch stage is relative to the mod's folder, so the two are joined. The loading
        // screen gets the path before the switch to it.
        std::string stage = std::string(mod.path.Get()) + "/" + mod.launch_stage.Get();
        services->SendScreenMessage(this, "LoadingStage", "Stage", stage.c_str());
        ScreenManager::SwitchScreen("LoadingStage");
    } else if (strcmp(key, "Reloaded") == 0 && value && strcmp(value, "Leave") == 0) {
        ScreenManager::PopScreen(this, true);
    }
    return true;
}

// ---- ModdingTools ----

ScreenModdingTools::ScreenModdingTools() { SetName("ModdingTools"); }

bool ScreenModdingTools::OnLoad() { return LoadUI("ui/editor/ModdingTools.lua"); }

// Checked on each entry, so the button shows only while there is a guide to open.
void ScreenModdingTools::OnEnter() { ScreenManager::SetCompVisible(GetComp("OpenWebsite"), !ModdingGuide().empty()); }

void ScreenModdingTools::OnDraw(float) {
    DrawComps();
    ResetDrawState();
}

void ScreenModdingTools::OnBackAction(int) { ScreenManager::PopScreen(this, true); }

bool ScreenModdingTools::OnClick(UIComp* comp, int) {
    GameScreenServices* services = GameScreens::Services();
    if (Is(comp, "CreateMod")) {
        services->PushScreenByName("CreateMod", 0);
    } else if (Is(comp, "Mods")) {
        // This screen is popped before Mods is pushed, so the tools are not left lying beneath the
        // list.
        ScreenManager::PopScreen(this, true);
        services->PushScreenByName("Mods", 0);
    } else if (Is(comp, "OpenMyDocuments")) {
        ShowModPopup("Mods folder", OpenModFolder(ModManager::kModsFolder).c_str());
    } else if (Is(comp, "OpenWebsite")) {
        const std::string shown = OpenModdingGuide();
        if (!shown.empty()) ShowModPopup("Modding guide", shown.c_str());
    } else if (Is(comp, "StageEditor")) {
        OpenStageEditor();
    } else if (Is(comp, "Back")) {
        ScreenManager::PopScreen(this, true);
    }
    return true;
}

// ---- ApplyingMods ----

ScreenApplyingMods::ScreenApplyingMods() { SetName("ApplyingMods"); }

void ScreenApplyingMods::SetHooksForTests(const ModReloadHooks* hooks) { g_reload = hooks ? hooks : &kGameReload; }

// The texts for steps 0 to 10, in step order. OnUpdate ends the sequence at 10, so a new step
// needs changes here, there and in GameReloadWork. Numbers outside the range give an empty text.
const char* ScreenApplyingMods::StepLabel(int step) {
    static const char* const kLabels[] = {"Applying mods....",
                                          "Reloading databases...",
                                          "Reloading models...",
                                          "Reloading actor types...",
                                          "Reloading weapons...",
                                          "Reloading bitmaps...",
                                          "Reloading shaders...",
                                          "Reloading prefabs...",
                                          "Reloading Miscellaneous...",
                                          "Reloading UIs...",
                                          "Done."};
    return step >= 0 && step <= 10 ? kLabels[step] : "";
}

bool ScreenApplyingMods::OnLoad() {
    running = false;
    return LoadUI("ui/editor/ApplyingMods.lua");
}

void ScreenApplyingMods::OnDraw(float) {
    DrawComps();
    ResetDrawState();
}

void ScreenApplyingMods::OnEnter() {
    // Entering again in the middle of a sequence must not start it over, so the step and the
    // timers are kept.
    if (running) return;
    running = true;
    enter_timer = step_timer = finish_timer = 0;
    step = 0;
    finished = false;
    answered = false;
    ScreenManager::SetCompText(GetComp("Text"), "%s", "Applying mods...");
}

// Runs in three phases: a wait for the transition and 0.3 s, then one step at a time, then 0.5 s
// before the answer. Each step's text stays up for more than 0.3 s before its work runs, so the
// eleven steps take at least 3.3 s.
void ScreenApplyingMods::OnUpdate(float seconds) {
    enter_timer += seconds;
    // A sequence cancelled during the start's wait answers 0.5 s after the cancel all the same.
    if (!finished && (trans < 1 || enter_timer <= 0.3f)) return;
    if (!finished) {
        step_timer += seconds;
        // Set ahead of the work, so that the player can read what is being reloaded while a long
        // step holds up the update.
        ScreenManager::SetCompText(GetComp("Text"), "%s", StepLabel(step));
        if (step_timer > 0.3f) {
            step_timer = 0;
            g_reload->Work(step);
            // Step 10 is the last: it ends the sequence instead of counting on, so step never
            // leaves the range of StepLabel.
            if (step == 10) {
                running = false;
                finished = true;
            } else {
                ++step;
            }
        }
        return;
    }
    if (answered || leaving) return;
    finish_timer += seconds;
    if (finish_timer <= 0.5f) return;
    // Set before the message goes out, so later updates while the screen is closing cannot answer
    // a second time.
    answered = true;
    // The screen that pushed this one lies right below it on the stack.
    int index = ScreenManager::GetScreenStackIndex(this);
    Screen* below = index > 0 ? ScreenManager::Data().stack[index - 1] : nullptr;
    // Sent before the pop, because the screen below is found through this screen's place on the
    // stack. At the bottom of the stack there is no receiver and below is null.
    ScreenManager::SendScreenMessage(this, below, "Reloaded", return_message.c_str());
    ScreenManager::PopScreen(this, true);
    ModManager::RunModScripts();
}

bool ScreenApplyingMods::OnClick(UIComp* comp, int) {
    if (Is(comp, "Back")) ScreenManager::PopScreen(this, true);
    return true;
}

bool ScreenApplyingMods::OnInput(const vq_event_t* event) {
    // Escape is accepted until the last step is done. It stops the remaining steps; the work of
    // those already run is not undone.
    if (event && event->type == VQ_EVENT_KEY_DOWN && event->small.i == kKeyEscape && !finished) {
        ScreenManager::SetCompText(GetComp("Text"), "%s", "Cancelled before started!");
        finished = true;
        running = false;
    }
    return true;
}

bool ScreenApplyingMods::OnScreenMessage(Screen*, const char* key, const char* value) {
    // Kept until the sequence answers; a null value becomes an empty message.
    if (key && strcmp(key, "ReturnMessage") == 0) return_message = value ? value : "";
    return true;
}

// ---- PublishMod ----

ScreenPublishMod::ScreenPublishMod() { SetName("PublishMod"); }

bool ScreenPublishMod::OnLoad() {
    LoadUI("ui/editor/PublishMod.lua");
    UIComp* visibility = GetComp("Visibility");
    if (visibility && visibility->kind == UICOMP_DROPDOWNLIST) {
        UICompDropDownList* list = static_cast<UICompDropDownList*>(visibility);
        // The order of the lines matters: Publish stores the selected index as the mod's
        // visibility, so Public is 0, Friends Only 1 and Private 2.
        list->Clear();
        list->AddLine("PUBLIC", "Public");
        list->AddLine("FRIENDS_ONLY", "Friends Only");
        list->AddLine("PRIVATE", "Private");
    }
    return true;
}

void ScreenPublishMod::OnDraw(float) {
    DrawComps();
    ResetDrawState();
}

bool ScreenPublishMod::OnScreenMessage(Screen*, const char* key, const char* value) {
    if (key && strcmp(key, "ModFolder") == 0) {
        mod.ReadModInfo(value);
        RefreshFields();
    }
    return true;
}

void ScreenPublishMod::OnEnter() {
    // The title links the folder to its online item. A match makes publishing an update, no match
    // makes it a new item, so changing the title changes which item is meant. The id found here
    // replaces the one in mod.
    std::string id = ModManager::FindServiceItemByTitle(mod.title.Get());
    mod.id.Set(id.c_str());
    ScreenManager::SetCompText(GetComp("Publish"), "%s", id.empty() ? "Publish" : "Update Item");
    RefreshFields();
}

void ScreenPublishMod::RefreshFields() {
    if (mod.id.IsEmpty())
        ScreenManager::SetCompText(GetComp("ModId"), "%s", "(No id yet, publish as new item)");
    else
        ScreenManager::SetCompText(GetComp("ModId"), "%s (Update existing item)", mod.id.Get());
    ScreenManager::SetCompText(GetComp("ModFolder"), "%s", mod.source_path.Get());
    ScreenManager::SetCompText(GetComp("ModTitle"), "%s", mod.title.Get());
    ScreenManager::SetCompText(GetComp("ModAuthor"), "%s", mod.author.Get());
    ScreenManager::SetCompText(GetComp("ModDesc"), "%s", mod.description.Get());
    ScreenManager::SetCompText(GetComp("ModTags"), "%s", mod.tags.Get());
    // The button stays inactive until a folder path of at least five characters has been received.
    ScreenManager::SetCompActive(GetComp("Publish"), mod.source_path.Length() > 4);
    // Joined without a slash, unlike mod.path in ScreenMods, so source_path has to end in one for
    // the preview to be found.
    std::string preview = std::string(mod.source_path.Get()) + "preview.jpg";
    ShowImage(GetComp("ModPreview"), preview.c_str());
}

// Validate returns the problems as text, and an empty text means there are none.
void ScreenPublishMod::ShowValidation() {
    nString problems = mod.Validate();
    ShowModPopup("Mod validation Result", problems.IsEmpty() ? "OK" : problems.Get());
}

void ScreenPublishMod::Publish() {
    VQ_Log(0, "Publishing mod '%s'...", mod.title.Get());
    // An invalid mod goes no further: the player sees the list of problems and the upload screen
    // is not opened.
    if (!mod.IsValid()) {
        ShowValidation();
        return;
    }
    UIComp* visibility = GetComp("Visibility");
    if (visibility && visibility->kind == UICOMP_DROPDOWNLIST) {
        int index = static_cast<UICompDropDownList*>(visibility)->GetSelectedIndex();
        // An index outside 0 to 2, as when nothing is selected, leaves the visibility as it was.
        if (index >= 0 && index <= 2) mod.visibility = (uint32_t)index;
    }
    UIComp* subscribe = GetComp("SubscribeAfterUpload");
    if (subscribe && subscribe->kind == UICOMP_CHECKBOX)
        mod.subscribe_after_upload = static_cast<UICompCheckbox*>(subscribe)->value != 0;
    if (ScreenPublishingMod* publishing = static_cast<ScreenPublishingMod*>(Screen::FindScreen("PublishingMod")))
        publishing->mod = mod;
    // The upload screen has received its own copy of the mod by now. Its update starts the upload
    // from that copy, so the copy must come before the push.
    GameScreens::Services()->PushScreenByName("PublishingMod", 0);
}

void ScreenPublishMod::OnBackAction(int) { ScreenManager::PopScreen(this, true); }

bool ScreenPublishMod::OnClick(UIComp* comp, int) {
    if (Is(comp, "Refresh")) {
        // Reads the folder again, so edits made to the mod's files show without leaving the
        // screen.
        mod.ReadModInfo(mod.source_path.Get());
        RefreshFields();
    } else if (Is(comp, "OpenModFolder")) {
        ShowModPopup(
            "Mods folder",
            OpenModFolder(mod.source_path.IsEmpty() ? ModManager::kModsFolder : mod.source_path.Get()).c_str());
    } else if (Is(comp, "Validate")) {
        ShowValidation();
    } else if (Is(comp, "Publish")) {
        Publish();
    } else if (Is(comp, "Back")) {
        ScreenManager::PopScreen(this, true);
    }
    return true;
}

// ---- PublishingMod ----

ScreenPublishingMod::ScreenPublishingMod() { SetName("PublishingMod"); }

bool ScreenPublishingMod::OnLoad() { return LoadUI("ui/editor/PublishingMod.lua"); }

void ScreenPublishingMod::OnDraw(float) {
    DrawComps();
    ResetDrawState();
}

void ScreenPublishingMod::OnEnter() {
    wait_timer = close_timer = 0;
    started = finished = false;
    ScreenManager::SetCompText(GetComp("Text"), "%s", "Publishing to Steam Workshop...");
    // A signed-out player must not restart the game during the upload.
    if (!busy_raised) ++LoadingBusyCount;
    // Remembers that this screen has raised the shared counter, so entering twice counts once and
    // OnLeave takes back exactly that one.
    busy_raised = true;
}

void ScreenPublishingMod::OnLeave() {
    if (busy_raised) --LoadingBusyCount;
    busy_raised = false;
}

// The common end for success, failure and cancelling. Setting finished makes OnInput ignore
// further events and lets OnUpdate count down to closing.
void ScreenPublishingMod::Finish(const char* text, const char* popup) {
    ScreenManager::SetCompText(GetComp("Text"), "%s", text);
    ShowModPopup("Publish Result", popup);
    finished = true;
}

void ScreenPublishingMod::OnUpdate(float seconds) {
    wait_timer += seconds;
    // The upload starts once, after the transition and more than 2 s; until then Escape can still
    // cancel it.
    if (!started && !finished && trans >= 1 && wait_timer > 2.0f) {
        started = true;
        ScreenManager::SetCompText(GetComp("Text"), "%s", "Uploading...");
        // The item is made for this one call and freed right after it, whether or not the upload
        // began.
        ModPublishItem* item = MakePublishItem(mod);
        bool uploading = ModManager::PublishToService(item);
        FreeModPublishItem(item);
        // Without a content service no result event ever comes: fail now instead of waiting.
        if (!uploading) Finish("Failed to uploaded to Steam Workshop...", "No content service on this platform.");
    }
    if (finished && !leaving) {
        // Leaves the result on screen for 1.5 s before closing; leaving prevents a second pop.
        close_timer += seconds;
        if (close_timer > 1.5f) ScreenManager::PopScreen(this, true);
    }
}

bool ScreenPublishingMod::OnInput(const vq_event_t* event) {
    if (!event || finished) return true;
    // Before the upload begins only Escape counts; afterwards Escape is ignored and only the
    // result event is read. Result values other than 0 and 1 are passed over, and the screen goes
    // on waiting.
    if (!started) {
        if (event->type == VQ_EVENT_KEY_DOWN && event->small.i == kKeyEscape)
            Finish("Cancelled before started!", "User cancelled upload.");
        return true;
    }
    if (event->type != kEventPublishResult) return true;
    if (event->small.i == 0)
        Finish("Item uploaded to Steam Workshop successfully", "Item uploaded to Steam Workshop successfully");
    else if (event->small.i == 1)
        Finish("Failed to uploaded to Steam Workshop...", "Failed to uploaded to Steam Workshop.");
    return true;
}

bool ScreenPublishingMod::OnClick(UIComp* comp, int) {
    if (Is(comp, "Back")) ScreenManager::PopScreen(this, true);
    return true;
}
