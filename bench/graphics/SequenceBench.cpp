// Sequence and KTX reading against the plain library paths: a BMS file with a 1024 x 1024 PNG
// atlas read from memory (frames and atlas) against libpng's simplified API decoding the same
// PNG, and KTX ReadMipData from a file against fread of the same bytes.
#include <benchmark/benchmark.h>
#include <png.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "core/CoreServices.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "graphics/ImageLoaders.h"
#include "renderer_vulkan/RendererRecords.h"

namespace {

// The BMS frame grid and the KTX level count are written for this side: 8 frames of 128 fill a row
// of 1024, and 1024 >> 10 is 1, which makes 11 levels. Another side needs both changed.
const uint32_t kSide = 1024;
typedef std::vector<uint8_t> Bytes;

// Low byte first whatever the host's byte order: 0x04030201 goes out as 01 02 03 04.
void PutU32(Bytes* out, uint32_t v) {
    for (int i = 0; i < 4; i++) out->push_back((uint8_t)(v >> (8 * i)));
}

const Bytes& AtlasPng() {
    static Bytes png = [] {
        Bytes rgba(kSide * kSide * 4), out;
        uint32_t seed = 99;
        for (size_t i = 0; i < rgba.size(); i += 4) {
            // The fixed seed gives the same image on each run. The top three bits add 0 to 7 to
            // red, and the cast lets the sum wrap: 255 + 7 is stored as 6.
            seed = seed * 1103515245u + 12345u;
            size_t x = (i / 4) % kSide, y = (i / 4) / kSide;
            rgba[i] = (uint8_t)(x / 4 + (seed >> 29)), rgba[i + 1] = (uint8_t)(y / 4), rgba[i + 2] = (uint8_t)(x ^ y);
            // Alpha is a checkerboard of 64-pixel squares: pixel (0, 0) gets 0, and pixel (64, 0)
            // gets 255.
            rgba[i + 3] = (uint8_t)((x / 64 + y / 64) % 2 ? 255 : 0);
        }
        png_image image = {};
        image.version = PNG_IMAGE_VERSION;
        image.width = kSide, image.height = kSide, image.format = PNG_FORMAT_RGBA;
        png_alloc_size_t size = 0;
        // With no buffer the call only reports the size it needs. The second call writes the file
        // and updates size, and the last resize trims to that.
        png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr);
        out.resize(size);
        png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr);
        out.resize(size);
        return out;
    }();
    return png;
}

// 64 frames of 128 x 128 over the atlas.
const Bytes& Bms() {
    static Bytes bms = [] {
        // Made from the signature at once: gcc 12 misreads an insert into the empty vector as an overflow.
        const char signature[] = "VQ_Bm_Seq_v1";
        // 13 bytes are the 12 characters and the terminating zero.
        Bytes out(signature, signature + 13);
        PutU32(&out, 64);
        // The name takes 16 bytes: nine letters and seven zeros.
        out.insert(out.end(), {'R', 'G', 'B', 'A', 'A', 'T', 'L', 'A', 'S', 0, 0, 0, 0, 0, 0, 0});
        for (uint32_t i = 0; i < 64; i++) {
            // Left, top, right and bottom as fractions of the atlas. Frame 10 is column 2, row 1,
            // so it gets 0.25, 0.125, 0.375, 0.25.
            float uv[4] = {(i % 8) / 8.0f, (i / 8) / 8.0f, (i % 8 + 1) / 8.0f, (i / 8 + 1) / 8.0f};
            float fps = 30;
            PutU32(&out, 128), PutU32(&out, 128), PutU32(&out, i);
            // Floats are written by their bit pattern, so 30 goes through PutU32 as 0x41F00000 and
            // is not converted to the integer 30.
            uint32_t bits;
            memcpy(&bits, &fps, 4), PutU32(&out, bits);
            for (float f : uv) memcpy(&bits, &f, 4), PutU32(&out, bits);
        }
        out.insert(out.end(), {'P', 'N', 'G', 0});
        PutU32(&out, (uint32_t)AtlasPng().size());
        out.insert(out.end(), AtlasPng().begin(), AtlasPng().end());
        return out;
    }();
    return bms;
}

// Releases what a read hung on the record, each part with its own deallocator. The record itself
// lives on the caller's stack and is not freed.
void FreeRecord(vq_bitmap_t* record) {
    if (vq_bitmap_t* atlas = record->packed) {
        VQ_FreeMemory(atlas->pixels);
        free(atlas->name);
        free(atlas->source_path);
        delete atlas;
    }
    delete[] record->frames;
}

void BM_BmsOurs(benchmark::State& state) {
    // Builds the file, PNG encoding included, before the timed loop starts.
    Bms();
    for (auto _ : state) {
        // Zeroed for each pass, so FreeRecord finds null pointers where the read filled nothing
        // in.
        vq_bitmap_t target = {};
        ImageHolder holder;
        if (!CreateImageLoader(&holder, "MEMORY", "bms", Bms().data(), Bms().size(), &target) ||
            !holder.loader->ReadPixels(nullptr, 1))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(target.packed);
        FreeRecord(&target);
    }
}
BENCHMARK(BM_BmsOurs)->Unit(benchmark::kMillisecond);

void BM_BmsAtlasSimplifiedApi(benchmark::State& state) {
    Bytes rgba(kSide * kSide * 4);
    for (auto _ : state) {
        png_image image = {};
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, AtlasPng().data(), AtlasPng().size());
        // Has to come after begin_read, which sets the format from the PNG's header, and before
        // finish_read, which converts to the format asked for here.
        image.format = PNG_FORMAT_RGBA;
        png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr);
        benchmark::DoNotOptimize(rgba.data());
    }
}
BENCHMARK(BM_BmsAtlasSimplifiedApi)->Unit(benchmark::kMillisecond);

// A 1024 x 1024 DXT5 file with its 11 levels in a folder of its own.
struct KtxFixture {
    std::string folder, path;
    // Sum of the level bytes without their size words: 1,398,128 for the 11 levels.
    uint64_t data_size = 0;
    KtxFixture() {
        static const uint8_t identifier[12] = {0xAB, 0x4B, 0x54, 0x58, 0x20, 0x31, 0x31, 0xBB, 0x0D, 0x0A, 0x1A, 0x0A};
        Bytes out(identifier, identifier + 12);
        // 13 words after the 12-byte identifier make a 64-byte header. The last word is the length
        // of the key/value data; as it is 0, the first level's size follows at once.
        for (uint32_t v : {0x04030201u, 0u, 1u, 0u, 0x83F3u, 0x1908u, kSide, kSide, 0u, 0u, 1u, 11u, 0u})
            PutU32(&out, v);
        for (uint32_t i = 0; i < 11; i++) {
            // DXT5 stores 16 bytes for each 4 x 4 block, and a side below 4 still takes a whole
            // block: level 0 has 256 x 256 blocks or 1,048,576 bytes, and the 2 x 2 level has 16
            // bytes.
            uint32_t side = kSide >> i, blocks = side >= 4 ? side / 4 : 1;
            uint32_t size = blocks * blocks * 16;
            PutU32(&out, size);
            for (uint32_t j = 0; j < size; j++) out.push_back((uint8_t)(j * 31 + i));
            data_size += size;
        }
        // mkdtemp writes the folder's real name over the X's, so this must be a writable array.
        char pattern[] = "/tmp/vq-bench-ktx-XXXXXX";
        folder = mkdtemp(pattern);
        path = folder + "/big.ktx";
        FILE* f = fopen(path.c_str(), "wb");
        fwrite(out.data(), 1, out.size(), f);
        fclose(f);
        VQFileSystem::Initialize(folder.c_str());
    }
};
KtxFixture& Ktx() {
    static KtxFixture fixture;
    return fixture;
}

void BM_KtxReadMipData(benchmark::State& state) {
    Bytes buffer(Ktx().data_size);
    for (auto _ : state) {
        vq_file_t* file = VQ_FileSystem_OpenFile("res://big.ktx", "rb");
        std::unique_ptr<ImageLoaderImplementation> loader(VQG_NewKtxLoader());
        vq_bitmap_t target = {};
        if (!file || !loader->Open(file, &target) || !loader->ReadMipData(buffer.data(), buffer.size()))
            state.SkipWithError("read failed");
        // The loader was opened on this file, so it is destroyed before the file is closed.
        loader.reset();
        VQ_FileSystem_CloseFile(file);
        benchmark::DoNotOptimize(buffer.data());
    }
}
BENCHMARK(BM_KtxReadMipData)->Unit(benchmark::kMicrosecond);

void BM_KtxFread(benchmark::State& state) {
    // The whole file: the header, 11 size words of 4 bytes and the levels, 1,398,236 bytes in all.
    Bytes buffer(Ktx().data_size + 64 + 11 * 4);
    for (auto _ : state) {
        FILE* f = fopen(Ktx().path.c_str(), "rb");
        size_t n = fread(buffer.data(), 1, buffer.size(), f);
        fclose(f);
        if (n != buffer.size()) state.SkipWithError("short read");
        benchmark::DoNotOptimize(buffer.data());
    }
}
BENCHMARK(BM_KtxFread)->Unit(benchmark::kMicrosecond);

}  // namespace
