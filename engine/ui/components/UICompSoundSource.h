// The sound source: plays a sound, typically an ambient loop, while its screen is active. It
// starts with an optional fade-in when the screen activates its components and stops with a
// fade-out when the screen deactivates them. Draws nothing. Main thread only.
#pragma once

#include <stdint.h>

#include "ui/components/UIComp.h"

class UICompSoundSource : public UIComp {
public:
    UICompSoundSource();
    UIComp* Clone(const char* name) override;
    void Update(float) override {}
    void Draw() override {}
    void OnScreenEnterLeave(int kind) override;
    void WriteScript(vq_file_t* file) override;
    int GetProperty(const char* name, lua_State* state) override;
    int SetProperty(const char* name, lua_State* state) override;
    bool CopyFrom(UIComp* source) override;
    void OnActivate(Screen* screen) override;
    void OnDeactivate(Screen* screen) override;

    vq_sound_t* sound = nullptr;  // one reference
    float fade_out_duration = 1;
    float fade_in_duration = 1;
    bool looping = true;  // kept, written and copied; the channel always loops
    float volume = 1;
    float pan = 0;
    float frequency_multiplier = 1;
    int32_t channel = 0;
};
