#include "LayoutCheck.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "graphics/Text.h"
#include "ui/Screen.h"
#include "ui/UIMetrics.h"
#include "ui/UISet.h"
#include "ui/components/UIComp.h"
#include "ui/components/UICompButton.h"
#include "ui/components/UICompTextbox.h"

namespace {

// Deeper chains than this are reported and not walked (every walk up a chain is recursive).
const int kMaxDepth = 64;
// Rectangles meeting by less than this (UI units) do not overlap; edges this far out still fit.
const float kSlack = 2.0f;
// A button or checkbox smaller than this either way cannot be hit; an edit box narrower or lower
// than its minimum shows no character (an edit box without a size is 16 x 16).
const float kMinimumSide = 6.0f;
const float kMinimumEditWidth = 40.0f, kMinimumEditHeight = 18.0f;
// A caption this far left of an edit box is on its line; its middle may stand this far off the box's
// (or 15 % of the box's height, for tall boxes).
const float kCaptionReach = 300.0f, kCaptionSlack = 4.0f;
// Messages kept of one screen at one size (a broken layout could give millions).
const size_t kMaxFaults = 60;

struct Rect {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float Width() const { return x1 - x0; }
    float Height() const { return y1 - y0; }
};

struct Item {
    UIComp* comp = nullptr;
    Rect rect;
    const char* text = nullptr;  // the text shown, null for none
    bool interactive = false;
    bool clipped = false;  // inside a clipping field: the part outside it is not shown
};

std::string RectText(const Rect& r) {
    char line[96];
    snprintf(line, sizeof line, "(%.0f,%.0f %.0fx%.0f)", r.x0, r.y0, r.Width(), r.Height());
    return line;
}

// A text as a message quotes it: its first 60 bytes.
std::string Quote(const char* text) {
    std::string t(text);
    if (t.size() > 60) t = t.substr(0, 60) + "...";
    return "\"" + t + "\"";
}

std::string Name(UIComp* c) { return c->name.IsEmpty() ? std::string("<unnamed>") : std::string(c->name.Get()); }

bool Intersect(const Rect& a, const Rect& b, Rect* out) {
    Rect r;
    r.x0 = std::max(a.x0, b.x0);
    r.y0 = std::max(a.y0, b.y0);
    r.x1 = std::min(a.x1, b.x1);
    r.y1 = std::min(a.y1, b.y1);
    if (out) *out = r;
    return r.Width() > kSlack && r.Height() > kSlack;
}

bool Contains(const Rect& outer, const Rect& inner) {
    return inner.x0 >= outer.x0 - kSlack && inner.y0 >= outer.y0 - kSlack && inner.x1 <= outer.x1 + kSlack &&
           inner.y1 <= outer.y1 + kSlack;
}

bool IsInteractiveKind(int kind) {
    return kind == UICOMP_BUTTON || kind == UICOMP_EDITBOX || kind == UICOMP_CHECKBOX || kind == UICOMP_SLIDER ||
           kind == UICOMP_LISTBOX || kind == UICOMP_DROPDOWNLIST;
}

bool IsPanelKind(int kind) { return kind == UICOMP_NINEPATCH || kind == UICOMP_RECTANGLE; }

// The chain's depth, or -1 when it is deeper than kMaxDepth (or loops).
int ChainDepth(UIComp* c) {
    int depth = 0;
    for (UIComp* p = c->parent; p; p = p->parent)
        if (++depth > kMaxDepth) return -1;
    return depth;
}

bool IsAncestor(UIComp* ancestor, UIComp* c) {
    for (UIComp* p = c->parent; p; p = p->parent)
        if (p == ancestor) return true;
    return false;
}

// Visible, not fading out (on a settled screen that is gone), with its features, all the way up.
bool ShownInChain(UIComp* c) {
    for (UIComp* p = c; p; p = p->parent) {
        if (!p->visible || !p->features_enabled || p->fading) return false;
        if (!(p->alpha > 0.02f)) return false;
    }
    return true;
}

const char* ShownText(UIComp* c) {
    const char* text = nullptr;
    if (c->kind == UICOMP_TEXTBOX) text = static_cast<UICompTextbox*>(c)->display_text;
    if (c->kind == UICOMP_BUTTON) text = static_cast<UICompButton*>(c)->display_text;
    if (!text) return nullptr;
    for (const char* p = text; *p; ++p)
        if (*p != ' ' && *p != '\n' && *p != '\t') return text;
    return nullptr;
}

// A text key nobody translated: upper-case letters and digits joined by underscores.
bool LooksLikeRawKey(const char* text) {
    size_t n = strlen(text);
    if (n < 4 || !(text[0] >= 'A' && text[0] <= 'Z')) return false;
    bool underscore = false;
    for (size_t i = 0; i < n; ++i) {
        char ch = text[i];
        if (ch == '_')
            underscore = true;
        else if (!((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9')))
            return false;
    }
    return underscore;
}

void TextSize(vq_font_t* font, const char* text, float scale, float* width, float* height) {
    float zero = 0;
    VQ_Graphics_SetTextboxWidth(&zero);
    VQ_Graphics_SetTextTransform(&scale, &scale, &zero);
    *width = *height = 0;
    VQ_Graphics_GetTextSize(font, width, height, "%s", text);
    float one = 1;
    VQ_Graphics_SetTextTransform(&one, &one, &zero);
}

// The widest word of a text (a wrapped line breaks between words only).
float WidestWord(vq_font_t* font, const char* text) {
    float widest = 0;
    std::string word;
    for (const char* p = text;; ++p) {
        if (*p == 0 || *p == ' ' || *p == '\n' || *p == '\t') {
            if (!word.empty()) {
                float w = 0, h = 0;
                TextSize(font, word.c_str(), 1, &w, &h);
                widest = std::max(widest, w);
                word.clear();
            }
            if (*p == 0) break;
        } else {
            word += *p;
        }
    }
    return widest;
}

class Walk {
public:
    Walk(Screen* screen, int width, int height) : screen_(screen), width_(width), height_(height) {
        char size[32];
        snprintf(size, sizeof size, "%dx%d", width, height);
        where_ = std::string(screen->GetName() ? screen->GetName() : "?") + " at " + size + ": ";
        const UIMetrics& m = VQI_GetUIMetrics();
        origin_[0] = m.screen_x;
        origin_[1] = m.screen_y;
    }

    std::vector<LayoutFault> Run() {
        if (!screen_->ui_set) {
            Add("no-layout", "", "", "the screen has no layout (nothing is drawn, its input is eaten)");
            return faults_;
        }
        Collect();
        if (deep_ > 0)
            Add("bad-geometry", first_deep_, "",
                std::to_string(deep_) + " components hang more than 64 parents deep (the first " + first_deep_ +
                    "); not checked");
        CheckEach();
        CheckCaptions();
        CheckPairs();
        CheckCover();
        if (dropped_ > 0) {
            LayoutFault more;
            more.rule = "more";
            more.text = where_ + std::to_string(dropped_) + " more faults not listed";
            faults_.push_back(more);
        }
        return faults_;
    }

private:
    void Add(const char* rule, const std::string& first, const std::string& second, const std::string& text) {
        if (faults_.size() >= kMaxFaults) {
            ++dropped_;
            return;
        }
        LayoutFault fault;
        fault.rule = rule;
        fault.first = first;
        fault.second = second;
        fault.text = where_ + rule + ": " + text;
        faults_.push_back(fault);
    }

    void Collect() {
        UISet* set = screen_->ui_set;
        for (int i = 0; i < set->components.Count(); ++i) {
            UIComp* c = set->components[i];
            if (!c) continue;
            if (ChainDepth(c) < 0) {
                if (deep_++ == 0) first_deep_ = Name(c);
                continue;
            }
            if (!ShownInChain(c)) continue;
            Item item;
            item.comp = c;
            if (!RectOf(c, &item.rect)) {
                Add("bad-geometry", Name(c), "", Name(c) + " has a position or size that is not a number");
                continue;
            }
            if (item.rect.Width() < 0 || item.rect.Height() < 0) {
                Add("bad-geometry", Name(c), "", Name(c) + " has a negative size " + RectText(item.rect));
                continue;
            }
            if (fabsf(c->GetAbsoluteAngleZ()) > 0.01f) continue;  // turned: its box is not its rectangle
            // Inside a clipping field only the part in its view shows; wholly outside, nothing does.
            UIComp* field = UIComp::FindClippingTouchField(c);
            if (field && field != c) {
                Rect view;
                if (!RectOf(field, &view)) continue;
                Rect shown;
                if (!Intersect(item.rect, view, &shown)) continue;
                item.clipped = true;
            }
            item.text = ShownText(c);
            item.interactive = IsInteractiveKind(c->kind);
            items_.push_back(item);
        }
    }

    void CheckEach() {
        const Rect screen_rect{0, 0, (float)width_, (float)height_};
        for (const Item& item : items_) {
            UIComp* c = item.comp;
            const std::string name = Name(c);
            const bool hit_target = c->kind == UICOMP_BUTTON || c->kind == UICOMP_CHECKBOX;
            const bool edit = c->kind == UICOMP_EDITBOX;
            if ((hit_target && (item.rect.Width() < kMinimumSide || item.rect.Height() < kMinimumSide)) ||
                (edit && (item.rect.Width() < kMinimumEditWidth || item.rect.Height() < kMinimumEditHeight)))
                Add("no-size", name, "", name + " is " + RectText(item.rect) + ": nothing to see or click");
            if (item.text && LooksLikeRawKey(item.text))
                Add("raw-key", name, "", name + " shows the raw key " + Quote(item.text));
            CheckText(item);
            // Interactive components and texts stay on the screen (what a scrolled field clips is its own).
            if ((item.interactive || item.text) && !item.clipped && !Contains(screen_rect, item.rect) &&
                item.rect.Width() > 0 && item.rect.Height() > 0)
                Add("outside-screen", name, "", name + " " + RectText(item.rect) + " leaves the screen");
            // Components hang inside the panel they are placed on.
            UIComp* parent = c->parent;
            if (parent && IsPanelKind(parent->kind) && !item.clipped && item.rect.Width() > 0 &&
                item.rect.Height() > 0 && (item.interactive || item.text || c->kind == UICOMP_IMAGE)) {
                Rect panel;
                if (RectOf(parent, &panel) && !Contains(panel, item.rect))
                    Add("outside-parent", name, Name(parent),
                        name + " " + RectText(item.rect) + " sticks out of its panel " + Name(parent) + " " +
                            RectText(panel));
            }
        }
    }

    void CheckText(const Item& item) {
        if (!item.text) return;
        UIComp* c = item.comp;
        const std::string name = Name(c);
        if (c->kind == UICOMP_BUTTON) {
            UICompButton* b = static_cast<UICompButton*>(c);
            if (!b->font || !(b->unscaled_width > 0)) return;
            float tw = 0, th = 0;
            TextSize(b->font, item.text, b->text_scales[0] * b->text_fit_scale, &tw, &th);
            if (tw > b->unscaled_width + kSlack || th > b->unscaled_height + kSlack) {
                char size[64];
                snprintf(size, sizeof size, "%.0fx%.0f", tw, th);
                Add("text-size", name, "",
                    name + "'s text " + Quote(item.text) + " is " + size + " in a button " + RectText(item.rect));
            }
        } else if (c->kind == UICOMP_TEXTBOX) {
            UICompTextbox* t = static_cast<UICompTextbox*>(c);
            if (!t->font || t->fit_inside || t->textbox_width <= 0) return;  // sized by its text, or shrunk
            const float word = WidestWord(t->font, item.text);
            if (word > (float)t->textbox_width + kSlack) {
                char size[64];
                snprintf(size, sizeof size, "%.0f wide in a box %d wide", word, t->textbox_width);
                Add("text-size", name, "", name + "'s text " + Quote(item.text) + " has a word " + size);
            }
        }
    }

    void CheckPairs() {
        // Only interactive components and texts are paired: swept left to right, a pair is looked at
        // only while their columns meet.
        std::vector<const Item*> pairable;
        for (const Item& item : items_)
            if (item.interactive || (item.text && item.comp->kind == UICOMP_TEXTBOX)) pairable.push_back(&item);
        std::sort(pairable.begin(), pairable.end(),
                  [](const Item* a, const Item* b) { return a->rect.x0 < b->rect.x0; });
        for (size_t i = 0; i < pairable.size(); ++i) {
            const Item& a = *pairable[i];
            for (size_t j = i + 1; j < pairable.size(); ++j) {
                const Item& b = *pairable[j];
                if (b.rect.x0 >= a.rect.x1 - kSlack) break;
                const bool both_interactive = a.interactive && b.interactive;
                const bool a_text = a.text && a.comp->kind == UICOMP_TEXTBOX;
                const bool b_text = b.text && b.comp->kind == UICOMP_TEXTBOX;
                const bool both_text = a_text && b_text;
                const bool text_and_button = (a_text && b.interactive) || (b_text && a.interactive);
                if (!both_interactive && !both_text && !text_and_button) continue;
                Rect common;
                if (!Intersect(a.rect, b.rect, &common)) continue;
                // A box in a box is a layout (a button on its tile, a label on its button); a text in
                // a text is not.
                if (!both_text && (Contains(a.rect, b.rect) || Contains(b.rect, a.rect))) continue;
                if (IsAncestor(a.comp, b.comp) || IsAncestor(b.comp, a.comp)) continue;
                const char* rule = both_interactive ? "overlap" : both_text ? "text-over-text" : "text-over-button";
                Add(rule, Name(a.comp), Name(b.comp),
                    Name(a.comp) + " " + RectText(a.rect) + " and " + Name(b.comp) + " " + RectText(b.rect) +
                        " overlap by " + RectText(common));
            }
        }
    }

    // A caption on the line of an edit box (left of it, their heights meeting) is centred on the box's
    // line: a caption at the box's top reads as belonging to the line above.
    void CheckCaptions() {
        for (const Item& box : items_) {
            if (box.comp->kind != UICOMP_EDITBOX || box.clipped) continue;
            const float box_middle = 0.5f * (box.rect.y0 + box.rect.y1);
            for (const Item& caption : items_) {
                if (!caption.text || caption.comp->kind != UICOMP_TEXTBOX || caption.clipped) continue;
                const Rect& r = caption.rect;
                if (r.x1 > box.rect.x0 + kSlack || box.rect.x0 - r.x1 > kCaptionReach) continue;
                if (r.y1 <= box.rect.y0 + kSlack || r.y0 >= box.rect.y1 - kSlack) continue;
                const float off = 0.5f * (r.y0 + r.y1) - box_middle;
                if (fabsf(off) <= std::max(kCaptionSlack, 0.15f * box.rect.Height())) continue;
                char by[32];
                snprintf(by, sizeof by, "%.0f", off);
                Add("caption-off-line", Name(caption.comp), Name(box.comp),
                    Name(caption.comp) + " " + RectText(r) + " stands " + by + " off the middle of its edit box " +
                        Name(box.comp) + " " + RectText(box.rect));
            }
        }
    }

    void CheckCover() {
        if (!screen_->covers_screen) return;
        for (const Item& item : items_) {
            const int k = item.comp->kind;
            if (k != UICOMP_IMAGE && k != UICOMP_RECTANGLE && k != UICOMP_NINEPATCH) continue;
            if (item.comp->color[3] < 0.99f) continue;
            if (item.rect.x0 <= 1 && item.rect.y0 <= 1 && item.rect.x1 >= width_ - 1 && item.rect.y1 >= height_ - 1)
                return;
        }
        Add("uncovered", "", "",
            "the screen says it covers the screen, but no opaque component covers " +
                RectText(Rect{0, 0, (float)width_, (float)height_}));
    }

    // Rectangles are measured from the UI screen's top left (the UI may be centred in a larger target).
    bool RectOf(UIComp* c, Rect* r) {
        if (!LayoutCompRect(c, &r->x0, &r->y0, &r->x1, &r->y1)) return false;
        r->x0 -= origin_[0], r->x1 -= origin_[0];
        r->y0 -= origin_[1], r->y1 -= origin_[1];
        return true;
    }

    Screen* screen_;
    float origin_[2] = {0, 0};
    int width_, height_;
    std::string where_;
    std::vector<Item> items_;
    std::vector<LayoutFault> faults_;
    size_t dropped_ = 0;
    int deep_ = 0;
    std::string first_deep_;
};

// "*" matches any name, "Prefix*" any name starting with the prefix.
bool NameMatches(const char* pattern, const std::string& name) {
    const size_t n = strlen(pattern);
    if (n > 0 && pattern[n - 1] == '*') return name.compare(0, n - 1, pattern, n - 1) == 0;
    return name == pattern;
}

}  // namespace

bool LayoutCompRect(UIComp* c, float* left, float* top, float* right, float* bottom) {
    float x = 0, y = 0;
    if (c->parent) {
        // Where the game draws it: a child stands by its parent's size whatever its position type
        // says (GetTopLeft would place a "RELATIVE_TO_SCREEN" child by the screen's size instead).
        float world[16];
        c->GetWorldTransform(world);
        const UIMetrics& m = VQI_GetUIMetrics();
        x = world[3] - m.screen_x;
        y = world[7] - m.screen_y;
    } else {
        c->GetTopLeft(&x, &y);
    }
    const float w = c->width, h = c->height;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h)) return false;
    *left = x;
    *top = y;
    *right = x + w;
    *bottom = y + h;
    return true;
}

bool LayoutAllowanceMatches(const LayoutAllowance& a, const std::string& screen, const LayoutFault& fault) {
    if (!NameMatches(a.screen, screen) || fault.rule != a.rule) return false;
    return (NameMatches(a.first, fault.first) && NameMatches(a.second, fault.second)) ||
           (NameMatches(a.first, fault.second) && NameMatches(a.second, fault.first));
}

std::vector<LayoutFault> CheckScreenLayout(Screen* screen, int width, int height) {
    if (!screen) return {};
    return Walk(screen, width, height).Run();
}
