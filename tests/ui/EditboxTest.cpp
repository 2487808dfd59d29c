// The edit box: the character limit on typing, setting and pasting; selection keys; the
// character rule with the font's glyphs; numbers only; number dragging; Enter's select-all toggle.
#include <lua5.1/lua.hpp>
#include <string.h>

#include <string>

#include "WidgetTestSupport.h"
#include "core/Events.h"
#include "core/InputState.h"
#include "core/vq_api.h"
#include "graphics/Fonts.h"
#include "ui/components/UICompEditbox.h"

namespace {

// Feeds characters, key codes and pointer events straight to an edit box and checks its text,
// caret and selection. The fixture swaps the service table's extension call for FakeClipboard, so
// copying and pasting work on g_clipboard, and installs hooks that record clicks and answer the
// questions about cursor and focus. Key states are global: a test sets 16 or 17 before OnKeyPress,
// and TearDown clears both. MakeBox supplies the font and a limit of 8, and Type sends text one
// byte at a time through the same rule as real typing.
std::string g_clipboard;
const char* (*g_saved_extension)(const char*, const char*) = nullptr;

const char* FakeClipboard(const char* name, const char* parameter) {
    // The returned pointer is into g_clipboard's own buffer and holds only until that string
    // changes.
    if (name && strcmp(name, "Clipboard_GetText") == 0) return g_clipboard.c_str();
    if (name && strcmp(name, "Clipboard_SetText") == 0) {
        g_clipboard = parameter ? parameter : "";
        return "";
    }
    // Null for other names, while a successful set returns an empty text, so the two can be told
    // apart.
    return nullptr;
}

class EditboxTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        // The clipboard answers through the service table's extension calls.
        saved_table_ = vq;
        // An existing service table is patched in place; only when there is none does the
        // fixture's zeroed one stand in.
        if (!vq) vq = &table_;
        g_saved_extension = vq->CallExtension;
        vq->CallExtension = FakeClipboard;
        vq_ui_widget_hooks_t hooks = {};
        // The click path toggles the selection through OnClick, as the screen framework does.
        hooks.focus_and_click = [](UIComp* component, UICursor*) {
            // The hook is a plain function pointer, so the lambda can capture nothing and clicks_
            // has to be reachable without an object.
            clicks_.push_back(component);
            component->OnClick();
        };
        hooks.click = [](UIComp* component) { clicks_.push_back(component); };
        // Fixed answers: the cursor counts as pressed and locked to the component, and the
        // component as focused, so a drag needs no real cursor.
        hooks.cursor_pressed = [](UICursor*) { return true; };
        hooks.cursor_locked_to = [](const UIComp*) { return true; };
        hooks.is_focused = [](const UIComp*) { return true; };
        UIWidget_SetHooks(&hooks);
    }
    void TearDown() override {
        // The call goes back first, while vq still points at the table that was patched; restoring
        // vq before it could write to the wrong table or to null.
        vq->CallExtension = g_saved_extension;
        vq = saved_table_;
        VQ_SetKeyState(16, 0);
        VQ_SetKeyState(17, 0);
        WidgetTest::TearDown();
    }
    vq_api_t table_ = {};
    vq_api_t* saved_table_ = nullptr;
    UICompEditbox* MakeBox() {
        UICompEditbox* e = MakeWidget<UICompEditbox>("Editbox", "E");
        EXPECT_TRUE(Set(e, "SetProperty('editbox.font', 'fonts/small.mft') SetProperty('editbox.max_chars', 8)"));
        e->RefreshLayout();
        return e;
    }
    static void Type(UICompEditbox* e, const char* text) {
        // The cast keeps bytes above 127 from reaching OnCharacter as negative numbers.
        for (const char* p = text; *p; ++p) e->OnCharacter((unsigned char)*p);
    }
    // A null text reads as "(nil)", which keeps it apart from an empty one.
    static std::string Text(UICompEditbox* e) { return e->GetText() ? e->GetText() : "(nil)"; }
    std::string ReadText() {
        EXPECT_TRUE(Run("v = GetProperty('editbox.text')"));
        lua_getglobal(L, "v");
        std::string t = lua_isnil(L, -1) ? "(nil)" : lua_tostring(L, -1);
        lua_pop(L, 1);
        return t;
    }
};

TEST_F(EditboxTest, TypingSettingAndPastingKeepToTheLimit) {
    UICompEditbox* e = MakeBox();
    Type(e, "Player1234");
    EXPECT_EQ(Text(e), "Player12");
    // Eight characters are in and the caret stands at 8, the limit, so a ninth is refused.
    EXPECT_FALSE(e->OnCharacter('x'));
    e->caret = 2;  // the limit tests the caret, not the length
    EXPECT_TRUE(e->OnCharacter('y'));
    // With the caret at 2 the insertion passes, and the text grows to nine characters although the
    // limit is 8.
    EXPECT_EQ(Text(e), "Plyayer12");
    ASSERT_TRUE(Set(e, "SetProperty('editbox.text', 'abcdefgh')"));
    EXPECT_EQ(Text(e), "Plyayer12");  // eight characters are refused silently
    // Setting is stricter than typing: seven characters are the most that a limit of 8 lets
    // through.
    ASSERT_TRUE(Set(e, "SetProperty('editbox.text', 'abcdefg')"));
    EXPECT_EQ(Text(e), "abcdefg");
    EXPECT_EQ(e->caret, 7);
    g_clipboard = "0123456789";
    VQ_SetKeyState(17, 1);
    EXPECT_TRUE(e->OnKeyPress(86));
    // A paste replaces the old text and is cut to seven characters, not refused as a whole the way
    // a too long set is.
    EXPECT_EQ(Text(e), "0123456");
    // A paste passes the character rule: no markup bar, no backslash.
    g_clipboard = "a|b\\c";
    e->OnKeyPress(86);
    EXPECT_EQ(Text(e), "abc");
    e->OnKeyPress(67);
    EXPECT_EQ(g_clipboard, "abc");
}

TEST_F(EditboxTest, ShiftHomeSelectsAllAndTypingReplaces) {
    UICompEditbox* e = MakeBox();
    Type(e, "abc");
    VQ_SetKeyState(16, 1);
    e->OnKeyPress(36);
    // The selection stays after the key state is cleared, so the next character replaces the whole
    // text.
    VQ_SetKeyState(16, 0);
    EXPECT_TRUE(e->select_all);
    Type(e, "x");
    EXPECT_EQ(Text(e), "x");
    EXPECT_EQ(e->caret, 1);
    VQ_SetKeyState(16, 1);
    e->OnKeyPress(39);
    VQ_SetKeyState(16, 0);
    e->OnKeyPress(8);
    // Deleting the selection leaves a null text, which scripts read as nil and not as an empty
    // string.
    EXPECT_EQ(ReadText(), "(nil)");
    EXPECT_EQ(e->caret, 0);
}

// The screens hand the key on with SHIFT as it was when the key came in: a slow frame handles
// SHIFT+Home after SHIFT is up again, and it still selects.
TEST_F(EditboxTest, ShiftHeldWhenTheKeyCameInSelectsAfterItsRelease) {
    UICompEditbox* e = MakeBox();
    Type(e, "abc");
    VQ_SetKeyState(16, 0);
    // The second argument carries SHIFT and overrides the global state, which says the key is up.
    e->OnKeyPressHeld(36, true, false);
    EXPECT_TRUE(e->select_all);
    Type(e, "x");
    EXPECT_EQ(Text(e), "x");
    // The same key without SHIFT drops the selection and moves the caret to the start.
    e->OnKeyPressHeld(36, false, false);
    EXPECT_FALSE(e->select_all);
    EXPECT_EQ(e->caret, 0);
}

TEST_F(EditboxTest, CharacterRule) {
    UICompEditbox* e = MakeBox();
    struct Case {
        int c;
        bool allowed;
    } cases[] = {{'\\', false}, {'|', false}, {'<', false}, {'#', false}, {'~', true},
                 {'a', true},   {'7', true},  {' ', true},  {'_', true},  {9, false}};
    for (const Case& c : cases) {
        if (c.allowed) {
            // An allowed character also needs a glyph, so a font lacking one stops the test here
            // and is not mistaken for a broken rule.
            ASSERT_NE(VQ_Graphics_GetFontGlyph(e->font, (uint32_t)c.c), nullptr) << c.c;
        }
        EXPECT_EQ(e->IsCharacterAllowed(c.c), c.allowed) << c.c;
    }
    e->numbers_only = true;
    Type(e, "1,5x-");
    // The comma is turned into a point, the x is dropped, and the minus is accepted even at the
    // end.
    EXPECT_EQ(Text(e), "1.5-");
    UICompEditbox* none = MakeWidget<UICompEditbox>("Editbox", "N");
    // No font has been set on this box, so there is no glyph to find and even a plain letter is
    // refused.
    EXPECT_FALSE(none->OnCharacter('a'));
}

TEST_F(EditboxTest, AFontWithoutSevenRefusesSeven) {
    UICompEditbox* e = MakeBox();
    vq_glyph_table_t* table = e->font->glyphs;
    ASSERT_NE(table, nullptr);
    const uint32_t seven = '7';
    auto found = table->map.find(seven);
    ASSERT_NE(found, table->map.end());
    // The glyph is copied out before the erase, which destroys the entry that `found` refers to.
    vq_glyph_t kept = found->second;
    vq_glyph_t* direct = table->direct[seven];
    table->map.erase(found);
    // The direct table points into the map, so its entry must be cleared along with the erased
    // glyph; otherwise it would dangle.
    table->direct[seven] = nullptr;
    EXPECT_FALSE(e->IsCharacterAllowed('7'));
    EXPECT_TRUE(e->IsCharacterAllowed('8'));
    table->map[seven] = kept;
    // The reinserted glyph may live at a new address, so the pointer is taken afresh; the saved
    // one only tells whether there was an entry.
    table->direct[seven] = direct ? &table->map[seven] : nullptr;
    EXPECT_TRUE(e->IsCharacterAllowed('7'));
}

TEST_F(EditboxTest, DraggingTenPixelsOverFiveGivesFivePointFive) {
    UICompEditbox* e = MakeBox();
    ASSERT_TRUE(Set(e,
                    "SetProperty('editbox.enable_adjusting_number_by_dragging', 0) SetProperty('editbox.text', "
                    "'5')"));
    e->UpdateCachedTransform();
    float l, t;
    e->GetTopLeft(&l, &t);
    vq_event_t down = {};
    down.type = VQ_EVENT_POINTER_DOWN;
    // The payload holds the pointer's x at 8 and y at 12; the move below adds the point it came
    // from at 16 and 20.
    VQ_EventSetInt32(&down, 8, (int32_t)l + 2);
    VQ_EventSetInt32(&down, 12, (int32_t)t + 2);
    // The press is not consumed, yet it already prepares the drag by setting the step.
    EXPECT_FALSE(e->OnPointerEvent(&down));
    EXPECT_FLOAT_EQ(e->drag_step, 0.05f);
    vq_event_t move = down;
    move.type = VQ_EVENT_POINTER_MOVED;
    VQ_EventSetInt32(&move, 8, (int32_t)l + 12);
    VQ_EventSetInt32(&move, 16, (int32_t)l + 2);
    VQ_EventSetInt32(&move, 20, (int32_t)t + 2);
    EXPECT_TRUE(e->OnPointerEvent(&move));
    // Ten pixels at 0.05 each add 0.5 to the 5.
    EXPECT_EQ(Text(e), "5.5");
    EXPECT_EQ(clicks_.size(), 1u);
}

TEST_F(EditboxTest, EnterSelectsAllAndASecondEnterClears) {
    UICompEditbox* e = MakeBox();
    Type(e, "Player1");
    e->caret = 2;
    EXPECT_TRUE(e->OnKeyPress(13));
    // Enter moves the caret from 2 to the end as well as selecting, so both effects show.
    EXPECT_EQ(e->caret, 7);
    EXPECT_TRUE(e->select_all);
    EXPECT_TRUE(e->OnKeyPress(13));
    EXPECT_FALSE(e->select_all);
    // Each Enter runs the click path once, and the text stays as it was.
    EXPECT_EQ(clicks_.size(), 2u);
    EXPECT_EQ(Text(e), "Player1");
}

TEST_F(EditboxTest, LongTextShowsItsEndAndTheCaretPullsTheStart) {
    UICompEditbox* e = MakeBox();
    ASSERT_TRUE(Set(e,
                    "SetProperty('editbox.max_chars', 100) SetProperty('editbox.ninepatch_width', 40) "
                    "SetProperty('editbox.ninepatch_height', 20)"));
    Type(e, "abcdefghijklmnopqrstuvwxyz");
    int start, count;
    float skipped;
    e->GetShownPart(&start, &count, &skipped);
    EXPECT_GT(start, 0);
    // With the caret at the end, the shown part drops letters from the front and reaches the 26th.
    EXPECT_EQ(start + count, 26);
    e->caret = 1;
    e->GetShownPart(&start, &count, &skipped);
    EXPECT_EQ(start, 1);
    // From letter 1 there are 25 letters left; fewer are shown, so the end is cut off now.
    EXPECT_LT(count, 25);
    e->Draw();
    std::string text = Write(e);
    EXPECT_NE(text.find("SetProperty (\"editbox.ninepatch_width\", 40);"), std::string::npos) << text;
    EXPECT_NE(text.find("SetProperty (\"editbox.max_chars\", 100);"), std::string::npos);
    ASSERT_TRUE(Set(e, "SetProperty('editbox.nope', 1)"));
    EXPECT_EQ(CountLog("UICompEditbox::SetProperty: Unknown Property 'editbox.nope'"), 1);
}

}  // namespace
