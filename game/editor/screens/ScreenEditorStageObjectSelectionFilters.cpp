/*
 * Lets the user choose which kinds of stage object the editor's selection filter lets through.
 * OnLoad adds a checkbox for each kind the layout lacks, named "SO_" plus the kind's name, and
 * that name is the link back from a click to the kind. The flags live in the stage editor's edit
 * state and are written straight away, so closing has nothing to apply.
 */
#include "editor/screens/ScreenEditorStageObjectSelectionFilters.h"

#include <stdio.h>
#include <string.h>

#include "core/Events.h"
#include "editor/ScreenStageEditor.h"
#include "editor/screens/EditorSubScreen.h"
#include "stage/StageObject.h"
#include "ui/ScreenManager.h"
#include "ui/UISet.h"
#include "ui/components/UICompCheckbox.h"

namespace {

enum { kKeyEscape = 27, kKeyF = 70 };

// Returns a pointer into the editor's own filter, so writing through it takes effect at once. It
// is null without an editor or for a kind outside 0..8, and callers must test it.
bool* FlagOf(int32_t kind) {
    ScreenStageEditor* editor = ScreenStageEditor::Get();
    if (!editor || kind < 0 || kind > 8) return nullptr;
    return &editor->EditState().filter.kinds[kind];
}

UICompCheckbox* Checkbox(Screen* screen, const char* name) {
    UIComp* component = screen->GetComp(name);
    return component && component->kind == UICOMP_CHECKBOX ? static_cast<UICompCheckbox*>(component) : nullptr;
}

}  // namespace

ScreenEditorStageObjectSelectionFilters::ScreenEditorStageObjectSelectionFilters() {
    SetName("EditorStageObjectSelectionFilters");
}

bool ScreenEditorStageObjectSelectionFilters::OnLoad() {
    LoadUI("ui/editor/EditorStageObjectSelectionFilters.lua");
    UIComp* aligner = GetComp("CheckboxAligner");
    UIComp* look = ScreenManager::FindTemplate("EditorCheckbox");
    for (int i = 0; i < StageObject::GetNumberOfKinds(); ++i) {
        const int32_t kind = StageObject::KindFromIndex(i);
        const char* kind_name = StageObject::KindToString(kind);
        char name[64];
        snprintf(name, sizeof name, "SO_%s", kind_name);
        // A box that already exists under this name is kept, so no kind gets two.
        if (GetComp(name)) continue;
        UIComp* component = ScreenManager::CreateComponentAtPosition(this, "CHECKBOX", 0, 0);
        if (!component || component->kind != UICOMP_CHECKBOX) continue;
        if (look) ScreenManager::ChangeComponentInheritTemplate(component, look);
        component->name.Set(name);
        component->dynamic = false;
        if (aligner) ScreenManager::ChangeComponentParent(component, aligner);
        component->align = UI_ALIGN_VCENTER;
        UICompCheckbox* box = static_cast<UICompCheckbox*>(component);
        // OnClick copies the box's value into the flag and does not flip anything, so the box has
        // to do the toggling.
        box->toggle_value_on_click = true;
        box->localize = false;
        box->SetText("%s", kind_name);
        bool* flag = FlagOf(kind);
        // With no flag to read, the box starts ticked.
        box->value = !flag || *flag ? 1 : 0;
    }
    // The create call leaves the new box as the pointer's focus; nothing here should hold it.
    ScreenManager::SetUIFocus(nullptr);
    // The boxes were added and moved under the aligner after the layout was loaded, so their
    // places have to be worked out again.
    if (ui_set) ui_set->RefreshLayouts();
    return true;
}

void ScreenEditorStageObjectSelectionFilters::OnDraw(float) {
    DrawComps();
    EditorSubScreen::ResetDrawState();
}

// Writes box and flag together, because setting a value in code does not pass through OnClick. A
// kind without a checkbox is skipped and keeps its flag, so what is filtered always has a box to
// show it.
void ScreenEditorStageObjectSelectionFilters::SetAllFilters(bool value) {
    for (int i = 0; i < StageObject::GetNumberOfKinds(); ++i) {
        const int32_t kind = StageObject::KindFromIndex(i);
        char name[64];
        snprintf(name, sizeof name, "SO_%s", StageObject::KindToString(kind));
        UICompCheckbox* box = Checkbox(this, name);
        if (!box) continue;
        box->value = value ? 1 : 0;
        if (bool* flag = FlagOf(kind)) *flag = value;
    }
}

bool ScreenEditorStageObjectSelectionFilters::OnClick(UIComp* component, int) {
    if (!component || component->name.IsEmpty()) return true;
    const char* name = component->name.Get();
    if (strncmp(name, "SO_", 3) == 0) {
        // Skips the three characters of "SO_" to get the kind's name. A name that leads to no flag
        // changes nothing.
        bool* flag = FlagOf(StageObject::KindFromString(name + 3));
        const bool on = component->kind == UICOMP_CHECKBOX && static_cast<UICompCheckbox*>(component)->value != 0;
        if (flag) *flag = on;
    }
    if (strcmp(name, "Back") == 0 && !leaving) EditorSubScreen::Close(this);
    if (strcmp(name, "SelectNone") == 0) SetAllFilters(false);
    if (strcmp(name, "SelectAll") == 0) SetAllFilters(true);
    return true;
}

// F or Escape closes the screen, and the leaving test keeps a repeated key from closing it twice
// during the fade. Returning true for other events as well marks them all as handled.
bool ScreenEditorStageObjectSelectionFilters::OnInput(const vq_event_t* event) {
    if (event && event->type == VQ_EVENT_KEY_DOWN && (event->small.i == kKeyF || event->small.i == kKeyEscape) &&
        !leaving)
        EditorSubScreen::Close(this);
    return true;
}
