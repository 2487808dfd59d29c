// VirtualControls: the on-screen sticks and buttons of touch play, laid out by
// "virtual-controls.xml" (array "VIRTUAL_CONTROLS", one node per control). The screen manager feeds
// it every event before routing (it observes touches, never consumes them), steps its fade and draws
// it; game code polls it by control name ("MOVE", "AIM", "RELOAD" ...). Positions and sizes in the
// file are UI units of the reference resolution; touches are display pixels. Main thread only.
#pragma once

#include "core/nArray.h"
#include "core/nString.h"

struct vq_event_t;
struct vq_bitmap_t;
class DMDatabase;
class DMNode;

struct TouchSlot {
    bool down = false;
    bool released_at_edge = false;
    float position[2] = {0, 0};
    bool taken = false;
    bool hit_button = false;
};

struct VirtualControl {
    int shape = 0;  // 0 circle, 1 rectangle
    nString name;
    nString tags;
    bool pressed = false;
    float touch_position[2] = {0, 0};
    float centre[2] = {0, 0};
    float rest_centre[2] = {0, 0};
    float inner_radius = 40, outer_radius = 60, positioning_radius = 40;
    float half_width = 60, half_height = 60;
    float dead_zone_margin = 0;
    int owner_touch = -1;
    vq_bitmap_t* panel_bitmap = nullptr;
    vq_bitmap_t* dot_bitmap = nullptr;
    bool allow_touch_to_leave = false;
    bool allow_touch_start_outside = false;
    bool stop_after_capture = true;
    bool allow_moving_stick_within_dead_zone_margin = false;
    bool visible = true;
};

enum { VIRTUAL_TOUCH_SLOTS = 8 };

class VirtualControls {
public:
    // Clears the touch state and, with the feature "VIRTUAL_CONTROLS", loads the layout.
    static void Init();
    // Reads "virtual-controls.xml" when it exists (replacing the controls).
    static void Load();
    // Replaces the controls by those of the database's "VIRTUAL_CONTROLS" array (none without it).
    static void LoadFromDatabase(DMDatabase* database);
    static void ReadControl(DMNode* node);
    // True for touch events (2, 5, 6), false for others; never consumes.
    static bool HandleTouch(const vq_event_t* event);
    static void Update(float seconds);
    static void Draw();
    static bool IsDown(const char* name);
    // The stick vector of a pressed control, at most length 1; (0, 0) otherwise.
    static void GetStick(const char* name, float* x, float* y);
    // The aim point of the first touch on no control (20 units above the finger).
    static bool FindFreeTouch(float* point);
    static void SetVisible(bool visible, bool immediately);
    static void SetControlVisible(const char* name, bool visible);
    static void ResetControls();
    static void SetFloatingSticks(bool floating);
    // Deletes every control and clears the state (program end and tests).
    static void Shutdown();

    static int GetNumberOfControls();
    static VirtualControl* GetControl(int index);
    static const TouchSlot& GetSlot(int index);
};
