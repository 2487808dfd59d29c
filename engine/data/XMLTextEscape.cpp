#include "data/XMLTextEscape.h"

#include <string.h>

#include "core/TextBuffer.h"

namespace {

// The escape of one character, or null when it is written as it is.
inline const char* EscapeOf(char c, bool game) {
    if (c == '&') return "&amp;";
    if (c == '"') return "&quot;";
    if (game) return c == '\\' ? "\\\\" : nullptr;
    if (c == '<') return "&lt;";
    if (c == '>') return "&gt;";
    return nullptr;
}

}  // namespace

size_t XML_EscapedLength(const char* text, int flavour) {
    if (!text) return 0;
    const bool game = flavour == VQ_XML_ESCAPE_GAME;
    size_t n = 0;
    for (const char* p = text; *p; ++p) {
        const char* e = EscapeOf(*p, game);
        n += e ? strlen(e) : 1;
    }
    return n;
}

bool XML_AppendEscapedValue(TextBuffer* out, const char* text, int flavour, size_t maxBytes) {
    if (!text) return true;
    const bool game = flavour == VQ_XML_ESCAPE_GAME;
    size_t used = 0;
    const char* run = text;
    for (const char* p = text;; ++p) {
        const char c = *p;
        if (game && c == '!' && strncmp(p + strspn(p, "!"), "[CDATA[", 7) == 0) {
            // The game's reader opens a CDATA section even inside a quoted value and no escape can
            // spell '!': the '!'s before "[CDATA[" are left out so that the file stays readable.
            if (p > run && !out->AppendBytes(run, (int32_t)(p - run))) return false;
            run = p + 1;
            continue;
        }
        const char* replacement = c ? EscapeOf(c, game) : nullptr;
        const size_t cost = replacement ? strlen(replacement) : 1;
        const bool stop = !c || used + cost > maxBytes;
        if (!stop && !replacement) {
            ++used;
            continue;
        }
        if (p > run && !out->AppendBytes(run, (int32_t)(p - run))) return false;
        if (stop) return true;
        if (!out->AppendBytes(replacement, (int32_t)cost)) return false;
        used += cost;
        run = p + 1;
    }
}

bool XML_TextFitsElement(const char* text, size_t limit) {
    if (!text) return false;
    size_t n = strlen(text);
    if (n == 0 || n > limit) return false;
    if (strpbrk(text, "<>\"") || strstr(text, "![CDATA[")) return false;
    return strspn(text, " \t\r\n") < n;
}

bool XML_TextFitsCDATA(const char* text) { return text && text[0] != '<' && !strstr(text, "]]>"); }
