// The credits' update over 500 lines (each an aligner's text box: its place read, its fade and
// side slide written; the scroll stepped) against a plain loop writing the same alphas and
// offsets from the same places: the screen's own share of the cost.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "screens/ScreenCredits.h"
#include "ui/ScreenManager.h"
#include "ui/UISet.h"
#include "ui/components/UICompAligner.h"
#include "ui/components/UICompTextbox.h"
#include "ui/components/UICompTouchField.h"

namespace {

const int kLines = 500;

class BenchCredits : public ScreenCredits {
public:
    BenchCredits() {
        ui_set = new UISet();
        UIComp* field = new UICompTouchField();
        field->kind = UICOMP_TOUCHFIELD;
        field->name.Set("TF");
        ui_set->Add(field);
        aligner = new UICompAligner();
        aligner->kind = UICOMP_ALIGNER;
        aligner->name.Set("lines");
        aligner->position_type = UI_POSITION_ABSOLUTE;
        ui_set->Add(aligner);
        for (int i = 0; i < kLines; ++i) {
            UIComp* line = new UICompTextbox();
            line->kind = UICOMP_TEXTBOX;
            line->name.Set(("Line_" + std::to_string(i)).c_str());
            line->parent = aligner;
            line->position_type = UI_POSITION_ABSOLUTE;
            line->position[1] = 4.0f * (float)i;  // from the top down to 2000 pixels
            ui_set->Add(line);
            lines.push_back(line);
        }
    }
    ~BenchCredits() override {
        ui_set->Clear();
        delete ui_set;
        ui_set = nullptr;
    }
    UIComp* aligner;
    std::vector<UIComp*> lines;
};

void Setup() {
    ScreenManagerData& m = ScreenManager::Data();
    m.ui_origin[0] = m.ui_origin[1] = m.ui_origin[2] = 0;
    m.ui_height = 720;
}

void BM_CreditsUpdateWith500Lines(benchmark::State& state) {
    Setup();
    BenchCredits credits;
    for (auto _ : state) credits.OnUpdate(1.0f / 60.0f);
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_CreditsUpdateWith500Lines);

void BM_500PlainAlphasAndOffsets(benchmark::State& state) {
    Setup();
    BenchCredits credits;
    const float height = (float)ScreenManager::Data().ui_height;
    for (auto _ : state) {
        for (int i = 0; i < kLines; ++i) {
            UIComp* line = credits.lines[(size_t)i];
            float x = 0, y = 0, offset = 0;
            line->GetTopLeft(&x, &y);
            ScreenCredits::LineEffect(y / height, i + 2, &line->color[3], &offset);
            line->position_offset[0] = offset;
        }
        benchmark::DoNotOptimize(credits.lines[0]->color[3]);
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_500PlainAlphasAndOffsets);

}  // namespace
