#include "core/TagSet.h"

#include <cstring>

#include "core/Log.h"
#include "core/vq_api.h"

TagRegistry::TagRegistry() : count_(1) { names_[0].Set("NULL"); }

TagRegistry* TagRegistry::Get() {
    static TagRegistry* registry = new TagRegistry();
    return registry;
}

int TagRegistry::Register(const char* name) {
    if (!name) return 0;
    int number;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (int i = 0; i < count_; ++i) {
            if (names_[i] == name) return i;
        }
        if (count_ >= kMaxTags) return 0;
        number = count_;
        names_[count_++].Set(name);
    }
    if (vq) VQ_Print("Registering tag #%d: '%s'", number, name);
    return number;
}

int TagRegistry::Count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return count_;
}

nString TagRegistry::Name(int tag) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (tag < 0 || tag >= count_) return nString();
    return names_[tag];
}

void TagSet::Clear() { memset(bits, 0, sizeof bits); }

void TagSet::SetTagId(int tag) {
    if (tag >= 0 && tag < 256) bits[tag >> 5] |= 1u << (tag & 31);
}

void TagSet::ClearTagId(int tag) {
    if (tag >= 0 && tag < 256) bits[tag >> 5] &= ~(1u << (tag & 31));
}

int TagSet::RegisterTag(TagRegistry* registry, const char* name) {
    if (!registry) registry = TagRegistry::Get();
    return registry->Register(name);
}

bool TagSet::HasTagId(const TagSet& set, int tag) {
    if (tag < 0 || tag >= 256) return false;
    return (set.bits[tag >> 5] >> (tag & 31)) & 1u;
}

bool TagSet::HasTag(const TagSet& set, const char* name) { return HasTagId(set, RegisterTag(name)); }

bool TagSet::Equals(const TagSet& a, const TagSet& b) { return memcmp(a.bits, b.bits, sizeof a.bits) == 0; }

void TagSet::SetFromList(TagSet& set, const char* list) {
    if (!list || !*list) return;
    const char* p = list;
    for (;;) {
        const char* end = strchr(p, ',');
        size_t len = end ? (size_t)(end - p) : strlen(p);
        if (len > 511) {
            set.SetTagId(0);
        } else {
            char item[512];  // per call, so concurrent callers never share it
            memcpy(item, p, len);
            item[len] = 0;
            set.SetTagId(RegisterTag(item));
        }
        if (!end) break;
        p = end + 1;
    }
}

nString TagSet::ToString(const TagSet& set) {
    nString out;
    TagRegistry* registry = TagRegistry::Get();
    bool first = true;
    for (int tag = 1; tag < 256; ++tag) {
        if (!HasTagId(set, tag)) continue;
        if (!first) out.Append(",");
        out.Append(registry->Name(tag).Get());
        first = false;
    }
    return out;
}
