// Internal: the last-error text shared by the platform layer's files.
#pragma once

void HPI_SetError(const char* format, ...) __attribute__((format(printf, 1, 2)));
