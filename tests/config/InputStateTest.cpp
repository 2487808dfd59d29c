/*
 * Checks the key state table that the setters fill and the getters read: a read may change an
 * entry, codes outside 1 to 2047 hold nothing, and the pointer position comes from codes 503 and
 * 504. The table is global, so it is reset around each test.
 */
#include "core/InputState.h"

#include <gtest/gtest.h>

namespace {

class InputStateTest : public ::testing::Test {
protected:
    void SetUp() override { VQI_ResetInputState(); }
    void TearDown() override { VQI_ResetInputState(); }
};

TEST_F(InputStateTest, KeyboardReadClearsPressedBitButPointerCodesKeepIt) {
    // The value 3 has bits 1 and 2 set. Reading code 65 clears bit 2, so the second read gives 1.
    VQ_SetKeyState(65, 3);
    EXPECT_EQ(VQ_GetKeyState(65), 3u);
    EXPECT_EQ(VQ_GetKeyState(65), 1u);

    VQ_SetKeyState(600, 3);
    EXPECT_EQ(VQ_GetKeyState(600), 3u);
    EXPECT_EQ(VQ_GetKeyState(600), 3u);
}

TEST_F(InputStateTest, CodesOutsideTheTableAreIgnored) {
    const int outside[] = {0, -1, 2048, 100000};
    for (int code : outside) {
        VQ_SetKeyState(code, 1);
        VQ_SetKeyStateFloat(code, 2.5f);
        EXPECT_EQ(VQ_GetKeyState(code), 0u) << code;
        EXPECT_EQ(VQ_GetKeyStateFloat(code), 0.0f) << code;
    }
    VQ_SetKeyState(2047, 7);
    EXPECT_EQ(VQ_GetKeyState(2047), 7u);
}

TEST_F(InputStateTest, PointerPositionIsTheFirstPointerUnlessIgnored) {
    VQ_SetKeyStateFloat(503, 12.5f);
    VQ_SetKeyStateFloat(504, -3.0f);
    vq_float2_t p = VQ_GetPointerPosition(0);
    EXPECT_EQ(p.x, 12.5f);
    EXPECT_EQ(p.y, -3.0f);
    p = VQ_GetPointerPosition(1);
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.y, 0.0f);
}

}  // namespace
