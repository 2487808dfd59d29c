/*
 * Turns pointer events into on-screen sticks and buttons. Controls are read from a database into
 * one static state that also has a record per touch, and HandleTouch lets a touch claim a control,
 * follow it and let it go; the query functions and Draw then read the pressed flags and touch
 * positions it leaves. Centres and sizes are held in reference units and converted to pixels with
 * the screen manager's scales when they are tested or drawn, so that geometry must be set before
 * loading and input. Update runs the fade that Draw multiplies into its opacity.
 */
#include "ui/VirtualControls.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "core/CoreServices.h"
#include "core/EngineFlags.h"
#include "core/Events.h"
#include "core/InputState.h"
#include "core/Log.h"
#include "data/DataManager.h"
#include "filesystem/FileSystemService.h"
#include "graphics/Bitmaps.h"
#include "graphics/GraphicsService.h"
#include "ui/ScreenManager.h"
#include "ui/UIGameHooks.h"

namespace {

const char* const kFile = "virtual-controls.xml";
const float kEdge = 20;
const float kAimAbove = 20;

struct State {
    TouchSlot slots[VIRTUAL_TOUCH_SLOTS];
    nArray<VirtualControl*> controls;
    bool floating_sticks = true;
    bool target_visible = false;
    float alpha = 0;
};

State& S() {
    static State state;
    return state;
}

ScreenManagerData& Geometry() { return ScreenManager::Data(); }

// Both bitmaps are released before their control goes, since the control holds the handles.
// Pointers from GetControl or Find are invalid afterwards.
void DeleteControls() {
    nArray<VirtualControl*>& controls = S().controls;
    for (int i = 0; i < controls.Count(); ++i) {
        if (controls[i]->panel_bitmap) VQ_Graphics_ReleaseBitmap(controls[i]->panel_bitmap);
        if (controls[i]->dot_bitmap) VQ_Graphics_ReleaseBitmap(controls[i]->dot_bitmap);
        delete controls[i];
    }
    controls.Clear();
}

// A word of the tags between commas (the capture step's reading; the other steps also take blanks
// and semicolons, VQI_TextHasToken).
bool HasCommaTag(const nString& tags, const char* word) {
    const char* text = tags.Get();
    size_t n = strlen(word);
    // Searching on from p + 1 passes over partial matches: in "MY_VIRTUAL_STICK,VIRTUAL_STICK" the
    // first find follows '_' and fails, the second follows a comma and counts. In "A,
    // VIRTUAL_STICK" the blank before the word makes it fail.
    for (const char* p = strstr(text, word); p; p = strstr(p + 1, word)) {
        bool start = p == text || p[-1] == ',';
        bool end = p[n] == '\0' || p[n] == ',';
        if (start && end) return true;
    }
    return false;
}

bool IsStick(const VirtualControl* c) { return VQI_TextHasToken(c->tags.Get(), "VIRTUAL_STICK"); }

float ReadNumber(DMNode* node, const char* key, float fallback) {
    const char* text = node->GetValue(key);
    if (!text) return fallback;
    float v = strtof(text, nullptr);
    // Catches "nan", "inf" and values too large for a float, such as "1e60", before they can
    // spread into positions and hit tests.
    if (!isfinite(v)) {
        VQ_Log(1, "Virtual control '%s': %s '%s' is not a number; %g used.", node->id ? node->id : "", key, text,
               fallback);
        return fallback;
    }
    return v;
}

// Sizes divide the stick vector: below 1 they read 1.
float ReadSize(DMNode* node, const char* key, float fallback) {
    float v = ReadNumber(node, key, fallback);
    if (v >= 1) return v;
    VQ_Log(1, "Virtual control '%s': %s %g is below 1; 1 used.", node->id ? node->id : "", key, v);
    return 1;
}

bool ReadFlag(DMNode* node, const char* key) {
    const char* text = node->GetValue(key);
    if (!text || text[0] == '0' || text[0] == 'f') return false;
    return strcmp(text, "1") == 0 || strcmp(text, "true") == 0 || strcmp(text, "TRUE") == 0;
}

void CentreInPixels(const VirtualControl* c, float* x, float* y) {
    ScreenManagerData& m = Geometry();
    *x = m.ui_offset[0] + c->centre[0] * m.width_scale;
    *y = m.ui_offset[1] + c->centre[1] * m.height_scale;
}

// The margin is in pixels, while the control's sizes are scaled here. A rectangle is tested per
// axis with that axis's scale, a circle by distance with the one reference scale, so that it stays
// round. A point exactly on the border is outside.
bool HitControl(const VirtualControl* c, float px, float py, float margin) {
    ScreenManagerData& m = Geometry();
    float qx, qy;
    CentreInPixels(c, &qx, &qy);
    if (c->shape == 1)
        return fabsf(px - qx) < c->half_width * m.width_scale + margin &&
               fabsf(py - qy) < c->half_height * m.height_scale + margin;
    float dx = px - qx, dy = py - qy;
    return sqrtf(dx * dx + dy * dy) < c->outer_radius * m.reference_scale + margin;
}

float LandingMargin(const VirtualControl* c) { return c->dead_zone_margin * Geometry().reference_scale; }

// The control goes home only in floating mode, the one mode in which a touch moves a centre.
void Release(VirtualControl* c) {
    c->pressed = false;
    c->owner_touch = -1;
    if (S().floating_sticks) {
        c->centre[0] = c->rest_centre[0];
        c->centre[1] = c->rest_centre[1];
    }
}

// The finger's offset from the centre measured in inner radii, cut to length 1. With an inner
// radius of 10 and a scale of 2, a finger 30 pixels right and 40 down gives (1.5, 2), length 2.5,
// and so (0.6, 0.8). A missing or unpressed control gives (0, 0).
void StickVector(const VirtualControl* c, float* x, float* y) {
    *x = *y = 0;
    if (!c || !c->pressed) return;
    float qx, qy;
    CentreInPixels(c, &qx, &qy);
    float scale = c->inner_radius * Geometry().width_scale;
    if (!(scale > 0)) return;
    float vx = (c->touch_position[0] - qx) / scale, vy = (c->touch_position[1] - qy) / scale;
    float length = sqrtf(vx * vx + vy * vy);
    if (length > 1) {
        vx /= length;
        vy /= length;
    }
    *x = vx;
    *y = vy;
}

VirtualControl* Find(const char* name) {
    if (!name) return nullptr;
    for (int i = 0; i < S().controls.Count(); ++i) {
        if (strcmp(S().controls[i]->name.Get(), name) == 0) return S().controls[i];
    }
    return nullptr;
}

// Half extents a re-centred control keeps from the screen edges.
void PositioningExtents(const VirtualControl* c, float* rx, float* ry) {
    if (c->shape == 1) {
        *rx = c->half_width;
        *ry = c->half_height;
    } else {
        *rx = *ry = c->positioning_radius;
    }
}

// The low bound is applied last and wins if the range is empty: with low 60 and high 40, 50 ends
// at 60.
float ClampAxis(float v, float low, float high) {
    if (v > high) v = high;
    return v < low ? low : v;
}

// A touch landing near a floating stick brings the stick under the finger.
void FloatNearestStick(const vq_event_t* event, int index, float px, float py) {
    State& s = S();
    for (int i = 0; i < s.controls.Count(); ++i) {
        // A touch that already holds a control must not pull a stick to itself.
        if (s.controls[i]->pressed && s.controls[i]->owner_touch == index) return;
    }
    ScreenManagerData& m = Geometry();
    float ux = px / m.width_scale, uy = py / m.height_scale;
    VirtualControl* nearest = nullptr;
    float best = 0;
    for (int i = 0; i < s.controls.Count(); ++i) {
        VirtualControl* c = s.controls[i];
        if (!IsStick(c) || c->pressed) continue;
        // Compared by squared distance to the resting place, not to where the stick last floated;
        // a tie keeps the earlier control.
        float dx = c->rest_centre[0] - ux, dy = c->rest_centre[1] - uy, d = dx * dx + dy * dy;
        if (!nearest || d < best) {
            nearest = c;
            best = d;
        }
    }
    (void)event;
    if (!nearest) return;
    float margin = nearest->allow_moving_stick_within_dead_zone_margin ? LandingMargin(nearest) : 0;
    if (!HitControl(nearest, px, py, margin)) return;
    float rx, ry;
    PositioningExtents(nearest, &rx, &ry);
    nearest->centre[0] = ClampAxis(ux, rx, (float)m.reference_width - rx);
    nearest->centre[1] = ClampAxis(uy, ry, (float)m.reference_height - ry);
}

// A press starts the slot afresh but leaves released_at_edge as the last release set it, and
// HandleTouch consults that flag during later moves.
void UpdateSlot(TouchSlot* slot, int type, float px, float py, bool taken_before) {
    ScreenManagerData& m = Geometry();
    slot->position[0] = px;
    slot->position[1] = py;
    if (type == VQ_EVENT_POINTER_DOWN) {
        slot->down = true;
        slot->taken = slot->hit_button = false;
    } else if (type == VQ_EVENT_POINTER_UP) {
        float ux = px / m.width_scale, uy = py / m.height_scale;
        bool edge =
            ux < kEdge || ux > (float)m.reference_width - kEdge || uy < kEdge || uy > (float)m.reference_height - kEdge;
        // Needs a touch that had been taken and ended within 20 units of a side: with a reference
        // width of 1280, x beyond 1260 counts.
        slot->released_at_edge = edge && taken_before;
        slot->down = slot->taken = slot->hit_button = false;
    }
}

}  // namespace

void VirtualControls::Init() {
    State& s = S();
    // Load may be skipped or find no file, and then the present controls stay; they must not
    // remain pressed.
    for (int i = 0; i < s.controls.Count(); ++i) s.controls[i]->pressed = false;
    for (TouchSlot& slot : s.slots) slot.down = slot.released_at_edge = slot.taken = slot.hit_button = false;
    s.target_visible = false;
    if (VQ_HasFeature("VIRTUAL_CONTROLS")) Load();
}

void VirtualControls::Load() {
    if (!VQ_FileSystem_FileExists(kFile)) return;
    DMDatabase* database = DataManager::GetDatabase(kFile);
    LoadFromDatabase(database);
    DataManager::ReleaseDatabase(database);
}

void VirtualControls::LoadFromDatabase(DMDatabase* database) {
    DeleteControls();
    DMArray* array = database ? database->GetArray("VIRTUAL_CONTROLS") : nullptr;
    if (!array) return;
    for (int i = 0; i < array->GetNumberOfNodes(); ++i) ReadControl(array->GetNodeByIndex(i));
}

void VirtualControls::ReadControl(DMNode* node) {
    if (!node || !node->id || !node->id[0]) {
        VQ_Log(1, "Virtual control without an id in '%s' skipped.", kFile);
        return;
    }
    ScreenManagerData& m = Geometry();
    VirtualControl* c = new VirtualControl();
    c->name.Set(node->id);
    const char* type = node->GetValue("type");
    c->shape = type && strcmp(type, "RECTANGLE") == 0 ? 1 : 0;
    float rel_x = ReadNumber(node, "position_relative_to_screen_size_x", 0);
    float rel_y = ReadNumber(node, "position_relative_to_screen_size_y", 0);
    float off_x = ReadNumber(node, "offset_x", 0), off_y = ReadNumber(node, "offset_y", 0);
    c->dead_zone_margin = ReadNumber(node, "dead_zone_margin", 0);
    c->allow_moving_stick_within_dead_zone_margin = ReadFlag(node, "allow_moving_stick_within_dead_zone_margin");
    if (c->shape == 0) {
        c->inner_radius = ReadSize(node, "circle_radius_inner", 10);
        c->outer_radius = ReadSize(node, "circle_radius_outer", 10);
        c->positioning_radius = ReadNumber(node, "circle_positioning_radius", c->inner_radius);
    } else {
        c->half_width = ReadSize(node, "rectangle_width", 10);
        c->half_height = ReadSize(node, "rectangle_height", 10);
    }
    if (const char* panel = node->GetValue("bm_panel")) c->panel_bitmap = VQ_Graphics_LoadBitmap(panel, 4);
    if (const char* dot = node->GetValue("bm_dot")) c->dot_bitmap = VQ_Graphics_LoadBitmap(dot, 4);
    if (const char* tags = node->GetValue("tags")) c->tags.Set(tags);
    c->allow_touch_to_leave = VQI_TextHasToken(c->tags.Get(), "ALLOW_TOUCH_TO_LEAVE_CONTROL");
    c->allow_touch_start_outside = VQI_TextHasToken(c->tags.Get(), "ALLOW_TOUCH_START_OUTSIDE_AREA");
    float rx, ry;
    PositioningExtents(c, &rx, &ry);
    // off_y is later multiplied by height_scale; the ratio turns that into width_scale, so equal
    // offsets cover equal pixels on both axes.
    float ratio = m.height_scale != 0 ? m.width_scale / m.height_scale : 1;
    // The relative position runs between the two places where the control's positioning extents
    // meet the screen's sides. With a width of 1280 and rx 100, 0 gives 100 and 1 gives 1180; an
    // offset of -30 then makes it 1150.
    c->centre[0] = c->rest_centre[0] = ((float)m.reference_width - 2 * rx) * rel_x + rx + off_x;
    c->centre[1] = c->rest_centre[1] = ((float)m.reference_height - 2 * ry) * rel_y + ry + off_y * ratio;
    S().controls.Add(c);
}

bool VirtualControls::HandleTouch(const vq_event_t* event) {
    if (!event) return false;
    State& s = S();
    int type = event->type;
    float px = (float)VQ_EventGetInt32(event, 8), py = (float)VQ_EventGetInt32(event, 12);
    int index = VQ_EventGetPointerIndex(event);
    // Must come before the hit tests below, which then find the stick already under the finger.
    if (type == VQ_EVENT_POINTER_DOWN && s.floating_sticks) FloatNearestStick(event, index, px, py);
    if (type != VQ_EVENT_POINTER_MOVED && type != VQ_EVENT_POINTER_UP && type != VQ_EVENT_POINTER_DOWN) return false;
    if (index >= VIRTUAL_TOUCH_SLOTS) return true;
    TouchSlot* slot = &s.slots[index];
    UpdateSlot(slot, type, px, py, slot->taken);
    for (int i = 0; i < s.controls.Count(); ++i) {
        VirtualControl* c = s.controls[i];
        if (!c->visible) continue;
        bool inside = HitControl(c, px, py, 0);
        bool p = type == VQ_EVENT_POINTER_DOWN ? slot->down : (type == VQ_EVENT_POINTER_MOVED && slot->down && inside);
        // A press may claim any visible control. A moving touch may claim one only if the control
        // is unpressed and allows starting outside, and the slot has already hit a button or its
        // last release was at the edge.
        bool capture_test = type == VQ_EVENT_POINTER_DOWN ||
                            (type == VQ_EVENT_POINTER_MOVED && !c->pressed && c->allow_touch_start_outside &&
                             (slot->released_at_edge || slot->hit_button));
        if (capture_test && HitControl(c, px, py, LandingMargin(c))) {
            // Landing within the margin is enough to hide the touch from FindFreeTouch; pressing
            // needs the control's own area.
            slot->taken = true;
            if (!HasCommaTag(c->tags, "VIRTUAL_STICK")) slot->hit_button = true;
            if (inside) {
                c->owner_touch = index;
                c->touch_position[0] = px;
                c->touch_position[1] = py;
                c->pressed = p;
                // Ends the walk, so controls later in the list never see this event.
                if (c->stop_after_capture) return true;
            }
            continue;
        }
        if (c->owner_touch != index) continue;
        // With allow_touch_to_leave the finger may go beyond the area, and StickVector keeps the
        // result at length 1.
        if (type == VQ_EVENT_POINTER_UP || (type == VQ_EVENT_POINTER_MOVED && !inside && !c->allow_touch_to_leave)) {
            Release(c);
        } else if (type == VQ_EVENT_POINTER_MOVED) {
            c->touch_position[0] = px;
            c->touch_position[1] = py;
        }
    }
    return true;
}

void VirtualControls::Update(float dt) {
    State& s = S();
    float rate = s.target_visible ? 3.0f : -3.0f;
    // This case fades the controls out although target_visible may stay true, so Draw can keep
    // running meanwhile.
    if (VQ_GetKeyState(800) && !VQ_IsDeveloperModeEnabled() && VQ_HasFeature("TOUCH_GAMEPAD")) rate = -3;
    // Alpha moves by 3 per unit of dt: from 0.5 a step of 0.1 gives 0.8, and the clamp below holds
    // it between 0 and 1.
    float a = s.alpha + rate * dt;
    s.alpha = a < 0 ? 0 : (a > 1 ? 1 : a);
}

void VirtualControls::Draw() {
    State& s = S();
    if (!s.target_visible) return;
    ScreenManagerData& m = Geometry();
    // The first 250 ms of the level fade the controls in: at 125 ms level is 0.5, so full alpha
    // gives a = 0.3, drawn at 0.24 when pressed and 0.15 when not.
    float level = (float)VQI_UIGetLevelTimeMs() * 0.004f;
    float a = s.alpha * 0.6f * (level < 0 ? 0 : (level > 1 ? 1 : level));
    float one = 1, zero = 0;
    for (int i = 0; i < s.controls.Count(); ++i) {
        VirtualControl* c = s.controls[i];
        if (!c->visible) continue;
        VQ_Graphics_SetAlpha(&one);
        VQ_Graphics_SetColor(&one, &one, &one);
        VQ_Graphics_SetBlend(1);
        float cx, cy;
        CentreInPixels(c, &cx, &cy);
        float alpha = c->pressed ? a * 0.8f : a * 0.5f;
        if (c->panel_bitmap) {
            VQ_Graphics_SetBlend(2);
            VQ_Graphics_SetAlpha(&alpha);
            VQ_Graphics_DrawBitmapRS(c->panel_bitmap, &cx, &cy, &zero, &m.height_scale);
        }
        if (c->dot_bitmap) {
            float vx, vy;
            StickVector(c, &vx, &vy);
            // At full deflection the dot moves one and a half inner radii: 10 units at scale 2 is
            // 30 pixels.
            float reach = 1.5f * c->inner_radius * m.height_scale;
            float dx = cx + reach * vx, dy = cy + reach * vy;
            VQ_Graphics_SetBlend(2);
            VQ_Graphics_SetAlpha(&alpha);
            VQ_Graphics_DrawBitmapRS(c->dot_bitmap, &dx, &dy, &zero, &m.height_scale);
        }
    }
    VQ_Graphics_SetBlend(1);
    VQ_Graphics_SetAlpha(&one);
}

bool VirtualControls::IsDown(const char* name) {
    VirtualControl* c = Find(name);
    return c && c->pressed;
}

void VirtualControls::GetStick(const char* name, float* x, float* y) { StickVector(Find(name), x, y); }

// Takes the first slot that is down and claimed by no control. The point is raised above the
// finger: with a height scale of 1.5, y 400 becomes 370.
bool VirtualControls::FindFreeTouch(float* point) {
    for (const TouchSlot& slot : S().slots) {
        if (!slot.down || slot.taken) continue;
        point[0] = slot.position[0];
        point[1] = slot.position[1] - kAimAbove * Geometry().height_scale;
        return true;
    }
    point[0] = point[1] = 0;
    return false;
}

void VirtualControls::SetVisible(bool visible, bool immediately) {
    S().target_visible = visible;
    if (immediately) S().alpha = visible ? 1 : 0;
}

void VirtualControls::SetControlVisible(const char* name, bool visible) {
    if (VirtualControl* c = Find(name)) c->visible = visible;
}

void VirtualControls::ResetControls() {
    for (int i = 0; i < S().controls.Count(); ++i) {
        VirtualControl* c = S().controls[i];
        c->centre[0] = c->rest_centre[0];
        c->centre[1] = c->rest_centre[1];
        c->pressed = false;
    }
}

void VirtualControls::SetFloatingSticks(bool floating) {
    S().floating_sticks = floating;
    // Needed because Release leaves centres alone once floating is off; a stick moved earlier
    // would stay out of place.
    if (!floating) ResetControls();
}

void VirtualControls::Shutdown() {
    State& s = S();
    DeleteControls();
    for (TouchSlot& slot : s.slots) slot = TouchSlot();
    s.floating_sticks = true;
    s.target_visible = false;
    s.alpha = 0;
}

int VirtualControls::GetNumberOfControls() { return S().controls.Count(); }

VirtualControl* VirtualControls::GetControl(int index) {
    return index >= 0 && index < S().controls.Count() ? S().controls[index] : nullptr;
}

const TouchSlot& VirtualControls::GetSlot(int index) {
    // A reference cannot be null, so an index out of range answers slot 0.
    return S().slots[index < 0 || index >= VIRTUAL_TOUCH_SLOTS ? 0 : index];
}
