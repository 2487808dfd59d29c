// The engine base a test program starts once, and the console lines a test reads back.
#pragma once

#include <string>
#include <vector>

// Starts the engine base once for the whole test program: main thread, mutexes, quiet console.
void StartTestEngine();

// Lines the console received while the capture lived.
class LogCapture {
public:
    LogCapture();
    std::vector<std::string> Lines() const;
    // Lines containing the text.
    int Count(const std::string& text) const;
    bool Has(const std::string& text) const { return Count(text) > 0; }
    std::string All() const;

private:
    int start_;
};
