// Test set-up shared by the shader tool tests that read files: the engine's main thread,
// mutexes and console, and res:// on the fixture folder.
#pragma once

#include <gtest/gtest.h>

class ShaderToolFileTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};
