// Helpers of the sequence and KTX tests: bitmap records with frames and an atlas, hand-made
// BMS and KTX files.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "renderer_vulkan/RendererRecords.h"

typedef std::vector<uint8_t> Bytes;

// A bitmap of `frames` frames of atlas_width x atlas_height each over one RGBA atlas (alpha
// set); frame 1 repeats frame 0 and frame 2 repeats frame 1 (their own UVs are wrong on purpose).
class SequenceRecord {
public:
    SequenceRecord(int frames, int atlas_width, int atlas_height);
    ~SequenceRecord();
    vq_bitmap_t* Get() { return &bitmap_; }

private:
    vq_bitmap_t bitmap_ = {};
};

// Frees what a BMS read left in a bare record (atlas, frame list).
void FreeSequenceRecord(vq_bitmap_t* record);

// A BMS file of `frames` frame infos (1 x 1, 12.5 frames a second, the whole atlas, index i)
// and an RLE atlas of the given runs (count, pixel).
Bytes RleBms(uint32_t width, uint32_t height, const std::vector<std::pair<int, const uint8_t*>>& runs,
             uint32_t frames = 1);

// "<prefix><four digits>.<extension>".
std::string FrameFile(const std::string& prefix, int number, const char* extension);

// A KTX 1 file: the header fields from endianness on (13 values), key/value bytes, then per
// level its imageSize and `level_bytes(level)` bytes of data (level i filled with i + 1).
struct KtxFields {
    uint32_t endianness = 0x04030201;
    uint32_t gl_type = 0, gl_type_size = 1, gl_format = 0;
    uint32_t internal_format = 0x83F3, base_internal_format = 0x1908;
    uint32_t width = 256, height = 128, depth = 0;
    uint32_t array_elements = 0, faces = 1, levels = 9;
    uint32_t key_value_bytes = 0;
};
Bytes MakeKtx(const KtxFields& fields, uint32_t block_bytes, uint32_t stored_levels, bool swap_bytes = false);
// The level size of level i of w x h with the block size (blocks of 4 x 4, at least one).
uint32_t KtxLevelSize(uint32_t width, uint32_t height, uint32_t level, uint32_t block_bytes);
// zlib-compressed bytes.
Bytes Deflate(const Bytes& bytes);
