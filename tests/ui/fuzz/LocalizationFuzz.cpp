// Bytes as a language file, a mapping file and texts to look up, through the localisation
// manager in developer mode: ChangeLanguage, Localize, LocalizeMapped, LocalizeNumber,
// LocalizeTime, comments and the new-strings writer. The written file must parse back to exactly
// the collected strings, in order, and nothing may crash.
//
// Input: <language.xml> 0x00 <localized-texts.xml> 0x00 <texts, one a line>.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "data/DataManager.h"
#include "data/EngineXMLReader.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "ui/Localization.h"

namespace {

// Empty until Start has filled it, so it doubles as the sign that set-up is done. Afterwards it
// holds the temporary folder under which the host files are written; the folder stays for the
// whole process and each input overwrites the same files in it.
std::string g_res;

void Start() {
    VQI_InitMainThread();
    VQI_CreateEngineMutexes();
    VQI_SetConsoleEnabled(false);
    char folder[] = "/tmp/vq-loc-fuzz-XXXXXX";
    // mkdtemp replaces the X characters in place, which is why folder is a writable array and is
    // copied to g_res only after the call.
    if (!mkdtemp(folder)) abort();
    g_res = folder;
    VQFileSystem::Initialize(folder);
    vq_folder_roots_t roots;
    roots.res = folder;
    roots.user = (g_res + "/user").c_str();
    roots.cache = (g_res + "/cache").c_str();
    roots.logs = (g_res + "/logs").c_str();
    VQFileSystem::InitializeUserPaths(&roots);
    VQ_FileSystem_AddSearchPath("res://", 0);
    // fopen creates files but not folders, so data-fz has to exist before the first input writes
    // its language.xml there.
    mkdir((g_res + "/data-fz").c_str(), 0700);
    VQI_SetDeveloperMode(true);
}

// Mode "wb" truncates, so nothing of a longer previous input remains behind a shorter one. Size 0
// leaves an empty file, which is a valid case here, and a failed open or a short write aborts
// rather than testing the wrong bytes.
void WriteHostFile(const std::string& path, const char* bytes, size_t size) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) abort();
    if (size && fwrite(bytes, 1, size, f) != size) abort();
    fclose(f);
}

// The part up to the next 0 byte (or the end).
std::string NextPart(const uint8_t** data, size_t* size) {
    // With the bytes 'a' 0 'b', the first call returns "a" and moves on by 2, the second returns
    // "b" and leaves size 0, and the third returns an empty string. Missing parts are therefore
    // empty, and bytes after a third 0 are ignored.
    const uint8_t* end = (const uint8_t*)memchr(*data, 0, *size);
    size_t n = end ? (size_t)(end - *data) : *size;
    std::string part((const char*)*data, n);
    *data += end ? n + 1 : n;
    *size -= end ? n + 1 : n;
    return part;
}

// Returns the id and to of each node block in file order, duplicates included, since the caller
// compares order and count as well as content.
std::vector<std::pair<std::string, std::string>> ReadBack(const char* path) {
    std::vector<std::pair<std::string, std::string>> strings;
    EngineXMLReader reader;
    if (!reader.OpenFile(path)) {
        fprintf(stderr, "The new-strings file '%s' does not open.\n", path);
        abort();
    }
    while (XMLBlock* block = reader.ReadNextBlock()) {
        if (!block->name || strcmp(block->name, "node") != 0) continue;
        // Declared inside the loop so that a node without one of the attributes yields an empty
        // string, not the value of the node before it.
        std::string id, to;
        for (int i = 0; i < block->numPairs; ++i) {
            if (strcmp(block->keys[i], "id") == 0) id = block->values[i];
            if (strcmp(block->keys[i], "to") == 0) to = block->values[i];
        }
        strings.emplace_back(id, to);
    }
    // The loop ends on a null block whatever the cause, so this tells a finished file from one
    // where the reader stopped early.
    if (!reader.IsAtEnd() || !reader.IsActive()) {
        fprintf(stderr, "The new-strings file does not parse to its end.\n");
        abort();
    }
    return strings;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (g_res.empty()) Start();
    std::string language = NextPart(&data, &size);
    std::string mapping = NextPart(&data, &size);
    std::string texts = NextPart(&data, &size);
    WriteHostFile(g_res + "/data-fz/language.xml", language.data(), language.size());
    WriteHostFile(g_res + "/localized-texts.xml", mapping.data(), mapping.size());
    // The path is the same for each input while its bytes change, so the database is released
    // after the new file is written and before Init.
    DataManager::ReleaseDatabaseByPath("localized-texts.xml");

    LocalizationManager::Init("fz");
    LocalizationManager::ChangeLanguage("fz");  // a second switch reads the files again
    LocalizationManager::LocalizeComment("Strings of the fuzzer:");
    size_t start = 0;
    // At most 32 texts are looked up. The <= lets a final empty text through: "a\n" gives "a",
    // then "" at start 2, and start 3 ends the loop.
    for (int i = 0; i < 32 && start <= texts.size(); ++i) {
        size_t end = texts.find('\n', start);
        if (end == std::string::npos) end = texts.size();
        std::string text = texts.substr(start, end - start);
        LocalizationManager::Localize(text.c_str());
        LocalizationManager::LocalizeMapped(text.c_str(), (i & 1) != 0);
        int32_t number = 0;
        // Takes up to four leading bytes of the text and leaves the rest zero, so an empty text
        // gives 0. A negative number becomes a very large unsigned time below.
        memcpy(&number, text.data(), text.size() < 4 ? text.size() : 4);
        LocalizationManager::LocalizeNumber(number);
        LocalizationManager::LocalizeTime((uint32_t)number);
        if (i % 5 == 4) LocalizationManager::LocalizeNewLine();
        start = end + 1;
    }
    // Has to come before ReadBack, which opens the file written here.
    LocalizationManager::FlushNewStrings();

    std::vector<std::pair<std::string, std::string>> collected;
    for (int i = 0; i < LocalizationManager::GetNumberOfEntries(); ++i) {
        LocalizationManager::Entry e;
        // Entries that came from the language file are left out, as are those without a source;
        // index order is the order expected in the file.
        if (LocalizationManager::GetEntry(i, &e) && !e.from_language_file && e.source)
            collected.emplace_back(e.source, e.translation);
    }
    std::vector<std::pair<std::string, std::string>> written = ReadBack("user://language-new-strings-fz.xml");
    if (written != collected) {
        fprintf(stderr, "Written %zu strings, collected %zu.\n", written.size(), collected.size());
        // Stops at the shorter list, so surplus strings show only in the two counts above.
        for (size_t i = 0; i < written.size() && i < collected.size(); ++i) {
            if (written[i] != collected[i])
                fprintf(stderr, "#%zu written '%s' -> '%s', collected '%s' -> '%s'\n", i, written[i].first.c_str(),
                        written[i].second.c_str(), collected[i].first.c_str(), collected[i].second.c_str());
        }
        abort();
    }
    LocalizationManager::Shutdown();
    return 0;
}
