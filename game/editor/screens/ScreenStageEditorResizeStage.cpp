/*
 * Changes the stage's size one row or column at a time through named buttons. OnClick passes the
 * button's name to ResizeByButton, which looks up the step in a table, checks the new size and
 * calls Stage::Resize. OnUpdate rewrites the size label from the stage on each update, so a change
 * shows without further work.
 */
#include "editor/screens/ScreenStageEditorResizeStage.h"

#include <stdio.h>
#include <string.h>

#include "editor/EditorScreens.h"
#include "editor/screens/EditorSubScreen.h"
#include "stage/Stage.h"
#include "ui/ScreenManager.h"

ScreenStageEditorResizeStage::ScreenStageEditorResizeStage() { SetName("StageEditorResizeStage"); }

bool ScreenStageEditorResizeStage::OnLoad() {
    LoadUI("ui/editor/StageEditorResizeStage.lua");
    return true;
}

void ScreenStageEditorResizeStage::OnDraw(float) {
    DrawComps();
    EditorSubScreen::ResetDrawState();
}

void ScreenStageEditorResizeStage::OnUpdate(float) {
    Stage* stage = Stage::Get();
    if (stage) ScreenManager::SetCompText(GetComp("StageSize"), "%dx%d", stage->width, stage->height);
}

bool ScreenStageEditorResizeStage::ResizeByButton(const char* name) {
    struct Step {
        const char* name;
        int offset_x, offset_y, width, height;
    };
    // The offsets move the content, and the last two numbers change the size. Removing at the left
    // or top needs both: "Left-" on a 16 by 16 stage calls Resize(-1, 0, 15, 16), so column 0
    // drops off rather than the last one.
    static const Step kSteps[] = {
        {"Right-", 0, 0, -1, 0}, {"Right+", 0, 0, 1, 0}, {"Left-", -1, 0, -1, 0},  {"Left+", 1, 0, 1, 0},
        {"Top-", 0, -1, 0, -1},  {"Top+", 0, 1, 0, 1},   {"Bottom-", 0, 0, 0, -1}, {"Bottom+", 0, 0, 0, 1},
    };
    Stage* stage = Stage::Get();
    if (!name || !stage) return false;
    for (const Step& step : kSteps) {
        if (strcmp(name, step.name) != 0) continue;
        const int width = stage->width + step.width, height = stage->height + step.height;
        if (width < Stage::kMinimumSide || width > Stage::kMaximumSide || height < Stage::kMinimumSide ||
            height > Stage::kMaximumSide) {
            char text[128];
            snprintf(text, sizeof text, "Can't resize the stage to %d x %d: a stage has 1 to %d cells a side.", width,
                     height, Stage::kMaximumSide);
            EditorScreens::Popup("Resize Stage", text);
            // A refused size returns false just as an unknown name does: "Right-" on a stage one
            // cell wide would give a width of 0.
            return false;
        }
        stage->Resize(step.offset_x, step.offset_y, width, height);
        return true;
    }
    return false;
}

bool ScreenStageEditorResizeStage::OnClick(UIComp* component, int) {
    if (!component || leaving) return true;
    if (component->name == "Back")
        EditorSubScreen::Close(this);
    else
        ResizeByButton(component->name.Get());
    return true;
}
