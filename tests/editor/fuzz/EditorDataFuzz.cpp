// The stage editor on data from the input: "editor.xml" through the tab titles and the light
// panel's presets, "kvorn/difficulty.xml" through the difficulty list, and a stage text through an
// undo restore. A tab always shows a title, a preset leaves the light's colour finite and within
// 0..1, the difficulty chosen is one of the four, and a snapshot the stage reader refuses leaves
// the stage as it was (and the current state its text); one it takes writes the same text again
// after a second read.
//
// Input: editor.xml, difficulty.xml, tab names (one a line) and the stage text, separated by the
// byte 0xFF.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <cmath>
#include <string>
#include <vector>

#include "../../framework/FrameworkTestSupport.h"
#include "../EditorTestSupport.h"
#include "core/EngineFlags.h"
#include "core/TextBuffer.h"
#include "data/DataManager.h"
#include "filesystem/FileSystemService.h"
#include "stage/StageObject.h"
#include "ui/ScreenManager.h"
#include "ui/components/UICompDropDownList.h"

namespace {

// The editor's test world, set up once for the whole run.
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
    // The input's files come first, before the game's data.
    VQ_FileSystem_AddSearchPath("mem://editorfuzz/", 1);
    VQI_SetVerbosity(3);  // the reports of broken input would fill the console
    atexit([] {
        ScreenManager::Data().stack.Clear();
        g_world->TearDown();
        delete g_world;
    });
}

void Put(const char* file, const std::string& bytes) {
    DataManager::ReleaseDatabaseByPath(file);
    const std::string path = std::string("mem://editorfuzz/") + file;
    VQ_FileSystem_DeleteFile(path.c_str());
    if (bytes.empty()) return;  // none: the game's own file is read
    vq_file_t* out = VQ_FileSystem_OpenFile(path.c_str(), "w");
    if (!out) abort();
    VQ_FileSystem_WriteFile(bytes.data(), (uint32_t)bytes.size(), out);
    VQ_FileSystem_CloseFile(out);
}

std::string Text(Stage* stage) {
    TextBuffer* text = stage->WriteXmlToMemory();
    std::string out(text && text->data ? text->data : "", text ? (size_t)text->length : 0);
    delete text;
    return out;
}

void Fail(const char* what, const std::string& detail) {
    fprintf(stderr, "%s\n%.2000s\n", what, detail.c_str());
    abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Start();
    std::vector<std::string> parts = fwtest::SplitFuzzInput(data, size, 4);
    Put("editor.xml", parts[0]);
    Put("kvorn/difficulty.xml", parts[1]);
    ScreenStageEditor* editor = g_world->editor;
    Stage* stage = g_world->stage;
    if (!stage->Init(8, 8, 60)) abort();
    editor->OnScreenMessage(nullptr, "EnterMode", "RESTART_STAGE");
    ScreenManager::Data().stack.Add(editor);
    editor->leaving = false;
    editor->OnEnter();

    // Tabs: the layout's own and the input's names.
    std::vector<std::string> tabs = {"AddStageObjects", "Ground", "Walls", "Stage", ""};
    for (size_t from = 0; from < parts[2].size() && tabs.size() < 64;) {
        size_t end = parts[2].find('\n', from);
        if (end == std::string::npos) end = parts[2].size();
        tabs.push_back(parts[2].substr(from, end - from));
        from = end + 1;
    }
    for (const std::string& tab : tabs) {
        editor->SelectTab(tab.c_str());
        // No tab (the panel closed) has no title; every named tab has one ("???" for a name editor.xml lacks).
        const bool none = tab.empty() || tab == "None";
        if (!none && ScreenManager::GetCompText(editor->GetComp("TabTitle")).Length() == 0)
            Fail("a tab without a title", tab);
    }

    // Every preset the light panel offers, chosen in turn.
    StageLight* light = stage->CreateLight(StageLight::kPoint, nullptr, 120, 120, 0);
    if (!light) abort();
    editor->SetInspected(light);
    UICompDropDownList* presets = static_cast<UICompDropDownList*>(editor->GetComp("Light_preset"));
    for (int i = 0; presets && i < presets->LineCount(); ++i) {
        presets->SetSelectedIndex(i);
        editor->OnClick(presets, 0);
        for (float channel : light->colour)
            if (!std::isfinite(channel) || channel < 0.0f || channel > 1.0f)
                Fail("a preset gave a colour outside 0..1", std::to_string(i));
    }

    // The difficulties: each line, then the name it stands for.
    editor->LoadDifficulties();
    UICompDropDownList* difficulties = static_cast<UICompDropDownList*>(editor->GetComp("KvornDifficulty"));
    for (int i = -1; difficulties && i <= difficulties->LineCount(); ++i) {
        difficulties->SetSelectedIndex(i);
        const std::string chosen = editor->SelectedDifficulty().Get();
        if (chosen != "DIFFICULTY_0" && chosen != "DIFFICULTY_1" && chosen != "DIFFICULTY_2" &&
            chosen != "DIFFICULTY_3")
            Fail("an unknown difficulty", chosen);
    }

    // The input's stage text as an older undo state, restored.
    StageEditorUndoStack undo;
    undo.Push(stage);
    stage->CreateMarker(300, 300, 0, 60);
    undo.Push(stage);
    const std::string before = Text(stage);
    StageEditorUndoEntry* older = undo.EntryForTests(0);
    if (!older) abort();
    delete older->snapshot;
    older->snapshot = new TextBuffer();
    older->snapshot->AppendBytes(parts[3].data(), (int32_t)parts[3].size());
    if (undo.Pop(stage)) {
        if (undo.Index() != 1) Fail("a restore left the index", std::to_string(undo.Index()));
        // What the stage took is written, read and written again alike.
        const std::string first = Text(stage);
        if (std::string(undo.Entry(0)->snapshot->data, (size_t)undo.Entry(0)->snapshot->length) != first)
            Fail("the restored state is not the stage's text", first);
        if (!stage->LoadFromXmlText(first.data(), first.size())) Fail("the stage refused its own text", first);
        const std::string second = Text(stage);
        if (first != second) Fail("a stage's text changed across a read", first + "\n----\n" + second);
    } else {
        if (undo.Index() != 2) Fail("a refused restore moved the index", std::to_string(undo.Index()));
        // The stage read back from its own text (the reader numbers objects in the file's order: a
        // light made before a marker changes places) is the stage as it was.
        const std::string kept = Text(stage);
        if (!stage->LoadFromXmlText(before.data(), before.size())) Fail("the stage refused its own text", before);
        if (kept != Text(stage)) Fail("a refused restore changed the stage", kept + "\n----\n" + Text(stage));
        if (!undo.Entry(1) ||
            std::string(undo.Entry(1)->snapshot->data, (size_t)undo.Entry(1)->snapshot->length) != kept)
            Fail("the current state is not the kept stage", kept);
    }
    editor->SetInspected(nullptr);
    editor->ClearSelection();
    ScreenManager::Data().stack.Clear();
    return 0;
}
