// TEMPORARY: stand-ins until the data manager and the file system are merged.
#include "shadertool/driver/ShaderXmlData.h"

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
bool FileExists(const char*) { return false; }
bool ReadWholeFile(const char*, nString*) { return false; }
nString PathDirectory(const char*) { return nString(); }
bool IsDeveloperMode() { return false; }

}  // namespace XmlData
}  // namespace ShaderTool
