// Ground tiles (types, blocks of a sheet, tags, floor heights) and wall tilesets (patterns,
// assembling walls from neighbours, erasing, door frames, bad files).
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../actors/ActorsTestSupport.h"
#include "StageDrawTestSupport.h"
#include "StageTestSupport.h"
#include "actors/PhysicsMaterial.h"
#include "core/EngineFlags.h"
#include "core/TextBuffer.h"
#include "data/DataManager.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "stage/GroundTile.h"
#include "stage/StageObjectPools.h"
#include "stage/WallTiles.h"

namespace {

// Reads the file in binary so its bytes, line ends included, reach the parser unchanged. A file
// that can't be opened gives an empty string here, not an error, so a mistyped name shows up later
// as a failing expectation.
std::string ReadTilesetFixture(const std::string& name) {
    std::ifstream f(std::string(VQ_SOURCE_DIR) + "/tests/fixtures/tilesets/" + name, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The result of the load isn't looked at, so broken text still gives a database object and the
// bad-file cases can go on with it. The caller gets ownership: the tests hold it in a unique_ptr
// or hand it on to LoadFromDatabases.
DMDatabase* Parse(const std::string& text) {
    DMDatabase* database = new DMDatabase();
    database->LoadFromMemory(text.data(), text.size());
    return database;
}

// Sets just the size and flags; every other field is zero, the name included. Ground tile types
// keep the address they are given (the draw test gets &sheet back), so the picture must live as
// long as its type is drawn.
vq_bitmap_t Picture(int width, int height, uint8_t flags = 0) {
    vq_bitmap_t bitmap = {};
    bitmap.width = width;
    bitmap.height = height;
    bitmap.flags = flags;
    return bitmap;
}

// ---- Ground tiles without data ----

class GroundTileTest : public StageFixture {
protected:
    // The types sit in a static list that outlives a test, so they are freed here; otherwise a
    // later test could find types whose pictures were locals of an earlier one.
    void TearDown() override {
        GroundTileType::FreeAll();
        StageFixture::TearDown();
    }
};

TEST_F(GroundTileTest, ASheetIsCutIntoSixtyPixelBlocksByCellIndex) {
    RecordingGraphics graphics;
    vq_bitmap_t sheet = Picture(200, 130);
    GroundTileType* type = GroundTileType::Add("sheet", &sheet, nullptr);
    // Whole blocks are counted: 200 / 60 gives 3 with 20 pixels over, 130 / 60 gives 2 with 10
    // over. The leftover strips belong to no block.
    EXPECT_EQ(type->tiles_across, 3);
    EXPECT_EQ(type->tiles_down, 2);
    ASSERT_TRUE(stage->Init(8, 8, 60));
    StageCell* cell = stage->GetCell(4, 5);
    cell->tile.tile = type;
    cell->tile.angle = 0.0f;
    cell->tile.scale = 1.0f;
    cell->tile.colour[0] = 0.5f;
    cell->tile.colour[1] = 1.0f;
    cell->tile.colour[2] = 0.0f;
    cell->tile.colour[3] = 1.0f;
    stage->DrawCellGroundTile(cell);
    ASSERT_EQ(graphics.quads.size(), 1u);
    const vq_vertex_t* v = graphics.quads[0].vertices;
    EXPECT_EQ(graphics.quads[0].bitmap, &sheet);
    // Block (4 mod 3, 5 mod 2) = (1, 1).
    const float u0 = 60.0f / 200.0f, u1 = 120.0f / 200.0f, v0 = 60.0f / 130.0f, v1 = 120.0f / 130.0f;
    // Cell (4, 5) at 60 units spans x 240..300 and y 300..360. The vertices run top left, top
    // right, bottom left, bottom right. The texture coordinates divide by the full sheet size, 200
    // x 130, not by the 180 x 120 the blocks cover.
    const float expected[4][4] = {{240, 300, u0, v0}, {300, 300, u1, v0}, {240, 360, u0, v1}, {300, 360, u1, v1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(v[i].x, expected[i][0], 1e-3f) << i;
        EXPECT_NEAR(v[i].y, expected[i][1], 1e-3f) << i;
        EXPECT_FLOAT_EQ(v[i].u, expected[i][2]) << i;
        EXPECT_FLOAT_EQ(v[i].v, expected[i][3]) << i;
        // The vertex colour is packed alpha, red, green, blue: alpha 1 is FF, red 0.5 rounds up to
        // 80, green 1 is FF and blue 0 is 00.
        EXPECT_EQ(v[i].color, 0xFF80FF00u) << i;
    }
    EXPECT_EQ(graphics.Count("SetColor 0.50 1.00 0.00"), 1);

    // A quarter turn at scale 2 swings the corners about the centre (270, 330).
    graphics.quads.clear();
    cell->tile.angle = 1.5707964f;
    cell->tile.scale = 2.0f;
    stage->DrawCellGroundTile(cell);
    ASSERT_EQ(graphics.quads.size(), 1u);
    // The first corner lies (-30, -30) from the centre. Scale 2 makes that (-60, -60), the quarter
    // turn makes it (60, -60), and adding the centre gives (330, 270).
    EXPECT_NEAR(graphics.quads[0].vertices[0].x, 330.0f, 1e-3f);
    EXPECT_NEAR(graphics.quads[0].vertices[0].y, 270.0f, 1e-3f);
}

// The 50 x 40 picture holds no whole 60 pixel block, so the draw takes the rotated and scaled
// bitmap call in place of a textured quad.
TEST_F(GroundTileTest, APictureSmallerThanABlockIsDrawnWholeAndNothingWithoutAPicture) {
    RecordingGraphics graphics;
    vq_bitmap_t small = Picture(50, 40);
    GroundTileType* type = GroundTileType::Add("small", &small, nullptr);
    GroundTileType* bare = GroundTileType::Add("bare", nullptr, nullptr);
    ASSERT_TRUE(stage->Init(4, 4, 60));
    StageCell* cell = stage->GetCell(1, 2);
    cell->tile.tile = type;
    cell->tile.angle = 0.5f;
    cell->tile.scale = 1.25f;
    stage->DrawCellGroundTile(cell);
    // The picture is placed by the cell's centre: cell (1, 2) starts at (60, 120), and half a cell
    // more gives (90, 150). Angle and scale are passed on as they stand in the cell.
    EXPECT_EQ(graphics.Count("DrawBitmapRS 90.0 150.0 0.500 1.250"), 1) << graphics.calls.size();
    EXPECT_TRUE(graphics.quads.empty());
    // Cleared once for two draws, a type without a picture and then a cell without a type, so the
    // empty list at the end covers both.
    graphics.calls.clear();
    cell->tile.tile = bare;
    stage->DrawCellGroundTile(cell);
    cell->tile.tile = nullptr;
    stage->DrawCellGroundTile(cell);
    EXPECT_TRUE(graphics.calls.empty());
}

// A tag counts when it is bounded on both sides by a separator (comma, semicolon or space here) or
// by an end of the text. Case matters. In "SKIP_RENDERINGX,SKIP_RENDERING" the first hit fails on
// its right side, so the search has to go on behind it.
TEST(GroundTileTags, OnlyWholeTagsCount) {
    const struct {
        const char* tags;
        bool skip;
    } cases[] = {
        {",SKIP_RENDERING;", true},
        {"SKIP_RENDERING", true},
        {"FLOOR SKIP_RENDERING", true},
        {"A;SKIP_RENDERING,B", true},
        {"SKIP_RENDERINGX", false},
        {"XSKIP_RENDERING", false},
        {"SKIP_RENDERINGX,SKIP_RENDERING", true},
        {"SKIP_RENDERIN", false},
        {"", false},
        {"skip_rendering", false},
    };
    for (const auto& c : cases) EXPECT_EQ(GroundTileType::HasTag(c.tags, "SKIP_RENDERING"), c.skip) << c.tags;
    EXPECT_FALSE(GroundTileType::HasTag(nullptr, "SKIP_RENDERING"));
}

TEST_F(GroundTileTest, FloorQueriesFollowTheCellsTile) {
    // Without cells everything is a pit.
    const float centre[3] = {90, 90, 0};
    // 50000 and -45000 are the values for "no floor here". They come back for a stage without
    // cells and for a cell without a tile alike, so callers need no check of their own for either.
    EXPECT_EQ(stage->GetFallDepthAt(centre), 50000.0f);
    EXPECT_EQ(stage->GetGroundHeightAt(centre), -45000.0f);

    ASSERT_TRUE(stage->Init(4, 4, 60));
    // The alpha flag is what sets the second picture apart as transparent; its size plays no part
    // in the floor queries below.
    vq_bitmap_t opaque = Picture(120, 120), holes = Picture(60, 60, VQ_BITMAP_FLAG_ALPHA);
    GroundTileType* solid = GroundTileType::Add("solid", &opaque, nullptr);
    GroundTileType* grate = GroundTileType::Add("grate", &holes, nullptr);
    // A tileless cell.
    EXPECT_EQ(stage->GetFallDepthAt(centre), 50000.0f);
    EXPECT_EQ(stage->GetGroundHeightAt(centre), -45000.0f);
    // The point (90, 90) falls in cell (1, 1), as 90 / 60 rounds down to 1, so changing this one
    // cell's tile changes the answers.
    stage->GetCell(1, 1)->tile.tile = solid;
    EXPECT_EQ(stage->GetFallDepthAt(centre), 0.0f);
    EXPECT_EQ(stage->GetGroundHeightAt(centre), stage->floor_height);
    EXPECT_EQ(stage->floor_height, -120.0f);
    // A transparent picture holds nothing up, yet is no pit.
    stage->GetCell(1, 1)->tile.tile = grate;
    EXPECT_EQ(stage->GetFallDepthAt(centre), 0.0f);
    EXPECT_EQ(stage->GetGroundHeightAt(centre), -45000.0f);
}

TEST_F(GroundTileTest, NodeValuesAndUnknownNames) {
    LogCapture log;
    std::unique_ptr<DMDatabase> database(Parse(ReadTilesetFixture("ground-tiles-bad.xml")));
    // The nodes belong to the database, so it has to stay alive while Add reads its values from
    // them.
    const DMArray* values = database->GetArrayByIndex(0);
    ASSERT_NE(values, nullptr);
    GroundTileType* asphalt = GroundTileType::Add("ground-tiles/ground-asphalt.png", nullptr,
                                                  values->GetNode("ground-tiles/ground-asphalt.png"));
    GroundTileType* concrete = GroundTileType::Add("ground-tiles/ground-concrete.png", nullptr,
                                                   values->GetNode("ground-tiles/ground-concrete.png"));
    // 'nan' is reported and the offset keeps its default of 0, so it can't spread into later
    // height sums. An unknown material likewise leaves a null pointer, which users of the type
    // must expect.
    EXPECT_EQ(asphalt->z_offset, 0.0f);
    EXPECT_EQ(asphalt->physics_material, nullptr);
    EXPECT_TRUE(log.Has("Ground tile 'ground-tiles/ground-asphalt.png': unknown physics material 'NO_SUCH_MATERIAL'."));
    EXPECT_TRUE(log.Has("z_offset 'nan' is not a number"));
    // The first node of a name holds: a too large offset stays 0, the tag has a letter after it.
    EXPECT_EQ(concrete->z_offset, 0.0f);
    EXPECT_FALSE(concrete->skip_rendering);
    EXPECT_EQ(concrete->forced_tile_pattern_marker, 0);
    // The lookup takes the full name with folder and extension; a shortened one is unknown and
    // gets reported. A null name gives null as well.
    EXPECT_EQ(GroundTileType::Get("ground-tiles/ground-concrete.png"), concrete);
    EXPECT_EQ(GroundTileType::Get("ground-concrete"), nullptr);
    EXPECT_TRUE(log.Has("Unknown ground tile type 'ground-concrete'"));
    EXPECT_EQ(GroundTileType::Get(nullptr), nullptr);
}

TEST_F(GroundTileTest, NewCellsShowTheBackgroundBaseTile) {
    vq_bitmap_t base = Picture(60, 60);
    char name[] = "ground-tiles/base.png";
    base.name = name;
    GroundTileType* type = GroundTileType::Add(name, &base, nullptr);
    ASSERT_TRUE(stage->Init(3, 3, 60));
    // Init ran while no base picture was set, so the cells have no tile yet. Setting the picture
    // alone changes nothing; InitCells has to run again to hand the tile out.
    EXPECT_EQ(stage->GetCell(2, 2)->tile.tile, nullptr);
    stage->background_base_tile = &base;
    stage->InitCells();
    EXPECT_EQ(stage->GetCell(2, 2)->tile.tile, type);
    EXPECT_EQ(stage->GetCell(0, 0)->tile.tile, type);
    // The picture is a local of this test while the stage lives on into TearDown, so the pointer
    // is taken back before it dangles.
    stage->background_base_tile = nullptr;
}

// A block fills its cell: new cells are unturned at scale 1, so the ground shows no gap at their
// corners; the cells still take three draws each, leaving the random sequence after them alone.
TEST_F(GroundTileTest, NewCellsAreUnturnedAndFillTheirCell) {
    ASSERT_TRUE(stage->Init(4, 3, 60));
    // Counts the draws by comparison: 4 x 3 cells at 3 draws each are 36, and the 37th number is
    // noted. With the same seed, InitCells must leave the generator just before that same number.
    // Init is called before seeding, so whatever it draws doesn't count.
    srand(77);
    for (int i = 0; i < 4 * 3 * 3; ++i) (void)rand();
    const int after = rand();
    srand(77);
    stage->InitCells();
    EXPECT_EQ(rand(), after);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(stage->GetCell(x, y)->tile.angle, 0.0f) << x << "," << y;
            EXPECT_EQ(stage->GetCell(x, y)->tile.scale, 1.0f) << x << "," << y;
        }
    }
}

// ---- Pattern rules ----

TEST(WallPatterns, KernelsReadAndTurn) {
    // Nine codes, row by row, without a closing NUL, which is why the comparisons below build
    // strings with an explicit length of 9.
    char kernel[9];
    // Spaces, tabs and line ends around a field are skipped, so a kernel may be laid out in the
    // XML as three rows.
    EXPECT_TRUE(WallTileAssembler::ReadKernel("W,E,F, 0,*,W,\n\tE,F,0", kernel));
    EXPECT_EQ(std::string(kernel, 9), "WEF0*WEF0");
    char spaced[9];
    EXPECT_TRUE(WallTileAssembler::ReadKernel(" W , E,F,\r\n0,*,W,E,F,0 ", spaced));
    EXPECT_EQ(std::string(spaced, 9), std::string(kernel, 9));
    // Fields are read by their first character; an empty one is character 0.
    EXPECT_TRUE(WallTileAssembler::ReadKernel("Wall,,F,F,F,F,F,F,F", kernel));
    EXPECT_EQ(kernel[0], 'W');
    EXPECT_EQ(kernel[1], '\0');
    // Fewer than nine codes: the rest are '0'.
    EXPECT_FALSE(WallTileAssembler::ReadKernel("W,E", kernel));
    EXPECT_EQ(std::string(kernel, 9), "WE0000000");
    EXPECT_FALSE(WallTileAssembler::ReadKernel(nullptr, kernel));
    EXPECT_EQ(std::string(kernel, 9), "000000000");

    const char start[9] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i'};
    char quarter[9], half[9], threeQuarters[9];
    // The turn is clockwise. The rows abc, def, ghi become gda, heb, ifc: the left column read
    // upwards is the new top row. Source and target are separate arrays, as codes still to be read
    // would be overwritten otherwise.
    WallTileAssembler::RotateQuarter(start, quarter);
    WallTileAssembler::RotateQuarter(quarter, half);
    WallTileAssembler::RotateQuarter(half, threeQuarters);
    EXPECT_EQ(std::string(quarter, 9), "gdahebifc");
    EXPECT_EQ(std::string(half, 9), "ihgfedcba");
    EXPECT_EQ(std::string(threeQuarters, 9), "cfibehadg");
}

TEST(WallPatterns, CodesMatchTable) {
    const struct {
        char k, n;
        bool match;
    } cases[] = {
        {'E', 'F', true},  {'E', '0', true}, {'E', 'W', false}, {'F', 'E', true},  {'0', 'E', true},
        {'W', 'E', false}, {'*', 'W', true}, {'W', '*', true},  {'F', '0', false}, {'W', 'W', true},
        {'F', 'W', false}, {'X', 'X', true}, {'E', 'E', true},
    };
    // A '*' on either side fits anything and equal codes fit. Beyond that 'E' pairs with both 'F'
    // and '0', in either order, though 'F' and '0' don't fit each other. The relation can't be
    // chained, so codes must be compared directly, not through a third one.
    for (const auto& c : cases) EXPECT_EQ(WallTileAssembler::CodesMatch(c.k, c.n), c.match) << c.k << c.n;
}

// ---- With the base data: tile sheets, tilesets, wall actors ----

class TileWorld : public ::testing::Test {
protected:
    void SetUp() override {
        // The order matters: the package has to be mounted before friend groups and materials are
        // loaded from it, and the pools and the stage come up after these.
        StartTestEngine();
        char pattern[] = "/tmp/vq-tiles-test-XXXXXX";
        // mkdtemp writes the name it made over the X characters, so the pattern must be a writable
        // array. Each test gets a folder of its own and may change files in it.
        const char* made = mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        root = made;
        // The data is a package under res://, as the game mounts it: folders are listed there.
        ASSERT_TRUE(LinkShippedData(root + "/base"));
        VQFileSystem::Initialize(root.c_str());
        VQ_FileSystem_AddSearchPath("res://base", 0);
        VQI_SetDeveloperMode(true);
        RegisterTestPrototypes();
        RegisterBuiltInActorActions();
        ActorType::InstallResourceHooks();
        FriendGroup::LoadAll();
        PhysicsMaterial::LoadAll();
        StageObjectPools::Init();
        Stage::Construct();
        stage = Stage::Get();
        // A fixed seed makes random choices, such as the pick among several outputs for a tile,
        // repeat from run to run.
        srand(1);
    }
    // Goes from users to used: tilesets and ground tile types point at actor types and materials,
    // and the stage holds actors that point at their types, so these go before the types and
    // materials do. The file system is shut down before its folder is deleted.
    void TearDown() override {
        WallTilesets::FreeAll();
        GroundTileType::FreeAll();
        Stage::Destroy();
        StageObjectPools::Free();
        ActorType::DeleteAll();
        PhysicsMaterial::DeleteAll();
        FriendGroup::DeleteAll();
        ActorAI::DeleteAll();
        ClearActorActions();
        VQI_SetDeveloperMode(false);
        VQFileSystem::Shutdown();
        // With an error code remove_all doesn't throw, so a failed clean-up can't fail the test.
        // It removes a symbolic link itself and not what the link points to.
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    // The name is relative to the mounted package, so a file written as "actors/table.xml" is then
    // loaded under that same name.
    void Write(const std::string& name, const std::string& text) const { WriteNewFile(root + "/base/" + name, text); }
    void StartStage(int side) {
        ASSERT_TRUE(stage->Init(side, side, 60));
        stage->active = true;
    }
    // Passes the corner of the cell in world units, for example (240, 240) for cell (4, 4).
    // Placing a wall also rebuilds the wall pieces around it, so the order of calls affects the
    // steps in between.
    void Set(int cx, int cy, const char* tileset = "concrete") {
        WallTilesets::SetWallTileFromTileset(tileset, (float)(cx * 60), (float)(cy * 60));
    }
    // "piece angle" of the cell's one living wall piece, "-" for none, "?" for several.
    std::string Piece(int cx, int cy) {
        Actor* pieces[Stage::kQueryCapacity];
        int n = stage->GetWallTileActorsInCell(cx, cy, pieces);
        if (n == 0) return "-";
        if (n > 1) return "?";
        std::string name = pieces[0]->type->name.Get();
        size_t slash = name.rfind('/');
        // The 5 is the slash plus the four characters of ".xml". For "actors/wall-concrete.xml"
        // the slash is at 6 and the length is 24, so 24 - 6 - 5 = 13 characters stay:
        // "wall-concrete".
        name = name.substr(slash + 1, name.size() - slash - 5);
        // Radians to whole degrees. Rounding matters, as a cast alone could turn 269.99 into 269;
        // 4.712389 gives 270.
        int degrees = (int)lroundf(pieces[0]->transform.node.GetAngle() * 57.29578f);
        return name + " " + std::to_string(degrees);
    }
    std::string root;
    Stage* stage = nullptr;
};

TEST_F(TileWorld, GroundTileTypesComeFromTheFolderAndItsValues) {
    LogCapture log;
    GroundTileType::LoadAll();
    EXPECT_TRUE(log.Has("Loading ground tile types.."));
    EXPECT_TRUE(log.Has("7 ground tile types loaded."));
    ASSERT_EQ(GroundTileType::GetCount(), 7);
    GroundTileType* asphalt = GroundTileType::Get("ground-tiles/ground-asphalt.png");
    GroundTileType* concrete = GroundTileType::Get("ground-tiles/ground-concrete.png");
    GroundTileType* grate = GroundTileType::Get("ground-tiles/ground-grate.png");
    ASSERT_TRUE(asphalt && concrete && grate);
    // The material is compared by pointer: the type refers to the loaded material itself, so
    // materials have to be loaded before the ground tile types.
    EXPECT_EQ(asphalt->physics_material, PhysicsMaterial::Get("CONCRETE"));
    EXPECT_FALSE(asphalt->skip_rendering);
    EXPECT_EQ(concrete->z_offset, -2.0f);
    EXPECT_TRUE(grate->skip_rendering);
    // This marker stands in for the cell's own code when walls look at their neighbours; the
    // neighbourhood test further down reads it back as 'E'.
    EXPECT_EQ(grate->forced_tile_pattern_marker, 'E');
    EXPECT_EQ(grate->physics_material, PhysicsMaterial::Get("METAL"));
    for (const char* name : {"grass", "metal", "tiles"})
        EXPECT_NE(GroundTileType::Get((std::string("ground-tiles/ground-") + name + ".png").c_str()), nullptr) << name;
    EXPECT_EQ(GroundTileType::Get("ground-tiles/ground-metal.png")->physics_material, PhysicsMaterial::Get("METAL"));
    EXPECT_EQ(log.Count("WARNING"), 0) << log.All();
}

TEST_F(TileWorld, MissingValuesFileLeavesDefaults) {
    // Must happen before LoadAll. The types are found by listing the folder's pictures, so the
    // count stays 7 and just the values fall back to their defaults, without a warning.
    std::filesystem::remove(root + "/base/ground-tiles/ground-tiles.xml");
    LogCapture log;
    GroundTileType::LoadAll();
    ASSERT_EQ(GroundTileType::GetCount(), 7);
    GroundTileType* grate = GroundTileType::Get("ground-tiles/ground-grate.png");
    ASSERT_NE(grate, nullptr);
    EXPECT_FALSE(grate->skip_rendering);
    EXPECT_EQ(grate->forced_tile_pattern_marker, 0);
    EXPECT_EQ(log.Count("WARNING"), 0) << log.All();
}

TEST_F(TileWorld, TilesetsLoadWithTheirPatternsAndDestroyedCaps) {
    LogCapture log;
    WallTilesets::LoadAll();
    // The shipped tilesets (the glass panes are a test tileset of tests/fixtures/data).
    ASSERT_EQ(WallTilesets::GetCount(), 2);
    WallTileAssembler* concrete = WallTilesets::GetWallTileAssemblerByTilesetId("concrete");
    WallTileAssembler* frames = WallTilesets::GetWallTileAssemblerByTilesetId("doorframe-concrete");
    ASSERT_TRUE(concrete && frames);
    // Two counts: the first shows that 'concrete' got the default cap, the second, without an id,
    // that no other tileset did.
    EXPECT_EQ(log.Count("Adding default wall destroyed cap to tileset 'concrete'."), 1);
    EXPECT_EQ(log.Count("Adding default wall destroyed cap"), 1);
    EXPECT_STREQ(concrete->category.Get(), "WALL");
    // Each kernel is stored in four turns: seven kernels give 28 entries here, and the single one
    // of the door frames gives 4.
    EXPECT_EQ(concrete->patterns.size(), 7u * 4u);
    EXPECT_EQ(frames->patterns.size(), 4u);
    // Each kernel is followed by its turns, angles a quarter turn apart.
    EXPECT_STREQ(concrete->patterns[4]->tile_id.Get(), "wall_cross");
    // Entries 4 to 7 are the four turns of the second kernel, so the last one is turned three
    // quarters: 3 x 1.570796 = 4.712389.
    EXPECT_NEAR(concrete->patterns[7]->angle, 4.712389f, 1e-6f);
    // Both tilesets' caps are the same type: listed once.
    ASSERT_EQ(WallTilesets::GetAllDestroyedCaps().Count(), 1);
    EXPECT_STREQ(WallTilesets::GetAllDestroyedCaps()[0]->name.Get(), "actors/wall-broken-inner.xml");
    ActorType* corner = ActorType::Get("actors/wall-concrete-corner.xml", 1);
    EXPECT_EQ(WallTilesets::FindByActorType(corner), concrete);
    EXPECT_TRUE(WallTilesets::ActorTypeBelongsToCategory(corner, "WALL"));
    EXPECT_FALSE(WallTilesets::ActorTypeBelongsToCategory(corner, "FENCE"));
    EXPECT_TRUE(concrete->ProducesActorType(corner));
    // Both tilesets share a cap but not their wall pieces, so the corner belongs to one of them
    // and a piece can be traced back to its tileset.
    EXPECT_FALSE(frames->ProducesActorType(corner));
    EXPECT_EQ(concrete->GetRandomOutput("wall_corner"), corner);
    EXPECT_EQ(concrete->GetRandomOutput("no_such_array"), nullptr);
    EXPECT_EQ(log.Count("WARNING"), 0) << log.All();
    // Lookups by id.
    EXPECT_EQ(WallTilesets::GetWallTileAssemblerByTilesetId(""), nullptr);
    EXPECT_EQ(WallTilesets::GetWallTileAssemblerByTilesetId(nullptr), nullptr);
    EXPECT_EQ(log.Count("WARNING"), 0);
    // A null id is passed over quietly, as the count above shows; an id that names no tileset is
    // reported.
    EXPECT_EQ(WallTilesets::GetWallTileAssemblerByTilesetId("brick"), nullptr);
    EXPECT_TRUE(log.Has("GetWallTileAssemblerByTilesetId: Unknown tileset id 'brick'."));
}

// A tileset naming its own file as a piece: the piece's load reads the file the assembler keeps and
// reports the missing actor definition; the assembler reads on and keeps its copy.
TEST_F(TileWorld, ATilesetNamingItselfAsAPieceKeepsItsFile) {
    Write("tilesets/tileset-self.xml",
          "<?xml version=\"1.0\"?>\n<root>\n  <array id=\"INFO\">\n    <node id=\"category\" value=\"WALL\" />\n"
          "  </array>\n  <array id=\"WALL_DESTROYED_CAP\">\n    <node output=\"tilesets/tileset-self.xml\" />\n"
          "  </array>\n  <array id=\"wall_single\">\n    <node output=\"tilesets/tileset-self.xml\" />\n"
          "  </array>\n</root>\n");
    LogCapture log;
    WallTileAssembler assembler;
    // The id becomes part of the file name: "self" reads tilesets/tileset-self.xml. The assembler
    // is built directly and never enters the WallTilesets list.
    assembler.Load("self");
    EXPECT_STREQ(assembler.category.Get(), "WALL");
    // The file has an array for wall_single alone, so one kernel in four turns is kept; kernels of
    // tiles without an array in the tileset are left out.
    EXPECT_EQ(assembler.patterns.size(), 4u);
    ActorType* piece = ActorType::Get("tilesets/tileset-self.xml", 1);
    EXPECT_TRUE(assembler.ProducesActorType(piece));
    EXPECT_TRUE(log.Has("ActorType 'tilesets/tileset-self.xml' doesn't have array ACTOR and node PARAMETERS defined."))
        << log.All();
}

// The checked-in table of a 3 x 3 wall block (cells 4..6), then with its centre erased.
TEST_F(TileWorld, AWallBlockIsAssembledFromItsNeighbours) {
    WallTilesets::LoadAll();
    StartStage(12);
    for (int y = 4; y <= 6; ++y)
        for (int x = 4; x <= 6; ++x) Set(x, y);
    // Angles grow clockwise. The corner piece at 0 is the top left one, then 90 top right, 180
    // bottom right and 270 bottom left. The tee goes the same way round: 0 on the top edge, 90
    // right, 180 bottom, 270 left.
    const char* const block[3][3] = {
        {"wall-concrete-corner 0", "wall-concrete-tee 0", "wall-concrete-corner 90"},
        {"wall-concrete-tee 270", "wall-concrete-fill 0", "wall-concrete-tee 90"},
        {"wall-concrete-corner 270", "wall-concrete-tee 180", "wall-concrete-corner 180"},
    };
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(Piece(4 + x, 4 + y), block[y][x]) << x << "," << y;
    // The columns beside the block were neighbours of placed walls too. Rebuilding must not put
    // pieces into cells that had none.
    for (int y = 3; y <= 7; ++y) {
        EXPECT_EQ(Piece(3, y), "-");
        EXPECT_EQ(Piece(7, y), "-");
    }

    // (300, 300) is the corner of cell (5, 5), the centre of the block. The call empties that cell
    // and rebuilds the walls around it.
    WallTilesets::EraseWallTile(300.0f, 300.0f);
    // The four tees lose their inner neighbour and become straight pieces, lying at 0 above and
    // below the hole and at 90 beside it. The corners touched the centre only diagonally and stay
    // as they were.
    const char* const ring[3][3] = {
        {"wall-concrete-corner 0", "wall-concrete 0", "wall-concrete-corner 90"},
        {"wall-concrete 90", "-", "wall-concrete 90"},
        {"wall-concrete-corner 270", "wall-concrete 0", "wall-concrete-corner 180"},
    };
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(Piece(4 + x, 4 + y), ring[y][x]) << x << "," << y;
    // Every piece is permanent and stands exactly on its wall point.
    Actor* pieces[Stage::kQueryCapacity];
    ASSERT_EQ(stage->GetWallTileActorsInCell(4, 4, pieces), 1);
    EXPECT_TRUE(pieces[0]->flags & ACTOR_FLAG_PERMAMENT);
    // The wall point is the cell's corner and not its middle: 4 x 60 = 240. The comparison is
    // exact because the queries find wall tiles by their position.
    EXPECT_EQ(pieces[0]->transform.node.position[0], 240.0f);
    EXPECT_EQ(pieces[0]->transform.node.position[1], 240.0f);
}

TEST_F(TileWorld, DoorFramesStayWhileTheirNeighboursAreRebuilt) {
    WallTilesets::LoadAll();
    StartStage(10);
    Set(3, 3);
    ActorType* frameType = ActorType::Get("actors/doorframe-concrete.xml", 1);
    // An angle of 0.25 can't come from a quarter turn, so a frame replaced by an assembled piece
    // would show it.
    Actor* frame = stage->AddWallTileActor(4, 3, frameType, 1.0f, 0.25f);
    ASSERT_NE(frame, nullptr);
    // Kept along with the pointer: a new actor could be created at the address of a removed one,
    // and the number tells them apart.
    int frameReference = frame->reference_number;
    // The wall at (3, 3) sees the frame as a wall; placing (2, 3) rebuilds (3, 3) but not the frame.
    Set(2, 3);
    // Cell (2, 3) has a wall on its right alone, which makes it an end piece. Cell (3, 3) has that
    // wall on one side and the frame on the other, so it is straight.
    EXPECT_EQ(Piece(2, 3), "wall-concrete-end 0");
    EXPECT_EQ(Piece(3, 3), "wall-concrete 0");
    Actor* pieces[Stage::kQueryCapacity];
    ASSERT_EQ(stage->GetWallTileActorsInCell(4, 3, pieces), 1);
    EXPECT_EQ(pieces[0], frame);
    EXPECT_EQ(frame->reference_number, frameReference);
    EXPECT_FLOAT_EQ(frame->transform.node.GetAngle(), 0.25f);
    EXPECT_EQ(stage->GetWallTileActorInTileset(4, 3, "doorframe-concrete"), frame);
    EXPECT_EQ(stage->GetWallTileActorInTileset(3, 3, "doorframe-concrete"), nullptr);
    // Erasing next to it keeps it too.
    WallTilesets::EraseWallTile(180.0f, 180.0f);
    ASSERT_EQ(stage->GetWallTileActorsInCell(4, 3, pieces), 1);
    EXPECT_EQ(pieces[0], frame);
    // With (3, 3) gone the frame is two cells away from (2, 3) and no longer a neighbour, so the
    // end piece turns into a single one.
    EXPECT_EQ(Piece(2, 3), "wall-concrete-single 0");
}

TEST_F(TileWorld, WallPointQueries) {
    WallTilesets::LoadAll();
    StartStage(8);
    ActorType* wall = ActorType::Get("actors/wall-concrete.xml", 1);
    ASSERT_NE(stage->AddWallTileActor(2, 2, wall, 1.5f, 0.0f), nullptr);
    // Without a type nothing is added and null comes back; the count of 1 below confirms it.
    EXPECT_EQ(stage->AddWallTileActor(2, 2, nullptr, 1.0f, 0.0f), nullptr);
    // 0.002 off the wall point is another actor's business.
    float off[3] = {120.002f, 120.0f, 0.0f};
    Actor* near = stage->CreateActor(wall, off, 1, 0.0f);
    ASSERT_NE(near, nullptr);
    Actor* pieces[Stage::kQueryCapacity];
    ASSERT_EQ(stage->GetWallTileActorsInCell(2, 2, pieces), 1);
    EXPECT_NE(pieces[0], near);
    EXPECT_FLOAT_EQ(pieces[0]->transform.node.scale, 1.5f);
    EXPECT_EQ(stage->GetFirstWallTileActor(2, 2, ACTOR_FLAG_WALL), pieces[0]);
    // The actor must have all of the flags asked for: a wall that is no door doesn't answer to
    // both together.
    EXPECT_EQ(stage->GetFirstWallTileActor(2, 2, ACTOR_FLAG_WALL | ACTOR_FLAG_DOOR), nullptr);
    EXPECT_EQ(stage->GetFirstWallTileActorButNoCables(2, 2, ACTOR_FLAG_WALL), pieces[0]);
    EXPECT_EQ(stage->GetWallTileActorOfCategory(2, 2, "WALL"), pieces[0]);
    // A dead piece is no longer a wall tile, but a dead actor of the cell.
    pieces[0]->hitPoints = 0.0f;
    EXPECT_EQ(stage->GetWallTileActorsInCell(2, 2, pieces), 0);
    EXPECT_EQ(stage->GetDeadActorsInCell(2, 2, pieces), 1);
    // Removal works on the living wall tiles, so the dead piece stays in its cell and is still
    // counted.
    stage->RemoveWallTileActorsInCell(2, 2);
    EXPECT_EQ(stage->GetDeadActorsInCell(2, 2, pieces), 1);
}

TEST_F(TileWorld, NoOutputAndNoCellsAreReported) {
    WallTilesets::LoadAll();
    LogCapture log;
    // Without cells nothing happens.
    WallTilesets::SetWallTileFromTileset("concrete", 60.0f, 60.0f);
    WallTilesets::EraseWallTile(60.0f, 60.0f);
    EXPECT_EQ(log.Count("WARNING"), 0);
    StartStage(6);
    WallTilesets::SetWallTileFromTileset("", 60.0f, 60.0f);
    EXPECT_EQ(log.Count("WARNING"), 0);
    WallTilesets::SetWallTileFromTileset("brick", 60.0f, 60.0f);
    EXPECT_TRUE(log.Has("GetWallTileAssemblerByTilesetId: Unknown tileset id 'brick'."));
    // The door-frame tileset has only straight pieces: a lone cell finds none.
    WallTilesets::SetWallTileFromTileset("doorframe-concrete", 61.0f, 119.0f);
    EXPECT_TRUE(log.Has("Unable to find tile output for cell (1,1) from tileset 'doorframe-concrete'."));
    Actor* pieces[Stage::kQueryCapacity];
    EXPECT_EQ(stage->GetWallTileActorsInCell(1, 1, pieces), 0);
}

TEST_F(TileWorld, FloorCellsAndForcedMarkersShapeTheNeighbourhood) {
    GroundTileType::LoadAll();
    WallTilesets::LoadAll();
    StartStage(6);
    GroundTileType* asphalt = GroundTileType::Get("ground-tiles/ground-asphalt.png");
    GroundTileType* grate = GroundTileType::Get("ground-tiles/ground-grate.png");
    stage->GetCell(2, 1)->tile.tile = asphalt;
    stage->GetCell(1, 2)->tile.tile = grate;
    ActorType* wall = ActorType::Get("actors/wall-concrete.xml", 1);
    stage->AddWallTileActor(3, 2, wall, 1.0f, 0.0f);
    char codes[9];
    WallTilesets::GetWallTileAssemblerByTilesetId("concrete")->GetNeighbourhood(2, 2, codes);
    // Codes go row by row from the upper left neighbour: index 1 is the asphalt above ('F'), index
    // 3 the grate on the left with its forced 'E', index 5 the wall on the right ('W'). Cells with
    // neither tile nor wall, the middle one included, read '0'.
    EXPECT_EQ(std::string(codes, 9), "0F0E0W000");
    // Outside the grid is nothing.
    WallTilesets::GetWallTileAssemblerByTilesetId("concrete")->GetNeighbourhood(0, 0, codes);
    EXPECT_EQ(std::string(codes, 9), "000000000");
}

// One bad file per case: the report, no crash, and the rest of the tileset works.
TEST_F(TileWorld, BadTilesetAndPatternFiles) {
    StartStage(6);
    // A null report means that no particular message is asked for. patternCount counts stored
    // turns, 4 for each kernel kept, and singleOutput says whether a lone cell gets a piece.
    const struct {
        const char* tileset;
        const char* patterns;
        const char* report;
        size_t patternCount;
        bool singleOutput;
    } cases[] = {
        {"tileset-no-info.xml", "patterns-short-data.xml",
         "Pattern 0 of tile 'wall_single' in tilesets/patterns.xml has fewer than nine codes; the missing ones are "
         "'0'.",
         4, true},
        {"tileset-no-info.xml", "patterns-no-kernels.xml", nullptr, 0, false},
        {"tileset-no-info.xml", "patterns-bad-angle.xml",
         "Pattern 0 of tile 'wall_single' in tilesets/patterns.xml: angle 'nan' is not usable; 0 is used.", 4, true},
        {"tileset-empty-array.xml", "patterns-bad-angle.xml", nullptr, 4, false},
        {"tileset-unknown-output.xml", "patterns-bad-angle.xml", "Actor type 'actors/no-such-wall.xml' file not found.",
         4, true},
        {"tileset-broken.xml", "patterns-bad-angle.xml", nullptr, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tileset) + " + " + c.patterns);
        LogCapture log;
        // Declared before the assembler, so it is destroyed after it. The pattern database stays
        // with this unique_ptr, while the tileset database is handed over and not deleted here.
        std::unique_ptr<DMDatabase> patterns(Parse(ReadTilesetFixture(c.patterns)));
        std::unique_ptr<WallTileAssembler> assembler(new WallTileAssembler());
        assembler->LoadFromDatabases("bad", Parse(ReadTilesetFixture(c.tileset)), patterns.get(), true);
        if (c.report) {
            EXPECT_TRUE(log.Has(c.report)) << log.All();
        }
        EXPECT_EQ(assembler->patterns.size(), c.patternCount);
        // Starts at a value other than 0, so the check for 0 below proves that the call resets the
        // angle even when it finds no piece.
        float angle = 1.0f;
        // No walls are placed in this test, so cell (2, 2) stands alone and can just match a
        // wall_single pattern.
        ActorType* output = assembler->GetOutputForCell(2, 2, &angle);
        EXPECT_EQ(output != nullptr, c.singleOutput);
        if (!output) {
            EXPECT_EQ(angle, 0.0f);
        }
        // An empty array has no random row.
        EXPECT_EQ(assembler->GetRandomOutput("no_such_array"), nullptr);
    }
    // The short kernel "*,E,*,E,W,0,0,0,0" still fits a lone cell: '0' reads as no wall.
    std::unique_ptr<DMDatabase> patterns(Parse(ReadTilesetFixture("patterns-short-data.xml")));
    WallTileAssembler assembler;
    assembler.LoadFromDatabases("bad", Parse(ReadTilesetFixture("tileset-empty-array.xml")), patterns.get(), true);
    EXPECT_EQ(assembler.GetRandomOutput("wall_single"), nullptr);
    // An empty array still counts as present: the kernel's four turns are stored, but with no
    // outputs to pick from.
    ASSERT_EQ(assembler.patterns.size(), 4u);
    EXPECT_TRUE(assembler.patterns[0]->outputs.IsEmpty());
}

TEST_F(TileWorld, TheSampleYardLoadsWithItsTilesAndWallsAndWritesTheSameTextTwice) {
    GroundTileType::LoadAll();
    WallTilesets::LoadAll();
    // Starts after the two loads so that only messages of loading and writing the stage are
    // counted. The types and tilesets must be there first, since the stage's cells and walls refer
    // to them.
    LogCapture log;
    ASSERT_TRUE(stage->Load("stages/sample-yard.xml"));
    EXPECT_EQ(log.Count("WARNING"), 0) << log.All();
    EXPECT_EQ(log.Count("ERROR"), 0) << log.All();
    EXPECT_EQ(stage->GetCell(8, 2)->tile.tile, GroundTileType::Get("ground-tiles/ground-concrete.png"));
    EXPECT_EQ(stage->GetCell(2, 2)->tile.tile, GroundTileType::Get("ground-tiles/ground-asphalt.png"));
    EXPECT_EQ(stage->GetCell(0, 0)->tile.tile, nullptr);
    // The walls are what the tileset makes of them.
    WallTileAssembler* concrete = WallTilesets::GetWallTileAssemblerByTilesetId("concrete");
    // An L of five cells, down column 4 and then along row 7, which covers both ends, straight
    // parts in both directions and the corner at (4, 7).
    const int walls[5][2] = {{4, 5}, {4, 6}, {4, 7}, {5, 7}, {6, 7}};
    for (const auto& w : walls) {
        Actor* pieces[Stage::kQueryCapacity];
        ASSERT_EQ(stage->GetWallTileActorsInCell(w[0], w[1], pieces), 1) << w[0] << "," << w[1];
        float angle = 0.0f;
        // Asks the assembler again with all the walls in place. The loaded piece must be the one
        // it would choose now, so the file and the tileset rules agree.
        EXPECT_EQ(concrete->GetOutputForCell(w[0], w[1], &angle), pieces[0]->type) << w[0] << "," << w[1];
        // Compares the angles as directions, leaving out full turns: 4.712389 and -1.570796 differ
        // by 6.283185, and the remainder of that is about 0.
        EXPECT_NEAR(std::remainder(angle - pieces[0]->transform.node.GetAngle(), 6.2831853f), 0.0f, 1e-4f);
    }
    std::unique_ptr<TextBuffer> first(stage->WriteXmlToMemory());
    // Copied by length into a string of its own, which feeds the reload and serves as the
    // reference afterwards.
    std::string text(first->data, first->length);
    ASSERT_TRUE(stage->LoadFromXmlText(text.data(), text.size()));
    std::unique_ptr<TextBuffer> second(stage->WriteXmlToMemory());
    // Compares the two written texts with each other and not with the shipped file, whose layout
    // may differ. A value lost or changed in the round trip makes them differ.
    EXPECT_EQ(text, std::string(second->data, second->length));
    EXPECT_EQ(log.Count("WARNING"), 0) << log.All();
}

}  // namespace

namespace {

TEST_F(TileWorld, StackingPutsAnObjectOnTopOfTheSolidActorsUnderIt) {
    Write("actors/table.xml", ActorFile("renderer=\"Default\" ai=\"Wall\" friend_group=\"ENVIRONMENT\" "
                                        "additional_flags=\"STATIC,SOLID\" hit_points=\"100\"",
                                        "generation_method=\"MANUAL\" type=\"SPHERE\" sphere_radius=\"40\""));
    StartStage(8);
    ASSERT_NE(stage->AddWallTileActor(2, 2, ActorType::Get("actors/table.xml", 1), 1.0f, 0.0f), nullptr);
    // Starts away from both targets and off the ground, so a coordinate that isn't moved is
    // noticed.
    float start[3] = {400, 400, 150};
    Actor* crate = stage->CreateActor(ActorType::Get("actors/crate-wood.xml", 1), start, 1, 0.5f);
    ASSERT_NE(crate, nullptr);
    stage->StackObjectOnTop(crate, 120.0f, 120.0f);
    const float* p = crate->transform.node.position;
    EXPECT_EQ(p[0], 120.0f);
    EXPECT_EQ(p[1], 120.0f);
    // Up is negative z here: a sphere of radius 40 centred at 0 has its highest point at -40,
    // right above its centre, where the crate is put.
    EXPECT_NEAR(p[2], -40.0f, 0.01f);  // the top of the sphere
    EXPECT_FLOAT_EQ(crate->transform.node.GetAngle(), 0.5f);
    // Moving the actor must leave it registered with the spatial database, or later searches by
    // position would miss it.
    EXPECT_TRUE(crate->IsInSpatialDatabase());
    // Over open ground it stands at 0.
    stage->StackObjectOnTop(crate, 300.0f, 300.0f);
    // The earlier height of -40 must not linger: the height is worked out anew for the new place.
    EXPECT_EQ(crate->transform.node.position[2], 0.0f);
    EXPECT_FALSE(crate->flags & ACTOR_FLAG_BACKGROUND_ACTOR);
}

}  // namespace
