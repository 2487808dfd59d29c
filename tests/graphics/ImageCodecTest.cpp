// The image codecs: every fixture decodes to its reference pixels from a file, from memory and
// through the zlib source; bad input fails with its format's message; writers write what the
// loaders read back.
#include <string.h>
#include <zlib.h>

#include "BitmapTestSupport.h"
#include "filesystem/FileSystemService.h"
#include "graphics/ImageLoaders.h"

namespace {

// The result of one decode attempt. The defaults describe a failure, so when the loader does not
// open, `read` stays false, the size stays 0x0 and `pixels` stays empty, which no reference image
// equals.
struct Decoded {
    bool opened = false, read = false;
    uint32_t width = 0, height = 0;
    bool alpha = false;
    Bytes pixels;
};

// Decodes with the loader of the extension; `file` null means from memory.
Decoded Decode(const char* extension, const Bytes* data, vq_file_t* file, int32_t byte_order = 1) {
    Decoded d;
    ImageHolder holder;
    holder.file = file;
    vq_bitmap_t target = {};
    // The loader gets either the file or the memory block. With a file the data pointer is null
    // and the size 0; without one `data` must not be null, and the name becomes "MEMORY", which is
    // what the log messages expected below contain.
    d.opened = CreateImageLoader(&holder, file ? file->path : "MEMORY", extension, file ? nullptr : data->data(),
                                 file ? 0 : data->size(), &target);
    if (d.opened) {
        d.width = (uint32_t)target.pixel_width;
        d.height = (uint32_t)target.pixel_height;
        d.alpha = (target.flags & VQ_BITMAP_FLAG_ALPHA) != 0;
        // The 0xCD fill marks bytes the loader leaves unwritten, so a skipped row shows up as a
        // mismatch instead of passing for black. The cast to size_t comes first so that the
        // product is not computed in 32 bits.
        d.pixels.assign((size_t)d.width * d.height * 4, 0xCD);
        std::vector<uint8_t*> rows;
        // Rows are handed over as pointers into `pixels`, top row first. The vector must not grow
        // after this point, or the pointers would dangle.
        for (uint32_t y = 0; y < d.height; y++) rows.push_back(d.pixels.data() + (size_t)y * d.width * 4);
        vq_image_read_target_t read_target = {rows.data(), d.width * 4};
        d.read = holder.loader->ReadPixels(&read_target, byte_order);
    }
    return d;
}

// compressBound gives the worst-case size, so the output buffer cannot be too small. `size` goes
// in as the capacity and comes back as the number of bytes written; the resize drops the unused
// tail.
Bytes Deflate(const Bytes& data) {
    uLongf size = compressBound(data.size());
    Bytes out(size);
    EXPECT_EQ(compress2(out.data(), &size, data.data(), data.size(), 9), Z_OK);
    out.resize(size);
    return out;
}

// Each name needs two fixtures, the image and "<name>.rgba", and has to be 13x7. JPEGs are missing
// because they are lossy, and rgb8_gamma.png because the generator writes no reference pixels for
// it.
const char* const kLossless[] = {
    "g1.png",
    "g2.png",
    "g4.png",
    "g8.png",
    "g16.png",
    "g8_trns.png",
    "ga8.png",
    "ga16.png",
    "rgb8.png",
    "rgb16.png",
    "rgba8.png",
    "rgba16.png",
    "p1.png",
    "p2.png",
    "p4.png",
    "p8.png",
    "p8_trns.png",
    "rgba8_interlaced.png",
    "p4_interlaced.png",
    "t2_24_bottom.tga",
    "t2_32_top.tga",
    "t2_32_bottom.tga",
    "t10_24_top.tga",
    "t10_32_bottom.tga",
    "t2_24_colormap.tga",
};

class ImageCodecTest : public BitmapTest {};

TEST_F(ImageCodecTest, LosslessFixturesDecodeToTheirReferencePixelsFromEverySource) {
    for (const char* name : kLossless) {
        SCOPED_TRACE(name);
        Bytes data = Fixture(name), expected = Fixture(std::string(name) + ".rgba");
        const char* extension = VQG_PathExtension(name);
        Decoded memory = Decode(extension, &data, nullptr);
        // An assertion here leaves the whole test, so the fixtures after a failing one are not
        // tried. The EXPECT checks below let the loop go on.
        ASSERT_TRUE(memory.opened && memory.read);
        EXPECT_EQ(memory.width, 13u);
        EXPECT_EQ(memory.height, 7u);
        EXPECT_EQ(memory.pixels, expected);

        Put(name, data);
        vq_file_t* file = VQ_FileSystem_OpenFile(name, "rb");
        ASSERT_NE(file, nullptr);
        Decoded plain = Decode(extension, nullptr, file);
        EXPECT_TRUE(plain.read);
        EXPECT_EQ(plain.pixels, expected);

        // An archive entry stored as a zlib stream (value bit 0) reads like the plain file.
        std::string packed = std::string(name) + ".z";
        Put(packed, Deflate(data));
        file = VQ_FileSystem_OpenFile(packed.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        // The bit has to be set before Decode, because the loader is created on the file there and
        // takes its bytes from it.
        file->value |= 1;
        // The extension still comes from the unpacked name. Taken from "g1.png.z" it would be "z"
        // and no longer select the PNG loader.
        Decoded inflated = Decode(extension, nullptr, file);
        EXPECT_TRUE(inflated.read);
        EXPECT_EQ(inflated.pixels, expected);

        // Byte order 0 gives blue first.
        Decoded bgra = Decode(extension, &data, nullptr, 0);
        // Swaps red and blue in place, so {10, 20, 30, 255} becomes {30, 20, 10, 255}. This spoils
        // `expected` for RGBA comparisons and therefore has to stay the last step of the loop.
        for (size_t i = 0; i < expected.size(); i += 4) std::swap(expected[i], expected[i + 2]);
        EXPECT_EQ(bgra.pixels, expected);
    }
}

// Decode takes the flag from the target bitmap after opening and before reading pixels, so the
// loaders must know about alpha from the header part of the file. For a PNG that includes tRNS,
// which stands ahead of the image data.
TEST_F(ImageCodecTest, AlphaFlagFollowsTheImage) {
    struct Case {
        const char* name;
        bool alpha;
    } cases[] = {
        {"rgb8.png", false},   {"rgba8.png", true},         {"ga8.png", true},       {"g8.png", false},
        {"p8.png", false},     {"p8_trns.png", true},  // tRNS is alpha
        {"g8_trns.png", true}, {"t2_24_bottom.tga", false}, {"t2_32_top.tga", true}, {"baseline.jpg", false},
    };
    for (const Case& c : cases) {
        Bytes data = Fixture(c.name);
        Decoded d = Decode(VQG_PathExtension(c.name), &data, nullptr);
        EXPECT_TRUE(d.opened) << c.name;
        EXPECT_EQ(d.alpha, c.alpha) << c.name;
    }
}

TEST_F(ImageCodecTest, JpegsDecodeCloseToTheirSource) {
    for (const char* name : {"baseline.jpg", "progressive.jpg", "grey.jpg", "cmyk.jpg"}) {
        SCOPED_TRACE(name);
        Bytes data = Fixture(name);
        Decoded d = Decode("jpg", &data, nullptr);
        ASSERT_TRUE(d.opened && d.read);
        ASSERT_EQ(d.width, 24u);
        ASSERT_EQ(d.height, 16u);
        const bool grey = strcmp(name, "grey.jpg") == 0;
        int worst = 0;
        for (uint32_t y = 0; y < 16; y++) {
            for (uint32_t x = 0; x < 24; x++) {
                const uint8_t* p = &d.pixels[(y * 24 + x) * 4];
                // Repeats the formula of the fixture generator: red rises over 24 columns, green
                // over 16 rows, blue is 128. At x = 12, y = 8 that gives 133, 136, 128. The grey
                // fixture stores just the red ramp, so its three channels are all compared with r.
                int r = (int)(x * 255 / 23), g = grey ? r : (int)(y * 255 / 15), b = grey ? r : 128;
                worst = std::max(worst, std::max(abs(p[0] - r), std::max(abs(p[1] - g), abs(p[2] - b))));
                EXPECT_EQ(p[3], 255);
            }
        }
        // JPEG is lossy, so the largest error of any colour channel over the picture is checked
        // once, with 12 of 255 allowed. Alpha has no tolerance: it must be exactly 255.
        EXPECT_LE(worst, 12);
    }
}

TEST_F(ImageCodecTest, TruncatedJpegWarnsAndStillDecodes) {
    Bytes data = Fixture("baseline.jpg");
    data.resize(data.size() - 40);  // the end of the scan and the end marker
    Decoded d = Decode("jpg", &data, nullptr);
    EXPECT_TRUE(d.opened);
    EXPECT_TRUE(d.read);
    // At least one warning and not exactly one, since the decoder may run into the end of the data
    // more than once.
    EXPECT_GE(CountLog("ImageLoaderJpeg: Premature end of JPEG file - 'MEMORY'."), 1);
}

TEST_F(ImageCodecTest, BadFilesFailWithTheirFormatsMessage) {
    // 64 bytes are enough for a 4x4 image at 32 bits, so the TGA cases built from them are refused
    // for their header fields and not for missing data.
    Bytes pixels(4 * 4 * 4, 0x40);
    Bytes png = Fixture("rgb8.png");
    Bytes png_zero_width = png;
    // In a PNG the 8-byte signature and the length and name of IHDR come first, so the width is at
    // bytes 16 to 19 and the height at 20 to 23, high byte first. The chunk's checksum is not
    // updated, yet the size message is the one expected.
    memset(&png_zero_width[16], 0, 4);  // width 0
    png_zero_width[23] = 5;             // height 5
    Bytes png_huge = png;
    png_huge[17] = 0x01;  // width 65536 + 13
    // The low 7 bits of a packet byte hold the count minus one. 0x84 repeats a pixel 5 times, but
    // 2x2 has room for 4; 0x81 in the next line repeats it twice, and then the data ends with 2
    // pixels missing.
    Bytes rle_overflow = MakeTga(10, 2, 2, 32, 0x28, {0x84, 1, 2, 3, 4});
    Bytes rle_short = MakeTga(10, 2, 2, 32, 0x28, {0x81, 1, 2, 3, 4});
    struct Case {
        const char* name;
        Bytes data;
        const char* message;
    } cases[] = {
        {"x.tga", MakeTga(1, 4, 4, 32, 0x28, pixels), "ImageLoaderTga: unsupported image type (1) - 'x.tga'."},
        {"x.tga", MakeTga(2, 4, 4, 16, 0x28, pixels), "ImageLoaderTga: unsupported pixel depth (16) - 'x.tga'."},
        {"x.tga", MakeTga(2, 0, 4, 32, 0x28, pixels), "ImageLoaderTga: image size is invalid (0x4) - 'x.tga'."},
        {"x.tga", Bytes(10, 0), "ImageLoaderTga: failed to read header - 'x.tga'."},
        {"x.png", png_zero_width, "ImageLoaderPng: image size is invalid (0x5) - 'x.png'."},
        {"x.png", png_huge, "ImageLoaderPng: image size is invalid (65549x7) - 'x.png'."},
        {"x.png", Bytes(png.begin(), png.begin() + 30), "ImageLoaderPng: failed to read source - 'x.png'."},
        {"x.jpg", Bytes(100, 0x11), "ImageLoaderJpeg: Not a JPEG file: starts with 0x11 0x11 - 'x.jpg'."},
        {"x.jpeg", Fixture("baseline.jpg"), "ImageLoader: unsupported file format 'jpeg' - 'x.jpeg'."},
    };
    for (const Case& c : cases) {
        // Names such as x.tga occur several times with new contents. Without clearing, the count
        // of exactly 1 below could include messages of an earlier case.
        ClearLog();
        Put(c.name, c.data);
        vq_file_t* file = VQ_FileSystem_OpenFile(c.name, "rb");
        ASSERT_NE(file, nullptr);
        Decoded d = Decode(VQG_PathExtension(c.name), nullptr, file);
        EXPECT_FALSE(d.opened) << c.message;
        EXPECT_EQ(CountLog(c.message), 1) << c.message;
    }
    // Run-length data that claims more pixels than remain, or ends early, fails on reading.
    for (const Bytes& data : {rle_overflow, rle_short}) {
        ClearLog();
        Decoded d = Decode("tga", &data, nullptr);
        // The headers are valid here, so opening succeeds; the packets are looked at first by
        // ReadPixels.
        EXPECT_TRUE(d.opened);
        EXPECT_FALSE(d.read);
        EXPECT_EQ(CountLog("ImageLoaderTga: failed to read image data, the size of the data does not match the "
                           "image dimensions - 'MEMORY'."),
                  1);
    }
}

TEST_F(ImageCodecTest, MemorySourceStopsAtItsEnd) {
    uint8_t data[4] = {1, 2, 3, 4}, out[8] = {};
    MemoryImageSource source(data, sizeof data);
    EXPECT_EQ(source.Read(out, 3), 3u);
    // One byte is left at this point. Skipping 100 has to stop at the end, because a position
    // beyond it would make the remaining length wrap around; the next read then returns 0.
    source.Skip(100);
    EXPECT_EQ(source.Read(out, 8), 0u);
}

// A bitmap with pixels of the reference picture (alpha optional).
vq_bitmap_t* PixelBitmap(int32_t w, int32_t h, bool alpha) {
    vq_bitmap_desc_t desc = {VQ_TEXTURE_FORMAT_RGBA8, VQ_TEXTURE_TYPE_2D, 1, w, h, 1, 0, 0, 0};
    vq_bitmap_t* b = VQ_Graphics_CreateBitmap(alpha ? "pixels with alpha" : "pixels", &desc);
    // The factors give neighbouring pixels different channel values, which wrap at 256: pixel 20
    // becomes 140, 4, 68 and, with alpha, 60.
    for (int32_t i = 0; i < w * h; i++) {
        uint8_t* p = b->pixels + i * 4;
        p[0] = (uint8_t)(i * 7), p[1] = (uint8_t)(i * 13), p[2] = (uint8_t)(i * 29),
        p[3] = alpha ? (uint8_t)(i * 3) : 255;
    }
    if (alpha) b->flags |= VQ_BITMAP_FLAG_ALPHA;
    return b;
}

// Byte 25 of a PNG is its colour type, 6 with alpha and 2 without. The TGA cases check for no id,
// no colour map and type 2, and for 32 bits with descriptor 0x28 even without alpha. The
// upper-case TGA shows that the extension's case does not matter.
TEST_F(ImageCodecTest, SavesHaveTheirHeadersAndReloadIdentical) {
    struct Case {
        const char* path;
        bool alpha;
        size_t offset;
        std::vector<uint8_t> header;  // bytes at offset
    } cases[] = {
        {"user://a.png", true, 25, {6}},
        {"user://b.png", false, 25, {2}},
        {"user://c.TGA", true, 0, {0, 0, 2}},
        {"user://d.tga", false, 16, {32, 0x28}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        vq_bitmap_t* b = PixelBitmap(17, 9, c.alpha);
        ASSERT_EQ(VQ_Graphics_SaveBitmap(b, c.path, 100), 1);
        Bytes saved;
        ASSERT_TRUE(ReadHostBytes(UserPath(c.path + 7), &saved));
        ASSERT_GT(saved.size(), c.offset + c.header.size());
        EXPECT_EQ(Bytes(saved.begin() + c.offset, saved.begin() + c.offset + c.header.size()), c.header);
        Decoded d = Decode(VQG_PathExtension(c.path), &saved, nullptr);
        ASSERT_TRUE(d.read);
        EXPECT_EQ(d.pixels, Bytes(b->pixels, b->pixels + 17 * 9 * 4));
        VQ_Graphics_RemoveBitmapHandle(b);
    }
    // JPEG does not give back identical pixels, so here just the reading and the width are
    // checked.
    vq_bitmap_t* b = PixelBitmap(16, 16, false);
    ASSERT_EQ(VQ_Graphics_SaveBitmap(b, "user://e.jpg", 100), 1);
    Bytes saved;
    ASSERT_TRUE(ReadHostBytes(UserPath("e.jpg"), &saved));
    Decoded d = Decode("jpg", &saved, nullptr);
    EXPECT_TRUE(d.read);
    EXPECT_EQ(d.width, 16u);
}

TEST_F(ImageCodecTest, FailedWriteKeepsTheOldFile) {
    vq_bitmap_t* small = PixelBitmap(4, 4, true);
    ASSERT_EQ(VQ_Graphics_SaveBitmap(small, "user://keep.tga", 100), 1);
    Bytes before;
    ASSERT_TRUE(ReadHostBytes(UserPath("keep.tga"), &before));
    // 70000 pixels wide: more than the 16-bit header field holds.
    vq_bitmap_t wide = {};
    Bytes pixels(70000 * 4, 9);
    // This bitmap is built by hand and borrows the vector's memory, so it goes straight to
    // WriteImageFile and must not be released like one from PixelBitmap.
    wide.pixels = pixels.data();
    wide.pixel_width = wide.width = 70000;
    wide.pixel_height = wide.height = 1;
    EXPECT_FALSE(WriteImageFile("user://keep.tga", &wide, 100));
    EXPECT_EQ(CountLog("ImageWriterTGA: image size is invalid - 'user://keep.tga'."), 1);
    Bytes after;
    ASSERT_TRUE(ReadHostBytes(UserPath("keep.tga"), &after));
    // Equal bytes mean that the refused write did not even truncate the existing file.
    EXPECT_EQ(after, before);

    EXPECT_FALSE(WriteImageFile("user://noextension", small, 100));
    EXPECT_EQ(CountLog("ImageWriter: unsupported file format '' - 'user://noextension'."), 1);
    Bytes none;
    EXPECT_FALSE(ReadHostBytes(UserPath("noextension"), &none));
}

}  // namespace
