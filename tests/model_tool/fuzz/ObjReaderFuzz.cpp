// OBJ text from arbitrary bytes: refused with a message, or meshes whose every index names a vertex.
#include <cstdint>
#include <cstdlib>

#include "ModelTool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<vqmodel::Mesh> meshes;
    vqmodel::Error error;
    if (!vqmodel::ReadObj((const char*)data, size, "fuzz.obj", &meshes, &error)) {
        if (error.message.empty() || error.line < 1 || !meshes.empty()) abort();
        return 0;
    }
    for (const vqmodel::Mesh& mesh : meshes) {
        if (mesh.indices.size() % 3 != 0) abort();
        for (uint32_t i : mesh.indices)
            if (i >= mesh.vertices.size()) abort();
    }
    return 0;
}
