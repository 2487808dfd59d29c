// Hit particles: blood and spark makers, the cone burst and the bursts a hit throws at its target.
#include <cmath>
#include <string>
#include <vector>

#include "GibTestSupport.h"
#include "actors/CindervaleActorAttributesData.h"

namespace {

// Records what a burst asks of its maker.
class RecordingMaker : public ParticleMaker {
public:
    // Returns null after recording the request, so the burst must cope with a maker that hands
    // back no particle. The position is ignored.
    BitmapParticle* Emit(const float p[3], const float v[3], float size) override {
        // Only the length of the velocity is kept, so the checks hold whichever way the cone sends
        // a particle.
        speeds.push_back(sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
        sizes.push_back(size);
        return nullptr;
    }
    BitmapParticle* EmitFlash(const float p[3]) override {
        ++flashes;
        return nullptr;
    }
    // Both grow by one per Emit, in order, so index i in each describes the same particle; the
    // first-particle check relies on that pairing.
    std::vector<float> speeds, sizes;
    int flashes = 0;
};

class GibParticlesTest : public GibWorld {};

TEST_F(GibParticlesTest, ABurstSlowsFromItsStartingSpeedButNeverBelowFifty) {
    for (bool gore : {false, true}) {
        EngineSettings::SetBool("extra_blood_and_gore", gore);
        RecordingMaker maker;
        float at[3] = {100, 100, -20};
        gibs.EmitBurst(at, 100, &maker, 0.3f, 0.2f);
        // An assertion, since back() and index 0 below need a filled list. The count stays 100
        // with gore on or off.
        ASSERT_EQ(maker.speeds.size(), 100u);
        EXPECT_EQ(maker.flashes, 1);
        // Gore scales both size and speed by 1.2: 2.0 becomes 2.4 and 360 becomes 432. Sizes then
        // run from 0.2 to 0.8 without gore and from 0.24 to 0.96 with it.
        float base = gore ? 2.4f : 2.0f, start = gore ? 432.00003f : 360.0f;
        for (size_t i = 0; i < maker.sizes.size(); ++i) {
            EXPECT_GE(maker.sizes[i], base * 0.1f - 1e-5f);
            EXPECT_LT(maker.sizes[i], base * 0.4f + 1e-5f);
            EXPECT_GE(maker.speeds[i], 50.0f - 1e-3f);
            EXPECT_LE(maker.speeds[i], start + 200.0f + 1e-3f);
        }
        // The ceiling is the floor of 50 plus the random share of up to 200. Without gore the
        // smallest size, 0.2, costs 40, so eight such losses already take 360 below 50; 100
        // particles leave ample room.
        EXPECT_LE(maker.speeds.back(), 250.0f + 1e-3f) << "the speed has fallen to its floor";
        // The first particle starts from the full speed less its own size's share, plus up to 200.
        float first = start - 200.0f * maker.sizes[0];
        // For example, a first size of 0.5 without gore gives 360 - 100 = 260, so its speed must
        // lie between 260 and 460.
        EXPECT_GE(maker.speeds[0], first - 1e-2f);
        EXPECT_LT(maker.speeds[0], first + 200.0f + 1e-2f);
    }
    // A count below 1 still flashes, but throws nothing; "no_blood" not even the flash.
    RecordingMaker none;
    float at[3] = {0, 0, 0};
    gibs.EmitBurst(at, 0, &none, 0.0f, 0.2f);
    EXPECT_EQ(none.flashes, 1);
    EXPECT_TRUE(none.speeds.empty());
    EngineSettings::SetBool("no_blood", true);
    RecordingMaker off;
    gibs.EmitBurst(at, 10, &off, 0.0f, 0.2f);
    EXPECT_EQ(off.flashes, 0);
    EXPECT_TRUE(off.speeds.empty());
}

// Amount does not scale the count in proportion: 1 gives 6 and 100 gives 15. At 100, gore adds 10
// to either burst. NaN and infinity both give 0, so an infinite amount is not treated as a very
// large hit.
TEST_F(GibParticlesTest, HitCountsFollowTheAmountGoreAndDetail) {
    struct Case {
        float amount;
        bool second, gore;
        int detail, count;
    } cases[] = {
        {1, false, false, PARTICLE_DETAIL_DEFAULT, 6},       {1, false, false, PARTICLE_DETAIL_LOW, 1},
        {1, false, false, PARTICLE_DETAIL_MEDIUM, 3},        {100, false, false, PARTICLE_DETAIL_DEFAULT, 15},
        {100, false, true, PARTICLE_DETAIL_DEFAULT, 25},     {100, true, false, PARTICLE_DETAIL_DEFAULT, 30},
        {100, true, true, PARTICLE_DETAIL_DEFAULT, 40},      {NAN, false, false, PARTICLE_DETAIL_DEFAULT, 0},
        {INFINITY, true, false, PARTICLE_DETAIL_DEFAULT, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParticleGibSystem::HitBurstCount(c.amount, c.second, c.gore, c.detail), c.count)
            << c.amount << " second " << c.second << " gore " << c.gore << " detail " << c.detail;
}

// The switch changes bit 0x4 alone: 0x57 against 0x53 for blood, 0x6 against 0x2 for sparks.
// Sparks also enlarge the requested size 2.5 times, while blood keeps it.
TEST_F(GibParticlesTest, MakersSetTheirFlagsByTheCollisionSwitch) {
    float at[3] = {100, 100, -10}, v[3] = {10, 0, 0};
    struct Case {
        bool spark;
        uint32_t collide, flags;
    } cases[] = {{false, 1, 0x57}, {false, 0, 0x53}, {true, 1, 0x6}, {true, 0, 0x2}};
    for (const Case& c : cases) {
        gibs.blood.collideWithActors = gibs.sparks.collideWithActors = c.collide;
        BitmapParticle* p = c.spark ? gibs.sparks.Emit(at, v, 1.0f) : gibs.blood.Emit(at, v, 1.0f);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->flags, c.flags) << "spark " << c.spark << " collide " << c.collide;
        EXPECT_FLOAT_EQ(p->size, c.spark ? 2.5f : 1.0f);
    }
}

TEST_F(GibParticlesTest, HitsMakeBloodOrSparksByTheTargetsClass) {
    Actor* attacker = Spawn(100, 100);
    Actor* target = Spawn(200, 100);
    ASSERT_TRUE(attacker && target);
    CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(target);
    ASSERT_NE(attributes, nullptr);
    attributes->last_attacker.direction[0] = 1.0f;
    struct Case {
        int32_t actorClass;
        float amount, health;
        bool noBlood;
        int particles;  // the first burst of a hit of 1 is 6, the second 16
        // Whether a flare is expected, 0 or 1, not how many. It explains the robotic case's 7
        // particles: 6 sparks and the flare.
        int flares;
    } cases[] = {
        {ACTOR_CLASS_ORGANIC, 1, 100, false, 6, 0},   {ACTOR_CLASS_ROBOTIC, 1, 100, false, 7, 1},
        {ACTOR_CLASS_NONE, 1, 100, false, 0, 0},      {ACTOR_CLASS_ORGANIC, 0, 100, false, 0, 0},
        {ACTOR_CLASS_ORGANIC, 1, 100, true, 0, 0},    {ACTOR_CLASS_ORGANIC, 1, 7, false, 22, 0},
        {ACTOR_CLASS_ROBOTIC, NAN, 100, false, 0, 0},
    };
    for (const Case& c : cases) {
        // Particles and recorded graphics calls both accumulate, so without these clears a case
        // would count the previous one's results.
        stage->particles.Clear();
        graphics.calls.clear();
        EngineSettings::SetBool("no_blood", c.noBlood);
        attributes->actor_class = c.actorClass;
        // The hit's strength travels in the target's attributes rather than as an argument, so it
        // must be set before EmitHitParticles runs.
        attributes->last_attacker.damage = c.amount;
        // Low health brings the second burst: at 7 the same hit of 1 yields 6 + 16 = 22 particles,
        // against 6 at 100.
        target->hitPoints = c.health;
        GibSystem::Get()->EmitHitParticles(attacker, target);
        EXPECT_EQ(stage->particles.GetParticleCount(), c.particles)
            << "class " << c.actorClass << " amount " << c.amount << " health " << c.health;
        // The bitmap may be requested more than once for a flare, so the call count is reduced to
        // 0 or 1.
        EXPECT_EQ(graphics.Count("GetBitmap fxs/flare.png") > 0 ? 1 : 0, c.flares) << "class " << c.actorClass;
    }
    // At LOW detail a hit of 1 still throws one drop, never none.
    stage->particles.Clear();
    EngineSettings::SetBool("no_blood", false);
    ParticleEffectLibrary::SetDetailLevel(PARTICLE_DETAIL_LOW);
    // The table ends on a robotic target with NaN damage, so class and damage must be set again
    // here.
    attributes->actor_class = ACTOR_CLASS_ORGANIC;
    attributes->last_attacker.damage = 1.0f;
    target->hitPoints = 100.0f;
    GibSystem::Get()->EmitHitParticles(attacker, target);
    EXPECT_EQ(stage->particles.GetParticleCount(), 1);
}

}  // namespace
