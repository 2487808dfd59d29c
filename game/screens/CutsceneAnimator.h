#pragma once
// The story cut-scenes' player: an animation file under "kvorn/animator/" is a list of tracks of
// timed actions. Each frame the clock advances; a property animation ("SetProperty") hands its
// current value to the owner screen's events script (its Lua function SetProperty(name, value)),
// and the other actions fire once as the clock passes their start: a sound, a music switch, or a
// move of the timeline (start an event, or end the current one). The file is read once at Start
// into actions; sounds named by it are kept while it plays. Main thread.
#include <cstdint>
#include <string>
#include <vector>

struct lua_State;
struct vq_sound_t;

class CutsceneAnimator {
public:
    enum Kind { NONE = 0, SET_PROPERTY, PLAY_SOUND, PLAY_MUSIC, BEGIN_EVENT, END_EVENT };
    enum Curve { LINEAR = 0, EASE_BOTH, EASE_IN, EASE_OUT };

    struct Action {
        Kind kind = NONE;
        double start = 0.0;  // the track's base time included
        double duration = 0.5;
        double from = 0.0, to = 0.0;
        Curve curve = LINEAR;
        bool looping = false;
        float fade_in = 0.0f, fade_old_out = 2.0f;
        std::string property, sound, event;
    };

    // Where the timeline moves go (the real timeline unless a test installs its own).
    struct Timeline {
        bool (*start_event)(const char* id, bool resume, int32_t type, bool save);
        bool (*end_current_event)();
    };
    static void SetTimeline(const Timeline* timeline);
    static bool StartTimelineEvent(const char* id, bool resume, int32_t type, bool save);
    static bool EndTimelineEvent();

    CutsceneAnimator() = default;
    ~CutsceneAnimator() { Stop(); }
    CutsceneAnimator(const CutsceneAnimator&) = delete;
    CutsceneAnimator& operator=(const CutsceneAnimator&) = delete;

    // Reads the file (a missing file: nothing plays), keeps its sounds, clock 0. In developer mode
    // a file played before is read from disk again.
    void Start(const char* file);
    void Advance(double dt);
    // Stops the channels it started at once and lets the kept sounds go.
    void Stop();
    // Stops the channels it started with that fade.
    void FadeChannels(float seconds);
    bool EndsWithEndEvent() const { return ends_with_end_event_; }
    const std::string& GetFinalEvent() const { return final_event_; }

    // b of a property animation at that point of its time (0..1 in, eased out).
    static double Ease(Curve curve, double b);

    lua_State* script = nullptr;  // the owner screen's events script state
    double time = 0.0, previous_time = 0.0;
    std::vector<Action> actions;
    struct KeptSound {
        std::string name;
        vq_sound_t* sound;
        bool loaded;  // a load's reference, released on Stop (a music fetch counts once per name)
    };
    std::vector<KeptSound> kept_sounds;
    std::vector<int32_t> channels;

private:
    vq_sound_t* Kept(const std::string& name) const;
    void Fire(const Action& action);

    std::string file_;
    bool loaded_ = false;
    bool ends_with_end_event_ = false;
    std::string final_event_;
};
