// The rules' level flow: the set-up when a stage is prepared, the level start, the per-frame
// update and the ways a level ends (all players dead, back to the metagame, another stage).
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "actors/Actor.h"
#include "framework/HudHooks.h"
#include "framework/MissionHooks.h"
#include "actors/ActorType.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/AIHelpers.h"
#include "actors/NavigationGrid.h"
#include "core/EngineFlags.h"
#include "core/Events.h"
#include "core/Log.h"
#include "core/PlatformServices.h"
#include "framework/AutoTestRun.h"
#include "framework/CindervaleGame.h"
#include "framework/CindervaleGameInternal.h"
#include "framework/FeatureManager.h"
#include "framework/FrameworkScreens.h"
#include "framework/Profile.h"
#include "framework/ProgramCalls.h"
#include "script/VirtualCurrency.h"
#include "framework/ProfileManager.h"
#include "framework/Timeline.h"
#include "player/ActorAIAutoPlayer.h"
#include "player/ActorAIPlayerControlled.h"
#include "player/PlayerLoadout.h"
#include "player/PlayerRules.h"
#include "stage/KeyValueStore.h"
#include "stage/Stage.h"
#include "stage/WorldServices.h"
#include "ui/ControlSettings.h"
#include "ui/ScreenManager.h"
#include "ui/VirtualControls.h"

namespace {

const float kTitleDuration = 4.0f;
// A sound event is dispatched in the first frame in which its age exceeds this many seconds.
const float kSoundEventDelay = 0.25f;
// Seconds that must be exceeded between two runs of the pathfinder's queued work. With 1/60 s
// frames the sum is 0.033 after two frames and 0.05 after three, so the work runs on every third
// frame.
const float kSoundPropagationInterval = 0.035f;
const int kMarkerCapacity = 100;

Profile* ActiveProfile() { return ProfileManager::GetActiveProfile(); }

// A frame time from the frame loop: anything not finite or below 0 counts as no time.
float SaneSeconds(float seconds) { return isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f; }

// A null pointer, a serial number of 0 or a missing type counts as not living, and so does a hit
// point value that is not a number, because the comparison then fails.
bool IsLivingActor(const Actor* actor) {
    return actor && actor->serial_number != 0 && actor->type && actor->hitPoints > 0.0f;
}

// Types are compared by file name: asking the cache for a type the data lacks would load it.
bool IsOfType(const Actor* actor, const char* typeName) { return actor->type && actor->type->name == typeName; }

// Every actor within the circle around the stage's centre whose radius is half its diagonal.
int QueryWholeStage(Stage* stage, Actor** out) {
    // A 3000 by 4000 stage gives the centre (1500, 2000) and the radius 2500, which just reaches
    // the corners. The circle bulges past the sides, so actors standing outside the rectangle can
    // be found too.
    float w = (float)stage->world_width, h = (float)stage->world_height;
    return stage->QueryActorsInRadius(out, w * 0.5f, h * 0.5f, 0.5f * sqrtf(w * w + h * h));
}

// One array shared by everything here that queries actors. A second query overwrites the first
// one's results, so finish with them before calling anything that fills the buffer again.
Actor** QueryBuffer() {
    static Actor* buffer[Stage::kQueryCapacity];  // main thread only
    return buffer;
}

// The path size class of the largest path-finding radius among the level's moving combatants.
int ComputePathSizeClass(Stage* stage) {
    Actor** found = QueryBuffer();
    int count = QueryWholeStage(stage, found);
    float largest = 0.0f;
    for (int i = 0; i < count; ++i) {
        Actor* actor = found[i];
        // Only actors marked as friend or foe that can move matter for the width of paths.
        if (!(actor->flags & ACTOR_FLAG_FRIEND_OR_FOE) || (actor->flags & ACTOR_FLAG_STATIC)) continue;
        CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(actor);
        // An actor without attributes still counts; only one whose attributes switch path finding
        // off is left out.
        if (attributes && !attributes->uses_path_finding) continue;
        // The cylinder radius wins when it is set, and the sphere radius is the fallback. A bad
        // radius becomes 0 below, so it cannot spoil the maximum.
        float radius = actor->cylinderRadius > 0.0f ? actor->cylinderRadius : actor->sphereRadius;
        if (!isfinite(radius) || radius < 0.0f) radius = 0.0f;
        // The centipede counts as at least 150 wide in radius: 60 becomes 150, while 180 stays
        // 180.
        if (IsOfType(actor, "actors/enemy-centipede.xml") && radius < 150.0f) radius = 150.0f;
        if (radius > largest) largest = radius;
    }
    // A stage with no matching actors asks for the size class of radius 0.
    return GetPathfindingSizeClass(largest);
}

// Among the static or solid elevators within a marker's radius, the nearest gets its tip back and
// becomes an exit.
void RestoreExitElevators(Stage* stage, const char* markerId) {
    StageObject* markers[kMarkerCapacity];
    int count = stage->GetMarkersById(markers, kMarkerCapacity, markerId);
    Actor** found = QueryBuffer();
    for (int m = 0; m < count; ++m) {
        StageMarker* marker = static_cast<StageMarker*>(markers[m]);
        float at[3];
        marker->GetWorldPosition(at);
        // Each marker refills the shared buffer, so the nearest elevator has to be settled before
        // the loop goes on to the next marker.
        int n = stage->QueryActorsInRadius(found, at[0], at[1], marker->radius);
        Actor* nearest = nullptr;
        float nearestDistance = 0.0f;
        for (int i = 0; i < n; ++i) {
            Actor* actor = found[i];
            // Either of the two flags is enough; an elevator with neither is ignored.
            if (!(actor->flags & (ACTOR_FLAG_STATIC | ACTOR_FLAG_SOLID)) ||
                !IsOfType(actor, "actors/elevator-small.xml"))
                continue;
            float p[3];
            actor->GetWorldPosition(p);
            // Squared distance in the ground plane. Height plays no part, and no root is needed
            // because the values are only compared with each other. On a tie the elevator found
            // first stays.
            float d = (p[0] - at[0]) * (p[0] - at[0]) + (p[1] - at[1]) * (p[1] - at[1]);
            if (!nearest || d < nearestDistance) nearest = actor, nearestDistance = d;
        }
        CindervaleActorAttributesData* own = nearest ? CindervaleActorAttributesData::Of(nearest) : nullptr;
        CindervaleActorAttributesData* ofType =
            nearest ? CindervaleActorAttributesData::OfType(nearest->type) : nullptr;
        if (!own) continue;
        // OnActorSpawned blanks the tip on the actor's own attributes, so the text is taken from
        // the attributes of its type, which still hold it.
        if (ofType) own->interaction_tip = ofType->interaction_tip;
        own->is_exit_elevator = 1;
    }
}

// A player without an actor counts as dead too.
bool IsDeadPlayer(const CindervalePlayer* player) { return !IsLivingActor(player->GetActor()); }

void SendStatistic(const char* name, const char* values) { VQ_Statistic_SendEvent(name, values); }

}  // namespace

// ---- Set-up and start ----

void CindervaleGame::SetUpLevel(Stage* stage) {
    if (!stage) return;
    stage->SetPaused(false);
    if (game_mode == 3) ClearBosses();
    level_statistics.Reset();
    // The size class and, below, the stage are filled in before Build runs, so that the edge
    // validator describes this stage and its largest walker while the grid is made.
    path_finding_settings.size_class = ComputePathSizeClass(stage);
    SoundDefinitions::StopTimedLoops();
    // A stage that already has a pathfinder keeps it and only has it built again.
    if (!stage->pathfinder) stage->pathfinder = new Pathfinding::Pathfinder();
    path_finding_settings.stage = stage;
    stage->pathfinder->SetEdgeValidator(&path_finding_settings);
    stage->pathfinder->Build(stage);
    sound_events.Clear();
    CindervaleLootManager::ClearPendingDrops();
    level_run_timer = 0.0f;
    // Remembered for AdvanceTimelineForAutoTest, which moves on only while this event is still the
    // current one. With no event the text is empty, and that function then does nothing.
    const char* event = Timeline::GetCurrentEvent();
    level_timeline_event.Set(event ? event : "");
    // Back to 1, which leaves a multiplied value unchanged.
    for (float& multiplier : level_stat_multipliers) multiplier = 1.0f;
}

void CindervaleGame::StartLevel(Stage* stage) {
    if (!stage) return;
    // Modes 0 and 1 follow the number of players: one player gives 0, two or more give 1. Modes 2
    // and 3 are kept as they are, and 3 is dealt with further down.
    if (game_mode < 2) {
        auto_test_variant = 0;
        SetGameMode(players.Count() >= 2 ? 1 : 0);
    }
    VirtualControls::ResetControls();
    // Both flags are once-only guards, level_over for AllPlayersDied and exit_started for
    // ExitToMetagame, and have to be open again for the new level.
    level_over = 0;
    exit_started = 0;
    CindervaleRules::FadeInStageFader();
    auto_test_end_request = 0;
    // Carries out what BeginDropExtraPlayers asked for. It must come before the spawn loop, so
    // that dropped players are not spawned and the remaining one gets the stored loadout.
    if (game_mode == 3) {
        SetGameMode(0);
        DropExtraPlayers();
        apply_loadout_on_spawn = 1;
    }
    RestoreExitElevators(stage, "exit");
    RestoreExitElevators(stage, "jump_to_level");
    MissionHooks::SetupMissionTargets(stage);
    level_credits = 0;
    weapon_containers_opened = 0;
    exit_trigger.Clear();

    // A level reached through a stage change carries the players' state over; any other starts
    // them afresh.
    const bool fresh = !players_carried_over;
    // The flag holds for one level start only. It is cleared once fresh has been worked out, and
    // ChangeStage sets it again for the next carry-over.
    players_carried_over = 0;
    for (int i = 0; i < players.Count(); ++i) {
        CindervalePlayer* player = players[i];
        // Mode 2 never asks for a fresh start and says so with the last argument instead; the
        // other modes start afresh unless the players were carried over.
        player->SpawnForLevel(stage, fresh && game_mode != 2, game_mode == 2);
        if (game_mode != 2 && apply_loadout_on_spawn) ApplyStoredLoadout(player);
        // The measuring run's automatic hero carries what a player would: the stored loadout.
        if (game_mode == 2 && AIPlayerManager::IsHumanParity())
            if (const PlayerLoadout* loadout = PlayerRulesAccess::Get()->GetPlayerLoadout())
                player->ApplyLoadoutKeepingActor(loadout);
        // Applying the loadout replaces the actor.
        Actor* actor = player->GetActor();
        // The effects, attributes and models below belong to the final actor, so they come after
        // the loadout. A player left without an actor is skipped.
        if (!actor) continue;
        EnhancementManager::UpdateActorEffects(actor);
        UpdateActorAttributes(actor, true);
        EnhancementManager::AttachEnhancementModels(actor);
    }
    CindervaleLootManager::StartLevel();
    HudHooks::SetBigScreenLayout();

    // A stage without a name shows no title: the countdown of 0 makes the alpha 0, and the HUD's
    // goal text is not set here.
    if (stage->name.Length() == 0) {
        level_title[0].Set("");
        level_title[1].Set("");
        level_title_countdown = 0.0f;
    } else {
        level_title[0] = stage->name;
        level_title_duration = kTitleDuration;
        level_title_countdown = kTitleDuration;
        HudHooks::SetGoalText(stage->name.Get());
    }

    // Collects the static actors whose key values ask for tracking. They are kept as handles,
    // since the raw pointers in the query buffer are gone with the next query.
    tracked_actors.Clear();
    Actor** found = QueryBuffer();
    int count = QueryWholeStage(stage, found);
    for (int i = 0; i < count; ++i) {
        Actor* actor = found[i];
        if ((actor->flags & ACTOR_FLAG_STATIC) && actor->key_values &&
            actor->key_values->GetBoolean("track_destroyed", false))
            tracked_actors.Add(ActorHandle(actor));
    }
    LogLevelStart();
}

void CindervaleGame::ApplyStoredLoadout(CindervalePlayer* player) {
    const PlayerLoadout* loadout = PlayerRulesAccess::Get()->GetPlayerLoadout();
    if (!loadout) return;
    // A stored loadout that names no role, weapon, ability or enhancement is not applied, so the
    // player keeps what the spawn gave.
    bool namesAnything = loadout->role || loadout->weapon_type || !loadout->ability_id.empty() ||
                         !loadout->enhancements.empty() || !loadout->second_enhancements.empty();
    if (namesAnything) player->ApplyLoadout(loadout);
}

// Removes from the end, so the indices of those still waiting do not shift and player 0 is the one
// who stays.
void CindervaleGame::DropExtraPlayers() {
    while (players.Count() > 1) RemovePlayer(players.Count() - 1);
}

// ---- The frame ----

void CindervaleGame::Update(Stage* stage, float seconds) {
    seconds = SaneSeconds(seconds);
    // Stops at 0, so the title's alpha and fraction cannot go negative.
    level_title_countdown = level_title_countdown - seconds > 0.0f ? level_title_countdown - seconds : 0.0f;

    sound_propagation_timer += seconds;
    if (sound_propagation_timer > kSoundPropagationInterval) {
        if (stage && stage->pathfinder) stage->pathfinder->ProcessQueuedUpdate(stage);
        // The rest above the interval is dropped rather than carried over. A long frame therefore
        // leads to one run, not to several catching up.
        sound_propagation_timer = 0.0f;
    }

    UpdateDisplayedCredits(seconds);

    // The boss bar moves by 3 per second, so a full fade in or out takes a third of a second. A
    // frame of 0.1 s changes it by 0.3.
    float alphaStep = 3.0f * seconds;
    if (boss_fight_active)
        boss_bar_alpha = boss_bar_alpha + alphaStep < 1.0f ? boss_bar_alpha + alphaStep : 1.0f;
    else
        boss_bar_alpha = boss_bar_alpha - alphaStep > 0.0f ? boss_bar_alpha - alphaStep : 0.0f;

    level_run_timer += seconds;
    MissionHooks::AdvanceObjectiveTracking(seconds);
    // The limits hold only while the automatic player is switched on; after OnInputEvent has
    // turned it off, the level can go on without end.
    if (game_mode == 2 && AIPlayerManager::IsEnabled()) {
        // A listed run's missions take minutes: the run gives each level longer.
        float limit = AutoTestRun::IsActive() ? AutoTestRun::LevelTimeLimit() : auto_test_variant ? 180.0f : 120.0f;
        const bool wallSpent = AutoTestRun::LevelWallTimeSpent();
        // The reason is recorded before the level is ended. If several causes hold at once, giving
        // up is named first, then the wall time, then the level's own limit.
        if (level_run_timer > limit || auto_test_end_request || wallSpent) {
            AutoTestRun::SetEndReason(auto_test_end_request ? "gave up" : wallSpent ? "wall time limit" : "time limit");
            AllPlayersDied();
        }
    }
    // Advanced before the players are checked, so a level lost through deaths includes this frame
    // in the play time stored in the profile.
    level_statistics.playTime += seconds;

    UpdatePlayersAndExit(seconds);
    UpdateSoundEvents(seconds);
    SoundDefinitions::UpdateTimedLoops(seconds);
    CindervaleLootManager::Update(seconds);

    if (!virtual_controls_feature && CindervaleRules::IsStageScreenOnTop()) ScreenManager::SetCursor("");
}

void CindervaleGame::UpdateDisplayedCredits(float seconds) {
    // Taken in 64 bits, because the difference of two 32-bit amounts may not fit in 32.
    int64_t difference = (int64_t)level_credits - (int64_t)displayed_credits;
    if (difference == 0) return;
    double d = (double)(difference < 0 ? -difference : difference);
    // The counter slows down as it closes in. With 300 credits to go and a frame of 0.02 s the
    // speed is 0.6 and the step 8000 * 0.02 * 0.6 = 96; with 50 to go the speed is at its floor of
    // 0.2 and the step is 32.
    double speed = 0.002 * d < 0.2 ? 0.2 : (0.002 * d > 1.0 ? 1.0 : 0.002 * d);
    // Rounding up gives at least 1 for any frame that took time, so the counter cannot stall just
    // short of its goal. The cap on the next line keeps it from overshooting.
    double step = ceil((2.0 * d > 8000.0 ? 2.0 * d : 8000.0) * (double)seconds * speed);
    if (step > d) step = d;
    displayed_credits = (int32_t)((int64_t)displayed_credits + (difference < 0 ? -(int64_t)step : (int64_t)step));
}

void CindervaleGame::UpdatePlayersAndExit(float seconds) {
    // Found anew each frame, so the trigger is forgotten as soon as nobody stands on it.
    exit_trigger.Clear();
    float deathDelay = EngineSettings::GetBool("game_ui_instant_death_screen") ? 1.0f : 1.4f;
    int dead = 0;
    static const char* const kExitTriggers[] = {"exit", "timeline_action", "jump_to_mission"};
    for (int i = 0; i < players.Count(); ++i) {
        CindervalePlayer* player = players[i];
        if (IsDeadPlayer(player)) {
            // A player counts toward the end only after being dead longer than the delay. With a
            // delay of 1.4 s, if one died 5 s ago and the other 1 s ago, only one is counted and
            // the level goes on.
            player->dead_time += seconds;
            if (player->dead_time > deathDelay) ++dead;
        }
        // The first hit wins: earlier players come before later ones, and for the same player
        // "exit" comes before the other two names.
        for (int t = 0; t < 3 && !exit_trigger.Get(); ++t) {
            if (Actor* trigger = player->FindTriggerUnder(kExitTriggers[t])) exit_trigger.Set(trigger);
        }
    }
    // The condition stays true on the following frames; level_over makes the repeated calls do
    // nothing.
    if (dead == players.Count()) AllPlayersDied();
}

void CindervaleGame::UpdateSoundEvents(float seconds) {
    // Oldest first, so that events reach the actors in the order they were made.
    int kept = 0;
    // Fixed before the loop, so events added by a dispatch are not aged or dispatched in the same
    // frame.
    int count = sound_events.Count();
    for (int i = 0; i < count; ++i) {
        // Worked on as a copy, because a dispatch may add to the list and move its storage while
        // the event is in use.
        SoundEvent event = sound_events[i];
        event.timer += seconds;
        if (event.timer > kSoundEventDelay) {
            DispatchSoundEvent(event);
            continue;
        }
        // Closes the gaps in place. The write position never passes the read position, so no event
        // is overwritten before it was looked at. If A is due, B is not and A's dispatch adds C,
        // the list ends as B, C.
        sound_events[kept++] = event;
    }
    // A dispatch may have added events behind the ones looked at: keep them too.
    for (int i = count; i < sound_events.Count(); ++i) sound_events[kept++] = sound_events[i];
    while (sound_events.Count() > kept) sound_events.RemoveLast();
    // Halves the storage at most once per frame, and only when it is a quarter full or less. A
    // capacity of 128 with 32 events becomes 64, which leaves room before it has to grow again.
    if (sound_events.Capacity() > 32 && sound_events.Count() <= sound_events.Capacity() / 4)
        sound_events.SetCapacity(sound_events.Capacity() / 2);
}

// ---- The level's ends ----

void CindervaleGame::AllPlayersDied() {
    Stage* stage = Stage::Get();
    // Acts once per level and not before the stage has started. StartLevel and ChangeStage clear
    // level_over again.
    if (level_over || !stage || !stage->started) return;
    level_over = 1;
    VQ_Log(0, "CindervaleGame::AllPlayersDied()");
    // A play test goes back to the editor here, before anything is written to the profile.
    if (stage->play_test) {
        stage->RequestStageEditorMode(1);
        return;
    }
    level_inventory.Clear();
    weapon_containers_opened = 0;
    SoundDefinitions::StopTimedLoops();
    Profile* profile = ActiveProfile();
    // An automatic run that lacks its flag plays without changing the profile's statistics.
    bool counts = !IsAutoTestRunWithoutFlag();
    if (counts && profile) profile->SetStatistic("levels_completed_without_dying", 0);
    CindervaleLootManager::ClearPendingDrops();
    if (counts && profile) {
        profile->ChangeStatistic("deaths", 1);
        profile->ChangeStatistic("total_play_time_in_seconds", PlayTimeInWholeSeconds());
    }
    MissionHooks::EndLevelLost();
}

int32_t CindervaleGame::PlayTimeInWholeSeconds() const {
    // Part seconds round up, so 61.2 gives 62. The cap of two billion keeps the conversion within
    // 32 bits, and a time that is negative or not finite counts as 0.
    float time = level_statistics.playTime;
    if (!isfinite(time) || time <= 0.0f) return 0;
    return time >= 2.0e9f ? 2000000000 : (int32_t)ceilf(time);
}

void CindervaleGame::SetAutoPlayerGaveUp() { RequestAutoTestEnd(true); }

const char* CindervaleGame::AutoPlayerObjective() const {
    // Only the first player is asked; with no players the label is empty rather than null.
    CindervalePlayer* player = players.Count() > 0 ? players[0] : nullptr;
    return player ? ActorAIAutoPlayer::GetObjectiveLabel(player->GetActor()) : "";
}

void CindervaleGame::ExitToMetagame() {
    // Done ahead of the guard, so the bosses are cleared on repeated calls as well, while the rest
    // runs once per level.
    ClearBossList();
    if (exit_started) return;
    exit_started = 1;
    if (game_mode == 2 && AutoTestRun::IsMissionRunning()) {
        // Leaving without the mission-over screen: the run counts the level here.
        AutoTestRun::SetEndReason(FeatureManager::ProductFeatureExists("AUTO_TESTING_SKIP_LEVELS") ? "skipped"
                                                                                                   : "exit");
        AutoTestRun::LevelEnded(false, level_run_timer, AutoPlayerObjective());
    }
    Stage* stage = Stage::Get();
    if (stage && stage->play_test) {
        stage->RequestStageEditorMode(1);
        return;
    }
    if (stage) stage->SetPaused(true);
    // As the program's own way back to the metagame: the event is saved as the place to resume.
    Timeline::StartEvent(playing_mod_level ? "Mods" : "KvornMetagame", false, 0, true);
}

bool CindervaleGame::IsSecretLevel(const char* name) { return MissionHooks::IsSecretLevel(name); }

bool CindervaleGame::IsMainObjectiveCompleted() { return MissionHooks::IsMainObjectiveCompleted(); }

void CindervaleGame::SendScreenMessage(const char* screen, const char* key, const char* value) {
    FrameworkScreens::SendScreenMessage(screen, key, value);
}

void CindervaleGame::PushScreen(const char* screen) { FrameworkScreens::PushScreenByName(screen, 0); }

void CindervaleGame::ChangeStage(const char* stageName) {
    // A drop asked for by BeginDropExtraPlayers is also carried out here, so that extra players
    // are not taken along to the next stage.
    if (game_mode == 3) {
        SetGameMode(0);
        DropExtraPlayers();
    }
    Stage* stage = Stage::Get();
    if (stage) stage->SetPaused(true);
    SoundDefinitions::StopTimedLoops();
    for (int i = 0; i < players.Count(); ++i) players[i]->OnLevelEnd();
    // Tells the next StartLevel to keep the players' state instead of starting them afresh.
    players_carried_over = 1;
    // The stage name is sent before the switch, so the loading screen has it when it comes up.
    FrameworkScreens::SendScreenMessage("LoadingStage", "Stage", stageName ? stageName : "");
    FrameworkScreens::SwitchScreen("LoadingStage");
    level_over = 0;
}

void CindervaleGame::StoreTotalPlayTime() {
    // Keeps the same play time from being added to the profile's total twice by repeated calls.
    if (play_time_stored) return;
    play_time_stored = 1;
    Profile* profile = ActiveProfile();
    if (!IsAutoTestRunWithoutFlag() && profile)
        profile->ChangeStatistic("total_play_time_in_seconds", PlayTimeInWholeSeconds());
    weapon_containers_opened = 0;
}

void CindervaleGame::BeginDropExtraPlayers() {
    auto_test_variant = 0;
    // Only marks the wish. The players themselves are removed by the next StartLevel or
    // ChangeStage, which also set the mode back to 0.
    game_mode = 3;
    if (Profile* profile = ActiveProfile()) profile->RemoveValue("CURRENT_GAME", "is_coop");
}

void CindervaleGame::ClearBossList() {
    // The list owns its entries, so they are deleted before it is emptied. Clearing
    // boss_fight_active lets Update fade the boss bar out.
    for (int i = 0; i < boss_entries.Count(); ++i) delete boss_entries[i];
    boss_entries.Clear();
    boss_ids.Clear();
    boss_fight_active = 0;
    boss_fight_seen = 0;
}

// ---- Co-op ----

void CindervaleGame::AddCoopPlayer(int device, int deviceKind) {
    // Joining needs exactly one player present, whose actor serves as the leader for the spawn.
    if (players.Count() >= 2 || players.Count() == 0) return;
    CindervalePlayer* first = players[0];
    if (FeatureManager::ProductFeatureExists("CONSOLE_CONTROLS") && device == first->device) return;
    Actor* leader = first->GetActor();
    Stage* stage = Stage::Get();
    if (!IsLivingActor(leader) || !stage) return;
    if (players.Count() == 1) ControlSettings::Get().RemoveDevice(0, deviceKind, device);

    float spawn[3];
    leader->GetWorldPosition(spawn);
    if (!isfinite(spawn[0]) || !isfinite(spawn[1]) || !isfinite(spawn[2])) {
        VQ_Log(1, "CindervaleGame::AddCoopPlayer: player 0 stands at no valid position; nobody joins.");
        return;
    }
    // Leaves the leader's own position in spawn if no walkable place is found around it.
    FindCoopSpawnPoint(stage, leader, spawn);
    if (game_mode == 0) SetGameMode(1);

    CindervalePlayer* joining = new CindervalePlayer(players.Count());
    joining->device = device;
    joining->second_device = -1;
    joining->last_device_kind = deviceKind;
    players.Add(joining);
    ControlSettings::Get().AssignDevices(joining->index, deviceKind, device, CONTROL_DEVICE_NONE, 0);
    // Someone who joins has no state to carry over and so always starts afresh, whatever the level
    // start did for the first player.
    joining->SpawnForLevel(stage, true, false);
    if (apply_loadout_on_spawn) ApplyStoredLoadout(joining);
    // Fetched after the loadout, which replaces the actor. Without one the player stays in the
    // list, but nothing is placed.
    Actor* actor = joining->GetActor();
    if (!actor) return;
    EnhancementManager::UpdateActorEffects(actor);
    UpdateActorAttributes(actor, true);
    EnhancementManager::AttachEnhancementModels(actor);
    // Placed last, so that the final actor ends up at the found point. It takes the leader's angle
    // but keeps its own scale.
    stage->SetObjectTransform(actor, spawn, leader->transform.node.GetAngle(), actor->transform.node.scale);
    actor->targetAngle = leader->targetAngle;
}

void CindervaleGame::FindCoopSpawnPoint(Stage* stage, Actor* leader, float out[3]) {
    float p[3];
    leader->GetWorldPosition(p);
    // The answer when no direction works or the leader has no usable radius.
    memcpy(out, p, sizeof p);
    float r = leader->cylinderRadius > 0.0f ? leader->cylinderRadius : leader->sphereRadius;
    if (!isfinite(r) || r <= 0.0f) return;
    for (int i = 0; i < 9; ++i) {
        // Tries points three radii away in steps of 45 degrees. For a leader at (100, 200) with
        // radius 40 the first is (220, 200) and the third (100, 320).
        float angle = (float)(i % 8) * (float)M_PI / 4.0f;
        float to[2] = {p[0] + 3.0f * r * cosf(angle), p[1] + 3.0f * r * sinf(angle)};
        // The whole line from the leader has to be walkable for that radius, so a free spot behind
        // a wall is not taken. The height stays the leader's.
        if (stage->IsLineWalkable(p, to, nullptr, nullptr, 0, r, -10.0f)) {
            out[0] = to[0];
            out[1] = to[1];
            return;
        }
    }
}

// ---- Title, analytics, automatic tests ----

void CindervaleGame::GetLevelTitleTime(float* fraction, float* duration) const {
    // The share of time still left: 1 s remaining of 4 gives 0.25. A duration of 0 gives 0 instead
    // of a division by zero, and either pointer may be null.
    if (fraction) *fraction = level_title_duration > 0.0f ? level_title_countdown / level_title_duration : 0.0f;
    if (duration) *duration = level_title_duration;
}

void CindervaleGame::SetGoalLines(const char* goal, const char* subtitle) {
    // Changes the texts only; ShowGoalBanner starts the time for which they are shown.
    level_title[0].Set(goal ? goal : "");
    level_title[1].Set(subtitle ? subtitle : "");
}

const char* CindervaleGame::GetGoalLine(int index) const {
    return index == 0 || index == 1 ? level_title[index].Get() : "";
}

void CindervaleGame::ShowGoalBanner(float seconds) {
    level_title_duration = seconds;
    level_title_countdown = seconds;
}

float CindervaleGame::GetLevelTitleAlpha() const {
    // Fully opaque until 0.3 s remain, then falling evenly to 0: with 0.15 s left the alpha is
    // 0.5.
    return level_title_countdown >= 0.3f ? 1.0f : level_title_countdown * 3.3333333f;
}

bool CindervaleGame::IsAnalyticsLevel() const {
    Stage* stage = Stage::Get();
    // Automatic runs and a pending drop of players send no analytics, nor does a play test or an
    // open editor. Having no stage at all does not rule it out.
    if (game_mode != 0 && game_mode != 1) return false;
    return !(stage && (stage->play_test || stage->editor_open));
}

void CindervaleGame::LogLevelStart() {
    if (!IsAnalyticsLevel()) return;
    nString values;
    values.Format("Mission=%s", MissionHooks::GetCurrentMissionName());
    SendStatistic("LevelStart", values.Get());
    SetRichPresence(ScreenManager::IsScreenInStack("KvornMetagame") ? "Preparing" : "NormalLevel");
}

void CindervaleGame::LogLevelEnd(bool mainObjectiveCompleted) {
    // Has to stand before the analytics check, which turns mode 2 away.
    if (game_mode == 2)
        AutoTestRun::LevelEnded(mainObjectiveCompleted, level_statistics.playTime, AutoPlayerObjective());
    if (!IsAnalyticsLevel()) return;
    LevelStatistics statistics;
    statistics.enemiesKilled = level_statistics.enemiesKilled;
    statistics.enemiesAtStart = level_statistics.enemiesAtStart;
    statistics.creditsCollected = level_statistics.creditsCollected;
    int64_t kills = 0;
    for (int i = 0; i < statistics.enemiesKilled.Count(); ++i) {
        const char* name = statistics.enemiesKilled.GetNameAt(i);
        for (int j = 0; j < statistics.enemiesAtStart.Count(); ++j) {
            if (strcmp(statistics.enemiesAtStart.GetNameAt(j), name) == 0)
                kills += statistics.enemiesAtStart.GetCountAt(j);
        }
    }
    int medals = ProgramCalls::GetTotalMedals();
    int available = MissionHooks::GetMedalsAvailable();
    char values[512];
    snprintf(values, sizeof values,
             "KillCount=%lld,CreditCount=%d,MainObjectiveCompleted=%d,TotalMedals=%d,TotalCredits=%lld",
             (long long)kills, statistics.creditsCollected, mainObjectiveCompleted ? 1 : 0, medals,
             (long long)VirtualCurrency::GetAmountOfVirtualCurrency("LIFETIME_CREDITS"));
    SendStatistic("LevelEnd", values);
    // For example, 45 medals of 60 available give 75 percent; with none available the result is 0
    // and nothing is divided.
    snprintf(values, sizeof values, "CompletionPercent=%f",
             available > 0 ? (double)medals * 100.0 / (double)available : 0.0);
    SendStatistic("GameProgress", values);
}

bool CindervaleGame::OnInputEvent(const vq_event_t* event) {
    if (!event || game_mode != 2) return false;
    if (event->type != 6 && event->type != 8) return false;
    int code = event->type == 8 ? event->small.i : VQ_EventGetButton(event);
    bool escape = code == 27 || code == 827 || code == 891 || code == 955 || code == 1019;
    // Since the automatic player must be on to get past this line, the key can only switch it off.
    // Every other event is left to the caller by returning false.
    if (!escape || !AIPlayerManager::IsEnabled()) return false;
    AIPlayerManager::Toggle();
    return true;
}

void CindervaleGame::AdvanceTimelineForAutoTest() {
    const char* current = Timeline::GetCurrentEvent();
    if (!current || level_timeline_event.Length() == 0 || strcmp(current, level_timeline_event.Get()) != 0) return;
    // Copied before the member is cleared, because the lookup still needs the id. The cleared
    // member makes a second call for the same level do nothing.
    nString event = level_timeline_event;
    level_timeline_event.Set("");
    const char* next = Timeline::GetNextEventId(event.Get());
    if (next && *next) Timeline::StartEvent(next, false, 0, false);
}

// ---- Spawns ----

void CindervaleGame::OnActorSpawned(Actor* actor) {
    if (!actor || !actor->type) return;
    ActorAIPlayerControlled::TraceLife(actor, "BORN");
    // Every small elevator starts without a tip; RestoreExitElevators later gives it back to the
    // ones that serve as exits.
    if (IsOfType(actor, "actors/elevator-small.xml")) {
        if (CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(actor))
            attributes->interaction_tip.Set("");
    }
    if (actor->flags & ACTOR_FLAG_FRIEND_OR_FOE)
        Actor::SetPropsTint(actor, MissionHooks::IsPropsTintFlagSet() ? 0.45f : 0.35f);
}
