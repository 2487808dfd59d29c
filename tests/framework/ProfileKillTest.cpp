// From outside: the profile writer is killed with SIGKILL at random moments while it saves two
// 2 MB profiles every 10 ms. After every kill each slot file, and its .bak, loads whole: old or new,
// never cut, never empty. A last clean run leaves no temporary file; a read-only folder keeps the
// old files and the failure is reported.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "FrameworkTestSupport.h"
#include "data/DataManager.h"
#include "data/SaveScrambler.h"

namespace {

const int kNodes = 2000;

using WriterRun = fwtest::ChildRun;

// Starts the writer with its output on a pipe.
WriterRun Launch(const std::string& folder, const char* mode) {
    return fwtest::LaunchWithOutputPipe(VQ_KILL_WRITER, folder.c_str(), mode);
}

std::string ReadAll(FILE* out) {
    std::string text;
    char line[4096];
    while (fgets(line, sizeof(line), out)) text += line;
    return text;
}

// The file parses whole and every node carries one generation; that generation, or -1.
int WholeGeneration(const std::string& path, std::string* why) {
    std::string bytes = fwtest::ReadHostFile(path);
    if (bytes.empty()) {
        *why = "empty";
        return -1;
    }
    std::string text = bytes;
    if (SaveScrambler::HasTag(bytes.data(), bytes.size())) {
        size_t length = 0;
        uint8_t* plain = SaveScrambler::Unscramble(bytes.data(), bytes.size(), &length);
        if (!plain) {
            *why = "scrambled image does not decode";
            return -1;
        }
        text.assign((char*)plain, length);
        free(plain);
    }
    DMDatabase database;
    if (!database.LoadFromMemory(text.data(), text.size())) {
        *why = "does not parse";
        return -1;
    }
    DMArray* big = database.GetArray("BIG");
    const char* gen = database.GetValue("GEN", "g", "value");
    if (!big || !gen || big->GetSize() != kNodes) {
        *why = "nodes missing";
        return -1;
    }
    for (int i = 0; i < kNodes; ++i) {
        const char* node_gen = big->GetNodeByIndex(i)->GetValue("gen");
        if (!node_gen || strcmp(node_gen, gen) != 0) {
            *why = "mixed generations";
            return -1;
        }
    }
    return atoi(gen);
}

int TempFiles(const std::string& folder) {
    int count = 0;
    DIR* dir = opendir(folder.c_str());
    while (struct dirent* ent = dir ? readdir(dir) : nullptr) count += strncmp(ent->d_name, ".vqtmp-", 7) == 0;
    if (dir) closedir(dir);
    return count;
}

int Kills() {
    const char* text = getenv("VQ_PROFILE_KILLS");
    int kills = text ? atoi(text) : 50;
    return kills > 0 ? kills : 50;
}

TEST(ProfileKillTest, EverySlotLoadsWholeAfterEachKill) {
    fwtest::StartFresh();
    std::string user = fwtest::UserPath("");
    std::string profiles = fwtest::UserPath("profiles");
    unsigned seed = (unsigned)std::chrono::steady_clock::now().time_since_epoch().count();
    std::mt19937 random(seed);
    const int kills = Kills();
    int last_gen[2] = {0, 0};
    for (int k = 0; k < kills; ++k) {
        const char* mode = k % 2 == 0 ? "threaded" : "inline";
        WriterRun run = Launch(user, mode);
        ASSERT_GT(run.pid, 0);
        char line[64] = {};
        ASSERT_NE(fgets(line, sizeof(line), run.out), nullptr) << "kill " << k << " (seed " << seed << ")";
        ASSERT_STREQ(line, "ready\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 1200));
        kill(run.pid, SIGKILL);
        int status = 0;
        waitpid(run.pid, &status, 0);
        fclose(run.out);
        for (int slot = 0; slot < 2; ++slot) {
            std::string file = profiles + "/" + std::to_string(slot) + ".xml";
            std::string why;
            int gen = WholeGeneration(file, &why);
            ASSERT_GE(gen, last_gen[slot])
                << file << ": " << why << " after kill " << k << " (" << mode << ", seed " << seed << ")";
            last_gen[slot] = gen;
            if (fwtest::HostFileExists(file + ".bak")) {
                EXPECT_GE(WholeGeneration(file + ".bak", &why), 0) << file << ".bak: " << why << " after kill " << k;
            }
        }
    }
    printf("%d kills (seed %u), last generations %d and %d\n", kills, seed, last_gen[0], last_gen[1]);

    // A clean run: what killed runs left behind is swept, and nothing new stays.
    WriterRun clean = Launch(user, "once");
    ReadAll(clean.out);
    fclose(clean.out);
    int status = 0;
    waitpid(clean.pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(TempFiles(profiles), 0);

    // A folder that cannot be written keeps its files, and the failure is reported.
    std::string before0 = fwtest::ReadHostFile(profiles + "/0.xml");
    ASSERT_EQ(system(("chown -R 65534:65534 '" + user + "' 2>/dev/null; chmod 0555 '" + profiles + "'").c_str()), 0);
    WriterRun blocked = Launch(user, "once-as-nobody");
    std::string log = ReadAll(blocked.out);
    fclose(blocked.out);
    waitpid(blocked.pid, &status, 0);
    chmod(profiles.c_str(), 0700);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
    EXPECT_NE(
        log.find(
            "Profile save of 'user://profiles/0.xml' failed (EACCES: Permission denied); the previous file is kept."),
        std::string::npos)
        << log;
    EXPECT_EQ(fwtest::ReadHostFile(profiles + "/0.xml"), before0);
    fwtest::Finish();
}

}  // namespace
