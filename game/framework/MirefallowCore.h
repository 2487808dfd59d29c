#pragma once
// The framework layer's one global object: the one stage reused for every level, the stage-object
// pools, the loading task queue, the 83 engine settings, the game's Squirrel machine, the wall
// tilesets and the framework console, and the listeners through which it asks the game for
// everything game-specific. InitGame and LoadEngineAssets run on the "Loader" thread at start-up
// (they stop at their checkpoints once a shutdown is requested); Update, Draw, SetQualityLevel and
// the Lua functions run on the main thread once all screens are preloaded.
#include <cstdint>

#include "script/SquirrelManager.h"

class MirefallowListener;
class MirefallowTaskQueue;
class MF_Console;
class Screen;
class Stage;
struct vq_bitmap_t;

// What ShowEditorPopup hands the editor's popup ("EditorPopup") as its named object
// "EditorPopupRequest": the button texts separated by commas (null or empty: "OK"), and the
// screen and key the clicked button's text goes back to (either null: no answer).
struct EditorPopupRequest {
    const char* buttons;
    Screen* answer_screen;
    const char* message_key;
};
// What ShowEditorValueSelector hands "EditorValueSelector" as "EditorValueSelectorRequest".
struct EditorValueSelectorRequest {
    const char* const* values;
    int count;
    Screen* answer_screen;
    const char* message_key;
};

class MirefallowCore {
public:
    // Appends; the first listener added becomes the active one.
    static void AddListener(MirefallowListener* listener);
    // The first listener of that name becomes active; else "Unknown listener '%s'." and no change.
    static void SetActiveListener(const char* name);
    static MirefallowListener* GetActiveListener();

    static void InitGame();
    static void LoadEngineAssets();
    static void Update(float dt);
    static void Draw();
    static void ShutdownGame();

    // InitGame's registration of the actor renderers and AIs: the core's own, then the active
    // listener's. Actor types name only what this registers.
    static void RegisterActorPrototypes();
    // InitGame's settings step: the 83 defaults, the fixed adjustments, the device's level.
    static void RegisterEngineSettings();
    // "HIGH", "MEDIUM", "LOW" or "VERY_LOW"; other names change nothing.
    static void SetQualityLevel(const char* name);
    // The device's level from its model text: 0 LOW, 1 MEDIUM, 2 HIGH, -1 for a model not listed.
    static int QualityLevelOfModel(const char* model);
    // The number of a model text: "iPad8,1" 81; 0 without digits or with its only digit last.
    static int32_t ModelNumber(const char* model);

    // 1: restart the stage in the editor; 2: edit the current stage; others nothing.
    static void EnterStageEditor(int mode);
    static void OpenFilePicker(const char* folder, const char* wildcard, bool recurse, const char* returnKey,
                               bool allowNone);
    // The editor's popup: title, text and up to three buttons; the clicked button's text goes to
    // the answer screen under the key when it closes. Without the editor's screens: logged once.
    static void ShowEditorPopup(const char* title, const char* text, const char* buttons, Screen* answerScreen,
                                const char* messageKey);
    // The editor's value selector: line i of its list shows value i; the chosen value goes to the
    // answer screen under the key.
    static void ShowEditorValueSelector(const char* title, const char* const* values, int count, Screen* answerScreen,
                                        const char* messageKey);
    static void ShowDeveloperMessage(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
    static void RunAutomaticTests();

    // Whether start-up should stop (the engine's shutdown request, or the tests' query).
    static bool IsShutdownRequested();
    static bool IsInitialized();
    static bool AreEngineAssetsLoaded();
    static Stage* GetStage();
    static MirefallowTaskQueue* GetTaskQueue();
    static MF_Console* GetConsole();
    static HSQUIRRELVM GetGameVM();
    static vq_bitmap_t* GetWhiteLightBitmap();

    // Tests: what tells InitGame and LoadEngineAssets that a shutdown was requested (null:
    // VQ_IsShutdownRequested), and where "autoexec.nut" is looked for.
    static void SetShutdownQueryForTests(bool (*query)());
    static void SetAutoexecPathForTests(const char* path);
    // Back to the zero state of program start (tests); deletes the listeners.
    static void ResetForTests();
};
