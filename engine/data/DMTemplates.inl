#pragma once
// Member definitions of the data-manager model and cache (see DMTemplates.h). Included only by
// the two instance files.
#include <stdlib.h>
#include <string.h>

#include <condition_variable>
#include <mutex>

#include "data/DMTemplates.h"
#include "data/DataBase.h"

namespace dm_detail {

inline void FreePair(DMValue& v) {
    if (v.ownsKey) free(v.key);
    if (v.ownsValue) free(v.value);
    v.key = nullptr;
    v.value = nullptr;
}

inline void FreePairs(nArray<DMValue>& pairs) {
    for (int i = 0; i < pairs.Count(); ++i) FreePair(pairs[i]);
    pairs.Clear();
}

inline int FindPair(const nArray<DMValue>& pairs, const char* key) {
    if (!key) return -1;
    uint32_t h = DM_HashName(key);
    for (int i = 0; i < pairs.Count(); ++i) {
        const DMValue& v = pairs[i];
        if (v.keyHash == h && v.key && strcmp(v.key, key) == 0) return i;
    }
    return -1;
}

inline void AppendPair(nArray<DMValue>& pairs, const char* key, const char* value) {
    DMValue v;
    v.key = DM_CopyText(key);
    v.keyHash = v.key ? DM_HashName(v.key) : 0;
    v.value = DM_CopyText(value);
    pairs.Add(v);
}

// Replace or append, as the nodes' and arrays' SetValue do (a null value leaves a pair alone).
inline void SetPair(nArray<DMValue>& pairs, const char* key, const char* value) {
    int i = FindPair(pairs, key);
    if (i < 0) {
        AppendPair(pairs, key, value);
        return;
    }
    if (!value) return;
    char* copy = DM_CopyText(value);
    if (pairs[i].ownsValue) free(pairs[i].value);
    pairs[i].value = copy;
    pairs[i].ownsValue = 1;
}

inline void CopyPairs(nArray<DMValue>& to, const nArray<DMValue>& from) {
    to.SetCapacity(from.Count());
    for (int i = 0; i < from.Count(); ++i) {
        DMValue v;
        v.key = DM_CopyText(from[i].key);
        v.keyHash = from[i].keyHash;
        v.value = DM_CopyText(from[i].value);
        to.Add(v);
    }
}

inline void SetIdText(char*& id, uint32_t& hash, const char* text) {
    char* copy = DM_CopyText(text);
    free(id);
    id = copy;
    hash = copy ? DM_HashName(copy) : 0;
}

}  // namespace dm_detail

// ---- DMNodeT -----------------------------------------------------------------------------

template <class C>
DMNodeT<C>::~DMNodeT() {
    dm_detail::FreePairs(pairs);
    free(textBlock);
    free(id);
}

template <class C>
void DMNodeT<C>::SetId(const char* text) {
    dm_detail::SetIdText(id, idHash, text);
}

template <class C>
int DMNodeT<C>::FindValueIndex(const char* key) const {
    return dm_detail::FindPair(pairs, key);
}

template <class C>
const char* DMNodeT<C>::GetValue(const char* key) const {
    int i = dm_detail::FindPair(pairs, key);
    return i < 0 ? nullptr : pairs[i].value;
}

template <class C>
void DMNodeT<C>::SetValue(const char* key, const char* value) {
    if (!key) return;
    if (strcmp(key, "id") == 0) SetId(value);
    dm_detail::SetPair(pairs, key, value);
}

template <class C>
void DMNodeT<C>::AppendValue(const char* key, const char* value) {
    dm_detail::AppendPair(pairs, key, value);
}

template <class C>
int DMNodeT<C>::RemoveValue(const char* key) {
    int i = dm_detail::FindPair(pairs, key);
    if (i < 0) return 0;
    dm_detail::FreePair(pairs[i]);
    pairs.RemoveAt(i);
    return 1;
}

template <class C>
void DMNodeT<C>::AppendValues(int count, char* const* keys, char* const* values) {
    // One allocation for all texts of the node: loading large files is mostly allocation.
    size_t total = 0;
    for (int i = 0; i < count; ++i) total += strlen(keys[i]) + 1 + (values[i] ? strlen(values[i]) + 1 : 0);
    char* block = total && !textBlock ? (char*)malloc(total) : nullptr;
    if (!block) {
        for (int i = 0; i < count; ++i) AppendValue(keys[i], values[i]);
        return;
    }
    textBlock = block;
    char* p = block;
    for (int i = 0; i < count; ++i) {
        DMValue v;
        size_t n = strlen(keys[i]) + 1;
        memcpy(p, keys[i], n);
        v.key = p;
        v.keyHash = DM_HashName(p);
        v.ownsKey = 0;
        p += n;
        v.value = nullptr;
        v.ownsValue = 0;
        if (values[i]) {
            n = strlen(values[i]) + 1;
            memcpy(p, values[i], n);
            v.value = p;
            p += n;
        }
        pairs.Add(v);
    }
}

template <class C>
typename C::Node* DMNodeT<C>::Clone() const {
    Node* node = new Node();
    node->id = DM_CopyText(id);
    node->idHash = node->id ? idHash : 0;
    dm_detail::CopyPairs(node->pairs, pairs);
    node->parent = parent;
    return node;
}

// ---- DMArrayT ----------------------------------------------------------------------------

template <class C>
DMArrayT<C>::~DMArrayT() {
    for (int i = 0; i < nodes.Count(); ++i) delete nodes[i];
    dm_detail::FreePairs(pairs);
    free(id);
}

template <class C>
void DMArrayT<C>::SetId(const char* text) {
    dm_detail::SetIdText(id, idHash, text);
}

template <class C>
int DMArrayT<C>::GetNodeIndexById(const char* nodeId) const {
    if (!nodeId) return -1;
    uint32_t h = DM_HashName(nodeId);
    for (int i = 0; i < nodes.Count(); ++i) {
        const Node* n = nodes[i];
        if (n->idHash == h && n->id && strcmp(n->id, nodeId) == 0) return i;
    }
    return -1;
}

template <class C>
typename C::Node* DMArrayT<C>::GetNode(const char* nodeId) const {
    int i = GetNodeIndexById(nodeId);
    return i < 0 ? nullptr : nodes[i];
}

template <class C>
typename C::Node* DMArrayT<C>::GetNodeByIndex(int index) const {
    return index >= 0 && index < nodes.Count() ? nodes[index] : nullptr;
}

template <class C>
const char* DMArrayT<C>::GetValue(const char* nodeId, const char* key) const {
    Node* n = GetNode(nodeId);
    return n ? n->GetValue(key) : nullptr;
}

template <class C>
const char* DMArrayT<C>::GetValueByNodeIndex(int index, const char* key) const {
    Node* n = GetNodeByIndex(index);
    return n ? n->GetValue(key) : nullptr;
}

template <class C>
void DMArrayT<C>::SetValue(const char* nodeId, const char* key, const char* value) {
    Node* n = GetNode(nodeId);
    if (!n) n = AddNode(nodeId);
    n->SetValue(key, value);
}

template <class C>
typename C::Node* DMArrayT<C>::AddNode(const char* nodeId) {
    if (nodeId) {
        Node* existing = GetNode(nodeId);
        if (existing) return existing;
    }
    Node* n = new Node();
    n->parent = static_cast<Array*>(this);
    if (nodeId) {
        n->SetId(nodeId);
        n->AppendValue("id", nodeId);
    }
    nodes.Add(n);
    return n;
}

template <class C>
int DMArrayT<C>::RemoveNodeByIndex(int index) {
    if (index < 0 || index >= nodes.Count()) return 0;
    Node* n = nodes[index];
    nodes.RemoveAt(index);
    delete n;
    return 1;
}

template <class C>
int DMArrayT<C>::RemoveNode(const char* nodeId) {
    return RemoveNodeByIndex(GetNodeIndexById(nodeId));
}

template <class C>
const char* DMArrayT<C>::GetArrayValue(const char* key) const {
    int i = dm_detail::FindPair(pairs, key);
    return i < 0 ? nullptr : pairs[i].value;
}

template <class C>
void DMArrayT<C>::SetArrayValue(const char* key, const char* value) {
    if (!key) return;
    if (strcmp(key, "id") == 0) {
        SetId(value);
        return;
    }
    dm_detail::SetPair(pairs, key, value);
}

template <class C>
typename C::Array* DMArrayT<C>::Clone() const {
    Array* a = new Array();
    a->id = DM_CopyText(id);
    a->idHash = a->id ? idHash : 0;
    dm_detail::CopyPairs(a->pairs, pairs);
    a->nodes.SetCapacity(nodes.Count());
    for (int i = 0; i < nodes.Count(); ++i) {
        Node* n = nodes[i]->Clone();
        n->parent = a;
        a->nodes.Add(n);
    }
    return a;
}

// ---- DMDatabaseT (model) -----------------------------------------------------------------

template <class C>
DMDatabaseT<C>::~DMDatabaseT() {
    FreeArrays();
    free(path);
}

template <class C>
void DMDatabaseT<C>::FreeArrays() {
    for (int i = 0; i < arrays.Count(); ++i) delete arrays[i];
    arrays.Clear();
}

template <class C>
void DMDatabaseT<C>::SetPath(const char* text) {
    // Loading sets the path the cache already gave it while other threads compare cached paths
    // under the cache lock: the same text keeps the same storage.
    if (path && strcmp(path, text ? text : "") == 0) return;
    char* copy = DM_CopyText(text ? text : "");
    free(path);
    path = copy;
    pathHash = DM_HashName(path);
}

template <class C>
typename C::Array* DMDatabaseT<C>::GetArrayByIndex(int index) const {
    return index >= 0 && index < arrays.Count() ? arrays[index] : nullptr;
}

template <class C>
typename C::Array* DMDatabaseT<C>::GetArray(const char* arrayId) const {
    if (!arrayId) return nullptr;
    uint32_t h = DM_HashName(arrayId);
    for (int i = 0; i < arrays.Count(); ++i) {
        Array* a = arrays[i];
        if (a->idHash == h && a->id && strcmp(a->id, arrayId) == 0) return a;
    }
    return nullptr;
}

template <class C>
int DMDatabaseT<C>::GetArrayNumberOfNodes(const char* arrayId) const {
    Array* a = GetArray(arrayId);
    return a ? a->GetNumberOfNodes() : 0;
}

template <class C>
typename C::Node* DMDatabaseT<C>::GetNode(const char* arrayId, const char* nodeId) const {
    Array* a = GetArray(arrayId);
    return a ? a->GetNode(nodeId) : nullptr;
}

template <class C>
const char* DMDatabaseT<C>::GetValue(const char* arrayId, const char* nodeId, const char* key) const {
    Array* a = GetArray(arrayId);
    return a ? a->GetValue(nodeId, key) : nullptr;
}

template <class C>
const char* DMDatabaseT<C>::GetValueByNodeIndex(const char* arrayId, int index, const char* key) const {
    Array* a = GetArray(arrayId);
    return a ? a->GetValueByNodeIndex(index, key) : nullptr;
}

template <class C>
typename C::Array* DMDatabaseT<C>::AddArray(const char* arrayId) {
    Array* a = new Array();
    a->SetId(arrayId);
    a->database = static_cast<Database*>(this);
    arrays.Add(a);
    return a;
}

template <class C>
void DMDatabaseT<C>::InsertArray(Array* array) {
    if (!array) return;
    array->database = static_cast<Database*>(this);
    arrays.Add(array);
}

template <class C>
int DMDatabaseT<C>::RemoveArray(const char* arrayId) {
    Array* a = GetArray(arrayId);
    if (!a) return 0;
    arrays.Remove(a);
    delete a;
    return 1;
}

template <class C>
void DMDatabaseT<C>::SetValue(const char* arrayId, const char* nodeId, const char* key, const char* value) {
    Array* a = GetArray(arrayId);
    if (!a) a = AddArray(arrayId);
    if (!nodeId) return;
    a->SetValue(nodeId, key, value);
}

// ---- DataManagerT (cache) ----------------------------------------------------------------

namespace dm_detail {

template <class C>
struct Cache {
    nArray<typename C::Database*> databases;
    // Waiting for a first load to finish; separate from "DATAMAN" so a waiting thread holds no
    // lock the loader might need.
    std::mutex loadMutex;
    std::condition_variable loaded;
};

// Never destroyed: databases handed out stay valid until the process ends.
template <class C>
Cache<C>& GetCache() {
    static Cache<C>* cache = new Cache<C>();
    return *cache;
}

struct DataManLock {
    DataManLock() : mutex(VQ_Threading_CreateMutex("DATAMAN")) { VQ_Threading_LockMutex(mutex); }
    ~DataManLock() { VQ_Threading_UnlockMutex(mutex); }
    VQMutex* mutex;
};

}  // namespace dm_detail

template <class C>
typename C::Database* DataManagerT<C>::Find(const char* path, uint32_t hash) {
    auto& list = dm_detail::GetCache<C>().databases;
    for (int i = 0; i < list.Count(); ++i) {
        Database* d = list[i];
        if (d->pathHash == hash && strcmp(d->GetPath(), path) == 0) return d;
    }
    return nullptr;
}

template <class C>
void DataManagerT<C>::WaitUntilLoaded(Database* database) {
    if (!database->loading.load(std::memory_order_acquire)) return;
    auto& cache = dm_detail::GetCache<C>();
    std::unique_lock<std::mutex> lock(cache.loadMutex);
    cache.loaded.wait(lock, [database] { return database->loading.load(std::memory_order_acquire) == 0; });
}

template <class C>
void DataManagerT<C>::FinishLoading(Database* database) {
    auto& cache = dm_detail::GetCache<C>();
    {
        std::lock_guard<std::mutex> lock(cache.loadMutex);
        database->loading.store(0, std::memory_order_release);
    }
    cache.loaded.notify_all();
}

template <class C>
typename C::Database* DataManagerT<C>::GetDatabase(const char* path) {
    if (!path) path = "";
    uint32_t hash = DM_HashName(path);
    Database* d = nullptr;
    bool created = false;
    {
        dm_detail::DataManLock lock;
        d = Find(path, hash);
        if (!d) {
            d = new Database();
            d->SetPath(path);
            d->loading.store(1, std::memory_order_relaxed);
            dm_detail::GetCache<C>().databases.Add(d);
            created = true;
        }
    }
    if (created) {
        d->Load(path);  // a missing or broken file leaves an empty database in the cache
        FinishLoading(d);
    } else {
        WaitUntilLoaded(d);
    }
    return d;
}

template <class C>
typename C::Database* DataManagerT<C>::CreateDatabase(const char* path) {
    if (!path) path = "";
    uint32_t hash = DM_HashName(path);
    Database* d = nullptr;
    {
        dm_detail::DataManLock lock;
        d = Find(path, hash);
        if (!d) {
            d = new Database();
            d->SetPath(path);
            dm_detail::GetCache<C>().databases.Add(d);
            return d;
        }
    }
    WaitUntilLoaded(d);  // a database another thread is loading is handed out complete
    return d;
}

template <class C>
typename C::Database* DataManagerT<C>::TakeOut(Database* database, const char* path) {
    dm_detail::DataManLock lock;
    auto& list = dm_detail::GetCache<C>().databases;
    if (!database && path) database = Find(path, DM_HashName(path));
    if (!database || !list.Remove(database)) return nullptr;
    return database;
}

template <class C>
void DataManagerT<C>::ReleaseDatabaseByPath(const char* path) {
    if (!path) return;
    Database* d = TakeOut(nullptr, path);
    if (!d) return;
    WaitUntilLoaded(d);  // never free a database its loader is still filling
    delete d;
}

template <class C>
void DataManagerT<C>::ReleaseDatabase(Database* database) {
    if (!database) return;
    Database* d = TakeOut(database, nullptr);
    if (!d) return;
    WaitUntilLoaded(d);
    delete d;
}

template <class C>
void DataManagerT<C>::ReleaseDatabasesContaining(const char* text) {
    if (!text) return;
    nArray<Database*> found;
    {
        dm_detail::DataManLock lock;
        auto& list = dm_detail::GetCache<C>().databases;
        for (int i = 0; i < list.Count(); ++i) {
            if (strstr(list[i]->GetPath(), text)) found.Add(list[i]);
        }
    }
    for (int i = 0; i < found.Count(); ++i) ReleaseDatabase(found[i]);
}

template <class C>
void DataManagerT<C>::ReloadAllDatabases() {
    dm_detail::DataManLock lock;
    auto& list = dm_detail::GetCache<C>().databases;
    for (int i = 0; i < list.Count(); ++i) {
        Database* d = list[i];
        if (!d->GetPath()[0]) continue;
        WaitUntilLoaded(d);
        d->FreeArrays();
        // Load sets the path again from its argument, so hand it a copy.
        char* path = DM_CopyText(d->GetPath());
        if (path) d->Load(path);
        free(path);
    }
}

template <class C>
int DataManagerT<C>::GetNumberOfDatabases() {
    dm_detail::DataManLock lock;
    return dm_detail::GetCache<C>().databases.Count();
}

template <class C>
const char* DataManagerT<C>::GetValue(const char* path, const char* arrayId, const char* nodeId, const char* key) {
    return GetDatabase(path)->GetValue(arrayId, nodeId, key);
}

template <class C>
const char* DataManagerT<C>::GetValueByNodeIndex(const char* path, const char* arrayId, int index, const char* key) {
    return GetDatabase(path)->GetValueByNodeIndex(arrayId, index, key);
}

template <class C>
int DataManagerT<C>::GetArrayNumberOfNodes(const char* path, const char* arrayId) {
    return GetDatabase(path)->GetArrayNumberOfNodes(arrayId);
}

template <class C>
typename C::Array* DataManagerT<C>::GetArray(const char* path, const char* arrayId) {
    return GetDatabase(path)->GetArray(arrayId);
}

template <class C>
typename C::Node* DataManagerT<C>::GetNode(const char* path, const char* arrayId, const char* nodeId) {
    return GetDatabase(path)->GetNode(arrayId, nodeId);
}

template <class C>
typename C::Node* DataManagerT<C>::GetNodeByIndex(const char* path, const char* arrayId, int index) {
    Array* a = GetDatabase(path)->GetArray(arrayId);
    return a ? a->GetNodeByIndex(index) : nullptr;
}
