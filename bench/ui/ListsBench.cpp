// The list and scrolling widgets beside plain peers, in the same run: drawing a list box of 10,000
// lines scrolled to its middle against a loop drawing only its visible lines' texts (goal <= 1.5x);
// the layout of a touch field whose content follows its 500 children against the same 500
// GetTopLeft calls in a loop (goal <= 2x). Both sides run in alternating rounds and keep their
// fastest round.
#include <benchmark/benchmark.h>

#include <math.h>
#include <stdlib.h>

#include <algorithm>

#include "UIBenchTiming.h"
#include "UIBenchWorld.h"
#include "graphics/Fonts.h"
#include "graphics/GraphicsService.h"
#include "graphics/Text.h"
#include "ui/Screen.h"
#include "ui/UISet.h"
#include "ui/components/UIComp.h"
#include "ui/components/UICompListbox.h"
#include "ui/components/UICompTouchField.h"
#include "ui/components/UIWidget.h"

namespace {

const int kLines = 10000;
const int kChildren = 500;

UIBenchWorld& Get() { return UIBench_World({"fonts/small.mft"}); }

void BM_ListDrawRatio(benchmark::State& state) {
    Get();
    UICompListbox* list = static_cast<UICompListbox*>(UIWidget_Create(UICOMP_LISTBOX));
    list->SetFont(VQ_Graphics_GetFont("fonts/small.mft"));
    if (!list->font || list->line_height < 1) abort();
    for (int i = 0; i < kLines; ++i) list->AddLine(nullptr, "Line number %d", i);
    list->RefreshLayout();
    list->UpdateCachedTransform();
    list->scroll_line = kLines / 2;
    list->selected = -1;
    const int visible = list->VisibleLineCount() + 1;
    float one = 1, zero = 0;
    int32_t left = 0;
    auto ours = [&] {
        VQ_Graphics_PushWorldTransform(list->world_transform);
        list->Draw();
        VQ_Graphics_PopWorldTransform();
    };
    // The visible lines' texts alone, at the same places.
    auto theirs = [&] {
        VQ_Graphics_PushWorldTransform(list->world_transform);
        VQ_Graphics_SetTextAlign(&left);
        VQ_Graphics_SetTextTransform(&one, &one, &zero);
        int first = (int)list->scroll_line;
        for (int i = 0; i < visible; ++i) {
            float x = (float)list->padding_left, y = (float)(list->padding_top + i * list->line_height);
            VQ_Graphics_DrawText(list->font, &x, &y, "%s", list->lines[first + i].text);
        }
        VQ_Graphics_PopWorldTransform();
    };
    double ns_ours = 0, ns_theirs = 0;
    for (auto _ : state) {
        ns_ours = ns_theirs = 1e300;
        // Many draws per frame, so that the frame's own begin and end do not dilute the ratio.
        for (int round = 0; round < 5; ++round) {
            UIBench_Frame(Get(), [&] { ns_ours = std::min(ns_ours, BestNanoseconds(ours, 3, 50)); });
            UIBench_Frame(Get(), [&] { ns_theirs = std::min(ns_theirs, BestNanoseconds(theirs, 3, 50)); });
        }
    }
    state.counters["us_per_draw"] = ns_ours / 1000.0;
    state.counters["plain_us_per_draw"] = ns_theirs / 1000.0;
    state.counters["visible_lines"] = visible;
    state.counters["ratio"] = ns_ours / ns_theirs;
    delete list;
}
BENCHMARK(BM_ListDrawRatio)->Iterations(1)->Unit(benchmark::kMillisecond);

// A screen whose set holds a touch field with automatic content and its 500 children.
class FieldScreen : public Screen {};

void BM_TouchFieldLayoutRatio(benchmark::State& state) {
    Get();
    FieldScreen screen;
    UISet* set = new UISet("ui/bench.lua");
    set->screen = &screen;
    screen.ui_set = set;
    UICompTouchField* field = static_cast<UICompTouchField*>(UIWidget_Create(UICOMP_TOUCHFIELD));
    field->screen = &screen;
    set->Add(field);
    field->automatic_content_width = field->automatic_content_height = true;
    for (int i = 0; i < kChildren; ++i) {
        UIComp* child = new UIComp();
        child->screen = &screen;
        child->parent = field;
        child->position[0] = (float)(i % 25) * 0.5f;
        child->position[1] = (float)(i / 25) * 0.5f;
        set->Add(child);
    }
    field->RefreshLayout();
    if (!(field->content_width > 100 && field->content_height > 100)) abort();
    float sink = 0;
    auto ours = [&] { field->RefreshLayout(); };
    auto theirs = [&] {
        for (int i = 1; i <= kChildren; ++i) {
            float x = 0, y = 0;
            set->components[i]->GetTopLeft(&x, &y);
            sink += x + y;
        }
    };
    double ns_ours = 0, ns_theirs = 0;
    for (auto _ : state) {
        ns_ours = ns_theirs = 1e300;
        for (int round = 0; round < 5; ++round) {
            ns_ours = std::min(ns_ours, BestNanoseconds(ours, 3, 100));
            ns_theirs = std::min(ns_theirs, BestNanoseconds(theirs, 3, 100));
        }
    }
    benchmark::DoNotOptimize(sink);
    state.counters["us_per_layout"] = ns_ours / 1000.0;
    state.counters["plain_us_per_loop"] = ns_theirs / 1000.0;
    state.counters["ratio"] = ns_ours / ns_theirs;
    screen.ui_set = nullptr;
    delete set;
}
BENCHMARK(BM_TouchFieldLayoutRatio)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
