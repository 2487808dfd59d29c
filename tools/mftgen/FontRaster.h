// FreeType rasterising of one face at one pixel size into a font record's glyph table: white
// pixels with coverage in alpha (or a signed distance field), metrics from the face, kerning
// from the face's kerning table.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "graphics/Fonts.h"

struct vq_raster_options_t {
    std::string face_path;
    int32_t size_px = 16;
    std::vector<uint32_t> codes;  // empty: 32..255
    bool utf8 = false;            // the font's texts are UTF-8 (codes above 255 need it)
    bool sdf = false;
    int32_t spread = 8;       // distance-field spread in pixels
    float smoothing = 0.25f;  // distance-field smoothing
};

// Fills `font` (zeroed by the caller) with a new glyph table and metrics. False with a message
// in `error` when the face cannot be opened or rendered.
bool VQT_RasterizeFont(const vq_raster_options_t& options, vq_font_t* font, std::string* error);

// Code points of a UTF-8 text, in order, without repeats.
std::vector<uint32_t> VQT_CodesFromUtf8(const char* text);
