// Animated bitmaps: the BMS file format (writer layout, read-back, refusals, RLE atlases),
// numbered frame patterns, BMS generation from source frames and manifest scaling.
#include <stdint.h>
#include <string.h>

#include <limits>

#include "BitmapTestSupport.h"
#include "SequenceTestSupport.h"
#include "core/CoreServices.h"
#include "data/EngineDataManager.h"
#include "data/Manifests.h"
#include "filesystem/FileSystemService.h"
#include "graphics/BitmapLoader.h"

namespace {

class SequenceTest : public BitmapTest {
protected:
    // Generated files are written where their frames are: a writable search path, searched first.
    void SetUp() override {
        BitmapTest::SetUp();
        VQ_FileSystem_AddSearchPath("docs://", 1);
    }
    std::string DocsPath(const std::string& name) const { return user_ + "/documents/" + name; }
    // fopen does not create folders, so mkdir makes the parents first. DocsPath puts a slash into
    // each path, so rfind finds one. A failing ASSERT leaves only this helper: the calling test
    // carries on with the failure recorded.
    void PutDocs(const std::string& name, const Bytes& bytes) {
        std::string path = DocsPath(name);
        std::string command = "mkdir -p '" + path.substr(0, path.rfind('/')) + "'";
        ASSERT_EQ(system(command.c_str()), 0);
        FILE* f = fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    void TearDown() override {
        // A refused read returns just false and gives its cause in the log, so a failed test
        // prints the log.
        if (HasFailure())
            for (const std::string& line : LogLines()) printf("log: %s\n", line.c_str());
        BitmapTest::TearDown();
    }
};

// Reads a BMS image from memory into `target` (frames and atlas).
bool ReadBms(const Bytes& bytes, vq_bitmap_t* target) {
    // The loader is held by a local and does not outlive the call, while what it read stays in
    // `target`, even after a failure. The caller releases that with FreeSequenceRecord.
    ImageHolder holder;
    return CreateImageLoader(&holder, "MEMORY", "bms", bytes.data(), bytes.size(), target) &&
           holder.loader->ReadPixels(nullptr, 1);
}

TEST_F(SequenceTest, WrittenFileHasTheLayoutAndReadsBackEqual) {
    SequenceRecord source(3, 4, 2);
    ASSERT_TRUE(WriteImageFile("user://walk.bms", source.Get(), 100));
    Bytes bytes;
    ASSERT_TRUE(ReadHostBytes(UserPath("walk.bms"), &bytes));
    // The signature takes 13 bytes with its NUL, the frame count 4 and the chunk name 16, which
    // makes 33. Three frame infos of 32 bytes make 96, and the atlas format and its size take 4
    // bytes each. The PNG thus starts at byte 137.
    ASSERT_GT(bytes.size(), 33u + 96 + 8);
    EXPECT_EQ(memcmp(bytes.data(), "VQ_Bm_Seq_v1\0", 13), 0);
    EXPECT_EQ(memcmp(bytes.data() + 13, "\3\0\0\0RGBAATLAS\0\0\0\0\0\0\0", 20), 0);
    const uint8_t* after = bytes.data() + 33 + 96;
    EXPECT_EQ(memcmp(after, "PNG\0", 4), 0);
    // The size is little-endian. The top byte is cast first because shifting an int of 0x80 or
    // more by 24 would overflow. The size must equal all that is left, so nothing may follow the
    // PNG.
    uint32_t png_size = after[4] | after[5] << 8 | after[6] << 16 | (uint32_t)after[7] << 24;
    EXPECT_EQ(png_size, bytes.size() - (33 + 96 + 8));
    EXPECT_EQ(memcmp(after + 8, "\x89PNG", 4), 0);

    vq_bitmap_t read = {};
    ASSERT_TRUE(ReadBms(bytes, &read));
    ASSERT_EQ(read.frame_count, 3);
    const vq_bitmap_t* frames = source.Get()->frames;
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read.frames[i].width, frames[i].width);
        EXPECT_EQ(read.frames[i].height, frames[i].height);
        EXPECT_EQ(read.frames[i].pixel_width, frames[i].width);
        EXPECT_EQ(read.frames[i].frame_index, frames[i].frame_index);
        EXPECT_EQ(read.frames[i].frames_per_second, frames[i].frames_per_second);
        // The frames own no atlas of their own: each points at the one held by the record.
        EXPECT_EQ(read.frames[i].packed, read.packed);
    }
    // The second frame repeats the first, the third the second: all show the first's rectangle.
    for (int i = 0; i < 3; i++) {
        // Frames 1 and 2 carry 0.5 in all their own coordinates. Getting 0.125 and 0.875 back
        // shows that duplicate_of was followed, for frame 2 over two steps to frame 0.
        EXPECT_EQ(read.frames[i].u_min, frames[0].u_min);
        EXPECT_EQ(read.frames[i].v_max, frames[0].v_max);
    }
    ASSERT_NE(read.packed, nullptr);
    EXPECT_STREQ(read.packed->name, "atlas:MEMORY");
    EXPECT_EQ(read.packed->padding_mode, VQ_NO_PADDING);
    ASSERT_EQ(read.packed->pixel_width, 4);
    ASSERT_EQ(read.packed->pixel_height, 2);
    EXPECT_EQ(memcmp(read.packed->pixels, source.Get()->packed->pixels, 4 * 2 * 4), 0);
    FreeSequenceRecord(&read);
}

TEST_F(SequenceTest, BitmapWithoutAtlasIsNotWritten) {
    // A zeroed record has a null `packed`, which is what the writer must refuse.
    vq_bitmap_t plain = {};
    plain.frame_count = 0;
    EXPECT_FALSE(WriteImageFile("user://plain.bms", &plain, 100));
    EXPECT_EQ(CountLog("ImageWriterBMS: bitmap has no atlas - 'user://plain.bms'."), 1);
}

// Each case is a copy of one good file with a single spot damaged, so the message it gives can
// come only from the check of that spot.
TEST_F(SequenceTest, MalformedFilesAreRefusedWithTheirCause) {
    SequenceRecord source(3, 4, 2);
    ASSERT_TRUE(WriteImageFile("user://good.bms", source.Get(), 100));
    Bytes good;
    ASSERT_TRUE(ReadHostBytes(UserPath("good.bms"), &good));
    struct Case {
        const char* what;
        Bytes bytes;
        const char* message;
    };
    // Overwrites the little-endian count at bytes 13 to 16 and leaves the three frame infos alone.
    // For example, 1000000000 is 0x3B9ACA00 and is stored as 00 CA 9A 3B.
    auto with_count = [&](uint32_t count) {
        Bytes b = good;
        for (int i = 0; i < 4; i++) b[13 + i] = (uint8_t)(count >> (8 * i));
        return b;
    };
    Bytes thirteenth = good;
    // Byte 12 is the NUL behind the twelve visible characters, so comparing the text alone would
    // let this file through.
    thirteenth[12] = 'x';
    // Cut at byte 97, after two infos, while the count still promises three.
    Bytes two_infos(good.begin(), good.begin() + 33 + 64);
    Bytes chunk = good;
    // The chunk name starts at byte 17, so byte 25 is the last letter of RGBAATLAS.
    chunk[25] = 'X';
    Bytes format = good;
    memcpy(&format[33 + 96], "GIF\0", 4);
    Bytes png_size = good;
    // This is the top byte of the PNG size. It raises the size to at least 0x7F000000, about two
    // thousand million bytes, far more than the file holds.
    png_size[33 + 96 + 7] = 0x7f;
    Case cases[] = {
        {"13th byte", thirteenth, "ImageLoaderBms: failed to read signature, or signature is invalid - 'MEMORY'."},
        {"count 0", with_count(0), "ImageLoaderBms: failed to read frame count, or frame count is invalid - 'MEMORY'."},
        {"count -1", with_count(0xffffffffu),
         "ImageLoaderBms: failed to read frame count, or frame count is invalid - 'MEMORY'."},
        {"count 10^9", with_count(1000000000u),
         "ImageLoaderBms: failed to read frame count, or frame count is invalid - 'MEMORY'."},
        {"two infos", two_infos, "ImageLoaderBms: failed to read frame info - 'MEMORY'."},
        {"chunk", chunk, "ImageLoaderBms: failed to read chunk name, or chunk name is unknown - 'MEMORY'."},
        {"format", format, "ImageLoaderBms: unknown atlas format 'GIF' - 'MEMORY'."},
        {"png size", png_size, "ImageLoaderBms: failed to read atlas PNG data - 'MEMORY'."},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the messages of earlier cases would add to the count; three of the cases
        // share one text.
        ClearLog();
        vq_bitmap_t read = {};
        EXPECT_FALSE(ReadBms(c.bytes, &read));
        EXPECT_EQ(CountLog(c.message), 1);
        // The atlas record may already exist when the read fails, so either it is missing or it
        // has no pixels.
        EXPECT_TRUE(read.packed == nullptr || read.packed->pixels == nullptr);
        FreeSequenceRecord(&read);
    }
}

// Frame infos a damaged file would hand on as a ready bitmap: the read fails with the frame and
// the values named (the second frame is spoilt; the first is fine).
TEST_F(SequenceTest, FramesWithImpossibleSizesRatesOrCoordinatesAreRefused) {
    SequenceRecord source(3, 4, 2);
    ASSERT_TRUE(WriteImageFile("user://good.bms", source.Get(), 100));
    Bytes good;
    ASSERT_TRUE(ReadHostBytes(UserPath("good.bms"), &good));
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Byte offsets within one 32-byte frame info. Offset 8 is missing from the list because it
    // holds the frame index, which no case spoils.
    enum { kWidth = 0, kHeight = 4, kRate = 12, kUMin = 16, kVMin = 20, kUMax = 24, kVMax = 28 };
    struct Case {
        int field;
        bool is_float;
        int32_t integer;
        float number;
        const char* text;
    };
    // A row spoils one field, and the message shows the others as the file holds them: 4 x 2 for
    // the size and 0.125, 0.25, 0.75, 0.875 for the coordinates. Those are frame 0's coordinates,
    // since frame 1 repeats it.
    const Case cases[] = {
        {kWidth, false, 0, 0, "frame 1 has an invalid size (0 x 2)"},
        {kWidth, false, -5, 0, "frame 1 has an invalid size (-5 x 2)"},
        {kHeight, false, 100000, 0, "frame 1 has an invalid size (4 x 100000)"},
        {kHeight, false, INT32_MIN, 0, "frame 1 has an invalid size (4 x -2147483648)"},
        {kRate, true, 0, nan, "frame 1 has an invalid rate (nan frames per second)"},
        {kRate, true, 0, inf, "frame 1 has an invalid rate (inf frames per second)"},
        {kRate, true, 0, -1, "frame 1 has an invalid rate (-1 frames per second)"},
        {kRate, true, 0, 1e9f, "frame 1 has an invalid rate (1e+09 frames per second)"},
        {kUMin, true, 0, nan, "frame 1 has invalid texture coordinates (nan, 0.25, 0.75, 0.875)"},
        {kVMax, true, 0, -inf, "frame 1 has invalid texture coordinates (0.125, 0.25, 0.75, -inf)"},
        {kUMax, true, 0, 2, "frame 1 has invalid texture coordinates (0.125, 0.25, 2, 0.875)"},
        {kVMin, true, 0, -0.5f, "frame 1 has invalid texture coordinates (0.125, -0.5, 0.75, 0.875)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Bytes bytes = good;
        uint32_t bits = (uint32_t)c.integer;
        // Takes the float's bit pattern, not its value converted to an integer, so nan and inf
        // reach the file unchanged.
        if (c.is_float) memcpy(&bits, &c.number, 4);
        // 33 skips the header and 32 the info of frame 0. A height of frame 1 thus starts at byte
        // 33 + 32 + 4 = 69.
        for (int i = 0; i < 4; i++) bytes[33 + 32 + c.field + i] = (uint8_t)(bits >> (8 * i));
        ClearLog();
        vq_bitmap_t read = {};
        EXPECT_FALSE(ReadBms(bytes, &read));
        EXPECT_EQ(CountLog(std::string("ImageLoaderBms: ") + c.text + " - 'MEMORY'."), 1);
        EXPECT_TRUE(read.packed == nullptr || read.packed->pixels == nullptr) << "the atlas is not read";
        FreeSequenceRecord(&read);

        // Through the bitmap table: not ready, and no frame source to make it from.
        const std::string name = "fx/bad" + std::to_string(&c - cases) + ".bms";
        PutDocs(name, bytes);
        vq_bitmap_t* b = VQ_Graphics_GetBitmap(name.c_str());
        EXPECT_EQ(b->state, 1);
        EXPECT_FALSE(b->has_texture);
        EXPECT_EQ(CountLog("BitmapLoader: failed to load a BMS file, attempting to generate it - '" + name + "'."), 1);
    }
    // The limits themselves load.
    Bytes edge = good;
    const float rate = 1000, one = 1, zero = 0;
    // The range ends are inclusive: a rate of 1000 and coordinates of exactly 0 and 1 pass, while
    // 2 and -0.5 were refused above.
    memcpy(&edge[33 + 32 + kRate], &rate, 4);
    memcpy(&edge[33 + 32 + kUMin], &zero, 4);
    memcpy(&edge[33 + 32 + kUMax], &one, 4);
    vq_bitmap_t read = {};
    EXPECT_TRUE(ReadBms(edge, &read));
    FreeSequenceRecord(&read);
}

TEST_F(SequenceTest, RunLengthAtlasFillsExactly) {
    const uint8_t pixel[4] = {10, 20, 30, 40};
    vq_bitmap_t read = {};
    // A 2 x 2 atlas needs four pixels. The run of 0 adds none and is no error, and the run of 4
    // fills the rest.
    ASSERT_TRUE(ReadBms(RleBms(2, 2, {{0, pixel}, {4, pixel}}), &read));
    ASSERT_NE(read.packed->pixels, nullptr);
    for (int i = 0; i < 4; i++) EXPECT_EQ(memcmp(read.packed->pixels + i * 4, pixel, 4), 0) << i;
    // The flag stays clear although the pixels have an alpha of 40.
    EXPECT_FALSE(read.packed->flags & VQ_BITMAP_FLAG_ALPHA);

    // A run past the last pixel, or a run short of it, leaves no pixels.
    EXPECT_FALSE(ReadBms(RleBms(2, 2, {{5, pixel}}), &read));
    // The same record is read into again, so null also shows that the pixels of the successful
    // read are gone.
    EXPECT_EQ(read.packed->pixels, nullptr);
    EXPECT_FALSE(ReadBms(RleBms(2, 2, {{3, pixel}}), &read));
    EXPECT_EQ(read.packed->pixels, nullptr);
    // With no pixels to fill, an empty run list would fit exactly, so only the check of the
    // dimensions can refuse this. The width of 16385 is refused by the same check, hence the count
    // of 2.
    EXPECT_FALSE(ReadBms(RleBms(0, 2, {}), &read));
    EXPECT_FALSE(ReadBms(RleBms(16385, 1, {}), &read));
    EXPECT_EQ(CountLog("ImageLoaderBms: failed to read atlas RLE dimensions - 'MEMORY'."), 2);
    FreeSequenceRecord(&read);
}

TEST_F(SequenceTest, ReusedFrameListKeepsNoOldContents) {
    vq_bitmap_t read = {};
    read.frame_count = 5;
    // Made with new[] because FreeSequenceRecord releases the list with delete[], whether the
    // reader kept it or replaced it.
    read.frames = new vq_bitmap_t[5]();
    for (int i = 0; i < 5; i++) read.frames[i].frame_index = 77, read.frames[i].u_max = 9.0f;
    vq_bitmap_t* list = read.frames;
    const uint8_t pixel[4] = {1, 2, 3, 4};
    ASSERT_TRUE(ReadBms(RleBms(1, 1, {{1, pixel}}, 2), &read));
    EXPECT_EQ(read.frames, list);
    EXPECT_EQ(read.frame_count, 2);
    // Goes over all five entries, not just the two now in use: the three behind frame_count must
    // lose their old contents as well.
    for (int i = 0; i < 5; i++) EXPECT_NE(read.frames[i].frame_index, 77) << i;
    FreeSequenceRecord(&read);
}

TEST_F(SequenceTest, FramePatternFindsNumbersWithTheAllowedGaps) {
    for (int n : {3, 4, 5, 6, 7, 8, 9, 10, 12}) Put(FrameFile("anim/walk_", n, "tga"), FlatTga(2, 2, 1, 2, 3));
    Put("anim/run_0000.tga", FlatTga(2, 2, 1, 2, 3));
    Put("anim/run_0007.tga", FlatTga(2, 2, 1, 2, 3));
    // Numbering need not start at 0, and a single missing number (11) does not end the search. In
    // the run_ files 1 to 6 are missing, which is too wide a gap, so 7 is not found.
    std::vector<uint32_t> walk = BitmapLoader::FindFrameNumbers("anim/walk_*.tga", 0);
    EXPECT_EQ(walk, (std::vector<uint32_t>{3, 4, 5, 6, 7, 8, 9, 10, 12}));
    EXPECT_EQ(BitmapLoader::FindFrameNumbers("anim/run_*.tga", 0), std::vector<uint32_t>{0});
    EXPECT_TRUE(BitmapLoader::FindFrameNumbers("anim/walk_*.tga", 1000).empty());

    vq_bitmap_t* b = VQ_Graphics_GetBitmap("anim/walk_*.tga");
    ASSERT_EQ(b->state, 3);
    ASSERT_EQ(b->frame_count, 9);
    EXPECT_STREQ(b->frames[8].name, "anim/walk_0012.tga");
    // frame_index is the position in the list, not the number in the file name, which is 12 here.
    // No rate is given for these frames, so they get 30.
    EXPECT_EQ(b->frames[8].frame_index, 8);
    EXPECT_EQ(b->frames[8].frames_per_second, 30.0f);
    for (int i = 0; i < 9; i++) EXPECT_EQ(b->frames[i].state, 3);
}

TEST_F(SequenceTest, PercentInANameIsNotAFormat) {
    // Every * becomes the number padded to four digits, while % is copied as plain text. Used as a
    // printf format, %s and %n would fetch arguments that were never passed.
    EXPECT_STREQ(VQG_FrameName("mods/100%s_%n/a*-*.png", 7).Get(), "mods/100%s_%n/a0007-0007.png");
    EXPECT_STREQ(VQG_FrameName("plain.png", 7).Get(), "plain.png");
    EXPECT_STREQ(VQG_FrameName("*", 1234).Get(), "1234");
}

TEST_F(SequenceTest, MissingBmsIsGeneratedBesideItsFramesAndLoaded) {
    // Frames 0-2 are equal (stored once), the others differ.
    for (int n = 0; n < 10; n++) {
        // From frame 3 on the shades run from 90 to 150 in steps of 10, well beyond the tolerance
        // for repeated frames. The widths alternate as well: frame 3 is 4 + 1 = 5 wide, frame 4 is
        // 4 wide.
        uint8_t shade = n < 3 ? 50 : (uint8_t)(60 + 10 * n);
        PutDocs(FrameFile("fx/boom", n, "tga"), FlatTga(n < 3 ? 4 : 4 + n % 2, 3, shade, 0, 0));
    }
    vq_bitmap_t* b = VQ_Graphics_GetBitmap("fx/boom.bms");
    ASSERT_EQ(b->state, 3);
    ASSERT_EQ(b->frame_count, 10);
    Bytes written;
    ASSERT_TRUE(ReadHostBytes(DocsPath("fx/boom.bms"), &written));
    // A file that does not exist goes straight to generation. This message is for a file that was
    // found but could not be read, as in the next test.
    EXPECT_EQ(CountLog("BitmapLoader: failed to load a BMS file, attempting to generate it - 'fx/boom.bms'."), 0);
    EXPECT_EQ(b->frames[0].u_min, b->frames[1].u_min);
    EXPECT_EQ(b->frames[0].v_min, b->frames[2].v_min);
    EXPECT_EQ(b->frames[0].u_max, b->frames[2].u_max);
    // Frame 3 may share a column or a row of the atlas with frame 0, but not both, as that would
    // be the same rectangle.
    EXPECT_NE(b->frames[0].u_min == b->frames[3].u_min && b->frames[0].v_min == b->frames[3].v_min, true);
    EXPECT_EQ(b->frames[3].width, 5);
    EXPECT_EQ(b->frames[9].frame_index, 9);
    for (int i = 0; i < 10; i++) EXPECT_EQ(b->frames[i].state, 3);
    EXPECT_TRUE(b->has_texture);
    ASSERT_NE(b->packed, nullptr);
    EXPECT_EQ(b->packed->pixels, nullptr);  // not kept
}

TEST_F(SequenceTest, UnreadableBmsIsRegeneratedAndSeparatedFramesAreFound) {
    // Two bytes are too short for the signature, so the file is found but its load fails.
    PutDocs("fx/pop.bms", Bytes{'V', 'Q'});
    // These names have an underscore before the digits, unlike fx/boom0000.tga above; generation
    // must find both spellings.
    for (int n = 0; n < 3; n++) PutDocs(FrameFile("fx/pop_", n, "tga"), FlatTga(2, 2, (uint8_t)(10 * n), 0, 0));
    vq_bitmap_t* b = VQ_Graphics_GetBitmap("fx/pop.bms");
    ASSERT_EQ(b->state, 3);
    EXPECT_EQ(b->frame_count, 3);
    EXPECT_EQ(CountLog("BitmapLoader: failed to load a BMS file, attempting to generate it - 'fx/pop.bms'."), 1);

    vq_bitmap_t* none = VQ_Graphics_GetBitmap("fx/none.bms");
    EXPECT_EQ(none->state, 1);
    EXPECT_EQ(CountLog("BitmapLoader: failed to generate a BMS file - 'fx/none.bms'."), 1);
}

TEST_F(SequenceTest, ManifestHeightScalesEveryFrame) {
    std::string xml =
        "<?xml version=\"1.0\"?><root><array id=\"FILES\"><node id=\"fx/big.bms\" h=\"256\"/>"
        "<node id=\"fx/flat.bms\" w=\"3\"/></array></root>";
    Put("manifest.xml", Bytes(xml.begin(), xml.end()));
    // Loaded before the bitmaps are first asked for, so that their nodes are known when the frames
    // are scaled.
    ASSERT_EQ(VQI_LoadManifest("res://manifest.xml"), 1);
    for (int n = 0; n < 2; n++) {
        PutDocs(FrameFile("fx/big", n, "tga"), FlatTga(64 + n, 128 - n, (uint8_t)n, 0, 0));
        PutDocs(FrameFile("fx/flat", n, "tga"), FlatTga(8, 4, (uint8_t)n, 0, 0));
    }
    vq_bitmap_t* big = VQ_Graphics_GetBitmap("fx/big.bms");
    ASSERT_EQ(big->frame_count, 2);
    // One factor serves all frames: 256 / 128 = 2. Frame 1 is 65 x 127 and becomes 130 x 254; it
    // is not stretched to 256 by itself.
    EXPECT_EQ(big->frames[0].width, 128);
    EXPECT_EQ(big->frames[0].height, 256);
    EXPECT_EQ(big->frames[1].width, 130);
    EXPECT_EQ(big->frames[1].height, 254);

    // A node without a height leaves the frames as they are.
    vq_bitmap_t* flat = VQ_Graphics_GetBitmap("fx/flat.bms");
    ASSERT_EQ(flat->frame_count, 2);
    // The node's w of 3 has no effect without an h.
    EXPECT_EQ(flat->frames[0].width, 8);
    EXPECT_EQ(flat->frames[0].height, 4);
    EXPECT_EQ(CountLog("BitmapLoader: no manifest height to scale the frames to, they stay unscaled - 'fx/flat.bms'."),
              1);
}

TEST_F(SequenceTest, RepeatedFramesToleranceIsThreePerChannel) {
    vq_bitmap_t frames[4] = {};
    // `near` differs from `a` by 3, 3, 0 and 3, which is just within the tolerance. `far` is 10
    // away from `a` in its first channel and 7 away from `near`.
    uint8_t a[4] = {100, 100, 100, 255}, near[4] = {103, 97, 100, 252}, far[4] = {110, 100, 100, 255};
    uint8_t* pixels[4] = {a, near, far, a};
    for (int i = 0; i < 4; i++) frames[i].pixel_width = frames[i].pixel_height = 1, frames[i].pixels = pixels[i];
    MarkRepeatedFrames(frames, 4);
    EXPECT_EQ(frames[0].duplicate_of, nullptr);
    EXPECT_EQ(frames[1].duplicate_of, &frames[0]);
    EXPECT_EQ(frames[2].duplicate_of, nullptr);
    // Frame 3 equals frame 0 exactly but is linked to frame 1, the closest earlier match. Links
    // can therefore form chains, and a reader must follow them to a frame with no duplicate_of.
    EXPECT_EQ(frames[3].duplicate_of, &frames[1]);
}

}  // namespace
