// Internal: a window's frames handed to the X server from a thread of its own (HostPresenter.cpp).
#pragma once

struct SDL_Window;
struct hpi_presenter_t;

// A presenter for the window: its own X connection and a shared-memory image. Null when the window is
// not an X11 one, the display is not local, it offers no shared memory, or the window's pixels are not
// 32-bit B, G, R, X in memory: the caller then presents through SDL's window surface.
hpi_presenter_t* HPI_StartPresenter(SDL_Window* window);
// Hands width x height B8G8R8A8 pixels to the thread and returns; the thread copies them into the shared
// image and puts that into the window (which cuts off what lies beyond it). The pixels must stay unchanged
// until the next put or HPI_FinishPresenter returns. Waits first for the previous put. False when the
// image cannot be made for this size (the caller falls back).
int HPI_PresenterPut(hpi_presenter_t* presenter, const void* pixels, int width, int height, int pitch);
// Waits until the thread no longer reads the pixels of the last put. Null is a no-op.
void HPI_FinishPresenter(hpi_presenter_t* presenter);
// Waits for the put in flight, ends the thread and frees the image and the connection. Null is a no-op.
void HPI_StopPresenter(hpi_presenter_t* presenter);
