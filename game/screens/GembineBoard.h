#pragma once
// The gem-combining mini-game's board: a pure model of cells holding gems of a kind and a level,
// moves that shift every gem one cell, merges of equal gems into the next level, new gems entering
// from the edge the gems left, a short tutorial, scoring and the end of a game with its statistics.
// The screen "Gembine" (ScreenGembine) owns the one board, starts moves from input and draws it.
// Everything the board asks of the rest of the game (statistics, sounds, the log event, screen
// messages) goes through GembineServices, so tests record it. Random numbers come from the one
// gameplay generator (rand()). Main thread only.
#include <stdint.h>

#include <string>
#include <vector>

#include "ui/fx/UIParticlePool.h"

struct vq_bitmap_t;
class Screen;

struct GembineGemKind {
    std::string name;
};

struct GembineTutorialStep {
    std::string id;
    std::string text;
};

// The program-wide lists, built once by the screen's load (LoadGembine* again rebuilds them).
const std::vector<GembineGemKind>& GembineGemKinds();
const std::vector<GembineTutorialStep>& GembineTutorialSteps();
void LoadGembineGemKinds();
// touch: the texts for a touch screen ("Swipe ...") rather than keys ("Press ...").
void LoadGembineTutorialSteps(bool touch);

// What the board and its screen ask of the game. The defaults reach the active profile, the audio
// manager, the extension calls, the screen manager and the mission rules; tests install their own.
class GembineServices {
public:
    virtual ~GembineServices() {}
    virtual int32_t GetStatistic(const char* name);
    virtual void SetStatistic(const char* name, int32_t value);
    virtual void ChangeStatistic(const char* name, int32_t delta);
    virtual void SaveAllProfiles();
    // name is one of "sfx/gembine/move", "sfx/gembine/move-invalid", "sfx/gembine/combine".
    virtual void PlaySound(const char* name, float frequency);
    virtual void LogEvent(const char* text);
    virtual void SendScreenMessage(const char* screen, const char* key, const char* value);
    virtual bool IsDeveloperMode();
    virtual bool IsKeyHeld(int key);
    virtual bool IsDirectionPressed(int key);
    virtual bool IsScreenInStack(const char* name);
    virtual void PushScreen(const char* name);
    virtual void SwitchMusic(const char* name);
    virtual void ShowPopup(const char* title, const char* text, const char* buttons, bool allow_back);
    // The secret stage's road: the map holding the stage, the secret marked found, the mission set
    // and the timeline's mission event started.
    virtual void StartSecretStage(const char* stage);
};

namespace Gembine {
// The services in use (never null); null puts the defaults back.
GembineServices* Services();
void SetServices(GembineServices* services);
// The three sounds, loaded once (the screen's load).
void LoadSounds();
// The secret stage a game above kSecretScore opens.
extern const char* const kSecretStage;
enum { kSecretScore = 54321, kLevelCap = 16 };
}  // namespace Gembine

enum GembineDirection { GEMBINE_NONE = 0, GEMBINE_UP = 1, GEMBINE_DOWN = 2, GEMBINE_LEFT = 3, GEMBINE_RIGHT = 4 };
enum GembineMoveState { GEMBINE_IDLE = 0, GEMBINE_MOVING = 1, GEMBINE_SPRINGING_BACK = 2, GEMBINE_BUMPING = 3 };

struct GembineCell {
    int column = 0, row = 0;
    const GembineGemKind* kind = nullptr;  // null: empty
    int level = 0;
    bool spawning = false;
    float spawn_progress = 0;
    int spawn_direction = 0;
};

// Where and how one gem is drawn in one pass (board units, before the board transform).
struct GembineGemDraw {
    bool visible = false;
    float x = 0, y = 0;
    float scale = 1, alpha = 1;
    int frame = 0;
    int blend = 1;
};

class GembineBoard {
public:
    GembineBoard();
    ~GembineBoard();
    GembineBoard(const GembineBoard&) = delete;
    GembineBoard& operator=(const GembineBoard&) = delete;

    // A new game: width x height cells (1..16 a side), the first `kinds` gem kinds, the tutorial.
    void Reset(int width, int height, int kinds, bool tutorial);
    void Populate();
    bool CanMove(int direction) const;
    bool IsAnyMovePossible() const;
    bool CanCellMove(int direction, int column, int row) const;
    void ApplyMove(int direction);
    void MoveCell(GembineCell* from, GembineCell* to);
    void SpawnGem(int direction);
    void FinishGame();
    void Update(float dt);

    // Screen side: the layout from the components, the tutorial text, drawing.
    void UpdateLayout();
    void UpdateTutorialPanel();
    void Draw();
    // The gem of a cell in pass 0 or 1 (the drawing's rule, without drawing).
    GembineGemDraw GemDraw(const GembineCell& cell, int pass) const;
    // The grill's alpha (of 255) at the UI clock's time in seconds.
    static int GrillAlpha(float seconds);
    // Computes the board transform for a board centre and a UI scale.
    void SetLayout(float centre_x, float centre_y, float ui_scale);

    GembineCell* CellAt(int column, int row);
    const GembineCell* CellAt(int column, int row) const;
    // The number of gem levels drawable (the gem bitmap's frames; 0 without a bitmap).
    int FrameCount() const { return frame_count; }
    // A gem bitmap of its own (tests and the bench); null loads "gems/gem-single-*.png".
    void SetGemBitmap(vq_bitmap_t* bitmap);
    // The particles' flash bitmap and the drawing bitmaps are loaded once on first use.
    void LoadBitmaps();
    void ReleaseBitmaps();

    // The screen whose components place the board, the texts and the panels (null: none).
    Screen* screen = nullptr;
    float board_transform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    int requested_width = 4, requested_height = 4;
    int kinds_in_use = 1;
    bool tutorial = false;
    std::vector<GembineCell> cells;
    int width = 0, height = 0;
    float cell_size = 60;
    float board_origin[2] = {0, 0};
    int move_direction = 0;
    float move_progress = 0;
    int move_state = 0;
    int level_cap = Gembine::kLevelCap;
    const GembineGemKind* next_kind = nullptr;
    int next_level = 0;
    float next_gem_position[2] = {0, 0};
    float score_position[2] = {0, 0};
    int32_t play_time = 0;
    // The part of a millisecond not yet counted: carried so that play time does not lose it.
    double play_time_carry = 0;
    int32_t score = 0;
    float shown_score = 0;
    int tutorial_step = 0;
    bool game_over = false;
    float time_since_game_over = 0;
    int highest_level = 0;
    int frame_count = 0;
    int finish_count = 0;   // FinishGame calls in this game (tests and the fuzz)
    int games_started = 0;  // resets so far
    UIParticlePool particles;

    vq_bitmap_t* gem_bitmap = nullptr;
    vq_bitmap_t* cell_bitmap = nullptr;
    vq_bitmap_t* grill_bitmap = nullptr;
    bool own_gem_bitmap = false;  // loaded here (released by ReleaseBitmaps)
    bool bitmaps_loaded = false;

private:
    void ChooseNextGem();
    void ChooseNextLevel();
    bool Mergeable(const GembineCell& a, const GembineCell& b) const;
    const GembineCell* Neighbour(int direction, int column, int row) const;
    bool Slides(int direction, const GembineCell& cell) const;
    const char* StepId() const;
    void AdvanceTutorial();
    void DrawCells();
    void DrawGems(int pass);
    void DrawGrill();
    void DrawScore();
    void DrawNextGem();
};
