// Test set-up of the widgets: the UI test's front end, file systems and Lua functions, plus the
// small font copied into res://fonts, TGA pictures written into res://, and the widget hooks
// recording the clicks the widgets report.
#pragma once

#include <string>
#include <vector>

#include "UITestSupport.h"
#include "ui/components/UIWidget.h"

struct vq_font_t;

class WidgetTest : public UITest {
protected:
    void SetUp() override;
    void TearDown() override;

    template <class T>
    T* MakeWidget(const char* type, const char* name) {
        return static_cast<T*>(Make(name, type));
    }
    // Writes an uncompressed 32-bit TGA of w x h pixels (all of one colour) at res://<path>.
    void WriteTga(const std::string& path, int width, int height);
    // Writes a text file at res://<path>.
    void WriteText(const std::string& path, const std::string& text);
    // "fonts/small.mft" and the width and height it gives a text (text transform 1).
    vq_font_t* Font();
    float TextWidth(const char* text);
    float TextHeight(const char* text);

    static std::vector<UIComp*> clicks_;
    // Where the UI editor's pointer is; no pointer while has_editor_pointer_ is false.
    static bool has_editor_pointer_;
    static float editor_pointer_[2];
};
