#pragma once
// The model of the one level being played or edited: a grid of square cells, the eight kind lists
// of stage objects and the list by reference number, the spatial database and the view camera.
// Exactly one Stage exists per run (Construct / Destroy); everything reaches it through Get().
// Main thread only, except that a level is loaded on the loading thread while the main thread
// leaves the stage alone.
#include <cstdint>
#include <vector>

#include "core/nArray.h"
#include "core/nString.h"
#include "stage/KeyValueStore.h"
#include "stage/SpatialDatabase.h"
#include "stage/StageCamera.h"
#include "stage/StageLightingGrid.h"
#include "render/StageRenderLists.h"
#include "stage/StageObject.h"
#include "stage/StageScript.h"
#include "stage/WorldServices.h"

struct vq_bitmap_t;
struct vq_font_t;
struct TextBuffer;
class DMDatabase;
struct vq_sound_t;
class GroundTileType;
namespace Pathfinding {
class Pathfinder;
}
class StageCombinedModels;

struct StageCellTile {
    GroundTileType* tile;
    float pair[2];
    float angle;  // radians
    float scale;
    float colour[4];
};

// Links of the transient ground-decal nodes (stage/GroundDecals.h).
struct GroundDecalLink {
    GroundDecalLink* next;
    GroundDecalLink* previous;
};
struct GroundDecalNode;

struct StageCell {
    // Ground decals lying on the cell: a circular list whose empty head points to itself.
    GroundDecalLink decals;
    int32_t x, y;
    vq_bitmap_t* ground_texture;
    float origin[3];
    float centre[3];
    StageCellTile tile;
};

class Stage {
public:
    // Sides of a stage in cells.
    static const int kMinimumSide = 1;
    static const int kMaximumSide = 1024;

    static void Construct();
    static void Destroy();
    static Stage* Get();

    Stage();
    ~Stage();

    // Lifecycle. Init refuses sides outside 1..1024 (or a cell size below 1), leaving the stage
    // as it was.
    bool Init(int width, int height, int cellSize);
    void Free();
    bool Resize(int offsetX, int offsetY, int newWidth, int newHeight);
    void SetStageScript(const char* file) {
        script_file.Set(file);
        stage_script.Load(file);
    }

    // Stage files (StageFile.cpp).
    bool Load(const char* path);
    bool LoadScriptedStage(const char* path);
    bool Save(const char* path);
    // Caller deletes the buffer. expected_length: the text's likely length (a previous write's), so
    // the buffer is made once at its size rather than grown and copied while writing.
    TextBuffer* WriteXmlToMemory(int32_t expected_length = 0);
    bool LoadFromXmlText(const char* text, size_t length);
    void PasteExternalStage(const DMDatabase* database, int aroundCorner, float x, float y, float angle);

    // Cells.
    StageCell* GetCell(int x, int y);
    StageCell* GetCellUnchecked(int x, int y) { return &cells[x + y * width]; }
    bool IsCellOutside(int x, int y) const { return x < 0 || y < 0 || x >= width || y >= height; }
    StageCell* GetCellAtPosition(float worldX, float worldY);
    void CellToWorld(int x, int y, float out[2]) const;
    void InitCells();

    // Objects, in kind order LIGHT .. CAMERA.
    int GetNumberOfStageObjects() const;
    StageObject* GetStageObjectByIndex(int index) const;
    int GetNumberOfObjectsOfKind(int32_t kind) const;
    StageObject* GetObjectOfKind(int32_t kind, int index) const;
    int GetNumberOfActors() const { return GetNumberOfObjectsOfKind(STAGE_OBJECT_ACTOR); }
    StageObject* GetActorByIndex(int index) const { return GetObjectOfKind(STAGE_OBJECT_ACTOR, index); }
    StageObject* GetStageObjectByReference(int32_t reference) const;
    StageObject* GetFirstStageObjectWithId(const char* objectId) const;
    StageObject* GetMarkerById(const char* markerId) const;
    int GetMarkersById(StageObject** destination, int capacity, const char* markerId) const;
    nString GenerateUniqueObjectId() const;

    // Creation and deletion.
    StageObject* CreateStageObject(int32_t kind, const float position[3]);
    StageLight* CreateLight(int32_t lightType, const float colour[4], float x, float y, float z);
    StageMarker* CreateMarker(float x, float y, float z, float radius);
    StageSoundSource* CreateSoundSource(float x, float y, float z, float radius);
    StageCamera* CreateCamera(const float position[3]);
    StageParticleEmitter* CreateParticleEmitter(const float position[3]);
    StageScriptableSurface* CreateScriptableSurface(const float position[3]);
    // Null unless the type is named, has an AI and a renderer and is fully loaded.
    Actor* CreateActor(ActorType* type, const float position[3], int creationKind, float angle);
    StageObject* DuplicateStageObject(StageObject* source, const float position[3]);
    void DeleteStageObject(StageObject* object);

    // Transforms; each re-places the object in the spatial database and carries its children.
    void SetObjectTransform(StageObject* object, const float position[3], float angle, float scale);
    void SetObjectPosition(StageObject* object, const float position[3]);
    void SetObjectAngle(StageObject* object, float angle);
    void SetObjectScale(StageObject* object, float scale);
    // An object's box changed without a transform change (a light's radius, a surface's script):
    // the spatial database takes the new box if it holds the object.
    void RefreshObjectBounds(StageObject* object);
    void RefreshObjectTransform(StageObject* object);

    // Transient ground decals (GroundDecals.cpp): a node from the pool of 512 hung on the cell
    // under (x, y), or null when the pool is empty.
    GroundDecalNode* AddGroundDecal(vq_bitmap_t* bitmap, float x, float y, const float colour[4], float angle,
                                    float scale);
    // Placed decals (StageGroundDecal.cpp), baked into the ground texture by its next rebuild.
    StageGroundDecal* CreateDecalOnGround(vq_bitmap_t* bitmap, float x, float y, const float colour[4], float angle,
                                          float scale);
    StageGroundDecal* CreateTextDecalOnGround(vq_font_t* font, const char* text, float x, float y,
                                              const float colour[4], float angle, float scale);
    // False when the node went straight back to the pool (the editor is open).
    bool AttachGroundDecalNode(GroundDecalNode* node);

    // Light sampled at a point: ambient plus every light's colour times its falloff, clamped.
    void GetLightColorAt(const float point[3], float out[4]) const;
    void GetLightColorAtSurface(const float point[3], const float normal[3], float out[4]) const;
    // Lights within radius + margin of the point, the first 1024 in list order.
    static const int kMaximumLightsInRange = 1024;
    int GetLightsInRange(StageLight** out, const float point[3], float margin) const;

    // Lighting (StageLight.cpp). The ambient r, g, b, then everything relit.
    void SetAmbientLight(float r, float g, float b);
    // Every actor's model lighting, then the grid reset to the ambient with every light applied.
    void RefreshLighting();
    // Before play: the region an obstacle at the point shadows is marked for relighting.
    void RelightAround(const float point[2], float margin);
    // A moved or deleted light: its region and the models around it are relit (nothing while the
    // stage is being freed).
    void RelightLight(StageLight* light);
    void RelightObjectTree(StageObject* object);
    // The actor's combined model (if any) rebuilds its merged data on its next draw.
    static void MarkCombinedModelStale(Actor* actor);
    // The open dirty region of the grid is recalculated (the next draw).
    void RecalculateLighting();

    // Frame update and fixed steps (StageUpdate.cpp).
    void Update(float frameTime);
    void Step(float stepTime);
    void UpdateActor(Actor* actor, float stepTime);
    void PostUpdate(float time);
    void UpdateScriptableSurfaces(float time);
    void StartGame();
    // Plays the stage's music_track: a track of the playlist, another sound, the playlist at random
    // ("") or none ("!NONE").
    void StartMusic();
    void SetPaused(bool paused);
    void RequestStageEditorMode(int32_t mode);
    // Every actor's AI hears that the stage is loaded (after a load, or a rebuild from text).
    void NotifyActorsStageLoaded();
    // Every actor's transform, animation pose and place in the stage's lists brought up to date,
    // as the game's start does: a stage read while the game does not run (the editor's loads and
    // undo steps) is then drawn as it stands.
    void PoseActors();
    // Channel of the played sound, or 0 (no sound, sounds off, silenced or out of hearing).
    int32_t PlaySoundAtPosition(vq_sound_t* sound, const float position[3], int32_t eventKind, StageObject* source,
                                float volume, float pitch);
    // Damage, kills, healing and commands (Damage.cpp). The attacker and sender may be null.
    void DealDamage(Actor* attacker, Actor* target, int32_t damageType, float amount);
    void KillActor(Actor* actor);
    void HealActor(Actor* actor, float amount);
    void SendActorCommand(Actor* actor, const char* name, float value, Actor* sender = nullptr);
    void SendStageObjectCommand(StageObject* object, const char* name, const char* value);
    // Moves an actor by a displacement (the movement and collision pass, ActorMovement.cpp).
    void MoveActor(Actor* actor, const float displacement[3]);
    // 0 over a ground tile, 50000 over a pit or without cells.
    float GetFallDepthAt(const float point[3]) const;
    // The floor height over a ground tile, else -45000.
    float GetGroundHeightAt(const float point[3]) const;

    // Ground tiles and wall-tile pieces (StageTiles.cpp). A cell's pieces stand on its wall point
    // (cx x cell size, cy x cell size, 0); living ones have hit points above 0. Output arrays hold
    // kQueryCapacity actors.
    void DrawCellGroundTile(StageCell* cell);
    int GetWallTileActorsInCell(int cx, int cy, Actor** out);
    int GetDeadActorsInCell(int cx, int cy, Actor** out);
    // The first living piece whose flags include every bit of the mask.
    Actor* GetFirstWallTileActor(int cx, int cy, uint32_t mask);
    Actor* GetFirstWallTileActorButNoCables(int cx, int cy, uint32_t mask);
    Actor* GetWallTileActorInTileset(int cx, int cy, const char* tilesetId);
    Actor* GetWallTileActorOfCategory(int cx, int cy, const char* category);
    void RemoveWallTileActorsInCell(int cx, int cy);
    void RemoveWallTileActorsOfCategory(int cx, int cy, const char* category);
    // A permanent piece on the wall point; null without a type or cells.
    Actor* AddWallTileActor(int cx, int cy, ActorType* type, float scale, float angle);
    // Places the object at (x, y) on top of the solid actors under it (z 0 over open ground).
    void StackObjectOnTop(StageObject* object, float x, float y);

    // Queries (StageQueries.cpp). Only actors block rays, sight and walking.
    struct RayCastResult {
        bool hit;
        float point[3];
        float normal[3];
        Actor* actor;
    };
    RayCastResult RayCast(const float from[3], const float to[3], uint32_t requiredFlags);
    Actor* RayCastHitPoint(const float from[3], const float to[3], float outPoint[3], uint32_t requiredFlags);
    bool IsLineOfSightClear(const float from[3], const float to[3], uint32_t requiredFlags, uint32_t excludedFlags);
    bool IsLineOfSightClearBetweenActors(Actor* a, Actor* b);
    bool IsLineOfSightClearIgnoring(const float from[3], const float to[3], Actor* ignored);
    // Doors on the way are listed (each once, at most doorCapacity) when a list is given; without
    // one a door blocks.
    bool IsLineWalkable(const float from[2], const float to[2], Actor** doors, int* doorCount, int doorCapacity,
                        float radius, float z);
    int QueryStageObjectsInsideRectangle(StageObject** results, int* capacity, int32_t kindMask, float x, float y,
                                         float w, float h);
    int QueryStageObjectsInRadius(StageObject** results, int* capacity, int32_t kindMask, float x, float y,
                                  float radius);
    // Result arrays hold kQueryCapacity actors.
    static const int kQueryCapacity = 2048;
    int QueryActorsInRadius(Actor** results, float x, float y, float radius);
    int QueryActorsInRadiusWithFlags(Actor** results, uint32_t flags, float x, float y, float radius);
    int QueryActorsWithFilter(Actor** results, ActorQueryFilter* filter, float x, float y, float radius);
    int QueryActorsInRadiusInFriendGroup(Actor** results, const FriendGroupRef* group, float x, float y, float radius);
    int QueryActorsInRadiusNotInFriendGroup(Actor** results, const FriendGroupRef* group, float x, float y,
                                            float radius);
    // mode false: the nearest enemy by the friendliness filter; true: the nearest live one the
    // actor's AI can see.
    Actor* FindNearestEnemy(Actor* actor, bool mode, float radius);
    Actor* FindNearestActor(ActorQueryFilter* filter, float x, float y, float radius);
    Actor* GetActorById(const char* id) const;
    int QueryMarkersInRadius(StageMarker** results, int capacity, float x, float y, float margin) const;
    // Screen points and the ground plane through the view camera; false (and zeros) when the
    // camera ray does not point down or the plane lies behind the camera.
    bool ScreenToGround(float sx, float sy, float out[2]);
    bool ScreenToWorldAtHeight(const float screen[2], float z, float out[3]);
    bool ScreenPointToWorldAtHeight(float sx, float sy, float z, float out[3]);
    void WorldToScreen(const float point[3], float out[3]);
    void WorldToScreenGround(const float point[2], float out[3]);
    // The editor's pick (StagePicking.cpp): the nearest object of the kinds in the mask (bit
    // 1 << kind) under the screen point; ground decals by their rectangle, actors by a ray, the
    // others within the pick radius in pixels. Null when none.
    StageObject* PickObjectAtScreenPosition(const float screen[2], int32_t kindMask, float pickRadius);
    // The program's reference screen width, at least 1.
    static float GetReferenceWidth();
    // Steps counted by the last Update (tests).
    int GetLastUpdateSteps() const { return last_update_steps_; }
    // Inside Step's walk over the actors (an actor's AI or a hook it calls is running).
    bool IsStepping() const { return stepping_; }
    float GetLastPostUpdateTime() const { return last_post_update_time_; }

    // Time.
    uint32_t GetTime() const { return time; }
    void SetTimeScale(float scale);
    float GetTimeScale() const { return time_scale; }
    // Particle emitters (StageParticleEmitter.cpp): the one-second pre-run at play start, the
    // per-frame update of the emitters in view, and steps of at most 0.5 s of the stage's own
    // particle system (returns the number of steps).
    void PrepareParticleEmitters();
    void UpdateParticleEmittersInView(float dt);
    int AdvanceEffects(float seconds);
    // Sets the silenced flag and stops every sound source (a mission ended).
    void StopAllSoundSources();
    // Every sound source's per-frame update against the listener under the view (post-update).
    void UpdateSoundSources();

    // Number of Init calls in this run (the log numbers them).
    static int GetInitCount();
    static void ResetInitCount();
    // Entries the spatial database still held when the last Free cleared it (0 when sound).
    int GetLastFreeLeftoverEntries() const { return last_free_leftovers_; }
    int GetRelightRequests() const { return relight_requests_; }

    // Drawing (StageDraw.cpp): the frame's picture, the main pass with its pass flags, and the
    // baked ground texture in cell 0.
    void Draw();
    void DrawScene(uint32_t passFlags, uint32_t nodeMask);
    void RebuildGroundTexture();
    void BakeGroundDecals();
    void DrawGroundLayer();
    void DrawScriptableSurfaces();
    void DrawDebugLines();
    void DrawLightHighlights();
    void DrawActorsWithoutModel();
    bool ground_rebuild_pending = false;  // a rebuild asked for off the main thread
    int32_t draw_counter = 0;             // raised once per actor pass
    // The stage's render target over the screen's size, written by the game stage's draw.
    float render_scale = 1.0f;
    // Static scenery merged for drawing; owned, made by world rendering when the game starts.
    StageCombinedModels* combined_models = nullptr;
    // The combined scenery, made when missing (null without world rendering).
    StageCombinedModels* GetCombinedModels();
    vq_bitmap_t* highlight_bitmap = nullptr;

    KeyValueStore key_values;
    ParticleSystem particles;  // impacts, explosions, deaths and floating texts spawn here
    StageCell* cells;
    int32_t width;
    int32_t height;
    int32_t cell_size;
    float ambient[4];
    nArray<StageLight*> lights;
    int32_t world_width;
    int32_t world_height;
    vq_bitmap_t* background_base_tile;
    nString background_base_tile_name;  // as the stage file names it
    StageCamera view_camera;
    StageLightingGrid lighting_grid;
    // The draw collectors: prop surfaces, five bitmap batches (glows and actor bitmaps, three of
    // particles, attached decals) and the actors' shadows. Storage lives as long as the stage.
    enum {
        BITMAP_BATCH_GLOWS = 0,
        BITMAP_BATCH_PARTICLES_LOW = 1,
        BITMAP_BATCH_PARTICLES_HIGH = 3,
        BITMAP_BATCH_DECALS = 4
    };
    StageRenderLists render_lists;
    BitmapBatch bitmap_batches[5];
    ActorShadowQueue shadow_queue;
    bool write_puids;
    int32_t puid_counter;
    nString file_name;
    nString name;
    nString music_track;
    // Set by StartGame: the stage's music (music_track) starts with the next Update (StartMusic).
    bool music_pending = false;
    nString script_file;
    float sound_listener[3];
    StageScript stage_script;
    SpatialDatabaseImplementation* spatial_database;
    int32_t step_counter;
    StageVisibleSet visible_set;
    nArray<StageObject*> references;
    nArray<StageObject*> kind_lists[9];
    bool active;
    float time_scale;
    float floor_height;
    float gravity[3];
    uint32_t time;
    float time_remainder;
    int32_t serial_counter;
    bool ground_texture_valid;
    bool editor_open;
    // Set once the stage editor has taken the stage over (it loaded it, or a message told it);
    // never cleared: later editor entries restore the editor's last state instead of the file.
    bool editor_managed = false;
    bool play_test;
    bool started;
    bool paused;
    bool silenced;
    bool preparing;
    bool quick_restart;
    bool editor_request;
    int32_t editor_mode;
    Pathfinding::Pathfinder* pathfinder;

private:
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;
    void ApplyStartRule(StageObject* object);
    void UpdateBackgroundFlag(StageObject* object);
    void PlaceInSpatialDatabase(StageObject* object);
    int32_t TakeReferenceNumber();
    void ReleaseReferenceNumber(int32_t reference);
    void MoveKeyValues(StageObject* object, float dx, float dy);
    void DeleteCells();
    int CollectWallTileActors(int cx, int cy, Actor** out, bool living);

    // Lowest free reference numbers (a min-heap of null entries from 1 up).
    std::vector<int32_t> free_references_;
    bool freeing_;
    int last_free_leftovers_;
    // The emptied database Free kept for the next Init.
    SpatialDatabaseImplementation* spare_database_ = nullptr;
    int relight_requests_;
    int last_update_steps_ = 0;
    float last_post_update_time_ = 0.0f;
    // The per-step actor list keeps its storage between steps. Entries are kept with their
    // serial numbers: a hook may delete an actor and its slot may be reused by a new actor
    // during the step.
    struct StepEntry {
        Actor* actor;
        int32_t serial;
    };
    std::vector<StepEntry> step_actors_;
    // Settings read once at the start of a step for every actor in it: they are changed between
    // frames (console, tools), and a lookup per actor cost more than the actors' own work.
    bool stepping_ = false;
    bool step_ai_enabled_ = true;
    bool step_collisions_enabled_ = true;
};

// The ray (origin o, through e, not limited by e) against a sphere: 0 miss, 1 or 2 points.
int IntersectCircleSegment(const float centre[3], const float o[3], const float e[3], float radius, float nearPoint[3],
                           float farPoint[3]);

// Stage users handle actors throughout.
#include "actors/Actor.h"
