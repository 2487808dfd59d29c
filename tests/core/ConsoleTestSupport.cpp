/*
 * Stands in for the graphics front end and the extension calls, noting what the console does so
 * that tests can inspect it. Install points the service table at fake functions, and the
 * destructor puts the earlier contents back. The fakes receive no context argument, so they reach
 * the recorder, font, colour and scale through variables shared by this file, and one recorder is
 * active at a time. Colour, alpha and scale calls change that state, and later draw calls store a
 * copy of it.
 */
#include "ConsoleTestSupport.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/Threading.h"
#include "core/runtime/ServiceTable.h"
#include "graphics/Fonts.h"
#include "graphics/Text.h"

namespace {

RecordingGraphics* g_recorder;
vq_graphics_api_t g_table;
vq_font_t g_font;
char g_font_name[] = "core/console.mft";
float g_color[4] = {1, 1, 1, 1};
float g_scale = 1;

std::string Format(const char* fmt, va_list args) {
    char stack[4096];
    va_list copy;
    // A va_list can be walked only once, so the first pass uses a copy and leaves args for the
    // second. Results up to 4095 characters fit the stack buffer; longer ones are formatted again
    // at their exact size.
    va_copy(copy, args);
    int n = vsnprintf(stack, sizeof stack, fmt, copy);
    va_end(copy);
    if (n < 0) return std::string();
    if ((size_t)n < sizeof stack) return std::string(stack, (size_t)n);
    std::string big((size_t)n + 1, '\0');
    vsnprintf(&big[0], big.size(), fmt, args);
    // Cuts off the extra byte that held vsnprintf's terminator.
    big.resize((size_t)n);
    return big;
}

// The front end's markup reader over the whole text, as layout and drawing read it.
void ReadMarkup(const std::string& text) {
    const char* p = text.c_str();
    while (*p) {
        // The items are dropped; the call is made for what reading sets off, such as the bitmap
        // lookup of an image block.
        vq_text_item_t item = VQG_NextTextItem(&g_font, p, false, true);
        // Moves on by at least one byte, so an item of length 0 cannot loop forever.
        p += item.length > 0 ? item.length : 1;
    }
}

// Glyphs drawn: markup blocks take no room, "||" is one bar.
float Width(const std::string& text) {
    float w = 0;
    const char* p = text.c_str();
    while (*p) {
        vq_text_item_t item = VQG_NextTextItem(&g_font, p, false, false);
        // Each visible character is 8 wide: "a||b" shows three, giving 24 at scale 1.
        if (item.kind == VQ_TEXT_CHARACTER) w += 8;
        p += item.length > 0 ? item.length : 1;
    }
    return w * g_scale;
}

void Add(const RecordedCall& call) {
    if (g_recorder->record) g_recorder->calls.push_back(call);
}

RecordedCall Call(const char* op, float x, float y, float w, float h, const std::string& text = std::string()) {
    return RecordedCall{op, x, y, w, h, g_color[0], g_color[1], g_color[2], g_color[3], g_scale, text};
}

// Text work takes the font lock, as the front end does while it reads a font's glyphs.
struct FontLock {
    // Tied to scope, so the early returns for a null font release the lock too.
    FontLock() { LockEngineMutex(VQ_MUTEX_GET_FONT); }
    ~FontLock() { UnlockEngineMutex(VQ_MUTEX_GET_FONT); }
};

// A null font records nothing and returns 0. Otherwise the formatted text is stored with its
// markup intact, so tests can look for doubled bars.
float FakeDrawText(vq_font_t* font, float* x, float* y, const char* fmt, ...) {
    FontLock lock;
    if (!font) return 0;
    va_list args;
    va_start(args, fmt);
    std::string text = Format(fmt, args);
    va_end(args);
    ReadMarkup(text);
    Add(Call("text", *x, *y, Width(text), 16 * g_scale, text));
    return Width(text);
}

float FakeTextWidth(vq_font_t* font, const char* fmt, ...) {
    FontLock lock;
    if (!font) return 0;
    va_list args;
    va_start(args, fmt);
    std::string text = Format(fmt, args);
    va_end(args);
    return Width(text);
}

float FakeTextHeight(vq_font_t* font, const char*, ...) { return font ? 16 * g_scale : 0; }

void FakeTextSize(vq_font_t* font, float* w, float* h, const char* fmt, ...) {
    FontLock lock;
    va_list args;
    va_start(args, fmt);
    std::string text = Format(fmt, args);
    va_end(args);
    *w = font ? Width(text) : 0;
    *h = font ? 16 * g_scale : 0;
}

void FillTable() {
    // Entries that are not set below stay null.
    memset(&g_table, 0, sizeof g_table);
    g_table.SetColor = [](const float* r, const float* g, const float* b) {
        g_color[0] = *r, g_color[1] = *g, g_color[2] = *b;
    };
    g_table.SetAlpha = [](const float* a) { g_color[3] = *a; };
    g_table.SetBlend = [](int32_t) {};
    g_table.DrawRect = [](const float* x, const float* y, const float* w, const float* h) {
        Add(Call("rect", *x, *y, *w, *h));
    };
    // Stored as start point and extent, so width and height are negative for a line running left
    // or up.
    g_table.DrawLine = [](const float* x0, const float* y0, const float* x1, const float* y1) {
        Add(Call("line", *x0, *y0, *x1 - *x0, *y1 - *y0));
    };
    g_table.DrawText = FakeDrawText;
    g_table.GetTextWidth = FakeTextWidth;
    g_table.GetTextHeight = FakeTextHeight;
    g_table.GetTextSize = FakeTextSize;
    g_table.GetFont = [](const char* name) -> vq_font_t* {
        FontLock lock;
        // Counted before the checks, so failed requests are included.
        g_recorder->font_requests++;
        if (g_recorder->font_fails || !name || strcmp(name, "core/console.mft") != 0) return nullptr;
        return &g_font;
    };
    g_table.SetTextAlign = [](const int32_t*) {};
    g_table.SetTextboxWidth = [](const float*) {};
    g_table.SetTextTransform = [](const float* sx, const float*, const float*) { g_scale = *sx; };
    g_table.GetViewportSize = [](int32_t* w, int32_t* h) {
        *w = g_recorder->viewport_width;
        *h = g_recorder->viewport_height;
    };
}

const char* FakeExtension(const char* name, const char* parameter) {
    g_recorder->extension_calls.push_back(name ? name : "");
    if (name && strcmp(name, "Clipboard_SetText") == 0) {
        g_recorder->clipboard_sets.push_back(parameter ? parameter : "");
        return "OK";
    }
    // The pointer is into the recorder's own string and holds only until clipboard_text is
    // changed.
    if (name && strcmp(name, "Clipboard_GetText") == 0) return g_recorder->clipboard_text.c_str();
    return nullptr;
}

}  // namespace

// Image blocks ask the bitmap table for their picture; here nothing is loaded (the link wraps
// VQ_Graphics_GetBitmap), they are only counted.
vq_bitmap_t* WrappedGetBitmap(const char*) __asm__("__wrap__Z21VQ_Graphics_GetBitmapPKc");
vq_bitmap_t* WrappedGetBitmap(const char*) {
    // The wrapper serves callers of the bitmap lookup even while no recorder is installed, hence
    // the check.
    if (g_recorder) g_recorder->image_blocks++;
    return nullptr;
}

void RecordingGraphics::Install() {
    // Saved on the first call only; a second Install would otherwise save the fakes as the state
    // to restore.
    if (!installed_) {
        previous_ = vq;
        if (vq) saved_ = *vq;
        installed_ = true;
    }
    g_recorder = this;
    memset(&g_font, 0, sizeof g_font);
    g_font.name = g_font_name;
    g_font.height = 16;
    g_font.line_height = 16;
    g_font.scale = 1;
    g_color[0] = g_color[1] = g_color[2] = g_color[3] = 1;
    g_scale = 1;
    FillTable();
    VQI_InitServiceTable(nullptr);
    // Set after VQI_InitServiceTable, so that the table's own setup cannot replace the fakes.
    vq->graphics = &g_table;
    vq->CallExtension = FakeExtension;
}

RecordingGraphics::~RecordingGraphics() {
    if (!installed_) return;
    // The contents go back before the pointer. The last check leaves a recorder installed later in
    // place.
    if (previous_) *previous_ = saved_;
    vq = previous_;
    if (g_recorder == this) g_recorder = nullptr;
}

std::vector<RecordedCall> RecordingGraphics::Texts() const {
    std::vector<RecordedCall> out;
    for (const RecordedCall& c : calls)
        if (c.op == "text") out.push_back(c);
    return out;
}

std::vector<RecordedCall> RecordingGraphics::TextsContaining(const std::string& part) const {
    std::vector<RecordedCall> out;
    for (const RecordedCall& c : calls)
        if (c.op == "text" && c.text.find(part) != std::string::npos) out.push_back(c);
    return out;
}

// The result points into calls, so it is valid only until the list is cleared or grows; null means
// no rectangle was drawn.
const RecordedCall* RecordingGraphics::FirstRect() const {
    for (const RecordedCall& c : calls)
        if (c.op == "rect") return &c;
    return nullptr;
}

RecordingGraphics* ActiveRecorder() { return g_recorder; }
vq_font_t* FakeConsoleFont() { return &g_font; }
