#pragma once
// The game's hooks for analytics. The per-frame, start-up and flush hooks have nothing to do:
// events are written as they happen. LogEvent turns the game's three-field event ids
// ("GAME:Rating:5") into analytics events.
#include <string>

class AnalyticsBridge {
public:
    static void Init() {}
    static void Update(float seconds) { (void)seconds; }
    static void Flush() {}
    // Splits the text at ':' into a, b, c (anything after a third ':' is ignored) and logs the
    // event "a_b" with "value" = c; nothing when c is missing, empty or longer than kFieldLimit.
    // a and b are cut to kFieldLimit characters. value is not used.
    static void LogEvent(const std::string& text, float value);

    static const size_t kFieldLimit = 1022;
};
