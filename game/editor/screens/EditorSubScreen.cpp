/*
 * Gives the editor's pop-over screens their common behaviour and creates those screens. The free
 * functions keep no state and work on the screen stack or on the text passed in. DoubleClick is
 * the exception: its owner feeds it time through Advance and each press through Press, and it
 * compares a press with the one before.
 */
#include "editor/screens/EditorSubScreen.h"

#include <math.h>
#include <stdint.h>
#include <string.h>

#include "graphics/GraphicsService.h"
#include "ui/Screen.h"
#include "ui/ScreenManager.h"
#include "ui/components/UIComp.h"
#include "ui/components/UICompEditbox.h"
#include "ui/components/UICompListbox.h"

namespace EditorSubScreen {

void ResetDrawState() {
    const float one = 1;
    VQ_Graphics_SetAlpha(&one);
    VQ_Graphics_SetColor(&one, &one, &one);
    VQ_Graphics_SetBlend(1);
}

// Looks one place below the top of the stack, so call it while the sender is still on top. With no
// screen there the message is dropped; a null key or value is sent as empty text.
void AnswerBelow(Screen* from, const char* key, const char* value) {
    Screen* below = ScreenManager::PeekScreen(1);
    if (below) ScreenManager::SendScreenMessage(from, below, key ? key : "", value ? value : "");
}

void Close(Screen* screen) { ScreenManager::PopScreen(screen, true); }

bool IsYes(const char* value) {
    return value && (strcmp(value, "1") == 0 || strcmp(value, "true") == 0 || strcmp(value, "TRUE") == 0);
}

std::string StripSoundExtensions(const char* text) {
    std::string out(text ? text : "");
    for (const char* extension : {".wav", ".mp3", ".ogg"}) {
        // Searches from the start again after each cut and matches anywhere, not just at the end:
        // "hit.wav,miss.ogg" becomes "hit,miss". The 4 is the length shared by all three
        // extensions, so one of another length needs its own count. Case matters.
        for (size_t at; (at = out.find(extension)) != std::string::npos;) out.erase(at, 4);
    }
    return out;
}

// The kind test is what makes the static_cast valid, so a layout that reuses the name for another
// kind yields null.
UICompListbox* Listbox(Screen* screen, const char* name) {
    UIComp* component = screen ? screen->GetComp(name) : nullptr;
    return component && component->kind == UICOMP_LISTBOX ? static_cast<UICompListbox*>(component) : nullptr;
}

UICompEditbox* Editbox(Screen* screen, const char* name) {
    UIComp* component = screen ? screen->GetComp(name) : nullptr;
    return component && component->kind == UICOMP_EDITBOX ? static_cast<UICompEditbox*>(component) : nullptr;
}

bool CursorOverOwnComponent(Screen* screen) {
    UIComp* over = ScreenManager::GetCompUnderCursor();
    return over && over->screen == screen;
}

int LeadingInt(const char* text) {
    if (!text) return 0;
    while (*text == ' ' || *text == '\t') ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    int64_t n = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        n = n * 10 + (*text - '0');
        // Holding n at 2147483648 after each digit keeps the next multiplication far from
        // overflow, however long the text. That value is one above the int maximum so that
        // "-2147483648" still reads exactly; the positive case is cut to 2147483647 at the end.
        if (n > (int64_t)INT32_MAX + 1) n = (int64_t)INT32_MAX + 1;
    }
    if (negative) return (int)-n;
    return n > INT32_MAX ? INT32_MAX : (int)n;
}

// A NaN, infinite or negative step is ignored, since one NaN added to timer would make each later
// time test fail.
void DoubleClick::Advance(float dt) {
    if (isfinite(dt) && dt > 0) timer += dt;
}

// A miss, a null list or a position that is not finite stores line -1, so the press after it
// cannot complete a double click. The starting values, 5 seconds and line -1, do the same for the
// very first press.
bool DoubleClick::Press(Screen* screen, UICompListbox* list, float x, float y) {
    int found = -1;
    bool chosen = false;
    if (list && isfinite(x) && isfinite(y)) {
        float point[2] = {x, y};
        found = list->GetLineAtPosition(point);
        const float dx = x - last[0], dy = y - last[1];
        // Reads last, timer and line as the previous press left them, so this must come before
        // they are overwritten below. The final test rejects a press on another component lying
        // over the list.
        chosen = found >= 0 && sqrtf(dx * dx + dy * dy) < 8.0f && timer < 0.5f && found == line &&
                 ScreenManager::GetCompAtPosition(screen, x, y) == list;
    }
    // The press selects the line under it, whatever order the list and the screen hear it in.
    if (list && found >= 0) list->selected = found;
    line = found;
    last[0] = isfinite(x) ? x : 0;
    last[1] = isfinite(y) ? y : 0;
    timer = 0;
    return chosen;
}

}  // namespace EditorSubScreen

#include "editor/screens/ScreenEditorPopup.h"
#include "editor/screens/ScreenEditorStageObjectSelectionFilters.h"
#include "editor/screens/ScreenEditorValueSelector.h"
#include "editor/screens/ScreenFilePicker.h"
#include "editor/screens/ScreenStageEditorEditKeyValues.h"
#include "editor/screens/ScreenStageEditorEditPath.h"
#include "editor/screens/ScreenStageEditorNewStage.h"
#include "editor/screens/ScreenStageEditorResizeStage.h"
#include "editor/screens/ScreenStageEditorSelectStageObject.h"
#include "editor/screens/ScreenStageEditorSetPosition.h"

void RegisterEditorSubScreens() {
    // Each registers itself under its name when made; they live for the whole run.
    new ScreenEditorStageObjectSelectionFilters();
    new ScreenEditorPopup();
    new ScreenEditorValueSelector();
    new ScreenStageEditorSelectStageObject();
    new ScreenStageEditorNewStage();
    new ScreenStageEditorResizeStage();
    new ScreenFilePicker();
    new ScreenStageEditorEditKeyValues();
    new ScreenKeyValueStoreEditorSub();
    new ScreenStageEditorEditPath();
    new ScreenStageEditorSetPosition();
}
