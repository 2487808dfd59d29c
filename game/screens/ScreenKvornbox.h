#pragma once
// ScreenKvornbox ("ui/Kvornbox.lua"): the music player. One checkbox per in-game track under
// "setting_aligner" chooses which tracks the random rotation may play; Space or a gamepad's Y over
// a track plays it at once. Leaving stores the unchecked tracks as the profile's "KVORNBOX_BANS"
// (node id = the track's name), which MusicPlaylist::ApplyKvornboxBans reads after each rescan.
// Main thread.
#include <string>

#include "ui/Screen.h"

class ScreenKvornbox : public Screen {
public:
    // The tracks the screen works on: the game's playlist, or a test's.
    class Tracks {
    public:
        virtual ~Tracks() = default;
        virtual int Count() const = 0;
        // The track's name: its path without extension ("music/in-game/Rain_and_Neon").
        virtual const char* Name(int index) const = 0;
        virtual bool Enabled(int index) const = 0;
        virtual void SetEnabled(int index, bool enabled) = 0;
        virtual void Play(const char* name) = 0;
    };

    ScreenKvornbox();

    bool OnLoad() override;
    void OnDraw(float) override;
    void OnEnter() override;
    void OnLeave() override;
    void OnBackAction(int) override;
    bool OnClick(UIComp* component, int) override;
    // A held press on a track plays it (touch has neither Space nor Y).
    bool OnCompHeld(UIComp* component) override { return OnCompSelected(component); }
    bool OnInput(const vq_event_t* event) override;
    bool OnScreenMessage(Screen*, const char*, const char*) override { return true; }

    // Plays the component's track when it names one; false otherwise.
    bool OnCompSelected(UIComp* component);
    void CreateTrackCheckboxes();
    void RefreshTrackCheckboxes();
    void ReadTrackCheckboxes();
    // The name after the last '/', each '_' a blank: "music/in-game/Rain_and_Neon" is "Rain and Neon".
    static std::string GetTrackDisplayName(const char* name);
    // The checkbox of a track ("BOOLEAN_Rain_and_Neon"); null when it has none.
    UIComp* FindTrackCheckbox(const char* name) const;

    // Null: the game's playlist.
    void SetTracks(Tracks* tracks) { tracks_ = tracks; }
    Tracks& GetTracks();
    std::string layout_file = "ui/Kvornbox.lua";

private:
    Tracks* tracks_ = nullptr;
};
