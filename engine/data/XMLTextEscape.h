#pragma once
// How the database writer makes any stored text survive a save and a reload by each reader.
#include <stddef.h>

struct TextBuffer;

// The engine's reader decodes the XML entities and ends a value at every double quote; the game's
// reader decodes backslash pairs first and then only "&quot;" and "&amp;".
#define VQ_XML_ESCAPE_ENGINE 1
#define VQ_XML_ESCAPE_GAME 2

// Appends the text (null as the empty text) escaped for a double-quoted value, at most maxBytes
// bytes of escaped text (an escape is never split); false when the buffer could not grow. For the
// game's reader the '!' of a CDATA opener is left out: nothing else would keep the file readable.
bool XML_AppendEscapedValue(TextBuffer* out, const char* text, int flavour, size_t maxBytes = (size_t)-1);
// Bytes the escaped form of the text takes.
size_t XML_EscapedLength(const char* text, int flavour);

// Element text is never decoded: it is kept only when it has something besides blanks, no '<',
// '>' or '"', no CDATA opener and fits the reader's work buffer (limit = longest token).
bool XML_TextFitsElement(const char* text, size_t limit);
// A CDATA section holds any text without "]]>" that does not begin with '<'.
bool XML_TextFitsCDATA(const char* text);

// Why text a person typed cannot be stored as a database value of the game's files that reads back
// exactly, or null when it can: "is not valid UTF-8 text", "holds a control character" (tabs and
// line breaks only where multiline), "holds '![CDATA['" (the game's reader opens a section there
// even inside a quoted value) or "is too long" (escaped for the game's reader, more than maxBytes).
const char* XML_TypedTextProblem(const char* text, size_t maxBytes, bool multiline);
// Whether the text is well-formed UTF-8 (no overlong forms, surrogates or code points past 10FFFF).
bool XML_IsValidUtf8(const char* text);
