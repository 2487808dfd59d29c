#include "data/XMLTextEscape.h"

#include <stdint.h>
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

bool XML_IsValidUtf8(const char* text) {
    const unsigned char* p = (const unsigned char*)(text ? text : "");
    while (*p) {
        const unsigned c = *p;
        int follow = 0;
        uint32_t code = 0, least = 0;
        if (c < 0x80) {
            ++p;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            follow = 1, code = c & 0x1F, least = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            follow = 2, code = c & 0x0F, least = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            follow = 3, code = c & 0x07, least = 0x10000;
        } else {
            return false;
        }
        ++p;
        for (int i = 0; i < follow; ++i, ++p) {
            if ((*p & 0xC0) != 0x80) return false;
            code = (code << 6) | (*p & 0x3F);
        }
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    }
    return true;
}

const char* XML_TypedTextProblem(const char* text, size_t maxBytes, bool multiline) {
    if (!text) return nullptr;
    if (!XML_IsValidUtf8(text)) return "is not valid UTF-8 text";
    for (const unsigned char* p = (const unsigned char*)text; *p; ++p) {
        const bool allowed = multiline && (*p == '\t' || *p == '\n' || *p == '\r');
        if ((*p < 0x20 || *p == 0x7F) && !allowed) return "holds a control character";
    }
    if (strstr(text, "![CDATA[")) return "holds '![CDATA['";
    if (XML_EscapedLength(text, VQ_XML_ESCAPE_GAME) > maxBytes) return "is too long";
    return nullptr;
}
