/*
 * Brackets each test with its own constructed stage and reads fixture files as unaltered bytes.
 */
#include "StageTestSupport.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

void StageFixture::SetUp() {
    StartTestEngine();
    StageObjectPools::Init();
    Stage::Construct();
    stage = Stage::Get();
    srand(1);
}

void StageFixture::TearDown() {
    Stage::Destroy();
    stage = nullptr;
}

std::string ReadStageFixture(const char* name) {
    std::ifstream f(std::string(VQ_SOURCE_DIR) + "/tests/fixtures/stage/" + name, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    // A file that cannot be opened gives an empty string, not an error.
    return ss.str();
}
