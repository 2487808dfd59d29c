// Leaderboards: the categories file's answers, the service's developer checks, the scores kept on
// the device (file round trip, damaged files, a failed save keeping the old file) and the
// simulated service's lists and answers.
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "EngineTestSupport.h"
#include "ServicesTestSupport.h"
#include "core/CoreServices.h"
#include "core/EngineFlags.h"
#include "core/Events.h"
#include "core/Threading.h"
#include "data/EngineDataManager.h"
#include "filesystem/FileSystemService.h"
#include "services/LeaderboardCategories.h"
#include "services/LocalLeaderboardsImplementation.h"
#include "services/SimulatedLeaderboardsImplementation.h"

namespace {

const char kCategoriesPath[] = "leaderboards/leaderboards.xml";
const char kDbPath[] = "user://leaderboards-db.xml";

// The whole record is zeroed, so id, player and data start empty and data_size is 0. Tests rely on
// this when they check that a field stayed untouched.
LeaderboardScore Score(int32_t points) {
    LeaderboardScore score;
    memset(&score, 0, sizeof score);
    score.score = points;
    return score;
}

// Gives a test an empty leaderboard world: no installed service, developer mode off, no feature
// texts, and neither database loaded. This state is global to the process, so both SetUp and
// TearDown reset it; a test that fails half way then leaves nothing behind for the next one.
class Leaderboards : public UserFolderTest {
protected:
    void SetUp() override {
        UserFolderTest::SetUp();
        VQ_FileSystem_AddSearchPath("res://", 0);  // the categories file in the data folder
        for (int which = 0; which < 3; which++) VQI_SetFeatureText(which, nullptr);
        VQI_SetDeveloperMode(false);
        // Databases are held by path, and both paths are the same text in each test although the
        // folder on disk is new. Without the release, a database loaded by an earlier test could
        // answer here.
        Release();
        VQI_InstallLeaderboardCategories();
        VQI_ClearServiceImplementations();
    }
    void TearDown() override {
        // The installed service is a local variable of the test body and has already been
        // destroyed when TearDown runs, so the pointer to it has to be dropped.
        VQI_ClearServiceImplementations();
        VQI_SetLeaderboardCategories(nullptr);
        Release();
        VQI_SetDeveloperMode(false);
        for (int which = 0; which < 3; which++) VQI_SetFeatureText(which, nullptr);
        // Comes last because it shuts the file system down and deletes the folder that the
        // databases were read from.
        UserFolderTest::TearDown();
    }
    static void Release() {
        EngineDataManager::ReleaseDatabaseByPath(kCategoriesPath);
        EngineDataManager::ReleaseDatabaseByPath(kDbPath);
    }
    void WriteText(const std::string& host, const std::string& text) {
        WriteHostFile(host, std::vector<unsigned char>(text.begin(), text.end()));
    }
    // Wraps the nodes in the CATEGORIES array and drops the loaded copy, so the next query reads
    // the new text. Calling it twice in one test replaces the first list.
    void WriteCategories(const std::string& nodes) {
        WriteText(root_ + "/" + kCategoriesPath,
                  "<?xml version=\"1.0\"?>\n<root><array id=\"CATEGORIES\">" + nodes + "</array></root>\n");
        EngineDataManager::ReleaseDatabaseByPath(kCategoriesPath);
    }
    // Reads the bytes on disk and not the database in memory, so a test can tell what was really
    // saved.
    std::string Db() {
        std::vector<unsigned char> bytes = ReadHostFile(UserPath("leaderboards-db.xml"));
        return std::string(bytes.begin(), bytes.end());
    }
    // The one event the request posted.
    SeenEvent Answer() {
        std::vector<SeenEvent> events = DeliverEvents();
        // ASSERT_EQ returns without a value and so cannot be used in a function that returns one.
        // With no event the caller gets a default SeenEvent and its own checks fail instead of an
        // index going out of range.
        EXPECT_EQ(events.size(), 1u);
        return events.empty() ? SeenEvent() : events[0];
    }
};

// ---- Categories -----------------------------------------------------------------------------------

TEST_F(Leaderboards, CategoriesAnswerFromTheFile) {
    // The sort texts probe the exact match: "ASCENDING" and "LOWEST_SCORE_FIRST" count, while
    // lower case or a blank before or after makes the category descending, as does a missing sort.
    WriteCategories(
        "<node id=\"up\" sort=\"ASCENDING\" ios_gamecenter_id=\"board.up\" />"
        "<node id=\"low\" sort=\"LOWEST_SCORE_FIRST\" />"
        "<node id=\"lower\" sort=\"ascending\" />"
        "<node id=\"blank\" sort=\"ASCENDING \" />"
        "<node id=\"lead\" sort=\" ASCENDING\" />"
        "<node id=\"plain\" colour=\"red\" />");
    EXPECT_EQ(VQ_Leaderboards_GetNumCategories(), 6);
    // The last two rows are an id that is not in the file and a null id; both answer false, the
    // same as a descending category.
    const struct {
        const char* id;
        bool ascending;
    } cases[] = {{"up", true},    {"low", true},    {"lower", false}, {"blank", false},
                 {"lead", false}, {"plain", false}, {"none", false},  {nullptr, false}};
    for (const auto& c : cases)
        EXPECT_EQ(VQ_Leaderboards_IsCategoryAscending(c.id), c.ascending) << (c.id ? c.id : "null");
    EXPECT_STREQ(VQ_Leaderboards_GetCategoryId(0), "up");
    EXPECT_STREQ(VQ_Leaderboards_GetCategoryId(5), "plain");
    // With six categories the valid indexes are 0 to 5, so -1 and 6 are the nearest ones outside
    // on either side.
    EXPECT_EQ(VQ_Leaderboards_GetCategoryId(-1), nullptr);
    EXPECT_EQ(VQ_Leaderboards_GetCategoryId(6), nullptr);
    EXPECT_EQ(VQ_Leaderboards_GetCategoryIndex("lower"), 2);
    EXPECT_EQ(VQ_Leaderboards_GetCategoryIndex("missing"), -1);
    EXPECT_EQ(VQ_Leaderboards_GetCategoryIndex(nullptr), -1);
    EXPECT_STREQ(VQ_Leaderboards_GetCategoryParameter("plain", "colour"), "red");
    EXPECT_EQ(VQ_Leaderboards_GetCategoryParameter("plain", "size"), nullptr);
    // The name comes from ios_gamecenter_id where the node has one. A node without it, like
    // "plain", falls back to its own id.
    EXPECT_STREQ(VQI_GetLeaderboardPlatformName("up"), "board.up");
    EXPECT_STREQ(VQI_GetLeaderboardPlatformName("plain"), "plain");
}

TEST_F(Leaderboards, FilesWithoutCategoriesAnswerNothing) {
    // Three ways to have no categories: an empty file, well-formed XML with a different array, and
    // XML cut off inside a tag. The answers must be the same for all three.
    for (const char* text : {"", "<root><array id=\"OTHER\"><node id=\"a\" /></array></root>", "<root><arr"}) {
        SCOPED_TRACE(text);
        WriteText(root_ + "/" + kCategoriesPath, text);
        // WriteText leaves the loaded database alone, unlike WriteCategories. Without this release
        // the second and third rounds could be answered from the first text.
        EngineDataManager::ReleaseDatabaseByPath(kCategoriesPath);
        EXPECT_EQ(VQ_Leaderboards_GetNumCategories(), 0);
        EXPECT_EQ(VQ_Leaderboards_GetCategoryId(0), nullptr);
        EXPECT_EQ(VQ_Leaderboards_GetCategoryIndex("a"), -1);
        EXPECT_FALSE(VQ_Leaderboards_IsCategoryAscending("a"));
    }
}

// A service that is not logged in, so the login runs its checks.
class LoggedOut : public LeaderboardsImplementation {
public:
    const char* GetName() override { return "LoggedOut"; }
    int SubmitScore(int, const LeaderboardScore*, const char*) override { return 0; }
    bool RequestScores(int, int, int, const char*) override { return false; }
    bool RequestScoresAroundUserRank(int, int, const char*) override { return false; }
    int CanShowLeaderboards() override { return 0; }
    void ShowLeaderboard(int, const char*) override {}
    void* GetPlayerData(int) override { return nullptr; }
    int GetLoginState(int) override { return state; }
    int Login(int) override { return 0; }
    // Set by the test to steer VQ_Leaderboards_Login: 0 lets the login go on to its category
    // checks, 2 makes it answer 2 at once and log nothing.
    int state = 0;
};

TEST_F(Leaderboards, DeveloperLoginChecksEveryCategoryId) {
    // Four ids break one rule each, in file order: a leading digit, characters outside the allowed
    // set, 40 characters where 31 are allowed, and an empty id at index 3. The fifth is valid and
    // must not be mentioned.
    WriteCategories("<node id=\"1abc\" /><node id=\"a-b-c\" /><node id=\"" + std::string(40, 'q') +
                    "\" /><node id=\"\" /><node id=\"fine_id_2\" />");
    LoggedOut service;
    VQI_SetServiceImplementation(VQ_SERVICE_LEADERBOARDS, &service);
    // SetUp turned developer mode off, and the id checks under test belong to developer mode.
    VQI_SetDeveloperMode(true);
    LogCapture log;
    VQ_Leaderboards_Login(0);
    EXPECT_EQ(log.Count("Login for player 0"), 1);
    EXPECT_EQ(log.Count("'1abc' has to start with an English alphabet."), 1);
    // A digit is an allowed character, so "1abc" breaks the rule about the first character and not
    // the one about the character set.
    EXPECT_EQ(log.Count("'1abc' can only contain"), 0);
    // The line is logged for each bad character, not once for the id: "a-b-c" has two dashes,
    // hence 2.
    EXPECT_EQ(log.Count("'a-b-c' can only contain English alphabets, digits, and '_' character."), 2);
    EXPECT_EQ(log.Count("'" + std::string(40, 'q') + "' is too long (can be max 31 characters)."), 1);
    EXPECT_EQ(log.Count("'" + std::string(40, 'q') + "' can only"), 0);
    EXPECT_EQ(log.Count("with index 3 has no id. Id is required."), 1);
    EXPECT_EQ(log.Count("fine_id_2"), 0);

    // The same bad categories are still in place, so an empty log shows that a player who is
    // already logged in skips the checks altogether.
    service.state = 2;
    LogCapture logged_in;
    EXPECT_EQ(VQ_Leaderboards_Login(0), 2);
    EXPECT_EQ(logged_in.Lines().size(), 0u) << logged_in.All();
}

// ---- Local database -------------------------------------------------------------------------------

TEST_F(Leaderboards, LocalFirstScoreMakesTheFileAndTheCallersRecordStays) {
    WriteCategories("<node id=\"kills\" />");
    LocalLeaderboardsImplementation local;
    VQI_SetServiceImplementation(VQ_SERVICE_LEADERBOARDS, &local);
    LeaderboardScore mine = Score(12);
    // The service gives a stored entry an id and a player text of its own. The marker in id and
    // the empty player show that it fills in a copy and leaves the caller's record as it was.
    strcpy(mine.id, "caller");
    VQ_Leaderboards_SubmitScore(0, &mine, "kills");
    EXPECT_STREQ(mine.id, "caller");
    EXPECT_STREQ(mine.player, "");
    EXPECT_TRUE(std::filesystem::exists(UserPath("leaderboards-db.xml")));
    // The array for the category did not exist before; the first submission creates it along with
    // the file.
    EXPECT_EQ(local.GetStorage()->GetDatabase()->GetArray("kills")->GetNumberOfNodes(), 1);
}

// Fills a board with one hundred scores and submits one more. The board holds 100 entries, so
// either the new score or the worst old one has to go, and the category's sort decides which end
// is the worst.
TEST_F(Leaderboards, LocalKeepsTheBestHundred) {
    WriteCategories("<node id=\"high\" /><node id=\"time\" sort=\"ASCENDING\" />");
    struct Case {
        const char* category;
        int32_t extra;
        // Whether the new score is still on the board afterwards, told by its data and not by its
        // points.
        bool extraKept;
        int32_t removed;  // points no longer stored, or -1
    } cases[] = {
        {"high", 5, false, -1},      // lower than all: the list stays
        {"high", 1000, false, -1},   // equal to the lowest: the newest of the equals goes
        {"time", 5000, false, -1},   // slower than all in an ascending board
        {"time", 1050, true, 1099},  // the 101st removes the highest time
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.category) + " " + std::to_string(c.extra));
        // Both the file and the loaded database have to go. If either stayed, the second "high"
        // case would start with the hundred scores of the first one.
        std::filesystem::remove(UserPath("leaderboards-db.xml"));
        EngineDataManager::ReleaseDatabaseByPath(kDbPath);
        LocalLeaderboardsImplementation local;
        // The points run from 1000 to 1099. The worst entry is therefore 1000 on the descending
        // board and 1099 on the ascending one.
        for (int i = 0; i < 100; i++) {
            LeaderboardScore s = Score(1000 + i);
            local.SubmitScore(0, &s, c.category);
        }
        LeaderboardScore extra = Score(c.extra);
        // Points cannot tell the new 1000 from the old 1000, so the extra score carries a data
        // byte. The hundred others have none and are stored without a "data" value, which makes
        // its presence the mark.
        extra.data_size = 1;
        extra.data[0] = 77;  // marks the new score
        local.SubmitScore(0, &extra, c.category);
        EngineDMArray* array = local.GetStorage()->GetDatabase()->GetArray(c.category);
        ASSERT_EQ(array->GetNumberOfNodes(), 100);
        bool marked = false, removedFound = false;
        for (int i = 0; i < 100; i++) {
            if (array->GetValueByNodeIndex(i, "data")) marked = true;
            // In the case with 1050 on the ascending board, 1099 is the slowest of the 101 times
            // and must no longer be found. The other cases use -1 and skip this search.
            if (c.removed >= 0 && atoi(array->GetValueByNodeIndex(i, "points")) == c.removed) removedFound = true;
        }
        EXPECT_EQ(marked, c.extraKept);
        EXPECT_FALSE(removedFound);
        DeliverEvents();
    }
}

TEST_F(Leaderboards, LocalAnswersRangesFiltersAndTheTop) {
    WriteCategories("<node id=\"kills\" />");
    LocalLeaderboardsImplementation local;
    void* before = local.GetPlayerData(0);
    // Copied into a string because the id that GetPlayerData answers changes with submissions, as
    // the comparison below shows; a kept pointer could not serve as the old value.
    std::string id = (const char*)before;
    for (int points : {30, 10, 20}) {
        LeaderboardScore s = Score(points);
        local.SubmitScore(0, &s, "kills");
    }
    // The local service does not tell players apart by id: players 0 and 3 get the same text.
    EXPECT_STREQ((const char*)local.GetPlayerData(0), (const char*)local.GetPlayerData(3));
    EXPECT_NE(id, (const char*)local.GetPlayerData(0));

    // Filter 1 asks for friends, and the scores on the device have none. The answer is a success
    // with an empty list, not an error.
    local.RequestScores(1, 10, 1, "kills");
    SeenEvent friends = Answer();
    EXPECT_EQ(friends.status, 1);
    EXPECT_EQ(friends.total, 0);
    EXPECT_EQ(friends.count, 0);

    // The range covers ranks 0, 1 and 2. No entry has rank 0, so two scores come back, while start
    // is reported as it was asked for and total counts the whole board.
    local.RequestScores(0, 3, 0, "kills");
    SeenEvent from0 = Answer();
    EXPECT_EQ(from0.start, 0);
    EXPECT_EQ(from0.total, 3);
    ASSERT_EQ(from0.count, 2);
    EXPECT_EQ(from0.scores[0].score, 30);
    EXPECT_EQ(from0.scores[0].rank, 1);
    EXPECT_EQ(from0.scores[1].score, 20);
    EXPECT_EQ(from0.scores[1].rank, 2);
    // Both entries come from player 0, yet each submission is stored under its own id.
    EXPECT_STRNE(from0.scores[0].id, from0.scores[1].id);

    // The local service answers a request around the player's rank with the top of the board:
    // start is 1 and the best score, 30, comes first.
    local.RequestScoresAroundUserRank(2, 2, "kills");
    SeenEvent around = Answer();
    EXPECT_EQ(around.start, 1);
    ASSERT_EQ(around.count, 2);
    EXPECT_EQ(around.scores[0].score, 30);

    // Counts and starts at the ends of the int range answer nothing and never wrap.
    for (auto range : {std::pair<int, int>{1, -1}, {1, INT32_MAX}, {INT32_MAX, INT32_MAX}, {4, 5}}) {
        // The board has ranks 1 to 3. The range {1, INT32_MAX} covers them all and gives 3 scores.
        // The others give none: a negative count, a start whose sum with the count does not fit an
        // int, and a start one past the last rank.
        local.RequestScores(range.first, range.second, 0, "kills");
        SeenEvent e = Answer();
        EXPECT_EQ(e.total, 3);
        EXPECT_EQ(e.count, range.second == INT32_MAX && range.first == 1 ? 3 : 0);
    }
    // A category without stored scores still posts one event, with total 0, so a program waiting
    // for its answer gets one.
    local.RequestScores(1, 5, 0, "unknown");
    EXPECT_EQ(Answer().total, 0);
}

TEST_F(Leaderboards, LocalReadsDamagedValues) {
    WriteCategories("<node id=\"kills\" />");
    std::string many;
    // The numbers are 0 to 6, separated by single blanks, so each one is valid by itself and the
    // count of 189 alone is what makes the data unusable.
    for (int i = 0; i < 189; i++) many += (i ? " " : "") + std::to_string(i % 7);
    WriteText(UserPath("leaderboards-db.xml"),
              "<?xml version=\"1.0\"?>\n<root><array id=\"kills\">"
              "<node player=\"a\" points=\"50\" data=\"" +
                  many +
                  "\" />"
                  "<node player=\"b\" points=\"40\" data=\"1 2 \" />"
                  "<node player=\"c\" points=\"30\" data=\"300\" />"
                  "<node player=\"d\" points=\"20\" data=\"" +
                  std::string(600, '9') +
                  " 5\" />"
                  "<node player=\"e\" points=\"" +
                  std::string(600, '9') +
                  "\" />"
                  "<node player=\"f\" />"
                  "</array></root>");
    // Starts before the service is created so that anything logged while the file is loaded is
    // shown if the count below is wrong.
    LogCapture log;
    LocalLeaderboardsImplementation local;
    local.RequestScores(1, 10, 0, "kills");
    SeenEvent e = Answer();
    // No entry is dropped because of a damaged value. Sorted by points they come back as e, a, b,
    // c, d, f, although the file lists e fifth; the indexes below follow that order.
    ASSERT_EQ(e.count, 6) << log.All();
    EXPECT_STREQ(e.scores[0].player, "e");  // clamped to the int range
    EXPECT_EQ(e.scores[0].score, INT32_MAX);
    EXPECT_EQ(e.scores[1].data_size, 0);  // 189 numbers: no data
    // The blank after "1 2" starts a third, empty piece, which reads as 0. That makes three bytes:
    // 1, 2, 0.
    EXPECT_EQ(e.scores[2].data_size, 3);
    EXPECT_EQ(e.scores[2].data[0], 1);
    EXPECT_EQ(e.scores[2].data[1], 2);
    EXPECT_EQ(e.scores[2].data[2], 0);
    ASSERT_EQ(e.scores[3].data_size, 1);
    EXPECT_EQ(e.scores[3].data[0], 44);  // 300's low 8 bits
    ASSERT_EQ(e.scores[4].data_size, 2);
    EXPECT_EQ(e.scores[4].data[0], 0);  // a 600-digit piece reads 0
    EXPECT_EQ(e.scores[4].data[1], 5);
    EXPECT_STREQ(e.scores[5].player, "f");
    EXPECT_EQ(e.scores[5].score, 0);  // no points: 0
}

TEST_F(Leaderboards, LocalRoundTripScrambledAndPlain) {
    WriteCategories("<node id=\"kills\" />");
    // The same round trip runs twice, since the file is written in a readable form in developer
    // mode and scrambled otherwise, and both forms must load again.
    for (bool developer : {false, true}) {
        SCOPED_TRACE(developer ? "developer" : "player");
        std::filesystem::remove(UserPath("leaderboards-db.xml"));
        EngineDataManager::ReleaseDatabaseByPath(kDbPath);
        VQI_SetDeveloperMode(developer);
        {
            LocalLeaderboardsImplementation local;
            LeaderboardScore s = Score(-7);
            // Byte 1 is left at 0 between 255 and 9. This covers the highest byte value, which a
            // signed type would turn negative, and a zero that must not end the data early.
            s.data_size = 3;
            s.data[0] = 255;
            s.data[2] = 9;
            local.SubmitScore(1, &s, "kills");
        }
        // The points can be found as plain text in the file in developer mode and must not be
        // found there in the other round. The first 80 characters are printed if this fails.
        EXPECT_EQ(Db().find("points=\"-7\"") != std::string::npos, developer) << Db().substr(0, 80);
        // Without the release the second service could be handed the database still in memory, and
        // the test would not show that the file can be read back.
        EngineDataManager::ReleaseDatabaseByPath(kDbPath);
        LocalLeaderboardsImplementation reloaded;
        reloaded.RequestScores(1, 1, 0, "kills");
        SeenEvent e = Answer();
        ASSERT_EQ(e.count, 1);
        EXPECT_EQ(e.scores[0].score, -7);
        ASSERT_EQ(e.scores[0].data_size, 3);
        EXPECT_EQ(e.scores[0].data[0], 255);
        EXPECT_EQ(e.scores[0].data[2], 9);
        EXPECT_EQ(strlen(e.scores[0].player), 16u);  // "YYYY-MM-DD hh:mm"
    }
}

TEST_F(Leaderboards, LocalDamagedFileIsReportedAndKeptAside) {
    WriteCategories("<node id=\"kills\" />");
    // Ends inside the node's tag, so the parser cannot finish even the first entry.
    const std::string broken = "<root><array id=\"kills\"><node points=\"5\"";
    WriteText(UserPath("leaderboards-db.xml"), broken);
    // The report is made while the service is being created, so the capture has to exist before
    // it.
    LogCapture log;
    LocalLeaderboardsImplementation local;
    EXPECT_EQ(log.Count("Local leaderboards file 'user://leaderboards-db.xml' is damaged"), 1) << log.All();
    std::vector<unsigned char> aside = ReadHostFile(UserPath("leaderboards-db.xml.damaged"));
    // The copy kept aside must hold the same bytes as the damaged file, so that nothing of the
    // player's scores is lost when a new file takes its place.
    EXPECT_EQ(std::string(aside.begin(), aside.end()), broken);
    // The score of 5 in the broken text is not used: the board starts empty. The submission after
    // it shows that saving works again.
    local.RequestScores(1, 5, 0, "kills");
    EXPECT_EQ(Answer().total, 0);
    LeaderboardScore s = Score(3);
    EXPECT_EQ(local.SubmitScore(0, &s, "kills"), 1);
    local.RequestScores(1, 5, 0, "kills");
    EXPECT_EQ(Answer().total, 1);
}

TEST_F(Leaderboards, LocalFailedSaveKeepsThePreviousFile) {
    WriteCategories("<node id=\"kills\" />");
    VQI_SetDeveloperMode(true);
    LocalLeaderboardsImplementation local;
    for (int points : {1, 2, 3}) {
        LeaderboardScore s = Score(points);
        // A proper file with three scores has to exist first, or comparing the bytes later would
        // prove nothing.
        ASSERT_EQ(local.SubmitScore(0, &s, "kills"), 1);
    }
    const std::string before = Db();
    // A file-size limit makes every larger write fail part way, as a full disk would.
    struct rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    struct rlimit small = saved;
    // Only the soft limit is lowered. A process may raise that again up to the hard limit without
    // special rights, which the restoring call needs.
    small.rlim_cur = 64;
    // Writing past the limit raises SIGXFSZ, whose default action ends the process. Ignored, it
    // lets the write return an error that the save can handle.
    signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    LeaderboardScore s = Score(4);
    int saved_result = local.SubmitScore(0, &s, "kills");
    // Restored before the checks, because the limit holds for the whole process and would also cut
    // short a test log that goes to a file. For the same reason the result is kept in a variable
    // and checked afterwards.
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(saved_result, 0);
    EXPECT_EQ(Db(), before);
    local.RequestScores(1, 10, 0, "kills");
    EXPECT_EQ(Answer().total, 4);  // kept in memory
}

// ---- Simulated --------------------------------------------------------------------------------------

class Simulated : public Leaderboards {
protected:
    void SetUp() override {
        Leaderboards::SetUp();
        // Has to follow the base SetUp, which clears the feature texts. Without this text
        // Initialize() refuses.
        VQI_SetFeatureText(VQ_FEATURES_VARIANT, "LEADERBOARDS");
    }
    // Waits until n events came (answers arrive from threads).
    std::vector<SeenEvent> Wait(size_t n, int seconds = 10) {
        std::vector<SeenEvent> all;
        // The time limit keeps a missing answer from hanging the run: the list then comes back
        // shorter than n. It can also be longer, since one delivery may bring several events.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (all.size() < n && std::chrono::steady_clock::now() < until) {
            for (const SeenEvent& e : DeliverEvents()) all.push_back(e);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return all;
    }
};

// The network's simulated delay does not hold up the engine's shutdown: the shutdown cuts the
// answer thread's wait short, so the wait for engine threads ends at once. In a child process,
// since a shutdown cannot be taken back and the other cases share this one.
TEST_F(Simulated, AShutdownDoesNotWaitForTheAnswersDelay) {
    WriteCategories("<node id=\"kills\" />");
    // With this style the child runs the test program anew up to this statement instead of going
    // on from a plain fork, which is unreliable in a process that has threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The answer delay is 60000 ms, but the child must be done within 3 seconds of the shutdown
    // signal. Its exit code tells which step failed: 2 Initialize, 3 the request, 4 not exactly
    // one running thread after 50 ms, 5 threads that did not end, 6 too slow. _exit leaves out the
    // exit handlers and static destructors.
    EXPECT_EXIT(
        {
            SimulatedLeaderboardsImplementation simulated(10);
            simulated.SetAnswerDelay(60000);
            if (!simulated.Initialize()) _exit(2);
            if (!simulated.RequestScores(1, 10, 0, "kills")) _exit(3);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (VQI_GetRunningThreadCount() != 1) _exit(4);
            auto start = std::chrono::steady_clock::now();
            VQ_SignalShutdown();
            if (!VQI_WaitForThreads(50)) _exit(5);
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(3)) _exit(6);
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(Simulated, WithoutTheFeatureOrTheArrayItRefuses) {
    WriteCategories("<node id=\"a\" />");
    // Takes back what this fixture's SetUp set, so the missing feature is the one reason to
    // refuse; the categories file is valid at this point.
    VQI_SetFeatureText(VQ_FEATURES_VARIANT, nullptr);
    SimulatedLeaderboardsImplementation without;
    EXPECT_FALSE(without.Initialize());
    VQI_SetFeatureText(VQ_FEATURES_VARIANT, "LEADERBOARDS");
    WriteText(root_ + "/" + kCategoriesPath, "<root><array id=\"OTHER\" /></root>");
    EngineDataManager::ReleaseDatabaseByPath(kCategoriesPath);
    SimulatedLeaderboardsImplementation noArray;
    EXPECT_FALSE(noArray.Initialize());
}

TEST_F(Simulated, AnEmptyCategoryAndAnUnknownOne) {
    WriteCategories("<node id=\"empty\" />");
    SimulatedLeaderboardsImplementation simulated(0);  // every category draws 0 scores
    // Seeding comes before Initialize(), which draws the scores, so each run sees the same ones.
    simulated.Seed(7);
    ASSERT_TRUE(simulated.Initialize());
    auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(simulated.RequestScores(1, 10, 0, "empty"));
    EXPECT_TRUE(simulated.RequestScores(1, 10, 0, "x"));
    std::vector<SeenEvent> events = Wait(2);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ASSERT_EQ(events.size(), 2u);
    // No answer delay is set here, so this measures the service's own delay, with room for a slow
    // machine at the upper end.
    EXPECT_GE(seconds, 0.5);
    EXPECT_LE(seconds, 3.5);
    // The two answers may arrive in either order, so each event is recognised by its category. The
    // request for "x" was accepted with true as well; its failure shows in the event, as status 0
    // and an error text.
    for (const SeenEvent& e : events) {
        if (e.category == "empty") {
            EXPECT_EQ(e.status, 1);
            EXPECT_EQ(e.total, 0);
            EXPECT_EQ(e.count, 0);
        } else {
            EXPECT_EQ(e.status, 0);
            EXPECT_EQ(e.error, "Unknown leaderboard category 'x'.");
        }
    }
}

TEST_F(Simulated, RanksFiltersAndTheLocalPlayers) {
    WriteCategories("<node id=\"kills\" /><node id=\"time\" sort=\"ASCENDING\" />");
    SimulatedLeaderboardsImplementation simulated(40);
    simulated.Seed(11);
    simulated.SetAnswerDelay(0);
    ASSERT_TRUE(simulated.Initialize());
    const SimulatedLeaderboardCategory* kills = simulated.FindCategory("kills");
    ASSERT_NE(kills, nullptr);
    for (size_t i = 0; i < kills->scores.size(); i++) {
        // Ranks are plain positions counted from 1. Two entries with equal scores still get
        // different ranks.
        EXPECT_EQ(kills->scores[i].rank, (int)i + 1);
        if (i) {
            EXPECT_GE(kills->scores[i - 1].score, kills->scores[i].score);
        }
    }
    const SimulatedLeaderboardCategory* time = simulated.FindCategory("time");
    for (size_t i = 1; i < time->scores.size(); i++) EXPECT_LE(time->scores[i - 1].score, time->scores[i].score);

    // Filter 2: no list. Filter 1: friends and local players only, ranked within.
    simulated.RequestScores(1, 100, 2, "kills");
    SeenEvent none = Wait(1)[0];
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.total, 0);
    simulated.RequestScores(1, 100, 1, "kills");
    SeenEvent friends = Wait(1)[0];
    // Ranks are counted anew within the filtered list, so the first friend has rank 1 whatever
    // place that friend holds on the whole board.
    for (int i = 0; i < friends.count; i++) {
        std::string id = friends.scores[(size_t)i].id;
        // Searching backwards from position 0 can match at the very start only, which makes this a
        // test for the prefix.
        bool local = id.rfind("LOCAL_USER_", 0) == 0;
        bool isFriend = false;
        for (const std::string& f : simulated.GetFriendIds()) isFriend |= f == id;
        EXPECT_TRUE(local || isFriend) << id;
        EXPECT_EQ(friends.scores[(size_t)i].rank, i + 1);
    }

    // The local player 0 at rank 10 (then rank 2): around-rank requests start at 8 (then 1).
    struct Case {
        // The start is the rank minus half the count, rounded down, and at least 1. Rank 10 with 5
        // scores gives 10 - 2 = 8; rank 2 with 10 scores gives 2 - 5 = -3, which becomes 1.
        int rank, count, start;
    } cases[] = {{10, 5, 8}, {2, 10, 1}};
    for (const Case& c : cases) {
        SimulatedLeaderboardsImplementation board(0);
        board.Seed(3);
        board.SetAnswerDelay(0);
        // Must be written before Initialize(), which reads the categories. The constructor above
        // does not need them yet.
        WriteCategories("<node id=\"k\" />");
        ASSERT_TRUE(board.Initialize());
        // Twenty made-up players would drift; the local player alone ranks by the points given.
        for (int i = 0; i < 20; i++) {
            // The points go down in steps of ten from 1000 to 810, which leaves gaps where the
            // player's own score can be placed.
            LeaderboardScore s = Score(1000 - i * 10);
            board.SubmitScore(5, &s, "k");  // player 5 has no id: a new entry every time
        }
        const SimulatedLeaderboardCategory* k = board.FindCategory("k");
        ASSERT_GE(k->scores.size(), 20u);
        int rank = 0;
        // For rank 10 the score at index 8, which has rank 9, is used. Without drift it is 920, so
        // the player gets 919 and lands ahead of 910, at rank 10.
        LeaderboardScore mine = Score(0);
        // Points between the entries at ranks rank-1 and rank.
        mine.score = k->scores[(size_t)c.rank - 2].score - 1;
        board.SubmitScore(0, &mine, "k");
        // The rank is read from the board as it stands after the submission, found by the player's
        // id. k still points to the same category, whose list now includes the new entry.
        for (const LeaderboardScore& e : k->scores)
            if (strcmp(e.id, "LOCAL_USER_0") == 0) rank = e.rank;
        board.RequestScoresAroundUserRank(0, c.count, "k");
        SeenEvent e = Wait(1)[0];
        // The drift may move the player a little: the start follows the rank it has now.
        EXPECT_EQ(e.start, rank - c.count / 2 < 1 ? 1 : rank - c.count / 2);
        // Ties the computed start back to the table: if drift moves the player from rank 10 to 11,
        // the start must move from 8 to 9 as well.
        EXPECT_EQ(rank - c.count / 2 < 1 ? 1 : rank - c.count / 2, c.start + (rank - c.rank)) << rank;
    }
}

TEST_F(Simulated, SubmissionsOfPlayersWithAndWithoutIds) {
    WriteCategories("<node id=\"kills\" />");
    SimulatedLeaderboardsImplementation simulated(0);
    simulated.Seed(5);
    ASSERT_TRUE(simulated.Initialize());
    // Player 5 has no id to find an earlier entry by, so the same score sent twice makes two
    // entries, both with an empty id.
    for (int round = 0; round < 2; round++) {
        LeaderboardScore s = Score(100);
        simulated.SubmitScore(5, &s, "kills");
    }
    int strangers = 0;
    for (const LeaderboardScore& e : simulated.FindCategory("kills")->scores) {
        if (strcmp(e.player, "Local Player 5") == 0) {
            EXPECT_STREQ(e.id, "");
            strangers++;
        }
    }
    EXPECT_EQ(strangers, 2);
    // Player 0 has an id, so the second submission replaces the first and one entry remains. The
    // simulated service takes the latest score, not the best.
    LeaderboardScore good = Score(900), worse = Score(50);
    simulated.SubmitScore(0, &good, "kills");
    simulated.SubmitScore(0, &worse, "kills");
    int found = 0;
    for (const LeaderboardScore& e : simulated.FindCategory("kills")->scores) {
        if (strcmp(e.id, "LOCAL_USER_0") != 0) continue;
        found++;
        EXPECT_EQ(e.score, 50);  // a worse score lowers the entry
    }
    EXPECT_EQ(found, 1);
    // Of the players asked here, number 3 has an id and number 4 gets null. The code above uses
    // player 5 for the same lack of an id.
    EXPECT_EQ(simulated.GetPlayerData(4), nullptr);
    EXPECT_STREQ((const char*)simulated.GetPlayerData(3), "LOCAL_USER_3");
}

TEST_F(Simulated, AnswersLeaveTheProgramsRandomSequenceAlone) {
    WriteCategories("<node id=\"kills\" />");
    SimulatedLeaderboardsImplementation simulated(200);
    simulated.SetAnswerDelay(50);
    // Has to run before srand(1234), since its own draw from rand() would shift the sequence that
    // is compared.
    ASSERT_TRUE(simulated.Initialize());  // seeds itself from rand() once
    srand(1234);
    std::vector<int> expected;
    // Records what rand() gives from this seed when nothing else draws. The same seed is then set
    // again, so one draw by the service or its answer threads would make the second list differ.
    for (int i = 0; i < 20; i++) expected.push_back(rand());
    srand(1234);
    for (int i = 0; i < 20; i++) {
        // Mixes starts from 0 to 19, the filters 0, 1 and 2, and a known with an unknown category,
        // so that many different paths through the service run between the two recordings.
        simulated.RequestScores(i, 5, i % 3, i % 2 ? "kills" : "gone");
        LeaderboardScore s = Score(i * 100);
        // Players 0 to 5 take turns, which covers both those with an id and those without.
        simulated.SubmitScore(i % 6, &s, "kills");
    }
    std::vector<int> drawn;
    for (int i = 0; i < 20; i++) drawn.push_back(rand());
    EXPECT_EQ(drawn, expected);
    // Each of the 20 requests is answered with one event, including those for the unknown category
    // and those with filter 2.
    EXPECT_EQ(Wait(20).size(), 20u);
}

}  // namespace
