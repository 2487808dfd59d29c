/*
 * Builds one in-memory key store from the base file and then the optional override file, and turns
 * its texts into numbers, booleans or strings at the moment they are read. The store and the
 * folder are shared by all the static methods, and the store exists only once a file with the
 * settings array was read. The numeric getters go through TextOf and fall back to the caller's
 * default, while GetBool tells a missing key from an empty one. Load must come before the first
 * read, and Reload starts from an empty store.
 */
#include "framework/GameSettings.h"

#include <ctype.h>
#include <errno.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <cfloat>
#include <set>
#include <string>

#include "core/Log.h"
#include "data/DataManager.h"
#include "filesystem/FileSystemService.h"
#include "framework/ProfileFiles.h"
#include "stage/KeyValueStore.h"

namespace {

const char kBaseFile[] = "game_settings.xml";
const char kOverrideFile[] = "game_settings_override.xml";

KeyValueStore* s_store = nullptr;
std::string s_folder;
// Keys whose text was reported as unreadable since the last load: one report each.
std::set<std::string> s_reported;

std::string PathOf(const char* file) { return s_folder.empty() ? std::string(file) : s_folder + "/" + file; }

// Entries are added to whatever the store holds, so the file read last wins on a duplicate key. An
// override of an unknown key is still stored after its warning.
void ReadFile(const char* file, bool isOverride) {
    std::string path = PathOf(file);
    DMDatabase* database = DataManager::GetDatabase(path.c_str());
    DMArray* array = database ? database->GetArray("MISC_SETTINGS") : nullptr;
    if (array) {
        if (!s_store) s_store = new KeyValueStore();
        for (int i = 0; i < array->GetNumberOfNodes(); ++i) {
            DMNode* node = array->GetNodeByIndex(i);
            if (!node || !node->id) continue;
            if (isOverride && !s_store->FindString(node->id))
                VQ_Popup(1, "Warning, trying to override non-existing key value: %s", node->id);
            s_store->SetString(node->id, node->GetValue("value"));
        }
    }
    // Read once: a reload reads the file afresh.
    if (database) DataManager::ReleaseDatabase(database);
}

// The key's text (present = the key exists); null with the report before the first load.
const char* TextOfPresent(const char* name, bool* present) {
    *present = false;
    if (!s_store) {
        VQ_Popup(2, "game settings should not be read before init!");
        return nullptr;
    }
    KeyValueString* value = s_store->FindString(name);
    *present = value != nullptr;
    return value ? value->value.Get() : nullptr;
}

// The key's text, null when it is missing or has none.
const char* TextOf(const char* name) {
    // Here an empty text counts as missing, so numeric getters return the default for it without a
    // report.
    bool present = false;
    const char* text = TextOfPresent(name, &present);
    return text && *text ? text : nullptr;
}

void ReportUnreadable(const char* name, const char* text) {
    // The insert succeeds only the first time a name is seen, which keeps a setting read each
    // frame from flooding the log.
    if (!s_reported.insert(name).second) return;
    VQ_Log(1, "Game setting '%s' is not a usable number ('%.64s'); the default is used.", name, text);
}

bool OnlyBlanks(const char* text) {
    while (*text && isspace((unsigned char)*text)) ++text;
    return *text == '\0';
}

}  // namespace

void GameSettings::Load() {
    ReadFile(kBaseFile, false);
    if (VQ_FileSystem_FileExists(PathOf(kOverrideFile).c_str())) ReadFile(kOverrideFile, true);
}

void GameSettings::Reload() {
    delete s_store;
    s_store = nullptr;
    s_reported.clear();
    Load();
}

int32_t GameSettings::GetInt(const char* name, int32_t fallback) {
    const char* text = TextOf(name);
    if (!text) return fallback;
    errno = 0;
    char* end = nullptr;
    long long whole = strtoll(text, &end, 10);
    // The whole text must be consumed, trailing blanks aside: "12 " gives 12, while "2.5" stops at
    // the point and goes on to the decimal reading below.
    if (end != text && OnlyBlanks(end)) {
        // strtoll itself stops at the 64-bit limits, so even a longer number ends up clamped here.
        if (whole > INT32_MAX) return INT32_MAX;
        if (whole < INT32_MIN) return INT32_MIN;
        return (int32_t)whole;
    }
    // "2.5" reads as 2, as the C library's atoi would; the number saturates at the int range.
    double number = 0.0;
    if (!ProfileFiles::ParseDecimal(text, &number) || !isfinite(number)) {
        ReportUnreadable(name, text);
        return fallback;
    }
    // The bounds are tested before the cast, because converting an out-of-range double to an
    // integer is undefined.
    if (number >= 2147483647.0) return INT32_MAX;
    if (number <= -2147483648.0) return INT32_MIN;
    return (int32_t)number;
}

float GameSettings::GetFloat(const char* name, float fallback) {
    const char* text = TextOf(name);
    if (!text) return fallback;
    double number = 0.0;
    // Beyond the float range the value would be infinite: the default, like NaN.
    if (!ProfileFiles::ParseDecimal(text, &number) || !isfinite(number) || fabs(number) > FLT_MAX) {
        ReportUnreadable(name, text);
        return fallback;
    }
    return (float)number;
}

bool GameSettings::GetBool(const char* name, bool fallback) {
    bool present = false;
    const char* text = TextOfPresent(name, &present);
    // A key that exists with an empty text gives false, not the fallback, unlike the numeric
    // getters.
    if (!present) return fallback;
    if (text[0] == '0' || text[0] == 'f') return false;
    return strcmp(text, "1") == 0 || strcmp(text, "true") == 0 || strcmp(text, "TRUE") == 0;
}

const char* GameSettings::GetText(const char* name, const char* fallback) {
    if (!s_store || !name) return fallback;
    KeyValueString* value = s_store->FindString(name);
    // The pointer comes from the store, which Reload deletes, so don't keep it across a reload.
    return value && !value->value.IsEmpty() ? value->value.Get() : fallback;
}

bool GameSettings::IsLoaded() { return s_store != nullptr; }

bool GameSettings::OwnsOtherGame(const char*) { return false; }

// Takes effect at the next Load or Reload; values already read stay.
void GameSettings::SetFolder(const char* folder) { s_folder = folder ? folder : ""; }

void GameSettings::ResetForTests() {
    delete s_store;
    s_store = nullptr;
    s_reported.clear();
    s_folder.clear();
}
