/*
 * Lets the player choose a display mode on one screen and confirm it on a second. The list is
 * built from mode texts that small parsing functions turn into sorted, unique pairs, and a chosen
 * line's text is parsed back when it is applied. Applying requests the mode at once and hands the
 * old one to the confirming screen, which goes back to it unless the player keeps the new one
 * before the countdown ends. The mode settings are written only on keeping. The first screen
 * remembers the last mode it saw and compares it on each update, which is how it notices a revert.
 */
#include "screens/ScreenDisplayOptions.h"

#include <limits.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <set>
#include <string>

#include "core/InputState.h"
#include "graphics/GraphicsService.h"
#include "screens/GameScreenServices.h"
#include "screens/OptionScreenServices.h"
#include "screens/SettingCheckboxes.h"
#include "stage/WorldServices.h"
#include "ui/ScreenManager.h"
#include "ui/components/UIComp.h"
#include "ui/components/UICompListbox.h"

namespace {

const float kHalfPi = 1.5707963267948966f;
const char kNote[] = "HidingModesLargerThanDesktop";

OptionScreenServices* Options() { return OptionScreens::Services(); }

UICompListbox* ListOf(Screen* screen) {
    return static_cast<UICompListbox*>(screen->GetCompOfKind("Resolutions", UICOMP_LISTBOX, "UICompListbox"));
}

// Both screens call this after their components, so that whatever is drawn next does not inherit
// the alpha, colour or blend mode of the last component.
void DrawStateBack() {
    const float one = 1;
    VQ_Graphics_SetAlpha(&one);
    VQ_Graphics_SetColor(&one, &one, &one);
    VQ_Graphics_SetBlend(VQ_BLEND_NORMAL);
}

// The first pair a line's text gives (0, 0 for none).
std::pair<int, int> PairOf(const char* text) {
    std::vector<std::pair<int, int>> pairs = DisplayModes::ParseResolutionList(text ? text : "");
    return pairs.empty() ? std::make_pair(0, 0) : pairs[0];
}

}  // namespace

namespace DisplayModes {

const char kWindowSizes[] =
    "1920x1440,1920x1200,1920x1080,1856x1392,1768x992,1680x1050,1600x1200,1600x1024,1600x900,1440x900,1400x1050,"
    "1366x768,1360x768,1280x1024,1280x960,1280x800,1280x768,1280x720,1152x864,1024x768,1024x600,960x600,800x600,"
    "640x480";

// Reads at most length characters and needs no terminator, so a piece can be parsed inside a
// longer text. It stops at the first character that is not a digit: " -12px" gives -12, and text
// without digits gives 0.
int ParseDecimal(const char* text, size_t length) {
    size_t i = 0;
    while (i < length && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < length && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Once past INT_MAX the value is held at 2147483648, so further digits cannot overflow the
        // 64-bit sum. Negated, that is exactly INT_MIN, so the final clamp works at both ends.
        if (value > INT_MAX) value = (long long)INT_MAX + 1;
    }
    if (negative) value = -value;
    return (int)std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, value));
}

// "800x600,1920x1080x60,abc,800x600" gives 1920x1080 and 800x600: a third part is cut off, items
// without two positive numbers are dropped, repeats are dropped by value, and the widest comes
// first, then the highest. Null gives an empty list.
std::vector<std::pair<int, int>> ParseResolutionList(const char* text) {
    std::vector<std::pair<int, int>> pairs;
    std::set<std::pair<int, int>> seen;
    if (!text) return pairs;
    const char* p = text;
    while (true) {
        const char* comma = strchr(p, ',');
        size_t length = comma ? (size_t)(comma - p) : strlen(p);
        if (length > 1022) length = 1022;  // an item's longest reading
        const char* x = (const char*)memchr(p, 'x', length);
        if (x) {
            const size_t width_length = (size_t)(x - p);
            const char* rest = x + 1;
            const size_t rest_length = length - width_length - 1;
            const char* x2 = (const char*)memchr(rest, 'x', rest_length);
            const size_t height_length = x2 ? (size_t)(x2 - rest) : rest_length;
            // A part of 512 or more characters counts as 0, which drops the item.
            const int width = width_length < 512 ? ParseDecimal(p, width_length) : 0;
            const int height = height_length < 512 ? ParseDecimal(rest, height_length) : 0;
            if (width > 0 && height > 0 && seen.insert({width, height}).second) pairs.push_back({width, height});
        }
        // The last item has no comma after it, so the end is tested after the item is handled.
        // Empty items hold no 'x' and fall through, which makes a leading comma harmless.
        if (!comma) break;
        p = comma + 1;
    }
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const std::pair<int, int>& a, const std::pair<int, int>& b) { return a > b; });
    return pairs;
}

// Full screen takes anything from 640x480 up. A window must leave 40 pixels of the desktop's width
// and 70 of its height, unless it matches the desktop exactly: on 1920x1080 the limit is
// 1880x1010, so 1768x992 is offered and 1600x1024 is not. The 64-bit sums keep an extreme desktop
// value from overflowing.
bool IsOffered(int width, int height, bool windowed, int desktop_width, int desktop_height) {
    if (width < 640 || height < 480) return false;
    if (!windowed || (width == desktop_width && height == desktop_height)) return true;
    return !((long long)height > (long long)desktop_height - 70 || (long long)width > (long long)desktop_width - 40);
}

// Turns the number edge-on as its digit changes. Falling from 3.2 to 3.0 the angle goes from 0 to
// minus a quarter turn; just below 3.0 the digit is 2 and the angle starts at plus a quarter turn,
// reaching 0 again at 2.8. At 3.1 it is -45 degrees. Under half a second the fraction is fixed at
// 0.5, so the final 0 stays flat.
float CountdownAngle(float countdown) {
    const float f = countdown >= 0.5f ? countdown - truncf(countdown) : 0.5f;
    if (f < 0.2f) return (5.0f * f - 1.0f) * kHalfPi;
    if (f > 0.8f) return (5.0f * f - 4.0f) * kHalfPi;
    return 0.0f;
}

}  // namespace DisplayModes

// ---- ScreenDisplayOptions ----

ScreenDisplayOptions::ScreenDisplayOptions() { SetName("DisplayOptions"); }

bool ScreenDisplayOptions::OnLoad() {
    LoadUI("ui/editor/DisplayOptions.lua");
    return true;
}

void ScreenDisplayOptions::OnDraw(float) {
    DrawComps();
    DrawStateBack();
}

// missing is the answer when there is no such checkbox; the list and the button assume windowed,
// applying assumes full screen.
bool ScreenDisplayOptions::WindowedChecked(bool missing) {
    UIComp* windowed = GetComp("Windowed");
    return windowed && windowed->kind == UICOMP_CHECKBOX ? ScreenManager::GetCheckboxValue(windowed) : missing;
}

void ScreenDisplayOptions::OnUpdate(float) {
    if (Options()->IsDeveloperMode()) {
        UIComp* panel = GetComp("ninepatch_resolution");
        UIComp* details = GetComp("ninepatch_details");
        // In developer mode two keys switch between the layouts with and without the resolution
        // panel that OnEnter otherwise picks by feature. With both held, 50 is handled last and
        // wins.
        for (int key : {49, 50}) {
            if (!VQ_GetKeyState(key)) continue;
            ScreenManager::SetCompVisible(panel, key == 49);
            if (details) details->position_offset[0] = key == 49 ? 0.0f : -0.16f;
        }
    }
    // The sync may change the checkbox, which the button's state depends on, so it comes first.
    SyncWithCurrentMode();
    UpdateApplyButton();
}

void ScreenDisplayOptions::OnEnter() {
    mode = Options()->GetVideoParameters();
    ScreenManager::SetCompFading(GetComp(kNote), !mode.windowed, true);
    if (UIComp* windowed = GetComp("Windowed")) ScreenManager::SetCheckboxValue(windowed, mode.windowed != 0);
    ScreenManager::SetCompFading(GetComp(kNote), !mode.windowed, false);
    // The list depends on the windowed checkbox, so the box is set before this. The selection is
    // found by searching the lines, so it comes after.
    RefreshResolutionList();
    SelectResolution(mode.width, mode.height);
    // The details may have changed elsewhere (the engine settings screen): the boxes show them.
    SettingCheckboxes::SetFrom(this);
    const bool free = GameScreens::Services()->HasEngineFeature("FREE_RESOLUTION");
    ScreenManager::SetCompVisible(GetComp("ninepatch_resolution"), free);
    if (UIComp* details = GetComp("ninepatch_details")) details->position_offset[0] = free ? 0.0f : -0.16f;
}

// Detail settings are stored on leaving, with no confirmation; only the display mode has to be
// applied and kept.
void ScreenDisplayOptions::OnLeave() { StoreDetailSettings(); }

void ScreenDisplayOptions::OnBackAction(int) { ScreenManager::PopScreen(this, true); }

void ScreenDisplayOptions::RefreshResolutionList() {
    UICompListbox* list = ListOf(this);
    if (!list) return;
    OptionScreenServices* options = Options();
    // Each answer is read at once: the platform may answer both from one buffer.
    const char* w = options->GetDesktopSide(true);
    // A missing answer counts as 1. With a 1x1 desktop every windowed size is refused, while the
    // full-screen list is not limited by it.
    const int desktop_width = w && *w ? DisplayModes::ParseDecimal(w, strlen(w)) : 1;
    const char* h = options->GetDesktopSide(false);
    const int desktop_height = h && *h ? DisplayModes::ParseDecimal(h, strlen(h)) : 1;
    const bool windowed = WindowedChecked(true);
    list->Clear();
    const char* renderer = options->GetSupportedResolutions();
    std::string candidates = renderer ? renderer : "";
    // Equal pairs keep their first: appending the window sizes whole adds only the new ones.
    if (windowed) candidates += std::string(",") + DisplayModes::kWindowSizes;
    // Read once before the loop, so all lines are compared with the same mode.
    const vq_video_parameters_t current = options->GetVideoParameters();
    for (const std::pair<int, int>& size : DisplayModes::ParseResolutionList(candidates.c_str())) {
        if (!DisplayModes::IsOffered(size.first, size.second, windowed, desktop_width, desktop_height)) continue;
        // This text is also the data: selecting and applying parse it, and the Apply button
        // compares it, so the format must stay the same in all of them.
        const int line = list->AddLine(nullptr, "%dx%d", size.first, size.second);
        std::string right;
        if (size.first == current.width && size.second == current.height) right += "(active) ";
        // Marks sizes with the desktop's aspect ratio. The tolerance lets 1366x768 (1.7786) match
        // 1920x1080 (1.7778), while 1680x1050 (1.6) does not. The height test guards the division.
        if (desktop_height != 0 &&
            fabs((double)desktop_width / desktop_height - (double)size.first / size.second) < 0.01)
            right += "|img src='ui/editor/gfx/checkbox-marker.png'| ";
        list->SetLineTextRight(line, "%s", right.c_str());
    }
}

// When no line has this size the present selection is left alone and false is returned.
bool ScreenDisplayOptions::SelectResolution(int width, int height) {
    UICompListbox* list = ListOf(this);
    if (!list) return false;
    for (int i = 0; i < list->LineCount(); ++i) {
        ListboxLine* line = list->GetLine(i);
        if (line && PairOf(line->text) == std::make_pair(width, height)) {
            list->selected = i;
            return true;
        }
    }
    return false;
}

void ScreenDisplayOptions::UpdateApplyButton() {
    UIComp* apply = GetComp("Apply");
    if (!apply) return;
    const vq_video_parameters_t current = Options()->GetVideoParameters();
    // Formatted just like the list's lines, so a plain string comparison tells whether the
    // selected line is the mode in force.
    char text[32];
    snprintf(text, sizeof text, "%dx%d", current.width, current.height);
    UICompListbox* list = ListOf(this);
    ListboxLine* line = list ? list->GetSelectedLine() : nullptr;
    const bool other_mode = !line || !line->text || strcmp(line->text, text) != 0;
    ScreenManager::SetCompActive(apply, other_mode || WindowedChecked(true) != (current.windowed != 0));
}

void ScreenDisplayOptions::SyncWithCurrentMode() {
    const vq_video_parameters_t current = Options()->GetVideoParameters();
    // Returns on most frames; without this test the list would be rebuilt on every update and the
    // player's choice in the windowed box overwritten.
    if (current.windowed == mode.windowed && current.width == mode.width && current.height == mode.height) return;
    mode = current;
    if (UIComp* windowed = GetComp("Windowed")) ScreenManager::SetCheckboxValue(windowed, mode.windowed != 0);
    ScreenManager::SetCompFading(GetComp(kNote), !mode.windowed, false);
    SelectResolution(mode.width, mode.height);
    RefreshResolutionList();
}

// An interval of 2 shows a new picture on every second refresh, which is 30 a second on a 60 Hz
// display. The setting is read at the time of the call, so callers store or load the settings
// first.
void ScreenDisplayOptions::SetPresentInterval() {
    Options()->SetPresentInterval(EngineSettings::GetBool("mobile_30fps_mode") ? 2 : 1);
}

void ScreenDisplayOptions::StoreDetailSettings() {
    SettingCheckboxes::Store(this);
    SetPresentInterval();
}

void ScreenDisplayOptions::LoadDetailsFromProfile() {
    SettingCheckboxes::Load(this);
    SetPresentInterval();
}

bool ScreenDisplayOptions::OnClick(UIComp* component, int) {
    if (!component) return true;
    SettingCheckboxes::ReadInto(this);
    const char* name = component->name.Get();
    OptionScreenServices* options = Options();
    if (strcmp(name, "Back") == 0 || strcmp(name, "fader") == 0) {
        ScreenManager::PopScreen(this, true);
    } else if (strncmp(name, "Detail_", 7) == 0) {
        // 7 is the length of "Detail_", so the rest of the button's name is the quality level. The
        // boxes are then set again to show what that level changed.
        options->SetQualityLevel(name + 7);
        SettingCheckboxes::SetFrom(this);
    } else if (strcmp(name, "Windowed") == 0) {
        const bool was = WindowedChecked(true);
        if (UIComp* windowed = GetComp("Windowed")) ScreenManager::SetCheckboxValue(windowed, !was);
        // The note belongs to full screen, so it is shown when the box was on until now. The list
        // is rebuilt after the toggle because it reads the box.
        ScreenManager::SetCompFading(GetComp(kNote), was, false);
        RefreshResolutionList();
        UICompListbox* list = ListOf(this);
        ListboxLine* line = list ? list->GetSelectedLine() : nullptr;
        // The chosen size may not be offered in the other kind of mode; the selection then falls
        // back to the mode in force.
        if (!line || !line->text || !*line->text) SelectResolution(mode.width, mode.height);
        UpdateApplyButton();
    } else if (strcmp(name, "Apply") == 0) {
        UICompListbox* list = ListOf(this);
        ListboxLine* line = list ? list->GetSelectedLine() : nullptr;
        const char* text = line && line->text ? line->text : "";
        const char* x = strchr(text, 'x');
        const int width = x ? DisplayModes::ParseDecimal(text, (size_t)(x - text)) : 0;
        const int height = x ? DisplayModes::ParseDecimal(x + 1, strlen(x + 1)) : 0;
        // Refuses the zeros that come from a missing selection or unreadable text.
        if (width > 10 && height > 10) {
            const vq_video_parameters_t previous = options->GetVideoParameters();
            // Starts as a copy, so parameters not set here keep their present values.
            vq_video_parameters_t requested = previous;
            requested.width = width;
            requested.height = height;
            requested.windowed = WindowedChecked(false) ? 1 : 0;
            options->RequestVideoParameters(&requested);
            // Both modes are handed over before the screen is pushed, so they are in place when
            // its Revert can first be clicked. The cast gives null for a missing screen or one of
            // another type.
            if (ScreenKeepDisplaySettings* keep =
                    dynamic_cast<ScreenKeepDisplaySettings*>(Screen::FindScreen("KeepDisplaySettings"))) {
                keep->previous = previous;
                keep->requested = requested;
            }
            GameScreens::Services()->PushScreenByName("KeepDisplaySettings", 0);
        }
    }
    return true;
}

bool ScreenDisplayOptions::OnScreenMessage(Screen*, const char* key, const char*) {
    if (!key) return true;
    if (strcmp(key, "Refresh") == 0)
        RefreshResolutionList();
    else if (strcmp(key, "LoadDetailsFromProfile") == 0)
        LoadDetailsFromProfile();
    return true;
}

// ---- ScreenKeepDisplaySettings ----

ScreenKeepDisplaySettings::ScreenKeepDisplaySettings() { SetName("KeepDisplaySettings"); }

bool ScreenKeepDisplaySettings::OnLoad() {
    LoadUI("ui/editor/KeepDisplaySettings.lua");
    return true;
}

void ScreenKeepDisplaySettings::OnDraw(float) {
    DrawComps();
    DrawStateBack();
}

void ScreenKeepDisplaySettings::OnUpdate(float dt) {
    countdown -= dt;
    // Running out of time clicks the Revert button itself, so both ways of reverting share one
    // path. leaving is set first, or the click would be repeated on the next frames. The negated
    // test also ends the wait if the countdown is not a number.
    if (!(countdown > 0) && !leaving) {
        leaving = true;
        if (UIComp* revert = GetComp("Revert")) ScreenManager::ClickComp(revert, ui_set);
    }
    UIComp* number = GetComp("Countdown");
    // Truncation goes toward zero, so a countdown slightly below 0 still shows 0.
    ScreenManager::SetCompText(number, "%d", (int)truncf(countdown));
    if (number) number->angle[1] = DisplayModes::CountdownAngle(countdown);
}

bool ScreenKeepDisplaySettings::OnClick(UIComp* component, int) {
    if (!component) return true;
    OptionScreenServices* options = Options();
    const char* name = component->name.Get();
    if (strcmp(name, "Keep") == 0) {
        // The engine may have fallen back from the requested mode: the mode in force is kept.
        const vq_video_parameters_t in_force = options->GetVideoParameters();
        char text[16];
        snprintf(text, sizeof text, "%d", in_force.width);
        options->SetSetting("DISPLAY_WIDTH", text);
        snprintf(text, sizeof text, "%d", in_force.height);
        options->SetSetting("DISPLAY_HEIGHT", text);
        options->SetSetting("WINDOWED", in_force.windowed ? "1" : "0");
        // The only place that saves the mode: one that is not kept never reaches the stored
        // settings from here.
        options->SaveGlobalValues();
        ScreenManager::PopScreen(this, true);
        // Has the list rebuilt, so that the "(active)" mark moves to the mode now in force.
        GameScreens::Services()->SendScreenMessage(this, "DisplayOptions", "Refresh", "");
    } else if (strcmp(name, "Revert") == 0) {
        // No message is needed: the options screen sees the changed mode on its next update. The
        // stored settings were never touched, so nothing has to be undone there.
        options->RequestVideoParameters(&previous);
        ScreenManager::PopScreen(this, true);
    }
    return true;
}
