// Sound sets and music groups from arbitrary bytes (split at the first zero byte: the sound
// definitions, on a memory folder, then kvorn/music.xml, in a package folder with a few sound and
// track files): the sets load, fake actors of every set name play each kind of sound, the tracks are
// listed and an unlocked track is picked. Never a crash; every play names a loaded sound.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../../filesystem/fuzz/FuzzFileSystem.h"
#include "actors/Actor.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/CombatServices.h"
#include "audio/vq_sound.h"
#include "data/DataManager.h"
#include "filesystem/FileSystemService.h"
#include "stage/MusicPlaylist.h"
#include "stage/WorldServices.h"

namespace {

// A whole sound record: a played damage sound's length sets when the next one may play.
vq_sound_t g_sound = {};
char g_type;
const char* g_typeName = "";
std::string g_pack;  // the package folder's host path

vq_sound_t* FakeSound(const char*) { return &g_sound; }
const char* FakeTypeName(const ActorType*) { return g_typeName; }
ActorType* FakeType(const char*, int) { return reinterpret_cast<ActorType*>(&g_type); }

int32_t CheckedPlay(Stage*, vq_sound_t* sound, const float*, int32_t, StageObject*, float, float) {
    if (sound != &g_sound) abort();
    return 0;
}

void Start() {
    static bool started = false;
    if (started) return;
    started = true;
    const std::string& cache = fuzzfs::SetUpFileSystems();
    WorldResourceHooks hooks{};
    hooks.get_sound = FakeSound;
    World_SetResourceHooks(&hooks);
    World_SetActorTypeHooks(FakeType, FakeTypeName);
    SoundDefinitions::SetPositionalPlay(CheckedPlay);
    // The sounds and tracks the patterns and the playlist list: loose files of a package folder.
    g_pack = cache.substr(0, cache.size() - strlen("cache")) + "pack/";
    const std::string& pack = g_pack;
    std::filesystem::create_directories(pack + "kvorn");
    for (const char* file :
         {"sfx/a/die-01.wav", "sfx/a/die-01.ogg", "sfx/a/hurt-01.wav", "music/in-game/Night_Drive.ogg",
          "music/in-game/Night_Drive.mp3", "music/in-game/CHANNEL/left.ogg"}) {
        std::filesystem::path path = pack + file;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << "x";
    }
    VQ_FileSystem_AddSearchPath("res://pack/", 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Start();
    const uint8_t* split = (const uint8_t*)memchr(data, 0, size);
    const size_t first = split ? (size_t)(split - data) : size;
    const size_t second = split ? size - first - 1 : 0;
    if (!fuzzfs::WriteMemoryFile("mem://fz/sound_definitions.xml", data, first)) return 0;
    // The playlist reads its groups by their one name, through the package folder.
    std::ofstream(g_pack + "kvorn/music.xml", std::ios::binary | std::ios::trunc)
        .write((const char*)(split ? split + 1 : data), (std::streamsize)second);
    DataManager::ReleaseDatabaseByPath("mem://fz/sound_definitions.xml");
    DataManager::ReleaseDatabaseByPath("kvorn/music.xml");
    SoundDefinitions::Init();
    const int arrays = SoundDefinitions::Load("mem://fz/sound_definitions.xml");
    DMDatabase* database = DataManager::GetDatabase("mem://fz/sound_definitions.xml");
    if (getenv("SOUND_SETS_FUZZ_VERBOSE")) fprintf(stderr, "arrays %d\n", arrays);
    Actor actor;
    actor.type = reinterpret_cast<ActorType*>(&g_type);
    CindervaleActorAttributesData* attributes = new CindervaleActorAttributesData();
    actor.customData = attributes;
    for (int i = 0; i <= arrays && i < 64; ++i) {
        DMArray* array = i < arrays ? database->GetArrayByIndex(i) : nullptr;
        const char* name = array && array->id ? array->id : "";
        // The set by the type's name, then by the collection's.
        for (int pass = 0; pass < 2; ++pass) {
            g_typeName = pass == 0 ? name : "";
            attributes->sound_collection.Set(pass == 0 ? "" : name);
            srand((unsigned)i);
            actor.clock = (float)i;
            SoundDefinitions::FindSetForActor(&actor);
            SoundDefinitions::PlayAlertSound(&actor);
            SoundDefinitions::PlayDeathSound(&actor, i % 2 == 0);
            SoundDefinitions::PlayDamageSound(&actor);
        }
    }
    g_typeName = "";
    actor.customData = nullptr;
    delete attributes;
    nArray<MusicPlaylist::Track*> tracks = MusicPlaylist::ScanTracks();
    if (tracks.Count() != 1) abort();
    MusicPlaylist::DeleteTracks(&tracks);
    MusicPlaylist& playlist = MusicPlaylist::Get();
    playlist.Refresh();
    playlist.PlayRandomTrack();
    playlist.PlayRandomUnlockedTrack("metagame");
    playlist.BuildCaptionText();
    playlist.Clear();
    SoundDefinitions::Reset();
    return 0;
}
