#include "framework/Analyst.h"

#include <lua5.1/lua.hpp>
#include <stdio.h>
#include <string.h>

#include "core/CsvRow.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "core/vq_api.h"
#include "filesystem/FileSystemService.h"
#include "framework/AnalyticsBridge.h"
#include "framework/FeatureManager.h"
#include "framework/Profile.h"
#include "framework/ProfileManager.h"
#include "script/LuaManager.h"
#include "script/LuaPatterns.h"
#include "script/LuaScriptInterface.h"

namespace {

bool g_enabled = false;
int64_t g_playlog_limit = Analyst::kPlaylogLimit;

// The field's form in a row.
std::string CsvForm(const std::string& text) {
    std::string form;
    VQ_CsvAppendField(&form, text.c_str(), true);
    return form;
}

// The longest start of the text whose row form takes at most budget bytes, cut at a character's
// first byte.
std::string CutToFit(const std::string& text, size_t budget) {
    std::string cut = text.substr(0, budget);  // the form is never shorter than the text
    size_t keep = cut.size();
    while (keep > 0 && keep < text.size() && ((unsigned char)text[keep] & 0xC0) == 0x80) --keep;
    cut.resize(keep);
    for (size_t form = CsvForm(cut).size(); form > budget && !cut.empty(); form = CsvForm(cut).size()) {
        size_t keep = cut.size() - (form - budget < cut.size() ? form - budget : cut.size());
        while (keep > 0 && ((unsigned char)cut[keep] & 0xC0) == 0x80) --keep;
        cut.resize(keep);
    }
    return cut;
}

// The playlog moves to its one older file when the line would take it past its bound.
void RotatePlaylog(const char* path, size_t adding) {
    vq_file_t* file = VQ_FileSystem_OpenFile(path, "r");
    if (!file) return;
    const int64_t size = file->size;
    VQ_FileSystem_CloseFile(file);
    if (size + (int64_t)adding <= g_playlog_limit) return;
    std::string older = path;
    older.replace(older.size() - 4, 4, ".old.csv");
    VQ_FileSystem_DeleteFile(older.c_str());
    if (!VQFileSystem::RenameFile(path, older.c_str())) VQ_FileSystem_DeleteFile(path);
}

void AppendPlaylog(const std::string& text) {
    Profile* profile = ProfileManager::GetActiveProfile();
    if (!profile) return;  // no slot, no playlog
    char path[512];
    snprintf(path, sizeof path, "user://logs/playlog-%u.csv", profile->GetSlot());
    VQ_FileSystem_CreateDirectory("user://logs");
    vq_file_t* file = nullptr;
    std::string line = text + "\n";
    RotatePlaylog(path, line.size());
    file = VQ_FileSystem_OpenFile(path, "a");
    if (!file) {
        VQ_Log(1, "Unable to append playlog to '%s'.", path);
        return;
    }
    VQ_FileSystem_WriteFile(line.data(), (uint32_t)line.size(), file);
    VQ_FileSystem_CloseFile(file);
}

// Steps of a script's budget one recorded event costs besides its texts (a file opened, written
// and closed).
const long kEventSteps = 1000;

// Charges the calling script for the texts it hands over and the event's writing, before any of it
// is done (the charge may end the script here).
void ChargeScript(lua_State* L) {
    size_t bytes = 0;
    for (int i = 1; i <= lua_gettop(L); ++i)
        if (lua_type(L, i) == LUA_TSTRING) bytes += lua_objlen(L, i);
    VQS_LuaChargeWork(L, kEventSteps + (long)(bytes / 16));
}

int L_LogEvent(lua_State* L) {
    ChargeScript(L);
    Analyst::LogEvent(VQS_LuaArgText(L, 1));
    return 0;
}

int L_LogEventLevelTime(lua_State* L) {
    ChargeScript(L);
    int time = lua_isnumber(L, 2) ? (int)lua_tointeger(L, 2) : 0;
    Analyst::LogEventLevelTime(VQS_LuaArgText(L, 1), time);
    return 0;
}

int L_LogEventWithKeyValue(lua_State* L) {
    ChargeScript(L);
    Analyst::LogEventWithKeyValue(VQS_LuaArgText(L, 1), VQS_LuaArgText(L, 2), VQS_LuaArgText(L, 3));
    return 0;
}

int L_LogEventWithKeysAndValues(lua_State* L) {
    ChargeScript(L);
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

void Analyst::SetPlaylogLimit(int64_t bytes) { g_playlog_limit = bytes > 0 ? bytes : kPlaylogLimit; }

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
    std::vector<const std::string*> fields;
    const std::string first = name ? name : "";
    fields.push_back(&first);
    for (const Parameter& parameter : parameters) {
        fields.push_back(&parameter.key);
        fields.push_back(&parameter.value);
    }
    // Each field may take what is left once every later one has room for its comma.
    std::string text;
    for (size_t i = 0; i < fields.size(); ++i) {
        const size_t later = fields.size() - 1 - i, used = text.size() + (i ? 1 : 0);
        size_t budget = kEventTextLimit > used + later ? kEventTextLimit - used - later : 0;
        // The platform's hand-off takes an event name of at most 1022 bytes.
        if (i == 0 && budget > kNameLimit) budget = kNameLimit;
        VQ_CsvAppendField(&text, CutToFit(*fields[i], budget).c_str(), i == 0);
    }
    return text;
}

void Analyst::SendEvent(const char* name, const std::vector<Parameter>& parameters) {
    if (!g_enabled || FeatureManager::ProductFeatureExists("AUTO_TESTING_MODE")) return;
    if (!name) return;  // a script's call without a name records nothing
    // The name as far as a line may hold it: a script's megabyte name would fill the log.
    VQ_Print("LogEvent ('%.*s') with %d values.", (int)strnlen(name, kEventTextLimit), name, (int)parameters.size());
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
