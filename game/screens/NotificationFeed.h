#pragma once
// The in-game notification feed: short messages ("Device Hacked!", "Alarms Triggered!" ...) shown
// one at a time in the stage screen's "Notifications" component, first in first out. A message
// repeated while it is shown stays up longer (and, when stacked, gains a "%d x " counter) instead of
// queueing again. The mission rules add and clear (through MissionFeed); GameHUD::UpdateGoalPanel
// advances the game's feed every frame; the mission rules' component draw draws it.
#include <stdint.h>

#include <string>

#include "core/nArray.h"
#include "core/nString.h"

class UIComp;
struct vq_bitmap_t;
struct vq_font_t;
struct vq_sound_t;

class NotificationFeed {
public:
    enum Kind { GOOD = 0, BAD = 1, NEUTRAL = 2 };
    static constexpr int kTextCount = 17;
    // Messages waiting beyond this are refused: a runaway script must not queue hours of messages.
    static constexpr int kMaxQueued = 1024;

    struct Message {
        int32_t kind;
        float age;  // starts at -delay; grows while the message is at the head
        float end;  // the age at which it leaves
        nString text;
        float pop;
        int32_t count;
        float pop_target;
    };

    // What the feed reads from the game around it; tests replace them.
    struct Hooks {
        void (*play_sound)(NotificationFeed* feed, int kind);
        bool (*drawing_on)();
        bool (*level_finished)();
        float (*text_scale)();
        bool (*translating)();
    };

    NotificationFeed();
    ~NotificationFeed();
    NotificationFeed(const NotificationFeed&) = delete;
    NotificationFeed& operator=(const NotificationFeed&) = delete;

    // The font, the plate, the three sounds; the feed's own texts named for translation.
    void Init();
    // The message added or refreshed; null for a null or empty text and after the level finished.
    Message* Add(int kind, const char* text, bool stack, float delay);
    void Update(float dt);
    // Handled: true when drawing notifications is off or the component is "Notifications".
    bool Draw(UIComp* component);
    void Clear();
    // Lengthens the newest queued message's display.
    void ExtendNewest(float seconds);

    int Count() const { return queue_.Count(); }
    const Message* Head() const { return queue_.IsEmpty() ? nullptr : queue_[0]; }
    void SetHooks(const Hooks& hooks) { hooks_ = hooks; }
    static Hooks GameHooks();

    // The head's text as drawn at age t: the "%d x " count, and while revealing the typewriter's
    // cursor and transparent rest.
    static std::string ShownText(const Message& message, float t, bool translating);
    // The first n bytes of text moved back to the start of the character or markup run that holds
    // byte n, so that a cut never splits a UTF-8 sequence or a "|...|" run.
    static size_t SnapCut(const char* text, size_t n);

    // The game's feed, made and initialised on first use.
    static NotificationFeed& Game();
    // Hands the game's feed to the mission rules (their adds, clears and the "Notifications" draw).
    static void InstallInMissions();

    vq_sound_t* sounds[3] = {};

private:
    nArray<Message*> queue_;
    Hooks hooks_;
    vq_font_t* font_ = nullptr;
    vq_bitmap_t* plate_ = nullptr;
};
