/*
 * Runs one shader stage at a time through a preprocessor, a parser and a translator that share one
 * log, and hands back the text and log as copies. The description has to be in place first, from
 * ReadXml or set by the test. TranslateAll picks stages from it and passes each to TranslateStage,
 * which narrows the description's vertex outputs during a translation and then restores them.
 * Translators stay alive until the run is destroyed.
 */
#include "TranslatorTestSupport.h"

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "shadertool/driver/ShaderTargets.h"
#include "shadertool/driver/ShaderXml.h"

namespace ShaderTool {

TranslationRun::TranslationRun() {}

TranslationRun::~TranslationRun() {
    // Slots for targets that were not asked for are still null, and deleting null does nothing.
    for (Translator* translator : translators_) delete translator;
}

bool TranslationRun::ReadXml(const std::string& xml) {
    ShaderXml reader(&log_);
    if (!reader.ReadText(xml.c_str(), false)) return false;
    description_ = reader.Description();
    return true;
}

Translator* TranslationRun::TranslatorOf(uint32_t target) {
    int32_t index = TargetIndex(target);
    if (index < 0) return nullptr;
    // Made at the first request and reused after that. If creation gives null, the slot stays
    // empty and null goes back to the caller, so callers have to check.
    if (!translators_[index]) translators_[index] = CreateTranslator(target, &log_);
    return translators_[index];
}

TranslatedStage TranslationRun::TranslateStage(const char* code, int32_t stage, uint32_t target, uint32_t levels) {
    TranslatedStage result;
    result.stage = stage;
    // Keeps result.log to this stage alone. It also drops messages left by ReadXml, so Log() has
    // to be read before translating if those matter.
    log_.Clear();
    ShaderSource source;
    source.file.Set("test.vqsl");
    source.code.Set(code);
    source.stage = stage;
    nArray<nString> definitions;
    Translator* translator = TranslatorOf(target);
    if (translator && preprocessor_.Preprocess(&description_, target, &source, definitions, false, nullptr)) {
        ShaderSource parsed = source;
        parsed.code = preprocessor_.Output();
        if (parser_.Parse(&description_, &parsed)) {
            // As the Driver: the translator sees only the vertex outputs a later stage reads.
            nArray<VertexOutputEntry> all = description_.vertexOutputs;
            description_.vertexOutputs.Clear();
            for (int32_t i = 0; i < all.Count(); ++i) {
                if (all[i].used) description_.vertexOutputs.Add(all[i]);
            }
            result.ok = translator->Translate(&description_, target, levels, stage, parser_.Root());
            // The full list goes back whether or not the translation succeeded, because the next
            // stage parses against the same description.
            description_.vertexOutputs = all;
            result.text = translator->Text();
        }
    }
    preprocessor_.Reset();
    result.log = log_.text.Get();
    return result;
}

std::vector<TranslatedStage> TranslationRun::TranslateAll(uint32_t target) {
    // Pixel precedes vertex because the vertex translation drops each output whose used flag is
    // not set by then.
    static const int32_t kOrder[] = {STAGE_PIXEL, STAGE_VERTEX, STAGE_RCHIT, STAGE_RGEN, STAGE_RMISS};
    std::vector<TranslatedStage> stages;
    // A description mask of 0 means no restriction, whereas a source whose own mask is 0 matches
    // no target below.
    if (description_.targets != 0 && !(description_.targets & target)) return stages;
    for (int32_t stage : kOrder) {
        for (int32_t i = 0; i < description_.sources.Count(); ++i) {
            const ShaderSource& source = description_.sources[i];
            if (source.stage != stage || !(source.targets & target) || source.code.IsEmpty()) continue;
            std::string code = source.code.Get();
            stages.push_back(TranslateStage(code.c_str(), stage, target));
            // The first matching source wins, so a stage yields at most one result.
            break;
        }
    }
    return stages;
}

std::string FixturePath(const std::string& relative) { return std::string(VQ_TEST_DATA_DIR) + "/" + relative; }

std::vector<std::string> CorpusFiles() {
    std::vector<std::string> files;
    DIR* folder = opendir(FixturePath("corpus").c_str());
    // A folder that can't be opened gives an empty list, not an error.
    if (!folder) return files;
    while (dirent* entry = readdir(folder)) {
        std::string name = entry->d_name;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".xml") == 0) files.push_back(name);
    }
    closedir(folder);
    // readdir promises no order, so sorting keeps test runs repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

std::string ReadTextFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

bool WriteTextFile(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary);
    file << text;
    return file.good();
}

std::string GoldenPath(uint32_t target, const std::string& name, int32_t stage) {
    // The name must carry a four-character ending: "water.xml" has 9 characters, so the first 5
    // remain, "water".
    std::string base = name.substr(0, name.size() - 4);
    return FixturePath(std::string("golden/") + TargetName(target) + "/" + base + "." + StageName(stage));
}

}  // namespace ShaderTool
