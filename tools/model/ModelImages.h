#pragma once
// Image files through the engine's own writers (PNG, JPEG by extension), encoded in memory.
#include <stdint.h>

#include <string>
#include <vector>

namespace vqmodel {

// Sets up the file systems the writers need (mem://); call once before EncodeImage.
bool StartImageWriters();
void StopImageWriters();
// RGBA pixels, rows from the top, encoded in the format of the extension ("png", "jpg"); alpha
// false writes colour only. false when the writer fails.
bool EncodeImage(const std::string& extension, const std::vector<uint8_t>& pixels, int width, int height, bool alpha,
                 std::vector<uint8_t>* bytes);

}  // namespace vqmodel
