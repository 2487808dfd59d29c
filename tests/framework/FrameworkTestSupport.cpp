#include "FrameworkTestSupport.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>

#include "../script/LuaTestSupport.h"
#include "audio/AudioManager.h"
#include "core/CoreServices.h"
#include "core/EngineFlags.h"
#include "core/ProgramDescription.h"
#include "core/vq_api.h"
#include "data/DataManager.h"
#include "filesystem/FileSystemSetup.h"
#include "framework/FeatureManager.h"
#include "framework/ProfileManager.h"
#include "framework/ProfileSaver.h"
#include "framework/ScreenStage.h"
#include "script/LuaManager.h"
#include "script/LuaScriptInterface.h"
#include "script/SquirrelFunctions.h"
#include "script/SquirrelManager.h"
#include "stage/GameInterfaces.h"
#include "ui/Screen.h"

namespace fwtest {

namespace {

// Keyed by name and parameter joined with "|", for example "ProgramInfo|Features".
std::map<std::string, std::string> g_answers;
std::map<int, unsigned> g_keys;
std::string g_user;
vq_program_t g_program;

// The returned text belongs to the table: it is valid until that entry is changed or erased. A
// null name or parameter is looked up as an empty one.
const char* Extension(const char* name, const char* parameter) {
    auto found = g_answers.find(std::string(name ? name : "") + "|" + (parameter ? parameter : ""));
    return found == g_answers.end() ? nullptr : found->second.c_str();
}

uint32_t KeyState(int code) {
    auto found = g_keys.find(code);
    return found == g_keys.end() ? 0 : found->second;
}

}  // namespace

// A null answer erases the entry, so the engine sees no answer at all and not an empty text.
void SetExtension(const std::string& name, const std::string& parameter, const char* answer) {
    std::string key = name + "|" + parameter;
    if (answer)
        g_answers[key] = answer;
    else
        g_answers.erase(key);
}

void SetFeatures(const char* features) { SetExtension("ProgramInfo", "Features", features); }

void SetKeyState(int code, unsigned state) { g_keys[code] = state; }

std::string StartFresh() {
    // mkdtemp writes the real name over the six X characters, so this must be a writable array.
    char folder[] = "/tmp/vqprofiles-XXXXXX";
    if (!mkdtemp(folder)) abort();
    StartIn(folder);
    return g_user;
}

void StartIn(const std::string& user_folder) {
    // Has to come first: the next lines put their own functions into the service table.
    luatest::InstallFakeEngine();
    vq->CallExtension = Extension;
    vq->GetKeyState = KeyState;
    vq->GetTime = []() -> uint32_t { return VQ_GetTime(); };
    g_answers.clear();
    g_keys.clear();
    // A save may still be running from before, so the saver must be idle when the profiles are
    // reset.
    ProfileSaver::WaitUntilIdle();
    ProfileSaver::SetShutdownQuery(nullptr);
    ProfileManager::ResetForTests();
    ProfileManager::SetFolder("user://profiles");
    FeatureManager::ResetForTests();
    LuaManager::ResetForTests();
    SquirrelManager::ResetForTests();
    SQS_SetProfileFunctionsRegistrar(nullptr);
    VQS_ResetLuaGameDefaults();
    AudioManager::ResetForTests();
    VQI_SetDeveloperMode(false);
    g_cindervale_game = nullptr;
    g_program = vq_program_t{};
    // Keeps a pointer, so the program description is a static and not a local.
    VQI_SetCurrentProgram(&g_program);
    g_user = user_folder;
    vq_folder_roots_t roots;
    roots.user.Set(g_user.c_str());
    roots.cache.Set("");
    roots.logs.Set((g_user + "/logs").c_str());
    VQFileSystem::InitializeUserPaths(&roots);
}

// The feature text must be set before FeatureManager::Init reads it. An existing Lua state is
// kept.
void StartManagers(const char* features) {
    SetFeatures(features);
    if (!LuaManager::GetMainState()) LuaManager::Init();
    FeatureManager::Init();
    ProfileManager::Init();
}

void Finish() {
    ProfileSaver::WaitUntilIdle();
    ProfileManager::ResetForTests();
    VQI_SetCurrentProgram(nullptr);
    // Removes the folder with everything in it, including one that was passed to StartIn by the
    // caller.
    if (!g_user.empty()) {
        std::string command = "rm -rf '" + g_user + "'";
        if (system(command.c_str()) != 0) fprintf(stderr, "could not remove %s\n", g_user.c_str());
    }
}

// The index moves on only past a stage screen. With stage, A, B: index 0 is skipped, A is deleted
// at 1, B moves to 1 and is deleted, and then 1 is empty and the loop ends.
void DeleteListedScreens() {
    int index = 0;
    while (Screen* screen = Screen::GetScreenByIndex(index)) {
        if (dynamic_cast<ScreenStage*>(screen))
            ++index;
        else
            delete screen;  // unlinks it: the next one takes its index
    }
}

ChildRun LaunchWithOutputPipe(const char* program, const char* argument1, const char* argument2) {
    int fds[2];
    ChildRun run;
    if (pipe(fds) != 0) return run;
    run.pid = fork();
    if (run.pid == 0) {
        // The child's standard output becomes the pipe; both original ends are then closed, as
        // descriptor 1 is enough.
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        execl(program, program, argument1, argument2, (char*)nullptr);
        // Reached when execl fails. _exit leaves without flushing output buffers copied from the
        // parent.
        _exit(4);
    }
    // With its own write end open the parent would not see the end of the output when the child
    // exits. Closing the stream and waiting for the child are left to the caller.
    close(fds[1]);
    run.out = fdopen(fds[0], "r");
    return run;
}

std::vector<std::string> SplitFuzzInput(const uint8_t* data, size_t size, int count) {
    std::string input((const char*)data, size);
    std::vector<std::string> parts;
    size_t from = 0;
    // Makes at most count - 1 cuts. With count 3, the parts a, b, c, d joined by 0xFF give "a",
    // "b" and "c", 0xFF, "d" together.
    for (int i = 0; i + 1 < count; ++i) {
        size_t at = input.find('\xff', from);
        if (at == std::string::npos) break;
        parts.push_back(input.substr(from, at - from));
        from = at + 1;
    }
    parts.push_back(input.substr(from));
    while ((int)parts.size() < count) parts.push_back("");
    return parts;
}

std::string UserPath(const std::string& relative) { return g_user + "/" + relative; }

// True for regular files; a folder of that name gives false.
bool HostFileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A file that cannot be opened reads as an empty string.
std::string ReadHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces an existing file. The folder must exist already, as none is made here.
void WriteHostFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The size grows with nodes times value_bytes: 1000 nodes of 100 bytes give somewhat over 100,000
// bytes. The shared gen lets a reader tell whether the nodes come from one and the same write.
std::string ProfileText(int nodes, int gen, size_t value_bytes) {
    std::string filler(value_bytes, 'x');
    std::string text = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n\t<array id=\"!INFO\">\n";
    text += "\t\t<node id=\"time_active\" value=\"1000\"/>\n\t</array>\n\t<array id=\"BIG\">\n";
    for (int i = 0; i < nodes; ++i) {
        text += "\t\t<node id=\"n" + std::to_string(i) + "\" gen=\"" + std::to_string(gen) + "\" fill=\"" + filler +
                "\"/>\n";
    }
    text += "\t</array>\n</root>\n";
    return text;
}

}  // namespace fwtest
