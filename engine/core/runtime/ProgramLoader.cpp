#include "core/runtime/ProgramLoader.h"

#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/ProgramConfig.h"
#include "core/vq_api.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

namespace {

vq_program_t* (*g_provider)(void) = nullptr;
bool g_fallbackInstalled = false;
uint8_t g_programOwnDeveloperMode = 0;
vq_program_t g_fallbackRecord;

int FallbackInit(void) { return 1; }

void FallbackShutdown(void) {}

void FallbackUpdate(float) {}

// The user sees a green screen and the popup; the engine runs normally otherwise.
void FallbackDraw(float) {
    const vq_program_t* program = VQI_GetCurrentProgram();
    if (!program || !program->api || !program->api->graphics) return;
    const vq_graphics_api_t* g = program->api->graphics;
    const float one = 1.0f;
    if (g->SetAlpha) g->SetAlpha(&one);
    if (g->SetColor) g->SetColor(&one, &one, &one);
    if (g->SetBlend) g->SetBlend(1);  // NORMAL
    if (g->ClearScreen) g->ClearScreen(0.0f, 1.0f, 0.0f);
}

int FallbackOnEvent(const vq_event_t*) { return 0; }

vq_program_t* AskProgram(void) {
    if (g_provider) return g_provider();
    VQ_Log(2, "No program is installed: the host names its program's description before start-up.");
    return nullptr;
}

void FillFallback(vq_program_t* record) {
    memset(record, 0, sizeof *record);
    record->interface_version = VQ_INTERFACE_VERSION;
    record->windowed = 1;
    record->Init = FallbackInit;
    record->Shutdown = FallbackShutdown;
    record->Update = FallbackUpdate;
    record->Draw = FallbackDraw;
    record->OnEvent = FallbackOnEvent;
}

}  // namespace

vq_program_t* VQI_FallbackProgram(void) { return &g_fallbackRecord; }

uint8_t VQI_GetProgramOwnDeveloperMode(void) { return g_programOwnDeveloperMode; }

bool VQI_IsFallbackProgramInstalled(void) { return g_fallbackInstalled; }

void VQI_SetProgramDescriptionProvider(vq_program_t* (*provider)(void)) { g_provider = provider; }

void VQI_CheckProgramIdentity(void) {
    vq_program_t* config = VQI_GetConfiguredProgram();

    char userDir[sizeof config->user_dir_name];
    snprintf(userDir, sizeof userDir, "%s", config->user_dir_name);
    for (char* c = userDir; *c; ++c) {
        if (*c != '-' && !isalnum((unsigned char)*c)) *c = '_';
    }
    VQI_SetDeveloperDirectoryName(config->developer_name[0] ? config->developer_name : "Ostrel");
    VQI_SetUserDirectoryName(userDir[0] ? userDir : "unknown");

    if (!config->id[0]) VQ_Popup(1, "Program doesn't have 'vq_program_t::id' set, set 'prog->id'");
    if (!config->title[0]) VQ_Popup(1, "Program doesn't have 'vq_program_t::title' set, set 'prog->title'");
    if (!config->user_dir_name[0])
        VQ_Popup(1,
                 "Program doesn't have 'vq_program_t::user_dir_name' set, set 'prog->user_dir_name' or 'prog->title'");
    if (!config->version[0])
        VQ_Popup(1, "Program doesn't have 'vq_program_t::version' set, set 'prog->version', e.g. to \"1.0.0\"");
    if (!config->developer_name[0])
        VQ_Popup(1, "Program doesn't have 'vq_program_t::developer_name' set, set 'prog->developer_name'");
}

void VQI_FormatVersionMismatch(uint32_t v, char* buffer, size_t size) {
    snprintf(buffer, size,
             "Program library uses incompatible VELQO interface (%u.%u.%u instead of %u.%u.%u). This program cannot "
             "run.\n\nUse <app>/tools/update-local-velqo-version.bat to update sources and then rebuild your binaries.",
             v >> 22, (v >> 12) & 0x3FFu, v & 0xFFFu, VQ_INTERFACE_VERSION_MAJOR, VQ_INTERFACE_VERSION_MINOR,
             VQ_INTERFACE_VERSION_PATCH);
}

bool VQI_LoadProgram(void) {
    vq_program_t* config = VQI_GetConfiguredProgram();
    VQ_Log(3, "Program '%s' version %s.", config->title, config->version);
    VQ_Log(3, "Loading program implementation...");

    vq_program_t* program = AskProgram();
    VQI_SetCurrentProgram(program);
    VQ_Log(3, "Validating program implementation...");
    if (!program) return false;

    // Major and minor must match; the patch number is not compared.
    if ((program->interface_version >> 12) != (VQ_INTERFACE_VERSION >> 12)) {
        const uint32_t programVersion = program->interface_version;
        FillFallback(&g_fallbackRecord);
        program = &g_fallbackRecord;
        VQI_SetCurrentProgram(program);

        char message[512];
        VQI_FormatVersionMismatch(programVersion, message, sizeof message);
        program->developer_mode = 1;
        g_fallbackInstalled = true;
        VQ_Log(3, "%s", message);
        VQI_ShowPopup(2, 0, message, 1);
        program->developer_mode = 0;
    }

    program->api = config->api;
    program->arguments = VQI_GetStartArguments();
    program->developer_mode = VQ_IsDeveloperModeEnabled() ? 1 : 0;
    VQ_Log(3, "Program implementation validation OK.");
    return true;
}

void VQI_CompleteProgramRecord(int* selectedWidth, int* selectedHeight) {
    vq_program_t* program = VQI_GetCurrentProgram();
    vq_program_t* config = VQI_GetConfiguredProgram();
    if (!program || program == config) return;

    const uint32_t version = program->interface_version;
    const int32_t ownWidth = program->width;
    const int32_t ownHeight = program->height;
    g_programOwnDeveloperMode = program->developer_mode;

    memcpy((void*)program, (const void*)config, VQ_PROGRAM_DATA_SIZE);
    program->interface_version = version;

    if (selectedWidth && selectedHeight && (*selectedWidth == 0 || *selectedHeight == 0)) {
        *selectedWidth = ownWidth;
        *selectedHeight = ownHeight;
    }
    program->arguments = VQI_GetStartArguments();
}
