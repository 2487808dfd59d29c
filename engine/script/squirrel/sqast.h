// Syntax tree the parser builds and the code generator walks (one tree per compiled buffer).
#pragma once

#include "sqlexer.h"

#include <memory>
#include <string>
#include <vector>

// Ownership and structure are kept apart here: SQParser owns the nodes, function records and class
// records through vectors of unique_ptr, while the links between them are raw pointers. A tree
// returned by parseScript is therefore valid only as long as its parser lives. One general Node
// struct serves expressions and statements alike, and its kind decides which of the other fields
// carry meaning. Functions and classes hang off a node through func and cls, and lead back to
// nodes through their bodies, defaults and members.
enum NodeKind {
    // expressions
    N_NULL,
    N_INT,
    N_FLOAT,
    N_STRING,
    N_BOOL,
    N_IDENT,
    N_THIS,
    N_BASE,
    N_ROOTSLOT,
    N_DOT,
    N_INDEX,
    N_CALL,
    N_BIN,
    N_AND,
    N_OR,
    N_UNARY,
    N_INCDEC,
    N_ASSIGN,
    N_NEWSLOT,
    N_TERNARY,
    N_TABLE,
    N_ARRAY,
    N_FUNC,
    N_CLASS,
    N_DELETE,
    N_TYPEOF,
    N_CLONE,
    N_RESUME,
    N_INSTANCEOF,
    N_IN,
    N_COMMA,
    // statements
    S_EXPR,
    S_LOCAL,
    S_LOCALFUNC,
    S_IF,
    S_WHILE,
    S_DO,
    S_FOR,
    S_FOREACH,
    S_SWITCH,
    S_BREAK,
    S_CONTINUE,
    S_RETURN,
    S_YIELD,
    S_BLOCK,
    S_TRY,
    S_THROW,
    S_CONST,
    S_ENUM,
    S_EMPTY
};

struct Node;
struct FuncDef {
    std::string name;
    std::vector<std::string> params;
    // Aligned to the end of params: with three params and one entry here, the entry belongs to
    // params[2].
    std::vector<Node*> defaults;  // for the last params
    bool varargs = false;
    bool generator = false;
    bool lambda = false;
    Node* body = nullptr;  // block, or the expression of a lambda
    SQInteger line = 0;
};

struct ClassMember {
    // These fields have no initializers, unlike those of Node, so code that builds a member must
    // set all four.
    Node* key;
    Node* value;
    Node* attrs;  // table or null
    bool isStatic;
};
struct ClassDef {
    Node* base = nullptr;
    Node* attrs = nullptr;
    std::vector<ClassMember> members;
};

struct Node {
    NodeKind kind;
    SQInteger line = 0, col = 0;
    int op = 0;         // operator token
    bool flag = false;  // prefix ++/--, static newslot
    // Children are borrowed from SQParser::nodes and must not be deleted through these links.
    Node* a = nullptr;
    Node* b = nullptr;
    Node* c = nullptr;
    Node* d = nullptr;
    std::vector<Node*> list, list2;
    std::vector<std::string> names;
    std::string str, str2;
    SQInteger ival = 0;
    SQFloat fval = 0;
    FuncDef* func = nullptr;
    ClassDef* cls = nullptr;
};

struct SQParser {
    SQLexer lex;
    // Holding pointers rather than Node values keeps addresses stable when the vector grows, which
    // the raw links between nodes depend on.
    std::vector<std::unique_ptr<Node>> nodes;
    std::vector<std::unique_ptr<FuncDef>> funcs;
    std::vector<std::unique_ptr<ClassDef>> classes;
    std::vector<FuncDef*> funcStack;
    int depth = 0;

    // Parses the whole buffer as the body of a function; null on error (see lex.error).
    FuncDef* parseScript(const char* src, SQInteger len);

    Node* mk(NodeKind k);
    void error(const std::string& msg);
    bool accept(int t);
    void expect(int t);
    std::string expectIdent();
    bool endOfStatement() const;
    void optionalSemicolon();

    Node* statement();
    Node* block();
    Node* localDecl();
    Node* ifStmt();
    Node* whileStmt();
    Node* doStmt();
    Node* forStmt();
    Node* foreachStmt();
    Node* switchStmt();
    Node* tryStmt();
    Node* functionDecl();
    Node* classDecl();
    Node* enumDecl();
    Node* constDecl();
    Node* constValue();

    Node* commaExpr();
    Node* expression();
    Node* ternary();
    Node* binary(int level);
    Node* unary();
    Node* postfix(Node* e);
    Node* primary();
    Node* tableLiteral();
    Node* arrayLiteral();
    Node* attributes();
    Node* functionExpr(const std::string& name, bool lambda);
    ClassDef* classBody();
    FuncDef* functionBody(const std::string& name, bool lambda);
};
