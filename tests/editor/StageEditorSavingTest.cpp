// Where the stage editor writes: the editor's output folder, never the game's data or the folder a
// search path found the stage in; what was saved is what loads next; failures leave the old file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../framework/FrameworkTestSupport.h"
#include "../script/LuaTestSupport.h"
#include "EditorTestSupport.h"
#include "actors/Actor.h"
#include "actors/ActorAI.h"
#include "actors/ActorRenderer.h"
#include "actors/ActorType.h"
#include "ai/BehaviourAIs.h"
#include "data/DataManager.h"
#include "editor/StageEditorSaving.h"
#include "framework/FrameworkScreens.h"
#include "player/PlayerPlacement.h"
#include "ui/ScreenManager.h"

namespace {

using luatest::LogContains;
using luatest::LogMark;

class StageEditorSavingTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        FrameworkScreens::SetCallHook([](const char*) {});
    }
    void TearDown() override {
        FrameworkScreens::SetCallHook(nullptr);
        std::error_code ignored;
        std::filesystem::permissions(OutputPath("stages"), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace, ignored);
        EditorTest::TearDown();
    }
    void Enter() {
        Message("EnterMode", "RESTART_STAGE");
        ScreenManager::Data().stack.Add(editor);
        editor->leaving = false;
        editor->OnEnter();
    }
};

TEST_F(StageEditorSavingTest, NamesMapToTheOutputFolderOrAreRefused) {
    struct Case {
        const char* name;
        bool ok;
        const char* target;
    } cases[] = {
        {"stages/yard.xml", true, "docs://Kvorn Editor/stages/yard.xml"},
        {"res://stages/yard.xml", true, "docs://Kvorn Editor/stages/yard.xml"},
        {"docs://mine/yard.xml", true, "docs://mine/yard.xml"},
        {"user://yard.xml", true, "user://yard.xml"},
        {"", false, ""},
        {"stages/../../escape.xml", false, ""},
        {"http://example.org/yard.xml", false, ""},
        {"cache://yard.xml", false, ""},
    };
    for (const Case& c : cases) {
        nString target;
        EXPECT_EQ(StageEditorSaving::TargetForName(c.name, false, &target), c.ok) << c.name;
        EXPECT_STREQ(target.Get(), c.target) << c.name;
    }
    struct Chosen {
        const char* chosen;
        const char* target;
    } chosen[] = {{"stages/a.xml.bak", "docs://Kvorn Editor/stages/a.xml.bak.xml"},
                  {"stages/b", "docs://Kvorn Editor/stages/b.xml"},
                  {"stages/c.xml", "docs://Kvorn Editor/stages/c.xml"},
                  {"/home/someone/d.xml", ""},
                  {"C:\\stages\\e.xml", ""}};
    for (const Chosen& c : chosen) {
        nString target;
        StageEditorSaving::TargetForChosenPath(c.chosen, &target);
        EXPECT_STREQ(target.Get(), c.target) << c.chosen;
    }
    EXPECT_STREQ(StageEditorSaving::TargetForDisplayName("My Yard!").Get(), "docs://Kvorn Editor/stages/My Yard.xml");
    EXPECT_STREQ(StageEditorSaving::TargetForDisplayName("../!!").Get(), "docs://Kvorn Editor/stages/untitled.xml");
    EXPECT_STREQ(StageEditorSaving::TargetForDisplayName(std::string(600, 'n').c_str()).Get(),
                 ("docs://Kvorn Editor/stages/" + std::string(200, 'n') + ".xml").c_str());
}

TEST_F(StageEditorSavingTest, SaveWritesTheOutputFolderAndTheNextLoadReadsIt) {
    ASSERT_TRUE(stage->Init(5, 4, 60));
    stage->file_name.Set("stages/yard.xml");
    stage->name.Set("Yard of ours");
    Enter();
    LogMark();
    Click("Save");
    EXPECT_TRUE(LogContains("Saving stage to 'docs://Kvorn Editor/stages/yard.xml'..."));
    // The report names the folder on disk, where the player finds the file.
    EXPECT_TRUE(LogContains(("Save Successful: " + OutputPath("stages/yard.xml")).c_str()));
    EXPECT_TRUE(std::filesystem::exists(OutputPath("stages/yard.xml")));
    ASSERT_TRUE(stage->Init(8, 8, 60));
    ASSERT_TRUE(stage->Load("stages/yard.xml"));
    EXPECT_EQ(stage->width, 5);
    EXPECT_STREQ(stage->name.Get(), "Yard of ours");
}

// A stage the search paths found elsewhere (here the fixtures' folder; in a game, data/) is saved
// to the output folder: the file it was read from stays as it was.
TEST_F(StageEditorSavingTest, SaveNeverWritesWhereTheSearchPathsFoundTheStage) {
    std::string fixture = FixturesPath() + "stages/ci/names.xml";
    std::string before = ReadFile(fixture);
    ASSERT_TRUE(stage->Load("stages/ci/names.xml"));
    Enter();
    stage->name.Set("Changed");
    Click("Save");
    EXPECT_EQ(ReadFile(fixture), before);
    EXPECT_NE(ReadFile(OutputPath("stages/ci/names.xml")).find("Changed"), std::string::npos);
}

TEST_F(StageEditorSavingTest, AReadOnlyTargetFailsAndKeepsTheOldFile) {
    ASSERT_TRUE(stage->Init(5, 4, 60));
    stage->file_name.Set("stages/locked.xml");
    Enter();
    Click("Save");
    std::string old = ReadFile(OutputPath("stages/locked.xml"));
    ASSERT_FALSE(old.empty());
    // Unwritable for every user, root included: the folder read-only, and no file may grow past
    // 64 bytes while the save runs.
    std::filesystem::permissions(OutputPath("stages"),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::replace);
    stage->name.Set("Not written");
    LogMark();
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    void (*previous)(int) = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    Click("Save");
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previous);
    EXPECT_TRUE(LogContains("Save Failed"));
    EXPECT_EQ(ReadFile(OutputPath("stages/locked.xml")), old);
}

TEST_F(StageEditorSavingTest, SaveWithoutANameFallsBackToTheDisplayName) {
    ASSERT_TRUE(stage->Init(5, 4, 60));
    stage->file_name.Set("");
    stage->name.Set("My Yard!");
    Enter();
    Click("Save");
    EXPECT_TRUE(std::filesystem::exists(OutputPath("stages/My Yard.xml")));
    EXPECT_STREQ(stage->file_name.Get(), "docs://Kvorn Editor/stages/My Yard.xml");
}

TEST_F(StageEditorSavingTest, AnInvalidNameFailsToSave) {
    ASSERT_TRUE(stage->Init(5, 4, 60));
    stage->file_name.Set("stages/../x.xml");
    Enter();
    LogMark();
    Click("Save");
    EXPECT_TRUE(LogContains("Save Failed"));
}

// Quotes, ampersands, angle brackets and line feeds in names survive; so does a save across an undo.
TEST_F(StageEditorSavingTest, SaveLoadSaveIsByteIdenticalAcrossAnUndo) {
    ASSERT_TRUE(stage->Load("stages/ci/names.xml"));
    Enter();
    Click("Save");
    std::string first = ReadFile(OutputPath("stages/ci/names.xml"));
    ASSERT_FALSE(first.empty());
    ASSERT_TRUE(stage->Load("stages/ci/names.xml"));
    Click("Save");
    EXPECT_EQ(ReadFile(OutputPath("stages/ci/names.xml")), first);
    // A change, then its undo: the saved bytes are the first ones again.
    stage->name.Set("Other");
    editor->PushUndo();
    ASSERT_EQ(editor->UndoStack().Index(), 2);
    editor->Undo();
    ASSERT_EQ(editor->UndoStack().Index(), 1);
    EXPECT_STREQ(stage->name.Get(), "Quote \" amp & lt < yard");
    Click("Save");
    EXPECT_EQ(ReadFile(OutputPath("stages/ci/names.xml")), first);
}

// The hero the game places at the entry point belongs to the play, not to the stage: the editor's
// save over a played stage keeps the crate and leaves the hero out, so playing it again makes one.
TEST_F(StageEditorSavingTest, TheHeroPlacedAtTheEntryPointIsNotSavedWithTheStage) {
    // The hero's AI and renderer, and the crate's, as the game registers them.
    ActorAI::RegisterBuiltIns();
    RegisterSceneryAIs();
    ActorRenderer::RegisterBuiltIns();
    ActorRenderer::RegisterGameRenderers();
    ActorType::InstallResourceHooks();
    ASSERT_TRUE(stage->Load("stages/ci/one-crate.xml"));
    Actor* hero = PlacePlayerActor(stage, 0, 1, nullptr, 1, false);
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->lifeState, 1);
    EXPECT_TRUE(hero->IsSpawnedAtRunTime());
    ASSERT_EQ(stage->GetNumberOfActors(), 2);
    Enter();
    Click("Save");
    std::string saved = ReadFile(OutputPath("stages/ci/one-crate.xml"));
    EXPECT_EQ(saved.find("actors/player.xml"), std::string::npos) << saved;
    ASSERT_TRUE(stage->Load("stages/ci/one-crate.xml"));
    ASSERT_EQ(stage->GetNumberOfActors(), 1);
    EXPECT_STREQ(stage->GetActorByIndex(0)->id.Get(), "crate");
    EXPECT_FALSE(static_cast<Actor*>(stage->GetActorByIndex(0))->IsSpawnedAtRunTime());
}

}  // namespace

namespace {

// developer.xml's editor_save_to_data: on, the stage goes back to the package file the search
// paths found it in; off or absent, to the output folder.
TEST_F(StageEditorSavingTest, SaveToDataWritesThePackageFileTheStageCameFrom) {
    const struct {
        const char* attribute;  // null: no developer file
        bool to_package;
    } cases[] = {{"true", true}, {"1", true}, {"false", false}, {"yes", false}, {"", false}, {nullptr, false}};
    std::string developer = user_ + "/documents/developer.xml";
    for (const auto& c : cases) {
        std::filesystem::remove(developer);
        if (c.attribute) {
            std::ofstream out(developer);
            out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n  <array id=\"PARAMETERS\">\n"
                << "    <node id=\"DEVELOPER\" editor_save_to_data=\"" << c.attribute << "\" />\n  </array>\n</root>\n";
        }
        DataManager::ReleaseDatabaseByPath("docs://developer.xml");
        bool to_package = StageEditorSaving::SaveToPackageFiles("docs://developer.xml");
        EXPECT_EQ(to_package, c.to_package) << (c.attribute ? c.attribute : "(no file)");
        nString target;
        ASSERT_TRUE(StageEditorSaving::TargetForName("stages/ci/names.xml", to_package, &target));
        EXPECT_STREQ(target.Get(),
                     to_package ? "docs://fixtures/stages/ci/names.xml" : "docs://Kvorn Editor/stages/ci/names.xml");
    }
    // Saved through the package target: the fixture's own file changes, the output folder gets none.
    ASSERT_TRUE(stage->Load("stages/ci/names.xml"));
    stage->name.Set("Package copy");
    nString target;
    ASSERT_TRUE(StageEditorSaving::TargetForName("stages/ci/names.xml", true, &target));
    ASSERT_TRUE(StageEditorSaving::SaveStageTo(stage, "stages/ci/names.xml", target.Get()));
    EXPECT_NE(ReadFile(FixturesPath() + "stages/ci/names.xml").find("Package copy"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(OutputPath("stages/ci/names.xml")));
    // A name no search path finds goes to the output folder even then.
    ASSERT_TRUE(StageEditorSaving::TargetForName("stages/new-yard.xml", true, &target));
    EXPECT_STREQ(target.Get(), "docs://Kvorn Editor/stages/new-yard.xml");
}

}  // namespace

namespace {

std::string MarkersStage(int width, int markers) {
    std::string text = "<?xml version=\"1.0\"?>\n<root>\n<array id=\"info\">\n <node id=\"cells_width\" value=\"" +
                       std::to_string(width) + "\" />\n <node id=\"cells_height\" value=\"4\" />\n</array>\n" +
                       "<array id=\"markers\">\n";
    for (int i = 0; i < markers; ++i) text += " <node x=\"" + std::to_string(10 + i % 200) + "\" y=\"30\" />\n";
    return text + "</array>\n</root>\n";
}

void WriteText(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

// A file that cannot be read whole is refused before the open stage is touched, with the reason in
// the editor's popup (EditorScreens::Popup, which also logs it); the open stage, its name and its undo states stay as they were.
TEST_F(StageEditorSavingTest, ALoadThatFailsKeepsTheOpenStageAndSaysWhy) {
    const std::string good = MarkersStage(6, 3);
    const struct {
        std::string text;
        const char* reason;
    } cases[] = {
        {good.substr(0, good.size() / 2), "it does not parse (cut short, or not a stage file)"},
        {MarkersStage(2000000000, 1), "cells_width=2000000000 is outside 1..1024"},
        {MarkersStage(6, 513), "it holds 513 markers; at most 512 fit"},
        {"", "the file is not found"},
    };
    ASSERT_TRUE(stage->Init(5, 4, 60));
    stage->CreateMarker(90, 90, 0, 160);
    stage->file_name.Set("stages/open.xml");
    Enter();
    const std::string before = StageText();
    const int states = editor->UndoStack().Size();
    for (const auto& row : cases) {
        std::filesystem::remove(OutputPath("stages/bad.xml"));
        if (!row.text.empty()) WriteText(OutputPath("stages/bad.xml"), row.text);
        DataManager::ReleaseDatabaseByPath("stages/bad.xml");
        LogMark();
        Message("FilePickerLoadStage", "stages/bad.xml");
        EXPECT_EQ(StageText(), before) << row.reason;
        EXPECT_STREQ(stage->file_name.Get(), "stages/open.xml");
        EXPECT_EQ(editor->UndoStack().Size(), states);
        EXPECT_TRUE(LogContains(
            (std::string("Load Failed: stages/bad.xml: ") + row.reason + ". The open stage is kept.").c_str()))
            << row.reason;
    }
    // A good file loads in its place.
    WriteText(OutputPath("stages/bad.xml"), good);
    DataManager::ReleaseDatabaseByPath("stages/bad.xml");
    Message("FilePickerLoadStage", "stages/bad.xml");
    EXPECT_EQ(stage->width, 6);
    EXPECT_EQ(stage->GetNumberOfObjectsOfKind(STAGE_OBJECT_MARKER), 3);
}

// Save never writes a stage over a file holding more objects of a kind than the pools hold (the
// stage in the editor cannot be all of it); over a file the stage could have held whole, objects
// fewer than the file's are the user's removals and the save goes ahead.
TEST_F(StageEditorSavingTest, SaveNeverWritesShortOverAFileThePoolsCouldNotHold) {
    const std::string big = MarkersStage(6, 600);
    WriteText(OutputPath("stages/big.xml"), big);
    ASSERT_TRUE(stage->Init(6, 4, 60));
    for (int i = 0; i < 512; ++i) stage->CreateMarker(10, 30, 0, 160);
    stage->file_name.Set("stages/big.xml");
    Enter();
    LogMark();
    Click("Save");
    EXPECT_EQ(ReadFile(OutputPath("stages/big.xml")), big);
    EXPECT_TRUE(LogContains(("Save Failed: " + OutputPath("stages/big.xml") +
                             ": the file holds more objects than were loaded (it holds 600 markers; at most 512 fit). "
                             "Nothing was written.")
                                .c_str()));

    WriteText(OutputPath("stages/big.xml"), MarkersStage(6, 40));
    LogMark();
    Click("Save");
    EXPECT_TRUE(LogContains("Save Successful"));
    EXPECT_NE(ReadFile(OutputPath("stages/big.xml")), MarkersStage(6, 40));
}
