// Platform services: extension modules make service implementations; the registry chooses one
// implementation per service kind at start-up, and the service sub-tables forward to it.
#pragma once

#include <stdint.h>

#include "core/PlatformServices.h"

struct vq_api_t;

// "cloud", "leaderboards", ...; "unknown" for any other kind.
const char* VQI_ServiceKindName(int kind);

// A source of implementations. Modules own what they make.
class ExtensionModule {
public:
    virtual ~ExtensionModule() {}
    // Answer to an extension call, or null when the module does not know the name.
    virtual const char* CallExtension(const char* name, const char* parameter) { return nullptr; }
    // The module's implementation of a kind, or null. Not initialised yet.
    virtual BaseImplementation* GetImplementation(int kind) { return nullptr; }
    virtual const char* GetName() = 0;
    // Creates the implementations the features ask for; false: the module is unusable.
    virtual bool Initialize(vq_api_t* services) = 0;
    virtual void Shutdown() {}
    // True asks the engine to run this frame with a zero time step.
    virtual bool IsProgramPaused() { return false; }
    virtual void Update(float seconds) {}
};

// An extra input back end with hooks around every frame. None exist on this platform.
class InputImplementation {
public:
    virtual ~InputImplementation() {}
    virtual const char* GetName() = 0;
    virtual bool Initialize(void* engine_state) = 0;
    virtual void PreFrame() {}
    virtual void PostFrame() {}
};

// ---- The registry ------------------------------------------------------------------------------

// Makes the built-in modules ("Local Fallbacks", the platform's own, "Simulation") and chooses
// one implementation per kind. Pre-initialisation calls it once.
void VQI_InitializeExtensions(void);
// The host's own module (made by the host, owned by the registry), or null for none. Set before
// pre-initialisation.
void VQI_SetPlatformExtensionModuleFactory(ExtensionModule* (*factory)(void));

// Modules in precedence order, front first.
int VQI_GetExtensionModuleCount(void);
ExtensionModule* VQI_GetExtensionModule(int index);
// Adds a module at the front (built-in modules, tests).
void VQI_AddExtensionModule(ExtensionModule* module, void* library);
// Chosen implementations in the order chosen.
int VQI_GetChosenImplementationCount(void);
BaseImplementation* VQI_GetChosenImplementation(int index);

// Frame duties: true when some module pauses the program (asked in order, first true stops);
// then every module's Update with the step, then every chosen implementation's Update.
bool VQI_IsProgramPausedByExtensions(void);
void VQI_UpdateExtensions(float seconds);
// End of pre-initialisation: PostStart of every chosen implementation.
void VQI_PostStartExtensions(void);
// Shutdown: clear the current implementations, shut the chosen ones down, then every module
// (deleting the built-in ones), and empty the lists.
void VQI_ShutdownServiceImplementations(void);
void VQI_ShutdownExtensionModules(void);
// First non-null answer of the modules, in order.
const char* VQI_CallExtensionModules(const char* name, const char* parameter);

// Extra input implementations (none are registered on this platform).
int VQI_GetInputImplementationCount(void);
InputImplementation* VQI_GetInputImplementation(int index);
void VQI_AddInputImplementation(InputImplementation* implementation);
void VQI_ClearInputImplementations(void);
