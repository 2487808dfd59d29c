// The single entry object of the shader compiler. The engine's shader loader reads a Shader
// XML through it, takes the description and code out, and resets it for the next shader;
// the vqshader tool translates and compiles through the same object.
#pragma once

#include <stdint.h>

#include <string>
#include <unordered_map>

#include "core/nArray.h"
#include "core/nString.h"
#include "shadertool/driver/CompilerLog.h"
#include "shadertool/driver/ShaderCodeSet.h"
#include "shadertool/driver/ShaderDescription.h"
#include "shadertool/driver/ShaderTargets.h"
#include "shadertool/driver/ShaderXml.h"
#include "shadertool/frontend/ParserContext.h"
#include "shadertool/frontend/Preprocessor.h"

namespace ShaderTool {

struct TranslateOptions {
    nString rootPrefix;  // only its length is used
    nArray<nString> definitions;
    uint32_t levels = 0;
    uint32_t targets = 0;
    bool compile = false;
    bool compilerOption0 = false;
    bool compilerOption1 = false;
    bool listMacros = false;
    bool preprocessOnly = false;
    bool descriptionRead = false;
};

class Translator;

// What a back-end compiler hands back: the Driver keeps the code and logs the message.
struct CompileResult {
    nArray<uint8_t> code;
    nArray<uint8_t> extra;
    nString message;
};

// A back-end compiler of a binary target's text; the game installs none.
class Compiler {
public:
    virtual ~Compiler() {}
    virtual bool Compile(uint32_t targetBit, uint32_t levelBit, int32_t stage, const char* text, uint32_t options,
                         CompileResult* result) = 0;
};

typedef std::unordered_map<std::string, nArray<nString>> DependencyMap;

class Driver {
public:
    Driver();
    ~Driver();
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    // Makes the targets' translators, stores the output directory (with a final "/") and, on
    // request, a new dependency map.
    bool Initialize(uint32_t targets, uint32_t level, const char* outputDirectory, bool createDependencyMap);
    bool TranslateShaderXml(const char* path, const TranslateOptions& options);
    // ok: the file was read and checked; translate: there is something to translate.
    void PrepareShaderXml(const char* path, const TranslateOptions& options, bool* ok, bool* translate);
    void RegisterTranslators(uint32_t targets);
    Translator* CreateTranslator(uint32_t targetBit);
    // Installs (or with null removes) the compiler of the target's compiler slot; the Driver
    // owns it from then on.
    void SetCompiler(uint32_t targetBit, Compiler* compiler);
    // With target folders each target's files go below <output directory><TARGET>/, the layout
    // the engine's loader reads precompiled code from, so that targets written by one run keep
    // apart; without (the default) they go straight into the output directory.
    void SetTargetFolders(bool on) { targetFolders_ = on; }
    Translator* GetTranslator(uint32_t targetBit);
    bool CheckTargetCapabilities(const ShaderDescription& description, const TargetCapabilities& capabilities,
                                 uint32_t targetBit);
    bool CheckAllTargetCapabilities();
    // Chooses the sources of a target: a target-specific source wins over a general one.
    bool CollectSources(uint32_t targetBit, nArray<nString>* dependencyList);

    bool TranslateStage(const ShaderSource* source, uint32_t targetBit, nArray<nString>* dependencyList);
    bool ParseAndTranslate(const ShaderSource* source, uint32_t targetBit, Translator* translator);
    bool RunTranslator(Translator* translator, int32_t stage, uint32_t targetBit);
    // The file of a stage is <output directory>[<TARGET>/]<name>.<stage>.
    bool WriteOutput(Translator* translator, int32_t stage, bool outputToFileOnly, uint32_t targetBit);
    bool WriteTextFile(const char* path, const char* text, int32_t length);
    bool Compile(const char* text, uint32_t targetBit, int32_t stage);
    bool CompileLevels(Compiler* compiler, const char* text, uint32_t targetBit, uint32_t level, int32_t stage);

    bool ReadShaderXmlFile(const char* path, bool reload, bool sourcesWithoutCode);
    bool ReadSources();
    // Moves the stage log into the main log under an optional "header:" line.
    void Log(const char* header);
    static void AppendLog(CompilerLog* destination, const CompilerLog& source);
    nString MakeOutputName(const char* path) const;
    // With a dependency map: true when the path's list (made when missing) is not empty and
    // every listed file exists and is not newer than the time of the last translation.
    bool IsUpToDate(const char* path, uint32_t translatedTime);
    // The newest modification time of the path's dependencies; 0 without a map or when the
    // information of one of them cannot be had.
    uint32_t NewestDependencyTime(const char* path);
    // Back to the state between two Shader XMLs; only the dependency map survives.
    void Reset();

    ShaderXml& Reader() { return reader_; }
    ShaderDescription& Description() { return reader_.Description(); }
    ShaderCodeSet& Code() { return code_; }
    CompilerLog& MainLog() { return mainLog_; }
    CompilerLog& StageLog() { return stageLog_; }
    ParserContext& Parser() { return parser_; }
    Preprocessor& GetPreprocessor() { return preprocessor_; }
    const nArray<const ShaderSource*>& SelectedSources() const { return selectedSources_; }
    const nString& Name() const { return name_; }
    const char* OutputDirectory() const { return outputDirectory_.Get(); }
    DependencyMap* Dependencies() { return dependencies_; }
    const nArray<TargetCapabilities>& Capabilities() const { return capabilities_; }

private:
    bool TranslateAllTargets(nArray<nString>* dependencyList);
    nArray<nString>* DependencyList(const char* path);

    nString name_;
    Compiler* compilers_[TARGET_COUNT] = {};
    CompilerLog stageLog_;
    CompilerLog mainLog_;
    nString outputDirectory_;
    ParserContext parser_;
    Preprocessor preprocessor_;
    ShaderCodeSet code_;
    ShaderXml reader_;
    nArray<const ShaderSource*> selectedSources_;
    DependencyMap* dependencies_ = nullptr;
    Translator* translators_[TARGET_COUNT] = {};
    nArray<TargetCapabilities> capabilities_;
    TranslateOptions options_;
    uint32_t targets_ = 0;
    bool targetFolders_ = false;
};

// The one Driver of the program, made on first use and destroyed at exit. Every use happens
// under the engine mutex "ShaderTranslator".
Driver& GetDriver();

}  // namespace ShaderTool
