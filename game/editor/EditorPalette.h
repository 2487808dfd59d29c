#pragma once
// The stage editor's palettes share this interface: a page of item buttons ("<panel>_<n>") from
// which new stage objects are dragged into the view, or which name what the Ground and Walls tabs
// paint. The editor owns one of each (editor/palettes), keeps them in one list and calls them
// through these slots; EditorPaletteTemplate (editor/palettes) gives every palette its paging,
// filtering, selection and button drawing. Main thread only.
class UIComp;
class StageObject;

class EditorPalette {
public:
    virtual ~EditorPalette() {}
    // Hover animation of the buttons, the page label and the page slider.
    virtual void Update(float step) = 0;
    // Draws item button `index` (the component "<panel>_<index>") in the component's space.
    virtual void DrawItemButton(UIComp* button, int index) = 0;
    // Selects the item when 0 <= index < the item count, else nothing.
    virtual void SetSelectedIndex(int index) = 0;
    // The visible item button under the screen point, or -1.
    virtual int GetButtonUnderPointer(float x, float y) = 0;
    // Paging, filter checkboxes and item buttons.
    virtual void OnClick(UIComp* component) = 0;
    virtual const char* GetName() const = 0;
    // The filter text ("" for none).
    virtual const char* GetFilterText() const = 0;
    // True for no filter or an empty one, else whether the filter occurs in the name (case
    // sensitive); a null name never matches a non-empty filter.
    virtual bool MatchesFilter(const char* name) const = 0;
    // Reloads the page from the item offset when the filter or the offset changed.
    virtual void SetFilter(const char* text, int offset) = 0;
    // The stage object the selected item makes under the pointer, or null.
    virtual StageObject* CreateObject() = 0;
    virtual void SetLastCreatedObject(StageObject* object) = 0;
    virtual StageObject* GetLastCreatedObject() = 0;
    virtual int GetSelectedIndex() const = 0;
    virtual int GetItemCount() const = 0;
    virtual void ClearItems() = 0;
    virtual void ApplyFilter() = 0;
    virtual void KeepPage(int offset) = 0;
    virtual void LoadItems() = 0;
    // A hook before an item button is drawn.
    virtual void BeginItemDraw(UIComp* button) = 0;
    // "ObjectPalette" when the editor has no buttons of the palette's own name, else the name.
    virtual const char* GetPanelName() const = 0;
};
