// Truevision TGA: true-colour images, uncompressed (type 2) or run-length (type 10), 24 or 32
// bits, either row order. Written as type 2, 32 bits, top to bottom.
#include <stdlib.h>
#include <string.h>

#include "core/Log.h"
#include "filesystem/FileSystemService.h"
#include "graphics/ImageLoaders.h"
#include "renderer_vulkan/RendererRecords.h"

namespace {

// Puts the number together byte by byte, low byte first, so neither alignment nor the byte order
// of the host matters: the bytes 0x80, 0x02 give 0x80 + 0x200 = 640.
uint16_t Le16(const uint8_t* p) { return (uint16_t)(p[0] | (p[1] << 8)); }

// A load has a fixed order: one of the Open calls sets the source and parses the header into the
// fields, then ReadPixels goes on from the byte after the header. The source is only read
// forwards, so the pixels can be decoded once per open.
class ImageLoaderTga : public ImageLoaderImplementation {
public:
    bool Open(vq_file_t* file, vq_bitmap_t* target) override {
        return VQG_OpenImageFileSource(this, file) && ReadHeader();
    }
    bool OpenMemory(const void* data, uint64_t size, vq_bitmap_t* target) override {
        return VQG_OpenImageMemorySource(this, data, size) && ReadHeader();
    }
    void GetSize(uint32_t* width, uint32_t* height) override {
        *width = width_;
        *height = height_;
    }
    // Goes by the pixel depth alone; the alpha bit count in the descriptor is not consulted.
    bool HasAlpha() override { return depth_ == 32; }
    bool ReadPixels(const vq_image_read_target_t* target, int32_t byte_order) override;

private:
    void Report(const char* text) { VQ_Popup(2, "ImageLoaderTga: %s - '%s'.", text, source_->GetName()); }
    bool ReadHeader();
    bool DecodeRunLength(uint8_t* image, int32_t byte_order);
    // Turns a row number in file order into a target row, where row 0 is the top. In a bottom-up
    // image of height 4, file row 0 lands in rows[3] and file row 3 in rows[0].
    uint8_t* TargetRow(const vq_image_read_target_t* target, uint32_t file_row) const {
        return target->rows[top_down_ ? file_row : height_ - 1 - file_row];
    }

    uint8_t id_length_ = 0, colormap_type_ = 0, image_type_ = 0;
    uint16_t colormap_length_ = 0;
    uint8_t colormap_depth_ = 0;
    uint32_t width_ = 0, height_ = 0;
    uint8_t depth_ = 0, descriptor_ = 0;
    bool top_down_ = false;
};

bool ImageLoaderTga::ReadHeader() {
    uint8_t h[18];
    if (source_->Read(h, sizeof h) != sizeof h) {
        Report("failed to read header");
        return false;
    }
    id_length_ = h[0];
    colormap_type_ = h[1];
    image_type_ = h[2];
    colormap_length_ = Le16(h + 5);
    colormap_depth_ = h[7];
    width_ = Le16(h + 12);
    height_ = Le16(h + 14);
    depth_ = h[16];
    descriptor_ = h[17];
    // Bit 5 of the descriptor is set when the first stored row is the top one.
    top_down_ = (descriptor_ & 0x20) != 0;
    char text[96];
    // The decoders rely on this check and the next: the type is 2 or 10, and a pixel has 3 or 4
    // bytes, which is what fits the pixel buffer in DecodeRunLength.
    if (image_type_ != 2 && image_type_ != 10) {
        snprintf(text, sizeof text, "unsupported image type (%hu)", (unsigned short)image_type_);
        Report(text);
        return false;
    }
    if (depth_ != 24 && depth_ != 32) {
        snprintf(text, sizeof text, "unsupported pixel depth (%hhu)", depth_);
        Report(text);
        return false;
    }
    if (!VQG_ImageSizeValid(width_, height_)) {
        snprintf(text, sizeof text, "image size is invalid (%ux%u)", width_, height_);
        Report(text);
        return false;
    }
    return true;
}

// Bytes of the colour map that sits between the ID field and the pixels.
static uint64_t ColormapBytes(uint8_t type, uint16_t length, uint8_t depth) {
    // The entry depth is rounded up to whole bytes: 256 entries of 15 bits take 256 * 2 = 512
    // bytes.
    return type == 1 ? (uint64_t)length * ((depth + 7u) / 8u) : 0;
}

// Expands the packets into one block of four-byte pixels in file order. Row ends play no part, so
// a packet may run on into the next row. False means that the data ended early or that a packet
// went past the last pixel.
bool ImageLoaderTga::DecodeRunLength(uint8_t* image, int32_t byte_order) {
    const uint32_t bytes = depth_ / 8;
    const uint64_t total = (uint64_t)width_ * height_;
    uint8_t buffer[2048];
    uint32_t have = 0, at = 0;
    // Refills the buffer when at has caught up with have, so a pixel may straddle two reads. A
    // short read is accepted; a read of zero bytes ends the data.
    auto next = [&](uint8_t* out, uint32_t n) -> bool {
        for (uint32_t i = 0; i < n; i++) {
            if (at == have) {
                have = (uint32_t)source_->Read(buffer, sizeof buffer);
                at = 0;
                if (!have) return false;
            }
            out[i] = buffer[at++];
        }
        return true;
    };
    uint64_t done = 0;
    while (done < total) {
        uint8_t header;
        if (!next(&header, 1)) return false;
        // The low seven bits hold the count less one, the top bit marks a run: 0x83 repeats one
        // pixel 4 times, 0x03 is followed by 4 separate pixels.
        uint32_t count = (header & 0x7Fu) + 1;
        // Tested before the packet is stored, which keeps the writes below inside the image.
        if (count > total - done) return false;
        uint8_t pixel[4] = {0, 0, 0, 255};
        for (uint32_t i = 0; i < count; i++) {
            // A run reads its pixel once and repeats it; a raw packet reads one for each position.
            if (i == 0 || !(header & 0x80)) {
                if (!next(pixel, bytes)) return false;
                if (bytes == 3) pixel[3] = 255;
            }
            uint8_t* out = image + (done + i) * 4;
            // The file stores blue first; a nonzero byte_order puts red first.
            out[0] = byte_order ? pixel[2] : pixel[0];
            out[1] = pixel[1];
            out[2] = byte_order ? pixel[0] : pixel[2];
            out[3] = pixel[3];
        }
        done += count;
    }
    return true;
}

bool ImageLoaderTga::ReadPixels(const vq_image_read_target_t* target, int32_t byte_order) {
    source_->Skip(id_length_);
    // A colour map is not used by true-colour images, but its data precedes the pixels.
    source_->Skip(ColormapBytes(colormap_type_, colormap_length_, colormap_depth_));
    const size_t row_bytes = (size_t)width_ * 4;
    // These rows already have the target's four bytes per pixel, so they are read straight into it
    // and swapped in place.
    if (image_type_ == 2 && depth_ == 32) {
        for (uint32_t r = 0; r < height_; r++) {
            uint8_t* row = TargetRow(target, r);
            if (source_->Read(row, row_bytes) != row_bytes) {
                Report("failed to read image data row");
                return false;
            }
            if (byte_order)
                for (size_t x = 0; x < row_bytes; x += 4) {
                    uint8_t b = row[x];
                    row[x] = row[x + 2];
                    row[x + 2] = b;
                }
        }
        return true;
    }
    if (image_type_ == 2) {
        // One row of three-byte pixels; the target rows are wider and can't take the file data
        // directly.
        uint8_t* line = (uint8_t*)malloc((size_t)width_ * 3);
        if (!line) return false;
        for (uint32_t r = 0; r < height_; r++) {
            if (source_->Read(line, (size_t)width_ * 3) != (size_t)width_ * 3) {
                free(line);
                Report("failed to read image data row");
                return false;
            }
            uint8_t* row = TargetRow(target, r);
            const uint8_t* in = line;
            for (uint32_t x = 0; x < width_; x++, in += 3, row += 4) {
                row[0] = byte_order ? in[2] : in[0];
                row[1] = in[1];
                row[2] = byte_order ? in[0] : in[2];
                row[3] = 255;
            }
        }
        free(line);
        return true;
    }
    // Packets can cross rows while the target rows are separate and may run bottom up, so the
    // image is decoded whole and then copied row by row.
    uint8_t* image = (uint8_t*)malloc(row_bytes * height_);
    // A failed allocation ends here too, with the same message; free accepts null.
    if (!image || !DecodeRunLength(image, byte_order)) {
        free(image);
        Report("failed to read image data, the size of the data does not match the image dimensions");
        return false;
    }
    for (uint32_t r = 0; r < height_; r++) memcpy(TargetRow(target, r), image + r * row_bytes, row_bytes);
    free(image);
    return true;
}

class ImageWriterTGA : public ImageWriterImplementation {
public:
    using ImageWriterImplementation::ImageWriterImplementation;
    bool WritesAlpha() override { return true; }
    // WriteRows stores the rows as they are given, so red and blue must already be swapped to the
    // blue-first order of the format.
    bool SwapsRedBlue() override { return true; }
    bool WriteRows(vq_bitmap_t* bitmap, uint8_t** rows, int32_t quality) override {
        // The header holds 16-bit sides.
        if (bitmap->pixel_width < 1 || bitmap->pixel_height < 1 || bitmap->pixel_width > 65535 ||
            bitmap->pixel_height > 65535) {
            VQ_Popup(2, "ImageWriterTGA: %s - '%s'.", "image size is invalid", Name());
            return false;
        }
        uint8_t h[18] = {};
        h[2] = 2;
        // Sides go low byte first: 1920 is 0x780 and becomes 0x80, 0x07.
        h[12] = (uint8_t)bitmap->pixel_width;
        h[13] = (uint8_t)(bitmap->pixel_width >> 8);
        h[14] = (uint8_t)bitmap->pixel_height;
        h[15] = (uint8_t)(bitmap->pixel_height >> 8);
        h[16] = 32;
        // 0x20 marks the rows as top to bottom, 0x08 declares eight alpha bits.
        h[17] = 0x28;
        if (VQ_FileSystem_WriteFile(h, sizeof h, file_) != sizeof h) {
            VQ_Popup(2, "ImageWriterTGA: %s - '%s'.", "failed to write the header", Name());
            return false;
        }
        uint32_t row_bytes = (uint32_t)bitmap->pixel_width * 4;
        for (int32_t y = 0; y < bitmap->pixel_height; y++) {
            if (VQ_FileSystem_WriteFile(rows[y], row_bytes, file_) != row_bytes) {
                VQ_Popup(2, "ImageWriterTGA: %s - '%s'.", "failed to write image data row", Name());
                return false;
            }
        }
        return true;
    }
};

}  // namespace

ImageLoaderImplementation* VQG_NewTgaLoader() { return new ImageLoaderTga(); }
ImageWriterImplementation* VQG_NewTgaWriter(vq_file_t* file) { return new ImageWriterTGA(file); }
