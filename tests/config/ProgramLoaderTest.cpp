// Loading the program description: version rule, fallback program, identity check, completion.
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/ProgramConfig.h"
#include "core/ProgramDescription.h"
#include "core/Threading.h"
#include "core/runtime/ProgramLoader.h"
#include "core/vq_api.h"

#include "ConfigTestSupport.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

namespace {

using namespace config_test;

int ProgramInit(void) { return 1; }
void ProgramUpdate(float) {}
void ProgramDraw(float) {}

// Shared by the whole suite: a test fills it through MakeProgram, the provider hands out its
// address, and the assertions then look at the same object the loader worked on.
vq_program_t g_program;

vq_program_t* ProvideProgram(void) { return &g_program; }

vq_program_t* ProvideNothing(void) { return nullptr; }

// Zeroes the record first, so nothing that loading or completion wrote in an earlier test or loop
// pass survives. Only the version, the windowed byte and three callbacks are then set; width,
// height and the text fields stay empty unless a test fills them.
void MakeProgram(uint32_t version) {
    memset(&g_program, 0, sizeof g_program);
    g_program.interface_version = version;
    g_program.windowed = 1;
    g_program.Init = ProgramInit;
    g_program.Update = ProgramUpdate;
    g_program.Draw = ProgramDraw;
}

class ProgramLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        VQI_InitMainThread();  // popups are shown at once on the main thread
        VQI_SetVerbosity(0);   // warnings are reported, not dropped
        Alerts().clear();
        VQI_SetNativeAlertHandler(RecordAlert);
        // The configured record is global, so it is emptied before each test. Tests rely on this:
        // fields they don't set are zero or empty strings.
        memset(VQI_GetConfiguredProgram(), 0, sizeof(vq_program_t));
        VQI_SetCurrentProgram(VQI_GetConfiguredProgram());
        VQI_SetProgramDescriptionProvider(ProvideProgram);
    }
    // Puts the process-wide settings back, since the provider, alert handler, developer mode and
    // verbosity all outlive the fixture object.
    void TearDown() override {
        VQI_SetProgramDescriptionProvider(nullptr);
        VQI_SetCurrentProgram(VQI_GetConfiguredProgram());
        VQI_SetNativeAlertHandler(nullptr);
        VQI_SetDeveloperMode(false);
        VQI_SetVerbosity(2);
    }
};

TEST_F(ProgramLoaderTest, MatchingMajorAndMinorAreAcceptedWhateverThePatch) {
    // Patch 0 and 4095 are the two ends of the 12-bit patch field. Both must load like the exact
    // version, with the program's own record becoming current and no alert raised.
    const uint32_t accepted[] = {VQ_MAKE_INTERFACE_VERSION(15, 104, 0), VQ_MAKE_INTERFACE_VERSION(15, 104, 4095),
                                 VQ_INTERFACE_VERSION};
    for (uint32_t version : accepted) {
        MakeProgram(version);
        ASSERT_TRUE(VQI_LoadProgram());
        EXPECT_EQ(VQI_GetCurrentProgram(), &g_program) << std::hex << version;
        EXPECT_FALSE(VQI_IsFallbackProgramInstalled());
    }
    EXPECT_TRUE(Alerts().empty());
}

// A mismatch does not make loading fail: VQI_LoadProgram still returns true, but the current
// program is the built-in one instead of g_program. One case differs only in minor, the other only
// in major, so either alone is enough to reject.
TEST_F(ProgramLoaderTest, MismatchInstallsTheFallbackWithAForcedPopup) {
    struct Case {
        uint32_t version;
        const char* numbers;
    } cases[] = {
        {VQ_MAKE_INTERFACE_VERSION(15, 105, 17), "15.105.17"},
        {VQ_MAKE_INTERFACE_VERSION(16, 104, 17), "16.104.17"},
    };
    for (const Case& c : cases) {
        // Each pass expects exactly one alert, so the one from the previous case has to go first.
        Alerts().clear();
        MakeProgram(c.version);
        ASSERT_TRUE(VQI_LoadProgram());
        vq_program_t* fallback = VQI_GetCurrentProgram();
        ASSERT_EQ(fallback, VQI_FallbackProgram());
        EXPECT_TRUE(VQI_IsFallbackProgramInstalled());
        EXPECT_EQ(fallback->interface_version, VQ_INTERFACE_VERSION);
        EXPECT_EQ(fallback->windowed, 1);
        EXPECT_EQ(fallback->developer_mode, 0);  // only raised while the popup is shown
        ASSERT_NE(fallback->Init, nullptr);
        EXPECT_EQ(fallback->Init(), 1);
        ASSERT_NE(fallback->OnEvent, nullptr);
        // The fallback's event callback has to cope with a null event and answer 0.
        EXPECT_EQ(fallback->OnEvent(nullptr), 0);

        // Forced: shown even outside developer mode.
        const std::string expected = std::string("2:Program library uses incompatible VELQO interface (") + c.numbers +
                                     " instead of 15.104.17). This program cannot run.\n\nUse "
                                     "<app>/tools/update-local-velqo-version.bat to update sources and then rebuild "
                                     "your binaries.";
        ASSERT_EQ(Alerts().size(), 1u);
        EXPECT_EQ(Alerts()[0], expected);
    }
}

// A graphics table that records what the fallback program draws.
std::vector<std::string> g_drawn;
// SetAlpha and SetColor take pointers, so the recorders store the values at once as text rather
// than keep the addresses. std::to_string prints floats with six decimals, hence "alpha 1.000000",
// while the integer blend mode gives plain "blend 1".
void RecordAlpha(const float* a) { g_drawn.push_back("alpha " + std::to_string(*a)); }
void RecordColor(const float* r, const float* g, const float* b) {
    g_drawn.push_back("color " + std::to_string(*r) + " " + std::to_string(*g) + " " + std::to_string(*b));
}
void RecordBlend(int32_t mode) { g_drawn.push_back("blend " + std::to_string(mode)); }
void RecordClear(float r, float g, float b) {
    g_drawn.push_back("clear " + std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b));
}

TEST_F(ProgramLoaderTest, FallbackProgramClearsTheScreenGreen) {
    // Static storage starts zeroed, so graphics entries not set below are null and a draw that
    // called one of them would crash the test. It also keeps the tables alive after the test
    // returns, while the configured record still points at them.
    static vq_graphics_api_t graphics;
    static vq_api_t api;
    graphics.ClearScreen = RecordClear;
    graphics.SetAlpha = RecordAlpha;
    graphics.SetBlend = RecordBlend;
    graphics.SetColor = RecordColor;
    api.graphics = &graphics;
    // Set before loading, because the program gets its service table from the configured record
    // during the load.
    VQI_GetConfiguredProgram()->api = &api;

    MakeProgram(VQ_MAKE_INTERFACE_VERSION(14, 0, 0));
    ASSERT_TRUE(VQI_LoadProgram());
    ASSERT_EQ(VQI_GetCurrentProgram(), VQI_FallbackProgram());
    // Drops anything recorded so far, so the comparison below covers a single Draw call, including
    // the order: alpha, colour and blend are set before the clear.
    g_drawn.clear();
    VQI_GetCurrentProgram()->Draw(0.016f);
    const std::vector<std::string> expected = {"alpha 1.000000", "color 1.000000 1.000000 1.000000", "blend 1",
                                               "clear 0.000000 1.000000 0.000000"};
    EXPECT_EQ(g_drawn, expected);
}

// A provider that returns null is a real failure, unlike a version mismatch, where loading
// succeeds with the fallback.
TEST_F(ProgramLoaderTest, NoProgramFailsLoading) {
    VQI_SetProgramDescriptionProvider(ProvideNothing);
    EXPECT_FALSE(VQI_LoadProgram());
}

TEST_F(ProgramLoaderTest, LoadingHandsTheProgramTheServiceTableAndArguments) {
    vq_program_t* config = VQI_GetConfiguredProgram();
    // Only the address is compared, so the loader must pass this pointer on without reading
    // through it.
    config->api = (vq_api_t*)&Alerts();  // any address stands for the table
    VQI_SetStartArguments("--features A;B");
    MakeProgram(VQ_INTERFACE_VERSION);
    ASSERT_TRUE(VQI_LoadProgram());
    EXPECT_EQ(g_program.api, config->api);
    ASSERT_NE(g_program.arguments, nullptr);
    EXPECT_STREQ(g_program.arguments, "--features A;B");
    // The start arguments are global and TearDown leaves them alone, so they are cleared here.
    VQI_SetStartArguments(nullptr);
}

TEST_F(ProgramLoaderTest, CompletingCopiesTheConfiguredDataButKeepsTheVersion) {
    vq_program_t* config = VQI_GetConfiguredProgram();
    strcpy(config->id, "kvorn");
    strcpy(config->title, "Kvorn");
    config->reference_width = 1280;
    config->reference_height = 720;
    // Differs from the program's 15.104.3, so a completion that copied the version along with the
    // other data would show up below.
    config->interface_version = 0;
    MakeProgram(VQ_MAKE_INTERFACE_VERSION(15, 104, 3));
    g_program.width = 800;
    g_program.height = 600;
    ASSERT_TRUE(VQI_LoadProgram());
    g_program.developer_mode = 1;  // the program's own byte is remembered

    // Zero means no resolution has been selected yet. The program's 800x600 must be taken out
    // before the configured data overwrites those fields, which is why width ends as 0 while the
    // selection holds 800.
    int selectedW = 0, selectedH = 0;
    VQI_CompleteProgramRecord(&selectedW, &selectedH);
    EXPECT_STREQ(g_program.id, "kvorn");
    EXPECT_STREQ(g_program.title, "Kvorn");
    EXPECT_EQ(g_program.reference_width, 1280);
    EXPECT_EQ(g_program.interface_version, VQ_MAKE_INTERFACE_VERSION(15, 104, 3));
    EXPECT_EQ(g_program.width, 0);  // the configured description's value
    EXPECT_EQ(selectedW, 800);      // the program's own resolution becomes the selection
    EXPECT_EQ(selectedH, 600);
    EXPECT_EQ(g_program.Init, ProgramInit);  // callbacks are not part of the data
    // The configured byte, 0, replaces the program's 1, which stays available only through
    // VQI_GetProgramOwnDeveloperMode.
    EXPECT_EQ(g_program.developer_mode, 0);
    EXPECT_EQ(VQI_GetProgramOwnDeveloperMode(), 1);

    // By now the first completion has left g_program.width at 0, and the nonzero selection passed
    // in must come back unchanged.
    int chosenW = 1920, chosenH = 1080;
    VQI_CompleteProgramRecord(&chosenW, &chosenH);
    EXPECT_EQ(chosenW, 1920);
    EXPECT_EQ(chosenH, 1080);
}

// Letters, digits and '-' pass through, and each other byte in these cases becomes one '_', with
// no merging: ".." gives "__". The mapping works on bytes, so the two-byte UTF-8 letter in the
// last case also gives two underscores.
TEST_F(ProgramLoaderTest, UserDirectoryNameKeepsOnlySafeCharacters) {
    struct Case {
        const char* name;
        const char* mapped;
    } cases[] = {
        {"My Game!", "My_Game_"},
        {"Kvorn-2", "Kvorn-2"},
        {"a/b\\c..d", "a_b_c__d"},
        {"Caf\xC3\xA9", "Caf__"},
    };
    vq_program_t* config = VQI_GetConfiguredProgram();
    strcpy(config->developer_name, "Ostrel Games");
    for (const Case& c : cases) {
        strcpy(config->user_dir_name, c.name);
        VQI_CheckProgramIdentity();
        EXPECT_STREQ(VQI_GetUserDirectoryName(), c.mapped) << c.name;
        EXPECT_STREQ(config->user_dir_name, c.name);  // the record keeps its text
    }
    // The developer name keeps its space, so it does not go through the same mapping as the user
    // directory name.
    EXPECT_STREQ(VQI_GetDeveloperDirectoryName(), "Ostrel Games");
}

// SetUp left every identity field empty, so a single check yields both default names and five
// alerts, compared by position and therefore in a fixed order.
TEST_F(ProgramLoaderTest, EmptyIdentityGetsDefaultsAndOneReportPerField) {
    VQI_SetDeveloperMode(true);  // reports are shown as popups in developer mode
    VQI_CheckProgramIdentity();
    EXPECT_STREQ(VQI_GetDeveloperDirectoryName(), "Ostrel");
    EXPECT_STREQ(VQI_GetUserDirectoryName(), "unknown");
    const char* expected[] = {
        "1:Program doesn't have 'vq_program_t::id' set, set 'prog->id'",
        "1:Program doesn't have 'vq_program_t::title' set, set 'prog->title'",
        "1:Program doesn't have 'vq_program_t::user_dir_name' set, set 'prog->user_dir_name' or 'prog->title'",
        "1:Program doesn't have 'vq_program_t::version' set, set 'prog->version', e.g. to \"1.0.0\"",
        "1:Program doesn't have 'vq_program_t::developer_name' set, set 'prog->developer_name'",
    };
    // Stops the test on a wrong count, so the loop cannot index past the end of the alerts.
    ASSERT_EQ(Alerts().size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Alerts()[i], expected[i]);
}

}  // namespace
