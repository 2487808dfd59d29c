// The UI effects inside the screen framework: the effect library ScreenManager::Init starts, and
// the Lua functions that reach an emitter of the calling script's screen.
#include <string>

#include "ScreenTestSupport.h"
#include "script/LuaManager.h"
#include "ui/ScreenManager.h"
#include "ui/UISet.h"
#include "ui/components/UICompEmitter.h"
#include "ui/fx/UIFXLibrary.h"

namespace {

// Checks the emitter functions that layout scripts call, inside a real screen and manager.
// MakeEmitterScreen writes the effect and layout files, starts the manager and preloads the
// screen, in that order, then looks up the emitter. Run executes text in that screen's own Lua
// state, which is how a script's call finds its emitter. The screen must therefore be made before
// Run is used.
class EffectScreenTest : public ScreenTest {
protected:
    // A screen whose layout holds the emitter "E", preloaded.
    UICompEmitter* MakeEmitterScreen() {
        WriteData("fxs/one.lua", "PartBurstParm('num_parts', 1) PartBurstParm('age_to_die', 9, 9)");
        WriteData("ui/fx.lua", "CreateComp ('Emitter', 'E')\n");
        InitManager();
        screen_ = Make("FX", "ui/fx.lua");
        Screen::Preload(screen_);
        UIComp* c = screen_->ui_set ? screen_->ui_set->FindComp("E") : nullptr;
        // The kind is checked before the cast; a missing layout or another kind of component gives
        // null, which the tests assert on.
        return c && c->kind == UICOMP_EMITTER ? static_cast<UICompEmitter*>(c) : nullptr;
    }
    bool Run(const std::string& text) { return LuaManager::ExecLuaString(screen_->ui_set->lua_state, text.c_str()); }
    RecordingScreen* screen_ = nullptr;
};

TEST_F(EffectScreenTest, SpawnEmitterFXCachesTheEffectAndGrowsThePool) {
    UICompEmitter* e = MakeEmitterScreen();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->pool.capacity, 128);
    ASSERT_TRUE(Run("SpawnEmitterFX('E', 'fxs/one.lua', 10, 20, 0, 0)"));
    EXPECT_EQ(e->pool.capacity, 2048);
    EXPECT_EQ(e->pool.live_count, 1);
    EXPECT_EQ(CountLog("..caching particle burst 'fxs/one.lua'"), 1);
    // An emitter name that is not found is passed over without a script error, so the reset after
    // it still runs.
    ASSERT_TRUE(Run("SpawnEmitterFX('nobody', 'fxs/one.lua', 10, 20, 0, 0) ResetEmitter('E')"));
    EXPECT_EQ(e->pool.live_count, 0);
}

TEST_F(EffectScreenTest, PoolSizesFromScriptsAreClamped) {
    UICompEmitter* e = MakeEmitterScreen();
    ASSERT_NE(e, nullptr);
    struct Row {
        const char* size;
        int capacity;
    } rows[] = {{"1e12", 65536}, {"-5", 1}, {"0", 1}, {"300", 300}, {"0/0", 1}};
    for (const Row& r : rows) {
        ASSERT_TRUE(Run(std::string("SetEmitterParticlePoolSize('E', ") + r.size + ")"));
        EXPECT_EQ(e->pool.capacity, r.capacity) << r.size;
    }
}

TEST_F(EffectScreenTest, TheManagersInitStartsTheEffectLibraryOnce) {
    InitManager();
    WriteData("fxs/two.lua", "PartBurstParm('num_parts', 2)");
    UIParticleBurst* b = UIFXLibrary::CacheFX("fxs/two.lua");
    ASSERT_NE(b, nullptr);
    // The 2 can only come from the file, so the script really ran in the library's state.
    EXPECT_EQ(b->particle_count, 2) << "the library's state runs the parameter functions";
}

}  // namespace
