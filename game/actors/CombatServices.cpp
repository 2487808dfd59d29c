/*
 * Connects combat code to systems that are plugged in at run time: enhancements, loot, gibs, game
 * rules and the automatic player's mission view. A call tests a global pointer or hook and
 * forwards to it when set; otherwise it gives a neutral answer, in many cases logging the absent
 * name once through CombatServices_ReportAbsent. The enhancement catalogue and the fallback values
 * for level time, camera shake and statistics are held here. Hooks can be set to null again, which
 * brings the fallback back.
 */
#include "actors/CombatServices.h"

#include "actors/ActorAI.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <set>
#include <unordered_set>
#include <string>

#include "actors/Actor.h"
#include "actors/CindervaleAIState.h"
#include "actors/ActorType.h"
#include "actors/EnhancementCatalogue.h"
#include "actors/FriendGroup.h"
#include "core/Log.h"
#include "stage/GameInterfaces.h"
#include "stage/Stage.h"
#include "stage/WorldServices.h"

namespace {

// Guards Reported(); touch that set only while holding this.
std::mutex s_reportMutex;
// Built on first use, so a report made while other globals are still being constructed finds a
// ready set.
std::set<std::string>& Reported() {
    static std::set<std::string> reported;
    return reported;
}

float s_cameraShakeAmount = 0.5f;
// Negative means no override, so 0 can be forced as a time.
int32_t s_levelTimeOverride = -1;
bool s_levelFinished = false;
ActorType* s_shrapnelType = nullptr;

// Owns its enhancements: they are deleted when the catalogue is cleared or replaced.
nArray<Enhancement*> s_catalogue;
// Tells a catalogue filled with nothing from one never filled; only the latter is logged.
bool s_catalogueFilled = false;
std::atomic<bool> s_catalogueReported{false};

LevelStatistics& Statistics() {
    static LevelStatistics statistics;
    return statistics;
}

}  // namespace

EnhancementService* g_enhancement_service = nullptr;

// Checks a set per thread, keyed by address, before a shared one keyed by text. The same text at
// two addresses takes the lock twice but prints once.
void CombatServices_ReportAbsent(const char* name) {
    if (!name) return;
    // Stand-ins run every step: a name this thread has seen costs a pointer look-up, not the lock
    // and a string (callers pass literals, so one name keeps one address).
    thread_local std::unordered_set<const char*> seen;
    if (seen.count(name)) return;
    {
        std::lock_guard<std::mutex> lock(s_reportMutex);
        if (Reported().insert(name).second) VQ_Log(1, "%s waits for its subsystem; neutral answer.", name);
    }
    seen.insert(name);
}

namespace EnhancementManager {
// The exchange lets just one caller log, even with several threads. Clearing the catalogue later
// does not bring the message back.
int GetNumberOfEnhancements() {
    if (!s_catalogueFilled && !s_catalogueReported.exchange(true))
        VQ_Log(0, "The enhancement catalogue is not available yet; it holds no enhancements.");
    return s_catalogue.Count();
}

Enhancement* GetEnhancementByIndex(int index) {
    return index >= 0 && index < s_catalogue.Count() ? s_catalogue[index] : nullptr;
}

// Takes ownership. Ids are not compared, so with a repeated id FindEnhancement gives the one added
// first.
void AddEnhancement(Enhancement* enhancement) {
    if (!enhancement) return;
    s_catalogue.Add(enhancement);
    s_catalogueFilled = true;
}

// Pointers handed out earlier dangle after this, so their users must drop them first.
void ClearCatalogue() {
    for (int i = 0; i < s_catalogue.Count(); ++i) delete s_catalogue[i];
    s_catalogue.Clear();
    s_catalogueFilled = false;
}

// Old entries are deleted before the new ones go in, so the vector must not hold any of them. It
// is emptied at the end because ownership has moved. A null or empty vector leaves a catalogue
// that is empty but counts as filled.
void ReplaceCatalogue(std::vector<Enhancement*>* fresh) {
    for (int i = 0; i < s_catalogue.Count(); ++i) delete s_catalogue[i];
    s_catalogue.Clear();
    if (fresh) {
        for (Enhancement* e : *fresh)
            if (e) s_catalogue.Add(e);
        fresh->clear();
    }
    s_catalogueFilled = true;
}

// Each operation forwards to the installed service; without one it answers neutrally, once reported.
#define VQ_ENHANCEMENT_FORWARD(name, neutral, ...)                                                  \
    do {                                                                                            \
        if (EnhancementService* service = g_enhancement_service) return service->name(__VA_ARGS__); \
        CombatServices_ReportAbsent("EnhancementManager::" #name);                                  \
        return neutral;                                                                             \
    } while (0)

// The trailing comma passes an empty argument list, giving service->Load(). In the void functions
// below it is the neutral answer that is left empty, so the macro ends in a plain return.
int Load() { VQ_ENHANCEMENT_FORWARD(Load, 0, ); }
std::vector<Enhancement*> GetEnhancementsForGroup(const char* group) {
    VQ_ENHANCEMENT_FORWARD(GetEnhancementsForGroup, std::vector<Enhancement*>(), group);
}
// The neutral answer is the amount itself, so 25 damage stays 25; a 0 here would cancel all
// damage.
float ApplyIncomingDamageEffects(Actor* victim, Actor* attacker, int damageType, float amount) {
    VQ_ENHANCEMENT_FORWARD(ApplyIncomingDamageEffects, amount, victim, attacker, damageType, amount);
}
void ApplyLifeSteal(Actor* victim, Actor* attacker) { VQ_ENHANCEMENT_FORWARD(ApplyLifeSteal, , victim, attacker); }
void ApplyDeathEffects(Actor* actor) { VQ_ENHANCEMENT_FORWARD(ApplyDeathEffects, , actor); }
void ApplyKillEffects(Actor* killer, Actor* victim) { VQ_ENHANCEMENT_FORWARD(ApplyKillEffects, , killer, victim); }
void ApplyDeathTax(Actor* actor) { VQ_ENHANCEMENT_FORWARD(ApplyDeathTax, , actor); }
bool IsActorHidden(Actor* observer, Actor* target) { VQ_ENHANCEMENT_FORWARD(IsActorHidden, false, observer, target); }
bool IsTargetIgnored(Actor* observer, Actor* candidate) {
    VQ_ENHANCEMENT_FORWARD(IsTargetIgnored, false, observer, candidate);
}
bool IsConcealed(Actor* actor) { VQ_ENHANCEMENT_FORWARD(IsConcealed, false, actor); }
float ApplyHealingModifiers(Actor* actor, float amount) {
    VQ_ENHANCEMENT_FORWARD(ApplyHealingModifiers, amount, actor, amount);
}
float ApplyAutodocHealing(Actor* actor, float amount) {
    VQ_ENHANCEMENT_FORWARD(ApplyAutodocHealing, amount, actor, amount);
}
bool ApplyExplosionSpecialist(Actor* obstacle, Actor* source) {
    VQ_ENHANCEMENT_FORWARD(ApplyExplosionSpecialist, false, obstacle, source);
}
void ScaleGrenadeRadius(Actor* owner, CindervaleActorAttributesData* grenadeAttributes) {
    VQ_ENHANCEMENT_FORWARD(ScaleGrenadeRadius, , owner, grenadeAttributes);
}
void OnWeaponFired(Actor* actor, Weapon* weapon) { VQ_ENHANCEMENT_FORWARD(OnWeaponFired, , actor, weapon); }
// Does not use the macro because there is still work without a service: arcs already running on
// the actor's state are stopped here, and nothing is reported.
void StopShockArcs(Actor* actor) {
    if (EnhancementService* service = g_enhancement_service) return service->StopShockArcs(actor);
    CindervaleAIState* s = actor ? actor->GetCindervaleState() : nullptr;
    if (s && s->enhancements.shockArcs.active) s->enhancements.shockArcs.Stop();
}
void TrySpawnClusterGrenades(Actor* owner, Actor* exploding) {
    VQ_ENHANCEMENT_FORWARD(TrySpawnClusterGrenades, , owner, exploding);
}
// Linear and case-sensitive. The count comes from GetNumberOfEnhancements, so searching a never
// filled catalogue can log that once.
Enhancement* FindEnhancement(const char* id) {
    if (!id) return nullptr;
    for (int i = 0; i < GetNumberOfEnhancements(); ++i) {
        Enhancement* enhancement = GetEnhancementByIndex(i);
        if (strcmp(enhancement->id.Get(), id) == 0) return enhancement;
    }
    return nullptr;
}
namespace {
std::atomic<float (*)(Actor*, const char*)> s_perkLookup{nullptr};
}  // namespace
// A lookup, when set, takes the place of the service entirely, and a null actor or name then gives
// 0. It is loaded once, so a change between test and call cannot lead to a null call.
float GetPerkValue(Actor* actor, const char* name) {
    float (*lookup)(Actor*, const char*) = s_perkLookup.load();
    if (lookup) return actor && name ? lookup(actor, name) : 0.0f;
    VQ_ENHANCEMENT_FORWARD(GetPerkValue, 0.0f, actor, name);
}
void SetPerkLookup(float (*lookup)(Actor*, const char*)) { s_perkLookup.store(lookup); }
namespace {
std::atomic<void (*)(Actor*, void*, bool)> s_installWatcher{nullptr};
}  // namespace
void SetInstallWatcher(void (*watcher)(Actor*, void*, bool)) { s_installWatcher.store(watcher); }
// The watcher hears of the attempt before the service decides, so it is also told of installs that
// return false.
bool InstallEnhancement(Actor* actor, Enhancement* enhancement) {
    if (void (*watcher)(Actor*, void*, bool) = s_installWatcher.load()) watcher(actor, enhancement, true);
    VQ_ENHANCEMENT_FORWARD(InstallEnhancement, false, actor, enhancement);
}
void UninstallEnhancement(Actor* actor, const char* id) { VQ_ENHANCEMENT_FORWARD(UninstallEnhancement, , actor, id); }
// The watcher runs first and is called even for a null enhancement. The id is read afterwards, so
// the watcher must not delete the object. Uninstalling by id alone does not tell the watcher.
void UninstallEnhancement(Actor* actor, Enhancement* enhancement) {
    if (void (*watcher)(Actor*, void*, bool) = s_installWatcher.load()) watcher(actor, enhancement, false);
    if (enhancement) UninstallEnhancement(actor, enhancement->GetId());
}
void UninstallAll(Actor* actor, bool keepSpecial) { VQ_ENHANCEMENT_FORWARD(UninstallAll, , actor, keepSpecial); }
void UpdateActorEffects(Actor* actor) { VQ_ENHANCEMENT_FORWARD(UpdateActorEffects, , actor); }
void AttachEnhancementModels(Actor* actor) { VQ_ENHANCEMENT_FORWARD(AttachEnhancementModels, , actor); }
void UpdateActor(Actor* actor, float dt) { VQ_ENHANCEMENT_FORWARD(UpdateActor, , actor, dt); }
void OnActorGibbed(Actor* actor) { VQ_ENHANCEMENT_FORWARD(OnActorGibbed, , actor); }
#undef VQ_ENHANCEMENT_FORWARD
}  // namespace EnhancementManager

LootService* g_loot_service = nullptr;

namespace CindervaleLootManager {
// With a service present a null actor is dropped without a report; void() gives the conditional
// two void branches.
void OnActorKilled(Actor* actor, const ActorHandle* killer) {
    if (g_loot_service) return actor ? g_loot_service->OnActorKilled(actor, killer) : void();
    CombatServices_ReportAbsent("CindervaleLootManager::OnActorKilled");
}
void DropItemTowardsPlayer(Actor* actor, ActorType* type, int verticalSpeed) {
    if (g_loot_service)
        return actor && type ? g_loot_service->DropItemTowardsPlayer(actor, type, verticalSpeed) : void();
    CombatServices_ReportAbsent("CindervaleLootManager::DropItemTowardsPlayer");
}
void OnLootableOpened(Actor* container, Actor* opener) {
    if (g_loot_service) return container ? g_loot_service->OnLootableOpened(container, opener) : void();
    CombatServices_ReportAbsent("CindervaleLootManager::OnLootableOpened");
}
std::atomic<void (*)(Actor*)> s_dropLoot(nullptr);
// The handler outranks the loot service and ends the call even for a null actor, so one call never
// drops loot through both.
void DropLoot(Actor* actor) {
    void (*handler)(Actor*) = s_dropLoot.load();
    if (handler) {
        if (actor) handler(actor);
        return;
    }
    if (g_loot_service) return actor ? g_loot_service->DropLoot(actor) : void();
    CombatServices_ReportAbsent("CindervaleLootManager::DropLoot");
}
void SetDropLootHandler(void (*handler)(Actor*)) { s_dropLoot.store(handler); }
}  // namespace CindervaleLootManager

void GibSystem::EmitHitParticles(Actor*, Actor*) { CombatServices_ReportAbsent("GibSystem::EmitHitParticles"); }
int GibSystem::SpawnDeathEffects(Actor*) {
    CombatServices_ReportAbsent("GibSystem::SpawnDeathEffects");
    return 0;
}

namespace {
// Used while nothing is installed, so Get never gives null and callers need no test.
GibSystem s_standInGibs;
std::atomic<GibSystem*> s_gibs(nullptr);
}  // namespace

GibSystem* GibSystem::Get() {
    GibSystem* installed = s_gibs.load();
    return installed ? installed : &s_standInGibs;
}

// Only the pointer is kept: the system must stay alive until another, or null, is installed.
void GibSystem::Install(GibSystem* system) { s_gibs.store(system); }

namespace KvornGame {
static RulesHooks s_rulesHooks = {nullptr, nullptr, nullptr};
// Copied by value, so the caller's struct may go away. Each hook is tested on its own, so a partly
// filled set works.
void SetRulesHooks(const RulesHooks* hooks) { s_rulesHooks = hooks ? *hooks : RulesHooks{nullptr, nullptr, nullptr}; }
// Without a hook the type's display name is used, or its plain name when that is empty.
nString GetActorDisplayName(Actor* actor) {
    if (s_rulesHooks.GetActorDisplayName) return s_rulesHooks.GetActorDisplayName(actor);
    CombatServices_ReportAbsent("KvornGame::GetActorDisplayName");
    if (!actor || !actor->type) return nString("");
    return actor->type->displayName.Length() ? actor->type->displayName : actor->type->name;
}
void RestartMission() {
    if (s_rulesHooks.RestartMission) return s_rulesHooks.RestartMission();
    CombatServices_ReportAbsent("KvornGame::RestartMission");
}
const char* GetMissionLevel() {
    if (s_rulesHooks.GetMissionLevel) return s_rulesHooks.GetMissionLevel();
    CombatServices_ReportAbsent("KvornGame::GetMissionLevel");
    return nullptr;
}
static int (*s_missionIndexLookup)(const char*) = nullptr;
// Gives -1 without a lookup, so test the result before indexing with it.
int GetMissionIndex(const char* stageFile) {
    if (s_missionIndexLookup) return s_missionIndexLookup(stageFile);
    CombatServices_ReportAbsent("KvornGame::GetMissionIndex");
    return -1;
}
void SetMissionIndexLookup(int (*lookup)(const char*)) { s_missionIndexLookup = lookup; }
}  // namespace KvornGame

NamedCounterMap::~NamedCounterMap() { Clear(); }

// Adds a missing name with 0, so even a read can grow the map; incrementing the result for one new
// name twice leaves one entry at 2. Entries are allocated one by one, so the reference stays good
// while others are added, until Clear or destruction. Null counts as the empty name.
int32_t& NamedCounterMap::Get(const char* name) {
    if (!name) name = "";
    for (int i = 0; i < entries_.Count(); ++i) {
        if (strcmp(entries_[i]->name.Get(), name) == 0) return entries_[i]->value;
    }
    Entry* entry = new Entry{nString(name), 0};
    entries_.Add(entry);
    return entry->value;
}

void NamedCounterMap::Clear() {
    for (int i = 0; i < entries_.Count(); ++i) delete entries_[i];
    entries_.Clear();
}

// The index follows the order in which names were added; unlike Get, this never adds one.
const char* NamedCounterMap::GetNameAt(int index) const {
    return index >= 0 && index < entries_.Count() ? entries_[index]->name.Get() : nullptr;
}

int32_t NamedCounterMap::GetCountAt(int index) const {
    return index >= 0 && index < entries_.Count() ? entries_[index]->value : 0;
}

// Self-assignment must leave early, or Clear would wipe the source before the copy. New entries
// are made because each map deletes its own.
void NamedCounterMap::Assign(NamedCounterMap* destination, const NamedCounterMap& source) {
    if (!destination || destination == &source) return;
    destination->Clear();
    destination->entries_.SetCapacity(source.entries_.Count());
    for (int i = 0; i < source.entries_.Count(); ++i)
        destination->entries_.Add(new Entry{source.entries_[i]->name, source.entries_[i]->value});
}

LevelStatistics::LevelStatistics() { Reset(); }

void LevelStatistics::Reset() {
    playTime = 0.0f;
    shotsFired = shotsHit = lootablesInStage = lootablesOpened = 0;
    creditsCollected = specialsUsed = meleeAttacks = 0;
    enemiesKilled.Clear();
    enemiesAtStart.Clear();
}

namespace CindervaleGameServices {
static void (*s_playerHealHook)(Actor* actor, float amount) = nullptr;
// Each forwards to the installed game rules; without them the answer is neutral (reported once).
void SetBossHealth(const char* bossId, float fraction) {
    if (g_cindervale_game) return g_cindervale_game->SetBossHealth(bossId, fraction);
    CombatServices_ReportAbsent("CindervaleGame::SetBossHealth");
}
void SetBossHealthMarkers(const char* bossId, const nArray<float>& markers) {
    if (g_cindervale_game) return g_cindervale_game->SetBossHealthMarkers(bossId, markers);
    CombatServices_ReportAbsent("CindervaleGame::SetBossHealthMarkers");
}
void AddBoss(const char* bossId) {
    if (g_cindervale_game) return g_cindervale_game->AddBoss(bossId);
    CombatServices_ReportAbsent("CindervaleGame::AddBoss");
}
void RemoveBoss(const char* bossId) {
    if (g_cindervale_game) {
        g_cindervale_game->RemoveBoss(bossId);
        return;
    }
    CombatServices_ReportAbsent("CindervaleGame::RemoveBoss");
}
void SetBossTitle(const char* bossId, const char* title) {
    if (g_cindervale_game) return g_cindervale_game->SetBossName(bossId, title);
    CombatServices_ReportAbsent("CindervaleGame::SetBossName");
}
void OnBossFightStarted(Actor* boss) {
    if (g_cindervale_game) return g_cindervale_game->OnBossFightStarted(boss);
    CombatServices_ReportAbsent("CindervaleGame::OnBossFightStarted");
}
// Any nonzero value, 2 as well as 1, becomes true.
void UpdateActorAttributes(Actor* actor, int applyStatPoints) {
    if (g_cindervale_game) return g_cindervale_game->UpdateActorAttributes(actor, applyStatPoints != 0);
    CombatServices_ReportAbsent("CindervaleGame::UpdateActorAttributes");
}
void AddSoundEvent(Actor* actor, int kind) {
    if (g_cindervale_game) return g_cindervale_game->AddSoundEvent(actor, kind);
    CombatServices_ReportAbsent("CindervaleGame::AddSoundEvent");
}
// Without a game one player is assumed, and nothing is reported.
int GetNumPlayers() { return g_cindervale_game ? g_cindervale_game->GetNumberOfPlayers() : 1; }
float GetCameraShakeAmount() {
    return g_cindervale_game ? g_cindervale_game->GetCameraShakeAmount() : s_cameraShakeAmount;
}
// Stored here too, so the value still holds if the game is removed later.
void SetCameraShakeAmount(float amount) {
    if (g_cindervale_game) g_cindervale_game->SetCameraShakeAmount(amount);
    s_cameraShakeAmount = amount;
}
FriendGroup* GetPlayersGroup() { return FriendGroup::Get("PLAYERS"); }
FriendGroup* GetFireGroup() { return FriendGroup::Get("FIRE"); }
FriendGroup* GetGrenadesGroup() { return FriendGroup::Get("GRENADES"); }
// The game may give no record, so its answer is tested as well and the result is never null. Fetch
// it anew after a change of game, as the counts may then live in another record.
LevelStatistics* GetLevelStatistics() {
    LevelStatistics* rules = g_cindervale_game ? g_cindervale_game->GetLevelStatistics() : nullptr;
    return rules ? rules : &Statistics();
}
// The override comes first, even when it is 0 and a stage is running.
int32_t GetLevelTime() {
    if (s_levelTimeOverride >= 0) return s_levelTimeOverride;
    Stage* stage = Stage::Get();
    return stage ? (int32_t)stage->GetTime() : 0;
}
void SetLevelTimeOverride(int32_t milliseconds) { s_levelTimeOverride = milliseconds; }
bool IsLevelFinished() { return s_levelFinished; }
void SetLevelFinished(bool finished) { s_levelFinished = finished; }
bool IsDeveloper() { return false; }
// Hands out the address so callers can fill in the shared type themselves; Reset sets it back to
// null.
ActorType** GetShrapnelTypeHolder() { return &s_shrapnelType; }
// Without a hook only living actors are healed, and no further than their maximum: 90 + 25 with a
// maximum of 100 gives 100. The negated tests also turn away NaN.
void HealPlayer(Actor* actor, float amount) {
    if (s_playerHealHook) return s_playerHealHook(actor, amount);
    if (!actor || !(amount > 0.0f) || !(actor->hitPoints > 0.0f)) return;
    float healed = actor->hitPoints + amount, maximum = actor->parameters.hit_points;
    actor->hitPoints = healed < maximum ? healed : maximum;
}
void SetPlayerHealHook(void (*hook)(Actor* actor, float amount)) { s_playerHealHook = hook; }
// Resets level values only; installed hooks, services and the catalogue stay.
void Reset() {
    s_cameraShakeAmount = 0.5f;
    s_levelTimeOverride = -1;
    s_levelFinished = false;
    s_shrapnelType = nullptr;
    Statistics().Reset();
}
}  // namespace CindervaleGameServices

// ---- The automatic player's view of the mission ----

namespace {
// One shared list, emptied on each call so entries a caller added do not show up for the next.
ActorHandleList* NoTargets(int) {
    static ActorHandleList empty;
    empty.Clear();
    return &empty;
}
bool NoMedal() { return false; }
int32_t NoClock() { return 0; }
nArray<StageObject*>* NoExits() {
    static nArray<StageObject*> none;
    none.Clear();
    return &none;
}
StageObject* NoEntryPoint() { return nullptr; }
const char* NoAbility() { return ""; }
const char* NoTutorialAction() { return nullptr; }
// Filled by position, so the order must match the fields of AutoPlayerMissionView.
const MissionLogic::AutoPlayerMissionView kNeutralView = {NoTargets,    NoMedal,   NoClock,         NoExits,
                                                          NoEntryPoint, NoAbility, NoTutorialAction};
const MissionLogic::AutoPlayerMissionView* s_autoPlayerView = nullptr;
}  // namespace

// Keeps the pointer without copying, so the view must stay alive while set; null brings back the
// neutral view.
void MissionLogic::SetAutoPlayerMissionView(const AutoPlayerMissionView* view) { s_autoPlayerView = view; }
const MissionLogic::AutoPlayerMissionView* MissionLogic::GetAutoPlayerMissionView() {
    return s_autoPlayerView ? s_autoPlayerView : &kNeutralView;
}
