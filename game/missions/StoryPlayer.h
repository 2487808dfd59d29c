#pragma once
// The story devices' sequence player: a named sequence of the story file ("screen_contents.xml"),
// played node by node. A node shows one of its variants (a localised text as a floating text over
// the device or as a subtitle on the HUD's emitter, its voice, an image), lowers the music while it
// speaks, and may signal the device's linked objects when it starts or when its time runs out.
// Installed as the story devices' player by KvornGame::Install (StorySequencePlayer::SetFactory).
// Main thread; the story file is read under the named mutex "CVSTORYLOAD".
#include <cstdint>
#include <string>
#include <vector>

#include "actors/StorySequencePlayer.h"
#include "ui/fx/UIParticlePool.h"

struct vq_sound_t;
struct vq_bitmap_t;

struct StoryVariant {
    std::string text;              // localised
    vq_sound_t* sound = nullptr;   // owned reference, may be null
    vq_bitmap_t* image = nullptr;  // owned reference, may be null
};

struct StoryNode {
    std::string id;
    int32_t repeats = 1;
    int32_t play_count = 0;
    bool send_hack_on_start = false;
    bool send_hack_on_end = false;
    bool auto_play = false;
    int32_t go_to = -1;
    float extra_time = 0.0f;
    std::vector<StoryVariant> variants;
};

class StoryPlayer : public StorySequencePlayer {
public:
    StoryPlayer();
    ~StoryPlayer() override;
    StoryPlayer(const StoryPlayer&) = delete;
    StoryPlayer& operator=(const StoryPlayer&) = delete;

    bool LoadSequence(const char* file, const char* name) override;
    void Update(float dt) override;
    void PlayNode(bool force) override;
    bool IsWaiting() override { return timer > 0.0f; }
    void SkipNode() override;
    void StopSound() override;
    void Clear() override;
    void Pause() override;
    void Resume() override;

    // The text as the player shows it: unchanged up to 55 characters, else words joined by single
    // spaces with a line break after the word whose space takes the line past 55.
    static std::string WrapText(const std::string& text);
    // The text's alpha over its life (the fade curve's five keys) at life fraction t.
    static float FadeAlpha(float t);
    // Installs StoryPlayer as the story devices' player (null-safe to repeat).
    static void InstallAsFactory();

    // State, read by tests.
    std::vector<StoryNode*> nodes;  // owned
    StoryNode* current = nullptr;
    StoryNode* previous = nullptr;
    StoryVariant* variant = nullptr;
    int32_t current_index = 0;
    bool paused = false;
    bool started = false;
    bool finished = false;
    std::string sequence_name;
    float timer = 0.0f;
    int32_t channel = 0;

private:
    void ChooseVariant();
    // Follows the current node's go-to when it lies within the list; an index outside the list
    // finishes the sequence.
    void FollowGoTo();
    void SendHack();
    void ShowText(const std::string& text, float life);
    void EndTexts(float within);

    UIParticleGraph fade_graph_;
    UIParticle* subtitle_ = nullptr;  // not owned: the emitter's pool record
    float subtitle_life_ = 0.0f;
};
