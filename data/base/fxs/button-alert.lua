-- fxs/button-alert.lua: the research alert on a button the player can afford: a ring of bright
-- sparks that spreads out and fades.
PartBurstParm ("num_parts", 12);
PartBurstParm ("bitmap", "ui/gfx/spark.png");
PartBurstParm ("blend_mode", "ADDITIVE");
PartBurstParm ("age_to_die", 0.4, 0.6);
PartBurstParm ("speed", 80, 120);
PartBurstParm ("move_angle", 0);
PartBurstParm ("move_angle_spread", 360);
PartBurstParm ("color_r", 0.4, 0.6);
PartBurstParm ("color_g", 0.8, 1);
PartBurstParm ("color_b", 1, 1);
PartBurstParm ("scale", 0.5, 0.8);
PartBurstParm ("dampening_factor", 0.5, 0.7);
