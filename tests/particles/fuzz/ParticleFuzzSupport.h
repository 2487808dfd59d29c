#pragma once
// Set-up shared by the effect fuzz targets: the engine base started once with reports kept quiet,
// a temporary res:// for effect files that inputs name, and a graphics table whose bitmaps,
// fonts and buffers are stand-ins, so that particles of every class can be spawned.
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "core/vq_api.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "graphics/Fonts.h"
#include "renderer_vulkan/RendererRecords.h"
#include "stage/ParticleSystem.h"

namespace particle_fuzz {

inline vq_bitmap_t* LoadBitmap(const char* name, int32_t) {
    // One bitmap per name is enough: the names are what Format writes back.
    // Never destroyed: effects cached for the whole run keep them.
    static std::vector<vq_bitmap_t*>& s_bitmaps = *new std::vector<vq_bitmap_t*>();
    for (vq_bitmap_t* b : s_bitmaps)
        if (strcmp(b->name, name ? name : "") == 0) return b;
    if (s_bitmaps.size() > 4096) return s_bitmaps[0];
    vq_bitmap_t* bitmap = (vq_bitmap_t*)calloc(1, sizeof(vq_bitmap_t));
    bitmap->name = strdup(name ? name : "");
    bitmap->width = 8;
    bitmap->height = 8;
    s_bitmaps.push_back(bitmap);
    return bitmap;
}
inline void ReleaseBitmap(vq_bitmap_t*) {}

}  // namespace particle_fuzz

inline void ParticleFuzzSetUp() {
    static bool s_done = false;
    if (s_done) return;
    s_done = true;
    VQI_InitMainThread();
    VQI_CreateEngineMutexes();
    VQI_SetVerbosity(3);
    VQI_GetConsole()->Start(nullptr);
    static std::string root;
    char pattern[] = "/tmp/vq-particle-fuzz-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) abort();
    root = made;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    });
    VQFileSystem::Initialize(root.c_str());
    VQ_FileSystem_AddSearchPath("res://", 0);
    static vq_graphics_api_t s_graphics;
    static vq_api_t s_api;
    memset(&s_graphics, 0, sizeof s_graphics);
    s_graphics.LoadBitmap = particle_fuzz::LoadBitmap;
    s_graphics.ReleaseBitmap = particle_fuzz::ReleaseBitmap;
    if (!vq) {
        memset(&s_api, 0, sizeof s_api);
        vq = &s_api;
    }
    vq->graphics = &s_graphics;
    World_SeedVisualRandom(1);
    ParticleEffectLibrary::Init();
}
