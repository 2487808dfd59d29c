// Effect files: loading, saving, detail levels, spawning with fallback and the estimate.
#include "particles/ParticleEffect.h"

#include <cmath>
#include <cstring>
#include <mutex>

#include "core/Log.h"
#include "particles/ModelParticleBatcher.h"
#include "particles/ParticleDraw.h"
#include "particles/ParticleEffectComponent.h"
#include "particles/ParticleEffectLibrary.h"
#include "stage/EffectAngles.h"

namespace {

// The position of a name is its level number and its index in ParticleEffect::lists. Loading,
// saving and both name lookups rely on this order.
const char* const kLevelNames[3] = {"DEFAULT", "MEDIUM", "LOW"};

// Systems may outlive static destruction (a stage destroyed at exit): never destroyed.
std::mutex& SystemsLock() {
    static std::mutex* s_lock = new std::mutex();
    return *s_lock;
}

nArray<ParticleSystem*>& Systems() {
    static nArray<ParticleSystem*>* s_systems = new nArray<ParticleSystem*>();
    return *s_systems;
}

// The list owns its components, so they are deleted before it. The caller's pointer is left as it
// was and must be replaced or set to null afterwards.
void DeleteList(ParticleComponentList* list) {
    if (!list) return;
    for (int i = 0; i < list->Count(); ++i) delete (*list)[i];
    delete list;
}

ParticleDeveloperMessageHandler s_developerMessage = nullptr;

void ShowNullBlendMessage(const char* path) {
    if (s_developerMessage)
        s_developerMessage("Particle Effect '%s' has blend_mode NULL!", path);
    else
        VQ_Log(1, "Particle Effect '%s' has blend_mode NULL!", path);
}

}  // namespace

// Passing null sends the messages back to the log.
void Particles_SetDeveloperMessageHandler(ParticleDeveloperMessageHandler handler) { s_developerMessage = handler; }

const char* ParticleDetailLevelName(int32_t level) { return level >= 0 && level < 3 ? kLevelNames[level] : ""; }

// The match is exact, so case and spaces count. A null name skips the loop and gives -1, which
// LoadFromDatabase reports as an invalid level.
int32_t ParticleDetailLevelFromName(const char* name) {
    for (int i = 0; name && i < 3; ++i)
        if (strcmp(name, kLevelNames[i]) == 0) return i;
    return -1;
}

void Particles_RegisterSystem(ParticleSystem* system) {
    std::lock_guard<std::mutex> guard(SystemsLock());
    Systems().Add(system);
}

void Particles_UnregisterSystem(ParticleSystem* system) {
    std::lock_guard<std::mutex> guard(SystemsLock());
    Systems().Remove(system);
}

void Particles_ClearAllSystems() {
    // Batches name materials of models the deleted components may have held.
    Particles_GetStageBatcher()->Clear();
    std::lock_guard<std::mutex> guard(SystemsLock());
    // Each Clear runs with the lock held. The mutex is not recursive, so nothing called from Clear
    // may register, unregister or clear systems again.
    nArray<ParticleSystem*>& systems = Systems();
    for (int i = 0; i < systems.Count(); ++i) systems[i]->Clear();
}

ParticleEffect::ParticleEffect(const char* effectName) : name(effectName) { lists[0] = lists[1] = lists[2] = nullptr; }

ParticleEffect::~ParticleEffect() { FreeComponents(); }

// Pairs are applied in file order on top of the constructor's defaults, so a parameter that the
// file leaves out keeps its default. An unknown key is reported with the list of valid names and
// skipped, and the rest of the node still loads.
void ParticleEffectComponent::LoadFromNode(const DMDatabase* database, const DMNode* node) {
    const char* path = database ? database->GetPath() : "";
    for (int i = 0; node && i < node->pairs.Count(); ++i) {
        const DMValue& pair = node->pairs[i];
        ParticleEffectParameter* parameter = GetParameter(pair.key);
        if (!parameter) {
            nString names = GetParameterNames();
            VQ_Popup(1, "Unknown parameter '%s' in effect '%s'. Parameter can be one of the following: '%s'.",
                     pair.key ? pair.key : "", path, names.Get());
            continue;
        }
        parameter->Parse(pair.value);
    }
    // Checked after all pairs are read, so it sees the final value. Zero is replaced by 2, the
    // same default that CreateCommonParameters sets, and the component stays usable.
    if (blend_mode->value == 0) {
        ShowNullBlendMessage(path);
        blend_mode->value = 2;
    }
}

// Parameters that are not set, or whose text comes out empty, are left out of the file. On the
// next load they take the constructor's defaults.
void ParticleEffectComponent::SaveToNode(DMNode* node) const {
    for (int i = 0; i < parameters.Count(); ++i) {
        if (!parameters[i]->is_set) continue;
        nString text = parameters[i]->Format();
        if (!text.IsEmpty()) node->SetValue(parameters[i]->name, text.Get());
    }
}

void ParticleEffect::LoadComponents(ParticleComponentList* list, const DMDatabase* database, const DMArray* array) {
    for (int i = 0; i < array->GetNumberOfNodes(); ++i) {
        ParticleEffectComponent* component = new ParticleEffectComponent();
        component->LoadFromNode(database, array->GetNodeByIndex(i));
        list->Add(component);
    }
}

void ParticleEffect::LoadFromDatabase(const DMDatabase* database) {
    if (!database) return;
    for (int a = 0; a < database->GetNumberOfArrays(); ++a) {
        const DMArray* array = database->GetArrayByIndex(a);
        // A null array ends the whole load and keeps the lists read so far, while an unknown level
        // name below skips just that array.
        if (!array) {
            VQ_Popup(1, "Unabled to load effect from file '%s'", name.Get());
            return;
        }
        int32_t level = ParticleDetailLevelFromName(array->id);
        if (level < 0) {
            VQ_Popup(1, "Effect file file '%s': invalid detail level '%s'.", name.Get(), array->id ? array->id : "");
            continue;
        }
        // A repeated level replaces the earlier list, which is freed.
        DeleteList(lists[level]);
        lists[level] = new ParticleComponentList();
        LoadComponents(lists[level], database, array);
    }
}

void ParticleEffect::FreeComponents() {
    for (int i = 0; i < 3; ++i) {
        DeleteList(lists[i]);
        lists[i] = nullptr;
    }
}

void ParticleEffect::Reload() {
    Particles_ClearAllSystems();
    FreeComponents();
    DMDatabase* database = DataManager::GetDatabase(name.Get());
    // LoadFromDatabase accepts null, so a file that can't be opened leaves the effect with no
    // lists and Spawn then emits nothing.
    LoadFromDatabase(database);
    if (database) DataManager::ReleaseDatabase(database);
}

void ParticleEffect::InitEmpty() {
    DeleteList(lists[0]);
    lists[0] = new ParticleComponentList();
    lists[0]->Add(new ParticleEffectComponent());
}

bool ParticleEffect::Save(const char* path) const {
    DMDatabase* database = DataManager::CreateDatabase(path);
    if (!database) return false;
    for (int level = 0; level < 3; ++level) {
        // A level without a list gets no array at all, while an empty list gets an empty one. That
        // keeps the fallback in GetSpawnList the same after a reload.
        if (!lists[level]) continue;
        DMArray* array = database->AddArray(kLevelNames[level]);
        for (int i = 0; i < lists[level]->Count(); ++i) (*lists[level])[i]->SaveToNode(array->AddNode(nullptr));
    }
    // The result is taken before the database is released, since it can't be asked for afterwards.
    const bool written = database->Save(path, 0) != 0;
    DataManager::ReleaseDatabase(database);
    return written;
}

void ParticleEffect::CreateDetailLevelFromDefault(int32_t level) {
    // An existing list is never overwritten, so calling this twice for a level does nothing the
    // second time.
    if (level < 0 || level > 2 || lists[level]) return;
    lists[level] = new ParticleComponentList();
    if (!lists[0]) return;
    DMDatabase* database = DataManager::GetDatabase(name.Get());
    const DMArray* array = database ? database->GetArray("DEFAULT") : nullptr;
    // The components are parsed anew from the file instead of being shared with lists[0], because
    // each list deletes its own components.
    if (array) LoadComponents(lists[level], database, array);
    if (database) DataManager::ReleaseDatabase(database);
}

void ParticleEffect::RemoveDetailLevel(int32_t level) {
    if (level < 0 || level > 2) return;
    Particles_ClearAllSystems();
    DeleteList(lists[level]);
    // With the pointer null, GetSpawnList passes over this level and falls back to a lower index.
    lists[level] = nullptr;
}

// Walks from the current level down to 0. At level 2 with only lists 0 and 1 present it returns
// lists[1]. Levels above 2 count as 2, and a negative one gives null.
ParticleComponentList* ParticleEffect::GetSpawnList() const {
    int32_t level = ParticleEffectLibrary::GetDetailLevel();
    if (level > 2) level = 2;
    for (; level >= 0; --level)
        if (lists[level]) return lists[level];
    return nullptr;
}

// All components get the same record, and each one draws its own random values in Emit.
void ParticleEffect::Spawn(const ParticleEffectSpawnParameters& record) {
    ParticleComponentList* list = GetSpawnList();
    for (int i = 0; list && i < list->Count(); ++i) (*list)[i]->Emit(record);
}

void ParticleEffect::AnglesToQuaternion(const float a[3], float q[4]) { EffectAnglesToQuaternion(a, q); }

// Fills a record for a plain spawn. A null delay means 0 and null angles mean no turn, while scale
// and alpha of 1 leave the components' own multipliers unchanged.
void ParticleEffect::SpawnAt(ParticleSystem* system, const float position[3], const float angles[3], const float* delay,
                             void* owner, bool playSound) {
    ParticleEffectSpawnParameters record;
    record.particle_system = system;
    for (int i = 0; i < 3; ++i) record.position[i] = position[i];
    record.owner = owner;
    record.play_sound = playSound;
    record.delay = delay ? *delay : 0.0f;
    record.scale = 1.0f;
    record.alpha = 1.0f;
    static const float kNone[3] = {0.0f, 0.0f, 0.0f};
    AnglesToQuaternion(angles ? angles : kNone, record.rotation);
    Spawn(record);
}

// Works with the component's EstimateParticleCounts as a mutual recursion: depth is passed on
// unchanged here and raised there for each follow-up effect. Only lists[0] is read, so the result
// does not depend on the current detail level.
void ParticleEffect::AddParticleCounts(int32_t counts[4], float interval, int depth) const {
    const ParticleComponentList* list = lists[0];
    for (int i = 0; list && i < list->Count(); ++i) (*list)[i]->EstimateParticleCounts(counts, &interval, depth);
}

void ParticleEffect::EstimateParticleCounts(const float* interval, int32_t counts[4]) const {
    // The entries are indexed by particle class and are added to during the recursion, so they
    // have to start at zero.
    counts[0] = counts[1] = counts[2] = counts[3] = 0;
    AddParticleCounts(counts, interval ? *interval : 0.0f, 0);
}
