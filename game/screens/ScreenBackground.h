#pragma once
// ScreenBackground ("Background"): the opaque backdrop under the loading screen, the start menu and
// the metagame: the hero drawn from separate components of "ui/background.lua", animated here every
// frame. He breathes and sways, slides aside while the main menu is open, shakes his shield when
// the arm is touched (the thirteenth hit knocks the arm off) and flinches when his face is touched,
// now and then with a citizen's voice line. The maker's logo shows only while another screen
// covers the backdrop before the menu was open. The loading screen and the main menu send it the
// presses ("Click" "x,y", "ClickFace", "ClickArm"). Entering it frees the game's stage. Main thread.
#include "ui/Screen.h"

struct vq_sound_t;

class ScreenBackground : public Screen {
public:
    ScreenBackground();

    bool OnLoad() override;
    void OnEnter() override;
    void OnUpdate(float dt) override;
    void OnDraw(float) override;
    bool OnScreenMessage(Screen* sender, const char* key, const char* value) override;

    void ShieldHit();
    void FaceHit();
    // The animation step for the UI clock t (milliseconds) and the frame time dt (seconds).
    void Animate(int64_t t, float dt);
    // "x,y" as two integers; missing, unreadable or over-long coordinates read as 0.
    static void ParsePoint(const char* text, int* x, int* y);
    // Whether the arm is on the shoulder.
    bool ArmAttached() const { return arm_drop <= 0.001f; }

    float menu_blend = 0.0f;
    int arm_hits = 0;
    float arm_drop = 0.0f;
    float shield_shake = 0.0f;
    int face_hits = 0;
    float flash = 0.0f;
    float flinch = 0.0f;
    float zoom = 0.0f;

private:
    void PlayVaried(vq_sound_t* sound);

    vq_sound_t* shield_sound_ = nullptr;
    vq_sound_t* pain_sound_ = nullptr;
};
