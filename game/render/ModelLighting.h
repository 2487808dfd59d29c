#pragma once
// What model instances read of the stage's lights: the lights near a point, the stage's lighting
// grid at a floor point and the wall test of shadow-casting lights. The stage sits above the
// models, so it hands these over as a source; without one an instance is lit by the ambient alone
// (logged once).
#include <cstdint>

// One stage light as the models see it.
struct ModelLight {
    enum { POINT = 1, DIRECTIONAL = 2, SPOT = 3 };
    int32_t type;
    float position[3];
    float radius;
    float colour[4];
    float intensity;
    float direction[3];  // (cos a, sin a, 0)
    float spot_size;     // a spot's cone length
    bool cast_shadows;
    bool affects_static;
    bool affects_dynamic;
};

struct ModelLightingSource {
    // Lights whose radius + margin reaches the point, at most `capacity` (1024), in list order.
    int (*lights_in_range)(ModelLight* out, int capacity, const float point[3], float margin);
    // The lighting grid's colour at a floor point (r, g, b, 1).
    void (*sample_grid)(const float point[3], float out[4]);
    // True when static solid actors block the line from `from` to `to` (radius 30, height -60);
    // `owner` (the instance's owner, may be null) does not block its own light.
    bool (*line_blocked)(void* owner, const float from[2], const float to[2]);
};

// A packed colour (0xAARRGGBB) with I (0..255) times an (r, g, b) light added: each channel byte
// plus int(I x channel), the product taken as 0..255 (NaN as 0), saturating at 255; alpha kept.
inline uint32_t ModelLighting_AddColour(uint32_t packed, float I, const float rgb[3]) {
    auto channel = [](uint32_t byte, float add) {
        uint32_t a = add > 0.0f ? (add < 255.0f ? (uint32_t)(int)add : 255u) : 0u;
        uint32_t v = byte + a;
        return v > 255u ? 255u : v;
    };
    uint32_t r = channel((packed >> 16) & 0xFF, I * rgb[0]);
    uint32_t g = channel((packed >> 8) & 0xFF, I * rgb[1]);
    uint32_t b = channel(packed & 0xFF, I * rgb[2]);
    return (packed & 0xFF000000u) | (r << 16) | (g << 8) | b;
}

class ModelLighting {
public:
    static void SetSource(const ModelLightingSource& source);
    static void ResetSource();
    static bool HasLights();
    static int LightsInRange(ModelLight* out, int capacity, const float point[3], float margin);
    static void SampleGrid(const float point[3], float out[4]);
    static bool LineBlocked(void* owner, const float from[2], const float to[2]);

    // The contribution 0..1 of a point light at a vertex (position p, normal n, not renormalised):
    // clamp((R - d) / R x max(2 N.D / d, 0), 0, 1). A light without a positive radius, or a vertex
    // closer than 1e-6 to it, gets 0.
    static float PointFalloff(const ModelLight& light, const float p[3], const float n[3]);
    // A spot: nothing beyond a quarter of its length along the axis, else the cone times the point
    // falloff; a spot of length <= 0 lights the half space behind it without a cone.
    static float SpotFalloff(const ModelLight& light, const float p[3], const float n[3]);
    // A directional light: max(-(N . direction), 0).
    static float DirectionalFalloff(const ModelLight& light, const float n[3]);
};
