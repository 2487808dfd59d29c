#include "shadertool/tables/BuiltinTables.h"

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

void Tokenizer::AddBuiltinTypesAndFunctions(BuiltinTables* tables) {
    BuiltinTables::ClearTable(&tables->functions);
    BuiltinTables::ClearTable(&tables->stageFunctions);
    AddConstructors(tables);
}

void Tokenizer::AddStageFunctions(BuiltinTables* tables, int32_t stage, uint32_t version,
                                  FunctionTable* functionTable) {
    (void)stage;
    (void)version;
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
