#pragma once
// ScreenFilePicker ("FilePicker", ui/editor/FilePicker.lua): the editor's chooser of a data file.
// It lists the files of one or more folders (";"-separated) matching the wildcards, narrows the
// list by the filter text as it is typed (spaces never stay), previews images and plays sounds (its
// sound button shown only while a sound is selected), and answers the screen below with the chosen
// name (every ".wav", ".mp3", ".ogg" removed) under the request's key when it leaves, unless
// cancelled. The filter typed for a folder text comes back
// the next time the picker opens on the same text. A scan takes at most kMaximumFiles names.
// Opened by MirefallowCore::OpenFilePicker. Main thread only.
#include <map>
#include <string>
#include <vector>

#include "editor/screens/EditorSubScreen.h"
#include "ui/Screen.h"

class ScreenFilePicker : public Screen {
public:
    static constexpr int kMaximumFiles = 20000;

    ScreenFilePicker();

    bool OnLoad() override;
    void OnDraw(float) override;
    void OnDrawComp(UIComp* component) override;
    void OnUpdate(float dt) override;
    void OnEnter() override;
    void OnLeave() override;
    void OnBackAction(int) override;
    bool OnClick(UIComp* component, int) override;
    bool OnInput(const vq_event_t* event) override;
    bool OnScreenMessage(Screen*, const char* key, const char* value) override;

    void ScanFolders();
    void ScanFolder(const char* folder);
    void RefreshFileList();
    // The selected line as the answer; false without a line, with an empty line or without a key.
    bool TakeSelection();
    bool IsImageSelected();
    // The selected line names a sound ("Play sound" is shown for these only).
    bool IsSoundSelected();
    void DrawPreview(UIComp* component);
    void PlayPreviewSound();
    void HandleDoubleClick(float x, float y);

    const std::vector<std::string>& FoundFiles() const { return found_; }
    const std::string& SearchFolder() const { return search_folder_; }
    const std::string& Wildcard() const { return wildcard_; }
    bool IncludesSubfolders() const { return include_subfolders_; }
    const std::string& Filter() const { return filter_; }
    const std::string& Answer() const { return answer_; }
    int PreviewChannel() const { return preview_channel_; }

private:
    std::string SelectedText();
    void TakeAndClose();

    bool select_none_allowed_ = false;
    std::string search_folder_;
    std::string wildcard_{"*.*"};
    bool include_subfolders_ = false;
    std::vector<std::string> found_;
    std::string answer_key_;
    std::string answer_;
    bool cancelled_ = false;
    std::string filter_;
    int preview_channel_ = 0;
    EditorSubScreen::DoubleClick double_click_;
    std::map<std::string, std::string> remembered_filters_;
    bool cut_reported_ = false;
};
