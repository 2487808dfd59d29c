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

// Graphics records; defined by the graphics front end and the renderer interface.
struct vq_bitmap_t;
struct vq_bitmap_desc_t;
struct vq_shader_t;
struct vq_font_t;
struct vq_glyph_t;
struct vq_vertex_t;
struct vq_render_targets_t;
struct vq_vertex_buffer_t;
struct vq_index_buffer_t;
struct vq_constant_buffer_t;
struct vq_display_info_t;

// A colour as four floats in 0..1 (VQ_Graphics_GetColor, VQ_Graphics_SetColorWithAlpha).
struct vq_color_t {
    float r, g, b, a;
};

// Graphics: 158 operations in slot order. Draw calls, clears, state setters, stacks and constant
// setters run on the main thread inside the frame; bitmaps, fonts, shaders and buffers may be
// got, created, filled and freed from any thread. Scalars of the 2D draw calls and of the colour,
// alpha and depth setters are pointers to the caller's floats. Bad values (stages outside 0..7,
// render states outside 0..31, slots outside 0..7, NaN) are ignored with a warning.
struct vq_graphics_api_t {
    intptr_t (*BackendHook1)(void* object, intptr_t a, intptr_t b, intptr_t c);  // 0
    intptr_t (*BackendHook2)();
    intptr_t (*BackendHook3)(void* object);
    intptr_t (*BackendHook4)(void* object, vq_vertex_buffer_t* vertices, vq_index_buffer_t* indices);
    intptr_t (*BackendHook5)(void* object);
    void (*ClearColorAndDepth)(float r, float g, float b, float a, float depth);  // 5
    void (*ClearDepth)(float depth);  // nothing while a colour target without depth target is bound
    void (*ClearScreen)(float r, float g, float b);
    void (*ClearScreenRGBA)(float r, float g, float b, float a);
    intptr_t (*BackendHook6)(vq_vertex_buffer_t* vertices, vq_index_buffer_t* indices, intptr_t value);
    vq_bitmap_t* (*CreateBitmap)(const char* name, const vq_bitmap_desc_t* desc);  // 10
    int (*CopyBitmapRenderTargetDataToPixels)(vq_bitmap_t* bitmap);
    vq_constant_buffer_t* (*CreateConstantBuffer)(uint32_t size, uint32_t usage, const void* data);  // null on refusal
    vq_index_buffer_t* (*CreateIndexBuffer)(const void* data, uint32_t count, uint32_t usage);
    vq_vertex_buffer_t* (*CreateVertexBuffer)(uint32_t format, const void* data, uint32_t count, uint32_t usage);
    void (*DisableScissorRectangle)();  // 15
    void (*DrawBitmap)(vq_bitmap_t* bitmap, const float* x, const float* y);
    void (*DrawBitmapQuad)(vq_bitmap_t* bitmap, const vq_vertex_t* vertices);  // 4 vertices, colours blue first
    // Points are two floats, colours four (r, g, b, a).
    void (*DrawBitmapLine)(vq_bitmap_t* bitmap, const float* p0, const float* p1, const float* color0,
                           const float* color1, float width0, float width1);
    void (*DrawBitmapRS)(vq_bitmap_t* bitmap, const float* x, const float* y, const float* angle, const float* scale);
    void (*DrawLine)(const float* x0, const float* y0, const float* x1, const float* y1);  // 20
    void (*DrawLineVertices)(const vq_vertex_t* vertices);                                 // 2 vertices
    void (*DrawRect)(const float* x, const float* y, const float* width, const float* height);
    void (*DrawSubBitmap)(vq_bitmap_t* bitmap, const float* x, const float* y, const float* left, const float* top,
                          const float* right, const float* bottom);
    float (*DrawText)(vq_font_t* font, float* x, float* y, const char* fmt, ...);
    void (*DrawVertexBuffer)(vq_vertex_buffer_t* vertices, vq_index_buffer_t* indices);  // 25
    void (*DrawVertexData)(uint32_t format, const void* vertices, uint32_t vertex_count, const uint16_t* indices,
                           uint32_t index_count);
    void (*DrawVertexBufferInstanced)(vq_vertex_buffer_t* vertices, vq_index_buffer_t* indices, uint32_t instances);
    void (*DrawVertexBufferCount)(vq_vertex_buffer_t* vertices, vq_index_buffer_t* indices, intptr_t ignored,
                                  const uint32_t* index_count);
    intptr_t (*BackendHook7)();
    intptr_t (*BackendHook8)();  // 30
    int (*FontSupportsText)(vq_font_t* font, const char* text);
    intptr_t (*BackendHook9)(void* object);
    void (*FreeConstantBuffer)(vq_constant_buffer_t* buffer);
    void (*FreeIndexBuffer)(vq_index_buffer_t* buffer);
    void (*FreeVertexBuffer)(vq_vertex_buffer_t* buffer);  // 35
    float (*GetAlpha)();
    vq_bitmap_t* (*GetBitmap)(const char* name);
    vq_bitmap_t* (*GetBitmapByIndex)(const int32_t* index);
    vq_bitmap_t* (*GetBitmapWithCacheMode)(const char* name, int32_t cache_mode);
    int32_t (*GetBlend)();  // 40
    vq_color_t (*GetColor)();
    float (*GetDepth)();
    int32_t (*GetDisplayCount)();
    vq_display_info_t (*GetDisplayInfo)(int32_t display);
    intptr_t (*BackendHook10)();  // 45
    vq_font_t* (*GetFont)(const char* name);
    uint32_t (*GetMaximumConstantBufferSlots)();  // 8
    uint32_t (*GetMaximumConstantBufferSize)();
    uint32_t (*GetMaximumTextureSize)();
    int32_t (*GetNumBitmaps)();  // 50
    int32_t (*GetPixelFilter)();
    int (*GetRenderStateBool)(int32_t index);
    float (*GetRenderStateFloat)(int32_t index);  // 0
    int32_t (*GetRenderStateInt)(int32_t index);
    vq_shader_t* (*GetShader)(const char* path);  // 55
    void* (*GetShaderConstant)(vq_shader_t* shader, int32_t index);
    int32_t (*GetShaderConstantBufferSlot)(vq_shader_t* shader, const char* name);
    int32_t (*GetShaderConstantIndex)(vq_shader_t* shader, const char* name);
    void* (*GetShaderPixelConstant)(vq_shader_t* shader, int32_t index);
    int32_t (*GetShaderPixelConstantIndex)(vq_shader_t* shader, const char* name);  // 60
    const char* (*GetShaderTags)(vq_shader_t* shader);
    const char* (*GetShaderUserParameter)(vq_shader_t* shader, const char* name);
    void* (*GetShaderVertexConstant)(vq_shader_t* shader, int32_t index);
    int32_t (*GetShaderVertexConstantIndex)(vq_shader_t* shader, const char* name);
    const char* (*GetSupportedResolutions)(int32_t display);  // 65
    int32_t (*GetTextAlign)();
    float (*GetTextHeight)(vq_font_t* font, const char* fmt, ...);
    void (*GetTextSize)(vq_font_t* font, float* width, float* height, const char* fmt, ...);
    int32_t (*GetShaderTextureSlot)(vq_shader_t* shader, const char* name);
    float (*GetTextWidth)(vq_font_t* font, const char* fmt, ...);  // 70
    void (*GetViewportSize)(int32_t* width, int32_t* height);
    const float* (*GetViewPosition)();  // three floats
    void (*IncreaseBitmapReferenceCount)(vq_bitmap_t* bitmap, const int32_t* amount);
    intptr_t (*BackendHook11)();
    int (*IsShaderReady)(vq_shader_t* shader);  // 75
    int (*IsFeatureSupported)(const void* query);
    vq_bitmap_t* (*LoadBitmap)(const char* name, int32_t cache_mode);
    vq_font_t* (*LoadFont)(const char* name);
    int (*LockConstantBuffer)(vq_constant_buffer_t* buffer);
    void* (*LockTemporaryConstantBuffer)(uint32_t size, uint32_t slot, intptr_t value);  // 80
    int (*LockIndexBuffer)(vq_index_buffer_t* buffer);
    int (*LockVertexBuffer)(vq_vertex_buffer_t* buffer);
    const float* (*GetProjectionTransform)();  // 16 floats, row by row
    const vq_render_targets_t* (*GetRenderTargets)();
    const float* (*GetViewTransform)();  // 85
    const float* (*GetWorldTransform)();
    void (*PopProjectionTransform)();
    void (*PopRenderTargets)();
    void (*PopScissorRectangle)();
    void (*PopShader)();  // 90
    vq_shader_t* (*GetCurrentShader)();
    void (*PopViewTransform)();
    void (*PopWorldTransform)();
    void (*PushProjectionTransform)(const float* matrix);  // null: the default projection
    void (*PushRenderTarget)(vq_bitmap_t* color);          // 95
    void (*PushRenderTargetWithActions)(vq_bitmap_t* color, int32_t action0, int32_t action1);
    void (*PushRenderTargets)(const vq_render_targets_t* targets);
    void (*PushRenderTargetWithDepth)(vq_bitmap_t* color, vq_bitmap_t* depth);
    void (*PushScissorRectangle)(int32_t x, int32_t y, int32_t width, int32_t height);
    void (*PushShader)(vq_shader_t* shader);          // 100; null: the default shader
    void (*PushViewTransform)(const float* matrix);   // null: identity
    void (*PushWorldTransform)(const float* matrix);  // top x matrix; null: identity
    void (*RefreshBitmap)(vq_bitmap_t* bitmap);
    int (*RefreshFont)(vq_font_t* font);
    void (*ReleaseBitmap)(vq_bitmap_t* bitmap);  // 105
    void (*ReleaseFont)(vq_font_t* font);
    int (*ReloadShader)(vq_shader_t* shader);
    void (*RemoveBitmapHandle)(vq_bitmap_t* bitmap);
    void (*ResizeBitmap)(vq_bitmap_t* bitmap, int32_t width, int32_t height);
    int (*SaveBitmap)(vq_bitmap_t* bitmap, const char* path, int32_t quality);  // 110
    int (*SaveFont)(vq_font_t* font, const char* path);
    intptr_t (*BackendHook12)(void* object, intptr_t a, intptr_t b, intptr_t c, intptr_t d);
    void (*SetAlpha)(const float* alpha);
    vq_bitmap_t* (*SetBitmapCacheMode)(vq_bitmap_t* bitmap, int32_t cache_mode);
    vq_bitmap_t* (*SetBitmapFrame)(vq_bitmap_t* bitmap, int32_t frame);  // 115
    void (*SetBitmapName)(vq_bitmap_t* bitmap, const char* name);
    void (*SetBlend)(int32_t mode);
    void (*SetColor)(const float* r, const float* g, const float* b);  // blue first, or red first (see fill)
    void (*SetColorWithAlpha)(const vq_color_t* color);
    void (*SetConstantBuffer)(vq_constant_buffer_t* buffer, uint32_t slot);  // 120; null unbinds
    int (*SetConstantBufferData)(vq_constant_buffer_t* buffer, const void* data, uint32_t bytes);
    void (*SetDepth)(const float* depth);
    void (*SetDepthRange)(float near_depth, float depth, float far_depth);
    void (*SetFontShader)(vq_shader_t* shader);
    int (*SetIndexBufferData)(vq_index_buffer_t* buffer, const void* data, uint32_t bytes);  // 125
    void (*BackendHook13)(float value);
    void (*SetPixelFilter)(int32_t mode);
    void (*SetPresentInterval)(int32_t interval);
    intptr_t (*BackendHook14)(void* object);
    void (*SetRenderStateBool)(int32_t index, int value);     // 130
    void (*SetRenderStateFloat)(int32_t index, float value);  // does nothing
    void (*SetRenderStateInt)(int32_t index, int32_t value);
    void (*SetBitmapRegion)(vq_bitmap_t* bitmap, int32_t x, int32_t y, int32_t width, int32_t height);
    int (*SetScissorRectangle)(int32_t x, int32_t y, int32_t width, int32_t height);
    void (*SetShader)(vq_shader_t* shader);  // 135
    void (*SetShaderConstant)(vq_shader_t* shader, int32_t index, intptr_t ignored, const void* value);
    void (*SetShaderPixelConstant)(vq_shader_t* shader, int32_t index, intptr_t ignored, const void* value);
    void (*SetShaderVertexConstant)(vq_shader_t* shader, int32_t index, intptr_t ignored, const void* value);
    void (*SetTextureAddressMode)(int32_t stage, int32_t u, int32_t v, int32_t w);
    void (*SetTextureFilter)(int32_t stage, int32_t f1, int32_t f2, int32_t f3);  // 140
    void (*SetTextAlign)(const int32_t* align);
    void (*SetTextCharacterSpacing)(const float* spacing);
    const vq_glyph_t* (*GetFontGlyph)(vq_font_t* font, uint32_t code);
    void (*SetTextboxWidth)(const float* width);
    void (*SetTextShrinkToFit)(int enable);  // 145
    void (*SetTextJustify)(int enable);
    void (*SetTextTransform)(const float* scale_x, const float* scale_y, const float* rotation);
    void (*SetTextLineSpacing)(const float* spacing);
    void (*SetTextIgnoreMarkup)(int enable);
    void (*SetTexture)(int32_t stage, vq_bitmap_t* bitmap);  // 150; null unbinds
    int (*SetVertexBufferData)(vq_vertex_buffer_t* buffer, const void* data, uint32_t bytes);
    int (*ShaderHasTag)(vq_shader_t* shader, const char* tag);
    intptr_t (*BackendHook15)(void* object);
    void (*UnlockConstantBuffer)(vq_constant_buffer_t* buffer);
    intptr_t (*BackendHook16)(void* object, intptr_t a, intptr_t b, intptr_t c, intptr_t d, intptr_t e,  // 155
                              intptr_t f);
    void (*UnlockIndexBuffer)(vq_index_buffer_t* buffer);
    void (*UnlockVertexBuffer)(vq_vertex_buffer_t* buffer);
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
static_assert(offsetof(vq_graphics_api_t, CreateBitmap) == 10 * sizeof(void*), "graphics slot 10");
static_assert(offsetof(vq_graphics_api_t, DrawText) == 24 * sizeof(void*), "graphics slot 24");
static_assert(offsetof(vq_graphics_api_t, GetBlend) == 40 * sizeof(void*), "graphics slot 40");
static_assert(offsetof(vq_graphics_api_t, GetSupportedResolutions) == 65 * sizeof(void*), "graphics slot 65");
static_assert(offsetof(vq_graphics_api_t, LockTemporaryConstantBuffer) == 80 * sizeof(void*), "graphics slot 80");
static_assert(offsetof(vq_graphics_api_t, PushShader) == 100 * sizeof(void*), "graphics slot 100");
static_assert(offsetof(vq_graphics_api_t, SetColor) == 118 * sizeof(void*), "graphics slot 118");
static_assert(offsetof(vq_graphics_api_t, SetRenderStateBool) == 130 * sizeof(void*), "graphics slot 130");
static_assert(offsetof(vq_graphics_api_t, SetTexture) == 150 * sizeof(void*), "graphics slot 150");
static_assert(offsetof(vq_graphics_api_t, UnlockVertexBuffer) == 157 * sizeof(void*), "graphics slot 157");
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
