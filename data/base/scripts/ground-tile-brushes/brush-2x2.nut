// Ground-tile brush: a square of two by two cells, the pointer's cell at its top left.
brush_width <- 2;
brush_height <- 2;

// The editor hands over the cell under the pointer and the chosen tile's bitmap; cells of the
// square past the stage's edge are left out by the stage.
function SetGroundTile(cell_x, cell_y, bitmap)
{
    for (local y = 0; y < brush_height; y++)
        for (local x = 0; x < brush_width; x++)
            Stage_SetGroundTile(cell_x + x, cell_y + y, bitmap, 0, 1.0);
}
