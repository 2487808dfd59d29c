/*
 * Checks byte buffer compression by exact output, by round trips at both extremes of
 * compressibility, and by refusal of altered input. The layout relied on is a 12-byte header
 * followed by a zlib stream: the tag "OStc", the original size and the stream size. Tests that
 * forge or damage a buffer write the size fields with PutU32, and buffers the library returns go
 * back through VQ_FreeByteBuffer.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <vector>

#include "core/CoreServices.h"

namespace {
// Writes the least significant byte first whatever the host's byte order, so 17 becomes 17, 0, 0,
// 0.
void PutU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = (uint8_t)(v >> (8 * i));
}
}  // namespace

TEST(ByteBuffer, CompressedFormOfAbcByteForByte) {
    vq_buffer_t* b = VQ_CompressByteBuffer("abc", 3);
    ASSERT_NE(b, nullptr);
    // The sizes are 3 input bytes and 11 stream bytes, 23 in total with the header. The last four
    // bytes are the Adler-32 of "abc", 0x024d0127.
    const uint8_t expected[] = {'O',  'S',  't',  'c',  3,    0,    0,    0,    11,   0,    0,   0,
                                0x78, 0xda, 0x4b, 0x4c, 0x4a, 0x06, 0x00, 0x02, 0x4d, 0x01, 0x27};
    ASSERT_EQ(b->length, sizeof expected);
    EXPECT_EQ(memcmp(b->data, expected, sizeof expected), 0);
    EXPECT_TRUE(VQ_IsCompressedByteBuffer(b->data, b->length));
    // One byte less no longer agrees with the stored stream size of 11.
    EXPECT_FALSE(VQ_IsCompressedByteBuffer(b->data, b->length - 1));
    EXPECT_FALSE(VQ_IsCompressedByteBuffer(nullptr, b->length));
    vq_buffer_t* d = VQ_DecompressByteBuffer(b->data, b->length);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->length, 3u);
    EXPECT_EQ(memcmp(d->data, "abc", 3), 0);
    VQ_FreeByteBuffer(d);
    VQ_FreeByteBuffer(b);
}

TEST(ByteBuffer, IncompressibleInputRoundTrips) {
    std::vector<uint8_t> data(2000000);
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 rng(1234);
    for (auto& byte : data) byte = (uint8_t)rng();
    vq_buffer_t* b = VQ_CompressByteBuffer(data.data(), (uint32_t)data.size());
    ASSERT_NE(b, nullptr);
    EXPECT_GT(b->length, data.size());  // random data grows a little
    vq_buffer_t* d = VQ_DecompressByteBuffer(b->data, b->length);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->length, data.size());
    EXPECT_EQ(memcmp(d->data, data.data(), data.size()), 0);
    VQ_FreeByteBuffer(d);
    VQ_FreeByteBuffer(b);
}

TEST(ByteBuffer, MostCompressibleInputStillRoundTrips) {
    // Long runs compress close to deflate's limit; the stored-size check must still accept them.
    std::vector<uint8_t> zeros(10 * 1024 * 1024, 0);
    vq_buffer_t* b = VQ_CompressByteBuffer(zeros.data(), (uint32_t)zeros.size());
    ASSERT_NE(b, nullptr);
    // The bound is 10485 bytes; deflate's best ratio of about 1032 to 1 gives roughly 10160, so
    // there is little slack.
    EXPECT_LT(b->length, zeros.size() / 1000);
    vq_buffer_t* d = VQ_DecompressByteBuffer(b->data, b->length);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->length, zeros.size());
    EXPECT_EQ(memcmp(d->data, zeros.data(), zeros.size()), 0);
    VQ_FreeByteBuffer(d);
    VQ_FreeByteBuffer(b);
}

TEST(ByteBuffer, DecompressRejectsWrongStoredSizes) {
    vq_buffer_t* b = VQ_CompressByteBuffer("hello hello hello", 17);
    ASSERT_NE(b, nullptr);
    std::vector<uint8_t> copy(b->data, b->data + b->length);
    struct Case {
        uint32_t stored;
        const char* why;
    } cases[] = {
        {18, "larger than the stream inflates to"},
        {16, "smaller than the stream inflates to"},
        {0xFFFFFFF0u, "no stream of this length can give it"},
        {0, "stream is not empty"},
    };
    for (const Case& c : cases) {
        // Only the original size at offset 4 changes; the stream stays intact, so a refusal can
        // come from nothing but the size comparison.
        PutU32(copy.data() + 4, c.stored);
        EXPECT_EQ(VQ_DecompressByteBuffer(copy.data(), (uint32_t)copy.size()), nullptr) << c.why;
    }
    copy[copy.size() - 1] ^= 0xff;  // damaged check value
    // Restores the correct size, which leaves the check value as the one thing wrong.
    PutU32(copy.data() + 4, 17);
    EXPECT_EQ(VQ_DecompressByteBuffer(copy.data(), (uint32_t)copy.size()), nullptr);
    VQ_FreeByteBuffer(b);
}

TEST(ByteBuffer, StoredSizeZeroIsAllowed) {
    uint8_t stream[32];
    uLongf n = sizeof stream;
    // The buffer is built by hand because VQ_CompressByteBuffer returns null for empty input. Even
    // an empty input yields a stream with bytes in it, so n is not 0.
    ASSERT_EQ(compress2(stream, &n, (const Bytef*)"", 0, 9), Z_OK);
    std::vector<uint8_t> buf(12 + n);
    memcpy(buf.data(), "OStc", 4);
    PutU32(buf.data() + 4, 0);
    PutU32(buf.data() + 8, (uint32_t)n);
    memcpy(buf.data() + 12, stream, n);
    vq_buffer_t* d = VQ_DecompressByteBuffer(buf.data(), (uint32_t)buf.size());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->length, 0u);
    EXPECT_EQ(d->data, nullptr);
    VQ_FreeByteBuffer(d);
}

TEST(ByteBuffer, CreateAndCompressEdgeCases) {
    vq_buffer_t* empty = VQ_CreateByteBuffer(0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->data, nullptr);
    EXPECT_EQ(empty->length, 0u);
    EXPECT_EQ(empty->capacity, 0u);
    VQ_FreeByteBuffer(empty);
    vq_buffer_t* some = VQ_CreateByteBuffer(10);
    EXPECT_EQ(some->length, 10u);
    VQ_FreeByteBuffer(some);
    VQ_FreeByteBuffer(nullptr);
    EXPECT_EQ(VQ_CompressByteBuffer(nullptr, 4), nullptr);
    EXPECT_EQ(VQ_CompressByteBuffer("x", 0), nullptr);
}
