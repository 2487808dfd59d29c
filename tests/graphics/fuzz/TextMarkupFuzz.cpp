// Bytes as text (UTF-8 and markup) and text settings, through measuring, FontSupportsText and
// drawing on the recording renderer.
#include <stdint.h>
#include <string.h>

#include <string>

#include "RecordingRenderer.h"
#include "core/CoreServices.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "graphics/GraphicsBuffers.h"
#include "graphics/GraphicsService.h"
#include "graphics/GraphicsStartup.h"
#include "graphics/HighLevelRenderer.h"
#include "graphics/Text.h"
#include "renderer_vulkan/BuiltinShaderHook.h"

namespace {

// Null until the first input, which makes it the mark that Start has run. The font and texture
// below are kept for all later inputs too.
vqtest::RecordingRenderer* g_renderer = nullptr;
vq_font_t g_font;
vq_bitmap_t g_texture;

void Display(vq_graphics_display_t* display) {
    display->back_buffer_width = 640;
    display->back_buffer_height = 480;
}

// Runs once and leaves a frame open, so the inputs can draw without building the renderer, font
// and texture again.
void Start() {
    VQI_InitMainThread();
    VQI_CreateEngineMutexes();
    VQI_SetConsoleEnabled(false);
    vqtest::RecordingCaps caps;
    caps.width = 640;
    caps.height = 480;
    caps.default_shader = [] { return VQR_CreateBuiltinDefaultShader(64, 32); };
    caps.distance_field_shader = [] { return VQR_CreateBuiltinDistanceFieldShader(64, 32); };
    g_renderer = new vqtest::RecordingRenderer(caps);
    VQG_SetDisplaySource(Display);
    VQG_SetRenderer(g_renderer);
    VQG_StartShaderTranslator(g_renderer, false);
    VQG_CreateBufferManager(g_renderer);
    VQG_RestoreGraphics(g_renderer);
    g_texture.width = g_texture.pixel_width = g_texture.texture_width = 8;
    g_texture.height = g_texture.pixel_height = g_texture.texture_height = 8;
    g_texture.format = VQ_TEXTURE_FORMAT_RGBA8;
    g_texture.mip_levels = 1;
    vq_texture_lock_t lock = g_renderer->LockTexturePixels(&g_texture, 8, 8);
    g_texture.texture = g_renderer->CreateTextureFromPixels(&g_texture, 8, 8, lock.pixels, lock.pitch, false);
    g_font.height = g_font.line_height = 16;
    g_font.scale = 1;
    g_font.utf8 = 1;
    g_font.glyphs = VQG_CreateGlyphTable();
    // The kerning table has 4 times 4 entries of one byte, all zero, which is the 16 bytes
    // allocated below.
    g_font.glyphs->kerning_size = 4;
    g_font.glyphs->kerning = (int8_t*)calloc(16, 1);
    // Space, hyphen, a, b, vertical bar, two CJK characters and the no-break space (160). Text
    // with other characters exercises the handling of glyphs the font lacks.
    uint32_t codes[] = {32, 45, 97, 98, 124, 0x4E00, 0x3001, 160};
    for (uint32_t i = 0; i < sizeof codes / sizeof codes[0]; i++) {
        vq_glyph_t* g = VQG_AddGlyph(g_font.glyphs, codes[i], nullptr);
        g->advance = (int16_t)(6 + i);
        // The first four codes get kerning indices 1 to 4 and the rest get 0.
        g->kerning_index = (uint16_t)(i < 4 ? i + 1 : 0);
        uint8_t* pixels = (uint8_t*)VQ_AllocateMemory(4 * 4 * 4);
        // 64 bytes are 4 by 4 pixels of 4 bytes, so the whole glyph is opaque white.
        memset(pixels, 255, 64);
        VQG_InitGlyphBitmap(g, 4, 4, pixels);
        g->bitmap.texture = g_texture.texture;
    }
    g_renderer->BeginFrame(0);
    VQG_BeginFrameDrawing();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!g_renderer) Start();
    if (size < 6) return 0;
    // The text state outlives a call, so it is reset first; otherwise settings of an earlier input
    // would shape this one and a failure could not be repeated from its input alone.
    vq_text_state_t* s = VQG_TextState();
    *s = vq_text_state_t();
    // Bytes 0 to 15 turn wrapping off and the others give a box 16 to 255 wide.
    s->textbox_width = data[0] < 16 ? VQ_TEXTBOX_NO_WRAP : (float)data[0];
    s->text_align = data[1] & 15;
    s->justify = data[2] & 1;
    s->shrink_to_fit = (data[2] >> 1) & 1;
    s->ignore_markup = (data[2] >> 2) & 1;
    // The byte is read as signed, so spacing runs from -8 to 7.9375; 0xF0 is -16 and gives -1.
    s->character_spacing = (float)((int8_t)data[3]) / 16;
    s->text_rotation = (float)data[4] / 40;
    g_font.flags = (data[5] & 1) ? VQ_FONT_FLAG_DISTANCE_FIELD : 0;
    g_font.spread = 4;
    g_font.smoothing = 0.25f;
    // The copy adds the closing zero that the input lacks. Passing it through "%s" keeps percent
    // signs in the input from being read as formats, and the text ends at its first zero byte.
    std::string text((const char*)data + 6, size - 6);
    float w, h;
    VQ_Graphics_GetTextSize(&g_font, &w, &h, "%s", text.c_str());
    VQ_Graphics_FontSupportsText(&g_font, text.c_str());
    float x = 10, y = 10;
    VQ_Graphics_DrawText(&g_font, &x, &y, "%s", text.c_str());
    VQG_CloseBatch();
    // Dropping the recorded calls after each input keeps them from piling up over a long run.
    g_renderer->ClearCalls();
    VQG_BeginFrameDrawing();
    return 0;
}
