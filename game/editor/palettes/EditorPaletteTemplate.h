/*
 * Runs a palette as one page of entries matched to the item buttons on screen. A filter change or
 * a page turn goes through Reload, which empties the list, loads it afresh, filters it and cuts it
 * to the page, so entry indices count from the page's first button. Update moves the hover lift
 * and writes the page label. DrawItemButton draws one entry, and the last created object decides
 * whether it sits in its button, follows the pointer or is left out.
 */
#pragma once
// EditorPaletteTemplate<T, U>: everything a stage editor palette does the same way, written once
// over the item type T (what one entry holds) and the created object type U (what placing an
// entry yields). An instance adds how its items are loaded (LoadItems), drawn (DrawItem) and
// turned into a stage object (CreateObject). The page of items lives in `items_`; only the page
// is kept after a reload. Main thread only.
#include <math.h>
#include <string.h>

#include <string>
#include <utility>
#include <vector>

#include "editor/EditorPalette.h"
#include "editor/palettes/EditorPaletteSupport.h"
#include "stage/StageObject.h"

template <class T, class U>
class EditorPaletteTemplate : public EditorPalette {
public:
    struct Item {
        std::string name;
        bool named = false;  // an item without a name never matches a non-empty filter
        T value{};
        float hover = 0;  // 0..1, the button's lift
    };

    EditorPaletteTemplate() { items_.reserve(32); }
    ~EditorPaletteTemplate() override {}

    // ---- The interface's slots ----
    void Update(float step) override {
        float pointer[2];
        PaletteSupport::Pointer(pointer);
        const int under = GetButtonUnderPointer(pointer[0], pointer[1]);
        // A step of not-a-number would pass both clamps below and stay in hover for good.
        if (!isfinite(step)) step = 0;
        for (int i = 0; i < (int)items_.size(); ++i) {
            // Rises at 2 and falls at 3 per unit of step: at step 0.1 a lift of 0.5 goes to 0.7
            // under the pointer and to 0.2 elsewhere.
            float hover = items_[i].hover + step * (i == under ? 2.0f : -3.0f);
            items_[i].hover = hover < 0 ? 0 : (hover > 1 ? 1 : hover);
        }
        PaletteSupport::ShowPage(GetPanelName(), page_, page_count_);
    }

    void DrawItemButton(UIComp* button, int index) override {
        if (!button) return;
        BeginItemDraw(button);
        Item* item = GetItem(index);
        StageObject* last = GetLastCreatedObject();
        // While the chosen entry's object is still invisible the entry is drawn at the pointer;
        // once it is visible the button shows neither entry nor selection frame.
        const bool chosen = index == selected_ && last;
        const bool following = chosen && !last->IsVisible();
        const bool placed = chosen && last->IsVisible();
        PaletteSupport::ButtonFrame frame(button, item ? item->hover : 0, following);
        PaletteSupport::DrawButtonBackground(button, index < (int)items_.size(), placed);
        if (item && !placed) {
            if (index == selected_) PaletteSupport::DrawSelectionFrame(button);
            DrawItem(*item, button);
        }
    }

    void SetSelectedIndex(int index) override {
        if (index >= 0 && index < (int)items_.size()) selected_ = index;
    }

    int GetButtonUnderPointer(float x, float y) override {
        return PaletteSupport::ButtonUnderPointer(GetPanelName(), per_page_, x, y);
    }

    void OnClick(UIComp* component) override {
        const char* name = PaletteSupport::CompName(component);
        if (!name) return;
        const std::string panel = GetPanelName();
        // -1 means that no paging control was clicked. Next wraps from the last page to 0 and Prev
        // from 0 to the last; with 5 pages a slider at 0.6 gives 0.6 * 4 = 2.4, so page 2.
        int next_page = -1;
        if (name == panel + "_PageNext") next_page = page_count_ > 0 ? (page_ + 1) % page_count_ : page_ + 1;
        if (name == panel + "_PagePrev") next_page = page_ == 0 ? page_count_ - 1 : page_ - 1;
        if (name == panel + "_PageSlider") {
            float value = PaletteSupport::SliderValue(component);
            next_page = (int)PaletteSupport::RoundHalfAway(value * (float)(page_count_ - 1));
        }
        if (next_page >= 0) {
            page_ = next_page;
            SetFilter(has_filter_ ? filter_.c_str() : nullptr, page_ * per_page_);
            selected_ = 0;
            return;
        }
        const std::string prefix = panel + "_SetFilter_";
        // The clicked box just triggers the rebuild: the filter is gathered from the checked boxes
        // with this prefix, and the list starts again at offset 0 even if the text is unchanged.
        if (strncmp(name, prefix.c_str(), prefix.size()) == 0) {
            std::string filter = PaletteSupport::CheckedFilterText(prefix.c_str());
            Reload(filter.c_str(), true, 0);
        }
        int index = -1;
        if (PaletteSupport::ItemButtonIndex(name, panel.c_str(), &index)) SetSelectedIndex(index);
    }

    const char* GetName() const override { return name_.c_str(); }
    const char* GetFilterText() const override { return has_filter_ ? filter_.c_str() : ""; }

    // Case-sensitive substring test: "orc" keeps "actors/orc.xml". An empty filter text accepts
    // unnamed items as well.
    bool MatchesFilter(const char* name) const override {
        if (!has_filter_ || filter_.empty()) return true;
        return name && strstr(name, filter_.c_str()) != nullptr;
    }

    // The panel choice is refreshed first, even when the call then returns early. Null and empty
    // text compare equal, so going from one to the other does not reload. last_offset_ starts at
    // -1, so a first call with offset 0 does load.
    void SetFilter(const char* text, int offset) override {
        shared_panel_ = !PaletteSupport::HasOwnButtons(name_.c_str());
        const bool same_filter = (text ? text : std::string()) == (has_filter_ ? filter_ : std::string());
        if (same_filter && offset == last_offset_) return;
        Reload(text, text != nullptr, offset);
    }

    // The template creates nothing; the object palettes replace these three.
    StageObject* CreateObject() override { return nullptr; }
    void SetLastCreatedObject(StageObject* object) override { last_created_.Set(object); }
    StageObject* GetLastCreatedObject() override { return last_created_.Get(); }

    int GetSelectedIndex() const override { return selected_; }
    int GetItemCount() const override { return (int)items_.size(); }

    // ReleaseItem is virtual, so a palette that overrides it has to call this from its own
    // destructor; in the base destructor the override is out of reach.
    void ClearItems() override {
        for (Item& item : items_) ReleaseItem(item);
        items_.clear();
    }

    // Closes the gaps in place and keeps the order: if entries 1 and 3 of five match, they move to
    // 0 and 1 and the resize drops the rest. Rejected entries are released on the way, and the
    // kept != i test avoids moving an entry onto itself.
    void ApplyFilter() override {
        size_t kept = 0;
        for (size_t i = 0; i < items_.size(); ++i) {
            const Item& item = items_[i];
            if (!MatchesFilter(item.named ? item.name.c_str() : nullptr)) {
                ReleaseItem(items_[i]);
                continue;
            }
            if (kept != i) items_[kept] = std::move(items_[i]);
            ++kept;
        }
        items_.resize(kept);
    }

    // With offset 32 and per_page_ 16, entries 32 to 47 stay; the others go through ReleaseItem
    // before the old list is replaced.
    void KeepPage(int offset) override {
        if (offset < 0) offset = 0;
        std::vector<Item> page;
        for (size_t i = 0; i < items_.size(); ++i) {
            if ((int)i >= offset && (int)page.size() < per_page_)
                page.push_back(std::move(items_[i]));
            else
                ReleaseItem(items_[i]);
        }
        items_ = std::move(page);
    }

    void LoadItems() override {}
    void BeginItemDraw(UIComp*) override {}
    const char* GetPanelName() const override { return shared_panel_ ? "ObjectPalette" : name_.c_str(); }

    // ---- Typed slots ----
    Item* GetItem(int index) { return index >= 0 && index < (int)items_.size() ? &items_[index] : nullptr; }
    Item* GetSelectedItem() { return GetItem(selected_); }
    virtual void ReleaseItem(Item&) {}
    virtual void DrawItem(Item&, UIComp*) {}

    // Paging, for the editor and tests.
    int GetPage() const { return page_; }
    int GetPageCount() const { return page_count_; }
    int GetItemsPerPage() const { return per_page_; }
    bool UsesSharedPanel() const { return shared_panel_; }

protected:
    void SetName(const char* name) { name_ = name; }
    // The returned reference holds until the next append, which may reallocate the list.
    Item& AppendItem(const char* name, T value) {
        Item item;
        item.named = name != nullptr;
        if (name) item.name = name;
        item.value = std::move(value);
        items_.push_back(std::move(item));
        return items_.back();
    }

private:
    void Reload(const char* text, bool has_text, int offset) {
        // The filter has to be stored before ApplyFilter, which reads it through MatchesFilter.
        last_offset_ = offset;
        has_filter_ = has_text && text;
        filter_ = has_filter_ ? text : "";
        ClearItems();
        selected_ = 0;
        LoadItems();
        ApplyFilter();
        // Counted before KeepPage, which leaves just the page. With 40 matches, 16 buttons and
        // offset 32 this gives page 2 and a count of 3.
        const int matching = (int)items_.size();
        // The page kept here has the size of the previous count: the first load keeps up to 128.
        KeepPage(offset);
        per_page_ = PaletteSupport::CountItemButtons(GetPanelName());
        if (per_page_ < 1) {
            page_ = 0;
            page_count_ = 1;
        } else {
            page_ = offset / per_page_;
            page_count_ = matching / per_page_ + 1;
        }
    }

    std::vector<Item> items_;
    int selected_ = 0;
    StageObjectHandle last_created_;
    std::string name_ = "SomePalette";
    int per_page_ = 128;
    int page_ = 0;
    int page_count_ = 1;
    std::string filter_;
    bool has_filter_ = false;
    int last_offset_ = -1;
    bool shared_panel_ = false;
};
