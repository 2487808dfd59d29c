#pragma once
// The text conventions of the progression data: truth values, word lists, difficulty names, and
// numbers read from profiles and data files, which are untrusted (a hand-edited profile or a mod
// may hold anything). Main thread.
#include <cstdint>
#include <string>

namespace MetaText {

// True when the text is "1", "true" or "TRUE".
bool IsTrue(const char* text);
// The word occurs in the comma list: it starts the list or follows a space, comma or semicolon,
// and ends the list or precedes one of them. Never a substring match.
bool ListHas(const char* list, const char* word);
// Commas + 1 for a non-empty list, 0 for an empty or missing one.
int ListCount(const char* list);
// Entry number index of the comma list (empty when the list is shorter).
std::string ListEntry(const char* list, int index);
// "DIFFICULTY_1" .. "DIFFICULTY_3"; every other index is "DIFFICULTY_0".
const char* DifficultyName(int difficulty);

// A count or price: null gives the fallback; text that is not a number, a negative value or one
// past 32 bits is clamped into 0 .. 2147483647 (not a number: 0) with one report per `what`.
int32_t ReadCount(const char* text, int32_t fallback, const char* what);
// A price in credits: null gives the fallback; otherwise plain decimal digits 0 .. 2147483647. Any
// other text ("1e12", "abc", "", "-5", "0x10", 20 digits) is refused with one report per `what` and
// `item`: kNoPrice, which no purchase accepts, so a broken price never makes an item cheap.
const int32_t kNoPrice = -1;
int32_t ReadPrice(const char* text, int32_t fallback, const char* what, const char* item);
// A real number: null gives the fallback; NaN or infinite gives the fallback with one report per
// `what`; finite values outside [low, high] are clamped with one report.
float ReadReal(const char* text, float fallback, float low, float high, const char* what);
// The translation of a localisation key ("" for none).
std::string Translated(const char* key);
// Replaces every occurrence, left to right; inserted text is not scanned again.
void ReplaceAll(std::string* text, const char* from, const std::string& to);
// A count written as 1 to 9 decimal digits and nothing else; -1 for anything else (null, empty,
// signs, spaces, letters, exponents, ten digits or more).
int32_t ReadDigits(const char* text);
// Saturates a 64-bit result into the int range.
int32_t Saturate(int64_t value);

// Where the data files are read ("" = the data packages; tests and fuzzers use a mem:// folder).
void SetDataFolder(const char* folder);
std::string DataPath(const char* file);
// Forgets the reports given (tests).
void ResetReports();
// True the first time a report about `what` is asked for since the last ResetReports.
bool FirstReport(const char* what);

}  // namespace MetaText
