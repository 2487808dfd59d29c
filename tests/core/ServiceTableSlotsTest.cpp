// Each slot of the service table holds the operation it is named for: a program indexing the
// table by position must reach the real operation, not a stand-in answering 0.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <set>
#include <string>

#include "audio/AudioService.h"
#include "core/Console.h"
#include "core/CoreServices.h"
#include "core/EngineFlags.h"
#include "core/Events.h"
#include "core/InputState.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "core/runtime/ExtensionCalls.h"
#include "core/runtime/FrameDriver.h"
#include "core/runtime/ProgramConfigLoader.h"
#include "core/runtime/ServiceTable.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/HttpClient.h"
#include "filesystem/ZipWriter.h"

namespace {

// One expected entry of the core table: the field's name for failure messages and bookkeeping, its
// byte offset inside vq_api_t, and the address that must be stored there. The address is kept as
// void* so that functions with different signatures fit in one array and can be compared as plain
// pointers.
struct NamedSlot {
    const char* name;
    size_t offset;
    void* operation;
};

// The field token supplies both the string and the offset, so those two cannot drift apart, and a
// field that vq_api_t lacks stops the build. The operation is passed separately because its prefix
// varies: GetProgramParameter is paired with VQI_GetProgramParameter, while the other entries use
// VQ_ functions.
#define VQ_SLOT(field, op) \
    { #field, offsetof(vq_api_t, field), reinterpret_cast < void*>(&op) }

// Only fields from the first 49 slots belong here. The first test divides each offset by the
// pointer size and uses the result as an index into kCoreNames, so a field further down the table
// would read past the end of that array.
const NamedSlot kCoreSlots[] = {
    VQ_SLOT(RegisterAutocompletion, VQ_RegisterAutocompletion),
    VQ_SLOT(CreateByteBuffer, VQ_CreateByteBuffer),
    VQ_SLOT(AllocateMemory, VQ_AllocateMemory),
    VQ_SLOT(CallExtension, VQ_CallExtension),
    VQ_SLOT(CompressByteBuffer, VQ_CompressByteBuffer),
    VQ_SLOT(WriteZipFile, VQ_WriteZipFile),
    VQ_SLOT(FreeByteBuffer, VQ_FreeByteBuffer),
    VQ_SLOT(FreeStringList, VQ_FreeStringList),
    VQ_SLOT(FreeMemory, VQ_FreeMemory),
    VQ_SLOT(GetLocalDateTime, VQ_GetLocalDateTime),
    VQ_SLOT(GetPlatformDescription, VQ_GetPlatformDescription),
    VQ_SLOT(ConvertTimeToLocalDateTime, VQ_ConvertTimeToLocalDateTime),
    VQ_SLOT(GetKeyStateFloat, VQ_GetKeyStateFloat),
    VQ_SLOT(GetKeyState, VQ_GetKeyState),
    VQ_SLOT(GetPointerPosition, VQ_GetPointerPosition),
    VQ_SLOT(GetPlatformInfo, VQ_GetPlatformInfo),
    VQ_SLOT(GetProgramParameter, VQI_GetProgramParameter),
    VQ_SLOT(GetRandomSeed, VQ_GetRandomSeed),
    VQ_SLOT(GetLibraryCredits, VQ_GetLibraryCredits),
    VQ_SLOT(GetTime, VQ_GetTime),
    VQ_SLOT(GetPreciseTime, VQ_GetPreciseTime),
    VQ_SLOT(GetTimeSecondsElapsedSinceEpoch, VQ_GetTimeSecondsElapsedSinceEpoch),
    VQ_SLOT(GetFrameStatistics, VQ_GetFrameStatistics),
    VQ_SLOT(GetPreviousFrameStatistics, VQ_GetPreviousFrameStatistics),
    VQ_SLOT(IsCompressedByteBuffer, VQ_IsCompressedByteBuffer),
    VQ_SLOT(IsDeveloperModeEnabled, VQ_IsDeveloperModeEnabled),
    VQ_SLOT(IsShutdownRequested, VQ_IsShutdownRequested),
    VQ_SLOT(PopThreadContext, VQ_PopThreadContext),
    VQ_SLOT(Popup, VQ_Popup),
    VQ_SLOT(Log, VQ_Log),
    VQ_SLOT(Print, VQ_Print),
    VQ_SLOT(HasFeature, VQ_HasFeature),
    VQ_SLOT(PushThreadContext, VQ_PushThreadContext),
    VQ_SLOT(ReinitializeWithParameters, VQ_ReinitializeWithParameters),
    VQ_SLOT(PostEvent, VQ_PostEvent),
    VQ_SLOT(HttpRequest, VQ_HttpRequest),
    VQ_SLOT(HttpsRequest, VQ_HttpsRequest),
    VQ_SLOT(HttpsPostMultipart, VQ_HttpsPostMultipart),
    VQ_SLOT(SetClipboardText, VQ_SetClipboardText),
    VQ_SLOT(GetClipboardText, VQ_GetClipboardText),
    VQ_SLOT(SetCursor, VQ_SetCursor),
    VQ_SLOT(SetKeyStateFloat, VQ_SetKeyStateFloat),
    VQ_SLOT(SetKeyState, VQ_SetKeyState),
    VQ_SLOT(PlatformHook, VQ_PlatformHook),
    VQ_SLOT(InitEvent, VQ_InitEvent),
    VQ_SLOT(SignalShutdown, VQ_SignalShutdown),
    VQ_SLOT(SortStringList, VQ_SortStringList),
    VQ_SLOT(DecompressByteBuffer, VQ_DecompressByteBuffer),
    VQ_SLOT(Vibrate, VQ_Vibrate),
};

#undef VQ_SLOT

// Slots whose subsystems are filled by later work: they hold stand-ins for now. Move a slot from
// here into the tables above when its real operation lands.
const char* const kLeftForLater[] = {
    "graphics",
};

// There is no operation column here, because these fields hold pointers to nested tables rather
// than functions. The name and offset still come from one token, as in the core entries.
#define VQ_SUBTABLE(field) \
    { #field, offsetof(vq_api_t, field) }
// Sub-tables checked below by their own operations or by calls through them.
const struct {
    const char* name;
    size_t offset;
} kSubTables[] = {
    VQ_SUBTABLE(achievements), VQ_SUBTABLE(audio),        VQ_SUBTABLE(cloud),        VQ_SUBTABLE(filesystem),
    VQ_SUBTABLE(graphics),     VQ_SUBTABLE(leaderboards), VQ_SUBTABLE(notification), VQ_SUBTABLE(social),
    VQ_SUBTABLE(statistic),    VQ_SUBTABLE(threading),    VQ_SUBTABLE(ugc),
};
#undef VQ_SUBTABLE

// Core operation names in slot order, so a later slot is found by its name.
const char* const kCoreNames[49] = {"RegisterAutocompletion",
                                    "CreateByteBuffer",
                                    "AllocateMemory",
                                    "CallExtension",
                                    "CompressByteBuffer",
                                    "WriteZipFile",
                                    "FreeByteBuffer",
                                    "FreeStringList",
                                    "FreeMemory",
                                    "GetLocalDateTime",
                                    "GetPlatformDescription",
                                    "ConvertTimeToLocalDateTime",
                                    "GetKeyStateFloat",
                                    "GetKeyState",
                                    "GetPointerPosition",
                                    "GetPlatformInfo",
                                    "GetProgramParameter",
                                    "GetRandomSeed",
                                    "GetLibraryCredits",
                                    "GetTime",
                                    "GetPreciseTime",
                                    "GetTimeSecondsElapsedSinceEpoch",
                                    "GetFrameStatistics",
                                    "GetPreviousFrameStatistics",
                                    "IsCompressedByteBuffer",
                                    "IsDeveloperModeEnabled",
                                    "IsShutdownRequested",
                                    "PopThreadContext",
                                    "Popup",
                                    "Log",
                                    "Print",
                                    "HasFeature",
                                    "PushThreadContext",
                                    "ReinitializeWithParameters",
                                    "PostEvent",
                                    "HttpRequest",
                                    "HttpsRequest",
                                    "HttpsPostMultipart",
                                    "SetClipboardText",
                                    "GetClipboardText",
                                    "SetCursor",
                                    "SetKeyStateFloat",
                                    "SetKeyState",
                                    "PlatformHook",
                                    "InitEvent",
                                    "SignalShutdown",
                                    "SortStringList",
                                    "DecompressByteBuffer",
                                    "Vibrate"};

// Reads the pointer stored at a byte offset from the start of the live table. The global vq must
// already be set, so callers run VQI_InitServiceTable first, and the offset must be a multiple of
// the pointer size that lies inside the table. With 8-byte pointers, offset 8 gives slot 1, which
// is CreateByteBuffer.
void* SlotAt(size_t offset) { return *reinterpret_cast<void* const*>(reinterpret_cast<const char*>(vq) + offset); }

}  // namespace

// Works in two passes. The first goes over kCoreSlots, compares addresses and records the names
// seen; the second goes over kCoreNames and demands that each name was either recorded or listed
// for later. The first pass alone would not notice an entry missing from kCoreSlots.
TEST(ServiceTableSlots, EveryCoreSlotHoldsItsNamedOperationOrIsListedForLater) {
    VQI_InitServiceTable(nullptr);
    // Names checked by the first pass. Being a set, it counts a name as 0 or 1 even if kCoreSlots
    // repeats it, so a repeated entry cannot make up for a missing one.
    std::set<std::string> covered;
    for (const NamedSlot& slot : kCoreSlots) {
        // Compares addresses without calling anything, so operations with side effects, such as
        // SignalShutdown or Popup, are not triggered.
        EXPECT_EQ(SlotAt(slot.offset), slot.operation) << slot.name;
        // Turns the byte offset into a slot number: with 8-byte pointers, Log sits at offset 232,
        // and 232 / 8 = 29, where kCoreNames holds "Log". A field moved within vq_api_t fails here
        // even though its address check above still passes, because offsetof follows the move. The
        // std::string makes this a comparison of text, not of pointers.
        EXPECT_EQ(kCoreNames[slot.offset / sizeof(void*)], std::string(slot.name)) << "slot order";
        covered.insert(slot.name);
    }
    std::set<std::string> later(std::begin(kLeftForLater), std::end(kLeftForLater));
    // The bound equals the declared size of kCoreNames. A new core operation needs the array size,
    // this bound, a name at the right position and an entry in kCoreSlots changed together.
    for (int i = 0; i < 49; ++i) {
        std::string name = kCoreNames[i];
        if (later.count(name)) {
            // The two lists must not overlap, so an operation that gains an entry in kCoreSlots
            // has to leave kLeftForLater in the same change.
            EXPECT_EQ(covered.count(name), 0u) << name << " is checked above: take it off the later list";
            // A postponed slot must still be callable, so only null is rejected. The offset is
            // rebuilt from the index, which relies on the core slots being contiguous and
            // pointer-sized.
            EXPECT_NE(SlotAt(i * sizeof(void*)), nullptr) << name;
        } else {
            EXPECT_EQ(covered.count(name), 1u) << name << " is neither checked nor listed for later";
        }
    }
    // Checks only that each nested table is attached. The contents of the filesystem, threading
    // and audio tables are compared slot by slot in the tests that follow.
    for (const auto& table : kSubTables) EXPECT_NE(SlotAt(table.offset), nullptr) << table.name;
    EXPECT_EQ(vq->reserved, nullptr);
}

// Compares the nested table with a list written out in slot order, then calls one operation
// through the table to show that the stored pointer also works with its declared signature.
TEST(ServiceTableSlots, FileSystemSlotsAreTheFileSystemService) {
    VQI_InitServiceTable(nullptr);
    // The order is the contract here: entry i must be the function for slot i, so IsPathValid, the
    // thirteenth entry, is expected at index 12. Sorting or regrouping the list breaks the
    // comparison.
    const void* expected[] = {reinterpret_cast<void*>(&VQ_FileSystem_AddSearchPath),
                              reinterpret_cast<void*>(&VQ_FileSystem_CloseFile),
                              reinterpret_cast<void*>(&VQ_FileSystem_CreateDirectory),
                              reinterpret_cast<void*>(&VQ_FileSystem_DeleteDirectory),
                              reinterpret_cast<void*>(&VQ_FileSystem_DeleteFile),
                              reinterpret_cast<void*>(&VQ_FileSystem_FindFileInstances),
                              reinterpret_cast<void*>(&VQ_FileSystem_FindFiles),
                              reinterpret_cast<void*>(&VQ_FileSystem_FileExists),
                              reinterpret_cast<void*>(&VQ_FileSystem_FlushFile),
                              reinterpret_cast<void*>(&VQ_FileSystem_GetFileInfo),
                              reinterpret_cast<void*>(&VQ_FileSystem_GetFilePosition),
                              reinterpret_cast<void*>(&VQ_FileSystem_GetSearchPaths),
                              reinterpret_cast<void*>(&VQ_FileSystem_IsPathValid),
                              reinterpret_cast<void*>(&VQ_FileSystem_QueryUserMount),
                              reinterpret_cast<void*>(&VQ_FileSystem_Mount),
                              reinterpret_cast<void*>(&VQ_FileSystem_OpenFile),
                              reinterpret_cast<void*>(&VQ_FileSystem_OpenPath),
                              reinterpret_cast<void*>(&VQ_FileSystem_ReadFile),
                              reinterpret_cast<void*>(&VQ_FileSystem_RemoveSearchPath),
                              reinterpret_cast<void*>(&VQ_FileSystem_SearchPathExists),
                              reinterpret_cast<void*>(&VQ_FileSystem_SeekFile),
                              reinterpret_cast<void*>(&VQ_FileSystem_ShowNativeFileSelectDialog),
                              reinterpret_cast<void*>(&VQ_FileSystem_Unmount),
                              reinterpret_cast<void*>(&VQ_FileSystem_WriteFile)};
    // Both sides are byte sizes, so 24 pointers must fill the struct exactly. Adding or removing a
    // slot without updating the list stops the build, and the loop below therefore cannot run past
    // the end of the table.
    static_assert(sizeof(expected) == sizeof(vq_filesystem_api_t), "one entry per file-system slot");
    // Views the struct as an array of pointers, which works because its members are all
    // pointer-sized function pointers with no padding between them.
    void* const* slots = reinterpret_cast<void* const*>(vq->filesystem);
    for (size_t i = 0; i < sizeof(expected) / sizeof(expected[0]); ++i) EXPECT_EQ(slots[i], expected[i]) << i;
    // And through the table as a program calls it.
    EXPECT_EQ(vq->filesystem->IsPathValid("res://a"), VQ_FileSystem_IsPathValid("res://a"));
    EXPECT_EQ(vq->filesystem->IsPathValid("res://a"), 1);
    EXPECT_EQ(vq->filesystem->IsPathValid("res://../a"), 0);
}

// Uses the same positional comparison for the 16 threading slots. Nothing is called, so the test
// needs no main-thread or mutex setup.
TEST(ServiceTableSlots, ThreadingSlotsAreTheThreadingService) {
    VQI_InitServiceTable(nullptr);
    const void* expected[] = {reinterpret_cast<void*>(&VQ_Threading_CreateThread),
                              reinterpret_cast<void*>(&VQ_Threading_GetCurrentThreadId),
                              reinterpret_cast<void*>(&VQ_Threading_CreateMutex),
                              reinterpret_cast<void*>(&VQ_Threading_IsMainThread),
                              reinterpret_cast<void*>(&VQ_Threading_HasEngineAccess),
                              reinterpret_cast<void*>(&VQ_Threading_LockMutex),
                              reinterpret_cast<void*>(&VQ_Threading_DestroyMutex),
                              reinterpret_cast<void*>(&VQ_Threading_SubmitJob),
                              reinterpret_cast<void*>(&VQ_Threading_RunOnMainThread),
                              reinterpret_cast<void*>(&VQ_Threading_Sleep),
                              reinterpret_cast<void*>(&VQ_Threading_SleepFor),
                              reinterpret_cast<void*>(&VQ_Threading_AcquireEngineLock),
                              reinterpret_cast<void*>(&VQ_Threading_ReleaseEngineLock),
                              reinterpret_cast<void*>(&VQ_Threading_TryLockMutex),
                              reinterpret_cast<void*>(&VQ_Threading_UnlockMutex),
                              reinterpret_cast<void*>(&VQ_Threading_Yield)};
    // Ties the list to the struct in the same way: a seventeenth slot would fail to compile until
    // its function is added at the matching position.
    static_assert(sizeof(expected) == sizeof(vq_threading_api_t), "one entry per threading slot");
    void* const* slots = reinterpret_cast<void* const*>(vq->threading);
    for (size_t i = 0; i < sizeof(expected) / sizeof(expected[0]); ++i) EXPECT_EQ(slots[i], expected[i]) << i;
}

// Takes the expected addresses from VQI_FillAudioTable instead of a written list, and the loop
// bound from the struct size, so a new audio slot is covered without editing this test.
TEST(ServiceTableSlots, AudioSlotsAreTheAudioService) {
    VQI_InitServiceTable(nullptr);
    vq_audio_api_t expected;
    // Clears the local table first so that a slot the fill function does not set reads as null
    // rather than as an indeterminate value.
    memset(&expected, 0, sizeof(expected));
    VQI_FillAudioTable(&expected);
    void* const* slots = reinterpret_cast<void* const*>(vq->audio);
    void* const* named = reinterpret_cast<void* const*>(&expected);
    for (size_t i = 0; i < sizeof(vq_audio_api_t) / sizeof(void*); ++i) {
        // The null check is separate because equality alone would accept a slot that is null in
        // both tables.
        EXPECT_NE(slots[i], nullptr) << i;
        EXPECT_EQ(slots[i], named[i]) << i;
    }
}
