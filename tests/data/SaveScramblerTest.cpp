/*
 * Pins the binary form of scrambled saves and the conditions under which an image is refused. An
 * image is a 22-byte header followed by a payload as long as the text: 13 key characters and a
 * zero byte, the length at offset 14, the checksum at 18, the payload from 22. The tests go
 * through two helpers that turn the malloc'd results into vectors and strings. The key is shared
 * by all of them, so a test that changes it puts the old one back.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "data/SaveScrambler.h"

namespace {

std::vector<uint8_t> Scramble(const std::string& text) {
    size_t n = 0;
    uint8_t* image = SaveScrambler::Scramble(text.data(), text.size(), &n);
    std::vector<uint8_t> out(image, image + n);
    free(image);
    return out;
}

// A null result means the image was refused; then there is nothing to free and the caller's text
// is left as it was.
bool Unscrambles(const std::vector<uint8_t>& image, std::string* text = nullptr) {
    size_t n = 0;
    uint8_t* p = SaveScrambler::Unscramble(image.data(), image.size(), &n);
    if (!p) return false;
    if (text) text->assign((const char*)p, n);
    EXPECT_EQ(p[n], 0);  // terminated for the readers
    free(p);
    return true;
}

TEST(SaveScrambler, RoundTripsAnyBytes) {
    std::string binary;
    // Since 7 is odd, the first 256 steps already produce all byte values, zero included, and i >>
    // 8 shifts the pattern from one 256-byte run to the next. 70000 bytes also take the index past
    // 16 bits.
    for (int i = 0; i < 70000; ++i) binary += (char)(i * 7 + (i >> 8));
    for (const std::string& text : {std::string(), std::string("a"), std::string("<?xml?><root/>"), binary}) {
        auto image = Scramble(text);
        ASSERT_EQ(image.size(), text.size() + 22);
        EXPECT_EQ(memcmp(image.data(), SaveScrambler::GetKey(), 14), 0);  // key and its zero byte
        std::string back;
        ASSERT_TRUE(Unscrambles(image, &back));
        EXPECT_EQ(back, text);
    }
}

TEST(SaveScrambler, HeaderHoldsLengthAndChecksumLittleEndian) {
    auto image = Scramble("abc");
    EXPECT_EQ(image[14], 3);
    EXPECT_EQ(image[15] | image[16] | image[17], 0);
    // checksum = sum of i * (signed) s[i]
    int32_t sum = 0;
    for (int i = 0; i < 3; ++i) sum += i * (int8_t)image[22 + i];
    // The bytes are widened to unsigned before shifting, because a top byte of 0x80 or more
    // shifted by 24 does not fit a signed int.
    int32_t stored = (int32_t)((uint32_t)image[18] | (uint32_t)image[19] << 8 | (uint32_t)image[20] << 16 |
                               (uint32_t)image[21] << 24);
    EXPECT_EQ(stored, sum);
}

TEST(SaveScrambler, EveryTamperingIsRefused) {
    std::string text(70000, 'x');
    for (size_t i = 0; i < text.size(); ++i) text[i] = (char)('a' + i % 26);
    const auto good = Scramble(text);
    struct Case {
        const char* what;
        size_t offset;
    } cases[] = {{"tag", 0},
                 {"tag zero byte", 13},
                 {"length", 14},
                 {"length high byte", 17},
                 {"checksum", 18},
                 {"payload byte 1", 22 + 1},
                 {"payload byte 255", 22 + 255},
                 {"payload byte 65535", 22 + 65535}};
    // Flipping bit 0x40 moves a signed payload byte by 64, so the checksum moves by 64 times its
    // index: 64 at byte 1, 16320 at byte 255.
    for (const Case& c : cases) {
        auto image = good;
        image[c.offset] ^= 0x40;
        EXPECT_FALSE(Unscrambles(image)) << c.what;
    }
    // Cut, extended, and headers alone.
    auto cut = good;
    cut.pop_back();
    EXPECT_FALSE(Unscrambles(cut));
    auto longer = good;
    longer.push_back(0);
    EXPECT_FALSE(Unscrambles(longer));
    EXPECT_FALSE(Unscrambles(std::vector<uint8_t>(good.begin(), good.begin() + 21)));
    // A length field near 2^32 must not wrap around the header size.
    auto wrap = Scramble("");
    // In 32 bits 0xFFFFFFFF + 22 wraps to 21, which is below the 22 bytes present, so a bounds
    // check on that sum would pass.
    wrap[14] = wrap[15] = wrap[16] = wrap[17] = 0xFF;
    EXPECT_FALSE(Unscrambles(wrap));
    // The first payload byte has weight 0 in the checksum: it is the one change that passes.
    auto first = good;
    first[22] ^= 0x40;
    EXPECT_TRUE(Unscrambles(first));
}

TEST(SaveScrambler, KeyIsASettingOfThirteenCharacters) {
    std::string old = SaveScrambler::GetKey();
    EXPECT_EQ(old.size(), 13u);
    // A key of the wrong length returns 0 and leaves the current key in place.
    EXPECT_EQ(SaveScrambler::SetKey("short"), 0);
    EXPECT_EQ(SaveScrambler::GetKey(), old);
    auto image = Scramble("payload");
    ASSERT_EQ(SaveScrambler::SetKey("ABCDEFGHIJKLM"), 1);
    EXPECT_FALSE(Unscrambles(image));  // written with another key
    std::string back;
    EXPECT_TRUE(Unscrambles(Scramble("payload"), &back));
    EXPECT_EQ(back, "payload");
    ASSERT_EQ(SaveScrambler::SetKey(old.c_str()), 1);
    EXPECT_TRUE(Unscrambles(image));
}

// The scrambled form is pinned by a known answer: any change to the transform (a sign, a shift,
// the checksum) breaks every save already written.
TEST(SaveScrambler, KnownAnswer) {
    std::string previous = SaveScrambler::GetKey();
    ASSERT_EQ(SaveScrambler::SetKey("VelqoSaveKey1"), 1);
    const std::string text = "<r><a id=\"x\"/></r>";
    ASSERT_EQ(text.size(), 18u);
    const char* hex = "56656c716f536176654b657931001200000092e6ffffe60cd0c8eec802e7d0ce099ef2dbc9b4f1be";
    std::vector<uint8_t> expected;
    for (size_t i = 0; hex[i]; i += 2)
        expected.push_back((uint8_t)strtol(std::string(hex + i, 2).c_str(), nullptr, 16));
    ASSERT_EQ(expected.size(), 40u);
    EXPECT_EQ(Scramble(text), expected);
    std::string back;
    ASSERT_TRUE(Unscrambles(expected, &back));
    EXPECT_EQ(back, text);
    SaveScrambler::SetKey(previous.c_str());
}

}  // namespace
