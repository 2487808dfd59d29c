#pragma once
// Whether this machine has anything OpenAL Soft could play on, asked before the device is opened:
// opening with nothing there makes ALSA and OpenAL print a screenful of errors on the terminal,
// where a machine without sound only needs the one warning that the game runs silent.

// Where the answer is looked for; each may be null (not there).
struct vq_sound_device_places_t {
    const char* dev_folder;      // "/dev": ALSA's snd/pcmC* devices, OSS's dsp
    const char* runtime_folder;  // $XDG_RUNTIME_DIR: pulse/native, pipewire-0
    const char* drivers;         // $ALSOFT_DRIVERS: a driver named by hand is always tried
    const char* pulse_server;    // $PULSE_SERVER: a sound server named by hand
    const char* alsa_config;     // a user's or the system's ALSA configuration may name devices
};

// True when any of the places shows a sound device, a sound server or a driver named by hand.
bool SoundDevice_AnyAt(const vq_sound_device_places_t* places);
// The same over this machine's places (the environment, /dev, ~/.asoundrc, /etc/asound.conf).
bool SoundDevice_AnyPresent();
