// Fonts generated from a font database and a glyph strip image when no readable .mft exists.
#pragma once

#include "graphics/Fonts.h"

// Fills the font's glyph table and metrics from "<font name>.xml" (scale 1 from the loader).
// On failure the font keeps the glyphs it had; the reason is logged.
bool VQI_GenerateFontFromSource(vq_font_t* font, float scale);
// Writes the generated font as .mft beside its database (the first search path holding it).
bool VQG_SaveGeneratedFont(vq_font_t* font);
