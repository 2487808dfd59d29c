// X protocol errors of the host's windows (see HostXErrors.cpp).
#pragma once

struct SDL_Window;

// Replaces Xlib's default handler (which ends the process); harmless without the x11 driver.
void HPI_InstallXErrorHandler(void);
// Errors naming this window mean it is gone.
void HPI_WatchXWindow(SDL_Window* window);
// 1 once (the first call after the window is gone) with the error and the resource.
int HPI_TakeWindowLostReport(int* error_code, unsigned long* resource);
