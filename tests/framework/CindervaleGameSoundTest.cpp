/*
 * Checks how sounds made by actors are queued, delayed and delivered to the enemies that can hear
 * them. An event is added with a volume, a radius and a start timer; updates move the timer on,
 * and once it passes a quarter of a second the event is delivered and leaves the queue. Who hears
 * it, and how loudly, follows from the walkable path, so walls and actors have to be placed before
 * the pathfinder is built. The tests set timers by hand to choose the update that delivers, then
 * read the list of heard sounds.
 */
#include <cmath>
#include <limits>

#include "EngineTestSupport.h"
#include "RulesCombatTestSupport.h"
#include "actors/NavigationGrid.h"

namespace {

// The side of a cell in world units. Radii in the rules are worldwide units as well, so 25 cells
// are 1500.
const float kCell = 60.0f;

// Cell 2, for example, gives 2 x 60 + 30 = 150.
float CellCentre(int c) { return (float)c * kCell + 30.0f; }

class SoundEventsTest : public RulesWorld {
protected:
    void SetUp() override {
        RulesWorld::SetUp();
        // Registered only if it is not known yet, since SetUp runs for every test and a prototype
        // may still be there from the one before.
        if (!ActorAI::FindByName("StunGrenade")) ActorAI::Register(new ActorAI("StunGrenade"));
        // This type and the next differ only in their AI name, and that is enough for the event of
        // one to be marked as a stun and the other not.
        WriteType("actors/r-stun.xml",
                  "ai=\"StunGrenade\" renderer=\"Default\" additional_flags=\"SOLID\" friend_group=\"GRENADES\" "
                  "hit_points=\"1\"");
        WriteType("actors/r-frag.xml",
                  "ai=\"Null\" renderer=\"Default\" additional_flags=\"SOLID\" friend_group=\"GRENADES\" "
                  "hit_points=\"1\"");
    }
    // A sound of the kind made by the source, with its timer set to be delivered at the next update.
    void MakeSound(Actor* source, int kind) {
        // A failed assertion in here ends only this helper, not the test that called it.
        int before = game->sound_events.Count();
        game->AddSoundEvent(source, kind);
        ASSERT_EQ(game->sound_events.Count(), before + 1);
        // A fresh timer lies between -0.1 and 0.1. Setting 0.3 puts it past the 0.25 delay, so
        // even an update of 0 seconds delivers the event.
        game->sound_events.Last().timer = 0.3f;
    }
    // Returns copies, so a result stays valid after the shared list is cleared.
    std::vector<HeardSound> HeardBy(Actor* hearer) {
        std::vector<HeardSound> out;
        for (const HeardSound& h : Heard())
            if (h.hearer == hearer) out.push_back(h);
        return out;
    }
};

TEST_F(SoundEventsTest, AnEventIsHeardOnceItsTimerPassesTheDelay) {
    Actor* shooter = SpawnPlayer(CellCentre(2), CellCentre(2));
    SpawnHearer(CellCentre(5), CellCentre(2));
    BuildPathfinder();
    struct Row {
        float start;
        float notYet;
        float heard;
    } rows[] = {{-0.1f, 0.349f, 0.351f}, {0.1f, 0.149f, 0.151f}};
    for (const Row& row : rows) {
        Heard().clear();
        game->AddSoundEvent(shooter, 2);
        ASSERT_EQ(game->sound_events.Count(), 1);
        // Replaces the start timer the game chose, which would otherwise vary within its range and
        // blur the limit.
        game->sound_events[0].timer = row.start;
        game->UpdateSoundEvents(row.notYet);
        EXPECT_TRUE(Heard().empty()) << row.start;
        game->UpdateSoundEvents(row.heard - row.notYet);
        EXPECT_EQ(Heard().size(), 1u) << row.start;
        EXPECT_EQ(game->sound_events.Count(), 0) << "a delivered event is removed";
    }
}

TEST_F(SoundEventsTest, EventsAreDeliveredInTheOrderTheyWereMade) {
    Actor* a = SpawnPlayer(CellCentre(2), CellCentre(2));
    Actor* b = SpawnPlayer(CellCentre(3), CellCentre(6));
    Actor* c = SpawnPlayer(CellCentre(4), CellCentre(9));
    SpawnHearer(CellCentre(6), CellCentre(5));
    BuildPathfinder();
    // The three sources stand in rows 2, 6 and 9, so the y position of a heard sound tells which
    // one made it.
    for (Actor* source : {a, b, c}) MakeSound(source, 2);
    // If delivery went by age, this event would come first. The checks below want it second.
    game->sound_events[1].timer = 0.5f;  // older in time, but made second
    game->UpdateSoundEvents(0.0f);
    ASSERT_EQ(Heard().size(), 3u);
    EXPECT_FLOAT_EQ(Heard()[0].position[1], CellCentre(2));
    EXPECT_FLOAT_EQ(Heard()[1].position[1], CellCentre(6));
    EXPECT_FLOAT_EQ(Heard()[2].position[1], CellCentre(9));
}

// A wall of indestructible pieces down column 8 from row 0 to row 14: from (6, 1) to (10, 1) the
// walk runs around its end, about 30 cells, though the straight line is 4 cells.
TEST_F(SoundEventsTest, HearingGoesAlongTheWalkablePathsBoundedByTheRadius) {
    Actor* shooter = SpawnPlayer(CellCentre(6), CellCentre(1));
    Actor* behind = SpawnHearer(CellCentre(10), CellCentre(1));
    Actor* open = SpawnHearer(CellCentre(6), CellCentre(5));
    // Fifteen pieces in rows 0 to 14. They must stand before the pathfinder is built, or the path
    // to the hearer behind them would run straight through.
    for (int row = 0; row <= 14; ++row) ASSERT_NE(PlaceWall(8, row), nullptr);
    BuildPathfinder();
    MakeSound(shooter, 2);
    game->UpdateSoundEvents(0.0f);
    EXPECT_TRUE(HeardBy(behind).empty()) << "the path is longer than the 25-cell radius";
    ASSERT_EQ(HeardBy(open).size(), 1u);
    const HeardSound h = HeardBy(open)[0];
    EXPECT_EQ(h.kind, 2);
    EXPECT_FALSE(h.sighting);
    // The source is up the column at row 1 and the hearer at row 5, so the way leads towards
    // smaller y. The tolerance allows for a first step that is not quite straight.
    EXPECT_NEAR(h.direction[1], -1.0f, 0.3f) << "the way to the sound";
    EXPECT_GT(h.loudness, 0.0f);
}

TEST_F(SoundEventsTest, AGunshotInSightWithinEightCellsIsFiveTimesLouder) {
    Actor* shooter = SpawnPlayer(CellCentre(1), CellCentre(1));
    Actor* near = SpawnHearer(CellCentre(8), CellCentre(1));  // 7 cells
    Actor* far = SpawnHearer(CellCentre(1), CellCentre(10));  // 9 cells
    BuildPathfinder();
    // 0.3 at 7 cells before the boost: volume x (1 - 7/25)^2 = 0.3.
    game->sound_volume_gunshot = 0.3f / 0.5184f;
    MakeSound(shooter, 2);
    game->UpdateSoundEvents(0.0f);
    ASSERT_EQ(HeardBy(near).size(), 1u);
    ASSERT_EQ(HeardBy(far).size(), 1u);
    // 0.3 x 5 would be 1.5, and the loudness is limited to 1.
    EXPECT_FLOAT_EQ(HeardBy(near)[0].loudness, 1.0f) << "0.3 x 5, clamped";
    // At 9 cells: 0.5787 x 0.64^2 is about 0.237. With the boost it would have reached the limit
    // of 1, so the two cases cannot be confused.
    const float expected = 0.3f / 0.5184f * powf(1.0f - 9.0f / 25.0f, 2.0f);
    EXPECT_NEAR(HeardBy(far)[0].loudness, expected, 0.03f) << "beyond 8 cells nothing is raised";
}

TEST_F(SoundEventsTest, AStunBehindAWallIsNotDeliveredButAnExplosionIs) {
    Actor* stun = Spawn("actors/r-stun.xml", CellCentre(3), CellCentre(5));
    Actor* frag = Spawn("actors/r-frag.xml", CellCentre(3), CellCentre(5));
    Actor* behind = SpawnHearer(CellCentre(6), CellCentre(5));
    Actor* open = SpawnHearer(CellCentre(3), CellCentre(8));
    // Three pieces in column 4 block the straight line from cell 3 to cell 6 but leave a short way
    // around. So the hearer behind them is within reach on foot and out of sight.
    for (int row = 4; row <= 6; ++row) ASSERT_NE(PlaceWall(4, row), nullptr);
    ASSERT_TRUE(stun && frag);
    BuildPathfinder();
    MakeSound(stun, 1);
    // The mark is set when the event is made, from the source actor; the caller passes the same
    // kind 1 for both grenades.
    EXPECT_TRUE(game->sound_events.Last().stun);
    game->UpdateSoundEvents(0.0f);
    EXPECT_TRUE(HeardBy(behind).empty()) << "a stun needs sight";
    EXPECT_EQ(HeardBy(open).size(), 1u) << "in the open it is heard";
    Heard().clear();
    MakeSound(frag, 1);
    EXPECT_FALSE(game->sound_events.Last().stun);
    game->UpdateSoundEvents(0.0f);
    EXPECT_EQ(HeardBy(behind).size(), 1u) << "an explosion is heard around the wall";
}

TEST_F(SoundEventsTest, TheKindsTakeTheirVolumesAndAnEnemyShotIsPlacedAtThePlayer) {
    Actor* player = SpawnPlayer(CellCentre(2), CellCentre(2));
    Actor* enemy = Spawn("actors/t-soldier.xml", CellCentre(9), CellCentre(9));
    ASSERT_TRUE(player && enemy);
    struct Row {
        int kind;
        float volume;
    } rows[] = {{1, 1.0f}, {2, 0.5f}, {3, 0.05f}, {5, 1.0f}, {7, 0.8f}};
    for (const Row& row : rows) {
        game->sound_events.Clear();
        game->AddSoundEvent(player, row.kind);
        ASSERT_EQ(game->sound_events.Count(), 1) << row.kind;
        const SoundEvent& e = game->sound_events[0];
        EXPECT_FLOAT_EQ(e.volume, row.volume) << row.kind;
        // The radius is the same for every kind listed, 25 cells or 1500 units. Only the volume
        // tells them apart.
        EXPECT_FLOAT_EQ(e.radius, 25.0f * kCell);
        EXPECT_GE(e.timer, -0.1f);
        EXPECT_LT(e.timer, 0.1f);
    }
    game->sound_events.Clear();
    // None of these kinds makes a queued event, and nor does kind 4 as long as the enemy has no
    // target.
    for (int kind : {0, 6, 8, -1}) game->AddSoundEvent(player, kind);
    game->AddSoundEvent(enemy, 4);
    EXPECT_EQ(game->sound_events.Count(), 0) << "other kinds, and an enemy shot without a player target";
    enemy->targetHandle.Set(player);
    game->AddSoundEvent(enemy, 4);
    ASSERT_EQ(game->sound_events.Count(), 1);
    EXPECT_FLOAT_EQ(game->sound_events[0].volume, 0.005f);
    // The enemy stands in cell 9, yet the event lies at its target in cell 2.
    EXPECT_FLOAT_EQ(game->sound_events[0].x, CellCentre(2));
    // With the gunshot volume at 0 the event would be silent, so it is dropped when it is made and
    // the count stays at 1.
    game->sound_volume_gunshot = 0.0f;
    game->AddSoundEvent(player, 2);
    EXPECT_EQ(game->sound_events.Count(), 1) << "silent events are not kept";
}

TEST_F(SoundEventsTest, TheSoundFloodStopsAtItsBoundOrOnceEveryHearerIsReached) {
    BuildPathfinder();
    Pathfinding::DistanceField* field = stage->pathfinder->fields[Pathfinding::kSoundClass];
    const float source[2] = {CellCentre(8), CellCentre(8)};
    const float near[2] = {CellCentre(9), CellCentre(8)};
    const float far[2] = {CellCentre(14), CellCentre(8)};
    // The bound is a path cost in world units, here 4 x 60 = 240. The returned number grows with
    // the area flooded, which is what the comparisons below use.
    const int whole = field->FloodWithin(source, 4 * (int32_t)kCell, nullptr, 0);
    ASSERT_NE(field->GetEntryAt(near), nullptr);
    EXPECT_EQ(field->GetEntryAt(far), nullptr) << "6 cells is past a 4-cell bound";
    Pathfinding::NavigationNode* goal = field->NodeFor(near);
    // The same bound with one goal: the flood may stop as soon as that node is reached, so it
    // covers less than a quarter of the area, and the goal still has a valid cost.
    const int early = field->FloodWithin(source, 4 * (int32_t)kCell, &goal, 1);
    EXPECT_LT(early, whole / 4) << "the flood ends once its one hearer is reached";
    ASSERT_NE(field->GetEntryAt(near), nullptr);
    EXPECT_NEAR((float)field->GetEntryAt(near)->cost, kCell, 0.5f * kCell) << "about a cell, on the lattice";
    EXPECT_EQ(field->FloodWithin(source, -1, nullptr, 0), 0);
    // Adding a step's cost to a bound this large must not overflow, or the flood would end at once
    // instead of covering more than before.
    EXPECT_GT(field->FloodWithin(source, 2147483647, nullptr, 0), whole) << "the largest bound cannot wrap";
}

TEST_F(SoundEventsTest, BadEventsAreReportedOnceAndNothingBreaks) {
    Actor* shooter = SpawnPlayer(CellCentre(2), CellCentre(2));
    Actor* hearer = SpawnHearer(CellCentre(4), CellCentre(2));
    BuildPathfinder();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row {
        float x, radius;
        bool heard;
    } rows[] = {{CellCentre(2), 0.0f, false}, {CellCentre(2), -60.0f, false}, {nan, 1500.0f, false},
                {CellCentre(2), nan, false},  {CellCentre(2), 1e30f, true},   {CellCentre(2), INFINITY, false}};
    LogCapture log;
    for (const Row& row : rows) {
        Heard().clear();
        // Built by hand and dispatched directly, since the queue would not produce such values.
        // The order is timer, position, volume, radius, stun mark and kind.
        SoundEvent e{0.3f, row.x, CellCentre(2), -40.0f, 0.5f, row.radius, false, 3};
        game->DispatchSoundEvent(e);
        EXPECT_EQ(HeardBy(hearer).size(), row.heard ? 1u : 0u) << row.x << " " << row.radius;
        if (row.heard) {
            EXPECT_NEAR(HeardBy(hearer)[0].loudness, 0.5f, 1e-3f) << "nothing fades over 1e30";
        }
    }
    // Five of the six rows are refused, but only the first refusal is logged.
    EXPECT_EQ(log.Count("DispatchSoundEvent"), 1);

    // A source standing where no number is.
    Actor* lost = SpawnPlayer(CellCentre(3), CellCentre(3));
    lost->transform.node.world_position[0] = nan;
    game->sound_events.Clear();
    game->AddSoundEvent(lost, 2);
    game->AddSoundEvent(lost, 2);
    EXPECT_EQ(game->sound_events.Count(), 0);
    EXPECT_EQ(log.Count("AddSoundEvent"), 1);

    // 10,000 events in one frame: the queue keeps its bound, every kept event is heard.
    Heard().clear();
    for (int i = 0; i < 10000; ++i) game->AddSoundEvent(shooter, 2);
    // The queue holds at most 1024 events. The other 8976 are dropped with one report between
    // them.
    EXPECT_EQ(game->sound_events.Count(), 1024);
    // Enough for the lowest start timer too: -0.1 + 0.4 = 0.3 is past the delay, so one update
    // empties the queue.
    game->UpdateSoundEvents(0.4f);
    EXPECT_EQ(game->sound_events.Count(), 0);
    EXPECT_EQ(Heard().size(), 1024u);
    EXPECT_EQ(log.Count("more than 1024 sound events"), 1);
}

}  // namespace
