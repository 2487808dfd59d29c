/*
 * Draws a tinted edge bitmap stretched over a screen area and, on top of it, a grid of noise tiles
 * whose shift and rotation come from a seed. Init loads the bitmaps and picks the first seed,
 * Reseed changes the pattern, and Draw only reads these values, so the grain stands still between
 * reseeds. One shared instance holds all the settings, and Draw leaves the graphics state at fixed
 * neutral values.
 */
#include "framework/FilmGrainFilter.h"

#include <stdlib.h>

#include <cmath>

#include "core/vq_api.h"
#include "graphics/GraphicsTypes.h"

namespace {

// The screen area's four corners over the whole texture.
void FillScreenQuad(vq_vertex_t* quad, float x, float y, float width, float height, float depth, uint32_t colour) {
    // Each row is x, y, u, v. The corners go in a Z order, not around the outline.
    const float corners[4][4] = {
        {x, y, 0, 0}, {x + width, y, 1, 0}, {x, y + height, 0, 1}, {x + width, y + height, 1, 1}};
    for (int i = 0; i < 4; ++i) {
        quad[i].x = corners[i][0];
        quad[i].y = corners[i][1];
        quad[i].z = depth;
        quad[i].color = colour;
        quad[i].u = corners[i][2];
        quad[i].v = corners[i][3];
    }
}

// Truncating conversion of a colour component in 0..1 to 0..255 (out-of-range values saturate).
uint32_t Channel(float value) {
    // 0.5 gives 127.5 and becomes 127. The negated comparison also sends NaN to 0, and both limits
    // are tested before the cast because converting an out-of-range float is undefined.
    float scaled = value * 255.0f;
    if (!(scaled > 0.0f)) return 0;
    return scaled >= 255.0f ? 255u : (uint32_t)scaled;
}

}  // namespace

FilmGrainFilter& FilmGrainFilter::Get() {
    static FilmGrainFilter filter;
    return filter;
}

// Amounts, colours and scales set earlier return to their defaults, so settings must be applied
// after this call.
void FilmGrainFilter::Init() {
    *this = FilmGrainFilter();
    const vq_graphics_api_t* g = vq ? vq->graphics : nullptr;
    if (g && g->LoadBitmap) {
        noise_bitmap = g->LoadBitmap("filters/filter-noise.png", 4);
        edges_bitmap = g->LoadBitmap("filters/filter-edges.png", 4);
    }
    seed = rand();
    // MT19937 takes 0 for "the clock": never hand it a 0.
    generator_.Seed(seed ? (uint32_t)seed : 1u);
}

void FilmGrainFilter::Reseed(bool hard) {
    // Dropping the lowest bit keeps the seed within 31 bits and never negative.
    seed = (int64_t)(generator_.NextUInt32() >> 1);
    noise_blend_mode = hard ? 7 : 4;
}

// Offsets are in tiles, from -0.5 to 0.499. Seed 1 gives 535 and 980 as remainders, so 0.035 and
// 0.48. Unsigned arithmetic keeps the products well defined for large seeds.
void FilmGrainFilter::NoiseOffsets(int64_t seed, float* ox, float* oy) {
    const uint64_t s = (uint64_t)seed;
    *ox = (float)((s * 74535u) % 1000u) * 0.001f - 0.5f;
    *oy = (float)((s * 134535u + 3445u) % 1000u) * 0.001f - 0.5f;
}

// Only the second lowest bit matters: seeds 0 and 1 stay upright, 2 and 3 take a quarter turn.
float FilmGrainFilter::NoiseRotation(int64_t seed) { return ((uint32_t)seed & 3u) >= 2u ? -1.5707964f : 0.0f; }

uint32_t FilmGrainFilter::EdgesColour() const {
    // The amount scales only the alpha, which fills the top byte. White at full alpha with an
    // amount of 0.5 packs to 0x7FFFFFFF.
    uint32_t a = Channel(edges_colour[3] * edges_amount);
    return a << 24 | Channel(edges_colour[0]) << 16 | Channel(edges_colour[1]) << 8 | Channel(edges_colour[2]);
}

void FilmGrainFilter::Draw(float x, float y, float width, float height, float ui_scale) {
    const vq_graphics_api_t* g = vq ? vq->graphics : nullptr;
    if (!g) return;
    if (edges_amount > 0.01f && edges_bitmap) {
        g->SetBlend(edges_blend_mode);
        vq_vertex_t quad[4];
        FillScreenQuad(quad, x, y, width, height, g->GetDepth(), EdgesColour());
        g->DrawBitmapQuad(edges_bitmap, quad);
    }
    if (noise_amount > 0.0f && noise_bitmap && noise_bitmap->width > 0 && noise_bitmap->height > 0) {
        g->SetColor(&noise_colour[0], &noise_colour[1], &noise_colour[2]);
        g->SetAlpha(&noise_amount);
        g->SetBlend(noise_blend_mode);
        const float s = noise_scale * ui_scale;
        const bool usable = std::isfinite(s) && s > 0.0f;
        const float tile_width = s * (float)noise_bitmap->width, tile_height = s * (float)noise_bitmap->height;
        // The extra tile leaves room for the shift. A height of 700 with tiles of 256 gives 3.73,
        // and as the loop includes its limit, i runs from 0 to 3. A zero tile size makes these
        // values infinite or NaN, which the test below rejects.
        const float rows = height / tile_height + 1.0f, columns = width / tile_width + 1.0f;
        // Guards against scales and sizes that would make the grid negative, endless or NaN.
        if (usable && rows >= 0.0f && columns >= 0.0f && rows < 4096.0f && columns < 4096.0f) {
            float ox, oy;
            // Taken once per draw, so the whole grid shifts together and each tile turns by the
            // same angle.
            NoiseOffsets(seed, &ox, &oy);
            const float rotation = NoiseRotation(seed);
            for (int i = 0; i <= (int)rows; ++i) {
                for (int j = 0; j <= (int)columns; ++j) {
                    float px = x + (ox + (float)j) * tile_width, py = y + (oy + (float)i) * tile_height;
                    g->DrawBitmapRS(noise_bitmap, &px, &py, &rotation, &s);
                }
            }
        }
    }
    // Runs even when neither layer was drawn, so later drawing does not inherit the noise's tint,
    // alpha or blend mode. The caller's earlier state is not brought back.
    const float one = 1.0f, zero = 0.0f;
    const int32_t align = 0;
    g->SetTextTransform(&one, &one, &zero);
    g->SetTextAlign(&align);
    g->SetAlpha(&one);
    g->SetColor(&one, &one, &one);
    g->SetBlend(1);
}
