// A frame's hand-over to the X server off the main thread. SDL's window surface copies the frame and
// then waits on the main thread for the server to take it (a shared-memory put and a round trip): several
// milliseconds a frame on a loaded machine. Here the main thread only hands the frame over; a thread of our
// own copies it into a shared-memory image and, on a connection of its own, puts that into the window and
// waits. The caller keeps the pixels unchanged until the next put or HPI_FinishPresenter.
#include "platform/HostPresenter.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <stdint.h>
#include <string.h>

#include <condition_variable>
#include <mutex>
#include <thread>

struct hpi_presenter_t {
    Display* display = nullptr;
    Window window = 0;
    Visual* visual = nullptr;
    int depth = 0;
    GC gc = nullptr;
    XImage* image = nullptr;
    XShmSegmentInfo segment = {};
    std::thread thread;
    std::mutex mutex;
    std::condition_variable changed;
    const uint8_t* pixels = nullptr;  // the caller's frame, read by the thread until busy clears
    int pitch = 0;
    bool busy = false;  // a put is asked for or under way: the image, the connection and the pixels are the thread's
    bool stop = false;
};

namespace {

void FreeImage(hpi_presenter_t* p) {
    if (!p->image) return;
    XShmDetach(p->display, &p->segment);
    p->image->data = nullptr;  // the segment's memory is not Xlib's to free
    XDestroyImage(p->image);
    p->image = nullptr;
    shmdt(p->segment.shmaddr);
    p->segment = XShmSegmentInfo{};
}

// A shared image of width x height in the window's format; false when the segment cannot be made.
bool MakeImage(hpi_presenter_t* p, int width, int height) {
    FreeImage(p);
    XImage* image = XShmCreateImage(p->display, p->visual, (unsigned)p->depth, ZPixmap, nullptr, &p->segment,
                                    (unsigned)width, (unsigned)height);
    if (!image) return false;
    // Our frames are B, G, R, X bytes with tightly packed rows; an image of another layout gets no copy.
    if (image->bits_per_pixel != 32 || image->byte_order != LSBFirst || image->bytes_per_line != width * 4) {
        XDestroyImage(image);
        return false;
    }
    p->segment.shmid = shmget(IPC_PRIVATE, (size_t)image->bytes_per_line * (size_t)height, IPC_CREAT | 0600);
    if (p->segment.shmid < 0) {
        XDestroyImage(image);
        return false;
    }
    p->segment.shmaddr = image->data = (char*)shmat(p->segment.shmid, nullptr, 0);
    p->segment.readOnly = False;
    bool attached = p->segment.shmaddr != (char*)-1 && XShmAttach(p->display, &p->segment);
    if (attached) XSync(p->display, False);
    // Marked for removal now: the segment goes when both we and the server have let it go.
    shmctl(p->segment.shmid, IPC_RMID, nullptr);
    if (!attached) {
        if (p->segment.shmaddr != (char*)-1) shmdt(p->segment.shmaddr);
        image->data = nullptr;
        XDestroyImage(image);
        p->segment = XShmSegmentInfo{};
        return false;
    }
    p->image = image;
    return true;
}

// The caller's pixels into the shared image (rows of the image are tightly packed).
void CopyPixels(hpi_presenter_t* p) {
    uint8_t* to = (uint8_t*)p->image->data;
    const size_t row = (size_t)p->image->width * 4;
    const int height = p->image->height;
    if ((size_t)p->pitch == row)
        memcpy(to, p->pixels, row * (size_t)height);
    else
        for (int y = 0; y < height; y++) memcpy(to + row * (size_t)y, p->pixels + (size_t)p->pitch * (size_t)y, row);
}

void PutLoop(hpi_presenter_t* p) {
    std::unique_lock<std::mutex> lock(p->mutex);
    for (;;) {
        p->changed.wait(lock, [p] { return p->busy || p->stop; });
        if (p->stop) return;
        // The main thread touches neither the image nor the connection while busy is set.
        lock.unlock();
        CopyPixels(p);
        XShmPutImage(p->display, p->window, p->gc, p->image, 0, 0, 0, 0, (unsigned)p->image->width,
                     (unsigned)p->image->height, False);
        // The server has read the image once the round trip is back: it may be written again.
        XSync(p->display, False);
        lock.lock();
        p->busy = false;
        p->changed.notify_all();
    }
}

// Only a display on this machine shares memory with us.
bool IsLocalDisplay(const char* name) {
    return name && (name[0] == ':' || strncmp(name, "unix:", 5) == 0 || strncmp(name, "localhost:", 10) == 0);
}

}  // namespace

hpi_presenter_t* HPI_StartPresenter(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    const char* name = DisplayString(info.info.x11.display);
    if (!IsLocalDisplay(name)) return nullptr;
    Display* display = XOpenDisplay(name);
    if (!display) return nullptr;
    XWindowAttributes attributes;
    if (!XShmQueryExtension(display) || !XGetWindowAttributes(display, info.info.x11.window, &attributes) ||
        attributes.visual->red_mask != 0xff0000 || attributes.visual->green_mask != 0xff00 ||
        attributes.visual->blue_mask != 0xff) {
        XCloseDisplay(display);
        return nullptr;
    }
    hpi_presenter_t* p = new hpi_presenter_t();
    p->display = display;
    p->window = info.info.x11.window;
    p->visual = attributes.visual;
    p->depth = attributes.depth;
    p->gc = XCreateGC(display, p->window, 0, nullptr);
    p->thread = std::thread(PutLoop, p);
    return p;
}

int HPI_PresenterPut(hpi_presenter_t* p, const void* pixels, int width, int height, int pitch) {
    std::unique_lock<std::mutex> lock(p->mutex);
    p->changed.wait(lock, [p] { return !p->busy; });
    if ((!p->image || p->image->width != width || p->image->height != height) && !MakeImage(p, width, height)) return 0;
    p->pixels = (const uint8_t*)pixels;
    p->pitch = pitch;
    p->busy = true;
    p->changed.notify_all();
    return 1;
}

void HPI_FinishPresenter(hpi_presenter_t* p) {
    if (!p) return;
    std::unique_lock<std::mutex> lock(p->mutex);
    p->changed.wait(lock, [p] { return !p->busy; });
}

void HPI_StopPresenter(hpi_presenter_t* p) {
    if (!p) return;
    {
        std::unique_lock<std::mutex> lock(p->mutex);
        p->changed.wait(lock, [p] { return !p->busy; });
        p->stop = true;
        p->changed.notify_all();
    }
    p->thread.join();
    FreeImage(p);
    XFreeGC(p->display, p->gc);
    XCloseDisplay(p->display);
    delete p;
}
