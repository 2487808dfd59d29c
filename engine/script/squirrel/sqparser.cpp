// Recursive-descent parser from tokens to the syntax tree. On the first error it records the
// message and position; the lexer then yields only end-of-script so every loop unwinds.
#include "sqast.h"

namespace {
// Ceiling for depth, the one counter that statement(), expression() and unary() share, since those
// calls take part in the parser's recursion. A pair of parentheses costs two levels, one in
// expression() and one in unary(), so a top-level expression statement can hold 98 nested pairs: 1
// + 2 * 99 = 199.
const int kMaxDepth = 200;
}

// Allocates a node that the nodes container owns; the links between nodes are raw pointers, which
// stay valid as the container grows because each node has its own allocation. The position comes
// from the current token, so calling mk() before or after lex.next() decides which token the node
// reports.
Node* SQParser::mk(NodeKind k) {
    nodes.emplace_back(new Node());
    Node* n = nodes.back().get();
    n->kind = k;
    n->line = lex.tokLine;
    n->col = lex.tokCol;
    return n;
}

void SQParser::error(const std::string& msg) {
    lex.fail(msg, lex.tokLine, lex.tokCol);
    // The current token was read before the failure, so it has to be replaced by hand. Without
    // this, loops that stop on TK_EOF would go on working with the offending token.
    lex.tok = TK_EOF;
}

// Optional counterpart of expect(): a mismatch consumes nothing and is no error. A caller that
// needs the token's text or value must copy it from the lexer before the token is accepted.
bool SQParser::accept(int t) {
    if (lex.tok != t) return false;
    lex.next();
    return true;
}

void SQParser::expect(int t) {
    if (lex.tok == t) {
        lex.next();
        return;
    }
    // After a failure the token is TK_EOF, so nearly every pending expect() would mismatch while
    // the calls unwind. Returning quietly keeps those follow-on mismatches from being reported as
    // errors.
    if (lex.failed) return;
    error("expected '" + SQLexer::tokenText(t) + "'");
}

std::string SQParser::expectIdent() {
    if (lex.tok == TK_IDENTIFIER) {
        std::string s = lex.sval;
        lex.next();
        return s;
    }
    if (!lex.failed) error("expected 'identifier'");
    // Callers don't test for the empty name. They finish building their node with it, and
    // parseScript() then withholds the whole tree because the lexer is marked as failed.
    return std::string();
}

// A statement may end without a semicolon at a line break, at the end of the script or before a
// closing brace, so "{ return x }" is valid on one line. This only looks at the token;
// optionalSemicolon() does the consuming.
bool SQParser::endOfStatement() const {
    return lex.newlineBefore || lex.tok == TK_EOF || lex.tok == '}' || lex.tok == ';';
}

void SQParser::optionalSemicolon() {
    if (lex.tok == ';') {
        lex.next();
        return;
    }
    if (!endOfStatement()) error("end of statement expected (; or lf)");
}

// Wraps the whole script in a function named "main" and returns it, or null if anything failed.
// The parser keeps ownership of the result, so the returned pointer must not outlive it.
FuncDef* SQParser::parseScript(const char* src, SQInteger len) {
    lex.init(src, len);
    funcs.emplace_back(new FuncDef());
    FuncDef* f = funcs.back().get();
    f->name = "main";
    f->varargs = true;
    // Keeps the stack non-empty at the top level, because a yield statement marks funcStack.back()
    // as a generator without checking.
    funcStack.push_back(f);
    // Loads the first token. It must come before mk(), which reads the token position, and before
    // statement(), which expects its first token to be current already.
    lex.next();
    Node* body = mk(S_BLOCK);
    while (lex.tok != TK_EOF) {
        Node* s = statement();
        if (s) body->list.push_back(s);
    }
    funcStack.pop_back();
    f->body = body;
    return lex.failed ? nullptr : f;
}

// Picks the rule from the first token alone. A leading '{' is therefore a block and never a table
// literal, and a leading "function" or "class" is a declaration that needs a name. Either the
// statement consumes at least one token or it raises an error that turns the token into TK_EOF,
// which is what lets the loops around it finish.
Node* SQParser::statement() {
    if (++depth > kMaxDepth) {
        error("script nesting too deep");
        // Every exit has to undo the increment, early ones included, or later siblings would start
        // with less depth than they are due.
        depth--;
        return mk(S_EMPTY);
    }
    Node* n = nullptr;
    switch (lex.tok) {
        case ';':
            lex.next();
            n = mk(S_EMPTY);
            break;
        case TK_IF:
            n = ifStmt();
            break;
        case TK_WHILE:
            n = whileStmt();
            break;
        case TK_DO:
            n = doStmt();
            break;
        case TK_FOR:
            n = forStmt();
            break;
        case TK_FOREACH:
            n = foreachStmt();
            break;
        case TK_SWITCH:
            n = switchStmt();
            break;
        case TK_LOCAL:
            n = localDecl();
            break;
        case TK_BREAK:
        case TK_CONTINUE:
            n = mk(lex.tok == TK_BREAK ? S_BREAK : S_CONTINUE);
            lex.next();
            optionalSemicolon();
            break;
        case TK_RETURN:
        case TK_YIELD: {
            bool isYield = lex.tok == TK_YIELD;
            n = mk(isYield ? S_YIELD : S_RETURN);
            // The mark goes on the innermost function being parsed, so a yield in a nested
            // function leaves the outer one an ordinary function.
            if (isYield) funcStack.back()->generator = true;
            lex.next();
            // A line break ends the statement here, so "return" followed by a value on the next
            // line returns nothing, and that value becomes a statement of its own. The operand
            // stays null in that case.
            if (!endOfStatement()) n->a = commaExpr();
            optionalSemicolon();
            break;
        }
        case '{':
            n = block();
            break;
        case TK_FUNCTION:
            n = functionDecl();
            break;
        case TK_CLASS:
            n = classDecl();
            break;
        case TK_ENUM:
            n = enumDecl();
            break;
        case TK_CONST:
            n = constDecl();
            break;
        case TK_TRY:
            n = tryStmt();
            break;
        case TK_THROW:
            n = mk(S_THROW);
            lex.next();
            n->a = commaExpr();
            optionalSemicolon();
            break;
        default:
            n = mk(S_EXPR);
            n->a = commaExpr();
            optionalSemicolon();
            break;
    }
    depth--;
    return n;
}

Node* SQParser::block() {
    Node* n = mk(S_BLOCK);
    expect('{');
    while (lex.tok != '}' && lex.tok != TK_EOF) n->list.push_back(statement());
    expect('}');
    return n;
}

// Handles both "local function f() {}" and a list of variables. The names and list arrays run in
// parallel, with null for a missing initializer: "local a = 1, b" gives names a, b and list 1,
// null. Initializers use expression() rather than commaExpr(), so that a comma starts the next
// variable.
Node* SQParser::localDecl() {
    lex.next();
    if (lex.tok == TK_FUNCTION) {
        lex.next();
        Node* n = mk(S_LOCALFUNC);
        n->str = expectIdent();
        n->func = functionBody(n->str, false);
        return n;
    }
    Node* n = mk(S_LOCAL);
    do {
        n->names.push_back(expectIdent());
        n->list.push_back(accept('=') ? expression() : nullptr);
    } while (accept(','));
    optionalSemicolon();
    return n;
}

Node* SQParser::ifStmt() {
    Node* n = mk(S_IF);
    lex.next();
    expect('(');
    n->a = commaExpr();
    expect(')');
    n->b = statement();
    // The innermost open "if" takes the "else". The first branch has already handled its own
    // terminator, so "if (a) b() else c()" on one line fails for want of a semicolon or line break
    // before "else".
    if (lex.tok == TK_ELSE) {
        lex.next();
        n->c = statement();
    }
    return n;
}

Node* SQParser::whileStmt() {
    Node* n = mk(S_WHILE);
    lex.next();
    expect('(');
    n->a = commaExpr();
    expect(')');
    n->b = statement();
    return n;
}

// The body goes in a and the condition in b, the reverse of whileStmt(). No terminator is read
// here, so a semicolon after the closing parenthesis is parsed as a separate empty statement.
Node* SQParser::doStmt() {
    Node* n = mk(S_DO);
    lex.next();
    n->a = statement();
    expect(TK_WHILE);
    expect('(');
    n->b = commaExpr();
    expect(')');
    return n;
}

// Each of the three header parts may be left out, which leaves a, b or c null; "for (;;)" sets
// only the body in d.
Node* SQParser::forStmt() {
    Node* n = mk(S_FOR);
    lex.next();
    expect('(');
    if (lex.tok == TK_LOCAL) {
        // The declarator loop is written out again instead of calling localDecl(), because that
        // ends with optionalSemicolon(), which would swallow the ';' that the header's own
        // expect() needs.
        lex.next();
        Node* d = mk(S_LOCAL);
        do {
            d->names.push_back(expectIdent());
            d->list.push_back(accept('=') ? expression() : nullptr);
        } while (accept(','));
        n->a = d;
    } else if (lex.tok != ';') {
        Node* e = mk(S_EXPR);
        e->a = commaExpr();
        n->a = e;
    }
    expect(';');
    if (lex.tok != ';') n->b = commaExpr();
    expect(';');
    if (lex.tok != ')') n->c = commaExpr();
    expect(')');
    n->d = statement();
    return n;
}

// The value variable is always in str2 and the index variable, if any, in str. "foreach (i, v in
// t)" stores i and v, while "foreach (v in t)" stores v in str2 and leaves str untouched. The
// names are read as bare identifiers, so "in" isn't taken for the binary operator.
Node* SQParser::foreachStmt() {
    Node* n = mk(S_FOREACH);
    lex.next();
    expect('(');
    std::string first = expectIdent();
    if (accept(',')) {
        n->str = first;
        n->str2 = expectIdent();
    } else {
        n->str2 = first;
    }
    expect(TK_IN);
    n->a = commaExpr();
    expect(')');
    n->b = statement();
    return n;
}

// Fills list with case values and list2 with their bodies, index for index, and a null value
// stands for "default". Stacked labels keep separate entries: "case 1: case 2: f()" gives an empty
// block for 1 and the call for 2. A default, if present, must come last and appear once.
Node* SQParser::switchStmt() {
    Node* n = mk(S_SWITCH);
    lex.next();
    expect('(');
    n->a = commaExpr();
    expect(')');
    expect('{');
    bool sawDefault = false;
    while (lex.tok == TK_CASE || lex.tok == TK_DEFAULT) {
        Node* value = nullptr;
        if (lex.tok == TK_CASE) {
            if (sawDefault) {
                error("'case' after 'default'");
                // Leaves the loop with the token already set to TK_EOF; the closing expect() then
                // returns quietly because the lexer has failed.
                break;
            }
            lex.next();
            value = expression();
        } else {
            if (sawDefault) {
                error("more than one 'default'");
                break;
            }
            sawDefault = true;
            lex.next();
        }
        expect(':');
        Node* body = mk(S_BLOCK);
        while (lex.tok != TK_CASE && lex.tok != TK_DEFAULT && lex.tok != '}' && lex.tok != TK_EOF)
            body->list.push_back(statement());
        n->list.push_back(value);
        n->list2.push_back(body);
    }
    expect('}');
    return n;
}

Node* SQParser::tryStmt() {
    Node* n = mk(S_TRY);
    lex.next();
    n->a = statement();
    expect(TK_CATCH);
    expect('(');
    n->str = expectIdent();
    expect(')');
    n->b = statement();
    return n;
}

// Rewrites a named function as an expression statement that creates a slot, so it needs no node
// kind of its own. "function A::B::c() {}" targets the slot c of A.B, and the function itself is
// named just "c", the last part of the path.
Node* SQParser::functionDecl() {
    lex.next();
    Node* target = mk(N_IDENT);
    target->str = expectIdent();
    std::string name = target->str;
    while (lex.tok == TK_DOUBLE_COLON) {
        lex.next();
        Node* d = mk(N_DOT);
        d->a = target;
        d->str = expectIdent();
        name = d->str;
        target = d;
    }
    Node* ns = mk(N_NEWSLOT);
    ns->a = target;
    ns->b = mk(N_FUNC);
    ns->b->func = functionBody(name, false);
    Node* s = mk(S_EXPR);
    s->a = ns;
    return s;
}

// Uses the same rewriting into a slot creation as functionDecl(), but the path is separated by '.'
// instead of '::', and the class definition gets no name passed to it.
Node* SQParser::classDecl() {
    lex.next();
    Node* target = mk(N_IDENT);
    target->str = expectIdent();
    while (lex.tok == '.') {
        lex.next();
        Node* d = mk(N_DOT);
        d->a = target;
        d->str = expectIdent();
        target = d;
    }
    Node* ns = mk(N_NEWSLOT);
    ns->a = target;
    ns->b = mk(N_CLASS);
    ns->b->cls = classBody();
    Node* s = mk(S_EXPR);
    s->a = ns;
    return s;
}

// Reads the literals allowed in enum and const declarations; names and operators are refused,
// apart from one minus sign before a number. The literal's value is copied out before the
// lex.next() at the end replaces the token.
Node* SQParser::constValue() {
    Node* n = nullptr;
    bool neg = false;
    if (lex.tok == '-') {
        neg = true;
        lex.next();
    }
    switch (lex.tok) {
        case TK_INTEGER:
            n = mk(N_INT);
            // Negates through unsigned arithmetic, which wraps, because negating the smallest
            // signed value directly would overflow and be undefined behaviour.
            n->ival = neg ? (SQInteger)(0 - (uint64_t)lex.ival) : lex.ival;
            break;
        case TK_FLOAT:
            n = mk(N_FLOAT);
            n->fval = neg ? -lex.fval : lex.fval;
            break;
        case TK_STRING_LITERAL:
            if (neg) {
                error("scalar expected : integer, float");
                return mk(N_NULL);
            }
            n = mk(N_STRING);
            n->str = lex.sval;
            break;
        case TK_TRUE:
        case TK_FALSE:
            if (neg) {
                error("scalar expected : integer, float");
                return mk(N_NULL);
            }
            n = mk(N_BOOL);
            n->ival = lex.tok == TK_TRUE;
            break;
        default:
            error("scalar expected : integer, float, or string");
            return mk(N_NULL);
    }
    lex.next();
    return n;
}

Node* SQParser::enumDecl() {
    Node* n = mk(S_ENUM);
    lex.next();
    n->str = expectIdent();
    expect('{');
    SQInteger next = 0;
    while (lex.tok != '}' && lex.tok != TK_EOF) {
        n->names.push_back(expectIdent());
        Node* v;
        if (accept('=')) {
            v = constValue();  // an explicit value does not move the count of unvalued members
        } else {
            v = mk(N_INT);
            // For "enum E { a, b = 10, c }" the members get 0, 10 and 1.
            v->ival = next++;
        }
        n->list.push_back(v);
        // Commas between members are optional, and one after the last member is accepted too.
        accept(',');
    }
    expect('}');
    return n;
}

Node* SQParser::constDecl() {
    Node* n = mk(S_CONST);
    lex.next();
    n->str = expectIdent();
    expect('=');
    n->a = constValue();
    optionalSemicolon();
    return n;
}

// ---- expressions ----
Node* SQParser::commaExpr() {
    Node* e = expression();
    // A lone expression is returned as it is, so an N_COMMA node has at least two entries in its
    // list.
    if (lex.tok != ',') return e;
    Node* n = mk(N_COMMA);
    n->list.push_back(e);
    while (accept(',')) n->list.push_back(expression());
    return n;
}

// Tells which nodes name a place that can be written. Parentheses leave no node behind, so "(a) =
// 1" passes just as "a = 1" does, while calls and arithmetic results are refused.
static bool isLValue(const Node* n) {
    return n->kind == N_IDENT || n->kind == N_DOT || n->kind == N_INDEX || n->kind == N_ROOTSLOT;
}

// Parses assignment, the loosest level below the comma. The left side is read as a full ternary
// first and only then checked, so "a + b = 3" is parsed up to the '=' and rejected there.
Node* SQParser::expression() {
    if (++depth > kMaxDepth) {
        error("expression nesting too deep");
        depth--;
        return mk(N_NULL);
    }
    Node* lhs = ternary();
    int t = lex.tok;
    Node* res = lhs;
    switch (t) {
        case '=':
        case TK_PLUSEQ:
        case TK_MINUSEQ:
        case TK_MULEQ:
        case TK_DIVEQ:
        case TK_MODEQ:
        case TK_NEWSLOT: {
            // "base" isn't an lvalue in general, but it is let through for plain '=' only;
            // compound assignment and slot creation on it fail.
            if (!isLValue(lhs) && !(t == '=' && lhs->kind == N_BASE)) {
                error("can't assign expression");
                break;
            }
            if (t == TK_NEWSLOT && lhs->kind != N_IDENT && lhs->kind != N_DOT && lhs->kind != N_INDEX &&
                lhs->kind != N_ROOTSLOT) {
                error("can't 'create' a local slot");
                break;
            }
            Node* n = mk(t == TK_NEWSLOT ? N_NEWSLOT : N_ASSIGN);
            // mk() stamped the operator's position, so it is overwritten to make the assignment
            // report where its left side begins.
            n->line = lhs->line;
            n->col = lhs->col;
            n->op = t;
            lex.next();
            n->a = lhs;
            // Recursing here makes assignment group to the right: "a = b = 3" becomes a = (b = 3).
            n->b = expression();
            res = n;
            break;
        }
        default:
            break;
    }
    depth--;
    return res;
}

Node* SQParser::ternary() {
    Node* c = binary(0);
    if (lex.tok != '?') return c;
    Node* n = mk(N_TERNARY);
    lex.next();
    n->a = c;
    n->b = expression();
    expect(':');
    // Both arms take a full expression, so "a ? b : c ? d : e" nests in the last arm, and in "a ?
    // b : c = 5" the assignment belongs to that arm as well.
    n->c = expression();
    return n;
}

namespace {
// Binary operator levels, loosest first.
int levelOf(int tok) {
    switch (tok) {
        case TK_OR:
            return 0;
        case TK_AND:
        case TK_IN:
            return 1;
        case '|':
            return 2;
        case '^':
            return 3;
        case '&':
            return 4;
        case TK_EQ:
        case TK_NE:
        case TK_3WAYSCMP:
            return 5;
        case '<':
        case TK_LE:
        case '>':
        case TK_GE:
        case TK_INSTANCEOF:
            return 6;
        case TK_SHIFTL:
        case TK_SHIFTR:
        case TK_USHIFTR:
            return 7;
        case '+':
        case '-':
            return 8;
        case '*':
        case '/':
        case '%':
            return 9;
        default:
            // No level equals -1, so any other token, including '?', ':' and the assignment
            // operators, ends every loop in binary() and is left to the callers.
            return -1;
    }
}
// Must stay one above the tightest level returned by levelOf(). A new level means renumbering
// both, or binary() would drop to unary() too early and never match the tightest operators.
const int kUnaryLevel = 10;
}  // namespace

// Precedence climbing: operands are parsed one level tighter, and operators of this level are
// gathered in a loop. In "1 + 2 * 3 - 4", level 8 reads 1, then 2 * 3 from level 9, then folds in
// the 4, giving (1 + (2 * 3)) - 4. Line breaks aren't checked, so a line that starts with '-'
// continues the expression above it.
Node* SQParser::binary(int level) {
    if (level >= kUnaryLevel) return unary();
    Node* l = binary(level + 1);
    while (levelOf(lex.tok) == level && !lex.failed) {
        int op = lex.tok;
        Node* n;
        switch (op) {
            case TK_OR:
                n = mk(N_OR);
                break;
            case TK_AND:
                n = mk(N_AND);
                break;
            case TK_IN:
                n = mk(N_IN);
                break;
            case TK_INSTANCEOF:
                n = mk(N_INSTANCEOF);
                break;
            default:
                n = mk(N_BIN);
                break;
        }
        n->op = op;
        lex.next();
        n->a = l;
        // Parsing the right side at level + 1 leaves the next operator of equal level to this
        // loop, which is what makes operators group to the left.
        n->b = binary(level + 1);
        l = n;
    }
    return l;
}

// Prefix operators bind tighter than binary ones and looser than postfix ones: "typeof a == b"
// compares the type, and "-a.b" negates the member. Depth is counted here too, because a run such
// as "!!!!x" recurses through this method alone.
Node* SQParser::unary() {
    if (++depth > kMaxDepth) {
        error("expression nesting too deep");
        depth--;
        return mk(N_NULL);
    }
    Node* n;
    switch (lex.tok) {
        case '-':
        case '!':
        case '~':
            n = mk(N_UNARY);
            n->op = lex.tok;
            lex.next();
            n->a = unary();
            // fold negative literals so that -9223372036854775808 and constants stay constants
            if (n->op == '-' && n->a->kind == N_INT) {
                n->a->ival = (SQInteger)(0 - (uint64_t)n->a->ival);
                // The literal's own node replaces the unary one, so the result carries the
                // position of the number, not of the minus sign. The unary node stays in the
                // owning container with nothing using it.
                n = n->a;
            } else if (n->op == '-' && n->a->kind == N_FLOAT) {
                n->a->fval = -n->a->fval;
                n = n->a;
            }
            break;
        case TK_TYPEOF:
            n = mk(N_TYPEOF);
            lex.next();
            n->a = unary();
            break;
        case TK_CLONE:
            n = mk(N_CLONE);
            lex.next();
            n->a = unary();
            break;
        case TK_RESUME:
            n = mk(N_RESUME);
            lex.next();
            n->a = unary();
            break;
        case TK_DELETE:
            n = mk(N_DELETE);
            lex.next();
            n->a = unary();
            if (n->a->kind != N_DOT && n->a->kind != N_INDEX && n->a->kind != N_ROOTSLOT && n->a->kind != N_IDENT)
                error("can't delete an expression");
            break;
        case TK_PLUSPLUS:
        case TK_MINUSMINUS:
            n = mk(N_INCDEC);
            n->op = lex.tok == TK_PLUSPLUS ? 1 : -1;
            // True marks the prefix form and false, set in postfix(), the suffix form; op holds
            // the step, 1 or -1.
            n->flag = true;
            lex.next();
            n->a = unary();
            if (!isLValue(n->a)) error("can't '++' or '--' an expression");
            break;
        default:
            n = postfix(primary());
            break;
    }
    depth--;
    return n;
}

// Wraps e in one node for each suffix, so "a.b[0](x)" becomes a call on an index on a member.
// Suffixes add no recursion depth of their own, as they are gathered in a loop.
Node* SQParser::postfix(Node* e) {
    for (;;) {
        if (lex.failed) return e;
        switch (lex.tok) {
            case '.': {
                lex.next();
                Node* n = mk(N_DOT);
                // Keywords are accepted as member names after a dot. The test depends on the
                // numeric order of the token codes, so adding or moving tokens between TK_WHILE
                // and TK_RAWCALL changes which names are allowed.
                if (lex.tok == TK_IDENTIFIER || (lex.tok >= TK_WHILE && lex.tok <= TK_RAWCALL)) {
                    n->str = lex.sval;
                    lex.next();
                } else {
                    error("expected 'identifier'");
                }
                n->a = e;
                e = n;
                break;
            }
            case '[': {
                // A '[' on a new line starts a new statement, such as an array literal, rather
                // than indexing the previous value. '(' has no such check, so a parenthesis that
                // opens the next line is read as a call.
                if (lex.newlineBefore) return e;
                lex.next();
                Node* n = mk(N_INDEX);
                n->a = e;
                n->b = commaExpr();
                expect(']');
                e = n;
                break;
            }
            case '(': {
                lex.next();
                Node* n = mk(N_CALL);
                n->a = e;
                while (lex.tok != ')' && lex.tok != TK_EOF) {
                    n->list.push_back(expression());
                    // A comma is required between arguments, yet "f(a,)" passes because the loop
                    // ends at the ')' that follows it.
                    if (lex.tok != ')') expect(',');
                }
                expect(')');
                e = n;
                break;
            }
            case TK_PLUSPLUS:
            case TK_MINUSMINUS: {
                // On a new line the operator is left alone, so it can become the prefix of the
                // next statement.
                if (lex.newlineBefore) return e;
                if (!isLValue(e)) return e;
                Node* n = mk(N_INCDEC);
                n->op = lex.tok == TK_PLUSPLUS ? 1 : -1;
                n->flag = false;
                n->a = e;
                lex.next();
                // Returns instead of looping, since the result is a value and not a place; "a++"
                // takes no further suffix.
                return n;
            }
            default:
                return e;
        }
    }
}

Node* SQParser::primary() {
    Node* n;
    switch (lex.tok) {
        case TK_INTEGER:
            n = mk(N_INT);
            n->ival = lex.ival;
            lex.next();
            return n;
        case TK_FLOAT:
            n = mk(N_FLOAT);
            n->fval = lex.fval;
            lex.next();
            return n;
        case TK_STRING_LITERAL:
            n = mk(N_STRING);
            n->str = lex.sval;
            lex.next();
            return n;
        case TK_TRUE:
        case TK_FALSE:
            n = mk(N_BOOL);
            n->ival = lex.tok == TK_TRUE;
            lex.next();
            return n;
        case TK_NULL:
            n = mk(N_NULL);
            lex.next();
            return n;
        case TK___LINE__:
            n = mk(N_INT);
            // The line number is fixed while parsing and becomes an ordinary integer literal.
            n->ival = lex.tokLine;
            lex.next();
            return n;
        case TK___FILE__:
            n = mk(N_STRING);
            n->str = "\x01source";
            lex.next();
            return n;
        case TK_IDENTIFIER:
            n = mk(N_IDENT);
            n->str = lex.sval;
            lex.next();
            return n;
        case TK_THIS:
            n = mk(N_THIS);
            lex.next();
            return n;
        case TK_BASE:
            n = mk(N_BASE);
            lex.next();
            return n;
        case TK_CONSTRUCTOR:
            n = mk(N_IDENT);
            n->str = "constructor";
            lex.next();
            return n;
        case TK_DOUBLE_COLON:
            n = mk(N_ROOTSLOT);
            lex.next();
            n->str = expectIdent();
            return n;
        case '(': {
            lex.next();
            // Parentheses only steer grouping and add no node; "(a, b)" yields the comma node
            // itself.
            n = commaExpr();
            expect(')');
            return n;
        }
        case '[':
            return arrayLiteral();
        case '{':
            return tableLiteral();
        case TK_FUNCTION:
            lex.next();
            return functionExpr("", false);
        case '@':
            lex.next();
            return functionExpr("", true);
        case TK_CLASS:
            n = mk(N_CLASS);
            lex.next();
            n->cls = classBody();
            return n;
        default:
            if (!lex.failed) {
                if (lex.tok == TK_EOF)
                    error("unexpected end of script");
                else
                    error("expression expected");
            }
            // Gives callers a placeholder, so they needn't test for null while the parse unwinds.
            return mk(N_NULL);
    }
}

Node* SQParser::arrayLiteral() {
    Node* n = mk(N_ARRAY);
    lex.next();
    while (lex.tok != ']' && lex.tok != TK_EOF) {
        n->list.push_back(expression());
        // Commas are optional: "[1 2 3]" has three elements. They still matter before a sign, as
        // "[1 -2]" is one subtraction while "[1, -2]" has two elements.
        accept(',');
    }
    expect(']');
    return n;
}

// Stores keys in list and values in list2 at the same index. A bare name is a string key, not a
// variable lookup; only the "[expr]" form computes its key. A quoted key takes ':' while the other
// value forms take '='. Commas between entries are optional.
Node* SQParser::tableLiteral() {
    Node* n = mk(N_TABLE);
    lex.next();
    while (lex.tok != '}' && lex.tok != TK_EOF) {
        Node* key;
        Node* val;
        if (lex.tok == TK_FUNCTION) {
            lex.next();
            key = mk(N_STRING);
            key->str = expectIdent();
            val = functionExpr(key->str, false);
        } else if (lex.tok == '[') {
            lex.next();
            key = commaExpr();
            expect(']');
            expect('=');
            val = expression();
        } else if (lex.tok == TK_STRING_LITERAL) {
            key = mk(N_STRING);
            key->str = lex.sval;
            lex.next();
            expect(':');
            val = expression();
        } else {
            key = mk(N_STRING);
            key->str = expectIdent();
            expect('=');
            val = expression();
        }
        n->list.push_back(key);
        n->list2.push_back(val);
        accept(',');
    }
    expect('}');
    return n;
}

// Expects the opening token to be consumed already and returns a table node like that of
// tableLiteral(). A name without '=' gets null, so "a = 1, b" maps a to 1 and b to null. Unlike in
// tables, the commas between entries are required.
Node* SQParser::attributes() {
    Node* n = mk(N_TABLE);
    while (lex.tok != TK_ATTR_CLOSE && lex.tok != TK_EOF) {
        Node* key = mk(N_STRING);
        key->str = expectIdent();
        Node* val;
        if (accept('='))
            val = expression();
        else
            val = mk(N_NULL);
        n->list.push_back(key);
        n->list2.push_back(val);
        if (lex.tok != TK_ATTR_CLOSE) expect(',');
    }
    expect(TK_ATTR_CLOSE);
    return n;
}

// Serves both named and anonymous classes, starting after the name or the "class" keyword. The
// optional parts have a fixed order: base, then attributes, then the body; within a member,
// attributes come before "static". Members are kept in source order, and repeated keys aren't
// checked here.
ClassDef* SQParser::classBody() {
    classes.emplace_back(new ClassDef());
    // The raw pointer is taken from the owner because a class nested in a member value adds to the
    // same container while this one is still being filled.
    ClassDef* c = classes.back().get();
    if (accept(TK_EXTENDS)) c->base = expression();
    if (accept(TK_ATTR_OPEN)) c->attrs = attributes();
    expect('{');
    while (lex.tok != '}' && lex.tok != TK_EOF) {
        ClassMember m{nullptr, nullptr, nullptr, false};
        if (accept(TK_ATTR_OPEN)) m.attrs = attributes();
        if (accept(TK_STATIC)) m.isStatic = true;
        if (lex.tok == TK_FUNCTION) {
            lex.next();
            m.key = mk(N_STRING);
            m.key->str = expectIdent();
            m.value = functionExpr(m.key->str, false);
        } else if (lex.tok == TK_CONSTRUCTOR) {
            lex.next();
            m.key = mk(N_STRING);
            m.key->str = "constructor";
            m.value = functionExpr("constructor", false);
        } else if (lex.tok == '[') {
            lex.next();
            m.key = commaExpr();
            expect(']');
            expect('=');
            m.value = expression();
        } else {
            m.key = mk(N_STRING);
            m.key->str = expectIdent();
            expect('=');
            m.value = expression();
        }
        c->members.push_back(m);
        if (lex.tok == ';' || lex.tok == ',') lex.next();
    }
    expect('}');
    return c;
}

// Starts at the '(' of the parameter list, whose line becomes the function's line. Defaults belong
// to the last parameters: "(a, b = 1, c = 2)" gives three params and two defaults, so default i
// goes with params[params.size() - defaults.size() + i].
FuncDef* SQParser::functionBody(const std::string& name, bool lambda) {
    funcs.emplace_back(new FuncDef());
    FuncDef* f = funcs.back().get();
    f->name = name;
    f->lambda = lambda;
    f->line = lex.tokLine;
    expect('(');
    while (lex.tok != ')' && lex.tok != TK_EOF) {
        if (lex.tok == TK_VARPARAMS) {
            lex.next();
            f->varargs = true;
            if (lex.tok != ')') error("expected ')'");
            // '...' adds no parameter, only the flag, and must come last; the ')' is left for the
            // expect() after the loop.
            break;
        }
        f->params.push_back(expectIdent());
        if (accept('='))
            f->defaults.push_back(expression());
        else if (!f->defaults.empty())
            error("expected '='");
        if (lex.tok != ')') expect(',');
    }
    expect(')');
    funcStack.push_back(f);
    if (lambda) {
        // A lambda's body is a bare expression with no return node around it, so users of the tree
        // must look at the lambda flag. A '{' here opens a table, not a block.
        f->body = expression();
    } else {
        // Any single statement will do as a body, so "function f() return 1" is accepted without
        // braces.
        f->body = statement();
    }
    funcStack.pop_back();
    return f;
}

Node* SQParser::functionExpr(const std::string& name, bool lambda) {
    Node* n = mk(N_FUNC);
    n->func = functionBody(name, lambda);
    return n;
}
