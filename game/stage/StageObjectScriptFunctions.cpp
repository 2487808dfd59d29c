// The Squirrel functions on single stage objects and on the catalogue of actor types.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "core/Log.h"
#include "filesystem/FileSystemService.h"
#include "graphics/GraphicsTypes.h"
#include "render/Model.h"
#include "script/ScriptPaths.h"
#include "script/SquirrelFunctions.h"
#include "script/SquirrelManager.h"
#include "stage/KeyValue.h"
#include "stage/Stage.h"
#include "stage/StageScriptFunctions.h"
#include "stage/WallTiles.h"

namespace {

// Scripts give and receive angles in degrees while nodes and actors hold radians, so the angle
// functions multiply by one of these two factors. 90 degrees times 0.0174533 gives about 1.5708 on
// the way in, and the second factor turns that back into about 90 on the way out.
const float kRadians = 0.017453292519943295f;
const float kDegrees = 57.29577951308232f;

// The functions that reach the stage before they have an object (SetParent, GetById,
// IsLineOfSightClear) test this for null. The others use it only after a handle has given them an
// object.
Stage* S() { return Stage::Get(); }

// The number a native function returns tells Squirrel whether the top of the stack is its result.
// The 1 hands over the float just pushed; callers return 0 without pushing when they have no
// object, and the script then sees null.
SQInteger PushFloat(HSQUIRRELVM vm, float value) {
    sq_pushfloat(vm, value);
    return 1;
}

// --- lights ---

SQInteger LightSetRadius(HSQUIRRELVM vm) {
    // Arguments are counted back from the top of the stack: with one value after the handle, the
    // value is at -1 and the handle at -2. The kind passed last is what the static_cast below
    // relies on, so the two must be changed together.
    StageObject* o = SQW_ObjectAt(vm, -2, "sqf_Light_SetRadius - bad stage object index", STAGE_OBJECT_LIGHT);
    float radius = 0.0f;
    if (o && SQS_GetFloat(vm, -1, &radius)) static_cast<StageLight*>(o)->SetRadius(radius);
    return 0;
}

// Three components take -3 to -1, which puts the handle at -4. They are gathered in a local array
// and SetColor runs only after a successful read, so a failed read leaves the old colour whole.
SQInteger LightSetColor(HSQUIRRELVM vm) {
    StageObject* o = SQW_ObjectAt(vm, -4, "sqf_Light_SetColor - bad stage object index", STAGE_OBJECT_LIGHT);
    float rgb[3];
    if (o && SQS_GetFloats(vm, -3, 3, rgb)) static_cast<StageLight*>(o)->SetColor(rgb[0], rgb[1], rgb[2]);
    return 0;
}

// The local default of false is never applied by itself: the field is written only when the
// argument was read as a boolean, so a wrong argument leaves the setting as it was.
SQInteger LightSetShadows(HSQUIRRELVM vm) {
    StageObject* o = SQW_ObjectAt(vm, -2, "sqf_Light_SetShadows - bad stage object index", STAGE_OBJECT_LIGHT);
    bool on = false;
    if (o && SQS_GetBool(vm, -1, &on)) static_cast<StageLight*>(o)->cast_shadows = on;
    return 0;
}

SQInteger LightSetHilight(HSQUIRRELVM vm) {
    StageObject* o = SQW_ObjectAt(vm, -2, "sqf_Light_SetHilight - bad stage object index", STAGE_OBJECT_LIGHT);
    bool on = false;
    if (o && SQS_GetBool(vm, -1, &on)) static_cast<StageLight*>(o)->draw_hilight = on;
    return 0;
}

// --- any object ---

SQInteger GetType(HSQUIRRELVM vm) {
    // No kind is passed, since the kind is the very thing asked for. It goes back as the plain
    // integer stored in the object.
    StageObject* o = SQW_ObjectAt(vm, -1, "sqf_StageObject_GetType - bad stage object index");
    if (!o) return 0;
    sq_pushinteger(vm, o->kind);
    return 1;
}

// Unlike the setters that ignore a value they cannot read, this one still calls Set, with the
// fallback text of the conditional, so a wrong argument replaces the old id. No check for
// duplicates is made, and several objects may carry the same id.
SQInteger SetId(HSQUIRRELVM vm) {
    StageObject* o = SQW_ObjectAt(vm, -2, "sqf_StageObject_SetId - bad stage object index");
    if (!o) return 0;
    const char* id = nullptr;
    o->id.Set(SQS_GetString(vm, -1, &id) ? id : "");
    return 0;
}

// Reads both handles as plain numbers instead of using SQW_ObjectAt, because only the child has to
// exist. A failed read of either number raises the popup; a child that resolves to nothing ends
// the call silently.
SQInteger SetParent(HSQUIRRELVM vm) {
    int32_t child = 0, parent = 0;
    if (!SQS_GetInt(vm, -2, &child) || !SQS_GetInt(vm, -1, &parent)) {
        VQ_Popup(1, "sqf_StageObject_SetParent - bad stage object index");
        return 0;
    }
    StageObject* o = S() ? S()->GetStageObjectByReference(child) : nullptr;
    // A parent number that resolves to no object passes null, the same call DeleteStageObject
    // makes to take an object off its parent.
    if (o) o->SetParent(S()->GetStageObjectByReference(parent));
    return 0;
}

// SQW_PushHandle returns the number of results, so its value is passed on as this function's own.
// The other functions that answer with a handle do the same.
SQInteger GetParent(HSQUIRRELVM vm) {
    StageObject* o = SQW_ObjectAt(vm, -1, "sqf_StageObject_GetParent - bad stage object index");
    return o ? SQW_PushHandle(vm, o->GetParent()) : 0;
}

SQInteger GetNumberOfChildren(HSQUIRRELVM vm) {
    StageObject* o = SQW_ObjectAt(vm, -1, "sqf_StageObject_GetNumberOfChildren - bad stage object index");
    if (!o) return 0;
    sq_pushinteger(vm, o->GetNumberOfChildren());
    return 1;
}

// One warning text serves both arguments. The index is read even when the handle was bad, so an
// unreadable index is reported in either case.
SQInteger GetChildByIndex(HSQUIRRELVM vm) {
    const char* warning = "sqf_StageObject_GetChildByIndex - bad stage object index";
    StageObject* o = SQW_ObjectAt(vm, -2, warning);
    int32_t index = 0;
    if (!SQS_GetInt(vm, -1, &index)) {
        VQ_Popup(1, "%s", warning);
        return 0;
    }
    // An index outside the range is a normal answer and returns null without a popup. With three
    // children, 0 to 2 are valid and 3 gives null, so a script can count upwards until it gets
    // null. The test must stay ahead of GetChild.
    if (!o || index < 0 || index >= o->GetNumberOfChildren()) return 0;
    return SQW_PushHandle(vm, o->GetChild(index));
}

// Goes through the stage instead of writing the node, because SetObjectTransform also renews the
// lighting, the spatial database and the children. It lifts the scale to at least 0.00001, so a
// script that passes 0 does not get an exact zero.
SQInteger SetScale(HSQUIRRELVM vm) {
    StageObject* o = SQW_ObjectAt(vm, -2, "StageObject_SetScale - bad stage object index");
    float scale = 1.0f;
    if (o && SQS_GetFloat(vm, -1, &scale)) S()->SetObjectScale(o, scale);
    return 0;
}

SQInteger GetScale(HSQUIRRELVM vm) {
    StageObject* o = SQW_ObjectAt(vm, -1, "sqf_StageObject_GetScale - bad stage object index");
    return o ? PushFloat(vm, o->transform.node.scale) : 0;
}

// Position and scale are kept; SetObjectAngle passes them on unchanged. 45 degrees reaches the
// stage as about 0.7854 radians.
SQInteger SetAngle(HSQUIRRELVM vm) {
    StageObject* o = SQW_ObjectAt(vm, -2, "Stage_SetActorAngle - bad stage object index");
    float angle = 0.0f;
    if (o && SQS_GetFloat(vm, -1, &angle)) S()->SetObjectAngle(o, angle * kRadians);
    return 0;
}

// The stage's setter takes a single angle, so a rotation about three axes is written into the node
// here. OnTransformChanged has to come after the writes, as it tells the object about the finished
// rotation.
SQInteger SetAngles(HSQUIRRELVM vm) {
    StageObject* o = SQW_ObjectAt(vm, -4, "Stage_SetActorAngles - bad stage object index");
    float angles[3];
    if (!o || !SQS_GetFloats(vm, -3, 3, angles)) return 0;
    // Reached only when all three angles were read, so a bad argument cannot leave the rotation
    // half replaced.
    for (int i = 0; i < 3; ++i) o->transform.node.rotation[i] = angles[i] * kRadians;
    o->OnTransformChanged();
    return 0;
}

// Component 2 is the one SetAngles fills from its third angle. After SetAngles with 0, 0, 90 this
// returns about 90; the other two components are not reported.
SQInteger GetAngle(HSQUIRRELVM vm) {
    StageObject* o = SQW_ObjectAt(vm, -1, "sqf_StageObject_GetAngle - bad stage object index");
    return o ? PushFloat(vm, o->transform.node.rotation[2] * kDegrees) : 0;
}

// Gives the position stored in the node, the one SetPosition writes. For an object with a parent
// this can differ from the place in the stage, which GetStagePosition gives.
SQInteger GetPosition(HSQUIRRELVM vm) {
    StageObject* o = SQW_ObjectAt(vm, -1, "StageObject_GetPosition - bad stage object index");
    if (!o) return 0;
    // The three floats arrive as one array on the stack, so the result count is 1 and not 3.
    SQS_PushFloatArray(vm, o->transform.node.position, 3);
    return 1;
}

// Angle and scale are kept by SetObjectPosition, and an actor's background flag is worked out
// again from the new z.
SQInteger SetPosition(HSQUIRRELVM vm) {
    StageObject* o = SQW_ObjectAt(vm, -4, "sqf_StageObject_SetPosition - bad stage object index");
    float p[3];
    if (o && SQS_GetFloats(vm, -3, 3, p)) S()->SetObjectPosition(o, p);
    return 0;
}

// Only x and y are taken, so the handle is at -3. The height is left to StackObjectOnTop and
// cannot be given by the script.
SQInteger SetPositionByStackingOnTop(HSQUIRRELVM vm) {
    StageObject* o = SQW_ObjectAt(vm, -3, "sqf_StageObject_SetPositionByStackingOnTop - bad stage object index");
    float xy[2];
    if (o && SQS_GetFloats(vm, -2, 2, xy)) S()->StackObjectOnTop(o, xy[0], xy[1]);
    return 0;
}

// Asks the object for its world position rather than copying the node's, so the answer holds for
// children as well. A position from here should not be fed back to SetPosition for a child, which
// expects the node's own.
SQInteger GetStagePosition(HSQUIRRELVM vm) {
    StageObject* o = SQW_ObjectAt(vm, -1, "sqf_StageObject_GetStagePosition - bad stage object index");
    if (!o) return 0;
    float p[3];
    o->GetWorldPosition(p);
    SQS_PushFloatArray(vm, p, 3);
    return 1;
}

// Only an id that cannot be read as a string raises the popup. Since SetId allows duplicates, one
// id may fit several objects and a single handle is returned for them.
SQInteger GetById(HSQUIRRELVM vm) {
    const char* id = nullptr;
    if (!SQS_GetString(vm, -1, &id)) {
        VQ_Popup(1, "sqf_StageObject_GetById - bad id");
        return 0;
    }
    return S() ? SQW_PushHandle(vm, S()->GetFirstStageObjectWithId(id)) : 0;
}

// The key is checked before the object is used, so a call with both arguments wrong reports the
// key too. The result count comes from SQW_PushKeyValue.
SQInteger GetKeyValue(HSQUIRRELVM vm) {
    StageObject* o = SQW_ObjectAt(vm, -2, "sqf_StageObject_GetKeyValue - bad stage object handle");
    const char* key = nullptr;
    if (!SQS_GetString(vm, -1, &key)) {
        VQ_Popup(1, "sqf_StageObject_GetKeyValue - bad id");
        return 0;
    }
    return o ? SQW_PushKeyValue(vm, o->key_values->Find(key)) : 0;
}

// Shared by the setters that go through KeyValueTarget, so this warning alone does not tell which
// of them the script called.
const char* kKeyValueWarning = "MirefallowSquirrelGetKeyValueForStageObject - bad stage object index";

// The object and key of a key-value setter (handle at -3, key at -2); null ends the call.
StageObject* KeyValueTarget(HSQUIRRELVM vm, const char** key) {
    // Only the handle has a warning text. A key that cannot be read as a string also gives null,
    // and the setter then ends without a word and without looking at the value.
    StageObject* o = SQW_ObjectAt(vm, -3, kKeyValueWarning);
    if (!o || !SQS_GetString(vm, -2, key)) return nullptr;
    return o;
}

// Takes the result of a key-value setter directly. A null result is passed over, so callers can
// wrap the call without testing it; otherwise the value is marked with the saved flag.
void Declare(KeyValue* value) {
    if (value) value->SetFlag(KeyValue::kFlagSaved, 1);
}

// Picks the stored type from the script value: 3 and 3.5 both become floats, true becomes a
// boolean and "abc" a string. A script that needs an integer, a reference or a bitmap under the
// key must call the setter for that type.
SQInteger SetKeyValue(HSQUIRRELVM vm) {
    const char* key = nullptr;
    StageObject* o = KeyValueTarget(vm, &key);
    if (!o) return 0;
    float number = 0.0f;
    bool flag = false;
    const char* text = nullptr;
    // The type is looked at first so that only real numbers take the float branch. Booleans are
    // tried next and strings last. A value that none of the three reads accepts is dropped without
    // a popup, unlike in the typed setters below.
    SQObjectType type = sq_gettype(vm, -1);
    if ((type == OT_INTEGER || type == OT_FLOAT) && SQS_GetFloat(vm, -1, &number))
        Declare(o->key_values->SetFloat(key, number));
    else if (SQS_GetBool(vm, -1, &flag))
        Declare(o->key_values->SetBoolean(key, flag));
    else if (SQS_GetString(vm, -1, &text))
        Declare(o->key_values->SetString(key, text));
    return 0;
}

// The typed setters share one pattern: resolve the object and key, leave if that failed, read the
// value as the one type, and report a value that does not fit. The bad value popup therefore
// appears only for a call whose object and key were good.
SQInteger SetKeyValueFloat(HSQUIRRELVM vm) {
    const char* key = nullptr;
    StageObject* o = KeyValueTarget(vm, &key);
    float value = 0.0f;
    if (!o) return 0;
    if (!SQS_GetFloat(vm, -1, &value)) {
        VQ_Popup(1, "StageObject_SetKeyValueFloat bad value type.");
        return 0;
    }
    Declare(o->key_values->SetFloat(key, value));
    return 0;
}

// Keeps a whole number as an integer. The same 3 given to SetKeyValue would be stored as a float,
// so the two are not interchangeable for one key.
SQInteger SetKeyValueInteger(HSQUIRRELVM vm) {
    const char* key = nullptr;
    StageObject* o = KeyValueTarget(vm, &key);
    int32_t value = 0;
    if (!o) return 0;
    if (!SQS_GetInt(vm, -1, &value)) {
        VQ_Popup(1, "StageObject_SetKeyValueInteger bad value type.");
        return 0;
    }
    Declare(o->key_values->SetInteger(key, value));
    return 0;
}

SQInteger SetKeyValueBoolean(HSQUIRRELVM vm) {
    const char* key = nullptr;
    StageObject* o = KeyValueTarget(vm, &key);
    bool value = false;
    if (!o) return 0;
    if (!SQS_GetBool(vm, -1, &value)) {
        VQ_Popup(1, "StageObject_SetKeyValueBoolean bad value type.");
        return 0;
    }
    Declare(o->key_values->SetBoolean(key, value));
    return 0;
}

// The text is stored as it comes, without conversion: "12" stays a string and does not become a
// number.
SQInteger SetKeyValueString(HSQUIRRELVM vm) {
    const char* key = nullptr;
    StageObject* o = KeyValueTarget(vm, &key);
    const char* value = nullptr;
    if (!o) return 0;
    if (!SQS_GetString(vm, -1, &value)) {
        VQ_Popup(1, "StageObject_SetKeyValueString bad value type.");
        return 0;
    }
    Declare(o->key_values->SetString(key, value));
    return 0;
}

// The script passes the handle as an integer, and the object it resolves to is what goes to the
// key value. A number that resolves to nothing is not reported; null is passed on for the key.
SQInteger SetKeyValueReference(HSQUIRRELVM vm) {
    const char* key = nullptr;
    StageObject* o = KeyValueTarget(vm, &key);
    int32_t number = 0;
    if (!o) return 0;
    if (!SQS_GetInt(vm, -1, &number)) {
        VQ_Popup(1, "StageObject_SetKeyValueStageObjectReference bad value type.");
        return 0;
    }
    Declare(o->key_values->SetStageObjectReference(key, S()->GetStageObjectByReference(number)));
    return 0;
}

// World_GetBitmap is called only for a name that passes the path check. A refused name does not
// end the call: the key is still set, with null for the bitmap.
SQInteger SetKeyValueBitmap(HSQUIRRELVM vm) {
    const char* key = nullptr;
    StageObject* o = KeyValueTarget(vm, &key);
    const char* name = nullptr;
    if (!o) return 0;
    if (!SQS_GetString(vm, -1, &name)) {
        VQ_Popup(1, "StageObject_SetKeyValueBitmap bad value type.");
        return 0;
    }
    Declare(o->key_values->SetBitmap(key, VQS_CheckScriptPath(name) ? World_GetBitmap(name) : nullptr));
    return 0;
}

// Indexes count from the bottom here: 1 is the call's "this", 2 the handle and 3 to 5 the target
// point, so at least 5 entries are needed. Extra arguments at the end do not shift these places,
// as they would with negative indexes.
SQInteger IsLineOfSightClear(HSQUIRRELVM vm) {
    int32_t number = 0;
    if (sq_gettop(vm) < 5 || !SQS_GetInt(vm, 2, &number)) {
        VQ_Popup(1, "sqf_StageObject_IsLineOfSightClear - bad stage object index");
        return 0;
    }
    float to[3];
    if (!SQS_GetFloats(vm, 3, 3, to)) {
        VQ_Popup(1, "sqf_StageObject_IsLineOfSightClear - bad index");
        return 0;
    }
    StageObject* o = S() ? S()->GetStageObjectByReference(number) : nullptr;
    if (!o) return 0;
    float from[3];
    // The line starts at the world position, because the node's own position may be relative for a
    // child while the target point is taken as a place in the stage.
    o->GetWorldPosition(from);
    // The line begins inside the actor itself, so the actor is handed over as the one to ignore.
    // Other kinds pass null.
    Actor* self = o->kind == STAGE_OBJECT_ACTOR ? static_cast<Actor*>(o) : nullptr;
    sq_pushbool(vm, S()->IsLineOfSightClearIgnoring(from, to, self) ? SQTrue : SQFalse);
    return 1;
}

// The surface's own script passes "so_self"; with only the two registered parameters the handle
// place holds the root table and the warning is reported.
SQInteger SurfaceSetKeyValue(HSQUIRRELVM vm) {
    StageObject* o = SQW_ObjectAt(vm, -3, "sqf_ScriptableSurface_SetKeyValue - bad stage object index");
    const char* key = nullptr;
    if (!SQS_GetString(vm, -2, &key)) return 0;
    // Holds the text of a number until the end of the call, because value points into it. The
    // longest integer, -2147483648, needs 11 characters and a terminator.
    char text[64];
    const char* value = nullptr;
    SQObjectType type = sq_gettype(vm, -1);
    if (type == OT_STRING) {
        SQS_GetString(vm, -1, &value);
    } else if (type == OT_FLOAT) {
        float number = 0.0f;
        SQS_GetFloat(vm, -1, &number);
        // The %g format keeps six significant digits and drops trailing zeros: 0.5 becomes "0.5"
        // and 1234567.0 becomes "1.23457e+06". Larger or finer values lose digits on the way to
        // the surface.
        snprintf(text, sizeof text, "%g", number);
        value = text;
    } else if (type == OT_INTEGER) {
        int32_t number = 0;
        SQS_GetInt(vm, -1, &number);
        snprintf(text, sizeof text, "%d", number);
        value = text;
    }
    // A boolean, table or other type has left value null and ends here without a message. The kind
    // is tested here because no kind was passed to SQW_ObjectAt above, and the cast below depends
    // on it.
    if (!value || !o || o->kind != STAGE_OBJECT_SCRIPTABLE_SURFACE) return 0;
    // Both texts are taken into local strings first, so SetKeyValue is not given pointers that
    // were read from the script stack.
    nString keyCopy(key), valueCopy(value);
    static_cast<StageScriptableSurface*>(o)->SetKeyValue(keyCopy.Get(), valueCopy.Get());
    return 0;
}

// --- markers and sound sources ---

SQInteger MarkerSetRadius(HSQUIRRELVM vm) {
    StageObject* o = SQW_ObjectAt(vm, -2, "sqf_Marker_SetRadius - bad stage object index", STAGE_OBJECT_MARKER);
    float radius = 0.0f;
    if (o && SQS_GetFloat(vm, -1, &radius)) static_cast<StageMarker*>(o)->radius = radius;
    return 0;
}

// A null object stays null through the static_cast, so callers need only test the result. The cast
// rests on the kind passed along with it.
StageSoundSource* SourceAt(HSQUIRRELVM vm, SQInteger index, const char* warning) {
    return static_cast<StageSoundSource*>(SQW_ObjectAt(vm, index, warning, STAGE_OBJECT_SOUND_SOURCE));
}

// The conditions run in order: a source, a readable name, a name that passes the path check. If
// one fails, SetSound is not called and the source keeps its current sound.
SQInteger SoundSetSound(HSQUIRRELVM vm) {
    StageSoundSource* s = SourceAt(vm, -2, "sqf_SoundSource_SetSound - bad stage object index");
    const char* file = nullptr;
    if (s && SQS_GetString(vm, -1, &file) && VQS_CheckScriptPath(file)) s->SetSound(file);
    return 0;
}

SQInteger SoundSetRadius(HSQUIRRELVM vm) {
    StageSoundSource* s = SourceAt(vm, -2, "sqf_SoundSource_SetRadius - bad stage object index");
    float radius = 0.0f;
    if (s && SQS_GetFloat(vm, -1, &radius)) s->radius = radius;
    return 0;
}

SQInteger SoundSetLooping(HSQUIRRELVM vm) {
    StageSoundSource* s = SourceAt(vm, -2, "sqf_SoundSource_SetLooping - bad stage object index");
    bool on = false;
    if (s && SQS_GetBool(vm, -1, &on)) s->looping = on;
    return 0;
}

// The handle is the only argument and so is at -1. The field holds 1 here and 0 in
// SoundSetToPositional, and each call overrides the other.
SQInteger SoundSetToAmbient(HSQUIRRELVM vm) {
    StageSoundSource* s = SourceAt(vm, -1, "sqf_SoundSource_SetToAmbient - bad stage object index");
    if (s) s->play_type = 1;
    return 0;
}

SQInteger SoundSetToPositional(HSQUIRRELVM vm) {
    StageSoundSource* s = SourceAt(vm, -1, "sqf_SoundSource_SetToPositional - bad stage object index");
    if (s) s->play_type = 0;
    return 0;
}

// This flag and the one set by SoundSetTriggerOnLeave are separate fields; changing one leaves the
// other as it was.
SQInteger SoundSetTriggerOnEnter(HSQUIRRELVM vm) {
    StageSoundSource* s = SourceAt(vm, -2, "sqf_SoundSource_SetTriggerOnEnterRadius - bad stage object index");
    bool on = false;
    if (s && SQS_GetBool(vm, -1, &on)) s->trigger_on_enter_radius = on;
    return 0;
}

SQInteger SoundSetTriggerOnLeave(HSQUIRRELVM vm) {
    StageSoundSource* s = SourceAt(vm, -2, "sqf_SoundSource_SetTriggerOnLeaveRadius - bad stage object index");
    bool on = false;
    if (s && SQS_GetBool(vm, -1, &on)) s->trigger_end_on_leave_radius = on;
    return 0;
}

// --- actors ---

Actor* ActorAt(HSQUIRRELVM vm, SQInteger index, const char* warning) {
    // Works as SourceAt does, for actors: the kind guards the cast, and null passes through it.
    return static_cast<Actor*>(SQW_ObjectAt(vm, index, warning, STAGE_OBJECT_ACTOR));
}

// An actor may have no type, and the script then gets null, as for a bad handle. The length of -1
// lets Squirrel measure the zero-terminated name itself.
SQInteger GetActorType(HSQUIRRELVM vm) {
    Actor* a = ActorAt(vm, -1, "sqf_Actor_GetActorType - bad stage object index");
    if (!a || !a->type) return 0;
    sq_pushstring(vm, a->type->name.Get(), -1);
    return 1;
}

// Sets only the actor's target angle and leaves the node's rotation alone, which SetAngle changes.
// An unreadable angle is reported here, where SetAngle ignores it.
SQInteger SetTargetAngle(HSQUIRRELVM vm) {
    Actor* a = ActorAt(vm, -2, "sqf_Actor_SetTargetAngle - bad stage object index");
    float angle = 0.0f;
    if (!a) return 0;
    if (!SQS_GetFloat(vm, -1, &angle)) {
        VQ_Popup(1, "sqf_Actor_SetTargetAngle - parameter 2 not float");
        return 0;
    }
    a->targetAngle = angle * kRadians;
    return 0;
}

SQInteger GetTargetAngle(HSQUIRRELVM vm) {
    Actor* a = ActorAt(vm, -1, "sqf_Actor_GetTargetAngle - bad stage object index");
    return a ? PushFloat(vm, a->targetAngle * kDegrees) : 0;
}

SQInteger KillActor(HSQUIRRELVM vm) {
    Actor* a = ActorAt(vm, -1, "sqf_Actor_KillActorAndStartDeathAnimation - bad stage object index");
    if (a) S()->KillActor(a);
    return 0;
}

// Runs the normal kill first and then moves the progress of the death forward, so whatever
// KillActor does still happens.
SQInteger KillActorInstantly(HSQUIRRELVM vm) {
    Actor* a = ActorAt(vm, -1, "sqf_Actor_KillActorAndSetDeadInstantly - bad stage object index");
    if (!a) return 0;
    // Has to come before the kill, because afterwards the actor may no longer exist.
    Actor::SetPropsTint(a, 0.0f);
    StageObjectHandle handle;
    // The handle is taken while the actor is certainly alive. If the kill deletes it, Get returns
    // null and the old pointer is not touched again.
    handle.Set(a);
    S()->KillActor(a);
    // The progress is set just short of 1, and only when the kill has left the actor in state 2;
    // in another state the value is left alone.
    if (handle.Get() && a->lifeState == 2) a->stateProgress = 0.999999f;
    return 0;
}

SQInteger GetHitPoints(HSQUIRRELVM vm) {
    Actor* a = ActorAt(vm, -1, "sqf_Actor_GetHitPoints - bad stage object index");
    return a ? PushFloat(vm, a->hitPoints) : 0;
}

// Read from the actor's own parameters and not from those of its type, so the answer follows
// changes made to this one actor.
SQInteger GetHitPointsMaximum(HSQUIRRELVM vm) {
    Actor* a = ActorAt(vm, -1, "sqf_Actor_GetHitPointsMaximum - bad stage object index");
    return a ? PushFloat(vm, a->parameters.hit_points) : 0;
}

// Four components put the handle at -5. Alpha is required: a call with only red, green and blue
// would shift the handle's place.
SQInteger DecalSetColor(HSQUIRRELVM vm) {
    StageObject* o = SQW_ObjectAt(vm, -5, "sqf_Decal_SetColor - bad stage object index", STAGE_OBJECT_GROUND_DECAL);
    float rgba[4];
    if (!o) return 0;
    if (!SQS_GetFloats(vm, -4, 4, rgba)) {
        VQ_Popup(1, "sqf_Decal_SetColor - parameter not float");
        return 0;
    }
    for (int i = 0; i < 4; ++i) static_cast<StageGroundDecal*>(o)->colour[i] = rgba[i];
    return 0;
}

// --- actor types ---

SQInteger NumberOfActorTypes(HSQUIRRELVM vm) {
    // The valid indexes for ActorTypeIdByIndex run from 0 to one less than this count.
    sq_pushinteger(vm, ActorType::GetNumberOfActorTypes());
    return 1;
}

// With five types, index 4 is the last and 5 gives null. A type that is missing or has no name
// gives null too, so a script should loop up to the count and skip nulls instead of stopping at
// the first.
SQInteger ActorTypeIdByIndex(HSQUIRRELVM vm) {
    int32_t index = 0;
    if (!SQS_GetInt(vm, -1, &index) || index < 0 || index >= ActorType::GetNumberOfActorTypes()) return 0;
    ActorType* type = ActorType::GetByIndex(index);
    if (!type || type->name.IsEmpty()) return 0;
    sq_pushstring(vm, type->name.Get(), -1);
    return 1;
}

ActorType* TypeAt(HSQUIRRELVM vm, SQInteger index) {
    const char* name = nullptr;
    // A name without a file is no actor type (the cache would make an empty one).
    if (!SQS_GetString(vm, index, &name) || !VQS_CheckScriptFile(name) || !VQ_FileSystem_FileExists(name))
        return nullptr;
    // Get comes last because it may create the type; the name has to be read, checked and found as
    // a file before that.
    return ActorType::Get(name, 1);
}

SQInteger BoundingCircleRadius(HSQUIRRELVM vm) {
    ActorType* type = TypeAt(vm, -1);
    if (!type) return 0;
    Model* model = type->GetModel();
    // The model's radius wins when there is one. Without a model the larger collider radius is
    // used: a cylinder of 20 and a sphere of 35 give 35, and a radius of 0 loses to a positive
    // one.
    float radius =
        model ? model->horizontal_radius : fmaxf(type->collider.cylinder_radius, type->collider.sphere_radius);
    return PushFloat(vm, radius);
}

SQInteger BoundingBoxDimensions(HSQUIRRELVM vm) {
    ActorType* type = TypeAt(vm, -1);
    if (!type) return 0;
    Model* model = type->GetModel();
    // These dimensions stand in for a type without a model, so the script gets a usable box and
    // not null. Null is left to mean that the name is no actor type.
    float size[3] = {10.0f, 10.0f, 1.0f};
    if (model) {
        // Works per axis: a box from -15 to 25 is 40 wide, wherever the origin lies in it.
        for (int i = 0; i < 3; ++i) size[i] = model->bbox_max[i] - model->bbox_min[i];
    }
    SQS_PushFloatArray(vm, size, 3);
    return 1;
}

// Without a model the centre lies at the type's origin.
SQInteger BoundingBoxCenterOffset(HSQUIRRELVM vm) {
    ActorType* type = TypeAt(vm, -1);
    if (!type) return 0;
    Model* model = type->GetModel();
    float centre[3] = {0.0f, 0.0f, 0.0f};
    if (model) {
        // The middle of the box relative to the type's origin: a box from -15 to 25 has its centre
        // at 5, and one from -20 to 20 at 0.
        for (int i = 0; i < 3; ++i) centre[i] = (model->bbox_min[i] + model->bbox_max[i]) * 0.5f;
    }
    SQS_PushFloatArray(vm, centre, 3);
    return 1;
}

// An unknown type or unreadable category returns null and not false, so a script can tell a wrong
// name from a type that is outside the category.
SQInteger BelongsToTilesetCategory(HSQUIRRELVM vm) {
    ActorType* type = TypeAt(vm, -2);
    const char* category = nullptr;
    if (!type || !SQS_GetString(vm, -1, &category)) return 0;
    sq_pushbool(vm, WallTilesets::ActorTypeBelongsToCategory(type, category) ? SQTrue : SQFalse);
    return 1;
}

// Each row holds the script name, the function, the result, the parameters and the help text. The
// functions find their arguments by place, so the parameter text and the stack indexes must change
// together: Light_SetColor lists a handle and three floats, and LightSetColor looks for the handle
// at -4.
const SquirrelFunctionRow kRows[] = {
    {"Light_SetRadius", LightSetRadius, "", "so_handle light_handle,float radius", "Sets light radius."},
    {"Light_SetColor", LightSetColor, "", "so_handle light_handle,float r,float g,float b", "Sets light rgb color."},
    {"Light_SetShadows", LightSetShadows, "", "so_handle light_handle,boolean shadows",
     "Sets whether light casts shadows or not."},
    {"Light_SetHilight", LightSetHilight, "", "so_handle light_handle,boolean hilight",
     "Sets whether light draws a hilight or not."},
    {"StageObject_GetType", GetType, "STAGE_OBJECT_TYPE_*", "so_handle handle",
     "Returns type of the given stage object."},
    {"StageObject_SetId", SetId, "", "so_handle handle,string new_id", "Sets stage object id"},
    {"StageObject_SetParent", SetParent, "", "so_handle handle,so_handle new_parent_handle",
     "Sets stage object parent. Transforms (position, rotation, scale) remain unaffected."},
    {"StageObject_GetParent", GetParent, "so_handle", "so_handle handle",
     "Returns parent object handle or null if object has no parent."},
    {"StageObject_GetNumberOfChildren", GetNumberOfChildren, "integer", "so_handle handle",
     "Returns number of children the stage object has."},
    {"StageObject_GetChildByIndex", GetChildByIndex, "so_handle", "so_handle so_handle, integer index",
     "Returns child stage object handle by child index or null if index is out of bounds."},
    {"StageObject_SetScale", SetScale, "", "so_handle handle,float scale", "Sets stage object scale."},
    {"StageObject_GetScale", GetScale, "", "so_handle handle", "Gets stage object scale."},
    {"StageObject_SetAngle", SetAngle, "", "so_handle handle,float angle_degrees",
     "Sets stage object angle around z axis."},
    {"StageObject_SetAngles", SetAngles, "", "so_handle handle,float angle_x,float angle_y,float angle_z",
     "Sets stage object angle around x, y, and axis in degrees."},
    {"StageObject_GetAngle", GetAngle, "float", "so_handle handle",
     "Returns the angle of the stage object om degrees."},
    {"StageObject_GetPosition", GetPosition, "array[x,y,z]", "so_handle",
     "Returns the stage object xyz position as array with 3 floats."},
    {"StageObject_SetPosition", SetPosition, "", "so_handle handle,float x,float y,float z",
     "Sets stage object xyz position."},
    {"StageObject_SetPositionByStackingOnTop", SetPositionByStackingOnTop, "", "so_handle handle,float x,float y",
     "Sets stage object xy position. Z position is determined as the highest top down collision point at x y "
     "coordinate. This can be used to place objects on a table for example."},
    {"StageObject_GetStagePosition", GetStagePosition, "array[x,y,z]", "so_handle",
     "Returns the stage object stage xyz position as array with 3 floats."},
    {"StageObject_GetById", GetById, "so_handle", "string id",
     "Returns stage object with given id or 0 if no object has the id."},
    {"StageObject_GetKeyValue", GetKeyValue, "", "so_handle handle,string key",
     "Returns value associated with string key or null."},
    {"StageObject_SetKeyValue", SetKeyValue, "", "so_handle handle,string key,<float/integer/boolean/string> value",
     "Sets stage object key value. If key-value was already set to a different type, value is not changed."},
    {"StageObject_SetKeyValueFloat", SetKeyValueFloat, "", "so_handle handle,string key,float value",
     "Sets stage object key value float. If key-value was already set to a different type, value is not changed."},
    {"StageObject_SetKeyValueInteger", SetKeyValueInteger, "", "so_handle handle,string key,integer value",
     "Sets stage object key value integer. If key-value was already set to a different type, value is not changed."},
    {"StageObject_SetKeyValueBoolean", SetKeyValueBoolean, "", "so_handle handle,string key,boolean value",
     "Sets stage object key value boolean. If key-value was already set to a different type, value is not changed."},
    {"StageObject_SetKeyValueString", SetKeyValueString, "", "so_handle handle,string key,string value",
     "Sets stage object key value string. If key-value was already set to a different type, value is not changed."},
    {"StageObject_SetKeyValueStageObjectReference", SetKeyValueReference, "",
     "so_handle handle,string key,so_handle value",
     "Sets stage object key value stage object reference. If key-value was already set to a different type, value is "
     "not changed."},
    {"StageObject_SetKeyValueBitmap", SetKeyValueBitmap, "", "so_handle handle,string key,string bitmap_name",
     "Sets stage object key value bitmap. If key-value was already set to a different type, value is not changed."},
    {"StageObject_IsLineOfSightClear", IsLineOfSightClear, "boolean", "so_handle handle,float x,float y,float z",
     "Returns true if line of sight from stage object to xyz position is clear."},
    {"ScriptableSurface_SetKeyValue", SurfaceSetKeyValue, "", "string key,string value",
     "Sets scriptable surface key value."},
    {"Marker_SetRadius", MarkerSetRadius, "", "so_handle handle,float radius", "Sets marker radius."},
    {"SoundSource_SetSound", SoundSetSound, "", "so_handle handle,string sound_file",
     "Sets sound source sound file. The old sound is stopped with fading and new sound will start immediately if the "
     "listener is in radius."},
    {"SoundSource_SetRadius", SoundSetRadius, "", "so_handle handle,float radius", "Sets sound source radius."},
    {"SoundSource_SetLooping", SoundSetLooping, "", "so_handle handle,boolean looping",
     "Sets sound source looping on/off."},
    {"SoundSource_SetToAmbient", SoundSetToAmbient, "", "so_handle handle", "Sets sound source to ambient."},
    {"SoundSource_SetToPositional", SoundSetToPositional, "", "so_handle handle", "Sets sound source to positional."},
    {"SoundSource_SetTriggerOnEnterRadius", SoundSetTriggerOnEnter, "", "so_handle handle,boolean trigger_on_enter",
     "Sets trigger on enter radius on/off."},
    {"SoundSource_SetTriggerOnLeaveRadius", SoundSetTriggerOnLeave, "", "so_handle handle,boolean trigger_on_leave",
     "Sets trigger on leave radius on/off."},
    {"Actor_GetActorType", GetActorType, "string", "so_handle actor", "Returns actor type of the given actor."},
    {"Actor_SetTargetAngle", SetTargetAngle, "", "so_handle actor,float angle_degrees",
     "Sets the actor target angle defined in degrees. Target angle usually defines the torso angle."},
    {"Actor_GetTargetAngle", GetTargetAngle, "float", "so_handle actor",
     "Returns actor target (angle in degrees) or nil if actor handle is not valid."},
    {"Actor_KillActorAndStartDeathAnimation", KillActor, "", "so_handle actor",
     "Kills actor and starts the death animation."},
    {"Actor_KillActorAndSetDeadInstantly", KillActorInstantly, "", "so_handle actor",
     "Kills actor and sets the state to the end of death animation."},
    {"Actor_GetHitPoints", GetHitPoints, "", "so_handle actor", "Returns actor hit points."},
    {"Actor_GetHitPointsMaximum", GetHitPointsMaximum, "", "so_handle actor", "Returns actor hit points maximum."},
    {"Decal_SetColor", DecalSetColor, "", "so_handle decal,float r,float g,float b, float a",
     "Sets decal color to given rgba value."},
    {"ActorType_GetNumberOfActorTypes", NumberOfActorTypes, "integer", "", "Returns the total number of actor types."},
    {"ActorType_GetActorTypeIdByIndex", ActorTypeIdByIndex, "string", "integer index",
     "Returns actor type in given index or nil if index out of bounds."},
    {"ActorType_GetBoundingCircleRadius", BoundingCircleRadius, "float", "string actor_type",
     "Returns actor type circle radius (xy plane bounding circle)."},
    {"ActorType_GetBoundingBoxDimensions", BoundingBoxDimensions, "array[x,y,z]", "string actor_type",
     "Returns actor type bounding box dimensions as array."},
    {"ActorType_GetBoundingBoxCenterOffset", BoundingBoxCenterOffset, "array[x,y,z]", "string actor_type",
     "Returns actor type bounding box center offset as array."},
    {"ActorType_BelongsToTilesetCategory", BelongsToTilesetCategory, "boolean",
     "string actor_type, string tileset_category", "Returns true if actor type belongs to tileset category."},
};

}  // namespace

// Adding a row to kRows is all a new function needs in this place. The table is static, so its
// texts and function pointers stay valid after the call.
void RegisterStageObjectScriptFunctions() { SquirrelManager::AddFunctions(kRows); }
