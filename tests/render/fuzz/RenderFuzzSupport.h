#pragma once
// Set-up shared by the model and animation fuzz targets: the engine base started once, reports
// kept quiet, and a temporary res:// for inputs that must be read from a file.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "render/Model.h"

inline const std::string& RenderFuzzRoot() {
    static std::string root;
    if (root.empty()) {
        VQI_InitMainThread();
        VQI_CreateEngineMutexes();
        VQI_SetVerbosity(3);
        VQI_GetConsole()->Start(nullptr);
        char pattern[] = "/tmp/vq-render-fuzz-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made) abort();
        root = made;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(RenderFuzzRoot(), ignored);
        });
        VQFileSystem::Initialize(root.c_str());
        VQ_FileSystem_AddSearchPath("res://", 0);
    }
    return root;
}

// Writes the bytes to a file under the temporary res:// and gives its relative name.
inline const char* RenderFuzzFile(const char* name, const uint8_t* data, size_t size) {
    std::string path = RenderFuzzRoot() + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) abort();
    if (size) fwrite(data, 1, size, f);
    fclose(f);
    return name;
}

// What every loaded model keeps: indices inside the vertices, weights inside the vertices and bones.
inline void RenderFuzzCheckModel(const Model& model) {
    const int bones = model.skeleton ? (int)model.skeleton->bones.size() : 0;
    for (const ModelSurface* s : model.surfaces) {
        if (s->index_count % 3 != 0) abort();
        for (int i = 0; i < s->index_count; ++i) {
            if (s->indices[i] >= s->vertex_count) abort();
        }
        for (int w = 0; w < s->weight_count; ++w) {
            if (s->weights[w].vertex >= s->vertex_count || s->weights[w].bone >= bones || s->weights[w].bone >= 256)
                abort();
        }
    }
    if (model.skeleton) {
        for (const SkeletonBone& bone : model.skeleton->bones) {
            if (bone.parent >= (int)model.skeleton->bones.size()) abort();
        }
    }
}
