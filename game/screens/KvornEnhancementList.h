#pragma once
// KvornEnhancementList ("ui/KvornEnhancementList.lua"): the developer screen over the enhancement
// catalogue (array ENHANCEMENTS of "enhancements/enhancements.xml"): every entry as an icon button
// coloured by its implementation state, the selected entry's details, and five tools that rewrite
// the catalogue's medal requirements, make placeholder icons, write an HTML overview and a
// printable icon template, and move icons nothing uses to the trash. The tools act in developer
// mode only (checked at each click); every file is written whole and renamed, and ids that would
// leave their folder as paths are skipped with one report. Main thread.
#include <string>
#include <vector>

#include "ui/Screen.h"

class DMArray;
class DMNode;
class Enhancement;
struct vq_bitmap_t;

class KvornEnhancementList : public Screen {
public:
    KvornEnhancementList();

    bool OnLoad() override;
    void OnDraw(float) override;
    void OnDrawComp(UIComp* component) override;
    void OnEnter() override;
    void OnBackAction(int) override;
    bool OnDefaultCompChanged(UICursor*, UIComp* from, UIComp* to) override;
    bool OnClick(UIComp* component, int) override;
    bool OnInput(const vq_event_t* event) override;
    bool OnScreenMessage(Screen*, const char*, const char*) override { return false; }

    struct Entry {
        Enhancement* enhancement = nullptr;  // not owned; null when the id names none
        vq_bitmap_t* icon = nullptr;         // the enhancement's, not owned
        std::string id, title, description, extra;
    };

    // Where the tools read and write: the data package holding the catalogue ("res://base"), the
    // folder of the HTML page and the template ("res://"), and the icon trash
    // ("user://trash/enhancement-icons"). Tests point them at a copy.
    static void SetFolders(const char* data, const char* output, const char* trash);

    void Refresh();
    void Select(int index);
    // The tools (developer mode is checked by the click, not here).
    void CalculateMedalRequirements();
    void GenerateMissingIcons();
    bool GenerateHTML();
    bool GenerateTemplate();
    // Moves every unreferenced "*.png" of the icon folder to the trash; the number moved.
    int DeleteUnreferencedIcons();
    // The catalogue as XML over its file.
    bool SaveCatalogue();
    // The page for the catalogue array, exactly as written.
    static std::string BuildHTML(DMArray* catalogue);
    // The medal requirement the group's k-th matching enhancement gets.
    static int MedalRequirement(int start, const char* rounding, int k);
    // An id usable in a file name: not empty, without "/", "\", ".." or ":".
    static bool IsSafeId(const char* id);

    std::vector<Entry> entries;
    int selected = -1;
    int with_icon = 0;
    int implemented = 0;
    DMArray* catalogue = nullptr;  // the data manager's, not owned
};
