/*
 * Keeps a list of timed messages that Print and AddLine fill, Update prunes and Draw shows. Each
 * line stores its start time and duration, and both expiry and fading are worked out from these
 * against the current clock. The list owns its lines: Update deletes the expired ones and the
 * destructor the rest. Init must come first, since until then adding, updating and drawing do
 * nothing.
 */
#include "framework/MF_Console.h"

#include <math.h>
#include <stdarg.h>
#include <stdio.h>

#include "core/CoreServices.h"
#include "core/Log.h"
#include "core/ProgramDescription.h"
#include "core/Threading.h"
#include "core/vq_api.h"
#include "framework/MutexLock.h"
#include "graphics/Fonts.h"

namespace {

const int kFadeMilliseconds = 250;
uint32_t (*s_clock)() = nullptr;

uint32_t Now() { return s_clock ? s_clock() : VQ_GetTime(); }

// The sum is made in 64 bits, so a start near the top of the 32-bit clock does not wrap and expire
// its line early.
bool Expired(const MF_Console::Line* line, uint32_t now) {
    return (int64_t)now >= (int64_t)line->start + line->duration;
}

// A line with start 1000 and duration 2000 begins to fade at 2750, is at 0.5 at 2875 and reaches 0
// at 3000. The factor 0.004 is 1/250, so it must change together with kFadeMilliseconds.
float AlphaOf(const MF_Console::Line& line, uint32_t now) {
    if (line.duration < 1) return 1.0f;
    int64_t fadeStart = (int64_t)line.start + line.duration - kFadeMilliseconds;
    if ((int64_t)now <= fadeStart) return 1.0f;
    return 1.0f - 0.004f * (float)((int64_t)now - fadeStart);
}

}  // namespace

MF_Console::~MF_Console() {
    for (int i = 0; i < lines_.Count(); ++i) delete lines_[i];
}

void MF_Console::Init() {
    // The mutex is made before active_ is set, because the adding methods check only active_
    // before they lock it.
    mutex_ = VQ_Threading_CreateMutex("MF_Console");
    active_ = true;
}

void MF_Console::Append(Line* line) {
    MutexLock lock(mutex_);
    lines_.Add(line);
}

// The result is vsnprintf's full length, which can exceed the 2047 characters kept. It is returned
// even when inactive.
int MF_Console::Print(int level, const char* fmt, ...) {
    char text[2048];
    va_list args;
    va_start(args, fmt);
    int length = vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    if (!active_) return length;
    Line* line = new Line{level, text, Now(), 2000};
    VQ_Log(level, "%s", text);
    Append(line);
    return length;
}

// The returned line still belongs to the list, and Update deletes it on expiry. A duration below 1
// gives an unlogged line at full alpha that the next Update removes.
MF_Console::Line* MF_Console::AddLine(int level, const char* text, float seconds) {
    if (!active_) return nullptr;
    float ms = seconds * 1000.0f;
    // Saturating: a NaN or huge time from a script must not be undefined.
    int32_t duration = isnan(ms) ? 0 : ms >= 2147483647.0f ? INT32_MAX : ms <= -2147483648.0f ? INT32_MIN : (int32_t)ms;
    Line* line = new Line{level, text ? text : "", Now(), duration};
    if (duration >= 1) VQ_Log(level, "%s", line->text.c_str());
    Append(line);
    return line;
}

void MF_Console::Update() {
    if (!active_) return;
    uint32_t now = Now();
    MutexLock lock(mutex_);
    // Walks backwards so that a removal does not shift lines still to be checked.
    for (int i = lines_.Count() - 1; i >= 0; --i) {
        if (!Expired(lines_[i], now)) continue;
        delete lines_[i];
        lines_.RemoveAt(i);
    }
}

int MF_Console::GetLineCount() {
    if (!mutex_) return 0;
    MutexLock lock(mutex_);
    return lines_.Count();
}

// Doubles each bar, so "a|b" becomes "a||b"; null gives an empty string.
std::string MF_Console::EscapeMarkup(const char* text) {
    std::string out;
    for (const char* p = text; p && *p; ++p) {
        out += *p;
        if (*p == '|') out += '|';
    }
    return out;
}

void MF_Console::Draw() {
    if (!active_ || !vq || !vq->graphics) return;
    vq_graphics_api_t* g = vq->graphics;
    uint32_t now = Now();
    float one = 1.0f, zero = 0.0f;
    int32_t alignLeft = 0, alignCentre = 8;
    g->SetTextTransform(&one, &one, &zero);
    g->SetTextAlign(&alignLeft);
    g->SetAlpha(&one);
    g->SetColor(&one, &one, &one);
    g->SetBlend(VQ_BLEND_NORMAL);
    vq_program_t* program = VQI_GetCurrentProgram();
    int32_t width = program ? program->width : 0;
    float x = (float)(width / 2), y = 10.0f;
    float boxWidth = 0.8f * (float)width;
    g->SetTextAlign(&alignCentre);
    g->SetTextboxWidth(&boxWidth);
    g->SetTextTransform(&one, &one, &zero);
    vq_font_t* font = g->GetFont("ui/editor/fonts/small.mft");
    // Copied under the lock, drawn after it: the text calls take the font cache's lock, which a
    // thread adding lines may hold.
    std::vector<Line> lines;
    {
        MutexLock lock(mutex_);
        lines.reserve(lines_.Count());
        for (int i = 0; i < lines_.Count(); ++i) lines.push_back(*lines_[i]);
    }
    // A tenth of the font height in whole pixels: height 25 gives 2.
    float spacing = font ? truncf(0.1f * (float)font->height) : 0.0f;
    for (const Line& line : lines) {
        std::string text = EscapeMarkup(line.text.c_str());
        float height = g->GetTextHeight(font, "%s", text.c_str());
        float yellowBlue = line.level == 1 ? 0.0f : 1.0f;
        g->SetColor(&one, &one, &yellowBlue);
        float alpha = AlphaOf(line, now);
        g->SetAlpha(&alpha);
        float drawX = x, drawY = y;
        g->DrawText(font, &drawX, &drawY, "%s", text.c_str());
        y += height + spacing;
    }
    g->SetTextAlign(&alignLeft);
}

void MF_Console::SetClockForTests(uint32_t (*clock)()) { s_clock = clock; }
