// The stage editor's palettes on data from the input: "editor.xml" through the light and marker
// templates, a tileset file through the wall palette's listing, and filter texts through loading,
// filtering, paging and drawing every button of every palette (recording renderer). Light and
// marker templates stay finite, radii within 0..100000, pages within their count.
//
// Input: editor.xml, the tileset file and filters (one a line), separated by the byte 0xFF.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <cmath>
#include <string>
#include <vector>

#include "../../framework/FrameworkTestSupport.h"
#include "../EditorTestSupport.h"
#include "core/EngineFlags.h"
#include "data/DataManager.h"
#include "editor/palettes/EditorPalettes.h"
#include "filesystem/FileSystemService.h"
#include "ui/ScreenManager.h"

namespace {

class Harness : public EditorTest {
public:
    using EditorTest::editor;
    using EditorTest::SetUp;
    using EditorTest::stage;
    using EditorTest::TearDown;
    void TestBody() override {}
};

Harness* g_world = nullptr;

void Start() {
    if (g_world) return;
    g_world = new Harness();
    g_world->SetUp();
    VQ_FileSystem_AddSearchPath("mem://palettefuzz/", 1);
    VQI_SetVerbosity(3);
    atexit([] {
        ScreenManager::Data().stack.Clear();
        g_world->TearDown();
        delete g_world;
    });
}

void Put(const char* file, const std::string& bytes) {
    DataManager::ReleaseDatabaseByPath(file);
    const std::string path = std::string("mem://palettefuzz/") + file;
    VQ_FileSystem_DeleteFile(path.c_str());
    if (bytes.empty()) return;
    vq_file_t* out = VQ_FileSystem_OpenFile(path.c_str(), "w");
    if (!out) abort();
    VQ_FileSystem_WriteFile(bytes.data(), (uint32_t)bytes.size(), out);
    VQ_FileSystem_CloseFile(out);
}

void Fail(const char* what, const std::string& detail) {
    fprintf(stderr, "%s\n%.2000s\n", what, detail.c_str());
    abort();
}

bool Finite(const float* values, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(values[i])) return false;
    return true;
}

// Loads, filters, pages and draws one palette.
void Exercise(ScreenStageEditor* editor, EditorPalette* palette, const std::vector<std::string>& filters) {
    palette->SetFilter(nullptr, 1);
    palette->SetFilter(nullptr, 0);
    for (const std::string& filter : filters) {
        palette->SetFilter(filter.c_str(), 0);
        for (const char* page : {"_PageNext", "_PagePrev", "_PagePrev", "_12", "_x"}) {
            UIComp component;
            component.name.Set((std::string(palette->GetPanelName()) + page).c_str());
            palette->OnClick(&component);
        }
        palette->Update(0.1f);
        for (int i = 0; i < 20; ++i) {
            std::string name = std::string(palette->GetPanelName()) + "_" + std::to_string(i);
            if (UIComp* button = editor->GetComp(name.c_str())) palette->DrawItemButton(button, i);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Start();
    std::vector<std::string> parts = fwtest::SplitFuzzInput(data, size, 3);
    Put("editor.xml", parts[0]);
    Put("tilesets/tileset-fuzz.xml", parts[1]);
    std::vector<std::string> filters = {""};
    for (size_t from = 0; from < parts[2].size() && filters.size() < 8;) {
        size_t end = parts[2].find('\n', from);
        if (end == std::string::npos) end = parts[2].size();
        filters.push_back(parts[2].substr(from, end - from));
        from = end + 1;
    }
    ScreenStageEditor* editor = g_world->editor;
    if (!g_world->stage->Init(8, 8, 60)) abort();
    for (const char* name : {"LightPalette", "MarkerPalette", "SoundSourcePalette", "WallTilePalette",
                             "GroundTilePalette", "CameraPalette", "ScriptableSurfacePalette"})
        Exercise(editor, editor->FindPalette(name), filters);

    EditorLightPalette* lights = static_cast<EditorLightPalette*>(editor->FindPalette("LightPalette"));
    lights->SetFilter(nullptr, 1);
    lights->SetFilter(nullptr, 0);
    for (int i = 0; i < lights->GetItemCount(); ++i) {
        const StageLight* light = lights->GetItem(i)->value.light.get();
        if (!Finite(light->colour, 4) || !Finite(light->direction, 3) || !std::isfinite(light->radius) ||
            light->radius < 0 || light->radius > 100000 || !std::isfinite(lights->GetItem(i)->value.cone_angle))
            Fail("a light template out of range", std::to_string(i));
    }
    EditorMarkerPalette* markers = static_cast<EditorMarkerPalette*>(editor->FindPalette("MarkerPalette"));
    markers->SetFilter(nullptr, 1);
    markers->SetFilter(nullptr, 0);
    for (int i = 0; i < markers->GetItemCount(); ++i) {
        const StageMarker* marker = markers->GetItem(i)->value.get();
        if (!std::isfinite(marker->radius) || marker->radius < 0 || marker->radius > 100000 ||
            !std::isfinite(marker->transform.node.GetAngle()))
            Fail("a marker template out of range", std::to_string(i));
    }
    return 0;
}
