// The developer UI layout editor: while edit_mode is set (CONTROL+E in developer mode) the top
// screen's components are selected with the pointer or TAB, nudged, aligned, cloned, deleted,
// renamed, re-parented, dragged with the mouse and saved back to the screen's layout script.
// The editor's tool screens (component picker, property panel, ScreenDevTools.h) open as overlays:
// entered without being pushed, drawn, updated and given input by the editor. Main thread only.
#include <ctype.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "core/CoreServices.h"
#include "core/Events.h"
#include "core/InputState.h"
#include "core/Log.h"
#include "core/vq_api.h"
#include "graphics/Bitmaps.h"
#include "graphics/Fonts.h"
#include "graphics/GraphicsService.h"
#include "graphics/Text.h"
#include "script/LuaManager.h"
#include "ui/Screen.h"
#include "ui/ScreenDevTools.h"
#include "ui/ScreenManager.h"
#include "ui/UISet.h"
#include "ui/fx/UIFXLibrary.h"
#include "ui/components/UIComp.h"
#include "ui/components/UICompButton.h"
#include "ui/components/UICompCheckbox.h"
#include "ui/components/UICompEditbox.h"
#include "ui/components/UICompEmitter.h"
#include "ui/components/UICompImage.h"
#include "ui/components/UICompListbox.h"
#include "ui/components/UICompMarker.h"
#include "ui/components/UICompTextbox.h"

namespace {

// The numeric-pad codes run without gaps, so key - KEY_NUMPAD1 is an index into kPadAlign. The
// mouse buttons have codes here as well, because KeyHeld asks for them like for any key.
enum {
    KEY_TAB = 9,
    KEY_SHIFT = 16,
    KEY_CONTROL = 17,
    KEY_ALT = 18,
    KEY_ESCAPE = 27,
    KEY_SPACE = 32,
    KEY_PAGEUP = 33,
    KEY_PAGEDOWN = 34,
    KEY_LEFT = 37,
    KEY_UP = 38,
    KEY_RIGHT = 39,
    KEY_DOWN = 40,
    KEY_DELETE = 46,
    KEY_NUMPAD1 = 97,
    KEY_NUMPAD9 = 105,
    KEY_F1 = 112,
    KEY_F2 = 113,
    KEY_F3 = 114,
    KEY_F4 = 115,
    KEY_MOUSE_BUTTON_0 = 510,
    KEY_MOUSE_BUTTON_1 = 511,
};

// Drag modes of cursor 0's lock_kind.
enum {
    // BeginEditorDrag picks the mode and StepEditorDrag switches on it at each step. 0 must stay
    // "no drag": both methods test for it, and cancelling with ESCAPE writes it back.
    DRAG_NONE = 0,
    DRAG_MOVE = 2,
    DRAG_SCALE = 3,
    DRAG_ROTATE_XY = 4,
    DRAG_ROTATE_Z = 5,
    DRAG_WIDTH = 6,
    DRAG_HEIGHT = 7
};

// Both reaches are in display pixels. The corner reach is tested on each axis, which makes a
// square of 12 by 12 around the corner; the edge reach is a true distance to the edge. Corners are
// tested before edges, so where the two overlap the corner wins.
const float kCornerReach = 6;
const float kEdgeReach = 8;
const float kPi = 3.14159265f;

bool KeyHeld(int code) { return VQ_GetKeyState(code) != 0; }

const char* Extension(const char* name, const char* parameter) {
    return vq && vq->CallExtension ? vq->CallExtension(name, parameter) : nullptr;
}

Screen* Top() { return ScreenManager::PeekScreen(0); }

// The top screen's UI set when it was loaded from a layout file (what the editor may change).
UISet* TopFileSet() {
    Screen* top = Top();
    return top && top->ui_set && !top->ui_set->file_name.IsEmpty() ? top->ui_set : nullptr;
}

// Gives -1 for a null set and for a component that is not in it, so it also serves as a membership
// test. It compares pointers without reading the component, which lets DrawEditorOverlays ask
// about a remembered component before touching it.
int IndexIn(const UISet* set, const UIComp* component) {
    for (int i = 0; set && i < set->components.Count(); ++i) {
        if (set->components[i] == component) return i;
    }
    return -1;
}

// A tool screen missing from the program (deleted, or never made): one report per opening.
void ReportToolScreenMissing(const char* name) {
    VQ_Log(1, "UI editor: the screen '%s' is not registered; not opened.", name);
}

// One pixel in the component's position units.
void PositionStep(const UIComp* c, float* sx, float* sy) {
    const ScreenManagerData& m = ScreenManager::Data();
    *sx = *sy = 1;
    // Relative positions are fractions of a size: with a UI 1000 wide one pixel is 0.001. A
    // component relative to its parent but without one is measured against the screen. A size of 0
    // falls back to a step of 1 instead of a division by zero, and other position types keep 1.
    if (c->position_type == UI_POSITION_RELATIVE_TO_SCREEN ||
        (c->position_type == UI_POSITION_RELATIVE_TO_PARENT && !c->parent)) {
        *sx = m.ui_width > 0 ? 1.0f / (float)m.ui_width : 1;
        *sy = m.ui_height > 0 ? 1.0f / (float)m.ui_height : 1;
    } else if (c->position_type == UI_POSITION_RELATIVE_TO_PARENT) {
        *sx = c->parent->width != 0 ? 1.0f / c->parent->width : 1;
        *sy = c->parent->height != 0 ? 1.0f / c->parent->height : 1;
    }
    // SHIFT makes the arrow keys ten times as fast. DRAG_MOVE in StepEditorDrag divides this
    // factor out again, so a change here has to be made there too.
    if (KeyHeld(KEY_SHIFT)) *sx *= 10, *sy *= 10;
}

// The part of a browsed path inside the data folder: after the first "data" and the slash that
// follows it ("data*" form), or right after "data/" (strict form). Null when there is none.
const char* PartUnderData(const char* path, bool strict) {
    // Take "game/data-hd/ui/a.png": the loose form skips to the slash after "data" and gives
    // "ui/a.png", while the strict form finds no "data/" and gives null. The result points into
    // the path itself, so the caller must keep that text alive while using it.
    const char* at = strstr(path, strict ? "data/" : "data");
    if (!at) return nullptr;
    if (strict) return at + 5;
    const char* slash = strchr(at, '/');
    return slash ? slash + 1 : nullptr;
}

// Asks the host for a file: the filter text is label/pattern pairs ending with an empty label.
// The answer with backslashes made slashes, or an empty text.
nString BrowseForFile(const char* message, const char* filters) {
    VQ_Log(0, "%s", message);
    const char* answer = ScreenManager::AskHost("OpenFileDialog", filters);
    // The answer is copied because it is the host's read-only text and the slashes are changed
    // below. PartUnderData looks for '/', so a path with backslashes would not be recognised
    // without that change.
    std::string path(answer ? answer : "");
    if (path.empty()) return nString();
    VQ_Log(0, "Selected '%s'", path.c_str());
    for (char& ch : path) {
        if (ch == '\\') ch = '/';
    }
    return nString(path.c_str());
}

void BrowseForImage(UIComp* c) {
    nString path =
        BrowseForFile("Browsing for component image..", "All files|*.*|PNG images|*.png|JPEG images|*.jpg||");
    if (path.IsEmpty()) return;
    const char* part = PartUnderData(path.Get(), false);
    if (!part) {
        VQ_Popup(1, "The file needs to be located under 'data*' directory.\nFile you browsed was: '%s'", path.Get());
        return;
    }
    vq_bitmap_t* bitmap = VQ_Graphics_LoadBitmap(part, VQ_CACHE_HW_DATA);
    // A bitmap that fails to load leaves the component with the image it had.
    if (bitmap) static_cast<UICompImage*>(c)->SetBitmap(bitmap);
}

void BrowseForButtonImage(UIComp* c) {
    nString path = BrowseForFile("Browsing for button component image..",
                                 "All files|*.*|PNG images|*.png|JPEG images|*.jpg|Targa images|*.tga||");
    if (path.IsEmpty()) return;
    const char* part = PartUnderData(path.Get(), true);
    if (!part) {
        VQ_Popup(1, "The file needs to be located under 'data/' directory.\nThis isn't: '%s'", path.Get());
        return;
    }
    UICompButton* button = static_cast<UICompButton*>(c);
    vq_bitmap_t* bitmap = VQ_Graphics_GetBitmap(part);
    // The old bitmap is released only once the new one is there, so a failed load leaves the
    // button as it was. The reference taken by VQ_Graphics_GetBitmap then passes to bm_idle, which
    // is why it is not released here.
    if (!bitmap) return;
    if (button->bm_idle) VQ_Graphics_ReleaseBitmap(button->bm_idle);
    button->bm_idle = bitmap;
}

void BrowseForFontOrEffect(UIComp* c) {
    bool emitter = c->kind == UICOMP_EMITTER;
    nString path = BrowseForFile("Browsing for component font or fx..",
                                 emitter ? "All files|*.*|Lua effect scripts|*.lua||" : "All files|*.*|Fonts|*.mft||");
    if (path.IsEmpty()) return;
    const char* part = PartUnderData(path.Get(), true);
    if (!part) {
        VQ_Popup(1, "The file needs to be located under 'data/' directory.\nThis isn't: '%s'", path.Get());
        return;
    }
    // An emitter takes a Lua effect script, not a font, so it leaves before the font is loaded.
    if (emitter) {
        static_cast<UICompEmitter*>(c)->SetFX(UIFXLibrary::CacheFX(part));
        return;
    }
    vq_font_t* font = c->kind == UICOMP_TEXTBOX ? nullptr : VQ_Graphics_GetFont(part);
    if (!font) return;
    if (c->kind == UICOMP_CHECKBOX) static_cast<UICompCheckbox*>(c)->SetFont(font);
    if (c->kind == UICOMP_EDITBOX) static_cast<UICompEditbox*>(c)->SetFont(font);
    if (c->kind == UICOMP_LISTBOX) static_cast<UICompListbox*>(c)->SetFont(font);
}

void BrowseForModel(UICompModel* model) {
    nString path = BrowseForFile("Browsing for component model..", "All files|*.*|XML models|*.xml||");
    if (path.IsEmpty()) return;
    const char* part = PartUnderData(path.Get(), false);
    if (!part) {
        VQ_Popup(1, "The file needs to be located under 'data*' directory.\nFile you browsed was: '%s'", path.Get());
        return;
    }
    model->SetModel(part);
}

// The kind decides which dialog opens and also what the helpers cast the component to. A new case
// must therefore go to a helper whose static_cast fits that kind; nothing checks it later.
void Browse(UIComp* c) {
    switch (c->kind) {
        case UICOMP_IMAGE:
            BrowseForImage(c);
            break;
        case UICOMP_BUTTON:
            BrowseForButtonImage(c);
            break;
        case UICOMP_MODEL:
            BrowseForModel(static_cast<UICompModel*>(c));
            break;
        case UICOMP_CHECKBOX:
        case UICOMP_EDITBOX:
        case UICOMP_EMITTER:
        case UICOMP_LISTBOX:
        case UICOMP_TEXTBOX:
            BrowseForFontOrEffect(c);
            break;
        default:
            break;
    }
}

// "button7" -> "button8", "panel" -> "panel2": the first free name of the screen.
nString CloneName(const UIComp* c, const UISet* set) {
    const char* name = c->name.Get();
    // digits ends up as the index of the first trailing digit, or as the length when there is
    // none. "item007" splits into "item" and 7, so the search starts at "item8" and the leading
    // zeros are not kept.
    size_t length = strlen(name), digits = length;
    while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9') --digits;
    std::string base(name, digits);
    long number = 2;
    if (digits < length) {
        long trailing = strtol(name + digits, nullptr, 10);
        // Very large numbers start again at 2, which keeps the + 1 and the counting below inside
        // the range of long, even where strtol has already saturated.
        number = trailing < 1000000000 ? trailing + 1 : 2;
    }
    nString candidate;
    // The loop has no upper limit but does end: a set holds a finite number of components, and
    // each of them can block just one candidate.
    for (;; ++number) {
        candidate = nString::CreateFormatted("%s%ld", base.c_str(), number);
        if (!set->FindComp(candidate.Get())) return candidate;
    }
}

void Clone(UIComp* c) {
    ScreenManagerData& m = ScreenManager::Data();
    UISet* set = TopFileSet();
    int index = IndexIn(set, c);
    if (index < 0) return;
    nString name = CloneName(c, set);
    UIComp* copy = c->Clone(name.Get());
    if (!copy) return;
    copy->scale = c->scale;
    copy->angle[2] = c->angle[2];
    // The shift makes the copy visible beside its source. It is in position units: for a
    // screen-relative component 0.05 is 5% of the UI size, so 50 pixels when the UI is 1000 wide.
    copy->position[0] = c->position[0] + 0.05f;
    copy->position[1] = c->position[1] + 0.05f;
    set->Add(copy);
    // Add is expected to put the copy at the end of the list. It is taken off there and inserted
    // right after its source, so that it lies directly in front of it and not in front of the
    // whole layout.
    set->components.RemoveAt(set->components.Count() - 1);
    set->components.Insert(index + 1, copy);
    m.editor_hover_comp = copy;
    // Entering comes last, when the copy already has its place in the set and its final position,
    // scale and angle.
    copy->OnScreenEnterLeave(UI_SCREEN_ENTER);
}

void Delete(UIComp* c) {
    ScreenManagerData& m = ScreenManager::Data();
    Screen* top = Top();
    UISet* set = top ? top->ui_set : nullptr;
    int index = IndexIn(set, c);
    if (index < 0) return;
    VQ_Log(0, "Deleting component '%s'..", c->name.Get());
    // The component is deactivated and told to leave while it still belongs to the set. After
    // RemoveComp the pointer c must not be used, which is why the name is logged first.
    c->OnDeactivate(top);
    c->OnScreenEnterLeave(UI_SCREEN_LEAVE);
    set->RemoveComp(c);
    int count = set->components.Count();
    // The selection goes to the component that moved into the gap. With five components, deleting
    // index 2 selects the new index 2; deleting index 4 leaves four, so index 3 is selected. An
    // emptied set selects nothing.
    m.editor_hover_comp = count == 0 ? nullptr : set->components[index < count ? index : count - 1];
    // A cursor's focus or lock and the screen's default component may still point to what was just
    // removed, so both are cleared before anything reads them.
    ScreenManager::ResetCursors();
    top->default_comp = nullptr;
}

void SelectNeighbour(UIComp* c, bool forward) {
    ScreenManagerData& m = ScreenManager::Data();
    UISet* set = Top() ? Top()->ui_set : nullptr;
    int index = IndexIn(set, c);
    if (index < 0) return;
    VQ_Log(0, "Component '%s'..", c->name.Get());
    VQ_Log(0, forward ? "front." : "back.");
    int next = index + (forward ? 1 : -1);
    // There is no wrap-around: at either end of the list the selection stays where it is.
    if (next < 0 || next >= set->components.Count()) return;
    m.editor_hover_comp = set->components[next];
    // The pointer's focus follows the selection, so both name the same component after a TAB.
    m.cursors[0].focus = m.editor_hover_comp;
}

// Numeric-pad keys 1-9 as align flags: where the component lies relative to its position point.
const int32_t kPadAlign[9] = {1, 8, 0, 5, 12, 4, 3, 10, 2};

// SHIFT + a letter: the same arrangement mirrored left to right.
int32_t ShiftLetterAlign(int key) {
    // The letters form a three by three block on the keyboard: E R T, D F G, C V B. E gives what
    // pad key 9 gives and T what pad key 7 gives. Since 0 is a real align value (C), -1 has to
    // stand for "not an align letter".
    switch (key) {
        case 'E':
            return 2;
        case 'R':
            return 10;
        case 'T':
            return 3;
        case 'D':
            return 4;
        case 'F':
            return 12;
        case 'G':
            return 5;
        case 'C':
            return 0;
        case 'V':
            return 8;
        case 'B':
            return 1;
        default:
            return -1;
    }
}

void AskForName(UIComp* c) {
    const char* answer = ScreenManager::AskHost("EditValue: Component Name", c->name.Get());
    // Null means no dialog or a cancelled one, and the name stays.
    if (!answer) return;
    VQ_Log(0, "Got value '%s'", answer);
    c->name.Set(answer);
}

void AskForText(UIComp* c) {
    nString current = ScreenManager::GetCompText(c);
    const char* answer = ScreenManager::AskHost("EditValue: Component Text", current.Get());
    if (!answer) return;
    VQ_Log(0, "Got value '%s'", answer);
    // The answer goes through "%s" because SetCompText takes a format: a typed percent sign would
    // otherwise be read as a directive. An empty answer is not null, so it is set like any other
    // text.
    ScreenManager::SetCompText(c, "%s", answer);
}

void ResetToTemplate(UIComp* c) {
    UIComp* t = c->template_comp;
    // Without a template the neutral values are used: scale 1 and no rotation. The x and y
    // position stay, so SPACE undoes scaling and turning but does not move the component across
    // the screen; just its depth goes back to 0.
    c->scale = t ? t->scale : 1;
    for (int i = 0; i < 3; ++i) c->angle[i] = t ? t->angle[i] : 0;
    c->position[2] = 0;
}

// A dropped file becomes an image component at the drop point (second text: the path, third:
// "x,y"). Nothing without a top screen loaded from a layout file.
void CreateDroppedImage(const vq_event_t* event) {
    ScreenManagerData& m = ScreenManager::Data();
    UISet* set = TopFileSet();
    // The event carries three texts at offsets 8, 16 and 24. The first is the message name, which
    // HandleEditorEvent has already compared with FILE_DRAGGED.
    const char* path = (const char*)VQ_EventGetPointer(event, 16);
    const char* point = (const char*)VQ_EventGetPointer(event, 24);
    if (!set || !path) return;
    float x = 0, y = 0;
    if (point) sscanf(point, "%f,%f", &x, &y);
    // %f also accepts "nan" and "inf", and such a number would end up in the script text below. If
    // just one coordinate is unusable, both go to 0.
    if (!isfinite(x) || !isfinite(y)) x = y = 0;
    // The drop point is in display coordinates. Taking off the offset of the UI area gives the UI
    // coordinates that the script and ToRelativePosition work with.
    x -= m.ui_offset[0];
    y -= m.ui_offset[1];
    nString name = nString::CreateFormatted("dragged_%d", rand());
    nString text = nString::CreateFormatted("CreateComp (\"%s\", \"%s\");SetProperty (\"position\", %g, %g); ", "IMAGE",
                                            name.Get(), (double)x, (double)y);
    // The component is made by the layout's own Lua state, through the same calls a layout script
    // uses. Script execution hands back no component, so it is looked up by its name, and a null
    // there means that the creation failed.
    LuaManager::ExecLuaString(set->lua_state, text.Get());
    UIComp* c = set->FindComp(name.Get());
    if (!c) {
        VQ_Popup(1, "Creating component '%s' failed.", name.Get());
        return;
    }
    // The component is kept even if the file lies outside the data folders or does not load; it
    // then just has no image from the drop.
    const char* part = PartUnderData(path, false);
    if (part && c->kind == UICOMP_IMAGE) {
        vq_bitmap_t* bitmap = VQ_Graphics_LoadBitmap(part, VQ_CACHE_HW_DATA);
        if (bitmap) static_cast<UICompImage*>(c)->SetBitmap(bitmap);
    } else if (!part) {
        VQ_Popup(1, "The file needs to be located under 'data*' directory.\nFile you browsed was: '%s'", path);
    }
    // The script stored the position in pixels. This call turns it into the units of the
    // component's own position type, so it needs the finished component.
    c->ToRelativePosition(x, y, &c->position[0], &c->position[1]);
    c->OnScreenEnterLeave(UI_SCREEN_ENTER);
    m.editor_hover_comp = c;
    m.cursors[0].focus = c;
}

float Distance(float ax, float ay, float bx, float by) { return sqrtf((ax - bx) * (ax - bx) + (ay - by) * (ay - by)); }

// Distance from a point to a segment (beyond the ends: to the nearest end point).
float SegmentDistance(const float* a, const float* b, float x, float y) {
    float dx = b[0] - a[0], dy = b[1] - a[1];
    float length2 = dx * dx + dy * dy;
    // t is how far along the segment the nearest point lies, 0 at a and 1 at b. For a = (0,0), b =
    // (10,0) and the point (14,3), t is 1.4, cut to 1, and the distance to (10,0) is 5. A segment
    // without length uses t = 0.
    float t = length2 > 0 ? ((x - a[0]) * dx + (y - a[1]) * dy) / length2 : 0;
    if (t < 0) t = 0;
    if (t > 1) t = 1;
    return Distance(x, y, a[0] + t * dx, a[1] + t * dy);
}

int CornerUnder(const float corners[4][2], float x, float y) {
    // The index follows the corner order of ComputeEditFrame. On a very small component several
    // corners can be in reach, and the lowest index wins.
    for (int i = 0; i < 4; ++i) {
        if (fabsf(corners[i][0] - x) <= kCornerReach && fabsf(corners[i][1] - y) <= kCornerReach) return i;
    }
    return -1;
}

// The graphics call wants addresses. The parameters are taken by value, so callers can pass
// expressions and constants.
void Line(float x0, float y0, float x1, float y1) { VQ_Graphics_DrawLine(&x0, &y0, &x1, &y1); }

void SetColour(float r, float g, float b, float a) {
    VQ_Graphics_SetColor(&r, &g, &b);
    VQ_Graphics_SetAlpha(&a);
}

void DrawFrame(const float corners[4][2]) {
    for (int i = 0; i < 4; ++i) Line(corners[i][0], corners[i][1], corners[(i + 1) % 4][0], corners[(i + 1) % 4][1]);
}

void DrawOutline(float x, float y, float w, float h) {
    Line(x, y, x + w, y);
    Line(x + w, y, x + w, y + h);
    Line(x + w, y + h, x, y + h);
    Line(x, y + h, x, y);
}

void DrawDecorations(UIComp* c) {
    ScreenManagerData& m = ScreenManager::Data();
    float corners[4][2], directions[4][2];
    ScreenManager::ComputeEditFrame(c, corners, directions);
    // Components hidden by themselves or through a parent still get a frame, but a faint one, so
    // they can be found and edited.
    float alpha = c->IsVisibleInChain() ? 1.0f : 0.2f;
    if (c == m.editor_drag_comp) {
        SetColour(1, 0.65f, 0, alpha);
        // The dragged component's frame is drawn three times, shifted by -1, 0 and 1 pixel on both
        // axes, which makes it look thicker than the others.
        for (int t = -1; t <= 1; ++t) {
            float shifted[4][2];
            for (int i = 0; i < 4; ++i)
                shifted[i][0] = corners[i][0] + (float)t, shifted[i][1] = corners[i][1] + (float)t;
            DrawFrame(shifted);
        }
    } else {
        if (c == m.editor_hover_comp)
            SetColour(0, 1, 0, alpha);
        else
            SetColour(0.4f, 0.6f, 0.4f, alpha);
        DrawFrame(corners);
    }
    float px, py;
    c->GetAbsolutePosition(&px, &py);
    // The small square marks the position point. That is the point the frame turns around and the
    // one a move drag measures from, and it need not lie in the middle of the component.
    DrawOutline(px - 1, py - 1, 3, 3);
    if (c == m.editor_hover_comp) {
        const UICursor& pointer = m.cursors[0];
        // The handles are lit with the same test that BeginEditorDrag uses, so a bright corner is
        // one that a press would grab.
        int under = CornerUnder(corners, pointer.position[0], pointer.position[1]);
        for (int i = 0; i < 4; ++i) {
            if (i == under)
                SetColour(0.5f, 0.9f, 0.5f, 0.5f);
            else
                SetColour(0.9f, 0.9f, 0.5f, 0.5f);
            DrawOutline(corners[i][0] - 4, corners[i][1] - 4, 9, 9);
        }
    }
    // The icon blinks: the division changes value every 400 steps of draw_clock_ms, and only the
    // even values draw it.
    if (!c->localize && (m.draw_clock_ms / 400) % 2 == 0) {
        vq_bitmap_t* icon = VQ_Graphics_GetBitmap("core/icon-not-localized.png");
        if (icon) VQ_Graphics_DrawBitmap(icon, &corners[0][0], &corners[0][1]);
    }
    // The frame colour and its alpha are still set at this point; without this the labels would
    // take them over.
    SetColour(1, 1, 1, 1);
    if (KeyHeld(KEY_F2)) ScreenManager::DrawLabel(corners[0][0], corners[0][1], c->name.Get(), 0);
    if (KeyHeld(KEY_F3)) {
        // The kind is checked before each cast, so other kinds give null and show no label.
        vq_bitmap_t* bitmap = c->kind == UICOMP_BUTTON  ? static_cast<UICompButton*>(c)->bm_idle
                              : c->kind == UICOMP_IMAGE ? static_cast<UICompImage*>(c)->bitmap
                                                        : nullptr;
        if (bitmap && bitmap->name) ScreenManager::DrawLabel(corners[0][0], corners[0][1], bitmap->name, 0);
    }
    if (KeyHeld(KEY_F4) && c->parent) {
        float qx, qy;
        c->parent->GetAbsolutePosition(&qx, &qy);
        SetColour(0, 1, 0, 0.25f);
        Line(px, py, qx, qy);
    }
}

void DrawHelpPanel() {
    static const char* const kRows[][2] = {
        {"Ctrl+LMB", "Hold down to move component under cursor."},
        {"Alt+Ctrl+LMB", "Hold down to move current selected component."},
        {"Tab", "Select next component. Shift+Tab selects the previous one."},
        {"Z/z", "Move component back/forth in Z order."},
        {"NumPad", "Align comp. (eg. 7 is topleft, 8 is top, 5 is center and so on. Try it.)"},
        {"L", "Load/Reload ui file."},
        {"S", "Save ui file."},
        {"K", "Localize comp on/off (affects components with text)"},
        {"C", "Clone selected comp"},
        {"Del", "Delete selected comp"},
        {"E", "Edit component Text (if applicaple)"},
        {"N", "Edit component Name"},
        {"P", "Edit component Parent"},
        {"I", "Edit component Inherit value"},
        {"B", "Browse for component bitmap image. (For Labels)"},
        {"A", "Add new component at mouse cursor."},
        {"W", "Isolate selected component for editing."},
        {"O", "Open selected component properties."},
    };
    float x = 40, y = 40, w = 500, h = 760;
    SetColour(0, 0, 0, 0.85f);
    VQ_Graphics_DrawRect(&x, &y, &w, &h);
    SetColour(1, 1, 1, 1);
    DrawOutline(x, y, w, h);
    vq_font_t* font = VQ_Graphics_GetFont("core/console.mft");
    // The panel background is already drawn here, so a missing font leaves an empty panel.
    if (!font) return;
    int32_t left = 0;
    VQ_Graphics_SetTextAlign(&left);
    float tx = 54, ty = 54;
    VQ_Graphics_DrawText(font, &tx, &ty, "%s", "Commands:   (LMB is left mouse button, RMB is the right one)");
    float line = (float)font->line_height;
    // With a line height of 16 the rows start at 54 + 16 + 4 = 74 and follow every 15 pixels: 89,
    // 104 and so on. The panel height is a fixed 760, so added rows have to fit into it.
    float row_y = 54 + line + 4;
    for (const auto& row : kRows) {
        float kx = 54, dx = 154, ky = row_y, dy = row_y;
        VQ_Graphics_DrawText(font, &kx, &ky, "%s", row[0]);
        VQ_Graphics_DrawText(font, &dx, &dy, "%s", row[1]);
        row_y += line - 1;
    }
}

}  // namespace

// ---- Events and keys ----------------------------------------------------------------------------

int ScreenManager::HandleEditorEvent(const vq_event_t* event) {
    ScreenManagerData& m = Data();
    if (!event) return 0;
    UICursor& pointer = m.cursors[0];
    // While the pointer holds a component nothing opens, so a drag is not interrupted. On the
    // selected component the second button opens its properties; anywhere else it opens the picker
    // for a new component, with the point converted to UI coordinates.
    if (event->type == VQ_EVENT_POINTER_DOWN && VQ_EventGetButton(event) == KEY_MOUSE_BUTTON_1 && !pointer.locked) {
        if (m.editor_hover_comp && m.editor_hover_comp == FindCompUnderCursor(&pointer))
            OpenComponentProperties(pointer.position[0], pointer.position[1]);
        else
            OpenComponentPicker("add", nullptr, "", pointer.position[0] - m.ui_offset[0],
                                pointer.position[1] - m.ui_offset[1]);
    }
    if (event->type == VQ_EVENT_KEY_DOWN) {
        int key = event->small.i;
        Screen* top = PeekScreen(0);
        switch (key) {
            case KEY_TAB:
                if (!m.editor_hover_comp && top && top->ui_set && top->ui_set->components.Count() > 0)
                    m.editor_hover_comp = top->ui_set->components[0];
                break;
            case KEY_SPACE:
                if (m.editor_hover_comp) ResetToTemplate(m.editor_hover_comp);
                break;
            case 'L':
                if (top && top->ui_set && strcmp(top->name.Get(), "ScreenBrowser") != 0) {
                    ReloadScreenUI(top);
                    // The reload may replace the components, so the default component of the old
                    // layout is dropped.
                    top->default_comp = nullptr;
                }
                break;
            case 'O':
                if (m.editor_hover_comp) OpenComponentProperties(pointer.position[0], pointer.position[1]);
                break;
            case 'S':
                if (top && top->ui_set) top->ui_set->Save(top->ui_set->file_name.Get());
                ResetCursors();
                // Saving is the one case that returns 1, and it leaves before HandleEditorKey sees
                // the S.
                return 1;
            case 'D':
                // The point 25, 55 matters just when nothing is selected; with a target the picker
                // works out its own place beside it.
                OpenComponentPicker("select", m.editor_hover_comp, "", 25, 55);
                break;
            default:
                break;
        }
        // Keys handled in the switch arrive here as well, apart from S. A letter used in both
        // places therefore acts twice, which is worth checking before a key is added.
        if (m.editor_hover_comp) HandleEditorKey(key);
    }
    if (event->type == VQ_EVENT_APP_MESSAGE) {
        const char* text = (const char*)VQ_EventGetPointer(event, 8);
        if (text && strcmp(text, "FILE_DRAGGED") == 0) CreateDroppedImage(event);
    }
    return 0;
}

namespace {

// The component picker for `mode`, a little below and right of c, with `current` chosen.
void OpenPickerBeside(UIComp* c, const char* mode, UIComp* current) {
    float x, y;
    c->GetAbsolutePosition(&x, &y);
    ScreenManager::OpenComponentPicker(mode, c, current ? current->name.Get() : "", x + 20, y + 50);
}

}  // namespace

void ScreenManager::HandleEditorKey(int key) {
    ScreenManagerData& m = Data();
    UIComp* c = m.editor_hover_comp;
    // The keys up to the isolation test work at any time: A, ESCAPE and W. The remaining ones are
    // blocked while a component is isolated, so that it cannot be moved, deleted or swapped for
    // another meanwhile.
    if (!c || c->kind == UICOMP_UNKNOWN) return;
    bool shift = KeyHeld(KEY_SHIFT), control = KeyHeld(KEY_CONTROL);
    if (key == 'A') {
        if (m.editor_screens.IsEmpty())
            OpenComponentPicker("add", nullptr, "", m.cursors[0].position[0] - m.ui_offset[0],
                                m.cursors[0].position[1] - m.ui_offset[1]);
        return;
    }
    if (key == KEY_ESCAPE) {
        m.editor_selected_comp = nullptr;
        return;
    }
    // W switches isolation on and off. Leaving works whatever is selected, but entering needs a
    // warp grid or a path; for other kinds the key does nothing.
    if (key == 'W') {
        if (m.editor_selected_comp)
            m.editor_selected_comp = nullptr;
        else if (c->kind == UICOMP_WARPGRID || c->kind == UICOMP_PATH)
            m.editor_selected_comp = c;
        return;
    }
    if (m.editor_selected_comp) return;
    float sx, sy;
    PositionStep(c, &sx, &sy);
    switch (key) {
        case KEY_TAB:
            SelectNeighbour(c, !shift);
            return;
        case KEY_LEFT:
            c->position[0] -= sx;
            return;
        case KEY_RIGHT:
            c->position[0] += sx;
            return;
        case KEY_UP:
            c->position[1] -= sy;
            return;
        case KEY_DOWN:
            c->position[1] += sy;
            return;
        case KEY_PAGEUP:
            // Depth has no pixel size of its own, so it borrows the vertical step and also gets
            // faster with SHIFT.
            c->position[2] += sy;
            return;
        case KEY_PAGEDOWN:
            c->position[2] -= sy;
            return;
        case KEY_DELETE:
            Delete(c);
            return;
        case 'K':
            c->localize = !c->localize;
            return;
        case 'N':
            AskForName(c);
            return;
        case 'I':
            OpenPickerBeside(c, "inherit", c->template_comp);
            return;
        case 'P':
            OpenPickerBeside(c, "parent", c->parent);
            return;
        case 'Z':
            ChangeCompZOrder(c, shift ? -1 : 1);
            return;
        default:
            break;
    }
    // The pad is read before the SHIFT letters, so it works with SHIFT held too. CONTROL turns it
    // to the text inside a textbox; on other kinds CONTROL changes nothing and the component
    // itself is aligned.
    if (key >= KEY_NUMPAD1 && key <= KEY_NUMPAD9) {
        int32_t align = kPadAlign[key - KEY_NUMPAD1];
        if (control && c->kind == UICOMP_TEXTBOX)
            static_cast<UICompTextbox*>(c)->text_align = align;
        else
            c->align = align;
        return;
    }
    // SHIFT claims every remaining letter, even those without an align value. That is what keeps
    // SHIFT+B, SHIFT+C and SHIFT+E from browsing, cloning or asking for a text.
    if (shift) {
        int32_t align = ShiftLetterAlign(key);
        if (align >= 0) c->align = align;
        return;
    }
    if (key == 'B')
        Browse(c);
    else if (key == 'C')
        Clone(c);
    else if (key == 'E')
        AskForText(c);
}

// ---- Layout changes -----------------------------------------------------------------------------

bool ScreenManager::ChangeCompZOrder(UIComp* c, int delta) {
    if (!c || delta == 0) return false;
    VQ_Log(0, "Changing component '%s' Z order by %d..", c->name.Get(), delta);
    UISet* set = c->screen ? c->screen->ui_set : nullptr;
    int index = IndexIn(set, c);
    // A set without a file name was not loaded from a layout file, and the order of its components
    // is left alone.
    if (index < 0 || set->file_name.IsEmpty()) return false;
    nArray<UIComp*>& comps = set->components;
    // Only the sign of delta counts: a delta of 5 still moves the component by one place. A higher
    // index lies further in front.
    int other = index + (delta > 0 ? 1 : -1);
    if (other < 0 || other >= comps.Count()) return false;
    // On the way back a component stops at its own parent, which has to stay before it in the
    // list. The result is true although nothing moved, as the request has been answered with a
    // message.
    if (delta < 0 && comps[other] == c->parent) {
        VQ_Popup(0, "Component '%s' is '%s's parent. Can't move past that one.", c->parent->name.Get(), c->name.Get());
        return true;
    }
    comps[index] = comps[other];
    comps[other] = c;
    return true;
}

void ScreenManager::ChangeComponentParent(UIComp* c, UIComp* parent) {
    // Setting the parent it already has is a no-op, which also covers clearing the parent of a
    // component that has none.
    if (!c || c->parent == parent) return;
    // The new parent may be neither the component itself nor one that hangs below it. Either would
    // close the parent chain into a loop, and a walk up the parents would not end.
    if (parent && (parent == c || UIComp::IsDescendantOf(c, parent))) {
        VQ_Popup(1, "ScreenManager::ChangeComponentParent trying to set component itself as its parent. That's crazy.");
        return;
    }
    ScreenManagerData& m = Data();
    float old_x, old_y;
    // The absolute position is taken before and after the change, and the difference is put back
    // into the relative position. So the component stays where it is on screen although its
    // numbers now refer to something else.
    c->GetAbsolutePosition(&old_x, &old_y);
    if (!c->SetParent(parent, c->UIFileName())) return;
    float new_x, new_y;
    c->GetAbsolutePosition(&new_x, &new_y);
    float gx, gy;
    if (c->position_type == UI_POSITION_RELATIVE_TO_SCREEN ||
        (c->position_type == UI_POSITION_RELATIVE_TO_PARENT && !parent)) {
        // These are the pixels that one position unit stands for, chosen by the same rule as in
        // PositionStep but against the new parent.
        gx = (float)m.ui_width, gy = (float)m.ui_height;
    } else if (c->position_type == UI_POSITION_RELATIVE_TO_PARENT) {
        gx = parent->width, gy = parent->height;
    } else {
        VQ_Popup(1, "ScreenManager::ChangeComponentParent unknown position_type.");
        return;
    }
    // If the component jumped from 300 to 340 and the new parent is 200 wide, position[0] changes
    // by -40 / 200 = -0.2. A size of 0 cannot be divided by, so that axis keeps its number.
    if (gx != 0) c->position[0] += (old_x - new_x) / gx;
    if (gy != 0) c->position[1] += (old_y - new_y) / gy;
}

void ScreenManager::ChangeComponentInheritTemplate(UIComp* c, UIComp* t) {
    if (!c) {
        VQ_Popup(1, "ScreenManager::ChangeComponentInheritTemplate trying edit null component.");
        return;
    }
    if (!t) {
        VQ_Popup(1, "ScreenManager::ChangeComponentInheritTemplate trying to inherit null template.");
        return;
    }
    if (c->template_comp == t) return;
    // What places the component is saved here and written back after CopyFrom, together with the
    // localize flag. It therefore takes over the template's content without jumping to the
    // template's place.
    float x = c->position[0], y = c->position[1];
    int32_t position_type = c->position_type, scale_type = c->scale_type, align = c->align;
    bool localize = c->localize;
    bool active = c->ui_set && c->ui_set->entered;
    // In an entered set the component leaves before the copy and enters again after it, so both
    // calls come as a pair around the change. In a set that is not entered neither call is made.
    if (active) c->OnScreenEnterLeave(UI_SCREEN_LEAVE);
    c->CopyFrom(t);
    c->position[0] = x, c->position[1] = y;
    c->position_type = position_type, c->scale_type = scale_type, c->align = align;
    c->localize = localize;
    if (active) c->OnScreenEnterLeave(UI_SCREEN_ENTER);
}

UIComp* ScreenManager::CreateComponentAtPosition(Screen* screen, const char* type_name, float x, float y) {
    ScreenManagerData& m = Data();
    if (GetUICompTypeFromString(type_name) == UICOMP_UNKNOWN) {
        VQ_Popup(1, "ScreenManager::CreateComponentAtPosition: Unknown component type '%s'.",
                 type_name ? type_name : "");
        return nullptr;
    }
    UISet* set = screen ? screen->ui_set : nullptr;
    if (!set || set->file_name.IsEmpty()) return nullptr;
    std::string lower(type_name);
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF. "IMAGE" becomes "image", and the names tried are image_1, image_2 and so on.
    for (char& ch : lower) ch = (char)tolower((unsigned char)ch);
    nString name;
    // The loop stops at the first free number, since a found name is no longer empty. Numbers
    // freed by deleting are thus used again.
    for (int n = 1; n <= 256 && name.IsEmpty(); ++n) {
        nString candidate = nString::CreateFormatted("%s_%d", lower.c_str(), n);
        if (!set->FindComp(candidate.Get())) name = candidate;
    }
    // Every number taken: a second component of an existing name would shadow the first.
    if (name.IsEmpty()) {
        VQ_Popup(1, "ScreenManager::CreateComponentAtPosition: all 256 names '%s_N' are in use.", lower.c_str());
        return nullptr;
    }
    // A non-finite number would be printed into the script as text that Lua does not read as a
    // number.
    if (!isfinite(x) || !isfinite(y)) x = y = 0;
    nString text = nString::CreateFormatted("CreateComp (\"%s\", \"%s\");SetProperty (\"position\", %g, %g); ",
                                            type_name, name.Get(), (double)x, (double)y);
    LuaManager::ExecLuaString(set->lua_state, text.Get());
    // The script gives back no component, so success is judged by whether the name can now be
    // found in the set.
    UIComp* c = set->FindComp(name.Get());
    if (!c) {
        VQ_Popup(1, "Creating component '%s' failed.", name.Get());
        return nullptr;
    }
    // Position first, then entering: the component is already in its own units and in its final
    // place when it enters.
    c->ToRelativePosition(x, y, &c->position[0], &c->position[1]);
    c->OnScreenEnterLeave(UI_SCREEN_ENTER);
    // The new component becomes the selection at once, so the next key acts on it.
    m.editor_hover_comp = c;
    m.cursors[0].focus = c;
    return c;
}

UIComp* ScreenManager::CreateComponentOnTopScreen(const char* type_name, float x, float y) {
    return CreateComponentAtPosition(PeekScreen(0), type_name, x, y);
}

UIComp* ScreenManager::GetCompAtPosition(Screen* screen, float x, float y) {
    UISet* set = screen ? screen->ui_set : nullptr;
    // The list runs from back to front, so the search starts at the end and returns the frontmost
    // component that is hit. A missing screen or set starts at -1 and gives null.
    for (int i = set ? set->components.Count() - 1 : -1; i >= 0; --i) {
        if (set->components[i]->HitTest(x, y)) return set->components[i];
    }
    return nullptr;
}

const char* ScreenManager::AskHost(const char* name, const char* parameter) {
    static bool edit_value_reported, file_dialog_reported;
    // The text belongs to the host, and a later call may reuse its buffer. Callers read or copy it
    // before they ask again.
    const char* answer = Extension(name, parameter);
    if (answer) return answer;
    // The part after "EditValue" differs from dialog to dialog, so only the first nine characters
    // are compared. Each of the two groups is reported once per run, which keeps repeated
    // cancelling from filling the log.
    bool* reported = strncmp(name, "EditValue", 9) == 0 ? &edit_value_reported : &file_dialog_reported;
    if (!*reported) {
        *reported = true;
        VQ_Log(1, "UI editor: no answer to '%s' (this platform has no such dialog yet, or it was cancelled).", name);
    }
    return nullptr;
}

void ScreenManager::OpenComponentPicker(const char* mode, UIComp* target, const char* value, float x, float y) {
    ScreenManagerData& m = Data();
    // One tool screen at a time: as long as any is open, further requests are dropped without a
    // message.
    if (!m.editor_screens.IsEmpty()) return;
    ScreenComponentPicker* picker = ScreenComponentPicker::Get();
    if (!picker) {
        ReportToolScreenMissing("ComponentPicker");
        return;
    }
    // Preloading runs OnLoad, which forgets the target: first.
    if (!picker->preloaded) Screen::Preload(picker);
    picker->mode.Set(mode ? mode : "");
    picker->target = target;
    // The entry to preselect is read from the target itself, its template or its parent depending
    // on the mode. Other modes start without one.
    picker->current = nullptr;
    if (target && strcmp(picker->mode.Get(), "inherit") == 0) picker->current = target->template_comp;
    if (target && strcmp(picker->mode.Get(), "parent") == 0) picker->current = target->parent;
    (void)value;
    float px = x, py = y;
    // With a target, x and y are not used for the place of the list: a target at (100.7, 40.2)
    // puts it at (120, 90). The fraction is cut off first, so the list stands on whole pixels.
    if (target) {
        target->GetAbsolutePosition(&px, &py);
        px = (float)(int)px + 20;
        py = (float)(int)py + 50;
    } else {
        px += 20;
        py += 50;
    }
    picker->list.position[0] = px;
    picker->list.position[1] = py;
    // The picker is one object that is used for every opening. Items, selection and drag state of
    // the last time would show up again if they were not cleared here.
    picker->list.items.clear();
    picker->list.selected = -1;
    picker->list.state = 0;
    picker->list.dragging = false;
    bool add = strcmp(picker->mode.Get(), "add") == 0;
    // Holding CONTROL while the picker opens turns the visible-only filter off. It does not apply
    // to adding, where there are no existing components to filter.
    picker->visible_only = !add && !KeyHeld(KEY_CONTROL);
    if (add) {
        // The new component goes to the point that was asked for, not to the shifted place of the
        // list.
        picker->add_position[0] = x;
        picker->add_position[1] = y;
    }
    // The picker is entered but not pushed, so PeekScreen(0) still gives the edited screen. Its
    // place in editor_screens is what gets it updated and drawn by DrawEditorOverlays.
    EnterScreen(picker);
    m.editor_screens.Add(picker);
}

void ScreenManager::OpenComponentProperties(float x, float y) {
    ScreenManagerData& m = Data();
    if (!m.editor_screens.IsEmpty() || !m.editor_hover_comp) return;
    ScreenComponentProperties* panel = ScreenComponentProperties::Get();
    if (!panel) {
        ReportToolScreenMissing("ComponentProperties");
        return;
    }
    if (!panel->preloaded) Screen::Preload(panel);
    panel->target = m.editor_hover_comp;
    panel->font = VQ_Graphics_GetFont("core/console.mft");
    m.editor_highlight_comp = panel->target;
    panel->position[0] = x;
    panel->position[1] = y;
    // Layout has to run before the limits below, which need the panel's width and height.
    panel->Layout();
    const float bottom = m.ui_offset[1] + (float)m.ui_height, right = m.ui_offset[0] + (float)m.ui_width;
    // Bottom and right come first so that top and left have the last word. In a UI 600 high, a
    // panel of 700 is first moved to -100 and then back to 0, so it sticks out at the bottom.
    if (panel->position[1] + (float)panel->height > bottom) panel->position[1] = bottom - (float)panel->height;
    if (panel->position[0] + (float)panel->width > right) panel->position[0] = right - (float)panel->width;
    // Never above or left of the UI area: the title row is where the panel is dragged and closed.
    if (panel->position[1] < m.ui_offset[1]) panel->position[1] = m.ui_offset[1];
    if (panel->position[0] < m.ui_offset[0]) panel->position[0] = m.ui_offset[0];
    EnterScreen(panel);
    m.editor_screens.Add(panel);
}

// ---- Frame geometry and mouse editing -----------------------------------------------------------

void ScreenManager::ComputeEditFrame(UIComp* c, float corners[4][2], float directions[4][2]) {
    float left, top, px, py;
    c->GetTopLeft(&left, &top);
    c->GetAbsolutePosition(&px, &py);
    // The size is cut to whole pixels, so a width of 99.8 gives a frame 99 wide.
    float w = (float)(int)c->width, h = (float)(int)c->height;
    float theta = c->GetAbsoluteAngleZ();
    float cs = cosf(theta), sn = sinf(theta);
    // The corners run top left, top right, bottom right, bottom left. Edge i goes from corner i to
    // the next one, so 0 is the top, 1 the right, 2 the bottom and 3 the left. The drag code
    // relies on this: odd edges change the width, even ones the height.
    const float local[4][2] = {{left, top}, {left + w, top}, {left + w, top + h}, {left, top + h}};
    for (int i = 0; i < 4; ++i) {
        // Each corner is turned around the position point. With an angle of 90 degrees the offset
        // (10, 0) becomes (0, 10), which points down on the screen.
        float dx = local[i][0] - px, dy = local[i][1] - py;
        corners[i][0] = px + dx * cs - dy * sn;
        corners[i][1] = py + dx * sn + dy * cs;
    }
    for (int i = 0; i < 4; ++i) {
        float ex = corners[(i + 1) % 4][0] - corners[i][0], ey = corners[(i + 1) % 4][1] - corners[i][1];
        float length = sqrtf(ex * ex + ey * ey);
        // Unit vectors along the edges. An edge without length gets (0, 0), as dividing by its
        // length would give NaN.
        directions[i][0] = length > 0 ? ex / length : 0;
        directions[i][1] = length > 0 ? ey / length : 0;
    }
}

int ScreenManager::HitEditFrameEdge(const float corners[4][2], float x, float y) {
    for (int i = 0; i < 4; ++i) {
        // The distance counts on both sides of the edge, so it can be grabbed from slightly
        // outside. On a component so small that several edges are in reach, the lowest index wins,
        // starting with the top.
        if (SegmentDistance(corners[i], corners[(i + 1) % 4], x, y) <= kEdgeReach) return i;
    }
    return -1;
}

int ScreenManager::BeginEditorDrag(UICursor* cursor) {
    ScreenManagerData& m = Data();
    UIComp* c = m.editor_hover_comp;
    bool alt = KeyHeld(KEY_ALT), shift = KeyHeld(KEY_SHIFT), control = KeyHeld(KEY_CONTROL);
    int mode = DRAG_NONE;
    // A handle counts only on the component that is already selected, and only when no other drag
    // is under way.
    if (c && cursor->lock_kind == DRAG_NONE) {
        float corners[4][2], directions[4][2];
        ComputeEditFrame(c, corners, directions);
        const float x = cursor->position[0], y = cursor->position[1];
        if (CornerUnder(corners, x, y) >= 0) {
            // A corner scales on its own, turns around Z with ALT, and turns around X and Y with
            // ALT and SHIFT.
            mode = !alt ? DRAG_SCALE : shift ? DRAG_ROTATE_XY : DRAG_ROTATE_Z;
        } else {
            int edge = HitEditFrameEdge(corners, x, y);
            if ((edge == 1 || edge == 3) && c->IsWidthEditable()) mode = DRAG_WIDTH;
            if ((edge == 0 || edge == 2) && c->IsHeightEditable()) mode = DRAG_HEIGHT;
        }
    }
    // ALT keeps the current selection even if another component lies under the pointer. That makes
    // it possible to move one that is covered by others.
    UIComp* target = alt ? c : FindCompUnderCursor(cursor);
    // CONTROL asks for a move only where no handle was hit, so a grabbed corner or edge keeps its
    // own mode.
    if (control && mode == DRAG_NONE) mode = DRAG_MOVE;
    if (mode == DRAG_MOVE && target) c = m.editor_hover_comp = target;
    if (mode == DRAG_NONE || !c) return DRAG_NONE;
    ScreenManagerData::EditorDragStart& start = m.editor_drag_start;
    // The state at the press is kept for two uses: StepEditorDrag computes most modes from it
    // rather than from the last step, so rounding does not add up, and ESCAPE puts it back.
    memcpy(start.position, c->position, sizeof start.position);
    memcpy(start.angle, c->angle, sizeof start.angle);
    start.scale = c->scale;
    start.size[0] = c->unscaled_width, start.size[1] = c->unscaled_height;
    float px, py;
    c->GetAbsolutePosition(&px, &py);
    // Remembers where within the component the pointer took hold. Pressing at 110 with the
    // position point at 100 gives 10; once the pointer is at 150 the point belongs at 140, so the
    // component does not jump to the pointer.
    start.grab[0] = cursor->position[0] - px, start.grab[1] = cursor->position[1] - py;
    cursor->lock_kind = mode;
    LockCursor(cursor, c);
    return mode;
}

void ScreenManager::StepEditorDrag(UICursor* cursor) {
    ScreenManagerData& m = Data();
    UIComp* c = cursor->locked;
    const ScreenManagerData::EditorDragStart& start = m.editor_drag_start;
    if (!c || cursor->lock_kind == DRAG_NONE) return;
    if (KeyHeld(KEY_ESCAPE)) {
        memcpy(c->position, start.position, sizeof start.position);
        memcpy(c->angle, start.angle, sizeof start.angle);
        c->scale = start.scale;
        // A side that cannot be edited is passed its present size, so only the editable sides go
        // back to the start.
        c->SetSize(c->IsWidthEditable() ? start.size[0] : c->unscaled_width,
                   c->IsHeightEditable() ? start.size[1] : c->unscaled_height);
        cursor->lock_kind = DRAG_NONE;
        LockCursor(cursor, nullptr);
        return;
    }
    const float x = cursor->position[0], y = cursor->position[1];
    const float mx = x - cursor->press_point[0], my = y - cursor->press_point[1];
    float px, py;
    c->GetAbsolutePosition(&px, &py);
    switch (cursor->lock_kind) {
        case DRAG_MOVE: {
            // Where the pointer puts the position point, in pixels, then in the position's units.
            float old_x, old_y;
            c->GetAbsolutePosition(&old_x, &old_y);
            float want_x = x - start.grab[0], want_y = y - start.grab[1];
            float sx, sy;
            bool shift = KeyHeld(KEY_SHIFT);
            PositionStep(c, &sx, &sy);
            // PositionStep has multiplied by ten because SHIFT is held. Without taking that out,
            // the component would run ahead of the pointer ten times too fast.
            if (shift) sx /= 10, sy /= 10;
            // Only what is still missing is added: 20 pixels under a parent 200 wide change the
            // position by 0.1. Measured anew at each step, the error of one step is made up for in
            // the next.
            c->position[0] += (want_x - old_x) * sx;
            c->position[1] += (want_y - old_y) * sy;
            break;
        }
        case DRAG_ROTATE_Z: {
            // Both angles are taken around the position point, one for the press and one for now.
            // Their difference is applied to the angle at the start of the drag, not to the
            // current one.
            float a0 = atan2f(cursor->press_point[1] - py, cursor->press_point[0] - px);
            float a1 = atan2f(y - py, x - px);
            c->angle[2] = start.angle[2] + (a0 - a1);
            break;
        }
        case DRAG_WIDTH:
        case DRAG_HEIGHT: {
            float dx = mx, dy = my;
            // A centred component grows to both sides, so 10 pixels of pointer travel must add 20
            // to the width for the right edge to keep up. With right or bottom alignment the
            // opposite edge is the moving one, which turns the sign around.
            if (c->align & UI_ALIGN_HCENTER) dx *= 2;
            if (c->align & UI_ALIGN_VCENTER) dy *= 2;
            if (c->align & UI_ALIGN_RIGHT) dx = -dx;
            if (c->align & UI_ALIGN_BOTTOM) dy = -dy;
            float k = c->GetScaleFactor();
            // SetSize takes unscaled sizes, so the travel is divided by the scale: 30 pixels at
            // scale 2 add 15. A factor of 0 or a non-finite one counts as 1 to keep the division
            // valid.
            if (k == 0 || !isfinite(k)) k = 1;
            if (cursor->lock_kind == DRAG_WIDTH)
                c->SetSize(start.size[0] + dx / k, c->unscaled_height);
            else
                c->SetSize(c->unscaled_width, start.size[1] + dy / k);
            break;
        }
        case DRAG_ROTATE_XY: {
            float w = (float)(m.ui_width > 0 ? m.ui_width : 1), h = (float)(m.ui_height > 0 ? m.ui_height : 1);
            // Dragging over the full UI height gives 4 pi, two whole turns. In a UI 800 high, 200
            // pixels are half a turn. Vertical travel turns angle[0] and horizontal travel
            // angle[1].
            c->angle[0] = start.angle[0] + my * 4 * kPi / h;
            c->angle[1] = start.angle[1] + mx * 4 * kPi / w;
            break;
        }
        case DRAG_SCALE: {
            float now = Distance(x, y, px, py);
            float then = Distance(cursor->press_point[0], cursor->press_point[1], px, py);
            // The scale follows the ratio of the distances to the position point: pressed at 50
            // and now at 75 means 1.5 times the starting scale. Within 5 pixels the ratio would
            // jump wildly or divide by zero, so the scale is left alone there.
            if (now > 5 && then > 5) c->scale = start.scale * (now / then);
            break;
        }
        default:
            break;
    }
}

// ---- Per-update tools ---------------------------------------------------------------------------

void ScreenManager::UpdateEditorTools() {
    ScreenManagerData& m = Data();
    const UICursor& pointer = m.cursors[0];
    if (m.edit_mode) {
        if (KeyHeld(KEY_SHIFT) && KeyHeld(KEY_MOUSE_BUTTON_0)) {
            // The start point is taken just once, when measuring begins. After that SHIFT can be
            // let go; only releasing the button ends the measurement.
            if (!m.measure_active) {
                m.measure_start[0] = pointer.position[0];
                m.measure_start[1] = pointer.position[1];
            }
            m.measure_active = true;
        } else if (!KeyHeld(KEY_MOUSE_BUTTON_0)) {
            m.measure_active = false;
        }
    }
    // The resize tool has its own switch and runs outside edit mode too, hence its place before
    // the return below.
    if (m.window_resize_enabled) WindowResizeTool();
    if (!m.edit_mode || !m.editor_hover_comp) return;
    float corners[4][2], directions[4][2];
    ComputeEditFrame(m.editor_hover_comp, corners, directions);
    // Corners are ruled out first, in the same order as in BeginEditorDrag, so the cursor shape
    // announces what a press would do.
    if (CornerUnder(corners, pointer.position[0], pointer.position[1]) < 0) {
        int edge = HitEditFrameEdge(corners, pointer.position[0], pointer.position[1]);
        if ((edge == 1 || edge == 3) && m.editor_hover_comp->IsWidthEditable()) m.cursor_shape.Set("SIZE_HORIZONTAL");
        if ((edge == 0 || edge == 2) && m.editor_hover_comp->IsHeightEditable()) m.cursor_shape.Set("SIZE_VERTICAL");
    }
    // During a size drag the pointer can drift off the edge. The running drag therefore has the
    // last say over the shape.
    if (pointer.locked && pointer.lock_kind == DRAG_HEIGHT) m.cursor_shape.Set("SIZE_VERTICAL");
    if (pointer.locked && pointer.lock_kind == DRAG_WIDTH) m.cursor_shape.Set("SIZE_HORIZONTAL");
}

void ScreenManager::WindowResizeTool() {
    ScreenManagerData& m = Data();
    const UICursor& pointer = m.cursors[0];
    const float x = pointer.position[0], y = pointer.position[1], band = 20;
    const float left = m.ui_offset[0], top = m.ui_offset[1];
    const float right = left + (float)m.ui_width, bottom = top + (float)m.ui_height;
    // One bit per side: 1 left, 2 right, 4 top, 8 bottom. The bands lie 20 pixels wide outside the
    // UI area, and where two of them meet both bits are set, so a corner changes both sizes.
    int edges = 0;
    bool inside_y = y >= top - band && y <= bottom + band, inside_x = x >= left - band && x <= right + band;
    if (inside_y && x >= left - band && x < left) edges |= 1;
    if (inside_y && x > right && x <= right + band) edges |= 2;
    if (inside_x && y >= top - band && y < top) edges |= 4;
    if (inside_x && y > bottom && y <= bottom + band) edges |= 8;
    bool pressed = KeyHeld(KEY_MOUSE_BUTTON_0);
    // The sides are fixed when the resize starts and stay until the button is released. The UI
    // edge moves during the drag, so testing the bands again would lose the grip.
    if (pressed && !m.window_resize_edges && edges) {
        m.window_resize_edges = edges;
        m.window_resize_press[0] = x, m.window_resize_press[1] = y;
        m.window_resize_start[0] = m.ui_width, m.window_resize_start[1] = m.ui_height;
    }
    if (!pressed) m.window_resize_edges = 0;
    int shape = m.window_resize_edges ? m.window_resize_edges : edges;
    // 5 is left and top, 10 right and bottom; 6 is right and top, 9 left and bottom. The pairs
    // have to be tested before the single sides, since 5 & 3 is not zero either.
    if (shape == 5 || shape == 10)
        m.cursor_shape.Set("SIZE_DIAGONAL_DOWN");
    else if (shape == 6 || shape == 9)
        m.cursor_shape.Set("SIZE_DIAGONAL_UP");
    else if (shape & 3)
        m.cursor_shape.Set("SIZE_HORIZONTAL");
    else if (shape & 12)
        m.cursor_shape.Set("SIZE_VERTICAL");
    if (!m.window_resize_edges) return;
    // A centred UI grows by half on each side, so 15 pixels of travel must change the size by 30
    // for the edge to stay under the pointer.
    float k = m.centre_ui ? 2.0f : 1.0f;
    float dx = (x - m.window_resize_press[0]) * k, dy = (y - m.window_resize_press[1]) * k;
    int w = m.window_resize_start[0], h = m.window_resize_start[1];
    // The size is worked out from the start of the drag, not from the last update. Pulling the
    // left or top side outwards gives a negative travel, so subtracting it makes the UI larger.
    if (m.window_resize_edges & 1) w -= (int)dx;
    if (m.window_resize_edges & 2) w += (int)dx;
    if (m.window_resize_edges & 4) h -= (int)dy;
    if (m.window_resize_edges & 8) h += (int)dy;
    if (w < 1) w = 1;
    if (h < 1) h = 1;
    // SetResolution is called only when the size really changes, not on every update while the
    // button is held.
    if (w != m.ui_width || h != m.ui_height) SetResolution(w, h);
}

// ---- Overlays -----------------------------------------------------------------------------------

void ScreenManager::DrawEditorOverlays(float dt) {
    ScreenManagerData& m = Data();
    float zero = 0;
    VQ_Graphics_SetDepth(&zero);
    VQ_Graphics_SetBlend(1);
    const float ox = m.ui_offset[0], oy = m.ui_offset[1], w = (float)m.ui_width, h = (float)m.ui_height;
    Screen* top = PeekScreen(0);
    // While a component is isolated the frames of the others are left out.
    if (!m.editor_selected_comp && top && top->ui_set) {
        for (int i = 0; i < top->ui_set->components.Count(); ++i) DrawDecorations(top->ui_set->components[i]);
    }
    SetColour(1, 1, 1, 0.5f);
    Line(ox + w / 2, oy, ox + w / 2, oy + h);
    Line(ox, oy + h / 2, ox + w, oy + h / 2);
    // Isolation dims the whole display, not just the UI area, and draws the one component again on
    // top. The return at its end means that tool screens, the measuring line and the help panel
    // are not drawn in this state.
    if (UIComp* isolated = m.editor_selected_comp) {
        int dw = 0, dh = 0;
        GetDisplaySize(&dw, &dh);
        float fw = (float)dw, fh = (float)dh;
        SetColour(0, 0, 0, 0.75f);
        VQ_Graphics_DrawRect(&zero, &zero, &fw, &fh);
        // The alpha is lowered for this one draw and must be put back. Otherwise it would halve
        // again with each frame, and a save would store the changed value.
        float saved = isolated->alpha;
        isolated->alpha = saved * 0.5f;
        isolated->Draw();
        isolated->alpha = saved;
        float corners[4][2], directions[4][2];
        ComputeEditFrame(isolated, corners, directions);
        SetColour(0.4f, 0.6f, 0.4f, 1);
        DrawFrame(corners);
        SetColour(1, 1, 1, 1);
        nString label = nString::CreateFormatted("Component '%s' Edit Isolated", isolated->name.Get());
        DrawLabel(ox + w / 2, oy - 20, label.Get(), 10);
        return;
    }
    // The highlighted component is remembered across frames and may have been removed since. It is
    // read only after it has been found in the top screen's set.
    if (m.editor_highlight_comp && top && top->ui_set && IndexIn(top->ui_set, m.editor_highlight_comp) >= 0) {
        float corners[4][2], directions[4][2];
        ComputeEditFrame(m.editor_highlight_comp, corners, directions);
        SetColour(1, 0.7f, 0.1f, 1);
        DrawFrame(corners);
    }
    for (int i = 0; i < m.editor_screens.Count(); ++i) {
        Screen* tool = m.editor_screens[i];
        // Tool screens are not on the stack, so they get their update here, in the drawing pass.
        // The update may close the tool and change the list, so the index has to be checked again
        // afterwards.
        tool->OnUpdate(dt);
        // A tool that closed in its update is drawn no more.
        if (i < m.editor_screens.Count() && m.editor_screens[i] == tool) tool->OnDraw(dt);
    }
    if (m.measure_active) {
        const UICursor& pointer = m.cursors[0];
        // From (100, 100) to (130, 140) the label reads W:30 H:40 Length:50. Width and height keep
        // their sign, so measuring to the left or upwards shows negative numbers.
        float dx = pointer.position[0] - m.measure_start[0], dy = pointer.position[1] - m.measure_start[1];
        nString text =
            nString::CreateFormatted("X:%d Y:%d W:%d H:%d Length:%d", (int)pointer.position[0],
                                     (int)pointer.position[1], (int)dx, (int)dy, (int)sqrtf(dx * dx + dy * dy));
        SetColour(1, 1, 1, 1);
        DrawLabel(10, 10, text.Get(), 0);
        SetColour(1, 1, 1, 1);
        Line(m.measure_start[0], m.measure_start[1], pointer.position[0], pointer.position[1]);
    }
    if (KeyHeld(KEY_F1)) DrawHelpPanel();
    // Leaves full white behind, so the last overlay's colour does not tint what is drawn next.
    SetColour(1, 1, 1, 1);
}
