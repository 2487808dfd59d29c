/*
 * Checks that probe scripts load and replay frame by frame, that shutdown hooks run, and that
 * verbs register by name. Two recording verbs, registered by static objects before main starts,
 * append to one shared list, so a test empties it before judging what a script ran. Scripts pass
 * through temporary files that are deleted right after loading, since the parsed commands wait in
 * memory until Probe_RunFrame reaches their frame.
 */
#include "ios/ProbeScript.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// The prefix a: or b: tells which handler ran, and the rest is the argument text exactly as that
// handler received it.
std::vector<std::string> g_seen;

void RecordA(const char* args) { g_seen.push_back(std::string("a:") + args); }
void RecordB(const char* args) { g_seen.push_back(std::string("b:") + args); }

ProbeVerb g_verb_a("testa", RecordA);
ProbeVerb g_verb_b("testb", RecordB);

// mkstemp replaces the X characters inside the array, so the returned string is the real file
// name. The caller must unlink it.
std::string WriteFile(const char* text) {
    char path[] = "/tmp/probe-script-XXXXXX";
    int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    FILE* f = fdopen(fd, "w");
    fputs(text, f);
    fclose(f);
    return path;
}

}  // namespace

TEST(ProbeScript, RunsEachFramesCommandsInFileOrderWithTheirWholeArguments) {
    // The comment and the blank line are skipped, which leaves 4 pending commands. The unknown
    // verb counts as pending too, but its frame records nothing. Trailing spaces and the carriage
    // return are cut from "two", while the semicolon stays part of the argument.
    std::string path =
        WriteFile("# comment\n\n5 testa OpenURL https://x;touch p\n2 testb one\n5 testb two  \r\n3 nosuch\n");
    const char* error = nullptr;
    ASSERT_TRUE(Probe_LoadScript(path.c_str(), &error));
    unlink(path.c_str());
    g_seen.clear();
    EXPECT_EQ(Probe_PendingCommands(), 4);
    for (unsigned frame = 1; frame <= 6; frame++) Probe_RunFrame(frame);
    // Frame 2 comes first although its line stands later in the file; the two commands of frame 5
    // keep their file order.
    std::vector<std::string> expected = {"b:one", "a:OpenURL https://x;touch p", "b:two"};
    EXPECT_EQ(g_seen, expected);
    EXPECT_EQ(Probe_PendingCommands(), 0);
}

TEST(ProbeScript, MalformedLinesAndMissingFilesAreRefused) {
    // In turn: a frame that is no number, frame 0, a missing verb, and a number with a letter
    // attached.
    const char* bad[] = {"x testa\n", "0 testa\n", "4\n", "4x testa\n"};
    for (const char* text : bad) {
        std::string path = WriteFile(text);
        const char* error = nullptr;
        EXPECT_FALSE(Probe_LoadScript(path.c_str(), &error)) << text;
        EXPECT_NE(std::string(error).find("line 1"), std::string::npos) << error;
        unlink(path.c_str());
    }
    const char* error = nullptr;
    EXPECT_FALSE(Probe_LoadScript("/nonexistent/probe", &error));
    EXPECT_EQ(Probe_PendingCommands(), 0);
}

namespace {
std::vector<std::string> g_stopped;
}

TEST(ProbeScript, ShutdownHooksRunNewestFirstAndOnce) {
    g_stopped.clear();
    VQI_AddProbeShutdownHook([] { g_stopped.push_back("first"); });
    // A null hook is accepted without a crash and leaves no trace in the order checked below.
    VQI_AddProbeShutdownHook(nullptr);
    VQI_AddProbeShutdownHook([] { g_stopped.push_back("second"); });
    VQI_RunProbeShutdownHooks();
    EXPECT_EQ(g_stopped, (std::vector<std::string>{"second", "first"}));
    // The first run used up the hooks, so the list stays at two entries.
    VQI_RunProbeShutdownHooks();
    EXPECT_EQ(g_stopped.size(), 2u);
}

TEST(ProbeVerbRegistry, VerbsRegisterOnceByNameAndRefuseEmptyEntries) {
    g_seen.clear();
    EXPECT_EQ(VQI_FindProbeVerb("testa"), &RecordA) << "static registration";
    EXPECT_FALSE(VQI_RegisterProbeVerb(nullptr, RecordA));
    EXPECT_FALSE(VQI_RegisterProbeVerb("", RecordA));
    EXPECT_FALSE(VQI_RegisterProbeVerb("testc", nullptr));
    EXPECT_EQ(VQI_FindProbeVerb("testc"), nullptr);
    EXPECT_EQ(VQI_FindProbeVerb(nullptr), nullptr);
    ASSERT_TRUE(VQI_RegisterProbeVerb("testc", RecordA));
    // Registering a taken name succeeds, and b:x below proves that the newer handler is the one
    // called.
    ASSERT_TRUE(VQI_RegisterProbeVerb("testc", RecordB)) << "a later registration replaces";
    std::string path = WriteFile("1 testc x\n");
    ASSERT_TRUE(Probe_LoadScript(path.c_str(), nullptr));
    unlink(path.c_str());
    Probe_RunFrame(1);
    EXPECT_EQ(g_seen, std::vector<std::string>{"b:x"});
    // No game linked into this program: its verbs are simply not there.
    EXPECT_FALSE(VQI_RegisterProgramProbeVerbs());
}
