// Leaderboards kept on the device: every score is stored at once in "user://leaderboards-db.xml"
// (one array per category, one node per score: "player" the date, "points", "data" the bytes as
// numbers), at most 100 per category, and every request is answered at once, on the caller's
// thread, by a leaderboards event. It knows no players and no friends.
#pragma once

#include <stdint.h>

#include <string>
#include <unordered_map>

#include "core/PlatformServices.h"

class EngineDMDatabase;
class EngineDMNode;
struct VQMutex;

// The scores file in the engine's data-manager cache and the named mutex "LOCAL_LEADERBOARDS",
// shared by every instance that uses the same file.
class LocalLeaderboardsStorage {
public:
    static const int kLimit = 100;  // stored scores per category

    explicit LocalLeaderboardsStorage(const char* path = "user://leaderboards-db.xml");
    EngineDMDatabase* GetDatabase() const { return database_; }
    VQMutex* GetMutex() const { return mutex_; }
    const char* GetPath() const { return path_.c_str(); }
    // The id of a stored node: a number kept for it while the database stays loaded.
    uint64_t GetNodeNumber(const EngineDMNode* node);
    void ForgetNode(const EngineDMNode* node);

private:
    std::string path_;
    EngineDMDatabase* database_ = nullptr;  // owned by the data manager's cache
    VQMutex* mutex_ = nullptr;
    std::unordered_map<const EngineDMNode*, uint64_t> numbers_;
    uint64_t nextNumber_ = 1;
};

class LocalLeaderboardsImplementation : public LeaderboardsImplementation {
public:
    explicit LocalLeaderboardsImplementation(const char* path = "user://leaderboards-db.xml");
    ~LocalLeaderboardsImplementation() override;
    const char* GetName() override { return "LocalDatabase"; }
    bool Initialize() override { return true; }
    int SubmitScore(int player, const LeaderboardScore* score, const char* category) override;
    bool RequestScores(int start, int count, int filter, const char* category) override;
    bool RequestScoresAroundUserRank(int player, int count, const char* category) override;
    // The submission id, the same for every player; it changes with every submitted score.
    void* GetPlayerData(int player) override { return submissionId_; }
    int Login(int player) override { return 0; }
    int GetLoginState(int player) override { return 2; }
    int CanShowLeaderboards() override { return 0; }
    void ShowLeaderboard(int player, const char* category) override {}
    int GetLimit() override { return 30; }

    // Stores the score (its player becomes the date) and saves the whole file; 1 when saved.
    int StoreScore(LeaderboardScore* score, const char* category);
    // Posts exactly one leaderboards event answering the request.
    void SendScores(int start, int count, int filter, const char* category);
    // A stored node as a score (rank and timestamp 0).
    LeaderboardScore ReadScoreNode(const EngineDMNode* node);
    LocalLeaderboardsStorage* GetStorage() const { return storage_; }

private:
    void FormSubmissionId();

    LocalLeaderboardsStorage* storage_;
    int32_t counter_ = 1;
    char submissionId_[64];
};
