/*
 * Creates a temporary host folder, makes it the user folder of the virtual file system for the
 * life of the object, and lists the regular files directly inside it.
 */
#include "DataTestSupport.h"

#include "filesystem/FileSystemSetup.h"

#include <dirent.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

TempDataFolder::TempDataFolder() {
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array.
    char pattern[] = "/tmp/vq-data-test-XXXXXX";
    const char* made = mkdtemp(pattern);
    dir_ = made ? made : "/tmp";
    // user:// is this folder; res:// a folder inside it.
    std::filesystem::create_directories(dir_ + "/.res");
    VQFileSystem::Initialize((dir_ + "/.res").c_str());
    vq_folder_roots_t roots;
    roots.res.Set((dir_ + "/.res").c_str());
    roots.user.Set(dir_.c_str());
    roots.cache.Set((dir_ + "/.cache").c_str());
    roots.logs.Set((dir_ + "/.logs").c_str());
    VQFileSystem::InitializeUserPaths(&roots);
}

TempDataFolder::~TempDataFolder() {
    VQFileSystem::Shutdown();
    std::error_code ignored;
    // The fallback folder is shared with other programs and must not be deleted.
    if (dir_ != "/tmp") std::filesystem::remove_all(dir_, ignored);
}

std::vector<std::string> TempDataFolder::List() const {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir_.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (e->d_type == DT_REG) names.push_back(n);
        }
        closedir(d);
    }
    return names;
}
