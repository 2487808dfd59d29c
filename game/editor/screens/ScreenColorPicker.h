#pragma once
// ScreenColorPicker ("ColorPicker"): a small modal screen that edits one RGBA colour with four
// sliders. A requester sets the starting colour and its answer key ("InitialColor",
// "ReturnMessageKey" or SetColor / SetReturnKey), pushes the picker, and receives the colour text
// under its key from "Select". Cancel, the backdrop and the back request answer nothing. Every
// leave forgets the key, so the next requester's answer never goes under an earlier one's.
// Main thread only.
#include <string>

#include "ui/Screen.h"

// Reads a colour text ("r,g,b,a", as written with "%.2f,%.2f,%.2f,%.2f") into colour. Null gives
// (1, 1, 1, 1); a missing part 1, an empty part 0 (every part after a trailing comma is empty), a
// part longer than 127 characters 1. Channels are kept to 0..1; a part that is not a number
// reads 0, NaN 1.
void ParseColorString(float colour[4], const char* text);

// The same with a part limit of its own (the picker's "InitialColor" takes 511 characters).
void ParseColorStringLimited(float colour[4], const char* text, size_t part_limit);

// The colour's text form "%.2f,%.2f,%.2f,%.2f".
std::string FormatColorString(const float colour[4]);

class ScreenColorPicker : public Screen {
public:
    ScreenColorPicker();
    // The registered instance, or null before RegisterEditorScreens.
    static ScreenColorPicker* Get();

    bool OnLoad() override;
    void OnDraw(float) override;
    void OnEnter() override;
    void OnUpdate(float) override;
    void OnLeave() override;
    void OnBackAction(int) override;
    bool OnClick(UIComp* component, int) override;
    bool OnInput(const vq_event_t*) override { return true; }
    bool OnScreenMessage(Screen* sender, const char* key, const char* value) override;

    // What a requester sets directly instead of sending the two messages.
    void SetColor(const float colour[4]);
    void SetReturnKey(const char* key) { return_key_ = key ? key : ""; }
    void SetTitle(const char* title);

    const float* Color() const { return colour_; }
    const std::string& ReturnKey() const { return return_key_; }
    const std::string& LastAnswer() const { return answer_; }
    // "#" and the four channels as two hexadecimal digits each (truncated, 0.5 gives 7f).
    static std::string HexCode(const float colour[4]);

private:
    void Refresh();
    void Close(bool cancel);

    float colour_[4] = {1, 1, 1, 1};
    std::string return_key_;
    std::string answer_;
    bool cancelled_ = false;
};
