-- fxs/moneycounter.lua: the burst by the credits counter when the credits jump: a few golden sparks
-- thrown upwards that fall back and fade.
PartBurstParm ("num_parts", 10);
PartBurstParm ("bitmap", "ui/gfx/spark.png");
PartBurstParm ("blend_mode", "ADDITIVE");
PartBurstParm ("age_to_die", 0.3, 0.6);
PartBurstParm ("speed", 60, 140);
PartBurstParm ("move_angle", -90);
PartBurstParm ("move_angle_spread", 120);
PartBurstParm ("color_r", 1, 1);
PartBurstParm ("color_g", 0.75, 0.9);
PartBurstParm ("color_b", 0.1, 0.3);
PartBurstParm ("scale", 0.4, 0.9);
PartBurstParm ("dampening_factor", 0.4, 0.7);
