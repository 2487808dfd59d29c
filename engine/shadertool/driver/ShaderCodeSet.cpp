/*
 * Grows and copies the per-stage byte buffers and packs a constant list into one value array with
 * an entry per constant. Both append functions get their space from EnsureRoom and move the length
 * only afterwards, so a refused append leaves the content as it was. Copying a code set goes
 * through CopyBuffer, and the two arrays of a constant block stay allocated until
 * FreeConstantBlock.
 */
#include "shadertool/driver/ShaderCodeSet.h"

#include <stdlib.h>
#include <string.h>

namespace ShaderTool {

namespace {

// Sizes arrive as 64-bit values so that the callers' sums and doublings cannot wrap. With 90 bytes
// used and full, appending 10 needs 100 and allocates 200; when the doubled size passes the 32-bit
// limit, only the needed size is allocated. A failed realloc leaves the old block in place.
bool EnsureRoom(TextBuffer* buffer, int64_t needed, int64_t grownSize) {
    if (needed <= buffer->capacity) return true;
    if (buffer->fixed) return false;
    if (needed > 0x7fffffff) return false;
    if (grownSize > 0x7fffffff) grownSize = needed;
    char* block = (char*)realloc(buffer->data, (size_t)grownSize);
    if (!block) return false;
    buffer->data = block;
    buffer->capacity = (int32_t)grownSize;
    return true;
}

// Overwrites the destination without freeing it, so it must be fresh or already freed. Capacity
// equals length in the copy: an owned copy reallocates on its next append, and a borrowed one
// refuses it. If the allocation fails, the copy is empty.
void CopyBuffer(TextBuffer* destination, const TextBuffer& source) {
    destination->length = source.length;
    destination->capacity = source.length;
    destination->fixed = source.fixed;
    if (source.fixed) {
        destination->data = source.data;
        return;
    }
    destination->data = nullptr;
    if (source.length > 0) {
        destination->data = (char*)malloc((size_t)source.length);
        if (!destination->data) {
            destination->length = 0;
            destination->capacity = 0;
            return;
        }
        memcpy(destination->data, source.data, (size_t)source.length);
    }
}

}  // namespace

bool AppendString(TextBuffer* buffer, const char* text) {
    if (!buffer) return false;
    if (!text) {
        int64_t needed = (int64_t)buffer->length + 1;
        if (!EnsureRoom(buffer, needed, 2 * (int64_t)buffer->length + 2)) return false;
        buffer->data[buffer->length++] = 0;
        return true;
    }
    int64_t size = (int64_t)strlen(text) + 1;
    int64_t needed = (int64_t)buffer->length + size;
    if (!EnsureRoom(buffer, needed, 2 * needed)) return false;
    memcpy(buffer->data + buffer->length, text, (size_t)size);
    buffer->length = (int32_t)needed;
    return true;
}

bool AppendCodeBytes(TextBuffer* buffer, const void* bytes, int32_t count) {
    if (!buffer || count < 0 || (count > 0 && !bytes)) return false;
    if (count == 0) return true;
    int64_t needed = (int64_t)buffer->length + count;
    if (!EnsureRoom(buffer, needed, 2 * needed)) return false;
    memcpy(buffer->data + buffer->length, bytes, (size_t)count);
    buffer->length = (int32_t)needed;
    return true;
}

ShaderCodeSet::ShaderCodeSet(const ShaderCodeSet& other) {
    for (int i = 0; i < STAGE_COUNT; ++i) CopyBuffer(&code[i], other.code[i]);
    stages = other.stages;
}

ShaderCodeSet& ShaderCodeSet::operator=(const ShaderCodeSet& other) {
    // Without this check, Free would release the very buffers that are about to be copied.
    if (this == &other) return *this;
    for (int i = 0; i < STAGE_COUNT; ++i) {
        code[i].Free();
        CopyBuffer(&code[i], other.code[i]);
    }
    stages = other.stages;
    return *this;
}

void ShaderCodeSet::Free() {
    for (int i = 0; i < STAGE_COUNT; ++i) {
        code[i].Free();
        // With the flag cleared, a buffer that had borrowed its storage can allocate its own on
        // the next append.
        code[i].fixed = 0;
    }
    stages = 0;
}

CompiledShader::CompiledShader(vq_shader_t* shader, const ShaderCodeSet& code, const ShaderDescription& description)
    : shader(shader), code(code), description(description) {}

// Works in two passes: the first checks and sums the sizes, the second lays the constants out back
// to back in list order. A 64-byte matrix followed by a 16-byte vector gives a total of 80 with
// values at offsets 0 and 64. The block is written only at the end, so each failure leaves it
// untouched.
bool BuildConstantBlock(ConstantBlock* block, const ConstantList& constants) {
    const nArray<ConstantEntry>& list = constants.entries;
    if (!block || list.Count() == 0) return false;
    // The block must be empty on entry: building over an existing block would leak it.
    if (block->entries || block->values || block->count != 0 || block->totalSize != 0) return false;
    int64_t total = 0;
    for (int32_t i = 0; i < list.Count(); ++i) {
        if (list[i].size < 0) return false;
        total += list[i].size;
    }
    if (total > 0x7fffffff) return false;
    ConstantBlockEntry* entries = new ConstantBlockEntry[list.Count()];
    uint8_t* values = (uint8_t*)calloc(1, total > 0 ? (size_t)total : 1);
    if (!values) {
        delete[] entries;
        return false;
    }
    int64_t offset = 0;
    for (int32_t i = 0; i < list.Count(); ++i) {
        const ConstantEntry& constant = list[i];
        ConstantBlockEntry& entry = entries[i];
        entry.name = constant.id;
        // Points into the shared value array, so an entry's value is valid only as long as the
        // block's values are.
        entry.value = values + offset;
        int32_t arraySize = constant.type.arraySize;
        entry.count = (uint16_t)(arraySize > 1 ? arraySize : 1);
        entry.semantic = constant.semantic;
        entry.size = (uint16_t)constant.size;
        // Only 4x4 matrices and four-component vectors get a kind here; a three-component vector,
        // for instance, keeps the default CONSTANT_KIND_OTHER.
        if (constant.type.matrixSize == 4 && constant.type.vectorSize == 0) {
            entry.kind = CONSTANT_KIND_FLOAT4X4;
        } else if (constant.type.vectorSize == 4 && constant.type.matrixSize == 0) {
            entry.kind = constant.type.baseType == BASE_FLOAT ? CONSTANT_KIND_FLOAT4
                         : constant.type.baseType == BASE_INT ? CONSTANT_KIND_INT4
                                                              : CONSTANT_KIND_OTHER;
        }
        entry.dirty = true;
        offset += constant.size;
    }
    block->entries = entries;
    block->values = values;
    block->count = list.Count();
    block->totalSize = (int32_t)total;
    return true;
}

// Clearing the fields makes a second call harmless and lets BuildConstantBlock, which accepts only
// an empty block, fill it again.
void FreeConstantBlock(ConstantBlock* block) {
    if (!block) return;
    delete[] block->entries;
    free(block->values);
    block->entries = nullptr;
    block->values = nullptr;
    block->count = 0;
    block->totalSize = 0;
}

}  // namespace ShaderTool
