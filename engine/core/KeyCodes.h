// Key names and engine key codes, both directions over one table: used for the console toggle
// key in prog.xml, key-name parameters of scripts, the UI components' hotkeys and key bindings.
#pragma once

// Exact, case-sensitive names ("TAB", "MOUSE_BUTTON_LEFT", "A", "GAMEPAD_1_BUTTON_A", ...);
// a single lower-case letter reads as its capital. 0 for null or an unknown name.
int VQI_KeyCodeFromName(const char* name);

// The fixed upper-case name of a code ("ESCAPE" for 27, "GAMEPAD_0_BUTTON_A" for 826); "UNKNOWN"
// for a code without a name, never null. Every name given here reads back to its code through
// VQI_KeyCodeFromName.
const char* KeyCodeToName(int code);
