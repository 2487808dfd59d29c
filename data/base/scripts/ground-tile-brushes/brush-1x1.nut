// Ground-tile brush: one cell, the cell under the pointer.
brush_width <- 1;
brush_height <- 1;
