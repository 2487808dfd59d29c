#pragma once
// Tag sets label stage objects, actor types and models: 256 bits, bit n is tag n. Tag numbers
// are registration order within one run (tag 0 is "NULL"); the text form outlives the run.
#include <cstdint>
#include <mutex>

#include "core/nString.h"

class TagRegistry {
public:
    static const int kMaxTags = 256;
    // The one global registry; "NULL" is tag 0.
    static TagRegistry* Get();
    // Number of name, registering an unknown name while there is room; null and overflow give 0.
    int Register(const char* name);
    int Count();
    // Copy of the name of a tag (empty when out of range).
    nString Name(int tag);

    TagRegistry();

private:
    // Registration may come from loader threads as well as the main thread.
    std::mutex mutex_;
    nString names_[kMaxTags];
    int count_;
};

class TagSet {
public:
    TagSet() { Clear(); }
    void Clear();
    void SetTagId(int tag);
    void ClearTagId(int tag);

    static int RegisterTag(TagRegistry* registry, const char* name);
    static int RegisterTag(const char* name) { return RegisterTag(TagRegistry::Get(), name); }
    static bool HasTagId(const TagSet& set, int tag);
    // Registers an unknown name (a query can register a tag); null tests bit 0.
    static bool HasTag(const TagSet& set, const char* name);
    static bool Equals(const TagSet& a, const TagSet& b);
    // Sets the bit of each comma-separated item (unknown names registered, empty items too,
    // blanks kept); an item longer than 511 characters sets bit 0.
    static void SetFromList(TagSet& set, const char* list);
    // Names of the set tags from tag 1 up, comma-separated.
    static nString ToString(const TagSet& set);

    uint32_t bits[8];
};
