#pragma once
// The engine's data-manager instance: prog.xml, developer.xml, manifests, shader and font
// descriptions, leaderboard files. Callers may walk db->arrays, array->nodes and node->pairs
// (nArray, DMValue{key, keyHash, value}) by index. To add, use AddArray, AddNode, SetValue or
// AppendValue, which copy the texts (a hand-made DMValue added with pairs.Add must hold malloc'd
// texts, which the node then owns).
#include "data/DMTemplates.h"
#include "data/EngineXMLReader.h"

class EngineDMNode;
class EngineDMArray;
class EngineDMDatabase;

struct EngineDMConfig {
    typedef EngineDMNode Node;
    typedef EngineDMArray Array;
    typedef EngineDMDatabase Database;
    typedef EngineXMLReader Reader;
    static constexpr int kEngine = 1;
    static constexpr size_t kTextLimit = EngineXMLReader::kTokenLimit;  // longest tag or text the reader takes
};

class EngineDMNode : public DMNodeT<EngineDMConfig> {};

class EngineDMArray : public DMArrayT<EngineDMConfig> {};

class EngineDMDatabase : public DMDatabaseT<EngineDMConfig> {
public:
    EngineDMDatabase() : loadError_(nullptr) {}
    ~EngineDMDatabase();

    // Loads the XML file; on failure asks the "ShowPopup" extension whether to try again.
    int LoadXMLWithRetry(const char* path);
    // Why the last load from a file failed (the reader's reports, one line each); empty when it
    // loaded. The cache keeps a broken file as an empty database: this tells it from an empty file.
    const char* GetLoadError() const { return loadError_ ? loadError_ : ""; }

private:
    void SetLoadError(const char* text);

    char* loadError_;  // owned, or null
};

// The extension call used for the retry question ("CANCEL_TRY_CONTINUE,..." -> "TRY_AGAIN" or
// another answer). Unset, the service table's CallExtension is asked once the table exists;
// with neither, a failed load is not retried.
typedef const char* (*vq_extension_call_t)(const char* name, const char* parameter);

class EngineDataManager : public DataManagerT<EngineDMConfig> {
public:
    static void SetExtensionCall(vq_extension_call_t call);
    static vq_extension_call_t GetExtensionCall();
};
