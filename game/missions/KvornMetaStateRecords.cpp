// Medals earned and acknowledged, best times, mission logs, mission acknowledgements and the stage
// ids the mission rules remember per mission and difficulty.
#include <cmath>
#include <cstring>

#include "data/DataManager.h"
#include "missions/KvornMetaState.h"
#include "missions/KvornMetaStateAccess.h"

using MetaProfile::Get;
using MetaProfile::Set;

namespace {

// The list without every entry equal to the key, joined by commas.
std::string WithoutEntry(const char* list, const char* key) {
    std::string result;
    const char* p = list;
    size_t keyLength = strlen(key);
    while (true) {
        const char* end = strchr(p, ',');
        size_t length = end ? (size_t)(end - p) : strlen(p);
        if (!(length == keyLength && strncmp(p, key, keyLength) == 0)) {
            if (!result.empty()) result += ',';
            result.append(p, length);
        }
        if (!end) break;
        p = end + 1;
    }
    return result;
}

std::string LogName(const char* prefix, int d) { return std::string(prefix) + MetaText::DifficultyName(d); }

}  // namespace

bool KvornMetaState::HasMedal(const char* mission, const char* key, int d) const {
    if (!key || !*key) return false;
    return MetaText::ListHas(Get(MetaProfile::MedalCategory(d).c_str(), mission, "medals"), key);
}

void KvornMetaState::UpdateMedalList(const char* mission, const char* key, int d, const char* attribute, bool add) {
    std::string category = MetaProfile::MedalCategory(d);
    const char* old = Get(category.c_str(), mission, attribute);
    std::string list;
    if (add)
        list = old && *old ? std::string(old) + "," + key : std::string(key);
    else if (old)
        list = WithoutEntry(old, key);
    if (list.empty())
        MetaProfile::Remove(category.c_str(), mission, attribute);
    else
        Set(category.c_str(), mission, attribute, list.c_str());
}

void KvornMetaState::SetMedalEarned(const char* mission, const char* key, int d, bool on) {
    if (!mission || !key || !*key || on == HasMedal(mission, key, d)) return;
    UpdateMedalList(mission, key, d, "medals", on);
}

bool KvornMetaState::IsMedalAcknowledged(const char* mission, const char* key, int d) const {
    if (!key || !*key) return false;
    return MetaText::ListHas(Get(MetaProfile::MedalCategory(d).c_str(), mission, "medals_ack"), key);
}

void KvornMetaState::SetMedalAcknowledged(const char* mission, const char* key, int d, bool on) {
    if (!mission || !key || !*key || on == IsMedalAcknowledged(mission, key, d)) return;
    UpdateMedalList(mission, key, d, "medals_ack", on);
}

int32_t KvornMetaState::GetMedalCount(int d) const {
    Profile* profile = MetaProfile::Active();
    if (!profile) return 0;
    std::string category = MetaProfile::MedalCategory(d);
    int64_t count = 0;
    int nodes = profile->GetNodeCount(category.c_str());
    for (int i = 0; i < nodes; ++i)
        count += MetaText::ListCount(profile->GetValueByIndex(category.c_str(), i, "medals"));
    return MetaText::Saturate(count);
}

int32_t KvornMetaState::GetTotalMedals() const {
    int64_t total = 0;
    for (int d = 0; d <= 3; ++d) total += GetMedalCount(d);
    return MetaText::Saturate(total);
}

int32_t KvornMetaState::GetMaxMedals() const { return MetaText::Saturate((int64_t)shown_main_missions_ * 12); }

int32_t KvornMetaState::GetMissionMedalCount(const char* mission, int d) const {
    return MetaText::ListCount(Get(MetaProfile::MedalCategory(d).c_str(), mission, "medals"));
}

bool KvornMetaState::HasMissionMedalByIndex(const char* mission, int index, int d) const {
    if (!mission || index < 0) return false;
    // Every map is searched: a mission of another map than the first must be able to unlock the
    // higher difficulties too.
    DMDatabase* missions = Missions();
    char attribute[32];
    snprintf(attribute, sizeof(attribute), "medals_%d", d);
    for (int m = 0; m < missions->GetNumberOfArrays(); ++m) {
        DMArray* map = missions->GetArrayByIndex(m);
        DMNode* node = map ? map->GetNode(mission) : nullptr;
        if (!node) continue;
        std::string key = MetaText::ListEntry(node->GetValue(attribute), index);
        if (key.empty() || key.size() > 511) return false;
        return HasMedal(mission, key.c_str(), d);
    }
    return false;
}

int32_t KvornMetaState::GetBestTime(const char* mission, int d) const {
    return MetaText::ReadCount(Get(MetaProfile::MedalCategory(d).c_str(), mission, "best_time"), 0,
                               "KVORN_MEDALS best_time");
}

void KvornMetaState::SubmitBestTime(const char* mission, int d, int32_t ms, bool lower_is_better) {
    if (ms <= 1000) return;
    int32_t stored = GetBestTime(mission, d);
    if (stored <= 0 || (lower_is_better ? ms < stored : ms > stored))
        MetaProfile::SetInt(MetaProfile::MedalCategory(d).c_str(), mission, "best_time", ms);
}

bool KvornMetaState::IsMissionAcknowledged(const char* mission) const {
    const char* value = Get("KVORN_MISSIONS", mission, "ack");
    return value && value[0] == '1';
}

void KvornMetaState::SetMissionAcknowledged(const char* mission, bool on) {
    if (on) {
        const char* value = Get("KVORN_MISSIONS", mission, "ack");
        if (!value || strcmp(value, "1") != 0) Set("KVORN_MISSIONS", mission, "ack", "1");
    } else {
        MetaProfile::Remove("KVORN_MISSIONS", mission, "ack");
    }
}

float KvornMetaState::GetTotalTime(const char* mission, int d) const {
    return MetaText::ReadReal(Get("KVORN_LOGS", mission, LogName("total_time_", d).c_str()), 0.0f, 0.0f, 3.0e38f,
                              "KVORN_LOGS total_time");
}

void KvornMetaState::AddTotalTime(const char* mission, int d, float seconds) {
    if (!std::isfinite(seconds)) return;
    double total = (double)GetTotalTime(mission, d) + seconds;
    if (total < 0.0) total = 0.0;
    char text[64];
    snprintf(text, sizeof(text), "%.1f", total);
    Set("KVORN_LOGS", mission, LogName("total_time_", d).c_str(), text);
}

int32_t KvornMetaState::GetTimesWon(const char* mission, int d) const {
    return MetaText::ReadCount(Get("KVORN_LOGS", mission, LogName("times_won_", d).c_str()), 0, "KVORN_LOGS times_won");
}

int32_t KvornMetaState::GetTimesLost(const char* mission, int d) const {
    return MetaText::ReadCount(Get("KVORN_LOGS", mission, LogName("times_lost_", d).c_str()), 0,
                               "KVORN_LOGS times_lost");
}

void KvornMetaState::IncrementTimesWonOrLost(const char* mission, int d, bool won) {
    int32_t old = won ? GetTimesWon(mission, d) : GetTimesLost(mission, d);
    MetaProfile::SetInt("KVORN_LOGS", mission, LogName(won ? "times_won_" : "times_lost_", d).c_str(),
                        MetaText::Saturate((int64_t)old + 1));
}

void KvornMetaState::MarkId(const char* category, const char* mission, int d, const char* id) {
    Set(category, mission, MetaProfile::Joined(MetaText::DifficultyName(d), id).c_str(), "1");
}

bool KvornMetaState::IsIdMarked(const char* category, const char* mission, int d, const char* id) const {
    return MetaProfile::GetTruth(category, mission, MetaProfile::Joined(MetaText::DifficultyName(d), id).c_str());
}

void KvornMetaState::MarkSpawnIdKilled(const char* mission, int d, const char* id) {
    MarkId("KVORN_SPAWN_IDS", mission, d, id);
}
bool KvornMetaState::IsSpawnIdKilled(const char* mission, int d, const char* id) const {
    return IsIdMarked("KVORN_SPAWN_IDS", mission, d, id);
}
void KvornMetaState::MarkLootIdLooted(const char* mission, int d, const char* id) {
    MarkId("KVORN_LOOT_IDS", mission, d, id);
}
bool KvornMetaState::IsLootIdLooted(const char* mission, int d, const char* id) const {
    return IsIdMarked("KVORN_LOOT_IDS", mission, d, id);
}
void KvornMetaState::MarkDoorIdOpened(const char* mission, int d, const char* id) {
    MarkId("KVORN_DOOR_IDS", mission, d, id);
}
bool KvornMetaState::IsDoorIdOpened(const char* mission, int d, const char* id) const {
    return IsIdMarked("KVORN_DOOR_IDS", mission, d, id);
}
