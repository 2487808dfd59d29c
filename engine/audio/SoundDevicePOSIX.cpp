/*
 * Looks for signs of a sound device without opening one. SoundDevice_AnyAt tests the places it is
 * given, cheapest first, and stops at the first hit; a null or empty string counts as not there.
 * SoundDevice_AnyPresent calls it up to three times over this machine's places.
 */
#include "audio/SoundDevice.h"

#include <dirent.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <string>

namespace {

bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// ALSA names each card's playback devices snd/pcmC<card>D<device>p.
bool HasAlsaPlayback(const std::string& snd) {
    DIR* dir = opendir(snd.c_str());
    if (!dir) return false;
    bool found = false;
    while (struct dirent* entry = readdir(dir)) {
        size_t n = strlen(entry->d_name);
        // The final letter tells playback from capture: pcmC0D0p counts, pcmC0D0c does not.
        if (strncmp(entry->d_name, "pcmC", 4) == 0 && n > 4 && entry->d_name[n - 1] == 'p') found = true;
    }
    closedir(dir);
    return found;
}

}  // namespace

bool SoundDevice_AnyAt(const vq_sound_device_places_t* places) {
    if (!places) return false;
    // A driver or server named by hand is believed without a look at the disk.
    if (places->drivers && *places->drivers) return true;
    if (places->pulse_server && *places->pulse_server) return true;
    if (places->alsa_config && *places->alsa_config && Exists(places->alsa_config)) return true;
    if (places->runtime_folder && *places->runtime_folder) {
        std::string runtime = places->runtime_folder;
        if (Exists(runtime + "/pulse/native") || Exists(runtime + "/pipewire-0")) return true;
    }
    if (places->dev_folder && *places->dev_folder) {
        std::string dev = places->dev_folder;
        if (HasAlsaPlayback(dev + "/snd") || Exists(dev + "/dsp")) return true;
    }
    return false;
}

bool SoundDevice_AnyPresent() {
    vq_sound_device_places_t places = {};
    places.dev_folder = "/dev";
    places.runtime_folder = getenv("XDG_RUNTIME_DIR");
    places.drivers = getenv("ALSOFT_DRIVERS");
    places.pulse_server = getenv("PULSE_SERVER");
    if (SoundDevice_AnyAt(&places)) return true;
    // One call takes a single ALSA configuration path, so each file gets its own, with the other
    // places cleared.
    places = {};
    places.alsa_config = "/etc/asound.conf";
    if (SoundDevice_AnyAt(&places)) return true;
    const char* home = getenv("HOME");
    if (!home || !*home) return false;
    std::string user_config = std::string(home) + "/.asoundrc";
    // Borrowed from user_config, which must live until the call returns.
    places.alsa_config = user_config.c_str();
    return SoundDevice_AnyAt(&places);
}
