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
    // The longest event line, and the size past which the playlog is moved to its one older file
    // ("playlog-<slot>.old.csv", replacing the one before) and begun anew.
    static constexpr size_t kEventTextLimit = 1024;
    static constexpr size_t kNameLimit = 1022;  // the event name's part of it
    static constexpr int64_t kPlaylogLimit = 8 * 1024 * 1024;
    // Another bound for the playlog (tests; 0: kPlaylogLimit).
    static void SetPlaylogLimit(int64_t bytes);

    // The event's line (one CSV row, core/CsvRow.h, the form the platform's hand-off reads): a
    // field holding ',' or '"' is quoted with '"' doubled, and line breaks become blanks, so a
    // script's text can never forge a column or a row. Fields are cut (at a character's start) so
    // that the line keeps every field and stays within kEventTextLimit bytes.
    static std::string FormatEventText(const char* name, const std::vector<Parameter>& parameters);
    // Analyst_LogEvent, Analyst_LogEventLevelTime, Analyst_LogEventWithKeyValue and
    // Analyst_LogEventWithKeysAndValues, under the engine lock.
    static void RegisterScriptFunctions();
    static void Enable();
    static void Disable();
    static bool IsEnabled();
};
