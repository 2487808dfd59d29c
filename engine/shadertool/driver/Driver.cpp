#include "shadertool/driver/Driver.h"

#include <string.h>

#include "filesystem/FileSystemService.h"

namespace ShaderTool {

Driver::Driver() : parser_(&stageLog_), reader_(&stageLog_) { capabilities_ = BuildTargetCapabilities(); }

Driver::~Driver() { delete dependencies_; }

bool Driver::Initialize(uint32_t targets, uint32_t level, const char* outputDirectory, bool createDependencyMap) {
    (void)targets;
    (void)level;
    outputDirectory_.Set(outputDirectory);
    int32_t length = outputDirectory_.Length();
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

nArray<nString>* Driver::DependencyList(const char* path) {
    if (!dependencies_) return nullptr;
    return &(*dependencies_)[path ? path : ""];
}

bool Driver::ReadShaderXmlFile(const char* path, bool reload, bool sourcesWithoutCode) {
    bool result = reader_.ReadFile(path, reload, sourcesWithoutCode);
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
    if (ok && !translate) return true;
    stageLog_.indent += 1;
    bool result = ok ? TranslateAllTargets(DependencyList(path)) : false;
    Log("");
    mainLog_.Info(result ? "\nTranslation SUCCEEDED" : "\nTranslation FAILED");
    return result;
}

bool Driver::CollectSources(uint32_t targetBit, nArray<nString>* dependencyList) {
    selectedSources_.Clear();
    uint32_t taken = 0;
    const nArray<ShaderSource>& sources = Description().sources;
    for (int32_t i = 0; i < sources.Count(); ++i) {
        const ShaderSource& source = sources[i];
        if (!(source.targets & targetBit)) continue;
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
        taken |= stageBit;
    }
    if (taken == 0) {
        const char* target = TargetName(targetBit);
        stageLog_.ErrorFormat("No shader source is specified for target '%s'.", target ? target : "");
        return false;
    }
    return true;
}

bool Driver::TranslateStage(const ShaderSource* source, uint32_t targetBit) {
    const char* stage = StageName(source->stage);
    const char* target = TargetName(targetBit);
    stageLog_.InfoFormat("Translating %s shader for target '%s'...", stage ? stage : "", target ? target : "");
    stageLog_.indent += 1;
    // The preprocessor and the target translators are not part of this build.
    stageLog_.ErrorFormat("no translator is available for target '%s'.", target ? target : "");
    stageLog_.indent -= 1;
    return false;
}

bool Driver::TranslateAllTargets(nArray<nString>* dependencyList) {
    bool result = true;
    for (uint32_t bit = 1; bit <= TARGET_SPIRV; bit <<= 1) {
        if (!(targets_ & bit)) continue;
        if (!CollectSources(bit, dependencyList)) {
            result = false;
            continue;
        }
        for (int32_t i = 0; i < selectedSources_.Count(); ++i) {
            if (!TranslateStage(selectedSources_[i], bit)) result = false;
            AppendLog(&mainLog_, stageLog_);
            stageLog_.Clear();
            stageLog_.indent = 1;
        }
    }
    return result;
}

void Driver::Reset() {
    name_.Set("");
    mainLog_.Clear();
    stageLog_.Clear();
    parser_.ClearProgram();
    code_.Free();
    reader_.Clear();
    reader_.ClearReadState();
    selectedSources_.Clear();
    targets_ = 0;
}

Driver& GetDriver() {
    static Driver driver;
    return driver;
}

}  // namespace ShaderTool
