// The developer keys (developer mode only): CONTROL+S screenshots at the sizes of
// res://developer.xml, CONTROL+E the UI editor, CONTROL+R the window-resize mode, CONTROL+T back
// to a window of the UI size, the digit keys' display presets while resizing, and console text
// run as Lua. Main thread only.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/CoreServices.h"
#include "core/Events.h"
#include "core/InputState.h"
#include "core/Log.h"
#include "core/ProgramDescription.h"
#include "core/vq_api.h"
#include "data/DataManager.h"
#include "filesystem/FileSystemService.h"
#include "script/LuaManager.h"
#include "ui/Screen.h"
#include "ui/ScreenManager.h"

namespace {

enum { KEY_CONTROL = 17, KEY_0 = 48, KEY_9 = 57 };

const char* const kDeveloperFile = "res://developer.xml";
const char* const kScreenshotHelp =
    "Screenshot sizes can be defined in developer.xml array as follows:\n\n<array id=\"SCREENSHOTS\">\n <node "
    "width=\"1024\" height=\"768\" />\n <node width=\"960\" height=\"640\" />\n</array>";

// Short side x long side of the digit keys 1-9 (0 asks).
const int kPresets[10][2] = {{0, 0},      {640, 640},  {640, 854},  {640, 960},  {640, 1136},
                             {640, 1384}, {640, 1494}, {768, 1024}, {720, 1280}, {1080, 1920}};

bool KeyHeld(int code) { return VQ_GetKeyState(code) != 0; }

// Returns null both when the platform has no extension entry and when the extension gives no
// answer, so callers need just one test.
const char* Extension(const char* name, const char* parameter) {
    return vq && vq->CallExtension ? vq->CallExtension(name, parameter) : nullptr;
}

// A size value of developer.xml: missing counts as 0, anything past the int range saturates.
int SizeValue(DMNode* node, const char* key) {
    const char* text = node ? node->GetValue(key) : nullptr;
    if (!text) return 0;
    double value = strtod(text, nullptr);
    // The range is tested before the cast because converting a double outside the int range is
    // undefined. NaN, infinity and anything below the range give 0, "3e9" gives 2147483647 and
    // "-5" stays -5.
    if (!isfinite(value) || value < -2147483648.0) return 0;
    return value > 2147483647.0 ? 2147483647 : (int)value;
}

void SetDeveloperCompsHidden(bool hidden) {
    ScreenManagerData& m = ScreenManager::Data();
    for (int i = 0; i < m.stack.Count(); ++i) m.stack[i]->SetDeveloperCompsHidden(hidden);
}

void TakeScreenshots() {
    SetDeveloperCompsHidden(true);
    // The existence test comes first, so a project without the file goes to the help popup. The
    // array comes out of the database, which is therefore released after the loop.
    DMDatabase* database =
        VQ_FileSystem_FileExists(kDeveloperFile) ? DataManager::GetDatabase(kDeveloperFile) : nullptr;
    DMArray* array = database ? database->GetArray("SCREENSHOTS") : nullptr;
    if (!array) {
        VQ_Popup(0, "%s", kScreenshotHelp);
    } else {
        for (int i = 0; i < array->GetNumberOfNodes(); ++i) {
            DMNode* node = array->GetNodeByIndex(i);
            ScreenManager::TakeScreenshot(SizeValue(node, "width"), SizeValue(node, "height"));
        }
    }
    if (database) DataManager::ReleaseDatabase(database);
    // Both branches arrive here; an early return above would leave the developer components
    // hidden.
    SetDeveloperCompsHidden(false);
}

// The window becomes desktop-sized, windowed, with the UI area framed inside it.
void SwitchToDesktopWindow() {
    ScreenManagerData& m = ScreenManager::Data();
    Extension("ClipCursor", "0");
    int width = 1230, height = 768;
    // Both answers may share one buffer: each is read before the next call.
    const char* text = Extension("PlatformInfo", "DesktopWidth");
    int desktop_width = text ? atoi(text) : 0;
    text = Extension("PlatformInfo", "DesktopHeight");
    int desktop_height = text ? atoi(text) : 0;
    // The desktop size counts only when both numbers are positive; otherwise 1230x768 stays for
    // both sides.
    if (desktop_width > 0 && desktop_height > 0) width = desktop_width, height = desktop_height;
    // The UI keeps its own size; just the window parameters below take the desktop's.
    ScreenManager::SetResolution(m.ui_width, m.ui_height);
    ScreenManager::Update(0);
    Extension("Hacks", "AllowAllResolutions");
    vq_program_t* program = VQI_GetCurrentProgram();
    if (!program || !vq || !vq->ReinitializeWithParameters) return;
    // Working on a copy keeps the other video parameters at their current values.
    vq_video_parameters_t parameters = *VQI_GetVideoParameters(program);
    parameters.width = width;
    parameters.height = height;
    parameters.windowed = 1;
    vq->ReinitializeWithParameters(&parameters);
}

// CONTROL+T: back to a window of the UI size, once a mode was switched and the sizes differ.
bool SwitchToUIWindow() {
    ScreenManagerData& m = ScreenManager::Data();
    int display_width = 0, display_height = 0;
    ScreenManager::GetDisplaySize(&display_width, &display_height);
    if (!m.resolution_preset_active || (m.ui_width == display_width && m.ui_height == display_height)) return false;
    // Both modes end, but resolution_preset_active stays set so that CONTROL+T works again after a
    // later size change.
    m.window_resize_enabled = false;
    m.edit_mode = false;
    m.resolution_preset_active = true;
    ScreenManager::SetResolution(m.ui_width, m.ui_height);
    Extension("Hacks", "AllowAllResolutions");
    vq_program_t* program = VQI_GetCurrentProgram();
    if (!program || !vq || !vq->ReinitializeWithParameters) return true;
    vq_video_parameters_t parameters = *VQI_GetVideoParameters(program);
    parameters.width = m.ui_width;
    parameters.height = m.ui_height;
    parameters.windowed = 1;
    vq->ReinitializeWithParameters(&parameters);
    return true;
}

// A digit key while resizing: the preset (0 asks for "WxH"), oriented like the display.
void ChoosePreset(int digit) {
    ScreenManagerData& m = ScreenManager::Data();
    int short_side = kPresets[digit][0], long_side = kPresets[digit][1];
    if (digit == 0) {
        const char* answer = ScreenManager::AskHost("EditValue: Enter custom resolution", "1980x1080");
        if (!answer || !answer[0]) return;
        // These defaults stand for whatever does not parse: "800" gives 800 and 480. The separator
        // is a lower-case x.
        int first = 640, second = 480;
        sscanf(answer, "%d", &first);
        const char* x = strchr(answer, 'x');
        if (x) sscanf(x + 1, "%d", &second);
        long_side = first, short_side = second;
    }
    int display_width = 0, display_height = 0;
    ScreenManager::GetDisplaySize(&display_width, &display_height);
    bool portrait = display_width < display_height;
    // Digit 7 (768, 1024) gives 1024x768 on a landscape display and 768x1024 on a portrait one. A
    // typed "800x600" likewise becomes 600x800 on a portrait display.
    int width = portrait ? short_side : long_side, height = portrait ? long_side : short_side;
    if (width < 1 || height < 1 || width > 16384 || height > 16384) return;
    if (width == m.resize_to[0] && height == m.resize_to[1]) return;
    m.resize_from[0] = m.ui_width, m.resize_from[1] = m.ui_height;
    m.resize_to[0] = width, m.resize_to[1] = height;
    // A progress above 0 is what marks the resize as running for StepPresetResize.
    m.resize_progress = 0.001f;
}

void HandleKeyPress(int key, bool control) {
    ScreenManagerData& m = ScreenManager::Data();
    // In edit mode S saves the layout instead, in HandleEditorEvent.
    if (control && key == 'S' && !m.edit_mode) TakeScreenshots();
    if (control && key == 'E') {
        m.edit_mode = !m.edit_mode;
        ScreenManager::ResetCursors();
        m.resolution_preset_active = true;
        m.editor_selected_comp = nullptr;
        // A hovered component of another screen is dropped, since the editor works on the top
        // screen.
        if (m.editor_hover_comp && m.editor_hover_comp->screen != ScreenManager::PeekScreen(0))
            m.editor_hover_comp = nullptr;
    }
    if (control && key == 'R') {
        m.window_resize_enabled = !m.window_resize_enabled;
        m.resolution_preset_active = true;
    }
}

}  // namespace

int ScreenManager::HandleDeveloperKeys(const vq_event_t* event) {
    ScreenManagerData& m = Data();
    if (!event) return 0;
    if (event->type == VQ_EVENT_KEY_DOWN) {
        int key = event->small.i;
        // CONTROL as it was when the key came in, or is now (events made in place carry no record).
        bool control = VQ_EventControlHeld(event) || KeyHeld(KEY_CONTROL);
        HandleKeyPress(key, control);
        // Returning here keeps this key press from the editor: HandleKeyPress may just have turned
        // edit_mode on, and E would then also open the text dialog.
        if (control && (key == 'E' || key == 'R')) {
            SwitchToDesktopWindow();
            return 0;
        }
        if (control && key == 'T' && SwitchToUIWindow()) return 0;
        if (m.window_resize_enabled && key >= KEY_0 && key <= KEY_9) ChoosePreset(key - KEY_0);
    }
    // In edit mode the editor gets the event and its result is passed on, so console text is run
    // as Lua only outside edit mode.
    if (m.edit_mode) return HandleEditorEvent(event);
    if (event->type == VQ_EVENT_CONSOLE_COMMAND) {
        const char* text = (const char*)VQ_EventGetPointer(event, 8);
        if (text) {
            VQ_Log(1, "Entered '%s'", text);
            LuaManager::ExecLuaString(LuaManager::GetMainState(), text);
        }
    }
    return 0;
}

nString ScreenManager::FreeScreenshotName(int width, int height, const char* format) {
    // Numbers are counted per size and format, as in screenshot-001-1024x768.png. An empty name
    // means that all 256 are taken.
    for (int n = 1; n <= 256; ++n) {
        nString name = nString::CreateFormatted("user://screenshot-%.3d-%dx%d.%s", n, width, height, format);
        if (!VQ_FileSystem_FileExists(name.Get())) return name;
    }
    return nString();
}

bool ScreenManager::StepPresetResize(float dt) {
    ScreenManagerData& m = Data();
    // Written as a negated test so that NaN counts as not running.
    if (!(m.resize_progress > 0)) return false;
    // The resize ends once the dt values add up to about 1. A negative or non-finite dt leaves the
    // progress where it is.
    m.resize_progress += isfinite(dt) && dt > 0 ? dt : 0;
    int width = m.resize_to[0], height = m.resize_to[1];
    if (m.resize_progress >= 1) {
        // The last step uses the exact target, free of rounding, and progress 0 ends the
        // animation.
        m.resize_progress = 0;
    } else {
        // Smoothstep: slow at both ends, fastest in the middle. At p = 0.25, s = 0.0625 * 2.5 =
        // 0.15625, so a width going from 640 to 1280 is 540 + 200 = 740.
        float p = m.resize_progress, s = p * p * (3 - 2 * p);
        width = (int)((float)m.resize_from[0] * (1 - s) + (float)m.resize_to[0] * s);
        height = (int)((float)m.resize_from[1] * (1 - s) + (float)m.resize_to[1] * s);
    }
    SetResolution(width, height);
    return true;
}
