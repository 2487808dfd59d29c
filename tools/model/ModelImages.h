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

// Packs the numbered frames NAME-0000.png, NAME-0001.png, ... of a host folder into NAME.bms
// beside them, by the engine's own road for a missing sequence file (find the frames, store
// repeated ones once, pack one atlas, write). false with a message when nothing was written.
bool PackSequence(const std::string& folder, const std::string& name, std::string* error);

}  // namespace vqmodel
