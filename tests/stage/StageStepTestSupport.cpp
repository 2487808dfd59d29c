/*
 * Sets up a stage of 16 by 16 cells with a scripted actor prototype, a program of known width and
 * an audio service that records sounds. SetUp saves the program and service pointers it replaces,
 * and TearDown puts them back before the base fixture goes. Make then places actors that are ready
 * to be updated.
 */
#include "StageStepTestSupport.h"

#include "audio/AudioManager.h"

std::vector<PlayedSound> g_played_sounds;

namespace {
vq_audio_api_t s_audio{};
vq_api_t s_api{};
vq_api_t* s_saved_api = nullptr;

int32_t RecordSound(vq_sound_t*, float volume, float pan, float frequency) {
    g_played_sounds.push_back(PlayedSound{volume, pan, frequency});
    // The count after adding serves as the channel, so the first is 1 and 0 stays free to mean
    // that nothing played.
    return (int32_t)g_played_sounds.size();
}
}  // namespace

void StageWorld::SetUp() {
    ActorWorld::SetUp();
    ai = new ScriptedAI();
    ActorAI::Register(ai);
    Write("actors/scripted.xml", ActorFile("renderer=\"Default\" ai=\"Scripted\" friend_group=\"ENEMIES\" "
                                           "hit_points=\"100\" move_speed=\"100\""));
    ASSERT_TRUE(stage->Init(16, 16, 60));
    stage->active = true;
    saved_program = VQI_GetCurrentProgram();
    program.reference_width = 1280;
    program.width = 1280;
    program.height = 720;
    VQI_SetCurrentProgram(&program);
    s_saved_api = vq;
    s_audio.PlaySound = RecordSound;
    s_api.audio = &s_audio;
    vq = &s_api;
    AudioManager::SetSoundVolume(1.0f);
    g_played_sounds.clear();
    EngineSettings::Reset();
}

void StageWorld::TearDown() {
    vq = s_saved_api;
    VQI_SetCurrentProgram(saved_program);
    EngineSettings::Reset();
    ActorWorld::TearDown();
}

Actor* StageWorld::Make(float x, float y, const std::string& extra) {
    std::string name = "actors/scripted.xml";
    if (!extra.empty()) {
        // The file name carries a hash of the extra attributes, so different attributes get their
        // own actor type instead of sharing one loaded by name.
        name = "actors/scripted-" + std::to_string(std::hash<std::string>()(extra)) + ".xml";
        Write(name,
              ActorFile("renderer=\"Default\" ai=\"Scripted\" friend_group=\"ENEMIES\" hit_points=\"100\" " + extra));
    }
    float at[3] = {x, y, 0};
    Actor* actor = stage->CreateActor(ActorType::Get(name.c_str(), 1), at, 1, 0.0f);
    if (actor) {
        actor->awake = true;
        // Seen just now, so the actor does not fall asleep in a test's first steps.
        actor->lastVisibleTime = (int32_t)stage->GetTime();
    }
    return actor;
}
