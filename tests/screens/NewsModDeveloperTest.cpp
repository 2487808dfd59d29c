// The news screen (the item it takes, the link through the recorded "OpenURL", "Close" reporting
// once), the create-mod screen (the folder names it takes and refuses, the files it makes) and
// the developer screen (its unlock table, the simulation's passes, its developer-only entry).
#include <string.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "GameScreensTestSupport.h"
#include "core/EngineFlags.h"
#include "data/DataManager.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "framework/NewsFetcher.h"
#include "graphics/Bitmaps.h"
#include "graphics/GraphicsTypes.h"
#include "screens/ScreenCreateMod.h"
#include "screens/ScreenDeveloper.h"
#include "screens/ScreenOstrelNews.h"
#include "ui/ScreenManager.h"
#include "ui/UIMetrics.h"
#include "ui/UISet.h"
#include "ui/components/UIComp.h"
#include "ui/components/UICompCheckbox.h"
#include "ui/components/UICompImage.h"

namespace {

// ---- News hooks: the real screen stack, a fixed clock, no endpoint requests ----

vq_datetime_t FixedNow() { return vq_datetime_t(); }
// This hook and Push go to the real manager, so a test finds the fetcher's push on the actual
// stack.
bool InStack(const char* name) { return ScreenManager::IsScreenInStack(name); }
void Push(const char* name) { ScreenManager::PushScreenByName(name, 0); }
// The fetcher's own picture loading yields nothing; ShowItem supplies the bitmap instead.
vq_bitmap_t* NoLoad(const char*, int*, int*, int*) { return nullptr; }
void Release(vq_bitmap_t* picture) {
    if (picture) VQ_Graphics_ReleaseBitmap(picture);
}
bool NotDeveloper() { return false; }
// A loopback port nobody listens on: reports fail at once and stay on this machine.
std::string Endpoint() { return "http://127.0.0.1:9/news"; }
const NewsFetcher::Hooks kNewsHooks = {FixedNow, InStack, Push, NoLoad, Release, NotDeveloper, Endpoint};

// Common ground for the three screens: a copy of the layouts under res_, a user folder below it,
// the real ScreenManager and the news fetcher on test hooks. The fixture owns the screens, so they
// outlive the test body and TearDown decides when they go.
class ToolScreensTest : public GameScreensTest {
protected:
    void SetUp() override {
        GameScreensTest::SetUp();
        // cp --parents rebuilds each relative path below res_, which is why the command first
        // changes into the data folder. A failed copy stops the set-up here instead of showing up
        // later as a component that cannot be found.
        const std::string copy = "cd '" VQ_TEST_DATA_BASE
                                 "' && cp --parents ui/fw/ostrel-news.lua ui/fw/ostrel-news-events.lua "
                                 "ui/editor/CreateMod.lua ui/editor/CreateMod-events.lua "
                                 "ui/editor/gfx/mod-default-preview.jpg ui/editor/mod-default-launch-stage.xml "
                                 "ui/developer.lua ui/developer-events.lua ui/fw/popup-ok.lua "
                                 "ui/fw/popup-ok-events.lua ui/gfx/checkbox-idle.png ui/gfx/checkbox-over.png "
                                 "ui/gfx/checkbox-marker.png '" +
                                 res_ + "/'";
        ASSERT_EQ(system(copy.c_str()), 0);
        vq_folder_roots_t roots;
        roots.user = (res_ + "/home").c_str();
        ASSERT_TRUE(VQFileSystem::InitializeUserPaths(&roots));
        ScreenManager::Init(1280, 720);
        // The fixture owns this pop-up and deletes it in TearDown, after the manager has shut
        // down.
        popup_ = ScreenManager::CreateTemplateScreen("PopupOk", "ui/fw/popup-ok.lua");
        services_.product_features.insert("NEWS");
        // The fetcher is one object for the whole process, so what an earlier test left is dropped
        // before the hooks go in.
        NewsFetcher::Get().ResetForTests();
        NewsFetcher::Get().SetHooksForTests(&kNewsHooks);
    }
    // Shutdown comes before the screens are freed, so the manager is not left holding pointers to
    // deleted ones. The databases under dev/ are released because the developer tests write the
    // same paths again, and a cached one would hand the next test old data. Hooks, data folder and
    // developer mode reach beyond a single test, so they are taken back too.
    void TearDown() override {
        NewsFetcher::Get().ResetForTests();
        ScreenManager::Shutdown();
        news_.reset();
        create_.reset();
        developer_.reset();
        DataManager::ReleaseDatabasesContaining("dev/");
        delete popup_;
        ScreenDeveloper::SetHooksForTests(nullptr);
        ScreenDeveloper::SetDataFolderForTests(nullptr);
        VQI_SetDeveloperMode(false);
        GameScreensTest::TearDown();
    }
    std::string Home(const std::string& relative) { return res_ + "/home/" + relative; }
    // Reads through the host's own file calls, past the game's file system, to show what really
    // lies on disk. Binary mode and appending by length keep zero bytes, which the preview picture
    // may hold. A file that cannot be opened gives "<missing>", which tells it apart from an empty
    // one.
    static std::string ReadHost(const std::string& path) {
        FILE* file = fopen(path.c_str(), "rb");
        if (!file) return "<missing>";
        std::string text;
        char buffer[4096];
        size_t got;
        while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
        fclose(file);
        return text;
    }
    // Tests by opening for reading, so a file that exists but cannot be read counts as absent.
    // With glibc a folder opens this way too, so the check also notices a folder of that name.
    static bool HostExists(const std::string& path) {
        FILE* file = fopen(path.c_str(), "rb");
        if (file) fclose(file);
        return file != nullptr;
    }

    Screen* popup_ = nullptr;
    std::unique_ptr<ScreenOstrelNews> news_;
    std::unique_ptr<ScreenCreateMod> create_;
    std::unique_ptr<ScreenDeveloper> developer_;
};

// ---- News ----

class NewsScreenTest : public ToolScreensTest {
protected:
    // Brings up the news screen the way the game does: the fetcher gets a ready item, and ShowNews
    // pushes the screen through the Push hook. The screen is built and preloaded first because the
    // hook finds it by name. allowed_events has to name the event given to ShowNews. The screen
    // must then be on top of the stack, and it runs until it has entered.
    void ShowItem(const char* link) {
        news_.reset(new ScreenOstrelNews());
        ASSERT_TRUE(Screen::Preload(news_.get()));
        NewsItem item;
        item.valid = true;
        item.id = "spring";
        item.variant = "b";
        item.link = link;
        item.skip_text = "Not now";
        item.allowed_events = "Before_KvornMetagame";
        item.picture = VQ_Graphics_LoadBitmap("ui/gfx/menu-button.png", 4);
        ASSERT_NE(item.picture, nullptr);
        // Kept only to compare with the bitmap the image component shows.
        picture_ = item.picture;
        NewsFetcher::Get().SetItemForTests(item, 1228, 576);
        NewsFetcher::Get().ShowNews("Before_KvornMetagame");
        ASSERT_EQ(StackTopDown().front(), "OstrelNews");
        RunUntilEntered(news_.get());
    }
    // Goes straight to OnClick, without pointer input or hit testing.
    void Click(const char* name) { news_->OnClick(news_->GetComp(name), 0); }
    vq_bitmap_t* picture_ = nullptr;
};

TEST_F(NewsScreenTest, ShowsTheItemAndOpensItsLinkThroughOpenURL) {
    ShowItem("https://example.org/spring");
    UIComp* image = news_->GetComp("NewsImage");
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->kind, UICOMP_IMAGE);
    EXPECT_EQ(static_cast<UICompImage*>(image)->bitmap, picture_);
    EXPECT_EQ(std::string(ScreenManager::GetCompText(news_->GetComp("Close")).Get()), "Not now");
    EXPECT_GT(news_->fit, 0.0f);
    EXPECT_GT(news_->time, 0.0f) << "the screen's own update runs";
    EXPECT_FALSE(NewsFetcher::Get().HasPendingNews()) << "shown once";
    EXPECT_EQ(NewsFetcher::Get().ReportCount(), 1) << "the shown report";
    // Forgets the calls made while the screen opened, so the check below sees only the click.
    services_.calls.clear();
    Click("NewsImage");
    EXPECT_TRUE(services_.Has("Extension OpenURL https://example.org/spring"));
    EXPECT_TRUE(news_->leaving);
    // The link click has already settled this visit, so Close must not add a skipped report to the
    // one for showing.
    Click("Close");
    EXPECT_EQ(NewsFetcher::Get().ReportCount(), 1) << "opening the link counts as reported";
}

TEST_F(NewsScreenTest, CloseReportsSkippedOnceAndOtherLinksStayClosed) {
    // An empty link, one without a scheme and two schemes that are not web addresses: none of them
    // may reach OpenURL.
    const struct { const char* link; } links[] = {{""}, {"ab"}, {"javascript:alert(1)"}, {"file:///etc/passwd"}};
    for (const auto& c : links) {
        // Each round needs a fresh fetcher, since the expected count of 2 starts from zero.
        NewsFetcher::Get().ResetForTests();
        NewsFetcher::Get().SetHooksForTests(&kNewsHooks);
        ScreenManager::PopAllScreens();
        // Popped screens may take some updates to leave, so up to 4 s are run until the stack is
        // empty. This has to happen before ShowItem, which deletes the previous news screen. The
        // bound of 40 keeps a screen that never leaves from hanging the test.
        for (int i = 0; i < 40 && !ScreenManager::Data().stack.IsEmpty(); ++i) ScreenManager::Update(0.1f);
        ShowItem(c.link);
        services_.calls.clear();
        Click("NewsImage");
        EXPECT_TRUE(services_.With("Extension OpenURL").empty()) << c.link;
        Click("Close");
        Click("Close");
        // The refused link adds no report, the first Close adds one and the second none: 1 shown +
        // 1 skipped = 2.
        EXPECT_EQ(NewsFetcher::Get().ReportCount(), 2) << c.link << ": shown, then skipped once";
        EXPECT_NE(NewsFetcher::Get().LastReport().find("event=skipped"), std::string::npos);
    }
}

TEST_F(NewsScreenTest, ThePictureSlidesInAndSettles) {
    ShowItem("https://example.org/spring");
    UIComp* image = news_->GetComp("NewsImage");
    const float fit = news_->fit;
    // The clock is set by hand and Animate is called directly, so the expected values depend on no
    // frame step. At 0 the picture stands one unit aside, turned, at twice its fitted scale; at 2
    // s it rests at offset 0 and 0.9 of the fit.
    news_->time = 0;
    news_->Animate();
    EXPECT_NEAR(image->position_offset[0], 1.0f, 1e-5);
    EXPECT_NEAR(image->scale, fit * 2, 1e-4);
    EXPECT_NEAR(image->angle[2], 1.1623893f, 1e-5);
    news_->time = 2.0f;
    news_->Animate();
    EXPECT_NEAR(image->position_offset[0], 0.0f, 1e-6);
    EXPECT_NEAR(image->scale, fit * 0.9f, 1e-4);
    EXPECT_FALSE(news_->GetComp("Close")->fading);
}

// Where a component's local point lands on the screen, by its world transform.
static void ScreenPoint(UIComp* comp, float x, float y, float* out_x, float* out_y) {
    // The matrix is row-major with the translation in m[3] and m[7]. The local point has z = 0, so
    // m[2] and m[6] drop out of the sums.
    float m[16];
    comp->GetWorldTransform(m);
    *out_x = m[0] * x + m[1] * y + m[3];
    *out_y = m[4] * x + m[5] * y + m[7];
}

// The layout's anchors and the screen's animation share one space: settled, the picture, fitted
// into the 1228 x 576 area and then drawn at 0.9 of that, is centred at (0.5, 0.45) of the UI screen
// (its corners too), and "Close" is centred at (0.5, 0.92).
TEST_F(NewsScreenTest, SettledPartsSitWhereTheLayoutPutsThem) {
    ShowItem("https://example.org/spring");
    // Later than the 2 s at which the slide test already finds the picture at rest.
    news_->time = 3.0f;
    news_->Animate();
    UIComp* image = news_->GetComp("NewsImage");
    // Refreshed after Animate, so that the sizes and the world transform follow the values it has
    // just set.
    image->RefreshLayout();
    const float w = image->unscaled_width, h = image->unscaled_height;
    ASSERT_GT(w, 1.0f);
    // The drawn size, whatever the component's own scale factor: the area's fit, then 0.9.
    const float k = std::min(1228 / w, 576 / h) * 0.9f;
    // Half sizes, because the corners are measured from the centre. A 614 x 288 picture would give
    // k = min(2, 2) * 0.9 = 1.8, so half_w = 552.6 and half_h = 259.2, which is 0.9 of half the
    // area.
    const float half_w = 0.5f * w * k, half_h = 0.5f * h * k;
    const UIMetrics& metrics = VQI_GetUIMetrics();
    const float cx = 0.5f * metrics.screen_width, cy = 0.45f * metrics.screen_height;
    const struct {
        const char* comp;
        float u, v;  // the point in the component's size (0..1)
        float x, y;  // where it lands
    } cases[] = {
        {"NewsImage", 0, 0, cx - half_w, cy - half_h},
        {"NewsImage", 1, 1, cx + half_w, cy + half_h},
        {"NewsImage", 0.5f, 0.5f, cx, cy},
        {"Close", 0.5f, 0.5f, cx, 0.92f * metrics.screen_height},
    };
    for (const auto& c : cases) {
        UIComp* comp = news_->GetComp(c.comp);
        ASSERT_NE(comp, nullptr) << c.comp;
        comp->RefreshLayout();
        float x = 0, y = 0;
        // The point is given in the component's unscaled size; the world transform brings in scale
        // and position. Multiplying by the drawn size here would count the scale twice.
        ScreenPoint(comp, c.u * comp->unscaled_width, c.v * comp->unscaled_height, &x, &y);
        EXPECT_NEAR(x, c.x, 0.5f) << c.comp << " " << c.u << "," << c.v;
        EXPECT_NEAR(y, c.y, 0.5f) << c.comp << " " << c.u << "," << c.v;
    }
}

// ---- Create mod ----

class CreateModTest : public ToolScreensTest {
protected:
    void Open() {
        create_.reset(new ScreenCreateMod());
        ASSERT_TRUE(Screen::Preload(create_.get()));
        ScreenManager::PushScreen(create_.get(), 0);
        RunUntilEntered(create_.get());
    }
    // Types a whole form. Each box is cleared before the listed tags are set, so nothing stays
    // ticked from the row before. ReadFields then carries the components' state into mod, which
    // ValidateInput works on; tests that need a value the form cannot give write to mod after this
    // call.
    void Fields(const char* folder, const char* title, const char* author, std::vector<const char*> tags) {
        // The text goes in through "%s", so a percent sign in it would not be read as a format.
        ScreenManager::SetCompText(create_->GetComp("ModFolder"), "%s", folder);
        ScreenManager::SetCompText(create_->GetComp("ModTitle"), "%s", title);
        ScreenManager::SetCompText(create_->GetComp("ModAuthor"), "%s", author);
        for (const char* name : {"Tag_LEVEL", "Tag_STANDALONE", "Tag_WEAPONS"}) {
            UIComp* box = create_->GetComp(name);
            ASSERT_NE(box, nullptr) << name;
            static_cast<UICompCheckbox*>(box)->value = 0;
            for (const char* tag : tags)
                if (strcmp(tag, name) == 0) static_cast<UICompCheckbox*>(box)->value = 1;
        }
        create_->ReadFields();
    }
    void Create() { create_->OnClick(create_->GetComp("CreateMod"), 0); }
};

// The rules the table pins down: at least two characters, only ASCII letters, digits, blanks, '-'
// and '_', and no blank at either end. Dots and slashes fall out with that, so a name can neither
// climb out of the mods folder nor name a path or drive. The two bytes of an accented letter are
// refused as well.
TEST_F(CreateModTest, FolderNamesTable) {
    const struct {
        const char* name;
        bool allowed;
    } cases[] = {
        {"My New Mod", true},   {"ab", true},   {"mod_2-b", true}, {"a", false},      {"", false},
        {"../x", false},        {"..", false},  {"a/b", false},    {"a\\b", false},   {"/etc", false},
        {"docs://x", false},    {"C:", false},  {" lead", false},  {"trail ", false}, {"tab\there", false},
        {"caf\xc3\xa9", false}, {"a.b", false}, {"x<y", false},
    };
    for (const auto& c : cases) EXPECT_EQ(ScreenCreateMod::FolderNameAllowed(c.name), c.allowed) << c.name;
    // The upper limit from both sides: 64 characters pass, 65 do not.
    EXPECT_TRUE(ScreenCreateMod::FolderNameAllowed(std::string(64, 'm').c_str()));
    EXPECT_FALSE(ScreenCreateMod::FolderNameAllowed(std::string(65, 'm').c_str()));
}

TEST_F(CreateModTest, ValidationLines) {
    Open();
    EXPECT_EQ(std::string(create_->mod.source_path.Get()), "My New Mod");
    const struct {
        const char* folder;
        const char* title;
        const char* author;
        std::vector<const char*> tags;
        // The whole text expected from ValidateInput, one line per problem in the order folder,
        // title, author, tags; an empty text means the input is accepted. The "a/b" row breaks all
        // four rules and gets all four lines, so checking does not stop at the first problem.
        const char* lines;
    } cases[] = {
        {"My New Mod", "My Mod", "Me", {}, "-Select at least one tag to describe your mod.\n"},
        {"a", "My Mod", "Me", {"Tag_LEVEL"}, "-Mod folder name needs to contain at least 2 characters.\n"},
        {"../x",
         "My Mod",
         "Me",
         {"Tag_LEVEL"},
         "-Mod folder name may only contain letters, digits, blanks, '-' and '_'.\n"},
        {"a/b",
         "T",
         "A",
         {},
         "-Mod folder name may only contain letters, digits, blanks, '-' and '_'.\n"
         "-Mod title needs be longer than one character.\n"
         "-Mod author name needs be longer than one character.\n"
         "-Select at least one tag to describe your mod.\n"},
        {"Fine", "My Mod", "Me", {"Tag_LEVEL"}, ""},
        // Typed text that mod-info.xml could not give back exactly.
        {"Fine",
         "My\xffMod",
         "Me\x01",
         {"Tag_LEVEL"},
         "-Mod title is not valid UTF-8 text.\n-Mod author name holds a control character.\n"},
    };
    for (const auto& c : cases) {
        Fields(c.folder, c.title, c.author, c.tags);
        EXPECT_EQ(create_->ValidateInput(), c.lines) << c.folder;
    }
    // A description of 0xFF bytes, or too long once escaped, is refused with its line; lines and
    // tabs are kept.
    Fields("Fine", "My Mod", "Me", {"Tag_LEVEL"});
    // Fields does not set the description, so it is written straight into mod, where the other
    // values stay valid and only this one can add a line.
    create_->mod.description = "A yard in spring.\xffLEVEL";
    EXPECT_EQ(create_->ValidateInput(), "-Mod description is not valid UTF-8 text.\n");
    // A double quote takes six characters as an XML entity, so 3000 of them come to 18000 once
    // escaped.
    create_->mod.description = std::string(3000, '"').c_str();
    EXPECT_EQ(create_->ValidateInput(), "-Mod description is too long.\n");
    create_->mod.description = "Two\nlines\tand a tab.";
    EXPECT_EQ(create_->ValidateInput(), "");
    // Written past the check boxes, whose tags could not hold such a byte.
    create_->mod.tags = "LEVEL,\xff";
    EXPECT_EQ(create_->ValidateInput(), "-Mod tags is not valid UTF-8 text.\n");
    // Refused names make nothing at all.
    Fields("../escape", "My Mod", "Me", {"Tag_LEVEL"});
    Create();
    EXPECT_EQ(create_->last_popup_title, "Mod info errors");
    EXPECT_FALSE(HostExists(Home("escape")));
    EXPECT_FALSE(HostExists(Home("documents/Kvorn Mods/../escape/mod-info.xml")));
}

TEST_F(CreateModTest, CreatesTheModFolderAndRefusesASecondTime) {
    Open();
    // The title holds the characters XML treats specially, so reading it back further down proves
    // that it was escaped when written and restored when read.
    Fields("Spring Mod", "<a&\"b>", "Me", {"Tag_LEVEL", "Tag_STANDALONE"});
    // The tags are the box names without "Tag_", joined by a comma without a blank.
    EXPECT_EQ(std::string(create_->mod.tags.Get()), "LEVEL,STANDALONE");
    Create();
    EXPECT_EQ(create_->last_popup_title, "Success!");
    const std::string info = "docs://Kvorn Mods/Spring Mod/mod-info.xml";
    EXPECT_EQ(create_->last_popup_text, "Mod base created at " + info + ".\n\nLaunch stage saved as launch-stage.xml");
    EXPECT_TRUE(create_->GetComp("OpenStageEditorForPreview")->visible);
    const std::string folder = Home("documents/Kvorn Mods/Spring Mod/");
    // The two files are compared byte for byte with the shipped defaults they are copied from.
    EXPECT_EQ(ReadHost(folder + "preview.jpg"), ReadHost(res_ + "/ui/editor/gfx/mod-default-preview.jpg"));
    EXPECT_EQ(ReadHost(folder + "launch-stage.xml"), ReadHost(res_ + "/ui/editor/mod-default-launch-stage.xml"));
    // Lets go of a database that may still be cached under this path, so that GetDatabase reads
    // the file just written.
    DataManager::ReleaseDatabaseByPath(info.c_str());
    DMDatabase* database = DataManager::GetDatabase(info.c_str());
    ASSERT_NE(database, nullptr);
    EXPECT_STREQ(database->GetValue("INFO", "title", "value"), "<a&\"b>");
    EXPECT_STREQ(database->GetValue("INFO", "author", "value"), "Me");
    EXPECT_STREQ(database->GetValue("INFO", "tags", "value"), "LEVEL,STANDALONE");
    EXPECT_STREQ(database->GetValue("INFO", "required_mod_api_version", "value"), "1");
    EXPECT_STREQ(database->GetValue("INFO", "mod_version", "value"), "0.1.0");
    EXPECT_STREQ(database->GetValue("PLAY", "launch_stage", "value"), "launch-stage.xml");
    DataManager::ReleaseDatabase(database);

    // The same folder again: both existence lines, nothing overwritten.
    Create();
    EXPECT_EQ(create_->last_popup_title, "Mod info errors");
    EXPECT_EQ(create_->last_popup_text, "-Mod already exists in folder '" + info +
                                            "'. (mod-info.xml exists)\n"
                                            "-Mod folder '" +
                                            info + "' already exists. (preview.jpg exists)\n");

    // The stage editor opens on the new launch stage.
    services_.calls.clear();
    create_->OnClick(create_->GetComp("OpenStageEditorForPreview"), 0);
    EXPECT_TRUE(services_.Has("EnterStageEditor 1"));
}

TEST_F(CreateModTest, WithoutStandaloneTheEditorButtonStaysHidden) {
    Open();
    Fields("Weapon Mod", "Guns", "Me", {"Tag_WEAPONS"});
    Create();
    // Without the STANDALONE tag the message ends after the path: there is no line about a launch
    // stage, and so nothing for the stage editor button to open.
    EXPECT_EQ(create_->last_popup_text, "Mod base created at docs://Kvorn Mods/Weapon Mod/mod-info.xml.");
    EXPECT_FALSE(create_->GetComp("OpenStageEditorForPreview")->visible);
    // The mods folder is shown on screen by its host path, and opened.
    services_.native_paths["docs://Kvorn Mods"] = "/home/me/Kvorn Mods";
    services_.calls.clear();
    create_->OnClick(create_->GetComp("OpenMyDocuments"), 0);
    EXPECT_EQ(create_->last_popup_title, "Mods folder");
    EXPECT_EQ(create_->last_popup_text, "/home/me/Kvorn Mods");
    EXPECT_EQ(services_.With("Extension OpenURL"), (std::vector<std::string>{"Extension OpenURL /home/me/Kvorn Mods"}));
}

// ---- Developer ----

struct SimulationRecord {
    // One entry per set-up call, written as "array mission difficulty".
    std::vector<std::string> setups;
    std::vector<std::string> queued;
    bool loaded = true;
    bool entry_point = true;
    int automatic_tests = 0;
};
// The hooks are plain functions without a context argument, so they record into this global. Open
// replaces it with a fresh record, which keeps one test's calls out of the next.
SimulationRecord g_sim;

void SimSetup(const char* array, const char* mission, const char* difficulty) {
    g_sim.setups.push_back(std::string(array) + " " + mission + " " + difficulty);
}
// Keeps the order of the requests and reports the stage as loaded in the same call, so a pass that
// waits for the load finds it done.
void SimQueue(const char* stage) {
    g_sim.queued.push_back(stage);
    g_sim.loaded = true;  // loads at once
}
// Answers for the stage queued last, as if it were the one now loaded, with four actors. Only the
// entry point can be varied by a test.
bool SimInfo(std::string* name, int* actors, bool* entry) {
    *name = g_sim.queued.empty() ? "" : g_sim.queued.back();
    *actors = 4;
    *entry = g_sim.entry_point;
    return true;
}
void SimAutomatic() { ++g_sim.automatic_tests; }
bool SimLoaded() { return g_sim.loaded; }
void SimSetLoaded(bool loaded) { g_sim.loaded = loaded; }
const ScreenDeveloper::Hooks kSimHooks = {SimSetup, SimQueue, SimInfo, SimAutomatic, SimLoaded, SimSetLoaded};

class DeveloperScreenTest : public ToolScreensTest {
protected:
    // Mode, hooks and data folder are set before the screen is built, so that it meets them from
    // its first step on. "dev" is the folder the tests write their XML to. As g_sim is renewed
    // here, a test has to change it after this call, not before.
    void Open(bool developer = true) {
        VQI_SetDeveloperMode(developer);
        g_sim = SimulationRecord();
        ScreenDeveloper::SetHooksForTests(&kSimHooks);
        ScreenDeveloper::SetDataFolderForTests("dev");
        developer_.reset(new ScreenDeveloper());
        ASSERT_TRUE(Screen::Preload(developer_.get()));
        ScreenManager::PushScreen(developer_.get(), 0);
        RunUntilEntered(developer_.get());
    }
    // Writes the MAIN array with stages/m1.xml up to the given count, replacing an earlier file. A
    // count of 0 leaves the array in place but empty, which is the case of a list without
    // missions.
    void Missions(int count) {
        std::string nodes;
        for (int i = 1; i <= count; ++i) nodes += "<node id=\"stages/m" + std::to_string(i) + ".xml\"/>";
        Xml("dev/kvorn/missions.xml", "<root><array id=\"MAIN\">" + nodes + "</array></root>");
    }
    void Xml(const std::string& path, const std::string& body) {
        WriteData(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + body);
    }
    void Click(const char* name) {
        UIComp* comp = developer_->GetComp(name);
        ASSERT_NE(comp, nullptr) << name;
        developer_->OnClick(comp, 0);
    }
};

TEST_F(DeveloperScreenTest, OnlyInDeveloperMode) {
    Missions(1);
    Open(false);
    EXPECT_NE(LogText().find("Screen 'Developer' requires developer mode."), std::string::npos);
    EXPECT_TRUE(developer_->leaving);
}

TEST_F(DeveloperScreenTest, AutomaticTestsLoadEveryMissionOnceThenStop) {
    Missions(3);
    Open();
    Click("RunAutomaticTests");
    EXPECT_EQ(g_sim.automatic_tests, 1);
    // The run has to end by itself; the bound of 40 updates, 24 s, only keeps a run that does not
    // stop from hanging the test.
    for (int i = 0; i < 40 && developer_->simulating; ++i) developer_->OnUpdate(0.6f);
    EXPECT_FALSE(developer_->simulating);
    EXPECT_EQ(g_sim.queued, (std::vector<std::string>{"stages/m1.xml", "stages/m2.xml", "stages/m3.xml"}));
    ASSERT_EQ(g_sim.setups.size(), 3u);
    // rfind from position 0 compares just the beginning of the string, so the difficulty after the
    // prefix stays open.
    EXPECT_EQ(g_sim.setups[0].rfind("MAIN stages/m1.xml DIFFICULTY_", 0), 0u) << g_sim.setups[0];
    // Endless loading wraps to the first mission again, until a click.
    Click("SimulateLevelLoads");
    // The first pass left three entries, so at least seven means four or more new loads, one
    // beyond the list of three. Entry 3 is the first of this pass and must be m1 again, as a new
    // run starts at the top of the list.
    for (int i = 0; i < 8; ++i) developer_->OnUpdate(0.6f);
    EXPECT_TRUE(developer_->simulating);
    EXPECT_GE(g_sim.queued.size(), 7u);
    EXPECT_EQ(g_sim.queued[3], "stages/m1.xml");
    Click("Close");
    EXPECT_FALSE(developer_->simulating);
}

TEST_F(DeveloperScreenTest, MissingEntryPointsAreReportedAndEmptyListsStop) {
    Missions(2);
    Open();
    // Changed only now, because Open has just replaced the whole record.
    g_sim.entry_point = false;
    Click("SimulateLevelLoads");
    for (int i = 0; i < 6; ++i) developer_->OnUpdate(0.6f);
    EXPECT_NE(LogText().find("Mission stages/m1.xml is missing entry_point."), std::string::npos) << LogText();
    Missions(0);
    // The file has changed on disk, but the database read from it may still be cached; without the
    // release the second screen could see the two old missions.
    DataManager::ReleaseDatabasesContaining("dev/kvorn/missions.xml");
    ScreenManager::PopAllScreens();
    // The old screen has to be off the stack before developer_ is reset, since the manager would
    // otherwise still point at it.
    for (int i = 0; i < 40 && !ScreenManager::Data().stack.IsEmpty(); ++i) ScreenManager::Update(0.1f);
    developer_.reset();
    Open();
    Click("RunAutomaticTests");
    for (int i = 0; i < 4; ++i) developer_->OnUpdate(0.6f);
    EXPECT_FALSE(developer_->simulating);
    EXPECT_TRUE(g_sim.queued.empty());
    EXPECT_NE(LogText().find("Developer: no missions to simulate."), std::string::npos);
}

TEST_F(DeveloperScreenTest, TheUnlockTableGoesToTheUserFolder) {
    Missions(1);
    // Input for the cost column: "early" has both prices, and its purchase_cost of 100 must win
    // over its cost of 9. A missing cost, the text "abc" and 1e99 all end up as -1. The id with a
    // semicolon and a quote must come out in quotes, with the inner quote doubled, or it would
    // split its row.
    Xml("dev/kvorn/weapons.xml",
        "<root><array id=\"WEAPONS\"><node id=\"late\" medal_requirement=\"5\" cost=\"200\"/>"
        "<node id=\"early\" medal_requirement=\"2\" purchase_cost=\"100\" cost=\"9\" upgrade_levels=\"3\" "
        "upgrade_cost=\"50\"/><node id=\"free;&quot;x\"/></array>"
        "<array id=\"ABILITIES\"><node id=\"dash\" medal_requirement=\"1\" cost=\"abc\"/>"
        "<node id=\"huge\" cost=\"1e99\"/></array></root>");
    // The expected prices of 600, 700 and 750 fit 600 + 50 * position in the array. e1 has no
    // category and gets no row, yet it still counts as a position, hence the gap at 650. The cost
    // of 1 on e3 is not used.
    Xml("dev/enhancements/enhancements.xml",
        "<root><array id=\"ENHANCEMENTS\"><node id=\"e0\" category=\"A\"/><node id=\"e1\"/>"
        "<node id=\"e2\" category=\"A\"/><node id=\"e3\" category=\"B\" cost=\"1\"/></array></root>");
    // Only r1 gets a row: the tag must match as a whole, so HAS_UI_BUTTONS is not taken for
    // HAS_UI_BUTTON.
    Xml("dev/kvorn/research.xml",
        "<root><array id=\"RESEARCH\"><node id=\"r1\" tags=\"X,HAS_UI_BUTTON\"/>"
        "<node id=\"r2\" tags=\"HAS_UI_BUTTONS\"/></array></root>");
    Open();
    Click("GenerateStatistics");
    const std::string table = ReadHost(Home("unlocks.csv"));
    std::vector<std::string> lines;
    // Splits at line feeds and takes only complete lines; a last line without its line feed would
    // be lost, and the count below would fall short.
    for (size_t at = 0, end; (end = table.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(table.substr(at, end - at));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "medals;category;id;unlock_cost;num_upgrade_levels;upgrade_cost");
    const std::vector<std::string> expected = {"0;WEAPONS;\"free;\"\"x\";-1;0;0", "0;ABILITIES;huge;-1;0;0",
                                               "0;ENHANCEMENTS;e0;600;0;0",       "0;ENHANCEMENTS;e2;700;0;0",
                                               "0;ENHANCEMENTS;e3;750;0;0",       "0;RESEARCH;r1;-1;0;0",
                                               "0;MAIN;stages/m1.xml;-1;0;0",     "1;ABILITIES;dash;-1;0;0",
                                               "2;WEAPONS;early;100;3;50",        "5;WEAPONS;late;200;0;0"};
    // Ten rows and the heading make 11. The exact count also shows that e1 and r2 were left out,
    // which looking for the expected rows alone would not.
    EXPECT_EQ(lines.size(), expected.size() + 1) << table;
    for (const std::string& line : expected)
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << "\n" << table;
    // Ascending medal requirements: 2 comes before 5 although the file lists 5 first.
    EXPECT_EQ(lines[lines.size() - 3], "1;ABILITIES;dash;-1;0;0");
    EXPECT_EQ(lines[lines.size() - 2], "2;WEAPONS;early;100;3;50");
    EXPECT_EQ(lines[lines.size() - 1], "5;WEAPONS;late;200;0;0");
    EXPECT_FALSE(HostExists(res_ + "/unlocks.csv")) << "the data folder is never written";
}

TEST_F(DeveloperScreenTest, TimelineJumpsAndTheEnhancementList) {
    Missions(1);
    Open();
    services_.calls.clear();
    // The event to start is the part of the button's name after the underscore, here StartMenu,
    // and the listener is made active as well.
    Click("JumpToTimeline_StartMenu");
    EXPECT_TRUE(services_.Has("SetActiveListener Cindervale"));
    EXPECT_TRUE(services_.Has("StartEvent StartMenu 0 0 0"));
    // The enhancement list is pushed once it exists.
    Screen* list = MakeTemplateScreen("KvornEnhancementList");
    ASSERT_NE(list, nullptr);
    Click("Enhancements");
    EXPECT_TRUE(services_.Has("Push KvornEnhancementList 0"));
}

}  // namespace
