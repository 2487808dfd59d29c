#pragma once
// The editor's sub-screens (popup, file picker, key/value editor and the rest) by name: a screen
// that is not registered yet is reported once per name and nothing opens.
namespace EditorScreens {

// True when a screen of that name exists; else "Editor screen '%s' is not available." once (a
// program built without the editor's screens).
bool Available(const char* name);
// Sends the message when the screen exists.
void Send(const char* screen, const char* key, const char* value);
// Pushes the screen when it exists; true when pushed.
bool Push(const char* name);
// The editor's popup ("EditorPopup"): title and text; both go to the log too.
void Popup(const char* title, const char* text);
// Forgets which names were reported (tests).
void ResetForTests();

}  // namespace EditorScreens
