// What the configuration tests share: the host alerts they record, and a res:// folder made
// for one test (the file systems are started on it and stopped again afterwards).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace config_test {

// Alerts shown through the host's native alert, as "<level>:<text>".
std::vector<std::string>& Alerts();
int RecordAlert(int level, int ignored, const char* text);
bool HasAlert(const std::string& text);
// All recorded alerts, one a line (for failure messages).
std::string Joined();

// A fresh res:// folder per test; alerts are recorded and popups shown on this thread.
class ResFolderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void Write(const char* name, const std::string& text);
    void MakeFolder(const char* name);

    std::string root_;
};

}  // namespace config_test
