// Auras and pulses on a combat stage: growth and ticks, who each query kind keeps, what each aura
// does to its targets, when a pulse fires and whom it hurts, and the rings they draw.
#include <math.h>

#include <map>
#include <string>
#include <vector>

#include "../stage/StageDrawTestSupport.h"
#include "CombatTestSupport.h"
#include "actors/AreaEffects.h"
#include "actors/CombatServices.h"
#include "stage/KeyValueStore.h"
#include "stage/ParticleSystem.h"
#include "stage/WorldServices.h"

namespace {

// Steps auras and pulses by hand at a fixed 1/60 s, so a test can name the exact step at which
// something happens. The fixture writes three actor types, gives each effect name its pointer and
// hooks a ring observer; the tests spawn actors round an owner, call the update methods and read
// back hit points, recorded rings and the spawn counter. Rings and counter outlive a single call,
// so tests clear the list or compare counts before and after. Fifteen steps bring an aura to its
// first tick at radius 37.5, enough for targets 30 units away.
const float kDt = 1.0f / 60.0f;

// Effects by name as distinct stand-in pointers; the spawn counter tells how many were spawned.
std::map<std::string, int>& EffectIds() {
    static std::map<std::string, int> ids;
    return ids;
}
int s_effectSlots[64];
ParticleEffect* EffectNamed(const char* name) {
    // An unseen name takes the next slot number, so the same name yields the same pointer for the
    // whole run. A null name is looked up as the empty name. From the 65th name on the modulo
    // reuses slots, and two names would then share a pointer.
    auto& ids = EffectIds();
    auto it = ids.find(name ? name : "");
    if (it == ids.end()) it = ids.emplace(name ? name : "", (int)ids.size() % 64).first;
    return reinterpret_cast<ParticleEffect*>(&s_effectSlots[it->second]);
}

struct RingCall {
    AOERingLayer layer;
    std::string bitmap;
    float z;
};
std::vector<RingCall>& Rings() {
    static std::vector<RingCall> rings;
    return rings;
}
void RecordRing(const AOERingLayer& layer, float, float, float z) {
    Rings().push_back({layer, layer.bitmap ? layer.bitmap : "", z});
}

// A plain aura that notes when and with which radius it applied.
class CountingAura : public AOESystem {
public:
    void ApplyToTarget(Actor* target, Actor*, float) override {
        applied.push_back(step);
        radii.push_back(radius);
    }
    int step = 0;
    std::vector<int> applied;
    std::vector<float> radii;
};

// Owners in these tests are spawned from t-friend.xml, so friend and enemy are meant from that
// actor's side: it shares the ENEMIES group with other t-friend actors, while t-enemy.xml and
// t-hard.xml carry PLAYERS.
class AreaEffects : public CombatWorld {
protected:
    void SetUp() override {
        CombatWorld::SetUp();
        WorldResourceHooks hooks = {};
        hooks.get_particle_effect = EffectNamed;
        World_SetResourceHooks(&hooks);
        AOE_SetRingObserver(RecordRing);
        Rings().clear();
        WriteType("actors/t-enemy.xml",
                  "ai=\"TestTarget\" renderer=\"Default\" additional_flags=\"FRIEND_OR_FOE,SOLID\" "
                  "friend_group=\"PLAYERS\" hit_points=\"100\"",
                  "type=\"CYLINDER\" cylinder_radius=\"10\" cylinder_min_z=\"-80\" cylinder_max_z=\"0\"");
        WriteType("actors/t-hard.xml",
                  "ai=\"TestTarget\" renderer=\"Default\" additional_flags=\"FRIEND_OR_FOE,SOLID,INDESTRUCTIBLE\" "
                  "friend_group=\"PLAYERS\" hit_points=\"100\"");
        WriteType("actors/t-friend.xml",
                  "ai=\"TestTarget\" renderer=\"Default\" additional_flags=\"FRIEND_OR_FOE,SOLID\" "
                  "friend_group=\"ENEMIES\" hit_points=\"100\"");
    }
    void TearDown() override {
        AOE_SetRingObserver(nullptr);
        World_SetResourceHooks(nullptr);
        // Cleared here as well because a failed ASSERT leaves the vampiric test before its own
        // reset, and the hook would reach the next test.
        CindervaleGameServices::SetPlayerHealHook(nullptr);
        CombatWorld::TearDown();
    }
    // Owner, friend, enemy, INDESTRUCTIBLE enemy, dead enemy and crate around (300, 300).
    struct Crowd {
        Actor* owner;
        Actor* friendly;
        Actor* enemy;
        Actor* hard;
        Actor* dead;
        Actor* crate;
    };
    // Places the others 40 to about 42.4 units from the owner, the crate being the farthest with
    // its offset of (30, 30). A query of radius 100 thus covers them, and the kind decides who is
    // kept.
    Crowd MakeCrowd() {
        Crowd c{};
        c.owner = Spawn("actors/t-friend.xml", 300, 300);
        c.friendly = Spawn("actors/t-friend.xml", 340, 300);
        c.enemy = Spawn("actors/t-enemy.xml", 260, 300);
        c.hard = Spawn("actors/t-hard.xml", 300, 340);
        c.dead = Spawn("actors/t-enemy.xml", 300, 260);
        c.crate = Spawn("actors/t-block.xml", 330, 330);
        c.dead->hitPoints = 0.0f;
        return c;
    }
    static std::vector<ActorHandle> Query(Actor* owner, int kind, float radius) {
        std::vector<ActorHandle> found;
        AOE_QueryTargets(owner, kind, radius, &found);
        return found;
    }
    static bool Holds(const std::vector<ActorHandle>& list, Actor* a) {
        for (const ActorHandle& h : list)
            if (h.Get() == a) return true;
        return false;
    }
};

TEST_F(AreaEffects, AnAuraGrowsAtOneHundredFiftyAndTicksEveryQuarterSecond) {
    Actor* owner = Spawn("actors/t-friend.xml", 300, 300);
    Spawn("actors/t-enemy.xml", 320, 300);
    CountingAura aura;
    // The aura's own step is the loop variable, which is how ApplyToTarget knows the current step.
    // At 150 a second the radius gains 2.5 a step: 37.5 at step 15, 147.5 at 59 and 150 at 60.
    // Steps 61 to 70 show that it then stays there.
    for (aura.step = 1; aura.step <= 70; ++aura.step) {
        aura.Update(owner, AOE_QUERY_ENEMIES, kDt, 150.0f);
        if (aura.step == 59) EXPECT_LT(aura.radius, 150.0f);
        if (aura.step == 60) EXPECT_FLOAT_EQ(aura.radius, 150.0f) << "a second to grow to 150";
    }
    EXPECT_FLOAT_EQ(aura.radius, 150.0f) << "no more than the maximum";
    // Ticks fall on steps 15, 30, 45 and 60; the next would be 75. ASSERT stops the test here
    // because the lines below index up to applied[3].
    ASSERT_GE(aura.applied.size(), 4u);
    EXPECT_EQ(aura.applied[0], 15);
    EXPECT_NEAR(aura.radii[0], 37.5f, 1e-3);
    EXPECT_EQ(aura.applied[1], 30);
    EXPECT_EQ(aura.applied[3], 60);
    aura.Update(owner, AOE_QUERY_ENEMIES, kDt, 100.0f);
    EXPECT_FLOAT_EQ(aura.radius, 100.0f) << "a lowered maximum cuts the ring at once";
}

TEST_F(AreaEffects, EachQueryKindKeepsItsActors) {
    Crowd c = MakeCrowd();
    // Expected members per kind. 0 keeps friends without the owner, 1 living enemies, 2 both of
    // these and the owner, and 3 also takes the dead and the crate. The INDESTRUCTIBLE actor
    // appears in none of the rows, and the kinds 5 and -1 find nobody.
    struct Row {
        int kind;
        bool owner, friendly, enemy, hard, dead, crate;
    } rows[] = {
        {0, false, true, false, false, false, false}, {1, false, false, true, false, false, false},
        {2, true, true, true, false, false, false},   {3, true, true, true, false, true, true},
        {5, false, false, false, false, false, false}, {-1, false, false, false, false, false, false},
    };
    for (const Row& row : rows) {
        std::vector<ActorHandle> found = Query(c.owner, row.kind, 100.0f);
        EXPECT_EQ(Holds(found, c.owner), row.owner) << "kind " << row.kind;
        EXPECT_EQ(Holds(found, c.friendly), row.friendly) << "kind " << row.kind;
        EXPECT_EQ(Holds(found, c.enemy), row.enemy) << "kind " << row.kind;
        EXPECT_EQ(Holds(found, c.hard), row.hard) << "kind " << row.kind;
        EXPECT_EQ(Holds(found, c.dead), row.dead) << "kind " << row.kind;
        EXPECT_EQ(Holds(found, c.crate), row.crate) << "kind " << row.kind;
    }
    // Kind 3 is the widest row above, so an empty result here comes from the radius and not from
    // the kind.
    for (float r : {0.0f, -5.0f, NAN, INFINITY}) EXPECT_TRUE(Query(c.owner, 3, r).empty()) << r;
}

TEST_F(AreaEffects, VampiricDrainsAQuarterSecondOfItsRateAndHealsTheOwner) {
    Actor* owner = Spawn("actors/t-friend.xml", 300, 300);
    Actor* a = Spawn("actors/t-enemy.xml", 330, 300);
    Actor* b = Spawn("actors/t-enemy.xml", 270, 300);
    owner->hitPoints = 50.0f;
    VampiricAttack vampire;
    vampire.drainRate = 10.0f;
    // One tick: 10 a second over 0.25 s drains 2.5 from each of the two targets, and the owner
    // gains 2.5 twice, from 50 to 55.
    for (int i = 0; i < 15; ++i) vampire.UpdateAura(owner, kDt, 150.0f);
    EXPECT_NEAR(a->hitPoints, 97.5f, 1e-3);
    EXPECT_NEAR(b->hitPoints, 97.5f, 1e-3);
    EXPECT_NEAR(owner->hitPoints, 55.0f, 1e-3) << "2.5 per target";
    EXPECT_EQ(vampire.targets.Count(), 2);

    owner->hitPoints = 99.0f;
    for (int i = 0; i < 15; ++i) vampire.UpdateAura(owner, kDt, 150.0f);
    EXPECT_FLOAT_EQ(owner->hitPoints, 100.0f) << "capped at the maximum";

    // A player's owner gets a tenth, through the player's heal.
    static std::vector<float> heals;
    heals.clear();
    CindervaleGameServices::SetPlayerHealHook([](Actor*, float amount) { heals.push_back(amount); });
    int record = 0;
    // A non-null player pointer is what turns the owner into a player's actor here. It points at a
    // local variable, so it has to be reset before the test returns and the world is torn down.
    owner->GetCindervaleState()->player = reinterpret_cast<CindervalePlayer*>(&record);
    owner->hitPoints = 50.0f;
    for (int i = 0; i < 15; ++i) vampire.UpdateAura(owner, kDt, 150.0f);
    ASSERT_EQ(heals.size(), 2u);
    EXPECT_NEAR(heals[0], 0.25f, 1e-4);
    EXPECT_FLOAT_EQ(owner->hitPoints, 50.0f) << "healed only through the player";
    CindervaleGameServices::SetPlayerHealHook(nullptr);
    for (int i = 0; i < 15; ++i) vampire.UpdateAura(owner, kDt, 150.0f);
    EXPECT_NEAR(owner->hitPoints, 50.5f, 1e-3) << "without the hook: healed, capped, no popup";
    owner->GetCindervaleState()->player = nullptr;
}

TEST_F(AreaEffects, AllyHealerHealsFriendsButNotPlayersNorPastTheirMaximum) {
    EngineSettings::SetBool("draw_game_ui_damage_floaters", true);
    Actor* owner = Spawn("actors/t-friend.xml", 300, 300);
    Actor* hurt = Spawn("actors/t-friend.xml", 330, 300);
    Actor* nearlyWhole = Spawn("actors/t-friend.xml", 270, 300);
    Actor* player = Spawn("actors/t-friend.xml", 300, 330);
    Actor* enemy = Spawn("actors/t-enemy.xml", 300, 270);
    int record = 0;
    player->GetCindervaleState()->player = reinterpret_cast<CindervalePlayer*>(&record);
    hurt->hitPoints = 50.0f;
    nearlyWhole->hitPoints = 99.0f;
    player->hitPoints = 50.0f;
    enemy->hitPoints = 50.0f;
    // Below its maximum like the others, so an unchanged value shows that it was passed over and
    // not that it was already full.
    owner->hitPoints = 50.0f;
    AllyHealer healer;
    healer.healRate = 12.0f;
    // One tick heals 12 * 0.25 = 3, so 50 becomes 53, and 99 would become 102 without the cap.
    for (int i = 0; i < 15; ++i) healer.UpdateAura(owner, kDt, 150.0f);
    EXPECT_NEAR(hurt->hitPoints, 53.0f, 1e-3);
    EXPECT_FLOAT_EQ(nearlyWhole->hitPoints, 100.0f);
    EXPECT_FLOAT_EQ(player->hitPoints, 50.0f) << "never a player";
    EXPECT_FLOAT_EQ(enemy->hitPoints, 50.0f);
    EXPECT_FLOAT_EQ(owner->hitPoints, 50.0f) << "not the owner";
    // Two friends were healed and two texts read +3, so the popup shows the nominal heal even for
    // the one that gained a single point.
    EXPECT_EQ(CountText("+3"), 2);
    player->GetCindervaleState()->player = nullptr;
}

TEST_F(AreaEffects, SlowingSkipsImmuneAndUntargetableActorsAndMarksOnlyNewSlows) {
    Actor* owner = Spawn("actors/t-friend.xml", 300, 300);
    Actor* plain = Spawn("actors/t-enemy.xml", 330, 300);
    Actor* immune = Spawn("actors/t-enemy.xml", 270, 300);
    Actor* hidden = Spawn("actors/t-enemy.xml", 300, 330);
    Actor* slowed = Spawn("actors/t-enemy.xml", 300, 270);
    immune->GetCindervaleState()->immuneToAuras = 1;
    hidden->GetCindervaleState()->targetable = 0;
    // Already slowed, with a shorter time than the field's. The tick lifts it to 2 but doesn't
    // spawn the effect again.
    slowed->GetCindervaleState()->attributeFactors.slowTime = 0.5f;
    SlowDownField field;
    field.slowTime = 2.0f;
    int before = ParticleEffectLibrary::GetSpawnCount();
    for (int i = 0; i < 15; ++i) field.Update(owner, field.queryKind, kDt, 150.0f);
    EXPECT_FLOAT_EQ(plain->GetCindervaleState()->attributeFactors.slowTime, 2.0f);
    EXPECT_FLOAT_EQ(slowed->GetCindervaleState()->attributeFactors.slowTime, 2.0f);
    EXPECT_FLOAT_EQ(immune->GetCindervaleState()->attributeFactors.slowTime, 0.0f);
    EXPECT_FLOAT_EQ(hidden->GetCindervaleState()->attributeFactors.slowTime, 0.0f);
    EXPECT_EQ(ParticleEffectLibrary::GetSpawnCount() - before, 1) << "\"effects/slown_actor.xml\" on the new slow only";
}

TEST_F(AreaEffects, TargetEffectsComeAfterSeventiethsOfASecondAndTheDrainersAfterTwentieths) {
    Actor* owner = Spawn("actors/t-friend.xml", 300, 300);
    Spawn("actors/t-enemy.xml", 330, 300);
    VampiricAttack vampire;
    HealthDrainer drainer;
    // The tick at step 15 fills each aura's target list, with the enemy 30 units away inside
    // radius 37.5. UpdateEffects is then called alone below, so the spawns counted there come from
    // it.
    for (int i = 0; i < 15; ++i) vampire.Update(owner, vampire.queryKind, kDt, 150.0f);
    for (int i = 0; i < 15; ++i) drainer.Update(owner, drainer.queryKind, kDt, 150.0f);
    ASSERT_EQ(vampire.targets.Count(), 1);
    struct Row {
        AOESystem* aura;
        std::vector<int> steps;
    } rows[] = {{&vampire, {5, 10, 15}}, {&drainer, {3, 6, 9, 12, 15}}};
    for (Row& row : rows) {
        std::vector<int> steps;
        for (int step = 1; step <= 15; ++step) {
            int before = ParticleEffectLibrary::GetSpawnCount();
            row.aura->UpdateEffects(kDt);
            if (ParticleEffectLibrary::GetSpawnCount() > before) steps.push_back(step);
        }
        EXPECT_EQ(steps, row.steps);
    }
}

// At 400 a second the radius would need 30 steps of 6.67 to cover 200. Firing at step 53 therefore
// comes 23 steps, about 0.38 s, after that.
TEST_F(AreaEffects, APulseOfTwoHundredAtFourHundredFiresAtStepFiftyThree) {
    Actor* owner = Spawn("actors/t-friend.xml", 300, 300);
    // Counts firings through the OnFired override, since the pulse's own state is already reset by
    // the time Update returns.
    struct Counting : AOEPulseSystem {
        void OnFired(Actor*) override { ++fired; }
        int fired = 0;
    } pulse;
    pulse.Configure(200.0f, 400.0f);
    ASSERT_TRUE(pulse.Start(owner));
    int firedAt = 0;
    for (int step = 1; step <= 120 && !firedAt; ++step) {
        pulse.Update(owner, kDt);
        if (pulse.fired) firedAt = step;
    }
    EXPECT_EQ(firedAt, 53);
    EXPECT_FALSE(pulse.IsStarted()) << "reset after firing";
    EXPECT_EQ(pulse.radius, 0.0f);

    struct Bad {
        float maximum, speed;
    } bad[] = {{0.5f, 400.0f}, {200.0f, 0.0f}, {200.0f, -5.0f}, {NAN, 400.0f}, {200.0f, NAN}, {1e30f, 400.0f}};
    for (const Bad& b : bad) {
        DamagePulseAttack refused;
        refused.Configure(b.maximum, b.speed);
        EXPECT_FALSE(refused.Start(owner)) << b.maximum << " " << b.speed;
        // A refused pulse has to stay inert: a second of updates may not grow it, and Draw may not
        // report a ring for it.
        for (int i = 0; i < 60; ++i) refused.Update(owner, kDt);
        EXPECT_EQ(refused.radius, 0.0f);
        Rings().clear();
        refused.Draw(owner);
        EXPECT_TRUE(Rings().empty()) << "not drawn";
    }
    DamagePulseAttack unconfigured;
    EXPECT_FALSE(unconfigured.Start(owner));
}

TEST_F(AreaEffects, ADamagePulseHitsPlayersHardAndEverythingElseLightly) {
    Actor* owner = Spawn("actors/t-friend.xml", 300, 300);
    Actor* player = Spawn("actors/t-enemy.xml", 330, 300);
    Actor* enemy = Spawn("actors/t-enemy.xml", 270, 300);
    Actor* crate = Spawn("actors/t-block.xml", 300, 340);
    int record = 0;
    player->GetCindervaleState()->player = reinterpret_cast<CindervalePlayer*>(&record);
    DamagePulseAttack pulse;
    pulse.Configure(200.0f, 400.0f);
    ASSERT_TRUE(pulse.Start(owner));
    int before = ParticleEffectLibrary::GetSpawnCount();
    // Stops on the firing step found in the test above, with the same maximum and speed, so one
    // hit lands: 40 for the player, 8 for the enemy and the owner.
    for (int i = 0; i < 53; ++i) pulse.Update(owner, kDt);
    EXPECT_FLOAT_EQ(player->hitPoints, 60.0f);
    EXPECT_FLOAT_EQ(enemy->hitPoints, 92.0f);
    EXPECT_FLOAT_EQ(crate->hitPoints, 992.0f);
    EXPECT_FLOAT_EQ(owner->hitPoints, 92.0f) << "kind 3 takes its owner too";
    EXPECT_EQ(ParticleEffectLibrary::GetSpawnCount() - before, 100) << "dust over the disc";
    player->GetCindervaleState()->player = nullptr;
}

TEST_F(AreaEffects, RingsAreDrawnWithTheirLayers) {
    RecordingGraphics graphics;
    Actor* owner = Spawn("actors/t-friend.xml", 300, 300);
    DamagePulseAttack pulse;
    pulse.Configure(400.0f, 400.0f);
    pulse.radius = 200.0f;
    pulse.Draw(owner);
    ASSERT_EQ(Rings().size(), 1u);
    const RingCall& wave = Rings()[0];
    EXPECT_EQ(wave.layer.dashes, 60);
    EXPECT_FLOAT_EQ(wave.layer.gap, 3.14159265f / 64.0f);
    // The casts cut off the fraction, so inner lies in [183.5, 184) and the ring's width in [16.5,
    // 17).
    EXPECT_EQ((int)(2.0f * wave.layer.inner), 367);
    EXPECT_EQ((int)(2.0f * (wave.layer.outer - wave.layer.inner)), 33);
    EXPECT_EQ(wave.layer.colour, 0x7AFF1678u);
    EXPECT_EQ(wave.bitmap, "ui/gfx/wave.png");
    EXPECT_EQ(wave.z, -10.0f);
    ASSERT_GE(graphics.calls.size(), 3u);
    EXPECT_EQ(graphics.Count("SetBlend 2"), 1);
    EXPECT_EQ(graphics.calls[graphics.calls.size() - 2], "SetBlend 1") << "back to NORMAL";
    EXPECT_EQ(graphics.calls.back(), "SetColor 1.00 1.00 1.00") << "and white";

    Rings().clear();
    AllyHealer healer;
    healer.radius = 50.0f;
    owner->transform.node.scale = 0.25f;
    healer.Draw(owner);
    ASSERT_EQ(Rings().size(), 1u);
    // Alpha sits in the top byte and the colour in the lower three, so this is pure green at alpha
    // 61 of 255.
    EXPECT_EQ(Rings()[0].layer.colour >> 24, 61u);
    EXPECT_EQ(Rings()[0].layer.colour & 0xFFFFFFu, 0x00FF00u);

    struct Row {
        AOESystem* aura;
        size_t layers;
    };
    VampiricAttack vampire;
    HealthDrainer drainer;
    SlowDownField slow;
    AOESystem plain;
    Row rows[] = {{&vampire, 2}, {&drainer, 3}, {&slow, 2}, {&plain, 1}, {&healer, 1}};
    for (Row& row : rows) {
        for (float r : {0.0f, 80.0f}) {
            Rings().clear();
            row.aura->radius = r;
            row.aura->Draw(owner);
            EXPECT_EQ(Rings().size(), r > 0.0f ? row.layers : 0u) << r;
        }
    }
    Rings().clear();
    pulse.radius = 0.0f;
    pulse.Draw(owner);
    EXPECT_TRUE(Rings().empty()) << "r 0: none";
}

// Values from broken data: nothing grows past the limit, nothing turns NaN, nothing crashes.
TEST_F(AreaEffects, BadValuesGiveNoNaNs) {
    Actor* owner = Spawn("actors/t-friend.xml", 300, 300);
    Actor* enemy = Spawn("actors/t-enemy.xml", 330, 300);
    // The same bad value serves as drain rate, time step and maximum radius. Each round then
    // repeats the update with a proper step, so a NaN left in radius or timer by the first call
    // would carry into the second.
    for (float v : {NAN, 0.0f, -5.0f, 1e30f, INFINITY}) {
        HealthDrainer drainer;
        drainer.drainRate = v;
        for (int i = 0; i < 30; ++i) {
            drainer.UpdateAura(owner, v, v);
            drainer.UpdateAura(owner, kDt, v);
        }
        EXPECT_TRUE(isfinite(drainer.radius)) << v;
        EXPECT_TRUE(isfinite(drainer.tickTimer)) << v;
        EXPECT_LE(drainer.radius, AOESystem::kMaximumRadius);
        EXPECT_FALSE(isnan(enemy->hitPoints)) << v;
        enemy->hitPoints = 100.0f;
    }
}

}  // namespace
