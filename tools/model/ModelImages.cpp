// Encoding through mem://: the engine's writers take a file handle, the bytes are read back.
#include "ModelImages.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ModelTool.h"

#include "core/CoreServices.h"
#include "core/Log.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "graphics/BitmapLoader.h"
#include "graphics/ImageLoaders.h"
#include "renderer_vulkan/RendererRecords.h"

namespace vqmodel {

namespace {

// The whole of a virtual file.
bool ReadBack(const std::string& path, std::vector<uint8_t>* bytes) {
    // When the file cannot be opened, the caller's vector keeps its old contents, because it is
    // cleared only after this check.
    vq_file_t* file = VQ_FileSystem_OpenFile(path.c_str(), "rb");
    if (!file) return false;
    bytes->clear();
    uint8_t buffer[65536];
    uint32_t n;
    // A read of 0 bytes ends the loop, so the size need not be known beforehand. A file of 150000
    // bytes can arrive as 65536, 65536 and 18928.
    while ((n = VQ_FileSystem_ReadFile(buffer, sizeof buffer, file)) > 0)
        bytes->insert(bytes->end(), buffer, buffer + n);
    VQ_FileSystem_CloseFile(file);
    return true;
}

}  // namespace

bool StartImageWriters() { return VQFileSystem::Initialize(".") != 0; }

void StopImageWriters() { VQFileSystem::Shutdown(); }

bool EncodeImage(const std::string& extension, const std::vector<uint8_t>& pixels, int width, int height, bool alpha,
                 std::vector<uint8_t>* bytes) {
    vq_bitmap_t bitmap;
    memset(&bitmap, 0, sizeof bitmap);
    bitmap.width = bitmap.pixel_width = width;
    bitmap.height = bitmap.pixel_height = height;
    bitmap.depth = 1;
    bitmap.format = VQ_TEXTURE_FORMAT_RGBA8;
    bitmap.type = VQ_TEXTURE_TYPE_2D;
    bitmap.mip_levels = 1;
    // The bitmap only borrows the vector's memory; the cast is there because its pixel pointer is
    // not const.
    bitmap.pixels = const_cast<uint8_t*>(pixels.data());
    if (alpha) bitmap.flags |= VQ_BITMAP_FLAG_ALPHA;
    const std::string path = "mem://vqmodel-image." + extension;
    if (!WriteImageFile(path.c_str(), &bitmap, 95)) return false;
    if (!ReadBack(path, bytes)) return false;
    VQ_FileSystem_DeleteFile(path.c_str());
    // An empty result counts as a failure even when each step before it succeeded.
    return !bytes->empty();
}

namespace {

bool CopyToMemory(const std::string& bytes, const std::string& path) {
    vq_file_t* file = VQ_FileSystem_OpenFile(path.c_str(), "wb");
    if (!file) return false;
    // A short write counts as failure, and the file is closed in either case.
    bool written = VQ_FileSystem_WriteFile(bytes.data(), (uint32_t)bytes.size(), file) == bytes.size();
    VQ_FileSystem_CloseFile(file);
    return written;
}

// The frames and the sequence file pass through mem://, where the generator reads and writes.
bool PackInMemory(const std::string& folder, const std::string& name, std::vector<uint8_t>* bms, std::string* error) {
    // Counting stops at the first number that is missing: with 0000, 0001 and 0003 on disk, two
    // frames are packed. The bound keeps the number within four digits.
    int frames = 0;
    for (; frames < 10000; ++frames) {
        char suffix[16];
        snprintf(suffix, sizeof suffix, "-%04d.png", frames);
        std::string bytes;
        if (!ReadFileBytes(folder + "/" + name + suffix, &bytes)) break;
        if (!CopyToMemory(bytes, "mem://" + name + suffix)) {
            *error = "cannot hold the frame " + name + suffix;
            return false;
        }
    }
    if (frames == 0) {
        *error = "no frames " + folder + "/" + name + "-0000.png, ...";
        return false;
    }
    const std::string path = "mem://" + name + ".bms";
    vq_bitmap_t record;
    memset(&record, 0, sizeof record);
    record.name = strdup(path.c_str());
    bool packed = false;
    {
        // The inner block ends the loader's life before the record's pixels are freed below.
        BitmapLoader loader(&record);
        packed = loader.GenerateBms();
    }
    // The pixels the loader kept for packing (the frames' and the atlas's) are ours to free; then the
    // frames, the atlas and the record's name.
    if (record.packed) {
        VQ_FreeMemory(record.packed->pixels);
        // Cleared so that FreeBitmapFrames below does not meet a pointer that is already freed.
        record.packed->pixels = nullptr;
    }
    for (int32_t i = 0; record.frames && i < record.frame_count; ++i) {
        VQ_FreeMemory(record.frames[i].pixels);
        record.frames[i].pixels = nullptr;
    }
    FreeBitmapFrames(&record, true);
    if (packed) packed = ReadBack(path, bms);
    if (!packed) *error = "cannot pack the frames of " + folder + "/" + name;
    return packed;
}

}  // namespace

bool PackSequence(const std::string& folder, const std::string& name, std::string* error) {
    // The engine's warnings about the frames go to stderr with the tool's own message.
    VQI_HoldEarlyReports();
    std::vector<uint8_t> bms;
    bool packed = StartImageWriters() && PackInMemory(folder, name, &bms, error);
    StopImageWriters();
    VQI_ReleaseEarlyReportsToStderr();
    if (packed && !WriteFileAtomic(folder + "/" + name + ".bms", bms.data(), bms.size())) {
        *error = "cannot write " + folder + "/" + name + ".bms";
        packed = false;
    }
    return packed;
}

}  // namespace vqmodel
