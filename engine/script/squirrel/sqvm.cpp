// The interpreter: calls and frames, generators, threads, foreach, the dispatch loop and error
// unwinding. Try handlers are records on the thread, never C++ exceptions.
#include "sqstate.h"

#include <cmath>
#include <cstdio>
// ---------------------------------------------------------------------------------------------
// calls

static bool execute(SQVM* v, bool raiseerror, Value& result, SQInteger entryFrame = -1, bool startWithError = false);

// Pushes a frame for c over arguments already lying at argBase, with this first. On failure the
// error is raised and no frame is pushed. The stack may have been reallocated, so a caller holding
// register pointers must reload them.
static bool setupFrame(SQVM* v, SQClosure* c, SQInteger argBase, SQInteger nargs, SQInteger target, bool boundary) {
    SQFuncProto* p = c->proto;
    if (vmFramesFull(v)) return vmError(v, "stack overflow");
    if (!vmEnsureStack(v, argBase + p->stacksize + 8)) return vmError(v, "stack overflow");
    // Taken after vmEnsureStack, because growing the stack can move it.
    Value* R = &v->stack[(size_t)argBase];
    SQInteger np = p->nparams;
    if (nargs < np) {
        SQInteger missing = np - nargs;
        if (missing > p->ndefaults || (SQInteger)c->defaults.size() < p->ndefaults)
            return vmError(v, "wrong number of parameters");
        // Defaults belong to the last parameters. With np = 4, ndefaults = 2 and nargs = 3, only i
        // = 3 is filled, from index 2 - (4 - 3) = 1, the second default.
        for (SQInteger i = nargs; i < np; i++) R[i] = c->defaults[(size_t)(p->ndefaults - (np - i))];
    }
    SQInteger from = nargs > np ? nargs : np;
    if (p->vargvReg >= 0) {
        SQInteger extra = nargs > np ? nargs - np : 0;
        SQArray* a = sqNewArray(v->ss, extra);
        // The extra arguments are copied out before the vargv register is written, since that
        // register may be one they occupy. With np = 2 and nargs = 5 the array takes R[2] to R[4].
        for (SQInteger i = 0; i < extra; i++) a->values[(size_t)i] = R[np + i];
        R[p->vargvReg] = vObj(a);
        from = p->vargvReg + 1;
    } else if (nargs > np) {
        return vmError(v, "wrong number of parameters");
    }
    // Registers past the arguments may hold leftovers of earlier calls. Clearing them makes locals
    // start as null and keeps the collector from holding dead objects.
    for (SQInteger i = from; i < p->stacksize; i++) R[i] = vNull();
    // A bound environment replaces the this that the caller passed. If it is held weakly, the
    // function gets the object itself and not the reference.
    if (c->env._type != OT_NULL) {
        Value env = c->env;
        if (env._type == OT_WEAKREF) env = WEAKREF(env)->obj;
        R[0] = env;
    }
    CallFrame f;
    f.closure = c;
    f.native = nullptr;
    f.pc = p->code.data();
    f.base = argBase;
    f.target = target;
    f.gen = nullptr;
    // Handlers above this count belong to this frame or to later ones, so leaving the frame can
    // cut the list back to it.
    f.trapBase = (int32_t)v->traps.size();
    f.boundary = boundary;
    v->frames.push_back(f);
    // top goes past all registers, so values pushed during nested calls cannot overwrite them.
    v->top = argBase + p->stacksize;
    return true;
}

// Type tags are single bits, so one mask can allow several types at once.
static bool typeMatches(const Value& v, SQInteger mask) { return (v._type & mask) != 0; }

// Checks, charges and runs a native in a frame of its own, with argBase as its API index 1. The
// checks come before the frame is pushed, so their early returns have nothing to undo.
static bool callNative(SQVM* v, SQNativeClosure* nc, SQInteger argBase, SQInteger nargs, Value& result) {
    if (vmTooDeep(v)) return vmError(v, "stack overflow");
    SQInteger pc = nc->nparamscheck;
    // A positive nparamscheck is an exact count, a negative one a minimum and 0 no check. With -2,
    // two or more values pass, counting this.
    if ((pc > 0 && nargs != pc) || (pc < 0 && nargs < -pc)) return vmError(v, "wrong number of parameters");
    for (size_t i = 0; i < nc->typecheck.size() && (SQInteger)i < nargs; i++) {
        SQInteger m = nc->typecheck[i];
        // A mask of -1 accepts any type. The loop stops at nargs, so optional parameters that were
        // not passed are not checked.
        if (m != -1 && !typeMatches(v->stack[(size_t)argBase + i], m))
            return vmError(v, "parameter %d has an invalid type '%s' ; expected: '%s'", (int)i,
                           typeNameOf(v->stack[(size_t)argBase + i]), typeMaskText(m).c_str());
    }
    // A native's own loops do not pass through the dispatch loop, so its cost is estimated from
    // the size of its arguments. A string of 6400 bytes costs 100 steps, and 16 array elements
    // cost one.
    if (v->ss->stepLimit) {
        size_t work = 0;
        for (SQInteger i = 0; i < nargs; i++) {
            const Value& a = v->stack[(size_t)(argBase + i)];
            if (a._type == OT_STRING)
                work += (size_t)STR(a)->len;
            else if (a._type == OT_ARRAY)
                work += ARRAY(a)->values.size() * 4;
            else if (a._type == OT_TABLE)
                work += TABLE(a)->nodes.size() * 4;
        }
        if (!sqCharge(v, work)) return false;
    }
    SQInteger nouters = (SQInteger)nc->outers.size();
    if (!vmEnsureStack(v, argBase + nargs + nouters + 32)) return vmError(v, "stack overflow");
    // The closure's free variables follow the arguments: with three arguments and two outers, the
    // native sees the outers at indexes 4 and 5.
    for (SQInteger i = 0; i < nouters; i++) v->stack[(size_t)(argBase + nargs + i)] = nc->outers[(size_t)i];
    if (nc->env._type != OT_NULL) {
        Value env = nc->env;
        if (env._type == OT_WEAKREF) env = WEAKREF(env)->obj;
        v->stack[(size_t)argBase] = env;
    }
    CallFrame f;
    f.closure = nullptr;
    f.native = nc;
    f.pc = nullptr;
    f.base = argBase;
    f.target = -1;
    f.gen = nullptr;
    f.trapBase = (int32_t)v->traps.size();
    f.boundary = false;
    v->frames.push_back(f);
    // Natives can call script code that calls natives, so the base of the outer one is kept here
    // and put back below.
    SQInteger savedBase = v->stackbase;
    v->stackbase = argBase;
    v->top = argBase + nargs + nouters;
    vmEnterNative(v);
    SQInteger r = nc->f(v);
    vmLeaveNative(v);
    bool ok = true;
    // A negative result means failure with the error raised, 0 means no value, and a positive one
    // takes the top of the stack.
    if (r < 0)
        ok = false;
    else if (r > 0 && v->top > argBase)
        result = v->stack[(size_t)(v->top - 1)];
    else
        result = vNull();
    v->frames.pop_back();
    while ((int32_t)v->traps.size() > f.trapBase) v->traps.pop_back();
    // top stays where the native left it. Callers restore it: vmCallWith to its argBase, the call
    // opcode to the end of its frame.
    v->stackbase = savedBase;
    return ok;
}

// Calling a generator function does not run its body. setupFrame is used only to arrange
// arguments, defaults and locals. The registers are then copied into the generator and the frame
// is dropped, so the first instruction waits for vmResume.
static bool makeGenerator(SQVM* v, SQClosure* c, SQInteger argBase, SQInteger nargs, Value& result) {
    if (!setupFrame(v, c, argBase, nargs, -1, false)) return false;
    SQGenerator* g = sqNewGenerator(v->ss, c);
    g->regs.assign(v->stack.begin() + argBase, v->stack.begin() + argBase + c->proto->stacksize);
    v->frames.pop_back();
    result = vObj(g);
    return true;
}

bool vmCall(SQVM* v, Value fn, SQInteger argBase, SQInteger nargs, Value& result, bool raiseerror) {
    switch (fn._type) {
        case OT_CLOSURE: {
            SQClosure* c = CLOSURE(fn);
            if (c->proto->generator) return makeGenerator(v, c, argBase, nargs, result);
            if (vmTooDeep(v)) return vmError(v, "stack overflow");
            // The boundary flag makes the new execute return when this frame ends, instead of
            // carrying on with the frame of whoever called vmCall.
            if (!setupFrame(v, c, argBase, nargs, -1, true)) return false;
            vmEnterNative(v);
            bool ok = execute(v, raiseerror, result);
            vmLeaveNative(v);
            return ok;
        }
        case OT_NATIVECLOSURE:
            return callNative(v, NATIVE(fn), argBase, nargs, result);
        case OT_CLASS: {
            SQClass* c = CLASS(fn);
            SQInstance* inst = sqNewInstance(v->ss, c);
            Value iv = vObj(inst);
            // The new instance takes the slot of this, so the constructor receives it there and it
            // stays reachable while the constructor runs. The constructor's own result is dropped.
            v->stack[(size_t)argBase] = iv;
            if (c->ctor._type != OT_NULL) {
                Value r;
                if (!vmCall(v, c->ctor, argBase, nargs, r, raiseerror)) return false;
            }
            result = iv;
            return true;
        }
        case OT_TABLE:
        case OT_INSTANCE: {
            Value mm;
            if (vmGetMeta(v, fn, MT_CALL, mm)) {
                // The called object becomes this of the metamethod, and the original this and
                // arguments move up by one. At most 64 values plus the object fit in args.
                if (nargs > 64) return vmError(v, "too many arguments");
                Value args[66];
                args[0] = fn;
                for (SQInteger i = 0; i < nargs; i++) args[i + 1] = v->stack[(size_t)(argBase + i)];
                return vmCallWith(v, mm, args, nargs + 1, result, raiseerror);
            }
            break;
        }
        default:
            break;
    }
    return vmError(v, "attempt to call '%s'", typeNameOf(fn));
}

bool vmCallWith(SQVM* v, Value fn, const Value* args, SQInteger nargs, Value& result, bool raiseerror) {
    // args may point into the stack itself, which vmEnsureStack can reallocate, so the values are
    // copied first.
    std::vector<Value> copy(args, args + nargs);
    SQInteger argBase = v->top;
    if (!vmEnsureStack(v, argBase + nargs + 1)) return vmError(v, "stack overflow");
    for (SQInteger i = 0; i < nargs; i++) v->stack[(size_t)(argBase + i)] = copy[(size_t)i];
    v->top = argBase + nargs;
    bool ok = vmCall(v, fn, argBase, nargs, result, raiseerror);
    // Restored on failure as well, so that the caller's stack looks the same on both outcomes.
    v->top = argBase;
    return ok;
}

// Steps an error handler may take, past whatever the failed call had spent.
const int64_t kHandlerSteps = 1000000;

void vmCallErrorHandler(SQVM* v, const Value& err) {
    // An error raised inside the handler does not start the handler again, which would recurse.
    if (v->inErrorHandler) return;
    Value h = v->errorHandler;
    if (h._type != OT_CLOSURE && h._type != OT_NATIVECLOSURE) return;
    v->inErrorHandler = true;
    Value saved = v->lasterror;
    SQInteger top = v->top;
    vmPush(v, saved);  // reachable while the handler runs
    Value args[2] = {v->roottable, err};
    Value out;
    // The report must run even when the error is a spent budget, but a handler of a script's own
    // must not run for ever either: it gets a budget of its own.
    SQSharedState* ss = v->ss;
    int64_t stepLimit = ss->stepLimit;
    // With 5000 steps spent the handler may run up to 1005000. A limit of 0 means unbounded and is
    // left alone.
    if (stepLimit) ss->stepLimit = ss->steps + kHandlerSteps;
    vmCallWith(v, h, args, 2, out, false);
    ss->stepLimit = stepLimit;
    v->top = top;
    // The handler may raise and catch errors of its own. The original one is put back because
    // unwinding still has to deliver it.
    v->lasterror = saved;
    v->inErrorHandler = false;
}

// Copies the saved registers to the top of the stack, rebuilds the frame and its try handlers, and
// runs until the next yield, return or error. Afterwards the state tells which: GEN_SUSPENDED
// after a yield, GEN_DEAD after the other two.
bool vmResume(SQVM* v, SQGenerator* g, Value& out) {
    if (g->state == GEN_DEAD) return vmError(v, "resuming dead generator");
    if (g->state == GEN_RUNNING) return vmError(v, "resuming active generator");
    if (vmTooDeep(v)) return vmError(v, "stack overflow");
    // A generator may resume at a different stack position each time, which is why its program
    // counter and handlers are saved as offsets and turned into absolute positions here.
    SQInteger base = v->top;
    SQFuncProto* p = g->closure->proto;
    if (!vmEnsureStack(v, base + p->stacksize + 8)) return vmError(v, "stack overflow");
    for (size_t i = 0; i < g->regs.size(); i++) v->stack[(size_t)base + i] = g->regs[i];
    CallFrame f;
    f.closure = g->closure;
    f.native = nullptr;
    f.pc = p->code.data() + g->pc;
    f.base = base;
    f.target = -1;
    f.gen = g;
    f.trapBase = (int32_t)v->traps.size();
    // A yield or return of this frame must end the execute started below and bring the value back
    // here.
    f.boundary = true;
    v->frames.push_back(f);
    // The handlers need the index of the new frame, because unwinding matches a handler to its
    // frame by that index.
    SQInteger frameIdx = (SQInteger)v->frames.size() - 1;
    for (size_t i = 0; i < g->trapPcs.size(); i++)
        v->traps.push_back(Trap{frameIdx, p->code.data() + g->trapPcs[i], base + g->trapRegs[i]});
    // From here on the stack holds the live state. The next yield fills these lists again.
    g->trapPcs.clear();
    g->trapRegs.clear();
    g->regs.clear();
    // Set before execute, so a body that tries to resume its own generator gets an error.
    g->state = GEN_RUNNING;
    v->top = base + p->stacksize;
    vmEnterNative(v);
    bool ok = execute(v, v->raiseError, out);
    vmLeaveNative(v);
    v->top = base;
    return ok;
}

// ---------------------------------------------------------------------------------------------
// foreach

// Advances the iteration of R[a] (container), R[a+1] (iterator state); false at the end.
static int foreachStep(SQVM* v, SQInteger a, bool& err) {
    // R[a+2] and R[a+3] receive the key and the value. The function returns 0 both at the end and
    // on failure, so callers must test err first. Each case writes through v->stack and not
    // through a kept pointer, since generators and metamethods may move the stack.
    err = false;
    Value cont = v->stack[(size_t)a];
    Value it = v->stack[(size_t)a + 1];
    // A state that is not an integer starts the walk at 0. The _nexti path further down uses the
    // raw state instead.
    SQInteger idx = it._type == OT_INTEGER ? it._unVal.nInteger : 0;
    switch (cont._type) {
        case OT_ARRAY: {
            SQArray* arr = ARRAY(cont);
            // The size is read again at each step, so an array that shrinks in the loop body ends
            // the loop early and one that grows extends it.
            if (idx >= (SQInteger)arr->values.size()) return 0;
            v->stack[(size_t)a + 2] = vInt(idx);
            v->stack[(size_t)a + 3] = derefWeak(arr->values[(size_t)idx]);
            v->stack[(size_t)a + 1] = vInt(idx + 1);
            return 1;
        }
        case OT_TABLE: {
            SQTable* t = TABLE(cont);
            Value mm;
            // A _nexti found through the delegate takes over the iteration, so control leaves the
            // switch for the code after it.
            if (t->delegate && vmTableMeta(v->ss, t, MT_NEXTI, mm)) break;
            while (idx < (SQInteger)t->nodes.size() && t->nodes[(size_t)idx].key._type == OT_NULL) idx++;
            if (idx >= (SQInteger)t->nodes.size()) return 0;
            v->stack[(size_t)a + 2] = t->nodes[(size_t)idx].key;
            v->stack[(size_t)a + 3] = derefWeak(t->nodes[(size_t)idx].val);
            // The state is a node position and not a key. With nodes x, free, y, the second step
            // starts at 1, skips the free node, delivers y from 2 and stores 3.
            v->stack[(size_t)a + 1] = vInt(idx + 1);
            return 1;
        }
        case OT_STRING: {
            SQString* s = STR(cont);
            if (idx >= s->len) return 0;
            v->stack[(size_t)a + 2] = vInt(idx);
            // Bytes are delivered as 0 to 255: 0xe9 gives 233 and not a negative number.
            v->stack[(size_t)a + 3] = vInt((unsigned char)s->data[idx]);
            v->stack[(size_t)a + 1] = vInt(idx + 1);
            return 1;
        }
        case OT_CLASS:
        case OT_INSTANCE: {
            if (cont._type == OT_INSTANCE && INSTANCE(cont)->cls->meta[MT_NEXTI]._type != OT_NULL) break;
            SQClass* c = cont._type == OT_CLASS ? CLASS(cont) : INSTANCE(cont)->cls;
            SQTable* m = c->members;
            while (idx < (SQInteger)m->nodes.size() && m->nodes[(size_t)idx].key._type == OT_NULL) idx++;
            if (idx >= (SQInteger)m->nodes.size()) return 0;
            // A member entry packs two things: the low two bits tell the kind and the rest is an
            // index, so index 3 is stored as 12 plus the kind. Fields come from the instance when
            // there is one and otherwise from the class, methods from the class.
            SQInteger e = m->nodes[(size_t)idx].val._unVal.nInteger;
            Value val;
            if ((e & 3) == MEMBER_FIELD)
                val =
                    cont._type == OT_INSTANCE ? INSTANCE(cont)->fields[(size_t)(e >> 2)] : c->fields[(size_t)(e >> 2)];
            else
                val = c->methods[(size_t)(e >> 2)];
            v->stack[(size_t)a + 2] = m->nodes[(size_t)idx].key;
            v->stack[(size_t)a + 3] = derefWeak(val);
            v->stack[(size_t)a + 1] = vInt(idx + 1);
            return 1;
        }
        case OT_GENERATOR: {
            SQGenerator* g = GENERATOR(cont);
            if (g->state == GEN_DEAD) return 0;
            Value out;
            if (!vmResume(v, g, out)) {
                err = true;
                return 0;
            }
            // Dead right after a resume means the body returned instead of yielding. The returned
            // value is not delivered as an element.
            if (g->state == GEN_DEAD) return 0;
            v->stack[(size_t)a + 2] = vInt(idx);
            v->stack[(size_t)a + 3] = out;
            v->stack[(size_t)a + 1] = vInt(idx + 1);
            return 1;
        }
        default:
            err = true;
            vmError(v, "cannot iterate %s", typeNameOf(cont));
            return 0;
    }
    // iteration through the _nexti metamethod
    Value mm;
    // The metamethod gets the previous key, which is the raw iterator state, and answers with the
    // next key or null to end the loop.
    vmGetMeta(v, cont, MT_NEXTI, mm);
    Value next;
    if (!vmCallMeta(v, mm, cont, &it, 1, next)) {
        err = true;
        return 0;
    }
    if (next._type == OT_NULL) return 0;
    Value val;
    // The lookup may run script code, so the new key is kept on the stack where the collector can
    // see it.
    vmPush(v, next);
    bool ok = vmGet(v, cont, next, val);
    v->top--;
    if (!ok) {
        err = true;
        return 0;
    }
    // The key doubles as the state that the next step hands back to _nexti.
    v->stack[(size_t)a + 1] = next;
    v->stack[(size_t)a + 2] = next;
    v->stack[(size_t)a + 3] = val;
    return 1;
}

// ---------------------------------------------------------------------------------------------
// the interpreter

static inline bool intCompare(int kind, SQInteger p, SQInteger q) {
    switch (kind) {
        case CMP_EQ:
            return p == q;
        case CMP_NE:
            return p != q;
        case CMP_LT:
            return p < q;
        case CMP_LE:
            return p <= q;
        case CMP_GT:
            return p > q;
        // The remaining kind is CMP_GE.
        default:
            return p >= q;
    }
}

// Turns the three-way result of vmCompare into a truth value, r below 0 meaning the left side is
// smaller. Equality kinds do not belong here, as JCMP_TEST settles them with vmEqual.
static inline bool cmpResult(int kind, SQInteger r) {
    switch (kind) {
        case CMP_LT:
            return r < 0;
        case CMP_LE:
            return r <= 0;
        case CMP_GT:
            return r > 0;
        case CMP_GE:
            return r >= 0;
        default:
            return false;
    }
}

// Runs the top frame until its boundary frame returns or yields, an error leaves the run, or the
// thread suspends. Calls between plain script functions only push frames and stay in this loop.
// Natives, metamethods and generators enter C again, which is what the native depth limit counts.
// On false the error is in v->lasterror.
static bool execute(SQVM* v, bool raiseerror, Value& result, SQInteger entryFrame, bool startWithError) {
    SQSharedState* ss = v->ss;
    // Each way out of this function puts the outer run's setting back.
    bool savedRaise = v->raiseError;
    v->raiseError = raiseerror;
    // The lowest frame this run may unwind. vmWakeup passes 0 because it continues a whole thread,
    // while other callers have just pushed the frame they want to run.
    const SQInteger entry = entryFrame >= 0 ? entryFrame : (SQInteger)v->frames.size() - 1;
    SQClosure* cl;
    const Instr* pc;
    const Value* K;
    SQInteger base;
    Value* R;
    // Operations that may run other code deliver into tmp. Writing straight to a register would go
    // wrong if the stack moved during the call, so R is reloaded first.
    Value tmp;

// Caches the top frame in locals. That frame must be a script one, since a native frame has no
// closure.
#define LOADFRAME()                        \
    do {                                   \
        CallFrame& fr_ = v->frames.back(); \
        cl = fr_.closure;                  \
        pc = fr_.pc;                       \
        K = cl->proto->k.data();           \
        base = fr_.base;                   \
        R = v->stack.data() + base;        \
    } while (0)
// pc lives in a local, so it is written back before anything that may raise an error, run other
// code or inspect the frames.
#define SAVEPC() (v->frames.back().pc = pc)
#define RELOAD() (R = v->stack.data() + base)
// A negative operand names a constant by its complement: -1 is K[0] and -3 is K[2].
#define RK(x) ((x) >= 0 ? R[(x)] : K[~(x)])
#define FAIL() goto on_error
// Charged on calls and backward jumps, so straight code costs nothing but a loop or recursion
// cannot escape the budget. The mask works because the poll interval is a power of two. Without a
// step limit nothing is counted or polled.
#define STEP()                                                                                                \
    do {                                                                                                      \
        if (ss->stepLimit && (++ss->steps > ss->stepLimit || (ss->steps & (kInterruptPollSteps - 1)) == 0)) { \
            if (sqStepStops(v, ss->steps - 1)) FAIL();                                                        \
        }                                                                                                     \
    } while (0)
// Native calls and resumed generators move top. It must be back past the frame's registers before
// anything is pushed again.
#define RESETTOP() (v->top = base + cl->proto->stacksize)
// A function keeps the root table of the machine it was made in, whatever setroottable does later.
#define ROOT() (cl->root._type != OT_NULL ? cl->root : v->roottable)

    LOADFRAME();
    // Indexed by opcode, so the labels must stand in the order of the opcode enum. A new opcode
    // needs its label at the matching place.
    static const void* const kLabels[OP_COUNT] = {
        &&L_OP_LOAD,     &&L_OP_LOADINT,  &&L_OP_LOADNULL, &&L_OP_LOADBOOL, &&L_OP_MOVE,       &&L_OP_GETOUTER,
        &&L_OP_SETOUTER, &&L_OP_LOADROOT, &&L_OP_LOADBASE, &&L_OP_GET,      &&L_OP_SET,        &&L_OP_GETENV,
        &&L_OP_SETENV,   &&L_OP_NEWSLOT,  &&L_OP_DELETE,   &&L_OP_ADD,      &&L_OP_SUB,        &&L_OP_MUL,
        &&L_OP_DIV,      &&L_OP_MOD,      &&L_OP_BAND,     &&L_OP_BOR,      &&L_OP_BXOR,       &&L_OP_SHL,
        &&L_OP_SHR,      &&L_OP_USHR,     &&L_OP_EQ,       &&L_OP_NE,       &&L_OP_LT,         &&L_OP_LE,
        &&L_OP_GT,       &&L_OP_GE,       &&L_OP_CMP3,     &&L_OP_NEG,      &&L_OP_NOT,        &&L_OP_BNOT,
        &&L_OP_JCMP,     &&L_OP_JMP,      &&L_OP_JZ,       &&L_OP_JNZ,      &&L_OP_CALL,       &&L_OP_RETURN,
        &&L_OP_CLOSURE,  &&L_OP_NEWTABLE, &&L_OP_NEWARRAY, &&L_OP_APPEND,   &&L_OP_NEWCLASS,   &&L_OP_FOREACH,
        &&L_OP_PUSHTRAP, &&L_OP_POPTRAP,  &&L_OP_THROW,    &&L_OP_TYPEOF,   &&L_OP_INSTANCEOF, &&L_OP_IN,
        &&L_OP_CLONE,    &&L_OP_RESUME,   &&L_OP_YIELD,    &&L_OP_CLOSE,    &&L_OP_INCL,       &&L_OP_TAILCALL,
        &&L_OP_JLOOP};
    Instr ins;
// pc already points past the instruction when its handler runs, so jump offsets count from the
// next one.
#define DISPATCH()             \
    do {                       \
        ins = *pc++;           \
        goto* kLabels[ins.op]; \
    } while (0)
    // Used by vmWakeup to throw at the point where the thread was suspended, with lasterror
    // already set.
    if (startWithError) goto on_error;
dispatch:
    DISPATCH();
    {
    L_OP_LOAD:
        R[ins.a] = K[ins.b];
        DISPATCH();
    L_OP_LOADINT:
        R[ins.a] = vInt(ins.b);
        DISPATCH();
    L_OP_LOADNULL:
        for (int j = 0; j < ins.b; j++) R[ins.a + j] = vNull();
        DISPATCH();
    L_OP_LOADBOOL:
        R[ins.a] = vBool(ins.b != 0);
        DISPATCH();
    L_OP_MOVE:
        R[ins.a] = R[ins.b];
        DISPATCH();
    L_OP_GETOUTER:
        R[ins.a] = *cl->outers[(size_t)ins.b]->ptr;
        DISPATCH();
    L_OP_SETOUTER:
        *cl->outers[(size_t)ins.a]->ptr = RK(ins.b);
        DISPATCH();
    L_OP_LOADROOT:
        R[ins.a] = ROOT();
        DISPATCH();
    L_OP_LOADBASE:
        R[ins.a] = cl->base ? vObj(cl->base) : vNull();
        DISPATCH();
    L_OP_GET : {
        // Hits in plain tables, arrays and instances are served here. Misses and other types go to
        // vmGet, which deals with delegates, metamethods and errors.
        const Value& o = R[ins.b];
        const Value& key = RK(ins.c);
        if (o._type == OT_TABLE) {
            SQInteger n = TABLE(o)->find(key);
            if (n >= 0) {
                // A weak reference stored in a container reads as the object it points to.
                R[ins.a] = derefWeak(TABLE(o)->nodes[(size_t)n].val);
                DISPATCH();
            }
        } else if (o._type == OT_ARRAY && key._type == OT_INTEGER) {
            SQArray* arr = ARRAY(o);
            SQInteger i = key._unVal.nInteger;
            if (i >= 0 && i < (SQInteger)arr->values.size()) {
                R[ins.a] = derefWeak(arr->values[(size_t)i]);
                DISPATCH();
            }
        } else if (o._type == OT_INSTANCE) {
            SQInstance* in = INSTANCE(o);
            SQInteger n = in->cls->members->find(key);
            if (n >= 0) {
                SQInteger e = in->cls->members->nodes[(size_t)n].val._unVal.nInteger;
                R[ins.a] = derefWeak((e & 3) == MEMBER_FIELD ? in->fields[(size_t)(e >> 2)]
                                                             : in->cls->methods[(size_t)(e >> 2)]);
                DISPATCH();
            }
        }
        SAVEPC();
        // o and key refer to registers that may move, but vmGet takes them by value, so its copies
        // stay valid.
        if (!vmGet(v, o, key, tmp)) FAIL();
        RELOAD();
        R[ins.a] = tmp;
        DISPATCH();
    }
    L_OP_SET : {
        const Value& o = R[ins.a];
        // set succeeds only for a slot that exists. Otherwise vmSet decides, as the assignment may
        // belong to a delegate or a metamethod.
        if (o._type == OT_TABLE && TABLE(o)->set(RK(ins.b), RK(ins.c))) DISPATCH();
        if (o._type == OT_ARRAY && RK(ins.b)._type == OT_INTEGER) {
            SQArray* arr = ARRAY(o);
            SQInteger i = RK(ins.b)._unVal.nInteger;
            if (i >= 0 && i < (SQInteger)arr->values.size()) {
                arr->values[(size_t)i] = RK(ins.c);
                DISPATCH();
            }
        }
        SAVEPC();
        if (!vmSet(v, o, RK(ins.b), RK(ins.c), false)) FAIL();
        RELOAD();
        DISPATCH();
    }
    L_OP_GETENV : {
        const Value& key = K[ins.b];
        const Value& self = R[0];
        if (self._type == OT_TABLE) {
            SQInteger n = TABLE(self)->find(key);
            if (n >= 0) {
                R[ins.a] = derefWeak(TABLE(self)->nodes[(size_t)n].val);
                DISPATCH();
            }
        }
        SAVEPC();
        // this, the root table, then the default delegates of both: a global wins over a
        // delegate's function of the same name, and a class's own rawset is found in _newmember
        int r = vmGetEx(v, self, key, tmp, GET_NOTHROW | GET_NODEFAULT);
        // Only a plain miss goes on to the root table. An error from the first lookup skips it and
        // fails at once.
        if (r == 0) r = vmGetEx(v, ROOT(), key, tmp, GET_NOTHROW | GET_NODEFAULT);
        if (r < 0) FAIL();
        if (r == 0 && !vmDefaultDelegateGet(ss, self, key, tmp) && !vmDefaultDelegateGet(ss, ROOT(), key, tmp)) {
            vmMissingIndex(v, key);
            FAIL();
        }
        RELOAD();
        R[ins.a] = tmp;
        DISPATCH();
    }
    L_OP_SETENV : {
        // Key, value and this are copied because they are used after calls that may move the
        // stack.
        Value key = K[ins.a];
        Value val = RK(ins.b);
        Value self = R[0];
        if (self._type == OT_TABLE && TABLE(self)->set(key, val)) DISPATCH();
        Value root = ROOT();
        SAVEPC();
        Value mm;
        bool inSelf = vmExists(v, self, key);
        if (!inSelf && self._type == OT_TABLE)
            for (SQTable* d = TABLE(self)->delegate; d && !inSelf; d = d->delegate) inSelf = d->find(key) >= 0;
        // The order is a slot of this, a slot of its delegates, then the root table. _set of this
        // gets its turn only when the root table lacks the name too, so an existing global is
        // updated even if this has a _set.
        if (inSelf || (!vmExists(v, root, key) && vmGetMeta(v, self, MT_SET, mm))) {
            if (!vmSet(v, self, key, val, false)) FAIL();
        } else if (root._type == OT_TABLE && TABLE(root)->set(key, val)) {
        } else {
            // Plain assignment does not create a slot. An unknown name is an error.
            vmMissingIndex(v, key);
            FAIL();
        }
        RELOAD();
        DISPATCH();
    }
    L_OP_NEWSLOT : {
        const Value& o = R[ins.a];
        if (o._type == OT_TABLE && !ins.x && !TABLE(o)->delegate &&
            (!ss->memLimit || ss->bytes + 2 * sizeof(TNode) <= ss->memLimit)) {
            // a plain table and an integer or string key: nothing can intercept the new slot
            const Value& key = RK(ins.b);
            if (key._type == OT_INTEGER || key._type == OT_STRING) {
                // Only a slot that newSlot reports as added is charged to the memory count.
                if (TABLE(o)->newSlot(key, RK(ins.c))) sqAccount(ss, sizeof(TNode) + 8);
                DISPATCH();
            }
        }
        SAVEPC();
        // Bit 2 of x says that attributes sit in the register after the value, and bit 1 marks a
        // static member.
        Value attrs = (ins.x & 2) ? R[ins.c + 1] : vNull();
        if (!vmNewSlot(v, R[ins.a], RK(ins.b), RK(ins.c), attrs, (ins.x & 1) != 0, false)) FAIL();
        RELOAD();
        DISPATCH();
    }
    L_OP_DELETE : {
        SAVEPC();
        if (!vmDeleteSlot(v, R[ins.b], RK(ins.c), tmp, false)) FAIL();
        RELOAD();
        R[ins.a] = tmp;
        DISPATCH();
    }
    L_OP_ADD : {
        const Value& x = RK(ins.b);
        const Value& y = RK(ins.c);
        if (x._type == OT_INTEGER && y._type == OT_INTEGER) {
            // Signed overflow is undefined in C++, so the sum is formed unsigned and wraps: the
            // largest integer plus 1 gives the smallest.
            R[ins.a] = vInt(iwrap((uint64_t)x._unVal.nInteger + (uint64_t)y._unVal.nInteger));
            DISPATCH();
        }
        if (x._type == OT_FLOAT && y._type == OT_FLOAT) {
            R[ins.a] = vFloat(x._unVal.fFloat + y._unVal.fFloat);
            DISPATCH();
        }
        // Mixed integer and float operands, and all other types, take the shared slow path.
        goto arith;
    }
    L_OP_SUB : {
        const Value& x = RK(ins.b);
        const Value& y = RK(ins.c);
        if (x._type == OT_INTEGER && y._type == OT_INTEGER) {
            R[ins.a] = vInt(iwrap((uint64_t)x._unVal.nInteger - (uint64_t)y._unVal.nInteger));
            DISPATCH();
        }
        if (x._type == OT_FLOAT && y._type == OT_FLOAT) {
            R[ins.a] = vFloat(x._unVal.fFloat - y._unVal.fFloat);
            DISPATCH();
        }
        goto arith;
    }
    L_OP_MUL : {
        const Value& x = RK(ins.b);
        const Value& y = RK(ins.c);
        if (x._type == OT_INTEGER && y._type == OT_INTEGER) {
            // The low 64 bits of a product are the same for signed and unsigned operands, so this
            // too wraps correctly.
            R[ins.a] = vInt(iwrap((uint64_t)x._unVal.nInteger * (uint64_t)y._unVal.nInteger));
            DISPATCH();
        }
        if (x._type == OT_FLOAT && y._type == OT_FLOAT) {
            R[ins.a] = vFloat(x._unVal.fFloat * y._unVal.fFloat);
            DISPATCH();
        }
        goto arith;
    }
    L_OP_DIV:
    L_OP_MOD:
    L_OP_BAND:
    L_OP_BOR:
    L_OP_BXOR:
    L_OP_SHL:
    L_OP_SHR:
    L_OP_USHR:
    arith : {
        // ins still holds the current instruction, so additions, subtractions and multiplications
        // that jump here pass their own opcode to vmArith.
        SAVEPC();
        if (!vmArith(v, ins.op, RK(ins.b), RK(ins.c), tmp)) FAIL();
        RELOAD();
        R[ins.a] = tmp;
        DISPATCH();
    }
    L_OP_INCL : {
        Value& x = R[ins.a];
        if (x._type == OT_INTEGER) {
            // The step is sign-extended before it becomes unsigned, so -1 turns into 2^64 - 1 and
            // adding it subtracts one.
            x._unVal.nInteger = iwrap((uint64_t)x._unVal.nInteger + (uint64_t)(SQInteger)ins.b);
            DISPATCH();
        }
        if (x._type == OT_FLOAT) {
            x._unVal.fFloat += ins.b;
            DISPATCH();
        }
        SAVEPC();
        if (!vmArith(v, OP_ADD, x, vInt(ins.b), tmp)) FAIL();
        RELOAD();
        R[ins.a] = tmp;
        DISPATCH();
    }
    L_OP_EQ:
        R[ins.a] = vBool(vmEqual(RK(ins.b), RK(ins.c)));
        DISPATCH();
    L_OP_NE:
        R[ins.a] = vBool(!vmEqual(RK(ins.b), RK(ins.c)));
        DISPATCH();
    L_OP_LT:
    L_OP_LE:
    L_OP_GT:
    L_OP_GE:
    L_OP_CMP3 : {
        SQInteger r;
        SAVEPC();
        if (!vmCompare(v, RK(ins.b), RK(ins.c), r)) FAIL();
        RELOAD();
        // The three-way form stores r itself. The others find their kind by distance from OP_LT,
        // so LT, LE, GT and GE must follow each other in the same order in both enums.
        if (ins.op == OP_CMP3)
            R[ins.a] = vInt(r);
        else
            R[ins.a] = vBool(cmpResult(ins.op - OP_LT + CMP_LT, r));
        DISPATCH();
    }
    L_OP_NEG:
        SAVEPC();
        if (!vmNeg(v, R[ins.b], tmp)) FAIL();
        RELOAD();
        R[ins.a] = tmp;
        DISPATCH();
    L_OP_NOT:
        R[ins.a] = vBool(isFalse(R[ins.b]));
        DISPATCH();
    L_OP_BNOT:
        if (R[ins.b]._type != OT_INTEGER) {
            SAVEPC();
            vmError(v, "attempt to perform a bitwise op on a %s", typeNameOf(R[ins.b]));
            FAIL();
        }
        R[ins.a] = vInt(~R[ins.b]._unVal.nInteger);
        DISPATCH();
// cond = RK b <ins.x> RK c, integers inline
#define JCMP_TEST()                                                         \
    do {                                                                    \
        const Value& x = RK(ins.b);                                         \
        const Value& y = RK(ins.c);                                         \
        if (x._type == OT_INTEGER && y._type == OT_INTEGER) {               \
            cond = intCompare(ins.x, x._unVal.nInteger, y._unVal.nInteger); \
        } else if (ins.x == CMP_EQ) {                                       \
            cond = vmEqual(x, y);                                           \
        } else if (ins.x == CMP_NE) {                                       \
            cond = !vmEqual(x, y);                                          \
        } else {                                                            \
            SQInteger r;                                                    \
            SAVEPC();                                                       \
            if (!vmCompare(v, x, y, r)) FAIL();                             \
            RELOAD();                                                       \
            cond = cmpResult(ins.x, r);                                     \
        }                                                                   \
    } while (0)
    L_OP_JCMP : {
        bool cond;
        JCMP_TEST();
        // Jumps when the test fails, so the guarded code follows directly.
        if (!cond) pc += ins.a;
        DISPATCH();
    }
    L_OP_JLOOP : {
        bool cond;
        JCMP_TEST();
        // The opposite of JCMP: it jumps while the test holds, closing a loop at its bottom.
        if (cond) {
            pc += ins.a;
            STEP();
            // A loop that allocates without calling a script function would otherwise reach no
            // point where garbage is collected.
            if (ss->bytes > ss->gcThreshold) {
                SAVEPC();
                sqMaybeCollect(ss);
            }
        }
        DISPATCH();
    }
#undef JCMP_TEST
    L_OP_JMP:
        pc += ins.a;
        // Only backward jumps can repeat work, so only they pay a step and check for a collection.
        if (ins.a < 0) {
            STEP();
            if (ss->bytes > ss->gcThreshold) {
                SAVEPC();
                sqMaybeCollect(ss);
            }
        }
        DISPATCH();
    L_OP_JZ:
        if (isFalse(R[ins.a])) pc += ins.b;
        DISPATCH();
    L_OP_JNZ:
        if (!isFalse(R[ins.a])) pc += ins.b;
        DISPATCH();
    L_OP_TAILCALL : {
        Value fn = R[ins.a];
        // Reuses the current frame, so a chain of tail calls does not deepen the frame list. A
        // generator's frame is excluded because it is tied to the generator object. Anything but a
        // plain closure with an exact argument count goes through the normal call.
        if (fn._type == OT_CLOSURE && !v->frames.back().gen) {
            SQClosure* c = CLOSURE(fn);
            SQFuncProto* p = c->proto;
            if (!p->generator && ins.b == p->nparams && p->vargvReg < 0 && c->env._type == OT_NULL &&
                vmEnsureStack(v, base + p->stacksize + 8)) {
                SAVEPC();
                STEP();
                RELOAD();
                // Captured variables must leave the stack before their registers are overwritten,
                // or closures made here would see the callee's arguments instead.
                if (v->openOuters && v->openOuters->stackIdx >= base) vmCloseOuters(v, base);
                // the callee's this and arguments move down over the finishing frame
                for (int j = 0; j < ins.b; j++) R[j] = R[ins.a + 1 + j];
                // Only closure and pc change. target and boundary stay, so the callee's result
                // goes straight to whoever awaited this frame.
                CallFrame& fr = v->frames.back();
                while ((int32_t)v->traps.size() > fr.trapBase) v->traps.pop_back();
                fr.closure = c;
                fr.pc = p->code.data();
                // cl is still the finished function here. With an old size of 12, a new one of 8
                // and two arguments moved down, the first loop clears registers 2 to 7 and the
                // second 8 to 11.
                SQInteger oldEnd = base + cl->proto->stacksize;
                for (Value *q = R + ins.b, *e = R + p->stacksize; q < e; q++) *q = vNull();
                for (SQInteger q = base + p->stacksize; q < oldEnd; q++) v->stack[(size_t)q] = vNull();
                LOADFRAME();
                RESETTOP();
                if (ss->bytes > ss->gcThreshold) sqMaybeCollect(ss);
                DISPATCH();
            }
        }
        goto L_OP_CALL;
    }
    L_OP_CALL : {
        Value fn = R[ins.a];
        // this and the arguments lie right after the callee's register, so the new frame starts on
        // top of them and nothing is copied.
        SQInteger argBase = base + ins.a + 1;
        // Kept as an absolute index because base changes with the frame. -1 drops the result.
        SQInteger target = ins.c >= 0 ? base + ins.c : -1;
        SAVEPC();
        STEP();
        if (fn._type == OT_CLOSURE && !CLOSURE(fn)->proto->generator) {
            // Collecting before the new frame exists is fine for the callee, which its register
            // still holds.
            if (ss->bytes > ss->gcThreshold) sqMaybeCollect(ss);
            SQClosure* c = CLOSURE(fn);
            SQFuncProto* p = c->proto;
            // fast path: exact argument count, no varargs, no bound environment, room on the stack
            if (ins.b == p->nparams && p->vargvReg < 0 && c->env._type == OT_NULL && v->frames.size() < SQ_MAX_FRAMES &&
                argBase + p->stacksize + 8 <= (SQInteger)v->stack.size()) {
                Value* NR = v->stack.data() + argBase;
                // The arguments are in place already, so just the registers after them need
                // clearing.
                for (Value *q = NR + ins.b, *e = NR + p->stacksize; q < e; q++) *q = vNull();
                v->frames.emplace_back();
                CallFrame& nf = v->frames.back();
                nf.closure = c;
                nf.native = nullptr;
                nf.pc = p->code.data();
                nf.base = argBase;
                nf.target = target;
                nf.gen = nullptr;
                nf.trapBase = (int32_t)v->traps.size();
                nf.boundary = false;
                v->top = argBase + p->stacksize;
                cl = c;
                pc = nf.pc;
                K = p->k.data();
                base = argBase;
                R = NR;
                DISPATCH();
            }
            // The general path handles defaults, varargs, bound environments and a growing stack,
            // which is why the frame is loaded again afterwards.
            if (!setupFrame(v, c, argBase, ins.b, target, false)) FAIL();
            LOADFRAME();
            DISPATCH();
        }
        // Nested calls stack their values from top upward, so it must lie just past the arguments.
        v->top = argBase + ins.b;
        bool ok = vmCall(v, fn, argBase, ins.b, tmp, raiseerror);
        RELOAD();
        RESETTOP();
        // the callee and its arguments are dead now: leaving them in the registers would keep
        // them alive (and weak references to them set) until the registers are reused
        for (Value *q = R + ins.a, *e = R + ins.a + 1 + ins.b; q < e; q++) *q = vNull();
        if (!ok) FAIL();
        // The result and frames are handed over as if the call had returned, so v->suspended is
        // what tells a suspension from a normal end. The saved pc already points past the call.
        if (v->suspended) {
            // suspend() ran in this thread: leave the frames as they are for wakeup()
            v->suspendTarget = target;
            result = v->suspendValue;
            v->raiseError = savedRaise;
            return true;
        }
        if (target >= 0) v->stack[(size_t)target] = tmp;
        DISPATCH();
    }
    L_OP_RETURN : {
        // Copied out first, since the registers are wiped below.
        Value ret = ins.a >= 0 ? R[ins.a] : vNull();
        if (v->openOuters && v->openOuters->stackIdx >= base) vmCloseOuters(v, base);
        CallFrame& fr = v->frames.back();
        // A return ends the generator for good. foreachStep relies on this state to stop.
        if (fr.gen) {
            fr.gen->state = GEN_DEAD;
            fr.gen->regs.clear();
        }
        while ((int32_t)v->traps.size() > fr.trapBase) v->traps.pop_back();
        // The frame's fields are read before pop_back ends the life of fr. For a frame pushed by
        // the call opcode, the wipe also covers the slot below base, which held the callee. Below
        // a boundary frame that slot belongs to someone else.
        bool wasBoundary = fr.boundary;
        SQInteger target = fr.target;
        // drop the callee's registers so the collector does not see stale values there
        for (Value *p = wasBoundary ? R : R - 1, *e = R + cl->proto->stacksize; p < e; p++) *p = vNull();
        v->frames.pop_back();
        if (wasBoundary) {
            result = ret;
            v->raiseError = savedRaise;
            return true;
        }
        LOADFRAME();
        // Stored after the wipe, because the target may be the very register that held the callee.
        if (target >= 0) v->stack[(size_t)target] = ret;
        RESETTOP();
        DISPATCH();
    }
    L_OP_CLOSURE : {
        SQFuncProto* p = cl->proto->protos[(size_t)ins.b];
        SQClosure* c = sqNewClosure(ss, p);
        c->outers.reserve(p->outers.size());
        // A variable of the running function is captured through an outer on its register. One
        // from further out is already an outer of this closure and is shared, so both see the same
        // variable.
        for (const OuterDesc& d : p->outers) {
            if (d.fromLocal)
                c->outers.push_back(vmFindOuter(v, base + d.idx));
            else
                c->outers.push_back(cl->outers[(size_t)d.idx]);
        }
        // Defaults are values computed when the closure is made, lying in consecutive registers
        // from c. setupFrame counts on there being ndefaults of them.
        for (int j = 0; j < p->ndefaults; j++) c->defaults.push_back(R[ins.c + j]);
        c->base = cl->base;
        c->root = v->roottable;
        R[ins.a] = vObj(c);
        DISPATCH();
    }
    L_OP_NEWTABLE:
        R[ins.a] = vObj(sqNewTable(ss, ins.b));
        // The capacity asked for is charged in advance.
        sqAccount(ss, ins.b * (ptrdiff_t)sizeof(TNode));
        DISPATCH();
    L_OP_NEWARRAY : {
        SQArray* a = sqNewArray(ss, 0);
        a->values.reserve((size_t)ins.b);
        sqAccount(ss, ins.b * (ptrdiff_t)sizeof(Value));
        R[ins.a] = vObj(a);
        DISPATCH();
    }
    L_OP_APPEND:
        ARRAY(R[ins.a])->values.push_back(RK(ins.b));
        DISPATCH();
    L_OP_NEWCLASS : {
        SQClass* baseClass = nullptr;
        SAVEPC();
        if (ins.b >= 0) {
            if (R[ins.b]._type != OT_CLASS) {
                vmError(v, "trying to inherit from a %s", typeNameOf(R[ins.b]));
                FAIL();
            }
            baseClass = CLASS(R[ins.b]);
        }
        SQClass* c = sqNewClass(v, baseClass);
        if (ins.c >= 0) c->attrs = R[ins.c];
        // Stored before _inherited runs, so the new class is reachable during that call.
        R[ins.a] = vObj(c);
        if (baseClass && baseClass->meta[MT_INHERITED]._type != OT_NULL) {
            // this is the new class, the argument its attributes
            Value attrs = c->attrs;
            if (!vmCallMeta(v, baseClass->meta[MT_INHERITED], vObj(c), &attrs, 1, tmp)) FAIL();
            RELOAD();
        }
        DISPATCH();
    }
    L_OP_FOREACH : {
        SAVEPC();
        bool err;
        int r = foreachStep(v, base + ins.a, err);
        // The step may have run a generator or a metamethod, which can move the stack.
        RELOAD();
        if (err) FAIL();
        if (!r) pc += ins.b;
        DISPATCH();
    }
    L_OP_PUSHTRAP:
        // The handler is recorded with its frame index, so unwinding can tell it from handlers of
        // callers, and with an absolute register for the error value.
        v->traps.push_back(Trap{(SQInteger)v->frames.size() - 1, pc + ins.b, base + ins.a});
        DISPATCH();
    L_OP_POPTRAP:
        // One instruction can leave several try blocks at once.
        for (int j = 0; j < ins.a && !v->traps.empty(); j++) v->traps.pop_back();
        DISPATCH();
    L_OP_THROW:
        SAVEPC();
        vmThrow(v, R[ins.a]);
        FAIL();
    L_OP_TYPEOF:
        SAVEPC();
        if (!vmTypeOf(v, R[ins.b], tmp)) FAIL();
        RELOAD();
        R[ins.a] = tmp;
        DISPATCH();
    L_OP_INSTANCEOF : {
        const Value& c = RK(ins.c);
        if (c._type != OT_CLASS) {
            SAVEPC();
            vmError(v, "cannot apply instanceof between a %s and a %s", typeNameOf(RK(ins.b)), typeNameOf(c));
            FAIL();
        }
        R[ins.a] = vBool(vmInstanceOf(RK(ins.b), c));
        DISPATCH();
    }
    L_OP_IN:
        // Operands are swapped on purpose: b is the key and c the container searched.
        R[ins.a] = vBool(vmExists(v, RK(ins.c), RK(ins.b)));
        DISPATCH();
    L_OP_CLONE:
        SAVEPC();
        if (!vmClone(v, R[ins.b], tmp)) FAIL();
        RELOAD();
        R[ins.a] = tmp;
        DISPATCH();
    L_OP_RESUME:
        SAVEPC();
        if (R[ins.b]._type != OT_GENERATOR) {
            vmError(v, "trying to resume a '%s',only generators can be resumed", typeNameOf(R[ins.b]));
            FAIL();
        }
        if (!vmResume(v, GENERATOR(R[ins.b]), tmp)) {
            RELOAD();
            RESETTOP();
            FAIL();
        }
        // The generator ran at the top of this stack, so it may have been moved and top has to be
        // set again.
        RELOAD();
        RESETTOP();
        R[ins.a] = tmp;
        DISPATCH();
    L_OP_YIELD : {
        CallFrame& fr = v->frames.back();
        SQGenerator* g = fr.gen;
        if (!g) {
            SAVEPC();
            vmError(v, "cannot yield outside a generator");
            FAIL();
        }
        Value ret = ins.a >= 0 ? R[ins.a] : vNull();
        // The registers are about to leave the stack, so closures must not keep pointing at their
        // slots.
        if (v->openOuters && v->openOuters->stackIdx >= base) vmCloseOuters(v, base);
        g->regs.assign(R, R + cl->proto->stacksize);
        g->pc = (int32_t)(pc - cl->proto->code.data());
        g->trapPcs.clear();
        g->trapRegs.clear();
        // Handlers are saved relative to the code and to base. A register at 57 with base 50 is
        // saved as 7, and a resume at base 80 puts it at 87.
        for (size_t t = (size_t)fr.trapBase; t < v->traps.size(); t++) {
            g->trapPcs.push_back((int32_t)(v->traps[t].pc - cl->proto->code.data()));
            g->trapRegs.push_back((int32_t)(v->traps[t].reg - base));
        }
        while ((int32_t)v->traps.size() > fr.trapBase) v->traps.pop_back();
        g->state = GEN_SUSPENDED;
        bool wasBoundary = fr.boundary;
        v->frames.pop_back();
        if (wasBoundary) {
            result = ret;
            v->raiseError = savedRaise;
            return true;
        }
        LOADFRAME();
        RESETTOP();
        DISPATCH();
    }
    L_OP_CLOSE:
        // Detaches captured variables from register a upward when their scope ends, so the next
        // pass of a loop does not share them with closures already made.
        vmCloseOuters(v, base + ins.a);
        DISPATCH();
    }

on_error:
    v->frames.back().pc = pc;
    // The handler runs before any frame is dropped, so it can still see the whole call chain. It
    // is skipped while a try handler is waiting, and errorReported keeps outer runs from reporting
    // the same error twice.
    if (raiseerror && !v->errorReported && v->traps.empty()) {
        v->errorReported = true;
        vmCallErrorHandler(v, v->lasterror);
    }
    for (;;) {
        SQInteger cur = (SQInteger)v->frames.size() - 1;
        // Only a handler of the current frame may take the error. One of a caller has to wait
        // until the frames above it are gone.
        if (!v->traps.empty() && v->traps.back().frame == cur) {
            Trap t = v->traps.back();
            // Removed before the catch code runs, so an error thrown there goes to the next
            // handler out.
            v->traps.pop_back();
            LOADFRAME();
            pc = t.pc;
            v->stack[(size_t)t.reg] = v->lasterror;
            // The error counts as handled, so a later one is reported afresh.
            v->errorReported = false;
            RESETTOP();
            goto dispatch;
        }
        CallFrame& fr = v->frames.back();
        // Done before the frame goes, as closures that outlive the call still need these
        // variables.
        if (v->openOuters && v->openOuters->stackIdx >= fr.base) vmCloseOuters(v, fr.base);
        if (fr.gen) {
            fr.gen->state = GEN_DEAD;
            fr.gen->regs.clear();
        }
        while ((int32_t)v->traps.size() > fr.trapBase) v->traps.pop_back();
        bool wasBoundary = fr.boundary;
        v->frames.pop_back();
        // Stops at this run's own limit. The caller gets false and, if it is an outer execute,
        // goes on unwinding its own frames in the same way.
        if (wasBoundary || cur <= entry) {
            v->raiseError = savedRaise;
            return false;
        }
    }
#undef LOADFRAME
#undef SAVEPC
#undef RELOAD
#undef RK
#undef FAIL
#undef STEP
#undef RESETTOP
#undef ROOT
#undef DISPATCH
}

bool vmWakeup(SQVM* t, Value val, Value& result, bool raiseerror, bool throwIt) {
    if (!t->suspended || t->frames.empty()) return vmError(t, "thread is not suspended");
    t->suspended = false;
    // The value becomes the result of the call that suspended the thread. When throwing there is
    // no result, so the register is left alone.
    if (t->suspendTarget >= 0 && !throwIt) t->stack[(size_t)t->suspendTarget] = val;
    t->suspendTarget = -1;
    if (throwIt) vmThrow(t, val);
    vmEnterNative(t);
    // Entry 0 makes the whole saved frame stack part of this run, so an error can unwind down to
    // the thread's first frame.
    bool ok = execute(t, raiseerror, result, 0, throwIt);
    vmLeaveNative(t);
    return ok;
}
