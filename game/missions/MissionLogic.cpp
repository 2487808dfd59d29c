#include "missions/MissionLogic.h"

#include "core/CoreServices.h"
#include "core/Log.h"
#include "missions/KvornGame.h"

namespace {
MissionLogic::ClockSource g_clock = nullptr;
MissionLogic::CalendarSource g_calendar = nullptr;
std::vector<MissionFeed::Entry> g_feed;
const MissionFeed::Sink* g_feed_sink = nullptr;
}  // namespace

void MissionRunState::Reset() {
    finished = false;
    rescue_targets.Clear();
    elimination_targets.Clear();
    hack_targets.Clear();
    defuse_targets.Clear();
    collect_targets.Clear();
    enemies_present = 0;
    enemies_killed = 0;
    civilians_to_rescue = 0;
    civilians_rescued = 0;
    rescuable_civilians_lost = 0;
    civilians_killed = 0;
    property_destroyed = 0;
    bombs_exploded = 0;
    devices_hacked = 0;
    hack_targets_total = 0;
    lootables_destroyed = 0;
    entry_vehicles.Clear();
    mission_exits.Clear();
    entry_points.Clear();
    chosen_entry_point = StageObjectHandle();
    entry_chosen = false;
    start_camera_time = 0;
    intro_time_left = 3.0f;
    elapsed_time = 0;
    finish_called = false;
    start_camera_clock = 0;
    intro_done = false;
    arrived = false;
    landing_sound_started = false;
    leaving = false;
    leave_timer = 0.0f;
    entry_choice_time = 0.0f;
    landing_sound_channel = 0;
    coop_refused = false;
    main_objective_completed = false;
    tutorial.Clear();
    statistics.Reset();
    ghost_recorder.Reset();
    // The trail played belongs to the game rules, which may free it between runs.
    ghost_player.SetTrail(nullptr);
    ghost_player.SetTime(0.0f);
}

// ---- Notification feed ----

namespace MissionFeed {
void Add(int kind, const char* text, bool counted, float delay) {
    if (!text) return;
    if (g_feed_sink) g_feed_sink->add(kind, text, counted, delay);
    if (counted && !g_feed.empty() && g_feed.back().text == text) {
        ++g_feed.back().count;
        return;
    }
    // The feed keeps the newest entries; an endless stream of messages must not grow it without end.
    if (g_feed.size() >= 256) g_feed.erase(g_feed.begin());
    g_feed.push_back(Entry{kind, text, 1, delay, 0.0f});
}
void ExtendNewest(float seconds) {
    if (g_feed_sink) g_feed_sink->extend_newest(seconds);
    if (!g_feed.empty()) g_feed.back().extra_time += seconds;
}
void Clear() {
    if (g_feed_sink) g_feed_sink->clear();
    g_feed.clear();
}
void SetSink(const Sink* sink) { g_feed_sink = sink; }
const Sink* InstalledSink() { return g_feed_sink; }
bool DrawThroughSink(UIComp* component) { return g_feed_sink && g_feed_sink->draw(component); }
bool LoadSink() {
    if (!g_feed_sink || !g_feed_sink->load) return false;
    g_feed_sink->load();
    return true;
}
const std::vector<Entry>& Entries() { return g_feed; }
}  // namespace MissionFeed

namespace MissionLogic {

void Install() {
    // Referencing the hooks links their files in, so that they replace the framework's stand-ins.
    static void (*volatile linked[])(Stage*) = {PrepareStage};
    (void)linked;
}

void SetClock(ClockSource clock, CalendarSource calendar) {
    g_clock = clock;
    g_calendar = calendar;
}

bool KeepRunGhost() {
    MissionInfo& mission = KvornGame::Get().mission;
    const GhostTrail& recorded = mission.run.ghost_recorder.GetTrail();
    if (!(recorded.GetDuration() > 1.5f)) return false;
    // The player may be playing the trail being replaced: it stops first.
    mission.run.ghost_player.SetTrail(nullptr);
    KvornGame::SetMissionGhost(mission.mission_id.c_str(), new GhostTrail(recorded));
    return true;
}

void DrawGhost(Stage*) { KvornGame::Get().mission.run.ghost_player.Draw(); }

void CompleteAllGoals() {
    for (MissionGoal& goal : KvornGame::Get().mission.goals) {
        goal.achievable = true;
        goal.completed = true;
    }
}

int64_t Now() { return g_clock ? g_clock() : (int64_t)time(nullptr); }

vq_datetime_t LocalDate(int64_t seconds) {
    return g_calendar ? g_calendar(seconds) : VQ_ConvertTimeToLocalDateTime(seconds);
}

}  // namespace MissionLogic

// The game layer's update runs the goal tracking of the mission being played.
namespace MissionObjectiveTracking {
void Advance(float seconds) { KvornGame::Get().mission.UpdateGoals(seconds); }
}  // namespace MissionObjectiveTracking
