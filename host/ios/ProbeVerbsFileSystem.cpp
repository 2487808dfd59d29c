// Probe verbs of the file systems: "open PATH" opens a virtual path for reading (an http://
// path downloads into the cache or reads the cached copy) and logs how many bytes it holds.
#include <stdint.h>

#include "core/Log.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/vq_filesystem_types.h"
#include "ios/ProbeScript.h"

namespace {

void ProbeOpen(const char* path) {
    vq_file_t* file = VQ_FileSystem_OpenFile(path, "r");
    if (!file) {
        VQ_Log(3, "Probe program: opening '%s' failed.", path);
        return;
    }
    // Every byte is read, so the count is what the file really holds.
    uint64_t total = 0;
    char buffer[65536];
    uint32_t n;
    while ((n = VQ_FileSystem_ReadFile(buffer, sizeof(buffer), file)) > 0) total += n;
    VQ_FileSystem_CloseFile(file);
    VQ_Log(3, "Probe program: opened '%s' (%llu bytes).", path, (unsigned long long)total);
}

const ProbeVerb kOpen("open", ProbeOpen);

}  // namespace
