#pragma once
// Storage of the program settings that the base services read: developer mode, the three
// feature texts, log verbosity and the console and logging switches, the program id.
// The configuration reader fills them; everything below reads them.

// Developer-mode switch (VQ_IsDeveloperModeEnabled reads it).
void VQI_SetDeveloperMode(bool enabled);
bool VQ_IsDeveloperModeEnabled();

// The stored feature texts (comma-separated upper-case tokens; null while unset). Setting copies.
enum vq_feature_text_t { VQ_FEATURES_PROGRAM = 0, VQ_FEATURES_VARIANT = 1, VQ_FEATURES_COMMAND_LINE = 2 };
void VQI_SetFeatureText(int which, const char* text);
const char* VQI_GetFeatureText(int which);
// Whole-token test over program, variant, then command-line text: a token counts when it starts
// the text or follows a blank, comma or semicolon, and is followed by the end, a blank, comma or
// semicolon. Case-sensitive. Null or empty token gives 0.
int VQI_HasFeature(const char* token);
// The same whole-token test over any text (the product feature lists of the game use it).
bool VQI_TextHasToken(const char* text, const char* token);
bool VQ_HasFeature(const char* token);
// Cached NO_POPUPS test (recomputed whenever a feature text changes).
bool VQI_PopupsSuppressed();

// Log verbosity 0..3 (2 until the configuration sets another), console and logging switches.
void VQI_SetVerbosity(int level);
int VQI_GetVerbosity();
void VQI_SetConsoleEnabled(bool enabled);
bool VQI_GetConsoleEnabled();
void VQI_SetLoggingEnabled(bool enabled);
bool VQI_GetLoggingEnabled();

// The program id used for log file names (copied; null clears).
void VQI_SetProgramId(const char* id);
const char* VQI_GetProgramId();
