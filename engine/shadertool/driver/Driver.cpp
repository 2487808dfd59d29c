/*
 * Turns a Shader XML into shader text or compiled code for each requested target.
 * TranslateShaderXml prepares the request, then for each target picks the sources and sends each
 * one through preprocessor, parser, translator and, for binary targets, compiler. Results gather
 * in code_ and, with an output directory set, in files. The working parts share stageLog_, which
 * is moved to mainLog_ and emptied after each stage. Initialize comes first, as it sets the output
 * directory and the dependency map; Reset drops the results of a translation.
 */
#include "shadertool/driver/Driver.h"

#include <string.h>

#include <string>

#include "filesystem/FileSystemService.h"
#include "shadertool/translators/Translators.h"

namespace ShaderTool {

Driver::Driver() : parser_(&stageLog_), preprocessor_(&stageLog_), reader_(&stageLog_) {
    capabilities_ = BuildTargetCapabilities();
}

Driver::~Driver() {
    for (int32_t i = 0; i < TARGET_COUNT; ++i) {
        delete translators_[i];
        delete compilers_[i];
    }
    delete dependencies_;
}

Translator* Driver::CreateTranslator(uint32_t targetBit) { return ShaderTool::CreateTranslator(targetBit, &stageLog_); }

void Driver::RegisterTranslators(uint32_t targets) {
    for (uint32_t bit = 1; bit <= TARGET_SPIRV; bit <<= 1) {
        if (!(targets & bit)) continue;
        int32_t index = TargetIndex(bit);
        if (index >= 0 && !translators_[index]) translators_[index] = CreateTranslator(bit);
    }
}

Translator* Driver::GetTranslator(uint32_t targetBit) {
    int32_t index = TargetIndex(targetBit);
    return index >= 0 ? translators_[index] : nullptr;
}

// Takes ownership of the compiler. One for a target without a compiler slot is deleted at once,
// while setting the same pointer again must not delete it.
void Driver::SetCompiler(uint32_t targetBit, Compiler* compiler) {
    int32_t index = CompilerIndex(targetBit);
    if (index < 0) {
        delete compiler;
        return;
    }
    if (compilers_[index] != compiler) delete compilers_[index];
    compilers_[index] = compiler;
}

bool Driver::Initialize(uint32_t targets, uint32_t level, const char* outputDirectory, bool createDependencyMap) {
    (void)level;
    RegisterTranslators(targets);
    outputDirectory_.Set(outputDirectory);
    int32_t length = outputDirectory_.Length();
    // WriteOutput joins directory and name without a separator, so one is added here. An empty
    // directory stays empty and means that no files are written.
    if (length > 0) {
        char last = outputDirectory_.Get()[length - 1];
        if (last != '/' && last != '\\') outputDirectory_.Append("/");
    }
    if (createDependencyMap) {
        delete dependencies_;
        dependencies_ = new DependencyMap();
        dependencies_->max_load_factor(1.0f);
    }
    return true;
}

// Null means that no dependency map was asked for. A path met for the first time gets an empty
// list.
nArray<nString>* Driver::DependencyList(const char* path) {
    if (!dependencies_) return nullptr;
    return &(*dependencies_)[path ? path : ""];
}

bool Driver::ReadShaderXmlFile(const char* path, bool reload, bool sourcesWithoutCode) {
    bool result = reader_.ReadFile(path, reload, sourcesWithoutCode);
    // The list starts again with the file itself, even after a failed read; CollectSources adds
    // the source files later.
    if (nArray<nString>* list = DependencyList(path)) {
        list->Clear();
        list->Add(nString(path ? path : ""));
    }
    return result;
}

bool Driver::ReadSources() {
    bool result = reader_.ReadSourcesArray();
    reader_.SortSources();
    Log(result ? "" : "Failed to read Shader XML sources");
    return result;
}

void Driver::Log(const char* header) {
    if (header && header[0]) mainLog_.InfoFormat("%s:", header);
    AppendLog(&mainLog_, stageLog_);
    stageLog_.Clear();
}

void Driver::AppendLog(CompilerLog* destination, const CompilerLog& source) { destination->Append(source); }

// Cuts the root prefix by its length alone and then the extension: with a prefix of 5 characters
// data/fx/glow.xml becomes fx/glow. A prefix longer than the path leaves an empty name. A dot
// before the last slash belongs to a folder and is kept.
nString Driver::MakeOutputName(const char* path) const {
    if (!path) path = "";
    size_t skip = (size_t)options_.rootPrefix.Length();
    size_t length = strlen(path);
    const char* rest = path + (skip < length ? skip : length);
    const char* slash = strrchr(rest, '/');
    const char* dot = strrchr(rest, '.');
    nString name;
    if (dot && (!slash || dot > slash)) {
        size_t keep = (size_t)(dot - rest);
        char* copy = new char[keep + 1];
        memcpy(copy, rest, keep);
        copy[keep] = 0;
        name.Set(copy);
        delete[] copy;
    } else {
        name.Set(rest);
    }
    return name;
}

// Without a map, with an empty list or with a file that cannot be queried the answer is false,
// since nothing shows the result to be current. Equal times count as current: for 500, files of
// 400 and 500 pass and one of 501 fails.
bool Driver::IsUpToDate(const char* path, uint32_t translatedTime) {
    nArray<nString>* list = DependencyList(path);
    if (!list || list->Count() == 0) return false;
    for (int32_t i = 0; i < list->Count(); ++i) {
        vq_file_info_t info;
        if (!VQ_FileSystem_GetFileInfo((*list)[i].Get(), &info)) return false;
        if (info.modification_time > translatedTime) return false;
    }
    return true;
}

// Returns 0 when there is no list or one file cannot be queried, even if the times of others are
// known.
uint32_t Driver::NewestDependencyTime(const char* path) {
    nArray<nString>* list = DependencyList(path);
    if (!list) return 0;
    uint32_t newest = 0;
    for (int32_t i = 0; i < list->Count(); ++i) {
        vq_file_info_t info;
        if (!VQ_FileSystem_GetFileInfo((*list)[i].Get(), &info)) return 0;
        if (info.modification_time > newest) newest = info.modification_time;
    }
    return newest;
}

// Does not stop at the first kind of problem, so one run can log several; only the texture loop
// ends at its first hit. A 3D texture array on a target with neither feature is reported as 3D
// only.
bool Driver::CheckTargetCapabilities(const ShaderDescription& description, const TargetCapabilities& capabilities,
                                     uint32_t targetBit) {
    const char* target = TargetName(targetBit);
    if (!target) target = "";
    bool ok = true;
    if (!capabilities.supportsBuffers && description.buffers.Count() > 0) {
        mainLog_.ErrorFormat("target '%s' does not support buffers.", target);
        ok = false;
    }
    if (!capabilities.supportsMultiplePixelOutputs && description.pixelOutputs.Count() > 1) {
        mainLog_.ErrorFormat("target '%s' does not support multiple pixel outputs.", target);
        ok = false;
    }
    if (!capabilities.supportsRayTracing && description.rayTracingGroup != -1) {
        mainLog_.ErrorFormat("target '%s' does not support ray tracing.", target);
        ok = false;
    }
    if (!capabilities.supports3DTextures || !capabilities.supportsTextureArrays) {
        for (int32_t i = 0; i < description.textures.Count(); ++i) {
            const TypeInfo& type = description.textures[i].type;
            bool is3D = type.textureKind == TEXTURE_KIND_3D;
            if (is3D && !capabilities.supports3DTextures) {
                mainLog_.ErrorFormat("target '%s' does not support 3D textures.", target);
                ok = false;
                break;
            }
            if (type.arraySize != 0 && !capabilities.supportsTextureArrays) {
                mainLog_.ErrorFormat("target '%s' does not support texture arrays.", target);
                ok = false;
                break;
            }
        }
    }
    return ok;
}

bool Driver::CheckAllTargetCapabilities() {
    bool ok = true;
    for (uint32_t bit = 1; bit <= TARGET_SPIRV; bit <<= 1) {
        if (!(targets_ & bit)) continue;
        int32_t index = TargetIndex(bit);
        if (!CheckTargetCapabilities(Description(), capabilities_[index], bit)) ok = false;
    }
    return ok;
}

// Three outcomes: ok false is a failure, ok true with translate false is a skipped file that
// counts as success, and both true lets the translation start.
void Driver::PrepareShaderXml(const char* path, const TranslateOptions& options, bool* ok, bool* translate) {
    *ok = false;
    *translate = false;
    options_.rootPrefix = options.rootPrefix;
    options_.definitions = options.definitions;
    options_.levels = options.levels;
    options_.targets = options.targets;
    options_.compile = options.compile;
    options_.compilerOption0 = options.compilerOption0;
    options_.compilerOption1 = options.compilerOption1;
    options_.listMacros = options.listMacros;
    options_.preprocessOnly = options.preprocessOnly;
    options_.descriptionRead = options.descriptionRead;
    // A request may name targets Initialize did not: their slots must not stay empty.
    RegisterTranslators(options_.targets);
    if (!options.descriptionRead) {
        bool read = ReadShaderXmlFile(path, false, false);
        Log(read ? "" : "Failed to read the Shader XML");
        if (!read) return;
    }
    name_ = MakeOutputName(path);
    if (Description().version == 0) {
        mainLog_.Info("File is not a Shader XML file.\n\nTranslation SKIPPED");
        *ok = true;
        return;
    }
    // Only targets that both sides name are kept: a request of binary 0110 and a file with 0011
    // leave 0010.
    targets_ = options_.targets & Description().targets;
    if (targets_ == 0) {
        mainLog_.Info(
            "No translation targets match the targets specified in the Shader XML.\n\nTranslation "
            "SKIPPED");
        *ok = true;
        return;
    }
    *translate = true;
    *ok = CheckAllTargetCapabilities();
}

bool Driver::TranslateShaderXml(const char* path, const TranslateOptions& options) {
    mainLog_.InfoFormat("Translating Shader XML '%s'...", path ? path : "");
    bool ok, translate;
    PrepareShaderXml(path, options, &ok, &translate);
    // A skipped file returns here, before a success or failure line is logged.
    if (ok && !translate) return true;
    stageLog_.indent += 1;
    bool result = ok ? TranslateAllTargets(DependencyList(path)) : false;
    Log("");
    mainLog_.Info(result ? "\nTranslation SUCCEEDED" : "\nTranslation FAILED");
    return result;
}

// taken holds a bit for each stage already provided for. A source for all targets is passed over
// when an earlier source has its stage, so the order of the list decides. selectedSources_ holds
// pointers into the description, whose sources must not change until the stages are translated.
bool Driver::CollectSources(uint32_t targetBit, nArray<nString>* dependencyList) {
    selectedSources_.Clear();
    uint32_t taken = 0;
    const nArray<ShaderSource>& sources = Description().sources;
    for (int32_t i = 0; i < sources.Count(); ++i) {
        const ShaderSource& source = sources[i];
        if (!(source.targets & targetBit)) continue;
        // A stage outside 0 to 31 gets no bit, as such a shift would be undefined.
        uint32_t stageBit = (source.stage >= 0 && source.stage < 32) ? 1u << source.stage : 0;
        bool selected = source.code.Length() > 0 && !(source.targets == TARGET_ALL && (taken & stageBit) != 0);
        if (selected) {
            selectedSources_.Add(&source);
            if (dependencyList) {
                bool present = false;
                for (int32_t d = 0; d < dependencyList->Count(); ++d) {
                    if ((*dependencyList)[d] == source.file) present = true;
                }
                if (!present) dependencyList->Add(source.file);
            }
        }
        // Set for a source without code as well: such an entry is not selected itself but keeps a
        // later source for all targets out of this stage. It also counts as specified in the check
        // below.
        taken |= stageBit;
    }
    if (taken == 0) {
        const char* target = TargetName(targetBit);
        stageLog_.ErrorFormat("No shader source is specified for target '%s'.", target ? target : "");
        return false;
    }
    return true;
}

// The indent raised here must be taken back on each way out. A failure in preprocessing, parsing
// or translation returns before anything is written.
bool Driver::TranslateStage(const ShaderSource* source, uint32_t targetBit, nArray<nString>* dependencyList) {
    const char* stage = StageName(source->stage);
    const char* target = TargetName(targetBit);
    stageLog_.InfoFormat("Translating %s shader for target '%s'...", stage ? stage : "", target ? target : "");
    stageLog_.indent += 1;
    nArray<nString> definitions = options_.definitions;
    if (!preprocessor_.Preprocess(&Description(), targetBit, source, definitions, options_.listMacros,
                                  dependencyList)) {
        stageLog_.indent -= 1;
        return false;
    }
    Translator* translator = GetTranslator(targetBit);
    // Preprocessing alone needs no translator; WriteOutput then takes the preprocessor's text
    // instead.
    if (!options_.preprocessOnly && !options_.listMacros) {
        if (!translator) {
            // Only reachable for a target bit without a translator class.
            stageLog_.ErrorFormat("no translator is available for target '%s'.", target ? target : "");
            stageLog_.indent -= 1;
            return false;
        }
        if (!ParseAndTranslate(source, targetBit, translator)) {
            stageLog_.indent -= 1;
            return false;
        }
    }
    bool result = true;
    if (options_.listMacros) {
        result = true;
    } else if (IsBinaryTarget(targetBit)) {
        // For a binary target the translated text goes to a file only, since code_ is to receive
        // the compiled bytes.
        result = WriteOutput(translator, source->stage, true, targetBit);
        if (options_.compile && !options_.preprocessOnly) {
            // Compile stands first so that it runs even when the file could not be written.
            result = Compile(translator->Text(), targetBit, source->stage) && result;
        }
    } else {
        result = WriteOutput(translator, source->stage, false, targetBit);
    }
    stageLog_.indent -= 1;
    return result;
}

// The parser gets a record with the preprocessed code but the file, line and stage of the source,
// which itself stays unchanged in the description for other targets.
bool Driver::ParseAndTranslate(const ShaderSource* source, uint32_t targetBit, Translator* translator) {
    ShaderSource record;
    record.file = source->file;
    record.code = preprocessor_.Output();
    record.number = source->number;
    record.line = source->line;
    record.targets = source->targets;
    record.stage = source->stage;
    if (!parser_.Parse(&Description(), &record)) return false;
    return RunTranslator(translator, source->stage, targetBit);
}

// The translator sees only the vertex outputs marked as used. The full list is put back whatever
// the result, because later stages and targets need the entries dropped here.
bool Driver::RunTranslator(Translator* translator, int32_t stage, uint32_t targetBit) {
    ShaderDescription& description = Description();
    nArray<VertexOutputEntry> all = description.vertexOutputs;
    nArray<VertexOutputEntry> used;
    for (int32_t i = 0; i < all.Count(); ++i) {
        if (all[i].used) used.Add(all[i]);
    }
    description.vertexOutputs = used;
    bool result = translator->Translate(&description, targetBit, options_.levels, stage, parser_.Root());
    description.vertexOutputs = all;
    return result;
}

// Without an output directory it succeeds after the in-memory step. A missing translator, like
// preprocessOnly, selects the preprocessor's text.
bool Driver::WriteOutput(Translator* translator, int32_t stage, bool outputToFileOnly, uint32_t targetBit) {
    const char* text = "";
    int32_t length = 0;
    if (options_.preprocessOnly || !translator) {
        text = preprocessor_.Output().Get();
        length = preprocessor_.Output().Length();
    } else {
        text = translator->Text();
        length = translator->TextLength();
    }
    if (!text) {
        text = "";
        length = 0;
    }
    if (!outputToFileOnly && stage >= 0 && stage < STAGE_COUNT) {
        AppendString(&code_.code[stage], text);
        code_.stages |= 1u << stage;
    }
    if (outputDirectory_.Length() == 0) return true;
    nString folder;
    const char* target = TargetName(targetBit);
    if (targetFolders_ && target) folder.Format("%s/", target);
    nString path;
    path.Format("%s%s%s.%s", outputDirectory_.Get(), folder.Get(), name_.Get(),
                StageName(stage) ? StageName(stage) : "");
    return WriteTextFile(path.Get(), text, length);
}

// Creates the folders of a path below the output directory (fx/ of out/fx/glow.pixel).
static void CreateParentDirectories(const char* path, int32_t skip) {
    // The search starts behind the output directory, so only folders below it are created, parents
    // first: out/a/b/x.pixel with skip 4 gives out/a and then out/a/b.
    std::string folder(path);
    for (size_t at = folder.find('/', (size_t)skip); at != std::string::npos; at = folder.find('/', at + 1)) {
        VQ_FileSystem_CreateDirectory(folder.substr(0, at).c_str());
    }
}

bool Driver::WriteTextFile(const char* path, const char* text, int32_t length) {
    if (outputDirectory_.Length() > 0 && strncmp(path, outputDirectory_.Get(), outputDirectory_.Length()) == 0) {
        CreateParentDirectories(path, outputDirectory_.Length());
    }
    vq_file_t* file = VQ_FileSystem_OpenFile(path, "w");
    if (!file) {
        stageLog_.ErrorFormat("could not open output file '%s'.", path);
        return false;
    }
    // An empty text is not an error: the file is opened and closed with nothing written.
    uint32_t written = length > 0 ? VQ_FileSystem_WriteFile(text, (uint32_t)length, file) : 0;
    VQ_FileSystem_CloseFile(file);
    if (length > 0 && written < (uint32_t)length) {
        stageLog_.ErrorFormat("could not write to output file '%s'.", path);
        return false;
    }
    return true;
}

bool Driver::Compile(const char* text, uint32_t targetBit, int32_t stage) {
    int32_t index = CompilerIndex(targetBit);
    Compiler* compiler = index >= 0 ? compilers_[index] : nullptr;
    if (!compiler) {
        const char* target = TargetName(targetBit);
        stageLog_.ErrorFormat(
            "target '%s' does not have a compiler set up. If this occurred at runtime, most likely the target does not "
            "support runtime compilation.",
            target ? target : "");
        return false;
    }
    uint32_t family = TargetLevels(targetBit);
    uint32_t requested = family & options_.levels;
    // No requested level belongs to this target, so it is compiled once with level 0.
    if (requested == 0) return CompileLevels(compiler, text, targetBit, 0, stage);
    bool result = true;
    // The test bit != 0 ends the loop when the top bit is requested: after 0x80000000 the shift
    // gives 0, which would stay below requested for ever. A failed level does not stop the others.
    for (uint32_t bit = 1; bit != 0 && bit <= requested; bit <<= 1) {
        if (!(requested & bit)) continue;
        if (!CompileLevels(compiler, text, targetBit, bit, stage)) result = false;
    }
    return result;
}

bool Driver::CompileLevels(Compiler* compiler, const char* text, uint32_t targetBit, uint32_t level, int32_t stage) {
    if (level == 0) {
        stageLog_.Info("Compiling...");
    } else {
        stageLog_.InfoFormat("Compiling for level '%s'...", LevelName(level));
    }
    stageLog_.indent += 1;
    // Packs the two options into one word: the first gives 1, the second 2, both 3.
    uint32_t word = (options_.compilerOption0 ? 1u : 0u) | (options_.compilerOption1 ? 2u : 0u);
    CompileResult result;
    bool ok = compiler->Compile(targetBit, level, stage, text ? text : "", word, &result);
    // The compiler's message holds the reason of a failure: it must reach the log.
    if (result.message.Length() > 0) {
        std::string message(result.message.Get());
        size_t begin = 0;
        // Logged line by line so that each line gets the indent and, on failure, the Error prefix;
        // empty lines are dropped. A successful compilation logs its message as information, which
        // leaves hasError unset.
        while (begin < message.size()) {
            size_t end = message.find('\n', begin);
            if (end == std::string::npos) end = message.size();
            if (end > begin) {
                std::string line = message.substr(begin, end - begin);
                if (ok) {
                    stageLog_.Info(line.c_str());
                } else {
                    stageLog_.Error(line.c_str());
                }
            }
            begin = end + 1;
        }
    }
    // Bytes are added only on success, one level after another for the same stage. An empty result
    // has no element 0 to point to, hence the null.
    if (ok && stage >= 0 && stage < STAGE_COUNT) {
        AppendCodeBytes(&code_.code[stage], result.code.Count() ? &result.code[0] : nullptr, result.code.Count());
        code_.stages |= 1u << stage;
    }
    stageLog_.indent -= 1;
    return ok;
}

bool Driver::TranslateAllTargets(nArray<nString>* dependencyList) {
    bool result = true;
    for (uint32_t bit = 1; bit <= TARGET_SPIRV; bit <<= 1) {
        if (!(targets_ & bit)) continue;
        // Marks from the previous target's pixel stage would declare varyings it does not read.
        nArray<VertexOutputEntry>& outputs = Description().vertexOutputs;
        for (int32_t i = 0; i < outputs.Count(); ++i) {
            if (!outputs[i].isPosition) outputs[i].used = false;
        }
        if (!CollectSources(bit, dependencyList)) {
            // The error must leave the stage log now: the preprocessor and parser of the next
            // target would take it for one of their own.
            AppendLog(&mainLog_, stageLog_);
            stageLog_.Clear();
            // Clear has set the indent to 0, but the lines of the next target belong one step in.
            stageLog_.indent = 1;
            result = false;
            continue;
        }
        for (int32_t i = 0; i < selectedSources_.Count(); ++i) {
            // One failed stage does not end the run: the others are still translated, so that
            // their errors reach the log too.
            if (!TranslateStage(selectedSources_[i], bit, dependencyList)) result = false;
            AppendLog(&mainLog_, stageLog_);
            stageLog_.Clear();
            stageLog_.indent = 1;
        }
    }
    return result;
}

// Leaves the output directory, dependency map, translators and compilers in place, so the next
// file needs no new Initialize. The code gathered in code_ is released here and must be used
// before.
void Driver::Reset() {
    name_.Set("");
    mainLog_.Clear();
    stageLog_.Clear();
    for (int32_t i = 0; i < TARGET_COUNT; ++i) {
        if (translators_[i]) translators_[i]->Reset();
    }
    parser_.ClearProgram();
    preprocessor_.Reset();
    code_.Free();
    reader_.Clear();
    reader_.ClearReadState();
    selectedSources_.Clear();
    targets_ = 0;
}

// Created at the first call and shared by all callers, together with its logs, options and
// results.
Driver& GetDriver() {
    static Driver driver;
    return driver;
}

}  // namespace ShaderTool
