/*
 * Scrolls and zooms a content area behind a view, driven by pointers, the wheel, scripts and timed
 * moves. Pointer handlers change the two axes and target_zoom; Update then advances the centring
 * move, the zoom and the axis motion, in that order. RefreshLayout derives the view from the area
 * and the zoom, and the axis limits from content and view, so it must run after a change to any of
 * them. SyncScroll publishes the resulting positions. A centring move takes precedence: it ends a
 * drag, and pointer events are dropped until it is over.
 */
#include "ui/components/UICompTouchField.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "core/Events.h"
#include "core/MathUtil.h"
#include "core/InputState.h"
#include "ui/UIMetrics.h"
#include "ui/components/UILayoutWriter.h"
#include "ui/components/UIValue.h"
#include "ui/components/UIWidget.h"

using namespace uilayout;

namespace {

// The view is the area divided by the zoom: smaller zooms would make it endless.
const float kMinZoom = 0.01f;

// A centre coordinate as a scroll value that keeps the view inside the content.
float ViewStart(float centre, float view, float content) {
    // With a view of 200 in a content of 1000, centre 300 gives 200, while centre 950 gives 850
    // and is held at 800. Content smaller than the view gives 0.
    float v = centre - view / 2;
    v = fminf(v, fmaxf(content - view, 0));
    return v < 0 ? 0 : v;
}

}  // namespace

// A number outside the five types is named as SPRING, so the result is never null.
const char* GetScrollLimitTypeName(int32_t type) {
    static const char* const kNames[] = {"SPRING", "STOP", "SMOOTH_STOP", "SMOOTH_DRAG", "NONE"};
    return type >= 0 && type < 5 ? kNames[type] : kNames[0];
}

UICompTouchField::UICompTouchField() {
    interactive = false;
    axis_x.max = axis_y.max = 500;
    AddProperty(new UIValueBoolean("touchfield.automatic_content_width", &automatic_content_width));
    AddProperty(new UIValueBoolean("touchfield.automatic_content_height", &automatic_content_height));
    AddProperty(new UIValueBoolean("touchfield.clip_children", &clip_children));
    AddProperty(new UIValueBoolean("touchfield.axis_x_enabled", &axis_x.axis_enabled));
    AddProperty(new UIValueBoolean("touchfield.axis_y_enabled", &axis_y.axis_enabled));
    AddProperty(new UIValueFloat("touchfield.min_zoom_factor", &min_zoom, 1));
    AddProperty(new UIValueFloat("touchfield.max_zoom_factor", &max_zoom, 1));
    // Runs last because the view size and the axis limits are derived from the fields set up
    // before it.
    RefreshLayout();
}

UIComp* UICompTouchField::Clone(const char* new_name) { return UIWidget_Clone(this, new_name); }

// Call this after changing an axis position or clip_children; otherwise the published copies stay
// behind until the next Update.
void UICompTouchField::SyncScroll() {
    scroll_position[0] = axis_x.position;
    scroll_position[1] = axis_y.position;
    clips_children = clip_children;
}

// Equal zoom bounds switch zooming off, which also makes the second pointer ignored and turns the
// wheel into a scroll control.
bool UICompTouchField::IsZoomable() const { return fabsf(min_zoom - max_zoom) > 1e-6f; }

// Position and target move together, so no distance is left between them. The value is not limited
// here.
void UICompTouchField::SetScrollX(float v) {
    axis_x.position = axis_x.target = v;
    SyncScroll();
}

void UICompTouchField::SetScrollY(float v) {
    axis_y.position = axis_y.target = v;
    SyncScroll();
}

// Takes a point in content units and jumps there at once, as near to the centre of the view as the
// content edges allow.
void UICompTouchField::CenterOn(float x, float y) {
    axis_x.position = axis_x.target = ViewStart(x, view_width, content_width);
    axis_y.position = axis_y.target = ViewStart(y, view_height, content_height);
    SyncScroll();
}

// Starts a timed move that brings a point, given in the coordinates of GetTopLeft, to the centre
// of the view. It only records start and target; Update does the moving. With both axes disabled
// nothing happens.
void UICompTouchField::AutoMoveTo(const float* point, float seconds) {
    if (!axis_x.axis_enabled && !axis_y.axis_enabled) return;
    float tl[2] = {0, 0};
    GetTopLeft(&tl[0], &tl[1]);
    centring_elapsed = 0;
    centring_duration = seconds;
    const TouchScrollInertia* axes[2] = {&axis_x, &axis_y};
    const float view[2] = {view_width, view_height};
    float k = dynamic_scale != 0 ? dynamic_scale : 1;
    for (int i = 0; i < 2; ++i) {
        centring_start[i] = axes[i]->position + view[i] / 2;
        // Converts the point to content units: point 500, left edge 100, position 50 and scale 2
        // give (500 + 100 - 100) / 2 = 250. A disabled axis keeps its present centre as the
        // target.
        centring_target[i] = axes[i]->axis_enabled ? (point[i] + axes[i]->position * k - tl[i]) / k : centring_start[i];
    }
    // A target practically at the present centre starts no move, so a drag in progress is not
    // interrupted for nothing.
    if (hypotf(centring_target[0] - centring_start[0], centring_target[1] - centring_start[1]) >= 0.001f) {
        centring = true;
        EndDrag();
    }
}

// Moves one axis on its own: 1 selects y and any other number selects x. Unlike AutoMoveTo, the
// target is a scroll position and not a centre.
void UICompTouchField::AutoMoveAxis(int axis, float target, float seconds, bool ease_in, bool ease_out) {
    TouchScrollInertia& a = axis == 1 ? axis_y : axis_x;
    a.start = a.position;
    // Not-a-number targets take the minimum.
    a.target = target >= a.min ? fminf(target, a.max) : a.min;
    a.ease_in = ease_in, a.ease_out = ease_out;
    a.animating = true;
    if (seconds > 0) {
        // Progress runs from 0 to 1, so speed is the inverse of the duration: half a second gives
        // 2 per second. A duration of 0 or less starts at 1 and steps the axis at once instead of
        // waiting for the next Update.
        a.speed = 1 / seconds;
        a.progress = 0;
    } else {
        a.speed = 1;
        a.progress = 1;
        a.Update(0);
    }
    SyncScroll();
}

// The left and top edges count as inside, the right and bottom edges do not, so neighbouring
// fields do not both claim a shared edge.
bool UICompTouchField::IsPointInside(float x, float y) {
    float l = 0, t = 0;
    GetTopLeft(&l, &t);
    return l <= x && x < l + view_width * dynamic_scale && t <= y && y < t + view_height * dynamic_scale;
}

// Like IsPointInside, but for the whole content, whose origin lies before the view by the scrolled
// distance: left edge 100, position 50 and scale 2 put it at 0. Parts scrolled out of view count
// too.
bool UICompTouchField::IsPointInContent(float x, float y) {
    float l = 0, t = 0;
    GetTopLeft(&l, &t);
    l -= axis_x.position * dynamic_scale;
    t -= axis_y.position * dynamic_scale;
    return l <= x && x < l + content_width * dynamic_scale && t <= y && y < t + content_height * dynamic_scale;
}

// Lets go of each enabled axis and forgets both pointers, so the next drag needs a new press.
void UICompTouchField::EndDrag() {
    TouchScrollInertia* axes[2] = {&axis_x, &axis_y};
    for (TouchScrollInertia* a : axes) {
        if (!a->axis_enabled) continue;
        a->dragging = false;
        a->Release();
    }
    dragging = pointer_down[0] = pointer_down[1] = false;
}

void UICompTouchField::OnActivate(Screen*) { EndDrag(); }
void UICompTouchField::OnDeactivate(Screen*) { EndDrag(); }

// A side of 0 or less is left as it is. The area is the size at zoom 1; the view set along with it
// is recomputed from the area and the zoom in RefreshLayout.
void UICompTouchField::SetSize(float w, float h) {
    if (w > 0) area_width = view_width = w, RefreshLayout();
    if (h > 0) area_height = view_height = h, RefreshLayout();
    RefreshLayout();
}

void UICompTouchField::EditorResize() {
    float dx, dy;
    if (!UIWidget_EditorDrag(this, true, &dx, &dy)) return;
    float k = dynamic_scale != 0 ? dynamic_scale : 1;
    area_width = view_width = dx / k;
    RefreshLayout();
    area_height = view_height = dy / k;
    RefreshLayout();
    RefreshLayout();
}

// Finds the farthest right and bottom edges among the descendants. Needs a screen and a component
// set, and otherwise leaves the content size alone. The extents start at 4, so a field without
// children still gets a small content.
void UICompTouchField::ComputeAutomaticContent() {
    if (!screen || !ui_set || !(automatic_content_width || automatic_content_height)) return;
    float l = 0, t = 0, ex = 4, ey = 4, k = dynamic_scale;
    GetTopLeft(&l, &t);
    for (int i = 0; i < ui_set->components.Count(); ++i) {
        UIComp* c = ui_set->components[i];
        if (c == this || !IsDescendantOf(this, c)) continue;
        float cx = 0, cy = 0;
        c->GetTopLeft(&cx, &cy);
        // Adding the scrolled distance back keeps the result independent of scrolling: child at
        // 300, width 80, position 50, scale 2 and left edge 100 give 300 + 80 + 100 - 100 = 380,
        // which is 190 content units.
        ex = fmaxf(ex, cx + c->width + axis_x.position * k - l);
        ey = fmaxf(ey, cy + c->height + axis_y.position * k - t);
    }
    if (k == 0) return;
    if (automatic_content_width) content_width = ex / k;
    if (automatic_content_height) content_height = ey / k;
}

// An area of 400 at zoom 2 shows a view of 200, so a content of 1000 can scroll from 0 to 800.
// Limits are derived anew on each call, which replaces any set through touchfield.limits_x or
// touchfield.limits_y.
void UICompTouchField::RefreshLayout() {
    width = view_width * dynamic_scale;
    height = view_height * dynamic_scale;
    ComputeAutomaticContent();
    if (content_width < 1) content_width = 1;
    if (content_height < 1) content_height = 1;
    float z = fmaxf(zoom, kMinZoom);
    view_width = area_width / z;
    view_height = area_height / z;
    unscaled_width = view_width;
    unscaled_height = view_height;
    axis_x.min = axis_y.min = 0;
    axis_x.max = fmaxf(content_width - view_width, 0);
    axis_y.max = fmaxf(content_height - view_height, 0);
    UpdateScaleFactor();
    scale = zoom;
    width = view_width * dynamic_scale;
    height = view_height * dynamic_scale;
    SyncScroll();
}

void UICompTouchField::Update(float dt) {
    // Children may have moved or grown since the last frame, so automatic content is measured each
    // time.
    if (automatic_content_width || automatic_content_height || UIWidget_DebugToggle()) RefreshLayout();
    if (pinching && !VQ_GetKeyState(510)) pinching = false;
    if (centring) {
        centring_elapsed += dt;
        // A duration of 0 finishes in this first step, with s left at 1.
        if (centring_elapsed >= centring_duration) centring_elapsed = centring_duration, centring = false;
        float s = 1;
        if (centring_duration > 0) {
            float p = ClampFloat(centring_elapsed / centring_duration, 0, 1);
            // Eases in and out: a quarter of the time gives 0.0625 * 2.5 = 0.156 of the way, half
            // the time gives exactly half.
            s = p * p * (3 - 2 * p);
        }
        float cx = centring_target[0] * s + centring_start[0] * (1 - s);
        float cy = centring_target[1] * s + centring_start[1] * (1 - s);
        axis_x.position = axis_x.target = ViewStart(cx, view_width, content_width);
        axis_y.position = axis_y.target = ViewStart(cy, view_height, content_height);
        SyncScroll();
        // Zoom and axis motion stand still during the move; its last step falls through to them.
        if (centring) return;
    }
    // A drag does not go on beneath another screen that has come to the top.
    if (dragging && !UIWidget_IsTopScreen(screen)) EndDrag();
    // The target zoom may overshoot the maximum a little while pinching and briefly after.
    float q = min_zoom, r = max_zoom, r2 = r > q ? r + 0.1f : r, upper;
    if (q <= target_zoom && target_zoom <= r) {
        over_zoom_time = 0;
        upper = r2;
    } else {
        // Time outside the bounds counts five times as fast, so the extra 0.1 above the maximum
        // lasts 0.2 seconds unless a pinch holds it.
        over_zoom_time += 5 * dt;
        upper = pinching || over_zoom_time <= 1 ? r2 : r;
    }
    // The 200 is the inverse of the 0.005 zoom per unit of distance in OnPointerMove. A target of
    // 2.3 against a limit of 2.1 moves the base by 40, so the same finger distance now means 2.1
    // and closing the fingers acts at once.
    if (pinching && target_zoom > upper) pinch_base_distance += (target_zoom - upper) * 200;
    target_zoom = fmaxf(q, fminf(target_zoom, upper));
    if (zoom != target_zoom) {
        // The zoom closes the gap at ten times its size per second, but at no less than 1 per
        // second, so it arrives instead of creeping: a gap of 0.5 moves at 5 per second, one of
        // 0.05 at 1.
        float u = fmaxf(fabsf(zoom - target_zoom) * 10, 1) * dt;
        if (!centring) {
            float v = zoom < target_zoom ? fminf(zoom + u, target_zoom) : fmaxf(zoom - u, target_zoom);
            float diff = v - zoom, l = 0, t = 0;
            GetTopLeft(&l, &t);
            const UIMetrics& m = VQI_GetUIMetrics();
            float k = dynamic_scale * v;
            if (k != 0) {
                // The scroll shifts along with the zoom in proportion to the distance of
                // zoom_position from the top left. With a distance of 200, dynamic_scale 1 and a
                // zoom from 1 to 1.1 this is 200 * 0.1 / 1.1, about 18.
                float dx = (zoom_position[0] - l + m.screen_x) * diff / k;
                float dy = (zoom_position[1] - t + m.screen_y) * diff / k;
                axis_x.position += dx, axis_y.position += dy;
                // A running move has its target shifted by the same amount, so that it still ends
                // at the matching place.
                if (axis_x.animating) axis_x.target += dx;
                if (axis_y.animating) axis_y.target += dy;
            }
            zoom = v;
        }
        // The view and the axis limits depend on the zoom, and the clamping below needs the new
        // limits.
        RefreshLayout();
    }
    TouchScrollInertia* axes[2] = {&axis_x, &axis_y};
    for (TouchScrollInertia* a : axes) {
        // While the zoom is still changing, positions are held strictly within the limits; a pinch
        // with a settled zoom may go 50 units past them.
        if (zoom != target_zoom) a->position = ClampFloat(a->position, a->min, a->max);
        if (pinching) a->position = ClampFloat(a->position, a->min - 50, a->max + 50);
    }
    for (TouchScrollInertia* a : axes) {
        if (!a->axis_enabled) {
            // A disabled axis is pinned to the start of the content on every frame.
            a->position = 0;
            continue;
        }
        a->Update(dt);
        if (a->dragging) UIWidget_LockCursorsAway(nullptr);
    }
    SyncScroll();
}

// Returns false in every case, also for events it has acted on.
bool UICompTouchField::OnPointerEvent(const vq_event_t* e) {
    if (!e || !active) return false;
    int type = e->type;
    if (type != VQ_EVENT_POINTER_MOVED && type != VQ_EVENT_WHEEL && type != VQ_EVENT_POINTER_UP &&
        type != VQ_EVENT_POINTER_DOWN)
        return false;
    // Clearing the pointers here means that a finger held through the move must press again before
    // it can drag.
    if (centring) {
        pointer_down[0] = pointer_down[1] = dragging = false;
        return false;
    }
    float x = (float)VQ_EventGetInt32(e, 8), y = (float)VQ_EventGetInt32(e, 12);
    int pointer = ((const uint8_t*)e)[34];
    if (type == VQ_EVENT_WHEEL) {
        float amount;
        // The amount is copied out as bytes because the event is read by raw offsets, not through
        // a float member.
        memcpy(&amount, (const uint8_t*)e + 28, sizeof amount);
        OnWheel(x, y, amount);
        return false;
    }
    // Only the first two pointers take part; more fingers are ignored.
    if (pointer > 1) return false;
    if (type == VQ_EVENT_POINTER_DOWN) OnPointerPress(pointer, x, y);
    if (type == VQ_EVENT_POINTER_MOVED) OnPointerMove(pointer, x, y);
    if (type == VQ_EVENT_POINTER_UP) OnPointerRelease(pointer, x, y);
    return false;
}

void UICompTouchField::OnPointerPress(int pointer, float x, float y) {
    // A press does not interrupt an axis that is animating.
    if (axis_x.animating || axis_y.animating || pointer < 0 || pointer > 1) return;
    if (pointer == 1 && !IsZoomable()) {
        pointer_down[1] = false;
        return;
    }
    // Recorded before the area test, so a finger that went down outside can still be the other
    // half of a pinch.
    pointer_position[pointer][0] = x, pointer_position[pointer][1] = y;
    pointer_down[pointer] = true;
    // By default a drag may begin anywhere on the content, even on parts scrolled out of view;
    // drag_only_inside_view narrows that to the view.
    if (drag_only_inside_view ? !IsPointInside(x, y) : !IsPointInContent(x, y)) return;
    // The second finger turns the gesture into a pinch. The zoom and finger distance at this
    // moment become the base that OnPointerMove measures against, and the midpoint becomes the
    // zoom position.
    if (pointer_down[1 - pointer] && IsZoomable()) {
        pinching = true;
        axis_x.dragging = axis_y.dragging = true;
        pinch_start_zoom = zoom;
        const float* o = pointer_position[1 - pointer];
        pinch_base_distance = hypotf(x - o[0], y - o[1]);
        zoom_position[0] = (x + o[0]) / 2, zoom_position[1] = (y + o[1]) / 2;
        anchor[0] = current[0] = last[0] = x;
        anchor[1] = current[1] = last[1] = y;
        return;
    }
    UIComp* top = UIWidget_CompAtPosition(screen, x, y);
    // An interactive component from elsewhere lying on top keeps the press. Descendants do not
    // block it, since OnPointerMove decides later between a tap on them and a scroll.
    if (top && top != this && top->IsInteractive() && !IsDescendantOf(this, top)) return;
    TouchScrollInertia* axes[2] = {&axis_x, &axis_y};
    for (TouchScrollInertia* a : axes) {
        if (!a->axis_enabled) continue;
        a->snapped = false;
        a->target = a->start = a->position;
        a->dragging = false;
        a->dragged = true;
        // Velocity survives the press if the axis was moving faster than this.
        if (fabsf(a->drag_speed) < 2) a->velocity = 0;
    }
    dragging = true;
    anchor[0] = current[0] = last[0] = x;
    anchor[1] = current[1] = last[1] = y;
}

void UICompTouchField::OnPointerMove(int pointer, float x, float y) {
    if (pointer < 0 || pointer > 1 || (pointer == 1 && !IsZoomable())) return;
    pointer_position[pointer][0] = x, pointer_position[pointer][1] = y;
    if (pinching) {
        float m[2] = {(pointer_position[0][0] + pointer_position[1][0]) / 2,
                      (pointer_position[0][1] + pointer_position[1][1]) / 2};
        float k = dynamic_scale != 0 ? 1 / dynamic_scale : 1;
        TouchScrollInertia* axes[2] = {&axis_x, &axis_y};
        for (int i = 0; i < 2; ++i) {
            TouchScrollInertia* a = axes[i];
            // The content follows the midpoint of the fingers, with growing resistance beyond the
            // limits: at position -25 the factor is 1 - 0.5 = 0.5, and at -50 nothing moves any
            // further. The upper limit mirrors this, and moving back is not slowed.
            float d = (m[i] - zoom_position[i]) * k, v = a->position, n = v - d, r = 1;
            if (d > 0 && n < a->min) r = 1 + 0.02f * v;
            if (d < 0 && n > a->max) r = (50 - v + a->max) * 0.02f;
            a->position = v - d * ClampFloat(r, 0, 1);
        }
        zoom_position[0] = m[0], zoom_position[1] = m[1];
        float distance =
            hypotf(pointer_position[0][0] - pointer_position[1][0], pointer_position[0][1] - pointer_position[1][1]);
        // 200 units of finger distance change the zoom by 1, so spreading the fingers from 200 to
        // 300 adds 0.5.
        target_zoom = pinch_start_zoom + (distance - pinch_base_distance) * 0.005f;
        if (target_zoom < min_zoom) {
            // Moves the base at the lower end as Update does at the upper: a target of 0.8 with a
            // minimum of 1 lowers it by 40, so that spreading the fingers takes effect at once.
            pinch_base_distance += (target_zoom - min_zoom) * 200;
            target_zoom = min_zoom;
        }
        SyncScroll();
        return;
    }
    if (!dragging) return;
    // Outside a pinch only pointer 0 can scroll; a move of the second one ends the drag.
    if (pointer == 1) {
        dragging = false;
        return;
    }
    current[0] = x, current[1] = y;
    UIComp* top = nullptr;
    // Over an interactive component the pointer must first travel drag_threshold, which leaves
    // room for a tap. Elsewhere scrolling starts with the first move, and once begun it goes on
    // wherever the pointer is.
    bool scroll = moved_past_threshold || hypotf(x - anchor[0], y - anchor[1]) >= drag_threshold;
    if (!scroll) {
        top = UIWidget_CompAtPosition(screen, x, y);
        scroll = !top || !top->IsInteractive();
    }
    if (!scroll) {
        // The origin follows the pointer until scrolling begins, so the content does not jump by
        // the distance already travelled.
        last[0] = x, last[1] = y;
        return;
    }
    moved_past_threshold = true;
    float k = dynamic_scale != 0 ? dynamic_scale : 1;
    // While scrolling, last stays put, so Drag receives the whole distance since scrolling began
    // and not the step since the previous move. From 300 to 260 at scale 2 gives 20: moving the
    // pointer left scrolls right.
    if (axis_x.axis_enabled) axis_x.Drag((last[0] - current[0]) / k);
    if (axis_y.axis_enabled) axis_y.Drag((last[1] - current[1]) / k);
    SyncScroll();
}

void UICompTouchField::OnPointerRelease(int pointer, float x, float y) {
    if (pointer < 0 || pointer > 1) return;
    pointer_down[pointer] = false;
    if (pointer == 1 && !IsZoomable()) return;
    if (axis_x.animating || axis_y.animating)
        dragging = false;
    else if (!dragging)
        return;
    if (!pinching) {
        dragging = false;
        axis_x.dragging = axis_y.dragging = false;
        if (axis_x.axis_enabled) axis_x.Release();
        if (axis_y.axis_enabled) axis_y.Release();
        current[0] = x, current[1] = y;
        moved_past_threshold = false;
        return;
    }
    pinching = false;
    const float* other = pointer_position[1 - pointer];
    // One finger of a pinch has lifted. The drag origin moves to the other finger and the axes
    // start from their present positions, so that dragging on with it causes no jump.
    anchor[0] = last[0] = other[0];
    anchor[1] = last[1] = other[1];
    axis_x.start = axis_x.position, axis_y.start = axis_y.position;
    axis_x.cooldown = axis_y.cooldown = 0.3f;
}

void UICompTouchField::OnWheel(float x, float y, float amount) {
    if (!IsPointInside(x, y)) return;
    if (IsZoomable()) {
        const UIMetrics& m = VQI_GetUIMetrics();
        zoom_position[0] = x - m.screen_x, zoom_position[1] = y - m.screen_y;
        float a = amount * 0.1f;
        // Only the target changes, by 0.1 per unit of wheel movement; Update applies the bounds
        // and moves the zoom there.
        target_zoom += a;
        if (axis_x.animating) axis_x.target -= a;
        if (axis_y.animating) axis_y.target -= a;
        return;
    }
    if (dragging || !axis_y.axis_enabled) return;
    TouchScrollInertia& a = axis_y;
    a.speed = 4;
    a.ease_in = false, a.ease_out = true;
    a.progress = 0;
    a.start = a.position;
    // Counts from the old target and not from the position, so quick turns add up: a target of 300
    // and an amount of -1 give 400, within the limits. At speed 4 the move takes a quarter of a
    // second.
    a.target = ClampFloat(a.target - amount * 100, a.min, a.max);
    a.animating = true;
}

bool UICompTouchField::CopyFrom(UIComp* source_comp) {
    if (!UIComp::CopyFrom(source_comp)) return false;
    UICompTouchField* s = static_cast<UICompTouchField*>(source_comp);
    content_width = s->content_width, content_height = s->content_height;
    view_width = s->view_width, view_height = s->view_height;
    area_width = s->area_width, area_height = s->area_height;
    automatic_content_width = s->automatic_content_width;
    automatic_content_height = s->automatic_content_height;
    drag_only_inside_view = s->drag_only_inside_view;
    clip_children = s->clip_children;
    // The axes are copied whole, with their positions and any motion under way. The zoom is not
    // taken over, so RefreshLayout derives the view and limits from this field's own zoom.
    axis_x = s->axis_x;
    axis_y = s->axis_y;
    min_zoom = s->min_zoom, max_zoom = s->max_zoom;
    RefreshLayout();
    return true;
}

int UICompTouchField::SetProperty(const char* property, lua_State* L) {
    int base = UIComp::SetProperty(property, L);
    // A result of 0 or more means that the base class has dealt with the property.
    if (base >= 0) return base;
    const Args a{L, this, property};
    if (strcmp(property, "touchfield.value_x") == 0) {
        SetScrollX(a.Number(2, axis_x.position));
    } else if (strcmp(property, "touchfield.value_y") == 0) {
        SetScrollY(a.Number(2, axis_y.position));
    } else if (strcmp(property, "touchfield.target_value_x") == 0) {
        axis_x.target = a.Number(2, axis_x.target);
        axis_x.Release();
    } else if (strcmp(property, "touchfield.target_value_y") == 0) {
        axis_y.target = a.Number(2, axis_y.target);
        axis_y.Release();
    } else if (strcmp(property, "touchfield.area_width") == 0) {
        area_width = view_width = a.Number(2, area_width);
        RefreshLayout();
    } else if (strcmp(property, "touchfield.area_height") == 0) {
        area_height = view_height = a.Number(2, area_height);
        RefreshLayout();
    } else if (strcmp(property, "touchfield.content_width") == 0) {
        content_width = a.Number(2, content_width);
        RefreshLayout();
    } else if (strcmp(property, "touchfield.content_height") == 0) {
        content_height = a.Number(2, content_height);
        RefreshLayout();
    } else if (strcmp(property, "touchfield.axis_x_enabled") == 0) {
        axis_x.axis_enabled = a.Integer(2, 0) != 0;
    } else if (strcmp(property, "touchfield.axis_y_enabled") == 0) {
        axis_y.axis_enabled = a.Integer(2, 0) != 0;
    } else if (strcmp(property, "touchfield.automatic_content_width") == 0) {
        automatic_content_width = a.Flag(2);
    } else if (strcmp(property, "touchfield.automatic_content_height") == 0) {
        automatic_content_height = a.Flag(2);
    } else if (strcmp(property, "touchfield.limits_x") == 0 || strcmp(property, "touchfield.limits_y") == 0) {
        // Character 18 is the one after "touchfield.limits_", the only place where the two names
        // differ.
        TouchScrollInertia& axis = property[18] == 'x' ? axis_x : axis_y;
        float low = a.Number(2, 0), high = a.Number(3, 0);
        axis.min = low;
        // An upper limit below the lower one is raised to it, so the range is never inverted.
        axis.max = fmaxf(low, high);
    } else if (strcmp(property, "touchfield.limit_type") == 0) {
        axis_x.limit_type = axis_y.limit_type = GetScrollLimitTypeFromString(a.Text(2));
    } else if (strcmp(property, "touchfield.allow_dragging_only_inside_view_area") == 0) {
        drag_only_inside_view = a.Flag(2);
    } else if (strcmp(property, "touchfield.max_zoom_factor") == 0) {
        // Both bounds are kept at kMinZoom or above, because the view is a division by the zoom.
        max_zoom = fmaxf(a.Number(2, max_zoom), kMinZoom);
    } else if (strcmp(property, "touchfield.min_zoom_factor") == 0) {
        min_zoom = fmaxf(a.Number(2, min_zoom), kMinZoom);
    } else if (strcmp(property, "touchfield.zoom_factor") == 0) {
        // Setting zoom and target together makes the change immediate, with no gap left for Update
        // to close.
        zoom = target_zoom = ClampFloat(a.Number(2, zoom), min_zoom, max_zoom);
        RefreshLayout();
    } else if (strcmp(property, "touchfield.clip_children") == 0) {
        clip_children = a.Flag(2);
        SyncScroll();
    } else {
        VQ_Popup(1, "UICompTouchField::SetProperty: Unknown Property '%s'", property ? property : "");
    }
    return 0;
}

// Returns the number of values pushed: pairs such as limits push two, single properties one, and
// an unknown name none.
int UICompTouchField::GetProperty(const char* property, lua_State* L) {
    int base = UIComp::GetProperty(property, L);
    if (base > 0 || !property) return base;
    struct One {
        const char* name;
        float value;
    };
    const One ones[] = {{"touchfield.value_x", axis_x.position},
                        {"touchfield.value_y", axis_y.position},
                        {"touchfield.area_width", view_width},
                        {"touchfield.area_height", view_height},
                        {"touchfield.content_width", content_width},
                        {"touchfield.content_height", content_height},
                        {"touchfield.zoom_factor", zoom}};
    for (const One& o : ones) {
        if (strcmp(property, o.name) == 0) return lua_pushnumber(L, o.value), 1;
    }
    struct Two {
        const char* name;
        float a, b;
    };
    const Two twos[] = {{"touchfield.values", axis_x.position, axis_y.position},
                        {"touchfield.limits_x", axis_x.min, axis_x.max},
                        {"touchfield.limits_y", axis_y.min, axis_y.max},
                        {"touchfield.zoom_pos", zoom_position[0], zoom_position[1]}};
    for (const Two& t : twos) {
        if (strcmp(property, t.name) == 0) return lua_pushnumber(L, t.a), lua_pushnumber(L, t.b), 2;
    }
    if (strcmp(property, "touchfield.dragging") == 0) return lua_pushboolean(L, dragging), 1;
    VQ_Popup(1, "UICompTouchField::GetProperty: Unknown Property '%s'", property);
    return 0;
}

void UICompTouchField::WriteScript(vq_file_t* file) {
    UICompTouchField* t = UIWidget_Comparison(this);
    // The base scale of a field is its zoom, which is a viewing state and not saved: the layout
    // keeps the template's scale and the area as set (the view is the area over the zoom), so
    // that a layout saved while zoomed reads back to the same field.
    float own_scale = scale;
    scale = t->scale;
    WriteBaseScript(file);
    scale = own_scale;
    WidgetBlock w;
    if (drag_only_inside_view != t->drag_only_inside_view)
        w.Value("touchfield.allow_dragging_only_inside_view_area", drag_only_inside_view ? "true" : "false");
    if (Differs(area_width, t->area_width)) w.Number("touchfield.area_width", area_width);
    if (Differs(area_height, t->area_height)) w.Number("touchfield.area_height", area_height);
    if (Differs(content_width, t->content_width)) w.Number("touchfield.content_width", content_width);
    if (Differs(content_height, t->content_height)) w.Number("touchfield.content_height", content_height);
    if (axis_x.axis_enabled != t->axis_x.axis_enabled) w.Flag("touchfield.axis_x_enabled", axis_x.axis_enabled);
    if (axis_y.axis_enabled != t->axis_y.axis_enabled) w.Flag("touchfield.axis_y_enabled", axis_y.axis_enabled);
    if (automatic_content_width != t->automatic_content_width)
        w.Flag("touchfield.automatic_content_width", automatic_content_width);
    if (automatic_content_height != t->automatic_content_height)
        w.Flag("touchfield.automatic_content_height", automatic_content_height);
    if (clip_children != t->clip_children) w.Flag("touchfield.clip_children", clip_children);
    // One axis is enough here, as setting the property gives both axes the same type.
    if (axis_x.limit_type != t->axis_x.limit_type)
        w.Quoted("touchfield.limit_type", GetScrollLimitTypeName(axis_x.limit_type));
    // The bounds are written as a pair whenever zooming is possible, without comparing them with
    // the template.
    if (fabsf(min_zoom - max_zoom) > 1e-6f) {
        char text[64];
        snprintf(text, sizeof text, "%.6f", (double)min_zoom);
        w.Value("touchfield.min_zoom_factor", text);
        snprintf(text, sizeof text, "%.6f", (double)max_zoom);
        w.Value("touchfield.max_zoom_factor", text);
    }
    w.Flush(file, name.Get());
}
