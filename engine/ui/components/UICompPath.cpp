/*
 * Keeps an editable poly-line and answers questions about it by path length. Each point stores its
 * own position plus a direction, a corner vector and a distance that ComputeDerived works out from
 * its neighbours, and GetPositionAtDistance reads only those stored values. So a change to the
 * points has to be followed by ComputeDerived before positions are asked for; a layout load does
 * this once at its end, and the editor's event handler after its edits. Points stay in local
 * units: dynamic_scale comes in when they are compared with pointer positions or handed out as
 * results.
 */
#include "ui/components/UICompPath.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "core/Events.h"
#include "core/InputState.h"
#include "graphics/GraphicsService.h"
#include "ui/components/UILayoutWriter.h"
#include "ui/components/UIWidget.h"

using namespace uilayout;

UIComp* UICompPath::Clone(const char* new_name) { return UIWidget_Clone(this, new_name); }

// Fills the derived fields in two passes. For the points (0,0), (10,0), (10,10) the distances
// become 0, 10 and 20, and the middle point gets the corner vector (5 - 10, 5 - 0) = (-5, 5).
void UICompPath::ComputeDerived() {
    int n = points.Count();
    for (int i = 0; i + 1 < n; ++i) {
        float dx = points[i + 1].x - points[i].x, dy = points[i + 1].y - points[i].y, l = hypotf(dx, dy);
        // Two points on the same spot have length 0; skipping the division leaves the direction at
        // (0, 0) instead of NaN.
        if (l != 0) dx /= l, dy /= l;
        points[i].direction_x = dx, points[i].direction_y = dy;
    }
    // The sum runs in double so that rounding does not build up over many short segments; only the
    // stored copy is cut to float.
    double total = 0;
    for (int i = 0; i < n; ++i) {
        if (i > 0) total += hypot((double)points[i].x - points[i - 1].x, (double)points[i].y - points[i - 1].y);
        points[i].distance = (float)total;
        // The first and last point keep a zero corner vector, so smoothing never pulls the curve
        // off the path's two ends.
        points[i].corner_x = points[i].corner_y = 0;
        if (i > 0 && i + 1 < n) {
            points[i].corner_x = (points[i - 1].x + points[i + 1].x) * 0.5f - points[i].x;
            points[i].corner_y = (points[i - 1].y + points[i + 1].y) * 0.5f - points[i].y;
        }
    }
}

// Compares in absolute units: local points are scaled by dynamic_scale, and the component's
// position is taken off x and y. On a tie the lower index wins, and a point exactly at the radius
// does not count.
int UICompPath::GetPointAt(float x, float y, float radius) {
    if (points.IsEmpty()) return -1;
    float ax = 0, ay = 0, k = dynamic_scale;
    GetAbsolutePosition(&ax, &ay);
    int best = -1;
    float best_distance = 0;
    for (int i = 0; i < points.Count(); ++i) {
        float d = hypotf(points[i].x * k - (x - ax), points[i].y * k - (y - ay));
        if (best < 0 || d < best_distance) best = i, best_distance = d;
    }
    return best_distance < radius ? best : -1;
}

void UICompPath::GetPositionAtDistance(float d, bool smooth, float* x, float* y) {
    *x = *y = 0;
    int n = points.Count();
    if (n == 0) return;
    float qx, qy;
    // A negative d runs backwards from the first point along the first segment: -5 with direction
    // (1, 0) gives x - 5. The far end has no such extension; there the result stays on the last
    // point.
    if (d <= 0) {
        qx = points[0].x + d * points[0].direction_x;
        qy = points[0].y + d * points[0].direction_y;
    } else {
        // Stops at the first point whose distance reaches d, so d lies between points i - 1 and i.
        // Stored distances must not decrease along the path for this to hold.
        int i = 1;
        while (i < n && d > points[i].distance) ++i;
        if (i >= n) {
            qx = points[n - 1].x, qy = points[n - 1].y;
        } else {
            const UICompPathPoint& a = points[i - 1];
            const UICompPathPoint& b = points[i];
            float t = d - a.distance;
            qx = a.x + t * a.direction_x;
            qy = a.y + t * a.direction_y;
            float length = b.distance - a.distance;
            if (smooth && length > 0) {
                float u = t / length;
                // The weight is 0.16 at both ends of a segment and 0 in its middle, and each half
                // uses the corner vector of its nearer point. Two segments therefore agree where
                // they meet: a corner at (10, 0) with vector (-5, 5) is passed at (9.2, 0.8).
                float w = u > 0.5f ? (0.8f * u - 0.4f) * (0.8f * u - 0.4f) : (0.4f - 0.8f * u) * (0.4f - 0.8f * u);
                const UICompPathPoint& c = u > 0.5f ? b : a;
                qx += w * c.corner_x;
                qy += w * c.corner_y;
            }
        }
    }
    *x = qx * dynamic_scale;
    *y = qy * dynamic_scale;
}

void UICompPath::RefreshLayout() {
    unscaled_width = width;
    unscaled_height = height;
    dynamic_scale = GetAbsoluteScale() * scale_factor;
}

namespace {

// Distance of (px, py) to the segment a-b: to the nearer end beyond either end, else perpendicular.
float SegmentDistance(float ax, float ay, float bx, float by, float px, float py) {
    float sx = bx - ax, sy = by - ay;
    // The sign of the dot product tells whether the point lies past b, or in the next test before
    // a. If a and b coincide both products are 0, and the length test below falls back to the
    // distance to a.
    if (sx * (px - bx) + sy * (py - by) > 0) return hypotf(px - bx, py - by);
    if (sx * (px - ax) + sy * (py - ay) < 0) return hypotf(px - ax, py - ay);
    float l = hypotf(sx, sy);
    return l > 0 ? fabsf(sx * (py - ay) - sy * (px - ax)) / l : hypotf(px - ax, py - ay);
}

}  // namespace

// Takes local coordinates and puts the point into the first segment that passes close by, or at
// the path's end if none does. The derived fields are left to the caller.
void UICompPath::AddPointAt(float x, float y) {
    UICompPathPoint p;
    p.x = x, p.y = y;
    // The reach is 4 units as drawn, turned into local units: at a dynamic_scale of 2 it is 2.
    float limit = dynamic_scale != 0 ? 4 / dynamic_scale : 4;
    for (int i = 0; i + 1 < points.Count(); ++i) {
        if (SegmentDistance(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y, x, y) < limit) {
            points.Insert(i + 1, p);
            return;
        }
    }
    points.Add(p);
}

bool UICompPath::HandleEvent(const vq_event_t* e) {
    if (!e) return true;
    float ax = 0, ay = 0, k = dynamic_scale != 0 ? dynamic_scale : 1;
    if (e->type == VQ_EVENT_KEY_DOWN) {
        int key = VQ_EventGetInt32(e, 4), n = points.Count();
        if (key == 8 && n > 0) {
            points.RemoveAt(n - 1);
            // Only the last point went, so a selection stays valid unless it was that point.
            if (selected_point >= points.Count()) selected_point = -1;
            ComputeDerived();
        }
        if (selected_point >= 0 && selected_point < points.Count()) {
            UICompPathPoint& p = points[selected_point];
            if (key == 38) p.y -= 1;
            if (key == 40) p.y += 1;
            if (key == 37) p.x -= 1;
            if (key == 39) p.x += 1;
            // The reference p must not be used after this removal, and the cleared selection keeps
            // the steps below from indexing a removed point.
            if (key == 46) points.RemoveAt(selected_point), selected_point = -1;
            ComputeDerived();
            if (key == 107 && selected_point >= 0 && selected_point + 1 < points.Count()) ++selected_point;
            if (key == 109 && selected_point > 0) --selected_point;
        }
        // Keys 48 to 57 select points 0 to 9; a number without a point leaves the selection as it
        // is.
        if (key >= 48 && key <= 57 && key - 48 < points.Count()) selected_point = key - 48;
        return true;
    }
    if (((const uint8_t*)e)[34] != 0) return true;
    float px = (float)VQ_EventGetInt32(e, 8), py = (float)VQ_EventGetInt32(e, 12);
    GetAbsolutePosition(&ax, &ay);
    // From absolute to local: with the component at 100 and a scale of 2, a pointer at 140 gives
    // 20.
    float lx = (px - ax) / k, ly = (py - ay) / k;
    if (e->type == VQ_EVENT_POINTER_DOWN) {
        selected_point = GetPointAt(px, py, 6);
        if (selected_point < 0) {
            AddPointAt(lx, ly);
            // The new point may have landed in the middle of the path, so its index is looked up
            // again. The search needs only x and y and can run before ComputeDerived.
            selected_point = GetPointAt(px, py, 6);
            ComputeDerived();
        }
    } else if (e->type == VQ_EVENT_POINTER_MOVED && selected_point >= 0 && selected_point < points.Count()) {
        if (VQ_GetKeyState(510) || VQ_GetKeyState(17)) {
            points[selected_point].x = lx, points[selected_point].y = ly;
            ComputeDerived();
        }
    }
    return true;
}

void UICompPath::Draw() {
    if (!UIWidget_EditMode()) return;
    float a = GetAbsoluteAlpha(), alpha = color[3] * a, one = 1, zero = 0;
    VQ_Graphics_SetColor(&color[0], &color[1], &color[2]);
    VQ_Graphics_SetAlpha(&alpha);
    VQ_Graphics_SetBlend(blend_mode);
    VQ_Graphics_SetPixelFilter(pixel_filter);
    VQ_Graphics_SetColor(&one, &one, &one);
    for (int i = 0; i + 1 < points.Count(); ++i)
        VQ_Graphics_DrawLine(&points[i].x, &points[i].y, &points[i + 1].x, &points[i + 1].y);
    float k = dynamic_scale != 0 ? dynamic_scale : 1;
    // GetPositionAtDistance returns scaled positions, while the lines here are drawn from raw
    // local points, so the scale is divided out again.
    auto at = [this, k](float d, bool smooth, float* x, float* y) {
        GetPositionAtDistance(d, smooth, x, y);
        *x /= k, *y /= k;
    };
    // The probe slides along the path with the pointer.
    float d = VQ_GetPointerPosition(0).x * 0.5f - 40, x, y, bx, by, fx, fy;
    at(d, false, &x, &y);
    at(d - 5, false, &bx, &by);
    at(d + 5, false, &fx, &fy);
    VQ_Graphics_SetColor(&one, &zero, &zero);
    float rx = x - 1.5f, ry = y - 1.5f, three = 3;
    VQ_Graphics_DrawRect(&rx, &ry, &three, &three);
    float angle = atan2f(fy - by, fx - bx), ex = x + 40 * cosf(angle), ey = y + 40 * sinf(angle);
    VQ_Graphics_DrawLine(&x, &y, &ex, &ey);
    VQ_Graphics_SetColor(&zero, &one, &zero);
    float total = points.IsEmpty() ? 0 : points[points.Count() - 1].distance;
    for (float s = 0; s < total - 5; s += 5) {
        float x0, y0, x1, y1;
        at(s, true, &x0, &y0);
        at(s + 5, true, &x1, &y1);
        VQ_Graphics_DrawLine(&x0, &y0, &x1, &y1);
    }
    auto square = [](float x0, float y0, float x1, float y1) {
        VQ_Graphics_DrawLine(&x0, &y0, &x1, &y0);
        VQ_Graphics_DrawLine(&x1, &y0, &x1, &y1);
        VQ_Graphics_DrawLine(&x1, &y1, &x0, &y1);
        VQ_Graphics_DrawLine(&x0, &y1, &x0, &y0);
    };
    for (int i = 0; i < points.Count(); ++i) {
        float pa = i == selected_point ? 1.0f : 0.5f;
        VQ_Graphics_SetAlpha(&pa);
        const UICompPathPoint& p = points[i];
        square(p.x - 3, p.y - 3, p.x + 4, p.y + 4);
        if (i == selected_point) square(p.x - 4, p.y - 4, p.x + 5, p.y + 5);
    }
    VQ_Graphics_SetColor(&one, &one, &one);
}

bool UICompPath::CopyFrom(UIComp* source_comp) {
    if (!UIComp::CopyFrom(source_comp)) return false;
    UICompPath* s = static_cast<UICompPath*>(source_comp);
    points.Clear();
    // Copies whole points with their derived fields, so no ComputeDerived is needed. The selection
    // is not taken over.
    for (int i = 0; i < s->points.Count(); ++i) points.Add(s->points[i]);
    RefreshLayout();
    return true;
}

int UICompPath::SetProperty(const char* property, lua_State* L) {
    int base = UIComp::SetProperty(property, L);
    if (base >= 0) return base;
    const Args a{L, this, property};
    // The count follows from the points, so a script that sets it is accepted without effect.
    if (strcmp(property, "path.num_points") == 0) return 0;
    // Each call appends one point, so the order of the script's lines is the order of the path.
    // Derived fields are filled later, by OnLoaded.
    if (strcmp(property, "path.point") == 0) {
        UICompPathPoint p;
        p.x = a.Number(2, 0), p.y = a.Number(3, 0);
        points.Add(p);
        return 0;
    }
    VQ_Popup(1, "UICompPath::SetProperty: Unknown Property '%s'", property ? property : "");
    return 0;
}

int UICompPath::GetProperty(const char* property, lua_State* L) {
    int base = UIComp::GetProperty(property, L);
    if (base > 0 || !property) return base;
    if (strcmp(property, "path.num_points") == 0) return lua_pushnumber(L, points.Count()), 1;
    static const char kPoint[] = "path.point[";
    if (strncmp(property, kPoint, sizeof kPoint - 1) == 0) {
        const char* rest = property + sizeof kPoint - 1;
        char* end = nullptr;
        // For "path.point[2]" the number starts right after the bracket and parsing stops at the
        // closing one. Nothing behind the digits is checked.
        long i = strtol(rest, &end, 10);
        // An index outside the points gives no value.
        if (end == rest || i < 0 || i >= points.Count()) return 0;
        lua_pushnumber(L, points[(int)i].x);
        lua_pushnumber(L, points[(int)i].y);
        return 2;
    }
    VQ_Popup(1, "UICompPath::GetProperty: Unknown Property '%s'", property);
    return 0;
}

void UICompPath::WriteScript(vq_file_t* file) {
    WriteBaseScript(file);
    WidgetBlock w;
    // Only positions are written, in path order; the derived fields are worked out again after
    // loading.
    for (int i = 0; i < points.Count(); ++i) {
        w.Begin("path.point");
        w.Put(FloatText(points[i].x)());
        w.Lit(", ");
        w.Put(FloatText(points[i].y)());
        w.Lit(");\n");
    }
    w.Flush(file, name.Get());
}
