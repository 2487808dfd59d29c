// Internal: the last-error text shared by the platform layer's files.
#pragma once

void HPI_SetError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The event loop saw the window lose what it showed (HP_TakeRedrawRequest answers it).
void HPI_RequestRedraw(void);
