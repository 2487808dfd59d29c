/*
 * Checks the ownership and size rules of the per-stage code buffers and of what is built from
 * them. Text is appended to a TextBuffer, the buffers sit in a ShaderCodeSet indexed by stage, a
 * set is copied into a CompiledShader together with its description, and a list of constants is
 * laid out as one ConstantBlock. The flag that decides most outcomes is fixed: a buffer with it
 * set borrows its bytes, so it is neither grown nor duplicated, while other buffers get bytes of
 * their own when copied.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include "shadertool/driver/ShaderCodeSet.h"

using namespace ShaderTool;

// The length counts terminators: "abc" takes 4 bytes, "de" 3 more, and a null text is appended as
// an empty string of one zero byte.
TEST(ShaderCodeSet, AppendStringKeepsTerminatorsAndGrows) {
    TextBuffer buffer;
    EXPECT_TRUE(AppendString(&buffer, "abc"));
    EXPECT_EQ(4, buffer.length);
    EXPECT_EQ(8, buffer.capacity);  // twice the new length
    EXPECT_TRUE(AppendString(&buffer, "de"));
    EXPECT_EQ(7, buffer.length);
    EXPECT_EQ(0, memcmp(buffer.data, "abc\0de\0", 7));
    EXPECT_TRUE(AppendString(&buffer, nullptr));
    // The buffer is now exactly full at 8 of 8, so the next single byte forces growth: twice the
    // new length 9 is 18.
    EXPECT_EQ(8, buffer.length);
    EXPECT_EQ(0, buffer.data[7]);
    EXPECT_TRUE(AppendString(&buffer, nullptr));  // full: grows to 2 x length + 2
    EXPECT_EQ(18, buffer.capacity);
}

TEST(ShaderCodeSet, BorrowedBufferNeverGrowsOrOverruns) {
    char storage[8];
    memset(storage, 'x', sizeof storage);
    TextBuffer buffer;
    buffer.data = storage;
    // Two less than the array really holds, so an overrun would hit an 'x' of this array and show
    // in the check below.
    buffer.capacity = 6;
    buffer.fixed = 1;
    EXPECT_TRUE(AppendString(&buffer, "abcd"));
    // "abcd" used 5 of 6 bytes and "ef" needs 3. The append is refused whole, with no partial
    // write and no change of length.
    EXPECT_FALSE(AppendString(&buffer, "ef"));
    EXPECT_EQ(5, buffer.length);
    EXPECT_EQ('x', storage[5]);
    EXPECT_EQ(storage, buffer.data);
    buffer.data = nullptr;
}

TEST(ShaderCodeSet, CopyIsExactLengthAndSharesBorrowedBytes) {
    ShaderCodeSet source;
    // 64 bytes with only 10 used tells a copy trimmed to the length from one that takes over the
    // capacity.
    source.code[STAGE_PIXEL].data = (char*)malloc(64);
    source.code[STAGE_PIXEL].capacity = 64;
    memcpy(source.code[STAGE_PIXEL].data, "0123456789", 10);
    source.code[STAGE_PIXEL].length = 10;
    static char borrowed[] = "shared";
    source.code[STAGE_VERTEX].data = borrowed;
    source.code[STAGE_VERTEX].length = 7;
    source.code[STAGE_VERTEX].capacity = 7;
    source.code[STAGE_VERTEX].fixed = 1;
    // One bit per stage: 1 for vertex plus 2 for pixel.
    source.stages = 3;

    ShaderCodeSet copy(source);
    EXPECT_EQ(10, copy.code[STAGE_PIXEL].length);
    EXPECT_EQ(10, copy.code[STAGE_PIXEL].capacity);
    EXPECT_NE(source.code[STAGE_PIXEL].data, copy.code[STAGE_PIXEL].data);
    EXPECT_EQ(0, memcmp(copy.code[STAGE_PIXEL].data, "0123456789", 10));
    // The fixed buffer is shared by pointer, so the borrowed bytes must outlive both sets.
    EXPECT_EQ(borrowed, copy.code[STAGE_VERTEX].data);
    EXPECT_EQ(nullptr, copy.code[STAGE_RCHIT].data);
    EXPECT_EQ(3u, copy.stages);
}

TEST(ShaderCodeSet, AssignmentOverBorrowedLeavesTheirBytesAlone) {
    static char borrowed[] = "keep";
    ShaderCodeSet destination;
    destination.code[STAGE_VERTEX].data = borrowed;
    destination.code[STAGE_VERTEX].length = 5;
    destination.code[STAGE_VERTEX].capacity = 5;
    destination.code[STAGE_VERTEX].fixed = 1;
    ShaderCodeSet source;
    AppendString(&source.code[STAGE_VERTEX], "new code");
    source.stages = 1;
    // The assignment has to swap the pointer, not write through it, and clear fixed, since the new
    // bytes belong to the destination.
    destination = source;
    EXPECT_STREQ("keep", borrowed);
    EXPECT_STREQ("new code", destination.code[STAGE_VERTEX].data);
    EXPECT_EQ(0, destination.code[STAGE_VERTEX].fixed);
    EXPECT_EQ(1u, destination.stages);
    // Self-assignment keeps the code (through a reference, so the compiler does not flag it).
    const ShaderCodeSet& same = destination;
    destination = same;
    EXPECT_STREQ("new code", destination.code[STAGE_VERTEX].data);
}

TEST(ShaderCodeSet, CompiledShaderCopiesCodeAndDescriptionDeeply) {
    ShaderCodeSet code;
    AppendString(&code.code[STAGE_PIXEL], "void main() {}");
    code.stages = 2;
    ShaderDescription description;
    description.tags.Set("WATER");
    ConstantEntry constant;
    constant.id.Set("tint");
    description.pixelConstants.entries.Add(constant);
    nArray<CompiledShader> queue;
    queue.Add(CompiledShader(nullptr, code, description));
    // The originals are freed and changed after queueing; values that still read as before show
    // that the queued element holds its own copies.
    code.Free();
    description.pixelConstants.entries[0].id.Set("changed");
    ASSERT_EQ(1, queue.Count());
    EXPECT_STREQ("void main() {}", queue[0].code.code[STAGE_PIXEL].data);
    EXPECT_STREQ("WATER", queue[0].description.tags.Get());
    EXPECT_STREQ("tint", queue[0].description.pixelConstants.entries[0].id.Get());
}

TEST(ShaderCodeSet, ConstantBlockKindsSizesAndOffsets) {
    ConstantList list;
    ConstantEntry a, b, c;
    a.id.Set("color");
    a.type = MakeVectorType(BASE_FLOAT, 4);
    a.size = 16;
    b.id.Set("bones");
    b.type = MakeMatrixType(4);
    b.type.arraySize = 2;
    b.size = 128;
    b.semantic = CONSTANT_SEMANTIC_WORLD_TRANSFORM;
    c.id.Set("flags");
    c.type = MakeVectorType(BASE_INT, 4);
    c.size = 16;
    list.entries.Add(a);
    list.entries.Add(b);
    list.entries.Add(c);

    ConstantBlock block;
    ASSERT_TRUE(BuildConstantBlock(&block, list));
    EXPECT_EQ(3, block.count);
    EXPECT_EQ(160, block.totalSize);
    int32_t kinds[] = {CONSTANT_KIND_FLOAT4, CONSTANT_KIND_FLOAT4X4, CONSTANT_KIND_INT4};
    // Entries are packed in list order: a 4x4 float matrix is 64 bytes, two make 128, so the
    // offsets run 0, 16, 16 + 128 = 144 and the total is 160.
    int32_t sizes[] = {16, 128, 16};
    int32_t offsets[] = {0, 16, 144};
    int32_t counts[] = {1, 2, 1};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(kinds[i], block.entries[i].kind);
        EXPECT_EQ(sizes[i], block.entries[i].size);
        EXPECT_EQ(block.values + offsets[i], block.entries[i].value);
        EXPECT_EQ(counts[i], block.entries[i].count);
        EXPECT_TRUE(block.entries[i].dirty);
    }
    EXPECT_STREQ("bones", block.entries[1].name.Get());
    EXPECT_EQ(CONSTANT_SEMANTIC_WORLD_TRANSFORM, block.entries[1].semantic);
    for (int i = 0; i < 160; ++i) ASSERT_EQ(0, block.values[i]);
    // A block that is not empty is not built over.
    EXPECT_FALSE(BuildConstantBlock(&block, list));
    FreeConstantBlock(&block);
    EXPECT_EQ(nullptr, block.entries);

    ConstantList empty;
    ConstantBlock untouched;
    // An empty list is refused too, and the block gets no storage, so there is nothing to free.
    EXPECT_FALSE(BuildConstantBlock(&untouched, empty));
    EXPECT_EQ(nullptr, untouched.values);
}
