/*
 * Decides what killed actors and opened containers drop, and brings the items into the stage. Init
 * loads the loot tables and the weapon list; RollLoot then picks a table by the source's type
 * name, turns its value into credits, adds one common item and hands the list to Queue. Update
 * counts the queued delays down and calls SpawnItem for each drop that is due, while weapon
 * containers call SpawnItem directly. The rolls use the shared rand, and the last weapon and the
 * booster count carry over from one roll to the next. Init must come before the first roll, since
 * without tables RollLoot drops nothing.
 */
#include "player/LootManager.h"

#include <stdlib.h>
#include <string.h>

#include <cmath>

#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "actors/CindervaleAIState.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/SkinnedActorStates.h"
#include "actors/Weapon.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "data/DataManager.h"
#include "filesystem/FileSystemService.h"
#include "player/CindervalePlayer.h"
#include "render/Model.h"
#include "stage/GameInterfaces.h"
#include "stage/KeyValueStore.h"
#include "stage/Stage.h"
#include "stage/WorldServices.h"

namespace {

const char* kMedikit = "actors/medikit.xml";
const char* kBoosters[3] = {"actors/booster_red.xml", "actors/booster_blue.xml", "actors/booster_green.xml"};
const char* kCredits[3] = {"actors/credit-crate.xml", "actors/credit-box.xml", "actors/credit-chip.xml"};
const char* kWeaponContainer = "actors/uld-closed.xml";

// r := rand / 2147483647 in double: the shared generator's roll in 0..1.
float Roll() { return (float)((double)rand() / 2147483647.0); }

// Case matters, and the bare name ".xml" passes too, which is why callers that need a real file
// name also test the length. Null counts as an empty name.
bool EndsWithXml(const char* name) {
    const size_t n = name ? strlen(name) : 0;
    return n >= 4 && strcmp(name + n - 4, ".xml") == 0;
}

Actor* FirstHero() {
    GamePlayerRecord record = {};
    if (!g_cindervale_game || g_cindervale_game->GetNumberOfPlayers() < 1) return nullptr;
    return g_cindervale_game->GetPlayer(0, &record) ? record.actor : nullptr;
}

const char* TypeName(const Actor* actor) { return actor && actor->type ? actor->type->name.Get() : ""; }

// The smallest z of the model's box. Up on the stage is -z, so a negative value here lifts the
// point it is added to. Without a model, or with a non-finite box, the point stays where it is.
float ModelBottom(const Actor* actor) {
    Model* model = actor && actor->type ? actor->type->GetModel() : nullptr;
    const float z = model ? model->bbox_min[2] : 0.0f;
    return std::isfinite(z) ? z : 0.0f;
}

// Needs a non-null actor. A non-finite scale counts as 1, so it cannot spoil a drop position.
float Scale(const Actor* actor) {
    const float s = actor->parameters.scale;
    return std::isfinite(s) ? s : 1.0f;
}

// A missing type or missing attributes give 0, which makes CreditCounts leave that credit size
// out.
float CreditValue(ActorType* type) {
    CindervaleActorAttributesData* data = type ? CindervaleActorAttributesData::OfType(type) : nullptr;
    return data ? data->collectible_value : 0.0f;
}

ActorType* LoadItemType(const char* name) {
    if (!LootManager::IsSafeItemName(name)) return nullptr;
    return ActorType::Get(name, 1);
}

// One of the fixed pick-ups (credits, boosters, the medikit), or null when the data lacks its file:
// the type cache would otherwise hand out an empty type of that name.
ActorType* FixedItemType(const char* name) {
    return VQ_FileSystem_FileExists(name) ? ActorType::Get(name, 1) : nullptr;
}

std::string& DataFolder() {
    static std::string folder;
    return folder;
}

std::string DataPath(const char* name) { return DataFolder().empty() ? name : DataFolder() + "/" + name; }

}  // namespace

// The folder is read when Init loads the files, so it has to be set before Init. Null goes back to
// the plain file names.
void LootManager::SetDataFolder(const char* folder) { DataFolder() = folder ? folder : ""; }

float LootRules::GetSetting(const char* name, float fallback) {
    return g_cindervale_game ? g_cindervale_game->GetGameSetting(name, fallback) : fallback;
}

LootManager& LootManager::Get() {
    static LootManager manager;
    return manager;
}

// Accepts relative paths to .xml files only: "actors/medikit.xml" passes, while a leading slash, a
// colon or ".." anywhere in the name is refused. Null fails in EndsWithXml, before strlen could
// read it.
bool LootManager::IsSafeItemName(const char* name) {
    if (!EndsWithXml(name) || strlen(name) <= 4) return false;
    if (name[0] == '/' || name[0] == '\\' || strstr(name, "..") || strchr(name, ':')) return false;
    return true;
}

// Pass positive for settings used as divisors, so that 0 or a negative number falls back instead
// of breaking the division. Each setting needs its own bit in reported, which limits the warning
// to one per setting until Reset.
float LootManager::Setting(const char* name, float fallback, bool positive, uint32_t bit) {
    const float v = GetRules()->GetSetting(name, fallback);
    if (std::isfinite(v) && (!positive || v > 0.0f)) return v;
    if (!(reported & bit))
        VQ_Log(1, "CindervaleLootManager: the setting %s is not a usable number; %g is used.", name, (double)fallback);
    reported |= bit;
    return fallback;
}

// Clears the tables together with the initialised flag, because LoadTables only appends: a second
// load on top of the old tables would list them twice. lastWeapon has to go along with weaponLoot,
// as it is an index into it.
void LootManager::Reset() {
    initialised = false;
    tables.clear();
    weaponLoot.clear();
    pending.clear();
    lastWeapon = -1;
    spawnCounter = boostersThisLevel = 0;
    sparkleEffect = mythicEffect = nullptr;
    openSound = mythicSound = nullptr;
    reported = 0;
}

void LootManager::Init() {
    if (initialised) return;
    VQ_Print("Initing CindervaleLootManager. Preloading loot\n");
    initialised = true;
    LoadTables();
    LoadWeaponList();
    openSound = World_GetSound("sfx/subtle-tech_interface_01");
    mythicSound = World_GetSound("sfx/mythic_loot");
    mythicEffect = World_GetParticleEffect("effects/mythic_loot.xml");
    sparkleEffect = World_GetParticleEffect("effects/loot-sparkle.xml");
    // The results are dropped on purpose of preloading alone: looking the types up now saves doing
    // it at the first drop.
    FixedItemType(kMedikit);
    for (const char* booster : kBoosters) FixedItemType(booster);
}

void LootManager::LoadTables() {
    DMDatabase* database = DataManager::GetDatabase(DataPath("loot_settings.xml").c_str());
    for (int a = 0; database && a < database->GetNumberOfArrays(); ++a) {
        DMArray* array = database->GetArrayByIndex(a);
        if (!array) continue;
        LootTable table;
        table.name = array->id ? array->id : "";
        const char* rate = array->GetArrayValue("loot_items_second");
        const char* base = array->GetArrayValue("basevalue");
        // A missing rate quietly means 1 item per second. Text that atof cannot read gives 0,
        // which is reported below and also becomes 1, so Queue never divides by 0.
        table.itemsPerSecond = rate ? (float)atof(rate) : 1.0f;
        if (!std::isfinite(table.itemsPerSecond) || table.itemsPerSecond <= 0.0f) {
            VQ_Log(1, "loot_settings.xml: table '%s' has loot_items_second '%s'; 1 is used.", table.name.c_str(),
                   rate ? rate : "");
            table.itemsPerSecond = 1.0f;
        }
        // -1 marks a table without a value of its own; RollLoot then works one out from the hit
        // points of a killed actor.
        table.baseValue = base ? (float)atof(base) : -1.0f;
        if (!std::isfinite(table.baseValue)) {
            // base cannot be null here, since a missing value gave the finite -1.
            VQ_Log(1, "loot_settings.xml: table '%s' has basevalue '%s'; -1 is used.", table.name.c_str(), base);
            table.baseValue = -1.0f;
        }
        for (int i = 0; i < array->GetNumberOfNodes(); ++i) {
            DMNode* node = array->GetNodeByIndex(i);
            const char* id = node && node->id ? node->id : "";
            if (EndsWithXml(id) && strlen(id) > 4) {
                if (!IsSafeItemName(id))
                    VQ_Log(1, "loot_settings.xml: the item '%s' is no relative actor file; it is skipped.", id);
                else if (VQ_FileSystem_FileExists(id))
                    ActorType::Get(id, 1);
            }
            const char* rarity = node ? node->GetValue("rarity") : nullptr;
            // A node without a rarity has been preloaded above but is not listed as an item.
            if (!rarity) continue;
            // Any other word than the three below counts as common, rarity 1, and RollLoot draws
            // its item from rarity 1 alone.
            int32_t r = 1;
            if (!strcmp(rarity, "uncommon")) r = 2;
            if (!strcmp(rarity, "rare")) r = 3;
            if (!strcmp(rarity, "mythic")) r = 4;
            table.items.push_back({id, r});
        }
        tables.push_back(std::move(table));
    }
    if (database) DataManager::ReleaseDatabase(database);
}

void LootManager::LoadWeaponList() {
    weaponLoot.clear();
    DMDatabase* database = DataManager::GetDatabase(DataPath("weapon_loot.xml").c_str());
    DMArray* array = database ? database->GetArray("WEAPON_LOOT") : nullptr;
    for (int i = 0; array && i < array->GetNumberOfNodes(); ++i) {
        DMNode* node = array->GetNodeByIndex(i);
        const char* id = node && node->id ? node->id : "";
        const char* probability = node ? node->GetValue("probability") : nullptr;
        // atoi drops fractions, so "12.5" weighs 12; a missing probability weighs 0.
        float weight = probability ? (float)atoi(probability) : 0.0f;
        if (weight < 0.0f) {
            VQ_Log(1, "weapon_loot.xml: '%s' has probability %s; 0 is used.", id, probability);
            weight = 0.0f;
        }
        // An entry is kept even if its type is refused below. It still takes its share of the draw
        // in RollWeapon, and a draw that lands on it gives no weapon.
        weaponLoot.push_back({id, weight});
        if (!LoadItemType(id)) VQ_Log(1, "weapon_loot.xml: '%s' is no relative actor file; it never drops.", id);
    }
    if (database) DataManager::ReleaseDatabase(database);
}

// Discards drops still waiting from the old level, so they cannot appear in the new one, and lets
// any listed weapon come first again. The loaded tables stay.
void LootManager::ResetLevel() {
    lastWeapon = -1;
    pending.clear();
}

const LootManager::LootTable* LootManager::FindTable(const char* name) const {
    for (const LootTable& table : tables)
        if (name && table.name == name) return &table;
    return nullptr;
}

// Splits a value into large, medium and small credits. Two large ones are held back so that
// smaller pieces appear, and the small count rounds up. With sizes 100, 25 and 5, a value of 537
// gives 5 - 2 = 3 large, leaving 237; 9 medium, leaving 12; and 3 small, 540 in total, as long as
// kMaxItemsPerDrop is not reached. A zero, negative or non-finite value gives no credits.
void LootManager::CreditCounts(float v, float large, float medium, float small, int32_t out[3]) {
    out[0] = out[1] = out[2] = 0;
    if (!(v > 0.0f) || !std::isfinite(v)) return;
    if (large > 0.0f && std::isfinite(large)) {
        const double n = floor((double)v / large) - 2.0;
        // The comparison is made in double before the cast, so a huge quotient is capped and
        // cannot overflow the integer.
        out[0] = n > 0.0 ? (int32_t)(n < kMaxItemsPerDrop ? n : kMaxItemsPerDrop) : 0;
        v -= out[0] * large;
    }
    if (medium > 0.0f && std::isfinite(medium)) {
        const double n = floor((double)v / medium);
        out[1] = n > 0.0 ? (int32_t)(n < kMaxItemsPerDrop ? n : kMaxItemsPerDrop) : 0;
        v -= out[1] * medium;
    }
    if (small > 0.0f && std::isfinite(small) && v > 0.0f) {
        const double n = ceil((double)v / small);
        out[2] = (int32_t)(n < kMaxItemsPerDrop ? n : kMaxItemsPerDrop);
    }
}

// Once the limit is reached a credit box takes the booster's place and no roll is made. Otherwise
// one roll is compared with stacked shares: with the defaults 0.4 and 0.3, a roll of 0.5 misses
// red, falls below 0.7 and gives blue, and from 0.7 upwards it is green.
ActorType* LootManager::RollBooster() {
    const float most = GetRules()->GetSetting("MAX_BOOSTERS_IN_LEVEL", 5.0f);
    if ((float)boostersThisLevel >= most) return FixedItemType(kCredits[1]);
    ++boostersThisLevel;
    const float r = Roll();
    const float red = GetRules()->GetSetting("BOOSTER_PROBABILITY_RED", 0.4f);
    const float blue = GetRules()->GetSetting("BOOSTER_PROBABILITY_BLUE", 0.3f);
    if (red > r) return FixedItemType(kBoosters[0]);
    if (red + blue > r) return FixedItemType(kBoosters[1]);
    return FixedItemType(kBoosters[2]);
}

// Draws by weight from the weapon list, leaving out the weapon drawn last and the one the first
// hero holds. With a single listed weapon the second call therefore returns null until ResetLevel
// or Reset clears lastWeapon.
ActorType* LootManager::RollWeapon() {
    std::string held = "none";
    Actor* hero = FirstHero();
    if (hero && hero->weapon && hero->weapon->weaponType) held = hero->weapon->weaponType->relatedActor.Get();
    std::vector<int> candidates;
    for (int i = 0; i < (int)weaponLoot.size(); ++i) {
        // Names are compared as well as indices, so a weapon listed twice cannot follow itself
        // through its other entry.
        if (i == lastWeapon || (lastWeapon >= 0 && weaponLoot[i].name == weaponLoot[lastWeapon].name)) continue;
        LoadItemType(weaponLoot[i].name.c_str());
        if (weaponLoot[i].name == held) continue;
        candidates.push_back(i);
    }
    if (candidates.empty()) return nullptr;
    double sum = 0.0;
    for (int i : candidates) sum += weaponLoot[i].weight;
    // Weights 10, 30 and 60 with a roll of 0.35 give t = 35; the running sum reaches 10, then 40,
    // so the second entry is chosen.
    const double t = sum * Roll();
    double running = 0.0;
    // The fallback when no running sum exceeds t, which happens at a roll of exactly 1 or when the
    // weights are all 0.
    int chosen = candidates.back();
    for (int i : candidates) {
        running += weaponLoot[i].weight;
        if (running > t) {
            chosen = i;
            break;
        }
    }
    lastWeapon = chosen;
    return LoadItemType(weaponLoot[chosen].name.c_str());
}

// Kills never lead here to a medikit, since they pass no recipient. The roll is made only for the
// two box types, and a recipient must also be a player whose state asks for the medikit.
bool LootManager::LastChanceMedikit(Actor* source, Actor* recipient) {
    if (!recipient || !source) return false;
    const char* type = TypeName(source);
    if (strcmp(type, "actors/box-closed.xml") && strcmp(type, "actors/premium-box.xml")) return false;
    const float r = Roll();
    if (!(Setting("LAST_CHANCE_MEDIKIT_PROBABILITY", 0.2f, false, 1u) > r)) return false;
    if (!(recipient->flags & ACTOR_FLAG_FRIEND_OR_FOE)) return false;
    CindervaleAIState* state = recipient->GetCindervaleState();
    return state && state->player && state->player->NeedsLastChanceMedikit();
}

// A non-null killer marks a kill, even if the handle no longer leads to an actor; an opened
// container passes its recipient instead. A source whose table name is unknown drops nothing.
void LootManager::RollLoot(Actor* source, Actor* recipient, const ActorHandle* killer) {
    if (!source) return;
    const char* forced = source->key_values && source->key_values->FindString("force_loot_table")
                             ? source->key_values->GetString("force_loot_table", "")
                             : nullptr;
    // force_loot_table on the source wins over the table named after its type, and there is no way
    // back to the type's table if the forced name is unknown.
    const LootTable* table = FindTable(forced ? forced : TypeName(source));
    if (!table) return;

    float v = table->baseValue;
    // Uses the hit points from the parameters: 200 of them with the divider 20 are worth 200 * 3 /
    // 20 = 30. Without a killer the value stays negative, so CreditCounts gives no credits, though
    // a common item can still drop.
    if (killer && v < 0.0f)
        v = source->parameters.hit_points * 3.0f / Setting("HP_TO_LOOT_VALUE_DIVIDER", 20.0f, true, 2u);
    float luck = 1.0f;
    if (FirstHero())
        luck =
            1.0f + (float)GetRules()->GetLuckLevel() / Setting("LOOT_LUCK_LOOT_MULTIPLIER_DIVISOR", 100.0f, true, 4u);
    const float value =
        v * GetRules()->GetSetting("LOOT_MULTIPLIER_COMMON", 1.0f) * (luck * GetRules()->GetCreditDropMultiplier());

    // Only items that can be made are listed: a gap would shift the later items' delays and pitches.
    std::vector<ActorType*> list;
    auto add = [&list](ActorType* type) {
        // The limit covers the whole drop. Credits go in first, so a full list leaves no room for
        // the common item.
        if (type && (int)list.size() < kMaxItemsPerDrop) list.push_back(type);
    };
    int32_t counts[3];
    ActorType* credits[3];
    float worth[3];
    for (int i = 0; i < 3; ++i) {
        credits[i] = FixedItemType(kCredits[i]);
        worth[i] = CreditValue(credits[i]);
    }
    CreditCounts(value, worth[0], worth[1], worth[2], counts);
    for (int i = 0; i < 3; ++i)
        for (int n = 0; n < counts[i]; ++n) add(credits[i]);

    std::vector<const LootItem*> common;
    for (const LootItem& item : table->items)
        if (item.rarity == 1) common.push_back(&item);
    if (!common.empty()) {
        // Common items are equally likely. "weapon" and "booster" start rolls of their own, and
        // any other name has to be an actor file or nothing is added.
        const LootItem* item = common[rand() % (int)common.size()];
        ActorType* type = nullptr;
        if (item->name == "weapon")
            type = RollWeapon();
        else if (item->name == "booster")
            type = RollBooster();
        else if (EndsWithXml(item->name.c_str()))
            type = LoadItemType(item->name.c_str());
        add(type);
    }

    if (source->flags & ACTOR_FLAG_LOOTABLE) {
        LootableState* lootable = dynamic_cast<LootableState*>(source->aiState);
        if (lootable && !lootable->looted) lootable->looted = 1;
    }
    // Without a medikit in the data the hero keeps the ordinary drop.
    ActorType* medikit = LastChanceMedikit(source, recipient) ? FixedItemType(kMedikit) : nullptr;
    // The medikit replaces the whole list, credits included.
    if (medikit) list.assign(1, medikit);
    Actor* target = killer ? killer->Get() : recipient;
    Queue(list, source, target, table->itemsPerSecond);
}

// Spreads the list over time: at 4 items per second the delays are 0, 0.25 and 0.5 s. Position and
// radius are stored now and the actors as handles, because the source may be gone when a drop
// falls due.
void LootManager::Queue(const std::vector<ActorType*>& list, Actor* source, Actor* target, float itemsPerSecond) {
    float rate = itemsPerSecond;
    if (!std::isfinite(rate) || rate <= 0.0f) rate = 1.0f;
    float position[3];
    source->GetWorldPosition(position);
    position[2] += ModelBottom(source) * Scale(source);
    int queued = 0;
    for (ActorType* type : list) {
        if (!type) continue;
        const int i = queued++;
        PendingDrop drop;
        drop.delay = (float)i / rate;
        drop.type = type;
        drop.target.Set(target);
        drop.source.Set(source);
        memcpy(drop.position, position, sizeof position);
        drop.radius = source->cylinderRadius;
        drop.index = i;
        pending.push_back(drop);
    }
}

void LootManager::Update(float dt) {
    // Runs backwards so that erasing an entry does not shift those still to be visited. Drops that
    // fall due in the same update thus appear last first.
    for (int i = (int)pending.size() - 1; i >= 0; --i) {
        if (i >= (int)pending.size()) continue;  // a spawned actor's hooks may have reset the level
        pending[i].delay -= dt;
        if (pending[i].delay > 0.0f) continue;
        // Copied and erased before the spawn, since SpawnItem can change pending and a reference
        // into it might then dangle. Without a stage the drop is lost.
        PendingDrop drop = pending[i];
        pending.erase(pending.begin() + i);
        Stage* stage = Stage::Get();
        if (!stage) continue;
        stage->PlaySoundAtPosition(World_GetSound("sfx/spawn_loot"), drop.position, 5, nullptr, 1.0f,
                                   0.7f + 0.1f * (float)drop.index);
        SpawnItem(drop.target.Get(), drop.type, drop.source.Get(), drop.position, drop.radius, -600.0f);
    }
}

// Throws an item up and towards the target, or in a turning direction when there is none. The
// returned item may be null, when there is no stage, no type or the creation fails.
Actor* LootManager::SpawnItem(Actor* target, ActorType* type, Actor* source, const float position[3], float radius,
                              float verticalSpeed) {
    spawnCounter = spawnCounter >= 1000 ? 0 : spawnCounter + 1;
    float at[3] = {position[0], position[1], position[2]};
    float d[3] = {0.0f, 0.0f, 0.0f};
    if (target) {
        float p[3];
        target->GetWorldPosition(p);
        for (int k = 0; k < 3; ++k) d[k] = p[k] - position[k];
        const float length = sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        // A target exactly at the drop position leaves the direction at zero, so the item rises
        // without moving sideways.
        if (length > 0.0f)
            for (float& c : d) c /= length;
        // Starts the item outside the source on the target's side: a radius of 20 moves it by up
        // to 42 units. The height is not shifted.
        at[0] += 2.1f * radius * d[0];
        at[1] += 2.1f * radius * d[1];
    } else {
        // The counter serves as an angle in radians; a step of 250 comes to about 76 degrees after
        // full turns, so items dropped one after the other fan out.
        const double a = (double)spawnCounter * 250.0;
        d[0] = (float)sin(a);
        d[1] = (float)cos(a);
    }
    Stage* stage = Stage::Get();
    Actor* item = stage && type ? stage->CreateActor(type, at, 0, 0.0f) : nullptr;
    if (!item) return nullptr;
    // With "TRACE_PLAYER" a run's loot can be followed from outside.
    if (VQ_HasFeature("TRACE_PLAYER"))
        VQ_Log(0, "Loot '%s' born at (%.1f, %.1f)", type->name.Get(), (double)at[0], (double)at[1]);
    // With -600 the item leaves at 600 to 800 units per second upwards. The sideways speed is 35
    // to 105 along the direction, with a separate roll per axis that also bends the path a little.
    item->velocity[2] += verticalSpeed * (1.0f + Roll() / 3.0f);
    item->velocity[0] += d[0] * 70.0f * (Roll() + 0.5f);
    item->velocity[1] += d[1] * 70.0f * (Roll() + 0.5f);
    CindervaleActorAttributesData* data = CindervaleActorAttributesData::OfType(item->type);
    if (data && data->collectible_type == COLLECTIBLE_WEAPON && target) {
        const bool fromContainer = source && !strcmp(TypeName(source), kWeaponContainer);
        Actor* hero = target;
        CindervaleAIState* ts = target->GetCindervaleState();
        // A friendly target that is not a player cannot serve as the measure for the weapon's stat
        // points, so a random player is taken. If that one is missing or dead, the weapon keeps
        // the points it was created with.
        if ((target->flags & ACTOR_FLAG_FRIEND_OR_FOE) && !(ts && ts->player)) {
            const int heroes = g_cindervale_game ? g_cindervale_game->GetNumberOfPlayers() : 0;
            if (heroes <= 0) return item;
            GamePlayerRecord record = {};
            hero = g_cindervale_game->GetPlayer(rand() % heroes, &record) ? record.actor : nullptr;
            if (!hero || !(hero->hitPoints > 0.0f)) return item;
        }
        if (CindervaleAIState* s = item->GetCindervaleState())
            s->statPoints.MatchPlayersProgress(item, hero, fromContainer ? 1 : 0, fromContainer ? 1 : 0);
    }
    return item;
}

// Actors in the fire group, players and actors without a Cindervale state leave nothing behind.
void LootManager::OnActorKilled(Actor* actor, const ActorHandle* killer) {
    if (!actor) return;
    FriendGroup* fire = CindervaleGameServices::GetFireGroup();
    if (fire && actor->parameters.friend_group.group == fire) return;
    CindervaleAIState* state = actor->GetCindervaleState();
    if (state && !state->player) RollLoot(actor, nullptr, killer);
}

void LootManager::DropLoot(Actor* actor) { RollLoot(actor, nullptr, nullptr); }

void LootManager::OnLootableOpened(Actor* container, Actor* opener) {
    if (!container) return;
    float at[3];
    container->GetWorldPosition(at);
    if (container->stage) container->stage->PlaySoundAtPosition(openSound, at, 5, container, 1.0f, 1.0f);
    // Other containers take the ordinary path through the tables and the queue, and RollLoot marks
    // them as looted. Only the weapon container continues below, where its item appears at once.
    if (strcmp(TypeName(container), kWeaponContainer)) return RollLoot(container, opener, nullptr);
    GetRules()->CountWeaponContainerOpened();
    ActorType* weapon = nullptr;
    const char* forced = container->key_values ? container->key_values->GetString("force_weapon", nullptr) : nullptr;
    if (forced && *forced) {
        weapon = LoadItemType(forced);
        if (!weapon) VQ_Log(1, "CindervaleLootManager: force_weapon '%s' is no relative actor file.", forced);
    }
    // Also the way out when force_weapon names no usable file, so a wrong key still allows an
    // ordinary weapon.
    if (!weapon) weapon = RollWeapon();
    if (weapon) {
        at[2] += ModelBottom(container) * Scale(container);
        SpawnItem(opener, weapon, container, at, container->cylinderRadius, -600.0f);
    }
    LootableState* lootable = dynamic_cast<LootableState*>(container->aiState);
    // Marked even if no weapon came out.
    if (lootable) lootable->looted = 1;
}

// Tosses one item from the source roughly towards the first hero, without the queue. verticalSpeed
// is set as given, so a negative value throws upwards.
void LootManager::DropItemTowardsPlayer(Actor* source, ActorType* type, int verticalSpeed) {
    Actor* hero = FirstHero();
    if (!hero || !source || !type || !source->stage) return;
    // The start is moved towards the hero by the source's radius, but by no more than 15 units.
    const float dist = source->cylinderRadius < 15.0f ? source->cylinderRadius : 15.0f;
    float s[3], h[3];
    source->GetWorldPosition(s);
    hero->GetWorldPosition(h);
    float d[2] = {h[0] - s[0], h[1] - s[1]};
    const float length = sqrtf(d[0] * d[0] + d[1] * d[1]);
    if (length > 0.0f) {
        d[0] /= length;
        d[1] /= length;
    } else {
        d[0] = d[1] = 0.0f;
    }
    float at[3] = {s[0] + dist * d[0], s[1] + dist * d[1], s[2]};
    if (source->type && source->type->GetModel()) at[2] = ModelBottom(source) * Scale(source) + s[2] - 1.0f;
    Actor* item = source->stage->CreateActor(type, at, 0, 0.0f);
    if (!item) return;
    item->targetHandle.Set(hero);
    item->velocity[2] = (float)verticalSpeed;
    // The random part covers 120 degrees, shifted by 60, so the item leaves within 60 degrees to
    // either side of the hero's direction. If hero and source share a spot, atan2 gives 0 and the
    // spread lies around +x.
    const double spread = (double)rand() * 2.0943951 / 2147483647.0 - 1.0471976;
    const double angle = atan2((double)d[1], (double)d[0]) + spread;
    // Whole speeds from 20 to 60 units per second.
    const double speed = 20.0 + (double)(rand() % 41);
    item->velocity[0] = (float)(cos(angle) * speed);
    item->velocity[1] = (float)(sin(angle) * speed);
}
