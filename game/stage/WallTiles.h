#pragma once
// Wall tilesets: which wall piece, at which angle, a cell gets. A tileset file
// ("tilesets/tileset-<id>.xml") names the actor types of its pieces per tile id; the shared
// pattern file ("tilesets/patterns.xml", array KERNELS) gives for each tile id the 3 x 3
// neighbourhoods it fits. An assembler matches a cell's neighbourhood against its patterns (each
// with its three quarter-turn rotations); the library holds one assembler per tileset.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/nArray.h"
#include "core/nString.h"

class ActorType;
class DMDatabase;

// Neighbourhood codes.
enum WallTileCode : char {
    WALL_TILE_WALL = 'W',
    WALL_TILE_EMPTY = 'E',
    WALL_TILE_FLOOR = 'F',
    WALL_TILE_NOTHING = '0',
    WALL_TILE_ANY = '*',
};

struct WallTilePattern {
    nString tile_id;
    // Rows top to bottom (cell y - 1, y, y + 1), each row x - 1, x, x + 1.
    char kernel[9];
    nArray<ActorType*> outputs;
    float angle;  // radians
};

class WallTileAssembler {
public:
    static const char* const kPatternsFile;
    static const char* const kDefaultDestroyedCap;

    WallTileAssembler();
    ~WallTileAssembler();

    // Reads the tileset of the id and the shared patterns through the data manager.
    void Load(const char* tilesetId);
    // The same from parsed files (tools, tests, fuzzing). The assembler keeps the tileset
    // database and deletes it when `owned`, else releases it to the data manager.
    void LoadFromDatabases(const char* tilesetId, DMDatabase* tileset, const DMDatabase* patterns, bool owned);

    // The first pattern matching the cell's neighbourhood: its output and angle; null and 0 when
    // none matches or the matching pattern has no output.
    ActorType* GetOutputForCell(int cx, int cy, float* angle) const;
    // The nine codes of a cell's neighbourhood as this tileset sees it (centre not forced).
    void GetNeighbourhood(int cx, int cy, char codes[9]) const;
    // A random row's "output" of that array of the tileset; null for an empty or missing array.
    ActorType* GetRandomOutput(const char* arrayName) const;
    bool ProducesActorType(const ActorType* type) const;

    // Kernel code k against neighbourhood code n.
    static bool CodesMatch(char k, char n);
    static bool KernelMatches(const char kernel[9], const char neighbourhood[9]);
    // Quarter turns of a kernel: new[r][c] = old[2 - c][r].
    static void RotateQuarter(const char in[9], char out[9]);
    // Reads a KERNELS DATA text into nine codes; false (and the rest '0') when it has fewer.
    static bool ReadKernel(const char* text, char kernel[9]);

    char codes[5];
    nString id;
    nString category;
    DMDatabase* database;
    std::vector<std::unique_ptr<WallTilePattern>> patterns;
    nArray<ActorType*> destroyed_caps;

private:
    WallTileAssembler(const WallTileAssembler&) = delete;
    WallTileAssembler& operator=(const WallTileAssembler&) = delete;
    void ReleaseDatabase();
    void AddDestroyedCap(ActorType* type);
    bool owns_database_;
};

class WallTilesets {
public:
    // Lists "tilesets/" and loads an assembler for every tileset file.
    static void LoadAll();
    // Adds an assembler (the library owns it); one of the same id replaces the earlier one.
    static void Add(WallTileAssembler* assembler);
    static void FreeAll();
    static int GetCount();
    static WallTileAssembler* GetByIndex(int index);

    static WallTileAssembler* GetWallTileAssemblerByTilesetId(const char* id);
    static WallTileAssembler* FindByActorType(const ActorType* type);
    static bool ActorTypeBelongsToCategory(const ActorType* type, const char* category);
    // Every destroyed-cap actor type of every tileset, each once.
    static const nArray<ActorType*>& GetAllDestroyedCaps();
    static void NoteDestroyedCap(ActorType* type);

    // Places the tileset's fitting piece in the cell under the world point and reassembles its
    // neighbours.
    static void SetWallTileFromTileset(const char* id, float x, float y);
    // Deletes the cell's wall pieces and reassembles its neighbours for every category.
    static void EraseWallTile(float x, float y);
    // Rebuilds the pieces of the eight cells around (cx, cy) of the category (every one for null);
    // pieces of "doorframe-" tilesets stay.
    static void ReassembleNeighbourhood(int cx, int cy, const char* category);
};
