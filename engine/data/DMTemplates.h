#pragma once
// The one design behind both data-manager instances. Each instance names its own types through a
// configuration record C (EngineDMConfig, GameDMConfig):
//   C::Node, C::Array, C::Database, C::Reader  the named classes of the instance
//   C::kEngine                                 1 for the engine's instance
// The member definitions are in DMTemplates.inl and DMDatabaseFile.inl, instantiated once per
// instance in EngineDataManager.cpp and DataManager.cpp.
#include <stddef.h>
#include <stdint.h>

#include <atomic>

#include "core/TextBuffer.h"
#include "core/nArray.h"
#include "data/DMValue.h"

struct vq_buffer_t;

template <class C>
class DMNodeT {
public:
    typedef typename C::Node Node;
    typedef typename C::Array Array;

    DMNodeT() : id(nullptr), idHash(0), parent(nullptr), textBlock(nullptr) {}
    ~DMNodeT();
    DMNodeT(const DMNodeT&) = delete;
    DMNodeT& operator=(const DMNodeT&) = delete;

    // First pair with the key, or null.
    const char* GetValue(const char* key) const;
    // The key "id" also renames the node. A null value leaves an existing pair alone.
    void SetValue(const char* key, const char* value);
    // 1 when the first pair with the key was removed.
    int RemoveValue(const char* key);
    Node* Clone() const;

    int GetNumberOfValues() const { return pairs.Count(); }
    int FindValueIndex(const char* key) const;  // -1 when missing
    // Appends a pair without looking for an existing key (the loaders keep every pair).
    void AppendValue(const char* key, const char* value);
    // Appends count pairs whose texts are copied into one block the node owns (loaders).
    void AppendValues(int count, char* const* keys, char* const* values);
    void SetId(const char* text);

    char* id;         // owned, or null
    uint32_t idHash;  // 0 for none
    nArray<DMValue> pairs;
    Array* parent;
    char* textBlock;  // texts of the pairs read from a file; change values only with SetValue
};

template <class C>
class DMArrayT {
public:
    typedef typename C::Node Node;
    typedef typename C::Array Array;
    typedef typename C::Database Database;

    DMArrayT() : id(nullptr), idHash(0), database(nullptr) {}
    ~DMArrayT();
    DMArrayT(const DMArrayT&) = delete;
    DMArrayT& operator=(const DMArrayT&) = delete;

    Node* GetNode(const char* nodeId) const;
    Node* GetNodeByIndex(int index) const;
    int GetNodeIndexById(const char* nodeId) const;
    int GetSize() const { return nodes.Count(); }
    int GetNumberOfNodes() const { return nodes.Count(); }
    const char* GetValue(const char* nodeId, const char* key) const;
    const char* GetValueByNodeIndex(int index, const char* key) const;
    void SetValue(const char* nodeId, const char* key, const char* value);
    // The existing node with the id, or a new one (with the pair "id") appended at the end.
    Node* AddNode(const char* nodeId);
    int RemoveNode(const char* nodeId);
    int RemoveNodeByIndex(int index);
    int RemoveNodeAt(int index) { return RemoveNodeByIndex(index); }
    const char* GetArrayValue(const char* key) const;
    // The key "id" renames the array and stores no pair.
    void SetArrayValue(const char* key, const char* value);
    Array* Clone() const;
    void SetId(const char* text);

    char* id;  // owned, or null (a CSV array has none)
    uint32_t idHash;
    nArray<DMValue> pairs;  // own pairs: the array element's attributes other than id
    nArray<Node*> nodes;    // owned
    Database* database;
};

template <class C>
class DMDatabaseT {
public:
    typedef typename C::Node Node;
    typedef typename C::Array Array;
    typedef typename C::Database Database;
    typedef typename C::Reader Reader;

    DMDatabaseT() : path(nullptr), pathHash(0), oneLineLimit(5), loading(0) {}
    ~DMDatabaseT();
    DMDatabaseT(const DMDatabaseT&) = delete;
    DMDatabaseT& operator=(const DMDatabaseT&) = delete;

    // Loading and saving (database files).
    int Load(const char* filePath);
    int LoadFromMemory(const vq_buffer_t* buffer);
    int LoadFromMemory(const void* bytes, size_t length);
    int ParseXML(Reader* reader);
    int LoadCSV(const char* filePath);
    // The XML text of the database (no terminating zero), owned by the caller (delete), or null
    // when memory is short.
    TextBuffer* BuildXML() const;
    // 1 only when the whole file was written and replaced the old one; the old file stays whole
    // on any failure.
    int WriteFile(const char* filePath, int scrambled) const;
    int Save(const char* filePath, int scrambled) const;

    int GetNumberOfArrays() const { return arrays.Count(); }
    Array* GetArrayByIndex(int index) const;
    Array* GetArray(const char* arrayId) const;
    int GetArrayNumberOfNodes(const char* arrayId) const;
    Node* GetNode(const char* arrayId, const char* nodeId) const;
    const char* GetValue(const char* arrayId, const char* nodeId, const char* key) const;
    const char* GetValueByNodeIndex(const char* arrayId, int index, const char* key) const;
    Array* AddArray(const char* arrayId);
    void InsertArray(Array* array);
    int RemoveArray(const char* arrayId);
    void SetValue(const char* arrayId, const char* nodeId, const char* key, const char* value);
    void FreeArrays();
    void SetPath(const char* text);
    const char* GetPath() const { return path ? path : ""; }

    char* path;  // owned; the empty text when none was given
    uint32_t pathHash;
    int oneLineLimit;          // pairs up to which the writer keeps a node on one line
    nArray<Array*> arrays;     // owned
    std::atomic<int> loading;  // set while the cache's first load runs

private:
    int LoadXML(const char* filePath);
};

// The cache of one instance: databases by path, loaded once on first use. Every operation is a
// static function over the instance's one cache object; the named mutex "DATAMAN" (shared by
// both instances) guards the cache list.
template <class C>
class DataManagerT {
public:
    typedef typename C::Database Database;
    typedef typename C::Array Array;
    typedef typename C::Node Node;

    // Never null. A database another thread is still loading is returned only once it is loaded.
    static Database* GetDatabase(const char* path);
    static Database* CreateDatabase(const char* path);
    static void ReleaseDatabaseByPath(const char* path);
    static void ReleaseDatabase(Database* database);
    static void ReleaseDatabasesContaining(const char* text);
    static void ReloadAllDatabases();
    static int GetNumberOfDatabases();

    static const char* GetValue(const char* path, const char* arrayId, const char* nodeId, const char* key);
    static const char* GetValueByNodeIndex(const char* path, const char* arrayId, int index, const char* key);
    static int GetArrayNumberOfNodes(const char* path, const char* arrayId);
    static Array* GetArray(const char* path, const char* arrayId);
    static Node* GetNode(const char* path, const char* arrayId, const char* nodeId);
    static Node* GetNodeByIndex(const char* path, const char* arrayId, int index);

private:
    static Database* Find(const char* path, uint32_t hash);
    static Database* TakeOut(Database* database, const char* path);
    static void WaitUntilLoaded(Database* database);
    static void FinishLoading(Database* database);
};
