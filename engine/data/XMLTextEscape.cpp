#include "data/XMLTextEscape.h"

#include <string.h>

#include "core/TextBuffer.h"

bool XML_AppendEscapedValue(TextBuffer* out, const char* text, int flavour) {
  if (!text) return true;
  const bool game = flavour == VQ_XML_ESCAPE_GAME;
  const char* run = text;
  for (const char* p = text;; ++p) {
    char c = *p;
    const char* replacement = nullptr;
    if (c == '&') replacement = "&amp;";
    else if (c == '"') replacement = "&quot;";
    else if (c == '\\' && game) replacement = "\\\\";
    else if (c == '<' && !game) replacement = "&lt;";
    else if (c == '>' && !game) replacement = "&gt;";
    if (!replacement && c) continue;
    if (p > run && !out->AppendBytes(run, (int32_t)(p - run))) return false;
    if (!c) return true;
    if (!out->AppendBytes(replacement, (int32_t)strlen(replacement))) return false;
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

bool XML_TextFitsCDATA(const char* text) {
  return text && text[0] != '<' && !strstr(text, "]]>");
}
