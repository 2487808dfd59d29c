#include <zlib.h>

#include <cstdlib>
#include <cstring>

#include "core/CoreServices.h"
#include "core/Log.h"

namespace {
const uint32_t kHeaderSize = 12;
const uint8_t kTag[4] = {'O', 'S', 't', 'c'};

void PutU32(uint8_t* p, uint32_t v) {
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
    p[2] = (uint8_t)(v >> 16);
    p[3] = (uint8_t)(v >> 24);
}

uint32_t GetU32(const uint8_t* p) {
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}
}  // namespace

void* VQ_AllocateMemory(uint32_t size) {
    void* p = malloc(size ? size : 1);
    if (!p) VQ_Log(2, "Failed to allocate %u bytes of memory.", size);
    return p;
}

void VQ_FreeMemory(void* pointer) { free(pointer); }

vq_buffer_t* VQ_CreateByteBuffer(int size) {
    vq_buffer_t* b = (vq_buffer_t*)calloc(1, sizeof(vq_buffer_t));
    if (!b) return nullptr;
    if (size > 0) {
        b->data = (uint8_t*)malloc((size_t)size);
        if (b->data) {
            b->length = (uint32_t)size;
            b->capacity = (uint32_t)size;
        }
    }
    return b;
}

void VQ_FreeByteBuffer(vq_buffer_t* buffer) {
    if (!buffer) return;
    free(buffer->data);
    free(buffer);
}

vq_buffer_t* VQ_CompressByteBuffer(const void* data, uint32_t size) {
    if (!data || size == 0) return nullptr;
    // Room for zlib's worst case, so incompressible input still fits.
    uint64_t capacity = (uint64_t)compressBound(size) + kHeaderSize;
    if (capacity > 0xFFFFFFFFull) return nullptr;
    vq_buffer_t* b = (vq_buffer_t*)calloc(1, sizeof(vq_buffer_t));
    if (!b) return nullptr;
    b->data = (uint8_t*)malloc((size_t)capacity);
    if (!b->data) {
        free(b);
        return nullptr;
    }
    b->capacity = (uint32_t)capacity;
    memcpy(b->data, kTag, 4);
    uLongf outLen = (uLongf)(capacity - kHeaderSize);
    if (compress2(b->data + kHeaderSize, &outLen, (const Bytef*)data, size, 9) != Z_OK) {
        VQ_FreeByteBuffer(b);
        return nullptr;
    }
    PutU32(b->data + 4, size);
    PutU32(b->data + 8, (uint32_t)outLen);
    b->length = (uint32_t)outLen + kHeaderSize;
    return b;
}

bool VQ_IsCompressedByteBuffer(const void* data, uint32_t size) {
    if (!data || size <= kHeaderSize) return false;
    const uint8_t* p = (const uint8_t*)data;
    return memcmp(p, kTag, 4) == 0 && size - kHeaderSize == GetU32(p + 8);
}

uint64_t VQI_MaxInflatedSize(uint32_t compressedLength) {
    // A zlib stream is a 2-byte header, deflate data and a 4-byte check; deflate expands at most
    // 1032:1 (258-byte matches coded in under two bits each), plus slack for the block framing.
    if (compressedLength < 8) return 0;
    return (uint64_t)(compressedLength - 6) * 1032u + 1032u;
}

vq_buffer_t* VQ_DecompressByteBuffer(const void* data, uint32_t size) {
    if (!VQ_IsCompressedByteBuffer(data, size)) return nullptr;
    const uint8_t* p = (const uint8_t*)data;
    uint32_t stored = GetU32(p + 4);
    uint32_t n = GetU32(p + 8);
    // The stored size comes from a file: never allocate what no stream of this length can give.
    if (stored > VQI_MaxInflatedSize(n)) return nullptr;
    vq_buffer_t* b = (vq_buffer_t*)calloc(1, sizeof(vq_buffer_t));
    if (!b) return nullptr;
    uint8_t empty = 0;
    uint8_t* dest = &empty;
    if (stored > 0) {
        b->data = (uint8_t*)malloc(stored);
        if (!b->data) {
            VQ_Log(2, "Failed to allocate %u bytes of memory.", stored);
            free(b);
            return nullptr;
        }
        dest = b->data;
    }
    // With a stored size of 0 the stream must inflate to nothing; one spare byte shows if it does not.
    uLongf outLen = stored > 0 ? stored : 1;
    int rc = uncompress(dest, &outLen, p + kHeaderSize, n);
    if (rc != Z_OK || outLen != stored) {
        VQ_FreeByteBuffer(b);
        return nullptr;
    }
    b->length = stored;
    b->capacity = stored;
    return b;
}
