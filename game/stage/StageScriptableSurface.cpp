// Scriptable surfaces: one Squirrel machine per surface. Every call into a surface's script asks
// first whether the script defines the handler (learnt when the script is set), so a script
// without OnDraw draws nothing and reports nothing.
#include "core/Log.h"
#include "script/SquirrelManager.h"
#include "stage/KeyValue.h"
#include "stage/Stage.h"

namespace {
// A surface script whose top level creates surfaces of its own script runs again inside its run.
const int kMaximumScriptDepth = 8;
thread_local int t_scriptDepth = 0;

struct ScriptDepth {
    ScriptDepth() { ++t_scriptDepth; }
    ~ScriptDepth() { --t_scriptDepth; }
};
}  // namespace

// A surface taken again from the pool starts without the previous surface's script or transform.
void StageScriptableSurface::Reset() {
    StageObject::Reset();
    transform.node.Reset();
    ReleaseMachine();
    script.Clear();
    ResetSurface();
}

void StageScriptableSurface::ReleaseMachine() {
    if (!machine) return;
    SQVM* old = machine;
    if (loaded && SquirrelManager::HasFunction(old, "OnRelease")) SquirrelManager::CallFunction(old, "OnRelease");
    loaded = false;
    // The release handler may have set a new script; only this machine goes.
    if (machine == old) machine = nullptr;
    SquirrelManager::DestroyVM(old);
}

void StageScriptableSurface::Release() {
    StageObject::Release();
    ReleaseMachine();
}

void StageScriptableSurface::CopyFrom(const StageObject* other) {
    StageObject::CopyFrom(other);
    if (!other || other == this || other->kind != kind) return;
    nString file = static_cast<const StageScriptableSurface*>(other)->script;
    SetScript(file.Get());
}

void StageScriptableSurface::SetScript(const char* file) {
    nString path(file);
    script = path;
    ReleaseMachine();
    if (path.IsEmpty()) return;
    if (t_scriptDepth >= kMaximumScriptDepth) {
        VQ_Popup(1, "Surface script '%s' refused: surface scripts nest more than %d deep.", path.Get(),
                 kMaximumScriptDepth);
        return;
    }
    SQVM* vm = SquirrelManager::CreateVM();
    machine = vm;
    if (!vm) return;
    SquirrelManager::SetGlobalInteger(vm, "so_self", reference_number);
    ScriptDepth depth;
    SquirrelManager::ExecFile(vm, path.Get());
    // The file may have deleted its own surface or set another script.
    if (machine != vm) return;
    if (SquirrelManager::HasFunction(vm, "OnLoad")) SquirrelManager::CallFunction(vm, "OnLoad");
    if (machine != vm) return;
    loaded = true;
    if (SquirrelManager::HasFunction(vm, "OnInitialize")) SquirrelManager::CallFunction(vm, "OnInitialize");
    if (machine != vm) return;
    has_on_draw = SquirrelManager::HasFunction(vm, "OnDraw");
    has_on_draw_hud = SquirrelManager::HasFunction(vm, "OnDrawHUD");
    has_on_update = SquirrelManager::HasFunction(vm, "OnUpdate");
    has_radius = SquirrelManager::HasFunction(vm, "OnGetVisualBoundingSphereRadius");
    SendKeyValuesToScript();
    if (machine != vm) return;
    UpdateBoundingBox();
    if (stage) stage->RefreshObjectBounds(this);
}

void StageScriptableSurface::SendKeyValuesToScript() {
    SQVM* vm = machine;
    if (!vm || !SquirrelManager::HasFunction(vm, "OnKeyValue")) return;
    for (int i = 0; i < key_values->GetCount() && machine == vm; ++i) {
        const KeyValue* value = key_values->GetAt(i);
        nString name = value->GetName();
        nString text = value->ToString();
        SquirrelManager::CallFunctionWithStrings(vm, "OnKeyValue", name.Get(), text.Get());
    }
}

void StageScriptableSurface::SetKeyValue(const char* name, const char* text) {
    if (!name) return;
    KeyValue* value = key_values->SetString(name, text ? text : "");
    if (machine && SquirrelManager::HasFunction(machine, "OnKeyValue"))
        SquirrelManager::CallFunctionWithStrings(machine, "OnKeyValue", name, text ? text : "");
    // The handler may have deleted the surface and so its key values.
    if (value && serial_number != 0) value->SetFlag(KeyValue::kFlagSaved, 1);
}

void StageScriptableSurface::UpdateBoundingBox() {
    const float scale = transform.node.GetWorldScale();
    float radius = scale * 100.0f;
    if (machine && has_radius) {
        float answer = SquirrelManager::CallFunctionReturningFloat(machine, "OnGetVisualBoundingSphereRadius");
        radius = scale * (answer < 1.0f ? 200.0f : answer);
    }
    transform.node.GetWorldPosition(bounds.centre);
    bounds.extent = radius;
    for (int i = 0; i < 3; ++i) {
        bounds.min[i] = bounds.centre[i] - radius;
        bounds.max[i] = bounds.centre[i] + radius;
    }
}

void StageScriptableSurface::OnGameStart() {
    if (machine && SquirrelManager::HasFunction(machine, "OnGameStart"))
        SquirrelManager::CallFunction(machine, "OnGameStart");
}

void StageScriptableSurface::DrawScript() {
    if (machine && has_on_draw) SquirrelManager::CallFunction(machine, "OnDraw");
}

void StageScriptableSurface::DrawHUD() {
    if (machine && has_on_draw_hud) SquirrelManager::CallFunction(machine, "OnDrawHUD");
}

void StageScriptableSurface::UpdateScript(float seconds) {
    if (machine && has_on_update) SquirrelManager::CallFunctionWithFloat(machine, "OnUpdate", seconds);
}
