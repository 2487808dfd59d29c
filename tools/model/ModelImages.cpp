// Encoding through mem://: the engine's writers take a file handle, the bytes are read back.
#include "ModelImages.h"

#include <string.h>

#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "graphics/ImageLoaders.h"
#include "renderer_vulkan/RendererRecords.h"

namespace vqmodel {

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
    bitmap.pixels = const_cast<uint8_t*>(pixels.data());
    if (alpha) bitmap.flags |= VQ_BITMAP_FLAG_ALPHA;
    const std::string path = "mem://vqmodel-image." + extension;
    if (!WriteImageFile(path.c_str(), &bitmap, 95)) return false;
    vq_file_t* file = VQ_FileSystem_OpenFile(path.c_str(), "rb");
    if (!file) return false;
    bytes->clear();
    uint8_t buffer[65536];
    uint32_t n;
    while ((n = VQ_FileSystem_ReadFile(buffer, sizeof buffer, file)) > 0)
        bytes->insert(bytes->end(), buffer, buffer + n);
    VQ_FileSystem_CloseFile(file);
    VQ_FileSystem_DeleteFile(path.c_str());
    return !bytes->empty();
}

}  // namespace vqmodel
