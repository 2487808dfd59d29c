/*
 * Builds the table of function pointers through which the engine's services are called.
 * VQI_InitServiceTable points the global vq at the static main table, clears it and has
 * VQI_FillServiceTable set the service pointers and the general functions. The service tables are
 * static as well, so pointers to them stay valid for the whole run and a refill changes them in
 * place. The graphics table has its own fill function because its contents depend on the renderer
 * present at that moment.
 */
#include "core/runtime/ServiceTable.h"

#include <cstring>

#include "audio/AudioService.h"
#include "core/Console.h"
#include "core/CoreServices.h"
#include "core/EngineFlags.h"
#include "core/Events.h"
#include "core/InputState.h"
#include "core/Log.h"
#include "core/PlatformServices.h"
#include "core/Threading.h"
#include "core/runtime/EngineState.h"
#include "core/runtime/ExtensionCalls.h"
#include "core/runtime/FrameDriver.h"
#include "core/runtime/ProgramConfigLoader.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/HttpClient.h"
#include "filesystem/ZipWriter.h"
#include "graphics/GraphicsService.h"
#include "renderer_vulkan/RendererImplementation.h"

namespace {

// The main table that vq points to after VQI_InitServiceTable; it holds pointers to the service
// tables below, not copies of them.
vq_api_t s_table;
vq_achievements_api_t s_achievements;
vq_audio_api_t s_audio;
vq_cloud_api_t s_cloud;
vq_filesystem_api_t s_filesystem;
vq_graphics_api_t s_graphics;
vq_leaderboards_api_t s_leaderboards;
vq_notification_api_t s_notification;
vq_social_api_t s_social;
vq_statistic_api_t s_statistic;
vq_threading_api_t s_threading;
vq_ugc_api_t s_ugc;
// Only stored and handed out again; nothing here uses or frees the window.
void* s_hostWindow = nullptr;

// Stand-ins for services whose subsystems are filled in by their own libraries: each gives the
// service's failure or empty answer and does nothing else.

void FillFileSystem(vq_filesystem_api_t* fs) {
    *fs = vq_filesystem_api_t{VQ_FileSystem_AddSearchPath,
                              VQ_FileSystem_CloseFile,
                              VQ_FileSystem_CreateDirectory,
                              VQ_FileSystem_DeleteDirectory,
                              VQ_FileSystem_DeleteFile,
                              VQ_FileSystem_FindFileInstances,
                              VQ_FileSystem_FindFiles,
                              VQ_FileSystem_FileExists,
                              VQ_FileSystem_FlushFile,
                              VQ_FileSystem_GetFileInfo,
                              VQ_FileSystem_GetFilePosition,
                              VQ_FileSystem_GetSearchPaths,
                              VQ_FileSystem_IsPathValid,
                              VQ_FileSystem_QueryUserMount,
                              VQ_FileSystem_Mount,
                              VQ_FileSystem_OpenFile,
                              VQ_FileSystem_OpenPath,
                              VQ_FileSystem_ReadFile,
                              VQ_FileSystem_RemoveSearchPath,
                              VQ_FileSystem_SearchPathExists,
                              VQ_FileSystem_SeekFile,
                              VQ_FileSystem_ShowNativeFileSelectDialog,
                              VQ_FileSystem_Unmount,
                              VQ_FileSystem_WriteFile};
}

// The brace list is positional, as in FillFileSystem: each function must stand at the place of its
// field in the struct. Two functions of the same type in swapped places would still compile and
// then be called for each other, so a change to the struct's field order has to be repeated here.
void FillThreading(vq_threading_api_t* t) {
    *t = vq_threading_api_t{VQ_Threading_CreateThread,      VQ_Threading_GetCurrentThreadId,
                            VQ_Threading_CreateMutex,       VQ_Threading_IsMainThread,
                            VQ_Threading_HasEngineAccess,   VQ_Threading_LockMutex,
                            VQ_Threading_DestroyMutex,      VQ_Threading_SubmitJob,
                            VQ_Threading_RunOnMainThread,   VQ_Threading_Sleep,
                            VQ_Threading_SleepFor,          VQ_Threading_AcquireEngineLock,
                            VQ_Threading_ReleaseEngineLock, VQ_Threading_TryLockMutex,
                            VQ_Threading_UnlockMutex,       VQ_Threading_Yield};
}

}  // namespace

// Null until VQI_InitServiceTable has stored the host's window.
void* VQI_GetHostWindow() { return s_hostWindow; }

// Can be called without the rest of the fill. It rewrites the shared graphics table and sets only
// the graphics pointer of the table it is given.
void VQI_FillGraphicsTable(vq_api_t* table) {
    // Red-first colour setters until a renderer object exists, then the renderer's order.
    RendererImplementation* renderer = VQI_GetEngineState()->renderer;
    // The order is chosen at the time of the call and does not follow a renderer that appears
    // later; for that the function has to run again.
    VQ_Graphics_FillTable(&s_graphics, !renderer || renderer->UsesSwappedVertexColors());
    table->graphics = &s_graphics;
}

// Fills whatever table it is given, but the service tables are the static ones of this file: two
// tables filled this way share them, and filling the second refreshes what the first points to.
// The given table is not cleared here, so a field without an assignment below keeps its old value.
void VQI_FillServiceTable(vq_api_t* table) {
    VQI_FillPlatformServiceTables(&s_achievements, &s_cloud, &s_leaderboards, &s_notification, &s_social, &s_statistic,
                                  &s_ugc);
    VQI_FillAudioTable(&s_audio);
    FillFileSystem(&s_filesystem);
    FillThreading(&s_threading);
    table->achievements = &s_achievements;
    table->audio = &s_audio;
    table->cloud = &s_cloud;
    table->filesystem = &s_filesystem;
    // Sets table->graphics and reads the engine state's renderer, so the setters match the
    // renderer that exists now, or red-first without one.
    VQI_FillGraphicsTable(table);
    // Set explicitly because the caller's table may not have been cleared.
    table->reserved = nullptr;
    table->leaderboards = &s_leaderboards;
    table->notification = &s_notification;
    table->social = &s_social;
    table->statistic = &s_statistic;
    table->threading = &s_threading;
    table->ugc = &s_ugc;

    // From here the general functions are assigned by field name, so their order does not matter,
    // unlike in the brace lists above.
    table->RegisterAutocompletion = VQ_RegisterAutocompletion;
    table->CreateByteBuffer = VQ_CreateByteBuffer;
    table->AllocateMemory = VQ_AllocateMemory;
    table->CallExtension = VQ_CallExtension;
    table->CompressByteBuffer = VQ_CompressByteBuffer;
    table->WriteZipFile = VQ_WriteZipFile;
    table->FreeByteBuffer = VQ_FreeByteBuffer;
    table->FreeStringList = VQ_FreeStringList;
    table->FreeMemory = VQ_FreeMemory;
    table->GetLocalDateTime = VQ_GetLocalDateTime;
    table->GetPlatformDescription = VQ_GetPlatformDescription;
    table->ConvertTimeToLocalDateTime = VQ_ConvertTimeToLocalDateTime;
    table->GetKeyStateFloat = VQ_GetKeyStateFloat;
    table->GetKeyState = VQ_GetKeyState;
    table->GetPointerPosition = VQ_GetPointerPosition;
    table->GetPlatformInfo = VQ_GetPlatformInfo;
    table->GetProgramParameter = VQI_GetProgramParameter;
    table->GetRandomSeed = VQ_GetRandomSeed;
    table->GetLibraryCredits = VQ_GetLibraryCredits;
    table->GetTime = VQ_GetTime;
    table->GetPreciseTime = VQ_GetPreciseTime;
    table->GetTimeSecondsElapsedSinceEpoch = VQ_GetTimeSecondsElapsedSinceEpoch;
    table->GetFrameStatistics = VQ_GetFrameStatistics;
    table->GetPreviousFrameStatistics = VQ_GetPreviousFrameStatistics;
    table->IsCompressedByteBuffer = VQ_IsCompressedByteBuffer;
    table->IsDeveloperModeEnabled = VQ_IsDeveloperModeEnabled;
    table->IsShutdownRequested = VQ_IsShutdownRequested;
    table->PopThreadContext = VQ_PopThreadContext;
    table->Popup = VQ_Popup;
    table->Log = VQ_Log;
    table->Print = VQ_Print;
    table->HasFeature = VQ_HasFeature;
    table->PushThreadContext = VQ_PushThreadContext;
    table->ReinitializeWithParameters = VQ_ReinitializeWithParameters;
    table->PostEvent = VQ_PostEvent;
    table->HttpRequest = VQ_HttpRequest;
    table->HttpsRequest = VQ_HttpsRequest;
    table->HttpsPostMultipart = VQ_HttpsPostMultipart;
    table->SetClipboardText = VQ_SetClipboardText;
    table->GetClipboardText = VQ_GetClipboardText;
    table->SetCursor = VQ_SetCursor;
    table->SetKeyStateFloat = VQ_SetKeyStateFloat;
    table->SetKeyState = VQ_SetKeyState;
    table->PlatformHook = VQ_PlatformHook;
    table->InitEvent = VQ_InitEvent;
    table->SignalShutdown = VQ_SignalShutdown;
    table->SortStringList = VQ_SortStringList;
    table->DecompressByteBuffer = VQ_DecompressByteBuffer;
    table->Vibrate = VQ_Vibrate;
}

// Must run before InitRenderer, which passes vq on to the renderer. A repeated call starts again
// from an empty table at the same address, so pointers to it stay valid, but its entries are null
// between the clearing and the fill; nothing may call through it meanwhile.
void VQI_InitServiceTable(void* hostWindow) {
    s_hostWindow = hostWindow;
    vq = &s_table;
    // Makes each field that the fill does not assign null instead of a leftover from an earlier
    // call.
    memset(&s_table, 0, sizeof s_table);
    VQI_FillServiceTable(&s_table);
    // Comes last, once the table is complete.
    VQI_ResetClocks();
}
