// Emission, spawning of one particle, the estimate, and effect files with their detail levels.
#include <cmath>

#include "ParticleTestSupport.h"
#include "audio/vq_sound.h"
#include "particles/Particle.h"
#include "particles/ParticlePool.h"
#include "particles/ParticleEffect.h"
#include "particles/ParticleEffectComponent.h"
#include "particles/ParticleEffectLibrary.h"
#include "stage/WorldServices.h"

namespace {

// Spawns particles from effect components and effect files and checks where they start, which way
// they move, which flags and colours they get and how many the pools accept. Most tests fill a
// component from text, describe the place and turn of a spawn in a record, and read the result
// from a small particle system. The later ones go through the library with files of several detail
// levels, a saved effect and a trail. A component has to outlive the particles it spawned, because
// they point at its curves.
class ParticleEffectTest : public ParticleFixture {
protected:
    // Builds a spawn at a fixed place, turned about the z axis. The rotation is a quaternion with
    // its scalar part first and uses half the angle, so a turn of 0 gives 1, 0, 0, 0.
    ParticleEffectSpawnParameters Record(ParticleSystem* system, float turn = 0.0f) {
        ParticleEffectSpawnParameters r = {
            system, {10, 10, -50}, {cosf(turn / 2), 0, 0, sinf(turn / 2)}, 1.0f, 1.0f, nullptr, true, 0.0f};
        return r;
    }
};

// Put in place of the global listener to count the sounds that the stage reports, without playing
// anything.
struct SoundCounter : MirefallowListener {
    int played = 0;
    void OnStageSoundPlayed(Stage*, vq_sound_t*, const float*, Actor*, float) override { ++played; }
};

TEST_F(ParticleEffectTest, ZeroParticlesStillPlaysTheSound) {
    static vq_sound_t s_sound = {};
    SoundCounter counter;
    MirefallowListener* saved = g_mirefallow_listener;
    g_mirefallow_listener = &counter;
    ParticleEffectComponent component;
    component.number_of_particles->Parse("0");
    // The list is filled by hand and not by Parse, so the flag that Parse would set has to be set
    // here.
    component.sounds->is_set = true;
    component.sounds->items.Add(&s_sound);
    ParticleSystem system(4, 0, 0);
    ParticleEffectSpawnParameters record = Record(&system);
    // Emitting exactly at the listener makes the distance zero, so a missing sound can't be
    // explained by being out of range.
    record.position[0] = stage->sound_listener[0];
    record.position[1] = stage->sound_listener[1];
    record.position[2] = stage->sound_listener[2];
    StageObject owner(STAGE_OBJECT_MARKER);
    record.owner = &owner;
    component.Emit(record);
    // The sound is a static object of this test. It is taken out of the list before the component
    // is destroyed, so the destructor finds no reference to give back.
    component.sounds->items.Clear();
    // The counter lives on this stack frame, so the global pointer must be restored before the
    // test ends.
    g_mirefallow_listener = saved;
    EXPECT_EQ(counter.played, 1);
    EXPECT_EQ(system.GetParticleCount(), 0);
}

// Six particles are wanted but the pool has room for four, and those four stay. A delay becomes a
// negative starting age: 0.25 seconds gives -0.25.
TEST_F(ParticleEffectTest, EmissionStopsAtTheFirstRefusalAndDelaysParticles) {
    ParticleEffectComponent component;
    component.number_of_particles->Parse("6");
    component.bitmaps->Parse("a.png");
    ParticleSystem system(4, 0, 0);
    ParticleEffectSpawnParameters record = Record(&system);
    record.delay = 0.25f;
    component.Emit(record);
    EXPECT_EQ(system.GetParticleCount(), 4);
    EXPECT_FLOAT_EQ(system.bitmap_pool->live_head->age, -0.25f);
    ParticleEffectComponent empty;
    empty.number_of_particles->Parse("3");
    ParticleSystem other(4, 0, 0);
    empty.Emit(Record(&other));
    EXPECT_EQ(other.GetParticleCount(), 0) << "an empty bitmap list spawns nothing";
}

// Unturned, a particle moves along x, so after a turn of c the angle of its velocity is c itself.
// The angles stay between -pi and pi, the range atan2f returns; a larger one would come back
// wrapped.
TEST_F(ParticleEffectTest, SpawnRotationTurnsVelocityAndParticle) {
    ParticleEffectComponent component;
    component.bitmaps->Parse("a.png");
    for (float c : {0.5f, -2.0f, 3.0f}) {
        // With room for one particle, a new system is needed for each angle.
        ParticleSystem system(1, 0, 0);
        Particle* p = component.SpawnParticle(Record(&system, c));
        ASSERT_TRUE(p);
        EXPECT_NEAR(atan2f(p->velocity[1], p->velocity[0]), c, 1e-5);
        EXPECT_NEAR(p->rotation[2], c, 1e-5);
    }
}

TEST_F(ParticleEffectTest, SpawnedParticleTakesTheParameters) {
    ParticleEffectComponent component;
    component.bitmaps->Parse("a.png");
    component.move_speed->Parse("0");
    // The first move goes along the velocity, so at speed 0 it has no direction and the 50 must
    // not shift the particle.
    component.initial_move->Parse("50");
    component.collide_to_static_actors->Parse("true");
    component.velocity_based_rotation->Parse("false");
    component.color_curve->Parse("0,0.2,0.4,0.6");
    component.alpha_curve->Parse("0,0.3;1,0");
    ParticleSystem system(2, 0, 0);
    Particle* p = component.SpawnParticle(Record(&system));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->position[0], 10.0f) << "no move without a velocity";
    EXPECT_TRUE(p->flags & PARTICLE_COLLIDE_TO_STATIC_ACTORS);
    // A colour key is a time followed by red, green and blue, so the key at time 0 gives green
    // 0.4. The alpha comes from its own curve, whose first key gives 0.3.
    EXPECT_FLOAT_EQ(p->colour[1], 0.4f);
    EXPECT_FLOAT_EQ(p->colour[3], 0.3f);
    EXPECT_EQ(p->alpha_curve, &component.alpha_curve->keys) << "curves are shared";
    // The setting is read at each spawn: the same component gave the first particle the flag and
    // must not give it to the second.
    EngineSettings::SetBool("particles_collide_against_actors", false);
    Particle* q = component.SpawnParticle(Record(&system));
    ASSERT_TRUE(q);
    EXPECT_FALSE(q->flags & PARTICLE_COLLIDE_TO_STATIC_ACTORS);
}

// While the stage is being prepared, leaving a decal is not enough. The same component is accepted
// once it also collides with the ground plane.
TEST_F(ParticleEffectTest, PreparingStageSpawnsOnlyGroundDecalBitmaps) {
    ParticleEffectComponent component;
    component.bitmaps->Parse("a.png");
    component.leaves_decal_on_death->Parse("true");
    ParticleSystem system(4, 0, 0);
    stage->preparing = true;
    EXPECT_EQ(component.SpawnParticle(Record(&system)), nullptr);
    component.collide_to_ground_plane->Parse("true");
    EXPECT_NE(component.SpawnParticle(Record(&system)), nullptr);
    // The flag belongs to the fixture's stage, so it is cleared again once the two spawns are
    // done.
    stage->preparing = false;
}

// At an interval of 0.25 the 10 particles count for 4 emissions, which makes 40. With an interval
// of 0 nothing is divided and one emission is assumed, and for a range written backwards such as
// 9;3 the larger end counts.
TEST_F(ParticleEffectTest, Estimates) {
    ParticleEffectComponent component;
    component.number_of_particles->Parse("10");
    int32_t counts[4] = {};
    float interval = 0.25f;
    component.EstimateParticleCounts(counts, &interval);
    EXPECT_EQ(counts[PARTICLE_CLASS_BITMAP], 40);
    component.number_of_particles->Parse("9;3");
    int32_t swapped[4] = {};
    float none = 0.0f;
    component.EstimateParticleCounts(swapped, &none);
    EXPECT_EQ(swapped[PARTICLE_CLASS_BITMAP], 9) << "maximum below minimum, interval 0: one emission";
    Write("effects/low-only.xml", EffectXml("<array id=\"LOW\"><node number_of_particles=\"10\" /></array>\n"));
    ParticleEffect* lowOnly = ParticleEffectLibrary::GetEffect("effects/low-only.xml");
    // Left uninitialised on purpose of the check below: the effect's own estimate has to fill the
    // array, while the component's version above is given one set to zero.
    int32_t low[4];
    lowOnly->EstimateParticleCounts(&interval, low);
    // The estimate doesn't fall back to the LOW list when there is no DEFAULT one.
    EXPECT_EQ(low[PARTICLE_CLASS_BITMAP], 0);
}

TEST_F(ParticleEffectTest, DetailLevelsAndBadFiles) {
    LogCapture log;
    Write("effects/bad-levels.xml",
          EffectXml("<array id=\"HIGH\"><node /></array>\n<array id=\"DEFAULT\"><node number_of_particles=\"2\" "
                    "bitmaps=\"a.png\" colour=\"red\" /></array>\n<array id=\"LOW\"><node number_of_particles=\"1\" "
                    "bitmaps=\"a.png\" blend_mode=\"NULL\" /></array>\n"));
    ParticleEffect* effect = ParticleEffectLibrary::GetEffect("effects/bad-levels.xml");
    EXPECT_TRUE(log.Has("Effect file file 'effects/bad-levels.xml': invalid detail level 'HIGH'."));
    // A fresh component supplies the list of names, so the expected message follows the parameters
    // and needn't be typed out here.
    ParticleEffectComponent names;
    std::string unknown = std::string(
                              "Unknown parameter 'colour' in effect 'effects/bad-levels.xml'. Parameter can be "
                              "one of the following: '") +
                          names.GetParameterNames().Get() + "'.";
    EXPECT_TRUE(log.Has(unknown));
    // This number has to change whenever a parameter is added or removed.
    EXPECT_EQ(names.parameters.Count(), 48);
    EXPECT_TRUE(log.Has("Particle Effect 'effects/bad-levels.xml' has blend_mode NULL!"));
    ASSERT_TRUE(effect->lists[PARTICLE_DETAIL_LOW]);
    // The refused NULL is replaced by blend mode 2, which is ADDITIVE, and the node is kept.
    EXPECT_EQ((*effect->lists[PARTICLE_DETAIL_LOW])[0]->blend_mode->value, 2);
    // The file has no MEDIUM list, so that level uses the DEFAULT one and spawns 2, while LOW has
    // its own list and spawns 1.
    struct {
        int level;
        int spawned;
    } cases[] = {{PARTICLE_DETAIL_LOW, 1}, {PARTICLE_DETAIL_MEDIUM, 2}, {PARTICLE_DETAIL_DEFAULT, 2}};
    for (const auto& c : cases) {
        ParticleEffectLibrary::SetDetailLevel(c.level);
        ParticleSystem system(8, 0, 0);
        const float at[3] = {0, 0, 0};
        ParticleEffectLibrary::SpawnEffect(effect, &system, at, at, nullptr, nullptr, false);
        EXPECT_EQ(system.GetParticleCount(), c.spawned) << "level " << c.level;
    }
    ParticleEffectLibrary::SetDetailLevel(PARTICLE_DETAIL_DEFAULT);
}

// A newly created effect has one node with default values. Saving leaves out levels without a list
// and parameters without a value, and loading must restore both the values and which of them were
// set.
TEST_F(ParticleEffectTest, EmptyEffectSavesOneDefaultNodeAndReloadsEqual) {
    ParticleEffect* effect = ParticleEffectLibrary::CreateEffect("effects/new-untitled-effect.xml");
    Write("effects/saved.xml", "");
    effect->Save("docs://effects/saved.xml");
    std::string text = Read("effects/saved.xml");
    EXPECT_NE(text.find("<array id=\"DEFAULT\">"), std::string::npos) << text;
    EXPECT_EQ(text.find("MEDIUM"), std::string::npos);
    EXPECT_NE(text.find("class=\"BITMAP\""), std::string::npos);
    EXPECT_EQ(text.find("immortal"), std::string::npos) << "parameters without a value are left out";
    // Asked for only after saving, because the library caches by name and an earlier request would
    // have kept the empty file's contents.
    ParticleEffect* loaded = ParticleEffectLibrary::GetEffect("effects/saved.xml");
    ASSERT_TRUE(loaded->lists[0]);
    ASSERT_EQ(loaded->lists[0]->Count(), 1);
    ParticleEffectComponent* a = (*effect->lists[0])[0];
    ParticleEffectComponent* b = (*loaded->lists[0])[0];
    for (int i = 0; i < a->parameters.Count(); ++i) {
        EXPECT_EQ(a->parameters[i]->is_set, b->parameters[i]->is_set) << a->parameters[i]->name;
        EXPECT_STREQ(a->parameters[i]->Format().Get(), b->parameters[i]->Format().Get()) << a->parameters[i]->name;
    }
}

// An angle about z becomes a quaternion with its scalar part first: 0.3 gives cos 0.15, 0, 0, sin
// 0.15. This is the same layout that the spawn records above use.
TEST_F(ParticleEffectTest, SpawnRotationOfAnglesAboutZ) {
    for (float c : {0.3f, -1.2f, 2.5f}) {
        const float angles[3] = {0, 0, c};
        float q[4];
        ParticleEffect::AnglesToQuaternion(angles, q);
        EXPECT_NEAR(q[0], cosf(c / 2), 1e-6);
        EXPECT_NEAR(q[1], 0.0f, 1e-6);
        EXPECT_NEAR(q[2], 0.0f, 1e-6);
        EXPECT_NEAR(q[3], sinf(c / 2), 1e-6);
    }
}

// One step moves the particle from x = 0 to 300 with a trail distance of 100, so three dots are
// due at once. Placing them all at the end point would leave gaps, so they are spread back along
// the path to 300, 200 and 100.
TEST_F(ParticleEffectTest, TrailSpawnsAreEvenlySpacedEndingAtTheParticle) {
    Write("effects/trail-dot.xml",
          EffectXml("<array id=\"DEFAULT\"><node bitmaps=\"a.png\" move_speed=\"0\" age_to_die=\"5\" /></array>\n"));
    ParticleEffect* dot = ParticleEffectLibrary::GetEffect("effects/trail-dot.xml");
    ParticleSystem system(16, 0, 0);
    BitmapParticle* p = system.SpawnBitmapParticle(10.0f, Bitmap("a.png"), 0, 0, -50, 300, 0, 0);
    ASSERT_TRUE(p);
    // Without gravity the path stays a straight line along x and its length is exactly 300.
    p->gravity_factor = 0.0f;
    p->trail_effect = dot;
    p->trail_distance = 100.0f;
    system.Update(1.0f);
    // The four are the moving particle and its three dots. The dots have speed 0 and live for 5
    // seconds, so they are still where they were spawned.
    ASSERT_EQ(system.GetParticleCount(), 4);
    std::vector<float> xs;
    for (Particle* q = system.bitmap_pool->live_head; q; q = q->next)
        if (q != p) xs.push_back(q->position[0]);
    EXPECT_EQ(xs, (std::vector<float>{300, 200, 100}));
}

}  // namespace
