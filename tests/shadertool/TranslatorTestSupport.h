// Helpers of the translator tests: a stage runs as the Driver runs it (preprocess, parse,
// vertex outputs no later stage reads filtered out, translate), over a Shader XML text or
// a hand-made description; the fixture folder's corpus and golden texts.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "shadertool/driver/CompilerLog.h"
#include "shadertool/driver/ShaderDescription.h"
#include "shadertool/frontend/ParserContext.h"
#include "shadertool/frontend/Preprocessor.h"
#include "shadertool/translators/Translators.h"

namespace ShaderTool {

struct TranslatedStage {
    int32_t stage = 6;
    bool ok = false;
    std::string text;
    std::string log;
};

class TranslationRun {
public:
    TranslationRun();
    ~TranslationRun();
    // Reads the Shader XML text; false (with the log) when the reader refuses it.
    bool ReadXml(const std::string& xml);
    // Takes a description made by the test instead.
    void SetDescription(const ShaderDescription& description) { description_ = description; }
    ShaderDescription& Description() { return description_; }
    // Every stage of the description that has code for the target, pixel stage first.
    std::vector<TranslatedStage> TranslateAll(uint32_t target);
    // One stage's code through preprocess, parse and translate.
    TranslatedStage TranslateStage(const char* code, int32_t stage, uint32_t target, uint32_t levels = 0);
    Translator* TranslatorOf(uint32_t target);
    std::string Log() const { return log_.text.Get(); }

private:
    CompilerLog log_;
    ShaderDescription description_;
    Preprocessor preprocessor_{&log_};
    ParserContext parser_{&log_};
    Translator* translators_[7] = {};
};

// Shader XML files of the corpus (names without the folder), sorted.
std::vector<std::string> CorpusFiles();
std::string ReadTextFile(const std::string& path);
bool WriteTextFile(const std::string& path, const std::string& text);
// The fixture folder of the shader tool tests.
std::string FixturePath(const std::string& relative);
// The file a stage's translation is kept in: golden/<TARGET>/<name>.<stage>.
std::string GoldenPath(uint32_t target, const std::string& name, int32_t stage);

}  // namespace ShaderTool
