// One image format from memory, and the same bytes as a zlib stream through the compressed file
// source: every input either fails or decodes exactly pixel_width x pixel_height x 4 bytes (the
// buffer is guarded at both ends). VQ_FUZZ_EXTENSION names the format.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "core/EngineFlags.h"
#include "core/Log.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "graphics/ImageLoaders.h"
#include "renderer_vulkan/RendererRecords.h"

namespace {

std::string g_folder;

const char* Extension() { return strcmp(VQ_FUZZ_EXTENSION, "jpeg") == 0 ? "jpg" : VQ_FUZZ_EXTENSION; }

void Check(ImageHolder* holder, const vq_bitmap_t& target) {
    const uint32_t w = (uint32_t)target.pixel_width, h = (uint32_t)target.pixel_height;
    if (!VQG_ImageSizeValid(w, h)) abort();  // an opened loader has a valid size
    const size_t bytes = (size_t)w * h * 4, guard = 64;
    std::vector<uint8_t> buffer(bytes + 2 * guard, 0xA5);
    std::vector<uint8_t*> rows(h);
    for (uint32_t y = 0; y < h; y++) rows[y] = buffer.data() + guard + (size_t)y * w * 4;
    vq_image_read_target_t read = {rows.data(), w * 4};
    holder->loader->ReadPixels(&read, 1);
    for (size_t i = 0; i < guard; i++)
        if (buffer[i] != 0xA5 || buffer[guard + bytes + i] != 0xA5) abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    VQI_SetVerbosity(3);  // the messages themselves are not the point here
    char pattern[] = "/tmp/vq-fuzz-image-XXXXXX";
    if (!mkdtemp(pattern)) abort();
    g_folder = pattern;
    VQFileSystem::Initialize(g_folder.c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    {
        ImageHolder holder;
        vq_bitmap_t target = {};
        if (CreateImageLoader(&holder, "MEMORY", Extension(), data, size, &target)) Check(&holder, target);
    }
    // The same bytes deflated, read as an archive entry stored as a zlib stream.
    uLongf packed_size = compressBound(size);
    std::vector<uint8_t> packed(packed_size);
    if (compress2(packed.data(), &packed_size, data, size, 1) != Z_OK) return 0;
    std::string path = g_folder + "/in.z";
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return 0;
    fwrite(packed.data(), 1, packed_size, f);
    fclose(f);
    ImageHolder holder;
    holder.file = VQ_FileSystem_OpenFile("res://in.z", "rb");
    if (!holder.file) return 0;
    holder.file->value |= 1;
    vq_bitmap_t target = {};
    if (CreateImageLoader(&holder, holder.file->path, Extension(), nullptr, 0, &target)) Check(&holder, target);
    return 0;
}
