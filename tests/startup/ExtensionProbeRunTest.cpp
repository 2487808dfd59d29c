// The extension calls from outside: kvorn in its own virtual display runs a probe file, and the
// log shows the answers. The refused link must not reach a shell: no file "p" may appear.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string ReadLog(const std::string& folder) {
    std::string text;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name.size() < 4 || name.compare(name.size() - 4, 4, ".log") != 0) continue;
            std::ifstream in(folder + "/" + name);
            std::stringstream content;
            content << in.rdbuf();
            text += content.str();
        }
        closedir(dir);
    }
    return text;
}

TEST(ExtensionProbeRun, OpenUrlRefusedWithoutAShellDateAndPlatformLogged) {
    std::string work = testing::TempDir() + "/kvorn-ext-" + std::to_string(getpid());
    ASSERT_EQ(system(("rm -rf '" + work + "' && mkdir -p '" + work + "/user'").c_str()), 0);
    {
        std::ofstream probe(work + "/F");
        probe << "5 ext OpenURL https://x;touch p\n5 ext PlatformInfo PlatformId\n5 ext GetDate\n";
    }
    // Started in the work folder, so a shell running the link's tail would leave "p" there; ended
    // once the last answer is logged.
    std::string command =
        "cd '" + work +
        "' && xvfb-run -a -s '-screen 0 1280x720x24' sh -c '. \"$0\"; "
        "kvorn_start \"$2/user\" \"$2/stderr.txt\" \"$1\" --unattended --probe F --user-dir \"$2/user\"; "
        "kvorn_wait_line \"Probe program: extension GetDate ->\"; kvorn_stop' '" VQ_SOURCE_DIR
        "/tests/support/KvornRunTestSupport.sh' '" VQ_BINARY_DIR "/kvorn' '" +
        work + "'";
    ASSERT_EQ(system(command.c_str()), 0) << command;
    std::string log = ReadLog(work + "/user/logs");
    EXPECT_NE(log.find("Probe program: extension PlatformInfo -> LINUX"), std::string::npos) << log;
    EXPECT_TRUE(std::regex_search(log, std::regex("Probe program: extension GetDate -> \\d{4}-\\d\\d-\\d\\d\n")));
    EXPECT_NE(log.find("Unable to open URL 'https://x;touch p'"), std::string::npos);
    EXPECT_NE(log.find("Probe program: extension OpenURL -> OK"), std::string::npos);
    struct stat info;
    EXPECT_NE(stat((work + "/p").c_str(), &info), 0) << "a shell ran the link's tail";
    system(("rm -rf '" + work + "'").c_str());
}

}  // namespace
