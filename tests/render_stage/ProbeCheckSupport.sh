# Helpers of the checks that read the probed stage's markers from outside; sourced (POSIX sh).
#   probe_validation_layer WORK          turns the Khronos validation layer on for the game, its
#                                        reports (errors, warnings) going to WORK/validation.txt
#   probe_colour LOG PICTURE MARKER      "r g b" at the marker's window place that LOG holds ("Probe
#                                        program: marker 'M' at X,Y"), in PICTURE: an .xwd window
#                                        dump or a .png capture; "-1000 -1000 -1000" when unknown
#   probe_near A B                       every channel of the colours A and B within 4
probe_here=$(cd "$(dirname "$0")" && pwd)

probe_validation_layer() {
    {
        echo "khronos_validation.debug_action = VK_DBG_LAYER_ACTION_LOG_MSG"
        echo "khronos_validation.log_filename = $1/validation.txt"
        echo "khronos_validation.report_flags = error,warn"
        echo "khronos_validation.enables = VK_VALIDATION_FEATURE_ENABLE_SYNCHRONIZATION_VALIDATION_EXT"
    } > "$1/vk_layer_settings.txt"
    export VK_INSTANCE_LAYERS=VK_LAYER_KHRONOS_validation VK_LAYER_SETTINGS_PATH="$1/vk_layer_settings.txt"
}

probe_colour() {
    probe_place=$(sed -n "s/.*Probe program: marker '$3' at \([0-9]*\),\([0-9]*\)\$/\1 \2/p" "$1" | head -n 1)
    [ -n "$probe_place" ] || { echo "no place logged for $3" >&2; echo "-1000 -1000 -1000"; return; }
    case "$2" in
        *.xwd) python3 "$probe_here/../graphics/xwd_pixel.py" "$2" $probe_place || echo "-1000 -1000 -1000" ;;
        *) python3 "$probe_here/../render/png_pixel.py" "$2" $probe_place || echo "-1000 -1000 -1000" ;;
    esac
}

probe_near() {
    echo "$1 $2" | awk '{ d1 = $1 - $4; d2 = $2 - $5; d3 = $3 - $6;
        exit !(d1 >= -4 && d1 <= 4 && d2 >= -4 && d2 <= 4 && d3 >= -4 && d3 <= 4) }'
}
