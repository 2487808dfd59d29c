// Broken effect files: reported, the rest loads, spawning stays inside the pools.
#include <fstream>
#include <sstream>

#include "ParticleTestSupport.h"
#include "particles/ParticleEffect.h"
#include "particles/ParticleEffectComponent.h"
#include "particles/ParticleEffectLibrary.h"

namespace {

// Feeds damaged effect files and oversized texts to the effect loader and checks three things: the
// report in the log, the values that remain and the number of particles that result. The fixture
// copies a file into the test's folder, loads it through the library and then plays the effect at
// the three detail levels into a system with room for 16 + 4 + 4 particles. The peak count shows
// whether the pools held. A log capture has to exist before the load, because the messages are
// written while the file is read.
class ParticleBadInputTest : public ParticleFixture {
protected:
    // The library finds effects by their name in the test's folder, so the fixture is copied there
    // first. A fixture that can't be opened becomes an empty file, which the tests then notice by
    // the missing list or messages.
    ParticleEffect* LoadFixture(const char* name) {
        std::ifstream f(std::string(VQ_SOURCE_DIR) + "/tests/fixtures/particles/" + name, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        Write(std::string("effects/") + name, ss.str());
        return ParticleEffectLibrary::GetEffect((std::string("effects/") + name).c_str());
    }
    // Spawns at every level into small pools and steps a second.
    int SpawnAndStep(ParticleEffect* effect) {
        // One system serves the three levels, so a later spawn can meet pools still partly filled
        // by the level before.
        ParticleSystem system(16, 4, 4);
        int most = 0;
        for (int level = 0; level < 3; ++level) {
            ParticleEffectLibrary::SetDetailLevel(level);
            const float at[3] = {30, 30, -50};
            ParticleEffectLibrary::SpawnEffect(effect, &system, at, at, nullptr, nullptr, true);
            for (int i = 0; i < 60; ++i) {
                system.Update(1.0f / 60.0f);
                system.Draw(1);
                // The peak is taken after each step, since effects started by emission or death
                // can raise the count long after the spawn.
                most = std::max(most, system.GetParticleCount());
            }
        }
        // The detail level belongs to the library, not to this system, so it is put back for the
        // tests that follow.
        ParticleEffectLibrary::SetDetailLevel(0);
        return most;
    }
};

TEST_F(ParticleBadInputTest, BadLevelsParametersAndTextsAreReportedAndTheRestLoads) {
    LogCapture log;
    ParticleEffect* effect = LoadFixture("bad-high.xml");
    EXPECT_TRUE(log.Has("Effect file file 'effects/bad-high.xml': invalid detail level 'HIGH'."));
    EXPECT_TRUE(log.Has("Unknown parameter 'colour' in effect 'effects/bad-high.xml'."));
    EXPECT_TRUE(log.Has("Expecting UNKNOWN,BITMAP,MODEL,TEXT parameter for 'class'"));
    EXPECT_TRUE(log.Has("Expecting <float> or <float;float> parameter for 'move_speed'"));
    EXPECT_TRUE(log.Has("Expecting float,float,float parameter for 'move_direction'"));
    EXPECT_TRUE(log.Has("Particle Effect 'effects/bad-high.xml' has blend_mode NULL!"));
    ASSERT_TRUE(effect->lists[0]);
    EXPECT_EQ(effect->lists[0]->Count(), 2);
    EXPECT_LE(SpawnAndStep(effect), 16 + 4 + 4);
}

// A number such as 'nan' is replaced by 0 in ranges and in the times of curve keys alike. The
// estimate must still give a usable pool size for such an effect.
TEST_F(ParticleBadInputTest, NonFiniteNumbersReadAsZero) {
    LogCapture log;
    ParticleEffect* effect = LoadFixture("nan-ranges.xml");
    EXPECT_TRUE(log.Has("Effect parameter number 'nan' is not finite; 0 is used."));
    ASSERT_TRUE(effect->lists[0]);
    ParticleEffectComponent* c = (*effect->lists[0])[0];
    EXPECT_EQ(c->age_to_die->min, 0.0f);
    EXPECT_EQ(c->move_speed->min, 0.0f);
    EXPECT_EQ(c->alpha_curve->keys[1].time, 0.0f);
    EXPECT_LE(SpawnAndStep(effect), 16 + 4 + 4);
    int32_t counts[4];
    float interval = 0.0f;
    effect->EstimateParticleCounts(&interval, counts);
    EXPECT_EQ(counts[1], 2048) << "pools are sized from the estimate";
}

// The file names itself as its death effect. The count rises by one only, because the inner
// reference finds the entry that is still being loaded instead of starting a second load.
TEST_F(ParticleBadInputTest, SelfReferenceLoadsOnceAndSpawnsInsideThePools) {
    int before = Particles_GetEffectCount();
    ParticleEffect* effect = LoadFixture("self-reference.xml");
    EXPECT_EQ(Particles_GetEffectCount(), before + 1);
    ParticleEffectComponent* c = (*effect->lists[0])[0];
    EXPECT_EQ(c->effect_on_death->effect, effect);
    EXPECT_LE(SpawnAndStep(effect), 16 + 4 + 4);
}

// The text holds 1,000,000 names of six characters each, separator included. The last semicolon
// leaves one empty entry behind it, hence 1,000,001 in the message. The parse still succeeds and
// keeps the first 256.
TEST_F(ParticleBadInputTest, MillionEntryListsAreBounded) {
    LogCapture log;
    std::string names;
    names.reserve(6000000);
    for (int i = 0; i < 1000000; ++i) names += "b.png;";
    ParticleEffectComponent component;
    EXPECT_TRUE(component.bitmaps->Parse(names.c_str()));
    EXPECT_EQ(component.bitmaps->items.Count(), 256);
    EXPECT_TRUE(log.Has("Parameter 'bitmaps' lists 1000001 entries; the first 256 are used."));
}

}  // namespace
