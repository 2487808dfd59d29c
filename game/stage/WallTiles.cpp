/*
 * Chooses wall pieces for the cells of the stage by comparing each cell's 3x3 surroundings with an
 * ordered list of patterns. Each assembler builds that list from its own tileset and a shared
 * pattern file, with every pattern stored in four orientations, and the first match supplies the
 * actor type and its angle. The assemblers live in one process-wide library, which has to be
 * filled before tiles are placed or looked up by id. Placing or erasing a tile changes what its
 * neighbours see, so the eight cells around it are then chosen again.
 */
#include "stage/WallTiles.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "actors/ActorType.h"
#include "core/CoreServices.h"
#include "core/Log.h"
#include "data/DataManager.h"
#include "filesystem/FileSystemService.h"
#include "stage/GroundTile.h"
#include "stage/HeldDatabases.h"
#include "stage/Stage.h"
#include "stage/WorldServices.h"

const char* const WallTileAssembler::kPatternsFile = "tilesets/patterns.xml";
const char* const WallTileAssembler::kDefaultDestroyedCap = "actors/wall-broken-inner.xml";

namespace {

// Turns of a pattern after the first: a quarter, a half and three quarters.
const float kTurnAngles[3] = {1.5707964f, 3.1415927f, 4.712389f};

// The library owns its assemblers, while the cap list gathers the destroyed caps of all tilesets,
// each type once.
struct Library {
    std::vector<std::unique_ptr<WallTileAssembler>> assemblers;
    nArray<ActorType*> all_destroyed_caps;
};
// Kept for the whole run and never destroyed at exit: assemblers hand their files back to the data
// manager, which may be gone by then (FreeAll empties it earlier).
Library& TheLibrary() {
    static Library* library = new Library();
    return *library;
}

// The result is compared with the "output" texts of the tilesets, so it has to be the name under
// which they refer to the type. The type's own name field is used only when the world services
// give none.
const char* TypeName(const ActorType* type) {
    if (!type) return nullptr;
    const char* name = World_GetActorTypeName(type);
    return name ? name : type->name.Get();
}

bool IsTextEmpty(const char* text) { return !text || !*text; }

}  // namespace

// ---- Assembler ----

WallTileAssembler::WallTileAssembler()
    : codes{WALL_TILE_WALL, WALL_TILE_EMPTY, WALL_TILE_FLOOR, WALL_TILE_NOTHING, WALL_TILE_ANY},
      database(nullptr),
      owns_database_(false) {}

WallTileAssembler::~WallTileAssembler() { ReleaseDatabase(); }

// A database is either deleted or handed back, depending on how it was received. Clearing both
// fields makes a second call harmless, which matters because loading calls this as well as the
// destructor.
void WallTileAssembler::ReleaseDatabase() {
    if (database) {
        if (owns_database_)
            delete database;
        else
            World_LetGoOfDatabase(database);
    }
    database = nullptr;
    owns_database_ = false;
}

// The test is symmetric, so a wildcard or a broad code may stand in the kernel or on the stage.
// EMPTY covers both FLOOR and NOTHING but not WALL, while FLOOR and NOTHING do not match each
// other.
bool WallTileAssembler::CodesMatch(char k, char n) {
    if (k == n || k == WALL_TILE_ANY || n == WALL_TILE_ANY) return true;
    if (k == WALL_TILE_EMPTY) return n == WALL_TILE_FLOOR || n == WALL_TILE_NOTHING;
    if (n == WALL_TILE_EMPTY) return k == WALL_TILE_FLOOR || k == WALL_TILE_NOTHING;
    return false;
}

bool WallTileAssembler::KernelMatches(const char kernel[9], const char neighbourhood[9]) {
    for (int i = 0; i < 9; ++i) {
        if (!CodesMatch(kernel[i], neighbourhood[i])) return false;
    }
    return true;
}

// Cell (r, c) takes its value from (2 - c, r): index 0 moves to 2, 2 to 8, 8 to 6 and 6 to 0, and
// the centre stays. The two arrays must not overlap, because the input is still read while the
// output is written.
void WallTileAssembler::RotateQuarter(const char in[9], char out[9]) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) out[r * 3 + c] = in[(2 - c) * 3 + r];
    }
}

// Returns true once nine fields are read and ignores further ones. "1, 0,,2" gives '1', '0', a
// zero code and '2', then NOTHING for the other five, and returns false. Null or blank text gives
// nine times NOTHING.
bool WallTileAssembler::ReadKernel(const char* text, char kernel[9]) {
    // Whitespace between codes does not count; a code is the first character of its field.
    char packed[256];
    size_t length = 0;
    for (const char* at = text ? text : ""; *at && length + 1 < sizeof packed; ++at) {
        if (*at != ' ' && *at != '\t' && *at != '\n' && *at != '\r') packed[length++] = *at;
    }
    packed[length] = '\0';
    int fields = 0;
    const char* field = packed;
    while (length > 0 && fields < 9) {
        kernel[fields++] = *field == ',' ? '\0' : *field;
        const char* comma = strchr(field, ',');
        if (!comma) break;
        field = comma + 1;
    }
    for (int i = fields; i < 9; ++i) kernel[i] = WALL_TILE_NOTHING;
    return fields == 9;
}

// Null is ignored, so callers can pass the result of a type lookup directly. The type goes both
// into this tileset's list, where it may repeat, and into the library's list, where it may not.
void WallTileAssembler::AddDestroyedCap(ActorType* type) {
    if (!type) return;
    destroyed_caps.Add(type);
    WallTilesets::NoteDestroyedCap(type);
}

void WallTileAssembler::Load(const char* tilesetId) {
    nString path;
    path.Format("tilesets/tileset-%s.xml", tilesetId ? tilesetId : "");
    // Both held while read (the tileset for the assembler's life): the actor types they name load
    // meanwhile and may read the same files.
    DMDatabase* tileset = World_HoldDatabase(path.Get());
    DMDatabase* shared = World_HoldDatabase(kPatternsFile);
    LoadFromDatabases(tilesetId, tileset, shared, false);
    World_LetGoOfDatabase(shared);
}

void WallTileAssembler::LoadFromDatabases(const char* tilesetId, DMDatabase* tileset, const DMDatabase* shared,
                                          bool owned) {
    // The old database goes first, so the new one must not be the one already held. The new one is
    // stored before the check for kernels below, so an assembler without patterns still gives it
    // back later.
    ReleaseDatabase();
    id.Set(tilesetId);
    database = tileset;
    owns_database_ = owned;
    patterns.clear();
    destroyed_caps.Clear();
    const DMArray* kernels = shared ? shared->GetArray("KERNELS") : nullptr;
    if (!kernels || !database) return;

    if (const DMArray* caps = database->GetArray("WALL_DESTROYED_CAP")) {
        for (int i = 0; i < caps->GetSize(); ++i) {
            const char* output = caps->GetNodeByIndex(i)->GetValue("output");
            if (!IsTextEmpty(output)) AddDestroyedCap(World_GetActorType(output));
        }
    }
    // Also reached when caps were listed but none of their types could be obtained, since those
    // were dropped above.
    if (destroyed_caps.IsEmpty()) {
        VQ_Print("Adding default wall destroyed cap to tileset '%s'.", id.Get());
        AddDestroyedCap(World_GetActorType(kDefaultDestroyedCap));
    }
    category.Set(database->GetValue("INFO", "category", "value"));

    // Row order is significant, because the search later stops at the first match: a specific
    // pattern has to come before a more general one. A shutdown request ends the loop early and
    // leaves a shorter list.
    for (int i = 0; i < kernels->GetSize() && !VQ_IsShutdownRequested(); ++i) {
        const DMNode* row = kernels->GetNodeByIndex(i);
        const char* tileId = row->GetValue("tile_id");
        // The pattern file is shared by all tilesets, so a row counts only if this tileset has an
        // array named after its tile.
        if (IsTextEmpty(tileId) || !database->GetArray(tileId)) continue;
        std::unique_ptr<WallTilePattern> pattern(new WallTilePattern());
        pattern->tile_id.Set(tileId);
        const char* angle = row->GetValue("angle");
        double degrees = angle ? atof(angle) : 0.0;
        // Written as a negated range test so that a NaN from atof, which fails every comparison,
        // is rejected along with infinities and huge values.
        if (!(degrees > -1.0e6 && degrees < 1.0e6)) {
            VQ_Log(1, "Pattern %d of tile '%s' in %s: angle '%s' is not usable; 0 is used.", i, tileId, kPatternsFile,
                   angle);
            degrees = 0.0;
        }
        pattern->angle = (float)(degrees * 0.017453292519943295);
        if (!ReadKernel(row->GetValue("DATA"), pattern->kernel))
            VQ_Log(1, "Pattern %d of tile '%s' in %s has fewer than nine codes; the missing ones are '0'.", i, tileId,
                   kPatternsFile);
        // The random pick happens once, here, and the three turns copy it. Every cell that matches
        // this pattern therefore gets the same type until the tileset is loaded again. Without a
        // pick the pattern stays in the list with no output.
        if (ActorType* output = GetRandomOutput(tileId)) pattern->outputs.Add(output);
        // This pointer stays valid while the vector grows, because the vector moves only the
        // unique_ptrs and not the patterns they own.
        const WallTilePattern* first = pattern.get();
        patterns.push_back(std::move(pattern));
        // Each turn is a quarter turn of the one before.
        for (int turn = 0; turn < 3; ++turn) {
            std::unique_ptr<WallTilePattern> turned(new WallTilePattern());
            turned->tile_id = first->tile_id;
            // The kernel is turned from the previous entry, but the angle is counted from the
            // first one, so a row at 90 degrees yields 90, 180, 270 and 360; angles are not
            // wrapped.
            RotateQuarter(patterns.back()->kernel, turned->kernel);
            turned->outputs = first->outputs;
            turned->angle = first->angle + kTurnAngles[turn];
            patterns.push_back(std::move(turned));
        }
    }
}

// Returns null when the array is missing or empty, or when the picked row names no output; it does
// not try another row.
ActorType* WallTileAssembler::GetRandomOutput(const char* arrayName) const {
    const DMArray* array = database && arrayName ? database->GetArray(arrayName) : nullptr;
    // An empty array has nothing to pick from.
    if (!array || array->GetSize() <= 0) return nullptr;
    const char* output = array->GetNodeByIndex(rand() % array->GetSize())->GetValue("output");
    return IsTextEmpty(output) ? nullptr : World_GetActorType(output);
}

// Searches every array of the tileset, so destroyed caps and alternatives that the random pick
// passed over count too. This is why the tileset's database has to stay held after loading.
bool WallTileAssembler::ProducesActorType(const ActorType* type) const {
    const char* name = TypeName(type);
    if (!database || IsTextEmpty(name)) return false;
    for (int a = 0; a < database->GetNumberOfArrays(); ++a) {
        const DMArray* array = database->GetArrayByIndex(a);
        for (int i = 0; i < array->GetSize(); ++i) {
            const char* output = array->GetNodeByIndex(i)->GetValue("output");
            if (output && strcmp(output, name) == 0) return true;
        }
    }
    return false;
}

// Fills the codes row by row: index 0 is (cx - 1, cy - 1), 4 is the cell itself and 8 is (cx + 1,
// cy + 1). Cells outside the stage or without a ground tile give NOTHING.
void WallTileAssembler::GetNeighbourhood(int cx, int cy, char out[9]) const {
    Stage* stage = Stage::Get();
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            int x = cx + c - 1, y = cy + r - 1;
            char code = WALL_TILE_NOTHING;
            if (stage && stage->cells && !stage->IsCellOutside(x, y)) {
                const GroundTileType* tile = stage->GetCellUnchecked(x, y)->tile.tile;
                if (tile)
                    code = tile->forced_tile_pattern_marker ? tile->forced_tile_pattern_marker : (char)WALL_TILE_FLOOR;
            }
            // Comes last so that a wall overrides whatever the ground gave. Only walls of this
            // tileset's category count; a wall of another category leaves the ground code in
            // place.
            if (stage && stage->GetWallTileActorOfCategory(x, y, category.Get())) code = WALL_TILE_WALL;
            out[r * 3 + c] = code;
        }
    }
}

ActorType* WallTileAssembler::GetOutputForCell(int cx, int cy, float* angle) const {
    if (angle) *angle = 0.0f;
    char neighbourhood[9];
    GetNeighbourhood(cx, cy, neighbourhood);
    // The cell is judged as if it already held a wall, because callers ask before the new piece is
    // placed or after the old one has been deleted.
    neighbourhood[4] = WALL_TILE_WALL;
    for (const std::unique_ptr<WallTilePattern>& pattern : patterns) {
        if (!KernelMatches(pattern->kernel, neighbourhood)) continue;
        // A matching pattern without an output ends the search; later patterns are not tried, and
        // the angle stays 0.
        if (pattern->outputs.IsEmpty()) return nullptr;
        if (angle) *angle = pattern->angle;
        return pattern->outputs[0];
    }
    return nullptr;
}

// ---- Library ----

void WallTilesets::LoadAll() {
    vq_string_list_t* files = VQ_FileSystem_FindFiles("tilesets/", "*.xml", 0);
    for (int i = 0; files && i < files->count && !VQ_IsShutdownRequested(); ++i) {
        // Only files with this prefix are tilesets, which leaves out the pattern file in the same
        // folder. "tilesets/tileset-cave.xml" gives the id "cave".
        const char* at = strstr(files->items[i], "/tileset-");
        if (!at) continue;
        nString tilesetId(at + strlen("/tileset-"));
        tilesetId.Replace(".xml", "");
        WallTileAssembler* assembler = new WallTileAssembler();
        assembler->Load(tilesetId.Get());
        Add(assembler);
    }
    if (files) VQ_FreeStringList(files);
}

// Takes ownership. An assembler with a known id replaces the old one at the same index and
// destroys it, so ids stay unique and pointers to the old one become invalid. Caps noted by the
// old one remain in the library's list.
void WallTilesets::Add(WallTileAssembler* assembler) {
    if (!assembler) return;
    for (std::unique_ptr<WallTileAssembler>& existing : TheLibrary().assemblers) {
        if (existing->id == assembler->id) {
            existing.reset(assembler);
            return;
        }
    }
    TheLibrary().assemblers.emplace_back(assembler);
}

// Destroying the assemblers gives back their databases, so this has to run while the data manager
// still exists. Assembler pointers obtained earlier are invalid afterwards.
void WallTilesets::FreeAll() {
    TheLibrary().assemblers.clear();
    TheLibrary().all_destroyed_caps.Clear();
}

int WallTilesets::GetCount() { return (int)TheLibrary().assemblers.size(); }

WallTileAssembler* WallTilesets::GetByIndex(int index) {
    return index >= 0 && index < GetCount() ? TheLibrary().assemblers[(size_t)index].get() : nullptr;
}

const nArray<ActorType*>& WallTilesets::GetAllDestroyedCaps() { return TheLibrary().all_destroyed_caps; }

void WallTilesets::NoteDestroyedCap(ActorType* type) {
    if (!type) return;
    for (int i = 0; i < TheLibrary().all_destroyed_caps.Count(); ++i) {
        if (TheLibrary().all_destroyed_caps[i] == type) return;
    }
    TheLibrary().all_destroyed_caps.Add(type);
}

// An empty id quietly gives null, while an unknown one also raises a popup, so this is for ids
// that are expected to exist.
WallTileAssembler* WallTilesets::GetWallTileAssemblerByTilesetId(const char* id) {
    if (IsTextEmpty(id)) return nullptr;
    for (const std::unique_ptr<WallTileAssembler>& assembler : TheLibrary().assemblers) {
        if (assembler->id == id) return assembler.get();
    }
    VQ_Popup(1, "GetWallTileAssemblerByTilesetId: Unknown tileset id '%s'.", id);
    return nullptr;
}

// If several tilesets can produce the type, the one that comes first in the library is returned.
WallTileAssembler* WallTilesets::FindByActorType(const ActorType* type) {
    if (!type) return nullptr;
    for (const std::unique_ptr<WallTileAssembler>& assembler : TheLibrary().assemblers) {
        if (assembler->ProducesActorType(type)) return assembler.get();
    }
    return nullptr;
}

// Goes on past tilesets of other categories, so a type used by tilesets of two categories belongs
// to both. A null category stands for the empty one here, not for all categories.
bool WallTilesets::ActorTypeBelongsToCategory(const ActorType* type, const char* category) {
    if (!type) return false;
    for (const std::unique_ptr<WallTileAssembler>& assembler : TheLibrary().assemblers) {
        if (assembler->category == (category ? category : "") && assembler->ProducesActorType(type)) return true;
    }
    return false;
}

void WallTilesets::SetWallTileFromTileset(const char* id, float x, float y) {
    Stage* stage = Stage::Get();
    if (IsTextEmpty(id) || !stage || !stage->cells) return;
    WallTileAssembler* assembler = GetWallTileAssemblerByTilesetId(id);
    if (!assembler) return;
    StageCell* cell = stage->GetCellAtPosition(x, y);
    int cx = cell->x, cy = cell->y;
    float angle = 0.0f;
    // Worked out before anything is removed, so a cell for which no pattern fits keeps its present
    // wall.
    ActorType* output = assembler->GetOutputForCell(cx, cy, &angle);
    if (!output) {
        VQ_Log(1, "Unable to find tile output for cell (%d,%d) from tileset '%s'.", cx, cy, id);
        return;
    }
    // Only a wall of the same category is replaced; walls of other categories in the cell stay.
    stage->RemoveWallTileActorsOfCategory(cx, cy, assembler->category.Get());
    stage->AddWallTileActor(cx, cy, output, 1.0f, angle);
    ReassembleNeighbourhood(cx, cy, assembler->category.Get());
}

void WallTilesets::EraseWallTile(float x, float y) {
    Stage* stage = Stage::Get();
    if (!stage || !stage->cells) return;
    StageCell* cell = stage->GetCellAtPosition(x, y);
    int cx = cell->x, cy = cell->y;
    stage->RemoveWallTileActorsInCell(cx, cy);
    // The erased walls could be of any category, so null is passed to have neighbours of all
    // categories chosen again.
    ReassembleNeighbourhood(cx, cy, nullptr);
}

// A piece depends only on its 3x3 surroundings, so a change at the centre can affect just these
// eight cells. The centre is skipped because the caller has already dealt with it.
void WallTilesets::ReassembleNeighbourhood(int cx, int cy, const char* category) {
    Stage* stage = Stage::Get();
    if (!stage) return;
    std::vector<Actor*> pieces((size_t)Stage::kQueryCapacity);
    for (int y = cy - 1; y <= cy + 1; ++y) {
        for (int x = cx - 1; x <= cx + 1; ++x) {
            if (x == cx && y == cy) continue;
            // The pieces are collected before any is replaced, so those added in the loop below
            // are not visited again.
            int count = stage->GetWallTileActorsInCell(x, y, pieces.data());
            for (int i = 0; i < count; ++i) {
                Actor* piece = pieces[(size_t)i];
                const WallTileAssembler* owner = FindByActorType(piece->type);
                // Door frames keep their piece whatever their neighbours become.
                if (!owner || owner->id.IsEmpty() || strncmp(owner->id.Get(), "doorframe-", 10) == 0) continue;
                WallTileAssembler* assembler = GetWallTileAssemblerByTilesetId(owner->id.Get());
                if (!assembler || (category && assembler->category != category)) continue;
                // The new piece is placed before the next neighbour is examined, so that neighbour
                // sees a wall here again. If no pattern fits, the old piece is removed without a
                // replacement.
                stage->DeleteStageObject(piece);
                float angle = 0.0f;
                if (ActorType* output = assembler->GetOutputForCell(x, y, &angle))
                    stage->AddWallTileActor(x, y, output, 1.0f, angle);
            }
        }
    }
}
