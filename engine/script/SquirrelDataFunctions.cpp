// The data-manager group of Squirrel functions: databases read by path, arrays and nodes chosen
// by id (a string) or by index (an integer). Database paths pass the script-path check.
#include "data/DataManager.h"
#include "script/ScriptPaths.h"
#include "script/SquirrelFunctions.h"
#include "script/SquirrelManager.h"

namespace {

DMDatabase* DatabaseAt(HSQUIRRELVM vm, SQInteger index) {
    const char* path = nullptr;
    if (!SQS_GetString(vm, index, &path) || !VQS_CheckScriptFile(path)) return nullptr;
    return DataManager::GetDatabase(path);
}

// An integer selects by index; a string by id.
DMArray* ArrayAt(HSQUIRRELVM vm, SQInteger index, DMDatabase* database) {
    if (!database) return nullptr;
    if (sq_gettype(vm, index) == OT_INTEGER) {
        int32_t at = 0;
        SQS_GetInt(vm, index, &at);
        return database->GetArrayByIndex(at);
    }
    const char* id = nullptr;
    return SQS_GetString(vm, index, &id) ? database->GetArray(id) : nullptr;
}

DMNode* NodeAt(HSQUIRRELVM vm, SQInteger index, DMArray* array) {
    if (!array) return nullptr;
    if (sq_gettype(vm, index) == OT_INTEGER) {
        int32_t at = 0;
        SQS_GetInt(vm, index, &at);
        return array->GetNodeByIndex(at);
    }
    const char* id = nullptr;
    return SQS_GetString(vm, index, &id) ? array->GetNode(id) : nullptr;
}

SQInteger GetArrayNodeValue(HSQUIRRELVM vm) {
    DMNode* node = NodeAt(vm, -2, ArrayAt(vm, -3, DatabaseAt(vm, -4)));
    if (!node) return 0;
    const char* value = nullptr;
    if (sq_gettype(vm, -1) == OT_INTEGER) {
        int32_t at = 0;
        SQS_GetInt(vm, -1, &at);
        if (at >= 0 && at < node->GetNumberOfValues()) value = node->pairs[at].value;
    } else {
        const char* key = nullptr;
        if (SQS_GetString(vm, -1, &key)) value = node->GetValue(key);
    }
    if (!value) return 0;
    sq_pushstring(vm, value, -1);
    return 1;
}

SQInteger GetNumberOfArrays(HSQUIRRELVM vm) {
    DMDatabase* database = DatabaseAt(vm, -1);
    if (!database) return 0;
    sq_pushinteger(vm, database->GetNumberOfArrays());
    return 1;
}

SQInteger GetArrayNumberOfNodes(HSQUIRRELVM vm) {
    DMArray* array = ArrayAt(vm, -1, DatabaseAt(vm, -2));
    if (!array) return 0;
    sq_pushinteger(vm, array->GetNumberOfNodes());
    return 1;
}

SQInteger GetArrayNodeNumberOfValues(HSQUIRRELVM vm) {
    DMNode* node = NodeAt(vm, -1, ArrayAt(vm, -2, DatabaseAt(vm, -3)));
    if (!node) return 0;
    sq_pushinteger(vm, node->GetNumberOfValues());
    return 1;
}

void (*g_profile_registrar)() = nullptr;

}  // namespace

void SQS_SetProfileFunctionsRegistrar(void (*registrar)()) { g_profile_registrar = registrar; }

void SQS_RegisterDataManagerFunctions() {
    SquirrelManager::AddFunction(
        "DM_GetArrayNodeValue", GetArrayNodeValue, "string",
        "string database,string/integer array,string/integer node,string/integer value_id",
        "Returns node value in given array in given database. The value is always string or null.");
    SquirrelManager::AddFunction("DM_GetNumberOfArrays", GetNumberOfArrays, "integer", "string database",
                                 "Returns number of arrays in given database.");
    SquirrelManager::AddFunction("DM_GetArrayNumberOfNodes", GetArrayNumberOfNodes, "integer",
                                 "string database,string/integer array",
                                 "Returns number of nodes in given array or null if array doesn't exist.");
    SquirrelManager::AddFunction("DM_GetArrayNodeNumberOfValues", GetArrayNodeNumberOfValues, "integer",
                                 "string database,string/integer array,string/integer node",
                                 "Returns number of values in given database array or null if node doesn't exist.");
    if (g_profile_registrar) g_profile_registrar();
    // The UI group joins when the screen framework exists.
}
