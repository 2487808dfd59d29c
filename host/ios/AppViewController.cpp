#include "ios/AppViewController.h"

#include "core/Log.h"
#include "core/runtime/HostDisplay.h"
#include "core/runtime/FrameDriver.h"
#include "core/runtime/Startup.h"
#include "ios/GameControllerManager.h"

#include <stdio.h>

AppViewController::AppViewController(hp_window_t* window_, hp_frame_timer_t* timer_) : window(window_), timer(timer_) {}

uint32_t AppViewController::OrientationCodeFromInterface(int interfaceOrientation) {
    switch (interfaceOrientation) {
        case 1:
            return 1;
        case 2:
            return 2;
        case 3:
            return 8;
        case 4:
            return 4;
        default:
            return 0;
    }
}

bool AppViewController::viewDidLoad() {
    is_active = true;
    if (!InitializeVelqo()) return false;
    game_controller_manager = GameControllerManager::Create();
    VQI_SetGameControllerManager(game_controller_manager);
    InitializeDisplayLink();
    return true;
}

bool AppViewController::InitializeVelqo() {
    if (!VQI_Preinitialize(nullptr)) {
        fprintf(stderr, "VELQO preinitialization failed.\n");
        return false;
    }
    // The window's shape stands for the interface orientation: landscape right when wider.
    int width = 0, height = 0;
    HP_GetDrawableSize(window, &width, &height);
    uint32_t code = OrientationCodeFromInterface(width >= height ? 3 : 1);
    VQI_SetStartOrientation(code);
    VQI_ApplyInterfaceOrientation(code);
    VQI_SetHostWindow(window);
    if (!VQI_Postinitialize()) {
        fprintf(stderr, "VELQO (post)initialization failed.\n");
        return false;
    }
    return true;
}

void AppViewController::InitializeDisplayLink() {
    HP_FrameTimer_SetPreferredRate(timer, 60);
    display_link_running = true;
}

void AppViewController::RunFrame() {
    if (!is_active || !display_link_running) return;
    // Pads, held-back keys and buttons first, so this frame sees them.
    UpdateInput();
    VQI_RunFrame();
    frames_run++;
}

void AppViewController::SetActive(bool active) { is_active = active; }

void AppViewController::SetPresentInterval(int32_t interval) {
    HP_FrameTimer_SetPreferredRate(timer, HP_PresentIntervalToRate(interval));
}

void AppViewController::Shutdown() { display_link_running = false; }

void AppViewController::willRotateToInterfaceOrientation(int interfaceOrientation, double duration) {
    uint32_t code = OrientationCodeFromInterface(interfaceOrientation);
    if (!VQI_BeginOrientationChange(code, (float)duration)) return;
    VQI_ApplyInterfaceOrientation(code);
}

// Until the program's record is loaded the engine points at its own configured description.
static const vq_program_t* loaded_program() {
    const vq_program_t* program = VQI_GetCurrentProgram();
    return program == VQI_GetConfiguredProgram() ? nullptr : program;
}

uint32_t AppViewController::supportedInterfaceOrientations() const {
    const vq_program_t* program = loaded_program();
    if (!program) return 30;
    return program->width > program->height ? 24u : 2u;
}

int AppViewController::preferredInterfaceOrientationForPresentation() const {
    if (!loaded_program()) return 3;
    switch (VQI_GetCurrentOrientation()) {
        case 1:
            return 1;
        case 2:
            return 2;
        case 4:
            return 4;
        default:
            return 3;
    }
}

void VQI_ApplyInterfaceOrientation(uint32_t orientation) {
    // Only phones with a bottom safe area get the cut-out event; a desktop window is not one.
    (void)orientation;
}
