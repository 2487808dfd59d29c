// The few services the Shader XML reader takes from the data manager, the file system, the
// graphics service and the engine flags, gathered in one place.
#pragma once

#include <stdint.h>

#include "core/nString.h"

class EngineDMDatabase;
class EngineDMArray;
class EngineDMNode;
struct vq_bitmap_t;

namespace ShaderTool {

// Gets (and counts once) the bitmap of a name for a texture source; null when none.
typedef vq_bitmap_t* (*BitmapGetter)(const char* name);
// The graphics front end installs its bitmap lookup; without one every source is invalid.
void SetBitmapGetter(BitmapGetter getter);

namespace XmlData {

// The data manager's cached database of a file, null when it does not exist or cannot be loaded;
// `error` (optional) then receives the reader's reasons ("" for a missing file).
EngineDMDatabase* GetDatabase(const char* path, nString* error = nullptr);
// Drops the cached database of a path so that the next read loads the file again.
void ReleaseDatabase(const char* path);
// A database parsed from text in memory, not cached; free it with FreeDatabase. Null when the text
// does not parse; `error` (optional) then receives the reader's reasons.
EngineDMDatabase* LoadFromMemory(const char* text, int32_t length, nString* error = nullptr);
void FreeDatabase(EngineDMDatabase* database);

const EngineDMArray* FindArray(const EngineDMDatabase* database, const char* id);
int32_t NodeCount(const EngineDMArray* array);
const EngineDMNode* NodeAt(const EngineDMArray* array, int32_t index);
// Value of a key of a node ("CDATA" for the character data); null when missing.
const char* NodeValue(const EngineDMNode* node, const char* key);
// Value of a key of the node with that id; null when node or key is missing.
const char* ArrayValue(const EngineDMArray* array, const char* nodeId, const char* key);

bool FileExists(const char* path);
// Reads a whole file through the file system; false when it cannot be opened or read whole.
bool ReadWholeFile(const char* path, nString* text);
// The directory of a path, "" when it has none.
nString PathDirectory(const char* path);
bool IsDeveloperMode();
vq_bitmap_t* GetBitmap(const char* name);

}  // namespace XmlData
}  // namespace ShaderTool
