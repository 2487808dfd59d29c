// The effect editor, the colour picker and the model viewer: their answers on the recording
// renderer over the game's data, their saves into the editor's output folder, and the stage
// editor reaching them by name.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../script/LuaTestSupport.h"
#include "EditorTestSupport.h"
#include "actors/Actor.h"
#include "actors/ActorAI.h"
#include "actors/ActorRenderer.h"
#include "actors/ActorType.h"
#include "ai/BehaviourAIs.h"
#include "core/Events.h"
#include "core/InputState.h"
#include "editor/screens/ScreenColorPicker.h"
#include "framework/FrameworkScreens.h"
#include "editor/screens/ScreenModelViewer.h"
#include "editor/screens/ScreenParticleEffectEditor.h"
#include "particles/ParticleEffectComponent.h"
#include "particles/ParticleEffectLibrary.h"
#include "render/Model.h"
#include "render/Skeleton.h"
#include "stage/StageObject.h"
#include "ui/ScreenManager.h"
#include "ui/UISet.h"
#include "ui/components/UICompDropDownList.h"
#include "ui/components/UICompListbox.h"

namespace {

using luatest::LogContains;
using luatest::LogMark;

// A screen beneath the picker that keeps what it is told.
class Requester : public Screen {
public:
    // Sets its own name and preloaded flag, so the tests put it on the stack without
    // Screen::Preload. They also leave it undeleted: EditorTest::TearDown deletes the screens that
    // are still registered.
    Requester() {
        SetName("Requester");
        preloaded = true;
    }
    bool OnScreenMessage(Screen*, const char* key, const char* value) override {
        // A null key or value is stored as an empty string, since building a std::string from null
        // is undefined. A test that expects "" therefore accepts either form from the sender.
        messages.push_back({key ? key : "", value ? value : ""});
        return true;
    }
    // Key first, value second, in order of arrival, so the size also tells how often a screen
    // answered.
    std::vector<std::pair<std::string, std::string>> messages;
};

// Base of the tool tests. It drives screens by calling their handlers directly, with no event
// loop: Make loads one, Enter puts it on the stack, ClickOn and OnScreenMessage act on it, and
// FinishLeave takes it off again.
class EffectToolsTest : public EditorTest {
protected:
    // The effect library starts after the base set-up, which has by then mounted the game's data
    // and started the managers.
    void SetUp() override {
        EditorTest::SetUp();
        ParticleEffectLibrary::Init();
    }
    // Clearing drops the screens from the stack without calling OnLeave. They still exist at that
    // point, and the base tear-down deletes them.
    void TearDown() override {
        ScreenManager::Data().stack.Clear();
        EditorTest::TearDown();
    }
    template <class T>
    T* Make() {
        // EXPECT_TRUE is used because a fatal ASSERT can't stand in a function that returns a
        // value. The caller does not delete the result; the base tear-down does.
        T* screen = new T();
        EXPECT_TRUE(Screen::Preload(screen));
        return screen;
    }
    // The screen on top of the stack, entered.
    void Enter(Screen* screen) {
        // The stack is changed directly, not through a push. The leaving flag must be reset
        // because a screen that went through FinishLeave still carries it, and the picker tests
        // enter the same screen several times.
        ScreenManager::Data().stack.Add(screen);
        screen->leaving = false;
        screen->OnEnter();
    }
    static void ClickOn(Screen* screen, const char* name) {
        // The component has to be in the screen's layout. A failed ASSERT returns from this helper
        // alone, so the calling test goes on with its next line.
        UIComp* c = screen->GetComp(name);
        ASSERT_NE(c, nullptr) << name;
        screen->OnClick(c, 0);
    }
    static void ClickDetached(Screen* screen, const char* name) {
        // The handler gets a bare component that carries nothing but a name, so a button can be
        // tried whether or not the layout holds it or shows it. It is freed on return, so a
        // handler must not keep the pointer.
        std::unique_ptr<UIComp> c(new UIComp());
        c->name.Set(name);
        screen->OnClick(c.get(), 0);
    }
    static std::string TextOf(Screen* screen, const char* name) {
        return ScreenManager::GetCompText(screen->GetComp(name)).Get();
    }
    // Leaves the way the screen manager does for a screen marked leaving.
    static void FinishLeave(Screen* screen) {
        // The click or back action before this must have marked the screen as leaving. OnLeave
        // runs while the screen is still on the stack, with its requester beneath it; removal
        // comes last. The screen is not deleted and can be entered again.
        ASSERT_TRUE(screen->leaving);
        screen->OnLeave();
        ScreenManager::Data().stack.Remove(screen);
    }
};

// ---- Colour picker ----

TEST_F(EffectToolsTest, ColourTextsReadAsTheirPartsSay) {
    // Expected parts after clamping to 0..1. Parts that are simply missing read 1, but after a
    // trailing comma the rest read 0: "0.5" gives 0.5,1,1,1 and "0.5," gives 0.5,0,0,0. Text that
    // isn't a number reads 0, nan reads 1, and trailing junk is dropped, so "0.3x" is 0.3. Values
    // too large for a float clamp like any other, 1e40 to 1 and -1e40 to 0.
    struct Case {
        const char* text;
        float r, g, b, a;
    } cases[] = {
        {"1,0,0,1", 1, 0, 0, 1},
        {"0.25,0.5", 0.25f, 0.5f, 1, 1},
        {"0.25,0.5,", 0.25f, 0.5f, 0, 0},
        {"0.5,", 0.5f, 0, 0, 0},
        {"0.5", 0.5f, 1, 1, 1},
        {"", 0, 1, 1, 1},
        {",,,,", 0, 0, 0, 0},
        {"2,-1,nan", 1, 0, 1, 1},
        {"1e40,-1e40,abc,0.3x", 1, 0, 0, 0.3f},
        {"inf,-inf,3;;;,0", 1, 0, 1, 0},
    };
    for (const Case& c : cases) {
        float colour[4];
        ParseColorString(colour, c.text);
        EXPECT_FLOAT_EQ(colour[0], c.r) << c.text;
        EXPECT_FLOAT_EQ(colour[1], c.g) << c.text;
        EXPECT_FLOAT_EQ(colour[2], c.b) << c.text;
        EXPECT_FLOAT_EQ(colour[3], c.a) << c.text;
    }
    float colour[4] = {0, 0, 0, 0};
    // A null text gives white with full alpha. The array starts at zero, so the sum of 4 shows
    // that the parser wrote the parts.
    ParseColorString(colour, nullptr);
    EXPECT_FLOAT_EQ(colour[0] + colour[1] + colour[2] + colour[3], 4);
    // A part past the limit reads 1: 127 characters for the parser, 511 for "InitialColor".
    const std::string long_part = "0." + std::string(598, '1');
    // This part has 600 characters. Read as a number it would be about 0.11, so the result 1 comes
    // from the length limit.
    ParseColorString(colour, (long_part + ",0,0,0").c_str());
    EXPECT_FLOAT_EQ(colour[0], 1);
    // At 202 characters this part is over the parser's own limit of 127 but under the 511 passed
    // here, so it is read as a number, 0.5555..., and not replaced by 1.
    ParseColorStringLimited(colour, (std::string("0.") + std::string(200, '5') + ",0,0,0").c_str(), 511);
    EXPECT_NEAR(colour[0], 0.5556f, 1e-3);
}

TEST_F(EffectToolsTest, PickerShowsTheInitialColourAndAnswersOnceBeneath) {
    Requester* requester = new Requester();
    ScreenColorPicker* picker = Make<ScreenColorPicker>();
    // The requester goes on the stack before the picker is entered, which makes it the screen
    // directly beneath, where the answer is delivered.
    ScreenManager::Data().stack.Add(requester);
    // Both messages arrive before the picker is entered, so entering must keep the key and the
    // colour it was given.
    picker->OnScreenMessage(requester, "ReturnMessageKey", "LightColor");
    picker->OnScreenMessage(requester, "InitialColor", "1,0,0,1");
    Enter(picker);
    const char* sliders[4] = {"SliderRed", "SliderGreen", "SliderBlue", "SliderAlpha"};
    const float expected[4] = {1, 0, 0, 1};
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(ScreenManager::GetSliderValue(picker->GetComp(sliders[i])), expected[i]);
    EXPECT_EQ(TextOf(picker, "HexCode"), "#ff0000ff");
    EXPECT_FLOAT_EQ(picker->GetComp("PreviewColor")->color[1], 0);
    // A channel is cut, not rounded: 0.5 * 255 = 127.5 becomes 127, which is 7f and not 80.
    const float half[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    EXPECT_EQ(ScreenColorPicker::HexCode(half), "#7f7f7f7f");

    // The sliders drive the colour every frame.
    for (int i = 0; i < 4; ++i) ScreenManager::SetSliderValue(picker->GetComp(sliders[i]), 1);
    // The sliders were moved from code, so one update is run to carry their values into the colour
    // before Select.
    picker->OnUpdate(0.1f);
    ClickOn(picker, "Select");
    FinishLeave(picker);
    // One visit gives exactly one answer, counted after the leave is complete. It carries the key
    // from ReturnMessageKey and the colour as four parts with two decimals, the comma form that
    // ParseColorString reads.
    ASSERT_EQ(requester->messages.size(), 1u);
    EXPECT_EQ(requester->messages[0].first, "LightColor");
    EXPECT_EQ(requester->messages[0].second, "1.00,1.00,1.00,1.00");

    // A second use without a key of its own answers under none.
    Enter(picker);
    // The first use must have consumed "LightColor". If the key were kept, this answer would reach
    // the requester as a light colour it did not ask for.
    ClickOn(picker, "Select");
    FinishLeave(picker);
    ASSERT_EQ(requester->messages.size(), 2u);
    EXPECT_EQ(requester->messages[1].first, "");
}

TEST_F(EffectToolsTest, CancelBackdropAndBackAnswerNothingAndForgetTheKey) {
    Requester* requester = new Requester();
    ScreenColorPicker* picker = Make<ScreenColorPicker>();
    ScreenManager::Data().stack.Add(requester);
    // The same picker is used for each way out, so state left by one would show in the next.
    // "fader" is the backdrop component, while "back" is no component and goes through
    // OnBackAction.
    for (const char* way : {"Cancel", "fader", "back"}) {
        picker->OnScreenMessage(requester, "ReturnMessageKey", "AmbientLightColor");
        Enter(picker);
        if (strcmp(way, "back") == 0)
            picker->OnBackAction(0);
        else
            ClickOn(picker, way);
        FinishLeave(picker);
        EXPECT_TRUE(requester->messages.empty()) << way;
        // The next requester that sets no key must not answer under this one's.
        EXPECT_EQ(picker->ReturnKey(), "") << way;
    }
    // A normal selection after the three cancelled visits. The count of 1 shows that none of them
    // left an answer to be delivered late, and the empty key shows that "AmbientLightColor" is
    // gone.
    Enter(picker);
    ClickOn(picker, "Select");
    FinishLeave(picker);
    ASSERT_EQ(requester->messages.size(), 1u);
    EXPECT_EQ(requester->messages[0].first, "");
}

TEST_F(EffectToolsTest, InitialColourOutOfRangeKeepsTheSlidersInRange) {
    ScreenColorPicker* picker = Make<ScreenColorPicker>();
    // 2 clamps to 1, -1 to 0, nan reads 1 and the missing alpha reads 1, which makes the code
    // #ff00ffff.
    picker->OnScreenMessage(nullptr, "InitialColor", "2,-1,nan");
    Enter(picker);
    EXPECT_EQ(TextOf(picker, "HexCode"), "#ff00ffff");
    for (const char* name : {"SliderRed", "SliderGreen", "SliderBlue", "SliderAlpha"}) {
        const float v = ScreenManager::GetSliderValue(picker->GetComp(name));
        EXPECT_TRUE(v >= 0 && v <= 1) << name << " " << v;
    }
    // Sent while the picker is already open. Whatever is made of 600 digits without a comma, the
    // code must stay a "#" and two digits for each of the four channels, nine characters in all.
    picker->OnScreenMessage(nullptr, "InitialColor", std::string(600, '9').c_str());
    EXPECT_EQ(TextOf(picker, "HexCode").size(), 9u);
}

// ---- Particle effect editor ----

class EffectEditorTest : public EffectToolsTest {
protected:
    // Each test starts with the editor entered. Tests that work on components first click
    // NewEffect or open a file, because List() reads through the open effect.
    void SetUp() override {
        EffectToolsTest::SetUp();
        effects = Make<ScreenParticleEffectEditor>();
        Enter(effects);
    }
    // The lines of this list follow the order of List(), so a selected line is also the index of a
    // component. The cast is unchecked: the layout must keep a list box under this name.
    UICompListbox* Components() { return static_cast<UICompListbox*>(effects->GetComp("EffectComponents")); }
    // Looked up again on each call, since the open effect and the detail level can change between
    // calls. The result is null for a level the effect doesn't have.
    ParticleComponentList* List() { return effects->Effect()->lists[effects->DetailLevel()]; }
    ScreenParticleEffectEditor* effects = nullptr;
};

TEST_F(EffectEditorTest, EnteringLoadsThePreviewStageAndBuildsThePanelOnce) {
    // The test itself loads no stage, so the 12 by 12 size comes from entering the editor.
    EXPECT_EQ(stage->width, 12);
    EXPECT_EQ(stage->height, 12);
    EXPECT_FLOAT_EQ(effects->SpawnPoint()[0], stage->world_width * 0.5f);
    EXPECT_FLOAT_EQ(effects->SpawnPoint()[2], -60);
    ParticleEffectComponent* defaults = effects->DefaultComponent();
    // The panel is built from the parameters of the default component, and the controls are found
    // by a prefix and the parameter's name. A parameter added to the component is therefore
    // checked here without a change to the test.
    for (int i = 0; i < defaults->parameters.Count(); ++i) {
        const ParticleEffectParameter* p = defaults->parameters[i];
        const std::string n = p->name;
        EXPECT_NE(effects->GetComp(("PARM_" + n).c_str()), nullptr) << n;
        // A parameter that is always set and isn't a boolean has a plain label. The others have a
        // checkbox: for a boolean it is the value itself, for an optional parameter it switches
        // the value on or off. Booleans have no value box, and bitmap and model lists have an
        // extra button to add an entry.
        const bool label = p->always_set && p->kind != PARAMETER_BOOLEAN;
        EXPECT_EQ(effects->GetComp(("TEXTBOX_" + n).c_str()) != nullptr, label) << n;
        EXPECT_EQ(effects->GetComp(("BOOLEAN_" + n).c_str()) != nullptr, !label) << n;
        EXPECT_EQ(effects->GetComp(("VALUE_" + n).c_str()) != nullptr, p->kind != PARAMETER_BOOLEAN) << n;
        EXPECT_EQ(effects->GetComp(("AddVALUE_" + n).c_str()) != nullptr,
                  p->kind == PARAMETER_BITMAPS || p->kind == PARAMETER_MODELS)
            << n;
    }
    // The second OnEnter stands for coming back to the editor. An equal count shows that the
    // generated controls were not added again.
    const int count = effects->ui_set->GetNumberOfComps();
    effects->OnEnter();
    EXPECT_EQ(effects->ui_set->GetNumberOfComps(), count);
}

// Every value box starts after its label and ends inside its column of the settings' grid (a
// third of the aligner's width), the long labels' boxes narrower: none runs into the next column.
TEST_F(EffectEditorTest, EveryValueBoxEndsInsideItsColumn) {
    ClickOn(effects, "NewEffect");
    effects->OnUpdate(1.0f / 60);
    effects->OnUpdate(1.0f / 60);
    ParticleEffectComponent* defaults = effects->DefaultComponent();
    int long_labels = 0;
    for (int i = 0; i < defaults->parameters.Count(); ++i) {
        const std::string n = defaults->parameters[i]->name;
        UIComp* value = effects->GetComp(("VALUE_" + n).c_str());
        UIComp* group = effects->GetComp(("PARM_" + n).c_str());
        // Booleans have no value box and drop out here. The parent is needed too, because the box
        // is a child of its label and the label is reached through it.
        if (!value || !group || !value->parent) continue;
        UIComp* label = value->parent;
        float column = 0, y = 0, label_x = 0, value_x = 0;
        // The columns matter here, not the rows, so y is overwritten by each call and not used.
        group->GetAbsolutePosition(&column, &y);
        label->GetAbsolutePosition(&label_x, &y);
        value->GetAbsolutePosition(&value_x, &y);
        // Widths are stored unscaled while positions are absolute, so the scale has to be applied
        // to get the edge. A label at x 10, 120 wide at scale 1.5, ends at 190.
        const float label_right = label_x + label->unscaled_width * label->GetAbsoluteScale();
        const float value_right = value_x + value->unscaled_width * value->GetAbsoluteScale();
        // Fatal on purpose: with a label of no width the comparisons below would pass without
        // saying anything about the fit.
        ASSERT_GT(label_right, label_x) << n << ": the label has no width";
        EXPECT_GE(value_x, label_right) << n;
        EXPECT_LE(value_right, column + 300.0f) << n << " runs into the next column";
        // Adds 1 for each label wider than 200, two thirds of the 300 wide column. The check after
        // the loop needs at least one, or the narrowing of boxes behind long labels would go
        // untested.
        long_labels += label->unscaled_width * label->GetAbsoluteScale() > 200.0f;
    }
    EXPECT_GE(long_labels, 1) << "no label long enough to test the fit";
}

TEST_F(EffectEditorTest, TypingTintsTheValueAndEnterAppliesIt) {
    ClickOn(effects, "NewEffect");
    ASSERT_NE(effects->Effect(), nullptr);
    UIComp* value = effects->GetComp("VALUE_number_of_particles");
    ASSERT_NE(value, nullptr);
    // The text is set whole, and the call after it tells the editor that a character came in. That
    // call does not insert the '2' again, as the applied value is "12" and not "122".
    ScreenManager::SetCompText(value, "%s", "12");
    effects->OnCharacterInput(value, '2');
    // This green marks text that is typed but not yet applied. Character 13, the Enter key,
    // applies it and turns the box white again.
    EXPECT_FLOAT_EQ(value->color[0], 0.2f);
    EXPECT_FLOAT_EQ(value->color[1], 1.0f);
    EXPECT_FLOAT_EQ(value->color[2], 0.3f);
    effects->OnCharacterInput(value, 13);
    EXPECT_FLOAT_EQ(value->color[0], 1);
    EXPECT_EQ(std::string(effects->CurrentComponent()->number_of_particles->Format().Get()), "12");
}

TEST_F(EffectEditorTest, AnOptionalParameterSwitchedOffIsNotSavedAndShowsItsDefault) {
    ClickOn(effects, "NewEffect");
    // "Parm," and a parameter name is the message form for setting a value from outside the panel.
    // This one stays set, as the counterpart to the parameter switched off below.
    effects->OnScreenMessage(nullptr, "Parm,move_speed", "2;4");
    ParticleEffectParameter* speed = effects->CurrentComponent()->GetParameter("move_speed");
    EXPECT_EQ(std::string(speed->Format().Get()), "2;4");
    // An optional number range (one that may be left out of the file).
    ParticleEffectParameter* optional = nullptr;
    const nArray<ParticleEffectParameter*>& all = effects->CurrentComponent()->parameters;
    // Takes the first match instead of a fixed name, so the test doesn't depend on which
    // parameters are optional.
    for (int i = 0; i < all.Count() && !optional; ++i)
        if (!all[i]->always_set && all[i]->kind == PARAMETER_FLOAT_RANGE && all[i]->particle_class == 0)
            optional = all[i];
    ASSERT_NE(optional, nullptr);
    const std::string n = optional->name;
    // Setting a value also switches the parameter on and ticks its checkbox; the two must agree.
    effects->OnScreenMessage(nullptr, ("Parm," + n).c_str(), "0.5");
    ASSERT_TRUE(optional->is_set);
    EXPECT_TRUE(ScreenManager::GetCheckboxValue(effects->GetComp(("BOOLEAN_" + n).c_str())));
    // Changing a checkbox from code doesn't tell the editor, so the click has to follow. The
    // handler then finds the box already in its new state.
    ScreenManager::SetCheckboxValue(effects->GetComp(("BOOLEAN_" + n).c_str()), false);
    ClickOn(effects, ("BOOLEAN_" + n).c_str());
    EXPECT_FALSE(optional->is_set);
    const std::string shown = TextOf(effects, ("VALUE_" + n).c_str());
    // The box falls back to the default component's value, so the 0.5 set above is no longer
    // shown.
    EXPECT_EQ(shown, effects->DefaultComponent()->GetParameter(n.c_str())->Format().Get());
    ClickOn(effects, "SaveEffect");
    // A new effect already has a file name, so it can be saved without typing one.
    const std::string saved = ReadFile(OutputPath("effects/new-untitled-effect.xml"));
    EXPECT_NE(saved.find("move_speed=\"2;4\""), std::string::npos) << saved;
    EXPECT_EQ(saved.find(n + "="), std::string::npos) << saved;
}

TEST_F(EffectEditorTest, RemovingComponentsKeepsTheLastAndMovesTheSelection) {
    ClickOn(effects, "NewEffect");
    ClickOn(effects, "RemoveComponent");
    EXPECT_EQ(List()->Count(), 1) << "the last component stays";
    struct Case {
        int line, expected_line;
    } cases[] = {{2, 1}, {0, 0}};
    for (const Case& c : cases) {
        while (List()->Count() < 3) ClickOn(effects, "AddComponent");
        ParticleEffectComponent* kept = (*List())[c.line == 0 ? 1 : 0];
        Components()->selected = c.line;
        ClickOn(effects, "RemoveComponent");
        EXPECT_EQ(List()->Count(), 2);
        EXPECT_EQ(Components()->GetSelectedIndex(), c.expected_line);
        EXPECT_EQ((*List())[0], kept);
    }
}

TEST_F(EffectEditorTest, RemovingAComponentWithLiveParticlesClearsThemFirst) {
    ClickOn(effects, "NewEffect");
    ClickOn(effects, "AddComponent");
    ParticleEffectComponent* doomed = (*List())[1];
    // The doomed component gets a bitmap, many particles and an age limit far beyond the length of
    // the test, so its particles are still alive when it is removed. The other component spawns
    // none, so the particle count belongs to this one alone.
    doomed->GetParameter("bitmaps")->Parse("effects/../ui/gfx/slider-marker.png");
    doomed->GetParameter("number_of_particles")->Parse("1000");
    doomed->GetParameter("age_to_die")->Parse("100");
    (*List())[0]->GetParameter("number_of_particles")->Parse("0");
    Components()->selected = 1;
    effects->SpawnTest();
    ASSERT_GE(effects->System().GetParticleCount(), 1000);
    // Selected again after the spawn, so the removal hits the second component whatever SpawnTest
    // did to the selection. The pointer "doomed" must not be used after the click.
    Components()->selected = 1;
    ClickOn(effects, "RemoveComponent");
    // No particle may outlive the component it was spawned from.
    EXPECT_EQ(effects->System().GetParticleCount(), 0);
    // One more step of the system: a particle left behind would reach into its removed component
    // here.
    effects->System().Update(0.1f);
}

TEST_F(EffectEditorTest, ALeftPressInTheViewSpawnsTheEffect) {
    ClickOn(effects, "NewEffect");
    effects->OnScreenMessage(nullptr, "Parm,bitmaps", "ui/gfx/slider-marker.png");
    effects->OnScreenMessage(nullptr, "Parm,number_of_particles", "12");
    // 510 is the left button and 512 the middle one, which turns the camera instead. The 12 is the
    // number_of_particles set above.
    struct Case {
        int16_t button;
        int spawned;
    } cases[] = {{510, 12}, {512, 0}};
    for (const Case& c : cases) {
        // Each case counts from zero, or the second would still see the 12 particles of the first.
        effects->System().Clear();
        vq_event_t press = {};
        press.type = VQ_EVENT_POINTER_DOWN;
        // The pointer position lies in the event at byte offsets 8 and 12, here a point in the
        // lower right of the 1280 by 720 window.
        VQ_EventSetInt32(&press, 8, 1000);
        VQ_EventSetInt32(&press, 12, 650);
        // The button is a 16-bit value at byte 32, so it is copied as bytes and the 32-bit setter
        // isn't used.
        memcpy((uint8_t*)&press + 32, &c.button, sizeof c.button);
        effects->OnInput(&press);
        EXPECT_EQ(effects->System().GetParticleCount(), c.spawned) << "button " << c.button;
    }
}

TEST_F(EffectEditorTest, MediumIsMadeFromDefaultAndNamedSo) {
    effects->OnScreenMessage(nullptr, "FilePickerSelectedEffect", "effects/blood-pool.xml");
    ASSERT_NE(effects->Effect(), nullptr);
    // The shipped effect has the default level alone, which is what lets this test watch the
    // second one being made.
    ASSERT_EQ(effects->Effect()->lists[1], nullptr);
    UICompDropDownList* levels = static_cast<UICompDropDownList*>(effects->GetComp("DetailLevel"));
    EXPECT_EQ(std::string(levels->lines[1]->text.Get()), "Add MEDIUM");
    // Selecting from code doesn't notify the editor, so the click delivers the choice. Choosing an
    // "Add" line creates the level and switches to it.
    levels->SetSelectedIndex(1);
    ClickOn(effects, "DetailLevel");
    ASSERT_NE(effects->Effect()->lists[1], nullptr);
    // The new level starts with as many components as the default one, so it is not empty. After
    // that the line drops its "Add" and stays selected.
    EXPECT_EQ(effects->Effect()->lists[1]->Count(), effects->Effect()->lists[0]->Count());
    EXPECT_EQ(effects->DetailLevel(), 1);
    EXPECT_EQ(std::string(levels->lines[1]->text.Get()), "MEDIUM");
    EXPECT_EQ(levels->GetSelectedIndex(), 1);
}

TEST_F(EffectEditorTest, MiddleDragAndZoomKeysTurnAndMoveTheCamera) {
    int width = 0, height = 0;
    ScreenManager::GetDisplaySize(&width, &height);
    vq_event_t move = {};
    // The first move, with no button held, gives the editor a known pointer position of 0 to
    // measure the drag from.
    move.type = VQ_EVENT_POINTER_MOVED;
    VQ_EventSetInt32(&move, 8, 0);
    effects->OnInput(&move);
    VQ_SetKeyState(512, VQ_KEY_STATE_DOWN);
    const float yaw = effects->Yaw();
    // A drag across the whole display width turns the camera by 5, so the turn is 5 times the
    // moved share of the width; half the width would give 2.5.
    VQ_EventSetInt32(&move, 8, width);
    effects->OnInput(&move);
    VQ_SetKeyState(512, 0);
    EXPECT_NEAR(effects->Yaw() - yaw, 5.0f, 1e-4);

    const float distance = effects->Distance();
    // With both zoom keys held the movements cancel out. Key 107 alone then moves 250 in half a
    // second, a rate of 500 per second.
    VQ_SetKeyState(107, VQ_KEY_STATE_DOWN);
    VQ_SetKeyState(109, VQ_KEY_STATE_DOWN);
    effects->UpdateCamera(0.5f);
    EXPECT_FLOAT_EQ(effects->Distance(), distance);
    VQ_SetKeyState(109, 0);
    effects->UpdateCamera(0.5f);
    EXPECT_FLOAT_EQ(effects->Distance(), distance + 250);
    // Released at the end because the key state is set through a global call, not on the editor,
    // and would stay down after the test.
    VQ_SetKeyState(107, 0);
}

TEST_F(EffectEditorTest, ParameterKeysTakeOnlyANameOfBoundedLength) {
    // A key is the prefix, a comma and a name, and the name ends at the next comma. An empty name
    // or a missing comma is refused. 511 characters are still taken and 1024 are not. A null name
    // means that the text isn't compared.
    struct Case {
        std::string key;
        bool taken;
        const char* name;
    } cases[] = {
        {"Parm,move_speed", true, "move_speed"},
        {"Parm,move_speed,extra", true, "move_speed"},
        {"Parm,", false, ""},
        {"Parm", false, ""},
        {"Parmmove_speed", false, ""},
        {"Parm," + std::string(511, 'a'), true, nullptr},
        {"Parm," + std::string(1024, 'a'), false, ""},
    };
    for (const Case& c : cases) {
        std::string name;
        EXPECT_EQ(ScreenParticleEffectEditor::ParameterNameOfKey(c.key.c_str(), "Parm", &name), c.taken) << c.key;
        if (c.name) {
            EXPECT_EQ(name, c.name);
        }
    }
    ClickOn(effects, "NewEffect");
    // Overflowing, non-numeric, malformed and empty values are sent to a known parameter, to a
    // name that is too long, to an empty name and to the list form. There is nothing to compare:
    // the test passes if the editor gets through them and ApplySettings still runs.
    for (const char* value : {"1e40", "nan", "3;;;", ""}) {
        effects->OnScreenMessage(nullptr, "Parm,move_speed", value);
        effects->OnScreenMessage(nullptr, ("Parm," + std::string(1024, 'x')).c_str(), value);
        effects->OnScreenMessage(nullptr, "Parm,", value);
        effects->OnScreenMessage(nullptr, "AddParm,bitmaps", value);
    }
    effects->ApplySettings();
}

TEST_F(EffectEditorTest, SaveAsEnsuresTheExtensionAndRefusesAnEmptyName) {
    struct Case {
        const char* typed;
        const char* name;
    } cases[] = {{"effects/a", "effects/a.xml"}, {"effects/b.xml", "effects/b.xml"}};
    // The extension is added when it is missing, and a name that already ends in it stays as it
    // is, so no "b.xml.xml" comes out.
    for (const Case& c : cases) {
        std::string name;
        ASSERT_TRUE(ScreenParticleEffectEditor::EffectNameForSaveAs(c.typed, &name));
        EXPECT_EQ(name, c.name);
    }
    ClickOn(effects, "NewEffect");
    ScreenManager::SetCompText(effects->GetComp("EffectFilename"), "%s", "effects/a");
    ClickOn(effects, "SaveEffectAs");
    EXPECT_TRUE(std::filesystem::exists(OutputPath("effects/a.xml")));
    // Saving under a new name also renames the open effect, with the extension, so a later plain
    // save goes to the new file.
    EXPECT_STREQ(effects->Effect()->name.Get(), "effects/a.xml");

    // Nothing typed: nothing written, not even a file named ".xml".
    ScreenManager::SetCompText(effects->GetComp("EffectFilename"), "%s", "");
    ClickOn(effects, "SaveEffectAs");
    EXPECT_FALSE(std::filesystem::exists(OutputPath(".xml")));
    std::string name;
    EXPECT_FALSE(ScreenParticleEffectEditor::EffectNameForSaveAs("", &name));
}

TEST_F(EffectEditorTest, SaveWritesIntoTheOutputFolderAndReportsOnlyAGoodWrite) {
    ClickOn(effects, "NewEffect");
    UIComp* notice = effects->GetComp("EffectSaved");
    ASSERT_NE(notice, nullptr);
    ClickOn(effects, "SaveEffect");
    EXPECT_EQ(effects->LastSaveTarget(), "docs://Kvorn Editor/effects/new-untitled-effect.xml");
    EXPECT_TRUE(std::filesystem::exists(OutputPath("effects/new-untitled-effect.xml")));
    EXPECT_FLOAT_EQ(notice->fading_akey, 1) << "the notice shows at full strength after a good write";
    EXPECT_TRUE(notice->fading) << "and fades out";
    EXPECT_FALSE(std::filesystem::exists(user_ + "/res"));

    // A target that cannot be written (a folder stands there): "Save Failed", no notice.
    ScreenManager::SetCompFading(notice, true, true);
    // Creating the inner folder makes "locked.xml" a folder as well, and one that isn't empty, so
    // it can't be opened for writing or simply removed to make room for a file.
    std::filesystem::create_directories(OutputPath("effects/locked.xml/inside"));
    ParticleEffect* locked = ParticleEffectLibrary::CreateEffect("effects/locked.xml");
    effects->OpenEffect(locked);
    LogMark();
    ClickOn(effects, "SaveEffect");
    EXPECT_TRUE(LogContains(("Save Failed: " + OutputPath("effects/locked.xml")).c_str()));
    EXPECT_FLOAT_EQ(notice->fading_akey, 0) << "no notice for a failed write";
}

// ---- Model viewer ----

class ModelViewerTest : public EffectToolsTest {
protected:
    // The picker is loaded but not entered. The viewer has to find it for itself when a colour
    // button is clicked.
    void SetUp() override {
        EffectToolsTest::SetUp();
        viewer = Make<ScreenModelViewer>();
        picker = Make<ScreenColorPicker>();
        Enter(viewer);
    }
    // Loading goes through the same message that another screen would send. It reports nothing
    // back, so the tests look at GetModel() afterwards.
    void Load(const char* name) { viewer->OnScreenMessage(nullptr, "LoadModel", name); }
    ScreenModelViewer* viewer = nullptr;
    ScreenColorPicker* picker = nullptr;
};

TEST_F(ModelViewerTest, StatisticsAreTheSumsOverTheModel) {
    Load("models/soldier/soldier.model");
    Model* model = viewer->GetModel();
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->surfaces.size(), 2u);
    int vertices = 0, triangles = 0;
    // Every three indices make one triangle. The expected sums come from the loaded model, so a
    // change to its mesh doesn't break the test, while the two surfaces and their names are fixed.
    for (const ModelSurface* s : model->surfaces) vertices += s->vertex_count, triangles += s->index_count / 3;
    ASSERT_GT(vertices, 0);
    EXPECT_EQ(TextOf(viewer, "ModelVertices"), "Vertices: " + std::to_string(vertices));
    EXPECT_EQ(TextOf(viewer, "ModelTriangles"), "Triangles: " + std::to_string(triangles));
    EXPECT_EQ(TextOf(viewer, "ModelSurfaces"), "Surfaces: 2");
    ASSERT_NE(model->skeleton, nullptr);
    EXPECT_EQ(TextOf(viewer, "ModelBones"), "Bones: " + std::to_string(model->skeleton->bones.size()));
    UICompDropDownList* surfaces = static_cast<UICompDropDownList*>(viewer->GetComp("Surfaces"));
    ASSERT_EQ(surfaces->LineCount(), 2);
    EXPECT_EQ(std::string(surfaces->lines[0]->text.Get()), "cloth");
    EXPECT_EQ(std::string(surfaces->lines[1]->text.Get()), "gear");
    // The name is shown without its leading "models/" folder.
    EXPECT_EQ(TextOf(viewer, "ModelName"), "soldier/soldier.model");
}

TEST_F(ModelViewerTest, FlippingAndReversingTwiceGiveTheBuffersBack) {
    Load("models/soldier/soldier.model");
    Model* model = viewer->GetModel();
    ASSERT_NE(model, nullptr);
    std::vector<std::vector<float>> normals;
    std::vector<std::vector<uint16_t>> indices;
    // Copies are taken because the buttons change the model's own buffers in place. Normals have
    // three floats for each vertex.
    for (const ModelSurface* s : model->surfaces) {
        normals.emplace_back(s->normals, s->normals + s->vertex_count * 3);
        indices.emplace_back(s->indices, s->indices + s->index_count);
    }
    ClickOn(viewer, "FlipNormals");
    EXPECT_FLOAT_EQ(model->surfaces[0]->normals[0], -normals[0][0]);
    ClickOn(viewer, "ReverseTriangleOrder");
    // Reversing swaps the outer corners of a triangle, (a, b, c) to (c, b, a), so the first index
    // now holds the old third one.
    EXPECT_EQ(model->surfaces[0]->indices[0], indices[0][2]);
    ClickOn(viewer, "FlipNormals");
    ClickOn(viewer, "ReverseTriangleOrder");
    for (size_t i = 0; i < model->surfaces.size(); ++i) {
        // Exact comparison is right here: negating a float twice gives the same value back, and so
        // does swapping two indices twice.
        const ModelSurface* s = model->surfaces[i];
        EXPECT_EQ(std::vector<float>(s->normals, s->normals + s->vertex_count * 3), normals[i]);
        EXPECT_EQ(std::vector<uint16_t>(s->indices, s->indices + s->index_count), indices[i]);
    }
}

TEST_F(ModelViewerTest, AModelWithoutSkeletonHidesItsTabsAndEmptiesTheSlots) {
    Load("models/soldier/soldier.model");
    viewer->OnScreenMessage(nullptr, "LoadAnimationSequence_0", "models/soldier/soldier-idle.anim");
    // There are two slots, so the suffix 2 must be ignored and not end up in slot 1.
    viewer->OnScreenMessage(nullptr, "LoadAnimationSequence_2", "models/soldier/soldier-walk-forward.anim");
    ASSERT_NE(viewer->Slot(0).animation, nullptr);
    EXPECT_EQ(viewer->Slot(1).animation, nullptr) << "only slots 0 and 1";
    // The tabs' visibility is refreshed by the update; a time step of 0 does that without moving
    // any animation on.
    viewer->OnUpdate(0);
    EXPECT_TRUE(viewer->GetComp("Tab_Skeleton")->visible);
    Load("box");
    ASSERT_NE(viewer->GetModel(), nullptr);
    ASSERT_EQ(viewer->GetModel()->skeleton, nullptr);
    viewer->OnUpdate(0);
    EXPECT_FALSE(viewer->GetComp("Tab_Skeleton")->visible);
    EXPECT_FALSE(viewer->GetComp("Tab_Animation")->visible);
    // An animation is applied to a skeleton's bones, so the slots are emptied when the new model
    // has no skeleton.
    EXPECT_EQ(viewer->Slot(0).animation, nullptr);
}

TEST_F(ModelViewerTest, PlaybackAdvancesTheKeyBySpeedAndWraps) {
    Load("models/soldier/soldier.model");
    viewer->OnScreenMessage(nullptr, "LoadAnimationSequence_0", "models/soldier/soldier-idle.anim");
    // Slot() hands out a const reference, and the cast gives the test access to the slot itself.
    // The duration is then set to 2 seconds to make the numbers below round.
    ScreenModelViewer::AnimationSlot& slot = const_cast<ScreenModelViewer::AnimationSlot&>(viewer->Slot(0));
    ASSERT_NE(slot.animation, nullptr);
    slot.animation->duration = 2.0f;
    // With the slider at 0.5 the animation runs at normal speed, one second for each second, and
    // the key is time / duration. The steps give 1.0 s (key 0.5), 1.5 s (key 0.75) and 2.25 s,
    // which wraps to 0.25 s.
    ScreenManager::SetSliderValue(viewer->GetComp("Speed"), 0.5f);
    ScreenManager::SetCheckboxValue(viewer->GetComp("Animation_0_play"), true);
    viewer->OnUpdate(1.0f);
    EXPECT_NEAR(ScreenManager::GetSliderValue(viewer->GetComp("Animation_0_key")), 0.5f, 1e-5);
    viewer->OnUpdate(0.5f);
    EXPECT_NEAR(ScreenManager::GetSliderValue(viewer->GetComp("Animation_0_key")), 0.75f, 1e-5);
    viewer->OnUpdate(0.75f);
    EXPECT_NEAR(slot.time, 0.25f, 1e-5) << "past 2 s the time wraps";
}

TEST_F(ModelViewerTest, ATextureGoesIntoTheSelectedMaterialOnly) {
    Load("models/soldier/soldier.model");
    Model* model = viewer->GetModel();
    ASSERT_GE(model->materials.size(), 2u);
    UICompDropDownList* materials = static_cast<UICompDropDownList*>(viewer->GetComp("Materials"));
    materials->SetSelectedIndex(1);
    ClickOn(viewer, "Materials");
    // Noted before the change, so the test holds whether or not the first material already has a
    // glow map.
    vq_bitmap_t* before0 = model->materials[0]->textures[ModelSurfaceMaterial::SLOT_GLOW_MAP].bitmap;
    viewer->OnScreenMessage(nullptr, "SetTexture_Glow", "models/soldier/soldier-gear.png");
    EXPECT_NE(model->materials[1]->textures[ModelSurfaceMaterial::SLOT_GLOW_MAP].bitmap, nullptr);
    EXPECT_EQ(model->materials[0]->textures[ModelSurfaceMaterial::SLOT_GLOW_MAP].bitmap, before0);
    // The suffix after the underscore names the texture slot, for setting and removing alike.
    ClickOn(viewer, "RemoveTexture_Glow");
    EXPECT_EQ(model->materials[1]->textures[ModelSurfaceMaterial::SLOT_GLOW_MAP].bitmap, nullptr);
}

TEST_F(ModelViewerTest, SaveInPlaceWritesTheSameBytesIntoTheOutputFolder) {
    Load("models/soldier/soldier.model");
    LogMark();
    ClickOn(viewer, "SaveModel");
    EXPECT_TRUE(LogContains(("Save Successful: " + OutputPath("models/soldier/soldier.model")).c_str()));
    // The loaded model is written out again without a difference from the shipped file, so opening
    // and saving alone doesn't alter a model.
    EXPECT_EQ(ReadFile(OutputPath("models/soldier/soldier.model")),
              ReadFile(VQ_SOURCE_DIR "/data/base/models/soldier/soldier.model"));
    // The extension is replaced at the end of the name alone: the ".xml" inside the folder name
    // stays.
    EXPECT_EQ(ScreenModelViewer::InPlaceName("models/a.xml.d/b.xml"), "models/a.xml.d/b.model");
    EXPECT_EQ(ScreenModelViewer::InPlaceName("models/a.model"), "models/a.model");

    // Save as: the typed name, reported like the save in place.
    ScreenManager::SetCompText(viewer->GetComp("ModelFilename"), "%s", "models/copy");
    LogMark();
    ClickOn(viewer, "SaveModelAs");
    EXPECT_TRUE(LogContains(("Save Successful: " + OutputPath("models/copy.model")).c_str()));
    // As in the effect editor's test, a folder that isn't empty takes the place of the file, so
    // the write fails and must be reported as failed.
    std::filesystem::create_directories(OutputPath("models/locked.model/inside"));
    ScreenManager::SetCompText(viewer->GetComp("ModelFilename"), "%s", "models/locked.model");
    LogMark();
    ClickOn(viewer, "SaveModelAs");
    EXPECT_TRUE(LogContains(("Save Failed: " + OutputPath("models/locked.model")).c_str()));
}

TEST_F(ModelViewerTest, ColourButtonsOpenThePickerAndItsAnswerComesBack) {
    ClickOn(viewer, "LightColor");
    EXPECT_EQ(ScreenManager::PeekScreen(0), picker);
    // The button's name is used as the return key, so the answer comes back to the viewer under
    // the name of the colour it belongs to.
    EXPECT_EQ(picker->ReturnKey(), "LightColor");
    // The answer is sent by hand in the picker's format, four parts with two decimals, so this
    // half of the exchange is tested without going through the picker.
    viewer->OnScreenMessage(picker, "LightColor", "0.50,0.25,1.00,1.00");
    EXPECT_FLOAT_EQ(viewer->light_color[0], 0.5f);
    EXPECT_FLOAT_EQ(viewer->light_color[1], 0.25f);
}

TEST_F(ModelViewerTest, ModelsWithoutPartsAndForeignAnimationsAreShownWithoutHarm) {
    // A model without surfaces, materials or skeleton.
    Model* empty = new Model();
    empty->name.Set("models/tests/empty.model");
    // Registering the model under its name lets LoadModel find it although there is no such file.
    ASSERT_TRUE(ModelManager::Get()->RegisterModel(empty));
    Load("models/tests/empty.model");
    ASSERT_EQ(viewer->GetModel(), empty);
    EXPECT_EQ(TextOf(viewer, "ModelSurfaces"), "Surfaces: 0");
    // Ends the opening transition, during which the model is still scaled down, so the draw below
    // runs at full size.
    viewer->trans = 1;
    // These handlers normally work on surfaces, materials, bones or a skeleton, and this model has
    // none of them. "RemoveTexture_" lacks even the name of a slot.
    for (const char* name : {"FlipNormals", "ReverseTriangleOrder", "GenerateTangentsAndBitangents", "Materials",
                             "Surfaces", "Bones", "RemoveTexture_Glow", "RemoveTexture_", "LoadAnimationSequence_0",
                             "SetTexture_Diffuse", "LightingEnabled", "Tab_Skeleton"}) {
        ClickDetached(viewer, name);
    }
    // A texture that doesn't exist, and an animation with no skeleton to bind to, followed by an
    // update and a draw that must cope with both.
    viewer->OnScreenMessage(nullptr, "SetTexture_Diffuse", "models/none-such.png");
    viewer->OnScreenMessage(nullptr, "LoadAnimationSequence_0", "models/bird/bird-flap.anim");
    viewer->OnUpdate(0.1f);
    viewer->OnDrawComp(viewer->GetComp("Model"));
    EXPECT_FALSE(viewer->GetComp("Tab_Skeleton")->visible);

    // An animation made for another skeleton, on the soldier: bound by bone names, drawn, played.
    Load("models/soldier/soldier.model");
    viewer->OnScreenMessage(nullptr, "LoadAnimationSequence_1", "models/bird/bird-flap.anim");
    ScreenManager::SetCheckboxValue(viewer->GetComp("Animation_1_play"), true);
    viewer->OnUpdate(0.5f);
    viewer->OnDrawComp(viewer->GetComp("Model"));
    // Slot suffixes that are missing, not a number, negative or followed by junk, and a load
    // without a name, each with an empty and a null value.
    for (const char* bad : {"LoadAnimationSequence_", "LoadAnimationSequence_x", "LoadAnimationSequence_-1",
                            "LoadAnimationSequence_1x", "LoadModel"}) {
        viewer->OnScreenMessage(nullptr, bad, "");
        viewer->OnScreenMessage(nullptr, bad, nullptr);
    }
    viewer->OnScreenMessage(nullptr, nullptr, "x");
    // For the malformed messages, getting this far is the result.
    SUCCEED();
}

TEST_F(EffectEditorTest, LargeAndBrokenEffectFilesOpenAndSave) {
    // The head leaves the DEFAULT array open, so each text below has to add its own nodes and
    // close it.
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n<array id=\"DEFAULT\">\n";
    std::string many = head;
    for (int i = 0; i < 100; ++i)
        many += "<node class=\"BITMAP\" no_such_parameter=\"1\" number_of_particles=\"1\" />\n";
    many += "</array>\n<array id=\"NOT_A_LEVEL\"><node class=\"TEXT\" /></array>\n</root>\n";
    // One attribute value of 1,048,576 digits, far longer than a real speed would be.
    const std::string huge =
        head + "<node class=\"BITMAP\" move_speed=\"" + std::string(1 << 20, '7') + "\" />\n</array>\n</root>\n";
    std::filesystem::create_directories(OutputPath("effects"));
    struct Case {
        const char* name;
        const std::string& text;
        // With -1 the component count isn't checked: the file has to open, spawn and save whatever
        // was read from it.
        int components;  // -1: whatever the reader makes of it
    } cases[] = {{"effects/many.xml", many, 100}, {"effects/huge.xml", huge, -1}};
    for (const Case& c : cases) {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the editor opens it.
        std::ofstream(OutputPath(c.name), std::ios::binary) << c.text;
        effects->OnScreenMessage(nullptr, "FilePickerSelectedEffect", c.name);
        ASSERT_NE(effects->Effect(), nullptr);
        ASSERT_STREQ(effects->Effect()->name.Get(), c.name);
        if (c.components >= 0) {
            ASSERT_NE(List(), nullptr);
            // The 100 nodes survive their unknown attribute, and the array with the unknown level
            // name adds nothing to this list.
            EXPECT_EQ(List()->Count(), c.components) << c.name;
            EXPECT_EQ(Components()->LineCount(), c.components) << c.name;
            // Clicks the last line, the highest index that the settings panel can be asked to
            // show.
            Components()->selected = c.components - 1;
            ClickOn(effects, "EffectComponents");
        }
        effects->SpawnTest();
        ClickOn(effects, "SaveEffect");
        EXPECT_TRUE(std::filesystem::exists(OutputPath(c.name)));
    }
    // A missing file and a null name come last, while an effect is still open.
    effects->OnScreenMessage(nullptr, "FilePickerSelectedEffect", "effects/none-such.xml");
    effects->OnScreenMessage(nullptr, "FilePickerSelectedEffect", nullptr);
}

// ---- Preview ----

TEST_F(ModelViewerTest, PreviewProjectionAndVertexReadOut) {
    float p[16];
    ScreenModelViewer::BuildProjection(1280, 720, p);
    // The depth term is far / (far - near). With near 16 and far 100000 it is 100000 / 99984 =
    // 1.00016003, and the next element is -near times that, so a depth of 16 maps to 0 and 100000
    // to 1.
    EXPECT_NEAR(p[10], 1.00016003f, 1e-7);
    EXPECT_NEAR(p[11], -16 * 1.00016003f, 1e-5);
    // The matrix is stored row by row, and this element copies the view depth into w for the
    // perspective divide.
    EXPECT_FLOAT_EQ(p[14], 1);
    EXPECT_LT(p[5], 0) << "y points down the screen";
    const float point[2] = {0, 0}, pan[3] = {0, 0, 0}, angles[3] = {0.3f, 0.2f, 0.1f};
    float m[16];
    ScreenModelViewer::BuildPlacement(point, pan, 0, angles, m);
    // Visits the 3 by 3 part that holds rotation and scale and skips each row's last element, the
    // translation. The angles aren't zero, so the zeros come from the scale.
    for (int i = 0; i < 12; ++i) {
        if (i % 4 != 3) {
            EXPECT_FLOAT_EQ(m[i], 0) << "scale 0 at the start of the transition";
        }
    }

    // One vertex projected to a known pixel: found 3 pixels away, not 5.
    Model* model = ModelManager::GetModel(ModelManager::Get(), "box");
    ASSERT_FALSE(model->surfaces.empty());
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // This view moves everything 400 along z, which puts the box well beyond the near plane at 16.
    const float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 400, 0, 0, 0, 1};
    const float* v = model->surfaces[0]->positions;
    float pv[4] = {0, 0, 0, 0};
    // The view is already applied here by adding the 400, so what remains is the product with the
    // projection.
    const float world[4] = {v[0], v[1], v[2] + 400, 1};
    for (int r = 0; r < 4; ++r)
        pv[r] = p[r * 4] * world[0] + p[r * 4 + 1] * world[1] + p[r * 4 + 2] * world[2] + p[r * 4 + 3];
    // After the divide by w the range -1..1 is mapped to pixels, with y turned over; a point in
    // the centre gives (640, 360).
    const float x = (pv[0] / pv[3] * 0.5f + 0.5f) * 1280, y = (0.5f - pv[1] / pv[3] * 0.5f) * 720;
    // The sideways offset alone decides the result: 3 pixels still find vertex 0 and 5 do not.
    EXPECT_EQ(ScreenModelViewer::FindVertexNear(model, identity, view, p, 1280, 720, x + 3, y), 0);
    const int far = ScreenModelViewer::FindVertexNear(model, identity, view, p, 1280, 720, x + 5, y);
    // Another vertex may happen to lie near that pixel, so the check is that vertex 0 isn't found,
    // not that nothing is.
    EXPECT_NE(far, 0);
    // Gives back the reference taken by GetModel above.
    ModelManager::ReleaseModel(ModelManager::Get(), model);
}

TEST_F(ModelViewerTest, WithoutAModelThePreviewDrawsNothing) {
    UIComp* preview = viewer->GetComp("Model");
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(preview->custom_draw);
    // Draws still waiting in the batch are flushed before the record is cleared; otherwise they
    // would be counted as drawn by the preview.
    CloseBatch();
    renderer_->ClearCalls();
    viewer->OnDrawComp(preview);
    CloseBatch();
    EXPECT_TRUE(Calls("").empty()) << "no model, no light marker";
    Load("box");
    viewer->trans = 1;
    viewer->OnDrawComp(preview);
    CloseBatch();
    // The same draw with a model does leave calls, which shows that the empty record above wasn't
    // a fault of the recording.
    EXPECT_FALSE(Calls("").empty());
}

TEST_F(ModelViewerTest, SlotOneBlendFactorPicksThePose) {
    Load("models/soldier/soldier.model");
    viewer->OnScreenMessage(nullptr, "LoadAnimationSequence_0", "models/soldier/soldier-idle.anim");
    viewer->OnScreenMessage(nullptr, "LoadAnimationSequence_1", "models/soldier/soldier-walk-forward.anim");
    ASSERT_NE(viewer->Slot(1).animation, nullptr);
    ASSERT_NE(viewer->Pose(), nullptr);
    UIComp* preview = viewer->GetComp("Model");
    viewer->trans = 1;
    // A key is a share of the animation's own duration, so 0.5 is the middle of each one even if
    // their lengths differ.
    ScreenManager::SetSliderValue(viewer->GetComp("Animation_0_key"), 0.5f);
    ScreenManager::SetSliderValue(viewer->GetComp("Animation_1_key"), 0.5f);
    // The local pose after a preview draw, and the pose one animation alone gives at that time.
    auto local = [](const SkeletonPose& pose) {
        std::vector<float> values;
        // Flattens each bone to seven floats, translation and then rotation, so that two poses can
        // be compared as vectors.
        for (const SkeletonBonePose& b : pose.bone_poses) {
            values.insert(values.end(), b.translation, b.translation + 3);
            values.insert(values.end(), b.rotation, b.rotation + 4);
        }
        return values;
    };
    auto alone = [&](const SkeletonAnimation* animation) {
        // A fresh pose on the same skeleton, sampled at half the duration to match the sliders set
        // above.
        SkeletonPose pose(viewer->GetModel()->skeleton);
        pose.ApplyAnimation(animation, 0, 0.5f * animation->duration);
        return local(pose);
    };
    // At 0 the result must be slot 0's pose and at 1 slot 1's, with nothing of the other mixed in;
    // the comparison is exact.
    struct Case {
        float blend;
        int slot;
    } cases[] = {{0, 0}, {1, 1}};
    for (const Case& c : cases) {
        ScreenManager::SetSliderValue(viewer->GetComp("Animation_1_blend_factor"), c.blend);
        viewer->OnDrawComp(preview);
        EXPECT_EQ(local(*viewer->Pose()), alone(viewer->Slot(c.slot).animation)) << "blend " << c.blend;
    }
    // If both animations gave the same pose, the loop would pass whatever the blend factor did.
    EXPECT_NE(alone(viewer->Slot(0).animation), alone(viewer->Slot(1).animation));
}

// ---- Reached through the registration ----

TEST_F(EffectToolsTest, TheStageEditorsToolsReachTheRegisteredScreens) {
    RegisterEditorScreens();
    // Finding a screen by name isn't enough: the cast also checks that the expected class is
    // registered under it.
    EXPECT_NE(dynamic_cast<ScreenParticleEffectEditor*>(Screen::FindScreen("ParticleEffectEditor")), nullptr);
    EXPECT_NE(dynamic_cast<ScreenModelViewer*>(Screen::FindScreen("ModelViewer")), nullptr);
    EXPECT_NE(dynamic_cast<ScreenColorPicker*>(Screen::FindScreen("ColorPicker")), nullptr);
    ASSERT_TRUE(stage->Init(6, 6, 60));
    Message("EnterMode", "RESTART_STAGE");
    ScreenManager::Data().stack.Add(editor);
    editor->leaving = false;
    editor->OnEnter();
    std::vector<std::string> calls;
    // The hook takes a plain function, so the lambda can't capture the local list. It reaches it
    // through this static pointer, and the hook is removed before the list goes out of scope.
    static std::vector<std::string>* noted;
    noted = &calls;
    FrameworkScreens::SetCallHook([](const char* line) { noted->push_back(line); });
    LogMark();
    ClickDetached(editor, "ToolParticleEffectEditor");
    ClickDetached(editor, "ToolModelViewer");
    FrameworkScreens::SetCallHook(nullptr);
    EXPECT_FALSE(LogContains("is not available")) << "the tools find their screens";
    auto pushed = [&](const char* line) { return std::find(calls.begin(), calls.end(), line) != calls.end(); };
    EXPECT_TRUE(pushed("PushScreen ParticleEffectEditor 0"));
    EXPECT_TRUE(pushed("PushScreen ModelViewer 0"));

    // An actor's model opens in the viewer, which is told the model's name. The shipped crate's
    // AI and renderers, as the game registers them.
    ActorAI::RegisterBuiltIns();
    // These registrations come before the stage is loaded, because the crate gets its AI and
    // renderer from them while it is being created.
    RegisterSceneryAIs();
    ActorRenderer::RegisterBuiltIns();
    ActorRenderer::RegisterGameRenderers();
    ActorPropRenderer::RegisterBuiltIns();
    ActorType::InstallResourceHooks();
    ASSERT_TRUE(stage->Load("stages/ci/one-crate.xml"));
    Actor* crate = static_cast<Actor*>(stage->GetObjectOfKind(STAGE_OBJECT_ACTOR, 0));
    ASSERT_NE(crate, nullptr);
    ASSERT_NE(crate->modelInstance.model, nullptr);
    // Copied before the click, so the comparison doesn't depend on what the viewer does with the
    // model.
    const std::string model = crate->modelInstance.model->name.Get();
    editor->EditState().SelectOnly(crate);
    // The first part already noted a push of ModelViewer, so without clearing, the next check
    // would pass on that old entry.
    calls.clear();
    FrameworkScreens::SetCallHook([](const char* line) { noted->push_back(line); });
    ClickDetached(editor, "Actor_OpenModelInEditor");
    FrameworkScreens::SetCallHook(nullptr);
    EXPECT_TRUE(pushed("PushScreen ModelViewer 0"));
    // The push alone would open an empty viewer; this message carries the model to load.
    EXPECT_TRUE(pushed(("Message ModelViewer LoadModel=" + model).c_str()));
}

TEST_F(EffectToolsTest, TheLayoutsHoldWhatTheScreensNameAndNoUnknownProperty) {
    // Marked before the screens are made, because their layouts are read while they are preloaded
    // and complaints are logged then.
    LogMark();
    Screen* screens[3] = {Make<ScreenParticleEffectEditor>(), Make<ScreenModelViewer>(), Make<ScreenColorPicker>()};
    EXPECT_FALSE(LogContains("Unknown Property"));
    // Without its first letter the word matches "Unknown" and "unknown" alike, so other complaints
    // of the kind are caught too.
    EXPECT_FALSE(LogContains("nknown"));
    // The rows are in the same order as the screens above, since the loop pairs them by index.
    // These are the components looked up by name, so renaming one in a layout fails here first.
    const std::vector<std::vector<const char*>> names = {
        {"setting_aligner", "EffectFilename",    "EffectComponents", "DetailLevel", "RemoveDetailLevel",
         "SaveEffect",      "SaveEffectAs",      "NewEffect",        "OpenEffect",  "ReloadEffects",
         "Reset",           "AddComponent",      "RemoveComponent",  "SpawnTest",   "Back",
         "Effects",         "VisualizeVelocity", "Tooltip",          "EffectSaved", "EffectPanel"},
        {"Model",
         "DrawScale",
         "Title",
         "panel",
         "ModelDetails",
         "ModelName",
         "LightingEnabled",
         "LoadModel",
         "ReloadModel",
         "SaveModel",
         "SaveModelAs",
         "ModelFilename",
         "Exit",
         "FlipNormals",
         "ReverseTriangleOrder",
         "Tab_Skeleton",
         "Tab_Animation",
         "Bones",
         "Materials",
         "Surfaces",
         "Speed",
         "Animation_1_blend_factor",
         "SetTexture_",
         "SetTexture_SphereMap",
         "light_radius",
         "light_intensity"},
        {"SliderRed", "SliderGreen", "SliderBlue", "SliderAlpha", "PreviewColor", "HexCode", "Title", "Select",
         "Cancel", "fader"}};
    for (int i = 0; i < 3; ++i)
        for (const char* name : names[(size_t)i]) EXPECT_NE(screens[i]->GetComp(name), nullptr) << name;
    // The names for saving under a new name are typed here, so these two must be edit boxes and
    // not plain text.
    EXPECT_EQ(screens[0]->GetComp("EffectFilename")->kind, UICOMP_EDITBOX);
    EXPECT_EQ(screens[1]->GetComp("ModelFilename")->kind, UICOMP_EDITBOX);
}

}  // namespace
