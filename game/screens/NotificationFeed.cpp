/*
 * Keeps a queue of heap-allocated messages that it owns and gives only the head any time on
 * screen. Add translates a text and either refreshes the head or appends a message; Update ages
 * the head, plays its sound and deletes it once its age passes its end; Draw turns that same age
 * into fade, wobble and typewriter effects without changing the message. The mission rules reach
 * one shared feed through a table of plain functions, and its surroundings are read through
 * replaceable hooks. Init must run before anything can be heard or drawn.
 */
#include "screens/NotificationFeed.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "audio/AudioManager.h"
#include "audio/AudioService.h"
#include "core/CoreServices.h"
#include "graphics/GraphicsService.h"
#include "graphics/Text.h"
#include "missions/KvornGame.h"
#include "missions/MissionLogic.h"
#include "render/ShaderEffect.h"
#include "stage/WorldServices.h"
#include "ui/Localization.h"
#include "ui/ScreenManager.h"
#include "ui/components/UIComp.h"

namespace {

// Needs exactly kTextCount entries: a shorter list would leave null pointers for strcmp in Add.
// The feed never fills in %s, so a text with a name already in it matches no entry and is shown as
// given.
const char* const kSourceTexts[NotificationFeed::kTextCount] = {
    "Collectible Found!",
    "Entering Secret Area",
    "Door Permanently Unlocked!",
    "Device Hacked!",
    "Defused Bomb!",
    "Killed %s!",
    "Main Objective Citizen Died!",
    "Important Citizen Died!",
    "DO NOT SHOOT CITIZENS!",
    "DO NOT LET CITIZENS DIE!",
    "Evidence Collected!",
    "All Citizens Rescued!",
    "Citizen Rescued!",
    "Get back to the vehicle",
    "Medal %s achieved!",
    "Medal %s failed",
    "Alarms Triggered!",
};
// Indexed by Kind, so the order must stay good, bad, neutral.
const char* const kSoundNames[3] = {"sfx/notification-good", "sfx/notification-bad", "sfx/notification-neutral"};
const float kShowTime = 2.25f;
const float kRevealTime = 0.425f;
const float kPi = 3.14159265f;

void PlayKindSound(NotificationFeed* feed, int kind) {
    if (!feed->sounds[kind]) return;
    AudioManager::PlaySound(feed->sounds[kind], 1.0f, 0.0f, 1.0f);
}
bool DrawingOn() { return EngineSettings::GetBool("draw_notifications"); }
bool LevelFinished() { return KvornGame::Get().mission.run.finished; }
float TextScale() { return KvornGame::Get().mobile_scale; }
// A null or empty language name counts as untranslated, and only then does the typewriter reveal
// run.
bool Translating() {
    const char* language = LocalizationManager::GetLanguage();
    return language && *language;
}

// NaN fails both comparisons and comes back unchanged, which is why Draw still tests its results
// with isfinite.
float Clamp01(float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }

}  // namespace

// No assets are loaded here: until Init runs, the font, plate and sounds stay null, and the code
// that uses them checks for that.
NotificationFeed::NotificationFeed() : queue_(true), hooks_(GameHooks()) {}

NotificationFeed::~NotificationFeed() { Clear(); }

NotificationFeed::Hooks NotificationFeed::GameHooks() {
    // Filled by position: three of these hooks share one signature, so swapping them would still
    // compile.
    return Hooks{PlayKindSound, DrawingOn, LevelFinished, TextScale, Translating};
}

NotificationFeed& NotificationFeed::Game() {
    // The feed is never deleted, so no destructor touches it at program exit. The first call also
    // loads its assets.
    static NotificationFeed* feed = nullptr;
    if (!feed) {
        feed = new NotificationFeed();
        feed->Init();
    }
    return *feed;
}

namespace {
void SinkAdd(int kind, const char* text, bool counted, float delay) {
    NotificationFeed::Game().Add(kind, text, counted, delay);
}
void SinkExtend(float seconds) { NotificationFeed::Game().ExtendNewest(seconds); }
void SinkClear() { NotificationFeed::Game().Clear(); }
bool SinkDraw(UIComp* component) { return NotificationFeed::Game().Draw(component); }
void SinkLoad() { NotificationFeed::Game(); }
// Static storage keeps the table's address valid for the whole run after it is handed over.
const MissionFeed::Sink kSink = {SinkLoad, SinkAdd, SinkExtend, SinkClear, SinkDraw};
}  // namespace

void NotificationFeed::InstallInMissions() { MissionFeed::SetSink(&kSink); }

void NotificationFeed::ExtendNewest(float seconds) {
    // The newest message is the last queued, which is not the head that Add just refreshed when
    // others are waiting. A NaN or infinite end would keep a message from ever expiring.
    if (!queue_.IsEmpty() && isfinite(seconds)) queue_.Last()->end += seconds;
}

void NotificationFeed::Init() {
    font_ = VQ_Graphics_LoadFont("fonts/medium.mft");
    plate_ = World_GetBitmap("ui/gfx/interlace_soft.png");
    for (int i = 0; i < 3; ++i) sounds[i] = VQ_Audio_LoadSound(kSoundNames[i]);
    LocalizationManager::LocalizeNewLine();
    LocalizationManager::LocalizeComment("Notifications");
    for (int i = 0; i < kTextCount; ++i) LocalizationManager::LocalizeKey(kSourceTexts[i]);
    LocalizationManager::LocalizeNewLine();
}

NotificationFeed::Message* NotificationFeed::Add(int kind, const char* text, bool stack, float delay) {
    if (!text || !*text || hooks_.level_finished()) return nullptr;
    // The missions post the feed's own texts in English: they are shown in the player's language,
    // looked up as they come (a change of language frees the texts looked up before it).
    for (int i = 0; i < kTextCount; ++i) {
        // Translation comes before the repeat check because queued messages hold the translated
        // text; comparing the English one would miss repeats.
        if (strcmp(text, kSourceTexts[i]) == 0) {
            if (const char* shown = LocalizationManager::LocalizeKey(kSourceTexts[i])) text = shown;
            break;
        }
    }
    if (!isfinite(delay) || delay < 0.0f) delay = 0.0f;
    // Only the head is compared, so a duplicate of a waiting message is queued again. A repeat at
    // age 1.5 moves the end to 3.75 and lets the text grow by a further 0.1, even when it isn't
    // counted. This comes before the queue limit, so a full feed still refreshes its head.
    if (!queue_.IsEmpty() && strcmp(queue_[0]->text.Get(), text) == 0) {
        Message* head = queue_[0];
        head->end = head->age + kShowTime;
        if (stack && head->count < 1000000) ++head->count;
        head->pop_target += 0.1f;
        return head;
    }
    if (queue_.Count() >= kMaxQueued) return nullptr;
    // The size starts at 0.5 and grows towards 1.0. The queue owns the message, so the returned
    // pointer dies when Update or Clear deletes it.
    Message* m = new Message{kind, -delay, kShowTime, nString(text), 0.5f, 1, 1.0f};
    queue_.Add(m);
    return m;
}

void NotificationFeed::Update(float dt) {
    if (!isfinite(dt) || dt < 0.0f) dt = 0.0f;
    // Once the level is finished, waiting messages are dropped but the head plays out its time.
    if (hooks_.level_finished()) {
        while (queue_.Count() > 1) {
            delete queue_.Last();
            queue_.RemoveLast();
        }
    }
    if (queue_.IsEmpty()) return;
    Message* head = queue_[0];
    float old_age = head->age;
    // Only the head ages, so a delay starts counting when the message reaches the front, not when
    // it was added.
    head->age += dt;
    if (head->age < 0.0f) return;
    // Plays as the age reaches or crosses zero: with a delay of 0.5 and steps of 0.2 the ages run
    // -0.3, -0.1, 0.1, and the third step sounds. The range check protects the three-entry sound
    // array.
    if (old_age <= 0.0f && head->kind >= 0 && head->kind <= 2) hooks_.play_sound(this, head->kind);
    head->pop = fminf(head->pop + dt, head->pop_target);
    // The next message starts ageing on the following update; leftover time is not carried over.
    if (head->age > head->end) {
        delete head;
        queue_.RemoveAt(0);
    }
}

void NotificationFeed::Clear() {
    for (int i = 0; i < queue_.Count(); ++i) delete queue_[i];
    queue_.Clear();
}

// Walks whole units and stops before one that would pass n. In "a|#f|b" with n = 3, the run covers
// bytes 1 to 4, so the cut falls back to 1. A doubled bar counts as one unit, and a bar with no
// partner as a single byte.
size_t NotificationFeed::SnapCut(const char* text, size_t n) {
    size_t at = 0;
    while (text[at]) {
        size_t step;
        if (text[at] == '|') {
            if (text[at + 1] == '|') {
                step = 2;
            } else {
                const char* close = strchr(text + at + 1, '|');
                step = close ? (size_t)(close - (text + at)) + 1 : 1;
            }
        } else {
            uint32_t code = 0;
            step = (size_t)VQG_DecodeCharacter(text + at, true, &code);
            // A zero step would loop forever, so the walk ends here.
            if (step == 0) break;
        }
        if (at + step > n) break;
        at += step;
    }
    return at;
}

std::string NotificationFeed::ShownText(const Message& message, float t, bool translating) {
    std::string shown;
    if (message.count >= 2) {
        char prefix[32];
        snprintf(prefix, sizeof prefix, "%d x ", (int)message.count);
        shown = prefix;
    }
    shown += message.text.Get();
    if (t < kRevealTime && !translating) {
        // 2.352941 is 1 / kRevealTime, so the two must change together: at t = 0.2125 half the
        // bytes are shown. The count prefix is typed out too.
        double reach = (double)t * 2.352941 * (double)shown.size();
        size_t n = reach > 0.0 ? (size_t)reach : 0;
        if (n > shown.size()) n = shown.size();
        n = SnapCut(shown.c_str(), n);
        shown.insert(n, "_|#ffffff00|");
    }
    return shown;
}

bool NotificationFeed::Draw(UIComp* component) {
    if (!hooks_.drawing_on()) return true;
    if (!component || strcmp(component->name.Get(), "Notifications") != 0) return false;
    const Message* head = Head();
    if (!head || head->age < 0.0f) return true;

    float t = head->age, end = head->end;
    float absolute_alpha = component->GetAbsoluteAlpha();
    float alpha = Clamp01(absolute_alpha);
    float scale = head->pop * hooks_.text_scale(), rotation = 0.0f;
    // Entrance: alpha is full after 0.2 s, while the size swells to double at 0.2 s and returns to
    // normal at 0.4 s. The swing's amplitude also reaches zero at 0.4 s, so nothing jumps when
    // this stage ends.
    if (t < 0.4f) {
        alpha = Clamp01(5.0f * t) * alpha;
        scale = scale * (1.0f + sinf(2.5f * kPi * t));
        rotation = (0.1f - 0.25f * t) * cosf(17.5f * t);
    }
    // Exit over the last 0.4 s: with 0.2 s left and an opaque component, alpha is 0.5 and the
    // scale is multiplied by 0.75.
    if (t > end - 0.4f) {
        alpha = Clamp01((end - t) * 2.5f * alpha);
        scale = (0.5f + 0.5f * alpha) * scale;
        rotation = 0.0f;
    }
    // Must stay ahead of the transform push: a return after it would skip the matching pop.
    if (!isfinite(alpha) || !isfinite(scale) || !isfinite(rotation)) return true;

    float transform[16];
    component->GetWorldTransform(transform);
    VQ_Graphics_PushWorldTransform(transform);
    const float zero = 0.0f, one = 1.0f;
    VQ_Graphics_SetDepth(&zero);
    int32_t align = VQ_ALIGN_CENTER;
    VQ_Graphics_SetTextTransform(&scale, &scale, &rotation);
    VQ_Graphics_SetTextAlign(&align);
    float box = scale * component->unscaled_width;
    VQ_Graphics_SetTextboxWidth(&box);
    VQ_Graphics_SetBlend(VQ_BLEND_NORMAL);
    VQ_Graphics_SetAlpha(&one);

    const float colours[3][3] = {{0, 1, 0}, {1, 0, 0}, {1, 1, 1}};
    const float* colour = colours[head->kind == GOOD ? 0 : head->kind == BAD ? 1 : 2];
    // Measures the full text without the typewriter markup, so the plate doesn't change width as
    // letters appear.
    std::string whole = ShownText(*head, kRevealTime, true);
    float cx = component->unscaled_width * 0.5f, cy = component->unscaled_height * 0.5f;
    float w = 0, h = 0;
    if (font_) VQ_Graphics_GetTextSize(font_, &w, &h, "%s", whole.c_str());
    if (plate_) {
        float pw = 1.3f * (w + 15.0f), ph = 1.3f * (h + 10.0f);
        float baseline = font_ ? (float)font_->baseline * 0.25f * scale : 0.0f;
        float left = cx - pw * 0.5f, top = cy - ph * 0.5f + baseline;
        float right = left + pw, bottom = top + ph;
        // Packed as alpha, red, green, blue from the top byte down: a good message at alpha 0.5
        // gives 0x7F00FF00.
        uint32_t packed = ((uint32_t)(alpha * 255.0f) << 24) | ((uint32_t)(colour[0] * 255.0f) << 16) |
                          ((uint32_t)(colour[1] * 255.0f) << 8) | (uint32_t)(colour[2] * 255.0f);
        // A local quad: the shared plate bitmap's own size is never written.
        vq_vertex_t v[4] = {};
        const float corners[4][4] = {
            {left, top, 0, 0}, {right, top, 1, 0}, {left, bottom, 0, 1}, {right, bottom, 1, 1}};
        for (int i = 0; i < 4; ++i) {
            v[i].x = corners[i][0];
            v[i].y = corners[i][1];
            v[i].u = corners[i][2];
            v[i].v = corners[i][3];
            v[i].color = packed;
        }
        VQ_Graphics_DrawBitmapQuad(plate_, v);
    }
    VQ_Graphics_SetColor(&colour[0], &colour[1], &colour[2]);
    VQ_Graphics_SetAlpha(&alpha);
    // The text shimmers through the UI text effect; the default shader comes back after it.
    ShaderEffectManager* effects = ShaderEffectManager::Get();
    ShaderEffectUI* text_effect = effects ? effects->uiText : nullptr;
    if (text_effect) {
        text_effect->Bind();
        const float value = ShaderEffectUI::IconHighlightPhase((int64_t)VQ_GetTime()), value2 = 1.0f;
        ShaderEffectUI::SetDrawConstants(text_effect, nullptr, &value, &value2);
    }
    std::string shown = ShownText(*head, t, hooks_.translating());
    // The text goes in as an argument, so a percent sign in a message is not read as a format.
    if (font_) VQ_Graphics_DrawText(font_, &cx, &cy, "%s", shown.c_str());
    if (text_effect) VQ_Graphics_SetShader(nullptr);

    // Puts colour and alpha back to opaque white so the message's tint doesn't leak into later
    // drawing.
    VQ_Graphics_SetColor(&one, &one, &one);
    VQ_Graphics_SetAlpha(&one);
    VQ_Graphics_PopWorldTransform();
    ScreenManager::ResetDrawDepth();
    return true;
}
