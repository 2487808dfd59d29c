/*
 * Owns the one configuration record and the start-argument text. Each text is a heap copy replaced
 * through a single helper, so a pointer read earlier dangles once its field is set again or the
 * record is reset. Resetting frees the texts and puts the defaults back, but leaves the start
 * arguments alone.
 */
#include "core/ProgramConfig.h"

#include "core/EngineFlags.h"
#include "core/ProgramDescription.h"

#include <stdlib.h>
#include <string.h>

// Filled by position: ten texts, four zero numbers, then verbosity, toggle key and byte order. A
// field added to the struct must be placed here and in the reset too.
static ProgramConfig g_config = {
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    0,
    0,
    0,
    0,
    VQ_LOG_ERROR,
    VQ_DEFAULT_CONSOLE_TOGGLE_KEY,
    VQ_BYTE_ORDER_LITTLE_ENDIAN,
};

ProgramConfig* VQI_GetProgramConfig(void) { return &g_config; }

void VQI_SetConfigText(char** field, const char* value) {
    if (!field) return;
    // The copy is made before the old text is freed, so value may be the field's own text. If the
    // allocation fails, the field ends up null.
    char* copy = nullptr;
    if (value) {
        size_t n = strlen(value);
        copy = (char*)malloc(n + 1);
        if (copy) memcpy(copy, value, n + 1);
    }
    free(*field);
    *field = copy;
}

void VQI_ResetProgramConfig(void) {
    // The program records point at the locale text: they must not keep a freed pointer.
    vq_program_t* records[] = {VQI_GetConfiguredProgram(), VQI_GetCurrentProgram()};
    for (vq_program_t* record : records) {
        // Compares addresses, not characters: a record whose locale points at other storage keeps
        // it. This has to come before the texts are freed below.
        if (record && g_config.locale && record->locale == g_config.locale) record->locale = nullptr;
    }
    char** texts[] = {&g_config.locale,
                      &g_config.control_interfaces,
                      &g_config.packages,
                      &g_config.addon_packages,
                      &g_config.developer_packages,
                      &g_config.gfx_packages,
                      &g_config.input_implementations,
                      &g_config.supported_resolutions,
                      &g_config.variant_id,
                      &g_config.launch_uri};
    for (char** t : texts) VQI_SetConfigText(t, nullptr);
    g_config.frame_period_ns = 0;
    g_config.base_package_height = 0;
    g_config.layout_reference_width = g_config.layout_reference_height = 0;
    g_config.logging_verbose_level = VQ_LOG_ERROR;
    g_config.console_toggle_key = VQ_DEFAULT_CONSOLE_TOGGLE_KEY;
    g_config.byte_order = VQ_BYTE_ORDER_LITTLE_ENDIAN;
}

static char* g_startArguments;

const char* VQI_GetStartArguments(void) { return g_startArguments; }

void VQI_SetStartArguments(const char* text) { VQI_SetConfigText(&g_startArguments, text); }

const char* VQI_SizeClassName(int sizeClass) {
    switch (sizeClass) {
        case VQ_SIZE_CLASS_MEDIUM:
            return "MEDIUM";
        case VQ_SIZE_CLASS_LARGE:
            return "LARGE";
        default:
            return "SMALL";
    }
}

int VQI_IsConsoleEnabled(void) { return (VQI_GetConsoleEnabled() && VQ_IsDeveloperModeEnabled()) ? 1 : 0; }
