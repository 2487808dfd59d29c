-- fxs/mission-map-medal-gained.lua: the burst over a medal as it is revealed or acknowledged: gold
-- sparks thrown out all round and slowing down.
PartBurstParm ("num_parts", 20);
PartBurstParm ("bitmap", "ui/gfx/spark.png");
PartBurstParm ("blend_mode", "ADDITIVE");
PartBurstParm ("age_to_die", 0.5, 1.0);
PartBurstParm ("speed", 60, 180);
PartBurstParm ("move_angle", 0);
PartBurstParm ("move_angle_spread", 360);
PartBurstParm ("color_r", 1, 1);
PartBurstParm ("color_g", 0.75, 0.9);
PartBurstParm ("color_b", 0.2, 0.35);
PartBurstParm ("scale", 0.4, 0.9);
PartBurstParm ("dampening_factor", 0.5, 0.7);
