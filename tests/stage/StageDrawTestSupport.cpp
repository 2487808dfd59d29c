#include "StageDrawTestSupport.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {
RecordingGraphics* s_current = nullptr;

void Add(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void Add(const char* fmt, ...) {
    char text[256];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    s_current->calls.push_back(text);
}
}  // namespace

RecordingGraphics::RecordingGraphics() {
    s_current = this;
    bitmap.width = bitmap.pixel_width = 64;
    bitmap.height = bitmap.pixel_height = 32;
    vq_graphics_api_t& t = table_;
    t.ClearScreen = [](float r, float g, float b) { Add("ClearScreen %.2f %.2f %.2f", r, g, b); };
    t.CreateBitmap = [](const char* name, const vq_bitmap_desc_t* desc) -> vq_bitmap_t* {
        Add("CreateBitmap %s %dx%d", name, desc->width, desc->height);
        vq_bitmap_t* b = new vq_bitmap_t();
        b->width = b->pixel_width = desc->width;
        b->height = b->pixel_height = desc->height;
        s_current->created.push_back(b);
        return b;
    };
    t.ReleaseBitmap = [](vq_bitmap_t* b) { Add("ReleaseBitmap %dx%d", b->width, b->height); };
    t.GetMaximumTextureSize = []() -> uint32_t { return s_current->maximum_texture_size; };
    t.GetBitmap = [](const char* name) -> vq_bitmap_t* {
        Add("GetBitmap %s", name);
        return &s_current->bitmap;
    };
    t.GetBitmapWithCacheMode = [](const char* name, int32_t mode) -> vq_bitmap_t* {
        Add("GetBitmap %s", name);
        return &s_current->bitmap;
    };
    t.PushRenderTarget = [](vq_bitmap_t* b) { Add("PushRenderTarget %dx%d", b->width, b->height); };
    t.PopRenderTargets = [] { Add("PopRenderTargets"); };
    t.PushWorldTransform = [](const float* m) { Add("PushWorldTransform"); };
    t.PopWorldTransform = [] { Add("PopWorldTransform"); };
    t.PushProjectionTransform = [](const float* m) { Add("PushProjection"); };
    t.PopProjectionTransform = [] { Add("PopProjection"); };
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
    t.SetRenderStateBool = [](int32_t i, int v) {};
    t.SetRenderStateInt = [](int32_t i, int32_t v) {};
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
        memcpy(q.vertices, v, sizeof q.vertices);
        s_current->quads.push_back(q);
        Add("DrawBitmapQuad");
    };
    previous_ = vq;
    api_ = vq ? *vq : vq_api_t{};
    api_.graphics = &table_;
    vq = &api_;
}

RecordingGraphics::~RecordingGraphics() {
    vq = previous_;
    for (vq_bitmap_t* b : created) delete b;
    s_current = nullptr;
}

int RecordingGraphics::Count(const std::string& prefix) const {
    int n = 0;
    for (const std::string& c : calls) n += c.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
    return n;
}
