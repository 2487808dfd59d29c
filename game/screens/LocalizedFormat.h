#pragma once
// Counts in translated texts ("%d mods enabled"). A translation comes from data, so it is never
// handed to printf: its conversions are read, compared with the source text's, and the count is
// put in by hand. FormatCount understands only "%d" (or "%i") and "%%"; Checked and Fill take any.
#include <string>
#include <vector>

namespace LocalizedFormat {

// The conversions of a text in order ("d", "s", "5.2f" ...), "%%" left out; false when a '%'
// ends the text.
bool ReadConversions(const char* text, std::string* conversions);

// The text with its one "%d" replaced by count and "%%" by "%". Uses translated when its
// conversions are exactly the source's single "%d"; otherwise the source (one warning per id).
// A source that is not one "%d" itself is shown as it stands, with the warning.
std::string FormatCount(const char* id, const char* translated, const char* source, int count);

// Texts with any conversions ("Damage %.0f%% -> %.0f%%", "Upgrade %s"): the translation when its
// conversions are exactly the source's, else the source (one warning per id, as FormatCount).
std::string Checked(const char* id, const char* translated, const char* source);

// The text with its conversions replaced in order by the values, already formatted by the caller
// with the source's own conversions; "%%" gives "%". A conversion past the values is dropped, so
// the text is never handed to printf.
std::string Fill(const char* text, const std::vector<std::string>& values);

// Forgets which ids were warned about (tests).
void ResetWarningsForTests();

}  // namespace LocalizedFormat
