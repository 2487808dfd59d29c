/*
 * Keeps one global record of the mission set up last and answers other layers from it through hook
 * tables and service objects. Init fills the shared parts and ends by setting up the first
 * mission; later set-ups arrive through the mission service, the restart hook or the editor test.
 * They all pass through one function that stores the parameters, loads the mission and then builds
 * the player's loadout, which reads those stored ids, so the order matters. The answer functions
 * read the record or the progression state at the time of the call and so follow the latest
 * set-up. Install hands the tables out, and Uninstall withdraws hooks and empties the mission's
 * part of the record.
 */
#include "missions/KvornGame.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>

#include "actors/ActorAI.h"
#include "actors/ActorRendererBitmaps.h"
#include "actors/ActorType.h"
#include "actors/EnhancementCatalogue.h"
#include "actors/WeaponType.h"
#include "audio/AudioManager.h"
#include "audio/AudioService.h"
#include "core/CoreServices.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "data/DataManager.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/VirtualPath.h"
#include "framework/AchievementManager.h"
#include "framework/CindervaleGame.h"
#include "framework/CombatRulesAnswers.h"
#include "framework/FrameworkScreens.h"
#include "framework/Profile.h"
#include "framework/ProfileManager.h"
#include "framework/ProgramCalls.h"
#include "framework/Timeline.h"
#include "graphics/Bitmaps.h"
#include "missions/ExperienceCurve.h"
#include "missions/KvornMetaState.h"
#include "missions/KvornMetaStateAccess.h"
#include "player/EnhancementSystem.h"
#include "missions/MetaText.h"
#include "missions/MissionInfo.h"
#include "missions/MissionLogic.h"
#include "missions/MissionFlow.h"
#include "missions/ProgressionModule.h"
#include "missions/StoryPlayer.h"
#include "player/AbilityDefinition.h"
#include "player/PlayerRules.h"
#include "player/RoleList.h"
#include "script/VirtualCurrency.h"
#include "stage/GameInterfaces.h"
#include "stage/KeyValueStore.h"
#include "stage/MusicPlaylist.h"
#include "stage/Stage.h"
#include "stage/Wiring.h"
#include "ui/Localization.h"

namespace {

// The hero's weapon when the profile equips none.
const char kFallbackWeapon[] = "weapons/assault_rifle-ion.xml";

// The achievement manager unless a test records the unlocks.
void (*g_achievement_sink)(const char*) = AchievementManager::UnlockAchievement;
void (*g_sound_sink)(const char*) = nullptr;

// The loader shares the profile and the screens with the main thread's frame: steps that touch
// them hold the engine lock (taking it on the main thread, which holds it all frame, does nothing).
class EngineLockScope {
public:
    EngineLockScope() { VQ_Threading_AcquireEngineLock(); }
    ~EngineLockScope() { VQ_Threading_ReleaseEngineLock(); }
    // A copy would release the engine lock a second time, so the scope cannot be copied.
    EngineLockScope(const EngineLockScope&) = delete;
    EngineLockScope& operator=(const EngineLockScope&) = delete;
};

// The result can be null; callers treat that as an empty table and leave their defaults in place.
DMDatabase* Database(const char* file) { return DataManager::GetDatabase(MetaText::DataPath(file).c_str()); }

// Building a std::string from a null pointer is undefined, so texts that may be null pass through
// here first and become empty.
const char* Text(const char* text) { return text ? text : ""; }

bool Stopping() { return VQ_IsShutdownRequested(); }

// The shared sounds and pictures the data does not hold yet are left out with one report, not one
// error each: a sound is found under its name with one of the sound extensions.
int g_missing_assets = 0;

// The extension serves only the existence test; the sound itself is requested by its bare name.
vq_sound_t* SharedSound(const std::string& name) {
    for (const char* extension : {".ogg", ".mp3", ".wav"})
        if (VQ_FileSystem_FileExists((name + extension).c_str())) return VQ_Audio_GetSound(name.c_str());
    // The caller still stores the null, so the later entries keep their positions in the sound
    // lists.
    ++g_missing_assets;
    return nullptr;
}

vq_bitmap_t* SharedBitmap(const char* name) {
    if (VQ_FileSystem_FileExists(name)) return VQ_Graphics_GetBitmap(name);
    ++g_missing_assets;
    return nullptr;
}

// Makes a mission the current one: copies the parameters, stores them, loads the mission data and
// rebuilds the loadout, all under one lock scope. Null texts count as empty, and an empty
// difficulty gives index 0.
void SetupMissionNow(const char* map_id, const char* mission_id, const char* difficulty, const char* extra) {
    // The loader sets the first mission up while the main thread may be saving the profile.
    EngineLockScope lock;
    KvornGameState& s = KvornGame::Get();
    if (g_cindervale_game) g_cindervale_game->ResetLevelState();
    // While the automatic player is on, the mission is an automatic test run (game mode 2 with the
    // test flag): the game spawns the automatic hero and ends a level it cannot finish.
    if (AIPlayerManager::IsEnabled()) GetCindervaleGame().SetAutoTestMode(true);
    // The parameters may point into the state's own texts (a restart): copy before storing.
    std::string map(Text(map_id)), mission(Text(mission_id)), name(Text(difficulty)), more(Text(extra));
    s.map_id = map;
    s.mission_id = mission;
    s.difficulty_name = name;
    s.extra_enhancements = more;
    // A new set-up starts a new run, so its rewards can be collected once more.
    s.rewards_collected = false;
    int index = KvornGame::DifficultyIndex(name.c_str());
    // The mission is loaded into a fresh object and then assigned over the old one, so nothing of
    // the previous run is left in the fields that the load does not touch.
    MissionInfo fresh(&ProgressionModule::GetMetaState(), &ProgressionModule::GetMedals());
    fresh.Load(map.c_str(), mission.c_str(), index);
    s.mission = fresh;
    SetCurrentDifficulty(index);
    // This must follow the stores above, because the loadout looks up the mission's role and lent
    // ability by s.map_id and s.mission_id.
    KvornGame::PreparePlayerLoadout(more.c_str());
    const PlayerLoadout& loadout = s.loadout;
    // The weapon type is null when the mission names a role, hence the test before its file name
    // is read.
    VQ_Log(0, "Mission '%s' of map '%s' set up at difficulty %d: weapon '%s', ability '%s', role '%s'.",
           mission.c_str(), map.c_str(), index, loadout.weapon_type ? loadout.weapon_type->fileName.Get() : "",
           loadout.ability_id.c_str(), loadout.role_id.c_str());
}

class MissionServices : public KvornMissionServices {
public:
    void SetupMission(const char* map_id, const char* mission_id, const char* difficulty,
                      const char* additional_enhancements) override {
        SetupMissionNow(map_id, mission_id, difficulty, additional_enhancements);
    }
    const char* GetCurrentMissionId() override {
        // The id of the loaded mission comes first and the stored parameter is the fallback; null
        // means that neither is set. The pointer leads into the state's own string, so a later
        // set-up can invalidate it.
        KvornGameState& s = KvornGame::Get();
        if (!s.mission.mission_id.empty()) return s.mission.mission_id.c_str();
        return s.mission_id.empty() ? nullptr : s.mission_id.c_str();
    }
};

class RulesForPlayers : public PlayerRules {
public:
    // The address stays the same for the whole run, while each set-up replaces the contents behind
    // it.
    const PlayerLoadout* GetPlayerLoadout() override { return &KvornGame::Get().loadout; }
    float GetBaseMaxHealth() override { return KvornGame::Get().base_max_health; }
    void SetCurrentAbility(const char* id, vq_bitmap_t* icon) override {
        KvornGame::Get().current_ability_id = Text(id);
        KvornGame::Get().current_ability_icon = icon;
    }
    int32_t GetWeaponUpgradeLevel(const char* id) override {
        return ProgressionModule::GetMetaState().GetWeaponUpgradeLevel(id);
    }
    int32_t GetWeaponMaxUpgradeLevel(const char* id) override {
        return ProgressionModule::GetMetaState().GetWeaponMaxUpgradeLevel(id);
    }
    // Without an active profile or a node the answer is null, not an empty text.
    const char* GetProfileValue(const char* category, const char* node, const char* attribute) override {
        Profile* profile = ProfileManager::GetActiveProfile();
        return profile && node ? profile->GetValue(category, node, attribute) : nullptr;
    }
    bool IsDeparting(float* leave_timer) override {
        if (leave_timer) *leave_timer = 0.0f;
        return false;
    }
    void ReloadExperienceCurve() override { ExperienceCurve::Load(); }
    int32_t GetLevelForExperience(float experience) override {
        return ExperienceCurve::GetLevelForExperience(experience);
    }
    float GetExperienceForLevel(int32_t level) override { return ExperienceCurve::GetExperienceForLevel(level); }
};

MissionServices g_mission_services;
RulesForPlayers g_player_rules;

// Runs the full set-up again with the stored parameters. The loadout is therefore read anew from
// the profile, and equipment changed since the last set-up takes effect.
void RestartMissionHook() {
    KvornGameState& s = KvornGame::Get();
    SetupMissionNow(s.map_id.c_str(), s.mission_id.c_str(), s.difficulty_name.c_str(), s.extra_enhancements.c_str());
}

// Reads only the stored parameter, unlike GetCurrentMissionId, which asks the loaded mission
// first.
const char* MissionLevelHook() {
    KvornGameState& s = KvornGame::Get();
    return s.mission_id.empty() ? nullptr : s.mission_id.c_str();
}

nString DisplayNameHook(Actor* actor) { return KvornGame::DisplayNameOf(actor); }

const KvornGame::RulesHooks kHooks = {RestartMissionHook, MissionLevelHook, DisplayNameHook};

// What the automatic player reads of the running mission.
ActorHandleList* AutoPlayerTargets(int list) {
    MissionRunState& run = KvornGame::Get().mission.run;
    typedef MissionLogic::AutoPlayerMissionView V;
    switch (list) {
        case V::ELIMINATION:
            return &run.elimination_targets;
        case V::RESCUE:
            return &run.rescue_targets;
        case V::HACK:
            return &run.hack_targets;
        case V::COLLECT:
            return &run.collect_targets;
        case V::DEFUSE:
            return &run.defuse_targets;
        default:
            return nullptr;
    }
}
// The first medal is goal 0; a mission without goals answers false.
bool AutoPlayerFirstMedal() {
    const MissionInfo& mission = KvornGame::Get().mission;
    return !mission.goals.empty() && mission.goals[0].completed;
}
int32_t AutoPlayerClock() { return KvornGame::Get().mission.run.elapsed_time; }
nArray<StageObject*>* AutoPlayerExits() { return &KvornGame::Get().mission.run.mission_exits; }
// A chosen entry point wins while its handle still resolves. Otherwise the first entry in the list
// that still resolves is taken, and null means that none does.
StageObject* AutoPlayerEntry() {
    MissionRunState& run = KvornGame::Get().mission.run;
    if (StageObject* chosen = run.chosen_entry_point.Get()) return chosen;
    for (int i = 0; i < run.entry_points.Count(); ++i)
        if (StageObject* entry = run.entry_points[i].Get()) return entry;
    return nullptr;
}
const char* AutoPlayerAbility() {
    // The static string keeps the characters alive after the return. The next call overwrites
    // them, so a caller that needs the text longer has to copy it.
    static std::string ability;
    ability = ProgressionModule::GetMetaState().GetEquippedAbility();
    return ability.c_str();
}
const char* AutoPlayerTutorialAction() {
    const MissionTutorial::Step* step = KvornGame::Get().mission.run.tutorial.Current();
    return step ? MissionTutorial::ActionName(step->action) : nullptr;
}
// The entries are matched to the view's fields by position, so they must stay in the order in
// which the struct declares them.
const MissionLogic::AutoPlayerMissionView kAutoPlayerView = {
    AutoPlayerTargets, AutoPlayerFirstMedal, AutoPlayerClock,         AutoPlayerExits,
    AutoPlayerEntry,   AutoPlayerAbility,    AutoPlayerTutorialAction};

// The attribute computation's mission and metagame values. The difficulty file has no melee
// multiplier of its own: enemy melee follows the enemy damage multiplier.
DifficultyMultipliers DifficultyAnswer() {
    const MissionDifficulty& d = KvornGame::Get().mission.difficulty;
    DifficultyMultipliers m;
    m.enemy_max_health = d.enemy_hp_multiplier;
    m.enemy_damage = d.enemy_damage_multiplier;
    m.enemy_melee_damage = d.enemy_damage_multiplier;
    m.enemy_speed = d.enemy_move_speed_multiplier;
    m.enemy_reaction_time = d.enemy_reaction_time_multiplier;
    m.enemy_fire_rate = d.enemy_fire_rate_multiplier;
    m.game_speed = d.game_speed_multiplier;
    m.credit_drop = d.credit_drop_multiplier;
    return m;
}
float PlayersBaseHealthAnswer() { return KvornGame::Get().base_max_health; }
// The count comes from the prepared loadout and already includes the uses added by the ability's
// upgrades.
float BaseSpecialUsesAnswer() { return (float)KvornGame::Get().loadout.special_uses; }
float MeleeDamageAnswer() { return ProgressionModule::GetMetaState().GetMeleeDamage(); }
int AbilityLevelAnswer(const char* id) { return ProgressionModule::GetMetaState().GetAbilityUpgradeLevel(id); }
int AbilityMaxLevelAnswer(const char* id) { return ProgressionModule::GetMetaState().GetAbilityMaxUpgradeLevel(id); }

int32_t TotalMedalsAnswer() { return ProgressionModule::GetMetaState().GetTotalMedals(); }

// Filled by position. Three of these functions share the signature float(), and the two level
// functions share another, so a swap among them would compile and give wrong values without a
// message.
const CombatRulesAnswers kCombatAnswers = {DifficultyAnswer,  PlayersBaseHealthAnswer, BaseSpecialUsesAnswer,
                                           MeleeDamageAnswer, AbilityLevelAnswer,      AbilityMaxLevelAnswer};

// Mission modifiers by enhancement id.
void ApplyModifier(const char* id, PlayerLoadout* loadout, MissionModifiers* m) {
    // Each row pairs an id with a pointer to the member it switches on, so a further on/off
    // modifier needs only a field and a row.
    struct Flag {
        const char* id;
        bool MissionModifiers::*flag;
    };
    static const Flag kFlags[] = {
        {"HEROIC_DEATH", &MissionModifiers::heroic_death},
        {"SHOW_NEAREST_FRIENDS_OR_FOES", &MissionModifiers::show_nearest_friends_or_foes},
        {"TACTICAL_VIEW", &MissionModifiers::tactical_view},
        {"LESS_LIGHT", &MissionModifiers::less_light},
        {"TOUGH_CIVILIANS", &MissionModifiers::tough_civilians},
        {"ENEMIES_START_WITH_LOWER_HEALTH", &MissionModifiers::enemies_start_with_lower_health},
        {"LOWER_ENEMY_PROJECTILE_RANGE", &MissionModifiers::lower_enemy_projectile_range},
        {"ENEMIES_DONT_SEE_THROUGH_GLASS", &MissionModifiers::enemies_dont_see_through_glass},
    };
    if (strcmp(id, "HACKING_TOOL") == 0) {
        loadout->hacking_tool = true;
        // Devices below the player record (turrets) ask the modifiers.
        LoadoutModifiers::Set("HACKING_TOOL", true);
        return;
    }
    if (strcmp(id, "SLOWER_ENEMY_PROJECTILES") == 0) {
        // The factor is multiplied, not set, so it builds on the platform's starting value and an
        // id listed twice counts twice: 1.0 becomes 0.7 and then 0.49.
        m->enemy_projectile_speed_factor *= 0.7f;
        return;
    }
    for (const Flag& flag : kFlags)
        if (strcmp(flag.id, id) == 0) {
            m->*flag.flag = true;
            LoadoutModifiers::Set(flag.id, true);
        }
}

// The found and enabled collectibles' enhancements, in catalogue order, each after a comma.
void AppendCollectibleEnhancements(std::string* extra) {
    const CollectibleCatalogue& catalogue = KvornGame::Get().collectibles;
    KvornMetaState& meta = ProgressionModule::GetMetaState();
    for (int i = 0; i < catalogue.GetCount(); ++i) {
        const char* id = catalogue.GetIdByIndex(i);
        const char* enhancements = catalogue.GetEnhancementsByIndex(i);
        if (!id || !enhancements || !*enhancements) continue;
        if (!meta.IsCollectibleFound(id) || !meta.IsCollectibleEnabled(id)) continue;
        *extra += ",";
        *extra += enhancements;
    }
}

// Buys every entry of one array in the weapons table; the flag selects the ability calls or the
// weapon calls of the progression state. A missing table or array leaves the profile as it was.
void UnlockArray(const char* array_id, bool abilities) {
    DMDatabase* weapons = Database("kvorn/weapons.xml");
    DMArray* array = weapons ? weapons->GetArray(array_id) : nullptr;
    if (!array) return;
    KvornMetaState& meta = ProgressionModule::GetMetaState();
    for (int i = 0; i < array->GetNumberOfNodes(); ++i) {
        DMNode* node = array->GetNodeByIndex(i);
        if (!node || !node->id) continue;
        // Entries already owned are skipped, so running this again does not raise their upgrade
        // level a second time.
        if (abilities ? meta.IsAbilityPurchased(node->id) : meta.IsWeaponPurchased(node->id)) continue;
        if (abilities) {
            meta.SetAbilityPurchased(node->id, true);
            meta.IncrementAbilityUpgradeLevel(node->id);
        } else {
            meta.SetWeaponPurchased(node->id, true);
            meta.IncrementWeaponUpgradeLevel(node->id);
        }
    }
}

// Draws random entries until one is owned, at most 100 times, so a profile that owns nothing
// cannot loop forever. If every draw misses, the earlier equipment stays. With one owned entry in
// 20 that chance is 0.95 to the power of 100, about 0.6 percent.
void EquipRandomBought(const char* array_id, bool abilities) {
    DMDatabase* weapons = Database("kvorn/weapons.xml");
    DMArray* array = weapons ? weapons->GetArray(array_id) : nullptr;
    int count = array ? array->GetNumberOfNodes() : 0;
    if (count <= 0) return;
    KvornMetaState& meta = ProgressionModule::GetMetaState();
    for (int attempt = 0; attempt < 100; ++attempt) {
        DMNode* node = array->GetNodeByIndex(rand() % count);
        if (!node || !node->id) continue;
        if (abilities ? meta.IsAbilityPurchased(node->id) : meta.IsWeaponPurchased(node->id)) {
            if (abilities)
                meta.SetEquippedAbility(node->id);
            else
                meta.SetEquippedWeapon(node->id);
            return;
        }
    }
}

}  // namespace

KvornGameState::KvornGameState() : mission(&ProgressionModule::GetMetaState(), &ProgressionModule::GetMedals()) {}

// The record owns its ghost trails. An entry may hold null, which delete accepts.
KvornGameState::~KvornGameState() {
    for (auto& ghost : ghosts) delete ghost.second;
}

namespace KvornGame {

KvornGameState& Get() {
    // Created on the first call and never deleted, so pointers into it do not dangle while other
    // objects are destroyed at exit. Its destructor therefore does not run for this object, and
    // Uninstall frees the trails itself.
    static KvornGameState* state = new KvornGameState();
    return *state;
}

namespace {
void (*g_tutorials_loader)() = nullptr;
// Enhancement descriptions keep their colour and icon tags for the screens that draw them.
std::string ExpandEnhancementText(const char* text) { return ExpandTextMarkup(text, true); }
}  // namespace

// The tables passed here have static storage, so the receivers can keep the pointers for as long
// as they like.
void Install() {
    EnhancementSystem::SetMarkupExpander(ExpandEnhancementText);
    SetRulesHooks(&kHooks);
    MissionLogic::SetAutoPlayerMissionView(&kAutoPlayerView);
    MusicPlaylist::SetMedalsHook(TotalMedalsAnswer);
    SetMissionIndexLookup(FindMissionIndex);
    MissionLogic::Install();
    MissionLogic::LinkMissionFlow();
    StoryPlayer::InstallAsFactory();
    CollectibleCatalog::SetLookup(CollectibleCatalogue::RendererLookup);
}

const CombatRulesAnswers* CombatAnswers() { return &kCombatAnswers; }
PlayerRules* RulesForPlayerRecords() { return &g_player_rules; }
KvornMissionServices* MissionSetup() { return &g_mission_services; }

void SetTutorialsLoader(void (*load)()) { g_tutorials_loader = load; }
bool HasTutorialsLoader() { return g_tutorials_loader != nullptr; }

void Uninstall() {
    EnhancementSystem::SetMarkupExpander(nullptr);
    SetRulesHooks(nullptr);
    MusicPlaylist::SetMedalsHook(nullptr);
    SetMissionIndexLookup(nullptr);
    StorySequencePlayer::SetFactory(nullptr);
    CollectibleCatalog::SetLookup(nullptr);
    KvornGameState& s = Get();
    s.collectibles.Clear();
    // The list has to be emptied right after the deletes, or a second Uninstall would free the
    // same trails again.
    for (auto& ghost : s.ghosts) delete ghost.second;
    s.ghosts.clear();
    // With this false, Update and Draw leave the speech queue alone.
    s.initialised = false;
    s.rewards_collected = false;
    s.loadout = PlayerLoadout();
    s.modifiers = MissionModifiers();
    s.map_id.clear();
    s.mission_id.clear();
    s.difficulty_name.clear();
    s.extra_enhancements.clear();
    s.mission.Reset();
}

int DifficultyIndex(const char* name) {
    if (!name) return 0;
    if (strcmp(name, "DIFFICULTY_1") == 0) return 1;
    if (strcmp(name, "DIFFICULTY_2") == 0) return 2;
    if (strcmp(name, "DIFFICULTY_3") == 0) return 3;
    return 0;
}

// Loads the shared parts step by step and checks for a requested shutdown between them, so the
// loader can stop early; initialised is then not set here. The engine lock is taken in short
// scopes instead of once around everything, which leaves the main thread's frame room to run in
// between.
void Init() {
    KvornGameState& s = Get();
    if (Stopping()) return;
    s.mobile = ProgramCalls::HasProductFeature("MOBILE");
    s.mobile_scale = s.mobile ? 1.2f : 1.0f;

    {
        // The bans live in the profile, which the main thread's frame may save meanwhile.
        EngineLockScope lock;
        MusicPlaylist::Get().Refresh();
    }
    s.speech.Load();
    // The HUD's tables hand both in (HudTables); a program without them is wired wrong.
    if (!MissionFeed::LoadSink()) Wiring_ReportMissing("MissionFeed::Sink");
    if (g_tutorials_loader)
        g_tutorials_loader();
    else
        Wiring_ReportMissing("KvornGame::TutorialsLoader");
    {
        EngineLockScope lock;
        s.research.Load();
        s.collectibles.Load();
    }
    g_missing_assets = 0;
    {
        // The progression state lives in the profile: the main thread's frame may save it meanwhile.
        EngineLockScope lock;
        ProgramCalls::StartProgression();
        // The roles and the collectibles must be loaded before the first mission is set up at the
        // end, because the loadout looks both up.
        RoleList::Game().Load();
    }
    if (Stopping()) return;

    // Uninstall leaves these lists filled, so clearing them keeps another Init from adding the
    // same sounds again.
    s.citizen_rescue_sounds.clear();
    s.citizen_stop_sounds.clear();
    for (int i = 1; i <= 3; ++i) {
        std::string name = "sfx/kvorn/citizen-rescue-" + std::to_string(i);
        s.citizen_rescue_sounds.push_back(SharedSound(name));
    }
    for (int i = 1; i <= 2; ++i) {
        std::string name = "sfx/kvorn/citizen-stop-" + std::to_string(i);
        s.citizen_stop_sounds.push_back(SharedSound(name));
    }
    // The position in this table becomes the index in vehicle_sounds, so reordering the names
    // changes what each index plays.
    static const char* const kSounds[7] = {"sfx/kvorn-car-landing", "sfx/kvorn-car-taking-off", "sfx/bird-taking-off",
                                           "sfx/minimap-appears",   "sfx/melee_charge_max",     "sfx/car-door-open",
                                           "sfx/car-door-close"};
    for (int i = 0; i < 7; ++i) s.vehicle_sounds[i] = SharedSound(kSounds[i]);
    if (Stopping()) return;

    static const char* const kBitmaps[3] = {"kvorn/maps/mission-marker.png", "ui/gfx/hud-once-spawned.png",
                                            "ui/gfx/hud-mission-target.png"};
    for (int i = 0; i < 3; ++i) s.marker_bitmaps[i] = SharedBitmap(kBitmaps[i]);
    s.credits_large = SharedBitmap("ui/gfx/credits-large.png");
    // The 16 in the message is the sum of 3 rescue sounds, 2 stop sounds, 7 vehicle sounds, 3
    // markers and the large credits picture. Change it together with those lists.
    if (g_missing_assets > 0)
        VQ_Log(0, "KvornGame: %d of the 16 shared sounds and pictures are not in the data; left out.",
               g_missing_assets);
    static const char* const kTypes[8] = {
        "actors/credit-chip-single.xml", "actors/credit-chip.xml", "actors/credit-box.xml",
        "actors/credit-crate.xml",       "actors/atm.xml",         "actors/explosive.xml",
        "actors/explosive-barrel.xml",   "actors/biotank.xml"};
    // A type whose file is absent is not requested, and its slot keeps the null it was created
    // with.
    for (int i = 0; i < 8; ++i)
        if (VQ_FileSystem_FileExists(kTypes[i])) s.pickup_types[i] = ActorType::Get(kTypes[i], 1);
    if (VQ_FileSystem_FileExists("actors/wall-broken-inner.xml")) ActorType::Get("actors/wall-broken-inner.xml", 1);
    s.turret_ai = ActorAI::FindByName("AutoTurret");
    if (Stopping()) return;

    static const char kHostageText[] =
        "A |#00ff00|Hostage|#ffffff| died. Failing Main Objective makes |#ff0000|KVORN|#ffffff| explode in "
        "|#ff0000|gibs|#ffffff|. (This saves you from restarting manually.)";
    // The English text, markup included, is the key handed to the localisation, so editing a
    // sentence here also changes the key that is looked up.
    static const char* const kTexts[6] = {
        kHostageText,
        "Objective failed.",
        "|#ff1111|Co-KVORN|#ffffff| press |img src='controller_art/gamepad/gamepad_button_y.png' scale=0.4| to join!",
        "the |#00ff00|SPECIAL|#ffffff| button",
        "the |#00ff00|FIRE|#ffffff| button",
        "the |#00ff00|MELEE|#ffffff| button",
    };
    {
        // Localisation records new strings for the screens' tables.
        EngineLockScope lock;
        for (int i = 0; i < 6; ++i) s.texts[i] = Text(LocalizationManager::LocalizeKey(kTexts[i]));
    }
    if (Stopping()) return;

    // The first missions' stages, read ahead of the first choice.
    DMDatabase* missions = Database("kvorn/missions.xml");
    DMArray* main_map = missions ? missions->GetArray("MAIN") : nullptr;
    // Reads at most four stages: a map with two missions gives 2, and a missing table or map gives
    // 0.
    int count = main_map ? std::min(4, main_map->GetNumberOfNodes()) : 0;
    for (int i = 0; i < count; ++i) {
        DMNode* node = main_map->GetNodeByIndex(i);
        // A mission's id in this table is also the path of its stage file, which is why it can be
        // tested and loaded directly.
        if (node && node->id && VQ_FileSystem_FileExists(node->id)) DataManager::GetDatabase(node->id);
    }
    if (Stopping()) return;

    DMNode* first = main_map && main_map->GetNumberOfNodes() > 0 ? main_map->GetNodeByIndex(0) : nullptr;
    // The set-up runs even when the map has no missions; the mission id is then empty.
    SetupMissionNow("MAIN", first ? first->id : "", "DIFFICULTY_0", nullptr);
    // Set last, since Update and Draw use the speech queue as soon as this is true.
    s.initialised = true;
}

void Shutdown() {
    MusicPlaylist::Get().Clear();
    Get().speech.Shutdown();
}

void Update(float dt) {
    if (Get().initialised) Get().speech.Update(dt);
}

void Draw() {
    if (Get().initialised) Get().speech.Draw();
    // The now-playing display does not wait for Init, unlike the speech queue.
    MusicPlaylist::Get().DrawNowPlaying();
}

// Only stores the texts; neither the mission nor the loadout is loaded. They take effect when a
// restart sets up from the stored parameters.
void SetMissionParameters(const char* map_id, const char* mission_id, const char* difficulty,
                          const char* extra_enhancements) {
    KvornGameState& s = Get();
    s.map_id = Text(map_id);
    s.mission_id = Text(mission_id);
    s.difficulty_name = Text(difficulty);
    s.extra_enhancements = Text(extra_enhancements);
}

void StartMission() {
    AudioManager::StopMusic(2.0f);
    // The random picks go into the profile's equipment. The loadout in the state takes them up
    // only when PreparePlayerLoadout runs.
    if (AIPlayerManager::IsEnabled() && !AIPlayerManager::IsHumanParity()) GrantRandomItems();
    Timeline::StartEvent("KvornMission", false, 0, true);
}

void SetupEditorTestMission(const char* difficulty) {
    Stage* stage = Stage::Get();
    std::string mission = stage ? Text(stage->file_name.Get()) : "";
    // A stage that belongs to no map runs under the map id EDITOR_TEST, and with no stage open the
    // mission id is empty as well.
    std::string map = FindMapForStage(mission.c_str());
    if (map.empty()) map = "EDITOR_TEST";
    // A null name or one shorter than two characters, such as "" or "1", falls back to the lowest
    // difficulty.
    const char* name = difficulty && strlen(difficulty) >= 2 ? difficulty : "DIFFICULTY_0";
    SetupMissionNow(map.c_str(), mission.c_str(), name, nullptr);
}

// Builds the loadout in a local object from the profile, the mission's own entries and the
// enhancement ids, and stores it in one assignment at the end. The base health and the modifiers
// are written to the state directly on the way. The map and mission ids must already be in the
// state.
void PreparePlayerLoadout(const char* extra_enhancements) {
    KvornGameState& s = Get();
    KvornMetaState& meta = ProgressionModule::GetMetaState();
    PlayerLoadout loadout;
    loadout.role = RoleList::Game().FindRole(loadout.role_id.c_str());
    // The profile names the weapon; a hand-edited profile or a removed mod may name one the data lacks.
    const char* equipped = MetaProfile::Get("KVORN", "equipped_weapon", "value");
    // A weapon is data of ours or a mod's; never a download.
    DMDatabase* weapon_file =
        equipped && *equipped && GetPathScheme(equipped) != PATH_HTTP ? DataManager::GetDatabase(equipped) : nullptr;
    if (equipped && *equipped && !(weapon_file && weapon_file->GetArray("WEAPON"))) {
        VQ_Log(1, "The equipped weapon '%s' is not a weapon of the data; the loadout takes '%s'.", equipped,
               kFallbackWeapon);
        equipped = nullptr;
    }
    loadout.weapon_type = WeaponType::Get(equipped && *equipped ? equipped : kFallbackWeapon);
    loadout.ability_id = meta.GetEquippedAbility();

    DMDatabase* missions = Database("kvorn/missions.xml");
    DMArray* map = missions ? missions->GetArray(s.map_id.c_str()) : nullptr;
    const char* role_id = map ? map->GetValue(s.mission_id.c_str(), "role") : nullptr;
    if (role_id) {
        loadout.role_id = role_id;
        loadout.role = RoleList::Game().FindRole(role_id);
        if (!loadout.role)
            VQ_Log(1, "Mission '%s' names the role '%s', which roles/roles.xml does not hold.", s.mission_id.c_str(),
                   role_id);
        // A role named by the mission replaces the profile's weapon and ability, even when the
        // role itself is not found. Readers of the loadout must therefore expect a null weapon
        // type.
        loadout.weapon_type = nullptr;
        loadout.ability_id.clear();
    }

    // A training mission lends the hero an ability, whatever the profile has researched or equipped.
    const char* lent = map ? map->GetValue(s.mission_id.c_str(), "lend_ability") : nullptr;
    const bool lent_ability = lent && *lent;
    // This comes after the role's clearing, so a mission can name a role and still lend an
    // ability.
    if (lent_ability) loadout.ability_id = lent;

    AbilityDefinition ability;
    bool known_ability = false;
    if ((lent_ability || meta.IsFeatureEnabled("Abilities")) && !loadout.ability_id.empty()) {
        known_ability = AbilityDefinition::Find(loadout.ability_id.c_str(), &ability);
        // An unknown ability is only reported: its id stays in the loadout, while the icon and the
        // number of uses keep their defaults.
        if (!known_ability)
            VQ_Log(1, "The loadout's ability '%s' is not in abilities/abilities.xml.", loadout.ability_id.c_str());
        else if (!ability.icon.empty())
            loadout.ability_icon = VQ_Graphics_GetBitmap(ability.icon.c_str());
    } else {
        loadout.ability_id.clear();
        loadout.ability_icon = nullptr;
    }
    loadout.role_level = 1;
    if (known_ability) {
        // Two uses, one more per upgrade level and level 3 give 2 + 1 * 3 = 5. The factor is
        // widened before the multiplication, so large values from the data do not overflow before
        // Saturate narrows the result.
        int64_t uses = (int64_t)ability.number_of_uses + (int64_t)ability.additional_uses_per_upgrade_level *
                                                             meta.GetAbilityUpgradeLevel(loadout.ability_id.c_str());
        loadout.special_uses = MetaText::Saturate(uses);
    }

    s.base_max_health = (float)meta.GetBaseMaxHealth();
    // ApplyModifier switches flags on but never off, so both this record and LoadoutModifiers must
    // be reset first, or the last mission's modifiers would carry over.
    s.modifiers = MissionModifiers();
    LoadoutModifiers::Clear();

    std::vector<std::string> ids = meta.GetEquippedEnhancements();
    std::string extra = Text(extra_enhancements);
    // No role counts as permission. A role that forbids enhancements drops the equipped ones,
    // those passed in and those of the collectibles.
    bool allowed = !loadout.role || loadout.role->can_have_enhancements;
    if (!allowed) {
        ids.clear();
        extra.clear();
    } else {
        AppendCollectibleEnhancements(&extra);
    }
    size_t start = 0;
    // The comparison includes the end of the text: after a trailing comma, start equals the size
    // and substr still gives an empty entry, which is skipped. For example, ",A,,B" adds just A
    // and B.
    while (start <= extra.size()) {
        size_t comma = extra.find(',', start);
        std::string entry = extra.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!entry.empty()) ids.push_back(entry);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }

    // The starting value must be in place before the loop, since ApplyModifier multiplies it: on
    // mobile, slower projectiles give 0.85 * 0.7 = 0.595, elsewhere 0.7.
    s.modifiers.enemy_projectile_speed_factor = s.mobile ? 0.85f : 1.0f;
    // The order is equipped, passed in, then collectibles. Duplicates are kept, so an id from two
    // sources is applied twice.
    for (const std::string& id : ids) {
        if (id.empty()) continue;
        loadout.enhancements.push_back(id);
        // An id the catalogue lacks stays in the loadout's list but modifies nothing.
        if (EnhancementManager::FindEnhancement(id.c_str()))
            ApplyModifier(id.c_str(), &loadout, &s.modifiers);
        else
            VQ_Log(1, "The loadout's enhancement '%s' is not in the enhancement catalogue.", id.c_str());
    }
    if (AIPlayerManager::IsEnabled() && !AIPlayerManager::IsHumanParity()) loadout.hacking_tool = true;
    s.loadout = loadout;
}

// Changes the progression state only; the current loadout stays as it is until it is prepared
// again.
void UnlockEverything() {
    KvornMetaState& meta = ProgressionModule::GetMetaState();
    UnlockArray("WEAPONS", false);
    UnlockArray("ABILITIES", true);
    for (const char* group : {"WEAPON_MODS", "CYBERWARE"})
        for (int i = 0; i < meta.GetNumSlotsInGroup(group); ++i) meta.PurchaseEnhancementSlot(group, i);
    meta.UnlockAllItems();
    for (const char* feature :
         {"DIFFICULTY_1", "DIFFICULTY_2", "DIFFICULTY_3", "CyberwareLab", "Abilities", "WeaponMods"})
        meta.SetFeatureEnabled(feature, true);
}

std::string RandomizeProgress(bool listedRun) {
    KvornMetaState& meta = ProgressionModule::GetMetaState();
    // The lowest difficulty is in the list from the start, so the random index never divides by
    // zero.
    std::vector<std::string> unlocked = {"DIFFICULTY_0"};
    for (const char* name : {"DIFFICULTY_1", "DIFFICULTY_2", "DIFFICULTY_3"})
        if (meta.IsFeatureEnabled(name)) unlocked.push_back(name);
    std::string difficulty = listedRun ? "DIFFICULTY_0" : unlocked[rand() % unlocked.size()];
    AddRandomEnhancements("CYBERWARE");
    AddRandomEnhancements("WEAPON_MODS");
    EquipRandomBought("ABILITIES", true);
    return difficulty;
}

// Also draws a weapon, which RandomizeProgress leaves as equipped.
void GrantRandomItems() {
    EquipRandomBought("WEAPONS", false);
    EquipRandomBought("ABILITIES", true);
    AddRandomEnhancements("WEAPON_MODS");
    AddRandomEnhancements("CYBERWARE");
}

// Collects the group's enhancements, drops those that may not be used, shuffles the rest and puts
// them into the purchased slots, one each, so no entry lands in two slots.
void AddRandomEnhancements(const char* group) {
    if (!group) return;
    KvornMetaState& meta = ProgressionModule::GetMetaState();
    std::vector<Enhancement*> entries;
    for (int i = 0; i < EnhancementManager::GetNumberOfEnhancements(); ++i) {
        Enhancement* e = EnhancementManager::GetEnhancementByIndex(i);
        if (e && meta.FindEnhancementGroupForCategory(e->category.Get()) == group) entries.push_back(e);
    }
    bool testing = AIPlayerManager::IsEnabled();
    for (size_t i = 0; i < entries.size();) {
        const char* id = entries[i]->GetId();
        bool drop = !meta.IsEnhancementPurchased(id) ||
                    (testing && (strcmp(id, "REFLEX_BOOSTER") == 0 || strcmp(id, "GIANT") == 0));
        if (drop) {
            // The last entry fills the gap and the index stays put, because the entry moved here
            // has not been tested yet. The lost order does not matter, as the list is shuffled
            // below.
            entries[i] = entries.back();
            entries.pop_back();
        } else {
            ++i;
        }
    }
    int count = (int)entries.size();
    // Returns before the modulo below could divide by zero; the slots keep what they hold.
    if (count == 0) return;
    for (int j = 0; j < count; ++j) std::swap(entries[j], entries[rand() % count]);
    // With three slots and two entries only the first two slots are visited, and the third keeps
    // its content. A slot not purchased is passed over together with the entry of the same index.
    int slots = std::min(meta.GetNumSlotsInGroup(group), count);
    for (int i = 0; i < slots; ++i)
        if (meta.IsSlotPurchased(group, i)) meta.SetSlotEnhancement(group, i, entries[i]->GetId());
}

void PlayMetagameSound(const char* name) {
    // With a sink set, the sound is neither looked up nor played.
    if (g_sound_sink) {
        g_sound_sink(name);
        return;
    }
    vq_sound_t* sound = VQ_Audio_GetSound(name);
    if (sound) AudioManager::PlaySound(sound, 1.0f, 0.0f, 1.0f);
}

void UnlockAchievement(const char* id) { g_achievement_sink(id); }

void SetAchievementSink(void (*unlock)(const char* id)) {
    // Null restores the default, so UnlockAchievement can call through the pointer without a test.
    // The sound sink may be null instead, because PlayMetagameSound checks it.
    g_achievement_sink = unlock ? unlock : AchievementManager::UnlockAchievement;
}
void SetSoundSink(void (*play)(const char* name)) { g_sound_sink = play; }

}  // namespace KvornGame
