#pragma once
// The Squirrel functions on the stage and its objects. RegisterStageScriptFunctions adds them to
// the Squirrel manager (after its Init) in the order scripts and the console help see: the
// object-kind and light-type constants, the stage functions, the object functions, then the
// Misc and engine-setting functions. No function raises a script error: a bad argument gives
// null (with the row's warning where it names one), a number naming no object changes nothing.
#include <cstdint>

#include "squirrel.h"

class StageObject;

void RegisterStageScriptFunctions();

// Shared by the two groups.
void RegisterStageObjectScriptFunctions();
// The object of the handle at `index`; a handle that is not a number reports `warning` (when
// given) at level 1. Null for a number that names no object, or one of another kind (kind > 0).
StageObject* SQW_ObjectAt(HSQUIRRELVM vm, SQInteger index, const char* warning, int32_t kind = 0);
// Pushes the object's handle and gives 1, or gives 0 (the script sees null) without an object.
SQInteger SQW_PushHandle(HSQUIRRELVM vm, StageObject* object);
// Reports once per name that a subsystem the function needs is not built yet.
void SQW_ReportAbsent(const char* function, const char* what);
// Pushes a key value by type (boolean, float, integer, string, object reference); 0 otherwise.
class KeyValue;
SQInteger SQW_PushKeyValue(HSQUIRRELVM vm, const KeyValue* value);
