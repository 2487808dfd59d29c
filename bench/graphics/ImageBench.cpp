// Our image loaders against the libraries' own fast paths on a 1024 x 768 photo-like image:
// PNG against png_image_finish_read to RGBA, JPEG against libjpeg-turbo decoding straight to
// JCS_EXT_RGBA, the zlib source against uncompress of the same stream.
#include <benchmark/benchmark.h>
#include <png.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <zlib.h>

#include <jpeglib.h>

#include <string>
#include <vector>

#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "graphics/ImageLoaders.h"
#include "renderer_vulkan/RendererRecords.h"

namespace {

const uint32_t W = 1024, H = 768;
typedef std::vector<uint8_t> Bytes;

// Smooth gradients with some texture, so that both codecs have realistic work.
Bytes Picture() {
    Bytes rgba(W * H * 4);
    // A fixed start makes each call return the same picture, so the PNG, JPEG and TGA streams are
    // made from the same content.
    uint32_t seed = 12345;
    for (uint32_t y = 0; y < H; y++)
        for (uint32_t x = 0; x < W; x++) {
            seed = seed * 1103515245u + 12345u;
            uint8_t* p = &rgba[(y * W + x) * 4];
            // The noise comes from the generator's top bits, as the low bits of such a sequence
            // repeat quickly: 0 to 15 here, 0 to 7 on the next line. Sums wrap to a byte, so at x
            // = 1,023 a value of 255 + 15 is stored as 14.
            p[0] = (uint8_t)(x / 4 + (seed >> 28));
            p[1] = (uint8_t)(y / 3 + (seed >> 29));
            p[2] = (uint8_t)((x + y) / 7);
            p[3] = 255;
        }
    return rgba;
}

const Bytes& Png() {
    static Bytes png = [] {
        Bytes rgba = Picture(), out;
        png_image image = {};
        image.version = PNG_IMAGE_VERSION;
        image.width = W, image.height = H, image.format = PNG_FORMAT_RGBA;
        png_alloc_size_t size = 0;
        // With a null buffer libpng just works out the size; the second call writes into the
        // buffer and puts the length used back in size.
        png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr);
        out.resize(size);
        png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr);
        out.resize(size);
        return out;
    }();
    return png;
}

const Bytes& Jpeg() {
    static Bytes jpeg = [] {
        Bytes rgba = Picture();
        jpeg_compress_struct info;
        jpeg_error_mgr error;
        info.err = jpeg_std_error(&error);
        jpeg_create_compress(&info);
        unsigned char* buffer = nullptr;
        unsigned long size = 0;
        jpeg_mem_dest(&info, &buffer, &size);
        info.image_width = W, info.image_height = H, info.input_components = 4;
        // libjpeg-turbo's extension takes RGBA rows as they are and ignores alpha. It goes with
        // input_components 4, and both must be set before jpeg_set_defaults, which picks its
        // settings from the input colour space.
        info.in_color_space = JCS_EXT_RGBA;
        jpeg_set_defaults(&info);
        jpeg_set_quality(&info, 90, TRUE);
        jpeg_start_compress(&info, TRUE);
        while (info.next_scanline < H) {
            JSAMPROW row = &rgba[info.next_scanline * W * 4];
            jpeg_write_scanlines(&info, &row, 1);
        }
        jpeg_finish_compress(&info);
        jpeg_destroy_compress(&info);
        // jpeg_mem_dest had the buffer allocated with malloc and leaves it to the caller, so the
        // finished stream is copied out and the buffer then freed.
        Bytes out(buffer, buffer + size);
        free(buffer);
        return out;
    }();
    return jpeg;
}

// Decodes with our loader from memory (or from the open file) into one RGBA buffer.
bool Decode(const char* extension, const Bytes* data, vq_file_t* file, Bytes* rgba) {
    ImageHolder holder;
    // One source is used: when file is non-null, the data pointer is not read and may be null.
    holder.file = file;
    vq_bitmap_t target = {};
    if (!CreateImageLoader(&holder, "MEMORY", extension, file ? nullptr : data->data(), file ? 0 : data->size(),
                           &target))
        return false;
    // The size comes back through target, so this must follow CreateImageLoader. A caller that
    // reuses rgba for the same picture pays for the allocation on its first pass alone.
    rgba->resize((size_t)target.pixel_width * target.pixel_height * 4);
    std::vector<uint8_t*> rows(target.pixel_height);
    for (int32_t y = 0; y < target.pixel_height; y++) rows[y] = rgba->data() + (size_t)y * target.pixel_width * 4;
    vq_image_read_target_t read = {rows.data(), (uint32_t)target.pixel_width * 4};
    return holder.loader->ReadPixels(&read, 1);
}

void BM_PngOurs(benchmark::State& state) {
    Png();  // made once, outside the timing
    Bytes rgba;
    for (auto _ : state) {
        if (!Decode("png", &Png(), nullptr, &rgba)) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(rgba.data());
    }
}
BENCHMARK(BM_PngOurs)->Unit(benchmark::kMillisecond);

void BM_PngSimplifiedApi(benchmark::State& state) {
    Bytes rgba(W * H * 4);
    for (auto _ : state) {
        png_image image = {};
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, Png().data(), Png().size());
        // Set after the begin call, which fills in the format from the file's header and would
        // overwrite an earlier choice; png_image_finish_read then converts to RGBA.
        image.format = PNG_FORMAT_RGBA;
        png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr);
        benchmark::DoNotOptimize(rgba.data());
    }
}
BENCHMARK(BM_PngSimplifiedApi)->Unit(benchmark::kMillisecond);

void BM_JpegOurs(benchmark::State& state) {
    Jpeg();
    Bytes rgba;
    for (auto _ : state) {
        if (!Decode("jpg", &Jpeg(), nullptr, &rgba)) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(rgba.data());
    }
}
BENCHMARK(BM_JpegOurs)->Unit(benchmark::kMillisecond);

void BM_JpegTurboRgba(benchmark::State& state) {
    Bytes rgba(W * H * 4);
    for (auto _ : state) {
        jpeg_decompress_struct info;
        jpeg_error_mgr error;
        // On a fatal error the standard manager prints a message and exits the process, so such an
        // error does not come back here as a return value.
        info.err = jpeg_std_error(&error);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, Jpeg().data(), Jpeg().size());
        jpeg_read_header(&info, TRUE);
        // Chosen between the two calls: reading the header sets a default, and starting the
        // decompression fixes the output format.
        info.out_color_space = JCS_EXT_RGBA;
        jpeg_start_decompress(&info);
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = &rgba[info.output_scanline * W * 4];
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        benchmark::DoNotOptimize(rgba.data());
    }
}
BENCHMARK(BM_JpegTurboRgba)->Unit(benchmark::kMillisecond);

// The zlib source: a TGA stored as a zlib stream, read through the compressed file source, against
// uncompress of the same stream followed by our TGA decode from memory.
struct ZlibFixture {
    std::string folder;
    Bytes tga, packed;
    ZlibFixture() {
        Bytes rgba = Picture();
        tga.assign(18, 0);
        // The size is stored low byte first: 1,024 becomes 0 and 4, and 768 becomes 0 and 3, with
        // 32 bits a pixel.
        tga[2] = 2, tga[12] = W & 255, tga[13] = W >> 8, tga[14] = H & 255, tga[15] = H >> 8, tga[16] = 32;
        tga[17] = 0x28;
        // TGA keeps blue first, so red and blue change places. The plain stream comes to 18 +
        // 3,145,728 = 3,145,746 bytes.
        for (size_t i = 0; i < rgba.size(); i += 4)
            tga.insert(tga.end(), {rgba[i + 2], rgba[i + 1], rgba[i], rgba[i + 3]});
        uLongf size = compressBound(tga.size());
        packed.resize(size);
        compress2(packed.data(), &size, tga.data(), tga.size(), 6);
        packed.resize(size);
        char pattern[] = "/tmp/vq-bench-images-XXXXXX";
        folder = mkdtemp(pattern);
        FILE* f = fopen((folder + "/image.z").c_str(), "wb");
        fwrite(packed.data(), 1, packed.size(), f);
        fclose(f);
        VQFileSystem::Initialize(folder.c_str());
    }
};
ZlibFixture& Zlib() {
    static ZlibFixture fixture;
    return fixture;
}

void BM_ZlibSourceOurs(benchmark::State& state) {
    Zlib();
    Bytes rgba;
    for (auto _ : state) {
        // Decoding reads through the file, so it is opened anew in each pass, and the opening is
        // part of the time.
        vq_file_t* file = VQ_FileSystem_OpenFile("res://image.z", "rb");
        // Set before Decode makes the loader; BM_ZlibUncompress, which wants the packed bytes as
        // stored, leaves this bit alone.
        file->value |= 1;
        if (!Decode("tga", nullptr, file, &rgba)) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(rgba.data());
    }
}
BENCHMARK(BM_ZlibSourceOurs)->Unit(benchmark::kMillisecond);

void BM_ZlibUncompress(benchmark::State& state) {
    Zlib();
    Bytes rgba, plain(Zlib().tga.size());
    for (auto _ : state) {
        // The same file read, inflated whole by uncompress, then decoded from memory.
        vq_file_t* file = VQ_FileSystem_OpenFile("res://image.z", "rb");
        Bytes packed(Zlib().packed.size());
        VQ_FileSystem_ReadFile(packed.data(), (uint32_t)packed.size(), file);
        VQ_FileSystem_CloseFile(file);
        // uncompress takes size as the capacity and overwrites it with the length written, so it
        // is set again in each pass.
        uLongf size = plain.size();
        uncompress(plain.data(), &size, packed.data(), packed.size());
        if (!Decode("tga", &plain, nullptr, &rgba)) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(rgba.data());
    }
}
BENCHMARK(BM_ZlibUncompress)->Unit(benchmark::kMillisecond);

}  // namespace
