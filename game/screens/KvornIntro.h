#pragma once
// The story cut-scenes: eight screens of one class, each a UI file with its events script and an
// animation file played by a CutsceneAnimator. The timeline shows them (their event ids are their
// names); entering one frees the stage that was loaded, records the cut-scene as shown, and starts
// the animation, whose own actions move the timeline on. The player skips at once a cut-scene seen
// before, and by holding the skip input for half a second the first time. Main thread.
#include <string>

#include "screens/CutsceneAnimator.h"
#include "ui/Screen.h"

struct vq_sound_t;

class KvornIntro : public Screen {
public:
    KvornIntro();

    bool OnLoad() override;
    void OnDraw(float) override;
    void OnDrawComp(UIComp*) override {}
    void OnUpdate(float dt) override;
    void OnEnter() override;
    void OnLeave() override;
    bool OnClick(UIComp* component, int) override;
    bool OnInput(const vq_event_t* event) override;
    bool OnScreenMessage(Screen*, const char*, const char*) override { return true; }

    // Stops the music and the ambient loop, starts the ambient again and the animation from 0.
    void Restart();
    // The skip input (mouse button, Escape, gamepad A or B of pads 0 and 1) is held.
    static bool IsSkipHeld();
    // Where the "shown" records and analytics go (tests install theirs; null: the profile and the
    // statistics service).
    struct Records {
        bool (*was_shown)(const char* name);
        void (*set_shown)(const char* name);
        void (*analytics)(const char* event, float value);
        void (*free_stage)();
        bool (*skip_held)();
    };
    static void SetRecords(const Records* records);

    CutsceneAnimator animator;
    std::string ui_file, animation_file, ambient_name;
    vq_sound_t* ambient = nullptr;
    int32_t ambient_channel = 0;
    float skip_hold = 0.0f;
    bool shown_before = false;

protected:
    KvornIntro(const char* name, const char* ui, const char* animation);
};

// The other seven differ only in name, UI file and animation file, and have no ambient loop.
class KvornStoryAfterFirstLevel : public KvornIntro {
public:
    KvornStoryAfterFirstLevel()
        : KvornIntro("KvornStoryAfterFirstLevel", "ui/KvornStoryAfterFirstLevel.lua",
                     "kvorn/animator/story-after-first-level-animation.xml") {}
};
class KvornSidearm : public KvornIntro {
public:
    KvornSidearm() : KvornIntro("KvornSidearm", "ui/KvornSidearm.lua", "kvorn/animator/sidearm-animation.xml") {}
};
class KvornInterval1 : public KvornIntro {
public:
    KvornInterval1()
        : KvornIntro("KvornInterval1", "ui/KvornInterval1.lua", "kvorn/animator/interval1-animation.xml") {}
};
class KvornInterval2 : public KvornIntro {
public:
    KvornInterval2()
        : KvornIntro("KvornInterval2", "ui/KvornInterval2.lua", "kvorn/animator/interval2-animation.xml") {}
};
class KvornInterval3 : public KvornIntro {
public:
    KvornInterval3()
        : KvornIntro("KvornInterval3", "ui/KvornInterval3.lua", "kvorn/animator/interval3-animation.xml") {}
};
class KvornOutro : public KvornIntro {
public:
    KvornOutro() : KvornIntro("KvornOutro", "ui/KvornOutro.lua", "kvorn/animator/outro-animation.xml") {}
};
class KvornOutroGood : public KvornIntro {
public:
    KvornOutroGood()
        : KvornIntro("KvornOutroGood", "ui/KvornOutroGood.lua", "kvorn/animator/outro-good-animation.xml") {}
};
