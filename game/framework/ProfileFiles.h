#pragma once
// Reading profile files and numbers. A file that exists but does not load is never overwritten:
// it is set aside as "<path>.corrupt-YYYYmmdd-HHMMSS" (reported) and its "<path>.bak" is read in
// its place; a .bak that does not load either is set aside the same way, and the profile starting
// anew is reported. Numbers are read and written in the C locale.
#include <stdint.h>

#include <string>
#include <vector>

class DMDatabase;

namespace ProfileFiles {

// The data manager's database of path, filled from the file (or, with cloud, from the engine's
// cloud store; scrambled copies are decoded). A missing file gives an empty database and
// *found = false. Null only when the cloud store is not available.
DMDatabase* LoadDatabase(const char* path, bool cloud, bool* found = nullptr);

// The engine's cloud store holds data under key.
bool CloudHolds(const char* key);

// Names of the files set aside since the last call (fuzzers clean mem:// with them).
void TakeSetAsideNames(std::vector<std::string>* names);

// attribute "value" of (category, node) as milliseconds or seconds: 0 when absent; negative or
// unreadable texts read 0 with a report.
int64_t ReadMilliseconds(DMDatabase* database, const char* category, const char* node);

// The whole text is a decimal integer (surrounding blanks allowed) within the int range.
bool ParseInt(const char* text, int* out);
// The whole text is a decimal number, read in the C locale (NaN and infinities included).
bool ParseDecimal(const char* text, double* out);
// "%.2f" in the C locale.
std::string FormatDecimal2(double value);

}  // namespace ProfileFiles
