#include "framework/Analyst.h"

#include <lua5.1/lua.hpp>
#include <stdio.h>
#include <string.h>

#include "core/Log.h"
#include "core/Threading.h"
#include "core/vq_api.h"
#include "filesystem/FileSystemService.h"
#include "framework/AnalyticsBridge.h"
#include "framework/FeatureManager.h"
#include "framework/Profile.h"
#include "framework/ProfileManager.h"
#include "script/LuaManager.h"
#include "script/LuaScriptInterface.h"

namespace {

bool g_enabled = false;

// Line breaks would end the row; a comma or quote would shift the columns.
std::string Field(const std::string& text) {
    std::string field = text;
    bool quote = false;
    for (char& c : field) {
        if (c == '\r' || c == '\n') c = ' ';
        if (c == ',' || c == '"') quote = true;
    }
    if (!quote) return field;
    std::string quoted = "\"";
    for (char c : field) {
        quoted += c;
        if (c == '"') quoted += '"';
    }
    quoted += '"';
    return quoted;
}

void AppendPlaylog(const std::string& text) {
    Profile* profile = ProfileManager::GetActiveProfile();
    if (!profile) return;  // no slot, no playlog
    char path[512];
    snprintf(path, sizeof path, "user://logs/playlog-%u.csv", profile->GetSlot());
    VQ_FileSystem_CreateDirectory("user://logs");
    vq_file_t* file = VQ_FileSystem_OpenFile(path, "a");
    if (!file) {
        VQ_Log(1, "Unable to append playlog to '%s'.", path);
        return;
    }
    std::string line = text + "\n";
    VQ_FileSystem_WriteFile(line.data(), (uint32_t)line.size(), file);
    VQ_FileSystem_CloseFile(file);
}

int L_LogEvent(lua_State* L) {
    Analyst::LogEvent(VQS_LuaArgText(L, 1));
    return 0;
}

int L_LogEventLevelTime(lua_State* L) {
    int time = lua_isnumber(L, 2) ? (int)lua_tointeger(L, 2) : 0;
    Analyst::LogEventLevelTime(VQS_LuaArgText(L, 1), time);
    return 0;
}

int L_LogEventWithKeyValue(lua_State* L) {
    Analyst::LogEventWithKeyValue(VQS_LuaArgText(L, 1), VQS_LuaArgText(L, 2), VQS_LuaArgText(L, 3));
    return 0;
}

int L_LogEventWithKeysAndValues(lua_State* L) {
    if (!g_enabled) return 0;
    std::vector<Analyst::Parameter> parameters;
    std::string key;
    for (int i = 2;; i++) {
        const char* text = VQS_LuaArgText(L, i);
        if (!text) break;  // absent, or neither text nor number: the list ends
        if (i % 2 == 0) {
            key = text;
        } else {
            parameters.push_back(Analyst::Parameter{key, text});
        }
    }
    Analyst::SendEvent(VQS_LuaArgText(L, 1), parameters);
    return 0;
}

}  // namespace

void Analyst::Enable() { g_enabled = true; }
void Analyst::Disable() { g_enabled = false; }
bool Analyst::IsEnabled() { return g_enabled; }

void Analyst::LogEvent(const char* name) {
    if (!g_enabled) return;
    SendEvent(name, {});
}

void Analyst::LogEventLevelTime(const char* level, int time) {
    if (!g_enabled) return;
    SendEvent("LEVELTIME", {Parameter{"level", level ? level : ""}, Parameter{"time", std::to_string(time)}});
}

void Analyst::LogEventWithKeyValue(const char* name, const char* key, const char* value) {
    if (!g_enabled) return;
    SendEvent(name, {Parameter{key ? key : "", value ? value : ""}});
}

std::string Analyst::FormatEventText(const char* name, const std::vector<Parameter>& parameters) {
    std::string text = Field(name ? name : "");
    for (const Parameter& parameter : parameters) text += "," + Field(parameter.key) + "," + Field(parameter.value);
    return text;
}

void Analyst::SendEvent(const char* name, const std::vector<Parameter>& parameters) {
    if (!g_enabled || FeatureManager::ProductFeatureExists("AUTO_TESTING_MODE")) return;
    if (!name) return;  // a script's call without a name records nothing
    VQ_Print("LogEvent ('%s') with %d values.", name, (int)parameters.size());
    std::string text = FormatEventText(name, parameters);
    if (vq && vq->CallExtension) vq->CallExtension("LogEvent", text.c_str());
    if (FeatureManager::ProductFeatureExists("ANALYST_LOCAL_STORE")) AppendPlaylog(text);
}

void Analyst::RegisterScriptFunctions() {
    VQ_Threading_AcquireEngineLock();
    LuaManager::AddLuaFunction("Analyst_LogEvent", L_LogEvent);
    LuaManager::AddLuaFunction("Analyst_LogEventLevelTime", L_LogEventLevelTime);
    LuaManager::AddLuaFunction("Analyst_LogEventWithKeyValue", L_LogEventWithKeyValue);
    LuaManager::AddLuaFunction("Analyst_LogEventWithKeysAndValues", L_LogEventWithKeysAndValues);
    VQ_Threading_ReleaseEngineLock();
}

void AnalyticsBridge::LogEvent(const std::string& text, float value) {
    (void)value;
    size_t first = text.find(':');
    if (first == std::string::npos) return;
    size_t second = text.find(':', first + 1);
    if (second == std::string::npos) return;
    size_t third = text.find(':', second + 1);
    std::string a = text.substr(0, first).substr(0, kFieldLimit);
    std::string b = text.substr(first + 1, second - first - 1).substr(0, kFieldLimit);
    std::string c = text.substr(second + 1, third == std::string::npos ? std::string::npos : third - second - 1);
    if (c.empty() || c.size() > kFieldLimit) return;
    Analyst::LogEventWithKeyValue((a + "_" + b).c_str(), "value", c.c_str());
}
