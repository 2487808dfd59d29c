/*
 * Connects the progress state to the rest of the program through a table of function pointers.
 * RegisterProgramProgression sets the tuning readers, initialises the shared state and installs
 * it; from then on the table's state queries go through g_installed. The functions in
 * MetaStateCalls take another path and ask the shared state directly, so a different state passed
 * to Install does not affect them.
 */
#include "missions/ProgressionModule.h"

#include "actors/LevelScaling.h"
#include "framework/GameRulesCalls.h"
#include "framework/GameSettings.h"
#include "framework/ProgramCalls.h"
#include "missions/ExperienceCurve.h"
#include "missions/KvornGame.h"
#include "missions/KvornMetaState.h"
#include "missions/MissionInfo.h"
#include "missions/MissionMedals.h"
#include "missions/ProgressionProbeVerbs.h"

namespace {

// Not owned here. While it is null the queries below answer false or zero, and InitNewProfile does
// nothing.
KvornMetaState* g_installed;

void InitGameAssets() {
    static bool loaded = false;
    if (loaded) return;
    // Set before the work starts, so icons and button texts are handled on the first call only.
    loaded = true;
    ProgressionModule::GetMedals().LoadIcons();
    TranslateShorthandButtonTexts();
}

bool WasEventShown(const char* name) { return g_installed && g_installed->WasEventShown(name); }

bool IsCollectibleEnabled(const char* id) { return g_installed && id && g_installed->IsCollectibleEnabled(id); }

int32_t GetTotalMedals() { return g_installed ? g_installed->GetTotalMedals() : 0; }

void InitNewProfile() {
    if (g_installed) g_installed->InitNewProfile();
}

void AddSpeechWithProbability(const char* name, float probability) {
    KvornGame::Get().speech.AddSpeechWithProbability(name, probability);
}

void SetupPlayerInput() { SetupSinglePlayerInput(); }

}  // namespace

namespace ProgressionModule {

KvornMetaState& GetMetaState() {
    // Allocated on first use and never deleted, so references stay valid even while other static
    // objects are destroyed at exit.
    static KvornMetaState* meta = new KvornMetaState();
    return *meta;
}

MissionMedals& GetMedals() {
    static MissionMedals* medals = new MissionMedals();
    return *medals;
}

void Install(KvornMetaState* meta) {
    // Changed ahead of the table, so the callbacks already see the new state when the table is
    // handed over.
    g_installed = meta;
    if (!meta) {
        ProgramCalls::SetProgression(nullptr);
        return;
    }
    ProgramProgression table = {};
    table.InitGameAssets = InitGameAssets;
    table.WasEventShown = WasEventShown;
    table.IsCollectibleEnabled = IsCollectibleEnabled;
    table.GetTotalMedals = GetTotalMedals;
    table.InitNewProfile = InitNewProfile;
    table.RegisterProbeVerbs = RegisterProgressionProbeVerbs;
    table.GameInit = KvornGame::Init;
    table.GameUpdate = KvornGame::Update;
    table.GameDraw = KvornGame::Draw;
    table.GameShutdown = KvornGame::Shutdown;
    table.AddSpeechWithProbability = AddSpeechWithProbability;
    table.SetupSinglePlayerInput = SetupPlayerInput;
    ProgramCalls::SetProgression(&table);
}

}  // namespace ProgressionModule

extern "C" void RegisterProgramProgression(void) {
    LevelScaling::SetSettingReaders(GameSettings::GetFloat, GameSettings::GetInt);
    KvornMetaState& meta = ProgressionModule::GetMetaState();
    // Runs before Install, so the program cannot reach the state through the table until its data
    // is set up.
    meta.Init();
    ProgressionModule::Install(&meta);
    KvornGame::Install();
}

// The game rules ask the metagame whether a collectible was found (a collectible door's lock) and
// record the finds.
namespace MetaStateCalls {
bool IsCollectibleFound(const char* id) { return id && ProgressionModule::GetMetaState().IsCollectibleFound(id); }
// Every medal the shown main missions offer, over all difficulties.
int GetMedalsAvailable() { return ProgressionModule::GetMetaState().GetMaxMedals(); }
// A catalogue collectible picked up in the stage is kept as found.
void SetCollectibleFound(const char* id) {
    // A null or empty id is dropped, so it never becomes an entry among the finds.
    if (id && *id) ProgressionModule::GetMetaState().SetCollectibleFound(id, true);
}
}  // namespace MetaStateCalls
