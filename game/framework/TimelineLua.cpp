// The timeline's Lua functions. Scripts are untrusted: every argument kind is answered, and a
// timeline path must pass the file system's checks and name no network scheme.
#include <lua5.1/lua.hpp>
#include <string.h>

#include <string>

#include "core/Log.h"
#include "core/Threading.h"
#include "data/DataManager.h"
#include "filesystem/FileSystemService.h"
#include "framework/GameManager.h"
#include "framework/Profile.h"
#include "framework/ProfileManager.h"
#include "framework/Timeline.h"
#include "script/LuaManager.h"
#include "script/LuaScriptInterface.h"
#include "script/ScriptPaths.h"
#include "ui/ScreenManager.h"

namespace {

const char* Arg(lua_State* L, int i) { return VQS_LuaArgText(L, i); }

void PushTextOrNil(lua_State* L, const char* text) {
    if (text)
        lua_pushstring(L, text);
    else
        lua_pushnil(L);
}

// A copy, since saving may load or change the texts behind the current event.
void SaveAtCurrentEvent() {
    const char* current = Timeline::GetCurrentEvent();
    GameManager::SaveGameState(current ? std::string(current).c_str() : nullptr);
}

void WarnWithoutCurrentEvent() {
    if (!Timeline::GetCurrentEvent()) VQ_Popup(1, "Warning: null timeline event.");
}

bool TransitionInStack() { return ScreenManager::IsRunning() && ScreenManager::IsScreenInStack("TimelineTransition"); }

// Nothing is returned to the script, whether the path is refused, fails to load or becomes active.
// A refused path leaves the active timeline as it is.
int L_SetActiveTimeline(lua_State* L) {
    const char* path = Arg(L, 1);
    if (!path || !VQ_FileSystem_IsPathValid(path) || !VQS_CheckScriptPath(path)) {
        VQ_Popup(1, "Timeline path '%s' refused.", path ? path : "(null)");
        return 0;
    }
    Timeline::SetActiveTimeline(std::string(path).c_str());
    return 0;
}

int L_GetActiveTimeline(lua_State* L) {
    PushTextOrNil(L, Timeline::GetActiveTimelineName());
    return 1;
}

// The transition argument: absent 3; a number (or a text reading as one) as it is; the names;
// any other text 3. False for other kinds, which start nothing.
bool TransitionArgument(lua_State* L, int32_t* type) {
    if (lua_gettop(L) < 2) {
        *type = 3;
        return true;
    }
    // Tested before the names, so the text "1" means type 1 and does not fall through to 3.
    // Numbers are not limited to the known types here.
    if (lua_type(L, 2) == LUA_TNUMBER || (lua_type(L, 2) == LUA_TSTRING && lua_isnumber(L, 2))) {
        *type = VQS_LuaToInt(L, 2);
        return true;
    }
    // An explicit nil counts as an argument and ends here: ("a", nil) starts nothing, while ("a")
    // alone uses the default.
    if (lua_type(L, 2) != LUA_TSTRING) return false;
    const char* name = lua_tostring(L, 2);
    *type = strcmp(name, "FADE_BLACK") == 0 ? 0 : strcmp(name, "DYNAMIC") == 0 ? 1 : strcmp(name, "SMART") == 0 ? 2 : 3;
    return true;
}

// Arguments are id, transition and save. The id "!FIRST" starts the first event without resuming.
// An id that is neither text nor number also means the first event, but leaves resume true.
int L_BeginTimelineEvent(lua_State* L) {
    std::string id;
    bool has_id = false, resume = true;
    int kind = lua_type(L, 1);
    if (kind == LUA_TSTRING || kind == LUA_TNUMBER) {
        id = lua_tostring(L, 1);
        has_id = id != "!FIRST";
        resume = has_id;
    }
    // Absent means save; an explicit nil or false means do not.
    bool save = lua_gettop(L) < 3 || lua_toboolean(L, 3);
    int32_t type = 3;
    if (TransitionArgument(L, &type)) Timeline::StartEvent(has_id ? id.c_str() : nullptr, resume, type, save);
    // StartEvent does not itself change the current event, so this save is made under whatever
    // event is current now; the new event saves for itself on arrival. It also runs when the
    // transition argument was refused.
    if (save) SaveAtCurrentEvent();
    return 0;
}

// Ends the current event only if no transition is in the stack and a timeline is loaded. In the
// other cases it still saves at the current event, with a warning if there is none.
int L_EndTimelineEvent(lua_State*) {
    VQ_Log(0, "End timeline event.");
    if (!TransitionInStack() && Timeline::GetEvents()) {
        if (!Timeline::GetCurrentEvent()) {
            VQ_Popup(1, "Warning: null timeline event.");
            GameManager::SaveGameState(nullptr);
            // Returns here because the save is done and the code below would warn a second time.
            return 0;
        }
        Timeline::EndCurrentEvent();
    }
    WarnWithoutCurrentEvent();
    SaveAtCurrentEvent();
    return 0;
}

int L_SaveAtNextTimelineEvent(lua_State*) {
    Timeline::SaveAtNextEvent();
    return 0;
}

int L_ResumeSavedTimelineEvent(lua_State*) {
    Timeline::ResumeSavedEvent();
    return 0;
}

int L_RestartTimelineEvent(lua_State*) {
    Timeline::RestartEvent();
    return 0;
}

// Looks only under the active timeline's path, so an event saved for another timeline gives false,
// as does a missing profile.
int L_SavedTimelineEventExists(lua_State* L) {
    Profile* profile = ProfileManager::GetActiveProfile();
    const char* name = Timeline::GetActiveTimelineName();
    lua_pushboolean(L, profile && name && profile->GetValue("!TIMELINES", name, "event") != nullptr);
    return 1;
}

int L_GetCurrentTimelineEventType(lua_State* L) {
    DMNode* event = Timeline::GetCurrentEvent() ? Timeline::GetEvent(Timeline::GetCurrentEvent()) : nullptr;
    const char* type = event ? event->GetValue("type") : nullptr;
    // Gives the script no value at all here, whereas the functions using PushTextOrNil give a nil.
    if (!type) return 0;
    lua_pushstring(L, type);
    return 1;
}

int L_GetCurrentTimelineEvent(lua_State* L) {
    PushTextOrNil(L, Timeline::GetCurrentEvent());
    return 1;
}

int L_EventExists(lua_State* L) {
    const char* id = Arg(L, 1);
    // The tests run left to right, so a missing id or timeline gives false before any lookup.
    lua_pushboolean(L, id && Timeline::GetEvents() && Timeline::GetEvents()->GetNode(id) != nullptr);
    return 1;
}

// Only reads: a jump is answered with its target's id, and nothing is started.
int L_GetNextEventId(lua_State* L) {
    const char* current = Timeline::GetCurrentEvent();
    PushTextOrNil(L, current ? Timeline::GetNextEventId(current) : nullptr);
    return 1;
}

// A row pairs the name scripts call with its handler.
struct LuaFunction {
    const char* name;
    lua_CFunction function;
};

// The one list behind registration, count and names; a function added here needs no other change
// in this file.
const LuaFunction kFunctions[] = {
    {"SetActiveTimeline", L_SetActiveTimeline},
    {"GetActiveTimeline", L_GetActiveTimeline},
    {"BeginTimelineEvent", L_BeginTimelineEvent},
    {"EndTimelineEvent", L_EndTimelineEvent},
    {"SaveAtNextTimelineEvent", L_SaveAtNextTimelineEvent},
    {"ResumeSavedTimelineEvent", L_ResumeSavedTimelineEvent},
    {"RestartTimelineEvent", L_RestartTimelineEvent},
    {"SavedTimelineEventExists", L_SavedTimelineEventExists},
    {"GetCurrentTimelineEventType", L_GetCurrentTimelineEventType},
    {"GetCurrentTimelineEvent", L_GetCurrentTimelineEvent},
    {"EventExists", L_EventExists},
    {"GetNextEventId", L_GetNextEventId},
};

}  // namespace

void Timeline::RegisterLuaFunctions() {
    // Held across the whole loop, so the functions are added as one block; the loop has no early
    // exit that would miss the release.
    VQ_Threading_AcquireEngineLock();
    for (const LuaFunction& f : kFunctions) LuaManager::AddLuaFunction(f.name, f.function);
    VQ_Threading_ReleaseEngineLock();
}

int Timeline::GetNumberOfLuaFunctions() { return (int)(sizeof(kFunctions) / sizeof(kFunctions[0])); }

// An index outside 0 to count - 1 gives null, so a caller can also loop until null.
const char* Timeline::GetLuaFunctionName(int index) {
    return index >= 0 && index < GetNumberOfLuaFunctions() ? kFunctions[index].name : nullptr;
}
