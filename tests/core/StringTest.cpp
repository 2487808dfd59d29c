/*
 * Checks the text helpers at their edges: storage limits, null and empty input, text taken from
 * the object's own buffer, and output that does not fit. Each test builds its own objects, so the
 * tests share no state and need no order. Rules with many cases run through tables of input and
 * expected result. TextBuffer contents are compared by pointer and length rather than as C
 * strings, and number formatting is held against the C library's snprintf.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "core/StringSplitter.h"
#include "core/StringUtil.h"
#include "core/TextBuffer.h"
#include "core/nString.h"

// Fourteen characters and the terminator fill 15 bytes. Capacity reads 15 on both sides of the
// limit, so only IsInline tells the two forms apart.
TEST(nString, ShortTextsStayInlineUpTo14Characters) {
    nString s;
    EXPECT_EQ(s.Data(), nullptr);
    EXPECT_STREQ(s.Get(), "");
    s.Set("abcdefghijklmn");  // 14
    EXPECT_TRUE(s.IsInline());
    EXPECT_EQ(s.Capacity(), 15);
    s.Set("abcdefghijklmno");  // 15
    EXPECT_FALSE(s.IsInline());
    EXPECT_EQ(s.Capacity(), 15);
    EXPECT_STREQ(s.Get(), "abcdefghijklmno");
}

TEST(nString, SetReusesStorageWithinLimitsAndAcceptsOwnSuffix) {
    std::string longText(300, 'x');
    nString s(longText.c_str());
    const char* storage = s.Data();
    s.Set(std::string(200, 'y').c_str());  // 100 shorter: reused in place
    EXPECT_EQ(s.Data(), storage);
    EXPECT_EQ(s.Length(), 200);
    // The shrink is measured from the current 200 characters, not from the first 300, which would
    // make it 280 and over the limit.
    s.Set(std::string(20, 'z').c_str());  // 180 shorter: still within 255
    EXPECT_EQ(s.Data(), storage);

    nString t("prefix-and-a-long-suffix-text");
    // The source lies inside the string's own storage, so Set must not free or overwrite it before
    // the text is moved. This one is on the heap; u below repeats the check on inline text.
    t.Set(t.Get() + 7);
    EXPECT_STREQ(t.Get(), "and-a-long-suffix-text");
    nString u("short-suffix");
    u.Set(u.Get() + 6);
    EXPECT_STREQ(u.Get(), "suffix");
    u.Set(nullptr);
    EXPECT_EQ(u.Data(), nullptr);
    EXPECT_EQ(u.Length(), 0);
}

TEST(nString, CopiesAreDeepAndAppendJoins) {
    nString a("first part of a long text");
    nString b(a);
    b.Append(" + more");
    EXPECT_STREQ(a.Get(), "first part of a long text");
    EXPECT_STREQ(b.Get(), "first part of a long text + more");
    // Append leaves no spare room: 25 + 7 characters give a capacity of 32.
    EXPECT_EQ(b.Capacity(), b.Length());
    nString c = a + nullptr;
    EXPECT_STREQ(c.Get(), a.Get());
    EXPECT_STREQ(nString::Concat("x", nString("y")).Get(), "xy");
    EXPECT_STREQ(nString::Concat(nullptr, nString()).Get(), "");
    nString self("abc");
    // The text to append ends where the new text begins, so a plain copy up to the terminator
    // would overwrite the very terminator it looks for.
    self.Append(self.Get());
    EXPECT_STREQ(self.Get(), "abcabc");
}

TEST(nString, FormatGoesToHeapForLongResults) {
    nString s;
    std::string big(5000, 'q');
    s.Format("%s!", big.c_str());
    EXPECT_EQ(s.Length(), 5001);
    s.AppendFormat("%d", 42);
    EXPECT_EQ(std::string(s.Get()).substr(5000), "!42");
    EXPECT_STREQ(nString::CreateFormatted("%d-%s", 7, "x").Get(), "7-x");
}

// Replacement goes left to right and does not look again at what it has written. In "|||" the
// first two bars become one and the third is left, giving "||"; a second look would shrink that to
// "|". With "a" to "aa" it would never end.
TEST(nString, Replace) {
    struct Case {
        const char* text;
        const char* pattern;
        const char* replacement;
        const char* expected;
    } cases[] = {
        {"|||", "||", "|", "||"},        {"aaa", "a", "aa", "aaaaaa"},
        {"abcabc", "b", "", "acac"},     {"nothing here", "zz", "y", "nothing here"},
        {"x.y.z", ".", "::", "x::y::z"}, {"abab", "ab", "ab-ab", "ab-abab-ab"},
    };
    for (const Case& c : cases) {
        nString s(c.text);
        s.Replace(c.pattern, c.replacement);
        EXPECT_STREQ(s.Get(), c.expected) << c.text << " / " << c.pattern;
    }
    nString empty;
    empty.Replace("a", "b");
    EXPECT_EQ(empty.Data(), nullptr);
}

TEST(StringUtil, FormatStringShortCopies1022AndReportsFullLength) {
    char dest[1023];
    std::string big(2000, 'k');
    // The result is the untruncated length, as with snprintf, so a caller detects a cut by
    // comparing it with the buffer size: below, 10 characters against 8 bytes leave 7 and the
    // terminator.
    EXPECT_EQ(FormatStringShort(dest, "%s", big.c_str()), 2000);
    EXPECT_EQ(strlen(dest), 1022u);
    char small[8];
    EXPECT_EQ(FormatString(small, sizeof small, "%s", "0123456789"), 10);
    EXPECT_STREQ(small, "0123456");
}

// A trailing separator makes later parts exist as empty: "a,b," has an empty part 2, while "a,b"
// has none. GetStringToken returns an empty string either way, so only the null from
// CopyStringToken tells a missing part from an empty one.
TEST(StringUtil, TokensFollowTheSeparatorRules) {
    struct Case {
        const char* text;
        int n;
        const char* expected;  // null: part does not exist
    } cases[] = {
        {"a,b,", 0, "a"}, {"a,b,", 1, "b"}, {"a,b,", 2, ""}, {"a,b,", 3, ""},     {"a,b", 2, nullptr},
        {"a,,b", 1, ""},  {"a,,b", 2, "b"}, {"", 0, ""},     {"abc", 1, nullptr},
    };
    for (const Case& c : cases) {
        nString token = GetStringToken(c.text, c.n, ",");
        char buf[16];
        char* copied = CopyStringToken(buf, sizeof buf, c.text, ",", c.n);
        if (c.expected) {
            EXPECT_STREQ(token.Get(), c.expected) << c.text << " #" << c.n;
            ASSERT_NE(copied, nullptr) << c.text << " #" << c.n;
            EXPECT_STREQ(copied, c.expected);
        } else {
            EXPECT_TRUE(token.IsEmpty());
            EXPECT_EQ(copied, nullptr) << c.text << " #" << c.n;
        }
    }
    char tiny[2];
    // "ab" needs three bytes with its terminator. A part that does not fit gives null, not a
    // shortened copy.
    EXPECT_EQ(CopyStringToken(tiny, sizeof tiny, "ab,c", ",", 0), nullptr);  // does not fit
    EXPECT_EQ(CopyStringToken(tiny, 0, "a", ",", 0), nullptr);
    EXPECT_TRUE(GetStringToken("a,b", 0, nullptr).IsEmpty());
    std::string longPart(1023, 'p');
    // A part of 1023 characters comes back empty rather than cut.
    EXPECT_TRUE(GetStringToken(longPart.c_str(), 0, ",").IsEmpty());
}

TEST(StringUtil, EscapeCString) {
    char* e = EscapeCString("a\"b\\c\n\t\r\b");
    EXPECT_STREQ(e, "a\\\"b\\\\c\\n\\t\\r\\b");
    free(e);
    EXPECT_EQ(EscapeCString(nullptr), nullptr);
    // Null gives an allocated empty string here, which the caller must free, whereas EscapeCString
    // passes null through.
    char* d = DuplicateString(nullptr);
    EXPECT_STREQ(d, "");
    free(d);
}

TEST(StringUtil, ParseHexColor) {
    // The 9s show that all four values are written: six digits set alpha to 1, and only an
    // eight-digit colour brings its own. 80 hex is 128, and 128 / 255 is about 0.502.
    float c[4] = {9, 9, 9, 9};
    ParseHexColor(c, "#ff8000");
    EXPECT_FLOAT_EQ(c[0], 1.0f);
    EXPECT_NEAR(c[1], 0.502f, 0.001f);
    EXPECT_FLOAT_EQ(c[2], 0.0f);
    EXPECT_FLOAT_EQ(c[3], 1.0f);
    ParseHexColor(c, "FF800080");
    EXPECT_NEAR(c[3], 0.502f, 0.001f);
    float d[4] = {0.25f, 0.25f, 0.25f, 0.25f};
    // Input that is too short, null or empty must leave the colour as it was, so a caller can fill
    // in a default first.
    ParseHexColor(d, "#fff");
    ParseHexColor(d, nullptr);
    ParseHexColor(d, "");
    for (float v : d) EXPECT_FLOAT_EQ(v, 0.25f);
    ParseHexColor(d, "zz00ff");  // not a hex digit counts as 0
    EXPECT_FLOAT_EQ(d[0], 0.0f);
    EXPECT_FLOAT_EQ(d[2], 1.0f);
}

TEST(StringSplitter, SplitsAtCharacterAndDropsTrailingEmptyPart) {
    StringSplitter s("a,,b,", ',');
    ASSERT_EQ(s.Count(), 3);
    EXPECT_STREQ(s.Part(0), "a");
    EXPECT_STREQ(s.Part(1), "");
    EXPECT_STREQ(s.Part(2), "b");
    StringSplitter empty(nullptr, ',');
    EXPECT_EQ(empty.Count(), 0);
    // The zero character puts off the splitting until a separator string is set and Split is
    // called. The four colons are two separators with an empty part between them.
    StringSplitter words("one::two::::three", 0);
    words.SetSeparatorString("::");
    words.Split();
    ASSERT_EQ(words.Count(), 4);
    EXPECT_STREQ(words.Part(1), "two");
    EXPECT_STREQ(words.Part(2), "");
    EXPECT_STREQ(words.Part(3), "three");
}

TEST(TextBuffer, GrowsAndFixedBufferNeverOverruns) {
    TextBuffer grow;
    EXPECT_TRUE(FormatAppend(&grow, "%s-%d", "abc", 12));
    EXPECT_EQ(grow.length, 6);
    EXPECT_EQ(grow.capacity, 12);  // twice the needed length
    EXPECT_EQ(std::string(grow.data, (size_t)grow.length), "abc-12");
    std::string big(6000, 'w');
    EXPECT_TRUE(FormatAppend(&grow, "%s", big.c_str()));
    EXPECT_EQ(grow.length, 6006);

    char storage[16];
    memset(storage, '#', sizeof storage);
    // The buffer is told of only 8 of the 16 bytes; the '#' bytes behind them reveal any write
    // past the end, a terminator included. The append that does not fit still stores "5678" before
    // it reports failure.
    TextBuffer fixed(storage, 8);
    EXPECT_TRUE(FormatAppend(&fixed, "1234"));
    EXPECT_FALSE(FormatAppend(&fixed, "56789"));  // only 4 bytes of room
    EXPECT_EQ(fixed.length, 8);
    EXPECT_EQ(std::string(storage, 8), "12345678");
    for (int i = 8; i < 16; ++i) EXPECT_EQ(storage[i], '#');
}

TEST(TextBuffer, FixedAndIntegerFormsMatchPrintf) {
    // Halves at the last digit round to even as printf does; signs of values rounding to zero stay.
    const float kValues[] = {0.0f,    -0.0f,    0.125f,     0.375f,   2.5f,    3.5f,   -2.5f,       0.005f,
                             -0.004f, 1.0f / 3, 59.999996f, 119.5f,   -119.5f, 1e-30f, 16777216.0f, 3.0e9f,
                             1e15f,   1e16f,    -3.4e38f,   1.4e-45f, 0.995f,  1.005f, 99.995f,     57.29578f};
    const float kSpecial[] = {INFINITY, -INFINITY, NAN};
    std::vector<float> values(std::begin(kValues), std::end(kValues));
    values.insert(values.end(), std::begin(kSpecial), std::end(kSpecial));
    // A fixed seed gives the same values on every run, so a failure can be repeated. Taking the
    // bits as a float spreads the values over the whole range of exponents.
    uint32_t bits = 12345;
    for (int i = 0; i < 3000; ++i) {
        bits = bits * 1664525u + 1013904223u;
        float f;
        memcpy(&f, &bits, sizeof f);
        values.push_back(f);
        // At most 20 bits divided by 64 is exact in a float, so true ties occur, such as 32 / 64 =
        // 0.5 with no decimals. The thousandths below are mostly inexact and fall just beside a
        // tie.
        values.push_back((float)(int32_t)(bits >> 12) / 64.0f);  // whole, halves and quarters
        values.push_back((float)(int32_t)(bits >> 8) / 1000.0f);
    }
    for (float v : values) {
        for (int decimals = 0; decimals <= 9; ++decimals) {
            char expected[128], text[kFixedTextSize];
            snprintf(expected, sizeof expected, "%.*f", decimals, (double)v);
            int length = FormatFixed(text, v, decimals);
            ASSERT_STREQ(text, expected) << "decimals " << decimals;
            ASSERT_EQ(length, (int)strlen(expected));
        }
    }
    TextBuffer out;
    // The smallest value is written as a subtraction because 2147483648 does not fit an int.
    const int32_t kInts[] = {0, 7, -7, 120, -45000, 2147483647, -2147483647 - 1};
    std::string expected;
    for (int32_t n : kInts) {
        EXPECT_TRUE(AppendInt(&out, n));
        expected += std::to_string(n);
    }
    EXPECT_TRUE(AppendFixed(&out, -0.001f, 2));
    EXPECT_EQ(std::string(out.data, (size_t)out.length), expected + "-0.00");
}
