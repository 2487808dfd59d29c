/*
 * Collects the alerts the engine raises into one process-wide list and gives a test a temporary
 * folder as its resource root. SetUp empties the list before it installs RecordAlert, so a test
 * finds only its own alerts. TearDown takes the handler away and shuts the file systems down
 * before it deletes the folder they were started on.
 */
#include "ConfigTestSupport.h"

#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "filesystem/FileSystemSetup.h"
#include "filesystem/SearchPaths.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

namespace config_test {

std::vector<std::string>& Alerts() {
    static std::vector<std::string> alerts;
    return alerts;
}

// Level 1 with the text "x" is stored as "1:x"; a null text is stored as an empty one.
int RecordAlert(int level, int, const char* text) {
    Alerts().push_back(std::to_string(level) + ":" + (text ? text : ""));
    return 4;
}

bool HasAlert(const std::string& text) {
    for (const std::string& a : Alerts()) {
        if (a == text) return true;
    }
    return false;
}

std::string Joined() {
    std::string all;
    for (const std::string& a : Alerts()) all += a + "\n";
    return all;
}

void ResFolderTest::SetUp() {
    // mkdtemp overwrites the six X in place, so this has to be a writable array.
    char pattern[] = "/tmp/vq-config-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    ASSERT_EQ(VQFileSystem::Initialize(root_.c_str()), 1);
    VQI_InitMainThread();  // popups are shown at once on the main thread
    VQI_SetVerbosity(0);   // warnings are reported, not dropped
    Alerts().clear();
    VQI_SetNativeAlertHandler(RecordAlert);
}

void ResFolderTest::TearDown() {
    VQI_SetDeveloperMode(false);
    VQI_SetVerbosity(2);
    VQI_SetNativeAlertHandler(nullptr);
    VQFileSystem::ClearSearchPaths();
    VQFileSystem::Shutdown();
    std::string command = "rm -rf '" + root_ + "'";
    ASSERT_EQ(system(command.c_str()), 0);
}

void ResFolderTest::Write(const char* name, const std::string& text) {
    std::string path = root_ + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
}

void ResFolderTest::MakeFolder(const char* name) {
    std::string path = root_ + "/" + name;
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
}

}  // namespace config_test
