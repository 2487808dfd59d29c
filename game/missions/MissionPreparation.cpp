// The stage's preparation from the records of earlier runs, and the writers of those records.
#include <errno.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>

#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "actors/CindervaleAIState.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/CombatAttributes.h"
#include "actors/CombatStates.h"
#include "actors/NavigationGrid.h"
#include "ai/ActorAILootable.h"
#include "core/Log.h"
#include "core/vq_api.h"
#include "missions/KvornGame.h"
#include "missions/KvornMetaState.h"
#include "missions/KvornMetaStateAccess.h"
#include "missions/MissionLogic.h"
#include "missions/ProgressionModule.h"
#include "stage/GameInterfaces.h"
#include "stage/KeyValueStore.h"
#include "stage/Stage.h"
#include "stage/WorldServices.h"

namespace {

// ApplyKilledObjectRecord reads and RecordPermanentDeath writes the list of killed objects under
// this category, the stage's file name and the attribute below, so both must use the same
// constants.
const char* const kPersistencyCategory = "STAGE_PERSISTENCY";
const char* const kPersistencyAttribute = "set_0";

bool IsDeveloper() { return vq && vq->IsDeveloperModeEnabled && vq->IsDeveloperModeEnabled(); }

MissionInfo& Mission() { return KvornGame::Get().mission; }

int CurrentDifficulty() { return Mission().difficulty.index; }

// An integer key value; a value of that name with another type is reported once and ignored.
bool ReadIntegerKey(const StageObject* object, const char* name, int32_t* out) {
    // When the answer is false, *out is left as the caller set it.
    if (!object || !object->key_values) return false;
    KeyValue* value = object->key_values->Find(name);
    if (!value) return false;
    if (value->GetType() != KEY_VALUE_INTEGER) {
        // One flag serves all names and objects, so only the first mismatch of the program pops
        // up.
        static bool reported = false;
        if (!reported) {
            reported = true;
            VQ_Popup(1, "Stage key value '%s' of '%s' is a %s, not an integer; ignored.", name, object->id.Get(),
                     value->GetTypeName());
        }
        return false;
    }
    *out = static_cast<KeyValueInteger*>(value)->value;
    return true;
}

// A string key value, null when missing, empty or of another type.
const char* ReadStringKey(const StageObject* object, const char* name) {
    // The result points into the object's own key values, so it must not be used after the object
    // is deleted.
    if (!object || !object->key_values) return nullptr;
    KeyValueString* value = object->key_values->FindString(name);
    if (!value || value->value.Length() == 0) return nullptr;
    return value->value.Get();
}

Actor* ActorAt(Stage* stage, int index) { return static_cast<Actor*>(stage->GetActorByIndex(index)); }

// The dead-at-start state the actor AI also gives a `killed_at_start` actor, then the kill.
void KillAtStart(Stage* stage, Actor* actor) {
    // Damage type, death effect, tint and sounds are set before the kill, so they are in place
    // when it runs. The handle covers a KillActor that destroys the actor: Get then gives null and
    // the progress is not written. A progress just under 1 puts the state at its very end.
    CombatAttributes::SetLastDamageType(actor, 0);
    actor->parameters.effect_on_death = nullptr;
    Actor::SetPropsTint(actor, 0.0f);
    CombatAttributes::ClearSoundCollection(actor);
    ActorHandle self(actor);
    stage->KillActor(actor);
    if (Actor* still = self.Get()) still->stateProgress = 0.999999f;
}

void ApplyKilledObjectRecord(Stage* stage) {
    if (!stage->write_puids || stage->file_name.Length() == 0) return;
    const char* text = MetaProfile::Get(kPersistencyCategory, stage->file_name.Get(), kPersistencyAttribute);
    if (!text || !*text) return;
    std::vector<int32_t> killed = MissionLogic::ParsePersistentList(text);
    // The binary_search below needs sorted numbers.
    std::sort(killed.begin(), killed.end());
    for (int i = stage->GetNumberOfActors() - 1; i >= 0; --i) {
        // A kill can take other actors along, so the index is checked against the current count.
        if (i >= stage->GetNumberOfActors()) continue;
        Actor* actor = ActorAt(stage, i);
        // ParsePersistentList gives 0 for a broken entry, so an actor whose puid is 0 must not be
        // looked up, or that entry would kill it.
        if (!actor || actor->puid == 0) continue;
        if (std::binary_search(killed.begin(), killed.end(), actor->puid)) KillAtStart(stage, actor);
    }
}

void ReduceClutter(Stage* stage) {
    if (!EngineSettings::GetBool("reduce_amount_of_clutter_actors")) return;
    int before = stage->GetNumberOfActors();
    int removed = 0;
    for (int i = stage->GetNumberOfActors() - 1; i >= 0; --i) {
        if (i >= stage->GetNumberOfActors()) continue;
        Actor* actor = ActorAt(stage, i);
        // Actors without a parent stay, and so does each third serial number: 9 stays, 10 and 11
        // go. Because the serial number decides, not chance, equal numbers give an equal result.
        if (!actor || actor->serial_number % 3 == 0 || !actor->GetParent()) continue;
        if (actor->flags & ACTOR_FLAG_INDESTRUCTIBLE) continue;
        stage->DeleteStageObject(actor);
        ++removed;
    }
    VQ_Log(0, "Removed %d actors for better performance (%d -> %d) (reduce clutter).", removed, before,
           stage->GetNumberOfActors());
}

// Step c: a key whose colour was opened for good at this difficulty is deleted.
bool RemoveUsedKey(Stage* stage, Actor* actor) {
    if (!(actor->flags & ACTOR_FLAG_COLLECTIBLE)) return false;
    CindervaleActorAttributesData* data = CindervaleActorAttributesData::Of(actor);
    if (!data || data->collectible_type != COLLECTIBLE_KEY) return false;
    // This must be ColourName's spelling, since MarkDoorPermaOpened records colours under it.
    const char* colour = MissionLogic::ColourName(data->color);
    if (!KvornGame::Get().mission.IsDoorIdOpened(colour)) return false;
    stage->DeleteStageObject(actor);
    return true;
}

// Step d: a door of a colour opened for good starts open.
void OpenRecordedDoor(Actor* actor) {
    if (!(actor->flags & ACTOR_FLAG_DOOR)) return;
    CindervaleActorAttributesData* data = CindervaleActorAttributesData::Of(actor);
    if (!data || data->color == 0) return;
    if (!Mission().IsDoorIdOpened(MissionLogic::ColourName(data->color))) return;
    // Unlike MarkDoorPermaOpened, this shows no feed message and records nothing, because the
    // record is what led here.
    MissionLogic::GetActorHooks().open_door_for_good(actor);
    if (IsDeveloper()) {
        float at[3];
        actor->GetWorldPosition(at);
        VQ_Log(0, "Setting door at %.0f %.0f opened OnGameStart.", at[0], at[1]);
    }
}

// Step e: the spawn, loot and collectible records by key value. Answers whether the actor was deleted.
bool ApplyKeyValueRecords(Stage* stage, Actor* actor) {
    if (!actor->key_values || actor->key_values->GetCount() == 0) return false;
    MissionInfo& mission = Mission();
    KvornMetaState* meta = &ProgressionModule::GetMetaState();
    const char* spawn = ReadStringKey(actor, "spawn_id");
    const char* drops = ReadStringKey(actor, "drops_collectible_id");
    if (spawn && mission.IsSpawnIdKilled(spawn)) {
        // The carrier will not be there to drop its collectible, so that counts as found. This
        // precedes the deletion because `drops` points into the actor's key values.
        if (drops) meta->SetCollectibleFound(drops, true);
        stage->DeleteStageObject(actor);
        return true;
    }
    const char* name = actor->id.Get();
    // The loot record goes by the object's id, which is what OnLootableOpened stores, not by a key
    // value.
    if ((actor->flags & ACTOR_FLAG_LOOTABLE) && name && *name && mission.IsLootIdLooted(name) &&
        !actor->key_values->GetBoolean("can_be_looted_multiple_times", false)) {
        MissionLogic::GetActorHooks().show_lootable_emptied(actor);
    }
    const char* collectible = ReadStringKey(actor, "collectible_id");
    // An actor that would drop a collectible already found is therefore deleted like the
    // collectible itself.
    if (!collectible) collectible = drops;
    if (collectible && meta->IsCollectibleFound(collectible)) {
        stage->DeleteStageObject(actor);
        return true;
    }
    return false;
}

void ToughenCivilian(Actor* actor, bool tough, bool mobile) {
    if (!(tough || mobile) || !(actor->flags & ACTOR_FLAG_FRIEND_OR_FOE)) return;
    CindervaleAIState* state = actor->GetCindervaleState();
    if (!state || !state->isCivilian) return;
    // Replaces the factor instead of multiplying it. The tough modifier wins over mobile, 100
    // against 10.
    state->attributeFactors.healthFactor = tough ? 100.0f : 10.0f;
}

void ScaleBoss(Actor* actor, bool fullMoon, bool monday) {
    if (!(actor->flags & ACTOR_FLAG_FRIEND_OR_FOE) || !CombatAttributes::IsBoss(actor)) return;
    // On a full-moon Monday the factors combine to 1.7, so 100 points become 170. Both hit point
    // values are scaled alike, which keeps their ratio; being multiplied in place, they would grow
    // again on a second pass.
    float factor = (fullMoon ? 2.0f : 1.0f) * (monday ? 0.85f : 1.0f);
    actor->hitPoints *= factor;
    actor->parameters.hit_points *= factor;
}

void ApplyActorRecords(Stage* stage) {
    // The time is read once, so all bosses of the stage are scaled by the same date.
    int64_t now = MissionLogic::Now();
    vq_datetime_t date = MissionLogic::LocalDate(now);
    bool fullMoon = KvornGame::IsFullMoon(now);
    bool monday = date.day_of_week == 1;
    KvornGameState& game = KvornGame::Get();
    bool tough = game.modifiers.tough_civilians;
    bool mobile = game.mobile;
    for (int i = stage->GetNumberOfActors() - 1; i >= 0; --i) {
        if (i >= stage->GetNumberOfActors()) continue;
        Actor* actor = ActorAt(stage, i);
        if (!actor) continue;
        ToughenCivilian(actor, tough, mobile);
        ScaleBoss(actor, fullMoon, monday);
        // The actor is gone once this answers true, so the other steps are skipped.
        // ApplyKeyValueRecords can delete it too and therefore comes last.
        if (RemoveUsedKey(stage, actor)) continue;
        OpenRecordedDoor(actor);
        ApplyKeyValueRecords(stage, actor);
    }
}

void DimLights(Stage* stage) {
    if (!KvornGame::Get().modifiers.less_light) return;
    // These hold when there is no game object: ambient light is unchanged and a light of radius
    // 200 shrinks to 180.
    float ambient = 1.0f, radius = 0.9f, intensity = 0.9f;
    if (g_cindervale_game) {
        ambient = g_cindervale_game->GetGameSetting("LIGHTS_OUT_AMBIENT_MULTIPLIER", 1.0f);
        radius = g_cindervale_game->GetGameSetting("LIGHTS_OUT_LIGHT_RADIUS_MULTIPLIER", 0.9f);
        intensity = g_cindervale_game->GetGameSetting("LIGHTS_OUT_LIGHT_INTENSITY_MULTIPLIER", 0.9f);
    }
    for (int c = 0; c < 3; ++c) stage->ambient[c] *= ambient;
    for (int i = 0; i < stage->GetNumberOfObjectsOfKind(STAGE_OBJECT_LIGHT); ++i) {
        StageLight* light = static_cast<StageLight*>(stage->GetObjectOfKind(STAGE_OBJECT_LIGHT, i));
        if (!light) continue;
        light->radius *= radius;
        for (int c = 0; c < 3; ++c) light->colour[c] *= intensity;
    }
}

// Leaves an actor alone when its AI state is not a door state.
void OpenDoorStandIn(Actor* door) {
    DoorState* state = ActorAIState::AsDoorState(door->aiState);
    if (!state) return;
    state->open = 1;
    state->open_for_good = 1;
    state->unlocked = 1;
    state->locked = 0;
}

MissionLogic::ActorHooks g_hooks = {OpenDoorStandIn, ActorAILootable::SetAlreadyLooted};

}  // namespace

namespace MissionLogic {

const ActorHooks& GetActorHooks() { return g_hooks; }

// Null restores the default pair. The hooks are called without a null check, so a set passed in
// must fill each of them; it is copied and need not outlive the call.
void SetActorHooks(const ActorHooks* hooks) {
    g_hooks = hooks ? *hooks : ActorHooks{OpenDoorStandIn, ActorAILootable::SetAlreadyLooted};
}

// Matches lower-case names exactly and is not the reverse of ColourName. "blue" gives 3, which
// ColourName writes as "BLUE", but 5 has no name here, and "spider" gives 6, which comes back as
// "SPIDER_KEY".
int ColourNumber(const char* colour) {
    static const char* const names[] = {"red", "green", "blue", "yellow", nullptr, "spider", "collectible"};
    if (!colour) return 0;
    for (int i = 0; i < 7; ++i) {
        if (names[i] && strcmp(names[i], colour) == 0) return i + 1;
    }
    return 0;
}

const char* ColourName(int colour) {
    static const char* const names[] = {"RED", "GREEN", "BLUE", "YELLOW", "SPECIAL", "SPIDER_KEY", "COLLECTIBLE"};
    return colour >= 1 && colour <= 7 ? names[colour - 1] : "NONE";
}

std::vector<int32_t> ParsePersistentList(const char* text) {
    std::vector<int32_t> numbers;
    if (!text || !*text) return numbers;
    // A bad entry still takes its place in the result: "12,x,7" gives 12, 0, 7 and "5," gives 5,
    // 0. Reading stops at kMaxPersistentEntries.
    const char* at = text;
    while ((int)numbers.size() < kMaxPersistentEntries) {
        const char* end = strchr(at, ',');
        size_t length = end ? (size_t)(end - at) : strlen(at);
        int32_t number = 0;
        // The limit leaves room for the closing zero in the buffer; a longer entry becomes 0.
        if (length > 0 && length <= 511) {
            char entry[512];
            memcpy(entry, at, length);
            entry[length] = 0;
            char* rest = nullptr;
            // strtoll sets errno on overflow but does not clear it, so an older error would
            // otherwise turn a good entry into 0.
            errno = 0;
            long long parsed = strtoll(entry, &rest, 10);
            // Not a number, trailing text or outside 32 bits: 0, which no object carries.
            if (rest != entry && *rest == 0 && errno == 0 && parsed >= INT32_MIN && parsed <= INT32_MAX)
                number = (int32_t)parsed;
        }
        numbers.push_back(number);
        if (!end) break;
        at = end + 1;
    }
    return numbers;
}

// True means the object stays. At difficulty 1 a required_difficulty of 2 removes it, and so does
// a highest_allowed_difficulty of 0; a missing key sets no limit.
bool FilterByDifficulty(Stage* stage, StageObject* object) {
    if (!stage || !object) return false;
    int difficulty = CurrentDifficulty();
    int32_t required = 0, highest = 0;
    bool remove = (ReadIntegerKey(object, "required_difficulty", &required) && difficulty < required) ||
                  (ReadIntegerKey(object, "highest_allowed_difficulty", &highest) && difficulty > highest);
    if (!remove) return true;
    // Extent and position are read before the deletion, because the path grid around that spot is
    // updated after it.
    float radius = object->bounds.extent;
    float at[3];
    object->GetWorldPosition(at);
    stage->DeleteStageObject(object);
    if (stage->pathfinder) stage->pathfinder->UpdateConnectionsAround(at, false, radius);
    return false;
}

void PrepareStage(Stage* stage) {
    MissionFeed::Clear();
    if (!stage || stage->editor_open) return;
    // Both flags go back to their earlier values at the end, not to false, so a caller that had
    // set them keeps them.
    bool wasPreparing = stage->preparing, wasSilenced = stage->silenced;
    stage->preparing = true;
    stage->silenced = true;
    // Runs first, so the later passes work on what this difficulty leaves.
    for (int i = stage->GetNumberOfStageObjects() - 1; i >= 0; --i) {
        if (i >= stage->GetNumberOfStageObjects()) continue;
        FilterByDifficulty(stage, stage->GetStageObjectByIndex(i));
    }
    ApplyKilledObjectRecord(stage);
    ReduceClutter(stage);
    ApplyActorRecords(stage);
    DimLights(stage);
    // Runs before the flags are restored, so the effects advance while the stage is still marked
    // as preparing and silenced.
    if (stage->write_puids) stage->AdvanceEffects(20.0f);
    stage->preparing = wasPreparing;
    stage->silenced = wasSilenced;
}

void RecordPermanentDeath(Actor* actor) {
    Stage* stage = actor ? actor->stage : nullptr;
    if (!stage || Mission().run.finished) return;
    if (!stage->write_puids || !stage->started || stage->file_name.Length() == 0) return;
    if (!(actor->flags & ACTOR_FLAG_PERMAMENT) || actor->puid == 0) return;
    const char* path = stage->file_name.Get();
    const char* old = MetaProfile::Get(kPersistencyCategory, path, kPersistencyAttribute);
    if (old && *old) {
        // A replay kills the same objects again: a number already listed is not appended twice.
        std::vector<int32_t> listed = ParsePersistentList(old);
        if (std::find(listed.begin(), listed.end(), actor->puid) != listed.end()) return;
        // The old text is copied into a new string before Set, which may replace the storage that
        // `old` points to. "12,7" and puid 31 give "12,7,31".
        std::string text = std::string(old) + "," + std::to_string(actor->puid);
        MetaProfile::Set(kPersistencyCategory, path, kPersistencyAttribute, text.c_str());
    } else {
        MetaProfile::Set(kPersistencyCategory, path, kPersistencyAttribute, std::to_string(actor->puid).c_str());
    }
}

// Opens the door now and records its colour, which OpenRecordedDoor and RemoveUsedKey look up when
// a stage is prepared. A door of colour 0 is ignored.
void MarkDoorPermaOpened(Actor* door, int colour, Actor*) {
    if (!door || colour == 0 || !(door->flags & ACTOR_FLAG_DOOR)) return;
    if (IsDeveloper()) {
        float at[3];
        door->GetWorldPosition(at);
        VQ_Log(0, "Marking door at %.0f %.0f perma-opened.", at[0], at[1]);
    }
    g_hooks.open_door_for_good(door);
    MissionFeed::Add(MissionFeed::GOOD, "Door Permanently Unlocked!", true, 0.0f);
    Mission().MarkDoorIdOpened(ColourName(colour));
}

// Stores the id that ApplyKeyValueRecords checks; a lootable without one cannot be recorded.
void OnLootableOpened(Actor* lootable) {
    if (!lootable || lootable->id.Length() == 0) return;
    Mission().MarkLootIdLooted(lootable->id.Get());
}

}  // namespace MissionLogic

namespace KvornGame {
bool IsFullMoon(int64_t unix_time) {
    // Counts cycles since a fixed moment. The factor makes one cycle about 2551443 seconds, or
    // 29.53 days, and fabs treats times before that moment alike.
    double x = fabs((double)(unix_time - 1486765980LL)) * 3.919352100119291e-07;
    // The distance to the nearest whole cycle, from 0 to 0.5. The limit below equals about 1.5
    // days: one day after a whole cycle gives 0.034 and true, two days give 0.068 and false.
    float f = fabsf((float)(x - round(x)));
    return f < 0.050794803217546015;
}
}  // namespace KvornGame
