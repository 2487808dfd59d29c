#pragma once
// The game's tuning table: named texts from "game_settings.xml", then "game_settings_override.xml"
// when a mod or a build ships it (array "MISC_SETTINGS", node id = key, attribute "value").
// Values stay texts and are converted on each read by a typed getter that takes the caller's
// default. Numbers are read in the C locale and whole: a text that is not a number, or that is
// NaN or infinite, reads as the default with one report per key; integers saturate. Main thread.
#include <cstdint>

class GameSettings {
public:
    static void Load();
    // Forgets every value and loads the files again (after mods were applied).
    static void Reload();

    static int32_t GetInt(const char* name, int32_t fallback);
    static float GetFloat(const char* name, float fallback);
    // '0' or 'f' first: false; "1", "true", "TRUE": true; any other text false.
    static bool GetBool(const char* name, bool fallback);
    // The key's text; the fallback when it is missing, empty, or nothing is loaded yet (no report).
    static const char* GetText(const char* name, const char* fallback);
    static bool IsLoaded();

    // Whether the user owns the named other game (news items' "hide_if_user_owns_game"): never.
    static bool OwnsOtherGame(const char* name);

    // Where the two files are looked for ("" = the data packages; tests use a mem:// folder).
    static void SetFolder(const char* folder);
    // Back to the zero state of program start (tests).
    static void ResetForTests();
};
