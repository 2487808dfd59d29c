PartBurstParm ("num_parts", 12);
PartBurstParm ("bitmap", "ui/gfx/spark.png");
PartBurstParm ("blend_mode", "ADDITIVE");
PartBurstParm ("age_to_die", 0.4, 0.8);
PartBurstParm ("speed", 40, 120);
PartBurstParm ("move_angle_spread", 360);
