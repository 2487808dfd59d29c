// What fonts take from the bitmap layer: the atlas texture made from resident pixels and
// released (queued off the main thread), and the manifest's height attribute of a font file.
#pragma once

#include <stdint.h>

#include "renderer_vulkan/RendererRecords.h"

// Texture from the atlas's pixels; true when it exists.
bool VQG_MakeFontAtlasTexture(vq_bitmap_t* atlas);
// Releases a texture the record holds and clears its texture part. Null texture: nothing.
void VQG_DropFontAtlasTexture(vq_bitmap_t* record);
// The manifest attribute h of the font's file, 0 when none.
int32_t VQG_FontManifestHeight(const char* name);
