/*
 * Edits a colour through four sliders and hands it back as text. The starting colour arrives by
 * message or by SetColor and is pushed into the sliders; from then on each update reads the
 * sliders back into colour_ and redraws the preview and the code. Leaving formats colour_ and
 * sends it to the screen below under the requester's key, unless Close marked the use as
 * cancelled. The parsing and formatting functions at the top also serve callers outside the
 * picker.
 */
#include "editor/screens/ScreenColorPicker.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "graphics/GraphicsService.h"
#include "graphics/GraphicsTypes.h"
#include "ui/ScreenManager.h"
#include "ui/components/UIComp.h"

namespace {

ScreenColorPicker* g_picker = nullptr;

const char* const kSliders[4] = {"SliderRed", "SliderGreen", "SliderBlue", "SliderAlpha"};

// A channel as sliders and the hexadecimal form can show it: NaN full, everything else 0..1.
float KeepChannel(float value) {
    // Tested first because both comparisons below are false for NaN and would let it through.
    if (isnan(value)) return 1;
    return value < 0 ? 0 : (value > 1 ? 1 : value);
}

// Copies the part so that strtof cannot read past its end. It takes the leading number, so "0.5x"
// gives 0.5, and text with no number gives 0.
float ReadPart(const char* part, size_t length, size_t limit) {
    if (length == 0) return 0;
    if (length > limit) return 1;
    std::string text(part, length);
    return KeepChannel(strtof(text.c_str(), nullptr));
}

}  // namespace

// "0.5,0.25" gives 0.5, 0.25, 1, 1, because the text ends with a part of its own and the rest keep
// their default. "0.5," gives 0.5, 0, 0, 0, because at stays on the empty end and each later
// channel reads an empty part. A fifth part is ignored.
void ParseColorStringLimited(float colour[4], const char* text, size_t part_limit) {
    for (int i = 0; i < 4; ++i) colour[i] = 1;
    if (!text) return;
    const char* at = text;
    bool after_comma = false;
    for (int i = 0; i < 4; ++i) {
        if (!at) break;  // fewer parts than channels: the rest stay 1
        const char* comma = strchr(at, ',');
        const size_t length = comma ? (size_t)(comma - at) : strlen(at);
        colour[i] = ReadPart(at, length, part_limit);
        if (comma) {
            at = comma + 1;
            after_comma = true;
        } else if (!(length == 0 && after_comma)) {
            // The text ended with a part of its own; after a trailing comma every part is empty.
            at = nullptr;
        }
    }
}

void ParseColorString(float colour[4], const char* text) { ParseColorStringLimited(colour, text, 127); }

// Two decimals make the text coarser than the floats: 0.126 is written as "0.13" and reads back as
// 0.13.
std::string FormatColorString(const float colour[4]) {
    char text[128];
    snprintf(text, sizeof text, "%.2f,%.2f,%.2f,%.2f", (double)colour[0], (double)colour[1], (double)colour[2],
             (double)colour[3]);
    return text;
}

ScreenColorPicker::ScreenColorPicker() {
    SetName("ColorPicker");
    g_picker = this;
}

ScreenColorPicker* ScreenColorPicker::Get() { return g_picker; }

std::string ScreenColorPicker::HexCode(const float colour[4]) {
    int channel[4];
    // Clamping before the product keeps each channel in 0..255, so it fits two digits and the text
    // needs 10 of its 16 bytes.
    for (int i = 0; i < 4; ++i) channel[i] = (int)(KeepChannel(colour[i]) * 255.0f);
    char text[16];
    snprintf(text, sizeof text, "#%.2x%.2x%.2x%.2x", channel[0], channel[1], channel[2], channel[3]);
    return text;
}

bool ScreenColorPicker::OnLoad() {
    LoadUI("ui/editor/ColorPicker.lua");
    gamepad_navigation_off = true;
    return true;
}

void ScreenColorPicker::OnDraw(float) {
    DrawComps();
    const float one = 1;
    VQ_Graphics_SetAlpha(&one);
    VQ_Graphics_SetColor(&one, &one, &one);
    VQ_Graphics_SetBlend(VQ_BLEND_NORMAL);
}

void ScreenColorPicker::SetColor(const float colour[4]) {
    for (int i = 0; i < 4; ++i) colour_[i] = KeepChannel(colour[i]);
    Refresh();
}

void ScreenColorPicker::SetTitle(const char* title) {
    ScreenManager::SetCompText(GetComp("Title"), "%s", title ? title : "");
}

// Must follow each change to colour_ made in code. OnUpdate takes the sliders as the truth, so a
// colour not pushed into them would be overwritten on the next update.
void ScreenColorPicker::Refresh() {
    for (int i = 0; i < 4; ++i) ScreenManager::SetSliderValue(GetComp(kSliders[i]), colour_[i]);
    if (UIComp* preview = GetComp("PreviewColor"))
        for (int i = 0; i < 4; ++i) preview->color[i] = colour_[i];
    ScreenManager::SetCompText(GetComp("HexCode"), "%s", HexCode(colour_).c_str());
}

// Keeps the colour and the return key, so a requester can set both before pushing the picker. Only
// the previous use's outcome is cleared.
void ScreenColorPicker::OnEnter() {
    Refresh();
    answer_.clear();
    cancelled_ = false;
}

void ScreenColorPicker::OnUpdate(float) {
    for (int i = 0; i < 4; ++i)
        if (UIComp* slider = GetComp(kSliders[i])) colour_[i] = KeepChannel(ScreenManager::GetSliderValue(slider));
    Refresh();
}

void ScreenColorPicker::OnLeave() {
    // Any leave that did not come through Close(true) counts as a choice, including a pop by other
    // code.
    if (!cancelled_) {
        answer_ = FormatColorString(colour_);
        ScreenManager::SendScreenMessage(this, ScreenManager::PeekScreen(1), return_key_.c_str(), answer_.c_str());
    }
    // Forgotten on every leave: a cancelled use's key must not catch the next requester's answer.
    return_key_.clear();
}

void ScreenColorPicker::Close(bool cancel) {
    cancelled_ = cancel;
    ScreenManager::PopScreen(this, true);
}

void ScreenColorPicker::OnBackAction(int) { Close(true); }

bool ScreenColorPicker::OnClick(UIComp* component, int) {
    const char* name = component ? component->name.Get() : "";
    if (strcmp(name, "Cancel") == 0 || strcmp(name, "fader") == 0) Close(true);
    if (strcmp(name, "Select") == 0) Close(false);
    return true;
}

// "InitialColor" refreshes at once so that the sliders hold the new colour before the next update
// reads them.
bool ScreenColorPicker::OnScreenMessage(Screen*, const char* key, const char* value) {
    if (!key) return true;
    if (strcmp(key, "ReturnMessageKey") == 0) SetReturnKey(value);
    if (strcmp(key, "InitialColor") == 0) {
        ParseColorStringLimited(colour_, value, 511);
        Refresh();
    }
    return true;
}
