/*
 * Turns an XML database of surface materials into a list of objects and, when one actor strikes
 * another, plays the matching sound, decal and particle burst. Loading runs in two passes: the
 * first creates the materials in s_materials, the second resolves each reaction's name to a
 * pointer into that same list. At impact time SpawnImpact takes the struck side's material, finds
 * its reaction to the mover's material by comparing pointers, and starts the effects. The decal
 * and bitmap helpers at the top do not use the list and can be called without any material loaded.
 */
#include "actors/PhysicsMaterial.h"

#include <math.h>

#include <cmath>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>

#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "core/CoreServices.h"
#include "core/Log.h"
#include "core/vq_api.h"
#include "data/DataManager.h"
#include "stage/Stage.h"
#include "stage/StageObjectPools.h"
#include "stage/WorldServices.h"

const char* const PhysicsMaterial::kFileName = "physics-materials.xml";

namespace {

// Owns the materials from LoadFromDatabase until DeleteAll. The order is load order, which decides
// which of two equal ids Get returns.
nArray<PhysicsMaterial*> s_materials;

// Scales v to length 1, so (3, 0, 4) becomes (0.6, 0, 0.8). A zero vector is left as it is, which
// avoids a division by zero.
void Normalize(float v[3]) {
    float l = sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (l > 0.0f) {
        for (int i = 0; i < 3; ++i) v[i] /= l;
    }
}

void ReserveForOneMore() {
    // First allocation 32, then doubling (at least count + 1).
    int count = s_materials.Count();
    if (count < s_materials.Capacity()) return;
    // A full list of 32 grows to 64, then to 128. Zero is handled apart because doubling it would
    // give no room.
    int grown = count == 0 ? 32 : count * 2;
    if (grown < count + 1) grown = count + 1;
    s_materials.SetCapacity(grown);
}

// Each pointer on the way to the audio service is tested before it is followed. World_GetSound is
// used only when the service has no loader; a null from the loader itself is returned as the
// answer.
vq_sound_t* LoadImpactSound(const char* name) {
    if (vq && vq->audio && vq->audio->LoadSound) return vq->audio->LoadSound(name);
    return World_GetSound(name);
}

}  // namespace

vq_bitmap_t* LoadImpactDecalBitmap(const char* name) {
    if (vq && vq->graphics && vq->graphics->LoadBitmap) return vq->graphics->LoadBitmap(name, 4);
    return World_GetBitmap(name);
}

// A null bitmap or a graphics service without ReleaseBitmap makes this do nothing, so the result
// of a failed load may be passed in.
void ReleaseImpactDecalBitmap(vq_bitmap_t* bitmap) {
    if (bitmap && vq && vq->graphics && vq->graphics->ReleaseBitmap) vq->graphics->ReleaseBitmap(bitmap);
}

bool AttachImpactDecal(Actor* struck, const nArray<vq_bitmap_t*>& bitmaps, const float contact[3], const float n[3]) {
    if (!struck || !contact || !n || bitmaps.Count() == 0) return false;
    // A contact at no real place or along no usable direction would give a decal of NaN corners.
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(contact[i]) || !std::isfinite(n[i])) return false;
    }
    const float length = sqrtf(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // The normal is only measured here, not rescaled. The negated comparison also rejects NaN, and
    // the second test catches finite components whose squares overflow, such as 1e30.
    if (!(length >= 1e-6f) || !std::isfinite(length)) return false;
    // Taken from the pool only after the arguments have passed, so a rejected contact uses up no
    // decal.
    StageGroundDecal* decal = static_cast<StageGroundDecal*>(StageObjectPools::Get(STAGE_OBJECT_GROUND_DECAL));
    if (!decal) return false;
    vq_bitmap_t* bitmap = bitmaps[rand() % bitmaps.Count()];
    // The hit in the struck actor's own space: its inverse world matrix applied to the point, and
    // its rotation to the reversed normal and tangent.
    const float* m = struck->transform.node.inverse_world_matrix;
    float t[3];
    // The tolerance treats a z part between 0.99 and 1.01 in size as vertical, which presumes a
    // normal of about unit length. For n = (0, 0, 1) the tangent is (0, 1, 0).
    if (fabsf(fabsf(n[2]) - 1.0f) <= 0.01f) {
        // A vertical normal, up or down: n x (1, 0, 0) (the other rule's tangent would be zero).
        t[0] = 0.0f;
        t[1] = n[2];
        t[2] = -n[1];
    } else {
        // n x (0, 0, -1).
        t[0] = -n[1];
        t[1] = n[0];
        t[2] = 0.0f;
    }
    float p[3], normal[3], tangent[3];
    for (int r = 0; r < 3; ++r) {
        // The matrix is read as rows of four with the translation in the fourth column. The point
        // needs that column; the two directions below leave it out, since moving an actor must not
        // change them.
        p[r] = m[r * 4] * contact[0] + m[r * 4 + 1] * contact[1] + m[r * 4 + 2] * contact[2] + m[r * 4 + 3];
        normal[r] = -(m[r * 4] * n[0] + m[r * 4 + 1] * n[1] + m[r * 4 + 2] * n[2]);
        tangent[r] = -(m[r * 4] * t[0] + m[r * 4 + 1] * t[1] + m[r * 4 + 2] * t[2]);
    }
    // A struck actor of no scale would divide by zero: it keeps the decal's own size.
    float scale = struck->transform.node.scale;
    // An actor of scale 2 gives 0.5, so the mark does not grow with the actor it is attached to.
    float size = scale > 0.0f ? 1.0f / scale : 1.0f;
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    decal->holder = struck;
    decal->SetupImpactDecal(bitmap, p, normal, tangent, white, true, size);
    struck->AttachDecal(decal);
    return true;
}

void PhysicsMaterial::LoadAll() {
    DMDatabase* database = DataManager::GetDatabase(kFileName);
    if (!database) return;
    // Both passes read the database's arrays, so it may be released only once this returns.
    LoadFromDatabase(database);
    // Read once: the cache need not keep it.
    DataManager::ReleaseDatabase(database);
}

// Appends to the list without clearing it, so loading twice keeps the earlier materials, and Get
// goes on finding those first.
void PhysicsMaterial::LoadFromDatabase(DMDatabase* database) {
    int arrays = database->GetNumberOfArrays();
    // A missing or unreadable file reads as an empty database.
    if (arrays == 0) VQ_Popup(1, "No physics materials in %s.", kFileName);
    // Runs parallel to the database's arrays: made[i] belongs to array i.
    nArray<PhysicsMaterial*> made;
    for (int i = 0; i < arrays && !VQ_IsShutdownRequested(); ++i) {
        DMArray* array = database->GetArrayByIndex(i);
        if (!array || !array->id || !*array->id) {
            VQ_Popup(1, "Array #%d is missing id in %s.", i, kFileName);
            // The null holds the place of the skipped array. With arrays A, one without id, and B,
            // index 2 still pairs B with its own nodes.
            made.Add(nullptr);
            continue;
        }
        PhysicsMaterial* material = new PhysicsMaterial();
        material->id = array->id;
        ReserveForOneMore();
        s_materials.Add(material);
        made.Add(material);
    }
    for (int i = 0; i < made.Count() && !VQ_IsShutdownRequested(); ++i) {
        // Uses the stored pointer instead of looking the id up, because with a repeated id Get
        // would return the first material for both arrays.
        if (made[i]) LoadReactions(made[i], database->GetArrayByIndex(i));
    }
}

PhysicsMaterial* PhysicsMaterial::Get(const char* id) {
    if (!id) return nullptr;
    for (int i = 0; i < s_materials.Count(); ++i) {
        if (strcmp(s_materials[i]->id.Get(), id) == 0) return s_materials[i];
    }
    return nullptr;
}

int PhysicsMaterial::GetCount() { return s_materials.Count(); }

PhysicsMaterial* PhysicsMaterial::GetByIndex(int index) {
    return index >= 0 && index < s_materials.Count() ? s_materials[index] : nullptr;
}

// A material holds its reactions as plain pointers, so they are deleted before it. Pointers
// obtained from Get, GetByIndex or FindReaction are dead afterwards.
void PhysicsMaterial::DeleteAll() {
    for (int i = 0; i < s_materials.Count(); ++i) {
        PhysicsMaterial* material = s_materials[i];
        for (int r = 0; r < material->reactions.Count(); ++r) delete material->reactions[r];
        delete material;
    }
    s_materials.Clear();
}

// Each node's id names the striking material. It must already be in the list, otherwise the node
// is reported and skipped while the rest still load.
void PhysicsMaterial::LoadReactions(PhysicsMaterial* material, DMArray* array) {
    if (!material || !array) return;
    for (int n = 0; n < array->GetNumberOfNodes(); ++n) {
        DMNode* node = array->GetNodeByIndex(n);
        if (!node) continue;
        PhysicsMaterial* other = Get(node->id);
        if (!other) {
            VQ_Popup(1, "Unknown material id '%s' reaction in material '%s'. Not loading.", node->id ? node->id : "",
                     array->id ? array->id : "");
            continue;
        }
        PhysicsMaterialReaction* reaction = new PhysicsMaterialReaction();
        reaction->other = other;
        reaction->hit_effect = nullptr;
        if (const char* effect = node->GetValue("hit_effect")) reaction->hit_effect = World_GetParticleEffect(effect);
        char key[32];
        // Reads decal_0 to decal_7 and sound_0 to sound_7. Gaps and failed loads are left out:
        // with only decal_0 and decal_3 present the list has two entries and no null, so a random
        // pick needs no check.
        for (int j = 0; j < PhysicsMaterialReaction::kMaxEntries; ++j) {
            snprintf(key, sizeof key, "decal_%d", j);
            if (const char* name = node->GetValue(key)) {
                if (vq_bitmap_t* bitmap = LoadImpactDecalBitmap(name)) reaction->decals.Add(bitmap);
            }
            snprintf(key, sizeof key, "sound_%d", j);
            if (const char* name = node->GetValue(key)) {
                if (vq_sound_t* sound = LoadImpactSound(name)) reaction->sounds.Add(sound);
            }
        }
        material->reactions.Add(reaction);
    }
}

// LoadReactions stores no reaction with a null material, so a striking actor type without a
// material finds nothing here.
const PhysicsMaterialReaction* PhysicsMaterial::FindReaction(const PhysicsMaterial* other) const {
    for (int i = 0; i < reactions.Count(); ++i) {
        if (reactions[i]->other == other) return reactions[i];
    }
    return nullptr;
}

// The three effects are independent: a missing stage drops the sound and burst but not the decal,
// and a decal that cannot be attached does not stop the burst.
void PhysicsMaterial::SpawnImpact(PhysicsMaterial* material, Actor* struckActor, Actor* movingActor,
                                  const float velocity[3], const float contactPoint[3], const float contactNormal[3]) {
    if (!material || !struckActor || !movingActor || !movingActor->type) return;
    const PhysicsMaterialReaction* reaction = material->FindReaction(movingActor->type->physicsMaterial);
    if (!reaction) return;
    Stage* stage = Stage::Get();
    if (reaction->sounds.Count() > 0 && stage) {
        vq_sound_t* sound = reaction->sounds[rand() % reaction->sounds.Count()];
        stage->PlaySoundAtPosition(sound, contactPoint, 2, movingActor, 1.0f, 1.0f);
    }
    if (reaction->decals.Count() > 0 && EngineSettings::GetBool("leave_actor_decals")) {
        AttachImpactDecal(struckActor, reaction->decals, contactPoint, contactNormal);
    }
    if (reaction->hit_effect && stage) {
        // The burst follows the bounce: the incoming direction mirrored at the surface.
        float d[3] = {velocity[0], velocity[1], velocity[2]};
        Normalize(d);
        const float* n = contactNormal;
        // With d = (0.6, -0.8, 0) and n = (0, 1, 0), dn is -0.8 and the mirrored direction is
        // (0.6, 0.8, 0). The formula needs a normal of unit length.
        float dn = n[0] * d[0] + n[1] * d[1] + n[2] * d[2];
        float r[3] = {d[0] - 2.0f * dn * n[0], d[1] - 2.0f * dn * n[1], d[2] - 2.0f * dn * n[2]};
        Normalize(r);
        // Half the heading in the x-y plane, as a quaternion about z needs; the z part of the
        // bounce is ignored. For (0.6, 0.8, 0) the heading is 0.927, giving cos 0.894 and sin
        // 0.447. A zero velocity gives heading 0, hence no turn.
        float half = 0.5f * atan2f(r[1], r[0]);
        ParticleEffectSpawnParameters record = {&stage->particles,
                                                {contactPoint[0], contactPoint[1], contactPoint[2]},
                                                {cosf(half), 0.0f, 0.0f, sinf(half)},
                                                1.0f,
                                                1.0f,
                                                nullptr,
                                                true,
                                                0.0f};
        ParticleEffectLibrary::SpawnEffectWithParameters(reaction->hit_effect, record);
    }
}
