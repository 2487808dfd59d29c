/*
 * Finds a palette panel's components by names built from the panel's own, such as "<panel>_0" or
 * "<panel>_PageNumber", and draws inside one button's space. Lookups go through the stage editor
 * and give null when there is no editor or no such component. The rectangles, lines and labels of
 * a button expect an open ButtonFrame, which puts the origin at the button's centre. Colour and
 * text settings outlast the call that makes them, so drawing that changes them ends with
 * ResetTextState.
 */
#include "editor/palettes/EditorPaletteGraphics.h"
#include "editor/palettes/EditorPaletteSupport.h"

#include <ctype.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "actors/ActorRenderer.h"
#include "actors/ActorType.h"
#include "core/InputState.h"
#include "core/MathUtil.h"
#include "editor/ScreenStageEditor.h"
#include "graphics/GraphicsService.h"
#include "graphics/Text.h"
#include "renderer_vulkan/RendererRecords.h"
#include "ui/ScreenManager.h"
#include "ui/UISet.h"
#include "ui/components/UIComp.h"

namespace PaletteSupport {

namespace {

// Bounds both the count and the hit test, so a page size above it, such as the template's starting
// 128, still looks at no more than 64 buttons.
const int kMaximumButtons = 64;

std::string ButtonName(const char* panel, int index) {
    char name[600];
    snprintf(name, sizeof name, "%s_%d", panel ? panel : "", index);
    return name;
}

void Translation(float x, float y, float z, float out[16]) {
    IdentityMatrix4x4(out);
    out[3] = x;
    out[7] = y;
    out[11] = z;
}

}  // namespace

void Pointer(float out[2]) {
    out[0] = VQ_GetKeyStateFloat(VQ_KEY_POINTER_X);
    out[1] = VQ_GetKeyStateFloat(VQ_KEY_POINTER_Y);
}

UIComp* FindComp(const char* name) {
    ScreenStageEditor* editor = ScreenStageEditor::Get();
    return editor && name ? editor->GetComp(name) : nullptr;
}

const char* CompName(UIComp* component) { return component ? component->name.Get() : nullptr; }

float SliderValue(UIComp* component) { return ScreenManager::GetSliderValue(component); }

float RoundHalfAway(float value) {
    // Written as !(value > 0) so that not-a-number takes this exit too. With the upper bound
    // below, the result fits the int that OnClick casts it to. 2.4 gives 2 and 2.5 gives 3.
    if (!(value > 0)) return 0;
    if (value > 1e6f) return 1e6f;
    return floorf(value + 0.5f);
}

bool HasOwnButtons(const char* name) { return FindComp(ButtonName(name, 0).c_str()) != nullptr; }

// Stops at the first gap: with _0, _1 and _3 present the count is 2, so a page uses two buttons.
int CountItemButtons(const char* panel) {
    int count = 0;
    while (count < kMaximumButtons && FindComp(ButtonName(panel, count).c_str())) ++count;
    return count;
}

int ButtonUnderPointer(const char* panel, int count, float x, float y) {
    if (!isfinite(x) || !isfinite(y)) return -1;
    // A missing button ends the search, as in CountItemButtons, while a hidden one is skipped and
    // the later ones still get their turn. Where buttons overlap, the lowest index wins.
    for (int i = 0; i < count && i < kMaximumButtons; ++i) {
        UIComp* button = FindComp(ButtonName(panel, i).c_str());
        if (!button) break;
        if (!button->IsVisibleInChain()) continue;
        // The buttons' places as they are now, before the first frame has placed them too; the
        // buttons are plain rectangles, so their box answers as well.
        button->UpdateCachedTransform();
        if (button->HitTest(x, y)) return i;
        float left = 0, top = 0, width = 0, height = 0;
        button->GetTopLeft(&left, &top);
        button->GetRotatedExtent(&width, &height);
        if (x >= left && x < left + width && y >= top && y < top + height) return i;
    }
    return -1;
}

// `panel` must not be null, and `index` is written only on success. "ObjectPalette_12" gives 12,
// while "ObjectPalette_PageNext" fails at the P.
bool ItemButtonIndex(const char* name, const char* panel, int* index) {
    size_t length = strlen(panel);
    if (!name || strncmp(name, panel, length) != 0 || name[length] != '_') return false;
    const char* digits = name + length + 1;
    if (!isdigit((unsigned char)digits[0])) return false;
    long value = 0;
    for (const char* c = digits; *c; ++c) {
        if (!isdigit((unsigned char)*c)) return false;
        // Digits past this bound are checked but no longer added, so value stays at or below
        // 999999 and cannot overflow: "1234567" ends as 123456.
        if (value < 100000) value = value * 10 + (*c - '0');
    }
    *index = (int)value;
    return true;
}

std::string CheckedFilterText(const char* prefix) {
    ScreenStageEditor* editor = ScreenStageEditor::Get();
    std::string filter;
    UISet* set = editor ? editor->ui_set : nullptr;
    const size_t length = strlen(prefix);
    for (int i = 0; set && i < set->GetNumberOfComps(); ++i) {
        UIComp* component = set->GetCompByIndex(i);
        const char* name = CompName(component);
        if (!name || strncmp(name, prefix, length) != 0) continue;
        if (!ScreenManager::GetCheckboxValue(component)) continue;
        if (!filter.empty()) filter += ",";
        filter += name + length;
    }
    return filter;
}

void ShowPage(const char* panel, int page, int page_count) {
    const std::string name = panel ? panel : "";
    if (UIComp* label = FindComp((name + "_PageNumber").c_str()))
        ScreenManager::SetCompText(label, "%d/%d", page + 1, page_count);
    if (UIComp* slider = FindComp((name + "_PageSlider").c_str())) {
        // The divisor is held at 1 or more so that a single page does not divide by zero. Page 2
        // (counted from 0) of 5 shows "3/5" and puts the slider at 2 / 4 = 0.5, which OnClick
        // turns back into page 2.
        int last = page_count - 1 > 1 ? page_count - 1 : 1;
        ScreenManager::SetSliderValue(slider, (float)page / (float)last);
    }
}

// The pointer shift goes on first, so that it moves the whole button space pushed after it. With
// the pointer at (300, 200) and the button's corner at (250, 180) the shift is (50, 20). A pointer
// that is not finite pushes no shift, and pushed_ tells the destructor which case it has to undo.
ButtonFrame::ButtonFrame(UIComp* button, float hover, bool following) {
    if (following) {
        float pointer[2], left = 0, top = 0, shift[16];
        Pointer(pointer);
        button->GetTopLeft(&left, &top);
        if (isfinite(pointer[0]) && isfinite(pointer[1])) {
            Translation(pointer[0] - left, pointer[1] - top, 0, shift);
            PaletteGfx::PushWorldTransform(shift);
            ++pushed_;
        }
    }
    float world[16], centre[16], origin[16];
    button->GetWorldTransform(world);
    Translation(button->unscaled_width * 0.5f, button->unscaled_height * 0.5f, -30.0f * hover, centre);
    MultiplyMatrix4x4(world, centre, origin);
    PaletteGfx::PushWorldTransform(origin);
    ++pushed_;
    const float zero = 0;
    PaletteGfx::SetDepth(&zero);
}

ButtonFrame::~ButtonFrame() {
    while (pushed_-- > 0) PaletteGfx::PopWorldTransform();
    ScreenManager::ResetDrawDepth();
}

void DrawButtonBackground(UIComp* button, bool has_item, bool placed) {
    const float grey = has_item ? 0.2f : 0.1f;
    SetColour(grey, grey, grey, 1);
    if (placed) return;
    float x = -button->unscaled_width * 0.5f, y = -button->unscaled_height * 0.5f;
    PaletteGfx::DrawRect(&x, &y, &button->unscaled_width, &button->unscaled_height);
}

void DrawSelectionFrame(UIComp* button) {
    SetColour(1, 1, 1, 1);
    float x0 = -button->unscaled_width * 0.5f - 1, y0 = -button->unscaled_height * 0.5f - 1;
    float x1 = x0 + button->unscaled_width + 2, y1 = y0 + button->unscaled_height + 2;
    PaletteGfx::DrawLine(&x0, &y0, &x1, &y0);
    PaletteGfx::DrawLine(&x1, &y0, &x1, &y1);
    PaletteGfx::DrawLine(&x1, &y1, &x0, &y1);
    PaletteGfx::DrawLine(&x0, &y1, &x0, &y0);
}

vq_font_t* SmallFont() { return PaletteGfx::GetFont("ui/editor/fonts/small.mft"); }

std::string DisplayName(const char* path, const char* folder_prefix) {
    std::string name = path ? path : "";
    const size_t prefix = folder_prefix ? strlen(folder_prefix) : 0;
    if (prefix && name.compare(0, prefix, folder_prefix) == 0) name.erase(0, prefix);
    const size_t dot = name.rfind('.');
    const size_t slash = name.rfind('/');
    // A dot before the last slash belongs to a folder: "fire.big.xml" becomes "fire.big", but
    // "v1.2/fire" keeps its full text.
    if (dot != std::string::npos && (slash == std::string::npos || slash < dot)) name.erase(dot);
    return name;
}

// strchr also finds the terminating null of `from`, so the test on c keeps a null character inside
// the text from being replaced.
std::string ReplaceChars(std::string text, const char* from, char to) {
    for (char& c : text)
        if (strchr(from, c) && c) c = to;
    return text;
}

void SetColour(float r, float g, float b, float a) {
    PaletteGfx::SetColor(&r, &g, &b);
    PaletteGfx::SetAlpha(&a);
}

void SetTextState(int align, float scale_x, float scale_y, float rotation, float box_width) {
    const int32_t alignment = align;
    PaletteGfx::SetTextAlign(&alignment);
    PaletteGfx::SetTextTransform(&scale_x, &scale_y, &rotation);
    PaletteGfx::SetTextboxWidth(&box_width);
}

void DrawLabel(const char* text, float x, float y) {
    vq_font_t* font = SmallFont();
    if (font && text) PaletteGfx::DrawText(font, &x, &y, text);
}

void DrawButtonLabel(const std::string& text, UIComp* button, float y) {
    vq_font_t* font = SmallFont();
    if (!font || !button || text.empty()) return;
    const float room = 0.92f * button->unscaled_width;
    const float width = PaletteGfx::GetTextWidth(font, text.c_str());
    // Text of width 200 on a 100 wide button gets 92 / 200 = 0.46; width 100 would allow 0.92 and
    // is held at 0.6.
    float scale = width > 0 ? room / width : 0.6f;
    scale = scale > 0.6f ? 0.6f : scale;
    SetTextState(VQ_ALIGN_CENTER, scale, scale, 0, 0);
    DrawLabel(text.c_str(), 0, y);
    ResetTextState();
}

void DrawCentredRect(float width, float height) {
    float x = -width * 0.5f, y = -height * 0.5f;
    PaletteGfx::DrawRect(&x, &y, &width, &height);
}

void DrawFitted(vq_bitmap_t* bitmap, UIComp* button) {
    if (!bitmap || bitmap->pixel_width <= 0) return;
    float scale = button->unscaled_width / (float)bitmap->pixel_width;
    scale = scale < 0 ? 0 : (scale > 1 ? 1 : scale);
    float x = 0, y = 0, angle = 0;
    PaletteGfx::DrawBitmapRS(bitmap, &x, &y, &angle, &scale);
}

// The model preview's render states around an actor type's palette icon.
void DrawTypeIcon(ActorType* type, float size) {
    // Kept in a variable so that the states set before the icon and those put back after it follow
    // the same answer.
    const bool model = type->GetModel() != nullptr;
    if (model) {
        PaletteGfx::SetRenderStateInt(1, 2);
        PaletteGfx::SetRenderStateBool(2, 1);
        PaletteGfx::SetRenderStateBool(4, 1);
        PaletteGfx::ClearDepth(1.0f);
    }
    if (type->renderer) type->renderer->DrawPaletteIcon(type, size);
    if (model) {
        PaletteGfx::SetRenderStateInt(1, 0);
        PaletteGfx::SetRenderStateBool(4, 0);
    }
}

void ResetTextState() {
    SetTextState(0, 1, 1, 0, 0);
    SetColour(1, 1, 1, 1);
    PaletteGfx::SetBlend(1);  // normal blending
}

}  // namespace PaletteSupport
