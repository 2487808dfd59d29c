// Code generator: walks the syntax tree and emits register-machine code into function prototypes.
// Locals live in fixed registers (this at 0, then parameters); temporaries are allocated above them.
#include "sqast.h"
#include "sqstate.h"

#include <cstdio>

namespace {

// One named or hidden variable in scope, tied to a fixed register for as long as its block is
// open. The captured flag is set by findOuter when an inner function refers to the variable, and
// closeFrom reads it to decide whether leaving the scope needs a CLOSE.
struct LocalVar {
    std::string name;
    int reg;
    bool captured;
    int info;  // index into the prototype's local variable table, -1 for hidden ones
};

// State of one enclosing loop or switch. breaks and continues hold instruction indices of jumps
// whose destination is not known yet. localsLevel and trapDepth are snapshots taken at entry, so a
// jump out can tell which locals and traps it leaves behind.
struct LoopCtx {
    std::vector<int> breaks, continues;
    size_t localsLevel;
    int trapDepth;
    bool isSwitch;
};

// Compile-time state of one function being generated. The parent pointer links to the enclosing
// function, which is still unfinished, and name lookup walks that chain to find captured
// variables.
struct FuncState {
    FuncState* parent = nullptr;
    SQFuncProto* p = nullptr;
    std::vector<LocalVar> locals;
    // Stack of locals sizes, pushed by enterBlock, so exitBlock knows where the block's own
    // variables begin.
    std::vector<size_t> blocks;
    std::vector<LoopCtx> loops;
    // Next free register. Registers are handed out like a stack: code saves this value, allocates
    // upward, and puts the value back to release its temporaries.
    int freereg = 0;
    // High-water mark of freereg. It does not go down when temporaries are released, because the
    // prototype's stack size is computed from it.
    int maxreg = 0;
    // Number of try bodies open at the current point. Catch bodies are compiled after it has been
    // lowered again.
    int trapDepth = 0;
    // Starts at -1 so that the first emitted instruction differs from it and gets a line entry.
    int lastLine = -1;
};

enum { RES_LOCAL, RES_OUTER, RES_CONST, RES_GLOBAL };
// Result of a name lookup. The meaning of idx depends on kind: a register for RES_LOCAL, a slot in
// the outers list for RES_OUTER, a plain constant index holding the name for RES_GLOBAL. For
// RES_CONST the value is in k and idx stays 0.
struct Resolved {
    int kind;
    int idx;
    Value k;
};

const int kMaxRegisters = 20000;

// Walks the tree once and appends to the current function's prototype. Expression methods take a
// target register; the compileX methods for calls, assignments, new slots and increments also
// accept -1, meaning that the result is not wanted. Forward jumps are emitted with a placeholder
// offset and patched once their destination is known.
struct CodeGen {
    SQVM* v;
    SQSharedState* ss;
    FuncState* fs = nullptr;
    std::string source;
    bool failed = false;
    std::string err;
    SQInteger errLine = 0, errCol = 0;
    int curLine = 0;

    void error(const Node* n, const std::string& msg) {
        if (failed) return;
        failed = true;
        err = msg;
        errLine = n ? n->line : 0;
        errCol = n ? n->col : 0;
    }

    // ---- emission ----
    int pc() const { return (int)fs->p->code.size(); }
    // Appends one instruction and returns its index, which callers keep for patching. The x
    // operand is narrowed to 8 bits, so it suits small codes such as comparison kinds and slot
    // flags.
    int emit(int op, int a = 0, int b = 0, int c = 0, int x = 0) {
        SQFuncProto* p = fs->p;
        // Line information is stored as runs: an entry gives the first instruction index of a run
        // and its source line. Ten instructions in a row from the same line share one entry, so
        // curLine has to be right before emit is called.
        if (curLine != fs->lastLine) {
            p->lines.push_back(LineInfo{(int32_t)p->code.size(), (int32_t)curLine});
            fs->lastLine = curLine;
        }
        Instr i;
        i.op = (uint8_t)op;
        i.x = (uint8_t)x;
        i.pad = 0;
        i.a = a;
        i.b = b;
        i.c = c;
        p->code.push_back(i);
        return (int)p->code.size() - 1;
    }
    // Offsets count from the instruction after the jump. A jump at index 10 aimed at 15 gets 15 -
    // 11 = 4, and one aimed at 11 gets 0.
    void patchTo(int at, int dest) {
        Instr& i = fs->p->code[(size_t)at];
        int off = dest - (at + 1);
        // These four opcodes carry a register in operand a, so their offset goes in b. OP_JMP has
        // no other operand and OP_JCMP uses b and c for the values compared, so their offset goes
        // in a. A new jump opcode has to be sorted into the right group here.
        if (i.op == OP_JZ || i.op == OP_JNZ || i.op == OP_FOREACH || i.op == OP_PUSHTRAP)
            i.b = off;
        else
            i.a = off;
    }
    void patchHere(int at) { patchTo(at, pc()); }
    void patchList(const std::vector<int>& l, int dest) {
        for (int j : l) patchTo(j, dest);
    }

    // Takes the next register without emitting anything. Callers release registers by restoring
    // freereg, so successive calls with no restore in between give consecutive registers; call
    // frames, default parameters and foreach rely on that.
    int allocReg() {
        int r = fs->freereg++;
        if (fs->freereg > fs->maxreg) fs->maxreg = fs->freereg;
        // 20000 registers are accepted and the 20001st reports the error. A register number is
        // still returned, so callers need no failure path of their own.
        if (fs->freereg > kMaxRegisters && !failed) error(nullptr, "too many local variables or temporaries");
        return r;
    }

    // Returns the index of an equal constant or appends a new one. Type and raw payload must both
    // match, so integer 1 and float 1.0 get separate entries. The search is linear in the number
    // of constants the function already has.
    int constant(const Value& val) {
        std::vector<Value>& k = fs->p->k;
        for (size_t i = 0; i < k.size(); i++)
            if (k[i]._type == val._type && k[i]._unVal.nInteger == val._unVal.nInteger) return (int)i;
        k.push_back(val);
        return (int)k.size() - 1;
    }
    int strConst(const std::string& s) { return constant(vObj(sqNewString(ss, s))); }
    // Encodes a constant index as a negative operand, so one operand field can name a register (0
    // and up) or a constant (below 0). Index 0 becomes -1 and index 5 becomes -6; moveRK reverses
    // it with the same formula.
    static int rk(int kidx) { return -1 - kidx; }

    // ---- names ----
    int findLocal(FuncState* f, const std::string& name) {
        // Searches from the newest local back, so an inner declaration hides an outer one of the
        // same name.
        for (size_t i = f->locals.size(); i-- > 0;)
            if (f->locals[i].name == name) return (int)i;
        return -1;
    }
    // Finds or creates the entry through which function f reaches a variable of an enclosing
    // function; -1 means that no enclosing function declares the name. The list is searched first,
    // so a second use of the variable reuses its entry.
    int findOuter(FuncState* f, const std::string& name) {
        if (!f->parent) return -1;
        for (size_t i = 0; i < f->p->outers.size(); i++)
            if (name == f->p->outers[i].name->data) return (int)i;
        int li = findLocal(f->parent, name);
        OuterDesc d;
        d.name = sqNewString(ss, name);
        if (li >= 0) {
            // Marks the variable in the function that owns it, so that the owner emits a CLOSE
            // when the variable's scope ends or a jump leaves it.
            f->parent->locals[(size_t)li].captured = true;
            d.fromLocal = true;
            d.idx = f->parent->locals[(size_t)li].reg;
        } else {
            // The variable lives further out, so the parent must capture it first. If a() declares
            // x, b() sits in a() and c() in b(), then a use of x in c() gives b an entry pointing
            // at a's register and c an entry pointing at b's entry.
            int oi = findOuter(f->parent, name);
            if (oi < 0) return -1;
            d.fromLocal = false;
            d.idx = oi;
        }
        f->p->outers.push_back(d);
        return (int)f->p->outers.size() - 1;
    }
    // Lookup order is local, enclosing function, constant table, then a global looked up by name
    // at run time. A variable therefore hides a constant of the same name, and an unknown name is
    // not a compile error. Looking up an outer variable can add entries to the prototypes on the
    // way.
    Resolved resolve(const std::string& name) {
        Resolved r{RES_GLOBAL, 0, vNull()};
        int li = findLocal(fs, name);
        if (li >= 0) {
            r.kind = RES_LOCAL;
            r.idx = fs->locals[(size_t)li].reg;
            return r;
        }
        int oi = findOuter(fs, name);
        if (oi >= 0) {
            r.kind = RES_OUTER;
            r.idx = oi;
            return r;
        }
        // Unlike foldConst, this also accepts a table, so the bare name of an enum resolves to the
        // enum table as a constant.
        if (ss->constTable._type == OT_TABLE) {
            Value key = vObj(sqNewString(ss, name));
            if (TABLE(ss->constTable)->get(key, r.k)) {
                r.kind = RES_CONST;
                return r;
            }
        }
        r.idx = strConst(name);
        return r;
    }
    // Locals are recorded with the code range where they live, for getstackinfos().
    void declareLocal(const std::string& name, int reg) {
        int info = -1;
        // Names that are empty or start with '@' are the generator's own, such as "@iterator".
        // They hold a register like other locals but get no entry in the prototype's variable
        // table.
        if (!name.empty() && name[0] != '@') {
            // The end of the range is not known yet; -1 stands there until endLocals fills it in.
            fs->p->locals.push_back(LocalInfo{sqNewString(ss, name), reg, pc(), -1});
            info = (int)fs->p->locals.size() - 1;
        }
        fs->locals.push_back(LocalVar{name, reg, false, info});
    }
    void endLocals(size_t level) {
        for (size_t i = level; i < fs->locals.size(); i++)
            if (fs->locals[i].info >= 0) fs->p->locals[(size_t)fs->locals[i].info].endpc = pc();
    }

    void enterBlock() { fs->blocks.push_back(fs->locals.size()); }
    // Ends the innermost block. The order matters: closeFrom needs the block's entries and their
    // captured flags, endLocals then puts the CLOSE inside the variables' recorded range, and the
    // entries are dropped last.
    void exitBlock() {
        size_t level = fs->blocks.back();
        fs->blocks.pop_back();
        closeFrom(level, true);
        endLocals(level);
        // Gives back the block's registers from its first local upward. A block without locals
        // leaves freereg alone, because its statements have already released their temporaries.
        if (level < fs->locals.size()) fs->freereg = fs->locals[level].reg;
        fs->locals.resize(level);
    }
    // Emits a CLOSE when a local from that level on is captured by a closure.
    void closeFrom(size_t level, bool) {
        // One CLOSE is enough for the whole range. It names the register of the first local at
        // that level, even when the captured one comes later: with locals in registers 3, 4 and 5
        // and only 5 captured, the operand is 3.
        for (size_t i = level; i < fs->locals.size(); i++) {
            if (fs->locals[i].captured) {
                emit(OP_CLOSE, fs->locals[level].reg);
                return;
            }
        }
    }

    // ---- expressions ----
    bool isConstNode(const Node* n) {
        return n->kind == N_INT || n->kind == N_FLOAT || n->kind == N_STRING || n->kind == N_BOOL || n->kind == N_NULL;
    }
    Value constOf(const Node* n) {
        switch (n->kind) {
            case N_INT:
                return vInt(n->ival);
            case N_FLOAT:
                return vFloat(n->fval);
            case N_STRING:
                // A string node holding this marker text stands for the name of the source being
                // compiled, and is replaced here.
                return vObj(sqNewString(ss, n->str == "\x01source" ? source : n->str));
            case N_BOOL:
                return vBool(n->ival != 0);
            default:
                return vNull();
        }
    }
    // A constant that folds at compile time: literal, named constant, or enum member.
    bool foldConst(const Node* n, Value& out) {
        if (isConstNode(n)) {
            out = constOf(n);
            return true;
        }
        if (n->kind == N_IDENT) {
            if (findLocal(fs, n->str) >= 0) return false;
            // A variable in any enclosing function hides the constant as well. The chain is walked
            // by hand because findOuter would record a capture even if the name were only being
            // tested.
            for (FuncState* f = fs->parent; f; f = f->parent)
                if (findLocal(f, n->str) >= 0) return false;
            if (ss->constTable._type != OT_TABLE) return false;
            Value key = vObj(sqNewString(ss, n->str));
            Value c;
            if (!TABLE(ss->constTable)->get(key, c)) return false;
            // An enum name by itself is not folded; exprTo handles it through resolve.
            if (c._type == OT_TABLE) return false;
            out = c;
            return true;
        }
        // Handles Enum.member: the left name must be a table in the constant table and not be
        // hidden by a variable. If the member is missing the result is false and the access is
        // compiled as an ordinary run-time GET.
        if (n->kind == N_DOT && n->a->kind == N_IDENT) {
            if (findLocal(fs, n->a->str) >= 0 || ss->constTable._type != OT_TABLE) return false;
            for (FuncState* f = fs->parent; f; f = f->parent)
                if (findLocal(f, n->a->str) >= 0) return false;
            Value key = vObj(sqNewString(ss, n->a->str));
            Value e;
            if (!TABLE(ss->constTable)->get(key, e) || e._type != OT_TABLE) return false;
            Value mk = vObj(sqNewString(ss, n->str));
            return TABLE(e)->get(mk, out);
        }
        return false;
    }

    void loadConst(int target, const Value& c) {
        // The instruction operand is a 32-bit int, so integers in that range are stored in the
        // instruction itself. 2147483647 becomes a LOADINT, while 2147483648 goes into the
        // constant list and is fetched by LOAD.
        if (c._type == OT_INTEGER && c._unVal.nInteger >= INT32_MIN && c._unVal.nInteger <= INT32_MAX)
            emit(OP_LOADINT, target, (int)c._unVal.nInteger);
        else if (c._type == OT_NULL)
            emit(OP_LOADNULL, target, 1);
        else if (c._type == OT_BOOL)
            emit(OP_LOADBOOL, target, (int)c._unVal.nInteger);
        else
            emit(OP_LOAD, target, constant(c));
    }

    // Copies an operand that may be a register or an encoded constant. A move of a register onto
    // itself is left out.
    void moveRK(int target, int r) {
        if (r < 0)
            emit(OP_LOAD, target, -1 - r);
        else if (r != target)
            emit(OP_MOVE, target, r);
    }

    // Registers at or above every local are temporaries owned by the expression being compiled.
    bool isTemp(int reg) const {
        // With locals in registers 0 to 2, register 2 is not a temporary but 3 is. The comparison
        // is by position, so a register below any live local counts as not temporary even if no
        // local uses it.
        for (const LocalVar& l : fs->locals)
            if (l.reg >= reg) return false;
        return true;
    }

    // Returns a register holding the value. For a local or 'this' it is the variable's own
    // register and no code is emitted, so callers must treat the result as read-only; for anything
    // else a temporary is allocated, which the caller releases by restoring freereg.
    int exprAny(Node* n) {
        if (n->kind == N_IDENT) {
            int li = findLocal(fs, n->str);
            if (li >= 0) return fs->locals[(size_t)li].reg;
        }
        if (n->kind == N_THIS) return 0;
        int r = allocReg();
        exprTo(n, r);
        return r;
    }
    // Like exprAny, but a value known at compile time becomes an encoded constant and takes no
    // register. Use it only for operands whose instruction accepts the negative form.
    int exprRK(Node* n) {
        Value c;
        if (foldConst(n, c)) return rk(constant(c));
        return exprAny(n);
    }

    // Compiles an expression for its side effects. The four kinds that can do without a result get
    // target -1, which saves a move; other kinds are computed into a temporary that is then
    // released.
    void exprDiscard(Node* n) {
        int save = fs->freereg;
        curLine = (int)n->line;
        switch (n->kind) {
            case N_CALL:
                compileCall(n, -1);
                break;
            case N_ASSIGN:
                compileAssign(n, -1);
                break;
            case N_NEWSLOT:
                compileNewSlot(n, -1);
                break;
            case N_INCDEC:
                compileIncDec(n, -1);
                break;
            case N_COMMA:
                for (Node* e : n->list) exprDiscard(e);
                break;
            default: {
                int r = allocReg();
                exprTo(n, r);
                break;
            }
        }
        fs->freereg = save;
    }

    // Maps a plain operator and its compound assignment form to the same opcode, so '+' and '+='
    // both give OP_ADD. Comparisons are included for use as values; conditions take the shorter
    // route through cmpKind.
    static int arithOp(int tok) {
        switch (tok) {
            case '+':
            case TK_PLUSEQ:
                return OP_ADD;
            case '-':
            case TK_MINUSEQ:
                return OP_SUB;
            case '*':
            case TK_MULEQ:
                return OP_MUL;
            case '/':
            case TK_DIVEQ:
                return OP_DIV;
            case '%':
            case TK_MODEQ:
                return OP_MOD;
            case '&':
                return OP_BAND;
            case '|':
                return OP_BOR;
            case '^':
                return OP_BXOR;
            case TK_SHIFTL:
                return OP_SHL;
            case TK_SHIFTR:
                return OP_SHR;
            case TK_USHIFTR:
                return OP_USHR;
            case TK_EQ:
                return OP_EQ;
            case TK_NE:
                return OP_NE;
            case '<':
                return OP_LT;
            case TK_LE:
                return OP_LE;
            case '>':
                return OP_GT;
            case TK_GE:
                return OP_GE;
            case TK_3WAYSCMP:
                return OP_CMP3;
            default:
                return -1;
        }
    }
    // Returns -1 for tokens that are not comparisons. condFalse and condTrueBack use that to
    // decide whether compare and jump can be a single instruction.
    static int cmpKind(int tok) {
        switch (tok) {
            case TK_EQ:
                return CMP_EQ;
            case TK_NE:
                return CMP_NE;
            case '<':
                return CMP_LT;
            case TK_LE:
                return CMP_LE;
            case '>':
                return CMP_GT;
            case TK_GE:
                return CMP_GE;
            default:
                return -1;
        }
    }

    // Jumps taken when the condition is false (to be patched to the false branch).
    std::vector<int> condFalse(Node* c) {
        std::vector<int> out;
        int save = fs->freereg;
        curLine = (int)c->line;
        if (c->kind == N_BIN && cmpKind(c->op) >= 0) {
            int l = exprRK(c->a);
            int r = exprRK(c->b);
            out.push_back(emit(OP_JCMP, 0, l, r, cmpKind(c->op)));
        } else if (c->kind == N_AND) {
            // Either side can fail the whole test, so both sets of jumps lead to the same false
            // branch. For a < b && c this gives a JCMP for the comparison and a JZ for c, without
            // building a boolean value.
            out = condFalse(c->a);
            std::vector<int> more = condFalse(c->b);
            out.insert(out.end(), more.begin(), more.end());
        } else if (c->kind == N_BOOL && c->ival) {
            // always true: no jump
        } else {
            int r = exprAny(c);
            out.push_back(emit(OP_JZ, r, 0));
        }
        fs->freereg = save;
        return out;
    }

    // Jumps back to target while the condition holds: a loop's test at its bottom, so a round of
    // a loop testing a comparison takes one jump instead of a test and a jump.
    void condTrueBack(Node* c, int target) {
        int save = fs->freereg;
        curLine = (int)c->line;
        if (c->kind == N_BIN && cmpKind(c->op) >= 0) {
            int l = exprRK(c->a);
            int r = exprRK(c->b);
            // The destination is already known, so the offset is computed directly. pc() is where
            // this JLOOP will land: with the body at 4 and the JLOOP at 12 the offset is 4 - 13 =
            // -9. The operands have to be compiled before pc() is read, since they may emit code.
            emit(OP_JLOOP, target - (pc() + 1), l, r, cmpKind(c->op));
            fs->freereg = save;
            return;
        }
        // For other conditions the failing jumps skip the backward JMP and land just behind it,
        // which is the loop's exit.
        std::vector<int> jf = condFalse(c);
        emit(OP_JMP, target - (pc() + 1));
        patchList(jf, pc());
    }

    // Leaves the value of n in target and releases the temporaries used on the way. target may be
    // the register of a live local, so a case that writes target before it has finished reading
    // its operands must work in a temporary, or be kept out of safeDirect.
    void exprTo(Node* n, int target) {
        if (failed) return;
        curLine = (int)n->line;
        int save = fs->freereg;
        Value c;
        switch (n->kind) {
            case N_NULL:
            case N_INT:
            case N_FLOAT:
            case N_STRING:
            case N_BOOL:
                loadConst(target, constOf(n));
                break;
            case N_IDENT: {
                Resolved r = resolve(n->str);
                switch (r.kind) {
                    case RES_LOCAL:
                        if (r.idx != target) emit(OP_MOVE, target, r.idx);
                        break;
                    case RES_OUTER:
                        emit(OP_GETOUTER, target, r.idx);
                        break;
                    case RES_CONST:
                        loadConst(target, r.k);
                        break;
                    default:
                        // Operand b is a plain constant index here, not one encoded by rk().
                        emit(OP_GETENV, target, r.idx);
                        break;
                }
                break;
            }
            case N_THIS:
                if (target != 0) emit(OP_MOVE, target, 0);
                break;
            case N_BASE:
                emit(OP_LOADBASE, target);
                break;
            case N_ROOTSLOT:
                emit(OP_LOADROOT, target);
                emit(OP_GET, target, target, rk(strConst(n->str)));
                break;
            case N_DOT: {
                if (foldConst(n, c)) {
                    loadConst(target, c);
                    break;
                }
                int obj = exprAny(n->a);
                emit(OP_GET, target, obj, rk(strConst(n->str)));
                break;
            }
            case N_INDEX: {
                int obj = exprAny(n->a);
                int key = exprRK(n->b);
                emit(OP_GET, target, obj, key);
                break;
            }
            case N_CALL:
                compileCall(n, target);
                break;
            case N_BIN: {
                if (foldConst(n->a, c) && foldConst(n->b, c)) { /* fall through to runtime: keeps errors uniform */
                }
                int l = exprRK(n->a);
                int r = exprRK(n->b);
                emit(arithOp(n->op), target, l, r);
                break;
            }
            case N_AND:
            case N_OR: {
                // a temporary target cannot be read by the operands, so it can take the partial result
                int tmp = isTemp(target) ? target : allocReg();
                // The first operand doubles as the result when it decides the outcome: null && f()
                // jumps past the call with null still in tmp. Otherwise the second operand
                // overwrites it.
                exprTo(n->a, tmp);
                int j = emit(n->kind == N_AND ? OP_JZ : OP_JNZ, tmp, 0);
                exprTo(n->b, tmp);
                patchHere(j);
                if (tmp != target) emit(OP_MOVE, target, tmp);
                break;
            }
            case N_UNARY: {
                int r = exprAny(n->a);
                emit(n->op == '-' ? OP_NEG : n->op == '!' ? OP_NOT : OP_BNOT, target, r);
                break;
            }
            case N_INCDEC:
                compileIncDec(n, target);
                break;
            case N_ASSIGN:
                compileAssign(n, target);
                break;
            case N_NEWSLOT:
                compileNewSlot(n, target);
                break;
            case N_TERNARY: {
                int tmp = isTemp(target) ? target : allocReg();
                // Both arms write the same register, so the code after the expression does not
                // depend on which one ran. The first arm ends in a JMP over the second.
                std::vector<int> jf = condFalse(n->a);
                exprTo(n->b, tmp);
                int j = emit(OP_JMP);
                patchList(jf, pc());
                exprTo(n->c, tmp);
                patchHere(j);
                if (tmp != target) emit(OP_MOVE, target, tmp);
                break;
            }
            case N_TABLE: {
                // The table is built in a fresh register and moved at the end. In t = { a = t.b }
                // the entry still has to read the old t, which writing straight to target would
                // have replaced.
                int t = allocReg();
                emit(OP_NEWTABLE, t, (int)n->list.size());
                for (size_t i = 0; i < n->list.size(); i++) {
                    // Key and value temporaries are released after each entry, so a long literal
                    // needs no more registers than its largest entry.
                    int s2 = fs->freereg;
                    int key = exprRK(n->list[i]);
                    nameFunction(n->list2[i], n->list[i]);
                    int val = exprRK(n->list2[i]);
                    emit(OP_NEWSLOT, t, key, val);
                    fs->freereg = s2;
                }
                emit(OP_MOVE, target, t);
                break;
            }
            case N_ARRAY: {
                // Built aside for the same reason as a table: elements may read the variable that
                // is being assigned.
                int t = allocReg();
                emit(OP_NEWARRAY, t, (int)n->list.size());
                for (Node* e : n->list) {
                    int s2 = fs->freereg;
                    emit(OP_APPEND, t, exprRK(e));
                    fs->freereg = s2;
                }
                emit(OP_MOVE, target, t);
                break;
            }
            case N_FUNC:
                compileClosure(n->func, target);
                break;
            case N_CLASS: {
                // The class object must exist before its members are added, and member values may
                // read the target variable, so it too is built in its own register.
                int t = allocReg();
                compileClass(n->cls, t);
                emit(OP_MOVE, target, t);
                break;
            }
            case N_DELETE: {
                Node* e = n->a;
                int obj, key;
                if (e->kind == N_IDENT) {
                    // Deleting a bare name removes the slot from 'this', which is register 0;
                    // locals are not looked up.
                    obj = 0;
                    key = rk(strConst(e->str));
                } else if (e->kind == N_ROOTSLOT) {
                    obj = allocReg();
                    emit(OP_LOADROOT, obj);
                    key = rk(strConst(e->str));
                } else {
                    obj = exprAny(e->a);
                    key = e->kind == N_DOT ? rk(strConst(e->str)) : exprRK(e->b);
                }
                emit(OP_DELETE, target, obj, key);
                break;
            }
            case N_TYPEOF:
                emit(OP_TYPEOF, target, exprAny(n->a));
                break;
            case N_CLONE:
                emit(OP_CLONE, target, exprAny(n->a));
                break;
            case N_RESUME:
                emit(OP_RESUME, target, exprAny(n->a));
                break;
            case N_INSTANCEOF: {
                int l = exprRK(n->a);
                int r = exprRK(n->b);
                emit(OP_INSTANCEOF, target, l, r);
                break;
            }
            case N_IN: {
                int l = exprRK(n->a);
                int r = exprRK(n->b);
                emit(OP_IN, target, l, r);
                break;
            }
            case N_COMMA:
                // All but the last expression run for their effects; the last one supplies the
                // value.
                for (size_t i = 0; i + 1 < n->list.size(); i++) exprDiscard(n->list[i]);
                exprTo(n->list.back(), target);
                break;
            default:
                error(n, "invalid expression");
                break;
        }
        fs->freereg = save;
    }

    // Gives an unnamed function the name of the slot it is stored in when the key is a string
    // literal. It has to run before the value is compiled, because beginFunction copies the name
    // into the prototype.
    void nameFunction(Node* val, const Node* key) {
        if (val->kind == N_FUNC && val->func->name.empty() && key && key->kind == N_STRING) val->func->name = key->str;
    }

    // Lays out a call frame in consecutive registers: the function at base, its 'this' at base +
    // 1, and arguments from base + 2. The count passed to the instruction includes 'this', so f(a,
    // b) passes 3. A target of -1 discards the result.
    void compileCall(Node* n, int target, bool tail = false) {
        int save = fs->freereg;
        int base = allocReg();
        allocReg();
        Node* f = n->a;
        if ((f->kind == N_DOT || f->kind == N_INDEX) && f->a->kind == N_BASE) {
            // For base.method(...) the function is looked up in the base, but the call runs on the
            // current object. base + 1 first holds the base for the lookup and is then overwritten
            // with register 0.
            emit(OP_LOADBASE, base + 1);
            int key = f->kind == N_DOT ? rk(strConst(f->str)) : exprRK(f->b);
            emit(OP_GET, base, base + 1, key);
            emit(OP_MOVE, base + 1, 0);
        } else if (f->kind == N_ROOTSLOT) {
            // ::name(...) is a method call on the root table
            emit(OP_LOADROOT, base + 1);
            emit(OP_GET, base, base + 1, rk(strConst(f->str)));
        } else if (f->kind == N_DOT || f->kind == N_INDEX) {
            // The object is evaluated once, straight into the 'this' slot, and the function is
            // then fetched from there. In obj().run() the call to obj() therefore happens a single
            // time.
            exprTo(f->a, base + 1);
            int key = f->kind == N_DOT ? rk(strConst(f->str)) : exprRK(f->b);
            emit(OP_GET, base, base + 1, key);
        } else {
            exprTo(f, base);
            // A call without an object passes on the caller's own 'this'.
            emit(OP_MOVE, base + 1, 0);
        }
        // Drops temporaries left by a computed key, so that the first argument lands exactly at
        // base + 2.
        fs->freereg = base + 2;
        for (Node* arg : n->list) {
            int r = allocReg();
            exprTo(arg, r);
        }
        // Arguments may span several lines and move curLine; resetting it ties the call
        // instruction to the line of the call.
        curLine = (int)n->line;
        if (tail) {
            emit(OP_TAILCALL, base, (int)n->list.size() + 1, base);
            emit(OP_RETURN, base);
        } else {
            emit(OP_CALL, base, (int)n->list.size() + 1, target);
        }
        fs->freereg = save;
    }

    // Lists the expression kinds that may be computed straight into a local that they also read.
    // x++ is not listed: x = x++ copies the old x to a temporary, increments x, then moves the old
    // value back, so x ends unchanged. Kinds not listed take the temporary route.
    bool safeDirect(const Node* n) {
        switch (n->kind) {
            case N_NULL:
            case N_INT:
            case N_FLOAT:
            case N_STRING:
            case N_BOOL:
            case N_IDENT:
            case N_THIS:
            case N_BIN:
            case N_UNARY:
            case N_DOT:
            case N_INDEX:
            case N_CALL:
            case N_FUNC:
            case N_TYPEOF:
            case N_CLONE:
            case N_INSTANCEOF:
            case N_IN:
            case N_ROOTSLOT:
                return true;
            default:
                return false;
        }
    }

    // Handles plain and compound assignment to a local, a captured variable, a global or a slot.
    // The assigned value is also the value of the expression and is copied to target unless target
    // is -1.
    void compileAssign(Node* n, int target) {
        int save = fs->freereg;
        Node* L = n->a;
        int op = n->op;
        switch (L->kind) {
            case N_IDENT: {
                Resolved r = resolve(L->str);
                if (r.kind == RES_CONST) {
                    error(L, "can't assign to a constant");
                    break;
                }
                if (r.kind == RES_LOCAL) {
                    if (op == '=') {
                        if (safeDirect(n->b))
                            exprTo(n->b, r.idx);
                        else {
                            int t = allocReg();
                            exprTo(n->b, t);
                            emit(OP_MOVE, r.idx, t);
                        }
                    } else {
                        // The right side is computed first and the operation then updates the
                        // variable's register in place, with no load or store around it.
                        int val = exprRK(n->b);
                        emit(arithOp(op), r.idx, r.idx, val);
                    }
                    if (target >= 0 && target != r.idx) emit(OP_MOVE, target, r.idx);
                    break;
                }
                int val;
                if (op == '=') {
                    val = exprRK(n->b);
                } else {
                    // Compound assignment reads the old value into a fresh register before the
                    // right side runs, so a right side that changes the same variable does not
                    // affect the value already read.
                    val = allocReg();
                    if (r.kind == RES_OUTER)
                        emit(OP_GETOUTER, val, r.idx);
                    else
                        emit(OP_GETENV, val, r.idx);
                    int rhs = exprRK(n->b);
                    emit(arithOp(op), val, val, rhs);
                }
                curLine = (int)n->line;
                if (r.kind == RES_OUTER)
                    emit(OP_SETOUTER, r.idx, val);
                else
                    emit(OP_SETENV, r.idx, val);
                // val can be an encoded constant, as in a = b = 5 with a global b, so a plain MOVE
                // would not do.
                if (target >= 0) moveRK(target, val);
                break;
            }
            case N_DOT:
            case N_INDEX:
            case N_ROOTSLOT: {
                int obj, key;
                if (L->kind == N_ROOTSLOT) {
                    obj = allocReg();
                    emit(OP_LOADROOT, obj);
                    key = rk(strConst(L->str));
                } else {
                    obj = exprAny(L->a);
                    key = L->kind == N_DOT ? rk(strConst(L->str)) : exprRK(L->b);
                }
                int val;
                if (op == '=') {
                    val = exprRK(n->b);
                } else {
                    val = allocReg();
                    // Object and key registers are used for both the GET here and the SET below,
                    // so t[f()] += 1 calls f once.
                    emit(OP_GET, val, obj, key);
                    int rhs = exprRK(n->b);
                    emit(arithOp(op), val, val, rhs);
                }
                curLine = (int)n->line;
                emit(OP_SET, obj, key, val);
                if (target >= 0) moveRK(target, val);
                break;
            }
            default:
                error(L, "can't assign expression");
                break;
        }
        fs->freereg = save;
    }

    // Compiles the slot-creating assignment. A bare name creates the slot on 'this' in register 0,
    // and a name that belongs to a local of this function is refused.
    void compileNewSlot(Node* n, int target) {
        int save = fs->freereg;
        Node* L = n->a;
        int obj, key;
        if (L->kind == N_IDENT) {
            if (findLocal(fs, L->str) >= 0) {
                error(L, "can't 'create' a local slot");
                return;
            }
            obj = 0;
            key = rk(strConst(L->str));
        } else if (L->kind == N_ROOTSLOT) {
            obj = allocReg();
            emit(OP_LOADROOT, obj);
            key = rk(strConst(L->str));
        } else {
            obj = exprAny(L->a);
            key = L->kind == N_DOT ? rk(strConst(L->str)) : exprRK(L->b);
        }
        // An unnamed function takes its name from the slot. An index such as t[k] offers no fixed
        // name, so the function stays unnamed there.
        if (n->b->kind == N_FUNC && n->b->func->name.empty()) {
            if (L->kind == N_IDENT || L->kind == N_ROOTSLOT || L->kind == N_DOT) n->b->func->name = L->str;
        }
        int val = exprRK(n->b);
        curLine = (int)n->line;
        emit(OP_NEWSLOT, obj, key, val);
        if (target >= 0) moveRK(target, val);
        fs->freereg = save;
    }

    // The flag selects prefix or postfix form and op holds the amount to add. With x at 5, y = x++
    // copies 5 to y before the INCL, while y = ++x copies after it and gives 6. With target -1
    // both forms emit the same code.
    void compileIncDec(Node* n, int target) {
        int save = fs->freereg;
        Node* L = n->a;
        bool prefix = n->flag;
        int delta = n->op;
        if (L->kind == N_IDENT) {
            Resolved r = resolve(L->str);
            if (r.kind == RES_CONST) {
                error(L, "can't assign to a constant");
                return;
            }
            if (r.kind == RES_LOCAL) {
                if (!prefix && target >= 0) emit(OP_MOVE, target, r.idx);
                emit(OP_INCL, r.idx, delta);
                if (prefix && target >= 0) emit(OP_MOVE, target, r.idx);
                fs->freereg = save;
                return;
            }
            // INCL works on a register, so variables that are not locals are loaded, changed and
            // stored back through a temporary.
            int t = allocReg();
            if (r.kind == RES_OUTER)
                emit(OP_GETOUTER, t, r.idx);
            else
                emit(OP_GETENV, t, r.idx);
            if (!prefix && target >= 0) emit(OP_MOVE, target, t);
            emit(OP_INCL, t, delta);
            if (r.kind == RES_OUTER)
                emit(OP_SETOUTER, r.idx, t);
            else
                emit(OP_SETENV, r.idx, t);
            if (prefix && target >= 0) emit(OP_MOVE, target, t);
            fs->freereg = save;
            return;
        }
        int obj, key;
        if (L->kind == N_ROOTSLOT) {
            obj = allocReg();
            emit(OP_LOADROOT, obj);
            key = rk(strConst(L->str));
        } else {
            obj = exprAny(L->a);
            key = L->kind == N_DOT ? rk(strConst(L->str)) : exprRK(L->b);
        }
        int t = allocReg();
        emit(OP_GET, t, obj, key);
        if (!prefix && target >= 0) emit(OP_MOVE, target, t);
        emit(OP_INCL, t, delta);
        emit(OP_SET, obj, key, t);
        if (prefix && target >= 0) emit(OP_MOVE, target, t);
        fs->freereg = save;
    }

    // Default values are evaluated in the enclosing function when the closure is created, not when
    // it is called. They occupy consecutive registers from first on, and CLOSURE is given that
    // starting register; how many there are is recorded as ndefaults in the prototype.
    void compileClosure(FuncDef* def, int target) {
        int save = fs->freereg;
        int first = fs->freereg;
        for (Node* d : def->defaults) {
            int r = allocReg();
            exprTo(d, r);
        }
        int idx = compileFunction(def);
        emit(OP_CLOSURE, target, idx, first);
        fs->freereg = save;
    }

    void compileClass(ClassDef* c, int target) {
        int save = fs->freereg;
        // -1 tells NEWCLASS that there is no base class or no attributes.
        int baseReg = -1, attrReg = -1;
        if (c->base) baseReg = exprAny(c->base);
        if (c->attrs) {
            attrReg = allocReg();
            exprTo(c->attrs, attrReg);
        }
        emit(OP_NEWCLASS, target, baseReg, attrReg);
        // Base and attributes are needed only by NEWCLASS, so their registers are free for the
        // members. target must be a register below the saved freereg, or the member temporaries
        // would overwrite the class.
        fs->freereg = save;
        for (ClassMember& m : c->members) {
            int s2 = fs->freereg;
            int key = exprRK(m.key);
            nameFunction(m.value, m.key);
            if (m.attrs) {
                // The attribute value goes in the register right after the member value. NEWSLOT
                // names only val, so the two allocations must stay adjacent and in this order.
                int val = allocReg();
                int at = allocReg();
                exprTo(m.value, val);
                exprTo(m.attrs, at);
                // Bit 1 marks a static member and bit 2 says that attributes follow the value, so
                // a static member with attributes passes 3.
                emit(OP_NEWSLOT, target, key, val, (m.isStatic ? 1 : 0) | 2);
            } else {
                int val = exprRK(m.value);
                emit(OP_NEWSLOT, target, key, val, m.isStatic ? 1 : 0);
            }
            fs->freereg = s2;
        }
    }

    // ---- functions ----
    void beginFunction(FuncState& nfs, FuncDef* def) {
        nfs.parent = fs;
        nfs.p = sqNewFuncProto(ss);
        // keep the prototype reachable from its parent right away
        if (fs) fs->p->protos.push_back(nfs.p);
        fs = &nfs;
        SQFuncProto* p = nfs.p;
        p->name = def->name.empty() ? nullptr : sqNewString(ss, def->name);
        p->source = sqNewString(ss, source);
        declareLocal("this", allocReg());
        for (const std::string& prm : def->params) {
            p->paramNames.push_back(sqNewString(ss, prm));
            declareLocal(prm, allocReg());
        }
        // Counts 'this' but not vargv: two declared parameters give 3, with or without varargs.
        p->nparams = 1 + (int32_t)def->params.size();
        p->ndefaults = (int32_t)def->defaults.size();
        if (def->varargs) {
            p->vargvReg = allocReg();
            declareLocal("vargv", p->vargvReg);
        }
        p->generator = def->generator;
        curLine = (int)def->line;
    }

    // Compiles a nested function and returns its index in the parent's prototype list. The
    // FuncState lives on the C++ stack, so fs must point back at the parent before this returns.
    // Only function expressions and local functions come through here; the main script has no
    // parent and is set up by sqCompile.
    int compileFunction(FuncDef* def) {
        FuncState nfs;
        FuncState* parent = fs;
        int savedLine = curLine;
        beginFunction(nfs, def);
        if (def->lambda) {
            int r = exprAny(def->body);
            emit(OP_RETURN, r);
        } else {
            stmt(def->body);
            // Control that reaches the end of the body needs a return of its own. -1 is the same
            // operand that a bare return statement uses.
            emit(OP_RETURN, -1);
        }
        // Parameters are declared outside any block, so no exitBlock ends their range and it has
        // to be done here.
        endLocals(0);
        nfs.p->stacksize = nfs.maxreg + 2;
        fs = parent;
        curLine = savedLine;
        // The prototype was appended to the parent's list by beginFunction. Functions nested
        // inside it went into its own list, so it is still the parent's last entry.
        return (int)parent->p->protos.size() - 1;
    }

    // ---- statements ----
    LoopCtx& pushLoop(bool isSwitch) {
        fs->loops.push_back(LoopCtx{{}, {}, fs->locals.size(), fs->trapDepth, isSwitch});
        return fs->loops.back();
    }
    // Emits the clean-up for a jump that leaves nested scopes early and would skip their normal
    // exit code. The compile-time state stays as it is, because the code after the break or
    // continue still belongs to those scopes. A break in a try that is inside the loop emits
    // POPTRAP 1.
    void jumpOut(const LoopCtx& l) {
        if (fs->trapDepth > l.trapDepth) emit(OP_POPTRAP, fs->trapDepth - l.trapDepth);
        if (l.localsLevel < fs->locals.size()) closeFrom(l.localsLevel, false);
    }

    // Gives a statement its own scope, so that a declaration standing alone as a branch or loop
    // body ends with it.
    void scoped(Node* s) {
        enterBlock();
        stmt(s);
        exitBlock();
    }

    void stmt(Node* s) {
        if (failed || !s) return;
        curLine = (int)s->line;
        switch (s->kind) {
            case S_EMPTY:
                break;
            case S_EXPR:
                exprDiscard(s->a);
                break;
            case S_LOCAL:
                for (size_t i = 0; i < s->names.size(); i++) {
                    int r = allocReg();
                    // The initializer is compiled before the name is declared, so in local x = x
                    // the right side refers to an outer x.
                    if (s->list[i])
                        exprTo(s->list[i], r);
                    else
                        emit(OP_LOADNULL, r, 1);
                    declareLocal(s->names[i], r);
                    fs->freereg = r + 1;
                }
                break;
            case S_LOCALFUNC: {
                int r = allocReg();
                // Declared before the body is compiled, the reverse of a local variable, so that
                // the function can capture its own name and call itself.
                declareLocal(s->str, r);
                compileClosure(s->func, r);
                break;
            }
            case S_IF: {
                std::vector<int> jf = condFalse(s->a);
                scoped(s->b);
                if (s->c) {
                    int j = emit(OP_JMP);
                    patchList(jf, pc());
                    scoped(s->c);
                    patchHere(j);
                } else {
                    patchList(jf, pc());
                }
                break;
            }
            // Loops test their condition at the bottom, entered by a jump to the test.
            case S_WHILE: {
                int toTest = emit(OP_JMP);
                int start = pc();
                pushLoop(false);
                scoped(s->b);
                // Copied by value because the entry is popped on the next line, while its jump
                // lists are still needed for patching.
                LoopCtx l = fs->loops.back();
                fs->loops.pop_back();
                // The body's own CLOSE, if any, lies before this point, so a continue skips it.
                // That is why jumpOut emits one of its own.
                int testPc = pc();
                patchHere(toTest);
                condTrueBack(s->a, start);
                patchList(l.breaks, pc());
                patchList(l.continues, testPc);
                break;
            }
            case S_DO: {
                int start = pc();
                pushLoop(false);
                scoped(s->a);
                LoopCtx l = fs->loops.back();
                fs->loops.pop_back();
                // A continue in do-while goes to the test at the bottom, not back to the start of
                // the body.
                int condPc = pc();
                condTrueBack(s->b, start);
                patchList(l.breaks, pc());
                patchList(l.continues, condPc);
                break;
            }
            case S_FOR: {
                // The outer block holds variables declared in the loop's first clause. They are
                // created once and live through all rounds, while the body's own locals end with
                // each round.
                enterBlock();
                if (s->a) stmt(s->a);
                // The first round jumps to the test and so skips the step expression, which is
                // placed between body and test.
                int toTest = s->b ? emit(OP_JMP) : -1;
                int start = pc();
                pushLoop(false);
                scoped(s->d);
                LoopCtx l = fs->loops.back();
                fs->loops.pop_back();
                // A continue lands on the step expression, so the counter still advances. Without
                // a step this is the test or the closing jump.
                int contPc = pc();
                if (s->c) exprDiscard(s->c);
                if (s->b) {
                    patchHere(toTest);
                    condTrueBack(s->b, start);
                } else {
                    emit(OP_JMP, start - (pc() + 1));
                }
                patchList(l.breaks, pc());
                patchList(l.continues, contPc);
                exitBlock();
                break;
            }
            case S_FOREACH: {
                enterBlock();
                // Container, iterator, key and value must sit in four consecutive registers in
                // this order: FOREACH is given only the first and finds the others by position.
                // They are declared as locals so that they stay reserved during the body.
                int cont = allocReg();
                exprTo(s->a, cont);
                declareLocal("@container", cont);
                int it = allocReg();
                declareLocal("@iterator", it);
                emit(OP_LOADNULL, it, 1);
                int k = allocReg();
                declareLocal(s->str.empty() ? std::string("@key") : s->str, k);
                int vreg = allocReg();
                declareLocal(s->str2, vreg);
                // Its offset is patched to the point behind the closing JMP, which is where
                // control goes when there are no more elements.
                int loop = emit(OP_FOREACH, cont, 0);
                pushLoop(false);
                scoped(s->b);
                LoopCtx l = fs->loops.back();
                fs->loops.pop_back();
                int contPc = pc();
                // key and value are one pair of variables for the whole loop: closures made in the
                // body share them, and they are closed when the loop ends
                emit(OP_JMP, loop - (pc() + 1));
                patchHere(loop);
                patchList(l.breaks, pc());
                patchList(l.continues, contPc);
                exitBlock();
                break;
            }
            case S_SWITCH: {
                enterBlock();
                // The switch value is evaluated once and kept in a hidden local, so that its
                // register survives the bodies and is given back when the block ends.
                int t = allocReg();
                exprTo(s->a, t);
                declareLocal("@switch", t);
                pushLoop(true);
                int testFail = -1, bodyEnd = -1;
                for (size_t i = 0; i < s->list.size(); i++) {
                    if (s->list[i]) {
                        // A failed test goes on to the next test. For two cases the layout is:
                        // test 1, body 1, jump, test 2, body 2, jump.
                        if (testFail >= 0) patchHere(testFail);
                        int save = fs->freereg;
                        int r = exprRK(s->list[i]);
                        testFail = emit(OP_JCMP, 0, t, r, CMP_EQ);
                        fs->freereg = save;
                    } else if (testFail >= 0) {
                        patchHere(testFail);
                        testFail = -1;
                    }
                    // The jump after a body goes to the start of the next body, passing over the
                    // test in between; this is what makes a case without break fall through.
                    if (bodyEnd >= 0) patchHere(bodyEnd);
                    scoped(s->list2[i]);
                    bodyEnd = emit(OP_JMP);
                }
                LoopCtx l = fs->loops.back();
                fs->loops.pop_back();
                // After the last entry the pending failed test and the last body's jump both lead
                // to the end of the switch.
                if (testFail >= 0) patchHere(testFail);
                if (bodyEnd >= 0) patchHere(bodyEnd);
                patchList(l.breaks, pc());
                if (!l.continues.empty()) {
                    // continue inside a switch belongs to the enclosing loop
                    LoopCtx* outer = nullptr;
                    for (size_t i = fs->loops.size(); i-- > 0;)
                        if (!fs->loops[i].isSwitch) {
                            outer = &fs->loops[i];
                            break;
                        }
                    if (!outer) {
                        error(s, "'continue' has to be in a loop block");
                        break;
                    }
                    // These jumps already popped traps and closed locals down to the loop's level
                    // when they were emitted, so only their destination is still open and the
                    // enclosing loop patches it. With nested switches the jumps are found by
                    // scanning past all of them.
                    outer->continues.insert(outer->continues.end(), l.continues.begin(), l.continues.end());
                }
                exitBlock();
                break;
            }
            case S_BREAK: {
                if (fs->loops.empty()) {
                    error(s, "'break' has to be in a loop block");
                    break;
                }
                // The innermost entry may be a switch, so break leaves a switch while continue
                // looks past it for a loop.
                LoopCtx& l = fs->loops.back();
                jumpOut(l);
                l.breaks.push_back(emit(OP_JMP));
                break;
            }
            case S_CONTINUE: {
                LoopCtx* l = nullptr;
                for (size_t i = fs->loops.size(); i-- > 0;)
                    if (!fs->loops[i].isSwitch) {
                        l = &fs->loops[i];
                        break;
                    }
                if (!l) {
                    error(s, "'continue' has to be in a loop block");
                    break;
                }
                jumpOut(*l);
                // a continue from inside a switch is forwarded by the switch
                fs->loops.back().continues.push_back(emit(OP_JMP));
                break;
            }
            case S_RETURN: {
                // The frame cannot be reused while a try body is open, since its traps still
                // belong to it, nor in a generator. In those cases the call is compiled as an
                // ordinary expression and its value returned.
                if (s->a && s->a->kind == N_CALL && fs->trapDepth == 0 && !fs->p->generator) {
                    // return f(...) reuses the frame, so tail recursion runs in constant depth
                    int save = fs->freereg;
                    compileCall(s->a, -1, true);
                    fs->freereg = save;
                } else if (s->a) {
                    int save = fs->freereg;
                    int r = exprAny(s->a);
                    // The expression may have ended on a later line; the return is recorded at the
                    // line of the statement.
                    curLine = (int)s->line;
                    emit(OP_RETURN, r);
                    fs->freereg = save;
                } else {
                    emit(OP_RETURN, -1);
                }
                break;
            }
            case S_YIELD: {
                int save = fs->freereg;
                int r = s->a ? exprAny(s->a) : -1;
                emit(OP_YIELD, r);
                fs->freereg = save;
                break;
            }
            case S_BLOCK:
                enterBlock();
                for (Node* c : s->list) {
                    stmt(c);
                    if (failed) break;
                }
                exitBlock();
                break;
            case S_TRY: {
                // The register is not allocated here, just noted. When the try body ends freereg
                // is back at this value, so the catch variable allocated below gets the same
                // register, the one PUSHTRAP was told to use for the thrown value.
                int reg = fs->freereg;
                int trap = emit(OP_PUSHTRAP, reg, 0);
                fs->trapDepth++;
                scoped(s->a);
                // Lowered before the catch part is compiled, so a break or return there does not
                // count this trap as still open.
                fs->trapDepth--;
                // Normal end of the try body: remove the trap, then jump over the catch part.
                emit(OP_POPTRAP, 1);
                int j = emit(OP_JMP);
                patchHere(trap);
                enterBlock();
                int r = allocReg();
                declareLocal(s->str, r);
                stmt(s->b);
                exitBlock();
                patchHere(j);
                break;
            }
            case S_THROW: {
                int save = fs->freereg;
                int r = exprAny(s->a);
                curLine = (int)s->line;
                emit(OP_THROW, r);
                fs->freereg = save;
                break;
            }
            case S_CONST: {
                // Constants take effect while compiling and emit no code. They are visible to code
                // compiled after this point, even if the statement sits in a branch that does not
                // run, and they stay in the shared state's table for later scripts.
                if (ss->constTable._type != OT_TABLE) break;
                TABLE(ss->constTable)->newSlot(vObj(sqNewString(ss, s->str)), constOf(s->a));
                break;
            }
            case S_ENUM: {
                if (ss->constTable._type != OT_TABLE) break;
                SQTable* t = sqNewTable(ss, (SQInteger)s->names.size());
                for (size_t i = 0; i < s->names.size(); i++)
                    t->newSlot(vObj(sqNewString(ss, s->names[i])), constOf(s->list[i]));
                // The enum is stored as a table under its name, which is the shape foldConst
                // expects for Enum.member.
                TABLE(ss->constTable)->newSlot(vObj(sqNewString(ss, s->str)), vObj(t));
                break;
            }
            default:
                error(s, "invalid statement");
                break;
        }
    }
};

// The generator recurses along the tree; a tree deeper than this (long operator chains such as
// a+a+...+a) is refused so the recursion stays well inside the C stack.
const int kMaxTreeDepth = 1000;

// Returns a node that lies too deep, or null if the tree is acceptable. It keeps its own stack on
// the heap, so the check cannot itself exhaust the C stack. Child links added to the node types
// have to be added here too, or deep trees could hide behind them.
const Node* tooDeep(const Node* root) {
    struct Item {
        const Node* n;
        int depth;
    };
    std::vector<Item> stack;
    stack.push_back(Item{root, 0});
    auto push = [&](const Node* n, int d) {
        if (n) stack.push_back(Item{n, d});
    };
    while (!stack.empty()) {
        Item it = stack.back();
        stack.pop_back();
        // The root counts as depth 0, so depth 1000 is still accepted and 1001 is refused.
        if (it.depth > kMaxTreeDepth) return it.n;
        const Node* n = it.n;
        int d = it.depth + 1;
        push(n->a, d);
        push(n->b, d);
        push(n->c, d);
        push(n->d, d);
        for (const Node* k : n->list) push(k, d);
        for (const Node* k : n->list2) push(k, d);
        if (n->func) {
            push(n->func->body, d);
            for (const Node* k : n->func->defaults) push(k, d);
        }
        if (n->cls) {
            push(n->cls->base, d);
            push(n->cls->attrs, d);
            for (const ClassMember& m : n->cls->members) {
                push(m.key, d);
                push(m.value, d);
                push(m.attrs, d);
            }
        }
    }
    return nullptr;
}

}  // namespace

// Parses, checks the depth, then generates code. On success it returns a closure over the main
// function, bound to the VM's root table. On failure it returns null and leaves the message in
// lasterror; the error handler is called first, if there is one and raiseerror is set.
SQClosure* sqCompile(SQVM* v, const char* src, SQInteger len, const char* sourcename, bool raiseerror) {
    SQSharedState* ss = v->ss;
    const char* source = sourcename ? sourcename : "unnamedbuffer";
    SQParser parser;
    FuncDef* main = parser.parseScript(src, len);
    std::string msg;
    SQInteger line = 0, col = 0;
    SQClosure* result = nullptr;
    // no collection may run while prototypes are only reachable from the generator
    bool wasCollecting = ss->collecting;
    ss->collecting = true;
    const Node* deep = main ? tooDeep(main->body) : nullptr;
    if (!main) {
        msg = parser.lex.error;
        line = parser.lex.errLine;
        col = parser.lex.errCol;
    } else if (deep) {
        msg = "expression too complex";
        line = deep->line;
        col = deep->col;
    } else {
        CodeGen cg;
        cg.v = v;
        cg.ss = ss;
        cg.source = source;
        FuncState fs;
        // The main script is a function without a parent, so a name that is not its own local
        // cannot be captured and becomes a constant or a global.
        cg.beginFunction(fs, main);
        cg.stmt(main->body);
        cg.emit(OP_RETURN, -1);
        cg.endLocals(0);
        fs.p->stacksize = fs.maxreg + 2;
        if (cg.failed) {
            msg = cg.err;
            line = cg.errLine;
            col = cg.errCol;
        } else {
            // The closure is created while the flag is still set, since until then the prototypes
            // are known only to the local generator state.
            result = sqNewClosure(ss, fs.p);
            result->root = v->roottable;
        }
    }
    ss->collecting = wasCollecting;
    if (!result) {
        if (raiseerror && ss->compilerErrorHandler) ss->compilerErrorHandler(v, msg.c_str(), source, line, col);
        v->lasterror = vObj(sqNewString(ss, msg));
    }
    return result;
}
