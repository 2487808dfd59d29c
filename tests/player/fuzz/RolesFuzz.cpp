// Role files from arbitrary bytes through the role list's load and every query: never a crash,
// every role's level arrays as long as its level count, which stays within 0..99.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include "../../filesystem/fuzz/FuzzFileSystem.h"
#include "player/RoleList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzfs::SetUpFileSystems();
    // The folder has to be set before Load, which takes no path of its own.
    RoleList::SetDataFolder("mem://fz");
    if (!fuzzfs::WriteMemoryFile("mem://fz/roles/roles.xml", data, size)) return 0;
    RoleList list;
    int count = list.Load();
    if (count != list.Count()) abort();
    for (int i = 0; i < count; ++i) {
        const RoleDefinition* role = list.GetRole(i);
        if (!role || role->max_level < 0 || role->max_level > 99) abort();
        size_t levels = (size_t)role->max_level;
        if (role->damage.size() != levels || role->free_enhancements.size() != levels ||
            role->extra_selectable_enhancements.size() != levels)
            abort();
        if (role->actor_types.size() > 99) abort();
        // Runs from below the valid range to one past it: exactly the levels 1..size must give a
        // type. With three types, -1, 0 and 4 must give null and 1, 2 and 3 must not.
        for (int level = -1; level <= (int)role->actor_types.size() + 1; ++level) {
            const char* type = role->GetActorTypeForLevel(level);
            if ((level < 1 || level > (int)role->actor_types.size()) != (type == nullptr)) abort();
        }
        for (const auto& list_of_level : role->free_enhancements)
            if (list_of_level.size() > 100) abort();
        // Finding any role under the id is enough, so files that repeat an id pass.
        if (list.FindRole(role->id.c_str()) == nullptr) abort();
    }
    // The results don't matter here; a null id and one the file may lack only have to return.
    list.FindRole(nullptr);
    list.FindRole("kvorn");
    list.Clear();
    RoleList::SetDataFolder("");
    return 0;
}
