/*
 * Builds test input by hand, so that its bytes and fields are known without asking the engine's
 * own writers. SequenceRecord makes a bitmap for the BMS writer to save, and FreeSequenceRecord
 * releases it as well as records filled by a read, so both kinds need matching allocators. The BMS
 * and KTX builders append their numbers through PutU32, low byte first, and accept contents that
 * do not add up, which lets tests make damaged files.
 */
#include "SequenceTestSupport.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <zlib.h>

#include "core/CoreServices.h"

SequenceRecord::SequenceRecord(int frames, int atlas_width, int atlas_height) {
    vq_bitmap_t* atlas = new vq_bitmap_t();
    atlas->width = atlas->pixel_width = atlas_width;
    atlas->height = atlas->pixel_height = atlas_height;
    atlas->flags = VQ_BITMAP_FLAG_ALPHA;
    atlas->pixels = (uint8_t*)VQ_AllocateMemory((uint32_t)(atlas_width * atlas_height * 4));
    // A running pattern (1, 8, 15, 22 for the first pixel) instead of one colour, so that shifted
    // pixels or swapped channels show up in a comparison.
    for (int i = 0; i < atlas_width * atlas_height * 4; i++) atlas->pixels[i] = (uint8_t)(i * 7 + 1);
    bitmap_.packed = atlas;
    bitmap_.frame_count = frames;
    bitmap_.frames = new vq_bitmap_t[frames]();
    for (int i = 0; i < frames; i++) {
        vq_bitmap_t* frame = &bitmap_.frames[i];
        frame->width = frame->pixel_width = atlas_width;
        frame->height = frame->pixel_height = atlas_height;
        frame->frame_index = i;
        frame->frames_per_second = 12.5f;
        frame->u_min = i == 0 ? 0.125f : 0.5f;
        frame->v_min = i == 0 ? 0.25f : 0.5f;
        frame->u_max = i == 0 ? 0.75f : 0.5f;
        frame->v_max = i == 0 ? 0.875f : 0.5f;
        // Frame 2 links to frame 1 and not to frame 0, which gives a chain of two steps. Frames
        // from 3 on are not linked.
        if (i > 0 && i < 3) frame->duplicate_of = &bitmap_.frames[i - 1];
    }
}

SequenceRecord::~SequenceRecord() { FreeSequenceRecord(&bitmap_); }

// The frame list is released, but not any pixels its frames may point to. The fields are reset, so
// a second call finds nothing left to free and the record can be read into again.
void FreeSequenceRecord(vq_bitmap_t* record) {
    if (vq_bitmap_t* atlas = record->packed) {
        VQ_FreeMemory(atlas->pixels);
        free(atlas->name);
        free(atlas->source_path);
        delete atlas;
    }
    record->packed = nullptr;
    delete[] record->frames;
    record->frames = nullptr;
    record->frame_count = 0;
}

static void PutU32(Bytes* out, uint32_t v) {
    for (int i = 0; i < 4; i++) out->push_back((uint8_t)(v >> (8 * i)));
}

Bytes RleBms(uint32_t width, uint32_t height, const std::vector<std::pair<int, const uint8_t*>>& runs,
             uint32_t frames) {
    // Made from the header at once: gcc 12 misreads an insert into the empty vector as an overflow.
    const char header[] = "VQ_Bm_Seq_v1";
    // 13 takes the NUL along with the twelve characters, as it is part of the signature.
    Bytes out(header, header + 13);
    PutU32(&out, frames);
    out.insert(out.end(), {'R', 'G', 'B', 'A', 'A', 'T', 'L', 'A', 'S', 0, 0, 0, 0, 0, 0, 0});
    for (uint32_t i = 0; i < frames; i++) {
        const float info[] = {12.5f, 0, 0, 1, 1};  // rate, then the whole atlas
        PutU32(&out, 1), PutU32(&out, 1), PutU32(&out, i);
        for (float value : info) {
            uint32_t bits;
            memcpy(&bits, &value, 4);
            PutU32(&out, bits);
        }
    }
    out.insert(out.end(), {'R', 'L', 'E', 0});
    PutU32(&out, width);
    PutU32(&out, height);
    for (const auto& run : runs) {
        // The count is a single byte, so a run covers at most 255 pixels. The sum is not compared
        // with width x height.
        out.push_back((uint8_t)run.first);
        out.insert(out.end(), run.second, run.second + 4);
    }
    return out;
}

std::string FrameFile(const std::string& prefix, int number, const char* extension) {
    char digits[16];
    snprintf(digits, sizeof digits, "%.4d", number);
    return prefix + digits + "." + extension;
}

// Sizes round up to whole blocks. At 256 x 128, level 0 has 64 x 32 blocks; at level 8 the height
// has shifted down to 0 and still counts as one block.
uint32_t KtxLevelSize(uint32_t width, uint32_t height, uint32_t level, uint32_t block_bytes) {
    uint32_t w = width >> level, h = height >> level;
    uint32_t across = w ? (w + 3) / 4 : 1, down = h ? (h + 3) / 4 : 1;
    return across * down * block_bytes;
}

Bytes MakeKtx(const KtxFields& f, uint32_t block_bytes, uint32_t stored_levels, bool swap_bytes) {
    static const uint8_t identifier[12] = {0xAB, 0x4B, 0x54, 0x58, 0x20, 0x31, 0x31, 0xBB, 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes out(identifier, identifier + 12);
    auto put = [&](uint32_t v) {
        // Swaps the header words and the level sizes alike; the identifier, the key/value bytes
        // and the level data stay as they are.
        if (swap_bytes) v = __builtin_bswap32(v);
        PutU32(&out, v);
    };
    for (uint32_t v : {f.endianness, f.gl_type, f.gl_type_size, f.gl_format, f.internal_format, f.base_internal_format,
                       f.width, f.height, f.depth, f.array_elements, f.faces, f.levels, f.key_value_bytes})
        put(v);
    out.insert(out.end(), f.key_value_bytes, 0x55);
    // `stored_levels` is separate from the header's `levels`, so a file can hold fewer levels than
    // it announces.
    for (uint32_t i = 0; i < stored_levels; i++) {
        uint32_t size = KtxLevelSize(f.width, f.height, i, block_bytes);
        put(size);
        out.insert(out.end(), size, (uint8_t)(i + 1));
    }
    return out;
}

Bytes Deflate(const Bytes& bytes) {
    // compressBound gives the largest possible result. compress then sets `size` to the length
    // really used, and the buffer is cut to it.
    uLongf size = compressBound(bytes.size());
    Bytes out(size);
    compress(out.data(), &size, bytes.data(), bytes.size());
    out.resize(size);
    return out;
}
