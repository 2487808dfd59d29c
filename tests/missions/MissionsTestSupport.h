// A fresh profile and a data folder of its own for the progression tests, fuzzer and benchmark:
// user:// is a new host folder with one new active profile, the data files are written into a new
// mem:// folder, and the enhancement catalogue holds what the test adds.
#pragma once

#include <string>

namespace mtest {

// Starts the managers (inline saves) with a new active profile; returns the data folder.
std::string Start(const char* features = "NO_MULTITHREADED_SAVING");
// Frees the profiles, the catalogue and the user folder.
void Finish();
// Writes <data folder>/<file>.
void Write(const std::string& file, const std::string& text);
// "<?xml ...?><root>" + arrays + "</root>".
std::string Xml(const std::string& arrays);
// Copies a file of data/base into the data folder.
void CopyShipped(const std::string& file);
void AddEnhancement(const char* id, const char* category, int medal_requirement = 0, float health = 0.0f,
                    float melee = 0.0f, float forced = 0.0f);

}  // namespace mtest
