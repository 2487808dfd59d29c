/*
 * Reads the role catalogue into RoleDefinition objects that own their texts and level tables, and
 * looks them up by id or index. Load builds the new roles first, then Clear moves the old ones to
 * the retired list and the new ones take their place. No role is freed before the RoleList itself,
 * because other code keeps pointers to them. Values outside their ranges are replaced while
 * reading, so readers of a role need not check them again.
 */
#include "player/RoleList.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <cmath>

#include "core/Log.h"
#include "data/DataManager.h"
#include "graphics/Bitmaps.h"

namespace {

std::string g_folder;

// A missing key is true; otherwise "1", "true" and "TRUE" are.
bool ReadTruth(const char* text) {
    // Only a missing key counts as true; an empty text or "yes" is false.
    if (!text) return true;
    return strcmp(text, "1") == 0 || strcmp(text, "true") == 0 || strcmp(text, "TRUE") == 0;
}

// A multiplier from the file: within 0..100, else the default with a report (a hand-edited or
// mod's file may hold anything).
float ReadMultiplier(const RoleDefinition* role, const char* key, const char* text, float fallback) {
    if (!text || !*text) return fallback;
    char* end = nullptr;
    float value = strtof(text, &end);
    // Written as a negated range so that "nan" fails it too. Text after the number is ignored:
    // "1.5x" gives 1.5, "-1" gives the fallback.
    if (end == text || !(value >= 0.0f && value <= 100.0f)) {
        VQ_Log(1, "roles/roles.xml: role '%s' has %s '%s'; using %g.", role->id.c_str(), key, text, fallback);
        return fallback;
    }
    return value;
}

int32_t ReadInt(const char* text, int32_t fallback) {
    if (!text) return fallback;
    char* end = nullptr;
    long value = strtol(text, &end, 10);
    if (end == text) return fallback;
    // Clamped before the cast, which could otherwise change the value where long is 64 bits:
    // "3000000000" becomes 2147483647.
    if (value > 2147483647L) return 2147483647;
    if (value < -2147483647L) return -2147483647;
    return (int32_t)value;
}

// At most 100 items, verbatim, empty ones included; an item of 512 characters or more ends it.
std::vector<std::string> SplitFreeEnhancements(const char* text) {
    std::vector<std::string> items;
    if (!text || !*text) return items;
    const char* start = text;
    while (items.size() < 100) {
        const char* comma = strchr(start, ',');
        size_t length = comma ? (size_t)(comma - start) : strlen(start);
        // The overlong item and the items after it are dropped; those already split stay.
        if (length >= 512) break;
        // Nothing is trimmed: "a,,b" gives "a", "" and "b", and "a," gives "a" and "".
        items.emplace_back(start, length);
        if (!comma) break;
        start = comma + 1;
    }
    return items;
}

// The node must have an id, which Load checks first. Texts are copied, so the role does not depend
// on the node afterwards; the caller owns the result.
RoleDefinition* BuildRole(DMNode* node) {
    RoleDefinition* role = new RoleDefinition();
    const char* icon = node->GetValue("icon");
    if (icon && *icon) role->icon = VQ_Graphics_GetBitmap(icon);
    role->id = node->id;
    const char* title = node->GetValue("title");
    const char* description = node->GetValue("description");
    role->title = title ? title : "";
    role->description = description ? description : "";
    // Levels are counted in two digits; a hand-edited or mod's file may say anything.
    role->max_level = ReadInt(node->GetValue("max_level"), 1);
    // Also bounds the level loop below: 120 becomes 99, and -2 becomes 0, which leaves the level
    // tables empty.
    if (role->max_level < 0 || role->max_level > 99) {
        int32_t clamped = role->max_level < 0 ? 0 : 99;
        VQ_Log(1, "roles/roles.xml: role '%s' has max_level %d; using %d.", role->id.c_str(), (int)role->max_level,
               (int)clamped);
        role->max_level = clamped;
    }
    role->allow_at_beginning = ReadTruth(node->GetValue("allow_at_beginning"));
    role->can_have_enhancements = ReadTruth(node->GetValue("can_have_enhancements"));
    char key[64];
    for (int i = 1; i < 100; ++i) {
        snprintf(key, sizeof key, "actor_%d", i);
        const char* actor = node->GetValue(key);
        // The first gap ends the list: with actor_1 and actor_3 only the first is read. The list's
        // length is independent of max_level.
        if (!actor) break;
        role->actor_types.push_back(actor);
    }
    for (int level = 1; level <= role->max_level; ++level) {
        // Leaves the full key, such as "level_2_damage_multiplier", in the shared buffer, where
        // the multiplier lambda picks it up for the report.
        auto value = [&](const char* name) {
            snprintf(key, sizeof key, "level_%d_%s", level, name);
            return node->GetValue(key);
        };
        auto multiplier = [&](const char* name, float fallback) {
            const char* text = value(name);
            return ReadMultiplier(role, key, text, fallback);
        };
        // Each table gets one entry per level, also for missing keys, so index level - 1 fits them
        // all. Hacking speed defaults to 0 where the other multipliers default to 1.
        role->hacking_speed.push_back(multiplier("hacking_speed_multiplier", 0.0f));
        role->damage.push_back(multiplier("damage_multiplier", 1.0f));
        role->health.push_back(multiplier("health_multiplier", 1.0f));
        role->speed.push_back(multiplier("speed_multiplier", 1.0f));
        role->critical_chance.push_back(multiplier("critical_chance_multiplier", 1.0f));
        role->energy_capacity.push_back(multiplier("energy_capacity_multiplier", 1.0f));
        role->collected_energy.push_back(multiplier("collected_energy_multiplier", 1.0f));
        role->extra_enhancement_slots.push_back(ReadInt(value("extra_enhancement_slots"), 0));
        role->extra_selectable_enhancements.push_back(ReadInt(value("extra_selectable_enhancements"), 0));
        role->free_enhancements.push_back(SplitFreeEnhancements(value("free_enhancements")));
    }
    return role;
}

}  // namespace

const char* RoleDefinition::GetActorTypeForLevel(int level) const {
    // Checked against the actor list, not max_level: a role of 5 levels with 3 actor types answers
    // null for level 4. The text belongs to the role and lives as long as it does.
    if (level < 1 || level > (int)actor_types.size()) return nullptr;
    return actor_types[level - 1].c_str();
}

// A role is in one of the two lists, never both, so each is deleted once.
RoleList::~RoleList() {
    for (RoleDefinition* role : roles_) delete role;
    for (RoleDefinition* role : retired_) delete role;
}

void RoleList::Clear() {
    // Moves the pointers without touching the roles; repeated loads therefore add to the retired
    // list.
    retired_.insert(retired_.end(), roles_.begin(), roles_.end());
    roles_.clear();
}

int RoleList::Load() {
    std::vector<RoleDefinition*> fresh;
    std::string path = g_folder.empty() ? "roles/roles.xml" : g_folder + "/roles/roles.xml";
    DMDatabase* database = DataManager::GetDatabase(path.c_str());
    DMArray* array = database ? database->GetArray("ROLES") : nullptr;
    // A missing file or array skips the loop, and the list ends up empty rather than keeping the
    // old roles.
    for (int i = 0; array && i < array->GetNumberOfNodes(); ++i) {
        // A role without an id could never be found.
        DMNode* node = array->GetNodeByIndex(i);
        if (node && node->id && *node->id) fresh.push_back(BuildRole(node));
    }
    // Read again at the next load (mods replace the file).
    if (database) DataManager::ReleaseDatabase(database);
    Clear();
    // The list is empty after Clear, so the swap leaves nothing behind in the local vector.
    roles_.swap(fresh);
    return Count();
}

const RoleDefinition* RoleList::FindRole(const char* id) const {
    if (!id) return nullptr;
    // Two roles with one id are both kept by Load; the earlier in the file is found here.
    for (const RoleDefinition* role : roles_)
        if (role->id == id) return role;
    return nullptr;
}

RoleList& RoleList::Game() {
    // Made at the first call and never deleted, so role pointers stay readable during shutdown
    // too.
    static RoleList* list = new RoleList();
    return *list;
}

// Takes effect at the next Load; roles already read stay as they are.
void RoleList::SetDataFolder(const char* folder) { g_folder = folder ? folder : ""; }
