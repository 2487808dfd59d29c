// The layout check: walks a laid-out screen's components (their geometry after the screen entered,
// so texts the code fills are measured) and reports what a player would see broken: interactive
// components overlapping, texts larger than their component or over each other, components outside
// their panel or the screen, buttons and edit boxes of no size, raw text keys, a screen that says it
// covers the screen and leaves part of it undrawn, a caption off the line of the edit box beside it.
// It never trusts the layout: missing, negative or not-finite sizes, deep nesting and thousands of
// components are reported, not followed.
#pragma once

#include <string>
#include <vector>

class Screen;
class UIComp;

struct LayoutFault {
    std::string rule;           // "overlap", "text-size", "outside-parent", "outside-screen", "no-size", "raw-key",
                                // "uncovered", "text-over-text", "text-over-button", "caption-off-line",
                                // "bad-geometry", "no-layout"
    std::string first, second;  // component names ("" for the screen itself)
    std::string text;           // the whole message: screen, size, components and rectangles
};

// A fault a screen shows on purpose (or one still to mend): the screen, the rule and the two
// component names ("*" matches any, "Name_*" any of that prefix; the pair matches either way round),
// with the reason.
struct LayoutAllowance {
    const char* screen;
    const char* rule;
    const char* first;
    const char* second;
    const char* reason;
};

// True when the allowance names the fault on that screen.
bool LayoutAllowanceMatches(const LayoutAllowance& allowance, const std::string& screen, const LayoutFault& fault);

// The faults of the screen's components as laid out now, for a UI of width x height.
std::vector<LayoutFault> CheckScreenLayout(Screen* screen, int width, int height);

// One component's rectangle in UI units; false when it is not finite.
bool LayoutCompRect(UIComp* component, float* left, float* top, float* right, float* bottom);
