/*
 * Shows the enhancement catalogue as a grid of numbered buttons and runs the tools that rewrite
 * its data. OnEnter fetches the array and Refresh turns it into one entry per node, so node index,
 * entry index and the number in a button's name "Enhancement_<n>" are the same value; drawing,
 * focus and clicks read that number back to find their entry. The tools bypass the entries and
 * edit the array's nodes in memory, and SaveCatalogue then writes the node's whole database. The
 * folders the tools write to are shared by the whole module and should be set before a tool runs.
 */
#include "screens/KvornEnhancementList.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <set>

#include "actors/ActorPresentation.h"
#include "actors/CombatServices.h"
#include "actors/EnhancementCatalogue.h"
#include "core/CoreServices.h"
#include "core/EngineFlags.h"
#include "core/Events.h"
#include "core/InputState.h"
#include "core/Log.h"
#include "core/vq_api.h"
#include "data/DataBase.h"
#include "data/DataManager.h"
#include "filesystem/FileSystemService.h"
#include "graphics/Bitmaps.h"
#include "graphics/GraphicsService.h"
#include "graphics/Text.h"
#include "missions/MetaText.h"
#include "screens/MetagameServices.h"
#include "ui/ScreenManager.h"
#include "ui/components/UIComp.h"
#include "ui/components/UICompImage.h"

namespace {

const char kCatalogueFile[] = "enhancements/enhancements.xml";
// Upper bound of the button numbers Refresh looks up; it stops sooner at the first number the
// layout lacks.
const int kMaxButtons = 200;

// Only the tools use these folders. OnEnter finds the catalogue through MetaText::DataPath
// instead, so SetFolders does not redirect what the screen loads.
std::string g_data_folder = "res://base";
std::string g_output_folder = "res://";
std::string g_trash_folder = "user://trash/enhancement-icons";

std::string Join(const std::string& folder, const std::string& file) {
    if (folder.empty()) return file;
    return folder.back() == '/' ? folder + file : folder + "/" + file;
}

// A null node or a missing key reads as an empty text, so callers can dereference, compare or
// append the result without a null check.
const char* Value(DMNode* node, const char* key) {
    const char* v = node ? node->GetValue(key) : nullptr;
    return v ? v : "";
}

bool Tagged(DMNode* node, const char* tag) { return MetaText::ListHas(Value(node, "tags"), tag); }

// A node the generated pages and icons cover: not SPECIAL and with a category.
bool Listed(DMNode* node) { return node && !Tagged(node, "SPECIAL") && *Value(node, "category"); }

// The decimal number right after the prefix, or -1. "Enhancement_12" gives 12 and so does
// "Enhancement_12x", since reading stops at the first other character; "EnhancementIcon" lacks the
// underscore and gives -1. Giving up above 100000 keeps the sum far from overflow.
int NumberAfter(const char* name, const char* prefix) {
    const size_t n = strlen(prefix);
    if (!name || strncmp(name, prefix, n) != 0) return -1;
    const char* p = name + n;
    if (*p < '0' || *p > '9') return -1;
    long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > 100000) return -1;
    }
    return (int)value;
}

bool WriteText(const std::string& path, const std::string& text) {
    if (VQI_WriteWholeFile(path.c_str(), text.data(), text.size()) == 1) return true;
    VQ_Log(2, "KvornEnhancementList: '%s' could not be written; the old file is kept.", path.c_str());
    return false;
}

// Reports each kind of refused id once per run of a tool.
void ReportUnsafe(bool* reported, const char* id) {
    // The flag belongs to one run of the calling tool, so the next run reports again; within a run
    // only the first refused id is named.
    if (*reported) return;
    *reported = true;
    VQ_Log(1, "KvornEnhancementList: the id '%.64s' cannot name a file (it holds '/', '\\', '..' or ':'); skipped.",
           id ? id : "");
}

// Creates the folder and the folders above it that are missing (below the scheme's root).
void MakeFolders(const std::string& path) {
    const size_t root = path.find("://");
    for (size_t at = root == std::string::npos ? 0 : root + 3; at <= path.size(); ++at)
        if (at == path.size() || path[at] == '/') {
            const std::string prefix = path.substr(0, at);
            if (!prefix.empty() && !VQ_FileSystem_FileExists(prefix.c_str()))
                VQ_FileSystem_CreateDirectory(prefix.c_str());
        }
}

// Appends to the text without clearing it, so callers pass an empty one. An empty file is a
// success with no bytes; only a failed open returns false.
bool ReadWhole(const char* path, std::string* out) {
    vq_file_t* file = VQ_FileSystem_OpenFile(path, "rb");
    if (!file) return false;
    char buffer[4096];
    uint32_t n;
    while ((n = VQ_FileSystem_ReadFile(buffer, sizeof buffer, file)) > 0) out->append(buffer, n);
    VQ_FileSystem_CloseFile(file);
    return true;
}

}  // namespace

KvornEnhancementList::KvornEnhancementList() { SetName("KvornEnhancementList"); }

// Null puts that one folder back to its default. An empty text is kept as it is and makes Join
// return bare file names.
void KvornEnhancementList::SetFolders(const char* data, const char* output, const char* trash) {
    g_data_folder = data ? data : "res://base";
    g_output_folder = output ? output : "res://";
    g_trash_folder = trash ? trash : "user://trash/enhancement-icons";
}

bool KvornEnhancementList::OnLoad() {
    LoadUI("ui/KvornEnhancementList.lua");
    return true;
}

void KvornEnhancementList::OnDraw(float) { DrawComps(); }

// The null test comes first because the searches need a real text. Single dots are allowed: "a.b"
// passes and "a..b" does not, which lets DeleteUnreferencedIcons test whole file names such as
// "fire.png" too.
bool KvornEnhancementList::IsSafeId(const char* id) {
    return id && *id && !strchr(id, '/') && !strchr(id, '\\') && !strstr(id, "..") && !strchr(id, ':');
}

void KvornEnhancementList::OnEnter() {
    // Must come before Refresh, which reads this pointer. If the array is null, Refresh leaves the
    // list empty and the counts at zero.
    catalogue = DataManager::GetArray(MetaText::DataPath(kCatalogueFile).c_str(), "ENHANCEMENTS");
    Refresh();
}

// Rebuilds the entries, the two counts and the button texts from the current array. The selection
// is not touched, so code using it has to check its range again.
void KvornEnhancementList::Refresh() {
    entries.clear();
    with_icon = implemented = 0;
    for (int i = 0; catalogue && i < catalogue->GetNumberOfNodes(); ++i) {
        DMNode* node = catalogue->GetNodeByIndex(i);
        // A null node, or one without an id, still gets an entry, titled "ERROR". Leaving it out
        // would shift every later entry away from its node index, which is also the "#<n>" the
        // details show.
        Entry entry;
        entry.id = node && node->id ? node->id : "";
        entry.enhancement = entry.id.empty() ? nullptr : EnhancementManager::FindEnhancement(entry.id.c_str());
        if (entry.enhancement) {
            entry.icon = entry.enhancement->GetIcon();
            entry.title = entry.enhancement->GetTitle();
            entry.description = entry.enhancement->GetDescription();
            // Only enhancements with an icon at least one pixel wide enter the percentage, and the
            // implemented ones are counted among them, so it stays within 0 to 100. With 3 of 8
            // implemented the line reads 37%, as the integer division drops the rest; no icons at
            // all reads 0%.
            if (entry.icon && entry.icon->width >= 1) {
                ++with_icon;
                if (!MetaText::ListHas(entry.enhancement->tags.Get(), "NOT_IMPLEMENTED")) ++implemented;
            }
        } else {
            entry.title = "ERROR";
        }
        entries.push_back(entry);
    }
    ScreenManager::SetCompText(GetComp("ImplementedPercentage"), "%d%% implemented (%d / %d)",
                               with_icon > 0 ? implemented * 100 / with_icon : 0, implemented, with_icon);
    for (int i = 0; i < kMaxButtons; ++i) {
        char name[32];
        snprintf(name, sizeof name, "Enhancement_%d", i);
        UIComp* button = GetComp(name);
        // Buttons are taken to be numbered without gaps, so the first missing one ends the loop.
        // Entries beyond the last button stay in the list but cannot be seen or picked.
        if (!button) break;
        if (i < (int)entries.size()) {
            const Entry& e = entries[(size_t)i];
            if (e.enhancement)
                ScreenManager::SetCompText(button, "|img src='%s' scale=0.5|",
                                           e.icon && e.icon->name ? e.icon->name : "!NONE");
            else
                ScreenManager::SetCompText(button, "%s", "?");
            button->color[3] = 1.0f;
        } else {
            ScreenManager::SetCompText(button, "%s", "");
            // The faded look of a spare button lasts because OnDrawComp returns early for numbers
            // without an entry and leaves the colour alone.
            button->color[3] = 0.25f;
        }
    }
}

void KvornEnhancementList::OnDrawComp(UIComp* component) {
    const int n = component ? NumberAfter(component->name.Get(), "Enhancement_") : -1;
    if (n < 0 || n >= (int)entries.size()) return;
    float* c = component->color;
    // The component keeps its colour between draws, so it goes back to full white before a tint is
    // applied; otherwise an old tint would outlive leaving developer mode.
    c[0] = c[1] = c[2] = c[3] = 1.0f;
    const Enhancement* e = entries[(size_t)n].enhancement;
    if (!VQ_IsDeveloperModeEnabled() || !e) return;
    // This tag is tested first and wins when an enhancement carries both. It clears one colour
    // component, the other tag two, which keeps the two states apart on screen.
    if (MetaText::ListHas(e->tags.Get(), "REQUIRES_TESTING")) {
        c[2] = 0.0f;
    } else if (MetaText::ListHas(e->tags.Get(), "NOT_IMPLEMENTED")) {
        c[1] = c[2] = 0.0f;
    }
}

// Fills the detail panel only; the member "selected" is set by OnDefaultCompChanged. An index out
// of range, such as that of a spare button, clears the texts and shows the "!NONE" image.
void KvornEnhancementList::Select(int index) {
    UIComp* icon = GetComp("EnhancementIcon");
    const bool valid = index >= 0 && index < (int)entries.size();
    const Entry* e = valid ? &entries[(size_t)index] : nullptr;
    // The kind is checked before the static cast, which has no check of its own: a layout using
    // another component type under this name is simply left without a picture.
    if (icon && icon->kind == UICOMP_IMAGE) {
        UICompImage* image = static_cast<UICompImage*>(icon);
        if (e && e->icon)
            image->SetBitmap(e->icon);
        else
            image->TakeBitmapByName("!NONE");
    }
    if (e) {
        ScreenManager::SetCompText(GetComp("EnhancementId"), "#%d: %s", index, e->id.c_str());
        ScreenManager::SetCompText(GetComp("EnhancementName"), "%s", e->title.c_str());
        ScreenManager::SetCompText(GetComp("EnhancementDesc"), "%s", e->description.c_str());
    } else {
        ScreenManager::SetCompText(GetComp("EnhancementId"), "%s", "");
        ScreenManager::SetCompText(GetComp("EnhancementName"), "%s", "(none)");
        ScreenManager::SetCompText(GetComp("EnhancementDesc"), "%s", "");
    }
}

bool KvornEnhancementList::OnDefaultCompChanged(UICursor*, UIComp*, UIComp* to) {
    const int n = to ? NumberAfter(to->name.Get(), "Enhancement_") : -1;
    if (n >= 0) {
        // The number is stored even when no entry has it; OnInput checks the range before using
        // it. Focus moving to any other component keeps the last selection, so the details stay
        // while the user goes to a tool button.
        selected = n;
        Select(n);
    }
    return true;
}

void KvornEnhancementList::OnBackAction(int) { ScreenManager::PopScreen(this, true); }

bool KvornEnhancementList::OnClick(UIComp* component, int) {
    if (!component) return true;
    const char* name = component->name.Get();
    // Handled ahead of the developer mode test, so the screen can be closed in either mode.
    if (strcmp(name, "Close") == 0) {
        ScreenManager::PopScreen(this, true);
        return true;
    }
    // The tools rewrite data: never outside developer mode, whatever opened the screen.
    if (!VQ_IsDeveloperModeEnabled()) return true;
    const int n = NumberAfter(name, "Enhancement_");
    if (n >= 0) {
        // A click shows the entry's details but leaves "selected" alone, so the entry OnInput
        // edits is still the one that last got the focus.
        Select(n);
    } else if (strcmp(name, "CalculateMedalRequirements") == 0) {
        CalculateMedalRequirements();
    } else if (strcmp(name, "GenerateMissingIcons") == 0) {
        GenerateMissingIcons();
    } else if (strcmp(name, "GenerateHTML") == 0) {
        GenerateHTML();
    } else if (strcmp(name, "GenerateTemplate") == 0) {
        GenerateTemplate();
    } else if (strcmp(name, "DeleteUnreferencedIcons") == 0) {
        DeleteUnreferencedIcons();
    }
    return true;
}

// Adds k to the power 1.4, cut to a whole number, to the start value. With start 10, k = 0 gives
// 10, k = 2 gives 12 (2.64 is cut to 2) and k = 5 gives 19 (9.52 is cut to 9). For positive values
// EVEN rounds down, 19 to 18, and ODD lifts an even value by one, 12 to 13. Null or any other
// rounding text changes nothing.
int KvornEnhancementList::MedalRequirement(int start, const char* rounding, int k) {
    const double grown = (double)powf((float)k, 1.4f);
    // The sum is made in 64 bits so that it cannot overflow before Saturate brings it into the
    // 32-bit range.
    const int64_t v = (int64_t)start + (int64_t)grown;
    const int32_t value = MetaText::Saturate(v);
    if (rounding && strcmp(rounding, "EVEN") == 0) return value / 2 * 2;
    if (rounding && strcmp(rounding, "ODD") == 0) return MetaText::Saturate((int64_t)(value / 2) * 2 + 1);
    return value;
}

bool KvornEnhancementList::SaveCatalogue() {
    if (!catalogue || !catalogue->database) return false;
    // The text buffer is owned here and has to be deleted whether or not the write succeeds. After
    // a failed write the edits remain in the nodes in memory, so a later save includes them.
    TextBuffer* text = catalogue->database->BuildXML();
    if (!text) return false;
    const std::string path = Join(g_data_folder, kCatalogueFile);
    const bool ok = VQI_WriteWholeFile(path.c_str(), text->data, (size_t)text->length) == 1;
    delete text;
    if (!ok) VQ_Log(2, "KvornEnhancementList: '%s' could not be written; the old file is kept.", path.c_str());
    return ok;
}

// Numbers the enhancements of each group in catalogue order, which makes that order part of the
// result: a node inserted in the middle raises the requirement of the later ones in its group. A
// category listed by two groups ends up with the value of the later group.
void KvornEnhancementList::CalculateMedalRequirements() {
    VQ_Log(0, "Calculating Medal Requirements...");
    DMDatabase* groups = DataManager::GetDatabase(MetaText::DataPath("kvorn/enhancement-groups.xml").c_str());
    for (int g = 0; groups && catalogue && g < groups->GetNumberOfArrays(); ++g) {
        DMArray* group = groups->GetArrayByIndex(g);
        if (!group) continue;
        const char* categories = group->GetArrayValue("categories");
        const char* start_text = group->GetArrayValue("medal_requirement_start");
        const char* rounding = group->GetArrayValue("rounding");
        const int start = (int)MetaText::ReadReal(start_text, 0.0f, -100000.0f, 100000.0f,
                                                  "enhancement-groups.xml medal_requirement_start");
        // Restarts for each group and rises only for matching nodes, because the increment sits
        // behind the filter. With start 10 and no rounding, the first three matches get 10, 11 and
        // 12, however many other nodes lie between them.
        int k = 0;
        for (int i = 0; i < catalogue->GetNumberOfNodes(); ++i) {
            DMNode* node = catalogue->GetNodeByIndex(i);
            const char* category = Value(node, "category");
            if (!node || !*category || !MetaText::ListHas(categories, category)) continue;
            char text[16];
            snprintf(text, sizeof text, "%d", MedalRequirement(start, rounding, k++));
            node->SetValue("medal_requirement", text);
        }
    }
    SaveCatalogue();
}

void KvornEnhancementList::GenerateMissingIcons() {
    VQ_Log(0, "Generating missing icons for enhancements...");
    bool reported = false;
    for (int i = 0; catalogue && i < catalogue->GetNumberOfNodes(); ++i) {
        DMNode* node = catalogue->GetNodeByIndex(i);
        if (!Listed(node)) continue;
        if (!IsSafeId(node->id)) {
            ReportUnsafe(&reported, node->id);
            continue;
        }
        VQ_Log(0, "Generating icon for '%s'...", node->id);
        // Done before the file check, so each listed node with a usable id loses its "icon" value,
        // also when its picture already exists. The save at the end makes this permanent.
        node->RemoveValue("icon");
        const std::string path = Join(g_data_folder, std::string("enhancements/icons/") + node->id + ".png");
        // An existing picture is never drawn over, so finished artwork survives and the tool can
        // be run repeatedly.
        if (VQ_FileSystem_FileExists(path.c_str())) {
            VQ_Log(0, "Icon file already exists, skipping...");
            continue;
        }
        // The label drawn on the icon comes from the id: "FIRE_BALL" becomes "fire ball". Only the
        // letters A to Z are changed, other bytes pass through.
        std::string label = node->id;
        for (char& ch : label) {
            if (ch == '_')
                ch = ' ';
            else if (ch >= 'A' && ch <= 'Z')
                ch = (char)(ch - 'A' + 'a');
        }
        WriteIconImages(120, 120, label.c_str(), path.c_str());
    }
    SaveCatalogue();
}

// Builds the page from the array alone, touching neither files nor members. A null array gives a
// valid page without rows. The pictures are linked by node id relative to the page, the same
// naming GenerateMissingIcons uses for its files.
std::string KvornEnhancementList::BuildHTML(DMArray* array) {
    std::string html =
        "\t\t<html><head>\n"
        "\t<title>Kvorn Enhancements</title>\n"
        "\t<style>\n"
        "\t\thtml { background-color: #222; font: 20px/2 arial, sans-serif; }\n"
        "\t\th1 { font: 33px/2 arial, sans-serif; margin: 0 0 0 0; text-indent: 0px; color: #bbb\t}\n"
        "\t\th2 { font: 23px/2 arial, sans-serif; margin: 0 0 0 0; text-indent: 0px; color: #888\t}\n"
        "\t\tp {\tfont: 20px/2 arial, sans-serif; margin: 0 0 0 0; text-indent: 0px; color: #aaaaaa }\n"
        "\t</style>\n"
        "</head><body>\n";
    bool reported = false;
    for (int i = 0; array && i < array->GetNumberOfNodes(); ++i) {
        DMNode* node = array->GetNodeByIndex(i);
        if (!Listed(node)) continue;
        if (!IsSafeId(node->id)) {
            ReportUnsafe(&reported, node->id);
            continue;
        }
        html += "    <table><tr><td>\n";
        html +=
            std::string("<img src=\"./icons/") + node->id + ".png\" /><h2>" + Value(node, "title") + "</h2></td><td>\n";
        html += std::string("<p>") + Value(node, "description") + "</p></td></tr></table><br />\n";
    }
    html += "</body></html>";
    return html;
}

bool KvornEnhancementList::GenerateHTML() {
    VQ_Log(0, "Generating enhancement HTML...");
    return WriteText(Join(g_output_folder, "enhancements.html"), BuildHTML(catalogue));
}

bool KvornEnhancementList::GenerateTemplate() {
    vq_graphics_api_t* g = vq ? vq->graphics : nullptr;
    // Checked before anything is created, so these early returns have nothing to release.
    if (!g || !g->CreateBitmap || !catalogue) {
        VQ_Log(1, "KvornEnhancementList: no renderer to draw the icon template on.");
        return false;
    }
    vq_bitmap_desc_t desc = {VQ_TEXTURE_FORMAT_RGBA8, VQ_TEXTURE_TYPE_2D, 1, 1536, 2048, 1, 1, 0, 0};
    vq_bitmap_t* target = g->CreateBitmap("IMGTemp", &desc);
    if (!target) {
        VQ_Log(1, "KvornEnhancementList: the template's render target was not made.");
        return false;
    }
    // Everything drawn from here to PopRenderTargets lands in the temporary bitmap. The loop must
    // not return early, or the target would stay pushed.
    g->PushRenderTarget(target);
    g->ClearScreen(1.0f, 1.0f, 1.0f);
    // The drawing calls take their values by pointer, so even constants need a named variable.
    const float one = 1.0f, zero = 0.0f, small = 0.75f, black = 0.0f;
    const int32_t centre = VQ_ALIGN_CENTER;
    g->SetAlpha(&one);
    g->SetColor(&black, &black, &black);
    for (int k = 0; k < catalogue->GetNumberOfNodes(); ++k) {
        DMNode* node = catalogue->GetNodeByIndex(k);
        if (!Listed(node)) continue;
        // Ten cells a row, 120 apart, placed by catalogue index: k = 23 is centred at x = 480, y =
        // 360, its frame runs from 450 to 510 and 330 to 390, and the title starts at y = 392. A
        // node that is not listed leaves its cell blank, so the others keep their places.
        const float x = (float)(k % 10 + 1) * 120.0f, y = (float)(k / 10 + 1) * 120.0f;
        const float left = x - 30.0f, right = x + 30.0f, top = y - 30.0f, bottom = y + 30.0f;
        g->DrawLine(&left, &top, &right, &top);
        g->DrawLine(&right, &top, &right, &bottom);
        g->DrawLine(&right, &bottom, &left, &bottom);
        g->DrawLine(&left, &bottom, &left, &top);
        float tx = x, ty = y + 32.0f;
        g->SetTextTransform(&small, &small, &zero);
        g->SetTextAlign(&centre);
        g->DrawText(nullptr, &tx, &ty, "%s", Value(node, "title"));
    }
    // Text scale goes back to 1 so that text drawn later does not inherit the 0.75.
    g->SetTextTransform(&one, &one, &zero);
    g->PopRenderTargets();
    bool written = false;
    const std::string path = Join(g_output_folder, "enh-template.jpg");
    // The drawn picture has to be copied into the bitmap's pixels before it can be saved. If the
    // renderer lacks that call or the copy fails, no file is written and the result is false.
    if (g->CopyBitmapRenderTargetDataToPixels && g->CopyBitmapRenderTargetDataToPixels(target) && target->pixels)
        written = g->SaveBitmap(target, path.c_str(), 100) != 0;
    if (!written) VQ_Log(1, "KvornEnhancementList: the template could not be written to '%s'.", path.c_str());
    g->ReleaseBitmap(target);
    return written;
}

int KvornEnhancementList::DeleteUnreferencedIcons() {
    // The used icons' file names: "enhancements/icons/<icon>.png" of every listed enhancement.
    std::vector<std::string> used;
    // First step: collect the names in use from the loaded enhancements, not from the catalogue
    // array. Special ones are passed over, so an icon only they use counts as unreferenced.
    for (int i = 0; i < EnhancementManager::GetNumberOfEnhancements(); ++i) {
        Enhancement* e = EnhancementManager::GetEnhancementByIndex(i);
        if (!e || !e->icon || !e->icon->name || e->isSpecial || MetaText::ListHas(e->tags.Get(), "SPECIAL")) continue;
        std::string icon = e->icon->name;
        // The bitmap's name may carry the folder and extension already.
        const size_t slash = icon.find_last_of('/');
        // Brings all spellings to one form: "fire", "fire.png" and "enhancements/icons/fire.png"
        // each end up as the last of these.
        if (slash != std::string::npos) icon = icon.substr(slash + 1);
        if (icon.size() > 4 && icon.compare(icon.size() - 4, 4, ".png") == 0) icon.resize(icon.size() - 4);
        used.push_back("enhancements/icons/" + icon + ".png");
    }
    const std::string folder = Join(g_data_folder, "enhancements/icons");
    vq_string_list_t* files = VQ_FileSystem_FindFiles(folder.c_str(), "*.png", 0);
    int moved = 0;
    bool made_trash = false;
    for (int i = 0; files && i < files->count; ++i) {
        const char* listed = files->items[i];
        if (!listed) continue;
        // Works for listings with and without a folder, as only the part after the last slash is
        // used.
        const char* base = strrchr(listed, '/');
        base = base ? base + 1 : listed;
        // The leading slash makes the comparison cover the whole file name. Without it, "fire.png"
        // would count as used because "campfire.png" is.
        const std::string tail = std::string("/") + base;
        bool referenced = false;
        for (const std::string& u : used)
            if (u.size() >= tail.size() && u.compare(u.size() - tail.size(), tail.size(), tail) == 0) referenced = true;
        if (referenced || !IsSafeId(base)) continue;
        const std::string from = Join(folder, base);
        // Nothing is deleted: the file moves to the trash, where a developer can take it back.
        std::string bytes;
        // The trash folder is made when the first file has to move, so a run that finds nothing
        // leaves no empty folder behind.
        if (!made_trash) {
            MakeFolders(g_trash_folder);
            made_trash = true;
        }
        // The copy must be complete before the original is deleted. When reading or writing fails,
        // the icon stays where it was, is not counted, and the loop goes on with the next one.
        if (!ReadWhole(from.c_str(), &bytes) ||
            VQI_WriteWholeFile(Join(g_trash_folder, base).c_str(), bytes.data(), bytes.size()) != 1) {
            VQ_Log(2, "KvornEnhancementList: '%s' could not be moved to the trash; it stays.", from.c_str());
            continue;
        }
        VQ_FileSystem_DeleteFile(from.c_str());
        VQ_Log(0, "Moved the unused icon '%s' to '%s'.", from.c_str(), g_trash_folder.c_str());
        ++moved;
    }
    // The listing belongs to this method and is freed only now, because the names used in the loop
    // point into it.
    if (files) VQ_FreeStringList(files);
    return moved;
}

// Asks for a new medal requirement for the entry that last had the focus. The number offered comes
// from the loaded enhancement; the answer goes into the catalogue node, found by id, and the
// catalogue is saved at once.
bool KvornEnhancementList::OnInput(const vq_event_t* event) {
    if (!event || event->type != VQ_EVENT_KEY_DOWN || event->small.i != 69) return true;
    if (VQI_PeekKeyState(17) & VQ_KEY_STATE_DOWN) return true;
    if (!VQ_IsDeveloperModeEnabled() || selected < 0 || selected >= (int)entries.size()) return true;
    Entry& e = entries[(size_t)selected];
    DMNode* node = catalogue ? catalogue->GetNode(e.id.c_str()) : nullptr;
    if (!e.enhancement || !node) return true;
    char current[16];
    snprintf(current, sizeof current, "%d", e.enhancement->medal_requirement);
    const char* answer = Metagame::CallExtension("EditValue: Medal Requirement", current);
    const int32_t value = MetaText::ReadDigits(answer);
    // A negative value is the mark of an unusable answer and changes nothing. At most nine digits
    // are accepted, so the largest, 999999999, fits both the 32-bit value and the text buffer
    // below.
    if (value < 0) {
        VQ_Log(1, "KvornEnhancementList: the medal requirement '%.16s' is not 1 to 9 digits; left as it was.",
               answer ? answer : "");
        return true;
    }
    char text[16];
    snprintf(text, sizeof text, "%d", value);
    node->SetValue("medal_requirement", text);
    SaveCatalogue();
    return true;
}
