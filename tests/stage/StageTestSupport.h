#pragma once
// Shared set-up for the stage tests: the started engine base and its log (EngineTestSupport.h),
// the object pools and one constructed stage.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "stage/Stage.h"
#include "stage/StageObjectPools.h"

// Pools made and a stage constructed (and destroyed afterwards), the generator seeded.
class StageFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    Stage* stage = nullptr;
};

// The text of a fixture file under tests/fixtures/stage.
std::string ReadStageFixture(const char* name);
