/*
 * Keeps invented score lists in memory and answers requests through events, as an online service
 * would. Initialize fills the lists and must succeed before a category can be found; SubmitScore
 * changes them and lets the simulated population move. A request sorts the list, copies the wanted
 * range into a SimulatedAnswer and hands that record to StartAnswer, whose thread waits, posts the
 * event and deletes the record. The draws share state_, so adding or moving one changes whatever a
 * given seed produces afterwards.
 */
#include "services/SimulatedLeaderboardsImplementation.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "core/CoreServices.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "data/EngineDataManager.h"
#include "services/LeaderboardCategories.h"

// A request's whole answer, made on the caller's thread; the answer thread owns it.
struct SimulatedAnswer {
    int status;
    std::string error;
    std::string category;
    int total, filter, start, count;
    LeaderboardScore* scores;  // VQ_AllocateMemory; passes to the event
    int delay;                 // milliseconds, drawn before the thread starts
};

namespace {

const char kOtherPrefix[] = "OTHER_PLAYER_";
const char kLocalPrefix[] = "LOCAL_USER_";

const char* const kNames[] = {"Ada",   "Bram",    "Cato",   "Dagny",   "Eino",   "Freya", "Gunnar", "Hilde",  "Ivo",
                              "Jorun", "Kai",     "Liv",    "Magnus",  "Nils",   "Oda",   "Pekka",  "Quill",  "Rune",
                              "Saga",  "Tove",    "Ulla",   "Vidar",   "Wren",   "Ylva",  "Zeno",   "Alder",  "Birch",
                              "Cedar", "Dunmore", "Ellery", "Fenwick", "Garrow", "Holm",  "Ibsen",  "Janek",  "Krogh",
                              "Lund",  "Moss",    "Norrby", "Orm",     "Pike",   "Rask",  "Strand", "Thorne", "Udal",
                              "Vik",   "Wald",    "Yarrow", "Ghost",   "Rook",   "Spark", "Nova",   "Static", "Cipher",
                              "Drift", "Ember",   "K",      "M",       "R",      "T",     "X",      "Z"};
static_assert(sizeof kNames / sizeof kNames[0] == 62, "62 names");

bool StartsWith(const char* text, const char* prefix) { return strncmp(text, prefix, strlen(prefix)) == 0; }

// Owns the record from here on, as a thread or when StartAnswer calls it directly. It reads
// nothing but the record, so the lists may change meanwhile.
void AnswerThread(void* argument) {
    SimulatedAnswer* answer = (SimulatedAnswer*)argument;
    // The network's delay; a shutdown does not wait for it (the engine waits for this thread).
    VQI_SleepUnlessShutdown(answer->delay);
    const char* filter = VQI_LeaderboardFilterName(answer->filter);
    if (answer->status == 1) {
        if (answer->count > 0) {
            VQ_Print(
                "Sending leaderbords event with scores %i..%i (%i scores of %i) for category '%s' with filter '%s'",
                answer->start, answer->start + answer->count - 1, answer->count, answer->total,
                answer->category.c_str(), filter);
        } else {
            VQ_Print(
                "Sending leaderbords event with no scores (%i scores in category) for category '%s' with filter '%s'",
                answer->total, answer->category.c_str(), filter);
        }
    } else {
        VQ_Print("Sending leaderboards error event for category '%s' with filter '%s' - '%s'.",
                 answer->category.c_str(), filter, answer->error.c_str());
    }
    // The scores block leaves with the event, so it is not freed here. The texts point into the
    // record, which is why the delete comes after this call.
    VQI_PostLeaderboardEvent(answer->status, answer->error.c_str(), answer->category.c_str(), answer->total,
                             answer->filter, answer->start, answer->count, answer->scores);
    delete answer;
}

}  // namespace

SimulatedLeaderboardsImplementation::SimulatedLeaderboardsImplementation(int maximumScores)
    : maximum_(maximumScores < 0 ? 0 : maximumScores) {
    for (int p = 0; p < 4; p++) localIds_[p] = kLocalPrefix + std::to_string(p);
    for (const char* name : kNames) names_.push_back(name);
}

SimulatedLeaderboardsImplementation::~SimulatedLeaderboardsImplementation() { Shutdown(); }

// Call it before Initialize to fix the generated names and scores; timestamps still follow the
// clock. Setting seeded_ keeps Initialize from replacing the seed.
void SimulatedLeaderboardsImplementation::Seed(uint32_t seed) {
    state_ = seed;
    seeded_ = true;
}

// The service's own generator (splitmix64): answer threads and the lists never move the
// program's rand() sequence, which gameplay depends on.
uint32_t SimulatedLeaderboardsImplementation::Random() {
    state_ += 0x9E3779B97F4A7C15ull;
    uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return (uint32_t)((z ^ (z >> 31)) >> 33);  // 31 bits, as rand() gives
}

// Gives 0 to n - 1. For n of 0 or less it returns 0 without drawing, so the generator does not
// advance.
int SimulatedLeaderboardsImplementation::RandomBelow(int n) { return n > 0 ? (int)(Random() % (uint32_t)n) : 0; }

const char* SimulatedLeaderboardsImplementation::RandomName() {
    return names_[(size_t)RandomBelow((int)names_.size())].c_str();
}

void* SimulatedLeaderboardsImplementation::GetPlayerData(int player) {
    if (player < 0 || player > 3) return nullptr;
    return (void*)localIds_[player].c_str();
}

// Restores rank = position + 1 after a change of the scores. Equal scores get different ranks, and
// std::sort leaves their mutual order open: 900, 700, 700 is ranked 1, 2, 3.
void SimulatedLeaderboardsImplementation::SortAndRank(SimulatedLeaderboardCategory* category) {
    const bool ascending = VQ_Leaderboards_IsCategoryAscending(category->name.c_str());
    std::sort(category->scores.begin(), category->scores.end(),
              [ascending](const LeaderboardScore& a, const LeaderboardScore& b) {
                  return ascending ? a.score < b.score : a.score > b.score;
              });
    for (size_t i = 0; i < category->scores.size(); i++) category->scores[i].rank = (int32_t)(i + 1);
}

// The checks come before Shutdown, so a failed call leaves earlier lists as they were, while a
// successful one replaces them.
bool SimulatedLeaderboardsImplementation::Initialize() {
    if (!VQ_HasFeature("LEADERBOARDS")) return false;
    EngineDMDatabase* database = EngineDataManager::GetDatabase("leaderboards/leaderboards.xml");
    EngineDMArray* array = database ? database->GetArray("CATEGORIES") : nullptr;
    if (!array) return false;
    if (!seeded_) Seed((uint32_t)rand());  // once; every later draw is the service's own
    Shutdown();
    friends_.clear();
    const int64_t now = VQ_GetTimeSecondsElapsedSinceEpoch();
    for (int k = 0; k < array->GetNumberOfNodes(); k++) {
        EngineDMNode* node = array->GetNodeByIndex(k);
        SimulatedLeaderboardCategory* category = new SimulatedLeaderboardCategory();
        category->name = node && node->id ? node->id : "";
        categories_.push_back(category);
        const int n = RandomBelow(maximum_ + 1);
        VQ_Print("Initializing category '%s' with %d fake scores.", category->name.c_str(), n);
        category->scores.reserve((size_t)n);
        // The scores are a running sum with steps of 1 to 10,000, so no two are equal. With the
        // default maximum the last of 50,000 is at most 49,999 x 10,000 = 499,990,000, which fits
        // an int32_t.
        int32_t sum = 0;
        for (int i = 0; i < n; i++) {
            LeaderboardScore score;
            memset(&score, 0, sizeof score);
            // Two statements fix the order of the draws; as arguments of one call they could be
            // evaluated in either order, and a seed would not fix the names.
            const char* first = RandomName();
            const char* second = RandomName();
            snprintf(score.player, sizeof score.player, "%s %d %s", first, i, second);
            snprintf(score.id, sizeof score.id, "%s%d", kOtherPrefix, i);
            score.score = sum;
            // The list is reversed after the loop, so the rank counts down: with n = 5, i = 0 has
            // rank 5, and i = 4 ends at position 0 with rank 1.
            score.rank = n - i;
            score.timestamp = (int32_t)(now - RandomBelow(10000));
            category->scores.push_back(score);
            sum += RandomBelow(10000) + 1;
        }
        std::reverse(category->scores.begin(), category->scores.end());
        if (n >= 1) {
            for (int p = 0; p < 4; p++) {
                // A local player takes over a drawn entry with its score. Two players may draw the
                // same one, and the later overwrites the earlier: with n = 1 only player 3
                // remains.
                LeaderboardScore& entry = category->scores[(size_t)RandomBelow(n)];
                snprintf(entry.player, sizeof entry.player, "Local Player %d", p);
                snprintf(entry.id, sizeof entry.id, "%s", localIds_[p].c_str());
            }
        }
        // Position k is read while the list still runs from the highest score down, before
        // SortAndRank may turn it round. With n = 100 and k = 2 it holds OTHER_PLAYER_97, unless a
        // local player took that entry. Ids repeat between categories, hence the search for
        // duplicates.
        if (k < n) {
            const char* id = category->scores[(size_t)k].id;
            if (StartsWith(id, kOtherPrefix) && std::find(friends_.begin(), friends_.end(), id) == friends_.end())
                friends_.push_back(id);
        }
        if (n >= 1) SortAndRank(category);
    }
    return true;
}

void SimulatedLeaderboardsImplementation::Shutdown() {
    for (SimulatedLeaderboardCategory* category : categories_) delete category;
    categories_.clear();
}

SimulatedLeaderboardCategory* SimulatedLeaderboardsImplementation::Find(const char* name) {
    if (!name) return nullptr;
    for (SimulatedLeaderboardCategory* category : categories_)
        if (category->name == name) return category;
    return nullptr;
}

const SimulatedLeaderboardCategory* SimulatedLeaderboardsImplementation::FindCategory(const char* name) const {
    return const_cast<SimulatedLeaderboardsImplementation*>(this)->Find(name);
}

// Returns 0 only for an unknown category. The id and name in the given record are replaced by
// those of the player number; a null score counts as a record of zeros.
int SimulatedLeaderboardsImplementation::SubmitScore(int player, const LeaderboardScore* score, const char* category) {
    SimulatedLeaderboardCategory* found = Find(category);
    if (!found) return 0;
    LeaderboardScore entry;
    if (score)
        entry = *score;
    else
        memset(&entry, 0, sizeof entry);
    const char* id = (const char*)GetPlayerData(player);
    snprintf(entry.id, sizeof entry.id, "%s", id ? id : "");
    snprintf(entry.player, sizeof entry.player, "Local Player %d", player);
    bool updated = false;
    if (id) {
        for (LeaderboardScore& existing : found->scores) {
            if (strcmp(existing.id, id) == 0) {
                existing.score = entry.score;  // worse or better alike
                updated = true;
                break;
            }
        }
    }
    if (!updated) found->scores.push_back(entry);
    SimulateActivity(found);
    SortAndRank(found);
    return 1;
}

void SimulatedLeaderboardsImplementation::SimulateActivity(SimulatedLeaderboardCategory* category) {
    std::vector<LeaderboardScore>& scores = category->scores;
    if (!scores.empty()) {
        for (int i = 0; i < 3; i++) {
            LeaderboardScore& entry = scores[(size_t)RandomBelow((int)scores.size())];
            if (!StartsWith(entry.id, kOtherPrefix)) continue;
            // Added in 64 bits, since the sum may pass the int32_t range: 2,147,483,000 + 1,000 is
            // stored as 2,147,483,647.
            int64_t raised = (int64_t)entry.score + RandomBelow(50000) + 1;
            entry.score = raised > INT32_MAX ? INT32_MAX : (int32_t)raised;
        }
    }
    const int64_t now = VQ_GetTimeSecondsElapsedSinceEpoch();
    if ((Random() & 3) == 0) {
        for (int k = 0; k < 3; k++) {
            LeaderboardScore score;
            memset(&score, 0, sizeof score);
            const char* first = RandomName();
            const char* second = RandomName();
            snprintf(score.player, sizeof score.player, "%s %d %s", first, k, second);
            // The time in hex and k tell newcomers apart, and the common prefix lets later
            // activity raise or remove them too.
            snprintf(score.id, sizeof score.id, "%sNEW_%llx_%d", kOtherPrefix, (unsigned long long)now, k);
            score.score = RandomBelow(100000);
            score.rank = 1;
            score.timestamp = (int32_t)(now - RandomBelow(10000));
            scores.push_back(score);
        }
    }
    if ((Random() & 3) == 0) {
        for (int i = 0; i < 3; i++) {
            // An emptied list has nothing left to draw from.
            if (scores.empty()) break;
            // A draw that hits a local player's entry is spent without a second try, so fewer than
            // three may leave.
            size_t at = (size_t)RandomBelow((int)scores.size());
            if (StartsWith(scores[at].id, kOtherPrefix)) scores.erase(scores.begin() + (long)at);
        }
    }
    if (!scores.empty()) SortAndRank(category);
}

// Takes ownership of the record. Once the thread has started, the record may already be deleted,
// so nothing may touch it then.
void SimulatedLeaderboardsImplementation::StartAnswer(SimulatedAnswer* answer) {
    // Drawn here, on the caller's thread: the answer thread draws nothing.
    const int drawn = RandomBelow(2500) + 501;
    answer->delay = fixedDelay_ >= 0 ? fixedDelay_ : drawn;
    if (VQ_Threading_CreateThread("SimulatedLeaderboards", AnswerThread, answer, 0) == 0) {
        answer->delay = 0;
        AnswerThread(answer);  // no thread: answered at once, so the record is not lost
    }
}

void SimulatedLeaderboardsImplementation::PostError(const char* category, const char* text, int filter) {
    SimulatedAnswer* answer = new SimulatedAnswer();
    answer->status = 0;
    answer->error = text;
    answer->category = category ? category : "";
    answer->total = answer->start = answer->count = 0;
    answer->filter = filter;
    answer->scores = nullptr;
    StartAnswer(answer);
}

// Returns true even for an unknown category, since that failure is reported by event. The entries
// are copied here, so later submissions do not change an answer under way.
bool SimulatedLeaderboardsImplementation::RequestScores(int start, int count, int filter, const char* category) {
    SimulatedLeaderboardCategory* found = Find(category);
    if (!found) {
        char text[512];
        snprintf(text, sizeof text, "Unknown leaderboard category '%s'.", category ? category : "");
        PostError(category, text, filter);
        return true;
    }
    SortAndRank(found);
    std::vector<LeaderboardScore> friends;
    const std::vector<LeaderboardScore>* list = nullptr;
    if (filter == 0) {
        list = &found->scores;
    } else if (filter == 1) {
        for (const LeaderboardScore& entry : found->scores) {
            bool isFriend = StartsWith(entry.id, kLocalPrefix) ||
                            std::find(friends_.begin(), friends_.end(), entry.id) != friends_.end();
            if (!isFriend) continue;
            friends.push_back(entry);
            // Ranks are counted anew within the friends: those at overall ranks 3 and 40 are
            // returned as 1 and 2.
            friends.back().rank = (int32_t)friends.size();
        }
        list = &friends;
    }
    // A filter other than 0 or 1 leaves list null and is answered as a success with no scores.
    const int length = list ? (int)list->size() : 0;
    int first = 0, copied = 0;
    VQI_ClampLeaderboardRange(start, count, length, &first, &copied);
    LeaderboardScore* scores = nullptr;
    if (copied > 0) {
        scores = (LeaderboardScore*)VQ_AllocateMemory((uint32_t)(sizeof(LeaderboardScore) * (size_t)copied));
        if (!scores) copied = 0;
        for (int i = 0; i < copied; i++) scores[i] = (*list)[(size_t)(first + i)];
    }
    SimulatedAnswer* answer = new SimulatedAnswer();
    answer->status = 1;
    answer->category = category;
    answer->total = length;
    answer->filter = filter;
    answer->start = start;
    answer->count = copied;
    answer->scores = scores;
    StartAnswer(answer);
    return true;
}

// Centres a window of count ranks on the player's entry and requests it with filter 0. For rank 40
// and count 10 it starts at 35; for rank 3 it would start at -2 and is moved to 1. A player
// without an entry gets the top of the list.
bool SimulatedLeaderboardsImplementation::RequestScoresAroundUserRank(int player, int count, const char* category) {
    int start = 1;
    SimulatedLeaderboardCategory* found = Find(category);
    const char* id = (const char*)GetPlayerData(player);
    if (found && id) {
        for (const LeaderboardScore& entry : found->scores) {
            if (strcmp(entry.id, id) == 0) {
                int64_t from = (int64_t)entry.rank - count / 2;
                start = from < 1 ? 1 : from > INT32_MAX ? INT32_MAX : (int)from;
                break;
            }
        }
    }
    return RequestScores(start, count, 0, category);
}
