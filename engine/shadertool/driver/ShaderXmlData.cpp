// TEMPORARY: stand-ins until the data manager and the file system are merged.
#include "shadertool/driver/ShaderXmlData.h"

#include <stdlib.h>

#include "core/EngineFlags.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/VirtualPath.h"

namespace ShaderTool {
namespace XmlData {

EngineDMDatabase* GetDatabase(const char*) { return nullptr; }
void ReleaseDatabase(const char*) {}
EngineDMDatabase* LoadFromMemory(const char*, int32_t) { return nullptr; }
void FreeDatabase(EngineDMDatabase*) {}
const EngineDMArray* FindArray(const EngineDMDatabase*, const char*) { return nullptr; }
int32_t NodeCount(const EngineDMArray*) { return 0; }
const EngineDMNode* NodeAt(const EngineDMArray*, int32_t) { return nullptr; }
const char* NodeValue(const EngineDMNode*, const char*) { return nullptr; }
const char* ArrayValue(const EngineDMArray*, const char*, const char*) { return nullptr; }
bool FileExists(const char* path) { return path && VQ_FileSystem_FileExists(path) != 0; }

bool ReadWholeFile(const char* path, nString* text) {
  text->Set("");
  vq_file_t* file = path ? VQ_FileSystem_OpenFile(path, "r") : nullptr;
  if (!file) return false;
  // Sizes come from the file; one beyond what a 32-bit read can carry is refused.
  if (file->size < 0 || file->size >= 0x7fffffff) {
    VQ_FileSystem_CloseFile(file);
    return false;
  }
  uint32_t size = (uint32_t)file->size;
  char* bytes = (char*)malloc((size_t)size + 1);
  if (!bytes) {
    VQ_FileSystem_CloseFile(file);
    return false;
  }
  uint32_t read = size > 0 ? VQ_FileSystem_ReadFile(bytes, size, file) : 0;
  VQ_FileSystem_CloseFile(file);
  bytes[read < size ? read : size] = 0;
  bool whole = read == size;
  if (whole) text->Set(bytes);
  free(bytes);
  return whole;
}

nString PathDirectory(const char* path) { return PathGetDirectory(path ? path : ""); }

bool IsDeveloperMode() { return VQ_IsDeveloperModeEnabled(); }

}  // namespace XmlData
}  // namespace ShaderTool
