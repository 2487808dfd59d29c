// Font generation from a database and a strip: the input is split into the database XML and a
// TGA strip (the first two bytes give the XML's length); every input generates or fails
// without touching memory it does not own, and a failure keeps the font's glyphs.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "core/EngineFlags.h"
#include "data/EngineDataManager.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "graphics/FontGeneration.h"
#include "graphics/Fonts.h"

namespace {

std::string g_folder;

void Write(const std::string& name, const uint8_t* data, size_t size) {
    FILE* f = fopen((g_folder + "/fonts/" + name).c_str(), "wb");
    if (!f) abort();
    fwrite(data, 1, size, f);
    fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    VQI_SetVerbosity(3);
    char pattern[] = "/tmp/vq-fuzz-font-XXXXXX";
    if (!mkdtemp(pattern)) abort();
    g_folder = pattern;
    if (system(("mkdir -p '" + g_folder + "/fonts'").c_str()) != 0) abort();
    VQFileSystem::Initialize(g_folder.c_str());
    VQ_FileSystem_AddSearchPath("res://", 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 1 << 18) return 0;
    size_t xml = (size_t)(data[0] | data[1] << 8);
    if (xml > size - 2) xml = size - 2;
    Write("f.mft.xml", data + 2, xml);
    Write("f.tga", data + 2 + xml, size - 2 - xml);
    EngineDataManager::ReleaseDatabaseByPath("fonts/f.mft.xml");
    char name[] = "fonts/f.mft";
    vq_font_t font = {};
    font.name = name;
    font.scale = 1;
    font.glyphs = VQG_CreateGlyphTable();
    vq_glyph_table_t* before = font.glyphs;
    if (!VQI_GenerateFontFromSource(&font, 1.0f) && font.glyphs != before) abort();
    VQG_FreeGlyphTable(font.glyphs);
    EngineDataManager::ReleaseDatabaseByPath("fonts/f.mft.xml");
    return 0;
}
