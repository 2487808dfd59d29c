/*
 * Keeps the state of an unattended run in one record and turns the levels' ends into the exit
 * status of the process. Configure reads the start arguments and hands the stage list to Begin,
 * which clears the record and draws the run's seed. For a mission, SeedNextMission must come
 * before MissionStarted, because the latter moves the position in the list on; damage and end
 * reasons are then collected until LevelEnded stores a result. Finish compares the results with
 * the list. The record has no lock, so the calls belong on one thread.
 */
#include "framework/AutoTestRun.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <chrono>
#include <cmath>

#include "core/CoreServices.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "data/DataManager.h"

namespace AutoTestRun {
namespace {

const char kCatalogue[] = "kvorn/missions.xml";

// The defaults are the idle state: Reset assigns a fresh RunState, so a field added without a
// default would not be cleared reliably between runs.
struct RunState {
    bool active = false;
    std::vector<std::string> stages;
    // Index of the first stage not yet started; equal to stages.size() once the whole list has
    // been started.
    size_t next = 0;
    bool running = false;
    std::string current;
    std::string difficulty;
    std::string end_reason;
    std::chrono::steady_clock::time_point started;
    std::vector<Result> results;
    int failed_checks = 0;
    bool finished = false;
    // Drawn from the seeded generator when the run begins: the missions' seeds follow the run's.
    unsigned seed_base = 0;
    // The hero's damage in the running mission.
    float damage_taken = 0.0f;
    bool hero_died = false;
    float death_second = 0.0f;
    std::string death_source;
    // Wall seconds a level may take before it ends as lost (--autotest-level-wall; 0: no bound).
    double level_wall_limit = 0.0;
};

RunState& State() {
    static RunState state;
    return state;
}

// The value after the switch among space-separated start arguments, empty when absent.
bool FindOption(const char* arguments, const char* name, std::string* value) {
    // Walks the arguments token by token. In "--autotest-level-wall 90" p stops at the space
    // behind the switch, v points at "9" and the value becomes "90". There is no quoting, so a
    // value cannot hold a space, and a switch at the very end is found with an empty value.
    const char* p = arguments;
    const size_t length = strlen(name);
    while (p && *p) {
        while (*p == ' ') ++p;
        const char* start = p;
        while (*p && *p != ' ') ++p;
        // The length is compared first, so a longer switch with the same beginning does not match.
        if ((size_t)(p - start) == length && strncmp(start, name, length) == 0) {
            while (*p == ' ') ++p;
            const char* v = p;
            while (*p && *p != ' ') ++p;
            value->assign(v, (size_t)(p - v));
            return true;
        }
    }
    return false;
}

void CatalogueStages(std::vector<std::string>* out) {
    for (const char* map : {"MAIN", "SECRETS"}) {
        DMArray* array = DataManager::GetArray(kCatalogue, map);
        for (int i = 0; array && i < array->GetNumberOfNodes(); ++i) {
            DMNode* node = array->GetNodeByIndex(i);
            if (node && node->id && *node->id) out->push_back(node->id);
        }
    }
}

// Reads the resident set size that Linux reports in kB; atoi skips the padding before the number
// and stops at the unit. Where the file cannot be opened the answer is 0.
int ResidentKiB() {
    FILE* f = fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    int kib = 0;
    while (fgets(line, sizeof line, f))
        if (strncmp(line, "VmRSS:", 6) == 0) {
            kib = atoi(line + 6);
            break;
        }
    fclose(f);
    return kib;
}

void Refuse(const char* why) {
    VQ_Log(2, "AUTOTEST: %s", why);
    VQ_SetExitStatus(2);
    VQ_SignalShutdown();
}

}  // namespace

bool Configure(const char* arguments, bool autoTestingMode) {
    std::string list;
    // Returns before the wall limit is read, so --autotest-level-wall without a mission list has
    // no effect and its value is not checked.
    if (!arguments || !FindOption(arguments, "--autotest-missions", &list)) return true;
    if (!autoTestingMode) {
        Refuse("--autotest-missions needs the product feature AUTO_TESTING_MODE; nothing is played.");
        return false;
    }
    // A level the automatic player cannot finish (stuck on a wall, say) plays out its game-time
    // limit, which takes many wall minutes on a slow machine: a bounded run ends it sooner.
    double wallLimit = 0.0;
    std::string wall;
    if (FindOption(arguments, "--autotest-level-wall", &wall)) {
        char* end = nullptr;
        double seconds = strtod(wall.c_str(), &end);
        // *end catches trailing text such as "90s". The isfinite test is needed for "nan", which
        // would pass both range comparisons.
        if (wall.empty() || *end || !std::isfinite(seconds) || seconds < 1.0 || seconds > 86400.0) {
            Refuse(("--autotest-level-wall takes wall seconds from 1 to 86400, not '" + wall + "'; nothing is played.")
                       .c_str());
            return false;
        }
        wallLimit = seconds;
    }
    std::vector<std::string> stages;
    if (list == "all") {
        CatalogueStages(&stages);
    } else {
        size_t start = 0;
        // The <= lets start equal the list's size after a trailing comma, where substr still
        // yields an empty string. Empty pieces are dropped: "a,,b," gives the stages a and b.
        while (start <= list.size()) {
            size_t comma = list.find(',', start);
            std::string entry = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            if (!entry.empty()) stages.push_back(entry);
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    }
    if (stages.empty()) {
        Refuse("--autotest-missions names no mission; nothing is played.");
        return false;
    }
    // Begin replaces the whole record, so the wall limit has to be stored after it or it would be
    // lost.
    Begin(stages);
    State().level_wall_limit = wallLimit;
    if (wallLimit > 0.0) VQ_Log(0, "AUTOTEST each level ends after %.0f wall seconds.", wallLimit);
    return true;
}

void Begin(const std::vector<std::string>& stages) {
    Reset();
    RunState& s = State();
    s.active = true;
    s.stages = stages;
    s.seed_base = (unsigned)rand();
    VQ_Log(0, "AUTOTEST run of %d missions.", (int)stages.size());
    if (VQ_HasFeature("AUTO_TESTING_HUMAN_PARITY"))
        VQ_Log(0, "AUTOTEST human parity: the hero has a player's health, loadout, reach and reaction.");
}

bool IsActive() { return State().active; }

void Reset() { State() = RunState(); }

const char* NextMission() {
    RunState& s = State();
    if (!s.active || s.next >= s.stages.size()) return nullptr;
    // Points into the stored list, so the text is valid until Begin or Reset replaces that list.
    return s.stages[s.next].c_str();
}

std::string MapOf(const char* stage) {
    DMArray* secrets = DataManager::GetArray(kCatalogue, "SECRETS");
    if (stage && secrets && secrets->GetNode(stage)) return "SECRETS";
    return "MAIN";
}

void SeedNextMission() {
    RunState& s = State();
    // Position 0 gets the run's seed itself, position 2 the seed plus 15838; the arithmetic is
    // unsigned, so a large sum wraps without harm.
    if (s.active) srand(s.seed_base + 7919u * (unsigned)s.next);
}

void SeedLevel(const char* stage) {
    RunState& s = State();
    if (!s.active || !stage) return;
    // A 32-bit FNV-1a hash of the stage name. The cast to unsigned char gives the same hash
    // whether or not plain char is signed. The position in the list plays no part, so a stage
    // listed twice gets the same level seed both times.
    unsigned hash = 2166136261u;
    for (const char* c = stage; *c; ++c) hash = (hash ^ (unsigned char)*c) * 16777619u;
    srand(s.seed_base ^ hash);
}

void MissionStarted(const char* stage, const char* difficulty) {
    RunState& s = State();
    if (!s.active) return;
    s.current = stage ? stage : "";
    s.difficulty = difficulty ? difficulty : "";
    s.end_reason.clear();
    s.damage_taken = 0.0f;
    s.hero_died = false;
    s.death_second = 0.0f;
    s.death_source.clear();
    s.running = true;
    s.started = std::chrono::steady_clock::now();
    // Moves on only when the started stage is the one due; starting another mission leaves the
    // list where it stands.
    if (s.next < s.stages.size() && s.stages[s.next] == s.current) ++s.next;
}

bool IsMissionRunning() { return State().running; }

double LevelWallLimit() { return State().level_wall_limit; }

bool LevelWallTimeSpent() {
    const RunState& s = State();
    if (!s.running || !(s.level_wall_limit > 0.0)) return false;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - s.started).count() > s.level_wall_limit;
}

void SetEndReason(const char* reason) {
    RunState& s = State();
    if (s.running && s.end_reason.empty() && reason) s.end_reason = reason;
}

void LevelEnded(bool won, float gameSeconds, const char* objective) {
    RunState& s = State();
    // Clearing running makes a second report of the same end do nothing, so a level adds one
    // result at most per start.
    if (!s.active || !s.running) return;
    s.running = false;
    // A win outranks a reason noted earlier; a loss without a reason counts as "died".
    std::string result = won ? "won" : (s.end_reason.empty() ? "died" : s.end_reason);
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - s.started).count();
    s.results.push_back({s.current, result, gameSeconds, wall});
    VQ_Log(0, "AUTOTEST level '%s' difficulty %s ended: %s after %.1f s (objective '%s')", s.current.c_str(),
           s.difficulty.c_str(), result.c_str(), (double)gameSeconds, objective ? objective : "");
    // 150 health lost in 90 game seconds is 1.5 minutes and so 100 a minute; a level of no length
    // logs 0 rather than dividing by zero.
    const double minutes = gameSeconds > 0.0f ? (double)gameSeconds / 60.0 : 0.0;
    VQ_Log(0, "AUTOTEST hero in '%s' lost %.0f health, %.0f a minute", s.current.c_str(), (double)s.damage_taken,
           minutes > 0.0 ? (double)s.damage_taken / minutes : 0.0);
    if (s.hero_died)
        VQ_Log(0, "AUTOTEST hero in '%s' died at %.1f s to %s", s.current.c_str(), (double)s.death_second,
               s.death_source.c_str());
    VQ_Log(0, "AUTOTEST memory after '%s': %d KiB", s.current.c_str(), ResidentKiB());
}

void HeroDamaged(const char* source, float amount, bool fatal, float missionSeconds) {
    RunState& s = State();
    // Written as !(amount > 0) so that NaN is turned away too; one bad amount would spoil the sum
    // for the rest of the level.
    if (!s.active || !s.running || !(amount > 0.0f) || !std::isfinite(amount)) return;
    s.damage_taken += amount;
    if (!fatal || s.hero_died) return;
    s.hero_died = true;
    s.death_second = missionSeconds;
    s.death_source = source ? source : "";
}

void CountFailedCheck(const char* what) {
    RunState& s = State();
    // Counts without an active run as well, but Begin starts again from zero.
    ++s.failed_checks;
    VQ_Log(2, "AUTOTEST check failed: %s", what ? what : "");
}

void Finish() {
    RunState& s = State();
    if (!s.active || s.finished) return;
    s.finished = true;
    int won = 0, passed = 0;
    for (const Result& r : s.results) {
        won += r.result == "won";
        // A skip run (AUTO_TESTING_SKIP_LEVELS) passes when every level was left as asked.
        passed += r.result == "won" || r.result == "skipped";
    }
    // A mission of the list that never ended is a failed check.
    for (size_t i = s.results.size(); i < s.stages.size(); ++i) ++s.failed_checks;
    VQ_Log(0, "AUTOTEST summary: %d missions, %d won, %d failed checks", (int)s.stages.size(), won, s.failed_checks);
    // With three stages and two results, both won, passed is 2 and the missing level has added one
    // failed check, so the exit status is 1.
    bool ok = passed == (int)s.stages.size() && s.failed_checks == 0;
    VQ_SetExitStatus(ok ? 0 : 1);
    VQ_SignalShutdown();
}

const std::vector<Result>& Results() { return State().results; }

float LevelTimeLimit() { return State().active ? 600.0f : 0.0f; }

}  // namespace AutoTestRun
