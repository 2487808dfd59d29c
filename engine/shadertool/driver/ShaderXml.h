// Reads a Shader XML into a checked ShaderDescription, writing each problem as an error line
// into the compiler log. One reader with its description lives inside the Driver and is
// cleared between files.
#pragma once

#include <stdint.h>

#include "core/nArray.h"
#include "core/nString.h"
#include "shadertool/driver/ShaderDescription.h"

class EngineDMDatabase;
class EngineDMArray;
class EngineDMNode;

namespace ShaderTool {

struct CompilerLog;

class ShaderXml {
public:
    explicit ShaderXml(CompilerLog* log);
    ShaderXml(const ShaderXml&) = delete;
    ShaderXml& operator=(const ShaderXml&) = delete;

    // Reads a file through the data manager (dropping its cached copy first on reload).
    bool ReadFile(const char* path, bool reload, bool sourcesWithoutCode);
    // Reads Shader XML text held in memory; directory and path stay as they are.
    bool ReadText(const char* text, bool sourcesWithoutCode);
    // Reads every array of the current database.
    bool Read(bool sourcesWithoutCode);
    // The "sources" array with code, and without it.
    bool ReadSourcesArray();
    bool ReadSourcesWithoutCode();
    // Pixel sources first; within a stage target lists before all-target sources.
    void SortSources();
    // Empties the description for the next file (list storage is kept).
    void Clear();
    // Forgets the directory, the source line table and the ray-tracing-group flag.
    void ClearReadState();

    ShaderDescription& Description() { return description_; }
    const ShaderDescription& Description() const { return description_; }
    const char* Directory() const { return directory_.Get(); }
    const char* Path() const { return path_.Get(); }
    bool SourcesWithoutCode() const { return sourcesWithoutCode_; }
    const nArray<int32_t>& SourceLines() const { return sourceLines_; }

private:
    const EngineDMArray* Array(const char* id) const;
    const char* DefinitionsArrayName() const;
    bool ReadInfo(bool* stop);
    bool ReadDefinitions(const EngineDMArray* array, bool insideFile, bool* storing);
    bool ReadVertexInputs();
    bool ReadConstants(const char* arrayName, ConstantList* list);
    bool ReadVertexOutputs();
    bool ReadTextures();
    bool ReadPixelOutputs();
    bool ReadConstantBuffers();
    bool ReadRayPayloads();
    bool CheckRayPayloadInputs();
    bool CheckStages();
    void ScanSourceLines(const char* text);
    bool CheckId(const char* id, const char* word);
    // Number of a count-like value: digits, or an integer definition; -1 when neither.
    int32_t CountValue(const char* value) const;
    bool ReadSourceStage(const EngineDMNode* node, int32_t number, int32_t* stage);
    bool CheckSourceConflicts(int32_t stage, uint32_t targets);

    CompilerLog* log_;
    ShaderDescription description_;
    nString directory_;
    nString path_;
    nArray<int32_t> sourceLines_;
    const EngineDMDatabase* database_ = nullptr;
    // Text of a Shader XML read from memory, for the source line scan.
    const char* memoryText_ = nullptr;
    bool sourcesWithoutCode_ = false;
    bool rayTracingGroupSet_ = false;
    // Stage and targets of every source accepted so far, with or without code.
    nArray<int32_t> acceptedStages_;
    nArray<uint32_t> acceptedTargets_;
};

// A type name of the Shader XML ("FLOAT4", "INT2"...) as a type; count 1 means no array.
// With payloadTypes the UINT names and structure names are accepted too.
TypeInfo TypeFromShaderXmlName(const char* name, int32_t count, int32_t qualifier, bool payloadTypes);
// Decimal integer prefix: blanks, sign, digits; no digits gives 0. Clamped to int32.
int32_t ParseShaderXmlNumber(const char* text);
// True for one of the ten accepted vertex formats.
bool IsValidVertexFormat(uint32_t format);

}  // namespace ShaderTool
