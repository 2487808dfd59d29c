// The key/value editor on a stage object's, the stage's and a free list: its rows, adding and
// naming values, the buttons of the picked types, the answers of the pickers it opens, and what
// the object hears when it closes.
#include <gtest/gtest.h>

#include "SubScreenTestSupport.h"
#include "actors/Actor.h"
#include "stage/KeyValue.h"
#include "stage/KeyValueStore.h"
#include "ui/components/UICompButton.h"
#include "ui/components/UICompCheckbox.h"
#include "ui/components/UICompEditbox.h"

namespace {

class KeyValueEditorTest : public SubScreenTest {
protected:
    void OpenOn(KeyValueStore* store, Screen* editor_screen = nullptr) {
        Screen* screen = editor_screen ? editor_screen : key_values;
        ScreenManager::SendScreenObject(screen, "KeyValueStore", store);
        Push(screen);
    }
    void OpenOnObject(StageObject* object) {
        ScreenManager::SendScreenObject(key_values, "StageObject", object);
        Push(key_values);
    }
    std::string Row(int index, const char* part) {
        char name[64];
        snprintf(name, sizeof name, "value_%d_%s", index, part);
        return Text(key_values, name);
    }
    void ClickRow(int index, const char* part) {
        char name[64];
        snprintf(name, sizeof name, "value_%d_%s", index, part);
        Click(key_values, name);
    }
    void SetRowText(int index, const char* part, const char* text) {
        char name[64];
        snprintf(name, sizeof name, "value_%d_%s", index, part);
        static_cast<UICompEditbox*>(Comp(key_values, name))->SetText("%s", text);
    }
    static int NewNumber(const KeyValue* value) { return atoi(value->GetName().Get() + 4); }
};

TEST_F(KeyValueEditorTest, AddsAreNamedNewNWithAGrowingCounterThatNeverGivesANameAgain) {
    KeyValueStore store;
    OpenOn(&store);
    Click(key_values, "Add_STRING");
    Click(key_values, "Add_FLOAT");
    ASSERT_EQ(store.GetCount(), 2);
    const int first = NewNumber(store.GetAt(0));
    EXPECT_EQ(store.GetAt(0)->GetName().Get(), "new_" + std::to_string(first));
    EXPECT_EQ(NewNumber(store.GetAt(1)), first + 1);
    EXPECT_TRUE(store.GetAt(0)->HasFlag(KeyValue::kFlagSaved));
    EXPECT_EQ(key_values->RowCount(), 2);
    EXPECT_EQ(Row(1, "type"), "FLOAT");
    ClickRow(1, "delete");
    ASSERT_EQ(store.GetCount(), 1);
    Click(key_values, "Add_STAGE_OBJECT_REFERENCE");
    EXPECT_EQ(NewNumber(store.GetAt(1)), first + 2) << "a freed name is not given again";
    EXPECT_EQ(Row(1, "type"), "STAGE OBJECT REFERENCE");
    // An unknown type adds nothing.
    Click(key_values, "Add_STRING");
    UIComp fake;
    fake.name.Set("Add_NOT_A_TYPE");
    key_values->OnClick(&fake, 0);
    EXPECT_EQ(store.GetCount(), 3);
}

// An emptied name took "id_" and a random number: it could repeat and moved the gameplay generator.
TEST_F(KeyValueEditorTest, AnEmptiedNameBecomesTheFirstFreeIdCountingFromOne) {
    KeyValueStore store;
    store.Add("speed", KEY_VALUE_FLOAT, "2.5");
    store.Add("label", KEY_VALUE_STRING, "door");
    store.Add("id_1", KEY_VALUE_INTEGER, "4");
    OpenOn(&store);
    srand(1234);
    const int expected_next = rand();
    srand(1234);
    SetRowText(0, "id", "");
    key_values->ApplyRowEdits();
    EXPECT_EQ(store.GetAt(0)->GetName(), "id_2");
    EXPECT_EQ(Row(0, "id"), "id_2");
    SetRowText(1, "id", "");
    key_values->ApplyRowEdits();
    EXPECT_EQ(store.GetAt(1)->GetName(), "id_3");
    EXPECT_EQ(rand(), expected_next) << "the gameplay generator is untouched";
    // Texts of edit boxes go into FLOAT, INTEGER and STRING values.
    SetRowText(2, "value", "17");
    key_values->ApplyRowEdits();
    EXPECT_EQ(store.GetAt(2)->ToString(), "17");
}

// Names and texts typed into the rows go into the stage file: a name that is no attribute name or
// is another value's, a number that is no value of its type (1e30 for a whole number, NaN), a text
// the file could not give back and a 10 KB name typed into its box are refused with the editor's
// popup; the file stays as it was and each box shows what its value kept.
TEST_F(KeyValueEditorTest, TypedNamesAndValuesTheFileCouldNotKeepAreRefusedAndTheFileKept) {
    KeyValueStore& store = stage->key_values;
    store.Add("speed", KEY_VALUE_FLOAT, "2.5")->SetFlag(KeyValue::kFlagSaved, 1);
    store.Add("count", KEY_VALUE_INTEGER, "4")->SetFlag(KeyValue::kFlagSaved, 1);
    store.Add("label", KEY_VALUE_STRING, "door")->SetFlag(KeyValue::kFlagSaved, 1);
    OpenOn(&store);
    const std::string long_name(10240, 'n');
    const struct {
        int row;
        const char* part;
        const char* text;
    } cases[] = {
        {1, "value", "1e30"},         {0, "value", "NaN"},   {0, "value", "inf"},    {1, "value", "2.5"},
        {0, "value", "abc"},          {2, "value", "a\xff"}, {2, "value", "a\x01b"}, {2, "value", "x![CDATA[y"},
        {0, "id", "two words"},       {0, "id", "9lives"},   {0, "id", "q\"uote"},   {2, "id", "speed"},
        {1, "id", long_name.c_str()},
    };
    for (const auto& c : cases) {
        const std::string shown = Row(c.row, c.part);
        const std::string before = StageText();
        if (c.text == long_name.c_str()) {
            char name[64];
            snprintf(name, sizeof name, "value_%d_%s", c.row, c.part);
            UICompEditbox* box = static_cast<UICompEditbox*>(Comp(key_values, name));
            box->SetText("%s", "");
            for (char ch : long_name) box->OnCharacter(ch);
        } else {
            SetRowText(c.row, c.part, c.text);
        }
        luatest::LogMark();
        key_values->ApplyRowEdits();
        const std::string what = std::to_string(c.row) + " " + c.part + " " + std::string(c.text).substr(0, 12);
        EXPECT_EQ(StageText(), before) << what;
        EXPECT_TRUE(luatest::LogContains("Value Refused")) << what;
        EXPECT_EQ(Row(c.row, c.part), shown) << what;
    }
    EXPECT_EQ(store.GetAt(0)->ToString(), "2.5");
    EXPECT_EQ(store.GetAt(1)->ToString(), "4");
    EXPECT_EQ(store.GetAt(2)->GetName(), "label");
    // Good texts still apply, without a popup.
    SetRowText(0, "value", "0.25");
    SetRowText(1, "id", "count.max-2");
    SetRowText(2, "value", "\"a\" & <b> ]]>");
    luatest::LogMark();
    key_values->ApplyRowEdits();
    EXPECT_FALSE(luatest::LogContains("Value Refused"));
    EXPECT_EQ(store.GetAt(0)->ToString(), "0.25");
    EXPECT_EQ(store.GetAt(1)->GetName(), "count.max-2");
    EXPECT_EQ(store.GetAt(2)->ToString(), "\"a\" & <b> ]]>");
}

// The editor opened without an object's list showed nothing to edit but added to a list it did not
// have: the title alone, and the add buttons add nothing.
TEST_F(KeyValueEditorTest, WithoutAListOnlyTheTitleShowsAndAddsAddNothing) {
    ScreenManager::SendScreenObject(key_values, "StageObject", nullptr);
    Push(key_values);
    EXPECT_EQ(Text(key_values, "StageObjectName"), "Key Values");
    EXPECT_EQ(key_values->RowCount(), 0);
    for (const char* name : {"Add_STRING", "Add_PATH"}) Click(key_values, name);
    UIComp fake;
    fake.name.Set("AddCustomSTRING,name,value");
    key_values->OnClick(&fake, 0);
    fake.name.Set("value_0_value");
    key_values->OnClick(&fake, 0);
    EXPECT_EQ(key_values->RowCount(), 0);
    EXPECT_EQ(key_values->Store(), nullptr);
    Click(key_values, "Back");
    Finish(key_values);
}

TEST_F(KeyValueEditorTest, TheReferenceButtonIsShownOnlyAboveTheStageEditorsScreens) {
    KeyValueStore store;
    OpenOn(&store);
    EXPECT_TRUE(Comp(key_values, "Add_STAGE_OBJECT_REFERENCE")->visible) << "below: StageEditorRecorder";
    Finish(key_values);
    RecordingScreen other("ModelViewer");
    ScreenManager::Data().stack.Add(&other);
    other.leaving = false;
    OpenOn(&store);
    EXPECT_FALSE(Comp(key_values, "Add_STAGE_OBJECT_REFERENCE")->visible);
    Finish(key_values);
    ScreenManager::Data().stack.Remove(&other);
}

TEST_F(KeyValueEditorTest, PickedTypesShowWhatTheyHoldAndTheReferenceFollowsTheObject) {
    RegisterActors();
    ASSERT_TRUE(stage->Load("stages/ci/one-crate.xml"));
    StageObject* crate = stage->GetObjectOfKind(STAGE_OBJECT_ACTOR, 0);
    ASSERT_NE(crate, nullptr);
    KeyValueStore store;
    store.SetStageObjectReference("target", crate);
    store.Add("route", KEY_VALUE_PATH, "0,0,0;60,0,0;120,60,0");
    store.Add("glow", KEY_VALUE_BITMAP, "");
    store.Add("open", KEY_VALUE_BOOLEAN, "true");
    OpenOn(&store);
    char label[64];
    snprintf(label, sizeof label, "#%d ACTOR: crate-wood", crate->reference_number);
    EXPECT_EQ(Row(0, "value"), label);
    EXPECT_EQ(Row(1, "value"), "3 points - Edit...");
    EXPECT_EQ(Row(2, "value"), "NONE - Pick...");
    EXPECT_EQ(static_cast<UICompCheckbox*>(Comp(key_values, "value_3_value"))->value, 1);
    EXPECT_EQ(Row(3, "value"), "true");
    // A toggle acts at once: Escape keeps it.
    ClickRow(3, "value");
    EXPECT_EQ(store.FindBoolean("open")->value, 0);
    Key(key_values, 27);
    EXPECT_TRUE(key_values->leaving);
    Finish(key_values);
    EXPECT_EQ(store.FindBoolean("open")->value, 0);
    stage->DeleteStageObject(crate);
    OpenOn(&store);
    EXPECT_EQ(Row(0, "value"), "NONE - Pick...");
}

TEST_F(KeyValueEditorTest, ThePickersAnswersLandInTheValueThatAskedAndStrayAnswersChangeNothing) {
    CenterCamera();
    KeyValueStore store;
    store.Add("spot", KEY_VALUE_POSITION, "1,2,3");
    store.Add("hum", KEY_VALUE_SOUND, "");
    store.Add("route", KEY_VALUE_PATH, "");
    store.Add("animation", KEY_VALUE_STRING, "x");
    OpenOn(&store);
    // Answers nobody asked for.
    for (const char* key : {"SetKeyValuePosition", "SelectedValue", "EditKeyValuePath", "SelectStageObjectReference"})
        ScreenManager::SendScreenMessage(nullptr, key_values, key, "9,9,9");
    EXPECT_EQ(store.Find("spot")->ToString(), "1,2,3");
    EXPECT_EQ(store.Find("hum")->ToString(), "");
    // The position goes through the position chooser; Control snaps.
    ClickRow(0, "value");
    ASSERT_EQ(ScreenManager::PeekScreen(0), set_position);
    Place(set_position);
    float at[2];
    ScreenOf(599.6f, 420.2f, 0, at);
    Hold(17, true);
    Pointer(set_position, VQ_EVENT_POINTER_DOWN, 510, at[0], at[1]);
    Hold(17, false);
    EXPECT_EQ(store.Find("spot")->ToString(), "600,420,0");
    Finish(set_position);
    // The path through the path editor.
    ClickRow(2, "value");
    ASSERT_EQ(ScreenManager::PeekScreen(0), path);
    EXPECT_EQ(Text(path, "Message"), "Edit Path");
    ScreenManager::SendScreenMessage(nullptr, path, "Value", "60,60,0;120,60,0");
    Click(path, "Select");
    Finish(path);
    EXPECT_EQ(store.Find("route")->ToString(), "60,60,0;120,60,0");
    EXPECT_EQ(Row(2, "value"), "2 points - Edit...");
    // A sound asks the picker for sounds of every folder.
    ClickRow(1, "value");
    ASSERT_EQ(ScreenManager::PeekScreen(0), picker);
    EXPECT_EQ(picker->Wildcard(), "*.wav;*.ogg;*.mp3");
    EXPECT_EQ(picker->SearchFolder(), "");
    Finish(picker);
    ScreenManager::SendScreenMessage(picker, key_values, "SelectedValue", "");
    // A list without an object picks a humanoid animation, answered without sound endings.
    ClickRow(3, "value");
    ASSERT_EQ(ScreenManager::PeekScreen(0), picker);
    EXPECT_EQ(picker->SearchFolder(), "models/animations");
    EXPECT_EQ(picker->Wildcard(), "humanoid*.anim");
    Click(picker, "Cancel");
    Finish(picker);
    EXPECT_EQ(std::string(store.Find("animation")->ToString().Get()), "x") << "cancelled: no answer";
    ScreenManager::SendScreenMessage(picker, key_values, "SelectedValue", "models/animations/humanoid-wave.wav.anim");
    EXPECT_EQ(std::string(store.Find("animation")->ToString().Get()), "models/animations/humanoid-wave.anim");
    ScreenManager::SendScreenMessage(picker, key_values, "SelectedValue", "other.anim");
    EXPECT_EQ(std::string(store.Find("animation")->ToString().Get()), "models/animations/humanoid-wave.anim")
        << "one answer per request";
}

TEST_F(KeyValueEditorTest, AddCustomAddsANewNameOnceAndTakesFieldsUpTo511Characters) {
    KeyValueStore store;
    OpenOn(&store);
    UIComp fake;
    fake.name.Set("AddCustomINTEGER,count,42");
    key_values->OnClick(&fake, 0);
    fake.name.Set("AddCustomINTEGER,count,7");
    key_values->OnClick(&fake, 0);
    ASSERT_EQ(store.GetCount(), 1);
    EXPECT_EQ(store.Find("count")->ToString(), "42");
    const std::string field(600, 'a');
    fake.name.Set(("AddCustom" + field + "," + field + "," + field).c_str());
    key_values->OnClick(&fake, 0);
    fake.name.Set("AddCustom,,,");
    key_values->OnClick(&fake, 0);
    fake.name.Set("value_99999999999999999999_value");
    key_values->OnClick(&fake, 0);
    EXPECT_EQ(store.GetCount(), 1);
}

// An object that notes what it is told about its values.
class ListeningObject : public StageObject {
public:
    ListeningObject() : StageObject(STAGE_OBJECT_MARKER) {
        serial_number = 77;
        reference_number = 5;
        id.Set("gate");
    }
    void OnKeyValueChanged(KeyValue* value) override { heard.push_back(value->GetName().Get()); }
    std::vector<std::string> heard;
};

TEST_F(KeyValueEditorTest, OnLeaveTheObjectHearsEveryValueInOrderChangedOrNot) {
    ListeningObject object;
    object.key_values->Add("b_first", KEY_VALUE_STRING, "1");
    object.key_values->Add("a_second", KEY_VALUE_BOOLEAN, "true");
    object.key_values->Add("c_third", KEY_VALUE_FLOAT, "2");
    OpenOnObject(&object);
    EXPECT_EQ(Text(key_values, "StageObjectName"), "MARKER #5 gate Key Values");
    ClickRow(1, "value");
    EXPECT_TRUE(object.heard.empty()) << "told on leaving, not before";
    Click(key_values, "Back");
    Finish(key_values);
    EXPECT_EQ(object.heard, (std::vector<std::string>{"b_first", "a_second", "c_third"}));
    // A list without its object tells nobody.
    object.heard.clear();
    OpenOn(object.key_values);
    Click(key_values, "Back");
    Finish(key_values);
    EXPECT_TRUE(object.heard.empty());
}

}  // namespace
