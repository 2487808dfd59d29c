#include "core/runtime/DeveloperOverlays.h"

#include <math.h>
#include <stdarg.h>
#include <stdio.h>

#include <mutex>

#include "audio/SoundSystem.h"
#include "audio/vq_sound.h"
#include "core/Console.h"
#include "core/CoreServices.h"
#include "core/EngineFlags.h"
#include "core/InputState.h"
#include "core/OverlayDrawing.h"
#include "core/ProgramDescription.h"
#include "core/ResourceTables.h"
#include "core/Threading.h"
#include "core/nArray.h"
#include "core/runtime/EngineState.h"
#include "filesystem/FileSystemService.h"
#include "graphics/Shaders.h"
#include "renderer_vulkan/RendererImplementation.h"

namespace {

const char kConsoleFont[] = "core/console.mft";
const int32_t kFrameRingSize = 2048;  // 2068 - 20, the widest graph
const int32_t kMiB = 1 << 20;

float g_frame_ring[kFrameRingSize];
int32_t g_frame_write;

struct FpsMeter {
    float time = 0;
    int32_t frames = 0;
    float rate = 0;
    float mean_ms = 0;
};
FpsMeter g_fps;
bool g_program_draws_fps;

enum { SERIES_TOTAL, SERIES_GPU, SERIES_SYSTEM, SERIES_SOUND, SERIES_VERTEX, SERIES_COUNT };
const int kSeriesKey[SERIES_COUNT] = {2000, 2002, 2001, 2004, 2005};

struct MemoryUsageHistory {
    MemoryUsageHistory() {
        for (auto& s : series) s.SetShrink(true);
        baseline.SetShrink(true);
    }
    nArray<int> series[SERIES_COUNT];
    nArray<int> baseline;  // zeros under the series
    int32_t peak[SERIES_COUNT] = {0};
    vq_font_t* font = nullptr;
    bool font_chosen = false;
    int32_t range = 32 * kMiB;
    float sample_distance = 2;
    float grid_distance = 10;
    float origin_x = 50, origin_y = 50;
    float width = 1, height = 1;
    int32_t grid_step = 10 * kMiB;
    int32_t calls = 0;
};
MemoryUsageHistory* g_memory;

const char* CallExtension(const char* name, const char* parameter) {
    return vq && vq->CallExtension ? vq->CallExtension(name, parameter) : nullptr;
}

// "core/console.mft" when the file exists, else the program's default font.
vq_font_t* OverlayFont() {
    const vq_graphics_api_t* g = VQI_OverlayGraphics();
    const vq_filesystem_api_t* fs = vq ? vq->filesystem : nullptr;
    if (g && g->GetFont && fs && fs->FileExists && fs->FileExists(kConsoleFont)) {
        vq_font_t* font = g->GetFont(kConsoleFont);
        if (font) return font;
    }
    return VQI_GetDefaultFont();
}

// Looked up once per run: the font a list of the overlays keeps.
vq_font_t* KeptFont(vq_font_t** kept, bool* chosen) {
    if (!*chosen || !*kept) {
        *kept = OverlayFont();
        *chosen = *kept != nullptr;
    }
    return *kept;
}

vq_font_t* g_panel_font;
bool g_panel_font_chosen;

float LineHeight(vq_font_t* font) {
    float h = VQI_OverlayTextHeight(font, "A");
    return h > 0 ? h : 16.0f;
}

int32_t ProgramWidth() {
    vq_program_t* program = VQI_GetCurrentProgram();
    return program ? program->width : VQI_GetEngineState()->display_width;
}

int32_t ProgramHeight() {
    vq_program_t* program = VQI_GetCurrentProgram();
    return program ? program->height : VQI_GetEngineState()->display_height;
}

void TextF(vq_font_t* font, float x, float y, const char* fmt, ...) __attribute__((format(printf, 4, 5)));
void TextF(vq_font_t* font, float x, float y, const char* fmt, ...) {
    char text[512];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    VQI_OverlayText(font, x, y, text);
}

void UpdateMeter(float step) {
    if (!(step > 0) || !isfinite(step)) return;
    g_fps.time += step;
    g_fps.frames++;
    if (g_fps.time >= 1.0f) {
        g_fps.rate = (float)g_fps.frames / g_fps.time;
        g_fps.mean_ms = g_fps.time * 1000.0f / (float)g_fps.frames;
        g_fps.time = 0;
        g_fps.frames = 0;
    }
}

void DrawFps() {
    vq_font_t* font = OverlayFont();
    if (!font) return;
    char text[32];
    snprintf(text, sizeof text, "%.0f fps", g_fps.rate);
    float w = 0, h = 0;
    const vq_graphics_api_t* g = VQI_OverlayGraphics();
    if (g->GetTextSize) g->GetTextSize(font, &w, &h, "%s", text);
    VQI_OverlayColor(0, 0, 0);
    VQI_OverlayAlpha(0.8f);
    VQI_OverlayRect(1, 1, w + 2, h + 2);
    VQI_OverlayColor(1, 1, 1);
    VQI_OverlayAlpha(1);
    VQI_OverlayText(font, 2, 2, text);
}

void SampleMemory(MemoryUsageHistory* m) {
    if (++m->calls % 30 != 0) return;
    CallExtension("RefreshMemUsageEstimates", nullptr);
    int value[SERIES_COUNT];
    for (int i = 0; i < SERIES_COUNT; ++i) value[i] = (int)VQ_GetKeyState(kSeriesKey[i]);
    nArray<int>& total = m->series[SERIES_TOTAL];
    int n = total.Count();
    if (n > 3 && total[n - 1] == value[0] && total[n - 2] == value[0] && total[n - 3] == value[0] &&
        total[n - 4] == value[0])
        return;
    for (int i = 0; i < SERIES_COUNT; ++i) {
        m->series[i].Add(value[i]);
        if (value[i] > m->peak[i]) m->peak[i] = value[i];
    }
    m->baseline.Add(0);
    int32_t width = VQI_MemoryGraphWidth(ProgramWidth());
    while (VQI_MemoryGraphMustDropSample(width, total.Count(), m->sample_distance)) {
        for (auto& s : m->series) s.RemoveAt(0);
        m->baseline.RemoveAt(0);
    }
}

void DrawGraphAxis(MemoryUsageHistory* m, int32_t lines) {
    VQI_OverlayBlend(1);
    VQI_OverlayColor(0, 0, 0);
    VQI_OverlayAlpha(0.6f);
    VQI_OverlayRect(m->origin_x, m->origin_y, m->width, m->height);
    VQI_OverlayAlpha(1);
    VQI_OverlayColor(0.9f, 0.9f, 0.9f);
    const float bottom = m->origin_y + m->height;
    for (int i = -1; i <= 2; ++i) VQI_OverlayLine(m->origin_x, bottom + (float)i, m->origin_x + m->width, bottom + i);
    VQI_OverlayTextAlign(4);
    for (int32_t i = 1; i <= lines; ++i) {
        float y = bottom - (float)i * m->grid_distance;
        VQI_OverlayColor(0.4f, 0.4f, 0.4f);
        VQI_OverlayLine(m->origin_x, y, m->origin_x + m->width, y);
        VQI_OverlayColor(0.7f, 0.7f, 0.7f);
        TextF(m->font, m->origin_x + 5, y, "%d MB", (int)((int64_t)i * m->grid_step / kMiB));
    }
    VQI_OverlayTextAlign(0);
}

void DrawGraphSeries(MemoryUsageHistory* m, const nArray<int>& s, float r, float g, float b) {
    int count = s.Count();
    if (count < 2) return;
    float dx = VQI_MemoryGraphSampleSpacing((int32_t)m->width, count, m->sample_distance);
    float scale = m->grid_distance / (float)m->grid_step;
    float bottom = m->origin_y + m->height;
    VQI_OverlayColor(r, g, b);
    VQI_OverlayAlpha(1);
    for (int i = 1; i < count; ++i) {
        VQI_OverlayLine(m->origin_x + (float)(i - 1) * dx, bottom - (float)s[i - 1] * scale,
                        m->origin_x + (float)i * dx, bottom - (float)s[i] * scale);
    }
}

void DrawMemoryGraph(MemoryUsageHistory* m) {
    if (!m->font_chosen) {
        m->font = OverlayFont();
        m->font_chosen = m->font != nullptr;
    }
    m->origin_x = 50;
    m->origin_y = 50;
    m->width = (float)VQI_MemoryGraphWidth(ProgramWidth());
    int32_t height = ProgramHeight() - 100;
    m->height = (float)(height > 0 ? height : 1);
    const nArray<int>& total = m->series[SERIES_TOTAL];
    for (int i = 0; i < total.Count(); ++i) {
        if (total[i] > m->range && m->range <= INT32_MAX - 2 * m->grid_step) m->range += 2 * m->grid_step;
    }
    int32_t lines = m->range / m->grid_step;
    if (lines < 1) lines = 1;
    m->grid_distance = m->height / (float)lines;
    if (m->grid_distance < 3) m->grid_distance = 2;
    DrawGraphAxis(m, lines);
    DrawGraphSeries(m, m->series[SERIES_SOUND], 0.3f, 0.9f, 0.3f);
    DrawGraphSeries(m, m->series[SERIES_GPU], 0.9f, 0.3f, 0.3f);
    DrawGraphSeries(m, m->series[SERIES_SYSTEM], 0.3f, 0.3f, 0.9f);
    DrawGraphSeries(m, m->series[SERIES_VERTEX], 0.9f, 0.9f, 0.3f);

    float lh = LineHeight(m->font) + 3;
    float x = m->origin_x + 0.6f * m->width - 5, y = m->origin_y + 0.4f * m->height - 5;
    VQI_OverlayColor(0, 0, 0);
    VQI_OverlayAlpha(0.5f);
    VQI_OverlayRect(x, y, 300, lh * 5 + 5);
    VQI_OverlayAlpha(1);
    auto last = [m](int i) { return m->series[i].Count() ? (float)m->series[i].Last() / kMiB : 0.0f; };
    auto peak = [m](int i) { return (float)m->peak[i] / kMiB; };
    struct Row {
        const char* label;
        int series;
        float r, g, b;
    } rows[] = {{"System mem", SERIES_SYSTEM, 0.3f, 0.3f, 0.9f},
                {"GPU", SERIES_GPU, 0.9f, 0.3f, 0.3f},
                {"Sound", SERIES_SOUND, 0.3f, 0.9f, 0.3f},
                {"Vertex data", SERIES_VERTEX, 0.9f, 0.9f, 0.3f}};
    float ty = y + 5;
    for (const Row& row : rows) {
        VQI_OverlayColor(row.r, row.g, row.b);
        TextF(m->font, x + 5, ty, "%s %.1f MB (peak %.1f MB)", row.label, last(row.series), peak(row.series));
        ty += lh;
    }
    VQI_OverlayColor(1, 1, 1);
    TextF(m->font, x + 5, ty + lh, "Total %.1f MB (peak %.1f MB)", last(SERIES_TOTAL), peak(SERIES_TOTAL));
}

void DrawFrameTimeGraph(float step, int32_t screenWidth) {
    VQI_RecordFrameTime(step, screenWidth);
    int32_t n = VQI_FrameTimeGraphWidth(screenWidth);
    VQI_OverlayColor(0, 0, 0);
    VQI_OverlayAlpha(0.8f);
    VQI_OverlayRect(10, 10, (float)n, 100);
    VQI_OverlayColor(1, 1, 1);
    VQI_OverlayAlpha(1);
    vq_font_t* font = KeptFont(&g_panel_font, &g_panel_font_chosen);
    if (font) TextF(font, 10, 10, "High: %dms", 100);
    float y33 = 10 + 100 * 0.6666666f;
    VQI_OverlayLine(10, y33, 10 + (float)n, y33);
    for (int32_t i = 1; i < n; i++) {
        int32_t a = (g_frame_write + i - 1) % n, b = (g_frame_write + i) % n;
        VQI_OverlayLine(10 + (float)(i - 1), 110 - 1000 * g_frame_ring[a], 10 + (float)i, 110 - 1000 * g_frame_ring[b]);
    }
}

struct Column {
    vq_font_t* font;
    float x, y, lh;
    void Title(const char* text) {
        VQI_OverlayTextScale(1);
        VQI_OverlayText(font, x, y, text);
        y += lh;
        VQI_OverlayTextScale(0.7f);
    }
    void Line(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
        char text[512];
        va_list args;
        va_start(args, fmt);
        vsnprintf(text, sizeof text, fmt, args);
        va_end(args);
        VQI_OverlayText(font, x, y, text);
        y += lh * 0.7f;
    }
};

void CountView(const void*, int32_t count, void* user) { *(int32_t*)user += count; }

void ResourceCounts(int32_t* bitmaps, int32_t* sounds, int32_t* fonts) {
    const vq_graphics_tables_t* gt = VQI_GetGraphicsTables();
    const vq_sound_tables_t* st = VQI_GetSoundTables();
    *bitmaps = *sounds = *fonts = 0;
    if (gt->ForEachBitmap) {
        EngineMutexScope lock(VQ_MUTEX_GET_BITMAP);
        gt->ForEachBitmap((vq_bitmap_visit_fn)CountView, bitmaps);
    }
    if (gt->ForEachFont) {
        EngineMutexScope lock(VQ_MUTEX_GET_FONT);
        gt->ForEachFont((vq_font_visit_fn)CountView, fonts);
    }
    if (st->ForEachSound) st->ForEachSound((vq_sound_visit_fn)CountView, sounds);
}

void DrawInformationPanel() {
    vq_font_t* font = KeptFont(&g_panel_font, &g_panel_font_chosen);
    const vq_engine_state_t* st = VQI_GetEngineState();
    VQI_OverlayColor(0, 0, 0);
    VQI_OverlayAlpha(0.8f);
    VQI_OverlayRect(0, 0, (float)st->display_width, 210);
    VQI_OverlayColor(1, 1, 1);
    VQI_OverlayAlpha(1);
    if (!font) return;
    const float lh = LineHeight(font);
    vq_program_t* program = VQI_GetCurrentProgram();

    Column c{font, 5, 5, lh};
    c.Title("Device Info:");
    c.Line("Screen: %dx%d", st->display_width, st->display_height);
    c.Line("Desktop: %dx%d", st->desktop_width, st->desktop_height);
    c.Line("%s", st->orientation.rotated_output ? "Fixed resolution" : "Free resolution");
    c.Line("Orientation: %s", VQI_OrientationName(st->orientation.device_buffer));

    c = Column{font, 205, 5, lh};
    c.Title("Boot Settings:");
    c.Line("Screen: %dx%d (%s)", st->default_width, st->default_height,
           VQ_IsDeveloperModeEnabled() ? "window" : "fullscreen");
    if (st->autoscale.enabled) {
        c.Line("Autoscaling");
        c.Line("Scale X %.3f", st->autoscale.scale_x);
        c.Line("Scale Y %.3f", st->autoscale.scale_y);
        c.Line("Offset X %.3f", st->autoscale.offset_x);
        c.Line("Offset Y %.3f", st->autoscale.offset_y);
    } else {
        c.Line("Not autoscaling");
    }
    if (st->autoscale.zoom != 1.0f) {
        c.Line("%s", "");
        c.Line("Overlay Zoom");
        c.Line("Zoom %.3f", st->autoscale.zoom);
        c.Line("Offset X %.3f", (float)st->autoscale.zoom_offset_x);
        c.Line("Offset Y %.3f", (float)st->autoscale.zoom_offset_y);
    }

    c = Column{font, 405, 5, lh};
    c.Title("Program:");
    if (program) {
        c.Line("Current size %dx%d", program->width, program->height);
        c.Line("Ref size %dx%d", program->reference_width, program->reference_height);
        c.Line("Validated size %dx%d", st->last_applied.width, st->last_applied.height);
        c.Line("Title: %s", program->title);
        c.Line("User dir name: %s", program->user_dir_name);
        c.Line("Version: %s", program->version);
    }

    c = Column{font, 605, 5, lh};
    c.Title("System:");
    c.Line("Native platform: %s", VQI_GetPlatformName(VQI_GetDeviceInfo()->platform_kind));
    c.Line("Mouse %d, %d", (int)VQI_PeekKeyState(503), (int)VQI_PeekKeyState(504));

    int32_t bitmaps, sounds, fonts;
    ResourceCounts(&bitmaps, &sounds, &fonts);
    c = Column{font, 805, 5, lh};
    c.Title("Resources:");
    c.Line("Bitmaps: %d / %d", bitmaps, 5120);
    c.Line("Sounds: %d / %d", sounds, 2048);
    c.Line("Fonts: %d / %d", fonts, 32);
    c.Line("Shaders: %d / %d", VQG_CountShaders(), 256);
    VQI_OverlayTextScale(1);
}

void AdvanceConsole(VQConsole* console, float step) {
    if (!console->enabled) return;
    if (!isfinite(step)) step = 0;
    const bool showing = console->overlay_open || console->overlay_feature;
    float amount = console->open_amount + (showing ? 4 : -4) * step;
    console->open_amount = amount < 0 ? 0 : (amount > 1 ? 1 : amount);
    console->blink_timer += step;
    while (console->blink_timer > 1) console->blink_timer -= 1;
    if (console->blink_timer < 0) console->blink_timer = 0;
    console->Draw();
}

void DrawBuildInfo() {
    vq_font_t* font = nullptr;
    const vq_graphics_api_t* g = VQI_OverlayGraphics();
    if (g->GetFont) font = g->GetFont(kConsoleFont);
    RendererImplementation* renderer = VQI_GetEngineState()->renderer;
    VQI_OverlayColor(1, 1, 1);
    VQI_OverlayAlpha(0.5f);
    VQI_OverlayTextAlign(8);
    VQI_OverlayTextScale(0.5f);
    if (font) TextF(font, (float)ProgramWidth() / 2, 2, "%s%s", renderer ? renderer->GetName() : "", "");
    VQI_OverlayTextScale(1);
    VQI_OverlayTextAlign(0);
    VQI_OverlayAlpha(1);
}

}  // namespace

int32_t VQI_FrameTimeGraphWidth(int32_t screenWidth) {
    int32_t n = (screenWidth < 2068 ? screenWidth : 2068) - 20;
    // A window narrower than the margins still has a one-sample graph, never a zero modulus.
    return n > 0 ? n : 1;
}

int32_t VQI_RecordFrameTime(float step, int32_t screenWidth) {
    int32_t n = VQI_FrameTimeGraphWidth(screenWidth);
    if (g_frame_write >= n || g_frame_write < 0) g_frame_write = 0;
    int32_t used = g_frame_write;
    g_frame_ring[used] = step;
    g_frame_write = (used + 1) % n;
    return used;
}

float VQI_GetRecordedFrameTime(int32_t index) {
    return index >= 0 && index < kFrameRingSize ? g_frame_ring[index] : 0.0f;
}

int32_t VQI_MemoryGraphWidth(int32_t programWidth) {
    int32_t width = programWidth - 100;
    return width > 0 ? width : 1;
}

float VQI_MemoryGraphSampleSpacing(int32_t graphWidth, int32_t sampleCount, float sampleDistance) {
    if (graphWidth < 1) graphWidth = 1;
    if (sampleCount < 1) return sampleDistance;
    float fit = (float)graphWidth / (float)sampleCount;
    return fit < sampleDistance ? fit : sampleDistance;
}

bool VQI_MemoryGraphMustDropSample(int32_t graphWidth, int32_t sampleCount, float sampleDistance) {
    if (graphWidth < 1) graphWidth = 1;
    // Keep at least two samples so the series can still be drawn as a line.
    return sampleCount > 2 && (float)sampleCount * sampleDistance > 0.75f * (float)graphWidth;
}

float VQI_GetFramesPerSecond(void) { return g_fps.rate; }

int32_t VQI_GetMemoryGraphRange(void) { return g_memory ? g_memory->range : 32 * kMiB; }

int32_t VQI_GetMemoryHistorySampleCount(void) { return g_memory ? g_memory->series[SERIES_TOTAL].Count() : 0; }

void VQ_SetProgramDrawsFps(int on) { g_program_draws_fps = on != 0; }

void VQI_DrawDeveloperOverlays(float step) {
    const vq_engine_state_t* state = VQI_GetEngineState();
    UpdateMeter(step);
    if (!VQI_OverlayGraphics()) return;
    if (state->show_fps && !g_program_draws_fps) DrawFps();
    if (VQ_IsDeveloperModeEnabled()) {
        if (!g_memory) g_memory = new MemoryUsageHistory();
        SampleMemory(g_memory);
        if (VQ_GetKeyState(112) && !g_program_draws_fps) {
            vq_font_t* font = OverlayFont();
            if (font) TextF(font, 100, 50, "%.0f", g_fps.rate);
        }
        if (VQ_GetKeyState(113)) DrawMemoryGraph(g_memory);
        if (VQ_GetKeyState(114)) DrawFrameTimeGraph(step, state->display_width);
        if (VQ_GetKeyState(115) & 1) CallExtension("ListResourceUsage", nullptr);
        if (VQ_GetKeyState(116) & 1) CallExtension("Cache", "ReloadResources");
        if (VQ_GetKeyState(117) || VQ_HasFeature("SHOW_INFO")) DrawInformationPanel();
        VQ_GetKeyState(119);
    }
    AdvanceConsole(VQI_GetConsole(), step);
    if (state->show_build_info) DrawBuildInfo();
}

void VQI_DrawSoundChannels(void) {
    static vq_font_t* font;
    static bool chosen;
    vq_font_t* f = KeptFont(&font, &chosen);
    if (!f || !VQI_OverlayGraphics()) return;
    SoundSystem* sound = VQI_GetSoundSystem();
    std::lock_guard<std::mutex> guard(sound->GetLock());
    const std::vector<SoundChannel>& channels = sound->GetChannels();
    size_t busy = 0;
    for (const SoundChannel& channel : channels) busy += channel.sample_data != nullptr;
    VQI_OverlayColor(1, 1, 1);
    VQI_OverlayAlpha(1);
    VQI_OverlayTextScale(0.75f);
    TextF(f, 50, 10, "%zu / %zu", busy, channels.size());
    size_t n = 0;
    for (size_t i = 0; i < channels.size(); ++i) {
        const SoundChannel& channel = channels[i];
        if (!channel.sample_data) continue;
        const char* name = channel.sound && channel.sound->name ? channel.sound->name : "";
        float x = 50 + 200 * (float)(n / 25), y = 50 + 22.5f * (float)(n % 25);
        if (i == 0)
            TextF(f, 50, 50, "Music '%s'", name);
        else
            TextF(f, x, y, "#%zu '%s' (%zu)", i, name, (size_t)channel.id);
        ++n;
    }
    VQI_OverlayTextScale(1);
}

void VQI_FreeMemoryOverlayHistory(void) {
    delete g_memory;
    g_memory = nullptr;
}
