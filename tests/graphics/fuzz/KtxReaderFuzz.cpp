// KTX files from memory and, deflated, from an unmarked file (the signature retry through
// inflate): every input fails or gives levels that lie inside the data size, and both level
// reads stay inside their guarded buffers.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <zlib.h>

#include <memory>
#include <string>
#include <vector>

#include "core/EngineFlags.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "graphics/ImageLoaders.h"
#include "renderer_vulkan/RendererRecords.h"

namespace {

std::string g_folder;

// Called after a successful open. places picks the read under test: one ReadMipData call for all
// the data, or ReadMipLevels with a place for each level. Any broken rule ends in abort(), which
// the fuzzer reports as a crash with its input.
void Check(ImageLoaderImplementation* loader, bool places) {
    const uint64_t total = loader->GetDataSize();
    const uint32_t levels = loader->GetMipLevelCount();
    // The upper bound also keeps list[] below in range, since it holds VQ_IMAGE_MAX_MIP_LEVELS
    // places.
    if (total == 0 || levels < 1 || levels > VQ_IMAGE_MAX_MIP_LEVELS) abort();
    for (uint32_t i = 0; i < levels; i++) {
        uint64_t offset;
        uint32_t size, pitch;
        loader->GetMipLevel(i, &offset, &size, &pitch);
        if (offset + size > total || size == 0 || pitch == 0) abort();
    }
    // Larger images have only their level table checked, so a short input that claims a huge size
    // costs no allocation here.
    if (total > (4u << 20)) return;
    const size_t guard = 64;
    // The data lies between two bands of 64 bytes filled with 0xA5. With total 100 the buffer has
    // 228 bytes, the data takes 64 to 163 and the second band starts at 164.
    std::vector<uint8_t> buffer(total + 2 * guard, 0xA5);
    if (!places) {
        loader->ReadMipData(buffer.data() + guard, total);
    } else {
        vq_image_level_place_t list[VQ_IMAGE_MAX_MIP_LEVELS] = {};
        for (uint32_t i = 0; i < levels; i++) {
            uint32_t size, pitch;
            loader->GetMipLevel(i, &list[i].offset, &size, &pitch);
            list[i].row_pitch = pitch;
        }
        loader->ReadMipLevels(buffer.data() + guard, total, list, levels);
    }
    for (size_t i = 0; i < guard; i++)
        if (buffer[i] != 0xA5 || buffer[guard + total + i] != 0xA5) abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    VQI_SetVerbosity(3);
    // mkdtemp writes the folder's name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/vq-fuzz-ktx-XXXXXX";
    if (!mkdtemp(pattern)) abort();
    g_folder = pattern;
    VQFileSystem::Initialize(g_folder.c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    // The low bit of the last byte picks the read for the memory pass, and the file pass takes the
    // other one, so an input that opens both ways goes through both reads.
    bool places = size > 0 && (data[size - 1] & 1);
    {
        std::unique_ptr<ImageLoaderImplementation> loader(VQG_NewKtxLoader());
        vq_bitmap_t target = {};
        if (loader->OpenMemory(data, size, &target)) Check(loader.get(), places);
    }
    // packed_size goes into compress2 as the room in the buffer and comes back as the length
    // written, which is what fwrite must use.
    uLongf packed_size = compressBound(size);
    std::vector<uint8_t> packed(packed_size);
    if (compress2(packed.data(), &packed_size, data, size, 1) != Z_OK) return 0;
    std::string path = g_folder + "/in.ktx";
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return 0;
    fwrite(packed.data(), 1, packed_size, f);
    fclose(f);
    vq_file_t* file = VQ_FileSystem_OpenFile("res://in.ktx", "rb");
    if (!file) return 0;
    {
        std::unique_ptr<ImageLoaderImplementation> loader(VQG_NewKtxLoader());
        vq_bitmap_t target = {};
        if (loader->Open(file, &target)) Check(loader.get(), !places);
    }
    VQ_FileSystem_CloseFile(file);
    return 0;
}
