/*
 * Handles translated texts by comparing their conversions with the source text's. ReadConversions
 * turns a text into a comparable string; FormatCount and Checked use it to choose between
 * translation and source, and PutCount and Fill then copy the chosen text and insert the values
 * themselves. Rejected translations go through WarnOnce, whose set of ids is the shared state here
 * and is guarded by a mutex.
 */
#include "screens/LocalizedFormat.h"

#include <mutex>
#include <set>
#include <string.h>

#include "core/Log.h"

namespace {

std::mutex g_warned_mutex;
std::set<std::string> g_warned;

bool IsOneCount(const char* text) {
    std::string conversions;
    return text && LocalizedFormat::ReadConversions(text, &conversions) && (conversions == "d;" || conversions == "i;");
}

// Expects a text that passed IsOneCount. "%3d" reads as "3d;" and fails that test, so a '%' here
// is followed directly by its letter or by another '%', and skipping one character is enough.
std::string PutCount(const char* text, int count) {
    std::string out;
    for (const char* p = text; *p; ++p) {
        if (*p != '%') {
            out += *p;
        } else if (p[1] == '%') {
            out += '%';
            ++p;
        } else {
            out += std::to_string(count);
            ++p;  // the conversion letter ("d" or "i", checked before)
        }
    }
    return out;
}

void WarnOnce(const char* id, const char* translated) {
    {
        // The inner block releases the lock before VQ_Log runs. A null id is stored as "", so
        // texts without an id share one warning.
        std::lock_guard<std::mutex> lock(g_warned_mutex);
        if (!g_warned.insert(id ? id : "").second) return;
    }
    VQ_Log(1, "Translated text '%s' of '%s' does not take the source's count; the source text is shown.",
           translated ? translated : "", id ? id : "");
}

}  // namespace

namespace LocalizedFormat {

// "%d of %5.2f" gives "d;5.2f;", so equal strings mean the same conversions in the same order. A
// null text has none and succeeds.
bool ReadConversions(const char* text, std::string* conversions) {
    conversions->clear();
    if (!text) return true;
    for (const char* p = text; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '%') continue;
        // Flags, width, precision and length up to the conversion letter.
        while (*p && strchr("-+ #0123456789.*hlLqjzt'", *p)) *conversions += *p++;
        if (!*p) return false;
        *conversions += *p;
        *conversions += ';';
    }
    return true;
}

std::string FormatCount(const char* id, const char* translated, const char* source, int count) {
    const char* fallback = source ? source : "";
    if (translated && IsOneCount(fallback)) {
        std::string wanted, found;
        ReadConversions(fallback, &wanted);
        if (ReadConversions(translated, &found) && found == wanted) return PutCount(translated, count);
    }
    if (!translated || strcmp(translated, fallback) != 0 || !IsOneCount(fallback)) WarnOnce(id, translated);
    return IsOneCount(fallback) ? PutCount(fallback, count) : std::string(fallback);
}

std::string Checked(const char* id, const char* translated, const char* source) {
    const char* fallback = source ? source : "";
    std::string wanted, found;
    if (translated && ReadConversions(fallback, &wanted) && ReadConversions(translated, &found) && found == wanted)
        return translated;
    WarnOnce(id, translated);
    return fallback;
}

// Fill("Damage %.0f%%", {"12"}) gives "Damage 12%".
std::string Fill(const char* text, const std::vector<std::string>& values) {
    std::string out;
    size_t next = 0;
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        if (p[1] == '%') {
            out += '%';
            ++p;
            continue;
        }
        ++p;
        while (*p && strchr("-+ #0123456789.*hlLqjzt'", *p)) ++p;
        // A '%' with no conversion letter ends the output here, dropping what was read after it.
        if (!*p) break;
        if (next < values.size()) out += values[next];
        ++next;
    }
    return out;
}

void ResetWarningsForTests() {
    std::lock_guard<std::mutex> lock(g_warned_mutex);
    g_warned.clear();
}

}  // namespace LocalizedFormat
