// The list box: wheel and drag scrolling with the flick and the drag threshold, keyboard
// selection, line properties, layout sizes, line ids against drawn texts, and line bitmaps'
// references.
#include <lua5.1/lua.hpp>
#include <math.h>

#include <vector>

#include "WidgetTestSupport.h"
#include "core/Events.h"
#include "core/InputState.h"
#include "graphics/Bitmaps.h"
#include "graphics/Fonts.h"
#include "ui/Screen.h"
#include "ui/components/UICompListbox.h"

namespace {

// Fixture for the list box tests. It supplies a filled list with its layout already done, pointer
// events built by hand, and property reads that go through the same Lua state the widget scripts
// use.
class ListboxTest : public WidgetTest {
protected:
    UICompListbox* MakeList(int count) {
        UICompListbox* list = MakeWidget<UICompListbox>("Listbox", "L");
        EXPECT_TRUE(Set(list, "SetProperty('listbox.font', 'fonts/small.mft')"));
        for (int i = 0; i < count; ++i) list->AddLine(nullptr, "Line %d", i);
        list->RefreshLayout();
        list->UpdateCachedTransform();
        return list;
    }
    // Runs 600 steps of 1/60 s, ten simulated seconds, so that an animated scroll has come to rest
    // before its position is compared.
    static void Settle(UICompListbox* list) {
        for (int i = 0; i < 600; ++i) list->Update(1.0f / 60);
    }
    static vq_event_t Pointer(int type, int x, int y) {
        vq_event_t e = {};
        e.type = type;
        VQ_EventSetInt32(&e, 8, x);
        VQ_EventSetInt32(&e, 12, y);
        return e;
    }
    // The draw calls without their buffer numbers: what was drawn, not where it was kept.
    std::vector<std::string> Draws() {
        std::vector<std::string> draws = Calls("DrawIndexed");
        // Cuts each record from its first comma on. A record needs a comma: without one, find
        // gives npos and substr throws.
        for (std::string& d : draws) d = d.substr(d.find(','));
        return draws;
    }
    // Copies the property into the Lua global v and reads it back as text. A nil becomes "nil",
    // which keeps a missing value apart from an empty string. The property must be nil, a string
    // or a number, since lua_tostring gives null for other types.
    std::string Read(const char* property) {
        EXPECT_TRUE(Run(std::string("v = GetProperty('") + property + "')"));
        lua_getglobal(L, "v");
        std::string text = lua_isnil(L, -1) ? "nil" : lua_tostring(L, -1);
        // Popped only after the text was copied, because Lua may free the string once it has left
        // the stack.
        lua_pop(L, 1);
        return text;
    }
};

TEST_F(ListboxTest, OneWheelNotchScrollsOneLine) {
    UICompListbox* list = MakeList(40);
    ASSERT_GT(list->line_height, 0);
    EXPECT_TRUE(list->OnMouseWheel(-120));
    Settle(list);
    EXPECT_FLOAT_EQ(list->scroll_line, 1);
    list->OnMouseWheel(120);
    Settle(list);
    // Compared with an absolute tolerance: EXPECT_FLOAT_EQ allows only a few representable steps,
    // which near zero is far less than the rest an animation can leave.
    EXPECT_NEAR(list->scroll_line, 0, 1e-5);
}

// The press is at y 100. Moving to 97 is three pixels and is not taken; 96 is four and starts the
// drag. The offset counts in lines from 96, not from the press: with a line of 20 pixels the next
// move goes to 56, the offset is 40 / 20 = 2, and the release makes it 8.
TEST_F(ListboxTest, ThreePixelsStartNoDragAndAReleasedDragFlicksFourTimes) {
    UICompListbox* list = MakeList(40);
    VQ_SetKeyState(510, 1);
    vq_event_t down = Pointer(VQ_EVENT_POINTER_DOWN, 50, 100);
    EXPECT_TRUE(list->OnPointerEvent(&down));
    vq_event_t small = Pointer(VQ_EVENT_POINTER_MOVED, 50, 97);
    EXPECT_FALSE(list->OnPointerEvent(&small));
    EXPECT_FALSE(list->dragging);
    EXPECT_EQ(list->scroll_offset, 0.0f);
    vq_event_t start = Pointer(VQ_EVENT_POINTER_MOVED, 50, 96);
    EXPECT_TRUE(list->OnPointerEvent(&start));
    EXPECT_TRUE(list->dragging);
    float line = list->dynamic_scale * (float)list->line_height;
    vq_event_t move = Pointer(VQ_EVENT_POINTER_MOVED, 50, 96 - (int)roundf(2 * line));
    EXPECT_TRUE(list->OnPointerEvent(&move));
    float offset = list->scroll_offset;
    // Events carry whole pixels, so the expected offset uses the rounded distance and may differ
    // slightly from 2.
    EXPECT_NEAR(offset, (roundf(2 * line)) / line, 1e-4);
    vq_event_t up = Pointer(VQ_EVENT_POINTER_UP, 50, 50);
    EXPECT_TRUE(list->OnPointerEvent(&up));
    EXPECT_FALSE(list->dragging);
    EXPECT_FLOAT_EQ(list->scroll_offset, offset * 4);
    // Without the button held a move does nothing.
    VQ_SetKeyState(510, 0);
    EXPECT_FALSE(list->OnPointerEvent(&start));
}

// Each case gives the line count, the starting selection, the key and the expected selection. With
// lines present, 36 goes to the first and 35 to the last, while 38 and 40 step by one and stop at
// the ends. On an empty list 36, 34 and 40 give -1, but 35 gives 0.
TEST_F(ListboxTest, KeysSelectAndHomeOnAnEmptyListGivesMinusOne) {
    struct Case {
        int count, selected, key, expected;
    } cases[] = {{0, 0, 36, -1}, {0, 0, 34, -1}, {0, 0, 35, 0},   {0, 0, 40, -1},      {3, 1, 36, 0},
                 {3, 2, 40, 2},  {3, 0, 38, 0},  {40, 5, 35, 39}, {40, 20, 33, 20 - 0}};
    for (const Case& c : cases) {
        UICompListbox* list = MakeList(c.count);
        list->selected = c.selected;
        int expected = c.expected;
        // The step for key 33 depends on the laid-out height, so the value in the table is
        // replaced here. With 10 visible lines it is 20 - 5 = 15.
        if (c.key == 33) expected = c.selected - list->VisibleLineCount() / 2;
        EXPECT_TRUE(list->OnKeyPress(c.key));
        EXPECT_EQ(list->GetSelectedIndex(), expected) << c.count << " " << c.key;
    }
    UICompListbox* list = MakeList(3);
    EXPECT_FALSE(list->OnKeyPress(37));
    // OnNavigate takes the same key codes as OnKeyPress. The two refused keys leave the selection
    // at 0, which is why the accepted one ends at 1.
    EXPECT_FALSE(list->OnNavigate(nullptr, 39, 0.1f));
    EXPECT_TRUE(list->OnNavigate(nullptr, 40, 0.1f));
    EXPECT_EQ(list->selected, 1);
}

TEST_F(ListboxTest, LinePropertiesReadRightTextTextAndId) {
    UICompListbox* list = MakeList(3);
    list->SetLineTextRight(2, "%d pts", 7);
    // A line that exists but has no right text reads as nil, whereas an index out of range or one
    // that is no number reads as an empty string.
    EXPECT_EQ(Read("listbox.line[1].text_right"), "nil");
    EXPECT_EQ(Read("listbox.line[2].text_right"), "7 pts");
    EXPECT_EQ(Read("listbox.line[99].text"), "");
    EXPECT_EQ(Read("listbox.line[1].text"), "Line 1");
    EXPECT_EQ(Read("listbox.line[1]"), "Line 1");
    EXPECT_EQ(Read("listbox.line[x].id"), "");
    EXPECT_EQ(Read("listbox.selected"), "0");
    // An unknown property does not stop the script; it only leaves one line in the log.
    ASSERT_TRUE(Run("SetProperty('listbox.bogus', 1)"));
    EXPECT_EQ(CountLog("UICompListbox::SetProperty: Unknown Property 'listbox.bogus'"), 1);
}

// Without a margin the list takes the size of its frame bitmap. With a nine-patch margin the
// bitmap no longer decides the size, and with no content size given the list becomes 200 by 400.
TEST_F(ListboxTest, MarginEightWithContentZeroIsTwoHundredByFourHundred) {
    WriteTga("ui/frame-64x32.tga", 64, 32);
    UICompListbox* list = MakeWidget<UICompListbox>("Listbox", "L");
    ASSERT_TRUE(Set(list, "SetProperty('listbox.bm_frame', 'ui/frame-64x32.tga')"));
    EXPECT_FLOAT_EQ(list->unscaled_width, 64);
    EXPECT_FLOAT_EQ(list->unscaled_height, 32);
    UICompListbox* patched = MakeWidget<UICompListbox>("Listbox", "M");
    ASSERT_TRUE(Set(patched,
                    "SetProperty('listbox.ninepatch_margin', 8) SetProperty('listbox.bm_frame', "
                    "'ui/frame-64x32.tga')"));
    EXPECT_FLOAT_EQ(patched->unscaled_width, 200);
    EXPECT_FLOAT_EQ(patched->unscaled_height, 400);
    // The size that was filled in is saved as the content size although no script set it; the list
    // without a margin saves none.
    std::string text = Write(patched);
    EXPECT_NE(text.find("SetProperty (\"listbox.content_size\", 200, 400);"), std::string::npos) << text;
    EXPECT_NE(text.find("SetProperty (\"listbox.ninepatch_margin\", 8);"), std::string::npos);
    EXPECT_EQ(Write(list).find("content_size"), std::string::npos);
}

// What is drawn stays as AddLine made it, while SetLineText changes only the id. SelectLineByText
// searches the ids, so the old text matches nothing and the selection becomes -1.
TEST_F(ListboxTest, SetLineTextChangesTheIdNotTheDrawing) {
    UICompListbox* list = MakeList(3);
    renderer_->ClearCalls();
    list->Draw();
    CloseBatch();
    std::vector<std::string> before = Draws();
    // Two empty lists would compare equal below and prove nothing.
    ASSERT_FALSE(before.empty());
    EXPECT_TRUE(list->SetLineText(1, "renamed"));
    EXPECT_FALSE(list->SetLineText(3, "x"));
    renderer_->ClearCalls();
    list->Draw();
    CloseBatch();
    EXPECT_EQ(Draws(), before);
    list->SelectLineByText("renamed");
    EXPECT_EQ(list->selected, 1);
    list->SelectLineByText("Line 1");
    EXPECT_EQ(list->selected, -1);
    EXPECT_EQ(Read("listbox.line[1].id"), "renamed");
    EXPECT_EQ(Read("listbox.line[1].text"), "Line 1");
}

// SetLineBitmap takes over the caller's reference instead of adding one. Every bitmap is loaded
// twice: one reference goes to the list, which gives it up on replacement or Clear, and the other
// keeps the object readable until the test releases it.
TEST_F(ListboxTest, LineBitmapsAreReleasedWhenReplacedAndCleared) {
    WriteTga("ui/flag-8.tga", 8, 8);
    WriteTga("ui/flag-9.tga", 9, 9);
    vq_bitmap_t* a = VQ_Graphics_LoadBitmap("ui/flag-8.tga", 4);
    vq_bitmap_t* b = VQ_Graphics_LoadBitmap("ui/flag-9.tga", 4);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    VQ_Graphics_LoadBitmap("ui/flag-8.tga", 4);  // the test's own reference
    VQ_Graphics_LoadBitmap("ui/flag-9.tga", 4);
    int16_t a_refs = a->ref_count, b_refs = b->ref_count;
    UICompListbox* list = MakeList(2);
    EXPECT_TRUE(list->SetLineBitmap(0, a));
    // A refused call leaves the reference with the caller, so the same one can be handed over in
    // the next call.
    EXPECT_FALSE(list->SetLineBitmap(5, b));
    EXPECT_TRUE(list->SetLineBitmap(0, b));
    EXPECT_EQ(a->ref_count, a_refs - 1);
    list->Clear();
    EXPECT_EQ(b->ref_count, b_refs - 1);
    EXPECT_EQ(list->LineCount(), 0);
    VQ_Graphics_ReleaseBitmap(a);
    VQ_Graphics_ReleaseBitmap(b);
}

TEST_F(ListboxTest, ScrollToSelectedWithLineHeightZeroStaysFinite) {
    UICompListbox* list = MakeList(40);
    list->selected = 30;
    list->ScrollToSelected();
    int v = (int)(list->unscaled_height - 40) / list->line_height;
    // The selected line is centred, but not beyond the last full page. With a height of 400 and
    // lines of 20, v is 360 / 20 = 18, and the smaller of 30 - 9 = 21 and 40 - 18 = 22 is 21.
    EXPECT_FLOAT_EQ(list->scroll_line, (float)(30 - v / 2 < 40 - v ? 30 - v / 2 : 40 - v));
    // Scrolling, counting and hit testing involve the line height as a divisor, so zero must be
    // handled in each of them; Update and Draw have to get through as well.
    list->line_height = 0;
    list->ScrollToSelected();
    EXPECT_TRUE(isfinite(list->scroll_line));
    EXPECT_EQ(list->VisibleLineCount(), 0);
    float p[2] = {0, 0};
    EXPECT_EQ(list->GetLineAtPosition(p), -1);
    list->Update(0.1f);
    list->Draw();
}

}  // namespace

namespace {

// Keeps the index passed with each report, which is the selection before the change and not the
// new one.
struct SelectionScreen : Screen {
    std::vector<int> previous;
    void OnListboxSelection(UIComp*, int index) override { previous.push_back(index); }
};

TEST_F(ListboxTest, KeyAndPointerSelectionsAreReportedToTheScreen) {
    SelectionScreen screen;
    UICompListbox* list = MakeList(5);
    list->screen = &screen;
    list->OnKeyPress(40);
    list->OnKeyPress(40);
    list->OnKeyPress(38);
    // The selection goes 0, 1, 2 and back to 1, so the values left behind are 0, 1 and 2.
    EXPECT_EQ(screen.previous, (std::vector<int>{0, 1, 2}));
    float l, t;
    list->GetTopLeft(&l, &t);
    float k = list->dynamic_scale;
    // Three and a half line heights below the padding is the middle of index 3. The offsets are
    // unscaled and are multiplied by the scale before they are added to the corner.
    float p[2] = {l + 30 * k, t + (list->padding_top + 3.5f * list->line_height) * k};
    EXPECT_TRUE(list->OnCursorHeld(nullptr, p));
    EXPECT_EQ(list->selected, 3);
    EXPECT_EQ(screen.previous.back(), 1);
    // The screen is local to this test, so the list must let go of it before the body ends.
    list->screen = nullptr;
}

// The count is compared with its value while the list held the first bitmap, so other holders do
// not affect the result.
TEST_F(ListboxTest, FrameBitmapsReleaseTheOnesTheyReplace) {
    WriteTga("ui/frame-a.tga", 8, 8);
    WriteTga("ui/frame-b.tga", 8, 8);
    set_.entered = true;
    UICompListbox* list = MakeList(0);
    ASSERT_TRUE(Set(list, "SetProperty('listbox.bm_frame', 'ui/frame-a.tga')"));
    vq_bitmap_t* a = list->bm_frame;
    ASSERT_NE(a, nullptr);
    int16_t held = a->ref_count;
    ASSERT_TRUE(Set(list, "SetProperty('listbox.bm_frame', 'ui/frame-b.tga')"));
    EXPECT_EQ(a->ref_count, held - 1);
    set_.entered = false;
}

}  // namespace
