#include "stage/HeldDatabases.h"

#include <mutex>
#include <utility>
#include <vector>

namespace {

// The held databases and their hold counts. Look-up and hold, and last let-go and release, each
// happen under the one lock, so that no database is handed out while it is being freed.
std::mutex s_holdsMutex;
std::vector<std::pair<DMDatabase*, int>> s_holds;

}  // namespace

DMDatabase* World_HoldDatabase(const char* path) {
    std::lock_guard<std::mutex> lock(s_holdsMutex);
    DMDatabase* database = DataManager::GetDatabase(path);
    for (std::pair<DMDatabase*, int>& hold : s_holds) {
        if (hold.first == database) {
            ++hold.second;
            return database;
        }
    }
    s_holds.emplace_back(database, 1);
    return database;
}

void World_LetGoOfDatabase(DMDatabase* database) {
    if (!database) return;
    // Released under the lock: a hold starting meanwhile would be handed the database being freed.
    std::lock_guard<std::mutex> lock(s_holdsMutex);
    for (size_t i = 0; i < s_holds.size(); ++i) {
        if (s_holds[i].first != database) continue;
        if (--s_holds[i].second > 0) return;
        s_holds.erase(s_holds.begin() + (long)i);
        break;
    }
    DataManager::ReleaseDatabase(database);
}
