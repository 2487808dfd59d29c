#pragma once
// The registry of game modes: at most 32 `GameImplementation`s, one active, each loaded the first
// time it becomes active; and the saved-state protocol between the active one, the active profile
// and the save files "user://profiles/saves/save-game-NNN.dat" (1..999, the bytes the
// implementation serialised, no header). Main thread, except the first activation of "Stage" on
// the loading thread. The saved state takes no lock.
#include <cstdint>
#include <vector>

struct vq_event_t;
class UIComp;

class GameImplementation {
public:
    virtual ~GameImplementation() {}
    virtual const char* GetName() = 0;
    // Creates its resources; once, the first time it becomes active.
    virtual void Load() {}
    virtual void Unload() {}
    virtual void InitLevel(const char* name) {}
    virtual bool SupportsInGameSave() { return false; }
    // There is a state worth saving now.
    virtual bool HasGameState() { return false; }
    // Stores the state inside the profile; true when it did.
    virtual bool SaveStateToProfile() { return false; }
    // Fills the buffer with the state; false when it cannot.
    virtual bool SerializeState(std::vector<uint8_t>* bytes) { return false; }
    virtual void StateHookA() {}
    virtual bool RestoreStateFromProfile() { return false; }
    virtual bool LoadStateFromFile(const char* path) { return false; }
    virtual void StateHookB() {}
    virtual void Update(float dt) {}
    virtual void PreDraw() {}
    virtual void Draw() {}
    virtual void PostDraw() {}
    virtual bool OnInputEvent(const vq_event_t* event) { return false; }
    virtual void OnClick(UIComp* component) {}
};

class GameManager {
public:
    static const int kMaxImplementations = 32;

    // Appends (a 33rd is ignored); the same object twice is reported and registered again.
    static void RegisterGameImplementation(GameImplementation* implementation);
    // "!DEFAULT" (any case): the first; else the first of that exact name. Unknown: none active,
    // reported, false.
    static bool LoadGameImplementation(const char* name);
    static GameImplementation* GetActiveImplementation();
    static int GetNumberOfImplementations();
    static GameImplementation* GetImplementationAt(int index);

    // False without an active implementation.
    static bool SaveGameExists();
    static void SaveGameState(const char* event);
    // False without an active implementation.
    static bool LoadGameState();
    static void DeleteGameState();
    // The active implementation's InitLevel; false (nothing done) without one.
    static bool InitGameLevel(const char* name);

    // SetActiveGame ... DeleteGameState, under the engine lock. 1.
    static int RegisterLuaFunctions();

    // A "savefile" text the manager may use: exactly "profiles/saves/save-game-NNN.dat".
    static bool IsSaveFileName(const char* text);

    // Back to the zero state of program start (tests).
    static void ResetForTests();
};

// The program's game implementations, registered once by the program before the engine starts
// (a static library would drop self-registering objects nobody references).
void RegisterGameImplementations();
