/*
 * Pins the binary layout of the program record by comparing field offsets and sizes with fixed
 * numbers, so moving or resizing a field fails here. The numbers assume 8-byte pointers. A further
 * test checks that the video view and the record share storage, by writing through each and
 * reading through the other.
 */
#include "core/ProgramDescription.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgramDescription, LayoutIsTheInterfaceLayout) {
    EXPECT_EQ(offsetof(vq_program_t, interface_version), 0u);
    EXPECT_EQ(offsetof(vq_program_t, id), 4u);
    EXPECT_EQ(offsetof(vq_program_t, title), 36u);
    EXPECT_EQ(offsetof(vq_program_t, user_dir_name), 164u);
    EXPECT_EQ(offsetof(vq_program_t, version), 292u);
    EXPECT_EQ(offsetof(vq_program_t, developer_name), 308u);
    EXPECT_EQ(offsetof(vq_program_t, api), 376u);
    EXPECT_EQ(offsetof(vq_program_t, arguments), 384u);
    EXPECT_EQ(offsetof(vq_program_t, display_index), 400u);
    EXPECT_EQ(offsetof(vq_program_t, width), 412u);
    EXPECT_EQ(offsetof(vq_program_t, console_open), 420u);
    EXPECT_EQ(offsetof(vq_program_t, windowed), 425u);
    EXPECT_EQ(offsetof(vq_program_t, Init), 496u);
    EXPECT_EQ(offsetof(vq_program_t, OnEvent), 528u);
    EXPECT_EQ(sizeof(vq_program_t), 544u);
    EXPECT_EQ(sizeof(vq_video_parameters_t), 112u);
    EXPECT_EQ(VQ_PROGRAM_DATA_SIZE, 496u);
}

TEST(ProgramDescription, VideoParametersAliasTheRecordTail) {
    vq_program_t program = {};
    program.width = 1280;
    program.height = 720;
    program.windowed = 1;
    vq_video_parameters_t* video = VQI_GetVideoParameters(&program);
    EXPECT_EQ(video->width, 1280);
    EXPECT_EQ(video->height, 720);
    EXPECT_EQ(video->windowed, 1);
    video->console_open = 1;
    EXPECT_EQ(program.console_open, 1);
}

// Major starts at bit 22, minor at bit 12, and patch fills the low 12 bits: 15 << 22 | 104 << 12 |
// 17 gives 0x03C68011. Patch 4095 fills its field without spilling into minor.
TEST(ProgramDescription, InterfaceVersionPacksMajorMinorPatch) {
    EXPECT_EQ(VQ_INTERFACE_VERSION, 0x03C68011u);
    EXPECT_EQ(VQ_MAKE_INTERFACE_VERSION(15, 104, 4095), 0x03C68FFFu);
}

}  // namespace
