#pragma once
// An unattended run of listed missions (`kvorn --autotest-missions LIST` with the product feature
// AUTO_TESTING_MODE): the list, where it stands, the end of each level with its reason and the
// summary that sets the process's exit status. The automatic player's metagame rule starts the
// missions (game/autoplay); the game layer reports how each level ended. Main thread.
#include <string>
#include <vector>

namespace AutoTestRun {

// Reads "--autotest-missions LIST" from the start arguments: "all" takes every mission of the
// catalogue's "MAIN" and "SECRETS" arrays in catalogue order, else stage paths joined by ",".
// Without the option nothing happens (true). With it but without AUTO_TESTING_MODE, or with an
// empty list, it reports, sets exit status 2, signals the shutdown and answers false.
// "--autotest-level-wall SECONDS" (1 to 86400) bounds each level's wall time (LevelWallTimeSpent);
// another value is refused the same way.
bool Configure(const char* arguments, bool autoTestingMode);
// Sets the run up directly (tests): the stages in order.
void Begin(const std::vector<std::string>& stages);
bool IsActive();
void Reset();

// The next mission to play, null when every listed mission has been played.
const char* NextMission();
// The mission's map in the catalogue ("MAIN", "SECRETS"); "MAIN" when it is not catalogued.
std::string MapOf(const char* stage);
// Seeds the game's random numbers for the next mission from the run's own seed and the mission's
// place in the list: a mission plays the same whichever way it was reached (the main menu's Play
// and the hub draw numbers of their own) and whatever the missions before it drew.
void SeedNextMission();
// Seeds them again as a level of the run loads, from the run's seed and the stage's name: the
// frames between a mission's start and its level (menus, transitions, the loading screen) vary with
// the machine, and what they draw must not change the level's play.
void SeedLevel(const char* stage);
// The mission is being started (its level end will be counted).
void MissionStarted(const char* stage, const char* difficulty);
// Whether a started mission is waiting for its level end.
bool IsMissionRunning();
// Whether the running mission has taken the run's wall seconds a level (none without the bound):
// the level then ends as lost, "wall time limit".
bool LevelWallTimeSpent();
// The run's bound on a level's wall seconds, 0 without one.
double LevelWallLimit();

// The reason of the coming level end, when the game knows it before the result shows ("time
// limit", "gave up", "died", "exit", "skipped"); the first one given counts.
void SetEndReason(const char* reason);
// The level ended: "won" when the main objective was completed, else the reason given. Logs the
// AUTOTEST lines of the level (result, time, objective, memory).
void LevelEnded(bool won, float gameSeconds, const char* objective);
// After the last mission: the summary line, exit status 0 when every mission was won and no check
// failed, else 1, and the shutdown.
void Finish();
// The running mission's hero took damage from the source ("enemy type with weapon"); fatal when it
// took the hero's last health, at the mission's second. The level's end logs the damage taken, per
// minute, and the death.
void HeroDamaged(const char* source, float amount, bool fatal, float missionSeconds);
// A failed check of the run (counted in the summary).
void CountFailedCheck(const char* what);

// Results so far: mission, result, game seconds, wall seconds.
struct Result {
    std::string mission;
    std::string result;
    float game_seconds;
    double wall_seconds;
};
const std::vector<Result>& Results();
// Seconds of game time the automatic player gets per level under the run (0 without a run).
float LevelTimeLimit();

}  // namespace AutoTestRun
