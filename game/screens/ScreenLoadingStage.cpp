/*
 * Runs one stage load per visit, driven by two flags. OnEnter clears task_started and switched and
 * raises the loading counter. OnUpdate then waits for the screen to be fully in and on top, calls
 * StartLoad once, and polls the loaded flag on later updates. Setting switched ends the visit, and
 * both places that set it also lower the counter, so it stays balanced.
 */
#include "screens/ScreenLoadingStage.h"

#include <cmath>
#include <cstring>

#include "actors/CombatServices.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "data/DataManager.h"
#include "framework/FrameworkScreens.h"
#include "framework/GameStage.h"
#include "framework/MirefallowCore.h"
#include "framework/MirefallowTaskQueue.h"
#include "stage/GameInterfaces.h"
#include "ui/Localization.h"
#include "ui/ScreenManager.h"

namespace {
MirefallowTaskQueue* s_testQueue = nullptr;
}  // namespace

void ScreenLoadingStage::SetTaskQueueForTests(MirefallowTaskQueue* queue) { s_testQueue = queue; }

ScreenLoadingStage::ScreenLoadingStage() { SetName("LoadingStage"); }

bool ScreenLoadingStage::OnLoad() {
    LoadUI("ui/LoadingStage.lua");
    return true;
}

void ScreenLoadingStage::OnDraw(float) {
    // The loaded flag is static and not tied to this visit, so it counts only once task_started is
    // set.
    ScreenManager::SetCompFading(GetComp("Loading"), task_started && MirefallowTaskLoadNextStage::IsNextStageLoaded(),
                                 false);
    DrawComps();
}

void ScreenLoadingStage::AnimateBackground(int64_t clockMs, float width, float height) {
    UIComp* bg = GetComp("bg");
    if (!bg) return;
    // The integer remainder is taken before the float conversion, which keeps precision on a large
    // clock. One cycle lasts 40 s: at 10000 ms the phase is 0.25, the cosine is 0 and the scale
    // 1.0; at 0 ms the scale is 1.05.
    float phase = (float)(clockMs % 40000) * 2.5e-5f;
    float angle = phase * 6.2831855f;
    float c = cosf(angle);
    bg->position_offset[0] = c * 0.02f;
    bg->scale = 1.0f + 0.05f * fabsf(c);
    float aspect = height > 0.0f ? width / height : 0.0f;
    // Only areas wider than 2:1 shift the picture: an aspect of 2.4 gives 0.4 * 0.25 = 0.1, while
    // 16:9 gives 0.
    float shift = aspect - 2.0f;
    shift = shift < 0.0f ? 0.0f : (shift > 1.0f ? 1.0f : shift);
    bg->position_offset[1] = shift * 0.25f;
}

void ScreenLoadingStage::OnUpdate(float) {
    ScreenManagerData& m = ScreenManager::Data();
    AnimateBackground(m.ui_clock_ms, (float)m.ui_width, (float)m.ui_height);
    if (switched) return;
    if (!task_started && !leaving && fabsf(trans - 1.0f) <= 1e-6f && ScreenManager::PeekScreen(0) == this) {
        StartLoad();
        // StartLoad sets switched when it refuses the name. Going on would let a set loaded flag
        // switch to "Stage" and lower the counter twice.
        if (switched) return;
    }
    bool loaded = MirefallowTaskLoadNextStage::IsNextStageLoaded();
    if (task_started && !loaded) VQ_Threading_Sleep(25);
    if (task_started && loaded) {
        switched = true;
        FrameworkScreens::SwitchScreen("Stage");
        FrameworkScreens::ChangeLoadingCounter(-1);
    }
}

void ScreenLoadingStage::StartLoad() {
    task_started = true;
    name_since_load = false;
    if (!GameStage::IsPlayableStageName(stage_name.Get())) {
        VQ_Log(1, "LoadingStage: refusing stage '%s'.", stage_name.Get());
        switched = true;
        FrameworkScreens::ChangeLoadingCounter(-1);
        Timeline::StartEvent("StartMenu", 0, 0, 0);
        return;
    }
    MirefallowTaskQueue* queue = s_testQueue ? s_testQueue : MirefallowCore::GetTaskQueue();
    MirefallowTask* task = new MirefallowTaskLoadNextStage(stage_name.Get());
    if (queue) {
        queue->AddTask(task);
    } else {
        VQ_Log(1, "LoadingStage: no loading task queue; the stage '%s' is not loaded.", stage_name.Get());
        delete task;
        // With no queue nothing would ever set the flag, so it is set by hand and OnUpdate stops
        // waiting.
        MirefallowTaskLoadNextStage::SetNextStageLoaded(true);
    }
}

void ScreenLoadingStage::OnEnter() {
    if (g_cindervale_game) g_cindervale_game->ResetLevelState();
    KvornGame::RestartMission();
    if (!name_since_load) {
        const char* level = KvornGame::GetMissionLevel();
        if (level && level[0]) stage_name.Set(level);
    }
    task_started = switched = false;
    ScreenManager::SetCompFading(GetComp("Loading"), true, false);
    FrameworkScreens::ChangeLoadingCounter(1);
    DataManager::ReleaseDatabasesContaining("/animations/");
    const char* tip = TutorialTips::GetRandomTip();
    UIComp* tipText = GetComp("Tip");
    if (tip)
        ScreenManager::SetCompText(tipText, "%s", LocalizationManager::LocalizeKey(tip));
    else
        ScreenManager::SetCompText(tipText, "%s", "");
}

bool ScreenLoadingStage::OnScreenMessage(Screen*, const char* key, const char* value) {
    if (key && strcmp(key, "Stage") == 0) {
        // A null value is stored as an empty name and still keeps OnEnter from using the mission
        // level.
        stage_name.Set(value ? value : "");
        name_since_load = true;
    }
    return true;
}
