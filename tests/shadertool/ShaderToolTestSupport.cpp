/*
 * Starts the engine's main thread state, mutexes and console once for the test program, through a
 * gtest environment, and opens and closes the file system around each test of the fixture.
 */
#include "ShaderToolTestSupport.h"

#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"

namespace {

// One console and engine mutex table for the whole test program.
class ShaderToolEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        VQI_InitMainThread();
        VQI_CreateEngineMutexes();
        VQI_SetConsoleEnabled(true);
        VQI_SetLoggingEnabled(false);
        VQI_GetConsole()->Start(nullptr);
    }
};
::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new ShaderToolEnvironment);

}  // namespace

void ShaderToolFileTest::SetUp() {
    VQFileSystem::Initialize(VQ_TEST_DATA_DIR);
    VQFileSystem::SetEarlyStartupDone(true);
}

// The early-startup flag goes back to false, so it does not stay set after the file system is shut
// down.
void ShaderToolFileTest::TearDown() {
    VQFileSystem::Shutdown();
    VQFileSystem::SetEarlyStartupDone(false);
}
