// A fresh user folder and fake engine answers for the framework's tests, fuzzer and benchmarks:
// the extension calls answer from a table the test fills ("ProgramInfo"/"Features", ...), the
// managers start from their zero state, and user:// is a new host folder.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

namespace fwtest {

// Sets the answer of an extension call (null: no answer).
void SetExtension(const std::string& name, const std::string& parameter, const char* answer);
// The product feature text FeatureManager::Init reads.
void SetFeatures(const char* features);
void SetKeyState(int code, unsigned state);

// Starts the engine pieces once (log to the console history, mutexes, file systems), installs the
// fake service table, makes a new host folder for user:// and resets every manager. Returns it.
std::string StartFresh();
// The same with user:// in the given host folder (made when missing).
void StartIn(const std::string& user_folder);
// Feature text, then LuaManager, FeatureManager and ProfileManager as the framework starts them.
void StartManagers(const char* features);
// Waits for the saver and frees every profile (the end of a test).
void Finish();
// Deletes the screens of the screen list, which owns them: all but the stage screen, the game's
// static instance that stays for the program's life.
void DeleteListedScreens();

// The host path of user://<relative>.
std::string UserPath(const std::string& relative);
bool HostFileExists(const std::string& path);
std::string ReadHostFile(const std::string& path);
void WriteHostFile(const std::string& path, const std::string& bytes);

// A program started with its standard output on a pipe (the kill checks): pid -1 when it could not
// be started.
struct ChildRun {
    int pid = -1;
    FILE* out = nullptr;
};
ChildRun LaunchWithOutputPipe(const char* program, const char* argument1, const char* argument2);

// A fuzzer's input cut at the bytes 0xFF into exactly `count` parts (missing ones empty; the last
// part keeps any further 0xFF bytes).
std::vector<std::string> SplitFuzzInput(const uint8_t* data, size_t size, int count);

// A profile file text of the given node count in category "BIG", each node holding `gen`.
std::string ProfileText(int nodes, int gen, size_t value_bytes);

}  // namespace fwtest
