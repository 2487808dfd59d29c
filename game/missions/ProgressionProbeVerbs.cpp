#include "missions/ProgressionProbeVerbs.h"

#include <stdio.h>

#include "core/Log.h"
#include "core/ProbeVerbs.h"
#include "framework/ProfileFiles.h"
#include "framework/ProfileManager.h"
#include "framework/Program.h"
#include "missions/KvornMetaState.h"
#include "missions/ProgressionModule.h"

namespace {

bool g_profiles_started;

void StartProfiles(const char*) {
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
    int fields = args ? sscanf(args, "%255s %255s %31s", mission, key, level) : 0;
    int difficulty = 0;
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

}  // namespace

void RegisterProgressionProbeVerbs() {
    VQI_RegisterProbeVerb("progression", StartProfiles);
    VQI_RegisterProbeVerb("medal", EarnMedal);
}
