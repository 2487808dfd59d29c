// The stage editor's view: the grid and border drawn over the stage, hover picking, and the camera
// (wheel, middle-button drag, arrow keys, free look, Space to centre).
#include <math.h>
#include <string.h>

#include <algorithm>
#include <string>

#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "core/CoreServices.h"
#include "core/Events.h"
#include "core/InputState.h"
#include "core/StringUtil.h"
#include "core/vq_api.h"
#include "editor/ScreenStageEditor.h"
#include "graphics/GraphicsService.h"
#include "graphics/GraphicsTypes.h"
#include "stage/KeyValue.h"
#include "stage/KeyValueStore.h"
#include "stage/Stage.h"
#include "ui/ScreenManager.h"

namespace {

// Keys, the middle button and the mouse deltas share one index range of VQ_GetKeyState. The two
// delta entries hold signed amounts, so they are read as numbers and not through Held.
enum {
    kKeyShift = 16,
    kKeySpace = 32,
    kKeyLeft = 37,
    kKeyUp = 38,
    kKeyRight = 39,
    kKeyDown = 40,
    kButtonMiddle = 512,
    kMouseDeltaX = 508,
    kMouseDeltaY = 509,
};

bool Held(int key) { return (VQ_GetKeyState(key) & VQ_KEY_STATE_DOWN) != 0; }

// The free look's angles, kept for the whole run: the camera comes back to the last look.
float g_free_look[2] = {0, 0};

// Draws nothing when the graphics service or its line function is absent, so the callers need no
// check of their own. Both ends lie at z 0; DrawGrid and DrawStageBorder set the depth beforehand.
void Line(float x0, float y0, float x1, float y1, uint32_t colour) {
    vq_graphics_api_t* g = vq ? vq->graphics : nullptr;
    if (!g || !g->DrawLineVertices) return;
    vq_vertex_t v[2] = {{x0, y0, 0, colour, 0, 0}, {x1, y1, 0, colour, 0, 0}};
    g->DrawLineVertices(v);
}

// The cast to unsigned char is needed because tolower is undefined for negative values other than
// EOF, which plain char can give for non-ASCII bytes.
std::string Lower(const char* text) {
    std::string out(text ? text : "");
    for (char& c : out) c = (char)tolower((unsigned char)c);
    return out;
}

bool Contains(const std::string& text, const char* pattern) { return text.find(pattern) != std::string::npos; }

}  // namespace

// ---- Drawing ----

void ScreenStageEditor::DrawGrid() {
    Stage* stage = GetStage();
    if (!stage || !stage->cells) return;
    VQ_Graphics_SetBlend(1);
    // The grid and the border use different depths, 0.01 here and 0 there, and each sets its own
    // before drawing.
    float depth = 0.01f;
    VQ_Graphics_SetDepth(&depth);
    const float w = (float)stage->world_width, h = (float)stage->world_height, c = (float)stage->cell_size;
    // No closing lines at the far edges: the border draws them.
    for (int i = 0; i < stage->height; ++i) Line(0, i * c, w, i * c, 0x3FFFFFFFu);
    for (int j = 0; j < stage->width; ++j) Line(j * c, 0, j * c, h, 0x3FFFFFFFu);
}

void ScreenStageEditor::DrawStageBorder() {
    Stage* stage = GetStage();
    if (!stage || !stage->cells) return;
    float depth = 0;
    VQ_Graphics_SetDepth(&depth);
    const float w = (float)stage->world_width, h = (float)stage->world_height;
    const uint32_t white = 0xFFFFFFFFu;
    Line(0, 0, 0, h, white);
    Line(0, 0, w, 0, white);
    Line(0, h, w, h, white);
    Line(w, 0, w, h, white);
}

// True when the point lies on a visible editor panel, which PickHoveredObject uses to keep objects
// behind a panel from being hovered.
bool ScreenStageEditor::IsOverEditorPanels(float x, float y) {
    for (const char* name : {"Editor", "Editor2"}) {
        UIComp* panel = GetComp(name);
        if (!panel || !panel->visible) continue;
        // The panel slides: its place as it is now. The panels are plain rectangles from their
        // top left corner, so their box answers before the first frame has placed them too.
        panel->UpdateCachedTransform();
        if (panel->HitTest(x, y)) return true;
        float left = 0, top = 0, width = 0, height = 0;
        panel->GetAbsolutePosition(&left, &top);
        panel->GetRotatedExtent(&width, &height);
        // Left and top edges count as inside, right and bottom do not: a panel at left 0 and 200
        // wide covers x from 0 up to but not including 200.
        if (x >= left && x < left + width && y >= top && y < top + height) return true;
    }
    return false;
}

StageObject* ScreenStageEditor::PickObjectAt(float x, float y) {
    Stage* stage = GetStage();
    if (!stage || !isfinite(x) || !isfinite(y)) return nullptr;
    Screen* top = ScreenManager::PeekScreen(0);
    // Picking works only while this screen is on top or the object selection screen covers it;
    // under another screen nothing is picked.
    if (top != this && !(top && top->name == "StageEditorSelectStageObject")) return nullptr;
    int mode = edit_.mode;
    // No picking during a rotate or grab. The range test relies on the enum order, so a mode
    // placed between ROTATE_X and GRAB_Z is excluded as well.
    if (mode >= StageEditorEditState::ROTATE_X && mode <= StageEditorEditState::GRAB_Z) return nullptr;
    float screen[2] = {x, y};
    return stage->PickObjectAtScreenPosition(screen, edit_.filter.Mask(), 20.0f);
}

void ScreenStageEditor::PickHoveredObject() {
    float cursor[2];
    Cursor(cursor);
    // Over a panel the hovered object is cleared, not left at its last value.
    edit_.hovered.Set(IsOverEditorPanels(cursor[0], cursor[1]) ? nullptr : PickObjectAt(cursor[0], cursor[1]));
}

// ---- Camera ----

bool ScreenStageEditor::HandleCameraInput(const vq_event_t* event, bool over_panels) {
    Stage* stage = GetStage();
    if (!stage || !event) return false;
    if (event->type == VQ_EVENT_WHEEL && !over_panels) {
        float wheel = 0;
        // The wheel amount is a float at byte 28 of the event; memcpy reads it without relying on
        // alignment or type aliasing.
        memcpy(&wheel, (const uint8_t*)event + 28, sizeof wheel);
        if (!isfinite(wheel) || fabsf(wheel) > 1e6f) wheel = 0;
        // The amount is cut to whole 120ths, then scaled by a tenth of the eye's z distance, but
        // at least 10. With z at -800, a wheel of 0.5 gives 0.5 * 80 = 40; at -50 it gives 0.5 *
        // 10 = 5.
        float step = truncf(wheel * 120.0f) / 120.0f * fmaxf(fabsf(stage->view_camera.eye[2] * 0.1f), 10.0f);
        if (step != 0) stage->view_camera.MoveForward(step);
    }
    // Shift with the middle button means free look, so a running drag ends here and the two do not
    // both steer the camera.
    if (Held(kKeyShift)) {
        camera_input_.dragging = false;
        return false;
    }
    const bool pointer = event->type == VQ_EVENT_POINTER_DOWN || event->type == VQ_EVENT_POINTER_UP ||
                         event->type == VQ_EVENT_POINTER_MOVED;
    if (!pointer) return false;
    float x = (float)VQ_EventGetInt32(event, 8), y = (float)VQ_EventGetInt32(event, 12);
    int button = VQ_EventGetButton(event);
    if (event->type == VQ_EVENT_POINTER_DOWN && button == kButtonMiddle) {
        camera_input_.dragging = true;
        // The eye at the press is the fixed base of the drag: UpdateCamera computes each position
        // from it, so moves do not add up errors.
        memcpy(camera_input_.press_position, stage->view_camera.eye, sizeof camera_input_.press_position);
        camera_input_.press_pointer[0] = camera_input_.pointer[0] = x;
        camera_input_.press_pointer[1] = camera_input_.pointer[1] = y;
        return true;
    }
    if (event->type == VQ_EVENT_POINTER_MOVED && camera_input_.dragging) {
        camera_input_.pointer[0] = x, camera_input_.pointer[1] = y;
        // A time step of 0 is enough, since the drag branch of UpdateCamera does not use it.
        UpdateCamera(0);
        return true;
    }
    if (event->type == VQ_EVENT_POINTER_UP && button == kButtonMiddle && camera_input_.dragging) {
        camera_input_.pointer[0] = x, camera_input_.pointer[1] = y;
        // The last pointer position must be applied before the flag is cleared, because
        // UpdateCamera only drags while it is set.
        UpdateCamera(0);
        camera_input_.dragging = false;
        return true;
    }
    return false;
}

void ScreenStageEditor::UpdateFreeLook() {
    if (!Held(kButtonMiddle) || !Held(kKeyShift) || !ScreenManager::Data().has_focus) return;
    Stage* stage = GetStage();
    if (!stage) return;
    // On the first frame the deltas are read once and zeroed, so movement gathered before the look
    // began does not turn the camera. Later frames read fresh deltas.
    if (!camera_input_.free_look) {
        camera_input_.free_look = true;
        memcpy(camera_input_.press_position, stage->view_camera.eye, sizeof camera_input_.press_position);
        if (vq && vq->CallExtension) vq->CallExtension("ReadMouseDelta", "");
        VQ_SetKeyState(kMouseDeltaX, 0);
        VQ_SetKeyState(kMouseDeltaY, 0);
    } else if (vq && vq->CallExtension) {
        vq->CallExtension("ReadMouseDelta", "");
    }
    for (int axis = 0; axis < 2; ++axis) {
        float delta = (float)(int32_t)VQ_GetKeyState(axis == 0 ? kMouseDeltaX : kMouseDeltaY);
        // A jump (the pointer warped, a window change) is no look.
        if (!isfinite(delta) || fabsf(delta) > 50.0f) delta = 0;
        // A delta of 50, the largest accepted, turns the angle by 0.1; one of 51 was set to 0
        // above and turns nothing.
        g_free_look[axis] += delta * 0.002f;
    }
    stage->view_camera.SetRotation(g_free_look[0], -g_free_look[1], 0);
}

void ScreenStageEditor::UpdateCamera(float dt) {
    Stage* stage = GetStage();
    if (!stage) return;
    StageCamera& camera = stage->view_camera;
    // Space centres the stage and skips all other movement for this call, except while scaling or
    // rotating, when it is left alone.
    if (Held(kKeySpace) && edit_.mode != StageEditorEditState::SCALE &&
        !(edit_.mode >= StageEditorEditState::ROTATE_X && edit_.mode <= StageEditorEditState::ROTATE_Z)) {
        CenterStage();
        return;
    }
    UpdateFreeLook();
    float position[3] = {camera.eye[0], camera.eye[1], camera.eye[2]};
    if (camera_input_.dragging) {
        float a[3], b[3];
        camera.ScreenToRay(camera_input_.press_pointer, a);
        camera.ScreenToRay(camera_input_.pointer, b);
        // The eye moves against the change in the pointer's ray. If the x parts are 0.1 at the
        // press and 0.3 now, x becomes the press position plus 3.55 * -0.2, or 0.71 less.
        for (int i = 0; i < 3; ++i) position[i] = camera_input_.press_position[i] + 3.55f * (a[i] - b[i]);
    } else {
        // Speed grows with the eye's distance, so panning covers a similar share of the view at
        // each zoom. With z at -800 and dt 0.016, one call moves 6.4 units. The minus makes the
        // step positive for a negative z.
        float s = dt * 0.5f * -camera.eye[2];
        if (!isfinite(s)) s = 0;
        if (Held(kKeyRight)) position[0] += s;
        if (Held(kKeyLeft)) position[0] -= s;
        if (Held(kKeyUp)) position[1] -= s;
        if (Held(kKeyDown)) position[1] += s;
    }
    // One bad coordinate drops the whole move, keeping the camera at its last position; a NaN
    // stored in the eye would carry into later frames, which start from it.
    for (float v : position)
        if (!isfinite(v)) return;
    camera.SetPosition(position);
}

// ---- The object list's filter ----

bool ScreenStageEditor::MatchesObjectListFilter(StageObject* object, const char* pattern) {
    if (!pattern || !pattern[0]) return true;
    if (!object) return false;
    if (strstr(object->id.Get(), pattern)) return true;
    if (Contains(Lower(StageObject::KindToString(object->kind)), pattern)) return true;
    char serial[16];
    snprintf(serial, sizeof serial, "%d", object->serial_number);
    // The number is matched as text, so "12" finds 12, 112 and 123.
    if (strstr(serial, pattern)) return true;
    if (object->kind == STAGE_OBJECT_LIGHT) {
        static const char* kTypes[] = {"point", "directional", "spot"};
        int type = static_cast<StageLight*>(object)->light_type;
        // Light types count from 1, so type 3 reads kTypes[2], "spot". The range test keeps other
        // values from reading outside the table.
        if (type >= 1 && type <= 3 && Contains(kTypes[type - 1], pattern)) return true;
    }
    if (object->kind == STAGE_OBJECT_ACTOR) {
        ActorType* type = static_cast<Actor*>(object)->type;
        if (type && (strstr(type->name.Get(), pattern) || strstr(type->displayName.Get(), pattern))) return true;
    }
    // Only the names of the key values are searched, not their contents. An object without a store
    // skips the loop.
    for (int i = 0; object->key_values && i < object->key_values->GetCount(); ++i) {
        KeyValue* value = object->key_values->GetAt(i);
        if (value && strstr(value->GetName().Get(), pattern)) return true;
    }
    return false;
}
