// The actors' sound sets and the timed looping sounds (CombatServices.h).
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "actors/Actor.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/CombatServices.h"
#include "audio/AudioManager.h"
#include "audio/vq_sound.h"
#include "core/CoreServices.h"
#include "core/Log.h"
#include "data/DataManager.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/VirtualPath.h"
#include "script/ScriptPaths.h"
#include "stage/Stage.h"
#include "stage/WorldServices.h"

namespace SoundDefinitions {
namespace {

const char kDefinitionsFile[] = "sound_definitions.xml";
// A restarted sound plays at the actor; loops play without one.
const int32_t kActorSoundKind = 1;
const int32_t kLoopSoundKind = 5;
const float kLoopFadeOut = 0.3f;

struct TimedLoop {
    vq_sound_t* sound;
    int32_t channel;
    float position[3];
    float time_left;
    float since_start;
};

nArray<SoundSet*> g_sets;
// The sets ordered by their name's hash (rebuilt by Load): a look-up is a binary search.
std::vector<SoundSet*> g_byHash;
nArray<TimedLoop> g_loops;
bool g_loaded = false;
PositionalPlay g_play = nullptr;
std::atomic<bool> g_badDurationReported{false}, g_nullLoopReported{false}, g_badPositionReported{false};

void ReportOnce(std::atomic<bool>* reported, const char* text) {
    if (!reported->exchange(true)) VQ_Log(1, "%s", text);
}

int32_t Play(Stage* stage, vq_sound_t* sound, const float position[3], int32_t kind, StageObject* source) {
    if (g_play) return g_play(stage, sound, position, kind, source, 1.0f, 1.0f);
    return stage ? stage->PlaySoundAtPosition(sound, position, kind, source, 1.0f, 1.0f) : 0;
}

void DeleteSets() {
    g_byHash.clear();
    for (int i = 0; i < g_sets.Count(); ++i) delete g_sets[i];
    g_sets.Clear();
}

// The sets live until the next Load or the program's end (declared after the lists it empties,
// so it goes first).
struct SetsAtExit {
    ~SetsAtExit() { DeleteSets(); }
} g_setsAtExit;

uint32_t NameHash(const char* name) {
    uint32_t h = 0;
    for (const unsigned char* c = (const unsigned char*)name; *c; ++c) h = *c + 37u * h;
    return h;
}

// The set of that name among the loaded ones (while loading, the hash index is not built yet).
SoundSet* FindLoadedSet(const char* name) {
    if (!name || !*name) return nullptr;
    for (int i = 0; i < g_sets.Count(); ++i)
        if (g_sets[i]->name == name) return g_sets[i];
    return nullptr;
}

void BuildHashIndex() {
    g_byHash.assign(&g_sets[0], &g_sets[0] + g_sets.Count());
    std::sort(g_byHash.begin(), g_byHash.end(),
              [](const SoundSet* a, const SoundSet* b) { return a->name_hash < b->name_hash; });
}

// Every damage, alert and death of every actor looks its set up: by the hash, then the text.
SoundSet* FindSet(const char* name) {
    if (!name || !*name) return nullptr;
    const uint32_t hash = NameHash(name);
    auto at = std::lower_bound(g_byHash.begin(), g_byHash.end(), hash,
                               [](const SoundSet* set, uint32_t h) { return set->name_hash < h; });
    for (; at != g_byHash.end() && (*at)->name_hash == hash; ++at)
        if ((*at)->name == name) return *at;
    return nullptr;
}

const SoundSet* FindSetFor(const Actor* actor, const CindervaleActorAttributesData* attributes) {
    if (!actor || !actor->type) return nullptr;
    if (const SoundSet* set = FindSet(World_GetActorTypeName(actor->type))) return set;
    return attributes ? FindSet(attributes->sound_collection.Get()) : nullptr;
}

// The list a node's id names by its beginning; "death_gibbed" is tried before "death".
nArray<vq_sound_t*>* ListForId(SoundSet* set, const char* id) {
    if (!id) return nullptr;
    if (strncmp(id, "death_gibbed", 12) == 0) return &set->death_gibbed;
    if (strncmp(id, "death", 5) == 0) return &set->death;
    if (strncmp(id, "damage", 6) == 0) return &set->damage;
    if (strncmp(id, "alert", 5) == 0) return &set->alert;
    return nullptr;
}

// The sound name of a listed file: its path without the extension (the last '.' after the last
// '/').
nString SoundName(const char* path) {
    nString name(path);
    const char* slash = strrchr(path, '/');
    const char* dot = strrchr(slash ? slash : path, '.');
    if (dot) {
        nString cut;
        cut.Format("%.*s", (int)(dot - path), path);
        return cut;
    }
    return name;
}

bool Contains(const nArray<vq_sound_t*>& list, const vq_sound_t* sound) {
    for (int i = 0; i < list.Count(); ++i)
        if (list[i] == sound) return true;
    return false;
}

bool IsSoundFile(const char* path) {
    const char* dot = strrchr(path, '.');
    return dot && !strchr(dot, '/') &&
           (strcmp(dot, ".wav") == 0 || strcmp(dot, ".ogg") == 0 || strcmp(dot, ".mp3") == 0);
}

// Every sound file of the pattern's directory whose path holds the fragment after the pattern's last
// '/': got from the cache and appended to the list (or only got, without a list). One entry per
// sound name, so a sound shipped in two formats is not twice as likely. A pattern naming a folder
// (nothing after its last '/') or matching no sound file is skipped with one report.
void AddPatternSounds(const char* pattern, nArray<vq_sound_t*>* list) {
    if (!pattern || !*pattern) return;
    // Mods override the file: a pattern must not make the game fetch from another machine.
    if (VQS_NamesNetworkScheme(pattern)) {
        VQ_Log(1, "Sound pattern '%s' refused.", pattern);
        return;
    }
    const char* slash = strrchr(pattern, '/');
    const char* fragment = slash ? slash + 1 : pattern;
    if (!*fragment) {
        VQ_Log(1, "Sound pattern '%.200s' names a folder, not sound files; skipped.", pattern);
        return;
    }
    // The listing names its files after the folder as given: with its '/'.
    nString directory = slash ? PathGetDirectory(pattern) : nString("");
    if (!directory.IsEmpty()) directory.Append("/");
    vq_string_list_t* files = VQ_FileSystem_FindFiles(directory.Get(), "*.*", 0);
    int matched = 0;
    for (int i = 0; files && i < files->count; ++i) {
        const char* path = files->items[i];
        if (!path || !strstr(path, fragment) || !IsSoundFile(path)) continue;
        ++matched;
        vq_sound_t* sound = World_GetSound(SoundName(path).Get());
        if (sound && list && !Contains(*list, sound)) list->Add(sound);
    }
    if (files) VQ_FreeStringList(files);
    if (matched == 0) VQ_Log(1, "Sound pattern '%.200s' matches no sound file; skipped.", pattern);
}

vq_sound_t* PickRandom(const nArray<vq_sound_t*>& list) {
    if (list.Count() == 0) return nullptr;
    return list[rand() % list.Count()];
}

bool PositionOf(Actor* actor, float out[3]) {
    actor->GetWorldPosition(out);
    if (isfinite(out[0]) && isfinite(out[1]) && isfinite(out[2])) return true;
    ReportOnce(&g_badPositionReported, "SoundDefinitions: an actor at a position that is not a number plays no sound.");
    return false;
}

int32_t PlayFromList(Actor* actor, const nArray<vq_sound_t*>& list, vq_sound_t** played) {
    vq_sound_t* sound = PickRandom(list);
    if (played) *played = sound;
    float at[3];
    if (!sound || !PositionOf(actor, at)) return 0;
    return Play(actor->stage, sound, at, kActorSoundKind, actor);
}

}  // namespace

int Init() {
    int arrays = Load(kDefinitionsFile);
    g_loaded = true;
    return arrays;
}

int Load(const char* path) {
    DeleteSets();
    DMDatabase* database = path ? DataManager::GetDatabase(path) : nullptr;
    if (!database) return 0;
    const int arrays = database->GetNumberOfArrays();
    for (int a = 0; a < arrays; ++a) {
        DMArray* array = database->GetArrayByIndex(a);
        if (!array) continue;
        SoundSet lists;
        for (int n = 0; n < array->GetNumberOfNodes(); ++n) {
            DMNode* node = array->GetNodeByIndex(n);
            if (node) AddPatternSounds(node->GetValue("file"), ListForId(&lists, node->id));
        }
        if (!array->id || !*array->id) continue;
        SoundSet* set = FindLoadedSet(array->id);
        if (!set) {
            set = new SoundSet();
            set->name.Set(array->id);
            set->name_hash = NameHash(array->id);
            g_sets.Add(set);
        }
        // A later array of the same id replaces the lists of the earlier one.
        set->death = lists.death;
        set->death_gibbed = lists.death_gibbed;
        set->damage = lists.damage;
        set->alert = lists.alert;
    }
    if (g_sets.Count() > 0) BuildHashIndex();
    return arrays;
}

const SoundSet* FindSetForActor(const Actor* actor) {
    return actor && actor->type ? FindSetFor(actor, CindervaleActorAttributesData::Of(actor)) : nullptr;
}

int32_t PlayAlertSound(Actor* actor) {
    const SoundSet* set = g_loaded ? FindSetForActor(actor) : nullptr;
    return set ? PlayFromList(actor, set->alert, nullptr) : 0;
}

int32_t PlayDeathSound(Actor* actor, bool gibbed) {
    const SoundSet* set = g_loaded ? FindSetForActor(actor) : nullptr;
    if (!set) return 0;
    return PlayFromList(actor, gibbed && set->death_gibbed.Count() > 0 ? set->death_gibbed : set->death, nullptr);
}

int32_t PlayDamageSound(Actor* actor) {
    CindervaleActorAttributesData* attributes = g_loaded ? CindervaleActorAttributesData::Of(actor) : nullptr;
    if (!attributes || !(actor->clock >= attributes->next_damage_sound_time)) return 0;
    const SoundSet* set = FindSetFor(actor, attributes);
    if (!set || set->damage.Count() == 0) return 0;
    vq_sound_t* sound = nullptr;
    int32_t channel = PlayFromList(actor, set->damage, &sound);
    if (sound) attributes->next_damage_sound_time = actor->clock + 1.25f * sound->length;
    return channel;
}

void AddTimedLoop(vq_sound_t* sound, float x, float y, float z, float duration) {
    if (!sound) {
        ReportOnce(&g_nullLoopReported, "SoundDefinitions: a timed loop without a sound is not added.");
        return;
    }
    // A NaN duration never falls below 0: the loop would restart for ever.
    if (!isfinite(duration) || duration < 0.0f) {
        ReportOnce(&g_badDurationReported,
                   "SoundDefinitions: a timed loop whose duration is negative or not a number is not added.");
        return;
    }
    TimedLoop loop = {sound, 0, {x, y, z}, duration, 0.0f};
    g_loops.Add(loop);
}

void UpdateTimedLoops(float seconds) {
    for (int i = g_loops.Count() - 1; i >= 0; --i) {
        TimedLoop& loop = g_loops[i];
        loop.since_start += seconds;
        loop.time_left -= seconds;
        // A loop whose time ran out fades; it is not started again for the update it ends in.
        if (loop.time_left < 0.0f) {
            AudioManager::StopChannel(loop.channel, kLoopFadeOut);
            g_loops.RemoveAt(i);
            continue;
        }
        // A sound without length (not loaded) plays once instead of every update.
        const bool ended = loop.sound->length > 0.0f && loop.since_start > loop.sound->length;
        if (loop.channel == 0 || ended) {
            loop.since_start = 0.0f;
            loop.channel = Play(Stage::Get(), loop.sound, loop.position, kLoopSoundKind, nullptr);
        }
    }
}

void StopTimedLoops() {
    for (int i = 0; i < g_loops.Count(); ++i) AudioManager::StopChannel(g_loops[i].channel, kLoopFadeOut);
    g_loops.Clear();
}

int GetTimedLoopCount() { return g_loops.Count(); }

vq_sound_t* GetTimedLoopSound(int index) {
    return index >= 0 && index < g_loops.Count() ? g_loops[index].sound : nullptr;
}

void SetPositionalPlay(PositionalPlay play) { g_play = play; }

void Reset() {
    DeleteSets();
    g_loops.Clear();
    g_loaded = false;
}

}  // namespace SoundDefinitions
