#pragma once
// Counts in translated texts ("%d mods enabled"). A translation comes from data, so it is never
// handed to printf: its conversions are read, compared with the source text's, and the count is
// put in by hand. Only "%d" (or "%i") and "%%" are understood.
#include <string>

namespace LocalizedFormat {

// The conversions of a text in order ("d", "s", "5.2f" ...), "%%" left out; false when a '%'
// ends the text.
bool ReadConversions(const char* text, std::string* conversions);

// The text with its one "%d" replaced by count and "%%" by "%". Uses translated when its
// conversions are exactly the source's single "%d"; otherwise the source (one warning per id).
// A source that is not one "%d" itself is shown as it stands, with the warning.
std::string FormatCount(const char* id, const char* translated, const char* source, int count);

// Forgets which ids were warned about (tests).
void ResetWarningsForTests();

}  // namespace LocalizedFormat
