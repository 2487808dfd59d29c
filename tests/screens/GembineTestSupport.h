// The mini-game's neighbours faked: statistics in a map, every other call recorded as a line
// ("Sound name pitch", "LogEvent text", "Message screen key=value", "Push name", "Music name",
// "Popup title|text|buttons|back", "Secret stage", "Save").
#pragma once

#include <stdio.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "screens/GembineBoard.h"

// Stands in for the game's services so that tests can see what the mini-game asks of them.
// Statistics live in a map that tests may fill or read directly, and the yes-or-no questions are
// answered from public fields that a test sets. Requests for an effect are added to one list of
// text lines in the order they come, which Count and CountPrefix search. Pushing a screen also
// puts it on the fake stack, so later questions about it answer yes.
class RecordingGembineServices : public GembineServices {
public:
    std::map<std::string, int32_t> stats;
    std::vector<std::string> calls;
    bool developer = false;
    std::set<int> held_keys;        // keys held down (IsKeyHeld)
    std::set<int> held_directions;  // navigation directions pressed (IsDirectionPressed)
    std::set<std::string> stack;    // screens on the stack

    // Matches the whole line, and repeated lines each count.
    int Count(const std::string& line) const {
        int n = 0;
        for (const std::string& c : calls) n += c == line;
        return n;
    }
    // A line shorter than the prefix does not match.
    int CountPrefix(const std::string& prefix) const {
        int n = 0;
        for (const std::string& c : calls) n += c.compare(0, prefix.size(), prefix) == 0;
        return n;
    }

    // Looks before reading, so asking for an unknown name gives 0 without adding an entry to the
    // map.
    int32_t GetStatistic(const char* name) override { return stats.count(name) ? stats[name] : 0; }
    void SetStatistic(const char* name, int32_t value) override { stats[name] = value; }
    // An unset statistic starts from 0.
    void ChangeStatistic(const char* name, int32_t delta) override { stats[name] += delta; }
    void SaveAllProfiles() override { calls.push_back("Save"); }
    void PlaySound(const char* name, float frequency) override {
        char line[160];
        // Two decimals give the pitch one fixed spelling: 1 becomes "1.00", which the tests
        // compare as text. A line longer than the buffer is cut.
        snprintf(line, sizeof line, "Sound %s %.2f", name, frequency);
        calls.push_back(line);
    }
    void LogEvent(const char* text) override { calls.push_back(std::string("LogEvent ") + text); }
    void SendScreenMessage(const char* screen, const char* key, const char* value) override {
        calls.push_back(std::string("Message ") + screen + " " + key + "=" + value);
    }
    bool IsDeveloperMode() override { return developer; }
    bool IsKeyHeld(int key) override { return held_keys.count(key) > 0; }
    bool IsDirectionPressed(int key) override { return held_directions.count(key) > 0; }
    bool IsScreenInStack(const char* name) override { return stack.count(name) > 0; }
    void PushScreen(const char* name) override {
        calls.push_back(std::string("Push ") + name);
        stack.insert(name);
    }
    void SwitchMusic(const char* name) override { calls.push_back(std::string("Music ") + name); }
    void ShowPopup(const char* title, const char* text, const char* buttons, bool allow_back) override {
        calls.push_back(std::string("Popup ") + title + "|" + text + "|" + buttons + "|" +
                        (allow_back ? "back" : "noback"));
    }
    void StartSecretStage(const char* stage) override { calls.push_back(std::string("Secret ") + stage); }
};
