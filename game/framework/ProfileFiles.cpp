/*
 * Profile databases are filled here from a file or from the cloud store, and numbers in them are
 * parsed strictly. Both routes end in the same byte parser, which recognises scrambled data by its
 * tag. Content that does not parse is kept under another name and the database is emptied, so a
 * caller gets a whole profile or an empty one, not a part of one. The names used for that are
 * gathered behind a mutex until TakeSetAsideNames collects them.
 */
#include "framework/ProfileFiles.h"

#include <ctype.h>
#include <errno.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <mutex>

#include "core/CoreServices.h"
#include "core/Log.h"
#include "core/PlatformServices.h"
#include "data/DataManager.h"
#include "data/SaveScrambler.h"
#include "data/XMLReaderBase.h"
#include "filesystem/FileSystemService.h"

namespace {

// Made at the first call and kept for the life of the process.
locale_t CLocale() {
    static locale_t locale = newlocale(LC_ALL_MASK, "C", (locale_t)0);
    return locale;
}

// An empty rest passes too, so the parsers accept "12" and "12 " but not "12a". The cast is needed
// because isspace is undefined for negative char values.
bool OnlyBlanks(const char* text) {
    while (*text && isspace((unsigned char)*text)) ++text;
    return *text == '\0';
}

std::mutex g_set_aside_mutex;
std::vector<std::string> g_set_aside;

void NoteSetAside(const std::string& name) {
    std::lock_guard<std::mutex> lock(g_set_aside_mutex);
    g_set_aside.push_back(name);
}

bool CloudTaken(const std::string& key) { return ProfileFiles::CloudHolds(key.c_str()); }

// Parses bytes (plain, or the scrambled save form) into the database.
bool LoadBytes(DMDatabase* database, const uint8_t* bytes, size_t length) {
    if (!SaveScrambler::HasTag(bytes, length)) return database->LoadFromMemory(bytes, length) != 0;
    size_t plain_length = 0;
    uint8_t* plain = SaveScrambler::Unscramble(bytes, length, &plain_length);
    if (!plain) return false;
    bool loaded = database->LoadFromMemory(plain, plain_length) != 0;
    // The unscrambled copy is ours to free, whether or not it parsed, so the result is held until
    // after this.
    free(plain);
    return loaded;
}

DMDatabase* LoadFromCloud(const char* path, bool* found) {
    if (!VQ_Cloud_IsAvailable()) return nullptr;
    DMDatabase* database = DataManager::CreateDatabase(path);
    // Emptied before the lookup, so that a key without data gives an empty database.
    database->FreeArrays();
    vq_buffer_t* data = VQ_Cloud_GetData(path);
    if (!data) return database;
    *found = true;
    // A negative length is taken as zero bytes.
    if (!LoadBytes(database, (const uint8_t*)data->data, data->length > 0 ? (size_t)data->length : 0)) {
        database->FreeArrays();
        // The bytes are copied to an unused key, because the next save of this profile replaces
        // what is stored under path.
        std::string aside = VQFileSystem::CorruptName(path, CloudTaken);
        VQ_Cloud_SetData(aside.c_str(), data->data, data->length);
        NoteSetAside(aside);
        VQ_Popup(2, "Profile data '%s' in the cloud store does not load; it is kept as '%s'.", path, aside.c_str());
    }
    VQ_FreeByteBuffer(data);
    return database;
}

// The bytes of a file, bounded by what the XML reader takes (plus the scrambled header).
bool ReadFileBytes(const char* path, std::string* bytes) {
    vq_file_t* file = VQ_FileSystem_OpenFile(path, "r");
    if (!file) return false;
    // Checked before the buffer is sized, so a negative or huge size is refused, and the casts to
    // 32 bits below lose nothing.
    bool ok = file->size >= 0 && (uint64_t)file->size <= (uint64_t)VQ_XML_MAX_DOCUMENT_SIZE + VQ_SCRAMBLE_HEADER_SIZE;
    if (ok) {
        bytes->resize((size_t)file->size);
        uint32_t got = bytes->empty() ? 0 : VQ_FileSystem_ReadFile(&(*bytes)[0], (uint32_t)bytes->size(), file);
        // A short read counts as a failure; an empty file counts as read, with zero bytes.
        ok = got == bytes->size();
    }
    VQ_FileSystem_CloseFile(file);
    return ok;
}

// Loads a file (plain or scrambled) into the database, whose path stays the profile's own.
bool LoadFile(DMDatabase* database, const char* file, const char* path) {
    database->FreeArrays();
    std::string bytes;
    bool loaded = ReadFileBytes(file, &bytes) && LoadBytes(database, (const uint8_t*)bytes.data(), bytes.size());
    // After reading "0.xml.bak" the database must still be saved as "0.xml", so the path is put
    // back to the profile's own.
    database->SetPath(path);
    if (!loaded) database->FreeArrays();
    return loaded;
}

// A file that does not load goes out of the way of the next save under its .corrupt name.
void SetAside(const char* file) {
    std::string aside = VQFileSystem::SetAsideDamaged(file);
    if (!aside.empty()) {
        NoteSetAside(aside);
        VQ_Popup(2, "Profile file '%s' does not load; it is kept as '%s'.", file, aside.c_str());
    } else {
        VQ_Popup(2, "Profile file '%s' does not load and cannot be set aside.", file);
    }
}

// The file, else its .bak; what does not load is set aside, so that the next save (which keeps
// the file it replaces as the .bak) never writes over it.
DMDatabase* LoadFromFile(const char* path, bool* found) {
    DMDatabase* database = DataManager::CreateDatabase(path);
    std::string backup = std::string(path) + ".bak";
    // Both are looked up before anything is moved, because SetAside renames files and the last
    // message must tell what was there at the start.
    const bool has_file = VQ_FileSystem_FileExists(path) != 0;
    const bool has_backup = VQ_FileSystem_FileExists(backup.c_str()) != 0;
    // Neither file is the normal state of an unused slot: no report, and found stays false.
    if (!has_file && !has_backup) {
        database->FreeArrays();
        return database;
    }
    *found = true;
    if (has_file) {
        if (LoadFile(database, path, path)) return database;
        SetAside(path);
    }
    if (has_backup) {
        if (LoadFile(database, backup.c_str(), path)) {
            VQ_Log(1, "Profile file '%s' is read from '%s'.", path, backup.c_str());
            return database;
        }
        SetAside(backup.c_str());
    }
    database->FreeArrays();
    VQ_Popup(2, "Profile file '%s' has no copy that loads (%s); it starts anew.", path,
             has_file && has_backup ? "neither the file nor its backup"
             : has_file             ? "no backup"
                                    : "only a backup");
    return database;
}

}  // namespace

namespace ProfileFiles {

DMDatabase* LoadDatabase(const char* path, bool cloud, bool* found) {
    bool ignored = false;
    // Lets the two loaders write through found without checking it.
    if (!found) found = &ignored;
    *found = false;
    return cloud ? LoadFromCloud(path, found) : LoadFromFile(path, found);
}

bool CloudHolds(const char* key) {
    vq_buffer_t* data = VQ_Cloud_GetData(key);
    VQ_FreeByteBuffer(data);
    return data != nullptr;
}

void TakeSetAsideNames(std::vector<std::string>* names) {
    std::lock_guard<std::mutex> lock(g_set_aside_mutex);
    // The swap hands the names over, and the clear then drops what the caller's vector held
    // before: the result replaces its content.
    names->swap(g_set_aside);
    g_set_aside.clear();
}

int64_t ReadMilliseconds(DMDatabase* database, const char* category, const char* node) {
    const char* text = database ? database->GetValue(category, node, "value") : nullptr;
    if (!text) return 0;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would make
    // a good number look bad.
    errno = 0;
    char* end = nullptr;
    long long value = strtoll(text, &end, 10);
    if (end == text || errno == ERANGE || !OnlyBlanks(end) || value < 0) {
        VQ_Popup(1, "Profile value %s/%s '%s' is not a time; 0 is used.", category, node, text);
        return 0;
    }
    return (int64_t)value;
}

bool ParseInt(const char* text, int* out) {
    if (!text) return false;
    errno = 0;
    char* end = nullptr;
    long value = strtol(text, &end, 10);
    // The range test matters where long has 64 bits: "3000000000" parses without ERANGE but does
    // not fit an int. On failure out keeps its old value.
    if (end == text || errno == ERANGE || !OnlyBlanks(end) || value < INT32_MIN || value > INT32_MAX) return false;
    *out = (int)value;
    return true;
}

bool ParseDecimal(const char* text, double* out) {
    if (!text) return false;
    char* end = nullptr;
    // "0.5" reads the same under whatever locale the process has set; "0,5" is refused, since ",5"
    // is left over. Overflow gives an infinity, so callers that need a finite number test for it.
    double value = strtod_l(text, &end, CLocale());
    if (end == text || !OnlyBlanks(end)) return false;
    *out = value;
    return true;
}

std::string FormatDecimal2(double value) {
    // uselocale changes the calling thread alone, so other threads keep their locale; the previous
    // one is put back before returning.
    locale_t previous = uselocale(CLocale());
    char text[64];
    snprintf(text, sizeof(text), "%.2f", value);
    uselocale(previous);
    return text;
}

}  // namespace ProfileFiles
