// Timeline files from the input, through SetActiveTimeline, GetNextEventId over every event,
// GetKeyScreenForEvent, and StartEvent with the arrival on a stack of template screens "A" to
// "D" (the screen manager steps the transition out, loading in the frame).
//
// Input: the bytes of the timeline file.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "../../script/LuaTestSupport.h"
#include "../FrameworkTestSupport.h"
#include "core/EngineFlags.h"
#include "data/DataManager.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "framework/GameManager.h"
#include "framework/Profile.h"
#include "framework/ProfileManager.h"
#include "framework/Timeline.h"
#include "framework/TimelineTransition.h"
#include "script/LuaManager.h"
#include "ui/ScreenManager.h"
#include "ui/ScreenTemplate.h"

namespace {

const char kPath[] = "mem://fuzz-timeline.xml";
// Events whose transitions run per input: enough to reach every kind of element.
const int kStartedEvents = 6;

class SavingGame : public GameImplementation {
public:
    const char* GetName() override { return "Stage"; }
};

void Start() {
    static bool started = false;
    if (started) return;
    started = true;
    char folder[] = "/tmp/vqtimelinefuzz-XXXXXX";
    if (!mkdtemp(folder)) abort();
    fwtest::StartIn(folder);
    VQFileSystem::Initialize(VQ_SOURCE_DIR "/data");
    VQ_FileSystem_AddSearchPath("res://base/", 0);
    fwtest::StartIn(folder);
    atexit([] { fwtest::Finish(); });
    fwtest::StartManagers("NO_MULTITHREADED_SAVING,NO_MULTITHREADED_LOADING");
    VQI_SetVerbosity(3);  // the reports of broken input would fill the console
    luatest::WriteMemFile("mem://ui/plain.lua", "CreateComp (\"Rectangle\", \"Backdrop\");\n");
    luatest::WriteMemFile("mem://ui/plain-events.lua", "function OnLoad()\nend\n");
    ScreenManager::Init(1280, 720);
    TimelineTransition::Install();
    TimelineTransition::Get();
    Timeline::RegisterLuaFunctions();
    for (const char* name : {"A", "B", "C", "D"}) {
        ScreenTemplate* screen = new ScreenTemplate("mem://ui/plain.lua");
        screen->SetName(name);
        Screen::Preload(screen);
    }
    static SavingGame game;
    GameManager::RegisterGameImplementation(&game);
    ProfileManager::SetActiveProfile(ProfileManager::CreateProfileAtIndex(0));
    ProfileManager::GetActiveProfile()->SetValue("SCREENS", "first", "name", "B");
}

void RunOut() {
    TimelineTransition* transition = TimelineTransition::Get();
    for (int frame = 0; frame < 400 && ScreenManager::IsScreenPtrInStack(transition); ++frame)
        ScreenManager::Update(0.25f);
    // Every transition ends: durations are cut to a minute and delays likewise.
    if (ScreenManager::IsScreenPtrInStack(transition)) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Start();
    Timeline::Unload();
    luatest::WriteMemFile(kPath, std::string((const char*)data, size));
    if (!Timeline::SetActiveTimeline(kPath)) return 0;
    DMArray* events = Timeline::GetEvents();
    int count = events->GetNumberOfNodes();
    for (int i = 0; i < count && i < 4096; ++i) {
        const char* id = events->GetNodeByIndex(i)->id;
        Timeline::GetNextEventId(id);
        Timeline::GetKeyScreenForEvent(id);
    }
    for (int i = 0; i < count && i < kStartedEvents; ++i) {
        const char* id = events->GetNodeByIndex(i)->id;
        Timeline::StartEvent(id ? std::string(id).c_str() : nullptr, (i & 1) != 0, i % 4, (i & 2) != 0);
        RunOut();
        Timeline::EndCurrentEvent();
        RunOut();
    }
    return 0;
}
