// A 12x10 stage built by script: ground tiles, a row of walls, two markers, a light, a sign and
// three actors. stages/built.xml describes the same stage as a file: both load to equal objects.
Stage_Create(12, 10);
Stage_SetName("Built yard");
Stage_SetStageScript("scripts/stage-scripts/yard.nut");

// New cells come with a random shade; the file's tiles are unshaded, so these are too (the colour
// call takes the cell and r, g, b).
for (local y = 2; y < 8; y++)
    for (local x = 2; x < 10; x++) {
        Stage_SetGroundTile(x, y, "ground-tiles/ground-asphalt.png", (x + y) % 2 == 0 ? 0 : 90, 1.0);
        Stage_SetGroundTileColor(x, y, 1.0, 1.0, 1.0);
    }

local entry = Stage_CreateMarker("entry_point", 90, 90, 0);
Stage_CreateMarker("player_1", 150, 90, 0);
Stage_CreateLight(LIGHT_TYPE_POINT, 360, 300, -150);

local sign = Stage_CreateScriptableSurface("scripts/surfaces/sign.nut", 300, 120, 0);
ScriptableSurface_SetKeyValue(sign, "text", "BUILT");

// Walls along row 6, cells 3..8.
for (local x = 3; x <= 8; x++)
    Stage_AddWallTileFromActorType(x, 6, "actors/wall-concrete.xml", 0);

Stage_CreateActor("actors/dummy.xml", 240, 240, 0);
Stage_CreateActor("actors/dummy.xml", 480, 240, 0);
Stage_CreateActor("actors/crate-wood.xml", 600, 480, 0);
