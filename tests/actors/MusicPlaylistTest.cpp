// The in-game music playlist and its now-playing caption: tracks listed from files written under
// res://, a recording audio table behind the audio manager, fake clocks and a recording graphics
// table for the caption.
#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CombatTestSupport.h"
#include "audio/vq_sound.h"
#include "core/vq_api.h"
#include "data/DataManager.h"
#include "filesystem/FileSystemService.h"
#include "stage/MusicPlaylist.h"
#include "ui/ScreenManager.h"

namespace {

// One DrawText call as the fake saw it. The position is copied out of the caller's pointers at the
// time of the call, so a caller reusing its variables for the next text can't change an earlier
// record.
struct TextDraw {
    float x, y;
    std::string text;
    vq_font_t* font;
};

// What the fake tables were asked to do, together with the clock values and the current music they
// hand back. The fixture owns one per test, and the fakes reach it through s_music because table
// entries are plain function pointers that can capture nothing.
struct MusicRecord {
    // The fakes' names are strdup'ed, as the engine's are.
    ~MusicRecord() {
        // The unique_ptrs delete the sounds but not the strings inside them. This body runs before
        // the members are destroyed, so the entries are still there to free from.
        for (auto& entry : sounds)
            if (entry.second) free(entry.second->name);
    }
    std::map<std::string, std::unique_ptr<vq_sound_t>> sounds;
    // loaded grows with every call, even for a name already in sounds, so its size counts the
    // playlist's requests and not the distinct sounds.
    std::vector<std::string> loaded, released;
    std::vector<float> stops;                            // StopMusic fades
    std::vector<std::pair<std::string, float>> started;  // PlayMusic: sound, fade-in
    // What GetMusic answers: PlayMusic sets it and StopMusic clears it, so the code under test
    // sees its own calls take effect.
    vq_sound_t* music = nullptr;
    std::vector<float> alphas;
    std::vector<TextDraw> texts;
    // The two clocks are separate. The caption's fade and letters run on milliseconds, while the
    // random picks change with the epoch's seconds.
    uint32_t now_ms = 0;
    int64_t epoch = 1700000000;
};
// Set in SetUp and cleared in TearDown. The fakes use it unchecked, so they may run only between
// the two.
MusicRecord* s_music = nullptr;

// Hands out one sound object per name, so a repeated load returns the same pointer, and the record
// keeps ownership. A release is only noted, which leaves the name readable for later checks.
vq_sound_t* LoadSound(const char* name) {
    s_music->loaded.push_back(name);
    std::unique_ptr<vq_sound_t>& sound = s_music->sounds[name];
    if (!sound) {
        sound.reset(new vq_sound_t());
        sound->name = strdup(name);
    }
    return sound.get();
}

// Formats its arguments as a printf-style call would. A caption passed as the format itself would
// therefore be recorded with its percent signs expanded, which is what the file-name test relies
// on to notice it.
float DrawText(vq_font_t* font, float* x, float* y, const char* fmt, ...) {
    char text[8192];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    s_music->texts.push_back({*x, *y, text, font});
    return 0.0f;
}

// Bans() returns this list when the playlist asks, so a test has to fill it before Refresh or
// ApplyKvornboxBans for it to count.
std::vector<std::string> g_bans;
std::vector<std::string> Bans() { return g_bans; }
int32_t g_medals = 0;
int32_t Medals() { return g_medals; }

class MusicPlaylistTest : public ActorWorld {
protected:
    // The game's start of a stage and its first update, when the stage is on the screen.
    void StartAndShow() {
        // StartGame alone starts no music: the stage's choice is made in the first Update with
        // active set, so both steps are needed here, in this order.
        stage->StartGame();
        stage->active = true;
        stage->Update(1.0f / 60.0f);
    }
    void SetUp() override {
        // The base set-up runs first and its tear-down last, so the vq pointer saved below and put
        // back at the end is the one the base fixture works with.
        ActorWorld::SetUp();
        s_music = &record;
        audio.LoadSound = LoadSound;
        audio.ReleaseSound = [](vq_sound_t* sound) { s_music->released.push_back(sound->name); };
        audio.GetMusic = []() { return s_music->music; };
        audio.StopMusic = [](float fade) {
            s_music->stops.push_back(fade);
            s_music->music = nullptr;
        };
        audio.PlayMusic = [](vq_sound_t* sound, float, float fade_in) {
            s_music->started.push_back({sound->name, fade_in});
            s_music->music = sound;
        };
        audio.SlideMusicVolume = [](float, float) {};
        graphics.DrawText = DrawText;
        graphics.SetAlpha = [](const float* alpha) { s_music->alphas.push_back(*alpha); };
        saved = vq;
        // Starts from a copy of the current table, so only audio and graphics are replaced and the
        // engine's other services keep working. With no table at all it starts from zeroes.
        api = vq ? *vq : vq_api_t{};
        api.audio = &audio;
        api.graphics = &graphics;
        vq = &api;
        // The lambdas read the record at each call, so a test moves time just by writing now_ms or
        // epoch.
        MusicPlaylist::SetClocks([] { return s_music->now_ms; }, [] { return s_music->epoch; });
        MusicPlaylist::SetBansHook(Bans);
        MusicPlaylist::SetMedalsHook(Medals);
        g_bans.clear();
        g_medals = 0;
        // ScreenManager's data outlives the test, and the caption's position depends on these
        // offsets, so they are put back in TearDown.
        ui[0] = ScreenManager::Data().ui_offset[0];
        ui[1] = ScreenManager::Data().ui_offset[1];
        // Folders are listed under the search paths other than res:// itself.
        VQ_FileSystem_AddSearchPath("res://music-test/", 0);
        // Four files but two tracks: the .ogg and .mp3 of Night_Drive share one sound name, and
        // the one under CHANNEL is left out of the list.
        for (const char* file : {"Night_Drive.ogg", "Night_Drive.mp3", "Rain_and_Neon.ogg", "CHANNEL/left.ogg"})
            Write(std::string("music-test/music/in-game/") + file, "OggS");
    }
    void TearDown() override {
        MusicPlaylist& playlist = MusicPlaylist::Get();
        playlist.Clear();
        // The playlist is one object shared by all tests. Assigning a new one also resets what
        // Clear may leave, such as the caption. It happens while the fake tables and the record
        // are still in place.
        playlist = MusicPlaylist();
        MusicPlaylist::SetClocks(nullptr, nullptr);
        MusicPlaylist::SetBansHook(nullptr);
        MusicPlaylist::SetMedalsHook(nullptr);
        ScreenManagerData& m = ScreenManager::Data();
        m.ui_offset[0] = ui[0];
        m.ui_offset[1] = ui[1];
        // api is a member of the fixture, so vq must stop pointing at it before the fixture goes
        // away.
        vq = saved;
        s_music = nullptr;
        ActorWorld::TearDown();
    }
    // Gives the list in the playlist's own order with disabled tracks marked, so one comparison
    // checks names, order and bans together.
    std::vector<std::string> TrackNames() {
        std::vector<std::string> names;
        MusicPlaylist& p = MusicPlaylist::Get();
        for (int i = 0; i < p.GetTrackCount(); ++i)
            names.push_back(std::string(p.GetTrack(i)->name.Get()) + (p.GetTrack(i)->enabled ? "" : " (off)"));
        return names;
    }
    void WriteUnlocks(const std::string& nodes) {
        Write("kvorn/music.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n<array id=\"metagame\">\n" +
                                     nodes + "</array>\n</root>\n");
        // Drops the loaded copy of the database, so that the next lookup reads the file just
        // written. Without this the second set of nodes in a test could go unseen.
        DataManager::ReleaseDatabaseByPath("kvorn/music.xml");
    }
    MusicRecord record;
    vq_audio_api_t audio{};
    vq_graphics_api_t graphics{};
    vq_api_t api{};
    vq_api_t* saved = nullptr;
    float ui[2] = {0, 0};
};

TEST_F(MusicPlaylistTest, TracksAreOnePerSoundNameWithoutChannelsAndTheBansDisableExactNames) {
    MusicPlaylist& playlist = MusicPlaylist::Get();
    // A ban has to equal the track's whole name. The first entry disables Rain_and_Neon, the
    // second matches no track, and the third leaves Night_Drive on because track names carry no
    // extension.
    g_bans = {"music/in-game/Rain_and_Neon", "music/in-game/Nowhere", "music/in-game/Night_Drive.ogg"};
    playlist.Refresh();
    EXPECT_EQ(TrackNames(),
              (std::vector<std::string>{"music/in-game/Night_Drive", "music/in-game/Rain_and_Neon (off)"}));
    g_bans = {};
    // Works on the existing list without a new Refresh, and it also lifts bans: a track missing
    // from the new list is enabled again.
    playlist.ApplyKvornboxBans();
    EXPECT_EQ(TrackNames(), (std::vector<std::string>{"music/in-game/Night_Drive", "music/in-game/Rain_and_Neon"}));
    playlist.Clear();
    EXPECT_EQ(playlist.GetTrackCount(), 0);
}

TEST_F(MusicPlaylistTest, PlayingATrackSwitchesTheMusicAndNamesItInTheCaption) {
    MusicPlaylist& playlist = MusicPlaylist::Get();
    record.now_ms = 4321;
    playlist.PlayTrack("music/in-game/Night_Drive", 1);
    EXPECT_GE(CountLogLines("Playing next 'music/in-game/Night_Drive'"), 1);
    EXPECT_EQ(playlist.GetCaption(), "Night Drive");
    // The stop is sent although the fake reports no music yet, so a switch is one StopMusic
    // followed by one PlayMusic whatever was playing.
    ASSERT_EQ(record.stops.size(), 1u);
    EXPECT_FLOAT_EQ(record.stops[0], 1.0f);  // the old track fades out over a second
    ASSERT_EQ(record.started.size(), 1u);
    EXPECT_EQ(record.started[0].first, "music/in-game/Night_Drive");
    EXPECT_EQ(record.started[0].second, 0.0f);  // the new one starts at once
    // Too short a name, or none, stops the music over 2 s and clears the caption.
    for (const char* name : {(const char*)nullptr, "", "a"}) {
        // Plays a proper track first, so that there is a caption to clear, then empties the stops
        // so that only the one caused by the bad name is compared.
        playlist.PlayTrack("music/in-game/Night_Drive", 1);
        record.stops.clear();
        playlist.PlayTrack(name, 1);
        EXPECT_EQ(record.stops, std::vector<float>{2.0f}) << (name ? name : "null");
        EXPECT_EQ(playlist.GetCaption(), "");
    }
    // Night_Drive was played four times, once above and three times in the loop, with a single
    // load.
    EXPECT_EQ(record.loaded.size(), 1u);  // kept in the player's cache
}

TEST_F(MusicPlaylistTest, TheEleventhDistinctTrackReleasesTheFirstLoaded) {
    MusicPlaylist& playlist = MusicPlaylist::Get();
    // Names 00 to 10 make eleven tracks for a cache of ten. The tenth, at i == 9, still fits; the
    // eleventh pushes out 00, the oldest.
    for (int i = 0; i <= 10; ++i) {
        char name[32];
        snprintf(name, sizeof name, "music/t/%02d", i);
        playlist.PlayTrack(name, 0);
        if (i == 9) {
            EXPECT_TRUE(record.released.empty());
        }
    }
    EXPECT_EQ(record.released, std::vector<std::string>{"music/t/00"});
    EXPECT_EQ(playlist.GetCachedSoundCount(), 10);
    // Track 05 is still cached, so playing it adds no load and the count stays at the eleven
    // distinct names.
    playlist.PlayTrack("music/t/05", 0);
    EXPECT_EQ(record.loaded.size(), 11u);
}

TEST_F(MusicPlaylistTest, EveryTrackBannedStopsTheMusic) {
    MusicPlaylist& playlist = MusicPlaylist::Get();
    g_bans = {"music/in-game/Night_Drive", "music/in-game/Rain_and_Neon"};
    playlist.Refresh();
    // A ban doesn't hold back a track asked for by name: this call is the one start counted at the
    // end. It also gives PlayRandomTrack a caption to clear.
    playlist.PlayTrack("music/in-game/Night_Drive", 1);
    record.stops.clear();
    playlist.PlayRandomTrack();
    EXPECT_EQ(record.stops, std::vector<float>{2.0f});
    EXPECT_EQ(playlist.GetCaption(), "");
    EXPECT_EQ(record.started.size(), 1u);
}

TEST_F(MusicPlaylistTest, RandomPicksAgreeWithinASecondAndLeaveTheGameplayGeneratorAlone) {
    MusicPlaylist& playlist = MusicPlaylist::Get();
    // Six more files beside the two from SetUp make eight tracks, enough for different picks to
    // show.
    for (int i = 0; i < 6; ++i) Write("music-test/music/in-game/Extra_" + std::to_string(i) + ".ogg", "OggS");
    playlist.Refresh();
    ASSERT_EQ(playlist.GetTrackCount(), 8);
    srand(7);
    // Takes the first ten values after seed 7, then seeds again. If any of the 200 picks called
    // rand(), the ten values read afterwards would be shifted.
    std::vector<int> expected;
    for (int i = 0; i < 10; ++i) expected.push_back(rand());
    srand(7);
    std::set<std::string> chosen;
    for (int i = 0; i < 100; ++i) {
        // Each round is a new second. The clock stands still between the two picks of a round, so
        // both must choose the same track.
        record.epoch = 1700000000 + i;
        playlist.PlayRandomTrack();
        const std::string first = playlist.GetCaption().Get();
        playlist.PlayRandomTrack();
        EXPECT_EQ(playlist.GetCaption(), first.c_str()) << "two picks in one second";
        chosen.insert(first);
    }
    std::vector<int> after;
    for (int i = 0; i < 10; ++i) after.push_back(rand());
    EXPECT_EQ(after, expected) << "the picks moved rand()'s sequence";
    // A hundred different seconds over eight tracks must reach at least five of them, so a pick
    // stuck on one or two tracks would fail.
    EXPECT_GT(chosen.size(), 4u);
    EXPECT_EQ(playlist.GetShowCaption(), 1);
}

TEST_F(MusicPlaylistTest, UnlockedTracksNeedTheirMedals) {
    MusicPlaylist& playlist = MusicPlaylist::Get();
    // SetUp left the medals at 0, so all three tracks are locked and every draw misses. The
    // playlist then settles for the first entry instead of looping on.
    WriteUnlocks(
        "<node id=\"music/menu/First\" medals=\"1\" />\n<node id=\"music/menu/Second\" medals=\"2\" />\n"
        "<node id=\"music/menu/Third\" medals=\"1e12\" />\n");
    playlist.PlayRandomUnlockedTrack("metagame");
    EXPECT_EQ(playlist.GetCaption(), "First");  // after 1000 misses
    EXPECT_EQ(playlist.GetShowCaption(), 0);
    WriteUnlocks(
        "<node id=\"music/menu/Zero\" medals=\"0\" />\n<node id=\"music/menu/Five\" medals=\"5\" />\n"
        "<node id=\"music/menu/Hundred\" medals=\"100\" />\n<node id=\"music/menu/Huge\" medals=\"1e12\" />\n"
        "<node id=\"music/menu/Text\" medals=\"abc\" />\n<node id=\"music/menu/Negative\" medals=\"-5\" />\n");
    // With 5 medals, Five is unlocked by equality while Hundred and Huge stay locked. A negative
    // price and one that isn't a number count as unlocked, the latter with a log line.
    g_medals = 5;
    std::map<std::string, int> picks;
    for (int i = 0; i < 1000; ++i) {
        playlist.PlayRandomUnlockedTrack("metagame");
        ++picks[playlist.GetCaption().Get()];
    }
    EXPECT_EQ(picks.count("Hundred"), 0u);
    EXPECT_EQ(picks.count("Huge"), 0u);
    // Four of the six tracks are open, so 1000 picks give about 250 each; the bound of 100 leaves
    // wide room for chance.
    for (const char* unlocked : {"Zero", "Five", "Text", "Negative"}) EXPECT_GT(picks[unlocked], 100) << unlocked;
    EXPECT_GE(CountLogLines("the medals 'abc' of 'music/menu/Text' are not a number"), 1);
    // An unknown or empty group plays nothing.
    const size_t started = record.started.size();
    playlist.PlayRandomUnlockedTrack("nosuch");
    playlist.PlayRandomUnlockedTrack(nullptr);
    EXPECT_EQ(record.started.size(), started);
}

TEST_F(MusicPlaylistTest, ATrackNamingANetworkSchemeIsRefused) {
    MusicPlaylist& playlist = MusicPlaylist::Get();
    // One name comes from the unlock data and one straight from a caller, in different letter
    // case. Both are refused before LoadSound is reached, so nothing is loaded.
    WriteUnlocks("<node id=\"https://example.invalid/music/track\" />\n");
    playlist.PlayRandomUnlockedTrack("metagame");
    playlist.PlayTrack("HTTP://example.invalid/x", 1);
    EXPECT_TRUE(record.loaded.empty());
    EXPECT_GE(CountLogLines("Music track 'https://example.invalid/music/track' refused."), 1);
    EXPECT_GE(CountLogLines("Music track 'HTTP://example.invalid/x' refused."), 1);
}

TEST_F(MusicPlaylistTest, TheCaptionFadesInHoldsAndFadesOut) {
    MusicPlaylist& playlist = MusicPlaylist::Get();
    record.now_ms = 10000;
    playlist.PlayTrack("music/in-game/Night_Drive", 1);
    struct Case {
        uint32_t ms;
        float alpha;
    } cases[] = {{0, 0.0f}, {250, 0.5176f}, {500, 1.0f}, {2500, 1.0f}, {2750, 0.5176f}, {3000, 0.0f}};
    for (const Case& c : cases) {
        record.now_ms = 10000 + c.ms;
        EXPECT_NEAR(playlist.GetCaptionAlpha(), c.alpha, 1e-3f) << c.ms;
        record.alphas.clear();
        record.texts.clear();
        playlist.DrawNowPlaying();
        // At 0 ms both texts are still drawn, with alpha 0, whereas from 3000 ms on no text is
        // drawn. The second SetAlpha is the one that carries the caption's alpha.
        if (c.ms < 3000) {
            ASSERT_EQ(record.alphas.size(), 2u) << c.ms;
            EXPECT_NEAR(record.alphas[1], c.alpha, 1e-3f) << c.ms;
            EXPECT_EQ(record.texts.size(), 2u) << c.ms;
        } else {
            EXPECT_TRUE(record.texts.empty());
        }
    }
}

TEST_F(MusicPlaylistTest, TheCaptionRevealsItsLettersBehindABlinkingCursor) {
    MusicPlaylist& playlist = MusicPlaylist::Get();
    ScreenManagerData& m = ScreenManager::Data();
    record.now_ms = 0;
    playlist.PlayTrack("music/in-game/Night_Drive", 1);
    struct Case {
        uint32_t ms;
        int64_t ui_clock;
        const char* text;
    } cases[] = {
        {0, 0, "|#ffffff33|_|#ffffff00|Night Drive"},
        {500, 249, "Night|#ffffff33|_|#ffffff00| Drive"},
        {500, 250, "Night_|#ffffff00| Drive"},
        {1000, 1999, "Night Drive_|#ffffff00|"},
        {2000, 100, "Night Drive|#ffffff33|_|#ffffff00|"},
    };
    const int64_t clock = m.ui_clock_ms;
    for (const Case& c : cases) {
        record.now_ms = c.ms;
        m.ui_clock_ms = c.ui_clock;
        EXPECT_EQ(playlist.BuildCaptionText(), c.text) << c.ms << " " << c.ui_clock;
    }
    m.ui_clock_ms = clock;
}

TEST_F(MusicPlaylistTest, TheIconPulsesAndTextsSitAtTheUIAreasCornerInUIUnits) {
    MusicPlaylist& playlist = MusicPlaylist::Get();
    ScreenManagerData& m = ScreenManager::Data();
    const float fraction = m.time_fraction, scale = m.min_scale;
    vq_font_t* font = m.default_font;
    // The font is only compared and never read by the fake DrawText, so any recognisable address
    // will do.
    m.default_font = reinterpret_cast<vq_font_t*>(&record);
    m.ui_offset[0] = 100;
    m.ui_offset[1] = 50;
    m.min_scale = 2;
    m.time_fraction = 0;
    EXPECT_EQ(MusicPlaylist::BuildIconText(), "|img scale=0.900 src='ui/gfx/icon-music.png'|");
    m.time_fraction = 0.25f;
    EXPECT_EQ(MusicPlaylist::BuildIconText(), "|img scale=0.700 src='ui/gfx/icon-music.png'|");
    record.now_ms = 0;
    playlist.PlayTrack("music/in-game/Night_Drive", 1);
    record.now_ms = 1000;
    playlist.DrawNowPlaying();
    ASSERT_EQ(record.texts.size(), 2u);
    EXPECT_EQ(record.texts[0].text, "|img scale=0.700 src='ui/gfx/icon-music.png'|");
    // With the UI area's corner at (100, 50) and a scale of 2, the icon sits 10 units in on both
    // axes: 100 + 10 * 2 = 120 and 50 + 10 * 2 = 70. The caption starts 42 units in: 100 + 42 * 2
    // = 184.
    EXPECT_FLOAT_EQ(record.texts[0].x, 120);
    EXPECT_FLOAT_EQ(record.texts[0].y, 70);
    EXPECT_FLOAT_EQ(record.texts[1].x, 184);
    EXPECT_FLOAT_EQ(record.texts[1].y, 70);
    EXPECT_EQ(record.texts[1].font, m.default_font);
    // A track chosen by name for the music player shows no caption.
    record.texts.clear();
    playlist.PlayTrack("music/in-game/Rain_and_Neon", 0);
    playlist.DrawNowPlaying();
    EXPECT_TRUE(record.texts.empty());
    m.time_fraction = fraction;
    m.min_scale = scale;
    m.default_font = font;
}

TEST_F(MusicPlaylistTest, FileNamesInTheCaptionCannotFormatOrMarkUp) {
    MusicPlaylist& playlist = MusicPlaylist::Get();
    // Fixes the icon's pulse at scale 0.700, which the expected text of the "&" track contains.
    ScreenManager::Data().time_fraction = 0.25f;
    struct Case {
        const char* track;
        const char* drawn;
    } cases[] = {
        {"music/in-game/100%_mix", "100% mix_|#ffffff00|"},
        {"music/in-game/a|b", "a||b_|#ffffff00|"},
        {"music/in-game/%s%n%x", "%s%n%x_|#ffffff00|"},
        {"music/in-game/&", "|img scale=0.700 src='ui/gfx/icon-music.png'|_|#ffffff00|"},
    };
    for (const Case& c : cases) {
        // Started at 0 and drawn at 1000 ms, the name is fully revealed, and a UI clock of 300
        // gives the solid cursor. That is why every expected text ends in the same "_" and colour
        // code.
        record.now_ms = 0;
        playlist.PlayTrack(c.track, 1);
        record.now_ms = 1000;
        ScreenManager::Data().ui_clock_ms = 300;
        record.texts.clear();
        playlist.DrawNowPlaying();
        ASSERT_EQ(record.texts.size(), 2u) << c.track;
        EXPECT_EQ(record.texts[1].text, c.drawn) << c.track;
    }
    // Long and odd names are drawn whole.
    std::string longName = "music/in-game/" + std::string(600, 'x');
    playlist.PlayTrack(longName.c_str(), 1);
    EXPECT_EQ(playlist.GetCaption().Length(), 600);
}

TEST_F(MusicPlaylistTest, AThousandFilesMakeAThousandTracks) {
    for (int i = 0; i < 1000; ++i) Write("music-test/music/in-game/T" + std::to_string(i) + ".ogg", "OggS");
    MusicPlaylist& playlist = MusicPlaylist::Get();
    playlist.Refresh();
    EXPECT_EQ(playlist.GetTrackCount(), 1002);
    playlist.PlayRandomTrack();
    EXPECT_FALSE(playlist.GetCaption().IsEmpty());
}

// A campaign stage names a track of the playlist: it plays with its "Playing next" line and its
// caption; banned, a random track plays instead; a name that is no sound is reported once and the
// playlist plays.
TEST_F(MusicPlaylistTest, AStagesOwnTrackOfThePlaylistPlaysWithItsCaption) {
    MusicPlaylist& playlist = MusicPlaylist::Get();
    playlist.Refresh();
    // Only the graphics go back to the engine's for the stage's set-up; the audio table keeps
    // recording.
    api.graphics = saved ? saved->graphics : nullptr;
    ASSERT_TRUE(stage->Init(4, 4, 60));
    stage->music_track.Set("music/in-game/Rain_and_Neon");
    const int before = CountLogLines("Playing next 'music/in-game/Rain_and_Neon'");
    // Not while the stage loads: with its first update, once it is on the screen.
    stage->StartGame();
    EXPECT_EQ(CountLogLines("Playing next 'music/in-game/Rain_and_Neon'"), before);
    EXPECT_TRUE(record.started.empty());
    stage->active = true;
    stage->Update(1.0f / 60.0f);
    EXPECT_EQ(CountLogLines("Playing next 'music/in-game/Rain_and_Neon'"), before + 1);
    EXPECT_EQ(playlist.GetCaption(), "Rain and Neon");
    ASSERT_EQ(record.started.size(), 1u);
    EXPECT_EQ(record.started[0].first, "music/in-game/Rain_and_Neon");
    // Banned in the music player: another track plays.
    playlist.SetTrackEnabled(playlist.FindTrack("music/in-game/Rain_and_Neon"), false);
    StartAndShow();
    ASSERT_EQ(record.started.size(), 2u);
    EXPECT_EQ(record.started[1].first, "music/in-game/Night_Drive");
    // Unknown: one report, the playlist plays.
    const int reports = CountLogLines("The stage's music track 'music/none/Missing' is not in the data");
    stage->music_track.Set("music/none/Missing");
    StartAndShow();
    StartAndShow();
    EXPECT_EQ(playlist.GetCaption(), "Night Drive");
    EXPECT_LE(CountLogLines("The stage's music track 'music/none/Missing' is not in the data"), reports + 1);
    EXPECT_GE(CountLogLines("The stage's music track 'music/none/Missing' is not in the data"), 1);
}

TEST_F(MusicPlaylistTest, AStageWithoutItsOwnTrackStartsARandomOne) {
    MusicPlaylist& playlist = MusicPlaylist::Get();
    playlist.Refresh();
    // The stage's own set-up draws through the engine's graphics, not the recording table.
    api.graphics = saved ? saved->graphics : nullptr;
    ASSERT_TRUE(stage->Init(4, 4, 60));
    stage->music_track.Set("");
    StartAndShow();
    EXPECT_EQ(record.started.size(), 1u);
    EXPECT_FALSE(playlist.GetCaption().IsEmpty());
    // "!NONE" silences the stage instead.
    record.stops.clear();
    stage->music_track.Set("!NONE");
    StartAndShow();
    EXPECT_EQ(record.stops, std::vector<float>{2.0f});
    // Still the one start from before: "!NONE" stops the music over 2 s and picks nothing in its
    // place.
    EXPECT_EQ(record.started.size(), 1u);
}

}  // namespace
