/*
 * Drags and wheel turns become a clamped cell index per axis, and a glide run on each update
 * carries the shown offset towards that cell. OnPointerEvent feeds the press, move and release
 * steps: a press inside the content arms the drag, moves go to Step, and Step hands whole cells to
 * Select, which sets target_offset. Update then closes the gap between current_offset and
 * target_offset, and SyncScroll publishes both axes in scroll_position. The box is one cell in
 * size, so code here that changes step_size or num_steps calls RefreshLayout afterwards to derive
 * the sizes again.
 */
#include "ui/components/UICompTouchGrid.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "core/Events.h"
#include "ui/components/UILayoutWriter.h"
#include "ui/components/UIWidget.h"

using namespace uilayout;

// The 64-bit argument lets callers add a jump to selected_step without overflow before the clamp.
// With num_steps 5, step 9 becomes 4 and step -2 becomes 0; with num_steps 0, last is -1 and the
// result is still cell 0. current_offset is left alone, so the view glides there in Update.
void TouchGridAxis::Select(int64_t step) {
    int64_t last = (int64_t)num_steps - 1;
    if (step > last) step = last;
    selected_step = step < 0 ? 0 : (int32_t)step;
    target_offset = step_size * (float)selected_step;
}

// Subtracting delta makes a drag to the left or up select a later cell. With step_size 64 the
// first limit is 16: a move of -20 turns one cell and leaves 4 in the accumulator; a further -61
// brings it to 65, which turns one more and leaves 1.
void TouchGridAxis::Step(float delta) {
    if (!enabled) return;
    drag_accumulator -= delta;
    float limit;
    int32_t cells = 0;
    // steps_taken is the net count for this drag, so dragging back to the starting cell returns it
    // to 0 and the shorter limit applies again. This branch turns one cell however large the move
    // is; the rest waits in the accumulator for the next call.
    if (steps_taken == 0) {
        limit = fminf(step_size * 0.25f, 20);
        if (fabsf(drag_accumulator) > limit) cells = drag_accumulator > 0 ? 1 : -1;
    } else {
        limit = step_size;
        if (fabsf(drag_accumulator) > step_size) cells = UIWidget_ToInt(truncf(drag_accumulator / step_size));
    }
    if (cells == 0) return;
    // The sum is clamped as a double so it cannot overflow. It counts the turns asked for,
    // including those Select refuses at the first or last cell.
    steps_taken = (int32_t)fmax(fmin((double)steps_taken + cells, 2147483647.0), -2147483648.0);
    Select((int64_t)selected_step + cells);
    drag_accumulator -= limit * (float)cells;
}

UICompTouchGrid::UICompTouchGrid() {
    interactive = false;
    unscaled_width = unscaled_height = 64;
    UpdateScaleFactor();
    width = height = 64 * dynamic_scale;
}

UIComp* UICompTouchGrid::Clone(const char* new_name) { return UIWidget_Clone(this, new_name); }

void UICompTouchGrid::SyncScroll() {
    scroll_position[0] = axis_x.current_offset;
    scroll_position[1] = axis_y.current_offset;
}

// The size passed in is that of one cell. A side of zero or less keeps its present cell size.
void UICompTouchGrid::SetSize(float w, float h) {
    if (w > 0) axis_x.step_size = w;
    if (h > 0) axis_y.step_size = h;
    RefreshLayout();
}

void UICompTouchGrid::EditorResize() {
    float dx, dy;
    if (!UIWidget_EditorDrag(this, true, &dx, &dy)) return;
    axis_x.step_size = dx, axis_y.step_size = dy;
    RefreshLayout();
}

// Five steps of 64 give a content width of 320 behind a box 64 wide. The content sizes stay
// unscaled; only width and height carry dynamic_scale.
void UICompTouchGrid::RefreshLayout() {
    cell_width = axis_x.step_size, cell_height = axis_y.step_size;
    content_width = axis_x.step_size * (float)axis_x.num_steps;
    content_height = axis_y.step_size * (float)axis_y.num_steps;
    unscaled_width = cell_width, unscaled_height = cell_height;
    UpdateScaleFactor();
    width = cell_width * dynamic_scale;
    height = cell_height * dynamic_scale;
    SyncScroll();
}

void UICompTouchGrid::Update(float dt) {
    // This comes before the active test so that an inactive grid also drops its drag once its
    // screen is no longer on top.
    if (dragging && !UIWidget_IsTopScreen(screen)) dragging = false;
    if (!active) return;
    TouchGridAxis* axes[2] = {&axis_x, &axis_y};
    for (TouchGridAxis* a : axes) {
        if (!a->enabled) {
            a->current_offset = 0;
            continue;
        }
        // Speed follows the remaining gap, so the glide slows as it arrives. With step_size 64 and
        // a gap of 64, 0.1 seconds moves 4.096 units. The lower bound of 2 keeps the end of the
        // glide from crawling, and a gap no larger than d lands exactly on the target instead of
        // overshooting.
        float gap = a->target_offset - a->current_offset;
        float d = dt * 0.01f * a->step_size * fminf(fmaxf(fabsf(gap), 2), 600);
        a->current_offset = fabsf(gap) <= d ? a->target_offset : a->current_offset + copysignf(d, gap);
        if (fabsf(a->target_offset - a->current_offset) >= 1) UIWidget_LockCursorsAway(this);
    }
    SyncScroll();
}

// Returns false on every path, whether or not the event was used. The event carries the previous
// position beside the current one, so the grid need not store the last point itself.
bool UICompTouchGrid::OnPointerEvent(const vq_event_t* e) {
    if (!e || !active || ((const uint8_t*)e)[34] != 0) return false;
    float x = (float)VQ_EventGetInt32(e, 8), y = (float)VQ_EventGetInt32(e, 12);
    float px = (float)VQ_EventGetInt32(e, 16), py = (float)VQ_EventGetInt32(e, 20);
    switch (e->type) {
        case VQ_EVENT_POINTER_DOWN:
            OnPointerPress(x, y);
            break;
        case VQ_EVENT_POINTER_MOVED:
            OnPointerMove(x, y, px, py);
            break;
        case VQ_EVENT_POINTER_UP:
            OnPointerRelease(x, y, px, py);
            break;
        case VQ_EVENT_WHEEL: {
            float amount;
            // Copying the bytes avoids reading a float through a mismatched pointer type.
            memcpy(&amount, (const uint8_t*)e + 28, sizeof amount);
            OnWheel(amount);
            break;
        }
        default:
            break;
    }
    return false;
}

void UICompTouchGrid::OnPointerPress(float x, float y) {
    float l = 0, t = 0, k = dynamic_scale;
    GetTopLeft(&l, &t);
    // The hit test covers the whole content, not just the visible cell. With three 64-unit cells,
    // scale 1, offset 64 and the box at x 100, the content runs from 36 up to but not including
    // 228.
    l -= axis_x.current_offset * k;
    t -= axis_y.current_offset * k;
    if (x < l || x >= l + content_width * k || y < t || y >= t + content_height * k) return;
    dragging = true;
    // Clearing both counters gives every new drag the short first threshold and no leftover
    // distance.
    axis_x.drag_accumulator = axis_y.drag_accumulator = 0;
    axis_x.steps_taken = axis_y.steps_taken = 0;
}

void UICompTouchGrid::OnPointerMove(float x, float y, float previous_x, float previous_y) {
    // Dividing turns pixels into content units, so at scale 2 a 40-pixel move counts as 20; a
    // scale of zero has to be turned away first.
    if (!dragging || dynamic_scale == 0) return;
    axis_x.Step((x - previous_x) / dynamic_scale);
    axis_y.Step((y - previous_y) / dynamic_scale);
}

void UICompTouchGrid::OnPointerRelease(float x, float y, float previous_x, float previous_y) {
    if (!dragging) return;
    // The release may bring a last bit of movement. It has to be applied while dragging is still
    // true, since OnPointerMove ignores it otherwise.
    OnPointerMove(x, y, previous_x, previous_y);
    dragging = false;
}

// Only the Y axis follows the wheel, and a positive amount goes to an earlier cell. Amounts under
// one half round to no step.
void UICompTouchGrid::OnWheel(float amount) {
    axis_y.Select((int64_t)axis_y.selected_step - UIWidget_ToInt(roundf(amount)));
}

// The cast relies on the base class having accepted the source first. Each axis is copied whole,
// so selection and glide position come along, but the dragging flag does not.
bool UICompTouchGrid::CopyFrom(UIComp* source_comp) {
    if (!UIComp::CopyFrom(source_comp)) return false;
    UICompTouchGrid* s = static_cast<UICompTouchGrid*>(source_comp);
    cell_width = s->cell_width, cell_height = s->cell_height;
    content_width = s->content_width, content_height = s->content_height;
    axis_x = s->axis_x, axis_y = s->axis_y;
    RefreshLayout();
    return true;
}

int UICompTouchGrid::SetProperty(const char* property, lua_State* L) {
    int base = UIComp::SetProperty(property, L);
    if (base >= 0) return base;
    const Args a{L, this, property};
    TouchGridAxis* axes[2] = {&axis_x, &axis_y};
    // The column order matches the case numbers in the switch below, so a name moved here needs
    // its case moved too.
    static const char* const kNames[2][6] = {{"touchgrid.offset_selected_step_axis_x", "touchgrid.selected_step_axis_x",
                                              "touchgrid.selected_step_axis_x_instant", "touchgrid.step_size_axis_x",
                                              "touchgrid.axis_x_enabled", "touchgrid.num_steps_axis_x"},
                                             {"touchgrid.offset_selected_step_axis_y", "touchgrid.selected_step_axis_y",
                                              "touchgrid.selected_step_axis_y_instant", "touchgrid.step_size_axis_y",
                                              "touchgrid.axis_y_enabled", "touchgrid.num_steps_axis_y"}};
    for (int i = 0; i < 2; ++i) {
        TouchGridAxis& axis = *axes[i];
        int which = -1;
        for (int j = 0; j < 6 && which < 0; ++j) {
            if (strcmp(property, kNames[i][j]) == 0) which = j;
        }
        switch (which) {
            case 0:
                axis.Select((int64_t)axis.selected_step + a.Integer(2, 0));
                return 0;
            case 1:
            case 2:
                axis.Select(a.Integer(2, 0));
                // The instant form skips the glide, so scroll_position is updated here rather than
                // at the next Update.
                if (which == 2) axis.current_offset = axis.target_offset, SyncScroll();
                return 0;
            case 3:
                axis.step_size = a.Number(2, axis.step_size);
                RefreshLayout();
                return 0;
            case 4:
                axis.enabled = a.Integer(2, 0) != 0;
                return 0;
            case 5:
                axis.num_steps = a.Integer(2, axis.num_steps);
                RefreshLayout();
                return 0;
            default:
                break;
        }
    }
    VQ_Popup(1, "UICompTouchGrid::SetProperty: Unknown Property '%s'", property ? property : "");
    return 0;
}

// The selected step is the cell being headed for, while the current offsets are whole-number
// readings that may be caught in mid-glide.
int UICompTouchGrid::GetProperty(const char* property, lua_State* L) {
    int base = UIComp::GetProperty(property, L);
    if (base > 0 || !property) return base;
    struct One {
        const char* name;
        double value;
    };
    const One ones[] = {{"touchgrid.selected_step_axis_x", (double)axis_x.selected_step},
                        {"touchgrid.selected_step_axis_y", (double)axis_y.selected_step},
                        {"touchgrid.num_steps_axis_x", (double)axis_x.num_steps},
                        {"touchgrid.num_steps_axis_y", (double)axis_y.num_steps},
                        {"touchgrid.step_size_axis_x", axis_x.step_size},
                        {"touchgrid.step_size_axis_y", axis_y.step_size},
                        {"touchgrid.current_offset_x", (double)UIWidget_ToInt(axis_x.current_offset)},
                        {"touchgrid.current_offset_y", (double)UIWidget_ToInt(axis_y.current_offset)}};
    for (const One& o : ones) {
        if (strcmp(property, o.name) == 0) return lua_pushnumber(L, o.value), 1;
    }
    VQ_Popup(1, "UICompTouchGrid::GetProperty: Unknown Property '%s'", property);
    return 0;
}

// Only values that differ from the comparison component are written. The 16-byte buffer holds any
// int32, whose longest form is 11 characters and a terminator.
void UICompTouchGrid::WriteScript(vq_file_t* file) {
    WriteBaseScript(file);
    UICompTouchGrid* t = UIWidget_Comparison(this);
    WidgetBlock w;
    char value[16];
    auto integer = [&w, &value](const char* property, int32_t own, int32_t theirs) {
        if (own == theirs) return;
        snprintf(value, sizeof value, "%d", own);
        w.Value(property, value);
    };
    integer("touchgrid.axis_x_enabled", axis_x.enabled, t->axis_x.enabled);
    integer("touchgrid.axis_y_enabled", axis_y.enabled, t->axis_y.enabled);
    integer("touchgrid.num_steps_axis_x", axis_x.num_steps, t->axis_x.num_steps);
    integer("touchgrid.num_steps_axis_y", axis_y.num_steps, t->axis_y.num_steps);
    // Step sizes are compared and written as whole numbers, so a difference that disappears in the
    // conversion is not saved.
    integer("touchgrid.step_size_axis_x", UIWidget_ToInt(axis_x.step_size), UIWidget_ToInt(t->axis_x.step_size));
    integer("touchgrid.step_size_axis_y", UIWidget_ToInt(axis_y.step_size), UIWidget_ToInt(t->axis_y.step_size));
    w.Flush(file, name.Get());
}
