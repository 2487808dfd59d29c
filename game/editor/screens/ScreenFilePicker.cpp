/*
 * Lets the user pick one file name from scanned folders and hands it to the screen below. Messages
 * set the folder, wildcard, answer key and options first; OnEnter then scans the folders into
 * found_, and RefreshFileList copies the names that pass the filter into the list box. Choosing
 * only stores the name in answer_ and closes; the answer goes out in OnLeave, where cancelled_ can
 * still hold it back. The filter box is polled in OnUpdate, which rebuilds the list from found_
 * without scanning again.
 */
#include "editor/screens/ScreenFilePicker.h"

#include <math.h>
#include <string.h>

#include "audio/AudioManager.h"
#include "audio/AudioService.h"
#include "core/CoreServices.h"
#include "core/Events.h"
#include "core/Log.h"
#include "core/ResourceTables.h"
#include "filesystem/FileSystemService.h"
#include "graphics/Bitmaps.h"
#include "graphics/GraphicsService.h"
#include "graphics/Text.h"
#include "ui/ScreenManager.h"
#include "ui/components/UIComp.h"
#include "ui/components/UICompEditbox.h"
#include "ui/components/UICompListbox.h"

namespace {

enum { kKeyEnter = 13, kKeySpace = 32 };
// A folder part this long is no folder: the file system reports it and lists nothing.
const size_t kLongestFolder = 512;

// Compares the last three characters, in exact case and without looking for a dot, so each ending
// passed in must be three characters long to match. "a.png" yields "png"; a name of three
// characters or fewer is refused before substr could be given a wrapped-around start.
bool EndsWithAny(const std::string& text, std::initializer_list<const char*> endings) {
    if (text.size() <= 3) return false;
    const std::string last = text.substr(text.size() - 3);
    for (const char* ending : endings)
        if (last == ending) return true;
    return false;
}

}  // namespace

ScreenFilePicker::ScreenFilePicker() { SetName("FilePicker"); }

bool ScreenFilePicker::OnLoad() {
    LoadUI("ui/editor/FilePicker.lua");
    // Starting values for a request that leaves these messages out. The wildcard and the subfolder
    // choice then stay as last set from one opening to the next, while select_none_allowed_ is
    // dropped again in OnLeave.
    include_subfolders_ = false;
    wildcard_ = "*.*";
    gamepad_navigation_off = true;
    double_click_ = EditorSubScreen::DoubleClick();
    preview_channel_ = 0;
    enter_speed = leave_speed = 4.0f;
    select_none_allowed_ = false;
    return true;
}

void ScreenFilePicker::OnEnter() {
    cancelled_ = false;
    // The first press of every opening starts a double click, never ends one.
    double_click_ = EditorSubScreen::DoubleClick();
    ScreenManager::SetCompVisible(GetComp("SelectNone"), select_none_allowed_);
    answer_.clear();
    // The key is the whole folder text, so "a;b" and "b;a" each remember a filter of their own.
    auto remembered = remembered_filters_.find(search_folder_);
    filter_ = remembered != remembered_filters_.end() ? remembered->second : "";
    // The box must get the same text as filter_: OnUpdate takes the box as the truth, so an old
    // text left in it would replace the remembered filter at the next update.
    if (UICompEditbox* box = EditorSubScreen::Editbox(this, "Filter")) box->SetText("%s", filter_.c_str());
    if (UICompListbox* list = EditorSubScreen::Listbox(this, "FileList")) list->ScrollToSelected();
    ScanFolders();
    RefreshFileList();
    ScreenManager::SetUIFocus(GetComp("Filter"));
    ScreenManager::SetCompText(GetComp("SearchFolder"), "%s / %s", search_folder_.c_str(), wildcard_.c_str());
}

void ScreenFilePicker::ScanFolders() {
    found_.clear();
    cut_reported_ = false;
    if (search_folder_.empty()) {
        ScanFolder("");
        return;
    }
    // Splits at each ";" and scans the parts in order: "a;b" gives "a" up to index 1, then "b"
    // from index 2 to the end. The part after the last ";" is scanned too, which is why the loop
    // ends in the middle and not at its head.
    size_t start = 0;
    for (;;) {
        const size_t end = search_folder_.find(';', start);
        const std::string part = search_folder_.substr(start, end == std::string::npos ? end : end - start);
        ScanFolder(part.size() >= kLongestFolder ? nullptr : part.c_str());
        if (end == std::string::npos) break;
        start = end + 1;
    }
}

// Appends to found_ and does not clear it, so the names of several folders add up and
// kMaximumFiles limits their sum. ScanFolders does the clearing and also resets cut_reported_,
// which keeps the log to one line per scan.
void ScreenFilePicker::ScanFolder(const char* folder) {
    vq_string_list_t* names = VQ_FileSystem_FindFiles(folder, wildcard_.c_str(), include_subfolders_ ? 1 : 0);
    if (!names) return;
    for (int32_t i = 0; i < names->count; ++i) {
        if ((int)found_.size() >= kMaximumFiles) {
            // A list this long is no use to a person and slows every keystroke of the filter.
            if (!cut_reported_)
                VQ_Log(1, "FilePicker: '%s' holds more than %d files; the list is cut.", search_folder_.c_str(),
                       kMaximumFiles);
            cut_reported_ = true;
            // Leaves the loop only, so that the name list is still freed below.
            break;
        }
        if (names->items[i]) found_.push_back(names->items[i]);
    }
    VQ_FreeStringList(names);
}

std::string ScreenFilePicker::SelectedText() {
    UICompListbox* list = EditorSubScreen::Listbox(this, "FileList");
    ListboxLine* line = list ? list->GetSelectedLine() : nullptr;
    // No list box, no selected line and a line without text all come back as an empty string, so
    // callers have a single case to test.
    return line && line->text ? line->text : "";
}

void ScreenFilePicker::RefreshFileList() {
    UICompListbox* list = EditorSubScreen::Listbox(this, "FileList");
    if (!list) return;
    ListboxLine* selected = list->GetSelectedLine();
    // The text is copied because Clear removes the line it belongs to. The selection is found
    // again by text, not by index, since a changed filter moves the lines.
    const std::string remembered = selected && selected->text ? selected->text : "";
    const bool had_selection = selected != nullptr;
    list->Clear();
    // The filter may match anywhere in the name, in exact case: "ock" keeps "rock.png" but not
    // "Rocks.png" only if "ock" is absent, so both stay, while "Rock" keeps just the second.
    for (const std::string& name : found_)
        if (filter_.empty() || name.find(filter_) != std::string::npos) list->AddLine(nullptr, "%s", name.c_str());
    if (had_selection) list->SelectLineByText(remembered.c_str());
    // A filter that leaves a single name selects it, so Enter can take it without a trip to the
    // list.
    if (list->LineCount() == 1) list->SelectLineByText(list->GetLine(0)->text);
    list->ScrollToSelected();
    ScreenManager::SetCompText(GetComp("NumberOfFiles"), "%d files", list->LineCount());
}

void ScreenFilePicker::OnUpdate(float dt) {
    if (UICompEditbox* box = EditorSubScreen::Editbox(this, "Filter")) {
        std::string text = box->GetText() ? box->GetText() : "";
        std::string without;
        // Space is the preview key in OnInput, so the character is taken out of the filter text
        // here.
        for (char c : text)
            if (c != ' ') without += c;
        if (without != text) box->SetText("%s", without.c_str());
        // Rebuilding walks all of found_, so it is done only when the stripped text differs from
        // the filter in use.
        if (without != filter_) {
            filter_ = without;
            RefreshFileList();
        }
    }
    ScreenManager::SetCompActive(GetComp("Select"), !SelectedText().empty());
    double_click_.Advance(dt);
}

void ScreenFilePicker::OnDraw(float) {
    // Set before the drawing, so no frame shows them for the wrong line. Stages, models and
    // pictures have nothing to play.
    ScreenManager::SetCompVisible(GetComp("PreviewPanel"), IsImageSelected());
    ScreenManager::SetCompVisible(GetComp("PlaySound"), IsSoundSelected());
    DrawComps();
    EditorSubScreen::ResetDrawState();
}

void ScreenFilePicker::OnDrawComp(UIComp* component) {
    if (component && component->name == "Preview") DrawPreview(component);
}

void ScreenFilePicker::OnLeave() {
    remembered_filters_[search_folder_] = filter_;
    // Only a channel this picker started: 0 is nobody's preview.
    if (preview_channel_ > 0) VQ_Audio_StopChannelWithFade(preview_channel_, 0.5f);
    // An empty answer goes out only where "none" was allowed; otherwise closing without a choice
    // tells the screen below nothing. select_none_allowed_ is therefore reset after this test, and
    // the next request has to ask for it again.
    if (!cancelled_ && (!answer_.empty() || select_none_allowed_)) {
        EditorSubScreen::AnswerBelow(this, answer_key_.c_str(), answer_.c_str());
        // A used key is dropped, so a later opening that brings no key is refused by TakeSelection
        // and cannot answer under this one.
        answer_key_.clear();
    }
    select_none_allowed_ = false;
}

void ScreenFilePicker::OnBackAction(int) {
    if (leaving) return;
    cancelled_ = true;
    EditorSubScreen::Close(this);
}

bool ScreenFilePicker::TakeSelection() {
    const std::string text = SelectedText();
    if (text.empty() || answer_key_.empty()) return false;
    // The name is stored without its sound extension: "hit.wav" becomes "hit".
    answer_ = EditorSubScreen::StripSoundExtensions(text.c_str());
    return true;
}

void ScreenFilePicker::TakeAndClose() {
    if (TakeSelection()) EditorSubScreen::Close(this);
}

bool ScreenFilePicker::OnClick(UIComp* component, int) {
    if (!component || leaving) return true;
    if (component->name == "Preview" || component->name == "PlaySound") {
        // The picture itself and the layout's sound button both play the selected sound.
        PlayPreviewSound();
    } else if (component->name == "Cancel" || component->name == "fader") {
        // Set before closing, because OnLeave reads it to decide whether an answer is sent.
        cancelled_ = true;
        EditorSubScreen::Close(this);
    } else if (component->name == "Select") {
        TakeAndClose();
    } else if (component->name == "SelectNone") {
        // The empty answer with cancelled_ still false is what OnLeave passes on as "none".
        answer_.clear();
        EditorSubScreen::Close(this);
    }
    return true;
}

bool ScreenFilePicker::OnInput(const vq_event_t* event) {
    if (!event || leaving) return true;
    if (event->type == VQ_EVENT_KEY_DOWN) {
        // Any key press brings the focus back to the filter box, so typing narrows the list even
        // after a click elsewhere.
        ScreenManager::SetUIFocus(GetComp("Filter"));
        const int key = event->small.i;
        if (key == kKeyEnter)
            TakeAndClose();
        else if (key == kKeySpace)
            PlayPreviewSound();
        else if (UICompListbox* list = EditorSubScreen::Listbox(this, "FileList"))
            list->OnKeyPress(key);
    } else if (event->type == VQ_EVENT_POINTER_DOWN) {
        HandleDoubleClick((float)VQ_EventGetInt32(event, 8), (float)VQ_EventGetInt32(event, 12));
    }
    return true;
}

void ScreenFilePicker::HandleDoubleClick(float x, float y) {
    if (double_click_.Press(this, EditorSubScreen::Listbox(this, "FileList"), x, y)) TakeAndClose();
}

bool ScreenFilePicker::OnScreenMessage(Screen*, const char* key, const char* value) {
    if (!key) return true;
    const char* text = value ? value : "";
    if (strcmp(key, "ReturnMessageKey") == 0) {
        answer_key_ = text;
    } else if (strcmp(key, "SearchFolder") == 0) {
        search_folder_ = text;
        // One final slash is cut, "models/" becoming "models", so both spellings share a
        // remembered filter. Only the end of the whole text is treated, not each ";" part.
        if (!search_folder_.empty() && search_folder_.back() == '/') search_folder_.pop_back();
    } else if (strcmp(key, "SearchWildcard") == 0) {
        wildcard_ = text;
    } else if (strcmp(key, "RecurseSubdirectories") == 0) {
        include_subfolders_ = EditorSubScreen::IsYes(text);
    } else if (strcmp(key, "EnableSelectNone") == 0) {
        select_none_allowed_ = EditorSubScreen::IsYes(text);
    }
    return true;
}

bool ScreenFilePicker::IsImageSelected() { return EndsWithAny(SelectedText(), {"png", "jpg", "tga", "bms"}); }

bool ScreenFilePicker::IsSoundSelected() { return EndsWithAny(SelectedText(), {"wav", "mp3", "ogg"}); }

void ScreenFilePicker::DrawPreview(UIComp* component) {
    if (!component || !IsImageSelected()) return;
    vq_bitmap_t* bitmap = VQ_Graphics_GetBitmap(SelectedText().c_str());
    if (!bitmap || bitmap->width <= 0 || bitmap->height <= 0) return;
    float x = 0, y = 0;
    component->GetAbsolutePosition(&x, &y);
    const float width = component->width, height = component->height;
    // Shrinks to fit but does not enlarge: in a 200 by 100 box a 400 by 100 picture gets 0.5, and
    // a 50 by 50 one stays at 1.
    float scale = fminf(fminf(width / bitmap->width, height / bitmap->height), 1.0f);
    if (!isfinite(scale) || scale < 0) scale = 0;
    const float one = 1, zero = 0;
    const int32_t align = 0;
    VQ_Graphics_SetTextTransform(&one, &one, &zero);
    VQ_Graphics_SetTextAlign(&align);
    EditorSubScreen::ResetDrawState();
    const float alpha = component->GetAbsoluteAlpha();
    VQ_Graphics_SetAlpha(&alpha);
    if (bitmap->frame_count >= 1 && bitmap->frames_per_second > 0) {
        const float frames = (float)bitmap->frame_count, rate = bitmap->frames_per_second;
        // One loop in milliseconds: 10 frames at 20 per second give 500. At time 1250 the
        // remainder is 250, the phase 0.5 and the frame 5. A loop shorter than a millisecond
        // rounds to 0 and must not reach the modulo.
        const uint32_t loop = (uint32_t)(frames * 1000.0f / rate);
        const float phase = loop > 0 ? (float)(VQ_GetTime() % loop) * 0.001f * rate / frames : 0;
        VQ_Graphics_SetBitmapFrame(bitmap, (int32_t)(phase * frames));
        // The component's position is its centre here, so the bar starts half a width to the left
        // and lies on the bottom edge. The marker runs along it with the phase and stands at x
        // when the phase is 0.5.
        const float grey = 0.5f, bar_x = x - width / 2, bar_y = y + height / 2, bar_h = 4, marker_w = 2;
        VQ_Graphics_SetColor(&grey, &grey, &grey);
        VQ_Graphics_DrawRect(&bar_x, &bar_y, &width, &bar_h);
        const float marker_x = x + width * (phase - 0.5f);
        VQ_Graphics_SetColor(&one, &one, &one);
        VQ_Graphics_DrawRect(&marker_x, &bar_y, &marker_w, &bar_h);
    }
    VQ_Graphics_DrawBitmapRS(bitmap, &x, &y, &zero, &scale);
}

void ScreenFilePicker::PlayPreviewSound() {
    const std::string text = SelectedText();
    if (text.empty()) return;
    // Silencing comes before the sound test, so Space on a selected picture also stops the running
    // preview.
    AudioManager::StopMusic(0.5f);
    if (preview_channel_ > 0) VQ_Audio_StopChannelWithFade(preview_channel_, 0.5f);
    if (!IsSoundSelected()) return;
    const std::string name = EditorSubScreen::StripSoundExtensions(text.c_str());
    vq_sound_t* sound = VQ_Audio_GetSound(name.c_str());
    // Names under "music/" go to the music player, which the StopMusic call above ends at the next
    // preview; other sounds are followed through preview_channel_.
    if (name.find("music/") != std::string::npos)
        AudioManager::PlayMusic(sound, 1.0f);
    else
        preview_channel_ = AudioManager::PlaySound(sound, 1.0f, 0.0f, 1.0f);
}
