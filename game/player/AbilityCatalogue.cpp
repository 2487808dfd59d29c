/*
 * Looks up one ability in the XML catalogue and copies its attributes into a caller's record. Find
 * builds the path from the folder that SetDataFolder stored, then goes from database to array to
 * node and gives up at the first one missing. The path is built again at each call, so a new
 * folder counts from the next Find on.
 */
#include "player/AbilityCatalogue.h"

#include <stdlib.h>

#include <cmath>

#include "data/DataManager.h"

namespace {

std::string g_folder;

// The fallback serves only a missing attribute: text without digits reads as 0. Values are held to
// 0..1000000, so "-3" gives 0 and "2500000" gives 1000000.
int32_t ReadInt(const char* text, int32_t fallback) {
    if (!text) return fallback;
    long value = strtol(text, nullptr, 10);
    if (value > 1000000L) return 1000000;
    if (value < 0) return 0;
    return (int32_t)value;
}

float ReadFloat(const char* text, float fallback) {
    if (!text) return fallback;
    float value = strtof(text, nullptr);
    return std::isfinite(value) ? value : fallback;
}

// A std::string may not be assigned from null, so a missing attribute becomes empty text.
const char* Text(DMNode* node, const char* key) {
    const char* value = node->GetValue(key);
    return value ? value : "";
}

}  // namespace

namespace AbilityCatalogue {

bool Find(const char* id, AbilityInfo* out) {
    if (!id || !*id || !out) return false;
    std::string path = g_folder.empty() ? "abilities/abilities.xml" : g_folder + "/abilities/abilities.xml";
    DMDatabase* database = DataManager::GetDatabase(path.c_str());
    DMArray* array = database ? database->GetArray("ABILITIES") : nullptr;
    DMNode* node = array ? array->GetNode(id) : nullptr;
    if (!node) return false;
    out->id = id;
    out->title = Text(node, "title");
    out->description = Text(node, "description");
    out->icon = Text(node, "icon");
    out->target_type = ReadInt(node->GetValue("target_type"), 0);
    const char* stop = node->GetValue("stop_time");
    // Only the first character counts: "1", "true" and "True" all set it, and a missing attribute
    // leaves it false.
    out->stop_time = stop && (stop[0] == '1' || stop[0] == 't' || stop[0] == 'T');
    out->number_of_uses = ReadInt(node->GetValue("number_of_uses"), 1);
    out->additional_uses_per_upgrade_level = ReadInt(node->GetValue("additional_uses_per_upgrade_level"), 0);
    out->activation_cost = ReadFloat(node->GetValue("level_1_activation_cost"), 0.0f);
    return true;
}

void SetDataFolder(const char* folder) { g_folder = folder ? folder : ""; }

}  // namespace AbilityCatalogue
