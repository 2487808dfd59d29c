// Fire and gas patches on a combat stage, updated by hand at 1/32 s: the damage round every 0.1 s,
// who is hurt, the burning fire sets (settings, the owner's explosives bonus, topped up), the
// patch's end, and broken attribute values.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "HumanoidTestSupport.h"
#include "actors/CombatStates.h"
#include "actors/WeaponType.h"
#include "ai/ActorAIFire.h"
#include "ai/BehaviourAIs.h"
#include "ai/DeviceServices.h"
#include "CombatScenario.h"
#include "core/Console.h"
#include "core/EngineFlags.h"

namespace {

// A step of 1/32 is exact in a float, so its sums carry no rounding error and the update counts
// below can be exact. Four steps make 0.125 s, the first sum to reach the 0.1 s of a damage round.
const float kDt = 1.0f / 32.0f;

// One call of VictimAI::TakeDamage, with the amount as it was passed in. The actors are raw
// pointers and a new actor may get the address of a deleted one, so tests that count hits empty
// the list together with the stage.
struct Hit {
    Actor* victim;
    Actor* attacker;
    int kind;
    float amount;
};
// Points at the running fixture's list and is null outside a test. The AI is registered by name
// and may outlive the fixture, so it has to check this before it records.
std::vector<Hit>* s_hits = nullptr;
// What the bonus service returns; a case sets it before the patch ticks. 0.5 means half as much
// again, so a rate of 20 becomes 30.
float s_bonus = 0.0f;
int s_bonusAsked = 0;

// A combat actor that records the damage it takes and loses it from its hit points.
class VictimAI : public CindervaleActorAI {
public:
    VictimAI() : CindervaleActorAI("FireVictim") {}
    void CreateState(Actor* actor) override {
        CindervaleActorAI::CreateState(actor);
        // The tests reach burnTime and immuneToFire through this state, so one must exist. It is
        // made only where the base class left none, so that a state made there is not overwritten
        // and lost.
        if (!actor->aiState) actor->aiState = new CindervaleAIState();
    }
    // Records the hit before hit points change, then calls ActorAI's version by name, so an
    // override in CindervaleActorAI would not run.
    float TakeDamage(Actor* actor, Actor* attacker, int kind, float amount) override {
        if (s_hits) s_hits->push_back({actor, attacker, kind, amount});
        return ActorAI::TakeDamage(actor, attacker, kind, amount);
    }
};

float Bonus(Actor*) {
    ++s_bonusAsked;
    return s_bonus;
}

// SetUp writes the types and settings, Patch and Place put actors on the stage, and Tick updates a
// single actor. Whatever is not ticked stands still: a burning victim loses hit points only when
// its own Tick is called.
class FireAndGas : public HumanoidWorld {
protected:
    void SetUp() override {
        HumanoidWorld::SetUp();
        s_hits = &hits;
        s_bonus = 0.0f;
        s_bonusAsked = 0;
        // The name is looked up first, so that a later test of the same run does not register a
        // second AI under it.
        if (!ActorAI::FindByName("FireVictim")) ActorAI::Register(new VictimAI());
        DeviceServices services;
        services.ExplosivesDamageBonus = Bonus;
        DeviceServices::Install(&services);
        // A life of 60 s is far longer than the tests using these two types run, so such a patch
        // never ends in the middle of one.
        WritePatch("actors/t-gas.xml", "Gas", "10", "60");
        WritePatch("actors/t-fire.xml", "Fire", "20", "60");
        const std::string collider =
            "type=\"CYLINDER\" cylinder_radius=\"20\" cylinder_min_z=\"-80\" cylinder_max_z=\"0\"";
        // The patches' group is the enemies': players are hurt, enemies are friends.
        WriteType("actors/t-victim.xml",
                  "ai=\"FireVictim\" renderer=\"Default\" additional_flags=\"FRIEND_OR_FOE,SOLID\" "
                  "friend_group=\"PLAYERS\" hit_points=\"1000\"",
                  collider);
        WriteType("actors/t-friend.xml",
                  "ai=\"FireVictim\" renderer=\"Default\" additional_flags=\"FRIEND_OR_FOE,SOLID\" "
                  "friend_group=\"ENEMIES\" hit_points=\"1000\"",
                  collider);
        // Differs from the victim in lacking FRIEND_OR_FOE. Its group is still hostile to the
        // patch, so a spared crate shows that the flag is required, not just the group.
        WriteType("actors/t-crate.xml",
                  "ai=\"FireVictim\" renderer=\"Default\" additional_flags=\"SOLID\" friend_group=\"PLAYERS\" "
                  "hit_points=\"1000\"",
                  collider);
        // Four different numbers, so a result tells which pair was read: 20 and 2 for a player, 7
        // and 3 for others.
        game.settings["FIRE_DAMAGE_PER_SECOND_AGAINST_PLAYERS"] = 20.0f;
        game.settings["FIRE_DAMAGE_DURATION_AGAINST_PLAYERS"] = 2.0f;
        game.settings["FIRE_DAMAGE_PER_SECOND_AGAINST_ENEMIES"] = 7.0f;
        game.settings["FIRE_DAMAGE_DURATION_AGAINST_ENEMIES"] = 3.0f;
    }
    // The service and the list are detached before the world goes, so nothing removed there can
    // record into the fixture.
    void TearDown() override {
        DeviceServices::Install(nullptr);
        s_hits = nullptr;
        HumanoidWorld::TearDown();
    }
    // The rate and the life are passed as text, so that a test can write values such as "nan" or
    // "inf" into the file.
    void WritePatch(const std::string& file, const char* name, const std::string& dps, const std::string& life) {
        WriteType(file,
                  std::string("name=\"") + name +
                      "\" ai=\"FireAndGas\" renderer=\"Default\" friend_group=\"ENEMIES\" hit_points=\"1\" "
                      "aggro_radius=\"100\"",
                  "type=\"CYLINDER\" cylinder_radius=\"15\" cylinder_min_z=\"-20\" cylinder_max_z=\"0\"",
                  "damage_per_second=\"" + dps + "\" max_time_alive=\"" + life + "\"");
    }
    // Made during play, as the fire trails make them.
    Actor* Patch(const std::string& type, float x = 300.0f, float y = 300.0f) {
        const float at[3] = {x, y, 0.0f};
        Actor* a = stage->CreateActor(ActorType::Get(type.c_str(), 1), at, 0, 0.0f);
        if (a) a->lifeState = 1;
        EXPECT_NE(a, nullptr) << type;
        if (a) {
            // Phase 0 adds nothing to the lifetime, which makes the end predictable. A test that
            // wants the extra time sets the phase on the returned actor.
            a->randomPhase = 0.0f;
            a->parameters.ai->OnGameStart(a);
        }
        return a;
    }
    Actor* Place(const std::string& type, float x = 320.0f, float y = 300.0f) {
        Actor* a = Spawn(type, x, y);
        EXPECT_NE(a, nullptr) << type;
        return a;
    }
    // One update of the actor alone (its age advanced as the stage does); true when it asked to be
    // killed.
    static bool Tick(Actor* actor, float dt = kDt) {
        // Cleared first, so that the result tells of this update alone and not of a request left
        // over from an earlier one.
        actor->controls.actionBits = 0;
        actor->clock += dt;
        actor->parameters.ai->Update(actor, &actor->controls, dt);
        return (actor->controls.actionBits & ACTOR_ACTION_SELF_DESTRUCT) != 0;
    }
    void ClearActors() {
        while (stage->GetNumberOfActors() > 0) stage->DeleteStageObject(stage->GetActorByIndex(0));
    }
    static FireState* Fire(Actor* a) { return ActorAIState::AsFireState(a->aiState); }
    static CindervaleAIState* State(Actor* a) { return a->GetCindervaleState(); }
    // Copies the hits in order of arrival: back() is the latest, and the difference in size around
    // an update is the number of hits it dealt.
    std::vector<Hit> HitsOn(Actor* victim) const {
        std::vector<Hit> out;
        for (const Hit& h : hits)
            if (h.victim == victim) out.push_back(h);
        return out;
    }
    std::vector<Hit> hits;
};

TEST_F(FireAndGas, TheFactoryMakesThePatchAndThePatchesTakeItWithItsFlagsAndState) {
    // The factory hands over a new object that the caller must delete. The patches below get their
    // AI through their type instead.
    ActorAI* ai = CreateBehaviourAI("FireAndGas");
    ASSERT_NE(dynamic_cast<ActorAIFire*>(ai), nullptr);
    delete ai;
    struct Case {
        const char* type;
        bool gas;
        float lifetime;
    } cases[] = {{"actors/t-gas.xml", true, 60.0f},
                 {"actors/t-fire.xml", false, 60.0f},
                 {"actors/gas.xml", true, 6.0f},
                 {"actors/fire.xml", false, 4.0f}};
    for (const Case& c : cases) {
        Actor* patch = Patch(c.type);
        ASSERT_NE(patch, nullptr);
        EXPECT_EQ(patch->parameters.ai->name, "FireAndGas") << c.type;
        // The whole word is compared, so an extra flag fails here just as a missing one does.
        EXPECT_EQ(patch->flags, 0x200u) << c.type;
        FireState* s = Fire(patch);
        ASSERT_NE(s, nullptr) << c.type;
        EXPECT_EQ(s->gas != 0, c.gas) << c.type;
        EXPECT_FLOAT_EQ(s->lifetime, c.lifetime) << c.type;
        EXPECT_EQ(patch->actionTimer, 0.0f);
        // A patch ages and hurts only through its updates, so it has to ask to be kept awake.
        EXPECT_TRUE(patch->parameters.ai->ShouldStayAwake(patch, 0.0f));
    }
}

// The amount is the rate times the time gathered since the last round, not times a fixed 0.1 s: 10
// * 0.125 = 1.25. The timer then restarts from zero; carrying the spare 0.025 s over would bring
// the second round at the seventh update instead of the eighth. One long step of 0.25 s gives a
// single hit of 2.5, not two.
TEST_F(FireAndGas, GasHurtsNonFriendlyFightersOnceATickForTheWholeTick) {
    // In the last row 0.05 twice is exactly the float 0.1, so reaching the interval is enough to
    // start a round.
    struct Case {
        std::vector<float> steps;
        std::vector<float> expected;  // the amount after each step, 0: none
    } cases[] = {
        {{kDt, kDt, kDt, kDt, kDt, kDt, kDt, kDt}, {0, 0, 0, 1.25f, 0, 0, 0, 1.25f}},
        {{0.25f}, {2.5f}},
        {{0.05f, 0.05f}, {0, 1.0f}},
    };
    for (const Case& c : cases) {
        ClearActors();
        hits.clear();
        Actor* gas = Patch("actors/t-gas.xml");
        Actor* victim = Place("actors/t-victim.xml");
        // The friend and the crate stand 20 from the patch, as near as the victim, so distance
        // cannot be what spares them. The far one is about 424 away, against an aggro_radius of
        // 100.
        Actor* friendly = Place("actors/t-friend.xml", 280.0f, 300.0f);
        Actor* crate = Place("actors/t-crate.xml", 300.0f, 320.0f);
        Actor* far = Place("actors/t-victim.xml", 600.0f, 600.0f);
        ASSERT_TRUE(gas && victim && friendly && crate && far);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            size_t before = HitsOn(victim).size();
            EXPECT_FALSE(Tick(gas, c.steps[i]));
            std::vector<Hit> now = HitsOn(victim);
            if (c.expected[i] == 0.0f) {
                EXPECT_EQ(now.size(), before) << "step " << i;
                continue;
            }
            ASSERT_EQ(now.size(), before + 1) << "step " << i;
            EXPECT_EQ(now.back().kind, DAMAGE_GAS);
            EXPECT_EQ(now.back().kind, 9);
            EXPECT_EQ(now.back().attacker, gas);
            EXPECT_FLOAT_EQ(now.back().amount, c.expected[i]) << "step " << i;
        }
        EXPECT_TRUE(HitsOn(friendly).empty());
        EXPECT_TRUE(HitsOn(crate).empty());
        EXPECT_TRUE(HitsOn(far).empty());
        EXPECT_EQ(State(victim)->burnTime, 0.0f) << "gas sets nobody burning";
    }
}

// The rate is the setting times one plus the bonus: 20 * 1.5 = 30 and 7 * 1.5 = 10.5; the time is
// never scaled. The first two rows carry a bonus too, but without a player as owner it must not
// count. A NaN bonus counts as 0.
TEST_F(FireAndGas, FireSetsNonFriendlyFightersBurningByTheSettingsAndTheOwnersBonus) {
    struct Case {
        const char* name;
        bool playerVictim;
        bool playerOwner;  // the patch belongs to a player (through an owner chain)
        float bonus;
        float rate;
        float time;
    } cases[] = {
        {"player victim, no owner", true, false, 0.5f, 20.0f, 2.0f},
        {"enemy victim, no owner", false, false, 0.5f, 7.0f, 3.0f},
        {"player victim, player owner", true, true, 0.5f, 30.0f, 2.0f},
        {"enemy victim, player owner", false, true, 0.5f, 10.5f, 3.0f},
        {"enemy victim, player owner without a bonus", false, true, 0.0f, 7.0f, 3.0f},
        {"player owner with a broken bonus", false, true, NAN, 7.0f, 3.0f},
    };
    for (const Case& c : cases) {
        ClearActors();
        s_bonus = c.bonus;
        Actor* fire = Patch("actors/t-fire.xml");
        Actor* victim = Place("actors/t-victim.xml");
        Actor* friendly = Place("actors/t-friend.xml", 280.0f, 300.0f);
        Actor* crate = Place("actors/t-crate.xml", 300.0f, 320.0f);
        Actor* immune = Place("actors/t-victim.xml", 300.0f, 280.0f);
        ASSERT_TRUE(fire && victim && friendly && crate && immune) << c.name;
        State(immune)->immuneToFire = 1;
        // The victim's type is in the group PLAYERS in every row. Being marked as a player, not
        // the group, is what selects the players' settings.
        if (c.playerVictim) MarkAsPlayer(victim);
        Actor* owner = nullptr;
        if (c.playerOwner) {
            owner = Place("actors/t-victim.xml", 800.0f, 800.0f);
            MarkAsPlayer(owner);
            // A grenade between the owner and the patch: the chain leads to the player.
            Actor* grenade = Place("actors/t-crate.xml", 900.0f, 900.0f);
            grenade->ownerHandle.Set(owner);
            fire->ownerHandle.Set(grenade);
        }
        // Three updates gather 0.09375 s, just short of a round; the fourth makes it 0.125 s.
        for (int i = 0; i < 3; ++i) Tick(fire);
        EXPECT_EQ(State(victim)->burnTime, 0.0f) << c.name << ": before the first tick";
        Tick(fire);
        EXPECT_FLOAT_EQ(State(victim)->burnDamagePerSecond, c.rate) << c.name;
        EXPECT_FLOAT_EQ(State(victim)->burnTime, c.time) << c.name;
        // The burner is the player at the end of the chain, not the grenade in between, and null
        // when the patch has no owner.
        EXPECT_EQ(State(victim)->burner.Get(), owner) << c.name;
        for (Actor* spared : {friendly, crate, immune}) {
            EXPECT_EQ(State(spared)->burnTime, 0.0f) << c.name;
            EXPECT_EQ(State(spared)->burnDamagePerSecond, 0.0f) << c.name;
        }
        EXPECT_TRUE(HitsOn(victim).empty()) << "fire deals no damage of its own";
    }
}

TEST_F(FireAndGas, AVictimLeavingTheFireBurnsForTheDurationMore) {
    Actor* fire = Patch("actors/t-fire.xml");
    Actor* victim = Place("actors/t-victim.xml");
    ASSERT_TRUE(fire && victim);
    MarkAsPlayer(victim);
    // Topped up on every tick while it stands in the fire.
    for (int i = 0; i < 40; ++i) {
        Tick(fire);
        Tick(victim);
        // The first round comes at the fourth update. From then on the time is lowest just before
        // the next round: 2 s less four updates, 1.875. Without topping up it would drop below 1.8
        // at the seventh update of burning.
        if (i >= 3) {
            EXPECT_GT(State(victim)->burnTime, 1.8f) << "update " << i;
        }
    }
    const float hp = victim->hitPoints;
    // The position is written straight into the node, so the actor and the stage must both be
    // told. Otherwise the fire could still find the victim at its old place.
    victim->transform.node.position[0] = 900.0f;
    victim->OnTransformChanged();
    stage->RefreshObjectBounds(victim);
    int burning = 0;
    for (int i = 0; i < 100; ++i) {
        Tick(fire);
        Tick(victim);
        if (State(victim)->burnTime > 0.0f) ++burning;
    }
    // 2 s from the last tick: at most 4 updates of it ran before the move.
    EXPECT_GE(burning, 2 * 32 - 4 - 1);
    // The full 2 s are 64 updates. The update that brings the time down to 0 is not counted as
    // burning, hence the further 1 taken off the lower bound.
    EXPECT_LE(burning, 2 * 32);
    EXPECT_EQ(State(victim)->burnTime, 0.0f);
    // 2 s at 20 per second cost at most 40 hit points; the lower bound leaves room for the part
    // burned before the move.
    EXPECT_LT(victim->hitPoints, hp - 30.0f);
    EXPECT_GT(victim->hitPoints, hp - 41.0f);
}

// The patch asks for the kill once its age exceeds the life plus half the random phase. Phase
// 0.999 adds 0.4995 s, passed at update 16 (0.5 s). With life 1, update 32 makes exactly 1.0 s,
// which is not enough, so it ends at 33; phase 0.5 moves the limit to 1.25 s, reached at 40 and
// exceeded at 41.
TEST_F(FireAndGas, APatchEndsAfterItsLifetimeAndUpToHalfASecondMore) {
    struct Case {
        const char* life;
        float random;
        int minUpdates, maxUpdates;  // the update that asks for the kill
    } cases[] = {
        {"0", 0.0f, 1, 1},
        {"0", 0.999f, 16, 17},
        {"1", 0.0f, 33, 33},
        {"1", 0.5f, 41, 41},
    };
    for (const Case& c : cases) {
        ClearActors();
        const std::string file = std::string("actors/t-short-") + c.life + ".xml";
        WritePatch(file, "Gas", "10", c.life);
        Actor* patch = Patch(file);
        ASSERT_NE(patch, nullptr);
        // Set after the patch has started and still effective, so the extra time is worked out
        // during the updates and not stored at the start.
        patch->randomPhase = c.random;
        // Stays 0 when the patch never asks, which then fails the lower bound.
        int killedAt = 0;
        for (int i = 1; i <= 200 && !killedAt; ++i)
            if (Tick(patch)) killedAt = i;
        EXPECT_GE(killedAt, c.minUpdates) << c.life << " " << c.random;
        EXPECT_LE(killedAt, c.maxUpdates) << c.life << " " << c.random;
    }
    // Through the stage: gone within 17 updates.
    ClearActors();
    // Relies on the type file that the cases with life "0" wrote above.
    Actor* patch = Patch("actors/t-short-0.xml");
    patch->randomPhase = 0.999f;
    // The stage may delete the patch during its update, so the loop asks the handle before it
    // touches the raw pointer again.
    ActorHandle handle(patch);
    for (int i = 0; i < 17; ++i) {
        patch->awake = true;
        stage->Update(kDt);
        if (!handle.Get() || handle.Get()->lifeState != 1) break;
    }
    EXPECT_TRUE(!handle.Get() || handle.Get()->lifeState != 1);
}

// Negative and non-finite values become 0, and a lifetime of 0 ends the patch at its first update.
// 1e30 is finite, so it is kept as it is.
TEST_F(FireAndGas, BrokenAttributesCountAsZeroAndNeverGiveANaN) {
    struct Case {
        const char* value;
        float dps, lifetime;
        bool killedAtOnce;
    } cases[] = {
        {"nan", 0.0f, 0.0f, true},
        {"-1", 0.0f, 0.0f, true},
        {"1e30", 1e30f, 1e30f, false},
        {"inf", 0.0f, 0.0f, true},
    };
    for (const Case& c : cases) {
        ClearActors();
        hits.clear();
        const std::string file = std::string("actors/t-broken") + c.value + ".xml";
        WritePatch(file, "Gas", c.value, c.value);
        Actor* patch = Patch(file);
        Actor* victim = Place("actors/t-victim.xml");
        ASSERT_TRUE(patch && victim);
        EXPECT_FLOAT_EQ(Fire(patch)->lifetime, c.lifetime) << c.value;
        bool killed = false;
        // Tick stands first in the condition so that it runs on every pass, even after the kill
        // was asked for.
        for (int i = 0; i < 4; ++i) killed = Tick(patch) || killed;
        EXPECT_EQ(killed, c.killedAtOnce) << c.value;
        // The loop also passes with no hits, so a patch that ends at once may deal a round of 0 or
        // none. For 1e30 one round of 1.25e29 is expected, which a float still holds.
        for (const Hit& h : HitsOn(victim)) {
            EXPECT_TRUE(std::isfinite(h.amount)) << c.value;
            EXPECT_GE(h.amount, 0.0f) << c.value;
            EXPECT_FLOAT_EQ(h.amount, c.dps * 0.125f) << c.value;
        }
        if (!c.killedAtOnce) {
            EXPECT_EQ(HitsOn(victim).size(), 1u) << c.value;
        }
        EXPECT_TRUE(std::isfinite(victim->hitPoints)) << c.value;
        EXPECT_FALSE(std::isnan(patch->actionTimer)) << c.value;
    }
    // A negative value is reported once, however many patches carry it (the report may have come
    // earlier in the run).
    const int before = CountLogLines("has a negative damage_per_second or max_time_alive");
    // A new type with the same bad value must not raise the count: the report is made once per
    // run, not once per type.
    WritePatch("actors/t-broken-again.xml", "Gas", "-1", "-1");
    for (int i = 0; i < 3; ++i) Tick(Patch("actors/t-broken-again.xml"));
    EXPECT_LE(before, 1);
    EXPECT_EQ(CountLogLines("has a negative damage_per_second or max_time_alive"), before);
}

TEST_F(FireAndGas, TheExplosivesBonusIsZeroAndReportedOnceWithoutItsService) {
    DeviceServices::Install(nullptr);
    Actor* player = Place("actors/t-victim.xml");
    MarkAsPlayer(player);
    EXPECT_EQ(DeviceServices::PlayerExplosivesDamageBonus(player), 0.0f);
    // Counted after the first call, which may have written the report, so the second call must add
    // nothing.
    const int reported = CountLogLines("the players' explosives damage bonus is not installed");
    EXPECT_EQ(DeviceServices::PlayerExplosivesDamageBonus(player), 0.0f);
    EXPECT_LE(reported, 1);
    EXPECT_EQ(CountLogLines("the players' explosives damage bonus is not installed"), reported);
    EXPECT_EQ(DeviceServices::PlayerExplosivesDamageBonus(nullptr), 0.0f);
    DeviceServices services;
    services.ExplosivesDamageBonus = Bonus;
    DeviceServices::Install(&services);
    s_bonus = 0.25f;
    EXPECT_EQ(DeviceServices::PlayerExplosivesDamageBonus(player), 0.25f);
    // An infinite bonus would make the damage infinite, so it counts as none.
    s_bonus = INFINITY;
    EXPECT_EQ(DeviceServices::PlayerExplosivesDamageBonus(player), 0.0f);
}

}  // namespace
