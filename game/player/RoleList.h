#pragma once
// The roles a hero can play, from "roles/roles.xml" (array "ROLES"): which actor type stands for the
// hero at each role level and the multipliers of each level. Loaded once by the game; a reload
// replaces every role (pointers held elsewhere go stale, so the game assigns roles again). Main
// thread.
#include <cstdint>
#include <string>
#include <vector>

struct vq_bitmap_t;

struct RoleDefinition {
    std::string id;
    vq_bitmap_t* icon = nullptr;
    std::string title;
    std::string description;
    int32_t max_level = 1;
    bool allow_at_beginning = true;
    bool can_have_enhancements = true;
    std::vector<std::string> actor_types;  // index 0: level 1
    // One entry per level (index 0: level 1).
    std::vector<float> hacking_speed;
    std::vector<float> damage;
    std::vector<float> health;
    std::vector<float> speed;
    std::vector<float> critical_chance;
    std::vector<float> energy_capacity;
    std::vector<float> collected_energy;
    std::vector<int32_t> extra_enhancement_slots;
    std::vector<int32_t> extra_selectable_enhancements;
    std::vector<std::vector<std::string>> free_enhancements;

    // The actor type file of a level (1-based), null past the list.
    const char* GetActorTypeForLevel(int level) const;
};

// The roles of "roles/roles.xml"; the game owns one (RoleList::Game), which the mission set-up and
// the player records read.
class RoleList {
public:
    RoleList() {}
    ~RoleList();
    RoleList(const RoleList&) = delete;
    RoleList& operator=(const RoleList&) = delete;

    // Replaces the list with the roles of the file; a missing file or array leaves it empty. The
    // number of roles read. A role found before stays readable (as it was) until the list goes.
    int Load();
    // Empties the list; the roles it held stay readable until the list goes.
    void Clear();
    // The first role with that id (case-sensitive); null for null or no match.
    const RoleDefinition* FindRole(const char* id) const;
    int Count() const { return (int)roles_.size(); }
    const RoleDefinition* GetRole(int index) const { return index >= 0 && index < Count() ? roles_[index] : nullptr; }

    // The game's list.
    static RoleList& Game();
    // Where "roles/roles.xml" is read ("" = the data packages; tests use a mem:// folder).
    static void SetDataFolder(const char* folder);

private:
    std::vector<RoleDefinition*> roles_;
    // Roles a reload or a clear replaced: loadouts and player records keep role pointers across the
    // loading thread's reloads, so a replaced definition is kept, never freed under them.
    std::vector<RoleDefinition*> retired_;
};
