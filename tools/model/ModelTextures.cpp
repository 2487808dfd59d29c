// The textures vqmodel makes: patterns from a base colour and a seed. Only integer and double
// arithmetic of fixed order, so the same seed gives the same bytes on every machine.
#include <math.h>

#include <algorithm>

#include "ModelTool.h"

namespace vqmodel {

namespace {

// MakeTexture fills an RGBA buffer pixel by pixel: the kind picks a branch that sets a shade and
// an alpha, then the shade scales the base colour and Clamp turns the results into bytes. The
// variation comes from Hash, which Noise smooths between lattice points and Fractal sums over
// three octaves, with no state kept between calls. IsTextureKind checks a name against this table,
// but MakeTexture does not call it and draws an unknown kind as flat, so a new kind needs both an
// entry here and a branch there.
const char* const kKinds[] = {"flat", "bricks", "planks", "metal", "cloth", "checker", "glows", "drop", "smoke"};

// A hash of the lattice point and the seed: 0 .. 1.
double Hash(int x, int y, uint32_t seed) {
    uint32_t h = seed * 0x9E3779B1u ^ (uint32_t)x * 0x85EBCA77u ^ (uint32_t)y * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    // Keeps the low 24 bits; dividing by the largest such value makes both 0 and 1 reachable.
    return (h & 0xFFFFFF) / (double)0xFFFFFF;
}

// Smooth value noise repeating every `period` cells.
double Noise(double x, double y, int period, uint32_t seed) {
    const int x0 = (int)floor(x), y0 = (int)floor(y);
    const double fx = x - x0, fy = y - y0;
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    auto at = [&](int i, int j) {
        // C++ gives a negative remainder for a negative index, hence the added period: with period
        // 4, index -1 becomes 3 and index 4 becomes 0, so opposite edges share lattice values.
        return Hash(((i % period) + period) % period, ((j % period) + period) % period, seed);
    };
    const double a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

// Three octaves of noise over the texture, tiling: 0 .. 1.
double Fractal(int x, int y, int w, int h, int cells, uint32_t seed) {
    double sum = 0, amplitude = 0.5, total = 0;
    for (int o = 0; o < 3; ++o) {
        const int period = cells << o;
        // Each octave's period is a whole number of cells across the texture, which keeps the sum
        // tiling.
        sum += amplitude * Noise((double)x * period / w, (double)y * period / h, period, seed + (uint32_t)o);
        total += amplitude;
        amplitude *= 0.5;
    }
    // The amplitudes 0.5, 0.25 and 0.125 add up to 0.875, so dividing brings the range back to 0
    // .. 1.
    return sum / total;
}

uint8_t Clamp(double v) { return (uint8_t)std::min(255.0, std::max(0.0, floor(v + 0.5))); }

}  // namespace

bool IsTextureKind(const std::string& kind) {
    for (const char* k : kKinds)
        if (kind == k) return true;
    return false;
}

bool TextureKindHasAlpha(const std::string& kind) { return kind == "glows" || kind == "drop" || kind == "smoke"; }

std::vector<uint8_t> MakeTexture(const TextureParams& t) {
    const int w = t.width, h = t.height;
    std::vector<uint8_t> px((size_t)w * h * 4, 255);
    const double cr = t.colour[0], cg = t.colour[1], cb = t.colour[2];
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            double shade = 1.0, alpha = 1.0;
            const double n = Fractal(x, y, w, h, 4, t.seed);
            // Sampling at pixel centres keeps u and v strictly below 1, so the row and plank
            // indices below stay in range.
            const double u = (x + 0.5) / w, v = (y + 0.5) / h;
            if (t.kind == "bricks") {
                const int rows = 4, cols = 2;
                const int row = (int)(v * rows);
                // Odd rows shift by half a brick.
                const double bu = u * cols + (row % 2 ? 0.5 : 0.0);
                const double fu = bu - floor(bu), fv = v * rows - row;
                const bool mortar = fu < 0.04 || fu > 0.96 || fv < 0.06 || fv > 0.94;
                const double brick = 0.85 + 0.3 * Hash((int)floor(bu), row, t.seed);
                shade = mortar ? 0.55 + 0.1 * n : brick * (0.8 + 0.4 * n);
            } else if (t.kind == "planks") {
                const int planks = 4;
                const int p = (int)(u * planks);
                const double fu = u * planks - p;
                // 24 half-waves down the height make 12 full cycles, so the grain meets itself at
                // the top and bottom; the noise bends it by up to three half-waves.
                const double grain = 0.5 + 0.5 * sin((v * 24 + 3 * Fractal(x, y, w, h, 2, t.seed + 7u)) * M_PI);
                shade = (fu < 0.03 || fu > 0.97) ? 0.45 : (0.8 + 0.25 * Hash(p, 0, t.seed)) * (0.85 + 0.15 * grain);
            } else if (t.kind == "metal") {
                const double brushed = Fractal(x, y * 8 % h, w, h, 8, t.seed);
                shade = 0.8 + 0.3 * brushed;
                const double fu = u * 2 - floor(u * 2), fv = v * 2 - floor(v * 2);
                // At 64 pixels only the first centre of each panel (1/64) falls under 0.02, giving
                // a one-pixel seam; at 32 pixels it is 1/32 and no seam appears.
                if (fu < 0.02 || fv < 0.02) shade = 0.6;
            } else if (t.kind == "cloth") {
                const double weave = ((x / 2 + y / 2) % 2) ? 0.92 : 1.05;
                shade = weave * (0.8 + 0.35 * n);
            } else if (t.kind == "checker") {
                shade = ((x * 8 / w + y * 8 / h) % 2) ? 0.6 : 1.0;
            } else if (t.kind == "glows") {
                const double dx = (u - 0.5) * 2, dy = (v - 0.5) * 2;
                const double d = sqrt(dx * dx + dy * dy);
                // The distance is 1 at the middle of an edge and about 1.41 at the corners, so the
                // negative result there is cut to 0.
                alpha = std::max(0.0, 1 - d);
                alpha *= alpha;
                shade = 1.0;
            } else if (t.kind == "drop") {
                const double dx = (u - 0.5) * 2, dy = (v - 0.5) * 2;
                const double d = sqrt(dx * dx + dy * dy) + 0.35 * (n - 0.5);
                // Solid up to 0.75, then fading to nothing at about 0.917; the noise in d makes
                // the outline uneven.
                alpha = d < 0.75 ? 1.0 : std::max(0.0, 1 - (d - 0.75) * 6);
                shade = 0.75 + 0.35 * n;
            } else if (t.kind == "smoke") {
                const double dx = (u - 0.5) * 2, dy = (v - 0.5) * 2;
                const double d = sqrt(dx * dx + dy * dy);
                alpha = std::max(0.0, 1 - d) * (0.4 + 0.6 * n);
                shade = 0.85 + 0.3 * n;
            } else {  // flat
                shade = 1.0;
            }
            if (t.glow) {
                shade *= alpha;
                alpha = 1.0;
            }
            uint8_t* p = &px[((size_t)y * w + x) * 4];
            // The shade can exceed 1, up to 1.38 for bricks, so bright colours rely on Clamp to
            // stop at 255 instead of wrapping.
            p[0] = Clamp(cr * shade);
            p[1] = Clamp(cg * shade);
            p[2] = Clamp(cb * shade);
            p[3] = Clamp(255 * alpha);
        }
    }
    return px;
}

}  // namespace vqmodel
