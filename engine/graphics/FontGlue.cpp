// Until the bitmap layer's texture functions are merged, font atlases keep their pixels and
// get no texture; each call logs once.
#include "graphics/FontGlue.h"

#include "graphics/GraphicsContext.h"

bool VQG_MakeFontAtlasTexture(vq_bitmap_t*) {
    VQG_ReportPending("VQG_MakeFontAtlasTexture");
    return false;
}

void VQG_DropFontAtlasTexture(vq_bitmap_t* record) {
    if (!record || !record->texture) return;
    VQG_ReportPending("VQG_DropFontAtlasTexture");
}

int32_t VQG_FontManifestHeight(const char*) {
    VQG_ReportPending("VQG_FontManifestHeight");
    return 0;
}
