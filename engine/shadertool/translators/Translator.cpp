/*
 * Walks a shader's syntax tree and writes it as source text, through methods that a target's
 * translator can override. Two buffers are kept: the tree goes into the body, the stage's
 * declarations into the header, and JoinOutput puts them together at the end. Emit picks the
 * method for a node, and the methods call Emit for their children. The semicolon that ends a
 * statement is left to the caller, which asks NeedsTerminator whether one is due. Errors go
 * through Fail, which lets the walk continue but makes Translate return false.
 */
#include "shadertool/translators/Translator.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <utility>

#include "shadertool/driver/CompilerLog.h"
#include "shadertool/driver/ShaderDescription.h"
#include "shadertool/driver/ShaderTargets.h"
#include "shadertool/translators/ReservedNames.h"

namespace ShaderTool {

namespace {

const char* JumpKeyword(int32_t code) {
    switch (code) {
        case OP_BREAK:
            return "break";
        case OP_CONTINUE:
            return "continue";
        case OP_DISCARD:
            return "discard";
        default:
            return "return";
    }
}

// printf into an engine string; texts here are short (names, numbers, one message).
nString FormatV(const char* format, va_list args) {
    char buffer[512];
    va_list copy;
    // A va_list cannot be read twice, so the measuring pass uses a copy and the second pass the
    // original.
    va_copy(copy, args);
    int length = vsnprintf(buffer, sizeof(buffer), format, copy);
    va_end(copy);
    if (length < 0) return nString();
    // The length leaves out the terminator: 511 characters still fit the buffer, 512 go to the
    // heap.
    if ((size_t)length < sizeof(buffer)) return nString(buffer);
    char* large = new char[(size_t)length + 1];
    vsnprintf(large, (size_t)length + 1, format, args);
    nString text(large);
    delete[] large;
    return text;
}

// Only pointers and sizes change hands; no text is copied, and each buffer keeps owning one
// storage block.
void SwapTexts(TextBuffer* a, TextBuffer* b) {
    std::swap(a->data, b->data);
    std::swap(a->length, b->length);
    std::swap(a->capacity, b->capacity);
}

}  // namespace

Translator::Translator(CompilerLog* log) : log_(log) {}

Translator::~Translator() {
    for (int32_t i = 0; i < nameMap_.Count(); ++i) delete nameMap_[i];
}

// Clears what belongs to one stage; the name map stays, since a constructor fills it only once.
void Translator::Reset() {
    // The storage stays for the next stage.
    header_.length = 0;
    body_.length = 0;
    description_ = nullptr;
    // These point into the tree of the stage just done and must not be looked up in the next one.
    declaredStructs_.Clear();
    depth_ = 0;
    version_ = 0;
    levels_ = 0;
    target_ = 0;
    stage_ = STAGE_NONE;
    inFunctionBody_ = false;
    success_ = true;
}

// The order is fixed: Reset would wipe the fields set after it, and PrepareStage may read them.
// The interface comes after the body because writing the body can decide what must be declared. A
// failure inside the interface step still shows in the returned value.
bool Translator::Translate(const ShaderDescription* description, uint32_t target, uint32_t levels, int32_t stage,
                           const DeclarationNode* root) {
    Reset();
    description_ = description;
    target_ = target;
    levels_ = levels;
    stage_ = stage;
    version_ = description ? (int32_t)description->version : 0;
    PrepareStage(description);
    if (root) {
        if (root->op == OP_VARIABLE_DECLARATION) {
            EmitVariableDeclaration(root, false);
        } else if (root->op == OP_STRUCT_DECLARATION) {
            EmitStructDeclaration(root);
        } else {
            EmitBlock(root, true);
        }
    }
    // After a failure the body stays unjoined and without a header.
    if (success_) {
        EmitStageInterface(description);
        EmitHeader();
        JoinOutput();
    }
    return success_;
}

// The joined text is built behind the header and then swapped into body_, so the result is always
// read from the body. Header x and body y, each ending its line, come out as x, a blank line, y.
// An empty header leaves the body untouched.
void Translator::JoinOutput() {
    if (header_.length == 0) return;
    AppendText(&header_, "\n");
    AppendText(&header_, Text());
    SwapTexts(&header_, &body_);
    header_.length = 0;
}

// The next piece starts at length and so overwrites the old terminator: appending ab stores three
// bytes and raises length by two.
void Translator::AppendText(TextBuffer* text, const char* piece) {
    if (!piece) return;
    // The terminator goes in too but stays outside the length: the text always reads whole.
    if (text->AppendBytes(piece, (int32_t)strlen(piece) + 1)) --text->length;
}

void Translator::PrependHeader(const char* text) {
    TextBuffer joined;
    AppendText(&joined, text);
    // Reset zeroes only the length, so data may still hold the last stage's text; the length
    // decides whether there is a header.
    if (header_.length > 0) AppendText(&joined, header_.data);
    SwapTexts(&joined, &header_);
}

// Finds or inserts: a new key gets a null value for the caller to fill through the returned
// pointer. The pointer stays good when the map grows, because entries are allocated separately.
const char** Translator::NameMapFind(const char* key) {
    for (int32_t i = 0; i < nameMap_.Count(); ++i) {
        if (nameMap_[i]->key == key) return &nameMap_[i]->value;
    }
    NameMapEntry* entry = new NameMapEntry;
    entry->key.Set(key);
    entry->value = nullptr;
    nameMap_.Add(entry);
    return &entry->value;
}

// Declarations and uses must both go through here, or a renamed variable would be declared under
// one name and read under another.
nString Translator::UserName(const char* name) const {
    if (IsReservedName(name)) return ReservedUserName(name);
    return nString(name);
}

// User names never start with an underscore, so a struct type that does is the tool's own, and its
// variable keeps its name unescaped.
nString Translator::VariableName(const VariableNode* variable) const {
    const TypeInfo& type = variable->type;
    if (type.baseType == BASE_STRUCT && type.name.Get()[0] == '_') return variable->name;
    return UserName(variable->name.Get());
}

void Translator::WriteFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    nString text = FormatV(format, args);
    va_end(args);
    AppendText(&body_, text.Get());
}

void Translator::HeaderFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    nString text = FormatV(format, args);
    va_end(args);
    AppendText(&header_, text.Get());
}

// Puts a blank line between groups, but none at the top of an empty header.
void Translator::HeaderGroupBreak() {
    if (header_.length > 0) AppendText(&header_, "\n");
}

// Does not stop the walk, so one pass can report several errors. The log may be null; the failure
// still counts.
void Translator::Fail(const char* format, ...) {
    va_list args;
    va_start(args, format);
    nString text = FormatV(format, args);
    va_end(args);
    if (log_) log_->Error(text.Get());
    success_ = false;
}

const char* Translator::QualifierPrefix(int32_t qualifier) {
    switch (qualifier) {
        case 1:
            return "const ";
        case 2:
            return "inout ";
        case 4:
            return "out ";
        default:
            return "";
    }
}

// Returns a reference in every case: a missing node or a kind without a type gives one shared
// default TypeInfo.
const TypeInfo& Translator::TypeOfNode(const Node* node) {
    static const TypeInfo none;
    if (!node) return none;
    switch (node->kind) {
        case NODE_DECLARATION:
            return static_cast<const DeclarationNode*>(node)->type;
        case NODE_FUNCTION:
        case NODE_CALL:
            return static_cast<const FunctionNode*>(node)->type;
        case NODE_LITERAL:
            return static_cast<const LiteralNode*>(node)->type;
        case NODE_OPERATOR:
            return static_cast<const OperatorNode*>(node)->type;
        case NODE_VARIABLE:
            return static_cast<const VariableNode*>(node)->type;
        default:
            return none;
    }
}

const nArray<Node*>* Translator::Arguments(const FunctionNode* call) {
    const DeclarationNode* parameters = call->Parameters();
    return parameters ? &parameters->children : nullptr;
}

// Only a plain member access has a name to give: textures.albedo yields albedo, anything else
// null. The string belongs to the node.
const char* Translator::TextureArgumentName(const Node* argument) {
    if (!argument || argument->kind != NODE_OPERATOR) return nullptr;
    const OperatorNode* access = static_cast<const OperatorNode*>(argument);
    if (access->op != OP_MEMBER || !access->right || access->right->kind != NODE_VARIABLE) return nullptr;
    return static_cast<const VariableNode*>(access->right)->name.Get();
}

const char* Translator::TextureKindSuffix(const char* textureName) const {
    static const char* const kSuffixes[] = {"2D", "3D", "Cube"};
    if (description_ && textureName) {
        for (int32_t i = 0; i < description_->textures.Count(); ++i) {
            const TextureEntry& texture = description_->textures[i];
            // The range test protects the index into kSuffixes; an unknown name or another kind
            // falls through to 2D.
            if (texture.id == textureName && texture.type.textureKind >= 0 && texture.type.textureKind <= 2) {
                return kSuffixes[texture.type.textureKind];
            }
        }
    }
    return "2D";
}

// Tells the caller whether a semicolon must follow. A function with fewer than two children is a
// prototype and needs one; a do-while loop needs none because EmitWhile writes it.
bool Translator::NeedsTerminator(const Node* node) {
    switch (node->kind) {
        case NODE_CALL:
        case NODE_JUMP:
        case NODE_LITERAL:
        case NODE_OPERATOR:
        case NODE_VARIABLE:
            return true;
        case NODE_DECLARATION: {
            int32_t op = static_cast<const DeclarationNode*>(node)->op;
            return op == OP_STRUCT_DECLARATION || op == OP_VARIABLE_DECLARATION;
        }
        case NODE_FUNCTION:
            return static_cast<const FunctionNode*>(node)->children.Count() < 2;
        default:
            return false;
    }
}

// Decides only where EmitBlock leaves blank lines. An array declaration whose first declarator has
// an initialiser counts, because its list is spread over several lines.
bool Translator::IsBlockLike(const Node* node) {
    switch (node->kind) {
        case NODE_DECLARATION: {
            const DeclarationNode* declaration = static_cast<const DeclarationNode*>(node);
            if (declaration->op == OP_BLOCK || declaration->op == OP_STRUCT_DECLARATION) return true;
            if (declaration->op != OP_VARIABLE_DECLARATION || declaration->type.arraySize == 0) return false;
            return declaration->children.Count() > 0 && declaration->children[0]->kind == NODE_OPERATOR;
        }
        case NODE_FUNCTION:
            return static_cast<const FunctionNode*>(node)->children.Count() >= 2;
        case NODE_LOOP:
        case NODE_IF:
            return true;
        default:
            return false;
    }
}

void Translator::WriteIndent() {
    for (int32_t i = 0; i < depth_; ++i) AppendText(&body_, "\t");
}

// Null writes nothing, so optional parts such as an empty for condition can be passed unchecked.
void Translator::Emit(const Node* node) {
    if (!node) return;
    switch (node->kind) {
        case NODE_DECLARATION: {
            const DeclarationNode* declaration = static_cast<const DeclarationNode*>(node);
            if (declaration->op == OP_VARIABLE_DECLARATION) {
                const Node* first = declaration->children.Count() > 0 ? declaration->children[0] : nullptr;
                bool bufferInstance =
                    first && first->kind == NODE_VARIABLE && static_cast<const VariableNode*>(first)->isBufferInstance;
                EmitVariableDeclaration(declaration, bufferInstance);
            } else if (declaration->op == OP_STRUCT_DECLARATION) {
                EmitStructDeclaration(declaration);
            } else {
                EmitBlock(declaration, true);
            }
            break;
        }
        case NODE_FUNCTION:
            EmitFunctionDefinition(static_cast<const FunctionNode*>(node));
            break;
        case NODE_CALL:
            EmitFunctionCall(static_cast<const FunctionNode*>(node));
            break;
        case NODE_LOOP:
            EmitLoop(static_cast<const LoopNode*>(node));
            break;
        case NODE_JUMP:
            EmitJumpStatement(static_cast<const JumpNode*>(node));
            break;
        case NODE_LITERAL:
            EmitLiteral(static_cast<const LiteralNode*>(node));
            break;
        case NODE_OPERATOR:
            EmitOperator(static_cast<const OperatorNode*>(node));
            break;
        case NODE_IF:
            EmitIf(static_cast<const IfNode*>(node));
            break;
        case NODE_VARIABLE:
            EmitIdentifier(static_cast<const VariableNode*>(node));
            break;
        default:
            break;
    }
}

// A block that is not scoped is only a grouping of statements: its children are written at the
// current depth without braces.
void Translator::EmitBlock(const DeclarationNode* block, bool withBraces) {
    bool braces = withBraces && block->scoped;
    if (braces) {
        WriteIndent();
        Write("{\n");
        ++depth_;
    }
    const Node* previous = nullptr;
    for (int32_t i = 0; i < block->children.Count(); ++i) {
        const Node* child = block->children[i];
        if (!child) continue;
        // Separates block-like children from their neighbours; null children are skipped and do
        // not count as neighbours.
        if (previous && (IsBlockLike(child) || IsBlockLike(previous))) Write("\n");
        WriteIndent();
        Emit(child);
        if (NeedsTerminator(child)) Write(";");
        bool childIsBlock =
            child->kind == NODE_DECLARATION && static_cast<const DeclarationNode*>(child)->op == OP_BLOCK;
        if (!childIsBlock) Write("\n");
        previous = child;
    }
    if (braces) {
        --depth_;
        WriteIndent();
        // The line is left open here; EmitIf and EmitWhile start with their own newline before
        // else or while.
        Write("}");
    }
}

void Translator::EmitStatement(const Node* node, bool indentFirst, bool newlineAfter) {
    if (indentFirst) WriteIndent();
    Emit(node);
    if (NeedsTerminator(node)) Write(";");
    if (newlineAfter) Write("\n");
}

// A branch of an if or the body of a loop: declarations and blocks by their own emitters,
// anything else as a statement one level deeper.
void Translator::EmitBranch(const Node* branch) {
    if (!branch) return;
    if (branch->kind == NODE_DECLARATION) {
        const DeclarationNode* declaration = static_cast<const DeclarationNode*>(branch);
        if (declaration->op == OP_VARIABLE_DECLARATION) {
            ++depth_;
            WriteIndent();
            Emit(declaration);
            Write(";");
            --depth_;
        } else if (declaration->op == OP_STRUCT_DECLARATION) {
            EmitStructDeclaration(declaration);
        } else {
            EmitBlock(declaration, true);
        }
        return;
    }
    ++depth_;
    EmitStatement(branch, true, false);
    --depth_;
}

void Translator::EmitIf(const IfNode* ifNode) {
    Write("if (");
    Emit(ifNode->condition);
    Write(")\n");
    EmitBranch(ifNode->thenBranch);
    if (!ifNode->elseBranch) return;
    Write("\n");
    WriteIndent();
    // Writing the nested if on the same line keeps a long else-if chain at one depth; through
    // EmitBranch each link would move a level deeper.
    if (ifNode->elseBranch->kind == NODE_IF) {
        Write("else ");
        EmitIf(static_cast<const IfNode*>(ifNode->elseBranch));
    } else {
        Write("else\n");
        EmitBranch(ifNode->elseBranch);
    }
}

void Translator::EmitLoop(const LoopNode* loop) {
    switch (loop->loopKind) {
        case LOOP_WHILE:
            EmitWhile(loop);
            break;
        case LOOP_FOR:
            EmitFor(loop);
            break;
        default:
            Write("do\n");
            break;
    }
    EmitBranch(loop->body);
    if (loop->loopKind == LOOP_DO_WHILE) {
        WriteIndent();
        EmitWhile(loop);
    }
}

// The semicolons are written here because Emit adds none, and missing parts leave them standing:
// for (; ; ).
void Translator::EmitFor(const LoopNode* loop) {
    Write("for (");
    Emit(loop->init);
    Write("; ");
    Emit(loop->condition);
    Write("; ");
    Emit(loop->step);
    Write(")\n");
}

void Translator::EmitWhile(const LoopNode* loop) {
    bool doWhile = loop->loopKind == LOOP_DO_WHILE;
    if (doWhile) {
        Write("\n");
        WriteIndent();
    }
    Write("while (");
    Emit(loop->condition);
    Write(doWhile ? ");" : ")\n");
}

void Translator::EmitFunctionDefinition(const FunctionNode* function) {
    Write(QualifierPrefix(function->type.qualifier));
    Write(GetTypeName(function->type).Get());
    Write(" ");
    Write(UserName(function->name.Get()).Get());
    Write("(");
    const nArray<Node*>* parameters = Arguments(function);
    for (int32_t i = 0; parameters && i < parameters->Count(); ++i) {
        const Node* parameter = (*parameters)[i];
        if (i > 0) Write(", ");
        if (parameter->kind != NODE_VARIABLE) continue;
        const VariableNode* variable = static_cast<const VariableNode*>(parameter);
        Write(QualifierPrefix(variable->type.qualifier));
        Write(GetTypeName(variable->type).Get());
        Write(" ");
        Write(UserName(variable->name.Get()).Get());
        if (variable->type.arraySize > 0) WriteFormat("[%i]", variable->type.arraySize);
    }
    Write(")");
    // The second child is the body. Without one the text stops at the closing parenthesis, and the
    // caller adds the semicolon of a prototype.
    if (function->children.Count() >= 2 && function->children[1]) {
        Write("\n");
        // The flag is set just for the body, so code that reads it can tell local declarations
        // from global ones.
        inFunctionBody_ = true;
        EmitBlock(static_cast<const DeclarationNode*>(function->children[1]), true);
        inFunctionBody_ = false;
    }
}

void Translator::EmitFunctionCall(const FunctionNode* call) {
    nString name = call->builtin ? GetBuiltinName(call) : UserName(call->name.Get());
    Write(name.Get());
    Write("(");
    const nArray<Node*>* arguments = Arguments(call);
    for (int32_t i = 0; arguments && i < arguments->Count(); ++i) {
        if (i > 0) Write(", ");
        Emit((*arguments)[i]);
    }
    Write(")");
}

// Type constructors share the op range of the type codes and take the target's spelling of the
// type. Other names go through the map; an entry whose value was never filled is passed over, and
// the language's own name remains.
nString Translator::GetBuiltinName(const FunctionNode* call) {
    if (call->op >= TYPE_CODE_BOOL && call->op <= TYPE_CODE_UINT4) return GetTypeName(TypeFromCode(call->op));
    for (int32_t i = 0; i < nameMap_.Count(); ++i) {
        if (nameMap_[i]->key == call->name && nameMap_[i]->value) return nString(nameMap_[i]->value);
    }
    return call->name;
}

nString Translator::GetTypeName(const TypeInfo& type) {
    nString text = ShaderTool::GetTypeName(type, false);
    // A struct name is the user's and may be reserved, so it is escaped exactly as in
    // EmitStructDeclaration.
    if (type.baseType == BASE_STRUCT) text = UserName(text.Get());
    // A vector of 3 gets the suffix 3 and a matrix of 3 gets 3x3; a scalar gets none.
    if (type.vectorSize >= 2) {
        text.AppendFormat("%i", type.vectorSize);
    } else if (type.matrixSize > 0) {
        text.AppendFormat("%ix%i", type.matrixSize, type.matrixSize);
    }
    return text;
}

// No parentheses are added for precedence: the tree carries those of the source as OP_PARENTHESES
// nodes, and they must be kept. Unary operators hold their operand in left.
void Translator::EmitOperator(const OperatorNode* op) {
    switch (op->op) {
        case OP_BITWISE_NOT:
        case OP_LOGICAL_NOT:
        case OP_NEGATE:
        case OP_UNARY_PLUS:
        case OP_PRE_DECREMENT:
        case OP_PRE_INCREMENT:
            Write(OperatorText(op->op));
            Emit(op->left);
            break;
        case OP_PARENTHESES:
            Write("(");
            Emit(op->left);
            Write(")");
            break;
        case OP_POST_DECREMENT:
        case OP_POST_INCREMENT:
            Emit(op->left);
            Write(op->op == OP_POST_DECREMENT ? "--" : "++");
            break;
        case OP_SUBSCRIPT:
            Emit(op->left);
            Write("[");
            Emit(op->right);
            Write("]");
            break;
        case OP_MEMBER:
            Emit(op->left);
            Write(".");
            Emit(op->right);
            break;
        default:
            Emit(op->left);
            WriteFormat(" %s ", OperatorText(op->op));
            Emit(op->right);
            break;
    }
}

void Translator::EmitJumpStatement(const JumpNode* jump) {
    Write(JumpKeyword(jump->code));
    if (jump->value) {
        Write(" ");
        Emit(jump->value);
    }
}

void Translator::EmitLiteral(const LiteralNode* literal) { Write(literal->text.Get()); }

void Translator::EmitIdentifier(const VariableNode* variable) {
    if (variable->isDescriptionConstant) {
        // User names never start with an underscore, so the prefixed name needs no reserved-name
        // check.
        WriteFormat("_const_%s", variable->name.Get());
    } else {
        Write(VariableName(variable).Get());
    }
}

void Translator::EmitVariableDeclaration(const DeclarationNode* declaration, bool) {
    Write(QualifierPrefix(declaration->type.qualifier));
    TypeInfo elementType = declaration->type;
    // The size must stay out of the type text, because it belongs behind each declarator's name.
    elementType.arraySize = 0;
    Write(GetTypeName(elementType).Get());
    Write(" ");
    if (declaration->type.arraySize != 0) {
        EmitArrayDeclarator(declaration);
        return;
    }
    for (int32_t i = 0; i < declaration->children.Count(); ++i) {
        if (i > 0) Write(", ");
        Emit(declaration->children[i]);
    }
}

// Every declarator of an array declaration is written; from the second on as a declaration
// of its own, which every target (and the element-wise ES 2.0 initialisation) accepts.
void Translator::EmitArrayDeclarator(const DeclarationNode* declaration) {
    for (int32_t i = 0; i < declaration->children.Count(); ++i) {
        const Node* declarator = declaration->children[i];
        // The first declarator follows the type already written; each later one ends the previous
        // declaration and opens its own, so float a[2], b[3] becomes float a[2]; float b[3].
        if (i > 0) {
            TypeInfo elementType = declaration->type;
            elementType.arraySize = 0;
            Write(";\n");
            WriteIndent();
            Write(QualifierPrefix(declaration->type.qualifier));
            Write(GetTypeName(elementType).Get());
            Write(" ");
        }
        const OperatorNode* assignment =
            declarator->kind == NODE_OPERATOR ? static_cast<const OperatorNode*>(declarator) : nullptr;
        const Node* target = assignment ? assignment->left : declarator;
        Emit(target);
        // A declarator's own size wins; 0 means it has none, and the size of the declaration is
        // used.
        int32_t size = TypeOfNode(target).arraySize;
        if (size == 0) size = declaration->type.arraySize;
        WriteFormat("[%i]", size);
        if (assignment) EmitInitializerList(assignment);
    }
}

// A list node is written item by item, separated by commas, with no comma after the last. Any
// other right side becomes the only item between the braces.
void Translator::EmitInitializerList(const OperatorNode* assignment) {
    Write(" =\n");
    WriteIndent();
    Write("{\n");
    ++depth_;
    const Node* list = assignment->right;
    if (list && list->kind == NODE_DECLARATION) {
        const DeclarationNode* items = static_cast<const DeclarationNode*>(list);
        for (int32_t i = 0; i < items->children.Count(); ++i) {
            if (i > 0) Write(",\n");
            WriteIndent();
            Emit(items->children[i]);
        }
    } else {
        WriteIndent();
        Emit(list);
    }
    --depth_;
    Write("\n");
    WriteIndent();
    Write("}");
}

void Translator::EmitStructDeclaration(const DeclarationNode* declaration) {
    WriteFormat("struct %s\n", UserName(declaration->type.name.Get()).Get());
    WriteIndent();
    Write("{\n");
    ++depth_;
    // The members are the struct's own declarations: one variable per child declarator.
    for (int32_t i = 0; i < declaration->children.Count(); ++i) {
        const Node* member = declaration->children[i];
        if (member->kind != NODE_VARIABLE) continue;
        const VariableNode* variable = static_cast<const VariableNode*>(member);
        TypeInfo elementType = variable->type;
        elementType.arraySize = 0;
        WriteIndent();
        Write(QualifierPrefix(variable->type.qualifier));
        WriteFormat("%s %s", GetTypeName(elementType).Get(), UserName(variable->name.Get()).Get());
        if (variable->type.arraySize > 0) WriteFormat("[%i]", variable->type.arraySize);
        Write(";\n");
    }
    --depth_;
    WriteIndent();
    Write("}");
    // Kept for EmitConstantBuffer, which needs the members later; the node still belongs to the
    // tree.
    declaredStructs_.Add(declaration);
}

void Translator::EmitConstantBuffer(const DeclarationNode* declaration) {
    const Node* first = declaration->children.Count() > 0 ? declaration->children[0] : nullptr;
    const VariableNode* buffer =
        first && first->kind == NODE_VARIABLE ? static_cast<const VariableNode*>(first) : nullptr;
    const DeclarationNode* structDeclaration = nullptr;
    for (int32_t i = 0; buffer && i < declaredStructs_.Count(); ++i) {
        // The loop runs on after a match, so the latest struct of that name counts.
        if (declaredStructs_[i]->type.name == buffer->type.name) structDeclaration = declaredStructs_[i];
    }
    WriteIndent();
    Write("{\n");
    ++depth_;
    for (int32_t i = 0; structDeclaration && i < structDeclaration->children.Count(); ++i) {
        const Node* member = structDeclaration->children[i];
        if (member->kind != NODE_VARIABLE) continue;
        const VariableNode* variable = static_cast<const VariableNode*>(member);
        TypeInfo elementType = variable->type;
        elementType.arraySize = 0;
        WriteIndent();
        Write(QualifierPrefix(variable->type.qualifier));
        // The members are flattened under the buffer's name, so buffers of one struct do not
        // clash: a and b with member x give _cb_a_x and _cb_b_x.
        WriteFormat("%s _cb_%s_%s", GetTypeName(elementType).Get(), buffer->name.Get(), variable->name.Get());
        if (variable->type.arraySize > 0) WriteFormat("[%i]", variable->type.arraySize);
        Write(";\n");
    }
    --depth_;
    WriteIndent();
    Write("}");
}

// The slot counts from the target's base register: base 4 and slot 2 give 6. An unknown name logs
// an error and fails the translation, and -1 is only there so that the caller can carry on
// writing.
int32_t Translator::GetConstantBufferRegister(const char* name) {
    if (description_) {
        for (int32_t i = 0; i < description_->constantBuffers.Count(); ++i) {
            const ConstantBufferEntry& entry = description_->constantBuffers[i];
            if (entry.id == name) return constantBufferBaseRegister_ + entry.slot;
        }
    }
    Fail("constant buffer '%s' is not defined in Shader XML.", name ? name : "");
    return -1;
}

}  // namespace ShaderTool
