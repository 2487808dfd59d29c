#pragma once
// One key=value pair of a data-manager node or array, and the name hash stored beside keys,
// node ids and database paths.
#include <stdint.h>

struct DMValue {
    char* key;  // the pair's own heap text, or a text in its node's shared block
    uint32_t keyHash;
    uint8_t ownsKey = 1;    // 0: key lies in the node's text block (nodes read from files)
    uint8_t ownsValue = 1;  // 0: value lies in the node's text block
    char* value;            // as key, or null
};

// h = c + 37 * h over the bytes taken as unsigned, wrapping at 32 bits; the empty text and null
// hash to 0. Case matters. Equal hashes alone never decide a lookup.
inline uint32_t DM_HashName(const char* text) {
    uint32_t h = 0;
    if (text) {
        for (const unsigned char* p = (const unsigned char*)text; *p; ++p) h = (uint32_t)*p + 37u * h;
    }
    return h;
}

// Heap copy of a text (free with free()), or null for null or when memory is short.
char* DM_CopyText(const char* text);
