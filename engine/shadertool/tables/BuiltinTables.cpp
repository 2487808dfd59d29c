#include "shadertool/tables/BuiltinTables.h"

#include "shadertool/driver/ShaderTargets.h"
#include "shadertool/frontend/Tokenizer.h"

namespace ShaderTool {

namespace {

// A type the language can name completely: the return type given to a vector family is
// used only when it is one.
bool IsCompleteType(const TypeInfo& type) {
    switch (type.baseType) {
        case BASE_BOOL:
            return type.vectorSize == 1;
        case BASE_FLOAT:
        case BASE_INT:
        case BASE_UINT:
            return true;
        case BASE_VOID:
            return type.vectorSize == 1 && type.arraySize == 0;
        case BASE_STRUCT:
            return type.name.Length() > 0;
        case BASE_TEXTURE:
            return type.textureKind != TEXTURE_KIND_NONE;
        default:
            return false;
    }
}

}  // namespace

FunctionNode* BuiltinTables::NewFunction(const char* name, BuiltinId id, nArray<FunctionNode>* table) {
    FunctionNode entry;
    entry.kind = NODE_FUNCTION;
    entry.name.Set(name);
    entry.op = id;
    entry.builtin = true;
    entry.defined = true;
    DeclarationNode* block = new DeclarationNode();
    block->kind = NODE_DECLARATION;
    block->op = OP_BLOCK;
    entry.children.Add(block);
    table->Add(entry);
    return &(*table)[table->Count() - 1];
}

void BuiltinTables::AddParameter(FunctionNode* entry, const TypeInfo& type) {
    VariableNode* parameter = new VariableNode();
    parameter->kind = NODE_VARIABLE;
    parameter->type = type;
    entry->Parameters()->children.Add(parameter);
}

void BuiltinTables::AddRepeatedParameters(nArray<FunctionNode>* table, const char* name, BuiltinId id,
                                          const TypeInfo& returnType, const TypeInfo& parameterType, int32_t count) {
    FunctionNode* entry = NewFunction(name, id, table);
    entry->type = returnType;
    for (int32_t i = 0; i < count; ++i) AddParameter(entry, parameterType);
    SetFunctionSignature(name, entry);
}

void BuiltinTables::AddVectorFamily(nArray<FunctionNode>* table, int32_t baseType, const char* name, BuiltinId id,
                                    int32_t count, const TypeInfo& returnType) {
    for (int32_t size = 1; size <= 4; ++size) {
        FunctionNode* entry = NewFunction(name, id, table);
        TypeInfo parameterType = MakeVectorType(baseType, size);
        entry->type = IsCompleteType(returnType) ? returnType : parameterType;
        for (int32_t i = 0; i < count; ++i) AddParameter(entry, parameterType);
        SetFunctionSignature(name, entry);
    }
}

void BuiltinTables::ClearTable(nArray<FunctionNode>* table) {
    for (int32_t i = 0; i < table->Count(); ++i) {
        FunctionNode& entry = (*table)[i];
        for (int32_t c = 0; c < entry.children.Count(); ++c) {
            Node* child = entry.children[c];
            if (child && child->kind == NODE_DECLARATION) {
                DeclarationNode* block = static_cast<DeclarationNode*>(child);
                for (int32_t p = 0; p < block->children.Count(); ++p) FreeNode(block->children[p]);
            }
            FreeNode(child);
        }
        entry.children.Clear();
    }
    table->Clear();
}

void SetFunctionSignature(const char* name, FunctionNode* entry) { entry->signature = FormatSignature(name, entry); }

void AddConstructors(BuiltinTables* tables) {
    nArray<FunctionNode>* table = &tables->functions;
    typedef BuiltinTables B;

    // Scalars convert from every scalar type.

    auto scalarConstructor = [&](const char* name, int32_t code) {
        TypeInfo self = TypeFromCode(code);
        static const BaseType kFrom[] = {BASE_BOOL, BASE_INT, BASE_UINT, BASE_FLOAT};
        for (BaseType from : kFrom) B::AddFunction(name, self, B::NewFunction(name, code, table), from);
    };

    auto vectorConstructors = [&](const char* name, int32_t code, BaseType element, int32_t size) {
        TypeInfo self = TypeFromCode(code);
        TypeInfo s = MakeVectorType(element, 1);
        TypeInfo v2 = MakeVectorType(element, 2);
        TypeInfo v3 = MakeVectorType(element, 3);
        TypeInfo v4 = MakeVectorType(element, 4);
        B::AddFunction(name, self, B::NewFunction(name, code, table), element);
        B::AddRepeatedParameters(table, name, code, self, s, size);
        if (size == 3) {
            B::AddFunction(name, self, B::NewFunction(name, code, table), element, v2);
            B::AddFunction(name, self, B::NewFunction(name, code, table), v2, element);
        } else if (size == 4) {
            B::AddFunction(name, self, B::NewFunction(name, code, table), element, element, v2);
            B::AddFunction(name, self, B::NewFunction(name, code, table), element, v2, element);
            B::AddFunction(name, self, B::NewFunction(name, code, table), element, v3);
            B::AddFunction(name, self, B::NewFunction(name, code, table), v2, element, element);
            B::AddRepeatedParameters(table, name, code, self, v2, 2);
            B::AddFunction(name, self, B::NewFunction(name, code, table), v3, element);
        }
        if (size == 2) B::AddFunction(name, self, B::NewFunction(name, code, table), v2);
        if (size <= 3) B::AddFunction(name, self, B::NewFunction(name, code, table), v3);
        B::AddFunction(name, self, B::NewFunction(name, code, table), v4);
    };

    auto matrixConstructors = [&](const char* name, int32_t code, int32_t size) {
        TypeInfo self = TypeFromCode(code);
        B::AddRepeatedParameters(table, name, code, self, MakeVectorType(BASE_FLOAT, 1), size * size);
        B::AddRepeatedParameters(table, name, code, self, MakeVectorType(BASE_FLOAT, size), size);
        for (int32_t from = size; from <= 4; ++from) {
            B::AddFunction(name, self, B::NewFunction(name, code, table), MakeMatrixType(from));
        }
    };

    scalarConstructor("bool", TYPE_CODE_BOOL);
    scalarConstructor("float", TYPE_CODE_FLOAT);
    vectorConstructors("float2", TYPE_CODE_FLOAT2, BASE_FLOAT, 2);
    vectorConstructors("float3", TYPE_CODE_FLOAT3, BASE_FLOAT, 3);
    vectorConstructors("float4", TYPE_CODE_FLOAT4, BASE_FLOAT, 4);
    matrixConstructors("float2x2", TYPE_CODE_FLOAT2X2, 2);
    matrixConstructors("float3x3", TYPE_CODE_FLOAT3X3, 3);
    matrixConstructors("float4x4", TYPE_CODE_FLOAT4X4, 4);
    scalarConstructor("int", TYPE_CODE_INT);
    vectorConstructors("int2", TYPE_CODE_INT2, BASE_INT, 2);
    vectorConstructors("int3", TYPE_CODE_INT3, BASE_INT, 3);
    vectorConstructors("int4", TYPE_CODE_INT4, BASE_INT, 4);
    scalarConstructor("uint", TYPE_CODE_UINT);
    vectorConstructors("uint2", TYPE_CODE_UINT2, BASE_UINT, 2);
    vectorConstructors("uint3", TYPE_CODE_UINT3, BASE_UINT, 3);
    vectorConstructors("uint4", TYPE_CODE_UINT4, BASE_UINT, 4);
}

void AddIntrinsics(BuiltinTables* tables) {
    nArray<FunctionNode>* table = &tables->functions;
    typedef BuiltinTables B;
    const TypeInfo sameAsArgument;  // unset: each overload returns its parameter type
    const TypeInfo boolScalar = MakeVectorType(BASE_BOOL, 1);
    const TypeInfo floatScalar = MakeVectorType(BASE_FLOAT, 1);
    const TypeInfo voidScalar = MakeVectorType(BASE_VOID, 1);

    // One row per function, in the order they are appended (alphabetical by name).
    enum Families { F = 1, FI = 2 };
    struct Row {
        const char* name;
        BuiltinId id;
        int32_t families;
        int32_t parameters;
        const TypeInfo* result;
    };
    const Row rowsBeforeBits[] = {
        {"abs", 51, FI, 1, &sameAsArgument},   {"acos", 52, F, 1, &sameAsArgument},
        {"all", 53, FI, 1, &boolScalar},       {"any", 54, FI, 1, &boolScalar},
        {"asin", 55, F, 1, &sameAsArgument},   {"atan", 56, F, 1, &sameAsArgument},
        {"atan2", 57, F, 2, &sameAsArgument},  {"ceil", 59, F, 1, &sameAsArgument},
        {"clamp", 60, FI, 3, &sameAsArgument}, {"cos", 61, F, 1, &sameAsArgument},
    };
    const Row rowsAfterCross[] = {
        {"degrees", 63, F, 1, &sameAsArgument}, {"distance", 64, F, 2, &floatScalar}, {"dot", 65, F, 2, &floatScalar},
        {"exp", 66, F, 1, &sameAsArgument},     {"exp2", 67, F, 1, &sameAsArgument},
    };
    const Row rowsAfterBits[] = {
        {"floor", 68, F, 1, &sameAsArgument},     {"frac", 69, F, 1, &sameAsArgument},
        {"length", 70, F, 1, &floatScalar},       {"lerp", 71, F, 3, &sameAsArgument},
        {"log", 72, F, 1, &sameAsArgument},       {"log2", 73, F, 1, &sameAsArgument},
        {"max", 74, FI, 2, &sameAsArgument},      {"min", 75, FI, 2, &sameAsArgument},
        {"normalize", 76, F, 1, &sameAsArgument}, {"pow", 78, F, 2, &sameAsArgument},
        {"radians", 79, F, 1, &sameAsArgument},   {"reflect", 80, F, 2, &sameAsArgument},
        {"round", 81, F, 1, &sameAsArgument},     {"rsqrt", 82, F, 1, &sameAsArgument},
        {"saturate", 89, F, 1, &sameAsArgument},
    };
    const Row rowsAfterSign[] = {
        {"sin", 91, F, 1, &sameAsArgument},        {"sincos", 92, F, 3, &voidScalar},
        {"smoothstep", 93, F, 3, &sameAsArgument}, {"sqrt", 94, F, 1, &sameAsArgument},
        {"step", 95, F, 2, &sameAsArgument},       {"tan", 96, F, 1, &sameAsArgument},
    };
    auto addRows = [&](const Row* rows, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            const Row& row = rows[i];
            B::AddVectorFamily(table, BASE_FLOAT, row.name, row.id, row.parameters, *row.result);
            if (row.families == FI) B::AddVectorFamily(table, BASE_INT, row.name, row.id, row.parameters, *row.result);
        }
    };

    addRows(rowsBeforeBits, sizeof rowsBeforeBits / sizeof rowsBeforeBits[0]);
    const TypeInfo float3 = MakeVectorType(BASE_FLOAT, 3);
    B::AddRepeatedParameters(table, "cross", 62, float3, float3, 2);
    addRows(rowsAfterCross, sizeof rowsAfterCross / sizeof rowsAfterCross[0]);
    B::AddFunction("floatBitsToUint", MakeVectorType(BASE_UINT, 1), B::NewFunction("floatBitsToUint", 58, table),
                   BASE_FLOAT);
    addRows(rowsAfterBits, sizeof rowsAfterBits / sizeof rowsAfterBits[0]);
    // sign of a float type gives the int type of its size; of an int type, that type.
    B::AddFunction("sign", MakeVectorType(BASE_INT, 1), B::NewFunction("sign", 90, table), BASE_FLOAT);
    for (int32_t size = 2; size <= 4; ++size) {
        B::AddFunction("sign", MakeVectorType(BASE_INT, size), B::NewFunction("sign", 90, table),
                       MakeVectorType(BASE_FLOAT, size));
    }
    B::AddVectorFamily(table, BASE_INT, "sign", 90, 1, sameAsArgument);
    addRows(rowsAfterSign, sizeof rowsAfterSign / sizeof rowsAfterSign[0]);
    for (int32_t size = 2; size <= 4; ++size) {
        B::AddFunction("transpose", MakeMatrixType(size), B::NewFunction("transpose", 98, table), MakeMatrixType(size));
    }
    B::AddFunction("unpackUnorm4ToFloat4", MakeVectorType(BASE_FLOAT, 4),
                   B::NewFunction("unpackUnorm4ToFloat4", 99, table), BASE_UINT);
}

void BuiltinTables::AddSamplingFunctions(int32_t stage, uint32_t version) {
    bool implicit = false;
    bool compare = false;
    bool explicitLevel = false;
    switch (stage) {
        case STAGE_VERTEX:
            explicitLevel = version > 0x20004u;
            break;
        case STAGE_PIXEL:
            implicit = compare = explicitLevel = true;
            break;
        case STAGE_RCHIT:
        case STAGE_RGEN:
        case STAGE_RMISS:
            compare = explicitLevel = true;
            break;
        default:
            return;
    }
    nArray<FunctionNode>* table = &stageFunctions;
    typedef BuiltinTables B;
    const TypeInfo t2 = MakeTextureType(TEXTURE_KIND_2D);
    const TypeInfo t3 = MakeTextureType(TEXTURE_KIND_3D);
    const TypeInfo tc = MakeTextureType(TEXTURE_KIND_CUBE);
    const TypeInfo f2 = MakeVectorType(BASE_FLOAT, 2);
    const TypeInfo f3 = MakeVectorType(BASE_FLOAT, 3);
    const TypeInfo f4 = MakeVectorType(BASE_FLOAT, 4);
    const TypeInfo f = MakeVectorType(BASE_FLOAT, 1);
    const TypeInfo i2 = MakeVectorType(BASE_INT, 2);
    const TypeInfo i3 = MakeVectorType(BASE_INT, 3);
    auto add = [&](const char* name, BuiltinId id) { return B::NewFunction(name, id, table); };
    if (implicit) {
        B::AddFunction("sampleTexture", f4, add("sampleTexture", 83), t2, f2);
        B::AddFunction("sampleTexture", f4, add("sampleTexture", 83), t3, f3);
        B::AddFunction("sampleTexture", f4, add("sampleTexture", 83), tc, f3);
    }
    if (compare) {
        B::AddFunction("sampleTextureCompareLodZero", f, add("sampleTextureCompareLodZero", 84), t2, f2, BASE_FLOAT);
        B::AddFunction("sampleTextureCompareLodZeroOffset", f, add("sampleTextureCompareLodZeroOffset", 85), t2, f2,
                       BASE_FLOAT, i2);
    }
    if (explicitLevel) {
        B::AddFunction("sampleTextureGrad", f4, add("sampleTextureGrad", 86), t2, f2, f2, f2);
        B::AddFunction("sampleTextureGrad", f4, add("sampleTextureGrad", 86), t3, f3, f3, f3);
        B::AddFunction("sampleTextureGrad", f4, add("sampleTextureGrad", 86), tc, f3, f3, f3);
        B::AddFunction("sampleTextureLod", f4, add("sampleTextureLod", 87), t2, f2, BASE_FLOAT);
        B::AddFunction("sampleTextureLod", f4, add("sampleTextureLod", 87), t3, f3, BASE_FLOAT);
        B::AddFunction("sampleTextureLod", f4, add("sampleTextureLod", 87), tc, f3, BASE_FLOAT);
        B::AddFunction("sampleTextureLodOffset", f4, add("sampleTextureLodOffset", 88), t2, f2, BASE_FLOAT, i2);
        B::AddFunction("sampleTextureLodOffset", f4, add("sampleTextureLodOffset", 88), t3, f3, BASE_FLOAT, i3);
    }
}

void BuiltinTables::AddRayTracingFunctions(int32_t stage) {
    nArray<FunctionNode>* table = &stageFunctions;
    if (stage == STAGE_RCHIT) {
        AddFunction("objectSpaceToWorld", MakeVectorType(BASE_FLOAT, 3), NewFunction("objectSpaceToWorld", 77, table),
                    MakeVectorType(BASE_FLOAT, 4));
    }
    if (stage == STAGE_RCHIT || stage == STAGE_RGEN) {
        const TypeInfo f3 = MakeVectorType(BASE_FLOAT, 3);
        AddFunction("trace", MakeVectorType(BASE_VOID, 1), NewFunction("trace", TRACE_INTRINSIC, table), BASE_UINT,
                    BASE_UINT, BASE_UINT, BASE_UINT, f3, BASE_FLOAT, f3, BASE_FLOAT, BASE_UINT);
    }
}

void Tokenizer::AddBuiltinTypesAndFunctions(BuiltinTables* tables) {
    BuiltinTables::ClearTable(&tables->functions);
    BuiltinTables::ClearTable(&tables->stageFunctions);
    AddConstructors(tables);
    AddIntrinsics(tables);
}

void Tokenizer::AddStageFunctions(BuiltinTables* tables, int32_t stage, uint32_t version,
                                  FunctionTable* functionTable) {
    tables->AddSamplingFunctions(stage, version);
    tables->AddRayTracingFunctions(stage);
    nArray<FunctionNode>* lists[] = {&tables->functions, &tables->stageFunctions};
    for (nArray<FunctionNode>* list : lists) {
        for (int32_t i = 0; i < list->Count(); ++i) {
            FunctionEntry entry;
            entry.function = &(*list)[i];
            functionTable->Insert((*list)[i].signature.Get(), entry);
        }
    }
}

void Tokenizer::FreeBuiltins(BuiltinTables* tables) {
    BuiltinTables::ClearTable(&tables->stageFunctions);
    BuiltinTables::ClearTable(&tables->functions);
}

}  // namespace ShaderTool
