// The game's program over recording neighbours (ProgramCalls): every call into another subsystem is
// a line, answers come from ProgramFakes; drawing goes to a recording graphics table.
#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../script/LuaTestSupport.h"
#include "EngineTestSupport.h"
#include "FrameworkTestSupport.h"
#include "core/Events.h"
#include "core/ProbeVerbs.h"
#include "core/vq_api.h"
#include "framework/FilmGrainFilter.h"
#include "framework/Profile.h"
#include "framework/ProfileManager.h"
#include "framework/Program.h"
#include "framework/ProgramCalls.h"
#include "graphics/GraphicsTypes.h"
#include "render/RenderSettings.h"
#include "stage/WorldServices.h"
#include "ui/ControlSettings.h"
#include "ui/Screen.h"
#include "ui/ScreenManager.h"
#include "ui/UIGameHooks.h"

namespace {

// ---- A recording graphics table ----

struct Draw {
    std::string what;  // "RS <bitmap name>" or "Quad <bitmap name>"
    // For a quad, x and y are the corner in v[3] and angle and scale stay 0. Only quads fill in
    // colour; a DrawBitmapRS call leaves it 0.
    float x, y, angle, scale;
    uint32_t colour;
};

// These are globals because the lambdas in RecordingGraphics capture nothing and so cannot reach
// the fixture. They outlive each test, which is why SetUp clears them.
std::vector<Draw> g_draws;
std::vector<std::string> g_state;  // blend, alpha, colour and text settings, in order
// g_loader holds the base, the stick and the holder, in that order; Bitmap and SetUp both rely on
// these indices.
vq_bitmap_t g_noise, g_edges, g_loader[3];
// When set, Bitmap answers null for the two filter pictures only; the loader's pictures are still
// found.
bool g_missing_filters;

// A null or unnamed bitmap becomes "?", so a draw with a missing picture is still recorded and
// shows up in the test instead of crashing the recorder.
const char* NameOf(const vq_bitmap_t* bitmap) { return bitmap && bitmap->name ? bitmap->name : "?"; }

// Looks up by file path, while the recorded lines use the short name SetUp gives each bitmap:
// "filters/filter-noise.png" is drawn as "RS noise". A path not listed here gives null, as a
// picture that failed to load would.
vq_bitmap_t* Bitmap(const char* name) {
    if (strcmp(name, "filters/filter-noise.png") == 0) return g_missing_filters ? nullptr : &g_noise;
    if (strcmp(name, "filters/filter-edges.png") == 0) return g_missing_filters ? nullptr : &g_edges;
    if (strcmp(name, "loader/loader-base.png") == 0) return &g_loader[0];
    if (strcmp(name, "loader/loader-stick.png") == 0) return &g_loader[1];
    if (strcmp(name, "loader/loader-holder.png") == 0) return &g_loader[2];
    return nullptr;
}

// Keeps the name pointer without copying the text, so the name must live as long as the bitmap;
// the callers pass string literals. Fields other than name and size are zeroed, which wipes
// anything an earlier test left there.
void SetBitmap(vq_bitmap_t* bitmap, const char* name, int width, int height) {
    memset(bitmap, 0, sizeof *bitmap);
    bitmap->name = const_cast<char*>(name);
    bitmap->width = width;
    bitmap->height = height;
}

vq_graphics_api_t RecordingGraphics() {
    // Entries not assigned below stay null. Code under test that starts using another graphics
    // call needs an entry here first, or it will call through a null pointer.
    vq_graphics_api_t g = {};
    g.LoadBitmap = [](const char* name, int32_t) { return Bitmap(name); };
    g.GetBitmap = [](const char* name) { return Bitmap(name); };
    g.DrawBitmapRS = [](vq_bitmap_t* b, const float* x, const float* y, const float* angle, const float* scale) {
        g_draws.push_back({std::string("RS ") + NameOf(b), *x, *y, *angle, *scale, 0});
    };
    g.DrawBitmapQuad = [](vq_bitmap_t* b, const vq_vertex_t* v) {
        // Takes the position from v[3], the far corner: a quad at 10, 20 sized 1280 x 720 is
        // recorded at 1290, 740. The colour comes from v[0], so a tint that differs between
        // corners would go unnoticed.
        g_draws.push_back({std::string("Quad ") + NameOf(b), v[3].x, v[3].y, 0, 0, v[0].color});
    };
    g.GetDepth = [] { return 144.0f; };
    g.SetBlend = [](int32_t mode) { g_state.push_back("blend " + std::to_string(mode)); };
    // std::to_string prints floats with six decimals, so an alpha of 1 is recorded as "alpha
    // 1.000000"; the expected strings have to be spelled the same way.
    g.SetAlpha = [](const float* a) { g_state.push_back("alpha " + std::to_string(*a)); };
    g.SetColor = [](const float* r, const float* gr, const float* b) {
        g_state.push_back("colour " + std::to_string(*r) + " " + std::to_string(*gr) + " " + std::to_string(*b));
    };
    g.SetTextTransform = [](const float* x, const float* y, const float* r) {
        g_state.push_back("text " + std::to_string(*x) + " " + std::to_string(*y) + " " + std::to_string(*r));
    };
    g.SetTextAlign = [](const int32_t* align) { g_state.push_back("align " + std::to_string(*align)); };
    // Records that a shader was set but not which one, so a test can check the order of this call
    // but not its argument.
    g.SetShader = [](vq_shader_t*) { g_state.push_back("shader"); };
    return g;
}

class ProgramTest : public testing::Test {
protected:
    // The order matters: the program is reset before its description is fetched, and the table is
    // complete before vq and the program's own api pointer are aimed at it. Recording starts near
    // the end, so calls made by the setup itself do not reach calls_ through it.
    void SetUp() override {
        fwtest::StartFresh();
        ResetProgramForTests();
        program_ = GetProgramDescription();
        previous_ = vq;
        graphics_ = RecordingGraphics();
        // Works on a copy of the engine table in which only the graphics part is replaced. The
        // other services remain those of the current table, and the original stays unchanged for
        // TearDown to put back.
        api_ = *vq;
        api_.graphics = &graphics_;
        vq = &api_;
        program_->api = vq;
        SetBitmap(&g_noise, "noise", 64, 64);
        SetBitmap(&g_edges, "edges", 128, 128);
        SetBitmap(&g_loader[0], "base", 64, 64);
        SetBitmap(&g_loader[1], "stick", 48, 6);
        // The holder's size of 12 enters the positions expected by the loader indicator test, so
        // changing it here changes the numbers there.
        SetBitmap(&g_loader[2], "holder", 12, 12);
        g_missing_filters = false;
        g_draws.clear();
        g_state.clear();
        ProgramCalls::SetRecording(&calls_, &fakes_);
        // The screen manager's data is shared beyond this fixture, so the layout is set to a plain
        // 1280 x 720 area with no offset and scale 1 before each test.
        ScreenManagerData& m = ScreenManager::Data();
        m.ui_offset[0] = m.ui_offset[1] = 0;
        m.ui_width = 1280;
        m.ui_height = 720;
        m.min_scale = 1;
    }
    // The recorder and vq point at members of this fixture, so both must be detached before the
    // fixture is destroyed; otherwise a later call would write into freed memory.
    void TearDown() override {
        ProgramCalls::SetRecording(nullptr, nullptr);
        ResetProgramForTests();
        vq = previous_;
    }

    // The recorded calls since the last look, then forgotten.
    std::vector<std::string> Take() {
        std::vector<std::string> taken;
        // Swapping empties calls_ while leaving the vector object itself in place, which matters
        // because SetRecording was given its address.
        taken.swap(calls_);
        return taken;
    }
    // Compares the whole line, arguments included: "ScreenManager::Update 0" does not match a
    // recorded "ScreenManager::Update 0.5". A wrong argument therefore looks the same as a missing
    // call.
    bool Has(const std::vector<std::string>& calls, const std::string& line) {
        return std::find(calls.begin(), calls.end(), line) != calls.end();
    }
    // Builds an event with the code in its small integer and the pointer at payload offset 8, then
    // hands it to the program directly. The result is the program's answer: 1 where the event was
    // consumed, 0 where it was not.
    int Event(int type, int code = 0, const void* pointer = nullptr) {
        vq_event_t event;
        VQ_InitEvent(&event, type);
        event.small.i = code;
        VQ_EventSetPointer(&event, 8, pointer);
        return ProgramOnEvent(&event);
    }
    // Counts only the noise tiles, so the edges quad and the loader's pictures do not disturb the
    // film grain checks.
    size_t NoiseDraws() {
        return (size_t)std::count_if(g_draws.begin(), g_draws.end(),
                                     [](const Draw& d) { return d.what == "RS noise"; });
    }

    vq_program_t* program_ = nullptr;
    vq_api_t* previous_ = nullptr;
    vq_api_t api_ = {};
    // api_ holds a pointer to this member, so it has to live as long as vq points at api_.
    vq_graphics_api_t graphics_ = {};
    std::vector<std::string> calls_;
    // googletest builds a new fixture for each test, so answers changed in one test do not carry
    // over to the next. Within one test they do persist from row to row.
    ProgramFakes fakes_;
};

TEST_F(ProgramTest, TheDescriptionHoldsTheVersionTheWindowedFlagAndTheFiveCallbacksOnly) {
    // SetUp stored an api pointer in the record it received. The byte comparison below can only
    // hold if this call returns a record without that pointer.
    vq_program_t* description = GetProgramDescription();
    EXPECT_EQ(description->interface_version, 0x03C68011u);
    EXPECT_EQ(description->windowed, 1);
    EXPECT_EQ(description->Init, &ProgramInit);
    EXPECT_EQ(description->Shutdown, &ProgramShutdown);
    EXPECT_EQ(description->Update, &ProgramUpdate);
    EXPECT_EQ(description->Draw, &ProgramDraw);
    EXPECT_EQ(description->OnEvent, &ProgramOnEvent);
    vq_program_t expected;
    // memset is used so that padding bytes are zero too; memcmp compares them along with the
    // fields, and plain field initialisation need not clear them.
    memset(&expected, 0, sizeof expected);
    expected.interface_version = description->interface_version;
    expected.windowed = 1;
    expected.Init = description->Init;
    expected.Shutdown = description->Shutdown;
    expected.Update = description->Update;
    expected.Draw = description->Draw;
    expected.OnEvent = description->OnEvent;
    EXPECT_EQ(memcmp(description, &expected, sizeof expected), 0) << "every other byte is 0";
}

// Runs PreInit several times on the same record, so the last row also shows that the flag is
// written each time: it goes from 1 to 0 once START_FULLSCREEN is on.
TEST_F(ProgramTest, PreInitRunsItsSixStepsAndTheWindowedFlagFollowsStartFullscreen) {
    struct Row {
        bool developer, fullscreen;
        int windowed;
    } rows[] = {{false, false, 1}, {true, false, 1}, {false, true, 0}};
    for (const Row& row : rows) {
        program_->developer_mode = row.developer;
        // The feature set survives from one row to the next, so it is emptied before the row's own
        // feature is added.
        fakes_.features.clear();
        if (row.fullscreen) fakes_.features.insert("START_FULLSCREEN");
        Take();
        EXPECT_EQ(Manager::PreInit(), 1);
        std::vector<std::string> expected = {"LuaManager::Init", "FeatureManager::Init", "AudioManager::Initialize",
                                             "ProfileManager::Init"};
        // In developer mode the extra search path must come before everything else, so that each
        // later manager already finds files from the source data folder.
        if (row.developer) expected.insert(expected.begin(), "VQ_FileSystem_AddSearchPath res://data-src 0");
        EXPECT_EQ(Take(), expected) << "developer " << row.developer;
        EXPECT_EQ(program_->windowed, row.windowed) << "fullscreen " << row.fullscreen;
    }
}

// Compares the complete call list, so an extra, missing or misplaced start-up step fails. The
// expected list is the ungated steps with each row's gated calls inserted at their places.
TEST_F(ProgramTest, InitRunsItsFifteenStepsWithTheFeatureGates) {
    program_->reference_width = 1280;
    program_->reference_height = 720;
    struct Row {
        std::vector<std::string> features;
        std::vector<std::string> gated;  // the gated calls expected, in order
    } rows[] = {
        {{}, {}},
        {{"ACHIEVEMENTS", "LEADERBOARDS", "ANALYST", "NEWS"},
         {"AchievementManager::Initialize", "LeaderboardsManager::Initialize", "Analyst::Enable",
          "NewsFetcher::Start 1228 576"}},
        {{"NEWS", "NO_EXTERNAL_LINKS"}, {}},
        {{"LEADERBOARDS"}, {"LeaderboardsManager::Initialize"}},
    };
    for (const Row& row : rows) {
        fakes_.features = std::set<std::string>(row.features.begin(), row.features.end());
        // Drops what the previous row or the setup recorded, so the comparison sees this Init
        // alone.
        Take();
        EXPECT_EQ(Manager::Init(), 1);
        std::vector<std::string> calls = Take();
        std::vector<std::string> always = {"LocalizationManager::Init",
                                           "ProfileManager::PostInit",
                                           "UIFXLibrary::Init",
                                           "GameManager::RegisterLuaFunctions",
                                           "LocalizationManager::RegisterMappingTexts",
                                           "AIPlayerManager::Init",
                                           "ShaderEffectManager::Init",
                                           "Analyst::RegisterScriptFunctions",
                                           "ScreenManager::Init 1280 720",
                                           "VirtualControls::Init",
                                           "Timeline::RegisterLuaFunctions",
                                           "Timeline::SetActiveTimeline timeline.xml"};
        std::vector<std::string> expected = always;
        // Inserts a line directly behind its anchor. The anchor must already be in the list: for a
        // missing one, find returns the end, and the position after that is not valid for insert.
        auto after = [&](const std::string& anchor, const std::string& line) {
            expected.insert(std::find(expected.begin(), expected.end(), anchor) + 1, line);
        };
        for (const std::string& gated : row.gated) {
            if (gated == "AchievementManager::Initialize") after("ShaderEffectManager::Init", gated);
            // Leaderboards follow achievements when both are on, and otherwise follow the shader
            // effects directly. In the second row this gives ShaderEffectManager::Init,
            // AchievementManager::Initialize, LeaderboardsManager::Initialize; in the last row the
            // middle one is absent. Achievements must therefore come first in the row's gated
            // list.
            if (gated == "LeaderboardsManager::Initialize")
                after(Has(expected, "AchievementManager::Initialize") ? "AchievementManager::Initialize"
                                                                      : "ShaderEffectManager::Init",
                      gated);
            if (gated == "Analyst::Enable") after("Analyst::RegisterScriptFunctions", gated);
            // rfind with position 0 is a prefix test. It is needed because this line carries its
            // two numbers after the name, so it is not equal to the bare call.
            if (gated.rfind("NewsFetcher", 0) == 0) after("VirtualControls::Init", gated);
        }
        EXPECT_EQ(calls, expected) << "features " << testing::PrintToString(row.features);
    }
    // The video parameters are copied out of the record.
    EXPECT_EQ(Manager::GetVideoParameters()->reference_width, 1280);
}

// Every file a mod may override is read after the mods are mounted (the timeline, the texts, the
// progression's data); the mods' scripts run once the game's functions are registered.
TEST_F(ProgramTest, ModsAreMountedBeforeTheirFilesAreReadAndRunAfterTheGameIsSetUp) {
    fakes_.features = {"MODS"};
    fakes_.mods = {{"A", true}};
    Take();
    EXPECT_EQ(ProgramInit(), 1);
    std::vector<std::string> calls = Take();
    // Gives the index of the first occurrence, or the length of the list when the line never came.
    // A missing line would thus count as later than everything, which is why presence is asserted
    // separately.
    auto at = [&](const std::string& line) { return std::find(calls.begin(), calls.end(), line) - calls.begin(); };
    ASSERT_TRUE(Has(calls, "ModManager::MountEnabledMods"));
    ASSERT_TRUE(Has(calls, "ModManager::RunAutoexecScripts"));
    for (const char* read : {"LocalizationManager::Init", "ShaderEffectManager::Init",
                             "Timeline::SetActiveTimeline timeline.xml", "MissionMedals::LoadIcons"}) {
        // A missing read would pass the order check without proving anything, so it is skipped
        // openly. The timeline is required after the loop, so at least one read is really
        // compared.
        if (!Has(calls, read)) continue;
        EXPECT_LT(at("ModManager::MountEnabledMods"), at(read)) << read;
    }
    EXPECT_TRUE(Has(calls, "Timeline::SetActiveTimeline timeline.xml"));
    EXPECT_LT(at("GameManager::RegisterLuaFunctions"), at("ModManager::RunAutoexecScripts"));
    fakes_.features.clear();
    fakes_.mods.clear();
}

TEST_F(ProgramTest, ProgramInitSavesScrambledUnlessDeveloperAndPushesBackgroundThenLoading) {
    for (int developer = 0; developer <= 1; ++developer) {
        program_->developer_mode = (uint8_t)developer;
        Take();
        EXPECT_EQ(ProgramInit(), 1);
        std::vector<std::string> calls = Take();
        // The expectation works both ways: the call must appear with developer mode off and must
        // not appear with it on, which leaves developer saves readable.
        EXPECT_EQ(Has(calls, "FeatureManager::SetScrambledSaves 1"), developer == 0);
        EXPECT_TRUE(Has(calls, "ProfileManager::SetListener"));
        auto at = [&](const std::string& line) { return std::find(calls.begin(), calls.end(), line) - calls.begin(); };
        std::vector<std::string> screens = {
            "RegisterGameScreens", "ScreenManager::PreloadScreen Background", "ScreenManager::PreloadScreen Loading",
            "ScreenManager::PushScreenByName Background 0", "ScreenManager::PushScreenByName Loading 0"};
        for (size_t i = 0; i < screens.size(); ++i) {
            ASSERT_TRUE(Has(calls, screens[i])) << screens[i];
            // Each screen step is compared with the one before it, which fixes the order of the
            // whole list while still allowing other calls in between. The first has no
            // predecessor.
            if (i) {
                EXPECT_LT(at(screens[i - 1]), at(screens[i]));
            }
        }
        EXPECT_LT(at("ProfileManager::SetListener"), at("LocalizationManager::Init"));
        // Without mods nothing of theirs runs.
        EXPECT_FALSE(Has(calls, "ModManager::RunAutoexecScripts"));
        EXPECT_LT(at("LocalizationManager::Init"), at("AccountManager::Init"));
        // The progression state is there before the listener that answers from it; its icons and
        // button texts follow the framework's start-up (graphics, localisation).
        ASSERT_TRUE(Has(calls, "KvornMetaState::Init"));
        EXPECT_LT(at("KvornMetaState::Init"), at("ProfileManager::SetListener"));
        for (const char* line : {"MissionMedals::LoadIcons", "TranslateShorthandButtonTexts"}) {
            ASSERT_TRUE(Has(calls, line)) << line;
            EXPECT_LT(at("VirtualControls::Init"), at(line)) << line;
            EXPECT_LT(at(line), at("AccountManager::Init")) << line;
        }
        EXPECT_TRUE(Has(calls, "VQ_Graphics_GetFont fonts/medium.mft"));
    }
}

// The game's own steps wrap around the manager's: KvornGame goes down before the manager's
// sequence and MirefallowCore after it. Without the preload both are left out, and the account
// manager still comes first in either case.
TEST_F(ProgramTest, ShutdownBeforeThePreloadSkipsTheGamesOwnTeardownAndLogsManagerShutdownFirst) {
    for (int preloaded = 0; preloaded <= 1; ++preloaded) {
        AllScreensPreloaded = preloaded != 0;
        Take();
        // Created inside the loop so that each round counts its own log lines; one capture for
        // both rounds would find the shutdown line twice.
        LogCapture log;
        ProgramShutdown();
        std::vector<std::string> calls = Take();
        std::vector<std::string> manager = {"LocalizationManager::Shutdown", "GameTimeline_Shutdown",
                                            "ScreenManager::PopAllScreens",  "Timeline::Unload",
                                            "LuaManager::Shutdown",          "Analyst::Disable",
                                            "ProfileManager::Shutdown"};
        std::vector<std::string> expected = {"AccountManager::Shutdown"};
        if (preloaded) expected.push_back("KvornGame::Shutdown");
        expected.insert(expected.end(), manager.begin(), manager.end());
        if (preloaded) expected.push_back("MirefallowCore::ShutdownGame");
        expected.push_back("ModelManager::Shutdown");
        expected.push_back("ShaderEffectManager::Shutdown");
        EXPECT_EQ(calls, expected) << "preloaded " << preloaded;
        EXPECT_EQ(log.Count("[SYSTEM] Manager::Shutdown."), 1) << log.All();
    }
}

// With the loader still running, only the account manager is closed, whether or not the screens
// were preloaded. The missing "Manager::Shutdown." line confirms that the manager's teardown was
// never entered.
TEST_F(ProgramTest, ALoaderStillRunningAtShutdownKeepsLuaAndTheScreensAndSaysSo) {
    for (int preloaded = 0; preloaded <= 1; ++preloaded) {
        AllScreensPreloaded = preloaded != 0;
        fakes_.loader_running = true;
        Take();
        LogCapture log;
        ProgramShutdown();
        EXPECT_EQ(Take(), std::vector<std::string>{"AccountManager::Shutdown"}) << "preloaded " << preloaded;
        EXPECT_EQ(log.Count("[ERROR] Loader still running at shutdown; game teardown skipped."), 1) << log.All();
        EXPECT_EQ(log.Count("Manager::Shutdown."), 0);
    }
    fakes_.loader_running = false;
    // The skipped teardown leaves nothing behind that blocks a later one: once the loader has
    // finished, the same call runs through to Lua.
    ProgramShutdown();
    EXPECT_TRUE(Has(Take(), "LuaManager::Shutdown")) << "the loader gone: the usual teardown";
}

TEST_F(ProgramTest, ModsStartInTheirOrderAndGiveUpWaitingAfterFiftyRounds) {
    // The option is deliberately not the first argument, so the check must search the whole text
    // and not just its start.
    program_->arguments = "--features X --no-mods-on-start";
    EnableModsOnStart();
    EXPECT_TRUE(Take().empty()) << "--no-mods-on-start anywhere: nothing";

    // Null arguments count as no options given, so from here on mods may start.
    program_->arguments = nullptr;
    fakes_.ugc_available = false;
    EnableModsOnStart();
    std::vector<std::string> calls = Take();
    EXPECT_FALSE(Has(calls, "VQ_Threading_Sleep 100")) << "no service, no wait";
    EXPECT_FALSE(Has(calls, "VQ_Ugc_RequestItems"));

    fakes_.ugc_available = true;
    // With -1 the fake service never completes its request. The wait must end by itself after 50
    // rounds, each with one sleep and one run of the service's callbacks, and start-up must then
    // continue with the refresh.
    fakes_.ugc_complete_after = -1;
    EnableModsOnStart();
    calls = Take();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "VQ_Threading_Sleep 100"), 50);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "VQ_CallExtension Steam RunCallbacks"), 50);
    EXPECT_TRUE(Has(calls, "ModManager::RefreshFromService")) << "then on";

    fakes_.ugc_questions = 0;
    fakes_.ugc_complete_after = 0;
    // The disabled mod stands between the two enabled ones, so the log shows both that C is
    // skipped and that A still comes before B.
    fakes_.mods = {{"A", true}, {"C", false}, {"B", true}};
    LogCapture log;
    EnableModsOnStart();
    calls = Take();
    EXPECT_FALSE(Has(calls, "VQ_Threading_Sleep 100")) << "complete at once";
    std::vector<std::string> lines;
    for (const std::string& line : log.Lines()) {
        // Cuts off whatever the logger puts before the message, so the comparison does not depend
        // on the log's prefix.
        if (line.find("Enabling mod") != std::string::npos) lines.push_back(line.substr(line.find("Enabling")));
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"Enabling mods..", "Enabling mod 'A'..", "Enabling mod 'B'.."}));
    // Only the last two calls are compared. Mounting comes before the active list is stored, and
    // nothing may follow the two.
    std::vector<std::string> tail(calls.end() - 2, calls.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"ModManager::MountEnabledMods", "ModManager::StoreActiveList"}));
}

// The cursor is clipped only when a press lands with Stage on top, the lock setting on and edit
// mode off. Each of the next three rows breaks one of these conditions and expects a release.
// Escape releases too, and another key must leave the clipping alone.
TEST_F(ProgramTest, CursorClippingFollowsEscapeAndPressesOnTheStage) {
    AllScreensPreloaded = true;
    struct Row {
        int type, code;
        const char* top;
        bool lock, edit;
        const char* expected;
    } rows[] = {
        {VQ_EVENT_KEY_DOWN, 27, "Stage", true, false, "VQ_CallExtension ClipCursor 0"},
        {VQ_EVENT_POINTER_DOWN, 0, "Stage", true, false, "VQ_CallExtension ClipCursor 1"},
        {VQ_EVENT_POINTER_DOWN, 0, "KvornMetagame", true, false, "VQ_CallExtension ClipCursor 0"},
        {VQ_EVENT_POINTER_DOWN, 0, "Stage", false, false, "VQ_CallExtension ClipCursor 0"},
        {VQ_EVENT_POINTER_DOWN, 0, "Stage", true, true, "VQ_CallExtension ClipCursor 0"},
        {VQ_EVENT_KEY_DOWN, 65, "Stage", true, false, nullptr},
    };
    for (const Row& row : rows) {
        // The last name is the top of the stack, the one the press is judged by; Background below
        // it is there to show that the lower screens do not count.
        fakes_.stack = {"Background", row.top};
        fakes_.lock_cursor = row.lock;
        fakes_.edit_mode = row.edit;
        Take();
        Event(row.type, row.code);
        std::vector<std::string> calls = Take();
        // Looks for a clip call with either argument, because for an unrelated key a release would
        // be as wrong as a clip.
        bool clipped = std::any_of(calls.begin(), calls.end(),
                                   [](const std::string& c) { return c.find("ClipCursor") != std::string::npos; });
        if (row.expected)
            EXPECT_TRUE(Has(calls, row.expected)) << row.type << " on " << row.top;
        else
            EXPECT_FALSE(clipped) << "key " << row.code;
    }
    AllScreensPreloaded = false;
    fakes_.stack = {"Stage"};
    // Everything else now allows clipping, since edit mode is still off from the last row. The
    // release can only come from the missing preload.
    fakes_.lock_cursor = true;
    Take();
    Event(VQ_EVENT_POINTER_DOWN);
    EXPECT_TRUE(Has(Take(), "VQ_CallExtension ClipCursor 0")) << "before the preload";
}

TEST_F(ProgramTest, DeveloperConsoleCommandsNamingSquirrelConstantsAreAnsweredAndConsumed) {
    program_->developer_mode = 1;
    AllScreensPreloaded = true;
    // A constant is answered as its name and value, a function as its signature with its
    // description. Both must return 1 and be kept from the screens, or the command would be
    // handled twice.
    fakes_.squirrel_constants["ACTOR_FLAG_WALL"] = "4096";
    fakes_.squirrel_functions["Stage_GetName"] = {"string", "", "The stage's name."};
    LogCapture log;
    EXPECT_EQ(Event(VQ_EVENT_CONSOLE_COMMAND, 0, "ACTOR_FLAG_WALL"), 1);
    EXPECT_TRUE(log.Has("ACTOR_FLAG_WALL, 4096"));
    EXPECT_FALSE(Has(Take(), "ScreenManager::HandleEvent")) << "consumed";
    EXPECT_EQ(Event(VQ_EVENT_CONSOLE_COMMAND, 0, "Stage_GetName"), 1);
    EXPECT_TRUE(log.Has("string Stage_GetName()"));
    EXPECT_TRUE(log.Has("The stage's name."));
    // Makes the screens answer 0, so the results below show whether an event fell through to them:
    // a consumed command would still return 1.
    fakes_.screen_answer = 0;
    EXPECT_EQ(Event(VQ_EVENT_CONSOLE_COMMAND, 0, "nothing_here"), 0);
    EXPECT_TRUE(Has(Take(), "ScreenManager::HandleEvent")) << "an unknown name reaches the screens";
    EXPECT_EQ(Event(VQ_EVENT_CONSOLE_COMMAND, 0, nullptr), 0) << "no text";
    // The same name was consumed above, so the 0 comes from developer mode being off and not from
    // an unknown constant.
    program_->developer_mode = 0;
    EXPECT_EQ(Event(VQ_EVENT_CONSOLE_COMMAND, 0, "ACTOR_FLAG_WALL"), 0) << "only in developer mode";
}

// The request has three outcomes: before the preload it is passed to the loading screen, with the
// metagame or the stage stacked it does nothing of its own, and from the main menu it starts a
// game.
TEST_F(ProgramTest, TheStartRequestAutoplaysTheLoadingScreenOrStartsTheGame) {
    Event(VQ_EVENT_START_REQUEST);
    EXPECT_TRUE(Has(Take(), "ScreenManager::SendScreenMessage Loading autoplay="));

    AllScreensPreloaded = true;
    for (const char* stacked : {"KvornMetagame", "Stage"}) {
        fakes_.stack = {"Background", stacked};
        Take();
        Event(VQ_EVENT_START_REQUEST);
        // The event still goes on to the account manager and the screens; comparing the whole list
        // shows that none of the game setup ran a second time.
        EXPECT_EQ(Take(), (std::vector<std::string>{"AccountManager::HandleEvent", "ScreenManager::HandleEvent"}))
            << stacked << " stacked: nothing";
    }
    fakes_.stack = {"Background", "KvornMainMenu"};
    // These steps are common to both starts. Only what follows depends on the tutorial: once seen,
    // the timeline goes to the metagame; otherwise the tutorial mission is started through the
    // mission details screen.
    std::vector<std::string> setup = {"Timeline::SetActiveTimeline timeline.xml",
                                      "CindervaleGame::SetPlayingModLevel 0",
                                      "MirefallowCore::SetActiveListener Cindervale",
                                      "CindervaleGame::SetupPlayers 1",
                                      "CindervaleGame::SetGameMode 0",
                                      "ControlSettings::ResetDevices 0"};
    fakes_.tutorial_seen = true;
    Take();
    Event(VQ_EVENT_START_REQUEST);
    std::vector<std::string> expected = setup;
    expected.insert(expected.end(), {"Timeline::StartEvent KvornMetagame 0 0 1",
                                     "SpeechQueue::AddSpeechWithProbability EnteringMetagame 0.9",
                                     "AccountManager::HandleEvent", "ScreenManager::HandleEvent"});
    EXPECT_EQ(Take(), expected);
    fakes_.tutorial_seen = false;
    Event(VQ_EVENT_START_REQUEST);
    expected = setup;
    expected.insert(expected.end(), {"SetupSinglePlayerInput",
                                     "ScreenManager::SendScreenMessage KvornMissionDetails MissionStart=tutorial",
                                     "AccountManager::HandleEvent", "ScreenManager::HandleEvent"});
    EXPECT_EQ(Take(), expected);
}

TEST_F(ProgramTest, ARenderTargetEventMarksTheGroundTextureOnceTheStageExists) {
    // Only the address of this variable is used. It gives the fake a stage pointer that is not
    // null without building a real stage, so nothing in this test may read through it.
    int stand_in = 0;
    Stage* stage = reinterpret_cast<Stage*>(&stand_in);  // recorded, never touched
    for (int preloaded = 0; preloaded <= 1; ++preloaded) {
        for (Stage* s : {(Stage*)nullptr, stage}) {
            AllScreensPreloaded = preloaded != 0;
            fakes_.stage = s;
            Take();
            EXPECT_EQ(Event(VQ_EVENT_RENDER_TARGET_RESTORED), 0) << "not consumed";
            // Of the four combinations only a preloaded game with a stage may mark the texture; a
            // null stage must be tolerated even after the preload.
            EXPECT_EQ(Has(Take(), "Stage::MarkGroundTextureForRebuild"), preloaded && s) << preloaded;
        }
    }
}

// There is nothing to compare in the loops: the test passes if no combination crashes. Preload and
// developer mode are on so that the paths behind them are reached as well.
TEST_F(ProgramTest, EventsOfEveryKindAndPayloadPassWithoutHarm) {
    std::string big(1 << 20, 'x');
    AllScreensPreloaded = true;
    program_->developer_mode = 1;
    // The range begins below zero on purpose, so that types which cannot be valid also go through
    // the handler, each with a null, a very long and an empty text.
    for (int type = -2; type < 80; ++type) {
        for (const void* pointer : {(const void*)nullptr, (const void*)big.c_str(), (const void*)""}) {
            Event(type, 27, pointer);
            Event(type, -1, pointer);
        }
    }
    EXPECT_EQ(ProgramOnEvent(nullptr), 0);
}

TEST_F(ProgramTest, UpdateAndDrawFollowTheShutdownFlagTheConsoleAndTheController) {
    // The fake now reports the reseed interval as elapsed whenever it is asked. An unchanged seed
    // further down is therefore due to the open console and not to too little time having passed.
    fakes_.interval_elapsed = true;
    program_->shutdown_requested = 1;
    ProgramUpdate(0.5f);
    ProgramDraw(0.5f);
    EXPECT_TRUE(Take().empty()) << "shutdown requested: nothing";
    program_->shutdown_requested = 0;

    FilmGrainFilter::Get().Init();
    int64_t seed = FilmGrainFilter::Get().seed;
    program_->console_open = 1;
    ProgramUpdate(0.5f);
    std::vector<std::string> calls = Take();
    EXPECT_FALSE(Has(calls, "ScreenManager::Update 0.5")) << "console open: screens frozen";
    EXPECT_EQ(FilmGrainFilter::Get().seed, seed) << "console open: seed kept";
    ProgramDraw(0.5f);
    EXPECT_TRUE(Has(Take(), "ScreenManager::Draw 0.5")) << "drawing goes on";
    program_->console_open = 0;
    ProgramUpdate(0.5f);
    EXPECT_TRUE(Has(Take(), "ScreenManager::Update 0.5"));
    EXPECT_NE(FilmGrainFilter::Get().seed, seed) << "a new seed every 0.1 s of UI time";

    // Without a primary controller the updates are not skipped but run with a step of 0, so the
    // screens stay responsive while time stands still. Drawing gets the same zero step.
    fakes_.controller_ok = false;
    ProgramUpdate(0.5f);
    calls = Take();
    EXPECT_TRUE(Has(calls, "AccountManager::Update 0"));
    EXPECT_TRUE(Has(calls, "ScreenManager::Update 0")) << "no primary controller: step 0";
    ProgramDraw(0.5f);
    EXPECT_TRUE(Has(Take(), "ScreenManager::Draw 0"));
    fakes_.controller_ok = true;

    AllScreensPreloaded = true;
    ProgramUpdate(0.25f);
    EXPECT_TRUE(Has(Take(), "MirefallowCore::Update 0.25")) << "the core once all screens are preloaded";
}

TEST_F(ProgramTest, UpdateAndDrawAddTheirProcessorTimeToTheFrameStatistics) {
    DebugStats* stats = DebugStats::Get();
    stats->Reset();
    // The recorded neighbours are quick: enough frames for the processor clock to tick.
    for (int frame = 0; frame < 20000 && ((int64_t)stats->update_ticks == 0 || (int64_t)stats->program_draw_ticks == 0);
         ++frame) {
        ProgramUpdate(0.016f);
        ProgramDraw(0.016f);
        // Throws the recorded calls away each frame, so the list does not grow over thousands of
        // frames.
        Take();
    }
    EXPECT_GT((int64_t)stats->update_ticks, 0);
    EXPECT_GT((int64_t)stats->program_draw_ticks, 0);
    // The statistics are shared by the whole process, so they are left at zero for whatever runs
    // next.
    stats->Reset();
}

// Before the core is up the grain is drawn whatever the setting says; afterwards the setting
// decides. Edit mode suppresses it even in the state where it would otherwise be drawn.
TEST_F(ProgramTest, TheFilmGrainIsDrawnUntilTheCoreIsUpUnlessTheSettingKeepsIt) {
    FilmGrainFilter::Get().Init();
    struct Row {
        bool core, setting, edit;
        bool drawn;
    } rows[] = {{false, false, false, true},
                {true, false, false, false},
                {true, true, false, true},
                {false, false, true, false}};
    for (const Row& row : rows) {
        fakes_.core_initialised = row.core;
        fakes_.draw_film_grain = row.setting;
        fakes_.edit_mode = row.edit;
        g_draws.clear();
        ProgramDraw(0.016f);
        EXPECT_EQ(NoiseDraws() > 0, row.drawn) << row.core << row.setting << row.edit;
    }
}

TEST_F(ProgramTest, TheLoaderIndicatorSwingsWithTheUIClock) {
    struct Row {
        int64_t ms;
        float theta;
    } rows[] = {{0, 0.35f}, {750, 0.0f}, {1500, -0.35f}, {3000, 0.35f}};
    for (const Row& row : rows) {
        ScreenManager::Data().ui_clock_ms = row.ms;
        g_draws.clear();
        EXPECT_TRUE(GetProgramProfileListener()->DrawLoadingProgress());
        ASSERT_EQ(g_draws.size(), 4u);
        EXPECT_EQ(g_draws[0].what, "RS base");
        EXPECT_EQ(g_draws[1].what, "RS stick");
        EXPECT_NEAR(g_draws[1].angle, row.theta, 1e-5) << row.ms;
        EXPECT_FLOAT_EQ(g_draws[1].y, -16.0f);
        // The holders: c = -16 + (12 / 2 + 5) = -5, 20 px out along the stick's angle.
        EXPECT_NEAR(g_draws[2].x, 20.0f * cosf(row.theta), 1e-4);
        // At angle 0.35 the first holder is expected near 18.79, 1.86 and the second, mirrored
        // through the centre at 0, -5, near -18.79, -11.86.
        EXPECT_NEAR(g_draws[2].y, -5.0f + 20.0f * sinf(row.theta), 1e-4);
        EXPECT_NEAR(g_draws[3].x, -20.0f * cosf(row.theta), 1e-4);
        EXPECT_NEAR(g_draws[3].y, -5.0f - 20.0f * sinf(row.theta), 1e-4);
    }
    // The UI clock belongs to shared data that SetUp does not reset, so it is put back here.
    ScreenManager::Data().ui_clock_ms = 0;
}

TEST_F(ProgramTest, TheProfileListenerReportsProgressAndSetsUpNewProfiles) {
    // The listener is given no profile in this test, so its handlers have to work without reading
    // through the pointer.
    GetProgramProfileListener()->OnProfileActivated(nullptr);
    EXPECT_TRUE(Has(Take(), "VQ_Statistic_SendEvent GameProgressStart")) << "no medals";
    fakes_.features = {"MOBILE"};
    GetProgramProfileListener()->OnProfileCreated(nullptr);
    EXPECT_EQ(Take(),
              (std::vector<std::string>{"ControlSettings::SetLockCursorToWindow 1", "KvornMetaState::InitNewProfile",
                                        "ControlSettings::SetReloadButtonVisible 1"}));
    GetProgramProfileListener()->OnUserSignedOut();
    EXPECT_EQ(Take(), (std::vector<std::string>{"Timeline::StartEvent Loading 0 3 1"}));
}

// ---- Film grain ----

TEST_F(ProgramTest, FilmGrainPlacesItsNoiseBySeed) {
    FilmGrainFilter& filter = FilmGrainFilter::Get();
    filter.Init();
    filter.seed = 1;
    float ox, oy;
    FilmGrainFilter::NoiseOffsets(1, &ox, &oy);
    EXPECT_NEAR(ox, 0.035f, 1e-6);
    EXPECT_NEAR(oy, 0.48f, 1e-6);
    g_draws.clear();
    filter.Draw(0, 0, 1280, 720, 1);
    // The 64 px noise picture at scale 1.25 makes tiles of 80 px. That is 720 / 80 + 2 = 11 rows
    // and 1280 / 80 + 2 = 18 columns, so 198 draws; the spare tiles keep the screen covered when
    // the pattern is shifted.
    ASSERT_EQ(NoiseDraws(), 198u) << "(720 / 80 + 1 + 1) x (1280 / 80 + 1 + 1)";
    // Dereferencing is fine because the count above was asserted. The reference points into
    // g_draws, so it must not be used after the list is cleared further down.
    const Draw& first =
        *std::find_if(g_draws.begin(), g_draws.end(), [](const Draw& d) { return d.what == "RS noise"; });
    // The offsets are fractions of a tile, so for seed 1 the first tile lies at 0.035 x 80 = 2.8
    // and 0.48 x 80 = 38.4.
    EXPECT_NEAR(first.x, 0.035f * 80, 1e-3);
    EXPECT_NEAR(first.y, 0.48f * 80, 1e-3);
    EXPECT_FLOAT_EQ(first.scale, 1.25f);
    // The rows follow the bit of value 2 in the seed: set, as in 2, 3 and 6, it turns the tiles by
    // a quarter; clear, as in 0, 1 and 4, it does not. 4 * 1000003 + 3 leaves 3 and turns, 1 << 40
    // leaves 0 and does not. In -1 all bits are set, so it turns; a signed remainder would give -1
    // there.
    struct Row {
        int64_t seed;
        float rotation;
    } rows[] = {{0, 0.0f},
                {1, 0.0f},
                {2, -1.5707964f},
                {3, -1.5707964f},
                {4, 0.0f},
                {6, -1.5707964f},
                {4 * 1000003 + 3, -1.5707964f},
                {(int64_t)1 << 40, 0.0f},
                {-1, -1.5707964f}};
    for (const Row& row : rows) {
        filter.seed = row.seed;
        g_draws.clear();
        filter.Draw(0, 0, 1280, 720, 1);
        for (const Draw& d : g_draws)
            if (d.what == "RS noise") {
                ASSERT_FLOAT_EQ(d.angle, row.rotation) << row.seed;
            }
    }
}

TEST_F(ProgramTest, FilmGrainEdgesGoOverTheScreenAndTheStateIsRestored) {
    FilmGrainFilter& filter = FilmGrainFilter::Get();
    filter.Init();
    EXPECT_EQ(filter.EdgesColour(), 0x07FFFFFFu);
    g_draws.clear();
    g_state.clear();
    filter.Draw(10, 20, 1280, 720, 1);
    ASSERT_FALSE(g_draws.empty());
    // The edges quad has to be the first draw, ahead of the noise tiles, and its corner follows
    // the area's offset: 10 + 1280 and 20 + 720.
    EXPECT_EQ(g_draws[0].what, "Quad edges");
    EXPECT_EQ(g_draws[0].colour, 0x07FFFFFFu);
    EXPECT_FLOAT_EQ(g_draws[0].x, 1290.0f);
    EXPECT_FLOAT_EQ(g_draws[0].y, 740.0f);
    // The last five state calls put text transform, alignment, alpha, colour and blend back to
    // plain values. Without them, whatever is drawn after the grain would inherit its blending and
    // tint.
    std::vector<std::string> tail(g_state.end() - 5, g_state.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"text 1.000000 1.000000 0.000000", "align 0", "alpha 1.000000",
                                              "colour 1.000000 1.000000 1.000000", "blend 1"}));
    EXPECT_EQ(g_state[0], "blend 4");
    // Hard grain switches the noise to another blend mode, and reseeding without it must switch
    // back, so the mode is set on every reseed and does not stick.
    filter.Reseed(true);
    EXPECT_EQ(filter.noise_blend_mode, 7) << "hard grain";
    filter.Reseed(false);
    EXPECT_EQ(filter.noise_blend_mode, 4);
}

TEST_F(ProgramTest, FilmGrainWithoutItsPicturesOrWithHostileSizesDrawsNothingAndEnds) {
    g_missing_filters = true;
    FilmGrainFilter& filter = FilmGrainFilter::Get();
    filter.Init();
    g_draws.clear();
    filter.Draw(0, 0, 1280, 720, 1);
    EXPECT_TRUE(g_draws.empty());
    g_missing_filters = false;
    // Init follows each change of the missing-pictures flag, so the filter can take up the
    // pictures that are available now.
    filter.Init();
    // None of these scales gives a usable tile size. At 1e-30 a tile is so small that covering the
    // screen would take about 1e31 rows, and NAN fails every ordinary comparison, so a simple
    // check against zero would let it through. Only the noise is counted here, not the edges.
    for (float scale : {0.0f, -1.0f, NAN, INFINITY, 1e-30f}) {
        g_draws.clear();
        filter.Draw(0, 0, 1280, 720, scale);
        EXPECT_LE(NoiseDraws(), 4096u * 4096u) << scale;
        EXPECT_EQ(NoiseDraws(), 0u) << scale;
    }
}

TEST_F(ProgramTest, FilmGrainNeverMovesTheGameplayGenerator) {
    // Plays the same 50 frames from the same random seed, with or without reseeding and drawing
    // the grain, then takes five numbers. If the grain used rand() during a frame, the two runs
    // would differ. Init runs in both, so its own draw cancels out.
    auto sequence = [&](bool grain) {
        srand(7);
        FilmGrainFilter::Get().Init();
        fakes_.interval_elapsed = grain;
        for (int frame = 0; frame < 50; ++frame) {
            ProgramUpdate(0.1f);
            if (grain) ProgramDraw(0.1f);
        }
        std::vector<int> draws;
        for (int i = 0; i < 5; ++i) draws.push_back(rand());
        return draws;
    };
    std::vector<int> with = sequence(true), without = sequence(false);
    EXPECT_EQ(with, without);
    srand(7);
    int first = rand();
    // Seeding again replays the sequence, so the first number is known in advance and can be
    // compared with the seed Init picks up.
    srand(7);
    FilmGrainFilter::Get().Init();
    EXPECT_EQ(FilmGrainFilter::Get().seed, first) << "seeded once from the gameplay generator";
}

TEST_F(ProgramTest, TheGamesProbeVerbsRegisterThroughTheEngineRegistry) {
    // As the game's wiring installs it.
    VQI_SetProgramProbeVerbs(RegisterProgramProbeVerbs);
    // Installing the entry only stores it; this call runs it. The verbs can be looked up by name
    // only after that.
    EXPECT_TRUE(VQI_RegisterProgramProbeVerbs()) << "the game's entry is installed";
    for (const char* verb : {"model", "stage", "mark"}) EXPECT_NE(VQI_FindProbeVerb(verb), nullptr) << verb;
}

// The game's own hook table, as GetProgramDescription installs it: every slot whose service the
// game has is filled (the cloud, achievements, news and the automatic player come later).
TEST_F(ProgramTest, TheGamesOwnWiringFillsEveryUISlotWhoseServiceExists) {
    // SetUp has already fetched the description and with it installed the hooks. Clearing the
    // table and the render sources first makes sure that what is found below was filled by the
    // next call.
    VQI_SetUIGameHooks(nullptr);
    RenderSettings::ResetSource();
    GetProgramDescription();
    const vq_ui_game_hooks_t* h = VQI_GetUIGameHooks();
    // Each slot has its own function type, so the table stores only whether it is filled, together
    // with the name to print on failure.
    const struct {
        const char* name;
        bool filled;
    } slots[] = {{"PreInitialise", h->PreInitialise != nullptr},
                 {"CheckFeatureList", h->CheckFeatureList != nullptr},
                 {"SupportsControlInterface", h->SupportsControlInterface != nullptr},
                 {"ProfileReadyCheck", h->ProfileReadyCheck != nullptr},
                 {"ProfilePlatformEvent", h->ProfilePlatformEvent != nullptr},
                 {"AnyGamepadConnected", h->AnyGamepadConnected != nullptr},
                 {"TimelineSwitchScreen", h->TimelineSwitchScreen != nullptr},
                 {"LoadingIndicatorListener", h->LoadingIndicatorListener != nullptr},
                 {"GetProfileValue", h->GetProfileValue != nullptr},
                 {"SetProfileValue", h->SetProfileValue != nullptr},
                 {"RemoveProfileNode", h->RemoveProfileNode != nullptr},
                 {"OnUserSignedOut", h->OnUserSignedOut != nullptr}};
    for (const auto& slot : slots) EXPECT_TRUE(slot.filled) << slot.name;
    // World rendering's sources, which the loading screen's UI shaders read before the game is built.
    const RenderSettingsSource& source = RenderSettings::GetSource();
    const void* const sources[] = {(const void*)source.engine_setting,     (const void*)source.stage_time,
                                   (const void*)source.ui_phase,           (const void*)source.ui_clock,
                                   (const void*)source.ui_cursor,          (const void*)source.ui_size,
                                   (const void*)source.reset_draw_depth,   (const void*)source.default_font,
                                   (const void*)source.drawing_resolution, (const void*)source.stage_ambient,
                                   (const void*)source.engine_setting_int};
    // Compares sizes, so a source added to the struct but not to this list stops the build instead
    // of going unchecked.
    static_assert(sizeof(sources) == sizeof(RenderSettingsSource), "every source is listed");
    for (size_t i = 0; i < sizeof(sources) / sizeof(sources[0]); ++i) EXPECT_NE(sources[i], nullptr) << i;
}

// Through the game's own table the UI's values live in the active profile (the display size in the
// index), its frame step counts the time played, the social data reach the profile, and a key
// binding and the cursor lock survive a second boot.
TEST_F(ProgramTest, TheUIsProfileSlotsReachTheProfilesAndABindingSurvivesASecondBoot) {
    // This test needs the real managers behind the program's calls, so the recorder is detached;
    // TearDown detaching it once more does no harm.
    ProgramCalls::SetRecording(nullptr, nullptr);
    mkdir(fwtest::UserPath("profiles").c_str(), 0700);
    // The profiles are read back right after they are saved further down, so saving must not be
    // left to run on another thread.
    fwtest::StartManagers("NO_MULTITHREADED_SAVING");
    luatest::LogMark();
    Profile* active = ProfileManager::GetActiveProfile();
    ASSERT_NE(active, nullptr);

    ControlSettings& controls = ControlSettings::Get();
    controls.Init(4);
    controls.SetLockCursorToWindow(true);
    // The cursor lock reaches the profile as soon as it is set, before Save is called; the key
    // binding is checked only after Save.
    EXPECT_STREQ(active->GetValue("!INFO", "lock_cursor_to_window", "value"), "1");
    ASSERT_TRUE(controls.Bind(CONTROL_DEVICE_KEYBOARD, CONTROL_RELOAD, 75));
    controls.Save();
    EXPECT_STREQ(active->GetValue("KEYS", "reload", "wasdmouse"), "75");

    // The display width is kept in the profile manager's shared settings and not in the profile,
    // so the profile itself must answer null. Reading through the same UI function has to find it
    // again.
    VQI_UISetProfileValue("!SETTINGS", "DISPLAY_WIDTH", "value", "1600");
    EXPECT_STREQ(ProfileManager::GetSetting("DISPLAY_WIDTH"), "1600");
    EXPECT_EQ(active->GetValue("!SETTINGS", "DISPLAY_WIDTH", "value"), nullptr);
    EXPECT_STREQ(VQI_UIGetProfileValue("!SETTINGS", "DISPLAY_WIDTH", "value"), "1600");

    const int64_t played = active->GetTimePlayed();
    // The step is in seconds and the time played in milliseconds, so 0.5 adds exactly 500.
    VQI_UIProfileReadyCheck(0.5f);
    EXPECT_EQ(active->GetTimePlayed(), played + 500);

    vq_event_t social;
    VQ_InitEvent(&social, VQ_EVENT_SOCIAL_POST);
    // The three texts sit 8 bytes apart in the payload: the network, the key and the value. The
    // key loses its USER_DATA_ prefix on the way, so USER_DATA_FIRST_NAME is stored as FIRST_NAME
    // under SOCIAL_DATA.
    VQ_EventSetPointer(&social, 8, "facebook");
    VQ_EventSetPointer(&social, 16, "USER_DATA_FIRST_NAME");
    VQ_EventSetPointer(&social, 24, "Ada");
    EXPECT_TRUE(VQI_UIProfilePlatformEvent(&social));
    EXPECT_STREQ(active->GetValue("SOCIAL_DATA", "FIRST_NAME", "value"), "Ada");

    fwtest::SetKeyState(864, 1);
    EXPECT_TRUE(VQI_UIAnyGamepadConnected()) << "the second pad";
    // Taken back at once so that the pad does not stay connected for later checks.
    fwtest::SetKeyState(864, 0);

    // The next boot reads the profiles from their files.
    ProfileManager::SaveAllProfiles();
    // Forgets the profiles held in memory, so what is read from here on must come from the files.
    // The pointer in active must not be used after this; played is a plain copy and stays valid.
    ProfileManager::ResetForTests();
    ProfileManager::LoadAllProfiles();
    ASSERT_NE(ProfileManager::GetActiveProfile(), nullptr);
    // The control settings object still holds key 75 from before. Setting the defaults first means
    // that the 75 found below can only have come from Load.
    controls.SetAllDefaultBindings();
    controls.Load();
    EXPECT_EQ(controls.GetBinding(CONTROL_DEVICE_KEYBOARD, CONTROL_RELOAD, 0), 75);
    EXPECT_TRUE(controls.GetLockCursorToWindow());
    // At least, not exactly: time may have been added to the profile between the measurement and
    // the save.
    EXPECT_GE(ProfileManager::GetActiveProfile()->GetTimePlayed(), played + 500);
    EXPECT_FALSE(luatest::LogContains("has no game service yet"));
    fwtest::Finish();
}

}  // namespace
