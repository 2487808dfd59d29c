// The story file, the speeches file and a cut-scene animation file from the input: every sequence
// of the story file loaded and driven through 100 play, skip and update steps, every speech asked
// for and the queue updated (the loader inline), and the animation advanced over 10 s into a
// script that records what it is handed (a value that is not a finite number aborts).
//
// Input: the three files' bytes, separated by the byte 0xFF.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <lua.hpp>
#include <string>

#include "../../framework/FrameworkTestSupport.h"
#include "core/EngineFlags.h"
#include "data/DataManager.h"
#include "filesystem/FileSystemService.h"
#include "missions/MetaText.h"
#include "missions/SpeechQueue.h"
#include "missions/StoryPlayer.h"
#include "screens/CutsceneAnimator.h"
#include "script/LuaManager.h"
#include "ui/components/UICompEmitter.h"

namespace {

const char kStory[] = "mem://fz/screen_contents.xml";
const char kSpeeches[] = "mem://fz/kvorn/speeches.xml";
const char kAnimation[] = "mem://fz/kvorn/animator/fuzz.xml";

void Put(const char* path, const std::string& bytes) {
    VQ_FileSystem_DeleteFile(path);
    vq_file_t* file = VQ_FileSystem_OpenFile(path, "w");
    if (!file) return;
    if (!bytes.empty()) VQ_FileSystem_WriteFile(bytes.data(), (uint32_t)bytes.size(), file);
    VQ_FileSystem_CloseFile(file);
}

int g_moves = 0;
bool StartEvent(const char*, bool, int32_t, bool) { return ++g_moves > 0; }
bool EndEvent() { return ++g_moves > 0; }
const CutsceneAnimator::Timeline kTimeline = {StartEvent, EndEvent};

// Aborts on a value that is not a finite number; counts the calls.
const char kRecorder[] =
    "calls = 0\n"
    "function SetProperty(name, value)\n"
    "  if type(name) ~= 'string' or type(value) ~= 'number' or value ~= value or value == math.huge or\n"
    "     value == -math.huge then bad = 1 end\n"
    "  calls = calls + 1\n"
    "end\n";

lua_State* g_script = nullptr;

void Start() {
    static bool started = false;
    if (started) return;
    started = true;
    char folder[] = "/tmp/vqstoryfuzz-XXXXXX";
    if (!mkdtemp(folder)) abort();
    fwtest::StartIn(folder);
    atexit([] {
        LuaManager::CloseState(g_script);
        fwtest::Finish();
    });
    // The managers start the Lua manager too.
    fwtest::StartManagers("NO_MULTITHREADED_SAVING");
    VQI_SetVerbosity(3);
    MetaText::SetDataFolder("mem://fz");
    CutsceneAnimator::SetTimeline(&kTimeline);
    g_script = LuaManager::NewState();
    if (!LuaManager::ExecLuaString(g_script, kRecorder)) abort();
}

void PlayStory() {
    DMDatabase* db = DataManager::GetDatabase(kStory);
    static UICompEmitter emitter;
    for (int a = 0; db && a < db->GetNumberOfArrays() && a < 8; ++a) {
        DMArray* array = db->GetArrayByIndex(a);
        if (!array || !array->id) continue;
        StoryPlayer player;
        player.SetSubtitleEmitter(&emitter);
        player.LoadSequence("screen_contents.xml", array->id);
        for (int i = 0; i < 100; ++i) {
            if (i % 3 == 0) player.PlayNode(i % 7 == 0);
            if (i % 17 == 16 && player.IsWaiting()) player.SkipNode();
            if (i == 40) player.Pause();
            if (i == 45) player.Resume();
            player.Update(0.25f);
            if (player.current_index < -1 && player.current) abort();
        }
    }
}

void AskForSpeeches() {
    DMDatabase* db = DataManager::GetDatabase(kSpeeches);
    SpeechQueue queue;
    queue.SetInlineLoader(true);
    queue.Load();
    for (int a = 0; db && a < db->GetNumberOfArrays() && a < 64; ++a) {
        DMArray* array = db->GetArrayByIndex(a);
        if (!array || !array->id) continue;
        queue.AddSpeech(array->id);
        queue.AddSpeechWithProbability(array->id, 0.5f);
    }
    queue.AddSpeech("Unknown");
    for (int i = 0; i < 200; ++i) queue.Update(0.016f);
    queue.Shutdown(0);
}

void Animate() {
    CutsceneAnimator animator;
    animator.script = g_script;
    animator.Start(kAnimation);
    for (int i = 0; i < 300; ++i) animator.Advance(1.0 / 30.0);
    animator.FadeChannels(0.4f);
    animator.Stop();
    lua_getglobal(g_script, "bad");
    const bool bad = !lua_isnil(g_script, -1);
    lua_pop(g_script, 1);
    if (bad) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Start();
    std::string parts[3];
    int part = 0;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0xFF && part < 2) {
            ++part;
            continue;
        }
        parts[part] += (char)data[i];
    }
    Put(kStory, parts[0]);
    Put(kSpeeches, parts[1]);
    Put(kAnimation, parts[2]);
    for (const char* path : {kStory, kSpeeches, kAnimation}) DataManager::ReleaseDatabaseByPath(path);
    PlayStory();
    AskForSpeeches();
    Animate();
    for (const char* path : {kStory, kSpeeches, kAnimation}) DataManager::ReleaseDatabaseByPath(path);
    return 0;
}
