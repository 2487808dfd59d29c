// The text box's text, sizes and layout lines; the image's animation, sizes and layout lines.
#include <lua5.1/lua.hpp>

#include "WidgetTestSupport.h"
#include "graphics/Bitmaps.h"
#include "ui/components/UICompImage.h"
#include "ui/components/UICompTextbox.h"

class TextboxTest : public WidgetTest {
protected:
    // The extra setup runs in the same script after the font is set, so text given there is
    // measured with that font.
    UICompTextbox* MakeTextbox(const std::string& setup = "") {
        UICompTextbox* t = MakeWidget<UICompTextbox>("Textbox", "T");
        EXPECT_TRUE(Set(t, "SetProperty('localize', false) SetProperty('textbox.font', 'fonts/small.mft') " + setup));
        return t;
    }
};

TEST_F(TextboxTest, EscapesAreResolved) {
    struct Row {
        const char* lua;
        const char* expected;
    } rows[] = {{"'a\\\\qb'", "aqb"}, {"'a\\\\nb'", "a\nb"}, {"'a\\\\\\\\b'", "a\\b"}, {"'end\\\\'", "end\\"}};
    for (const Row& row : rows) {
        UICompTextbox* t = MakeTextbox(std::string("SetProperty('textbox.text', ") + row.lua + ")");
        EXPECT_STREQ(t->text, row.expected) << row.lua;
    }
    UICompTextbox* two = MakeTextbox("SetProperty('textbox.text', 'a\\\\nb')");
    EXPECT_GT(two->unscaled_height, TextHeight("a"));
}

TEST_F(TextboxTest, SetSizeKeepsAtLeastTenUnits) {
    UICompTextbox* t = MakeTextbox("SetProperty('textbox.text', 'Hint')");
    // Widths under ten, negative ones included, are raised to 10. Larger ones lose their fraction
    // instead of being rounded, so 123.7 gives 123.
    t->SetSize(5, 0);
    EXPECT_EQ(t->textbox_width, 10);
    t->SetSize(-3, 0);
    EXPECT_EQ(t->textbox_width, 10);
    t->SetSize(123.7f, 0);
    EXPECT_EQ(t->textbox_width, 123);
    EXPECT_FLOAT_EQ(t->unscaled_width, 123);
}

TEST_F(TextboxTest, FitInsideShrinksOneLineToTheBox) {
    float tw = TextWidth("Press ESC to go back");
    // The box is about half as wide as the text, so the fit scale comes out near 0.5.
    int box = (int)(tw / 2);
    UICompTextbox* t =
        MakeTextbox("SetProperty('textbox.fit_inside_textbox', true) SetProperty('textbox.textbox_width', " +
                    std::to_string(box) + ") SetProperty('textbox.text', 'Press ESC to go back')");
    EXPECT_FLOAT_EQ(t->unscaled_width, (float)box);
    EXPECT_NEAR(t->GetFitScale(), box / tw, 1e-5);
    t->textbox_width = (int)(tw * 2);
    // The width was written straight into the field, so the layout has to be refreshed before the
    // scale follows. A box twice as wide as the text gives 1 and not 2: fitting shrinks text but
    // does not enlarge it.
    t->RefreshLayout();
    EXPECT_FLOAT_EQ(t->GetFitScale(), 1.0f);
    UICompTextbox* empty = MakeTextbox();
    // A text box with no text still measures 16 by 16 instead of collapsing to nothing.
    EXPECT_FLOAT_EQ(empty->unscaled_width, 16);
    EXPECT_FLOAT_EQ(empty->unscaled_height, 16);
}

TEST_F(TextboxTest, MappedTextWritesTheIdNotTheText) {
    WriteText("localized-texts.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><array id=\"TEXTS\"><node id=\"BACK_HINT\" "
              "text_mouse=\"Press ESC to go back\" "
              "text_gamepad=\"Press B to go back\"/></array></root>");
    UICompTextbox* t = MakeTextbox("SetProperty('textbox.mapped_text', 'BACK_HINT')");
    EXPECT_TRUE(t->dynamic_text);
    EXPECT_STREQ(t->text, "Press ESC to go back");
    // The layout must carry the id and leave out the resolved text. Otherwise the wording of the
    // moment would be saved in place of the lookup.
    std::string layout = Write(t);
    EXPECT_NE(layout.find("SetProperty (\"textbox.mapped_text\", \"BACK_HINT\");\n"), std::string::npos) << layout;
    EXPECT_EQ(layout.find("textbox.text\""), std::string::npos) << layout;
    UICompTextbox* missing = MakeTextbox("SetProperty('textbox.mapped_text', 'NOPE')");
    // An id that is not found leaves an empty string and one log line. A box whose text was never
    // set holds null instead, as the next test shows.
    EXPECT_STREQ(missing->text, "");
    EXPECT_EQ(CountLog("Localized text for id 'NOPE' not found in 'localized-texts.xml'."), 1);
}

TEST_F(TextboxTest, UnknownNamesAreReported) {
    UICompTextbox* t = MakeTextbox("SetProperty('textbox.what', 1)");
    EXPECT_EQ(CountLog("UICompTextbox::SetProperty: Unknown Property 'textbox.what'"), 1);
    EXPECT_EQ(t->text, nullptr);
}

class ImageTest : public WidgetTest {};

TEST_F(ImageTest, LoopForeverHoldsTheLastFrameThroughThePause) {
    WriteTga("ui/anim.tga", 8, 8);
    UICompImage* image = MakeWidget<UICompImage>("Image", "I");
    ASSERT_TRUE(Set(image,
                    "SetProperty('image.bitmap', 'ui/anim.tga') SetProperty('image.anim_loop_time', 1) "
                    "SetProperty('image.anim_pause_time', 0.5)"));
    ASSERT_NE(image->bitmap, nullptr);
    // The frame count is changed by hand to get four frames from a plain bitmap. Bitmaps are kept
    // by name across tests, so the old count is put back at the end.
    int32_t frames = image->bitmap->frame_count;
    image->bitmap->frame_count = 4;
    // Four frames over a loop of 1 second last 0.25 each, so 0.3 falls in frame 1. Adding 0.9
    // gives 1.2, which is inside the pause from 1 to 1.5 and holds frame 3. Adding 0.4 gives 1.6,
    // which wraps by 1.5 to 0.1 and frame 0.
    image->Update(0.3f);
    EXPECT_EQ(image->current_frame, 1);
    image->Update(0.9f);
    EXPECT_EQ(image->current_frame, 3);
    image->Update(0.4f);
    EXPECT_EQ(image->current_frame, 0);
    EXPECT_NEAR(image->anim_key, 0.1f, 1e-5);
    image->anim_mode = UI_IMAGE_PINGPONG;
    const float at[3] = {0.25f, 0.75f, 0.9f};
    // These frames fit a sweep out during the first half of the loop and back during the second.
    // At 0.25 it is halfway out (0.5 * 4 = 2), at 0.75 halfway back (2 again), and at 0.9 nearly
    // home (0.2 * 4 = 0.8, frame 0).
    const int expected[3] = {2, 2, 0};
    for (int i = 0; i < 3; ++i) {
        // The key is reset so that each time counts from the start of the loop instead of adding
        // to the one before.
        image->anim_key = 0;
        image->Update(at[i]);
        EXPECT_EQ(image->current_frame, expected[i]) << at[i];
    }
    image->bitmap->frame_count = frames;
}

TEST_F(ImageTest, SizeIsTheBitmapOrTheForcedSize) {
    WriteTga("ui/wide.tga", 64, 32);
    UICompImage* image = MakeWidget<UICompImage>("Image", "I");
    ASSERT_TRUE(Set(image, "SetProperty('image.bitmap', 'ui/wide.tga')"));
    EXPECT_FLOAT_EQ(image->unscaled_width, 64);
    EXPECT_FLOAT_EQ(image->unscaled_height, 32);
    ASSERT_TRUE(Set(image, "SetProperty('image.forced_width', 100)"));
    image->RefreshLayout();
    EXPECT_FLOAT_EQ(image->unscaled_width, 100);
    ASSERT_TRUE(Set(image, "SetProperty('image.bitmap', 'ui/missing.tga')"));
    // A bitmap that can't be loaded leaves the placeholder named !NONE in the slot, not a null
    // pointer.
    EXPECT_STREQ(image->bitmap->name, "!NONE");
}

TEST_F(ImageTest, LookupReferenceIsGivenBack) {
    WriteTga("ui/a.tga", 4, 4);
    UIComp* plain = Make("P");
    vq_bitmap_t* slot = nullptr;
    plain->LoadBitmap(&slot, "ui/a.tga");
    ASSERT_NE(slot, nullptr);
    // The count after one load is the yardstick, so the test need not know how many references a
    // load takes. If the image kept the one from its lookup as well, the total would exceed twice
    // this.
    int one_holder = slot->ref_count;
    UICompImage* image = MakeWidget<UICompImage>("Image", "I");
    ASSERT_TRUE(Set(image, "SetProperty('image.bitmap', 'ui/a.tga')"));
    EXPECT_EQ(image->bitmap, slot);
    EXPECT_EQ(slot->ref_count, 2 * one_holder);  // the image holds what one holder holds, no more
}

TEST_F(ImageTest, FrameMakesItStaticAndHttpNamesAreNotWritten) {
    WriteTga("ui/a.tga", 4, 4);
    UICompImage* image = MakeWidget<UICompImage>("Image", "I");
    ASSERT_TRUE(Set(image, "SetProperty('image.bitmap', 'ui/a.tga')"));
    ASSERT_NE(image->bitmap, nullptr);
    int32_t frames = image->bitmap->frame_count;
    image->bitmap->frame_count = 2;  // as an animated bitmap of two frames
    // The third argument picks a frame. It makes the image static, so Update no longer moves it,
    // and the frame is written back as a third argument in the layout line.
    ASSERT_TRUE(Set(image, "SetProperty('image.bitmap', 'ui/a.tga', 1)"));
    EXPECT_EQ(image->anim_mode, UI_IMAGE_STATIC);
    EXPECT_EQ(image->current_frame, 1);
    image->Update(0.5f);
    EXPECT_EQ(image->current_frame, 1);
    EXPECT_NE(Write(image).find("SetProperty (\"image.bitmap\", \"ui/a.tga\", 1);\n"), std::string::npos);
    ASSERT_TRUE(Set(image, "SetProperty('image.bitmap', 'ui/a.tga', 7)"));
    EXPECT_EQ(CountLog("Trying to set image bitmap ui/a.tga with non-existent frame 7 for comp I"), 1);
    image->bitmap->frame_count = frames;

    static char http_name[] = "http://x.png";
    static char upper_name[] = "HTTP://x.png";
    vq_bitmap_t fake = {};
    vq_bitmap_t* kept = image->bitmap;
    // A bitmap on the stack stands in for a downloaded one, since only its name matters to the
    // writer. The real one must go back before the test ends, or the image would be left pointing
    // at a dead local.
    image->bitmap = &fake;
    image->anim_mode = UI_IMAGE_LOOP_FOREVER;
    fake.name = http_name;
    EXPECT_NE(Write(image).find("SetProperty (\"image.bitmap\", \"!NONE\");\n"), std::string::npos) << Write(image);
    // The prefix check is case sensitive: the lower case name is written as !NONE, the upper case
    // one as it stands.
    fake.name = upper_name;
    EXPECT_NE(Write(image).find("SetProperty (\"image.bitmap\", \"HTTP://x.png\");\n"), std::string::npos);
    image->bitmap = kept;
}

TEST_F(ImageTest, BadAnimModeFallsBackWithAReport) {
    UICompImage* image = MakeWidget<UICompImage>("Image", "I");
    // A valid mode other than LOOP_FOREVER is set first, so the fallback shows as a change and not
    // as a value left alone.
    ASSERT_TRUE(Set(image, "SetProperty('image.anim_mode', 'PINGPONG')"));
    EXPECT_EQ(image->anim_mode, UI_IMAGE_PINGPONG);
    ASSERT_TRUE(Set(image, "SetProperty('image.anim_mode', 'BOUNCE')"));
    EXPECT_EQ(image->anim_mode, UI_IMAGE_LOOP_FOREVER);
    EXPECT_EQ(CountLog("Value 'BOUNCE' is not valid, using 'LOOP_FOREVER'."), 1);
    ASSERT_TRUE(Set(image, "SetProperty('image.zoomy', 1) SetProperty('zoomy', 1)"));
    // Both spellings count because the report names the property without its image. prefix.
    EXPECT_EQ(CountLog("UICompImage::SetProperty: Unknown Property 'zoomy' for UIComp 'I'"), 2);
}

TEST_F(TextboxTest, EditorResizeBelowTenUnitsStopsWrapping) {
    UICompTextbox* t = MakeTextbox("SetProperty('textbox.text', 'Hint') SetProperty('textbox.textbox_width', 50)");
    t->EditorResize();  // no editor pointer: nothing
    EXPECT_EQ(t->textbox_width, 50);
    float x, y;
    t->GetAbsolutePosition(&x, &y);
    has_editor_pointer_ = true;
    // The pointer is in screen units, so the wanted width is multiplied by the scale that the
    // resize divides out again.
    editor_pointer_[0] = x + 120 * t->dynamic_scale, editor_pointer_[1] = y;
    t->EditorResize();
    EXPECT_EQ(t->textbox_width, 120);
    editor_pointer_[0] = x + 5 * t->dynamic_scale;
    t->EditorResize();
    // Five units give 0, not the 10 that SetSize would give: a drag this narrow turns the fixed
    // width off.
    EXPECT_EQ(t->textbox_width, 0);
}
