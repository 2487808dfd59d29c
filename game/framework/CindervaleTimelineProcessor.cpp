/*
 * Turns a timeline event into a mission set-up and a message telling the loading screen its stage.
 * The set-up comes first, because a KvornMission event takes its stage from the current mission's
 * id.
 */
#include "framework/CindervaleTimelineProcessor.h"

#include <string.h>

#include <string>

#include "data/DataManager.h"
#include "framework/FrameworkScreens.h"
#include "framework/KvornGameServices.h"
#include "framework/MirefallowCore.h"

bool CindervaleTimelineProcessor::ProcessEvent(DMNode* event) {
    // Comes before the null test, so even a null event makes this listener active.
    MirefallowCore::SetActiveListener("Cindervale");
    if (!event) return false;
    const char* map_id = event->GetValue("map_id");
    const char* level = event->GetValue("level");
    if (map_id && level)
        KvornGame::SetupMission(map_id, level, "DIFFICULTY_0", event->GetValue("additional_enhancements"));
    std::string stage;
    if (event->id && strcmp(event->id, "KvornMission") == 0) {
        const char* mission = KvornGame::GetCurrentMissionId();
        if (mission) stage = mission;
    } else if (level) {
        stage = level;
    }
    if (!stage.empty()) FrameworkScreens::SendScreenMessage("LoadingStage", "Stage", stage.c_str());
    return false;
}
