// The data-manager group of Squirrel functions: databases read by path, arrays and nodes chosen
// by id (a string) or by index (an integer). Database paths pass the script-path check.
#include <stdlib.h>
#include <string.h>

#include <atomic>

#include "core/Log.h"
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

// ---- UI group ----

vq_squirrel_ui_hooks_t g_ui_hooks = {};
std::atomic<bool> g_ui_reported{false};

bool UIHooksReady(const void* member) {
    if (member) return true;
    if (!g_ui_reported.exchange(true)) VQ_Log(1, "Squirrel UI functions: the screen manager is not available yet.");
    return false;
}

// The screen stack is the main thread's: calls from elsewhere wait for it there. One malloc'd
// block holds the call and its texts (the main-thread queue frees a call it cannot take).
struct UICall {
    int what;
    const char* text[3];
};

UICall* MakeUICall(int what, const char* a, const char* b, const char* c) {
    const char* texts[3] = {a, b, c};
    size_t lengths[3], total = sizeof(UICall);
    for (int i = 0; i < 3; ++i) total += (lengths[i] = strlen(texts[i])) + 1;
    UICall* call = static_cast<UICall*>(malloc(total));
    if (!call) return nullptr;
    call->what = what;
    char* at = reinterpret_cast<char*>(call + 1);
    for (int i = 0; i < 3; ++i) {
        memcpy(at, texts[i], lengths[i] + 1);
        call->text[i] = at;
        at += lengths[i] + 1;
    }
    return call;
}

void RunUICall(void* argument) {
    UICall* call = static_cast<UICall*>(argument);
    if (call->what == 0 && g_ui_hooks.send_screen_message)
        g_ui_hooks.send_screen_message(call->text[0], call->text[1], call->text[2]);
    if (call->what == 1 && g_ui_hooks.push_screen) g_ui_hooks.push_screen(call->text[0]);
    if (call->what == 2 && g_ui_hooks.switch_screen) g_ui_hooks.switch_screen(call->text[0]);
    free(call);
}

void QueueUICall(int what, const char* a, const char* b, const char* c) {
    UICall* call = MakeUICall(what, a, b, c);
    if (call) SQS_RunOnMainThread(RunUICall, call);
}

SQInteger UISendScreenMessage(HSQUIRRELVM vm) {
    const char *screen, *key, *value;
    if (sq_gettop(vm) < 4 || !SQS_GetString(vm, 2, &screen) || !SQS_GetString(vm, 3, &key) ||
        !SQS_GetString(vm, 4, &value))
        return 0;
    if (UIHooksReady((const void*)g_ui_hooks.send_screen_message)) QueueUICall(0, screen, key, value);
    return 0;
}

SQInteger UIPushScreen(HSQUIRRELVM vm) {
    const char* screen;
    if (sq_gettop(vm) < 2 || !SQS_GetString(vm, 2, &screen)) return 0;
    if (UIHooksReady((const void*)g_ui_hooks.push_screen)) QueueUICall(1, screen, "", "");
    return 0;
}

SQInteger UISwitchScreen(HSQUIRRELVM vm) {
    const char* list;
    if (sq_gettop(vm) < 2 || !SQS_GetString(vm, 2, &list)) return 0;
    if (UIHooksReady((const void*)g_ui_hooks.switch_screen)) QueueUICall(2, list, "", "");
    return 0;
}

}  // namespace

void SQS_SetProfileFunctionsRegistrar(void (*registrar)()) { g_profile_registrar = registrar; }

void SQS_SetUIHooks(const vq_squirrel_ui_hooks_t* hooks) {
    if (hooks)
        g_ui_hooks = *hooks;
    else
        g_ui_hooks = vq_squirrel_ui_hooks_t();
    g_ui_reported = false;  // a table taken away is reported again
}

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
    SquirrelManager::AddFunction("UI_SendScreenMessage", UISendScreenMessage, "",
                                 "string target_screen,string key,string value", "Sends message to given UI screen.");
    SquirrelManager::AddFunction("UI_PushScreen", UIPushScreen, "", "string screen",
                                 "Pushes screen on top of screen stack.");
    SquirrelManager::AddFunction("UI_SwitchScreen", UISwitchScreen, "", "string screens_comma_separated",
                                 "Switches screen stack to given list of screens separated by commas.");
}
