#include "data/XMLTextEscape.h"

#include <string.h>

#include <string>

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
    // Most values need no escape and hold no '!': they are appended as they are.
    const size_t plain = strcspn(text, game ? "&\"\\!" : "&\"<>");
    if (!text[plain]) {
        size_t length = plain < maxBytes ? plain : maxBytes;
        return length == 0 || out->AppendBytes(text, (int32_t)length);
    }
    std::string escaped;
    for (const char* p = text; *p; ++p) {
        const char* replacement = EscapeOf(*p, game);
        const size_t cost = replacement ? strlen(replacement) : 1;
        if (escaped.size() + cost > maxBytes) break;  // an escape is never split
        if (replacement)
            escaped.append(replacement, cost);
        else
            escaped.push_back(*p);
    }
    if (game) {
        // The game's reader opens a CDATA section even inside a quoted value and no escape can
        // spell '!': the '!' of every "![CDATA[" is left out so that the file stays readable. A
        // removal can join the text around it into a new opener, which is looked for again.
        size_t at = 0;
        while ((at = escaped.find("![CDATA[", at)) != std::string::npos) {
            escaped.erase(at, 1);
            at = at >= 7 ? at - 7 : 0;
        }
    }
    return escaped.empty() || out->AppendBytes(escaped.data(), (int32_t)escaped.size());
}

bool XML_TextFitsElement(const char* text, size_t limit) {
    if (!text) return false;
    size_t n = strlen(text);
    if (n == 0 || n > limit) return false;
    if (strpbrk(text, "<>\"") || strstr(text, "![CDATA[")) return false;
    return strspn(text, " \t\r\n") < n;
}

bool XML_TextFitsCDATA(const char* text) { return text && text[0] != '<' && !strstr(text, "]]>"); }
