// The account manager against a fake platform module that answers the account extension calls.
#include <string.h>

#include <string>
#include <vector>

#include "ScreenTestSupport.h"
#include "core/Events.h"
#include "core/InputState.h"
#include "core/vq_api.h"
#include "script/LuaManager.h"
#include "ui/AccountManager.h"
#include "ui/UIGameHooks.h"

namespace {

// Feeds the account manager made-up user and key events and checks what it sends to the platform,
// when it blocks input and when it holds the loading indicator. The fixture points the global vq
// at its own table, whose CallExtension adds to g_calls, and installs hooks that answer the
// feature query from g_accounts. The callbacks are plain functions with no context argument, so
// this state is global and SetUp resets it for each test. Tests that want the feature set
// g_accounts before AccountManager::Init.
bool g_accounts;
std::vector<std::string> g_calls;

// Notes the account calls (the console's completions and the idle timer are other modules' names).
const char* FakeModule(const char* name, const char* parameter) {
    // The tests compare the whole of g_calls, so one stray call from another module would fail
    // them. The first name is matched as a prefix of 8 characters, the other two anywhere in the
    // name.
    if (strncmp(name, "Console_", 8) == 0 || strstr(name, "IdleTimer") || strstr(name, "Cursor")) return nullptr;
    // A null parameter is noted as empty text, which leaves the entry ending in a space.
    g_calls.push_back(std::string(name) + " " + (parameter ? parameter : ""));
    return strcmp(name, "GetPlayerOnlineName") == 0 ? "Ada" : nullptr;
}

// The whole list must equal this one name; a list with a second feature in it is refused.
bool Features(const char* list) { return g_accounts && strcmp(list, "ACCOUNT_MANAGEMENT") == 0; }
bool GamepadOnly(const char* name) { return strcmp(name, "GAMEPAD") == 0; }

// Lays the event out by hand: the pad in small.i, the kind as a pointer-sized value at offset 8
// and the primary flag in byte 16. In these tests kind 1 signs a user in and kind 0 signs one out.
vq_event_t UserEvent(int pad, intptr_t kind, bool primary) {
    vq_event_t e;
    memset(&e, 0, sizeof e);
    e.type = VQ_EVENT_USER;
    e.small.i = pad;
    VQ_EventSetPointer(&e, 8, (const void*)kind);
    ((uint8_t*)&e)[16] = primary ? 1 : 0;
    return e;
}

class AccountManagerTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        g_calls.clear();
        g_accounts = false;
        saved_ = vq;
        // Entries other than CallExtension stay null, so the manager can call no other function of
        // the table here.
        memset(&table_, 0, sizeof table_);
        table_.CallExtension = FakeModule;
        vq = &table_;
        vq_ui_game_hooks_t hooks = {};
        hooks.CheckFeatureList = Features;
        hooks.SupportsControlInterface = GamepadOnly;
        VQI_SetUIGameHooks(&hooks);
        VQI_ResetInputState();
        InitManager();
        ScreenManager::Data().ui_ready = true;
    }
    void TearDown() override {
        // Shut down first, while vq and the hooks still lead to the fakes. vq must be put back
        // before the fixture goes, since table_ is a member of it.
        AccountManager::Shutdown();
        VQI_SetUIGameHooks(nullptr);
        VQI_ResetInputState();
        vq = saved_;
        ScreenTest::TearDown();
    }
    vq_api_t table_;
    vq_api_t* saved_ = nullptr;
};

TEST_F(AccountManagerTest, WithoutTheFeatureNothingIsSentAndEveryEventPasses) {
    AccountManager::Init();
    vq_event_t in = UserEvent(0, 1, true);
    EXPECT_FALSE(AccountManager::HandleEvent(&in));
    vq_event_t release = KeyEvent(VQ_EVENT_KEY_UP, 826);
    EXPECT_FALSE(AccountManager::HandleEvent(&release));
    AccountManager::PairGamepad(0);
    AccountManager::UpdateRichPresence("Level 1");
    AccountManager::LogOutPrimaryUser();
    AccountManager::Update(1);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_FALSE(ScreenManager::Data().input_blocked);
    EXPECT_EQ(ScreenManager::Data().loading_indicator_requests, 0);
}

TEST_F(AccountManagerTest, ALostPrimaryControllerBlocksInputUntilItsAIsReleased) {
    g_accounts = true;
    AccountManager::Init();
    AccountManager::PairGamepad(1);
    EXPECT_EQ(ScreenManager::Data().loading_indicator_requests, 1);
    vq_event_t in = UserEvent(1, 1, true);
    EXPECT_FALSE(AccountManager::HandleEvent(&in));
    EXPECT_EQ(ScreenManager::Data().loading_indicator_requests, 0);
    EXPECT_EQ(AccountManager::Data().primary_gamepad, 1);
    EXPECT_STREQ(AccountManager::Data().welcome_prompt->text.Get(), "Welcome Ada");
    // The order counts too: the pairing request goes out first, and the presence and name calls
    // follow once the sign-in event arrives.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Accounts PairGamepad,1", "UpdateRichPresence 0,Default",
                                                 "GetPlayerOnlineName 1"}));
    VQ_SetKeyState(864, 1);  // pad 1 present
    AccountManager::Update(0.1f);
    EXPECT_FALSE(ScreenManager::Data().input_blocked);
    // Update runs once with the pad present and once with it gone, so the manager sees the change
    // from 1 to 0.
    VQ_SetKeyState(864, 0);  // pulled
    AccountManager::Update(0.1f);
    EXPECT_TRUE(ScreenManager::Data().input_blocked);
    // 826 is the A button of pad 0 and 890, 64 higher, that of pad 1. Only the primary pad's
    // release may lift the block.
    vq_event_t pad0 = KeyEvent(VQ_EVENT_KEY_UP, 826);
    EXPECT_FALSE(AccountManager::HandleEvent(&pad0));
    EXPECT_TRUE(ScreenManager::Data().input_blocked);
    vq_event_t press = KeyEvent(VQ_EVENT_KEY_UP, 890);
    press.type = VQ_EVENT_KEY_DOWN;
    EXPECT_FALSE(AccountManager::HandleEvent(&press));
    vq_event_t release = KeyEvent(VQ_EVENT_KEY_UP, 890);
    EXPECT_TRUE(AccountManager::HandleEvent(&release));  // consumed: the screens never see it
    EXPECT_FALSE(ScreenManager::Data().input_blocked);
    EXPECT_TRUE(AccountManager::Data().controller_ok);
}

TEST_F(AccountManagerTest, PresenceIsSentOncePerTextAndSignOutsWaitForAQuietStack) {
    g_accounts = true;
    AccountManager::Init();
    AccountManager::UpdateRichPresence("Level 1");
    AccountManager::UpdateRichPresence("Level 1");
    // One entry after two equal requests: the repeated text was not sent.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"UpdateRichPresence 0,Level 1"}));
    vq_event_t in = UserEvent(0, 1, true);
    AccountManager::HandleEvent(&in);
    AccountManager::LogOutPrimaryUser();
    EXPECT_EQ(g_calls.back(), "Accounts UnpairGamepad,0");
    RecordingScreen* s = Make("Busy");
    ASSERT_TRUE(Screen::Preload(s));
    ScreenManager::PushScreen(s, 0);  // entering: a transition runs
    vq_event_t out = UserEvent(0, 0, true);
    AccountManager::HandleEvent(&out);
    EXPECT_STREQ(AccountManager::Data().welcome_prompt->text.Get(), "You have signed out");
    // The text has changed already, but the sign-out stays pending while the pushed screen is
    // still in transition.
    AccountManager::Update(0.01f);
    EXPECT_TRUE(AccountManager::Data().sign_out_pending);
    // At most 20 steps of 0.1, so a transition that never ends fails the check below instead of
    // hanging the test.
    for (int i = 0; i < 20 && s->trans < 1; ++i) ScreenManager::Update(0.1f);
    AccountManager::Update(0.01f);
    EXPECT_FALSE(AccountManager::Data().sign_out_pending);
}

}  // namespace
