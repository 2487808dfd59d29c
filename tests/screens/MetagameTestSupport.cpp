/*
 * Routes the game's outward calls into recorders that append one text line each to a shared list,
 * and builds and takes down the fixture the screen tests run on. SetUp makes the data folder,
 * fills it and loads roles and rules before it connects the recorders; a test then drives a screen
 * and reads the list back by whole line or by prefix. TearDown disconnects the recorders, resets
 * global state and ends with mtest::Finish.
 */
#include "MetagameTestSupport.h"

#include <stdio.h>

#include "../missions/MissionsTestSupport.h"
#include "actors/CombatServices.h"
#include "core/EngineFlags.h"
#include "framework/FrameworkScreens.h"
#include "data/DataManager.h"
#include "missions/MetaText.h"
#include "missions/MissionLogic.h"
#include "missions/ProgressionModule.h"
#include "player/RoleList.h"
#include "screens/MetagameServices.h"
#include "screens/TutorialManager.h"
#include "ui/components/UIComp.h"

namespace metatest {

// One list for the whole process, because the recorders are free functions with no fixture to
// write to. It outlives a test, so SetUp empties it.
std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
}

int Count(const std::string& line) {
    int n = 0;
    for (const std::string& l : Lines()) n += l == line;
    return n;
}

std::vector<std::string> With(const std::string& prefix) {
    std::vector<std::string> out;
    // A line shorter than the prefix compares as unequal and is skipped; an empty prefix returns
    // the whole list.
    for (const std::string& l : Lines())
        if (l.compare(0, prefix.size(), prefix) == 0) out.push_back(l);
    return out;
}

namespace {
void Record(const char* line) { Lines().push_back(line); }
void Popup(const char* title, const char* text) { Lines().push_back(std::string("Popup ") + title + " | " + text); }
// The null is the answer the caller gets: a mission start behind the partner gate takes it as no
// permission and does not go ahead.
const char* Extension(const char* name, const char* parameter) {
    Lines().push_back(std::string("Extension ") + name + " " + parameter);
    return nullptr;
}
// The float is dropped, so a recorded line can't tell two values of the same event apart.
void Analytics(const char* event, float) { Lines().push_back(std::string("Analytics ") + event); }
void Sound(const char* name) { Lines().push_back(std::string("Sound ") + name); }
void Achievement(const char* id) { Lines().push_back(std::string("Achievement ") + id); }
}  // namespace

}  // namespace metatest

KvornMetaState& MetagameTest::ProgressionModule_Meta() { return ProgressionModule::GetMetaState(); }

void MetagameTest::SetUp() {
    folder_ = mtest::Start();
    RoleList::SetDataFolder(folder_.c_str());
    // Tips and tutorials must be in the folder before TutorialManager loads near the end of SetUp.
    for (const char* file : {"kvorn/weapons.xml", "kvorn/enhancement-groups.xml", "kvorn/difficulty.xml",
                             "kvorn/medals.xml", "kvorn/tips.xml", "kvorn/tutorials.xml"})
        mtest::CopyShipped(file);
    mtest::Write("roles/roles.xml", mtest::Xml("<array id=\"ROLES\"><node id=\"KVORN\" /></array>"));
    WriteMissions(
        "<node id=\"stages/a.xml\" name=\"Alpha\" medal_requirement=\"0\" "
        "medals_0=\"SURVIVE_X_SECONDS=5,SWIFT=60,UNTOUCHED\" />");
    RoleList::Game().Load();
    KvornGame::Install();
    KvornGame::Get().mobile = false;
    metatest::Lines().clear();
    FrameworkScreens::SetCallHook(metatest::Record);
    ProgramCalls::SetRecording(&program_calls_, &fakes_);
    // Static, so that the address handed over stays valid after SetUp returns.
    static const Metagame::Sinks sinks = {metatest::Popup, metatest::Extension, metatest::Analytics};
    Metagame::SetSinks(&sinks);
    KvornGame::SetSoundSink(metatest::Sound);
    KvornGame::SetAchievementSink(metatest::Achievement);
    TutorialManager::Get().Load();
    TutorialManager::Get().SetPopupSink(metatest::Popup);
    VQI_SetDeveloperMode(false);
}

void MetagameTest::TearDown() {
    // Newest first: a parent has to exist before MakeComp can link a child to it, so children are
    // deleted before their parents.
    for (auto it = comps_.rbegin(); it != comps_.rend(); ++it) delete *it;
    comps_.clear();
    TutorialManager::Get().SetPopupSink(nullptr);
    TutorialManager::Get().Load();
    Metagame::SetSinks(nullptr);
    // This id lives outside the fixture and would otherwise carry over into the next test.
    Metagame::RememberedMissionId().clear();
    FrameworkScreens::SetCallHook(nullptr);
    // The recording points at members of this fixture, so it must be cut before the fixture is
    // destroyed.
    ProgramCalls::SetRecording(nullptr, nullptr);
    KvornGame::SetAchievementSink(nullptr);
    KvornGame::SetSoundSink(nullptr);
    KvornGame::Uninstall();
    MissionLogic::SetClock(nullptr, nullptr);
    RoleList::Game().Clear();
    RoleList::SetDataFolder("");
    CindervaleGameServices::Reset();
    VQI_SetDeveloperMode(false);
    mtest::Finish();
}

void MetagameTest::WriteMissions(const std::string& nodes) {
    WriteFile("kvorn/missions.xml", mtest::Xml("<array id=\"MAIN\">" + nodes + "</array>"));
    Meta().Init();
}

void MetagameTest::WriteFile(const std::string& file, const std::string& text) {
    // The data manager keeps what it read by path: a rewritten file is read again.
    DataManager::ReleaseDatabaseByPath(MetaText::DataPath(file.c_str()).c_str());
    mtest::Write(file, text);
    Meta().Init();
    // Only these two files reload a manager here. After writing another one, such as the
    // collectibles, the test calls that table's own Load.
    if (file == "kvorn/tutorials.xml" || file == "kvorn/tips.xml") TutorialManager::Get().Load();
}

UIComp* MetagameTest::MakeComp(const char* name, UIComp* parent, int kind) {
    UIComp* c = new UIComp();
    c->name.Set(name);
    c->parent = parent;
    // Zero keeps the kind the constructor chose.
    if (kind) c->kind = kind;
    comps_.push_back(c);
    return c;
}
