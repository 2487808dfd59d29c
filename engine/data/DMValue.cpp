#include "data/DMValue.h"

#include <stdlib.h>
#include <string.h>

char* DM_CopyText(const char* text) {
    if (!text) return nullptr;
    size_t n = strlen(text);
    char* copy = (char*)malloc(n + 1);
    if (copy) memcpy(copy, text, n + 1);
    return copy;
}
