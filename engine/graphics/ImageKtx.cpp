// KTX 1 block-compressed 2D textures, the renderer's native format: the header gives format,
// size and levels; level data goes to the renderer's staging memory as it is, never decoded.
#include <stdio.h>
#include <string.h>

#include "core/Log.h"
#include "graphics/ImageLoaders.h"

namespace {

// CheckSignature compares all 12 bytes, so a file whose 0x0D 0x0A pair was rewritten by a
// text-mode copy is rejected as well.
const uint8_t kIdentifier[12] = {0xAB, 0x4B, 0x54, 0x58, 0x20, 0x31, 0x31, 0xBB, 0x0D, 0x0A, 0x1A, 0x0A};

// Filled by one raw read straight after the identifier, so the order and width of the fields must
// match the file: thirteen 32-bit values with no padding. They are in the file's byte order and
// mean nothing until endianness has been checked.
struct KtxHeader {
    uint32_t endianness;
    uint32_t gl_type;
    uint32_t gl_type_size;
    uint32_t gl_format;
    uint32_t gl_internal_format;
    uint32_t gl_base_internal_format;
    uint32_t pixel_width;
    uint32_t pixel_height;
    uint32_t pixel_depth;
    uint32_t array_elements;
    uint32_t faces;
    uint32_t mip_levels;
    uint32_t key_value_bytes;
};
// ReadHeader reads sizeof header_ bytes, so any padding or extra field would shift every read that
// follows.
static_assert(sizeof(KtxHeader) == 52, "KTX header fields");

// Computed by ReadHeader, not read from the file. The offset is where the level starts when levels
// are packed without gaps, and row_pitch is the bytes in one row of 4x4 blocks, not one row of
// pixels.
struct KtxLevel {
    uint64_t offset;
    uint32_t size;
    uint32_t row_pitch;
};

// Calls must come in order: Open or OpenMemory checks the file and fills levels_, then either
// ReadMipData or ReadMipLevels consumes the level data. The source only moves forward, so a second
// read of the levels needs a new Open.
class ImageLoaderKtx : public ImageLoaderImplementation {
public:
    bool Open(vq_file_t* file, vq_bitmap_t*) override { return VQG_OpenImageFileSource(this, file) && ReadHeader(); }
    bool OpenMemory(const void* data, uint64_t size, vq_bitmap_t*) override {
        return VQG_OpenImageMemorySource(this, data, size) && ReadHeader();
    }
    bool ReadMipData(void* buffer, uint64_t size) override;
    bool ReadMipLevels(void* buffer, uint64_t size, const vq_image_level_place_t* places, uint32_t count) override;
    void GetSize(uint32_t* width, uint32_t* height) override {
        *width = header_.pixel_width;
        *height = header_.pixel_height;
    }
    int32_t GetFormat() override { return format_; }
    uint64_t GetDataSize() override { return total_; }
    uint32_t GetMipLevelCount() override { return header_.mip_levels; }
    void GetMipLevel(uint32_t level, uint64_t* offset, uint32_t* size, uint32_t* row_pitch) override {
        // The second test keeps the index inside levels_ even when a rejected header left a larger
        // count in header_. An unknown level reports zeros.
        bool known = level < header_.mip_levels && level < VQ_IMAGE_MAX_MIP_LEVELS;
        *offset = known ? levels_[level].offset : 0;
        *size = known ? levels_[level].size : 0;
        *row_pitch = known ? levels_[level].row_pitch : 0;
    }
    bool HasAlpha() override { return format_ == VQ_IMAGE_FORMAT_BC3_RGBA || format_ == VQ_IMAGE_FORMAT_ETC2_RGBA8; }
    bool CheckSignature(bool retry) override;

private:
    // Always returns false, so a check can report its error and leave in one statement.
    bool Fail(const char* text) {
        VQ_Popup(2, "ImageLoaderKtx: %s - '%s'.", text, source_ ? source_->GetName() : "");
        return false;
    }
    bool ReadHeader();
    // Reads a level's imageSize and checks it against the level's computed size.
    bool ReadLevelSize(uint32_t level);

    uint64_t total_ = 0;
    KtxHeader header_ = {};
    KtxLevel levels_[VQ_IMAGE_MAX_MIP_LEVELS] = {};
    int32_t format_ = 0;
};

// Consumes the first 12 bytes, which leaves the source at the header for ReadHeader. A source
// shorter than that is reported at once, even when a retry is still to come.
bool ImageLoaderKtx::CheckSignature(bool retry) {
    uint8_t identifier[12];
    if (source_->Read(identifier, 12) != 12) return Fail("failed to read signature");
    if (memcmp(identifier, kIdentifier, 12) == 0) return true;
    // A plain file that fails is tried again as a zlib stream; only then is it an error.
    if (!retry) Fail("signature is invalid");
    return false;
}

// Accepts only a single 2D block-compressed texture, then skips the key/value data and builds the
// level table. On success the source stands at the first level's size field, where both read
// methods begin.
bool ImageLoaderKtx::ReadHeader() {
    if (source_->Read(&header_, sizeof header_) != sizeof header_) return Fail("failed to read header");
    // KTX uses 0 to ask the loader to generate the smaller levels; here it means that just the one
    // stored level is loaded. Zero reads the same in either byte order, so this may precede the
    // endianness check.
    if (header_.mip_levels == 0) header_.mip_levels = 1;
    // A file written in the opposite byte order reads as 0x01020304 here. It is refused because
    // none of the fields are swapped.
    if (header_.endianness != 0x04030201u) return Fail("file endianness differs from the system endianness");
    if (header_.gl_type != 0 || header_.gl_type_size != 1 || header_.gl_format != 0)
        return Fail("non-compressed image types are not supported");
    if (header_.pixel_height == 0 || header_.pixel_depth != 0) return Fail("non-2D textures are not supported");
    if (header_.array_elements != 0) return Fail("array textures are not supported");
    if (header_.faces != 1) return Fail("cube textures are not supported");
    uint32_t block_bytes = 0;
    // Besides the renderer's format, each case sets the bytes of one 4x4 block, on which all the
    // level sizes below depend.
    switch (header_.gl_internal_format) {
        case 0x83F0:
            format_ = VQ_IMAGE_FORMAT_BC1_RGB, block_bytes = 8;
            break;
        case 0x83F3:
            format_ = VQ_IMAGE_FORMAT_BC3_RGBA, block_bytes = 16;
            break;
        case 0x9274:
            format_ = VQ_IMAGE_FORMAT_ETC2_RGB8, block_bytes = 8;
            break;
        case 0x9278:
            format_ = VQ_IMAGE_FORMAT_ETC2_RGBA8, block_bytes = 16;
            break;
        default:
            format_ = 0;
            return Fail("image format is invalid");
    }
    const uint32_t width = header_.pixel_width, height = header_.pixel_height;
    if (width < 1 || width > VQ_IMAGE_MAX_SIDE || height > VQ_IMAGE_MAX_SIDE) return Fail("image size is invalid");
    // No more levels than the table holds, nor than the full chain of the largest side.
    uint32_t chain = 1;
    // For 1024x256 the larger side halves ten times before it reaches 1, so chain is 11 and a
    // header asking for 12 levels is refused.
    for (uint32_t side = width > height ? width : height; side > 1; side >>= 1) chain++;
    if (header_.mip_levels > VQ_IMAGE_MAX_MIP_LEVELS || header_.mip_levels > chain)
        return Fail("mip level count is invalid");
    // A compressed source reports UINT64_MAX remaining, so this test can't fail for it. A skip
    // past its end just stops there, and reading the first level's size then fails.
    if (header_.key_value_bytes > source_->Remaining()) return Fail("key/value data size is invalid");
    source_->Skip(header_.key_value_bytes);

    total_ = 0;
    for (uint32_t i = 0; i < header_.mip_levels; i++) {
        uint32_t w = width >> i, h = height >> i;
        // Sides round up to whole blocks, and a side shifted down to 0 still takes one. With
        // 8-byte blocks, 10x6 gives 3x2 blocks (48 bytes at 0), 5x3 gives 2x1 (16 at 48), 2x1
        // gives 1x1 (8 at 64), and 1x0 gives 1x1 (8 at 72), 80 bytes in total.
        uint32_t across = w ? (w + 3) / 4 : 1, down = h ? (h + 3) / 4 : 1;
        levels_[i].offset = total_;
        levels_[i].row_pitch = across * block_bytes;
        // Fits 32 bits: the largest level is 4096 x 4096 blocks of 16 bytes, which is 2^28.
        levels_[i].size = levels_[i].row_pitch * down;
        total_ += levels_[i].size;
    }
    return total_ != 0;
}

// Must be called once per level, just before its data, because the size field sits between the
// levels. Sizes are multiples of 8, so there is no alignment padding to skip after a level.
bool ImageLoaderKtx::ReadLevelSize(uint32_t level) {
    uint32_t image_size = 0;
    if (source_->Read(&image_size, 4) != 4) return Fail("failed to read image mip level data size");
    if (image_size != levels_[level].size) return Fail("image mip level data size is invalid");
    return true;
}

// Packs the levels at the offsets from ReadHeader, leaving out the size fields between them. The
// one check against total_ covers every write in the loop. A failure partway leaves the earlier
// levels in the buffer.
bool ImageLoaderKtx::ReadMipData(void* buffer, uint64_t size) {
    if (!buffer || size < total_) return Fail("image data buffer is not large enough");
    for (uint32_t i = 0; i < header_.mip_levels; i++) {
        if (!ReadLevelSize(i)) return false;
        if (source_->Read((uint8_t*)buffer + levels_[i].offset, levels_[i].size) != levels_[i].size)
            return Fail("failed to read image mip level data");
    }
    return true;
}

// Like ReadMipData, but each level goes where the caller's places say, with the caller's distance
// between rows. The places must cover all levels of the file; extra entries are ignored.
bool ImageLoaderKtx::ReadMipLevels(void* buffer, uint64_t size, const vq_image_level_place_t* places, uint32_t count) {
    if (!buffer || size < total_) return Fail("image data buffer is not large enough");
    if (!places || count < header_.mip_levels) return Fail("mip level info count is less than image mip level count");
    for (uint32_t i = 0; i < header_.mip_levels; i++) {
        if (!ReadLevelSize(i)) return false;
        uint32_t h = header_.pixel_height >> i;
        // Counts rows of blocks with the same rounding as ReadHeader, so rows times pitch equals
        // the level's size and the loop consumes exactly one level.
        uint32_t rows = h ? (h + 3) / 4 : 1;
        // The last row needs only its own bytes, not a full stride: 2 rows of 24 bytes placed 256
        // apart need 256 + 24 = 280 bytes after the offset.
        const uint32_t pitch = levels_[i].row_pitch;
        // Every row must land inside the caller's buffer.
        if (places[i].offset > size || (uint64_t)(rows - 1) * places[i].row_pitch + pitch > size - places[i].offset)
            return Fail("image data buffer is not large enough");
        // The file's rows are tightly packed while the caller's may be further apart, so each is
        // read by itself. Bytes between the end of a row and the next are left untouched.
        for (uint32_t j = 0; j < rows; j++) {
            uint8_t* row = (uint8_t*)buffer + places[i].offset + (uint64_t)j * places[i].row_pitch;
            if (source_->Read(row, pitch) != pitch) return Fail("failed to read image mip level row");
        }
    }
    return true;
}

}  // namespace

ImageLoaderImplementation* VQG_NewKtxLoader() { return new ImageLoaderKtx(); }
