// The stage editor's tests: the game's data as res:// (its base package a search path), a fresh
// user folder (docs:// under it), the fixtures of tests/fixtures/editor found as "stages/ci/..." (docs://fixtures/),
// the screen framework on the recording renderer, one stage and one editor screen.
#pragma once

#include <string>

#include "GraphicsTestSupport.h"
#include "editor/ScreenStageEditor.h"
#include "stage/Stage.h"

class EditorTest : public GraphicsTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The host path of docs://Kvorn Editor/<relative>.
    std::string OutputPath(const std::string& relative) const;
    static std::string ReadFile(const std::string& host_path);
    static std::string Fixture(const char* name);
    // The stage's whole text as the stage writer makes it.
    std::string StageText() const;
    // Sends a screen message to the editor as another screen would.
    void Message(const char* key, const char* value = "");
    // Clicks the editor's component of that name (it must exist).
    void Click(const char* name);
    void SetText(const char* component, const char* text);

    // The host folder of docs://fixtures/, a search path behind the game's data.
    std::string FixturesPath() const { return user_ + "/documents/fixtures/"; }
    std::string user_;
    Stage* stage = nullptr;
    ScreenStageEditor* editor = nullptr;
};
