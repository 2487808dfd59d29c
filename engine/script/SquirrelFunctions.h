// The engine's groups of Squirrel functions and the argument helpers every group shares (the
// engine and data-manager groups here, the stage and object groups in the game).
//
// Arguments are read at stack indices counted from the top (-1 is the last argument) unless a
// function says otherwise. Integers are cut to 32 bits; floats narrow to float.
#pragma once

#include <stdint.h>

#include "squirrel.h"

struct vq_bitmap_t;
struct vq_font_t;
struct vq_sound_t;

// Registration, in the order the engine group and the data-manager group are offered.
void SQS_RegisterEngineFunctions();
void SQS_RegisterDataManagerFunctions();
// The profile group, registered right after the data-manager group by the game's profiles (null:
// none). When the data-manager group is registered already, the caller registers its group itself.
void SQS_SetProfileFunctionsRegistrar(void (*registrar)());

// What the UI group calls: the screen framework lies above the script bridges and fills these
// when it starts. A null member logs once "... not available yet" when its function is called.
struct vq_squirrel_ui_hooks_t {
    void (*send_screen_message)(const char* screen, const char* key, const char* value);
    void (*push_screen)(const char* screen);
    void (*switch_screen)(const char* comma_separated_screens);
};
// Copies the table (null clears it; the absence is then reported once again).
void SQS_SetUIHooks(const vq_squirrel_ui_hooks_t* hooks);

bool SQS_GetInt(HSQUIRRELVM vm, SQInteger index, int32_t* out);  // integer, float (truncated) or bool
bool SQS_GetFloat(HSQUIRRELVM vm, SQInteger index, float* out);  // integer or float
bool SQS_GetBool(HSQUIRRELVM vm, SQInteger index, bool* out);    // bool only
bool SQS_GetString(HSQUIRRELVM vm, SQInteger index, const char** out);
// True when every one of `count` values ending at the top is a number (arguments by position).
bool SQS_GetFloats(HSQUIRRELVM vm, SQInteger first, int count, float* out);
void SQS_PushFloatArray(HSQUIRRELVM vm, const float* values, int count);

// A bitmap argument: a handle (out of bounds: the warning and null) or a name (looked up without
// entering it). False when it is neither.
bool SQS_ResolveBitmap(HSQUIRRELVM vm, SQInteger index, vq_bitmap_t** out);

// Drawing runs only on the main thread: off it the call is refused with one report per function.
bool SQS_MayDraw(const char* function);
// Runs fn(argument) on the main thread: now when this is it, else through the main-thread queue.
// The argument is the caller's heap block, freed by fn.
void SQS_RunOnMainThread(void (*fn)(void*), void* argument);
