// Tracing collector over the machine's object list: marks from the threads' stacks, frames, root,
// constant and registry tables, default delegates and held references; frees everything else, so
// cycles are reclaimed; weak references to freed objects become null.
#include "sqstate.h"

static inline void markObj(SQSharedState* ss, SQGCObject* o) {
    if (o && !o->marked) {
        o->marked = 1;
        if (o->type != OT_STRING) ss->grayStack.push_back(o);
    }
}
static inline void markVal(SQSharedState* ss, const Value& v) {
    if (isGC(v)) markObj(ss, v._unVal.pGC);
}

static size_t objectSize(SQGCObject* o) {
    switch (o->type) {
        case OT_STRING:
            return sizeof(SQString) + (size_t)((SQString*)o)->len + 1;
        case OT_TABLE: {
            SQTable* t = (SQTable*)o;
            return sizeof(SQTable) + t->nodes.capacity() * sizeof(TNode) + t->index.capacity() * 4;
        }
        case OT_ARRAY:
            return sizeof(SQArray) + ((SQArray*)o)->values.capacity() * sizeof(Value);
        case OT_FUNCPROTO: {
            SQFuncProto* p = (SQFuncProto*)o;
            return sizeof(SQFuncProto) + p->code.size() * sizeof(Instr) + p->k.size() * sizeof(Value);
        }
        case OT_CLOSURE:
            return sizeof(SQClosure) + ((SQClosure*)o)->outers.size() * 8;
        case OT_NATIVECLOSURE:
            return sizeof(SQNativeClosure) + ((SQNativeClosure*)o)->outers.size() * sizeof(Value);
        case OT_CLASS: {
            SQClass* c = (SQClass*)o;
            return sizeof(SQClass) + (c->fields.size() + c->methods.size()) * 2 * sizeof(Value);
        }
        case OT_INSTANCE:
            return sizeof(SQInstance) + ((SQInstance*)o)->fields.size() * sizeof(Value);
        case OT_GENERATOR:
            return sizeof(SQGenerator) + ((SQGenerator*)o)->regs.size() * sizeof(Value);
        case OT_THREAD:
            return sizeof(SQVM) + ((SQVM*)o)->stack.capacity() * sizeof(Value);
        case OT_WEAKREF:
            return sizeof(SQWeakRef);
        case OT_OUTER:
            return sizeof(SQOuter);
        default:
            return 32;
    }
}

static void traverse(SQSharedState* ss, SQGCObject* o) {
    switch (o->type) {
        case OT_TABLE: {
            SQTable* t = (SQTable*)o;
            markObj(ss, t->delegate);
            for (const TNode& n : t->nodes) {
                markVal(ss, n.key);
                markVal(ss, n.val);
            }
            break;
        }
        case OT_ARRAY:
            for (const Value& v : ((SQArray*)o)->values) markVal(ss, v);
            break;
        case OT_FUNCPROTO: {
            SQFuncProto* p = (SQFuncProto*)o;
            for (const Value& v : p->k) markVal(ss, v);
            for (SQFuncProto* c : p->protos) markObj(ss, c);
            for (const OuterDesc& d : p->outers) markObj(ss, d.name);
            for (const LocalInfo& l : p->locals) markObj(ss, l.name);
            for (SQString* s : p->paramNames) markObj(ss, s);
            markObj(ss, p->name);
            markObj(ss, p->source);
            break;
        }
        case OT_CLOSURE: {
            SQClosure* c = (SQClosure*)o;
            markObj(ss, c->proto);
            for (SQOuter* u : c->outers) markObj(ss, u);
            for (const Value& v : c->defaults) markVal(ss, v);
            markVal(ss, c->env);
            markObj(ss, c->base);
            markVal(ss, c->root);
            break;
        }
        case OT_NATIVECLOSURE: {
            SQNativeClosure* c = (SQNativeClosure*)o;
            for (const Value& v : c->outers) markVal(ss, v);
            markObj(ss, c->name);
            markVal(ss, c->env);
            break;
        }
        case OT_CLASS: {
            SQClass* c = (SQClass*)o;
            markObj(ss, c->base);
            markObj(ss, c->members);
            for (const Value& v : c->fields) markVal(ss, v);
            for (const Value& v : c->methods) markVal(ss, v);
            for (const Value& v : c->fieldAttrs) markVal(ss, v);
            for (const Value& v : c->methodAttrs) markVal(ss, v);
            markVal(ss, c->attrs);
            for (const Value& v : c->meta) markVal(ss, v);
            markVal(ss, c->ctor);
            break;
        }
        case OT_INSTANCE: {
            SQInstance* i = (SQInstance*)o;
            markObj(ss, i->cls);
            for (const Value& v : i->fields) markVal(ss, v);
            break;
        }
        case OT_WEAKREF:
            break;  // weak: the target is not kept alive
        case OT_GENERATOR: {
            SQGenerator* g = (SQGenerator*)o;
            markObj(ss, g->closure);
            for (const Value& v : g->regs) markVal(ss, v);
            break;
        }
        case OT_OUTER: {
            SQOuter* u = (SQOuter*)o;
            markVal(ss, *u->ptr);
            markObj(ss, u->owner);
            break;
        }
        case OT_THREAD: {
            SQVM* v = (SQVM*)o;
            for (const CallFrame& f : v->frames) {
                markObj(ss, f.closure);
                markObj(ss, f.native);
                markObj(ss, f.gen);
            }
            // Live values sit below top, and in every register of a script function that is
            // running now. Above that are only temporaries of finished expressions (a script
            // function writes a temporary before reading it): they are cleared, not marked, so
            // what they held is freed now rather than whenever the register is reused.
            SQInteger hi = v->top;
            if (!v->frames.empty() && v->frames.back().closure) {
                const CallFrame& f = v->frames.back();
                SQInteger e = f.base + f.closure->proto->stacksize;
                if (e > hi) hi = e;
            }
            if (hi > (SQInteger)v->stack.size()) hi = (SQInteger)v->stack.size();
            if (hi < 0) hi = 0;
            for (SQInteger i = 0; i < hi; i++) markVal(ss, v->stack[(size_t)i]);
            for (size_t i = (size_t)hi; i < v->stack.size(); i++) v->stack[i] = vNull();
            for (SQOuter* u = v->openOuters; u; u = u->nextOpen) markObj(ss, u);
            markVal(ss, v->lasterror);
            markVal(ss, v->errorHandler);
            markVal(ss, v->roottable);
            markVal(ss, v->suspendValue);
            break;
        }
        default:
            break;
    }
}

SQInteger sqCollect(SQSharedState* ss) {
    if (ss->collecting) return 0;
    ss->collecting = true;
    // mark
    markObj(ss, ss->mainVM);
    markVal(ss, ss->constTable);
    markVal(ss, ss->registry);
    for (SQTable* d : ss->delegates) markObj(ss, d);
    for (SQString* s : ss->mmNames) markObj(ss, s);
    markObj(ss, ss->strConstructor);
    markObj(ss, ss->strThis);
    markObj(ss, ss->strVargv);
    for (auto& r : ss->refs) markObj(ss, r.first);
    // Threads that are running are roots too: a native may be executing in them.
    for (SQVM* v : ss->threads)
        if (v->nativeNesting > 0) markObj(ss, v);
    while (!ss->grayStack.empty()) {
        SQGCObject* o = ss->grayStack.back();
        ss->grayStack.pop_back();
        traverse(ss, o);
    }
    // clear weak references to dead objects
    for (SQGCObject* o = ss->objects; o; o = o->gcnext) {
        if (o->type == OT_WEAKREF && o->marked) {
            SQWeakRef* w = (SQWeakRef*)o;
            if (isGC(w->obj) && !w->obj._unVal.pGC->marked) w->obj = vNull();
        }
    }
    // sweep
    SQInteger freed = 0;
    size_t live = 0;
    SQGCObject** pp = &ss->objects;
    while (*pp) {
        SQGCObject* o = *pp;
        if (o->marked) {
            o->marked = 0;
            live += objectSize(o);
            pp = &o->gcnext;
        } else {
            *pp = o->gcnext;
            sqFreeObject(ss, o);
            freed++;
        }
    }
    ss->bytes = live;
    // The next collection comes after as much new memory as is live now (at least a small
    // step): the work of a collection stays in proportion to what was allocated since the last,
    // and garbage such as the strings a loop discards never outgrows what the script keeps.
    ss->gcThreshold = live + (live < kGcMinStep ? kGcMinStep : live);
    if (ss->memLimit) {
        size_t room = ss->memLimit > live ? (ss->memLimit - live) / 2 : 0;
        if (live + room < ss->gcThreshold) ss->gcThreshold = live + room;
    }
    if (ss->gcStress) ss->gcThreshold = 0;
    ss->collecting = false;
    return freed;
}

void sqDestroyState(SQSharedState* ss) {
    SQGCObject* o = ss->objects;
    ss->objects = nullptr;
    ss->collecting = true;
    while (o) {
        SQGCObject* next = o->gcnext;
        if (o->type == OT_STRING) {
            free(o);
        } else if (o->type == OT_THREAD) {
            delete (SQVM*)o;
        } else {
            sqFreeObject(ss, o);
        }
        o = next;
    }
    delete ss;
}

void sqSetGcStress(SQVM* v, bool on) {
    v->ss->gcStress = on;
    v->ss->gcThreshold = on ? 0 : v->ss->bytes + kGcMinStep;
}
