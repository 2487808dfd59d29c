// The stage script's machine and its events.
#include "stage/StageScript.h"

#include "core/Log.h"
#include "script/SquirrelManager.h"

namespace {
// A script whose top level sets a stage script (itself, say) loads again inside its own load.
const int kMaximumLoadDepth = 8;
// Counts the loads now running on this thread. The outermost Load sees 0, and one nested eight
// deep sees 8 and is refused.
thread_local int t_loadDepth = 0;
}  // namespace

// The order must match the Handler enum, because one index serves both the flag and the name:
// ON_DRAW is 2 and "OnDraw" is the third entry. A list shorter than HANDLER_COUNT still compiles,
// with null names at its end.
const char* const StageScript::kHandlerNames[HANDLER_COUNT] = {
    "OnGameStart",      "OnUpdate",      "OnDraw",        "OnActorBirth", "OnActorDeath",
    "OnKeyDown",        "OnBecameAlert", "OnUsedByActor", "OnSentHack",   "OnLoadStageFromDatabase",
    "OnActorFinalized", "OnActorEvent"};

StageScript::StageScript() : machine(nullptr) {
    for (bool& handler : handlers_) handler = false;
}

// The old machine goes before the path is looked at, so a null path, a refused depth or a failed
// CreateVM all leave the stage without a script and with every flag false.
void StageScript::Load(const char* path) {
    Release();
    for (bool& handler : handlers_) handler = false;
    file_name_.Set(path ? path : "");
    if (!path) return;
    if (t_loadDepth >= kMaximumLoadDepth) {
        VQ_Popup(1, "Stage script '%s' refused: scripts set stage scripts more than %d deep.", path, kMaximumLoadDepth);
        return;
    }
    machine = SquirrelManager::CreateVM();
    if (!machine) return;
    // The file may replace this script (Stage_SetStageScript): learn the handlers of the machine
    // that ran it only while it is still ours.
    SQVM* ran = machine;
    // A nested Load overwrites file_name_ while the file runs, so ExecFile gets a copy that stays
    // put.
    nString file(path);
    ++t_loadDepth;
    SquirrelManager::ExecFile(ran, file.Get());
    --t_loadDepth;
    // The replacing Load has already learnt the flags of its own machine, so they are left alone
    // here.
    if (machine != ran) return;
    for (int i = 0; i < HANDLER_COUNT; ++i) handlers_[i] = SquirrelManager::HasFunction(machine, kHandlerNames[i]);
}

void StageScript::Release() {
    if (!machine) return;
    SQVM* old = machine;
    // Cleared before the destruction, so that an event or a second Release arriving meanwhile
    // finds no script.
    machine = nullptr;
    SquirrelManager::DestroyVM(old);
}

// Asks the machine anew, whereas Defines reads the flags learnt at load time.
bool StageScript::HasFunction(const char* name) const { return SquirrelManager::HasFunction(machine, name); }

// Does not consult the handler flags, so it also takes names outside kHandlerNames.
void StageScript::CallFunction(const char* name) {
    if (machine) SquirrelManager::CallFunction(machine, name);
}

// Defines tests the machine too, so the event methods can pass it on without a null test of their
// own.
void StageScript::OnGameStart() {
    if (Defines(ON_GAME_START)) SquirrelManager::CallFunction(machine, kHandlerNames[ON_GAME_START]);
}

void StageScript::OnUpdate(float seconds) {
    if (Defines(ON_UPDATE)) SquirrelManager::CallFunctionWithFloat(machine, kHandlerNames[ON_UPDATE], seconds);
}

void StageScript::OnDraw() {
    if (Defines(ON_DRAW)) SquirrelManager::CallFunction(machine, kHandlerNames[ON_DRAW]);
}

void StageScript::OnActorBirth(int32_t id) {
    if (Defines(ON_ACTOR_BIRTH)) SquirrelManager::CallFunctionWithInteger(machine, kHandlerNames[ON_ACTOR_BIRTH], id);
}

void StageScript::OnActorDeath(int32_t id) {
    if (Defines(ON_ACTOR_DEATH)) SquirrelManager::CallFunctionWithInteger(machine, kHandlerNames[ON_ACTOR_DEATH], id);
}

void StageScript::OnKeyDown(const char* keyName) {
    // A key without a name is dropped here and never reaches the script.
    if (Defines(ON_KEY_DOWN) && keyName)
        SquirrelManager::CallFunctionWithString(machine, kHandlerNames[ON_KEY_DOWN], keyName);
}

void StageScript::OnBecameAlert(int32_t id) {
    if (Defines(ON_BECAME_ALERT)) SquirrelManager::CallFunctionWithInteger(machine, kHandlerNames[ON_BECAME_ALERT], id);
}

void StageScript::OnUsedByActor(int32_t usedId, int32_t userId) {
    if (Defines(ON_USED_BY_ACTOR))
        SquirrelManager::CallFunctionWithIntegers(machine, kHandlerNames[ON_USED_BY_ACTOR], usedId, userId);
}

void StageScript::OnSentHack(int32_t senderId) {
    if (Defines(ON_SENT_HACK)) SquirrelManager::CallFunctionWithInteger(machine, kHandlerNames[ON_SENT_HACK], senderId);
}

void StageScript::OnLoadStageFromDatabase() {
    if (Defines(ON_LOAD_STAGE_FROM_DATABASE))
        SquirrelManager::CallFunction(machine, kHandlerNames[ON_LOAD_STAGE_FROM_DATABASE]);
}

void StageScript::OnActorFinalized(int32_t id) {
    if (Defines(ON_ACTOR_FINALIZED))
        SquirrelManager::CallFunctionWithInteger(machine, kHandlerNames[ON_ACTOR_FINALIZED], id);
}

void StageScript::OnActorEvent(int32_t id, const char* event) {
    if (Defines(ON_ACTOR_EVENT))
        SquirrelManager::CallFunctionWithIntegerAndString(machine, kHandlerNames[ON_ACTOR_EVENT], id, event);
}
