// The game rules' start-up on data from the input: the settings file, the friend groups and the
// role list go through CindervaleGame::Init, then a few rules that read them (players, modes,
// credits, sound tuning).
//
// Input: game_settings.xml's bytes, the byte 0xFF, friend-groups.xml's bytes, 0xFF, then
// roles/roles.xml's bytes. A missing part is a missing file.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "../../script/LuaTestSupport.h"
#include "../FrameworkTestSupport.h"
#include "actors/ActorType.h"
#include "actors/FriendGroup.h"
#include "core/EngineFlags.h"
#include "data/DataManager.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "framework/CindervaleGame.h"
#include "framework/GameSettings.h"
#include "framework/ProfileManager.h"

namespace {

std::string g_root;

void Start() {
    static bool started = false;
    if (started) return;
    started = true;
    char user[] = "/tmp/vqrulesfuzz-user-XXXXXX";
    char data[] = "/tmp/vqrulesfuzz-data-XXXXXX";
    if (!mkdtemp(user) || !mkdtemp(data)) abort();
    g_root = data;
    std::string folder = user;
    fwtest::StartFresh();
    VQFileSystem::Initialize(g_root.c_str());
    VQ_FileSystem_AddSearchPath("res://", 0);
    fwtest::StartIn(folder);
    fwtest::StartManagers("");
    ProfileManager::SetActiveProfile(ProfileManager::CreateProfileAtIndex(0));
    ActorType::InstallResourceHooks();
    atexit([] {
        fwtest::Finish();
        std::string command = "rm -rf '" + g_root + "'";
        if (system(command.c_str()) != 0) return;
    });
    VQI_SetVerbosity(3);  // the reports of broken input would fill the console
}

void Put(const char* path, const std::string& bytes) {
    DataManager::ReleaseDatabaseByPath(path);
    std::string full = std::string("res://") + path;
    VQ_FileSystem_DeleteFile(full.c_str());
    if (bytes.empty()) return;
    vq_file_t* file = VQ_FileSystem_OpenFile(full.c_str(), "w");
    if (!file) return;
    VQ_FileSystem_WriteFile(bytes.data(), (uint32_t)bytes.size(), file);
    VQ_FileSystem_CloseFile(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Start();
    std::vector<std::string> parts = fwtest::SplitFuzzInput(data, size, 3);

    GameSettings::ResetForTests();
    GameSettings::SetFolder("res://");
    Put("game_settings.xml", parts[0]);
    Put("friend-groups.xml", parts[1]);
    Put("roles/roles.xml", parts[2]);
    FriendGroup::DeleteAll();
    FriendGroup::LoadAll();
    {
        CindervaleGame game;
        game.Init();
        game.SetupPlayers(2);
        game.SetGameMode(1);
        game.AddCredits(-50);
        game.AddCredits(2147483647);
        game.ResetLevelState();
        if (!(game.sound_fade_exponent == game.sound_fade_exponent)) abort();  // never NaN
        // A player holding a role across the reload takes it again from the new list.
        if (game.GetNumPlayers() > 0) game.GetPlayer(0)->role = RoleList::Game().GetRole(0);
        game.ReloadGameData();
        if (game.GetNumPlayers() > 0 && game.GetPlayer(0)->role &&
            game.GetPlayer(0)->role != RoleList::Game().FindRole(game.GetPlayer(0)->role->id.c_str()))
            abort();
        for (int i = 0; i < RoleList::Game().Count(); ++i) {
            const RoleDefinition* role = RoleList::Game().GetRole(i);
            for (const std::vector<float>* values : {&role->health, &role->damage, &role->speed})
                for (float value : *values)
                    if (!(value >= 0.0f && value <= 100.0f)) abort();
        }
        game.SetupPlayers(0);
    }
    RoleList::Game().Clear();
    FriendGroup::DeleteAll();
    ActorType::DeleteAll();
    GameSettings::ResetForTests();
    return 0;
}
