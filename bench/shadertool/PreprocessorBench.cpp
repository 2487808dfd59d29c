// Our shader preprocessor against glslang's (TShader::preprocess) on texts both accept:
// the fixture stages and a generated 2,500-line text with 40 macros and 500 #if blocks.
// Each pair runs side by side; compare the medians of the two rows.
#include <benchmark/benchmark.h>
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <stdio.h>

#include <fstream>
#include <sstream>
#include <string>

#include "shadertool/driver/CompilerLog.h"
#include "shadertool/driver/ShaderDescription.h"
#include "shadertool/driver/ShaderTargets.h"
#include "shadertool/frontend/Preprocessor.h"

namespace {

// Runs two kinds of text through our preprocessor and glslang's, with RunOurs and RunGlslang
// holding the loops and the small BM_ functions choosing the text. The texts are function statics,
// built on first use and then shared by both sides, so both get identical bytes. They are fetched
// as arguments before the loop starts, which keeps reading and generating them out of the time.
std::string ReadFixture(const char* name) {
    std::ifstream file(std::string(VQ_FIXTURE_DIR) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Both files are read on the first call, whichever index is asked for. The index must be 0 for the
// vertex stage or 1 for the pixel stage.
const std::string& FixtureStages(int index) {
    static const std::string stages[] = {ReadFixture("lit.vertex.vqsl"), ReadFixture("lit.pixel.vqsl")};
    return stages[index];
}

const std::string& GeneratedText() {
    static const std::string text = [] {
        std::string out;
        char line[160];
        for (int m = 0; m < 40; ++m) {
            // Gives each macro three times its number, so M5 is 15 and M39 is 117.
            snprintf(line, sizeof line, "#define M%d %d\n", m, m * 3);
            out += line;
        }
        // 500 blocks of four lines, then plain code to 2,500 lines.
        for (int b = 0; b < 500; ++b) {
            // Blocks go round the 40 macros while the limit goes round 60 values, so some
            // conditions hold and others fail. Block 45 tests M5 > 45, which is 15 > 45, and its
            // body is dropped; block 60 tests M20 > 0 and keeps it.
            int m = b % 40;
            snprintf(line, sizeof line, "#if M%d > %d\n    value%d += M%d * 2.0 + M%d;\n#endif\nvalue%d *= 0.5;\n", m,
                     b % 60, b, m, (m + 7) % 40, b);
            out += line;
        }
        // 40 defines and 500 times 4 block lines make 2,040, so 460 more reach 2,500.
        for (int i = 0; i < 460; ++i) {
            snprintf(line, sizeof line, "    accumulated += sample%d.rgb * weight%d;\n", i, i % 9);
            out += line;
        }
        return out;
    }();
    return text;
}

void RunOurs(benchmark::State& state, const std::string& text) {
    ShaderTool::CompilerLog log;
    ShaderTool::Preprocessor preprocessor(&log);
    ShaderTool::ShaderSource source;
    source.file.Set("bench.vqsl");
    source.code.Set(text.c_str());
    source.stage = ShaderTool::STAGE_PIXEL;
    // Left empty, so the macros come from the text itself.
    nArray<nString> definitions;
    for (auto _ : state) {
        log.Clear();
        bool ok = preprocessor.Preprocess(nullptr, ShaderTool::TARGET_SPIRV, &source, definitions, false, nullptr);
        if (!ok) {
            state.SkipWithError(log.text.Get());
            break;
        }
        benchmark::DoNotOptimize(preprocessor.Output().Get());
    }
}

void RunGlslang(benchmark::State& state, const std::string& text) {
    static bool initialized = glslang::InitializeProcess();
    (void)initialized;
    const char* strings[] = {text.c_str()};
    // This includer refuses any #include, so the texts must do without them.
    glslang::TShader::ForbidIncluder includer;
    for (auto _ : state) {
        glslang::TShader shader(EShLangFragment);
        shader.setStrings(strings, 1);
        // Made anew in each pass, so growing the output string is part of glslang's time.
        std::string output;
        bool ok =
            shader.preprocess(GetDefaultResources(), 450, ECoreProfile, false, false, EShMsgDefault, &output, includer);
        if (!ok) {
            state.SkipWithError(shader.getInfoLog());
            break;
        }
        benchmark::DoNotOptimize(output.data());
    }
}

void BM_FixtureStages_Ours(benchmark::State& state) { RunOurs(state, FixtureStages((int)state.range(0))); }
void BM_FixtureStages_Glslang(benchmark::State& state) { RunGlslang(state, FixtureStages((int)state.range(0))); }
void BM_Generated_Ours(benchmark::State& state) { RunOurs(state, GeneratedText()); }
void BM_Generated_Glslang(benchmark::State& state) { RunGlslang(state, GeneratedText()); }

}  // namespace

BENCHMARK(BM_FixtureStages_Ours)->Arg(0)->Arg(1)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_FixtureStages_Glslang)->Arg(0)->Arg(1)->Repetitions(9)->ReportAggregatesOnly(true);
// The generated rows are shown in microseconds, while the fixture rows above use the library's
// default of nanoseconds.
BENCHMARK(BM_Generated_Ours)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_Generated_Glslang)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
