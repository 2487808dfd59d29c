#pragma once
// ScreenCreateMod ("CreateMod"): starts a new mod. It reads a folder name, title, author,
// description and the checked "Tag_" boxes, checks them, and makes the mod's folder under
// "docs://Kvorn Mods" with a preview picture, a launch stage and "mod-info.xml". The folder name is
// a single plain name (letters, digits, blanks, '-', '_'), so the folder always lies directly in
// the mods folder. Main thread.
#include <string>

#include "framework/ModDescription.h"
#include "ui/Screen.h"

class ScreenCreateMod : public Screen {
public:
    static const char* const kModsFolder;
    // The most bytes a typed field takes once escaped for mod-info.xml (the reader takes twice this
    // in one tag).
    static const size_t kTypedTextLimit = 16384;

    ScreenCreateMod();

    bool OnLoad() override;
    void OnDraw(float) override;
    void OnDrawComp(UIComp*) override {}
    void OnUpdate(float) override { ReadFields(); }
    void OnEnter() override;
    void OnLeave() override {}
    bool OnClick(UIComp* comp, int) override;
    void OnBackAction(int) override;  // Escape or the pad's back: as "Back"
    bool OnInput(const vq_event_t*) override { return true; }
    bool OnScreenMessage(Screen*, const char*, const char*) override { return true; }

    void RefreshFields();
    void ReadFields();
    // The error lines ("" when the fields are usable): among them one for each typed field that
    // mod-info.xml could not give back exactly (not UTF-8, control characters, too long).
    std::string ValidateInput() const;
    // Validates and, when all is well, makes the mod's folder and files; the popup's text.
    void CreateModBase();

    // Whether a folder name is a single plain name of 2 to 64 allowed characters.
    static bool FolderNameAllowed(const char* name);
    // Whether the comma-separated list holds the item whole.
    static bool HasTag(const char* tags, const char* tag);

    // The mod being edited: source_path holds the folder name, not a path.
    ModDescription mod;
    // Title and text of the last popup (tests read them).
    std::string last_popup_title;
    std::string last_popup_text;

private:
    void ShowPopup(const char* title, const std::string& text);
};
