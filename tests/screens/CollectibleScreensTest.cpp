// The collectible information screen, the sin eraser and the secret levels board on the metagame
// test set-up (a profile and data of their own, the outside calls recorded): the first showing's
// effects, the checkbox and the button, the erase through the purchase confirmation, the two-step
// erase with its delay and its backup, and the board's reveal, colours, layout and way out.
#include <math.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "../script/LuaTestSupport.h"
#include "FrameworkTestSupport.h"
#include "../missions/MissionsTestSupport.h"
#include "ShopTestSupport.h"
#include "data/DataManager.h"
#include "framework/Profile.h"
#include "framework/ProfileManager.h"
#include "missions/KvornGame.h"
#include "missions/MetaText.h"
#include "screens/ExtraScreenServices.h"
#include "screens/KvornCollectibleInfo.h"
#include "screens/KvornPurchaseConfirmation.h"
#include "screens/KvornSecretLevels.h"
#include "screens/KvornSinEraser.h"
#include "stage/WorldServices.h"
#include "ui/ScreenManager.h"
#include "ui/UISet.h"
#include "ui/components/UICompCheckbox.h"
#include "ui/components/UICompImage.h"

namespace {

using metatest::Count;
using metatest::Lines;
using metatest::With;

// The four sinks write into the same list as the other recorded calls, so a test can compare the
// exact order of everything a screen did.
void Switch(const char* list) { Lines().push_back(std::string("Switch ") + list); }
void Music(const char* name) { Lines().push_back(std::string("Music ") + name); }
void Statistic(const char* event, const char* values) {
    Lines().push_back(std::string("Statistic ") + event + " " + values);
}
void Flush() { Lines().push_back("Flush"); }
// SetSinks is given the address of this table, so it lives at namespace scope and outlasts each
// test.
const ExtraScreens::Sinks kSinks = {Switch, Music, Statistic, Flush};

// Creates the screen's component set on first use. The kind is set by hand because no layout file
// is read here, and the component is returned so that it can serve as a parent for others.
UIComp* AddComp(Screen* screen, UIComp* c, const char* name, int kind) {
    if (!screen->ui_set) screen->ui_set = new UISet();
    c->name.Set(name);
    c->kind = kind;
    screen->ui_set->Add(c);
    return c;
}

// Builds in code the components the information screen looks up by name, in place of the base
// class's OnLoad, which is not called. The names must match those the screen asks for.
class TestInfo : public KvornCollectibleInfo {
public:
    bool OnLoad() override {
        for (const char* text : {"Name", "Desc", "New"}) shoptest::AddText(this, text);
        for (const char* button : {"Button", "OK", "fader"}) shoptest::AddButton(this, button);
        AddComp(this, new UICompCheckbox(), "Checkbox", UICOMP_CHECKBOX);
        AddComp(this, new UICompImage(), "Icon", UICOMP_IMAGE);
        return true;
    }
};

// The title and the format are set here because the base class's loading does not run. The format
// takes the count before the erase, then the count after it, as in "Citizen died 7 -> 3."
class TestEraser : public KvornSinEraser {
public:
    bool OnLoad() override {
        for (const char* button : {"YesHalf", "YesAll", "No"}) shoptest::AddButton(this, button);
        UIComp* box = AddComp(this, new UIComp(), "Confirmation", 0);
        shoptest::AddButton(this, "YesAllConfirm", box);
        title_ = "Erase Half your Sins?";
        format_ = "Citizen died %d -> %d.";
        return true;
    }
};

// As the base class's OnLoad is not called, the answer key is given here along with the texts and
// buttons.
class TestConfirmation : public KvornPurchaseConfirmation {
public:
    bool OnLoad() override {
        for (const char* text : {"ItemText", "ItemDesc", "ItemIconString", "Credits"}) shoptest::AddText(this, text);
        shoptest::AddButton(this, "Purchase");
        shoptest::AddButton(this, "Cancel");
        answer_key = "Purchased";
        return true;
    }
};

class TestBoard : public KvornSecretLevels {
public:
    bool OnLoad() override {
        shoptest::AddButton(this, "OK");
        return true;
    }
};

// The five entries cover the cases the screen tells apart: a checkbox, a button, and neither
// (DATA_CHIP). Their number matters too, since the achievement test finds all five.
const char kCatalogue[] =
    "<array id=\"COLLECTIBLES\">"
    "<node id=\"FRIENDLY_FIRE\" name=\"Catch\" desc=\"Hurts friends.\" bm=\"a.png\" checkbox=\"Friendly fire\" />"
    "<node id=\"DATA_CHIP\" name=\"Chip\" desc=\"Hacks.\" bm=\"b.png\" enhancements=\"HACKING_TOOL\" />"
    "<node id=\"SIN_ERASER\" name=\"Eraser\" desc=\"Erases.\" button=\"Erase sins\" />"
    "<node id=\"BOOK_OF_SECRETS\" name=\"Book\" desc=\"Secrets.\" button=\"Secret levels\" />"
    "<node id=\"GEMBINE\" name=\"Gem\" button=\"Play\" />"
    "</array>";

class CollectibleScreensTest : public ShopTest {
protected:
    // The catalogue is written before it is loaded, and the screens are preloaded before any test
    // pushes them. The engine settings are reset here and in TearDown so that a switched effect
    // such as friendly_fire does not leak into the next test.
    void SetUp() override {
        ShopTest::SetUp();
        ExtraScreens::SetSinks(&kSinks);
        WriteFile("kvorn/collectibles.xml", mtest::Xml(kCatalogue));
        ASSERT_TRUE(KvornGame::Get().collectibles.Load());
        EngineSettings::Reset();
        for (Screen* s : std::vector<Screen*>{&info, &eraser, &confirm, &board}) Screen::Preload(s);
    }
    void TearDown() override {
        ExtraScreens::SetSinks(nullptr);
        EngineSettings::Reset();
        ShopTest::TearDown();
    }
    // The id is sent before the push, so that the screen already knows its collectible when it is
    // entered.
    void Show(const char* id) {
        ScreenManager::SendScreenMessage(nullptr, &info, "ItemId", id);
        Push(&info);
    }
    // Calls the handler directly, whether or not the component is visible, so tests can also click
    // buttons that are hidden.
    void Click(Screen* screen, const char* name) { screen->OnClick(screen->GetComp(name), 0); }
    // Pops the screen and drops its first entry from pushed_, so that the list no longer names a
    // screen that has left. The loop must stop after the erase, which invalidates the iterator.
    void Leave(Screen* screen) {
        Pop(screen);
        for (auto it = pushed_.begin(); it != pushed_.end(); ++it)
            if (*it == screen) {
                pushed_.erase(it);
                break;
            }
    }
    // A missing component counts as not visible, so a false result does not prove that the
    // component exists.
    static bool Visible(Screen* screen, const char* name) {
        UIComp* c = screen->GetComp(name);
        return c && c->visible;
    }
    static Profile* Active() { return ProfileManager::GetActiveProfile(); }

    TestInfo info;
    TestEraser eraser;
    TestConfirmation confirm;
    TestBoard board;
};

// ---- The information screen ----

TEST_F(CollectibleScreensTest, TheFirstShowingCountsAsTheFindAndLeavingAcknowledges) {
    // Two collectibles are found but only one is shown: the statistic reports the total of 2,
    // while the analytics line names just the one on screen.
    Meta().SetCollectibleFound("DATA_CHIP", true);
    Meta().SetCollectibleFound("SIN_ERASER", true);
    Clear();
    Show("DATA_CHIP");
    EXPECT_TRUE(Visible(&info, "New"));
    EXPECT_FALSE(Visible(&info, "Button"));  // neither a button nor a checkbox
    EXPECT_FALSE(Visible(&info, "Checkbox"));
    EXPECT_EQ(shoptest::TextOf(info.GetComp("Name")), "Chip");
    EXPECT_EQ(Count("Statistic CollectibleFound CollectiblesFound=2"), 1);
    EXPECT_EQ(Count("Analytics COLLECTIBLE:found:DATA_CHIP"), 1);
    EXPECT_EQ(KvornGame::Get().speech.GetRequestCount("CollectibleFound"), 1);
    EXPECT_TRUE(With("Achievement").empty());
    Click(&info, "OK");
    EXPECT_TRUE(info.leaving);
    Leave(&info);
    EXPECT_TRUE(Meta().IsCollectibleAcknowledged("DATA_CHIP"));
    EXPECT_FALSE(Active()->IsDirty());  // saved on leaving
    // DATA_CHIP was never enabled, so leaving has no enabled effect to log.
    EXPECT_TRUE(With("Analytics COLLECTIBLE:enabled").empty());

    // Shown again: no second find.
    Clear();
    Show("DATA_CHIP");
    EXPECT_FALSE(Visible(&info, "New"));
    EXPECT_TRUE(With("Analytics COLLECTIBLE:found").empty());
    EXPECT_TRUE(With("Statistic").empty());
    // Clear empties only the recorded lines, not the speech requests, so the count of 1 is still
    // the one from the first showing.
    EXPECT_EQ(KvornGame::Get().speech.GetRequestCount("CollectibleFound"), 1);
}

// Four of the five are found and acknowledged beforehand, and GEMBINE is found but not yet shown,
// so its first showing completes the catalogue. There is no Clear before the second showing, so
// the final count of 1 covers both.
TEST_F(CollectibleScreensTest, TheLastOfTheCatalogueUnlocksTheAchievementOnItsFirstShowingOnly) {
    for (const char* id : {"FRIENDLY_FIRE", "DATA_CHIP", "SIN_ERASER", "BOOK_OF_SECRETS"}) {
        Meta().SetCollectibleFound(id, true);
        Meta().SetCollectibleAcknowledged(id, true);
    }
    Meta().SetCollectibleFound("GEMBINE", true);
    Clear();
    Show("GEMBINE");
    EXPECT_EQ(Count("Achievement COLLECTIBLES"), 1);
    EXPECT_EQ(Count("Statistic CollectibleFound CollectiblesFound=5"), 1);
    Click(&info, "OK");
    Leave(&info);
    Show("GEMBINE");
    EXPECT_EQ(Count("Achievement COLLECTIBLES"), 1);
}

// One click leaves the effect on, two clicks switch it on and off again. The analytics line is
// written on leaving and depends on the final state, so the second row logs nothing although the
// effect was on for a while.
TEST_F(CollectibleScreensTest, TheCheckboxSwitchesTheEffectAtOnceAndLeavingLogsOnlyAnEnabledEnd) {
    Meta().SetCollectibleFound("FRIENDLY_FIRE", true);
    struct Row {
        int clicks;
        bool enabled;
    } rows[] = {{1, true}, {2, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.clicks);
        // The first row leaves the effect enabled, so it is switched off again to give every row
        // the same start.
        Meta().SetCollectibleEnabled("FRIENDLY_FIRE", false);
        Clear();
        Show("FRIENDLY_FIRE");
        EXPECT_TRUE(Visible(&info, "Checkbox"));
        EXPECT_FALSE(Visible(&info, "Button"));
        EXPECT_FALSE(ScreenManager::GetCheckboxValue(info.GetComp("Checkbox")));
        for (int i = 0; i < row.clicks; ++i) {
            Click(&info, "Checkbox");
            // The click and the update after it together carry the new checkbox value into the
            // engine setting, before the screen is left. The setting alternates: on after the
            // first click (i = 0), off after the second.
            info.OnUpdate(0.016f);
            EXPECT_EQ(EngineSettings::GetBool("friendly_fire"), i % 2 == 0);
        }
        Click(&info, "OK");
        Leave(&info);
        EXPECT_EQ(Meta().IsCollectibleEnabled("FRIENDLY_FIRE"), row.enabled);
        EXPECT_EQ(Count("Analytics COLLECTIBLE:enabled:FRIENDLY_FIRE"), row.enabled ? 1 : 0);
    }
}

// What the button does depends on the id and on the screens already open. BOOK_OF_SECRETS opens
// the board from the metagame, but when the board is already on the stack the information screen
// only closes, so that no second board is pushed.
TEST_F(CollectibleScreensTest, TheButtonOpensWhatTheCollectibleGrants) {
    struct Row {
        const char* id;
        std::vector<std::string> stack;
        std::string line;
        bool closes;
    } rows[] = {
        {"SIN_ERASER", {"KvornMetagame"}, "PushScreen KvornSinEraser 0", false},
        {"BOOK_OF_SECRETS", {"KvornMetagame"}, "PushScreen KvornSecretLevels 0", false},
        {"BOOK_OF_SECRETS", {"KvornSecretLevels", "KvornCollectibleInfo"}, "", true},
        {"GEMBINE", {"KvornMetagame"}, "Switch Gembine", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        fakes_.stack = row.stack;
        Show(row.id);
        EXPECT_TRUE(Visible(&info, "Button"));
        // Cleared after the showing, so that the comparisons below see only what the click itself
        // caused.
        Clear();
        Click(&info, "Button");
        EXPECT_EQ(info.leaving, row.closes);
        if (row.line.empty())
            EXPECT_TRUE(Lines().empty());
        else
            EXPECT_EQ(Lines(), std::vector<std::string>{row.line});
        Leave(&info);
    }
}

// Besides an id the catalogue lacks, this tries one of 600 characters and one shaped like a path.
// Both buttons are clicked as well, and still no collectible entry may appear in the profile.
TEST_F(CollectibleScreensTest, AnUnknownOrOverlongIdShowsNothing) {
    for (const std::string& id : {std::string("UNKNOWN"), std::string(600, 'X'), std::string("../x")}) {
        Clear();
        Show(id.c_str());
        EXPECT_TRUE(With("Analytics").empty());
        EXPECT_TRUE(With("Statistic").empty());
        Click(&info, "Button");
        Click(&info, "OK");
        Leave(&info);
        EXPECT_EQ(Active()->GetNodeCount("KVORN_COLLECTIBLES"), 0);
    }
}

// ---- The sin eraser ----

class SinEraserTest : public CollectibleScreensTest {
protected:
    void SetDied(int n) { Active()->SetStatistic("civilians_died", n); }
    int Died() { return Active()->GetStatistic("civilians_died"); }
    // The confirmation gets what the eraser sent it, then is pushed over the eraser.
    void ForwardToConfirmation() {
        // Pushes and messages from the eraser are only recorded, as "Message <screen>
        // <key>=<value>", so the lines are replayed here to the real confirmation. Splitting at
        // the first '=' keeps values whole that contain one themselves, such as "scale=0.8" in the
        // icon string. It must run before the next Clear, which would drop those lines.
        for (const std::string& line : With("Message KvornPurchaseConfirmation ")) {
            const std::string rest = line.substr(strlen("Message KvornPurchaseConfirmation "));
            const size_t eq = rest.find('=');
            ScreenManager::SendScreenMessage(nullptr, &confirm, rest.substr(0, eq).c_str(),
                                             rest.substr(eq + 1).c_str());
        }
        Push(&confirm);
    }
};

// Half is rounded down: 7 becomes 3 and 1 becomes 0. The messages are compared as a whole list, so
// their order counts as well as their text.
TEST_F(SinEraserTest, EraseHalfIsBoughtThroughTheConfirmation) {
    struct Row {
        int died, after;
        const char* desc;
    } rows[] = {{7, 3, "Citizen died 7 -> 3."}, {1, 0, "Citizen died 1 -> 0."}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.died);
        SetDied(row.died);
        shoptest::SetCredits(70000);
        Push(&eraser);
        Clear();
        Click(&eraser, "YesHalf");
        EXPECT_EQ(With("Message KvornPurchaseConfirmation"),
                  (std::vector<std::string>{"Message KvornPurchaseConfirmation Seller=KvornSinEraser",
                                            "Message KvornPurchaseConfirmation FeatureType=Special",
                                            "Message KvornPurchaseConfirmation ItemId=EraseHalf",
                                            "Message KvornPurchaseConfirmation ItemText=Erase Half your Sins?",
                                            std::string("Message KvornPurchaseConfirmation ItemDesc=") + row.desc,
                                            "Message KvornPurchaseConfirmation ItemCost=66666",
                                            "Message KvornPurchaseConfirmation ItemIconString=|img scale=0.8 "
                                            "src='kvorn/collectibles-gfx/sin-eraser.png'|"}));
        EXPECT_EQ(Count("PushScreen KvornPurchaseConfirmation 0"), 1);
        EXPECT_EQ(Died(), row.died);  // nothing before the purchase
        ForwardToConfirmation();
        Click(&confirm, "Purchase");
        // One click on the confirmation does both: it charges 66666, leaving 3334 of the 70000,
        // and halves the count.
        EXPECT_EQ(shoptest::Credits(), 70000 - 66666);
        EXPECT_EQ(Died(), row.after);
        Leave(&confirm);
        Leave(&eraser);
    }
}

// With nothing to halve, the purchase confirmation is never addressed. A popup with a single OK
// answers instead, and the credits stay as they were.
TEST_F(SinEraserTest, NoDeathsNeedNoEraseAndCostNothing) {
    SetDied(0);
    shoptest::SetCredits(70000);
    Push(&eraser);
    Clear();
    Click(&eraser, "YesHalf");
    EXPECT_TRUE(With("Message KvornPurchaseConfirmation").empty());
    EXPECT_EQ(Count("Message KvornPopup title=Sin Eraser"), 1);
    EXPECT_EQ(Count("Message KvornPopup text=No need."), 1);
    EXPECT_EQ(Count("Message KvornPopup buttons=OK"), 1);
    EXPECT_EQ(Count("Message KvornPopup allow_back_action=1"), 1);
    EXPECT_EQ(Count("PushScreen KvornPopup 0"), 1);
    EXPECT_EQ(shoptest::Credits(), 70000);
}

// For the confirmation box, fading means hidden: it starts so, and "YesAll" brings it up. Entering
// again must reset the click counter as well as the box, or an earlier "YesAll" would still arm
// the confirming button.
TEST_F(SinEraserTest, OneEraseAllShowsTheConfirmationAndEnteringAgainHidesIt) {
    SetDied(7);
    Push(&eraser);
    UIComp* box = eraser.GetComp("Confirmation");
    eraser.OnUpdate(0.016f);
    EXPECT_TRUE(box->fading);
    Click(&eraser, "YesAll");
    Click(&eraser, "YesAll");  // a double click erases nothing
    eraser.OnUpdate(0.016f);
    EXPECT_FALSE(box->fading);
    EXPECT_EQ(Died(), 7);
    EXPECT_TRUE(With("Switch").empty());
    Click(&eraser, "No");
    Leave(&eraser);
    Push(&eraser);
    EXPECT_TRUE(box->fading);
    EXPECT_EQ(eraser.erase_all_clicks, 0);
    // The confirming button does nothing before "YesAll".
    eraser.OnUpdate(1.0f);
    // A whole second has gone by since entering, more than the half second required, so it is the
    // missing "YesAll" that stops the erase here and not the delay.
    Click(&eraser, "YesAllConfirm");
    EXPECT_EQ(Died(), 7);
}

// The profile is filled with what must go (missions, loot, spawns, a medal, the death count) and
// with a purchased weapon that must stay. The first confirming click comes at 0.3 s, too early,
// and changes nothing; the second comes at 0.6 s. The early click does not restart the delay,
// since only another 0.3 s passes before the next one works.
TEST_F(SinEraserTest, TheConfirmingClickErasesOnlyAfterHalfASecondAndKeepsABackup) {
    SetDied(7);
    WriteMissions("<node id=\"stages/a.xml\" name=\"Alpha\" medal_requirement=\"0\" medals_0=\"SWIFT=60\" />");
    Active()->SetValue("KVORN_MISSIONS", "stages/a.xml", "completed", "1");
    Active()->SetValue("KVORN_LOOT_IDS", "x", "looted", "1");
    Active()->SetValue("KVORN_SPAWN_IDS", "y", "killed", "1");
    Meta().SetMedalEarned("stages/a.xml", "SWIFT=60", 0, true);
    Meta().SetWeaponPurchased("weapons/assault_rifle-ion.xml", true);
    Push(&eraser);
    Click(&eraser, "YesAll");
    for (int i = 0; i < 18; ++i) eraser.OnUpdate(1.0f / 60.0f);  // 0.3 s
    Click(&eraser, "YesAllConfirm");
    EXPECT_EQ(Died(), 7);
    EXPECT_EQ(Meta().GetTotalMedals(), 1);
    for (int i = 0; i < 18; ++i) eraser.OnUpdate(1.0f / 60.0f);  // 0.6 s
    // Drops the earlier lines, so that the sound and the switch counted below can only come from
    // the successful click.
    Clear();
    Click(&eraser, "YesAllConfirm");
    EXPECT_EQ(Died(), 0);
    for (const char* category : {"KVORN_MISSIONS", "KVORN_LOOT_IDS", "KVORN_SPAWN_IDS", "KVORN_MEDALS_0"})
        EXPECT_EQ(Active()->GetNodeCount(category), 0) << category;
    EXPECT_EQ(Meta().GetTotalMedals(), 0);
    // Purchases survive the erase, unlike progress and medals.
    EXPECT_TRUE(Meta().IsWeaponPurchased("weapons/assault_rifle-ion.xml"));
    EXPECT_EQ(Count("Sound sfx/enhancement_remove"), 1);
    EXPECT_EQ(Count("Switch KvornMetagame"), 1);
    // The backup is the whole profile as it was.
    const std::string backup =
        fwtest::ReadHostFile(fwtest::UserPath("profiles/" + Active()->GetFileName() + ".before-erase"));
    // The erased categories are still found in the file, which shows that it was written before
    // the erase and not after.
    EXPECT_NE(backup.find("civilians_died"), std::string::npos);
    EXPECT_NE(backup.find("KVORN_MISSIONS"), std::string::npos);
    EXPECT_NE(backup.find("KVORN_LOOT_IDS"), std::string::npos);
}

// The backup comes first, and its failure cancels the whole erase: the death count and the
// missions stay, and the game does not switch away. The folder has to be new, so mkdir must return
// 0.
TEST_F(SinEraserTest, NothingIsErasedWhenTheBackupCannotBeWritten) {
    SetDied(7);
    Active()->SetValue("KVORN_MISSIONS", "stages/a.xml", "completed", "1");
    // A folder where the backup would go: the write fails.
    ASSERT_EQ(mkdir(fwtest::UserPath("profiles/" + Active()->GetFileName() + ".before-erase").c_str(), 0700), 0);
    Push(&eraser);
    Click(&eraser, "YesAll");
    // A single step of 0.6 s passes the delay, so the failed backup is the only thing left that
    // can stop the erase.
    eraser.OnUpdate(0.6f);
    Clear();
    // Log lines are counted from this mark on, so the message must come from the click that
    // follows.
    luatest::LogMark();
    Click(&eraser, "YesAllConfirm");
    EXPECT_EQ(luatest::LogCount("KvornSinEraser: the profile could not be written"), 1);
    EXPECT_EQ(Died(), 7);
    EXPECT_EQ(Active()->GetNodeCount("KVORN_MISSIONS"), 1);
    EXPECT_TRUE(With("Switch").empty());
}

// ---- The secret levels board ----

class SecretLevelsTest : public CollectibleScreensTest {
protected:
    void SetUp() override {
        CollectibleScreensTest::SetUp();
        WriteFile("kvorn/missions.xml",
                  mtest::Xml("<array id=\"MAIN\"><node id=\"stages/a.xml\" name=\"A\" /></array>"
                             "<array id=\"SECRETS\"><node id=\"s1\" /><node id=\"s2\" /><node id=\"s3\" />"
                             "<node id=\"s4\" /></array>"));
    }
    // A null argument leaves the value out of the profile altogether, which is a different case
    // from a stored "0".
    void Secret(const char* key, const char* found, const char* ack) {
        if (found) Active()->SetValue("SECRETS", key, "found", found);
        if (ack) Active()->SetValue("SECRETS", key, "ack", ack);
    }
};

TEST_F(SecretLevelsTest, NewSecretsLightOneByOneAfterTheBoardSettled) {
    Secret("s1", "1", "1");
    for (const char* key : {"s2", "s3", "s4"}) Secret(key, "1", nullptr);
    fakes_.stack = {"KvornSecretLevels"};
    Push(&board);
    EXPECT_EQ(Count("Music music/mission-failed/Countdown_To_Doom"), 1);
    const std::vector<std::string> keys = KvornSecretLevels::SecretKeys();
    ASSERT_EQ(keys.size(), 4u);
    std::vector<float> lit;
    const float dt = 1.0f / 60.0f;
    for (int frame = 1; frame <= 120; ++frame) {
        board.OnUpdate(dt);
        // A secret lighting up is noticed by its sound: if the count of sound lines grew during
        // the step, this frame's time is noted.
        const size_t before = With("Sound sfx/secret-level-found").size();
        board.RevealStep(keys, nullptr);
        if (With("Sound sfx/secret-level-found").size() > before) lit.push_back(frame * dt);
    }
    ASSERT_EQ(lit.size(), 3u);
    const float expected[3] = {0.75f, 1.1f, 1.45f};
    // Time moves in whole frames, so a secret may light up to one frame away from its exact
    // moment.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(lit[(size_t)i], expected[i], dt + 1e-4f) << i;
    // Lighting a secret also acknowledges it in the profile, so it does not count as new again.
    for (const char* key : {"s2", "s3", "s4"}) EXPECT_STREQ(Active()->GetValue("SECRETS", key, "ack"), "1");
}

// White takes both flags. s2 lacks "found" and s3 has both as "0", so they stay grey, while s4
// shows that "true" is accepted in either case. The board is never updated here, so no reveal
// timing is involved.
TEST_F(SecretLevelsTest, OnlyFoundAndAcknowledgedSecretsAreWhite) {
    Secret("s1", "1", "1");
    Secret("s2", nullptr, "1");  // acknowledged, never found
    Secret("s3", "0", "0");
    Secret("s4", "true", "TRUE");
    std::vector<bool> grey;
    board.RevealStep(KvornSecretLevels::SecretKeys(), &grey);
    EXPECT_EQ(grey, (std::vector<bool>{false, true, true, false}));
}

// An icon's centre is w / 2 + (i - (count - 1) / 2) * step. With four icons the first is at 300 -
// 1.5 * 29 = 256.5, and with three it is at 300 - 29 = 271, with the middle one exactly at 300.
TEST_F(SecretLevelsTest, TheIconsAreCentredAsARow) {
    const float w = 600.0f, step = 29.0f;
    const float four[4] = {-1.5f, -0.5f, 0.5f, 1.5f}, three[3] = {-1.0f, 0.0f, 1.0f};
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(KvornSecretLevels::IconCentreX(i, 4, w, step), w / 2 + four[i] * step);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(KvornSecretLevels::IconCentreX(i, 3, w, step), w / 2 + three[i] * step);
}

// The back action is ignored. With the board alone on the stack, OK asks for the metagame through
// a timeline event and the board does not mark itself as leaving. With the metagame underneath,
// closing the board is enough, so nothing is recorded.
TEST_F(SecretLevelsTest, OnlyOkLeavesAndItGoesBackToTheMetagame) {
    fakes_.stack = {"KvornSecretLevels"};
    Push(&board);
    board.OnBackAction(0);
    EXPECT_FALSE(board.leaving);
    Clear();
    Click(&board, "OK");
    EXPECT_EQ(Lines(), std::vector<std::string>{"TimelineEvent KvornMetagame"});
    EXPECT_FALSE(board.leaving);
    fakes_.stack = {"KvornMetagame", "KvornSecretLevels"};
    Clear();
    Click(&board, "OK");
    EXPECT_TRUE(Lines().empty());
    EXPECT_TRUE(board.leaving);
}

TEST_F(SecretLevelsTest, ANewCollectibleIsShownOverTheBoardAndRestartsTheSettle) {
    fakes_.stack = {"KvornSecretLevels"};
    Push(&board);
    // Thirty frames make 0.5 s, so the board has visibly gathered settle time before the new
    // collectible interrupts it.
    for (int i = 0; i < 30; ++i) board.OnUpdate(1.0f / 60.0f);
    EXPECT_GT(board.settle_time, 0.4f);
    Meta().SetCollectibleFound("BOOK_OF_SECRETS", true);
    Clear();
    board.OnUpdate(1.0f / 60.0f);
    EXPECT_EQ(Count("Message KvornCollectibleInfo ItemId=BOOK_OF_SECRETS"), 1);
    EXPECT_FLOAT_EQ(board.reveal_timer, 0.0f);
    // One frame of about 0.017 s is allowed for, so the test holds whether or not the interrupting
    // update already counts towards the new settle time.
    EXPECT_LT(board.settle_time, 0.02f);
}

}  // namespace
