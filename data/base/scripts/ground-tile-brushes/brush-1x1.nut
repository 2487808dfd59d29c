// Ground-tile brush: one cell, the cell under the pointer.
brush_width <- 1;
brush_height <- 1;

// The editor hands over the cell under the pointer and the chosen tile's bitmap.
function SetGroundTile(cell_x, cell_y, bitmap)
{
    Stage_SetGroundTile(cell_x, cell_y, bitmap, 0, 1.0);
}
