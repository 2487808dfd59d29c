// UICompImage: one bitmap, or one frame of an animated bitmap, at its pixel size or a forced
// size; plays the frames in several loop modes, draws mirrored or stretched over the screen, and
// can run a UI shader effect while it draws. Main thread only.
#pragma once

#include "ui/components/UIComp.h"

// A shader effect an image runs while it draws; world rendering provides them (the metagame's
// map). The image borrows it: the screen that sets it keeps it alive.
class UIImageShaderEffect {
public:
    virtual ~UIImageShaderEffect() = default;
    virtual void SetImageDrawConstants(float c1, float c2) = 0;
    // Makes the effect's shader current.
    virtual void Bind() = 0;
};

enum {
    UI_IMAGE_LOOP_FOREVER = 0,
    UI_IMAGE_PINGPONG = 1,
    UI_IMAGE_LOOP_ONCE = 2,
    UI_IMAGE_LOOP_FOREVER_NONLINEAR = 3,
    UI_IMAGE_STATIC = 4,
};

// "LOOP"/"LOOP_FOREVER" 0 .. "STATIC" 4; anything else is reported and gives 0.
int32_t GetImageAnimModeFromString(const char* text);
const char* GetImageAnimModeAsString(int32_t mode);

class UICompImage : public UIComp {
public:
    UICompImage();
    UIComp* Clone(const char* name) override;
    bool IsWidthEditable() override { return forced_width > 0; }
    bool IsHeightEditable() override { return forced_height > 0; }
    void SetSize(float width, float height) override;
    void Update(float seconds) override;
    void Draw() override;
    void OnScreenEnterLeave(int kind) override;
    void WriteScript(vq_file_t* file) override;
    int GetProperty(const char* name, lua_State* state) override;
    int SetProperty(const char* name, lua_State* state) override;
    bool CopyFrom(UIComp* source) override;
    void RefreshLayout() override;

    void SetBitmap(vq_bitmap_t* bitmap);
    // Finds the bitmap by name and takes it; "!NONE" when it cannot be loaded.
    void TakeBitmapByName(const char* bitmap_name);

    UIImageShaderEffect* shader_effect = nullptr;
    vq_bitmap_t* bitmap = nullptr;
    int32_t forced_width = 0, forced_height = 0;
    int32_t anim_mode = UI_IMAGE_LOOP_FOREVER;
    float loop_time = 1.0f;
    float pause_time = 0.0f;
    int32_t current_frame = 0;
    float anim_key = 0;  // seconds into the current cycle
};
