/*
 * Lets a probe run drive progression from text commands, without menus or play. Each verb parses
 * its argument text, checks what it depends on, calls the same managers the game uses and logs the
 * outcome; bad input is logged and changes nothing. The verbs build on one another through global
 * state: a medal needs an active profile, and a player needs a loaded stage.
 */
#include "missions/ProgressionProbeVerbs.h"

#include <stdio.h>

#include "core/Log.h"
#include "core/ProbeVerbs.h"
#include "framework/ProfileFiles.h"
#include "framework/ProfileManager.h"
#include "framework/Program.h"
#include "actors/Actor.h"
#include "actors/Weapon.h"
#include "actors/WeaponType.h"
#include "data/DataManager.h"
#include "framework/CindervaleTimelineProcessor.h"
#include "framework/Timeline.h"
#include "missions/KvornGame.h"
#include "missions/KvornMetaState.h"
#include "missions/ProgressionModule.h"
#include "player/PlayerPlacement.h"
#include "stage/Stage.h"

namespace {

bool g_profiles_started;

void StartProfiles(const char*) {
    // The flag is not cleared again, so a repeated verb cannot initialise the profiles or add the
    // shutdown hook twice.
    if (g_profiles_started) {
        VQ_Log(1, "Probe program: progression already started.");
        return;
    }
    g_profiles_started = true;
    ProfileManager::Init();
    VQI_AddProbeShutdownHook(ProfileManager::Shutdown);
    ProfileManager::SetListener(GetProgramProfileListener());
    VQ_Log(0, "Probe program: progression started with %d profiles.", ProfileManager::GetNumberOfUsedProfiles());
}

void EarnMedal(const char* args) {
    char mission[256] = "", key[256] = "", level[32] = "";
    // The widths are one less than the buffers, which leaves room for the terminator. Null
    // arguments count as zero fields and end in the usage message.
    int fields = args ? sscanf(args, "%255s %255s %31s", mission, key, level) : 0;
    int difficulty = 0;
    // The third word is optional but must be a number if given: two words keep difficulty 0, while
    // a third that does not parse rejects the whole command.
    if (fields < 2 || (fields == 3 && !ProfileFiles::ParseInt(level, &difficulty))) {
        VQ_Log(2, "Probe program: medal needs MISSION KEY [DIFFICULTY].");
        return;
    }
    if (!ProfileManager::GetActiveProfile()) {
        VQ_Log(2, "Probe program: medal needs an active profile.");
        return;
    }
    KvornMetaState& meta = ProgressionModule::GetMetaState();
    meta.SetMedalEarned(mission, key, difficulty, true);
    VQ_Log(0, "Probe program: medal '%s' of '%s' at %d -> %d in the mission, %d in all.", key, mission, difficulty,
           (int)meta.GetMissionMedalCount(mission, difficulty), (int)meta.GetTotalMedals());
}

// The game rules' start-up, as the loader runs it in the game.
void InitGameRules(const char*) { KvornGame::Init(); }

// The game's timeline processor on one event of the game's timeline (as a transition to it runs
// it): an event with a map and a level sets that mission up.
void ProcessTimelineEvent(const char* args) {
    char id[128] = "";
    // Compared with 1 because sscanf returns a negative value, not 0, for empty text.
    if (!args || sscanf(args, "%127s", id) != 1) {
        VQ_Log(2, "Probe program: timeline needs EVENT.");
        return;
    }
    // The file is loaded only when no timeline is active, so one chosen earlier stays in use.
    if (!Timeline::GetActiveTimelineName() && !Timeline::SetActiveTimeline("timeline.xml")) {
        VQ_Log(2, "Probe program: the game's timeline did not load.");
        return;
    }
    DMNode* event = Timeline::GetEvent(id);
    if (!event) {
        VQ_Log(2, "Probe program: the timeline has no event '%s'.", id);
        return;
    }
    CindervaleTimelineProcessor processor;
    processor.ProcessEvent(event);
    const char* mission = KvornGame::GetCurrentMissionId();
    VQ_Log(0, "Probe program: timeline event '%s' processed; current mission '%s'.", id, mission ? mission : "");
}

// Places player INDEX of PLAYERS (default 0 of 1) on the stage as the records do at a level's
// start, with the mission loadout's role and weapon.
void PlacePlayer(const char* args) {
    int index = 0, players = 1;
    int fields = args ? sscanf(args, "%d %d", &index, &players) : 0;
    // The index is checked against the player count, which stays 1 when left out: "2 4" places the
    // third of four, but "1" alone is refused because 1 is not below 1.
    if (fields < 1 || players < 1 || players > 4 || index < 0 || index >= players) {
        VQ_Log(2, "Probe program: player needs INDEX [PLAYERS] (0 <= INDEX < PLAYERS <= 4).");
        return;
    }
    Stage* stage = Stage::Get();
    // A stage object can exist with no file name, so the name is tested as well.
    if (!stage || !stage->file_name.Length()) {
        VQ_Log(2, "Probe program: player needs a loaded stage.");
        return;
    }
    const PlayerLoadout& loadout = KvornGame::Get().loadout;
    Actor* actor = PlacePlayerActor(stage, index, players, loadout.role, loadout.role_level, false);
    if (!actor) return;
    // Without a loadout weapon the actor keeps whatever the placement left it with; the line below
    // reads the weapon back from the actor, so the log shows what is really carried.
    if (loadout.weapon_type) actor->SetWeapon(loadout.weapon_type);
    const char* weapon = actor->weapon && actor->weapon->weaponType ? actor->weapon->weaponType->fileName.Get() : "";
    VQ_Log(0, "Probe program: player %d carries '%s'.", index, weapon);
}

}  // namespace

// The strings are the words a probe file uses. The medal, timeline and player handlers parse their
// arguments; the other two ignore them.
void RegisterProgressionProbeVerbs() {
    VQI_RegisterProbeVerb("progression", StartProfiles);
    VQI_RegisterProbeVerb("medal", EarnMedal);
    VQI_RegisterProbeVerb("game", InitGameRules);
    VQI_RegisterProbeVerb("timeline", ProcessTimelineEvent);
    VQI_RegisterProbeVerb("player", PlacePlayer);
}
