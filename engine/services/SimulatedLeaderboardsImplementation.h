// Leaderboards with made-up players and no network: at start-up every category of the categories
// file gets up to 50,000 generated scores in memory; each submitted score lets the population
// drift (some improve, newcomers arrive, some leave); each request is answered from a thread of
// its own after 0.5 to 3 seconds. The generated player at position k + 1 of category k counts as
// a friend. The lists change only on the caller's (main) thread; an answer thread owns a
// complete copy of its answer.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "core/PlatformServices.h"

struct SimulatedLeaderboardCategory {
    std::string name;
    std::vector<LeaderboardScore> scores;  // sorted by the category's rule, rank = position + 1
};

class SimulatedLeaderboardsImplementation : public LeaderboardsImplementation {
public:
    static const int kDefaultMaximum = 50000;  // generated scores per category at most

    explicit SimulatedLeaderboardsImplementation(int maximumScores = kDefaultMaximum);
    ~SimulatedLeaderboardsImplementation() override;
    const char* GetName() override { return "Simulated"; }
    // Generates the lists; false without the feature LEADERBOARDS or the array "CATEGORIES".
    bool Initialize() override;
    void Shutdown() override;
    int SubmitScore(int player, const LeaderboardScore* score, const char* category) override;
    bool RequestScores(int start, int count, int filter, const char* category) override;
    bool RequestScoresAroundUserRank(int player, int count, const char* category) override;
    // "LOCAL_USER_%d" for players 0 to 3, null otherwise.
    void* GetPlayerData(int player) override;
    int Login(int player) override { return 0; }
    int GetLoginState(int player) override { return 2; }
    int CanShowLeaderboards() override { return 0; }
    void ShowLeaderboard(int player, const char* category) override {}
    int GetLimit() override { return 100; }

    // The generator's seed; Initialize seeds it once from rand() unless a seed was given.
    void Seed(uint32_t seed);
    // Fixed answer delay in milliseconds (tests); negative: the drawn 501 to 3,000 ms.
    void SetAnswerDelay(int milliseconds) { fixedDelay_ = milliseconds; }
    const SimulatedLeaderboardCategory* FindCategory(const char* name) const;
    const std::vector<std::string>& GetFriendIds() const { return friends_; }
    int GetCategoryCount() const { return (int)categories_.size(); }

private:
    SimulatedLeaderboardCategory* Find(const char* name);
    uint32_t Random();
    int RandomBelow(int n);
    const char* RandomName();
    void SortAndRank(SimulatedLeaderboardCategory* category);
    void SimulateActivity(SimulatedLeaderboardCategory* category);
    void PostError(const char* category, const char* text, int filter);
    void StartAnswer(struct SimulatedAnswer* answer);

    int maximum_;
    std::vector<SimulatedLeaderboardCategory*> categories_;
    std::vector<std::string> friends_;
    std::vector<std::string> names_;
    std::string localIds_[4];
    uint64_t state_ = 0;
    bool seeded_ = false;
    int fixedDelay_ = -1;
};
