// Internal: what the platform layer's files share: the last-error text and the window's redraw request.
#pragma once

void HPI_SetError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The event loop saw the window lose what it showed (HP_TakeRedrawRequest answers it).
void HPI_RequestRedraw(void);
