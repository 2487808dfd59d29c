/*
 * Swaps the global API pointer for a copy whose graphics table writes calls down as text and
 * answers queries from the recorder's own fields. The table holds plain function pointers, so its
 * lambdas capture nothing and reach the recorder through one static pointer, which allows a single
 * recorder at a time. The constructor installs the table, and the destructor puts the earlier API
 * back before freeing what is left. Created bitmaps and read-back pixels stay alive until then,
 * while vertex and index buffers can be freed earlier through the table.
 */
#include "StageDrawTestSupport.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

namespace {
// Set by the constructor and set to null by the destructor, not back to an earlier recorder, so
// recorders must not overlap. The table's functions may run only in between.
RecordingGraphics* s_current = nullptr;

// The attribute lets the compiler check the arguments of each Add against its format string.
void Add(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void Add(const char* fmt, ...) {
    // Longer lines are cut at 255 characters.
    char text[256];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    s_current->calls.push_back(text);
}

// The text is ignored: a test sets the width it wants through text_width, and the height is fixed
// at 10.
void RecordTextSize(vq_font_t*, float* w, float* h, const char*, ...) {
    *w = s_current->text_width;
    *h = 10.0f;
}

// The caller's text is formatted first and then passed on as an argument, so a percent sign in the
// result is not taken for a format again.
float RecordText(vq_font_t*, float* x, float* y, const char* fmt, ...) {
    char text[128];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    Add("DrawText %.1f %.1f %s", *x, *y, text);
    return 0.0f;
}
}  // namespace

RecordingGraphics::RecordingGraphics() {
    s_current = this;
    bitmap.width = bitmap.pixel_width = 64;
    bitmap.height = bitmap.pixel_height = 32;
    vq_graphics_api_t& t = table_;
    t.ClearScreen = [](float r, float g, float b) { Add("ClearScreen %.2f %.2f %.2f", r, g, b); };
    t.ClearScreenRGBA = [](float r, float g, float b, float a) { Add("ClearScreen %.2f %.2f %.2f %.2f", r, g, b, a); };
    t.CreateBitmap = [](const char* name, const vq_bitmap_desc_t* desc) -> vq_bitmap_t* {
        // Noted before create_works is looked at, so a refused creation still counts as a call.
        Add("CreateBitmap %s %dx%d", name, desc->width, desc->height);
        if (!s_current->create_works) return nullptr;
        vq_bitmap_t* b = new vq_bitmap_t();
        b->width = b->pixel_width = desc->width;
        b->height = b->pixel_height = desc->height;
        s_current->created.push_back(b);
        return b;
    };
    // The bitmap is not deleted here. It stays in the created list until the destructor, so a test
    // can release it and still compare pointers, and it is not deleted twice.
    t.ReleaseBitmap = [](vq_bitmap_t* b) { Add("ReleaseBitmap %dx%d", b->width, b->height); };
    t.GetMaximumTextureSize = []() -> uint32_t { return s_current->maximum_texture_size; };
    t.GetBitmap = [](const char* name) -> vq_bitmap_t* {
        Add("GetBitmap %s", name);
        // The same picture for any name. It is a member of the recorder and goes with it, so
        // nothing that outlives the recorder may keep this pointer.
        return &s_current->bitmap;
    };
    t.LoadBitmap = [](const char* name, int32_t mode) -> vq_bitmap_t* {
        Add("LoadBitmap %s %d", name, mode);
        return &s_current->bitmap;
    };
    t.GetBitmapWithCacheMode = [](const char* name, int32_t mode) -> vq_bitmap_t* {
        // Noted with the same text as GetBitmap, so a count does not depend on which of the two
        // was called.
        Add("GetBitmap %s", name);
        return &s_current->bitmap;
    };
    t.PushRenderTarget = [](vq_bitmap_t* b) { Add("PushRenderTarget %dx%d", b->width, b->height); };
    t.PopRenderTargets = [] { Add("PopRenderTargets"); };
    t.PushWorldTransform = [](const float* m) { Add("PushWorldTransform"); };
    t.PopWorldTransform = [] { Add("PopWorldTransform"); };
    t.PushProjectionTransform = [](const float* m) { Add("PushProjection"); };
    t.PopProjectionTransform = [] { Add("PopProjection"); };
    // Depth and alpha are kept as state without a line in calls, so code that saves and restores
    // them reads back what it set.
    t.SetDepth = [](const float* d) { s_current->depth = *d; };
    t.GetDepth = []() -> float { return s_current->depth; };
    t.SetAlpha = [](const float* a) { s_current->alpha = *a; };
    t.GetAlpha = []() -> float { return s_current->alpha; };
    t.SetBlend = [](int32_t mode) {
        s_current->blend = mode;
        Add("SetBlend %d", mode);
    };
    t.GetBlend = []() -> int32_t { return s_current->blend; };
    t.SetColor = [](const float* r, const float* g, const float* b) { Add("SetColor %.2f %.2f %.2f", *r, *g, *b); };
    t.SetTextAlign = [](const int32_t*) {};
    t.SetTextTransform = [](const float* sx, const float* sy, const float* r) { Add("SetTextTransform %.2f", *sx); };
    t.SetTextboxWidth = [](const float*) {};
    t.SetPixelFilter = [](int32_t) {};
    t.SetRenderStateBool = [](int32_t i, int v) {
        // An index outside the 8 slots is ignored here and reads back as 0 below.
        if (i >= 0 && i < 8) s_current->render_bool[i] = v;
    };
    t.GetRenderStateBool = [](int32_t i) -> int { return i >= 0 && i < 8 ? s_current->render_bool[i] : 0; };
    t.SetRenderStateInt = [](int32_t i, int32_t v) {};
    t.PushRenderTargetWithDepth = [](vq_bitmap_t* c, vq_bitmap_t* d) {
        Add("PushRenderTargetWithDepth %dx%d", c->width, c->height);
    };
    t.ClearColorAndDepth = [](float r, float g, float b, float a, float depth) { Add("ClearColorAndDepth"); };
    t.PushViewTransform = [](const float* m) { Add("PushView"); };
    t.PopViewTransform = [] { Add("PopView"); };
    t.DrawLineVertices = [](const vq_vertex_t* v) {
        Add("DrawLineVertices %.1f %.1f %.1f %.1f %.1f %.1f %08x", v[0].x, v[0].y, v[0].z, v[1].x, v[1].y, v[1].z,
            v[0].color);
    };
    t.DrawLine = [](const float* x0, const float* y0, const float* x1, const float* y1) { Add("DrawLine"); };
    t.DrawRect = [](const float* x, const float* y, const float* w, const float* h) {
        Add("DrawRect %.1f %.1f %.1f %.1f", *x, *y, *w, *h);
    };
    t.DrawBitmapRS = [](vq_bitmap_t* b, const float* x, const float* y, const float* a, const float* s) {
        Add("DrawBitmapRS %.1f %.1f %.3f %.3f", *x, *y, *a, *s);
    };
    t.DrawBitmapQuad = [](vq_bitmap_t* b, const vq_vertex_t* v) {
        RecordedQuad q;
        q.bitmap = b;
        // The vertices are copied because the caller's array need not outlive the call. The text
        // line carries no numbers, so geometry is read from quads.
        memcpy(q.vertices, v, sizeof q.vertices);
        s_current->quads.push_back(q);
        Add("DrawBitmapQuad");
    };
    // Buffers live in memory; a vertex buffer is always mapped while locked.
    t.CreateVertexBuffer = [](uint32_t format, const void* data, uint32_t count, uint32_t) -> vq_vertex_buffer_t* {
        Add("CreateVertexBuffer %u %u", format, count);
        vq_vertex_buffer_t* b = new vq_vertex_buffer_t();
        b->count = count;
        b->format = format;
        // As long as the format's vertices (at least the simple 24-byte one).
        uint32_t stride = VQG_VertexStride(format) > 24 ? VQG_VertexStride(format) : 24;
        // The extra byte keeps the allocation from being empty when count is 0.
        b->buffer = reinterpret_cast<vq_renderer_buffer_t*>(new uint8_t[(size_t)count * stride + 1]);
        s_current->vertex_buffers.insert(b);
        ++s_current->live_buffers;
        return b;
    };
    t.FreeVertexBuffer = [](vq_vertex_buffer_t* b) {
        Add("FreeVertexBuffer");
        // A pointer this recorder does not hold, such as one already freed, is noted but neither
        // deleted nor subtracted from live_buffers.
        if (!s_current->vertex_buffers.erase(b)) return;
        delete[] reinterpret_cast<uint8_t*>(b->buffer);
        delete b;
        --s_current->live_buffers;
    };
    t.LockVertexBuffer = [](vq_vertex_buffer_t* b) -> int {
        b->mapped = b->buffer;
        return 1;
    };
    t.UnlockVertexBuffer = [](vq_vertex_buffer_t* b) {
        Add("FillVertexBuffer %u", b->count);
        // A snapshot taken at unlock, so the vertices can still be read after the buffer is filled
        // again or freed.
        s_current->last_vertices.assign(reinterpret_cast<vq_vertex_t*>(b->mapped),
                                        reinterpret_cast<vq_vertex_t*>(b->mapped) + b->count);
        b->mapped = nullptr;
    };
    // Only the count is kept; the indices themselves are not stored, and no line is added to
    // calls.
    t.CreateIndexBuffer = [](const void* data, uint32_t count, uint32_t) -> vq_index_buffer_t* {
        vq_index_buffer_t* b = new vq_index_buffer_t();
        b->count = count;
        s_current->index_buffers.insert(b);
        ++s_current->live_buffers;
        return b;
    };
    t.FreeIndexBuffer = [](vq_index_buffer_t* b) {
        if (!s_current->index_buffers.erase(b)) return;
        delete b;
        --s_current->live_buffers;
    };
    t.SetTexture = [](int32_t stage, vq_bitmap_t* b) { Add("SetTexture %d", stage); };
    t.SetShader = [](vq_shader_t*) {};
    t.DrawVertexBuffer = [](vq_vertex_buffer_t* v, vq_index_buffer_t* i) {
        Add("DrawVertexBuffer %u %u", v ? v->count : 0, i ? i->count : 0);
    };
    t.GetColor = []() -> vq_color_t { return vq_color_t{1, 1, 1, 1}; };
    t.GetTextSize = RecordTextSize;
    t.DrawText = RecordText;
    // Read-back: the red clear everywhere but one white pixel and one red-fringed grey pixel.
    t.CopyBitmapRenderTargetDataToPixels = [](vq_bitmap_t* b) -> int {
        if (!s_current->read_back_works) return 0;
        size_t n = (size_t)b->pixel_width * b->pixel_height;
        b->pixels = new uint8_t[n * 4];
        // The recorder owns these pixels. A second read-back allocates again, and the earlier
        // block stays listed until the destructor frees it.
        s_current->pixel_buffers.push_back(b->pixels);
        for (size_t i = 0; i < n; ++i) {
            uint8_t* p = b->pixels + i * 4;
            p[0] = 255, p[1] = 0, p[2] = 0, p[3] = 255;
        }
        uint8_t* white = b->pixels;
        // Three channels are enough, as the fill above already set alpha to 255. The second pixel
        // is written at byte 4, so the bitmap needs at least two pixels.
        white[0] = white[1] = white[2] = 255;
        uint8_t* fringe = b->pixels + 4;
        fringe[0] = 200, fringe[1] = 90, fringe[2] = 90;
        return 1;
    };
    t.SaveBitmap = [](vq_bitmap_t* b, const char* path, int32_t quality) -> int {
        Add("SaveBitmap %s %d", path, quality);
        s_current->saved.assign(b->pixels, b->pixels + (size_t)b->pixel_width * b->pixel_height * 4);
        return 1;
    };
    // The earlier API is copied and only its graphics table replaced, so its other entries stay as
    // they were. With no earlier API, the copy starts out zeroed.
    previous_ = vq;
    api_ = vq ? *vq : vq_api_t{};
    api_.graphics = &table_;
    vq = &api_;
}

RecordingGraphics::~RecordingGraphics() {
    // The earlier API returns first, so calls through vq no longer reach this table while its
    // objects are deleted.
    vq = previous_;
    // Buffers still held (by instances freed after the table is gone) go with the table.
    for (vq_vertex_buffer_t* b : vertex_buffers) {
        delete[] reinterpret_cast<uint8_t*>(b->buffer);
        delete b;
    }
    for (vq_index_buffer_t* b : index_buffers) delete b;
    for (vq_bitmap_t* b : created) delete b;
    for (uint8_t* p : pixel_buffers) delete[] p;
    s_current = nullptr;
}

void RecordingGraphics::AnswerLastingPictures() {
    // The map is allocated once and deliberately not freed, so the pictures outlive any recorder
    // and stay valid for caches until the process ends. Being static, it can also be used by
    // lambdas that capture nothing, as the table needs.
    static auto* pictures = new std::map<std::string, std::unique_ptr<vq_bitmap_t>>();
    static auto lasting = [](const char* name) -> vq_bitmap_t* {
        // One picture per name, made on first request; a null name shares the entry of the empty
        // name.
        std::unique_ptr<vq_bitmap_t>& picture = (*pictures)[name ? name : ""];
        if (!picture) {
            picture.reset(new vq_bitmap_t());
            picture->width = picture->pixel_width = 64;
            picture->height = picture->pixel_height = 32;
        }
        return picture.get();
    };
    table_.GetBitmap = [](const char* name) {
        Add("GetBitmap %s", name);
        return lasting(name);
    };
    table_.GetBitmapWithCacheMode = [](const char* name, int32_t) {
        Add("GetBitmap %s", name);
        return lasting(name);
    };
    table_.LoadBitmap = [](const char* name, int32_t mode) {
        Add("LoadBitmap %s %d", name, mode);
        return lasting(name);
    };
}

int RecordingGraphics::Count(const std::string& prefix) const {
    int n = 0;
    // A prefix also matches longer call names: "PushRenderTarget" counts PushRenderTargetWithDepth
    // too. Adding an argument, as in "PushRenderTarget 300x180", narrows it.
    for (const std::string& c : calls) n += c.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
    return n;
}
