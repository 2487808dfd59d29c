#pragma once
// Friend groups: whether two actors are friends is decided by numbers. A reference holds a copy of
// its group's value and tolerance; another value is friendly when it lies within the asking
// side's tolerance. The groups come from friend-groups.xml, read once at game initialisation.
#include <cstdint>

#include "core/nString.h"

class Actor;
class DMDatabase;

class FriendGroup {
public:
    nString id;
    int32_t group_id;
    int32_t tolerance;

    // Reads friend-groups.xml and appends one group per node. A file with no group gets the
    // built-in group ENVIRONMENT (value 1000, tolerance 0) with one report, so that unknown names
    // always have a default.
    static void LoadAll();
    // Appends the groups of a database's FRIEND_GROUPS array; the number appended.
    static int LoadFromDatabase(const DMDatabase* database);
    // First group whose id equals the text exactly, or null.
    static FriendGroup* Get(const char* id);
    static FriendGroup* GetNameByIndex(int index);
    static FriendGroup* GetDefault();
    static int Count();
    // Deletes every group (end of run, tests).
    static void DeleteAll();
    // Appends a group (loader and tests); the list keeps file order.
    static FriendGroup* Add(const char* id, int32_t value, int32_t tolerance);
};

struct FriendGroupRef {
    FriendGroupRef() : group(nullptr), value(0), tolerance(0) {}
    void Set(FriendGroup* g);
    void SetFromActor(const Actor* actor);
    bool IsFriendOfActor(const Actor* actor) const;
    bool IsFriendOf(const FriendGroupRef& other) const;
    // |a - b| <= tolerance computed in 64 bits, so extreme values cannot overflow.
    static bool WithinTolerance(int32_t a, int32_t b, int32_t tolerance);

    FriendGroup* group;
    int32_t value;
    int32_t tolerance;
};
