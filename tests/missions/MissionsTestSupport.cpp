/*
 * Gives each progression test a new profile and an in-memory data folder, and clears the caches
 * that would carry data over from the test before. Start must come first, because Write and
 * CopyShipped put their files into the folder it chose.
 */
#include "MissionsTestSupport.h"

#include <sys/stat.h>

#include "../framework/FrameworkTestSupport.h"
#include "../script/LuaTestSupport.h"
#include "actors/EnhancementCatalogue.h"
#include "actors/LevelScaling.h"
#include "actors/WeaponType.h"
#include "missions/ExperienceCurve.h"
#include "missions/MetaText.h"

namespace mtest {

namespace {
std::string g_folder;
int g_count = 0;
}  // namespace

std::string Start(const char* features) {
    fwtest::StartFresh();
    mkdir(fwtest::UserPath("profiles").c_str(), 0700);
    fwtest::StartManagers(features);
    // Each start reads its own files: the data manager keeps what it read by path.
    g_folder = "mem://progression" + std::to_string(++g_count);
    MetaText::SetDataFolder(g_folder.c_str());
    MetaText::ResetReports();
    EnhancementManager::ClearCatalogue();
    LevelScaling::ResetForTests();
    ExperienceCurve::ResetForTests();
    return g_folder;
}

void Finish() {
    EnhancementManager::ClearCatalogue();
    WeaponType::DeleteAll();
    MetaText::SetDataFolder("");
    fwtest::Finish();
}

// Write a file before the code under test first reads it, since a path that was already read is
// not read again.
void Write(const std::string& file, const std::string& text) {
    luatest::WriteMemFile((g_folder + "/" + file).c_str(), text);
}

std::string Xml(const std::string& arrays) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n" + arrays + "</root>\n";
}

// Without VQ_SOURCE_DIR this does nothing, and the data folder stays without the file.
void CopyShipped(const std::string& file) {
#ifdef VQ_SOURCE_DIR
    Write(file, fwtest::ReadHostFile(std::string(VQ_SOURCE_DIR) + "/data/base/" + file));
#endif
}

void AddEnhancement(const char* id, const char* category, int medal_requirement, float health, float melee,
                    float forced) {
    // The catalogue takes over the new object; it is not deleted here.
    Enhancement* e = new Enhancement();
    e->id.Set(id);
    e->category.Set(category);
    e->medal_requirement = medal_requirement;
    e->health_increase = health;
    e->melee_damage_increase = melee;
    e->forced_hit_points = forced;
    EnhancementManager::AddEnhancement(e);
}

}  // namespace mtest
