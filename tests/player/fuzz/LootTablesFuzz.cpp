// Loot tables and weapon lists from arbitrary bytes (split at the first zero byte) through a fresh
// manager's Init, a roll of every table and 600 update steps: never a crash, at most 64 items a
// drop, finite delays and positions.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <cmath>

#include "../../filesystem/fuzz/FuzzFileSystem.h"
#include "actors/Actor.h"
#include "player/LootManager.h"
#include "stage/KeyValueStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzfs::SetUpFileSystems();
    const uint8_t* split = (const uint8_t*)memchr(data, 0, size);
    const size_t first = split ? (size_t)(split - data) : size;
    const size_t second = split ? size - first - 1 : 0;
    if (!fuzzfs::WriteMemoryFile("mem://fz/loot_settings.xml", data, first)) return 0;
    if (!fuzzfs::WriteMemoryFile("mem://fz/weapon_loot.xml", split ? split + 1 : data, second)) return 0;
    LootManager::SetDataFolder("mem://fz");
    LootManager& loot = LootManager::Get();
    loot.Reset();
    loot.Init();
    Actor source;
    for (size_t t = 0; t < loot.tables.size() && t < 200; ++t) {
        const size_t before = loot.pending.size();
        source.key_values->SetString("force_loot_table", loot.tables[t].name.c_str());
        srand((unsigned)t);
        ActorHandle none;
        loot.RollLoot(&source, nullptr, t % 2 ? &none : nullptr);
        if (loot.pending.size() - before > (size_t)LootManager::kMaxItemsPerDrop) abort();
        for (size_t i = before; i < loot.pending.size(); ++i) {
            const LootManager::PendingDrop& d = loot.pending[i];
            if (!std::isfinite(d.delay) || d.delay < 0.0f) abort();
            for (float c : d.position)
                if (!std::isfinite(c)) abort();
        }
    }
    for (int step = 0; step < 600; ++step) loot.Update(1.0f / 60.0f);
    loot.Reset();
    LootManager::SetDataFolder("");
    return 0;
}
