#pragma once
// Owned (name, value) text pairs searched linearly by exact name: small tables read from data
// (tip texts by actor type file name) where a map would cost more than it saves.
#include <string>
#include <utility>
#include <vector>

class StringDictionary {
public:
    // The value of the first entry with that name; a missing name gets an empty entry appended.
    std::string& Get(const char* name);
    // The value of the first entry with that name, or null; never appends.
    const std::string* Find(const char* name) const;
    int Count() const { return static_cast<int>(entries.size()); }
    void Clear() { entries.clear(); }

private:
    std::vector<std::pair<std::string, std::string>> entries;
};
