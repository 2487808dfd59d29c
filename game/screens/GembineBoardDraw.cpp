// The board's screen side: its place on the screen from the layout's components, the tutorial panel
// and the drawing of cells, gems, grill, particles, score and next gem.
#include <math.h>

#include "core/MathUtil.h"
#include "graphics/Bitmaps.h"
#include "graphics/GraphicsService.h"
#include "graphics/GraphicsTypes.h"
#include "graphics/Text.h"
#include "renderer_vulkan/RendererRecords.h"
#include "screens/GembineBoard.h"
#include "ui/Localization.h"
#include "ui/Screen.h"
#include "ui/ScreenManager.h"
#include "ui/UIMetrics.h"

namespace {

const float kPi = 3.14159265f;

// Rows grow downwards, so up is -1 in y. Any value that is not one of the four directions gives
// (0, 0), which leaves a position unmoved when a caller multiplies by it.
void DirectionVector(int direction, float* dx, float* dy) {
    *dx = direction == GEMBINE_LEFT ? -1.0f : (direction == GEMBINE_RIGHT ? 1.0f : 0.0f);
    *dy = direction == GEMBINE_UP ? -1.0f : (direction == GEMBINE_DOWN ? 1.0f : 0.0f);
}

UIComp* Comp(Screen* screen, const char* name) { return screen ? screen->GetComp(name) : nullptr; }

// Alpha 1, white, the normal blend and the plain text state: what the board leaves behind.
void PlainState() {
    // The graphics calls take their arguments by address, so the constants need named storage
    // here.
    const float one = 1, zero = 0;
    const int32_t left = VQ_ALIGN_LEFT;
    VQ_Graphics_SetTextTransform(&one, &one, &zero);
    VQ_Graphics_SetTextAlign(&left);
    VQ_Graphics_SetAlpha(&one);
    VQ_Graphics_SetColor(&one, &one, &one);
    VQ_Graphics_SetBlend(VQ_BLEND_NORMAL);
}

}  // namespace

// Builds the transform from board space, where a cell is 60 units wide, to the screen. The scale
// falls as the width grows, so the board stays 240 x ui_scale wide: at ui_scale 1 and centre 500,
// width 4 gives s = 1 and width 8 gives s = 0.5, and both start at tx = 380. Only the width sets
// the scale, so a board with more rows than columns grows taller than it is wide.
void GembineBoard::SetLayout(float centre_x, float centre_y, float ui_scale) {
    // A zero scale would collapse the matrix and a negative one would mirror it; NaN and infinity
    // would spread to every position.
    if (!isfinite(ui_scale) || ui_scale <= 0) ui_scale = 1;
    float s = width > 0 ? ui_scale * 4.0f / (float)width : ui_scale;
    float tx = centre_x - s * 30.0f * (float)width, ty = centre_y - s * 30.0f * (float)height;
    // The translation sits in elements 3, 7 and 11. Draw fills element 11, the depth, in its own
    // copy.
    const float m[16] = {s, 0, 0, tx, 0, s, 0, ty, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; i++) board_transform[i] = m[i];
    board_origin[0] = tx;
    board_origin[1] = ty;
}

void GembineBoard::UpdateLayout() {
    float cx, cy;
    ScreenManager::GetCompAbsolutePosition(Comp(screen, "NextGem"), &next_gem_position[0], &next_gem_position[1]);
    ScreenManager::GetCompAbsolutePosition(Comp(screen, "Score"), &score_position[0], &score_position[1]);
    ScreenManager::GetCompAbsolutePosition(Comp(screen, "Board"), &cx, &cy);
    SetLayout(cx, cy, VQI_GetUIMetrics().reference_scale);
    // The time is held at 0 or above before the cast, since a negative value has no meaning as an
    // unsigned count.
    ScreenManager::SetCompText(Comp(screen, "Time"), "%s",
                               LocalizationManager::LocalizeTime((uint32_t)(play_time > 0 ? play_time : 0)));
}

// One panel serves both the tutorial and the restart prompt. The prompt wins: once no move is
// possible the function returns before the tutorial lines can change the visibility or text again.
void GembineBoard::UpdateTutorialPanel() {
    UIComp* panel = Comp(screen, "Tutorial");
    if (!panel) return;
    if (!IsAnyMovePossible()) {
        // The two limits overlap: the fading flag is set for the first second after the game's
        // end, while the panel becomes visible only after half a second. At 0.7 s both hold.
        ScreenManager::SetCompFading(panel, time_since_game_over < 1.0f, false);
        ScreenManager::SetCompVisible(panel, time_since_game_over > 0.5f);
        ScreenManager::SetCompText(panel, "%s", LocalizationManager::Localize("Press any button to restart."));
        return;
    }
    ScreenManager::SetCompVisible(panel, tutorial);
    ScreenManager::FadeCompVisible(panel, tutorial);
    // The step is checked against the list before it is used as an index; with a step outside it
    // the panel keeps its earlier text.
    if (tutorial && tutorial_step >= 0 && tutorial_step < (int)GembineTutorialSteps().size())
        ScreenManager::SetCompText(
            panel, "%s", LocalizationManager::Localize(GembineTutorialSteps()[(size_t)tutorial_step].text.c_str()));
}

// Works out how one cell's gem looks in one pass, without drawing or changing the board: pass 0 is
// the gem itself, pass 1 its merge glow, pass 2 the gem it becomes. A cell with no gem, or with a
// level that has no bitmap frame, returns the default result.
GembineGemDraw GembineBoard::GemDraw(const GembineCell& cell, int pass) const {
    GembineGemDraw d;
    if (!cell.kind || cell.level < 0 || cell.level >= frame_count) return d;
    float px = ((float)cell.column + 0.5f) * 60.0f, py = ((float)cell.row + 0.5f) * 60.0f;
    float dx, dy;
    DirectionVector(move_direction, &dx, &dy);
    float p = move_progress;
    bool merging = false;
    if (move_state == GEMBINE_BUMPING) {
        // Half a sine wave pushes the gem 3 units towards the blocked side at p = 0.5 and brings
        // it back to its cell at p = 1.
        float push = 60.0f * 0.05f * sinf(p * kPi);
        px += dx * push, py += dy * push;
    } else if (move_direction && Slides(move_direction, cell)) {
        // Eases in and out over exactly one cell: 9.375 units at p = 0.25, 30 at 0.5 and 60 at 1.
        float slide = 60.0f * (3.0f - 2.0f * p) * p * p;
        px += dx * slide, py += dy * slide;
        const GembineCell* target = Neighbour(move_direction, cell.column, cell.row);
        // A slide is a merge only when the next cell holds a gem that stays put. If that gem
        // slides too, this one merely follows it into the space it leaves.
        merging = target && target->kind && !Slides(move_direction, *target);
    }
    d.frame = cell.level;
    d.x = px, d.y = py;
    if (pass == 0) {
        d.visible = true;
        d.blend = VQ_BLEND_NORMAL;
        d.alpha = 1;
        if (cell.spawning) {
            float q = cell.spawn_progress, ex, ey;
            DirectionVector(cell.spawn_direction, &ex, &ey);
            // Runs from -60 to 0, so a new gem enters from one cell behind its place, against its
            // spawn direction. At q = 0.5 it is 30 units short and half opaque.
            float in = 60.0f * ((3.0f - 2.0f * q) * q * q - 1.0f);
            d.alpha = q;
            d.x += ex * in, d.y += ey * in;
        }
        // A merging gem shrinks from full size at p = 0.375 to 0.7 at p = 0.625, then holds that
        // size.
        d.scale = merging ? 1.0f - 0.3f * ClampUnit(4.0f * p - 1.5f) : 1.0f;
        return d;
    }
    if (!merging) return d;
    d.visible = true;
    if (pass == 1) {  // the additive glow of the merging gem
        d.blend = VQ_BLEND_ADDITIVE;
        // The glow starts at p = 0.05 and is full from about p = 0.38, by which time it has shrunk
        // to 0.8.
        d.alpha = ClampUnit(3.0f * p - 0.15f);
        d.scale = 1.0f - 0.2f * d.alpha;
    } else {  // pass 2: the merged gem fading in
        d.blend = VQ_BLEND_NORMAL;
        // Stays at 0 for the first half of the move and reaches 1 as the slide ends.
        d.alpha = ClampUnit(2.0f * p - 1.0f);
        d.scale = 1;
        // The result is one level up but never past level_cap - 1: with a cap of 10, level 8 shows
        // frame 9 and level 9 stays at 9. The frame is then checked again, because the cap may
        // exceed the bitmap's frames.
        d.frame = cell.level + 1 < level_cap - 1 ? cell.level + 1 : level_cap - 1;
        if (d.frame >= frame_count) d.visible = false;
    }
    return d;
}

int GembineBoard::GrillAlpha(float t) {
    // The product of the three waves lies within -1..1, so the result stays within 25..102 and
    // fits the alpha byte it is shifted into.
    return (int)(25.5f + 76.5f * fabsf(cosf(t) * sinf(7.0f * t + 18.0f) * sinf(3.0f * t + 23.0f)));
}

void GembineBoard::DrawCells() {
    PlainState();
    const float x = 0, y = 0, w = 60.0f * (float)width, h = 60.0f * (float)height;
    VQ_Graphics_DrawRect(&x, &y, &w, &h);
    if (!cell_bitmap) return;
    const float angle = 0, scale = 1;
    // Every cell gets its background, with or without a gem.
    for (const GembineCell& cell : cells) {
        float cx = ((float)cell.column + 0.5f) * 60.0f, cy = ((float)cell.row + 0.5f) * 60.0f;
        VQ_Graphics_DrawBitmapRS(cell_bitmap, &cx, &cy, &angle, &scale);
    }
}

void GembineBoard::DrawGems(int pass) {
    if (!gem_bitmap) return;
    const float angle = 0;
    // Pass 1 holds the merging gems' glow and the merged gem fading in over it.
    for (int sub = pass == 0 ? 0 : 1; sub <= (pass == 0 ? 0 : 2); sub++) {
        // All cells finish one sub-pass before the next starts, so no glow is added over a merged
        // gem that has already been drawn.
        for (const GembineCell& cell : cells) {
            GembineGemDraw d = GemDraw(cell, sub);
            if (!d.visible) continue;
            VQ_Graphics_SetBlend(d.blend);
            VQ_Graphics_SetAlpha(&d.alpha);
            VQ_Graphics_SetBitmapFrame(gem_bitmap, d.frame);
            VQ_Graphics_DrawBitmapRS(gem_bitmap, &d.x, &d.y, &angle, &d.scale);
        }
    }
    // Only the blend is put back. The alpha is still that of the last gem drawn, and DrawGrill
    // resets it through PlainState.
    VQ_Graphics_SetBlend(VQ_BLEND_NORMAL);
}

void GembineBoard::DrawGrill() {
    PlainState();
    if (!grill_bitmap) return;
    float t = (float)ScreenManager::Data().ui_clock_ms * 0.001f;
    // Only the alpha bits are set, which leaves the vertex colour's other three bytes at 0.
    uint32_t color = (uint32_t)GrillAlpha(t) << 24;
    float w = 60.0f * (float)width, h = 60.0f * (float)height, z = VQ_Graphics_GetDepth();
    const vq_vertex_t quad[4] = {
        {0, 0, z, color, 0, 0}, {w, 0, z, color, 1, 0}, {0, h, z, color, 0, 1}, {w, h, z, color, 1, 1}};
    VQ_Graphics_DrawBitmapQuad(grill_bitmap, quad);
}

void GembineBoard::DrawScore() {
    vq_font_t* font = ScreenManager::Data().default_font;
    if (tutorial || !font) return;
    const int32_t centre = VQ_ALIGN_CENTER;
    const float scale = VQI_GetUIMetrics().reference_scale, zero = 0;
    VQ_Graphics_SetTextAlign(&centre);
    VQ_Graphics_SetTextTransform(&scale, &scale, &zero);
    float x = score_position[0], y = score_position[1];
    VQ_Graphics_DrawText(font, &x, &y, "%s", LocalizationManager::LocalizeNumber((int32_t)shown_score));
    PlainState();
}

// The slot shows either the next gem or "Game Over". The tutorial hides both before step 3 and,
// from then on, still hides the gem but lets the text through.
void GembineBoard::DrawNextGem() {
    if (tutorial && tutorial_step < 3) return;
    PlainState();
    const float scale = VQI_GetUIMetrics().reference_scale;
    if (IsAnyMovePossible()) {
        if (tutorial || !gem_bitmap || next_level < 0 || next_level >= frame_count) return;
        const float angle = 0;
        VQ_Graphics_SetBitmapFrame(gem_bitmap, next_level);
        VQ_Graphics_DrawBitmapRS(gem_bitmap, &next_gem_position[0], &next_gem_position[1], &angle, &scale);
        return;
    }
    vq_font_t* font = ScreenManager::Data().default_font;
    if (!font) return;
    const int32_t centre = VQ_ALIGN_CENTER;
    const float zero = 0;
    VQ_Graphics_SetTextAlign(&centre);
    VQ_Graphics_SetTextTransform(&scale, &scale, &zero);
    float x = next_gem_position[0], y = next_gem_position[1];
    VQ_Graphics_DrawText(font, &x, &y, "%s", LocalizationManager::Localize("Game Over"));
    PlainState();
}

// The order is the layering: cells, moving gems, glows and merged gems, grill, then particles on
// top.
void GembineBoard::Draw() {
    LoadBitmaps();
    float transform[16];
    for (int i = 0; i < 16; i++) transform[i] = board_transform[i];
    transform[11] = 0.3f * VQI_GetUIMetrics().depth_scale;  // the UI's own depth, as its components
    VQ_Graphics_PushWorldTransform(transform);
    DrawCells();
    DrawGems(0);
    DrawGems(1);
    DrawGrill();
    particles.Draw();
    // The score and the next gem use absolute screen positions, so the board's transform must be
    // gone before they are drawn.
    VQ_Graphics_PopWorldTransform();
    PlainState();
    DrawScore();
    DrawNextGem();
    PlainState();
}
