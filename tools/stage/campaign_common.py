"""What the campaign's mission plans share: floor pictures, decal marks, key strings and the lights
helper."""

CONCRETE = "ground-tiles/ground-concrete.png"
ASPHALT = "ground-tiles/ground-asphalt.png"
GRATE = "ground-tiles/ground-grate.png"
LIGHT = "ground-tiles/ground-light.png"
MARKS = ["decals/bullet-hole-concrete-1.png", "decals/bullet-hole-concrete-2.png", "decals/bullet-hole-metal-1.png"]
REF = "key_STAGE_OBJECT_REFERENCE_"
TARGET = 'key_BOOLEAN_elimination_target="true"'


def lights(m, spots, radius=460, colour=(1.0, 0.95, 0.85)):
    for c, r in spots:
        m.light(c, r, radius, colour)
