// Values and heap objects of one machine: strings (interned per machine), tables, arrays,
// function prototypes, closures, classes, instances, weak references, generators.
#pragma once

#include "squirrel.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <utility>
#include <string>
#include <vector>

struct SQSharedState;
struct SQVM;

typedef SQObject Value;

struct SQGCObject {
    SQGCObject* gcnext;
    SQObjectType type;
    uint8_t marked;
};

struct SQString : SQGCObject {
    SQString* hnext;
    SQHash hash;
    SQInteger len;
    char data[1];
};

struct SQTable;
struct SQClass;
struct SQFuncProto;

// Metamethods, in the order of their names in the shared state.
enum SQMetaMethod {
    MT_ADD,
    MT_SUB,
    MT_MUL,
    MT_DIV,
    MT_MODULO,
    MT_UNM,
    MT_TYPEOF,
    MT_GET,
    MT_SET,
    MT_NEWSLOT,
    MT_DELSLOT,
    MT_CMP,
    MT_CALL,
    MT_CLONED,
    MT_NEXTI,
    MT_TOSTRING,
    MT_INHERITED,
    MT_NEWMEMBER,
    MT_COUNT
};

// ---- value helpers ----
inline Value vNull() {
    Value v;
    v._type = OT_NULL;
    v._unVal.nInteger = 0;
    return v;
}
inline Value vInt(SQInteger i) {
    Value v;
    v._type = OT_INTEGER;
    v._unVal.nInteger = i;
    return v;
}
inline Value vFloat(SQFloat f) {
    Value v;
    v._type = OT_FLOAT;
    v._unVal.nInteger = 0;
    v._unVal.fFloat = f;
    return v;
}
inline Value vBool(bool b) {
    Value v;
    v._type = OT_BOOL;
    v._unVal.nInteger = b ? 1 : 0;
    return v;
}
inline Value vPtr(SQUserPointer p) {
    Value v;
    v._type = OT_USERPOINTER;
    v._unVal.nInteger = 0;
    v._unVal.pUserPointer = p;
    return v;
}
inline Value vObj(SQGCObject* o) {
    Value v;
    v._type = o->type;
    v._unVal.pGC = o;
    return v;
}
inline Value vObjOrNull(SQGCObject* o) { return o ? vObj(o) : vNull(); }

inline bool isGC(const Value& v) { return (v._type & SQOBJECT_COLLECTABLE) != 0; }
inline bool isNumber(const Value& v) { return (v._type & SQOBJECT_NUMERIC) != 0; }
inline bool isFalse(const Value& v) {
    switch (v._type) {
        case OT_NULL:
            return true;
        case OT_INTEGER:
        case OT_BOOL:
            return v._unVal.nInteger == 0;
        case OT_FLOAT:
            return v._unVal.fFloat == 0.0;
        default:
            return false;
    }
}
inline bool rawEqual(const Value& a, const Value& b) {
    if (a._type != b._type) return false;
    if (a._type == OT_FLOAT) return a._unVal.fFloat == b._unVal.fFloat;
    return a._unVal.nInteger == b._unVal.nInteger;
}

// Saturating float to integer conversion: the C cast is undefined outside the range.
inline SQInteger floatToInt(SQFloat f) {
    if (f != f) return 0;
    if (f >= 9.2233720368547758e18) return INT64_MAX;
    if (f <= -9.2233720368547758e18) return INT64_MIN;
    return (SQInteger)f;
}
inline SQFloat numToFloat(const Value& v) {
    return v._type == OT_INTEGER ? (SQFloat)v._unVal.nInteger : v._unVal.fFloat;
}
inline SQInteger numToInt(const Value& v) {
    return v._type == OT_INTEGER ? v._unVal.nInteger : floatToInt(v._unVal.fFloat);
}

#define STR(v) ((SQString*)(v)._unVal.pGC)
#define TABLE(v) ((SQTable*)(v)._unVal.pGC)
#define ARRAY(v) ((SQArray*)(v)._unVal.pGC)
#define CLOSURE(v) ((SQClosure*)(v)._unVal.pGC)
#define NATIVE(v) ((SQNativeClosure*)(v)._unVal.pGC)
#define CLASS(v) ((SQClass*)(v)._unVal.pGC)
#define INSTANCE(v) ((SQInstance*)(v)._unVal.pGC)
#define WEAKREF(v) ((SQWeakRef*)(v)._unVal.pGC)
#define GENERATOR(v) ((SQGenerator*)(v)._unVal.pGC)
#define THREAD(v) ((SQVM*)(v)._unVal.pGC)
#define FUNCPROTO(v) ((SQFuncProto*)(v)._unVal.pGC)

inline SQHash hashMix(uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    return x;
}
inline SQHash hashValue(const Value& k) {
    if (k._type == OT_STRING) return STR(k)->hash;
    if (k._type == OT_FLOAT && k._unVal.fFloat == 0.0) return hashMix((uint64_t)OT_FLOAT << 40);  // 0.0 == -0.0
    return hashMix((uint64_t)k._unVal.nInteger ^ ((uint64_t)k._type << 40));
}

// A growable array of plain values that grows with realloc, so a big table grows without copying
// its nodes (the allocator moves the pages instead).
template <typename T>
struct PodVector {
    static_assert(std::is_trivially_copyable<T>::value, "plain values only");
    T* p = nullptr;
    size_t n = 0, cap = 0;

    PodVector() = default;
    PodVector(const PodVector&) = delete;
    PodVector& operator=(const PodVector&) = delete;
    ~PodVector() { free(p); }
    size_t size() const { return n; }
    size_t capacity() const { return cap; }
    bool empty() const { return n == 0; }
    T& operator[](size_t i) { return p[i]; }
    const T& operator[](size_t i) const { return p[i]; }
    T* begin() { return p; }
    T* end() { return p + n; }
    const T* begin() const { return p; }
    const T* end() const { return p + n; }
    void reserve(size_t c) {
        if (c > cap) grow(c);
    }
    void push_back(const T& v) {
        if (n == cap) grow(cap ? cap * 2 : 4);
        p[n++] = v;
    }
    void clear() { n = 0; }
    void swap(PodVector& o) {
        std::swap(p, o.p);
        std::swap(n, o.n);
        std::swap(cap, o.cap);
    }
    void grow(size_t c) {
        T* q = (T*)realloc(p, c * sizeof(T));
        if (!q) abort();
        p = q;
        cap = c;
    }
};

// ---- table: insertion ordered nodes with an open-addressing index ----
// While a table's keys are 0, 1, 2 ... in the order they were added (an array-like table being
// filled), node i holds key i: those nodes are found by position and left out of the index.
struct TNode {
    Value key;
    Value val;
};
struct SQTable : SQGCObject {
    SQTable* delegate;
    PodVector<TNode> nodes;      // dead nodes have a null key
    std::vector<int32_t> index;  // -1 empty, else node position
    SQInteger count;
    SQInteger dense = 0;  // nodes [0, dense) hold the keys 0 .. dense-1 and are not in the index

    SQInteger find(const Value& key) const {
        if (key._type == OT_INTEGER && (uint64_t)key._unVal.nInteger < (uint64_t)dense) return key._unVal.nInteger;
        if (index.empty()) return -1;
        size_t mask = index.size() - 1;
        size_t i = (size_t)hashValue(key) & mask;
        for (;;) {
            int32_t n = index[i];
            if (n < 0) return -1;
            if (rawEqual(nodes[(size_t)n].key, key)) return n;
            i = (i + 1) & mask;
        }
    }
    bool get(const Value& key, Value& out) const {
        SQInteger n = find(key);
        if (n < 0) return false;
        out = nodes[(size_t)n].val;
        return true;
    }
    bool set(const Value& key, const Value& val) {
        SQInteger n = find(key);
        if (n < 0) return false;
        nodes[(size_t)n].val = val;
        return true;
    }
    void rehash(size_t want);   // compacts, then indexes for want slots
    void reindex(size_t want);  // rebuilds the index of nodes [dense, end) for want slots
    // Sets key to val, adding the slot when missing; true when it was added.
    bool newSlot(const Value& key, const Value& val);
    bool remove(const Value& key);
    void clear() {
        nodes.clear();
        index.clear();
        count = 0;
        dense = 0;
    }
};

struct SQArray : SQGCObject {
    std::vector<Value> values;
};

// ---- code ----
struct Instr {
    uint8_t op;
    uint8_t x;
    uint16_t pad;
    int32_t a, b, c;
};
struct OuterDesc {
    bool fromLocal;
    int32_t idx;
    SQString* name;
};
struct LineInfo {
    int32_t pc;
    int32_t line;
};
struct LocalInfo {
    SQString* name;
    int32_t reg;
    int32_t startpc;
    int32_t endpc;
};

struct SQFuncProto : SQGCObject {
    std::vector<Instr> code;
    std::vector<Value> k;
    std::vector<SQFuncProto*> protos;
    std::vector<OuterDesc> outers;
    std::vector<LineInfo> lines;
    std::vector<LocalInfo> locals;
    std::vector<SQString*> paramNames;
    int32_t nparams;  // including this
    int32_t ndefaults;
    int32_t stacksize;
    int32_t vargvReg;  // -1 without varargs
    bool generator;
    SQString* name;
    SQString* source;
    int lineAt(size_t pc) const;
};

struct SQOuter : SQGCObject {
    Value* ptr;  // into a stack while open, else &closed
    Value closed;
    SQInteger stackIdx;
    SQOuter* nextOpen;
    SQVM* owner;
};

struct SQClosure : SQGCObject {
    SQFuncProto* proto;
    std::vector<SQOuter*> outers;
    std::vector<Value> defaults;
    Value env;  // bound this, or null
    SQClass* base;
    Value root;  // root table captured by compilation (null = the calling machine's)
};

struct SQNativeClosure : SQGCObject {
    SQFUNCTION f;
    std::vector<Value> outers;
    SQString* name;
    SQInteger nparamscheck;
    std::vector<SQInteger> typecheck;
    Value env;
};

// members table values: (slot << 2) | kind
enum { MEMBER_FIELD = 1, MEMBER_METHOD = 2 };
struct SQClass : SQGCObject {
    SQClass* base;
    SQTable* members;
    std::vector<Value> fields;   // default values of instance fields
    std::vector<Value> methods;  // methods and static members
    std::vector<Value> fieldAttrs, methodAttrs;
    Value attrs;
    bool locked;
    Value meta[MT_COUNT];
    Value ctor;
    SQUserPointer typetag;
};

struct SQInstance : SQGCObject {
    SQClass* cls;
    std::vector<Value> fields;
    SQUserPointer up;
};

struct SQWeakRef : SQGCObject {
    Value obj;
};
// A weak reference read out of a container (table, array, class or instance slot) stands for the
// object it refers to; held in a local it stays a weak reference.
inline const Value& derefWeak(const Value& v) {
    return v._type == OT_WEAKREF ? ((const SQWeakRef*)v._unVal.pGC)->obj : v;
}

enum GenState { GEN_SUSPENDED, GEN_RUNNING, GEN_DEAD };
struct SQGenerator : SQGCObject {
    SQClosure* closure;
    std::vector<Value> regs;
    int32_t pc;
    GenState state;
    std::vector<int32_t> trapPcs;  // catch targets of try blocks open at the yield
    std::vector<int32_t> trapRegs;
};
