#pragma once
// The game camera decides every frame where the stage's view camera stands while a level is
// played: it follows the player (or the box around all co-op players) with smoothing and an aim
// look-ahead, zooms out as co-op players spread, pans from the "mission_start_camera" marker at
// the start of a mission, glides to the entry point, tilts during the intro and adds the
// displacement of its camera effects. Main thread only; one camera for the program.
#include <vector>

#include "stage/CamFX.h"

class Stage;

struct CameraFlashMarker {
    float x, y, time, size;
};

class GameCamera {
public:
    GameCamera();
    ~GameCamera();

    static GameCamera* Get();

    // At game start: no effects or flash markers, the next co-op update snaps, no forced zoom.
    void Reset();
    // Deletes all flash markers and effects (the editor opens, exit).
    void Shutdown();
    // Ages the flash markers and updates the effects; finished ones are deleted at once.
    void UpdateEffects(float dt);
    // The camera owns the shake from here on; several shakes add up.
    void AddShake(CamFX* shake);
    // A forced zoom-out, taken only while no forced zoom is in progress.
    void SetZoomTarget(float distance);
    void Update(Stage* stage, bool snap, float dt);
    void DrawFlashOverlays(Stage* stage);
    void AddFlashMarker(float x, float y, float size);

    int GetNumberOfEffects() const { return (int)effects.size(); }
    const float* GetFocusPoint() const { return focus; }

    // Program-wide values kept across levels.
    static float GetZoomLevel();
    static void SetZoomLevel(float level);
    static void ResetGlide();

    std::vector<CameraFlashMarker*> flash_markers;
    std::vector<CamFX*> effects;
    float final_position[3];
    float extra_distance;
    float zoom_progress;
    float pitch;
    float base_distance;
    float yaw;
    float focus[3];
    float look_ahead_target[3];
    float look_ahead_offset[3];
    bool snap_next;

private:
    GameCamera(const GameCamera&) = delete;
    GameCamera& operator=(const GameCamera&) = delete;
    float UpdateCoopFocus(bool snap, float dt);
    float UpdateSinglePlayerFocus(bool snap, float dt);
    void ApplyStartPan(Stage* stage, float dt);
};
