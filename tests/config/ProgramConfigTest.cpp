// Reading prog.xml and developer.xml from a res:// folder made by each test.
#include "core/CoreServices.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/ProgramConfig.h"
#include "core/ProgramDescription.h"
#include "core/Threading.h"
#include "core/runtime/FeatureLists.h"
#include "core/runtime/Packages.h"
#include "core/runtime/ProgramConfigLoader.h"
#include "core/runtime/ProgramLoader.h"
#include "data/EngineDataManager.h"
#include "data/Manifests.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "filesystem/SearchPaths.h"

#include "ConfigTestSupport.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace config_test;

// Loading writes into state shared by the whole process, such as the configuration, the feature
// texts and the device information. The state is therefore put back both before and after each
// test.
class ProgramConfigTest : public ResFolderTest {
protected:
    void SetUp() override {
        ResFolderTest::SetUp();
        Reset();
    }

    void TearDown() override {
        Reset();
        ResFolderTest::TearDown();
    }

    // The databases of both files are released so that the next load reads what the test has just
    // written. Tests that load repeatedly call this first in each round. It also sets the
    // platform, the size class and the start arguments back, so a test has to choose its own
    // values after this call, not before it.
    void Reset() {
        EngineDataManager::ReleaseDatabaseByPath("res://prog.xml");
        EngineDataManager::ReleaseDatabaseByPath("res://developer.xml");
        VQI_ResetProgramConfig();
        VQI_GetDeviceInfo()->platform_kind = VQ_PLATFORM_LINUX;
        VQI_GetDeviceInfo()->screen_size_class = VQ_SIZE_CLASS_SMALL;
        for (int i = 0; i < 3; ++i) VQI_SetFeatureText(i, nullptr);
        VQI_SetDeveloperMode(false);
        VQI_SetVerbosity(0);  // warnings are reported, not dropped
        VQI_SetStartArguments(nullptr);
        // A zeroed record makes its text fields read as "", which lets a test tell a value that
        // was not loaded from one left by an earlier load.
        memset(VQI_GetConfiguredProgram(), 0, sizeof(vq_program_t));
        VQI_SetCurrentProgram(VQI_GetConfiguredProgram());
    }

    // A prog.xml with the given PARAMETERS nodes and VARIANTS nodes (each a full <node .../>).
    void WriteProg(const std::string& parameters, const std::string& variants, bool withVariants = true) {
        std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n";
        if (!parameters.empty()) xml += "<array id=\"PARAMETERS\">\n" + parameters + "</array>\n";
        // Leaving the array out is a different case from an array without a match: the first loads
        // with no variant chosen, the second makes loading fail.
        if (withVariants) xml += "<array id=\"VARIANTS\">\n" + variants + "</array>\n";
        xml += "</root>\n";
        Write("prog.xml", xml);
    }

    // Null when the loaded prog.xml has no VARIANTS array.
    static const char* Variant() { return VQI_GetProgramConfig()->variant_id; }
};

// Many tests share this node. Its feature list holds SHOW_FPS_X, which must not count as SHOW_FPS,
// and a blank after the comma, which is kept in the stored text.
const char kApplication[] =
    "<node id=\"APPLICATION\" program_id=\"kvorn\" name=\"Kvorn\" developer=\"Ostrel\" "
    "version=\"0.1.0\" reference_resolution=\"1280x720\" fps_limit=\"30\" packages=\"base\" "
    "features=\"SHOW_FPS_X, AUTOSCALE\"/>\n";

TEST_F(ProgramConfigTest, ApplicationNodeFillsTheConfiguredDescription) {
    WriteProg(kApplication, "<node id=\"LINUX\"/>\n");
    // The checks below need a loaded configuration, so the test stops here on failure and prints
    // the alerts recorded so far.
    ASSERT_TRUE(VQI_LoadProgramConfig()) << Joined();
    const vq_program_t* program = VQI_GetConfiguredProgram();
    const ProgramConfig* config = VQI_GetProgramConfig();
    EXPECT_STREQ(program->id, "kvorn");
    EXPECT_STREQ(program->title, "Kvorn");
    EXPECT_STREQ(program->user_dir_name, "Kvorn");  // no user_dir_name: the title
    EXPECT_STREQ(program->developer_name, "Ostrel");
    EXPECT_STREQ(program->version, "0.1.0");
    EXPECT_EQ(program->reference_width, 1280);
    EXPECT_EQ(program->reference_height, 720);
    // The period is a second in nanoseconds divided by fps_limit, with the fraction dropped:
    // 1000000000 / 30 gives 33333333.
    EXPECT_EQ(config->frame_period_ns, 33333333);
    EXPECT_STREQ(config->packages, "base");
    EXPECT_EQ(config->byte_order, 1234);
    EXPECT_STREQ(Variant(), "LINUX");
    EXPECT_STREQ(VQI_GetProgramId(), "kvorn");

    // Whole tokens only; a blank after the comma still separates.
    EXPECT_EQ(VQI_HasFeature("AUTOSCALE"), 1);
    EXPECT_EQ(VQI_HasFeature("SHOW_FPS"), 0);
    EXPECT_EQ(VQI_HasFeature("SHOW_FPS_X"), 1);
    EXPECT_EQ(VQI_HasFeature("DEVELOPER_MODE"), 0);
}

TEST_F(ProgramConfigTest, FullVariantIdBeatsThePlatformAlone) {
    struct Case {
        const char* nodes;
        int sizeClass;
        const char* chosen;
    } cases[] = {
        {"<node id=\"LINUX\" name=\"plain\"/><node id=\"LINUX/LARGE\" name=\"large\"/>", VQ_SIZE_CLASS_LARGE,
         "LINUX/LARGE"},
        {"<node id=\"LINUX/LARGE\" name=\"large\"/><node id=\"LINUX\" name=\"plain\"/>", VQ_SIZE_CLASS_LARGE,
         "LINUX/LARGE"},
        {"<node id=\"LINUX\" name=\"plain\"/><node id=\"LINUX/LARGE\" name=\"large\"/>", VQ_SIZE_CLASS_SMALL, "LINUX"},
        {"<node id=\"IOS\"/><node id=\"LINUX/MEDIUM\" name=\"medium\"/>", VQ_SIZE_CLASS_MEDIUM, "LINUX/MEDIUM"},
    };
    // The first two cases swap the nodes to show that their order does not decide. With the small
    // class, LINUX/LARGE does not match and the plain LINUX node is taken. The last case has no
    // plain node at all and still finds LINUX/MEDIUM.
    for (const Case& c : cases) {
        Reset();
        // Set after Reset, which would otherwise put the class back to small.
        VQI_GetDeviceInfo()->screen_size_class = c.sizeClass;
        WriteProg(kApplication, c.nodes);
        ASSERT_TRUE(VQI_LoadProgramConfig()) << c.nodes;
        EXPECT_STREQ(Variant(), c.chosen) << c.nodes;
    }
    // The chosen variant's values override the application's, and the parameter lookup follows.
    EXPECT_STREQ(VQI_GetConfiguredProgram()->title, "medium");
    // The directory name follows the title that is finally chosen, so the variant's name changes
    // both.
    EXPECT_STREQ(VQI_GetConfiguredProgram()->user_dir_name, "medium");
    EXPECT_STREQ(VQI_GetProgramParameter("name"), "medium");
    // The variant node has no developer value, so the lookup falls back to the APPLICATION node. A
    // key found in neither node gives null, and so does a null key.
    EXPECT_STREQ(VQI_GetProgramParameter("developer"), "Ostrel");
    EXPECT_EQ(VQI_GetProgramParameter("no_such_key"), nullptr);
    EXPECT_EQ(VQI_GetProgramParameter(nullptr), nullptr);
}

// The reference a size class's variant gives (a window changing class takes it as it runs): its own
// node's, else the platform's, else the application's; the layouts keep the application's.
TEST_F(ProgramConfigTest, EachSizeClassHasTheReferenceOfItsVariant) {
    WriteProg(kApplication,
              "<node id=\"LINUX\"/><node id=\"LINUX/LARGE\" reference_resolution=\"1920x1080\"/>"
              "<node id=\"LINUX/MEDIUM\" reference_resolution=\"0x0\"/>");
    ASSERT_TRUE(VQI_LoadProgramConfig());
    struct Case {
        int size_class;
        bool found;
        int32_t width, height;
    } cases[] = {{VQ_SIZE_CLASS_LARGE, true, 1920, 1080},
                 {VQ_SIZE_CLASS_SMALL, true, 1280, 720},
                 {VQ_SIZE_CLASS_MEDIUM, false, 0, 0}};
    // LARGE takes 1920x1080 from its own node. SMALL has no node, and LINUX names no reference, so
    // it gets the application's 1280x720. The "0x0" of MEDIUM is not passed over in favour of the
    // application's value: the call answers false.
    for (const Case& c : cases) {
        int32_t width = 0, height = 0;
        EXPECT_EQ(VQI_ReferenceForSizeClass(c.size_class, &width, &height), c.found) << c.size_class;
        EXPECT_EQ(width, c.width) << c.size_class;
        EXPECT_EQ(height, c.height) << c.size_class;
    }
    // The layout reference is kept apart from the one for the size class, so asking for LARGE
    // above has not changed it.
    EXPECT_EQ(VQI_GetProgramConfig()->layout_reference_width, 1280);
    EXPECT_EQ(VQI_GetProgramConfig()->layout_reference_height, 720);
}

TEST_F(ProgramConfigTest, NoVariantForThePlatformFailsWithTheMessage) {
    VQI_SetDeveloperMode(true);  // reports are shown (and so recorded) in developer mode
    // LINUX-ISH begins with the platform's name but is no match: after the platform an id may go
    // on only with a size class, as in LINUX/LARGE.
    WriteProg(kApplication, "<node id=\"IOS\"/><node id=\"LINUX-ISH\"/>");
    EXPECT_FALSE(VQI_LoadProgramConfig());
    EXPECT_TRUE(
        HasAlert("2:No build variant found for current platform id 'LINUX'.\n\nUse force_variant to use "
                 "another platform for development purposes."))
        << Joined();
}

// Developer mode is off here and the alert still arrives, so a player without the file also learns
// why the program does not start.
TEST_F(ProgramConfigTest, MissingProgXmlFailsWithANativeAlert) {
    EXPECT_FALSE(VQI_LoadProgramConfig());
    EXPECT_TRUE(HasAlert("2:Cannot find prog.xml. It should be located in res://.")) << Joined();
}

TEST_F(ProgramConfigTest, BrokenProgXmlFails) {
    // The text breaks off inside a tag, so it cannot be parsed. Only the failed result is checked,
    // not a message.
    Write("prog.xml", "<root><array id=\"PARAMETERS\"><node id=\"APPLICATION\" name=\"x\"");
    EXPECT_FALSE(VQI_LoadProgramConfig());
}

TEST_F(ProgramConfigTest, WithoutVariantsNothingIsChosenAndParametersAreNull) {
    // With no variant chosen, the parameter lookup gives null even for a key the APPLICATION node
    // has. The program record is filled from that node all the same.
    WriteProg(kApplication, "", false);
    ASSERT_TRUE(VQI_LoadProgramConfig());
    EXPECT_EQ(Variant(), nullptr);
    EXPECT_EQ(VQI_GetProgramParameter("name"), nullptr);
    EXPECT_STREQ(VQI_GetConfiguredProgram()->title, "Kvorn");
}

TEST_F(ProgramConfigTest, WithoutApplicationNodeNoIdentityIsCopied) {
    WriteProg("<node id=\"DEVELOPER\" logging=\"1\"/>\n", "<node id=\"LINUX\"/>");
    ASSERT_TRUE(VQI_LoadProgramConfig());
    EXPECT_STREQ(VQI_GetConfiguredProgram()->id, "");
    EXPECT_STREQ(VQI_GetConfiguredProgram()->title, "");
    // The text is empty and not null: Reset had set it to null, and loading stores the program
    // list even when nothing was added to it.
    EXPECT_STREQ(VQI_GetFeatureText(VQ_FEATURES_PROGRAM), "");
}

// The id is cut to 31 characters, the titles to 127 and the version to 15, which leaves room for
// the ending zero. "1.0.0-beta-build-20261214" thus becomes "1.0.0-beta-buil". The developer name
// is short and must come through whole, which would fail if a cut text ran on into it.
TEST_F(ProgramConfigTest, LongValuesAreCutToTheRecordFieldsWithAWarning) {
    VQI_SetDeveloperMode(true);
    const std::string longId(40, 'i');
    const std::string longTitle(200, 't');
    WriteProg("<node id=\"APPLICATION\" program_id=\"" + longId + "\" name=\"" + longTitle +
                  "\" version=\"1.0.0-beta-build-20261214\" developer=\"Ostrel\"/>\n",
              "<node id=\"LINUX\"/>");
    ASSERT_TRUE(VQI_LoadProgramConfig());
    const vq_program_t* program = VQI_GetConfiguredProgram();
    EXPECT_EQ(std::string(program->id), longId.substr(0, 31));
    EXPECT_EQ(std::string(program->title), longTitle.substr(0, 127));
    EXPECT_EQ(std::string(program->user_dir_name), longTitle.substr(0, 127));
    EXPECT_STREQ(program->version, "1.0.0-beta-buil");
    // The fields after each text are intact.
    EXPECT_STREQ(program->developer_name, "Ostrel");
    EXPECT_TRUE(
        HasAlert("1:prog.xml: value of 'version' is longer than 15 characters and was cut to "
                 "'1.0.0-beta-buil'."))
        << Joined();
}

TEST_F(ProgramConfigTest, DeveloperXmlReplacesTheDeveloperNodeWhole) {
    WriteProg(std::string(kApplication) +
                  "<node id=\"DEVELOPER\" developer_mode=\"true\" console=\"1\" logging=\"0\" "
                  "console_toggle_key=\"F1\" logging_verbose_level=\"SYSTEM\" developer_packages=\"dev\"/>\n",
              "<node id=\"LINUX\"/>");
    Write("developer.xml",
          "<?xml version=\"1.0\"?><root><array id=\"PARAMETERS\"><node id=\"DEVELOPER\" developer_mode=\"1\" "
          "logging=\"true\" console_toggle_key=\"ESCAPE\" logging_verbose_level=\"WARNING INFO\" "
          "features=\"SHOW_INFO\"/></array></root>");
    // Reset leaves this flag alone, so it is turned off here. If it is still off after loading,
    // the console=\"1\" of prog.xml's node was not applied.
    VQI_SetConsoleEnabled(false);
    ASSERT_TRUE(VQI_LoadProgramConfig());
    const ProgramConfig* config = VQI_GetProgramConfig();
    EXPECT_TRUE(VQ_IsDeveloperModeEnabled());
    EXPECT_TRUE(VQI_GetLoggingEnabled());
    EXPECT_FALSE(VQI_GetConsoleEnabled());  // console only in prog.xml's node: not applied
    // ESCAPE is 27. The F1 of the replaced node would have given 112.
    EXPECT_EQ(config->console_toggle_key, 27);
    EXPECT_EQ(config->logging_verbose_level, 0);
    // Only prog.xml's DEVELOPER node names developer packages. The nodes are not merged key by
    // key, so nothing is left of them.
    EXPECT_EQ(config->developer_packages, nullptr);
    // The order is fixed: DEVELOPER_MODE, then the application's features, then those of the
    // developer node.
    EXPECT_STREQ(VQI_GetFeatureText(VQ_FEATURES_PROGRAM), "DEVELOPER_MODE,SHOW_FPS_X, AUTOSCALE,SHOW_INFO");
}

TEST_F(ProgramConfigTest, DeveloperNodeOfProgXmlAppliesWithoutDeveloperXml) {
    WriteProg(
        std::string(kApplication) +
            "<node id=\"DEVELOPER\" developer_mode=\"true\" console=\"1\" console_toggle_key=\"GAMEPAD_1_BUTTON_A\" "
            "developer_packages=\"dev,tools\"/>\n",
        "<node id=\"LINUX\"/>");
    VQI_SetConsoleEnabled(false);
    ASSERT_TRUE(VQI_LoadProgramConfig());
    EXPECT_TRUE(VQI_GetConsoleEnabled());
    // The key goes through the name table: 826 for BUTTON_A plus 64 for pad 1 gives 890.
    EXPECT_EQ(VQI_GetProgramConfig()->console_toggle_key, 890);
    EXPECT_STREQ(VQI_GetProgramConfig()->developer_packages, "dev,tools");
    // Developer mode also enters the feature list as a token, although no features value names it.
    EXPECT_EQ(VQI_HasFeature("DEVELOPER_MODE"), 1);
}

TEST_F(ProgramConfigTest, CommandLineFeaturesAreKnownBeforeProgXmlIsRead) {
    // No prog.xml at all: loading fails, but the command-line features are already stored.
    VQI_SetStartArguments("kvorn --features A;B --launch-uri kvorn://stage/1");
    // The start arguments are parsed before the file is opened, so their features and the launch
    // address survive a failed load.
    EXPECT_FALSE(VQI_LoadProgramConfig());
    EXPECT_EQ(VQI_HasFeature("A"), 1);
    EXPECT_EQ(VQI_HasFeature("B"), 1);
    EXPECT_EQ(VQI_HasFeature("C"), 0);
    EXPECT_STREQ(VQI_GetProgramConfig()->launch_uri, "kvorn://stage/1");

    Reset();
    // A switch without a value stores an empty text, while leaving the switch out, as in the last
    // part, keeps the text null. Callers can tell the two apart.
    VQI_SetStartArguments("--features");
    EXPECT_FALSE(VQI_LoadProgramConfig());
    ASSERT_NE(VQI_GetFeatureText(VQ_FEATURES_COMMAND_LINE), nullptr);
    EXPECT_STREQ(VQI_GetFeatureText(VQ_FEATURES_COMMAND_LINE), "");

    Reset();
    VQI_SetStartArguments("--launch-uri x");
    EXPECT_FALSE(VQI_LoadProgramConfig());
    EXPECT_EQ(VQI_GetFeatureText(VQ_FEATURES_COMMAND_LINE), nullptr);
}

// A misspelt feature on the command line is named in a warning as the configuration is read; the
// known ones beside it are taken as they are.
TEST_F(ProgramConfigTest, AnUnknownCommandLineFeatureIsNamedInAWarning) {
    WriteProg(kApplication, "<node id=\"LINUX\" features=\"AUTOSCALE\" />\n");
    // The warning is looked for in the console's history, so the console has to be enabled and
    // started before the configuration is loaded.
    VQI_SetConsoleEnabled(true);
    VQI_GetConsole()->Start(nullptr);
    VQI_SetStartArguments("kvorn --features SHOW_FPS,SHOW_FSP --seed 1");
    ASSERT_TRUE(VQI_LoadProgramConfig());
    EXPECT_EQ(VQI_HasFeature("SHOW_FPS"), 1);
    int named = 0, others = 0;
    VQConsole* console = VQI_GetConsole();
    console->Lock();
    for (int i = 0; i < console->HistoryCount(); ++i) {
        const ConsoleLine* line = console->HistoryLine(i);
        if (!line || !line->text || line->level != 1) continue;
        const std::string text = line->text;
        if (text.find("Unknown feature 'SHOW_FSP' in --features") != std::string::npos) ++named;
        // This counts unknown-feature warnings that name anything else. It would rise if SHOW_FPS,
        // or a token of prog.xml's own lists such as SHOW_FPS_X, were reported.
        if (text.find("Unknown feature") != std::string::npos && text.find("SHOW_FSP") == std::string::npos) ++others;
    }
    console->Unlock();
    EXPECT_EQ(named, 1);
    EXPECT_EQ(others, 0);
    VQI_GetConsole()->Stop();
}

// The shipped settings are a player's: developer mode and the frame counter stay off unless the
// command line asks for developer mode with a switch of its own.
TEST_F(ProgramConfigTest, ShippedSettingsLeaveDeveloperModeToTheCommandLine) {
    std::ifstream in(std::string(VQ_SOURCE_DIR) + "/data/prog.xml", std::ios::binary);
    std::stringstream shipped;
    shipped << in.rdbuf();
    // A file that cannot be opened gives an empty stream and no error of its own, so the test
    // stops here before it feeds nothing to the loader.
    ASSERT_FALSE(shipped.str().empty());
    struct Case {
        const char* args;
        bool developer;
    } cases[] = {
        {nullptr, false},
        {"--features A,B", false},
        {"--developer", true},
        {"--features A --developer --no-mods-on-start", true},
        {"--launch-uri --developer", false},  // the launch address, not the switch
        {"--developers", false},
        {"--features --developer", false},
    };
    // The word after --features or --launch-uri is taken as its value even when it begins with
    // dashes, so "--features --developer" does not switch developer mode on. The switch must also
    // match as a whole word, which rules out "--developers".
    for (const Case& c : cases) {
        Reset();
        VQI_SetStartArguments(c.args);
        Write("prog.xml", shipped.str());
        ASSERT_TRUE(VQI_LoadProgramConfig()) << Joined();
        // Writing a null character pointer to a stream is undefined, so the messages need a text
        // for the case without arguments.
        const char* args = c.args ? c.args : "(none)";
        EXPECT_EQ(VQ_IsDeveloperModeEnabled(), c.developer) << args;
        // Developer mode is kept in three places: the global flag, the program record and the
        // feature token. All three must agree.
        EXPECT_EQ(VQI_GetConfiguredProgram()->developer_mode, c.developer ? 1 : 0) << args;
        EXPECT_EQ(VQI_HasFeature("DEVELOPER_MODE"), c.developer ? 1 : 0) << args;
        EXPECT_EQ(VQI_HasFeature("SHOW_FPS"), 0) << args;
    }
}

// The missing prog.xml would raise an alert, as an earlier test shows. Here it stays silent
// because the command-line features are already in force when the file is looked for.
TEST_F(ProgramConfigTest, NoPopupsOnTheCommandLineSilencesLoadingAlerts) {
    VQI_SetStartArguments("--features NO_POPUPS");
    EXPECT_FALSE(VQI_LoadProgramConfig());
    EXPECT_TRUE(VQI_PopupsSuppressed());
    EXPECT_TRUE(Alerts().empty()) << Joined();
    // The answer follows the stored feature text, so clearing that text lifts the suppression at
    // once, without another load.
    VQI_SetFeatureText(VQ_FEATURES_COMMAND_LINE, nullptr);
    EXPECT_FALSE(VQI_PopupsSuppressed());
}

TEST_F(ProgramConfigTest, AnalystIsForbiddenAtApplicationLevelInDeveloperMode) {
    const std::string developer = "<node id=\"DEVELOPER\" developer_mode=\"true\"/>\n";
    const std::string appLevel =
        "1:Feature 'ANALYST' is forbidden at application level, specify it at variant level instead.";
    const std::string platformLevel = "2:Feature 'ANALYST' is forbidden on target platform.";
    struct Case {
        std::string parameters;
        const char* args;
        int platform;
        const char* variants;
        bool expectApp, expectPlatform;
    } cases[] = {
        {"<node id=\"APPLICATION\" features=\"ANALYST\"/>\n" + developer, nullptr, VQ_PLATFORM_LINUX,
         "<node id=\"LINUX\"/>", true, false},
        {developer, "--features ANALYST", VQ_PLATFORM_LINUX, "<node id=\"LINUX\"/>", true, false},
        {developer, nullptr, VQ_PLATFORM_IOS, "<node id=\"IOS\" features=\"ANALYST\"/>", false, false},
        {developer, nullptr, VQ_PLATFORM_SWITCH, "<node id=\"SWITCH\" features=\"ANALYST\"/>", false, true},
        // Without developer mode nothing is validated.
        {"<node id=\"APPLICATION\" features=\"ANALYST\"/>\n", nullptr, VQ_PLATFORM_SWITCH,
         "<node id=\"SWITCH\" features=\"ANALYST\"/>", false, false},
    };
    // A feature from the command line counts as application level, the same as one in the
    // APPLICATION node. At variant level ANALYST is accepted on IOS and refused on SWITCH. The
    // last case repeats both offences without a developer node, and nothing is reported.
    for (const Case& c : cases) {
        Reset();
        // Reset does not touch the alerts, so they are emptied here; otherwise a message from one
        // case would count for the next.
        Alerts().clear();
        VQI_GetDeviceInfo()->platform_kind = c.platform;
        VQI_SetStartArguments(c.args);
        WriteProg(c.parameters, c.variants);
        ASSERT_TRUE(VQI_LoadProgramConfig()) << Joined();
        // The severity follows the alert's level argument; the text is what matters here.
        bool sawApp = false, sawPlatform = false;
        // Skipping two characters drops the severity digit and its colon, and the flags remember a
        // hit wherever it stands in the list.
        for (const std::string& a : Alerts()) {
            sawApp |= a.substr(2) == appLevel.substr(2);
            sawPlatform |= a.substr(2) == platformLevel.substr(2);
        }
        EXPECT_EQ(sawApp, c.expectApp) << c.parameters << c.variants << "\n" << Joined();
        EXPECT_EQ(sawPlatform, c.expectPlatform) << c.parameters << c.variants << "\n" << Joined();
        EXPECT_EQ(VQI_HasFeature("ANALYST"), 1);  // validation only reports
    }
}

TEST_F(ProgramConfigTest, PlatformVariantsForceTheirFeatures) {
    VQI_GetDeviceInfo()->platform_kind = VQ_PLATFORM_PS5;
    WriteProg(kApplication, "<node id=\"PS5\" features=\"EXTRA\"/>");
    ASSERT_TRUE(VQI_LoadProgramConfig());
    // The features forced for the platform come first and the node's own EXTRA is added after
    // them.
    EXPECT_STREQ(VQI_GetFeatureText(VQ_FEATURES_VARIANT),
                 "HIDE_ACHIEVEMENT_NOTIFICATIONS,NO_EXTERNAL_LINKS,SEND_ACHIEVEMENTS_MULTIPLE_TIMES,TROPHIES,EXTRA");
}

TEST_F(ProgramConfigTest, DuplicateVariantsFailInDeveloperMode) {
    // Developer mode comes from the same file here, so the DEVELOPER node has to be applied before
    // the variants are checked for duplicates.
    WriteProg("<node id=\"DEVELOPER\" developer_mode=\"true\"/>\n",
              "<node id=\"LINUX\"/><node id=\"LINUX\" name=\"again\"/>");
    EXPECT_FALSE(VQI_LoadProgramConfig());
    EXPECT_TRUE(HasAlert("1:There are multiple VARIANTS with id 'LINUX' in prog.xml. There can be only one."))
        << Joined();
}

TEST_F(ProgramConfigTest, DuplicateCheckReportsNodesAndKeys) {
    VQI_SetDeveloperMode(true);
    Write("prog.xml",
          "<?xml version=\"1.0\"?><root><array id=\"EXTRA\"><node id=\"a\" k=\"1\" k=\"2\"/><node "
          "id=\"a\"/></array></root>");
    // The database is fetched and its array checked first, so that a file that failed to parse is
    // not mistaken for a check that found nothing. Both k attributes have to survive parsing for
    // the second alert to be possible.
    const EngineDMDatabase* db = EngineDataManager::GetDatabase("res://prog.xml");
    ASSERT_NE(db->GetArray("EXTRA"), nullptr);
    // EXTRA is not an array the other tests load values from, which shows that the check is not
    // limited to PARAMETERS and VARIANTS.
    VQI_CheckProgramConfig();  // every array of prog.xml
    EXPECT_TRUE(HasAlert("1:Array 'EXTRA' contains two nodes with id 'a'.")) << Joined();
    EXPECT_TRUE(HasAlert("1:Node 'a' contains duplicate parameters with id 'k'.")) << Joined();
}

TEST_F(ProgramConfigTest, VariantResolutionsAndDeprecatedKeys) {
    VQI_SetDeveloperMode(true);
    WriteProg(kApplication,
              "<node id=\"LINUX\" input_implementation=\"pad\" renderer_implementation=\"gl\" "
              "base_package_height=\"1080\"/>");
    ASSERT_TRUE(VQI_LoadProgramConfig());
    const ProgramConfig* config = VQI_GetProgramConfig();
    ASSERT_NE(config->supported_resolutions, nullptr);
    // The node names no resolutions, so the list comes from the program itself. Ten characters are
    // compared, enough to cover the first entry and its comma.
    EXPECT_EQ(strncmp(config->supported_resolutions, "7680x4320,", 10), 0);
    EXPECT_EQ(config->base_package_height, 1080);
    // Both old keys are reported but neither stops the load, which has already succeeded above.
    EXPECT_TRUE(HasAlert("2:Deprecated 'renderer_implementation' definition in prog.xml. Remove it.")) << Joined();
    EXPECT_TRUE(
        HasAlert("1:In prog.xml parameter input_implementation is not in use: use input_implementations "
                 "instead (note the s)."))
        << Joined();
}

TEST_F(ProgramConfigTest, ImageFilesAreFoundByResourceName) {
    Write("manifest-a.xml",
          "<?xml version=\"1.0\"?><root><array id=\"FILES\"><node id=\"ui/logo.tga\"/>"
          "<node id=\"ui/logo.jpg\"/><node id=\"ui/icon.png\"/></array></root>");
    Write("manifest-b.xml",
          "<?xml version=\"1.0\"?><root><array id=\"FILES\"><node id=\"fx/spark.bms\"/>"
          "</array></root>");
    EXPECT_EQ(VQI_FindImageFile("ui/logo"), nullptr);  // no manifest loaded yet
    ASSERT_EQ(VQI_LoadManifest("res://manifest-a.xml"), 1);
    ASSERT_EQ(VQI_LoadManifest("res://manifest-b.xml"), 1);

    struct Case {
        const char* name;
        const char* found;  // null: nothing
    } cases[] = {
        {"ui/logo", "ui/logo.jpg"},                                    // .png missing, .jpg before .tga
        {"ui/icon", "ui/icon.png"},     {"fx/spark", "fx/spark.bms"},  // the second manifest
        {"ui/logo.tga", "ui/logo.tga"},                                // listed as it is
        {"ui/logo.gif", nullptr},                                      // has an extension: no guessing
        {"ui.dir/logo", nullptr},                                      // a dot before the last '/' is no extension
        {"missing", nullptr},
    };
    // For "ui/logo" the extensions are tried in a fixed order: .png is not listed, then .jpg is
    // found, although the manifest lists .tga first. A name that already has an extension is
    // looked up as it stands, so "ui/logo.gif" does not fall back to another format.
    for (const Case& c : cases) {
        const EngineDMNode* node = VQI_FindImageFile(c.name);
        if (!c.found) {
            EXPECT_EQ(node, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(node, nullptr) << c.name;
        EXPECT_STREQ(node->id, c.found) << c.name;
    }
    // Reset knows nothing of these two manifests, so the test clears them and releases their
    // databases itself.
    VQI_ClearManifests();
    EngineDataManager::ReleaseDatabaseByPath("res://manifest-a.xml");
    EngineDataManager::ReleaseDatabaseByPath("res://manifest-b.xml");
}

// Stands in for the platform's extension call: it answers the language question alone and gives
// null for any other. The mixed case lets the test see that the loader lowers it to "pt-br".
const char* AnswerLanguage(const char* name, const char*) {
    return strcmp(name, "GetLanguage") == 0 ? "PT-br" : nullptr;
}

TEST_F(ProgramConfigTest, VariantLocaleAutoAsksForTheLanguage) {
    WriteProg("<node id=\"APPLICATION\" locale=\"auto\"/>\n", "<node id=\"LINUX\" locale=\"auto\"/>");
    ASSERT_TRUE(VQI_LoadProgramConfig());
    EXPECT_STREQ(VQI_GetProgramConfig()->locale, "auto");  // no extension call installed

    Reset();
    EngineDataManager::SetExtensionCall(AnswerLanguage);
    WriteProg("<node id=\"APPLICATION\" locale=\"auto\"/>\n", "<node id=\"LINUX\" locale=\"auto\"/>");
    ASSERT_TRUE(VQI_LoadProgramConfig());
    // The call is installed for the whole process, so it is removed as soon as loading is done.
    EngineDataManager::SetExtensionCall(nullptr);
    EXPECT_STREQ(VQI_GetProgramConfig()->locale, "pt-br");
    // The pointers are compared, not the texts: the record borrows the configuration's text and
    // owns no copy. That is why VQI_ResetProgramConfig has to clear the record's pointer as well.
    EXPECT_EQ(VQI_GetConfiguredProgram()->locale, VQI_GetProgramConfig()->locale);

    // Shutdown frees the text; the record keeps no pointer to it.
    VQI_ResetProgramConfig();
    EXPECT_EQ(VQI_GetConfiguredProgram()->locale, nullptr);
}

TEST_F(ProgramConfigTest, BundledProgXmlLoadsForLinux) {
    // The configuration the game ships with.
    std::string bundled = std::string(VQ_SOURCE_DIR) + "/data/prog.xml";
    FILE* f = fopen(bundled.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    fclose(f);
    // Written once for both rounds, since Reset releases the parsed database but leaves the file
    // in place.
    Write("prog.xml", text);

    const int sizeClasses[] = {VQ_SIZE_CLASS_SMALL, VQ_SIZE_CLASS_LARGE};
    // The two classes choose different nodes of the shipped file, LINUX and LINUX/LARGE, and both
    // must give the same identity, the same settings and the same offered features.
    for (int sizeClass : sizeClasses) {
        Reset();
        VQI_GetDeviceInfo()->screen_size_class = sizeClass;
        ASSERT_TRUE(VQI_LoadProgramConfig()) << Joined();
        const vq_program_t* program = VQI_GetConfiguredProgram();
        EXPECT_STREQ(program->id, "kvorn");
        EXPECT_STREQ(program->title, "Kvorn");
        EXPECT_STREQ(program->developer_name, "Ostrel");
        EXPECT_TRUE(VQI_GetLoggingEnabled());
        EXPECT_TRUE(VQI_GetConsoleEnabled());
        EXPECT_FALSE(VQ_IsDeveloperModeEnabled()) << "a player's settings: developer mode comes from --developer";
        EXPECT_EQ(VQI_HasFeature("AUTOSCALE"), 1);
        EXPECT_STREQ(Variant(), sizeClass == VQ_SIZE_CLASS_LARGE ? "LINUX/LARGE" : "LINUX");
        // Only what the build offers.
        for (const char* present : {"STAGE_EDITOR", "ACHIEVEMENTS", "LEADERBOARDS", "MODS"})
            EXPECT_EQ(VQI_HasFeature(present), 1) << present << " in " << Variant();
    }
}

vq_program_t g_game;
int GameInit(void) { return 1; }
void GameFrame(float) {}
// The record a game would supply. It is zeroed on each call, so the id, title, version and
// reference size found in it later can only have come from the configuration.
vq_program_t* GameDescription(void) {
    memset(&g_game, 0, sizeof g_game);
    g_game.interface_version = VQ_INTERFACE_VERSION;
    g_game.windowed = 1;
    g_game.width = 1024;
    g_game.height = 768;
    g_game.Init = GameInit;
    g_game.Update = GameFrame;
    g_game.Draw = GameFrame;
    return &g_game;
}

TEST_F(ProgramConfigTest, StartUpOrderHandsTheGameTheBundledConfiguration) {
    // The calls pre-initialisation makes, in its order, on the shipped prog.xml.
    std::string bundled = std::string(VQ_SOURCE_DIR) + "/data/prog.xml";
    FILE* f = fopen(bundled.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::string text(1 << 16, '\0');
    text.resize(fread(&text[0], 1, text.size(), f));
    fclose(f);
    Write("prog.xml", text);
    MakeFolder("base");

    // Developer mode from the command line reaches the game's own record.
    VQI_SetStartArguments("--features TEST_EXTENSIONS --developer");
    ASSERT_TRUE(VQI_LoadProgramConfig()) << Joined();
    VQI_CheckProgramIdentity();
    EXPECT_STREQ(VQI_GetUserDirectoryName(), "Kvorn");
    EXPECT_STREQ(VQI_GetDeveloperDirectoryName(), "Ostrel");

    // The provider is set before VQI_LoadProgram, which makes its record the current program, and
    // removed once that record is complete.
    VQI_SetProgramDescriptionProvider(GameDescription);
    ASSERT_TRUE(VQI_LoadProgram());
    int selectedW = 0, selectedH = 0;
    // The selected size is the game's own 1024x768. The configuration's 1280x720 goes into the
    // separate reference fields and does not replace it.
    VQI_CompleteProgramRecord(&selectedW, &selectedH);
    VQI_SetProgramDescriptionProvider(nullptr);

    ASSERT_EQ(VQI_GetCurrentProgram(), &g_game);
    EXPECT_STREQ(g_game.id, "kvorn");
    EXPECT_STREQ(g_game.title, "Kvorn");
    EXPECT_STREQ(g_game.version, "0.1.0");
    EXPECT_EQ(g_game.reference_width, 1280);
    EXPECT_EQ(g_game.reference_height, 720);
    EXPECT_EQ(g_game.developer_mode, 1);
    // The whole argument text is handed on, including the switches the loader has already acted
    // on.
    EXPECT_STREQ(g_game.arguments, "--features TEST_EXTENSIONS --developer");
    EXPECT_EQ(selectedW, 1024);
    EXPECT_EQ(selectedH, 768);
    EXPECT_EQ(VQI_HasFeature("TEST_EXTENSIONS"), 1);

    VQI_MountPackages(VQI_GetProgramConfig()->packages, true);
    EXPECT_TRUE(VQ_FileSystem_SearchPathExists("res://base/"));
    // The configured record becomes the current program again, so that g_game is not left in use
    // after the test.
    VQI_SetCurrentProgram(VQI_GetConfiguredProgram());
}

}  // namespace
