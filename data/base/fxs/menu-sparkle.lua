-- fxs/menu-sparkle.lua: a burst of warm sparks flying out in every direction and fading.
PartBurstParm ("num_parts", 12);
PartBurstParm ("bitmap", "ui/gfx/spark.png");
PartBurstParm ("blend_mode", "ADDITIVE");
PartBurstParm ("age_to_die", 0.4, 0.8);
PartBurstParm ("speed", 40, 120);
PartBurstParm ("move_angle_spread", 360);
PartBurstParm ("scale", 0.6, 1.2);
PartBurstParm ("dampening_factor", 0.3, 0.6);
