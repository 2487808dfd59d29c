// Loot boxes (the shipped ones too), hacker boxes, cash machines, autodocs, upgrade stations and
// unlock boxes on a combat stage, stepped by hand at 1/32 s: what a use opens, pays, heals or hands
// out, what the world above hears of it, and how the glow, waves, lights and animation follow.
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "../support/MissionRulesDouble.h"
#include "../actors/FakeEnhancementService.h"
#include "HumanoidTestSupport.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/CombatServices.h"
#include "actors/LogicComponent.h"
#include "actors/SkinnedActorStates.h"
#include "ai/ActorAILogicDevices.h"
#include "ai/ActorAILootable.h"
#include "ai/BehaviourAIs.h"
#include "ai/DeviceServices.h"
#include "audio/vq_sound.h"
#include "core/Console.h"
#include "core/vq_api.h"
#include "render/Skeleton.h"
#include "stage/KeyValueStore.h"
#include "stage/ParticleSystem.h"
#include "stage/Stage.h"
#include "stage/StageLightingGrid.h"
#include "stage/WorldServices.h"

namespace {

// 1/32 has an exact binary float value, so adding steps up brings no rounding: 16 steps are
// exactly 0.5 s, 32 exactly 1 s and 48 exactly 1.5 s. The step numbers the tests expect rest on
// this.
const float kDt = 1.0f / 32.0f;
const float kPi = 3.14159265358979f;

// What the containers told the world above them.
struct Calls {
    std::vector<std::string> commands;  // "serial:name:value" received by recorder actors
    // IsPlayer answers from this set, so an actor counts as a player only after Player() has put
    // it in; link targets made from the same type stay outside.
    std::set<Actor*> players;
    // One answer for whoever asks, false at first: a test that needs the hacking ability has to
    // switch it on before the use.
    bool ability = false;
    bool autoTestWithoutFlag = false;
    std::vector<Actor*> controlsGiven;
    int weaponContainers = 0;
    // Filled by RecordingLoot, so an entry proves that the opening went through the loot service,
    // not just that the container was marked used.
    std::vector<std::pair<Actor*, Actor*>> opened;  // the loot manager's container, opener
    std::vector<Actor*> dropped;
    std::vector<Actor*> missionHeard;
    std::vector<std::string> statistics;
    std::vector<float> heals;
    std::vector<std::string> effects;  // "name@angle"
    std::vector<std::string> sounds;
    float autodocAnswer = NAN;  // the enhancements' autodoc answer; NaN passes the amount through
};
// The hooks below are plain functions without a context argument, so they reach the running test's
// record through this pointer. SetUp points it at the fixture's member and TearDown clears it;
// most of the doubles use it unchecked and must not be called outside that span.
Calls* s_calls = nullptr;

}  // namespace

// The mission rules are not part of these tests: the container's news is recorded instead.
namespace {
// Checks the pointer because this hook is put in place before the first test starts and is not
// taken out by the fixture, so it can be called while no Lootables test is running.
void RecordLootableOpened(Actor* lootable) {
    if (s_calls) s_calls->missionHeard.push_back(lootable);
}
// The comma expression does the assignment during static initialisation and yields true; the
// constant exists just to give that assignment a place to run.
const bool s_recordsLootables = (MissionRulesDouble::Table().OnLootableOpened = RecordLootableOpened, true);
}  // namespace

namespace {

// Behaviour of the t-gun actors, which play both the users and the link targets. It holds nothing
// per actor itself, so one registered object serves them all, and the serial number in each record
// tells the receivers apart.
class RecorderAI : public ActorAI {
public:
    RecorderAI() : ActorAI("LootRecorder") {}
    // The players' combat state (their stat points and invulnerability).
    void CreateState(Actor* actor) override {
        // An earlier state is deleted first, so creating twice leaves one state and no leak.
        delete actor->aiState;
        actor->aiState = new CindervaleAIState();
    }
    void DestroyState(Actor* actor) override {
        delete actor->aiState;
        // Cleared after the delete, so a second destroy, or a later create, deletes a null
        // pointer, which does nothing.
        actor->aiState = nullptr;
    }
    void OnCommand(Actor* actor, const char* name, const char* value) override {
        // A null value is written as an empty text, since building a std::string from null is
        // undefined. A hack sent to actor 12 with value 0 reads "12:hack:0".
        s_calls->commands.push_back(std::to_string(actor->serial_number) + ":" + name + ":" + (value ? value : ""));
    }
};

class RecordingLoot : public LootService {
public:
    void OnActorKilled(Actor*, const ActorHandle*) override {}
    void DropLoot(Actor* actor) override { s_calls->dropped.push_back(actor); }
    void OnLootableOpened(Actor* container, Actor* opener) override {
        s_calls->opened.push_back({container, opener});
        // As the loot manager does.
        if (LootableState* s = ActorAIState::AsLootableState(container->aiState)) s->looted = 1;
    }
    void DropItemTowardsPlayer(Actor*, ActorType*, int) override {}
};

class GamblingEnhancements : public FakeEnhancementService {
public:
    float ApplyAutodocHealing(Actor*, float amount) override {
        // NaN marks "no answer set", which leaves 0 and negative amounts free as real answers. It
        // needs isnan, because NaN compares unequal even to itself.
        return std::isnan(s_calls->autodocAnswer) ? amount : s_calls->autodocAnswer;
    }
};

class LootGame : public HumanoidTestGame {
public:
    void ChangeStatistic(const char* name, int32_t delta) override {
        // Name and change are joined, so one use of a hacker box is recorded as
        // "USED_hacker-box.xml:1" and a wrong amount fails the same comparison as a wrong name.
        s_calls->statistics.push_back(std::string(name) + ":" + std::to_string(delta));
    }
};

// The table doubles as the store of effect handles: the address of an element is handed out as the
// effect. It must therefore stay static and keep its order while a handle is in use.
const char* const kEffectNames[] = {"effects/unlock-effect.xml", "effects/energy-wave-green.xml",
                                    "effects/energy-wave-yellow.xml", "effects/weapon-upgrade.xml"};
// Returns the address of the matching table element dressed up as an effect pointer;
// RecordingEffectName casts it back and reads the name. Nothing may look inside the pointer as a
// real ParticleEffect.
ParticleEffect* RecordingGetEffect(const char* name) {
    // The loop variable has to be a reference. A copy would have an address of its own that dies
    // with the iteration, and the handle would dangle.
    for (const char* const& known : kEffectNames)
        if (name && strcmp(name, known) == 0) return reinterpret_cast<ParticleEffect*>(const_cast<char**>(&known));
    return nullptr;
}
const char* RecordingEffectName(const ParticleEffect* effect) {
    // Undoes the cast made in RecordingGetEffect, so it accepts handles from there or null and no
    // others.
    return effect ? *reinterpret_cast<const char* const*>(effect) : nullptr;
}
// Turns the spawn's quaternion back into a heading, with w at index 0 and z at index 3. A heading
// of 0.5 is stored as cos 0.25 and sin 0.25; atan2 gives 0.25 and doubling restores 0.5. The
// effect must be a handle from the table, as its name is used unchecked.
void RecordingSpawn(ParticleEffect* effect, const ParticleEffectSpawnParameters* record) {
    // Only turns about z are made here: the heading is 2 atan2(z, w).
    float angle = 2.0f * atan2f(record->rotation[3], record->rotation[0]);
    char text[32];
    // Four decimals hide the last-digit rounding of the trip through the quaternion, so the tests
    // can compare whole strings.
    snprintf(text, sizeof text, "@%.4f", (double)angle);
    s_calls->effects.push_back(std::string(RecordingEffectName(effect)) + text);
}

// Sounds by name without an audio service: each a record of its own, kept for the run.
vq_sound_t* FakeSound(const char* name) {
    // Static, so a sound pointer kept by an actor type stays valid from one test to the next.
    // There is room for 16 different names; a further one gets null.
    static std::string names[16];
    static vq_sound_t sounds[16];
    for (int i = 0; i < 16; ++i) {
        if (names[i] == name) return &sounds[i];
        // Slots fill from the front and are not freed, so the first empty one proves that the name
        // is not held yet and is the place to add it.
        if (names[i].empty()) {
            names[i] = name;
            sounds[i] = vq_sound_t{};
            // Points into the static string, which is not changed once its slot is taken, so the
            // pointer stays good for the run. The cast is there because the field is not const.
            sounds[i].name = const_cast<char*>(names[i].c_str());
            return &sounds[i];
        }
    }
    return nullptr;
}
const char* FakeSoundName(const vq_sound_t* sound) { return sound ? sound->name : nullptr; }

// Records the stage's sounds; actor types still read their attributes as without a listener.
struct SoundRecorder : MirefallowListener {
    // The leading :: matters: without it the name would find this member again and the call would
    // recurse without end.
    void ReadActorCustomData(ActorType* type, DMDatabase* database) override { ::ReadActorCustomData(type, database); }
    void FreeActorCustomData(ActorType* type) override { ::FreeActorCustomData(type); }
    void OnStageSoundPlayed(Stage*, vq_sound_t* sound, const float*, Actor*, float) override {
        // A missing sound or one without a name is kept as "?", so the call still shows up in the
        // list instead of vanishing.
        s_calls->sounds.push_back(sound && sound->name ? sound->name : "?");
    }
};

bool IsPlayer(Actor* actor) { return s_calls->players.count(actor) > 0; }
bool HasAbility(Actor*) { return s_calls->ability; }
void GiveControl(Actor* player) { s_calls->controlsGiven.push_back(player); }
void CountContainer() { ++s_calls->weaponContainers; }
bool AutoTest() { return s_calls->autoTestWithoutFlag; }
// As the player record heals: capped at the maximum; a negative amount hurts.
void Heal(Actor* actor, float amount) {
    s_calls->heals.push_back(amount);
    // Only the upper end is limited here: 50 plus 25 under a maximum of 100 gives 75, while 5
    // minus 10 would give -5. The floor of 1 that the autodoc tests expect therefore has to be
    // applied before this hook is called.
    actor->hitPoints = fminf(actor->hitPoints + amount, actor->parameters.hit_points);
}

class Lootables : public HumanoidWorld {
protected:
    // Builds the base world first, then sets the record pointer before installing the doubles that
    // write through it. Globals that other tests share are saved here and put back in TearDown.
    void SetUp() override {
        HumanoidWorld::SetUp();
        s_calls = &calls;
        g_cindervale_game = &lootGame;
        // The registry outlives the fixture, so the behaviour is registered by the first test and
        // found by the later ones; without the check each test would register another.
        if (!ActorAI::FindByName("LootRecorder")) ActorAI::Register(new RecorderAI());
        DeviceServices services;
        services.IsPlayer = IsPlayer;
        services.HasHackingTool = HasAbility;
        services.GivePlayerControl = GiveControl;
        services.CountWeaponContainerOpened = CountContainer;
        services.IsAutoTestRunWithoutFlag = AutoTest;
        DeviceServices::Install(&services);
        savedLoot = g_loot_service;
        g_loot_service = &loot;
        CindervaleGameServices::SetPlayerHealHook(Heal);
        WorldResourceHooks hooks{};
        hooks.get_sound = FakeSound;
        hooks.sound_name = FakeSoundName;
        World_SetResourceHooks(&hooks);
        ActorType::InstallResourceHooks();
        // Reset before filling, so operations the tests do not replace hold their defaults and not
        // leftovers.
        ops = ParticleSubsystem{};
        ops.get_effect = RecordingGetEffect;
        ops.effect_name = RecordingEffectName;
        ops.spawn = RecordingSpawn;
        World_SetParticleSubsystem(&ops);
        savedListener = g_mirefallow_listener;
        g_mirefallow_listener = &listener;

        // These pieces are shared by the types below so that they differ just in what a test is
        // about: the same body, 100 hit points and, but for t-gun, the same behaviour.
        const std::string box = "type=\"CYLINDER\" cylinder_radius=\"15\" cylinder_min_z=\"-40\" cylinder_max_z=\"0\"";
        const std::string prop = "renderer=\"Default\" friend_group=\"ENVIRONMENT\" hit_points=\"100\"";
        const std::string loot = "ai=\"Lootable\" " + prop;
        // Carries no interaction_type, so this box runs on whatever the attribute defaults to.
        WriteType("actors/hacker-box.xml", loot, box, "sound=\"sfx/t-box\"");
        WriteType("actors/t-crate.xml", loot, box, "interaction_type=\"box\"");
        // The file name repeats the folder's word on purpose, for the statistic that may drop only
        // the first one.
        WriteType("actors/test/actors-vault.xml", loot, box, "interaction_type=\"box\"");
        WriteType("actors/t-atm.xml", loot, box,
                  "interaction_type=\"atm\" sound=\"sfx/t-atm\" sound_open=\"sfx/t-open\" collectible_value=\"0\"");
        WriteType("actors/t-autodoc.xml", loot, box,
                  "interaction_type=\"autodoc\" sound=\"sfx/t-heal\" collectible_value=\"0\"");
        WriteType("actors/t-upgrade.xml", loot, box,
                  "interaction_type=\"weapon_upgrade\" weapon_upgrade=\"damage\" sound=\"sfx/t-upgrade\"");
        WriteType("actors/t-unlock.xml", loot, box, "interaction_type=\"unlock_box\" pulsating_glow_frequency=\"0.2\"");
        WriteType("actors/t-locked.xml", loot, box, "interaction_type=\"box\" hacker_required=\"1\"");
        WriteType("actors/t-other.xml", loot, box, "interaction_type=\"elevator\"");
        WriteType("actors/t-gun.xml", "ai=\"LootRecorder\" " + prop, box);
        // 1.5 s is 48 steps, which is where the unlock box test expects its lights to go.
        opening.duration = 1.5f;
    }
    void TearDown() override {
        // The types can outlast this fixture while the animation is one of its members, so the
        // pointers are cleared before it dies. This has to come before the base teardown, while
        // the types surely still exist; a type listed twice is simply cleared twice.
        for (ActorType* type : animated) type->rendererData.walk_forward_animation = nullptr;
        g_mirefallow_listener = savedListener;
        World_SetParticleSubsystem(nullptr);
        World_SetResourceHooks(nullptr);
        ActorType::InstallResourceHooks();
        CindervaleGameServices::SetPlayerHealHook(nullptr);
        g_loot_service = savedLoot;
        DeviceServices::Install(nullptr);
        HumanoidWorld::TearDown();
        // Goes last, so that a recorder actor reached while the base world is taken down still
        // finds the record.
        s_calls = nullptr;
    }
    // Also moves the stage's sound listener to the new actor, so the last one placed decides where
    // sounds are heard from. It uses EXPECT because ASSERT cannot return from a function with a
    // result; on failure the caller gets null.
    Actor* Place(const std::string& type, float x = 200.0f, float y = 200.0f, float angle = 0.0f) {
        Actor* a = Spawn(type, x, y, angle);
        EXPECT_NE(a, nullptr) << type;
        if (a) a->GetWorldPosition(stage->sound_listener);
        return a;
    }
    // A container whose type has the 1.5 s opening animation.
    Actor* PlaceAnimated(const std::string& type) {
        Actor* a = Place(type);
        if (a && a->type) {
            // The animation belongs to the type, so other actors of that type get it too. That is
            // why the type is remembered for TearDown.
            a->type->rendererData.walk_forward_animation = &opening;
            animated.push_back(a->type);
        }
        return a;
    }
    static void Start(Actor* actor) { actor->parameters.ai->OnGameStart(actor); }
    static void Use(Actor* actor, Actor* user) { actor->parameters.ai->OnUsedByActor(actor, user); }
    // Steps this one behaviour by hand and leaves the rest of the stage still, so the number of
    // calls is the actor's exact age in steps.
    static void Tick(Actor* actor) { actor->parameters.ai->Update(actor, &actor->controls, kDt); }
    static void Command(Actor* actor, const char* name, const char* value) {
        actor->parameters.ai->OnCommand(actor, name, value);
    }
    static LootableState* State(Actor* a) { return ActorAIState::AsLootableState(a->aiState); }
    static void Link(Actor* from, const char* key, Actor* to) { from->key_values->SetStageObjectReference(key, to); }
    static void ExpectGlow(Actor* a, float v) {
        const float* c = a->modelInstance.add_colour;
        EXPECT_FLOAT_EQ(c[0], v);
        EXPECT_FLOAT_EQ(c[1], v);
        EXPECT_FLOAT_EQ(c[2], v);
        // The fourth component is expected to stay 1 even when the glow is out; dark means that
        // the three colours are 0.
        EXPECT_FLOAT_EQ(c[3], 1.0f);
    }
    static bool GlowInRange(Actor* a) {
        const float* c = a->modelInstance.add_colour;
        // Written as a negated range check so that NaN fails as well: both comparisons with NaN
        // are false. A plain "below 0 or above 1" would let it pass.
        for (int i = 0; i < 4; ++i)
            if (!(c[i] >= 0.0f && c[i] <= 1.0f)) return false;
        return true;
    }
    // Each call places a further player, so a test can have several at once.
    Actor* Player(float x = 100.0f, float y = 100.0f) {
        Actor* p = Place("actors/t-gun.xml", x, y);
        calls.players.insert(p);
        return p;
    }
    int Count(const std::vector<std::string>& list, const std::string& entry) const {
        int n = 0;
        for (const std::string& s : list) n += s == entry ? 1 : 0;
        return n;
    }
    int CountPrefix(const std::vector<std::string>& list, const std::string& prefix) const {
        int n = 0;
        // compare looks at no more than the prefix's length and copes with entries shorter than
        // it, which simply do not match.
        for (const std::string& s : list) n += s.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
        return n;
    }
    std::string Serial(Actor* a) const { return std::to_string(a->serial_number); }

    // The test framework builds a new fixture object for each test, so the record starts empty
    // without being reset.
    Calls calls;
    LootGame lootGame;
    RecordingLoot loot;
    LootService* savedLoot = nullptr;
    GamblingEnhancements enhancements;
    ParticleSubsystem ops;
    SoundRecorder listener;
    MirefallowListener* savedListener = nullptr;
    SkeletonAnimation opening;
    std::vector<ActorType*> animated;
};

TEST_F(Lootables, TheFactoryMakesTheLootableBehaviourWithItsFlagsAndParameters) {
    ActorAI* ai = CreateBehaviourAI("Lootable");
    ASSERT_NE(dynamic_cast<ActorAILootable*>(ai), nullptr);
    delete ai;
    Actor* box = Place("actors/t-crate.xml");
    // The permanent flag is masked out and may be either way; the remaining bits must match
    // exactly, so an extra flag fails as surely as a missing one.
    EXPECT_EQ(box->flags & ~(uint32_t)ACTOR_FLAG_PERMAMENT, 0x48012u);
    ASSERT_NE(State(box), nullptr);
    EXPECT_NE(AsLootableAnimationState(box->aiState), nullptr);
    EXPECT_TRUE(box->key_values->Find("unlimited_use"));
    EXPECT_TRUE(box->key_values->Find("indestructible"));
    // Both parameters are set between placing and starting, because their effect is looked for
    // after the game start has run.
    box->key_values->SetBoolean("indestructible", true);
    box->key_values->SetBoolean("unlimited_use", true);
    Start(box);
    EXPECT_TRUE(box->flags & ACTOR_FLAG_INDESTRUCTIBLE);
    EXPECT_EQ(State(box)->unlimitedUse, 1);
    EXPECT_FLOAT_EQ(AsLootableAnimationState(box->aiState)->closeTime, 10000.0f);
}

TEST_F(Lootables, AHackerBoxIsCountedOpensOnceAndCountsEveryUseInTheProfile) {
    Actor* hero = Player();
    Actor* link = Place("actors/t-gun.xml", 300.0f, 300.0f);
    Actor* gone = Place("actors/t-gun.xml", 320.0f, 300.0f);
    Actor* box = Place("actors/hacker-box.xml");
    Link(box, "link_a", link);
    Link(box, "link_b", gone);
    Start(box);
    LevelStatistics* stats = CindervaleGameServices::GetLevelStatistics();
    EXPECT_EQ(stats->lootablesInStage, 1);
    // Deleted after the start, when the box may already have gathered its links. The use must then
    // reach the remaining link and pass over the dead one, which is why a single command is
    // expected below.
    stage->DeleteStageObject(gone);

    Use(box, hero);
    EXPECT_EQ(stats->lootablesOpened, 1);
    EXPECT_EQ(calls.commands, std::vector<std::string>{Serial(link) + ":hack:0"});
    ASSERT_EQ(calls.opened.size(), 1u);
    EXPECT_EQ(calls.opened[0].first, box);
    EXPECT_EQ(calls.opened[0].second, hero);
    EXPECT_EQ(calls.missionHeard, std::vector<Actor*>{box});
    EXPECT_EQ(calls.statistics, std::vector<std::string>{"USED_hacker-box.xml:1"});
    EXPECT_TRUE(State(box)->looted);

    // On a used box the second use changes one thing, the use statistic. The openings, the link
    // command and the mission news stay at one.
    Use(box, hero);
    EXPECT_EQ(stats->lootablesOpened, 1);
    EXPECT_EQ(calls.commands.size(), 1u);
    EXPECT_EQ(calls.opened.size(), 1u);
    EXPECT_EQ(calls.missionHeard.size(), 1u);
    EXPECT_EQ(Count(calls.statistics, "USED_hacker-box.xml:1"), 2);
}

// The shipped boxes a player loots: each counts for the looter, opens once through the loot manager
// (its loot table is named after its file) and tells the mission rules.
TEST_F(Lootables, TheShippedBoxesAreCountedAndOpenOnceThroughTheLootManager) {
    Actor* hero = Player();
    LevelStatistics* stats = CindervaleGameServices::GetLevelStatistics();
    int opened = 0;
    for (const char* type : {"actors/box-closed.xml", "actors/premium-box.xml", "actors/hacker-box.xml"}) {
        SCOPED_TRACE(type);
        Actor* box = Place(type);
        ASSERT_NE(State(box), nullptr) << "no lootable behaviour";
        // Read afresh for each box because the count runs on through the loop; the check is on the
        // increase by one.
        const int before = stats->lootablesInStage;
        Start(box);
        EXPECT_EQ(stats->lootablesInStage, before + 1);
        Use(box, hero);
        Use(box, hero);
        // The expected count rises by one per box although the box was used twice, so a second
        // opening would show here.
        EXPECT_EQ(stats->lootablesOpened, ++opened);
        ASSERT_EQ(calls.opened.size(), (size_t)opened);
        EXPECT_EQ(calls.opened.back().first, box);
        EXPECT_EQ(calls.missionHeard.back(), box);
        EXPECT_TRUE(State(box)->looted);
    }
}

TEST_F(Lootables, AnAutomaticTestWithoutItsFlagWritesNoUseStatistic) {
    calls.autoTestWithoutFlag = true;
    Actor* hero = Player();
    Actor* box = Place("actors/hacker-box.xml");
    Start(box);
    Use(box, hero);
    EXPECT_TRUE(calls.statistics.empty());
    // The flag silences the statistic alone; the box still opens.
    EXPECT_EQ(calls.opened.size(), 1u);
}

// Only the first "actors" goes: a type file whose own name holds the word keeps it.
TEST_F(Lootables, TheUseStatisticDropsOnlyTheFirstActorsFolder) {
    // In "actors/test/atm.xml" the first "actors" goes and leaves "/test/atm.xml"; with its
    // slashes as underscores behind USED that reads "USED_test_atm.xml". The underscore after USED
    // thus stems from a slash, and an empty type gives the bare "USED".
    struct Case {
        const char* type;
        const char* statistic;
    } cases[] = {
        {"actors/hacker-box.xml", "USED_hacker-box.xml"},
        {"actors/test/atm.xml", "USED_test_atm.xml"},
        {"actors/test/actors-vault.xml", "USED_test_actors-vault.xml"},
        {"", "USED"},
    };
    for (const Case& c : cases) {
        char name[128];
        ActorAILootable::StatisticName(c.type, name, (int)sizeof name);
        EXPECT_STREQ(name, c.statistic) << c.type;
    }
    Actor* hero = Player();
    Actor* vault = Place("actors/test/actors-vault.xml");
    Start(vault);
    Use(vault, hero);
    EXPECT_EQ(calls.statistics, std::vector<std::string>{"USED_test_actors-vault.xml:1"});
}

TEST_F(Lootables, ACrateNeedingTheHackingAbilityIgnoresPlayersWithoutIt) {
    Actor* hero = Player();
    Actor* crate = Place("actors/t-locked.xml");
    Start(crate);
    Use(crate, hero);
    EXPECT_TRUE(calls.opened.empty());
    EXPECT_TRUE(calls.statistics.empty());
    // The same crate is tried again, which shows that the refused use did not spend it.
    calls.ability = true;
    Use(crate, hero);
    EXPECT_EQ(calls.opened.size(), 1u);
}

TEST_F(Lootables, ACashMachineAnswersAPlayerWithoutTheAbilityAndIsUsedUp) {
    Actor* hero = Player();
    Actor* atm = Place("actors/t-atm.xml");
    Start(atm);
    Use(atm, hero);
    EXPECT_TRUE(State(atm)->looted);
    // The machine may pick either response, so the two counts are added: exactly one of them must
    // have played.
    EXPECT_EQ(Count(calls.sounds, "sfx/ui_speech/atm_response_1") + Count(calls.sounds, "sfx/ui_speech/atm_response_2"),
              1);
    // 64 steps are 2 s, well past the 33 steps a payout takes, so a late payout would be caught.
    for (int i = 0; i < 64; ++i) Tick(atm);
    EXPECT_TRUE(calls.opened.empty());
    EXPECT_FALSE(State(atm)->user.Get());
}

TEST_F(Lootables, ACashMachinePaysAHackerAtUpdate33AndIgnoresASecondPlayer) {
    calls.ability = true;
    Actor* hero = Player();
    Actor* other = Player(150.0f, 100.0f);
    Actor* atm = Place("actors/t-atm.xml");
    Start(atm);
    Use(atm, hero);
    EXPECT_EQ(Count(calls.sounds, "sfx/t-atm"), 1);
    EXPECT_EQ(State(atm)->user.Get(), hero);
    EXPECT_FALSE(State(atm)->closing);
    // A second player during the hack must neither take the first one's place nor restart
    // anything.
    Use(atm, other);
    EXPECT_EQ(State(atm)->user.Get(), hero);
    // 32 steps make exactly 1 s and still pay nothing; the payout comes with step 33, at 1.03125
    // s. A time limit tested with "reached" instead of "passed" would pay one step early and fail
    // here.
    for (int i = 0; i < 32; ++i) Tick(atm);
    EXPECT_TRUE(calls.opened.empty());
    Tick(atm);
    ASSERT_EQ(calls.opened.size(), 1u);
    EXPECT_EQ(calls.opened[0].second, hero);
    // The player is told with the machine's serial number as the value, so it can tell which
    // machine has finished.
    EXPECT_EQ(calls.commands, std::vector<std::string>{Serial(hero) + ":hacking_finished:" + Serial(atm)});
    ExpectGlow(atm, 0.0f);
    EXPECT_TRUE(State(atm)->looted);
    EXPECT_TRUE(State(atm)->closing);
    EXPECT_FALSE(State(atm)->user.Get());
    EXPECT_FLOAT_EQ(State(atm)->progress, 0.0f);
}

TEST_F(Lootables, AClearBeforeThePayoutPaysNothing) {
    calls.ability = true;
    Actor* hero = Player();
    Actor* atm = Place("actors/t-atm.xml");
    Start(atm);
    Use(atm, hero);
    // 20 steps are 0.625 s, so the clear arrives in the middle of the hack. The 64 steps after it
    // would be enough for a whole payout if the progress were still running.
    for (int i = 0; i < 20; ++i) Tick(atm);
    Command(atm, "clear", "0");
    for (int i = 0; i < 64; ++i) Tick(atm);
    EXPECT_TRUE(calls.opened.empty());
    EXPECT_TRUE(calls.commands.empty());
    EXPECT_FALSE(State(atm)->looted);
    EXPECT_FLOAT_EQ(State(atm)->progress, 0.0f);
}

TEST_F(Lootables, LootedMarksTheContainerUsedAndPlaysItsOpeningSoundOnce) {
    calls.ability = true;
    Actor* hero = Player();
    Actor* atm = Place("actors/t-atm.xml");
    Start(atm);
    Use(atm, hero);
    Command(atm, "looted", "1");
    EXPECT_TRUE(State(atm)->looted);
    ExpectGlow(atm, 0.0f);
    EXPECT_TRUE(State(atm)->closing);
    EXPECT_EQ(Count(calls.sounds, "sfx/t-open"), 1);
}

TEST_F(Lootables, AnAutodocHealsTheMissingHealthOnlyWhenSomethingIsMissing) {
    Actor* hero = Player();
    hero->parameters.hit_points = 100.0f;
    hero->hitPoints = 100.0f;
    Actor* doc = Place("actors/t-autodoc.xml");
    Start(doc);
    Use(doc, hero);
    // A refused use at full health must leave the autodoc unspent, or the second use below could
    // not heal.
    EXPECT_FALSE(State(doc)->looted);
    EXPECT_TRUE(calls.heals.empty());
    hero->hitPoints = 50.0f;
    Use(doc, hero);
    EXPECT_TRUE(State(doc)->looted);
    EXPECT_EQ(calls.heals, std::vector<float>{25.0f});
    EXPECT_FLOAT_EQ(hero->hitPoints, 75.0f);
    EXPECT_EQ(Count(calls.sounds, "sfx/t-heal"), 1);
}

// collectible_value as given, not a number (0: the quarter, one report), huge (capped at the
// maximum) and negative (a loss that stops at 1).
TEST_F(Lootables, AnAutodocsValueIsReadSafely) {
    // The value is a share of the maximum of 100, not of what is missing: 0.5 at 20 health adds 50
    // and gives 70. With -1 the sum would be -50 and is held at 1; with 1e30 it stops at 100.
    struct Case {
        float value;
        float health;
        float after;
    } cases[] = {
        {0.0f, 50.0f, 75.0f}, {0.5f, 20.0f, 70.0f}, {NAN, 50.0f, 75.0f}, {1e30f, 10.0f, 100.0f}, {-1.0f, 50.0f, 1.0f},
    };
    const int reports = CountLogLines("collectible_value that is no number");
    for (const Case& c : cases) {
        Actor* hero = Player();
        hero->parameters.hit_points = 100.0f;
        hero->hitPoints = c.health;
        Actor* doc = Place("actors/t-autodoc.xml");
        Start(doc);
        CindervaleActorAttributesData::Of(doc)->collectible_value = c.value;
        Use(doc, hero);
        EXPECT_FLOAT_EQ(hero->hitPoints, c.after) << c.value;
        EXPECT_TRUE(GlowInRange(doc));
        // Set back to 0 so that the extreme value does not stay behind in the attributes.
        CindervaleActorAttributesData::Of(doc)->collectible_value = 0.0f;
    }
    // Compared with the count from before the loop, and with "at most", because the single report
    // may already have been written earlier in the same run.
    EXPECT_LE(CountLogLines("collectible_value that is no number"), reports + 1);
}

// The gambler's loss of a tenth of the maximum never leaves a living hero below 1.
TEST_F(Lootables, AnAutodocsLossNeverTakesAHeroBelowOne) {
    // 50 minus 10 is 40, while 5 minus 10 would be -5 and stops at 1. The last case shows that the
    // floor is not a gift: a hero at 0.5 stays there and is not raised to 1.
    struct Case {
        float health;
        float after;
    } cases[] = {{50.0f, 40.0f}, {5.0f, 1.0f}, {1.0f, 1.0f}, {0.5f, 0.5f}};
    calls.autodocAnswer = -10.0f;
    for (const Case& c : cases) {
        Actor* hero = Player();
        hero->parameters.hit_points = 100.0f;
        hero->hitPoints = c.health;
        Actor* doc = Place("actors/t-autodoc.xml");
        Start(doc);
        Use(doc, hero);
        EXPECT_FLOAT_EQ(hero->hitPoints, c.after) << c.health;
    }
}

TEST_F(Lootables, AnUpgradeStationHandsOutOnePointOfItsKindAndTurnsItsEffect) {
    Actor* hero = Player();
    Actor* station = Place("actors/t-upgrade.xml", 200.0f, 200.0f, 0.5f);
    Start(station);
    Use(station, hero);
    CindervaleAIState* s = hero->GetCindervaleState();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->statPoints.points[StatPoints::DAMAGE], 1);
    // Together with the line above this shows that no other kind of point rose.
    EXPECT_EQ(s->statPoints.Sum(), 1);
    EXPECT_TRUE(State(station)->looted);
    EXPECT_EQ(calls.weaponContainers, 1);
    EXPECT_EQ(AsLootableAnimationState(station->aiState)->reaction, 1);
    EXPECT_EQ(Count(calls.sounds, "sfx/t-upgrade"), 1);
    char expected[64];
    // The effect is turned to a quarter circle minus the station's angle: 1.5708 - 0.5 gives
    // "@1.0708". It is formatted as in RecordingSpawn, so the strings can be equal.
    snprintf(expected, sizeof expected, "effects/weapon-upgrade.xml@%.4f", (double)(kPi / 2.0f - 0.5f));
    EXPECT_EQ(calls.effects, std::vector<std::string>{expected});
    Use(station, hero);
    EXPECT_EQ(s->statPoints.Sum(), 1);
}

TEST_F(Lootables, AFreshUnlockBoxSendsWavesEveryHalfSecondGreenOrYellow) {
    struct Case {
        const char* special;  // null: no parameter
        const char* wave;
    } cases[] = {{nullptr, "effects/energy-wave-green.xml"},
                 {"", "effects/energy-wave-green.xml"},
                 {"x", "effects/energy-wave-yellow.xml"}};
    for (const Case& c : cases) {
        // Cleared for each case, as the count at the end covers the whole list. Boxes of earlier
        // cases are no longer stepped and send nothing.
        calls.effects.clear();
        Actor* unlock = Place("actors/t-unlock.xml");
        if (c.special) unlock->key_values->SetString("special_unlock", c.special);
        Start(unlock);
        std::vector<int> at;
        for (int i = 1; i <= 64; ++i) {
            size_t before = calls.effects.size();
            Tick(unlock);
            // Notes the step at which the list grew, so the rhythm is checked and not just the
            // total: half a second is 16 steps, which puts four waves into 64.
            if (calls.effects.size() > before) at.push_back(i);
            EXPECT_TRUE(GlowInRange(unlock));
        }
        // An empty special_unlock must count the same as none at all.
        EXPECT_EQ(at, (std::vector<int>{16, 32, 48, 64})) << (c.special ? c.special : "(none)");
        EXPECT_EQ(CountPrefix(calls.effects, c.wave), 4);
    }
}

// The lights go and the stage is relit once, on the step the opening animation ends.
TEST_F(Lootables, AnOpenedUnlockBoxLosesItsLightsOnceWhenItsAnimationEnds) {
    Actor* hero = Player();
    Actor* unlock = PlaceAnimated("actors/t-unlock.xml");
    const float colour[4] = {1, 1, 1, 1};
    StageLight* light = stage->CreateLight(0, colour, 200.0f, 200.0f, -20.0f);
    ASSERT_NE(light, nullptr);
    light->SetParent(unlock);
    StageObjectHandle lightHandle;
    // A handle is used because the light is going to be deleted: Get then gives null, where the
    // raw pointer would dangle.
    lightHandle.Set(light);
    Start(unlock);
    Tick(unlock);
    Use(unlock, hero);
    EXPECT_EQ(calls.missionHeard, std::vector<Actor*>{unlock});
    EXPECT_EQ(CountPrefix(calls.effects, "effects/unlock-effect.xml"), 1);
    EXPECT_TRUE(State(unlock)->looted);
    int lightGoneAt = 0;
    std::vector<int> relit;
    // 80 steps run 32 past the end of the animation, so a second relighting would be added to the
    // list and fail the comparison.
    for (int i = 1; i <= 80; ++i) {
        const int32_t counter = stage->lighting_grid.update_counter;
        Tick(unlock);
        if (!lightGoneAt && !lightHandle.Get()) lightGoneAt = i;
        // A changed counter means that this very step asked for new lighting.
        if (stage->lighting_grid.update_counter != counter) relit.push_back(i);
        EXPECT_TRUE(GlowInRange(unlock));
    }
    EXPECT_EQ(lightGoneAt, 48);
    EXPECT_EQ(relit, std::vector<int>{48});
    EXPECT_EQ(unlock->GetNumberOfChildren(), 0);
    ExpectGlow(unlock, 0.0f);
    // One step before the use is too short for a wave, which takes 16, so any wave in the list
    // would come from the opened box.
    EXPECT_EQ(CountPrefix(calls.effects, "effects/energy-wave"), 0);
}

TEST_F(Lootables, AContainerLootedOnAnEarlierVisitStartsUsedDarkAndOpen) {
    Actor* unlock = PlaceAnimated("actors/t-unlock.xml");
    Start(unlock);
    ActorAILootable::SetAlreadyLooted(unlock);
    EXPECT_TRUE(State(unlock)->looted);
    ExpectGlow(unlock, 0.0f);
    // Just short of the end of the 1.5 s animation, at 1.49 s, so the box stands open without
    // playing it through.
    EXPECT_FLOAT_EQ(AsLootableAnimationState(unlock->aiState)->lootedTime, 1.5f - 0.01f);
    EXPECT_FLOAT_EQ(unlock->actionTimer, 100.0f);
    Actor* crate = Place("actors/t-crate.xml");
    ActorAILootable::SetAlreadyLooted(crate);
    // This crate's type has no opening animation, so there is no end to jump to and the time is 0.
    EXPECT_FLOAT_EQ(AsLootableAnimationState(crate->aiState)->lootedTime, 0.0f);
    Start(crate);
    // The crate is marked before its start and so is not counted as something left to loot; the
    // unlock box, started before its mark, does not add to the count either.
    EXPECT_EQ(CindervaleGameServices::GetLevelStatistics()->lootablesInStage, 0);
}

TEST_F(Lootables, AUsedContainersGlowFadesAfterHalfASecond) {
    Actor* hero = Player();
    Actor* crate = Place("actors/t-crate.xml");
    Start(crate);
    // Full brightness is set by hand so that the fade starts from a known value.
    crate->modelInstance.SetAddColor(1.0f, 1.0f, 1.0f, 1.0f);
    Use(crate, hero);
    for (int i = 0; i < 16; ++i) Tick(crate);
    ExpectGlow(crate, 1.0f);
    Tick(crate);
    // The fade takes 3 per second, or 0.09375 a step, so the first step after the half second
    // leaves 0.90625. Twenty more would take it far below 0, and it must stop there.
    ExpectGlow(crate, 1.0f - 3.0f * kDt);
    for (int i = 0; i < 20; ++i) Tick(crate);
    ExpectGlow(crate, 0.0f);
}

TEST_F(Lootables, ADyingContainerInUseHandsThePlayerItsControlsBackAndDropsLoot) {
    calls.ability = true;
    Actor* hero = Player();
    // Given a value so that the 0 expected after the death shows that it was really cleared.
    hero->GetCindervaleState()->invulnerableTime = 3.0f;
    Actor* atm = Place("actors/t-atm.xml");
    Start(atm);
    Use(atm, hero);
    atm->parameters.ai->OnDeath(atm);
    EXPECT_EQ(calls.controlsGiven, std::vector<Actor*>{hero});
    EXPECT_FLOAT_EQ(hero->GetCindervaleState()->invulnerableTime, 0.0f);
    EXPECT_EQ(calls.dropped, std::vector<Actor*>{atm});
    Actor* crate = Place("actors/t-crate.xml");
    crate->parameters.ai->OnDeath(crate);
    // The crate was not in use when it died, so the machine's drop remains the only one.
    EXPECT_EQ(calls.dropped.size(), 1u);
}

// What the stage tool's trace hears: "SENDER>TARGET:NAME:VALUE", "effect SENDER NAME", "sound SENDER NAME".
std::vector<std::string>* s_traced = nullptr;
// A missing sender or target is written as serial 0. These three trace functions use s_traced
// unchecked, so it must be set for as long as they are installed.
void TraceCommand(Actor* sender, StageObject* target, const char* name, const char* value) {
    s_traced->push_back(std::to_string(sender ? sender->serial_number : 0) + ">" +
                        std::to_string(target ? target->serial_number : 0) + ":" + name + ":" + value);
}
void TraceEffect(Actor* source, const char* name, const float*) {
    s_traced->push_back("effect " + std::to_string(source->serial_number) + " " + name);
}
void TraceSound(Actor* source, const char* name, const float*, int kind) {
    s_traced->push_back("sound " + std::to_string(source->serial_number) + " " + name + " " + std::to_string(kind));
}
// The two null entries are events this trace does not listen to. The table is static because its
// address is what gets installed.
const LogicDeviceWatcher kTraceWatcher = {nullptr, TraceEffect, TraceSound, nullptr};

TEST_F(Lootables, TheStageToolsTraceHearsTheContainersCommandsEffectsAndSounds) {
    std::vector<std::string> traced;
    s_traced = &traced;
    ActorAILogicComponent::SetSignalWatcher(TraceCommand);
    SetLogicDeviceWatcher(&kTraceWatcher);
    Actor* hero = Player();
    Actor* link = Place("actors/t-gun.xml", 300.0f, 300.0f);
    Actor* box = Place("actors/hacker-box.xml");
    Actor* upgrade = Place("actors/t-upgrade.xml", 400.0f, 200.0f);
    Actor* unlock = Place("actors/t-unlock.xml", 500.0f, 200.0f);
    Actor* atm = Place("actors/t-atm.xml", 600.0f, 200.0f);
    Link(box, "link", link);
    for (Actor* a : {box, upgrade, unlock, atm}) Start(a);
    Use(box, hero);
    Use(upgrade, hero);
    // 16 steps are just enough for one wave, hence the single green wave in the expected list.
    for (int i = 0; i < 16; ++i) Tick(unlock);
    calls.ability = true;
    Use(atm, hero);
    for (int i = 0; i < 33; ++i) Tick(atm);
    ActorAILogicComponent::SetSignalWatcher(nullptr);
    SetLogicDeviceWatcher(nullptr);
    // Used after both watchers are gone, while s_traced still points at the list: a watcher left
    // behind would add an entry and fail the comparison.
    Use(unlock, hero);
    s_traced = nullptr;
    // Compared as a whole, so the order counts and so does anything extra.
    const std::vector<std::string> expected = {
        Serial(box) + ">" + Serial(link) + ":hack:0",
        "sound " + Serial(upgrade) + " sfx/t-upgrade 5",
        "effect " + Serial(upgrade) + " effects/weapon-upgrade.xml",
        "effect " + Serial(unlock) + " effects/energy-wave-green.xml",
        "sound " + Serial(atm) + " sfx/t-atm 5",
        Serial(atm) + ">" + Serial(hero) + ":hacking_finished:" + Serial(atm),
    };
    EXPECT_EQ(traced, expected);
}

TEST_F(Lootables, OtherInteractionTypesOpenThroughTheLootManager) {
    Actor* hero = Player();
    Actor* other = Place("actors/t-other.xml");
    Start(other);
    CindervaleActorAttributesData::Of(other)->interaction_type = 77;
    Use(other, hero);
    EXPECT_EQ(calls.opened.size(), 1u);
    EXPECT_EQ(calls.missionHeard.size(), 1u);
    // An opening of this kind reaches the loot service and the mission rules but is not added to
    // the looter's statistic.
    EXPECT_EQ(CindervaleGameServices::GetLevelStatistics()->lootablesOpened, 0);
}

// A thousand uses, "looted" and "clear" every frame, and users and links deleted mid-use.
TEST_F(Lootables, AbuseLeavesEveryContainerWhole) {
    // Switched on so that the containers that ask for the ability are really worked and do not
    // turn each use away.
    calls.ability = true;
    const char* types[] = {"actors/hacker-box.xml", "actors/t-atm.xml",    "actors/t-autodoc.xml",
                           "actors/t-upgrade.xml",  "actors/t-unlock.xml", "actors/t-other.xml"};
    for (const char* type : types) {
        Actor* hero = Player();
        Actor* link = Place("actors/t-gun.xml", 300.0f, 300.0f);
        Actor* container = PlaceAnimated(type);
        Link(container, "link", link);
        Start(container);
        CindervaleActorAttributesData::Of(container)->interaction_type += 0;
        for (int i = 0; i < 1000; ++i) {
            Use(container, hero);
            // Even rounds send "clear" and odd ones "looted"; rounds divisible by 3 carry "nan".
            // So round 0 is clear with nan, 1 is looted with 1 and 3 is looted with nan, which
            // covers both commands with both values.
            Command(container, i % 2 ? "looted" : "clear", i % 3 ? "1" : "nan");
            Tick(container);
            if (i == 500) stage->DeleteStageObject(link);
            if (i == 700) stage->DeleteStageObject(hero);
            ASSERT_TRUE(GlowInRange(container)) << type << " " << i;
        }
    }
    Actor* weird = Place("actors/t-other.xml");
    // Both values are put in before the start, so the start, the use and 40 steps all work with
    // them. GlowInRange also rejects NaN, so a frequency that leaked into the colour would show.
    CindervaleActorAttributesData::Of(weird)->interaction_type = -5;
    CindervaleActorAttributesData::Of(weird)->pulsating_glow_frequency = NAN;
    Start(weird);
    Use(weird, Player());
    for (int i = 0; i < 40; ++i) Tick(weird);
    EXPECT_TRUE(GlowInRange(weird));
}

}  // namespace
