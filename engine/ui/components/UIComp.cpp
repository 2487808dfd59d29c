/*
 * Supplies the behaviour a widget inherits: a property table bound to its own fields, upward walks
 * that combine alpha, angle, scale and state with the parents', copying from a template, and the
 * keeping of sound and bitmap references. Chain values are worked out on each call by recursion
 * through the virtual getters, so parent links must stay free of cycles, which SetParent enforces.
 * SetTemplate finds a component in the templates set and hands it to CopyFrom, between a leave and
 * an enter step when the screen is entered. The three sounds and the selector bitmap are taken
 * before the old handle is dropped and given back in the destructor.
 */
#include "ui/components/UIComp.h"

#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "audio/AudioService.h"
#include "core/Log.h"
#include "core/StringUtil.h"
#include "graphics/Bitmaps.h"
#include "graphics/Fonts.h"
#include "graphics/GraphicsService.h"
#include "graphics/Text.h"
#include "ui/UIMetrics.h"
#include "ui/UISet.h"
#include "ui/components/UIValue.h"

namespace {

// Indexed by UICompKind, so the order must follow the enum: entry 17 is "TouchField", the value of
// UICOMP_TOUCHFIELD.
const char* const kTypeNames[UICOMP_KIND_COUNT] = {
    "Unknown", "Aligner",    "Button",    "Checkbox", "Editbox",      "Emitter",     "Image",        "Listbox",
    "Marker",  "Model",      "NinePatch", "Path",     "Rectangle",    "Ruler",       "Scriptable",   "Slider",
    "Textbox", "TouchField", "TouchGrid", "WarpGrid", "DropDownList", "SoundSource", "ShaderFilter", "Light",
};

// Same order as kTypeNames; a new kind needs an entry in both.
const char kTypeEntries[] =
    "UNKNOWN,ALIGNER,BUTTON,CHECKBOX,EDITBOX,EMITTER,IMAGE,LISTBOX,MARKER,MODEL,NINEPATCH,PATH,RECTANGLE,RULER,"
    "SCRIPTABLE,SLIDER,TEXTBOX,TOUCHFIELD,TOUCHGRID,WARPGRID,DROPDOWNLIST,SOUNDSOURCE,SHADERFILTER,LIGHT";
const char kBlendEntries[] = "NULL,NORMAL,ADDITIVE,REPLACE,SUBTRACTIVE,MULTIPLY,MULTIPLY_2X,MULTIPLY_ADD,MIX_ADD";

const char* PositionTypeName(int32_t type) {
    switch (type) {
        case UI_POSITION_RELATIVE_TO_PARENT:
            return "RELATIVE_TO_PARENT";
        case UI_POSITION_RELATIVE_TO_SCREEN:
            return "RELATIVE_TO_SCREEN";
        // Values outside the enum also print as ABSOLUTE.
        default:
            return "ABSOLUTE";
    }
}

}  // namespace

UICompKind GetUICompTypeFromString(const char* text) {
    if (!text) return UICOMP_UNKNOWN;
    // Starts at 1 because the text "Unknown" and an unmatched text give the same result.
    for (int32_t kind = 1; kind < UICOMP_KIND_COUNT; ++kind) {
        if (strcasecmp(text, kTypeNames[kind]) == 0) return (UICompKind)kind;
    }
    return UICOMP_UNKNOWN;
}

const char* GetUICompTypeString(int32_t kind) {
    // The range test guards the array index: -1 and 24 both give "Unknown".
    return kind >= 1 && kind < UICOMP_KIND_COUNT ? kTypeNames[kind] : kTypeNames[0];
}

int32_t GetAlignFlagsFromString(const char* text) {
    if (!text) {
        VQ_Popup(1, "Calling GetAlignFlagsFromString with null str");
        return 0;
    }
    int32_t flags = 0;
    if (strstr(text, "BOTTOM")) flags |= UI_ALIGN_BOTTOM;
    if (strstr(text, "RIGHT")) flags |= UI_ALIGN_RIGHT;
    if (strstr(text, "VCENTER")) flags |= UI_ALIGN_VCENTER;
    if (strstr(text, "HCENTER")) flags |= UI_ALIGN_HCENTER;
    // "CENTER" is also part of "VCENTER" and "HCENTER", so it counts only while no flag is set;
    // without that test "VCENTER" would give 12 instead of 4.
    if (flags == 0 && strstr(text, "CENTER")) flags = UI_ALIGN_VCENTER | UI_ALIGN_HCENTER;
    return flags;
}

nString GetAlignFlagsAsString(int32_t flags) {
    if (flags == 0) return nString("TOPLEFT");
    nString text("");
    if (flags & UI_ALIGN_BOTTOM) text.Append("BOTTOM");
    if (flags & UI_ALIGN_RIGHT) text.Append("RIGHT");
    if ((flags & UI_ALIGN_VCENTER) && (flags & UI_ALIGN_HCENTER))
        text.Append("CENTER");
    else if (flags & UI_ALIGN_VCENTER)
        text.Append("VCENTER");
    else if (flags & UI_ALIGN_HCENTER)
        text.Append("HCENTER");
    return text;
}

// ---- Life ---------------------------------------------------------------------------------------

UIComp::UIComp() {
    // The descriptors receive addresses of this object's own fields, so each component builds its
    // own table, and CopyFrom copies the fields but leaves the table alone.
    AddProperty(new UIValueEnumeration("type", &kind, kTypeEntries, UIVALUE_FLAG_READ_ONLY));
    AddProperty(new UIValueString("name", &name));
    AddProperty(new UIValueFloat("position.x", &position[0], 0));
    AddProperty(new UIValueFloat("position.y", &position[1], 0));
    AddProperty(new UIValueFloat("position.z", &position[2], 0));
    AddProperty(new UIValueUIComponent("parent", &parent, this));
    AddProperty(new UIValueColor("color", color));
    AddProperty(new UIValueFloat("scale", &scale, 1));
    AddProperty(new UIValueFloat("alpha", &alpha, 1));
    AddProperty(new UIValueBoolean("visible", &visible));
    AddProperty(new UIValueBoolean("active", &active));
    AddProperty(new UIValueBoolean("localize", &localize));
    AddProperty(new UIValueBoolean("custom_draw", &custom_draw));
    AddProperty(new UIValueString("required_features", &required_features));
    AddProperty(new UIValueBoolean("fading", &fading));
    AddProperty(new UIValueFloat("fading_akey", &fading_akey, 1));
    AddProperty(new UIValueBoolean("can_be_accessed_with_gamepads", &can_be_accessed_with_gamepads));
    AddProperty(new UIValueEnumeration("blend_mode", &blend_mode, kBlendEntries));
}

// Gives back what the component owns: the descriptors, the heap string in tags, and one reference
// for each non-null sound and for the selector bitmap. Parent, template, screen and set are left
// alone.
UIComp::~UIComp() {
    for (int i = 0; i < properties.Count(); ++i) delete properties[i];
    free(tags);
    vq_sound_t* sounds[3] = {snd_over, snd_press, snd_release};
    for (vq_sound_t* sound : sounds) {
        if (sound) VQ_Audio_ReleaseSound(sound);
    }
    if (bm_selector) VQ_Graphics_ReleaseBitmap(bm_selector);
}

void UIComp::AddProperty(UIValue* descriptor) {
    // Null is dropped here because FindProperty reads the name of each entry without a check.
    if (descriptor) properties.Add(descriptor);
}

// Linear and case-sensitive; with two descriptors of one name the one added first is returned.
UIValue* UIComp::FindProperty(const char* property) const {
    if (!property) return nullptr;
    for (int i = 0; i < properties.Count(); ++i) {
        if (strcmp(properties[i]->name, property) == 0) return properties[i];
    }
    return nullptr;
}

// ---- Base behaviour of the virtual operations ----------------------------------------------------

bool UIComp::IsSupported() { return true; }

// Fallback for a kind without its own override: it reports the call but still returns a component,
// which the caller receives. That component has kind UICOMP_UNKNOWN, and CopyFrom refuses a source
// of another kind, so fields are taken over only from a component that is itself UICOMP_UNKNOWN.
UIComp* UIComp::Clone(const char* new_name) {
    VQ_Popup(1, "Trying to clone '%s' as UIComp base class. It makes no sense.", new_name ? new_name : "");
    UIComp* copy = new UIComp();
    copy->name.Set(new_name);
    copy->CopyFrom(this);
    // CopyFrom records its source as the template; a clone is not tied to the component it was
    // made from.
    copy->template_comp = nullptr;
    return copy;
}

// Equal values match first, so a mask of 99 accepts player 99 and nothing else. Otherwise -1 on
// either side is a wildcard: mask 0 accepts players 0 and -1, and mask -1 accepts everyone but 99.
bool UIComp::AcceptsPlayer(int player) {
    int mask = control_mask;
    if (mask == player) return true;
    return (mask == UI_CONTROL_ANY_PLAYER || player == UI_CONTROL_ANY_PLAYER) && mask != UI_CONTROL_NO_PLAYER &&
           player != UI_CONTROL_NO_PLAYER;
}

// Input kind 1 passes whatever the flag says; other kinds depend on can_be_accessed_with_gamepads.
bool UIComp::AcceptsInput(int input_kind) { return input_kind == 1 || can_be_accessed_with_gamepads; }
bool UIComp::IsWidthEditable() { return false; }
bool UIComp::IsHeightEditable() { return false; }
void UIComp::SetSize(float, float) {}

void UIComp::Update(float seconds) {
    selector_phase += seconds;
    // One subtraction keeps the fraction, so 0.9 plus a step of 0.3 goes on at 0.2. The phase
    // stays below 1 as long as a single step is no longer than a second.
    if (selector_phase >= 1.0f) selector_phase -= 1.0f;
}

void UIComp::Draw() {}

void UIComp::DrawDebugInfo(float x, float y) {
    vq_font_t* font = VQ_Graphics_GetFont("core/console.mft");
    // The graphics calls take their arguments by address, hence the named locals for plain
    // constants.
    float black = 0, back_alpha = 0.8f, white = 1, full = 1;
    float left = x - 5, top = y - 5, box_width = 400, box_height = 200;
    VQ_Graphics_SetColor(&black, &black, &black);
    VQ_Graphics_SetAlpha(&back_alpha);
    VQ_Graphics_DrawRect(&left, &top, &box_width, &box_height);
    VQ_Graphics_SetColor(&white, &white, &white);
    VQ_Graphics_SetAlpha(&full);
    // Without a font, or with one that reports no height, lines are spaced 16 apart.
    float line = font && font->line_height > 0 ? (float)font->line_height : 16.0f;
    float tx = x, ty = y;
    VQ_Graphics_DrawText(font, &tx, &ty, "Name: '%s'", name.Get());
    ty += line;
    if (parent) {
        tx = x;
        VQ_Graphics_DrawText(font, &tx, &ty, "Parent: '%s'", parent->name.Get());
        ty += line;
    }
    // tx was handed out by address for the line before, so each new line sets it to the left edge
    // again.
    tx = x;
    VQ_Graphics_DrawText(font, &tx, &ty, "X: %g  Y: %g type: %s", (double)position[0], (double)position[1],
                         PositionTypeName(position_type));
}

void UIComp::OnLoaded() {}
void UIComp::OnScreenEnterLeave(int) {}
void UIComp::EditorResize() {}
bool UIComp::HandleEvent(const vq_event_t*) { return false; }
void UIComp::WriteScript(vq_file_t* file) { WriteBaseScript(file); }

// Alpha has no inherit switch, unlike angle and scale, so a parent's alpha reaches the whole
// subtree. Alpha 0.5 with a fading key of 0.5 under a parent at 0.8 gives 0.2.
float UIComp::GetAbsoluteAlpha() { return alpha * (parent ? parent->GetAbsoluteAlpha() : 1.0f) * fading_akey; }

// The offset is added to the angle before the parent's sum: 10 plus an offset of 5 under a parent
// at 30 gives 45. A component with inherit_angle off cuts off all its ancestors, for itself and
// for the children that inherit from it. The other two axes work alike.
float UIComp::GetAbsoluteAngleX() {
    float a = angle[0] + angle_offset[0];
    return inherit_angle && parent ? a + parent->GetAbsoluteAngleX() : a;
}

float UIComp::GetAbsoluteAngleY() {
    float a = angle[1] + angle_offset[1];
    return inherit_angle && parent ? a + parent->GetAbsoluteAngleY() : a;
}

float UIComp::GetAbsoluteAngleZ() {
    float a = angle[2] + angle_offset[2];
    return inherit_angle && parent ? a + parent->GetAbsoluteAngleZ() : a;
}

// Factors multiply up the chain until a component with inherit_scale off: scale 0.5 with
// multiplier 2 under a parent at 1.5 gives 1.5.
float UIComp::GetAbsoluteScale() {
    float s = scale * scale_multiplier;
    return inherit_scale && parent ? s * parent->GetAbsoluteScale() : s;
}

float UIComp::GetScaleFactor() { return dynamic_scale; }

// The interactive flag is the component's own and is not looked up in parents; visibility and
// activity are.
bool UIComp::IsInteractive() { return interactive && IsVisibleInChain() && IsActiveInChain(); }

// Fading switches activity off whatever the key is, and takes all descendants with it.
bool UIComp::IsActiveInChain() { return active && !fading && (!parent || parent->IsActiveInChain()); }

bool UIComp::IsVisibleInChain() {
    // A fading component stays visible until its key reaches 0, so at 0.2 it is still visible but
    // already inactive. The key hides nothing here while fading is off.
    return visible && !(fading && fading_akey <= 0) && features_enabled && (!parent || parent->IsVisibleInChain());
}

// Null, the component itself and a source of another kind are refused before any field changes.
// Name, parent, screen and set are not copied, so the target keeps its identity and its place in
// the tree.
bool UIComp::CopyFrom(UIComp* source) {
    if (!source || source == this || source->kind != kind) return false;
    template_comp = source;
    // Freeing before duplicating relies on the self-copy test above, as the source's string must
    // still exist. An empty string is stored as null, the form for no tags.
    free(tags);
    tags = source->tags && *source->tags ? DuplicateString(source->tags) : nullptr;
    // A source without required features leaves the target's own requirement standing. List and
    // flag move together, so the flag keeps describing the list it belongs to.
    if (!source->required_features.IsEmpty()) {
        required_features = source->required_features;
        features_enabled = source->features_enabled;
    }
    custom_draw = source->custom_draw;
    screen_origin = source->screen_origin;
    inherit_scale = source->inherit_scale;
    inherit_angle = source->inherit_angle;
    snap_position_to_pixels = source->snap_position_to_pixels;
    expanded_hit_area = source->expanded_hit_area;
    scale = source->scale;
    scale_multiplier = source->scale_multiplier;
    align = source->align;
    active = source->active;
    interactive = source->interactive;
    visible = source->visible;
    alpha = source->alpha;
    width = source->width;
    height = source->height;
    memcpy(color, source->color, sizeof color);
    blend_mode = source->blend_mode;
    pixel_filter = source->pixel_filter;
    cache_mode = source->cache_mode;
    draw_mode = source->draw_mode;
    time_cursor_over_multiplier = source->time_cursor_over_multiplier;
    time_cursor_locked_multiplier = source->time_cursor_locked_multiplier;
    selector_draw_order = source->selector_draw_order;
    fading = source->fading;
    fading_akey = source->fading_akey;
    memcpy(position, source->position, sizeof position);
    position_type = source->position_type;
    memcpy(angle, source->angle, sizeof angle);
    localize = source->localize;
    scale_type = source->scale_type;
    // The copies hold references of their own: each is released with this component.
    vq_sound_t** own[3] = {&snd_over, &snd_press, &snd_release};
    vq_sound_t* theirs[3] = {source->snd_over, source->snd_press, source->snd_release};
    for (int i = 0; i < 3; ++i) {
        // An equal handle already has this component's reference. Counting it again would leave
        // one over, since the destructor releases each sound once.
        if (*own[i] == theirs[i]) continue;
        if (theirs[i]) VQ_Audio_IncreaseSoundReferenceCount(theirs[i], 1);
        if (*own[i]) VQ_Audio_ReleaseSound(*own[i]);
        *own[i] = theirs[i];
    }
    // Same rule as for the sounds: count the new handle first, then release the old one, and leave
    // the count alone when both are the same.
    if (bm_selector != source->bm_selector) {
        const int32_t one = 1;
        if (source->bm_selector) VQ_Graphics_IncreaseBitmapReferenceCount(source->bm_selector, &one);
        if (bm_selector) VQ_Graphics_ReleaseBitmap(bm_selector);
        bm_selector = source->bm_selector;
    }
    on_load = source->on_load;
    on_click = source->on_click;
    on_enter = source->on_enter;
    on_leave = source->on_leave;
    on_draw = source->on_draw;
    on_update = source->on_update;
    hotkey = source->hotkey;
    can_be_accessed_with_gamepads = source->can_be_accessed_with_gamepads;
    // Runs last so that an override sees the copied size, scale and alignment together; the base
    // version does nothing.
    RefreshLayout();
    return true;
}

bool UIComp::OnClick() { return false; }
bool UIComp::OnNavigate(UICursor*, int, float) { return false; }
bool UIComp::OnCursorHeld(UICursor*, const float*) { return false; }
bool UIComp::OnCursorOver(UICursor*, const float*) { return false; }
bool UIComp::OnCharacter(int) { return false; }
bool UIComp::OnKeyPress(int) { return false; }
bool UIComp::OnMouseWheel(int) { return false; }
bool UIComp::OnPointerEvent(const vq_event_t*) { return false; }
void UIComp::OnActivate(Screen*) {}
void UIComp::OnDeactivate(Screen*) {}
void UIComp::OnScreenRefresh() {}
void UIComp::OnFocus(UICursor*) {}
void UIComp::RefreshLayout() {}
void UIComp::UpdateLocalizations() {}

// ---- Bitmaps ----------------------------------------------------------------------------------------

bool UIComp::IsScreenEntered() const { return ui_set && ui_set->entered; }

const char* UIComp::UIFileName() const { return ui_set ? ui_set->file_name.Get() : "templates.lua"; }

// Releases only while the screen is entered and the features are enabled, the state in which
// LoadBitmap also releases a slot's old bitmap. The caller's pointer is not cleared.
void UIComp::ReleaseBitmap(vq_bitmap_t* bitmap) {
    if (IsScreenEntered() && bitmap && features_enabled) VQ_Graphics_ReleaseBitmap(bitmap);
}

void UIComp::LoadBitmap(vq_bitmap_t** slot, const char* bitmap_name) {
    if (!slot) return;
    // Asking for the name already in the slot changes nothing, neither the handle nor a reference.
    if (*slot && (*slot)->name && bitmap_name && strcmp((*slot)->name, bitmap_name) == 0) return;
    int32_t ui_mode = VQI_GetUIMetrics().bitmap_cache_mode;
    bool preload = cache_mode == UI_CACHE_PRELOAD && features_enabled;
    // The UI cache mode is used at this point only for a preloading component whose features are
    // enabled; others load with VQ_CACHE_NOTHING.
    vq_bitmap_t* loaded = VQ_Graphics_LoadBitmap(bitmap_name, preload ? ui_mode : VQ_CACHE_NOTHING);
    if (IsScreenEntered() && features_enabled) {
        if (*slot) {
            // The old bitmap goes only after the new name has been loaded once, and the slot then
            // shows "!NONE" instead of a released handle while the second load runs.
            VQ_Graphics_ReleaseBitmap(*slot);
            *slot = VQ_Graphics_GetBitmap("!NONE");
        }
        // A preloading component already has its bitmap in the UI cache mode from the first load.
        // For other modes the entered screen calls for a second load in that mode, and its result
        // is the one stored.
        if (cache_mode != UI_CACHE_PRELOAD) loaded = VQ_Graphics_LoadBitmap(bitmap_name, ui_mode);
    }
    *slot = loaded;
}

void UIComp::RetakeBitmap(vq_bitmap_t** slot) {
    // Names starting with '!', such as the "!NONE" that LoadBitmap puts into a slot, are left as
    // they are.
    if (!slot || !*slot || !(*slot)->name || (*slot)->name[0] == '!') return;
    *slot = VQ_Graphics_LoadBitmap((*slot)->name, VQI_GetUIMetrics().bitmap_cache_mode);
}

void UIComp::SetSound(vq_sound_t** slot, const char* sound_name) {
    // Loading before releasing means that setting the same sound again does not drop its last
    // reference in between. A null or empty name clears the slot; slot itself must not be null.
    vq_sound_t* taken = sound_name && *sound_name ? VQ_Audio_LoadSound(sound_name) : nullptr;
    if (*slot) VQ_Audio_ReleaseSound(*slot);
    *slot = taken;
}

// Takes and releases whether or not the screen is entered, unlike LoadBitmap, so the reference
// lasts until the next call, a CopyFrom or the destructor.
void UIComp::SetSelectorBitmap(const char* bitmap_name) {
    vq_bitmap_t* taken = bitmap_name && *bitmap_name
                             ? VQ_Graphics_LoadBitmap(bitmap_name, VQI_GetUIMetrics().bitmap_cache_mode)
                             : nullptr;
    if (bm_selector) VQ_Graphics_ReleaseBitmap(bm_selector);
    bm_selector = taken;
}

// ---- Tree ---------------------------------------------------------------------------------------------

bool UIComp::IsDescendantOf(const UIComp* candidate, const UIComp* component) {
    // The loop needs no end condition: the candidate is compared before the null test, and one of
    // the two returns at the root. This order is what makes a null candidate match. The walk
    // begins at the parent, so a component is not its own descendant.
    for (const UIComp* p = component ? component->parent : nullptr;; p = p->parent) {
        if (p == candidate) return true;
        if (!p) return false;
    }
}

UIComp* UIComp::FindAncestorOfKind(const UIComp* component, int32_t ancestor_kind) {
    for (UIComp* p = component ? component->parent : nullptr; p; p = p->parent) {
        if (p->kind == ancestor_kind) return p;
    }
    return nullptr;
}

UIComp* UIComp::FindClippingTouchField(const UIComp* component) {
    for (UIComp* p = component ? component->parent : nullptr; p; p = p->parent) {
        // A touch field that does not clip is passed over, and the search goes on outward.
        if (p->kind == UICOMP_TOUCHFIELD && p->clips_children) return p;
    }
    return nullptr;
}

bool UIComp::SetParent(UIComp* candidate, const char* ui_file) {
    // The descent test runs from the candidate upward: with C under B under A, setting C as the
    // parent of A finds A above C and is refused.
    if (candidate && (candidate == this || IsDescendantOf(this, candidate))) {
        VQ_Popup(1, "Component %s/%s is trying to parent itself. Setting null parent instead.", ui_file, name.Get());
        // A refusal drops the previous parent too, so the component ends up as a root.
        parent = nullptr;
        return false;
    }
    parent = candidate;
    // Clearing the parent with null also returns false, so false alone does not mean a refusal.
    return candidate != nullptr;
}

void UIComp::SetTemplate(const char* template_name, lua_State* state) {
    UISet* templates = VQI_GetUITemplates();
    UIComp* found = templates && template_name ? templates->FindComp(template_name) : nullptr;
    // A component of the templates set that names itself is left unchanged without a report.
    if (found == this) return;
    if (!found) {
        VQ_Popup(1, "Component template '%s' for '%s' not found in '%s'.", template_name ? template_name : "",
                 name.Get(), ui_set ? ui_set->file_name.Get() : "templates.lua");
        return;
    }
    // Read once, so that the leave and enter steps come as a pair. Leaving first lets the widget
    // release the bitmaps it holds before CopyFrom changes its fields, and entering afterwards
    // takes those of the new look.
    bool entered = IsScreenEntered();
    if (entered) OnScreenEnterLeave(UI_SCREEN_LEAVE);
    CopyFrom(found);
    if (entered) OnScreenEnterLeave(UI_SCREEN_ENTER);
}
