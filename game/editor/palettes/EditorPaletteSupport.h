#pragma once
// What every palette does with the editor's components and the drawing state, kept out of the
// template so that it is compiled once: finding the "StageEditor" components of a panel, the
// page label and slider, the button frame and background, and the entries' display names.
#include <string>

class UIComp;
struct vq_font_t;
struct vq_bitmap_t;
class ActorType;

namespace PaletteSupport {

// The first pointer's position in screen pixels.
void Pointer(float out[2]);
// The component of the stage editor's screen, or null (no screen or no such component).
UIComp* FindComp(const char* name);
const char* CompName(UIComp* component);
float SliderValue(UIComp* component);
// Halves away from zero; not a number gives 0, negatives 0.
float RoundHalfAway(float value);
// Whether the editor has the first item button "<name>_0" of a palette's own.
bool HasOwnButtons(const char* name);
// Consecutive item buttons "<panel>_0", "<panel>_1", ... that exist, at most 64.
int CountItemButtons(const char* panel);
// The visible item button (of the first `count`) that the point hits, or -1.
int ButtonUnderPointer(const char* panel, int count, float x, float y);
// "<panel>_<digits>": the number; false for anything else (a non-digit after the underscore).
bool ItemButtonIndex(const char* name, const char* panel, int* index);
// The texts after the prefix of every checked checkbox of the editor whose name begins so, in the
// screen's component order, joined by ",".
std::string CheckedFilterText(const char* prefix);
// The page label "%d/%d" and the slider's value page / max(count - 1, 1).
void ShowPage(const char* panel, int page, int page_count);

// The drawing space of one item button: its centre, lifted by 30 x hover towards the viewer, and
// at the pointer while the created object still follows it. Pops what it pushed and restores the
// UI draw depth when it goes.
class ButtonFrame {
public:
    ButtonFrame(UIComp* button, float hover, bool following);
    ~ButtonFrame();
    ButtonFrame(const ButtonFrame&) = delete;
    ButtonFrame& operator=(const ButtonFrame&) = delete;

private:
    int pushed_ = 0;
};
// Grey 0.2 behind an item, 0.1 behind an empty button (nothing once its object is placed).
void DrawButtonBackground(UIComp* button, bool has_item, bool placed);
// The one-unit white frame around the selected button.
void DrawSelectionFrame(UIComp* button);

// The stage editor's small font (null while it is not loaded).
vq_font_t* SmallFont();
// A path without the folder prefix (when it starts with it) and without its extension (the text
// after the last "." unless a "/" follows that dot).
std::string DisplayName(const char* path, const char* folder_prefix);
// Every character of `from` in the text replaced by `to`.
std::string ReplaceChars(std::string text, const char* from, char to);
// Drawing helpers in the button's space: colour and alpha, text state, a centred filled square.
void SetColour(float r, float g, float b, float a);
void SetTextState(int align, float scale_x, float scale_y, float rotation, float box_width);
void DrawLabel(const char* text, float x, float y);
// A name on one line inside the button, centred at y (the button's centre 0), at the small size or
// smaller, never wider than the button: a label under the button ran over the next row's.
void DrawButtonLabel(const std::string& text, UIComp* button, float y);
void DrawCentredRect(float width, float height);
// A picture at the button's centre, as wide as the button at most, never enlarged.
void DrawFitted(vq_bitmap_t* bitmap, UIComp* button);
// The actor type's palette icon, with the model preview's render states around it.
void DrawTypeIcon(ActorType* type, float size);
// Text state back to scale 1, rotation 0, alignment 0, box 0; alpha 1, white, normal blending.
void ResetTextState();

}  // namespace PaletteSupport
