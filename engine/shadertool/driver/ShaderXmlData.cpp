/*
 * Wraps the engine's data manager, file system and flags in free functions, so that a reader built
 * on them needs no direct calls. A database comes either from the manager's cache by path or from
 * text parsed in memory; the second kind belongs to the caller and goes back through FreeDatabase,
 * while the first is dropped by path. The lookups accept a null database, array or node and answer
 * null or a count of 0, so they can be chained without checks in between.
 */
#include "shadertool/driver/ShaderXmlData.h"

#include <stdlib.h>

#include "core/EngineFlags.h"
#include "data/DataReport.h"
#include "data/EngineDataManager.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/VirtualPath.h"

namespace ShaderTool {
namespace XmlData {

EngineDMDatabase* GetDatabase(const char* path, nString* error) {
    if (error) error->Set("");
    // The data manager answers a missing or broken file with an empty database; a Shader XML
    // that does not exist or does not parse must be told apart from one without an "info" array.
    if (!path || !FileExists(path)) return nullptr;
    EngineDMDatabase* database = EngineDataManager::GetDatabase(path);
    const char* loadError = database->GetLoadError();
    // A non-empty load error marks a file that exists but did not load. The database is not
    // deleted here because it came from the manager's cache.
    if (loadError[0]) {
        if (error) error->Set(loadError);
        return nullptr;
    }
    return database;
}

void ReleaseDatabase(const char* path) {
    if (path) EngineDataManager::ReleaseDatabaseByPath(path);
}

EngineDMDatabase* LoadFromMemory(const char* text, int32_t length, nString* error) {
    if (error) error->Set("");
    if (!text || length < 0) return nullptr;
    EngineDMDatabase* database = new EngineDMDatabase();
    char reports[2048];
    reports[0] = 0;
    vq_data_report_collector_t collector = {reports, sizeof(reports), 0, 0};
    // The collector points at the stack buffer above, so the previous one is put back right after
    // the parse, before either return; otherwise later reports would be written into a dead frame.
    vq_data_report_collector_t* previous = VQ_Data_SetReportCollector(&collector);
    int loaded = database->LoadFromMemory(text, (size_t)length);
    VQ_Data_SetReportCollector(previous);
    if (!loaded) {
        if (error) error->Set(reports[0] ? reports : "the text is not an XML database.");
        delete database;
        return nullptr;
    }
    return database;
}

void FreeDatabase(EngineDMDatabase* database) { delete database; }

const EngineDMArray* FindArray(const EngineDMDatabase* database, const char* id) {
    return database ? database->GetArray(id) : nullptr;
}

int32_t NodeCount(const EngineDMArray* array) { return array ? array->GetSize() : 0; }

const EngineDMNode* NodeAt(const EngineDMArray* array, int32_t index) {
    return array ? array->GetNodeByIndex(index) : nullptr;
}

const char* NodeValue(const EngineDMNode* node, const char* key) { return node ? node->GetValue(key) : nullptr; }

const char* ArrayValue(const EngineDMArray* array, const char* nodeId, const char* key) {
    return array ? array->GetValue(nodeId, key) : nullptr;
}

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
    // If a file of 10 bytes yields only 7, the buffer is terminated at index 7 and then refused,
    // which leaves the caller's text empty. An empty file skips the read, counts as whole and
    // returns true.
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
