// The C interface: a stack of values per machine, indices counted from the bottom of the running
// native's frame (1 = this) or, negative, from the top.
#include "sqstate.h"

#include <cstdio>
#include <cstring>

namespace {

Value* at(HSQUIRRELVM v, SQInteger idx) {
    SQInteger i = idx >= 0 ? v->stackbase + idx - 1 : v->top + idx;
    if (idx == 0 || i < v->stackbase || i >= v->top) return nullptr;
    return &v->stack[(size_t)i];
}

Value valueAt(HSQUIRRELVM v, SQInteger idx) {
    Value* p = at(v, idx);
    return p ? *p : vNull();
}

SQRESULT fail(HSQUIRRELVM v, const char* msg) {
    vmError(v, "%s", msg);
    return SQ_ERROR;
}

const char* const kMetaNames[MT_COUNT] = {"_add",    "_sub",    "_mul",   "_div",      "_modulo",    "_unm",
                                          "_typeof", "_get",    "_set",   "_newslot",  "_delslot",   "_cmp",
                                          "_call",   "_cloned", "_nexti", "_tostring", "_inherited", "_newmember"};

SQInteger typeBit(char c) {
    switch (c) {
        case 'o':
            return _RT_NULL;
        case 'i':
            return _RT_INTEGER;
        case 'f':
            return _RT_FLOAT;
        case 'n':
            return _RT_INTEGER | _RT_FLOAT;
        case 's':
            return _RT_STRING;
        case 't':
            return _RT_TABLE;
        case 'a':
            return _RT_ARRAY;
        case 'u':
            return _RT_USERDATA;
        case 'c':
            return _RT_CLOSURE | _RT_NATIVECLOSURE;
        case 'g':
            return _RT_GENERATOR;
        case 'p':
            return _RT_USERPOINTER;
        case 'v':
            return _RT_THREAD;
        case 'x':
            return _RT_INSTANCE;
        case 'y':
            return _RT_CLASS;
        case 'b':
            return _RT_BOOL;
        case 'r':
            return _RT_WEAKREF;
        case '.':
            return -1;
        default:
            return 0;
    }
}

}  // namespace

// ---- machine ----
HSQUIRRELVM sq_open(SQInteger initialstacksize) {
    SQSharedState* ss = new SQSharedState();
    ss->collecting = true;  // nothing is reachable yet
    SQVM* v = sqNewThread(ss, initialstacksize < 1024 ? 1024 : initialstacksize);
    ss->mainVM = v;
    for (int i = 0; i < MT_COUNT; i++) ss->mmNames[i] = sqNewString(ss, kMetaNames[i], -1);
    ss->strConstructor = sqNewString(ss, "constructor", -1);
    ss->strThis = sqNewString(ss, "this", -1);
    ss->strVargv = sqNewString(ss, "vargv", -1);
    v->roottable = vObj(sqNewTable(ss, 0));
    ss->constTable = vObj(sqNewTable(ss, 0));
    ss->registry = vObj(sqNewTable(ss, 0));
    sqInitDelegates(ss, v);
    sqRegisterBaseLib(v);
    ss->collecting = false;
    ss->gcThreshold = ss->bytes + kGcMinStep;
    return v;
}

HSQUIRRELVM sq_newthread(HSQUIRRELVM friendvm, SQInteger initialstacksize) {
    SQSharedState* ss = friendvm->ss;
    SQVM* t = sqNewThread(ss, initialstacksize);
    t->foreignptr = friendvm->foreignptr;
    t->roottable = friendvm->roottable;
    t->errorHandler = friendvm->errorHandler;
    vmPush(friendvm, vObj(t));
    return t;
}

void sq_close(HSQUIRRELVM v) {
    if (!v) return;
    SQSharedState* ss = v->ss;
    if (v != ss->mainVM) return;  // threads belong to their machine and are collected with it
    sqDestroyState(ss);
}

void sq_setforeignptr(HSQUIRRELVM v, SQUserPointer p) { v->foreignptr = p; }
SQUserPointer sq_getforeignptr(HSQUIRRELVM v) { return v->foreignptr; }
void sq_setprintfunc(HSQUIRRELVM v, SQPRINTFUNCTION printfunc, SQPRINTFUNCTION errfunc) {
    v->ss->printFn = printfunc;
    v->ss->errorFn = errfunc;
}
SQPRINTFUNCTION sq_getprintfunc(HSQUIRRELVM v) { return v->ss->printFn; }
SQPRINTFUNCTION sq_geterrorfunc(HSQUIRRELVM v) { return v->ss->errorFn; }
SQInteger sq_getversion(void) { return SQUIRREL_VERSION_NUMBER; }
SQInteger sq_getvmstate(HSQUIRRELVM v) {
    if (v->suspended) return SQ_VMSTATE_SUSPENDED;
    return v->frames.empty() ? SQ_VMSTATE_IDLE : SQ_VMSTATE_RUNNING;
}

void sq_setexecutionlimits(HSQUIRRELVM v, SQInteger maxsteps, SQInteger maxbytes) {
    v->ss->stepLimit = maxsteps > 0 ? maxsteps : 0;
    v->ss->steps = 0;
    v->ss->interrupted = false;
    v->ss->memLimit = maxbytes > 0 ? (size_t)maxbytes : 0;
    if (v->ss->memLimit && v->ss->gcThreshold > v->ss->memLimit / 2) v->ss->gcThreshold = v->ss->memLimit / 2;
}

void sq_setinterruptpoll(HSQUIRRELVM v, SQINTERRUPTPOLL poll) { v->ss->interruptPoll = poll; }

// ---- compiler ----
SQRESULT sq_compilebuffer(HSQUIRRELVM v, const SQChar* s, SQInteger size, const SQChar* sourcename, SQBool raiseerror) {
    if (!s) return fail(v, "null buffer");
    if (size < 0) size = (SQInteger)strlen(s);
    SQClosure* c = sqCompile(v, s, size, sourcename, raiseerror != 0);
    if (!c) return SQ_ERROR;
    vmPush(v, vObj(c));
    return SQ_OK;
}
void sq_enabledebuginfo(HSQUIRRELVM v, SQBool enable) { v->ss->debugInfo = enable != 0; }
void sq_notifyallexceptions(HSQUIRRELVM v, SQBool enable) { v->ss->notifyAll = enable != 0; }
void sq_setcompilererrorhandler(HSQUIRRELVM v, SQCOMPILERERROR f) { v->ss->compilerErrorHandler = f; }

// ---- stack ----
void sq_push(HSQUIRRELVM v, SQInteger idx) { vmPush(v, valueAt(v, idx)); }
void sq_pop(HSQUIRRELVM v, SQInteger n) {
    if (n < 0) return;
    if (v->top - n < v->stackbase)
        v->top = v->stackbase;
    else
        v->top -= n;
}
void sq_poptop(HSQUIRRELVM v) { sq_pop(v, 1); }
void sq_remove(HSQUIRRELVM v, SQInteger idx) {
    Value* p = at(v, idx);
    if (!p) return;
    size_t i = (size_t)(p - v->stack.data());
    for (; i + 1 < (size_t)v->top; i++) v->stack[i] = v->stack[i + 1];
    v->top--;
}
SQInteger sq_gettop(HSQUIRRELVM v) { return v->top - v->stackbase; }
void sq_settop(HSQUIRRELVM v, SQInteger newtop) {
    if (newtop < 0) newtop = 0;
    SQInteger t = v->stackbase + newtop;
    if (t > v->top) {
        if (!vmEnsureStack(v, t)) return;
        for (SQInteger i = v->top; i < t; i++) v->stack[(size_t)i] = vNull();
    }
    v->top = t;
}
SQRESULT sq_reservestack(HSQUIRRELVM v, SQInteger nsize) {
    return vmEnsureStack(v, v->top + nsize) ? SQ_OK : fail(v, "stack overflow");
}
SQInteger sq_cmp(HSQUIRRELVM v) {
    SQInteger r = 0;
    vmCompare(v, valueAt(v, -2), valueAt(v, -1), r);
    return r;
}

// ---- pushing ----
void sq_newtable(HSQUIRRELVM v) { vmPush(v, vObj(sqNewTable(v->ss, 0))); }
void sq_newtableex(HSQUIRRELVM v, SQInteger cap) { vmPush(v, vObj(sqNewTable(v->ss, cap))); }
void sq_newarray(HSQUIRRELVM v, SQInteger size) { vmPush(v, vObj(sqNewArray(v->ss, size < 0 ? 0 : size))); }
void sq_newclosure(HSQUIRRELVM v, SQFUNCTION func, SQUnsignedInteger nfreevars) {
    SQNativeClosure* nc = sqNewNativeClosure(v->ss, func);
    SQInteger n = (SQInteger)nfreevars;
    if (n > v->top - v->stackbase) n = v->top - v->stackbase;
    for (SQInteger i = 0; i < n; i++) nc->outers.push_back(v->stack[(size_t)(v->top - n + i)]);
    v->top -= n;
    vmPush(v, vObj(nc));
}
SQRESULT sq_setparamscheck(HSQUIRRELVM v, SQInteger nparamscheck, const SQChar* typemask) {
    Value o = valueAt(v, -1);
    if (o._type != OT_NATIVECLOSURE) return fail(v, "native closure expected");
    SQNativeClosure* nc = NATIVE(o);
    nc->nparamscheck = nparamscheck;
    nc->typecheck.clear();
    if (typemask) {
        const char* p = typemask;
        while (*p) {
            if (*p == ' ') {
                p++;
                continue;
            }
            SQInteger mask = typeBit(*p);
            if (mask == 0) return fail(v, "invalid typemask");
            p++;
            while (*p == '|') {
                p++;
                if (!*p) return fail(v, "invalid typemask");
                SQInteger b = typeBit(*p);
                if (b == 0) return fail(v, "invalid typemask");
                mask = (mask == -1 || b == -1) ? -1 : (mask | b);
                p++;
            }
            nc->typecheck.push_back(mask);
        }
        if (nparamscheck == SQ_MATCHTYPEMASKSTRING) nc->nparamscheck = (SQInteger)nc->typecheck.size();
    } else if (nparamscheck == SQ_MATCHTYPEMASKSTRING) {
        nc->nparamscheck = 0;
    }
    return SQ_OK;
}
SQRESULT sq_bindenv(HSQUIRRELVM v, SQInteger idx) {
    Value o = valueAt(v, idx);
    Value env = valueAt(v, -1);
    if (env._type != OT_TABLE && env._type != OT_INSTANCE && env._type != OT_CLASS)
        return fail(v, "invalid environment");
    if (o._type == OT_CLOSURE) {
        SQClosure* src = CLOSURE(o);
        SQClosure* c = sqNewClosure(v->ss, src->proto);
        c->outers = src->outers;
        c->defaults = src->defaults;
        c->base = src->base;
        c->root = src->root;
        c->env = env;
        sq_pop(v, 1);
        vmPush(v, vObj(c));
        return SQ_OK;
    }
    if (o._type == OT_NATIVECLOSURE) {
        SQNativeClosure* src = NATIVE(o);
        SQNativeClosure* c = sqNewNativeClosure(v->ss, src->f);
        c->outers = src->outers;
        c->name = src->name;
        c->nparamscheck = src->nparamscheck;
        c->typecheck = src->typecheck;
        c->env = env;
        sq_pop(v, 1);
        vmPush(v, vObj(c));
        return SQ_OK;
    }
    return fail(v, "the target is not a closure");
}
SQRESULT sq_setnativeclosurename(HSQUIRRELVM v, SQInteger idx, const SQChar* name) {
    Value o = valueAt(v, idx);
    if (o._type != OT_NATIVECLOSURE) return fail(v, "the object is not a nativeclosure");
    NATIVE(o)->name = sqNewString(v->ss, name ? name : "", -1);
    return SQ_OK;
}
void sq_pushstring(HSQUIRRELVM v, const SQChar* s, SQInteger len) {
    if (!s) {
        vmPush(v, vNull());
        return;
    }
    vmPush(v, vObj(sqNewString(v->ss, s, len < 0 ? (SQInteger)strlen(s) : len)));
}
void sq_pushfloat(HSQUIRRELVM v, SQFloat f) { vmPush(v, vFloat(f)); }
void sq_pushinteger(HSQUIRRELVM v, SQInteger n) { vmPush(v, vInt(n)); }
void sq_pushbool(HSQUIRRELVM v, SQBool b) { vmPush(v, vBool(b != 0)); }
void sq_pushuserpointer(HSQUIRRELVM v, SQUserPointer p) { vmPush(v, vPtr(p)); }
void sq_pushnull(HSQUIRRELVM v) { vmPush(v, vNull()); }

// ---- reading ----
SQObjectType sq_gettype(HSQUIRRELVM v, SQInteger idx) { return valueAt(v, idx)._type; }
SQRESULT sq_typeof(HSQUIRRELVM v, SQInteger idx) {
    Value out;
    if (!vmTypeOf(v, valueAt(v, idx), out)) return SQ_ERROR;
    vmPush(v, out);
    return SQ_OK;
}
SQInteger sq_getsize(HSQUIRRELVM v, SQInteger idx) {
    Value o = valueAt(v, idx);
    switch (o._type) {
        case OT_STRING:
            return STR(o)->len;
        case OT_TABLE:
            return TABLE(o)->count;
        case OT_ARRAY:
            return (SQInteger)ARRAY(o)->values.size();
        case OT_CLASS:
            return CLASS(o)->members->count;
        case OT_INSTANCE:
            return (SQInteger)INSTANCE(o)->fields.size();
        default:
            return fail(v, "type not supported");
    }
}
SQHash sq_gethash(HSQUIRRELVM v, SQInteger idx) { return hashValue(valueAt(v, idx)); }
SQRESULT sq_tostring(HSQUIRRELVM v, SQInteger idx) {
    Value out;
    if (!vmToString(v, valueAt(v, idx), out)) return SQ_ERROR;
    vmPush(v, out);
    return SQ_OK;
}
void sq_tobool(HSQUIRRELVM v, SQInteger idx, SQBool* b) { *b = isFalse(valueAt(v, idx)) ? SQFalse : SQTrue; }
SQRESULT sq_getstring(HSQUIRRELVM v, SQInteger idx, const SQChar** c) {
    Value o = valueAt(v, idx);
    if (o._type != OT_STRING) return SQ_ERROR;
    *c = STR(o)->data;
    return SQ_OK;
}
SQRESULT sq_getinteger(HSQUIRRELVM v, SQInteger idx, SQInteger* i) {
    Value o = valueAt(v, idx);
    switch (o._type) {
        case OT_INTEGER:
            *i = o._unVal.nInteger;
            return SQ_OK;
        case OT_FLOAT:
            *i = floatToInt(o._unVal.fFloat);
            return SQ_OK;
        case OT_BOOL:
            *i = o._unVal.nInteger ? 1 : 0;
            return SQ_OK;
        default:
            return SQ_ERROR;
    }
}
SQRESULT sq_getfloat(HSQUIRRELVM v, SQInteger idx, SQFloat* f) {
    Value o = valueAt(v, idx);
    if (!isNumber(o)) return SQ_ERROR;
    *f = numToFloat(o);
    return SQ_OK;
}
SQRESULT sq_getbool(HSQUIRRELVM v, SQInteger idx, SQBool* b) {
    Value o = valueAt(v, idx);
    if (o._type != OT_BOOL) return SQ_ERROR;
    *b = o._unVal.nInteger ? SQTrue : SQFalse;
    return SQ_OK;
}
SQRESULT sq_getuserpointer(HSQUIRRELVM v, SQInteger idx, SQUserPointer* p) {
    Value o = valueAt(v, idx);
    if (o._type != OT_USERPOINTER) return SQ_ERROR;
    *p = o._unVal.pUserPointer;
    return SQ_OK;
}
SQRESULT sq_getclosureinfo(HSQUIRRELVM v, SQInteger idx, SQUnsignedInteger* nparams, SQUnsignedInteger* nfreevars) {
    Value o = valueAt(v, idx);
    if (o._type == OT_CLOSURE) {
        *nparams = (SQUnsignedInteger)CLOSURE(o)->proto->nparams;
        *nfreevars = CLOSURE(o)->outers.size();
        return SQ_OK;
    }
    if (o._type == OT_NATIVECLOSURE) {
        *nparams = (SQUnsignedInteger)NATIVE(o)->nparamscheck;
        *nfreevars = NATIVE(o)->outers.size();
        return SQ_OK;
    }
    return fail(v, "the object is not a closure");
}
SQRESULT sq_getclosurename(HSQUIRRELVM v, SQInteger idx) {
    Value o = valueAt(v, idx);
    SQString* n = o._type == OT_CLOSURE         ? CLOSURE(o)->proto->name
                  : o._type == OT_NATIVECLOSURE ? NATIVE(o)->name
                                                : nullptr;
    if (o._type != OT_CLOSURE && o._type != OT_NATIVECLOSURE) return fail(v, "the target is not a closure");
    vmPush(v, vObjOrNull(n));
    return SQ_OK;
}
SQChar* sq_getscratchpad(HSQUIRRELVM v, SQInteger minsize) {
    std::vector<char>& s = v->ss->scratch;
    size_t want = minsize < 0 ? 0 : (size_t)minsize;
    if (s.size() < want + 1) s.resize(want + 1);
    return s.data();
}
SQRESULT sq_newclass(HSQUIRRELVM v, SQBool hasbase) {
    SQClass* base = nullptr;
    if (hasbase) {
        Value b = valueAt(v, -1);
        if (b._type != OT_CLASS) return fail(v, "invalid base type");
        base = CLASS(b);
    }
    SQClass* c = sqNewClass(v, base);
    if (hasbase) sq_pop(v, 1);
    vmPush(v, vObj(c));
    return SQ_OK;
}
SQRESULT sq_createinstance(HSQUIRRELVM v, SQInteger idx) {
    Value c = valueAt(v, idx);
    if (c._type != OT_CLASS) return fail(v, "the target is not a class");
    vmPush(v, vObj(sqNewInstance(v->ss, CLASS(c))));
    return SQ_OK;
}
SQRESULT sq_getclass(HSQUIRRELVM v, SQInteger idx) {
    Value o = valueAt(v, idx);
    if (o._type != OT_INSTANCE) return fail(v, "the object is not a class instance");
    vmPush(v, vObj(INSTANCE(o)->cls));
    return SQ_OK;
}
SQRESULT sq_setinstanceup(HSQUIRRELVM v, SQInteger idx, SQUserPointer p) {
    Value o = valueAt(v, idx);
    if (o._type != OT_INSTANCE) return fail(v, "the object is not a class instance");
    INSTANCE(o)->up = p;
    return SQ_OK;
}
SQRESULT sq_getinstanceup(HSQUIRRELVM v, SQInteger idx, SQUserPointer* p, SQUserPointer typetag) {
    Value o = valueAt(v, idx);
    if (o._type != OT_INSTANCE) return fail(v, "the object is not a class instance");
    if (typetag) {
        bool found = false;
        for (SQClass* c = INSTANCE(o)->cls; c; c = c->base)
            if (c->typetag == typetag) {
                found = true;
                break;
            }
        if (!found) return fail(v, "invalid type tag");
    }
    *p = INSTANCE(o)->up;
    return SQ_OK;
}
SQRESULT sq_settypetag(HSQUIRRELVM v, SQInteger idx, SQUserPointer typetag) {
    Value o = valueAt(v, idx);
    if (o._type != OT_CLASS) return fail(v, "invalid object type");
    CLASS(o)->typetag = typetag;
    return SQ_OK;
}
SQRESULT sq_gettypetag(HSQUIRRELVM v, SQInteger idx, SQUserPointer* typetag) {
    Value o = valueAt(v, idx);
    if (o._type == OT_CLASS)
        *typetag = CLASS(o)->typetag;
    else if (o._type == OT_INSTANCE)
        *typetag = INSTANCE(o)->cls->typetag;
    else
        return fail(v, "invalid object type");
    return SQ_OK;
}
SQRESULT sq_getbase(HSQUIRRELVM v, SQInteger idx) {
    Value o = valueAt(v, idx);
    if (o._type != OT_CLASS) return fail(v, "invalid type");
    vmPush(v, vObjOrNull(CLASS(o)->base));
    return SQ_OK;
}
// Replaces the key at the top with the attributes of that member (null key: of the class).
SQRESULT sq_getattributes(HSQUIRRELVM v, SQInteger idx) {
    Value o = valueAt(v, idx);
    if (o._type != OT_CLASS) return fail(v, "invalid type");
    Value key = valueAt(v, -1);
    SQClass* c = CLASS(o);
    Value out = c->attrs;
    if (key._type != OT_NULL) {
        Value enc;
        if (!c->members->get(key, enc)) return fail(v, "wrong index");
        SQInteger e = enc._unVal.nInteger;
        out = (e & 3) == MEMBER_FIELD ? c->fieldAttrs[(size_t)(e >> 2)] : c->methodAttrs[(size_t)(e >> 2)];
    }
    sq_pop(v, 1);
    vmPush(v, out);
    return SQ_OK;
}
// Key at -2, attributes at -1; both are popped and the previous attributes pushed.
SQRESULT sq_setattributes(HSQUIRRELVM v, SQInteger idx) {
    Value o = valueAt(v, idx);
    if (o._type != OT_CLASS) return fail(v, "invalid type");
    Value key = valueAt(v, -2), val = valueAt(v, -1);
    SQClass* c = CLASS(o);
    Value old;
    if (key._type == OT_NULL) {
        old = c->attrs;
        c->attrs = val;
    } else {
        Value enc;
        if (!c->members->get(key, enc)) return fail(v, "wrong index");
        SQInteger e = enc._unVal.nInteger;
        Value& slot = (e & 3) == MEMBER_FIELD ? c->fieldAttrs[(size_t)(e >> 2)] : c->methodAttrs[(size_t)(e >> 2)];
        old = slot;
        slot = val;
    }
    sq_pop(v, 2);
    vmPush(v, old);
    return SQ_OK;
}
void sq_weakref(HSQUIRRELVM v, SQInteger idx) {
    Value o = valueAt(v, idx);
    vmPush(v, isGC(o) ? vObj(sqNewWeakRef(v->ss, o)) : o);
}
SQRESULT sq_getweakrefval(HSQUIRRELVM v, SQInteger idx) {
    Value o = valueAt(v, idx);
    if (o._type != OT_WEAKREF) return fail(v, "the object must be a weakref");
    vmPush(v, WEAKREF(o)->obj);
    return SQ_OK;
}
SQBool sq_instanceof(HSQUIRRELVM v) { return vmInstanceOf(valueAt(v, -2), valueAt(v, -1)) ? SQTrue : SQFalse; }

// ---- object manipulation ----
void sq_pushroottable(HSQUIRRELVM v) { vmPush(v, v->roottable); }
void sq_pushregistrytable(HSQUIRRELVM v) { vmPush(v, v->ss->registry); }
void sq_pushconsttable(HSQUIRRELVM v) { vmPush(v, v->ss->constTable); }
SQRESULT sq_setroottable(HSQUIRRELVM v) {
    Value o = valueAt(v, -1);
    if (o._type != OT_TABLE && o._type != OT_NULL) return fail(v, "invalid type");
    v->roottable = o;
    sq_pop(v, 1);
    return SQ_OK;
}
SQRESULT sq_setconsttable(HSQUIRRELVM v) {
    Value o = valueAt(v, -1);
    if (o._type != OT_TABLE) return fail(v, "invalid type, expected table");
    v->ss->constTable = o;
    sq_pop(v, 1);
    return SQ_OK;
}
SQRESULT sq_newslot(HSQUIRRELVM v, SQInteger idx, SQBool bstatic) {
    if (sq_gettop(v) < 3) return fail(v, "not enough params in the stack");
    Value self = valueAt(v, idx);
    if (self._type != OT_TABLE && self._type != OT_CLASS) return fail(v, "invalid type");
    bool ok = vmNewSlot(v, self, valueAt(v, -2), valueAt(v, -1), vNull(), bstatic != 0, false);
    sq_pop(v, 2);
    return ok ? SQ_OK : SQ_ERROR;
}
SQRESULT sq_deleteslot(HSQUIRRELVM v, SQInteger idx, SQBool pushval) {
    Value self = valueAt(v, idx);
    Value out;
    bool ok = vmDeleteSlot(v, self, valueAt(v, -1), out, false);
    sq_pop(v, 1);
    if (ok && pushval) vmPush(v, out);
    return ok ? SQ_OK : SQ_ERROR;
}
SQRESULT sq_rawdeleteslot(HSQUIRRELVM v, SQInteger idx, SQBool pushval) {
    Value self = valueAt(v, idx);
    Value out;
    bool ok = vmDeleteSlot(v, self, valueAt(v, -1), out, true);
    sq_pop(v, 1);
    if (ok && pushval) vmPush(v, out);
    return ok ? SQ_OK : SQ_ERROR;
}
SQRESULT sq_set(HSQUIRRELVM v, SQInteger idx) {
    Value self = valueAt(v, idx);
    bool ok = vmSet(v, self, valueAt(v, -2), valueAt(v, -1), false);
    sq_pop(v, 2);
    return ok ? SQ_OK : SQ_ERROR;
}
SQRESULT sq_rawset(HSQUIRRELVM v, SQInteger idx) {
    Value self = valueAt(v, idx);
    bool ok = vmRawSet(v, self, valueAt(v, -2), valueAt(v, -1));
    sq_pop(v, 2);
    return ok ? SQ_OK : SQ_ERROR;
}
SQRESULT sq_get(HSQUIRRELVM v, SQInteger idx) {
    Value self = valueAt(v, idx);
    Value out;
    int r = vmGetEx(v, self, valueAt(v, -1), out, self._type == OT_TABLE ? GET_NODEFAULT : 0);
    sq_pop(v, 1);
    if (r != 1) return SQ_ERROR;
    vmPush(v, out);
    return SQ_OK;
}
SQRESULT sq_rawget(HSQUIRRELVM v, SQInteger idx) {
    Value self = valueAt(v, idx);
    Value out;
    int r = vmGetEx(v, self, valueAt(v, -1), out, GET_RAW);
    sq_pop(v, 1);
    if (r != 1) return SQ_ERROR;
    vmPush(v, out);
    return SQ_OK;
}
SQRESULT sq_arrayappend(HSQUIRRELVM v, SQInteger idx) {
    Value a = valueAt(v, idx);
    if (a._type != OT_ARRAY) return fail(v, "the object is not an array");
    ARRAY(a)->values.push_back(valueAt(v, -1));
    sqAccount(v->ss, sizeof(Value));
    sq_pop(v, 1);
    return SQ_OK;
}
SQRESULT sq_arraypop(HSQUIRRELVM v, SQInteger idx, SQBool pushval) {
    Value a = valueAt(v, idx);
    if (a._type != OT_ARRAY) return fail(v, "the object is not an array");
    std::vector<Value>& vals = ARRAY(a)->values;
    if (vals.empty()) return fail(v, "empty array");
    Value last = vals.back();
    vals.pop_back();
    if (pushval) vmPush(v, last);
    return SQ_OK;
}
SQRESULT sq_arrayresize(HSQUIRRELVM v, SQInteger idx, SQInteger newsize) {
    Value a = valueAt(v, idx);
    if (a._type != OT_ARRAY) return fail(v, "the object is not an array");
    if (newsize < 0) return fail(v, "negative size");
    std::vector<Value>& vals = ARRAY(a)->values;
    if ((size_t)newsize > vals.size() && !sqReserveBytes(v, ((size_t)newsize - vals.size()) * sizeof(Value)))
        return SQ_ERROR;
    vals.resize((size_t)newsize, vNull());
    return SQ_OK;
}
SQRESULT sq_arrayreverse(HSQUIRRELVM v, SQInteger idx) {
    Value a = valueAt(v, idx);
    if (a._type != OT_ARRAY) return fail(v, "the object is not an array");
    std::vector<Value>& vals = ARRAY(a)->values;
    for (size_t i = 0, j = vals.size(); i + 1 < j; i++, j--) std::swap(vals[i], vals[j - 1]);
    return SQ_OK;
}
SQRESULT sq_arrayremove(HSQUIRRELVM v, SQInteger idx, SQInteger itemidx) {
    Value a = valueAt(v, idx);
    if (a._type != OT_ARRAY) return fail(v, "the object is not an array");
    std::vector<Value>& vals = ARRAY(a)->values;
    if (itemidx < 0 || itemidx >= (SQInteger)vals.size()) return fail(v, "index out of range");
    vals.erase(vals.begin() + itemidx);
    return SQ_OK;
}
SQRESULT sq_arrayinsert(HSQUIRRELVM v, SQInteger idx, SQInteger destpos) {
    Value a = valueAt(v, idx);
    if (a._type != OT_ARRAY) return fail(v, "the object is not an array");
    std::vector<Value>& vals = ARRAY(a)->values;
    if (destpos < 0 || destpos > (SQInteger)vals.size()) return fail(v, "index out of range");
    vals.insert(vals.begin() + destpos, valueAt(v, -1));
    sq_pop(v, 1);
    return SQ_OK;
}
SQRESULT sq_setdelegate(HSQUIRRELVM v, SQInteger idx) {
    Value self = valueAt(v, idx);
    Value d = valueAt(v, -1);
    if (self._type != OT_TABLE) return fail(v, "the object must be a table");
    if (d._type == OT_NULL)
        TABLE(self)->delegate = nullptr;
    else if (d._type == OT_TABLE) {
        for (SQTable* t = TABLE(d); t; t = t->delegate)
            if (t == TABLE(self)) return fail(v, "delegate cycle");
        TABLE(self)->delegate = TABLE(d);
    } else
        return fail(v, "invalid delegate");
    sq_pop(v, 1);
    return SQ_OK;
}
SQRESULT sq_getdelegate(HSQUIRRELVM v, SQInteger idx) {
    Value self = valueAt(v, idx);
    if (self._type != OT_TABLE) return fail(v, "the object must be a table");
    vmPush(v, vObjOrNull(TABLE(self)->delegate));
    return SQ_OK;
}
SQRESULT sq_clone(HSQUIRRELVM v, SQInteger idx) {
    Value out;
    if (!vmClone(v, valueAt(v, idx), out)) return SQ_ERROR;
    vmPush(v, out);
    return SQ_OK;
}
SQRESULT sq_clear(HSQUIRRELVM v, SQInteger idx) {
    Value o = valueAt(v, idx);
    if (o._type == OT_TABLE)
        TABLE(o)->clear();
    else if (o._type == OT_ARRAY)
        ARRAY(o)->values.clear();
    else
        return fail(v, "clear only works on table and array");
    return SQ_OK;
}
SQRESULT sq_next(HSQUIRRELVM v, SQInteger idx) {
    Value o = valueAt(v, idx);
    Value it = valueAt(v, -1);
    SQInteger i = it._type == OT_INTEGER ? it._unVal.nInteger : 0;
    Value key, val;
    switch (o._type) {
        case OT_ARRAY:
            if (i >= (SQInteger)ARRAY(o)->values.size()) return SQ_ERROR;
            key = vInt(i);
            val = ARRAY(o)->values[(size_t)i];
            i++;
            break;
        case OT_TABLE: {
            SQTable* t = TABLE(o);
            while (i < (SQInteger)t->nodes.size() && t->nodes[(size_t)i].key._type == OT_NULL) i++;
            if (i >= (SQInteger)t->nodes.size()) return SQ_ERROR;
            key = t->nodes[(size_t)i].key;
            val = t->nodes[(size_t)i].val;
            i++;
            break;
        }
        case OT_CLASS:
        case OT_INSTANCE: {
            SQClass* c = o._type == OT_CLASS ? CLASS(o) : INSTANCE(o)->cls;
            SQTable* t = c->members;
            while (i < (SQInteger)t->nodes.size() && t->nodes[(size_t)i].key._type == OT_NULL) i++;
            if (i >= (SQInteger)t->nodes.size()) return SQ_ERROR;
            key = t->nodes[(size_t)i].key;
            SQInteger e = t->nodes[(size_t)i].val._unVal.nInteger;
            if ((e & 3) == MEMBER_FIELD)
                val = o._type == OT_INSTANCE ? INSTANCE(o)->fields[(size_t)(e >> 2)] : c->fields[(size_t)(e >> 2)];
            else
                val = c->methods[(size_t)(e >> 2)];
            i++;
            break;
        }
        default:
            return fail(v, "cannot iterate through this type");
    }
    Value* itp = at(v, -1);
    if (itp) *itp = vInt(i);
    vmPush(v, key);
    vmPush(v, val);
    return SQ_OK;
}

// ---- calls ----
SQRESULT sq_call(HSQUIRRELVM v, SQInteger params, SQBool retval, SQBool raiseerror) {
    if (params < 0 || v->top - params - 1 < v->stackbase) return fail(v, "not enough params in the stack");
    SQInteger argBase = v->top - params;
    Value fn = v->stack[(size_t)(argBase - 1)];
    Value res = vNull();
    bool ok = vmCall(v, fn, argBase, params, res, raiseerror != 0);
    if (!ok && raiseerror && !v->errorReported && v->traps.empty()) {
        v->errorReported = true;
        vmCallErrorHandler(v, v->lasterror);
    }
    v->top = argBase;
    if (ok && retval) vmPush(v, res);
    return ok ? SQ_OK : SQ_ERROR;
}
SQRESULT sq_getlasterror(HSQUIRRELVM v) {
    vmPush(v, v->lasterror);
    return SQ_OK;
}
void sq_reseterror(HSQUIRRELVM v) { v->lasterror = vNull(); }
SQRESULT sq_throwerror(HSQUIRRELVM v, const SQChar* err) {
    vmThrow(v, vObj(sqNewString(v->ss, err ? err : "", -1)));
    return SQ_ERROR;
}
SQRESULT sq_throwobject(HSQUIRRELVM v) {
    vmThrow(v, valueAt(v, -1));
    sq_pop(v, 1);
    return SQ_ERROR;
}
void sq_seterrorhandler(HSQUIRRELVM v) {
    Value h = valueAt(v, -1);
    if (h._type == OT_CLOSURE || h._type == OT_NATIVECLOSURE || h._type == OT_NULL) v->errorHandler = h;
    sq_pop(v, 1);
}
SQRESULT sq_stackinfos(HSQUIRRELVM v, SQInteger level, SQStackInfos* si) {
    if (level < 0 || level >= (SQInteger)v->frames.size() || !si) return SQ_ERROR;
    const CallFrame& f = v->frames[v->frames.size() - 1 - (size_t)level];
    if (f.closure) {
        SQFuncProto* p = f.closure->proto;
        si->funcname = p->name ? p->name->data : nullptr;
        si->source = p->source ? p->source->data : nullptr;
        size_t pc = (size_t)(f.pc - p->code.data());
        si->line = p->lineAt(pc > 0 ? pc - 1 : 0);
    } else {
        si->funcname = f.native && f.native->name ? f.native->name->data : nullptr;
        si->source = "NATIVE";
        si->line = -1;
    }
    return SQ_OK;
}

// ---- raw objects ----
SQRESULT sq_getstackobj(HSQUIRRELVM v, SQInteger idx, HSQOBJECT* po) {
    Value* p = at(v, idx);
    if (!p) return SQ_ERROR;
    *po = *p;
    return SQ_OK;
}
void sq_pushobject(HSQUIRRELVM v, HSQOBJECT obj) { vmPush(v, obj); }
void sq_addref(HSQUIRRELVM v, HSQOBJECT* po) {
    if (isGC(*po)) v->ss->refs[po->_unVal.pGC]++;
}
SQBool sq_release(HSQUIRRELVM v, HSQOBJECT* po) {
    if (!isGC(*po)) return SQTrue;
    auto it = v->ss->refs.find(po->_unVal.pGC);
    if (it == v->ss->refs.end()) return SQTrue;
    if (--it->second <= 0) {
        v->ss->refs.erase(it);
        return SQTrue;
    }
    return SQFalse;
}
SQUnsignedInteger sq_getrefcount(HSQUIRRELVM v, HSQOBJECT* po) {
    if (!isGC(*po)) return 0;
    auto it = v->ss->refs.find(po->_unVal.pGC);
    return it == v->ss->refs.end() ? 0 : (SQUnsignedInteger)it->second;
}
void sq_resetobject(HSQOBJECT* po) { *po = vNull(); }
const SQChar* sq_objtostring(const HSQOBJECT* o) { return o->_type == OT_STRING ? STR(*o)->data : nullptr; }
SQInteger sq_objtointeger(const HSQOBJECT* o) { return isNumber(*o) ? numToInt(*o) : 0; }
SQFloat sq_objtofloat(const HSQOBJECT* o) { return isNumber(*o) ? numToFloat(*o) : 0; }

SQInteger sq_collectgarbage(HSQUIRRELVM v) { return sqCollect(v->ss); }

SQUnsignedInteger sq_getmemoryused(HSQUIRRELVM v) { return (SQUnsignedInteger)v->ss->bytes; }
