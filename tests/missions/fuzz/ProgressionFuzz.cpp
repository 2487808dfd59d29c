// A profile and a mission catalogue from the input through the new-profile defaults, the record
// queries and updates, MissionInfo::Load of every listed mission at every difficulty, and the game
// rules' mission set-up (loadout, modifiers, lookups) of the first missions with the medal key as
// difficulty name and extra enhancements.
//
// Input: profile slot bytes, "kvorn/missions.xml" bytes and a medal key, separated by the byte 0xFF.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "../../framework/FrameworkTestSupport.h"
#include "../../script/LuaTestSupport.h"
#include "core/EngineFlags.h"
#include "data/DataManager.h"
#include "filesystem/FileSystemService.h"
#include "framework/Profile.h"
#include "framework/ProfileManager.h"
#include "missions/KvornGame.h"
#include "missions/KvornMetaState.h"
#include "missions/MetaText.h"
#include "missions/MissionInfo.h"
#include "missions/MissionMedals.h"
#include "missions/ProgressionModule.h"
#include "player/AbilityDefinition.h"
#include "player/RoleList.h"

namespace {

// Each input replaces the files at these two paths, is read back through the profile and database
// loaders, and is deleted at the end of the call. Exercise runs it through a local meta state
// first, then SetUpMissions runs it through the game rules' own. The definition files and managers
// made by Start stay for the whole process. A call to abort() marks a broken guarantee, which the
// fuzzer reports as a crash.
const char kSlot[] = "mem://profiles/0.xml";
const char kMissions[] = "mem://fz/kvorn/missions.xml";

// The medals mix a positive, a negative and two absent rewards with descriptions that use one,
// two, a derived or no placeholder.
const char kMedals[] =
    "<?xml version=\"1.0\"?>\n<root><array id=\"MEDALS\">"
    "<node id=\"SWIFT\" name=\"Swift\" desc=\"Within {PARM0} s {PARM1}\" reward_credits=\"200\"/>"
    "<node id=\"KILL_X_ENEMIES\" name=\"Hunter\" desc=\"Kill {PARM0}\" reward_credits=\"-5\"/>"
    "<node id=\"USE_ABILITY_X\" name=\"Adept\" desc=\"With {PARM_DERIVED}\"/>"
    "<node id=\"UNTOUCHED\" name=\"Untouched\" desc=\"Untouched\"/></array></root>\n";
// DIFFICULTY_0 leaves out the multipliers, while the others carry "nan", -3 and 1e30 to reach the
// arithmetic. The four ids match the range 0 to 3 that Exercise walks.
const char kDifficulty[] =
    "<?xml version=\"1.0\"?>\n<root><array id=\"DIFFICULTIES\"><node id=\"DIFFICULTY_0\" name=\"N\"/>"
    "<node id=\"DIFFICULTY_1\" enemy_hp_multiplier=\"nan\"/><node id=\"DIFFICULTY_2\" "
    "enemy_damage_multiplier=\"-3\"/><node id=\"DIFFICULTY_3\" credit_drop_multiplier=\"1e30\"/></array></root>\n";

// The old file is deleted first, so a failed open does not leave the previous input's bytes to be
// read as this one's. Empty input still opens and closes the file, without a write.
void Put(const char* path, const std::string& bytes) {
    VQ_FileSystem_DeleteFile(path);
    vq_file_t* file = VQ_FileSystem_OpenFile(path, "w");
    if (!file) return;
    if (!bytes.empty()) VQ_FileSystem_WriteFile(bytes.data(), (uint32_t)bytes.size(), file);
    VQ_FileSystem_CloseFile(file);
}

void Start() {
    // The fuzzer calls the entry point many times in one process, so the set-up must run once
    // only.
    static bool started = false;
    if (started) return;
    started = true;
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char folder[] = "/tmp/vqprogressionfuzz-XXXXXX";
    if (!mkdtemp(folder)) abort();
    fwtest::StartIn(folder);
    atexit([] { fwtest::Finish(); });
    // kSlot lies in this folder; change both together or the input's profile is not the one
    // loaded.
    ProfileManager::SetFolder("mem://profiles");
    fwtest::StartManagers("NO_MULTITHREADED_SAVING");
    VQI_SetVerbosity(3);  // the reports of broken input would fill the console
    MetaText::SetDataFolder("mem://fz");
    Put("mem://fz/kvorn/medals.xml", kMedals);
    Put("mem://fz/kvorn/difficulty.xml", kDifficulty);
    Put("mem://fz/kvorn/collectibles.xml",
        "<?xml version=\"1.0\"?>\n<root><array id=\"COLLECTIBLES\"><node id=\"A\" enhancements=\",,X,\"/>"
        "<node id=\"B\" enhancements=\"TOUGH_CIVILIANS\"/></array></root>\n");
    Put("mem://fz/roles/roles.xml",
        "<?xml version=\"1.0\"?>\n<root><array id=\"ROLES\"><node id=\"KVORN\"/>"
        "<node id=\"MEDIC\" can_have_enhancements=\"0\" max_level=\"99\"/></array></root>\n");
    // Both counts are the largest 32-bit signed value, so adding even one upgrade level's uses to
    // the base goes past that range.
    Put("mem://fz/abilities/abilities.xml",
        "<?xml version=\"1.0\"?>\n<root><array id=\"ABILITIES\"><node id=\"DASH\" number_of_uses=\"2147483647\" "
        "additional_uses_per_upgrade_level=\"2147483647\"/></array></root>\n");
    // The folders have to be set before Load, which reads the role file put there above.
    RoleList::SetDataFolder("mem://fz");
    AbilityDefinition::SetDataFolder("mem://fz");
    RoleList::Game().Load();
    KvornGame::Install();
}

// The game rules set the first missions up from the profile's progress.
void SetUpMissions(const std::string& key) {
    // This is another object than the one Exercise used, so it needs its own Init before missions
    // are set up.
    ProgressionModule::GetMetaState().Init();
    DMDatabase* missions = DataManager::GetDatabase(kMissions);
    int visited = 0;
    // visited counts nodes, not missions set up: continue still runs the increments, so four nodes
    // without an id use up the limit.
    for (int m = 0; m < missions->GetNumberOfArrays() && visited < 4; ++m) {
        DMArray* map = missions->GetArrayByIndex(m);
        for (int i = 0; map && map->id && i < map->GetNumberOfNodes() && visited < 4; ++i, ++visited) {
            DMNode* node = map->GetNodeByIndex(i);
            if (!node || !node->id) continue;
            KvornGame::SetupMission(map->id, node->id, key.c_str(), key.c_str());
            const PlayerLoadout& loadout = KvornGame::Get().loadout;
            // Whatever the profile and key hold, the set-up must leave a role and a bounded list
            // of enhancements.
            if (!loadout.role_id.size() || loadout.enhancements.size() > 4096) abort();
            float factor = KvornGame::Get().modifiers.enemy_projectile_speed_factor;
            // Written as a negated range so that NaN aborts too; every comparison with NaN is
            // false.
            if (!(factor > 0.0f && factor <= 1.0f)) abort();
            if (KvornGame::FindMissionIndex(node->id) < 0) abort();
            KvornGame::GetCurrentDifficultyMedalsTitle();
            KvornGame::CollectLevelRewards();
        }
    }
}

void Exercise(KvornMetaState* meta, MissionMedals* medals, const std::string& key, bool small) {
    meta->Init();
    meta->InitNewProfile();
    meta->GetTotalMedals();
    meta->GetMaxMedals();
    meta->GetWeaponUpgradeCost(key.c_str());
    meta->GetAbilityUpgradeCost(key.c_str());
    meta->GetPlayerMaxHealth();
    meta->SaveLoadout();
    meta->LoadLoadout(1);
    DMDatabase* missions = DataManager::GetDatabase(kMissions);
    int visited = 0;
    // At most 16 nodes at four difficulties each, so 64 rounds, keep a long catalogue from slowing
    // each run.
    for (int m = 0; m < missions->GetNumberOfArrays() && visited < 16; ++m) {
        DMArray* map = missions->GetArrayByIndex(m);
        for (int i = 0; map && map->id && i < map->GetNumberOfNodes() && visited < 16; ++i, ++visited) {
            DMNode* node = map->GetNodeByIndex(i);
            if (!node || !node->id) continue;
            const char* mission = node->id;
            for (int d = 0; d <= 3; ++d) {
                meta->IsDifficultyEnabled(mission, d);
                meta->HasMissionMedalByIndex(mission, 0, d);
                // The one key serves as weapon, ability, medal and spawn id. c_str() ends at the
                // first zero byte, so "a\0b" acts as "a".
                meta->SetMedalEarned(mission, key.c_str(), d, true);
                meta->SetMedalAcknowledged(mission, key.c_str(), d, true);
                meta->GetMissionMedalCount(mission, d);
                meta->SubmitBestTime(mission, d, 1500 + d, d & 1);
                meta->GetBestTime(mission, d);
                meta->IncrementTimesWonOrLost(mission, d, d & 1);
                meta->AddTotalTime(mission, d, 1.5f);
                meta->MarkSpawnIdKilled(mission, d, key.c_str());
                if (!meta->IsSpawnIdKilled(mission, d, key.c_str())) abort();
                // Loaded while the medal is still set as earned; it is withdrawn only after the
                // queries, at the end of the round.
                MissionInfo info(meta, medals);
                info.Load(map->id, mission, d);
                if (info.goals.size() > 3) abort();
                info.GetMedalName(0);
                info.IsSecretMission();
                meta->SetMedalEarned(mission, key.c_str(), d, false);
            }
        }
    }
    // Earning everything is quadratic in a list's length; long lists are covered by the tests.
    if (small) meta->EarnAllMedals();
    meta->GetMedalCount(0);
    meta->ClearAllMedals();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Start();
    std::string parts[3];
    int part = 0;
    for (size_t i = 0; i < size; ++i) {
        // Only the first two separators split. A later 0xFF belongs to the medal key, and missing
        // separators leave the remaining parts empty.
        if (data[i] == 0xFF && part < 2) {
            ++part;
            continue;
        }
        parts[part] += (char)data[i];
    }
    Put(kSlot, parts[0]);
    Put(kMissions, parts[1]);
    // Released after the file is rewritten and before the first GetDatabase, so no database of an
    // earlier input is used.
    DataManager::ReleaseDatabaseByPath(kMissions);
    ProfileManager::LoadAllProfiles();
    // Even unreadable slot bytes must leave an active profile, which the calls below work on.
    if (!ProfileManager::GetActiveProfile()) abort();
    {
        // The inner scope destroys both objects before the game's own meta state takes over and
        // before the database is released.
        KvornMetaState meta;
        MissionMedals medals;
        Exercise(&meta, &medals, parts[2], parts[1].size() < 4096);
    }
    SetUpMissions(parts[2]);
    DataManager::ReleaseDatabaseByPath(kMissions);
    VQ_FileSystem_DeleteFile(kSlot);
    VQ_FileSystem_DeleteFile(kMissions);
    return 0;
}
