/*
 * Runs two popups whose layout comes from Lua files. A sender sets up KvornPopup through keyed
 * messages, which change its texts, buttons and back permission; clicks then come back by
 * component name and may answer the screen beneath, close the popup or request shutdown.
 * ScreenPopupOk only loads its layout and pops itself on back.
 */
#include "framework/KvornPopup.h"

#include <string.h>

#include <string>

#include "core/CoreServices.h"
#include "framework/KvornGameServices.h"
#include "ui/ScreenManager.h"
#include "ui/UISet.h"

namespace {

// Names longer than this are no names.
const size_t kMaxButtonName = 511;

void (*g_request_shutdown)() = VQ_SignalShutdown;

// Only these three spellings count: "True", "yes" and null all read as false.
bool IsTrueText(const char* value) {
    return value && (strcmp(value, "1") == 0 || strcmp(value, "true") == 0 || strcmp(value, "TRUE") == 0);
}

}  // namespace

KvornPopup::KvornPopup() { SetName("KvornPopup"); }

void KvornPopup::SetShutdownRequest(void (*request)()) { g_request_shutdown = request ? request : VQ_SignalShutdown; }

// Loading turns the back action off, so it stays refused until an "allow_back_action" message
// permits it.
bool KvornPopup::OnLoad() {
    LoadUI("ui/KvornPopup.lua");
    allowBackAction = false;
    return true;
}

void KvornPopup::Close() { ScreenManager::PopScreen(this, true); }

// The scale is assigned, not multiplied in, so repeated updates do not accumulate. At 1.0 the
// panel is left untouched.
void KvornPopup::OnUpdate(float) {
    float scale = KvornGame::GetMobileUIScale();
    UIComp* panel = scale > 1 ? GetComp("panel") : nullptr;
    if (panel) panel->scale_multiplier = scale;
}

void KvornPopup::OnBackAction(int) {
    if (allowBackAction) Close();
}

bool KvornPopup::OnClick(UIComp* component, int) {
    const char* name = component ? component->name.Get() : nullptr;
    if (!name || !*name) return false;
    if (strcmp(name, "Quit") == 0) {
        g_request_shutdown();
        return false;
    }
    if (strcmp(name, "fader") == 0) {
        if (allowBackAction) Close();
        return false;
    }
    if (strcmp(name, "OK") == 0) {
        // The answer is sent before Close, while depth 1 is still counted with this popup on the
        // stack.
        Screen* beneath = ScreenManager::PeekScreen(1);
        if (beneath) ScreenManager::SendScreenMessage(this, beneath, "KvornPopupResponse", "OK");
        Close();
        return true;
    }
    return false;
}

// Hides every button, then shows the listed names, so each list replaces the last and an empty one
// leaves no button. For "OK,Quit" the first comma gives length 2 and "OK"; the next part starts at
// index 3 and runs to the end. Empty parts are skipped, and spaces are not trimmed.
void KvornPopup::ShowButtons(const char* list) {
    UISet* set = ui_set;
    if (!set) return;
    for (int i = 0; i < set->components.Count(); ++i) {
        if (set->components[i]->kind == UICOMP_BUTTON) set->components[i]->visible = false;
    }
    if (!list || !*list) return;
    const char* start = list;
    for (;;) {
        const char* comma = strchr(start, ',');
        size_t length = comma ? (size_t)(comma - start) : strlen(start);
        if (length > 0 && length <= kMaxButtonName) {
            std::string name(start, length);
            if (UIComp* c = set->FindComp(name.c_str())) c->visible = true;
        }
        if (!comma) break;
        start = comma + 1;
    }
}

// Texts go through "%s", so a percent sign in them is shown literally. Unknown keys change
// nothing.
bool KvornPopup::OnScreenMessage(Screen*, const char* key, const char* value) {
    if (!key) return true;
    if (strcmp(key, "title") == 0) {
        ScreenManager::SetCompText(GetComp("title"), "%s", value ? value : "");
    } else if (strcmp(key, "text") == 0) {
        ScreenManager::SetCompText(GetComp("text"), "%s", value ? value : "");
    } else if (strcmp(key, "allow_back_action") == 0) {
        allowBackAction = IsTrueText(value);
    } else if (strcmp(key, "action") == 0) {
        action.Set(value ? value : "");
    } else if (strcmp(key, "buttons") == 0) {
        ShowButtons(value);
    }
    return true;
}

ScreenPopupOk::ScreenPopupOk() { SetName("PopupOk"); }

bool ScreenPopupOk::OnLoad() {
    LoadUI("ui/fw/popup-ok.lua");
    return true;
}

void ScreenPopupOk::OnBackAction(int) { ScreenManager::PopScreen(this, true); }
