#include "EngineHarness.h"

#include "core/EngineFlags.h"
#include "core/runtime/ExtensionModule.h"
#include "core/runtime/FrameDriver.h"
#include "core/vq_api.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_calls;

class FakeStatistic : public StatisticImplementation {
public:
    explicit FakeStatistic(bool works) : works_(works) {}
    const char* GetName() override { return "FakeStatistic"; }
    bool Initialize() override { return g_calls.push_back("init statistic"), works_; }
    void PostStart() override { g_calls.push_back("post start"); }
    void Update(float seconds) override { g_calls.push_back("update " + std::to_string(seconds > 0)); }
    void Shutdown() override { g_calls.push_back("shutdown statistic"); }
    int SendEvent(const char*, const char*) override { return 1; }
    bool works_;
};

// The host's module: makes a statistic implementation that may refuse to start, may pause.
class FakePlatformModule : public ExtensionModule {
public:
    static bool statistic_works;
    static bool pauses;
    FakeStatistic statistic{statistic_works};
    const char* GetName() override { return "Fake"; }
    bool Initialize(vq_api_t*) override { return true; }
    BaseImplementation* GetImplementation(int kind) override {
        return kind == VQ_SERVICE_STATISTIC ? &statistic : nullptr;
    }
    bool IsProgramPaused() override { return pauses; }
    const char* CallExtension(const char* name, const char*) override {
        return std::string(name) == "FakeCall" ? "fake answer" : nullptr;
    }
    void Shutdown() override { g_calls.push_back("shutdown module"); }
};
bool FakePlatformModule::statistic_works = true;
bool FakePlatformModule::pauses = false;

ExtensionModule* MakeFake() { return new FakePlatformModule(); }

class Registry : public ::testing::Test {
protected:
    void SetUp() override {
        g_calls.clear();
        FakePlatformModule::statistic_works = true;
        FakePlatformModule::pauses = false;
        VQI_SetPlatformExtensionModuleFactory(MakeFake);
    }
    void TearDown() override {
        VQI_ShutdownServiceImplementations();
        VQI_ShutdownExtensionModules();
        VQI_SetPlatformExtensionModuleFactory(nullptr);
    }
};

TEST_F(Registry, ModulesInPrecedenceOrderAndOnlyTheirLinesLogged) {
    EngineHarness engine;
    VQI_SetPlatformExtensionModuleFactory(nullptr);
    VQI_InitializeExtensions();
    ASSERT_EQ(VQI_GetExtensionModuleCount(), 2);
    EXPECT_STREQ(VQI_GetExtensionModule(0)->GetName(), "Simulation");
    EXPECT_STREQ(VQI_GetExtensionModule(1)->GetName(), "Local Fallbacks");
    EXPECT_EQ(engine.CountLines("Initializing extension module '"), 2);
    EXPECT_EQ(engine.CountLines("Initializing extension implementations..."), 1);
    EXPECT_EQ(engine.CountLines("Using "), 0);
    EXPECT_EQ(VQI_GetChosenImplementationCount(), 0);
}

TEST_F(Registry, HostModuleSitsBetweenSimulationAndFallbacksAndServes) {
    EngineHarness engine;
    VQI_InitializeExtensions();
    ASSERT_EQ(VQI_GetExtensionModuleCount(), 3);
    EXPECT_STREQ(VQI_GetExtensionModule(1)->GetName(), "Fake");
    EXPECT_EQ(engine.CountLines("Using statistic implementation from module 'Fake'."), 1);
    EXPECT_NE(VQI_GetServiceImplementation(VQ_SERVICE_STATISTIC), nullptr);
    EXPECT_STREQ(VQI_CallExtensionModules("FakeCall", nullptr), "fake answer");
    EXPECT_EQ(VQI_CallExtensionModules("GetPlayerOnlineID", nullptr), nullptr);

    VQI_PostStartExtensions();
    VQI_ShutdownServiceImplementations();
    EXPECT_EQ(VQI_GetServiceImplementation(VQ_SERVICE_STATISTIC), nullptr) << "forwarders give defaults from here";
    VQI_ShutdownExtensionModules();
    EXPECT_EQ(VQI_GetExtensionModuleCount(), 0);
    std::vector<std::string> expected = {"init statistic", "post start", "shutdown statistic", "shutdown module"};
    EXPECT_EQ(g_calls, expected);
}

TEST_F(Registry, FailingImplementationReportedAndKindLeftEmpty) {
    EngineHarness engine;
    FakePlatformModule::statistic_works = false;
    VQI_InitializeExtensions();
    EXPECT_EQ(engine.CountLines("Failed to initialize statistic implementation from module 'Fake'."), 1);
    EXPECT_EQ(VQI_GetServiceImplementation(VQ_SERVICE_STATISTIC), nullptr);
}

TEST_F(Registry, DynamicLibraryModulesRefused) {
    EngineHarness engine;
    VQI_SetFeatureText(VQ_FEATURES_COMMAND_LINE, "STEAM,EPIC");
    VQI_InitializeExtensions();
    EXPECT_EQ(engine.CountLines("Loading extension module from dynamic library 'epic' is not supported"), 1);
    EXPECT_EQ(engine.CountLines("Loading extension module from dynamic library 'steam' is not supported"), 1);
    EXPECT_EQ(engine.CountLines("'galaxy'"), 0);
    VQI_SetFeatureText(VQ_FEATURES_COMMAND_LINE, nullptr);
}

TEST_F(Registry, PausingModuleStopsUpdateButNotDraw) {
    EngineHarness engine;
    VQI_InitializeExtensions();
    FakePlatformModule::pauses = true;
    engine.RunFrameAt(EngineHarness::now_ns);
    engine.RunFrameAt(EngineHarness::now_ns + 16000000);
    EXPECT_EQ(Calls().update, 0);
    EXPECT_EQ(Calls().draw, 2);
    EXPECT_FLOAT_EQ(Calls().draw_steps[1], 0.0f);
    // The implementations are still updated, with the zero step.
    int updates = 0;
    for (const std::string& call : g_calls) updates += call == "update 0";
    EXPECT_EQ(updates, 2);
    FakePlatformModule::pauses = false;
    engine.RunFrameAt(EngineHarness::now_ns + 16000000);
    EXPECT_EQ(Calls().update, 1);
}

// A module is handed the service table it reaches the engine through.
class TableKeepingModule : public ExtensionModule {
public:
    static vq_api_t* seen;
    const char* GetName() override { return "TableKeeper"; }
    bool Initialize(vq_api_t* services) override {
        seen = services;
        return services != nullptr;
    }
};
vq_api_t* TableKeepingModule::seen = nullptr;

TEST_F(Registry, ModulesAreInitializedWithTheServiceTable) {
    EngineHarness engine;
    TableKeepingModule::seen = nullptr;
    VQI_SetPlatformExtensionModuleFactory([]() -> ExtensionModule* { return new TableKeepingModule(); });
    VQI_InitializeExtensions();
    ASSERT_NE(vq, nullptr);
    EXPECT_EQ(TableKeepingModule::seen, vq);
    ASSERT_EQ(VQI_GetExtensionModuleCount(), 3);
    EXPECT_STREQ(VQI_GetExtensionModule(1)->GetName(), "TableKeeper");
    EXPECT_EQ(engine.CountLines("Failed to initialize extension module"), 0);
}

}  // namespace
