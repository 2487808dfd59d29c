-- fxs/unlock-new-feature.lua: the burst where a newly unlocked item's icon lands: a wide ring of
-- green and white sparks that spreads out all round and slows as it fades.
PartBurstParm ("num_parts", 40);
PartBurstParm ("bitmap", "ui/gfx/spark.png");
PartBurstParm ("blend_mode", "ADDITIVE");
PartBurstParm ("age_to_die", 0.5, 1.1);
PartBurstParm ("speed", 120, 320);
PartBurstParm ("move_angle", 0);
PartBurstParm ("move_angle_spread", 360);
PartBurstParm ("color_r", 0.4, 1);
PartBurstParm ("color_g", 1, 1);
PartBurstParm ("color_b", 0.4, 0.9);
PartBurstParm ("scale", 0.6, 1.2);
PartBurstParm ("dampening_factor", 0.3, 0.5);
