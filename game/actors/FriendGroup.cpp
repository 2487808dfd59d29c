/*
 * Keeps one list of friend groups for the whole program and decides by numbers whether two sides
 * are friendly. Loading turns database nodes into groups appended under a recursive lock, and the
 * lookups by id, by index and for the default search that same list in file order. A
 * FriendGroupRef copies a group's numbers, so its friend tests compare plain integers and touch
 * neither the list nor the lock.
 */
#include "actors/FriendGroup.h"

#include <cstdlib>
#include <mutex>
#include <vector>

#include "actors/Actor.h"
#include "core/Log.h"
#include "data/DataManager.h"

namespace {
// Loader threads read the list while the main thread may still be filling it.
std::recursive_mutex s_mutex;
// Owns the groups until the end of the run.
struct Groups : std::vector<FriendGroup*> {
    ~Groups() {
        for (FriendGroup* group : *this) delete group;
    }
};
Groups s_groups;

// Missing text or text without a leading number gives 0. Values outside 32 bits stop at the limit:
// "3000000000" becomes 2147483647 instead of wrapping to a negative group value.
int32_t ReadInt(const char* text) {
    if (!text) return 0;
    long long v = strtoll(text, nullptr, 10);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return (int32_t)v;
}
}  // namespace

FriendGroup* FriendGroup::Add(const char* id, int32_t value, int32_t tolerance) {
    FriendGroup* group = new FriendGroup();
    group->id = id ? id : "";
    group->group_id = value;
    group->tolerance = tolerance;
    std::lock_guard<std::recursive_mutex> lock(s_mutex);
    s_groups.push_back(group);
    return group;
}

int FriendGroup::LoadFromDatabase(const DMDatabase* database) {
    DMArray* array = database ? database->GetArray("FRIEND_GROUPS") : nullptr;
    if (!array) return 0;
    int added = 0;
    for (int i = 0; i < array->GetNumberOfNodes(); ++i) {
        DMNode* node = array->GetNodeByIndex(i);
        if (!node || !node->id) continue;
        Add(node->id, ReadInt(node->GetValue("group_id")), ReadInt(node->GetValue("tolerance")));
        ++added;
    }
    return added;
}

void FriendGroup::LoadAll() {
    DMDatabase* database = DataManager::GetDatabase("friend-groups.xml");
    LoadFromDatabase(database);
    // Read once: the cache need not keep it.
    if (database) DataManager::ReleaseDatabase(database);
    // Add takes the same mutex again while it is held here, which is why the mutex is recursive; a
    // plain one would deadlock.
    std::lock_guard<std::recursive_mutex> lock(s_mutex);
    if (s_groups.empty()) {
        VQ_Popup(1, "friend-groups.xml defines no friend group. Using built-in group 'ENVIRONMENT'.");
        Add("ENVIRONMENT", 1000, 0);
    }
}

FriendGroup* FriendGroup::Get(const char* id) {
    if (!id) return nullptr;
    std::lock_guard<std::recursive_mutex> lock(s_mutex);
    for (FriendGroup* group : s_groups) {
        if (group->id == id) return group;
    }
    return nullptr;
}

FriendGroup* FriendGroup::GetNameByIndex(int index) {
    std::lock_guard<std::recursive_mutex> lock(s_mutex);
    if (index < 0 || index >= (int)s_groups.size()) return nullptr;
    return s_groups[index];
}

FriendGroup* FriendGroup::GetDefault() {
    std::lock_guard<std::recursive_mutex> lock(s_mutex);
    // An empty list gets its built-in group first, so front() has an element to return.
    if (s_groups.empty()) {
        VQ_Popup(1, "No friend groups are loaded. Using built-in group 'ENVIRONMENT'.");
        Add("ENVIRONMENT", 1000, 0);
    }
    return s_groups.front();
}

int FriendGroup::Count() {
    std::lock_guard<std::recursive_mutex> lock(s_mutex);
    return (int)s_groups.size();
}

void FriendGroup::DeleteAll() {
    std::lock_guard<std::recursive_mutex> lock(s_mutex);
    for (FriendGroup* group : s_groups) delete group;
    s_groups.clear();
}

bool FriendGroupRef::WithinTolerance(int32_t a, int32_t b, int32_t tolerance) {
    int64_t d = (int64_t)a - (int64_t)b;
    if (d < 0) d = -d;
    // The bound is inclusive: with tolerance 10, values 1000 and 1010 are friends and 1000 and
    // 1011 are not. A negative tolerance matches nothing, not even equal values.
    return d <= (int64_t)tolerance;
}

void FriendGroupRef::Set(FriendGroup* g) {
    group = g;
    value = g ? g->group_id : 0;
    tolerance = g ? g->tolerance : 0;
}

void FriendGroupRef::SetFromActor(const Actor* actor) {
    if (!actor) return;
    value = actor->parameters.friend_group.value;
    tolerance = actor->parameters.friend_group.tolerance;
}

// Uses this side's tolerance, so friendship can be one-way: for values 1000 and 1005, a tolerance
// of 10 here says yes while a tolerance of 0 on the other side says no.
bool FriendGroupRef::IsFriendOfActor(const Actor* actor) const {
    return actor && WithinTolerance(actor->parameters.friend_group.value, value, tolerance);
}

bool FriendGroupRef::IsFriendOf(const FriendGroupRef& other) const {
    return WithinTolerance(other.value, value, tolerance);
}
