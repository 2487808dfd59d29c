// Key names to engine key codes (shared with the input state): used for the console toggle
// key in prog.xml and for key-name parameters of scripts and UI components.
#pragma once

// Exact, case-sensitive names ("TAB", "MOUSE_BUTTON_LEFT", "A", "GAMEPAD_1_BUTTON_A", ...);
// 0 for null or an unknown name.
int VQI_KeyCodeFromName(const char* name);
