/*
 * Parses a probe file into a list of commands, each tied to a frame number, and runs them as the
 * frames come. Probe_LoadScript replaces the list only when the whole file parses; Probe_RunFrame
 * then takes out the commands of its frame and looks up each verb at that moment, so verbs may be
 * registered after loading. Event handling is separate: one replaceable handler answers for the
 * program.
 */
#include "ios/ProbeScript.h"

#include "core/Log.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

struct Command {
    unsigned frame;
    std::string verb;
    std::string args;
};

std::vector<Command> g_commands;
std::string g_error;

bool ParseLine(const std::string& line, Command* command) {
    const char* p = line.c_str();
    char* end = nullptr;
    unsigned long frame = strtoul(p, &end, 10);
    // Frame 0 is refused because it would never run, and a blank must follow the number: "5play x"
    // is malformed.
    if (end == p || frame == 0 || frame > 100000000ul || (*end != ' ' && *end != '\t')) return false;
    p = end;
    while (*p == ' ' || *p == '\t') p++;
    const char* verb = p;
    while (*p && *p != ' ' && *p != '\t') p++;
    if (p == verb) return false;
    command->frame = (unsigned)frame;
    command->verb.assign(verb, p - verb);
    while (*p == ' ' || *p == '\t') p++;
    command->args = p;
    // Removes the carriage return of files with CRLF line ends, which would otherwise become part
    // of a path or name.
    while (!command->args.empty() && (command->args.back() == '\r' || command->args.back() == ' '))
        command->args.pop_back();
    return true;
}

}  // namespace

bool Probe_LoadScript(const char* path, const char** error) {
    // Cleared first, so a failed load leaves no commands from an earlier script.
    g_commands.clear();
    FILE* file = fopen(path, "r");
    if (!file) {
        // Kept in a global because *error points into it; the text holds until the next failed
        // load.
        g_error = std::string("cannot read probe file '") + path + "'";
        if (error) *error = g_error.c_str();
        return false;
    }
    std::vector<Command> commands;
    std::string line;
    int number = 0;
    bool ok = true;
    for (int c = fgetc(file);; c = fgetc(file)) {
        // End of file also ends a line, so a last line without a newline is still parsed.
        if (c != '\n' && c != EOF) {
            line += (char)c;
            continue;
        }
        number++;
        size_t first = line.find_first_not_of(" \t\r");
        if (first != std::string::npos && line[first] != '#') {
            Command command;
            if (!ParseLine(line.substr(first), &command)) {
                g_error = "probe file '" + std::string(path) + "' line " + std::to_string(number) +
                          ": expected FRAME VERB ARGS";
                ok = false;
                break;
            }
            commands.push_back(command);
        }
        line.clear();
        if (c == EOF) break;
    }
    fclose(file);
    if (!ok) {
        if (error) *error = g_error.c_str();
        return false;
    }
    g_commands = commands;
    return true;
}

void Probe_RunFrame(unsigned frame) {
    for (size_t i = 0; i < g_commands.size();) {
        // Only an exact match runs: a command whose frame has already passed stays pending.
        if (g_commands[i].frame != frame) {
            i++;
            continue;
        }
        // Copied because the entry is erased before the verb runs; the next command then sits at
        // index i, which therefore does not advance.
        Command command = g_commands[i];
        g_commands.erase(g_commands.begin() + (long)i);
        probe_verb_fn run = VQI_FindProbeVerb(command.verb.c_str());
        if (run)
            run(command.args.c_str());
        else
            VQ_Log(2, "Probe program: unknown command '%s'.", command.verb.c_str());
    }
}

int Probe_PendingCommands() { return (int)g_commands.size(); }

static probe_event_fn g_event_handler;

void Probe_SetEventHandler(probe_event_fn handler) { g_event_handler = handler; }

int Probe_HandleEvent(const vq_event_t* event) { return g_event_handler ? g_event_handler(event) : 0; }
