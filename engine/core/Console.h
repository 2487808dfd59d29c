// The developer console over the program's picture: the log history (filtered by the input line,
// scrolled by keys, wheel or scroll bar), a command line whose entries go to the program as
// console-command events, and registered autocompletions. Its state lives in VQConsole (Log.h);
// it draws through the graphics service (vq->graphics) and is offered events through the hooks
// of Events.h. History texts are copied under the console mutex and drawn after it is released,
// with every '|' doubled, so log text is never read as text markup.
#pragma once

#include "core/Log.h"
#include "core/nString.h"

struct ConsoleAutocompletion {
    nString text;
    nString description;  // may be empty
};

// Registers an entry: nothing for a null text; a text the file system's name check refuses is
// reported ("Invalid autocompletion string registered: '%s' is not allowed."); a text
// FindAutocompletion already finds is skipped.
void VQ_RegisterAutocompletion(const char* text, const char* description);
// Shutdown: frees the entries and the input history.
void VQI_FreeConsoleAutocompletions(void);
// Offers the console the events (VQI_SetConsoleEventHooks); VQConsole::Start calls it.
void VQI_InstallConsoleEventHooks(void);

// 1 when pattern occurs in text, ASCII letters compared without case; each is taken up to 4095
// characters; null counts as empty.
int ContainsTextIgnoreCase(const char* text, const char* pattern);

// The text with every '|' doubled, so text markup shows it as written.
nString VQI_EscapeTextMarkup(const char* text);

// The engine's default font for the overlays, when the program has one; null otherwise.
void VQI_SetDefaultFont(vq_font_t* font);
vq_font_t* VQI_GetDefaultFont(void);
