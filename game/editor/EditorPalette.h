#pragma once
// The stage editor's palettes share this interface: a page of item buttons ("<panel>_<n>") from
// which new stage objects are dragged into the view. The palettes themselves come with their own
// work; the editor holds them in one list and calls them through these slots.
class UIComp;
class StageObject;

class EditorPalette {
public:
    virtual ~EditorPalette() {}
    virtual void Draw(float dt) = 0;
    virtual int DrawItemPreview(UIComp* button, int index) = 0;
    virtual void SetSelectedIndex(int index) = 0;
    virtual int GetItemIndexAt(const float point[2]) = 0;
    virtual void OnClick(UIComp* component) = 0;
    virtual const char* GetName() const = 0;
    virtual const char* GetFilterText() const = 0;
    virtual bool MatchesFilter(const char* label) const = 0;
    virtual void SetFilter(const char* text, int page_offset) = 0;
    virtual StageObject* CreateObject() = 0;
    virtual void SetDraggedObject(StageObject* object) = 0;
    virtual StageObject* GetDraggedObject() = 0;
    virtual const char* GetPanelName() const = 0;
};
