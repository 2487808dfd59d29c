// Allocation of heap objects, the per-machine string table and the table container.
#include "sqstate.h"

#include <cstdlib>
#include <new>

// Creates and frees the objects the collector manages, and implements the table container. The
// sqNew functions pass their objects through linkObject(), which puts them at the head of
// ss->objects and counts them; sqFreeObject() takes them out of the counts again. Strings are
// first looked up by content, so equal texts share one object. A table keeps its nodes in one
// array, with a leading run of keys 0, 1, 2 found by position and the rest through a hash index. A
// new object is unmarked, so it must be reachable from a root before the next collection.
static void linkObject(SQSharedState* ss, SQGCObject* o, SQObjectType t, size_t size) {
    o->type = t;
    o->marked = 0;
    o->gcnext = ss->objects;
    ss->objects = o;
    ss->nobjects++;
    ss->bytes += size;
    if (ss->bytes > ss->peakBytes) ss->peakBytes = ss->bytes;
}

// Only tests whether more bytes would fit and records nothing; the count rises when the memory is
// really accounted for. A memLimit of 0 means no limit.
bool sqReserveBytes(SQVM* v, size_t more) {
    SQSharedState* ss = v->ss;
    // No collection here: callers may hold new objects that are not yet reachable. Collections
    // run at the interpreter's safe points, early enough to leave room under the bound.
    if (ss->memLimit && ss->bytes + more > ss->memLimit) return vmError(v, "out of memory");
    // Applies without a memLimit too: a single request above 2 GiB is refused.
    if (more > ((size_t)1 << 31)) return vmError(v, "out of memory");
    return true;
}

// ---- strings ----
// Long strings are hashed on a sample of their characters so building text stays linear;
// interning still compares whole contents.
static SQHash hashString(const char* s, SQInteger len) {
    // Mixing in the length separates strings whose sampled characters agree but whose lengths
    // differ.
    uint64_t h = 1469598103934665603ULL ^ (uint64_t)len;
    // At most 64 characters are sampled. Up to length 63 the step is 1 and all are read; at length
    // 640 it is 11 and 59 are read.
    SQInteger step = (len >> 6) + 1;
    for (SQInteger i = 0; i < len; i += step) {
        h ^= (unsigned char)s[i];
        h *= 1099511628211ULL;
    }
    // The stride can miss the last character, so it is added separately; long names that differ
    // just in their ending then still get different samples. The test keeps the empty string from
    // reading before s.
    if (len > 0) {
        h ^= (unsigned char)s[len - 1];
        h *= 1099511628211ULL;
    }
    return h;
}

static void growStrings(SQStringTable& st) {
    // The bucket count stays a power of two, which lets hash & (n - 1) pick the bucket.
    size_t n = st.buckets.empty() ? 256 : st.buckets.size() * 2;
    std::vector<SQString*> nb(n, nullptr);
    for (SQString* s : st.buckets) {
        while (s) {
            // hnext is reused for the new chain below, so the rest of the old chain must be saved
            // first.
            SQString* next = s->hnext;
            size_t i = s->hash & (n - 1);
            s->hnext = nb[i];
            nb[i] = s;
            s = next;
        }
    }
    st.buckets.swap(nb);
}

// Also creates the buckets on first use. internString() relies on that, because its mask would be
// meaningless with no buckets, so a lookup has to come before it.
static SQString* findString(SQSharedState* ss, const char* s, SQInteger len, SQHash h) {
    SQStringTable& st = ss->strings;
    if (st.buckets.empty()) growStrings(st);
    for (SQString* p = st.buckets[h & (st.buckets.size() - 1)]; p; p = p->hnext) {
        if (p->hash == h && p->len == len && memcmp(p->data, s, (size_t)len) == 0) return p;
    }
    return nullptr;
}

// Expects that findString() has just found no equal string and that h is the hash of str;
// otherwise two objects with the same text would exist and identity would no longer mean equality.
static void internString(SQSharedState* ss, SQString* str, SQHash h) {
    SQStringTable& st = ss->strings;
    linkObject(ss, str, OT_STRING, sizeof(SQString) + (size_t)str->len + 1);
    str->hash = h;
    size_t i = h & (st.buckets.size() - 1);
    str->hnext = st.buckets[i];
    st.buckets[i] = str;
    // Grows once there is more than one string per bucket on average: the 257th string takes 256
    // buckets to 512.
    if (++st.count > st.buckets.size()) growStrings(st);
}

// Header and characters share one malloc block, so a string is released with free(), not delete.
// The closing zero is not counted in len. The result is on no list until it is interned.
static SQString* allocString(SQInteger len) {
    SQString* str = (SQString*)malloc(sizeof(SQString) + (size_t)len + 1);
    if (!str) abort();
    str->len = len;
    str->data[len] = 0;
    return str;
}

// A negative len means s is zero-terminated and gets measured; otherwise it may contain zero
// bytes. The result may be an existing object with other holders, so its text must not be changed.
SQString* sqNewString(SQSharedState* ss, const char* s, SQInteger len) {
    if (len < 0) len = (SQInteger)strlen(s);
    SQHash h = hashString(s, len);
    if (SQString* found = findString(ss, s, len, h)) return found;
    SQString* str = allocString(len);
    if (len) memcpy(str->data, s, (size_t)len);
    internString(ss, str, h);
    return str;
}

SQString* sqNewStringConcat(SQSharedState* ss, const char* a, SQInteger alen, const char* b, SQInteger blen) {
    // The parts are copied once, into the new string; only when an equal string exists already
    // is the copy dropped again.
    SQInteger len = alen + blen;
    SQString* str = allocString(len);
    if (alen) memcpy(str->data, a, (size_t)alen);
    if (blen) memcpy(str->data + alen, b, (size_t)blen);
    SQHash h = hashString(str->data, len);
    if (SQString* found = findString(ss, str->data, len, h)) {
        // Not yet linked or counted, so a plain free() is enough.
        free(str);
        return found;
    }
    internString(ss, str, h);
    return str;
}

// Finds the string by identity in the bucket its stored hash selects, so it must run before the
// memory is freed. Walking by pointer to link treats the head of the chain like any other place.
static void unlinkString(SQSharedState* ss, SQString* s) {
    SQStringTable& st = ss->strings;
    size_t i = s->hash & (st.buckets.size() - 1);
    SQString** pp = &st.buckets[i];
    while (*pp) {
        if (*pp == s) {
            *pp = s->hnext;
            st.count--;
            return;
        }
        pp = &(*pp)->hnext;
    }
}

// ---- table ----
void SQTable::reindex(size_t want) {
    // The index becomes a power of two of at least twice want, which leaves free places for
    // probing to stop at: want 5 gives 16.
    size_t isz = 4;
    while (isz < want * 2) isz <<= 1;
    index.assign(isz, -1);
    size_t mask = isz - 1;
    // The first dense nodes are left out, since their key is their position.
    for (size_t n = (size_t)dense; n < nodes.size(); n++) {
        if (nodes[n].key._type == OT_NULL) continue;
        size_t i = (size_t)hashValue(nodes[n].key) & mask;
        while (index[i] >= 0) i = (i + 1) & mask;
        index[i] = (int32_t)n;
    }
}

// Drops removed nodes, works out the leading run anew and rebuilds the index. Nodes can change
// position here, so positions held from before are no longer valid.
void SQTable::rehash(size_t want) {
    if ((SQInteger)nodes.size() != count) {
        PodVector<TNode> live;
        live.reserve(want);
        for (TNode& n : nodes)
            if (n.key._type != OT_NULL) live.push_back(n);
        nodes.swap(live);
    }
    nodes.reserve(want);
    dense = 0;
    // Node order matters, not just which keys exist: with keys 0, 1, "a", 2 the run is 2 long and
    // the key 2 goes through the index.
    while ((size_t)dense < nodes.size() && nodes[(size_t)dense].key._type == OT_INTEGER &&
           nodes[(size_t)dense].key._unVal.nInteger == dense)
        dense++;
    size_t indexed = nodes.size() - (size_t)dense;
    // The index covers just the nodes outside the run, so the run's share is taken off, but room
    // for those nodes and one more is kept.
    if (want > (size_t)dense) want -= (size_t)dense;
    if (want < indexed + 1) want = indexed + 1;
    reindex(want);
}

// Sets a key, adding it if needed; true means it was added, false that an existing value was
// replaced. The key must not be null, since null marks a removed node.
bool SQTable::newSlot(const Value& key, const Value& val) {
    // As unsigned, a negative key becomes huge, so this one comparison admits exactly 0 to dense.
    // Below dense the node exists; dense itself is the key that could extend the run.
    if (key._type == OT_INTEGER && (uint64_t)key._unVal.nInteger <= (uint64_t)dense) {
        if (key._unVal.nInteger < dense) {
            nodes[(size_t)key._unVal.nInteger].val = val;
            return false;
        }
        if ((SQInteger)nodes.size() == dense) {  // every node is in the run: the next key extends it
            nodes.push_back(TNode{key, val});
            dense++;
            count++;
            return true;
        }
    }
    SQHash h = hashValue(key);
    if (!index.empty()) {
        // one probe finds the slot or the free place for it
        size_t mask = index.size() - 1;
        size_t i = (size_t)h & mask;
        for (;;) {
            int32_t n = index[i];
            if (n < 0) break;
            if (rawEqual(nodes[(size_t)n].key, key)) {
                nodes[(size_t)n].val = val;
                return false;
            }
            i = (i + 1) & mask;
        }
        // Keeps the index at most half full, counting removed nodes too: with 16 places the 8th
        // node goes in, the 9th forces a rebuild.
        if ((nodes.size() - (size_t)dense) * 2 + 2 <= index.size()) {
            index[i] = (int32_t)nodes.size();
            nodes.push_back(TNode{key, val});
            count++;
            return true;
        }
    }
    // Doubling the live count spreads the cost of rebuilding over many insertions: 7 live keys ask
    // for room for 16.
    size_t want = (size_t)count + 1;
    want = want < 4 ? 4 : want * 2;
    rehash(want);
    // The rebuild made the earlier place i invalid, so the probe is repeated. The key is known to
    // be absent, so looking for a free place is enough.
    size_t mask = index.size() - 1;
    size_t i = (size_t)h & mask;
    while (index[i] >= 0) i = (i + 1) & mask;
    index[i] = (int32_t)nodes.size();
    nodes.push_back(TNode{key, val});
    count++;
    return true;
}

bool SQTable::remove(const Value& key) {
    SQInteger n = find(key);
    if (n < 0) return false;
    // The index keeps pointing at the dead node; lookups skip it because a null key never matches.
    // Nodes keep their places (a foreach may be walking them).
    nodes[(size_t)n].key = vNull();
    // The value is cleared too; the collector marks the values of all nodes and would otherwise
    // keep it alive.
    nodes[(size_t)n].val = vNull();
    count--;
    if (n < dense) {
        // the run of counted keys ends before the removed one: the rest goes into the index
        dense = n;
        // Calls reindex() rather than rehash() because the latter would move nodes. Removing 2
        // from keys 0 to 4 leaves a run of 2 and indexes 3 and 4.
        reindex(nodes.size() - (size_t)dense + 1);
    }
    return true;
}

SQTable* sqNewTable(SQSharedState* ss, SQInteger capacity) {
    SQTable* t = new SQTable();
    linkObject(ss, t, OT_TABLE, sizeof(SQTable));
    t->delegate = nullptr;
    t->count = 0;
    // Capacity is a hint: zero, negative or very large values are ignored and the table grows as
    // keys arrive.
    if (capacity > 0 && capacity < 1 << 20) t->rehash((size_t)capacity);
    return t;
}

SQArray* sqNewArray(SQSharedState* ss, SQInteger size) {
    SQArray* a = new SQArray();
    linkObject(ss, a, OT_ARRAY, sizeof(SQArray) + (size_t)size * sizeof(Value));
    a->values.assign((size_t)size, vNull());
    return a;
}

SQFuncProto* sqNewFuncProto(SQSharedState* ss) {
    SQFuncProto* p = new SQFuncProto();
    // Counts the bare object, as code and constants are still empty; objectSize() includes them at
    // the next collection.
    linkObject(ss, p, OT_FUNCPROTO, sizeof(SQFuncProto));
    p->nparams = 1;
    p->ndefaults = 0;
    p->stacksize = 2;
    p->vargvReg = -1;
    p->generator = false;
    p->name = nullptr;
    p->source = nullptr;
    return p;
}

// Returns the line of the last entry at or before pc, so lines must be sorted by pc. With entries
// (0, 10) and (4, 12), pc 3 gives 10 and pc 4 gives 12. Before the first entry the result is -1.
int SQFuncProto::lineAt(size_t pc) const {
    int line = -1;
    for (const LineInfo& li : lines) {
        if ((size_t)li.pc > pc) break;
        line = li.line;
    }
    return line;
}

SQClosure* sqNewClosure(SQSharedState* ss, SQFuncProto* p) {
    SQClosure* c = new SQClosure();
    linkObject(ss, c, OT_CLOSURE, sizeof(SQClosure));
    c->proto = p;
    c->env = vNull();
    c->base = nullptr;
    c->root = vNull();
    return c;
}

SQNativeClosure* sqNewNativeClosure(SQSharedState* ss, SQFUNCTION f) {
    SQNativeClosure* c = new SQNativeClosure();
    linkObject(ss, c, OT_NATIVECLOSURE, sizeof(SQNativeClosure));
    c->f = f;
    c->name = nullptr;
    c->nparamscheck = 0;
    c->env = vNull();
    return c;
}

// A derived class starts from the base's contents at this moment. Its members go into a table of
// its own, so a member added to the base later does not appear here.
SQClass* sqNewClass(SQVM* v, SQClass* base) {
    SQSharedState* ss = v->ss;
    SQClass* c = new SQClass();
    linkObject(ss, c, OT_CLASS, sizeof(SQClass));
    c->base = base;
    c->members = nullptr;
    c->attrs = vNull();
    c->locked = false;
    c->ctor = vNull();
    c->typetag = nullptr;
    for (Value& m : c->meta) m = vNull();
    c->members = sqNewTable(ss, 0);
    if (base) {
        c->members->rehash(base->members->nodes.size() + 4);
        for (const TNode& n : base->members->nodes)
            if (n.key._type != OT_NULL) c->members->newSlot(n.key, n.val);
        c->fields = base->fields;
        c->methods = base->methods;
        c->fieldAttrs = base->fieldAttrs;
        c->methodAttrs = base->methodAttrs;
        for (int i = 0; i < MT_COUNT; i++) c->meta[i] = base->meta[i];
        c->ctor = base->ctor;
        c->typetag = base->typetag;
    }
    return c;
}

SQInstance* sqNewInstance(SQSharedState* ss, SQClass* c) {
    SQInstance* i = new SQInstance();
    linkObject(ss, i, OT_INSTANCE, sizeof(SQInstance) + c->fields.size() * sizeof(Value));
    i->cls = c;
    i->fields = c->fields;
    i->up = nullptr;
    // The fields were just taken from the class, so from now on a change to the class's field list
    // would no longer match this instance.
    c->locked = true;
    return i;
}

SQWeakRef* sqNewWeakRef(SQSharedState* ss, const Value& o) {
    SQWeakRef* w = new SQWeakRef();
    linkObject(ss, w, OT_WEAKREF, sizeof(SQWeakRef));
    w->obj = o;
    return w;
}

SQGenerator* sqNewGenerator(SQSharedState* ss, SQClosure* c) {
    SQGenerator* g = new SQGenerator();
    linkObject(ss, g, OT_GENERATOR, sizeof(SQGenerator));
    g->closure = c;
    g->pc = 0;
    g->state = GEN_SUSPENDED;
    return g;
}

SQOuter* sqNewOuter(SQSharedState* ss) {
    SQOuter* o = new SQOuter();
    linkObject(ss, o, OT_OUTER, sizeof(SQOuter));
    // Points at its own cell from the start, because the collector reads through ptr without
    // testing it for null.
    o->ptr = &o->closed;
    o->closed = vNull();
    o->stackIdx = -1;
    o->nextOpen = nullptr;
    o->owner = nullptr;
    return o;
}

SQVM* sqNewThread(SQSharedState* ss, SQInteger stacksize) {
    SQVM* v = new SQVM();
    linkObject(ss, v, OT_THREAD, sizeof(SQVM));
    v->ss = ss;
    if (stacksize < 64) stacksize = 64;
    v->stack.assign((size_t)stacksize, vNull());
    v->top = 0;
    v->stackbase = 0;
    v->openOuters = nullptr;
    v->lasterror = vNull();
    v->errorReported = false;
    v->errorHandler = vNull();
    v->roottable = vNull();
    v->nativeNesting = 0;
    v->raiseError = true;
    v->inErrorHandler = false;
    v->foreignptr = nullptr;
    v->suspended = false;
    v->suspendValue = vNull();
    v->suspendTarget = -1;
    v->threadState = 0;
    // This list does not keep a thread alive: sqCollect() takes from it just those with
    // nativeNesting above 0.
    ss->threads.push_back(v);
    return v;
}

// The caller must already have unlinked o from ss->objects, as the sweep does. Referenced objects
// are not freed with it, because they are on that list themselves. Sizes are read before the
// delete, and sqCollect() replaces the byte count by a fresh total after its sweep.
void sqFreeObject(SQSharedState* ss, SQGCObject* o) {
    ss->nobjects--;
    switch (o->type) {
        case OT_STRING: {
            SQString* s = (SQString*)o;
            // Has to come before free(), or the bucket chain would lead into released memory.
            unlinkString(ss, s);
            sqAccount(ss, -(ptrdiff_t)(sizeof(SQString) + (size_t)s->len + 1));
            free(s);
            return;
        }
        case OT_TABLE:
            sqAccount(ss, -(ptrdiff_t)sizeof(SQTable));
            delete (SQTable*)o;
            return;
        case OT_ARRAY: {
            SQArray* a = (SQArray*)o;
            sqAccount(ss, -(ptrdiff_t)(sizeof(SQArray) + a->values.size() * sizeof(Value)));
            delete a;
            return;
        }
        case OT_FUNCPROTO:
            sqAccount(ss, -(ptrdiff_t)sizeof(SQFuncProto));
            delete (SQFuncProto*)o;
            return;
        case OT_CLOSURE:
            sqAccount(ss, -(ptrdiff_t)sizeof(SQClosure));
            delete (SQClosure*)o;
            return;
        case OT_NATIVECLOSURE:
            sqAccount(ss, -(ptrdiff_t)sizeof(SQNativeClosure));
            delete (SQNativeClosure*)o;
            return;
        case OT_CLASS:
            sqAccount(ss, -(ptrdiff_t)sizeof(SQClass));
            delete (SQClass*)o;
            return;
        case OT_INSTANCE: {
            SQInstance* i = (SQInstance*)o;
            sqAccount(ss, -(ptrdiff_t)(sizeof(SQInstance) + i->fields.size() * sizeof(Value)));
            delete i;
            return;
        }
        case OT_WEAKREF:
            sqAccount(ss, -(ptrdiff_t)sizeof(SQWeakRef));
            delete (SQWeakRef*)o;
            return;
        case OT_GENERATOR:
            sqAccount(ss, -(ptrdiff_t)sizeof(SQGenerator));
            delete (SQGenerator*)o;
            return;
        case OT_OUTER:
            sqAccount(ss, -(ptrdiff_t)sizeof(SQOuter));
            delete (SQOuter*)o;
            return;
        case OT_THREAD: {
            SQVM* v = (SQVM*)o;
            // Taken off the thread list before deletion, since sqCollect() reads through the
            // entries of that list.
            for (size_t i = 0; i < ss->threads.size(); i++)
                if (ss->threads[i] == v) {
                    ss->threads.erase(ss->threads.begin() + (ptrdiff_t)i);
                    break;
                }
            sqAccount(ss, -(ptrdiff_t)sizeof(SQVM));
            delete v;
            return;
        }
        default:
            return;
    }
}
