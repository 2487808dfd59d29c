// Fonts made in memory for the font and text tests.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "graphics/Fonts.h"

// A font (not in the table) with the given codes, each advancing `advance` with an image of
// advance x height pixels (white, full alpha) unless `images` is false.
vq_font_t* MakeMemoryFont(const std::vector<uint32_t>& codes, int16_t advance, int32_t height = 16, bool images = true);
void FreeMemoryFont(vq_font_t* font);
// Writes bytes to a host file.
void WriteHostFile(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadHostFile(const std::string& path);
