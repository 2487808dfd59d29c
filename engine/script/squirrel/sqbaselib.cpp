// Base library (print, error, type, assert, array, compilestring, ...) and the default delegates
// every value type answers to (len, tostring, slice, push, sort, call, weakref, ...).
#include "sqstate.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Implements the native functions that scripts call, and installs them as delegate tables and root
// table entries. A native finds its receiver or environment in slot 0 above stackbase and its
// arguments after it, then returns 1 with a result pushed, 0 without one, or SQ_ERROR once an
// error is set. The Reg tables pair names with functions, argument counts and type masks;
// makeDelegate turns them into native closures for sqInitDelegates and sqRegisterBaseLib. Many
// functions read their receiver without a type test and lean on those masks. Functions that call
// back into script expect the callback to change the very container they walk.
#define ARGC (v->top - v->stackbase)
// Slot 0 counts towards ARGC, so a call with one script argument has ARGC == 2, and the optional
// argument i is present when ARGC > i.
#define ARG(i) (v->stack[(size_t)(v->stackbase + (i))])

// The 1 tells the VM that one result lies on top of the stack, so natives can end with "return
// ret(...)".
SQInteger ret(SQVM* v, const Value& val) {
    vmPush(v, val);
    return 1;
}
// The message goes through "%s", so a percent sign in it is not read as a format.
SQInteger err(SQVM* v, const char* msg) {
    vmError(v, "%s", msg);
    return SQ_ERROR;
}
Value str(SQVM* v, const std::string& s) { return vObj(sqNewString(v->ss, s)); }

// ---- base functions ----
SQInteger base_print(SQVM* v) {
    // The conversion runs even when no printFn is set, so a value that fails to convert raises its
    // error either way.
    Value s;
    if (!vmToString(v, ARG(1), s)) return SQ_ERROR;
    if (v->ss->printFn) v->ss->printFn(v, "%s", STR(s)->data);
    return 0;
}
SQInteger base_error(SQVM* v) {
    Value s;
    if (!vmToString(v, ARG(1), s)) return SQ_ERROR;
    if (v->ss->errorFn) v->ss->errorFn(v, "%s", STR(s)->data);
    return 0;
}
SQInteger base_type(SQVM* v) {
    Value a = ARG(1);
    // Script and native closures share one name, so scripts cannot tell them apart by type;
    // getinfos has a "native" entry for that.
    const char* n = (a._type == OT_CLOSURE || a._type == OT_NATIVECLOSURE) ? "function" : typeName(a._type);
    return ret(v, str(v, n));
}
SQInteger base_assert(SQVM* v) {
    if (!isFalse(ARG(1))) return 0;
    // The comma operator drops the result of vmThrow and returns SQ_ERROR. Only a string is thrown
    // as the message; with any other second argument the default text below is used.
    if (ARGC > 2 && ARG(2)._type == OT_STRING) return vmThrow(v, ARG(2)), SQ_ERROR;
    return err(v, "assertion failed");
}
SQInteger base_array(SQVM* v) {
    SQInteger n = numToInt(ARG(1));
    // Tested before the casts below, because a negative count turned into size_t would become a
    // huge size.
    if (n < 0) return err(v, "negative size");
    // Both checks come before the allocation, so a refused size creates no array.
    if (!sqReserveBytes(v, (size_t)n * sizeof(Value))) return SQ_ERROR;
    if (!sqCharge(v, (size_t)n * 4)) return SQ_ERROR;
    SQArray* a = sqNewArray(v->ss, n);
    // Every element receives the same value, so array(3, {}) holds one table three times, not
    // three tables. Without a fill argument the elements stay as sqNewArray made them.
    if (ARGC > 2)
        for (Value& e : a->values) e = ARG(2);
    return ret(v, vObj(a));
}
SQInteger base_getroottable(SQVM* v) { return ret(v, v->roottable); }
// Replaces the root table of this VM only; a thread created earlier keeps the one base_newthread
// gave it. Null is accepted here, unlike in base_setconsttable, and the previous root is returned
// so that a script can put it back.
SQInteger base_setroottable(SQVM* v) {
    Value old = v->roottable;
    if (ARG(1)._type != OT_TABLE && ARG(1)._type != OT_NULL) return err(v, "table expected");
    v->roottable = ARG(1);
    return ret(v, old);
}
SQInteger base_getconsttable(SQVM* v) { return ret(v, v->ss->constTable); }
SQInteger base_setconsttable(SQVM* v) {
    Value old = v->ss->constTable;
    if (ARG(1)._type != OT_TABLE) return err(v, "table expected");
    // The constant table lives in the shared state, so the change reaches every VM that uses this
    // state.
    v->ss->constTable = ARG(1);
    return ret(v, old);
}
SQInteger base_compilestring(SQVM* v) {
    // STR reads the argument without a test; the ".ss" mask in kBaseFuncs is what demands a
    // string.
    Value src = ARG(1);
    const char* name = ARGC > 2 && ARG(2)._type == OT_STRING ? STR(ARG(2))->data : "unnamedbuffer";
    SQClosure* c = sqCompile(v, STR(src)->data, STR(src)->len, name, false);
    if (!c) return SQ_ERROR;
    return ret(v, vObj(c));
}
SQInteger base_callee(SQVM* v) {
    // The last frame belongs to this native itself, so the function that called it is one below,
    // and two frames are needed.
    if (v->frames.size() < 2) return err(v, "no closure in the calling stack");
    const CallFrame& f = v->frames[v->frames.size() - 2];
    if (f.closure) return ret(v, vObj(f.closure));
    if (f.native) return ret(v, vObj(f.native));
    return err(v, "no closure in the calling stack");
}
SQInteger base_seterrorhandler(SQVM* v) {
    Value h = ARG(1);
    // Null is allowed and removes the handler.
    if (h._type != OT_CLOSURE && h._type != OT_NATIVECLOSURE && h._type != OT_NULL) return err(v, "function expected");
    v->errorHandler = h;
    return 0;
}
SQInteger base_geterrorhandler(SQVM* v) { return ret(v, v->errorHandler); }
SQInteger base_collectgarbage(SQVM* v) { return ret(v, vInt(sqCollect(v->ss))); }
SQInteger base_resurrectunreachable(SQVM* v) { return ret(v, vNull()); }
SQInteger base_enabledebuginfo(SQVM* v) {
    v->ss->debugInfo = !isFalse(ARG(1));
    return 0;
}
// Builds a table describing one stack level, or returns null when sq_stackinfos refuses the level.
// Level 0 is the innermost frame, which is this native's own, so a script finds itself at level 1.
SQInteger base_getstackinfos(SQVM* v) {
    SQInteger level = numToInt(ARG(1));
    SQStackInfos si;
    if (SQ_FAILED(sq_stackinfos(v, level, &si))) return ret(v, vNull());
    SQTable* t = sqNewTable(v->ss, 4);
    // Pushed before it is filled, so the table is on the stack while the strings are allocated;
    // the same slot is the result of the final return 1.
    vmPush(v, vObj(t));
    t->newSlot(str(v, "func"), si.funcname ? str(v, si.funcname) : str(v, "unknown"));
    t->newSlot(str(v, "src"), si.source ? str(v, si.source) : str(v, "unknown"));
    t->newSlot(str(v, "line"), vInt(si.line));
    SQTable* locals = sqNewTable(v->ss, 0);
    t->newSlot(str(v, "locals"), vObj(locals));
    // Levels count down from the last frame: with four frames, level 1 is frames[2]. The index
    // relies on sq_stackinfos having accepted the level above.
    const CallFrame& f = v->frames[v->frames.size() - 1 - (size_t)level];
    if (f.closure) {
        SQFuncProto* p = f.closure->proto;
        // The saved pc is a pointer into the code; the difference turns it into an instruction
        // index that compares with startpc and endpc.
        int32_t pc = (int32_t)(f.pc - p->code.data());
        // Lists the locals alive at pc. One with startpc 4 and endpc 9 appears for pc 5 to 9, and
        // a negative endpc means no upper end. Values are read from the frame's own registers, at
        // base plus reg.
        for (const LocalInfo& l : p->locals)
            if (l.startpc < pc && (l.endpc < 0 || pc <= l.endpc))
                locals->newSlot(vObj(l.name), v->stack[(size_t)(f.base + l.reg)]);
    }
    return 1;
}
// Suspends the running thread; only a thread started by call() and suspending from script code
// (no native call in between) can be suspended, so its frames can be kept as they are.
SQInteger base_suspend(SQVM* v) {
    if (v == v->ss->mainVM) return err(v, "cannot suspend the main thread");
    if (v->nativeNesting != 2 || v->frames.size() < 2) return err(v, "cannot suspend through a native call");
    // Nothing stops here: the request and its value are only recorded, and the native returns
    // normally with no result of its own.
    v->suspended = true;
    v->suspendValue = ARGC > 1 ? ARG(1) : vNull();
    return 0;
}
// Accepts its arguments and does nothing; it stands behind both "setdebughook" and "dummy".
SQInteger base_dummy(SQVM*) { return 0; }

// ---- shared by many delegates ----
SQInteger obj_weakref(SQVM* v) {
    Value o = ARG(0);
    // Values that isGC rejects have no object to refer to weakly, so they are returned as they
    // are.
    if (!isGC(o)) return ret(v, o);
    return ret(v, vObj(sqNewWeakRef(v->ss, o)));
}
SQInteger obj_tostring(SQVM* v) {
    Value s;
    if (!vmToString(v, ARG(0), s)) return SQ_ERROR;
    return ret(v, s);
}
// The table case uses count rather than nodes.size(), since nodes also holds unused slots with a
// null key. The length of a string is in bytes.
SQInteger obj_len(SQVM* v) {
    Value o = ARG(0);
    switch (o._type) {
        case OT_STRING:
            return ret(v, vInt(STR(o)->len));
        case OT_TABLE:
            return ret(v, vInt(TABLE(o)->count));
        case OT_ARRAY:
            return ret(v, vInt((SQInteger)ARRAY(o)->values.size()));
        default:
            return err(v, "len not supported");
    }
}
SQInteger obj_rawget(SQVM* v) {
    Value out;
    // No message is set here on failure, because without GET_NOTHROW the lookup is expected to
    // have raised the error already.
    int r = vmGetEx(v, ARG(0), ARG(1), out, GET_RAW);
    if (r != 1) return SQ_ERROR;
    return ret(v, out);
}
SQInteger obj_rawset(SQVM* v) {
    Value o = ARG(0);
    if (!vmRawSet(v, o, ARG(1), ARG(2))) return SQ_ERROR;
    return ret(v, o);
}
SQInteger obj_rawin(SQVM* v) {
    Value out;
    // GET_NOTHROW turns a missing key into a plain false, where obj_rawget would fail.
    return ret(v, vBool(vmGetEx(v, ARG(0), ARG(1), out, GET_RAW | GET_NOTHROW) == 1));
}
// Empties the object in place, so other references to it see the change, and returns it to allow
// chained calls. The delegate tables offer it for tables and arrays; another type would come back
// unchanged.
SQInteger obj_clear(SQVM* v) {
    Value o = ARG(0);
    if (o._type == OT_TABLE)
        TABLE(o)->clear();
    else if (o._type == OT_ARRAY)
        ARRAY(o)->values.clear();
    return ret(v, o);
}

// ---- numbers and bools ----
SQInteger num_tointeger(SQVM* v) {
    Value o = ARG(0);
    // A bool keeps its value in nInteger; the test reduces it to exactly 1 or 0.
    if (o._type == OT_BOOL) return ret(v, vInt(o._unVal.nInteger ? 1 : 0));
    return ret(v, vInt(numToInt(o)));
}
SQInteger num_tofloat(SQVM* v) {
    Value o = ARG(0);
    if (o._type == OT_BOOL) return ret(v, vFloat(o._unVal.nInteger ? 1.0 : 0.0));
    return ret(v, vFloat(numToFloat(o)));
}
SQInteger num_tochar(SQVM* v) {
    // Only the low byte survives: 321 becomes 65, which is "A". The explicit length of 1 below
    // makes 0 a string of one zero byte rather than an empty one.
    char c = (char)numToInt(ARG(0));
    return ret(v, vObj(sqNewString(v->ss, &c, 1)));
}

// ---- strings ----
// A string's number as the language reads it: a text holding '.', or 'e' or 'E' in bases up
// to 13, is a float (strtod); any other is an integer in the base (strtoll), so "0x10" is 0 in
// base 10. False when no digit was read.
bool stringNumber(const SQString* s, int base, Value& out) {
    bool isFloat = false;
    for (SQInteger i = 0; i < s->len && !isFloat; i++) {
        char c = s->data[i];
        // From base 15 on, 'e' is a digit, so "1e" is 30 in base 16, while "1e3" in base 10 is the
        // float 1000. A '.' selects strtod whatever the base, so "10.5" is 10.5 even when base 16
        // was asked for.
        isFloat = c == '.' || (base <= 13 && (c == 'e' || c == 'E'));
    }
    char* end = nullptr;
    if (isFloat) {
        double d = strtod(s->data, &end);
        out = vFloat(d);
    } else {
        long long n = strtoll(s->data, &end, base);
        out = vInt((SQInteger)n);
    }
    // The end pointer moves only if something was converted. Trailing text is not an error, so
    // "12abc" gives 12, and strtoll clamps a number too large for its type.
    return end != s->data;
}
SQInteger str_tointeger(SQVM* v) {
    int base = ARGC > 1 ? (int)numToInt(ARG(1)) : 10;
    // These are the bases strtoll accepts, without its special base 0, which would pick the base
    // from a prefix.
    if (base < 2 || base > 36) return err(v, "invalid base");
    Value n;
    if (!stringNumber(STR(ARG(0)), base, n)) return err(v, "cannot convert the string");
    // A text read as a float is converted here, so "1e3" gives the integer 1000.
    return ret(v, vInt(numToInt(n)));
}
SQInteger str_tofloat(SQVM* v) {
    Value n;
    if (!stringNumber(STR(ARG(0)), 10, n)) return err(v, "cannot convert the string");
    return ret(v, vFloat(numToFloat(n)));
}
// Turns the optional start and end arguments into a half-open range for strings and arrays. With
// len 5, slice(-3, -1) gives s = 2 and e = 4, so elements 2 and 3. A missing or null end means
// len. On false the error is already set, so callers just return SQ_ERROR.
bool sliceRange(SQVM* v, SQInteger len, SQInteger& s, SQInteger& e) {
    s = ARGC > 1 ? numToInt(ARG(1)) : 0;
    e = ARGC > 2 && ARG(2)._type != OT_NULL ? numToInt(ARG(2)) : len;
    if (s < 0) s += len;
    if (e < 0) e += len;
    // Runs after negative values are shifted, so the comparison is between real positions. Once s
    // <= e holds, testing s from below and e from above bounds both. With len 5, slice(6) fails
    // here, as its end is 5.
    if (e < s) return vmError(v, "wrong indexes");
    if (s < 0 || e > len) return vmError(v, "slice out of range");
    return true;
}
SQInteger str_slice(SQVM* v) {
    SQString* s = STR(ARG(0));
    SQInteger a, b;
    if (!sliceRange(v, s->len, a, b)) return SQ_ERROR;
    return ret(v, vObj(sqNewString(v->ss, s->data + a, b - a)));
}
SQInteger str_find(SQVM* v) {
    SQString* s = STR(ARG(0));
    // The "s.n" mask lets any type through for this argument, so it is tested here.
    if (ARG(1)._type != OT_STRING) return err(v, "string expected");
    SQString* sub = STR(ARG(1));
    SQInteger start = ARGC > 2 ? numToInt(ARG(2)) : 0;
    if (start < 0) start += s->len;
    // A start outside the string means "not found" rather than an error. A start equal to the
    // length is still allowed.
    if (start < 0 || start > s->len) return ret(v, vNull());
    // The bound on i + sub->len keeps memcmp inside the string. A sub of length 0 matches at once,
    // so the result is then start itself.
    for (SQInteger i = start; i + sub->len <= s->len; i++)
        if (memcmp(s->data + i, sub->data, (size_t)sub->len) == 0) return ret(v, vInt(i));
    return ret(v, vNull());
}
SQInteger str_case(SQVM* v, bool upper) {
    SQString* s = STR(ARG(0));
    std::string r(s->data, (size_t)s->len);
    // The cast to unsigned char is needed because toupper and tolower are undefined for negative
    // values, which bytes above 127 can be in a signed char. Bytes are converted one by one, so
    // multi-byte characters are not treated as units.
    for (char& c : r) c = upper ? (char)toupper((unsigned char)c) : (char)tolower((unsigned char)c);
    return ret(v, str(v, r));
}
SQInteger str_tolower(SQVM* v) { return str_case(v, false); }
SQInteger str_toupper(SQVM* v) { return str_case(v, true); }

// ---- tables ----
SQInteger table_rawdelete(SQVM* v) {
    Value out;
    Value t = ARG(0);
    // The value is fetched before the removal because it is the result. A missing key gives null,
    // not an error.
    if (!TABLE(t)->get(ARG(1), out)) return ret(v, vNull());
    TABLE(t)->remove(ARG(1));
    return ret(v, out);
}
SQInteger table_setdelegate(SQVM* v) {
    Value t = ARG(0);
    Value d = ARG(1);
    if (d._type == OT_NULL)
        TABLE(t)->delegate = nullptr;
    else if (d._type == OT_TABLE) {
        // Walks the chain that starts at the new delegate, which also catches a table set as its
        // own delegate. A cycle would make this loop, and any other walk up the chain, run
        // forever.
        for (SQTable* p = TABLE(d); p; p = p->delegate)
            if (p == TABLE(t)) return err(v, "delegate cycle");
        TABLE(t)->delegate = TABLE(d);
    } else
        return err(v, "table or null expected");
    return ret(v, t);
}
SQInteger table_getdelegate(SQVM* v) { return ret(v, vObjOrNull(TABLE(ARG(0))->delegate)); }
// Collects keys or values in slot order, skipping unused slots, whose key is null. Both lists
// follow the same order, so they match index by index while the table stays unchanged between the
// calls.
SQInteger table_keysvalues(SQVM* v, bool keys) {
    SQTable* t = TABLE(ARG(0));
    SQArray* a = sqNewArray(v->ss, 0);
    for (const TNode& n : t->nodes)
        if (n.key._type != OT_NULL) a->values.push_back(keys ? n.key : n.val);
    return ret(v, vObj(a));
}
SQInteger table_keys(SQVM* v) { return table_keysvalues(v, true); }
SQInteger table_values(SQVM* v) { return table_keysvalues(v, false); }
SQInteger table_filter(SQVM* v) {
    Value src = ARG(0);
    Value fn = ARG(1);
    SQTable* out = sqNewTable(v->ss, 0);
    // The result table stays on the stack while the callbacks run, and is the value that return 1
    // hands back.
    vmPush(v, vObj(out));
    for (size_t i = 0; i < TABLE(src)->nodes.size(); i++) {
        // The node is copied and the size is read again each round, because the callback may
        // change the source table and move its nodes. A reference held across the call could
        // dangle.
        TNode n = TABLE(src)->nodes[i];
        if (n.key._type == OT_NULL) continue;
        // The callback gets the root table as its "this", then the key and the value.
        Value args[3] = {v->roottable, n.key, n.val};
        Value r;
        if (!vmCallWith(v, fn, args, 3, r, v->raiseError)) return SQ_ERROR;
        if (!isFalse(r)) out->newSlot(n.key, n.val);
    }
    return 1;
}

// ---- arrays ----
SQArray* self(SQVM* v) { return ARRAY(ARG(0)); }
SQInteger arr_append(SQVM* v) {
    // With no memory limit set, the reservation check is skipped for this frequent operation; the
    // added size is still accounted below.
    if (v->ss->memLimit && !sqReserveBytes(v, sizeof(Value))) return SQ_ERROR;
    self(v)->values.push_back(ARG(1));
    // Recorded by hand because push_back grows the vector without the shared state knowing.
    sqAccount(v->ss, sizeof(Value));
    return ret(v, ARG(0));
}
SQInteger arr_extend(SQVM* v) {
    if (ARG(1)._type != OT_ARRAY) return err(v, "array expected");
    // Works on a copy, since a.extend(a) would otherwise insert from a vector whose iterators
    // become invalid as it grows.
    std::vector<Value> add = ARRAY(ARG(1))->values;
    if (!sqReserveBytes(v, add.size() * sizeof(Value))) return SQ_ERROR;
    self(v)->values.insert(self(v)->values.end(), add.begin(), add.end());
    return ret(v, ARG(0));
}
SQInteger arr_pop(SQVM* v) {
    std::vector<Value>& a = self(v)->values;
    if (a.empty()) return err(v, "pop on a empty array");
    // An element stored as a weak reference is returned as the object it refers to. It must be
    // read before pop_back destroys the slot.
    Value last = derefWeak(a.back());
    a.pop_back();
    return ret(v, last);
}
SQInteger arr_top(SQVM* v) {
    std::vector<Value>& a = self(v)->values;
    if (a.empty()) return err(v, "top() on a empty array");
    return ret(v, derefWeak(a.back()));
}
SQInteger arr_insert(SQVM* v) {
    std::vector<Value>& a = self(v)->values;
    SQInteger i = numToInt(ARG(1));
    // An index equal to the size is valid and appends; arr_remove refuses it, as there is no
    // element there.
    if (i < 0 || i > (SQInteger)a.size()) return err(v, "index out of range");
    a.insert(a.begin() + i, ARG(2));
    return ret(v, ARG(0));
}
SQInteger arr_remove(SQVM* v) {
    std::vector<Value>& a = self(v)->values;
    SQInteger i = numToInt(ARG(1));
    if (i < 0 || i >= (SQInteger)a.size()) return err(v, "index out of range");
    // Copied out before erase shifts the later elements down over this slot.
    Value old = derefWeak(a[(size_t)i]);
    a.erase(a.begin() + i);
    return ret(v, old);
}
SQInteger arr_resize(SQVM* v) {
    std::vector<Value>& a = self(v)->values;
    SQInteger n = numToInt(ARG(1));
    if (n < 0) return err(v, "negative size");
    // Only growth is reserved, and the size test also keeps the unsigned subtraction from wrapping
    // when the array shrinks.
    if ((size_t)n > a.size() && !sqReserveBytes(v, ((size_t)n - a.size()) * sizeof(Value))) return SQ_ERROR;
    if (!sqCharge(v, (size_t)n * 4)) return SQ_ERROR;
    // Must come before the resize, while a.size() is still the old size. The signed difference
    // lets shrinking give memory back: from 10 to 4 it accounts for -6 values.
    sqAccount(v->ss, ((ptrdiff_t)n - (ptrdiff_t)a.size()) * (ptrdiff_t)sizeof(Value));
    // The fill value goes only into added slots; existing elements keep their values.
    a.resize((size_t)n, ARGC > 2 ? ARG(2) : vNull());
    return ret(v, ARG(0));
}
SQInteger arr_reverse(SQVM* v) {
    std::vector<Value>& a = self(v)->values;
    // j is one past the right-hand element, and comparing i + 1 with j avoids subtracting from an
    // unsigned 0 on an empty array. With five elements it swaps 0 with 4 and 1 with 3, then stops
    // at the middle.
    for (size_t i = 0, j = a.size(); i + 1 < j; i++, j--) std::swap(a[i], a[j - 1]);
    return ret(v, ARG(0));
}
SQInteger arr_slice(SQVM* v) {
    std::vector<Value>& a = self(v)->values;
    SQInteger s, e;
    if (!sliceRange(v, (SQInteger)a.size(), s, e)) return SQ_ERROR;
    SQArray* r = sqNewArray(v->ss, 0);
    // Copies the values, so the new array is separate, but objects inside it are shared with the
    // source.
    r->values.assign(a.begin() + s, a.begin() + e);
    return ret(v, vObj(r));
}
SQInteger arr_sort(SQVM* v) {
    // Without a comparator, null is passed and sqArraySort falls back to vmCompare. The array
    // itself is sorted and returned, not a copy.
    Value cmp = ARGC > 1 ? ARG(1) : vNull();
    if (!sqArraySort(v, self(v), cmp)) return SQ_ERROR;
    return ret(v, ARG(0));
}
SQInteger arr_map(SQVM* v) {
    Value src = ARG(0), fn = ARG(1);
    SQArray* out = sqNewArray(v->ss, 0);
    vmPush(v, vObj(out));
    // Size and element are fetched anew each round, because the callback can grow or shrink the
    // source. Elements it appends are mapped too.
    for (size_t i = 0; i < ARRAY(src)->values.size(); i++) {
        Value args[2] = {v->roottable, ARRAY(src)->values[i]};
        Value r;
        if (!vmCallWith(v, fn, args, 2, r, v->raiseError)) return SQ_ERROR;
        out->values.push_back(r);
    }
    return 1;
}
SQInteger arr_apply(SQVM* v) {
    Value src = ARG(0), fn = ARG(1);
    for (size_t i = 0; i < ARRAY(src)->values.size(); i++) {
        Value args[2] = {v->roottable, ARRAY(src)->values[i]};
        Value r;
        if (!vmCallWith(v, fn, args, 2, r, v->raiseError)) return SQ_ERROR;
        // Checked again after the call, because the callback may have shortened the array. When a
        // later callback fails, elements already replaced keep their new values.
        if (i < ARRAY(src)->values.size()) ARRAY(src)->values[i] = r;
    }
    return ret(v, src);
}
// Folds from the left: for [1, 2, 3] and a sum, fn gets (1, 2), then (3, 3), and the result is 6.
// An empty array gives null, and a single element is returned without calling fn.
SQInteger arr_reduce(SQVM* v) {
    Value src = ARG(0), fn = ARG(1);
    std::vector<Value>& a = ARRAY(src)->values;
    if (a.empty()) return ret(v, vNull());
    Value acc = a[0];
    for (size_t i = 1; i < ARRAY(src)->values.size(); i++) {
        // Keeps the accumulator on the VM stack during the call; it may be an object that only the
        // previous callback result refers to.
        vmPush(v, acc);
        Value args[3] = {v->roottable, acc, ARRAY(src)->values[i]};
        Value r;
        bool ok = vmCallWith(v, fn, args, 3, r, v->raiseError);
        // Popped before the result is tested, so the stack is balanced on the error path as well.
        v->top--;
        if (!ok) return SQ_ERROR;
        acc = r;
    }
    return ret(v, acc);
}
SQInteger arr_filter(SQVM* v) {
    Value src = ARG(0), fn = ARG(1);
    SQArray* out = sqNewArray(v->ss, 0);
    vmPush(v, vObj(out));
    for (size_t i = 0; i < ARRAY(src)->values.size(); i++) {
        // The copy makes the result hold the element that was tested, even if the callback
        // overwrites that slot.
        Value item = ARRAY(src)->values[i];
        // The index comes first and the element second, unlike arr_map, which passes the element
        // alone.
        Value args[3] = {v->roottable, vInt((SQInteger)i), item};
        Value r;
        if (!vmCallWith(v, fn, args, 3, r, v->raiseError)) return SQ_ERROR;
        if (!isFalse(r)) out->values.push_back(item);
    }
    return 1;
}
// Returns the index of the first element that vmEqual accepts, or null when there is none.
SQInteger arr_find(SQVM* v) {
    std::vector<Value>& a = self(v)->values;
    for (size_t i = 0; i < a.size(); i++)
        if (vmEqual(a[i], ARG(1))) return ret(v, vInt((SQInteger)i));
    return ret(v, vNull());
}

// ---- functions ----
SQInteger fn_call(SQVM* v) {
    Value r;
    // The "this" of the called function is required, although the -1 in the delegate table lets a
    // call without it through.
    if (ARGC < 2) return err(v, "wrong number of parameters");
    // The arguments are used where they lie: f.call(env, x) has ARGC 3, so two values are passed
    // starting at stackbase + 1, with env as "this".
    if (!vmCall(v, ARG(0), v->stackbase + 1, ARGC - 1, r, v->raiseError)) return SQ_ERROR;
    return ret(v, r);
}
SQInteger fn_pcall(SQVM* v) {
    Value r;
    if (ARGC < 2) return err(v, "wrong number of parameters");
    // Differs from fn_call only in passing false for the raise flag. The failure itself still goes
    // back to the caller as SQ_ERROR.
    if (!vmCall(v, ARG(0), v->stackbase + 1, ARGC - 1, r, false)) return SQ_ERROR;
    return ret(v, r);
}
SQInteger fn_acallImpl(SQVM* v, bool raise) {
    if (ARG(1)._type != OT_ARRAY) return err(v, "array expected");
    // Copied because the called function may change the array while args.data() is in use. Its
    // first element serves as "this", which is why an empty array is refused.
    std::vector<Value> args = ARRAY(ARG(1))->values;
    if (args.empty()) return err(v, "wrong number of parameters");
    Value r;
    if (!vmCallWith(v, ARG(0), args.data(), (SQInteger)args.size(), r, raise && v->raiseError)) return SQ_ERROR;
    return ret(v, r);
}
SQInteger fn_acall(SQVM* v) { return fn_acallImpl(v, true); }
SQInteger fn_pacall(SQVM* v) { return fn_acallImpl(v, false); }
SQInteger fn_bindenv(SQVM* v) {
    vmPush(v, ARG(1));
    // Squirrel API indexes start at 1, so 1 names the closure in ARG(0). The call takes the
    // environment off the stack and leaves the new bound closure as the result.
    if (SQ_FAILED(sq_bindenv(v, 1))) return SQ_ERROR;
    return 1;
}
SQInteger fn_getinfos(SQVM* v) {
    Value f = ARG(0);
    SQTable* t = sqNewTable(v->ss, 6);
    vmPush(v, vObj(t));
    if (f._type == OT_CLOSURE) {
        SQFuncProto* p = CLOSURE(f)->proto;
        t->newSlot(str(v, "native"), vBool(false));
        t->newSlot(str(v, "name"), vObjOrNull(p->name));
        t->newSlot(str(v, "src"), vObjOrNull(p->source));
        SQArray* params = sqNewArray(v->ss, 0);
        t->newSlot(str(v, "parameters"), vObj(params));
        // "this" is listed first, so "parameters" has one entry more than paramNames.
        params->values.push_back(vObj(v->ss->strThis));
        for (SQString* s : p->paramNames) params->values.push_back(vObj(s));
        SQArray* defs = sqNewArray(v->ss, 0);
        t->newSlot(str(v, "defparams"), vObj(defs));
        defs->values = CLOSURE(f)->defaults;
        // Given as the integer 1 or 0, unlike "native", which is a bool.
        t->newSlot(str(v, "varargs"), vInt(p->vargvReg >= 0 ? 1 : 0));
    } else {
        // The "c" mask admits two closure kinds, so what is not a script closure is taken as
        // native. Its table has other keys, so scripts should look at "native" first.
        SQNativeClosure* n = NATIVE(f);
        t->newSlot(str(v, "native"), vBool(true));
        t->newSlot(str(v, "name"), vObjOrNull(n->name));
        t->newSlot(str(v, "paramscheck"), vInt(n->nparamscheck));
        SQArray* tc = sqNewArray(v->ss, 0);
        t->newSlot(str(v, "typecheck"), vObj(tc));
        for (SQInteger m : n->typecheck) tc->values.push_back(vInt(m));
    }
    return 1;
}

// ---- generators, threads ----
SQInteger gen_getstatus(SQVM* v) {
    SQGenerator* g = GENERATOR(ARG(0));
    // Any state other than dead or running is reported as "suspended".
    const char* s = g->state == GEN_DEAD ? "dead" : g->state == GEN_RUNNING ? "running" : "suspended";
    return ret(v, str(v, s));
}
SQInteger thread_getstatus(SQVM* v) {
    SQVM* t = THREAD(ARG(0));
    // suspended is tested first because a suspended thread keeps its frames and would otherwise
    // look like a running one.
    const char* st = t->suspended ? "suspended" : t->frames.empty() ? "idle" : "running";
    return ret(v, str(v, st));
}
// A thread's error goes on in the thread that called or woke it. When the thread reported it
// already, the caller does not report it again (a chain of threads gives one report).
SQInteger passError(SQVM* v, SQVM* t) {
    vmThrow(v, t->lasterror);
    v->errorReported = t->errorReported;
    return SQ_ERROR;
}
// Runs the thread's function; returns its result, or the value handed to suspend().
SQInteger thread_call(SQVM* v) {
    SQVM* t = THREAD(ARG(0));
    // A thread that is running or waiting in suspend() cannot be started again; the latter has to
    // go through wakeup.
    if (!t->frames.empty() || t->suspended) return err(v, "wrong status");
    if (t->top < 1) return err(v, "thread has no function");
    // Slot 0 holds the function that base_newthread put there. It stays through a run, so a
    // finished thread can be called again.
    Value fn = t->stack[0];
    t->top = 1;
    vmPush(t, v->roottable);
    // Moves the arguments over to the other VM's stack. For call(a, b) its top becomes 4: the
    // function, the root table as "this", a and b, so vmCall below gets three values from slot 1.
    for (SQInteger i = 1; i < ARGC; i++) vmPush(t, ARG(i));
    Value r;
    bool ok = vmCall(t, fn, 1, t->top - 1, r, v->raiseError && v->traps.empty());
    if (!ok) {
        t->top = 1;
        return passError(v, t);
    }
    // After a suspension the stack must stay as it is, since wakeup goes on with the frames and
    // values in it.
    if (!t->suspended) t->top = 1;
    return ret(v, r);
}
SQInteger thread_wakeupImpl(SQVM* v, bool throwIt) {
    SQVM* t = THREAD(ARG(0));
    if (!t->suspended) return err(v, "cannot wakeup a thread that is not suspended");
    // The depth is counted in the shared state, so threads that wake one another in a chain share
    // a single limit.
    if (v->ss->nativeDepth >= SQ_MAX_NATIVE_NESTING) return err(v, "stack overflow");
    Value r;
    // The optional argument is what the sleeping suspend() call returns, or, with throwIt set,
    // what is thrown at that point.
    bool ok = vmWakeup(t, ARGC > 1 ? ARG(1) : vNull(), r, v->raiseError && v->traps.empty(), throwIt);
    if (!ok) {
        t->top = 1;
        return passError(v, t);
    }
    if (!t->suspended) t->top = 1;
    return ret(v, r);
}
SQInteger thread_wakeup(SQVM* v) { return thread_wakeupImpl(v, false); }
SQInteger thread_wakeupthrow(SQVM* v) { return thread_wakeupImpl(v, true); }
SQInteger thread_getstackinfos(SQVM* v) {
    SQVM* t = THREAD(ARG(0));
    SQStackInfos si;
    if (SQ_FAILED(sq_stackinfos(t, numToInt(ARG(1)), &si))) return ret(v, vNull());
    // The information comes from the other thread, but the table is built on the caller's stack,
    // where the result belongs. Unlike base_getstackinfos, it holds no locals.
    SQTable* tb = sqNewTable(v->ss, 3);
    vmPush(v, vObj(tb));
    tb->newSlot(str(v, "func"), si.funcname ? str(v, si.funcname) : str(v, "unknown"));
    tb->newSlot(str(v, "src"), si.source ? str(v, si.source) : str(v, "unknown"));
    tb->newSlot(str(v, "line"), vInt(si.line));
    return 1;
}
SQInteger base_newthread(SQVM* v) {
    // The new VM takes over root table, error handler and foreign pointer as they are now; later
    // changes in the creator do not follow. Nothing runs until thread_call.
    SQVM* t = sqNewThread(v->ss, 256);
    t->foreignptr = v->foreignptr;
    t->roottable = v->roottable;
    t->errorHandler = v->errorHandler;
    vmPush(t, ARG(1));
    return ret(v, vObj(t));
}

// ---- classes and instances ----
SQInteger class_getattributes(SQVM* v) {
    SQClass* c = CLASS(ARG(0));
    Value key = ARG(1);
    // A null key stands for the class itself rather than a member.
    if (key._type == OT_NULL) return ret(v, c->attrs);
    Value enc;
    if (!c->members->get(key, enc)) return err(v, "wrong index");
    // A member entry packs its kind into the low two bits and its index above them: 13 gives kind
    // 1 and index 3. The kind chooses which attribute vector the index applies to.
    SQInteger e = enc._unVal.nInteger;
    return ret(v, (e & 3) == MEMBER_FIELD ? c->fieldAttrs[(size_t)(e >> 2)] : c->methodAttrs[(size_t)(e >> 2)]);
}
SQInteger class_setattributes(SQVM* v) {
    SQClass* c = CLASS(ARG(0));
    Value key = ARG(1);
    Value old;
    if (key._type == OT_NULL) {
        old = c->attrs;
        c->attrs = ARG(2);
        return ret(v, old);
    }
    Value enc;
    if (!c->members->get(key, enc)) return err(v, "wrong index");
    SQInteger e = enc._unVal.nInteger;
    // A reference, so that the old value can be read and replaced in the same slot, be it a
    // field's or a method's.
    Value& slot = (e & 3) == MEMBER_FIELD ? c->fieldAttrs[(size_t)(e >> 2)] : c->methodAttrs[(size_t)(e >> 2)];
    old = slot;
    slot = ARG(2);
    return ret(v, old);
}
SQInteger class_newmember(SQVM* v) {
    // Attributes come before the static flag, so a script that wants a static member without
    // attributes has to pass null for them.
    Value attrs = ARGC > 3 ? ARG(3) : vNull();
    bool bstatic = ARGC > 4 && !isFalse(ARG(4));
    if (!vmNewSlot(v, ARG(0), ARG(1), ARG(2), attrs, bstatic, false)) return SQ_ERROR;
    return 0;
}
SQInteger class_rawnewmember(SQVM* v) {
    Value attrs = ARGC > 3 ? ARG(3) : vNull();
    bool bstatic = ARGC > 4 && !isFalse(ARG(4));
    // The final true is the sole difference from class_newmember, which passes false.
    if (!vmNewSlot(v, ARG(0), ARG(1), ARG(2), attrs, bstatic, true)) return SQ_ERROR;
    return 0;
}
// Only creates the instance; no constructor call is made here.
SQInteger class_instance(SQVM* v) { return ret(v, vObj(sqNewInstance(v->ss, CLASS(ARG(0))))); }
SQInteger class_getbase(SQVM* v) { return ret(v, vObjOrNull(CLASS(ARG(0))->base)); }
SQInteger inst_getclass(SQVM* v) { return ret(v, vObj(INSTANCE(ARG(0))->cls)); }
SQInteger weak_ref(SQVM* v) { return ret(v, WEAKREF(ARG(0))->obj); }

// One row of a registration table. nparams includes slot 0: a positive number is exact, and a
// negative one is a minimum, so -2 asks for the receiver and at least one argument. A null mask
// leaves types unchecked. A row with a null name ends the table, and makeDelegate would run past
// the array without it.
struct Reg {
    const char* name;
    SQFUNCTION f;
    SQInteger nparams;
    const char* mask;
};

SQTable* makeDelegate(SQSharedState* ss, const Reg* regs) {
    SQTable* t = sqNewTable(ss, 0);
    for (const Reg* r = regs; r->name; r++) {
        SQNativeClosure* nc = sqNewNativeClosure(ss, r->f);
        nc->name = sqNewString(ss, r->name, -1);
        nc->nparamscheck = r->nparams;
        if (r->mask) {
            // One round per parameter, with p moved on inside. Letters joined by '|' widen the
            // same parameter: "cx|y|t" gives two entries, closures for slot 0 and instance, class
            // or table for slot 1.
            for (const char* p = r->mask; *p;) {
                SQInteger m = 0;
                for (;;) {
                    char c = *p++;
                    switch (c) {
                        case 'o':
                            m |= _RT_NULL;
                            break;
                        case 'i':
                            m |= _RT_INTEGER;
                            break;
                        case 'f':
                            m |= _RT_FLOAT;
                            break;
                        case 'n':
                            m |= _RT_INTEGER | _RT_FLOAT;
                            break;
                        case 's':
                            m |= _RT_STRING;
                            break;
                        case 't':
                            m |= _RT_TABLE;
                            break;
                        case 'a':
                            m |= _RT_ARRAY;
                            break;
                        case 'c':
                            m |= _RT_CLOSURE | _RT_NATIVECLOSURE;
                            break;
                        case 'b':
                            m |= _RT_BOOL;
                            break;
                        case 'x':
                            m |= _RT_INSTANCE;
                            break;
                        case 'y':
                            m |= _RT_CLASS;
                            break;
                        case 'g':
                            m |= _RT_GENERATOR;
                            break;
                        case 'v':
                            m |= _RT_THREAD;
                            break;
                        case 'r':
                            m |= _RT_WEAKREF;
                            break;
                        case '.':
                            // Sets all bits, meaning any type; letters joined after it cannot
                            // narrow it again, so "t.|o" still accepts anything in its second
                            // slot.
                            m = -1;
                            break;
                        default:
                            break;
                    }
                    // A letter not followed by '|' ends the parameter, and the next one starts a
                    // new entry.
                    if (*p != '|') break;
                    p++;
                }
                nc->typecheck.push_back(m);
            }
        }
        t->newSlot(vObj(nc->name), vObj(nc));
    }
    return t;
}

const Reg kTableDelegate[] = {{"len", obj_len, 1, "t"},
                              {"rawget", obj_rawget, 2, "t"},
                              {"rawset", obj_rawset, 3, "t"},
                              {"rawdelete", table_rawdelete, 2, "t"},
                              {"rawin", obj_rawin, 2, "t"},
                              {"weakref", obj_weakref, 1, nullptr},
                              {"tostring", obj_tostring, 1, nullptr},
                              {"clear", obj_clear, 1, "t"},
                              {"setdelegate", table_setdelegate, 2, "t.|o"},
                              {"getdelegate", table_getdelegate, 1, "t"},
                              {"filter", table_filter, 2, "tc"},
                              {"keys", table_keys, 1, "t"},
                              {"values", table_values, 1, "t"},
                              {nullptr, nullptr, 0, nullptr}};
// "append" and "push" are two names for one function. In "ann|o" the end of a slice may be null,
// which sliceRange reads as the length.
const Reg kArrayDelegate[] = {{"len", obj_len, 1, "a"},
                              {"append", arr_append, 2, "a"},
                              {"push", arr_append, 2, "a"},
                              {"extend", arr_extend, 2, "aa"},
                              {"pop", arr_pop, 1, "a"},
                              {"top", arr_top, 1, "a"},
                              {"insert", arr_insert, 3, "an"},
                              {"remove", arr_remove, 2, "an"},
                              {"resize", arr_resize, -2, "an"},
                              {"sort", arr_sort, -1, "ac"},
                              {"reverse", arr_reverse, 1, "a"},
                              {"slice", arr_slice, -1, "ann|o"},
                              {"weakref", obj_weakref, 1, nullptr},
                              {"tostring", obj_tostring, 1, nullptr},
                              {"clear", obj_clear, 1, "a"},
                              {"map", arr_map, 2, "ac"},
                              {"apply", arr_apply, 2, "ac"},
                              {"reduce", arr_reduce, 2, "ac"},
                              {"filter", arr_filter, 2, "ac"},
                              {"find", arr_find, 2, "a."},
                              {nullptr, nullptr, 0, nullptr}};
const Reg kStringDelegate[] = {
    {"len", obj_len, 1, "s"},           {"tointeger", str_tointeger, -1, "sn"}, {"tofloat", str_tofloat, 1, "s"},
    {"tostring", obj_tostring, 1, "s"}, {"slice", str_slice, -1, "snn|o"},      {"find", str_find, -2, "s.n"},
    {"tolower", str_tolower, 1, "s"},   {"toupper", str_toupper, 1, "s"},       {"weakref", obj_weakref, 1, nullptr},
    {nullptr, nullptr, 0, nullptr}};
// The "n|b" masks let bools in beside numbers, which is why the conversion functions handle
// OT_BOOL themselves.
const Reg kNumberDelegate[] = {{"tointeger", num_tointeger, 1, "n|b"}, {"tofloat", num_tofloat, 1, "n|b"},
                               {"tostring", obj_tostring, 1, "."},     {"tochar", num_tochar, 1, "n|b"},
                               {"weakref", obj_weakref, 1, nullptr},   {nullptr, nullptr, 0, nullptr}};
const Reg kClosureDelegate[] = {
    {"call", fn_call, -1, "c"},           {"pcall", fn_pcall, -1, "c"},         {"acall", fn_acall, 2, "ca"},
    {"pacall", fn_pacall, 2, "ca"},       {"weakref", obj_weakref, 1, nullptr}, {"tostring", obj_tostring, 1, nullptr},
    {"bindenv", fn_bindenv, 2, "cx|y|t"}, {"getinfos", fn_getinfos, 1, "c"},    {nullptr, nullptr, 0, nullptr}};
const Reg kGeneratorDelegate[] = {{"getstatus", gen_getstatus, 1, "g"},
                                  {"weakref", obj_weakref, 1, nullptr},
                                  {"tostring", obj_tostring, 1, nullptr},
                                  {nullptr, nullptr, 0, nullptr}};
const Reg kThreadDelegate[] = {{"call", thread_call, -1, "v"},
                               {"getstatus", thread_getstatus, 1, "v"},
                               {"wakeup", thread_wakeup, -1, "v"},
                               {"wakeupthrow", thread_wakeupthrow, -2, "v"},
                               {"getstackinfos", thread_getstackinfos, 2, "vn"},
                               {"weakref", obj_weakref, 1, nullptr},
                               {"tostring", obj_tostring, 1, nullptr},
                               {nullptr, nullptr, 0, nullptr}};
// The -3 of the two member functions covers class, key and value; attributes and the static flag
// are optional beyond that.
const Reg kClassDelegate[] = {{"getattributes", class_getattributes, 2, "y."},
                              {"setattributes", class_setattributes, 3, "y.."},
                              {"rawget", obj_rawget, 2, "y"},
                              {"rawset", obj_rawset, 3, "y"},
                              {"rawin", obj_rawin, 2, "y"},
                              {"weakref", obj_weakref, 1, nullptr},
                              {"tostring", obj_tostring, 1, nullptr},
                              {"newmember", class_newmember, -3, "y"},
                              {"rawnewmember", class_rawnewmember, -3, "y"},
                              {"instance", class_instance, 1, "y"},
                              {"getbase", class_getbase, 1, "y"},
                              {nullptr, nullptr, 0, nullptr}};
const Reg kInstanceDelegate[] = {{"getclass", inst_getclass, 1, "x"},  {"rawget", obj_rawget, 2, "x"},
                                 {"rawset", obj_rawset, 3, "x"},       {"rawin", obj_rawin, 2, "x"},
                                 {"weakref", obj_weakref, 1, nullptr}, {"tostring", obj_tostring, 1, nullptr},
                                 {nullptr, nullptr, 0, nullptr}};
const Reg kWeakRefDelegate[] = {{"ref", weak_ref, 1, "r"},
                                {"weakref", obj_weakref, 1, nullptr},
                                {"tostring", obj_tostring, 1, nullptr},
                                {nullptr, nullptr, 0, nullptr}};

// Slot 0 is the environment here, not a receiver, so masks begin with '.' and print's count of 2
// means one script argument.
const Reg kBaseFuncs[] = {{"print", base_print, 2, nullptr},
                          {"error", base_error, 2, nullptr},
                          {"type", base_type, 2, nullptr},
                          {"assert", base_assert, -2, nullptr},
                          {"array", base_array, -2, ".n"},
                          {"getroottable", base_getroottable, 1, nullptr},
                          {"setroottable", base_setroottable, 2, nullptr},
                          {"getconsttable", base_getconsttable, 1, nullptr},
                          {"setconsttable", base_setconsttable, 2, nullptr},
                          {"compilestring", base_compilestring, -2, ".ss"},
                          {"callee", base_callee, 1, nullptr},
                          {"seterrorhandler", base_seterrorhandler, 2, nullptr},
                          {"geterrorhandler", base_geterrorhandler, 1, nullptr},
                          {"collectgarbage", base_collectgarbage, 1, nullptr},
                          {"resurrectunreachable", base_resurrectunreachable, 1, nullptr},
                          {"enabledebuginfo", base_enabledebuginfo, 2, nullptr},
                          {"getstackinfos", base_getstackinfos, 2, ".n"},
                          {"newthread", base_newthread, 2, ".c"},
                          {"suspend", base_suspend, -1, nullptr},
                          {"setdebughook", base_dummy, 2, nullptr},
                          {"dummy", base_dummy, -1, nullptr},
                          {nullptr, nullptr, 0, nullptr}};

}  // namespace

// The index is the only link between a table and its value type, so this order must match the code
// that reads ss->delegates.
void sqInitDelegates(SQSharedState* ss, SQVM*) {
    ss->delegates[0] = makeDelegate(ss, kTableDelegate);
    ss->delegates[1] = makeDelegate(ss, kArrayDelegate);
    ss->delegates[2] = makeDelegate(ss, kStringDelegate);
    ss->delegates[3] = makeDelegate(ss, kNumberDelegate);
    ss->delegates[4] = makeDelegate(ss, kClosureDelegate);
    ss->delegates[5] = makeDelegate(ss, kGeneratorDelegate);
    ss->delegates[6] = makeDelegate(ss, kThreadDelegate);
    ss->delegates[7] = makeDelegate(ss, kClassDelegate);
    ss->delegates[8] = makeDelegate(ss, kInstanceDelegate);
    ss->delegates[9] = makeDelegate(ss, kWeakRefDelegate);
}

void sqRegisterBaseLib(SQVM* v) {
    SQSharedState* ss = v->ss;
    // Read without a type test, so the VM must already have a table as its root when this is
    // called.
    SQTable* root = TABLE(v->roottable);
    // Reuses the delegate builder to make the closures; the table is temporary, and its entries
    // are copied into the root.
    SQTable* funcs = makeDelegate(ss, kBaseFuncs);
    for (const TNode& n : funcs->nodes) root->newSlot(n.key, n.val);
    root->newSlot(vObj(sqNewString(ss, "_version_", -1)), vObj(sqNewString(ss, SQUIRREL_VERSION, -1)));
    root->newSlot(vObj(sqNewString(ss, "_versionnumber_", -1)), vInt(SQUIRREL_VERSION_NUMBER));
    root->newSlot(vObj(sqNewString(ss, "_charsize_", -1)), vInt(1));
    root->newSlot(vObj(sqNewString(ss, "_intsize_", -1)), vInt(8));
    root->newSlot(vObj(sqNewString(ss, "_floatsize_", -1)), vInt(8));
}

// Merge sort: stays in bounds with any comparator, and stops at the first error.
bool sqArraySort(SQVM* v, SQArray* arr, Value cmp) {
    SQSharedState* ss = v->ss;
    size_t n = arr->values.size();
    // Returns before anything is pushed, so this path needs no stack cleanup.
    if (n < 2) return true;
    // Sorting runs on copies, so a failing comparator leaves arr untouched, and one that changes
    // arr cannot disturb the merge. Both buffers stay on the stack while script code runs.
    SQArray* a = sqNewArray(ss, 0);
    a->values = arr->values;
    vmPush(v, vObj(a));
    SQArray* b = sqNewArray(ss, (SQInteger)n);
    vmPush(v, vObj(b));
    // less can only answer true or false, so an error is signalled through this flag, which the
    // merge loops test.
    bool ok = true;
    auto less = [&](const Value& x, const Value& y) -> bool {
        SQInteger r;
        if (cmp._type == OT_NULL) {
            if (!vmCompare(v, x, y, r)) {
                ok = false;
                return false;
            }
            return r < 0;
        }
        Value args[3] = {v->roottable, x, y};
        Value out;
        if (!vmCallWith(v, cmp, args, 3, out, v->raiseError)) {
            ok = false;
            return false;
        }
        if (!isNumber(out)) {
            ok = false;
            vmError(v, "_cmp must return an integer");
            return false;
        }
        // Compared as a float, so a result of -0.5 still counts as less instead of being cut to 0.
        return numToFloat(out) < 0;
    };
    std::vector<Value>* src = &a->values;
    std::vector<Value>* dst = &b->values;
    // Merges sorted runs of doubling width. Five elements take three passes, with widths 1, 2 and
    // 4.
    for (size_t width = 1; width < n && ok; width *= 2) {
        for (size_t lo = 0; lo < n && ok; lo += 2 * width) {
            // mid and hi are cut off at n. With n = 5, width 2 and lo = 4, both become 5, so the
            // right run is empty and the last element is just copied.
            size_t mid = lo + width < n ? lo + width : n;
            size_t hi = lo + 2 * width < n ? lo + 2 * width : n;
            size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi && ok) {
                // The right element goes first only when it is strictly less; equal elements keep
                // their order, which makes the sort stable.
                if (less((*src)[j], (*src)[i]))
                    (*dst)[k++] = (*src)[j++];
                else
                    (*dst)[k++] = (*src)[i++];
            }
            while (i < mid) (*dst)[k++] = (*src)[i++];
            while (j < hi) (*dst)[k++] = (*src)[j++];
        }
        // The pass just written becomes the input of the next, so after the loop src points to the
        // finished order.
        std::swap(src, dst);
    }
    // The array is written once, at the end, and replaced as a whole: anything the comparator did
    // to arr meanwhile is overwritten.
    if (ok) arr->values = *src;
    // Removes both buffers on success and on failure alike.
    v->top -= 2;
    return ok;
}
