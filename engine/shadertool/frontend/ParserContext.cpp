/*
 * Builds and owns the syntax tree of one shader stage together with the tables that live as long
 * as it does. Parse clears the previous program, enters the stage functions, gives the text to the
 * tokenizer and runs the grammar, whose actions use the builders and the symbol and struct helpers
 * here. Nodes link to each other by plain pointers, while the flat list nodes_ owns them, so
 * ClearProgram can free them without walking the tree. Errors go through ReportError, which clears
 * success_, and Parse merges that flag with the parser's result and the log's state.
 */
#include "shadertool/frontend/ParserContext.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "shadertool/driver/CompilerLog.h"
#include "shadertool/driver/ShaderDescription.h"
#include "shadertool/driver/ShaderTargets.h"

namespace ShaderTool {

namespace {

// Maps a numeric type keyword to its type code. TYPE_CODE_OTHER covers the rest, plain identifiers
// included, and MakeCall relies on that answer to tell a constructor from a call.
int32_t TypeCodeOfKeyword(int32_t kind) {
    switch (kind) {
        case VQSL_BOOL:
            return TYPE_CODE_BOOL;
        case VQSL_FLOAT:
            return TYPE_CODE_FLOAT;
        case VQSL_FLOAT2:
            return TYPE_CODE_FLOAT2;
        case VQSL_FLOAT3:
            return TYPE_CODE_FLOAT3;
        case VQSL_FLOAT4:
            return TYPE_CODE_FLOAT4;
        case VQSL_FLOAT2X2:
            return TYPE_CODE_FLOAT2X2;
        case VQSL_FLOAT3X3:
            return TYPE_CODE_FLOAT3X3;
        case VQSL_FLOAT4X4:
            return TYPE_CODE_FLOAT4X4;
        case VQSL_INT:
            return TYPE_CODE_INT;
        case VQSL_INT2:
            return TYPE_CODE_INT2;
        case VQSL_INT3:
            return TYPE_CODE_INT3;
        case VQSL_INT4:
            return TYPE_CODE_INT4;
        case VQSL_UINT:
            return TYPE_CODE_UINT;
        case VQSL_UINT2:
            return TYPE_CODE_UINT2;
        case VQSL_UINT3:
            return TYPE_CODE_UINT3;
        case VQSL_UINT4:
            return TYPE_CODE_UINT4;
        default:
            return TYPE_CODE_OTHER;
    }
}

}  // namespace

// The built-in and operator tables are filled once here and serve each later Parse; ClearProgram
// empties just the stage functions among them. The tokenizer receives the address of structs_, so
// it shares the table that AddStruct fills.
ParserContext::ParserContext(CompilerLog* log) : log_(log), tokenizer_(log) {
    Tokenizer::AddBuiltinTypesAndFunctions(&builtins_);
    BuildOperatorTable(&operatorTable_);
    tokenizer_.SetUnderscoreCheck(true);
    tokenizer_.SetTypeNames(&structs_);
    // The outermost scope: ScopeDepth is 1 before any PushScope.
    scopeCounts_.Add(0);
}

ParserContext::~ParserContext() {
    ClearProgram();
    FreeOperatorTable(&operatorTable_);
    Tokenizer::FreeBuiltins(&builtins_);
}

// Tags a new node and hands it to nodes_, its one owner. Call it once per node, because
// ClearProgram frees each entry of the list. The kind must match T, since CheckNesting casts a
// node back by its kind alone.
template <typename T>
T* ParserContext::Track(T* node, int32_t kind) {
    node->kind = kind;
    nodes_.Add(node);
    return node;
}

// Drops the pointers into the tree (symbols, placeholder, root, current function) along with the
// nodes themselves, so nothing here refers to a freed node afterwards. Types from NewType and
// lists from NewDeclaratorList die here too, so no grammar value may be used across this call.
void ParserContext::ClearProgram() {
    currentFunction = nullptr;
    BuiltinTables::ClearTable(&builtins_.stageFunctions);
    placeholder_ = nullptr;
    functions_.Clear();
    symbols_.Clear();
    scopeCounts_.Clear();
    root_ = nullptr;
    description_ = nullptr;
    scopeCounts_.Add(0);
    for (int32_t i = 0; i < nodes_.Count(); ++i) FreeNode(nodes_[i]);
    nodes_.Clear();
    structs_.Clear();
    tokenizer_.Reset();
    unsetOutputs.Clear();
    unusedOutputLocals_.Clear();
    for (int32_t i = 0; i < typePool_.Count(); ++i) delete typePool_[i];
    typePool_.Clear();
    for (int32_t i = 0; i < declaratorPool_.Count(); ++i) delete declaratorPool_[i];
    declaratorPool_.Clear();
    returnCount = 0;
    stage_ = 0;
    success_ = true;
}

bool ParserContext::Parse(ShaderDescription* description, const ShaderSource* source) {
    ClearProgram();
    uint32_t version = description ? description->version : 0;
    // Versions below 0x20002 count as 0x20002, and so does a missing description, which starts as
    // 0.
    if (version < 0x20002) version = 0x20002;
    Tokenizer::AddStageFunctions(&builtins_, source ? source->stage : STAGE_NONE, version, &functions_);
    Token dummy;
    strcpy(dummy.text, "_dummy");
    dummy.length = 6;
    TypeInfo constInt = MakeVectorType(BASE_INT, 1);
    constInt.qualifier = QUALIFIER_CONST;
    // The placeholder is a tracked node but is never declared as a symbol, so LookupSymbol does
    // not find it through this step. It is made anew for each parse because ClearProgram frees the
    // previous one.
    placeholder_ = MakeVariable(constInt, dummy);
    description_ = description;
    tokenizer_.GetKeywords();
    // A null source fails without a log entry and leaves root_ null, though the built-ins and the
    // placeholder are already set up.
    if (!source) {
        success_ = false;
        return false;
    }
    tokenizer_.SetText(source->file.Get(), source->code.Get(), source->line);
    stage_ = source->stage;
    root_ = MakeDeclaration(OP_BLOCK);
    AddStageMembers();

    int parsed = RunShaderParser(this);
    // Runs before CheckProgram: a tree that is too deep clears success_, which makes clean false
    // and keeps the final checks away from it.
    if (parsed == 0) CheckNesting();
    bool clean = parsed == 0 && success_ && !(log_ && log_->hasError);
    if (clean) {
        CheckProgram();
        if (stage_ == STAGE_PIXEL) MarkReadVertexOutputs();
        if (stage_ == STAGE_VERTEX) ReportUnsetOutputs();
    }
    // Errors of the final checks fail the parse too: the text they describe is no shader.
    success_ = clean && success_;
    return success_;
}

// The log is optional. Without one the message is lost, but success_ is still cleared and the
// parse fails.
void ParserContext::ReportError(uint64_t location, const char* message) {
    if (log_) {
        log_->SourceError(tokenizer_.FileName(), LocationLine(location), LocationColumn(location), message);
    }
    success_ = false;
}

// Formats into a fixed buffer, so a message longer than 511 characters is cut there.
void ParserContext::ReportFormatted(uint64_t location, const char* format, ...) {
    char message[512];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    ReportError(location, message);
}

void ParserContext::GrammarError(const char* message) { ReportError(tokenizer_.TokenPosition(), message); }

// Copies a type to the heap because grammar values carry it as a plain pointer. The copy belongs
// to typePool_ and lasts until the next ClearProgram; callers must not delete it.
TypeInfo* ParserContext::NewType(const TypeInfo& type) {
    TypeInfo* copy = new TypeInfo(type);
    typePool_.Add(copy);
    return copy;
}

StructDeclaratorList* ParserContext::NewDeclaratorList() {
    StructDeclaratorList* list = new StructDeclaratorList();
    declaratorPool_.Add(list);
    return list;
}

// Fills a grammar value for a bare type. The type code comes from the token, not from the type, so
// a keyword that is not numeric gets TYPE_CODE_OTHER. Both node pointers are nulled because
// AddListDeclarator takes a null node2 to mean that no variable has been declared yet.
void ParserContext::KeywordType(GrammarValue* value, const Token& token, const TypeInfo& type) {
    value->token = token;
    value->type = NewType(type);
    value->typeCode = TypeCodeOfKeyword(token.kind);
    value->fromStruct = false;
    value->node = nullptr;
    value->node2 = nullptr;
}

void ParserContext::AddStructDeclarator(StructDeclaratorList* list, const GrammarValue& declarator) {
    StructDeclarator entry;
    entry.name.Set(declarator.token.text);
    entry.location = declarator.token.position;
    entry.arraySize = declarator.arraySize;
    list->Add(entry);
}

int32_t ParserContext::ArraySizeOf(const Token& literal) {
    // Decimal as the C library reads it, but checked: no size may overflow the layout sums.
    int64_t value = 0;
    // Stops at the first character that is not a digit, so "12u" gives 12. The limit is tested
    // after each digit, which keeps value below 655360: "70000" passes 7, 70, 700 and 7000, then
    // exceeds 65535 at the last digit, is reported and comes back as 65535 so parsing can go on.
    for (const char* c = literal.text; *c >= '0' && *c <= '9'; ++c) {
        value = value * 10 + (*c - '0');
        if (value > MAX_ARRAY_SIZE) {
            ReportError(literal.position, "array size is too large.");
            return MAX_ARRAY_SIZE;
        }
    }
    return (int32_t)value;
}

Node* ParserContext::Binary(int32_t op, uint64_t location, Node* left, Node* right) {
    return ResolveOperation(MakeOperator(op, location), left, right);
}

void ParserContext::AddArgument(FunctionNode* function, Node* node) {
    if (!function || !node) return;
    DeclarationNode* block = function->Parameters();
    if (block) block->children.Add(node);
}

// Null statements are dropped, so a block gets no empty entries from here.
void ParserContext::AddStatement(DeclarationNode* block, Node* statement) {
    if (block && statement) block->children.Add(statement);
}

// node is what goes into the tree, while node2 stays the bare variable declaration even when node
// becomes a block around it. AddListDeclarator needs node2 to add further names to the same
// declaration.
void ParserContext::FinishSingleDeclaration(GrammarValue* value, DeclarationNode* declaration) {
    value->node2 = declaration;
    value->node = declaration;
    if (!value->fromStruct) return;
    // The struct written with the variable is declared too, initialised or not, so the
    // translators write it.
    DeclarationNode* block = MakeDeclaration(OP_BLOCK);
    // The struct goes in before the variable that uses it, and the children keep that order.
    block->children.Add(DeclareStruct(*value->type));
    block->children.Add(declaration);
    value->node = block;
}

void ParserContext::AddListDeclarator(GrammarValue* list, const Token& nameToken, Node* initializer,
                                      uint64_t location) {
    DeclarationNode* declaration = static_cast<DeclarationNode*>(list->node2);
    // In "float a, b" the declaration of a already exists, so b joins it and takes its type. The
    // list's nodes stay as they are.
    if (declaration) {
        AddDeclarator(declaration, declaration->type, nameToken, initializer, location, false);
        return;
    }
    // A type alone came first (a struct definition): the variables get a declaration of
    // their own beside it.
    declaration = AddDeclarator(nullptr, *list->type, nameToken, initializer, location, false);
    DeclarationNode* block = MakeDeclaration(OP_BLOCK);
    if (list->node) block->children.Add(list->node);
    block->children.Add(declaration);
    list->node = block;
    // With node2 set, the next name in the list takes the short path above instead of opening
    // another block.
    list->node2 = declaration;
}

// Measures the depth of the tree with its own stack instead of recursion, so a very deep tree
// cannot exhaust the call stack while it is being measured. The root has depth 1, and the first
// node found deeper than MAX_NESTING is reported and ends the walk.
void ParserContext::CheckNesting() {
    struct Entry {
        Node* node;
        int32_t depth;
    };
    nArray<Entry> stack;
    if (root_) stack.Add(Entry{root_, 1});
    int64_t visits = 0;
    // In a proper tree each node is visited once, and a node brings at most three null links (the
    // init, condition and step of a loop), so four visits per node are enough. The cap ends the
    // walk should nodes be shared or linked in a ring.
    int64_t limit = 4 * (int64_t)nodes_.Count() + 16;
    while (stack.Count() > 0 && visits++ < limit) {
        Entry entry = stack.Last();
        stack.RemoveLast();
        Node* node = entry.node;
        if (!node) continue;
        if (entry.depth > MAX_NESTING) {
            ReportError(node->Location(), "nesting is too deep.");
            return;
        }
        int32_t next = entry.depth + 1;
        switch (node->kind) {
            case NODE_DECLARATION: {
                DeclarationNode* block = static_cast<DeclarationNode*>(node);
                for (int32_t i = 0; i < block->children.Count(); ++i) stack.Add(Entry{block->children[i], next});
                break;
            }
            case NODE_FUNCTION:
            case NODE_CALL: {
                FunctionNode* function = static_cast<FunctionNode*>(node);
                for (int32_t i = 0; i < function->children.Count(); ++i) stack.Add(Entry{function->children[i], next});
                break;
            }
            case NODE_LOOP: {
                LoopNode* loop = static_cast<LoopNode*>(node);
                stack.Add(Entry{loop->init, next});
                stack.Add(Entry{loop->condition, next});
                stack.Add(Entry{loop->step, next});
                stack.Add(Entry{loop->body, next});
                break;
            }
            case NODE_JUMP:
                stack.Add(Entry{static_cast<JumpNode*>(node)->value, next});
                break;
            case NODE_OPERATOR:
                stack.Add(Entry{static_cast<OperatorNode*>(node)->left, next});
                stack.Add(Entry{static_cast<OperatorNode*>(node)->right, next});
                break;
            case NODE_IF:
                stack.Add(Entry{static_cast<IfNode*>(node)->condition, next});
                stack.Add(Entry{static_cast<IfNode*>(node)->thenBranch, next});
                stack.Add(Entry{static_cast<IfNode*>(node)->elseBranch, next});
                break;
            default:
                break;
        }
    }
}

DeclarationNode* ParserContext::MakeDeclaration(int32_t op) {
    DeclarationNode* node = Track(new DeclarationNode(), NODE_DECLARATION);
    node->op = op;
    return node;
}

VariableNode* ParserContext::MakeVariable(const TypeInfo& type, const Token& nameToken) {
    return MakeVariable(type, nameToken.text, nameToken.position);
}

// Builds the node only; the name becomes visible to LookupSymbol once DeclareSymbol has accepted
// it.
VariableNode* ParserContext::MakeVariable(const TypeInfo& type, const char* name, uint64_t location) {
    VariableNode* node = Track(new VariableNode(), NODE_VARIABLE);
    node->type = type;
    node->name.Set(name);
    node->SetLocation(location);
    return node;
}

OperatorNode* ParserContext::MakeOperator(int32_t op, uint64_t location) {
    OperatorNode* node = Track(new OperatorNode(), NODE_OPERATOR);
    node->op = op;
    node->SetLocation(location);
    return node;
}

LiteralNode* ParserContext::MakeLiteral(int32_t literalType, const Token& token, uint64_t location) {
    // The order must match the literalType numbers: 0 bool, 1 float, 2 int, 3 uint. Other numbers
    // give a type without base or components.
    static const int32_t kBase[] = {BASE_BOOL, BASE_FLOAT, BASE_INT, BASE_UINT};
    LiteralNode* node = Track(new LiteralNode(), NODE_LITERAL);
    int32_t base = (literalType >= 0 && literalType <= 3) ? kBase[literalType] : BASE_NONE;
    node->type = MakeVectorType(base, base == BASE_NONE ? 0 : 1);
    node->type.isConstant = true;
    node->text.Set(token.text);
    if (base == BASE_FLOAT) {
        int32_t length = node->text.Length();
        char last = length > 0 ? node->text.Get()[length - 1] : 0;
        // Float literals are stored with a suffix: "1.5" becomes "1.5f", while "1.5F" stays as
        // written.
        if (last != 'f' && last != 'F') node->text.Append("f");
    }
    node->SetLocation(location);
    return node;
}

FunctionNode* ParserContext::MakeFunction(int32_t kind, const Token& nameToken, uint64_t location) {
    FunctionNode* node = Track(new FunctionNode(), kind == NODE_CALL ? NODE_CALL : NODE_FUNCTION);
    node->name.Set(nameToken.text);
    node->op = OP_FUNCTION;
    node->SetLocation(location);
    // The first child is the block for parameters or arguments, created at once so that it exists
    // even when the list is empty.
    node->children.Add(MakeDeclaration(OP_BLOCK));
    return node;
}

// Unlike a call by name, the node carries the type code in op and is marked as built in, and its
// name is the text of the type rather than of a token.
FunctionNode* ParserContext::MakeConstructorCall(const TypeInfo& type, int32_t typeCode, uint64_t location) {
    FunctionNode* node = Track(new FunctionNode(), NODE_CALL);
    node->name = GetTypeText(type);
    node->op = typeCode;
    node->builtin = true;
    node->SetLocation(location);
    node->children.Add(MakeDeclaration(OP_BLOCK));
    return node;
}

FunctionNode* ParserContext::MakeCall(const Token& functionIdentifier, uint64_t location) {
    int32_t code = TypeCodeOfKeyword(functionIdentifier.kind);
    // For "float3(...)" the token kind VQSL_FLOAT3 gives TYPE_CODE_FLOAT3, so a constructor call
    // is built and the token's text is not used.
    if (code != TYPE_CODE_OTHER) return MakeConstructorCall(TypeFromCode(code), code, location);
    FunctionNode* call = MakeFunction(NODE_CALL, functionIdentifier, location);
    // A struct, texture or void name called like a function.
    if (functionIdentifier.kind != VQSL_IDENTIFIER) call->op = TYPE_CODE_OTHER;
    return call;
}

LoopNode* ParserContext::MakeLoop(int32_t loopKind, Node* init, Node* condition, Node* step, Node* body) {
    LoopNode* node = Track(new LoopNode(), NODE_LOOP);
    node->loopKind = loopKind;
    node->init = init;
    node->condition = condition;
    node->step = step;
    // A missing body becomes an empty scoped block, so body is never null, whereas init, condition
    // and step may be.
    if (!body) {
        DeclarationNode* empty = MakeDeclaration(OP_BLOCK);
        empty->scoped = true;
        body = empty;
    }
    node->body = body;
    return node;
}

JumpNode* ParserContext::MakeJump(int32_t code, Node* value, uint64_t location) {
    JumpNode* node = Track(new JumpNode(), NODE_JUMP);
    node->code = code;
    node->value = value;
    node->SetLocation(location);
    return node;
}

IfNode* ParserContext::MakeIf(Node* condition, Node* thenBranch, Node* elseBranch) {
    IfNode* node = Track(new IfNode(), NODE_IF);
    node->condition = condition;
    // A missing then branch is filled in like a loop body, but a null elseBranch is kept and means
    // there is no else.
    if (!thenBranch) {
        DeclarationNode* empty = MakeDeclaration(OP_BLOCK);
        empty->scoped = true;
        thenBranch = empty;
    }
    node->thenBranch = thenBranch;
    node->elseBranch = elseBranch;
    return node;
}

// Compares against the symbols of all open scopes, not just the innermost, so an inner "x" clashes
// with an outer one. A null or unnamed variable is refused without an error; the caller sees false
// in both cases.
bool ParserContext::DeclareSymbol(VariableNode* variable) {
    if (!variable || variable->name.Length() == 0) return false;
    for (int32_t i = 0; i < symbols_.Count(); ++i) {
        if (symbols_[i]->name == variable->name) {
            nString message = nString::CreateFormatted("symbol '%s' already has a declaration.", variable->name.Get());
            ReportError(variable->Location(), message.Get());
            return false;
        }
    }
    symbols_.Add(variable);
    // PopScope can remove the last counter, so one is put back before it is indexed.
    if (scopeCounts_.Count() == 0) scopeCounts_.Add(0);
    scopeCounts_[scopeCounts_.Count() - 1] += 1;
    return true;
}

VariableNode* ParserContext::LookupSymbol(const char* name, uint64_t location) {
    for (int32_t i = 0; i < symbols_.Count(); ++i) {
        if (strcmp(symbols_[i]->name.Get(), name ? name : "") == 0) return symbols_[i];
    }
    nString message = nString::CreateFormatted("undeclared identifier '%s'.", name ? name : "");
    ReportError(location, message.Get());
    // After the error the caller still gets a node, with a default type. It is not declared, so
    // the next use of the same name is reported again.
    return MakeVariable(TypeInfo(), name, location);
}

void ParserContext::PushScope() { scopeCounts_.Add(0); }

// symbols_ is one stack shared by the scopes, and the counters tell how much of it belongs to
// each. With symbols a, b, c and counters 2, 1, this removes c. The nodes themselves live on in
// nodes_, as the tree may still refer to them.
void ParserContext::PopScope() {
    if (scopeCounts_.Count() == 0) return;
    int32_t count = scopeCounts_[scopeCounts_.Count() - 1];
    for (int32_t i = 0; i < count && symbols_.Count() > 0; ++i) symbols_.RemoveLast();
    scopeCounts_.RemoveLast();
}

StructMember* ParserContext::FindStructMember(const char* structName, const char* memberName) {
    StructMemberList* members = structs_.Find(structName);
    if (!members) return nullptr;
    for (int32_t i = 0; i < members->Count(); ++i) {
        StructMember& member = (*members)[i];
        if (strcmp(member.name.Get(), memberName ? memberName : "") == 0) {
            // The lookup has a side effect: a member that is found counts as used, so do not call
            // this merely to test whether a name exists.
            member.used = true;
            return &member;
        }
    }
    return nullptr;
}

}  // namespace ShaderTool
