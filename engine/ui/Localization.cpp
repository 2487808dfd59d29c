/*
 * Turns source texts into the current language and formats numbers and times with that language's
 * separators, all from the one State that S() returns. ChangeLanguage fills the entries and their
 * index from the language file; Localize then looks a text up and passes a miss to Collect, which
 * in developer mode stores it for a new-strings file. Mapped lookups take one more step: an id is
 * first resolved to a source text in the mapping file, and that text goes through Localize. Init
 * has to run with a real locale before anything is translated, and Shutdown frees the texts that
 * were handed out from the entries.
 */
#include "ui/Localization.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/ProgramDescription.h"
#include "core/StringUtil.h"
#include "core/TextBuffer.h"
#include "core/nArray.h"
#include "data/DataBase.h"
#include "data/DataManager.h"
#include "data/EngineXMLReader.h"
#include "data/XMLTextEscape.h"
#include "filesystem/FileSystemService.h"
#include "script/LuaScriptInterface.h"

namespace {

const char kMappingFile[] = "localized-texts.xml";
const char kLanguageFile[] = "language.xml";
// Longer texts are cut at a character boundary: a textbox formats into 2048 bytes.
const size_t kMaxTextBytes = 2047;

using Entry = LocalizationManager::Entry;

// The index holds views into the entries' own source strings, so a source may only be freed if its
// index item is dropped or rebuilt before the next lookup. The static helpers below take State by
// reference and expect the caller to hold the mutex.
struct State {
    // Guards everything below: lookups and appends come from the main thread and loader threads.
    std::recursive_mutex mutex;
    // Holds two kinds of entry in one ordered list: texts, with a source and a translation, and
    // comments, which have neither. The order matters because the new-strings file is written in
    // it.
    nArray<Entry> entries;
    // Source -> index of the first entry with that source and a translation.
    std::unordered_map<std::string_view, int> index;
    // Texts of earlier languages: screens may still hold them until they localise again.
    nArray<char*> retired;
    // Zero means that digits are not grouped at all.
    char thousands_separator = ',';
    char hour_separator = ':';
    char minute_separator = ':';
    bool enabled = false;
    bool initialised = false;
    bool dirty = false;  // collected strings not written yet
    nString language;
    nString new_strings_path;
    bool mapping_read = false;        // "localized-texts.xml" is in the data manager's cache
    bool language_file_read = false;  // the current language has its own texts
    // Reports given once: missing texts per language and key, broken entries per file and key.
    std::unordered_set<std::string> reported;
    // Texts cut to kMaxTextBytes, by the text they were cut from.
    std::unordered_map<std::string, std::unique_ptr<char[]>> cut_texts;
    // Shutdown leaves both function pointers in place, so they still apply after a later Init.
    void (*language_changed)() = nullptr;
    const char* (*control_interface)() = nullptr;
    bool reported_control_interface = false;
};

// The state is allocated on first use and never deleted, so calls made while static objects are
// being destroyed still find it.
State& S() {
    static State* state = new State();
    return *state;
}

// Each step multiplies the hash so far by 37 and adds the next byte: "ab" gives 97 * 37 + 98 =
// 3687. The sum is kept unsigned so that overflow wraps instead of being undefined.
int32_t HashText(const char* text) {
    uint32_t h = 0;
    for (const unsigned char* c = (const unsigned char*)text; *c; ++c) h = *c + 37u * h;
    return (int32_t)h;
}

// True the first time `what` is reported.
bool FirstReport(State& s, const std::string& what) { return s.reported.insert(what).second; }

// The length of the first kMaxTextBytes bytes of text that ends on a whole UTF-8 character.
size_t CutLength(const char* text) {
    // The text must be longer than the limit, since the byte at the limit is read. That byte is
    // the first to be dropped; while it is a continuation byte, the cut would split a character.
    // With a three-byte character starting at 2046, bytes 2047 and 2048 are continuations, so the
    // length steps back to 2046 and the whole character goes.
    size_t length = kMaxTextBytes;
    while (length > 0 && ((unsigned char)text[length] & 0xC0) == 0x80) --length;
    return length;
}

// The text, or its cut copy when it is too long (one report per file and key).
const char* WithinLimit(State& s, const char* text, const char* file, const char* key) {
    size_t length = strlen(text);
    if (length <= kMaxTextBytes) return text;
    // Cut copies are found by the full text's contents, not its address, so the same long text
    // from another buffer gets the same copy. The copy stays valid until Shutdown empties the map.
    auto found = s.cut_texts.find(text);
    if (found == s.cut_texts.end()) {
        size_t keep = CutLength(text);
        std::unique_ptr<char[]> cut(new char[keep + 1]);
        memcpy(cut.get(), text, keep);
        cut[keep] = 0;
        found = s.cut_texts.emplace(text, std::move(cut)).first;
    }
    // The leading word and the \x1f bytes keep different kinds of report, and file and key, from
    // running together into the same string in the shared set.
    if (FirstReport(s, std::string("long\x1f") + file + "\x1f" + key))
        VQ_Log(1, "Text '%.64s' in '%s' is %zu bytes long; only its first %zu are shown.", key, file, length,
               strlen(found->second.get()));
    return found->second.get();
}

// emplace leaves an existing item alone, which is what makes the first translation of a source
// win. The view points at the entry's heap text, not at the entry, so it stays good when the array
// moves its entries.
void IndexEntry(State& s, int i) {
    const Entry& e = s.entries[i];
    if (e.source && e.translation) s.index.emplace(std::string_view(e.source), i);
}

// The list takes over the entry's strings: they are freed or retired through it later, so they
// must come from the heap.
void Append(State& s, const Entry& entry) {
    s.entries.Add(entry);
    IndexEntry(s, s.entries.Count() - 1);
}

// Without a source the entry never enters the index, so a lookup cannot return a comment.
void AppendComment(State& s, const char* text) {
    Entry e = {nullptr, 0, nullptr, DuplicateString(text), 0, 0};
    Append(s, e);
}

// Frees the entries' texts, or keeps them until Shutdown when screens may still point at them.
void ClearEntries(State& s, bool keep_texts) {
    bool developer = VQ_IsDeveloperModeEnabled();
    for (int i = 0; i < s.entries.Count(); ++i) {
        Entry& e = s.entries[i];
        // Only texts from the language file are listed as unused; collected ones start with a use
        // count of 1 because a lookup created them.
        if (developer && e.source && e.use_count == 0 && e.from_language_file)
            VQ_Log(1, "Translation #%d: '%s' never used.", i, e.source);
        free(e.source);
        free(e.comment);
        if (keep_texts && e.translation)
            s.retired.Add(e.translation);
        else
            free(e.translation);
    }
    // The index's keys point into the sources just freed, so it has to be emptied together with
    // the entries.
    s.entries.Clear();
    s.index.clear();
}

// Reads "language.xml" through the search paths. A broken file is reported by the reader and
// leaves the language without strings.
void ReadLanguageFile(State& s) {
    EngineXMLReader reader;
    if (!reader.OpenFile(kLanguageFile)) {
        VQ_Print("Language file not found. Starting with no strings.");
        return;
    }
    // Remembers where this file's entries begin, so that a broken file can be taken back without
    // touching earlier ones.
    int first = s.entries.Count();
    while (XMLBlock* block = reader.ReadNextBlock()) {
        if (!block->name || (strcmp(block->name, "node") != 0 && strcmp(block->name, "String") != 0)) continue;
        const char* source = nullptr;
        const char* translation = nullptr;
        for (int i = 0; i < block->numPairs; ++i) {
            // Either attribute name gives the source; if a block has both, the later one counts.
            if (strcmp(block->keys[i], "id") == 0 || strcmp(block->keys[i], "from") == 0)
                source = block->values[i];
            else if (strcmp(block->keys[i], "to") == 0)
                translation = block->values[i];
        }
        // A block with neither attribute is skipped, while one with only a source gets an empty
        // translation and so shows as nothing.
        if (!source && !translation) continue;
        if (!source) source = "";
        if (!translation) translation = "";
        // This test must come before Append, which would put the source into the index and make
        // every text look repeated.
        if (s.index.count(std::string_view(source)) &&
            FirstReport(s, std::string("twice\x1f") + s.language.Get() + "\x1f" + source))
            VQ_Log(1, "Text '%.64s' is translated twice in '%s'; the first translation is used.", source,
                   kLanguageFile);
        translation = WithinLimit(s, translation, kLanguageFile, source);
        Entry e = {DuplicateString(source), HashText(source), DuplicateString(translation), nullptr, 1, 0};
        Append(s, e);
    }
    // The translations can be freed here rather than retired, because the caller still holds the
    // lock and no lookup has returned them. The index is rebuilt since it points into the removed
    // sources. language_file_read stays false, so texts missing from a broken file are not each
    // reported.
    if (!reader.IsAtEnd() || !reader.IsActive()) {
        // The reader has reported where the file broke; none of its strings are used.
        while (s.entries.Count() > first) {
            Entry& e = s.entries.Last();
            free(e.source);
            free(e.translation);
            s.entries.RemoveAt(s.entries.Count() - 1);
        }
        s.index.clear();
        for (int i = 0; i < s.entries.Count(); ++i) IndexEntry(s, i);
        return;
    }
    s.language_file_read = true;
}

// Counts the starts of runs of non-blank characters, so repeated, leading or trailing blanks add
// nothing: " a  b " has 2 words.
int CountWords(const char* text) {
    int words = 0;
    bool in_word = false;
    for (const char* c = text; *c; ++c) {
        bool blank = *c == ' ' || *c == '\t' || *c == '\n' || *c == '\r';
        if (!blank && !in_word) ++words;
        in_word = !blank;
    }
    return words;
}

bool Put(TextBuffer* out, const char* text) { return out->AppendBytes(text, (int32_t)strlen(text)); }

// The new-strings file as the XML the engine's reader reads back (entities for the texts).
bool BuildNewStrings(State& s, TextBuffer* out) {
    // Every append feeds ok, so the first failure ends the loop and makes the function return
    // false; the caller then writes no file at all rather than a partial one.
    bool ok = Put(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n<array id=\"STRINGS\">\n");
    int words = 0, strings = 0;
    for (int i = 0; i < s.entries.Count() && ok; ++i) {
        const Entry& e = s.entries[i];
        if (e.from_language_file) continue;
        if (e.comment) {
            // A comment of just "@" marks an empty line that separates groups of strings.
            if (strcmp(e.comment, "@") == 0) {
                ok = Put(out, "\n");
            } else {
                // "--" may not stand inside an XML comment.
                nString comment(e.comment);
                comment.Replace("--", "- -");
                ok = Put(out, " <!-- ") && Put(out, comment.Get()) && Put(out, " -->\n");
            }
            continue;
        }
        ok = Put(out, " <node\n  id = \"") && XML_AppendEscapedValue(out, e.source, VQ_XML_ESCAPE_ENGINE) &&
             Put(out, "\"\n  to = \"") && XML_AppendEscapedValue(out, e.translation, VQ_XML_ESCAPE_ENGINE) &&
             Put(out, "\" />\n");
        words += CountWords(e.source);
        ++strings;
    }
    return ok &&
           FormatAppend(out, "\n\n <!-- %d ref words in total. -->\n <!-- %d ref strings in total. -->\n", words,
                        strings) &&
           Put(out, "</array>\n</root>\n");
}

// Rewrites the whole file from all collected entries of the current language. The dirty flag is
// cleared before the attempt, so a failed write is logged and not repeated until something sets
// the flag again.
void WriteNewStrings(State& s) {
    if (!s.dirty || s.new_strings_path.IsEmpty()) return;
    s.dirty = false;
    TextBuffer out;
    if (!BuildNewStrings(s, &out)) {
        VQ_Log(2, "Out of memory writing '%s'.", s.new_strings_path.Get());
        return;
    }
    if (VQI_WriteWholeFile(s.new_strings_path.Get(), out.data, (size_t)out.length) != 1)
        VQ_Log(1, "Could not write '%s'.", s.new_strings_path.Get());
}

// A text the language file lacks: collected (developer mode) with itself as its translation.
const char* Collect(State& s, const char* text) {
    // These two names are settings rather than texts to show, so their fallback is a usable
    // default instead of the name itself.
    bool separator = strcmp(text, "THOUSANDS_SEPARATOR") == 0;
    bool time_format = strcmp(text, "TIME_FORMAT") == 0;
    // A language without a file of its own (English, the texts' own) shows its texts as they are.
    if (s.language_file_read && FirstReport(s, "missing\x1f" + std::string(s.language.Get()) + "\x1f" + text))
        VQ_Log(1, "Missing text '%.256s'", text);
    const char* fallback = separator ? "," : time_format ? "HH:MM:SS" : text;
    // Outside developer mode nothing is stored, and an ordinary text comes back as the caller's
    // own pointer, valid only as long as the caller keeps it.
    if (!VQ_IsDeveloperModeEnabled()) return fallback;
    if (separator || time_format) AppendComment(s, "@");
    // Storing the text puts it into the index, so the next lookup of the same source finds this
    // entry and does not come here again.
    Entry e = {DuplicateString(text), HashText(text), DuplicateString(fallback), nullptr, 0, 1};
    Append(s, e);
    s.dirty = true;
    return s.entries.Last().translation;
}

// Picks the mapping attribute for the current input mode. A missing source, a null mode and an
// unknown mode all end at the mouse's text.
const char* ControlInterfaceAttribute(State& s) {
    const char* mode = s.control_interface ? s.control_interface() : nullptr;
    if (!s.control_interface && !s.reported_control_interface) {
        s.reported_control_interface = true;
        VQ_Log(1, "Localisation has no control interface source yet: mapped texts use the mouse's.");
    }
    if (!mode) mode = "MOUSE";
    if (strcmp(mode, "TOUCH") == 0) return "text_touch";
    if (strcmp(mode, "GAMEPAD") == 0) return "text_gamepad";
    if (strcmp(mode, "KEYBOARD") == 0) return "text_keyboard";
    return "text_mouse";
}

// A ring of four result buffers per thread, for each of the two formatters.
char* NextRingBuffer(char (*ring)[64], int* next) {
    // The index runs 0, 1, 2, 3 and back to 0, so a result stays intact through the next three
    // calls of that formatter on the same thread, and the fourth overwrites it. A caller can
    // therefore use up to four results in one expression.
    char* buffer = ring[*next];
    *next = (*next + 1) & 3;
    return buffer;
}

// These adapters give the manager's functions the signatures that the Lua hook table expects.
// Scripts always get mapped texts translated, and do not learn whether a language change was
// refused.
nString HookLocalize(const char* text) { return nString(LocalizationManager::Localize(text)); }
void HookComment(const char* text) { LocalizationManager::LocalizeComment(text); }
void HookNewLine() { LocalizationManager::LocalizeNewLine(); }
nString HookMapped(const char* id) { return nString(LocalizationManager::LocalizeMapped(id, true)); }
nString HookNumber(int number) { return nString(LocalizationManager::LocalizeNumber(number)); }
nString HookTime(int milliseconds) { return nString(LocalizationManager::LocalizeTime((uint32_t)milliseconds)); }
void HookChangeLanguage(const char* language) { LocalizationManager::ChangeLanguage(language); }

}  // namespace

bool LocalizationManager::Init() {
    vq_program_t* program = VQI_GetCurrentProgram();
    return Init(program ? program->locale : nullptr);
}

bool LocalizationManager::Init(const char* locale) {
    State& s = S();
    {
        std::lock_guard<std::recursive_mutex> lock(s.mutex);
        s.thousands_separator = ',';
        s.hour_separator = ':';
        s.minute_separator = ':';
        // With no locale, an empty one or "auto", translation stays off: Localize returns its
        // argument and ChangeLanguage refuses.
        s.enabled = locale && *locale && strcmp(locale, "auto") != 0;
        s.initialised = true;
    }
    // Called after the lock is released, because ChangeLanguage runs the language-changed hook and
    // that should not happen with the mutex held.
    if (s.enabled) {
        VQ_Print("Initializing language translation.");
        ChangeLanguage(locale);
    }
    return true;
}

// The order counts: collected strings are written while the entries and their path still exist,
// and the search path is removed while the language name is still known. Translations and cut
// copies obtained earlier are invalid afterwards, including those retired by language changes.
void LocalizationManager::Shutdown() {
    State& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    if (s.enabled) {
        VQ_Print("LocalizationManager::Shutdown");
        WriteNewStrings(s);
    }
    ClearEntries(s, false);
    for (int i = 0; i < s.retired.Count(); ++i) free(s.retired[i]);
    s.retired.Clear();
    if (!s.language.IsEmpty())
        VQ_FileSystem_RemoveSearchPath(nString::CreateFormatted("res://data-%s", s.language.Get()).Get());
    s.language.Clear();
    s.new_strings_path.Clear();
    if (s.mapping_read) DataManager::ReleaseDatabaseByPath(kMappingFile);
    s.mapping_read = false;
    s.language_file_read = false;
    s.reported.clear();
    s.cut_texts.clear();
    s.enabled = false;
    s.initialised = false;
    s.dirty = false;
    s.thousands_separator = ',';
    s.hour_separator = ':';
    s.minute_separator = ':';
}

// Returns false and keeps the current language when translation is off, the name is null, or no
// file for the new language is found. The first language is accepted even without a file; its
// texts then show as they are.
bool LocalizationManager::ChangeLanguage(const char* language) {
    State& s = S();
    if (!language) return false;
    {
        std::lock_guard<std::recursive_mutex> lock(s.mutex);
        if (!s.enabled) return false;
        nString own_file = nString::CreateFormatted("res://data-%s/%s", language, kLanguageFile);
        nString current_path = nString::CreateFormatted("res://data-%s", s.language.Get());
        // The current language's folder is left out of the search: its own file would make
        // every unknown language look known.
        if (!s.language.IsEmpty()) VQ_FileSystem_RemoveSearchPath(current_path.Get());
        if (!VQ_FileSystem_FileExists(own_file.Get()) && !VQ_FileSystem_FileExists(kLanguageFile) &&
            !s.language.IsEmpty()) {
            // Puts back the folder removed above, so a refused change leaves the search paths as
            // they were.
            VQ_FileSystem_AddSearchPath(current_path.Get(), 1);
            return false;
        }
        // Must come before the name, the path and the entries change, or the old language's
        // collected strings would be lost or land in the new language's file.
        WriteNewStrings(s);
        s.language.Set(language);
        // The folder has to be on the search path before ReadLanguageFile, which opens the file by
        // its bare name.
        VQ_FileSystem_AddSearchPath(nString::CreateFormatted("res://data-%s", language).Get(), 1);
        s.new_strings_path.Format("user://language-new-strings-%s.xml", language);
        // Screens keep pointers to the old translations until they localise again below.
        ClearEntries(s, true);
        s.language_file_read = false;
        ReadLanguageFile(s);
        // The separators are looked up like any other text, so a language sets them in its own
        // file. Only the first byte is used, and an empty translation turns grouping off.
        const char* separator = Localize("THOUSANDS_SEPARATOR");
        s.thousands_separator = separator ? separator[0] : 0;
        const char* format = Localize("TIME_FORMAT");
        if (!format) format = "HH:MM:SS";
        size_t length = strlen(format);
        // The separators are taken by position: "HH.MM.SS" has a dot at 2 and at 5. A shorter
        // format leaves the corresponding separator unchanged.
        if (length > 2) s.hour_separator = format[2];
        if (length > 5) s.minute_separator = format[5];
        RegisterMappingTexts();
    }
    // The hook runs outside this function's lock, so screens can localise again without holding up
    // lookups from loader threads.
    if (s.language_changed) s.language_changed();
    return true;
}

// Returns null for a text that begins with '@', so callers must be ready for that. Null, empty and
// single-space texts come back unchanged and are never collected. A translation taken from an
// entry stays valid until Shutdown, even across language changes.
const char* LocalizationManager::Localize(const char* text) {
    State& s = S();
    if (!text || !s.enabled) return text;
    if (!text[0] || strcmp(text, " ") == 0) return text;
    if (text[0] == '@') return nullptr;
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    auto found = s.index.find(std::string_view(text));
    if (found != s.index.end()) {
        Entry& e = s.entries[found->second];
        ++e.use_count;
        return e.translation;
    }
    return Collect(s, text);
}

void LocalizationManager::LocalizeComment(const char* text) {
    State& s = S();
    if (!s.enabled || !text || !VQ_IsDeveloperModeEnabled()) return;
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    // A comment already present is not added again, so code that runs repeatedly leaves one copy
    // in the file.
    for (int i = 0; i < s.entries.Count(); ++i) {
        if (s.entries[i].comment && strcmp(s.entries[i].comment, text) == 0) return;
    }
    AppendComment(s, text);
    s.dirty = true;
}

void LocalizationManager::LocalizeNewLine() {
    State& s = S();
    if (!s.enabled || !VQ_IsDeveloperModeEnabled()) return;
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    AppendComment(s, "@");
    s.dirty = true;
}

// The plain "text" attribute takes precedence over those for an input mode. Failures give an empty
// string, never null, and are logged on every call. With translate false the result is the mapping
// database's own string, not a copy.
const char* LocalizationManager::LocalizeMapped(const char* id, bool translate) {
    State& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    // Asked of the data manager each time (its cache finds it by path): a database it released
    // is never used.
    DMDatabase* mapping = DataManager::GetDatabase(kMappingFile);
    s.mapping_read = true;
    DMArray* array = mapping ? mapping->GetArrayByIndex(0) : nullptr;
    if (!array) return "";
    DMNode* node = id ? array->GetNode(id) : nullptr;
    const char* text = node ? node->GetValue("text") : nullptr;
    if (node && !text) text = node->GetValue(ControlInterfaceAttribute(s));
    if (!text) {
        VQ_Log(1, "Localized text for id '%s' not found in '%s'.", id ? id : "", kMappingFile);
        return "";
    }
    if (!translate) return text;
    const char* translated = Localize(text);
    return translated ? translated : "";
}

// Unlike LocalizeMapped, an unknown key is returned as it is and reported once, so it can also be
// given text that is not a key.
const char* LocalizationManager::LocalizeKey(const char* key) {
    State& s = S();
    if (!key || !key[0] || strcmp(key, " ") == 0) return key;
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    // Once read, the data manager's cache finds the file by its path; a missing file is not
    // asked for (that would report it).
    DMDatabase* mapping =
        s.mapping_read || VQ_FileSystem_FileExists(kMappingFile) ? DataManager::GetDatabase(kMappingFile) : nullptr;
    if (mapping) s.mapping_read = true;
    DMArray* array = mapping ? mapping->GetArrayByIndex(0) : nullptr;
    DMNode* node = array ? array->GetNode(key) : nullptr;
    const char* text = node ? node->GetValue("text") : nullptr;
    if (node && !text) text = node->GetValue(ControlInterfaceAttribute(s));
    if (!text) {
        if (FirstReport(s, std::string("missing key\x1f") + key)) VQ_Log(1, "Missing text '%.256s'", key);
        return key;
    }
    // The whole text is the language file's key; what is shown is cut.
    const char* translated = Localize(text);
    return translated ? WithinLimit(s, translated, kMappingFile, key) : "";
}

const char* LocalizationManager::LocalizeNumber(int32_t number) {
    thread_local char ring[4][64];
    thread_local int next = 0;
    char* out = NextRingBuffer(ring, &next);
    char digits[16];
    int length = snprintf(digits, sizeof digits, "%d", number);
    char separator = S().thousands_separator;
    // The zero separator must be handled here, since writing it into the number would end the
    // string early.
    if (!separator) {
        memcpy(out, digits, (size_t)length + 1);
        return out;
    }
    int start = number < 0 ? 1 : 0;
    int w = 0;
    // A separator follows a digit when a multiple of three digits remain: -1234567 has 6 left
    // after the 1 and 3 after the 4, giving "-1,234,567". The start test skips the minus sign,
    // otherwise -123456 would become "-,123,456".
    for (int i = 0; i < length; ++i) {
        out[w++] = digits[i];
        int after = length - 1 - i;
        if (i >= start && after > 0 && after % 3 == 0) out[w++] = separator;
    }
    out[w] = 0;
    return out;
}

const char* LocalizationManager::LocalizeTime(uint32_t milliseconds) {
    thread_local char ring[4][64];
    thread_local int next = 0;
    char* out = NextRingBuffer(ring, &next);
    State& s = S();
    // Seconds within the hour, with milliseconds dropped. For 3725000 ms this is 125, shown as
    // "01:02:05" with the hour; 125000 ms is under an hour and shows as "02:05". Hours are not
    // wrapped at 24.
    uint32_t seconds = (milliseconds / 1000) % 3600;
    if (milliseconds > 3599999)
        snprintf(out, 64, "%.2u%c%.2u%c%.2u", milliseconds / 3600000, s.hour_separator, seconds / 60,
                 s.minute_separator, seconds % 60);
    else
        snprintf(out, 64, "%.2u%c%.2u", seconds / 60, s.minute_separator, seconds % 60);
    return out;
}

// Runs the mapping file's texts through Localize right after a language is loaded, so missing ones
// are reported or collected at once instead of when a screen first needs them. The lookups also
// count as uses, which keeps these translations out of the never-used list.
void LocalizationManager::RegisterMappingTexts() {
    State& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    if (!VQ_FileSystem_FileExists(kMappingFile)) return;
    DMDatabase* mapping = DataManager::GetDatabase(kMappingFile);
    s.mapping_read = true;
    DMArray* array = mapping ? mapping->GetArrayByIndex(0) : nullptr;
    if (!array) return;
    LocalizeComment(nString::CreateFormatted("Texts in localization mapping file '%s'.", kMappingFile).Get());
    const char* const keys[3] = {"text", "text_mouse", "text_touch"};
    for (int i = 0; i < array->GetSize(); ++i) {
        DMNode* node = array->GetNodeByIndex(i);
        const char* id = node ? node->id : nullptr;
        // Lookups find the first node of an id; a second one is never shown.
        if (id && array->GetNodeIndexById(id) != i && FirstReport(s, std::string("twice\x1f") + id))
            VQ_Log(1, "Text '%.64s' is defined twice in '%s'; the first is used.", id, kMappingFile);
        for (const char* key : keys) {
            const char* value = node ? node->GetValue(key) : nullptr;
            if (!value) continue;
            // Called only for its report on an overlong text. The lookup below needs the full
            // value, because that is the key in the language file.
            WithinLimit(s, value, kMappingFile, id ? id : "");
            Localize(value);
        }
    }
}

int LocalizationManager::GetNumberOfEntries() {
    State& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    return s.entries.Count();
}

// Copies the entry's fields, but the strings still belong to the manager and must not be freed.
// Its source and comment are gone after the next language change.
bool LocalizationManager::GetEntry(int index, Entry* out) {
    State& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    if (index < 0 || index >= s.entries.Count() || !out) return false;
    *out = s.entries[index];
    return true;
}

void LocalizationManager::RemoveLastEntry() {
    State& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    if (s.entries.Count() == 0) return;
    int last = s.entries.Count() - 1;
    Entry& e = s.entries[last];
    if (e.source) {
        auto found = s.index.find(std::string_view(e.source));
        // The index item is erased only if it refers to this entry; when an earlier entry has the
        // same source, that one must stay findable. This has to happen before the source is freed,
        // since the lookup and the stored key read it.
        if (found != s.index.end() && found->second == last) s.index.erase(found);
    }
    free(e.source);
    free(e.comment);
    // A screen may hold the translation until it localises again.
    if (e.translation) s.retired.Add(e.translation);
    s.entries.RemoveAt(last);
    s.dirty = true;
}

// The early test avoids taking the lock when there is nothing to write; WriteNewStrings tests the
// flag again under it.
void LocalizationManager::FlushNewStrings() {
    State& s = S();
    if (!s.dirty) return;
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    WriteNewStrings(s);
}

const char* LocalizationManager::GetNewStringsPath() { return S().new_strings_path.Get(); }
bool LocalizationManager::IsEnabled() { return S().enabled; }
const char* LocalizationManager::GetLanguage() { return S().language.Get(); }
// Null is allowed and means that nobody is told of a change.
void LocalizationManager::SetLanguageChangedHook(void (*hook)()) { S().language_changed = hook; }

void LocalizationManager::SetControlInterfaceSource(const char* (*source)()) {
    State& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    s.control_interface = source;
}

// Connects the script interface to this manager; until it runs, the hook table does not point
// here.
void LocalizationManager::InstallLuaHooks() {
    vq_lua_game_hooks_t* hooks = VQS_GetLuaGameHooks();
    hooks->localize = HookLocalize;
    hooks->localize_comment = HookComment;
    hooks->localize_new_line = HookNewLine;
    hooks->localize_mapped = HookMapped;
    hooks->localize_number = HookNumber;
    hooks->localize_time = HookTime;
    hooks->change_language = HookChangeLanguage;
}
