// The menus' backdrop on the shipped layout: shield hits until the arm falls, face hits with their
// voice lines, shield hits and flinches, the slide while the main menu is open, the maker's logo,
// the click coordinates, and the stage freed under the engine lock.
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "GameScreensTestSupport.h"
#include "audio/AudioManager.h"
#include "audio/vq_sound.h"
#include "core/Threading.h"
#include "core/vq_api.h"
#include "missions/KvornGame.h"
#include "screens/ScreenBackground.h"
#include "ui/Localization.h"
#include "ui/ScreenManager.h"
#include "ui/components/UIComp.h"

namespace {

// Tally of what the fake audio functions were asked to play: plain counts the FakePlay calls,
// delays holds the start delay of each FakePlayEx call in order.
struct Played {
    int plain = 0;
    std::vector<float> delays;
};
// The audio table takes plain function pointers, so the fakes reach the running test's tally
// through this global. They use it unchecked: sounds may be played only between SetUp, which sets
// it, and TearDown, which clears it.
Played* g_played = nullptr;
int32_t FakePlay(vq_sound_t*, float, float, float) {
    ++g_played->plain;
    return 1;
}
int32_t FakePlayEx(vq_sound_t*, bool, float, float, float, float delay) {
    g_played->delays.push_back(delay);
    return 2;
}
vq_sound_t g_sound = {};
// Every path yields the same sound, so loading needs no audio files and cannot fail.
vq_sound_t* FakeLoad(const char*) { return &g_sound; }
void FakeSlide(float, float) {}
void FakeMasterVolume(float) {}

// A file that cannot be opened gives an empty string here, not an error.
std::string ReadShipped(const std::string& path) {
    std::ifstream in(std::string(VQ_TEST_DATA_BASE) + "/" + path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Records whether the stage is freed while this thread holds the engine lock.
class LockWatchingServices : public FakeScreenServices {
public:
    // The depth is read from the calling thread's own context, so a lock held by some other thread
    // does not count. One entry is added per call, which also lets a test see how often the stage
    // was freed.
    void FreeStage() override { freed_under_lock.push_back(VQI_GetThreadContext()->engineLockDepth > 0); }
    std::vector<bool> freed_under_lock;
};

class BackgroundTest : public GameScreensTest {
protected:
    // The order matters: the service table, the fake sounds and the scripts have to be in place
    // before Preload loads the screen from them.
    void SetUp() override {
        GameScreensTest::SetUp();
        WriteData("ui/background.lua", ReadShipped("ui/background.lua"));
        WriteData("ui/background-events.lua", ReadShipped("ui/background-events.lua"));
        // The screens' tests run without the engine's service table: one of the test's own carries
        // the fake audio.
        saved_table_ = vq;
        // Starting from an empty table leaves null every service that the lines below do not fill
        // in.
        table_ = vq_api_t{};
        vq = &table_;
        audio_ = vq_audio_api_t{};
        audio_.PlaySound = FakePlay;
        audio_.PlaySoundEx = FakePlayEx;
        audio_.LoadSound = FakeLoad;
        audio_.SlideMusicVolume = FakeSlide;
        audio_.SetMasterVolume = FakeMasterVolume;
        vq->audio = &audio_;
        g_played = &played_;
        AudioManager::ResetForTests();
        saved_voices_ = KvornGame::Get().citizen_stop_sounds;
        KvornGame::Get().citizen_stop_sounds = {&g_sound, &g_sound};
        ASSERT_TRUE(LocalizationManager::Init("auto"));
        ScreenManager::Init(1280, 720);
        bg_.reset(new ScreenBackground());
        ASSERT_TRUE(Screen::Preload(bg_.get()));
    }
    // The screen manager goes first because tests push the raw pointer of bg_ on it. The service
    // table is put back only after the screen is destroyed.
    void TearDown() override {
        ScreenManager::Shutdown();
        bg_.reset();
        KvornGame::Get().citizen_stop_sounds = saved_voices_;
        vq = saved_table_;
        g_played = nullptr;
        GameScreensTest::TearDown();
    }
    void Message(const char* key, const char* value = "", int times = 1) {
        for (int i = 0; i < times; ++i) bg_->OnScreenMessage(nullptr, key, value);
    }
    UIComp* Comp(const char* name) {
        UIComp* c = bg_->GetComp(name);
        EXPECT_NE(c, nullptr) << name;
        return c;
    }

    std::unique_ptr<ScreenBackground> bg_;
    vq_audio_api_t audio_{};
    vq_api_t table_{};
    vq_api_t* saved_table_ = nullptr;
    Played played_;
    std::vector<vq_sound_t*> saved_voices_;
};

// The thirteenth hit starts the fall, and ten steps of 0.1 s bring arm_drop to 1.0. The pivot's
// height offset grows with the square of the drop: 3.375 at 1.0, then 3.375 * 1.1 * 1.1 = 4.084 at
// 1.1. The five late hits add neither to the count nor to the sounds.
TEST_F(BackgroundTest, TheThirteenthShieldHitDropsTheArmAndLaterHitsDoNothing) {
    Message("ClickArm", "", 12);
    bg_->Animate(0, 0.1f);
    EXPECT_TRUE(bg_->ArmAttached());
    Message("ClickArm");
    EXPECT_EQ(bg_->arm_hits, 13);
    for (int i = 0; i < 10; ++i) bg_->Animate(0, 0.1f);  // the shake is over after 0.5 s
    ASSERT_NEAR(bg_->arm_drop, 1.0f, 1e-4f);
    UIComp* pivot = Comp("marker_cyber_arm_pivot");
    EXPECT_NEAR(pivot->position_offset[1], 3.375f, 1e-3f);
    EXPECT_NEAR(pivot->angle_offset[2], 0.051f + 0.051f - 1.0f, 1e-3f);
    bg_->Animate(0, 0.1f);
    EXPECT_NEAR(pivot->position_offset[1], 3.375f * 1.1f * 1.1f, 1e-3f);
    Message("ClickArm", "", 5);
    EXPECT_EQ(bg_->arm_hits, 13) << "the arm has fallen";
    EXPECT_EQ(played_.plain, 13);
}

// The third face hit brings a voice line, delayed by 0.4 s, and lowers the suppression factor to
// 0.6. In the rows, every seventh face hit from the fourteenth on adds a shield hit: 49 hits give
// 14, 21, 28, 35, 42 and 49, so six. Every twenty-fifth brings a flinch.
TEST_F(BackgroundTest, FaceHitsBringVoicesShieldHitsAndFlinches) {
    Message("ClickFace", "", 2);
    EXPECT_TRUE(played_.delays.empty());
    Message("ClickFace");
    ASSERT_EQ(played_.delays.size(), 1u);
    EXPECT_NEAR(played_.delays[0], 0.4f, 1e-6f);
    EXPECT_TRUE(AudioManager::IsSuppressionActive());
    EXPECT_NEAR(AudioManager::GetSuppressionFactor(), 0.6f, 1e-6f);
    struct Row {
        int hits;
        int arm_hits;
        bool flinch;
    } rows[] = {{7, 0, false}, {13, 0, false}, {14, 1, false}, {21, 2, false}, {24, 2, false},
                {25, 2, true}, {49, 6, false}, {50, 6, true},  {74, 9, false}, {75, 9, true}};
    // The hits run on from row to row, starting at the three above. Clearing flinch first means
    // that only hits added for this row can raise it, so 49 shows none although 25 did.
    for (const Row& row : rows) {
        bg_->flinch = 0.0f;
        while (bg_->face_hits < row.hits) Message("ClickFace");
        EXPECT_EQ(bg_->arm_hits, row.arm_hits) << row.hits;
        EXPECT_EQ(bg_->flinch > 0.0f, row.flinch) << row.hits;
    }
}

TEST_F(BackgroundTest, TheHeroSlidesAsideWhileTheMainMenuIsOpenAndTheMakersLogoFades) {
    Screen* loading = MakeTemplateScreen("Loading");
    ScreenManager::PushScreen(bg_.get(), 0);
    ScreenManager::PushScreen(loading, 0);
    ScreenManager::Update(0.01f);
    bg_->Animate(0, 0.1f);
    EXPECT_FALSE(Comp("Logo_Ostrel")->fading) << "the maker's logo shows under the loading screen";
    Screen* menu = MakeTemplateScreen("MainMenu");
    ScreenManager::PushScreen(menu, 0);
    ScreenManager::Update(0.01f);
    bg_->Animate(0, 0.02f);
    EXPECT_TRUE(Comp("Logo_Ostrel")->fading);
    // These steps add 3 s, more than the blend needs, so it must stop at 2.0 and the offsets must
    // rest at their end values.
    for (int i = 0; i < 30; ++i) bg_->Animate(1000 * i, 0.1f);
    EXPECT_NEAR(bg_->menu_blend, 2.0f, 1e-6f);
    EXPECT_NEAR(Comp("KvornGroup")->position_offset[0], -0.18f, 1e-5f);
    EXPECT_NEAR(Comp("bg")->position_offset[0], 0.01f, 1e-5f);
}

// A number ends at the first character that is not a digit, and the second is read after the
// comma: "1e99,3" gives 1 and 3. A value too large for an int gives 0 without spoiling its
// neighbour. Starting from -1 proves that both outputs are written even for null.
TEST_F(BackgroundTest, ClickCoordinatesReadAsTwoIntegersOrZero) {
    const struct {
        const char* text;
        int x, y;
    } rows[] = {
        {"640,360", 640, 360}, {"abc", 0, 0},          {"x", 0, 0}, {"1e99,3", 1, 3}, {"", 0, 0}, {nullptr, 0, 0},
        {"7", 7, 0},           {"99999999999,5", 0, 5}};
    for (const auto& row : rows) {
        int x = -1, y = -1;
        ScreenBackground::ParsePoint(row.text, &x, &y);
        EXPECT_EQ(x, row.x) << (row.text ? row.text : "null");
        EXPECT_EQ(y, row.y) << (row.text ? row.text : "null");
    }
    // Far longer than any sensible coordinate: the first number overflows to 0, and the 4 behind
    // it must still be found.
    std::string long_text(600, '9');
    int x = -1, y = -1;
    ScreenBackground::ParsePoint((long_text + ",4").c_str(), &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 4);
    Message("Click", "abc");
    Message("Click", long_text.c_str());
    EXPECT_EQ(bg_->face_hits + bg_->arm_hits, 0);
}

// The loading thread may fill the stage while the backdrop is entered: the stage is freed under
// the engine lock. (The main thread holds it for the whole frame; entered from another thread
// the screen must take it itself.)
TEST_F(BackgroundTest, EnteringFreesTheStageUnderTheEngineLock) {
    LockWatchingServices watching;
    GameScreens::SetServices(&watching);
    bg_->menu_blend = 1.5f;
    std::thread entering([this]() { bg_->OnEnter(); });
    // The join has to come before the services are swapped back and the record is read, since the
    // other thread uses both.
    entering.join();
    GameScreens::SetServices(&services_);
    // Exactly one entry, and it is true: the stage is freed once, with the lock held by the
    // entering thread.
    EXPECT_EQ(watching.freed_under_lock, std::vector<bool>{true});
    EXPECT_EQ(bg_->menu_blend, 0.0f);
}

}  // namespace
