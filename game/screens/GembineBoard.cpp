/*
 * Runs a sliding-gem puzzle on a grid of cells and ties it to statistics, sounds and screen
 * messages through a replaceable services object. Reset sizes the grid and places the first gems;
 * after that Update advances the clocks and, when a move's animation completes, calls ApplyMove.
 * ApplyMove shifts gems one cell through MoveCell, which merges and scores, then spawns the
 * waiting gem and ends the game if nothing can move. The gem kinds and tutorial steps are lists
 * shared by the whole program, and cells point into the kinds list. Merging depends on
 * frame_count, so a gem bitmap must be set or loaded before gems can combine.
 */
#include "screens/GembineBoard.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "audio/AudioManager.h"
#include "audio/AudioService.h"
#include "core/MathUtil.h"
#include "core/EngineFlags.h"
#include "core/InputState.h"
#include "core/Log.h"
#include "core/vq_api.h"
#include "framework/KvornGameServices.h"
#include "framework/Profile.h"
#include "framework/ProfileManager.h"
#include "framework/Timeline.h"
#include "graphics/Bitmaps.h"
#include "graphics/GraphicsService.h"
#include "graphics/GraphicsTypes.h"
#include "missions/KvornGame.h"
#include "missions/MissionLogic.h"
#include "renderer_vulkan/RendererRecords.h"
#include "ui/Screen.h"
#include "ui/ScreenManager.h"

// ---- The program-wide lists ----

namespace {

// Cells and next_kind hold pointers to elements of this vector, and equal kinds are recognised by
// equal pointers. Changing the list's size during a game could leave those pointers dangling.
std::vector<GembineGemKind>& Kinds() {
    static std::vector<GembineGemKind> kinds;
    return kinds;
}

std::vector<GembineTutorialStep>& Steps() {
    static std::vector<GembineTutorialStep> steps;
    return steps;
}

// Random below n on the gameplay generator.
int RandomBelow(int n) { return n > 0 ? rand() % n : 0; }

}  // namespace

const std::vector<GembineGemKind>& GembineGemKinds() { return Kinds(); }
const std::vector<GembineTutorialStep>& GembineTutorialSteps() { return Steps(); }

// Reset's kind count takes kinds from the front of this list, so 2 gives Red and Green. The names
// also become part of statistic names such as "Red_1", so renaming a kind starts new counters.
void LoadGembineGemKinds() { Kinds() = {{"Red"}, {"Green"}, {"Orange"}}; }

// Order and ids both matter. ApplyMove treats indices 0, 1 and 2 as the moves made without new
// gems, while MoveCell and ApplyMove compare the later ids as text.
void LoadGembineTutorialSteps(bool touch) {
    Steps() = {
        {"MOVING_UP", touch ? "Swipe UP to move gems up." : "Press UP to move gems up."},
        {"MOVING_RIGHT", touch ? "Swipe RIGHT to move gems right." : "Press RIGHT to move gems right."},
        {"COMBINE", "Figure out how to combine the two gems."},
        {"COMBINED", "Excellent!"},
        {"MORE_GEMS", "Now each time you move a new gem appears."},
        {"COMBINE2", "Keep combining the gems!"},
        {"COMBINE3", "Bigger and bigger!"},
        {"END", "Good luck!"},
    };
}

// ---- Services ----

int32_t GembineServices::GetStatistic(const char* name) {
    Profile* profile = ProfileManager::GetActiveProfile();
    return profile ? profile->GetStatistic(name) : 0;
}

void GembineServices::SetStatistic(const char* name, int32_t value) {
    // Without an active profile the write is dropped, and GetStatistic answers 0.
    if (Profile* profile = ProfileManager::GetActiveProfile()) profile->SetStatistic(name, value);
}

void GembineServices::ChangeStatistic(const char* name, int32_t delta) {
    if (Profile* profile = ProfileManager::GetActiveProfile()) profile->ChangeStatistic(name, delta);
}

void GembineServices::SaveAllProfiles() { ProfileManager::SaveAllProfiles(); }

namespace {
const char* const kSoundNames[3] = {"sfx/gembine/move", "sfx/gembine/move-invalid", "sfx/gembine/combine"};
vq_sound_t* g_sounds[3] = {nullptr, nullptr, nullptr};
}  // namespace

void Gembine::LoadSounds() {
    // A slot already filled is kept, so calling this again only retries sounds that did not load.
    for (int i = 0; i < 3; i++)
        if (!g_sounds[i] && vq && vq->audio && vq->audio->LoadSound) g_sounds[i] = vq->audio->LoadSound(kSoundNames[i]);
}

void GembineServices::PlaySound(const char* name, float frequency) {
    // The name is matched by its text against the three known sounds; another name, or one whose
    // sound has not loaded, plays nothing.
    for (int i = 0; i < 3; i++)
        if (g_sounds[i] && strcmp(name, kSoundNames[i]) == 0) AudioManager::PlaySound(g_sounds[i], 1, 0, frequency);
}

void GembineServices::LogEvent(const char* text) {
    if (vq && vq->CallExtension) vq->CallExtension("LogEvent", text);
}

void GembineServices::SendScreenMessage(const char* screen, const char* key, const char* value) {
    ScreenManager::SendScreenMessage(nullptr, Screen::FindScreen(screen), key, value);
}

bool GembineServices::IsDeveloperMode() { return VQ_IsDeveloperModeEnabled(); }

bool GembineServices::IsKeyHeld(int key) { return VQ_GetKeyState(key) != 0; }

bool GembineServices::IsDirectionPressed(int key) { return ScreenManager::IsDirectionPressed(-1, key); }

bool GembineServices::IsScreenInStack(const char* name) { return ScreenManager::IsScreenInStack(name); }

void GembineServices::PushScreen(const char* name) { ScreenManager::PushScreenByName(name, 0); }

void GembineServices::SwitchMusic(const char* name) {
    if (vq && vq->audio && vq->audio->GetSound) AudioManager::SwitchMusic(vq->audio->GetSound(name), 0.0f, 1.5f);
}

void GembineServices::ShowPopup(const char* title, const char* text, const char* buttons, bool allow_back) {
    KvornGame::ShowPopup(title, text, buttons, allow_back);
}

void GembineServices::StartSecretStage(const char* stage) {
    std::string map = KvornGame::FindMapForStage(stage);
    MissionLogic::MarkSecretFound(stage);
    KvornGame::SetMissionParameters(map.c_str(), stage, "DIFFICULTY_0", "");
    // The mission event loads the mission set up last: set up the secret one, as the mission
    // details screen does before it starts the event.
    KvornGame::SetupMission(map.c_str(), stage, "DIFFICULTY_0", "");
    Timeline::StartEvent("KvornMission", false, 0, true);
}

namespace Gembine {

const char* const kSecretStage = "stages/misc/confiscated-manor.xml";

namespace {
GembineServices g_default_services;
GembineServices* g_services = &g_default_services;
}  // namespace

GembineServices* Services() { return g_services; }
// The pointer is kept but not owned: the caller must keep its object alive until other services
// are installed.
void SetServices(GembineServices* services) { g_services = services ? services : &g_default_services; }

}  // namespace Gembine

// ---- The board ----

GembineBoard::GembineBoard() {}

GembineBoard::~GembineBoard() { ReleaseBitmaps(); }

GembineCell* GembineBoard::CellAt(int column, int row) {
    if (column < 0 || row < 0 || column >= width || row >= height) return nullptr;
    // Cells are stored row after row: on a board 4 wide, column 2 of row 3 is index 3 * 4 + 2 =
    // 14.
    return &cells[(size_t)(row * width + column)];
}

const GembineCell* GembineBoard::CellAt(int column, int row) const {
    if (column < 0 || row < 0 || column >= width || row >= height) return nullptr;
    return &cells[(size_t)(row * width + column)];
}

void GembineBoard::SetGemBitmap(vq_bitmap_t* bitmap) {
    // Only a bitmap the board loaded itself is released here; one passed in by a caller stays the
    // caller's to release.
    if (own_gem_bitmap && gem_bitmap) VQ_Graphics_ReleaseBitmap(gem_bitmap);
    own_gem_bitmap = false;
    gem_bitmap = bitmap;
    // A bitmap without frames still shows one level; no bitmap, none.
    frame_count = !bitmap ? 0 : (bitmap->frames && bitmap->frame_count > 0 ? bitmap->frame_count : 1);
}

void GembineBoard::LoadBitmaps() {
    if (bitmaps_loaded) return;
    // Set before loading, so a bitmap that fails to load is not tried again on each call, only
    // after ReleaseBitmaps clears the flag.
    bitmaps_loaded = true;
    if (!gem_bitmap) {
        SetGemBitmap(VQ_Graphics_LoadBitmap("gems/gem-single-*.png", VQ_CACHE_HW_DATA));
        // Ownership is marked after SetGemBitmap because that call clears the flag.
        own_gem_bitmap = gem_bitmap != nullptr;
    }
    cell_bitmap = VQ_Graphics_GetBitmap("gems/cell.png");
    grill_bitmap = VQ_Graphics_GetBitmap("gems/grill.png");
}

void GembineBoard::ReleaseBitmaps() {
    if (own_gem_bitmap && gem_bitmap) VQ_Graphics_ReleaseBitmap(gem_bitmap);
    if (cell_bitmap) VQ_Graphics_ReleaseBitmap(cell_bitmap);
    if (grill_bitmap) VQ_Graphics_ReleaseBitmap(grill_bitmap);
    own_gem_bitmap = false;
    gem_bitmap = cell_bitmap = grill_bitmap = nullptr;
    bitmaps_loaded = false;
}

void GembineBoard::Reset(int new_width, int new_height, int kinds, bool with_tutorial) {
    if (Kinds().empty()) LoadGembineGemKinds();
    // Sizes come from code only; bounded all the same so that a bad call cannot allocate wildly.
    if (new_width < 1 || new_width > 16 || new_height < 1 || new_height > 16) {
        VQ_Log(1, "GembineBoard::Reset: a board of %d x %d cells is refused; 4 x 4 instead.", new_width, new_height);
        new_width = new_height = 4;
    }
    requested_width = new_width;
    requested_height = new_height;
    // Clamped to 1 up to the list's size, so the random kind index stays in range: with three
    // kinds, 0 becomes 1 and 5 becomes 3.
    kinds_in_use = kinds < 1 ? 1 : (kinds > (int)Kinds().size() ? (int)Kinds().size() : kinds);
    tutorial = with_tutorial;
    width = new_width;
    height = new_height;
    // Assigning replaces each cell with an empty one, so no gem or entry animation survives from
    // the previous game.
    cells.assign((size_t)(width * height), GembineCell());
    for (int row = 0; row < height; row++)
        for (int column = 0; column < width; column++) {
            cells[(size_t)(row * width + column)].column = column;
            cells[(size_t)(row * width + column)].row = row;
        }
    cell_size = 60;
    move_direction = 0;
    move_progress = 0;
    move_state = GEMBINE_IDLE;
    level_cap = Gembine::kLevelCap;
    game_over = false;
    time_since_game_over = 0;
    tutorial_step = 0;
    highest_level = 0;
    score = 0;
    shown_score = 0;
    play_time = 0;
    play_time_carry = 0;
    finish_count = 0;
    games_started++;
    // Populate reads the size, the kind count, the tutorial flag and highest_level, so it must
    // come after they are set.
    Populate();
    // The pool is allocated at the first game only; later games reuse it and just clear its
    // particles.
    if (particles.capacity == 0) particles.Allocate(UI_PARTICLE_POOL_DEFAULT_CAPACITY);
    particles.Reset();
}

void GembineBoard::ChooseNextLevel() {
    if (tutorial) {
        next_level = 0;
        return;
    }
    // The range of new levels grows with the best merge so far. A highest_level of 5 gives m = 2,
    // so levels 0 or 1; 9 gives m = 4, so levels 0 to 3.
    int m = highest_level / 2;
    next_level = RandomBelow(m > 2 ? m : 2);
}

void GembineBoard::ChooseNextGem() {
    next_kind = &Kinds()[(size_t)RandomBelow(kinds_in_use)];
    ChooseNextLevel();
}

void GembineBoard::Populate() {
    next_kind = &Kinds()[(size_t)RandomBelow(kinds_in_use)];
    if (tutorial) {
        next_level = 0;
        // Both tutorial gems share one kind and level 0, so the player can merge them in the
        // COMBINE step.
        for (GembineCell* cell : {CellAt(2, 2), CellAt(0, 3)}) {
            if (!cell) continue;  // boards too small for the tutorial's gems
            cell->kind = next_kind;
            cell->level = 0;
        }
    } else {
        // Cells are not tested for emptiness: a later gem may replace an earlier one.
        ChooseNextLevel();
        // At most five gems are placed, fewer when two land on one cell. The first uses the kind
        // drawn above, hence no new draw for i = 0. Placed levels are 0 to 2 and do not raise
        // highest_level, which only merges do.
        for (int i = 0; i < 5; i++) {
            if (i > 0) ChooseNextGem();
            int level = RandomBelow(3);
            int column = RandomBelow(width);
            int row = RandomBelow(height);
            GembineCell* cell = CellAt(column, row);
            cell->kind = next_kind;
            cell->level = level;
        }
    }
    // Draws the gem that the first spawn will use, since SpawnGem places the waiting gem before
    // choosing another.
    ChooseNextGem();
}

// Kinds are compared by address, not by name. With no gem bitmap frame_count is 0 and no pair
// merges.
bool GembineBoard::Mergeable(const GembineCell& a, const GembineCell& b) const {
    return a.kind && a.kind == b.kind && a.level == b.level && a.level < frame_count;
}

// Row 0 is the top, so up lowers the row. A cell off the board and an unknown direction both give
// null, which callers treat as a wall.
const GembineCell* GembineBoard::Neighbour(int direction, int column, int row) const {
    switch (direction) {
        case GEMBINE_UP:
            return CellAt(column, row - 1);
        case GEMBINE_DOWN:
            return CellAt(column, row + 1);
        case GEMBINE_LEFT:
            return CellAt(column - 1, row);
        case GEMBINE_RIGHT:
            return CellAt(column + 1, row);
        default:
            return nullptr;
    }
}

// Uses the same test as ApplyMove's visit: one gem facing an empty cell or an equal gem is enough.
// A gem stuck behind others needs no separate check, because the gem in front that can move is
// found itself.
bool GembineBoard::CanMove(int direction) const {
    for (const GembineCell& cell : cells) {
        if (!cell.kind) continue;
        const GembineCell* next = Neighbour(direction, cell.column, cell.row);
        if (next && (!next->kind || Mergeable(cell, *next))) return true;
    }
    return false;
}

bool GembineBoard::IsAnyMovePossible() const {
    // False for a full board without equal neighbours, and also for a board with no gems at all.
    return CanMove(GEMBINE_UP) || CanMove(GEMBINE_DOWN) || CanMove(GEMBINE_LEFT) || CanMove(GEMBINE_RIGHT);
}

// Tells whether this one gem will shift, including when gems ahead of it make room. Moving left
// over levels 0, 0, 1 of one kind, the gem in column 2 cannot merge with column 1, but columns 1
// and 0 merge, so column 1 empties and the gem follows. Reaching the wall without a gap or an
// equal pair means it stays.
bool GembineBoard::Slides(int direction, const GembineCell& start) const {
    if (!start.kind) return false;
    const GembineCell* previous = &start;
    for (const GembineCell* next = Neighbour(direction, start.column, start.row); next;
         next = Neighbour(direction, next->column, next->row)) {
        if (!next->kind || Mergeable(*previous, *next)) return true;
        previous = next;
    }
    return false;
}

bool GembineBoard::CanCellMove(int direction, int column, int row) const {
    const GembineCell* cell = CellAt(column, row);
    return cell && Slides(direction, *cell);
}

const char* GembineBoard::StepId() const {
    // Gives an empty string rather than null outside the tutorial, so callers can pass the result
    // straight to strcmp.
    if (!tutorial || tutorial_step < 0 || tutorial_step >= (int)Steps().size()) return "";
    return Steps()[(size_t)tutorial_step].id.c_str();
}

void GembineBoard::AdvanceTutorial() {
    tutorial_step++;
    // Advancing from the last step ends the tutorial, and from then on new gems get random levels.
    if (tutorial_step >= (int)Steps().size()) tutorial = false;
}

// Does not check that the move is possible: outside the tutorial's opening steps, a call in which
// nothing shifts still spawns a gem. An unknown direction only returns the move state to idle.
void GembineBoard::ApplyMove(int direction) {
    if (direction < GEMBINE_UP || direction > GEMBINE_RIGHT) {
        move_direction = 0, move_progress = 0, move_state = GEMBINE_IDLE;
        return;
    }
    // Remembered because a merge inside MoveCell can itself advance the tutorial during this move.
    int step_before = tutorial_step;
    auto visit = [&](int column, int row) {
        GembineCell* cell = CellAt(column, row);
        GembineCell* next = const_cast<GembineCell*>(Neighbour(direction, column, row));
        if (cell && cell->kind && next && (!next->kind || Mergeable(*cell, *next))) MoveCell(cell, next);
    };
    // Each branch starts next to the edge the gems move towards, so a gem enters the cell the one
    // ahead has just left and no gem moves twice. Four equal level 0 gems moving left become 1, 0,
    // 0, empty: column 1 merges into column 0, then columns 2 and 3 each shift by one.
    if (direction == GEMBINE_LEFT) {
        for (int row = 0; row < height; row++)
            for (int column = 1; column < width; column++) visit(column, row);
    } else if (direction == GEMBINE_RIGHT) {
        for (int row = 0; row < height; row++)
            for (int column = width - 2; column >= 0; column--) visit(column, row);
    } else if (direction == GEMBINE_UP) {
        for (int row = 1; row < height; row++)
            for (int column = 0; column < width; column++) visit(column, row);
    } else {
        for (int row = height - 2; row >= 0; row--)
            for (int column = 0; column < width; column++) visit(column, row);
    }
    if (tutorial) {
        // COMBINED lasts until the move after the merge that reached it; without the comparison
        // its text would be skipped within the same move.
        if (tutorial_step == step_before && strcmp(StepId(), "COMBINED") == 0) AdvanceTutorial();
        // The two opening moves only advance the tutorial, and no gem appears while COMBINE waits
        // for its merge. The move that makes that merge has already left step 2, so it brings the
        // first new gem.
        if (tutorial && (tutorial_step == 0 || tutorial_step == 1)) {
            AdvanceTutorial();
        } else if (!(tutorial && tutorial_step == 2)) {
            SpawnGem(direction);
        }
    } else {
        SpawnGem(direction);
    }
    // Tested after the spawn, because the new gem may fill the last gap or offer a new merge.
    if (!IsAnyMovePossible() && !game_over) FinishGame();
    move_direction = 0;
    move_progress = 0;
    move_state = GEMBINE_IDLE;
}

// Callers must have checked that the target is empty or mergeable; a different gem there would
// simply be overwritten.
void GembineBoard::MoveCell(GembineCell* from, GembineCell* to) {
    if (!from || !to || from == to) return;
    if (to->kind && Mergeable(*from, *to)) {
        int level = from->level + 1;
        // With the cap of 16 the highest level is 15, so merging two level 15 gems gives another
        // level 15 gem and still scores.
        if (level > level_cap - 1) level = level_cap - 1;
        from->level = level;
        if (level > highest_level) highest_level = level;
        // The new level squared times 25: reaching level 1 earns 25, level 3 earns 225. The sum is
        // made in 64 bits so it can be held at INT32_MAX instead of overflowing.
        int64_t gained = 25 * (int64_t)level * level;
        score = (int32_t)(score + gained > INT32_MAX ? INT32_MAX : score + gained);
        char name[96];
        snprintf(name, sizeof name, "%s_%d", from->kind->name.c_str(), level);
        GembineServices* services = Gembine::Services();
        services->ChangeStatistic(name, 1);
        // The frequency rises by 0.05 per level: 0.9 for level 1, 1.1 for level 5.
        services->PlaySound("sfx/gembine/combine", ClampFloat(0.9f + 0.05f * (float)(level - 1), 0.5f, 1.8f));
        // The centre of the target cell in board units of 60 per cell: column 2, row 1 gives 150,
        // 90.
        float x = ((float)to->column + 0.5f) * 60.0f, y = ((float)to->row + 0.5f) * 60.0f;
        if (UIParticle* flash = particles.NewParticle(gem_bitmap, x, y, 0.75f)) {
            flash->blend_mode = VQ_BLEND_ADDITIVE;
            flash->scale_factor = 1.3f;
            flash->scale_graph = &UIGraphGrow;
        }
        const char* step = StepId();
        if (tutorial && (!strcmp(step, "COMBINE") || !strcmp(step, "COMBINE2") || !strcmp(step, "COMBINE3") ||
                         !strcmp(step, "MORE_GEMS") || !strcmp(step, "END")))
            AdvanceTutorial();
    }
    // A merge has already raised the level in the source cell, so the same copy serves merges and
    // plain shifts. The spawn fields travel too, so a gem still entering continues its animation
    // in its new cell.
    to->kind = from->kind;
    to->level = from->level;
    to->spawning = from->spawning;
    to->spawn_progress = from->spawn_progress;
    to->spawn_direction = from->spawn_direction;
    from->kind = nullptr;
    from->level = 0;
    from->spawning = false;
    from->spawn_progress = 0;
    from->spawn_direction = 0;
}

void GembineBoard::SpawnGem(int direction) {
    GembineServices* services = Gembine::Services();
    // Holding key 83 in developer mode suppresses new gems; the waiting gem is kept for a later
    // move.
    if (services->IsDeveloperMode() && services->IsKeyHeld(83)) return;
    GembineCell* picked = nullptr;
    // Picks random cells on the edge the gems moved away from, so a move up fills the bottom row.
    // The limit of 100 tries ends the search when that edge is full; the waiting gem then stays as
    // it is.
    for (int attempt = 0; attempt < 100 && !picked; attempt++) {
        GembineCell* cell = nullptr;
        if (direction == GEMBINE_UP)
            cell = CellAt(RandomBelow(width), height - 1);
        else if (direction == GEMBINE_DOWN)
            cell = CellAt(RandomBelow(width), 0);
        else if (direction == GEMBINE_LEFT)
            cell = CellAt(width - 1, RandomBelow(height));
        else if (direction == GEMBINE_RIGHT)
            cell = CellAt(0, RandomBelow(height));
        if (!cell) return;
        if (!cell->kind) picked = cell;
    }
    if (!picked) return;
    picked->kind = next_kind;
    picked->level = next_level;
    picked->spawning = true;
    picked->spawn_progress = 0;
    picked->spawn_direction = direction;
    ChooseNextGem();
}

void GembineBoard::FinishGame() {
    // Keeps the statistics from being counted twice; only Reset opens the next game.
    if (game_over) return;
    game_over = true;
    finish_count++;
    GembineServices* services = Gembine::Services();
    services->ChangeStatistic("GEMBINE_DURATION", play_time);
    services->ChangeStatistic("GEMBINE_GAMES_PLAYED", 1);
    services->ChangeStatistic("GEMBINE_TOTAL_SCORE", score);
    char text[64];
    snprintf(text, sizeof text, "%s,%d", "GembineFinish,Score", score);
    services->LogEvent(text);
    // A tie is not a new record. Without an active profile the stored value reads as 0.
    if (services->GetStatistic("GEMBINE_HIGHSCORE") < score) {
        services->SetStatistic("GEMBINE_HIGHSCORE", score);
        services->SaveAllProfiles();
    }
    // Strictly above: a score of exactly 54321 sends no message.
    if (score > Gembine::kSecretScore) services->SendScreenMessage("Gembine", "HighScoreMade", "1");
    // Saves the duration, game count and total score even when no record was set.
    services->SaveAllProfiles();
}

void GembineBoard::Update(float dt) {
    // A step that is not a number or negative counts as none: no clock runs backwards.
    if (!(dt > 0) || !isfinite(dt)) dt = 0;
    if (game_over) {
        time_since_game_over += dt;
    } else {
        // The milliseconds' fractions are carried, so that 60 steps of 1/60 s make 1000 ms.
        double ms = (double)dt * 1000.0 + play_time_carry;
        // At 1/60 s a step is about 16.67 ms: 16 are counted and 0.67 carried, so the next step
        // reaches 17.33 and counts 17.
        double whole = floor(ms);
        play_time_carry = ms - whole;
        int64_t total = (int64_t)play_time + (int64_t)whole;
        play_time = (int32_t)(total > INT32_MAX ? INT32_MAX : total);
    }
    float gap = fabsf((float)score - shown_score);
    // The shown score closes in faster the larger the gap: 100 points behind with a step of 0.05 s
    // adds 50. The minimum gap of 2 keeps the last fraction moving, fminf stops it at the real
    // score, and the lower clamp lets it advance even on a zero step.
    shown_score = fminf(shown_score + ClampFloat(dt, 0.001f, 0.1f) * 10.0f * fmaxf(gap, 2.0f), (float)score);
    particles.Update(dt);
    if (move_state == GEMBINE_MOVING) {
        // At 4 per second a move takes a quarter of a second, and the cells change only at its
        // end.
        move_progress += 4 * dt;
        if (move_progress >= 1) {
            // Saved first, since ApplyMove clears move_direction when it finishes.
            int direction = move_direction;
            move_progress = 0;
            move_state = GEMBINE_IDLE;
            ApplyMove(direction);
        }
    } else if (move_state == GEMBINE_SPRINGING_BACK) {
        move_progress -= 4 * dt;
        if (move_progress <= 0) move_state = GEMBINE_IDLE, move_direction = 0, move_progress = 0;
    } else if (move_state == GEMBINE_BUMPING) {
        move_progress += 4 * dt;
        if (move_progress >= 1) move_state = GEMBINE_IDLE, move_direction = 0, move_progress = 0;
    }
    // Runs after the move, so a gem spawned in this update already advances by this step. Entering
    // also takes a quarter of a second.
    for (GembineCell& cell : cells) {
        if (!cell.spawning) continue;
        cell.spawn_progress += 4 * dt;
        if (cell.spawn_progress >= 1) cell.spawn_progress = 0, cell.spawning = false;
    }
}
