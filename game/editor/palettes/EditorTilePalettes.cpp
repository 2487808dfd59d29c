// The Ground and Walls tabs' palettes: they name what a press in the view paints and create no
// stage object.
#include <string.h>

#include <string>

#include "actors/ActorRenderer.h"
#include "actors/ActorType.h"
#include "core/CoreServices.h"
#include "core/vq_api.h"
#include "data/DataManager.h"
#include "editor/palettes/EditorPaletteGraphics.h"
#include "editor/palettes/EditorPaletteSupport.h"
#include "editor/palettes/EditorPalettes.h"
#include "filesystem/FileSystemService.h"
#include "graphics/GraphicsService.h"
#include "graphics/Text.h"
#include "stage/GroundTile.h"
#include "stage/HeldDatabases.h"
#include "stage/WallTiles.h"
#include "ui/components/UIComp.h"

namespace {

// Pi/4 in radians, which is 45 degrees: the CLEAR label is set at a slant.
const float kQuarterTurn = 0.7853982f;

// The picture of the "paint nothing" entry, shared by both palettes. It sets and resets the text
// state itself, so a caller can return straight after it without a reset of its own.
void DrawClear() {
    PaletteSupport::SetTextState(VQ_ALIGN_CENTER, 1, 1, kQuarterTurn, 0);
    PaletteSupport::DrawLabel("CLEAR", 0, 0);
    PaletteSupport::ResetTextState();
}

}  // namespace

// ---- Ground tiles ----

EditorGroundTilePalette::EditorGroundTilePalette() { SetName("GroundTilePalette"); }

// The leading item with a null value is the CLEAR entry, and DrawItem knows it by that null.
// Because of it, and because null types are skipped, an item's position is not its ground type's
// index. Items hold the type's pointer, not a copy.
void EditorGroundTilePalette::LoadItems() {
    AppendItem(nullptr, nullptr);
    for (int i = 0; i < GroundTileType::GetCount(); ++i) {
        GroundTileType* type = GroundTileType::GetByIndex(i);
        if (type) AppendItem(type->name.Get(), type);
    }
}

void EditorGroundTilePalette::DrawItem(Item& item, UIComp* button) {
    PaletteSupport::SetColour(1, 1, 1, 1);
    GroundTileType* type = item.value;
    if (!type) {
        DrawClear();
        return;
    }
    PaletteSupport::DrawFitted(type->bitmap, button);
    PaletteSupport::SetTextState(VQ_ALIGN_HCENTER, 0.6f, 0.6f, 0, 0);
    char size[32];
    // Two ints of at most 11 characters, the "x" and the terminator come to 24 bytes, so the 32
    // are enough.
    snprintf(size, sizeof size, "%dx%d", type->tiles_across, type->tiles_down);
    PaletteSupport::DrawLabel(size, 0, 0.3f * button->unscaled_height);
    // Compared by address, so the name shows only if the item passed in is the palette's own
    // element and not a copy of it. The other buttons show just the size, for example "2x3".
    if (&item == GetSelectedItem())
        PaletteSupport::DrawLabel(PaletteSupport::DisplayName(type->name.Get(), "ground-tiles/").c_str(), 0,
                                  0.6f * button->unscaled_height);
    PaletteSupport::ResetTextState();
}

// ---- Wall tiles ----

EditorWallTilePalette::EditorWallTilePalette() { SetName("WallTilePalette"); }

bool EditorWallTilePalette::IsHidden(const char* tags) { return GroundTileType::HasTag(tags, "HIDE_IN_EDITOR"); }

// Follows tileset id, assembler, database, array, first row and "output" to an actor type. A gap
// at any step carries null through to the end, so a tileset without a usable piece gives null and
// the caller draws its label alone.
ActorType* EditorWallTilePalette::PreviewPiece(const char* tileset_id) {
    // Drawing never moves the gameplay generator, so the first row is shown rather than a random one.
    WallTileAssembler* assembler = WallTilesets::GetWallTileAssemblerByTilesetId(tileset_id);
    const DMDatabase* database = assembler ? assembler->database : nullptr;
    const DMArray* array = database ? database->GetArray("WALL_INNER_STRAIGHT") : nullptr;
    // The second name is tried only when the first array is missing. A WALL_INNER_STRAIGHT array
    // that exists but has no rows gives no preview.
    if (database && !array) array = database->GetArray("wall_straight");
    const DMNode* node = array && array->GetSize() > 0 ? array->GetNodeByIndex(0) : nullptr;
    const char* output = node ? node->GetValue("output") : nullptr;
    return output && output[0] ? ActorType::Get(output, 0) : nullptr;
}

// Builds three groups in a fixed order: the CLEAR entry with both strings empty, the brushes with
// only brush_script set, then the tilesets with only tileset_id set. DrawItem tells the groups
// apart by which string is filled, so an entry must not fill both.
void EditorWallTilePalette::LoadItems() {
    AppendItem(nullptr, EditorWallTile());
    vq_string_list_t* brushes = VQ_FileSystem_FindFiles("scripts/wall-tile-brushes/", "*.nut", 0);
    for (int i = 0; brushes && i < brushes->count; ++i) {
        EditorWallTile brush;
        brush.brush_script = brushes->items[i];
        AppendItem(nullptr, brush);
    }
    if (brushes) VQ_FreeStringList(brushes);
    vq_string_list_t* files = VQ_FileSystem_FindFiles("tilesets/", "*.xml", 0);
    for (int i = 0; files && i < files->count; ++i) {
        const char* path = files->items[i];
        // Held, not released: the wall tilesets keep the same databases for their assemblers.
        DMDatabase* database = World_HoldDatabase(path);
        const char* tags = database ? database->GetValue("INFO", "tags", "value") : nullptr;
        // Worked out before the database is let go, because tags points at text that belongs to
        // it.
        const bool hidden = IsHidden(tags);
        World_LetGoOfDatabase(database);
        // The id is what stands between "/tileset-" and ".xml": "tilesets/tileset-old_brick.xml"
        // gives "old_brick". A file without that prefix gets no item, even if its tags would allow
        // it.
        const char* at = strstr(path, "/tileset-");
        if (hidden || !at) continue;
        EditorWallTile tileset;
        tileset.tileset_id = at + strlen("/tileset-");
        size_t xml = tileset.tileset_id.find(".xml");
        if (xml != std::string::npos) tileset.tileset_id.erase(xml, 4);
        AppendItem(tileset.tileset_id.c_str(), tileset);
    }
    if (files) VQ_FreeStringList(files);
}

// Tests tileset_id first, then an empty brush_script for CLEAR, and takes what is left as a brush.
// The tileset and brush branches share the text reset at the end.
void EditorWallTilePalette::DrawItem(Item& item, UIComp* button) {
    PaletteSupport::SetColour(1, 1, 1, 1);
    const EditorWallTile& tile = item.value;
    if (!tile.tileset_id.empty()) {
        ActorType* piece = EditorWallTilePalette::PreviewPiece(tile.tileset_id.c_str());
        // The piece's type loads in the background, as the actors' do: its picture comes when it is ready.
        if (piece && piece->GetLoadState() == ActorType::NOT_LOADED) ActorType::LoadInBackground(piece->name.Get());
        if (piece && piece->IsReady()) PaletteSupport::DrawTypeIcon(piece, 0.7f * button->unscaled_width);
        // Set again after the icon so that the label is drawn in plain white whatever colour the
        // icon's drawing left.
        PaletteSupport::SetColour(1, 1, 1, 1);
        PaletteSupport::DrawButtonLabel(PaletteSupport::ReplaceChars(tile.tileset_id, "_-", ' '), button,
                                        0.36f * button->unscaled_height);
    } else if (tile.brush_script.empty()) {
        DrawClear();
        return;
    } else {
        std::string label = tile.brush_script;
        // "scripts/wall-tile-brushes/brush-round-corner.nut" becomes "round-corner" here and
        // "round corner" when drawn. A script without the "brush-" prefix keeps its folder in the
        // label.
        size_t at = label.find("scripts/wall-tile-brushes/brush-");
        if (at != std::string::npos) label.erase(at, strlen("scripts/wall-tile-brushes/brush-"));
        at = label.find(".nut");
        if (at != std::string::npos) label.erase(at, 4);
        // Divides both scales out of the button's width: 300 wide at a scale factor of 1.5 and an
        // absolute scale of 2 gives 100. A total of zero passes 0 instead of dividing by it.
        const float total = button->GetScaleFactor() * button->GetAbsoluteScale();
        PaletteSupport::SetTextState(VQ_ALIGN_CENTER, 0.75f, 0.75f, 0, total > 0 ? button->width / total : 0);
        PaletteSupport::DrawLabel(PaletteSupport::ReplaceChars(label, "-", ' ').c_str(), 0, 0);
    }
    PaletteSupport::ResetTextState();
}
