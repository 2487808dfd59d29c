/*
 * Guards the use of screens that may not be registered: Send, Push and Popup first ask Available,
 * which looks the name up and logs a miss once per name, remembered in a process-wide set.
 */
#include "editor/EditorScreens.h"

#include <set>
#include <string>

#include "core/Log.h"
#include "framework/FrameworkScreens.h"
#include "framework/MirefallowCore.h"
#include "ui/Screen.h"

namespace EditorScreens {

namespace {
std::set<std::string>& Reported() {
    static std::set<std::string> names;
    return names;
}
}  // namespace

bool Available(const char* name) {
    if (!name) return false;
    if (Screen::FindScreen(name)) return true;
    // The insert reports true for a name not yet in the set, so repeated misses stay quiet.
    if (Reported().insert(name).second) VQ_Log(1, "Editor screen '%s' is not available.", name);
    return false;
}

void Send(const char* screen, const char* key, const char* value) {
    if (Available(screen)) FrameworkScreens::SendScreenMessage(screen, key, value);
}

bool Push(const char* name) {
    if (!Available(name)) return false;
    FrameworkScreens::PushScreenByName(name, 0);
    return true;
}

void Popup(const char* title, const char* text) {
    VQ_Print("%s: %s", title ? title : "", text ? text : "");
    if (!Available("EditorPopup")) return;
    MirefallowCore::ShowEditorPopup(title, text, nullptr, nullptr, nullptr);
}

void ResetForTests() { Reported().clear(); }

}  // namespace EditorScreens
