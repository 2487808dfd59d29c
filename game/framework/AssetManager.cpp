/*
 * Loads bitmaps, sounds and fonts and remembers them, so that ReleaseAll can give the bitmap and
 * sound references back together. Background bitmaps go through a queue: the caller gets a handle
 * at once, and up to kMaxLoadingThreads loaders take names from the front, load the pixels outside
 * the lock and add the result to the same list. One named mutex guards the lists and counters. A
 * generation number tells a loader whether ReleaseAll ran during its load, and the destructor
 * waits until no loader is left.
 */
#include "framework/AssetManager.h"

#include <string>

#include "audio/AudioService.h"
#include "core/CoreServices.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "graphics/Bitmaps.h"
#include "graphics/Fonts.h"
#include "graphics/GraphicsTypes.h"

namespace {

// The one mutex of that name, shared by every instance (recursive).
VQMutex* Lock() {
    // Returned held: the caller unlocks it on every path out.
    VQMutex* mutex = VQ_Threading_CreateMutex("AssetManager");
    VQ_Threading_LockMutex(mutex);
    return mutex;
}

void (*s_loadHook)(const char* name) = nullptr;

}  // namespace

void AssetManager::SetLoadHookForTests(void (*hook)(const char* name)) { s_loadHook = hook; }

AssetManager::AssetManager() : loading_threads_(0), peak_threads_(0), release_generation_(0), closing_(false) {}

AssetManager::~AssetManager() {
    VQMutex* mutex = Lock();
    // Set under the lock, then waited on: loaders hold a plain pointer to this object, so it must
    // outlive them. A load under way is finished first.
    closing_ = true;
    VQ_Threading_UnlockMutex(mutex);
    WaitForLoaders();
}

vq_bitmap_t* AssetManager::LoadBitmap(const char* name) {
    if (!name) return VQ_Graphics_GetBitmap("!NONE");
    vq_bitmap_t* bitmap = VQ_Graphics_LoadBitmap(name, 4);
    VQMutex* mutex = Lock();
    if (bitmap) bitmaps_.Add(bitmap);
    VQ_Threading_UnlockMutex(mutex);
    return bitmap;
}

vq_bitmap_t* AssetManager::LoadBitmapInBackground(const char* name) {
    if (!name) return VQ_Graphics_GetBitmap("!NONE");
    VQMutex* mutex = Lock();
    vq_bitmap_t* bitmap = VQ_Graphics_LoadBitmap(name, 0);
    // While shutting down the handle is still returned, but nothing is queued for it.
    if (!bitmap || VQ_IsShutdownRequested() || closing_) {
        VQ_Threading_UnlockMutex(mutex);
        return bitmap;
    }
    queued_.Add(bitmap);
    // Kept in step with queued_: index 0 of both is the same request.
    queued_names_.Add(nString(name));
    if (loading_threads_ < kMaxLoadingThreads) {
        // Counted before the thread starts, and under the lock, so the new thread cannot lower the
        // count first; a failed start takes it back.
        ++loading_threads_;
        if (loading_threads_ > peak_threads_) peak_threads_ = loading_threads_;
        if (!VQ_Threading_CreateThread("AssetManager_LoadingThread", LoaderThread, this, 0)) {
            --loading_threads_;
            VQ_Log(1, "AssetManager: no loader thread could be started; '%s' waits for the next.", name);
        }
    }
    VQ_Threading_UnlockMutex(mutex);
    return bitmap;
}

void AssetManager::LoaderThread(void* argument) { static_cast<AssetManager*>(argument)->RunLoader(); }

void AssetManager::RunLoader() {
    for (;;) {
        VQMutex* mutex = Lock();
        // The empty check and the lowered count share one locked step. A request added afterwards
        // sees the lower count and can start a thread, so it is not left to a loader about to end.
        if (VQ_IsShutdownRequested() || closing_ || queued_.Count() == 0) {
            --loading_threads_;
            VQ_Threading_UnlockMutex(mutex);
            return;
        }
        // The name is the caller's copy, taken when the load was asked for: an uncounted entry's own
        // name may go away with another holder's last reference.
        std::string name = queued_names_[0].Get();
        queued_.RemoveAt(0);
        queued_names_.RemoveAt(0);
        // Remembered before unlocking: if it is 4 here and ReleaseAll makes it 5 during the load,
        // the result is released, not listed.
        uint32_t generation = release_generation_;
        VQ_Threading_UnlockMutex(mutex);
        if (s_loadHook) s_loadHook(name.c_str());
        // Loading the pixels counts the one reference the manager keeps (the handle given out at
        // once counted none).
        vq_bitmap_t* loaded = VQ_Graphics_LoadBitmap(name.c_str(), 4);
        mutex = Lock();
        bool released = generation != release_generation_;
        if (loaded && !released) bitmaps_.Add(loaded);
        VQ_Threading_UnlockMutex(mutex);
        // The screen gave its assets back while this one loaded: the thread gives its reference back.
        if (loaded && released) VQ_Graphics_ReleaseBitmap(loaded);
    }
}

vq_sound_t* AssetManager::LoadSound(const char* name) {
    vq_sound_t* sound = VQ_Audio_LoadSound(name);
    VQMutex* mutex = Lock();
    if (sound) sounds_.Add(sound);
    VQ_Threading_UnlockMutex(mutex);
    return sound;
}

vq_font_t* AssetManager::LoadFont(const char* name) {
    vq_font_t* font = VQ_Graphics_LoadFont(name);
    VQMutex* mutex = Lock();
    if (font) fonts_.Add(font);
    VQ_Threading_UnlockMutex(mutex);
    return font;
}

void AssetManager::ReleaseAll() {
    VQMutex* mutex = Lock();
    for (int i = 0; i < bitmaps_.Count(); ++i) VQ_Graphics_ReleaseBitmap(bitmaps_[i]);
    for (int i = 0; i < sounds_.Count(); ++i) VQ_Audio_ReleaseSound(sounds_[i]);
    // Bitmaps still waiting for a loader hold no reference yet; a load under way gives its own back.
    queued_.Clear();
    queued_names_.Clear();
    // Makes every load now under way count as released when it finishes.
    ++release_generation_;
    bitmaps_.Clear();
    sounds_.Clear();
    VQ_Threading_UnlockMutex(mutex);
}

int AssetManager::GetBitmapCount() const {
    VQMutex* mutex = Lock();
    int count = bitmaps_.Count();
    VQ_Threading_UnlockMutex(mutex);
    return count;
}

int AssetManager::GetQueuedCount() const {
    VQMutex* mutex = Lock();
    // A bitmap a loader has already taken is in neither this count nor the bitmap count until its
    // load ends.
    int count = queued_.Count();
    VQ_Threading_UnlockMutex(mutex);
    return count;
}

int AssetManager::GetFontCount() const {
    VQMutex* mutex = Lock();
    int count = fonts_.Count();
    VQ_Threading_UnlockMutex(mutex);
    return count;
}

int AssetManager::GetLoadingThreadCount() const {
    VQMutex* mutex = Lock();
    int count = loading_threads_;
    VQ_Threading_UnlockMutex(mutex);
    return count;
}

int AssetManager::GetPeakLoadingThreadCount() const {
    VQMutex* mutex = Lock();
    int count = peak_threads_;
    VQ_Threading_UnlockMutex(mutex);
    return count;
}

// Polls with the lock free between readings, since loaders need it to lower the count; a caller
// must not hold it here.
void AssetManager::WaitForLoaders() const {
    while (GetLoadingThreadCount() > 0) VQ_Threading_Sleep(1);
}
