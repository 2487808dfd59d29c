// The registry of extension modules and the current service implementation of every kind.
#include "core/runtime/ExtensionModule.h"

#include "core/EngineFlags.h"
#include "core/Log.h"
#include "services/LeaderboardCategories.h"
#include "services/LocalLeaderboardsImplementation.h"
#include "services/SimulatedCloudImplementation.h"
#include "services/SimulatedLeaderboardsImplementation.h"
#include "services/SimulatedSocialImplementation.h"

#include <string.h>

#include <vector>

namespace {

// The library pointer also decides ownership: with null the registry deletes the module at
// shutdown, otherwise it only calls Shutdown on it.
struct ModuleEntry {
    void* library;  // dynamic library the module came from; null for built-in modules
    ExtensionModule* module;
};

std::vector<ModuleEntry> g_modules;         // front = highest precedence
// Holds only implementations whose Initialize succeeded; these are the ones that get Update,
// PostStart and Shutdown.
std::vector<BaseImplementation*> g_chosen;  // in the order chosen; not owned
std::vector<InputImplementation*> g_inputs;
// Read once, in VQI_InitializeExtensions, so it has to be set before that call. Null means no
// platform module.
ExtensionModule* (*g_platform_factory)(void);

// Services kept on the device: the local leaderboards (feature LOCAL_LEADERBOARDS).
class ExtensionModuleLocalFallbacks : public ExtensionModule {
public:
    // The module owns its implementation while g_chosen and the service table merely point to it.
    // Services must therefore be shut down before the modules are deleted.
    ~ExtensionModuleLocalFallbacks() override { delete leaderboards_; }
    const char* GetName() override { return "Local Fallbacks"; }
    bool Initialize(vq_api_t*) override {
        // Without the feature the pointer stays null, GetImplementation offers nothing and the
        // search moves on to the next module.
        if (VQ_HasFeature("LOCAL_LEADERBOARDS")) leaderboards_ = new LocalLeaderboardsImplementation();
        return true;
    }
    BaseImplementation* GetImplementation(int kind) override {
        return kind == VQ_SERVICE_LEADERBOARDS ? leaderboards_ : nullptr;
    }

private:
    LocalLeaderboardsImplementation* leaderboards_ = nullptr;
};

// Simulated online services without a network: the cloud on a local file, the social network
// and leaderboards of made-up players.
class ExtensionModuleSimulated : public ExtensionModule {
public:
    ~ExtensionModuleSimulated() override {
        delete cloud_;
        delete social_;
        delete leaderboards_;
    }
    const char* GetName() override { return "Simulation"; }
    bool Initialize(vq_api_t*) override {
        if (VQ_HasFeature("SIMULATED_CLOUD")) cloud_ = new SimulatedCloudImplementation();
        if (VQ_HasFeature("SIMULATED_SOCIAL")) social_ = new SimulatedSocialImplementation();
        if (VQ_HasFeature("SIMULATED_LEADERBOARDS")) leaderboards_ = new SimulatedLeaderboardsImplementation();
        return true;
    }
    BaseImplementation* GetImplementation(int kind) override {
        if (kind == VQ_SERVICE_CLOUD) return cloud_;
        if (kind == VQ_SERVICE_SOCIAL) return social_;
        if (kind == VQ_SERVICE_LEADERBOARDS) return leaderboards_;
        return nullptr;
    }
    // Null passes the call on to the next module; only a non-null answer ends the search. The
    // player name is given only while the simulated leaderboards exist.
    const char* CallExtension(const char* name, const char* parameter) override {
        (void)parameter;
        if (leaderboards_ && name && strcmp(name, "GetPlayerOnlineID") == 0) return "SimulatedPlayer";
        return nullptr;
    }

private:
    SimulatedCloudImplementation* cloud_ = nullptr;
    SimulatedSocialImplementation* social_ = nullptr;
    SimulatedLeaderboardsImplementation* leaderboards_ = nullptr;
};

// Takes over the module: on success the registry owns it, on failure it is deleted here. The
// caller must not touch the pointer afterwards.
void add_built_in_module(ExtensionModule* module) {
    VQ_Print("Initializing extension module '%s'...", module->GetName());
    if (module->Initialize(vq)) {  // modules reach the engine through the service table
        VQI_AddExtensionModule(module, nullptr);
    } else {
        VQ_Popup(1, "Failed to initialize extension module '%s'.", module->GetName());
        delete module;
    }
}

}  // namespace

// Gives a printable text for any value, so the result can go straight into a %s.
const char* VQI_ServiceKindName(int kind) {
    switch (kind) {
        case VQ_SERVICE_CLOUD:
            return "cloud";
        case VQ_SERVICE_LEADERBOARDS:
            return "leaderboards";
        case VQ_SERVICE_ACHIEVEMENTS:
            return "achievements";
        case VQ_SERVICE_SOCIAL:
            return "social";
        case VQ_SERVICE_UGC:
            return "ugc";
        case VQ_SERVICE_NOTIFICATION:
            return "notification";
        case VQ_SERVICE_STATISTIC:
            return "statistic";
        default:
            return "unknown";
    }
}

void VQI_SetPlatformExtensionModuleFactory(ExtensionModule* (*factory)(void)) { g_platform_factory = factory; }

// Inserting at the front makes the latest module the first one asked. Initialize isn't called
// here, so the caller must have done it. Null is ignored.
void VQI_AddExtensionModule(ExtensionModule* module, void* library) {
    if (module) g_modules.insert(g_modules.begin(), ModuleEntry{library, module});
}

int VQI_GetExtensionModuleCount(void) { return (int)g_modules.size(); }
ExtensionModule* VQI_GetExtensionModule(int index) {
    return index >= 0 && index < (int)g_modules.size() ? g_modules[index].module : nullptr;
}
int VQI_GetChosenImplementationCount(void) { return (int)g_chosen.size(); }
BaseImplementation* VQI_GetChosenImplementation(int index) {
    return index >= 0 && index < (int)g_chosen.size() ? g_chosen[index] : nullptr;
}

// Asks the modules from highest to lowest precedence and keeps the first implementation that
// initializes. One that fails is reported and the next module gets its turn; it never enters
// g_chosen, so it gets no Shutdown either. If none succeeds, the kind is left without an
// implementation.
static void choose_implementation(int kind) {
    for (const ModuleEntry& entry : g_modules) {
        BaseImplementation* implementation = entry.module->GetImplementation(kind);
        if (!implementation) continue;
        if (implementation->Initialize()) {
            VQ_Print("Using %s implementation from module '%s'.", VQI_ServiceKindName(kind), entry.module->GetName());
            g_chosen.push_back(implementation);
            // Only from here on do service lookups find the implementation, after its Initialize
            // has succeeded.
            VQI_SetServiceImplementation(kind, implementation);
            return;
        }
        VQ_Popup(2, "Failed to initialize %s implementation from module '%s'.", VQI_ServiceKindName(kind),
                 entry.module->GetName());
    }
}

// All modules are registered before the first implementation is chosen, because the choice depends
// on the finished precedence order. The order of the add calls below is thus the reverse of the
// order in which modules are asked.
void VQI_InitializeExtensions(void) {
    // The categories answer before any leaderboards implementation is made or chosen.
    VQI_InstallLeaderboardCategories();
    // Added first, so it ends up behind the other modules added here and serves as the last
    // resort.
    add_built_in_module(new ExtensionModuleLocalFallbacks());
    static const char* const libraries[][2] = {{"EPIC", "epic"}, {"GALAXY", "galaxy"}, {"STEAM", "steam"}};
    for (const auto& library : libraries) {
        // These features only produce a warning here; no module is added for them, and startup
        // goes on.
        if (VQ_HasFeature(library[0])) {
            VQ_Popup(2, "Loading extension module from dynamic library '%s' is not supported on the target platform.",
                     library[1]);
        }
    }
    if (g_platform_factory) {
        ExtensionModule* platform = g_platform_factory();
        // The factory may decline by returning null.
        if (platform) add_built_in_module(platform);
    }
    // Added last, so it is asked first: with SIMULATED_LEADERBOARDS on, the simulated leaderboards
    // win over those of the platform module and over the local ones.
    add_built_in_module(new ExtensionModuleSimulated());

    VQ_Log(3, "Initializing extension implementations...");
    // Achievements and leaderboards need their feature as well as a module that offers them; the
    // other kinds are taken whenever a module has one.
    if (VQ_HasFeature("ACHIEVEMENTS")) choose_implementation(VQ_SERVICE_ACHIEVEMENTS);
    choose_implementation(VQ_SERVICE_CLOUD);
    if (VQ_HasFeature("LEADERBOARDS")) choose_implementation(VQ_SERVICE_LEADERBOARDS);
    choose_implementation(VQ_SERVICE_NOTIFICATION);
    choose_implementation(VQ_SERVICE_SOCIAL);
    choose_implementation(VQ_SERVICE_STATISTIC);
    choose_implementation(VQ_SERVICE_UGC);
    // Read back from the service table, since the choice above may have found nothing.
    BaseImplementation* notification = VQI_GetServiceImplementation(VQ_SERVICE_NOTIFICATION);
    if (notification && VQ_HasFeature("REGISTER_FOR_LOCAL_NOTIFICATIONS_ON_LAUNCH")) {
        static_cast<NotificationImplementation*>(notification)->RegisterForNotifications();
    }
}

// One pausing module is enough. The frame driver then uses a time step of 0, which stops the
// program's Update but not its Draw.
bool VQI_IsProgramPausedByExtensions(void) {
    for (const ModuleEntry& entry : g_modules) {
        if (entry.module->IsProgramPaused()) return true;
    }
    return false;
}

// Modules are updated before the implementations they supplied. The time is 0 while an extension
// pauses the program.
void VQI_UpdateExtensions(float seconds) {
    for (const ModuleEntry& entry : g_modules) entry.module->Update(seconds);
    for (BaseImplementation* implementation : g_chosen) implementation->Update(seconds);
}

void VQI_PostStartExtensions(void) {
    for (BaseImplementation* implementation : g_chosen) implementation->PostStart();
}

// The table is emptied first, so code running during the Shutdown calls can't look up a service
// that is already going down. Call this before VQI_ShutdownExtensionModules, because the built-in
// modules delete their implementations.
void VQI_ShutdownServiceImplementations(void) {
    VQI_ClearServiceImplementations();
    for (BaseImplementation* implementation : g_chosen) implementation->Shutdown();
    g_chosen.clear();
}

void VQI_ShutdownExtensionModules(void) {
    std::vector<ModuleEntry> modules;
    // The registry is emptied before the first Shutdown, so a module that calls back into it finds
    // no half-destroyed neighbours and can't disturb this loop.
    modules.swap(g_modules);
    for (const ModuleEntry& entry : modules) {
        entry.module->Shutdown();
        if (!entry.library) delete entry.module;
    }
    // Input implementations are only forgotten, not deleted; the registry doesn't own them.
    g_inputs.clear();
}

// Asks in precedence order and stops at the first non-null answer, so later modules don't see that
// call. An empty text counts as an answer.
const char* VQI_CallExtensionModules(const char* name, const char* parameter) {
    for (const ModuleEntry& entry : g_modules) {
        const char* answer = entry.module->CallExtension(name, parameter);
        if (answer) return answer;
    }
    return nullptr;
}

int VQI_GetInputImplementationCount(void) { return (int)g_inputs.size(); }
InputImplementation* VQI_GetInputImplementation(int index) {
    return index >= 0 && index < (int)g_inputs.size() ? g_inputs[index] : nullptr;
}
// Adding the same pointer twice lists it twice, and it would then get PreFrame and PostFrame twice
// in a frame.
void VQI_AddInputImplementation(InputImplementation* implementation) {
    if (implementation) g_inputs.push_back(implementation);
}
void VQI_ClearInputImplementations(void) { g_inputs.clear(); }
