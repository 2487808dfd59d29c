// The special selection's texts in another language: a translation is used only when its
// conversions are the source's; any other ("Damage %s" for a text of two numbers) gives the source
// and one warning, however often the screen loads.
#include <string>

#include "GameScreensTestSupport.h"
#include "screens/KvornSelectSpecial.h"
#include "screens/LocalizedFormat.h"
#include "ui/Localization.h"
#include "ui/ScreenManager.h"

namespace {

class SpecialTextsTest : public GameScreensTest {
protected:
    void SetUp() override {
        GameScreensTest::SetUp();
        LocalizedFormat::ResetWarningsForTests();
    }
    void TearDown() override {
        ScreenManager::Shutdown();
        GameScreensTest::TearDown();
    }
};

TEST_F(SpecialTextsTest, ATranslationWithOtherConversionsGivesTheSourceWithOneWarning) {
    WriteData("data-xx/language.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n<array id=\"STRINGS\">\n"
              " <node id=\"|#00ff00ff|Damage %.0f%% -&gt; %.0f%%\" to=\"Damage %s\" />\n"
              " <node id=\"Upgrade %s\" to=\"Aufwerten %s\" />\n"
              " <node id=\"|#00ff00ff|Increases number of uses +%d\" to=\"|#00ff00ff|+%d Einsätze\" />\n"
              " <node id=\"MAXED OUT\" to=\"AM ENDE\" />\n"
              "</array>\n</root>\n");
    ASSERT_TRUE(LocalizationManager::Init("xx"));
    ScreenManager::Init(1280, 720);
    for (int i = 0; i < 2; ++i) {
        KvornSelectSpecial screen;
        screen.layout_file = "ui/none.lua";
        screen.OnLoad();
        EXPECT_EQ(screen.damage_text, "|#00ff00ff|Damage %.0f%% -> %.0f%%");
        EXPECT_EQ(screen.upgrade_text, "Aufwerten %s");
        EXPECT_EQ(screen.uses_text, "|#00ff00ff|+%d Einsätze");
        EXPECT_EQ(screen.maxed_text, "AM ENDE");
    }
    EXPECT_EQ(CountLog("does not take the source's count"), 1);
    // The filling never reads the text as a format: a stray conversion gets nothing.
    EXPECT_EQ(LocalizedFormat::Fill("%s and %n%% %d", {"a"}), "a and % ");
    EXPECT_EQ(LocalizedFormat::Fill("Damage %.0f%% -> %.0f%%", {"167", "233"}), "Damage 167% -> 233%");
}

}  // namespace
