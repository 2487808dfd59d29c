// The input as the simulated cloud file: loaded through Initialize, every key read, one SetData
// and a reload that must give the same entries.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "core/CoreServices.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "services/SimulatedCloudImplementation.h"

namespace {
void Start() {
    static bool started = false;
    if (started) return;
    started = true;
    VQI_InitMainThread();
    VQI_CreateEngineMutexes();
    VQI_SetVerbosity(3);
    VQFileSystem::Initialize("/tmp");
    VQFileSystem::SetEarlyStartupDone(true);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Start();
    const char* path = "mem://fuzz/simulated.cloud";
    vq_file_t* file = VQ_FileSystem_OpenFile(path, "w");
    if (!file) abort();
    if (size) VQ_FileSystem_WriteFile(data, (uint32_t)size, file);
    VQ_FileSystem_CloseFile(file);

    SimulatedCloudImplementation cloud(path);
    cloud.Initialize();
    int count = cloud.GetEntryCount();
    for (int i = 0; i < count; i++) {
        vq_buffer_t* value = cloud.GetData(cloud.GetKey(i).c_str());
        if (!value) abort();  // every key read back
        VQ_FreeByteBuffer(value);
    }
    cloud.SetData("fuzz", data, size > 64 ? 64 : (int)size);
    SimulatedCloudImplementation reloaded(path);
    reloaded.Initialize();
    // Entries stored empty are not kept across a reload.
    int expected = 0;
    for (int i = 0; i < cloud.GetEntryCount(); i++) {
        vq_buffer_t* value = cloud.GetData(cloud.GetKey(i).c_str());
        if (value && value->length > 0) expected++;
        VQ_FreeByteBuffer(value);
    }
    if (reloaded.GetEntryCount() != expected) abort();
    for (int i = 0; i < reloaded.GetEntryCount(); i++) {
        std::string key = reloaded.GetKey(i);
        vq_buffer_t* a = reloaded.GetData(key.c_str());
        vq_buffer_t* b = cloud.GetData(key.c_str());
        if (!a || !b || a->length != b->length || (a->length && memcmp(a->data, b->data, a->length) != 0)) abort();
        VQ_FreeByteBuffer(a);
        VQ_FreeByteBuffer(b);
    }
    VQ_FileSystem_DeleteFile(path);
    return 0;
}
