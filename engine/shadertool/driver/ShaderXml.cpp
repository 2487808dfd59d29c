/*
 * Reads a Shader XML, from a file or from memory, into one ShaderDescription and reports problems
 * to the log. ReadFile and ReadText both set database_ and then run Read, which takes the arrays
 * in a fixed order: info first, since its version picks array names, then definitions, since
 * counts may refer to them, and the stage checks last. The section readers append to description_,
 * so Clear belongs between two unrelated reads. Inside a section, checking goes on after a bad
 * node so that one run logs several errors, but nothing more is stored, and a failed section ends
 * the read.
 */
#include "shadertool/driver/ShaderXml.h"

#include <string.h>

#include "core/StringSplitter.h"
#include "shadertool/driver/CompilerLog.h"
#include "shadertool/driver/ShaderTargets.h"
#include "shadertool/driver/ShaderXmlData.h"
#include "shadertool/frontend/Tokenizer.h"

namespace ShaderTool {

namespace {

const char* const kDefinitionWord = "definition / general constant";

// Counts above this make sizes that no constant block can hold; such counts are refused.
const int32_t kMaxConstantCount = 65535;

bool SameText(const nString& a, const char* b) { return a.Length() == (int32_t)strlen(b) && strcmp(a.Get(), b) == 0; }

// The position in kNames is added to CONSTANT_SEMANTIC_WORLD_TRANSFORM, so the names must keep the
// order of the enum values: VIEW_TRANSFORM at index 3 gives that value plus 3. A missing attribute
// is allowed and yields NONE, while an unknown name yields INVALID, which ReadConstants refuses.
int32_t ConstantSemanticFromName(const char* name) {
    static const char* const kNames[] = {
        "WORLD_TRANSFORM", "WORLD_VIEW_TRANSFORM",      "WORLD_VIEW_PROJECTION_TRANSFORM",
        "VIEW_TRANSFORM",  "VIEW_PROJECTION_TRANSFORM", "PROJECTION_TRANSFORM",
    };
    if (!name) return CONSTANT_SEMANTIC_NONE;
    for (int32_t i = 0; i < 6; ++i) {
        if (strcmp(kNames[i], name) == 0) return CONSTANT_SEMANTIC_WORLD_TRANSFORM + i;
    }
    return CONSTANT_SEMANTIC_INVALID;
}

// One row ties a semantic to its bit in the vertex format and to the type of the input variable.
// ReadVertexInputs takes the type from here alone; the XML cannot choose it.
struct VertexSemanticName {
    const char* name;
    int32_t bit;
    int32_t base;
    int32_t size;
};

const VertexSemanticName kVertexSemantics[] = {
    {"POSITION", VERTEX_POSITION, BASE_FLOAT, 4},
    {"COLOR", VERTEX_COLOR, BASE_FLOAT, 4},
    {"TEXTURE_COORDINATE_0", VERTEX_TEXTURE_COORDINATE_0, BASE_FLOAT, 2},
    {"NORMAL", VERTEX_NORMAL, BASE_FLOAT, 3},
    {"TEXTURE_COORDINATE_1", VERTEX_TEXTURE_COORDINATE_1, BASE_FLOAT, 2},
    {"TANGENT", VERTEX_TANGENT, BASE_FLOAT, 3},
    {"BITANGENT", VERTEX_BITANGENT, BASE_FLOAT, 3},
    {"4_BONE_INDICES", VERTEX_4_BONE_INDICES, BASE_UINT, 4},
    {"4_BONE_WEIGHTS", VERTEX_4_BONE_WEIGHTS, BASE_FLOAT, 4},
};

// A missing attribute gives ADDRESS_NONE, which is legal unless compare_function is set, and
// unknown text gives -1. The caller tests for a negative result, so no address value may be below
// 0. FilterFromName follows the same contract.
int32_t AddressFromName(const char* name) {
    if (!name) return ADDRESS_NONE;
    if (strcmp(name, "CLAMP") == 0) return ADDRESS_CLAMP;
    if (strcmp(name, "WRAP") == 0) return ADDRESS_WRAP;
    if (strcmp(name, "MIRROR") == 0) return ADDRESS_MIRROR;
    return -1;
}

int32_t FilterFromName(const char* name) {
    if (!name) return FILTER_NONE;
    if (strcmp(name, "POINT") == 0) return FILTER_POINT;
    if (strcmp(name, "LINEAR") == 0) return FILTER_LINEAR;
    if (strcmp(name, "ANISOTROPIC") == 0) return FILTER_ANISOTROPIC;
    return -1;
}

// An empty text passes, so CountValue reads it as 0. A sign fails, so "-1" is looked up as a
// definition id instead of being parsed.
bool IsDigitsOnly(const char* text) {
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
    }
    return true;
}

// Linear search by exact id, for entry types with an id field. It sees just the entries stored so
// far, so a clash is reported at the later node.
template <typename T>
bool IdTaken(const nArray<T>& list, const char* id) {
    for (int32_t i = 0; i < list.Count(); ++i) {
        if (SameText(list[i].id, id)) return true;
    }
    return false;
}

// Shared by all ShaderXml objects. It has to be set before a file with texture sources is read,
// because GetBitmap returns null without it and ReadTextures then reports an invalid source.
BitmapGetter g_bitmapGetter = nullptr;

}  // namespace

void SetBitmapGetter(BitmapGetter getter) { g_bitmapGetter = getter; }

vq_bitmap_t* XmlData::GetBitmap(const char* name) { return g_bitmapGetter ? g_bitmapGetter(name) : nullptr; }

// Skips leading white space, takes one optional sign and then digits, and ignores whatever
// follows: "12abc" gives 12, while null and "abc" give 0. Out-of-range text is clamped to the
// int32_t limits rather than wrapped.
int32_t ParseShaderXmlNumber(const char* text) {
    if (!text) return 0;
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    int64_t value = 0;
    while (*p >= '0' && *p <= '9') {
        // Growth stops once the value is above 2147483648, which keeps the 64-bit sum from
        // overflowing on long digit runs. For 99999999999 it reaches 9999999999 after ten digits,
        // skips the last one and is clamped to 2147483647 below. The bound is one above the
        // positive limit so that -2147483648 still parses exactly.
        if (value <= 2147483648LL) value = value * 10 + (*p - '0');
        ++p;
    }
    if (negative) value = -value;
    if (value > 2147483647LL) value = 2147483647LL;
    if (value < -2147483647LL - 1) value = -2147483647LL - 1;
    return (int32_t)value;
}

// Only these exact combinations of semantic bits pass; a subset of a valid one is not enough. The
// mask 7 is accepted, but 3 is not.
bool IsValidVertexFormat(uint32_t format) {
    static const uint32_t kFormats[] = {1, 7, 15, 47, 111, 385, 391, 399, 431, 495};
    for (uint32_t valid : kFormats) {
        if (format == valid) return true;
    }
    return false;
}

// Searches the plain types and, when payloadTypes is set, the unsigned types too; another
// non-empty name then becomes a struct type. Null or unmatched names return a default TypeInfo,
// which callers recognise by BASE_NONE. Scalars have vectorSize 1, while matrices have vectorSize
// 0 and a matrixSize.
TypeInfo TypeFromShaderXmlName(const char* name, int32_t count, int32_t qualifier, bool payloadTypes) {
    static const struct {
        const char* name;
        int32_t base;
        int32_t vectorSize;
        int32_t matrixSize;
    } kTypes[] = {
        {"BOOL", BASE_BOOL, 1, 0},      {"FLOAT", BASE_FLOAT, 1, 0},    {"FLOAT2", BASE_FLOAT, 2, 0},
        {"FLOAT3", BASE_FLOAT, 3, 0},   {"FLOAT4", BASE_FLOAT, 4, 0},   {"FLOAT2X2", BASE_FLOAT, 0, 2},
        {"FLOAT3X3", BASE_FLOAT, 0, 3}, {"FLOAT4X4", BASE_FLOAT, 0, 4}, {"INT", BASE_INT, 1, 0},
        {"INT2", BASE_INT, 2, 0},       {"INT3", BASE_INT, 3, 0},       {"INT4", BASE_INT, 4, 0},
    };
    static const char* const kUintNames[] = {"UINT", "UINT2", "UINT3", "UINT4"};
    TypeInfo type;
    if (!name) return type;
    bool found = false;
    for (const auto& entry : kTypes) {
        if (strcmp(entry.name, name) == 0) {
            type.baseType = entry.base;
            type.vectorSize = entry.vectorSize;
            type.matrixSize = entry.matrixSize;
            found = true;
            break;
        }
    }
    if (!found && payloadTypes) {
        for (int32_t i = 0; i < 4; ++i) {
            if (strcmp(kUintNames[i], name) == 0) {
                type.baseType = BASE_UINT;
                type.vectorSize = i + 1;
                found = true;
                break;
            }
        }
        // This has to come after both tables, or UINT4 would turn into a struct.
        if (!found && name[0]) {
            type.baseType = BASE_STRUCT;
            type.name.Set(name);
            found = true;
        }
    }
    if (!found) return TypeInfo();
    // A count of 1 means no array and is stored as 0; a count of 8 is stored as 8. A constant with
    // count="1" thus equals one without a count.
    type.arraySize = count == 1 ? 0 : count;
    type.qualifier = qualifier;
    return type;
}

ShaderXml::ShaderXml(CompilerLog* log) : log_(log) {}

// Empties the result of the last read but leaves database_ and directory_ alone, which
// ClearReadState resets. The ray-tracing group goes back to -1, the value ReadInfo also uses for a
// missing entry.
void ShaderXml::Clear() {
    ShaderDescription& d = description_;
    d.buffers.Clear();
    d.constantBuffers.Clear();
    d.definitions.Clear();
    d.images.Clear();
    d.pixelOutputs.Clear();
    d.rayPayloads.Clear();
    d.sources.Clear();
    d.textures.Clear();
    d.vertexInputs.Clear();
    d.vertexOutputs.Clear();
    ConstantList* lists[] = {&d.constants, &d.pixelConstants, &d.vertexConstants};
    for (ConstantList* list : lists) {
        list->entries = nArray<ConstantEntry>();
        list->pushConstantOffset = -1;
    }
    d.tags.Set("");
    d.rayTracingGroup = -1;
    d.stages = 0;
    d.targets = 0;
    d.version = 0;
    d.vertexFormat = 0;
}

// Drops the pointer to the last database without releasing the database itself. Afterwards Array
// returns null for each name until the next read.
void ShaderXml::ClearReadState() {
    database_ = nullptr;
    directory_.Set("");
    sourceLines_.Clear();
    rayTracingGroupSet_ = false;
}

// With reload set, the database is released first so that GetDatabase does not hand back the one
// already held. The database stays in database_ after the return, so Array keeps working until
// ClearReadState or another read.
bool ShaderXml::ReadFile(const char* path, bool reload, bool sourcesWithoutCode) {
    if (!path) path = "";
    if (reload) XmlData::ReleaseDatabase(path);
    nString loadError;
    EngineDMDatabase* database = XmlData::GetDatabase(path, &loadError);
    if (!database) {
        log_->Error(loadError.Length() > 0 ? loadError.Get() : "file does not exist.");
        return false;
    }
    // ReadDefinitions appends the file attribute straight to directory_, so it needs the closing
    // slash: "shaders" and "common.xml" would otherwise join to "shaderscommon.xml".
    directory_ = XmlData::PathDirectory(path);
    // A directory that already ends in "/" (a bare scheme such as res://) gets no second one.
    if (directory_.Length() > 0 && directory_.Get()[directory_.Length() - 1] != '/') {
        directory_.Append("/");
    }
    path_.Set(path);
    database_ = database;
    memoryText_ = nullptr;
    bool result = Read(sourcesWithoutCode);
    sourcesWithoutCode_ = sourcesWithoutCode;
    return result;
}

// Reads a text owned by the caller through a database that lives only for this call. directory_ is
// not touched, so relative definition files are looked up where the last ReadFile left it.
bool ShaderXml::ReadText(const char* text, bool sourcesWithoutCode) {
    if (!text) return false;
    nString loadError;
    EngineDMDatabase* database = XmlData::LoadFromMemory(text, (int32_t)strlen(text), &loadError);
    if (!database) {
        log_->Error(loadError.Get());
        return false;
    }
    const EngineDMDatabase* previous = database_;
    database_ = database;
    memoryText_ = text;
    bool result = Read(sourcesWithoutCode);
    sourcesWithoutCode_ = sourcesWithoutCode;
    memoryText_ = nullptr;
    // Must be put back before the free; otherwise Array would search a freed database on the next
    // call.
    database_ = previous;
    XmlData::FreeDatabase(database);
    return result;
}

// ReadVertexInputs and the readers like it turn null into a count of zero, so a missing array acts
// like an empty one.
const EngineDMArray* ShaderXml::Array(const char* id) const {
    return database_ ? XmlData::FindArray(database_, id) : nullptr;
}

// Files up to version 2.3 keep definitions under "constants"; from 2.4 on that name holds shader
// constants, which Read picks up separately. An included definition file is searched by the
// version of the including Shader XML, not its own.
const char* ShaderXml::DefinitionsArrayName() const {
    return description_.version <= ShaderXmlVersion(2, 3) ? "constants" : "definitions";
}

// Logs at most one error per id. After a null id the callers carry on with "?" so that later
// messages have a name to print; such a node is not stored, because nodeOk is already false.
bool ShaderXml::CheckId(const char* id, const char* word) {
    if (!id) {
        log_->ErrorFormat("%s does not have 'id' attribute.", word);
        return false;
    }
    if (id[0] == '_') {
        log_->ErrorFormat("%s id starts with an underscore.", word);
        return false;
    }
    // Ids are written into the translated texts, where every target reserves a "__".
    if (strstr(id, "__")) {
        log_->ErrorFormat("%s id '%s' holds two underscores in a row.", word, id);
        return false;
    }
    return true;
}

// Resolves a value that is either plain digits or the id of an integer definition: with a
// definition BONES = 64, both "64" and "BONES" give 64. An unknown id or a definition of another
// type gives -1, which the callers refuse. The definitions must have been read before.
int32_t ShaderXml::CountValue(const char* value) const {
    if (IsDigitsOnly(value)) return ParseShaderXmlNumber(value);
    const nArray<DefinitionEntry>& definitions = description_.definitions;
    for (int32_t i = 0; i < definitions.Count(); ++i) {
        if (SameText(definitions[i].id, value)) {
            if (definitions[i].type != DEFINITION_INTEGER) return -1;
            return ParseShaderXmlNumber(definitions[i].value.Get());
        }
    }
    return -1;
}

bool ShaderXml::Read(bool sourcesWithoutCode) {
    bool stop = false;
    if (!ReadInfo(&stop)) return false;
    // Without an info array the read ends here as a success with version 0, and no other array is
    // looked at.
    if (stop) return true;
    bool storing = true;
    const EngineDMArray* definitions = Array(DefinitionsArrayName());
    // The storing flag is shared with included files, so an error in one of them also stops the
    // storing of later definitions in the Shader XML.
    if (definitions && !ReadDefinitions(definitions, false, &storing)) return false;
    if (!ReadVertexInputs()) return false;
    if (!ReadConstants("vertex_constants", &description_.vertexConstants)) return false;
    if (!ReadVertexOutputs()) return false;
    if (!ReadConstants("pixel_constants", &description_.pixelConstants)) return false;
    if (!ReadTextures()) return false;
    if (!ReadPixelOutputs()) return false;
    // In versions 2.2 and 2.3 this array has already been read as definitions, so reading it here
    // too would test definitions as shader constants.
    if (description_.version >= ShaderXmlVersion(2, 4) && !ReadConstants("constants", &description_.constants)) {
        return false;
    }
    if (!ReadConstantBuffers()) return false;
    if (!ReadRayPayloads()) return false;
    if (sourcesWithoutCode ? !ReadSourcesWithoutCode() : !ReadSourcesArray()) return false;
    SortSources();
    // These checks weigh textures, constants and payloads against the stages of the whole file, so
    // they have to come last.
    return CheckStages();
}

bool ShaderXml::ReadInfo(bool* stop) {
    description_.version = 0;
    const EngineDMArray* info = Array("info");
    if (!info) {
        *stop = true;
        return true;
    }
    // A missing version or revision parses as 0, so a file without a version entry falls below 2.2
    // and is refused. Both parts are packed into one integer, 2.5 becoming 2 * 65536 + 5 = 131077,
    // so that plain comparisons put versions in order.
    uint32_t major = (uint32_t)ParseShaderXmlNumber(XmlData::ArrayValue(info, "version", "value"));
    uint32_t revision = (uint32_t)ParseShaderXmlNumber(XmlData::ArrayValue(info, "revision", "value"));
    description_.version = (major << 16) | revision;
    if (description_.version < ShaderXmlVersion(2, 2)) {
        log_->Error("file is of invalid version.");
        return false;
    }
    description_.tags.Set(XmlData::ArrayValue(info, "tags", "value"));
    const char* target = XmlData::ArrayValue(info, "target", "value");
    if (target) {
        description_.targets = TargetListFromString(target);
        if (description_.targets == 0) {
            log_->Error("info array has invalid target(s).");
            return false;
        }
    } else {
        // The feature level counts only when there is no target entry. Level 2 drops ESSL20, 127 &
        // ~1 = 126, and level 3 leaves HLSL12 and SPIRV, 16 + 64 = 80. With neither entry all
        // targets are on.
        const char* level = XmlData::ArrayValue(info, "feature_level", "value");
        if (!level) {
            description_.targets = TARGET_ALL;
        } else {
            switch (ParseShaderXmlNumber(level)) {
                case 1:
                    description_.targets = TARGET_ALL;
                    break;
                case 2:
                    description_.targets = TARGET_ALL & ~TARGET_ESSL20;
                    break;
                case 3:
                    description_.targets = TARGET_HLSL12 | TARGET_SPIRV;
                    break;
                default:
                    log_->Error("info array has invalid feature level.");
                    return false;
            }
        }
    }
    // The flag belongs to this file: a ray-tracing file read before must not leave it set.
    const char* group = XmlData::ArrayValue(info, "ray_tracing_group", "value");
    rayTracingGroupSet_ = group != nullptr;
    description_.rayTracingGroup = group ? ParseShaderXmlNumber(group) : -1;
    return true;
}

// Walks one definitions array and calls itself for a file node, so included entries take effect at
// the place of that node. insideFile limits this to one level. A node with both id and file counts
// as an id node. One bad node makes the result false, though the walk goes on to log the rest.
bool ShaderXml::ReadDefinitions(const EngineDMArray* array, bool insideFile, bool* storing) {
    bool ok = true;
    int32_t count = XmlData::NodeCount(array);
    for (int32_t i = 0; i < count; ++i) {
        const EngineDMNode* node = XmlData::NodeAt(array, i);
        const char* id = XmlData::NodeValue(node, "id");
        const char* file = XmlData::NodeValue(node, "file");
        bool nodeOk = true;
        if (id) {
            if (id[0] == '_') {
                log_->ErrorFormat("%s id starts with an underscore.", kDefinitionWord);
                nodeOk = false;
            }
            const char* value = XmlData::NodeValue(node, "value");
            if (!value) {
                log_->ErrorFormat("%s '%s' does not have 'value' attribute.", kDefinitionWord, id);
                nodeOk = false;
            }
            if (nodeOk && *storing) {
                int32_t kind = ClassifyValueText(value);
                // Results other than 7 are stored as they are, so ClassifyValueText and the
                // DEFINITION_ values have to agree; CountValue relies on this when it tests for
                // DEFINITION_INTEGER.
                int32_t type = kind == 7 ? DEFINITION_OTHER : kind;
                bool replaced = false;
                nArray<DefinitionEntry>& list = description_.definitions;
                // A later definition with the same id overwrites value and type but keeps its
                // place in the list, so the Shader XML can replace values from a file included
                // further up.
                for (int32_t d = 0; d < list.Count(); ++d) {
                    if (SameText(list[d].id, id)) {
                        list[d].value.Set(value);
                        list[d].type = type;
                        replaced = true;
                        break;
                    }
                }
                if (!replaced) {
                    DefinitionEntry entry;
                    entry.id.Set(id);
                    entry.value.Set(value);
                    entry.type = type;
                    list.Add(entry);
                }
            }
        } else if (file) {
            if (insideFile) {
                log_->ErrorFormat("%s files are not allowed outside Shader XMLs.", kDefinitionWord);
                nodeOk = false;
            } else {
                nString path = directory_;
                path.Append(file);
                if (!XmlData::FileExists(path.Get())) {
                    log_->ErrorFormat("%s file path '%s' does not exist.", kDefinitionWord, path.Get());
                    nodeOk = false;
                } else {
                    nString loadError;
                    EngineDMDatabase* database = XmlData::GetDatabase(path.Get(), &loadError);
                    // Developer mode reads the file afresh, unless it is the database being read right
                    // now (a Shader XML naming itself), which must stay alive.
                    if (database && database != database_ && XmlData::IsDeveloperMode()) {
                        XmlData::ReleaseDatabase(path.Get());
                        database = XmlData::GetDatabase(path.Get(), &loadError);
                    }
                    if (loadError.Length() > 0) log_->Error(loadError.Get());
                    const EngineDMArray* fileArray =
                        database ? XmlData::FindArray(database, DefinitionsArrayName()) : nullptr;
                    // A file that lacks the array is refused here, whereas a Shader XML without
                    // definitions passes in Read.
                    if (!fileArray || !ReadDefinitions(fileArray, true, storing)) nodeOk = false;
                }
            }
        } else {
            log_->ErrorFormat("%s does not have 'id' attribute.", kDefinitionWord);
            nodeOk = false;
        }
        if (!nodeOk) {
            // From here on nodes are only checked. The caller's flag is cleared through the
            // pointer, so a fault in an included file stops storing outside it too.
            ok = false;
            *storing = false;
        }
    }
    return ok;
}

// Collects the vertex inputs and combines their semantic bits into vertexFormat, which must match
// a mask in IsValidVertexFormat. A missing or empty array fails with the format error.
// vertexFormat is written even when the function fails.
bool ShaderXml::ReadVertexInputs() {
    const EngineDMArray* array = Array("vertex_input");
    int32_t count = array ? XmlData::NodeCount(array) : 0;
    bool ok = true;
    if (count > MAX_VERTEX_INPUTS) {
        log_->ErrorFormat("too many vertex input variables, the maximum is %i.", (int)MAX_VERTEX_INPUTS);
        ok = false;
    }
    uint32_t format = 0;
    for (int32_t i = 0; i < count; ++i) {
        const EngineDMNode* node = XmlData::NodeAt(array, i);
        const char* id = XmlData::NodeValue(node, "id");
        bool nodeOk = CheckId(id, "vertex input variable");
        if (!id) id = "?";
        const char* semanticName = XmlData::NodeValue(node, "semantic");
        const VertexSemanticName* semantic = nullptr;
        for (const VertexSemanticName& entry : kVertexSemantics) {
            if (semanticName && strcmp(entry.name, semanticName) == 0) semantic = &entry;
        }
        VertexInputEntry input;
        input.id.Set(id);
        if (!semantic) {
            log_->ErrorFormat("vertex input variable '%s' has invalid semantic.", id);
            nodeOk = false;
        } else {
            input.semantic = semantic->bit;
            input.type = MakeVectorType(semantic->base, semantic->size);
            input.type.qualifier = QUALIFIER_CONST;
            // The bit is added even if the id is bad, so a faulty id does not bring a format error
            // on top.
            format |= (uint32_t)semantic->bit;
        }
        if (nodeOk && IdTaken(description_.vertexInputs, id)) {
            log_->ErrorFormat("%s with name '%s' already exists.", "vertex input", id);
            nodeOk = false;
        }
        if (!nodeOk) ok = false;
        // Storing needs both flags: nodeOk for this node and ok for those before it. After a
        // failure the list therefore holds just the nodes ahead of the first bad one. The readers
        // below follow the same rule.
        if (nodeOk && ok) description_.vertexInputs.Add(input);
    }
    description_.vertexFormat = format;
    if (count == 0 || !IsValidVertexFormat(format)) {
        log_->Error("vertex input format is invalid.");
        ok = false;
    }
    return ok;
}

// Serves the vertex, pixel and common constants alike, with the array name in the messages to tell
// them apart. Ids must be unique within one list; the same id in vertex and pixel constants passes
// here.
bool ShaderXml::ReadConstants(const char* arrayName, ConstantList* list) {
    const EngineDMArray* array = Array(arrayName);
    int32_t count = array ? XmlData::NodeCount(array) : 0;
    bool ok = true;
    for (int32_t i = 0; i < count; ++i) {
        const EngineDMNode* node = XmlData::NodeAt(array, i);
        bool nodeOk = true;
        const char* id = XmlData::NodeValue(node, "id");
        if (!id) {
            log_->ErrorFormat("constant variable (%s) does not have 'id' attribute.", arrayName);
            nodeOk = false;
            id = "?";
        } else if (id[0] == '_') {
            log_->ErrorFormat("constant variable (%s) id starts with an underscore.", arrayName);
            nodeOk = false;
        } else if (strstr(id, "__")) {
            log_->ErrorFormat("constant variable (%s) id '%s' holds two underscores in a row.", arrayName, id);
            nodeOk = false;
        }
        const char* countText = XmlData::NodeValue(node, "count");
        // A missing count means 1, but a written one must resolve to 1..65535. An unknown
        // definition name arrives as -1 and fails the same test.
        int32_t arrayCount = countText ? CountValue(countText) : 1;
        if (arrayCount < 1 || arrayCount > kMaxConstantCount) {
            log_->ErrorFormat("constant variable (%s) '%s' has invalid count.", arrayName, id);
            nodeOk = false;
        }
        const char* typeName = XmlData::NodeValue(node, "type");
        ConstantEntry entry;
        entry.id.Set(id);
        entry.type = TypeFromShaderXmlName(typeName, arrayCount, QUALIFIER_CONST, false);
        bool typeAccepted = false;
        if (typeName) {
            // TypeFromShaderXmlName knows more types than a constant may have: FLOAT3 or INT is
            // found there and turned down by this list.
            static const char* const kAccepted[] = {"FLOAT4", "INT4", "FLOAT2X2", "FLOAT3X3", "FLOAT4X4"};
            for (const char* accepted : kAccepted) {
                if (strcmp(accepted, typeName) == 0) typeAccepted = true;
            }
        }
        if (!typeAccepted) {
            log_->ErrorFormat("constant variable (%s) '%s' has invalid type.", arrayName, id);
            nodeOk = false;
        }
        entry.semantic = ConstantSemanticFromName(XmlData::NodeValue(node, "semantic"));
        if (entry.semantic == CONSTANT_SEMANTIC_INVALID) {
            log_->ErrorFormat("constant variable (%s) '%s' has invalid semantic.", arrayName, id);
            nodeOk = false;
        }
        if (nodeOk) {
            // A matrix takes 64 bytes whatever its dimension and a vector 16: FLOAT3X3 with count
            // 10 gives 640, FLOAT4 with count 3 gives 48. Refused counts do not get here, so the
            // product is at most 64 * 65535 = 4194240 and fits.
            entry.size = (entry.type.matrixSize > 0 ? 64 : 16) * arrayCount;
            if (IdTaken(list->entries, id)) {
                log_->ErrorFormat("%s with name '%s' already exists.", "shader constant", id);
                nodeOk = false;
            }
        }
        if (!nodeOk) ok = false;
        if (nodeOk && ok) list->entries.Add(entry);
    }
    return ok;
}

// Requires one output with the POSITION semantic; other semantics are ignored without an error. A
// file without the array fails for lack of a position.
bool ShaderXml::ReadVertexOutputs() {
    const EngineDMArray* array = Array("vertex_output");
    int32_t count = array ? XmlData::NodeCount(array) : 0;
    bool ok = true;
    bool positionSeen = false;
    bool positionUsed = false;
    for (int32_t i = 0; i < count; ++i) {
        const EngineDMNode* node = XmlData::NodeAt(array, i);
        const char* id = XmlData::NodeValue(node, "id");
        bool nodeOk = CheckId(id, "vertex output variable");
        if (!id) id = "?";
        VertexOutputEntry output;
        output.id.Set(id);
        output.type = TypeFromShaderXmlName(XmlData::NodeValue(node, "type"), 1, 0, false);
        if (output.type.baseType == BASE_NONE) {
            log_->ErrorFormat("vertex output variable '%s' has invalid type.", id);
            nodeOk = false;
        }
        const char* semantic = XmlData::NodeValue(node, "semantic");
        if (semantic && strcmp(semantic, "POSITION") == 0) {
            if (positionSeen) {
                log_->Error("multiple vertex output variables with semantic 'POSITION' exist.");
                nodeOk = false;
            } else if (output.type.vectorSize != 4) {
                log_->ErrorFormat("vertex output position variable '%s' is not of type 'FLOAT4'.", id);
                nodeOk = false;
            }
            // Set even when the node is bad, so that a position of the wrong type is not also
            // reported as missing at the end.
            positionSeen = true;
            output.isPosition = true;
            if (nodeOk && !positionUsed) {
                output.used = true;
                positionUsed = true;
            }
        }
        if (nodeOk && IdTaken(description_.vertexOutputs, id)) {
            log_->ErrorFormat("%s with name '%s' already exists.", "vertex output", id);
            nodeOk = false;
        }
        if (!nodeOk) ok = false;
        if (nodeOk && ok) description_.vertexOutputs.Add(output);
    }
    if (!positionSeen) {
        log_->Error("no vertex output variable with semantic 'POSITION' specified.");
        ok = false;
    }
    return ok;
}

// Files from version 2.5 on read "textures", where each entry names its stages; older ones read
// "pixel_textures", where the pixel stage is implied. The other checks are shared.
bool ShaderXml::ReadTextures() {
    bool texturesArray = description_.version >= ShaderXmlVersion(2, 5);
    const char* listWord = texturesArray ? "texture" : "pixel texture";
    const EngineDMArray* array = Array(texturesArray ? "textures" : "pixel_textures");
    int32_t count = array ? XmlData::NodeCount(array) : 0;
    bool ok = true;
    if (count > MAX_TEXTURES) {
        log_->ErrorFormat(texturesArray ? "too many texture variables, the maximum is %i."
                                        : "too many pixel texture variables, the maximum is %i.",
                          (int)MAX_TEXTURES);
        ok = false;
    }
    for (int32_t i = 0; i < count; ++i) {
        const EngineDMNode* node = XmlData::NodeAt(array, i);
        const char* id = XmlData::NodeValue(node, "id");
        bool nodeOk = CheckId(id, "texture variable");
        if (!id) id = "?";
        TextureEntry texture;
        texture.id.Set(id);

        const char* slot = XmlData::NodeValue(node, "slot");
        // A missing slot stays -1 and is fine at this point; CheckStages demands one later if the
        // file has sources but no vertex or pixel stage. A written negative slot is an error.
        texture.slot = slot ? ParseShaderXmlNumber(slot) : -1;
        if (texture.slot < 0 && slot) {
            log_->ErrorFormat("texture variable '%s' has invalid slot.", id);
            nodeOk = false;
        }

        const char* typeName = XmlData::NodeValue(node, "type");
        texture.type = MakeTextureType(TEXTURE_KIND_NONE);
        if (typeName) {
            static const char* const kKinds[] = {"2D", "3D", "CUBE"};
            // The loop index is stored as the texture kind, so kKinds must keep the order of the
            // TEXTURE_KIND_ values. "CUBE" matches in full, "2D[]" leaves the rest "[]" and gets
            // arraySize -1 instead of a length, and "2DX" matches neither way and stays NONE.
            for (int32_t kind = 0; kind < 3; ++kind) {
                size_t length = strlen(kKinds[kind]);
                if (strncmp(typeName, kKinds[kind], length) != 0) continue;
                if (typeName[length] == 0) {
                    texture.type.textureKind = kind;
                } else if (strcmp(typeName + length, "[]") == 0) {
                    texture.type.textureKind = kind;
                    texture.type.arraySize = -1;
                }
            }
        }
        if (texture.type.textureKind == TEXTURE_KIND_NONE) {
            log_->ErrorFormat("texture variable '%s' has invalid type.", id);
            nodeOk = false;
        }

        int32_t* addresses[] = {&texture.addressU, &texture.addressV, &texture.addressW};
        static const char* const kAddressKeys[] = {"address_u", "address_v", "address_w"};
        for (int32_t a = 0; a < 3; ++a) {
            *addresses[a] = AddressFromName(XmlData::NodeValue(node, kAddressKeys[a]));
            // An invalid mode is logged and then set to ADDRESS_NONE, so the compare_function
            // check below treats it as missing.
            if (*addresses[a] < 0) {
                *addresses[a] = ADDRESS_NONE;
                log_->ErrorFormat("pixel texture variable '%s' has invalid address mode.", id);
                nodeOk = false;
            }
        }
        int32_t* filters[] = {&texture.filterMag, &texture.filterMin, &texture.filterMip};
        static const char* const kFilterKeys[] = {"filter_mag", "filter_min", "filter_mip"};
        for (int32_t f = 0; f < 3; ++f) {
            *filters[f] = FilterFromName(XmlData::NodeValue(node, kFilterKeys[f]));
            if (*filters[f] < 0) {
                *filters[f] = FILTER_NONE;
                log_->ErrorFormat("pixel texture variable '%s' has invalid filter mode.", id);
                nodeOk = false;
            }
        }

        if (XmlData::NodeValue(node, "sample_compare")) {
            log_->ErrorFormat(
                "pixel texture variable '%s' specifies removed 'sample_compare' attribute. Change the "
                "attribute definition to 'compare_function=\"GREATER_OR_EQUAL\"'. As the old behaviour "
                "used 'less or equal' comparison, adjust the results of sampleTextureCompare*() calls "
                "accordingly.",
                id);
            nodeOk = false;
        }
        const char* compare = XmlData::NodeValue(node, "compare_function");
        if (compare) {
            if (strcmp(compare, "GREATER_OR_EQUAL") == 0) {
                texture.compare = true;
                // All three address modes and all three filters have to be given; five of the six
                // still fail. Without compare_function each may be left out.
                bool complete = true;
                for (int32_t* a : addresses) complete = complete && *a != ADDRESS_NONE;
                for (int32_t* f : filters) complete = complete && *f != FILTER_NONE;
                if (!complete) {
                    log_->ErrorFormat(
                        "pixel texture variable '%s' specifies 'compare_function', but does not specify all "
                        "address modes and/or filter modes.",
                        id);
                    nodeOk = false;
                }
            } else {
                log_->ErrorFormat("pixel texture variable '%s' has invalid comparison function.", id);
                nodeOk = false;
            }
        }

        const char* source = XmlData::NodeValue(node, "source");
        if (source) {
            texture.source = XmlData::GetBitmap(source);
            if (!texture.source) {
                log_->ErrorFormat("texture variable '%s' has invalid source.", id);
                nodeOk = false;
            }
        }

        if (!texturesArray) {
            texture.stages = 1u << STAGE_PIXEL;
        } else {
            const char* stages = XmlData::NodeValue(node, "stages");
            if (stages) {
                // Stage bits are combined with OR: "vertex,pixel" gives 1 + 2 = 3, and a repeated
                // name changes nothing. Ray-tracing stage names are refused here.
                StringSplitter items(stages, ',');
                for (int32_t item = 0; item < items.Count(); ++item) {
                    const char* name = items.Part(item);
                    if (strcmp(name, "vertex") == 0) {
                        texture.stages |= 1u << STAGE_VERTEX;
                    } else if (strcmp(name, "pixel") == 0) {
                        texture.stages |= 1u << STAGE_PIXEL;
                    } else {
                        log_->ErrorFormat("invalid shader stage '%s' specified in %s", name, "texture variable");
                        nodeOk = false;
                    }
                }
            }
            if (texture.stages == 0) {
                log_->ErrorFormat("texture variable '%s' has invalid shader stages.", id);
                nodeOk = false;
            }
        }

        // Textures without a slot skip this test, as several of them may share -1.
        if (texture.slot >= 0) {
            for (int32_t t = 0; t < description_.textures.Count(); ++t) {
                if (description_.textures[t].slot == texture.slot) {
                    log_->ErrorFormat("%s '%s' has already used slot.", listWord, id);
                    nodeOk = false;
                    break;
                }
            }
        }
        if (nodeOk && IdTaken(description_.textures, id)) {
            log_->ErrorFormat("%s with name '%s' already exists.", listWord, id);
            nodeOk = false;
        }
        if (!nodeOk) ok = false;
        if (nodeOk && ok) description_.textures.Add(texture);
    }
    return ok;
}

// Outputs are bare names kept in array order. A missing array is no error and adds nothing to the
// list.
bool ShaderXml::ReadPixelOutputs() {
    const EngineDMArray* array = Array("pixel_output");
    int32_t count = array ? XmlData::NodeCount(array) : 0;
    bool ok = true;
    for (int32_t i = 0; i < count; ++i) {
        const char* id = XmlData::NodeValue(XmlData::NodeAt(array, i), "id");
        bool nodeOk = CheckId(id, "pixel output variable");
        if (!id) id = "?";
        if (nodeOk) {
            for (int32_t p = 0; p < description_.pixelOutputs.Count(); ++p) {
                if (SameText(description_.pixelOutputs[p], id)) {
                    log_->ErrorFormat("%s with name '%s' already exists.", "pixel output", id);
                    nodeOk = false;
                    break;
                }
            }
        }
        if (!nodeOk) ok = false;
        if (nodeOk && ok) description_.pixelOutputs.Add(nString(id));
    }
    return ok;
}

// Slots go through CountValue, so a definition name works here, unlike for textures and ray
// payloads. The slot is required, since a missing one becomes -1, and it must be unique among
// constant buffers only.
bool ShaderXml::ReadConstantBuffers() {
    const EngineDMArray* array = Array("constant_buffers");
    int32_t count = array ? XmlData::NodeCount(array) : 0;
    bool ok = true;
    for (int32_t i = 0; i < count; ++i) {
        const EngineDMNode* node = XmlData::NodeAt(array, i);
        const char* id = XmlData::NodeValue(node, "id");
        bool nodeOk = CheckId(id, "constant buffer");
        if (!id) id = "?";
        const char* slotText = XmlData::NodeValue(node, "slot");
        ConstantBufferEntry buffer;
        buffer.id.Set(id);
        buffer.slot = slotText ? CountValue(slotText) : -1;
        if (buffer.slot < 0) {
            log_->ErrorFormat("constant buffer '%s' has invalid slot.", id);
            nodeOk = false;
        } else {
            for (int32_t b = 0; b < description_.constantBuffers.Count(); ++b) {
                if (description_.constantBuffers[b].slot == buffer.slot) {
                    log_->ErrorFormat("constant buffer slot of '%s' is already used.", id);
                    nodeOk = false;
                    break;
                }
            }
        }
        if (nodeOk && IdTaken(description_.constantBuffers, id)) {
            log_->ErrorFormat("%s with name '%s' already exists.", "constant buffer", id);
            nodeOk = false;
        }
        if (!nodeOk) ok = false;
        if (nodeOk && ok) description_.constantBuffers.Add(buffer);
    }
    return ok;
}

bool ShaderXml::ReadRayPayloads() {
    const EngineDMArray* array = Array("ray_payloads");
    int32_t count = array ? XmlData::NodeCount(array) : 0;
    bool ok = true;
    for (int32_t i = 0; i < count; ++i) {
        const EngineDMNode* node = XmlData::NodeAt(array, i);
        const char* id = XmlData::NodeValue(node, "id");
        bool nodeOk = CheckId(id, "ray payload variable");
        if (!id) id = "?";
        RayPayloadEntry payload;
        payload.id.Set(id);
        const char* slot = XmlData::NodeValue(node, "slot");
        payload.slot = slot ? ParseShaderXmlNumber(slot) : -1;
        if (payload.slot < 0) {
            log_->ErrorFormat("ray payload variable '%s' has invalid slot.", id);
            nodeOk = false;
        }
        const char* typeName = XmlData::NodeValue(node, "type");
        // The last argument admits the UINT types and struct names, so "HitInfo" is taken as a
        // struct. A missing or empty type and a struct name with a leading underscore are refused
        // below.
        payload.type = TypeFromShaderXmlName(typeName, 1, 0, true);
        if (payload.type.baseType == BASE_NONE ||
            (payload.type.baseType == BASE_STRUCT && payload.type.name.Get()[0] == '_')) {
            log_->ErrorFormat("ray payload variable '%s' has invalid type.", id);
            nodeOk = false;
        }
        const char* input = XmlData::NodeValue(node, "input");
        // Exactly "1", "true" and "TRUE" switch this on; other text, such as "True", counts as off
        // and logs nothing.
        payload.input = input && (strcmp(input, "1") == 0 || strcmp(input, "true") == 0 || strcmp(input, "TRUE") == 0);
        if (payload.slot >= 0) {
            for (int32_t p = 0; p < description_.rayPayloads.Count(); ++p) {
                if (description_.rayPayloads[p].slot == payload.slot) {
                    log_->ErrorFormat("%s '%s' has already used slot.", "ray payload", id);
                    nodeOk = false;
                    break;
                }
            }
        }
        if (nodeOk && IdTaken(description_.rayPayloads, id)) {
            log_->ErrorFormat("%s with name '%s' already exists.", "ray payload", id);
            nodeOk = false;
        }
        if (!nodeOk) ok = false;
        if (nodeOk && ok) description_.rayPayloads.Add(payload);
    }
    return ok;
}

// Applies only to files with a ray_payloads array. At most one payload may be the input, and a
// file with an rchit or rmiss stage needs one, while rgen alone can do without.
bool ShaderXml::CheckRayPayloadInputs() {
    if (!Array("ray_payloads")) return true;
    int32_t inputs = 0;
    for (int32_t i = 0; i < description_.rayPayloads.Count(); ++i) {
        if (description_.rayPayloads[i].input) ++inputs;
    }
    if (inputs > 1) {
        log_->Error("only one input ray payload variable may be defined.");
        return false;
    }
    uint32_t hitOrMiss = (1u << STAGE_RCHIT) | (1u << STAGE_RMISS);
    if ((description_.stages & hitOrMiss) != 0 && inputs == 0) {
        log_->ErrorFormat("an input ray payload variable must be defined for '%s' and '%s' shaders.", "rchit", "rmiss");
        return false;
    }
    return true;
}

// The texture rules apply only if the file has sources, and their errors are logged for all
// textures before the function returns. The constant and payload rules follow only when the
// textures passed.
bool ShaderXml::CheckStages() {
    ShaderDescription& d = description_;
    bool ok = true;
    if (d.sources.Count() > 0) {
        uint32_t classic = (1u << STAGE_VERTEX) | (1u << STAGE_PIXEL);
        for (int32_t i = 0; i < d.textures.Count(); ++i) {
            const TextureEntry& texture = d.textures[i];
            // The stages of the file decide here, not those of the texture. The classic mask is 1
            // + 2 = 3, so a file with a pixel stage may hold no texture arrays, while one with
            // just rgen, bit 8, needs a slot on each texture.
            if ((d.stages & classic) != 0) {
                if (texture.type.arraySize != 0) {
                    log_->ErrorFormat(
                        "the type of texture variable '%s' is array, which is not supported in non ray "
                        "tracing shaders",
                        texture.id.Get());
                    ok = false;
                }
            } else if (texture.slot < 0) {
                log_->ErrorFormat(
                    "texture variable '%s' does not have slot specified, which is required in ray "
                    "tracing shaders.",
                    texture.id.Get());
                ok = false;
            }
        }
    }
    if (!ok) return false;
    uint32_t hitOrMiss = (1u << STAGE_RCHIT) | (1u << STAGE_RMISS);
    // The mask is 4 + 16 = 20, so rgen shaders may have constants. Only the common list is tested,
    // not the vertex or pixel constants.
    if ((d.stages & hitOrMiss) != 0 && d.constants.entries.Count() > 0) {
        log_->ErrorFormat("constants are not allowed in '%s' and '%s' shaders.", "rchit", "rmiss");
        return false;
    }
    return CheckRayPayloadInputs();
}

}  // namespace ShaderTool
