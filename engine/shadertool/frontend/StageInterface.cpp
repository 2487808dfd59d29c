// The stage objects a source uses without declaring them (input, output, constants,
// texture, buffers, images, ray_payloads), built from the Shader XML description, and the
// bookkeeping of which vertex outputs the pixel stage reads and the vertex stage writes.
#include <string.h>

#include "shadertool/driver/ShaderDescription.h"
#include "shadertool/driver/ShaderTargets.h"
#include "shadertool/frontend/ParserContext.h"

namespace ShaderTool {

namespace {

// The comparison is strict, so a description of exactly version 2.2 counts as having no constants
// object, as does a null description. CreateStageObjects and AddStageMembers both use this test
// and have to agree on it, because the second fills the struct that the first registers.
bool HasConstantsObject(const ShaderDescription* description) {
    return description && description->version > ShaderXmlVersion(2, 2);
}

// Appends without looking for an existing member of that name. The member's used and unusedOutput
// flags start out false, and list must not be null.
void AddMember(StructMemberList* list, const char* name, const TypeInfo& type) {
    StructMember member;
    member.name.Set(name);
    member.type = type;
    list->Add(member);
}

// Used for the members supplied here rather than by the description, whose entries keep the type
// and qualifier given there. A size of 1 stands for a scalar.
TypeInfo ConstType(int32_t base, int32_t size) {
    TypeInfo type = MakeVectorType(base, size);
    type.qualifier = QUALIFIER_CONST;
    return type;
}

TypeInfo ConstStruct(const char* name) {
    TypeInfo type = MakeStructType(name);
    type.qualifier = QUALIFIER_CONST;
    return type;
}

}  // namespace

// Registers the structs with empty member lists, even for a null description, so the Find calls in
// AddStageMembers get a list to fill. The input and output structs are created here too, but their
// variables are declared later by DeclareStageVariables.
void ParserContext::CreateStageObjects(const ShaderDescription* description) {
    static const char* const kStructs[] = {"_Buffers", "_Images", "_Input", "_Output", "_Texture"};
    for (const char* name : kStructs) structs_.Add(name);
    DeclareSymbol(MakeVariable(ConstStruct("_Buffers"), "buffers", 0));
    DeclareSymbol(MakeVariable(ConstStruct("_Images"), "images", 0));
    DeclareSymbol(MakeVariable(ConstStruct("_Texture"), "texture", 0));
    if (HasConstantsObject(description)) {
        structs_.Add("_Constants");
        DeclareSymbol(MakeVariable(ConstStruct("_Constants"), "constants", 0));
    }
}

// Fills the structs in three steps: the stage's own inputs and outputs, then the resources and
// constants, then the textures. Without a description the objects still exist but stay empty.
void ParserContext::AddStageMembers() {
    CreateStageObjects(description_);
    if (!description_) return;
    const ShaderDescription& description = *description_;
    bool constantsObject = HasConstantsObject(description_);
    StructMemberList* input = structs_.Find("_Input");
    const ConstantList* stageConstants = nullptr;
    // Stage constants are only picked here, for the vertex and pixel stages. In the other stages
    // stageConstants stays null and the block that declares them is skipped.
    switch (stage_) {
        case STAGE_VERTEX:
            for (int32_t i = 0; i < description.vertexInputs.Count(); ++i) {
                AddMember(input, description.vertexInputs[i].id.Get(), description.vertexInputs[i].type);
            }
            AddMember(input, "instance_id", ConstType(BASE_INT, 1));
            AddMember(input, "vertex_id", ConstType(BASE_INT, 1));
            AddInterfaceMembers("_Output", description.vertexOutputs, false);
            stageConstants = &description.vertexConstants;
            break;
        case STAGE_PIXEL: {
            // The pixel stage's inputs are the vertex outputs, so both stages build their side of
            // the interface from one list.
            AddInterfaceMembers("_Input", description.vertexOutputs, true);
            StructMemberList* output = structs_.Find("_Output");
            for (int32_t i = 0; i < description.pixelOutputs.Count(); ++i) {
                // A pixel output entry is just a name, so each one gets a four-component float
                // type.
                AddMember(output, description.pixelOutputs[i].Get(), MakeVectorType(BASE_FLOAT, 4));
            }
            stageConstants = &description.pixelConstants;
            break;
        }
        case STAGE_RCHIT:
            AddMember(input, "hit_attribute", ConstType(BASE_FLOAT, 2));
            AddMember(input, "instance_custom_id", ConstType(BASE_UINT, 1));
            AddMember(input, "primitive_id", ConstType(BASE_UINT, 1));
            AddMember(input, "ray_length", ConstType(BASE_FLOAT, 1));
            AddMember(input, "world_ray_direction", ConstType(BASE_FLOAT, 3));
            AddMember(input, "world_ray_origin", ConstType(BASE_FLOAT, 3));
            break;
        case STAGE_RGEN:
            AddMember(input, "dispatch_id", ConstType(BASE_UINT, 3));
            AddMember(input, "dispatch_size", ConstType(BASE_UINT, 3));
            break;
        case STAGE_RMISS:
            AddMember(input, "ray_length", ConstType(BASE_FLOAT, 1));
            AddMember(input, "world_ray_direction", ConstType(BASE_FLOAT, 3));
            AddMember(input, "world_ray_origin", ConstType(BASE_FLOAT, 3));
            break;
        default:
            break;
    }
    // In other stages the buffers and images variables are declared as well, but their structs
    // have no members.
    if (IsRayTracingStage(stage_)) {
        StructMemberList* buffers = structs_.Find("_Buffers");
        for (int32_t i = 0; i < description.buffers.Count(); ++i) {
            AddMember(buffers, description.buffers[i].id.Get(), description.buffers[i].type);
        }
        StructMemberList* images = structs_.Find("_Images");
        for (int32_t i = 0; i < description.images.Count(); ++i) {
            AddMember(images, description.images[i].id.Get(), description.images[i].type);
        }
    }
    if (stageConstants) {
        // Null when the description has no constants object, since _Constants was then not
        // registered. Only the constantsObject branch below may use it.
        StructMemberList* constants = structs_.Find("_Constants");
        for (int32_t i = 0; i < stageConstants->entries.Count(); ++i) {
            const ConstantEntry& entry = stageConstants->entries[i];
            if (constantsObject) {
                AddMember(constants, entry.id.Get(), entry.type);
            } else {
                // Older descriptions have no constants object, so each constant becomes a variable
                // of its own, used by its bare name. The flag tells it apart from variables
                // declared in the source.
                VariableNode* variable = MakeVariable(entry.type, entry.id.Get(), 0);
                variable->isDescriptionConstant = true;
                DeclareSymbol(variable);
            }
        }
    }
    StructMemberList* textures = structs_.Find("_Texture");
    // The range check keeps the shift defined. Stage value 3 gives mask 8, while a value outside
    // 0..31 gives 0, which matches no texture.
    uint32_t stageBit = (stage_ >= 0 && stage_ < 32) ? (1u << stage_) : 0;
    for (int32_t i = 0; i < description.textures.Count(); ++i) {
        if (description.textures[i].stages & stageBit) {
            AddMember(textures, description.textures[i].id.Get(), description.textures[i].type);
        }
    }
    // Only the ray-tracing translators declare the general constants; elsewhere a use of
    // one is reported instead of written as an undeclared name.
    if (constantsObject && IsRayTracingStage(stage_)) {
        StructMemberList* constants = structs_.Find("_Constants");
        for (int32_t i = 0; i < description.constants.entries.Count(); ++i) {
            AddMember(constants, description.constants.entries[i].id.Get(), description.constants.entries[i].type);
        }
    }
}

// Builds one side of the vertex-to-pixel interface. On the output side, entries marked used are
// also collected in unsetOutputs, which MarkOutputWritten shrinks and ReportUnsetOutputs prints.
// That list holds pointers to the ids inside the description, so the entries must stay in place
// until the report is done.
void ParserContext::AddInterfaceMembers(const char* structName, const nArray<VertexOutputEntry>& entries,
                                        bool isInput) {
    StructMemberList* list = structs_.Add(structName);
    for (int32_t i = 0; i < entries.Count(); ++i) {
        AddMember(list, entries[i].id.Get(), entries[i].type);
        if (!isInput) {
            // Last() is the member added just above, so this has to follow AddMember directly.
            list->Last().unusedOutput = !entries[i].used;
            if (entries[i].used) unsetOutputs.Add(&entries[i].id);
        }
    }
    if (isInput) {
        AddMember(list, "face_direction", ConstType(BASE_FLOAT, 1));
        AddMember(list, "is_front_facing", ConstType(BASE_BOOL, 1));
    }
}

void ParserContext::DeclareStageVariables(uint64_t location) {
    DeclareSymbol(MakeVariable(ConstStruct("_Input"), "input", location));
    DeclareSymbol(MakeVariable(ConstStruct("_Output"), "output", location));
    unusedOutputLocals_.Clear();
    if (!description_) return;
    if (IsRayTracingStage(stage_)) {
        StructMemberList* payloads = structs_.Add("_RayPayloads");
        // Add returns the existing list when the struct is already registered, so without this a
        // second call would append the payloads twice.
        payloads->Clear();
        for (int32_t i = 0; i < description_->rayPayloads.Count(); ++i) {
            const RayPayloadEntry& payload = description_->rayPayloads[i];
            // A payload of struct type needs that struct in the table already. If it is missing,
            // the error is reported and only this payload is left out.
            if (payload.type.baseType == BASE_STRUCT && !structs_.Find(payload.type.name.Get())) {
                ReportFormatted(location, "can not declare ray payload variable '%s' as its type '%s' is invalid.",
                                payload.id.Get(), GetTypeText(payload.type).Get());
                continue;
            }
            AddMember(payloads, payload.id.Get(), payload.type);
        }
        DeclareSymbol(MakeVariable(MakeStructType("_RayPayloads"), "ray_payloads", location));
    }
    if (stage_ == STAGE_VERTEX) {
        for (int32_t i = 0; i < description_->vertexOutputs.Count(); ++i) {
            const VertexOutputEntry& output = description_->vertexOutputs[i];
            if (output.used) continue;
            // An unread output with id uv gets a local called _unused_output_uv. Only locals that
            // DeclareSymbol accepts are kept for insertion into the function body.
            nString name = nString::CreateFormatted("_unused_output_%s", output.id.Get());
            VariableNode* local = MakeVariable(output.type, name.Get(), location);
            if (DeclareSymbol(local)) unusedOutputLocals_.Add(local);
        }
    }
}

// Puts declarations for the collected locals at the top of the current function's body. Without a
// current function or a body it returns early and keeps the list.
void ParserContext::DeclareUnusedOutputLocals() {
    FunctionNode* function = currentFunction;
    if (!function || function->children.Count() < 2 || !function->children[1]) return;
    DeclarationNode* body = static_cast<DeclarationNode*>(function->children[1]);
    for (int32_t i = 0; i < unusedOutputLocals_.Count(); ++i) {
        DeclarationNode* declaration = MakeDeclaration(OP_VARIABLE_DECLARATION);
        declaration->type = unusedOutputLocals_[i]->type;
        declaration->SetLocation(unusedOutputLocals_[i]->Location());
        declaration->children.Add(unusedOutputLocals_[i]);
        // Inserting at i keeps the locals in order ahead of the existing statements: two locals
        // and a body of s0 become d0, d1, s0.
        body->children.Insert(i, declaration);
    }
    // The same nodes must not be declared again in the next function's body.
    unusedOutputLocals_.Clear();
}

void ParserContext::MarkOutputWritten(Node* target) {
    Node* node = target;
    while (node && node->kind == NODE_OPERATOR) {
        OperatorNode* op = static_cast<OperatorNode*>(node);
        Node* left = op->left;
        if (left && left->kind == NODE_VARIABLE) {
            if (op->op != OP_MEMBER || !op->right || op->right->kind != NODE_VARIABLE) return;
            if (strcmp(static_cast<VariableNode*>(left)->name.Get(), "output") != 0) return;
            const nString& member = static_cast<VariableNode*>(op->right)->name;
            for (int32_t i = 0; i < unsetOutputs.Count(); ++i) {
                if (*unsetOutputs[i] == member) {
                    unsetOutputs.RemoveAt(i);
                    return;
                }
            }
            return;
        }
        node = left;
    }
}

// Carries the pixel stage's reads back into the description by matching member names.
// AddInterfaceMembers and DeclareStageVariables test these flags for the vertex stage, so this has
// to run before them to have an effect. Flags are only set here, never cleared.
void ParserContext::MarkReadVertexOutputs() {
    StructMemberList* input = structs_.Find("_Input");
    if (!input || !description_) return;
    for (int32_t i = 0; i < input->Count(); ++i) {
        const StructMember& member = (*input)[i];
        if (!member.used) continue;
        for (int32_t j = 0; j < description_->vertexOutputs.Count(); ++j) {
            if (description_->vertexOutputs[j].id == member.name) description_->vertexOutputs[j].used = true;
        }
    }
}

// What remains in unsetOutputs are outputs marked used for which MarkOutputWritten saw no write.
// Unread outputs never enter the list, so they are not reported. Location 0 is passed because no
// source position belongs to a missing write.
void ParserContext::ReportUnsetOutputs() {
    for (int32_t i = 0; i < unsetOutputs.Count(); ++i) {
        ReportFormatted(0, "vertex shader output '%s' is not set.", unsetOutputs[i]->Get());
    }
}

}  // namespace ShaderTool
