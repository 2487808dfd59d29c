#include "core/ResourceTables.h"

static vq_graphics_tables_t g_graphics;
static vq_sound_tables_t g_sounds;

void VQI_SetGraphicsTables(const vq_graphics_tables_t* tables) {
    g_graphics = tables ? *tables : vq_graphics_tables_t();
}

void VQI_SetSoundTables(const vq_sound_tables_t* tables) { g_sounds = tables ? *tables : vq_sound_tables_t(); }

const vq_graphics_tables_t* VQI_GetGraphicsTables(void) { return &g_graphics; }

const vq_sound_tables_t* VQI_GetSoundTables(void) { return &g_sounds; }
