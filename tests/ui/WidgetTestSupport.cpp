/*
 * Sets up a widget test on top of the UI test: a font copied into the test's resource folder,
 * widget hooks that record clicks, and helpers that write pictures and measure text. The hooks
 * share static members with the tests, so SetUp resets the click list and the pointer flag each
 * time. TearDown clears the components first, while the hooks and the base fixture still exist.
 */
#include "WidgetTestSupport.h"

#include <stdio.h>
#include <sys/stat.h>

#include <fstream>

#include "filesystem/FileSystemService.h"
#include "graphics/Fonts.h"
#include "graphics/GraphicsService.h"
#include "graphics/Text.h"
#include "ui/Localization.h"

// Static because the hooks are lambdas without captures and cannot reach the running test object.
std::vector<UIComp*> WidgetTest::clicks_;
bool WidgetTest::has_editor_pointer_ = false;
float WidgetTest::editor_pointer_[2] = {0, 0};

void WidgetTest::SetUp() {
    UITest::SetUp();
    // Names without a scheme are found through the search paths, as in the game.
    VQ_FileSystem_AddSearchPath("res://", 0);
    clicks_.clear();
    // The test screen is entered: bitmaps named by properties are loaded at once.
    set_.entered = true;
    vq_ui_widget_hooks_t hooks = {};
    hooks.focus_and_click = [](UIComp* component, UICursor*) { clicks_.push_back(component); };
    hooks.cursor_pressed = [](UICursor*) { return true; };
    has_editor_pointer_ = false;
    // The coordinates are written even when the result is false, so a caller has to go by the
    // result.
    hooks.editor_pointer = [](float* x, float* y) {
        *x = editor_pointer_[0], *y = editor_pointer_[1];
        return has_editor_pointer_;
    };
    UIWidget_SetHooks(&hooks);
    std::ifstream in(std::string(VQ_TEST_DATA_BASE) + "/fonts/small.mft", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A font file that cannot be opened reads as an empty string, so this also catches a wrong
    // data path.
    ASSERT_FALSE(bytes.empty());
    WriteText("fonts/small.mft", bytes);
}

void WidgetTest::TearDown() {
    set_.Clear();
    LocalizationManager::Shutdown();
    UIWidget_SetHooks(nullptr);
    UITest::TearDown();
}

void WidgetTest::WriteText(const std::string& path, const std::string& text) {
    std::string full = res_ + "/" + path;
    // Makes each parent folder in turn, starting past the root: "fonts/small.mft" needs only
    // "fonts". A folder that already exists makes mkdir fail, which does no harm.
    for (size_t slash = full.find('/', res_.size() + 1); slash != std::string::npos; slash = full.find('/', slash + 1))
        mkdir(full.substr(0, slash).c_str(), 0700);
    std::ofstream out(full, std::ios::binary);
    out << text;
}

void WidgetTest::WriteTga(const std::string& path, int width, int height) {
    std::string bytes(18, '\0');
    bytes[2] = 2;  // uncompressed true colour
    // Sizes are stored low byte first: a width of 300 becomes 44, 1.
    bytes[12] = (char)(width & 255), bytes[13] = (char)(width >> 8);
    bytes[14] = (char)(height & 255), bytes[15] = (char)(height >> 8);
    bytes[16] = 32;
    bytes[17] = 0x28;  // top-left origin, 8 alpha bits
    for (int i = 0; i < width * height; ++i) bytes += std::string("\xc8\x3c\x28\xff", 4);
    WriteText(path, bytes);
}

vq_font_t* WidgetTest::Font() { return VQ_Graphics_GetFont("fonts/small.mft"); }

float WidgetTest::TextWidth(const char* text) {
    float w = 0, h = 0, one = 1, zero = 0;
    // The text transform is shared state, so it is reset to scale 1 before measuring; a scale left
    // by earlier drawing would change the result.
    VQ_Graphics_SetTextTransform(&one, &one, &zero);
    VQ_Graphics_GetTextSize(Font(), &w, &h, "%s", text);
    return w;
}

float WidgetTest::TextHeight(const char* text) {
    float w = 0, h = 0, one = 1, zero = 0;
    VQ_Graphics_SetTextTransform(&one, &one, &zero);
    VQ_Graphics_GetTextSize(Font(), &w, &h, "%s", text);
    return h;
}
