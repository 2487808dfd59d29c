// The mission's goals through a run (medal checks, objective text, notifications) and the per-update
// pass that keeps the mission clock.
#include <stdio.h>
#include <string.h>

#include <string>

#include "actors/Actor.h"
#include "actors/CindervaleAIState.h"
#include "actors/WeaponType.h"
#include "core/Log.h"
#include "core/vq_api.h"
#include "missions/KvornGame.h"
#include "missions/MetaText.h"
#include "missions/MissionInfo.h"
#include "missions/MissionMedals.h"
#include "stage/GameInterfaces.h"
#include "stage/Stage.h"
#include "stage/WorldServices.h"
#include "ui/ControlSettings.h"

namespace {

// The service table and its entry may both be null, so they are tested before the call.
bool IsDeveloper() { return vq && vq->IsDeveloperModeEnabled && vq->IsDeveloperModeEnabled(); }

// A goal without a medal reads as MEDAL_UNKNOWN, an empty key and a value of 0. The cases below
// that use goal.medal directly rely on this: a known type means the medal is there.
int GoalType(const MissionGoal& goal) { return goal.medal ? goal.medal->type : MEDAL_UNKNOWN; }
const char* MedalKey(const MissionGoal& goal) { return goal.medal ? goal.medal->key.c_str() : ""; }
int FirstValue(const MissionGoal& goal) { return goal.medal ? goal.medal->first_value : 0; }
// The goal's first value as a time limit in milliseconds: 64 bits, as a limit of seconds from
// data may be any 32-bit number.
int64_t LimitMilliseconds(const MissionGoal& goal) { return (int64_t)FirstValue(goal) * 1000; }

// The heroes' actors (players with an actor), at most four.
int HeroActors(Actor** out) {
    // Stops at four because callers pass arrays of four; the actors are packed, so an index here
    // is not a player number.
    int count = 0;
    if (!g_cindervale_game) return 0;
    int players = g_cindervale_game->GetNumberOfPlayers();
    for (int i = 0; i < players && count < 4; ++i) {
        GamePlayerRecord record = {};
        if (g_cindervale_game->GetPlayer(i, &record) && record.actor) out[count++] = record.actor;
    }
    return count;
}

// Rounds down: 30999 milliseconds are still 30 seconds.
int ElapsedSeconds(const MissionRunState& run) { return run.elapsed_time / 1000; }

// Replaces the first "{PARM0}", which is 7 characters long; a text without it comes back
// unchanged.
std::string ReplaceParameter(const std::string& text, int value) {
    std::string out = text;
    char number[16];
    snprintf(number, sizeof number, "%d", value);
    size_t at = out.find("{PARM0}");
    if (at != std::string::npos) out.replace(at, 7, number);
    return out;
}

// Compares position by position, so equal counters in another order count as different. That costs
// a needless copy but never keeps stale counts.
bool SameCounters(const NamedCounterMap& a, const NamedCounterMap& b) {
    if (a.Count() != b.Count()) return false;
    for (int i = 0; i < a.Count(); ++i) {
        if (a.GetCountAt(i) != b.GetCountAt(i) || strcmp(a.GetNameAt(i), b.GetNameAt(i)) != 0) return false;
    }
    return true;
}

// The copy is refreshed every update: the two lists are copied again only when they changed.
void CopyStatistics(LevelStatistics* to, const LevelStatistics& from) {
    to->playTime = from.playTime;
    to->shotsFired = from.shotsFired;
    to->shotsHit = from.shotsHit;
    to->lootablesInStage = from.lootablesInStage;
    to->lootablesOpened = from.lootablesOpened;
    to->creditsCollected = from.creditsCollected;
    to->specialsUsed = from.specialsUsed;
    to->meleeAttacks = from.meleeAttacks;
    if (!SameCounters(to->enemiesKilled, from.enemiesKilled))
        NamedCounterMap::Assign(&to->enemiesKilled, from.enemiesKilled);
    if (!SameCounters(to->enemiesAtStart, from.enemiesAtStart))
        NamedCounterMap::Assign(&to->enemiesAtStart, from.enemiesAtStart);
}

void ReportUnimplemented(const char* format, const char* key) {
    // One report per medal key: the check runs every update.
    static std::string reported;
    // The bars at both ends keep a key from matching inside a longer one.
    std::string marker = std::string("|") + format + key + "|";
    if (reported.find(marker) != std::string::npos) return;
    // The limit bounds the memory that the remembered markers may take.
    if (reported.size() < 65536) reported += marker;
    VQ_Popup(1, format, key);
}

// Goal 0 lost: every hero bursts.
void KillHeroes(const MissionInfo& mission) {
    Actor* heroes[4];
    int count = HeroActors(heroes);
    for (int i = 0; i < count; ++i) {
        Actor* hero = heroes[i];
        // Cleared first, so remaining invulnerable time cannot hold off the damage below.
        if (CindervaleAIState* state = hero->GetCindervaleState()) state->invulnerableTime = 0.0f;
        Stage* stage = hero->stage;
        if (!stage) continue;
        // The first blow may remove the actor, so the second goes through the handle and is
        // skipped if nothing is left.
        ActorHandle handle(hero);
        // Far above the full hit points: 100 gives 101000. The added 1000 keeps the amount above
        // zero for a hero whose full hit points are 0.
        float amount = 1000.0f * hero->parameters.hit_points + 1000.0f;
        stage->DealDamage(nullptr, hero, 6, amount);
        if (Actor* still = handle.Get()) stage->DealDamage(nullptr, still, 7, amount);
    }
    // The explanation is shown in the tutorial mission alone; elsewhere the heroes burst without a
    // popup.
    if (mission.mission_id == "stages/mission-tutorial.xml") {
        std::string title = "|#ff0000|" + MetaText::Translated("MISTRIAL") + "|#ffffff|";
        std::string text = MetaText::Translated(
            "A |#00ff00|Hostage|#ffffff| died. Failing Main Objective makes |#ff0000|KVORN|#ffffff| explode in "
            "|#ff0000|gibs|#ffffff|. (This saves you from restarting manually.)");
        KvornGame::ShowPopup(title.c_str(), text.c_str(), "OK", false);
    }
}

// The remaining defuse targets explode, from the last in the list to the first.
void ExplodeDefuseTargets(MissionRunState& run) {
    // Going downwards, an entry that drops out of the list while its bomb explodes does not shift
    // the ones still to be visited.
    for (int i = run.defuse_targets.Count() - 1; i >= 0; --i) {
        Actor* bomb = run.defuse_targets[i].Get();
        if (!bomb) continue;
        float at[3];
        bomb->GetWorldPosition(at);
        at[2] -= 50.0f;
        MissionLogic::ExplodeAt(at, 400.0f, 1000.0f);
    }
}

void Notify(int kind, const char* format, const MissionGoal& goal) {
    std::string name = MetaText::Translated(goal.medal ? goal.medal->name.c_str() : "");
    std::string text = MetaText::Translated(format);
    char line[512];
    snprintf(line, sizeof line, "%s", text.c_str());
    std::string out = line;
    // The name is put in by replacing text, not by using the translation as a format, so other
    // percent signs in it do no harm. The 511-character limit applies before the name goes in; a
    // translation without "%s" is shown without the name.
    size_t at = out.find("%s");
    if (at != std::string::npos) out.replace(at, 2, name);
    MissionFeed::Add(kind, out.c_str(), false, 0.0f);
}

}  // namespace

// Reset comes first, as it would otherwise wipe the statistics and the ghost trail set after it.
// The earned_before mark of a goal is left as it is.
void MissionInfo::ResetForStage() {
    run.Reset();
    if (LevelStatistics* statistics = CindervaleGameServices::GetLevelStatistics()) run.statistics = *statistics;
    for (MissionGoal& goal : goals) {
        goal.achievable = true;
        goal.completed = false;
        // Marks the parameter as never shown, so the first UpdateObjectiveText writes the text
        // whatever its number is.
        goal.shown_parameter = INT32_MIN;
    }
    if (EngineSettings::GetBool("enable_ghost"))
        run.ghost_player.SetTrail(KvornGame::GetMissionGhost(mission_id.c_str()));
}

// Kills of kinds that were not on the stage at its start are left out: with guards at the start,
// two guards and one drone killed give 2.
int32_t MissionInfo::CountKillsOfStartKinds(const LevelStatistics& statistics) {
    int32_t total = 0;
    for (int i = 0; i < statistics.enemiesAtStart.Count(); ++i) {
        const char* name = statistics.enemiesAtStart.GetNameAt(i);
        for (int k = 0; k < statistics.enemiesKilled.Count(); ++k) {
            if (strcmp(statistics.enemiesKilled.GetNameAt(k), name) == 0)
                total += statistics.enemiesKilled.GetCountAt(k);
        }
    }
    return total;
}

// Tells whether the goal can still be reached at this moment. UpdateGoals stops asking after the
// first false, so even a brief failure is final for the run.
bool MissionInfo::IsGoalAchievable(const MissionGoal& goal) {
    const LevelStatistics& s = run.statistics;
    Actor* heroes[4];
    switch (GoalType(goal)) {
        case MEDAL_UNSEEN: {
            int count = HeroActors(heroes);
            // No hero actor at all counts as a failure, not as a goal kept for want of evidence.
            if (count == 0) return false;
            for (int i = 0; i < count; ++i) {
                CindervaleAIState* state = heroes[i]->GetCindervaleState();
                if (state && state->spotted) return false;
            }
            return true;
        }
        case MEDAL_UNTOUCHED: {
            int count = HeroActors(heroes);
            if (count == 0) return false;
            for (int i = 0; i < count; ++i) {
                // Being below full hit points during one check is enough; healing later does not
                // bring the goal back.
                if (heroes[i]->hitPoints < heroes[i]->parameters.hit_points) return false;
            }
            return true;
        }
        case MEDAL_SWIFT: {
            // Without a parameter the limit is 999 seconds. As seconds round down, a limit of 30
            // holds until 30999 milliseconds.
            int limit = goal.medal->has_first ? goal.medal->first_value : 999;
            return ElapsedSeconds(run) <= limit;
        }
        case MEDAL_SAVIOR:
            return run.rescuable_civilians_lost == 0;
        case MEDAL_EFFICIENT:
            return s.shotsFired <= FirstValue(goal);
        case MEDAL_LOOTER:
            return run.lootables_destroyed == 0;
        case MEDAL_CATCHER:
            // The check runs every update, but the message appears once per key.
            ReportUnimplemented("Medal %s is yet to be implemented.", MedalKey(goal));
            return false;
        case MEDAL_USE_WEAPON_X: {
            WeaponType* weapon = KvornGame::Get().loadout.weapon_type;
            // The null test keeps an empty loadout from matching when the lookup of the named
            // weapon also gives null.
            return weapon && weapon == WeaponType::Find(goal.medal->first_parameter.c_str());
        }
        case MEDAL_USE_ABILITY_X:
            return KvornGame::Get().loadout.ability_id == goal.medal->first_parameter;
        case MEDAL_NO_KILLS:
            return CountKillsOfStartKinds(s) == 0;
        case MEDAL_NO_PROPERTY_DAMAGE:
            return run.property_destroyed == 0;
        case MEDAL_MELEE_ONLY:
            return s.shotsFired == 0 && s.specialsUsed == 0;
        case MEDAL_NO_CIVILIAN_CASUALTIES:
            return run.civilians_killed == 0;
        case MEDAL_DEFUSE_X_SECONDS:
            // Once no bomb is left the time no longer counts. The limit is compared in
            // milliseconds, so 30 seconds still hold at 30000 and fail at 30001, stricter than the
            // Swift medal.
            return run.bombs_exploded == 0 &&
                   (run.defuse_targets.Count() == 0 || run.elapsed_time <= LimitMilliseconds(goal));
        case MEDAL_KILL_ALL_ENEMIES_WITHIN_X_SECONDS:
            // As with the bombs, a finished job outlasts the limit: late time does not matter once
            // the kills are complete.
            return run.enemies_killed >= run.enemies_present || run.elapsed_time <= LimitMilliseconds(goal);
        // These kinds cannot be lost through this check, so their goals stay open until they are
        // completed or the run ends.
        case MEDAL_NONE:
        case MEDAL_ELIMINATE_TARGETS:
        case MEDAL_HACK_TARGETS:
        case MEDAL_ALL_ENEMIES:
        case MEDAL_SHARPSHOOTER:
        case MEDAL_SURVIVE_X_SECONDS:
        case MEDAL_COLLECT_TARGETS:
        case MEDAL_KILL_X_ENEMIES:
            return true;
        default:
            return false;
    }
}

// Expects goal.achievable to be fresh, as UpdateGoals sets it just before the call; several cases
// combine it with the main objective.
bool MissionInfo::IsGoalCompleted(const MissionGoal& goal) {
    // In developer mode this key completes the goals that are still achievable, whatever their
    // type.
    if (IsDeveloper() && vq->GetKeyState && vq->GetKeyState(71)) return true;
    const LevelStatistics& s = run.statistics;
    bool main = IsMainObjectiveCompleted();
    int type = GoalType(goal);
    switch (type) {
        case MEDAL_ELIMINATE_TARGETS:
            return run.elimination_targets.Count() == 0;
        case MEDAL_HACK_TARGETS:
            return run.devices_hacked == run.hack_targets_total;
        case MEDAL_UNTOUCHED:
            return main && goal.achievable;
        case MEDAL_ALL_ENEMIES:
            if (IsDeveloper() && run.enemies_killed > run.enemies_present)
                VQ_Popup(1, "More enemies killed than spawned!! (%d > %d)", run.enemies_killed, run.enemies_present);
            return run.enemies_killed >= run.enemies_present;
        case MEDAL_SAVIOR:
            return run.civilians_rescued == run.civilians_to_rescue;
        case MEDAL_SHARPSHOOTER:
            // Judged at the end, because a later shot could still miss. A run without shots
            // passes, as 0 is not more than 0.
            return run.finished && main && s.shotsFired <= s.shotsHit;
        case MEDAL_LOOTER:
            return s.lootablesOpened == s.lootablesInStage;
        case MEDAL_NO_KILLS:
            return main && CountKillsOfStartKinds(s) == 0;
        case MEDAL_SURVIVE_X_SECONDS:
            return ElapsedSeconds(run) >= FirstValue(goal);
        case MEDAL_DEFUSE_X_SECONDS:
            return goal.achievable && run.defuse_targets.Count() == 0;
        case MEDAL_COLLECT_TARGETS:
            return run.collect_targets.Count() == 0;
        case MEDAL_KILL_X_ENEMIES:
            return run.enemies_killed >= FirstValue(goal);
        case MEDAL_KILL_ALL_ENEMIES_WITHIN_X_SECONDS:
            return goal.achievable && run.enemies_killed >= run.enemies_present;
        case MEDAL_USE_WEAPON_X:
        case MEDAL_USE_ABILITY_X:
        case MEDAL_NO_PROPERTY_DAMAGE:
        case MEDAL_NO_CIVILIAN_CASUALTIES:
            // Granted as soon as the main objective is done, without waiting for the end of the
            // run.
            return main && goal.achievable;
        case MEDAL_UNSEEN:
        case MEDAL_SWIFT:
        case MEDAL_EFFICIENT:
        case MEDAL_CATCHER:
        case MEDAL_MELEE_ONLY:
            // Waits for the finished run, since time, shots or being seen on the way back could
            // still cost the medal.
            return run.finished && main && goal.achievable;
        default:
            ReportUnimplemented("Medal %s is yet to be implemented. (Unknown type)", MedalKey(goal));
            return false;
    }
}

// The statistics are copied before the loop, so the goals are all judged on the same numbers
// within one update.
void MissionInfo::UpdateGoals(float dt) {
    if (!IsMainObjectiveCompleted() && !goals.empty()) UpdateObjectiveText();
    if (LevelStatistics* statistics = CindervaleGameServices::GetLevelStatistics())
        CopyStatistics(&run.statistics, *statistics);
    for (size_t i = 0; i < goals.size(); ++i) {
        MissionGoal& goal = goals[i];
        if (GoalType(goal) == MEDAL_NONE) continue;
        // Both timers run before the early exits below, so they go on counting after a goal is
        // decided.
        if (!goal.achievable) goal.time_unreachable += dt;
        if (goal.completed) goal.time_completed += dt;
        // A lost goal is not tested again. The failure steps at the end of the loop therefore run
        // once per goal, which keeps the heroes and bombs from being blown up every update.
        if (!goal.achievable) continue;
        goal.achievable = IsGoalAchievable(goal);
        if (goal.achievable) {
            if (!goal.completed && IsGoalCompleted(goal)) {
                goal.completed = true;
                // The main goal is announced in any case; the others stay quiet if they were
                // earned before.
                if (i == 0 || !goal.earned_before) Notify(MissionFeed::GOOD, "Medal %s achieved!", goal);
                if (i == 0)
                    MissionFeed::Add(MissionFeed::GOOD, MetaText::Translated("Get back to the vehicle").c_str(), false,
                                     0.0f);
            }
            continue;
        }
        // Goal 0 is the main objective, and losing it ends the heroes.
        if (i == 0) KillHeroes(*this);
        if (GoalType(goal) == MEDAL_DEFUSE_X_SECONDS) ExplodeDefuseTargets(run);
        // A missed Swift medal passes without a notice.
        if (GoalType(goal) != MEDAL_SWIFT && !goal.earned_before) Notify(MissionFeed::BAD, "Medal %s failed", goal);
    }
    // Ending the run without the main objective marks it as failed. Being set directly, after the
    // loop, it brings neither the burst nor the notice.
    if (run.finished && !IsMainObjectiveCompleted() && !goals.empty()) {
        goals[0].achievable = false;
        goals[0].completed = false;
    }
}

// Needs at least one goal, which UpdateGoals tests before calling.
void MissionInfo::UpdateObjectiveText() {
    MissionGoal& goal = goals[0];
    // In 64 bits: a first value from data may be any 32-bit number; the text shows it saturated.
    int64_t difference = 0;
    switch (GoalType(goal)) {
        case MEDAL_SURVIVE_X_SECONDS:
        case MEDAL_DEFUSE_X_SECONDS:
        case MEDAL_KILL_ALL_ENEMIES_WITHIN_X_SECONDS:
            // A limit of 60 at 45999 milliseconds shows 60 - 45 = 15.
            difference = (int64_t)FirstValue(goal) - ElapsedSeconds(run);
            break;
        case MEDAL_KILL_X_ENEMIES: {
            // Kills can exceed the wanted number, so this count stops at 0.
            difference = (int64_t)FirstValue(goal) - run.enemies_killed;
            if (difference < 0) difference = 0;
            break;
        }
        default:
            // Other goal types have no running number, and their text is left alone.
            return;
    }
    // The lowest int is the "never shown" mark of the goal's parameter.
    const int remaining = difference > INT32_MIN ? MetaText::Saturate(difference) : INT32_MIN + 1;
    if (goal.achievable) {
        // Also compares the shown text, so the objective comes back if something else has replaced
        // it, while an unchanged number costs no new string.
        if (goal.shown_parameter != remaining || main_objective_text != goal.text) {
            // Built from the template, because goal.text has already lost its placeholder after
            // the first replacement.
            goal.text = ReplaceParameter(goal.template_text, remaining);
            goal.shown_parameter = remaining;
            main_objective_text = goal.text;
        }
    } else {
        main_objective_text = MetaText::Translated("Objective failed.");
    }
}
