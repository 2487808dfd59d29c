// Fonts' use of the bitmap layer: atlas textures go through the bitmap loader (so releases off
// the main thread are queued for the frame), the manifest height through the image manifests.
#include "graphics/FontGlue.h"

#include <stdlib.h>

#include "data/EngineDataManager.h"
#include "data/Manifests.h"
#include "graphics/BitmapLoader.h"

bool VQG_MakeFontAtlasTexture(vq_bitmap_t* atlas) {
    if (!atlas || !atlas->pixels) return false;
    BitmapLoader loader(atlas);
    return loader.CreateTextureFromResident();
}

void VQG_DropFontAtlasTexture(vq_bitmap_t* record) {
    if (record && record->texture) ReleaseBitmapTexture(record);
}

int32_t VQG_FontManifestHeight(const char* name) {
    const EngineDMNode* node = name ? VQI_FindImageFile(name) : nullptr;
    const char* h = node ? node->GetValue("h") : nullptr;
    return h ? atoi(h) : 0;
}
