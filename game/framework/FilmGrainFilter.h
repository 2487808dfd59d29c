#pragma once
// The full-screen film grain the program draws over every frame: a vignette ("edges") and a
// tiled grey noise whose placement and rotation follow a seed that changes every 0.1 s of UI time.
// The seed comes from the filter's own generator, seeded once from the gameplay generator, so
// drawing never moves the gameplay generator (a fixed --seed repeats a run). Main thread only.
#include <cstdint>

#include "core/MersenneTwister.h"

struct vq_bitmap_t;

class FilmGrainFilter {
public:
    vq_bitmap_t* noise_bitmap = nullptr;
    vq_bitmap_t* edges_bitmap = nullptr;
    int64_t seed = 0;
    int32_t noise_blend_mode = 4;  // SUBTRACTIVE
    float noise_amount = 0.015f;
    float noise_scale = 1.25f;
    float noise_colour[3] = {1, 1, 1};
    int32_t edges_blend_mode = 4;
    float edges_amount = 0.03f;
    float edges_colour[4] = {1, 1, 1, 1};

    // The initial values; loads "filters/filter-noise.png" and "filters/filter-edges.png" (cache
    // mode 4); the seed and the filter's generator from one rand().
    void Init();
    // A new seed from the filter's generator (31 bits, as rand() gives them); the noise blend
    // mode 7 (MULTIPLY_ADD) for the hard grain, else 4 (SUBTRACTIVE).
    void Reseed(bool hard);
    // Both layers over the screen area (x, y, width, height) with the UI scale. A missing bitmap
    // leaves its layer out.
    void Draw(float x, float y, float width, float height, float ui_scale);

    // The noise layer's placement of a seed: offsets in tiles, and the rotation (0 or -pi/2).
    static void NoiseOffsets(int64_t seed, float* ox, float* oy);
    static float NoiseRotation(int64_t seed);
    // The edges colour packed 0xAARRGGBB.
    uint32_t EdgesColour() const;

    // The program's one filter.
    static FilmGrainFilter& Get();

private:
    MersenneTwister generator_;
};
