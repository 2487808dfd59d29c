// VQ_CallExtension with a name and a parameter from the input, over fake resource tables, fake
// platform services and the unattended Linux host. Input: a name, a 0 byte, the parameter (no 0
// byte: no parameter). A first byte below 0x20 picks one of the known names instead, so the
// fuzzer reaches every handler's parsing.
#include "ResourceTablesTestSupport.h"

#include "core/EngineFlags.h"
#include "core/Events.h"
#include "core/Log.h"
#include "core/PlatformServices.h"
#include "core/ProgramDescription.h"
#include "core/Threading.h"
#include "core/runtime/EngineState.h"
#include "core/runtime/ExtensionCalls.h"
#include "core/runtime/ExtensionModule.h"
#include "core/runtime/ServiceTable.h"
#include "core/runtime/Startup.h"
#include "filesystem/FileSystemSetup.h"
#include "ios/Alerts.h"
#include "platform/HostPlatform.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <string>

namespace {

// The position of an entry is part of the input format: a first byte of 7 selects index 7,
// Renderer. Inserting or reordering names changes what existing inputs exercise.
const char* const kNames[] = {
    "Cache",
    "GameCenter",
    "SetLocalNotification",
    "RemoveAllLocalNotifications",
    "GameCustomDialogSend",
    "Twitter_IsAvailable",
    "Console_AddCommand",
    "Renderer",
    "ProgramInfo",
    "GetProductValue",
    "PlatformInfo",
    "GetDate",
    "GetTimeStamp",
    "Hacks",
    "UI",
    "RefreshMemUsageEstimates",
    "ListResourceUsage",
    "SetOverlayZoom",
    "GetOverlayZoom",
    "ShowPopup",
    "GetEnterButton",
    "FB_Login",
    "Facebook_Post",
    "Twitter_Post",
    "RequestRateApp",
    "OpenStoreWithAppId",
    "LogEvent",
    "GetDeviceUID",
    "GetLocale",
    "GetRegion",
    "OpenURL",
    "ComposeMail",
    "IPHONE_StartAccelerometer",
    "SetRenderFrameInterval",
    "Clipboard_SetText",
};

// Answers each request with 1 at once and ignores its arguments, so what gets exercised is the
// parsing in front of the service.
class Achievements : public AchievementImplementation {
public:
    const char* GetName() override { return "FuzzAchievements"; }
    int UnlockAchievement(int, const char*) override { return 1; }
    int SetAchievementProgress(int, const char*, float) override { return 1; }
    int CanShowAchievements() override { return 1; }
    int ShowAchievements(int) override { return 1; }
};

// Takes any schedule request without reading its strings or its time, and nothing is ever
// delivered from it.
class Notifications : public NotificationImplementation {
public:
    const char* GetName() override { return "FuzzNotifications"; }
    int RegisterForNotifications() override { return 1; }
    int CancelAllNotifications() override { return 1; }
    int ScheduleNotification(const char*, const char*, const char*, int) override { return 1; }
};

// Holds both fake services as members and hands out pointers to them. They live exactly as long as
// the module, so a receiver must not delete them or use them after the module is gone.
class Module : public ExtensionModule {
public:
    Achievements achievements;
    Notifications notifications;
    const char* GetName() override { return "Fuzz"; }
    bool Initialize(vq_api_t*) override { return true; }
    BaseImplementation* GetImplementation(int kind) override {
        if (kind == VQ_SERVICE_ACHIEVEMENTS) return &achievements;
        if (kind == VQ_SERVICE_NOTIFICATION) return &notifications;
        // Null says that this module does not provide the requested kind of service.
        return nullptr;
    }
};

FakeResourceTables* g_tables;
vq_program_t g_program;

// The registry keeps its modules until engine shutdown; the fuzzer's process ends without one.
void Stop() {
    // The service objects are members of the module, so the services are shut down while the
    // module still exists.
    VQI_ShutdownServiceImplementations();
    VQI_ShutdownExtensionModules();
}

// Builds the process-wide state once. The main thread, service table, engine state and mutexes
// come first, and the module is added before VQI_InitializeExtensions so that the initialization
// finds it.
void Start() {
    VQI_InitMainThread();
    VQI_InitServiceTable(nullptr);
    VQI_ResetEngineState();
    VQI_CreateEngineMutexes();
    VQI_SetVerbosity(0);
    VQI_SetConsoleEnabled(true);
    VQI_SetLoggingEnabled(false);
    VQI_GetConsole()->Start(nullptr);
    HP_SetUnattended(1);
    char folder[] = "/tmp/fuzz-extension-calls-XXXXXX";
    // mkdtemp writes the final name into the array and returns null on failure; in that case the
    // file system gets a path that is not expected to exist.
    VQFileSystem::Initialize(mkdtemp(folder) ? folder : "/nonexistent");
    VQI_SetFeatureText(VQ_FEATURES_PROGRAM, "GAME_CENTER,ACHIEVEMENTS,TEST_EXTENSIONS");
    VQI_AddExtensionModule(new Module(), nullptr);
    VQI_InitializeExtensions();
    atexit(Stop);
    // Zeroing the structure leaves the other host callbacks null; only extension calls have a
    // handler.
    vq_host_interface_t host = {};
    host.CallExtension = VQI_ExtensionHost;
    VQI_SetHostInterface(&host);
    strcpy(g_program.id, "fuzz");
    VQI_SetCurrentProgram(&g_program);
    g_tables = new FakeResourceTables();
    // Eight resources of each kind with spread-out sizes: bitmap widths double from 16 to 2048,
    // and the sounds get 0 to 7000, so one of them has the value zero.
    for (int i = 0; i < 8; i++) {
        vq_bitmap_view_t& b = g_tables->AddBitmap("gfx/" + std::to_string(i), 16 << i, 16);
        b.has_texture = 1;
        b.reloadable = 1;
        b.texture_width = 16 << i;
        b.texture_height = 16;
        g_tables->AddFont("font" + std::to_string(i), 64, 64).has_texture = 1;
        g_tables->AddSound("sound" + std::to_string(i), 1000u * (uint32_t)i);
    }
    g_tables->Install();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The comma expression runs Start while the static is initialized, so only the first input
    // pays for it. Later inputs meet whatever engine state the earlier ones left.
    static bool started = (Start(), true);
    (void)started;
    std::string input((const char*)data, size);
    std::string name;
    size_t zero = input.find('\0');
    // Traced example: the bytes 07 and "abc" choose Renderer; no 0 byte is left, so one is put in
    // front and the parameter becomes "abc". With 07, "a", 0, "b" the parameter is "b" and the "a"
    // is dropped. This form therefore passes a parameter in each case, possibly an empty one. A
    // leading 0 byte also lands here and picks the first name.
    if (!input.empty() && (unsigned char)input[0] < 0x20) {
        name = kNames[(unsigned char)input[0] % (sizeof kNames / sizeof kNames[0])];
        input.erase(0, 1);
        zero = input.find('\0');
        if (zero == std::string::npos) zero = 0, input.insert(0, 1, '\0');
    } else {
        // Without a 0 byte, zero is npos and substr takes the whole input as the name.
        name = input.substr(0, zero);
    }
    std::string parameter = zero == std::string::npos ? std::string() : input.substr(zero + 1);
    // "GetDate" alone passes null, while "GetDate" followed by a 0 byte passes an empty string. A
    // further 0 byte inside the parameter ends it early, because the call sees a C string.
    const char* answer = VQ_CallExtension(name.c_str(), zero == std::string::npos ? nullptr : parameter.c_str());
    // A null answer is allowed; any other must be a terminated string that is still readable after
    // the call.
    if (answer) (void)strlen(answer);
    // Dialog answers queue events that no frame delivers here.
    VQI_ClearEventQueues();
    return 0;
}
