/*
 * Builds the file prefix for a Shader XML path, target and level, then loads one file per stage
 * that the description's sources name. The stages gather in a local set that is copied to the
 * caller only on success, so after any other result the caller's set still holds what it held
 * before.
 */
#include "shadertool/driver/PrecompiledCode.h"

#include <stdlib.h>
#include <string.h>

#include "core/Log.h"
#include "filesystem/FileSystemService.h"
#include "shadertool/driver/ShaderTargets.h"

namespace ShaderTool {

namespace {

const char kShaderFolder[] = "shaders/";

}  // namespace

bool PrecompiledCodePrefix(const char* path, uint32_t target, uint32_t level, nString* prefix) {
    prefix->Set("");
    const size_t folderLength = sizeof(kShaderFolder) - 1;
    const char* targetName = TargetName(target);
    if (!path || !targetName || strncmp(path, kShaderFolder, folderLength) != 0) return false;
    const char* rest = path + folderLength;
    const char* slash = strrchr(rest, '/');
    const char* dot = strrchr(rest, '.');
    // A dot is an extension only after the last slash: "a.b/c.xml" is cut to "a.b/c", while
    // "a.b/c" keeps all five characters.
    size_t nameLength = (dot && (!slash || dot > slash)) ? (size_t)(dot - rest) : strlen(rest);
    nString name;
    char* copy = new char[nameLength + 1];
    memcpy(copy, rest, nameLength);
    copy[nameLength] = 0;
    name.Set(copy);
    delete[] copy;
    *prefix = nString::CreateFormatted("%s%s/%s%s%s.", kShaderFolder, targetName, IsBinaryTarget(target) ? "bin/" : "",
                                       name.Get(), LevelSuffix(level));
    return true;
}

PrecompiledResult ReadPrecompiledCode(const char* path, uint32_t target, uint32_t level,
                                      const ShaderDescription& description, ShaderCodeSet* code) {
    nString prefix;
    if (!PrecompiledCodePrefix(path, target, level, &prefix)) return PRECOMPILED_MISSING;
    const nArray<ShaderSource>& sources = description.sources;
    if (sources.Count() == 0) return PRECOMPILED_MISSING;
    ShaderCodeSet local;
    uint32_t visited = 0;
    for (int32_t i = 0; i < sources.Count(); ++i) {
        int32_t stage = sources[i].stage;
        // Checked first because the stage is a shift count and an array index below.
        if (stage < 0 || stage >= STAGE_COUNT) return PRECOMPILED_MISSING;
        // A stage with a target-specific and a general source has one file: read it once.
        if (visited & (1u << stage)) continue;
        // Marked before the open, so a missing pixel file is not tried again for a second source
        // of that stage.
        visited |= 1u << stage;
        nString file = prefix;
        file.Append(StageName(stage));
        vq_file_t* handle = VQ_FileSystem_OpenFile(file.Get(), "r");
        if (!handle) {
            if (stage == STAGE_PIXEL) continue;
            return PRECOMPILED_MISSING;
        }
        bool whole = false;
        // The append below takes a signed 32-bit count, so larger files are refused. An empty file
        // still gets a one-byte block, which leaves null to mean a failed allocation.
        if (handle->size >= 0 && handle->size < 0x7fffffff) {
            uint32_t size = (uint32_t)handle->size;
            char* bytes = (char*)malloc(size > 0 ? size : 1);
            if (bytes) {
                uint32_t read = size > 0 ? VQ_FileSystem_ReadFile(bytes, size, handle) : 0;
                whole = read == size && AppendCodeBytes(&local.code[stage], bytes, (int32_t)size);
                free(bytes);
            }
        }
        VQ_FileSystem_CloseFile(handle);
        // A null text appends just the terminating zero, so an empty text file becomes a one-byte
        // buffer; binary code keeps its exact length.
        if (whole && !IsBinaryTarget(target)) whole = AppendString(&local.code[stage], nullptr);
        if (!whole) {
            VQ_Log(2, "Failed to load shader: Failed to read shader code file '%s'.", file.Get());
            return PRECOMPILED_FAILED;
        }
        local.stages |= 1u << stage;
    }
    // Only skipped pixel files: nothing was found, so there is no precompiled code.
    if (local.stages == 0) return PRECOMPILED_MISSING;
    *code = local;
    return PRECOMPILED_LOADED;
}

}  // namespace ShaderTool
