#include "stage/GroundTile.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "core/Log.h"

namespace {
std::mutex s_mutex;
std::map<std::string, std::unique_ptr<GroundTileType>> s_types;
std::atomic<bool> s_reported{false};
}  // namespace

GroundTileType* GroundTileType::Get(const char* name) {
    if (!name || !*name) return nullptr;
    std::lock_guard<std::mutex> lock(s_mutex);
    auto found = s_types.find(name);
    if (found != s_types.end()) return found->second.get();
    // Tile sheets ("ground-tiles.xml") are not read yet: a tile is known by its name alone.
    if (!s_reported.exchange(true)) VQ_Print("Ground tile sheets are not available yet: tiles are kept by name only.");
    GroundTileType* type = new GroundTileType();
    type->name.Set(name);
    s_types[name].reset(type);
    return type;
}

void GroundTileType::FreeAll() {
    std::lock_guard<std::mutex> lock(s_mutex);
    s_types.clear();
}
