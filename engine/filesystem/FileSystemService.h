#pragma once
// The file-system service: the 24 operations of the file-system sub-table, in slot order.
// Paths are virtual paths (VirtualPath.h); failures return 0 or null and are reported
// through the log with messages beginning "File System".

#include <stdint.h>

#include <string>
#include <vector>

#include "core/vq_types.h"
#include "filesystem/vq_filesystem_types.h"

int VQ_FileSystem_AddSearchPath(const char* path, int first);  // 0
// A null handle does nothing. CloseFileChecked tells whether a written file was saved.
void VQ_FileSystem_CloseFile(vq_file_t* file);                        // 1
int VQ_FileSystem_CreateDirectory(const char* path);                  // 2
int VQ_FileSystem_DeleteDirectory(const char* path, int recursive);   // 3
int VQ_FileSystem_DeleteFile(const char* path);                       // 4
vq_string_list_t* VQ_FileSystem_FindFileInstances(const char* path);  // 5
// Loose files and archive entries, sorted; never null.
vq_string_list_t* VQ_FileSystem_FindFiles(const char* path, const char* wildcards, int recursive);  // 6
int VQ_FileSystem_FileExists(const char* path);                                                     // 7
int VQ_FileSystem_FlushFile(vq_file_t* file);                                                       // 8
int VQ_FileSystem_GetFileInfo(const char* path, vq_file_info_t* info);                              // 9
int64_t VQ_FileSystem_GetFilePosition(vq_file_t* file);                                             // 10
vq_string_list_t* VQ_FileSystem_GetSearchPaths();                                                   // 11
int VQ_FileSystem_IsPathValid(const char* path);                                                    // 12
int VQ_FileSystem_QueryUserMount();                                                                 // 13
int VQ_FileSystem_Mount(const char* name, int mode);                                                // 14
// mode: "r..." read, "w..." write (replaces the file when closed), "a..." append.
vq_file_t* VQ_FileSystem_OpenFile(const char* path, const char* mode);                  // 15
int VQ_FileSystem_OpenPath(const char* path);                                           // 16
uint32_t VQ_FileSystem_ReadFile(void* destination, uint32_t count, vq_file_t* file);    // 17
void VQ_FileSystem_RemoveSearchPath(const char* path);                                  // 18
int VQ_FileSystem_SearchPathExists(const char* path);                                   // 19
int VQ_FileSystem_SeekFile(vq_file_t* file, int32_t offset, int origin);                // 20
int VQ_FileSystem_ShowNativeFileSelectDialog(const char* start_path);                   // 21
void VQ_FileSystem_Unmount(const char* name);                                           // 22
uint32_t VQ_FileSystem_WriteFile(const void* source, uint32_t count, vq_file_t* file);  // 23

namespace VQFileSystem {

// VQ_FileSystem_CloseFile with a result: 1, or 0 when a file opened for writing could not
// be saved (the file on storage is then left as it was) or the handle was empty.
int CloseFileChecked(vq_file_t* file);

// CloseFileChecked of a file opened for writing ("w") that first keeps the file it replaces as
// "<name>.bak": the .bak is written whole beside it and renamed into place before the new file
// replaces the old one, so at every moment the file or its .bak is whole. A file that did not
// exist leaves the .bak alone. File systems that write in place (mem://) keep nothing. 1 when the new file was saved (a .bak that could not be kept is
// reported and the save goes on), 0 as CloseFileChecked.
int CloseFileKeepingReplaced(vq_file_t* file);

// Renames a file within one file system (both paths of the same scheme); an existing target is
// replaced. 1 on success.
int RenameFile(const char* from, const char* to);

// The name a damaged file is kept under: "<path>.corrupt-YYYYmmdd-HHMMSS" (local time), with "-N"
// when taken says a name is in use (a file, a cloud key).
std::string CorruptName(const char* path, bool (*taken)(const std::string& name));
// Moves a file that does not load out of the way of the next write, under its CorruptName; the
// name it is kept under, or "" when it could not be moved.
std::string SetAsideDamaged(const char* path);

// Closes a file opened for writing without keeping what was written: the file on storage
// stays as it was. 1 when the written data was dropped, 0 when the file system cannot
// (the file is closed all the same) or the handle was empty.
int DiscardFile(vq_file_t* file);

// The open-file registry and the mode warning start once early start-up is over.
void SetEarlyStartupDone(bool done);
bool IsEarlyStartupDone();

// Number of handles in the open-file registry.
int GetOpenFileCount();
// Shutdown summary: "%d files left open.." and one line per file still open.
void PrintOpenFilesSummary();

// A string list (malloc'd texts, freed with VQ_FreeStringList) holding the texts.
vq_string_list_t* MakeStringList(const std::vector<std::string>& items);

}  // namespace VQFileSystem
