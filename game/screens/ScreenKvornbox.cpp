/*
 * Lets the player choose which tracks may play, and starts one on request. A checkbox belongs to a
 * track through its user_string, which holds the track's full name; the component's own name is
 * built from the display name and may carry a number. Entering creates the checkboxes and then
 * copies the tracks' enabled flags into them. Clicking and leaving copy the values back to the
 * tracks, and leaving then writes the bans from those flags. All access to tracks goes through
 * GetTracks, so the same code works on the playlist or on a substitute.
 */
#include "screens/ScreenKvornbox.h"

#include <stdio.h>
#include <string.h>

#include "core/Events.h"
#include "core/Log.h"
#include "framework/Profile.h"
#include "framework/ProfileManager.h"
#include "graphics/GraphicsService.h"
#include "stage/MusicPlaylist.h"
#include "screens/MetagameServices.h"
#include "ui/ScreenManager.h"
#include "ui/UISet.h"
#include "ui/components/UICompCheckbox.h"

namespace {

const char kPrefix[] = "BOOLEAN_";
const char kBans[] = "KVORNBOX_BANS";
const int kSpace = 32;
// The Y buttons of gamepads 0 to 3.
const int kPadY[] = {829, 893, 957, 1021};

class GameTracks : public ScreenKvornbox::Tracks {
public:
    int Count() const override { return MusicPlaylist::Get().GetTrackCount(); }
    // The index goes to the playlist unchecked here; the loops in this screen keep it below
    // Count().
    const char* Name(int index) const override { return MusicPlaylist::Get().GetTrack(index)->name.Get(); }
    bool Enabled(int index) const override { return MusicPlaylist::Get().GetTrack(index)->enabled != 0; }
    void SetEnabled(int index, bool enabled) override { MusicPlaylist::Get().SetTrackEnabled(index, enabled); }
    // The caption overlay stays off over the player; the caption text is set all the same.
    void Play(const char* name) override { MusicPlaylist::Get().PlayTrack(name, 0); }
};

// "music/in-game/Rain_and_Neon" is cut to "Rain and Neon" and then becomes
// "BOOLEAN_Rain_and_Neon", so the component name holds no blanks.
std::string CheckboxBaseName(const char* track) {
    std::string name = kPrefix + ScreenKvornbox::GetTrackDisplayName(track);
    for (char& c : name)
        if (c == ' ') c = '_';
    return name;
}

// The label as drawn: '|' doubled so that a track's name never reads as markup.
std::string Label(const std::string& display) {
    std::string label;
    for (char c : display) {
        label += c;
        if (c == '|') label += '|';
    }
    return label;
}

// Tells track components from the screen's other ones: a track's user_string is a path such as
// "music/in-game/...". A component without "music" in it is never played.
bool NamesMusic(const UIComp* component) {
    return component && strstr(component->user_string.Get(), "music") != nullptr;
}

// The lowest index wins when two tracks share a name; -1 means that no such track exists now.
int FirstTrackNamed(ScreenKvornbox::Tracks& tracks, const char* name) {
    for (int i = 0; i < tracks.Count(); ++i)
        if (strcmp(tracks.Name(i), name) == 0) return i;
    return -1;
}

}  // namespace

ScreenKvornbox::ScreenKvornbox() { SetName("Kvornbox"); }

ScreenKvornbox::Tracks& ScreenKvornbox::GetTracks() {
    static GameTracks game;
    // An object given to SetTracks is used but not deleted by this class, so it must outlive its
    // use here.
    return tracks_ ? *tracks_ : game;
}

bool ScreenKvornbox::OnLoad() {
    LoadUI(layout_file.c_str());
    return true;
}

void ScreenKvornbox::OnDraw(float) {
    DrawComps();
    Metagame::ResetDrawState();
}

std::string ScreenKvornbox::GetTrackDisplayName(const char* name) {
    if (!name) return std::string();
    const char* slash = strrchr(name, '/');
    std::string display = slash ? slash + 1 : name;
    for (char& c : display)
        if (c == '_') c = ' ';
    return display;
}

UIComp* ScreenKvornbox::FindTrackCheckbox(const char* name) const {
    if (!ui_set || !name) return nullptr;
    const nArray<UIComp*>& components = ui_set->components;
    for (int i = 0; i < components.Count(); ++i) {
        UIComp* c = components[i];
        // The full track name in user_string decides, not the component name, because two tracks
        // can have the same display name.
        if (c->kind == UICOMP_CHECKBOX && strncmp(c->name.Get(), kPrefix, sizeof kPrefix - 1) == 0 &&
            strcmp(c->user_string.Get(), name) == 0)
            return c;
    }
    return nullptr;
}

void ScreenKvornbox::CreateTrackCheckboxes() {
    if (!ui_set) return;
    Tracks& tracks = GetTracks();
    UIComp* aligner = GetComp("setting_aligner");
    for (int i = 0; i < tracks.Count(); ++i) {
        const char* track = tracks.Name(i);
        // A track keeps the checkbox it had; a new one takes the first free name, "_2", "_3" and so
        // on after a name another track holds ("A_B" and "A B" both read "A B").
        UIComp* box = FindTrackCheckbox(track);
        if (!box) {
            const std::string base = CheckboxBaseName(track);
            std::string name = base;
            for (int n = 2;; ++n) {
                UIComp* found = GetComp(name.c_str());
                if (!found) break;
                // A checkbox with an empty user_string belongs to no track yet and is taken over.
                // Anything else under this name only makes the search try the next one. Setting
                // user_string further down claims the box, so the next track cannot take it as
                // well.
                if (found->kind == UICOMP_CHECKBOX && found->user_string.IsEmpty()) {
                    box = found;
                    break;
                }
                name = base + "_" + std::to_string(n);
            }
            if (!box) {
                // Into this screen's own set, whichever screen is on top.
                box = ScreenManager::CreateComp(name.c_str(), "CHECKBOX");
                if (!box) continue;
                ui_set->Add(box);
            }
        }
        // The cast holds on each way here: the two searches check the kind, and a new component is
        // created as "CHECKBOX".
        UICompCheckbox* checkbox = static_cast<UICompCheckbox*>(box);
        checkbox->user_string.Set(track);
        checkbox->dynamic = true;
        // Every box starts ticked, including one that existed before. RefreshTrackCheckboxes must
        // therefore run before ReadTrackCheckboxes, or a banned track would be read back as
        // enabled.
        checkbox->value = 1;
        if (aligner) checkbox->SetParent(aligner, ui_set->file_name.Get());
        checkbox->align = 4;  // VCENTER
        checkbox->localize = false;
        checkbox->toggle_value_on_click = true;
        // The "%s" keeps a percent sign in a track's name from being read as a format.
        checkbox->SetText("%s", Label(GetTrackDisplayName(track)).c_str());
    }
}

void ScreenKvornbox::RefreshTrackCheckboxes() {
    Tracks& tracks = GetTracks();
    for (int i = 0; i < tracks.Count(); ++i)
        ScreenManager::SetCheckboxValue(FindTrackCheckbox(tracks.Name(i)), tracks.Enabled(i));
}

// Goes through the checkboxes and not the tracks, so a track without a checkbox keeps its flag. A
// checkbox whose track is gone finds no index and is skipped.
void ScreenKvornbox::ReadTrackCheckboxes() {
    if (!ui_set) return;
    Tracks& tracks = GetTracks();
    const nArray<UIComp*>& components = ui_set->components;
    for (int i = 0; i < components.Count(); ++i) {
        UIComp* c = components[i];
        if (c->kind != UICOMP_CHECKBOX || c->user_string.IsEmpty()) continue;
        if (strncmp(c->name.Get(), kPrefix, sizeof kPrefix - 1) != 0) continue;
        const int track = FirstTrackNamed(tracks, c->user_string.Get());
        if (track >= 0) tracks.SetEnabled(track, ScreenManager::GetCheckboxValue(c));
    }
}

void ScreenKvornbox::OnEnter() {
    CreateTrackCheckboxes();
    RefreshTrackCheckboxes();
    ScreenManager::SetCompText(GetComp("Title"), "KVORNBOX + %d", GetTracks().Count());
}

void ScreenKvornbox::OnLeave() {
    // Must come before the bans are written, as they are taken from the tracks' flags and not from
    // the checkboxes. Without an active profile the flags still change, but nothing is stored.
    ReadTrackCheckboxes();
    Profile* profile = ProfileManager::GetActiveProfile();
    if (!profile) return;
    // Rebuilt from the tracks there are now: a ban of a track that is gone is dropped.
    profile->RemoveCategory(kBans);
    Tracks& tracks = GetTracks();
    for (int i = 0; i < tracks.Count(); ++i)
        if (!tracks.Enabled(i)) profile->SetValue(kBans, tracks.Name(i), "banned", "1");
}

void ScreenKvornbox::OnBackAction(int) { ScreenManager::PopScreen(this, true); }

bool ScreenKvornbox::OnClick(UIComp* component, int) {
    // Copies the values on any click, whatever was hit, so the tracks' flags need not wait for
    // OnLeave.
    ReadTrackCheckboxes();
    if (component && (component->name == "Back" || component->name == "fader")) ScreenManager::PopScreen(this, true);
    return true;
}

bool ScreenKvornbox::OnCompSelected(UIComp* component) {
    if (!NamesMusic(component)) return false;
    GetTracks().Play(component->user_string.Get());
    return true;
}

bool ScreenKvornbox::OnInput(const vq_event_t* event) {
    if (!event || event->type != VQ_EVENT_KEY_DOWN) return true;
    const int key = event->small.i;
    bool play = key == kSpace;
    for (int y : kPadY) play = play || key == y;
    // The component under the cursor may be null or no track; OnCompSelected then does nothing,
    // and the event still counts as handled.
    if (play) OnCompSelected(ScreenManager::GetCompUnderCursor());
    return true;
}
