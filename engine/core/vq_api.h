#pragma once
// The engine service table: one record of 61 function pointers (49 core operations, then 12
// sub-table pointers), published through the global `vq`. Slot order is the interface: programs
// index it by position. Inside the engine, libraries call the VQ_ functions directly; the
// program and the game go through `vq`. The table is filled once by VQI_InitServiceTable
// (engine_core) before any other engine code runs and is never changed afterwards.
#include <cstddef>
#include <cstdint>

#include "core/nString.h"
#include "core/vq_types.h"

// Records owned by other parts of the engine; only pointers cross the table.
struct vq_event_t;
struct vq_video_parameters_t;
struct vq_file_t;
struct vq_file_info_t;
struct vq_sound_t;
struct VQMutex;
struct LeaderboardScore;
class UgcItem;

typedef void (*vq_generic_fn_t)(void);
typedef void (*vq_job_fn_t)(void* argument);

// Attachment of VQ_HttpsPostMultipart and entry of VQ_WriteZipFile.
struct vq_named_data_t {
    nString name;
    const void* data;
    uint32_t size;
    uint8_t reserved[12];  // not read
};

// Threading: every operation may be called from any thread.
struct vq_threading_api_t {
    uint32_t (*CreateThread)(const char* name, vq_job_fn_t function, void* argument, uint32_t flags);  // 0 on refusal
    uint32_t (*GetCurrentThreadId)();           // 1 = main thread
    VQMutex* (*CreateMutex)(const char* name);  // same non-empty name -> same mutex
    int (*IsMainThread)();
    int (*HasEngineAccess)();           // main thread, or a thread holding/requesting the engine lock
    void (*LockMutex)(VQMutex* mutex);  // null ignored; recursive
    void (*DestroyMutex)(VQMutex* mutex);
    int (*SubmitJob)(void* argument, vq_job_fn_t function);        // 1 queued, 0 refused (shutdown)
    int (*RunOnMainThread)(void* argument, vq_job_fn_t function);  // runs in the next frame; 0 after shutdown
    void (*Sleep)(int32_t milliseconds);
    void (*SleepFor)(int64_t nanoseconds);
    void (*AcquireEngineLock)();  // nothing on the main thread
    void (*ReleaseEngineLock)();
    int (*TryLockMutex)(VQMutex* mutex);  // 1 locked, 0 not
    void (*UnlockMutex)(VQMutex* mutex);
    void (*Yield)();
};

// File system (virtual paths). Failures return 0/null and report "File System ..." warnings.
struct vq_filesystem_api_t {
    int (*AddSearchPath)(const char* path, int first);
    void (*CloseFile)(vq_file_t* file);
    int (*CreateDirectory)(const char* path);
    int (*DeleteDirectory)(const char* path, int recursive);  // recursive != 0 refused
    int (*DeleteFile)(const char* path);
    vq_string_list_t* (*FindFileInstances)(const char* path);
    vq_string_list_t* (*FindFiles)(const char* path, const char* wildcards, int recursive);  // never null
    int (*FileExists)(const char* path);
    int (*FlushFile)(vq_file_t* file);
    int (*GetFileInfo)(const char* path, vq_file_info_t* info);
    int64_t (*GetFilePosition)(vq_file_t* file);  // 0 without a file
    vq_string_list_t* (*GetSearchPaths)();
    int (*IsPathValid)(const char* path);
    int (*QueryUserMount)();
    int (*Mount)(const char* name, int mode);
    vq_file_t* (*OpenFile)(const char* path, const char* mode);  // null on failure
    int (*OpenPath)(const char* path);                           // 0: not available here
    uint32_t (*ReadFile)(void* destination, uint32_t count, vq_file_t* file);
    void (*RemoveSearchPath)(const char* path);
    int (*SearchPathExists)(const char* path);
    int (*SeekFile)(vq_file_t* file, int32_t offset, int origin);  // origin 0 start, 1 current, 2 end
    int (*ShowNativeFileSelectDialog)(const char* startPath);      // 0: not available here
    void (*Unmount)(const char* name);
    uint32_t (*WriteFile)(const void* source, uint32_t count, vq_file_t* file);
};

// Audio (engine/audio/AudioService.h): the sound cache and the channels. Handles: 0 none, 1 the
// music channel, other values an effect channel until it is reused. Every operation accepts a
// null sound and handle 0; with sounds disabled channel operations do nothing and answer 0/null.
struct vq_audio_api_t {
    vq_sound_t* (*GetChannelSound)(int32_t handle);  // handle 1: pending music first
    vq_sound_t* (*GetMusic)();
    vq_sound_t* (*GetSound)(const char* name);  // counts once per name; loads when the count leaves 0
    vq_sound_t* (*GetSoundWithCacheMode)(const char* name, int mode);  // 0 cache nothing, 4 load, 16 look up
    void (*IncreaseSoundReferenceCount)(vq_sound_t* sound, const int& amount);
    bool (*IsSoundReady)(vq_sound_t* sound);  // true when sounds are disabled
    bool (*IsChannelAlive)(int32_t handle);
    vq_sound_t* (*LoadSound)(const char* name);  // counts every time
    void (*PlayMusic)(vq_sound_t* sound, float volume, float fadeInSeconds);
    int32_t (*PlaySound)(vq_sound_t* sound, float volume, float pan, float frequency);  // handle, 0 = not started
    int32_t (*PlaySoundEx)(vq_sound_t* sound, bool looping, float volume, float pan, float frequency,
                           float delaySeconds);
    void (*ReleaseSound)(vq_sound_t* sound);                       // at count 0 the data is dropped, the entry kept
    void (*SetChannelFrequency)(int32_t handle, float frequency);  // 0.25..1.5
    void (*SetChannelLooping)(int32_t handle, bool looping);
    void (*SetChannelPan)(int32_t handle, float pan);  // -1 left .. 1 right
    void (*SetChannelPaused)(int32_t handle, bool paused);
    void (*SetChannelVolume)(int32_t handle, float volume);  // 0..1; below 0.01 is 0, above 0.99 is 1
    void (*SetMasterVolume)(float volume);
    void (*SetMusicPaused)(bool paused);
    void (*SlideChannelVolume)(int32_t handle, float volume, float seconds);  // volume < 0.001 fades out and stops
    void (*SlideMusicVolume)(float volume, float seconds);                    // never stops
    bool (*SoundFileExists)(const char* name);
    void (*StopChannel)(int32_t handle);
    void (*StopChannelWithFade)(int32_t handle, float seconds);
    void (*StopMusic)(float fadeOutSeconds);
};

// Graphics: 158 operations in the graphics service's slot order; the graphics front end types them.
struct vq_graphics_api_t {
    vq_generic_fn_t ops[158];
};

// Platform services: forwarders to the registered implementation; defaults without one.
struct vq_achievements_api_t {
    int (*UnlockAchievement)(int player, const char* id);                      // 0
    int (*SetAchievementProgress)(int player, const char* id, float percent);  // 0
    int (*CanShowAchievements)();                                              // 0
    int (*ShowAchievements)(int player);                                       // 0
    void (*Hook1)(int a, int b);
    void (*Hook2)(int a);
};

struct vq_cloud_api_t {
    bool (*IsAvailable)();                                        // true when an implementation is registered
    int (*SetData)(const char* key, const void* data, int size);  // 0
    vq_buffer_t* (*GetData)(const char* key);                     // null; caller frees (VQ_FreeByteBuffer)
    int (*RemoveData)(const char* key);                           // 0
};

struct vq_leaderboards_api_t {
    int (*SubmitScore)(int player, const LeaderboardScore* score, const char* category);  // 0; always logs
    bool (*RequestScores)(int first, int count, int filter, const char* category);        // false
    bool (*RequestScoresAroundUserRank)(int user, int count, const char* category);       // false
    int (*CanShowLeaderboards)();                                                         // 0
    void (*ShowLeaderboard)(int player, const char* category);
    void* (*GetPlayerData)(int player);  // null; player > 3 null
    int (*GetLoginState)(int player);    // 0 not logged in
    int (*Login)(int player);            // reports without implementation
    void (*Hook1)();
    void (*Hook2)(const char* category);
    int (*GetNumCategories)();
    const char* (*GetCategoryId)(int index);
    int (*GetCategoryIndex)(const char* id);  // -1 when absent
    bool (*IsCategoryAscending)(const char* id);
    int (*GetLimit)();  // 30
    const char* (*GetCategoryParameter)(const char* id, const char* name);
};

struct vq_notification_api_t {
    bool (*IsAvailable)();
    int (*RegisterForNotifications)();
    int (*CancelAllNotifications)();
    int (*ScheduleNotification)(const char* id, const char* text, const char* action, int delaySeconds);
};

struct vq_social_api_t {
    bool (*IsAvailable)();
    int (*Login)();
    int (*Logout)();
    void (*RequestFriends)();
    int (*SetLocalUserValue)(int value);
    const char* (*GetProfilePictureUrl)(const char* user, int size);  // null for size <= 3 or null user
};

struct vq_statistic_api_t {
    int (*SendEvent)(const char* name, const char* values);
};

struct vq_ugc_api_t {
    int (*IsAvailable)();
    int (*RequestItems)();
    int (*IsRequestComplete)();  // 1 without an implementation
    int (*GetItemCount)();
    UgcItem* (*GetItem)(int index);
    void (*Hook1)(int value);
    void (*UnsubscribeItem)(const char* name);
    int (*PublishItem)(UgcItem* item);
    int (*ShowBrowser)();
};

struct vq_api_t {
    // 0..48: core operations
    void (*RegisterAutocompletion)(const char* name, const char* value);
    vq_buffer_t* (*CreateByteBuffer)(int size);
    void* (*AllocateMemory)(uint32_t size);
    const char* (*CallExtension)(const char* name, const char* parameter);  // text or null
    vq_buffer_t* (*CompressByteBuffer)(const void* data, uint32_t size);
    int (*WriteZipFile)(const char* path, const vq_named_data_t* entries, int count);
    void (*FreeByteBuffer)(vq_buffer_t* buffer);
    void (*FreeStringList)(vq_string_list_t* list);
    void (*FreeMemory)(void* pointer);
    vq_datetime_t (*GetLocalDateTime)();
    const char* (*GetPlatformDescription)();
    vq_datetime_t (*ConvertTimeToLocalDateTime)(int64_t seconds);
    float (*GetKeyStateFloat)(int index);
    uint32_t (*GetKeyState)(int index);
    vq_float2_t (*GetPointerPosition)(int ignore);
    vq_platform_info_t (*GetPlatformInfo)();
    const char* (*GetProgramParameter)(const char* name);
    uint64_t (*GetRandomSeed)();
    const char* (*GetLibraryCredits)();
    uint32_t (*GetTime)();
    int64_t (*GetPreciseTime)();
    int64_t (*GetTimeSecondsElapsedSinceEpoch)();
    const vq_frame_statistics_t* (*GetFrameStatistics)();
    const vq_frame_statistics_t* (*GetPreviousFrameStatistics)();
    bool (*IsCompressedByteBuffer)(const void* data, uint32_t size);
    bool (*IsDeveloperModeEnabled)();
    bool (*IsShutdownRequested)();
    void (*PopThreadContext)();
    int (*Popup)(int level, const char* fmt, ...);
    int (*Log)(int level, const char* fmt, ...);
    int (*Print)(const char* fmt, ...);
    bool (*HasFeature)(const char* token);
    void (*PushThreadContext)(const char* text);
    bool (*ReinitializeWithParameters)(vq_video_parameters_t* parameters);
    void (*PostEvent)(const vq_event_t* event);
    int (*HttpRequest)(int type, const char* url, const char* contentType, const void* body, uint32_t bodyLength,
                       vq_buffer_t** response, int* cancel);
    int (*HttpsRequest)(int type, const char* url, const char* headers, void* ignored, const void* body,
                        uint32_t bodyLength, vq_buffer_t** second, vq_buffer_t** response);
    int (*HttpsPostMultipart)(const char* url, void* ignored, const vq_named_data_t* attachments, int count,
                              void* ignored2, void* ignored3, const char* userAgent);
    const char* (*SetClipboardText)(const char* text);
    const char* (*GetClipboardText)();
    void (*SetCursor)(const char* name);
    void (*SetKeyStateFloat)(int index, float value);
    void (*SetKeyState)(int index, uint32_t value);
    void* (*PlatformHook)(void* pointer);
    vq_event_t* (*InitEvent)(vq_event_t* event, int type);
    void (*SignalShutdown)();
    void (*SortStringList)(vq_string_list_t* list, int order);
    vq_buffer_t* (*DecompressByteBuffer)(const void* data, uint32_t size);
    const char* (*Vibrate)();
    // 49..60: sub-tables
    vq_achievements_api_t* achievements;
    vq_audio_api_t* audio;
    vq_cloud_api_t* cloud;
    vq_filesystem_api_t* filesystem;
    vq_graphics_api_t* graphics;
    void* reserved;  // left null; nothing reads it
    vq_leaderboards_api_t* leaderboards;
    vq_notification_api_t* notification;
    vq_social_api_t* social;
    vq_statistic_api_t* statistic;
    vq_threading_api_t* threading;
    vq_ugc_api_t* ugc;
};

static_assert(sizeof(vq_api_t) == 61 * sizeof(void*), "vq_api_t is 61 pointer-sized slots");
static_assert(offsetof(vq_api_t, Vibrate) == 48 * sizeof(void*), "core operations end at slot 48");
static_assert(offsetof(vq_api_t, achievements) == 49 * sizeof(void*), "sub-tables start at slot 49");
static_assert(offsetof(vq_api_t, reserved) == 54 * sizeof(void*), "slot 54 is reserved");
static_assert(offsetof(vq_api_t, ugc) == 60 * sizeof(void*), "ugc is the last slot");
static_assert(sizeof(vq_threading_api_t) == 16 * sizeof(void*), "16 threading operations");
static_assert(sizeof(vq_filesystem_api_t) == 24 * sizeof(void*), "24 file-system operations");
static_assert(sizeof(vq_audio_api_t) == 25 * sizeof(void*), "25 audio operations");
static_assert(sizeof(vq_graphics_api_t) == 158 * sizeof(void*), "158 graphics operations");
static_assert(sizeof(vq_achievements_api_t) == 6 * sizeof(void*), "6 achievement operations");
static_assert(sizeof(vq_cloud_api_t) == 4 * sizeof(void*), "4 cloud operations");
static_assert(sizeof(vq_leaderboards_api_t) == 16 * sizeof(void*), "16 leaderboard operations");
static_assert(sizeof(vq_notification_api_t) == 4 * sizeof(void*), "4 notification operations");
static_assert(sizeof(vq_social_api_t) == 6 * sizeof(void*), "6 social operations");
static_assert(sizeof(vq_statistic_api_t) == 1 * sizeof(void*), "1 statistic operation");
static_assert(sizeof(vq_ugc_api_t) == 9 * sizeof(void*), "9 ugc operations");
static_assert(sizeof(vq_named_data_t) == 56, "vq_named_data_t layout");

// Null until pre-initialisation fills the table; then the one engine instance for the process.
extern vq_api_t* vq;
