// The editor's file picker on a fixture tree (tests/fixtures/picker, found as "picker/..."): the
// request keys, scanning folders in order, the live filter and its memory per folder text, the
// answer and its sound endings, select-none and cancel, the image test, and the bound on a scan.
#include <gtest/gtest.h>

#include <string.h>

#include <filesystem>
#include <fstream>

#include "SubScreenTestSupport.h"
#include "framework/MirefallowCore.h"
#include "ui/components/UICompEditbox.h"
#include "ui/components/UICompListbox.h"

namespace {

using luatest::LogContains;
using luatest::LogCount;

// Each test drives the real picker screen and reads its components back by name, so what is
// checked is what the list, the filter box and the labels hold. An opening ends with Finish before
// the next one starts, and the picker keeps its request settings in between, which several tests
// rely on.
class FilePickerTest : public SubScreenTest {
protected:
    void SetUp() override {
        SubScreenTest::SetUp();
        // The tests work on a copy, so the extra folders some of them create never reach the
        // source tree. The recursive option is needed because a plain copy would leave out the
        // subfolders that the recursion tests count.
        std::filesystem::copy(VQ_SOURCE_DIR "/tests/fixtures/picker", FixturesPath() + "picker",
                              std::filesystem::copy_options::recursive);
    }
    // A failed ASSERT_TRUE only returns from this helper; the calling test carries on. The macro
    // also needs the helper to return void.
    void Open(const char* folder, const char* wildcard, bool recurse, const char* key, bool none) {
        MirefallowCore::OpenFilePicker(folder, wildcard, recurse, key, none);
        ASSERT_TRUE(OnStack(picker));
    }
    UICompListbox* List() { return static_cast<UICompListbox*>(Comp(picker, "FileList")); }
    // The texts are copied into strings, so a result stays valid after the list is filled again.
    std::vector<std::string> Lines() {
        std::vector<std::string> out;
        for (int i = 0; i < List()->LineCount(); ++i) out.push_back(List()->GetLine(i)->text);
        return out;
    }
    void Type(const char* text) {
        // The text goes in as an argument to "%s", so a percent sign in it is not read as a
        // format.
        static_cast<UICompEditbox*>(Comp(picker, "Filter"))->SetText("%s", text);
        // One update by hand, a sixtieth of a second long, is all the picker gets to take over the
        // new text and filter the list.
        picker->OnUpdate(1.0f / 60);
    }
    bool Has(const std::vector<std::string>& lines, const char* part) {
        for (const std::string& line : lines)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }
};

TEST_F(FilePickerTest, RequestKeysAreStoredAsTheyComeOneTrailingSlashGoesAndOnlyOneTrueOrTRUEMeanYes) {
    struct Case {
        const char* key;
        const char* value;
        const char* folder;
        bool recurse;
    };
    // The rows run in order on one picker and build on each other: ";;;" stays as the folder
    // through all the recursion rows, and "True" and "yes" each follow a row that left recursion
    // on, so they must switch it off. "a//" becomes "a/" because a single slash is dropped.
    const Case cases[] = {
        {"SearchFolder", "stages/", "stages", false},
        {"SearchFolder", "a//", "a/", false},
        {"SearchFolder", "..", "..", false},
        {"SearchFolder", ";;;", ";;;", false},
        {"RecurseSubdirectories", "1", ";;;", true},
        {"RecurseSubdirectories", "True", ";;;", false},
        {"RecurseSubdirectories", "true", ";;;", true},
        {"RecurseSubdirectories", "TRUE", ";;;", true},
        {"RecurseSubdirectories", "yes", ";;;", false},
    };
    for (const Case& c : cases) {
        ScreenManager::SendScreenMessage(nullptr, picker, c.key, c.value);
        // Both values are compared after every message, so a key that disturbs the other setting
        // fails too.
        EXPECT_EQ(picker->SearchFolder(), c.folder) << c.key << " " << c.value;
        EXPECT_EQ(picker->IncludesSubfolders(), c.recurse) << c.key << " " << c.value;
    }
}

TEST_F(FilePickerTest, FoldersAreScannedInTheirOrderAndTheListShowsTheirCount) {
    Open("picker/music;picker/sfx", "*.*", false, "FilePickerSoundSource", false);
    std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_NE(lines[0].find("music/"), std::string::npos);
    EXPECT_NE(lines[1].find("music/"), std::string::npos);
    EXPECT_NE(lines[2].find("sfx/"), std::string::npos);
    EXPECT_EQ(Text(picker, "NumberOfFiles"), "5 files");
    EXPECT_EQ(Text(picker, "SearchFolder"), "picker/music;picker/sfx / *.*");
    Finish(picker);
    // Subfolders only when asked; "True" is not asked.
    ScreenManager::SendScreenMessage(nullptr, picker, "RecurseSubdirectories", "1");
    // Push is used instead of Open because Open would send a new recursion value; folders and
    // wildcard are still those of the first request, so only the subfolders raise the count from 5
    // to 10.
    Push(picker);
    EXPECT_EQ(Lines().size(), 10u);
    EXPECT_TRUE(Has(Lines(), "steps/step-wood.wav"));
    Finish(picker);
    ScreenManager::SendScreenMessage(nullptr, picker, "RecurseSubdirectories", "True");
    Push(picker);
    EXPECT_EQ(Lines().size(), 5u);
    Finish(picker);
    // Wildcards, and folders that are no folders: a report at most, no crash, no files.
    for (const char* folder : {";;;", "..", "http://x/", "picker/nothing-here"}) {
        ScreenManager::SendScreenMessage(nullptr, picker, "SearchFolder", folder);
        ScreenManager::SendScreenMessage(nullptr, picker, "SearchWildcard", "*.wav");
        Push(picker);
        // The check is that no fixture file appears, not that the list is empty.
        EXPECT_FALSE(Has(Lines(), "picker/")) << folder;
        Finish(picker);
    }
    const std::string long_folder(600, 'f');
    ScreenManager::SendScreenMessage(nullptr, picker, "SearchFolder", long_folder.c_str());
    Push(picker);
    EXPECT_EQ(Lines().size(), 0u);
    Finish(picker);
    ScreenManager::SendScreenMessage(nullptr, picker, "SearchFolder", "picker/images");
    // These wildcards only have to survive opening and closing; no particular list is expected.
    for (const char* wildcard : {"", "*"}) {
        ScreenManager::SendScreenMessage(nullptr, picker, "SearchWildcard", wildcard);
        Push(picker);
        Finish(picker);
    }
}

TEST_F(FilePickerTest, ATypedSpaceVanishesASingleMatchIsSelectedAndEnterAnswersItWithoutItsSoundEnding) {
    Open("picker/sfx", "*.*", false, "FilePickerSoundSource", false);
    Type("hit-h eavy");
    EXPECT_EQ(static_cast<UICompEditbox*>(Comp(picker, "Filter"))->GetText(), std::string("hit-heavy"));
    EXPECT_EQ(picker->Filter(), "hit-heavy");
    ASSERT_EQ(Lines().size(), 1u);
    // Nothing was clicked: narrowing the list to one line is enough to select it.
    EXPECT_EQ(List()->GetSelectedIndex(), 0);
    EXPECT_EQ(Text(picker, "NumberOfFiles"), "1 files");
    Key(picker, 13);
    Key(picker, 13);
    EXPECT_TRUE(picker->leaving);
    EXPECT_TRUE(recorder->messages.empty()) << "the answer comes when the picker leaves";
    Finish(picker);
    // Enter was pressed twice, yet exactly one answer may arrive.
    ASSERT_EQ(recorder->messages.size(), 1u);
    const std::string& answer = recorder->messages[0];
    // 22 is the length of the key plus its equals sign, so this tests the start of the message.
    EXPECT_EQ(answer.compare(0, 22, "FilePickerSoundSource="), 0) << answer;
    EXPECT_NE(answer.find("sfx/hit-heavy"), std::string::npos) << answer;
    EXPECT_EQ(answer.find(".wav"), std::string::npos) << answer;
}

TEST_F(FilePickerTest, TheFilterComesBackForTheSameFolderTextOnly) {
    Open("picker/stages", "*.xml", true, "FilePickerLoadStage", false);
    Type("deep");
    EXPECT_EQ(Lines().size(), 4u);
    Click(picker, "Cancel");
    Finish(picker);
    Open("picker/scripts", "*.nut", false, "FilePickerRunScript", false);
    // A different folder text starts with no filter, so all 5 scripts are listed.
    EXPECT_EQ(picker->Filter(), "");
    EXPECT_EQ(Lines().size(), 5u);
    Click(picker, "Cancel");
    Finish(picker);
    Open("picker/stages", "*.xml", true, "FilePickerLoadStage", false);
    // Cancelling did not lose the filter: it is back in the picker and in the box, and the list is
    // down to 4 lines without typing.
    EXPECT_EQ(picker->Filter(), "deep");
    EXPECT_EQ(static_cast<UICompEditbox*>(Comp(picker, "Filter"))->GetText(), std::string("deep"));
    EXPECT_EQ(Lines().size(), 4u);
    EXPECT_TRUE(recorder->messages.empty());
}

TEST_F(FilePickerTest, SelectNoneAnswersEmptyCancelFaderAndBackAnswerNothingAndNoKeyTakesNothing) {
    Open("picker/images", "*.*", false, "SelectedValue", true);
    EXPECT_TRUE(Comp(picker, "SelectNone")->visible);
    Click(picker, "SelectNone");
    Finish(picker);
    EXPECT_EQ(recorder->messages, std::vector<std::string>{"SelectedValue="});
    // Select-none is cleared on leaving: the next opening without it hides the button.
    recorder->messages.clear();
    Open("picker/images", "*.*", false, "SelectedValue", false);
    EXPECT_FALSE(Comp(picker, "SelectNone")->visible);
    Finish(picker);
    for (const char* how : {"Cancel", "fader", "back"}) {
        Open("picker/images", "*.*", false, "SelectedValue", true);
        // A line is selected first, so each way out has a real choice to discard.
        List()->SelectLineByText(List()->GetLine(0)->text);
        if (strcmp(how, "back") == 0)
            picker->OnBackAction(0);
        else
            Click(picker, how);
        Finish(picker);
        EXPECT_TRUE(recorder->messages.empty()) << how;
    }
    // Without an answer key "Select" takes nothing and the picker stays.
    Open("picker/images", "*.*", false, "", false);
    List()->SelectLineByText(List()->GetLine(0)->text);
    Click(picker, "Select");
    EXPECT_FALSE(picker->leaving);
    EXPECT_FALSE(picker->TakeSelection());
}

// The picture's panel shows for a picture only, the sound button for a sound only: a stage or a
// model has neither.
TEST_F(FilePickerTest, OnlyLowerCaseImageEndingsShowAPreviewAndOnlySoundsAPlayButton) {
    const std::string mixed = FixturesPath() + "picker/mixed/";
    std::filesystem::create_directories(mixed);
    // Every file holds just "x", so only the name's ending can tell the kinds apart.
    for (const char* name : {"hit.wav", "theme.ogg", "step.mp3", "loud.WAV", "hero.model", "yard.xml"})
        std::ofstream(mixed + name) << "x";
    std::filesystem::copy(FixturesPath() + "picker/images", mixed, std::filesystem::copy_options::recursive);
    Open("picker/mixed", "*.*", false, "SelectedValue", false);
    struct Case {
        const char* part;
        bool image, sound;
    } cases[] = {{"x.PNG", false, false},    {"y.png", true, false},       {"z.jpg", true, false},
                 {"hit.wav", false, true},   {"theme.ogg", false, true},   {"step.mp3", false, true},
                 {"loud.WAV", false, false}, {"hero.model", false, false}, {"yard.xml", false, false}};
    for (const Case& c : cases) {
        for (int i = 0; i < List()->LineCount(); ++i)
            if (strstr(List()->GetLine(i)->text, c.part)) List()->SelectLineByText(List()->GetLine(i)->text);
        // Without this check a name missing from the list would leave the previous row's selection
        // in place and test the wrong file.
        ASSERT_NE(strstr(List()->GetSelectedLine()->text, c.part), nullptr) << c.part;
        EXPECT_EQ(picker->IsImageSelected(), c.image) << c.part;
        EXPECT_EQ(picker->IsSoundSelected(), c.sound) << c.part;
        // The visible flags are read after a draw that follows the new selection.
        picker->OnDraw(0);
        EXPECT_EQ(Comp(picker, "PreviewPanel")->visible, c.image) << c.part;
        EXPECT_EQ(Comp(picker, "PlaySound")->visible, c.sound) << c.part;
    }
}

TEST_F(FilePickerTest, ChosenNamesLoseEverySoundEnding) {
    EXPECT_EQ(EditorSubScreen::StripSoundExtensions("sfx/hit.wav"), "sfx/hit");
    // Endings are removed wherever they stand, not just at the end of the name.
    EXPECT_EQ(EditorSubScreen::StripSoundExtensions("a.wav.b.mp3.c.ogg"), "a.b.c");
    EXPECT_EQ(EditorSubScreen::StripSoundExtensions("music/theme.WAV"), "music/theme.WAV");
}

// A scan holds at most 20000 names: a bigger folder is cut with one report.
TEST_F(FilePickerTest, AScanStopsAtTwentyThousandNamesWithOneReport) {
    const std::string folder = FixturesPath() + "picker/huge";
    std::filesystem::create_directories(folder);
    // With the limit at 20000 this writes 20050 files, f00000 to f20049, so one folder alone
    // passes it.
    for (int i = 0; i < ScreenFilePicker::kMaximumFiles + 50; ++i) {
        char name[32];
        snprintf(name, sizeof name, "/f%05d.txt", i);
        std::ofstream(folder + name).put('x');
    }
    // Naming the folder twice offers 40100 names; the limit covers the whole scan, and the second
    // folder must not add another report.
    Open("picker/huge;picker/huge", "*.txt", false, "SelectedValue", false);
    EXPECT_EQ((int)picker->FoundFiles().size(), ScreenFilePicker::kMaximumFiles);
    EXPECT_EQ(List()->LineCount(), ScreenFilePicker::kMaximumFiles);
    EXPECT_EQ(LogCount("FilePicker: 'picker/huge;picker/huge' holds more than 20000 files; the list is cut."), 1);
}

}  // namespace
