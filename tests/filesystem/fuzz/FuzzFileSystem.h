#pragma once
// Set-up shared by the file-system fuzz targets: the engine's mutexes, a quiet console and
// the file systems over a fresh temporary folder (res://, user:// and cache:// under it).

#include <string>

namespace fuzzfs {

// Once per process; returns the host folder of cache://.
const std::string& SetUpFileSystems();

// Writes bytes as a memory file (mem://<name>).
bool WriteMemoryFile(const char* path, const void* data, size_t size);

// Reads a whole virtual file; false when it does not open or reads short.
bool ReadWholeFile(const char* path, std::string* content);

}  // namespace fuzzfs
