// Object operations the interpreter shares with the API and the libraries: errors, the stack and
// captured variables, slot access with delegates and metamethods, arithmetic, comparison and
// conversions. Errors travel as return values, never as C++ exceptions.
#include "sqstate.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

// ---------------------------------------------------------------------------------------------
// errors and names

const char* typeName(SQObjectType t) {
    // Error texts use these names as they stand. Where a script asks for a type name, vmTypeOf and
    // typeMaskText put "function" in place of "closure" and "native closure".
    switch (t) {
        case OT_NULL:
            return "null";
        case OT_INTEGER:
            return "integer";
        case OT_FLOAT:
            return "float";
        case OT_BOOL:
            return "bool";
        case OT_STRING:
            return "string";
        case OT_TABLE:
            return "table";
        case OT_ARRAY:
            return "array";
        case OT_USERDATA:
            return "userdata";
        case OT_CLOSURE:
            return "closure";
        case OT_NATIVECLOSURE:
            return "native closure";
        case OT_GENERATOR:
            return "generator";
        case OT_USERPOINTER:
            return "userpointer";
        case OT_THREAD:
            return "thread";
        case OT_FUNCPROTO:
            return "function";
        case OT_CLASS:
            return "class";
        case OT_INSTANCE:
            return "instance";
        case OT_WEAKREF:
            return "weakref";
        case OT_OUTER:
            return "outer";
        default:
            return "unknown";
    }
}
const char* typeNameOf(const Value& v) { return typeName(v._type); }

// Walks the mask from its lowest bit up and joins the type names with '|', so a mask with the
// integer and float bits gives both names with one bar between them. A mask of 0 gives an empty
// string.
std::string typeMaskText(SQInteger mask) {
    std::string out;
    for (int bit = 0; bit < 20; bit++) {
        SQInteger b = (SQInteger)1 << bit;
        if (!(mask & b)) continue;
        SQObjectType t;
        switch (b) {
            case _RT_NULL:
                t = OT_NULL;
                break;
            case _RT_INTEGER:
                t = OT_INTEGER;
                break;
            case _RT_FLOAT:
                t = OT_FLOAT;
                break;
            case _RT_BOOL:
                t = OT_BOOL;
                break;
            case _RT_STRING:
                t = OT_STRING;
                break;
            case _RT_TABLE:
                t = OT_TABLE;
                break;
            case _RT_ARRAY:
                t = OT_ARRAY;
                break;
            case _RT_USERDATA:
                t = OT_USERDATA;
                break;
            case _RT_CLOSURE:
                t = OT_CLOSURE;
                break;
            case _RT_NATIVECLOSURE:
                t = OT_NATIVECLOSURE;
                break;
            case _RT_GENERATOR:
                t = OT_GENERATOR;
                break;
            case _RT_USERPOINTER:
                t = OT_USERPOINTER;
                break;
            case _RT_THREAD:
                t = OT_THREAD;
                break;
            case _RT_CLASS:
                t = OT_CLASS;
                break;
            case _RT_INSTANCE:
                t = OT_INSTANCE;
                break;
            case _RT_WEAKREF:
                t = OT_WEAKREF;
                break;
            default:
                // This continues the loop, not the switch: a bit with no type of its own adds
                // neither a name nor a '|'.
                continue;
        }
        // closures and native closures are both "function" to a script
        const char* name = (t == OT_CLOSURE || t == OT_NATIVECLOSURE) ? "function" : typeName(t);
        // With both function bits set the native one is dropped, so "function" appears once in the
        // list.
        if (t == OT_NATIVECLOSURE && (mask & _RT_CLOSURE)) continue;
        if (!out.empty()) out += '|';
        out += name;
    }
    return out;
}

// Records the error in the machine and returns false, so a failing operation can end with `return
// vmThrow(...)` and its callers pass the false on. The value may be of any type; a null one has a
// meaning of its own in callGetMeta.
bool vmThrow(SQVM* v, const Value& err) {
    v->lasterror = err;
    v->errorReported = false;
    // Raising and catching an error costs many instructions' worth of work (its text, unwinding
    // frames): a script failing and retrying in a loop, or recursing through try and catch, spends
    // its budget that much sooner.
    if (v->ss->stepLimit) v->ss->steps += kErrorSteps;
    return false;
}

// Builds the message in a fixed buffer, so text beyond 511 characters is cut off. Returns false
// like vmThrow, through which it goes.
bool vmError(SQVM* v, const char* fmt, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof(buf), fmt, ap);
    va_end(ap);
    return vmThrow(v, vObj(sqNewString(v->ss, buf, -1)));
}

// Runs no metamethod, so it can be used while an error is being put together. Strings are copied
// by their stored length, which keeps embedded zero bytes. Floats are written with %g, which gives
// six significant digits: 3.0 becomes "3" and 1234567.0 becomes "1.23457e+06".
std::string vmPlainString(const Value& o) {
    char buf[64];
    switch (o._type) {
        case OT_STRING:
            return std::string(STR(o)->data, (size_t)STR(o)->len);
        case OT_INTEGER:
            snprintf(buf, sizeof(buf), "%lld", (long long)o._unVal.nInteger);
            return buf;
        case OT_FLOAT:
            snprintf(buf, sizeof(buf), "%g", o._unVal.fFloat);
            return buf;
        case OT_BOOL:
            return o._unVal.nInteger ? "true" : "false";
        case OT_NULL:
            return "null";
        case OT_CLOSURE:
        case OT_NATIVECLOSURE:
            snprintf(buf, sizeof(buf), "(function : %p)", (void*)o._unVal.pGC);
            return buf;
        default:
            snprintf(buf, sizeof(buf), "(%s : %p)", typeNameOf(o), (void*)o._unVal.pGC);
            return buf;
    }
}

// Limits a value's text to 100 bytes, so that even a message quoting two of them, as in vmCompare,
// fits vmError's buffer with its wording intact.
static std::string keyText(const Value& k) {
    std::string s = vmPlainString(k);
    if (s.size() > 100) s.resize(100);
    return s;
}

// Returns false, as vmError does. vmGetEx ignores that result because it reports the error as -1
// instead.
bool vmMissingIndex(SQVM* v, const Value& key) {
    return vmError(v, "the index '%s' does not exist", keyText(key).c_str());
}

// ---------------------------------------------------------------------------------------------
// stack and captured variables

static const SQInteger kMaxStack = 1 << 22;

// Growing may move the whole stack, so pointers and references into it taken before this call must
// be fetched again afterwards. Returns false past the limit of 4194304 slots without raising an
// error; that is left to the caller.
bool vmEnsureStack(SQVM* v, SQInteger needed) {
    if (needed <= (SQInteger)v->stack.size()) return true;
    if (needed > kMaxStack) return false;
    size_t n = v->stack.size() * 2;
    // Doubling is used unless it leaves fewer than 64 spare slots. With 1024 slots, a need of 1030
    // gives 2048, while a need of 3000 gives 3064.
    if ((SQInteger)n < needed + 64) n = (size_t)needed + 64;
    v->stack.resize(n, vNull());
    // Open captured variables point straight into the stack, so they are aimed at the new storage
    // through their saved index. Closed ones have left this list and hold their own value.
    for (SQOuter* o = v->openOuters; o; o = o->nextOpen) o->ptr = &v->stack[(size_t)o->stackIdx];
    return true;
}

// Returns the one captured variable for a stack slot, creating it if needed, so closures that
// capture the same local share its changes. The open list is kept in falling order of stackIdx.
// With 9, 5 and 2 open, a search for 7 stops at 5 and inserts the new entry between 9 and 5.
SQOuter* vmFindOuter(SQVM* v, SQInteger idx) {
    SQOuter** pp = &v->openOuters;
    while (*pp && (*pp)->stackIdx >= idx) {
        if ((*pp)->stackIdx == idx) return *pp;
        pp = &(*pp)->nextOpen;
    }
    SQOuter* o = sqNewOuter(v->ss);
    o->stackIdx = idx;
    // The index must already lie inside the stack. The pointer is valid until the stack moves,
    // when vmEnsureStack renews it.
    o->ptr = &v->stack[(size_t)idx];
    o->owner = v;
    o->nextOpen = *pp;
    *pp = o;
    return o;
}

// Detaches the captured variables at fromIdx and above before their stack slots are reused. Since
// the list falls by index, testing its head is enough: with 9, 5 and 2 open, closing from 5 takes
// 9 and 5 and stops at 2.
void vmCloseOuters(SQVM* v, SQInteger fromIdx) {
    while (v->openOuters && v->openOuters->stackIdx >= fromIdx) {
        SQOuter* o = v->openOuters;
        // The value must be copied out before ptr is turned to the object's own storage, as ptr is
        // the way to the stack slot. Closures holding this object go on reading through ptr and
        // notice no change.
        o->closed = *o->ptr;
        o->ptr = &o->closed;
        o->stackIdx = -1;
        o->owner = nullptr;
        v->openOuters = o->nextOpen;
        o->nextOpen = nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
// metamethods

bool vmTableMeta(SQSharedState* ss, SQTable* t, SQMetaMethod mm, Value& out) {
    // The search starts at the delegate, so a function stored under a metamethod's name in the
    // table itself does not act as one for that table. The nearest delegate wins, and the chain
    // has to end in null for the loop to stop.
    Value key = vObj(ss->mmNames[mm]);
    for (SQTable* d = t->delegate; d; d = d->delegate)
        if (d->get(key, out)) return true;
    return false;
}

// Instances take the function from their class's meta array, which classNewSlot fills, so no
// lookup by name is needed. Tables search their delegates by name. For an instance, out is
// overwritten with null when there is no such metamethod.
bool vmGetMeta(SQVM* v, const Value& obj, SQMetaMethod mm, Value& out) {
    if (obj._type == OT_INSTANCE) {
        out = INSTANCE(obj)->cls->meta[mm];
        return out._type != OT_NULL;
    }
    if (obj._type == OT_TABLE && TABLE(obj)->delegate) return vmTableMeta(v->ss, TABLE(obj), mm, out);
    return false;
}

// The object goes in front as `this`, so the call passes nargs + 1 values. The array holds eight,
// so nargs must not exceed 7. Whether an error gets reported follows the machine's current
// raiseError setting, whereas callGetMeta turns reporting off.
bool vmCallMeta(SQVM* v, const Value& mm, const Value& self, const Value* args, int nargs, Value& out) {
    Value all[8];
    all[0] = self;
    for (int i = 0; i < nargs && i < 7; i++) all[i + 1] = args[i];
    return vmCallWith(v, mm, all, nargs + 1, out, v->raiseError);
}

// Gives the table of built-in methods for a type. Integers, floats and bools share one, as do both
// kinds of closure. Types without such a table, null among them, give a null pointer that callers
// must test.
static SQTable* defaultDelegate(SQSharedState* ss, SQObjectType t) {
    switch (t) {
        case OT_TABLE:
            return ss->delegates[0];
        case OT_ARRAY:
            return ss->delegates[1];
        case OT_STRING:
            return ss->delegates[2];
        case OT_INTEGER:
        case OT_FLOAT:
        case OT_BOOL:
            return ss->delegates[3];
        case OT_CLOSURE:
        case OT_NATIVECLOSURE:
            return ss->delegates[4];
        case OT_GENERATOR:
            return ss->delegates[5];
        case OT_THREAD:
            return ss->delegates[6];
        case OT_CLASS:
            return ss->delegates[7];
        case OT_INSTANCE:
            return ss->delegates[8];
        case OT_WEAKREF:
            return ss->delegates[9];
        default:
            return nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
// slots

static bool indexOf(const Value& key, SQInteger size, SQInteger& idx) {
    // A float index is cut towards zero, so 2.9 means element 2. Negative indexes fail rather than
    // counting from the end. For a numeric key idx is written even when the result is false, so it
    // may be used only after true.
    if (key._type == OT_INTEGER)
        idx = key._unVal.nInteger;
    else if (key._type == OT_FLOAT)
        idx = floatToInt(key._unVal.fFloat);
    else
        return false;
    return idx >= 0 && idx < size;
}

// A _get that throws null says "no such index": a clean failure, not an error. It runs without
// reporting, so that failure is never reported; any other error is reported by the code that
// asked. 1 found, 0 missing, -1 error.
static int callGetMeta(SQVM* v, const Value& mm, const Value& obj, const Value& key, Value& out) {
    Value all[2] = {obj, key};
    if (vmCallWith(v, mm, all, 2, out, false)) return 1;
    return v->lasterror._type == OT_NULL ? 0 : -1;
}

// Returns 1 when found, 0 when missing and -1 when an error has been set. A missing key gives 0
// under GET_NOTHROW and otherwise raises an error. That flag does not hide an error raised inside
// a _get, which still comes back as -1. The search goes from the object's own slots to its
// delegates, then _get, then the built-in methods.
int vmGetEx(SQVM* v, Value obj, Value key, Value& out, int flags) {
    SQSharedState* ss = v->ss;
    switch (obj._type) {
        case OT_TABLE: {
            SQTable* t = TABLE(obj);
            // Success depends on the slot being there, not on its value: a slot that holds null is
            // found and returns 1.
            if (t->get(key, out)) {
                out = derefWeak(out);
                return 1;
            }
            // Leaving the switch here leads to the missing-key ending, because GET_RAW also rules
            // out the built-in methods below.
            if (flags & GET_RAW) break;
            // Delegates' slots are tried before their _get, so _get runs just for keys that no
            // table in the chain holds.
            for (SQTable* d = t->delegate; d; d = d->delegate)
                if (d->get(key, out)) {
                    out = derefWeak(out);
                    return 1;
                }
            Value mm;
            if (t->delegate && vmTableMeta(ss, t, MT_GET, mm)) {
                int r = callGetMeta(v, mm, obj, key, out);
                // A result of 0 means that _get declined the key, and the search goes on to the
                // built-in methods. Found and error both end it here.
                if (r != 0) return r;
            }
            break;
        }
        case OT_ARRAY: {
            // A numeric key is settled here, so one out of range fails at once. Any other key
            // leaves the switch and may name a built-in array method.
            if (isNumber(key)) {
                SQInteger idx;
                SQArray* a = ARRAY(obj);
                if (indexOf(key, (SQInteger)a->values.size(), idx)) {
                    out = derefWeak(a->values[(size_t)idx]);
                    return 1;
                }
                if (flags & GET_NOTHROW) return 0;
                vmMissingIndex(v, key);
                return -1;
            }
            break;
        }
        case OT_STRING: {
            if (isNumber(key)) {
                SQInteger idx;
                SQString* s = STR(obj);
                if (indexOf(key, s->len, idx)) {
                    // The element is a byte value from 0 to 255. Without the cast, a platform with
                    // signed char would give -23 instead of 233 for the byte 0xE9.
                    out = vInt((unsigned char)s->data[idx]);
                    return 1;
                }
                if (flags & GET_NOTHROW) return 0;
                vmMissingIndex(v, key);
                return -1;
            }
            break;
        }
        case OT_INSTANCE: {
            SQInstance* i = INSTANCE(obj);
            Value enc;
            // The class maps each member name to its slot number and kind packed in one integer. A
            // value of 9 has low bits 1, a field, and slot 9 >> 2 = 2, read from the instance. A
            // value of 6 has low bits 2, a method, and slot 1, read from the class.
            if (i->cls->members->get(key, enc)) {
                SQInteger e = enc._unVal.nInteger;
                out = derefWeak((e & 3) == MEMBER_FIELD ? i->fields[(size_t)(e >> 2)]
                                                        : i->cls->methods[(size_t)(e >> 2)]);
                return 1;
            }
            if (flags & GET_RAW) break;
            Value mm = i->cls->meta[MT_GET];
            if (mm._type != OT_NULL) {
                int r = callGetMeta(v, mm, obj, key, out);
                if (r != 0) return r;
            }
            break;
        }
        case OT_CLASS: {
            SQClass* c = CLASS(obj);
            Value enc;
            if (c->members->get(key, enc)) {
                SQInteger e = enc._unVal.nInteger;
                // Read through the class itself, a field gives its default value, the one
                // classNewSlot stored.
                out = derefWeak((e & 3) == MEMBER_FIELD ? c->fields[(size_t)(e >> 2)] : c->methods[(size_t)(e >> 2)]);
                return 1;
            }
            break;
        }
        default:
            break;
    }
    // GET_NODEFAULT leaves out just this last step, while GET_RAW has also skipped delegates and
    // _get above.
    if (!(flags & (GET_RAW | GET_NODEFAULT))) {
        SQTable* d = defaultDelegate(ss, obj._type);
        if (d && d->get(key, out)) return 1;
    }
    if (flags & GET_NOTHROW) return 0;
    vmMissingIndex(v, key);
    return -1;
}

// Looks in the type's built-in methods alone, passing over the object's own slots, delegates and
// _get. A miss returns false and sets no error.
bool vmDefaultDelegateGet(SQSharedState* ss, const Value& obj, const Value& key, Value& out) {
    SQTable* d = defaultDelegate(ss, obj._type);
    return d && d->get(key, out);
}

// Without GET_NOTHROW a missing key is an error, so false here means that lasterror has been set.
bool vmGet(SQVM* v, Value obj, Value key, Value& out) { return vmGetEx(v, obj, key, out, 0) == 1; }

bool vmExists(SQVM* v, Value obj, Value key) {
    Value tmp;
    // Asks without running metamethods or raising errors. Arrays and strings answer whether the
    // key is an index in range, and instances answer from their class's members, so a method name
    // counts as present.
    switch (obj._type) {
        case OT_TABLE:
            return TABLE(obj)->find(key) >= 0;  // own slots only, as `in` asks
        case OT_ARRAY: {
            SQInteger i;
            return indexOf(key, (SQInteger)ARRAY(obj)->values.size(), i);
        }
        case OT_STRING: {
            SQInteger i;
            return indexOf(key, STR(obj)->len, i);
        }
        case OT_INSTANCE:
            return INSTANCE(obj)->cls->members->get(key, tmp);
        case OT_CLASS:
            return CLASS(obj)->members->get(key, tmp);
        default:
            return false;
    }
}

// Assigns to a slot that already exists and adds none; adding is vmNewSlot's work. With raw set,
// _set is not called and a missing key is an error.
bool vmSet(SQVM* v, Value obj, Value key, Value val, bool raw) {
    switch (obj._type) {
        case OT_TABLE: {
            SQTable* t = TABLE(obj);
            // Just the table's own slots are written. A key found only in a delegate counts as
            // missing, so assigning to it calls _set or fails and leaves the delegate, which other
            // tables may share, unchanged.
            if (t->set(key, val)) return true;
            Value mm;
            if (!raw && t->delegate && vmTableMeta(v->ss, t, MT_SET, mm)) {
                Value args[2] = {key, val};
                Value out;
                return vmCallMeta(v, mm, obj, args, 2, out);
            }
            return vmMissingIndex(v, key);
        }
        case OT_ARRAY: {
            SQInteger idx;
            SQArray* a = ARRAY(obj);
            // Tested apart from the range check so that a key of the wrong type gets its own
            // message. An array does not grow by assignment: writing at index size is a missing
            // index.
            if (!isNumber(key)) return vmError(v, "indexing array with %s", typeNameOf(key));
            if (!indexOf(key, (SQInteger)a->values.size(), idx)) return vmMissingIndex(v, key);
            a->values[(size_t)idx] = val;
            return true;
        }
        case OT_INSTANCE: {
            SQInstance* i = INSTANCE(obj);
            Value enc;
            if (i->cls->members->get(key, enc)) {
                SQInteger e = enc._unVal.nInteger;
                if ((e & 3) == MEMBER_FIELD) {
                    i->fields[(size_t)(e >> 2)] = val;
                    return true;
                }
                // methods and static members belong to the class: an instance cannot replace them
            }
            // Reached for an unknown name and also for a method or static member, so _set gets the
            // chance to handle both.
            Value mm = i->cls->meta[MT_SET];
            if (!raw && mm._type != OT_NULL) {
                Value args[2] = {key, val};
                Value out;
                return vmCallMeta(v, mm, obj, args, 2, out);
            }
            return vmMissingIndex(v, key);
        }
        case OT_CLASS:
            // class members change only through `<-`
            return vmError(v, "trying to set 'class'");
        default:
            return vmError(v, "trying to set '%s'", typeNameOf(obj));
    }
}

static bool classNewSlot(SQVM* v, SQClass* c, Value key, Value val, Value attrs, bool bstatic, bool raw) {
    SQSharedState* ss = v->ss;
    if (key._type == OT_NULL) return vmError(v, "null cannot be used as index");
    // The class's _newmember takes over the whole operation, including the checks below. To store
    // the member itself it needs a raw call, as vmRawSet makes, or it would be called again.
    if (!raw && c->meta[MT_NEWMEMBER]._type != OT_NULL) {
        Value args[4] = {key, val, attrs, vBool(bstatic)};
        Value out;
        return vmCallMeta(v, c->meta[MT_NEWMEMBER], vObj(c), args, 4, out);
    }
    bool isFunc = val._type == OT_CLOSURE || val._type == OT_NATIVECLOSURE;
    // Instances hold their own copy of the fields, so only methods and static members can be
    // added or replaced once the class has an instance; existing instances see them at once.
    if (c->locked && !isFunc && !bstatic)
        return vmError(v, "trying to modify a class that has already been instantiated");
    // Ties the function to the parent of the class it is added to, which is what OP_LOADBASE hands
    // to the running function. A closure that already has a base keeps it, so adding it to a
    // second class does not change it.
    if (val._type == OT_CLOSURE && !CLOSURE(val)->base) CLOSURE(val)->base = c->base;
    Value enc;
    bool asMethod = isFunc || bstatic;
    // A known name is overwritten in place where its kind allows. A field replaced by a function
    // or static value gets a new method slot instead, and the name is pointed at that.
    if (c->members->get(key, enc)) {
        SQInteger e = enc._unVal.nInteger;
        if ((e & 3) == MEMBER_FIELD && !asMethod) {
            c->fields[(size_t)(e >> 2)] = val;
            c->fieldAttrs[(size_t)(e >> 2)] = attrs;
        } else if ((e & 3) == MEMBER_METHOD) {
            c->methods[(size_t)(e >> 2)] = val;
            c->methodAttrs[(size_t)(e >> 2)] = attrs;
        } else {
            c->methods.push_back(val);
            c->methodAttrs.push_back(attrs);
            // The old entry stays in fields, since removing it would shift the slot numbers of
            // later fields. If this is the fourth method its slot is 3, and the stored value is (3
            // << 2) | 2 = 14.
            c->members->newSlot(key, vInt((SQInteger)((c->methods.size() - 1) << 2) | MEMBER_METHOD));
        }
    } else if (asMethod) {
        c->methods.push_back(val);
        c->methodAttrs.push_back(attrs);
        c->members->newSlot(key, vInt((SQInteger)((c->methods.size() - 1) << 2) | MEMBER_METHOD));
    } else {
        c->fields.push_back(val);
        c->fieldAttrs.push_back(attrs);
        // The slot number is the position just filled: the third field has slot 2 and is stored as
        // (2 << 2) | 1 = 9.
        c->members->newSlot(key, vInt((SQInteger)((c->fields.size() - 1) << 2) | MEMBER_FIELD));
    }
    sqAccount(ss, 64);
    if (key._type == OT_STRING) {
        // Names are compared by pointer, which works because strings are interned per machine. The
        // constructor and metamethods are kept apart from the members table so that using them
        // needs no lookup; a change made to that table alone would leave these copies stale.
        if (STR(key) == ss->strConstructor) c->ctor = val;
        if (isFunc)
            for (int i = 0; i < MT_COUNT; i++)
                if (STR(key) == ss->mmNames[i]) c->meta[i] = val;
    }
    return true;
}

bool vmNewSlot(SQVM* v, Value obj, Value key, Value val, Value attrs, bool bstatic, bool raw) {
    switch (obj._type) {
        case OT_TABLE: {
            SQTable* t = TABLE(obj);
            // Null marks a dead node in a table, so it cannot serve as a key.
            if (key._type == OT_NULL) return vmError(v, "null cannot be used as index");
            // NaN is unequal to itself, so a slot stored under it could not be found again. The
            // comparison of the value with itself is the test for it.
            if (key._type == OT_FLOAT && key._unVal.fFloat != key._unVal.fFloat)
                return vmError(v, "NaN cannot be used as index");
            Value mm, tmp;
            // _newslot is asked just for keys the table itself lacks; an existing slot is
            // overwritten directly. A key held by a delegate still counts as lacking.
            if (!raw && t->delegate && !t->get(key, tmp) && vmTableMeta(v->ss, t, MT_NEWSLOT, mm)) {
                Value args[2] = {key, val};
                Value out;
                return vmCallMeta(v, mm, obj, args, 2, out);
            }
            // Room is requested before the insertion, so a refusal leaves the table unchanged.
            // Afterwards memory is counted only if a slot was really added, not for an overwrite.
            if (v->ss->memLimit && !sqReserveBytes(v, sizeof(TNode) * 2)) return false;
            if (t->newSlot(key, val)) sqAccount(v->ss, sizeof(TNode) + 8);
            return true;
        }
        case OT_CLASS:
            return classNewSlot(v, CLASS(obj), key, val, attrs, bstatic, raw);
        case OT_INSTANCE:
            return vmError(v, "class instances do not support the new slot operator");
        default:
            return vmError(v, "indexing %s with %s", typeNameOf(obj), typeNameOf(key));
    }
}

bool vmRawSet(SQVM* v, Value obj, Value key, Value val) {
    // Tables and classes go through vmNewSlot, because vmSet would refuse a key that is not there
    // yet. For other types the slot must already exist.
    if (obj._type == OT_TABLE || obj._type == OT_CLASS) return vmNewSlot(v, obj, key, val, vNull(), false, true);
    return vmSet(v, obj, key, val, true);
}

bool vmDeleteSlot(SQVM* v, Value obj, Value key, Value& out, bool raw) {
    switch (obj._type) {
        case OT_TABLE: {
            SQTable* t = TABLE(obj);
            Value mm;
            // _delslot comes before the check that the key exists, so it also sees keys the table
            // lacks.
            if (!raw && t->delegate && vmTableMeta(v->ss, t, MT_DELSLOT, mm))
                return vmCallMeta(v, mm, obj, &key, 1, out);
            // The value has to be read before the removal, as it is handed back as the result of
            // the delete.
            if (!t->get(key, out)) return vmMissingIndex(v, key);
            t->remove(key);
            return true;
        }
        case OT_INSTANCE: {
            Value mm = INSTANCE(obj)->cls->meta[MT_DELSLOT];
            if (!raw && mm._type != OT_NULL) return vmCallMeta(v, mm, obj, &key, 1, out);
            return vmError(v, "cannot delete a slot from %s", typeNameOf(obj));
        }
        default:
            return vmError(v, "cannot delete a slot from %s", typeNameOf(obj));
    }
}

// ---------------------------------------------------------------------------------------------
// arithmetic and comparison

static const char* opText(int op) {
    switch (op) {
        case OP_ADD:
            return "+";
        case OP_SUB:
            return "-";
        case OP_MUL:
            return "*";
        case OP_DIV:
            return "/";
        case OP_MOD:
            return "%";
        default:
            return "?";
    }
}

// Sums, differences and products are computed unsigned, where overflow wraps by definition: the
// largest integer plus 1 gives the smallest. Division cuts towards zero, so -7 / 2 is -3 and -7 %
// 2 is -1.
static bool intArith(SQVM* v, int op, SQInteger a, SQInteger b, Value& out) {
    switch (op) {
        case OP_ADD:
            out = vInt(iwrap((uint64_t)a + (uint64_t)b));
            return true;
        case OP_SUB:
            out = vInt(iwrap((uint64_t)a - (uint64_t)b));
            return true;
        case OP_MUL:
            out = vInt(iwrap((uint64_t)a * (uint64_t)b));
            return true;
        case OP_DIV:
            if (b == 0) return vmError(v, "division by zero");
            // The smallest integer divided by -1 does not fit and is undefined in C++, on some
            // processors a trap. Negating unsigned wraps it back to itself instead. The remainder
            // below needs the same exception and is 0.
            out = vInt(b == -1 ? iwrap(0 - (uint64_t)a) : a / b);
            return true;
        case OP_MOD:
            if (b == 0) return vmError(v, "modulo by zero");
            out = vInt(b == -1 ? 0 : a % b);
            return true;
        case OP_BAND:
            out = vInt(a & b);
            return true;
        case OP_BOR:
            out = vInt(a | b);
            return true;
        case OP_BXOR:
            out = vInt(a ^ b);
            return true;
        case OP_SHL:
            // Shift counts use their low six bits, as shifting by 64 or more is undefined: a count
            // of 65 shifts by 1. The signed right shift below copies the sign bit, while OP_USHR
            // fills with zeros, so -1 shifted by 60 gives 15.
            out = vInt(iwrap((uint64_t)a << (b & 63)));
            return true;
        case OP_SHR:
            out = vInt(a >> (b & 63));
            return true;
        case OP_USHR:
            out = vInt(iwrap((uint64_t)a >> (b & 63)));
            return true;
        default:
            return vmError(v, "invalid arith op");
    }
}

// Unlike the integer version, a zero divisor is no error here: the result is an infinity or NaN.
// The remainder takes the sign of the left operand, so -7.5 % 2.0 is -1.5.
static bool floatArith(SQVM* v, int op, SQFloat a, SQFloat b, Value& out) {
    switch (op) {
        case OP_ADD:
            out = vFloat(a + b);
            return true;
        case OP_SUB:
            out = vFloat(a - b);
            return true;
        case OP_MUL:
            out = vFloat(a * b);
            return true;
        case OP_DIV:
            out = vFloat(a / b);
            return true;
        case OP_MOD:
            out = vFloat(fmod(a, b));
            return true;
        default:
            return vmError(v, "invalid arith op");
    }
}

// The text of a string, number, bool or null without making a string object; false for values
// that need tostring.
static bool plainText(const Value& o, char* buf, const char*& p, SQInteger& len) {
    int n;
    switch (o._type) {
        case OT_STRING:
            // For a string the result points into the string object, which must stay alive while p
            // is used. For other values it points into buf, which must hold 64 bytes.
            p = STR(o)->data;
            len = STR(o)->len;
            return true;
        case OT_INTEGER:
            n = snprintf(buf, 64, "%lld", (long long)o._unVal.nInteger);
            break;
        case OT_FLOAT:
            n = snprintf(buf, 64, "%g", o._unVal.fFloat);
            break;
        case OT_BOOL:
            n = snprintf(buf, 64, "%s", o._unVal.nInteger ? "true" : "false");
            break;
        case OT_NULL:
            n = snprintf(buf, 64, "null");
            break;
        default:
            return false;
    }
    p = buf;
    len = n;
    return true;
}

bool vmArith(SQVM* v, int op, Value a, Value b, Value& out) {
    // The range test relies on the bitwise opcodes standing together in the enum, from OP_BAND to
    // OP_USHR. These operations take no floats and call no metamethods.
    if (op >= OP_BAND && op <= OP_USHR) {
        if (a._type == OT_INTEGER && b._type == OT_INTEGER)
            return intArith(v, op, a._unVal.nInteger, b._unVal.nInteger, out);
        return vmError(v, "bitwise op between '%s' and '%s'", typeNameOf(a), typeNameOf(b));
    }
    if (a._type == OT_INTEGER && b._type == OT_INTEGER)
        return intArith(v, op, a._unVal.nInteger, b._unVal.nInteger, out);
    // One float operand makes the whole operation a float one: 7 / 2 is 3, but 7 / 2.0 is 3.5.
    if (isNumber(a) && isNumber(b)) return floatArith(v, op, numToFloat(a), numToFloat(b), out);
    // Joining text comes before metamethods, so an instance added to a string is converted with
    // its _tostring and its _add is not asked.
    if (op == OP_ADD && (a._type == OT_STRING || b._type == OT_STRING)) {
        // Numbers, bools and null are written straight into the result; other values go
        // through tostring.
        char bufA[64], bufB[64];
        const char* pa;
        const char* pb;
        SQInteger la, lb;
        Value sa = a, sb = b;
        if (!plainText(a, bufA, pa, la)) {
            if (!vmToString(v, a, sa)) return false;
            pa = STR(sa)->data;
            la = STR(sa)->len;
        }
        vmPush(v, sa);  // keep it reachable while b's _tostring may run
        bool ok = true;
        if (!plainText(b, bufB, pb, lb)) {
            ok = vmToString(v, b, sb);
            if (ok) {
                pb = STR(sb)->data;
                lb = STR(sb)->len;
            }
        }
        // The push above has to be undone on failure too, so the pop comes before the test of ok.
        v->top--;
        if (!ok) return false;
        if (sa._type == OT_STRING) pa = STR(sa)->data;  // b's _tostring may have run: read again
        // Memory and step budget are both asked for before the joined string is made, so a script
        // building ever longer strings is stopped before the allocation.
        size_t n = (size_t)la + (size_t)lb;
        if (v->ss->memLimit && !sqReserveBytes(v, n)) return false;
        if (!sqCharge(v, n)) return false;
        out = vObj(sqNewStringConcat(v->ss, pa, la, pb, lb));
        return true;
    }
    SQMetaMethod mmid = op == OP_ADD   ? MT_ADD
                        : op == OP_SUB ? MT_SUB
                        : op == OP_MUL ? MT_MUL
                        : op == OP_DIV ? MT_DIV
                                       : MT_MODULO;
    Value mm;
    // Just the left operand is asked for a metamethod: with an object that has _add, object + 2
    // calls it, but 2 + object is an error.
    if (vmGetMeta(v, a, mmid, mm)) return vmCallMeta(v, mm, a, &b, 1, out);
    return vmError(v, "arith op %s on between '%s' and '%s'", opText(op), typeNameOf(a), typeNameOf(b));
}

bool vmNeg(SQVM* v, Value a, Value& out) {
    if (a._type == OT_INTEGER) {
        // Negated unsigned so that the smallest integer wraps to itself instead of overflowing.
        out = vInt(iwrap(0 - (uint64_t)a._unVal.nInteger));
        return true;
    }
    if (a._type == OT_FLOAT) {
        out = vFloat(-a._unVal.fFloat);
        return true;
    }
    Value mm;
    if (vmGetMeta(v, a, MT_UNM, mm)) return vmCallMeta(v, mm, a, nullptr, 0, out);
    return vmError(v, "attempt to negate a %s", typeNameOf(a));
}

// Calls no metamethod, so _cmp has no say in equality. Objects are equal when they are the same
// object; for strings that means equal text, as they are interned. An integer and a float compare
// as floats, so 1 equals 1.0.
bool vmEqual(const Value& a, const Value& b) {
    if (a._type == b._type) return rawEqual(a, b);
    if (isNumber(a) && isNumber(b)) return numToFloat(a) == numToFloat(b);
    return false;
}

// Sets res to -1, 0 or 1 and returns false only when an error has been set, so res may be read
// only after true.
bool vmCompare(SQVM* v, Value a, Value b, SQInteger& res) {
    if (a._type == OT_INTEGER && b._type == OT_INTEGER) {
        res = a._unVal.nInteger < b._unVal.nInteger ? -1 : a._unVal.nInteger > b._unVal.nInteger ? 1 : 0;
        return true;
    }
    if (isNumber(a) && isNumber(b)) {
        SQFloat x = numToFloat(a), y = numToFloat(b);
        res = x < y ? -1 : x > y ? 1 : 0;
        return true;
    }
    if (a._type == OT_STRING && b._type == OT_STRING) {
        SQString* x = STR(a);
        SQString* y = STR(b);
        // Compares the bytes both strings have, then lets the length decide: "ab" comes before
        // "abc". memcmp compares unsigned bytes and does not stop at a zero byte.
        size_t n = (size_t)(x->len < y->len ? x->len : y->len);
        int c = memcmp(x->data, y->data, n);
        if (c == 0) c = x->len < y->len ? -1 : x->len > y->len ? 1 : 0;
        res = c < 0 ? -1 : c > 0 ? 1 : 0;
        return true;
    }
    // null orders below every other value
    if ((a._type == OT_NULL) != (b._type == OT_NULL)) {
        // As this is settled before _cmp is looked up, a _cmp function is not called for a
        // comparison with null.
        res = a._type == OT_NULL ? -1 : 1;
        return true;
    }
    Value mm;
    // Just the left operand's _cmp is used. Its result may be any integer or float, of which the
    // sign is kept: 42 becomes 1.
    if ((a._type == OT_INSTANCE || a._type == OT_TABLE) && vmGetMeta(v, a, MT_CMP, mm)) {
        Value out;
        if (!vmCallMeta(v, mm, a, &b, 1, out)) return false;
        if (out._type == OT_INTEGER) {
            res = out._unVal.nInteger < 0 ? -1 : out._unVal.nInteger > 0 ? 1 : 0;
            return true;
        }
        if (out._type == OT_FLOAT) {
            res = out._unVal.fFloat < 0 ? -1 : out._unVal.fFloat > 0 ? 1 : 0;
            return true;
        }
        return vmError(v, "_cmp must return an integer");
    }
    // Objects of one type without _cmp are ordered by address. The order says nothing about their
    // contents, but gives 0 exactly when both are the same object. Bools come out with false below
    // true.
    if (a._type == b._type && (a._type == OT_BOOL || a._type == OT_NULL || isGC(a) || a._type == OT_USERPOINTER)) {
        uintptr_t x = (uintptr_t)a._unVal.nInteger, y = (uintptr_t)b._unVal.nInteger;
        res = x < y ? -1 : x > y ? 1 : 0;
        return true;
    }
    // the operands' values, as a script or a log reader sees them
    return vmError(v, "comparison between '%s' and '%s'", keyText(a).c_str(), keyText(b).c_str());
}

// ---------------------------------------------------------------------------------------------
// conversions

bool vmToString(SQVM* v, Value o, Value& out) {
    // On success out holds a string, which vmArith relies on when it reads the text. A _tostring
    // that returns anything else is therefore an error.
    switch (o._type) {
        case OT_STRING:
            out = o;
            return true;
        case OT_INSTANCE:
        case OT_TABLE: {
            Value mm;
            if (vmGetMeta(v, o, MT_TOSTRING, mm)) {
                if (!vmCallMeta(v, mm, o, nullptr, 0, out)) return false;
                if (out._type != OT_STRING) return vmError(v, "_tostring must return a string");
                return true;
            }
            break;
        }
        default:
            break;
    }
    out = vObj(sqNewString(v->ss, vmPlainString(o)));
    return true;
}

bool vmTypeOf(SQVM* v, Value o, Value& out) {
    Value mm;
    // The result of _typeof is passed on unchecked, so unlike with _tostring it need not be a
    // string.
    if ((o._type == OT_INSTANCE || o._type == OT_TABLE) && vmGetMeta(v, o, MT_TYPEOF, mm))
        return vmCallMeta(v, mm, o, nullptr, 0, out);
    const char* n = (o._type == OT_CLOSURE || o._type == OT_NATIVECLOSURE) ? "function" : typeName(o._type);
    out = vObj(sqNewString(v->ss, n, -1));
    return true;
}

bool vmInstanceOf(const Value& inst, const Value& cls) {
    if (inst._type != OT_INSTANCE || cls._type != OT_CLASS) return false;
    // The search starts at the instance's own class, so an instance belongs to that class as well
    // as to its ancestors. Operands of the wrong type give false, not an error.
    for (SQClass* c = INSTANCE(inst)->cls; c; c = c->base)
        if (c == CLASS(cls)) return true;
    return false;
}

// Copies are shallow: a table inside a table or array is shared between the original and the
// clone.
bool vmClone(SQVM* v, Value o, Value& out) {
    SQSharedState* ss = v->ss;
    switch (o._type) {
        case OT_TABLE: {
            SQTable* src = TABLE(o);
            // The step cost counts dead nodes because the loop visits them too, while the memory
            // request counts just live slots, which are what the clone receives.
            if (!sqCharge(v, src->nodes.size() * 4)) return false;
            if (ss->memLimit && !sqReserveBytes(v, (size_t)src->count * sizeof(TNode) * 2)) return false;
            SQTable* t = sqNewTable(ss, src->count);
            // Adding the slots again in order keeps the table's iteration order and leaves the
            // dead nodes behind.
            for (const TNode& n : src->nodes)
                if (n.key._type != OT_NULL) t->newSlot(n.key, n.val);
            t->delegate = src->delegate;
            sqAccount(ss, (ptrdiff_t)(src->count * (SQInteger)sizeof(TNode)));
            out = vObj(t);
            Value mm;
            if (t->delegate && vmTableMeta(ss, t, MT_CLONED, mm)) {
                // _cloned runs with the clone as `this` and the original as its argument. The
                // clone is pushed to keep it reachable during the call, and popped whether or not
                // the call succeeds.
                vmPush(v, out);
                Value r;
                bool ok = vmCallMeta(v, mm, out, &o, 1, r);
                v->top--;
                return ok;
            }
            return true;
        }
        case OT_ARRAY: {
            SQArray* src = ARRAY(o);
            if (!sqCharge(v, src->values.size() * 4)) return false;
            if (ss->memLimit && !sqReserveBytes(v, src->values.size() * sizeof(Value))) return false;
            SQArray* a = sqNewArray(ss, 0);
            a->values = src->values;
            sqAccount(ss, (ptrdiff_t)(src->values.size() * sizeof(Value)));
            out = vObj(a);
            return true;
        }
        case OT_INSTANCE: {
            SQInstance* src = INSTANCE(o);
            SQInstance* i = sqNewInstance(ss, src->cls);
            // The clone gets its own field list in place of the one it was created with. The
            // native pointer is copied as it is, so both instances refer to the same native data
            // unless _cloned changes that.
            i->fields = src->fields;
            i->up = src->up;
            out = vObj(i);
            Value mm = src->cls->meta[MT_CLONED];
            if (mm._type != OT_NULL) {
                vmPush(v, out);
                Value r;
                bool ok = vmCallMeta(v, mm, out, &o, 1, r);
                v->top--;
                return ok;
            }
            return true;
        }
        // These values cannot be changed in place, so the value itself serves as its clone.
        case OT_NULL:
        case OT_INTEGER:
        case OT_FLOAT:
        case OT_BOOL:
        case OT_STRING:
        case OT_USERPOINTER:
            out = o;
            return true;
        default:
            return vmError(v, "cannot clone %s", typeNameOf(o));
    }
}

// A value that is not a string counts as length 0 instead of raising an error.
SQInteger vmStringLen(const Value& v) { return v._type == OT_STRING ? STR(v)->len : 0; }
