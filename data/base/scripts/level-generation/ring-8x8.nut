// Level generation: an 8 x 8 yard ringed by concrete walls, with its entry point and a light in the
// middle. The editor loads it as the stage, replacing the one being edited.
Stage_Create(8, 8);
Stage_SetName("Ringed yard");

for (local i = 0; i < 8; i++) {
    Stage_AddWallTileFromActorType(i, 0, "actors/wall-concrete.xml", 0);
    Stage_AddWallTileFromActorType(i, 7, "actors/wall-concrete.xml", 0);
    if (i > 0 && i < 7) {
        Stage_AddWallTileFromActorType(0, i, "actors/wall-concrete.xml", 0);
        Stage_AddWallTileFromActorType(7, i, "actors/wall-concrete.xml", 0);
    }
}

Stage_CreateMarker("entry_point", 240, 240, 0);
Stage_CreateLight(LIGHT_TYPE_POINT, 240, 240, -150);
