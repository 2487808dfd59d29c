#pragma once
// Writes PAK archives (the layout PakArchive.h reads): entry data in the order added,
// then the index, then the header is filled in. The archive is written to a temporary
// file beside the target (StaleTemps.h) and renamed over it only when complete and synced;
// opening clears the temporary files that killed writes of the same archive left.

#include <stdint.h>

struct PakWriter;

// Null when the temporary file cannot be made (reported).
PakWriter* PakWriter_Open(const char* host_path);
// Adds an entry. Refused (0, reported): names empty, over 510 bytes or starting with '/',
// a name equal to an earlier one without regard to ASCII case, data that would reach
// offset 2^31 (the index after it must start below 2^31).
int PakWriter_AddData(PakWriter* writer, const char* name, const void* data, uint64_t size, uint32_t time,
                      uint32_t value);
// Adds a host file's contents; the time stamp is its modification time.
int PakWriter_AddFile(PakWriter* writer, const char* name, const char* host_file, uint32_t value);
// Writes the index and header, syncs and renames; frees the writer. 1 on success.
int PakWriter_Finish(PakWriter* writer);
// Drops the temporary file; frees the writer.
void PakWriter_Abort(PakWriter* writer);
