/*
 * Runs the stage editor's main screen, turning clicks, typed text and picker answers into edits of
 * the open Stage. OnClick compares the component's name with a chain of commands; a command that
 * needs a file opens a picker, whose answer arrives later in OnScreenMessage under the key it was
 * given. The selection, the inspected object and the undo stack are shared by these paths.
 * enter_mode_ decides whether commands record undo states and whether leaving starts a test play.
 * Tools that use the stage themselves borrow it between KeepStageForTool and RestoreToolStage.
 */
#include "editor/ScreenStageEditor.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "actors/Actor.h"
#include "actors/ActorRenderer.h"
#include "actors/ActorType.h"
#include "actors/WeaponType.h"
#include "audio/AudioManager.h"
#include "core/CoreServices.h"
#include "core/EngineFlags.h"
#include "core/Events.h"
#include "core/InputState.h"
#include "core/Log.h"
#include "core/TextBuffer.h"
#include "core/vq_api.h"
#include "data/DataManager.h"
#include "data/XMLTextEscape.h"
#include "graphics/GraphicsService.h"
#include "editor/EditorPalette.h"
#include "editor/EditorScreens.h"
#include "editor/palettes/EditorPalettes.h"
#include "editor/StageEditorSaving.h"
#include "editor/screens/EditorSubScreen.h"
#include "editor/screens/ScreenColorPicker.h"
#include "editor/screens/ScreenModelViewer.h"
#include "editor/screens/ScreenParticleEffectEditor.h"
#include "framework/FrameworkScreens.h"
#include "framework/GameStage.h"
#include "framework/MirefallowCore.h"
#include "framework/Timeline.h"
#include "missions/KvornGame.h"
#include "render/Model.h"
#include "stage/Stage.h"
#include "stage/StageFile.h"
#include "stage/WorldServices.h"
#include "ui/ScreenDevTools.h"
#include "ui/ScreenManager.h"
#include "ui/UISet.h"
#include "ui/components/UICompDropDownList.h"
#include "ui/components/UICompEditbox.h"
#include "ui/components/UICompListbox.h"

namespace {

// The first editor constructed, until its destructor runs. Get returns it, and a second editor
// built meanwhile does not replace it.
ScreenStageEditor* s_instance = nullptr;

const int kKeyShift = 16;
const int kKeyControl = 17;

const char* Text(const char* text) { return text ? text : ""; }

bool StartsWith(const char* text, const char* prefix) { return strncmp(text, prefix, strlen(prefix)) == 0; }

bool Held(int key) { return VQ_GetKeyState(key) != 0; }

// A stage name's most bytes once escaped for the stage file.
const size_t kLongestStageName = 2048;

// The typed name becomes the stage's unless the stage file could not give it back exactly or the
// box held only its first part: then the editor's popup says why and the name is kept.
void TakeStageName(Stage* stage, const char* typed, bool overflowed) {
    // Overflow is tested first: the part that fitted could pass XML_TypedTextProblem by itself,
    // and the stage would then be named after a fragment.
    const char* problem =
        overflowed ? "is longer than the field holds" : XML_TypedTextProblem(Text(typed), kLongestStageName, false);
    if (!problem) {
        stage->name.Set(Text(typed));
        return;
    }
    const std::string line = std::string("StageName: the text ") + problem + "; the name is kept.\n";
    EditorScreens::Popup("Value Refused", line.c_str());
}

}  // namespace

ScreenStageEditor::ScreenStageEditor() {
    SetName("StageEditor");
    if (!s_instance) s_instance = this;
    owned_palettes_.emplace_back(new EditorActorPalette());
    owned_palettes_.emplace_back(new EditorLightPalette());
    owned_palettes_.emplace_back(new EditorSoundSourcePalette());
    owned_palettes_.emplace_back(new EditorMarkerPalette());
    owned_palettes_.emplace_back(new EditorCameraPalette());
    owned_palettes_.emplace_back(new EditorGroundTilePalette());
    owned_palettes_.emplace_back(new EditorWallTilePalette());
    owned_palettes_.emplace_back(new EditorGroundDecalPalette());
    owned_palettes_.emplace_back(new EditorParticleEmitterPalette());
    owned_palettes_.emplace_back(new EditorScriptableSurfacePalette());
    // palettes_ borrows the pointers that owned_palettes_ owns, in the same order, so a palette
    // has to be in both or in neither. FindPalette returns the first whose name matches.
    for (std::unique_ptr<EditorPalette>& palette : owned_palettes_) palettes_.push_back(palette.get());
}

ScreenStageEditor::~ScreenStageEditor() {
    if (brush_vm_) SquirrelManager::DestroyVM(brush_vm_);
    EndWallStroke();
    ReleaseResources();
    if (s_instance == this) s_instance = nullptr;
}

ScreenStageEditor* ScreenStageEditor::Get() { return s_instance; }

Stage* ScreenStageEditor::GetStage() const { return Stage::Get(); }

bool ScreenStageEditor::IsTop() const { return ScreenManager::PeekScreen(0) == this; }

// ---- Screen slots ----

bool ScreenStageEditor::OnLoad() {
    // The UI is loaded first because SelectTab and SelectPalette below look their components up in
    // it. Run earlier, they would leave the tab buttons, the groups and the filter box unset.
    LoadUI("ui/editor/StageEditor.lua");
    LoadResources();
    gamepad_navigation_off = true;
    panel_shown_ = false;
    panel_slide_ = 0;
    UpdatePanelSlide(10);
    SelectTab("None");
    SelectPalette("ActorPalette");
    enter_mode_ = ENTER_NONE;
    simulation_runs_left_ = 0;
    return true;
}

void ScreenStageEditor::OnEnter() {
    // Readies the stage and the tools at each entry. With RESTART_STAGE a stage the editor already
    // manages goes back to the top undo state, and any other is read again from its file and
    // becomes managed. EDIT_CURRENT_STAGE leaves the contents alone, apart from giving cells to a
    // stage that has none.
    Stage* stage = GetStage();
    LoadDifficulties();
    // OnDrawComp and OnUpdate skip their stage work while there are no cells, so a stage without
    // them gets a default grid before anything else.
    if (stage && !stage->cells) stage->Init(16, 16, 60);
    if (stage) stage->play_test = false;
    // ENTER_NONE means that no EnterMode message chose a mode. It is settled here, before the
    // listener call and the branch below read it.
    if (enter_mode_ == ENTER_NONE) enter_mode_ = RESTART_STAGE;
    if (g_mirefallow_listener) g_mirefallow_listener->OnEditorModeEntered(enter_mode_ == RESTART_STAGE);
    simulation_runs_left_ = 0;
    if (stage) stage->editor_open = true;
    uint32_t clock = VQ_GetTime();
    for (EditorPalette* palette : palettes_) palette->SetFilter(nullptr, 0);
    SetBrushScript("scripts/ground-tile-brushes/brush-1x1.nut");
    edit_.Reset();
    camera_input_.dragging = camera_input_.free_look = false;
    VQ_Print("Initializing editor palettes took %d msecs", (int)(VQ_GetTime() - clock));
    clock = VQ_GetTime();
    if (enter_mode_ == RESTART_STAGE && stage) {
        if (stage->editor_managed) {
            ClearSelection();
            // A stage the game handed over before any state was recorded is the first state.
            if (undo_.Size() == 0)
                undo_.Push(stage);
            else
                undo_.RestoreTop(stage);
            RefreshStageInfo();
        } else {
            // Load is given a copy of the path, so the text stays valid even if loading rewrites
            // stage->file_name.
            nString file(Text(stage->file_name.Get()));
            // Scope guard: it holds the view while the file is read and gives it back at the end
            // of this block. A stage with no file name is not read; as it stands it becomes the
            // first managed state.
            StageEditorCameraKeep camera(stage);
            if (file.Get()[0]) stage->Load(file.Get());
            stage->editor_managed = true;
            undo_.Push(stage);
        }
        AudioManager::StopMusic(2.5f);
    }
    VQ_Print("Loading stage took %d msecs", (int)(VQ_GetTime() - clock));
    ClearSelection();
    RefreshStageInfo();
}

void ScreenStageEditor::OnLeave() {
    if (Stage* stage = GetStage()) stage->editor_open = false;
    // Escape leaves while a box of ours is typed into: the screen manager takes the focus off our
    // boxes and ends the window's text entry as we leave, so the stage beneath gets its keys as
    // keys. Text not yet applied is dropped with the leave, as Escape means.
}

void ScreenStageEditor::OnBecameTop() {
    // The kept stage comes back before the panels are filled, so that they show its values and not
    // those of a tool's stage. When no tool held the stage this call does nothing, so closing a
    // plain popup costs just the two refreshes.
    RestoreToolStage();
    RefreshStageInfo();
    RefreshProperties();
}

void ScreenStageEditor::OnDraw(float) {
    // The stage's screen draws the world beneath a stacked editor; the editor's timeline event
    // shows the editor alone, so then the editor draws it (the view showed its grid and icons
    // over black).
    if (!ScreenManager::IsScreenInStack("Stage") && Stage::Get()) {
        // The world's draw sets its own transforms; the UI's (which its pointer mapping reads) come
        // back after it.
        float projection[16], world[16];
        // The current matrices are copied and pushed as new top entries. That changes nothing by
        // itself, but whatever the world's draw sets then replaces the copies, and the two pops
        // uncover the originals.
        memcpy(projection, VQ_Graphics_GetProjectionTransform(), sizeof projection);
        memcpy(world, VQ_Graphics_GetWorldTransform(), sizeof world);
        VQ_Graphics_PushProjectionTransform(projection);
        VQ_Graphics_PushWorldTransform(world);
        GameStage::Get()->Draw();
        VQ_Graphics_PopWorldTransform();
        VQ_Graphics_PopProjectionTransform();
    }
    DrawComps();
    ScreenManager::ResetDrawDepth();
}

void ScreenStageEditor::OnDrawComp(UIComp* component) {
    if (!component) return;
    if (EditorPalette* palette = CurrentPalette()) {
        int index = -1;
        if (PaletteSupport::ItemButtonIndex(component->name.Get(), palette->GetPanelName(), &index))
            palette->DrawItemButton(component, index);
    }
    // The rest of the method serves the component named Game, the view of the stage. The palette's
    // buttons were dealt with above.
    if (strcmp(component->name.Get(), "Game") != 0) return;
    Stage* stage = GetStage();
    if (!stage || !stage->cells) return;
    // The ground is seen through the world's own drawing (beneath this component, with the stage
    // camera): here it is only baked again when asked for, or while decals are moved, so the view
    // shows them where they now lie. A second copy drawn here would cover the walls and actors.
    if (stage->ground_rebuild_pending || strcmp(tab_.Get(), "GroundDecals") == 0 || DecalSelected())
        stage->RebuildGroundTexture();
    if (vq && vq->graphics && EngineSettings::GetBool("draw_editor_lines_etc")) {
        VQ_Graphics_PushProjectionTransform(stage->view_camera.GetProjectionMatrix());
        VQ_Graphics_PushWorldTransform(stage->view_camera.UpdateViewMatrix());
        DrawGrid();
        DrawStageBorder();
        VQ_Graphics_PopWorldTransform();
        VQ_Graphics_PopProjectionTransform();
        ScreenManager::ResetDrawDepth();
        DrawStageView();
    } else {
        // With the lines off DrawStageView does not run, so the object under the pointer is picked
        // here on its own and editing still has a current one.
        PickHoveredObject();
    }
    // The view distances for the next draw, since this one has already used the matrix. Height is
    // negative, so both grow as the camera rises: at z = -1600 the first is 100 + 800 = 900 and
    // the second 175000 + 1600 = 176600. From z = 200 on the first would fall to zero or below and
    // is held at 0. A display of no height gives aspect 1 instead of a division by zero.
    float z = stage->view_camera.eye[2];
    int width = 0, height = 0;
    ScreenManager::GetDisplaySize(&width, &height);
    float aspect = height > 0 ? (float)width / (float)height : 1.0f;
    stage->view_camera.SetPerspective(fmaxf(100.0f - 0.5f * z, 0.0f), 175000.0f - z, 0.5235988f, aspect);
}

bool ScreenStageEditor::DecalSelected() const {
    for (StageObject* object : edit_.Live())
        if (object->kind == STAGE_OBJECT_GROUND_DECAL) return true;
    return false;
}

void ScreenStageEditor::OnUpdate(float dt) {
    Stage* stage = GetStage();
    // The panel slides away under a screen on top too.
    UpdatePanelSlide(dt);
    // The game does not step under the editor: what the view draws (and picks) is gathered here,
    // so objects an undo or a load put back are seen.
    if (stage && stage->cells) stage->visible_set.Update(0.0f);
    // A popup or picker on top stops everything from here on: the filters, the camera, the object
    // editing and the remaining simulation runs wait until the editor is on top again.
    if (!IsTop()) return;
    if ((strcmp(tab_.Get(), "ObjectList") == 0 || strcmp(tab_.Get(), "Properties") == 0)) {
        // The filter box is polled at each step and compared with the text last used, so the list
        // is rebuilt when the text changes and not sixty times a second.
        nString filter = ScreenManager::GetCompText(GetComp("ObjectListFilter"));
        if (strcmp(filter.Get(), object_list_filter_.Get()) != 0) {
            object_list_filter_.Set(filter.Get());
            RefreshObjectList();
        }
    }
    if (leaving) return;
    if (EditorPalette* palette = CurrentPalette()) {
        // The filter box belongs to the Add Objects tab's palettes.
        nString filter = ScreenManager::GetCompText(GetComp("ObjectPaletteFilter"));
        if (strcmp(tab_.Get(), "AddStageObjects") == 0 && strcmp(filter.Get(), palette->GetFilterText()) != 0)
            palette->SetFilter(filter.Get(), 0);
        palette->Update(dt);
    }
    // The camera stays while an edit box has the keys.
    if (!ScreenManager::GetTypingEditbox()) UpdateCamera(dt);
    UpdateObjectEditing(dt);
    // One repeated run per step, so the view is updated between runs. SetSimulationRuns sets the
    // count; it does not go down while another screen covers the editor or while no script has
    // been chosen.
    if (simulation_runs_left_ > 0 && last_script_.Get()[0]) {
        --simulation_runs_left_;
        StageEditorCameraKeep camera(stage);
        RunScript(last_script_.Get());
    }
}

void ScreenStageEditor::OnCursorFocusLeave(UICursor*, UIComp* component) {
    // Leaving an edit box counts as confirming it. OnClick first handles boxes known by name, such
    // as StageName or the StageCamera_ ones, and ApplyAllProperties then applies the boxes of the
    // property panel. Components of other kinds are ignored.
    if (!component || component->kind != UICOMP_EDITBOX) return;
    OnClick(component, 0);
    ApplyAllProperties();
}

bool ScreenStageEditor::OnInput(const vq_event_t* event) {
    // The developer UI editor has the input while it is on.
    if (ScreenManager::Data().edit_mode) return true;
    return HandleInput(event);
}

// ---- Undo ----

void ScreenStageEditor::PushUndo() { undo_.Push(GetStage()); }

// Records a state for a command. In EDIT_CURRENT_STAGE mode it records none, as Undo, Redo and
// RevertToTopUndoState do nothing there. PushUndo has no such test, so call this one from
// commands.
void ScreenStageEditor::PushCommandUndo() {
    if (enter_mode_ != EDIT_CURRENT_STAGE) PushUndo();
}

void ScreenStageEditor::Undo() {
    if (enter_mode_ == EDIT_CURRENT_STAGE) return;
    // The selection is dropped before the stack touches the stage, while the selected objects
    // still exist. Undone the other way round, the set and the inspector could point at objects
    // the restored state has replaced. Redo and RevertToTopUndoState keep the same order.
    ClearSelection();
    undo_.Pop(GetStage());
    RefreshStageInfo();
}

void ScreenStageEditor::Redo() {
    if (enter_mode_ == EDIT_CURRENT_STAGE) return;
    ClearSelection();
    undo_.Redo(GetStage());
    RefreshStageInfo();
}

void ScreenStageEditor::RevertToTopUndoState() {
    if (enter_mode_ == EDIT_CURRENT_STAGE) return;
    ClearSelection();
    undo_.RestoreTop(GetStage());
    RefreshStageInfo();
}

// ---- Selection ----

void ScreenStageEditor::ClearSelection() {
    // The set and the inspected object are both emptied before the panel is refreshed, so the
    // refresh cannot fill the boxes from an object the caller is about to remove.
    edit_.Clear();
    inspected_.Set(nullptr);
    RefreshProperties();
}

void ScreenStageEditor::SetInspected(StageObject* object) {
    inspected_.Set(object);
    RefreshProperties();
}

void ScreenStageEditor::ShowInspectorForFirstSelected() {
    // Inspects the first selected object and moves the object list to its line, found by the
    // object pointer kept in user_data. When nothing is selected, or the filter hides the object,
    // the list ends with no line selected (-1). A missing list still leaves the inspector set.
    SetInspected(edit_.First());
    UICompListbox* list = static_cast<UICompListbox*>(GetCompOfKind("StageObjectsList", UICOMP_LISTBOX, "Listbox"));
    if (!list) return;
    StageObject* first = edit_.First();
    list->selected = -1;
    for (int i = 0; first && i < list->LineCount(); ++i)
        if (list->GetLine(i)->user_data == first) list->selected = i;
    list->ScrollToSelected();
}

// ---- Tabs, palettes, difficulties ----

void ScreenStageEditor::SelectTab(const char* name) {
    const char* tab = Text(name);
    const char* title = tab[0] ? DataManager::GetValue("editor.xml", "tab_titles", tab, "title") : nullptr;
    // No tab ("None", the panel closed) has no title; a tab editor.xml does not name shows "???".
    const bool none = strcmp(tab, "None") == 0 || !tab[0];
    ScreenManager::SetCompText(GetComp("TabTitle"), "%s", title && title[0] ? title : (none ? "" : "???"));
    if (strcmp(tab, "Walls") == 0) ClearSelection();
    tab_.Set(tab);
    for (int i = 0; ui_set && i < ui_set->GetNumberOfComps(); ++i) {
        UIComp* component = ui_set->GetCompByIndex(i);
        const char* comp = component ? component->name.Get() : nullptr;
        if (!comp) continue;
        // The offsets 4 and 9 skip "Tab_" and "TabGroup_". With the tab "Walls", Tab_Walls becomes
        // inactive as the one already chosen, the other tab buttons become active, and
        // TabGroup_Walls is shown while the other groups are hidden. An empty tab makes all tab
        // buttons active and hides all groups.
        if (StartsWith(comp, "Tab_")) ScreenManager::SetCompActive(component, !tab[0] || strcmp(comp + 4, tab) != 0);
        if (StartsWith(comp, "TabGroup_"))
            ScreenManager::SetCompVisible(component, tab[0] && strcmp(comp + 9, tab) == 0);
    }
    RefreshStageInfo();
}

void ScreenStageEditor::SelectPalette(const char* name) {
    // A name no palette has is kept all the same. CurrentPalette then finds none on the Add
    // Objects tab, so nothing is drawn, updated or clicked there.
    palette_.Set(Text(name));
    for (EditorPalette* palette : palettes_) {
        if (strcmp(palette->GetName(), palette_.Get()) != 0) continue;
        // The box takes the palette's own filter text. If it kept the text of the palette shown
        // before, OnUpdate would see a difference at its next step, put that text into this
        // palette and send it back to offset 0.
        ScreenManager::SetCompText(GetComp("ObjectPaletteFilter"), "%s", Text(palette->GetFilterText()));
        RefreshObjectList();
    }
}

EditorPalette* ScreenStageEditor::FindPalette(const char* name) const {
    for (EditorPalette* palette : palettes_)
        if (name && strcmp(palette->GetName(), name) == 0) return palette;
    return nullptr;
}

EditorPalette* ScreenStageEditor::CurrentPalette() const {
    // The Add Objects tab uses the palette chosen by an Add_ button; other tabs take theirs from
    // palette_name in editor.xml. The result is null for a tab that names none or names an unknown
    // one, so callers test it.
    const char* tab = tab_.Get();
    if (strcmp(tab, "AddStageObjects") == 0) return FindPalette(palette_.Get());
    const char* name = tab[0] ? DataManager::GetValue("editor.xml", "tab_titles", tab, "palette_name") : nullptr;
    return name && name[0] ? FindPalette(name) : nullptr;
}

void ScreenStageEditor::LoadDifficulties() {
    UICompDropDownList* list =
        static_cast<UICompDropDownList*>(GetCompOfKind("KvornDifficulty", UICOMP_DROPDOWNLIST, "DropDownList"));
    if (!list) return;
    list->Clear();
    for (int i = 0; i < 4; ++i) {
        // The id is the line's first text and the label its second. SelectLineByText below is
        // given an id, and a label missing from the data becomes an empty text.
        nString id = nString::CreateFormatted("DIFFICULTY_%d", i);
        const char* label = DataManager::GetValueByNodeIndex("kvorn/difficulty.xml", "DIFFICULTIES", i, "name");
        list->AddLine(id.Get(), Text(label));
    }
    // Begins on the first line, then asks for the difficulty of the last test play, which
    // LeaveEditor stored in difficulty_.
    list->SetSelectedIndex(0);
    list->SelectLineByText(difficulty_.Get());
}

nString ScreenStageEditor::SelectedDifficulty() const {
    UICompDropDownList* list =
        static_cast<UICompDropDownList*>(GetCompOfKind("KvornDifficulty", UICOMP_DROPDOWNLIST, "DropDownList"));
    int index = list ? list->GetSelectedIndex() : -1;
    // Lines 1..3 name the harder difficulties; every other index is the first.
    if (index >= 1 && index <= 3) return nString::CreateFormatted("DIFFICULTY_%d", index);
    return nString("DIFFICULTY_0");
}

// ---- Commands ----

void ScreenStageEditor::OpenFilePicker(const char* folder, const char* wildcard, const char* key, bool allow_none) {
    // With Shift held the host's dialog chooses these files instead, and its answer acts at once.
    static const struct {
        // The message key the caller passed; it chooses the row and is also the key the answer is
        // sent under.
        const char* key;
        const char* filter;
        // Set where the answer is a sound, which is named without its source folder and extension.
        bool sound;
    } kHostChoices[] = {
        {"FilePickerLoadStage", "Stage definitions (*.xml, *.nut)", false},
        {"FilePickerStageScript", "*.nut", false},
        {"FilePickerBrushScript", "*.nut", false},
        {"FilePickerMusicTrack", "*.wav,*.ogg,*.mp3", true},
        {"FilePickerSoundSource", "*.wav,*.ogg,*.mp3", true},
        {"FilePickerRunScript", "*.nut", false},
    };
    // A key with no row, such as FilePickerGroundDecal_SetFont, goes on to the editor's own picker
    // even with Shift held. A key with a row ends here: when the dialog gives no usable answer, no
    // message is sent and nothing changes.
    if (Held(kKeyShift)) {
        for (const auto& choice : kHostChoices) {
            if (strcmp(choice.key, key) != 0) continue;
            std::string answer;
            if (AskHostForFile(choice.filter, choice.sound, &answer)) OnScreenMessage(this, key, answer.c_str());
            return;
        }
    }
    MirefallowCore::OpenFilePicker(folder, wildcard, true, key, allow_none);
}

bool ScreenStageEditor::AskHostForFile(const char* filter, bool sound, std::string* out) {
    const char* answer = vq && vq->CallExtension ? vq->CallExtension("OpenFileDialog", filter) : nullptr;
    if (!answer || !answer[0]) return false;
    std::string file(answer);
    if (file.size() > 1023) {
        VQ_Log(2, "Stage editor: a chosen file name of %d characters is refused.", (int)file.size());
        return false;
    }
    auto drop = [&file](const char* prefix) {
        size_t n = strlen(prefix);
        if (file.compare(0, n, prefix) == 0) file.erase(0, n);
    };
    drop("res://data/");
    if (sound) {
        drop("res://data-src/");
        // Sounds go by name: the extension goes when its dot follows the last slash.
        size_t dot = file.rfind('.'), slash = file.rfind('/');
        // A dot before the last slash belongs to a folder: "sfx.v2/door" stays whole, while
        // "sfx.v2/door.ogg" loses ".ogg".
        if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) file.erase(dot);
    }
    *out = file;
    return !file.empty();
}

void ScreenStageEditor::ClickByName(const char* name) {
    if (UIComp* component = GetComp(name)) OnClick(component, 0);
}

void ScreenStageEditor::Save() {
    Stage* stage = GetStage();
    if (!stage) return;
    // Saves under the name the stage already has; a stage without one goes through Save As. When
    // no target can be made from the name, nothing is written, and the popup shows the name.
    const char* name = Text(stage->file_name.Get());
    if (!name[0]) {
        SaveStageAs();
        return;
    }
    nString target;
    if (!StageEditorSaving::TargetForName(name, StageEditorSaving::SaveToPackageFiles(), &target)) {
        EditorScreens::Popup("Save Failed", name);
        return;
    }
    StageEditorSaving::SaveStageTo(stage, name, target.Get());
    RefreshStageInfo();
}

void ScreenStageEditor::SaveStageAs() {
    Stage* stage = GetStage();
    if (!stage) return;
    const char* chosen =
        vq && vq->CallExtension ? vq->CallExtension("SaveFileDialog", "Stage definitions xml") : nullptr;
    VQ_Print("Selected '%s'\n", Text(chosen));
    nString target;
    if (chosen) {
        // A chosen path that gives no target is refused before anything is written. It does not
        // fall back to the display name, which would put the file somewhere the user did not pick.
        if (!StageEditorSaving::TargetForChosenPath(chosen, &target)) {
            EditorScreens::Popup("Save Failed", chosen);
            RefreshStageInfo();
            return;
        }
    } else {
        // No host dialog: the output folder's stages folder under the display name.
        target = StageEditorSaving::TargetForDisplayName(stage->name.Get());
    }
    // The stage takes the new file name after the save has succeeded. After a failed one it keeps
    // the old name, so a later Save still goes to the old file.
    if (StageEditorSaving::SaveStageTo(stage, nullptr, target.Get())) stage->file_name.Set(target.Get());
    RefreshStageInfo();
}

void ScreenStageEditor::LeaveEditor() {
    Stage* stage = GetStage();
    if (g_mirefallow_listener) g_mirefallow_listener->OnEditorModeLeft(enter_mode_ == RESTART_STAGE);
    if (enter_mode_ == RESTART_STAGE && stage) {
        // The edited stage becomes the top undo state before the test play can change it. It is
        // restored below, once the mission is set up, and again by OnEnter on the way back, so
        // what happens during the play does not end up in the edited stage.
        PushUndo();
        stage->editor_open = false;
        difficulty_ = SelectedDifficulty();
        KvornGame::SetupEditorTestMission(difficulty_.Get());
        ClearSelection();
        undo_.RestoreTop(stage);
        RefreshStageInfo();
        stage->NotifyActorsStageLoaded();
        stage->StartGame();
        stage->play_test = true;
    }
    // The editor's timeline event shows the editor alone: the test play needs the stage's screen
    // under it.
    bool play = enter_mode_ == RESTART_STAGE && stage;
    // Reset after play has been worked out from it. The next OnEnter then falls back to
    // RESTART_STAGE unless an EnterMode message comes first.
    enter_mode_ = ENTER_NONE;
    if (play && !ScreenManager::IsScreenInStack("Stage")) FrameworkScreens::PushScreenByName("Stage", 0);
    // The editor is named explicitly because the stage's screen may just have been pushed over it
    // and be the top one.
    ScreenManager::PopScreen(this, true);
}

void ScreenStageEditor::CenterStage() {
    Stage* stage = GetStage();
    if (!stage) return;
    // The middle of the stage: 16 cells of size 60 give 16 * 60 / 2 = 480 on that axis. The
    // negative third value is height above the ground.
    float position[3] = {(float)(stage->width * stage->cell_size / 2), (float)(stage->height * stage->cell_size / 2),
                         -1600.0f};
    stage->view_camera.SetPosition(position);
    stage->view_camera.SetRotation(0, 0, 0);
}

void ScreenStageEditor::AimCameraAt(StageObject* object) {
    Stage* stage = GetStage();
    if (!stage || !object) return;
    float p[3];
    object->GetWorldPosition(p);
    float c = stage->view_camera.eye[2];
    // Smaller heights are higher above the ground: never nearer than 2200 over the object.
    float e = fminf(fminf(p[2] - 2200.0f, 10.0f), c);
    // For an object at height 0 and a camera at -1600, e is -2200, so the camera rises; one
    // already at -5000 stays at that height. The aim point lies 10 away in y so that the view is
    // not exactly parallel to the up vector, a direction a look-at matrix cannot be built from.
    float eye[3] = {p[0], p[1] + 200.0f, e}, target[3] = {p[0], p[1] + 190.0f, e + 1000.0f}, up[3] = {0, 0, -1};
    stage->view_camera.LookAt(eye, target, up);
}

void ScreenStageEditor::SetBrushScript(const char* path) {
    // Each brush gets a fresh virtual machine, so functions and globals of the one before cannot
    // linger when the new script does not define them.
    if (brush_vm_) SquirrelManager::DestroyVM(brush_vm_);
    brush_vm_ = SquirrelManager::CreateVM();
    brush_path_.Set(Text(path));
    if (brush_vm_) SquirrelManager::ExecFile(brush_vm_, brush_path_.Get());
}

void ScreenStageEditor::RunScript(const char* path) {
    Stage* stage = GetStage();
    // The path decides what happens. A script under level-generation/ is loaded as the stage
    // itself; any other runs in a virtual machine of its own that is destroyed afterwards. An
    // empty path or no stage leaves last_script_ as it was.
    if (!path || !path[0] || !stage) return;
    last_script_.Set(path);
    if (strstr(path, "level-generation/")) {
        ClearSelection();
        stage->Load(path);
    } else {
        HSQUIRRELVM vm = SquirrelManager::CreateVM();
        if (vm) {
            SquirrelManager::ExecFile(vm, path);
            // The selection is read after the script has run, because the script may have removed
            // objects. The function is called when exactly one object was selected and it still
            // exists, and it gets the object's reference number as text.
            std::vector<StageObject*> live = edit_.Live();
            if (live.size() == 1 && edit_.Count() == 1 && SquirrelManager::HasFunction(vm, "ProcessStageObject")) {
                nString reference = nString::CreateFormatted("%d", live[0]->reference_number);
                SquirrelManager::CallFunctionWithString(vm, "ProcessStageObject", reference.Get());
            }
            SquirrelManager::DestroyVM(vm);
        }
    }
    RefreshStageInfo();
}

void ScreenStageEditor::SetSimulationRuns(int runs) {
    // The count is held between 0 and kMaximumSimulationRuns, and 0 does nothing, not even to runs
    // still left. The first run happens here, through the button or directly where the UI lacks
    // it, and OnUpdate does the rest: 5 asked gives one now and 4 left.
    if (runs < 0) runs = 0;
    if (runs > kMaximumSimulationRuns) runs = kMaximumSimulationRuns;
    if (runs == 0) return;
    ClickByName("ToolRunScriptAgain");
    if (!GetComp("ToolRunScriptAgain") && last_script_.Get()[0]) {
        StageEditorCameraKeep camera(GetStage());
        RunScript(last_script_.Get());
    }
    simulation_runs_left_ = runs - 1;
}

bool ScreenStageEditor::LoadStageKeepingOpen(const char* path) {
    Stage* stage = GetStage();
    if (!stage) return false;
    const char* name = Text(path);
    // A file that cannot be read whole is refused before the open stage is touched.
    std::string reason;
    if (!StageDefinition::CheckFile(name, &reason)) {
        EditorScreens::Popup("Load Failed", (std::string(name) + ": " + reason + ". The open stage is kept.").c_str());
        return false;
    }
    // Load works on the same Stage object, so this text, unsaved edits included, is the way back
    // if it fails. The buffer returned belongs to the caller; its text is copied out and the
    // buffer deleted before loading starts.
    TextBuffer* kept = stage->WriteXmlToMemory();
    std::string kept_text(kept && kept->data ? kept->data : "", kept ? (size_t)kept->length : 0);
    delete kept;
    nString kept_name(Text(stage->file_name.Get()));
    // Dropped before loading, for the selected objects are replaced whether the new file loads or
    // the old text is read back.
    ClearSelection();
    if (stage->Load(name)) {
        stage->PoseActors();
        return true;
    }
    // Failed while reading (a script's error): the open stage comes back as it was.
    StageEditorCameraKeep camera(stage);
    stage->LoadFromXmlText(kept_text.data(), kept_text.size());
    // The text carries no path to the stage, so the file name is put back by hand; without it a
    // later Save could go to the file that failed.
    stage->file_name.Set(kept_name.Get());
    stage->PoseActors();
    EditorScreens::Popup("Load Failed",
                         (std::string(name) + ": it did not load (see the log). The open stage is kept.").c_str());
    return false;
}

void ScreenStageEditor::KeepStageForTool() {
    // Call this before the tool changes the stage, because the text is taken from the stage as it
    // stands. The held flag makes OnBecameTop bring it back once the tool closes. A second call
    // before that would replace the first copy.
    Stage* stage = GetStage();
    if (!stage) return;
    TextBuffer* text = stage->WriteXmlToMemory();
    tool_stage_text_.assign(text && text->data ? text->data : "", text ? (size_t)text->length : 0);
    delete text;
    tool_stage_name_ = Text(stage->file_name.Get());
    tool_stage_held_ = true;
    // The tool moves the camera (or a stage of its own resets it): the view comes back with the stage.
    tool_camera_.reset(new StageEditorCameraKeep(stage));
}

void ScreenStageEditor::RestoreToolStage() {
    if (!tool_stage_held_) return;
    // Lowered before the work, so the text is taken back once and a later OnBecameTop does not
    // load it over newer edits.
    tool_stage_held_ = false;
    Stage* stage = GetStage();
    if (!stage) return;
    ClearSelection();
    if (!stage->LoadFromXmlText(tool_stage_text_.data(), tool_stage_text_.size()))
        VQ_Log(2, "The stage editor could not take back the stage '%s' after a tool.", tool_stage_name_.c_str());
    stage->file_name.Set(tool_stage_name_.c_str());
    stage->PoseActors();
    // The camera as it was before the tool (the reload above reset it).
    tool_camera_.reset();
    tool_stage_text_.clear();
    // clear alone keeps the string's memory; this asks for it to be given back, as a large stage
    // makes a long text.
    tool_stage_text_.shrink_to_fit();
}

void ScreenStageEditor::ReloadAllActorTypes() {
    Stage* stage = GetStage();
    if (!stage) return;
    PushCommandUndo();
    KeepStageForTool();
    StageEditorCameraKeep camera(stage);
    // The stage is started over at its own size before the types are reloaded, so the old actors
    // are not in it while their assets are exchanged. The objects survive in the text kept just
    // above.
    stage->Init(stage->width, stage->height, 60);
    for (int i = 0; i < ActorType::GetNumberOfActorTypes(); ++i)
        if (ActorType* type = ActorType::GetByIndex(i)) type->LoadAssets();
    // The kept stage comes back with the reloaded types (in both modes).
    RestoreToolStage();
    RefreshStageInfo();
}

void ScreenStageEditor::ReloadSelectedActors() {
    std::vector<Model*> reloaded;
    for (StageObject* object : edit_.Live()) {
        if (object->kind != STAGE_OBJECT_ACTOR) continue;
        Actor* actor = static_cast<Actor*>(object);
        if (actor->type) actor->type->LoadAssets();
        Model* model = actor->modelInstance.model;
        if (!model) continue;
        ActorRenderer* renderer = actor->type ? actor->type->renderer : nullptr;
        // The renderer lets go of the actor before the model is read again and sets it up afresh
        // afterwards, since what it holds for the actor was made from the old model. An actor
        // without a model has just its type's assets reloaded.
        if (renderer) renderer->ReleaseActor(actor);
        // Actors sharing a model read its file once.
        if (std::find(reloaded.begin(), reloaded.end(), model) == reloaded.end()) {
            ModelManager::ReloadModel(ModelManager::Get(), model);
            reloaded.push_back(model);
        }
        if (renderer) renderer->InitActor(actor);
    }
}

void ScreenStageEditor::ChooseActorWeapon() {
    StageObject* object = GetInspected();
    if (!object) return;
    const char* answer =
        vq && vq->CallExtension ? vq->CallExtension("OpenFileDialog", "Weapon definitions xml") : nullptr;
    if (!answer || !answer[0]) return;
    std::string file(answer);
    if (file.compare(0, 11, "res://data/") == 0) file.erase(0, 11);
    if (object->kind != STAGE_OBJECT_ACTOR) return;
    // A file that holds no weapon is reported and changes nothing (Find caches nothing for it).
    WeaponType* type = file.size() < 512 ? WeaponType::Find(file.c_str()) : nullptr;
    if (!type) {
        VQ_Log(2, "Stage editor: '%.200s' is no weapon definition; the actor keeps its weapon.", file.c_str());
        return;
    }
    static_cast<Actor*>(object)->SetWeapon(type);
    RefreshProperties();
}

// ---- Click dispatcher ----

bool ScreenStageEditor::OnClick(UIComp* component, int) {
    Stage* stage = GetStage();
    if (!component || !stage) return true;
    const char* name = component->name.Get();
    // A component without a name can match none of the commands below, so it is offered to the
    // property panel alone. An undo state is recorded if it changed something there.
    if (!name || !name[0]) {
        if (ApplyPropertyOnClick(component)) PushCommandUndo();
        return true;
    }
    // The palette sees each named click first, and the click then goes on. The tests below are
    // separate ifs, not an else chain: a branch that does not return lets the later ones look at
    // the name too, so a new prefix must not cover an existing name.
    if (EditorPalette* palette = CurrentPalette()) palette->OnClick(component);
    if (StartsWith(name, "StageCamera_")) {
        float position[3] = {stage->view_camera.eye[0], stage->view_camera.eye[1], stage->view_camera.eye[2]};
        const char* boxes[3] = {"StageCamera_position_x", "StageCamera_position_y", "StageCamera_position_z"};
        for (int i = 0; i < 3; ++i) {
            nString text = ScreenManager::GetCompText(GetComp(boxes[i]));
            char* end = nullptr;
            double value = strtod(text.Get(), &end);
            // Each axis starts from the camera's own value, and a box that is empty, holds no
            // number, or holds one of 1e9 or more leaves it. strtod has to read just something, so
            // "12abc" counts as 12.
            if (text.Get()[0] && end != text.Get() && isfinite(value) && fabs(value) < 1e9) position[i] = (float)value;
        }
        stage->view_camera.SetPosition(position);
        return true;
    }
    if (strcmp(name, "StageObjectsTypeAmounts") == 0) {
        UICompListbox* list = static_cast<UICompListbox*>(GetCompOfKind(name, UICOMP_LISTBOX, "Listbox"));
        int i = list ? list->GetSelectedIndex() : -1;
        if (i >= 0 && i <= 7)
            edit_.SelectAllOfKind(stage, StageObject::KindFromIndex(i));
        else if (i > 7)
            edit_.SelectAllOfKind(stage, 0);
        ShowInspectorForFirstSelected();
    }
    if (strcmp(name, "Stage_KeyValues") == 0) {
        PushCommandUndo();
        if (EditorScreens::Available("StageEditorEditKeyValues")) {
            // The screen gets the address of the stage's own store before it is pushed, so it has
            // its subject when it opens.
            ScreenManager::SendScreenObject(Screen::FindScreen("StageEditorEditKeyValues"), "KeyValueStore",
                                            &stage->key_values);
            EditorScreens::Push("StageEditorEditKeyValues");
        }
    }
    if (strcmp(name, "StageObject_KeyValues") == 0) {
        PushCommandUndo();
        // Without a selected object there is nothing to edit: nothing opens.
        StageObject* first = edit_.First();
        if (first && EditorScreens::Available("StageEditorEditKeyValues")) {
            ScreenManager::SendScreenObject(Screen::FindScreen("StageEditorEditKeyValues"), "StageObject", first);
            EditorScreens::Push("StageEditorEditKeyValues");
        }
    }
    if (strcmp(name, "GroundDecal_SetFont") == 0) {
        PushCommandUndo();
        // Opens whatever object is inspected: the kind is tested when the answer reaches
        // OnScreenMessage, by which time another object may be inspected.
        OpenFilePicker("fonts", "*.mft", "FilePickerGroundDecal_SetFont", false);
    }
    if (strcmp(name, "Light_bm_glow") == 0) {
        PushCommandUndo();
        StageObject* object = GetInspected();
        if (object && object->kind == STAGE_OBJECT_LIGHT) OpenFilePicker("", "*.png;*.jpg", "Light_bm_glow", true);
    }
    if (strcmp(name, "SetSoundSourceSound") == 0) {
        PushCommandUndo();
        StageObject* object = GetInspected();
        if (object && object->kind == STAGE_OBJECT_SOUND_SOURCE)
            OpenFilePicker("music;sfx", "*.*", "FilePickerSoundSource", false);
        return true;
    }
    if (strcmp(name, "SetParticleEmitterEffect") == 0) {
        PushCommandUndo();
        StageObject* object = GetInspected();
        if (object && object->kind == STAGE_OBJECT_PARTICLE_EMITTER)
            OpenFilePicker("effects", "*.xml", "SetParticleEmitterEffect", true);
    }
    if (strcmp(name, "Actor_OpenModelInEditor") == 0) {
        PushCommandUndo();
        StageObject* first = edit_.First();
        Actor* actor = first && first->kind == STAGE_OBJECT_ACTOR ? static_cast<Actor*>(first) : nullptr;
        Model* model = actor ? actor->modelInstance.model : nullptr;
        if (model && EditorScreens::Available("ModelViewer")) {
            // The name is copied because the model was reached through an actor of the stage,
            // which is started over before the name is sent. The order matters: keep the stage,
            // start an empty one for the viewer, push the viewer, then tell it what to load.
            const std::string model_name = model->name.Get();
            edit_.Clear();
            KeepStageForTool();
            stage->Init(8, 8, 60);
            EditorScreens::Push("ModelViewer");
            EditorScreens::Send("ModelViewer", "LoadModel", model_name.c_str());
        }
        return true;
    }
    if (strcmp(name, "Actor_weapon") == 0) {
        PushCommandUndo();
        ChooseActorWeapon();
        return true;
    }
    // True means the click changed a property of the inspected object, and it goes no further.
    // Other names go on to the tabs, palettes and commands.
    if (ApplyPropertyOnClick(component)) {
        PushCommandUndo();
        return true;
    }
    if (StartsWith(name, "TogglePanel")) {
        panel_shown_ = !panel_shown_;
        // Opened before any tab was chosen: the first tab, not an empty panel with no title.
        if (panel_shown_ && strcmp(tab_.Get(), "None") == 0) SelectTab("AddStageObjects");
    }
    if (StartsWith(name, "Tab_")) {
        // Choosing a tab also brings the panel out, so a tab's contents are not switched while the
        // panel stays hidden.
        panel_shown_ = true;
        SelectTab(name + 4);
        return true;
    }
    if (StartsWith(name, "Add_")) {
        SelectPalette(name + 4);
        return true;
    }

    if (strcmp(name, "Load") == 0) {
        PushCommandUndo();
        edit_.Clear();
        OpenFilePicker("stages", "*.xml;*.nut", "FilePickerLoadStage", false);
    }
    if (strcmp(name, "Save") == 0) Save();
    if (strcmp(name, "SaveAs") == 0) SaveStageAs();
    if (strcmp(name, "ActorPropertiesRevert") == 0) RefreshProperties();
    if (strcmp(name, "StageObjectPropertiesDelete") == 0) {
        std::vector<StageObject*> live = edit_.Live();
        // Goes through a copy of the list, since deleting changes the set itself. IsSelected is
        // asked again for each object because deleting one may take others out of the set, and
        // those must not be deleted a second time.
        for (size_t i = live.size(); i-- > 0;)
            if (edit_.IsSelected(live[i])) stage->DeleteStageObject(live[i]);
        ClearSelection();
    }
    if (strcmp(name, "StageObjectPropertiesSetParent") == 0 &&
        EditorScreens::Available("StageEditorSelectStageObject")) {
        // The sub-screen sends its answer under this key; OnScreenMessage reads the value as the
        // parent's reference number. Both messages go before the push, so the screen opens with
        // its prompt set.
        FrameworkScreens::SendScreenMessage("StageEditorSelectStageObject", "ReturnMessageKey",
                                            "SelectStageObjectParent");
        FrameworkScreens::SendScreenMessage("StageEditorSelectStageObject", "Message",
                                            "Select parent for selected stage object(s).");
        EditorScreens::Push("StageEditorSelectStageObject");
    }
    if (strcmp(name, "StageObjectPropertiesApply") == 0) {
        PushCommandUndo();
        ApplyAllProperties();
        // Done once after all boxes are applied, as the change may have been to a light.
        stage->RefreshLighting();
    }
    if (StartsWith(name, "Ambient_")) {
        PushCommandUndo();
        float value = ScreenManager::GetSliderValue(component);
        if (isfinite(value)) {
            // The 8 skips "Ambient_", leaving the channel's letter; any other suffix gives -1 and
            // changes nothing. With ambient light (0.2, 0.2, 0.2), Ambient_g at 0.4 gives (0.2,
            // 0.4, 0.2).
            const char* suffix = name + 8;
            int channel = strcmp(suffix, "r") == 0   ? 0
                          : strcmp(suffix, "g") == 0 ? 1
                          : strcmp(suffix, "b") == 0 ? 2
                                                     : -1;
            if (channel >= 0) {
                float rgb[3] = {stage->ambient[0], stage->ambient[1], stage->ambient[2]};
                rgb[channel] = value;
                stage->SetAmbientLight(rgb[0], rgb[1], rgb[2]);
            }
        }
        RefreshStageInfo();
    }
    if (strcmp(name, "SetStageScript") == 0) {
        PushCommandUndo();
        OpenFilePicker("scripts/stage-scripts", "*.nut", "FilePickerStageScript", false);
        RefreshStageInfo();
    }
    if (strcmp(name, "RemoveStageScript") == 0) {
        PushCommandUndo();
        stage->SetStageScript(nullptr);
        RefreshStageInfo();
    }
    if (strcmp(name, "SetGroundTileBrushScript") == 0) {
        OpenFilePicker("scripts/ground-tile-brushes", "*.nut", "FilePickerBrushScript", false);
        RefreshStageInfo();
    }
    if (StartsWith(name, "SetGroundTileBrush_")) {
        // The brush's name runs to the next underscore; a piece of 512 characters or more is none.
        const char* start = name + strlen("SetGroundTileBrush_");
        // "SetGroundTileBrush_brush-1x1_2" gives "brush-1x1" and so the script brush-1x1.nut. The
        // part after the underscore keeps component names distinct while several buttons share a
        // brush.
        const char* end = strchr(start, '_');
        size_t length = end ? (size_t)(end - start) : strlen(start);
        std::string brush = length < 512 ? std::string(start, length) : std::string();
        SetBrushScript(("scripts/ground-tile-brushes/" + brush + ".nut").c_str());
        RefreshStageInfo();
    }
    if (strcmp(name, "SetStageMusic") == 0) {
        PushCommandUndo();
        OpenFilePicker("music", "*.*", "FilePickerMusicTrack", false);
        RefreshStageInfo();
    }
    if (strcmp(name, "RemoveStageMusicTrack") == 0) {
        PushCommandUndo();
        stage->music_track.Set("");
        AudioManager::StopMusic(2.0f);
        RefreshStageInfo();
    }
    if (strcmp(name, "SetStageName") == 0) {
        PushCommandUndo();
        const char* answer =
            vq && vq->CallExtension ? vq->CallExtension("EditValue: Component Text", Text(stage->name.Get())) : nullptr;
        // No answer keeps the name. An answer comes from the host and not from one of our boxes,
        // so there is no overflow to report.
        if (answer) TakeStageName(stage, answer, false);
        RefreshStageInfo();
    }
    if (strcmp(name, "StageName") == 0) {
        PushCommandUndo();
        // OnCursorFocusLeave brings the box here too, so a name is taken when the pointer's focus
        // moves on. The kind is tested before the cast because the overflow flag belongs to edit
        // boxes.
        const bool overflowed = component->kind == UICOMP_EDITBOX && static_cast<UICompEditbox*>(component)->overflowed;
        TakeStageName(stage, ScreenManager::GetCompText(component).Get(), overflowed);
        RefreshStageInfo();
    }
    if (strcmp(name, "NewStage") == 0) {
        PushCommandUndo();
        ClearSelection();
        EditorScreens::Push("StageEditorNewStage");
    }
    if (strcmp(name, "Setting_SnapToGrid") == 0) {
        snap_to_grid_ = !snap_to_grid_;
        // The member is what counts and the checkbox is set from it, so the two agree whatever the
        // click itself did to the box.
        ScreenManager::SetCheckboxValue(GetComp("Setting_SnapToGrid"), snap_to_grid_);
    }
    if (strcmp(name, "ClearAllStageGroundTiles") == 0) {
        PushCommandUndo();
        ClearAllGroundTiles();
    }
    if (strcmp(name, "ExitToTitleScreen") == 0) Timeline::StartEvent("StartMenu", 0, 3, 1);
    if (strcmp(name, "ToolEngineSettings") == 0) FrameworkScreens::PushScreenByName("EngineSettings", 0);
    if (strcmp(name, "ToolKvornMissionParms") == 0) FrameworkScreens::PushScreenByName("KvornEditMissionDetails", 0);
    if (strcmp(name, "ToolTestStage") == 0) LeaveEditor();
    if (strcmp(name, "ToolModelViewer") == 0) {
        PushCommandUndo();
        if (EditorScreens::Available("ModelViewer")) {
            KeepStageForTool();
            EditorScreens::Push("ModelViewer");
        }
    }
    if (strcmp(name, "ToolReloadSelectedActors") == 0) ReloadSelectedActors();
    if (strcmp(name, "ToolReloadAllActorTypes") == 0) ReloadAllActorTypes();
    if (strcmp(name, "ToolResizeStage") == 0) {
        ClearSelection();
        PushCommandUndo();
        EditorScreens::Push("StageEditorResizeStage");
    }
    if (strcmp(name, "ToolParticleEffectEditor") == 0) {
        ClearSelection();
        if (EditorScreens::Available("ParticleEffectEditor")) {
            KeepStageForTool();
            EditorScreens::Push("ParticleEffectEditor");
        }
    }
    if (strcmp(name, "ToolWeaponTypeEditor") == 0) {
        static bool reported = false;
        if (!reported) VQ_Log(1, "No weapon type editor.");
        reported = true;
    }
    if (strcmp(name, "ToolRunScript") == 0) {
        ClearSelection();
        PushCommandUndo();
        OpenFilePicker("scripts/", "*.nut", "FilePickerRunScript", false);
    }
    if (strcmp(name, "ToolRunScriptAgain") == 0) {
        // Unlike ToolRunScript this records no undo state, so repeated runs do not add one each.
        // Before any script has been run it opens the picker.
        if (last_script_.Get()[0]) {
            StageEditorCameraKeep camera(stage);
            RunScript(last_script_.Get());
        } else {
            OpenFilePicker("scripts/", "*.nut", "FilePickerRunScript", false);
        }
    }
    if (strcmp(name, "ToolRunScriptDebugSimulation") == 0) {
        const char* answer =
            vq && vq->CallExtension ? vq->CallExtension("EditValue: Number of simulation runs", "5") : nullptr;
        if (answer) {
            char* end = nullptr;
            long runs = strtol(answer, &end, 10);
            if (end == answer) runs = 0;
            // Text without a number has become 0, which SetSimulationRuns ignores; "3 runs" counts
            // as 3. The limits are applied while the value is still a long, as the cast to int
            // could not hold a very large one.
            SetSimulationRuns(runs > kMaximumSimulationRuns ? kMaximumSimulationRuns : (int)(runs < 0 ? 0 : runs));
        }
    }
    if (strcmp(name, "ToolSelectAllObjects") == 0) {
        edit_.SelectAllOfKind(stage, 0);
        ShowInspectorForFirstSelected();
    }
    if (strcmp(name, "StageObjectsList") == 0) {
        UICompListbox* list = static_cast<UICompListbox*>(GetCompOfKind(name, UICOMP_LISTBOX, "Listbox"));
        ListboxLine* line = list ? list->GetSelectedLine() : nullptr;
        StageObject* object = line ? static_cast<StageObject*>(line->user_data) : nullptr;
        // The line's object may have gone since the list was filled: only a live one counts.
        bool live = false;
        // The pointer is compared with the stage's objects and not followed until it is found
        // among them.
        for (int i = 0; object && i < stage->GetNumberOfStageObjects(); ++i)
            if (stage->GetStageObjectByIndex(i) == object) live = true;
        if (live) {
            // With Shift or Control held a click adds the object to the selection or takes it out,
            // and the inspector and the camera stay. A plain click selects it alone, inspects it
            // and moves the camera over it.
            if (Held(kKeyShift) || Held(kKeyControl)) {
                if (edit_.IsSelected(object))
                    edit_.Remove(object);
                else
                    edit_.Add(object);
            } else {
                edit_.SelectOnly(object);
                SetInspected(object);
                AimCameraAt(object);
            }
        }
    }
    return true;
}

// ---- Screen messages ----

bool ScreenStageEditor::OnScreenMessage(Screen*, const char* key, const char* value) {
    // The inspector looks at the key first and ends the call if it is one of its own.
    // Light_bm_glow and SetParticleEmitterEffect, which OnClick hands to the picker, have no
    // branch below.
    if (!key || HandleInspectorAnswer(key, value)) return true;
    Stage* stage = GetStage();
    if (!stage) return true;
    const char* text = Text(value);
    if (strcmp(key, "FilePickerLoadStage") == 0) {
        // A state is recorded after a load that worked. When it failed the open stage was kept,
        // and there is nothing new to record.
        if (LoadStageKeepingOpen(text)) {
            RefreshStageInfo();
            PushCommandUndo();
        }
        RefreshStageInfo();
    } else if (strcmp(key, "FilePickerStageScript") == 0) {
        stage->SetStageScript(text);
        RefreshStageInfo();
    } else if (strcmp(key, "FilePickerGroundDecal_SetFont") == 0) {
        PushCommandUndo();
        StageObject* object = GetInspected();
        if (object && object->kind == STAGE_OBJECT_GROUND_DECAL)
            static_cast<StageGroundDecal*>(object)->SetFontByName(text);
        RefreshStageInfo();
    } else if (strcmp(key, "FilePickerMusicTrack") == 0) {
        PushCommandUndo();
        stage->music_track.Set(text);
        AudioManager::SwitchMusic(World_GetSound(text), 0.0f, 1.0f);
        RefreshStageInfo();
    } else if (strcmp(key, "FilePickerBrushScript") == 0) {
        SetBrushScript(text);
        RefreshStageInfo();
    } else if (strcmp(key, "FilePickerRunScript") == 0) {
        PushCommandUndo();
        RunScript(text);
        RefreshStageInfo();
    } else if (strcmp(key, "PushUndo") == 0) {
        PushUndo();
        // Marks the stage as the editor's, so that a later OnEnter in RESTART_STAGE mode restores
        // the state just pushed instead of reading the file again.
        stage->editor_managed = true;
    } else if (strcmp(key, "PopUndo") == 0) {
        Undo();
    } else if (strcmp(key, "CenterStage") == 0) {
        CenterStage();
    } else if (strcmp(key, "SelectStageObjectParent") == 0) {
        StageObject* parent = stage->GetStageObjectByReference(atoi(text));
        PushCommandUndo();
        SetParentOfSelection(parent);
    } else if (strcmp(key, "SetStageFromTopUndoState") == 0) {
        RevertToTopUndoState();
    } else if (strcmp(key, "EnterMode") == 0) {
        // The mode set here is used by the next OnEnter and, at the end, by LeaveEditor. Unknown
        // text gives ENTER_NONE, which OnEnter turns into RESTART_STAGE.
        if (strcmp(text, "RESTART_STAGE") == 0) {
            enter_mode_ = RESTART_STAGE;
        } else if (strcmp(text, "EDIT_CURRENT_STAGE") == 0) {
            enter_mode_ = EDIT_CURRENT_STAGE;
        } else {
            VQ_Popup(1, "Unknown enter mode '%s'", text);
            enter_mode_ = ENTER_NONE;
        }
        // Set for each mode, known or not: OnEnter then takes the stage from the undo stack, or as
        // it stands when the stack is empty, and does not load its file over it.
        stage->editor_managed = true;
    }
    return true;
}

// ---- Registration ----

extern "C" void RegisterEditorScreens(void) {
    // Once per process; again only where its screens were deleted since (test fixtures).
    static bool registered = false;
    if (registered && Screen::FindScreen("EditorPopup")) return;
    registered = true;
    // No pointer is kept here. The screens are reached by name through Screen::FindScreen, and
    // this one also through ScreenStageEditor::Get.
    new ScreenStageEditor();
    RegisterEditorSubScreens();
    new ScreenParticleEffectEditor();
    new ScreenModelViewer();
    new ScreenColorPicker();
    // Sub-screens that answer the editor beneath them: entered from the screen browser they act
    // on no editor (and the file picker's filter box would take the browser's stepping keys).
    for (const char* name : {"StageEditorSetPosition", "StageEditorEditPath", "FilePicker"})
        ScreenScreenBrowser::MarkNotBrowsable(name);
    // Saved is what loads: the editor's output folder goes before the game's data.
    if (VQ_HasFeature("STAGE_EDITOR")) StageEditorSaving::MountOutputFolder();
}
