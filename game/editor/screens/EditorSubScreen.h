#pragma once
// What the editor's sub-screens share: the answer to the screen below, closing with a fade, the
// drawing state they leave behind, the double-click test of their list boxes and the small text
// rules of their requests. Main thread only.
#include <string>

class Screen;
class UIComp;
class UICompListbox;
class UICompEditbox;

namespace EditorSubScreen {

// Alpha 1, white, blend NORMAL: what every sub-screen leaves after drawing its components.
void ResetDrawState();
// One screen message from `from` to the screen directly below the top of the stack.
void AnswerBelow(Screen* from, const char* key, const char* value);
// Takes the screen off with the leaving flag (it fades out; the manager leaves it then).
void Close(Screen* screen);
// "1", "true" or "TRUE".
bool IsYes(const char* value);
// The text without any ".wav", ".mp3" or ".ogg".
std::string StripSoundExtensions(const char* text);
// Typed getters: null when the component is missing or of another kind.
UICompListbox* Listbox(Screen* screen, const char* name);
UICompEditbox* Editbox(Screen* screen, const char* name);
// True when the first active cursor is over a component of this screen (a press there is the UI's;
// the screens below take no input while a sub-screen is on top).
bool CursorOverOwnComponent(Screen* screen);
// The leading decimal digits of a text (an optional sign first), saturating at the int range;
// no digits: 0.
int LeadingInt(const char* text);

// A second press on the same line of a list box, within 8 pixels and 0.5 s of the first.
struct DoubleClick {
    float timer = 5.0f;
    float last[2] = {0, 0};
    int line = -1;
    void Advance(float dt);
    // The press at (x, y): true when it completes a double click on the list box. Remembers the
    // press in every case.
    bool Press(Screen* screen, UICompListbox* list, float x, float y);
};

}  // namespace EditorSubScreen

// Makes the sub-screens' static instances (RegisterEditorScreens, after the stage editor's).
void RegisterEditorSubScreens();
