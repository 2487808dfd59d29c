// Pick-ups on a combat stage, stepped by hand at 1/32 s: their flags and lifetimes, the magnet that
// draws them to their player, and what a use does with weapons, boosters, cyber upgrades and
// catalogue collectibles.
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "HumanoidTestSupport.h"
#include "actors/ActorRendererBitmaps.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/CollectibleState.h"
#include "actors/CombatServices.h"
#include "actors/EnhancementCatalogue.h"
#include "actors/HumanoidRenderer.h"
#include "actors/Weapon.h"
#include "actors/WeaponType.h"
#include "ai/ActorAICollectible.h"
#include "ai/BehaviourAIs.h"
#include "ai/DeviceServices.h"
#include "render/Skeleton.h"
#include "stage/KeyValue.h"
#include "stage/KeyValueStore.h"

namespace {

// A power of two, so added steps are exact and the update counts expected below can be exact too:
// 32 updates are one second.
const float kDt = 1.0f / 32.0f;

// One weapon hand-over. The points are copied by value, so the record does not depend on the
// caller's object.
struct WeaponCall {
    Actor* player;
    WeaponType* type;
    float ammunition;
    StatPoints stats;
};

// What the pick-ups asked of the world above them.
struct Calls {
    // The test decides who is a player: Player() enters its actor here and IsPlayer looks it up.
    std::set<Actor*> players;
    std::vector<WeaponCall> weapons;
    std::vector<std::string> found;   // "id:name"
    std::vector<std::string> screen;  // "object:screen:name", "push:screen"
    // Holds the pointers of the "object:" entries in the same order; "push:" entries add nothing
    // here.
    std::vector<void*> objects;
    std::vector<std::string> installs;
    std::vector<FloatingText> texts;
};
// The services are plain functions without a context argument, so they reach the running test's
// record through this pointer. It is set in SetUp and is null again after TearDown.
Calls* s_calls = nullptr;

bool IsPlayer(Actor* actor) { return s_calls->players.count(actor) > 0; }
// Only records the request and does not arm the player. Null points are stored as default ones.
void PickUp(Actor* player, WeaponType* type, float ammunition, const StatPoints* stats) {
    s_calls->weapons.push_back(WeaponCall{player, type, ammunition, stats ? *stats : StatPoints()});
}
void Found(const char* id, const char* name) {
    s_calls->found.push_back(std::string(id ? id : "") + ":" + (name ? name : ""));
}
// Both names are joined as they come, so callers must not pass null.
void Object(const char* screen, const char* name, void* object) {
    s_calls->screen.push_back(std::string("object:") + screen + ":" + name);
    s_calls->objects.push_back(object);
}
void Push(const char* screen) { s_calls->screen.push_back(std::string("push:") + screen); }
void RecordInstall(Actor*, void* enhancement, bool installed) {
    // Removals are reported through the same watcher and are left out.
    if (installed && enhancement) s_calls->installs.push_back(static_cast<Enhancement*>(enhancement)->GetId());
}
// The caller gets a pointer to this object and fills in colour, scale and life after the call
// returns. The copy in the record is made earlier and has only the text, so tests read the look
// from here. It holds the latest text only.
FloatingText s_text;
FloatingText* RecordText(const char*, const char* text) {
    s_text = FloatingText{};
    s_text.text = text ? text : "";
    s_calls->texts.push_back(s_text);
    return &s_text;
}
// The catalogue: "relic-01" has a name, "relic-02" none.
bool Catalogue(const char* id, nString* bitmap, nString* name) {
    // An unknown id fails and leaves both outputs as they were.
    if (strcmp(id, "relic-01") != 0 && strcmp(id, "relic-02") != 0) return false;
    // Either output may be null when the caller wants only the other.
    if (bitmap) bitmap->Clear();
    if (name) name->Set(strcmp(id, "relic-01") == 0 ? "First Relic" : "");
    return true;
}

// The friction of 0.5 and dampening of 2 are the resting values that an item must get back after a
// pull.
const std::string kItem =
    "renderer=\"Default\" friend_group=\"ENVIRONMENT\" hit_points=\"1\" dampening_factor=\"2\" "
    "friction=\"0.5\" ai=\"Collectible\"";
const std::string kBox = "type=\"CYLINDER\" cylinder_radius=\"12\" cylinder_min_z=\"-24\" cylinder_max_z=\"0\"";

// Installs the recording services, writes the item and weapon types and calls the prototypes
// directly. The tests here never step the stage, so an item moves only when the test places it or
// the behaviour sets its position; a pull shows as a velocity, and a kill as a request bit in the
// controls.
class Collectibles : public HumanoidWorld {
protected:
    void SetUp() override {
        HumanoidWorld::SetUp();
        s_calls = &calls;
        DeviceServices services;
        services.IsPlayer = IsPlayer;
        services.SendScreenObject = Object;
        services.PushScreen = Push;
        services.PickUpWeapon = PickUp;
        services.OnCollectibleFound = Found;
        DeviceServices::Install(&services);
        EnhancementManager::SetInstallWatcher(RecordInstall);
        CollectibleCatalog::SetLookup(Catalogue);
        // This handle is static and outlives a test, so an upgrade offered earlier must not show
        // through.
        ActorAICollectible::OfferedUpgrade().Clear();
        // Weapon and pick-up name each other: "related_weapon" says what the item gives,
        // "related_actor" which item is dropped when the weapon is replaced.
        Write("weapons/t-pistol.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><array id=\"WEAPON\"><node id=\"PARAMETERS\" "
              "related_actor=\"actors/t-pistol-pickup.xml\" "
              "name=\"Pistol\" clip_size=\"12\" /></array></root>");
        Write("weapons/t-rifle.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><array id=\"WEAPON\"><node id=\"PARAMETERS\" "
              "related_actor=\"actors/t-rifle-pickup.xml\" "
              "name=\"Rifle\" clip_size=\"30\" /></array></root>");
        WriteType("actors/t-credits.xml", "name=\"Credits\" " + kItem, kBox, "collectible_type=\"credits\"");
        WriteType("actors/t-key.xml", "name=\"Key\" " + kItem, kBox, "collectible_type=\"key\" color=\"red\"");
        WriteType("actors/t-relic.xml", "name=\"Relic\" " + kItem, kBox, "collectible_type=\"collectible\"");
        WriteType("actors/t-pistol-pickup.xml", "name=\"Pistol\" " + kItem, kBox,
                  "collectible_type=\"weapon\" related_weapon=\"weapons/t-pistol.xml\"");
        WriteType("actors/t-rifle-pickup.xml", "name=\"Rifle\" " + kItem, kBox,
                  "collectible_type=\"weapon\" related_weapon=\"weapons/t-rifle.xml\"");
        WriteType("actors/t-booster.xml", "name=\"Red booster\" " + kItem, kBox,
                  "collectible_type=\"booster\" booster_id=\"BOOSTER_T\" glow_r=\"1\" glow_g=\"0.25\" glow_b=\"0.5\"");
        WriteType("actors/t-cyber.xml", "name=\"Upgrade\" " + kItem, kBox, "collectible_type=\"cyber_upgrade\"");
        Enhancement* booster = new Enhancement();
        // Must equal the "booster_id" of the booster type above, or the use finds no enhancement
        // to install.
        booster->id = "BOOSTER_T";
        EnhancementManager::AddEnhancement(booster);
        pickup.duration = 1.0f;
        // The animation is a member of the fixture, not a heap object, so the data must not free
        // it.
        humanoidData.ownsAnimations = false;
        humanoidData.pickupAnimation = &pickup;
        ParticleSystem_SetTextParticleSpawner(RecordText);
    }
    void TearDown() override {
        DeviceServices::Install(nullptr);
        EnhancementManager::SetInstallWatcher(nullptr);
        EnhancementManager::ClearCatalogue();
        CollectibleCatalog::SetLookup(nullptr);
        HumanoidWorld::TearDown();
        // Comes last, so a service called while the world is being taken down still finds the
        // record.
        s_calls = nullptr;
    }
    Actor* Item(const std::string& type, float x = 300.0f, float y = 300.0f) {
        Actor* a = Spawn(type, x, y);
        // ASSERT_NE cannot be used in a function that returns a value, so a failed spawn is
        // reported but null is still returned; some callers assert it again.
        EXPECT_NE(a, nullptr) << type;
        return a;
    }
    // A player holding the rifle (7 rounds, two damage points) with a humanoid animation state.
    Actor* Player(float x = 300.0f, float y = 300.0f) {
        Actor* p = Spawn("actors/t-player.xml", x, y);
        EXPECT_NE(p, nullptr);
        calls.players.insert(p);
        p->SetWeapon(WeaponType::Get("weapons/t-rifle.xml"));
        // Differs from the full clip of 30, so a dropped rifle shows whether it kept its own
        // rounds.
        if (p->weapon) p->weapon->ammo = 7.0f;
        CindervaleAIState* s = p->GetCindervaleState();
        s->statPoints.points[StatPoints::DAMAGE] = 2;
        HumanoidAnimationState* animation = new HumanoidAnimationState();
        animation->data = &humanoidData;
        // The state holds its animation by plain pointer, so the old one is freed before the new
        // one is put in.
        delete s->animationState;
        s->animationState = animation;
        return p;
    }
    static HumanoidAnimationState* Animation(Actor* p) {
        return dynamic_cast<HumanoidAnimationState*>(p->GetCindervaleState()->animationState);
    }
    static void Start(Actor* a) { a->parameters.ai->OnGameStart(a); }
    static void Use(Actor* item, Actor* user) { item->parameters.ai->OnUsedByActor(item, user); }
    // One update; true when the item asked to be killed.
    static bool Tick(Actor* a) {
        // Cleared first, so a kill bit read below can only come from this update.
        a->controls.actionBits = 0;
        a->parameters.ai->Update(a, &a->controls, kDt);
        return (a->controls.actionBits & ACTOR_ACTION_SELF_DESTRUCT) != 0;
    }
    // Gives the number of the first update that asks for the kill, counted from 1, or 0 when none
    // does within the limit. The request alone does not remove the item, so it can be updated
    // further.
    static int UpdatesUntilKill(Actor* a, int limit) {
        for (int i = 1; i <= limit; ++i)
            if (Tick(a)) return i;
        return 0;
    }
    static void Place(Actor* a, float x, float y, float z) {
        a->transform.node.position[0] = x;
        a->transform.node.position[1] = y;
        a->transform.node.position[2] = z;
        // The matrix is rebuilt from the new position before the actor is told, so that the actor
        // works from the new place.
        a->transform.node.UpdateWorldMatrix();
        a->OnTransformChanged();
    }
    static float Speed(const Actor* a) {
        return sqrtf(a->velocity[0] * a->velocity[0] + a->velocity[1] * a->velocity[1] +
                     a->velocity[2] * a->velocity[2]);
    }
    static bool Finite(const Actor* a) {
        float p[3];
        a->GetWorldPosition(p);
        for (int k = 0; k < 3; ++k)
            if (!std::isfinite(p[k]) || !std::isfinite(a->velocity[k])) return false;
        // The angle is checked as well, since a NaN can reach the rotation while position and
        // velocity stay finite.
        return std::isfinite(a->transform.node.GetAngle());
    }
    std::vector<Actor*> ActorsOfType(const char* name) const {
        std::vector<Actor*> out;
        for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
            Actor* a = static_cast<Actor*>(stage->GetActorByIndex(i));
            if (a && a->type && a->type->name == name) out.push_back(a);
        }
        return out;
    }
    Calls calls;
    // Player states point at the two members below, which are destroyed only after TearDown has
    // run.
    SkeletonAnimation pickup;
    HumanoidRendererData humanoidData;
};

TEST_F(Collectibles, TheFactoryMakesTheCollectibleUnderItsName) {
    ActorAI* ai = CreateBehaviourAI("Collectible");
    ASSERT_NE(ai, nullptr);
    EXPECT_STREQ(ai->name.Get(), "Collectible");
    EXPECT_NE(dynamic_cast<ActorAICollectible*>(ai), nullptr);
    // The factory does not register what it makes, so the test deletes it.
    delete ai;
}

TEST_F(Collectibles, KeysAndCatalogueCollectiblesRestOtherItemsFall) {
    struct Case {
        const char* type;
        uint32_t flags;
    } cases[] = {
        {"actors/t-key.xml", 0x20010},     {"actors/t-relic.xml", 0x20010}, {"actors/t-credits.xml", 0x20050},
        {"actors/t-booster.xml", 0x20050}, {"actors/t-cyber.xml", 0x20050}, {"actors/t-pistol-pickup.xml", 0x20050},
    };
    for (const Case& c : cases) {
        Actor* a = Item(c.type);
        ASSERT_NE(a, nullptr);
        // The permanent bit is masked out before comparing. The two expected values differ only in
        // bit 0x40, which keys and catalogue collectibles lack.
        EXPECT_EQ(a->flags & ~(uint32_t)ACTOR_FLAG_PERMAMENT, c.flags) << c.type;
        EXPECT_TRUE(Finite(a)) << c.type;
    }
    // A weapon lies flat.
    Actor* pistol = Item("actors/t-pistol-pickup.xml");
    // A quarter turn in radians about the first rotation axis.
    EXPECT_FLOAT_EQ(pistol->transform.node.rotation[0], 1.5707963f);
}

// An item goes on the first update past its lifetime, not on reaching it: 5 s are 160 updates and
// the request comes at 161, 2 s are 64 and it comes at 65. The limit of 400 updates covers 12.5 s.
// NaN and negative lifetimes never expire, and a forced lifetime replaces the type's own, as the
// row with "2" and "1e30" shows.
TEST_F(Collectibles, LifetimesExpireOnlyWhenSetAndNotPermanent) {
    struct Case {
        const char* lifetime;  // the type's collectible_life_time, "" for none
        const char* force;     // "force_lifetime", "" for none
        bool permanentFloat;   // a "permanent" float parameter
        bool permanentBool;    // a "permanent" boolean parameter false
        int killedAt;          // 0: still there after 400 updates
    } cases[] = {
        {"", "", false, false, 0},    {"", "5", false, false, 161},   {"", "5", false, true, 0},
        {"", "5", true, false, 0},    {"2", "", false, false, 65},    {"-1", "", false, false, 0},
        {"nan", "", false, false, 0}, {"1e30", "", false, false, 0},  {"", "nan", false, false, 0},
        {"", "-1", false, false, 0},  {"2", "1e30", false, false, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The lifetime is part of the type, so each row writes a type under a name of its own.
        std::string type = "actors/t-life-" + std::to_string(n++) + ".xml";
        std::string custom = "collectible_type=\"credits\"";
        if (*c.lifetime) custom += std::string(" collectible_life_time=\"") + c.lifetime + "\"";
        WriteType(type, kItem, kBox, custom);
        Actor* a = Item(type);
        ASSERT_NE(a, nullptr);
        if (*c.force) a->key_values->SetFloat("force_lifetime", strtof(c.force, nullptr));
        // The value is 0 here and false below, yet both keep the item: it is the presence of
        // "permanent" that counts, not what it says.
        if (c.permanentFloat) a->key_values->SetFloat("permanent", 0.0f);
        if (c.permanentBool) a->key_values->SetBoolean("permanent", false);
        Start(a);
        EXPECT_EQ(UpdatesUntilKill(a, 400), c.killedAt) << c.lifetime << " / " << c.force;
        EXPECT_TRUE(Finite(a));
    }
}

TEST_F(Collectibles, CreditsFlyToTheirTargetsChestAtSevenHundredAHundredAway) {
    Actor* player = Player(300.0f, 300.0f);
    Actor* credits = Item("actors/t-credits.xml", 360.0f, 300.0f);  // (60, 0, 80) from the chest
    credits->targetHandle.Set(player);
    Tick(credits);
    // The way to the chest is (-60, 0, -80), 100 long. Divided by its length and multiplied by 700
    // it gives (-420, 0, -560).
    EXPECT_NEAR(Speed(credits), 700.0f, 0.01f);
    EXPECT_NEAR(credits->velocity[0], -420.0f, 0.01f);
    EXPECT_NEAR(credits->velocity[2], -560.0f, 0.01f);
    // While pulled, the item neither collides nor falls, and its friction and dampening are
    // lowered so that they hardly brake the flight.
    EXPECT_EQ(credits->flags & (ACTOR_FLAG_SOLID | ACTOR_FLAG_AFFECTED_BY_GRAVITY), 0u);
    EXPECT_FLOAT_EQ(credits->parameters.friction, 0.0f);
    EXPECT_FLOAT_EQ(credits->parameters.dampening_factor, 0.1f);
    EXPECT_TRUE(CollectibleState::Of(credits)->attracted);
}

TEST_F(Collectibles, OutOfTheMagnetsRangeOrOnTheTargetTheItemFallsAndRestsAgain) {
    // Height counts towards the range: the second row is only 128 away along x, but the 80 between
    // the heights takes it out of reach. The last two rows bracket the inner limit, with no pull
    // at 0.5 and a pull at 2.
    struct Case {
        float x, z;  // the item's place; the target's point is (300, 300, -80)
        bool pulled;
    } cases[] = {
        {300.0f + 126.0f, 0.0f, true},   // 148.9 away
        {300.0f + 128.0f, 0.0f, false},  // 150.9 away
        {300.5f, -80.0f, false},         // within 1
        {302.0f, -80.0f, true},
    };
    for (const Case& c : cases) {
        Actor* player = Player(300.0f, 300.0f);
        Actor* credits = Item("actors/t-credits.xml", 300.0f, 300.0f);
        Place(credits, c.x, 300.0f, c.z);
        credits->targetHandle.Set(player);
        // Puts the item by hand into the state a pull leaves behind, so the rows without a pull
        // can show that one update undoes it.
        credits->parameters.friction = 0.0f;
        credits->parameters.dampening_factor = 0.1f;
        credits->flags &= ~(uint32_t)(ACTOR_FLAG_SOLID | ACTOR_FLAG_AFFECTED_BY_GRAVITY);
        Tick(credits);
        const uint32_t both = ACTOR_FLAG_SOLID | ACTOR_FLAG_AFFECTED_BY_GRAVITY;
        EXPECT_EQ(credits->flags & both, c.pulled ? 0u : both) << c.x << "," << c.z;
        if (!c.pulled) {
            // The values come back from the item's type.
            EXPECT_FLOAT_EQ(credits->parameters.friction, 0.5f);
            EXPECT_FLOAT_EQ(credits->parameters.dampening_factor, 2.0f);
        }
        stage->DeleteStageObject(credits);
        stage->DeleteStageObject(player);
    }
}

TEST_F(Collectibles, AnItemRightUnderItsTargetsPointStaysStillInsteadOfTakingANaNVelocity) {
    Actor* player = Player(300.0f, 300.0f);
    Actor* credits = Item("actors/t-credits.xml", 300.0f, 300.0f);
    Place(credits, 300.0f, 300.0f, -75.0f);  // 5 below the point: only the dropped vertical part is left
    credits->targetHandle.Set(player);
    Tick(credits);
    EXPECT_TRUE(Finite(credits));
    // At 5 away the item is outside the inner limit, so the pull applies. With the vertical part
    // dropped the direction is (0, 0), and dividing it by its length of 0 would give NaN; the
    // velocity has to stay zero instead.
    EXPECT_FLOAT_EQ(Speed(credits), 0.0f);
}

TEST_F(Collectibles, AKeyLosingItsTargetLandsOnTheGroundSolidWithoutGravity) {
    struct Case {
        const char* type;
        bool key;
    } cases[] = {{"actors/t-key.xml", true}, {"actors/t-credits.xml", false}};
    for (const Case& c : cases) {
        Actor* player = Player(300.0f, 300.0f);
        Actor* item = Item(c.type, 360.0f, 300.0f);
        // Placed off the ground, so that landing at height 0 can be told from staying where it
        // was.
        Place(item, 360.0f, 300.0f, -30.0f);
        item->targetHandle.Set(player);
        Tick(item);
        // The item must really be in flight, or the stop checked below would prove nothing.
        ASSERT_GT(Speed(item), 0.0f);
        stage->DeleteStageObject(player);  // the user is gone mid-flight
        Tick(item);
        float p[3];
        item->GetWorldPosition(p);
        EXPECT_FLOAT_EQ(Speed(item), 0.0f) << c.type;
        EXPECT_TRUE(item->flags & ACTOR_FLAG_SOLID) << c.type;
        // A key has no gravity and would stay hanging where the pull ended, so the behaviour sets
        // it on the ground itself. Credits keep their height of -30 and get gravity back, which
        // brings them down later.
        if (c.key) {
            EXPECT_FLOAT_EQ(p[2], 0.0f);
            EXPECT_FALSE(item->flags & ACTOR_FLAG_AFFECTED_BY_GRAVITY);
        } else {
            EXPECT_FLOAT_EQ(p[2], -30.0f);
            EXPECT_TRUE(item->flags & ACTOR_FLAG_AFFECTED_BY_GRAVITY);
        }
        EXPECT_FALSE(CollectibleState::Of(item)->attracted);
        stage->DeleteStageObject(item);
    }
}

TEST_F(Collectibles, AUsedWeaponGoesToThePlayerTheNextUpdateAndTheOldOneIsDropped) {
    Actor* player = Player();
    Actor* pistol = Item("actors/t-pistol-pickup.xml", 320.0f, 300.0f);
    CollectibleState::Of(pistol)->statPoints.points[StatPoints::CLIP_SIZE] = 3;
    // Without a user an update neither hands anything over nor asks for the kill.
    EXPECT_FALSE(Tick(pistol));
    EXPECT_TRUE(calls.weapons.empty());
    Use(pistol, player);
    // The use only notes who took the item; the weapon changes hands in the next update.
    EXPECT_TRUE(calls.weapons.empty());
    EXPECT_TRUE(Tick(pistol));
    ASSERT_EQ(calls.weapons.size(), 1u);
    EXPECT_EQ(calls.weapons[0].player, player);
    EXPECT_EQ(calls.weapons[0].type, WeaponType::Get("weapons/t-pistol.xml"));
    // The value passed when the item carries no round count of its own, as here, where it was
    // spawned and not dropped.
    EXPECT_FLOAT_EQ(calls.weapons[0].ammunition, -1.0f);
    EXPECT_EQ(calls.weapons[0].stats.points[StatPoints::CLIP_SIZE], 3);
    // The rifle the player held comes back as an item of its "related_actor" type and carries the
    // 7 rounds and the damage points with it.
    std::vector<Actor*> dropped = ActorsOfType("actors/t-rifle-pickup.xml");
    ASSERT_EQ(dropped.size(), 1u);
    CollectibleState* s = CollectibleState::Of(dropped[0]);
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->ammunition, 7.0f);
    EXPECT_EQ(s->statPoints.points[StatPoints::DAMAGE], 2);
    // The rifle goes back with its rounds and points.
    Use(dropped[0], player);
    // This time the item knows its rounds, so 7 is passed on and not -1.
    EXPECT_TRUE(Tick(dropped[0]));
    ASSERT_EQ(calls.weapons.size(), 2u);
    EXPECT_FLOAT_EQ(calls.weapons[1].ammunition, 7.0f);
    EXPECT_EQ(calls.weapons[1].stats.points[StatPoints::DAMAGE], 2);
}

TEST_F(Collectibles, ABoosterShowsItsNameInItsGlowAndAppliesAtUpdate23OrAtOnceWhenInterrupted) {
    for (bool interrupted : {false, true}) {
        calls.installs.clear();
        calls.texts.clear();
        Actor* player = Player();
        Actor* booster = Item("actors/t-booster.xml", 320.0f, 300.0f);
        // The text appears with the use itself, before the booster takes effect.
        Use(booster, player);
        ASSERT_EQ(calls.texts.size(), 1u);
        EXPECT_EQ(calls.texts[0].text, "Red booster");
        // Read from the shared text object, because colour, scale and life are set after the
        // record was copied.
        EXPECT_FLOAT_EQ(s_text.colour[0], 1.0f);
        EXPECT_FLOAT_EQ(s_text.colour[1], 0.25f);
        EXPECT_FLOAT_EQ(s_text.colour[2], 0.5f);
        EXPECT_FLOAT_EQ(s_text.colour[3], 1.0f);
        EXPECT_FLOAT_EQ(s_text.scale, 0.9f);
        EXPECT_FLOAT_EQ(s_text.life, 3.0f);
        EXPECT_TRUE(Animation(player)->IsPickupAnimationPlaying());
        // Moving breaks off the pick-up animation, and the booster then no longer waits for its
        // moment in it.
        if (interrupted) Animation(player)->SetMovement(true, 1.0f, 0.0f, kDt);
        // The animation lasts 1 s. Update 22 ends at 0.6875 s and is too early; update 23 ends at
        // 0.71875 s and applies the booster.
        EXPECT_EQ(UpdatesUntilKill(booster, 100), interrupted ? 1 : 23);
        ASSERT_EQ(calls.installs.size(), 1u);
        EXPECT_EQ(calls.installs[0], "BOOSTER_T");
        stage->DeleteStageObject(player);
    }
}

TEST_F(Collectibles, ACyberUpgradeHandsTheScreenAHandleAndThePlayerAndPushesIt) {
    Actor* player = Player();
    Actor* upgrade = Item("actors/t-cyber.xml", 320.0f, 300.0f);
    Use(upgrade, player);
    EXPECT_EQ(UpdatesUntilKill(upgrade, 100), 23);
    // Both objects have to reach the screen before it is pushed, so that it finds them when it
    // opens.
    std::vector<std::string> expected = {"object:Enhancements:collectible_actor",
                                         "object:Enhancements:cindervale_player", "push:Enhancements"};
    EXPECT_EQ(calls.screen, expected);
    ASSERT_EQ(calls.objects.size(), 2u);
    // The pointer handed over is the address of the static handle, not of the item. Casting it to
    // Actor would be wrong.
    ActorHandle* handle = static_cast<ActorHandle*>(calls.objects[0]);
    ASSERT_EQ(handle, &ActorAICollectible::OfferedUpgrade());
    EXPECT_EQ(handle->Get(), upgrade);
    EXPECT_EQ(calls.objects[1], (void*)player->GetCindervaleState()->player);
    // Once the item is gone the screen resolves nothing instead of a dead pointer.
    stage->DeleteStageObject(upgrade);
    EXPECT_EQ(handle->Get(), nullptr);
}

TEST_F(Collectibles, ACatalogueCollectibleIsFoundAndDeletedAtOnceAndTheFeedHearsOfANamedOne) {
    struct Case {
        const char* id;  // "" for no parameter
        const char* found;
        bool stays;
    } cases[] = {
        {"relic-01", "relic-01:First Relic", false},
        {"relic-02", "relic-02:", false},
        {"relic-99", "relic-99:", false},  // not in the catalogue: the type's own bitmap, no name
        {"", nullptr, true},
    };
    for (const Case& c : cases) {
        calls.found.clear();
        Actor* player = Player();
        Actor* relic = Item("actors/t-relic.xml", 320.0f, 300.0f);
        if (*c.id) relic->key_values->SetString("collectible_id", c.id);
        // Started again, since the id was set only after the spawn.
        Start(relic);
        const int32_t serial = relic->serial_number;
        Use(relic, player);
        // The animation plays in each row, including the one without an id, where the use has no
        // other effect.
        EXPECT_TRUE(Animation(player)->IsPickupAnimationPlaying()) << c.id;
        EXPECT_EQ(relic->serial_number == serial, c.stays) << c.id;
        if (c.found) {
            ASSERT_EQ(calls.found.size(), 1u);
            EXPECT_EQ(calls.found[0], c.found);
        } else {
            EXPECT_TRUE(calls.found.empty());
            // Without an id the use leaves the item in place and the next update asks for no kill
            // either, so the row removes the item itself.
            EXPECT_FALSE(Tick(relic));
            stage->DeleteStageObject(relic);
        }
        stage->DeleteStageObject(player);
    }
}

// Weapon items whose weapon cannot be loaded stay where they are. Boosters without a usable
// enhancement are still used up but install nothing. An unknown type, or credits with absurd
// values, survives the use.
TEST_F(Collectibles, BadDataNeitherCrashesNorTakesAnythingNorLeavesANaN) {
    struct Case {
        const char* custom;
        bool killed;  // the use ends the item
    } cases[] = {
        {"collectible_type=\"weapon\"", false},
        {"collectible_type=\"weapon\" related_weapon=\"http://x\"", false},
        {"collectible_type=\"weapon\" related_weapon=\"weapons/none.xml\"", false},
        {"collectible_type=\"booster\"", true},
        {"collectible_type=\"booster\" booster_id=\"http://x\"", true},
        {"collectible_type=\"banana\" collectible_value=\"nan\"", false},
        {"collectible_type=\"credits\" collectible_value=\"1e30\" collectible_life_time=\"-1\"", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        calls.weapons.clear();
        calls.installs.clear();
        std::string type = "actors/t-bad-" + std::to_string(n++) + ".xml";
        WriteType(type, kItem, kBox, c.custom);
        Actor* player = Player();
        Actor* item = Item(type, 320.0f, 300.0f);
        ASSERT_NE(item, nullptr);
        // Texts where a flag and a number are expected; neither may crash the start or shorten the
        // item's life.
        item->key_values->SetString("permanent", "no");
        item->key_values->SetString("force_lifetime", "soon");
        Start(item);
        item->targetHandle.Set(player);
        Use(item, player);
        // 40 updates are enough for the booster rows, which ask for the kill at 23 when the
        // animation runs undisturbed.
        bool killed = UpdatesUntilKill(item, 40) != 0;
        EXPECT_EQ(killed, c.killed) << c.custom;
        EXPECT_TRUE(calls.weapons.empty()) << c.custom;
        EXPECT_TRUE(calls.installs.empty()) << c.custom;
        EXPECT_TRUE(Finite(item)) << c.custom;
        stage->DeleteStageObject(item);
        stage->DeleteStageObject(player);
    }
}

TEST_F(Collectibles, AUserDeletedMidUseLeavesTheItemWaiting) {
    Actor* player = Player();
    Actor* booster = Item("actors/t-booster.xml", 320.0f, 300.0f);
    Use(booster, player);
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(Tick(booster));
    // Five updates in, the booster is still waiting for its moment at update 23. The collector is
    // held by handle, so the deleted player resolves to null and nothing is installed in the
    // remaining updates.
    stage->DeleteStageObject(player);
    EXPECT_EQ(UpdatesUntilKill(booster, 100), 0);
    EXPECT_TRUE(calls.installs.empty());
    EXPECT_TRUE(Finite(booster));
}

TEST_F(Collectibles, AThousandUsesInOneFrameApplyTheItemOnce) {
    Actor* player = Player();
    Actor* pistol = Item("actors/t-pistol-pickup.xml", 320.0f, 300.0f);
    Actor* booster = Item("actors/t-booster.xml", 340.0f, 300.0f);
    for (int i = 0; i < 1000; ++i) {
        // Further uses before the next update must not queue up; the item still has a single
        // collector to serve.
        Use(pistol, player);
        Use(booster, player);
    }
    EXPECT_EQ(UpdatesUntilKill(pistol, 5), 1);
    EXPECT_EQ(UpdatesUntilKill(pistol, 5), 0);  // the collector was cleared: nothing more to apply
    // The repeated uses do not lengthen the wait either: the count is the same as after a single
    // use.
    EXPECT_EQ(UpdatesUntilKill(booster, 40), 23);
    EXPECT_EQ(UpdatesUntilKill(booster, 40), 0);
    EXPECT_EQ(calls.weapons.size(), 1u);
    EXPECT_EQ(calls.installs.size(), 1u);
    // One hand-over drops one old weapon, however often the item was used.
    EXPECT_EQ(ActorsOfType("actors/t-rifle-pickup.xml").size(), 1u);
}

TEST_F(Collectibles, WithoutTheServicesTheUsesReportAndDoNothing) {
    // Takes away what SetUp installed, so the behaviour has no service to ask who is a player or
    // to tell about finds.
    DeviceServices::Install(nullptr);
    Actor* player = Player();
    // Without the service the player record in the state is what could still mark a player, so it
    // is removed too.
    player->GetCindervaleState()->player = nullptr;
    Actor* pistol = Item("actors/t-pistol-pickup.xml", 320.0f, 300.0f);
    Use(pistol, player);
    EXPECT_FALSE(Tick(pistol));  // no player record: not a player
    Actor* relic = Item("actors/t-relic.xml", 340.0f, 300.0f);
    relic->key_values->SetString("collectible_id", "relic-01");
    Use(relic, player);  // reported once, deleted all the same
    // The relic is deleted during the use, so the stage is searched by type and the old pointer is
    // left alone.
    EXPECT_TRUE(ActorsOfType("actors/t-relic.xml").empty());
}

}  // namespace
