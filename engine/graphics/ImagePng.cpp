// PNG through libpng: every colour type and depth decodes to 8-bit RGBA (or BGRA); written as
// 8-bit RGBA or RGB. libpng reports errors by longjmp, so the code between setjmp and the
// libpng calls holds no object with a destructor.
#include <png.h>
#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/Log.h"
#include "filesystem/FileSystemService.h"
#include "graphics/ImageLoaders.h"
#include "renderer_vulkan/RendererRecords.h"

namespace {

void LoaderError(png_structp png, png_const_charp message);
void LoaderWarning(png_structp png, png_const_charp message);
void ReadFromSource(png_structp png, png_bytep data, png_size_t length);

// Open reads the header and leaves libpng standing before the pixel data; ReadPixels then decodes
// it into the caller's rows. Both share png_ and info_, which the destructor releases after
// success or failure alike. The loader passes itself to libpng as error and read pointer, so the
// callbacks can find their way back.
class ImageLoaderPng : public ImageLoaderImplementation {
public:
    ~ImageLoaderPng() override { Destroy(); }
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
    // Colour types with an alpha channel, and any image with a tRNS chunk (its transparency
    // becomes alpha when decoded).
    bool HasAlpha() override { return alpha_; }
    bool ReadPixels(const vq_image_read_target_t* target, int32_t byte_order) override;

    const char* SourceName() { return source_ ? source_->GetName() : ""; }
    // The header bytes read ahead first, then the source.
    uint64_t ReadInput(uint8_t* data, uint64_t length) {
        // ReadHeader takes 24 bytes from the source before libpng starts. They are replayed here
        // first, so libpng sees the file from its beginning: a first read of 8 bytes comes wholly
        // from prefix_, and a read that crosses byte 24 is completed from the source.
        uint64_t done = 0;
        while (done < length && prefix_at_ < prefix_size_) data[done++] = prefix_[prefix_at_++];
        if (done < length) done += source_->Read(data + done, length - done);
        return done;
    }

private:
    bool ReadHeader();
    void Destroy() {
        // Clearing both pointers lets the destructor run after an earlier Destroy, and makes
        // ReadPixels refuse to work.
        if (png_) png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr);
        png_ = nullptr;
        info_ = nullptr;
    }

    png_infop info_ = nullptr;
    png_structp png_ = nullptr;
    uint8_t prefix_[24] = {};
    uint32_t prefix_size_ = 0, prefix_at_ = 0;
    uint32_t width_ = 0, height_ = 0;
    bool alpha_ = false;
};

// libpng requires that an error handler not return, so this jumps to the setjmp of whichever
// method is running, which then returns false.
void LoaderError(png_structp png, png_const_charp message) {
    ImageLoaderPng* loader = (ImageLoaderPng*)png_get_error_ptr(png);
    VQ_Popup(2, "ImageLoaderPng: %s - '%s'.", message ? message : "", loader->SourceName());
    png_longjmp(png, 1);
}

void LoaderWarning(png_structp png, png_const_charp message) {
    ImageLoaderPng* loader = (ImageLoaderPng*)png_get_error_ptr(png);
    VQ_Log(1, "ImageLoaderPng: %s - '%s'.", message ? message : "", loader->SourceName());
}

void ReadFromSource(png_structp png, png_bytep data, png_size_t length) {
    ImageLoaderPng* loader = (ImageLoaderPng*)png_get_io_ptr(png);
    // A short read can't be passed back through this callback, so it becomes a libpng error and
    // ends the decode.
    if (loader->ReadInput(data, length) != length) png_error(png, "failed to read source");
}

// The first byte is cast before the shift because as an int a value of 0x80 or more would reach
// the sign bit. The bytes 00 00 04 00 give 1024.
static uint32_t Be32(const uint8_t* p) { return (uint32_t)p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// Every failure after png_ exists may simply return, since the destructor frees what was made.
bool ImageLoaderPng::ReadHeader() {
    // The size is checked before libpng sees the header, so that every size out of range gets
    // the same message.
    prefix_size_ = (uint32_t)source_->Read(prefix_, sizeof prefix_);
    // In a PNG the 8-byte signature and the 4-byte chunk length put the IHDR name at byte 12, the
    // width at 16 and the height at 20. When the name isn't there, the check is skipped and libpng
    // judges the data.
    if (prefix_size_ == sizeof prefix_ && memcmp(prefix_ + 12, "IHDR", 4) == 0) {
        uint32_t width = Be32(prefix_ + 16), height = Be32(prefix_ + 20);
        if (!VQG_ImageSizeValid(width, height)) {
            VQ_Popup(2, "ImageLoaderPng: image size is invalid (%ux%u) - '%s'.", width, height, SourceName());
            return false;
        }
    }
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, LoaderError, LoaderWarning);
    if (!png_) return false;
    info_ = png_create_info_struct(png_);
    if (!info_) {
        Destroy();
        return false;
    }
    png_set_read_fn(png_, this, ReadFromSource);
    // An error in the libpng calls below lands here. What has to survive the jump is held in
    // members, not in locals, so the destructor still finds valid pointers.
    if (setjmp(png_jmpbuf(png_))) return false;
    // Decoding is bounded by our own size check below, not by libpng's default limits.
    png_set_user_limits(png_, VQ_IMAGE_MAX_SIDE, VQ_IMAGE_MAX_SIDE);
    png_read_info(png_, info_);
    width_ = png_get_image_width(png_, info_);
    height_ = png_get_image_height(png_, info_);
    int color_type = png_get_color_type(png_, info_);
    alpha_ = (color_type & PNG_COLOR_MASK_ALPHA) || png_get_valid(png_, info_, PNG_INFO_tRNS);
    // Also covers headers that the early check skipped. The limits given to libpng bound each side
    // only, so 16384x16384 would pass them and is refused here for its total size.
    if (!VQG_ImageSizeValid(width_, height_)) {
        VQ_Popup(2, "ImageLoaderPng: image size is invalid (%ux%u) - '%s'.", width_, height_, SourceName());
        return false;
    }
    return true;
}

// Needs a successful open and target->rows with one pointer per image row, each to width x 4
// writable bytes. The pixel data is consumed, so an opened image can be decoded once. The
// transformations must all be requested before png_read_update_info.
bool ImageLoaderPng::ReadPixels(const vq_image_read_target_t* target, int32_t byte_order) {
    if (!png_ || !info_) return false;
    // Set again because the jump point from ReadHeader belongs to a call that has returned, and
    // jumping there would be undefined.
    if (setjmp(png_jmpbuf(png_))) return false;
    // Images without alpha get a fourth byte of 0xFF, so RGB 10 20 30 becomes 10 20 30 255 and
    // every format fills 4 bytes per pixel.
    if (png_get_channels(png_, info_) != 4) png_set_add_alpha(png_, 0xFF, PNG_FILLER_AFTER);
    // A byte_order of 0 asks for blue first; any other value keeps red first.
    if (!byte_order) png_set_bgr(png_);
    png_set_expand(png_);
    double file_gamma = 0.0;
    // The default is 1/2.2. Multiplied by the screen gamma of 2.2 it gives 1, so a file without a
    // gAMA chunk keeps its values unchanged.
    if (!png_get_gAMA(png_, info_, &file_gamma)) file_gamma = 0.45454545454545453;
    png_set_gamma(png_, 2.2, file_gamma);
    png_set_gray_to_rgb(png_);
    // Lets png_read_image merge the seven passes of an interlaced file into full rows.
    png_set_interlace_handling(png_);
    png_set_palette_to_rgb(png_);
    png_set_strip_16(png_);
    png_set_tRNS_to_alpha(png_);
    // Applies the requests above to info_; before this call the row size would still be that of
    // the stored format.
    png_read_update_info(png_, info_);
    // The caller's rows hold 4 bytes per pixel. If the transformations gave any other size,
    // png_read_image would write rows that don't match them, so decoding stops first.
    if (png_get_rowbytes(png_, info_) != (png_size_t)width_ * 4) png_error(png_, "unexpected row size");
    png_read_image(png_, target->rows);
    return true;
}

// ---- Writer ----

void WriterError(png_structp png, png_const_charp message);
void WriterWarning(png_structp png, png_const_charp message);
void WriteToFile(png_structp png, png_bytep data, png_size_t length);
void FlushFile(png_structp png);

// WriteWithWriter sees alpha wanted and no swap, so the rows passed to WriteRows point straight
// into the bitmap. Removing the alpha byte is therefore done here, by the bitmap's flag. The
// destructor frees the libpng state on every path.
class ImageWriterPNG : public ImageWriterImplementation {
public:
    using ImageWriterImplementation::ImageWriterImplementation;
    ~ImageWriterPNG() override {
        if (png_) png_destroy_write_struct(&png_, info_ ? &info_ : nullptr);
    }
    bool WritesAlpha() override { return true; }
    bool SwapsRedBlue() override { return false; }
    bool WriteRows(vq_bitmap_t* bitmap, uint8_t** rows, int32_t quality) override;

    const char* FileName() const { return Name(); }
    vq_file_t* File() const { return file_; }

private:
    bool WriteAll(vq_bitmap_t* bitmap, uint8_t** rows, uint8_t** rgb_rows);

    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
};

// Must not return to libpng. It jumps back into WriteAll, whose false result makes WriteImageFile
// discard the file.
void WriterError(png_structp png, png_const_charp message) {
    ImageWriterPNG* writer = (ImageWriterPNG*)png_get_error_ptr(png);
    VQ_Popup(2, "ImageWriterPNG: %s - '%s'.", message ? message : "", writer->FileName());
    png_longjmp(png, 1);
}

void WriterWarning(png_structp png, png_const_charp message) {
    ImageWriterPNG* writer = (ImageWriterPNG*)png_get_error_ptr(png);
    VQ_Log(1, "ImageWriterPNG: %s - '%s'.", message ? message : "", writer->FileName());
}

void WriteToFile(png_structp png, png_bytep data, png_size_t length) {
    ImageWriterPNG* writer = (ImageWriterPNG*)png_get_io_ptr(png);
    // A short write is raised as a libpng error, so a full disk fails the whole image instead of
    // leaving a gap in it.
    if (VQ_FileSystem_WriteFile(data, (uint32_t)length, writer->File()) != length)
        png_error(png, "failed to write source");
}

void FlushFile(png_structp png) { VQ_FileSystem_FlushFile(((ImageWriterPNG*)png_get_io_ptr(png))->File()); }

// Kept apart from WriteRows so that a libpng error jumps only as far as this function. WriteRows
// then resumes normally, with its buffer pointers intact, and frees them.
bool ImageWriterPNG::WriteAll(vq_bitmap_t* bitmap, uint8_t** rows, uint8_t** rgb_rows) {
    const bool alpha = (bitmap->flags & VQ_BITMAP_FLAG_ALPHA) != 0;
    if (setjmp(png_jmpbuf(png_))) return false;
    png_set_IHDR(png_, info_, (png_uint_32)bitmap->pixel_width, (png_uint_32)bitmap->pixel_height, 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The fields are red, green, blue, gray and alpha. Gray is 0 because both colour types written
    // here are RGB.
    png_color_8 bits = {8, 8, 8, 0, 8};
    png_set_sBIT(png_, info_, &bits);
    png_write_info(png_, info_);
    // rgb_rows is null when the alpha flag is set, so this choice must follow the same flag that
    // WriteRows tested.
    png_write_image(png_, alpha ? rows : rgb_rows);
    png_write_end(png_, info_);
    return true;
}

// The quality value has no effect on PNG output. If creating info_ fails, png_ is left for the
// destructor.
bool ImageWriterPNG::WriteRows(vq_bitmap_t* bitmap, uint8_t** rows, int32_t quality) {
    png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, this, WriterError, WriterWarning);
    if (!png_) return false;
    info_ = png_create_info_struct(png_);
    if (!info_) return false;
    png_set_write_fn(png_, this, WriteToFile, FlushFile);
    const size_t width = (size_t)bitmap->pixel_width, height = (size_t)bitmap->pixel_height;
    uint8_t* rgb = nullptr;
    uint8_t** rgb_rows = nullptr;
    // Without the alpha flag the file is written as RGB, so each row is copied without its fourth
    // byte. At width 2 an 8-byte row becomes 6 bytes, with pixel 1 moving from offset 4 to offset
    // 3.
    if (!(bitmap->flags & VQ_BITMAP_FLAG_ALPHA)) {
        rgb = (uint8_t*)malloc(width * height * 3);
        rgb_rows = (uint8_t**)malloc(height * sizeof(uint8_t*));
        // Either allocation may have failed alone; free accepts null, so both are released without
        // further tests.
        if (!rgb || !rgb_rows) {
            free(rgb);
            free(rgb_rows);
            return false;
        }
        for (size_t y = 0; y < height; y++) {
            rgb_rows[y] = rgb + y * width * 3;
            for (size_t x = 0; x < width; x++) memcpy(rgb_rows[y] + x * 3, rows[y] + x * 4, 3);
        }
    }
    bool written = WriteAll(bitmap, rows, rgb_rows);
    free(rgb);
    free(rgb_rows);
    return written;
}

}  // namespace

ImageLoaderImplementation* VQG_NewPngLoader() { return new ImageLoaderPng(); }
ImageWriterImplementation* VQG_NewPngWriter(vq_file_t* file) { return new ImageWriterPNG(file); }
