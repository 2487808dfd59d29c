// Widgets and localisation beside plain peers, in the same run: the update and draw of a screen
// of 200 widgets (buttons, text boxes, images, rectangles, nine-patch panels) on the null
// renderer against a loop making the same graphics calls from stored values (goal <= 2x, under
// 1 ms); Localize among 5,000 entries against std::unordered_map (goal <= 3x). Both sides run in
// alternating rounds and keep their fastest round.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "UIBenchTiming.h"
#include "UIBenchWorld.h"
#include "UIScriptSupport.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "graphics/Bitmaps.h"
#include "graphics/Fonts.h"
#include "graphics/GraphicsService.h"
#include "graphics/GraphicsStartup.h"
#include "graphics/Text.h"
#include "renderer_vulkan/RendererImplementationNull.h"
#include "ui/Localization.h"
#include "ui/UIMetrics.h"
#include "ui/UISet.h"
#include "ui/components/NinePatch.h"
#include "ui/components/UICompButton.h"
#include "ui/components/UICompImage.h"
#include "ui/components/UICompPanels.h"
#include "ui/components/UICompTextbox.h"
#include "ui/components/UIWidget.h"

namespace {

const int kEntries = 5000;

// Serves both as the id written to the language file and as the key looked up later, so the two
// always match.
std::string EntryText(int i) { return "Text number " + std::to_string(i) + " of the gallery"; }

// The world with the widgets' files and a language of 5,000 entries ("bn") in its res:// folder.
UIBenchWorld& Get() {
    // The flag is separate from the world's own, because the language file is written here and not
    // by UIBench_World.
    static bool language_written = false;
    UIBenchWorld& world =
        UIBench_World({"fonts/small.mft", "ui/gfx/button-9patch.png", "ui/gfx/panel-9patch.png", "ui/gfx/logo.png"});
    if (language_written) return world;
    language_written = true;
    mkdir((world.res + "/data-bn").c_str(), 0700);
    FILE* language = fopen((world.res + "/data-bn/language.xml").c_str(), "wb");
    if (!language) abort();
    fprintf(language, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n<array id=\"STRINGS\">\n");
    // Entry 7 maps "Text number 7 of the gallery" to "Übersetzung 7", the same pair that
    // BM_LocalizeRatio builds for its plain map.
    for (int i = 0; i < kEntries; ++i)
        fprintf(language, " <node id=\"%s\" to=\"Übersetzung %d\" />\n", EntryText(i).c_str(), i);
    fprintf(language, "</array>\n</root>\n");
    fclose(language);
    return world;
}

// One screen of 200 widgets, entered.
struct Screen200 {
    UISet set{"ui/bench.lua"};
    // These four are borrowed from the widgets made below, each new widget of a kind overwriting
    // the pointer of the one before. PlainFrame draws with them, and this struct does not release
    // them.
    vq_bitmap_t* button_bitmap = nullptr;
    vq_bitmap_t* panel_bitmap = nullptr;
    vq_bitmap_t* logo = nullptr;
    vq_font_t* font = nullptr;
    Screen200() {
        // Set by hand, since no ScreenManager runs this set.
        set.entered = true;
        for (int i = 0; i < 200; ++i) {
            // Every eight widgets hold two buttons, two text boxes, two images, one rectangle and
            // one nine-patch. The 200 widgets are 25 such groups, so 50, 50, 50, 25 and 25 of
            // them.
            int kind = i % 8 < 2   ? UICOMP_BUTTON
                       : i % 8 < 4 ? UICOMP_TEXTBOX
                       : i % 8 < 6 ? UICOMP_IMAGE
                       : i % 8 < 7 ? UICOMP_RECTANGLE
                                   : UICOMP_NINEPATCH;
            UIComp* c = UIWidget_Create(kind);
            c->name.Format("W%d", i);
            // PlainFrame draws the same texts untranslated, so the widgets leave theirs
            // untranslated too.
            c->localize = false;
            // Ten columns by twenty rows: i = 37 falls in column 7 of row 3, at position 0.7,
            // 0.15.
            c->position[0] = (float)(i % 10) / 10.0f;
            c->position[1] = (float)(i / 10) / 20.0f;
            set.Add(c);
            if (kind == UICOMP_BUTTON) {
                UICompButton* b = static_cast<UICompButton*>(c);
                b->LoadBitmap(&b->bm_idle, "ui/gfx/button-9patch.png");
                b->draw_mode_button = UI_BUTTON_NINEPATCH;
                // PlainFrame repeats these sizes as literals, and its half_w and half_h are half
                // of 320 and 64. A change here has to be made there too, or the two sides no
                // longer draw the same thing.
                b->ninepatch_width = 320, b->ninepatch_height = 64, b->ninepatch_margin = 16;
                b->SetFont(VQ_Graphics_GetFont("fonts/small.mft"));
                b->SetText("Button %d", i);
                button_bitmap = b->bm_idle;
                font = b->font;
            } else if (kind == UICOMP_TEXTBOX) {
                UICompTextbox* t = static_cast<UICompTextbox*>(c);
                t->font = VQ_Graphics_GetFont("fonts/small.mft");
                t->SetText("Text box %d", i);
            } else if (kind == UICOMP_IMAGE) {
                UICompImage* image = static_cast<UICompImage*>(c);
                image->TakeBitmapByName("ui/gfx/logo.png");
                logo = image->bitmap;
            } else if (kind == UICOMP_RECTANGLE) {
                static_cast<UICompRectangle*>(c)->SetSize(40, 20);
            } else {
                UICompNinePatch* p = static_cast<UICompNinePatch*>(c);
                p->LoadBitmap(&p->bitmap, "ui/gfx/panel-9patch.png");
                p->client_rect[0] = p->client_rect[1] = 16, p->client_rect[2] = p->client_rect[3] = 48;
                // The size and the margin of 16 appear again in the last case of PlainFrame's
                // switch.
                p->client_width = 200, p->client_height = 120;
                panel_bitmap = p->bitmap;
            }
            // Leaves every widget with a computed layout and transform. PlainFrame reads
            // world_transform without ever computing it, so it depends on this having run.
            c->RefreshLayout();
            c->UpdateCachedTransform();
        }
        // Both sides must draw something real.
        if (!button_bitmap || button_bitmap->width != 64 || !panel_bitmap || !logo || logo->width <= 0 || !font)
            abort();
    }
};

// Both sides go through here, so the cost of beginning and ending the frame is in both times, and
// the ratio is that of whole frames.
void Frame(void (*body)(Screen200&), Screen200& screen) {
    UIBench_Frame(Get(), [&] { body(screen); });
}

// What the screen framework does for each component every frame.
void WidgetFrame(Screen200& screen) {
    for (int i = 0; i < screen.set.components.Count(); ++i) {
        UIComp* c = screen.set.components[i];
        // The transform is refreshed before it is pushed, and the layout before Draw. Each push
        // has its pop in the same pass, so no widget's transform reaches the next one.
        c->UpdateCachedTransform();
        c->Update(1.0f / 60);
        c->RefreshLayout();
        VQ_Graphics_PushWorldTransform(c->world_transform);
        c->Draw();
        VQ_Graphics_PopWorldTransform();
    }
}

// The same graphics calls from stored values.
void PlainFrame(Screen200& screen) {
    float one = 1, zero = 0, half_w = 160, half_h = 32;
    int32_t centre = 12, left = 0;
    for (int i = 0; i < screen.set.components.Count(); ++i) {
        UIComp* c = screen.set.components[i];
        // The transform is only read here; computing it is part of what the widget side is charged
        // for.
        VQ_Graphics_PushWorldTransform(c->world_transform);
        // The colour, alpha, blend and filter are set again for each widget, although the values
        // never change, so that the plain side makes these calls 200 times a frame as well.
        VQ_Graphics_SetColor(&one, &one, &one);
        VQ_Graphics_SetAlpha(&one);
        VQ_Graphics_SetBlend(1);
        VQ_Graphics_SetPixelFilter(2);
        switch (c->kind) {
            case UICOMP_BUTTON: {
                DrawNinePatchBitmap(screen.button_bitmap, 0, 0, 320, 64, 16, 16, 16, 16);
                // The middle of the 320 x 64 button. The text is formatted anew in every frame, so
                // the plain side pays for formatting too.
                float x = half_w, y = half_h;
                VQ_Graphics_SetTextAlign(&centre);
                VQ_Graphics_SetTextTransform(&one, &one, &zero);
                VQ_Graphics_DrawText(screen.font, &x, &y, "Button %d", i);
                break;
            }
            case UICOMP_TEXTBOX: {
                float x = 0, y = 0;
                VQ_Graphics_SetTextAlign(&left);
                VQ_Graphics_SetTextboxWidth(&zero);
                VQ_Graphics_DrawText(screen.font, &x, &y, "Text box %d", i);
                break;
            }
            case UICOMP_IMAGE: {
                float x = 64, y = 32, angle = 0;
                VQ_Graphics_SetBitmapFrame(screen.logo, 0);
                VQ_Graphics_DrawBitmapRS(screen.logo, &x, &y, &angle, &one);
                break;
            }
            case UICOMP_RECTANGLE: {
                float w = 40, h = 20;
                VQ_Graphics_DrawRect(&zero, &zero, &w, &h);
                break;
            }
            // Only nine-patch panels get here, as Screen200 makes no kinds beyond the five
            // handled.
            default:
                DrawNinePatchBitmap(screen.panel_bitmap, 0, 0, 200, 120, 16, 16, 16, 16);
                break;
        }
        // Puts the text scale and angle back to 1, 1 and 0 after every widget, whether or not it
        // drew text.
        VQ_Graphics_SetTextTransform(&one, &one, &zero);
        VQ_Graphics_PopWorldTransform();
    }
}

void BM_WidgetScreenRatio(benchmark::State& state) {
    Get();
    Screen200 screen;
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        ours = theirs = 1e300;
        for (int round = 0; round < 5; ++round) {
            // Each side draws 5 x 3 x 40 = 600 frames, and the fastest average over 40 frames is
            // the one kept.
            ours = std::min(ours, BestNanoseconds([&] { Frame(WidgetFrame, screen); }, 3, 40));
            theirs = std::min(theirs, BestNanoseconds([&] { Frame(PlainFrame, screen); }, 3, 40));
        }
    }
    state.counters["us_per_frame"] = ours / 1000.0;
    state.counters["plain_us_per_frame"] = theirs / 1000.0;
    state.counters["ratio"] = ours / theirs;
}
BENCHMARK(BM_WidgetScreenRatio)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_LocalizeRatio(benchmark::State& state) {
    Get();
    VQI_SetDeveloperMode(false);
    LocalizationManager::Init("bn");
    std::vector<std::string> keys;
    // Keys and values point into the two vectors and own nothing, so the vectors must outlive the
    // map and must not grow once it is filled.
    std::unordered_map<std::string_view, const char*> plain;
    std::vector<std::string> translations;
    for (int i = 0; i < kEntries; ++i) {
        keys.push_back(EntryText(i));
        translations.push_back("Übersetzung " + std::to_string(i));
    }
    // A loop of its own, after both vectors are full: push_back may move the strings, and a short
    // string can hold its characters inside itself, so pointers taken earlier could be left
    // dangling.
    for (int i = 0; i < kEntries; ++i) plain.emplace(keys[i], translations[i].c_str());
    // Stops the run if the language file was not loaded in full, since lookups that miss would
    // measure something else.
    if (LocalizationManager::GetNumberOfEntries() < kEntries) abort();
    // Shared by both sides. The step of 7 has no common factor with 5,000, so 5,000 lookups visit
    // every key once, in an order that is not simply that of the file. A round of 20,000 lookups
    // is exactly four such passes and ends at 0 again, so each round on either side looks up the
    // same keys in the same order.
    size_t next = 0;
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        ours = theirs = 1e300;
        for (int round = 0; round < 5; ++round) {
            ours = std::min(ours, BestNanoseconds(
                                      [&] {
                                          benchmark::DoNotOptimize(LocalizationManager::Localize(keys[next].c_str()));
                                          next = (next + 7) % kEntries;
                                      },
                                      3, 20000));
            theirs = std::min(theirs, BestNanoseconds(
                                          [&] {
                                              // Built from the C string and not from the
                                              // std::string, so the plain side also has to find
                                              // the length, having only a pointer to start from as
                                              // Localize does. Every key is in the map, so found
                                              // can be used without a check.
                                              auto found = plain.find(std::string_view(keys[next].c_str()));
                                              benchmark::DoNotOptimize(found->second);
                                              next = (next + 7) % kEntries;
                                          },
                                          3, 20000));
        }
    }
    LocalizationManager::Shutdown();
    // BestNanoseconds already gives the time per call, and one call is one lookup, so no scaling
    // is needed.
    state.counters["ns_per_lookup"] = ours;
    state.counters["ratio"] = ours / theirs;
}
BENCHMARK(BM_LocalizeRatio)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
