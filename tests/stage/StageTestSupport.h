#pragma once
// Shared set-up for the stage tests: a started engine log read back from the console history,
// the object pools and one constructed stage.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stage/Stage.h"
#include "stage/StageObjectPools.h"

// The engine base started once for the whole test program (main thread, mutexes, console).
void StartStageTestEngine();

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

// Pools made and a stage constructed (and destroyed afterwards), the generator seeded.
class StageFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    Stage* stage = nullptr;
};

// The text of a fixture file under tests/fixtures/stage.
std::string ReadStageFixture(const char* name);
