// From outside: a program running one timeline transition after the other, each saving its resume
// point, is killed with SIGKILL at random moments. Every next start reads the profile whole and
// resumes at the event it was leaving or the one it had reached, never another.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "FrameworkTestSupport.h"

namespace {

int Kills() {
    const char* text = getenv("VQ_TIMELINE_KILLS");
    int kills = text ? atoi(text) : 50;
    return kills > 0 ? kills : 50;
}

TEST(TimelineKillTest, EachStartResumesAtTheEventItLeftOrReached) {
    fwtest::StartFresh();
    std::string user = fwtest::UserPath("");
    unsigned seed = (unsigned)std::chrono::steady_clock::now().time_since_epoch().count();
    std::mt19937 random(seed);
    std::vector<std::string> previous;  // the events the last run arrived at, in order
    int arrivals = 0;
    for (int k = 0; k < Kills(); ++k) {
        fwtest::ChildRun run = fwtest::LaunchWithOutputPipe(VQ_TIMELINE_RUNNER, user.c_str(), nullptr);
        ASSERT_GT(run.pid, 0);
        char line[256] = {};
        ASSERT_NE(fgets(line, sizeof(line), run.out), nullptr) << "run " << k << " (seed " << seed << ")";
        std::string first = line;
        ASSERT_EQ(first.compare(0, 8, "resumed "), 0) << first;
        std::string resumed = first.substr(8, first.size() - 9);
        if (previous.empty()) {
            EXPECT_EQ(resumed, "E0");
        } else {
            bool old_or_new =
                resumed == previous.back() || (previous.size() >= 2 && resumed == previous[previous.size() - 2]);
            EXPECT_TRUE(old_or_new) << "run " << k << " resumed at " << resumed << " after " << previous.back()
                                    << " (seed " << seed << ")";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 2000));
        kill(run.pid, SIGKILL);
        int status = 0;
        waitpid(run.pid, &status, 0);
        previous = {resumed};
        while (fgets(line, sizeof(line), run.out)) {
            std::string text = line;
            if (text.compare(0, 8, "arrived ") == 0) {
                previous.push_back(text.substr(8, text.size() - 9));
                ++arrivals;
            }
        }
        fclose(run.out);
    }
    printf("%d kills (seed %u), %d arrivals, last at %s\n", Kills(), seed, arrivals, previous.back().c_str());
    EXPECT_GT(arrivals, 0);
    fwtest::Finish();
}

}  // namespace
