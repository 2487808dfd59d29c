/*
 * Takes a width and height in cells and sets the stage up anew at that size, then tells the stage
 * editor to start over on it. OnEnter fills in 16 by 16, the "Create" button runs CreateStage, and
 * the screen closes when that succeeds or on "Back".
 */
#include "editor/screens/ScreenStageEditorNewStage.h"

#include <stdio.h>

#include "core/Log.h"
#include "editor/EditorScreens.h"
#include "editor/ScreenStageEditor.h"
#include "editor/screens/EditorSubScreen.h"
#include "stage/Stage.h"
#include "ui/ScreenManager.h"

ScreenStageEditorNewStage::ScreenStageEditorNewStage() { SetName("StageEditorNewStage"); }

bool ScreenStageEditorNewStage::OnLoad() {
    LoadUI("ui/editor/StageEditorNewStage.lua");
    return true;
}

void ScreenStageEditorNewStage::OnDraw(float) {
    DrawComps();
    EditorSubScreen::ResetDrawState();
}

void ScreenStageEditorNewStage::OnEnter() {
    ScreenManager::SetCompText(GetComp("StageWidth"), "%s", "16");
    ScreenManager::SetCompText(GetComp("StageHeight"), "%s", "16");
}

bool ScreenStageEditorNewStage::CreateStage() {
    const int width = EditorSubScreen::LeadingInt(ScreenManager::GetCompText(GetComp("StageWidth")).Get());
    const int height = EditorSubScreen::LeadingInt(ScreenManager::GetCompText(GetComp("StageHeight")).Get());
    // The bounds the stage itself keeps: a refused size must leave the old stage and this screen.
    if (width < 1 || height < 1 || width > Stage::kMaximumSide || height > Stage::kMaximumSide) {
        // On screen as well as in the log: the player sees why nothing happened.
        char text[128];
        snprintf(text, sizeof text, "Invalid dimensions %dx%d. A stage has 1 to %d cells a side.", width, height,
                 Stage::kMaximumSide);
        EditorScreens::Popup("New Stage", text);
        return false;
    }
    Stage* stage = Stage::Get();
    // Init must succeed before the editor hears of it; a failure returns without a popup. 16 by 16
    // cells at kCellSize 60 make a stage 960 units a side.
    if (!stage || !stage->Init(width, height, kCellSize)) return false;
    // The mode change comes after Init so that the editor restarts on the new stage; the object
    // list is refreshed last for the same reason.
    if (Screen* editor = Screen::FindScreen("StageEditor"))
        ScreenManager::SendScreenMessage(this, editor, "EnterMode", "RESTART_STAGE");
    if (ScreenStageEditor* editor = ScreenStageEditor::Get()) editor->RefreshObjectList();
    return true;
}

bool ScreenStageEditorNewStage::OnClick(UIComp* component, int) {
    // Clicks while the screen is closing are dropped, so a quick second press can't make another
    // stage.
    if (!component || leaving) return true;
    if (component->name == "Create") {
        if (CreateStage()) EditorSubScreen::Close(this);
    } else if (component->name == "Back") {
        EditorSubScreen::Close(this);
    }
    return true;
}
