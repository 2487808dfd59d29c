#pragma once
// The in-game music: the tracks under "music/in-game" (the player may ban some in the music player
// screen), a random enabled track when a stage starts, named tracks for the music player, a track
// the player's medals unlocked for the metagame (groups of "kvorn/music.xml"), and the short
// now-playing caption with its music icon and typewriter reveal. One global playlist; the game
// refreshes it at initialisation, clears it at shutdown and draws the caption every frame.
#include <stdint.h>

#include <string>
#include <vector>

#include "core/nArray.h"
#include "core/nString.h"

struct vq_sound_t;

class MusicPlaylist {
public:
    struct Track {
        nString name;  // the sound name: the path without extension
        int32_t enabled;
    };

    static MusicPlaylist& Get();

    // The tracks found now, in listing order, one per sound name, all enabled (owned by the caller;
    // DeleteTracks frees them).
    static nArray<Track*> ScanTracks();
    static void DeleteTracks(nArray<Track*>* tracks);
    // Rescans, then applies the music player's bans.
    void Refresh();
    // Every track enabled, then the tracks the profile bans (exact names) disabled.
    void ApplyKvornboxBans();
    void Clear();
    void PlayRandomTrack();
    // show: 1 draws the now-playing caption. A name shorter than two characters stops the music.
    void PlayTrack(const char* name, int32_t show);
    // A random node of the group whose "medals" the player has; after 1000 misses the first node.
    void PlayRandomUnlockedTrack(const char* group);
    nString GetCaption() const { return caption_; }
    // 0..1: up within 0.5 s of the track's start, 1 until 2.5 s, 0 from 3 s (0 while no caption
    // shows).
    float GetCaptionAlpha() const;
    void DrawNowPlaying();

    int GetTrackCount() const { return tracks_.Count(); }
    // The index of the track of that sound name, -1 when the playlist has none.
    int FindTrack(const char* name) const {
        for (int i = 0; name && i < tracks_.Count(); ++i)
            if (tracks_[i]->name == name) return i;
        return -1;
    }
    const Track* GetTrack(int index) const { return tracks_[index]; }
    // The music player's choice (an index outside the list changes nothing).
    void SetTrackEnabled(int index, bool enabled) {
        if (index >= 0 && index < tracks_.Count()) tracks_[index]->enabled = enabled ? 1 : 0;
    }
    int GetCachedSoundCount() const { return cache_.Count(); }
    int32_t GetShowCaption() const { return show_caption_; }

    // What the layers above answer: the profile's banned track names (the framework) and the
    // player's total medals (the missions). Null: no bans, 0 medals.
    static void SetBansHook(std::vector<std::string> (*bans)());
    static void SetMedalsHook(int32_t (*medals)());
    // The clocks (tests): milliseconds since the start and seconds since the epoch. Null: the
    // engine's.
    static void SetClocks(uint32_t (*now_ms)(), int64_t (*epoch_seconds)());

    // The caption text as drawn (markup escaped, the reveal cursor in place) and the icon markup,
    // for the clocks as they are.
    nString BuildCaptionText() const;
    static nString BuildIconText();

private:
    struct CachedSound {
        nString name;
        vq_sound_t* sound;
    };
    float CaptionProgress() const;

    nArray<Track*> tracks_;
    int32_t caption_start_ = 0;
    nArray<CachedSound> cache_;
    int32_t show_caption_ = 0;
    nString caption_;
};
