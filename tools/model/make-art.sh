#!/bin/sh
# Makes every model, animation and texture of data/base that vqmodel builds, and the art only the
# test data uses (the renderer gallery's fan, water pool, missile and the cryocask's opening clip)
# under tests/fixtures/data/base.
#   make-art.sh VQMODEL [DATA_BASE [FIXTURE_BASE]]     they default to those folders of this tree
# The files are a function of the sources alone (fixed seeds, no dates): CTest
# model_art_regenerates runs this into a temporary folder and compares bytes.
set -eu
case "${1:-}" in
    -h | --help)
        echo "usage: make-art.sh VQMODEL [DATA_BASE [FIXTURE_BASE]]"
        echo "           builds every model, animation and texture of the game with the vqmodel program VQMODEL"
        echo "           (build/tools/model/vqmodel) into DATA_BASE (default: data/base of this tree), and the"
        echo "           art only the test data uses into FIXTURE_BASE (default: tests/fixtures/data/base)"
        exit 0
        ;;
    "" | -*)
        echo "usage: make-art.sh VQMODEL [DATA_BASE [FIXTURE_BASE]] (make-art.sh --help says more)" >&2
        exit 2
        ;;
esac
vqmodel=$1
here=$(cd "$(dirname "$0")" && pwd)
out=${2:-$here/../../data/base}
fixtures=${3:-$here/../../tests/fixtures/data/base}
art=$here/art

# Animations are stored as COMPRESSED_DELTA frames: bones that do not move cost one byte.
build() {  # source, folder under the output[, output]
    "$vqmodel" build "$art/$1.xml" --out "${3:-$out}/$2" --delta >/dev/null
}

build soldier models/soldier
# The other people: bodies of their own on the soldier's bones, playing the soldier's clips.
for kind in squad riot heavy; do
    build "soldier-$kind" models/soldier
done
build civilian models/civilian
# The hero, with a clip for everything the humanoid renderer plays.
build hero models/hero
build training-dummy models/dummy
build rifle models/weapons
build crate models/props
for piece in pillar end straight corner tee cross; do
    build "wall-$piece" models/walls
done
build turret models/turret
# The unlock box with its 1.5 s opening clip.
build unlock-box models/unlock-box
# The players' police car, whose doors the car's renderer poses from the "doors" clip.
build police-car models/police-car
for i in 1 2 3; do
    build "chunk-$i" models/gibs
done
# The legged machines: idle, walk, melee and death clips; their bodies sit on "turret" and their
# legs on "root", the bones the spider renderer turns.
for machine in spider spideroid spiderbot kamikaze; do
    build "$machine" "models/$machine"
done
# The drones' fans hang on "thruster.L" and "thruster.R", which the drone renderer rolls.
build drone models/drone
build companion-drone models/drone
build wall-turret models/wall-turret
# Doors and their frame; the door AI slides a door along its model's longer horizontal side by that length.
for door in door-plain door-sealed door-blue door-red door-unlit doorframe; do
    build "$door" models/doors
done
# Lootables, each with its "open" clip.
for box in supply-box premium-box hacker-box cash-machine autodoc upgrade-station; do
    build "$box" models/lootables
done
# The props the missions place and the pick-ups.
for prop in barrel terminal console bomb power-cell table-round biotank data-core medikit credit-chip \
    credit-box credit-crate keycard-blue keycard-red cargo-unit display-case hologram mine monitor \
    spinner-plane laser-emitter c4-charge booster-blue booster-green booster-red \
    story-device collectible pistol-pickup; do
    build "$prop" models/props
done
build broken-wall models/walls
# Props with moving parts: the shooter mine's hatches open and close under its gun ("raise",
# "lower"), the spawn hatch's shutters open and close, the cryocask's door swings open ("wake"),
# the bird pecks and flaps.
build shooter-mine models/shooter-mine
build mine-gun models/shooter-mine
build spawn-hatch models/spawn-hatch
build cryocask models/cryocask
build bird models/bird
build grenade models/projectiles
# The riot shield and the grenadier's launcher, attached as props by the humanoid behaviour.
build riot-shield models
build grenade-launcher models

# The renderer gallery's art: the spinning fan, the water pool, the missile and the cryocask's
# opening clip, which no shipped actor shows.
for prop in fan water-pool; do
    build "$prop" models/props "$fixtures"
done
build missile models/projectiles "$fixtures"
mkdir -p "$fixtures/models/cryocask"
mv "$out/models/cryocask/cryocask-wake.anim" "$fixtures/models/cryocask/"

texture() {  # kind, file, options...
    kind=$1
    file=$2
    shift 2
    "$vqmodel" texture "$kind" --out "$out/$file" "$@" >/dev/null
}

texture flat models/textures/black.jpg --size 8 --color 0,0,0
texture glows fxs/flare.png --size 64 --seed 1 --color 255,236,200
texture glows fxs/sparkline.png --size 64 --height 8 --seed 2 --color 255,220,150
texture glows fxs/glow.png --size 64 --seed 3 --color 255,255,255
texture glows fxs/shadow.png --size 64 --seed 9 --color 0,0,0
texture smoke fxs/smoke.png --size 64 --seed 4 --color 200,200,200
texture glows fxs/firefly_glow.png --size 32 --seed 5 --color 200,255,120
texture glows fxs/firefly_streak.png --size 32 --height 8 --seed 6 --color 200,255,120
texture drop blood/blood-drop2-01.png --size 32 --seed 7 --color 150,10,10
# The screens' default picture.
texture smoke billboards/durorodi.jpg --size 256 --height 128 --seed 11 --color 90,160,210
# A new mod's preview picture (the create-mod screen copies it into the mod's folder).
texture smoke ui/editor/gfx/mod-default-preview.jpg --size 256 --height 144 --seed 12 --color 120,180,100

# The walker's sprite sheets: numbered frames packed into .bms sequences by the engine's own
# generator for a missing sequence file; the frames themselves are not shipped.
frames=$(mktemp -d)
trap 'rm -rf "$frames"' EXIT
sequence() {  # name, first seed, colour of each frame...
    name=$1
    seed=$2
    shift 2
    i=0
    for colour in "$@"; do
        "$vqmodel" texture drop --size 48 --seed $((seed + i)) --color "$colour" \
            --out "$frames/$name-$(printf %04d $i).png" >/dev/null
        i=$((i + 1))
    done
    "$vqmodel" sequence "$frames" "$name" >/dev/null
    mkdir -p "$out/actors/walker"
    cp "$frames/$name.bms" "$out/actors/walker/$name.bms"
}
sequence walker-move 20 90,170,80 100,180,90 90,170,80 80,160,70
sequence walker-attack 30 200,150,60 230,170,70 255,190,80 230,170,70
sequence walker-death 40 170,60,50 130,50,40 90,40,30 50,30,20
