#pragma once
// One effect file: its name and a list of components per detail level (DEFAULT, MEDIUM, LOW).
// Spawning emits the list of the current level or of the nearest more detailed one that exists.
#include <cstdint>

#include "core/nArray.h"
#include "core/nString.h"
#include "data/DataManager.h"
#include "stage/ParticleSystem.h"

class ParticleEffectComponent;

typedef nArray<ParticleEffectComponent*> ParticleComponentList;

class ParticleEffect {
public:
    explicit ParticleEffect(const char* name);
    ~ParticleEffect();

    // Lists from a database's arrays; bad detail levels and parameters are reported and skipped.
    void LoadFromDatabase(const DMDatabase* database);
    // Every particle system cleared (live particles share the components' curves), then the lists
    // read again from the file.
    void Reload();
    void FreeComponents();
    // A DEFAULT list of one component with every default (other lists unchanged).
    void InitEmpty();
    // True when the file was written (the database's write result).
    bool Save(const char* path) const;
    // An empty list for the level, filled from the DEFAULT array of the file as last saved when
    // the effect has a DEFAULT list.
    void CreateDetailLevelFromDefault(int32_t level);
    // Deletes the list of a level 0 to 2 (particle systems cleared first).
    void RemoveDetailLevel(int32_t level);

    // Emits the chosen list with the record.
    void Spawn(const ParticleEffectSpawnParameters& record);
    void SpawnAt(ParticleSystem* system, const float position[3], const float angles[3], const float* delay,
                 void* owner, bool playSound);
    // The live particles of every class when spawned every interval (DEFAULT list only).
    void EstimateParticleCounts(const float* interval, int32_t counts[4]) const;
    // Adds the estimate to counts, following follow-up effects at most to a fixed depth.
    void AddParticleCounts(int32_t counts[4], float interval, int depth) const;
    // The list spawning uses at the library's current detail level, or null.
    ParticleComponentList* GetSpawnList() const;
    // The spawn rotation of three angles (x, y, z): qx(-a0) qy(-a1) qz(a2) as w, x, y, z.
    static void AnglesToQuaternion(const float angles[3], float q[4]);

    nString name;
    ParticleComponentList* lists[3];

private:
    ParticleEffect(const ParticleEffect&) = delete;
    ParticleEffect& operator=(const ParticleEffect&) = delete;
    void LoadComponents(ParticleComponentList* list, const DMDatabase* database, const DMArray* array);
};

// Level names as effect files spell them, and back (-1 for any other text).
const char* ParticleDetailLevelName(int32_t level);
int32_t ParticleDetailLevelFromName(const char* name);

// Particle systems with pools: cleared before components that their particles may use go away.
void Particles_RegisterSystem(ParticleSystem* system);
void Particles_UnregisterSystem(ParticleSystem* system);
void Particles_ClearAllSystems();
