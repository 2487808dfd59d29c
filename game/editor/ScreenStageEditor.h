#pragma once
// ScreenStageEditor ("StageEditor"): the screen on which stages are built. It edits the one global
// stage in place, above the stage screen (which then does not run the game), keeps an undo history
// of whole-stage snapshots, and answers the buttons of its layout (ui/editor/StageEditor.lua) and
// the screen messages of the game and of its sub-screens. One instance, made by
// RegisterEditorScreens. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/nString.h"
#include "editor/StageEditorEditState.h"
#include "editor/StageEditorUndo.h"
#include "script/SquirrelManager.h"
#include "ui/Screen.h"

class EditorPalette;
class Stage;

class ScreenStageEditor : public Screen {
public:
    enum EnterMode { ENTER_NONE = 0, RESTART_STAGE = 1, EDIT_CURRENT_STAGE = 2 };

    ScreenStageEditor();
    ~ScreenStageEditor() override;
    // The registered instance, or null before RegisterEditorScreens.
    static ScreenStageEditor* Get();

    bool OnLoad() override;
    void OnDraw(float) override;
    void OnDrawComp(UIComp* component) override;
    void OnUpdate(float dt) override;
    void OnEnter() override;
    void OnLeave() override;
    void OnBecameTop() override;
    void OnCursorFocusLeave(UICursor* cursor, UIComp* component) override;
    bool OnClick(UIComp* component, int) override;
    bool OnInput(const vq_event_t* event) override;
    bool OnScreenMessage(Screen* sender, const char* key, const char* value) override;
    void SetNamedObject(const char*, void*) override {}

    // Undo (whole-stage snapshots). The push records in every mode; the commands that push go
    // through PushCommandUndo, which skips EDIT_CURRENT_STAGE.
    void PushUndo();
    void PushCommandUndo();
    void Undo();
    void Redo();
    void RevertToTopUndoState();
    StageEditorUndoStack& UndoStack() { return undo_; }

    // Selection and the property panel.
    StageEditorEditState& EditState() { return edit_; }
    void ClearSelection();
    void ShowInspectorForFirstSelected();
    StageObject* GetInspected() const { return inspected_.Get(); }
    void SetInspected(StageObject* object);

    // Panels.
    void RefreshStageInfo();
    void RefreshProperties();
    void RefreshObjectList();
    void ApplyAllProperties();
    bool ApplyPropertyOnClick(UIComp* component);
    bool HandleInspectorAnswer(const char* key, const char* value);
    void SelectTab(const char* name);
    // The side panel "Editor" and everything under it slide right as one: out of the way but for
    // a strip while the panel is closed, wholly off the screen while another screen is on top.
    // Each frame; once with 10 s at load, so the panel starts closed.
    void UpdatePanelSlide(float dt);
    // The panel's tabs shown, but those cut by the screen's right edge while the panel is closed.
    void ShowTabsOnScreen(UIComp* panel, bool closed);
    float GetPanelSlide() const { return panel_slide_; }
    void SelectPalette(const char* name);
    // The palette of that name (the editor owns one of each), or null.
    EditorPalette* FindPalette(const char* name) const;
    // The palette the current tab shows: the tab's "palette_name" in editor.xml, or on the Add
    // Objects tab the chosen object palette; null on the other tabs.
    EditorPalette* CurrentPalette() const;
    void LoadDifficulties();
    // The chosen difficulty of the drop-down "KvornDifficulty" ("DIFFICULTY_0" without a line).
    nString SelectedDifficulty() const;

    // Commands.
    void Save();
    void SaveStageAs();
    void LeaveEditor();
    void CenterStage();
    void AimCameraAt(StageObject* object);
    void RunScript(const char* path);
    // Loads a stage file in place of the open one; a file that cannot be read whole (not found,
    // cut short, sides or object counts out of range) or that fails while loading leaves the open
    // stage as it was and says why in the editor's popup. True when loaded.
    bool LoadStageKeepingOpen(const char* path);
    void SetBrushScript(const char* path);
    void SetSimulationRuns(int runs);
    void ReloadAllActorTypes();
    void ReloadSelectedActors();
    // The click on "Actor_weapon": the host's file dialog names a weapon file for the inspected
    // actor (no answer: nothing).
    void ChooseActorWeapon();
    // The host's file dialog ("OpenFileDialog"): the answer without a leading "res://data/" (sounds
    // also without "res://data-src/" and their extension); false without one.
    static bool AskHostForFile(const char* filter, bool sound, std::string* out);
    // Tools that replace the stage (model viewer, effect editor, reload-all) keep a private copy
    // of it, put back when the editor is on top again, in both modes.
    void KeepStageForTool();

    // View and camera (StageEditorView.cpp).
    void DrawGrid();
    void DrawStageBorder();
    bool IsOverEditorPanels(float x, float y);
    void PickHoveredObject();
    bool HandleCameraInput(const vq_event_t* event, bool over_panels);
    void UpdateCamera(float dt);
    void UpdateFreeLook();

    // The overlays over the stage view (StageEditorOverlays.cpp), in the stage camera's space.
    void DrawStageView();
    void DrawObjectOverlays();
    void DrawSelection();
    void DrawKeyValueOverlays(StageObject* object);
    void DrawObjectHighlight(StageObject* object, const float colour[4]);
    void DrawTransformGuide();
    // Segments of an overlay circle: min(int(radius x 0.5 + 10), 512), the radius taken within
    // 0..1e6 (not a number: 0), so 10..512.
    static int CircleSegments(float radius);
    // The editor's fonts and icons, loaded once.
    void LoadResources();
    void ReleaseResources();

    // The input dispatcher and the editing gestures (StageEditorEditing.cpp).
    bool HandleInput(const vq_event_t* event);
    bool HandleTransformKeys(const vq_event_t* event);
    void BeginTransform(int mode);
    bool HandleSelectionPointer(const vq_event_t* event);
    void SelectInBox();
    void MoveGrabbedObjects(float x, float y);
    void DuplicateSelectionAtCursor();
    void DeleteSelection();
    void SetParentOfSelection(StageObject* parent);
    // The cell under the screen point gets the tile through the brush's "SetGroundTile"; no tile
    // clears the cell.
    void PaintGroundTile(const char* tile_bitmap, float x, float y);
    // Every cell loses its ground tile, the stage its background base tile; the ground is rebuilt.
    void ClearAllGroundTiles();
    // A press on an item button of the current palette creates its object hidden under the
    // pointer (after an undo push); moves carry it, a release over the view keeps it and one over
    // the panels deletes it. True when the event was the palette's.
    bool PlaceFromPalette(const vq_event_t* event, bool over_panels);
    // Takes the keys off this screen's edit boxes, whichever cursor holds one, so they reach the view.
    void GiveKeysToView();
    // The Walls tab's press or drag at a screen point with the wall palette's entry: a tileset's
    // piece, the brush script's "SetWallTile" (one machine per stroke) or the erase.
    void PaintWallTile(float x, float y, bool stroke_start);
    void EndWallStroke();
    void UpdateObjectEditing(float dt);
    bool GetSelectionCentre(float out[3]) const;
    static bool MatchesObjectListFilter(StageObject* object, const char* pattern);
    void SetSnapToGrid(bool on) { snap_to_grid_ = on; }
    // The object under the screen point, of a kind the filter allows (none during a mode).
    StageObject* PickObjectAt(float x, float y);

    int GetEnterMode() const { return enter_mode_; }
    const char* GetTab() const { return tab_.Get(); }
    const char* GetBrushPath() const { return brush_path_.Get(); }
    const char* GetLastScript() const { return last_script_.Get(); }
    int GetSimulationRunsLeft() const { return simulation_runs_left_; }
    bool IsPanelShown() const { return panel_shown_; }
    // Times the property panel's apply recalculated the stage's lighting.
    int GetRelightCount() const { return relights_; }

    // The most runs "ToolRunScriptDebugSimulation" takes.
    static const int kMaximumSimulationRuns = 1000;

private:
    Stage* GetStage() const;
    // Whether a ground decal is among the selected objects (the view bakes the ground each frame).
    bool DecalSelected() const;
    void RestoreToolStage();
    void OpenFilePicker(const char* folder, const char* wildcard, const char* key, bool allow_none);
    void ClickByName(const char* name);
    bool IsTop() const;
    // The cursor in screen pixels (the first pointer's input state).
    static void Cursor(float out[2]);
    // The world point under the screen point on the ground plane / at a height; false (out kept)
    // when the camera's ray misses that plane.
    bool CursorOnGround(float x, float y, float out[3]) const;
    bool CursorAtHeight(float x, float y, float z, float out[3]) const;
    void TakeGrabOffset(float x, float y);
    void EndTransform();

    struct Resources;
    Resources* resources_ = nullptr;

    struct CameraInput {
        bool dragging = false;
        float press_position[3] = {0, 0, 0};
        float press_pointer[2] = {0, 0};
        float pointer[2] = {0, 0};
        bool free_look = false;
    } camera_input_;
    std::string brush_without_function_;  // the brush already reported for lacking "SetGroundTile"

    StageEditorUndoStack undo_;
    StageEditorEditState edit_;
    StageObjectHandle inspected_;
    nString tab_{"None"};
    nString palette_{"ActorPalette"};
    std::vector<EditorPalette*> palettes_;  // not owned
    std::vector<std::unique_ptr<EditorPalette>> owned_palettes_;
    EditorPalette* placing_ = nullptr;  // the palette whose new object follows the pointer
    HSQUIRRELVM wall_brush_vm_ = nullptr;
    float wall_stroke_start_[2] = {0, 0};      // the ground point of the wall stroke's press
    std::string wall_brush_without_function_;  // the wall brush already reported
    nString object_list_filter_;
    nString brush_path_;
    HSQUIRRELVM brush_vm_ = nullptr;
    nString last_script_;
    nString difficulty_{"DIFFICULTY_0"};
    bool panel_shown_ = false;
    float panel_slide_ = 0;
    int32_t simulation_runs_left_ = 0;
    int32_t enter_mode_ = ENTER_NONE;
    bool snap_to_grid_ = false;
    int relights_ = 0;
    // The stage kept for a tool that replaces it.
    bool tool_stage_held_ = false;
    std::string tool_stage_text_;
    std::string tool_stage_name_;
    std::unique_ptr<StageEditorCameraKeep> tool_camera_;  // puts the view camera back when reset
};

// The editor's screens, made once (the game's wiring installs it among the program's layers).
extern "C" void RegisterEditorScreens(void);
