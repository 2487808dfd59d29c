#pragma once
// Which product features this build has and which control interfaces it supports, read once from
// the program configuration ("ProgramInfo" extension calls) at the framework's pre-initialisation.
// Feature names match as whole words separated by spaces, commas or semicolons. Main thread,
// except the flags, which the profile saver reads.

class FeatureManager {
public:
    // Reads both lists, works out threaded saving and registers the FM_ Lua functions. 1.
    static int Init();

    static bool ProductFeatureExists(const char* name);
    // The extension call "GetProductValue" with the name (null without an answer).
    static const char* GetProductValue(const char* name);
    // The first entry of the control interfaces (null without one).
    static const char* GetPrimaryControllerInterface();
    // Only TOUCH, MOUSE, GAMEPAD and KEYBOARD can be supported; other ids are reported in
    // developer mode.
    static bool IsControlInterfaceSupported(const char* id);
    // A comma-separated list of required features ("A,!B": A listed, B not), at most 32 entries.
    static bool CheckFeatureList(const char* list);
    // GAME_CENTER listed, the index's GAME_CENTER_ENABLED not "0", and the service answers.
    static bool IsGameCenterAvailable();
    // "<platform id>/<screen size id>", or the platform id alone. The text is the calling thread's
    // own and stays until its next call.
    static const char* GetPlatformString();
    // The first code of any of the four gamepads is down.
    static bool AnyGamepadConnected();

    // Profiles are saved on the "ProfileSave" thread (neither NO_MULTITHREADED_SAVING nor
    // NO_MULTITHREADED_LOADING listed).
    static bool IsMultithreadedSaving();
    // Threaded saves write the scrambled form; the program's Init switches it on outside
    // developer mode.
    static bool IsScrambledSaves();
    static void SetScrambledSaves(bool on);

    // Back to the zero state of program start (tests).
    static void ResetForTests();
};
