#pragma once
// A screen's owner of resources: every bitmap, sound and font the screen loads through it, so that
// the screen can give them back together; bitmaps may load on up to four background threads
// ("AssetManager_LoadingThread") so that a screen with many pictures shows at once and its images
// fill in as they arrive. All instances share the recursive named mutex "AssetManager".
#include <cstdint>

#include "core/nArray.h"
#include "core/nString.h"

struct vq_bitmap_t;
struct vq_sound_t;
struct vq_font_t;

class AssetManager {
public:
    static constexpr int kMaxLoadingThreads = 4;

    AssetManager();
    // Waits for its loader threads to stop (they hold the instance).
    ~AssetManager();
    AssetManager(const AssetManager&) = delete;
    AssetManager& operator=(const AssetManager&) = delete;

    // Null: the reserved bitmap "!NONE", not kept.
    vq_bitmap_t* LoadBitmap(const char* name);
    // The handle at once (uncounted); a loader thread loads the pixels and keeps the reference.
    vq_bitmap_t* LoadBitmapInBackground(const char* name);
    vq_sound_t* LoadSound(const char* name);
    vq_font_t* LoadFont(const char* name);
    // Gives back every kept bitmap and sound and forgets the queued ones; fonts stay loaded and
    // listed.
    void ReleaseAll();

    int GetBitmapCount() const;
    int GetQueuedCount() const;
    int GetFontCount() const;
    int GetLoadingThreadCount() const;
    // The most loader threads that ran at once since construction (tests).
    int GetPeakLoadingThreadCount() const;
    // Blocks until no loader thread of this instance runs (tests, destruction).
    void WaitForLoaders() const;
    // Called on a loader thread just before it loads a bitmap's pixels (tests hold it there).
    static void SetLoadHookForTests(void (*hook)(const char* name));

private:
    static void LoaderThread(void* argument);
    void RunLoader();

    nArray<vq_bitmap_t*> bitmaps_;
    nArray<vq_sound_t*> sounds_;
    nArray<vq_font_t*> fonts_;
    nArray<vq_bitmap_t*> queued_;
    nArray<nString> queued_names_;  // copies of the names asked for, parallel to queued_
    int32_t loading_threads_;
    int32_t peak_threads_;
    uint32_t release_generation_;  // counts ReleaseAll calls, so a load under way knows it was given back
    bool closing_;
};
