// The game framework's services that the UI calls, as one table the game fills at start-up
// (VQI_SetUIGameHooks). A slot left null answers the absent case itself and logs once
// "UI hook '<slot>' has no game service yet.".
#pragma once

#include <stdint.h>

struct vq_bitmap_t;
struct vq_event_t;

// One point light of a UI set for the model component: position (UI units, depth), radius, colour.
struct vq_ui_light_t {
    float x, y, z, radius;
    float r, g, b, a;
};

// What the model component hands the game's model drawing each frame.
struct vq_ui_model_draw_t {
    float color[4];
    float alpha;
    vq_ui_light_t lights[8];
    int32_t light_count;
    int64_t ui_clock_ms;  // the animation runs on the UI clock
    bool edit_mode;       // the UI editor shows the bounding box
};

// A blurred copy of the UI drawn by the shader filter: the Gaussian blur's sample spread, passes
// and weight factor, the alpha, and either a covering quad (x, y, w, h) or a placed copy at
// (x, y) and `scale`.
struct vq_ui_blur_t {
    float spread;
    int32_t passes;
    float weight;
    float alpha;
    bool covers_screen;
    float x, y, w, h;
    float scale;
};

struct vq_ui_game_hooks_t {
    // (comma-separated product feature names, "!" before a name negates it) -> every listed
    // condition holds; false for a null list. Absent: the same test over the program's feature
    // texts (VQ_HasFeature).
    bool (*CheckFeatureList)(const char* list);
    // The game's work before the screen manager's Init (pre-initialisation). Absent: nothing.
    void (*PreInitialise)();
    // Whether the product supports a control interface ("TOUCH", "GAMEPAD", "MOUSE",
    // "KEYBOARD"). Absent: mouse and keyboard.
    bool (*SupportsControlInterface)(const char* name);
    // The cloud manager's step and the profile manager's ready-to-log-in check (which counts the
    // time played), every update with the frame's step.
    void (*CloudUpdate)(float seconds);
    void (*ProfileReadyCheck)(float seconds);
    // The profile manager's share of the events (the social service's user data, type 36); true
    // when it took the event. Absent: nothing kept.
    bool (*ProfilePlatformEvent)(const vq_event_t* event);
    // Whether any of the four gamepads is connected (the device's idle timer is off while one is).
    // Absent: the engine's key states of the pads.
    bool (*AnyGamepadConnected)();
    // The profile settings the UI reads (the automatic player's switch among them).
    bool (*AutomaticPlayerEnabled)();
    void (*AutomaticPlayerUpdate)(float seconds);
    // The automatic player sees every input event first (its switch keys): true when it took the
    // event. It draws its pointer marker over the screens. Absent: nothing taken, nothing drawn
    // (the switch's slot reports the missing player).
    bool (*AutomaticPlayerEvent)(const vq_event_t* event);
    void (*AutomaticPlayerDraw)();
    // The news fetcher's step while the UI is ready, and its refresh on regaining focus.
    void (*NewsUpdate)(float seconds);
    // The achievement notifications: step and drawing (each only while they are enabled).
    void (*AchievementsUpdate)(float seconds);
    void (*AchievementsDraw)();
    // The timeline's screen switch of a comma-separated list; false when it did not switch.
    bool (*TimelineSwitchScreen)(const char* list);
    // The profile manager's loading-indicator listener: true when it drew the indicator.
    bool (*LoadingIndicatorListener)(float alpha);
    // Values of the active profile (section, node, attribute: "KEYS", "!INFO", "!SETTINGS"); null
    // when absent. Absent slots: the values live in memory for the run.
    const char* (*GetProfileValue)(const char* section, const char* node, const char* attribute);
    void (*SetProfileValue)(const char* section, const char* node, const char* attribute, const char* value);
    void (*RemoveProfileNode)(const char* section, const char* node);
    // The name of a player's current special ability. Absent: empty.
    const char* (*GetSpecialAbilityName)(int player);
    // Milliseconds the current level has run. Absent: a long time.
    int (*GetLevelTimeMs)();
    // The primary user signed out: the game restarts its flow. Absent: nothing.
    void (*OnUserSignedOut)();
    // The game's shared models for the model component, as opaque handles. ModelGet takes one
    // counted reference (null when there is no model service), ModelRelease gives it back.
    // Absent: no model (the component draws nothing and sizes itself 16 x 16).
    void* (*ModelGet)(const char* name);
    void (*ModelRelease)(void* model);
    const char* (*ModelName)(void* model);
    // The bounding box's extent in x and y (0 for an empty model).
    void (*ModelExtent)(void* model, float* width, float* height);
    // A drawing of the model made on screen enter: the draw state, a pose when the model is
    // ready, the named animation bound to its skeleton when it loads, and the materials' textures
    // taken. ModelViewDestroy gives the textures back (screen leave) and frees it.
    void* (*ModelViewCreate)(void* model, const char* animation);
    void (*ModelViewDestroy)(void* view);
    // Rebuilds the surfaces and binds their shader effects (with skinning).
    void (*ModelViewRefresh)(void* view);
    // Draws under the current transform: colour and lights into the draw state, the animation at
    // the UI clock, every surface at the alpha; the bounding box in edit mode.
    void (*ModelViewDraw)(void* view, const vq_ui_model_draw_t* draw);
    // The shader filter's passes over `source` (a copy of the UI): the Gaussian blur, and the
    // post-processing (antialiasing) effect drawing `source` as a quad (x, y, w, h) tinted by the
    // current colour, or placed with its top-left corner at (x, y) at `scale` when w is 0.
    // Absent: the copy is drawn as it is.
    void (*DrawBlurred)(vq_bitmap_t* source, const vq_ui_blur_t* blur);
    void (*DrawAntialiased)(vq_bitmap_t* source, float x, float y, float w, float h, float scale);
    // The engine setting "ui_blurs_for_low_perf". Absent: off.
    bool (*BlursForLowPerf)();
};

// Copies the table (null clears every slot).
void VQI_SetUIGameHooks(const vq_ui_game_hooks_t* hooks);
// The table in force, for a game library that fills only its own slots.
vq_ui_game_hooks_t* VQI_GetUIGameHooks();

// Calls through the table, or the absent case.
bool VQI_UICheckFeatureList(const char* list);
void VQI_UIPreInitialise();
bool VQI_UISupportsControlInterface(const char* name);
void VQI_UICloudUpdate(float seconds);
void VQI_UIProfileReadyCheck(float seconds);
bool VQI_UIProfilePlatformEvent(const vq_event_t* event);
bool VQI_UIAnyGamepadConnected();
bool VQI_UIAutomaticPlayerEnabled();
void VQI_UIAutomaticPlayerUpdate(float seconds);
bool VQI_UIAutomaticPlayerEvent(const vq_event_t* event);
void VQI_UIAutomaticPlayerDraw();
void VQI_UINewsUpdate(float seconds);
void VQI_UIAchievementsUpdate(float seconds);
void VQI_UIAchievementsDraw();
bool VQI_UITimelineSwitchScreen(const char* list);
bool VQI_UILoadingIndicatorListener(float alpha);
const char* VQI_UIGetProfileValue(const char* section, const char* node, const char* attribute);
void VQI_UISetProfileValue(const char* section, const char* node, const char* attribute, const char* value);
void VQI_UIRemoveProfileNode(const char* section, const char* node);
const char* VQI_UIGetSpecialAbilityName(int player);
int VQI_UIGetLevelTimeMs();
void VQI_UIOnUserSignedOut();
void* VQI_UIModelGet(const char* name);
void VQI_UIModelRelease(void* model);
const char* VQI_UIModelName(void* model);
void VQI_UIModelExtent(void* model, float* width, float* height);
void* VQI_UIModelViewCreate(void* model, const char* animation);
void VQI_UIModelViewDestroy(void* view);
void VQI_UIModelViewRefresh(void* view);
void VQI_UIModelViewDraw(void* view, const vq_ui_model_draw_t* draw);
// False when the slot is absent (the caller draws the copy itself).
bool VQI_UIDrawBlurred(vq_bitmap_t* source, const vq_ui_blur_t* blur);
bool VQI_UIDrawAntialiased(vq_bitmap_t* source, float x, float y, float w, float h, float scale);
bool VQI_UIBlursForLowPerf();
// Forgets the once-only reports and the profile values kept in memory (tests).
void VQI_ResetUIGameHookReports();
