// Ground-tile brush: a square of two by two cells, the pointer's cell at its top left.
brush_width <- 2;
brush_height <- 2;
