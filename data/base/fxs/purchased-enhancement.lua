-- fxs/purchased-enhancement.lua: the burst over a cell whose enhancement was just bought: orange
-- sparks thrown up and out.
PartBurstParm ("num_parts", 24);
PartBurstParm ("bitmap", "ui/gfx/spark.png");
PartBurstParm ("blend_mode", "ADDITIVE");
PartBurstParm ("age_to_die", 0.4, 0.9);
PartBurstParm ("speed", 90, 220);
PartBurstParm ("move_angle", -90);
PartBurstParm ("move_angle_spread", 200);
PartBurstParm ("color_r", 1, 1);
PartBurstParm ("color_g", 0.5, 0.7);
PartBurstParm ("color_b", 0.1, 0.2);
PartBurstParm ("scale", 0.5, 1);
PartBurstParm ("dampening_factor", 0.4, 0.6);
