// A user folder of its own for each test: the file systems with user:// in a fresh temporary
// folder, and the engine base started once.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/PlatformServices.h"

// An event as delivered, with the texts of its payload copied before the dispatcher frees them.
struct SeenEvent {
    int type = 0;
    int flag = 0;                  // byte 4
    bool has_text = false;         // event 17: a player id was attached
    std::string text;              // event 17: the player id
    std::string name;              // event 37: the user's name
    int value = 0;                 // event 37: the user's value
    std::vector<std::string> ids;  // event 38: ids in order
    std::vector<int> values;       // event 38: values in order
    // Event 19 (leaderboards): status (byte 4), error, category, counts and the scores.
    int status = 0, total = 0, filter = 0, start = 0, count = 0;
    std::string error, category;
    std::vector<LeaderboardScore> scores;
};

// Delivers the queued events to a recording program and answers what came.
std::vector<SeenEvent> DeliverEvents();

class UserFolderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Host path of a file in the user folder.
    std::string UserPath(const std::string& name) const { return user_ + "/" + name; }
    static std::vector<unsigned char> ReadHostFile(const std::string& path);
    static void WriteHostFile(const std::string& path, const std::vector<unsigned char>& bytes);
    static std::string Fixture(const std::string& name);

    std::string root_;
    std::string user_;
};
