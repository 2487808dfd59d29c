// Autocompletion entries of the console, the suggestion line under its input, and the text
// helpers the filter and the drawing share.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "core/Console.h"
#include "core/Threading.h"
#include "core/vq_api.h"

namespace {

const int kMaxCompared = 4095;

const uint8_t* LowerTable() {
    static uint8_t table[256];
    static bool ready = false;
    if (!ready) {
        for (int i = 0; i < 256; ++i) table[i] = (uint8_t)(i >= 'A' && i <= 'Z' ? i + 32 : i);
        ready = true;
    }
    return table;
}

vq_font_t* g_defaultFont;

// Case-sensitive: text begins with prefix ignoring ASCII case.
bool StartsWithIgnoreCase(const char* text, const char* prefix) {
    const uint8_t* lower = LowerTable();
    for (; *prefix; ++prefix, ++text) {
        if (!*text || lower[(uint8_t)*text] != lower[(uint8_t)*prefix]) return false;
    }
    return true;
}

}  // namespace

int ContainsTextIgnoreCase(const char* text, const char* pattern) {
    if (!pattern) pattern = "";
    if (!text) text = "";
    const uint8_t* lower = LowerTable();
    size_t n = strnlen(pattern, kMaxCompared);
    if (n == 0) return 1;
    size_t length = strnlen(text, kMaxCompared);
    if (length < n) return 0;
    // Candidates are the places of the first character in either case, found with memchr; each
    // case's next place is searched again only once the scan has passed it.
    const uint8_t first = lower[(uint8_t)pattern[0]];
    const uint8_t upper = (uint8_t)(first >= 'a' && first <= 'z' ? first - 32 : first);
    const uint8_t* t = (const uint8_t*)text;
    const uint8_t* end = t + (length - n) + 1;  // one past the last possible start
    auto next = [end](const uint8_t* from, uint8_t c) {
        return from < end ? (const uint8_t*)memchr(from, c, (size_t)(end - from)) : nullptr;
    };
    const uint8_t* a = next(t, first);
    const uint8_t* b = first != upper ? next(t, upper) : nullptr;
    while (a || b) {
        const uint8_t* p = !a ? b : !b ? a : (a < b ? a : b);
        size_t i = 1;
        while (i < n && lower[p[i]] == lower[(uint8_t)pattern[i]]) ++i;
        if (i == n) return 1;
        if (p == a) a = next(p + 1, first);
        if (p == b) b = next(p + 1, upper);
    }
    return 0;
}

nString VQI_EscapeTextMarkup(const char* text) {
    nString out;
    if (!text) return out;
    const char* bar = strchr(text, '|');
    if (!bar) {
        out.Set(text);
        return out;
    }
    size_t length = strlen(text), bars = 0;
    for (const char* p = bar; p; p = strchr(p + 1, '|')) ++bars;
    char stack[1024];
    char* buffer = length + bars < sizeof stack ? stack : (char*)malloc(length + bars + 1);
    if (!buffer) return out;
    char* o = buffer;
    for (const char* p = text; *p; ++p) {
        *o++ = *p;
        if (*p == '|') *o++ = '|';
    }
    *o = 0;
    out.Set(buffer);
    if (buffer != stack) free(buffer);
    return out;
}

void VQI_SetDefaultFont(vq_font_t* font) { g_defaultFont = font; }
vq_font_t* VQI_GetDefaultFont(void) { return g_defaultFont; }

const char* VQConsole::FindAutocompletion(const char* text) {
    if (!text) return nullptr;
    const char* found = nullptr;
    Lock();
    for (int i = 0; i < autocompletions.Count() && !found; ++i) {
        if (!*text || StartsWithIgnoreCase(autocompletions[i]->text.Get(), text))
            found = autocompletions[i]->text.Get();
    }
    for (int i = 0; i < autocompletions.Count() && !found; ++i) {
        if (strstr(autocompletions[i]->text.Get(), text)) found = autocompletions[i]->text.Get();
    }
    Unlock();
    return found;
}

void VQConsole::AddAutocompletion(const char* text, const char* description) {
    if (!text) return;
    const vq_filesystem_api_t* fs = vq ? vq->filesystem : nullptr;
    if (fs && fs->IsPathValid && !fs->IsPathValid(text)) {
        VQ_Popup(1, "Invalid autocompletion string registered: '%s' is not allowed.", text);
        return;
    }
    if (FindAutocompletion(text)) return;
    ConsoleAutocompletion* entry = new ConsoleAutocompletion();
    entry->text.Set(text);
    entry->description.Set(description);
    Lock();
    autocompletions.Add(entry);
    Unlock();
}

void VQConsole::FreeAutocompletions() {
    Lock();
    for (int i = 0; i < autocompletions.Count(); ++i) delete autocompletions[i];
    autocompletions.Clear();
    suggestions.Clear();
    Unlock();
}

void VQ_RegisterAutocompletion(const char* text, const char* description) {
    VQI_GetConsole()->AddAutocompletion(text, description);
}

void VQI_FreeConsoleAutocompletions(void) {
    VQConsole* console = VQI_GetConsole();
    console->FreeAutocompletions();
    console->FreeInputHistory();
}

void VQConsole::UpdateSuggestions(const char* in) {
    suggestions.Clear();
    if (!in || !*in) return;
    const size_t n = strlen(in);
    nString list;
    int matches = 0;
    const ConsoleAutocompletion* only = nullptr;
    const ConsoleAutocompletion* exact = nullptr;
    Lock();
    for (int i = 0; i < autocompletions.Count(); ++i) {
        const ConsoleAutocompletion* entry = autocompletions[i];
        const char* text = entry->text.Get();
        const bool prefix = StartsWithIgnoreCase(text, in);
        const bool contains = strstr(text, in) != nullptr;
        if (!prefix && !(n >= 3 && contains)) continue;
        if (contains) {
            // Every occurrence marked.
            const char* p = text;
            for (const char* hit = strstr(p, in); hit; hit = strstr(p, in)) {
                nString before;
                before.Format("%.*s", (int)(hit - p), p);
                list.Append(before.Get());
                list.AppendFormat("|#ffaa55|%s|#ffffff|", in);
                p = hit + n;
            }
            list.Append(p);
        } else {
            // Matched only without regard to case: the entry's own first characters are marked.
            list.AppendFormat("|#ffaa55|%.*s|#ffffff|%s", (int)n, text, text + n);
        }
        list.Append(" ");
        if (matches++ == 0) only = entry;
        if (!exact && strcmp(text, in) == 0) exact = entry;
    }
    if (matches > 0) {
        suggestions.Format("Autocomplete (tab): %s", list.Get());
        const ConsoleAutocompletion* described = exact ? exact : (matches == 1 ? only : nullptr);
        if (described && !described->description.IsEmpty()) {
            nString description = VQI_EscapeTextMarkup(described->description.Get());
            suggestions.AppendFormat("\n\n%s", description.Get());
        }
    }
    Unlock();
}
