#pragma once
// A top-down plan of a stage in a render target: wall and door outlines, solid static obstacles
// and icon markers (mission targets, player start, exit). Built from a stage file's database
// before the stage loads (mission details) or from the loaded stage (pause menu), and shown with
// an animated reveal.
#include <cstdint>
#include <vector>

class Stage;
class DMDatabase;
class ActorType;
struct vq_bitmap_t;

struct MinimapMarker {
    int32_t kind;  // 0..8
    int32_t required_difficulty;
    int32_t highest_allowed_difficulty;
    float x, y;
    float angle;
};

class StageMinimap {
public:
    // Marker kinds.
    enum {
        FRIEND_OR_FOE = 0,
        ELIMINATE = 1,
        DEFUSE = 2,
        RESCUE = 3,
        COLLECT = 4,
        HACK = 5,
        PLAYER_START = 6,
        PLAYER_POSITION = 7,
        EXIT = 8,
    };

    StageMinimap();
    ~StageMinimap();

    vq_bitmap_t* CreateFromFile(const char* path, int width, int height);
    // Uses the requested size already stored; null without an "info" array.
    vq_bitmap_t* CreateFromDatabase(DMDatabase* database);
    vq_bitmap_t* CreateFromStage(Stage* stage, int width, int height);
    void Release();
    void DrawReveal(const float colour[4], float progress, float x, float y);
    void Draw(float progress, float x, float y, float alpha);

    void SetRequestedSize(int width, int height) {
        requested_width = width;
        requested_height = height;
    }
    static const char* IconName(int kind);

    vq_bitmap_t* bitmap;
    float scale;
    int32_t requested_width, requested_height;
    int32_t cells_wide, cells_high;
    float world_to_image[16];
    std::vector<MinimapMarker> markers;
    // The wait before a second look at a database without "info" (the loader may still be
    // filling it); tools and fuzzing set 0.
    int32_t info_retry_ms;

private:
    StageMinimap(const StageMinimap&) = delete;
    StageMinimap& operator=(const StageMinimap&) = delete;
    bool BeginGeneration(const char* name, int cellsWidth, int cellsHeight);
    void EndGeneration();
    void DrawWall(ActorType* type, float x, float y, float angleRadians, float scaleValue, float grey);
    void AddMarker(int kind, float x, float y, int required, int highest);
    uint32_t start_time_;
    vq_bitmap_t* line_bitmap_;
};
