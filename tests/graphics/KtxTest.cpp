// KTX textures: level layout, the header refusals with their messages, zlib-wrapped files, the
// level reads, and the bitmap loader choosing a .ktx beside an image.
#include <string.h>

#include <memory>

#include "BitmapTestSupport.h"
#include "SequenceTestSupport.h"
#include "filesystem/FileSystemService.h"
#include "graphics/BitmapLoader.h"

namespace {

// Keeps the opened file in the fixture and not in the test body: a loader opened from it still
// reads it for the level data. A test's own loader is destroyed before TearDown closes the file.
class KtxTest : public BitmapTest {
protected:
    // Opens res://<name> (written from `bytes`) with the KTX loader.
    std::unique_ptr<ImageLoaderImplementation> OpenFile(const std::string& name, const Bytes& bytes, bool* opened) {
        Put(name, bytes);
        file_ = VQ_FileSystem_OpenFile(name.c_str(), "rb");
        std::unique_ptr<ImageLoaderImplementation> loader(VQG_NewKtxLoader());
        // The target lives just for the Open call, while the loader is used after it, so nothing
        // read later may depend on it.
        vq_bitmap_t target = {};
        *opened = file_ && loader->Open(file_, &target);
        // The loader is returned even if opening failed; callers have to look at `opened`.
        return loader;
    }
    void TearDown() override {
        // Prints the collected log of a failing test, so that an unexpected loader message can be
        // seen next to the failed check.
        if (HasFailure())
            for (const std::string& line : LogLines()) printf("log: %s\n", line.c_str());
        if (file_) VQ_FileSystem_CloseFile(file_);
        file_ = nullptr;
        BitmapTest::TearDown();
    }
    vq_file_t* file_ = nullptr;
};

// The loader reads `bytes` in place, so the caller has to keep them alive and unchanged until its
// last read, not just until this returns.
bool OpenMemory(ImageLoaderImplementation* loader, const Bytes& bytes) {
    vq_bitmap_t target = {};
    return loader->OpenMemory(bytes.data(), bytes.size(), &target);
}

TEST_F(KtxTest, Dxt5LevelsAreLaidOutAndRead) {
    KtxFields fields;
    // 12 bytes of key/value data now stand between header and levels. The loader has to skip them,
    // or the level sizes would be read from the wrong place.
    fields.key_value_bytes = 12;
    Bytes bytes = MakeKtx(fields, 16, 9);
    std::unique_ptr<ImageLoaderImplementation> loader(VQG_NewKtxLoader());
    ASSERT_TRUE(OpenMemory(loader.get(), bytes));
    EXPECT_EQ(loader->GetFormat(), VQ_IMAGE_FORMAT_BC3_RGBA);
    EXPECT_TRUE(loader->HasAlpha());
    EXPECT_EQ(loader->GetMipLevelCount(), 9u);
    // The texture is 256x128 in 4x4 blocks of 16 bytes. Level 0 has 64 * 32 blocks, 32768 bytes,
    // with 64 * 16 = 1024 per block row. The others add 8192, 2048, 512, 128, 32 and three times
    // 16.
    EXPECT_EQ(loader->GetDataSize(), 43728u);
    uint64_t offset;
    uint32_t size, pitch;
    loader->GetMipLevel(0, &offset, &size, &pitch);
    EXPECT_EQ(offset, 0u);
    EXPECT_EQ(size, 32768u);
    EXPECT_EQ(pitch, 1024u);
    // Levels 6 to 8 are 4x2, 2x1 and 1x1 pixels. Each still takes one whole block, so sizes have
    // to be rounded up to blocks.
    for (uint32_t level = 6; level < 9; level++) {
        loader->GetMipLevel(level, &offset, &size, &pitch);
        EXPECT_EQ(size, 16u) << level;
    }
    // Offsets refer to the packed output, without the size word the file has before each level, so
    // the last level ends exactly at the data size.
    EXPECT_EQ(offset, 43728u - 16);
    std::vector<uint8_t> data(43728);
    ASSERT_TRUE(loader->ReadMipData(data.data(), data.size()));
    // The helper fills level n with the value n + 1. The bytes on both sides of the level 0
    // boundary show that no size word got into the output.
    EXPECT_EQ(data[0], 1);
    EXPECT_EQ(data[32767], 1);
    EXPECT_EQ(data[32768], 2);
    EXPECT_EQ(data[43727], 9);
}

TEST_F(KtxTest, FormatCodesAndAlpha) {
    const struct {
        uint32_t internal_format, block_bytes;
        int32_t code;
        bool alpha;
    } formats[] = {{0x83F0, 8, VQ_IMAGE_FORMAT_BC1_RGB, false},
                   {0x83F3, 16, VQ_IMAGE_FORMAT_BC3_RGBA, true},
                   {0x9274, 8, VQ_IMAGE_FORMAT_ETC2_RGB8, false},
                   {0x9278, 16, VQ_IMAGE_FORMAT_ETC2_RGBA8, true}};
    for (const auto& f : formats) {
        SCOPED_TRACE(f.code);
        KtxFields fields;
        fields.internal_format = f.internal_format;
        fields.width = 12, fields.height = 4, fields.levels = 2;
        Bytes bytes = MakeKtx(fields, f.block_bytes, 2);
        std::unique_ptr<ImageLoaderImplementation> loader(VQG_NewKtxLoader());
        ASSERT_TRUE(OpenMemory(loader.get(), bytes));
        EXPECT_EQ(loader->GetFormat(), f.code);
        EXPECT_EQ(loader->HasAlpha(), f.alpha);
        // 12x4 is 3 blocks, and the next level, 6x2, is rounded up to 2. That makes 40 bytes with
        // 8-byte blocks and 80 with 16-byte ones.
        EXPECT_EQ(loader->GetDataSize(), 3 * f.block_bytes + 2 * f.block_bytes);
    }
}

TEST_F(KtxTest, LevelsIntoPlacesAtTheirOwnPitch) {
    KtxFields fields;
    fields.internal_format = 0x83F0;
    fields.width = 8, fields.height = 8, fields.levels = 2;
    std::unique_ptr<ImageLoaderImplementation> loader(VQG_NewKtxLoader());
    Bytes bytes = MakeKtx(fields, 8, 2);  // the loader reads it in place
    ASSERT_TRUE(OpenMemory(loader.get(), bytes));
    EXPECT_FALSE(loader->HasAlpha());
    std::vector<uint8_t> buffer(256, 0);
    // Level 0 goes to offset 0 with 64 bytes from one block row to the next, level 1 to offset
    // 200. An 8x8 image has two block rows of 16 bytes, so they land at 0 and 64.
    vq_image_level_place_t places[2] = {{0, 0, 64}, {200, 0, 16}};
    EXPECT_FALSE(loader->ReadMipLevels(buffer.data(), buffer.size(), places, 1));
    EXPECT_EQ(CountLog("ImageLoaderKtx: mip level info count is less than image mip level count - 'MEMORY'."), 1);
    ASSERT_TRUE(loader->ReadMipLevels(buffer.data(), buffer.size(), places, 2));
    EXPECT_EQ(buffer[0], 1);
    EXPECT_EQ(buffer[15], 1);
    // Bytes 16 to 63 are the gap between block rows and 208 follows the single 8-byte block of
    // level 1. They must keep the zeros the buffer started with.
    EXPECT_EQ(buffer[16], 0);
    EXPECT_EQ(buffer[64], 1);
    EXPECT_EQ(buffer[200], 2);
    EXPECT_EQ(buffer[208], 0);
}

TEST_F(KtxTest, HeaderRefusalsNameTheirCause) {
    struct Case {
        const char* what;
        Bytes bytes;
        const char* text;
    };
    std::vector<Case> cases;
    // `f` is taken by value, so each case starts from its own copy. `stored` is how many levels
    // get data, whatever the header claims: the case with 16 levels has one.
    auto add = [&](const char* what, KtxFields f, const char* text, uint32_t stored = 1, uint32_t block = 16) {
        cases.push_back({what, MakeKtx(f, block, stored), text});
    };
    KtxFields f;
    f.levels = 1;
    cases.push_back(
        {"other byte order", MakeKtx(f, 16, 1, true), "file endianness differs from the system endianness"});
    KtxFields rgba = f;
    rgba.gl_type = 0x1401, rgba.gl_format = 0x1908;
    add("uncompressed", rgba, "non-compressed image types are not supported");
    KtxFields cube = f;
    cube.faces = 6;
    add("cube", cube, "cube textures are not supported");
    KtxFields line = f;
    line.height = 0;
    add("1D", line, "non-2D textures are not supported");
    KtxFields volume = f;
    volume.depth = 4;
    add("3D", volume, "non-2D textures are not supported");
    KtxFields array = f;
    array.array_elements = 2;
    add("array", array, "array textures are not supported");
    KtxFields unknown = f;
    unknown.internal_format = 0x8058;
    add("format", unknown, "image format is invalid");
    KtxFields wide = f;
    wide.width = 16385;
    add("too wide", wide, "image size is invalid");
    KtxFields narrow = f;
    narrow.width = 0;
    add("no width", narrow, "image size is invalid");
    KtxFields many = f;
    many.levels = 16;
    add("16 levels", many, "mip level count is invalid");
    KtxFields chain = f;
    chain.levels = 10;  // 256 x 128 has 9
    add("past the chain", chain, "mip level count is invalid");
    KtxFields key_values = f;
    key_values.key_value_bytes = 12;
    Bytes bytes = MakeKtx(key_values, 16, 1);
    // The length of the key/value data is the last header field, low byte first. It becomes
    // 0x7fffffff, so adding the header size to it would overflow a signed 32-bit number.
    bytes[60] = 0xff, bytes[61] = 0xff, bytes[62] = 0xff, bytes[63] = 0x7f;
    cases.push_back({"key/value past the end", bytes, "key/value data size is invalid"});
    // 40 bytes end inside the 64-byte header. This case and the next are made from the bytes with
    // the bad length, so they also show that their own checks come first.
    cases.push_back({"short header", Bytes(bytes.begin(), bytes.begin() + 40), "failed to read header"});
    Bytes signature = bytes;
    signature[3] = 'Y';
    cases.push_back({"signature", signature, "signature is invalid"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearLog();
        std::unique_ptr<ImageLoaderImplementation> loader(VQG_NewKtxLoader());
        EXPECT_FALSE(OpenMemory(loader.get(), c.bytes));
        // Exactly one line per refusal: the loader must stop at the first cause and not report a
        // second.
        EXPECT_EQ(CountLog(std::string("ImageLoaderKtx: ") + c.text + " - 'MEMORY'."), 1);
    }
}

TEST_F(KtxTest, OtherByteOrderNamesTheFile) {
    KtxFields f;
    // Starts as true, so the check below passes just because OpenFile stored a false.
    bool opened = true;
    auto loader = OpenFile("x.ktx", MakeKtx(f, 16, 9, true), &opened);
    EXPECT_FALSE(opened);
    EXPECT_EQ(CountLog("ImageLoaderKtx: file endianness differs from the system endianness - 'x.ktx'."), 1);
}

TEST_F(KtxTest, LevelDataMustMatchItsSize) {
    KtxFields f;
    f.levels = 2;
    Bytes bytes = MakeKtx(f, 16, 2);
    // Without key/value data the size word of level 0 directly follows the 64-byte header. 32768
    // has a low byte of 0, so this makes it 32769. Opening still succeeds, as the words are
    // compared when the levels are read.
    bytes[64] += 1;  // level 0 imageSize one too large
    std::unique_ptr<ImageLoaderImplementation> loader(VQG_NewKtxLoader());
    ASSERT_TRUE(OpenMemory(loader.get(), bytes));
    std::vector<uint8_t> data(loader->GetDataSize());
    // One byte too small is refused for the buffer, although the bad size word is there as well.
    EXPECT_FALSE(loader->ReadMipData(data.data(), data.size() - 1));
    EXPECT_EQ(CountLog("ImageLoaderKtx: image data buffer is not large enough - 'MEMORY'."), 1);
    EXPECT_FALSE(loader->ReadMipData(data.data(), data.size()));
    EXPECT_EQ(CountLog("ImageLoaderKtx: image mip level data size is invalid - 'MEMORY'."), 1);

    Bytes short_file = MakeKtx(f, 16, 2);
    // Takes the last byte off the last level. Opening does not notice; the read runs out of data.
    short_file.resize(short_file.size() - 1);
    std::unique_ptr<ImageLoaderImplementation> second(VQG_NewKtxLoader());
    ASSERT_TRUE(OpenMemory(second.get(), short_file));
    EXPECT_FALSE(second->ReadMipData(data.data(), data.size()));
    EXPECT_EQ(CountLog("ImageLoaderKtx: failed to read image mip level data - 'MEMORY'."), 1);
}

TEST_F(KtxTest, ZeroLevelsReadAsOneAndUnmarkedZlibIsInflated) {
    KtxFields f;
    f.levels = 0;
    bool opened = false;
    // The zlib bit in the file's value is not set here, so the loader has to find out by itself
    // that the data is compressed.
    auto loader = OpenFile("packed.ktx", Deflate(MakeKtx(f, 16, 1)), &opened);
    ASSERT_TRUE(opened);
    EXPECT_EQ(loader->GetMipLevelCount(), 1u);
    EXPECT_EQ(loader->GetDataSize(), 32768u);
    std::vector<uint8_t> data(32768);
    ASSERT_TRUE(loader->ReadMipData(data.data(), data.size()));
    EXPECT_EQ(data[32767], 1);
    // Recognising the compressed data must not leave a signature error in the log of a load that
    // worked.
    EXPECT_EQ(CountLog("ImageLoaderKtx: signature is invalid - 'packed.ktx'."), 0);
}

TEST_F(KtxTest, KtxBesideAnImageIsLoadedByTheRenderer) {
    // The front end is stopped before the capabilities change and started again afterwards, so
    // that it runs with the KTX extension and loader.
    StopFrontEnd();
    caps_.native_extension = "ktx";
    caps_.native_loader = [] { return VQG_NewKtxLoader(); };
    StartFrontEnd();
    KtxFields f;
    f.internal_format = 0x83F0;
    // 16x16 halves to 8, 4, 2 and 1, a full chain of 5 levels.
    f.width = 16, f.height = 16, f.levels = 5;
    Put("gfx/logo.png", Fixture("rgba8.png"));
    Put("gfx/logo.png.ktx", MakeKtx(f, 8, 5));
    vq_bitmap_t* b = VQ_Graphics_GetBitmap("gfx/logo.png");
    ASSERT_EQ(b->state, 3);
    // Both files exist and the PNG was asked for by name, so the path shows that the .ktx beside
    // it was preferred.
    EXPECT_STREQ(b->source_path, "gfx/logo.png.ktx");
    EXPECT_EQ(b->mip_levels, 5);
    EXPECT_EQ(Calls("CreateTextureFromImageLoader").size(), 1u);
}

}  // namespace
