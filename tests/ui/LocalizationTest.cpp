// The localisation manager: translation on and off, the language file, numbers and times, the
// new-strings file (developer mode), language changes and broken files.
#include <string.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "WidgetTestSupport.h"
#include "core/EngineFlags.h"
#include "data/EngineXMLReader.h"
#include "filesystem/FileSystemSetup.h"
#include "ui/Localization.h"
#include "ui/components/UICompButton.h"
#include "ui/components/UICompTextbox.h"
#include "script/LuaManager.h"
#include "script/LuaScriptInterface.h"
#include <lua5.1/lua.hpp>

namespace {

// Translates a single text and sets the two format entries, the separator and the time pattern.
// Tests that need a missing translation rely on other texts being absent here.
const char kGerman[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n<array id=\"STRINGS\">\n"
    " <node id=\"Options\" to=\"Optionen\" />\n"
    " <node id=\"THOUSANDS_SEPARATOR\" to=\".\" />\n"
    " <node id=\"TIME_FORMAT\" to=\"HH.MM.SS\" />\n"
    "</array>\n</root>\n";

// Counts the calls of the language hook. It is global because the hook lambda captures nothing,
// and SetUp sets it back to zero.
int g_language_changes = 0;

// id -> to of every node of a new-strings file, read back with the engine's reader.
std::map<std::string, std::string> ReadStrings(const char* path, bool* ok) {
    std::map<std::string, std::string> strings;
    EngineXMLReader reader;
    *ok = reader.OpenFile(path) != 0;
    // A file that cannot be opened skips the loop and gives an empty map with ok false.
    while (*ok) {
        XMLBlock* block = reader.ReadNextBlock();
        if (!block) break;
        if (!block->name || strcmp(block->name, "node") != 0) continue;
        // The attributes may come in either order, and one that is absent leaves its string empty.
        std::string id, to;
        for (int i = 0; i < block->numPairs; ++i) {
            if (strcmp(block->keys[i], "id") == 0) id = block->values[i];
            if (strcmp(block->keys[i], "to") == 0) to = block->values[i];
        }
        // A repeated id overwrites the earlier one, so the size of the map counts distinct ids and
        // not nodes.
        strings[id] = to;
    }
    // The reader gives no block both at the end and when it gives up. The result counts as good
    // only if the end was reached and the reader is still active, so a file that breaks off
    // halfway is told from a complete one.
    if (*ok) *ok = reader.IsAtEnd() && reader.IsActive();
    return strings;
}

}  // namespace

// Fixture for the manager, whose state is static and would otherwise carry over from test to test.
// It gives the user files a folder under the test's resource folder and counts language changes.
class LocalizationTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        user_ = res_ + "/user";
        vq_folder_roots_t roots;
        roots.res = res_.c_str();
        roots.user = user_.c_str();
        roots.cache = (res_ + "/cache").c_str();
        roots.logs = (res_ + "/logs").c_str();
        VQFileSystem::InitializeUserPaths(&roots);
        g_language_changes = 0;
        // Installed before any Init, so the language set by Init is counted too: after German()
        // the counter is 1.
        LocalizationManager::SetLanguageChangedHook([] { ++g_language_changes; });
    }
    // The manager goes first, while the user folder and the developer mode are still as the test
    // left them, because Shutdown can still write collected strings. Tests that already shut it
    // down reach Shutdown a second time here.
    void TearDown() override {
        LocalizationManager::Shutdown();
        LocalizationManager::SetLanguageChangedHook(nullptr);
        VQI_SetDeveloperMode(false);
        WidgetTest::TearDown();
    }
    // The file and the developer mode must be in place before Init, which reads the language file.
    // A failed ASSERT here leaves only this helper; the calling test goes on.
    void German(bool developer) {
        WriteText("data-de/language.xml", kGerman);
        VQI_SetDeveloperMode(developer);
        ASSERT_TRUE(LocalizationManager::Init("de"));
        ASSERT_TRUE(LocalizationManager::IsEnabled());
    }
    std::string user_;
};

// Each of the three locale values, null included, leaves translation off. ChangeLanguage is then
// refused as well, so a language can't be switched on later without a new Init.
TEST_F(LocalizationTest, AutoLocaleTranslatesNothingAndWritesNothing) {
    VQI_SetDeveloperMode(true);
    for (const char* locale : {"auto", "", static_cast<const char*>(nullptr)}) {
        LocalizationManager::Init(locale);
        EXPECT_FALSE(LocalizationManager::IsEnabled());
        const char* play = "Play";
        // Compares addresses: with translation off the caller gets its own pointer back, not a
        // copy.
        EXPECT_EQ(LocalizationManager::Localize(play), play);
        EXPECT_FALSE(LocalizationManager::ChangeLanguage("de"));
        LocalizationManager::FlushNewStrings();
        LocalizationManager::Shutdown();
    }
    EXPECT_EQ(LocalizationManager::GetNumberOfEntries(), 0);
    EXPECT_EQ(CountLog("Initializing language translation."), 0);
    // The status of the pipe is that of grep, which is nonzero when no name matches.
    EXPECT_NE(system(("ls '" + user_ + "' | grep -q language-new-strings").c_str()), 0);
}

TEST_F(LocalizationTest, NumbersAndTimesWithDefaultSeparators) {
    LocalizationManager::Init("auto");
    // Grouping must not count the sign, so -100 gets no separator. The last value is the smallest
    // int, whose positive counterpart does not fit an int; it is written as a subtraction because
    // the literal 2147483648 would not fit either.
    struct Row {
        int number;
        const char* text;
    } numbers[] = {{-1234567, "-1,234,567"}, {999, "999"}, {1000, "1,000"},
                   {-100, "-100"},           {0, "0"},     {-2147483647 - 1, "-2,147,483,648"}};
    for (const Row& row : numbers) EXPECT_STREQ(LocalizationManager::LocalizeNumber(row.number), row.text);
    // Milliseconds are cut off, not rounded: 59999 is 59 seconds. The hours appear from 3600000 on
    // and do not wrap at a day: 90061000 is 90061 seconds, or 25 hours, 1 minute and 1 second.
    struct TimeRow {
        uint32_t ms;
        const char* text;
    } times[] = {{59999, "00:59"}, {3600000, "01:00:00"}, {3599999, "59:59"}, {0, "00:00"}, {90061000, "25:01:01"}};
    for (const TimeRow& row : times) EXPECT_STREQ(LocalizationManager::LocalizeTime(row.ms), row.text);
}

// Number results live in a ring of four buffers for each thread. A caller may hold four results at
// once, and the next call on that thread overwrites the oldest.
TEST_F(LocalizationTest, FourResultsStayValidPerThread) {
    LocalizationManager::Init("auto");
    const char* a = LocalizationManager::LocalizeNumber(1);
    const char* b = LocalizationManager::LocalizeNumber(2);
    std::thread other([] {
        for (int i = 0; i < 100; ++i) LocalizationManager::LocalizeNumber(7777);
    });
    // Joined before the third call, so the other thread's hundred results certainly fall between
    // the second and the third. If the ring were shared, they would have overwritten the first
    // two.
    other.join();
    const char* c = LocalizationManager::LocalizeNumber(3);
    const char* d = LocalizationManager::LocalizeNumber(4);
    EXPECT_STREQ(a, "1");
    EXPECT_STREQ(b, "2");
    EXPECT_STREQ(c, "3");
    EXPECT_STREQ(d, "4");
    EXPECT_STREQ(LocalizationManager::LocalizeNumber(5), "5");
    EXPECT_STREQ(a, "5");  // the fifth result reuses the first buffer
}

TEST_F(LocalizationTest, GermanTranslatesAndFormats) {
    German(false);
    EXPECT_EQ(CountLog("Initializing language translation."), 1);
    EXPECT_STREQ(LocalizationManager::GetLanguage(), "de");
    EXPECT_STREQ(LocalizationManager::Localize("Options"), "Optionen");
    EXPECT_STREQ(LocalizationManager::LocalizeNumber(-1234567), "-1.234.567");
    EXPECT_STREQ(LocalizationManager::LocalizeTime(3600000), "01.00.00");
    // A text that begins like this gives null, unlike an unknown text, which comes back as it is.
    EXPECT_EQ(LocalizationManager::Localize("@x"), nullptr);
    const char* empty = "";
    EXPECT_EQ(LocalizationManager::Localize(empty), empty);
    EXPECT_EQ(LocalizationManager::Localize(nullptr), nullptr);
    // Outside developer mode nothing is collected.
    int entries = LocalizationManager::GetNumberOfEntries();
    EXPECT_STREQ(LocalizationManager::Localize("Play"), "Play");
    EXPECT_EQ(LocalizationManager::GetNumberOfEntries(), entries);
    // Init itself counts as the one change.
    EXPECT_EQ(g_language_changes, 1);
}

TEST_F(LocalizationTest, MissingTextIsCollectedOnceAndWrittenAsXml) {
    German(true);
    // Holds quotes, an ampersand, angle brackets and real backslashes, one of them followed by an
    // n. The file writer has to escape these so that the reader gives back exactly the same text.
    const char* tricky = "Say \"hi\" & <go> \\n \\ back";
    int entries = LocalizationManager::GetNumberOfEntries();
    EXPECT_STREQ(LocalizationManager::Localize("Play"), "Play");
    EXPECT_STREQ(LocalizationManager::Localize("Play"), "Play");
    EXPECT_STREQ(LocalizationManager::Localize(tricky), tricky);
    // Three lookups add two entries, as the repeated "Play" is found the second time.
    EXPECT_EQ(LocalizationManager::GetNumberOfEntries(), entries + 2);
    LocalizationManager::LocalizeComment("From ui/x.lua");
    LocalizationManager::LocalizeComment("From ui/x.lua");
    LocalizationManager::LocalizeNewLine();
    LocalizationManager::LocalizeNewLine();
    // Of these four calls one adds no entry: 2 texts and 3 more make 5.
    EXPECT_EQ(LocalizationManager::GetNumberOfEntries(), entries + 5);
    LocalizationManager::FlushNewStrings();
    EXPECT_STREQ(LocalizationManager::GetNewStringsPath(), "user://language-new-strings-de.xml");
    bool ok = false;
    std::map<std::string, std::string> strings = ReadStrings("user://language-new-strings-de.xml", &ok);
    EXPECT_TRUE(ok);
    // Comments and line breaks are not nodes, so only the two texts are left. The size is checked
    // first because the lookups with [] below would insert a missing id.
    EXPECT_EQ(strings.size(), 2u);
    EXPECT_EQ(strings["Play"], "Play");
    EXPECT_EQ(strings[tricky], tricky);
    EXPECT_EQ(strings.count("Options"), 0u);  // file strings are not written again
    // Nothing new: no rewrite.
    system(("rm '" + user_ + "/language-new-strings-de.xml'").c_str());
    // The file was deleted just before, so a flush that wrote anything would bring it back. The
    // failed open that follows shows that it did not.
    LocalizationManager::FlushNewStrings();
    ReadStrings("user://language-new-strings-de.xml", &ok);
    EXPECT_FALSE(ok);
}

// There is no flush in this test: Shutdown has to write what is still pending, and the file is
// read only afterwards.
TEST_F(LocalizationTest, ShutdownWritesPendingStrings) {
    German(true);
    LocalizationManager::Localize("Quit");
    LocalizationManager::Shutdown();
    EXPECT_EQ(CountLog("LocalizationManager::Shutdown"), 1);
    bool ok = false;
    std::map<std::string, std::string> strings = ReadStrings("user://language-new-strings-de.xml", &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(strings["Quit"], "Quit");
}

// A language change must not free texts that widgets still point to. The button shows the old text
// until UpdateLocalizations looks it up again, which the test calls itself since the fixture's
// hook only counts.
TEST_F(LocalizationTest, ChangingLanguageKeepsHandedOutTextsAndRelocalisesButtons) {
    German(false);
    WriteText("data-fr/language.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><array id=\"S\"><node id=\"Options\" "
              "to=\"Paramètres\"/></array></root>");
    UICompButton* b = MakeWidget<UICompButton>("Button", "B");
    ASSERT_TRUE(Set(b, "SetProperty('button.text', 'Options')"));
    // Keeps the pointer and not a copy, so that the later check reads the very memory handed out
    // before the change.
    const char* german = b->display_text;
    ASSERT_STREQ(german, "Optionen");
    ASSERT_TRUE(LocalizationManager::ChangeLanguage("fr"));
    // One for Init and one for the change to French.
    EXPECT_EQ(g_language_changes, 2);
    EXPECT_STREQ(german, "Optionen");  // still readable: freed only at Shutdown
    b->UpdateLocalizations();
    EXPECT_STREQ(b->display_text, "Paramètres");
    EXPECT_STREQ(LocalizationManager::LocalizeNumber(1000), "1,000");  // French file has no separator
    EXPECT_FALSE(LocalizationManager::ChangeLanguage("xx"));           // unknown while one is set
    EXPECT_STREQ(LocalizationManager::GetLanguage(), "fr");
}

// The first node is complete and the error comes after it, yet nothing is kept: a file that fails
// to parse gives no strings at all, not the part read so far.
TEST_F(LocalizationTest, BrokenLanguageFileGivesNoStrings) {
    WriteText("data-de/language.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><array id=\"S\"><node id=\"Options\" "
              "to=\"Optionen\"/><node id=\"A\" to=></root>");
    VQI_SetDeveloperMode(false);
    LocalizationManager::Init("de");
    EXPECT_STREQ(LocalizationManager::Localize("Options"), "Options");
    EXPECT_EQ(LocalizationManager::GetNumberOfEntries(), 0);
}

// Init accepts a language without a file and leaves translation on with an empty table, whereas
// ChangeLanguage refuses one while another is set. Texts then come back as they are and times use
// the default pattern.
TEST_F(LocalizationTest, MissingLanguageFileStartsEmpty) {
    VQI_SetDeveloperMode(false);
    LocalizationManager::Init("sv");
    EXPECT_TRUE(LocalizationManager::IsEnabled());
    EXPECT_EQ(CountLog("Language file not found. Starting with no strings."), 1);
    EXPECT_STREQ(LocalizationManager::Localize("Options"), "Options");
    EXPECT_STREQ(LocalizationManager::LocalizeTime(59999), "00:59");
}

TEST_F(LocalizationTest, MappedTextFollowsTheControlInterface) {
    // Written before German(), because the mapping texts are registered when the language is set.
    // One id has a text for each control interface, the other a single text for both.
    WriteText("localized-texts.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><array id=\"TEXTS\"><node id=\"BACK_HINT\" "
              "text_mouse=\"Press ESC to go back\" "
              "text_gamepad=\"Press B to go back\"/><node id=\"TITLE\" text=\"Kvorn\"/></array></root>");
    German(true);
    EXPECT_STREQ(LocalizationManager::LocalizeMapped("BACK_HINT", false), "Press ESC to go back");
    // With the second argument true, the name returned here chooses between the two texts, so
    // "GAMEPAD" selects the gamepad hint. An id with a single text ignores it.
    LocalizationManager::SetControlInterfaceSource([] { return "GAMEPAD"; });
    EXPECT_STREQ(LocalizationManager::LocalizeMapped("BACK_HINT", true), "Press B to go back");
    EXPECT_STREQ(LocalizationManager::LocalizeMapped("TITLE", true), "Kvorn");
    // An unknown id gives an empty string and one log line, not the id itself.
    EXPECT_STREQ(LocalizationManager::LocalizeMapped("NONE", true), "");
    EXPECT_EQ(CountLog("Localized text for id 'NONE' not found in 'localized-texts.xml'."), 1);
    // Put back here because the source is static and TearDown does not reset it.
    LocalizationManager::SetControlInterfaceSource(nullptr);
    // The mapping texts were registered (collected) when the language was set.
    LocalizationManager::FlushNewStrings();
    bool ok = false;
    std::map<std::string, std::string> strings = ReadStrings("user://language-new-strings-de.xml", &ok);
    EXPECT_TRUE(ok);
    // The German file lacks both texts, so in developer mode they were collected although no
    // translation exists for them.
    EXPECT_EQ(strings.count("Press ESC to go back"), 1u);
    EXPECT_EQ(strings.count("Kvorn"), 1u);
}

// With the conversion on, the box shows a copy of its own that the next SetText must free.
// Localisation is turned off so that the text is not looked up first.
TEST_F(LocalizationTest, TextboxConvertedCopyIsReplacedWithoutLeaking) {
    German(false);
    UICompTextbox* t = MakeWidget<UICompTextbox>("Textbox", "T");
    ASSERT_TRUE(Set(t,
                    "SetProperty('localize', false) SetProperty('textbox.font', 'fonts/small.mft') "
                    "SetProperty('textbox.convert_from_latin1_to_utf8', true)"));
    // The accented letters are single Latin-1 bytes and come out as plain ones. In such literals
    // the letter after the escape must not be a hex digit, or the compiler takes it into the same
    // escape.
    t->SetText("K\xe4se \xd6l");
    EXPECT_STREQ(t->display_text, "Kase Ol");
    t->SetText("\xc5sa");
    EXPECT_STREQ(t->display_text, "Asa");  // the first copy is gone (the leak check sees it)
    ASSERT_TRUE(Set(t, "SetProperty('textbox.convert_from_latin1_to_utf8', false)"));
    // Turning the conversion off shows the original bytes again without a new SetText, so the box
    // has to keep the source text beside the converted copy.
    EXPECT_STREQ(t->display_text, "\xc5sa");
}

TEST_F(LocalizationTest, LuaFunctionsReachTheManager) {
    German(false);
    // The hooks go in before the state is created, so that the script finds the functions.
    LocalizationManager::InstallLuaHooks();
    ASSERT_TRUE(LuaManager::Init());
    lua_State* state = LuaManager::NewState();
    ASSERT_NE(state, nullptr);
    // The refused language change stands between the two lookups, so d shows that German is still
    // active afterwards.
    ASSERT_TRUE(LuaManager::ExecLuaString(state,
                                          "a = Localize('Options') b = LocalizeNumber(-1234567) "
                                          "c = LocalizeTime(3600000) ChangeLanguage('sv') d = Localize('Options')"));
    const char* const expected[4][2] = {{"a", "Optionen"},
                                        {"b", "-1.234.567"},
                                        {"c", "01.00.00"},
                                        {"d", "Optionen"}};  // sv is refused: no language file
    for (const auto& row : expected) {
        lua_getglobal(state, row[0]);
        EXPECT_STREQ(lua_tostring(state, -1), row[1]) << row[0];
        // Popped after the comparison, since the string belongs to the Lua stack until then.
        lua_pop(state, 1);
    }
    // The state is closed first. The game hooks are global, so they are then emptied, which keeps
    // later tests from reaching the manager through them.
    LuaManager::CloseState(state);
    *VQS_GetLuaGameHooks() = vq_lua_game_hooks_t{};
    LuaManager::Shutdown();
    LuaManager::ResetForTests();
}

namespace {

// Reads from the source tree and in binary mode, so that deliberate faults and byte lengths arrive
// unchanged. A file that cannot be opened gives an empty string and no failure here.
std::string ReadFixture(const std::string& path) {
    std::ifstream in(std::string(VQ_SOURCE_DIR) + "/tests/fixtures/texts/" + path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The first key differs from its text by one letter, so a key handed back unchanged can be told
// from a successful lookup. The last node has only a mouse text.
const char kTexts[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><array id=\"TEXTS\">"
    "<node id=\"SENTENCE EXECYTED\" text=\"SENTENCE EXECUTED\"/><node id=\"Options\" text=\"Options\"/>"
    "<node id=\"BACK_HINT\" text_mouse=\"Press ESC to go back\"/></array></root>";

}  // namespace

TEST_F(LocalizationTest, KeysGiveTheirEnglishTextAndItsTranslation) {
    WriteText("localized-texts.xml", kTexts);
    // Translation off (locale "auto"): the key's English text.
    ASSERT_TRUE(LocalizationManager::Init("auto"));
    EXPECT_STREQ(LocalizationManager::LocalizeKey("SENTENCE EXECYTED"), "SENTENCE EXECUTED");
    // Without a general text the mouse text serves as the English one.
    EXPECT_STREQ(LocalizationManager::LocalizeKey("BACK_HINT"), "Press ESC to go back");
    LocalizationManager::Shutdown();
    German(false);
    // Two lookups in a row: the key gives the English text "Options", and that text is then the id
    // in the German file.
    EXPECT_STREQ(LocalizationManager::LocalizeKey("Options"), "Optionen");
    EXPECT_STREQ(LocalizationManager::LocalizeKey(""), "");
    EXPECT_EQ(LocalizationManager::LocalizeKey(nullptr), nullptr);
}

// A key without an English text, or an English text without the language's, is reported once
// however often it is looked up; English itself has no file and reports no text of its own.
TEST_F(LocalizationTest, MissingTextIsReportedOncePerKey) {
    WriteText("localized-texts.xml", kTexts);
    // A missing key is reported by the key, a missing translation by the English text: "SENTENCE
    // EXECYTED" in German reports "SENTENCE EXECUTED". Developer mode changes neither the text
    // shown nor the report.
    struct Row {
        const char* locale;
        bool developer;
        const char* key;
        const char* shown;
        const char* report;  // null: none
    } const rows[] = {
        {"auto", false, "NO_SUCH_KEY", "NO_SUCH_KEY", "Missing text 'NO_SUCH_KEY'"},
        {"en", false, "NO_SUCH_KEY", "NO_SUCH_KEY", "Missing text 'NO_SUCH_KEY'"},
        {"en", false, "SENTENCE EXECYTED", "SENTENCE EXECUTED", nullptr},
        {"de", false, "NO_SUCH_KEY", "NO_SUCH_KEY", "Missing text 'NO_SUCH_KEY'"},
        {"de", false, "SENTENCE EXECYTED", "SENTENCE EXECUTED", "Missing text 'SENTENCE EXECUTED'"},
        {"de", true, "SENTENCE EXECYTED", "SENTENCE EXECUTED", "Missing text 'SENTENCE EXECUTED'"},
    };
    WriteText("data-de/language.xml", kGerman);
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.locale) + " " + row.key);
        ClearLog();
        VQI_SetDeveloperMode(row.developer);
        ASSERT_TRUE(LocalizationManager::Init(row.locale));
        // Three lookups against one expected report show that repeats are silent.
        for (int i = 0; i < 3; ++i) EXPECT_STREQ(LocalizationManager::LocalizeKey(row.key), row.shown);
        if (row.report)
            EXPECT_EQ(CountLog(row.report), 1);
        else
            EXPECT_EQ(CountLog("Missing text '"), 0);
        // Shutting down makes the next row start afresh: the same unknown key is expected to be
        // reported again under the next locale.
        LocalizationManager::Shutdown();
    }
    // Source texts the screens localise as they stand are reported the same way.
    ClearLog();
    German(false);
    LocalizationManager::Localize("Play");
    LocalizationManager::Localize("Play");
    EXPECT_STREQ(LocalizationManager::Localize("Options"), "Optionen");
    // "Play" and the mapping's two texts the German file lacks.
    EXPECT_EQ(CountLog("Missing text '"), 3);
    EXPECT_EQ(CountLog("Missing text 'Play'"), 1);
}

// Broken text files: one clear report each, the good texts still shown, no crash.
TEST_F(LocalizationTest, BrokenTextFilesGiveOneReportEach) {
    // 1023 characters of two bytes make 2046, the length named in the reports. The German and the
    // English text use different letters, so the comparison also tells which file the shown text
    // came from.
    const std::string long_german = [] {
        std::string text;
        for (int i = 0; i < 1023; ++i) text += "\xc3\xb6";  // 2046 bytes: whole characters only
        return text;
    }();
    const std::string long_english = [] {
        std::string text;
        for (int i = 0; i < 1023; ++i) text += "\xc3\xa4";
        return text;
    }();
    // The report is part of a log line and the last number says how many lines must contain it.
    // Where it is 2, German is loaded beside the English texts, both files have the fault, and the
    // wording chosen matches both messages.
    struct Row {
        const char* folder;
        const char* locale;
        const char* key;
        std::string shown;
        const char* report;
        int reports;
    } const rows[] = {
        {"duplicate-keys", "auto", "GREETING", "Hello",
         "Text 'GREETING' is defined twice in 'localized-texts.xml'; the first is used.", 1},
        {"duplicate-keys", "de", "GREETING", "Hallo",
         "Text 'Hello' is translated twice in 'language.xml'; the first translation is used.", 1},
        {"duplicate-keys", "de", "FAREWELL", "Auf Wiedersehen", "twice in", 2},
        {"long-text", "auto", "LONG", long_english,
         "in 'localized-texts.xml' is 10240 bytes long; only its first 2046 are shown.", 1},
        {"long-text", "de", "GREETING", long_german,
         "in 'language.xml' is 10240 bytes long; only its first 2046 are shown.", 1},
        {"long-text", "de", "LONG", "Lang", "is 10240 bytes long", 2},
        {"malformed", "auto", "GREETING", "GREETING", "localized-texts.xml", 1},
        // The reader follows its report of the missing quote with the block it gave up.
        {"malformed", "de", "GREETING", "GREETING", "language.xml'. Unexpected character '<'", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.folder) + " " + row.locale + " " + row.key);
        // Both files are replaced for every row, so nothing from the previous folder remains.
        WriteText("localized-texts.xml", ReadFixture(std::string(row.folder) + "/localized-texts.xml"));
        WriteText("data-de/language.xml", ReadFixture(std::string(row.folder) + "/data-de/language.xml"));
        ClearLog();
        VQI_SetDeveloperMode(false);
        // Init succeeds even with a malformed file; the fault shows only in the log and in the key
        // being displayed as it stands.
        ASSERT_TRUE(LocalizationManager::Init(row.locale));
        LocalizationManager::RegisterMappingTexts();  // the framework registers once more
        // Looked up twice, so that a report made on each lookup would also push the count too
        // high.
        for (int i = 0; i < 2; ++i) EXPECT_EQ(std::string(LocalizationManager::LocalizeKey(row.key)), row.shown);
        // Collected only for the failure message, to show which log lines matched.
        std::string lines;
        for (const std::string& line : LogLines())
            if (line.find(row.report) != std::string::npos) lines += line + "\n";
        EXPECT_EQ(CountLog(row.report), row.reports) << lines;
        LocalizationManager::Shutdown();
    }
}
