/*
 * Calls the functions that the engine and game groups register for scripts, and compares both the
 * values a script gets back and the calls that arrive at the fake engine. Setup puts the manager,
 * the game defaults and the audio manager back to their starting state, then lets Init build the
 * main state used by the tests. Lua text goes in through Run or Eval; the fake keeps graphics and
 * sound calls as lines of text, extension calls and opened paths in lists of their own. Several
 * tests clear a list first, so that an earlier call cannot satisfy or spoil a later check.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <lua5.1/lua.hpp>

#include "LuaTestSupport.h"
#include "audio/AudioManager.h"
#include "script/LuaManager.h"
#include "script/LuaScriptInterface.h"

using namespace luatest;

namespace {

class LuaInterfaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake = &InstallFakeEngine();
        LuaManager::ResetForTests();
        VQS_ResetLuaGameDefaults();
        AudioManager::ResetForTests();
        // Comes after the resets, so the main state is built on clean defaults; L is valid from
        // here until the reset in TearDown.
        LuaManager::Init();
        L = LuaManager::GetMainState();
        LogMark();
    }
    void TearDown() override { LuaManager::ResetForTests(); }
    // True means that the text compiled. A runtime error still gives true, so tests that must
    // exclude one check the log or the effect.
    bool Run(const char* text) { return LuaManager::ExecLuaString(L, text); }
    FakeEngine* fake = nullptr;
    // Owned by the manager, so tests do not close it.
    lua_State* L = nullptr;
};

// The order matters: entry i is compared with the function registered at index i. A new engine
// function needs its place here and a new total in the registry test.
const char* const kEngineNames[] = {"VQ_LoadBitmap",
                                    "VQ_GetBitmap",
                                    "VQ_GetBitmapWidth",
                                    "VQ_GetBitmapHeight",
                                    "VQ_IsBitmapReady",
                                    "VQ_GetFont",
                                    "VQ_GetFontHeight",
                                    "VQ_ClearScreen",
                                    "VQ_DrawBitmapRS",
                                    "VQ_DrawBitmapMirroredRS",
                                    "VQ_DrawBitmapS",
                                    "VQ_DrawBitmap",
                                    "VQ_DrawSubBitmap",
                                    "VQ_DrawSubBitmapS",
                                    "VQ_DrawBitmapAligned",
                                    "VQ_DrawRect",
                                    "VQ_DrawLine",
                                    "VQ_DrawText",
                                    "VQ_SetPixelFilter",
                                    "VQ_SetColor",
                                    "VQ_SetAlpha",
                                    "VQ_SetBlend",
                                    "VQ_SetTextAlign",
                                    "VQ_SetTextboxWidth",
                                    "VQ_SetTextTransform",
                                    "VQ_GetTimeSecondsElapsedSinceEpoch",
                                    "GetOverscan",
                                    "SetOverscan",
                                    "VQ_PushScissorRectangle",
                                    "VQ_PopScissorRectangle",
                                    "VQ_SetBitmapFrame",
                                    "VQ_GetNumBitmapFrames",
                                    "VQ_GetTextWidth",
                                    "VQ_GetTextHeight",
                                    "VQ_GetKeyState",
                                    "VQ_GetKeyStateFloat",
                                    "VQ_SetKeyState",
                                    "VQ_SetKeyStateFloat",
                                    "VQ_SlideMusicVolume",
                                    "VQ_GetSound",
                                    "VQ_PlaySound",
                                    "VQ_LoadSound",
                                    "VQ_ReleaseSound",
                                    "VQ_SetChannelFrequency",
                                    "VQ_SetChannelLooping",
                                    "VQ_SetChannelPaused",
                                    "VQ_StopChannel",
                                    "VQ_SlideChannelVolume",
                                    "VQ_IsChannelAlive",
                                    "VQ_SetSoundParm",
                                    "VQ_CallExtension",
                                    "VQ_GetTime",
                                    "VQ_Popup",
                                    "VQ_CreateBitmap",
                                    "VQ_RefreshBitmap",
                                    "VQ_ReleaseBitmap",
                                    "VQ_PushTransformTranslation",
                                    "VQ_PushTransformRotation",
                                    "VQ_PushTransformScale",
                                    "VQ_PopTransform",
                                    "VQ_SetBitmapCacheMode",
                                    "VQ_FileExists"};
// Continues the numbering after the engine group, so entry 0 here is index 62 in the registry.
const char* const kGameNames[] = {"GetVersionString",
                                  "VelqoShutdown",
                                  "SetMusicVolume",
                                  "SetSoundVolume",
                                  "GetMusicVolume",
                                  "GetSoundVolume",
                                  "SetScreenWindowed",
                                  "IsScreenWindowed",
                                  "CacheSound",
                                  "PlaySound",
                                  "PlaySoundDelayed",
                                  "PlaySoundWithMusicVolume",
                                  "SwitchMusic",
                                  "SuppressMusicForDuration",
                                  "SlideMusicVolume",
                                  "SetMusicLooping",
                                  "StopMusic",
                                  "GetCurrentMusicAsString",
                                  "CacheFX",
                                  "SpawnFX",
                                  "StringGetNumberOfTokens",
                                  "StringGetToken",
                                  "DM_SetValue",
                                  "DM_SaveDatabase",
                                  "DM_GetValue",
                                  "DM_GetArraySize",
                                  "DM_GetArrayId",
                                  "DM_GetNumberOfArrays",
                                  "DM_GetNodeIndexById",
                                  "LuaInclude",
                                  "Localize",
                                  "LocalizeComment",
                                  "LocalizeNewLine",
                                  "LocalizeMapped",
                                  "LocalizeNumber",
                                  "LocalizeTime",
                                  "GetFormattedTime",
                                  "ChangeLanguage",
                                  "ReloadFxs",
                                  "IsDeveloperModeActive",
                                  "Print"};

TEST_F(LuaInterfaceTest, RegistryHoldsTheEngineThenTheGameGroupInOrder) {
    // These sizes are asserted first because the loops below use 62 and 41 as fixed bounds; 62 +
    // 41 gives the 103 registered functions.
    ASSERT_EQ(sizeof(kEngineNames) / sizeof(kEngineNames[0]), 62u);
    ASSERT_EQ(sizeof(kGameNames) / sizeof(kGameNames[0]), 41u);
    ASSERT_EQ(LuaManager::GetNumberOfFunctions(), 103);
    for (int i = 0; i < 62; ++i) EXPECT_STREQ(LuaManager::GetFunctionName(i), kEngineNames[i]) << i;
    for (int i = 0; i < 41; ++i) EXPECT_STREQ(LuaManager::GetFunctionName(62 + i), kGameNames[i]) << i;
    // The registry holding a name is not enough; the main state must also have a function under
    // it.
    for (const char* name : kGameNames) EXPECT_TRUE(LuaManager::HasFunction(L, name)) << name;
}

// A trailing separator ends in an empty token, so 'a,b,' counts 3 and token 1 of 'a,' is "", while
// an index past the end gives nil. A separator of several characters is matched as a whole, and an
// empty or nil one yields no tokens. A token of 1022 characters is returned, but one of 1023 gives
// nil rather than a shortened text. An index of 1e300 also gives nil instead of wrapping round to
// a valid one.
TEST_F(LuaInterfaceTest, Tokens) {
    struct Case {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"StringGetNumberOfTokens('a,b', ',')", "2"},
        {"StringGetNumberOfTokens('a,b,', ',')", "3"},
        {"StringGetNumberOfTokens('', ',')", "0"},
        {"StringGetNumberOfTokens(nil, ',')", "0"},
        {"StringGetNumberOfTokens('a::b::c', '::')", "3"},
        {"StringGetNumberOfTokens('a,b', '')", "0"},
        {"StringGetToken('a,b', ',', 0)", "a"},
        {"StringGetToken('a,b', ',', 1)", "b"},
        {"StringGetToken('a,b', ',', 2)", "nil"},
        {"StringGetToken('a,', ',', 1)", ""},
        {"StringGetToken('a,b', '', 0)", "nil"},
        {"StringGetToken('a,b', nil, 0)", "nil"},
        {"StringGetToken(string.rep('x', 1023), ',', 0)", "nil"},
        {"#StringGetToken(string.rep('x', 1022), ',', 0)", "1022"},
        {"StringGetToken('a,b', ',', 1e300)", "nil"},
    };
    for (const Case& c : cases) EXPECT_EQ(Eval(L, c.expression), c.expected) << c.expression;
}

// The input is in milliseconds: 61000 is 61 seconds, hence 00:01:01. 'MM:SS' leaves out the hours
// just while they are zero, so 3661000 still prints 01:01:01. A value of 1e300 is held at
// 2147483647 ms, that is 2147483 seconds, or 596 hours, 31 minutes and 23 seconds.
TEST_F(LuaInterfaceTest, FormattedTime) {
    struct Case {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"GetFormattedTime(61000)", "00:01:01"},
        {"GetFormattedTime(61000, 'MM:SS')", "01:01"},
        {"GetFormattedTime(3661000, 'MM:SS')", "01:01:01"},
        {"GetFormattedTime(3661000)", "01:01:01"},
        {"GetFormattedTime(0, 'MM:SS')", "00:00"},
        {"GetFormattedTime(1e300, 'MM:SS')", "596:31:23"},
    };
    for (const Case& c : cases) EXPECT_EQ(Eval(L, c.expression), c.expected) << c.expression;
}

TEST_F(LuaInterfaceTest, ExtensionCallsAreLimitedToTheAllowList) {
    EXPECT_EQ(Eval(L, "VQ_CallExtension('GetLanguage')"), "en");
    // The fake writes name and parameter with a bar between them; a missing parameter arrives as
    // empty text.
    EXPECT_EQ(fake->extension_calls.back(), "GetLanguage|");
    // Both calls that follow must be turned down before they reach the engine, so the number of
    // recorded calls has to stay the same.
    size_t before = fake->extension_calls.size();
    // A parameter of 1023 characters is refused outright rather than cut; 1022, tried below, still
    // passes.
    EXPECT_EQ(Eval(L, "VQ_CallExtension('GetLanguage', string.rep('p', 1023))"), "nil");
    EXPECT_EQ(Eval(L, "VQ_CallExtension('OpenURL', 'http://example.invalid/')"), "nil");
    EXPECT_EQ(fake->extension_calls.size(), before);
    EXPECT_TRUE(LogContains("VQ_CallExtension: 'OpenURL' is not available to scripts."));
    EXPECT_EQ(Eval(L, "VQ_CallExtension('GetLanguage', string.rep('p', 1022))"), "en");
    EXPECT_EQ(Eval(L, "GetOverscan()"), "1.5");
    Run("SetOverscan(0.5)");
    // The script's name and the engine's name differ: SetOverscan is passed on as the extension
    // SetOverlayZoom.
    EXPECT_EQ(fake->extension_calls.back(), "SetOverlayZoom|0.5");
}

TEST_F(LuaInterfaceTest, BitmapFunctions) {
    // An unknown cache mode is logged but does not stop the load, which goes on with mode 4, the
    // same as when no mode is given.
    EXPECT_EQ(Eval(L, "VQ_LoadBitmap('pic', 'X')"), "pic");
    EXPECT_TRUE(LogContains("Unsupported cache mode in lua VQ_LoadBitmap (pic, X)"));
    EXPECT_EQ(fake->Last("LoadBitmap"), "LoadBitmap pic 4");
    Run("VQ_LoadBitmap('pic', 'NOTHING')");
    EXPECT_EQ(fake->Last("LoadBitmap"), "LoadBitmap pic 0");
    Run("VQ_LoadBitmap('pic')");
    EXPECT_EQ(fake->Last("LoadBitmap"), "LoadBitmap pic 4");
    EXPECT_EQ(Eval(L, "VQ_GetBitmapWidth('pic')"), "8");
    EXPECT_EQ(Eval(L, "VQ_IsBitmapReady('pic')"), "true");
    // An unknown bitmap gives nil, not false, though both count as false in a script's condition.
    EXPECT_EQ(Eval(L, "VQ_IsBitmapReady('never')"), "nil");
    Run("VQ_ReleaseBitmap('never-loaded')");
    EXPECT_TRUE(LogContains("Lua VQ_ReleaseBitmap ('never-loaded') - bitmap isn't loaded at all."));
    // The release is dropped after the warning, so the engine is not asked to free something it
    // does not hold.
    EXPECT_FALSE(fake->Called("ReleaseBitmap never-loaded"));
    Run("VQ_DrawBitmapAligned('pic', 100, 100, 'BOTTOM RIGHT')");
    // The space after the name keeps lines that begin with DrawBitmapRS from matching. The picture
    // is 8 by 8, so BOTTOM RIGHT moves the corner by the full size, 100 - 8 = 92.
    EXPECT_EQ(fake->Last("DrawBitmap "), "DrawBitmap pic 92 92");
    Run("VQ_DrawBitmapAligned('pic', 100, 100, 'CENTER')");
    // Centring takes off half the size on both axes, 100 - 4 = 96; HCENTER below does so for x and
    // leaves y at 100.
    EXPECT_EQ(fake->Last("DrawBitmap "), "DrawBitmap pic 96 96");
    Run("VQ_DrawBitmapAligned('pic', 100, 100, 'HCENTER')");
    EXPECT_EQ(fake->Last("DrawBitmap "), "DrawBitmap pic 96 100");
    Run("VQ_DrawBitmapMirroredRS('pic', 1, 2, 0, 1)");
    // Mirroring shows up as the horizontal texture range running from 1 to 0. The width read
    // afterwards must still be 8, and the normal draw that follows must be back at 0 to 1, so the
    // flip does not stick to the bitmap.
    EXPECT_EQ(fake->Last("DrawBitmapRS"), "DrawBitmapRS pic 1 2 0 1 u 1 0");
    EXPECT_EQ(Eval(L, "VQ_GetBitmapWidth('pic')"), "8");
    Run("VQ_DrawBitmapRS('pic', 1, 2, 0, 1)");
    EXPECT_EQ(fake->Last("DrawBitmapRS"), "DrawBitmapRS pic 1 2 0 1 u 0 1");
    Run("VQ_SetPixelFilter('point')");
    EXPECT_EQ(fake->Last("SetPixelFilter"), "SetPixelFilter 1");
    Run("VQ_SetPixelFilter()");
    // Without an argument the filter is set to 2, so the call also serves to undo 'point'.
    EXPECT_EQ(fake->Last("SetPixelFilter"), "SetPixelFilter 2");
    Run("VQ_SetBitmapCacheMode('pic', 'sw_data')");
    EXPECT_EQ(fake->Last("SetBitmapCacheMode"), "SetBitmapCacheMode pic 2");
}

TEST_F(LuaInterfaceTest, DeveloperModeChecksBitmapsBeforeDrawing) {
    // A size of 0 makes the bitmap known but without any area, which is what the check looks for.
    fake->loaded_bitmaps["flat"] = 0;
    Run("VQ_DrawBitmap('flat', 1, 2)");
    // Outside developer mode the same draw goes through without a message.
    EXPECT_FALSE(LogContains("invalid dimensions"));
    fake->developer_mode = true;
    Run("VQ_DrawBitmap('flat', 1, 2) VQ_DrawBitmapS('!reserved', 0, 0, 1)");
    EXPECT_TRUE(LogContains("In VQ_DrawBitmap: Bitmap 'flat' invalid dimensions 0x0."));
    // A name starting with an exclamation mark is not reported, even in developer mode.
    EXPECT_FALSE(LogContains("'!reserved'"));
    // The check just warns; the draw call still reaches the engine.
    EXPECT_EQ(fake->Last("DrawBitmap "), "DrawBitmap flat 1 2");
}

TEST_F(LuaInterfaceTest, CreateBitmapRefusesSizesOutsideTheImageLimits) {
    EXPECT_EQ(Eval(L, "VQ_CreateBitmap('rt_MIPMAP', 64, 32, 'render_target')"), "true");
    EXPECT_EQ(fake->Last("CreateBitmap"), "CreateBitmap rt_MIPMAP 64x32 mips 0 rt 1");
    // Zero and 16385 lie just outside the accepted range. The two huge values show that the number
    // is limited before it becomes an integer, since a careless conversion could produce an
    // acceptable size.
    for (const char* bad : {"VQ_CreateBitmap('a', 0, 5)", "VQ_CreateBitmap('a', 16385, 5)",
                            "VQ_CreateBitmap('a', 5, 1e300)", "VQ_CreateBitmap('a', -1e300, 5)"}) {
        // Removes the successful creation above and that of a previous round, so a recorded
        // CreateBitmap can come just from the case at hand.
        fake->calls.clear();
        EXPECT_EQ(Eval(L, bad), "false") << bad;
        EXPECT_FALSE(fake->Called("CreateBitmap")) << bad;
    }
}

TEST_F(LuaInterfaceTest, DrawingReachesTheGraphicsService) {
    Run("VQ_SetColor(1, 0, 0) VQ_DrawRect(20, 30, 10, 10) VQ_DrawLine(1, 2, 3, 4)");
    EXPECT_EQ(fake->Last("SetColor"), "SetColor 1 0 0");
    EXPECT_EQ(fake->Last("DrawRect"), "DrawRect 20 30 10 10");
    EXPECT_EQ(fake->Last("DrawLine"), "DrawLine 1 2 3 4");
    EXPECT_EQ(Eval(L, "VQ_DrawText('font', 1, 2, '%s%n')"), "7");
    // The text arrives unchanged, so percent signs in a script's text are drawn and not read as
    // format instructions.
    EXPECT_EQ(fake->Last("DrawText"), "DrawText %s%n");
    EXPECT_EQ(Eval(L, "VQ_GetTextWidth('font', 'abc')"), "42");
    Run("VQ_PushTransformTranslation(5, 6, 7) VQ_PushTransformScale(2, 3) VQ_PopTransform()");
    // Two pushes were made, and the newest is the scale: 2 and 3 on the diagonal, with zeros
    // elsewhere.
    EXPECT_EQ(fake->Last("PushWorldTransform"), "PushWorldTransform 2 0 0 3 0");
    Run("VQ_SetTextAlign('VCENTER RIGHT')");
    // Several words in one text are combined into a single value, here 5.
    EXPECT_EQ(fake->Last("SetTextAlign"), "SetTextAlign 5");
    Run("VQ_PushScissorRectangle(1e300, 2, 3, 4)");
    // A coordinate too large for an int is held at the largest one, 2147483647, while the others
    // pass unchanged.
    EXPECT_EQ(fake->Last("PushScissorRectangle"), "PushScissorRectangle 2147483647 2 3 4");
    // Missing arguments read as 0 and nil; nothing raises.
    EXPECT_TRUE(Run("VQ_DrawRect() VQ_SetColor() VQ_DrawBitmap() VQ_DrawText() VQ_GetKeyState()"));
    // This is the check that shows nothing was raised, because Run gives true for a script that
    // fails while running.
    EXPECT_FALSE(LogContains("error running string"));
}

// Blend-mode names are read as everywhere else in the engine: exact names only; any other text
// (lower case, "NULL") is reported and draws NORMAL.
TEST_F(LuaInterfaceTest, SetBlendTakesExactBlendModeNames) {
    struct Case {
        const char* name;
        const char* call;
        bool reported;
    };
    const Case cases[] = {
        {"ADDITIVE", "SetBlend 2", false}, {"MIX_ADD", "SetBlend 8", false}, {"NORMAL", "SetBlend 1", false},
        {"additive", "SetBlend 1", true},  {"NULL", "SetBlend 1", true},     {"", "SetBlend 1", true},
    };
    for (const Case& k : cases) {
        // Set anew for each case, so a report from the case before is not counted for this one.
        LogMark();
        // The joined string is a temporary that lives until the end of this statement, long enough
        // for Run to use its characters.
        Run((std::string("VQ_SetBlend('") + k.name + "')").c_str());
        EXPECT_EQ(fake->Last("SetBlend"), k.call) << k.name;
        EXPECT_EQ(LogContains("unknown blend mode"), k.reported) << k.name;
    }
}

TEST_F(LuaInterfaceTest, NetworkPathsAreRefused) {
    // Setup may already have made calls of its own; the list must be empty for the negative checks
    // below to mean anything.
    fake->calls.clear();
    // All six calls share one script, so the later ones run just if the earlier refusals return
    // normally instead of raising an error. The upper-case scheme checks that letter case does not
    // get a path past the refusal.
    Run("VQ_GetBitmap('http://127.0.0.1/a.png') VQ_GetFont('HTTPS://x/f') VQ_PlaySound('ftp://x/s') "
        "LuaInclude('http://127.0.0.1:1/x.lua') DM_GetValue('http://h/db.xml', 0, 0, 'a') VQ_FileExists('http://h/f')");
    for (const char* path : {"http://127.0.0.1/a.png", "HTTPS://x/f", "ftp://x/s", "http://127.0.0.1:1/x.lua",
                             "http://h/db.xml", "http://h/f"}) {
        EXPECT_TRUE(LogContains(std::string("Script path '") + path + "' refused.")) << path;
    }
    EXPECT_FALSE(fake->Called("GetBitmap"));
    EXPECT_FALSE(fake->Called("GetFont"));
    // Neither a graphics lookup nor a file access took place, so the refusal comes before both.
    EXPECT_TRUE(fake->opened_paths.empty());
}

TEST_F(LuaInterfaceTest, SoundFunctionsScaleByTheAudioManager) {
    EXPECT_EQ(Eval(L, "PlaySound('boom', 2)"), "5");
    // The script's volume is capped at 1 and then multiplied by the sound volume of 0.75: 2 gives
    // 0.75, and 0.5 in the next call gives 0.375.
    EXPECT_EQ(fake->Last("PlaySound"), "PlaySound boom 0.75 0 1");
    Run("VQ_PlaySound('boom', 0.5, -1, 1.25)");
    EXPECT_EQ(fake->Last("PlaySound"), "PlaySound boom 0.375 -1 1.25");
    Run("PlaySoundDelayed('boom', 2, 0.5, 0.25, 1.5)");
    // The delay is the script's second argument but comes last in the engine's call, after volume,
    // pan and frequency factor.
    EXPECT_EQ(fake->Last("PlaySoundEx"), "PlaySoundEx boom 0 0.375 0.25 1.5 2");
    Run("SetMusicVolume(2)");
    // The volume is held between 0 and 1: 2 reads back as 1 here, and -3 reads back as 0 further
    // down.
    EXPECT_EQ(Eval(L, "GetMusicVolume()"), "1");
    fake->calls.clear();
    Run("SetMusicVolume(1 - 1e-7)");
    // The new value differs from the current 1 by a ten-millionth, which counts as no change, so
    // no slide is started.
    EXPECT_FALSE(fake->Called("SlideMusicVolume"));
    Run("SetSoundVolume(-3)");
    EXPECT_EQ(Eval(L, "GetSoundVolume()"), "0");
    Run("VQ_SlideMusicVolume(0.5, 2)");
    EXPECT_EQ(fake->Last("SlideMusicVolume"), "SlideMusicVolume 0.5 2");
    Run("SwitchMusic('theme', 1, 2)");
    EXPECT_TRUE(LogContains("Switching music to 'theme'..."));
    // The second argument goes to stopping the old track, and the call that starts the new one
    // receives both numbers.
    EXPECT_EQ(fake->Last("StopMusic"), "StopMusic 1");
    EXPECT_EQ(fake->Last("PlayMusic"), "PlayMusic theme 1 2");
    EXPECT_EQ(Eval(L, "GetCurrentMusicAsString()"), "theme");
    EXPECT_EQ(Eval(L, "VQ_IsChannelAlive(5)"), "true");
    Run("SpawnFX(1)");
    // The function stays registered so that old scripts get this message rather than an error
    // about calling nil.
    EXPECT_TRUE(LogContains("Lua command SpawnFX is removed for scaling issues. Use SpawnEmitterFX instead."));
}

TEST_F(LuaInterfaceTest, GameDefaultsUntilTheirSubsystemsExist) {
    EXPECT_EQ(Eval(L, "Localize('HELLO')"), "HELLO");
    EXPECT_EQ(Eval(L, "Localize('HELLO')"), "HELLO");
    // Two calls give one message: the notice appears the first time, and the text comes back
    // unchanged both times.
    EXPECT_EQ(LogCount("Lua Localize: not available yet"), 1);
    EXPECT_EQ(Eval(L, "LocalizeNumber(1234)"), "1234");
    EXPECT_TRUE(Run("CacheFX('x') ReloadFxs() ChangeLanguage('de') LocalizeComment('c') LocalizeNewLine()"));
    EXPECT_EQ(Eval(L, "IsDeveloperModeActive()"), "false");
    Run("VelqoShutdown()");
    // The script's call just signals the shutdown to the engine; the function returns and the
    // state stays usable.
    EXPECT_TRUE(fake->Called("SignalShutdown"));
}

TEST_F(LuaInterfaceTest, IncludeRunsInTheCallingState) {
    // Adding to the earlier value makes the number of runs visible: 1 means the file ran once.
    WriteMemFile("mem://inc.lua", "included = (included or 0) + 1");
    lua_State* other = LuaManager::NewState();
    ASSERT_TRUE(LuaManager::ExecLuaString(other, "LuaInclude('mem://inc.lua')"));
    EXPECT_EQ(Eval(other, "included"), "1");
    // The main state must stay untouched, which would fail if the include ran there instead of in
    // the state that called it.
    EXPECT_EQ(Eval(L, "included"), "nil");
    LuaManager::CloseState(other);
}

}  // namespace
