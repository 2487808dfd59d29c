/*
 * Prints a parsed shader as one compact line and supplies the fixed description and source wrapper
 * that the front-end tests parse with. PrintTree switches on the node kind and calls itself for
 * the parts, while PrintList joins the children of a list. ParseRun fills its description on
 * construction, Parse hands that to the context together with one source, and MainBody prints from
 * the tree the context then holds, so Parse has to come first.
 */
#include "ParserTestSupport.h"

#include <string.h>

#include "shadertool/driver/ShaderTargets.h"

namespace ShaderTool {

namespace {

// The separator goes in front of each child but the first, so an empty list adds nothing and "f()"
// stays free of stray semicolons.
void PrintList(const nArray<Node*>& children, std::string* out) {
    for (int32_t i = 0; i < children.Count(); ++i) {
        if (i > 0) *out += "; ";
        *out += PrintTree(children[i]);
    }
}

}  // namespace

std::string PrintTree(const Node* node) {
    // Optional parts such as a loop's init or an if's else branch arrive here as null. Printing a
    // word for them keeps the other parts in place: an if without else ends in "; null)".
    if (!node) return "null";
    std::string out;
    switch (node->kind) {
        case NODE_DECLARATION: {
            const DeclarationNode* declaration = static_cast<const DeclarationNode*>(node);
            if (declaration->op == OP_STRUCT_DECLARATION) {
                out = "struct(" + std::string(declaration->type.name.Get()) + ")";
            } else if (declaration->op == OP_VARIABLE_DECLARATION) {
                out = "decl(";
                PrintList(declaration->children, &out);
                out += ")";
            } else {
                out = declaration->scoped ? "{" : "[";
                PrintList(declaration->children, &out);
                out += declaration->scoped ? "}" : "]";
            }
            return out;
        }
        case NODE_FUNCTION: {
            const FunctionNode* function = static_cast<const FunctionNode*>(node);
            out = "fn " + std::string(function->name.Get()) + "(";
            if (function->Parameters()) PrintList(function->Parameters()->children, &out);
            out += ")";
            // The second child is the body. A function that has just its parameter list, such as a
            // prototype, prints without one.
            if (function->children.Count() > 1) out += " " + PrintTree(function->children[1]);
            return out;
        }
        case NODE_CALL: {
            const FunctionNode* call = static_cast<const FunctionNode*>(node);
            out = std::string(call->name.Get()) + "(";
            if (call->Parameters()) PrintList(call->Parameters()->children, &out);
            return out + ")";
        }
        case NODE_LOOP: {
            const LoopNode* loop = static_cast<const LoopNode*>(node);
            // Indexed by loopKind, so the order has to match its values 0, 1 and 2, and a new loop
            // kind needs an entry here.
            static const char* const kKinds[] = {"do", "for", "while"};
            return std::string(kKinds[loop->loopKind]) + "(" + PrintTree(loop->init) + "; " +
                   PrintTree(loop->condition) + "; " + PrintTree(loop->step) + "; " + PrintTree(loop->body) + ")";
        }
        case NODE_JUMP: {
            const JumpNode* jump = static_cast<const JumpNode*>(node);
            out = OperatorText(jump->code);
            if (jump->value) out += " " + PrintTree(jump->value);
            return out;
        }
        case NODE_LITERAL:
            return static_cast<const LiteralNode*>(node)->text.Get();
        case NODE_OPERATOR: {
            const OperatorNode* op = static_cast<const OperatorNode*>(node);
            out = "(" + std::string(OperatorText(op->op)) + " " + PrintTree(op->left);
            // A unary operator has no right operand and prints as (op left), which keeps it
            // distinct from the binary form.
            if (op->right) out += " " + PrintTree(op->right);
            return out + ")";
        }
        case NODE_IF: {
            const IfNode* branch = static_cast<const IfNode*>(node);
            return "if(" + PrintTree(branch->condition) + "; " + PrintTree(branch->thenBranch) + "; " +
                   PrintTree(branch->elseBranch) + ")";
        }
        case NODE_VARIABLE:
            return static_cast<const VariableNode*>(node)->name.Get();
        default:
            return "?";
    }
}

void FillTestDescription(ShaderDescription* description) {
    description->version = ShaderXmlVersion(2, 5);
    VertexInputEntry input;
    input.id.Set("position");
    input.type = MakeVectorType(BASE_FLOAT, 3);
    description->vertexInputs.Add(input);
    input.id.Set("uv");
    input.type = MakeVectorType(BASE_FLOAT, 2);
    description->vertexInputs.Add(input);
    VertexOutputEntry output;
    output.id.Set("position");
    output.type = MakeVectorType(BASE_FLOAT, 4);
    output.used = true;
    output.isPosition = true;
    description->vertexOutputs.Add(output);
    // The entry is reused, so fields not set again carry over: color keeps the float4 type of
    // position, and uv below keeps used and isPosition false.
    output.id.Set("color");
    output.used = false;
    output.isPosition = false;
    description->vertexOutputs.Add(output);
    output.id.Set("uv");
    output.type = MakeVectorType(BASE_FLOAT, 2);
    description->vertexOutputs.Add(output);
    description->pixelOutputs.Add(nString("color"));
    TextureEntry texture;
    texture.id.Set("diffuse");
    texture.type = MakeTextureType(TEXTURE_KIND_2D);
    // A mask of stages: 2 is pixel, and 3 for shadow below adds the vertex bit 1.
    texture.stages = 2;
    description->textures.Add(texture);
    texture.id.Set("shadow");
    texture.stages = 3;
    description->textures.Add(texture);
    ConstantEntry constant;
    constant.id.Set("world");
    constant.type = MakeMatrixType(4);
    description->vertexConstants.entries.Add(constant);
    constant.id.Set("tint");
    constant.type = MakeVectorType(BASE_FLOAT, 4);
    description->pixelConstants.entries.Add(constant);
    constant.id.Set("time");
    constant.type = MakeVectorType(BASE_FLOAT, 1);
    description->constants.entries.Add(constant);
    RayPayloadEntry payload;
    payload.id.Set("hit");
    payload.type = MakeVectorType(BASE_FLOAT, 4);
    description->rayPayloads.Add(payload);
}

bool ParseRun::Parse(const char* code, int32_t stage, int32_t firstLine) {
    ShaderSource source;
    source.file.Set("test.vqsl");
    source.code.Set(code);
    source.stage = stage;
    source.line = firstLine;
    ok = context.Parse(&description, &source);
    return ok;
}

std::string ParseRun::MainBody() const {
    const DeclarationNode* root = context.Root();
    for (int32_t i = 0; root && i < root->children.Count(); ++i) {
        const Node* child = root->children[i];
        if (child->kind != NODE_FUNCTION) continue;
        const FunctionNode* function = static_cast<const FunctionNode*>(child);
        // A main without a body is passed over and the search goes on, so a prototype ahead of the
        // definition does no harm. The text "no main" also covers a missing root and differs from
        // the brackets of an empty block.
        if (strcmp(function->name.Get(), "main") == 0 && function->children.Count() > 1) {
            return PrintTree(function->children[1]);
        }
    }
    return "no main";
}

}  // namespace ShaderTool
