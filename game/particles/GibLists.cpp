// Gib lists ("gib-list.xml"), the per-type gib settings read from the GIBS_* arrays, and the death
// effects: the chosen variant's particle effects, its gibs and its replacement model.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "actors/AIHelpers.h"
#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/PhysicsMaterial.h"
#include "core/BlendModes.h"
#include "core/Log.h"
#include "core/MathUtil.h"
#include "data/DataManager.h"
#include "particles/GibParticles.h"
#include "particles/Particle.h"
#include "particles/ParticleCurves.h"
#include "particles/ParticleDraw.h"
#include "render/Model.h"
#include "render/RenderSettings.h"
#include "render/Skeleton.h"
#include "stage/ParticleSystem.h"
#include "stage/Stage.h"
#include "stage/WorldServices.h"

namespace {

const float kPi = 3.14159265358979f;
// Indexed by mode number, so each name must stand at the position of the mode it names.
// LoadActorTypeSettings uses the same number to pick the slot in the settings' variants.
const char* const kModeArrays[GIB_MODE_COUNT] = {"GIBS_NONE",      "GIBS_PARTIAL", "GIBS_FULL",
                                                 "GIBS_EXPLOSION", "GIBS_WALL",    "GIBS_DESTRUCTION"};
// The order the arrays are read in.
const int kReadOrder[GIB_MODE_COUNT] = {GIBS_NONE,      GIBS_PARTIAL,     GIBS_FULL,
                                        GIBS_EXPLOSION, GIBS_DESTRUCTION, GIBS_WALL};
// Applied twice: to the number read from the data, and again in GroupGibCount, because 256 times a
// multiplier above one would pass the limit.
const int kMaxGroupCount = 256;

// The division runs in double because a float cannot hold every 31-bit integer; rounding to float
// comes last.
float U() { return (float)((double)World_VisualRandom() / 2147483648.0); }

// Null while there is no stage, so callers must check before spawning.
ParticleSystem* MainSystem() {
    Stage* stage = Stage::Get();
    return stage ? &stage->particles : nullptr;
}

// The text before the first comma into out (empty when it does not fit); the rest after it, or null.
const char* Field(const char* text, char* out, size_t capacity) {
    // Given "a,b,c" this stores "a" and returns "b,c". A trailing comma returns an empty string
    // rather than null, so callers can tell an empty field from an absent one. A field too long
    // for the buffer is stored empty but still stepped over. The text must not be null and the
    // capacity must be at least 1.
    const char* comma = strchr(text, ',');
    size_t length = comma ? (size_t)(comma - text) : strlen(text);
    if (length >= capacity) length = 0;
    memcpy(out, text, length);
    out[length] = '\0';
    return comma ? comma + 1 : nullptr;
}

// Exact spellings only: "True" and "yes" read as false, and so does a missing value.
bool ReadBoolText(const char* text) {
    return text && (!strcmp(text, "1") || !strcmp(text, "true") || !strcmp(text, "TRUE"));
}

// A bitmap of the DECALS group chosen at random among its keys other than "id"; null for none.
vq_bitmap_t* ChooseDecal(DMDatabase* list, const char* group) {
    if (!list || !group || !*group) return nullptr;
    DMNode* node = list->GetNode("DECALS", group);
    if (!node) return nullptr;
    nArray<const char*> names;
    for (int i = 0; i < node->GetNumberOfValues(); ++i) {
        const DMValue& pair = node->pairs[i];
        if (pair.key && strcmp(pair.key, "id") != 0 && pair.value) names.Add(pair.value);
    }
    // Guards the modulo below against a zero count. A group without candidates also uses up no
    // random number.
    if (names.Count() == 0) return nullptr;
    return World_GetBitmap(names[World_VisualRandom() % names.Count()]);
}

}  // namespace

// The settings own their variants and animations. A slot in deathAnimations can be null, because
// the loader adds whatever LoadFromFile returned; deleting null does nothing.
GibSettings::~GibSettings() {
    for (auto& list : variants)
        for (int i = 0; i < list.Count(); ++i) delete list[i];
    for (int i = 0; i < deathAnimations.Count(); ++i) delete deathAnimations[i];
}

// Ends the life of every pointer that GetSettings and GetList have handed out. Indices start again
// from 0 afterwards, so those kept from before must not be used.
void ParticleGibSystem::Clear() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    for (int i = 0; i < lists_.Count(); ++i) delete lists_[i];
    for (int i = 0; i < settings_.Count(); ++i) delete settings_[i];
    lists_.Clear();
    settings_.Clear();
}

// An index of -1, which the loader returns for a type without gibs, gives null. The lock covers
// the lookup only: the returned settings last until Clear or until the same type is loaded again.
GibSettings* ParticleGibSystem::GetSettings(int index) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return index >= 0 && index < settings_.Count() ? settings_[index] : nullptr;
}

// Takes the lock even when SpawnGibs calls it under SpawnDeathEffects, which already holds it;
// this nesting is why the mutex has to be recursive.
GibList* ParticleGibSystem::GetList(int index) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return index >= 0 && index < lists_.Count() ? lists_[index] : nullptr;
}

int ParticleGibSystem::GetSettingsCount() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return settings_.Count();
}

int ParticleGibSystem::GetGibList(const char* name) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return GetGibListLocked(name);
}

// The caller must hold mutex_. A list is read on first request and then found by name. Lists are
// only appended until Clear, so an index stays valid and variants can store it. A name that is not
// found returns -1 and is not remembered, so the next request looks it up again.
int ParticleGibSystem::GetGibListLocked(const char* name) {
    if (!name || !*name) return -1;
    for (int i = 0; i < lists_.Count(); ++i)
        if (lists_[i]->name == name) return i;
    DMDatabase* database = DataManager::GetDatabase("gib-list.xml");
    DMNode* node = database ? database->GetNode("GIBS", name) : nullptr;
    if (!node) return -1;
    GibList* list = new GibList();
    list->name = name;
    char key[32];
    // Gaps in the numbering are allowed here: a missing or unloadable entry is skipped and the
    // scan goes on to 99. The numbered keys of a type's settings behave differently and end at the
    // first gap.
    for (int i = 0; i <= 99; ++i) {
        snprintf(key, sizeof key, "model_%d", i);
        const char* value = node->GetValue(key);
        if (!value || !*value) continue;
        if (Model* model = ModelManager::GetModel(ModelManager::Get(), value)) list->models.Add(model);
    }
    for (int i = 0; i <= 99; ++i) {
        snprintf(key, sizeof key, "bitmap_%d", i);
        const char* value = node->GetValue(key);
        if (!value) continue;
        // The value reads "name,size,opacity,blend", with everything after the name optional.
        // "chip,2.5" gives size 2.5, opacity 1 and the blend mode that a null name maps to.
        char bitmapName[1023], number[64];
        const char* rest = Field(value, bitmapName, sizeof bitmapName);
        vq_bitmap_t* bitmap = bitmapName[0] ? World_GetBitmap(bitmapName) : nullptr;
        // Must come before the four arrays below are touched, so that a bitmap that cannot be
        // found leaves no half-filled entry.
        if (!bitmap) continue;
        // These defaults hold only for absent fields. An empty one, as in "chip,,0.5", goes
        // through atof and gives a size of 0.
        float size = 1.0f, opacity = 1.0f;
        if (rest) {
            rest = Field(rest, number, sizeof number);
            size = (float)atof(number);
        }
        if (rest) {
            rest = Field(rest, number, sizeof number);
            opacity = (float)atof(number);
        }
        int32_t blend = 1;
        if (rest) {
            Field(rest, number, sizeof number);
            blend = VQ_BlendModeFromString(number);
        } else {
            blend = VQ_BlendModeFromString(nullptr);
        }
        // Bitmaps, sizes, opacities and blends are parallel arrays: SpawnGib picks one index and
        // uses it across them, so they must grow together.
        list->bitmaps.Add(bitmap);
        // atof accepts "nan" and "inf", so the result is checked before it is stored.
        list->sizes.Add(std::isfinite(size) ? size : 1.0f);
        list->opacities.Add(std::isfinite(opacity) ? opacity : 1.0f);
        list->blends.Add(blend);
    }
    // The list is added even if none of its entries could be loaded. Its index is then valid, and
    // SpawnGib simply makes nothing from it.
    lists_.Add(list);
    return lists_.Count() - 1;
}

// Returns the index of the type's settings, or -1 when the type has none of the six arrays.
// Loading a type of the same name again replaces its settings under the same index, so indices
// already stored on actors keep working.
int ParticleGibSystem::LoadActorTypeSettings(ActorType* type, DMDatabase* database) {
    if (!type || !database) return -1;
    bool any = false;
    for (const char* name : kModeArrays) any = any || database->GetArray(name) != nullptr;
    if (!any) return -1;
    // Held to the end, because GetGibListLocked below may append to lists_ and the finished
    // settings go into settings_.
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    GibSettings* settings = new GibSettings();
    settings->typeName = type->name;
    DMNode* custom = database->GetNode("ACTOR", "CUSTOM_DATA");
    const Skeleton* skeleton = type->rendererData.model ? type->rendererData.model->skeleton : nullptr;
    char key[40];
    // Angles run parallel to the animations as far as the file gives them: the first missing
    // angle ends them (a later one would pair with the wrong animation).
    bool anglesEnded = false;
    // Numbering starts at 1 and ends at the first missing file. Without a CUSTOM_DATA node the
    // loop does not run and the type has no death animations.
    for (int i = 1; custom && i <= 99; ++i) {
        snprintf(key, sizeof key, "death_animation_%d", i);
        const char* file = custom->GetValue(key);
        if (!file) break;
        SkeletonAnimation* animation = SkeletonAnimation::LoadFromFile(file);
        if (animation && skeleton) animation->BindToSkeleton(skeleton);
        // Added even when loading failed and the pointer is null. Slot k must stay the animation
        // of "death_animation_(k+1)", which the file matching further down relies on.
        settings->deathAnimations.Add(animation);
        snprintf(key, sizeof key, "death_animation_angle_%d", i);
        // With angles given for animations 1 and 3 only, just the first is kept; animation 2 sets
        // the flag and the third angle is no longer looked up.
        const char* angle = anglesEnded ? nullptr : custom->GetValue(key);
        if (!angle) {
            anglesEnded = true;
            continue;
        }
        char number[64];
        Field(angle, number, sizeof number);
        float value = (float)atof(number);
        settings->deathAnimationAngles.Add(std::isfinite(value) ? value : 0.0f);
    }
    DMDatabase* listFile = DataManager::GetDatabase("gib-list.xml");
    // ChooseDecal draws random numbers while groups are read, so changing this order changes which
    // decals a given random sequence yields.
    for (int mode : kReadOrder) {
        DMArray* array = database->GetArray(kModeArrays[mode]);
        if (!array) continue;
        for (int n = 0; n < array->GetNumberOfNodes(); ++n) {
            DMNode* node = array->GetNodeByIndex(n);
            GibVariant* variant = new GibVariant();
            variant->mode = mode;
            // A group reads "list,bone,count,decal" and only the decal may be left out. The first
            // group that is missing or unusable ends the scan, so later ones are dropped with it.
            for (int i = 1; i <= 99; ++i) {
                snprintf(key, sizeof key, "model_group_%d", i);
                const char* value = node->GetValue(key);
                if (!value) break;
                char listName[1023], bone[1023], count[64], decal[1023];
                const char* rest = Field(value, listName, sizeof listName);
                // Field writes only while there is text left, so the optional parts must start out
                // empty.
                bone[0] = count[0] = decal[0] = '\0';
                if (rest) rest = Field(rest, bone, sizeof bone);
                if (rest) rest = Field(rest, count, sizeof count);
                if (rest) Field(rest, decal, sizeof decal);
                int list = GetGibListLocked(listName);
                // An empty or non-numeric count becomes 0, which ends the groups below. Numbers
                // too large for a long are held at its limits by strtol and then clamped.
                long number = strtol(count, nullptr, 10);
                if (list < 0 || !bone[0] || number == 0) break;
                // A file could ask for 2^31 gibs: at most 256 a group, at least one.
                variant->groupLists.Add(list);
                // Lists, bones, counts and decals are parallel and share the group's index in
                // SpawnGibs.
                variant->groupBones.Add(nString(bone));
                // A count of 1000 is stored as 256 and a count of -3 as 1; zero never gets here.
                variant->groupCounts.Add(number < 1 ? 1 : (number > kMaxGroupCount ? kMaxGroupCount : (int32_t)number));
                // Drawn once at load time, so the gibs of this group share one decal until the
                // type is loaded again.
                variant->groupDecals.Add(ChooseDecal(listFile, decal));
            }
            const char* model = node->GetValue("model");
            if (model && *model) variant->replacementModel = ModelManager::GetModel(ModelManager::Get(), model);
            // An effect reads "file,bone", where everything after the first comma is the bone
            // name. The first missing or unknown effect ends the list.
            for (int i = 1; i <= 99; ++i) {
                snprintf(key, sizeof key, "particle_effect_%d", i);
                const char* value = node->GetValue(key);
                if (!value || !*value) break;
                char file[1023];
                const char* bone = Field(value, file, sizeof file);
                ParticleEffect* effect = file[0] ? ParticleEffectLibrary::GetEffect(file) : nullptr;
                if (!effect) break;
                variant->effects.Add(effect);
                variant->effectBones.Add(nString(bone ? bone : ""));
            }
            // A comma-separated list of CUSTOM_DATA keys, not of files. Each key is resolved to
            // its file and then to the animation slot that was loaded from that file.
            const char* names = custom ? node->GetValue("death_animations") : nullptr;
            for (int i = 0; names && *names && i < 100; ++i) {
                char name[1023];
                names = Field(names, name, sizeof name);
                const char* file = custom->GetValue(name);
                if (!file) break;
                int found = -1;
                // The first slot with the same file wins: if "death_animation_3" names the file
                // that "death_animation_1" also names, the stored index is 0. A key that matches
                // no slot ends the list.
                for (int k = 0; k < settings->deathAnimations.Count() && found < 0; ++k) {
                    snprintf(key, sizeof key, "death_animation_%d", k + 1);
                    const char* own = custom->GetValue(key);
                    if (own && !strcmp(own, file)) found = k;
                }
                if (found < 0) break;
                variant->deathAnimations.Add(found);
            }
            variant->removeWeapon = ReadBoolText(node->GetValue("remove_weapon"));
            settings->variants[mode].Add(variant);
        }
    }
    // The old entry is deleted only now that the new settings are complete. Its variants and
    // animations go with it, so no pointer into them may be kept across a reload.
    for (int i = 0; i < settings_.Count(); ++i) {
        if (settings_[i]->typeName == type->name) {
            delete settings_[i];
            settings_[i] = settings;
            return i;
        }
    }
    settings_.Add(settings);
    return settings_.Count() - 1;
}

// Picks the wanted mode only; FallbackMode then settles on one the type really has. The gore
// setting decides before anything else and draws no random number.
int ParticleGibSystem::ChooseMode(int kind, float health, float maximum, bool gore) {
    if (gore) return GIBS_FULL;
    switch (kind) {
        case 7:
            // Needs health strictly below minus the maximum. With a maximum of 100, a health of
            // -100 still gives GIBS_NONE, while -101 gives full or partial gibs with even odds. A
            // maximum under 10 always gives partial ones.
            if (health >= -maximum) return GIBS_NONE;
            return maximum >= 10.0f ? (World_VisualRandom() % 2 ? GIBS_FULL : GIBS_PARTIAL) : GIBS_PARTIAL;
        case 6:
            return GIBS_FULL;
        case 1:
            return World_VisualRandom() % 2 ? GIBS_PARTIAL : GIBS_NONE;
        default:
            return GIBS_NONE;
    }
}

// Returns a mode with at least one variant, which lets the caller take a modulo by the variant
// count. If the wanted mode is empty, the first filled one in the fixed order is used, with 5
// tried before 4. The result is -1 when none has variants.
int ParticleGibSystem::FallbackMode(const GibSettings& settings, int wanted) {
    if (wanted >= 0 && wanted < GIB_MODE_COUNT && settings.variants[wanted].Count() > 0) return wanted;
    static const int order[GIB_MODE_COUNT] = {0, 1, 2, 3, 5, 4};
    for (int mode : order)
        if (settings.variants[mode].Count() > 0) return mode;
    return -1;
}

// Scales by the multiplier first, then by detail, cutting off fractions both times. A count of 10
// with a multiplier of 1.5 gives 15, then 7 at medium and 1 at low detail.
int ParticleGibSystem::GroupGibCount(int count, int detail) const {
    int gibs = (int)(countMultiplier * (float)count);
    if (detail == PARTICLE_DETAIL_LOW || detail == PARTICLE_DETAIL_MEDIUM) {
        gibs = (int)((float)gibs * (detail == PARTICLE_DETAIL_LOW ? 0.1f : 0.5f));
        if (gibs < 1) gibs = 1;
    }
    // The cap comes last, so a group of 256 with a multiplier of 16 makes 4096, is cut to 409 at
    // low detail and still ends at 256.
    return gibs > kMaxGroupCount ? kMaxGroupCount : gibs;
}

namespace {

// Compares pointers, not names, so it relies on the type holding the same material object that the
// lookup returns. An actor without a type or material matches nothing.
bool HasMaterial(const Actor* actor, const char* name) {
    PhysicsMaterial* material = actor->type ? actor->type->physicsMaterial : nullptr;
    return material && material == PhysicsMaterial::Get(name);
}

// One gib's flight: angle K about z, horizontal speed M and vertical velocity L (negative is up),
// by the death's result and the last damage's kind; the random values are drawn in this order.
void GibMotion(int result, int kind, float base, float directionLength, bool glass, float* K, float* M, float* L) {
    // Glass draws one random number more than other walls, and it must be drawn before the angle
    // to keep the sequence the same.
    if (result == GIBS_WALL) {
        // Glass flies further than a wall's rubble.
        float extra = glass ? ClampFloat(250.0f * AIHelpers::RandomSpread() + 50.0f, 0.0f, 250.0f) : 0.0f;
        float o = AIHelpers::RandomSpread();
        // Kind 6 throws rubble upwards over a wider angle; other kinds send it out level, with no
        // vertical speed.
        if (kind == 6) {
            *K = base + o * kPi / 2;
            *M = 50.0f + 150.0f * U() + extra;
            *L = -100.0f - 250.0f * U();
        } else {
            *K = base + o * kPi / 4;
            *M = ClampFloat(200.0f * AIHelpers::RandomSpread() + 50.0f, 0.0f, 300.0f) + extra;
            *L = 0.0f;
        }
        return;
    }
    // Explosion results are left out on purpose of this test and take the full circle further
    // down, whatever the kind.
    if (kind == 6 && (result <= GIBS_FULL || result == GIBS_DESTRUCTION)) {
        *K = directionLength >= 60.0f ? base + 2.0943951f * AIHelpers::RandomSpread() : base - kPi + 2 * kPi * U();
        // The factor 2.0943951 is a third of a full turn. A direction of (30, 40) has length 50,
        // under the 60 needed, so the gib may leave at any angle; a longer one keeps it spread
        // around the direction of the damage.
        if (result == GIBS_DESTRUCTION) {
            *M = 50.0f + 200.0f * U();
            *L = -100.0f - 250.0f * U();
        } else {
            *L = -100.0f - 250.0f * U();
            *M = 50.0f + 150.0f * U();
        }
        return;
    }
    if (result <= GIBS_FULL) {
        *K = base + (kPi / 4) * AIHelpers::RandomSpread();
        *L = -100.0f - 50.0f * U();
        *M = 50.0f + 150.0f * U();
    } else if (result == GIBS_EXPLOSION) {
        *K = base - kPi + 2 * kPi * U();
        *M = 150.0f + 150.0f * U();
        *L = -100.0f - 250.0f * U();
    } else {
        *K = base + 2.0943951f * AIHelpers::RandomSpread();
        *M = 10.0f + 240.0f * U();
        *L = -100.0f - 50.0f * U();
    }
}

}  // namespace

// Returns a slot in settings.deathAnimations, or -1 for none. With angles present, the choice is
// made among the animations that have one and a clear way to fall. The variant's own list decides
// whether there is a choice at all, and serves when no way is clear.
int ParticleGibSystem::ChooseDeathAnimation(Actor* actor, const GibSettings& settings, const GibVariant& variant) {
    if (!actor || variant.deathAnimations.Count() == 0) return -1;
    int angles = settings.deathAnimationAngles.Count();
    if (angles > settings.deathAnimations.Count()) angles = settings.deathAnimations.Count();
    Stage* stage = actor->stage ? actor->stage : Stage::Get();
    if (angles > 0 && stage) {
        // A body falls the way nothing static stands within 100 units of it.
        nArray<int> candidates;
        float position[3];
        actor->GetWorldPosition(position);
        // The test line runs level at a height of -30, which is above zero because negative is up.
        // The actor's own height is not used.
        float from[3] = {position[0], position[1], -30.0f};
        float heading = actor->transform.node.GetAngle();
        for (int i = 0; i < angles; ++i) {
            // The stored angle is taken off the heading: with heading 0 and an angle of a quarter
            // turn, the line goes 100 units towards negative y.
            float a = heading - settings.deathAnimationAngles[i];
            float to[3] = {from[0] + 100.0f * cosf(a), from[1] + 100.0f * sinf(a), -30.0f};
            if (stage->IsLineOfSightClear(from, to, ACTOR_FLAG_STATIC, ACTOR_FLAG_FRIEND_OR_FOE)) candidates.Add(i);
        }
        if (candidates.Count() > 0) return candidates[World_VisualRandom() % candidates.Count()];
    }
    int chosen = variant.deathAnimations[World_VisualRandom() % variant.deathAnimations.Count()];
    // Rejects a slot outside the loaded animations, so the caller can index with the result
    // directly.
    return chosen >= 0 && chosen < settings.deathAnimations.Count() ? chosen : -1;
}

void ParticleGibSystem::SpawnGib(const GibList& list, vq_bitmap_t* groupDecal, const float at[3], const float v[3]) {
    ParticleSystem* system = MainSystem();
    if (!system) return;
    Particle* gib = nullptr;
    // Models win over bitmaps when the list has both. With noModelGibs set, a list without bitmaps
    // makes nothing.
    if (list.models.Count() > 0 && !noModelGibs) {
        Model* model = list.models[World_VisualRandom() % list.models.Count()];
        ModelParticle* piece = system->SpawnModelParticle(5.0f + U(), model, at[0], at[1], at[2], v[0], v[1], v[2]);
        if (piece) Particles_SetInstanceLit(&piece->instance, true);
        gib = piece;
    } else if (list.bitmaps.Count() > 0) {
        int b = World_VisualRandom() % list.bitmaps.Count();
        BitmapParticle* bit =
            system->SpawnBitmapParticle(5.0f + U(), list.bitmaps[b], at[0], at[1], at[2], v[0], v[1], v[2]);
        if (bit) {
            bit->size = list.sizes[b];
            bit->blend_mode = list.blends[b];
            // Assigned rather than added, so it has to come before the shared flags further down.
            // Model gibs do not get this flag and are not told to die on landing.
            bit->flags = PARTICLE_DIE_ON_COLLISION;
            bit->rotation[2] = 2 * kPi * U();
            // Without a group decal the bit leaves its own picture as its mark.
            if (!groupDecal) bit->decal_bitmap = list.bitmaps[b];
        }
        gib = bit;
    }
    if (!gib) return;
    // Starting ages are spread between -0.1 and 0, so that gibs thrown together do not run in
    // step.
    gib->age = -0.1f + 0.1f * U();
    for (float& w : gib->angular_velocity) w = -10.0f + 20.0f * U();
    float spin = 1.0f + 2.0f * U();
    // One factor between 1 and 3 for the three axes makes the spin faster without turning its
    // axis: (10, -5, 0) times 2 becomes (20, -10, 0).
    for (float& w : gib->angular_velocity) w *= spin;
    gib->flags |= PARTICLE_IS_LIT | PARTICLE_COLLIDE_TO_GROUND_PLANE | PARTICLE_LEAVES_DECAL_ON_COLLISION |
                  (collideWithActors ? PARTICLE_COLLIDE_TO_STATIC_ACTORS : 0u);
    gib->alpha_curve = GetDefaultCurve(DEFAULT_CURVE_HOLD);
    gib->size_curve = GetDefaultCurve(DEFAULT_CURVE_ONE);
    gib->opacity = 1.0f;
    // Fills in the group's decal only where no mark is set yet. A model gib without a group decal
    // stays without one.
    if (!gib->decal_bitmap) gib->decal_bitmap = groupDecal;
}

// Expects an actor that has attributes; SpawnDeathEffects has checked both. Each group is placed
// at its bone, or over the whole bounds for the larger results, and each gib gets its own motion
// and random place.
void ParticleGibSystem::SpawnGibs(Actor* actor, const GibVariant& variant, int result) {
    CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(actor);
    const float* direction = attributes->last_attacker.direction;
    float base = atan2f(direction[1], direction[0]);
    float directionLength = sqrtf(direction[0] * direction[0] + direction[1] * direction[1]);
    int kind = attributes->last_attacker.damageType;
    bool glass = HasMaterial(actor, "GLASS");
    // Explosions, walls and destruction throw their pieces from anywhere in the model's bounds.
    bool anywhere = result == GIBS_EXPLOSION || result == GIBS_WALL || result == GIBS_DESTRUCTION;
    float low[3] = {0, 0, 0}, high[3] = {0, 0, 0};
    if (anywhere) {
        if (actor->modelInstance.model) {
            actor->modelInstance.GetWorldBounds(low, high);
        } else {
            // No model, no bounds: the pieces start at the actor rather than at the world's origin.
            actor->GetWorldPosition(low);
            for (int c = 0; c < 3; ++c) high[c] = low[c];
        }
    }
    int detail = ParticleEffectLibrary::GetDetailLevel();
    for (int g = 0; g < variant.groupLists.Count(); ++g) {
        int n = GroupGibCount(variant.groupCounts[g], detail);
        GibList* list = GetList(variant.groupLists[g]);
        // A count of 0, possible with a multiplier of 0, skips the group before its bone is looked
        // up.
        if (n < 1 || !list) continue;
        float start[3];
        AIHelpers::GetBoneTransform(actor, variant.groupBones[g].Get(), start);
        // A start at exactly zero height is raised by 10 units, as negative is up.
        if (start[2] == 0.0f) start[2] = -10.0f;
        for (int k = 0; k < n; ++k) {
            float K, M, L;
            GibMotion(result, kind, base, directionLength, glass, &K, &M, &L);
            float at[3] = {start[0], start[1], start[2]};
            if (anywhere)
                for (int c = 0; c < 3; ++c) at[c] = low[c] + (high[c] - low[c]) * U();
            // Turns angle and speed into x and y: K of 0, M of 100 and L of -150 give (100, 0,
            // -150).
            float velocity[3] = {cosf(K) * M, sinf(K) * M, L};
            SpawnGib(*list, variant.groupDecals[g], at, velocity);
        }
    }
}

// Leaves a copy of the actor's current model in place for 0.1 of lifetime, using the fade and
// shrink curves set up in the constructor. The particle keeps pointers to those curves, so the gib
// system must outlive it.
void ParticleGibSystem::FlashWindow(Actor* actor) {
    ParticleSystem* system = MainSystem();
    Model* model = actor->modelInstance.model;
    if (!system || !model) return;
    float at[3];
    actor->GetWorldPosition(at);
    ModelParticle* flash = system->SpawnModelParticle(0.1f, model, at[0], at[1], at[2], 0, 0, 0);
    if (!flash) return;
    for (int c = 0; c < 3; ++c) flash->rotation[c] = -actor->transform.node.rotation[c];
    flash->alpha_curve = &shardAlphaCurve;
    flash->size_curve = &shardSizeCurve;
    flash->gravity_factor = 0.0f;
    Particles_SetInstanceLit(&flash->instance, true);
}

namespace {

// The instance gets the model and keeps where it stands.
void SetModelInPlace(Actor* actor, Model* model) {
    // The matrix is copied out before the model changes and put back after, so the result does not
    // depend on what SetModel does to it.
    float world[16];
    memcpy(world, actor->modelInstance.world_matrix, sizeof world);
    actor->modelInstance.SetModel(model, (actor->flags & ACTOR_FLAG_STATIC) != 0, false);
    actor->modelInstance.SetTransform(world);
}

}  // namespace

// Returns whether the actor still exists; after false it must not be touched again.
bool ParticleGibSystem::ReplaceModel(Actor* actor, Model* model) {
    if (actor->flags & ACTOR_FLAG_WALL) {
        // A wall leaves a separate wreck of its type, already dead, that stays.
        Stage* stage = actor->stage ? actor->stage : Stage::Get();
        // Taken before the wreck is created, because that can delete the actor. From then on only
        // the handle can tell whether it is still there.
        ActorHandle handle(actor);
        float at[3];
        actor->GetWorldPosition(at);
        Actor* wreck = stage ? stage->CreateActor(actor->type, at, 0, actor->transform.node.GetAngle()) : nullptr;
        if (wreck) {
            SetModelInPlace(wreck, model);
            // Clearing the solid flag and setting the dead state by hand turns the new actor into
            // scenery without sending it through a death of its own.
            wreck->flags &= ~(uint32_t)ACTOR_FLAG_SOLID;
            wreck->hitPoints = 0.0f;
            wreck->lifeState = 2;
            if (CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(wreck))
                attributes->removed_after_death = 0;
        }
        return handle.Get() != nullptr;
    }
    // Done before the swap, while the actor still has the model the decals were attached to.
    actor->ReleaseAttachedDecals();
    SetModelInPlace(actor, model);
    if (CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(actor))
        attributes->removed_after_death = 0;
    return true;
}

// Chooses a variant and applies it in order: hook, weapon, death animation, particle effects,
// gibs, window flash and last the replacement model. Returns the mode used; 0 also stands for
// nothing done, as when blood is off or the type has no settings.
int ParticleGibSystem::SpawnDeathEffects(Actor* actor) {
    if (!actor || EngineSettings::GetBool("no_blood")) return 0;
    CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(actor);
    if (!attributes) return 0;
    int result = 0;
    Model* replacement = nullptr;
    {
        // Kept while the settings and the variant are in use, since a reload of the type would
        // delete them. Only the mode and the replacement model are carried out of the block.
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        int index = attributes->gib_settings_index;
        if (index < 0 || index >= settings_.Count()) return 0;
        const GibSettings& settings = *settings_[index];
        bool killedAtStart = actor->key_values && actor->key_values->GetBoolean("killed_at_start", false);
        int kind = attributes->last_attacker.damageType;
        int wanted = ChooseMode(kind, actor->hitPoints, actor->parameters.hit_points,
                                EngineSettings::GetBool("extra_blood_and_gore"));
        int mode = FallbackMode(settings, wanted);
        if (mode < 0) return 0;
        // The modulo cannot be by zero, because FallbackMode returns only modes that have
        // variants.
        const GibVariant& variant = *settings.variants[mode][World_VisualRandom() % settings.variants[mode].Count()];
        result = variant.mode;
        if (result == GIBS_FULL && gibbedHook) gibbedHook(actor);
        if (variant.removeWeapon && actor->weapon) {
            actor->SetWeapon(nullptr);
            actor->RemoveProp("shield");
        }
        int chosen = ChooseDeathAnimation(actor, settings, variant);
        if (chosen >= 0) {
            // Stored counting from 1, so that 0 can mean no death animation; the tests below
            // depend on that.
            attributes->death_animation = chosen + 1;
            SkeletonAnimation* animation = settings.deathAnimations[chosen];
            actor->parameters.death_duration = animation ? animation->duration : 0.0f;
        } else if (variant.deathAnimations.Count() == 0 && attributes->death_animation == 0) {
            // Without an animation to play, the death gets a very short duration, unless one was
            // already set on the actor.
            actor->parameters.death_duration = 0.01f;
        }
        // An actor killed at the start with damage kind 0 gets no effects or gibs, but its
        // animation, weapon and model changes still apply.
        if (!(killedAtStart && kind == 0)) {
            ParticleSystem* system = MainSystem();
            for (int i = 0; i < variant.effects.Count() && system; ++i) {
                float at[3];
                AIHelpers::GetBoneTransform(actor, variant.effectBones[i].Get(), at);
                const float* angles = actor->transform.node.rotation;
                float delay = 0.1f * U();
                ParticleEffectLibrary::SpawnEffect(variant.effects[i], system, at, angles, &delay, actor, true);
            }
            SpawnGibs(actor, variant, result);
        }
        // Must run before the model is replaced, since the flash copies the model the actor has
        // now.
        if (result == GIBS_WALL && (HasMaterial(actor, "GLASS") || HasMaterial(actor, "LIGHTWALL"))) FlashWindow(actor);
        replacement = variant.replacementModel;
    }
    // Outside the gib lock: making the wreck runs the stage's and the listener's hooks, which may
    // even delete the actor.
    if (replacement && !ReplaceModel(actor, replacement)) return result;
    // The actor may be used again here because ReplaceModel has just reported that it still
    // exists.
    if (result == GIBS_FULL && actor->lifeState == 2 && attributes->death_animation != 0) {
        // Torn apart: no fall to play, the body is done with at the next step (which still runs
        // the death's hooks).
        attributes->death_animation = 0;
        attributes->removed_after_death = 0;
        actor->parameters.death_duration = 0.0f;
    }
    return result;
}
