/*
 * Checks the service table behind the global vq in two ways: by raw slot position, as a program
 * indexing it would, and by calling through its nested tables. Each test runs VQI_InitServiceTable
 * before touching vq. Calls to platform services go to whichever implementation is registered, or
 * give fixed defaults when there is none. That registration outlives a single test, so a test that
 * registers local fakes has to clear them before it returns.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "core/CoreServices.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/PlatformServices.h"
#include "core/Threading.h"
#include "core/runtime/ServiceTable.h"

TEST(ServiceTable, EverySlotIsFilledExceptTheReservedOne) {
    VQI_InitServiceTable(nullptr);
    ASSERT_NE(vq, nullptr);
    void* const* slots = reinterpret_cast<void* const*>(vq);
    for (int i = 0; i < 61; ++i) {
        // The 61 slots are 49 core operations, 11 nested tables and this reserved one, which must
        // stay null.
        if (i == 54)
            EXPECT_EQ(slots[i], nullptr);
        else
            EXPECT_NE(slots[i], nullptr) << "slot " << i;
    }
    // A few slots by position, as a program indexing the table sees them.
    EXPECT_EQ(slots[1], reinterpret_cast<void*>(&VQ_CreateByteBuffer));
    EXPECT_EQ(slots[29], reinterpret_cast<void*>(&VQ_Log));
    EXPECT_EQ(slots[47], reinterpret_cast<void*>(&VQ_DecompressByteBuffer));
    // This slot holds the address of the nested threading table, not a function, so it is compared
    // with the field's own value.
    EXPECT_EQ(slots[59], reinterpret_cast<void*>(vq->threading));
    void* const* threading = reinterpret_cast<void* const*>(vq->threading);
    EXPECT_EQ(threading[0], reinterpret_cast<void*>(&VQ_Threading_CreateThread));
    EXPECT_EQ(threading[7], reinterpret_cast<void*>(&VQ_Threading_SubmitJob));
    EXPECT_EQ(threading[15], reinterpret_cast<void*>(&VQ_Threading_Yield));
    void* const* graphics = reinterpret_cast<void* const*>(vq->graphics);
    for (int i = 0; i < 158; ++i) EXPECT_NE(graphics[i], nullptr);
    // PlatformHook must hand back the very pointer it was given; the address of a local is a value
    // no fixed answer could match.
    int probe = 0;
    EXPECT_EQ(vq->PlatformHook(&probe), &probe);
}

TEST(ServiceTable, PlatformForwardersGiveDefaultsWithoutImplementations) {
    VQI_InitServiceTable(nullptr);
    // Drops anything registered earlier, since the defaults below appear only when no
    // implementation is set.
    VQI_ClearServiceImplementations();
    EXPECT_FALSE(vq->cloud->IsAvailable());
    EXPECT_FALSE(vq->notification->IsAvailable());
    EXPECT_FALSE(vq->social->IsAvailable());
    // Without an implementation a request counts as complete, so a caller polling for completion
    // does not wait forever.
    EXPECT_EQ(vq->ugc->IsRequestComplete(), 1);
    EXPECT_EQ(vq->ugc->IsAvailable(), 0);
    EXPECT_EQ(vq->ugc->GetItem(0), nullptr);
    EXPECT_EQ(vq->achievements->UnlockAchievement(0, "a"), 0);
    EXPECT_EQ(vq->cloud->GetData("k"), nullptr);
    EXPECT_EQ(vq->leaderboards->GetLimit(), 30);
    EXPECT_EQ(vq->leaderboards->GetCategoryIndex("x"), -1);
    EXPECT_FALSE(vq->leaderboards->RequestScores(1, 10, 0, "c"));
    EXPECT_EQ(vq->leaderboards->GetPlayerData(4), nullptr);
    EXPECT_EQ(vq->social->GetProfilePictureUrl("u", 64), nullptr);
    EXPECT_EQ(vq->statistic->SendEvent("e", "v"), 0);
}

namespace {
// Each override returns something recognisable, such as the score passed in, its own address or 7,
// so a result seen through the table shows which method was reached.
class FakeLeaderboards : public LeaderboardsImplementation {
public:
    const char* GetName() override { return "fake"; }
    // Reads the score without a null check, so callers must pass a real one while this fake is
    // registered.
    int SubmitScore(int, const LeaderboardScore* s, const char*) override { return s->score; }
    bool RequestScores(int, int, int, const char*) override { return false; }
    bool RequestScoresAroundUserRank(int, int, const char*) override { return true; }
    int CanShowLeaderboards() override { return 1; }
    void ShowLeaderboard(int, const char*) override {}
    void* GetPlayerData(int) override {
        ++playerDataCalls;
        return this;
    }
    int GetLoginState(int) override { return loginState; }
    int Login(int) override { return 7; }
    int loginState = 0;
    int playerDataCalls = 0;
};

class FakeCloud : public CloudImplementation {
public:
    const char* GetName() override { return "cloud"; }
    // Echoes the size and never reads the data, which shows that the argument arrived unchanged.
    int SetData(const char*, const void*, int size) override { return size; }
    vq_buffer_t* GetData(const char*) override { return nullptr; }
    int RemoveData(const char*) override { return 1; }
};

std::string ReadFile(const std::string& path) {
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

std::string LogPath(const char* name) { return std::string(VQ_BINARY_DIR) + "/tests_core_" + name + ".log"; }
}  // namespace

// The fakes live on the stack and are registered by address, so the clearing call at the end must
// stay ahead of their destruction.
TEST(ServiceTable, ForwardersReachARegisteredImplementation) {
    VQI_InitServiceTable(nullptr);
    FakeLeaderboards boards;
    FakeCloud cloud;
    VQI_SetServiceImplementation(VQ_SERVICE_LEADERBOARDS, &boards);
    VQI_SetServiceImplementation(VQ_SERVICE_CLOUD, &cloud);
    EXPECT_TRUE(vq->cloud->IsAvailable());
    EXPECT_EQ(vq->cloud->SetData("k", "v", 5), 5);
    LeaderboardScore score = {};
    score.score = 1234;
    EXPECT_EQ(vq->leaderboards->SubmitScore(0, &score, "main"), 1234);
    EXPECT_EQ(vq->leaderboards->GetPlayerData(4), nullptr);  // no call for players above 3
    EXPECT_EQ(boards.playerDataCalls, 0);
    EXPECT_EQ(vq->leaderboards->GetPlayerData(3), &boards);
    EXPECT_EQ(vq->leaderboards->Login(0), 7);
    // At state 0 the call above went through to the fake and gave 7; a state of 2 is returned as
    // it is.
    boards.loginState = 2;
    EXPECT_EQ(vq->leaderboards->Login(0), 2);  // already logged in: no Login call
    VQI_ClearServiceImplementations();
    EXPECT_FALSE(vq->cloud->IsAvailable());
}

// Needs no leaderboard implementation to be registered, or Login would reach it and log no
// warning.
TEST(ServiceTable, LeaderboardLoginWithoutImplementationReportsOnlyTheWarning) {
    VQI_InitMainThread();
    VQI_CreateEngineMutexes();
    VQI_InitServiceTable(nullptr);
    VQI_SetVerbosity(0);
    std::string path = LogPath("login");
    VQI_GetConsole()->Start(path.c_str());
    // Taken after Start, so lines counted during startup stay out of the difference.
    uint32_t before = VQI_GetConsole()->line_counter;
    EXPECT_EQ(vq->leaderboards->Login(0), 0);
    EXPECT_EQ(VQI_GetConsole()->line_counter, before + 1);
    // The file is read while the console is still running, so the line must already have been
    // written out.
    std::string text = ReadFile(path);
    EXPECT_NE(text.find("[WARNING] [POPUP] No leaderboard implementation defined while calling "
                        "vq->leaderboards->Login."),
              std::string::npos)
        << text;
    // SubmitScore still logs its line without an implementation.
    EXPECT_EQ(vq->leaderboards->SubmitScore(0, nullptr, "main"), 0);
    // A null score is accepted here and logged as 0 points.
    EXPECT_NE(ReadFile(path).find("Submitting score of 0 points to category 'main'"), std::string::npos);
    VQI_GetConsole()->Stop();
    remove(path.c_str());
}
