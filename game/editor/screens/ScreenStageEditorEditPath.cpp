/*
 * Lets the user draw and change a path of points over the stage view and hands it back as text.
 * The points live in path_, filled from the text of a "Value" message; input changes them and
 * SendPath writes them out once per opening. hot_ is the index of the point being worked on:
 * hovering or pressing sets it, while dragging, Delete and the right button act on it. Picking is
 * done in screen pixels, but the points themselves are kept in world units.
 */
#include "editor/screens/ScreenStageEditorEditPath.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "core/Events.h"
#include "core/InputState.h"
#include "editor/ScreenStageEditor.h"
#include "editor/screens/EditorSubScreen.h"
#include "graphics/GraphicsService.h"
#include "graphics/Text.h"
#include "stage/KeyValueStore.h"
#include "stage/Stage.h"
#include "ui/ScreenManager.h"

namespace {

enum {
    kKeyBackspace = 8,
    kKeyShift = 16,
    kKeyControl = 17,
    kKeyDelete = 46,
    kButtonLeft = 510,
    kButtonRight = 511,
};

bool Held(int key) { return (VQ_GetKeyState(key) & VQ_KEY_STATE_DOWN) != 0; }

// Rounds to the nearest multiple of grid: 100 becomes 120 on a grid of 60 and 90 on a grid of 30.
// A grid of zero or less leaves the value as it is, which also avoids a division by zero.
float Snap(float value, float grid) { return grid > 0 ? roundf(value / grid) * grid : value; }

}  // namespace

ScreenStageEditorEditPath::ScreenStageEditorEditPath() { SetName("StageEditorEditPath"); }

bool ScreenStageEditorEditPath::OnLoad() {
    answer_key_ = "EditPath";
    LoadUI("ui/editor/StageEditorEditPath.lua");
    return true;
}

// Without the reset of answered_, SendPath would stay silent on the second opening. The points and
// the answer key are kept, since messages set them.
void ScreenStageEditorEditPath::OnEnter() {
    hot_ = -1;
    dragging_path_ = false;
    answered_ = false;
}

void ScreenStageEditorEditPath::OnUpdate(float dt) {
    if (ScreenStageEditor* editor = ScreenStageEditor::Get()) editor->UpdateCamera(dt);
}

// True when the pointer meets the plane of height 0 at finite coordinates. Callers store the
// result in path points, so out must not be used after a false return.
bool ScreenStageEditorEditPath::GroundAt(float x, float y, float out[3]) {
    Stage* stage = Stage::Get();
    const float screen[2] = {x, y};
    if (!stage || !isfinite(x) || !isfinite(y) || !stage->ScreenToWorldAtHeight(screen, 0, out)) return false;
    return isfinite(out[0]) && isfinite(out[1]) && isfinite(out[2]);
}

void ScreenStageEditorEditPath::ScreenOf(const KeyValuePathPoint& point, float out[2]) {
    float world[3] = {point.x, point.y, point.z}, screen[3] = {0, 0, 0};
    if (Stage* stage = Stage::Get()) stage->WorldToScreen(world, screen);
    out[0] = screen[0], out[1] = screen[1];
}

int ScreenStageEditorEditPath::FindSegmentAt(const float p[2]) {
    if (!isfinite(p[0]) || !isfinite(p[1])) return -1;
    for (int i = 0; i + 1 < path_.points.Count(); ++i) {
        float a[2], b[2];
        ScreenOf(path_.points[i], a);
        ScreenOf(path_.points[i + 1], b);
        const float abx = b[0] - a[0], aby = b[1] - a[1];
        float distance;
        // The dot product with the direction from a to b is positive when p lies past b, so b is
        // the nearest place on the segment; the next branch does the same for a.
        if ((p[0] - b[0]) * abx + (p[1] - b[1]) * aby > 0) {
            distance = hypotf(p[0] - b[0], p[1] - b[1]);
        } else if ((p[0] - a[0]) * -abx + (p[1] - a[1]) * -aby > 0) {
            distance = hypotf(p[0] - a[0], p[1] - a[1]);
        } else {
            // Between the ends, the cross product over the length is the distance to the line: a
            // 0,0, b 10,0 and p 4,3 give 30 / 10 = 3, a hit. Two ends on the same pixel land here
            // too, and the length test keeps them from dividing by zero.
            const float length = hypotf(abx, aby);
            distance = length > 0 ? fabsf(abx * (p[1] - a[1]) - aby * (p[0] - a[0])) / length
                                  : hypotf(p[0] - a[0], p[1] - a[1]);
        }
        if (distance < 6.0f) return i;
    }
    return -1;
}

int ScreenStageEditorEditPath::FindPointAt(const float p[2]) {
    if (!isfinite(p[0]) || !isfinite(p[1])) return -1;
    for (int i = 0; i < path_.points.Count(); ++i) {
        float s[2];
        ScreenOf(path_.points[i], s);
        if (hypotf(s[0] - p[0], s[1] - p[1]) < 8.0f) return i;
    }
    return -1;
}

// Projects the new point and looks for a segment under it. Segment 1 joins points 1 and 2, so a
// hit there puts the new point at index 2, between them; with no hit it goes at the end. It
// becomes hot, so keeping the button down drags it.
void ScreenStageEditorEditPath::InsertPoint(float x, float y, float z) {
    KeyValuePathPoint point;
    point.x = x, point.y = y, point.z = z;
    float screen[2];
    ScreenOf(point, screen);
    const int segment = FindSegmentAt(screen);
    if (segment < 0) {
        path_.points.Add(point);
        hot_ = path_.points.Count() - 1;
    } else {
        path_.points.Insert(segment + 1, point);
        hot_ = segment + 1;
    }
}

void ScreenStageEditorEditPath::RemovePoint(int index) {
    if (index < 0 || index >= path_.points.Count()) return;
    // Must come before RemoveAt, after which index names the following point or none. hot_ is not
    // adjusted here; OnInput resets it after each call.
    path_.points[index].ClearKeyValues();
    path_.points.RemoveAt(index);
}

void ScreenStageEditorEditPath::ReadPath(const char* text) {
    // The path's own split (1 + the ";" parts, none for an empty text) and point reader, but a part
    // of any length is read whole: a point with many key values must come back as it went.
    path_.ClearPoints();
    if (!text || !*text) return;
    const char* start = text;
    // The last part has no ";" after it and ends the loop, so "a;b" gives two points and "a;"
    // gives a second one parsed from an empty part.
    for (;;) {
        const char* end = strchr(start, ';');
        const std::string part = end ? std::string(start, (size_t)(end - start)) : std::string(start);
        KeyValuePathPoint point;
        KeyValuePath::ParsePoint(&point, part.c_str());
        path_.points.Add(point);
        if (!end) break;
        start = end + 1;
    }
}

void ScreenStageEditorEditPath::SendPath() {
    if (answered_) return;
    answered_ = true;
    EditorSubScreen::AnswerBelow(this, answer_key_.c_str(), path_.ToString().Get());
}

void ScreenStageEditorEditPath::OnBackAction(int) {
    if (!leaving) EditorSubScreen::Close(this);
}

bool ScreenStageEditorEditPath::OnClick(UIComp* component, int) {
    if (!component || leaving) return true;
    if (component->name == "Cancel") {
        EditorSubScreen::Close(this);
    } else if (component->name == "Select") {
        SendPath();
        EditorSubScreen::Close(this);
    }
    return true;
}

bool ScreenStageEditorEditPath::OnInput(const vq_event_t* event) {
    if (!event || leaving) return true;
    ScreenStageEditor* editor = ScreenStageEditor::Get();
    if (editor && editor->HandleCameraInput(event, false)) return true;
    if (event->type == VQ_EVENT_KEY_DOWN) {
        const int key = event->small.i;
        if (key == kKeyBackspace && path_.points.Count() > 0) {
            RemovePoint(path_.points.Count() - 1);
            hot_ = -1;
        } else if (key == kKeyDelete && hot_ >= 0) {
            RemovePoint(hot_);
            hot_ = -1;
        }
        return true;
    }
    const bool pointer = event->type == VQ_EVENT_POINTER_DOWN || event->type == VQ_EVENT_POINTER_UP ||
                         event->type == VQ_EVENT_POINTER_MOVED;
    if (!pointer) return false;
    const float x = (float)VQ_EventGetInt32(event, 8), y = (float)VQ_EventGetInt32(event, 12);
    const float at[2] = {x, y};
    const int button = VQ_EventGetButton(event);
    const bool control = Held(kKeyControl);
    if (control) {
        if (event->type == VQ_EVENT_POINTER_DOWN && button == kButtonLeft) {
            float ground[3];
            if (GroundAt(x, y, ground)) {
                // Remembers where the ground was grabbed. The return below keeps a Control press
                // from adding a point.
                dragging_path_ = true;
                anchor_[0] = ground[0], anchor_[1] = ground[1];
            }
            return true;
        }
        if (dragging_path_ && event->type == VQ_EVENT_POINTER_MOVED) {
            float ground[3];
            if (GroundAt(x, y, ground)) {
                const float dx = ground[0] - anchor_[0], dy = ground[1] - anchor_[1];
                for (int i = 0; i < path_.points.Count(); ++i) {
                    path_.points[i].x += dx;
                    path_.points[i].y += dy;
                }
                // Moving the anchor along makes each step relative to the last one: grabbed at x
                // 100, moves to 130 and 150 add 30 and 20, 50 in total. With a fixed anchor the
                // second move would add 50 on top of the 30.
                anchor_[0] = ground[0], anchor_[1] = ground[1];
            }
        } else if (dragging_path_ && event->type == VQ_EVENT_POINTER_UP) {
            dragging_path_ = false;
        }
    }
    if (event->type == VQ_EVENT_POINTER_MOVED) {
        // While the left button is held the hot point stays the same, however far the pointer
        // jumps; otherwise each move looks again for the point under the pointer.
        if (hot_ >= 0 && hot_ < path_.points.Count() && (VQ_GetKeyState(kButtonLeft) & VQ_KEY_STATE_DOWN)) {
            float ground[3];
            if (GroundAt(x, y, ground)) {
                KeyValuePathPoint& point = path_.points[hot_];
                point.x = ground[0], point.y = ground[1], point.z = ground[2];
                Stage* stage = Stage::Get();
                if (control && stage) {
                    const float grid = Held(kKeyShift) ? stage->cell_size * 0.5f : (float)stage->cell_size;
                    point.x = Snap(point.x, grid);
                    point.y = Snap(point.y, grid);
                }
            }
        } else {
            hot_ = FindPointAt(at);
        }
        return true;
    }
    if (event->type == VQ_EVENT_POINTER_UP) {
        hot_ = -1;
        return true;
    }
    // A press.
    if (button == kButtonRight) {
        // The right button works on the point that hovering made hot. Its store is created on
        // first use and passed as a pointer, so the other screen edits this point's values in
        // place and no answer has to come back.
        if (hot_ >= 0 && hot_ < path_.points.Count()) {
            KeyValuePathPoint& point = path_.points[hot_];
            if (!point.keyValues) point.keyValues = new KeyValueStore();
            if (Screen* sub = Screen::FindScreen("StageEditorEditKeyValuesSub")) {
                ScreenManager::SendScreenObject(sub, "KeyValueStore", point.keyValues);
                ScreenManager::PushScreen(sub, 0);
            }
        }
    } else if (button == kButtonLeft) {
        // Without this test a press on one of the screen's buttons would also put a point on the
        // ground behind it.
        if (EditorSubScreen::CursorOverOwnComponent(this)) return true;
        float ground[3];
        if (!GroundAt(x, y, ground)) return true;
        const int under = FindPointAt(at);
        if (under >= 0) {
            hot_ = under;
            path_.points[under].x = ground[0];
            path_.points[under].y = ground[1];
            path_.points[under].z = ground[2];
        } else {
            hot_ = -1;
            InsertPoint(ground[0], ground[1], ground[2]);
        }
    }
    return true;
}

bool ScreenStageEditorEditPath::OnScreenMessage(Screen*, const char* key, const char* value) {
    if (!key) return true;
    if (strcmp(key, "ReturnMessageKey") == 0) {
        answer_key_ = value ? value : "";
    } else if (strcmp(key, "Message") == 0) {
        // The text goes through "%s" so that a percent sign in it is not read as a format.
        ScreenManager::SetCompText(GetComp("Message"), "%s", value ? value : "");
    } else if (strcmp(key, "Value") == 0) {
        ReadPath(value);
        // The old index and drag belong to the points just replaced.
        hot_ = -1;
        dragging_path_ = false;
    }
    return true;
}

void ScreenStageEditorEditPath::OnDraw(float) {
    DrawComps();
    const float one = 1, zero = 0;
    const int32_t align = 0, centred = 12;
    VQ_Graphics_SetTextTransform(&one, &one, &zero);
    VQ_Graphics_SetTextAlign(&align);
    EditorSubScreen::ResetDrawState();
    Stage* stage = Stage::Get();
    if (!stage) return;
    // From here to RestoreScreenProjection, drawing is in world units. The return for a missing
    // stage comes before this, so it does not leave the projection changed.
    stage->view_camera.Apply();
    const float pointer[2] = {VQ_GetKeyStateFloat(VQ_KEY_POINTER_X), VQ_GetKeyStateFloat(VQ_KEY_POINTER_Y)};
    // A segment lights up only when no point is hot, as a press on a point moves it instead of
    // splitting a segment.
    const int segment = hot_ < 0 ? FindSegmentAt(pointer) : -1;
    float fade = trans;
    // The clamp keeps the alpha within one byte: 0.5 gives 127 in the top eight bits, while 2
    // would give 510 and lose its upper bits in the shift.
    if (!isfinite(fade) || fade < 0) fade = 0;
    if (fade > 1) fade = 1;
    const uint32_t alpha = (uint32_t)(fade * 255.0f) << 24;
    for (int i = 0; i + 1 < path_.points.Count(); ++i) {
        const uint32_t colour = (i == segment ? 0x00FFCC33u : 0x00FFFFFFu) | alpha;
        const KeyValuePathPoint &a = path_.points[i], &b = path_.points[i + 1];
        vq_vertex_t line[2] = {{a.x, a.y, a.z, colour, 0, 0}, {b.x, b.y, b.z, colour, 0, 0}};
        VQ_Graphics_DrawLineVertices(line);
    }
    vq_font_t* font = ScreenManager::Data().default_font;
    for (int i = 0; i < path_.points.Count(); ++i) {
        const KeyValuePathPoint& point = path_.points[i];
        const int values = point.keyValues ? point.keyValues->GetCount() : 0;
        VQ_Graphics_SetDepth(&point.z);
        VQ_Graphics_SetAlpha(&fade);
        const float r = i == hot_ ? 1.0f : 0.8f, g = 0.8f, b = i == hot_ ? 0.2f : 0.8f;
        VQ_Graphics_SetColor(&r, &g, &b);
        const float side = values > 0 ? 10.0f : 6.0f;
        const float left = point.x - side / 2, top = point.y - side / 2;
        VQ_Graphics_DrawRect(&left, &top, &side, &side);
        if (font) {
            VQ_Graphics_SetTextAlign(&centred);
            float tx = point.x, ty = point.y + 20;
            if (values > 0)
                VQ_Graphics_DrawText(font, &tx, &ty, "%d.\n(%d values)", i, values);
            else
                VQ_Graphics_DrawText(font, &tx, &ty, "%d.", i);
        }
    }
    // The loop may have left the last point's depth and a centred alignment set, so both are put
    // back before anything else draws.
    stage->view_camera.RestoreScreenProjection();
    ScreenManager::ResetDrawDepth();
    VQ_Graphics_SetTextTransform(&one, &one, &zero);
    VQ_Graphics_SetTextAlign(&align);
    EditorSubScreen::ResetDrawState();
}
