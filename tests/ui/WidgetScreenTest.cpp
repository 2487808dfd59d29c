// Widgets inside the screen framework: the factory makes them from a layout, and a change of
// language re-localises the preloaded screens' widgets while the texts they held stay readable.
#include "ScreenTestSupport.h"
#include "core/EngineFlags.h"
#include "ui/Localization.h"
#include "ui/components/UICompButton.h"
#include "ui/components/UICompCheckbox.h"
#include "ui/components/UICompTextbox.h"

class WidgetScreenTest : public ScreenTest {
protected:
    // The language tables are static state and would otherwise carry over into the next test.
    void TearDown() override {
        LocalizationManager::Shutdown();
        ScreenTest::TearDown();
    }
};

// The layout holds the keys "Options" and "Windowed", and each language file maps the same keys to
// its own texts. The widgets have to look the keys up again after the change, not translate the
// German they already show.
TEST_F(WidgetScreenTest, LanguageChangeRelocalisesPreloadedScreens) {
    WriteData("data-de/language.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><array id=\"S\"><node id=\"Options\" to=\"Optionen\"/>"
              "<node id=\"Windowed\" to=\"Fenstermodus\"/></array></root>\n");
    WriteData(
        "data-fr/language.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><array id=\"S\"><node id=\"Options\" to=\"Options FR\"/>"
        "<node id=\"Windowed\" to=\"Fenêtre\"/></array></root>\n");
    WriteData("ui/menu.lua",
              "CreateComp (\"Button\", \"Options\")\nSetProperty (\"button.text\", \"Options\")\n"
              "CreateComp (\"Checkbox\", \"Windowed\")\nSetProperty (\"checkbox.text\", \"Windowed\")\n"
              "CreateComp (\"Textbox\", \"Title\")\nSetProperty (\"textbox.text\", \"Options\")\n");
    VQI_SetDeveloperMode(false);
    // The language is set before the screen is preloaded, because the layout script fills in the
    // texts as it runs.
    LocalizationManager::Init("de");
    InitManager();
    RecordingScreen* menu = Make("Menu", "ui/menu.lua");
    ASSERT_TRUE(ScreenManager::PreloadScreen(menu));
    ScreenManager::Data().ui_ready = true;
    ASSERT_NE(menu->ui_set, nullptr);
    // dynamic_cast gives null for a component of another type as well as for a missing one, so the
    // single ASSERT below covers both.
    UICompButton* button = dynamic_cast<UICompButton*>(menu->ui_set->FindComp("Options"));
    UICompCheckbox* checkbox = dynamic_cast<UICompCheckbox*>(menu->ui_set->FindComp("Windowed"));
    UICompTextbox* title = dynamic_cast<UICompTextbox*>(menu->ui_set->FindComp("Title"));
    ASSERT_TRUE(button && checkbox && title);
    // Keeps the bare pointer, not a copy. The last check reads through it after the change to
    // French, so the old text's memory has to stay valid.
    const char* german = button->display_text;
    EXPECT_STREQ(german, "Optionen");
    EXPECT_STREQ(checkbox->shown_text, "Fenstermodus");

    ASSERT_TRUE(LocalizationManager::ChangeLanguage("fr"));
    EXPECT_STREQ(button->display_text, "Options FR");
    EXPECT_STREQ(checkbox->shown_text, "Fenêtre");
    EXPECT_STREQ(title->display_text, "Options FR");
    EXPECT_STREQ(german, "Optionen");  // kept until Shutdown
}
