// Interaction tips: the tips file, how strongly a tip shows at a distance, the keycard door's
// line, and the button markup that tags become (image names written in, never a format).
#include <gtest/gtest.h>

#include <string.h>

#include "GraphicsTestSupport.h"
#include "data/DataManager.h"
#include "screens/InteractionTips.h"
#include "screens/StringDictionary.h"

namespace {

class InteractionTipsTest : public GraphicsTest {};

TEST_F(InteractionTipsTest, StringDictionaryAppendsAnEmptyEntryForAMissingName) {
    StringDictionary dictionary;
    // Get hands back a reference, so assigning through it both creates the entry and fills it.
    dictionary.Get("a") = "one";
    EXPECT_EQ(dictionary.Get("a"), "one");
    EXPECT_EQ(dictionary.Count(), 1);
    EXPECT_EQ(dictionary.Get("b"), "");
    EXPECT_EQ(dictionary.Count(), 2);
    // Find looks without adding: the count stays at 2, whereas Get("b") above raised it from 1.
    EXPECT_EQ(dictionary.Find("c"), nullptr);
    EXPECT_EQ(dictionary.Count(), 2);
}

TEST_F(InteractionTipsTest, AlphaFallsFromFullAt272ToNoneAt340) {
    // The fade is linear over the last 68 units: (340 - 300) / 68 = 0.5882. Nearer than 272 it is
    // held at 1, and NaN counts as out of reach.
    EXPECT_NEAR(InteractionTips::TipAlpha(300.0f), 0.5882f, 1e-4f);
    EXPECT_FLOAT_EQ(InteractionTips::TipAlpha(272.0f), 1.0f);
    EXPECT_FLOAT_EQ(InteractionTips::TipAlpha(10.0f), 1.0f);
    EXPECT_FLOAT_EQ(InteractionTips::TipAlpha(340.0f), 0.0f);
    EXPECT_FLOAT_EQ(InteractionTips::TipAlpha(NAN), 0.0f);
}

TEST_F(InteractionTipsTest, PriorityByKindAndDistance) {
    using Q = InteractionTips::PriorityQuery;
    // The rows fill the query by position, with the distance sixth. They come in pairs around each
    // near limit, which is exclusive: a paired tip has priority 2 at 59 and 1 at 60, a powercell
    // changes at 100 and a collectible at 80. At 340 the priority is 0, as the alpha is.
    struct Row {
        Q query;
        int priority;
    } rows[] = {
        {{InteractionTips::KIND_PAIRED, false, false, true, false, 59.0f, false, false}, 2},
        {{InteractionTips::KIND_PAIRED, false, false, true, false, 60.0f, false, false}, 1},
        {{InteractionTips::KIND_PAIRED, false, false, true, false, 340.0f, false, false}, 0},
        {{InteractionTips::KIND_PAIRED, true, false, true, false, 10.0f, false, false}, 0},
        {{InteractionTips::KIND_PAIRED, false, false, true, true, 10.0f, false, false}, 0},
        {{InteractionTips::KIND_POWERCELL, false, false, true, false, 99.0f, false, false}, 2},
        {{InteractionTips::KIND_POWERCELL, false, false, true, false, 100.0f, false, false}, 1},
        {{InteractionTips::KIND_COLLECTIBLE, false, false, true, false, 79.0f, false, false}, 2},
        {{InteractionTips::KIND_COLLECTIBLE, false, false, true, false, 80.0f, false, false}, 1},
        {{InteractionTips::KIND_RESCUE, false, false, true, false, 10.0f, true, false}, 0},
        {{InteractionTips::KIND_RESCUE, false, false, true, false, 10.0f, true, true}, 2},
        {{InteractionTips::KIND_OTHER, false, false, true, false, 10.0f, false, false}, 1},
        {{InteractionTips::KIND_OTHER, false, false, true, false, 10.0f, true, false}, 2},
        {{InteractionTips::KIND_OTHER, false, false, false, false, 10.0f, true, false}, 0},
        {{InteractionTips::KIND_OTHER, false, true, false, false, 1000.0f, false, false}, 1},
        {{InteractionTips::KIND_OTHER, false, false, true, false, NAN, true, false}, 0},
    };
    // The seventh field raises KIND_OTHER from 1 to 2, but for KIND_RESCUE it gives 0 unless the
    // eighth is set too. With the third field set, KIND_OTHER keeps priority 1 even at 1000 with
    // the fourth off.
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        // The row index is added to a failure message, which would otherwise not tell which row
        // broke.
        SCOPED_TRACE(i);
        EXPECT_EQ(InteractionTips::GetTipPriority(rows[i].query), rows[i].priority);
    }
}

TEST_F(InteractionTipsTest, KeycardDoorLines) {
    const std::string red = InteractionTips::FormatHexColor(0xff3333);
    EXPECT_EQ(red, "ff3333");
    // The colour is padded to six digits; without the leading zero the markup would hold a
    // five-digit colour.
    EXPECT_EQ(InteractionTips::FormatHexColor(0x0a0b0c), "0a0b0c");
    // The first argument chooses the form. When false, the line says what is required, with the
    // count in front, and the button picture is not used.
    EXPECT_EQ(InteractionTips::KeycardTipText(false, 2, red.c_str(), "controller_art/gamepad/k_use.png",
                                              "ui/gfx/lit_key.png", 1.0f, false),
              "|#ffba00|2 X |#ff3333||img src='ui/gfx/lit_key.png'| required");
    // When true, the button picture and "use" come first and the count moves behind the key
    // picture.
    EXPECT_EQ(InteractionTips::KeycardTipText(true, 2, red.c_str(), "controller_art/gamepad/k_use.png",
                                              "ui/gfx/lit_key.png", 1.0f, false),
              "|#ffffff||img src='controller_art/gamepad/k_use.png'||#ffba00| use |#ff3333||img "
              "src='ui/gfx/lit_key.png'| X 2");
    // A count of 1 is not written, and a scale other than 1 is added with two decimals. The button
    // picture may be null here because this form does not show it.
    EXPECT_EQ(InteractionTips::KeycardTipText(false, 1, "00ff00", nullptr, "ui/gfx/relic.png", 0.6f, false),
              "|#00ff00||img src='ui/gfx/relic.png' scale=0.60||#ffba00| required");
    // The last argument drops the words "use" and "required" and leaves pictures, colours and any
    // count above 1.
    EXPECT_EQ(InteractionTips::KeycardTipText(true, 1, "00ff00", "b.png", "k.png", 1.0f, true),
              "|#ffffff||img src='b.png'||#ffba00||#00ff00||img src='k.png'|");
    // Holding enough but without a button picture: the required form.
    EXPECT_EQ(InteractionTips::KeycardTipText(true, 2, "00ff00", "", "k.png", 1.0f, true),
              "|#ffba00|2 X |#00ff00||img src='k.png'|");
}

TEST_F(InteractionTipsTest, TagsBecomeButtonMarkupWithTheImageNameWrittenIn) {
    // {k_use} wins wherever it stands in the text, so the result is 0 although {k_destroy} comes
    // first; 2 means neither tag, and null gives the same.
    EXPECT_EQ(InteractionTips::GetTipKey("{k_destroy} and {k_use}"), 0);
    EXPECT_EQ(InteractionTips::GetTipKey("{k_destroy}"), 1);
    EXPECT_EQ(InteractionTips::GetTipKey("no tag"), 2);
    EXPECT_EQ(InteractionTips::GetTipKey(nullptr), 2);
    EXPECT_EQ(InteractionTips::GetButtonImageName(1, 1), "controller_art/gamepad/k_destroy.png");
    EXPECT_EQ(InteractionTips::GetButtonImageName(0, 4), "");

    // A '%' in data stays a '%': the text is never a format.
    EXPECT_EQ(InteractionTips::DetailedTipText("{k_use} open %s 100%", "x.png"),
              "|#ffba00||#ffffff||img src='x.png'||#ffba00| open %s 100%");
    // Replacing stops at the first that would not fit the 512 bytes.
    std::string text = std::string(460, 'a') + "{k_use}{k_use}";
    // With "x.png" the markup is 35 bytes and replaces a 7-byte tag. The text starts at 474 bytes,
    // the first replacement makes it 502, and a second would make it 530, so the second tag stays
    // as written.
    const std::string once = InteractionTips::InsertButtonMarkup(text.c_str(), "x.png");
    EXPECT_EQ(once, std::string(460, 'a') + "|#ffffff||img src='x.png'||#ffba00|{k_use}");
    // 512 bytes or more: unchanged.
    const std::string big = std::string(100 * 1024, 'b') + "{k_use}";
    // The text is far over the limit before any replacement, so it must come back whole, neither
    // cut nor altered.
    EXPECT_EQ(InteractionTips::InsertButtonMarkup(big.c_str(), "x.png"), big);
}

TEST_F(InteractionTipsTest, TheTipsFileWithBadNodes) {
    const char* xml =
        "<?xml version=\"1.0\"?>\n<root><array id=\"INTERACTION_TIPS\">"
        "<node id=\"actors/door-red.xml\" interaction_tip=\"{k_use} Open\"/>"
        "<node id=\"actors/box.xml\"/>"
        "</array></root>";
    DMDatabase database;
    ASSERT_TRUE(database.LoadFromMemory(xml, strlen(xml)));
    InteractionTips tips;
    // The log is emptied first so that the lines counted below come from these loads.
    ClearLog();
    // The result counts stored tips: the node without interaction_tip is skipped with a log line
    // and does not stop the load.
    EXPECT_EQ(tips.LoadFromDatabase(&database), 1);
    EXPECT_EQ(tips.GetTipTextForType("actors/door-red.xml"), "{k_use} Open");
    EXPECT_EQ(tips.GetTipTextForType("actors/box.xml"), "");
    EXPECT_TRUE(0 < CountLog("no actor type or no 'interaction_tip'"));
    // A null database is treated like one without the array: nothing is loaded and a line is
    // logged.
    EXPECT_EQ(tips.LoadFromDatabase(nullptr), 0);
    EXPECT_TRUE(0 < CountLog("no 'INTERACTION_TIPS' array"));
}

TEST_F(InteractionTipsTest, InteractionTypeWords) {
    EXPECT_EQ(InteractionTips::InteractionTypeFromName("elevator"), 0);
    EXPECT_EQ(InteractionTips::InteractionTypeFromName("rescue"), 15);
    EXPECT_EQ(InteractionTips::InteractionTypeFromName("collectible"), 17);
    // 19 is the answer for an unknown word as well as for null, so callers need no separate null
    // check.
    EXPECT_EQ(InteractionTips::InteractionTypeFromName("BOGUS"), 19);
    EXPECT_EQ(InteractionTips::InteractionTypeFromName(nullptr), 19);
}

}  // namespace
