#pragma once
// Text helpers shared by the engine and the game: formatting into fixed buffers, token
// extraction, escaping and hex colours.
#include "core/nString.h"

// Formats into buffer (at most size - 1 characters and a terminator); returns the length the
// formatter reports (which may exceed what fitted).
int FormatString(char* buffer, int size, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
// Formats into a 1023-byte buffer and copies the result (at most 1022 characters) into destination,
// which must hold 1023 bytes; returns the reported length.
int FormatStringShort(char* destination, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// Heap copy owned by the caller (free()); null gives a copy of the empty text.
char* DuplicateString(const char* text);
// Part n (from 0) of string split at occurrences of separator; empty when the part does not exist.
nString GetStringToken(const char* string, int n, const char* separator);
// The same part, copied into destination; null when it does not exist or does not fit.
char* CopyStringToken(char* destination, int size, const char* text, const char* separator, int n);
// Heap copy (free()) with \b \t \n \r " and \ escaped; null gives null.
char* EscapeCString(const char* text);
// "#rrggbb[aa]" or "rrggbb[aa]" into four floats; shorter or null texts leave colour unchanged.
void ParseHexColor(float colour[4], const char* text);
