/*
 * Chooses and plays in-game music and draws a short caption for it. Refresh fills the track list
 * and applies the bans; PlayRandomTrack and PlayRandomUnlockedTrack pick a name and hand it to
 * PlayTrack, which loads or reuses the sound, switches the music and starts the caption. From then
 * on the caption depends on the clock alone: CaptionProgress runs from 0 to 1 over three seconds,
 * and its fade and reveal are computed from that. Bans, medals and clocks come through function
 * pointers, each with a default while it is null.
 */
#include "stage/MusicPlaylist.h"

#include <errno.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <random>

#include "audio/AudioManager.h"
#include "core/CoreServices.h"
#include "core/Log.h"
#include "core/vq_api.h"
#include "data/DataManager.h"
#include "filesystem/FileSystemService.h"
#include "renderer_vulkan/RendererRecords.h"
#include "script/ScriptPaths.h"
#include "ui/ScreenManager.h"

namespace {

// With its '/': the listing names the files after the folder as given.
const char kTrackFolder[] = "music/in-game/";
const char kUnlocksFile[] = "kvorn/music.xml";
const int kCacheSize = 10;
const int kUnlockTries = 1000;
const float kStopFade = 2.0f;
const float kSwitchFadeOut = 1.0f;

std::vector<std::string> (*g_bans)() = nullptr;
int32_t (*g_medals)() = nullptr;
uint32_t (*g_now_ms)() = nullptr;
int64_t (*g_epoch_seconds)() = nullptr;
// Set by the first bad medals text, so a faulty list does not fill the log on repeated picks.
std::atomic<bool> g_medalsReported{false};

uint32_t NowMs() { return g_now_ms ? g_now_ms() : VQ_GetTime(); }
int64_t EpochSeconds() { return g_epoch_seconds ? g_epoch_seconds() : VQ_GetTimeSecondsElapsedSinceEpoch(); }

const vq_audio_api_t* Audio() { return vq && vq->audio ? vq->audio : nullptr; }

float Clamp(float v, float low, float high) { return v < low ? low : v > high ? high : v; }

// The path without its extension (the last '.' after the last '/').
nString WithoutExtension(const char* path) {
    const char* slash = strrchr(path, '/');
    const char* dot = strrchr(slash ? slash : path, '.');
    nString name;
    if (dot)
        name.Format("%.*s", (int)(dot - path), path);
    else
        name.Set(path);
    return name;
}

// Data and mods name the tracks: none may make the game fetch from another machine.
bool RefusedTrack(const char* name) {
    if (!VQS_NamesNetworkScheme(name)) return false;
    VQ_Log(1, "Music track '%s' refused.", name);
    return true;
}

// The medals a node needs: a decimal number, saturated; text that is not one counts as missing (0).
int64_t MedalsNeeded(const DMNode* node) {
    const char* text = node->GetValue("medals");
    if (!text || !*text) return 0;
    errno = 0;
    char* end = nullptr;
    double value = strtod(text, &end);
    // Trailing characters make the text invalid ("12abc" gives 0), and so do infinities and NaN,
    // which strtod would accept.
    if (end == text || *end || !isfinite(value)) {
        if (!g_medalsReported.exchange(true))
            VQ_Log(1, "kvorn/music.xml: the medals '%s' of '%s' are not a number; 0 is used.", text,
                   node->id ? node->id : "");
        return 0;
    }
    // Limited before the cast, because converting a double outside the integer's range is
    // undefined. 3e9 becomes 2147483647, and 2.9 is cut to 2.
    if (value > 2147483647.0) return 2147483647;
    if (value < -2147483648.0) return -2147483648LL;
    return (int64_t)value;
}

// The caption's text with its markup made harmless: '|' doubled, each '&' the music icon.
void AppendEscaped(nString* out, const char* text, int length, const nString& icon) {
    std::string s;
    for (int i = 0; i < length && text[i]; ++i) {
        if (text[i] == '|')
            s += "||";
        else if (text[i] == '&')
            s += icon.Get();
        else
            s += text[i];
    }
    out->Append(s.c_str());
}

}  // namespace

// The playlist is created on first use and not destroyed at exit, so its tracks are freed through
// Clear.
MusicPlaylist& MusicPlaylist::Get() {
    static MusicPlaylist* playlist = new MusicPlaylist();
    return *playlist;
}

nArray<MusicPlaylist::Track*> MusicPlaylist::ScanTracks() {
    nArray<Track*> tracks;
    vq_string_list_t* files = VQ_FileSystem_FindFiles(kTrackFolder, "*.*", 0);
    if (!files) return tracks;
    for (int i = 0; i < files->count; ++i) {
        const char* path = files->items[i];
        if (!path || strstr(path, "/CHANNEL")) continue;
        // The name is a copy, so it outlives the file list freed below.
        nString name = WithoutExtension(path);
        bool known = false;
        for (int t = 0; t < tracks.Count() && !known; ++t) known = tracks[t]->name == name;
        // The same track in two formats is one track.
        if (known) continue;
        Track* track = new Track();
        track->name = name;
        track->enabled = 1;
        tracks.Add(track);
    }
    VQ_FreeStringList(files);
    return tracks;
}

void MusicPlaylist::DeleteTracks(nArray<Track*>* tracks) {
    for (int i = 0; i < tracks->Count(); ++i) delete (*tracks)[i];
    tracks->Clear();
}

// Deletes the old Track objects, so pointers from GetTrack end here. Choices made with
// SetTrackEnabled are lost too, unless the bans hook reports them.
void MusicPlaylist::Refresh() {
    DeleteTracks(&tracks_);
    tracks_ = ScanTracks();
    ApplyKvornboxBans();
}

void MusicPlaylist::ApplyKvornboxBans() {
    // Starting from all enabled lets a ban that was lifted take effect.
    for (int i = 0; i < tracks_.Count(); ++i) tracks_[i]->enabled = 1;
    if (!g_bans) return;
    for (const std::string& id : g_bans()) {
        for (int i = 0; i < tracks_.Count(); ++i) {
            if (tracks_[i]->name == id.c_str()) {
                tracks_[i]->enabled = 0;
                // One match is enough, since ScanTracks keeps sound names unique.
                break;
            }
        }
    }
}

// The cached sounds and the caption are kept; just the track list goes.
void MusicPlaylist::Clear() { DeleteTracks(&tracks_); }

void MusicPlaylist::PlayRandomTrack() {
    int enabled = 0;
    for (int i = 0; i < tracks_.Count(); ++i) enabled += tracks_[i]->enabled ? 1 : 0;
    if (enabled == 0) {
        caption_.Clear();
        AudioManager::StopMusic(kStopFade);
        return;
    }
    // A generator of its own, seeded per pick from the epoch seconds (two picks in one second agree),
    // so the gameplay generator of a seeded run is not moved.
    std::mt19937 pick((uint32_t)EpochSeconds());
    // k counts enabled tracks, not list positions. With four tracks, the second one banned and k =
    // 1, the loop passes index 0, skips index 1 and plays index 2.
    int k = (int)(pick() % (uint32_t)enabled);
    for (int i = 0; i < tracks_.Count(); ++i) {
        if (!tracks_[i]->enabled) continue;
        if (k-- == 0) {
            PlayTrack(tracks_[i]->name.Get(), 1);
            return;
        }
    }
}

void MusicPlaylist::PlayTrack(const char* name, int32_t show) {
    if (!name || strlen(name) < 2) {
        caption_.Clear();
        AudioManager::StopMusic(kStopFade);
        return;
    }
    // A refused name leaves the current music, caption and show flag as they were.
    if (RefusedTrack(name)) return;
    show_caption_ = show;
    vq_sound_t* sound = nullptr;
    for (int i = 0; i < cache_.Count() && !sound; ++i)
        if (cache_[i].name == name) sound = cache_[i].sound;
    const vq_audio_api_t* audio = Audio();
    if (!sound && audio && audio->LoadSound) {
        sound = audio->LoadSound(name);
        CachedSound entry = {nString(name), sound};
        cache_.Add(entry);
        // The cache drops the entry that was added first, not the one used least recently, because
        // a hit does not move its entry. The new entry is at the end and so is not the one
        // dropped.
        if (cache_.Count() > kCacheSize) {
            if (audio->ReleaseSound && cache_[0].sound) audio->ReleaseSound(cache_[0].sound);
            cache_.RemoveAt(0);
        }
    }
    VQ_Print("Playing next '%s'", name);
    if (sound) AudioManager::SwitchMusic(sound, 0.0f, kSwitchFadeOut);
    // "music/in-game/dark_river" is shown as "dark river".
    const char* slash = strrchr(name, '/');
    caption_.Set(slash ? slash + 1 : name);
    caption_.Replace("_", " ");
    caption_start_ = (int32_t)NowMs();
}

void MusicPlaylist::PlayRandomUnlockedTrack(const char* group) {
    if (!group) return;
    DMDatabase* database = DataManager::GetDatabase(kUnlocksFile);
    DMArray* array = database ? database->GetArray(group) : nullptr;
    const int count = array ? array->GetNumberOfNodes() : 0;
    // Also keeps the modulo below from dividing by zero.
    if (count <= 0) return;
    const int64_t medals = g_medals ? g_medals() : 0;
    // Draws until a node is affordable, so unlocked nodes share the chance without a list of them
    // being built. The limit ends the loop when none is unlocked; then the first node plays
    // whatever its medals say.
    for (int attempt = 0; attempt < kUnlockTries; ++attempt) {
        DMNode* node = array->GetNodeByIndex(rand() % count);
        if (node && node->id && MedalsNeeded(node) <= medals) {
            PlayTrack(node->id, 0);
            return;
        }
    }
    DMNode* first = array->GetNodeByIndex(0);
    if (first && first->id) PlayTrack(first->id, 0);
}

float MusicPlaylist::CaptionProgress() const {
    // Subtracted as unsigned so that a wrap of the millisecond clock does no harm: a start of
    // 4294967000 and a time of 200 give 496 ms. The factor in the next line is 1/3000.
    const int32_t elapsed = (int32_t)(NowMs() - (uint32_t)caption_start_);
    return Clamp((float)elapsed * 0.00033333336f, 0.0f, 1.0f);
}

float MusicPlaylist::GetCaptionAlpha() const {
    if (caption_.IsEmpty() || !show_caption_) return 0.0f;
    const float t = CaptionProgress();
    if (t >= 1.0f) return 0.0f;
    // The doubled sine passes 1 where the sine passes 0.5, at t = 1/6 and 5/6, and the clamp makes
    // the flat part between them.
    return Clamp(2.0f * sinf((float)M_PI * t), 0.0f, 1.0f);
}

nString MusicPlaylist::BuildIconText() {
    const float u = ScreenManager::Data().time_fraction;
    nString icon;
    // The scale swings between 0.7 and 0.9, two full swings per unit of time_fraction.
    icon.Format("|img scale=%.3f src='ui/gfx/icon-music.png'|", 0.8f + 0.1f * cosf(2.0f * (float)M_PI * 2.0f * u));
    return icon;
}

nString MusicPlaylist::BuildCaptionText() const {
    const float t = CaptionProgress();
    const int length = caption_.Length();
    // The reveal is complete at a third of the time, one second in. For 12 characters at 750 ms, t
    // is 0.25 and 3t is 0.75, so 9 are revealed.
    const int c = (int)(Clamp(3.0f * t, 0.0f, 1.0f) * (float)length);
    const int64_t clock = ScreenManager::Data().ui_clock_ms;
    // Adding 500 and taking the remainder again keeps it positive for a negative clock. The cursor
    // is dim in the first 250 ms of each 500.
    const bool dim = (float)(((clock % 500) + 500) % 500) * 0.002f < 0.5f;
    const nString icon = BuildIconText();
    // The caption is a file name a mod may add: it is escaped, never used as a format.
    nString text;
    AppendEscaped(&text, caption_.Get(), c, icon);
    // The unrevealed rest still follows after the last colour code, so the string holds the whole
    // caption at each moment of the reveal.
    text.Append(dim ? "|#ffffff33|_|#ffffff00|" : "_|#ffffff00|");
    AppendEscaped(&text, caption_.Get() + c, length - c, icon);
    return text;
}

void MusicPlaylist::DrawNowPlaying() {
    // Stricter than GetCaptionAlpha, which accepts any show value but 0: drawing needs exactly 1.
    if (caption_.IsEmpty() || show_caption_ != 1 || !(CaptionProgress() < 1.0f)) return;
    vq_graphics_api_t* g = vq && vq->graphics ? vq->graphics : nullptr;
    if (!g || !g->DrawText) return;
    const ScreenManagerData& m = ScreenManager::Data();
    const float one = 1.0f, zero = 0.0f, alpha = GetCaptionAlpha(), s = m.min_scale;
    const int32_t align = 0;
    if (g->SetTextTransform) g->SetTextTransform(&one, &one, &zero);
    if (g->SetTextAlign) g->SetTextAlign(&align);
    if (g->SetAlpha) g->SetAlpha(&one);
    if (g->SetColor) g->SetColor(&one, &one, &one);
    if (g->SetBlend) g->SetBlend(VQ_BLEND_NORMAL);
    // The setters take addresses, and the later calls override the neutral alpha and scale set
    // just above.
    if (g->SetAlpha) g->SetAlpha(&alpha);
    if (g->SetTextAlign) g->SetTextAlign(&align);
    if (g->SetTextTransform) g->SetTextTransform(&s, &s, &zero);
    const nString text = BuildCaptionText(), icon = BuildIconText();
    // From the UI area's top-left corner: the screens' own origin (the projection's origin is the
    // window's centre here, which would put the caption over the hero).
    const float k = m.min_scale;
    float x = m.ui_offset[0] + 10.0f * k, y = m.ui_offset[1] + 10.0f * k;
    g->DrawText(m.default_font, &x, &y, "%s", icon.Get());
    // The caption starts 32 units right of the icon, scaled by k: with k = 2 and an offset of 100
    // the icon is at 120 and the text at 184.
    x = m.ui_offset[0] + 42.0f * k;
    y = m.ui_offset[1] + 10.0f * k;
    g->DrawText(m.default_font, &x, &y, "%s", text.Get());
}

// Storing the hook changes no track; the bans count from the next Refresh or ApplyKvornboxBans.
void MusicPlaylist::SetBansHook(std::vector<std::string> (*bans)()) { g_bans = bans; }
void MusicPlaylist::SetMedalsHook(int32_t (*medals)()) { g_medals = medals; }
// Sets both clocks together, so passing null for one puts that one back to the engine's.
void MusicPlaylist::SetClocks(uint32_t (*now_ms)(), int64_t (*epoch_seconds)()) {
    g_now_ms = now_ms;
    g_epoch_seconds = epoch_seconds;
}
