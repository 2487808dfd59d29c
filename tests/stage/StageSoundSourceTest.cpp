// Sound sources and particle emitters against a recording audio service and a stand-in effect.
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "StageTestSupport.h"
#include "audio/AudioManager.h"
#include "core/vq_api.h"
#include "stage/WorldServices.h"

namespace {

// What the audio service was asked to do, in call order. The service's functions are lambdas
// without captures, so they reach this record through s_audio, which is set from SetUp to TearDown
// and null outside them.
struct AudioRecord {
    std::vector<float> played;  // volumes of started sounds
    std::map<int32_t, bool> alive;
    std::vector<int32_t> stopped;
    std::vector<int32_t> looping;
    float last_volume = -1.0f, last_pan = -9.0f;
    int music_started = 0, music_stopped = 0;
    std::vector<bool> paused;
};
AudioRecord* s_audio = nullptr;
int s_soundObject = 0;
int s_effectObject = 0;

// Any name but "missing.ogg" gives the same non-null handle, made from the address of an int. It
// serves for null checks and must not be dereferenced.
vq_sound_t* FakeSound(const char* name) {
    return std::string(name) == "missing.ogg" ? nullptr : reinterpret_cast<vq_sound_t*>(&s_soundObject);
}

class SoundSourceTest : public StageFixture {
protected:
    void SetUp() override {
        StageFixture::SetUp();
        EngineSettings::Reset();
        s_audio = &record;
        audio.GetSound = FakeSound;
        audio.PlaySound = [](vq_sound_t*, float volume, float, float) -> int32_t {
            s_audio->played.push_back(volume);
            // The number comes from the count of played sounds, so the first is 11 and it is never
            // 0, the value a source's channel has when nothing plays. Clearing played restarts the
            // numbering at 11.
            int32_t channel = (int32_t)s_audio->played.size() + 10;
            s_audio->alive[channel] = true;
            return channel;
        };
        // Looking up a number that was not played inserts false, so an unknown channel counts as
        // finished. No sound ends by itself here: a channel dies when it is stopped or when a test
        // writes false.
        audio.IsChannelAlive = [](int32_t channel) { return s_audio->alive[channel]; };
        audio.StopChannelWithFade = [](int32_t channel, float) {
            s_audio->stopped.push_back(channel);
            s_audio->alive[channel] = false;
        };
        audio.SetChannelLooping = [](int32_t channel, bool on) {
            if (on) s_audio->looping.push_back(channel);
        };
        audio.SetChannelVolume = [](int32_t, float v) { s_audio->last_volume = v; };
        audio.SetChannelPan = [](int32_t, float pan) { s_audio->last_pan = pan; };
        audio.SetChannelPaused = [](int32_t, bool on) { s_audio->paused.push_back(on); };
        audio.PlayMusic = [](vq_sound_t*, float, float) { ++s_audio->music_started; };
        audio.StopMusic = [](float) { ++s_audio->music_stopped; };
        saved = vq;
        // Copying the installed table keeps its other services while audio is replaced. The old
        // pointer is saved first because TearDown has to put it back before api, a member of this
        // fixture, goes away.
        api = vq ? *vq : vq_api_t{};
        api.audio = &audio;
        vq = &api;
        AudioManager::SetSoundVolume(1.0f);
        ASSERT_TRUE(stage->Init(20, 20, 60));
    }
    // The base fixture is torn down first, while vq and s_audio still lead to the record, because
    // releasing a playing source calls StopChannelWithFade. Hooks set by EmitterTest are cleared
    // here too, since that class has no TearDown of its own.
    void TearDown() override {
        StageFixture::TearDown();
        vq = saved;
        s_audio = nullptr;
        World_SetResourceHooks(nullptr);
    }
    StageSoundSource* Source(float radius, const char* sound = "wind.ogg") {
        StageSoundSource* source = stage->CreateSoundSource(600, 600, 0, radius);
        source->SetSound(sound);
        return source;
    }
    // The source's update with the listener at that distance along x (the left edge 640 away).
    void UpdateAt(StageSoundSource* source, float distance) {
        // The distance is added to the x of 600 that Source uses, so the listener stands to the
        // right: 50 puts it at 650 and the left edge at 10.
        float listener[3] = {600 + distance, 600, 0}, left[3] = {600 + distance - 640, 600, 0};
        source->Update(listener, left);
    }
    AudioRecord record;
    vq_audio_api_t audio{};
    vq_api_t api{};
    vq_api_t* saved = nullptr;
};

// For radius 200 the expected volume is (200 - distance) / 100, capped at 1: 199 gives 0.01, 150
// gives 0.5, and 100 or nearer gives 1. Exactly 200 does not count as inside.
TEST_F(SoundSourceTest, EnteringTheRadiusStartsAtTheDistanceVolume) {
    struct Case {
        float distance;
        bool starts;
        float volume;
    } cases[] = {
        {200.0f, false, 0}, {199.0f, true, 0.01f}, {150.0f, true, 0.5f}, {100.0f, true, 1.0f}, {0.0f, true, 1.0f}};
    for (const Case& c : cases) {
        record.played.clear();
        StageSoundSource* source = Source(200.0f);
        UpdateAt(source, c.distance);
        ASSERT_EQ(record.played.size(), c.starts ? 1u : 0u) << c.distance;
        EXPECT_EQ(source->triggered, c.starts);
        if (c.starts) {
            EXPECT_NEAR(record.played[0], c.volume, 1e-4f) << c.distance;
        }
        stage->DeleteStageObject(source);
    }
}

// Starting and stopping distances lie 15 apart, so a listener moving about on the edge does not
// restart the sound again and again. At 215 the channel is kept, with its volume held at 0 instead
// of (200 - 215) / 100 = -0.15; 216 stops it.
TEST_F(SoundSourceTest, LeavingBeyondRadiusPlus15Stops) {
    StageSoundSource* source = Source(200.0f);
    UpdateAt(source, 50.0f);
    ASSERT_TRUE(source->triggered);
    int32_t channel = source->channel;
    UpdateAt(source, 215.0f);
    EXPECT_TRUE(source->triggered) << "still playing at radius + 15";
    EXPECT_EQ(source->channel, channel);
    EXPECT_EQ(record.last_volume, 0.0f);
    UpdateAt(source, 216.0f);
    EXPECT_FALSE(source->triggered);
    EXPECT_EQ(source->channel, 0);
    ASSERT_EQ(record.stopped.size(), 1u);
    EXPECT_EQ(record.stopped[0], channel);
    // Coming back starts it again.
    UpdateAt(source, 10.0f);
    EXPECT_EQ(record.played.size(), 2u);
}

TEST_F(SoundSourceTest, WithoutEndOnLeaveAPlayingChannelGoesOnAndAFinishedOneStops) {
    StageSoundSource* source = Source(200.0f);
    source->trigger_end_on_leave_radius = false;
    UpdateAt(source, 50.0f);
    UpdateAt(source, 400.0f);
    EXPECT_TRUE(source->triggered);
    // Marks the sound as finished. The update at 400 before this left it playing; the next one
    // finds the channel dead and clears triggered.
    record.alive[source->channel] = false;
    UpdateAt(source, 400.0f);
    EXPECT_FALSE(source->triggered);
}

// The triggers come in turn: game start, a listener at 300 (beyond the 215 that ends an ordinary
// source), entering, the end and start commands, entering again and a second game start. One sound
// results, and triggered is still set at the end.
TEST_F(SoundSourceTest, AOncePerLevelSourcePlaysOnceWhateverTheTriggers) {
    StageSoundSource* source = Source(200.0f);
    source->trigger_playing_once_per_level = true;
    source->trigger_on_game_start = true;
    source->OnGameStart();
    UpdateAt(source, 300.0f);
    UpdateAt(source, 10.0f);
    stage->SendStageObjectCommand(source, "TriggerEnd", "");
    stage->SendStageObjectCommand(source, "TriggerStart", "");
    UpdateAt(source, 10.0f);
    source->OnGameStart();
    EXPECT_EQ(record.played.size(), 1u);
    EXPECT_TRUE(source->triggered);
}

// NAN has its own turn because ordered comparisons with it are false, so a test for radius <= 0
// alone would let it through.
TEST_F(SoundSourceTest, ARadiusOfZeroOrLessTriggersNothing) {
    for (float radius : {0.0f, -10.0f, NAN}) {
        StageSoundSource* source = Source(radius);
        UpdateAt(source, 0.0f);
        UpdateAt(source, 5.0f);
        EXPECT_FALSE(source->triggered) << radius;
        stage->DeleteStageObject(source);
    }
    EXPECT_TRUE(record.played.empty());
}

TEST_F(SoundSourceTest, CommandsPausingLoopingAndPan) {
    StageSoundSource* source = Source(200.0f);
    source->looping = true;
    // With this trigger off, being inside the radius is not enough, as the empty list shows; the
    // command then starts the sound.
    source->trigger_on_enter_radius = false;
    UpdateAt(source, 10.0f);
    EXPECT_TRUE(record.played.empty());
    stage->SendStageObjectCommand(source, "TriggerStart", "");
    ASSERT_EQ(record.played.size(), 1u);
    EXPECT_EQ(record.looping.size(), 1u);
    // The source 320 left of the listener with the left edge 640 away: pan -0.5.
    UpdateAt(source, 320.0f - 200.0f);
    float listener[3] = {920, 600, 0}, left[3] = {280, 600, 0};
    // The listener will be 320 away, beyond the 215 at which a radius of 200 ends the sound, so
    // the radius is raised before the update.
    source->radius = 400.0f;
    source->Update(listener, left);
    EXPECT_NEAR(record.last_pan, -0.5f, 1e-5f);
    stage->SetPaused(true);
    stage->SetPaused(false);
    EXPECT_EQ(record.paused, (std::vector<bool>{true, false}));
    stage->StopAllSoundSources();
    EXPECT_TRUE(stage->silenced);
    EXPECT_EQ(source->channel, 0);
}

// A track that resolves to a sound starts the music, while a null sound stops it. Both use the
// music calls, so PlaySound records nothing. Start is called directly, so no listener distance is
// involved.
TEST_F(SoundSourceTest, MusicSourcesSwitchOrStopTheMusic) {
    StageSoundSource* source = Source(200.0f);
    source->play_type = StageSoundSource::kChangeMusicTrack;
    source->Start(1.0f);
    StageSoundSource* silence = Source(200.0f, "missing.ogg");
    silence->play_type = StageSoundSource::kChangeMusicTrack;
    silence->Start(1.0f);
    EXPECT_EQ(record.music_started, 1);
    EXPECT_EQ(record.music_stopped, 1);
    EXPECT_TRUE(record.played.empty());
}

TEST_F(SoundSourceTest, ReleasingAPlayingSourceStopsItsChannel) {
    StageSoundSource* source = Source(200.0f);
    UpdateAt(source, 0.0f);
    int32_t channel = source->channel;
    stage->DeleteStageObject(source);
    ASSERT_FALSE(record.stopped.empty());
    EXPECT_EQ(record.stopped[0], channel);
}

ParticleEffect* FakeEffect(const char* name) {
    return std::string(name) == "none.xml" ? nullptr : reinterpret_cast<ParticleEffect*>(&s_effectObject);
}

// Builds on the sound fixture rather than on StageFixture because the duplication and loading
// tests need sources and the audio record as well.
class EmitterTest : public SoundSourceTest {
protected:
    void SetUp() override {
        SoundSourceTest::SetUp();
        WorldResourceHooks hooks{};
        hooks.get_particle_effect = FakeEffect;
        World_SetResourceHooks(&hooks);
    }
    StageParticleEmitter* Emitter(const char* effect, float interval, int times) {
        float p[3] = {300, 300, 0};
        StageParticleEmitter* emitter =
            static_cast<StageParticleEmitter*>(stage->CreateStageObject(STAGE_OBJECT_PARTICLE_EMITTER, p));
        emitter->SetEffect(effect);
        emitter->SetEmitInterval(interval);
        emitter->number_of_times_to_emit = times;
        return emitter;
    }
};

// Eight steps of 0.25 make 2 seconds, which hold four intervals of 0.5. A step of 1.5 spans three
// intervals yet emits once, so intervals missed in a long frame are not made up.
TEST_F(EmitterTest, TimersEmitAtMostOncePerUpdateUpToTheLimit) {
    struct Case {
        const char* effect;
        int times;
        float step;
        int updates;
        int emitted;
    } cases[] = {
        {"smoke.xml", -1, 0.25f, 8, 4},  // every interval
        {"smoke.xml", 0, 0.25f, 8, 0},   // never
        {"smoke.xml", 2, 0.25f, 8, 2},   // the limit
        {"smoke.xml", -1, 1.5f, 3, 3},   // a long frame still emits once
        {"none.xml", -1, 0.5f, 4, 0},    // no effect
    };
    for (const Case& c : cases) {
        StageParticleEmitter* emitter = Emitter(c.effect, 0.5f, c.times);
        // The library's count runs on across emitters, so each case compares with its own start.
        int spawns = ParticleEffectLibrary::GetSpawnCount();
        for (int i = 0; i < c.updates; ++i) emitter->Update(c.step);
        EXPECT_EQ(ParticleEffectLibrary::GetSpawnCount() - spawns, c.emitted) << c.effect << " " << c.times;
        EXPECT_EQ(emitter->particles.update_count, c.updates);
        stage->DeleteStageObject(emitter);
    }
}

TEST_F(EmitterTest, PreparingPreRunsEveryEmitterWithAnEffectForOneSecond) {
    StageParticleEmitter* smoke = Emitter("smoke.xml", 0.5f, -1);
    StageParticleEmitter* none = Emitter("none.xml", 0.5f, -1);
    LogCapture log;
    stage->PrepareParticleEmitters();
    // Ten updates adding up to one second are steps of 0.1 on average. An interval of 0.5 fits
    // twice into that, and the bounds below allow one emission fewer or more.
    EXPECT_EQ(smoke->particles.update_count, 10);
    EXPECT_NEAR(smoke->particles.updated_time, 1.0, 1e-5);
    EXPECT_GE(smoke->emit_count, 1);
    EXPECT_LE(smoke->emit_count, 3);
    EXPECT_EQ(none->particles.update_count, 0);
    EXPECT_EQ(none->emit_count, 0);
    EXPECT_TRUE(log.Has("Preparing particle emitters took "));
}

TEST_F(EmitterTest, AdvanceEffectsStepsAtMostHalfASecond) {
    struct Case {
        float seconds;
        int steps;
    } cases[] = {{0.4f, 0}, {0.0f, 0}, {-3.0f, 0}, {NAN, 0}, {0.5f, 1}, {20.0f, 40}, {1.3f, 2}};
    for (const Case& c : cases) {
        int before = stage->particles.update_count;
        EXPECT_EQ(stage->AdvanceEffects(c.seconds), c.steps) << c.seconds;
        EXPECT_EQ(stage->particles.update_count - before, c.steps) << c.seconds;
    }
}

TEST_F(EmitterTest, SpawningWithoutParticlesIsReportedOnce) {
    LogCapture log;
    StageParticleEmitter* emitter = Emitter("smoke.xml", 0.5f, -1);
    for (int i = 0; i < 6; ++i) emitter->Update(0.5f);
    EXPECT_LE(log.Count("Particles are not available yet"), 1);
}

TEST_F(EmitterTest, DuplicatesKeepTheirParametersAndStartUntriggered) {
    StageParticleEmitter* emitter = Emitter("smoke.xml", 0.75f, 3);
    emitter->particle_spawn_alpha = 0.5f;
    float at[3] = {900, 900, 0};
    StageParticleEmitter* copy = static_cast<StageParticleEmitter*>(stage->DuplicateStageObject(emitter, at));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->emit_interval, 0.75f);
    EXPECT_EQ(copy->number_of_times_to_emit, 3);
    EXPECT_EQ(copy->particle_spawn_alpha, 0.5f);
    EXPECT_NE(copy->GetEffect(), nullptr);

    StageSoundSource* source = Source(200.0f);
    source->looping = true;
    source->play_type = StageSoundSource::kAmbient;
    // The source has to be playing before it is duplicated; otherwise the untriggered twin would
    // not show that running state stays behind while parameters are copied.
    UpdateAt(source, 0.0f);
    ASSERT_TRUE(source->triggered);
    StageSoundSource* twin = static_cast<StageSoundSource*>(stage->DuplicateStageObject(source, at));
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(twin->radius, 200.0f);
    EXPECT_TRUE(twin->looping);
    EXPECT_EQ(twin->play_type, StageSoundSource::kAmbient);
    EXPECT_FALSE(twin->triggered);
    EXPECT_EQ(twin->channel, 0);
    EXPECT_EQ(twin->bounds.extent, 200.0f);

    StageMarker* marker = stage->CreateMarker(10, 10, 0, 75);
    marker->value.Set("exit");
    StageMarker* other = static_cast<StageMarker*>(stage->DuplicateStageObject(marker, at));
    EXPECT_EQ(other->radius, 75.0f);
    EXPECT_EQ(other->value, "exit");
    // A marker made without a radius gets 60, so the 75 found on the duplicate came from its
    // original and not from the default.
    EXPECT_EQ(static_cast<StageMarker*>(stage->CreateStageObject(STAGE_OBJECT_MARKER, at))->radius, 60.0f);
}

TEST_F(EmitterTest, ASurfaceWithoutAScriptReaches100TimesItsScale) {
    float at[3] = {300, 300, 0};
    StageScriptableSurface* surface = stage->CreateScriptableSurface(at);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->bounds.extent, 100.0f);
    stage->SetObjectScale(surface, 1.5f);
    EXPECT_EQ(surface->bounds.extent, 150.0f);
    // The x of 300 plus the extent of 150.
    EXPECT_EQ(surface->bounds.max[0], 450.0f);
}

TEST_F(EmitterTest, AStageFileWithNonPositiveRadiiAndIntervalsLoadsHarmlessObjects) {
    std::string text = ReadStageFixture("bad-radii.xml");
    ASSERT_TRUE(stage->LoadFromXmlText(text.data(), text.size()));
    ASSERT_EQ(stage->GetNumberOfObjectsOfKind(STAGE_OBJECT_SOUND_SOURCE), 2);
    for (int i = 0; i < 2; ++i) {
        StageSoundSource* source = static_cast<StageSoundSource*>(stage->GetObjectOfKind(STAGE_OBJECT_SOUND_SOURCE, i));
        UpdateAt(source, 0.0f);
        EXPECT_FALSE(source->triggered) << i;
    }
    EXPECT_TRUE(record.played.empty());
    float at[3] = {120, 120, 0}, out[4];
    stage->GetLightColorAt(at, out);
    EXPECT_EQ(out[0], 0.0f);
    ASSERT_EQ(stage->GetNumberOfObjectsOfKind(STAGE_OBJECT_PARTICLE_EMITTER), 1);
    StageParticleEmitter* emitter =
        static_cast<StageParticleEmitter*>(stage->GetObjectOfKind(STAGE_OBJECT_PARTICLE_EMITTER, 0));
    EXPECT_EQ(emitter->emit_interval, 0.5f);
    EXPECT_EQ(emitter->number_of_times_to_emit, -1);
    int spawns = ParticleEffectLibrary::GetSpawnCount();
    // With the loaded interval of 0.5, one update of that length is due for exactly one emission.
    // The effect comes from the hook set in SetUp.
    emitter->Update(0.5f);
    EXPECT_EQ(ParticleEffectLibrary::GetSpawnCount() - spawns, 1);
}

}  // namespace
