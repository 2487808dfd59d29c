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
    VQMutex* mutex = VQ_Threading_CreateMutex("AssetManager");
    VQ_Threading_LockMutex(mutex);
    return mutex;
}

}  // namespace

AssetManager::AssetManager() : loading_threads_(0), peak_threads_(0), closing_(false) {}

AssetManager::~AssetManager() {
    VQMutex* mutex = Lock();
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
    if (!bitmap || VQ_IsShutdownRequested() || closing_) {
        VQ_Threading_UnlockMutex(mutex);
        return bitmap;
    }
    queued_.Add(bitmap);
    if (loading_threads_ < kMaxLoadingThreads) {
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
        if (VQ_IsShutdownRequested() || closing_ || queued_.Count() == 0) {
            --loading_threads_;
            VQ_Threading_UnlockMutex(mutex);
            return;
        }
        vq_bitmap_t* bitmap = queued_[0];
        queued_.RemoveAt(0);
        bitmaps_.Add(bitmap);
        // The name is copied while the lock holds: a ReleaseAll on the main thread may drop the
        // bitmap (and its name) as soon as the lock is given back.
        std::string name = bitmap->name ? bitmap->name : "";
        VQ_Threading_UnlockMutex(mutex);
        // Loading the pixels counts one more reference; the thread gives its own back.
        vq_bitmap_t* loaded = VQ_Graphics_LoadBitmap(name.c_str(), 4);
        if (loaded) VQ_Graphics_ReleaseBitmap(loaded);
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
    // Bitmaps still waiting for a loader hold their reference too.
    for (int i = 0; i < queued_.Count(); ++i) VQ_Graphics_ReleaseBitmap(queued_[i]);
    queued_.Clear();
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

void AssetManager::WaitForLoaders() const {
    while (GetLoadingThreadCount() > 0) VQ_Threading_Sleep(1);
}
