/*
 * Builds, resizes and empties the one level and answers look-ups on its cells and objects. Init
 * checks the sizes, runs Free to clear the last level, sets the new sizes, then builds the spatial
 * database and lighting grid, sets up the camera and fills the cells. Resize swaps the cell array
 * instead and keeps the objects, taking them out of the database and putting them back afterwards.
 * The look-ups share three structures: the row-by-row cell array, the lists by kind, and the list
 * by reference number. Functions outside the class pass projection, sight and nearest-enemy
 * questions from the engine and base AI to the stage.
 */
#include "stage/Stage.h"

#include "actors/ActorAI.h"
#include "actors/NavigationGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "core/CoreServices.h"
#include "core/Log.h"
#include "core/ProgramDescription.h"
#include "core/TransformNode.h"
#include "core/vq_api.h"
#include "stage/GroundDecals.h"
#include "stage/GroundTile.h"
#include "stage/StageDraw.h"
#include "stage/StageObjectPools.h"
#include "stage/WorldServices.h"

// The stage's random draws use the one gameplay generator, glibc's rand(); its factors assume
// RAND_MAX = 2^31 - 1.
static_assert(RAND_MAX == 2147483647, "the gameplay generator is glibc's rand()");

namespace {

Stage* s_stage = nullptr;

// Projects through the stage's view camera (installed for the engine's screen-position cache).
void ProjectThroughStageCamera(float x, float y, float z, float out[3]) {
    // The engine can still call this hook when no stage exists, so the output is zeroed rather
    // than left unset.
    Stage* stage = Stage::Get();
    if (!stage) {
        out[0] = out[1] = out[2] = 0.0f;
        return;
    }
    float point[3] = {x, y, z};
    stage->view_camera.WorldToScreen(point, out);
}

// The base AI's sight and nearest-enemy look-ups, answered by the actor's stage.
bool LineOfSightBetweenActors(Actor* a, Actor* b) {
    // The actor's own stage comes first; Get() serves a null actor or one with no stage yet. With
    // no stage at all, sight counts as blocked.
    Stage* stage = a && a->stage ? a->stage : Stage::Get();
    return stage && stage->IsLineOfSightClearBetweenActors(a, b);
}

// mustSee is handed on as FindNearestEnemy's mode argument: true keeps only live enemies the
// actor's AI can see, false goes by the friendliness filter. Note that the order of the last two
// arguments differs between the two functions.
Actor* NearestEnemy(Actor* actor, float radius, bool mustSee) {
    Stage* stage = actor && actor->stage ? actor->stage : Stage::Get();
    return stage ? stage->FindNearestEnemy(actor, mustSee, radius) : nullptr;
}

// Width over height as floats, 1.78 for 1920 x 1080 where integer division would give 1. Without a
// program or with an empty window it gives 1, so the division never meets a zero height.
float ScreenAspect() {
    vq_program_t* program = VQI_GetCurrentProgram();
    if (!program || program->height <= 0 || program->width <= 0) return 1.0f;
    return (float)program->width / (float)program->height;
}

// A world coordinate to a cell index: rounded half away from zero, divided with truncation,
// clamped into 0..count-1 while still a float (NaN gives 0).
int CellIndex(float coordinate, int cellSize, int count) {
    // With 60-unit cells, 119.4 rounds to 119 and lands in cell 1, while 119.5 rounds to 120 and
    // lands in cell 2. Clamping before the cast matters because converting a float outside int's
    // range is undefined.
    float cell = truncf(roundf(coordinate) / (float)cellSize);
    if (!(cell >= 0.0f)) return 0;
    if (cell >= (float)(count - 1)) return count > 0 ? count - 1 : 0;
    return (int)cell;
}

}  // namespace

// A second call does nothing while a stage exists. s_stage is assigned only once the constructor
// has returned, so Get() still gives null while it runs.
void Stage::Construct() {
    if (!s_stage) s_stage = new Stage();
}

// The pointer is cleared after the delete, so code that the destructor reaches through Free can
// still find the stage with Get().
void Stage::Destroy() {
    delete s_stage;
    s_stage = nullptr;
}

Stage* Stage::Get() { return s_stage; }

// The count is kept in DebugStats, not in the stage, so destroying and constructing a stage does
// not restart it.
int Stage::GetInitCount() { return DebugStats::Get()->stage_inits; }
void Stage::ResetInitCount() { DebugStats::Get()->stage_inits = 0; }

// Leaves an empty stage without cells or a database; Init must run before it can be used. The
// pointers start as null because the first Init calls Free, which tests or deletes them.
Stage::Stage()
    : particles(2560, 256, 64),
      cells(nullptr),
      width(0),
      height(0),
      cell_size(60),
      lights(),
      world_width(0),
      world_height(0),
      background_base_tile(nullptr),
      write_puids(false),
      puid_counter(1),
      spatial_database(nullptr),
      step_counter(0),
      active(false),
      time_scale(1.0f),
      floor_height(-120.0f),
      time(0),
      time_remainder(0.0f),
      serial_counter(1),
      ground_texture_valid(false),
      editor_open(false),
      play_test(false),
      started(false),
      paused(false),
      silenced(false),
      preparing(false),
      quick_restart(false),
      editor_request(false),
      editor_mode(0),
      pathfinder(nullptr),
      freeing_(false),
      last_free_leftovers_(0),
      relight_requests_(0) {
    for (float& a : ambient) a = 1.0f;
    for (float& s : sound_listener) s = 0.0f;
    gravity[0] = gravity[1] = 0.0f;
    gravity[2] = 2000.0f;
    visible_set.stage = this;
    // Additive, normal, multiply-add, subtractive, multiply, multiply 2x.
    static const int32_t kBatchOrder[6] = {2, 1, 7, 4, 5, 6};
    for (BitmapBatch& batch : bitmap_batches) batch.SetLayerOrder(kBatchOrder, 6);
    // From now on the base AI sees through the stage: walls block its sight.
    ActorAI::SetLineOfSightTest(LineOfSightBetweenActors);
    ActorAI::SetNearestEnemyFinder(NearestEnemy);
}

Stage::~Stage() {
    // Free comes before the spare database is deleted, since it may itself move the live database
    // into spare_database_. The other way round, that database would leak.
    if (cells || spatial_database || GetNumberOfStageObjects() > 0) Free();
    GroundDecalNodePool::Free();
    delete spare_database_;
    spare_database_ = nullptr;
    delete combined_models;
    combined_models = nullptr;
    VQI_SetWorldToScreen(nullptr);
    ActorAI::SetLineOfSightTest(nullptr);
    ActorAI::SetNearestEnemyFinder(nullptr);
}

// Makes the combined scenery on first use. If the world renderer returns null, nothing is
// remembered and the next call tries again.
StageCombinedModels* Stage::GetCombinedModels() {
    if (!combined_models) {
        combined_models = Stage_GetWorldRenderer()->CreateCombinedModels(this);
        if (combined_models) combined_models->Init();
    }
    return combined_models;
}

bool Stage::Init(int newWidth, int newHeight, int newCellSize) {
    // The sizes are tested before anything is changed, so a refused call leaves the current level
    // whole.
    if (newWidth < kMinimumSide || newWidth > kMaximumSide || newHeight < kMinimumSide || newHeight > kMaximumSide ||
        newCellSize < 1) {
        VQ_Popup(1, "Can't initialize stage to dimensions %d x %d (cell size %d).", newWidth, newHeight, newCellSize);
        return false;
    }
    puid_counter = 1;
    ++DebugStats::Get()->stage_inits;
    const int count = GetInitCount();
    paused = silenced = preparing = editor_request = false;
    visible_set.Reset();
    Free();
    GroundDecalNodePool::Init();

    for (float& s : sound_listener) s = 0.0f;
    // Free has just set active to false, so this must follow it.
    active = true;
    time_scale = 1.0f;
    floor_height = -120.0f;
    started = false;
    step_counter = 0;
    time = 0;
    time_remainder = 0.0f;
    ground_texture_valid = false;
    serial_counter = 1;
    file_name.Clear();
    name.Clear();
    script_file.Clear();
    background_base_tile_name.Clear();

    VQ_Print("Stage::Init #%d (%d, %d)", count, newWidth, newHeight);
    vq_datetime_t now = VQ_GetLocalDateTime();
    VQ_Print("Stage::Init date %d-%d-%d %.2d:%.2d", now.year, now.month, now.day, now.hour, now.minute);

    stage_script.Load(nullptr);
    for (float& a : ambient) a = 1.0f;
    lights.Clear();

    width = newWidth;
    height = newHeight;
    cell_size = newCellSize;
    // The world sizes are derived from the cell counts and must be set before the database and the
    // lighting grid are built from this stage. For example, 10 cells of 60 make 600 units.
    world_width = cell_size * width;
    world_height = cell_size * height;
    cells = new StageCell[(size_t)width * height];

    // The database of the last stage, if kept, is built again: for a stage of the same size that
    // reuses its nodes.
    spatial_database = spare_database_ ? spare_database_ : new SpatialDatabaseImplementation();
    spare_database_ = nullptr;
    spatial_database->Build(this);
    lighting_grid.Init(this, 2);

    view_camera.Reset();
    view_camera.SetPerspective(100.0f, 175000.0f, 0.5235988f, ScreenAspect());
    // The eye starts over the middle of the level: (300, 300, -1600) for 10 x 10 cells of 60.
    float eye[3] = {(float)(world_width / 2), (float)(world_height / 2), -1600.0f};
    view_camera.SetPosition(eye);
    VQI_SetWorldToScreen(&ProjectThroughStageCamera);

    // Cleared before InitCells, so after Init the cells have no tile type. Resize leaves the base
    // tile set, and there new cells can take its type.
    background_base_tile = nullptr;
    if (combined_models) combined_models->Init();
    InitCells();
    RebuildGroundTexture();

    // Called last, when the listener can already use the cells, the database and the camera.
    if (g_mirefallow_listener) g_mirefallow_listener->OnStageInit(this);
    return true;
}

void Stage::InitCells() {
    // New cells show the type named by the background base tile's picture.
    GroundTileType* base =
        background_base_tile ? GroundTileType::Get(World_GetBitmapName(background_base_tile)) : nullptr;
    // Meant for a freshly allocated array: new leaves the members unset, and the decal heads are
    // overwritten without releasing nodes hung on them. Each cell takes three random draws in row
    // order, so changing the loops or the draws shifts every later gameplay draw.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            StageCell& cell = cells[x + y * width];
            cell.decals.next = cell.decals.previous = &cell.decals;
            cell.x = x;
            cell.y = y;
            cell.ground_texture = nullptr;
            cell.origin[0] = (float)(x * cell_size);
            cell.origin[1] = (float)(y * cell_size);
            cell.origin[2] = 0.0f;
            // The half size is an integer division: cell 2 of size 60 has its centre at 150, while
            // a size of 61 puts the centre 30 units past the origin.
            cell.centre[0] = cell.origin[0] + (float)(cell_size / 2);
            cell.centre[1] = cell.origin[1] + (float)(cell_size / 2);
            cell.centre[2] = 0.0f;
            cell.tile.tile = base;
            cell.tile.pair[0] = cell.centre[0];
            cell.tile.pair[1] = cell.centre[1];
            // The brightness rises from 0.8 towards 1.0 across the level, and the draw adds -0.05
            // to 0.05. Cell (5, 5) of 10 x 10 gets 0.9 plus the draw, so 0.85 to 0.95. Near the
            // far corner the sum can pass 1, which the clamp below cuts off.
            double shade =
                0.8 + 0.1 * ((double)x / width + (double)y / height) + ((double)rand() * 4.656612944634736e-11 - 0.05);
            shade = std::min(std::max(shade, 0.0), 1.0);
            cell.tile.colour[0] = cell.tile.colour[1] = cell.tile.colour[2] = (float)shade;
            cell.tile.colour[3] = 1.0f;
            // Unturned and at scale 1: a tile block fills its cell exactly and joins its
            // neighbours; a turned or grown square leaves the cleared ground texture (black) at
            // the cell's corners. The two draws that once turned it stay, so the random sequence
            // after the cells is what it was.
            (void)rand();
            (void)rand();
            cell.tile.angle = 0.0f;
            cell.tile.scale = 1.0f;
        }
    }
}

void Stage::DeleteCells() {
    // Only cell 0 owns the baked ground texture, so one release is enough for the whole array.
    if (cells && cells[0].ground_texture && vq && vq->graphics && vq->graphics->ReleaseBitmap)
        vq->graphics->ReleaseBitmap(cells[0].ground_texture);
    // Needs the old sizes and the live array, so it runs before the delete and before the sizes
    // are zeroed.
    Stage_ReleaseGroundDecalNodes(cells, width * height);
    delete[] cells;
    cells = nullptr;
    width = height = 0;
    world_width = world_height = 0;
}

void Stage::Free() {
    VQ_Print("Freeing stage.");
    const ParticleSubsystem* particleSubsystem = World_GetParticleSubsystem();
    // The particle subsystem hears of it first, while the cells and objects still exist.
    if (particleSubsystem && particleSubsystem->stage_freed) particleSubsystem->stage_freed(this);
    active = false;
    started = false;
    music_pending = false;
    // Lights deleted below ask for relighting; the grid is already gone.
    freeing_ = true;
    // A play test started from the open editor keeps its flag through the reload.
    if (!editor_open) play_test = false;
    key_values.Clear();
    DeleteCells();
    if (combined_models) combined_models->Clear();

    // The loop ends only because DeleteStageObject takes the object out of its kind list. The last
    // entry is fetched anew each time, as one deletion may remove further objects.
    for (int kind = 1; kind <= 8; ++kind) {
        while (!kind_lists[kind].IsEmpty()) DeleteStageObject(kind_lists[kind].Last());
        kind_lists[kind].Clear();
    }
    lights.Clear();
    lighting_grid.Free();
    render_lists.Free();
    for (BitmapBatch& batch : bitmap_batches) batch.Clear();
    shadow_queue.Clear();
    stage_script.Release();
    music_track.Clear();
    delete pathfinder;
    pathfinder = nullptr;

    // The list keeps its length with every slot set to null. Slot 0 is never offered as free, and
    // std::greater makes the heap give out the lowest number first: a list of 4 slots offers 1,
    // then 2, then 3.
    if (references.IsEmpty()) references.Add(nullptr);
    for (int i = 0; i < references.Count(); ++i) references[i] = nullptr;
    free_references_.clear();
    for (int i = 1; i < references.Count(); ++i) free_references_.push_back(i);
    std::make_heap(free_references_.begin(), free_references_.end(), std::greater<int32_t>());

    // Counted only after all objects are deleted, so anything above 0 is an entry that outlived
    // its object.
    last_free_leftovers_ = spatial_database ? spatial_database->CountEntries() : 0;
    // An emptied database is kept for the next Init; one still holding entries is not trusted.
    if (spatial_database && last_free_leftovers_ == 0) {
        delete spare_database_;
        spare_database_ = spatial_database;
    } else {
        delete spatial_database;
    }
    spatial_database = nullptr;
    visible_set.Reset();
    freeing_ = false;
    // The objects are back in their pools: an overflow while this stage lived ends here.
    StageObjectPools::ReportRefusals();
}

// The offset, in cells, is where old cell (0, 0) lands in the new grid. With offset (2, 0) and
// cells of 60, objects move by 120 in x and columns 0 and 1 are new. A refused size changes
// nothing.
bool Stage::Resize(int offsetX, int offsetY, int newWidth, int newHeight) {
    if (newWidth < kMinimumSide || newWidth > kMaximumSide || newHeight < kMinimumSide || newHeight > kMaximumSide) {
        VQ_Popup(1, "Can't resize stage to dimensions %d x %d.", newWidth, newHeight);
        return false;
    }
    int count = GetNumberOfStageObjects();
    if (offsetX != 0 || offsetY != 0) {
        float dx = (float)(offsetX * cell_size), dy = (float)(offsetY * cell_size);
        for (int i = 0; i < count; ++i) {
            StageObject* object = GetStageObjectByIndex(i);
            // Only objects without a parent are shifted here, as children follow their parent and
            // would otherwise move twice. The key values below are shifted for every object, child
            // or not.
            if (!object->parent) {
                object->transform.node.position[0] += dx;
                object->transform.node.position[1] += dy;
                object->OnTransformChanged();
            }
            MoveKeyValues(object, dx, dy);
        }
    }
    for (int i = 0; i < count; ++i) {
        // Every object must be out before the cells change, because Build further down expects an
        // empty database.
        if (spatial_database) spatial_database->Remove(GetStageObjectByIndex(i));
    }

    StageCell* old = cells;
    int oldWidth = width, oldHeight = height;
    // The baked ground texture stays with cell 0: the next rebuild reuses or replaces it.
    vq_bitmap_t* groundTexture = old ? old[0].ground_texture : nullptr;
    cells = new StageCell[(size_t)newWidth * newHeight];
    width = newWidth;
    height = newHeight;
    world_width = cell_size * width;
    world_height = cell_size * height;
    InitCells();
    for (int y = 0; y < height && old; ++y) {
        for (int x = 0; x < width; ++x) {
            int sx = x - offsetX, sy = y - offsetY;
            // New cells with no old counterpart keep the tile InitCells gave them, and old cells
            // outside the new grid are dropped. With offset 2, new x 1 would come from -1 and is
            // skipped, while new x 5 takes old x 3.
            if (sx < 0 || sy < 0 || sx >= oldWidth || sy >= oldHeight) continue;
            cells[x + y * width].tile = old[sx + sy * oldWidth].tile;
        }
    }
    // The old cells' transient decals go back to the pool (they were lost with the cells).
    Stage_ReleaseGroundDecalNodes(old, oldWidth * oldHeight);
    delete[] old;
    // InitCells sets every ground_texture to null, so the kept texture can be put back only after
    // it.
    cells[0].ground_texture = groundTexture;

    // The database is empty here: rebuild it for the new world size.
    if (spatial_database) spatial_database->Build(this);
    for (int i = 0; i < count; ++i) {
        StageObject* object = GetStageObjectByIndex(i);
        UpdateBackgroundFlag(object);
        if (spatial_database) spatial_database->Insert(object);
    }
    RebuildGroundTexture();
    return true;
}

// Shifts the points stored in an object's key values so that they stay on the same spot of the
// moved level. Only positions and paths are touched, in x and y; the type test is what makes each
// cast valid.
void Stage::MoveKeyValues(StageObject* object, float dx, float dy) {
    KeyValueStore* store = object->key_values;
    for (int k = 0; k < store->GetCount(); ++k) {
        KeyValue* value = store->GetAt(k);
        if (value->GetType() == KEY_VALUE_POSITION) {
            KeyValuePosition* position = static_cast<KeyValuePosition*>(value);
            position->x += dx;
            position->y += dy;
        } else if (value->GetType() == KEY_VALUE_PATH) {
            KeyValuePath* path = static_cast<KeyValuePath*>(value);
            for (int p = 0; p < path->points.Count(); ++p) {
                path->points[p].x += dx;
                path->points[p].y += dy;
            }
        }
    }
}

// Cells.

StageCell* Stage::GetCell(int x, int y) {
    // Coordinates outside the grid give the nearest edge cell, x 12 in a level 10 wide giving
    // column 9. Null means only that there are no cells, so callers that must notice the outside
    // ask IsCellOutside first.
    if (!cells) return nullptr;
    x = std::min(std::max(x, 0), width - 1);
    y = std::min(std::max(y, 0), height - 1);
    return &cells[x + y * width];
}

StageCell* Stage::GetCellAtPosition(float worldX, float worldY) {
    if (!cells) return nullptr;
    return &cells[CellIndex(worldX, cell_size, width) + CellIndex(worldY, cell_size, height) * width];
}

void Stage::CellToWorld(int x, int y, float out[2]) const {
    out[0] = (float)(x * cell_size);
    out[1] = (float)(y * cell_size);
}

// Object look-ups.

int Stage::GetNumberOfStageObjects() const {
    int n = 0;
    for (int kind = 1; kind <= 8; ++kind) n += kind_lists[kind].Count();
    return n;
}

// One index runs through the kinds in order, each list's length being subtracted on the way. If
// kind 1 holds 3 objects and kind 2 holds 5, index 4 is entry 1 of kind 2. Creating or deleting an
// object can therefore shift the indices of others, unlike reference numbers.
StageObject* Stage::GetStageObjectByIndex(int index) const {
    if (index < 0) return nullptr;
    for (int kind = 1; kind <= 8; ++kind) {
        if (index < kind_lists[kind].Count()) return kind_lists[kind][index];
        index -= kind_lists[kind].Count();
    }
    return nullptr;
}

int Stage::GetNumberOfObjectsOfKind(int32_t kind) const {
    return kind >= 1 && kind <= 8 ? kind_lists[kind].Count() : 0;
}

StageObject* Stage::GetObjectOfKind(int32_t kind, int index) const {
    if (kind < 1 || kind > 8 || index < 0 || index >= kind_lists[kind].Count()) return nullptr;
    return kind_lists[kind][index];
}

StageObject* Stage::GetStageObjectByReference(int32_t reference) const {
    // Null is a normal answer even inside the range, as free numbers keep an empty slot.
    if (reference < 0 || reference >= references.Count()) return nullptr;
    return references[reference];
}

// Searches in order of reference number, not by kind, so among equal ids the lowest number wins.
// Objects without an id never match.
StageObject* Stage::GetFirstStageObjectWithId(const char* objectId) const {
    if (!objectId) return nullptr;
    for (int i = 0; i < references.Count(); ++i) {
        StageObject* object = references[i];
        if (object && !object->id.IsEmpty() && object->id == objectId) return object;
    }
    return nullptr;
}

StageObject* Stage::GetMarkerById(const char* markerId) const {
    if (!markerId) return nullptr;
    const nArray<StageObject*>& markers = kind_lists[STAGE_OBJECT_MARKER];
    for (int i = 0; i < markers.Count(); ++i) {
        if (markers[i]->id == markerId) return markers[i];
    }
    return nullptr;
}

int Stage::GetMarkersById(StageObject** destination, int capacity, const char* markerId) const {
    if (!markerId || !destination) return 0;
    int n = 0;
    const nArray<StageObject*>& markers = kind_lists[STAGE_OBJECT_MARKER];
    // Stops when the array is full: with capacity 2 and three matching markers, the first two in
    // list order are written and 2 is returned.
    for (int i = 0; i < markers.Count() && n < capacity; ++i) {
        if (markers[i]->id == markerId) destination[n++] = markers[i];
    }
    return n;
}

nString Stage::GenerateUniqueObjectId() const {
    nString candidate;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        // Every try takes a draw from the gameplay generator, so asking for an id also changes the
        // random sequence that follows.
        candidate.Format("G%d", rand() % 1000000);
        if (GetNumberOfStageObjects() == 0 || !GetFirstStageObjectWithId(candidate.Get())) return candidate;
    }
    return candidate;
}

void Stage::SetTimeScale(float scale) {
    // NaN needs its own test because its comparisons are all false, so it would pass through the
    // clamp below and be stored. Other values are held to 0..4: -1 becomes 0 and 9 becomes 4.
    if (std::isnan(scale)) {
        time_scale = 4.0f;
        return;
    }
    time_scale = std::min(std::max(scale, 0.0f), 4.0f);
}
