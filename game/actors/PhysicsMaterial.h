#pragma once
// What a surface is made of and how it reacts when an actor of another material strikes it:
// impact sounds, decals left on it and a particle burst. All materials come from
// "physics-materials.xml", read once while the game is initialised; afterwards the list is only
// read (loading threads and the main thread) and kept until the program exits.
#include "core/nArray.h"
#include "core/nString.h"

class Actor;
class DMArray;
class DMDatabase;
class ParticleEffect;
struct vq_bitmap_t;
struct vq_sound_t;

class PhysicsMaterial;

// Impact marks on actors, shared by the material reactions and the walls' damage decals.
// A decal bitmap through the graphics service (cache mode 4), null when it does not load.
vq_bitmap_t* LoadImpactDecalBitmap(const char* name);
void ReleaseImpactDecalBitmap(vq_bitmap_t* bitmap);
// Takes a free ground decal, picks one of the bitmaps (rand() mod count), sets it up at the world
// contact point facing against the contact normal in the struck actor's own space and attaches it
// to the actor. False, with nothing taken, when no decal is free, the list is empty or the normal
// has no direction.
bool AttachImpactDecal(Actor* struck, const nArray<vq_bitmap_t*>& bitmaps, const float contact[3],
                       const float normal[3]);

struct PhysicsMaterialReaction {
    static const int kMaxEntries = 8;
    PhysicsMaterial* other;  // the striking actor's material
    ParticleEffect* hit_effect;
    nArray<vq_bitmap_t*> decals;
    nArray<vq_sound_t*> sounds;
};

class PhysicsMaterial {
public:
    static const char* const kFileName;

    // Reads the file: one material per array with an id, then every array's reactions (so a
    // reaction may name a material further down). Reports arrays without ids and unknown names.
    static void LoadAll();
    // The same from a database already read (tools and fuzzing).
    static void LoadFromDatabase(DMDatabase* database);
    // The first material with the id (byte comparison); null for a null id or no match.
    static PhysicsMaterial* Get(const char* id);
    static int GetCount();
    static PhysicsMaterial* GetByIndex(int index);
    // Frees every material (tests, tools and the game's shutdown).
    static void DeleteAll();

    static void LoadReactions(PhysicsMaterial* material, DMArray* array);
    // Plays the reaction of `material` (the struck actor's) to the moving actor's material.
    static void SpawnImpact(PhysicsMaterial* material, Actor* struckActor, Actor* movingActor, const float velocity[3],
                            const float contactPoint[3], const float contactNormal[3]);

    // The first reaction to the other material, or null.
    const PhysicsMaterialReaction* FindReaction(const PhysicsMaterial* other) const;

    nString id;
    nArray<PhysicsMaterialReaction*> reactions;
};
