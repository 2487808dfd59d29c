// A rasterised font written as the engine's generation source: a font database "<name>.mft.xml"
// and the glyph strip "<name>.png" it names, so the engine can make the font from it.
#pragma once

#include <string>

#include "graphics/Fonts.h"

// The part of a glyph image with any alpha (all zero for an image without any).
struct VQT_InkBox {
    int32_t left, top, width, height;
};
VQT_InkBox VQT_GlyphInkBox(const vq_bitmap_t& bitmap);

// Writes both files into the virtual folder `folder` (for example "user://fonts"). Only codes 32
// to 255 fit a database; others are left out with a note on stderr. Generation gives back the
// advances and each image's ink box with its y offset (the strip holds no empty edges); x offsets,
// kerning and font metrics are the generator's own. False with a message in `error` when a file
// cannot be written.
bool VQT_WriteFontSource(const vq_font_t* font, const std::string& folder, const std::string& name, std::string* error);
