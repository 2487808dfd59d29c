#pragma once
// Reads and writes of the active profile shared by the KvornMetaState sources. Without an active
// profile reads give null and writes do nothing.
#include <cstdint>
#include <string>

#include "framework/Profile.h"
#include "framework/ProfileManager.h"
#include "missions/MetaText.h"

namespace MetaProfile {

inline Profile* Active() { return ProfileManager::GetActiveProfile(); }

inline const char* Get(const char* category, const char* node, const char* attribute) {
    Profile* profile = Active();
    return profile && node ? profile->GetValue(category, node, attribute) : nullptr;
}

inline void Set(const char* category, const char* node, const char* attribute, const char* text) {
    Profile* profile = Active();
    if (profile && node && text) profile->SetValue(category, node, attribute, text);
}

inline void Remove(const char* category, const char* node, const char* attribute) {
    Profile* profile = Active();
    if (profile && node) profile->RemoveAttribute(category, node, attribute);
}

inline bool GetTruth(const char* category, const char* node, const char* attribute) {
    return MetaText::IsTrue(Get(category, node, attribute));
}

inline void SetTruth(const char* category, const char* node, const char* attribute, bool on) {
    Set(category, node, attribute, on ? "1" : "0");
}

inline void SetInt(const char* category, const char* node, const char* attribute, int32_t value) {
    Set(category, node, attribute, std::to_string(value).c_str());
}

// "%s_%s" of two names, cut to 511 characters.
inline std::string Joined(const char* a, const char* b) {
    std::string text = std::string(a ? a : "") + "_" + (b ? b : "");
    if (text.size() > 511) text.resize(511);
    return text;
}

// A group key: the text before the first comma; empty (absent) when longer than 511 characters.
inline std::string GroupKey(const char* group) {
    if (!group) return std::string();
    std::string key(group);
    size_t comma = key.find(',');
    if (comma != std::string::npos) key.resize(comma);
    if (key.size() > 511) return std::string();
    return key;
}

inline std::string MedalCategory(int d) { return "KVORN_MEDALS_" + std::to_string(d); }

}  // namespace MetaProfile
