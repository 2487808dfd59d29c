// LocalizationManager: translates the texts of the UI and the game. Source texts (English) are
// the keys; "language.xml" of the language's folder "res://data-<language>" maps them to one
// language. In developer mode every text asked for that the file lacks is collected and written
// to "user://language-new-strings-<language>.xml", ready to be translated. The manager also
// formats numbers and times with the language's separators and picks the variant of a mapped
// text ("localized-texts.xml") for the active control interface.
//
// Texts handed out belong to the manager and stay valid until Shutdown, also across language
// changes. Lookups and appends take the manager's mutex: loader threads localise while screens
// preload. Number and time results live in per-thread rings of four.
#pragma once

#include <stdint.h>

class LocalizationManager {
public:
    struct Entry {
        char* source;       // null for comments
        int32_t hash;       // h = c + 37 * h over the source's bytes
        char* translation;  // null for comments
        char* comment;      // null for strings; "@" marks an empty line
        int32_t from_language_file;
        int32_t use_count;
    };

    // Translation is on when the locale is neither empty nor "auto" (nor null); then it logs
    // "Initializing language translation." and switches to that language. Init() reads the
    // program description's locale. True.
    static bool Init();
    static bool Init(const char* locale);
    // Writes the pending new strings and frees everything; translation is off afterwards.
    static void Shutdown();

    // Switches the language: its folder becomes a search path in front, its language file is
    // read, the separators are taken from it, the mapping texts are registered and the screens
    // are asked to localise again. False when translation is off or the language is unknown
    // while one is set.
    static bool ChangeLanguage(const char* language);

    // The translation; the text itself when translation is off, for "" and " ", and when none is
    // known; null for a text that begins with '@'.
    static const char* Localize(const char* text);
    static void LocalizeComment(const char* text);
    static void LocalizeNewLine();
    // The id's text of "localized-texts.xml" ("text", else the control interface's attribute),
    // translated when asked; "" with a report when the id is unknown.
    static const char* LocalizeMapped(const char* id, bool translate);
    // The text of a key that code or data names: its node in "localized-texts.xml" gives the
    // English text ("text", else the control interface's attribute), translated. A key without
    // one is logged once as "Missing text '<key>'" and shown as it stands. A language with a file
    // of its own logs a text its file lacks the same way, once. Texts past 2047 bytes are cut
    // with one report.
    static const char* LocalizeKey(const char* key);
    // "-1,234,567" with the language's thousands separator.
    static const char* LocalizeNumber(int32_t number);
    // "MM:SS", or "HH:MM:SS" from one hour, with the language's separators.
    static const char* LocalizeTime(uint32_t milliseconds);
    static void RegisterMappingTexts();

    static int GetNumberOfEntries();
    // A copy of the entry (texts owned by the manager), false outside 0 .. count - 1.
    static bool GetEntry(int index, Entry* out);
    static void RemoveLastEntry();

    // Writes the new-strings file when strings were collected since the last write; the screen
    // framework calls it once a frame.
    static void FlushNewStrings();
    // The new-strings file's path ("" before a language is set).
    static const char* GetNewStringsPath();
    static bool IsEnabled();
    static const char* GetLanguage();

    // Called after a language change so that loaded screens localise again (the screen manager).
    static void SetLanguageChangedHook(void (*hook)());
    // The primary control interface ("MOUSE", "TOUCH", "GAMEPAD", "KEYBOARD"); without a source
    // "MOUSE" is used and the first use logs once.
    static void SetControlInterfaceSource(const char* (*source)());
    // Fills the Lua bridge's Localize*, LocalizeMapped and ChangeLanguage slots.
    static void InstallLuaHooks();
};
