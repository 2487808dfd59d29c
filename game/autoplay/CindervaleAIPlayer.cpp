#include "autoplay/CindervaleAIPlayer.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "autoplay/AIPlayer.h"
#include "core/Log.h"
#include "data/DataManager.h"
#include "framework/AutoTestRun.h"
#include "framework/KvornGameServices.h"
#include "missions/KvornGame.h"
#include "missions/KvornMetaState.h"
#include "missions/MissionLogic.h"
#include "missions/ProgressionModule.h"
#include "screens/KvornMetagame.h"
#include "ui/Screen.h"
#include "ui/ScreenManager.h"
#include "ui/UIGameHooks.h"

namespace {

float Unit() { return (float)rand() / 2147483647.0f; }

bool Named(Screen* screen, const char* name) { return screen && strcmp(screen->GetName(), name) == 0; }

// The automatic player's shuffle before a listed mission, once whichever way the mission then starts:
// the main menu's Play (the tutorial the first time, else the hub) or the run's own start.
bool s_listedMissionPrepared = false;

void PrepareListedMission() {
    if (s_listedMissionPrepared) return;
    s_listedMissionPrepared = true;
    AutoTestRun::SeedNextMission();
    // The measuring run plays with what the profile holds, as a person would; the regression run
    // with random purchases.
    if (!AIPlayerManager::IsHumanParity()) {
        KvornGame::RandomizeProgress(true);
        KvornGame::GrantRandomItems();
    }
}

// Under a listed run the metagame takes the next mission of the list, started directly.
void StartNextListedMission() {
    const char* next = AutoTestRun::NextMission();
    if (!next) {
        AutoTestRun::Finish();
        return;
    }
    std::string stage = next;
    std::string map = AutoTestRun::MapOf(stage.c_str());
    PrepareListedMission();
    s_listedMissionPrepared = false;
    AutoTestRun::MissionStarted(stage.c_str(), "DIFFICULTY_0");
    KvornGame::SetupMission(map.c_str(), stage.c_str(), "DIFFICULTY_0", nullptr);
    KvornGame::StartMission();
    VQ_Log(0, "AUTOTEST mission '%s' started directly.", stage.c_str());
}

// A level the game started itself after the main menu's Play (the tutorial, the first time) that
// is the run's next mission and was prepared for it is the run's mission: started again it would be
// played twice, the second time on a different draw of the run's random numbers.
bool AdoptMissionStartedFromTheMenu() {
    const char* next = AutoTestRun::NextMission();
    const KvornGameState& game = KvornGame::Get();
    if (!s_listedMissionPrepared || !next || game.mission_id != next) return false;
    s_listedMissionPrepared = false;
    AutoTestRun::MissionStarted(next, game.difficulty_name.empty() ? "DIFFICULTY_0" : game.difficulty_name.c_str());
    VQ_Log(0, "AUTOTEST mission '%s' started from the main menu.", game.mission_id.c_str());
    return true;
}

void MetagameRule(CindervaleAIPlayer* player, Screen* screen, float dt) {
    player->menu_timer -= dt;
    if (player->menu_timer >= 0.0f) return;
    KvornMetagame* metagame = dynamic_cast<KvornMetagame*>(screen);
    if (metagame && metagame->GetCurrentTabName() != "Missions") {
        ScreenManager::SendScreenMessage(screen, screen, "SelectTab", "Missions");
        player->menu_timer = 4.0f;
        return;
    }
    if (AutoTestRun::IsActive()) {
        if (AutoTestRun::IsMissionRunning()) return;
        player->menu_timer = 1.5f + Unit();
        StartNextListedMission();
        return;
    }
    DMArray* missions = DataManager::GetArray("kvorn/missions.xml", "MAIN");
    int size = missions ? missions->GetNumberOfNodes() : 0;
    if (size <= 0) return;
    KvornMetaState& meta = ProgressionModule::GetMetaState();
    int n = rand() % size;
    if (rand() % 5 == 0) {
        for (int i = size - 1; i >= 0; --i) {
            DMNode* node = missions->GetNodeByIndex(i);
            if (node && node->id && meta.IsMissionAcknowledged(node->id)) {
                n = i;
                break;
            }
        }
    }
    DMNode* node = missions->GetNodeByIndex(n);
    if (!node || !node->id || !meta.IsMissionAcknowledged(node->id)) return;
    char name[32];
    snprintf(name, sizeof name, "Mission_%d", n);
    UIComp* comp = screen->GetComp(name);
    if (!comp || !comp->IsActiveInChain()) return;
    if (!AIPlayerManager::IsHumanParity()) {
        KvornGame::RandomizeProgress(false);
        KvornGame::GrantRandomItems();
    }
    ScreenManager::ClickComp(comp, screen->ui_set);
    player->menu_timer = 1.5f + Unit();
}

}  // namespace

bool CindervaleAIPlayer::IsPlaying() { return Named(ScreenManager::PeekScreen(0), "Stage"); }

void CindervaleAIPlayer::BeginUpdate() {
    // A listed run starts as a player does: the menu player presses the main menu's Play (the
    // generic rule), the run's next mission prepared before.
    if (AutoTestRun::IsActive() && !AutoTestRun::IsMissionRunning() && Named(ScreenManager::PeekScreen(0), "MainMenu"))
        PrepareListedMission();
    if (!AutoTestRun::IsActive() || AutoTestRun::IsMissionRunning() || !IsPlaying()) {
        restart_timer = 3.0f;
        return;
    }
    if (AdoptMissionStartedFromTheMenu()) return;
    // A level of a listed run that the game started again by itself (a lost training mission
    // restarts) is not played twice: the run goes on with its next mission.
    restart_timer -= 1.0f / 60.0f;
    if (restart_timer > 0.0f) return;
    restart_timer = 3.0f;
    StartNextListedMission();
}

bool CindervaleAIPlayer::HandlesCurrentScreen() {
    Screen* top = ScreenManager::PeekScreen(0);
    for (const char* name :
         {"Stage", "KvornMissionOver", "KvornMetagame", "KvornSelectFiremode", "KvornSelectSpecial",
          "KvornSelectEnhancementsGridWeaponMods", "KvornSelectEnhancementsGridCyberware", "Credits"})
        if (Named(top, name)) return true;
    return false;
}

void CindervaleAIPlayer::UpdateScreen(Screen* screen, float dt) {
    if (!AutoPlayers::TransitionFinished(screen)) return;
    if (Named(screen, "KvornMissionOver")) {
        mission_over_timer -= dt;
        if (mission_over_timer >= 0.0f) return;
        mission_over_timer = 10.0f * Unit();
        // A listed run goes on to the next mission whatever the result.
        bool retry = !AutoTestRun::IsActive() && !MissionLogic::IsMainObjectiveCompleted() && rand() % 3 == 0;
        UIComp* comp = screen->GetComp(retry ? "Retry" : "Continue");
        if (!comp) return;
        ScreenManager::ClickComp(comp, screen->ui_set);
        PressKey(510);
    } else if (Named(screen, "KvornMetagame")) {
        MetagameRule(this, screen, dt);
    } else if (Named(screen, "Credits")) {
        menu_timer -= dt;
        if (menu_timer > 0.0f) return;
        vq_event_t e;
        VQ_InitEvent(&e, VQ_EVENT_KEY_DOWN);
        e.small.i = 27;
        screen->OnInput(&e);
        menu_timer = 1.5f + Unit();
    } else if (Named(screen, "KvornSelectFiremode") || Named(screen, "KvornSelectSpecial") ||
               Named(screen, "KvornSelectEnhancementsGridCyberware") ||
               Named(screen, "KvornSelectEnhancementsGridWeaponMods")) {
        screen->OnBackAction(3);
    }
}

// ---- Start-up ----

namespace {
bool HookEnabled() { return AIPlayerManager::IsEnabled(); }
void HookUpdate(float dt) { AIPlayerManager::Update(dt); }
bool HookEvent(const vq_event_t* event) { return AIPlayerManager::HandleEvent(event); }
void HookDraw() { AIPlayerManager::Draw(); }
}  // namespace

// The program's Init registers the game's player and the screen framework's hooks (weak in the
// framework: programs without this library have no automatic player).
extern "C" void RegisterAutomaticPlayers(void) {
    static CindervaleAIPlayer player;
    if (AutoPlayers::PlayerCount() == 0) AIPlayerManager::AddPlayer(&player);
    vq_ui_game_hooks_t* hooks = VQI_GetUIGameHooks();
    hooks->AutomaticPlayerEnabled = HookEnabled;
    hooks->AutomaticPlayerUpdate = HookUpdate;
    hooks->AutomaticPlayerEvent = HookEvent;
    hooks->AutomaticPlayerDraw = HookDraw;
}

extern "C" void InitAutomaticPlayers(void) { AIPlayerManager::Init(); }
