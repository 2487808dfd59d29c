// The game's sound from outside: build/kvorn in its own xvfb-run with the audio fixture as data.
// OpenAL Soft's driver comes from the environment: "nosuch" fails to open, "wave" writes what
// would be heard to a file, which is then measured.
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>

#include "AudioTestSupport.h"

using namespace audiotest;

namespace {

const std::string kKvorn = std::string(VQ_BINARY_DIR) + "/kvorn";

// Runs kvorn with the environment given; answers its exit status and fills the log text.
int RunKvorn(const fstest::TempDir& dir, const std::string& env, const std::string& arguments, std::string* log) {
    std::string user = dir / "user";
    fstest::MakeHostDirs(user);
    std::string command = env + " xvfb-run -a -s '-screen 0 1280x720x24' '" + kKvorn + "' --data '" + kFixtures +
                          "' --user-dir '" + user + "' " + arguments + " >'" + (dir / "out.txt") + "' 2>&1";
    int status = system(command.c_str());
    log->clear();
    std::string logs = dir / "logs.txt";
    std::string find = "find '" + user + "' -name '*.log' -exec cat {} + >'" + logs + "' 2>/dev/null";
    if (system(find.c_str()) == 0) fstest::ReadHostFile(logs, log);
    return status;
}

std::string WaveEnvironment(const fstest::TempDir& dir) {
    std::string conf = dir / "alsoft.conf";
    std::ofstream(conf) << "[general]\nchannels=stereo\nsample-type=int16\nfrequency=48000\n[wave]\nfile="
                        << (dir / "capture.wav") << "\n";
    return "ALSOFT_DRIVERS=wave ALSOFT_CONF='" + conf + "'";
}

// Frames where the sound is above the noise floor, as [start, end) runs at least 50 ms long.
std::vector<std::pair<size_t, size_t>> Segments(const Capture& c) {
    std::vector<std::pair<size_t, size_t>> out;
    size_t window = c.rate / 100;
    size_t start = 0;
    bool in = false;
    for (size_t at = 0; at + window <= c.frames(); at += window) {
        bool loud = c.Rms(0, at, at + window) > 0.01 || c.Rms(1, at, at + window) > 0.01;
        if (loud && !in) start = at, in = true;
        if (!loud && in) {
            if (at - start >= (size_t)c.rate / 20) out.push_back({start, at});
            in = false;
        }
    }
    if (in) out.push_back({start, c.frames()});
    return out;
}

}  // namespace

// A driver that cannot open is a machine without sound: one warning that the game runs silent, no
// error line in the log or on the terminal, and the log's summary counts no error.
TEST(AudioKvornRun, MissingDriverRunsSilentWithOneWarning) {
    fstest::TempDir dir;
    std::string log;
    ASSERT_EQ(RunKvorn(dir, "ALSOFT_DRIVERS=nosuch", "--frames 30 --probe /dev/null", &log), 0);
    const std::string silent = std::string("[WARNING] No sound device: the game runs silent ") +
                               "(sound implementation 'OpenAL' did not start).";
    const char* lines[] = {"OpenAL: could not open a device (0xA004).", silent.c_str(),
                           "Initialization of sound implementation 'Null' succeeded."};
    size_t at = 0;
    for (const char* line : lines) {
        size_t found = log.find(line, at);
        EXPECT_NE(found, std::string::npos) << line;
        if (found != std::string::npos) at = found;
    }
    size_t first = log.find("runs silent");
    EXPECT_EQ(log.find("runs silent", first + 1), std::string::npos) << "said more than once";
    EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
    EXPECT_NE(log.find("log: 0 errors"), std::string::npos) << log;
    std::string out;
    fstest::ReadHostFile(dir / "out.txt", &out);
    std::string lower = out;
    for (char& c : lower) c = (char)tolower((unsigned char)c);
    EXPECT_EQ(lower.find("error"), std::string::npos) << out;
}

TEST(AudioKvornRun, TonesPanLeftThenRight) {
    fstest::TempDir dir;
    std::ofstream(dir / "probe.txt") << "10 play sfx/test/tone-440 1 -1\n70 play sfx/test/tone-660 1 1\n";
    std::string log;
    ASSERT_EQ(RunKvorn(dir, WaveEnvironment(dir), "--frames 150 --probe '" + (dir / "probe.txt") + "'", &log), 0);
    Capture c;
    ASSERT_TRUE(ReadCapture(dir / "capture.wav", &c)) << log;
    ASSERT_EQ(c.channels, 2);
    std::vector<std::pair<size_t, size_t>> tones = Segments(c);
    ASSERT_EQ(tones.size(), 2u) << log;
    const double frequencies[] = {440.0, 660.0};
    for (int i = 0; i < 2; i++) {
        size_t from = tones[i].first + c.rate / 20, to = tones[i].second - c.rate / 20;  // steady part
        double left = c.Rms(0, from, to), right = c.Rms(1, from, to);
        if (i == 0)
            EXPECT_GT(left / right, 3.0) << "pan -1 is left";
        else
            EXPECT_LT(left / right, 1.0 / 3.0) << "pan 1 is right";
        EXPECT_NEAR(c.Frequency(i == 0 ? 0 : 1, from, to), frequencies[i], 5.0);
        EXPECT_NEAR((tones[i].second - tones[i].first) / (double)c.rate, 0.5, 0.05);
        size_t quiet = tones[i].second + c.rate / 5;
        size_t until = i == 0 ? tones[1].first : c.frames();
        EXPECT_LT(c.Rms(0, quiet, until), 0.001);
        EXPECT_LT(c.Rms(1, quiet, until), 0.001);
    }
}

TEST(AudioKvornRun, Mp3MusicWithoutLoopingPlaysOnce) {
    fstest::TempDir dir;
    std::ofstream(dir / "probe.txt") << "5 music music/test/two-seconds 1 0\n";
    std::string log;
    ASSERT_EQ(RunKvorn(dir, WaveEnvironment(dir), "--frames 220 --probe '" + (dir / "probe.txt") + "'", &log), 0);
    Capture c;
    ASSERT_TRUE(ReadCapture(dir / "capture.wav", &c)) << log;
    std::vector<std::pair<size_t, size_t>> music = Segments(c);
    ASSERT_EQ(music.size(), 1u) << log;
    EXPECT_NEAR((music[0].second - music[0].first) / (double)c.rate, 2.0, 0.1);
    EXPECT_NEAR(c.Frequency(0, music[0].first + c.rate / 10, music[0].second - c.rate / 10), 330.0, 5.0);
}
