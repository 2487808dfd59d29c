#pragma once
// ScreenStageEditorEditKeyValues ("StageEditorEditKeyValues", ui/editor/StageEditorEditKeyValues.lua):
// one row per key value of a list (a stage object's, the stage's or a path point's): its name, its
// type, its value (an edit box, a check box or a button that opens the matching picker) and a
// delete button; the add buttons add values of each type. Everything acts on the list at once; on
// leaving, the object is told about every value. The list comes as the named object "StageObject"
// or "KeyValueStore". ScreenKeyValueStoreEditorSub ("StageEditorEditKeyValuesSub") is the same
// editor for a second list on top of the first (the path editor's points). Main thread only.
#include <string>

#include "stage/StageObject.h"
#include "ui/Screen.h"

class KeyValue;
class KeyValueStore;

class ScreenStageEditorEditKeyValues : public Screen {
public:
    ScreenStageEditorEditKeyValues();

    bool OnLoad() override;
    void OnDraw(float) override;
    void OnDrawComp(UIComp*) override {}
    void OnUpdate(float dt) override;
    void OnEnter() override;
    void OnLeave() override;
    void OnCursorFocusLeave(UICursor* cursor, UIComp* component) override;
    bool OnClick(UIComp* component, int) override;
    bool OnInput(const vq_event_t* event) override;
    bool OnScreenMessage(Screen*, const char* key, const char* value) override;
    void SetNamedObject(const char* name, void* object) override;

    void RebuildRows();
    void ApplyRowEdits();
    void HandleRowClick(UIComp* component, int index, const char* part);
    void DrawNameSuggestions();

    // What a value's button shows (the seven types edited through other screens).
    static std::string ButtonLabel(const KeyValue* value);
    // The first "id_%d" (from 1) that no value of the list has.
    static std::string FreeIdName(const KeyValueStore* store);

    KeyValueStore* Store() const { return store_; }
    StageObject* Object() const { return object_.Get(); }
    int RowCount() const { return rows_; }

protected:
    explicit ScreenStageEditorEditKeyValues(const char* name);

private:
    void AddValueOfType(const char* type_name);
    void AddCustom(const char* fields);
    void OpenPicker(KeyValue* value, const char* folder, const char* wildcard);
    UIComp* MakeCell(const char* kind, const char* look, const char* name, UIComp* parent, const char* place);

    KeyValue* pending_file_ = nullptr;
    KeyValueStore* store_ = nullptr;
    StageObjectHandle object_;
    bool has_object_ = false;
    KeyValue* pending_reference_ = nullptr;
    KeyValue* pending_position_or_path_ = nullptr;
    int rows_ = 0;
};

class ScreenKeyValueStoreEditorSub : public ScreenStageEditorEditKeyValues {
public:
    ScreenKeyValueStoreEditorSub();
    ~ScreenKeyValueStoreEditorSub() override {}
};
