// The create-mod screen's fields and tags from the input through ValidateInput and CreateModBase.
// docs:// lies on a tmpfs folder (/dev/shm: the files stay in memory and go after each input).
// Refused fields (too short, or text mod-info.xml could not give back exactly: not UTF-8, control
// characters, too long) make nothing at all; accepted ones make exactly one folder directly in the mods
// folder, holding the three files, whose mod-info.xml reads back the fields as given; a second
// creation is refused with the existence lines and changes nothing.
//
// Input: folder name, title, author, description and tags (comma-separated words, each a checked
// "Tag_<word>" box; a word starting with '-' an unchecked one), separated by the byte 0xFF.
#include <dirent.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../../framework/FrameworkTestSupport.h"
#include "core/EngineFlags.h"
#include "data/DataManager.h"
#include "data/XMLTextEscape.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "screens/MetagameServices.h"
#include "screens/ScreenCreateMod.h"
#include "ui/UISet.h"
#include "ui/components/UICompCheckbox.h"

namespace {

std::string g_user;

void Popup(const char*, const char*) {}
const char* NoExtension(const char*, const char*) { return nullptr; }
void NoAnalytics(const char*, float) {}
const Metagame::Sinks kSinks = {Popup, NoExtension, NoAnalytics};
std::vector<std::string> g_at_start;  // the user folder's entries before the first input
std::vector<std::string> UserEntries();

void Start() {
    if (!g_user.empty()) return;
    char folder[] = "/dev/shm/vqmodfuzz-XXXXXX";
    if (!mkdtemp(folder)) abort();
    g_user = folder;
    // The engine's fakes first, then the game's data as res://, then user:// (as the editor's tests).
    fwtest::StartIn(g_user);
    VQFileSystem::Initialize(VQ_FIXTURE_DATA_DIR);
    VQ_FileSystem_AddSearchPath("res://base/", 0);
    fwtest::StartIn(g_user);
    Metagame::SetSinks(&kSinks);
    g_at_start = UserEntries();
    atexit([] { fwtest::Finish(); });
    VQI_SetVerbosity(3);  // the reports of refused fields would fill the console
}

void Fail(const char* what, const std::string& detail) {
    fprintf(stderr, "%s: '%.500s'\n", what, detail.c_str());
    abort();
}

// The entries of a host folder (without "." and "..").
std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir))
            if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) names.push_back(entry->d_name);
        closedir(dir);
    }
    return names;
}

bool IsFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The user folder's entries, and those of its documents folder ("documents/<name>").
std::vector<std::string> UserEntries() {
    std::vector<std::string> all;
    for (const std::string& top : Entries(g_user)) {
        all.push_back(top);
        if (top == "documents")
            for (const std::string& name : Entries(g_user + "/documents")) all.push_back("documents/" + name);
    }
    return all;
}

// What the user folder holds that it did not hold at the start.
std::vector<std::string> Made() {
    std::vector<std::string> made;
    for (const std::string& entry : UserEntries())
        if (std::find(g_at_start.begin(), g_at_start.end(), entry) == g_at_start.end()) made.push_back(entry);
    return made;
}

class FuzzCreateMod : public ScreenCreateMod {
public:
    void AddTag(const std::string& word) {
        if (!ui_set) ui_set = new UISet();
        const bool checked = word.empty() || word[0] != '-';
        UICompCheckbox* box = new UICompCheckbox();
        box->kind = UICOMP_CHECKBOX;
        box->name.Set(("Tag_" + (checked ? word : word.substr(1))).c_str());
        box->value = checked ? 1 : 0;
        ui_set->Add(box);
    }
};

std::string Value(const char* info, const char* node) {
    const char* value = DataManager::GetValue(info, "INFO", node, "value");
    return value ? value : "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Start();
    std::vector<std::string> parts = fwtest::SplitFuzzInput(data, size, 5);
    FuzzCreateMod screen;
    screen.mod.source_path = parts[0].c_str();
    screen.mod.title = parts[1].c_str();
    screen.mod.author = parts[2].c_str();
    screen.mod.description = parts[3].c_str();
    std::string expected_tags;
    for (size_t from = 0, n = 0; from <= parts[4].size() && n < 32 && !parts[4].empty(); ++n) {
        size_t end = parts[4].find(',', from);
        if (end == std::string::npos) end = parts[4].size();
        const std::string word = parts[4].substr(from, end - from);
        screen.AddTag(word);
        if (word.empty() || word[0] != '-') {
            const std::string tag = word.substr(0, word.find('\0'));
            expected_tags += (expected_tags.empty() ? "" : ",") + tag;
        }
        from = end + 1;
    }
    screen.ReadFields();
    if (expected_tags != screen.mod.tags.Get()) Fail("the tags read", screen.mod.tags.Get());

    const std::string folder_name = screen.mod.source_path.Get();
    // A typed field that mod-info.xml could not give back exactly is refused with its line.
    bool typed_ok = true;
    for (const char* text : {screen.mod.title.Get(), screen.mod.author.Get(), screen.mod.tags.Get()})
        typed_ok = typed_ok && !XML_TypedTextProblem(text, ScreenCreateMod::kTypedTextLimit, false);
    typed_ok = typed_ok && !XML_TypedTextProblem(screen.mod.description.Get(), ScreenCreateMod::kTypedTextLimit, true);
    const bool acceptable = ScreenCreateMod::FolderNameAllowed(folder_name.c_str()) && screen.mod.title.Length() >= 2 &&
                            screen.mod.author.Length() >= 2 && !screen.mod.tags.IsEmpty() && typed_ok;
    const std::string errors = screen.ValidateInput();
    if (errors.empty() != acceptable) Fail("the validation's lines", errors);
    for (size_t at = 0; at < errors.size(); at = errors.find('\n', at) + 1)
        if (errors[at] != '-' || errors.find('\n', at) == std::string::npos) Fail("a validation line", errors);

    screen.last_popup_title.clear();
    screen.CreateModBase();
    const std::vector<std::string> made = Made();
    if (!acceptable) {
        if (screen.last_popup_title != "Mod info errors") Fail("refused fields, popup", screen.last_popup_title);
        if (!made.empty()) Fail("refused fields made", made[0]);
        return 0;
    }
    if (screen.last_popup_title != "Success!") Fail("accepted fields, popup", screen.last_popup_title);
    // Exactly the one folder, directly in the mods folder, with its three files.
    const std::string mods = g_user + "/documents/Kvorn Mods";
    if (made.size() != 1 || made[0] != "documents/Kvorn Mods") Fail("made outside the mods folder", made.back());
    const std::vector<std::string> folders = Entries(mods);
    if (folders.size() != 1 || folders[0] != folder_name || !IsFolder(mods + "/" + folder_name))
        Fail("the mods folder holds", folders.empty() ? "" : folders[0]);
    std::vector<std::string> files = Entries(mods + "/" + folder_name);
    if (files.size() != 3) {
        std::string names;
        for (const std::string& file : files) names += file + " ";
        Fail("the mod folder's files", names);
    }
    for (const char* file : {"mod-info.xml", "preview.jpg", "launch-stage.xml"})
        if (!fwtest::HostFileExists(mods + "/" + folder_name + "/" + file)) Fail("missing", file);

    // mod-info.xml reads back the fields.
    const std::string info = std::string(ScreenCreateMod::kModsFolder) + "/" + folder_name + "/mod-info.xml";
    DataManager::ReleaseDatabaseByPath(info.c_str());
    if (Value(info.c_str(), "title") != screen.mod.title.Get()) Fail("title read back", Value(info.c_str(), "title"));
    if (Value(info.c_str(), "author") != screen.mod.author.Get())
        Fail("author read back", Value(info.c_str(), "author"));
    if (Value(info.c_str(), "description") != screen.mod.description.Get())
        Fail("description read back", Value(info.c_str(), "description"));
    if (Value(info.c_str(), "tags") != screen.mod.tags.Get()) Fail("tags read back", Value(info.c_str(), "tags"));
    DataManager::ReleaseDatabaseByPath(info.c_str());

    // Again: refused with the existence lines, the files as they were.
    const std::string before = fwtest::ReadHostFile(mods + "/" + folder_name + "/mod-info.xml");
    const std::string again = screen.ValidateInput();
    if (again.find("(mod-info.xml exists)") == std::string::npos ||
        again.find("(preview.jpg exists)") == std::string::npos)
        Fail("a second creation", again);
    screen.CreateModBase();
    if (screen.last_popup_title != "Mod info errors") Fail("a second creation, popup", screen.last_popup_title);
    if (fwtest::ReadHostFile(mods + "/" + folder_name + "/mod-info.xml") != before) Fail("rewritten", folder_name);

    const std::string remove = "rm -rf '" + mods + "'";
    if (system(remove.c_str()) != 0) abort();
    return 0;
}
