/*
 * Keeps one ActorType per file name in a cache for the whole process and fills each from its data
 * file. Get finds or creates the entry under s_cacheMutex, and the first reference starts
 * LoadAssets after the lock is released. LoadAssets runs LoadDefinition, which frees the previous
 * data, picks the renderer and reads the parameters, and then loads renderer data, collider and
 * custom data in that order, since the later steps use the earlier ones. load_state tells other
 * threads how far this has come, ending at READY. Entries stay until DeleteAll or the end of the
 * run, so raw pointers to them are handed out freely.
 */
#include "actors/ActorType.h"

#include "actors/PhysicsMaterial.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "actors/ActorAI.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/Weapon.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "data/DataManager.h"
#include "filesystem/FileSystemService.h"
#include "render/Model.h"
#include "render/Skeleton.h"
#include "stage/HeldDatabases.h"
#include "stage/WorldServices.h"

namespace {

struct FlagName {
    const char* name;
    uint32_t bit;
};

// Data must spell the names exactly as they stand here, as ParseActorFlags compares them byte by
// byte. Bit 0x10000 has no name, so a file cannot set it through this table.
const FlagName kFlagNames[] = {
    {"PROJECTILE", 0x1},
    {"STATIC", 0x2},
    {"FRIEND_OR_FOE", 0x4},
    {"PERMAMENT", 0x8},
    {"SOLID", 0x10},
    {"SEETHROUGH", 0x20},
    {"AFFECTED_BY_GRAVITY", 0x40},
    {"COLLIDE_AGAINST_STATIC_EDGES", 0x80},
    {"BACKGROUND_ACTOR", 0x100},
    {"INDESTRUCTIBLE", 0x200},
    {"IMMOVABLE", 0x400},
    {"ONLY_VISIBLE_IN_EDITOR", 0x800},
    {"WALL", 0x1000},
    {"WALL_CAP", 0x2000},
    {"DOOR", 0x4000},
    {"STAYS_ON_GROUND", 0x8000},
    {"COLLECTIBLE", 0x20000},
    {"LOOTABLE", 0x40000},
    {"COMPANION", 0x80000},
};

// The cache is read and grown from the main thread and from loader threads.
std::recursive_mutex s_cacheMutex;
// Owns the types until the end of the run.
struct Types : nArray<ActorType*> {
    ~Types() {
        for (int i = 0; i < Count(); ++i) delete (*this)[i];
    }
};
// Declared after the mutex, so it is destroyed before it. DeleteAll empties the list, which leaves
// this destructor nothing to delete a second time.
Types s_types;

// Lets callers pass a null node, which then reads the same as a missing key.
const char* Value(const DMNode* node, const char* key) { return node ? node->GetValue(key) : nullptr; }

// A number from the value text (longest numeric prefix, 0 when none); a missing key, or a value
// that is not finite, takes the default (the latter with a report).
float ReadNumber(const DMNode* node, const char* key, float fallback, const char* typeName) {
    const char* text = Value(node, key);
    if (!text) return fallback;
    // Text that is present but not numeric gives 0, not the default: "12abc" reads as 12 and "abc"
    // as 0. "1e999" overflows to infinity and "nan" parses as such, so both take the default
    // below.
    float v = strtof(text, nullptr);
    if (!std::isfinite(v)) {
        VQ_Popup(1, "Actor type '%s': %s '%s' is not a finite number. Using %g.", typeName, key, text,
                 (double)fallback);
        return fallback;
    }
    return v;
}

// Faster than this an actor would cross the largest stage in a step and its collision sweeps would
// reach every cell: the limit, with a report.
const float kMaximumMoveSpeed = 100000.0f;

// Keeps a value at or below its ceiling, reporting a value above it and using the ceiling.
float AtMost(float value, float ceiling, const char* key, const char* typeName) {
    // There is no lower limit, so a negative speed passes through unchanged. 250000 comes back as
    // 100000.
    if (!(value > ceiling)) return value;
    VQ_Popup(1, "Actor type '%s': %s %g is out of range. Using %g.", typeName, key, (double)value, (double)ceiling);
    return ceiling;
}

// Keeps a value at or above its floor, reporting a value below it.
float AtLeast(float value, float floor, float fallback, const char* key, const char* typeName, bool strictly) {
    // The comparisons are negated so that a NaN would count as bad too. A bad value becomes the
    // fallback, not the floor: a birth_duration of 0 gives 0.1 rather than 0.001. With strictly
    // set the floor itself is refused, which is how a scale of 0 becomes 1.
    bool bad = strictly ? !(value > floor) : !(value >= floor);
    if (!bad) return value;
    VQ_Popup(1, "Actor type '%s': %s %g is out of range. Using %g.", typeName, key, (double)value, (double)fallback);
    return fallback;
}

}  // namespace

// Combines the bits of a comma-separated list. "SOLID,WALL" gives 0x10 | 0x1000 = 0x1010. Spaces
// are not trimmed, so "SOLID, WALL" gives only 0x10, and a name that matches nothing is passed
// over without a report.
uint32_t ParseActorFlags(const char* text) {
    if (!text || !*text) return 0;
    uint32_t flags = 0;
    const char* p = text;
    while (true) {
        const char* end = strchr(p, ',');
        size_t length = end ? (size_t)(end - p) : strlen(p);
        if (length > 0 && length <= 511) {
            for (const FlagName& flag : kFlagNames) {
                // Comparing lengths first keeps memcmp inside the table's name and stops WALL from
                // matching the start of WALL_CAP.
                if (strlen(flag.name) == length && memcmp(flag.name, p, length) == 0) flags |= flag.bit;
            }
        }
        if (!end) break;
        // After a trailing comma this points at the terminator; the empty piece is skipped and the
        // loop ends.
        p = end + 1;
    }
    return flags;
}

// These values stand when the type's file does not exist. A file that exists but omits a key gets
// ReadDefinition's defaults instead, which often differ: hit_points is 100 here and 1 there,
// friction 0.5 here and 0.2 there.
void ActorParameters::Reset() {
    mass = 80.0f;
    turn_speed = 1.0f;
    move_acceleration = 200.0f;
    move_speed = 200.0f;
    dampening_factor = 0.0f;
    restitution_coefficient = 0.5f;
    friction = 0.5f;
    flags = 0;
    ai = nullptr;
    friend_group = FriendGroupRef();
    aggro_radius = 500.0f;
    friend_avoidance_radius = 30.0f;
    weapon = nullptr;
    hit_points = 100.0f;
    damage = 0.0f;
    bonusDamage = 0.0f;
    minimum_damage_threshold = 0.0f;
    scale = 1.0f;
    color[0] = color[1] = color[2] = color[3] = 1.0f;
    birth_duration = 0.1f;
    death_duration = 0.4f;
    effect_on_death = nullptr;
    // Only drops the pointer. Whoever calls Reset must have freed the custom data first, as
    // LoadDefinition does.
    customData = nullptr;
}

ActorType::ActorType(const char* n)
    : name(n), renderer(nullptr), physicsMaterial(nullptr), referenceCount(0), load_state(NOT_LOADED) {
    displayName = name;
}

ActorType::~ActorType() {
    delete parameters.customData;
    parameters.customData = nullptr;
    // The type owns the animations GetInteractionAnimation added, so pointers obtained from there
    // end with the type.
    for (int i = 0; i < animations.Count(); ++i) SkeletonAnimation::Destroy(animations[i]);
    animations.Clear();
    defaultKeyValues.Clear();
}

// Returns the one entry for a name, creating it even when the file does not exist; a null name
// counts as the empty one. With load set, only a type without references is counted and loaded;
// one already referenced comes back with its count unchanged, so a holder that needs its own count
// uses AddReference. Another thread may receive the entry while it is still being read, which
// load_state shows.
ActorType* ActorType::Get(const char* n, int load) {
    if (!n) n = "";
    ActorType* type = nullptr;
    bool loadNow = false;
    {
        std::lock_guard<std::recursive_mutex> lock(s_cacheMutex);
        for (int i = 0; i < s_types.Count(); ++i) {
            if (s_types[i]->name == n) {
                type = s_types[i];
                break;
            }
        }
        if (type) {
            if (load && type->referenceCount == 0) {
                type->referenceCount = 1;
                loadNow = true;
            }
        } else {
            type = new ActorType(n);
            s_types.Add(type);
            if (VQ_IsDeveloperModeEnabled() && !VQ_FileSystem_FileExists(n))
                VQ_Popup(1, "Actor type '%s' file not found.", n);
            if (load) loadNow = type->referenceCount++ == 0;
        }
    }
    // Reading happens outside the lock so that other threads can go on using the cache meanwhile.
    // The count, raised under the lock, ensures that one caller alone sees it at zero.
    if (loadNow) type->LoadAssets();
    return type;
}

void ActorType::AddReference(ActorType* type) {
    if (!type) return;
    bool loadNow;
    {
        std::lock_guard<std::recursive_mutex> lock(s_cacheMutex);
        // The old value decides: going from 0 to 1 loads, going from 1 to 2 just counts.
        loadNow = type->referenceCount++ == 0;
    }
    if (loadNow) type->LoadAssets();
}

ActorType* ActorType::LoadInBackground(const char* n) {
    ActorType* type = Get(n, 0);
    int expected = NOT_LOADED;
    // Marked before the task exists, so a second request queues nothing.
    if (!type->load_state.compare_exchange_strong(expected, QUEUED)) return type;
    // The three steps run one after another on the calling thread before the function returns.
    MirefallowTaskLoadActorType task(type);
    task.Prepare();
    task.Process();
    task.Finalize();
    return type;
}

void MirefallowTaskLoadActorType::Prepare() {
    VQ_Print("Preparing actor type %s..", type->name.Get());
    int expected = ActorType::NOT_LOADED;
    // Changes the state only from NOT_LOADED. LoadInBackground has already set QUEUED, so there
    // this does nothing, and a type that has got further is never put back to QUEUED.
    type->load_state.compare_exchange_strong(expected, ActorType::QUEUED);
}

void MirefallowTaskLoadActorType::Process() {
    bool loadNow;
    {
        std::lock_guard<std::recursive_mutex> lock(s_cacheMutex);
        // Takes a reference for the task, so a type loaded earlier through Get is not read again.
        loadNow = type->referenceCount++ == 0;
    }
    if (loadNow) type->LoadAssets();
    VQ_Print("Processed actor type %s..", type->name.Get());
}

void MirefallowTaskLoadActorType::Finalize() { VQ_Print("Finalizing actor type %s..", type->name.Get()); }

// Gives the type's own copy of an animation, loading it on first request and finding it by name
// afterwards. A failed load returns null and is not remembered, so the next call tries the file
// again. Without a model or skeleton the animation comes back unbound, and a later call binds it
// once there is a skeleton.
SkeletonAnimation* ActorType::GetInteractionAnimation(ActorType* type, const char* fileName) {
    if (!type || !fileName || !*fileName) return nullptr;
    // Held across the file load as well, so two threads asking for the same animation cannot both
    // add it.
    std::lock_guard<std::recursive_mutex> lock(s_cacheMutex);
    const Model* model = type->rendererData.model;
    const Skeleton* skeleton = model ? model->skeleton : nullptr;
    SkeletonAnimation* animation = nullptr;
    for (int i = 0; i < type->animations.Count() && !animation; ++i)
        if (type->animations[i]->name == fileName) animation = type->animations[i];
    if (!animation) {
        animation = SkeletonAnimation::LoadFromFile(fileName);
        if (!animation) return nullptr;
        type->animations.Add(animation);
    }
    // A type read again may have a new skeleton: the kept animation follows it.
    if (skeleton && !animation->IsBoundTo(skeleton)) animation->BindToSkeleton(skeleton);
    return animation;
}

void ActorType::InstallResourceHooks() {
    // The check for an empty name belongs here because Get would create an entry for it.
    World_SetActorTypeHooks([](const char* n, int load) { return n && *n ? ActorType::Get(n, load) : nullptr; },
                            [](const ActorType* type) { return type ? type->name.Get() : nullptr; });
}

// Every ActorType pointer handed out is dangling after this, so their users must be finished
// first.
void ActorType::DeleteAll() {
    std::lock_guard<std::recursive_mutex> lock(s_cacheMutex);
    for (int i = 0; i < s_types.Count(); ++i) delete s_types[i];
    s_types.Clear();
}

int ActorType::GetNumberOfActorTypes() {
    std::lock_guard<std::recursive_mutex> lock(s_cacheMutex);
    return s_types.Count();
}

// An index outside the list gives null. Entries are only added until DeleteAll, so a loop up to an
// earlier count still finds each of them while loaders add more.
ActorType* ActorType::GetByIndex(int index) {
    std::lock_guard<std::recursive_mutex> lock(s_cacheMutex);
    return index >= 0 && index < s_types.Count() ? s_types[index] : nullptr;
}

void ActorType::LoadDefinition() { LoadDefinition(VQ_FileSystem_FileExists(name.Get()) != 0); }

void ActorType::LoadDefinition(bool fileExists) {
    // Custom data goes first, because parameters.Reset further on would lose the pointer to it.
    // The listener, when there is one, also does the reading in LoadAssets, so the same side frees
    // what it made.
    if (g_mirefallow_listener)
        g_mirefallow_listener->FreeActorCustomData(this);
    else
        FreeActorCustomData(this);
    // Must come before the renderer is chosen anew: the data belongs to the renderer that loaded
    // it.
    if (renderer) renderer->ReleaseActorTypeData(&rendererData);
    rendererData.Reset();
    if (!fileExists) {
        parameters.Reset();
        rendererData.Reset();
        return;
    }
    // Held while read: the weapon's load may read this very file.
    DMDatabase* database = World_HoldDatabase(name.Get());
    DMNode* node = database->GetNode("ACTOR", "PARAMETERS");
    if (!node) {
        VQ_Popup(1, "ActorType '%s' doesn't have array ACTOR and node PARAMETERS defined.", name.Get());
        World_LetGoOfDatabase(database);
        return;
    }
    const char* rendererName = node->GetValue("renderer");
    renderer = ActorRenderer::Find(rendererName);
    if (!renderer) {
        VQ_Popup(1, "Unknown ActorRenderer '%s' for '%s'. Reverting to 'Default'", rendererName ? rendererName : "",
                 name.Get());
        // An unknown renderer name costs the actor its look, not its definition; reading goes on.
        renderer = ActorRenderer::Find("Default");
    }
    displayName = name;
    // "actors/town/guard.xml" becomes "town/guard". ReadDefinition replaces this with the node's
    // name value if there is one.
    displayName.Replace("actors/", "");
    displayName.Replace(".xml", "");
    // Cleared even when the file has no tags, so a second read does not keep tags that were taken
    // out.
    tags.Clear();
    if (const char* list = node->GetValue("tags")) TagSet::SetFromList(tags, list);
    ReadDefinition(database);
    World_LetGoOfDatabase(database);
    rendererData.Reset();
}

// Fills the parameters from a database the caller holds throughout. Reset comes first, so fields
// not read here, such as bonusDamage, start from their defaults on a second read too.
void ActorType::ReadDefinition(DMDatabase* database) {
    parameters.Reset();
    const char* typeName = name.Get();
    // Entries of this array are reported and otherwise ignored.
    if (DMArray* obsolete = database->GetArray("COMMON_ATTRIBUTES")) {
        for (int i = 0; i < obsolete->GetNumberOfNodes(); ++i) {
            DMNode* n = obsolete->GetNodeByIndex(i);
            if (n && n->id && *n->id) VQ_Popup(1, "Unknown attribute '%s' for '%s'.", n->id, typeName);
        }
    }
    defaultKeyValues.Clear();
    if (DMArray* values = database->GetArray("ACTOR_DEFAULT_KEY_VALUES")) defaultKeyValues.ReadXmlArray(values);
    DMNode* node = database->GetNode("ACTOR", "PARAMETERS");
    if (!node) return;
    if (const char* display = node->GetValue("name")) displayName = display;
    physicsMaterial = PhysicsMaterial::Get(node->GetValue("physics_material"));

    ActorParameters& p = parameters;
    // No key or an empty value means unarmed without a word; a name that cannot be found also
    // leaves the actor unarmed but is logged, cut to 100 characters.
    if (const char* weaponName = node->GetValue("weapon")) {
        // A name that is no weapon file is looked up, never cached: data cannot grow the cache.
        p.weapon = *weaponName ? WeaponType::Find(weaponName) : nullptr;
        if (*weaponName && !p.weapon)
            VQ_Log(1, "Actor type '%s': weapon '%.100s' is not a weapon file; the actor is unarmed.", typeName,
                   weaponName);
    }
    p.ai = ActorAI::GetByName(node->GetValue("ai"));
    p.flags = ParseActorFlags(node->GetValue("additional_flags"));
    p.hit_points = ReadNumber(node, "hit_points", 1.0f, typeName);
    p.turn_speed = ReadNumber(node, "turn_speed", 1.0f, typeName);
    p.move_speed = AtMost(ReadNumber(node, "move_speed", 1.0f, typeName), kMaximumMoveSpeed, "move_speed", typeName);
    p.dampening_factor = ReadNumber(node, "dampening_factor", 0.0f, typeName);
    p.move_acceleration = ReadNumber(node, "move_acceleration", 200.0f, typeName);
    p.restitution_coefficient = ReadNumber(node, "restitution_coefficient", 0.5f, typeName);
    p.friction = ReadNumber(node, "friction", 0.2f, typeName);
    // A mass of 0 is accepted, while a negative one becomes 80.
    p.mass = AtLeast(ReadNumber(node, "mass", 80.0f, typeName), 0.0f, 80.0f, "mass", typeName, false);
    const char* groupName = node->GetValue("friend_group");
    FriendGroup* group = FriendGroup::Get(groupName);
    if (!group) {
        FriendGroup* fallback = FriendGroup::GetDefault();
        VQ_Popup(1, "Unknown friend group '%s'. Using default group '%s' instead.", groupName ? groupName : "",
                 fallback->id.Get());
        // An unknown or absent group falls back to the default one, so friend_group is set
        // whatever the file says.
        group = fallback;
    }
    p.friend_group.Set(group);
    p.aggro_radius = ReadNumber(node, "aggro_radius", 128.0f, typeName);
    p.friend_avoidance_radius = ReadNumber(node, "friend_avoidance_radius", 10.0f, typeName);
    p.scale = AtLeast(ReadNumber(node, "scale", 1.0f, typeName), 0.0f, 1.0f, "scale", typeName, true);
    // The presence of the damage key decides, not its value: damage="abc" gives 0 and
    // melee_attack_damage is not consulted. With neither key the damage is 5.
    if (node->GetValue("damage"))
        p.damage = ReadNumber(node, "damage", 5.0f, typeName);
    else
        p.damage = ReadNumber(node, "melee_attack_damage", 5.0f, typeName);
    if (const char* effect = node->GetValue("effect_on_death")) p.effect_on_death = World_GetParticleEffect(effect);
    // Colour channels are taken as written and not limited to the range 0 to 1.
    p.color[0] = ReadNumber(node, "color_r", 1.0f, typeName);
    p.color[1] = ReadNumber(node, "color_g", 1.0f, typeName);
    p.color[2] = ReadNumber(node, "color_b", 1.0f, typeName);
    p.color[3] = ReadNumber(node, "color_a", 1.0f, typeName);
    p.birth_duration =
        AtLeast(ReadNumber(node, "birth_duration", 0.1f, typeName), 0.001f, 0.1f, "birth_duration", typeName, false);
    // Provisional: LoadAssets replaces it with the length of the death animation when there is
    // one.
    p.death_duration =
        AtLeast(ReadNumber(node, "death_duration", 0.1f, typeName), 0.001f, 0.1f, "death_duration", typeName, false);
    p.minimum_damage_threshold = ReadNumber(node, "minimum_damage_threshold", 0.0f, typeName);
    // Only a report. The type stays in the cache with a null ai, which code creating actors has to
    // check.
    if (!p.ai)
        VQ_Popup(1, "Actor '%s' has no valid AI defined. This actor can't be created on stage.", database->GetPath());
}

// Reads the definition first, then everything that depends on it. When the file or its PARAMETERS
// node is absent, those later steps are skipped, yet the state still ends at READY, so READY means
// that loading is over, not that it succeeded.
void ActorType::LoadAssets() {
    VQ_Print("Loading actor type %s assets..", name.Get());
    // One look-up for both steps: the file system searches every search path.
    bool exists = VQ_FileSystem_FileExists(name.Get()) != 0;
    // One hold across both steps: the file is read once, and loads it starts (weapons, custom
    // data) cannot free it under either step.
    DMDatabase* database = exists ? World_HoldDatabase(name.Get()) : nullptr;
    LoadDefinition(exists);
    if (exists) {
        DMNode* node = database->GetNode("ACTOR", "PARAMETERS");
        if (!node) {
            VQ_Popup(1, "ActorType '%s' doesn't have array ACTOR and node PARAMETERS defined.", name.Get());
        } else {
            {
                std::lock_guard<std::recursive_mutex> lock(s_cacheMutex);
                // Marks the type as in use even when LoadAssets is called directly, so a later Get
                // does not load it again.
                referenceCount = 1;
            }
            if (renderer) renderer->LoadActorTypeData(&rendererData, database);
            // Makes dying last as long as its animation: with death_duration 0.1 in the file and
            // an animation of 1.8 s the result is 1.8. A length of zero leaves the file's value in
            // place.
            if (rendererData.death_animation && rendererData.death_animation_length > 0.0f)
                parameters.death_duration = rendererData.death_animation_length;
            DMNode* colliderNode = database->GetNode("ACTOR", "COLLIDER");
            collider.Reset();
            // Needs the model the renderer has just loaded. Without a COLLIDER node the collider's
            // values are looked up in PARAMETERS itself.
            collider.Load(colliderNode ? colliderNode : node, rendererData.model);
            // Only a friend group whose value is 1000 may keep an EDGES collider; in any other
            // group the actor gets a cylinder.
            if (collider.type == ActorCollider::EDGES && parameters.friend_group.value != 1000)
                collider.type = ActorCollider::CYLINDER;
            // LoadDefinition has already freed the old data, so clearing the pointer loses
            // nothing, and it stays null if the reader supplies none.
            parameters.customData = nullptr;
            // Without a game listener the game's own reader fills the attributes.
            if (g_mirefallow_listener)
                g_mirefallow_listener->ReadActorCustomData(this, database);
            else
                ReadActorCustomData(this, database);
        }
        World_LetGoOfDatabase(database);
    }
    // The release order makes the data written above visible to a thread that reads this state
    // with acquire. READY follows only after the model's bone maps are reset, so code that depends
    // on those must wait for READY and not stop at ASSETS_READ.
    load_state.store(ASSETS_READ, std::memory_order_release);
    if (rendererData.model) rendererData.model->ResetVertexWeightBoneMaps();
    load_state.store(READY, std::memory_order_release);
}
