// Touch virtual controls: layout from the data file, landing margins, stick vectors, floating
// sticks and the slots of the touches.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include <gtest/gtest.h>

#include "core/Events.h"
#include "data/DataManager.h"
#include "ui/ScreenManager.h"
#include "ui/VirtualControls.h"

namespace {

// Reference 800 x 600, every scale 1 (the manager's geometry before Init).
const char* kLayout =
    "<root><array id=\"VIRTUAL_CONTROLS\">"
    "<node id=\"MOVE\" circle_radius_inner=\"40\" circle_radius_outer=\"80\" offset_x=\"110\" offset_y=\"360\""
    " tags=\"VIRTUAL_STICK\"/>"
    "<node id=\"AIM\" circle_radius_inner=\"40\" circle_radius_outer=\"100\" position_relative_to_screen_size_x=\"1\""
    " offset_x=\"-100\" offset_y=\"300\" tags=\"ALLOW_TOUCH_TO_LEAVE_CONTROL,VIRTUAL_STICK\"/>"
    "<node id=\"RELOAD\" type=\"RECTANGLE\" rectangle_width=\"50\" rectangle_height=\"50\" dead_zone_margin=\"10\""
    " offset_x=\"350\" offset_y=\"50\"/>"
    "<node circle_radius_inner=\"40\"/>"
    "</array></root>";

// Lays out a pointer event by hand: x and y as 32-bit integers at bytes 8 and 12, a 16-bit button
// at byte 32 and the touch index in the single byte 34. The memset gives every field not set here
// a known zero, and the index is cut to 8 bits.
vq_event_t Touch(int type, int x, int y, int index) {
    vq_event_t e;
    memset(&e, 0, sizeof e);
    e.type = type;
    e.small.i = 3;
    VQ_EventSetInt32(&e, 8, x);
    VQ_EventSetInt32(&e, 12, y);
    int16_t button = 510;
    memcpy((uint8_t*)&e + 32, &button, sizeof button);
    ((uint8_t*)&e)[34] = (uint8_t)index;
    return e;
}

class VirtualControlsTest : public ::testing::Test {
protected:
    void SetUp() override { Load(kLayout); }
    void TearDown() override {
        VirtualControls::Shutdown();
        ScreenManager::Shutdown();
    }
    // The database lives only for this call, so the controls have to own whatever they keep from
    // it. A failed ASSERT returns from Load alone; the test body then runs on without the new
    // layout.
    static void Load(const char* body) {
        std::string xml = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + body;
        DMDatabase database;
        ASSERT_EQ(database.LoadFromMemory(xml.data(), xml.size()), 1);
        VirtualControls::LoadFromDatabase(&database);
    }
    static bool Send(int type, int x, int y, int index) {
        vq_event_t e = Touch(type, x, y, index);
        return VirtualControls::HandleTouch(&e);
    }
    // x and y start uninitialised, so GetStick has to write both even for a name that no control
    // has. MissingArraysAndTinySizes relies on this when it expects length 0 for "MOVE".
    static float StickLength(const char* name) {
        float x, y;
        VirtualControls::GetStick(name, &x, &y);
        return sqrtf(x * x + y * y);
    }
};

TEST_F(VirtualControlsTest, TheLayoutPlacesControlsAndSkipsNodesWithoutId) {
    ASSERT_EQ(VirtualControls::GetNumberOfControls(), 3);
    const VirtualControl* move = VirtualControls::GetControl(0);
    EXPECT_EQ(move->centre[0], 150);  // positioning radius 40 + offset 110
    EXPECT_EQ(move->centre[1], 400);
    // The rectangle's 50 counts as a half extent: the centre is 50 + 350 = 400 across and 50 + 50
    // = 100 down, and the button spans 350 to 450.
    const VirtualControl* reload = VirtualControls::GetControl(2);
    EXPECT_EQ(reload->shape, 1);
    EXPECT_EQ(reload->centre[0], 400);
    EXPECT_EQ(reload->centre[1], 100);
    EXPECT_TRUE(VirtualControls::GetControl(1)->allow_touch_to_leave);
}

TEST_F(VirtualControlsTest, TheShippedLayoutHasTheTwoSticksAndReload) {
    FILE* file = fopen(VQ_TEST_DATA_BASE "/virtual-controls.xml", "rb");
    ASSERT_NE(file, nullptr);
    std::string xml(65536, '\0');
    // fread fills the 64 KiB buffer and its return value trims the string to the bytes read. A
    // file larger than that would be cut off and parsed incomplete.
    xml.resize(fread(&xml[0], 1, xml.size(), file));
    fclose(file);
    DMDatabase database;
    ASSERT_EQ(database.LoadFromMemory(xml.data(), xml.size()), 1);
    VirtualControls::LoadFromDatabase(&database);
    ASSERT_EQ(VirtualControls::GetNumberOfControls(), 3);
    EXPECT_STREQ(VirtualControls::GetControl(0)->name.Get(), "MOVE");
    EXPECT_STREQ(VirtualControls::GetControl(1)->name.Get(), "AIM");
    EXPECT_EQ(VirtualControls::GetControl(2)->shape, 1);
    // Each stick re-centres under a finger landing in its reach and comes back on release.
    for (int i = 0; i < 2; ++i) {
        const VirtualControl* stick = VirtualControls::GetControl(i);
        // The landing point is off the rest centre on both axes, about 28 away, so a stick that
        // failed to move under the finger would show in the check of centre[0].
        int x = (int)stick->rest_centre[0] + 20, y = (int)stick->rest_centre[1] - 20;
        Send(VQ_EVENT_POINTER_DOWN, x, y, i);
        EXPECT_TRUE(VirtualControls::IsDown(stick->name.Get())) << i;
        EXPECT_EQ(stick->centre[0], (float)x) << i;
        Send(VQ_EVENT_POINTER_UP, x, y, i);
        EXPECT_EQ(stick->centre[0], stick->rest_centre[0]) << i;
    }
}

TEST_F(VirtualControlsTest, ATouchInTheMarginIsTakenButPressesNothing) {
    EXPECT_TRUE(Send(VQ_EVENT_POINTER_DOWN, 455, 100, 0));  // 5 outside the half width 50, margin 10
    EXPECT_FALSE(VirtualControls::IsDown("RELOAD"));
    // The touch at 455 is 55 from the centre, past the half width of 50 but within 50 + 10. Its
    // slot is marked taken, which is why FindFreeTouch has no touch to offer although no button is
    // down.
    EXPECT_TRUE(VirtualControls::GetSlot(0).taken);
    float point[2];
    EXPECT_FALSE(VirtualControls::FindFreeTouch(point));
    Send(VQ_EVENT_POINTER_UP, 455, 100, 0);
    Send(VQ_EVENT_POINTER_DOWN, 420, 100, 1);
    EXPECT_TRUE(VirtualControls::IsDown("RELOAD"));
    // RELOAD lacks the ALLOW_TOUCH_TO_LEAVE_CONTROL tag that AIM has, so a move to 200 from its
    // centre lets go of it.
    Send(VQ_EVENT_POINTER_MOVED, 600, 100, 1);  // sliding off a button releases it
    EXPECT_FALSE(VirtualControls::IsDown("RELOAD"));
}

TEST_F(VirtualControlsTest, AStickPushedTwiceItsInnerRadiusHasLengthOne) {
    Send(VQ_EVENT_POINTER_DOWN, 660, 340, 0);  // AIM rests at (800 - 80) + 40 - 100, 40 + 300
    ASSERT_TRUE(VirtualControls::IsDown("AIM"));
    // The push is measured against the inner radius of 40: 20 / 40 gives 0.5, while 80 / 40 would
    // give 2 and is held at 1. Landing exactly on the rest centre keeps floating out of these
    // numbers.
    Send(VQ_EVENT_POINTER_MOVED, 680, 340, 0);
    EXPECT_NEAR(StickLength("AIM"), 0.5f, 1e-5);
    Send(VQ_EVENT_POINTER_MOVED, 740, 340, 0);
    EXPECT_NEAR(StickLength("AIM"), 1.0f, 1e-5);
    Send(VQ_EVENT_POINTER_MOVED, 660, 540, 0);  // outside the area: the tag keeps it held
    EXPECT_TRUE(VirtualControls::IsDown("AIM"));
    EXPECT_NEAR(StickLength("AIM"), 1.0f, 1e-5);
}

TEST_F(VirtualControlsTest, AFloatingStickComesUnderTheFingerAndReturns) {
    // (170, 430) is about 36 from the rest centre (150, 400), inside the inner radius of 40. As
    // the centre jumps to the finger, the stick is down with length 0 until the finger moves.
    Send(VQ_EVENT_POINTER_DOWN, 170, 430, 2);
    const VirtualControl* move = VirtualControls::GetControl(0);
    EXPECT_EQ(move->centre[0], 170);
    EXPECT_EQ(move->centre[1], 430);
    EXPECT_TRUE(VirtualControls::IsDown("MOVE"));
    EXPECT_EQ(StickLength("MOVE"), 0);
    Send(VQ_EVENT_POINTER_UP, 170, 430, 2);
    EXPECT_FALSE(VirtualControls::IsDown("MOVE"));
    EXPECT_EQ(move->centre[0], 150);
    EXPECT_EQ(move->centre[1], 400);
    // Without floating sticks it stays where the file put it.
    VirtualControls::SetFloatingSticks(false);
    // The same landing point as before, so the only difference is the setting: the stick is still
    // pressed, but its centre stays at 150.
    Send(VQ_EVENT_POINTER_DOWN, 170, 430, 2);
    EXPECT_EQ(move->centre[0], 150);
    EXPECT_TRUE(VirtualControls::IsDown("MOVE"));
}

TEST_F(VirtualControlsTest, KeysAndHighTouchIndicesPressNothing) {
    vq_event_t key;
    memset(&key, 0, sizeof key);
    key.type = VQ_EVENT_KEY_DOWN;
    EXPECT_FALSE(VirtualControls::HandleTouch(&key));
    // Index 1 at this very point presses RELOAD in the margin test, so here it is the index 8 that
    // prevents the press. The event still counts as handled, and slot 0 must not be used in its
    // place.
    EXPECT_TRUE(Send(VQ_EVENT_POINTER_DOWN, 420, 100, 8));
    EXPECT_FALSE(VirtualControls::IsDown("RELOAD"));
    EXPECT_FALSE(VirtualControls::GetSlot(0).down);
}

TEST_F(VirtualControlsTest, MissingArraysAndTinySizes) {
    Load("<root><array id=\"OTHER\"><node id=\"A\"/></array></root>");
    EXPECT_EQ(VirtualControls::GetNumberOfControls(), 0);
    EXPECT_FALSE(VirtualControls::IsDown("MOVE"));
    EXPECT_EQ(StickLength("MOVE"), 0);
    Load(
        "<root><array id=\"VIRTUAL_CONTROLS\"><node id=\"S\" circle_radius_inner=\"0\" circle_radius_outer=\"nan\"/>"
        "<node id=\"R\" type=\"RECTANGLE\" rectangle_width=\"0\" rectangle_height=\"-4\"/></array></root>");
    ASSERT_EQ(VirtualControls::GetNumberOfControls(), 2);
    // Sizes of 0 and below are raised to 1, whereas text that is not a number falls back to the
    // default.
    EXPECT_EQ(VirtualControls::GetControl(0)->inner_radius, 1);
    EXPECT_EQ(VirtualControls::GetControl(0)->outer_radius, 10);  // not a number: the default
    EXPECT_EQ(VirtualControls::GetControl(1)->half_width, 1);
    EXPECT_EQ(VirtualControls::GetControl(1)->half_height, 1);
    const VirtualControl* s = VirtualControls::GetControl(0);
    Send(VQ_EVENT_POINTER_DOWN, (int)s->centre[0], (int)s->centre[1], 0);
    // A push of 5 against an inner radius of 1 checks that the smallest stick still gives a finite
    // vector.
    Send(VQ_EVENT_POINTER_MOVED, (int)s->centre[0] + 5, (int)s->centre[1], 0);
    EXPECT_TRUE(isfinite(StickLength("S")));
}

}  // namespace
