// The analytics event log: a named event with ordered key/value parameters becomes one
// comma-separated line ("NAME,key,value,..."), logged, handed to the platform's "LogEvent"
// extension call and, with the product feature ANALYST_LOCAL_STORE, appended to the active
// profile's playlog "user://logs/playlog-<slot>.csv". Nothing is recorded while disabled (the
// product feature ANALYST enables it at start-up) or under AUTO_TESTING_MODE. Main thread.
#pragma once

#include <string>
#include <vector>

class Analyst {
public:
    struct Parameter {
        std::string key;
        std::string value;
    };

    static void LogEvent(const char* name);
    // "LEVELTIME" with "level" = level and "time" = the time as a decimal integer.
    static void LogEventLevelTime(const char* level, int time);
    static void LogEventWithKeyValue(const char* name, const char* key, const char* value);
    static void SendEvent(const char* name, const std::vector<Parameter>& parameters);
    // The event's line. A field holding ',' or '"' is quoted with '"' doubled, and line breaks
    // become blanks, so a script's text can never forge a column or a row.
    static std::string FormatEventText(const char* name, const std::vector<Parameter>& parameters);
    // Analyst_LogEvent, Analyst_LogEventLevelTime, Analyst_LogEventWithKeyValue and
    // Analyst_LogEventWithKeysAndValues, under the engine lock.
    static void RegisterScriptFunctions();
    static void Enable();
    static void Disable();
    static bool IsEnabled();
};
