// The mod screens on the recording renderer with the shipped layouts: the list of local mods, the
// reload sequence's timing, playing a mod's stage, and publishing without and with a content service.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "GameScreensTestSupport.h"
#include "core/Events.h"
#include "core/ProgramDescription.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "data/DataManager.h"
#include "framework/GameSettings.h"
#include "framework/ModManager.h"
#include "screens/ModScreens.h"
#include "screens/ScreenCreateMod.h"
#include "ui/ScreenManager.h"
#include "ui/components/UIComp.h"
#include "ui/components/UICompCheckbox.h"

namespace {

namespace fs = std::filesystem;

// The mods in the source tree. CopyMod copies them into the test's own folder, so a test can
// change or add to them without touching these.
const std::string kFixtures = std::string(VQ_SOURCE_DIR) + "/tests/fixtures/mods";

// A fake content service: one item, uploads counted.
int g_uploads = 0;
// Switches the fake's only item on and off: while it is empty FakeCount gives 0 and FakeItem
// refuses index 0 as well, so the two always agree.
std::string g_item_folder;
bool FakeAvailable() { return true; }
int FakeCount() { return g_item_folder.empty() ? 0 : 1; }
bool FakeItem(int index, std::string* id, std::string* folder, void** item) {
    if (index != 0 || g_item_folder.empty()) return false;
    *id = "4711";
    *folder = g_item_folder;
    *item = nullptr;
    return true;
}
void FakeUnsubscribe(const char*) {}
void FakeRequest() {}
bool FakeComplete() { return true; }
// Only says that the upload was started. How it ended comes separately, as an event of type 42
// that the test sends to the screen itself.
bool FakePublish(const ModPublishItem*) {
    ++g_uploads;
    return true;
}
// The functions are matched to the fields by position. FakeAvailable and FakeComplete have the
// same signature, so the compiler would not notice if they were swapped.
const ModService kFakeService = {FakeAvailable, FakeCount,    FakeItem,   FakeUnsubscribe,
                                 FakeRequest,   FakeComplete, FakePublish};

// The reload work, recorded by step.
std::vector<int> g_steps;
// The hook is a plain function without a context argument, so the steps go to a global list, which
// SetUp clears for each test.
void RecordStep(int step) { g_steps.push_back(step); }
const ModReloadHooks kRecordedReload = {RecordStep};

// The screen below "ApplyingMods": records the messages it is sent.
class BelowScreen : public Screen {
public:
    BelowScreen() { SetName("Below"); }
    // A null key or value is recorded as an empty string, since a std::string must not be built
    // from a null pointer. A message thus reads "key=value", as in "Reloaded=Leave".
    bool OnScreenMessage(Screen*, const char* key, const char* value) override {
        messages.push_back(std::string(key ? key : "") + "=" + (value ? value : ""));
        return true;
    }
    std::vector<std::string> messages;
};

// A key press with everything but its type and code zeroed; the tests use code 27, Escape.
vq_event_t Key(int code) {
    vq_event_t event = {};
    event.type = VQ_EVENT_KEY_DOWN;
    event.small.i = code;
    return event;
}

// Runs the real mod screens on copies of their layouts, with a user folder inside the test's own
// data folder. Tests make screens with Make, drive them by calling their handlers directly, and
// read the results from component texts, the last popup and the calls recorded in services_.
// ModManager, the reload hooks, the current program and the counters above are global, so SetUp
// and TearDown both put them back.
class ModScreensTest : public GameScreensTest {
protected:
    void SetUp() override {
        GameScreensTest::SetUp();
        // The cd makes the paths relative and --parents keeps their folders, so each file lands
        // under res_ at the path by which the game names it.
        const std::string copy =
            "cd '" VQ_TEST_DATA_BASE
            "' && cp --parents ui/editor/Mods.lua ui/editor/Mods-events.lua ui/editor/ModdingTools.lua "
            "ui/editor/ModdingTools-events.lua ui/editor/ApplyingMods.lua ui/editor/ApplyingMods-events.lua "
            "ui/editor/PublishMod.lua ui/editor/PublishMod-events.lua ui/editor/PublishingMod.lua "
            "ui/editor/PublishingMod-events.lua ui/fw/popup-ok.lua ui/fw/popup-ok-events.lua "
            "ui/gfx/checkbox-idle.png ui/gfx/checkbox-over.png ui/gfx/checkbox-marker.png '" +
            res_ + "/'";
        ASSERT_EQ(system(copy.c_str()), 0);
        vq_folder_roots_t roots;
        roots.user = (res_ + "/home").c_str();
        ASSERT_TRUE(VQFileSystem::InitializeUserPaths(&roots));
        mods_ = res_ + "/home/documents/Kvorn Mods";
        fs::create_directories(mods_);
        // A member and not a local, since a pointer to it is handed out below and has to stay
        // valid until TearDown sets the current program back to null.
        program_ = vq_program_t{};
        strcpy(program_.id, "kvorn");
        VQI_SetCurrentProgram(&program_);
        ScreenManager::Init(1280, 720);
        popup_ = ScreenManager::CreateTemplateScreen("PopupOk", "ui/fw/popup-ok.lua");
        // The mod list outlives a single test, so it is emptied here, and without a service only
        // local mods are listed until a test sets one.
        ModManager::ResetForTests();
        ModManager::SetService(nullptr);
        // From here the reload steps are only noted in g_steps instead of being carried out.
        ScreenApplyingMods::SetHooksForTests(&kRecordedReload);
        g_steps.clear();
        g_uploads = 0;
        g_item_folder.clear();
    }
    void TearDown() override {
        // The manager goes first: tests push screens that screens_ owns, and its stack must not be
        // left pointing at deleted ones.
        ScreenManager::Shutdown();
        screens_.clear();
        delete popup_;
        ModManager::ResetForTests();
        ModManager::SetService(nullptr);
        ScreenApplyingMods::SetHooksForTests(nullptr);
        VQI_SetCurrentProgram(nullptr);
        GameScreensTest::TearDown();
    }
    template <class T>
    T* Make() {
        // The fixture owns the screen, and it is stored before Preload so that it is freed even if
        // that fails. The pointer returned stays valid until TearDown.
        T* screen = new T();
        screens_.emplace_back(screen);
        EXPECT_TRUE(Screen::Preload(screen));
        return screen;
    }
    // Without a second name the copy keeps the fixture's. Other names turn one fixture into as
    // many mods as a test needs.
    void CopyMod(const char* name, const std::string& as = "") {
        fs::copy(kFixtures + "/" + name, mods_ + "/" + (as.empty() ? name : as), fs::copy_options::recursive);
    }
    static std::string Text(Screen* screen, const char* comp) {
        return ScreenManager::GetCompText(screen->GetComp(comp)).Get();
    }
    // Calls the screen's handler directly, so it does not look at whether the component is visible
    // or active. If the component is missing the assertion leaves only this function, and the test
    // goes on with a failure noted.
    static void Click(Screen* screen, const char* comp) {
        UIComp* c = screen->GetComp(comp);
        ASSERT_NE(c, nullptr) << comp;
        screen->OnClick(c, 0);
    }

    std::string mods_;
    vq_program_t program_;
    Screen* popup_ = nullptr;
    std::vector<std::unique_ptr<Screen>> screens_;
};

TEST_F(ModScreensTest, TheListShowsLocalModsWithTheNoticeOnce) {
    CopyMod("good");
    for (int i = 0; i < 16; ++i) CopyMod("good", "x-copy-" + std::to_string(i));
    ScreenMods* mods = Make<ScreenMods>();
    for (int entry = 0; entry < 3; ++entry) {
        ClearLog();
        // A marker: if entering the screen shows no popup, the last title is still "Before".
        ShowModPopup("Before", "", nullptr, nullptr, nullptr);
        mods->OnEnter();
        // Said at the first entry; the next ones have nothing new to tell.
        EXPECT_EQ(LastModPopupTitle(), entry == 0 ? "Local mods" : "Before") << entry;
        if (entry == 0) {
            EXPECT_EQ(LastModPopupText(),
                      "The list shows the mods in the mods folder on this computer; there is no online mod service "
                      "here. Tick a mod to enable it, then press Apply Mods.");
        }
        mods->OnUpdate(0.1f);
    }
    ASSERT_EQ(ModManager::GetModCount(), 17);
    for (int i = 0; i < ScreenMods::kRows; ++i)
        EXPECT_TRUE(mods->GetComp(("Mod_" + std::to_string(i)).c_str())->visible) << i;
    EXPECT_EQ(mods->GetComp("Mod_16"), nullptr) << "17 mods, 16 rows";
    // The mod is looked up by its id, so the test does not rely on the order of the list. Its
    // index is also the number of its row.
    int good = -1;
    for (int i = 0; i < ModManager::GetModCount(); ++i)
        if (ModManager::GetMod(i)->id == "docs://Kvorn Mods/good") good = i;
    ASSERT_GE(good, 0);
    Click(mods, ("Mod_" + std::to_string(good) + "_title").c_str());
    EXPECT_EQ(Text(mods, "ModTitle"), "[LOCAL] Good");
    EXPECT_EQ(Text(mods, ("Mod_" + std::to_string(good) + "_tags").c_str()), "a");
    std::string desc = Text(mods, "ModDesc");
    const std::string tail = "\n\n|#88888888|Tags:\na b";
    ASSERT_GE(desc.size(), tail.size());
    // Only the end is compared, because the mod's own description comes before it.
    EXPECT_EQ(desc.substr(desc.size() - tail.size()), tail);
    EXPECT_TRUE(mods->GetComp("Play")->visible);
    EXPECT_TRUE(mods->GetComp("PublishMod")->visible);
    EXPECT_FALSE(mods->GetComp("Unsubscribe")->visible);
    EXPECT_EQ(Text(mods, "ApplyMods"), "Apply Mods");
    // A toggle marks the list as changed since the scripts ran.
    auto* box = static_cast<UICompCheckbox*>(mods->GetComp(("Mod_" + std::to_string(good) + "_enabled").c_str()));
    // OnClick is called directly and the box does not flip by itself, so its new value has to be
    // set before the screen is told of the click.
    box->value = 1;
    mods->OnClick(box, 0);
    mods->OnUpdate(0.1f);
    EXPECT_EQ(Text(mods, "ApplyMods"), "Apply Mods*");
    EXPECT_TRUE(ModManager::IsModEnabled("docs://Kvorn Mods/good"));
}

// "ApplyMods" is set when what it says changes, not every frame (each set ran its localisation):
// a text put there by hand stays until the list changes.
TEST_F(ModScreensTest, TheApplyButtonsTextIsSetOnlyWhenItChanges) {
    CopyMod("good");
    ScreenMods* mods = Make<ScreenMods>();
    mods->OnEnter();
    mods->OnUpdate(0.1f);
    EXPECT_EQ(Text(mods, "ApplyMods"), "Apply Mods");
    // Stands in for the text already there: an update that wrote "Apply Mods" again would replace
    // it, and the check after five updates would fail.
    ScreenManager::SetCompText(mods->GetComp("ApplyMods"), "%s", "Unchanged");
    for (int i = 0; i < 5; ++i) mods->OnUpdate(0.1f);
    EXPECT_EQ(Text(mods, "ApplyMods"), "Unchanged");
    auto* box = static_cast<UICompCheckbox*>(mods->GetComp("Mod_0_enabled"));
    ASSERT_NE(box, nullptr);
    box->value = 1;
    mods->OnClick(box, 0);
    mods->OnUpdate(0.1f);
    EXPECT_EQ(Text(mods, "ApplyMods"), "Apply Mods*");
}

// Without a mod the list says how to get one; the first mod in the folder and a refresh take the
// words away.
TEST_F(ModScreensTest, AnEmptyListSaysHowToMakeOrAddAMod) {
    ScreenMods* mods = Make<ScreenMods>();
    mods->OnEnter();
    mods->OnUpdate(0.1f);
    ASSERT_EQ(ModManager::GetModCount(), 0);
    ASSERT_NE(mods->GetComp("NoMods"), nullptr);
    EXPECT_TRUE(mods->GetComp("NoMods")->visible);
    CopyMod("good");
    // The folder is read again on this click, and the update after it brings the rows and the
    // "NoMods" text into line with the new list.
    Click(mods, "RefreshList");
    mods->OnUpdate(0.1f);
    ASSERT_EQ(ModManager::GetModCount(), 1);
    EXPECT_FALSE(mods->GetComp("NoMods")->visible);
    EXPECT_TRUE(mods->GetComp("Mod_0")->visible);
}

// Escape (and a pad's back) leaves each mod screen as its "Back" does: none is a dead end for a
// player without a mouse.
TEST_F(ModScreensTest, TheBackActionLeavesEachModScreen) {
    // One screen of each kind, all leaving by the same action. The check is on the leaving flag,
    // so no transition has to be run to its end.
    std::vector<Screen*> made = {Make<ScreenMods>(), Make<ScreenModdingTools>(), Make<ScreenCreateMod>(),
                                 Make<ScreenPublishMod>()};
    for (Screen* screen : made) {
        ScreenManager::PushScreen(screen, 0);
        screen->trans = 1;
        screen->OnBackAction(2);
        EXPECT_TRUE(screen->leaving) << screen->GetName();
    }
}

// "Mods folder" shows the folder's host path on screen and opens it; "Modding guide" opens the shipped
// copy of the guide the game settings name, and is hidden while none is set or the file is missing.
TEST_F(ModScreensTest, ModsFolderShowsItsPathAndTheGuideOpensTheShippedCopy) {
    // Changing the setting takes all the steps in this order: write the file, drop the cached
    // database, reset the settings, load. If one were left out, the previous guide could still be
    // in force.
    auto settings = [&](const char* guide) {
        WriteData("game_settings.xml",
                  std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n"
                              "<array id=\"MISC_SETTINGS\">\n<node id=\"MODDING_DOCS_URL\" value=\"") +
                      guide + "\" />\n</array>\n</root>\n");
        DataManager::ReleaseDatabaseByPath("game_settings.xml");  // read afresh, not the cached copy
        GameSettings::ResetForTests();
        GameSettings::Load();
    };
    // The host paths the fake services answer with. The popup and the opened address can then be
    // compared with fixed text, whatever folder the test really runs in.
    services_.native_paths["docs://Kvorn Mods"] = "/home/me/.local/share/Ostrel/Kvorn/documents/Kvorn Mods";
    services_.native_paths["res://docs/modding.md"] = "/opt/kvorn/data/docs/modding.md";
    ScreenModdingTools* tools = Make<ScreenModdingTools>();

    services_.calls.clear();
    Click(tools, "OpenMyDocuments");
    EXPECT_EQ(LastModPopupTitle(), "Mods folder");
    EXPECT_EQ(LastModPopupText(), "/home/me/.local/share/Ostrel/Kvorn/documents/Kvorn Mods");
    EXPECT_TRUE(services_.Has("Extension OpenURL /home/me/.local/share/Ostrel/Kvorn/documents/Kvorn Mods"));
    EXPECT_TRUE(fs::is_directory(mods_));

    struct Case {
        const char* guide;
        bool file;
        bool shown;
    } cases[] = {{"", true, false},
                 {"res://docs/modding.md", false, false},
                 {"docs://modding.md", true, false},
                 {"res://docs/modding.md", true, true}};
    for (const Case& c : cases) {
        // A guide written for an earlier row would otherwise still be there: the second row
        // expects none, right after a row that wrote one.
        fs::remove_all(res_ + "/docs");
        if (c.file) WriteData("docs/modding.md", "# Modding Kvorn\n");
        settings(c.guide);
        // Whether the button shows is decided on entry, so the screen is entered again after each
        // change of the settings.
        tools->OnEnter();
        EXPECT_EQ(tools->GetComp("OpenWebsite")->visible, c.shown) << c.guide << (c.file ? " with" : " without");
    }
    // The last row of the table left its file and its setting in place, and this click relies on
    // them.
    services_.calls.clear();
    Click(tools, "OpenWebsite");
    EXPECT_EQ(LastModPopupTitle(), "Modding guide");
    EXPECT_EQ(LastModPopupText(), "/opt/kvorn/data/docs/modding.md");
    EXPECT_TRUE(services_.Has("Extension OpenURL /opt/kvorn/data/docs/modding.md"));

    // A web page opens as it is.
    settings("https://example.org/kvorn-modding");
    // No file backs a web address, yet the button shows: the check for a file applies to the
    // shipped copy only.
    tools->OnEnter();
    EXPECT_TRUE(tools->GetComp("OpenWebsite")->visible);
    services_.calls.clear();
    Click(tools, "OpenWebsite");
    EXPECT_TRUE(services_.Has("Extension OpenURL https://example.org/kvorn-modding"));
    // The settings are global, and the web address would otherwise stay for the tests that follow.
    GameSettings::ResetForTests();
}

TEST_F(ModScreensTest, PlayAppliesTheModAndLoadsItsLaunchStageInsideIt) {
    CopyMod("good");
    ScreenMods* mods = Make<ScreenMods>();
    mods->OnEnter();
    mods->OnUpdate(0.1f);
    Click(mods, "Mod_0");
    // The push is recorded but not carried out, so no reload runs and the test sends the
    // "Reloaded" answer itself. Its value "Play" is the return message that the click passed on.
    services_.real_pushes = false;
    Click(mods, "Play");
    EXPECT_TRUE(services_.Has("Push ApplyingMods 0"));
    EXPECT_TRUE(services_.Has("Message ApplyingMods ReturnMessage=Play from Mods"));
    // The mod's folder is already a search path at this point, before the reload has answered.
    EXPECT_EQ(VQ_FileSystem_SearchPathExists("docs://Kvorn Mods/good"), 1);
    mods->OnScreenMessage(nullptr, "Reloaded", "Play");
    EXPECT_TRUE(services_.Has("SetPlayingModLevel 1"));
    EXPECT_TRUE(services_.Has("Message LoadingStage Stage=docs://Kvorn Mods/good/launch-stage.xml from Mods"));
    // A launch stage that leads out of the mod never reaches the loading screen.
    mods->mod.launch_stage = "../x.xml";
    // Clears the first, valid launch from the record, so that a LoadingStage message found below
    // could only come from the bad path.
    services_.calls.clear();
    mods->OnScreenMessage(nullptr, "Reloaded", "Play");
    EXPECT_TRUE(services_.With("Message LoadingStage").empty());
}

// Runs "ApplyingMods" above a recording screen in steps of 10 ms, pressing ESCAPE at escape_at
// (negative: never), until the screen below is answered (at most 6 s).
struct ReloadRun {
    // A label is noted only when it differs from the one before, with the time at the end of the
    // update that set it.
    std::vector<std::pair<float, std::string>> labels;  // time of change, label
    std::vector<std::string> answers;
    // Both stay at -1 while the thing has not happened, and Run uses that to send Escape only once
    // and to stop at the first answer.
    float answered_at = -1, escaped_at = -1;
    bool leaving = false;
};

// Run plays one whole reload and returns what was seen, so the tests only compare the record. Time
// passes solely through the dt given to OnUpdate, which makes the timings independent of the
// machine's speed.
class ReloadTest : public ModScreensTest {
protected:
    ReloadRun Run(float escape_at) {
        ReloadRun run;
        BelowScreen* below = Make<BelowScreen>();
        ScreenApplyingMods* applying = Make<ScreenApplyingMods>();
        // Both screens go on the real stack in this order, since the answer is sent to the screen
        // beneath the reload.
        ScreenManager::PushScreen(below, 0);
        ScreenManager::PushScreen(applying, 0);
        // The text given here comes back as the value of the answer, "Reloaded=Leave".
        applying->OnScreenMessage(nullptr, "ReturnMessage", "Leave");
        applying->trans = 1;
        const float dt = 0.01f;
        for (float t = 0; t < 6 && run.answered_at < 0;) {
            // Escape goes in ahead of the update of the same step, so that update already sees it.
            // With escape_at at 0.1 it falls in the first step whose time has reached 0.1 s.
            if (escape_at >= 0 && run.escaped_at < 0 && t >= escape_at) {
                vq_event_t esc = Key(27);
                applying->OnInput(&esc);
                run.escaped_at = t;
            }
            applying->OnUpdate(dt);
            t += dt;
            std::string label = Text(applying, "Text");
            if (run.labels.empty() || run.labels.back().second != label) run.labels.emplace_back(t, label);
            if (!below->messages.empty()) run.answered_at = t;
        }
        run.answers = below->messages;
        run.leaving = applying->leaving;
        return run;
    }
};

TEST_F(ReloadTest, ElevenStepsAtLeastThreeTenthsApartThenTheAnswer) {
    ReloadRun run = Run(-1);
    ASSERT_GE(run.answered_at, 0);
    EXPECT_EQ(run.answers, std::vector<std::string>{"Reloaded=Leave"});
    EXPECT_TRUE(run.leaving);
    EXPECT_EQ(g_steps, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    ASSERT_EQ(run.labels.size(), 12u);  // "Applying mods..." and the eleven step labels
    // Starts at 2 so that both labels compared are step labels. The wait between the opening text
    // and the first step is not held to 0.3 s. The small allowance is for rounding, as the times
    // are sums of 0.01.
    for (size_t i = 2; i < run.labels.size(); ++i)
        EXPECT_GE(run.labels[i].first - run.labels[i - 1].first, 0.3f - 1e-4f) << run.labels[i].second;
    EXPECT_EQ(run.labels.back().second, "Done.");
    // Eleven steps have ten gaps, at least 3.0 s together. The other 0.8 s are the waits before
    // the first step and after the last.
    EXPECT_GE(run.answered_at, 3.8f - 1e-4f);
}

TEST_F(ReloadTest, EscapeEndsItBeforeItStartsAndStillAnswers) {
    ReloadRun run = Run(0.1f);
    ASSERT_GE(run.answered_at, 0);
    EXPECT_EQ(run.answers, std::vector<std::string>{"Reloaded=Leave"});
    EXPECT_TRUE(g_steps.empty());
    EXPECT_EQ(run.labels.back().second, "Cancelled before started!");
    // The answer comes half a second after the key, give or take three updates of 10 ms.
    EXPECT_NEAR(run.answered_at - run.escaped_at, 0.5f, 0.03f);
}

TEST_F(ModScreensTest, PublishingWithoutAServiceFailsAtOnceAndGivesTheBusyCountBack) {
    CopyMod("good");
    ScreenPublishMod* publish = Make<ScreenPublishMod>();
    ScreenPublishingMod* publishing = Make<ScreenPublishingMod>();
    // An info folder of four characters leaves "Publish" off and fails validation.
    publish->OnScreenMessage(nullptr, "ModFolder", "docs://Kvorn Mods/good/");
    publish->mod.source_path = "a/";
    publish->RefreshFields();
    EXPECT_FALSE(publish->GetComp("Publish")->active);
    Click(publish, "Validate");
    EXPECT_NE(LastModPopupText().find("-Source path is not valid.\n"), std::string::npos);
    // Loads the mod again from its folder, which undoes the source path spoiled above.
    publish->OnScreenMessage(nullptr, "ModFolder", "docs://Kvorn Mods/good/");
    publish->OnEnter();
    EXPECT_EQ(Text(publish, "Publish"), "Publish");
    EXPECT_EQ(Text(publish, "ModId"), "(No id yet, publish as new item)");
    EXPECT_TRUE(publish->GetComp("Publish")->active);
    // The click's push is only recorded. The publishing screen is still given the mod by it, and
    // the test then pushes and enters that screen by hand.
    services_.real_pushes = false;
    Click(publish, "Publish");
    ASSERT_TRUE(services_.Has("Push PublishingMod 0"));
    EXPECT_EQ(publishing->mod.title, "Good");
    ScreenManager::PushScreen(publishing, 0);
    publishing->OnEnter();
    // Entering raises this global count and leaving lowers it again. It has to be back at 0 at the
    // end, even though the upload failed.
    EXPECT_EQ(LoadingBusyCount, 1);
    publishing->trans = 1;
    float t = 0;
    // Runs just past the two seconds that the screen waits before it starts an upload.
    while (t < 2.05f) {
        publishing->OnUpdate(0.05f);
        t += 0.05f;
    }
    EXPECT_TRUE(publishing->finished) << "no service: no result will come";
    EXPECT_EQ(Text(publishing, "Text"), "Failed to uploaded to Steam Workshop...");
    // The result stays up until about 3.5 s. The flag is checked before each update, so leaving
    // any earlier fails, and the three updates that follow give 0.15 s of slack for rounding.
    while (t < 3.5f) {
        EXPECT_FALSE(publishing->leaving) << t;
        publishing->OnUpdate(0.05f);
        t += 0.05f;
    }
    for (int i = 0; i < 3; ++i) publishing->OnUpdate(0.05f);
    EXPECT_TRUE(publishing->leaving);
    publishing->OnLeave();
    EXPECT_EQ(LoadingBusyCount, 0);
}

TEST_F(ModScreensTest, AServiceItemIsUpdatedAndEscapeBeforeTheUploadStartsNone) {
    CopyMod("good");
    fs::create_directories(res_ + "/home/documents/item");
    // The item holds the same mod-info.xml as the local mod, and the publish screen then offers to
    // update item 4711 instead of publishing a new one.
    fs::copy_file(kFixtures + "/good/mod-info.xml", res_ + "/home/documents/item/mod-info.xml");
    g_item_folder = "docs://item";
    ModManager::SetService(&kFakeService);
    ScreenPublishMod* publish = Make<ScreenPublishMod>();
    ScreenPublishingMod* publishing = Make<ScreenPublishingMod>();
    publish->OnScreenMessage(nullptr, "ModFolder", "docs://Kvorn Mods/good/");
    publish->OnEnter();
    EXPECT_EQ(Text(publish, "Publish"), "Update Item");
    EXPECT_EQ(Text(publish, "ModId"), "4711 (Update existing item)");

    // Hands the mod over directly, in place of the click on "Publish" used in the test above.
    publishing->mod = publish->mod;
    publishing->OnEnter();
    publishing->trans = 1;
    // A result event before the upload started is ignored.
    vq_event_t early = {};
    early.type = 42;
    // The same type and value as the event that reports success further down; only the moment
    // differs.
    early.small.i = 0;
    publishing->OnInput(&early);
    EXPECT_FALSE(publishing->finished);
    // Twenty updates of 0.05 s make one second, half of the wait, so Escape still comes before the
    // upload.
    for (int i = 0; i < 20; ++i) publishing->OnUpdate(0.05f);
    vq_event_t esc = Key(27);
    publishing->OnInput(&esc);
    EXPECT_TRUE(publishing->finished);
    EXPECT_EQ(Text(publishing, "Text"), "Cancelled before started!");
    EXPECT_EQ(LastModPopupText(), "User cancelled upload.");
    // Three more seconds, four in all, go well past the moment at which the upload would have
    // begun.
    for (int i = 0; i < 60; ++i) publishing->OnUpdate(0.05f);
    EXPECT_EQ(g_uploads, 0);
    publishing->OnLeave();

    // Without the escape the upload starts after two seconds and the result event ends it.
    publishing->OnEnter();
    publishing->trans = 1;
    // 42 updates of 0.05 s make 2.1 s, just over the wait. The count was still 0 after the
    // cancelled run, so 1 means this run started exactly one upload.
    for (int i = 0; i < 42; ++i) publishing->OnUpdate(0.05f);
    EXPECT_EQ(g_uploads, 1);
    EXPECT_EQ(Text(publishing, "Text"), "Uploading...");
    vq_event_t result = {};
    result.type = 42;
    result.small.i = 0;
    publishing->OnInput(&result);
    EXPECT_EQ(Text(publishing, "Text"), "Item uploaded to Steam Workshop successfully");
    publishing->OnLeave();
    // Two entries and two leaves, one pair cancelled and one successful, have to balance out.
    EXPECT_EQ(LoadingBusyCount, 0);
}

}  // namespace
