#include "platform/HostPlatform.h"

#include <gtest/gtest.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

// Last: Xlib's macros (None, Bool) clash with names in the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

class HostPresent : public ::testing::Test {
protected:
    void SetUp() override {
        if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (xvfb-run)";
        ASSERT_TRUE(HP_InitVideo()) << HP_GetLastError();
    }
    void TearDown() override { HP_ShutdownVideo(); }
};

// The X window whose name is `title` among the root window's children; 0 when none.
Window FindWindow(Display* display, const std::string& title) {
    Window root = 0, parent = 0, *children = nullptr, found = 0;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; i++) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name) {
            if (title == name) found = children[i];
            XFree(name);
        }
    }
    if (children) XFree(children);
    return found;
}

uint32_t Pattern(int x, int y) { return 0xff000000u | (uint32_t)(x * 4) << 16 | (uint32_t)(y * 8) << 8 | 200u; }

// A frame handed to the window shows whole in it, rows of any pitch. The window may read the frame
// after the call returns (from a thread of its own): once HP_FinishPresent is back, the caller's pixels
// are free again and changing them changes nothing on screen.
TEST_F(HostPresent, HandedFrameShowsInTheWindowAndFinishFreesThePixels) {
    const int width = 64, height = 32, pitch = width * 4 + 16;
    const std::string title = "present-test-" + std::to_string(getpid());
    hp_window_desc_t desc = {title.c_str(), width, height, 0, 0};
    hp_window_t* window = HP_CreateWindow(&desc);
    ASSERT_NE(window, nullptr) << HP_GetLastError();
    if (!HP_WindowHasVulkan(window)) {
        HP_DestroyWindow(window);
        GTEST_SKIP() << "the window has no Vulkan support, so the game never hands it frames";
    }
    HP_ShowWindow(window);
    HP_PumpEvents(nullptr);

    std::vector<uint8_t> frame((size_t)pitch * height, 0x55);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            const uint32_t pixel = Pattern(x, y);
            memcpy(&frame[(size_t)y * pitch + (size_t)x * 4], &pixel, 4);
        }
    ASSERT_TRUE(HP_PresentPixels(window, frame.data(), width, height, pitch)) << HP_GetLastError();
    HP_FinishPresent(window);
    std::fill(frame.begin(), frame.end(), 0);

    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const Window id = FindWindow(display, title);
    ASSERT_NE(id, 0u) << "no X window named " << title;
    XImage* image = XGetImage(display, id, 0, 0, width, height, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    int wrong = 0;
    std::string first;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            const unsigned long got = XGetPixel(image, x, y) & 0xffffffu;
            if (got != (Pattern(x, y) & 0xffffffu) && !wrong++)
                first = "(" + std::to_string(x) + ", " + std::to_string(y) + "): " + std::to_string(got);
        }
    EXPECT_EQ(wrong, 0) << "first wrong pixel " << first;
    XDestroyImage(image);
    XCloseDisplay(display);
    HP_DestroyWindow(window);
}

}  // namespace
