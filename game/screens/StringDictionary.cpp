/*
 * Finds entries by comparing names in turn, a null name counting as the empty one.
 */
#include "screens/StringDictionary.h"

std::string& StringDictionary::Get(const char* name) {
    const char* key = name ? name : "";
    for (auto& entry : entries) {
        if (entry.first == key) return entry.second;
    }
    // Appending may move the entries: a reference from an earlier call must not be used after
    // this.
    entries.emplace_back(key, std::string());
    return entries.back().second;
}

const std::string* StringDictionary::Find(const char* name) const {
    const char* key = name ? name : "";
    for (const auto& entry : entries) {
        if (entry.first == key) return &entry.second;
    }
    return nullptr;
}
