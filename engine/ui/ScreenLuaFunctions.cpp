// The screen framework's Lua functions: building components and their properties, the screen
// stack, screen messages and popups, cursors and focus, the UI geometry and clock, and the
// helpers of list boxes, touch fields and emitters. Many act on the UI set that owns the calling
// state; in a state without an owner they do nothing. Script functions never raise Lua errors.
#include <math.h>
#include <string.h>
#include <strings.h>

#include <atomic>

#include <lua5.1/lua.hpp>

#include "core/CoreServices.h"
#include "core/Log.h"
#include "core/ProgramDescription.h"
#include "core/Threading.h"
#include "core/vq_api.h"
#include "filesystem/FileSystemService.h"
#include "graphics/Bitmaps.h"
#include "script/LuaManager.h"
#include "script/LuaScriptInterface.h"
#include "script/ScriptPaths.h"
#include "script/SquirrelFunctions.h"
#include "ui/Screen.h"
#include "ui/ScreenDevTools.h"
#include "ui/ScreenManager.h"
#include "ui/UISet.h"
#include "ui/components/UIComp.h"
#include "ui/components/UICompEmitter.h"
#include "ui/fx/UIFXLibrary.h"
#include "ui/components/UICompListbox.h"
#include "ui/components/UICompPath.h"
#include "ui/components/UICompTouchField.h"

namespace {

// Gives scripts their access to the screen framework: a table pairs each Lua name with a handler,
// and registration adds the whole table under the engine lock. A typical handler finds the UI set
// that owns the calling state, looks a component up in it by name, checks its kind and passes the
// other arguments on. Its return value is the number of results it pushed, so 0 gives the script
// nothing. CreateComp leaves the new component as the set's current one, which a later UICompEvent
// or GetActiveCompName works on. Three small wrappers offer messages, push and switch to Squirrel.
UISet* Caller(lua_State* L) { return VQI_GetScriptUISet(L); }
// Handlers take a null from here as an argument that was not given.
const char* Arg(lua_State* L, int i) { return VQS_LuaArgText(L, i); }
float Num(lua_State* L, int i) { return VQS_LuaArgFloat(L, i); }

// Searches the caller's own set only. A missing owner and an unknown name both give null, so
// handlers need one test for the two.
UIComp* CallerComp(lua_State* L, int index) {
    UISet* set = Caller(L);
    return set ? set->FindComp(Arg(L, index)) : nullptr;
}

// Without a program or a host that re-initialises there is nothing to do: said once.
enum Pending { P_REINIT, P_COUNT };
// Atomic, one flag for each Pending value, in the same order as the texts below.
std::atomic<bool> g_pending_reported[P_COUNT];
const char* const kPendingText[P_COUNT] = {"engine re-init"};

void ReportPending(Pending which, const char* function) {
    // The exchange hands back the old value, so just one call sees false and logs, even when two
    // threads arrive together.
    if (!g_pending_reported[which].exchange(true))
        VQ_Log(1, "%s: %s is not available here.", function, kPendingText[which]);
}

int L_LoadUI(lua_State* L) {
    UISet* set = Caller(L);
    if (set && set->screen) set->screen->LoadUI(Arg(L, 1));
    return 0;
}

int L_ShowPopupMessage(lua_State* L) {
    vq_lua_game_hooks_t* hooks = VQS_GetLuaGameHooks();
    // The localize hook is optional; without it the button reads "Ok". The local string keeps the
    // text alive for the call below.
    nString ok = hooks->localize ? hooks->localize("Ok") : nString("Ok");
    ScreenManager::ShowPopup(Arg(L, 1), Arg(L, 2), 1, ok.Get(), nullptr);
    return 0;
}

int L_UIEvents(lua_State* L) {
    UISet* set = Caller(L);
    if (set && Arg(L, 1)) set->LoadEventScript(Arg(L, 1));
    return 0;
}

int L_CreateScreen(lua_State* L) {
    if (Arg(L, 1)) ScreenManager::CreateTemplateScreen(Arg(L, 1), Arg(L, 2));
    return 0;
}

int L_IsIntervalElapsed(lua_State* L) {
    lua_pushboolean(L, ScreenManager::IsIntervalElapsed(Num(L, 1)));
    return 1;
}

// The calling set's component of that name when it has the kind, else null.
template <class T>
T* CallerCompOfKind(lua_State* L, int32_t kind) {
    // The kind test is what makes the cast valid, so T has to be the class that belongs to the
    // kind passed in. The compiler cannot notice a wrong pair.
    UIComp* c = CallerComp(L, 1);
    return c && c->kind == kind ? static_cast<T*>(c) : nullptr;
}

UICompListbox* CallerListbox(lua_State* L) { return CallerCompOfKind<UICompListbox>(L, UICOMP_LISTBOX); }
UICompTouchField* CallerTouchField(lua_State* L) { return CallerCompOfKind<UICompTouchField>(L, UICOMP_TOUCHFIELD); }

int L_ClearListbox(lua_State* L) {
    if (UICompListbox* list = CallerListbox(L)) list->Clear();
    return 0;
}

int L_AddListboxLine(lua_State* L) {
    const char* text = Arg(L, 2);
    // The script's text goes in as an argument, never as the format, so its percent signs stay
    // plain characters. A missing text adds an empty line.
    if (UICompListbox* list = CallerListbox(L)) list->AddLine(nullptr, "%s", text ? text : "");
    return 0;
}

int L_SetListboxLineTextRight(lua_State* L) {
    const char* text = Arg(L, 2);
    UICompListbox* list = CallerListbox(L);
    // Works on the line added last, so a script calls it right after AddListboxLine. A missing
    // text passes null instead of a string.
    if (list && text)
        list->SetLineTextRight(list->LineCount() - 1, "%s", text);
    else if (list)
        list->SetLineTextRight(list->LineCount() - 1, nullptr);
    return 0;
}

// The list takes the loaded reference; without a line to hold it, it is given back at once.
int L_SetListboxLineBitmap(lua_State* L) {
    UICompListbox* list = CallerListbox(L);
    const char* name = Arg(L, 2);
    // Everything is checked before the load, so this way out holds no bitmap reference to give
    // back. The path test keeps scripts to names they may use.
    if (!list || !name || !VQS_CheckScriptPath(name)) return 0;
    vq_bitmap_t* bitmap = VQ_Graphics_LoadBitmap(name, VQ_CACHE_HW_DATA);  // 4, the default mode
    if (bitmap && !list->SetLineBitmap(list->LineCount() - 1, bitmap)) VQ_Graphics_ReleaseBitmap(bitmap);
    return 0;
}

int L_ScrollListboxUp(lua_State* L) {
    if (UICompListbox* list = CallerListbox(L)) list->Scroll(false);
    return 0;
}

int L_ScrollListboxDown(lua_State* L) {
    if (UICompListbox* list = CallerListbox(L)) list->Scroll(true);
    return 0;
}

// A flag argument: true unless a boolean false is given.
bool FlagDefaultTrue(lua_State* L, int index) { return !lua_isboolean(L, index) || lua_toboolean(L, index); }

int L_AutoMoveTouchfieldTo(lua_State* L) {
    UICompTouchField* field = CallerTouchField(L);
    if (!field) return 0;
    const char* axis = Arg(L, 2);
    // Only "y", in either case, selects the vertical axis; anything else, or no argument, means x.
    bool y = axis && strcasecmp(axis, "y") == 0;
    ScreenManagerData& m = ScreenManager::Data();
    float reference = (float)(y ? m.reference_height : m.reference_width);
    // The script names the point to bring to the middle, while the field takes the edge: half the
    // reference size, in content units, is subtracted. With a reference width of 1024 and scale 2,
    // a target of 500 becomes 500 - 256 = 244.
    float target = Num(L, 3) - reference * 0.5f / field->scale;
    field->AutoMoveAxis(y ? 1 : 0, target, Num(L, 4), FlagDefaultTrue(L, 5), FlagDefaultTrue(L, 6));
    return 0;
}

int L_ZoomTouchfieldTo(lua_State* L) {
    UICompTouchField* field = CallerTouchField(L);
    if (!field) return 0;
    float zoom = Num(L, 2);
    // Held between the field's limits: with 0.5 and 3, a request of 5 gives 3 and one of 0.2 gives
    // 0.5. A value that is not a number fails the first comparison, and fminf then answers
    // max_zoom. Only the target changes here, not the current zoom.
    field->target_zoom = zoom < field->min_zoom ? field->min_zoom : fminf(zoom, field->max_zoom);
    return 0;
}

// A point that is not finite keeps the zoom position it replaces (it would move the content away).
int L_SetTouchfieldZoomPos(lua_State* L) {
    UICompTouchField* field = CallerTouchField(L);
    float x = Num(L, 2), y = Num(L, 3);
    // Both coordinates are stored or neither is.
    if (field && isfinite(x) && isfinite(y)) field->zoom_position[0] = x, field->zoom_position[1] = y;
    return 0;
}
// The emitter of that name in the calling script's screen, or null.
UICompEmitter* CallerEmitter(lua_State* L) {
    UIComp* c = CallerComp(L, 1);
    return c && c->kind == UICOMP_EMITTER ? static_cast<UICompEmitter*>(c) : nullptr;
}

int L_SpawnEmitterFX(lua_State* L) {
    UICompEmitter* emitter = CallerEmitter(L);
    if (!emitter) return 0;
    // Looked up only once the emitter is known, so a wrong emitter name caches no effect.
    UIParticleBurst* effect = UIFXLibrary::CacheFX(Arg(L, 2));
    emitter->SpawnFX(effect, true, Num(L, 3), Num(L, 4), Num(L, 5), Num(L, 6));
    return 0;
}

int L_ResetEmitter(lua_State* L) {
    if (UICompEmitter* emitter = CallerEmitter(L)) emitter->pool.Reset();
    return 0;
}

int L_SetEmitterParticlePoolSize(lua_State* L) {
    UICompEmitter* emitter = CallerEmitter(L);
    if (!emitter) return 0;
    int32_t count = VQS_LuaToInt(L, 2);
    // The pool clamps the size to 1..65536.
    emitter->pool.Resize(count);
    return 0;
}

int L_MoveComponentToTop(lua_State* L) {
    UIComp* c = CallerComp(L, 1);
    // The set comes from the component's own screen, not from the caller.
    UISet* set = c && c->screen && c->screen->ui_set ? c->screen->ui_set : nullptr;
    // The end of the list is the top. Adding depends on the removal having worked, so a component
    // that was not in this set is not put into it.
    if (set && set->components.Remove(c)) set->components.Add(c);
    return 0;
}

int L_ChangeCompZOrder(lua_State* L) {
    float steps = Num(L, 2);
    // Converting an out-of-range or not-a-number float to int is undefined in C++, so both cases
    // are caught first: not a number gives 0 and large values stop at a million either way.
    // Otherwise the fraction is cut: 2.9 gives 2 and -2.9 gives -2.
    int delta = !(steps == steps) ? 0 : steps > 1e6f ? 1000000 : steps < -1e6f ? -1000000 : (int)steps;
    lua_pushboolean(L, ScreenManager::ChangeCompZOrder(CallerComp(L, 1), delta));
    return 1;
}

int L_CreateComp(lua_State* L) {
    UISet* set = Caller(L);
    if (!set) return 0;
    ScreenManagerData& m = ScreenManager::Data();
    // Set before the component is made, so that the manager already knows which set is being
    // built.
    m.loading_ui_set = set;
    // The first of two equal names is the one every path finds: the second is made, but only
    // the layout's own lines that follow it reach it.
    if (Arg(L, 2) && set->FindComp(Arg(L, 2)))
        VQ_Log(1, "CreateComp: '%s' already has a component named '%s'; paths find the first.", set->file_name.Get(),
               Arg(L, 2));
    // Scripts give the name as the second argument, while the manager takes it first.
    UIComp* c = ScreenManager::CreateComp(Arg(L, 2), Arg(L, 1));
    set->Add(c);
    // From here on UICompEvent calls of this set apply to the new component, until the next
    // CreateComp.
    set->current_component = c;
    return 0;
}

// The value is argument 2 of the script's call. Property names must match in case here, and an
// unknown one is passed over in silence.
void SetScreenProperty(Screen* s, const char* property, lua_State* L) {
    if (!s || !property) return;
    if (strcmp(property, "default_comp") == 0) {
        // A name that is not found clears the default component rather than keeping the old one.
        s->default_comp = s->ui_set ? s->ui_set->FindComp(Arg(L, 2)) : nullptr;
    } else if (strcmp(property, "enter_trans_duration") == 0) {
        // Scripts give durations, but the screen stores speeds, so both transition properties are
        // converted on the way in.
        s->enter_speed = Screen::SpeedFromDuration(Num(L, 2));
    } else if (strcmp(property, "leave_trans_duration") == 0) {
        s->leave_speed = Screen::SpeedFromDuration(Num(L, 2));
    } else if (strcmp(property, "only_update_when_top_screen") == 0) {
        // Lua's own truth rules apply: only false and nil turn it off, so the number 0 turns it
        // on.
        s->only_update_when_top_screen = lua_toboolean(L, 2) != 0;
    } else if (strcmp(property, "covers_screen") == 0) {
        s->covers_screen = lua_toboolean(L, 2) != 0;
    } else if (strcmp(property, "ui_file") == 0) {
        // A script gives a screen built without a layout (the screenshot gallery) its layout,
        // once, from a file a script may name.
        const char* file = Arg(L, 2);
        if (s->ui_set) {
            VQ_Log(1, "Screen '%s' has a layout already; '%s' not attached.", s->name.Get(), file);
        } else if (!VQS_CheckScriptFile(file) || !VQ_FileSystem_IsPathValid(file) || !VQ_FileSystem_FileExists(file)) {
            VQ_Log(1, "Screen '%s': no layout '%s' to attach.", s->name.Get(), file);
        } else {
            s->LoadUI(file);
        }
    } else if (strcmp(property, "browsable") == 0) {
        // A layout may only take its screen out of the developers' browser, never put a screen
        // whose entering starts loads back in.
        if (!lua_toboolean(L, 2)) ScreenScreenBrowser::MarkNotBrowsable(s->name.Get());
    } else if (strcmp(property, "trans") == 0) {
        float value = Num(L, 2);
        // A value that is not finite would spread through whatever is computed from the
        // transition, so it becomes 0.
        s->trans = isfinite(value) ? value : 0;
    }
}

int L_SetProperty(lua_State* L) {
    nString property;
    Screen* screen = nullptr;
    // The reference leads to a component or to a screen, with the property's name split off; the
    // component is tried first below.
    UIComp* c = ResolveCompProperty(Caller(L), Arg(L, 1), &property, &screen);
    if (c) {
        int pushed = c->SetProperty(property.Get(), L);
        // Lua reads the return value as a count of results, so a negative answer from the
        // component must become 0.
        return pushed > 0 ? pushed : 0;
    }
    if (screen) SetScreenProperty(screen, property.Get(), L);
    return 0;
}

int L_GetProperty(lua_State* L) {
    nString property;
    Screen* screen = nullptr;
    UIComp* c = ResolveCompProperty(Caller(L), Arg(L, 1), &property, &screen);
    if (c) {
        int pushed = c->GetProperty(property.Get(), L);
        return pushed > 0 ? pushed : 0;
    }
    if (!screen) return 0;
    const char* reference = Arg(L, 1);
    const char* colon = reference ? strchr(reference, ':') : nullptr;
    // For a screen the name is read from the reference again: "menu:trans" gives "trans", and
    // without a colon the whole text is the name. Unlike in SetScreenProperty, case does not
    // matter.
    const char* name = colon ? colon + 1 : (reference ? reference : "");
    if (strcasecmp(name, "name") == 0) {
        lua_pushstring(L, screen->name.Get());
        return 1;
    }
    if (strcasecmp(name, "trans") == 0) {
        lua_pushnumber(L, screen->trans);
        return 1;
    }
    return 0;
}

int L_SetActiveScreenProperty(lua_State* L) {
    UISet* set = Caller(L);
    const char* property = Arg(L, 1);
    // selector_on_enter is the one property taken here; any other name is ignored without a
    // message.
    if (!set || !set->screen || !property || strcmp(property, "selector_on_enter") != 0) return 0;
    UIComp* c = set->FindComp(Arg(L, 2));
    if (!c) {
        VQ_Log(1, "Component '%s' not found in screen '%s'", Arg(L, 2) ? Arg(L, 2) : "", set->screen->name.Get());
        return 0;
    }
    set->screen->selector_on_enter = c;
    return 0;
}

int L_GetActiveScreenProperty(lua_State*) {
    VQ_Log(1, "GetActiveScreenProperty is not implemented yet.");
    return 0;
}

int L_UICompEvent(lua_State* L) {
    UISet* set = Caller(L);
    // The component CreateComp made last in this set; before the first one there is nothing to
    // attach an event to.
    UIComp* c = set ? set->current_component : nullptr;
    const char* event = Arg(L, 1);
    if (!c || !event) return 0;
    // The slots and the names below are matched by position, so both lists and the loop's 6 have
    // to change together.
    nString* slots[] = {&c->on_load, &c->on_click, &c->on_enter, &c->on_leave, &c->on_draw, &c->on_update};
    const char* names[] = {"OnLoad", "OnClick", "OnEnter", "OnLeave", "OnDraw", "OnUpdate"};
    for (int i = 0; i < 6; ++i) {
        // The match ignores case, but the slot keeps the event's name as the script spelled it.
        if (strcasecmp(event, names[i]) == 0) slots[i]->Set(event);
    }
    return 0;
}

// A state without an owner gets false here, whereas CompExists returns nothing for it.
int L_DoesCompExist(lua_State* L) {
    lua_pushboolean(L, CallerComp(L, 1) != nullptr);
    return 1;
}

int L_CompExists(lua_State* L) {
    if (!Caller(L)) return 0;
    lua_pushboolean(L, CallerComp(L, 1) != nullptr);
    return 1;
}

int L_SendScreenMessage(lua_State* L) {
    Screen* target = Screen::GetScreen(Arg(L, 1));
    UISet* set = Caller(L);
    if (!target || !set) return 0;
    // The target's own handler runs first and learns the sender, then the handled notice follows,
    // and last the script's function, which gets only the key and the value.
    target->OnScreenMessage(set->screen, Arg(L, 2), Arg(L, 3));
    target->OnScreenMessageHandled(Arg(L, 2), Arg(L, 3));
    UISet* its = target->ui_set;
    // The script is called only on a preloaded screen that has a state and defines the function,
    // so a screen without a handler causes no failed call.
    if (its && its->lua_state && target->preloaded && LuaManager::HasFunction(its->lua_state, "OnScreenMessage"))
        LuaManager::CallFunctionWithStrings(its->lua_state, "OnScreenMessage", Arg(L, 2), Arg(L, 3));
    // True says that the target exists, not that anything reacted to the message.
    lua_pushboolean(L, 1);
    return 1;
}

int L_GetScreenMessage(lua_State* L) {
    Screen* target = Screen::GetScreen(Arg(L, 1));
    if (!target) return 0;
    nString answer = ScreenManager::GetScreenMessage(target, Arg(L, 2));
    // An empty answer and a missing screen look the same to the script: no value at all.
    if (answer.IsEmpty()) return 0;
    lua_pushstring(L, answer.Get());
    return 1;
}

int L_GetComps(lua_State* L) {
    UISet* set = Caller(L);
    if (!set) return 0;
    int count = set->components.Count();
    // Each name is a separate result, not an entry of a table. Lua promises a C function just 20
    // free stack slots, so room for a longer list has to be asked for; if it is refused, nothing
    // is returned.
    if (!lua_checkstack(L, count)) return 0;
    for (int i = 0; i < count; ++i) lua_pushstring(L, set->components[i]->name.Get());
    return count;
}

int L_GetCompNameByIndex(lua_State* L) {
    UISet* set = Caller(L);
    UIComp* c = set ? set->GetCompByIndex(VQS_LuaToInt(L, 1)) : nullptr;
    if (!c) return 0;
    lua_pushstring(L, c->name.Get());
    return 1;
}

int L_GetNumberOfComps(lua_State* L) {
    UISet* set = Caller(L);
    if (!set) return 0;
    lua_pushinteger(L, set->components.Count());
    return 1;
}

int L_GetPathPointAt(lua_State* L) {
    UICompPath* path = CallerCompOfKind<UICompPath>(L, UICOMP_PATH);
    // The catch radius of 50 follows the UI's scale: at a min_scale of 0.5 it is 25.
    float radius = ScreenManager::Data().min_scale * 50;
    // Without such a path the script still gets a number, -1, so it can compare the result
    // directly.
    lua_pushinteger(L, path ? path->GetPointAt(Num(L, 2), Num(L, 3), radius) : -1);
    return 1;
}

int L_IsPointOverExpandedArea(lua_State* L) {
    UIComp* c = CallerComp(L, 1);
    // A missing component counts as not hit, so the script gets a boolean in every case.
    lua_pushboolean(L, c && c->HitTestExpanded(Num(L, 2), Num(L, 3), c->expanded_hit_area));
    return 1;
}

int L_GetActiveCompName(lua_State* L) {
    UISet* set = Caller(L);
    if (!set) return 0;
    // An owner without a current component gives an empty string; a state without an owner gives
    // nothing.
    lua_pushstring(L, set->current_component ? set->current_component->name.Get() : "");
    return 1;
}

int L_SetGamepadCursorsOverComponent(lua_State* L) {
    UIComp* c = CallerComp(L, 1);
    if (!c) return 0;
    ScreenManagerData& m = ScreenManager::Data();
    // Bounded by the count and by the array's size. The other cursors keep their focus.
    for (int i = 0; i < m.cursor_count && i < UI_CURSOR_COUNT; ++i) {
        if (m.cursors[i].gamepad_cursor) ScreenManager::SetUIFocusForCursor(&m.cursors[i], c);
    }
    return 0;
}

// A given name that is unknown gives null and does not fall back to the caller's screen; only a
// missing argument means the caller.
Screen* NamedOrCaller(lua_State* L, int index) {
    if (Arg(L, index)) return Screen::GetScreen(Arg(L, index));
    UISet* set = Caller(L);
    return set ? set->screen : nullptr;
}

int L_IsScreenLeaving(lua_State* L) {
    Screen* s = NamedOrCaller(L, 1);
    lua_pushboolean(L, s && s->leaving);
    return 1;
}

int L_GetActiveScreenTransPhase(lua_State* L) {
    UISet* set = Caller(L);
    lua_pushnumber(L, set && set->screen ? set->screen->trans : 0);
    // Without a screen this answers 0, while GetScreenTransPhase returns nothing for an unknown
    // name.
    return 1;
}

int L_GetScreenTransPhase(lua_State* L) {
    Screen* s = Screen::GetScreen(Arg(L, 1));
    if (!s) return 0;
    lua_pushnumber(L, s->trans);
    return 1;
}

int L_GetActiveScreenAnimKey(lua_State* L) {
    UISet* set = Caller(L);
    lua_pushnumber(L, set && set->screen ? set->screen->anim_key : 0);
    return 1;
}

int L_GetActiveScreenTimer(lua_State* L) {
    UISet* set = Caller(L);
    lua_pushnumber(L, set && set->screen ? set->screen->timer : 0);
    return 1;
}

int L_GetActiveScreenName(lua_State* L) {
    UISet* set = Caller(L);
    if (!set || !set->screen) return 0;
    lua_pushstring(L, set->screen->name.Get());
    return 1;
}

// Returns the count of pushed results, so a one-line getter can return this call directly.
int PushInt(lua_State* L, int value) {
    lua_pushinteger(L, value);
    return 1;
}

int PushNum(lua_State* L, float value) {
    lua_pushnumber(L, value);
    return 1;
}

// The offset is a float and is cut towards zero: 10.7 is reported as 10.
int L_GetScreenPosX(lua_State* L) { return PushInt(L, (int)ScreenManager::Data().ui_offset[0]); }
int L_GetScreenPosY(lua_State* L) { return PushInt(L, (int)ScreenManager::Data().ui_offset[1]); }
int L_GetScreenWidth(lua_State* L) { return PushInt(L, ScreenManager::Data().ui_width); }
int L_GetScreenHeight(lua_State* L) { return PushInt(L, ScreenManager::Data().ui_height); }
int L_GetScreenReferenceScale(lua_State* L) { return PushNum(L, ScreenManager::Data().min_scale); }
int L_GetScreenReferenceScaleBasedOnWidth(lua_State* L) { return PushNum(L, ScreenManager::Data().width_scale); }
int L_GetScreenReferenceScaleBasedOnHeight(lua_State* L) { return PushNum(L, ScreenManager::Data().height_scale); }
int L_GetScreenReferenceWidth(lua_State* L) { return PushInt(L, ScreenManager::Data().reference_width); }
int L_GetScreenReferenceHeight(lua_State* L) { return PushInt(L, ScreenManager::Data().reference_height); }

// The cursor tests on the top screen's component of that name.
int CursorTest(lua_State* L, bool (*test)(const UIComp*)) {
    Screen* top = ScreenManager::PeekScreen(0);
    UIComp* c = top ? top->GetComp(Arg(L, 1)) : nullptr;
    // With no such component the script gets nil, which it can test like false.
    if (!c) return 0;
    lua_pushboolean(L, test(c));
    return 1;
}

int L_IsCursorOver(lua_State* L) { return CursorTest(L, ScreenManager::IsCursorOver); }
int L_IsCursorFocusOver(lua_State* L) { return CursorTest(L, ScreenManager::IsCursorFocusOver); }
int L_IsCursorLockedTo(lua_State* L) { return CursorTest(L, ScreenManager::IsCursorLockedTo); }

int L_IsEditModeActive(lua_State* L) {
    lua_pushboolean(L, ScreenManager::Data().edit_mode);
    return 1;
}

int L_SetUIFocus(lua_State* L) {
    UIComp* c = CallerComp(L, 1);
    // Moves the first cursor only; SetGamepadUIFocus moves every gamepad cursor instead.
    if (c) ScreenManager::SetUIFocusForCursor(&ScreenManager::Data().cursors[0], c);
    return 0;
}

int L_SetGamepadUIFocus(lua_State* L) { return L_SetGamepadCursorsOverComponent(L); }

int L_SetCursor(lua_State* L) {
    const char* shape = Arg(L, 1);
    // Just these two names, in capitals, are accepted; anything else leaves the present shape.
    if (shape && (strcmp(shape, "ARROW") == 0 || strcmp(shape, "FINGER_POINT") == 0))
        ScreenManager::Data().cursor_shape.Set(shape);
    return 0;
}

int L_IsScreenInStack(lua_State* L) {
    lua_pushboolean(L, ScreenManager::IsScreenInStack(Arg(L, 1)));
    return 1;
}

int L_IsTopScreen(lua_State* L) {
    Screen* top = ScreenManager::PeekScreen(0);
    UISet* set = Caller(L);
    // Compares sets, not names, so it is true only for the script whose own layout is on top.
    lua_pushboolean(L, top && set && top->ui_set == set);
    return 1;
}

int L_PeekScreen(lua_State* L) {
    Screen* s = ScreenManager::PeekScreen(VQS_LuaToInt(L, 1));
    if (!s) return 0;
    lua_pushstring(L, s->name.Get());
    return 1;
}

int L_GetNumberOfScreensInStack(lua_State* L) { return PushInt(L, ScreenManager::Data().stack.Count()); }

int L_PushScreen(lua_State* L) {
    ScreenManager::PushScreen(Screen::GetScreen(Arg(L, 1)), VQS_LuaToInt(L, 2));
    return 0;
}

int L_PopScreen(lua_State* L) {
    ScreenManagerData& m = ScreenManager::Data();
    Screen* s = nullptr;
    if (Arg(L, 1)) {
        s = Screen::GetScreen(Arg(L, 1));
    } else {
        UISet* set = Caller(L);
        // There is no break, so if several stacked screens use the set, the highest is chosen. A
        // caller whose set is not in the stack pops the top screen.
        for (int i = 0; set && i < m.stack.Count(); ++i) {
            if (m.stack[i]->ui_set == set) s = m.stack[i];
        }
        if (!s) s = ScreenManager::PeekScreen(0);
    }
    // A name that was given but is unknown pops nothing; the fallback to the top screen is for
    // calls without a name.
    if (s) ScreenManager::PopScreen(s, true);
    return 0;
}

int L_PopAllScreens(lua_State*) {
    ScreenManagerData& m = ScreenManager::Data();
    // The screens are only marked as leaving. The stack is not shortened here, so the index stays
    // valid through the loop.
    for (int i = 0; i < m.stack.Count(); ++i) m.stack[i]->leaving = true;
    ScreenManager::EndTextEntryUnlessTyping();
    return 0;
}

int L_SwitchScreen(lua_State* L) {
    ScreenManager::SwitchScreen(Arg(L, 1));
    return 0;
}

// Does nothing, but because the name is bound, a script that calls it does not fail on a nil
// global.
int L_PopupClosed(lua_State*) { return 0; }

int L_VelqoReInit(lua_State*) {
    vq_program_t* program = VQI_GetCurrentProgram();
    // All three are needed: a running program for its video parameters, the host table and its
    // re-initialise entry.
    if (!program || !vq || !vq->ReinitializeWithParameters) {
        ReportPending(P_REINIT, "VelqoReInit");
        return 0;
    }
    // Taken by value, so the call below does not read from the program's own parameters while the
    // engine is set up anew.
    vq_video_parameters_t copy = *VQI_GetVideoParameters(program);
    vq->ReinitializeWithParameters(&copy);
    return 0;
}

int L_PrintAllScreens(lua_State*) {
    // The number of screens is not asked for; the first index without a screen ends the list.
    for (int i = 0;; ++i) {
        Screen* s = Screen::GetScreenByIndex(i);
        if (!s) break;
        VQ_Print("Screen #%d: '%s' (%s)", i, s->name.Get(), s->preloaded ? "Preloaded" : "Not Preloaded");
    }
    return 0;
}

int L_Screens(lua_State*) {
    ScreenManagerData& m = ScreenManager::Data();
    // Counted from 1 for the reader, starting with the bottom screen.
    for (int i = 0; i < m.stack.Count(); ++i) VQ_Print("%d '%s'", i + 1, m.stack[i]->name.Get());
    return 0;
}

struct Binding {
    // The name scripts use, which can differ from the handler's: VQ_SetCursor is bound to
    // L_SetCursor.
    const char* name;
    lua_CFunction function;
};

// The position in this table is the index VQI_GetScreenLuaFunctionName takes, so moving a row
// changes the answers for the rows it passes.
const Binding kScreenGroup[] = {
    {"LoadUI", L_LoadUI},
    {"ShowPopupMessage", L_ShowPopupMessage},
    {"UIEvents", L_UIEvents},
    {"CreateScreen", L_CreateScreen},
    {"IsIntervalElapsed", L_IsIntervalElapsed},
    {"ClearListbox", L_ClearListbox},
    {"AddListboxLine", L_AddListboxLine},
    {"SetListboxLineTextRight", L_SetListboxLineTextRight},
    {"SetListboxLineBitmap", L_SetListboxLineBitmap},
    {"ScrollListboxUp", L_ScrollListboxUp},
    {"ScrollListboxDown", L_ScrollListboxDown},
    {"AutoMoveTouchfieldTo", L_AutoMoveTouchfieldTo},
    {"ZoomTouchfieldTo", L_ZoomTouchfieldTo},
    {"SetTouchfieldZoomPos", L_SetTouchfieldZoomPos},
    {"SpawnEmitterFX", L_SpawnEmitterFX},
    {"ResetEmitter", L_ResetEmitter},
    {"SetEmitterParticlePoolSize", L_SetEmitterParticlePoolSize},
    {"MoveComponentToTop", L_MoveComponentToTop},
    {"ChangeCompZOrder", L_ChangeCompZOrder},
    {"CreateComp", L_CreateComp},
    {"SetProperty", L_SetProperty},
    {"GetProperty", L_GetProperty},
    {"SetActiveScreenProperty", L_SetActiveScreenProperty},
    {"GetActiveScreenProperty", L_GetActiveScreenProperty},
    {"UICompEvent", L_UICompEvent},
    {"DoesCompExist", L_DoesCompExist},
    {"SendScreenMessage", L_SendScreenMessage},
    {"GetScreenMessage", L_GetScreenMessage},
    {"GetComps", L_GetComps},
    {"GetCompNameByIndex", L_GetCompNameByIndex},
    {"GetNumberOfComps", L_GetNumberOfComps},
    {"CompExists", L_CompExists},
    {"GetPathPointAt", L_GetPathPointAt},
    {"IsPointOverExpandedArea", L_IsPointOverExpandedArea},
    {"GetActiveCompName", L_GetActiveCompName},
    {"SetGamepadCursorsOverComponent", L_SetGamepadCursorsOverComponent},
    {"IsScreenLeaving", L_IsScreenLeaving},
    {"GetActiveScreenTransPhase", L_GetActiveScreenTransPhase},
    {"GetScreenTransPhase", L_GetScreenTransPhase},
    {"GetActiveScreenAnimKey", L_GetActiveScreenAnimKey},
    {"GetActiveScreenTimer", L_GetActiveScreenTimer},
    {"GetActiveScreenName", L_GetActiveScreenName},
    {"GetScreenPosX", L_GetScreenPosX},
    {"GetScreenPosY", L_GetScreenPosY},
    {"GetScreenWidth", L_GetScreenWidth},
    {"GetScreenHeight", L_GetScreenHeight},
    {"GetScreenReferenceScale", L_GetScreenReferenceScale},
    {"GetScreenReferenceScaleBasedOnWidth", L_GetScreenReferenceScaleBasedOnWidth},
    {"GetScreenReferenceScaleBasedOnHeight", L_GetScreenReferenceScaleBasedOnHeight},
    {"GetScreenReferenceWidth", L_GetScreenReferenceWidth},
    {"GetScreenReferenceHeight", L_GetScreenReferenceHeight},
    {"IsCursorOver", L_IsCursorOver},
    {"IsCursorFocusOver", L_IsCursorFocusOver},
    {"IsCursorLockedTo", L_IsCursorLockedTo},
    {"IsEditModeActive", L_IsEditModeActive},
    {"SetUIFocus", L_SetUIFocus},
    {"SetGamepadUIFocus", L_SetGamepadUIFocus},
    {"VQ_SetCursor", L_SetCursor},
    {"IsScreenInStack", L_IsScreenInStack},
    {"IsTopScreen", L_IsTopScreen},
    {"PeekScreen", L_PeekScreen},
    {"GetNumberOfScreensInStack", L_GetNumberOfScreensInStack},
    {"PushScreen", L_PushScreen},
    {"PopScreen", L_PopScreen},
    {"PopAllScreens", L_PopAllScreens},
    {"SwitchScreen", L_SwitchScreen},
    {"PopupClosed", L_PopupClosed},
    {"VelqoReInit", L_VelqoReInit},
    {"PrintAllScreens", L_PrintAllScreens},
    {"Screens", L_Screens},
};
// Stops the build when a row is added or dropped without this number being changed along with it.
static_assert(sizeof(kScreenGroup) / sizeof(kScreenGroup[0]) == 70, "70 screen functions");

// The Squirrel UI group's answers.
void SquirrelSendScreenMessage(const char* screen, const char* key, const char* value) {
    // A Squirrel call brings no UI set to take a sender from, so the message goes out with a null
    // sender.
    ScreenManager::SendScreenMessage(nullptr, Screen::GetScreen(screen), key, value);
}
void SquirrelPushScreen(const char* screen) { ScreenManager::PushScreen(Screen::GetScreen(screen), 0); }
void SquirrelSwitchScreen(const char* list) { ScreenManager::SwitchScreen(list); }

}  // namespace

void VQI_RegisterScreenLuaFunctions() {
    // Held over the whole loop, so a thread that waits for this lock finds either none or all of
    // the functions added.
    VQ_Threading_AcquireEngineLock();
    for (const Binding& binding : kScreenGroup) LuaManager::AddLuaFunction(binding.name, binding.function);
    VQ_Threading_ReleaseEngineLock();
}

int VQI_GetNumberOfScreenLuaFunctions() { return (int)(sizeof(kScreenGroup) / sizeof(kScreenGroup[0])); }

const char* VQI_GetScreenLuaFunctionName(int index) {
    // Valid indexes run from 0 to 69; -1 or 70 gives null, so a caller can also count up until
    // null.
    return index >= 0 && index < VQI_GetNumberOfScreenLuaFunctions() ? kScreenGroup[index].name : nullptr;
}

void VQI_InstallScreenScriptHooks() {
    // Filled by position. The push and switch functions have the same signature, so exchanging
    // them would still compile and make scripts switch where they mean to push.
    vq_squirrel_ui_hooks_t hooks = {SquirrelSendScreenMessage, SquirrelPushScreen, SquirrelSwitchScreen};
    SQS_SetUIHooks(&hooks);
}
