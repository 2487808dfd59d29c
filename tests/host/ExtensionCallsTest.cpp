// VQ_CallExtension through the whole chain: Game Center, notifications and modules, the Linux
// host's table, the test answers and the engine's own names.
#include "core/CoreServices.h"
#include "core/EngineFlags.h"
#include "core/Events.h"
#include "core/Log.h"
#include "core/PlatformServices.h"
#include "core/ProgramConfig.h"
#include "core/Threading.h"
#include "core/runtime/EngineState.h"
#include "core/runtime/ExtensionCalls.h"
#include "core/runtime/ExtensionModule.h"
#include "core/runtime/ServiceTable.h"
#include "core/runtime/Startup.h"
#include "filesystem/FileSystemSetup.h"
#include "ios/Alerts.h"
#include "platform/HostPlatform.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Records what the fakes and the motion handler were called with. It is global because the handler
// is a lambda without captures, and SetUp replaces it so that nothing carries over.
struct Seen {
    std::vector<std::string> unlocked;
    std::vector<float> progress;
    std::vector<int> delays;
    std::vector<std::string> notification_ids;
    // -1 means that the handler was not called; the table expects rates from 1 to 400.
    int motion_rate = -1;
} g_seen;

// Answers 1 to every request and records the unlocked ids and the percentages, so a test can tell
// a call that arrived from one that was dropped on the way.
class FakeAchievements : public AchievementImplementation {
public:
    const char* GetName() override { return "FakeAchievements"; }
    int UnlockAchievement(int, const char* id) override { return g_seen.unlocked.push_back(id), 1; }
    int SetAchievementProgress(int, const char*, float percent) override {
        return g_seen.progress.push_back(percent), 1;
    }
    int CanShowAchievements() override { return 1; }
    int ShowAchievements(int) override { return 1; }
};

// Id and delay are recorded in the same call, so equal positions in the two lists belong to one
// notification.
class FakeNotifications : public NotificationImplementation {
public:
    const char* GetName() override { return "FakeNotifications"; }
    int RegisterForNotifications() override { return 1; }
    int CancelAllNotifications() override { return 1; }
    int ScheduleNotification(const char* id, const char*, const char*, int delay) override {
        g_seen.notification_ids.push_back(id);
        g_seen.delays.push_back(delay);
        return 1;
    }
};

// Offers achievements and notifications and answers one extension name itself. It has no
// leaderboards, which is why the table expects no answer to SubmitScore even with Game Center on.
class FakeModule : public ExtensionModule {
public:
    // The implementations are members and die with the module, so they must be shut down before
    // it, as TearDown does.
    FakeAchievements achievements;
    FakeNotifications notifications;
    const char* GetName() override { return "Fake"; }
    bool Initialize(vq_api_t*) override { return true; }
    BaseImplementation* GetImplementation(int kind) override {
        if (kind == VQ_SERVICE_ACHIEVEMENTS) return &achievements;
        if (kind == VQ_SERVICE_NOTIFICATION) return &notifications;
        return nullptr;
    }
    // Null passes the name on: with this module registered, GameCenter and SetLocalNotification
    // still reach their own handlers.
    const char* CallExtension(const char* name, const char*) override {
        return strcmp(name, "FakeModuleCall") == 0 ? "module answer" : nullptr;
    }
};

// Gives each test a reset engine with a program named "probe", the host's extension table and no
// features set. AnswersTable also calls TearDown and SetUp itself between its rows, so the two
// must stay an exact pair that can run many times in one process.
class ExtensionCalls : public ::testing::Test {
protected:
    void SetUp() override {
        VQI_InitMainThread();
        VQI_InitServiceTable(nullptr);
        VQI_ResetEngineState();
        VQI_CreateEngineMutexes();
        // Popups are answered at verbosity 0; the table shows that at 2 the same call gives null.
        VQI_SetVerbosity(0);
        VQI_SetConsoleEnabled(true);
        VQI_SetLoggingEnabled(false);
        VQI_GetConsole()->Start(nullptr);
        VQI_ResetExtensionCalls();
        // Clears the feature texts, so a feature set by an earlier test cannot switch on answers
        // here.
        for (int which = 0; which < 3; which++) VQI_SetFeatureText(which, nullptr);
        VQI_SetDeveloperMode(false);
        // Keeps OpenURL and message boxes from opening anything on the machine that runs the
        // tests.
        HP_SetUnattended(1);
        vq_host_interface_t host = {};
        // Only this entry of the host interface is filled in; the others stay zero.
        host.CallExtension = VQI_ExtensionHost;
        VQI_SetHostInterface(&host);
        memset(&program_, 0, sizeof program_);
        strcpy(program_.id, "probe");
        // The engine is given the address of a member of the fixture, so TearDown has to replace
        // it before the fixture goes away. The test answers also depend on this program: with the
        // configured one current they give null.
        VQI_SetCurrentProgram(&program_);
        VQI_GetDeviceInfo()->platform_kind = 3;
        VQI_SetMotionHandler([](int rate) { g_seen.motion_rate = rate; });
        g_seen = Seen();
        // Copied into a string because the setenv below may invalidate the pointer that getenv
        // returned.
        lang_ = getenv("LANG") ? getenv("LANG") : "";
        // These three variables take precedence over LANG when the message language is chosen, so
        // LANG=C would have no effect while one of them is set.
        unsetenv("LANGUAGE");
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
        setenv("LANG", "C", 1);
    }
    // Implementations go before modules, because FakeModule holds its implementations as members
    // and they would otherwise be used after their owner is gone.
    void TearDown() override {
        VQI_ShutdownServiceImplementations();
        VQI_ShutdownExtensionModules();
        for (int which = 0; which < 3; which++) VQI_SetFeatureText(which, nullptr);
        VQI_SetVerbosity(0);
        VQI_SetHostInterface(nullptr);
        VQI_SetMotionHandler(nullptr);
        // Puts the configured program back, as program_ ends with the fixture.
        VQI_SetCurrentProgram(VQI_GetConfiguredProgram());
        VQI_ClearEventQueues();
        HP_SetUnattended(0);
        setenv("LANG", lang_.c_str(), 1);
        VQI_GetConsole()->Stop();
    }

    // Registers the fake module and lets the registry choose its implementations.
    static void RegisterFakes() {
        VQI_SetFeatureText(VQ_FEATURES_VARIANT, "ACHIEVEMENTS");
        VQI_AddExtensionModule(new FakeModule(), nullptr);
        VQI_InitializeExtensions();
    }

    // Counts the lines in the console history, under the console's lock. Comparing the number
    // before and after a call shows whether the call logged anything.
    static int HistoryCount() {
        VQConsole* console = VQI_GetConsole();
        console->Lock();
        int count = console->HistoryCount();
        console->Unlock();
        return count;
    }
    // Gives the number of history lines that contain the text, not the number of occurrences: a
    // line with the text twice counts once. The lock is held over the whole loop because the line
    // pointers belong to the console.
    static int Count(const std::string& text) {
        int found = 0;
        VQConsole* console = VQI_GetConsole();
        console->Lock();
        for (int i = 0; i < console->HistoryCount(); i++) {
            const ConsoleLine* line = console->HistoryLine(i);
            // The comparison adds 0 or 1, and a missing line or a line without text adds 0.
            found += line && line->text && std::string(line->text).find(text) != std::string::npos;
        }
        console->Unlock();
        return found;
    }

    vq_program_t program_;
    std::string lang_;
};

// One call and its expected result. arrange runs on the fresh engine before the call and check
// after it; an empty check means that the answer alone decides. The strings are plain pointers, so
// whatever they point to must outlive the loop over the rows.
struct Row {
    const char* what;
    std::function<void()> arrange;
    const char* name;
    const char* parameter;
    const char* answer;  // null: no answer; "^...": a pattern
    std::function<bool()> check;
};

// Null clears the program or command line text, but a null variant leaves that text as it is. So
// the ACHIEVEMENTS variant set by RegisterFakes survives a later call of this function.
void Features(const char* program, const char* commandLine, const char* variant = nullptr) {
    VQI_SetFeatureText(VQ_FEATURES_PROGRAM, program);
    VQI_SetFeatureText(VQ_FEATURES_COMMAND_LINE, commandLine);
    if (variant) VQI_SetFeatureText(VQ_FEATURES_VARIANT, variant);
}

// Each row makes one call through VQ_CallExtension and compares the answer, then looks at side
// effects such as log lines or recorded values. Null and an empty string are different results:
// null means that nobody answered, while the language row expects an answer that is empty.
TEST_F(ExtensionCalls, AnswersTable) {
    auto nothing = [] {};
    // Game Center needs both an implementation and the GAME_CENTER feature; two rows below leave
    // out one of them each and expect null.
    auto gameCenter = [] {
        RegisterFakes();
        VQI_SetFeatureText(VQ_FEATURES_PROGRAM, "GAME_CENTER");
    };
    // Longer than the 512 characters at which a popup set is refused. Both strings are named
    // variables because the row keeps only a pointer to the text.
    std::string longSet(600, 'K');
    std::string longSetParameter = longSet + ",message";
    // Some rows pin down defaults and limits. Features are joined in the order program, variant,
    // command line, so X, V and A give "X,V,A". A notification without a delay gets 5. The
    // accelerometer rate is held between 1 and 400, so 0 becomes 1 and 1000 becomes 400, and no
    // parameter gives 100. Achievement progress without a percentage is refused before it reaches
    // the implementation.
    const Row rows[] = {
        {"features: command line only", [] { Features(nullptr, "A"); }, "ProgramInfo", "Features", "A", nullptr},
        {"features: program and command line", [] { Features("X", "A"); }, "ProgramInfo", "Features", "X,A", nullptr},
        {"features: all three in order", [] { Features("X", "A", "V"); }, "ProgramInfo", "Features", "X,V,A", nullptr},
        {"program id", nothing, "ProgramInfo", "ProgramId", "probe", nullptr},
        {"pointer released", nothing, "ClipCursor", "0", "OK", nullptr},
        {"popup below the verbosity", [] { VQI_SetVerbosity(2); }, "ShowPopup", "OK_CANCEL,Retry?", nullptr, nullptr},
        {"popup at verbosity 0", nothing, "ShowPopup", "OK_CANCEL,Retry?", "CONTINUE", nullptr},
        {"popup set too short", nothing, "ShowPopup", "X,hello", nullptr, nullptr},
        {"popup set of 512+", nothing, "ShowPopup", longSetParameter.c_str(), nullptr, nullptr},
        {"popup without comma", nothing, "ShowPopup", "OK_CANCEL", nullptr, nullptr},
        {"popup without parameter", nothing, "ShowPopup", nullptr, nullptr, nullptr},
        {"progress without percent", gameCenter, "GameCenter", "SetAchievementProgress,ach1", nullptr,
         [] { return g_seen.progress.empty(); }},
        {"progress with percent", gameCenter, "GameCenter", "SetAchievementProgress,ach1,50", "OK",
         [] { return g_seen.progress == std::vector<float>{50.0f}; }},
        {"unlock", gameCenter, "GameCenter", "UnlockAchievement,first", "OK",
         [] { return g_seen.unlocked == std::vector<std::string>{"first"}; }},
        {"game center available", gameCenter, "GameCenter", "IsAvailable", "YES", nullptr},
        {"leaderboards missing", gameCenter, "GameCenter", "SubmitScore,best,10", nullptr, nullptr},
        {"game center without the feature", [] { RegisterFakes(); }, "GameCenter", "IsAvailable", nullptr, nullptr},
        {"game center without implementations", [] { Features("GAME_CENTER", nullptr); }, "GameCenter", "IsAvailable",
         nullptr, nullptr},
        {"notification, delay missing", [] { RegisterFakes(); }, "SetLocalNotification", "id;text;action", nullptr,
         [] { return g_seen.delays == std::vector<int>{5} && g_seen.notification_ids[0] == "id"; }},
        {"notification with delay", [] { RegisterFakes(); }, "SetLocalNotification", "n2;t;a;60", nullptr,
         [] { return g_seen.delays == std::vector<int>{60}; }},
        {"module answers", [] { RegisterFakes(); }, "FakeModuleCall", nullptr, "module answer", nullptr},
        {"accelerometer low", nothing, "IOS_StartAccelerometer", "0", nullptr, [] { return g_seen.motion_rate == 1; }},
        {"accelerometer high", nothing, "IPHONE_StartAccelerometer", "1000", nullptr,
         [] { return g_seen.motion_rate == 400; }},
        {"accelerometer default", nothing, "IOS_StartAccelerometer", nullptr, nullptr,
         [] { return g_seen.motion_rate == 100; }},
        {"open url without parameter", nothing, "OpenURL", nullptr, nullptr, nullptr},
        {"open mail link", nothing, "OpenURL", "mailto:a@b", "OK", nullptr},
        {"platform id", nothing, "PlatformInfo", "PlatformId", "LINUX", nullptr},
        {"size class", nothing, "PlatformInfo", "ScreenSizeId", "SMALL", nullptr},
        {"renderer before the renderer", nothing, "Renderer", "MaximumTextureSize", nullptr,
         [] { return Count("Renderer") == 0; }},
        {"date", nothing, "GetDate", nullptr, "^\\d{4}-\\d\\d-\\d\\d$", nullptr},
        {"time stamp", nothing, "GetTimeStamp", nullptr, "^\\d{4}-\\d\\d-\\d\\d:\\d\\d-\\d\\d$", nullptr},
        {"locale under LANG=C", nothing, "GetLocale", nullptr, "??_??", nullptr},
        {"region under LANG=C", nothing, "GetRegion", nullptr, "??", nullptr},
        {"language under LANG=C", nothing, "GetLanguage", nullptr, "", nullptr},
        {"twitter with TEST_EXTENSIONS", [] { Features("TEST_EXTENSIONS", nullptr); }, "Twitter_IsAvailable", nullptr,
         "YES", nullptr},
        {"twitter without", nothing, "Twitter_IsAvailable", nullptr, nullptr, nullptr},
        {"facebook in developer mode", [] { VQI_SetDeveloperMode(true); }, "Facebook_IsAvailable", nullptr, "YES",
         [] { return VQI_SetDeveloperMode(false), true; }},
        {"test answers need a loaded program",
         [] {
             // The feature alone is not enough: with the configured program back in place of
             // "probe", the same call as in the Twitter row above gives null.
             Features("TEST_EXTENSIONS", nullptr);
             VQI_SetCurrentProgram(VQI_GetConfiguredProgram());
         },
         "Twitter_IsAvailable", nullptr, nullptr, nullptr},
        {"enter button", nothing, "GetEnterButton", nullptr, "GAMEPAD_0_BUTTON_A", nullptr},
        {"everyplay", nothing, "EVERYPLAY_IsAvailable", nullptr, "NO", nullptr},
        {"device id", nothing, "IPHONE_GetDeviceUID", nullptr, "0000",
         [] { return Count("Reading UDID has been removed") == 1; }},
        {"rate request logs", nothing, "RequestRateApp", nullptr, nullptr, [] { return Count("Rate request") == 1; }},
        {"store link", nothing, "OpenStoreWithAppId", "123", nullptr,
         [] { return Count("Add VQ_IOS_STOREKIT flag") == 1; }},
        {"mail composer", nothing, "IPHONE_ComposeMailSupported", nullptr, nullptr, nullptr},
        {"keyboard via UI", nothing, "UI", "BeginKeyboardInput", nullptr, [] { return Count("Unimplemented.") == 1; }},
        {"overlay zoom", nothing, "GetOverlayZoom", nullptr, "1", nullptr},
        {"allow all resolutions", nothing, "Hacks", "AllowAllResolutions", nullptr,
         [] { return VQI_GetEngineState()->allow_all_resolutions; }},
        {"desktop width", [] { VQI_GetEngineState()->desktop_width = 1920; }, "PlatformInfo", "DesktopWidth", "1920",
         [] { return Count("'DesktopWidth' is deprecated") == 1; }},
        {"removed field", nothing, "PlatformInfo", "OSMajor", nullptr,
         [] { return Count("PlatformInfo.OSMajor is removed.") == 1; }},
        {"unknown parameter", nothing, "PlatformInfo", "NoSuchField", nullptr, nullptr},
        {"switch path", nothing, "SwitchUserDataPath", "x", nullptr, nullptr},
        {"cache other", nothing, "Cache", "Other", nullptr, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The first row uses the SetUp that the test framework ran, and the last row is cleaned up
        // by the framework's TearDown.
        if (&row != rows) {  // every row on a fresh engine
            TearDown();
            SetUp();
        }
        row.arrange();
        const char* answer = VQ_CallExtension(row.name, row.parameter);
        // Null in the row means that no answer is expected, so it must be handled before the first
        // character of row.answer is read.
        if (!row.answer) {
            EXPECT_EQ(answer, nullptr) << answer;
        } else if (row.answer[0] == '^') {
            // Has to stop the test on null, since the pattern match below would read through the
            // pointer. The whole answer must match, not just a part of it.
            ASSERT_NE(answer, nullptr);
            EXPECT_TRUE(std::regex_match(answer, std::regex(row.answer))) << answer;
        } else {
            EXPECT_STREQ(answer, row.answer);
        }
        // Runs after the answer was compared; the Facebook row also uses it to turn developer mode
        // off again.
        if (row.check) {
            EXPECT_TRUE(row.check());
        }
    }
}

// Programs may probe for names that do not exist, so a miss has to stay silent: the history count
// must be the same after an unknown, a null and an empty name.
TEST_F(ExtensionCalls, UnknownAndNullNamesAnswerNullAndLogNothing) {
    int before = HistoryCount();
    EXPECT_EQ(VQ_CallExtension("NoSuchExtension", "x"), nullptr);
    EXPECT_EQ(VQ_CallExtension(nullptr, "x"), nullptr);
    EXPECT_EQ(VQ_CallExtension("", nullptr), nullptr);
    EXPECT_EQ(HistoryCount(), before);
    // The std::string on the right makes this compare the text and not two addresses.
    EXPECT_EQ(vq->CallExtension("PlatformInfo", "PlatformId"), std::string("LINUX")) << "the service slot";
}

// The call itself answers null. The result comes later as an app message event with the text
// SEND_OK, which the program sees once the events are dispatched.
TEST_F(ExtensionCalls, CustomDialogsAreNumberedFromTwoAndAnswerSendOk) {
    Features("TEST_EXTENSIONS", nullptr);
    // The fields are data name, data detail, message and image, split at semicolons. The image is
    // empty here.
    EXPECT_EQ(VQ_CallExtension("GameCustomDialogSend", "data;detail;Hello;"), nullptr);
    // The console keeps a report's lines one by one.
    EXPECT_EQ(Count("[POPUP] Game Alert #2"), 1);
    EXPECT_EQ(Count("User message: 'Hello'"), 1);
    EXPECT_EQ(Count("Data name: 'data'"), 1);
    EXPECT_EQ(Count("Data detail: 'detail'"), 1);
    VQ_CallExtension("GameCustomDialogSend", "a;b;c;d");
    EXPECT_EQ(Count("Game Alert #3"), 1);
    // Static, because OnEvent takes a lambda without captures and could not reach an ordinary
    // local. It is cleared since a static keeps its content when the test is repeated in one
    // process.
    static std::vector<std::string> texts;
    texts.clear();
    program_.OnEvent = [](const vq_event_t* event) {
        if (event->type == VQ_EVENT_APP_MESSAGE) texts.push_back((const char*)VQ_EventGetPointer(event, 8));
        return 0;
    };
    VQI_SetEngineRunning(true);
    VQI_DispatchEvents();
    VQI_SetEngineRunning(false);
    // Two dialogs were sent before the dispatch, so two answers must have waited in the queue.
    EXPECT_EQ(texts, (std::vector<std::string>{"SEND_OK", "SEND_OK"}));
}

// The two files lie on either side of the limit: 162816 bytes pass and 162817 are refused.
TEST_F(ExtensionCalls, CustomDialogRefusesLargeImages) {
    char folder[] = "/tmp/extension-calls-XXXXXX";
    ASSERT_TRUE(mkdtemp(folder));
    std::string big = std::string(folder) + "/big.png", small = std::string(folder) + "/small.png";
    FILE* f = fopen(big.c_str(), "wb");
    // The content is no real PNG, as only the size of the file matters to this test.
    std::vector<char> bytes(162817, 'x');
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    f = fopen(small.c_str(), "wb");
    fwrite(bytes.data(), 1, 162816, f);
    fclose(f);
    VQFileSystem::Initialize(folder);
    Features("TEST_EXTENSIONS", nullptr);
    VQ_CallExtension("GameCustomDialogSend", "d;e;m;res://big.png");
    VQ_CallExtension("GameCustomDialogSend", "d;e;m;res://small.png");
    EXPECT_EQ(Count("[POPUP] Game Alert #"), 3) << "one report for the size, one per dialog";
    EXPECT_EQ(Count("File 'res://big.png' is too large! It can be max 160KB."), 1);
    // Counting the message without a file name proves that the small file was not reported.
    EXPECT_EQ(Count("is too large!"), 1);
    VQFileSystem::Shutdown();
    unlink(big.c_str());
    unlink(small.c_str());
    rmdir(folder);
}

// The mods folder and the modding guide are shown and opened by their host paths.
TEST_F(ExtensionCalls, NativePathsOfFolderSchemes) {
    char folder[] = "/tmp/extension-paths-XXXXXX";
    ASSERT_TRUE(mkdtemp(folder));
    const std::string root = folder;
    VQFileSystem::Initialize((root + "/data").c_str());
    vq_folder_roots_t roots;
    roots.res = (root + "/data").c_str();
    roots.user = (root + "/user").c_str();
    roots.cache = (root + "/cache").c_str();
    roots.logs = (root + "/logs").c_str();
    ASSERT_EQ(VQFileSystem::InitializeUserPaths(&roots), 1);
    struct Case {
        const char* path;
        const char* host;  // null: no answer
    } cases[] = {
        {"docs://Kvorn Mods", "/user/documents/Kvorn Mods"},
        {"res://docs/modding.md", "/data/docs/modding.md"},
        {"logs://kvorn.log", "/logs/kvorn.log"},
        {"docs://../escape", nullptr},
        {"https://example.org/guide", nullptr},
        {"Kvorn Mods", nullptr},
        {nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // Calls the host's table directly and not through VQ_CallExtension, so no other part of
        // the chain can give the answer.
        const char* answer = VQI_ExtensionHost("GetNativeOSPath", c.path);
        if (!c.host) {
            EXPECT_EQ(answer, nullptr) << (c.path ? c.path : "(null)");
        } else {
            ASSERT_NE(answer, nullptr) << c.path;
            EXPECT_EQ(answer, root + c.host) << c.path;
        }
    }
    // An unattended run only logs the folder it would open.
    HP_SetUnattended(1);
    EXPECT_STREQ(VQI_ExtensionHost("OpenURL", (root + "/user/documents").c_str()), "OK");
    EXPECT_EQ(Count("Unattended run: not opening URL '" + root + "/user/documents'."), 1);
    VQFileSystem::Shutdown();
    EXPECT_EQ(system(("rm -rf '" + root + "'").c_str()), 0);
}

// Fields count from 0 and may be empty: in "a,b,,d" field 1 is "b" and field 2 is "". An index
// past the end, a null text and a null separator also read as empty, and a separator may be longer
// than one character.
TEST_F(ExtensionCalls, ParameterFieldsAndBadInput) {
    EXPECT_STREQ(VQI_GetParameterField("a,b,,d", ",", 1).Get(), "b");
    EXPECT_STREQ(VQI_GetParameterField("a,b,,d", ",", 2).Get(), "");
    EXPECT_STREQ(VQI_GetParameterField("a,b,,d", ",", 4).Get(), "");
    EXPECT_STREQ(VQI_GetParameterField(nullptr, ",", 0).Get(), "");
    EXPECT_STREQ(VQI_GetParameterField("a", nullptr, 0).Get(), "");
    EXPECT_STREQ(VQI_GetParameterField("a::b", "::", 1).Get(), "b");
    // Field 1 is 2048 characters long here, one more than the longest field that can be read. Such
    // a field is not cut short but reads as empty.
    std::string longField = "x," + std::string(2048, 'y');
    EXPECT_STREQ(VQI_GetParameterField(longField.c_str(), ",", 1).Get(), "") << "2048 characters read as empty";
    // Without its last character the field has 2047 characters and is returned whole.
    longField.pop_back();
    EXPECT_EQ(VQI_GetParameterField(longField.c_str(), ",", 1).Length(), 2047);
    // "a;" has two fields, the second one empty. This function tells an empty field from a missing
    // one, which the text from VQI_GetParameterField cannot, as it is "" for both.
    EXPECT_TRUE(VQI_HasParameterField("a;", ";", 1));
    EXPECT_FALSE(VQI_HasParameterField("a;", ";", 2));
    EXPECT_STREQ(VQI_FormatFloat(1.5f).Get(), "1.5");

    // A 1 MiB parameter, with and without separators, to every kind of name.
    RegisterFakes();
    // TEST_EXTENSIONS adds the test answers to the names that handle the long parameters. The
    // variant set by RegisterFakes stays.
    Features("GAME_CENTER,TEST_EXTENSIONS", nullptr);
    std::string huge(1 << 20, 'z');
    // A real Game Center command, so the oversized fields get as far as the code that reads the id
    // and the percentage.
    std::string fields = "SetAchievementProgress," + huge + "," + huge;
    const char* names[] = {"GameCenter",     "SetLocalNotification", "ShowPopup",    "OpenURL",
                           "SetOverlayZoom", "GetProductValue",      "Twitter_Post", "GameCustomDialogSend",
                           "LogEvent",       "Console_AddCommand"};
    // The answers are ignored; what counts is that every handler survives both parameters.
    for (const char* name : names) {
        VQ_CallExtension(name, huge.c_str());
        VQ_CallExtension(name, fields.c_str());
    }
    // Exactly one value is recorded. The parameter without separators is no known command, and in
    // the other one the percentage field exists, so the call goes through, but it reads as empty
    // and gives 0.
    EXPECT_EQ(g_seen.progress, std::vector<float>{0.0f}) << "a field of 2048 characters or more reads as empty";
}

// A caller may hold on to an answer while another thread asks for the same thing, so the two must
// not share a buffer.
TEST_F(ExtensionCalls, AnswersAreKeptPerThread) {
    const char* names[][2] = {
        {"GetDate", nullptr}, {"ProgramInfo", "Features"}, {"GetRegion", nullptr}, {"GetOverlayZoom", nullptr}};
    // Gives the Features call something to answer, as a null would end the test.
    Features("X", "A");
    for (const auto& call : names) {
        const char* mine = VQ_CallExtension(call[0], call[1]);
        const char* theirs = nullptr;
        std::thread other([&] { theirs = VQ_CallExtension(call[0], call[1]); });
        other.join();
        ASSERT_NE(mine, nullptr) << call[0];
        // Only the addresses are compared. The other thread has ended by now, so the text behind
        // its pointer must not be read.
        EXPECT_NE(mine, theirs) << call[0] << ": one buffer shared by two threads";
    }
}

// Setting and getting go through the core services and need a working display, so the test is
// skipped where neither X11 nor Wayland is announced.
TEST_F(ExtensionCalls, ClipboardRoundTripThroughTheCoreServices) {
    if (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "needs a display (xvfb-run)";
    EXPECT_EQ(VQ_GetClipboardText(), nullptr) << "no video yet: no clipboard";
    ASSERT_TRUE(HP_InitVideo()) << HP_GetLastError();
    EXPECT_STREQ(VQ_SetClipboardText("copied text"), "OK");
    EXPECT_STREQ(VQ_GetClipboardText(), "copied text");
    // Starts as a text and not as null, so the null expected below can only come from the call.
    const char* offThread = "unset";
    std::thread other([&] { offThread = VQ_GetClipboardText(); });
    other.join();
    EXPECT_EQ(offThread, nullptr) << "the clipboard belongs to the main thread";
    HP_ShutdownVideo();
}

// While the zoom is locked a request is stored but the zoom in use stays at 1. Once unlocked, a
// new request takes effect at once.
TEST_F(ExtensionCalls, OverlayZoomRequestIsKeptWhileLocked) {
    VQI_GetEngineState()->autoscale.zoom_locked = true;
    VQ_CallExtension("SetOverlayZoom", "2");
    EXPECT_STREQ(VQ_CallExtension("GetOverlayZoom", nullptr), "1");
    EXPECT_EQ(VQI_GetRequestedOverlayZoom(), 2.0f);
    VQI_GetEngineState()->autoscale.zoom_locked = false;
    VQ_CallExtension("SetOverlayZoom", "1.5");
    EXPECT_STREQ(VQ_CallExtension("GetOverlayZoom", nullptr), "1.5");
    // The zoom was 1.5 before, so the 1 read back shows that a value that is no number resets the
    // zoom and is not just ignored.
    VQ_CallExtension("SetOverlayZoom", "nan");
    EXPECT_STREQ(VQ_CallExtension("GetOverlayZoom", nullptr), "1");
    VQ_CallExtension("SetOverlayZoom", nullptr);
    EXPECT_STREQ(VQ_CallExtension("GetOverlayZoom", nullptr), "1");
}

// A developer at the display answers in a message box; the host says when nobody is there.
TEST_F(ExtensionCalls, PopupQuestionsGoToAPersonOnlyInDeveloperModeOnTheMainThread) {
    // Counts how often the handler was asked. It is static because the handler is a lambda without
    // captures, and it is set to 0 so that the test can be repeated.
    static int asked;
    asked = 0;
    // Plays a person who answers 3, read as TRY_AGAIN, to the question with button code 4. For
    // other codes it returns 0, which means that nobody answered and leads to CONTINUE.
    VQI_SetPopupQuestionHandler([](int buttons, const char*) { return asked++, buttons == 4 ? 3 : 0; });
    EXPECT_STREQ(VQ_CallExtension("ShowPopup", "CANCEL_TRY_CONTINUE,Load failed"), "CONTINUE");
    EXPECT_EQ(asked, 0) << "not in developer mode";
    VQI_SetDeveloperMode(true);
    EXPECT_STREQ(VQ_CallExtension("ShowPopup", "CANCEL_TRY_CONTINUE,Answered question"), "TRY_AGAIN");
    EXPECT_STREQ(VQ_CallExtension("ShowPopup", "OK,Nobody there"), "CONTINUE") << "handler answered 0";
    // Each message reaches the log once, whether a person answered it or not.
    EXPECT_EQ(Count("[POPUP] Answered question"), 1);
    EXPECT_EQ(Count("[POPUP] Nobody there"), 1);
    // Off the main thread the question gets CONTINUE without the handler being called, so asked
    // stays at the 2 from the calls above.
    const char* offThread = nullptr;
    std::thread other([&] { offThread = VQ_CallExtension("ShowPopup", "CANCEL_TRY_CONTINUE,Loader"); });
    other.join();
    EXPECT_STREQ(offThread, "CONTINUE");
    EXPECT_EQ(asked, 2);
    VQI_SetDeveloperMode(false);
    VQI_SetPopupQuestionHandler(nullptr);
    // Asks the host's own handler directly. SetUp made the run unattended, so it must return 0,
    // the value for nobody there.
    EXPECT_EQ(VQI_AskPopupQuestion_Host(2, "unattended"), 0) << "the host asks nobody on an unattended run";
}

}  // namespace
