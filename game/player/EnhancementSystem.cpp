/*
 * Turns enhancement records read from data into effects on actors. LoadFrom builds the catalogue,
 * InstallEnhancement puts its records on an actor's installed and booster lists, and
 * UpdateActorEffects sums those lists into the actor's effect fields, which UpdateActor and the
 * event methods read during play. Installing and uninstalling do not recompute the sum, so
 * UpdateActorEffects has to follow a change of the lists, and AttachEnhancementModels has to come
 * after it. The actors' lists hold plain pointers into the catalogue, which is why a reload
 * resolves them again by id under the engine lock.
 */
#include "player/EnhancementSystem.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "actors/AIHelpers.h"
#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "actors/CindervaleAIState.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/Explosions.h"
#include "actors/Weapon.h"
#include "actors/WeaponType.h"
#include "core/Log.h"
#include "core/StringUtil.h"
#include "core/Threading.h"
#include "core/vq_api.h"
#include "data/DataManager.h"
#include "filesystem/FileSystemService.h"
#include "player/ActorAIPlayerControlled.h"
#include "player/CindervalePlayer.h"
#include "player/SpecialAbility.h"
#include "render/Model.h"
#include "render/ShaderEffect.h"
#include "stage/GameInterfaces.h"
#include "stage/ParticleSystem.h"
#include "stage/Stage.h"
#include "stage/WorldServices.h"
#include "ui/Localization.h"

namespace {

// Set through SetMarkupExpander and read by LoadFrom, which may run on the loading thread; hence
// the atomic. Null leaves the descriptions as they were read.
std::atomic<std::string (*)(const char*)> s_markupExpander{nullptr};
const char* const kClusterGrenade = "actors/grenade-cluster.xml";
const char* const kOffensiveGrenade = "actors/grenade-offensive.xml";

// Null for a null actor and for an actor without this state. The methods below lean on this as
// their first test and then return a neutral result, such as the unchanged amount.
CindervaleAIState* StateOf(const Actor* actor) { return actor ? actor->GetCindervaleState() : nullptr; }
bool IsFriendOrFoe(const Actor* actor) { return actor && (actor->flags & ACTOR_FLAG_FRIEND_OR_FOE); }
// Falls back to the current stage when the actor is null or on no stage, so the result can still
// be null and callers test it.
Stage* StageOf(const Actor* actor) { return actor && actor->stage ? actor->stage : Stage::Get(); }
float Finite(float v) { return std::isfinite(v) ? v : 0.0f; }

// The n-th comma piece of the text (0 first) into out; false when missing or kPieceLimit long or more.
bool Piece(const char* text, int n, char* out) {
    // Piece("a,b,c", 1, out) skips one comma and copies "b". An empty piece counts as found and
    // gives an empty text, so callers that need a word also test the first character.
    if (!text) return false;
    const char* p = text;
    for (int i = 0; i < n; ++i) {
        p = strchr(p, ',');
        if (!p) return false;
        ++p;
    }
    const char* end = strchr(p, ',');
    size_t length = end ? (size_t)(end - p) : strlen(p);
    // The buffers hold kPieceLimit characters including the closing zero, so a piece of exactly
    // that length no longer fits.
    if (length >= (size_t)EnhancementSystem::kPieceLimit) return false;
    memcpy(out, p, length);
    out[length] = 0;
    return true;
}

// A decimal read from text; non-finite values become 0 with one report naming the enhancement.
float ReadDecimal(const char* text, const char* enhancementId, bool* reported) {
    // A missing or empty value is an ordinary 0 and is not reported. The caller passes the same
    // flag for all decimals of one enhancement, so a record with several bad values logs only the
    // first.
    if (!text || !*text) return 0.0f;
    float v = strtof(text, nullptr);
    // strtof accepts "inf" and "nan" and returns infinity for numbers too large for a float. One
    // such value would spread through every sum it enters.
    if (!std::isfinite(v)) {
        if (!*reported)
            VQ_Log(1, "Enhancement '%s': the value '%s' is not a finite number; read as 0.", enhancementId, text);
        *reported = true;
        return 0.0f;
    }
    return v;
}

bool IsSeparator(char c) { return c == ' ' || c == ',' || c == ';'; }

// The word occurs in the text at the start or after a space, comma or semicolon, and is followed by
// the end or one of them; with commaItem only commas separate.
bool HasTagWord(const char* text, const char* word, bool commaItem) {
    // strstr also finds the word inside longer ones, so a hit only counts when both neighbours
    // fit, and the search goes on one character later. In "NOT_SPECIAL,SPECIAL" the first hit for
    // "SPECIAL" follows an underscore and is passed over; the second follows a comma and counts.
    if (!text || !word || !*word) return false;
    size_t length = strlen(word);
    for (const char* p = strstr(text, word); p; p = strstr(p + 1, word)) {
        // With commaItem a space belongs to the item: in "a, b" the word "b" is found by the loose
        // rule but not by the comma rule, because a space stands before it.
        bool startOk = p == text || (commaItem ? p[-1] == ',' : IsSeparator(p[-1]));
        char after = p[length];
        bool endOk = after == 0 || (commaItem ? after == ',' : IsSeparator(after));
        if (startOk && endOk) return true;
    }
    return false;
}

// The category is a whole comma item of the list.
bool IsCommaItem(const char* list, const char* item) { return item && *item && HasTagWord(list, item, true); }

// Three outcomes without a parsed colour have to be told apart: an unknown category gives white, a
// known one without "color" gives black, and a short decimal list fills only what it has. "0.5,1"
// becomes (0.5, 1, 0) with alpha 1.
void ReadColor(DMArray* categories, const char* category, float color[4]) {
    color[0] = color[1] = color[2] = color[3] = 1.0f;
    DMNode* node = categories && category && *category ? categories->GetNode(category) : nullptr;
    if (!node) return;
    const char* value = node->GetValue("color");
    color[0] = color[1] = color[2] = 0.0f;
    if (!value) return;
    if (value[0] == '#') {
        // Components that ParseHexColor does not write keep these values, so a colour given
        // without alpha stays opaque.
        float parsed[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        ParseHexColor(parsed, value);
        for (int i = 0; i < 4; ++i) color[i] = Finite(parsed[i]);
        return;
    }
    char piece[EnhancementSystem::kPieceLimit];
    for (int i = 0; i < 3; ++i) {
        if (!Piece(value, i, piece)) break;
        float v = strtof(piece, nullptr);
        color[i] = std::isfinite(v) ? v : 0.0f;
    }
}

// Fills one record whose id is already set. The catalogue must hold every record of the load with
// its id, since companion enhancements are stored as pointers found by id; the icon path needs the
// record's own id as well.
void ReadNode(DMNode* node, Enhancement* e, DMArray* categories, const std::vector<Enhancement*>& catalogue,
              std::string (*expand)(const char*)) {
    (void)expand;
    const char* tags = node->GetValue("tags");
    e->tags = tags ? tags : "";
    e->isSpecial = HasTagWord(tags, "SPECIAL", false);
    e->isInstant = HasTagWord(tags, "INSTANT", false);
    e->requiresCoop = HasTagWord(tags, "REQUIRES_COOP", false);
    // Special entries get no icon, and an entry without an id would have no file name to look for.
    // DrawIcon does nothing when the icon stays null.
    if (!e->isSpecial && e->id.Length() > 0) {
        char path[600];
        snprintf(path, sizeof path, "enhancements/icons/%s.png", e->GetId());
        e->icon = World_GetBitmap(path);
    }
    const char* category = node->GetValue("category");
    e->category = category ? category : "";
    const char* title = node->GetValue("title");
    e->title = title ? title : "";
    const char* description = node->GetValue("description");
    std::string text = description ? description : "";
    // For ordinary entries the description is a localization key; special entries carry their text
    // directly.
    if (!e->isSpecial) {
        const char* localized = LocalizationManager::LocalizeKey(text.c_str());
        text = localized ? localized : "";
    }
    if (expand) text = expand(text.c_str());
    e->description = text.c_str();
    const char* effectsDescription = node->GetValue("effects_description");
    e->effectsDescription = effectsDescription ? effectsDescription : "";
    const char* role = node->GetValue("required_role");
    e->requiredRole = role ? role : "";
    // A missing cost or medal count reads as a high number rather than as free. Text that is
    // present but no number gives 0, as atoi does.
    const char* energy = node->GetValue("energy_cost");
    e->energyCost = energy ? atoi(energy) : 99;
    const char* medals = node->GetValue("medal_requirement");
    e->medal_requirement = medals ? atoi(medals) : 999;
    e->isBooster = HasTagWord(tags, "BOOSTER", true);
    bool reported = false, weaponReported = false;
    e->duration = ReadDecimal(node->GetValue("duration"), e->GetId(), &reported);
    ReadColor(categories, e->category.Get(), e->color);

    char piece[EnhancementSystem::kPieceLimit];
    // The list ends at the first empty or overlong piece: "a,b,,c" yields a and b only.
    const char* prerequired = node->GetValue("prerequired_enhancements");
    for (int i = 0; prerequired && Piece(prerequired, i, piece) && piece[0]; ++i)
        e->prerequiredEnhancements.push_back(nString(piece));

    // The keys must be numbered without a gap, because a missing or empty one ends the loop: with
    // effect_1 and effect_3 only the first is read. An unknown effect id merely skips its own key.
    for (int n = 1; n <= EnhancementSystem::kMaximumEffects; ++n) {
        char key[32];
        snprintf(key, sizeof key, "effect_%d", n);
        const char* effect = node->GetValue(key);
        if (!effect || !Piece(effect, 0, piece) || !piece[0]) break;
        char valueText[EnhancementSystem::kPieceLimit];
        // An effect reads "id,value" with further pieces for some kinds. Without a second piece
        // the value is 0, which is enough for the flag effects.
        float value = Piece(effect, 1, valueText) ? ReadDecimal(valueText, e->GetId(), &reported) : 0.0f;
        const EnhancementEffectInfo* info = EnhancementEffects_FindEffect(piece);
        if (!info) {
            VQ_Log(1, "Unknown effect id '%s' in enhancement '%s'.", piece, e->GetId());
            continue;
        }
        // The kind decides which store the slot number indexes, so kind and slot must be used
        // together. Values are assigned, not added: the same effect named twice in one enhancement
        // keeps the later value. A 'b' effect switches its flag on whatever value is written.
        switch (info->kind) {
            case 'f':
                e->values[info->slot] = value;
                break;
            case 'b':
                e->perks.flags[info->slot] = true;
                break;
            case 'p':
                e->perks.values[info->slot] = value;
                break;
            case 'i': {
                // Truncated towards zero and held to what a ring can hold.
                float held = value < 0.0f ? 0.0f
                             : value > EnhancementSystem::kMaximumSubmunitions
                                 ? (float)EnhancementSystem::kMaximumSubmunitions
                                 : value;
                // Converting a float outside the int32 range is undefined, so the value is clamped
                // before the cast; ReadDecimal has already replaced NaN by 0.
                e->perks.submunitionsOnDeath = (int32_t)held;
                break;
            }
            // The third piece names the damage type. Without it the bonus goes to slot 0.
            case 't': {
                char type[EnhancementSystem::kPieceLimit];
                int32_t index = Piece(effect, 2, type) ? DamageTypeFromName(type) : 0;
                e->perks.damageBonus[index] = value;
                break;
            }
            // This kind carries two numbers: the first goes to its perk slot, the second to a
            // field of its own that Sum adds separately.
            case 'c': {
                char second[EnhancementSystem::kPieceLimit];
                e->perks.values[info->slot] = value;
                e->perks.creditsToHealthSecond =
                    Piece(effect, 2, second) ? ReadDecimal(second, e->GetId(), &reported) : 0.0f;
                break;
            }
            // These effects hold names instead of numbers. "companion_enhancements" takes any
            // number of ids after its own and silently passes over those the catalogue lacks; the
            // others take a single file name from the second piece.
            case 'L':
                if (strcmp(info->id, "companion_enhancements") == 0) {
                    char id[EnhancementSystem::kPieceLimit];
                    for (int i = 1; Piece(effect, i, id); ++i)
                        for (Enhancement* other : catalogue)
                            if (other->id == id) {
                                e->companionEnhancements.push_back(other);
                                break;
                            }
                } else if (strcmp(info->id, "companion") == 0) {
                    // Only an existing file becomes a type: the type cache keeps every name it is given.
                    ActorType* type = Piece(effect, 1, valueText) && valueText[0] && VQ_FileSystem_FileExists(valueText)
                                          ? ActorType::Get(valueText, 1)
                                          : nullptr;
                    // A type is kept as a companion only when it has a name, an AI and a renderer.
                    // Others are dropped here, so AttachEnhancementModels can create whatever the
                    // list holds.
                    if (type && type->name.Length() > 0 && type->parameters.ai && type->renderer)
                        e->companions.push_back(type);
                } else if (Piece(effect, 1, valueText) && valueText[0]) {
                    // A name that is no weapon file gets no type (and the type cache no entry).
                    WeaponType* type = WeaponType::Find(valueText);
                    if (type) {
                        e->reloadShotWeapons.push_back(type);
                    } else if (!weaponReported) {
                        weaponReported = true;
                        VQ_Log(1, "Enhancement '%s': '%s' is no weapon file; the effect '%s' fires nothing.",
                               e->GetId(), valueText, info->id);
                    }
                }
                break;
            default:
                break;
        }
    }
    // Copies of three summed slots under plain names. They have to be taken after the effect loop,
    // which fills the slots.
    e->health_increase = e->values[EV_health_increase];
    e->melee_damage_increase = e->values[EV_melee_damage_increase];
    e->forced_hit_points = e->perks.values[EP_forced_hit_points];
}

// NaN fails both comparisons and passes through, so the input must be finite, as Sum makes it.
// AtLeastZero below turns NaN into 0.
float Clamp01(float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }
float AtLeastZero(float v) { return v > 0.0f ? v : 0.0f; }

// The prop "shield" with the model on the bone "shield".
void AttachShieldProp(Actor* actor, Model*& model) {
    // Fetched on first use rather than at load, so that headless loads read no model.
    if (!model) model = ModelManager::GetModel(ModelManager::Get(), EnhancementSystem::kShieldModel);
    // Taking the old prop off first means that a repeated attachment replaces the shield instead
    // of adding a second one.
    actor->RemoveProp("shield");
    actor->AddPropWithId("shield", "shield", model);
}

// The one way out of the installed list for both uninstall methods: it takes back what is visible
// on the actor, the arcs and the shield prop, before the entry goes. The summed multipliers keep
// the removed entry's share until the next UpdateActorEffects.
void RemoveInstalledAt(Actor* actor, CindervaleAIState* s, int index) {
    Enhancement* e = s->enhancements.installed[index];
    if (e && e->perks.flags[EF_electroshock] && s->enhancements.shockArcs.active) s->enhancements.shockArcs.Stop();
    if (e && e->perks.flags[EF_riot_shield]) actor->RemoveProp("shield");
    s->enhancements.installed.RemoveAt(index);
}

// The actor responsible for a source: itself, or the owner chain's end.
Actor* Responsible(Actor* source) {
    // Null only for a null source. When no responsible actor is found, the source answers for
    // itself.
    Actor* r = source ? AIHelpers::GetResponsibleActor(source) : nullptr;
    return r ? r : source;
}

}  // namespace

// The defaults must be the neutral elements of the way Sum combines entries. The two time
// multipliers are multiplied together, so an enhancement that does not mention them has to carry
// 1; a 0 would wipe out the product of all others.
Enhancement::Enhancement() {
    for (float& v : values) v = 0.0f;
    values[EV_stage_time_multiplier] = 1.0f;
    values[EV_grenade_fuse_time_multiplier] = 1.0f;
    values[EV_spideroid_clone_amount] = 2.0f;
}

void Enhancement::DrawIcon(float& x, float& y, float& angle, float& scale) {
    vq_graphics_api_t* g = vq ? vq->graphics : nullptr;
    if (!icon || !g) return;
    // The shimmer runs on the engine's clock (the icons also shimmer where no UI clock runs).
    const float phase = ShaderEffectUI::IconHighlightPhase(vq->GetTime ? vq->GetTime() : 0);
    const bool effect = ShaderEffectUI::BeginIconHighlight(icon, phase);
    if (g->SetColor) g->SetColor(&color[0], &color[1], &color[2]);
    if (g->DrawBitmapRS) g->DrawBitmapRS(icon, &x, &y, &angle, &scale);
    if (effect) ShaderEffectUI::EndIconHighlight();
}

EnhancementSystem::EnhancementSystem() {}

// Takes effect with the next LoadFrom; descriptions already in the catalogue are not expanded
// afterwards.
void EnhancementSystem::SetMarkupExpander(std::string (*expand)(const char*)) { s_markupExpander.store(expand); }

EnhancementSystem::~EnhancementSystem() {
    // The global is cleared only while it still points here, so destroying an older system leaves
    // a newer one registered.
    if (g_enhancement_service == this) g_enhancement_service = nullptr;
}

// Works in two passes: the first creates every record with its id, the second reads the contents.
// An enhancement can therefore name a companion enhancement that stands later in the data. The new
// records are appended to the list, and freeing them is left to whoever takes it over.
void EnhancementSystem::BuildCatalogue(DMDatabase* database, std::vector<Enhancement*>* out) {
    DMArray* array = database ? database->GetArray("ENHANCEMENTS") : nullptr;
    if (!array || !out) return;
    DMArray* categories = database->GetArray("CATEGORIES");
    // The list may already hold records. The second pass indexes from this point on, so that
    // record i belongs to node i.
    size_t first = out->size();
    int boosters = 0, others = 0;
    for (int i = 0; i < array->GetNumberOfNodes(); ++i) {
        DMNode* node = array->GetNodeByIndex(i);
        Enhancement* e = new Enhancement();
        const char* id = node ? node->GetValue("id") : nullptr;
        e->id = id ? id : "";
        e->energyCost = 999;
        // Boosters and other entries are counted separately: a booster, an ordinary entry and
        // another booster get the ordinals 0, 0 and 1.
        e->ordinal = HasTagWord(node ? node->GetValue("tags") : nullptr, "BOOSTER", false) ? boosters++ : others++;
        out->push_back(e);
    }
    std::vector<Enhancement*> all(out->begin() + first, out->end());
    for (int i = 0; i < array->GetNumberOfNodes(); ++i)
        if (DMNode* node = array->GetNodeByIndex(i)) ReadNode(node, all[i], categories, all, nullptr);
}

// The group is an array whose "categories" value lists category names. The result keeps the
// catalogue's order, not the list's, and is empty for an unknown group or one without that value.
std::vector<Enhancement*> EnhancementSystem::GroupEntries(DMDatabase* groups, const char* group,
                                                          const std::vector<Enhancement*>& catalogue) {
    std::vector<Enhancement*> out;
    DMArray* array = groups && group ? groups->GetArray(group) : nullptr;
    const char* list = array ? array->GetArrayValue("categories") : nullptr;
    if (!list) return out;
    for (Enhancement* e : catalogue)
        if (e && IsCommaItem(list, e->category.Get())) out.push_back(e);
    return out;
}

// Builds and expands the new records before taking the lock, so other threads wait only for the
// exchange itself. Returns the number of records built, which is 0 when the database or its array
// is missing.
int EnhancementSystem::LoadFrom(DMDatabase* enhancements) {
    std::vector<Enhancement*> fresh;
    BuildCatalogue(enhancements, &fresh);
    if (std::string(*expand)(const char*) = s_markupExpander.load())
        for (Enhancement* e : fresh) e->description = expand(e->GetDescription()).c_str();
    int count = (int)fresh.size();
    // The loading thread swaps the new records in under the engine lock: the main thread reads the
    // catalogue and the actors' lists meanwhile. The old records go: every stage actor's lists are
    // resolved again by id.
    bool lock = !VQ_Threading_HasEngineAccess();
    if (lock) VQ_Threading_AcquireEngineLock();
    Stage* stage = Stage::Get();
    int dropped = 0;
    std::vector<Actor*> actors;
    for (int i = 0; stage; ++i) {
        StageObject* object = stage->GetActorByIndex(i);
        if (!object) break;
        actors.push_back(static_cast<Actor*>(object));
    }
    // Ids are stored instead of pointers because the pointers do not outlast ReplaceCatalogue.
    // They must be collected before that call, since GetId reads the old records.
    struct Saved {
        Actor* actor;
        std::vector<std::string> installed;
        std::vector<std::pair<std::string, float>> boosters;
    };
    std::vector<Saved> saved;
    for (Actor* a : actors) {
        CindervaleAIState* s = StateOf(a);
        if (!s || (s->enhancements.installed.Count() == 0 && s->enhancements.boosters.Count() == 0)) continue;
        Saved entry{a, {}, {}};
        for (int i = 0; i < s->enhancements.installed.Count(); ++i)
            if (Enhancement* e = s->enhancements.installed[i]) entry.installed.push_back(e->GetId());
        for (int i = 0; i < s->enhancements.boosters.Count(); ++i)
            if (Enhancement* e = s->enhancements.boosters[i].enhancement)
                entry.boosters.push_back({e->GetId(), s->enhancements.boosters[i].remaining});
        saved.push_back(entry);
    }
    EnhancementManager::ReplaceCatalogue(&fresh);
    for (Saved& entry : saved) {
        CindervaleAIState* s = StateOf(entry.actor);
        s->enhancements.installed.Clear();
        // Re-adding in the saved order keeps the sequence of the installed entries. An id the new
        // catalogue lacks is counted and left out.
        for (const std::string& id : entry.installed) {
            if (Enhancement* e = EnhancementManager::FindEnhancement(id.c_str()))
                s->enhancements.installed.Add(e);
            else
                ++dropped;
        }
        nArray<TimedBooster> boosters;
        for (int i = 0; i < s->enhancements.boosters.Count(); ++i) boosters.Add(s->enhancements.boosters[i]);
        s->enhancements.boosters.Clear();
        for (size_t i = 0; i < entry.boosters.size(); ++i) {
            Enhancement* e = EnhancementManager::FindEnhancement(entry.boosters[i].first.c_str());
            if (!e) {
                ++dropped;
                continue;
            }
            TimedBooster b = boosters[(int)i];
            b.enhancement = e;
            s->enhancements.boosters.Add(b);
        }
        // This list holds pointers into the old catalogue too. UpdateActorEffects fills it again
        // from the newly resolved entries.
        s->enhancements.companionEnhancements.Clear();
        UpdateActorEffects(entry.actor);
    }
    if (lock) VQ_Threading_ReleaseEngineLock();
    if (dropped > 0)
        VQ_Log(1, "Enhancements reloaded: %d installed entries named ids the new catalogue lacks; they were dropped.",
               dropped);
    return count;
}

int EnhancementSystem::Load() {
    DMDatabase* enhancements = DataManager::GetDatabase("enhancements/enhancements.xml");
    return LoadFrom(enhancements);
}

std::vector<Enhancement*> EnhancementSystem::GetEnhancementsForGroup(const char* group) {
    std::vector<Enhancement*> catalogue;
    int count = EnhancementManager::GetNumberOfEnhancements();
    for (int i = 0; i < count; ++i) catalogue.push_back(EnhancementManager::GetEnhancementByIndex(i));
    return GroupEntries(DataManager::GetDatabase(groupsPath_.c_str()), group, catalogue);
}

// ---- Installing ----

void EnhancementSystem::ApplyInstallationEffects(Actor* actor, Enhancement* e) {
    // One-time effects, applied when an enhancement is taken and never by the summing. Only an
    // actor with a player record gets them. They run again when a running booster is taken once
    // more, because InstallEnhancement calls this on that path as well.
    CindervaleAIState* s = StateOf(actor);
    if (!s || !s->player) return;
    CindervalePlayer* player = s->player;
    if (e->values[EV_refill_health] > 0.0f) player->HealByFraction(e->values[EV_refill_health], true);
    // Both mass-damage effects need the hook and do nothing without it. Sum leaves their flags out
    // of the actor's perks, so they strike at installation only.
    if (e->perks.flags[EF_death_signal] && hooks_.DamageEnemiesByClass)
        hooks_.DamageEnemiesByClass(actor, ACTOR_CLASS_ROBOTIC, 10000.0f, 1.0f);
    if (e->perks.flags[EF_gas_leak] && hooks_.DamageEnemiesByClass)
        hooks_.DamageEnemiesByClass(actor, ACTOR_CLASS_ORGANIC, 10000.0f, 1.0f);
    float credits = e->values[EV_instant_credits];
    if (credits > 0.0f) {
        // Capped before the cast because an int32 ends at 2147483647 and converting a larger float
        // is undefined.
        if (g_cindervale_game) g_cindervale_game->AddCredits((int32_t)(credits < 1.0e9f ? credits : 1.0e9f));
        player->ShowGainPopup(CindervalePlayer::GAIN_CREDITS, true, credits);
    }
    if (e->perks.flags[EF_electroshock]) s->enhancements.shockArcs.Start(actor, 3, false, 120.0f, 5.0f);
    if (e->perks.flags[EF_riot_shield]) AttachShieldProp(actor, combatShieldModel);
}

// Returns true when the enhancement was newly added or was an instant one, and false when a
// running booster was lengthened, the entry was already installed or an argument was unusable. The
// booster test comes first, so a record tagged both booster and instant is timed. The caller
// recomputes with UpdateActorEffects.
bool EnhancementSystem::InstallEnhancement(Actor* actor, Enhancement* e) {
    CindervaleAIState* s = StateOf(actor);
    if (!s || !e) return false;
    EnhancementEffects& fx = s->enhancements;
    if (e->isBooster) {
        float duration = Finite(e->duration);
        for (int i = 0; i < fx.boosters.Count(); ++i) {
            if (fx.boosters[i].enhancement != e) continue;
            // Taking a running booster again adds time instead of a second entry, so its effect
            // does not stack. With 30 seconds of duration and 10 left, the remaining time becomes
            // 40 and the total 60.
            fx.boosters[i].remaining += duration;
            fx.boosters[i].total += duration;
            ApplyInstallationEffects(actor, e);
            return false;
        }
        TimedBooster booster = {e, duration, duration};
        fx.boosters.Add(booster);
        ApplyInstallationEffects(actor, e);
        return true;
    }
    // Instant entries are never stored, so the values they carry do not reach the sum.
    if (e->isInstant) {
        ApplyInstallationEffects(actor, e);
        return true;
    }
    // Comparing pointers is enough, because the catalogue holds one record per enhancement and
    // LoadFrom resolves the actors' entries again after a reload.
    for (int i = 0; i < fx.installed.Count(); ++i)
        if (fx.installed[i] == e) return false;
    fx.installed.Add(e);
    ApplyInstallationEffects(actor, e);
    return true;
}

void EnhancementSystem::UninstallEnhancement(Actor* actor, const char* id) {
    CindervaleAIState* s = StateOf(actor);
    if (!s || !id) return;
    // Runs backwards because RemoveAt moves the later entries down; a forward loop would step over
    // the one after each removal. Boosters are not searched.
    for (int i = s->enhancements.installed.Count() - 1; i >= 0; --i) {
        Enhancement* e = s->enhancements.installed[i];
        if (e && e->id == id) RemoveInstalledAt(actor, s, i);
    }
}

// With keepSpecial the special installed entries stay. The boosters go in either case.
void EnhancementSystem::UninstallAll(Actor* actor, bool keepSpecial) {
    CindervaleAIState* s = StateOf(actor);
    if (!s) return;
    for (int i = s->enhancements.installed.Count() - 1; i >= 0; --i) {
        Enhancement* e = s->enhancements.installed[i];
        if (keepSpecial && e && e->isSpecial) continue;
        RemoveInstalledAt(actor, s, i);
    }
    s->enhancements.boosters.Clear();
}

// ---- Summing ----

void EnhancementSystem::Sum(Enhancement* const* entries, int count, Enhancement* sum) {
    // The sum starts from the same neutral values as a new Enhancement, so an empty list yields
    // exactly "no effect". The record is reused between calls, hence the clearing of its lists and
    // perks.
    for (int v = 0; v < EV_COUNT; ++v) sum->values[v] = 0.0f;
    sum->values[EV_stage_time_multiplier] = 1.0f;
    sum->values[EV_grenade_fuse_time_multiplier] = 1.0f;
    sum->values[EV_spideroid_clone_amount] = 2.0f;
    sum->perks.Reset();
    sum->companionEnhancements.clear();
    sum->companions.clear();
    sum->reloadShotWeapons.clear();
    // Counted in 64 bits and capped after every entry, so adding cannot overflow however many
    // entries there are.
    int64_t submunitions = 0;
    float stageTime = 1.0f, fuseTime = 1.0f, spideroids = 2.0f;
    for (int k = 0; k < count; ++k) {
        const Enhancement* e = entries[k];
        if (!e) continue;
        // Everything adds here; the three values with other rules are put right below.
        for (int v = 0; v < EV_COUNT; ++v) sum->values[v] += e->values[v];
        stageTime *= e->values[EV_stage_time_multiplier];
        fuseTime *= e->values[EV_grenade_fuse_time_multiplier];
        spideroids = e->values[EV_spideroid_clone_amount];
        // The two left-out flags are one-time effects that ApplyInstallationEffects has already
        // handled. The others combine by "or".
        for (int f = 0; f < EF_COUNT; ++f)
            if (f != EF_death_signal && f != EF_gas_leak)
                sum->perks.flags[f] = sum->perks.flags[f] || e->perks.flags[f];
        for (int p = 0; p < EP_COUNT; ++p) {
            // Forced hit points do not add up; the highest wins. Entries of 300 and 500 give 500.
            if (p == EP_forced_hit_points) {
                if (e->perks.values[p] > sum->perks.values[p]) sum->perks.values[p] = e->perks.values[p];
            } else {
                sum->perks.values[p] += e->perks.values[p];
            }
        }
        sum->perks.creditsToHealthSecond += e->perks.creditsToHealthSecond;
        submunitions += e->perks.submunitionsOnDeath;
        if (submunitions > kMaximumSubmunitions) submunitions = kMaximumSubmunitions;
        for (int t = 0; t < ENHANCEMENT_DAMAGE_TYPE_COUNT; ++t) sum->perks.damageBonus[t] += e->perks.damageBonus[t];
        sum->companionEnhancements.insert(sum->companionEnhancements.end(), e->companionEnhancements.begin(),
                                          e->companionEnhancements.end());
        sum->companions.insert(sum->companions.end(), e->companions.begin(), e->companions.end());
        sum->reloadShotWeapons.insert(sum->reloadShotWeapons.end(), e->reloadShotWeapons.begin(),
                                      e->reloadShotWeapons.end());
    }
    // Replaces what the plain addition left in these slots. Stage-time factors of 0.5 and 0.8 were
    // added onto the starting 1 to give 2.3; the product written here is 0.4.
    sum->values[EV_stage_time_multiplier] = stageTime;
    sum->values[EV_grenade_fuse_time_multiplier] = fuseTime;
    sum->values[EV_spideroid_clone_amount] = spideroids;
    sum->perks.submunitionsOnDeath = (int32_t)(submunitions < 0 ? 0 : submunitions);
    // Sums of huge values can overflow: the effects read them as 0 rather than as infinities.
    for (float& v : sum->values) v = Finite(v);
    for (float& v : sum->perks.values) v = Finite(v);
    for (float& v : sum->perks.damageBonus) v = Finite(v);
}

// Rewrites the multipliers from the complete lists each time instead of adjusting them, so
// repeated calls do not pile up bonuses. Three steps look at the state from before the call,
// namely the scale, the shield charge and the old perks, and their place in the order matters.
void EnhancementSystem::UpdateActorEffects(Actor* actor) {
    CindervaleAIState* s = StateOf(actor);
    if (!s) return;
    EnhancementEffects& fx = s->enhancements;
    // The summing list: installed entries, then the boosters' entries.
    static thread_local std::vector<Enhancement*> list;
    list.clear();
    for (int i = 0; i < fx.installed.Count(); ++i) list.push_back(fx.installed[i]);
    for (int i = 0; i < fx.boosters.Count(); ++i) list.push_back(fx.boosters[i].enhancement);
    Enhancement& sum = sum_;
    Sum(list.data(), (int)list.size(), &sum);
    const float* v = sum.values;

    // The scale follows the previous summation's bonus (the record of the last sum lags by one).
    float previousScale = fx.perks.values[EP_scale_increase];
    if (std::fabs(previousScale) > 0.001f && actor->type) {
        float scale = actor->type->parameters.scale + previousScale;
        // A scale beyond these bounds would blow the actor's boxes past the stage (or turn it inside out).
        if (!(scale >= kMinimumScale && scale <= kMaximumScale)) {
            static bool reported = false;
            if (!reported) {
                reported = true;
                VQ_Log(1, "An enhancement scale bonus of %g puts an actor's scale outside %g..%g; it is held there.",
                       (double)previousScale, (double)kMinimumScale, (double)kMaximumScale);
            }
            scale = scale > kMaximumScale ? kMaximumScale : kMinimumScale;
        }
        actor->SetScale(scale);
    }
    fx.vampiricRingPower = v[EV_vampiric_ring_power];
    fx.vampiricRingRange = v[EV_vampiric_ring_range];
    fx.healingPower = v[EV_healing_power];
    fx.healingRange = v[EV_healing_range];
    fx.healthRegenerationRate = v[EV_regenerate_hp_per_sec];
    fx.healthRegenerationDelay = v[EV_regeneration_down_time];
    fx.energyDrainPower = v[EV_energy_drain_power];
    fx.energyDrainRange = v[EV_energy_drain_range];
    fx.healthDrainPower = v[EV_health_drain_power];
    fx.healthDrainRange = v[EV_health_drain_range];
    fx.slowdownFieldRange = v[EV_slowdown_field_range];
    fx.slowdownFieldTime = v[EV_slowdown_field_time];
    // maxShield still holds the previous sum here; it is set further down. The shield is therefore
    // charged only when the actor had none before. With a value of 50 the first call fills it to
    // 50, and later calls keep what damage has left. Setting maxShield earlier would stop the
    // first charge.
    if (fx.maxShield == 0.0f) fx.shield = v[EV_shield_damage_blocked];

    // The old perks supplied previousScale above, so they may only be overwritten after that step.
    fx.perks = sum.perks;
    fx.companionEnhancements.Clear();
    for (Enhancement* e : sum.companionEnhancements) fx.companionEnhancements.Add(e);
    fx.companions.Clear();
    for (ActorType* t : sum.companions) fx.companions.Add(t);
    fx.reloadShotWeapons.Clear();
    for (WeaponType* w : sum.reloadShotWeapons) fx.reloadShotWeapons.Add(w);

    // Melee adds its own bonus and the general damage bonus: 0.5 and 0.2 give a factor of 1.7.
    fx.meleeDamageMultiplier = 1.0f + v[EV_melee_damage_increase] + sum.perks.values[EP_damage_increase];
    fx.healthMultiplier = 1.0f + v[EV_health_increase];
    fx.speedMultiplier = 1.0f + v[EV_speed_increase];
    fx.fireIntervalMultiplier = EnhancementEffects::InverseMultiplier(v[EV_rate_of_fire_increase]);
    fx.bulletMassMultiplier = 1.0f + v[EV_bullet_mass_increase];
    fx.clipSizeMultiplier = 1.0f + v[EV_clip_size_increase];
    // An accuracy bonus of 0.3 leaves 0.7 of the spread; sums above 1 stop at 0 instead of giving
    // a negative spread.
    fx.spreadMultiplier = AtLeastZero(1.0f - v[EV_accuracy_increase]);
    fx.reloadTimeMultiplier = EnhancementEffects::InverseMultiplier(v[EV_reload_speed_increase]);
    fx.manualReloadTimeMultiplier = EnhancementEffects::InverseMultiplier(v[EV_manual_reload_speed_increase]);
    fx.deflectorField = AtLeastZero(v[EV_energy_deflector_field_increase]);
    // A resistance sum of 0.25 lets 0.75 of the damage through, and 1 or more lets none through.
    // Without the floor, larger sums would turn damage into healing. ApplyIncomingDamageEffects
    // multiplies this with the factor of the matching damage type.
    fx.damageTakenMultiplier = AtLeastZero(1.0f - v[EV_damage_resistance_increase]);
    fx.fireDamageTakenMultiplier = AtLeastZero(1.0f - v[EV_fire_resistance_increase]);
    fx.electricDamageTakenMultiplier = AtLeastZero(1.0f - v[EV_electrical_resistance_increase]);
    fx.explosionDamageTakenMultiplier = AtLeastZero(1.0f - v[EV_explosion_resistance_increase]);
    fx.laserDamageTakenMultiplier = AtLeastZero(1.0f - v[EV_laser_resistance_increase]);
    fx.maxShield = v[EV_shield_damage_blocked];
    fx.shieldRegenerationRate = v[EV_shield_regeneration_speed];
    fx.nanoVampires = v[EV_nano_vampires];
    fx.ignoreCritsChance = Clamp01(v[EV_ignore_crits_increase]);
    fx.crisisProtocol = v[EV_crisis_protocol];
    fx.damageToEnergy = v[EV_damage_to_energy];
    fx.bossDamageMultiplier = 1.0f + v[EV_boss_killer];
    fx.stunChance = Clamp01(v[EV_stun_chance_increase]);
    fx.stageTimeMultiplier = v[EV_stage_time_multiplier];
    fx.autodocHealthMultiplier = 1.0f + v[EV_autodoc_health_increase];
    fx.grenadeRadiusMultiplier = 1.0f + v[EV_grenade_explosive_radius_increase];
    fx.fireStarter = v[EV_fire_starter];
    fx.floorBonus = v[EV_floor_bonus];
    fx.refillHealthAtLevelChange = v[EV_refill_health_at_level_change];
    fx.floorEnergyBonus = v[EV_floor_energy_bonus];
    fx.gibProfit = v[EV_gib_profit];
    fx.critHeal = v[EV_crit_heal];
    fx.critFlames = v[EV_crit_flames];
    fx.allyHealingFactor = v[EV_ally_healing_factor];
    fx.grenadeFuseTimeMultiplier = v[EV_grenade_fuse_time_multiplier];
    fx.explosiveSubmunitionsChance = v[EV_explosive_submunitions_chance];
    fx.enemyDropsGrenadesChance = v[EV_enemy_drops_grenades_chance];
    fx.flamingDeathRadius = v[EV_flaming_death_radius];
    fx.splinterBullets = v[EV_splinter_bullets];
    fx.spideroidCloneAmount = v[EV_spideroid_clone_amount];
    fx.creditsLevelInterest = v[EV_credits_level_interest_increase];
    fx.creditsDeathTax = v[EV_credits_death_tax_increase];
    fx.collectedEnergyMultiplier = 1.0f + v[EV_collected_energy_increase];
    fx.meleePushBackMultiplier = 1.0f + v[EV_melee_push_back_increase];
    fx.meleeKnockbackMultiplier = fx.meleePushBackMultiplier;
    fx.causedDamageToHealth = v[EV_caused_damage_to_health];
    fx.energyRegenerationPerSecond = v[EV_energy_regeneration_per_second];
    fx.critChanceMultiplier = 1.0f + v[EV_crit_chance_multiplier_increase];
    fx.stunnedTargetDamageMultiplier = 1.0f + v[EV_stun_damage_increase];
    fx.bossExplosivesDamageMultiplier = v[EV_boss_explosives_damage_multi];
    fx.bossExplosivesRadiusMultiplier = v[EV_boss_explosives_radius_multi];
    fx.healthIncreaseFactor = fx.healthMultiplier;
    fx.scaleChange = sum.perks.values[EP_scale_increase];
    fx.sparesCivilians = sum.perks.flags[EF_civilian_safe_ammo] ? 1 : 0;
    fx.crushesHeavyProps = sum.perks.flags[EF_wall_smasher] ? 1 : 0;
    // Ends up as the largest of the five aura ranges, a single radius that covers them all.
    fx.auraRange = fx.vampiricRingRange;
    const float ranges[] = {fx.healingRange, fx.energyDrainRange, fx.healthDrainRange, fx.slowdownFieldRange};
    for (float r : ranges)
        if (r > fx.auraRange) fx.auraRange = r;

    // What the fire controller reads.
    for (int t = 0; t < ENHANCEMENT_DAMAGE_TYPE_COUNT; ++t) s->damageBonusByType[t] = sum.perks.damageBonus[t];
    s->damageBonusByType[13] = sum.perks.values[EP_damage_increase];
    s->projectileRangeBonus = sum.perks.values[EP_projectile_range_increase];
    s->projectileMassFactor = fx.bulletMassMultiplier;
    s->pierceActorsBonus = sum.perks.flags[EF_bullets_pierce_actors] ? 1.0f : 0.0f;
    // Limited to 0 to 16 before the cast, which drops the fraction: 2.7 becomes 2.
    s->splitCount = (int32_t)(v[EV_splinter_bullets] > 16.0f ? 16.0f : AtLeastZero(v[EV_splinter_bullets]));
    s->lowHealthDamageThreshold = sum.perks.values[EP_increased_damage_to_low_health_foes];

    float dampening = sum.perks.values[EP_dampening_factor_override];
    // An override also needs a new acceleration, which is derived from speed and dampening: a
    // speed of 200 with a factor of 5 gives 1000. At 0.1 or less both parameters stay as they are.
    if (dampening > 0.1f) {
        actor->parameters.dampening_factor = dampening;
        actor->parameters.move_acceleration = actor->parameters.move_speed * dampening;
    }
}

// The step of one actor: it runs down the boosters, then drives the arcs and the auras from the
// fields the last UpdateActorEffects wrote.
void EnhancementSystem::UpdateActor(Actor* actor, float dt) {
    CindervaleAIState* s = StateOf(actor);
    if (!s) return;
    dt = Finite(dt);
    EnhancementEffects& fx = s->enhancements;
    // ConcealedStep resets this clock whenever the actor enters or leaves darkness and measures
    // its grace time on it, so the clock stands still for actors that are not updated.
    s->enhancementClock += dt;
    bool removed = false;
    // Backwards, because expired entries are removed on the way. An entry with exactly 0 seconds
    // left still lasts until the next step that takes time off.
    for (int i = fx.boosters.Count() - 1; i >= 0; --i) {
        fx.boosters[i].remaining -= dt;
        if (fx.boosters[i].remaining < 0.0f) {
            fx.boosters.RemoveAt(i);
            removed = true;
        }
    }
    // Recomputed once after the loop, however many boosters ran out, and before the auras, so that
    // an expired booster no longer feeds them in this step.
    if (removed) UpdateActorEffects(actor);
    if (fx.shockArcs.active) fx.shockArcs.Update(dt);
    if (fx.vampiricRingPower > 0.0f) {
        fx.vampiricAttack.drainRate = fx.vampiricRingPower;
        fx.vampiricAttack.UpdateAura(actor, dt, fx.vampiricRingRange);
    } else {
        // The radius is reset because UpdateAura, which is handed the range, is not called while
        // the ring has no power.
        fx.vampiricAttack.radius = 0.0f;
    }
    if (fx.healingPower > 0.0f) {
        fx.allyHealer.healRate = fx.healingPower;
        fx.allyHealer.UpdateAura(actor, dt, fx.healingRange);
    }
    if (fx.healthDrainPower > 0.0f) {
        fx.healthDrainer.drainRate = fx.healthDrainPower;
        fx.healthDrainer.UpdateAura(actor, dt, fx.healthDrainRange);
    }
    if (fx.slowdownFieldTime > 0.0f) {
        fx.slowDownField.slowTime = fx.slowdownFieldTime;
        fx.slowDownField.UpdateAura(actor, dt, fx.slowdownFieldRange);
    }
}

// Puts arcs, shield and companions on an actor from its summed perks, so UpdateActorEffects must
// have run before; otherwise the perk flags and companion list are still those of the previous
// sum.
void EnhancementSystem::AttachEnhancementModels(Actor* actor) {
    CindervaleAIState* s = StateOf(actor);
    if (!s || !IsFriendOrFoe(actor)) return;
    EnhancementEffects& fx = s->enhancements;
    if (fx.perks.flags[EF_electroshock]) fx.shockArcs.Start(actor, 10, false, 120.0f, 5.0f);
    if (fx.perks.flags[EF_riot_shield]) {
        AttachShieldProp(actor, combatShieldModel);
        // Only a player's shield gets hit points here and so absorbs hits in
        // ApplyIncomingDamageEffects. For other actors this adds just the prop.
        if (s->player) {
            s->carriesShield = 1;
            s->shieldHitPoints = 200.0f;
        }
    }
    if (fx.companions.Count() == 0) return;
    // The depth is above 0 while a companion is being created further down. If its set-up comes
    // back here with companions of its own, the chain ends; two types naming each other would
    // otherwise create actors without end. Arcs and shield were attached before this point, so a
    // companion still gets those.
    if (attachDepth_ > 0) {
        static bool reported = false;
        if (!reported) {
            reported = true;
            VQ_Log(1, "A companion made for another actor names companions of its own; it gets none.");
        }
        return;
    }
    Stage* stage = StageOf(actor);
    if (!stage) return;
    ++attachDepth_;
    // Copies: creating a companion may run the spawn set-up of other actors.
    std::vector<ActorType*> types(fx.companions.Data(), fx.companions.Data() + fx.companions.Count());
    std::vector<Enhancement*> enhancements(fx.companionEnhancements.Data(),
                                           fx.companionEnhancements.Data() + fx.companionEnhancements.Count());
    ActorHandle self(actor);
    for (ActorType* type : types) {
        // At the mission's chosen entry point when there is one, else beside the actor.
        float position[3];
        MissionStartState* mission = MissionStartState::Get();
        StageObject* entry = mission && mission->entry_point_chosen ? mission->entry_point.Get() : nullptr;
        if (entry)
            entry->GetWorldPosition(position);
        else
            actor->GetWorldPosition(position);
        Actor* companion = stage->CreateActor(type, position, 0, actor->transform.node.GetAngle());
        // The creation can run other set-up code, after which the actor itself may be gone. The
        // handle notices this, and the raw pointer must not be used any more.
        if (!self.Get()) break;
        if (companion) {
            companion->ownerHandle.Set(actor);
            companion->flags |= ACTOR_FLAG_COMPANION;
            for (Enhancement* e : enhancements) {
                // Recomputing after each installation brings the new entry into the companion's
                // multipliers before its attributes are updated from them.
                InstallEnhancement(companion, e);
                UpdateActorEffects(companion);
                if (g_cindervale_game) g_cindervale_game->UpdateActorAttributes(companion, true);
            }
        }
    }
    // Leaving the loop by break also passes here. A return from inside the loop would leave the
    // depth raised and deny companions to every later actor.
    --attachDepth_;
}

// Ends only the running arcs. The enhancement stays installed and its flag stays set, so
// AttachEnhancementModels can start them again.
void EnhancementSystem::StopShockArcs(Actor* actor) {
    CindervaleAIState* s = StateOf(actor);
    if (s && s->enhancements.shockArcs.active) s->enhancements.shockArcs.Stop();
}

// ---- Event effects ----

float EnhancementSystem::Roll() { return (float)((double)rand() / 2147483647.0); }

// Creates up to n grenades spread evenly over a circle and returns how many were made. Four
// grenades leave at 0, 90, 180 and 270 degrees. The owner is credited with them; a separate
// bonusOwner supplies the upgrades, and null means plain grenades.
int EnhancementSystem::SpawnGrenadeRing(ActorType* type, int n, const float position[3], float speed, Actor* owner,
                                        Actor* bonusOwner) {
    Stage* stage = StageOf(owner);
    if (!stage || !type || n <= 0) return 0;
    if (n > kMaximumSubmunitions) n = kMaximumSubmunitions;
    ActorHandle ownerHandle(owner);
    int made = 0;
    for (int i = 0; i < n; ++i) {
        float angle = (float)((double)i * 2.0 * M_PI / (double)n);
        Actor* grenade = stage->CreateActor(type, position, 0, angle);
        // A failed creation ends the ring, and the grenades made so far stay.
        if (!grenade) break;
        ++made;
        CindervaleAIState* bonus = StateOf(bonusOwner);
        CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(grenade);
        if (attributes && bonusOwner && AIHelpers::IsInUseAndAlive(bonusOwner) && IsFriendOrFoe(bonusOwner) && bonus &&
            bonus->player) {
            // The hero's explosives upgrades raise each grenade's blast, the projectile ones its shrapnel.
            float explosives = 0.0f, projectiles = 0.0f;
            // Bonuses are fractions: explosives of 0.5 make the blast damage 1.5 times as high.
            // Shrapnel is scaled only where the grenade has some.
            SpecialAbility::StatIncreasesOf(bonusOwner, &explosives, &projectiles);
            attributes->explosion_damage *= 1.0f + explosives;
            if (attributes->explosion_shrapnel >= 1)
                attributes->explosion_shrapnel =
                    PlayerToInt((double)attributes->explosion_shrapnel * (1.0 + (double)projectiles));
        }
        grenade->ownerHandle = ownerHandle;
        grenade->velocity[0] = cosf(angle) * speed;
        grenade->velocity[1] = sinf(angle) * speed;
        // The downward speed equals the horizontal one, so each grenade starts at 45 degrees below
        // the horizontal.
        grenade->velocity[2] = -speed;
        stage->SendActorCommand(grenade, "set_fuse", 1.2f, owner);
    }
    return made;
}

// Both effects belong to the dying actor's own enhancements and can happen together. The grenade
// ring gets no bonusOwner, so upgrades do not strengthen it.
void EnhancementSystem::ApplyDeathEffects(Actor* actor) {
    CindervaleAIState* s = StateOf(actor);
    if (!s) return;
    float radius = s->enhancements.flamingDeathRadius;
    if (radius > 0.1f) {
        float at[3];
        actor->GetWorldPosition(at);
        SpawnExplosion(CindervaleGameServices::GetShrapnelTypeHolder(), true, false, 0, nullptr, actor, actor, actor,
                       at, radius, 20.0f, radius);
    }
    int n = s->enhancements.perks.submunitionsOnDeath;
    if (n >= 1) {
        float at[3];
        actor->GetMuzzlePosition(actor->weapon, at);
        SpawnGrenadeRing(World_GetActorType(kClusterGrenade), n, at, 180.0f, actor, nullptr);
    }
}

// Health per kill goes to players only, while the grenade drop works for any killer with the
// chance. The grenade appears at the victim but belongs to the killer.
void EnhancementSystem::ApplyKillEffects(Actor* killer, Actor* victim) {
    CindervaleAIState* s = StateOf(killer);
    if (!s || !victim) return;
    if (s->player && s->enhancements.nanoVampires > 0.0f) s->player->Heal(true, true, s->enhancements.nanoVampires);
    float roll = Roll();
    float chance = s->enhancements.enemyDropsGrenadesChance;
    if (chance > 0.0f && chance > roll) {
        Stage* stage = StageOf(victim);
        ActorType* type = World_GetActorType(kOffensiveGrenade);
        float at[3];
        victim->GetMuzzlePosition(victim->weapon, at);
        Actor* grenade = stage && type ? stage->CreateActor(type, at, 0, 0.0f) : nullptr;
        if (grenade) {
            grenade->ownerHandle.Set(killer);
            grenade->velocity[0] = 22.0f;
            grenade->velocity[1] = 0.0f;
            grenade->velocity[2] = -22.0f;
            stage->SendActorCommand(grenade, "set_fuse", 1.2f, killer);
        }
    }
}

void EnhancementSystem::ApplyDeathTax(Actor* actor) {
    CindervaleAIState* s = StateOf(actor);
    if (!s || !s->player || !(s->enhancements.creditsDeathTax > 0.0f)) return;
    double total = hooks_.GetCreditsTotal ? (double)hooks_.GetCreditsTotal() : 0.0;
    // The fraction of a credit is dropped: a tax of 0.1 on 1234 credits takes 123. Without the
    // hook the total counts as 0 and nothing is taken.
    double tax = std::trunc((double)s->enhancements.creditsDeathTax * total);
    // Both bounds keep the value inside the int32 range, so the cast and the negation below are
    // defined.
    if (tax > 2.0e9) tax = 2.0e9;
    if (tax < -2.0e9) tax = -2.0e9;
    if (g_cindervale_game) g_cindervale_game->AddCredits(-(int32_t)tax);
    s->player->ShowGainPopup(CindervalePlayer::GAIN_CREDITS, true, -(float)tax);
}

// Returns the damage the victim takes and, on the way, triggers what the hit causes: healing the
// attacker, stuns, conversion and wear on the shield. It also changes the source's bonus damage,
// so it must run once per hit.
float EnhancementSystem::ApplyIncomingDamageEffects(Actor* victim, Actor* source, int type, float amount) {
    CindervaleAIState* v = StateOf(victim);
    if (!v) return amount;
    // A projectile is usually not a friend-or-foe actor itself, so its owner chain is followed to
    // the one who fired. Without a living friend-or-foe attacker the state below stays null and
    // none of the attacker's enhancements count.
    Actor* attacker = source ? (IsFriendOrFoe(source) ? source : Responsible(source)) : nullptr;
    CindervaleAIState* a =
        attacker && AIHelpers::IsInUseAndAlive(attacker) && IsFriendOrFoe(attacker) ? StateOf(attacker) : nullptr;
    const EnhancementEffects& fx = v->enhancements;
    // A successful roll cancels the critical part by clearing the bonus on the source itself.
    if (source && source->parameters.bonusDamage > 0.0f && fx.ignoreCritsChance > Roll())
        source->parameters.bonusDamage = 0.0f;
    // The factors multiply: a general factor of 0.8 and a fire factor of 0.5 turn 100 points of
    // fire damage into 40.
    float m = fx.damageTakenMultiplier;
    if (type == DAMAGE_EXPLOSION) m *= fx.explosionDamageTakenMultiplier;
    if (type == DAMAGE_FIRE) m *= fx.fireDamageTakenMultiplier;
    if (type == DAMAGE_LASER) m *= fx.laserDamageTakenMultiplier;
    if (type == DAMAGE_ELECTRIC) m *= fx.electricDamageTakenMultiplier;
    CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(victim);
    bool boss = attributes && attributes->is_boss;
    if (boss && a) m *= a->enhancements.bossDamageMultiplier;
    // Based on the amount before any resistance or shield: a value of 0.1 heals 10 points for a
    // hit of 100, even if the victim ends up losing less.
    if (a && a->player && a->enhancements.causedDamageToHealth > 0.0f && std::isfinite(amount))
        a->player->Heal(true, false, a->enhancements.causedDamageToHealth * amount);
    Stage* stage = StageOf(victim);
    if (type == DAMAGE_PROJECTILE && a) {
        // Bosses cannot be stunned, and a victim already stunned gets no new command, so repeated
        // hits do not extend the time.
        if (a->enhancements.stunChance > Roll() && !boss && !v->stunned && stage)
            stage->SendActorCommand(victim, "stun", 5.0f, attacker);
    } else if (type == DAMAGE_MELEE && a) {
        if (a->enhancements.perks.flags[EF_melee_stun] && !boss && !v->stunned && stage)
            stage->SendActorCommand(victim, "stun", 5.0f, attacker);
        if (a->enhancements.perks.flags[EF_melee_persuades]) AIHelpers::TryConvertEnemy(victim, attacker);
    }
    if (v->stunned && a) m *= a->enhancements.stunnedTargetDamageMultiplier;
    // Explosions pass the shield. Other damage is stopped only when the test below finds that it
    // came from the front.
    if (type != DAMAGE_EXPLOSION && v->carriesShield && v->shieldHitPoints > 0.0f) {
        float heading = victim->transform.node.GetAngle();
        float f[2] = {cosf(heading), sinf(heading)};
        bool frontal = false;
        CindervaleActorAttributesData* sourceAttributes = CindervaleActorAttributesData::Of(source);
        // Only plain bullets can be stopped; projectiles that explode or pierce actors go through.
        if (source && (source->flags & ACTOR_FLAG_PROJECTILE) && sourceAttributes &&
            std::fabs(sourceAttributes->explosion_damage) < 0.000001f && !sourceAttributes->pierce_actors) {
            float phi = source->transform.node.GetWorldAngle();
            // A negative dot product means the bullet flies against the victim's facing. Facing 0
            // degrees, a bullet flying at 180 gives -1 and is blocked, while one from behind gives
            // 1. The shield thus covers the whole front half.
            frontal = cosf(phi) * f[0] + sinf(phi) * f[1] < 0.0f;
        } else if (type == DAMAGE_MELEE && source) {
            float from[3], to[3];
            source->GetWorldPosition(from);
            victim->GetWorldPosition(to);
            float d[2] = {to[0] - from[0], to[1] - from[1]};
            float length = std::sqrt(d[0] * d[0] + d[1] * d[1]);
            if (length > 0.0f)
                d[0] /= length, d[1] /= length;
            else
                d[0] = d[1] = 0.0f;
            // Here the direction runs from the attacker to the victim. When both stand on the same
            // spot it is zero, the product is 0 and the blow is not blocked.
            frontal = d[0] * f[0] + d[1] * f[1] < 0.0f;
        }
        if (frontal) {
            // The shield loses the full amount without resistances. The hit that breaks it is
            // still blocked completely: with 10 points left, a hit of 50 removes the shield and
            // does no damage.
            v->shieldHitPoints -= std::isfinite(amount) ? amount : 0.0f;
            float at[3];
            victim->GetWorldPosition(at);
            AIHelpers::SpawnTurnedEffect(ParticleEffectLibrary::GetEffect("effects/riot-shield-hit.xml"), victim, at,
                                         -heading);
            if (ActorProp* prop = victim->GetProp("shield")) prop->modelInstance.FlashHit();
            if (!(v->shieldHitPoints > 0.0f)) {
                AIHelpers::SpawnTurnedEffect(ParticleEffectLibrary::GetEffect("effects/riot-shield-removed.xml"),
                                             victim, at, -heading);
                victim->RemoveProp("shield");
                v->carriesShield = 0;
            }
            m = 0.0f;
        }
    }
    // The critical bonus travels on the source, so it has to shrink by the same factor; a blocked
    // hit sets it to 0 as well.
    if (source) source->parameters.bonusDamage *= m;
    float result = m * amount;
    // NaN, for instance from a factor of 0 with an infinite amount, counts as no damage. An
    // infinite result is passed on.
    return std::isfinite(result) ? result : (std::isnan(result) ? 0.0f : result);
}

void EnhancementSystem::ApplyLifeSteal(Actor* victim, Actor* source) {
    (void)victim;
    // The attacker gains a fixed amount that does not depend on the damage. Players go through
    // Heal so that the gain is shown; others are held between 0 and their maximum.
    Actor* attacker = Responsible(source);
    CindervaleAIState* a = StateOf(attacker);
    if (!a || !(a->enhancements.critHeal > 0.0f)) return;
    if (a->player) {
        a->player->Heal(true, true, a->enhancements.critHeal);
        return;
    }
    float health = attacker->hitPoints + a->enhancements.critHeal;
    float maximum = attacker->parameters.hit_points;
    attacker->hitPoints = health < 0.0f ? 0.0f : health > maximum ? maximum : health;
}

// Tells whether the actor is concealed regardless of any observer. It is more than a query: it
// updates the remembered darkness and may restart the enhancement clock.
bool EnhancementSystem::ConcealedStep(Actor* target) {
    CindervaleAIState* t = StateOf(target);
    if (!t) return false;
    const EnhancementPerks& perks = t->enhancements.perks;
    bool chameleon = perks.flags[EF_chameleon_skin], shadow = perks.flags[EF_shadow_blend];
    if (!chameleon && !shadow) return false;
    float speed = std::sqrt(target->velocity[0] * target->velocity[0] + target->velocity[1] * target->velocity[1] +
                            target->velocity[2] * target->velocity[2]);
    bool still = chameleon && speed < 10.0f;
    bool dark = shadow && AIHelpers::IsActorInDarkness(target);
    bool hidden = still || dark;
    if ((uint8_t)dark != t->lastInDarkness) {
        t->lastInDarkness = dark ? 1 : 0;
        t->enhancementClock = 0.0f;
    }
    t->lastHidden = hidden ? 1 : 0;
    // After leaving the dark, a shadow blend lasts another 0.8 seconds, counted from the clock
    // reset above. lastHidden does not include this grace time.
    if (shadow && !dark) return hidden || t->enhancementClock < 0.8f;
    return hidden;
}

// Concealment fails at close range. An observer sees the target within both body radii plus 30,
// measured in the horizontal plane.
bool EnhancementSystem::IsActorHidden(Actor* observer, Actor* target) {
    if (!IsFriendOrFoe(observer) || !IsFriendOrFoe(target) || !StateOf(target)) return false;
    if (!ConcealedStep(target)) return false;
    float o[3], t[3];
    observer->GetWorldPosition(o);
    target->GetWorldPosition(t);
    float dx = t[0] - o[0], dy = t[1] - o[1];
    float distance = std::sqrt(dx * dx + dy * dy);
    float extra = 0.0f;
    CindervaleAIState* os = StateOf(observer);
    if (os && observer->targetHandle.Get() == target) {
        // An alerted observer sees further, but only the target it already has. Awareness up to
        // 99.5 adds nothing; 100 gives 2 x 0.5 = 1, squared 1, which adds the full aggro radius.
        // With an aggro radius of 200 and body radii of 10 the reach grows from 50 to 250.
        float raised = 2.0f * AtLeastZero(os->awareness - 99.5f);
        extra = raised * raised;
    }
    float reach = observer->parameters.aggro_radius * extra + observer->sphereRadius + 30.0f + target->sphereRadius;
    return distance > reach;
}

bool EnhancementSystem::IsConcealed(Actor* actor) { return ConcealedStep(actor); }

bool EnhancementSystem::IsTargetIgnored(Actor* observer, Actor* candidate) {
    CindervaleAIState* c = StateOf(candidate);
    if (!c || !observer) return false;
    CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(observer);
    if (attributes && attributes->is_mine) {
        bool friendOfMine = c->enhancements.perks.flags[EF_friend_of_mine];
        if (!friendOfMine) {
            // The perk also covers actors that belong to someone who has it, such as a hero's
            // companions.
            CindervaleAIState* r = StateOf(Responsible(candidate));
            friendOfMine = r && r->enhancements.perks.flags[EF_friend_of_mine];
        }
        if (friendOfMine) {
            // The mine's own friend group is rewritten, so the effect outlasts this question: from
            // now on the mine sides with the candidate.
            observer->parameters.friend_group.SetFromActor(candidate);
            observer->parameters.friend_group.tolerance = 10;
            return true;
        }
    }
    return IsActorHidden(observer, candidate) || c->untargetable;
}

void EnhancementSystem::HealAllies(Actor* actor, float amount) {
    Stage* stage = StageOf(actor);
    CindervaleAIState* s = StateOf(actor);
    if (!stage || !s) return;
    // One static buffer serves all calls, so two of them must never overlap: a nested or parallel
    // call would overwrite the list being walked.
    static Actor* found[2048];
    float at[3];
    actor->GetWorldPosition(at);
    int count = stage->QueryActorsInRadius(found, at[0], at[1], 200.0f);
    if (count > 2048) count = 2048;
    float h = s->enhancements.allyHealingFactor * amount;
    for (int i = 0; i < count; ++i) {
        Actor* other = found[i];
        // The healer itself is left out, as are dead actors and objects that take no side.
        if (other == actor || !IsFriendOrFoe(other) || !AIHelpers::IsInUseAndAlive(other)) continue;
        if (!actor->parameters.friend_group.IsFriendOfActor(other)) continue;
        CindervaleAIState* o = StateOf(other);
        if (o && o->player) {
            o->player->Heal(true, true, h);
        } else {
            float health = other->hitPoints + h, maximum = other->parameters.hit_points;
            other->hitPoints = health < maximum ? health : maximum;
        }
    }
}

// Allies receive their share of the amount already raised by the multiplier: 50 with a multiplier
// of 1.2 heals 60, and a factor of 0.5 gives nearby friends 30 each.
float EnhancementSystem::ApplyHealingModifiers(Actor* actor, float amount) {
    CindervaleAIState* s = StateOf(actor);
    if (!s) return amount;
    float healed = amount * s->enhancements.autodocHealthMultiplier;
    if (s->enhancements.allyHealingFactor > 0.0f) HealAllies(actor, healed);
    return healed;
}

float EnhancementSystem::ApplyAutodocHealing(Actor* actor, float amount) {
    CindervaleAIState* s = StateOf(actor);
    if (!s) return amount;
    // One time in five the gamble fails: the shield is lost and the result is negative, a tenth of
    // the maximum health, so -20 for an actor with 200. Callers must accept a negative healing.
    // Allies get nothing in that case.
    if (s->enhancements.perks.flags[EF_autodoc_health_gambler] && Roll() < 0.2f) {
        s->enhancements.shield = 0.0f;
        return -0.1f * actor->parameters.hit_points;
    }
    return ApplyHealingModifiers(actor, amount);
}

// Changes the obstacle's attributes in place, so a second call for the same obstacle would
// multiply again: a damage of 20 becomes 40, then 80. Returns whether the perk applied.
bool EnhancementSystem::ApplyExplosionSpecialist(Actor* obstacle, Actor* source) {
    CindervaleAIState* r = StateOf(Responsible(source));
    CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(obstacle);
    if (!r || !attributes || !r->enhancements.perks.flags[EF_explosion_specialist]) return false;
    attributes->explosion_damage *= 2.0f;
    attributes->explosion_range *= 1.2f;
    attributes->flame_explosion_range *= 1.75f;
    return true;
}

void EnhancementSystem::OnActorGibbed(Actor* victim) {
    CindervaleAIState* v = StateOf(victim);
    CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(victim);
    if (!v || !attributes) return;
    Actor* killer = attributes->last_attacker.attacker.Get();
    CindervaleAIState* k = StateOf(killer);
    // The profit needs a humanoid victim and a player as its last attacker; kills by other actors
    // earn nothing.
    if (!IsFriendOrFoe(killer) || !k || !k->player || !(k->enhancements.gibProfit > 0.0f) || !v->humanoid) return;
    float profit = k->enhancements.gibProfit;
    if (g_cindervale_game) g_cindervale_game->AddCredits((int32_t)(profit < 1.0e9f ? profit : 1.0e9f));
    k->player->ShowGainPopup(CindervalePlayer::GAIN_CREDITS, true, profit);
}

void EnhancementSystem::TrySpawnClusterGrenades(Actor* owner, Actor* exploding) {
    // The number is drawn before any test, so each call uses up one random value whether or not
    // grenades can follow.
    float roll = Roll();
    CindervaleAIState* o = StateOf(owner);
    if (!o || !exploding || !AIHelpers::IsInUseAndAlive(owner) || !IsFriendOrFoe(owner) || !o->player) return;
    float chance = o->enhancements.explosiveSubmunitionsChance;
    if (!(chance > 0.0f) || !(chance > roll)) return;
    float at[3];
    exploding->GetMuzzlePosition(exploding->weapon, at);
    // The grenades belong to the exploding actor, while the upgrades come from its owner, passed
    // as bonusOwner.
    SpawnGrenadeRing(World_GetActorType(kClusterGrenade), 3, at, 180.0f, exploding, owner);
}

void EnhancementSystem::ScaleGrenadeRadius(Actor* owner, CindervaleActorAttributesData* grenadeAttributes) {
    CindervaleAIState* o = StateOf(owner);
    if (!o || !grenadeAttributes) return;
    // A sum of radius cuts at or below -1 would turn the blast inside out: the range stays.
    float multiplier = o->enhancements.grenadeRadiusMultiplier;
    if (std::isfinite(multiplier) && multiplier > 0.0f) grenadeAttributes->explosion_range *= multiplier;
}

void EnhancementSystem::OnWeaponFired(Actor* actor, Weapon* weapon) {
    CindervaleAIState* s = StateOf(actor);
    // The shot must come from a weapon of the type the actor is holding; other weapons it fires do
    // not count.
    if (!s || !weapon || !actor->weapon || actor->weapon->weaponType != weapon->weaponType) return;
    if (!s->enhancements.perks.flags[EF_first_bullet_explosive]) return;
    // The first bullet is recognised by a clip that is still full, so this has to be called before
    // the shot is taken off the ammunition.
    if (weapon->ammo != weapon->parameters.clip_size || weapon->parameters.type != WEAPON_TYPE_PROJECTILE) return;
    s->fireController.AddExplosiveBullets(1);
}

// Reads the summed perks by effect name: flags as 1 or 0, and of a two-number effect only the
// first number. Unknown names and the kinds not kept as perks here give 0, which cannot be told
// from a real 0.
float EnhancementSystem::GetPerkValue(Actor* actor, const char* name) {
    CindervaleAIState* s = StateOf(actor);
    const EnhancementEffectInfo* info = EnhancementEffects_FindEffect(name);
    if (!s || !info) return 0.0f;
    const EnhancementPerks& perks = s->enhancements.perks;
    switch (info->kind) {
        case 'b':
            return perks.flags[info->slot] ? 1.0f : 0.0f;
        case 'p':
        case 'c':
            return perks.values[info->slot];
        case 'i':
            return (float)perks.submunitionsOnDeath;
        default:
            return 0.0f;
    }
}
