// Text costs: GetTextWidth and DrawText (null renderer) per glyph against a loop that only sums
// the same glyphs' advances from the direct table; and the packer's fill of DejaVu Sans glyph
// atlases at 12, 24 and 48 px against the bound of the glyphs' own area.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "FontRaster.h"
#include "core/CoreServices.h"
#include "core/EngineFlags.h"
#include "core/Threading.h"
#include "graphics/BitmapPacking.h"
#include "graphics/GraphicsService.h"
#include "graphics/GraphicsStartup.h"
#include "graphics/HighLevelRenderer.h"
#include "graphics/Text.h"
#include "renderer_vulkan/BuiltinShaderHook.h"
#include "renderer_vulkan/RendererImplementationNull.h"

namespace {

// Length of the text in bytes. The text is plain ASCII, so one byte is one glyph and the items per
// second are glyphs per second.
const int kGlyphs = 10000;

void Display(vq_graphics_display_t* display) {
    display->back_buffer_width = 1280;
    display->back_buffer_height = 720;
}

// A file that can't be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> ReadFile(const char* path) {
    std::vector<uint8_t> bytes;
    FILE* f = fopen(path, "rb");
    if (!f) return bytes;
    int c;
    while ((c = fgetc(f)) != EOF) bytes.push_back((uint8_t)c);
    fclose(f);
    return bytes;
}

struct TextFixture {
    RendererImplementationNull* renderer;
    vq_bitmap_t texture = {};
    vq_font_t font = {};
    std::string text;

    // The order matters: the main thread and the mutexes are set up first, and the renderer is
    // created and initialized before the graphics calls that take it.
    TextFixture() {
        VQI_InitMainThread();
        VQI_CreateEngineMutexes();
        VQI_SetConsoleEnabled(false);
        renderer = new RendererImplementationNull();
        vq_renderer_platform_t platform = {nullptr, 1};
        vq_display_parameters_t display = {1280, 720, 1};
        renderer->Init(nullptr, &platform, &display);
        VQG_SetDisplaySource(Display);
        VQG_SetRenderer(renderer);
        VQG_StartShaderTranslator(renderer, false);
        VQG_CreateBufferManager(renderer);
        VQG_RestoreGraphics(renderer);
        texture.width = texture.height = texture.texture_width = texture.texture_height = 16;
        // Nothing is written into the locked pixels; only the texture handle made from them is
        // used.
        vq_texture_lock_t lock = renderer->LockTexturePixels(&texture, 16, 16);
        texture.texture = renderer->CreateTextureFromPixels(&texture, 16, 16, lock.pixels, lock.pitch, false);
        std::vector<uint8_t> bytes = ReadFile(VQ_BENCH_DATA_BASE "/fonts/small.mft");
        VQG_ReadMft(&font, bytes.data(), bytes.size(), "fonts/small.mft");
        // The glyphs share the one 16 x 16 texture, so drawing has a texture to bind without a
        // real font atlas. The check covers a font left without a glyph table.
        if (font.glyphs)
            for (auto& entry : font.glyphs->map) entry.second.bitmap.texture = texture.texture;
        // The phrase has 44 characters, so 228 copies make 10,032, cut back to 10,000.
        const char* words = "The quick brown fox jumps over the lazy dog ";
        while (text.size() < (size_t)kGlyphs) text += words;
        text.resize(kGlyphs);
        VQG_ResetTextState();  // frame-start settings: no wrapping
    }
};

TextFixture& Get() {
    static TextFixture fixture;
    return fixture;
}

void BM_GetTextWidth(benchmark::State& state) {
    TextFixture& f = Get();
    // The text goes in as a "%s" argument, so the formatting of 10,000 characters is part of the
    // measured time, here and in BM_DrawText.
    for (auto _ : state) benchmark::DoNotOptimize(VQ_Graphics_GetTextWidth(&f.font, "%s", f.text.c_str()));
    state.SetItemsProcessed(state.iterations() * kGlyphs);
}
BENCHMARK(BM_GetTextWidth)->Unit(benchmark::kMicrosecond);

void BM_DrawText(benchmark::State& state) {
    TextFixture& f = Get();
    for (auto _ : state) {
        // Each pass is a whole frame. The batch is closed before EndFrame, so the work of ending
        // it is timed too.
        f.renderer->BeginFrame(0);
        VQG_BeginFrameDrawing();
        // Passed by address, so they are set again in each pass to start the text from the same
        // place.
        float x = 0, y = 0;
        benchmark::DoNotOptimize(VQ_Graphics_DrawText(&f.font, &x, &y, "%s", f.text.c_str()));
        VQG_CloseBatch();
        f.renderer->EndFrame();
    }
    state.SetItemsProcessed(state.iterations() * kGlyphs);
}
BENCHMARK(BM_DrawText)->Unit(benchmark::kMicrosecond);

// The floor: the glyphs' advances summed from the direct table.
void BM_SumAdvances(benchmark::State& state) {
    TextFixture& f = Get();
    for (auto _ : state) {
        int32_t sum = 0;
        // Unsigned, so that a byte above 127 could not become a negative index into the table.
        for (unsigned char c : f.text) {
            // A character without a glyph has a null entry and adds nothing.
            const vq_glyph_t* g = f.font.glyphs->direct[c];
            if (g) sum += g->advance;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kGlyphs);
}
BENCHMARK(BM_SumAdvances)->Unit(benchmark::kMicrosecond);

// The packer's fill: the glyphs' area over the chosen atlas area.
void BM_PackGlyphs(benchmark::State& state) {
    // Called only for its engine startup; the fixture's own font is not used here.
    Get();
    vq_raster_options_t options;
    options.face_path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    // The pixel size comes from the Arg values at the registration: 12, 24 or 48.
    options.size_px = (int32_t)state.range(0);
    vq_font_t font = {};
    std::string error;
    if (!VQT_RasterizeFont(options, &font, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::vector<vq_bitmap_t*> images;
    double area = 0;
    // Glyphs without pixels need no room in the atlas, so they count neither as images nor in the
    // area.
    for (auto& entry : font.glyphs->map)
        if (entry.second.bitmap.pixels) {
            // These pointers lead into the font's glyph map, so the map must stay unchanged until
            // the last pack is done.
            images.push_back(&entry.second.bitmap);
            area += (double)entry.second.bitmap.width * entry.second.bitmap.height;
        }
    // Kept outside the loop so that the counters can read the last atlas's size after its memory
    // is freed.
    int32_t w = 0, h = 0;
    for (auto _ : state) {
        vq_bitmap_t atlas;
        VQI_PackBitmaps(&atlas, images.data(), (int32_t)images.size(), 0, 0);
        w = atlas.width, h = atlas.height;
        // Each pack hands back an atlas with memory of its own, released here in every pass so
        // that it does not pile up.
        VQ_FreeMemory(atlas.pixels);
        free(atlas.name);
        free(atlas.source_path);
    }
    state.counters["atlas_side"] = w;
    // Glyphs covering 12,000 pixels in a 128 x 128 atlas give 12,000 / 16,384, about 0.73. The
    // cast keeps the product out of 32-bit integers.
    state.counters["fill"] = area / ((double)w * h);
    state.counters["glyphs"] = (double)images.size();
    // Comes last, as the entries of images point into this table.
    VQG_FreeGlyphTable(font.glyphs);
}
BENCHMARK(BM_PackGlyphs)->Arg(12)->Arg(24)->Arg(48)->Unit(benchmark::kMillisecond);

}  // namespace
