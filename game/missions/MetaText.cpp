#include "missions/MetaText.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>

#include "core/EngineFlags.h"
#include "core/Log.h"
#include "ui/Localization.h"

namespace {

std::string s_folder;
std::set<std::string> s_reported;

bool FirstReport(const char* what) { return s_reported.insert(what ? what : "").second; }

}  // namespace

namespace MetaText {

bool IsTrue(const char* text) {
    return text && (strcmp(text, "1") == 0 || strcmp(text, "true") == 0 || strcmp(text, "TRUE") == 0);
}

bool ListHas(const char* list, const char* word) { return VQI_TextHasToken(list, word); }

int ListCount(const char* list) {
    if (!list || !*list) return 0;
    int count = 1;
    for (const char* p = list; *p; ++p)
        if (*p == ',') ++count;
    return count;
}

std::string ListEntry(const char* list, int index) {
    if (!list || index < 0) return std::string();
    const char* p = list;
    for (int i = 0; i < index; ++i) {
        p = strchr(p, ',');
        if (!p) return std::string();
        ++p;
    }
    const char* end = strchr(p, ',');
    return end ? std::string(p, (size_t)(end - p)) : std::string(p);
}

const char* DifficultyName(int difficulty) {
    static const char* const kNames[4] = {"DIFFICULTY_0", "DIFFICULTY_1", "DIFFICULTY_2", "DIFFICULTY_3"};
    return difficulty >= 1 && difficulty <= 3 ? kNames[difficulty] : kNames[0];
}

std::string Translated(const char* key) {
    if (!key) return std::string();
    const char* text = LocalizationManager::LocalizeKey(key);
    return text ? text : "";
}

void ReplaceAll(std::string* text, const char* from, const std::string& to) {
    size_t length = strlen(from);
    if (length == 0) return;
    for (size_t at = text->find(from); at != std::string::npos; at = text->find(from, at + to.size()))
        text->replace(at, length, to);
}

int32_t Saturate(int64_t value) {
    if (value > 2147483647LL) return 2147483647;
    if (value < -2147483647LL - 1) return -2147483647 - 1;
    return (int32_t)value;
}

int32_t ReadDigits(const char* text) {
    const size_t n = text ? strlen(text) : 0;
    if (n < 1 || n > 9) return -1;
    for (size_t i = 0; i < n; ++i)
        if (text[i] < '0' || text[i] > '9') return -1;
    return (int32_t)strtol(text, nullptr, 10);
}

int32_t ReadCount(const char* text, int32_t fallback, const char* what) {
    if (!text) return fallback;
    errno = 0;
    char* end = nullptr;
    long long value = strtoll(text, &end, 10);
    if (end == text) {
        if (*text && FirstReport(what)) VQ_Log(1, "%s: '%.64s' is not a number; it reads as 0.", what, text);
        return 0;
    }
    if (value < 0) {
        if (FirstReport(what)) VQ_Log(1, "%s: %lld is negative; it reads as 0.", what, value);
        return 0;
    }
    if (value > 2147483647LL || errno == ERANGE) {
        if (FirstReport(what)) VQ_Log(1, "%s: '%.64s' is past the 32-bit range; it reads as 2147483647.", what, text);
        return 2147483647;
    }
    return (int32_t)value;
}

int32_t ReadPrice(const char* text, int32_t fallback, const char* what, const char* item) {
    if (!text) return fallback;
    int64_t value = 0;
    size_t digits = 0;
    for (; text[digits] >= '0' && text[digits] <= '9' && value <= 2147483647LL; ++digits)
        value = value * 10 + (text[digits] - '0');
    if (digits > 0 && text[digits] == '\0' && value <= 2147483647LL) return (int32_t)value;
    const std::string key = std::string(what ? what : "") + "\n" + (item ? item : "");
    if (FirstReport(key.c_str()))
        VQ_Log(1, "%s of '%.100s': '%.64s' is not a whole number of credits from 0 to 2147483647; it cannot be bought.",
               what ? what : "", item ? item : "", text);
    return kNoPrice;
}

float ReadReal(const char* text, float fallback, float low, float high, const char* what) {
    if (!text) return fallback;
    double value = strtod(text, nullptr);
    if (!std::isfinite(value)) {
        if (FirstReport(what))
            VQ_Log(1, "%s: '%.64s' is not a finite number; the default %g is used.", what, text, fallback);
        return fallback;
    }
    if (value < low || value > high) {
        double clamped = value < low ? low : high;
        if (FirstReport(what))
            VQ_Log(1, "%s: %g is outside %g .. %g; it reads as %g.", what, value, low, high, clamped);
        return (float)clamped;
    }
    return (float)value;
}

void SetDataFolder(const char* folder) { s_folder = folder ? folder : ""; }

std::string DataPath(const char* file) {
    std::string name = file ? file : "";
    return s_folder.empty() ? name : s_folder + "/" + name;
}

void ResetReports() { s_reported.clear(); }

bool FirstReport(const char* what) { return ::FirstReport(what); }

}  // namespace MetaText
