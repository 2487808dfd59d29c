// Text entry for the engine's edit boxes. "BeginKeyboardInput" starts the window system's text
// input, "EndKeyboardInput" (or Return) stops it; meanwhile typed text, Backspace and Return
// become the engine's character and key events, as the phone's hidden text field does.
#pragma once

class KeyboardTextEntryViewController {
public:
    KeyboardTextEntryViewController();
    ~KeyboardTextEntryViewController();

    void showKeyboard();
    // Stops text input and releases the shared controller. The window system answers the end of
    // entry with textFieldDidEndEditing, which calls back in here: that inner call does nothing,
    // and the controller lives until the outer call is done.
    void dismissKeyboard();

    // A change the keyboard asks for, always refused: a one-character range is a Backspace
    // (character 8, key 8 down and up); otherwise each byte 32..127 of the text is a character.
    bool textFieldShouldChangeCharacters(int range_length, const char* replacement);
    // Return: character 10, key 13 down and up, then the keyboard goes away.
    bool textFieldShouldReturn();
    void textFieldDidEndEditing();

    // The field's text never changes, so a Backspace always has something to delete.
    const char* text() const { return "HACK"; }
    static int live_count;  // controllers alive (tests)

private:
    void becomeFirstResponder();
    void resignFirstResponder();

    bool dismissing_ = false;
};

// The extension calls' side: creates the shared controller when there is none and shows it.
void VQI_ShowKeyboard();
// Dismisses the shared controller; nothing when there is none.
void VQI_DismissKeyboard();
bool VQI_IsKeyboardShown();
// The shared controller, null while none is shown.
KeyboardTextEntryViewController* VQI_GetKeyboardController();
