// JPEG through libjpeg(-turbo): decoded straight into the caller's rows as RGBA or BGRA (CMYK
// images converted here); written as baseline RGB. libjpeg reports errors by longjmp, so the
// code between setjmp and the libjpeg calls holds no object with a destructor.
#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <jerror.h>
#include <jpeglib.h>

#include "core/Log.h"
#include "filesystem/FileSystemService.h"
#include "graphics/ImageLoaders.h"
#include "renderer_vulkan/RendererRecords.h"

namespace {

enum { kBufferSize = 4096 };

// The manager must stay the first member: libjpeg only knows a pointer to it, and the handlers
// cast that pointer back to the whole struct. The jump buffer has to be set by setjmp in the
// running method before libjpeg can raise an error.
struct JpegError {
    jpeg_error_mgr manager;
    jmp_buf jump;
    const char* prefix;  // "ImageLoaderJpeg" or "ImageWriterJPEG"
    const char* name;
    // Makes warnings end the work as errors do; see OutputMessage.
    bool writer;
};

// libjpeg requires that this handler does not return. The jump lands at the setjmp of the method
// that made the libjpeg call, which then returns false.
void ErrorExit(j_common_ptr info) {
    JpegError* error = (JpegError*)info->err;
    char text[JMSG_LENGTH_MAX];
    info->err->format_message(info, text);
    VQ_Popup(2, "%s: %s - '%s'.", error->prefix, text, error->name);
    longjmp(error->jump, 1);
}

// Levels above 0 are trace output and dropped; negative ones are warnings about damaged data, and
// 0 is a plain message. A loader logs and goes on, so a slightly damaged image still decodes,
// while a writer gives up.
void OutputMessage(j_common_ptr info, int level) {
    JpegError* error = (JpegError*)info->err;
    if (level > 0) return;
    char text[JMSG_LENGTH_MAX];
    info->err->format_message(info, text);
    VQ_Log(level < 0 ? 1 : 0, "%s: %s - '%s'.", error->prefix, text, error->name);
    if (error->writer) longjmp(error->jump, 1);
}

void SetUpError(JpegError* error, const char* prefix, const char* name, bool writer) {
    // Comes first because it fills in every handler and would overwrite the two set below.
    jpeg_std_error(&error->manager);
    error->manager.error_exit = ErrorExit;
    error->manager.emit_message = OutputMessage;
    error->prefix = prefix;
    error->name = name;
    error->writer = writer;
}

// As with JpegError, the manager must be the first member for the casts in the callbacks to hold.
// The source is borrowed from the loader.
struct JpegSource {
    jpeg_source_mgr manager;
    ImageLoaderImplementation::Source* source;
    uint8_t* buffer;
};

// Nothing to prepare: the manager starts zeroed, with no bytes in the buffer, so the first read
// calls FillInput.
void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

// Refills the whole buffer from the source. At its end a warning is logged and a made-up
// end-of-image marker, FF D9, is supplied, so a cut-off file finishes with what was decoded
// instead of asking for data forever. FALSE would mean suspended input, which this loader does not
// handle.
boolean FillInput(j_decompress_ptr info) {
    JpegSource* src = (JpegSource*)info->src;
    uint64_t got = src->source->Read(src->buffer, kBufferSize);
    if (got == 0) {
        WARNMS(info, JWRN_JPEG_EOF);
        src->buffer[0] = 0xFF;
        src->buffer[1] = JPEG_EOI;
        got = 2;
    }
    src->manager.next_input_byte = src->buffer;
    src->manager.bytes_in_buffer = (size_t)got;
    return TRUE;
}

void SkipInput(j_decompress_ptr info, long count) {
    JpegSource* src = (JpegSource*)info->src;
    if (count <= 0) return;
    if ((size_t)count <= src->manager.bytes_in_buffer) {
        src->manager.next_input_byte += count;
        src->manager.bytes_in_buffer -= (size_t)count;
        return;
    }
    // Only the part beyond the buffer is skipped in the source. To skip 1000 bytes with 300
    // buffered, the source moves on by 700, then the buffer is refilled.
    src->source->Skip((uint64_t)count - src->manager.bytes_in_buffer);
    src->manager.bytes_in_buffer = 0;
    FillInput(info);
}

// Opening reads the header and fixes the size, which GetSize reports so that the caller can
// provide the rows; ReadPixels then decodes into them. The libjpeg state lives in the object
// between these calls, and the destructor releases it, also after an error jump.
class ImageLoaderJpeg : public ImageLoaderImplementation {
public:
    ImageLoaderJpeg() { source_manager_.buffer = (uint8_t*)malloc(kBufferSize); }
    ~ImageLoaderJpeg() override {
        // Destroying is right only once the create call has returned, which is what created_
        // records.
        if (created_) jpeg_destroy_decompress(&info_);
        free(source_manager_.buffer);
    }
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
    bool HasAlpha() override { return false; }
    bool ReadPixels(const vq_image_read_target_t* target, int32_t byte_order) override;

private:
    bool ReadHeader();
    bool DecodeCmyk(const vq_image_read_target_t* target, int32_t byte_order);

    JpegError error_ = {};
    jpeg_decompress_struct info_ = {};
    JpegSource source_manager_ = {};
    bool created_ = false;
    uint32_t width_ = 0, height_ = 0;
};

// The order matters: the error manager is set before setjmp and the create call, since creating
// can already fail, and the source is set after it, because jpeg_create_decompress clears the rest
// of the struct.
bool ImageLoaderJpeg::ReadHeader() {
    if (!source_manager_.buffer) return false;
    SetUpError(&error_, "ImageLoaderJpeg", source_->GetName(), false);
    info_.err = &error_.manager;
    // This jump target is valid only while ReadHeader runs, so ReadPixels and DecodeCmyk each set
    // their own.
    if (setjmp(error_.jump)) return false;
    jpeg_create_decompress(&info_);
    created_ = true;
    source_manager_.source = source_;
    source_manager_.manager.init_source = InitSource;
    source_manager_.manager.fill_input_buffer = FillInput;
    source_manager_.manager.skip_input_data = SkipInput;
    source_manager_.manager.resync_to_restart = jpeg_resync_to_restart;
    source_manager_.manager.term_source = TermSource;
    info_.src = &source_manager_.manager;
    if (jpeg_read_header(&info_, TRUE) != JPEG_HEADER_OK) return false;
    // Works out the output size without starting the decoder, so that it can be checked and
    // reported before any pixel memory is needed.
    jpeg_calc_output_dimensions(&info_);
    width_ = info_.output_width;
    height_ = info_.output_height;
    if (!VQG_ImageSizeValid(width_, height_)) {
        VQ_Popup(2, "ImageLoaderJpeg: image size is invalid (%ux%u) - '%s'.", width_, height_, source_->GetName());
        return false;
    }
    return true;
}

bool ImageLoaderJpeg::ReadPixels(const vq_image_read_target_t* target, int32_t byte_order) {
    if (!created_) return false;
    // libjpeg does not convert CMYK to RGB, so these images take their own path. It does turn YCCK
    // into CMYK.
    const bool cmyk = info_.jpeg_color_space == JCS_CMYK || info_.jpeg_color_space == JCS_YCCK;
    if (cmyk) return DecodeCmyk(target, byte_order);
    if (setjmp(error_.jump)) return false;
    // These two formats are libjpeg-turbo extensions with four bytes a pixel and the fourth set to
    // 255. A nonzero byte_order selects red first.
    info_.out_color_space = byte_order ? JCS_EXT_RGBA : JCS_EXT_BGRA;
    jpeg_start_decompress(&info_);
    // The caller's rows were sized from width_ and height_, so any other output size could write
    // outside them. ERREXIT goes through ErrorExit to the setjmp above.
    if (info_.output_width != width_ || info_.output_height != height_) ERREXIT(&info_, JERR_IMAGE_TOO_BIG);
    while (info_.output_scanline < info_.output_height) {
        // The row index is taken before the call that advances output_scanline.
        JDIMENSION row = info_.output_scanline;
        // One call may deliver fewer lines than asked for, hence the loop.
        jpeg_read_scanlines(&info_, target->rows + row, info_.output_height - row);
    }
    return jpeg_finish_decompress(&info_) != 0;
}

// Adobe CMYK (inverted, as Photoshop writes it) or plain CMYK, converted per pixel.
bool ImageLoaderJpeg::DecodeCmyk(const vq_image_read_target_t* target, int32_t byte_order) {
    if (setjmp(error_.jump)) return false;
    info_.out_color_space = JCS_CMYK;
    jpeg_start_decompress(&info_);
    if (info_.output_width != width_ || info_.output_height != height_ || info_.output_components != 4)
        ERREXIT(&info_, JERR_IMAGE_TOO_BIG);
    // One row of scratch space from libjpeg's image pool. The library frees it when it finishes or
    // is destroyed, so an error jump cannot leak it.
    JSAMPARRAY line = (*info_.mem->alloc_sarray)((j_common_ptr)&info_, JPOOL_IMAGE, width_ * 4, 1);
    const bool inverted = info_.saw_Adobe_marker;
    while (info_.output_scanline < info_.output_height) {
        JDIMENSION row = info_.output_scanline;
        jpeg_read_scanlines(&info_, line, 1);
        uint8_t* out = target->rows[row];
        const uint8_t* in = line[0];
        for (uint32_t x = 0; x < width_; x++, in += 4, out += 4) {
            // Both variants are brought to a scale where 255 means no ink. Inverted values c =
            // 200, k = 128 give red 200 * 128 / 255 = 100; plain values 55 and 127 become the same
            // 200 and 128 first.
            unsigned c = inverted ? in[0] : 255u - in[0], m = inverted ? in[1] : 255u - in[1];
            unsigned y = inverted ? in[2] : 255u - in[2], k = inverted ? in[3] : 255u - in[3];
            uint8_t r = (uint8_t)(c * k / 255u), g = (uint8_t)(m * k / 255u), b = (uint8_t)(y * k / 255u);
            out[0] = byte_order ? r : b;
            out[1] = g;
            out[2] = byte_order ? b : r;
            out[3] = 255;
        }
    }
    return jpeg_finish_decompress(&info_) != 0;
}

// ---- Writer ----

struct JpegDestination {
    jpeg_destination_mgr manager;
    vq_file_t* file;
    uint8_t* buffer;
};

void InitDestination(j_compress_ptr info) {
    JpegDestination* dest = (JpegDestination*)info->dest;
    dest->manager.next_output_byte = dest->buffer;
    dest->manager.free_in_buffer = kBufferSize;
}

// Called when the buffer is full, and libjpeg expects all of it to be written whatever
// free_in_buffer says at that moment.
boolean EmptyOutput(j_compress_ptr info) {
    JpegDestination* dest = (JpegDestination*)info->dest;
    if (VQ_FileSystem_WriteFile(dest->buffer, kBufferSize, dest->file) != kBufferSize) ERREXIT(info, JERR_FILE_WRITE);
    dest->manager.next_output_byte = dest->buffer;
    dest->manager.free_in_buffer = kBufferSize;
    return TRUE;
}

void TermDestination(j_compress_ptr info) {
    JpegDestination* dest = (JpegDestination*)info->dest;
    // The last, partly filled buffer: with 1000 bytes free, 4096 - 1000 = 3096 are written. A
    // buffer with nothing in it is not written.
    uint32_t used = (uint32_t)(kBufferSize - dest->manager.free_in_buffer);
    if (used && VQ_FileSystem_WriteFile(dest->buffer, used, dest->file) != used) ERREXIT(info, JERR_FILE_WRITE);
    VQ_FileSystem_FlushFile(dest->file);
}

class ImageWriterJPEG : public ImageWriterImplementation {
public:
    explicit ImageWriterJPEG(vq_file_t* file) : ImageWriterImplementation(file) {
        destination_.buffer = (uint8_t*)malloc(kBufferSize);
        destination_.file = file;
    }
    ~ImageWriterJPEG() override {
        if (created_) jpeg_destroy_compress(&info_);
        free(destination_.buffer);
    }
    bool WritesAlpha() override { return false; }
    bool SwapsRedBlue() override { return false; }
    // Expects rows of three bytes a pixel, red first, with no alpha. Every libjpeg error or
    // warning jumps back to the setjmp and returns false, so reaching the end means that the final
    // buffer was written too.
    bool WriteRows(vq_bitmap_t* bitmap, uint8_t** rows, int32_t quality) override {
        if (!destination_.buffer) return false;
        SetUpError(&error_, "ImageWriterJPEG", Name(), true);
        info_.err = &error_.manager;
        if (setjmp(error_.jump)) return false;
        jpeg_create_compress(&info_);
        created_ = true;
        destination_.manager.init_destination = InitDestination;
        destination_.manager.empty_output_buffer = EmptyOutput;
        destination_.manager.term_destination = TermDestination;
        info_.dest = &destination_.manager;
        info_.image_width = (JDIMENSION)bitmap->pixel_width;
        info_.image_height = (JDIMENSION)bitmap->pixel_height;
        info_.input_components = 3;
        info_.in_color_space = JCS_RGB;
        // Needs in_color_space to be set already, and must precede jpeg_set_quality, whose tables
        // it would otherwise replace.
        jpeg_set_defaults(&info_);
        // Quality is held to 1 to 100, so 0 becomes 1 and 150 becomes 100. TRUE keeps the
        // quantisation values within the 8 bits that baseline JPEG allows.
        jpeg_set_quality(&info_, quality < 1 ? 1 : quality > 100 ? 100 : quality, TRUE);
        jpeg_start_compress(&info_, TRUE);
        // All rows go in one call, which works because EmptyOutput never suspends the output.
        jpeg_write_scanlines(&info_, rows, (JDIMENSION)bitmap->pixel_height);
        jpeg_finish_compress(&info_);
        return true;
    }

private:
    JpegDestination destination_ = {};
    JpegError error_ = {};
    jpeg_compress_struct info_ = {};
    bool created_ = false;
};

}  // namespace

ImageLoaderImplementation* VQG_NewJpegLoader() { return new ImageLoaderJpeg(); }
ImageWriterImplementation* VQG_NewJpegWriter(vq_file_t* file) { return new ImageWriterJPEG(file); }
