/*
 * Simulates and draws the particles, texts and trails of the UI. Allocate makes one array of
 * records, each linked in either the free or the live list, both circular with a head record as
 * sentinel; when none is free, callers get a scratch record outside both. Callers fill in the
 * record that TakeRecord, or a function built on it, returns. Update then ages, kills and moves
 * the live records and lets them emit child bursts through UIFXLibrary into the same pool. Draw
 * walks the live list under the pool's transform and passes its alpha down through g_draw_alpha.
 */
#include "ui/fx/UIParticlePool.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/EngineFlags.h"
#include "core/Log.h"
#include "graphics/GraphicsService.h"
#include "graphics/HighLevelRenderer.h"
#include "graphics/Text.h"
#include "ui/fx/UIFXLibrary.h"

// Particles hold the addresses of these graphs, not copies, so a change to one shows at once in
// each particle that uses it.
UIParticleGraph UIGraphFadeOut;
UIParticleGraph UIGraphConstantOne;
UIParticleGraph UIGraphFlash;
UIParticleGraph UIGraphGrow;

namespace {

// Children one particle may emit in one update: a tiny emission interval must not stall the frame.
const int kMaxChildEmissionsPerUpdate = 1024;
// Child emissions of a whole pool in one update, at least: past the budget, and whenever the pool
// has no free record left, a particle's due emissions are dropped (children of children could
// otherwise multiply the work of a frame without end).
const int kMinChildEmissionBudget = 1024;
// Measured in particle space, before Draw applies the zoom.
const float kTrailPointSpacing = 6.0f;

// The pool alpha of the pool being drawn, which every drawing function multiplies in.
float g_draw_alpha = 1;

// The count must be zeroed first because UIParticleGraph_Add appends: the presets are rewritten at
// each pool allocation and would otherwise pile up points until full.
void SetGraph(UIParticleGraph* graph, const float (*points)[2], int count) {
    memset(graph, 0, sizeof(*graph));
    for (int i = 0; i < count; ++i) UIParticleGraph_Add(graph, points[i][0], points[i][1]);
}

// The anchor may be a list head: after the head is the front, after the head's previous is the
// end. p must not be in a list, or its old neighbours would still point to it.
void LinkAfter(UIParticle* anchor, UIParticle* p) {
    p->previous = anchor;
    p->next = anchor->next;
    anchor->next->previous = p;
    anchor->next = p;
}

// Leaves p linked to itself, so unlinking it twice does no harm.
void Unlink(UIParticle* p) {
    p->previous->next = p->next;
    p->next->previous = p->previous;
    p->next = p->previous = p;
}

// Both pointers are nulled, so a record can pass through here again, as when Reset follows Kill.
// The trail's bitmap and graphs are borrowed and are not freed.
void FreeParticleData(UIParticle* p) {
    if (p->trail) {
        free(p->trail->points);
        free(p->trail);
        p->trail = nullptr;
    }
    free(p->text);
    p->text = nullptr;
}

// Does not touch the links, the trail and its length limit, the thickness, or the emission
// interval and counter. In a recycled record these keep the values of its last use, except the
// trail, which Kill has freed and nulled.
void SetDefaults(UIParticle* p, vq_bitmap_t* bitmap, float x, float y, float lifetime) {
    p->position[0] = x;
    p->position[1] = y;
    p->velocity[0] = p->velocity[1] = 0;
    p->age = 0;
    p->lifetime = lifetime;
    p->mass = 0;
    p->acceleration[0] = p->acceleration[1] = 0;
    p->alpha_graph = &UIGraphFadeOut;
    p->scale_graph = &UIGraphConstantOne;
    p->color_graph = nullptr;
    p->death_function = nullptr;
    p->offset_function = nullptr;
    p->draw_kind = UI_PARTICLE_DRAW_BITMAP;
    p->color[0] = p->color[1] = p->color[2] = 1;
    p->alpha_factor = p->scale_factor = 1;
    p->dampening = 1;
    p->start_angle = p->end_angle = 0;
    p->offset_amplitude = p->offset_frequency = 1;
    p->blend_mode = 1;
    p->bitmap = bitmap;
    p->font = nullptr;
    free(p->text);
    p->text = nullptr;
    p->simulate_before_birth = false;
    p->emission_on_time = false;
    p->orient_along_velocity = false;
    p->inherit_alpha = p->inherit_scale = p->inherit_color = false;
    p->random_phase = 0;
}

// What every drawing function computes first: the life fraction, the drawn position and angle.
struct DrawnValues {
    float t, x, y, angle, scale, alpha;
};

// The angle runs linearly over the life: from 0 to 2, it is 0.5 at a quarter of the lifetime. The
// offset moves only the drawn position; p->position stays as Update left it.
DrawnValues Drawn(UIParticle* p) {
    DrawnValues d;
    d.t = p->age / p->lifetime;
    float dx, dy;
    UIParticle_Offset(p, &dx, &dy);
    d.x = p->position[0] + dx;
    d.y = p->position[1] + dy;
    d.angle = p->start_angle + (p->end_angle - p->start_angle) * d.t;
    d.scale = UIParticleGraph_Evaluate(p->scale_graph, d.t) * p->scale_factor;
    d.alpha = g_draw_alpha * p->alpha_factor * UIParticleGraph_Evaluate(p->alpha_graph, d.t);
    return d;
}

void DrawBitmapAt(UIParticle* p, const DrawnValues& d, const float rgb[3]) {
    VQ_Graphics_SetBlend(p->blend_mode);
    VQ_Graphics_SetColor(&rgb[0], &rgb[1], &rgb[2]);
    VQ_Graphics_SetAlpha(&d.alpha);
    // The flip is made in the bitmap itself, which other particles may share, so the two u values
    // are swapped back right after the draw.
    bool mirrored = p->draw_kind == UI_PARTICLE_DRAW_MIRRORED && p->bitmap;
    if (mirrored) {
        float u = p->bitmap->u_min;
        p->bitmap->u_min = p->bitmap->u_max;
        p->bitmap->u_max = u;
    }
    VQ_Graphics_DrawBitmapRS(p->bitmap, &d.x, &d.y, &d.angle, &d.scale);
    if (mirrored) {
        float u = p->bitmap->u_min;
        p->bitmap->u_min = p->bitmap->u_max;
        p->bitmap->u_max = u;
    }
}

// The particle's colour at life fraction t: its own, times its colour graph's when it has one.
void ColorAt(const UIParticle* p, float t, float rgb[3]) {
    for (int i = 0; i < 3; ++i) rgb[i] = p->color[i];
    if (!p->color_graph) return;
    float graph[3];
    UIParticleColorGraph_Evaluate(p->color_graph, t, graph);
    for (int i = 0; i < 3; ++i) rgb[i] *= graph[i];
}

void DrawBitmapParticle(UIParticle* p) {
    DrawnValues d = Drawn(p);
    float rgb[3];
    ColorAt(p, d.t, rgb);
    DrawBitmapAt(p, d, rgb);
}

void DrawTextParticle(UIParticle* p) {
    DrawnValues d = Drawn(p);
    float rgb[3];
    ColorAt(p, d.t, rgb);
    int32_t centred = 12;
    VQ_Graphics_SetBlend(p->blend_mode);
    VQ_Graphics_SetTextAlign(&centred);
    VQ_Graphics_SetColor(&rgb[0], &rgb[1], &rgb[2]);
    VQ_Graphics_SetAlpha(&d.alpha);
    VQ_Graphics_SetTextTransform(&d.scale, &d.scale, &d.angle);
    VQ_Graphics_DrawText(p->font, &d.x, &d.y, "%s", p->text ? p->text : "");
    // The text transform outlasts the call and is not among the states Draw resets at its end, so
    // it is undone here.
    float one = 1, zero = 0;
    VQ_Graphics_SetTextTransform(&one, &one, &zero);
}

void DrawTrailParticle(UIParticle* p) {
    DrawnValues d = Drawn(p);
    VQ_Graphics_SetBlend(p->blend_mode);
    UIParticleTrail* trail = p->trail;
    int n = trail ? trail->count : 0;
    if (n > 0) {
        UIParticleTrailPoint* pts = trail->points;
        // The last trail point is a moving head, pinned to the drawn position each frame; Update
        // appends a new point only once the head is far enough away.
        pts[n - 1].x = d.x;
        pts[n - 1].y = d.y;
        // Only the head moves, so the five interior normals nearest to it are enough: with 10
        // points, k runs from 4 to 8; with 5 points, from 1 to 3. Each normal is the direction
        // between the two neighbours, turned by a quarter.
        for (int k = (n > 7 ? n : 7) - 6; k <= n - 2; ++k) {
            if (k < 1) continue;
            float dx = pts[k + 1].x - pts[k - 1].x, dy = pts[k + 1].y - pts[k - 1].y;
            float length = sqrtf(dx * dx + dy * dy);
            // When both neighbours coincide the normal stays zero, which pinches the strip to no
            // width there instead of dividing by zero.
            if (length > 0) dx /= length, dy /= length;
            pts[k].normal_x = -dy;
            pts[k].normal_y = dx;
        }
        // The end points have a neighbour on one side only, so they borrow the normal next to
        // them.
        if (n > 1) {
            pts[0].normal_x = pts[1].normal_x;
            pts[0].normal_y = pts[1].normal_y;
            pts[n - 1].normal_x = pts[n - 2].normal_x;
            pts[n - 1].normal_y = pts[n - 2].normal_y;
        }
        if (n >= 3) {
            float a = g_draw_alpha * p->alpha_factor * UIParticleGraph_Evaluate(p->alpha_graph, d.t);
            float z = VQ_Graphics_GetDepth();
            float one = 1;
            // Quads span points k and k + 1 starting at k = 1, so the piece between the two oldest
            // points is not drawn.
            for (int k = 1; k <= n - 2; ++k) {
                VQ_Graphics_SetColor(&one, &one, &one);
                // The graphs are read at the place along the trail scaled by the life fraction.
                // With 5 points, half the life gone and k = 2, x0 = 0.5 * 2 / 4 = 0.25 and x1 =
                // 0.375; the graph's end is reached only by the head at the end of its life.
                float x0 = d.t * (float)k / (float)(n - 1), x1 = d.t * (float)(k + 1) / (float)(n - 1);
                float w0 = UIParticleGraph_Evaluate(trail->thickness_graph, x0) * p->thickness;
                float w1 = UIParticleGraph_Evaluate(trail->thickness_graph, x1) * p->thickness;
                float a0 = UIParticleGraph_Evaluate(trail->alpha_graph, x0) * a;
                float a1 = UIParticleGraph_Evaluate(trail->alpha_graph, x1) * a;
                // Trails use the particle's own colour alone, as does the bitmap at the head; the
                // colour graph is not consulted.
                uint32_t c0 = VQG_PackColor(p->color[0], p->color[1], p->color[2], a0, false);
                uint32_t c1 = VQG_PackColor(p->color[0], p->color[1], p->color[2], a1, false);
                const UIParticleTrailPoint& P0 = pts[k];
                const UIParticleTrailPoint& P1 = pts[k + 1];
                // The width is laid off on both sides of the line, so a thickness of 3 gives a
                // strip 6 wide where the graph is 1.
                vq_vertex_t quad[4] = {
                    {P0.x + P0.normal_x * w0, P0.y + P0.normal_y * w0, z, c0, 0.1f, 0},
                    {P1.x + P1.normal_x * w1, P1.y + P1.normal_y * w1, z, c1, 0.9f, 0},
                    {P0.x - P0.normal_x * w0, P0.y - P0.normal_y * w0, z, c0, 0.1f, 1},
                    {P1.x - P1.normal_x * w1, P1.y - P1.normal_y * w1, z, c1, 0.9f, 1},
                };
                VQ_Graphics_DrawBitmapQuad(trail->bitmap, quad);
            }
        }
    }
    if (p->bitmap) DrawBitmapAt(p, d, p->color);
}

}  // namespace

// A null graph gives 0, and so does a zeroed one, through its first point.
float UIParticleGraph_Evaluate(const UIParticleGraph* g, float t) {
    if (!g) return 0;
    int n = g->count;
    if (n > UI_PARTICLE_GRAPH_POINTS) n = UI_PARTICLE_GRAPH_POINTS;
    if (n <= 1) return g->points[0][1];
    // The two x values are ignored and taken as 0 and 1, and t is not clamped: the fade-out graph
    // at t = 1.2 gives -0.2.
    if (n == 2) return g->points[0][1] + (g->points[1][1] - g->points[0][1]) * t;
    // Finds the first point beyond t and interpolates from the one before it. UIGraphFlash at 0.55
    // lies between (0.1, 1) and (1, 0): 1 - 0.45 / 0.9 = 0.5. Points must be in ascending x; a t
    // below the first x extends the first segment backwards.
    for (int i = 1; i < n; ++i) {
        if (g->points[i][0] > t) {
            float x0 = g->points[i - 1][0], x1 = g->points[i][0];
            float y0 = g->points[i - 1][1], y1 = g->points[i][1];
            // Reached only when the first two points share an x above t. At a later doubled x the
            // search passes both points, so the graph steps to the second value.
            if (x1 == x0) return y0;
            return y0 + (y1 - y0) * (t - x0) / (x1 - x0);
        }
    }
    return g->points[n - 1][1];
}

void UIParticleColorGraph_Evaluate(const UIParticleColorGraph* g, float t, float rgb[3]) {
    int n = g ? g->count : 0;
    if (n > UI_PARTICLE_GRAPH_POINTS) n = UI_PARTICLE_GRAPH_POINTS;
    if (!g) {
        rgb[0] = rgb[1] = rgb[2] = 0;
        return;
    }
    int from = 0, to = 0;
    float f = 0;
    if (n == 2) {
        from = 0, to = 1, f = t;
    } else if (n > 2) {
        // Starts on the last point, which stands if no point lies beyond t. With one point or
        // none, from and to both stay 0 and the first entry is returned.
        from = to = n - 1;
        for (int i = 1; i < n; ++i) {
            if (g->points[i][0] > t) {
                from = i - 1, to = i;
                float span = g->points[i][0] - g->points[i - 1][0];
                f = span != 0 ? (t - g->points[i - 1][0]) / span : 0;
                break;
            }
        }
    }
    for (int c = 0; c < 3; ++c) rgb[c] = g->points[from][c + 1] + (g->points[to][c + 1] - g->points[from][c + 1]) * f;
}

// A negative count is treated as an empty graph.
void UIParticleGraph_Add(UIParticleGraph* graph, float x, float y) {
    if (graph->count < 0) graph->count = 0;
    if (graph->count >= UI_PARTICLE_GRAPH_POINTS) return;
    graph->points[graph->count][0] = x;
    graph->points[graph->count][1] = y;
    ++graph->count;
}

void UIParticleGraph_WritePresets() {
    static const float fade[][2] = {{0, 1}, {1, 0}};
    static const float one[][2] = {{0, 1}};
    static const float flash[][2] = {{0, 0}, {0.1f, 1}, {1, 0}};
    static const float grow[][2] = {{0, 1}, {1, 1.5f}};
    SetGraph(&UIGraphFadeOut, fade, 2);
    SetGraph(&UIGraphConstantOne, one, 1);
    SetGraph(&UIGraphFlash, flash, 3);
    SetGraph(&UIGraphGrow, grow, 2);
}

void UIParticle_Offset(UIParticle* p, float* dx, float* dy) {
    *dx = *dy = 0;
    if (p->offset_function) p->offset_function(p, dx, dy);
}

// ---- Pool ------------------------------------------------------------------------------------------

UIParticlePool::UIParticlePool() {
    memset(&live_head, 0, sizeof(live_head));
    memset(&free_head, 0, sizeof(free_head));
    memset(&scratch_, 0, sizeof(scratch_));
    // The scratch record is linked to itself, since it belongs to neither list.
    live_head.next = live_head.previous = &live_head;
    free_head.next = free_head.previous = &free_head;
    scratch_.next = scratch_.previous = &scratch_;
    Allocate(UI_PARTICLE_POOL_DEFAULT_CAPACITY);
}

UIParticlePool::~UIParticlePool() {
    FreeRecordData();
    // The scratch record lies outside the array, so FreeRecordData does not reach its text or
    // trail.
    FreeParticleData(&scratch_);
    free(particles);
}

void UIParticlePool::FreeRecordData() {
    for (int32_t i = 0; particles && i < capacity; ++i) FreeParticleData(&particles[i]);
}

// Pointers to particles taken earlier are invalid after this call. Gravity returns to its default
// too, so a caller with its own gravity must set it again.
void UIParticlePool::Allocate(int32_t count) {
    UIParticleGraph_WritePresets();
    gravity[0] = 0;
    gravity[1] = 9.81f;
    // Must come before the array is freed and while capacity still has the old size, because it
    // walks the old records.
    FreeRecordData();
    free(particles);
    if (count < 1) count = 1;
    if (count > UI_PARTICLE_POOL_MAX_CAPACITY) count = UI_PARTICLE_POOL_MAX_CAPACITY;
    particles = (UIParticle*)calloc((size_t)count, sizeof(UIParticle));
    // Without memory the capacity is 0 and the free list stays empty, so each request gets the
    // scratch record and the pool keeps working without showing anything.
    capacity = particles ? count : 0;
    if (!particles) VQ_Log(2, "UIParticlePool: out of memory for %d particles.", count);
    Reset();
}

void UIParticlePool::Resize(int32_t count) { Allocate(count); }

void UIParticlePool::Reset() {
    FreeRecordData();
    if (particles) memset(particles, 0, sizeof(UIParticle) * (size_t)capacity);
    live_head.next = live_head.previous = &live_head;
    free_head.next = free_head.previous = &free_head;
    // Each record goes to the front of the free list, so counting down leaves record 0 to be taken
    // first.
    for (int32_t i = capacity - 1; i >= 0; --i) LinkAfter(&free_head, &particles[i]);
    live_count = 0;
}

UIParticle* UIParticlePool::TakeRecord(UIParticle* anchor, int32_t placement) {
    UIParticle* p = free_head.next;
    if (p == &free_head) {
        if (VQ_IsDeveloperModeEnabled())
            VQ_Popup(1, "Out of free particles in pool %x. Maximum is %d.", (unsigned)(uintptr_t)this, capacity);
        // Kill is not run on the scratch record, so text or a trail left by its last user is
        // released here. The returned pointer is shared: the next request to a full pool hands out
        // the same record.
        FreeParticleData(&scratch_);
        scratch_.next = scratch_.previous = &scratch_;
        scratch_.child_burst = nullptr;
        scratch_.inherit_alpha = scratch_.inherit_scale = scratch_.inherit_color = false;
        return &scratch_;
    }
    Unlink(p);
    ++live_count;
    // A parent that is the scratch record is in no list: its children go to the end.
    bool linked_anchor = anchor && !IsScratch(anchor);
    if (linked_anchor && placement == UI_PARTICLE_PLACE_AFTER)
        LinkAfter(anchor, p);
    else if (linked_anchor && placement == UI_PARTICLE_PLACE_BEFORE)
        LinkAfter(anchor->previous, p);
    else
        LinkAfter(live_head.previous, p);
    // A recycled record may still name the burst of its last use, and Update would emit children
    // from it.
    p->child_burst = nullptr;
    p->inherit_alpha = p->inherit_scale = p->inherit_color = false;
    return p;
}

UIParticle* UIParticlePool::NewParticle(vq_bitmap_t* bitmap, float x, float y, float lifetime, UIParticle* anchor,
                                        int32_t placement) {
    UIParticle* p = TakeRecord(anchor, placement);
    SetDefaults(p, bitmap, x, y, lifetime);
    return p;
}

UIParticle* UIParticlePool::NewTextParticleV(vq_font_t* font, float x, float y, float lifetime, const char* format,
                                             va_list arguments) {
    // Longer text is cut to 1023 bytes; a null format gives an empty text.
    char buffer[1024] = "";
    if (format) vsnprintf(buffer, sizeof(buffer), format, arguments);
    // SetDefaults has freed and nulled the text, so the copy stored below replaces nothing. The
    // record owns it until Kill, Reset or the next reuse.
    UIParticle* p = NewParticle(nullptr, x, y, lifetime);
    p->draw_kind = UI_PARTICLE_DRAW_TEXT;
    p->font = font;
    p->text = strdup(buffer);
    return p;
}

UIParticle* UIParticlePool::NewTextParticle(vq_font_t* font, float x, float y, float lifetime, const char* format,
                                            ...) {
    va_list arguments;
    va_start(arguments, format);
    UIParticle* p = NewTextParticleV(font, x, y, lifetime, format, arguments);
    va_end(arguments);
    return p;
}

UIParticle* UIParticlePool::SpawnText(vq_font_t* font, float x, float y, float lifetime, const char* format, ...) {
    char buffer[1024] = "";
    va_list arguments;
    va_start(arguments, format);
    if (format) vsnprintf(buffer, sizeof(buffer), format, arguments);
    va_end(arguments);
    // Inverts Draw's transform for rotation 0 and spawn_scale 1: with zoom 2 and camera 100,
    // screen x 50 becomes 125, and 2 * (125 - 100) is 50 again. The finished text goes through
    // "%s" so that percent signs in it are not read as formats.
    return NewTextParticle(font, x / zoom + camera[0], y / zoom + camera[1], lifetime, "%s", buffer);
}

// The death function runs first, while the record is still linked and has its text and trail. The
// record then goes to the front of the free list, so it is the next one reused.
void UIParticlePool::Kill(UIParticle* p) {
    if (p->death_function) p->death_function(p);
    Unlink(p);
    LinkAfter(&free_head, p);
    FreeParticleData(p);
    --live_count;
}

// The counter holds the distance, or the time with emission_on_time, left until the next child.
// With 1 left, 6 travelled and an interval of 2, it falls to -5 and climbs through -3 and -1 to 1:
// three children, and 1 is carried into the next update.
void UIParticlePool::EmitChildren(UIParticle* p, const float old[2], float dt) {
    float d[2] = {p->position[0] - old[0], p->position[1] - old[1]};
    p->emission_counter -= p->emission_on_time ? dt : sqrtf(d[0] * d[0] + d[1] * d[1]);
    // Kept as the divisor for f; the loop is entered only when it is below 0, so it cannot be zero
    // there.
    float c0 = p->emission_counter;
    const UIParticleBurst* child = p->child_burst;
    for (int emitted = 0; p->emission_counter < 0 && emitted < kMaxChildEmissionsPerUpdate; ++emitted) {
        // The budget is shared by the whole update, so children that emit in the same pass draw on
        // it too.
        if (emission_budget_ <= 0 || free_head.next == &free_head) break;
        --emission_budget_;
        // f falls from 1 towards 0, so the first child appears at the new position and later ones
        // further back: for -5, -3 and -1, at 1, 0.6 and 0.2 of the way from the old position.
        float f = p->emission_counter / c0;
        float dx, dy;
        UIParticle_Offset(p, &dx, &dy);
        float at[2] = {old[0] * (1 - f) + p->position[0] * f + dx, old[1] * (1 - f) + p->position[1] * f + dy};
        p->emission_counter += p->emission_interval;
        // The parent's life fraction at that point of its path, so inherited alpha, scale and
        // colour match where the child appears, not only where the parent is now.
        float life = p->lifetime != 0 ? (p->age - (1 - f) * dt) / p->lifetime : 0;
        float child_alpha = p->inherit_alpha ? UIParticleGraph_Evaluate(p->alpha_graph, life) * p->alpha_factor : 1;
        float child_scale = p->inherit_scale ? UIParticleGraph_Evaluate(p->scale_graph, life) * p->scale_factor : 1;
        float rgb[3];
        ColorAt(p, life, rgb);
        UIFXLibrary::Spawn(this, child, at, true, p, p->child_placement, p->inherit_color ? rgb : nullptr,
                           atan2f(p->velocity[1], p->velocity[0]), f * dt, child_alpha, child_scale, 1);
        // An interval that cannot advance the counter emits once per update.
        if (!(p->emission_interval > 0)) p->emission_counter = 0;
    }
    // Wipes what the limits cut off, so dropped emissions are not made up in the next update.
    if (p->emission_counter < 0) p->emission_counter = 0;
}

// The particle must have a trail. The new point gets a placeholder normal, which Draw replaces.
void UIParticlePool::GrowTrail(UIParticle* p, float x, float y, float distance) {
    UIParticleTrail* trail = p->trail;
    if (trail->count >= trail->capacity) {
        int32_t grown = trail->capacity * 2;
        if (grown < trail->count + 1) grown = trail->count + 1;
        if (grown < 8) grown = 8;
        UIParticleTrailPoint* points =
            (UIParticleTrailPoint*)realloc(trail->points, sizeof(UIParticleTrailPoint) * (size_t)grown);
        // The old array stays valid when realloc fails, so the trail just misses this point.
        if (!points) return;
        trail->points = points;
        trail->capacity = grown;
    }
    trail->points[trail->count++] = UIParticleTrailPoint{x, y, 1, 0, distance};
}

// New particles linked at the end, or after the current one, are reached in this same pass; those
// linked before it wait for the next update.
void UIParticlePool::Update(float dt) {
    emission_budget_ = capacity > kMinChildEmissionBudget ? capacity : kMinChildEmissionBudget;
    UIParticle* p = live_head.next;
    while (p != &live_head) {
        p->age += dt;
        // Before birth a particle only ages unless simulate_before_birth is set; then it moves and
        // may emit, but it still has no trail and is not drawn.
        if (p->age < 0 && !p->simulate_before_birth) {
            p = p->next;
            continue;
        }
        if (p->age > p->lifetime) {
            // Must be read before Kill, which relinks p into the free list; following p->next
            // afterwards would walk the wrong list.
            UIParticle* next = p->next;
            Kill(p);
            p = next;
            continue;
        }
        // Dampening is the share of velocity kept per second, whatever the frame rate: 0.25 over
        // half a second gives 0.5, and two such steps give 0.25. The default 1 keeps everything.
        float k = powf(p->dampening, dt);
        for (int i = 0; i < 2; ++i)
            p->velocity[i] = (p->velocity[i] + gravity[i] * (p->mass * dt) + p->acceleration[i] * dt) * k;
        if (!p->child_burst) {
            p->position[0] += p->velocity[0] * dt;
            p->position[1] += p->velocity[1] * dt;
        } else {
            float old[2] = {p->position[0], p->position[1]};
            p->position[0] += p->velocity[0] * dt;
            p->position[1] += p->velocity[1] * dt;
            EmitChildren(p, old, dt);
        }
        if (p->trail && p->age >= 0) {
            float dx, dy;
            UIParticle_Offset(p, &dx, &dy);
            float hx = p->position[0] + dx, hy = p->position[1] + dy;
            UIParticleTrail* trail = p->trail;
            // A trail starts with two points: a fixed one and the head that Draw moves.
            if (trail->count < 2) {
                GrowTrail(p, hx, hy, 0);
            } else {
                // Distance is measured from the last fixed point, not from the head. With points
                // at 0 and 5 and the particle now at 7, a point at 7 is added; the one at 5
                // becomes fixed and is measured from next.
                const UIParticleTrailPoint& before = trail->points[trail->count - 2];
                float distance = sqrtf((hx - before.x) * (hx - before.x) + (hy - before.y) * (hy - before.y));
                if (distance > kTrailPointSpacing) {
                    GrowTrail(p, hx, hy, distance);
                    if (p->trail_length_limit >= 1 && trail->count > p->trail_length_limit) {
                        // Drops the oldest point. One point at most is added per update, so
                        // removing one is enough to hold the limit.
                        memmove(trail->points, trail->points + 1,
                                sizeof(UIParticleTrailPoint) * (size_t)(trail->count - 1));
                        --trail->count;
                    }
                }
            }
        }
        // Setting both angles alike cancels the rotation over life, which would otherwise turn the
        // particle away from its path.
        if (p->orient_along_velocity) p->start_angle = p->end_angle = atan2f(p->velocity[1], p->velocity[0]);
        p = p->next;
    }
}

void UIParticlePool::Draw() {
    float c = cosf(rotation), s = sinf(rotation);
    // The camera shift is scaled by spawn_scale and then by zoom in the matrix, but it is not
    // rotated, so rotation turns particles about the particle-space origin.
    float tx = -spawn_scale * camera[0], ty = -spawn_scale * camera[1];
    const float matrix[16] = {zoom * c, -zoom * s, 0, zoom * tx, zoom * s, zoom * c, 0, zoom * ty,
                              0,        0,         1, 0,         0,        0,        0, 1};
    VQ_Graphics_PushWorldTransform(matrix);
    // Must be set before the loop, since the drawing functions multiply it into each particle's
    // alpha.
    g_draw_alpha = alpha;
    float one = 1;
    VQ_Graphics_SetBlend(1);
    VQ_Graphics_SetColor(&one, &one, &one);
    for (UIParticle* p = live_head.next; p != &live_head; p = p->next) {
        if (p->age < 0) continue;
        switch (p->draw_kind) {
            case UI_PARTICLE_DRAW_TEXT:
                DrawTextParticle(p);
                break;
            case UI_PARTICLE_DRAW_TRAIL:
                DrawTrailParticle(p);
                break;
            default:
                DrawBitmapParticle(p);
                break;
        }
    }
    VQ_Graphics_PopWorldTransform();
    // These states outlast the pool's drawing, so they are put back to plain values for whatever
    // is drawn next.
    int32_t align = 0;
    VQ_Graphics_SetColor(&one, &one, &one);
    VQ_Graphics_SetBlend(1);
    VQ_Graphics_SetTextAlign(&align);
    VQ_Graphics_SetAlpha(&one);
}
