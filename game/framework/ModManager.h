#pragma once
// The known mods: local folders of "docs://Kvorn Mods" and the content service's items, which of
// them the player enabled ("active-mods.xml"), their folders in front of the search paths and
// their start scripts. Mods are untrusted: a mod made for another program or interface is listed
// but never applied, a folder that leads out of the mods folder is not listed, a mod's folder is a
// confined search path (no linked host file is served through it), its own scripts are used only
// when they lie inside it, and its scripts run under the Lua and Squirrel limits every data script
// has. Main thread only.
#include <string>
#include <vector>

#include "framework/ModDescription.h"

// The content service as the manager sees it (the platform's, or a test's fake).
struct ModService {
    bool (*IsAvailable)(void);
    int (*GetItemCount)(void);
    // The item's id and folder; false for an index without an item.
    bool (*GetItem)(int index, std::string* id, std::string* folder, void** item);
    void (*Unsubscribe)(const char* id);
    void (*RequestItems)(void);
    bool (*IsRequestComplete)(void);
    // Hands the record to the service's upload; false when nothing was started (no service).
    bool (*Publish)(const ModPublishItem* item);
};

class ModManager {
public:
    static constexpr const char* kModsFolder = "docs://Kvorn Mods";
    static constexpr const char* kActiveModsFile = "docs://Kvorn Mods/active-mods.xml";
    // The stage editor's save folder stays the first search path whatever is applied.
    static constexpr const char* kEditorFolder = "docs://Kvorn Editor/";

    static void Init();
    static bool IsInitialised();
    static int GetModCount();
    static ModDescription* GetMod(int index);
    static bool IsModEnabled(const char* id);
    // Whether the mod would be applied: its mod-info.xml loads, it is made for this program and its
    // folder is a valid path (ApplyMods reports the others, once each).
    static bool IsModUsable(const ModDescription& mod);
    static void SetModEnabled(const char* id, bool enabled);
    static bool SaveActiveMods();
    static void RefreshModList();
    static void UnmountAll();
    static void ApplyMods();
    static void RunModScripts();
    static std::vector<std::string> GetEnabledModPaths();
    static bool HasChangesSinceApplied();
    static void UnsubscribeMod(const char* id);

    // The Squirrel scripts RunModScripts could not run yet because the game's machine did not
    // exist; the game's start runs them after its own autoexec.nut.
    static void RunWaitingSquirrelScripts();

    // The content service (the platform's or a test's): whether it is there, the request for the
    // player's items and whether it completed, and the start of an upload.
    static bool IsServiceAvailable();
    static void RequestServiceItems();
    static bool IsServiceRequestComplete();
    // The first service item whose title equals the text: its id, else empty.
    static std::string FindServiceItemByTitle(const char* title);
    static bool PublishToService(const ModPublishItem* item);

    // The "true" texts of active-mods.xml: "1", "true", "TRUE".
    static bool IsEnabledText(const char* value);

    // Null: the platform's service (none on Linux). Tests hand in fakes.
    static void SetService(const ModService* service);
    // Back to the zero state (tests): the list, the active list and the applied list emptied,
    // applied folders removed from the search paths.
    static void ResetForTests();
};
