/*
 * Plays a loaded story sequence on a countdown: PlayNode presents the chosen variant and sets the
 * timer, and Update runs it down, then signals and may start the following node. The step forward
 * happens at the start of play, so while a voice speaks, current and variant already describe what
 * comes next and previous is the node being heard. LoadSequence must have filled the nodes before
 * anything can play. Sounds and images belong to the variants and are released by Clear, whereas
 * shown texts live in records owned elsewhere.
 */
#include "missions/StoryPlayer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "actors/Actor.h"
#include "actors/ActorPresentation.h"
#include "audio/AudioManager.h"
#include "audio/vq_sound.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "core/vq_api.h"
#include "data/DataManager.h"
#include "missions/MetaText.h"
#include "ui/components/UICompEmitter.h"

namespace {

const int kWrapColumn = 55;
// Speaking time of a variant without a sound; with the tail it comes to 3.2 seconds.
const float kNoSoundSeconds = 3.0f;
const float kTailSeconds = 0.2f;
// A story node may not repeat more than this; a larger `repeats` in the file is clamped.
const int32_t kMaxRepeats = 1000;
// Longest extra time a node may add (seconds).
const float kMaxExtraTime = 3600.0f;

// The texts' alpha over their life: fade in, hold, fade out before the particle ends.
const float kFadeKeys[5][2] = {{0.0f, 0.0f}, {0.04f, 1.0f}, {0.7392308f, 1.0f}, {0.8192308f, 0.0f}, {1.0f, 0.0f}};

vq_audio_api_t* Audio() { return vq ? vq->audio : nullptr; }
vq_graphics_api_t* Gfx() { return vq ? vq->graphics : nullptr; }

// Channel 0 means no voice. A true result also proves that Audio() is not null, which SkipNode,
// Pause and Resume rely on.
bool ChannelPlaying(int32_t channel) {
    vq_audio_api_t* audio = Audio();
    return channel != 0 && audio && audio->IsChannelAlive && audio->IsChannelAlive(channel);
}

// Nulls both pointers so that a second call releases nothing. Copying a variant takes no further
// reference, so only the copy stored in the node may be released.
void ReleaseVariant(StoryVariant& v) {
    vq_audio_api_t* audio = Audio();
    if (v.sound && audio && audio->ReleaseSound) audio->ReleaseSound(v.sound);
    vq_graphics_api_t* g = Gfx();
    if (v.image && g && g->ReleaseBitmap) g->ReleaseBitmap(v.image);
    v.sound = nullptr;
    v.image = nullptr;
}

StorySequencePlayer* MakeStoryPlayer() { return new StoryPlayer(); }

}  // namespace

StoryPlayer::StoryPlayer() {
    fade_graph_.count = 0;
    for (const auto& key : kFadeKeys) UIParticleGraph_Add(&fade_graph_, key[0], key[1]);
}

StoryPlayer::~StoryPlayer() {
    // Has to run before the members go, so that a subtitle still on screen stops using
    // fade_graph_.
    EndTexts(0.0f);
    Clear();
}

void StoryPlayer::InstallAsFactory() { StorySequencePlayer::SetFactory(MakeStoryPlayer); }

float StoryPlayer::FadeAlpha(float t) {
    if (!(t > kFadeKeys[0][0])) return kFadeKeys[0][1];
    for (int i = 1; i < 5; ++i) {
        if (t <= kFadeKeys[i][0]) {
            float span = kFadeKeys[i][0] - kFadeKeys[i - 1][0];
            float u = span > 0.0f ? (t - kFadeKeys[i - 1][0]) / span : 1.0f;
            return kFadeKeys[i - 1][1] + u * (kFadeKeys[i][1] - kFadeKeys[i - 1][1]);
        }
    }
    return kFadeKeys[4][1];
}

// Length is counted in bytes. A break comes once the limit is reached, not before: from 54, an 8
// byte word brings the line to 62 and only then does the break follow. Runs of spaces collapse,
// and a newline already in a long text neither splits words nor resets the count.
std::string StoryPlayer::WrapText(const std::string& text) {
    if (text.size() <= (size_t)kWrapColumn) return text;
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        size_t start = i;
        while (i < text.size() && text[i] != ' ') ++i;
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    std::string out;
    size_t line = 0;
    for (size_t w = 0; w < words.size(); ++w) {
        out += words[w];
        line += words[w].size();
        if (w + 1 == words.size()) break;
        if (line + 1 > (size_t)kWrapColumn) {
            out += '\n';
            line = 0;
        } else {
            out += ' ';
            line += 1;
        }
    }
    return out;
}

// variant points into a node's vector, so it must be dropped along with the nodes.
void StoryPlayer::Clear() {
    for (StoryNode* node : nodes) {
        for (StoryVariant& v : node->variants) ReleaseVariant(v);
        delete node;
    }
    nodes.clear();
    current = nullptr;
    previous = nullptr;
    variant = nullptr;
    current_index = 0;
}

bool StoryPlayer::LoadSequence(const char* file, const char* name) {
    if (!name) return false;
    // A null mutex does not stop the load. The lock is not scoped, so each way out has to release
    // it by hand.
    VQMutex* lock = VQ_Threading_CreateMutex("CVSTORYLOAD");
    if (lock) VQ_Threading_LockMutex(lock);
    // Cleared before the lookup, so a failed load leaves an empty player, though sequence_name
    // keeps its earlier value.
    Clear();
    finished = false;
    std::string path = MetaText::DataPath(file ? file : "");
    DMDatabase* db = file ? DataManager::GetDatabase(path.c_str()) : nullptr;
    DMArray* array = db ? db->GetArray(name) : nullptr;
    if (!array) {
        VQ_Log(1, "There's no story sequence with name %s", name);
        if (lock) VQ_Threading_UnlockMutex(lock);
        return false;
    }
    vq_audio_api_t* audio = Audio();
    vq_graphics_api_t* g = Gfx();
    for (int i = 0; i < array->GetNumberOfNodes(); ++i) {
        const DMNode* n = array->GetNodeByIndex(i);
        if (!n) continue;
        StoryNode* node = new StoryNode();
        node->id = n->id ? n->id : "";
        const char* repeats = n->GetValue("repeats");
        node->repeats = repeats ? std::min(MetaText::ReadCount(repeats, 1, "story node repeats"), kMaxRepeats) : 1;
        node->extra_time = MetaText::ReadReal(n->GetValue("extra_time"), 0.0f, 0.0f, kMaxExtraTime, "story extra_time");
        const char* go_to = n->GetValue("go_to_nodes");
        // -1 means no jump; strtol takes just the leading number, so "3,5" gives 3.
        node->go_to = go_to ? (int32_t)strtol(go_to, nullptr, 10) : -1;
        node->send_hack_on_start = MetaText::IsTrue(n->GetValue("send_hack_on_start"));
        node->send_hack_on_end = MetaText::IsTrue(n->GetValue("send_hack_on_end"));
        node->auto_play = MetaText::IsTrue(n->GetValue("auto_play"));
        // Variants are numbered from 1 without gaps. All three attributes must be present, though
        // sound and image may be empty; if sets 1, 2 and 4 are complete, only the first two load.
        for (int k = 1;; ++k) {
            char key_text[32], key_sound[32], key_image[32];
            snprintf(key_text, sizeof key_text, "text_%d", k);
            snprintf(key_sound, sizeof key_sound, "sound_%d", k);
            snprintf(key_image, sizeof key_image, "image_%d", k);
            const char* text = n->GetValue(key_text);
            const char* sound = n->GetValue(key_sound);
            const char* image = n->GetValue(key_image);
            if (!text || !sound || !image) break;
            StoryVariant v;
            v.text = MetaText::Translated(text);
            if (*sound && audio && audio->LoadSound) v.sound = audio->LoadSound(sound);
            if (*image && g && g->LoadBitmap) v.image = g->LoadBitmap(image, 4);
            node->variants.push_back(v);
        }
        nodes.push_back(node);
    }
    sequence_name = name;
    if (lock) VQ_Threading_UnlockMutex(lock);

    previous = nullptr;
    current_index = 0;
    current = nodes.empty() ? nullptr : nodes[0];
    // A fresh node has play_count 0, so this applies just to a first node with repeats of 0 or
    // less, which is passed over when there is a second.
    if (current && current->play_count >= current->repeats) {
        current->play_count = 0;
        if (nodes.size() < 2) {
            finished = true;
        } else {
            current = nodes[1];
            current_index = 1;
        }
    }
    FollowGoTo();
    ChooseVariant();
    return true;
}

void StoryPlayer::FollowGoTo() {
    if (!current) return;
    // One jump per call: the target's own go_to is not followed in the same call, so two nodes
    // pointing at each other cannot loop here.
    if (current->go_to >= 0 && current->go_to < (int32_t)nodes.size()) {
        current = nodes[current->go_to];
        current_index = current->go_to;
    }
}

void StoryPlayer::ChooseVariant() {
    variant = nullptr;
    if (!current) return;
    // The pointer stays valid because a node's variants do not change after loading.
    if (!current->variants.empty()) variant = &current->variants[rand() % current->variants.size()];
    // Counted when chosen, not when played, so PlayNode finds its own play already included.
    current->play_count += 1;
}

// Without an owner or its AI the signal is dropped.
void StoryPlayer::SendHack() {
    Actor* actor = owner.Get();
    if (actor && actor->parameters.ai) actor->parameters.ai->OnCommand(actor, "should_send_hack", "0");
}

void StoryPlayer::ShowText(const std::string& text, float life) {
    if (UICompEmitter* emitter = dynamic_cast<UICompEmitter*>(subtitleEmitter)) {
        vq_graphics_api_t* g = Gfx();
        vq_font_t* font = g && g->LoadFont ? g->LoadFont("fonts/medium.mft") : nullptr;
        // The emitter's particles live in its own frame: its origin is the emitter's position.
        UIParticle* p = emitter->pool.NewTextParticle(font, 0.0f, 0.0f, life, "%s", text.c_str());
        // A scratch record is neither styled nor remembered, so EndTexts will not touch it later.
        if (p && !emitter->pool.IsScratch(p)) {
            p->alpha_graph = &fade_graph_;
            p->scale_factor = 0.8f;
            subtitle_ = p;
            subtitle_life_ = life;
        }
        return;
    }
    Actor* actor = owner.Get();
    FloatingText* t = actor ? ShowFloatingText(actor, text.c_str(), 0.8f, 0.36f, 1.0f, 1.0f, 0.7f) : nullptr;
    if (!t) return;
    // The offset is added to the place ShowFloatingText chose, not put in its stead.
    for (int i = 0; i < 3; ++i) t->position[i] += offset[i];
    t->scale = 0.7f;
    t->life = life;
    t->velocity[0] = 0.0f;
    t->velocity[1] = -140.0f;
    t->velocity[2] = -120.0f;
    t->position[2] -= 40.0f;
    // The text may outlive this player, so it gets the static key table and not the member
    // fade_graph_.
    t->alpha_keys = kFadeKeys;
    t->alpha_key_count = 5;
}

void StoryPlayer::EndTexts(float within) {
    // The subtitle's record may have been reused by another particle since; only a record that
    // still carries our lifetime is shortened.
    if (subtitle_ && subtitle_->draw_kind == UI_PARTICLE_DRAW_TEXT && subtitle_->lifetime == subtitle_life_ &&
        subtitle_->alpha_graph == &fade_graph_) {
        float end = subtitle_->age + within;
        if (end < subtitle_->lifetime) subtitle_->lifetime = end;
        // The fade graph is ours: the record must not point at it once we are gone.
        if (within <= 0.0f) subtitle_->alpha_graph = &UIGraphFadeOut;
    }
    subtitle_ = nullptr;
}

void StoryPlayer::PlayNode(bool force) {
    if (!variant || !current) return;
    started = true;
    if (finished && !force) return;
    if (!owner.Get() && !subtitleEmitter) return;
    // Calls during a running node are ignored, forced or not; force only overrides finished.
    if (timer > 0.0f) return;

    StoryNode* node = current;
    // A 5 second voice gives 5.2: the music is lowered for 4.7 and the text lives 6.76, fading
    // from about 5.0 and gone at about 5.5. extra_time is added after these are set, so it
    // lengthens only the wait.
    timer = (variant->sound ? variant->sound->length : kNoSoundSeconds) + kTailSeconds;
    AudioManager::SuppressMusicForDuration(timer - 0.5f, 0.07f);
    std::string text = WrapText(variant->text);
    if (variant->sound) channel = AudioManager::PlaySound(variant->sound, 1.0f, 0.0f, 1.0f);
    ShowText(text, 1.3f * timer);
    timer += node->extra_time;

    if (node->send_hack_on_start && owner.Get()) SendHack();

    // Kept for Update, which sends this node's end signal when current has already moved on.
    previous = node;
    // With repeats 2 the count is 1 at the first play and the node stays; at the second it is 2,
    // so the count restarts and the next node becomes current.
    if (node->play_count < node->repeats) {
        // It stays current.
    } else {
        node->play_count = 0;
        int32_t next = current_index + 1;
        if (next < 0 || next >= (int32_t)nodes.size()) {
            // current stays on the last node and a variant is still chosen below, so a forced call
            // can play on after the end.
            finished = true;
        } else {
            current = nodes[next];
            current_index = next;
        }
    }
    // Acts on the node that is current now, whether it stayed or was just reached, and before the
    // choice, so that the variant comes from the jump's target.
    FollowGoTo();
    ChooseVariant();
}

void StoryPlayer::Update(float dt) {
    if (paused || !started || nodes.empty()) return;
    if (!(timer > 0.0f)) return;
    timer -= dt;
    if (timer < 0.0f) {
        // The signal goes first because PlayNode replaces previous.
        if (owner.Get() && previous && previous->send_hack_on_end) SendHack();
        timer = 0.0f;
        // auto_play is read from the node about to start, not from the one that ended, so the
        // first node of a sequence needs a PlayNode from outside. Once finished, this unforced
        // call plays nothing.
        if (current && current->auto_play) PlayNode(false);
    }
}

// Silences the voice but leaves the timer running, so the node still ends and signals through
// Update.
void StoryPlayer::StopSound() {
    vq_audio_api_t* audio = Audio();
    if (channel != 0 && audio && audio->StopChannel) audio->StopChannel(channel);
    channel = 0;
    EndTexts(0.14f);
}

// Goes back to the first node, whichever was playing. With previous dropped and the timer at 0,
// the interrupted node sends no end signal.
void StoryPlayer::SkipNode() {
    if (ChannelPlaying(channel)) {
        if (Audio()->StopChannel) Audio()->StopChannel(channel);
        AudioManager::SuppressMusicForDuration(0.2f, 0.14f);
    }
    channel = 0;
    timer = 0.0f;
    paused = false;
    started = false;
    previous = nullptr;
    if (!nodes.empty()) {
        current = nodes[0];
        // Zeroed so that ChooseVariant brings it to 1, the count a first node has after loading.
        current->play_count = 0;
        current_index = 0;
        ChooseVariant();
    }
    EndTexts(0.12f);
}

// Takes effect only while a voice sounds; a node without one keeps its timer running.
void StoryPlayer::Pause() {
    if (paused || !ChannelPlaying(channel)) return;
    vq_audio_api_t* audio = Audio();
    if (audio->SetChannelPaused) audio->SetChannelPaused(channel, true);
    // The flag freezes the timer too, as Update returns early on it.
    paused = true;
}

void StoryPlayer::Resume() {
    // A voice that ended while paused leaves nothing to resume, but the node's time runs on.
    if (!paused) return;
    if (ChannelPlaying(channel)) {
        vq_audio_api_t* audio = Audio();
        if (audio->SetChannelPaused) audio->SetChannelPaused(channel, false);
    }
    paused = false;
}
