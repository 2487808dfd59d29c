/*
 * Answers lighting queries through a replaceable table of callbacks, and computes how strongly a
 * single light reaches a vertex. Each query checks its own callback and has a fallback, so a
 * partly filled source works. The falloff functions use just their arguments and return 0 to 1,
 * leaving colour and intensity to the caller.
 */
#include "render/ModelLighting.h"

#include <atomic>
#include <cmath>

#include "core/Log.h"
#include "core/MathUtil.h"

namespace {

ModelLightingSource g_source = {};

void SayMissing() {
    static std::atomic<bool> said(false);
    // The atomic exchange lets one caller through, even when several threads arrive together.
    if (!said.exchange(true))
        VQ_Log(0,
               "ModelLighting: stage lights for model instances are not available yet; instances take the "
               "ambient alone.");
}

// Below this distance the direction to the light is undefined: the vertex gets nothing.
const float kNearest = 1e-6f;

// Doubled cosine, so a surface tilted 60 degrees from the light already yields 1; callers clamp
// the excess.
float Lambert2(const float n[3], const float d[3], float distance) {
    float v = 2.0f * (n[0] * d[0] + n[1] * d[1] + n[2] * d[2]) / distance;
    return v > 0.0f ? v : 0.0f;
}

}  // namespace

void ModelLighting::SetSource(const ModelLightingSource& source) { g_source = source; }

void ModelLighting::ResetSource() { g_source = ModelLightingSource{}; }

// Tests the light query alone; the grid and wall callbacks may still be null.
bool ModelLighting::HasLights() { return g_source.lights_in_range != nullptr; }

int ModelLighting::LightsInRange(ModelLight* out, int capacity, const float point[3], float margin) {
    if (!g_source.lights_in_range) {
        SayMissing();
        return 0;
    }
    return g_source.lights_in_range(out, capacity, point, margin);
}

void ModelLighting::SampleGrid(const float point[3], float out[4]) {
    if (g_source.sample_grid) {
        g_source.sample_grid(point, out);
        return;
    }
    // White, so multiplying by the sample changes nothing.
    out[0] = out[1] = out[2] = out[3] = 1.0f;
}

bool ModelLighting::LineBlocked(void* owner, const float from[2], const float to[2]) {
    return g_source.line_blocked ? g_source.line_blocked(owner, from, to) : false;
}

float ModelLighting::PointFalloff(const ModelLight& light, const float p[3], const float n[3]) {
    float R = light.radius;
    // The negated comparison also rejects a NaN radius.
    if (!(R > 0.0f)) return 0.0f;
    float d[3] = {light.position[0] - p[0], light.position[1] - p[1], light.position[2] - p[2]};
    float distance = sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (!(distance >= kNearest)) return 0.0f;
    // Clamped after the product: with R = 100, a vertex facing the light gets 1 at distance 50 and
    // 0.5 at 75. Past R the negative factor clamps to 0.
    return ClampUnit((R - distance) / R * Lambert2(n, d, distance));
}

float ModelLighting::SpotFalloff(const ModelLight& light, const float p[3], const float n[3]) {
    float R = light.radius, S = light.spot_size;
    if (!(R > 0.0f) || !(S > 0.0f)) return 0.0f;
    float d[3] = {light.position[0] - p[0], light.position[1] - p[1], light.position[2] - p[2]};
    float distance = sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (!(distance >= kNearest)) return 0.0f;
    const float* a = light.direction;
    // For a unit axis this is d.a - S/2. With S = 100, d.a up to 50 gives a full cone, 62.5 gives
    // 0.5 and 75 gives 0.
    float c = (d[0] - a[0] * S * 0.5f) * a[0] + (d[1] - a[1] * S * 0.5f) * a[1] + (d[2] - a[2] * S * 0.5f) * a[2];
    if (c > S * 0.25f) return 0.0f;
    float cone = ClampUnit(1.0f - 4.0f * c / S);
    return ClampUnit((R - distance) * cone * Lambert2(n, d, distance) / R);
}

float ModelLighting::DirectionalFalloff(const ModelLight& light, const float n[3]) {
    // Negated because the direction runs from the light towards the surface; unlike Lambert2,
    // nothing is doubled.
    float v = -(n[0] * light.direction[0] + n[1] * light.direction[1] + n[2] * light.direction[2]);
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}
