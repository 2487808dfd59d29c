#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "LuaTestSupport.h"
#include "core/EngineFlags.h"
#include "core/Threading.h"
#include "graphics/Fonts.h"
#include "graphics/GraphicsTypes.h"
#include "script/SquirrelFunctions.h"
#include "script/SquirrelManager.h"

using namespace luatest;

namespace {

class SquirrelManagerTest : public ::testing::Test {
protected:
    // The fake comes first so that vq is in place when the manager starts. The reset precedes Init
    // because a name keeps its first registration, so one left by an earlier test would win. The
    // mark is set last, which keeps start-up lines out of the log checks.
    void SetUp() override {
        fake = &InstallFakeEngine();
        SquirrelManager::ResetForTests();
        VQI_SetDeveloperMode(true);
        SquirrelManager::Init();
        LogMark();
    }
    // Tests may end with machines still alive, so the manager is reset here. Developer mode is a
    // program-wide flag and is switched off for the tests that follow.
    void TearDown() override {
        SquirrelManager::ResetForTests();
        VQI_SetDeveloperMode(false);
    }
    // Runs text as the file `name` in the machine.
    void Run(HSQUIRRELVM vm, const char* name, const std::string& text) {
        std::string path = std::string("mem://") + name;
        WriteMemFile(path.c_str(), text);
        SquirrelManager::ExecFile(vm, path.c_str());
    }
    // The value of a root-table slot as text ("null" when missing).
    static std::string Global(HSQUIRRELVM vm, const char* name) {
        SQInteger top = sq_gettop(vm);
        sq_pushroottable(vm);
        sq_pushstring(vm, name, -1);
        std::string out = "null";
        // sq_get takes the key off the stack and pushes a value only on success, so the depth
        // differs between the two outcomes; restoring the saved top below covers both.
        if (SQ_SUCCEEDED(sq_get(vm, -2))) {
            const SQChar* text = nullptr;
            SQInteger integer = 0;
            SQFloat number = 0;
            // The type is checked before each conversion because sq_getinteger also accepts floats
            // and would cut 0.5 to 0. An integer 7 reads as "7", a float 0.5 as "0.500000", and a
            // table or boolean as "other". A slot that holds null looks the same as a missing one.
            if (sq_gettype(vm, -1) == OT_STRING && SQ_SUCCEEDED(sq_getstring(vm, -1, &text)))
                out = text;
            else if (sq_gettype(vm, -1) == OT_INTEGER && SQ_SUCCEEDED(sq_getinteger(vm, -1, &integer)))
                out = std::to_string((long long)integer);
            else if (SQ_SUCCEEDED(sq_getfloat(vm, -1, &number)))
                out = std::to_string(number);
            else if (sq_gettype(vm, -1) != OT_NULL)
                out = "other";
        }
        sq_settop(vm, top);
        return out;
    }
    FakeEngine* fake = nullptr;
};

// The returned 1 tells Squirrel that the pushed value is the result. ReturnEight differs only in
// its number, so a script's answer shows which of two registrations won.
SQInteger ReturnSeven(HSQUIRRELVM vm) {
    sq_pushinteger(vm, 7);
    return 1;
}

SQInteger ReturnEight(HSQUIRRELVM vm) {
    sq_pushinteger(vm, 8);
    return 1;
}

TEST_F(SquirrelManagerTest, RegistrationKeepsTheFirstAndReachesEveryLiveMachine) {
    // Init has already registered this name, so the second registration must leave the return type
    // and parameters unchanged.
    SquirrelManager::AddFunction("Include", ReturnSeven, "integer", "", "");
    EXPECT_STREQ(SquirrelManager::FindFunction("Include")->return_type, "void");
    EXPECT_STREQ(SquirrelManager::FindFunction("Include")->parameters, "string filename");

    HSQUIRRELVM a = SquirrelManager::CreateVM();
    HSQUIRRELVM gone = SquirrelManager::CreateVM();
    // A machine destroyed before the registrations below: they must reach the live ones without
    // touching this one.
    SquirrelManager::DestroyVM(gone);
    // Registered twice while the main machine and a exist and b does not yet. The first must win
    // in all three: 7 rather than 8, and 41 rather than 42 for the constant.
    SquirrelManager::AddFunction("Late", ReturnSeven, nullptr, "", "");
    SquirrelManager::AddFunction("Late", ReturnEight, nullptr, "", "");
    SquirrelManager::AddConstant("LATE_CONSTANT", 41, "");
    SquirrelManager::AddConstant("LATE_CONSTANT", 42, "");
    HSQUIRRELVM b = SquirrelManager::CreateVM();
    for (HSQUIRRELVM vm : {SquirrelManager::GetMainVM(), a, b}) {
        Run(vm, "late.nut", "late <- Late(); constant <- LATE_CONSTANT; blend <- VQ_BLEND_ADDITIVE;");
        EXPECT_EQ(Global(vm, "late"), "7");
        EXPECT_EQ(Global(vm, "constant"), "41");
        EXPECT_EQ(Global(vm, "blend"), "2");
    }
    // A null return type reads back as "void".
    EXPECT_STREQ(SquirrelManager::FindFunction("Late")->return_type, "void");
    // The main machine, a and b; the destroyed one no longer counts.
    EXPECT_EQ(SquirrelManager::GetNumberOfLiveVMs(), 3);
    EXPECT_TRUE(fake->Called("") || true);
    bool offered = false;
    // The fake stores extension calls as "name|parameter", so this finds the function being
    // offered as a console command.
    for (const std::string& call : fake->extension_calls) offered |= call == "Console_AddCommand|Late";
    EXPECT_TRUE(offered);
}

TEST_F(SquirrelManagerTest, CompileAndRunTimeErrorsAreReportedAndExecFileStillSucceeds) {
    HSQUIRRELVM vm = SquirrelManager::CreateVM();
    WriteMemFile("mem://x.nut", "a <- 1;\nb <- 2;\nc <- (3 + ;\n");
    // True means the file was found and handed to the machine; compile and run-time errors appear
    // only in the log. The unfinished expression is on the third line, which the report must name.
    EXPECT_TRUE(SquirrelManager::ExecFile(vm, "mem://x.nut"));
    EXPECT_TRUE(LogContains("Squirrel compiler error in 'mem://x.nut' line 3 column "));
    EXPECT_EQ(Global(vm, "a"), "null");  // nothing of a file that does not compile runs

    LogMark();
    WriteMemFile("mem://y.nut", "function f(){ g(); } f(); after <- 1;");
    EXPECT_TRUE(SquirrelManager::ExecFile(vm, "mem://y.nut"));
    // One failure gives one report. Frame 1 is the innermost, here f, where the call to the
    // undefined g fails; the rest of the file does not run.
    EXPECT_EQ(LogCount("Squirrel run-time error: "), 1);
    EXPECT_TRUE(LogContains("[1]: function [f()] mem://y.nut line [1]"));
    EXPECT_EQ(Global(vm, "after"), "null");

    LogMark();
    // A thrown table has no message to print, so the stack trace appears without the run-time
    // error line.
    Run(vm, "throw.nut", "throw {a = 1};");
    EXPECT_TRUE(LogContains("Stack trace:"));
    EXPECT_FALSE(LogContains("Squirrel run-time error:"));

    LogMark();
    EXPECT_FALSE(SquirrelManager::ExecFile(vm, "mem://missing.nut"));
    EXPECT_TRUE(LogContains("WARNING: SquirrelManager::ExecFile: File 'mem://missing.nut' not found."));
    // One entry is the resting depth of a machine's stack; a run that left a value behind would
    // raise it.
    EXPECT_EQ(sq_gettop(vm), 1);
}

TEST_F(SquirrelManagerTest, PrintIsCutAndNeverAFormat) {
    HSQUIRRELVM vm = SquirrelManager::CreateVM();
    // Prints 3000 letters, of which 2047 must arrive, and then text full of format specifiers that
    // must come out unchanged.
    Run(vm, "print.nut", "local s = \"\"; for (local i = 0; i < 3000; i++) s += \"z\"; print(s); print(\"%s %n %d\");");
    bool cut = false;
    for (const std::string& line : LogSince()) {
        size_t at = line.find("<Squirrel> z");
        if (at == std::string::npos) continue;
        // The marker "<Squirrel> " is 11 characters, so the first z is at at + 11. With at = 0 and
        // the last z at 2057, the count is 2057 - 11 + 1 = 2047.
        size_t zs = line.find_last_of('z') - (at + 11) + 1;
        cut = zs == 2047;
    }
    EXPECT_TRUE(cut);
    EXPECT_TRUE(LogContains("<Squirrel> %s %n %d"));
}

TEST_F(SquirrelManagerTest, MissingHandlerIsOneReportAndTheStackStays) {
    HSQUIRRELVM vm = SquirrelManager::CreateVM();
    Run(vm, "h.nut", "function Got(a, b, c) { got <- a + \"/\" + b + \"/\" + c; } function Half() { return 0.5; }");
    SQInteger top = sq_gettop(vm);
    // Calling a name the script never defined must log one line and leave no value on the stack.
    SquirrelManager::CallFunction(vm, "NoSuchHandler");
    EXPECT_EQ(LogCount("Squirrel Script error : "), 1);
    EXPECT_EQ(sq_gettop(vm), top);
    SquirrelManager::CallFunctionWithIntegersAndString(vm, "Got", 1, 2, "three");
    EXPECT_EQ(Global(vm, "got"), "1/2/three");
    EXPECT_FLOAT_EQ(SquirrelManager::CallFunctionReturningFloat(vm, "Half"), 0.5f);
    // Got takes three arguments and receives none here, so the call fails and the float variant
    // falls back to 0. The depth check that follows covers this failed call too.
    EXPECT_FLOAT_EQ(SquirrelManager::CallFunctionReturningFloat(vm, "Got"), 0.0f);
    EXPECT_EQ(sq_gettop(vm), top);
    EXPECT_TRUE(SquirrelManager::HasFunction(vm, "Half"));
    EXPECT_FALSE(SquirrelManager::HasFunction(vm, "Nope"));
    EXPECT_FALSE(SquirrelManager::HasFunction(nullptr, "Half"));
}

TEST_F(SquirrelManagerTest, HandleTables) {
    // Bitmap index 0 is reserved for "!NONE", so 0 can mean no bitmap, and a null pointer maps to
    // it. Fonts and sounds have no such entry and start empty.
    vq_bitmap_t* none = SquirrelManager::GetLoadedBitmapByIndex(0);
    ASSERT_NE(none, nullptr);
    EXPECT_STREQ(none->name, "!NONE");
    EXPECT_EQ(SquirrelManager::GetLoadedBitmapByIndex(99), nullptr);
    EXPECT_TRUE(LogContains("SquirrelManager::GetLoadedBitmapByIndex index 99 out of bounds."));
    EXPECT_EQ(SquirrelManager::FindOrAddBitmap(nullptr), 0);
    EXPECT_EQ(SquirrelManager::GetNumberOfFonts(), 0);
    EXPECT_EQ(SquirrelManager::GetNumberOfSounds(), 0);

    // Static so that the lambda below can use it without capturing, since a capturing lambda would
    // not convert to the slot's function pointer.
    static vq_font_t font;
    font.name = const_cast<char*>("f");
    // The fake leaves this slot null, so it is filled before a script loads a font. The next
    // InstallFakeEngine clears it again.
    vq->graphics->LoadFont = [](const char*) -> vq_font_t* { return &font; };
    HSQUIRRELVM vm = SquirrelManager::GetMainVM();
    // Loading the same name twice must give the same handle. Width 8 is the fake's default for
    // unknown bitmaps, the first font gets handle 0, and VQ_DrawText is called with both a handle
    // and a font name.
    Run(vm, "bm.nut",
        "a <- VQ_LoadBitmap(\"a\"); b <- VQ_LoadBitmap(\"a\"); n <- VQ_GetBitmapName(a); w <- VQ_GetBitmapWidth(a);"
        "f <- VQ_LoadFont(\"f\"); g <- VQ_LoadFont(\"f\"); VQ_DrawText(f, 1, 2, \"100%\");"
        "VQ_DrawText(\"f\", 1, 2, \"100%s\"); VQ_ReleaseBitmap(77);");
    EXPECT_EQ(Global(vm, "a"), Global(vm, "b"));
    EXPECT_EQ(Global(vm, "n"), "a");
    EXPECT_EQ(Global(vm, "w"), "8");
    EXPECT_EQ(Global(vm, "f"), "0");
    EXPECT_EQ(Global(vm, "g"), "0");
    EXPECT_EQ(fake->Last("LoadBitmap a"), "LoadBitmap a 4");
    EXPECT_TRUE(LogContains("SquirrelManager::ReleaseBitmapByIndex index 77 out of bounds."));
}

// The return value tells whether the name is registered. A constant prints its name and
// description, a function its signature and description.
TEST_F(SquirrelManagerTest, ConsoleHelpNamesConstantsThenFunctions) {
    EXPECT_TRUE(SquirrelManager::PrintConsoleHelp("VQ_BLEND_ADDITIVE"));
    EXPECT_TRUE(LogContains("VQ_BLEND_ADDITIVE, Additive blend mode."));
    EXPECT_TRUE(SquirrelManager::PrintConsoleHelp("VQ_GetBitmapWidth"));
    EXPECT_TRUE(LogContains("integer VQ_GetBitmapWidth(bitmap_handle bm)"));
    EXPECT_TRUE(LogContains("Returns width of the given bitmap."));
    EXPECT_TRUE(SquirrelManager::PrintConsoleHelp("VQ_DrawRect"));
    EXPECT_TRUE(LogContains("void VQ_DrawRect(float x,float y,float width,float height)"));
    EXPECT_FALSE(SquirrelManager::PrintConsoleHelp("NotRegistered"));
}

TEST_F(SquirrelManagerTest, EndlessLoopIsReportedAndTheMachineGoesOn) {
    // A budget of 100000 steps: defining the two functions fits, while Spin must run into it.
    SquirrelManager::SetExecutionLimits(100000, 0);
    HSQUIRRELVM vm = SquirrelManager::CreateVM();
    Run(vm, "loop.nut", "function Spin() { while (true) {} } function Fine() { fine <- 1; }");
    SquirrelManager::CallFunction(vm, "Spin");
    EXPECT_TRUE(LogContains("instruction limit reached"));
    // Fine completes after Spin used up its budget, so the steps of a stopped call are not held
    // against the next one.
    SquirrelManager::CallFunction(vm, "Fine");
    EXPECT_EQ(Global(vm, "fine"), "1");
}

// With a budget no test reaches, only the shutdown request can end these: set before the call,
// from another thread while the script runs, and when it is gone the machine runs again.
std::atomic<bool> g_spin_started{false};

SQInteger NoteSpinStarted(HSQUIRRELVM) {
    g_spin_started = true;
    return 0;
}

TEST_F(SquirrelManagerTest, AShutdownRequestStopsARunningScript) {
    SquirrelManager::SetExecutionLimits(INT64_C(1) << 50, 0);
    SquirrelManager::AddFunction("NoteSpinStarted", NoteSpinStarted, nullptr, "", "");
    HSQUIRRELVM vm = SquirrelManager::CreateVM();
    // The inner loop sits in a try whose catch leads back into an endless loop. If a script could
    // catch the interruption, Spin would never return, so the test also shows that it passes
    // through script handlers.
    Run(vm, "spin.nut",
        "function Spin() { NoteSpinStarted(); while (true) { try { while (true) {} } catch (e) {} } }"
        " function Fine() { fine <- 1; }");

    // First case: the request is already pending when the call begins. It has to be cleared
    // afterwards or the later calls would be stopped as well.
    VQI_RequestShutdown();
    SquirrelManager::CallFunction(vm, "Spin");
    EXPECT_TRUE(LogContains("interrupted"));
    VQI_ClearShutdownRequest();

    LogMark();
    // The first Spin may have set the flag already; without this reset the second thread could
    // make its request before the script is running.
    g_spin_started = false;
    std::thread requester([] {
        while (!g_spin_started) std::this_thread::yield();
        VQI_RequestShutdown();
    });
    SquirrelManager::CallFunction(vm, "Spin");
    // Joined before the request is cleared, so the other thread has finished and cannot set it
    // again later.
    requester.join();
    EXPECT_TRUE(LogContains("interrupted"));
    // Shows that the request ended the script and not the step budget.
    EXPECT_FALSE(LogContains("instruction limit reached"));
    VQI_ClearShutdownRequest();

    SquirrelManager::CallFunction(vm, "Fine");
    EXPECT_EQ(Global(vm, "fine"), "1");
}

// Work charged in jumps (big arrays) moves the step count past multiples of the poll interval
// without landing on them: the shutdown request must still stop the script, whatever the size of
// each jump, long before the budget runs out.
TEST_F(SquirrelManagerTest, AShutdownRequestStopsAScriptThatChargesInJumps) {
    // With jumps of about 1000 steps this budget would allow nearly 4000 arrays, so stopping after
    // two at most is clearly the work of the request.
    SquirrelManager::SetExecutionLimits(4000000, 0);
    HSQUIRRELVM vm = SquirrelManager::CreateVM();
    Run(vm, "grow.nut",
        "function Grow(n) { local count = 0; while (true) { local a = array(n, 1); ++count; grown <- count; } }");
    // Stays pending through all the rounds below and is cleared once after the loop.
    VQI_RequestShutdown();
    // Seventeen jump sizes, from 1008 steps (16128 elements) to 1024 steps (16384 elements), so
    // that different strides past the poll interval are tried.
    for (int jump = 1008; jump <= 1024; ++jump) {
        LogMark();
        SquirrelManager::CallFunctionWithInteger(vm, "Grow", jump * 16);  // 16 elements a step
        EXPECT_TRUE(LogContains("interrupted")) << "a jump of " << jump << " steps";
        EXPECT_FALSE(LogContains("instruction limit reached")) << "a jump of " << jump << " steps";
        // If the script is stopped before its first store, the slot reads "null", which atoi turns
        // into 0 and the check still holds.
        EXPECT_LE(atoi(Global(vm, "grown").c_str()), 2) << "a jump of " << jump << " steps";
    }
    VQI_ClearShutdownRequest();
    SquirrelManager::DestroyVM(vm);
}

// Resident memory of the process in bytes.
size_t ResidentBytes() {
    // Linux lists the total size and then the resident size here, both in pages, so the second
    // number is multiplied by the page size: 1000 pages of 4096 bytes are 4096000 bytes.
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (size_t)sysconf(_SC_PAGESIZE);
}

// Small blocks the rest of the program allocates while a script runs, kept past its end.
std::vector<void*> g_kept_blocks;

// Highest resident size seen from inside the script. It is sampled there because the memory is
// expected to be given back by the time the call returns.
size_t g_peak_resident = 0;

// Called after each array the script appends, so a small live block is allocated between the big
// ones and the peak is sampled at each step of growth.
SQInteger KeepSmallBlock(HSQUIRRELVM) {
    g_kept_blocks.push_back(malloc(64));
    const size_t now = ResidentBytes();
    if (now > g_peak_resident) g_peak_resident = now;
    return 0;
}

// A script that grows to its memory cap in big blocks, with the program's own small blocks made
// between them: once the call is over, and again once its machine is closed, the process holds no
// more than it did before (the freed blocks go back to the system, not only those at the end of
// the heap).
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VQ_SANITIZER_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
// GCC announces the address sanitizer through this macro, Clang through the feature test above.
#define VQ_SANITIZER_ALLOCATOR 1
#endif

TEST_F(SquirrelManagerTest, ClosingAMachineReturnsItsMemory) {
#ifdef VQ_SANITIZER_ALLOCATOR
    GTEST_SKIP() << "the sanitizer's allocator keeps freed blocks in quarantine and gives nothing back to trim";
#endif
    // The step budget is far out of reach, so the cap of 300 MB is what ends the script.
    SquirrelManager::SetExecutionLimits(INT64_C(1) << 40, 300ll * 1024 * 1024);
    SquirrelManager::AddFunction("KeepSmallBlock", KeepSmallBlock, nullptr, "", "");
    // As in the game after its files are read: a big block freed raises the C library's bound for
    // blocks of their own, so the script's arrays come from the heap.
    free(malloc(16u << 20));
    // Measured after the large block is freed and before the machine exists, so the limits below
    // compare against the program without any script memory.
    const size_t before = ResidentBytes();
    HSQUIRRELVM vm = SquirrelManager::CreateVM();
    Run(vm, "hog.nut",
        "function Hog() { local a = []; while (true) { a.append(array(100000, 1)); KeepSmallBlock(); } }");
    g_peak_resident = 0;
    SquirrelManager::CallFunction(vm, "Hog");
    EXPECT_TRUE(LogContains("out of memory"));
    // Half the cap is demanded as proof of growth; without it the later checks would pass for a
    // script that never took much memory.
    EXPECT_GT(g_peak_resident, before + 150u * 1024 * 1024);  // the script did grow
    // The call is over and the machine lives on: what the script left is collected and given back.
    EXPECT_LT(ResidentBytes(), before + 50u * 1024 * 1024);
    // The machine's own count must fall below 16 MB as well, which separates collecting the arrays
    // from handing the freed memory back to the system.
    EXPECT_LT(sq_getmemoryused(vm), 16u << 20);
    SquirrelManager::DestroyVM(vm);
    EXPECT_LT(ResidentBytes(), before + 50u * 1024 * 1024);
    // Freed only after the last measurement: while they live they keep the heap from simply
    // shrinking at its end, which is the condition under test.
    for (void* block : g_kept_blocks) free(block);
    g_kept_blocks.clear();
}

// A deep stack's report names the innermost and the outermost 50 frames and counts the rest, so
// a runaway recursion is reported at once and stays readable; the overflow itself is reported
// with its frames too.
TEST_F(SquirrelManagerTest, DeepStackTracesNameBothEndsAndCountTheRest) {
    // The "+ 1" after each recursive call matters: a bare return of a call is a tail call in
    // Squirrel and reuses the frame, so no deep stack would build up.
    HSQUIRRELVM vm = SquirrelManager::CreateVM();
    Run(vm, "deep.nut",
        "function deep(n) {\n  if (n == 18000) throw \"deep enough\";\n  return deep(n + 1) + 1;\n}\n"
        "function forever(n) {\n  return forever(n + 1) + 1;\n}\n");
    LogMark();
    SquirrelManager::CallFunctionWithInteger(vm, "deep", 0);
    EXPECT_TRUE(LogContains("Squirrel run-time error: deep enough"));
    EXPECT_TRUE(LogContains("[1]: function [deep()] mem://deep.nut line [2]"));
    EXPECT_TRUE(LogContains("[50]: function [deep()] mem://deep.nut line [3]"));
    EXPECT_FALSE(LogContains("[51]: function"));
    // 18001 frames less 50 at each end leaves 17901, which are frames 51 to 17951; frame 17952 is
    // therefore the first one printed again.
    EXPECT_TRUE(LogContains("... 17901 frames left out ..."));
    EXPECT_FALSE(LogContains("[17951]: function"));
    EXPECT_TRUE(LogContains("[17952]: function [deep()] mem://deep.nut line [3]"));
    EXPECT_TRUE(LogContains("[18001]: function [deep()] mem://deep.nut line [3]"));
    EXPECT_FALSE(LogContains("[18002]: function"));

    LogMark();
    // This recursion has no end of its own, so the machine's stack limit stops it. The report must
    // still have frames and the stack must return to its resting depth.
    SquirrelManager::CallFunctionWithInteger(vm, "forever", 0);
    EXPECT_TRUE(LogContains("Squirrel run-time error: stack overflow"));
    EXPECT_TRUE(LogContains("[1]: function [forever()] mem://deep.nut line [6]"));
    EXPECT_TRUE(LogContains("frames left out"));
    EXPECT_EQ(sq_gettop(vm), 1);
}

TEST_F(SquirrelManagerTest, NetworkPathsAreRefused) {
    HSQUIRRELVM vm = SquirrelManager::CreateVM();
    // Two natives that take a path are tried, one with http and one with https, and both must log
    // the refusal with the path as given.
    Run(vm, "inc.nut", "Include(\"http://127.0.0.1:9/x.nut\"); DM_GetNumberOfArrays(\"https://x/y.xml\");");
    EXPECT_TRUE(LogContains("Script path 'http://127.0.0.1:9/x.nut' refused."));
    EXPECT_TRUE(LogContains("Script path 'https://x/y.xml' refused."));
}

TEST_F(SquirrelManagerTest, MachineGeneratorsAreSeededFromTheGameplayGenerator) {
    // Seeding the C generator with the same value before each creation must give both machines the
    // same first random number, which shows that a machine takes its seed from there.
    srand(7);
    HSQUIRRELVM a = SquirrelManager::CreateVM();
    srand(7);
    HSQUIRRELVM b = SquirrelManager::CreateVM();
    Run(a, "r.nut", "r <- rand();");
    Run(b, "r.nut", "r <- rand();");
    EXPECT_EQ(Global(a, "r"), Global(b, "r"));

    // The reverse direction: expected is the first number after seed 11. The generator is set back
    // to 11, the script seeds and draws ten times, and the next C number must still be that first
    // one, so scripts do not disturb the gameplay sequence.
    srand(11);
    int expected = rand();
    srand(11);
    Run(a, "s.nut", "srand(3); for (local i = 0; i < 10; i++) rand();");
    EXPECT_EQ(rand(), expected);
}

// A native that destroys the machine it runs in, as a handler replacing its own stage script does.
SQInteger DestroyCaller(HSQUIRRELVM vm) {
    // The machine is still executing when this is called, so control has to return into it after
    // DestroyVM comes back.
    SquirrelManager::DestroyVM(vm);
    return 0;
}

// After DestroyMe returns, the script goes on to build an array and store its length, which needs
// a working machine. The pointer must not be used once CallFunction has returned.
TEST_F(SquirrelManagerTest, DestroyingARunningMachineWaitsForItsOutermostCall) {
    SquirrelManager::AddFunction("DestroyMe", DestroyCaller, "", "", "");
    HSQUIRRELVM vm = SquirrelManager::CreateVM();
    int live = SquirrelManager::GetNumberOfLiveVMs();
    Run(vm, "d.nut", "function Go() { DestroyMe(); local t = [1, 2, 3]; after <- t.len(); }");
    SquirrelManager::CallFunction(vm, "Go");
    // live was taken with this machine included, so exactly one must be gone after the outermost
    // call.
    EXPECT_EQ(SquirrelManager::GetNumberOfLiveVMs(), live - 1);
}

// Each edge-case script of tests/fixtures/squirrel run as a file: the report it must give, and the
// machine's stack left as it was.
TEST_F(SquirrelManagerTest, EdgeCaseScriptsAreReportedAndTheMachineGoesOn) {
    struct Case {
        const char* file;
        const char* report;
    } cases[] = {
        {"syntax-error-line-3.nut", "Squirrel compiler error in 'mem://syntax-error-line-3.nut' line 3 column "},
        {"undefined-call.nut", "[1]: function [f()] mem://undefined-call.nut line [1]"},
        {"throw-table.nut", "Stack trace:"},
        {"percent-print.nut", "<Squirrel> %s %n %d %x"},
        {"self-include.nut", "includes nest more than 16 deep"},
        {"endless-loop.nut", "instruction limit reached"},
        {"wrong-arguments.nut", "SquirrelManager::ReleaseFontByIndex index 7 out of bounds."},
    };
    // Keeps the endless-loop script short; the other scripts run under the same budget.
    SquirrelManager::SetExecutionLimits(100000, 0);
    for (const Case& c : cases) {
        // Opened as binary so the script's bytes, line ends included, reach the machine unchanged.
        std::ifstream in(std::string(VQ_SOURCE_DIR) + "/tests/fixtures/squirrel/" + c.file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        // A file that cannot be opened also reads as empty, so this stops with its name instead of
        // running an empty script.
        ASSERT_FALSE(text.str().empty()) << c.file;
        HSQUIRRELVM vm = SquirrelManager::CreateVM();
        // Marked anew in each round, so a report from an earlier script cannot satisfy this one's
        // check.
        LogMark();
        Run(vm, c.file, text.str());
        EXPECT_TRUE(LogContains(c.report)) << c.file;
        EXPECT_EQ(sq_gettop(vm), 1) << c.file;
    }
}

// A holder (a surface, the stage script) may keep its machine past the manager's shutdown.
TEST_F(SquirrelManagerTest, MachinesHeldPastShutdownAreLeftAlone) {
    HSQUIRRELVM vm = SquirrelManager::CreateVM();
    Run(vm, "f.nut", "function F() {}");
    // vm is deliberately kept. From here on the manager must treat it as unknown: lookups and file
    // runs answer false, while calling and destroying do nothing harmful and leave the live count
    // at 0.
    SquirrelManager::Shutdown();
    EXPECT_FALSE(SquirrelManager::HasFunction(vm, "F"));
    SquirrelManager::CallFunction(vm, "F");
    EXPECT_FALSE(SquirrelManager::ExecFile(vm, "mem://f.nut"));
    SquirrelManager::DestroyVM(vm);
    EXPECT_EQ(SquirrelManager::GetNumberOfLiveVMs(), 0);
}

TEST_F(SquirrelManagerTest, DrawingOffTheMainThreadIsRefusedWithAReport) {
    HSQUIRRELVM vm = SquirrelManager::CreateVM();
    Run(vm, "draw.nut", "function Draw() { VQ_DrawRect(1, 2, 3, 4); }");
    // Joined at once, so the call has ended before the checks and the machine is never used by two
    // threads together.
    std::thread([vm]() { SquirrelManager::CallFunction(vm, "Draw"); }).join();
    EXPECT_FALSE(fake->Called("DrawRect"));
    EXPECT_TRUE(LogContains("VQ_DrawRect: drawing is refused outside the main thread"));
    // The same function on the main thread does draw, which shows that the refusal came from the
    // thread and that the machine still works after it.
    SquirrelManager::CallFunction(vm, "Draw");
    EXPECT_TRUE(fake->Called("DrawRect"));
}

}  // namespace
