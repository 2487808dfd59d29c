// The game group of Lua functions, in registration order, and the hooks through which it reaches
// game subsystems that come later.
#include <lua5.1/lua.hpp>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <map>
#include <string>

#include "audio/AudioManager.h"
#include "audio/vq_sound.h"
#include "core/Log.h"
#include "core/ProgramDescription.h"
#include "core/Threading.h"
#include "core/vq_api.h"
#include "data/DataManager.h"
#include "script/LuaManager.h"
#include "script/LuaScriptInterface.h"
#include "script/ScriptPaths.h"

namespace {

// A null member means that nothing is installed and the default applies. The bindings look at the
// members on each call, so a hook installed later takes effect at once.
vq_lua_game_hooks_t g_hooks;

// Reports once that a default stands in for a subsystem that is not there yet.
void ReportDefault(bool* reported, const char* what) {
    // The caller owns the flag, which keeps a script that calls the function every frame from
    // flooding the log.
    if (*reported) return;
    *reported = true;
    VQ_Log(1, "Lua %s: not available yet; the default answer is used.", what);
}

// One flag for each feature with a default, so that each gets its own single report. Reading and
// writing profile values share one.
struct Reported {
    bool localize, comment, new_line, mapped, number, time, language, cache_fx, reload_fxs, profile, windowed;
};
Reported g_reported;

// The in-memory profile section used until profiles exist.
std::map<std::string, std::string> g_profile_values;

// Values are stored under one joined key: "a", "b" and "c" look up "a/b/c". None of the three
// parts may be null, since they are joined as std::string.
const char* DefaultGetProfileValue(const char* category, const char* node, const char* attribute) {
    ReportDefault(&g_reported.profile, "profile values");
    auto found = g_profile_values.find(std::string(category) + "/" + node + "/" + attribute);
    // Null means never set, which differs from a stored empty text. The pointer belongs to the map
    // entry, so it is good only until that value is set again or the defaults are reset.
    return found == g_profile_values.end() ? nullptr : found->second.c_str();
}

void DefaultSetProfileValue(const char* category, const char* node, const char* attribute, const char* value) {
    ReportDefault(&g_reported.profile, "profile values");
    // A null value is stored as empty text. A later read then returns "" and not null.
    g_profile_values[std::string(category) + "/" + node + "/" + attribute] = value ? value : "";
}

const char* Text(lua_State* L, int i) { return VQS_LuaArgText(L, i); }
float Num(lua_State* L, int i) { return VQS_LuaArgFloat(L, i); }
bool Given(lua_State* L, int i) { return lua_gettop(L) >= i; }

vq_sound_t* SoundByName(const char* name) {
    if (!vq || !vq->audio || !name || !VQS_CheckScriptPath(name)) return nullptr;
    return vq->audio->GetSound(name);
}

float Clamp01(float value) {
    // The negated comparison sends NaN to 0 as well. Otherwise -0.2 becomes 0 and 1.5 becomes 1.
    if (!(value > 0.0f)) return 0.0f;
    return value > 1.0f ? 1.0f : value;
}

int L_GetVersionString(lua_State* L) {
    vq_program_t* program = VQI_GetCurrentProgram();
    lua_pushstring(L, program ? program->version : "");
    return 1;
}

int L_VelqoShutdown(lua_State* L) {
    if (vq && vq->SignalShutdown) vq->SignalShutdown();
    return 0;
}

int L_SetMusicVolume(lua_State* L) {
    float volume = Clamp01(Num(L, 1));
    // Differences below 0.000001 are dropped, so a script that sets the same volume every frame
    // does not reach AudioManager each time.
    if (fabsf(volume - AudioManager::GetMusicVolume()) >= 1e-6f) AudioManager::SetMusicVolume(volume, 0.0f);
    return 0;
}

int L_SetSoundVolume(lua_State* L) {
    AudioManager::SetSoundVolume(Num(L, 1));
    return 0;
}

int L_GetMusicVolume(lua_State* L) {
    lua_pushnumber(L, AudioManager::GetMusicVolume());
    return 1;
}

int L_GetSoundVolume(lua_State* L) {
    lua_pushnumber(L, AudioManager::GetSoundVolume());
    return 1;
}

int L_SetScreenWindowed(lua_State* L) {
    // The hook may be missing or may return null, and both cases end in the default report.
    vq_video_parameters_t* parameters = g_hooks.video_parameters ? g_hooks.video_parameters() : nullptr;
    if (parameters)
        parameters->windowed = lua_toboolean(L, 1) ? 1 : 0;
    else
        ReportDefault(&g_reported.windowed, "SetScreenWindowed");
    return 0;
}

int L_IsScreenWindowed(lua_State* L) {
    vq_program_t* program = VQI_GetCurrentProgram();
    // Reads the current program's own field, not the video parameters that SetScreenWindowed
    // writes. Without a program the answer is false.
    lua_pushboolean(L, program && program->windowed);
    return 1;
}

int L_CacheSound(lua_State* L) {
    SoundByName(Text(L, 1));
    return 0;
}

// Shared by the two immediate play functions, where arguments 2 to 4 mean the same. Each default
// applies only when its argument is left off the end.
void ReadPlayArguments(lua_State* L, float* volume, float* pan, float* frequency) {
    *volume = Given(L, 2) ? Num(L, 2) : 1.0f;
    *pan = Given(L, 3) ? Num(L, 3) : 0.0f;
    *frequency = Given(L, 4) ? Num(L, 4) : 1.0f;
}

int L_PlaySound(lua_State* L) {
    float volume, pan, frequency;
    ReadPlayArguments(L, &volume, &pan, &frequency);
    lua_pushinteger(L, AudioManager::PlaySound(SoundByName(Text(L, 1)), volume, pan, frequency));
    return 1;
}

int L_PlaySoundWithMusicVolume(lua_State* L) {
    float volume, pan, frequency;
    ReadPlayArguments(L, &volume, &pan, &frequency);
    lua_pushinteger(L, AudioManager::PlaySoundWithMusicVolume(SoundByName(Text(L, 1)), volume, pan, frequency));
    return 1;
}

int L_PlaySoundDelayed(lua_State* L) {
    // The delay takes argument 2 and moves the others along by one, which is why ReadPlayArguments
    // cannot be used. A call with only a name gets a delay of 1.
    float delay = Given(L, 2) ? Num(L, 2) : 1.0f, volume = Given(L, 3) ? Num(L, 3) : 1.0f;
    float pan = Given(L, 4) ? Num(L, 4) : 0.0f, frequency = Given(L, 5) ? Num(L, 5) : 1.0f;
    AudioManager::PlaySoundDelayed(SoundByName(Text(L, 1)), false, delay, volume, pan, frequency);
    return 0;
}

int L_SwitchMusic(lua_State* L) {
    const char* name = Text(L, 1);
    VQ_Print("Switching music to '%s'...", name ? name : "(nil)");
    // Arguments 2 and 3 are handed over in reverse: SwitchMusic("a", 2, 0.5) passes 0.5 and then
    // 2. SuppressMusicForDuration below also swaps its two.
    AudioManager::SwitchMusic(SoundByName(name), Num(L, 3), Num(L, 2));
    return 0;
}

int L_SuppressMusicForDuration(lua_State* L) {
    AudioManager::SuppressMusicForDuration(Num(L, 2), Num(L, 1));
    return 0;
}

int L_SlideMusicVolume(lua_State* L) {
    // Changes the music volume itself, which L_SetMusicVolume also sets. VQ_SlideMusicVolume in
    // the engine group slides to a share of it instead.
    AudioManager::SetMusicVolume(Num(L, 1), Num(L, 2));
    return 0;
}

// Registered as SetMusicLooping, so scripts may still call that name without an error; the call
// has no effect.
int L_Nothing(lua_State* L) { return 0; }

int L_StopMusic(lua_State* L) {
    AudioManager::StopMusic(Num(L, 1));
    return 0;
}

int L_GetCurrentMusicAsString(lua_State* L) {
    vq_sound_t* music = vq && vq->audio ? vq->audio->GetMusic() : nullptr;
    // Returns no value, which the script sees as nil, when nothing plays or the music has no name.
    if (!music || !music->name) return 0;
    lua_pushstring(L, music->name);
    return 1;
}

int L_CacheFX(lua_State* L) {
    // The hook gets null when the script passes no text, so whoever installs it must accept that.
    if (g_hooks.cache_fx)
        g_hooks.cache_fx(Text(L, 1));
    else
        ReportDefault(&g_reported.cache_fx, "CacheFX");
    return 0;
}

// Stays registered so that a script calling it gets this message rather than Lua's error for
// calling nil.
int L_SpawnFX(lua_State* L) {
    VQ_Popup(1, "Lua command SpawnFX is removed for scaling issues. Use SpawnEmitterFX instead.");
    return 0;
}

int L_StringGetNumberOfTokens(lua_State* L) {
    lua_pushnumber(L, VQS_StringGetNumberOfTokens(Text(L, 1), Text(L, 2)));
    return 1;
}

int L_StringGetToken(lua_State* L) {
    nString token;
    // The index counts from 0. Nil marks a token that cannot be had, while an empty token comes
    // back as "".
    if (VQS_StringGetToken(Text(L, 1), Text(L, 2), VQS_LuaToInt(L, 3), &token))
        lua_pushstring(L, token.Get());
    else
        lua_pushnil(L);
    return 1;
}

// --- data manager ---

DMDatabase* Database(lua_State* L) {
    const char* path = Text(L, 1);
    // A refused path gives null, which ArrayArg and NodeArg pass along. The functions below can
    // therefore nest the three calls and test only the last result.
    if (!VQS_CheckScriptFile(path)) return nullptr;
    return DataManager::GetDatabase(path);
}

// A number, or text that reads wholly as a number, selects by index.
bool AsIndex(lua_State* L, int i, int* index) {
    // Has to come before Text, which turns a number on the stack into a string.
    if (lua_type(L, i) == LUA_TNUMBER) {
        *index = VQS_LuaToInt(L, i);
        return true;
    }
    const char* text = Text(L, i);
    if (!text || !text[0]) return false;
    char* end = nullptr;
    // The whole text must be used up: "12" is index 12, while "12a" is left to be looked up as an
    // id. An id made only of digits can thus not be reached by name here. Values beyond the int
    // range are clamped, so "3000000000" becomes 2147483647.
    long value = strtol(text, &end, 10);
    if (*end != '\0') return false;
    *index = value > 2147483647L ? 2147483647 : value < -2147483647L ? -2147483647 : (int)value;
    return true;
}

// An index takes precedence over an id. Null comes back when the database is null or the argument
// is neither.
DMArray* ArrayArg(DMDatabase* db, lua_State* L, int i) {
    if (!db) return nullptr;
    int index;
    if (AsIndex(L, i, &index)) return db->GetArrayByIndex(index);
    const char* id = Text(L, i);
    return id ? db->GetArray(id) : nullptr;
}

DMNode* NodeArg(DMArray* array, lua_State* L, int i) {
    if (!array) return nullptr;
    int index;
    if (AsIndex(L, i, &index)) return array->GetNodeByIndex(index);
    const char* id = Text(L, i);
    return id ? array->GetNode(id) : nullptr;
}

int L_DM_SetValue(lua_State* L) {
    DMDatabase* db = Database(L);
    // Arrays and nodes are chosen by id only. The number 3 becomes the id "3" here, whereas
    // DM_GetValue would take it as index 3.
    const char *array = Text(L, 2), *node = Text(L, 3), *key = Text(L, 4), *value = Text(L, 5);
    if (db && array && node && key) db->SetValue(array, node, key, value ? value : "");
    return 0;
}

int L_DM_SaveDatabase(lua_State* L) {
    // Shown in every mode, because the developer mode test comes after it.
    VQ_Popup(1, "Calling DM_SaveDatabase() from lua. This will not work in the final build without dev mode");
    if (!vq || !vq->IsDeveloperModeEnabled || !vq->IsDeveloperModeEnabled()) return 0;
    const char* name = Text(L, 1);
    DMDatabase* db = Database(L);
    if (!db) return 0;
    nString path = strstr(name, "://") ? nString(name) : nString::CreateFormatted("res://data/%s", name);
    db->Save(path.Get(), 0);
    return 0;
}

int L_DM_GetValue(lua_State* L) {
    // A failed lookup at any step ends as a null node, and the script gets nil without learning
    // which step failed.
    DMNode* node = NodeArg(ArrayArg(Database(L), L, 2), L, 3);
    const char* key = Text(L, 4);
    const char* value = node && key ? node->GetValue(key) : nullptr;
    if (!value) return 0;
    lua_pushstring(L, value);
    return 1;
}

int L_DM_GetArraySize(lua_State* L) {
    DMArray* array = ArrayArg(Database(L), L, 2);
    // Nil for an array that is not found, so a script can tell it from an empty one.
    if (!array) return 0;
    lua_pushinteger(L, array->GetSize());
    return 1;
}

int L_DM_GetArrayId(lua_State* L) {
    DMArray* array = ArrayArg(Database(L), L, 2);
    if (!array || !array->id) return 0;
    lua_pushstring(L, array->id);
    return 1;
}

int L_DM_GetNumberOfArrays(lua_State* L) {
    DMDatabase* db = Database(L);
    if (!db) return 0;
    lua_pushinteger(L, db->GetNumberOfArrays());
    return 1;
}

int L_DM_GetNodeIndexById(lua_State* L) {
    DMArray* array = ArrayArg(Database(L), L, 2);
    const char* node = Text(L, 3);
    if (!array || !node) return 0;
    lua_pushinteger(L, array->GetNodeIndexById(node));
    return 1;
}

int L_LuaInclude(lua_State* L) {
    const char* path = Text(L, 1);
    // The file is handed the caller's own Lua state, not a new one.
    if (path) LuaManager::ExecLuaFile(L, path);
    return 0;
}

// --- localisation (the input itself until localisation exists) ---

int PushLocalized(lua_State* L, nString (*hook)(const char*), bool* reported, const char* what) {
    const char* text = Text(L, 1);
    if (hook) {
        nString result = hook(text);
        // Lua copies the text, so the string may be destroyed on return.
        lua_pushstring(L, result.Get());
        return 1;
    }
    ReportDefault(reported, what);
    // Without a hook the text comes back unchanged, and an argument that is not text comes back as
    // nil.
    if (text)
        lua_pushstring(L, text);
    else
        lua_pushnil(L);
    return 1;
}

int L_Localize(lua_State* L) { return PushLocalized(L, g_hooks.localize, &g_reported.localize, "Localize"); }

int L_LocalizeComment(lua_State* L) {
    if (g_hooks.localize_comment)
        g_hooks.localize_comment(Text(L, 1));
    else
        ReportDefault(&g_reported.comment, "LocalizeComment");
    return 0;
}

int L_LocalizeNewLine(lua_State* L) {
    if (g_hooks.localize_new_line)
        g_hooks.localize_new_line();
    else
        ReportDefault(&g_reported.new_line, "LocalizeNewLine");
    return 0;
}

int L_LocalizeMapped(lua_State* L) {
    return PushLocalized(L, g_hooks.localize_mapped, &g_reported.mapped, "LocalizeMapped");
}

int L_LocalizeNumber(lua_State* L) {
    int number = VQS_LuaToInt(L, 1);
    if (g_hooks.localize_number) {
        // The temporary string lives until the end of this statement, long enough for Lua to copy
        // it.
        lua_pushstring(L, g_hooks.localize_number(number).Get());
        return 1;
    }
    ReportDefault(&g_reported.number, "LocalizeNumber");
    lua_pushstring(L, nString::CreateFormatted("%d", number).Get());
    return 1;
}

int L_LocalizeTime(lua_State* L) {
    int milliseconds = VQS_LuaToInt(L, 1);
    if (g_hooks.localize_time) {
        lua_pushstring(L, g_hooks.localize_time(milliseconds).Get());
        return 1;
    }
    ReportDefault(&g_reported.time, "LocalizeTime");
    // The default is the bare count, so 90000 gives "90000". Clock text comes from
    // GetFormattedTime.
    lua_pushstring(L, nString::CreateFormatted("%d", milliseconds).Get());
    return 1;
}

int L_GetFormattedTime(lua_State* L) {
    // Null selects the default format inside VQS_GetFormattedTime.
    const char* format = Given(L, 2) ? Text(L, 2) : nullptr;
    lua_pushstring(L, VQS_GetFormattedTime(VQS_LuaToInt(L, 1), format).Get());
    return 1;
}

int L_ChangeLanguage(lua_State* L) {
    const char* language = Text(L, 1);
    // Tested before the hook, so an installed hook always receives a real text.
    if (!language) return 0;
    if (g_hooks.change_language)
        g_hooks.change_language(language);
    else
        ReportDefault(&g_reported.language, "ChangeLanguage");
    return 0;
}

int L_ReloadFxs(lua_State* L) {
    if (g_hooks.reload_fxs)
        g_hooks.reload_fxs();
    else
        ReportDefault(&g_reported.reload_fxs, "ReloadFxs");
    return 0;
}

int L_IsDeveloperModeActive(lua_State* L) {
    lua_pushboolean(L, vq && vq->IsDeveloperModeEnabled && vq->IsDeveloperModeEnabled());
    return 1;
}

int L_Print(lua_State* L) {
    const char* text = Text(L, 1);
    VQ_Print("%s", text ? text : "");
    return 0;
}

// The engine group has a type of the same name; the unnamed namespaces keep the two apart.
struct Binding {
    const char* name;
    lua_CFunction function;
};

const Binding kGameGroup[] = {
    {"GetVersionString", L_GetVersionString},
    {"VelqoShutdown", L_VelqoShutdown},
    {"SetMusicVolume", L_SetMusicVolume},
    {"SetSoundVolume", L_SetSoundVolume},
    {"GetMusicVolume", L_GetMusicVolume},
    {"GetSoundVolume", L_GetSoundVolume},
    {"SetScreenWindowed", L_SetScreenWindowed},
    {"IsScreenWindowed", L_IsScreenWindowed},
    {"CacheSound", L_CacheSound},
    {"PlaySound", L_PlaySound},
    {"PlaySoundDelayed", L_PlaySoundDelayed},
    {"PlaySoundWithMusicVolume", L_PlaySoundWithMusicVolume},
    {"SwitchMusic", L_SwitchMusic},
    {"SuppressMusicForDuration", L_SuppressMusicForDuration},
    {"SlideMusicVolume", L_SlideMusicVolume},
    {"SetMusicLooping", L_Nothing},
    {"StopMusic", L_StopMusic},
    {"GetCurrentMusicAsString", L_GetCurrentMusicAsString},
    {"CacheFX", L_CacheFX},
    {"SpawnFX", L_SpawnFX},
    {"StringGetNumberOfTokens", L_StringGetNumberOfTokens},
    {"StringGetToken", L_StringGetToken},
    {"DM_SetValue", L_DM_SetValue},
    {"DM_SaveDatabase", L_DM_SaveDatabase},
    {"DM_GetValue", L_DM_GetValue},
    {"DM_GetArraySize", L_DM_GetArraySize},
    {"DM_GetArrayId", L_DM_GetArrayId},
    {"DM_GetNumberOfArrays", L_DM_GetNumberOfArrays},
    {"DM_GetNodeIndexById", L_DM_GetNodeIndexById},
    {"LuaInclude", L_LuaInclude},
    {"Localize", L_Localize},
    {"LocalizeComment", L_LocalizeComment},
    {"LocalizeNewLine", L_LocalizeNewLine},
    {"LocalizeMapped", L_LocalizeMapped},
    {"LocalizeNumber", L_LocalizeNumber},
    {"LocalizeTime", L_LocalizeTime},
    {"GetFormattedTime", L_GetFormattedTime},
    {"ChangeLanguage", L_ChangeLanguage},
    {"ReloadFxs", L_ReloadFxs},
    {"IsDeveloperModeActive", L_IsDeveloperModeActive},
    {"Print", L_Print},
};
// Change this number together with the table, or the build stops.
static_assert(sizeof(kGameGroup) / sizeof(kGameGroup[0]) == 41, "41 game functions");

}  // namespace

// Hands out the live table, so writing a member installs that hook directly. The two profile
// members get their defaults only if empty, so installed ones survive repeated calls. The other
// members stay null until set.
vq_lua_game_hooks_t* VQS_GetLuaGameHooks() {
    if (!g_hooks.get_profile_value) g_hooks.get_profile_value = DefaultGetProfileValue;
    if (!g_hooks.set_profile_value) g_hooks.set_profile_value = DefaultSetProfileValue;
    return &g_hooks;
}

// Clears installed hooks along with flags and stored values. The table is overwritten in place, so
// a pointer to it stays valid, but the profile members are null until VQS_GetLuaGameHooks is
// called again.
void VQS_ResetLuaGameDefaults() {
    g_hooks = vq_lua_game_hooks_t{};
    g_reported = Reported{};
    g_profile_values.clear();
}

void VQS_RegisterGameLuaFunctions() {
    VQ_Threading_AcquireEngineLock();
    for (const Binding& binding : kGameGroup) LuaManager::AddLuaFunction(binding.name, binding.function);
    VQ_Threading_ReleaseEngineLock();
}

const char* VQS_LuaArgText(lua_State* L, int index) {
    int type = lua_type(L, index);
    if (type != LUA_TSTRING && type != LUA_TNUMBER) return nullptr;
    // Converts a number on the stack into a string in place, so the slot's type reads as string
    // from then on. Code that cares about the difference must check the type first, as AsIndex
    // does.
    return lua_tostring(L, index);
}

// Text that reads as a number is converted too: "0.5" gives 0.5. Other values give 0.
float VQS_LuaArgFloat(lua_State* L, int index) { return (float)lua_tonumber(L, index); }

int VQS_StringGetNumberOfTokens(const char* text, const char* separator) {
    if (!text || !separator || !text[0] || !separator[0]) return 0;
    size_t step = strlen(separator);
    int count = 1;
    // There is one token more than there are separators, so "a,b,,c" has 4, one of them empty.
    // Each step skips the whole separator, so matches never overlap: "a---b" split by "--" counts
    // 2.
    for (const char* at = strstr(text, separator); at; at = strstr(at + step, separator)) ++count;
    return count;
}

bool VQS_StringGetToken(const char* text, const char* separator, int index, nString* token) {
    // An empty separator never advances a search: there are no tokens.
    if (!text || !separator || !separator[0] || index < 0) return false;
    size_t step = strlen(separator);
    const char* start = text;
    // Each round moves start just past one more separator. For index 2 in "a,b,c" it goes to "b"
    // and then to "c".
    for (int i = 0; i < index; ++i) {
        const char* at = strstr(start, separator);
        if (!at) return false;
        start = at + step;
        // Text that ends in a separator has an empty last token: index 1 of "a," is "".
        if (!*start) {
            token->Set("");
            return true;
        }
    }
    const char* end = strstr(start, separator);
    size_t length = end ? (size_t)(end - start) : strlen(start);
    // Longer tokens are refused instead of cut, and the script then gets nil.
    if (length > 1022) return false;
    // The token lies in the middle of the text without a terminator of its own, so it is copied to
    // give it one.
    std::string piece(start, length);
    token->Set(piece.c_str());
    return true;
}

nString VQS_GetFormattedTime(int milliseconds, const char* format) {
    if (!format) format = "HH:MM:SS";
    // Division drops the rest, so 1999 milliseconds count as 1 second.
    int seconds = milliseconds / 1000;
    int hours = milliseconds / 3600000;
    nString result;
    // abs() of INT_MIN would overflow; compare without it.
    if (strchr(format, 'H') || seconds >= 3600 || seconds <= -3600) {
        result.AppendFormat("%.2d:", hours);
        // Takes the hours out so that the minutes stay below 60. 3661 seconds leave 61 and give
        // "01:01:01".
        seconds -= hours * 3600;
    }
    // Only an 'H' in the format has any effect; its other characters are ignored. 90000
    // milliseconds give "01:30" with "MM:SS" and "00:01:30" with the default.
    result.AppendFormat("%.2d:%.2d", seconds / 60, seconds % 60);
    return result;
}
