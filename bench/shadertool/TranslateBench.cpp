// One corpus stage (the lit pixel stage, about 20 lines) through our preprocess + parse +
// Vulkan translation, against glslang parsing the translated text and generating SPIR-V
// from it. The pair runs side by side; compare the medians. Then the translation alone of a
// long pixel stage (the lit stage's interface, thousands of statements) into every target:
// the cost of writing a long text in many small pieces.
#include <benchmark/benchmark.h>
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "shadertool/driver/CompilerLog.h"
#include "shadertool/driver/ShaderDescription.h"
#include "shadertool/driver/ShaderTargets.h"
#include "shadertool/driver/ShaderXml.h"
#include "shadertool/frontend/ParserContext.h"
#include "shadertool/frontend/Preprocessor.h"
#include "shadertool/translators/Translators.h"

namespace {

// Loads the lit shader's description and pixel source, then times our path, glslang's path and our
// translators alone. LitStage owns the log that the preprocessor, parser and translators write to,
// so the benchmarks declare it first and it outlives them. The stages depend on each other in
// order: preprocessed text feeds the parser, and the parser's root feeds the translator. A failure
// at any of these steps clears a flag, and the benchmark is skipped with an error.
struct LitStage {
    ShaderTool::CompilerLog log;
    ShaderTool::ShaderDescription description;
    ShaderTool::ShaderSource source;
    bool ok = false;

    LitStage() {
        std::ifstream file(std::string(VQ_CORPUS_DIR) + "/lit.xml", std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        ShaderTool::ShaderXml reader(&log);
        // Leaves ok false on a failed read, with whatever the reader logged still in log for the
        // benchmark to show.
        if (!reader.ReadText(text.str().c_str(), false)) return;
        // Assigned to a member because the reader is gone once the constructor ends.
        description = reader.Description();
        for (int32_t i = 0; i < description.sources.Count(); ++i) {
            if (description.sources[i].stage == ShaderTool::STAGE_PIXEL) {
                // There is no break, so with several pixel sources the last one is kept; with
                // none, ok stays false.
                source = description.sources[i];
                ok = true;
            }
        }
    }
};

// Our whole path for the stage; the translated text is left in text.
bool TranslateOurs(LitStage* lit, ShaderTool::Preprocessor* preprocessor, ShaderTool::ParserContext* parser,
                   ShaderTool::Translator* translator, std::string* text) {
    using namespace ShaderTool;
    nArray<nString> definitions;
    lit->log.Clear();
    bool ok = preprocessor->Preprocess(&lit->description, TARGET_SPIRV, &lit->source, definitions, false, nullptr);
    if (ok) {
        // Works on a copy, so lit->source keeps its raw code and the next pass preprocesses the
        // same input again.
        ShaderSource parsed = lit->source;
        parsed.code = preprocessor->Output();
        // The && matters: the translator reads parser->Root(), so it may run only after this parse
        // has succeeded.
        ok = parser->Parse(&lit->description, &parsed) &&
             translator->Translate(&lit->description, TARGET_SPIRV, 0, STAGE_PIXEL, parser->Root());
    }
    // The timed benchmark passes null here, which keeps the copy of the text out of its time.
    if (ok && text) *text = translator->Text();
    // Comes last because parsed.code was taken from the preprocessor's output, and runs after a
    // failure too, so the next pass starts from a reset preprocessor.
    preprocessor->Reset();
    return ok;
}

void BM_TranslateStage_Ours(benchmark::State& state) {
    using namespace ShaderTool;
    LitStage lit;
    Preprocessor preprocessor(&lit.log);
    ParserContext parser(&lit.log);
    Translator* translator = CreateTranslator(TARGET_SPIRV, &lit.log);
    for (auto _ : state) {
        // lit.ok is tested first: TranslateOurs clears the log, which would lose the reader's
        // message after a failed load.
        if (!lit.ok || !TranslateOurs(&lit, &preprocessor, &parser, translator, nullptr)) {
            state.SkipWithError(lit.log.text.Get());
            break;
        }
        benchmark::DoNotOptimize(translator->Text());
    }
    delete translator;
}

// The lit stage's pixel code with its body repeated: each repeat a declaration, a call, a branch
// and a loop (about 200 bytes of translated text).
std::string LongPixelStage(int64_t repeats) {
    // The names under input, texture, constants and output must exist in lit.xml, because the text
    // is parsed against that description.
    std::string text =
        "float Shade(float3 normal, float3 light)\n{\n    return saturate(dot(normalize(normal), light));\n}\n\n"
        "void main()\n{\n    float4 color = sampleTexture(texture.diffuse, input.uv) * constants.tint;\n"
        "    float total = 0.0;\n";
    for (int64_t i = 0; i < repeats; ++i) {
        // The number keeps the declarations apart, as they share one function body. Repeat 9
        // declares shade9 with the factor 2.5, from 9 % 7.
        std::string name = "shade" + std::to_string(i);
        text += "    float " + name + " = Shade(input.normal, constants.light.xyz) * " + std::to_string(i % 7) +
                ".5;\n    if (" + name + " > total)\n        total += " + name + " * 0.25;\n    else\n" +
                "        color.rgb *= 0.5;\n    for (int i = 0; i < 2; i++)\n        total -= 0.125;\n";
    }
    return text + "    output.color = color * total;\n}\n";
}

// Preprocesses and parses once before the loop, so the time is that of the translators walking one
// finished tree. One pass writes the stage for seven targets, so the reported time is their sum.
void BM_TranslateLongStage(benchmark::State& state) {
    using namespace ShaderTool;
    LitStage lit;
    Preprocessor preprocessor(&lit.log);
    ParserContext parser(&lit.log);
    // Swaps in the long code but keeps the stage's description, whose interface the generated text
    // uses.
    lit.source.code.Set(LongPixelStage(state.range(0)).c_str());
    nArray<nString> definitions;
    const uint32_t targets[] = {TARGET_ESSL20, TARGET_ESSL30, TARGET_GLSL31, TARGET_HLSL11,
                                TARGET_HLSL12, TARGET_PSSL,   TARGET_SPIRV};
    // The size 7 is repeated in the loops below, so a new target means changing it there as well.
    Translator* translators[7] = {};
    for (int i = 0; i < 7; ++i) translators[i] = CreateTranslator(targets[i], &lit.log);
    ShaderSource parsed = lit.source;
    bool ok =
        lit.ok && preprocessor.Preprocess(&lit.description, TARGET_SPIRV, &lit.source, definitions, false, nullptr);
    if (ok) {
        parsed.code = preprocessor.Output();
        ok = parser.Parse(&lit.description, &parsed);
    }
    int64_t bytes = 0;
    for (auto _ : state) {
        // Tested inside the loop, so a failed preprocess or parse ends the benchmark in its first
        // pass with the log's text.
        if (!ok) {
            state.SkipWithError(lit.log.text.Get());
            break;
        }
        for (int i = 0; i < 7 && ok; ++i) {
            ok = translators[i]->Translate(&lit.description, targets[i], 0, STAGE_PIXEL, parser.Root());
            // Sums the text lengths over targets and passes, which makes the byte rate one of text
            // written, not of source read.
            bytes += translators[i]->TextLength();
        }
    }
    state.SetBytesProcessed(bytes);
    for (Translator* translator : translators) delete translator;
}

void BM_TranslateStage_GlslangToSpirv(benchmark::State& state) {
    using namespace ShaderTool;
    static bool initialized = glslang::InitializeProcess();
    (void)initialized;
    LitStage lit;
    Preprocessor preprocessor(&lit.log);
    ParserContext parser(&lit.log);
    Translator* translator = CreateTranslator(TARGET_SPIRV, &lit.log);
    std::string text;
    // Done once, untimed: it produces the GLSL that glslang is then measured on.
    if (!lit.ok || !TranslateOurs(&lit, &preprocessor, &parser, translator, &text)) {
        state.SkipWithError("the stage did not translate");
        delete translator;
        return;
    }
    delete translator;
    // A #version line has to come before the rest of the shader. The prefix is added before
    // c_str() is taken below, since a changed string may move its buffer.
    text = TargetVersionPrefix(TARGET_SPIRV, STAGE_PIXEL) + text;
    const char* strings[] = {text.c_str()};
    for (auto _ : state) {
        glslang::TShader shader(EShLangFragment);
        shader.setStrings(strings, 1);
        shader.setEnvInput(glslang::EShSourceGlsl, EShLangFragment, glslang::EShClientVulkan, 100);
        shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
        shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
        if (!shader.parse(GetDefaultResources(), 450, false, EShMsgDefault)) {
            state.SkipWithError(shader.getInfoLog());
            break;
        }
        // Declared after the shader and so destroyed before it, the order glslang requires of a
        // program and its linked shaders.
        glslang::TProgram program;
        program.addShader(&shader);
        if (!program.link(EShMsgDefault)) {
            state.SkipWithError(program.getInfoLog());
            break;
        }
        std::vector<unsigned int> spirv;
        // The intermediate exists only after a successful link, so the check above must come
        // before this dereference.
        glslang::GlslangToSpv(*program.getIntermediate(EShLangFragment), spirv);
        benchmark::DoNotOptimize(spirv.data());
    }
}

}  // namespace

BENCHMARK(BM_TranslateStage_Ours)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_TranslateStage_GlslangToSpirv)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
// The argument is the number of repeats in the body. From 256 to 2,048 is eight times the
// statements, so a time that grows far more than eightfold means the cost per statement rises with
// length.
BENCHMARK(BM_TranslateLongStage)
    ->Arg(256)
    ->Arg(2048)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
