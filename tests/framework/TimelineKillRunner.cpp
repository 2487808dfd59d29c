// The program the timeline's kill check runs: the game's start (profiles loaded, the saved event
// resumed) and then one timeline event after the other, each transition saving the resume point
// through the profile saver's thread, until it is killed. Frames run at about 60 a second.
//
//   timeline_kill_runner <user folder>
//
// Prints "resumed <event>" at the first arrival and "arrived <event>" at each later one.
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "../script/LuaTestSupport.h"
#include "FrameworkTestSupport.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "framework/GameManager.h"
#include "framework/ProfileManager.h"
#include "framework/Timeline.h"
#include "framework/TimelineTransition.h"
#include "ui/ScreenManager.h"
#include "ui/ScreenTemplate.h"

namespace {

const int kEvents = 10;

class SavingGame : public GameImplementation {
public:
    const char* GetName() override { return "Stage"; }
};

std::string TimelineText() {
    std::string text = "<?xml version=\"1.0\"?>\n<root><array id=\"timeline\">\n";
    for (int i = 0; i < kEvents; ++i) {
        text += "<node id=\"E" + std::to_string(i) + "\" screens=\"S" + std::to_string(i % 2) +
                "\" transition_duration=\"0.25\" />\n";
    }
    return text + "</array></root>\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: timeline_kill_runner <user folder>\n");
        return 2;
    }
    luatest::StartTestEngine();
    VQFileSystem::Initialize(VQ_SOURCE_DIR "/data");
    VQ_FileSystem_AddSearchPath("res://base/", 0);
    fwtest::StartIn(argv[1]);
    fwtest::StartManagers("");
    luatest::WriteMemFile("mem://ui/plain.lua", "CreateComp (\"Rectangle\", \"Backdrop\");\n");
    luatest::WriteMemFile("mem://ui/plain-events.lua", "function OnLoad()\nend\n");
    luatest::WriteMemFile("mem://kill-timeline.xml", TimelineText());
    ScreenManager::Init(1280, 720);
    TimelineTransition::Install();
    TimelineTransition* transition = TimelineTransition::Get();
    for (const char* name : {"S0", "S1"}) {
        ScreenTemplate* screen = new ScreenTemplate("mem://ui/plain.lua");
        screen->SetName(name);
        Screen::Preload(screen);
    }
    static SavingGame game;
    GameManager::RegisterGameImplementation(&game);
    GameManager::LoadGameImplementation("Stage");
    if (!Timeline::SetActiveTimeline("mem://kill-timeline.xml")) return 1;
    Timeline::ResumeSavedEvent();
    std::string current;
    for (;;) {
        ScreenManager::Update(1.0f / 60);
        const char* now = Timeline::GetCurrentEvent();
        if (now && current != now) {
            printf("%s %s\n", current.empty() ? "resumed" : "arrived", now);
            fflush(stdout);
            current = now;
        }
        if (!current.empty() && !ScreenManager::IsScreenPtrInStack(transition)) Timeline::EndCurrentEvent();
        usleep(16000);
    }
}
