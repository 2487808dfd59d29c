/*
 * Builds and owns the list of ground tile types, from the pictures of one folder and an optional
 * XML file of values. LoadAll lists the pictures, looks up the node that has the picture's file
 * name and passes both to Add, which fills in a type completely before appending it. Appending,
 * lookups and FreeAll share one mutex. Lookups hand out plain pointers that outlive the lock, so
 * FreeAll may run only when nobody uses a type any more.
 */
#include "stage/GroundTile.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "actors/PhysicsMaterial.h"
#include "core/CoreServices.h"
#include "core/Log.h"
#include "core/vq_api.h"
#include "data/DataManager.h"
#include "filesystem/FileSystemService.h"
#include "graphics/GraphicsTypes.h"

namespace {

const char* const kFolder = "ground-tiles/";
const char* const kValuesFile = "ground-tiles/ground-tiles.xml";

// Cells read types on the loading thread while the main thread may look names up.
std::mutex s_mutex;
// Held by unique_ptr so that a type keeps its address when the vector grows; the pointers given
// out by Add and Get depend on that.
std::vector<std::unique_ptr<GroundTileType>> s_types;
std::atomic<bool> s_noPicturesReported{false};

bool IsTagSeparator(char c) { return c == ' ' || c == ',' || c == ';'; }

vq_bitmap_t* LoadPicture(const char* name) {
    if (vq && vq->graphics && vq->graphics->LoadBitmap) return vq->graphics->LoadBitmap(name, 4);
    // exchange returns the old value, so only the first caller prints, even with several threads
    // here.
    if (!s_noPicturesReported.exchange(true))
        VQ_Print("No graphics service: ground tile types are made without their pictures.");
    return nullptr;
}

}  // namespace

bool GroundTileType::HasTag(const char* tags, const char* tag) {
    if (!tags || !tag || !*tag) return false;
    size_t length = strlen(tag);
    // A hit inside a longer word does not end the search: for SKIP in "NO_SKIP,SKIP" the first hit
    // follows '_' and fails, the second follows a comma and counts.
    for (const char* at = strstr(tags, tag); at; at = strstr(at + 1, tag)) {
        bool startsWhole = at == tags || IsTagSeparator(at[-1]);
        bool endsWhole = at[length] == '\0' || IsTagSeparator(at[length]);
        if (startsWhole && endsWhole) return true;
    }
    return false;
}

void GroundTileType::SetBitmap(vq_bitmap_t* picture) {
    bitmap = picture;
    // Whole blocks only: a picture 200 pixels wide gives 200 / 60 = 3 blocks. A null picture gives
    // 0, so check the counts before dividing by them.
    tiles_across = picture && picture->width > 0 ? picture->width / kBlockSize : 0;
    tiles_down = picture && picture->height > 0 ? picture->height / kBlockSize : 0;
}

GroundTileType* GroundTileType::Add(const char* name, vq_bitmap_t* bitmap, const DMNode* node) {
    std::unique_ptr<GroundTileType> type(new GroundTileType());
    type->name.Set(name);
    type->SetBitmap(bitmap);
    if (node) {
        const char* material = node->GetValue("physics_material");
        type->physics_material = PhysicsMaterial::Get(material);
        if (material && *material && !type->physics_material)
            VQ_Log(1, "Ground tile '%s': unknown physics material '%s'.", type->name.Get(), material);
        if (const char* offset = node->GetValue("z_offset")) {
            double value = atof(offset);
            // The bound lies just under the largest float, which keeps the cast below in range;
            // infinities and NaN fail the first test.
            if (std::isfinite(value) && std::fabs(value) <= 3.0e38) {
                type->z_offset = (float)value;
            } else {
                VQ_Log(1, "Ground tile '%s': z_offset '%s' is not a number; 0 is used.", type->name.Get(), offset);
            }
        }
        type->skip_rendering = HasTag(node->GetValue("tags"), "SKIP_RENDERING");
        const char* marker = node->GetValue("forced_tile_pattern_marker");
        // Just the first character counts; a missing or empty value gives 0.
        type->forced_tile_pattern_marker = marker ? marker[0] : 0;
    }
    // Locked only now, so the node is read and problems are logged without holding up lookups.
    std::lock_guard<std::mutex> lock(s_mutex);
    s_types.push_back(std::move(type));
    return s_types.back().get();
}

void GroundTileType::LoadAll() {
    VQ_Print("Loading ground tile types..");
    DMDatabase* database = nullptr;
    if (VQ_FileSystem_FileExists(kValuesFile)) database = DataManager::GetDatabase(kValuesFile);
    // The first array holds one node per picture, named as the folder lists it.
    DMArray* values = database && database->GetNumberOfArrays() > 0 ? database->GetArrayByIndex(0) : nullptr;
    vq_string_list_t* files = VQ_FileSystem_FindFiles(kFolder, "*.jpg;*.png", 0);
    int made = 0;
    for (int i = 0; files && i < files->count && !VQ_IsShutdownRequested(); ++i) {
        const char* name = files->items[i];
        Add(name, LoadPicture(name), values ? values->GetNode(name) : nullptr);
        ++made;
    }
    if (files) VQ_FreeStringList(files);
    if (database) DataManager::ReleaseDatabase(database);
    VQ_Print("%d ground tile types loaded.", made);
}

GroundTileType* GroundTileType::Get(const char* name) {
    if (!name) name = "";
    {
        // The inner block drops the lock before the popup below, so other threads can go on
        // looking up types while it is reported.
        std::lock_guard<std::mutex> lock(s_mutex);
        for (const std::unique_ptr<GroundTileType>& type : s_types) {
            if (type->name == name) return type.get();
        }
    }
    VQ_Popup(1, "Unknown ground tile type '%s'", name);
    return nullptr;
}

int GroundTileType::GetCount() {
    std::lock_guard<std::mutex> lock(s_mutex);
    return (int)s_types.size();
}

GroundTileType* GroundTileType::GetByIndex(int index) {
    std::lock_guard<std::mutex> lock(s_mutex);
    return index >= 0 && index < (int)s_types.size() ? s_types[(size_t)index].get() : nullptr;
}

void GroundTileType::FreeAll() {
    std::lock_guard<std::mutex> lock(s_mutex);
    s_types.clear();
}
