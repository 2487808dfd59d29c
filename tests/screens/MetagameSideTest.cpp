// The collectibles screen and the music player on their shipped layouts, with a profile and data of
// their own (the metagame test set-up, the outside calls recorded): the tiles a catalogue shows
// and what each click opens, the track checkboxes, their names and the bans they store.
#include <string>
#include <vector>

#include "../missions/MissionsTestSupport.h"
#include "../script/LuaTestSupport.h"
#include "missions/MetaText.h"
#include "MetagameSideTestSupport.h"
#include "core/EngineFlags.h"
#include "core/Events.h"
#include "core/InputState.h"
#include "data/DataManager.h"
#include "framework/Profile.h"
#include "framework/ProfileManager.h"
#include "missions/KvornGame.h"
#include "screens/ScreenKvornCollectibles.h"
#include "screens/ScreenKvornbox.h"
#include "ui/ScreenManager.h"
#include "ui/ScreenManager.h"
#include "ui/UISet.h"
#include "ui/components/UICompCheckbox.h"

namespace {

using metatest::Count;
using metatest::With;

// ---- Collectibles ----

std::string Catalogue(int count) {
    // Everything about an entry follows from its index, so tests can predict it: index 2 gives id
    // "C2", name "Thing 2", hint "Look under bridge 2." and the picture
    // kvorn/collectibles-gfx/c2.png. A count of 0 gives an empty array, not a missing one.
    std::string nodes;
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        nodes += "<node id=\"C" + n + "\" name=\"Thing " + n + "\" hint=\"Look under bridge " + n +
                 ".\" bm=\"kvorn/collectibles-gfx/c" + n + ".png\" />";
    }
    return "<array id=\"COLLECTIBLES\">" + nodes + "</array>";
}

// Runs the collectibles screen on its shipped layout over a generated catalogue. Tests change the
// catalogue through Write, mark entries as found through Meta(), act through Click and then look
// at the tiles or the recorded calls.
class CollectiblesTest : public ShippedScreenTest {
protected:
    void Write(int count) {
        // The database held for this path is released before the file is replaced, so that Load
        // works from the new text and not from the catalogue an earlier Write left.
        DataManager::ReleaseDatabaseByPath(MetaText::DataPath("kvorn/collectibles.xml").c_str());
        WriteFile("kvorn/collectibles.xml", mtest::Xml(Catalogue(count)));
        KvornGame::Get().collectibles.Load();
    }
    void SetUp() override {
        ShippedScreenTest::SetUp();
        // Eight entries, C0 to C7, leave the layout's tiles 8 and 9 with nothing behind them.
        // Later tests rely on this: Collectible_9 draws nothing and Collectible_8 has no index.
        Write(8);
        LoadShipped(&screen, &screen.layout_file, "ui/KvornCollectibles.lua");
    }
    // A tile the layout lacks counts as hidden here, so a false result alone does not tell an
    // absent tile from an invisible one.
    bool Visible(int n) {
        UIComp* tile = screen.GetComp(("Collectible_" + std::to_string(n)).c_str());
        return tile && tile->visible;
    }
    // Hands the component straight to the screen's OnClick, so neither cursor position nor
    // visibility plays a part. A missing name fails the test but ends only this helper; the caller
    // carries on.
    void Click(const char* name) {
        UIComp* c = screen.GetComp(name);
        ASSERT_NE(c, nullptr) << name;
        screen.OnClick(c, 0);
    }
    ScreenKvornCollectibles screen;
};

TEST_F(CollectiblesTest, TheShippedLayoutHasTenTilesAndTheCatalogueDecidesWhichShow) {
    struct Row {
        int collectibles;
        // The smaller of the catalogue's size and the ten tiles: 14 entries still show 10.
        int shown;
    } rows[] = {{8, 8}, {0, 0}, {10, 10}, {14, 10}, {1, 1}};
    // One screen goes through all the rows, and their order matters: going from 8 entries to 0,
    // and from 14 to 1, proves that entering hides tiles shown before as well as showing new ones.
    for (const Row& row : rows) {
        Write(row.collectibles);
        screen.OnEnter();
        for (int n = 0; n < 10; ++n) EXPECT_EQ(Visible(n), n < row.shown) << row.collectibles << " tile " << n;
    }
    // Visible would report false for a missing tile too, so the end of the row of tiles is checked
    // by the lookup itself.
    EXPECT_EQ(screen.GetComp("Collectible_10"), nullptr);
    EXPECT_NE(screen.GetComp("Close"), nullptr);
}

TEST_F(CollectiblesTest, AFoundTileShowsItsPictureAtThreeQuartersAndItsNameAnUnfoundOneTheLock) {
    // The found mark is kept by catalogue id, and tile 2 shows entry C2; its neighbour, tile 3,
    // stays unfound for comparison.
    Meta().SetCollectibleFound("C2", true);
    struct Row {
        const char* tile;
        bool drawn;
        const char* bitmap;
        float scale;
        const char* label;
    } rows[] = {
        {"Collectible_2", true, "kvorn/collectibles-gfx/c2.png", 0.75f, "Thing 2"},
        {"Collectible_3", true, "ui/gfx/lock.png", 1.0f, "???"},
        {"Collectible_9", false, "", 0, ""},  // past the catalogue
        {"Close", false, "", 0, ""},
    };
    for (const Row& row : rows) {
        ScreenKvornCollectibles::TileLook look;
        ASSERT_EQ(screen.LookOf(screen.GetComp(row.tile), &look), row.drawn) << row.tile;
        // For a component that is not a drawn tile only the false result counts; the look's
        // contents are not part of what is checked.
        if (!row.drawn) continue;
        EXPECT_EQ(look.bitmap, row.bitmap) << row.tile;
        EXPECT_FLOAT_EQ(look.scale, row.scale) << row.tile;
        EXPECT_EQ(look.label, row.label) << row.tile;
    }
}

TEST_F(CollectiblesTest, AnUnfoundTileGivesItsHintAFoundOneOpensTheInfoScreen) {
    Meta().SetCollectibleFound("C1", true);
    Click("Collectible_0");
    EXPECT_EQ(Count("Message KvornPopup title=Hint"), 1);
    EXPECT_EQ(Count("Message KvornPopup text=Look under bridge 0."), 1);
    EXPECT_EQ(Count("Message KvornPopup buttons=OK"), 1);
    EXPECT_EQ(Count("Message KvornPopup allow_back_action=1"), 1);
    EXPECT_EQ(Count("PushScreen KvornPopup 0"), 1);
    EXPECT_TRUE(With("Message KvornCollectibleInfo").empty());
    // The first click's calls are dropped here; otherwise its popup messages would fail the last
    // check, that a found tile sends none.
    Clear();
    Click("Collectible_1");
    EXPECT_EQ(Count("Message KvornCollectibleInfo ItemId=C1"), 1);
    EXPECT_EQ(Count("PushScreen KvornCollectibleInfo 0"), 1);
    EXPECT_TRUE(With("Message KvornPopup").empty());
}

// SHIFT flips the found mark only in developer mode; CONTROL opens an unfound one's information.
TEST_F(CollectiblesTest, ShiftFlipsTheFoundMarkOnlyInDeveloperMode) {
    struct Row {
        bool developer;
        int key;
        bool found_after;
        // The one screen the click has to push; an empty string means that nothing may be pushed,
        // as when SHIFT (16) only flips the mark.
        const char* push;
    } rows[] = {
        {true, 16, true, ""},
        {false, 16, false, "PushScreen KvornPopup 0"},
        {true, 17, false, "PushScreen KvornCollectibleInfo 0"},
        {false, 17, false, "PushScreen KvornPopup 0"},
    };
    for (const Row& row : rows) {
        // The first row leaves C4 found, so each row starts again from unfound. Without this, the
        // later rows would click a found tile and take the other path.
        Meta().SetCollectibleFound("C4", false);
        Clear();
        VQI_SetDeveloperMode(row.developer);
        // The key is down only around the click, so that SHIFT from one row cannot still count in
        // the next.
        VQ_SetKeyState(row.key, VQ_KEY_STATE_DOWN);
        Click("Collectible_4");
        VQ_SetKeyState(row.key, 0);
        EXPECT_EQ(Meta().IsCollectibleFound("C4"), row.found_after) << row.developer << " " << row.key;
        if (*row.push)
            EXPECT_EQ(Count(row.push), 1) << row.developer << " " << row.key;
        else
            EXPECT_TRUE(With("PushScreen").empty()) << row.developer << " " << row.key;
    }
}

// Only "Collectible_" followed by digits, inside the catalogue, names a tile: a loose read took
// "Collectible_x" for tile 0 and "Collectible_-1" for an entry before the list.
TEST_F(CollectiblesTest, OnlyDigitsInsideTheCatalogueNameATile) {
    struct Row {
        const char* name;
        // -1 means no tile. A leading zero is accepted ("07" is 7), while "8" is all digits but
        // one past the eight entries, and 99999999999 does not fit a 32-bit int and has to be
        // refused rather than wrapped into range.
        int index;
    } rows[] = {{"Collectible_3", 3},   {"Collectible_07", 7},           {"Collectible_x", -1},  {"Collectible_-1", -1},
                {"Collectible_+1", -1}, {"Collectible_ 1", -1},          {"Collectible_1x", -1}, {"Collectible_", -1},
                {"Collectible_8", -1},  {"Collectible_99999999999", -1}, {"Other_1", -1}};
    for (const Row& row : rows) EXPECT_EQ(ScreenKvornCollectibles::TileIndex(row.name), row.index) << row.name;
    // With C0 found, a name misread as tile 0 would open the information screen, which the empty
    // push list below would catch.
    Meta().SetCollectibleFound("C0", true);
    for (const char* name : {"Collectible_x", "Collectible_-1"}) {
        UIComp* loose = MakeComp(name, nullptr, UICOMP_BUTTON);
        screen.OnClick(loose, 0);
        ScreenKvornCollectibles::TileLook look;
        EXPECT_FALSE(screen.LookOf(loose, &look)) << name;
    }
    EXPECT_TRUE(With("PushScreen").empty());
    EXPECT_TRUE(With("Message").empty());
}

TEST_F(CollectiblesTest, CloseAndTheBackActionLeave) {
    Push(&screen);
    Click("Close");
    EXPECT_TRUE(screen.leaving);
    Leave(&screen);
    Push(&screen);
    // Entering again has to clear the flag the Close click set; if it stayed set, the check after
    // the back action would pass without the action doing anything.
    EXPECT_FALSE(screen.leaving);
    screen.OnBackAction(0);
    EXPECT_TRUE(screen.leaving);
}

// ---- The music player ----

class FakeTracks : public ScreenKvornbox::Tracks {
public:
    int Count() const override { return (int)names.size(); }
    const char* Name(int index) const override { return names[index].c_str(); }
    bool Enabled(int index) const override { return enabled[index]; }
    void SetEnabled(int index, bool on) override { enabled[index] = on; }
    void Play(const char* name) override { played.push_back(name); }
    // Replaces both lists together, with every track enabled. Name and Enabled index without a
    // range check, so the two vectors must keep the same length.
    void Set(const std::vector<std::string>& list) {
        names = list;
        enabled.assign(list.size(), true);
    }
    std::vector<std::string> names;
    std::vector<bool> enabled;
    // Play only notes the name here, in call order, so a test can see which track was asked for
    // without any sound.
    std::vector<std::string> played;
};

// Runs the music player on its shipped layout over a fake list of twelve tracks. Choices are made
// on the checkboxes, and the stored bans are read back from the active profile once the screen has
// been left.
class KvornboxTest : public ShippedScreenTest {
protected:
    void SetUp() override {
        ShippedScreenTest::SetUp();
        std::vector<std::string> names;
        for (const char* n :
             {"Rain_and_Neon", "Night_Drive", "Harbour_Lights", "Static_Bloom", "Glass_Towers", "Low_Tide", "Ozone",
              "Backstreet_Run", "Sodium_Glow", "Last_Tram", "Wet_Asphalt", "Signal_Lost"})
            names.push_back(std::string("music/in-game/") + n);
        tracks.Set(names);
        player.SetTracks(&tracks);
        LoadShipped(&player, &player.layout_file, "ui/Kvornbox.lua");
    }
    // Collects the track checkboxes of any screen in component order, telling them from other
    // components by kind and by the eight characters of "BOOLEAN_". A screen without a UI set
    // gives an empty list.
    std::vector<UIComp*> Checkboxes(Screen* screen) {
        std::vector<UIComp*> boxes;
        for (int i = 0; screen->ui_set && i < screen->ui_set->components.Count(); ++i) {
            UIComp* c = screen->ui_set->components[i];
            if (c->kind == UICOMP_CHECKBOX && strncmp(c->name.Get(), "BOOLEAN_", 8) == 0) boxes.push_back(c);
        }
        return boxes;
    }
    // Returns the banned tracks' full names in the profile's own order, and fails the test on the
    // way if an entry lacks the value "1".
    std::vector<std::string> Bans() {
        std::vector<std::string> ids;
        Profile* profile = ProfileManager::GetActiveProfile();
        for (int i = 0; i < profile->GetNodeCount("KVORNBOX_BANS"); ++i) {
            ids.push_back(profile->GetNodeIdByIndex("KVORNBOX_BANS", i));
            EXPECT_STREQ(profile->GetValue("KVORNBOX_BANS", ids.back().c_str(), "banned"), "1");
        }
        return ids;
    }
    // Changes only the checkbox, neither the fake's enabled list nor the profile; the tests look
    // for the ban after Leave.
    void Uncheck(const char* track) {
        UIComp* box = player.FindTrackCheckbox(track);
        ASSERT_NE(box, nullptr) << track;
        ScreenManager::SetCheckboxValue(box, false);
    }
    void Key(int code) {
        vq_event_t event;
        VQ_InitEvent(&event, VQ_EVENT_KEY_DOWN);
        event.small.i = code;
        // The player has to report every key sent this way as handled, including those that play
        // nothing, such as 65.
        EXPECT_TRUE(player.OnInput(&event));
    }
    void CursorOver(UIComp* component) {
        // The cursor is written straight into the manager's shared data, so it stays over this
        // component until it is set again.
        ScreenManagerData& m = ScreenManager::Data();
        m.cursor_count = 1;
        m.cursors[0].active = true;
        m.cursors[0].over = component;
    }
    // Declared before the player, so it is destroyed after it: the player holds a pointer to this
    // list, and tests that refill it do not call SetTracks again.
    FakeTracks tracks;
    ScreenKvornbox player;
};

TEST_F(KvornboxTest, TracksAreNamedWithoutFolderAndUnderscores) {
    struct Row {
        const char* track;
        const char* display;
        const char* checkbox;
    } rows[] = {{"music/in-game/Rain_and_Neon", "Rain and Neon", "BOOLEAN_Rain_and_Neon"},
                {"Night_Drive", "Night Drive", "BOOLEAN_Night_Drive"},
                {"music/in-game/", "", "BOOLEAN_"}};
    for (const Row& row : rows) EXPECT_EQ(ScreenKvornbox::GetTrackDisplayName(row.track), row.display) << row.track;
    Push(&player);
    UIComp* box = player.GetComp(rows[0].checkbox);
    ASSERT_NE(box, nullptr);
    // Name and label both lose the folder, so the full track name is kept here, on the component
    // itself.
    EXPECT_EQ(box->user_string, "music/in-game/Rain_and_Neon");
    EXPECT_EQ(static_cast<UICompCheckbox*>(box)->text, "Rain and Neon");
    EXPECT_EQ(box->parent, player.GetComp("setting_aligner"));
    EXPECT_TRUE(static_cast<UICompCheckbox*>(box)->toggle_value_on_click);
    EXPECT_FALSE(box->localize);
    EXPECT_EQ(box->align, 4);
}

TEST_F(KvornboxTest, TheTitleCountsTheTracksAndEnteringAgainMakesNoDuplicates) {
    Push(&player);
    EXPECT_EQ(shoptest::TextOf(player.GetComp("Title")), "KVORNBOX + 12");
    EXPECT_EQ(Checkboxes(&player).size(), 12u);
    Leave(&player);
    // Changed between two visits: the reused checkbox has to take its value from the track list on
    // entering, not keep the one it had. Track 4 shows that its neighbour is unaffected.
    tracks.enabled[3] = false;
    Push(&player);
    EXPECT_EQ(Checkboxes(&player).size(), 12u);
    EXPECT_FALSE(ScreenManager::GetCheckboxValue(player.FindTrackCheckbox(tracks.names[3].c_str())));
    EXPECT_TRUE(ScreenManager::GetCheckboxValue(player.FindTrackCheckbox(tracks.names[4].c_str())));
}

TEST_F(KvornboxTest, LeavingStoresExactlyTheUncheckedTracksAsBans) {
    struct Row {
        // Indices in rising order, since the result is compared in order with the stored bans. The
        // empty row follows one with two bans, so it also proves that old bans are removed.
        std::vector<int> unchecked;
    } rows[] = {{{1, 7}}, {{}}, {{0}}, {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}};
    // A ban on a track that is not in the list. The first row expects tracks 1 and 7 alone, so
    // leaving has to replace the whole stored list, not just update the known tracks.
    ProfileManager::GetActiveProfile()->SetValue("KVORNBOX_BANS", "music/in-game/Gone", "banned", "1");
    for (const Row& row : rows) {
        tracks.enabled.assign(tracks.names.size(), true);
        Push(&player);
        std::vector<std::string> expected;
        for (int i : row.unchecked) {
            Uncheck(tracks.names[i].c_str());
            expected.push_back(tracks.names[i]);
        }
        Leave(&player);
        EXPECT_EQ(Bans(), expected) << row.unchecked.size();
    }
}

// "A_B" and "A B" read alike: each gets a checkbox of its own ("_2" for the second), and
// unchecking one bans that one only.
TEST_F(KvornboxTest, TracksThatReadAlikeKeepACheckboxEach) {
    // The first two both become "Neon_Rain" in a component name, so the second gets "_2". The
    // third's trailing space becomes an underscore, which already makes its name different, so it
    // needs no number.
    tracks.Set({"music/in-game/Neon_Rain", "music/in-game/Neon Rain", "music/in-game/Neon_Rain "});
    Push(&player);
    std::vector<UIComp*> boxes = Checkboxes(&player);
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(player.FindTrackCheckbox("music/in-game/Neon_Rain")->name, "BOOLEAN_Neon_Rain");
    EXPECT_EQ(player.FindTrackCheckbox("music/in-game/Neon Rain")->name, "BOOLEAN_Neon_Rain_2");
    EXPECT_EQ(player.FindTrackCheckbox("music/in-game/Neon_Rain ")->name, "BOOLEAN_Neon_Rain_");
    Uncheck("music/in-game/Neon Rain");
    Leave(&player);
    EXPECT_EQ(Bans(), (std::vector<std::string>{"music/in-game/Neon Rain"}));
    Push(&player);
    EXPECT_EQ(Checkboxes(&player).size(), 3u);
}

// The checkboxes belong to the player's own set even while another screen is on top.
TEST_F(KvornboxTest, TheCheckboxesGoIntoThePlayersOwnSet) {
    RecordingScreen top("Top");
    shoptest::AddButton(&top, "Anything");
    top.ui_set->file_name.Set("ui/top.lua");
    Push(&top);
    // OnEnter is called directly, not through Push, so that the other screen stays on top while
    // the checkboxes are made.
    player.OnEnter();
    EXPECT_EQ(Checkboxes(&player).size(), 12u);
    EXPECT_TRUE(Checkboxes(&top).empty());
    for (UIComp* box : Checkboxes(&player)) EXPECT_EQ(box->ui_set, player.ui_set);
    Leave(&top);
}

TEST_F(KvornboxTest, SpaceOrAGamepadsYOverATrackPlaysItOverBackNothing) {
    Push(&player);
    UIComp* track = player.FindTrackCheckbox("music/in-game/Night_Drive");
    // Both conditions must hold: the right key over something that is no track, or over nothing at
    // all, plays nothing, and neither does key 65 over a track.
    struct Row {
        UIComp* over;
        int key;
        bool plays;
    } rows[] = {{track, 32, true},   {track, 957, true}, {track, 829, true},
                {track, 1021, true}, {track, 65, false}, {player.GetComp("Back"), 32, false},
                {nullptr, 32, false}};
    for (const Row& row : rows) {
        tracks.played.clear();
        CursorOver(row.over);
        Key(row.key);
        EXPECT_EQ(tracks.played,
                  row.plays ? std::vector<std::string>{"music/in-game/Night_Drive"} : std::vector<std::string>{})
            << row.key;
    }
    // The shared cursor data outlives this test's player, so it must not go on pointing at one of
    // its components.
    CursorOver(nullptr);
}

TEST_F(KvornboxTest, BackAndTheBackdropLeave) {
    for (const char* name : {"Back", "fader"}) {
        Push(&player);
        player.OnClick(player.GetComp(name), 0);
        EXPECT_TRUE(player.leaving) << name;
        Leave(&player);
    }
}

// 500 tracks, names with markup and format characters: one checkbox each, the labels drawn as
// written.
TEST_F(KvornboxTest, FiveHundredOddlyNamedTracksEachGetACheckbox) {
    std::vector<std::string> names;
    for (int i = 0; i < 500; ++i)
        names.push_back("music/in-game/" + std::string(i % 2 ? "a|#ff0000|b_" : "%s%n%d_") + std::to_string(i));
    tracks.Set(names);
    Push(&player);
    EXPECT_EQ(shoptest::TextOf(player.GetComp("Title")), "KVORNBOX + 500");
    EXPECT_EQ(Checkboxes(&player).size(), 500u);
    // Each bar is doubled so that it is drawn as a bar and not read as markup, and the underscore
    // becomes a space: "a|#ff0000|b_1" gives "a||#ff0000||b 1".
    EXPECT_EQ(static_cast<UICompCheckbox*>(player.FindTrackCheckbox(names[1].c_str()))->text, "a||#ff0000||b 1");
    // Percent signs stay as they are, which holds only if the name is passed as text and not as a
    // format string.
    EXPECT_EQ(static_cast<UICompCheckbox*>(player.FindTrackCheckbox(names[0].c_str()))->text, "%s%n%d 0");
    Uncheck(names[499].c_str());
    Leave(&player);
    EXPECT_EQ(Bans(), std::vector<std::string>{names[499]});
}

}  // namespace
