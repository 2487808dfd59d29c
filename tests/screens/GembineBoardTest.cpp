// The mini-game's board without a screen: moves and merges per direction, which gems slide, the
// level cap, merge rewards, the next gems' levels, the tutorial, spawning, the end of a game with
// its statistics and the animations' timing. The gameplay generator is seeded per test.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <set>
#include <string>
#include <vector>

#include "GembineTestSupport.h"
#include "screens/GembineBoard.h"

namespace {

const int E = -1;  // an empty cell in a row of levels

class GembineBoardTest : public ::testing::Test {
protected:
    void SetUp() override {
        srand(7);
        Gembine::SetServices(&services_);
        LoadGembineGemKinds();
        LoadGembineTutorialSteps(false);
    }
    void TearDown() override { Gembine::SetServices(nullptr); }

    // An empty board of the first kind, 16 drawable levels, no tutorial.
    void EmptyBoard(int width, int height) {
        board_.Reset(width, height, 1, false);
        board_.frame_count = 16;
        for (GembineCell& cell : board_.cells) cell.kind = nullptr, cell.level = 0;
    }
    void Put(int column, int row, int level, int kind = 0) {
        GembineCell* cell = board_.CellAt(column, row);
        ASSERT_NE(cell, nullptr);
        cell->kind = level == E ? nullptr : &GembineGemKinds()[(size_t)kind];
        cell->level = level == E ? 0 : level;
    }
    int LevelAt(int column, int row) {
        const GembineCell* cell = board_.CellAt(column, row);
        return cell && cell->kind ? cell->level : E;
    }
    int GemCount() {
        int n = 0;
        for (const GembineCell& cell : board_.cells) n += cell.kind != nullptr;
        return n;
    }
    // A full board of distinct levels (nothing can move), optionally with one equal pair.
    void FullBoard(int size) {
        EmptyBoard(size, size);
        for (int row = 0; row < size; row++)
            for (int column = 0; column < size; column++) Put(column, row, (column + row * size) % 16);
    }
    // Spawns held back (developer mode with S held), so that a move shows only the rule.
    void BlockSpawns() {
        services_.developer = true;
        services_.held_keys.insert(83);
    }

    RecordingGembineServices services_;
    GembineBoard board_;
};

// The i-th cell from the leading edge of a line moved towards `direction`.
void LineCell(int direction, int length, int i, int* column, int* row) {
    *column = 0, *row = 0;
    if (direction == GEMBINE_LEFT) *column = i;
    if (direction == GEMBINE_RIGHT) *column = length - 1 - i;
    if (direction == GEMBINE_UP) *row = i;
    if (direction == GEMBINE_DOWN) *row = length - 1 - i;
}

struct MoveCase {
    std::vector<int> before, after;
    std::vector<bool> slides;  // CanCellMove of each cell before the move
};

TEST_F(GembineBoardTest, EachDirectionMovesGemsOneCellAndMergesEqualPairsOnce) {
    const std::vector<MoveCase> cases = {
        {{1, 1, 1}, {2, 1, E}, {false, true, true}},
        {{2, 1, 1}, {2, 2, E}, {false, false, true}},
        {{3, 4, E, 5}, {3, 4, 5, E}, {false, false, false, true}},
        {{E, 1, 2}, {1, 2, E}, {false, true, true}},
        {{3, 4, 5}, {3, 4, 5}, {false, false, false}},
    };
    BlockSpawns();
    for (int direction : {GEMBINE_LEFT, GEMBINE_RIGHT, GEMBINE_UP, GEMBINE_DOWN}) {
        for (size_t n = 0; n < cases.size(); n++) {
            const MoveCase& c = cases[n];
            int length = (int)c.before.size();
            bool horizontal = direction == GEMBINE_LEFT || direction == GEMBINE_RIGHT;
            EmptyBoard(horizontal ? length : 1, horizontal ? 1 : length);
            int column, row;
            for (int i = 0; i < length; i++)
                LineCell(direction, length, i, &column, &row), Put(column, row, c.before[i]);
            for (int i = 0; i < length; i++) {
                LineCell(direction, length, i, &column, &row);
                EXPECT_EQ(board_.CanCellMove(direction, column, row), (bool)c.slides[i])
                    << "direction " << direction << " case " << n << " cell " << i;
            }
            board_.ApplyMove(direction);
            for (int i = 0; i < length; i++) {
                LineCell(direction, length, i, &column, &row);
                EXPECT_EQ(LevelAt(column, row), c.after[i])
                    << "direction " << direction << " case " << n << " cell " << i;
            }
        }
    }
}

TEST_F(GembineBoardTest, TwoTopLevelGemsMergeAndStayAtTheTopLevel) {
    BlockSpawns();
    EmptyBoard(4, 1);
    Put(0, 0, 15);
    Put(1, 0, 15);
    board_.ApplyMove(GEMBINE_LEFT);
    EXPECT_EQ(LevelAt(0, 0), 15);
    EXPECT_EQ(LevelAt(1, 0), E);
    EXPECT_EQ(board_.score, 5625);
    // With fewer frames than levels the top drawable level no longer merges.
    EmptyBoard(4, 1);
    board_.frame_count = 1;
    Put(0, 0, 1);
    Put(1, 0, 1);
    EXPECT_FALSE(board_.CanMove(GEMBINE_LEFT));
}

TEST_F(GembineBoardTest, AMergeCountsPlaysAndFlashesAtTheCellCentre) {
    BlockSpawns();
    EmptyBoard(4, 4);
    Put(0, 2, 2);
    Put(1, 2, 2);
    board_.ApplyMove(GEMBINE_LEFT);
    EXPECT_EQ(LevelAt(0, 2), 3);
    EXPECT_EQ(services_.stats["Red_3"], 1);
    EXPECT_EQ(services_.Count("Sound sfx/gembine/combine 1.00"), 1);
    EXPECT_EQ(board_.score, 25 * 9);
    EXPECT_EQ(board_.highest_level, 3);
    ASSERT_EQ(board_.particles.live_count, 1);
    const UIParticle* flash = board_.particles.live_head.next;
    EXPECT_FLOAT_EQ(flash->position[0], 30);
    EXPECT_FLOAT_EQ(flash->position[1], 150);
    EXPECT_FLOAT_EQ(flash->lifetime, 0.75f);
    EXPECT_EQ(flash->blend_mode, 2);
}

TEST_F(GembineBoardTest, NewGemsReachLevelTwoOnlyAfterALevelSixMerge) {
    EmptyBoard(4, 4);
    auto levels_seen = [&]() {
        std::set<int> seen;
        for (int i = 0; i < 300; i++) {
            seen.insert(board_.next_level);
            board_.SpawnGem(GEMBINE_UP);
            for (GembineCell& cell : board_.cells) cell.kind = nullptr;
        }
        return seen;
    };
    EXPECT_EQ(levels_seen(), (std::set<int>{0, 1}));
    BlockSpawns();
    Put(0, 0, 5);
    Put(1, 0, 5);
    board_.ApplyMove(GEMBINE_LEFT);
    ASSERT_EQ(board_.highest_level, 6);
    services_.developer = false;
    board_.SpawnGem(GEMBINE_UP);  // a next gem chosen under the new highest level
    for (GembineCell& cell : board_.cells) cell.kind = nullptr;
    EXPECT_EQ(levels_seen(), (std::set<int>{0, 1, 2}));
}

TEST_F(GembineBoardTest, ASeededResetPlacesFiveGemsInTheGeneratorsOrder) {
    for (unsigned seed : {11u, 12u, 13u}) {
        srand(seed);
        board_.Reset(5, 5, 2, false);
        // The same draws made here: kind, level, then per gem (kind and level after the first) the
        // gem's level, column and row, then the next gem.
        srand(seed);
        std::vector<int> kinds(25, -1), levels(25, 0);
        int kind = rand() % 2;
        rand();  // the first gem's next level (nothing merged yet: below 2)
        for (int i = 0; i < 5; i++) {
            if (i > 0) kind = rand() % 2, rand();
            int level = rand() % 3, column = rand() % 5, row = rand() % 5;
            kinds[(size_t)(row * 5 + column)] = kind;
            levels[(size_t)(row * 5 + column)] = level;
        }
        int next_kind = rand() % 2, next_level = rand() % 2;
        for (const GembineCell& cell : board_.cells) {
            size_t i = (size_t)(cell.row * 5 + cell.column);
            int cell_kind = cell.kind ? (int)(cell.kind - &GembineGemKinds()[0]) : -1;
            EXPECT_EQ(cell_kind, kinds[i]) << seed << " cell " << i;
            EXPECT_TRUE(!cell.kind || cell.level == levels[i]) << seed << " cell " << i;
        }
        EXPECT_EQ(board_.next_kind, &GembineGemKinds()[(size_t)next_kind]) << seed;
        EXPECT_EQ(board_.next_level, next_level) << seed;
    }
}

TEST_F(GembineBoardTest, AnEmptyBoardHasNoMove) {
    EmptyBoard(4, 4);
    EXPECT_FALSE(board_.IsAnyMovePossible());
    Put(3, 3, 0);
    EXPECT_TRUE(board_.IsAnyMovePossible());
    EXPECT_FALSE(board_.CanMove(GEMBINE_RIGHT));
    EXPECT_FALSE(board_.CanMove(GEMBINE_DOWN));
}

TEST_F(GembineBoardTest, TheTutorialGuidesTheFirstMovesAndEnds) {
    board_.Reset(4, 4, 1, true);
    board_.frame_count = 16;
    EXPECT_EQ(LevelAt(2, 2), 0);
    EXPECT_EQ(LevelAt(0, 3), 0);
    EXPECT_EQ(GemCount(), 2);
    // The first two moves advance the text whatever their direction and add no gem.
    board_.ApplyMove(GEMBINE_DOWN);
    EXPECT_EQ(board_.tutorial_step, 1);
    EXPECT_EQ(GemCount(), 2);
    board_.ApplyMove(GEMBINE_LEFT);
    EXPECT_EQ(board_.tutorial_step, 2);
    EXPECT_EQ(GemCount(), 2);
    // "COMBINE": moves without the merge add nothing.
    board_.ApplyMove(GEMBINE_UP);
    board_.ApplyMove(GEMBINE_DOWN);
    EXPECT_EQ(board_.tutorial_step, 2);
    EXPECT_EQ(GemCount(), 2);
    board_.ApplyMove(GEMBINE_LEFT);  // the two gems meet in the bottom row
    EXPECT_EQ(board_.tutorial_step, 3);
    EXPECT_EQ(LevelAt(0, 3), 1);
    // "COMBINED" passes on the next move.
    board_.ApplyMove(GEMBINE_UP);
    EXPECT_EQ(board_.tutorial_step, 4);
    EXPECT_TRUE(board_.tutorial);
    // A merge at "END" turns the tutorial off.
    BlockSpawns();
    EmptyBoard(4, 4);
    board_.tutorial = true;
    board_.tutorial_step = 7;
    Put(0, 0, 0);
    Put(1, 0, 0);
    board_.ApplyMove(GEMBINE_LEFT);
    EXPECT_FALSE(board_.tutorial);
}

TEST_F(GembineBoardTest, NewGemsEnterFromTheEdgeTheGemsLeft) {
    struct {
        int direction;
        int column, row;  // the edge's fixed coordinate; -1 for the random one
    } cases[] = {{GEMBINE_UP, -1, 3}, {GEMBINE_DOWN, -1, 0}, {GEMBINE_LEFT, 3, -1}, {GEMBINE_RIGHT, 0, -1}};
    for (const auto& c : cases) {
        for (int attempt = 0; attempt < 20; attempt++) {
            EmptyBoard(4, 4);
            board_.SpawnGem(c.direction);
            ASSERT_EQ(GemCount(), 1) << c.direction;
            for (const GembineCell& cell : board_.cells) {
                if (!cell.kind) continue;
                EXPECT_TRUE(c.column < 0 || cell.column == c.column) << c.direction;
                EXPECT_TRUE(c.row < 0 || cell.row == c.row) << c.direction;
                EXPECT_TRUE(cell.spawning);
                EXPECT_EQ(cell.spawn_direction, c.direction);
            }
        }
    }
}

TEST_F(GembineBoardTest, AFullEdgeTakesNoGemAndTheGameGoesOnWhileMergesRemain) {
    FullBoard(4);
    Put(0, 1, LevelAt(0, 0));  // one vertical pair: only up and down can move
    int before = GemCount();
    board_.ApplyMove(GEMBINE_LEFT);
    EXPECT_EQ(GemCount(), before);
    EXPECT_FALSE(board_.game_over);
    EXPECT_TRUE(board_.IsAnyMovePossible());
    EXPECT_EQ(services_.CountPrefix("LogEvent"), 0);
}

struct FinishCase {
    int32_t score;
    int32_t stored;
    bool message;
    int32_t stored_after;
};

TEST_F(GembineBoardTest, TheEndCountsTheGameOnceAndOffersTheSecretStageAbove54321) {
    const FinishCase cases[] = {
        {54322, 0, true, 54322}, {54321, 0, false, 54321}, {55000, 60000, true, 60000}, {100, 54321, false, 54321}};
    for (const FinishCase& c : cases) {
        services_.stats.clear();
        services_.calls.clear();
        services_.stats["GEMBINE_HIGHSCORE"] = c.stored;
        FullBoard(4);
        board_.score = c.score;
        board_.play_time = 1234;
        board_.ApplyMove(GEMBINE_LEFT);
        board_.ApplyMove(GEMBINE_UP);
        EXPECT_TRUE(board_.game_over);
        EXPECT_EQ(board_.finish_count, 1);
        EXPECT_EQ(services_.stats["GEMBINE_GAMES_PLAYED"], 1);
        EXPECT_EQ(services_.stats["GEMBINE_TOTAL_SCORE"], c.score);
        EXPECT_EQ(services_.stats["GEMBINE_DURATION"], 1234);
        EXPECT_EQ(services_.Count("LogEvent GembineFinish,Score," + std::to_string(c.score)), 1);
        EXPECT_EQ(services_.Count("Message Gembine HighScoreMade=1"), c.message ? 1 : 0) << c.score;
        EXPECT_EQ(services_.stats["GEMBINE_HIGHSCORE"], c.stored_after) << c.score;
        EXPECT_GE(services_.Count("Save"), 1);
    }
}

TEST_F(GembineBoardTest, PlayTimeKeepsTheMillisecondsFractions) {
    EmptyBoard(4, 4);
    Put(0, 0, 0);
    for (int i = 0; i < 3600; i++) board_.Update(1.0f / 60.0f);
    EXPECT_NEAR(board_.play_time, 60000, 1);
    // Steps that are zero, negative or not a number add nothing.
    int32_t before = board_.play_time;
    for (float dt : {0.0f, -1.0f, (float)NAN}) board_.Update(dt);
    EXPECT_EQ(board_.play_time, before);
}

TEST_F(GembineBoardTest, MovesBumpsAndSlideInsTakeFourSixteenths) {
    EmptyBoard(4, 4);
    Put(3, 0, 0);
    for (int state : {GEMBINE_BUMPING, GEMBINE_MOVING}) {
        board_.move_direction = GEMBINE_LEFT;
        board_.move_state = state;
        board_.move_progress = 0;
        for (int i = 0; i < 3; i++) board_.Update(1.0f / 16.0f);
        EXPECT_EQ(board_.move_state, state);
        board_.Update(1.0f / 16.0f);
        EXPECT_EQ(board_.move_state, GEMBINE_IDLE);
        EXPECT_EQ(board_.move_direction, 0);
    }
    EXPECT_EQ(LevelAt(2, 0), 0);  // the move was applied
    GembineCell* spawned = nullptr;
    for (GembineCell& cell : board_.cells)
        if (cell.spawning) spawned = &cell;
    ASSERT_NE(spawned, nullptr);
    // The update that ended the move made the gem and counted its first sixteenth already.
    EXPECT_FLOAT_EQ(spawned->spawn_progress, 0.25f);
    for (int i = 0; i < 2; i++) board_.Update(1.0f / 16.0f);
    EXPECT_TRUE(spawned->spawning);
    board_.Update(1.0f / 16.0f);
    EXPECT_FALSE(spawned->spawning);
}

TEST_F(GembineBoardTest, TheShownScoreRunsUpToTheScoreAndNeverPassesIt) {
    EmptyBoard(4, 4);
    Put(0, 0, 0);
    board_.score = 5625;
    float last = 0;
    for (int i = 0; i < 200; i++) {
        board_.Update(1.0f / 60.0f);
        EXPECT_LE(board_.shown_score, 5625.0f);
        EXPECT_GE(board_.shown_score, last);
        last = board_.shown_score;
    }
    EXPECT_EQ(board_.shown_score, 5625.0f);
}

}  // namespace

// tools/gen-sounds.sh --metagame makes the mini-game's committed sounds and music.
TEST(GembineData, TheToolRemakesTheCommittedSoundsByteForByte) {
    char folder[] = "/tmp/vq-gembine-sounds-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string command = std::string(VQ_SOURCE_DIR) + "/tools/gen-sounds.sh --metagame '" + folder + "'";
    ASSERT_EQ(system(command.c_str()), 0);
    for (const char* file : {"sfx/gembine/move.wav", "sfx/gembine/move-invalid.wav", "sfx/gembine/combine.wav",
                             "music/metagame/Ambient_Space.wav"}) {
        const std::string made = std::string(folder) + "/" + file;
        const std::string shipped = std::string(VQ_SOURCE_DIR) + "/data/base/" + file;
        EXPECT_EQ(system(("cmp -s '" + made + "' '" + shipped + "'").c_str()), 0) << file;
    }
    ASSERT_EQ(system(("rm -rf '" + std::string(folder) + "'").c_str()), 0);
}
