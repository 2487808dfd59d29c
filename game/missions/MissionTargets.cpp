// The book of the mission while a stage is played: which actors are targets, the deaths of enemies
// and civilians, destroyed property and bombs, and the end of the mission (won or lost), which
// hands over to the mission-over screen, the secret-levels board or a timeline event.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <string>

#include "framework/AutoTestRun.h"
#include "framework/CindervaleGame.h"
#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "actors/CindervaleAIState.h"
#include "actors/CindervaleActorAttributesData.h"
#include "audio/AudioService.h"
#include "audio/vq_sound.h"
#include "framework/CindervaleGame.h"
#include "actors/FriendGroup.h"
#include "audio/AudioManager.h"
#include "core/Log.h"
#include "framework/FrameworkScreens.h"
#include "framework/Profile.h"
#include "framework/ProfileManager.h"
#include "framework/ProgramCalls.h"
#include "framework/Timeline.h"
#include "missions/KvornGame.h"
#include "missions/KvornMetaState.h"
#include "missions/MissionFlow.h"
#include "missions/MissionLogic.h"
#include "missions/MissionMedals.h"
#include "missions/MetaText.h"
#include "missions/AnalyticsEvents.h"
#include "missions/ProgressionModule.h"
#include "stage/GameCamera.h"
#include "stage/GameInterfaces.h"
#include "stage/ParticleSystem.h"
#include "stage/Stage.h"

namespace {

// Compared with mission_id, which holds the stage's path.
const char kTutorialStage[] = "stages/mission-tutorial.xml";
const char kConfiscatedManor[] = "stages/misc/confiscated-manor.xml";

// Cleared by SetupMissionTargets, so the message appears at most once per stage set-up.
bool g_repeat_reported = false;  // this run's repeated end was reported

MissionInfo& Mission() { return KvornGame::Get().mission; }
MissionRunState& Run() { return Mission().run; }

bool Has(const Actor* actor, uint32_t flag) { return (actor->flags & flag) != 0; }

// A null object, an object without key values and an absent key all read as false, so callers need
// no checks of their own.
bool KeyBool(const StageObject* object, const char* name) {
    return object && object->key_values && object->key_values->GetBoolean(name, false);
}

// Returns an empty string instead of null, so callers can test the first character directly.
const char* KeyText(const StageObject* object, const char* name) {
    const char* text = object && object->key_values ? object->key_values->GetString(name, nullptr) : nullptr;
    return text ? text : "";
}

// Without an active profile the change is dropped.
void ChangeProfileStatistic(const char* name, int delta) {
    if (Profile* profile = ProfileManager::GetActiveProfile()) profile->ChangeStatistic(name, delta);
}

// The civilian behaviour marks its actors in their combat state.
bool IsCivilian(const Actor* actor) {
    const CindervaleAIState* state = actor->GetCindervaleState();
    return state && state->isCivilian;
}

// Removes, last to first, every entry that is gone or is the actor; answers how many were the actor.
int RemoveFromList(ActorHandleList& list, const Actor* actor, bool drop_gone) {
    int removed = 0;
    // Going backwards keeps the index valid: a removal at i can only shift entries that were
    // already looked at. An actor listed twice is removed twice and counted twice.
    for (int i = list.Count() - 1; i >= 0; --i) {
        Actor* entry = list[i].Get();
        // A gone entry also yields null, so without the second test a null actor would match it
        // and be counted.
        if (entry == actor && actor) {
            list.RemoveAt(i);
            ++removed;
        } else if (!entry && drop_gone) {
            list.RemoveAt(i);
        }
    }
    return removed;
}

bool IsFriendOfGroupNamed(const Actor* actor, const char* group) {
    FriendGroupRef ref;
    ref.Set(FriendGroup::Get(group));
    return ref.group && actor->parameters.friend_group.IsFriendOf(ref);
}

// A hacking device finished with the target: it offers no interaction any more and turns black.
void SwitchTargetOff(Actor* target) {
    if (CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(target)) {
        attributes->interaction_type = 19;
        attributes->interaction_tip.Clear();
    }
    MissionLogic::SetActorColour(target, 0.0f, 0.0f, 0.0f, 1.0f);
}

void SendMissionOver(bool won) {
    const char* value = won ? "true" : "false";
    VQ_Log(0, "Screen message to 'KvornMissionOver': 'MissionResultMainObjectiveCompleted' = '%s'.", value);
    FrameworkScreens::SendScreenMessage("KvornMissionOver", "MissionResultMainObjectiveCompleted", value);
}

void SendLevelCompleted() {
    FrameworkScreens::SendScreenMessage("KvornMissionDetails", "MissionEvent", "LevelCompleted");
}

// The tutorial manager keeps which steps were seen in the profile's "TUTORIALS" (a step's node
// exists once seen); its screens come later, so the mission's end reads and writes the node here.
bool IsTutorialSeen(const char* id) {
    // Either source is enough: the profile node is asked first, and ProgramCalls when there is no
    // profile or no node.
    Profile* profile = ProfileManager::GetActiveProfile();
    if (profile && profile->GetValue("TUTORIALS", id, "ack")) return true;
    return ProgramCalls::IsTutorialSeen(id);
}

void AcknowledgeTutorial(const char* id) {
    if (Profile* profile = ProfileManager::GetActiveProfile()) profile->SetValue("TUTORIALS", id, "ack", "1");
}

}  // namespace

namespace MissionLogic {

void LinkMissionFlow() {
    // The opening's operations are reached through weak stand-ins only; one real reference keeps them.
    void (*volatile cycle)(int) = CycleEntryPoint;
    (void)cycle;
}

// Used both when an actor is born and when it dies, so enemies_present and enemies_killed follow
// the same rule. Null, static and non-fighting actors fail first; of those friendly to ENEMIES,
// the CRITTERS group, users of the turret AI and actors marked killed_at_start are then left out.
bool IsCountedEnemy(Actor* actor) {
    if (!actor || !Has(actor, ACTOR_FLAG_FRIEND_OR_FOE) || Has(actor, ACTOR_FLAG_STATIC)) return false;
    if (!IsFriendOfGroupNamed(actor, "ENEMIES")) return false;
    FriendGroup* critters = FriendGroup::Get("CRITTERS");
    // Compares the group itself, because critters can pass the friendship test above.
    if (critters && actor->parameters.friend_group.group == critters) return false;
    ActorAI* turret = KvornGame::Get().turret_ai;
    if (turret && actor->parameters.ai == turret) return false;
    return !KeyBool(actor, "killed_at_start");
}

void OnActorBorn(Actor* actor) {
    MissionRunState& run = Run();
    if (run.finished || !IsCountedEnemy(actor)) return;
    ++run.enemies_present;
    // Lowers the current hit points alone: an enemy with 100 starts at 49 while
    // parameters.hit_points stays 100.
    if (KvornGame::Get().modifiers.enemies_start_with_lower_health) actor->hitPoints *= 0.49f;
}

// Rebuilds the run's lists and counters from the stage's actors and markers, then derives the
// intro timing and fills MissionStartState. The mission's id and goals are read here, so they must
// be set before the call. The reset has to come first, since the loops below add to the lists and
// counters.
void SetupMissionTargets(Stage* stage) {
    MissionInfo& mission = Mission();
    mission.ResetForStage();
    ResetArrival();
    g_repeat_reported = false;
    MissionRunState& run = mission.run;
    run.civilians_to_rescue = 0;
    run.civilians_rescued = 0;
    if (!stage) {
        VQ_Log(1, "MissionLogic::SetupMissionTargets: no stage; the mission has no targets.");
        return;
    }
    // Rolled once per stage, so the rescuable civilians share one result: with the AI player on
    // and human parity off, they are protected in about two stages out of three.
    const bool immortal_civilians =
        AIPlayerManager::IsEnabled() && !AIPlayerManager::IsHumanParity() && rand() % 3 != 0;
    for (int i = stage->GetNumberOfActors() - 1; i >= 0; --i) {
        Actor* actor = static_cast<Actor*>(stage->GetActorByIndex(i));
        if (!actor) continue;
        ActorHandle handle(actor);
        // The keys are tested independently, so one actor can enter several lists.
        if (KeyBool(actor, "can_be_rescued")) {
            ++run.civilians_to_rescue;
            run.rescue_targets.Add(handle);
            if (immortal_civilians) {
                // The maximum is raised first and the current value copied from it, so 100 hit
                // points become 900000 in both.
                actor->parameters.hit_points *= 9000.0f;
                actor->hitPoints = actor->parameters.hit_points;
                actor->flags |= ACTOR_FLAG_INDESTRUCTIBLE;
            }
        }
        if (KeyBool(actor, "is_mission_hack_target")) {
            // This total stays fixed while OnTargetCompleted shortens hack_targets, so progress
            // can be measured against it.
            ++run.hack_targets_total;
            run.hack_targets.Add(handle);
        }
        if (KeyBool(actor, "is_mission_collect_target")) run.collect_targets.Add(handle);
        if (KeyBool(actor, "is_mission_defuse_target")) run.defuse_targets.Add(handle);
        if (KeyBool(actor, "elimination_target")) run.elimination_targets.Add(handle);
        if (strcmp(actor->id.Get(), "entry_vehicle") == 0) run.entry_vehicles.Add(handle);
        // Counts the enemies already placed in the stage. OnActorBorn ignores actors once the run
        // is finished, so this relies on the reset above.
        OnActorBorn(actor);
    }
    run.mission_exits.Clear();
    run.entry_points.Clear();
    for (int i = stage->GetNumberOfObjectsOfKind(STAGE_OBJECT_MARKER) - 1; i >= 0; --i) {
        StageObject* marker = stage->GetObjectOfKind(STAGE_OBJECT_MARKER, i);
        if (!marker) continue;
        const char* name = marker->id.Get();
        if (strcmp(name, "mission_exit") == 0) run.mission_exits.Add(marker);
        if (strcmp(name, "entry_point") == 0 || strcmp(name, "player_1") == 0) {
            StageObjectHandle handle;
            handle.Set(marker);
            run.entry_points.Add(handle);
            // Each match overwrites the last, and the loop runs downwards, so the marker with the
            // lowest index wins: with matches at 4 and 1, the one at 1 stays chosen.
            run.chosen_entry_point = handle;
        }
    }
    // With no entry point or a single one there is nothing to choose, so the choice counts as
    // made.
    run.entry_chosen = run.entry_points.Count() <= 1;
    if (run.entry_points.Count() == 0)
        VQ_Log(1, "Stage '%s' has no entry point; the heroes start where the stage puts them.", stage->file_name.Get());
    if (run.mission_exits.Count() == 0 && !mission.goals.empty())
        VQ_Log(1, "Stage '%s' has no mission exit; the mission can only end through its rules or a loss.",
               stage->file_name.Get());
    run.tutorial.Load(mission.mission_id.c_str());
    run.start_camera_time = 0;
    if (StageObject* camera = stage->GetMarkerById("mission_start_camera")) {
        // With neither key set, the delay of 1 s and the pan of 2 s give 3000 ms, and the intro
        // below lasts 4 s.
        float pan = camera->key_values ? camera->key_values->GetFloat("pan_duration", 2.0f) : 2.0f;
        float delay = camera->key_values ? camera->key_values->GetFloat("initial_delay", 1.0f) : 1.0f;
        double ms = ((double)delay + (double)pan) * 1000.0;
        // Nonsense values (negative, NaN, huge) leave no opening move rather than a broken clock.
        if (!(ms > 0.0)) ms = 0.0;
        // Capped at ten minutes before the cast, because converting a double that does not fit
        // into int32_t is undefined.
        if (ms > 600000.0) ms = 600000.0;
        run.start_camera_time = (int32_t)ms;
    }
    if (run.start_camera_time != 0) {
        // One second longer than the camera move, so the intro outlasts the pan.
        run.intro_time_left = (float)run.start_camera_time / 1000.0f + 1.0f;
    } else {
        vq_sound_t* landing = KvornGame::Get().vehicle_sounds[0];
        float length = landing ? landing->length : 0.0f;
        // A missing or short landing sound still leaves an intro of 1.5 s.
        run.intro_time_left = fmaxf(length, 1.5f);
    }
    // Copied after the run's values are final; a later change to the entry choice in this function
    // would not reach the start state.
    MissionStartState* start = MissionStartState::Get();
    start->Reset();
    start->pan_end_time = run.start_camera_time;
    start->entry_point_chosen = run.entry_chosen;
    start->entry_point = run.chosen_entry_point;

    // Must precede the secret-area message, which it would otherwise wipe out.
    MissionFeed::Clear();
    // The level's name is the opening banner's (the level title): the feed does not repeat it.
    if (KvornGame::FindMapForStage(mission.mission_id.c_str()) == "SECRETS")
        MissionFeed::Add(MissionFeed::GOOD, "Entering Secret Area", false, 1.5f);
    VQ_Log(
        0,
        "Mission '%s' targets: %d enemies, %d to rescue, %d to hack, %d to defuse, %d to eliminate, %d entry points, "
        "%d exits.",
        mission.mission_id.c_str(), run.enemies_present, run.civilians_to_rescue, run.hack_targets_total,
        run.defuse_targets.Count(), run.elimination_targets.Count(), run.entry_points.Count(),
        run.mission_exits.Count());
}

// Books a kill: the enemy count, the elimination list, the named-enemy record and a collectible
// drop. RecordActorDeath also calls it for civilians who are mission targets. Nothing is booked
// once the run is finished.
void OnActorDied(Actor* actor) {
    MissionRunState& run = Run();
    if (run.finished || !actor) return;
    if (IsCountedEnemy(actor)) ++run.enemies_killed;
    // Entries whose actor is gone are dropped as well, so a target that vanished without a
    // recorded death does not hold the list open.
    RemoveFromList(run.elimination_targets, actor, true);
    const char* spawn_id = KeyText(actor, "spawn_id");
    if (*spawn_id) {
        nString name = KvornGame::GetActorDisplayName(actor);
        if (name.Length()) {
            std::string text = MetaText::Translated("Killed %s!");
            MetaText::ReplaceAll(&text, "%s", name.Get());
            MissionFeed::Add(MissionFeed::GOOD, text.c_str(), true, 0.0f);
        }
        // Runs even when the actor has no display name; in that case just the feed message is left
        // out.
        Mission().MarkSpawnIdKilled(spawn_id);
    }
    const char* collectible = KeyText(actor, "drops_collectible_id");
    Stage* stage = actor->stage;
    // A collectible that the meta state already holds as found is not dropped again.
    if (*collectible && stage && !ProgressionModule::GetMetaState().IsCollectibleFound(collectible)) {
        float at[3];
        actor->GetWorldPosition(at);
        at[2] -= 60.0f;
        Actor* item = stage->CreateActor(ActorType::Get("actors/collectible-item.xml", 1), at, 0, 0.0f);
        // CreateActor's result is checked, so a failed creation means no drop and the rest of the
        // death stays booked.
        if (item) {
            item->velocity[2] = -200.0f;
            if (item->key_values) item->key_values->SetString("collectible_id", collectible);
        }
    }
}

// Books the losses of a mission. Static actors are handled as bombs, lootables and property and
// leave early; the rest are looked at as civilians or rescue targets. An ordinary enemy passes
// through without being counted here, as enemy kills belong to OnActorDied.
void RecordActorDeath(Actor* actor) {
    MissionRunState& run = Run();
    if (run.finished || !actor) return;
    // Comes before the split below, so it covers static and living actors alike.
    RecordPermanentDeath(actor);
    if (Has(actor, ACTOR_FLAG_STATIC)) {
        float at[3];
        actor->GetWorldPosition(at);
        for (int i = 0; i < run.defuse_targets.Count(); ++i) {
            // A defused bomb was taken off this list by OnTargetCompleted, so destroying it later
            // causes no explosion and no count.
            if (run.defuse_targets[i].Get() != actor) continue;
            ++run.bombs_exploded;
            ExplodeAt(at, 400.0f, 1000.0f);
        }
        const char* atm = "actors/atm.xml";
        // Lootables already emptied, those without an id and cash machines do not count as
        // destroyed loot. The property test below is separate, so one object can raise both
        // counters.
        if (Has(actor, ACTOR_FLAG_LOOTABLE) && actor->id.Length() && !Mission().IsLootIdLooted(actor->id.Get()) &&
            !(actor->type && strcmp(actor->type->name.Get(), atm) == 0))
            ++run.lootables_destroyed;
        if (Has(actor, ACTOR_FLAG_SOLID) && !Has(actor, ACTOR_FLAG_FRIEND_OR_FOE)) ++run.property_destroyed;
        return;
    }
    if (!Has(actor, ACTOR_FLAG_FRIEND_OR_FOE) || KeyBool(actor, "killed_at_start")) return;
    bool innocent = false;
    if (IsCivilian(actor)) {
        // A civilian who is a mission target is booked as a kill, and so avoids the civilian
        // count, the profile statistic and the scolding message.
        if (Mission().IsTarget(actor)) {
            OnActorDied(actor);
        } else {
            ++run.civilians_killed;
            ChangeProfileStatistic("civilians_died", 1);
            innocent = true;
        }
    }
    if (KeyBool(actor, "can_be_rescued")) {
        // Counted even when the mission has no goals; the goals matter just for the message. Its
        // wording depends on whether the first goal's medal is the savior medal.
        ++run.rescuable_civilians_lost;
        const std::vector<MissionGoal>& goals = Mission().goals;
        if (!goals.empty()) {
            const bool savior = goals[0].medal && goals[0].medal->type == MEDAL_SAVIOR;
            MissionFeed::Add(MissionFeed::BAD, savior ? "Main Objective Citizen Died!" : "Important Citizen Died!",
                             true, 0.0f);
        }
    } else if (innocent && IsFriendOfGroupNamed(actor, "PLAYERS")) {
        Actor* killer = actor->killer.Get();
        // A death without a known killer gets the milder text.
        const bool by_player = killer && IsFriendOfGroupNamed(killer, "PLAYERS");
        MissionFeed::Add(MissionFeed::BAD, by_player ? "DO NOT SHOOT CITIZENS!" : "DO NOT LET CITIZENS DIE!", false,
                         0.0f);
    }
}

// Closes a hacked or defused target. The two keys are tested separately, so a target carrying both
// is handled as both.
void OnTargetCompleted(Actor* target) {
    MissionRunState& run = Run();
    if (run.finished || !target) return;
    if (KeyBool(target, "is_mission_hack_target")) {
        SwitchTargetOff(target);
        // Counts by entries actually removed: a second call for the same device removes none, so
        // devices_hacked and the feed stay unchanged.
        for (int n = RemoveFromList(run.hack_targets, target, false); n > 0; --n) {
            ++run.devices_hacked;
            MissionFeed::Add(MissionFeed::GOOD, "Device Hacked!", true, 0.0f);
        }
    }
    if (KeyBool(target, "is_mission_defuse_target")) {
        SwitchTargetOff(target);
        for (int n = RemoveFromList(run.defuse_targets, target, false); n > 0; --n)
            MissionFeed::Add(MissionFeed::GOOD, "Defused Bomb!", true, 0.0f);
    }
}

void OnCollectTargetUsed(Actor* actor) {
    MissionRunState& run = Run();
    if (run.finished || !actor) return;
    // The objective depends on the key, while the message and the removal from the stage below
    // depend on the interaction type, so either can happen without the other.
    if (KeyBool(actor, "is_mission_collect_target")) RemoveFromList(run.collect_targets, actor, false);
    CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(actor);
    if (attributes && attributes->interaction_type == 16) {
        MissionFeed::Add(MissionFeed::GOOD, "Evidence Collected!", true, 0.0f);
        if (actor->stage) actor->stage->KillActor(actor);
    }
}

void OnCivilianRescued(Actor* civilian) {
    MissionRunState& run = Run();
    // Actors without the can_be_rescued key are ignored, which matches how SetupMissionTargets
    // counted civilians_to_rescue.
    if (run.finished || !civilian || !KeyBool(civilian, "can_be_rescued")) return;
    ++run.civilians_rescued;
    ChangeProfileStatistic("civilians_rescued", 1);
    // A multiplier of 1.5 pays 150 credits. The cast drops fractions, so 0.755 pays 75.
    int32_t reward = (int32_t)(Mission().difficulty.credit_drop_multiplier * 100.0f);
    GetCindervaleGame().AddCredits(reward);
    VQ_Log(0, "Civilian rescued: %s.", KvornGame::FormatCreditsLarge(reward).c_str());
    // Compared after the increment: with three civilians to rescue, the third rescue gives the
    // "All" text.
    MissionFeed::Add(MissionFeed::GOOD,
                     run.civilians_rescued == run.civilians_to_rescue ? "All Citizens Rescued!" : "Citizen Rescued!",
                     true, 0.0f);
    RemoveFromList(run.rescue_targets, civilian, true);
}

VehicleMissionView GetVehicleMissionView() {
    VehicleMissionView view;
    const MissionInfo& mission = Mission();
    // Without a mission just the level time is filled in; the other fields keep the defaults of
    // VehicleMissionView.
    if (mission.mission_id.empty()) {
        view.level_time = CindervaleGameServices::GetLevelTime();
        return view;
    }
    // In milliseconds, as FinishLevel's conversion to seconds shows.
    view.level_time = mission.run.elapsed_time;
    view.intro_time_left = mission.run.intro_time_left;
    view.leave_timer = mission.run.leave_timer;
    view.goal_count = (int32_t)mission.goals.size();
    view.main_objective_completed = mission.IsMainObjectiveCompleted();
    return view;
}

bool HasMissionStarted() {
    const MissionInfo& mission = Mission();
    // With no mission loaded there is no arrival to wait for, so the answer is true.
    return mission.mission_id.empty() || mission.run.arrived;
}

void AddNotification(int kind, const char* text, bool stacking) { MissionFeed::Add(kind, text, stacking, 0.0f); }

vq_sound_t* GetCitizenLine(int list, uint32_t counter) {
    const KvornGameState& game = KvornGame::Get();
    const std::vector<vq_sound_t*>* lines =
        list == 0 ? &game.citizen_rescue_sounds : (list == 1 ? &game.citizen_stop_sounds : nullptr);
    // Covers an unknown list number and an empty list; the latter would make the modulo below
    // divide by zero.
    if (!lines || lines->empty()) return nullptr;
    // The counter wraps around: with 4 lines, counter 9 picks index 1.
    return (*lines)[counter % lines->size()];
}

vq_sound_t* GetCarDoorSound(bool open) { return KvornGame::Get().vehicle_sounds[open ? 5 : 6]; }

// Applies the two perks that reward an ability use. A perk value of zero changes nothing.
void OnAbilityUsed(Actor* hero) {
    if (Run().finished || !hero || !Has(hero, ACTOR_FLAG_FRIEND_OR_FOE)) return;
    const float health = EnhancementManager::GetPerkValue(hero, "ability_use_gives_health");
    if (health > 0.0f && hero->stage) hero->stage->HealActor(hero, health);
    const float invulnerability = EnhancementManager::GetPerkValue(hero, "ability_use_invulnerability");
    CindervaleAIState* state = hero->GetCindervaleState();
    // Protection is lengthened but not cut short: a hero with 2 s left and a 1 s perk keeps the 2
    // s.
    if (state && invulnerability > state->invulnerableTime) state->invulnerableTime = invulnerability;
}

// The hero control's hook for a special use: the one place that knows the effects of a use.
void OnSpecialUsed(Actor* hero) { OnAbilityUsed(hero); }

// A null or empty stage name answers false before the map is looked up.
bool IsSecretLevel(const char* stage) { return stage && *stage && KvornGame::FindMapForStage(stage) == "SECRETS"; }

bool IsMainObjectiveCompleted() { return Mission().IsMainObjectiveCompleted(); }

// Stores the find in the active profile, then reports it under a name made from the path. The
// stored key is the unchanged path, so the rewriting below affects the report alone.
void MarkSecretFound(const char* path) {
    if (!path || !*path) return;
    if (Profile* profile = ProfileManager::GetActiveProfile()) profile->SetValue("SECRETS", path, "found", "1");
    std::string name = path;
    // The cuts must come before the slashes are replaced, or "stages/" would no longer match. For
    // example, "stages/misc/confiscated-manor.xml" is reported as "misc_confiscated_manor".
    for (const char* cut : {".xml", "stages/"}) {
        for (size_t at = name.find(cut); at != std::string::npos; at = name.find(cut)) name.erase(at, strlen(cut));
    }
    for (char& c : name)
        if (c == '/' || c == '-') c = '_';
    char text[512];
    // A name too long for the buffer is cut off by snprintf, not written past its end.
    snprintf(text, sizeof text, "GAME:SecretLevel:%s_DIFF_%d", name.c_str(), Mission().difficulty.index);
    Profile* profile = ProfileManager::GetActiveProfile();
    Analytics::ReportEvent(text, profile ? profile->GetStatistic("total_play_time_in_seconds") : 0);
}

void CountMissionResult(bool won) { ChangeProfileStatistic(won ? "times_mission_won" : "times_mission_lost", 1); }

void Update(float seconds) {
    MissionInfo& mission = Mission();
    mission.Update(seconds);
    Stage* stage = Stage::Get();
    // Set from the stage clock, in milliseconds, and not summed from frame times: a stage time of
    // 2500 puts the ghost at 2.5 s.
    if (stage) mission.run.ghost_player.SetTime((float)stage->GetTime() * 0.001f);
}

// Sets the finished flag for the paths that hand over to a screen or event of their own.
static void Finish(MissionRunState& run) { run.finished = true; }

// Ends the mission once: keeps the ghost, books time and result, then picks what comes next. A win
// leads to the secret-levels board, the story event or the mission-over screen; a loss leads to
// the stage script, a restart or the mission-over screen.
void FinishLevel(bool won) {
    MissionInfo& mission = Mission();
    MissionRunState& run = mission.run;
    // Two flags are at work. finished stops the bookkeeping in the functions above, and
    // finish_called stops a second end. The mission-over path, the script and the restarts set
    // just finish_called here.
    if (run.finished) return;
    // An exit and a death in one frame call this twice: the mission ends (and awards) once.
    if (run.finish_called) {
        // Until the next screen covers the stage its updates may ask again every frame: said once.
        if (!g_repeat_reported)
            VQ_Log(0,
                   "MissionLogic::FinishLevel: the mission already ended in this run; the second end (%s) is ignored.",
                   won ? "won" : "lost");
        g_repeat_reported = true;
        return;
    }
    // Set before any result is booked, so a call arriving from the steps below is turned away too.
    run.finish_called = true;
    const GhostTrail& trail = run.ghost_recorder.GetTrail();
    // Trails of 1.5 s or less are not kept. The stored trail is a copy, so it does not depend on
    // the run's recorder.
    if (trail.GetDuration() > 1.5f) KvornGame::SetMissionGhost(mission.mission_id.c_str(), new GhostTrail(trail));
    run.ghost_player.SetTrail(nullptr);

    Stage* stage = Stage::Get();
    // Returns before the meta state and the win or loss counts are touched, so a test play leaves
    // no result there.
    if (stage && stage->play_test) {
        // A test play from the stage editor goes back to the editor, which restarts the stage.
        Finish(run);
        stage->RequestStageEditorMode(1);
        return;
    }

    // Points into mission_id's own buffer, so the id must not change while path is in use.
    const char* path = mission.mission_id.c_str();
    const int d = mission.difficulty.index;
    KvornMetaState& meta = ProgressionModule::GetMetaState();
    // The run counts milliseconds and the meta state gets seconds: 90500 becomes 90.5.
    meta.AddTotalTime(path, d, (float)run.elapsed_time * 0.001f);
    meta.IncrementTimesWonOrLost(path, d, won);
    VQ_Log(0, "Mission '%s' %s after %d ms.", path, won ? "won" : "lost", run.elapsed_time);
    if (const LevelStatistics* s = CindervaleGameServices::GetLevelStatistics())
        VQ_Log(0, "Mission '%s' statistics: %d shots fired, %d hit, %d specials used, %d melee attacks.", path,
               s->shotsFired, s->shotsHit, s->specialsUsed, s->meleeAttacks);
    // An unattended run counts the level here, whatever screen follows.
    AutoTestRun::LevelEnded(won && IsMainObjectiveCompleted(), (float)run.elapsed_time * 0.001f,
                            GetCindervaleGame().AutoPlayerObjective());

    if (won) {
        // Won secret missions skip the mission-over screen. The confiscated manor also skips the
        // level-completed message.
        if (mission.IsSecretMission()) {
            if (mission.mission_id != kConfiscatedManor) SendLevelCompleted();
            FrameworkScreens::PushScreenByName("KvornSecretLevels", 0);
            Finish(run);
            return;
        }
        if (mission.mission_id == kTutorialStage) {
            // Asked before AcknowledgeTutorial writes the node below; the other way round the
            // trigger would not fire for a player with a profile.
            if (!IsTutorialSeen("IntroLevel")) ProgramCalls::CallExtension("Trevask_Trigger", "TutorialCompleted");
            SendLevelCompleted();
            Finish(run);
            AcknowledgeTutorial("IntroLevel");
            Timeline::StartEvent("KvornStoryAfterFirstLevel", false, 3, true);
            return;
        }
        SendMissionOver(true);
    } else {
        SendMissionOver(false);
        // The stage script has first say on a loss. When it defines this function, neither a
        // restart nor the mission-over screen follows from here.
        if (stage && stage->stage_script.HasFunction("OnAllPlayersDied")) {
            stage->stage_script.CallFunction("OnAllPlayersDied");
            return;
        }
        if (mission.mission_id == kTutorialStage) {
            Timeline::RestartEvent();
            return;
        }
        // A lost secret mission restarts at once when the role cannot have enhancements; with
        // another role, or none, it goes on to the mission-over screen.
        if (mission.IsSecretMission() && KvornGame::Get().loadout.role &&
            !KvornGame::Get().loadout.role->can_have_enhancements) {
            Timeline::RestartEvent();
            return;
        }
    }
    FrameworkScreens::PushScreenByName("KvornMissionOver", 0);
}

void OnAllPlayersDied() {
    AudioManager::StopMusic(0.5f);
    // Can be reached repeatedly, since FinishLevel itself ignores a second end.
    FinishLevel(false);
}

void EndLevelLost() { OnAllPlayersDied(); }

// The mission logic's flag that selects the props tint: set once the level's end sequence has
// started, so that actors spawned after the end (its reinforcements, the heroes' carry-overs) are
// told apart from those of the fight by a lighter tint.
bool IsPropsTintFlagSet() { return CindervaleGameServices::IsLevelFinished(); }

// Damages the actors in range that have a clear line to the centre, then adds sound, camera shake
// and particles. Damage does not fall off with distance: an actor at the rim takes as much as one
// at the centre.
void ExplodeAt(const float position[3], float radius, float damage) {
    Stage* stage = Stage::Get();
    if (!stage || !position) return;
    static Actor* found[Stage::kQueryCapacity];  // main thread only
    int count = stage->QueryActorsInRadius(found, position[0], position[1], radius);
    // Copied into handles before any damage is dealt. If that damage leads to RecordActorDeath for
    // another bomb, this function runs again and refills the shared found array, while hits
    // belongs to each call.
    ActorHandle hits[Stage::kQueryCapacity];
    for (int i = 0; i < count; ++i) hits[i] = ActorHandle(found[i]);
    // Both ends of the sight line get the same height, so a difference in height between actor and
    // explosion does not affect the test.
    const float centre[3] = {position[0], position[1], -10.0f};
    for (int i = 0; i < count; ++i) {
        // An earlier hit in this loop may have removed the actor, so the handle is asked again.
        Actor* actor = hits[i].Get();
        if (!actor) continue;
        float at[3];
        actor->GetWorldPosition(at);
        const float from[3] = {at[0], at[1], -10.0f};
        // The query's flags must all be held by a blocker: walls and doors are asked apart.
        if (!stage->IsLineOfSightClear(from, centre, ACTOR_FLAG_WALL, 0) ||
            !stage->IsLineOfSightClear(from, centre, ACTOR_FLAG_DOOR, 0))
            continue;
        stage->DealDamage(actor, actor, 6, damage);
    }
    if (vq_sound_t* sound = VQ_Audio_GetSound("sfx/explosion-explosive"))
        AudioManager::PlaySound(sound, 1.0f, 0.0f, 1.0f);
    CamShake* shake = new CamShake(2.5f, 14.0f, 100.0f);
    // Random phases between 0 and 1 keep successive explosions from shaking the camera
    // identically.
    for (float& phase : shake->phase) phase = (float)rand() / (float)RAND_MAX;
    if (GameCamera* camera = GameCamera::Get()) {
        camera->AddShake(shake);
    } else {
        // Without a camera nothing takes the shake over, so it is freed here.
        delete shake;
    }
    // Particles are skipped out of view; the sound and the shake do not depend on this test.
    if (stage->view_camera.IsSphereInView(position, radius))
        ParticleEffectLibrary::SpawnEffect(ParticleEffectLibrary::GetEffect("effects/explosion-antioch-grenade.xml"),
                                           position, 0.0f);
}

}  // namespace MissionLogic
