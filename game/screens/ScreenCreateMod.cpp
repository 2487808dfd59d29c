/*
 * Turns a short form into the folder of a new mod. A click on "CreateMod" copies the fields into
 * mod, has ValidateInput collect what is wrong with them, and either lists the errors in a popup
 * or goes on to make the folder, a preview image, a launch stage and mod-info.xml. The steps after
 * ReadFields work on mod, not on the components, so fields edited later count only at the next
 * such click. For a mod tagged STANDALONE the screen then offers the stage editor.
 */
#include "screens/ScreenCreateMod.h"

#include <string.h>

#include "core/Log.h"
#include "core/ProgramDescription.h"
#include "data/DataManager.h"
#include "data/XMLTextEscape.h"
#include "filesystem/FileCopy.h"
#include "filesystem/FileSystemService.h"
#include "framework/GameSettings.h"
#include "framework/MirefallowCore.h"
#include "graphics/GraphicsService.h"
#include "graphics/GraphicsTypes.h"
#include "screens/GameScreenServices.h"
#include "screens/MetagameServices.h"
#include "screens/ModScreens.h"
#include "ui/ScreenManager.h"
#include "ui/UISet.h"
#include "ui/components/UIComp.h"
#include "ui/components/UICompCheckbox.h"

const char* const ScreenCreateMod::kModsFolder = "docs://Kvorn Mods";

namespace {

const int kMaxFolderName = 64;

bool Exists(const std::string& path) { return VQ_FileSystem_FileExists(path.c_str()) != 0; }

// The format must hold one %s and no other conversion; a line longer than 1023 characters is cut.
std::string Format(const char* format, const std::string& value) {
    char line[1024];
    snprintf(line, sizeof line, format, value.c_str());
    return line;
}

}  // namespace

ScreenCreateMod::ScreenCreateMod() { SetName("CreateMod"); }

// The name becomes one folder directly under kModsFolder, so dots, slashes and colons are refused
// along with everything else outside the list: "My New Mod" passes, "../x" fails at its first
// character. The bytes of accented letters fail too.
bool ScreenCreateMod::FolderNameAllowed(const char* name) {
    if (!name) return false;
    const size_t length = strlen(name);
    if (length < 2 || length > (size_t)kMaxFolderName) return false;
    // A blank at either end would make a name the file systems treat differently.
    if (name[0] == ' ' || name[length - 1] == ' ') return false;
    for (size_t i = 0; i < length; ++i) {
        const char c = name[i];
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
                        c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

// Matches whole entries of a comma-separated list. For "LEVEL" in "LEVELS,LEVEL" the first hit is
// followed by 'S' and rejected; the search goes on one character later and accepts the hit at
// index 7, which has a comma before it and the end after it.
bool ScreenCreateMod::HasTag(const char* tags, const char* tag) {
    if (!tags || !tag || !*tag) return false;
    const size_t n = strlen(tag);
    for (const char* at = tags; (at = strstr(at, tag)) != nullptr; ++at) {
        const bool start = at == tags || at[-1] == ',';
        const bool end = at[n] == '\0' || at[n] == ',';
        if (start && end) return true;
    }
    return false;
}

bool ScreenCreateMod::OnLoad() {
    LoadUI("ui/editor/CreateMod.lua");
    mod.source_path = "My New Mod";
    mod.author = "Me";
    mod.title = "My Mod";
    mod.description = "My mod description.";
    mod.tags = "";
    // Puts the defaults into the fields, so that a click on "CreateMod" without any typing reads
    // the same values back.
    RefreshFields();
    if (UIComp* publish = GetComp("Publish")) publish->active = mod.source_path.Length() > 4;
    return true;
}

void ScreenCreateMod::OnDraw(float) {
    DrawComps();
    const float one = 1;
    VQ_Graphics_SetAlpha(&one);
    VQ_Graphics_SetColor(&one, &one, &one);
    VQ_Graphics_SetBlend(VQ_BLEND_NORMAL);
}

void ScreenCreateMod::OnEnter() {
    // Hidden on entry; CreateModBase shows it once a STANDALONE mod has been made.
    ScreenManager::SetCompVisible(GetComp("OpenStageEditorForPreview"), false);
    ScreenManager::SetCompVisible(GetComp("OpenWebsite"), !ModdingGuide().empty());
}

void ScreenCreateMod::RefreshFields() {
    ScreenManager::SetCompText(GetComp("ModFolder"), "%s", mod.source_path.Get());
    ScreenManager::SetCompText(GetComp("ModTitle"), "%s", mod.title.Get());
    ScreenManager::SetCompText(GetComp("ModAuthor"), "%s", mod.author.Get());
    ScreenManager::SetCompText(GetComp("ModDesc"), "%s", mod.description.Get());
}

// A text field the layout lacks leaves its value in mod as it was. The tags are built anew from
// the ticked boxes: "Tag_STANDALONE" and "Tag_LEVEL" give "STANDALONE,LEVEL", in component order
// and without blanks, the form HasTag expects.
void ScreenCreateMod::ReadFields() {
    if (!ui_set) return;
    if (UIComp* c = GetComp("ModFolder")) mod.source_path = ScreenManager::GetCompText(c);
    if (UIComp* c = GetComp("ModTitle")) mod.title = ScreenManager::GetCompText(c);
    if (UIComp* c = GetComp("ModAuthor")) mod.author = ScreenManager::GetCompText(c);
    if (UIComp* c = GetComp("ModDesc")) mod.description = ScreenManager::GetCompText(c);
    std::string tags;
    for (int i = 0; i < ui_set->GetNumberOfComps(); ++i) {
        UIComp* comp = ui_set->GetCompByIndex(i);
        if (!comp || comp->kind != UICOMP_CHECKBOX) continue;
        const std::string name = comp->name.Get();
        if (name.compare(0, 4, "Tag_") != 0 || !static_cast<UICompCheckbox*>(comp)->value) continue;
        if (!tags.empty()) tags += ",";
        tags += name.substr(4);
    }
    mod.tags = tags.c_str();
}

// Gathers the problems instead of stopping at the first, one line each; an empty result is the
// go-ahead for CreateModBase.
std::string ScreenCreateMod::ValidateInput() const {
    std::string lines;
    const char* name = mod.source_path.Get();
    if (strlen(name) < 2) {
        lines += "-Mod folder name needs to contain at least 2 characters.\n";
    } else if (!FolderNameAllowed(name)) {
        // Checked before any path is made of it: nothing outside the mods folder is ever looked at.
        lines += "-Mod folder name may only contain letters, digits, blanks, '-' and '_'.\n";
    } else {
        const std::string folder = std::string(kModsFolder) + "/" + name;
        const std::string info = folder + "/mod-info.xml";
        // CreateModBase writes to this path and to preview.jpg, so a folder that already has
        // either is refused rather than overwritten.
        if (Exists(info)) lines += Format("-Mod already exists in folder '%s'. (mod-info.xml exists)\n", info);
        if (Exists(folder + "/preview.jpg"))
            lines += Format("-Mod folder '%s' already exists. (preview.jpg exists)\n", info);
        if ((HasTag(mod.tags.Get(), "STANDALONE") || HasTag(mod.tags.Get(), "LEVEL")) &&
            Exists(folder + "/stage-preview.xml"))
            lines += Format("-Mod folder '%s' already exists. (stage-preview.xml exists)\n", info);
    }
    if (mod.title.Length() < 2) lines += "-Mod title needs be longer than one character.\n";
    if (mod.author.Length() < 2) lines += "-Mod author name needs be longer than one character.\n";
    if (mod.tags.IsEmpty()) lines += "-Select at least one tag to describe your mod.\n";
    // The fields go into mod-info.xml as they stand: what it could not give back is refused.
    const struct {
        const char* name;
        const char* text;
        bool multiline;
    } typed[] = {{"title", mod.title.Get(), false},
                 {"author name", mod.author.Get(), false},
                 {"description", mod.description.Get(), true},
                 {"tags", mod.tags.Get(), false}};
    for (const auto& field : typed) {
        // Null means that the text can be used; otherwise the returned words complete the sentence
        // begun with "-Mod title" or another field's name. Only the description is passed as
        // multiline.
        if (const char* problem = XML_TypedTextProblem(field.text, kTypedTextLimit, field.multiline))
            lines += std::string("-Mod ") + field.name + " " + problem + ".\n";
    }
    return lines;
}

void ScreenCreateMod::ShowPopup(const char* title, const std::string& text) {
    last_popup_title = title;
    last_popup_text = text;
    MirefallowCore::ShowEditorPopup(title, text.c_str(), nullptr, nullptr, nullptr);
}

void ScreenCreateMod::CreateModBase() {
    const std::string errors = ValidateInput();
    if (!errors.empty()) {
        ShowPopup("Mod info errors", errors);
        return;
    }
    const std::string folder = std::string(kModsFolder) + "/" + mod.source_path.Get();
    const std::string info = folder + "/mod-info.xml";
    // The folder name has passed FolderNameAllowed by now. The folders are created from the
    // outside in, and before the files that go into them.
    VQ_FileSystem_CreateDirectory(kModsFolder);
    VQ_FileSystem_CreateDirectory(folder.c_str());
    VQ_CopyFile("ui/editor/gfx/mod-default-preview.jpg", (folder + "/preview.jpg").c_str());
    VQ_CopyFile("ui/editor/mod-default-launch-stage.xml", (folder + "/launch-stage.xml").c_str());

    DMDatabase* database = DataManager::CreateDatabase(info.c_str());
    if (database) {
        vq_program_t* program = VQI_GetCurrentProgram();
        // The length is bounded by the array's size, so an id that fills the array without a
        // terminator is still copied correctly. With no current program the id is empty.
        std::string program_id = program ? std::string(program->id, strnlen(program->id, sizeof program->id)) : "";
        database->AddArray("INFO");
        database->SetValue("INFO", "required_program_id", "value", program_id.c_str());
        database->SetValue("INFO", "required_mod_api_version", "value", "1");
        database->SetValue("INFO", "mod_version", "value", "0.1.0");
        database->SetValue("INFO", "title", "value", mod.title.Get());
        database->SetValue("INFO", "author", "value", mod.author.Get());
        database->SetValue("INFO", "description", "value", mod.description.Get());
        if (!mod.tags.IsEmpty()) database->SetValue("INFO", "tags", "value", mod.tags.Get());
        database->AddArray("PLAY");
        // Must stay the name under which the stage was copied above; OnClick builds the editor's
        // path from the same name.
        database->SetValue("PLAY", "launch_stage", "value", "launch-stage.xml");
        if (!database->Save(info.c_str(), 0)) VQ_Log(1, "CreateMod: unable to save '%s'.", info.c_str());
        DataManager::ReleaseDatabase(database);
    }

    std::string message = Format("Mod base created at %s.", info);
    const bool standalone = HasTag(mod.tags.Get(), "STANDALONE");
    // Set both ways, so making an ordinary mod after a standalone one hides the button again.
    ScreenManager::SetCompVisible(GetComp("OpenStageEditorForPreview"), standalone);
    if (standalone) message += "\n\nLaunch stage saved as launch-stage.xml";
    ShowPopup("Success!", message);
}

void ScreenCreateMod::OnBackAction(int) { ScreenManager::PopScreen(this, true); }

bool ScreenCreateMod::OnClick(UIComp* comp, int) {
    if (!comp) return true;
    const char* name = comp->name.Get();
    if (strcmp(name, "CreateMod") == 0) {
        ReadFields();
        CreateModBase();
    } else if (strcmp(name, "OpenStageEditorForPreview") == 0) {
        // A refused "CreateMod" leaves its bad name in mod while the button from an earlier
        // success may still be showing, so the name is checked again before a path is made of it.
        // The limit of 64 characters also keeps the path well inside its buffer.
        if (!FolderNameAllowed(mod.source_path.Get())) return true;
        char path[512];
        snprintf(path, sizeof path, "%s/%s/%s", kModsFolder, mod.source_path.Get(), "launch-stage.xml");
        // The editor is sent the path before it is entered.
        ScreenManager::SendScreenMessage(this, Screen::FindScreen("StageEditor"), "FilePickerLoadStage", path);
        GameScreens::Services()->EnterStageEditor(1);
    } else if (strcmp(name, "OpenMyDocuments") == 0) {
        ShowPopup("Mods folder", OpenModFolder(kModsFolder));
    } else if (strcmp(name, "OpenWebsite") == 0) {
        const std::string shown = OpenModdingGuide();
        if (!shown.empty()) ShowPopup("Modding guide", shown);
    } else if (strcmp(name, "Back") == 0) {
        ScreenManager::PopScreen(this, true);
    }
    return true;
}
