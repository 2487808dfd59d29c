/*
 * Walks the loaded mission and act lists, logs what cannot be used and counts the reports, without
 * changing the data. The mission check goes map by map: a mission must have an id, be new and have
 * its stage file, and its medal keys are then gathered over the difficulties and judged one at a
 * time by CheckMedal. Faults add up instead of ending the walk, so one start shows them together;
 * a missing mission list is the exception, as nothing is left to check.
 */
#include "missions/MissionCatalogue.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include <map>
#include <string>

#include "core/Log.h"
#include "data/DataManager.h"
#include "filesystem/FileSystemService.h"
#include "missions/MetaText.h"
#include "missions/MissionMedals.h"

namespace {

const int kMaxText = 511;  // the longest medal key or parameter the medal catalogue reads

// The medals whose first parameter is a count (seconds, shots, enemies).
bool CountsSomething(int type) {
    return type == MEDAL_SWIFT || type == MEDAL_EFFICIENT || type == MEDAL_SURVIVE_X_SECONDS ||
           type == MEDAL_DEFUSE_X_SECONDS || type == MEDAL_KILL_X_ENEMIES ||
           type == MEDAL_KILL_ALL_ENEMIES_WITHIN_X_SECONDS;
}

bool IsCount(const std::string& text) {
    // Nine digits at most keep strtol within a 32-bit long. Signs and spaces fail the digit test,
    // so "86400" passes while "86401", "+5" and an empty text do not.
    if (text.empty() || text.size() > 9) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return strtol(text.c_str(), nullptr, 10) <= MissionCatalogue::kMaxMedalCount;
}

// One medal key of a mission's list; a report for each fault.
int CheckMedal(DMArray* medals, const char* mission, const std::string& key) {
    if (key.size() > (size_t)kMaxText) {
        VQ_Log(1, "Mission '%s': a medal key of %zu characters is too long (at most %d); it is left out.", mission,
               key.size(), kMaxText);
        return 1;
    }
    // Without an equals sign find gives npos, and substr then takes the whole key as the type.
    const size_t equals = key.find('=');
    const std::string type = key.substr(0, equals);
    const int code = MissionMedals::TypeFromName(type.c_str());
    // The type must be known to the code and also have a node in the medal list; one without the
    // other is reported.
    if (code == MEDAL_UNKNOWN || !medals || !medals->GetNode(type.c_str())) {
        VQ_Log(1, "Mission '%s' names the unknown medal '%s'; its goal cannot be reached.", mission, key.c_str());
        return 1;
    }
    // A counting medal with no equals sign at all passes; one with an empty parameter does not.
    if (equals == std::string::npos || !CountsSomething(code)) return 0;
    // Only the part up to a second equals sign is the count: a key ending in "=30=x" is checked as
    // "30".
    const size_t second = key.find('=', equals + 1);
    const std::string parameter =
        key.substr(equals + 1, second == std::string::npos ? std::string::npos : second - equals - 1);
    if (IsCount(parameter)) return 0;
    VQ_Log(1, "Mission '%s': the medal '%.64s%s' needs a whole number from 0 to %ld.", mission, key.c_str(),
           key.size() > 64 ? "..." : "", MissionCatalogue::kMaxMedalCount);
    return 1;
}

}  // namespace

int MissionCatalogue::Check() {
    DMDatabase* missions = DataManager::GetDatabase(MetaText::DataPath("kvorn/missions.xml").c_str());
    if (!missions) {
        VQ_Log(1, "The mission catalogue kvorn/missions.xml is not there: no mission can be chosen.");
        return 1;
    }
    // May be null, in which case CheckMedal reports the keys it is given as unknown.
    DMArray* medals = DataManager::GetArray(MetaText::DataPath("kvorn/medals.xml").c_str(), "MEDALS");
    int reports = 0;
    std::map<std::string, std::string> seen;  // mission id -> the map listing it first
    for (int m = 0; m < missions->GetNumberOfArrays(); ++m) {
        DMArray* map = missions->GetArrayByIndex(m);
        // An empty text stands in for a missing id, since it is printed and stored as a string
        // below.
        const char* mapId = map && map->id ? map->id : "";
        for (int i = 0; map && i < map->GetNumberOfNodes(); ++i) {
            DMNode* node = map->GetNodeByIndex(i);
            if (!node || !node->id || !*node->id) {
                VQ_Log(1, "Map '%s' of kvorn/missions.xml: mission %d has no id.", mapId, i);
                ++reports;
                continue;
            }
            const char* id = node->id;
            auto first = seen.find(id);
            // Skipped before seen is written, so the first map stays on record and a repeated
            // entry's medals are not checked.
            if (first != seen.end()) {
                VQ_Log(1, "Mission '%s' is listed twice (maps '%s' and '%s'); the first entry counts.", id,
                       first->second.c_str(), mapId);
                ++reports;
                continue;
            }
            seen[id] = mapId;
            // No continue here: the medals of a mission without its stage are still checked.
            if (!VQ_FileSystem_FileExists(MetaText::DataPath(id).c_str())) {
                VQ_Log(1, "Mission '%s' of map '%s' names a stage that is not there.", id, mapId);
                ++reports;
            }
            // Each distinct key once per mission, however many difficulties list it.
            std::map<std::string, bool> keys;
            // Four difficulties with at most three keys each give up to 12 lookups; the map drops
            // repeats.
            for (int d = 0; d <= 3; ++d) {
                char attribute[16];
                snprintf(attribute, sizeof attribute, "medals_%d", d);
                const char* list = node->GetValue(attribute);
                const int count = MetaText::ListCount(list);
                for (int k = 0; k < count && k < 3; ++k) keys[MetaText::ListEntry(list, k)] = true;
            }
            for (const auto& key : keys) reports += CheckMedal(medals, id, key.first);
        }
    }
    return reports;
}

// A missing act list gives no reports and returns 0. With a null exists, an act that names a
// screen is reported as unknown.
int MissionCatalogue::CheckActs(bool (*exists)(const char* name)) {
    DMArray* acts = DataManager::GetArray(MetaText::DataPath("kvorn/acts.xml").c_str(), "ACTS");
    int reports = 0;
    for (int i = 0; acts && i < acts->GetNumberOfNodes(); ++i) {
        DMNode* node = acts->GetNodeByIndex(i);
        const char* act = node && node->id ? node->id : "";
        const char* screen = node ? node->GetValue("screen_name") : nullptr;
        if (!screen || !*screen) {
            VQ_Log(1, "Act '%s' of kvorn/acts.xml names no screen; its button does nothing.", act);
            ++reports;
        } else if (!exists || !exists(screen)) {
            VQ_Log(1,
                   "Act '%s' of kvorn/acts.xml names the screen '%s', which is neither a screen nor a timeline event; "
                   "its button does nothing.",
                   act, screen);
            ++reports;
        }
    }
    return reports;
}
