-- fxs/trail.lua: a comet drawing a fading trail, chained with a puff of sparks where it starts.
PartBurstParm ("num_parts", 1);
PartBurstParm ("bitmap", "ui/gfx/spark.png");
PartBurstParm ("bitmap_trail", "ui/gfx/trail.png");
PartBurstParm ("blend_mode", "ADDITIVE");
PartBurstParm ("trail_max_len", 8, 12);
PartBurstParm ("trail_graph_alpha", 0, 0);
PartBurstParm ("trail_graph_alpha", 1, 1);
PartBurstParm ("thickness", 3, 4);
PartBurstParm ("speed", 120, 180);
PartBurstParm ("move_angle_spread", 360);
PartBurstParm ("age_to_die", 0.8, 1.0);
PartBurstParm ("alpha_graph", 0, 1);
PartBurstParm ("alpha_graph", 0.7, 1);
PartBurstParm ("alpha_graph", 1, 0);

AddFX ();
PartBurstParm ("num_parts", 6);
PartBurstParm ("bitmap", "ui/gfx/spark.png");
PartBurstParm ("blend_mode", "ADDITIVE");
PartBurstParm ("scale", 0.3, 0.6);
PartBurstParm ("speed", 10, 40);
PartBurstParm ("move_angle_spread", 360);
PartBurstParm ("age_to_die", 0.2, 0.4);
