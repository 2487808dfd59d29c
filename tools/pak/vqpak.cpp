// vqpak: writes and lists PAK archives.
//   vqpak create <archive.pak> <folder>   packs every file below the folder, names relative to it
//   vqpak list <archive.pak>              prints each entry: size, time stamp, value, name

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/EngineFlags.h"
#include "core/Log.h"
#include "filesystem/PakArchive.h"
#include "filesystem/PakWriter.h"

namespace {

// The usage on stdout with 0 when asked for (--help, -h), on stderr with 2 after a wrong command line.
int Usage(bool asked) {
    fprintf(asked ? stdout : stderr,
            "usage: vqpak create <archive.pak> <folder>\n"
            "           packs every file below the folder into a new archive, names relative to the folder\n"
            "       vqpak list <archive.pak>\n"
            "           prints each entry: size, time stamp, value, name\n");
    return asked ? 0 : 2;
}

// Collects regular files below folder (links to files included, linked folders not followed).
bool Collect(const std::string& folder, const std::string& prefix, std::vector<std::string>* names) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        fprintf(stderr, "vqpak: cannot read folder '%s'\n", folder.c_str());
        return false;
    }
    std::vector<std::string> entries;
    // readdir returns names in whatever order the file system keeps them, so they are gathered and
    // sorted first; the same folder then gives the same order of entries on each machine.
    while (struct dirent* ent = readdir(dir)) {
        if (strcmp(ent->d_name, ".") != 0 && strcmp(ent->d_name, "..") != 0) entries.emplace_back(ent->d_name);
    }
    // Closed before the recursion below, so a deep tree does not hold one open folder handle per
    // level.
    closedir(dir);
    std::sort(entries.begin(), entries.end());
    bool ok = true;
    for (const std::string& e : entries) {
        std::string path = folder + "/" + e;
        struct stat st;
        // lstat looks at a link itself, so a link to a folder does not count as a folder and ends
        // in the branch below. There stat follows the link and accepts it only if it leads to a
        // regular file. This also keeps a link to a parent folder from recursing without end.
        if (lstat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            // The recursive call stands before the && so that it runs even after an earlier folder
            // failed, and every unreadable folder gets its message. With folder "data", the file
            // data/a/b.txt is stored as "a/b.txt".
            ok = Collect(path, prefix + e + "/", names) && ok;
        } else if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            names->push_back(prefix + e);
        }
    }
    return ok;
}

int Create(const char* archive, const char* folder) {
    // Trailing slashes are dropped so the joined paths get a single one: "data//" becomes "data".
    // The size test keeps a lone "/" from becoming empty.
    std::string root(folder);
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    std::vector<std::string> names;
    // An unreadable folder ends the command here, before the archive is opened for writing.
    if (!Collect(root, "", &names)) return 1;
    PakWriter* w = PakWriter_Open(archive);
    if (!w) {
        fprintf(stderr, "vqpak: cannot create '%s'\n", archive);
        return 1;
    }
    for (const std::string& name : names) {
        if (!PakWriter_AddFile(w, name.c_str(), (root + "/" + name).c_str(), 0)) {
            fprintf(stderr, "vqpak: refused '%s' (see the messages above)\n", name.c_str());
            PakWriter_Abort(w);
            return 1;
        }
    }
    if (!PakWriter_Finish(w)) {
        fprintf(stderr, "vqpak: failed to write '%s'\n", archive);
        return 1;
    }
    printf("%s: %zu files\n", archive, names.size());
    return 0;
}

int List(const char* archive) {
    int fd = open(archive, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        fprintf(stderr, "vqpak: cannot open '%s'\n", archive);
        return 1;
    }
    PakFdSource source(fd);
    PakArchive* pak = ReadPAK(&source, archive);
    // The descriptor is done with once ReadPAK returns, so it is closed ahead of the null check
    // and both outcomes release it.
    close(fd);
    if (!pak) {
        fprintf(stderr, "vqpak: '%s' is not a valid archive\n", archive);
        return 1;
    }
    // The list holds pointers into the archive's index, sorted by name in byte order, so the
    // archive has to stay alive until the last line is printed.
    std::vector<const PakEntry*> entries;
    for (const auto& it : pak->index) entries.push_back(&it.second);
    std::sort(entries.begin(), entries.end(),
              [](const PakEntry* a, const PakEntry* b) { return strcmp(a->name.Get(), b->name.Get()) < 0; });
    for (const PakEntry* e : entries) printf("%10u %10u %08x %s\n", e->size, e->time, e->value, e->name.Get());
    delete pak;
    return 0;
}

// The archive code reports through the engine log; the command shows its warnings and errors.
void PrintReports() {
    // The lock is held over the whole loop because the count and the line pointers refer to the
    // console's shared history.
    VQConsole* console = VQI_GetConsole();
    console->Lock();
    for (int i = 0; i < console->HistoryCount(); ++i) {
        const ConsoleLine* line = console->HistoryLine(i);
        if (line && line->text && (line->level == 1 || line->level == 2)) fprintf(stderr, "%s\n", line->text);
    }
    console->Unlock();
}

}  // namespace

int main(int argc, char** argv) {
    // The log is set up before either command runs, because PrintReports later reads this
    // console's history.
    VQI_SetConsoleEnabled(true);
    VQI_SetLoggingEnabled(false);
    VQI_SetVerbosity(1);
    VQI_GetConsole()->Start(nullptr);
    if (argc == 2 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0)) return Usage(true);
    int result;
    if (argc == 4 && strcmp(argv[1], "create") == 0) {
        result = Create(argv[2], argv[3]);
    } else if (argc == 3 && strcmp(argv[1], "list") == 0) {
        result = List(argv[2]);
    } else {
        return Usage(false);
    }
    // Reached after success too, so a command that worked still shows its warnings.
    PrintReports();
    return result;
}
