// The stage editor's palettes: the template's paging, filtering, selection and button drawing,
// and what each of the ten palettes lists, draws and places, through the editor's own screen and
// its layout on the recording renderer.
#include <gtest/gtest.h>

#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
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
#include "core/vq_api.h"
#include "data/DataManager.h"
#include "editor/palettes/EditorPalettes.h"
#include "filesystem/FileSystemService.h"
#include "particles/ParticleEffect.h"
#include "particles/ParticleEffectComponent.h"
#include "particles/ParticleEffectLibrary.h"
#include "render/StageRenderLists.h"
#include "stage/GroundTile.h"
#include "stage/KeyValue.h"
#include "stage/KeyValueStore.h"
#include "stage/StageScriptFunctions.h"
#include "stage/WallTiles.h"
#include "ui/ScreenManager.h"
#include "ui/components/UICompSlider.h"

namespace {

using luatest::LogCount;

// What the palettes drew: rectangles with the colour they were drawn in, texts, bitmaps.
struct DrawnRect {
    // The grey field holds the red component of the colour in force when the rectangle was drawn.
    // One channel is enough for tests that look for a shade of grey, such as the 0.1 of an empty
    // button's background.
    float x, y, w, h, grey;
};
// These lists are globals because the recorders below are plain functions stored in the graphics
// table, with no fixture to write into. They outlive a test, so SetUp empties them before it
// installs the recorders.
std::vector<DrawnRect> g_rects;
std::vector<std::string> g_texts;
std::vector<float> g_bitmap_scales;
std::vector<float> g_text_scales;
// This and the text scale below hold renderer state, not a record: each keeps the last value set
// and is copied into the lists when something is drawn. A rectangle or text therefore carries the
// setting that was current at its draw call.
float g_grey = 1;
float g_text_scale = 1;

void RecordColour(const float* r, const float*, const float*) { g_grey = *r; }
void RecordRect(const float* x, const float* y, const float* w, const float* h) {
    g_rects.push_back({*x, *y, *w, *h, g_grey});
}
// Formats the text as the renderer would receive it, cut to 255 characters by the buffer. Text and
// scale are pushed together, so g_texts[i] was drawn at g_text_scales[i]; position and font are
// ignored.
float RecordText(vq_font_t*, float*, float*, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    char text[256];
    vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    g_texts.push_back(text);
    g_text_scales.push_back(g_text_scale);
    return 0.0f;
}
// Keeps the scale alone, which is what shows whether a picture was fitted to its button. Nothing
// is passed on to a real renderer.
void RecordBitmap(vq_bitmap_t*, const float*, const float*, const float*, const float* scale) {
    g_bitmap_scales.push_back(*scale);
}
void RecordTextTransform(const float* sx, const float*, const float*) { g_text_scale = *sx; }

// A palette of n named items ("item_0", ...) on the shared panel.
class CountingPalette : public EditorPaletteTemplate<int, StageObject> {
public:
    explicit CountingPalette(int n) : count(n) { SetName("CountingPalette"); }
    // Offers all the items on each load and leaves paging and filtering to the template. An item's
    // value is its index in the whole list, so the value of the first visible item tells which
    // page is shown: 40 means page 2 with 20 items per page.
    void LoadItems() override {
        for (int i = 0; i < count; ++i) AppendItem(("item_" + std::to_string(i)).c_str(), i);
    }
    int count;
};

// Runs every test on a real editor screen over an 8 by 8 stage with cells of 60 units, opened on
// the tab for adding objects. Five entries of the graphics table are swapped for the recorders
// above, and pointer input goes through both the event and the polled key state, as the helpers
// explain.
class EditorPalettesTest : public EditorTest {
protected:
    void SetUp() override {
        // The base set-up comes first because the lines below already use its user_ folder, stage
        // and editor.
        EditorTest::SetUp();
        VQI_ResetInputState();
        ActorAI::RegisterBuiltIns();
        RegisterSceneryAIs();
        ActorRenderer::RegisterBuiltIns();
        ActorRenderer::RegisterGameRenderers();
        ActorPropRenderer::RegisterBuiltIns();
        ActorType::InstallResourceHooks();
        // The fixtures' tilesets and wall brush in front of the game's data.
        ParticleEffectLibrary::Init();
        fixtures_ = user_ + "/documents/palette-fixtures/";
        namespace fs = std::filesystem;
        // Emptied first, because a run that stopped before TearDown leaves files behind. The
        // recursive copies below do not overwrite, so a file that already exists would make them
        // throw, and a stray one could show up in a palette's list.
        fs::remove_all(fixtures_);
        fs::create_directories(fixtures_);
        fs::copy(VQ_SOURCE_DIR "/tests/fixtures/editor/tilesets", fixtures_ + "tilesets", fs::copy_options::recursive);
        fs::copy(VQ_SOURCE_DIR "/tests/fixtures/editor/scripts", fixtures_ + "scripts", fs::copy_options::recursive);
        VQ_FileSystem_AddSearchPath("docs://palette-fixtures/", 1);
        // The cell size of 60 is the factor in the painting test's coordinates: 2 * 60 + 5 is a
        // point 5 units into column 2.
        stage->Init(8, 8, 60);
        Message("EnterMode", "RESTART_STAGE");
        ScreenManager::Data().stack.Add(editor);
        editor->leaving = false;
        editor->OnEnter();
        editor->CenterStage();
        // The aspect ratio is written with floats on purpose: 1280.0f / 720.0f is about 1.78,
        // while whole numbers would divide to 1. With a fixed projection, the screen positions
        // computed from world points are the same on each run.
        stage->view_camera.SetPerspective(900.0f, 176600.0f, 0.5235988f, 1280.0f / 720.0f);
        Click("Tab_AddStageObjects");
        // Cleared after the tab is opened, so that neither an earlier test nor the set-up leaves
        // entries behind. Some tests count exactly, for instance 20 rectangles for 20 buttons.
        g_rects.clear();
        g_texts.clear();
        g_bitmap_scales.clear();
        g_text_scales.clear();
        vq->graphics->SetColor = RecordColour;
        vq->graphics->DrawRect = RecordRect;
        vq->graphics->DrawText = RecordText;
        vq->graphics->DrawBitmapRS = RecordBitmap;
        vq->graphics->SetTextTransform = RecordTextTransform;
    }
    // Undoes this fixture's own set-up before the base class takes down the editor and stage it
    // was built on.
    void TearDown() override {
        WallTilesets::FreeAll();
        // With an error code the removal reports failure quietly instead of throwing out of
        // TearDown; SetUp empties the folder again anyway.
        std::error_code ignored;
        std::filesystem::remove_all(fixtures_, ignored);
        // A test may have put its own editor.xml in front of the game's. Dropping the cached copy
        // makes the next test read the file afresh instead of inheriting those templates.
        DataManager::ReleaseDatabaseByPath("editor.xml");
        VQI_ResetInputState();
        EditorTest::TearDown();
    }
    template <class P>
    P* Palette(const char* name) {
        // The cast is unchecked: the name and the type P must belong together, as nothing here
        // would notice a wrong pair. A null result from FindPalette stays null.
        return static_cast<P*>(editor->FindPalette(name));
    }
    // Delivers one pointer event to the editor and sets the polled pointer state to match, since
    // code under test may read either. The state is written before OnInput, so a handler for a
    // press already finds the button down.
    void Pointer(int type, float x, float y) {
        vq_event_t event;
        VQ_InitEvent(&event, type);
        // The event carries whole pixels at byte offsets 8 and 12, cut towards zero, while the
        // polled keys below keep the fraction: 300.7 arrives as 300 in the event. Callers that
        // need the nearest pixel round first, as the painting test does.
        VQ_EventSetInt32(&event, 8, (int32_t)x);
        VQ_EventSetInt32(&event, 12, (int32_t)y);
        int16_t code = 510;
        // The key code is a 16-bit value at byte 32 of the event. Copying its bytes avoids reading
        // or writing the struct through a pointer of another type.
        memcpy((uint8_t*)&event + 32, &code, sizeof code);
        VQ_SetKeyStateFloat(VQ_KEY_POINTER_X, x);
        VQ_SetKeyStateFloat(VQ_KEY_POINTER_Y, y);
        // A move leaves the button state as it was, so a drag is a press, any number of moves and
        // a release, in that order. Without the release, the button would stay down for the rest
        // of the test.
        if (type == VQ_EVENT_POINTER_DOWN) VQ_SetKeyState(510, VQ_KEY_STATE_DOWN);
        if (type == VQ_EVENT_POINTER_UP) VQ_SetKeyState(510, 0);
        editor->OnInput(&event);
    }
    // Moves the polled pointer without sending an event. That is enough for calls made directly on
    // a palette, such as Update and CreateObject, and it leaves the editor's drag handling out of
    // the test.
    void PointerAt(float x, float y) {
        VQ_SetKeyStateFloat(VQ_KEY_POINTER_X, x);
        VQ_SetKeyStateFloat(VQ_KEY_POINTER_Y, y);
    }
    // Writes the centre of a named button to out. The cached transform is refreshed first, so the
    // centre reflects the present layout. A missing button fails the assertion and returns from
    // this helper alone, leaving out unwritten.
    void ButtonCentre(const char* name, float out[2]) {
        UIComp* button = editor->GetComp(name);
        ASSERT_NE(button, nullptr) << name;
        button->UpdateCachedTransform();
        button->GetCenter(&out[0], &out[1]);
    }
    // Calls the palette's click handler with a bare component that carries just a name, which is
    // what the palette goes by for buttons. The component lives for this one call, and nothing has
    // to exist in the layout, so made-up names can be tried as well.
    void ClickNamed(EditorPalette* palette, const char* name) {
        UIComp component;
        component.name.Set(name);
        palette->OnClick(&component);
    }
    // Writes editor.xml in front of the game's and forgets the cached one.
    void WriteEditorXml(const std::string& arrays) {
        // The temporary stream is closed at the end of this statement, so the whole file is on
        // disk before the cached database is dropped. Released the other way round, a read in
        // between could cache the old contents again.
        std::ofstream(fixtures_ + "editor.xml") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n"
                                                << arrays << "</root>\n";
        DataManager::ReleaseDatabaseByPath("editor.xml");
    }
    // Ends with a slash, so file names are appended to it directly.
    std::string fixtures_;
};

// ---- The template ----

TEST_F(EditorPalettesTest, PagingWrapsBothWaysAndTheSliderRoundsHalvesUp) {
    CountingPalette palette(40);
    // The number of buttons is not yet known on the first load, so the page size is settled by
    // loading another page and coming back. Other tests use the same pair of calls, page 1 and
    // then page 0, for the same reason.
    palette.SetFilter(nullptr, 0);
    palette.SetFilter(nullptr, 1);  // a second reload counts the 20 buttons
    palette.SetFilter(nullptr, 0);
    ASSERT_EQ(palette.GetItemsPerPage(), 20);
    EXPECT_EQ(palette.GetPageCount(), 3) << "40 items on 20 buttons: an empty last page";
    EXPECT_TRUE(palette.UsesSharedPanel());
    EXPECT_STREQ(palette.GetPanelName(), "ObjectPalette");
    // Page 0 steps back to page 2, the last of three. Items 0 to 39 fill pages 0 and 1, so page 2
    // is empty; the step forward from there wraps to page 0 with its 20 items.
    ClickNamed(&palette, "ObjectPalette_PagePrev");
    EXPECT_EQ(palette.GetPage(), 2);
    EXPECT_EQ(palette.GetItemCount(), 0);
    ClickNamed(&palette, "ObjectPalette_PageNext");
    EXPECT_EQ(palette.GetPage(), 0);
    EXPECT_EQ(palette.GetItemCount(), 20);
    // A step of zero seconds refreshes the label without moving any animation. The label counts
    // from one, so page 0 of 3 reads 1/3.
    palette.Update(0);
    UIComp* label = editor->GetComp("ObjectPalette_PageNumber");
    ASSERT_NE(label, nullptr);
    EXPECT_STREQ(ScreenManager::GetCompText(label).Get(), "1/3");

    CountingPalette four(70);  // 70 / 20 + 1 = 4 pages
    four.SetFilter(nullptr, 1);
    four.SetFilter(nullptr, 0);
    ASSERT_EQ(four.GetPageCount(), 4);
    // The slider's 0 to 1 range spans pages 0 to 3, so 0.5 * (4 - 1) = 1.5, which must become page
    // 2. Page 2 starts at item 2 * 20 = 40; cutting the fraction off would show page 1, starting
    // at item 20.
    UICompSlider slider;
    slider.name.Set("ObjectPalette_PageSlider");
    slider.kind = UICOMP_SLIDER;
    slider.value = 0.5f;
    four.OnClick(&slider);
    EXPECT_EQ(four.GetPage(), 2) << "1.5 rounds away from zero";
    EXPECT_EQ(four.GetItem(0)->value, 40);
}

TEST_F(EditorPalettesTest, TheFirstLoadKeepsUpTo128AndItemButtonsSelectOnlyWithADigit) {
    CountingPalette palette(200);
    palette.SetFilter(nullptr, 0);
    EXPECT_EQ(palette.GetItemCount(), 128) << "the first page has the size before any count";
    // Page 20 lies beyond all 200 items and serves only to run another load. Once the buttons have
    // been counted, page 0 holds 20 items instead of 128.
    palette.SetFilter(nullptr, 20);
    palette.SetFilter(nullptr, 0);
    EXPECT_EQ(palette.GetItemCount(), 20);
    // A selected value of 0 means the selection stays where a new palette starts. Index 12 is
    // accepted with 20 items but refused with 12, whose indices end at 11; a suffix that is no
    // number and a name with another prefix change nothing.
    struct Case {
        const char* name;
        int items;
        int selected;
    } cases[] = {
        {"ObjectPalette_x", 20, 0}, {"ObjectPalette_12", 20, 12}, {"ObjectPalette_12", 12, 0},
        {"ObjectPalette_3", 20, 3}, {"ObjectPalette_", 20, 0},    {"OtherPalette_4", 20, 0},
    };
    for (const Case& c : cases) {
        // A new palette for each case keeps a selection made by one case from passing as the
        // result of the next.
        CountingPalette small(c.items);
        small.SetFilter(nullptr, 1);
        small.SetFilter(nullptr, 0);
        ClickNamed(&small, c.name);
        EXPECT_EQ(small.GetSelectedIndex(), c.selected) << c.name << " with " << c.items << " items";
    }
}

// The highlight rises by 2 per second and falls by 3 per second, within 0 to 1. Under the pointer,
// 0.25 s gives 0.5 and another 0.25 s gives 1; away from it, 1/6 s brings it down to 0.5 and
// another 1/6 s to 0.
TEST_F(EditorPalettesTest, HoverRisesInHalfASecondAndFallsInAThird) {
    CountingPalette palette(4);
    palette.SetFilter(nullptr, 0);
    float centre[2];
    ButtonCentre("ObjectPalette_1", centre);
    PointerAt(centre[0], centre[1]);
    // Checks the layout before the timing: if the pointer missed button 1, the values below would
    // say nothing about the speed of the highlight.
    ASSERT_EQ(palette.GetButtonUnderPointer(centre[0], centre[1]), 1);
    palette.Update(0.25f);
    EXPECT_NEAR(palette.GetItem(1)->hover, 0.5f, 1e-6f);
    palette.Update(0.25f);
    EXPECT_NEAR(palette.GetItem(1)->hover, 1.0f, 1e-6f);
    EXPECT_EQ(palette.GetItem(0)->hover, 0.0f);
    // This point lies off the buttons, so the highlight of item 1 starts to fall.
    PointerAt(5, 5);
    palette.Update(1.0f / 6.0f);
    EXPECT_NEAR(palette.GetItem(1)->hover, 0.5f, 1e-5f);
    palette.Update(1.0f / 6.0f);
    EXPECT_NEAR(palette.GetItem(1)->hover, 0.0f, 1e-5f);
}

TEST_F(EditorPalettesTest, AFilterMatchingNothingLeavesOnlyDarkBackgrounds) {
    CountingPalette palette(5);
    palette.SetFilter("nothing-is-called-so", 0);
    ASSERT_EQ(palette.GetItemCount(), 0);
    for (int i = 0; i < 20; ++i)
        palette.DrawItemButton(editor->GetComp(("ObjectPalette_" + std::to_string(i)).c_str()), i);
    // Each of the 20 buttons still draws one rectangle although no item stands behind it, so an
    // index past the item count must be handled by the drawing code.
    ASSERT_EQ(g_rects.size(), 20u);
    for (const DrawnRect& rect : g_rects) EXPECT_FLOAT_EQ(rect.grey, 0.1f);
    EXPECT_TRUE(g_texts.empty());
    // The filter is a plain, case-sensitive search for a part of the name. Of item_0 to item_4
    // just one contains item_3, and a null name does not match while a filter is set.
    palette.SetFilter("item_3", 0);
    EXPECT_EQ(palette.GetItemCount(), 1);
    EXPECT_TRUE(palette.MatchesFilter("an item_3 here"));
    EXPECT_FALSE(palette.MatchesFilter("ITEM_3"));
    EXPECT_FALSE(palette.MatchesFilter(nullptr));
}

// ---- Actors, lights, sounds, markers, cameras ----

TEST_F(EditorPalettesTest, ActorLabelsDropTheFolderAndExtensionAndNarrowButtonsBreakAtDashes) {
    // Only a dot after the last slash starts an extension. In v1.2/crate the dot belongs to the
    // folder, so cutting at the last dot of the whole text would wrongly leave v1.
    EXPECT_EQ(EditorActorPalette::Label("actors/crate-wood.xml"), "crate-wood");
    EXPECT_EQ(EditorActorPalette::Label("actors/v1.2/crate"), "v1.2/crate") << "a dot in a folder name stays";
    EditorActorPalette* actors = Palette<EditorActorPalette>("ActorPalette");
    actors->SetFilter("crate-wood", 0);
    ASSERT_GE(actors->GetItemCount(), 1);
    UIComp* button = editor->GetComp("ObjectPalette_0");
    // The button belongs to the editor's shared panel, so its width is saved and put back straight
    // after the draw. That happens before the next fatal assertion, which would leave the test
    // with the button still narrow.
    const float width = button->unscaled_width;
    button->unscaled_width = 10;  // narrow: the label's scale would fall under 0.5
    actors->DrawItemButton(button, 0);
    button->unscaled_width = width;
    ASSERT_FALSE(g_texts.empty());
    EXPECT_EQ(g_texts.back(), "crate wood");
    // The scale stops at 0.5 however narrow the button is; beyond that the label is made to fit by
    // turning its dashes into spaces, where it can break.
    EXPECT_FLOAT_EQ(g_text_scales.back(), 0.5f);
}

TEST_F(EditorPalettesTest, APlacedActorIsLoadedAtOnceAndMarkedAsAWallTileIs) {
    EditorActorPalette* actors = Palette<EditorActorPalette>("ActorPalette");
    actors->SetFilter("crate-wood", 0);
    ASSERT_GE(actors->GetItemCount(), 1);
    ActorType* type = actors->GetItem(0)->value;
    ASSERT_NE(type, nullptr);
    // Without this precondition the test would prove nothing: a type that was already loaded could
    // be placed without any loading on demand.
    ASSERT_NE(type->GetLoadState(), ActorType::READY) << "listing reads definitions only";
    PointerAt(300, 300);
    StageObject* made = actors->CreateObject();
    ASSERT_NE(made, nullptr) << "an unloaded type is loaded when placed";
    Actor* actor = static_cast<Actor*>(made);
    EXPECT_EQ(actor->type, type);
    EXPECT_NE(actor->flags & 8u, 0u);
    EXPECT_EQ(actors->GetLastCreatedObject(), made);
}

TEST_F(EditorPalettesTest, AnActorTypeThatCannotLoadIsReportedOnceAndNothingIsPlaced) {
    std::filesystem::create_directories(fixtures_ + "actors");
    // The document is cut off, with its root and array left open, and it names an AI that is not
    // meant to exist. It must be written before the filter is set, since setting the filter is
    // what lists the folder's files.
    std::ofstream(fixtures_ + "actors/zz-broken.xml") << "<root><array id=\"PARAMETERS\"><node ai=\"NoSuchAI\" />";
    EditorActorPalette* actors = Palette<EditorActorPalette>("ActorPalette");
    actors->SetFilter("zz-broken", 0);
    ASSERT_EQ(actors->GetItemCount(), 1);
    PointerAt(300, 300);
    // The count is taken before both attempts. The second attempt must fail as the first did but
    // add no further line to the log, hence the single report expected at the end.
    const int objects = stage->GetNumberOfStageObjects();
    EXPECT_EQ(actors->CreateObject(), nullptr);
    EXPECT_EQ(actors->CreateObject(), nullptr);
    EXPECT_EQ(stage->GetNumberOfStageObjects(), objects);
    EXPECT_EQ(LogCount("Actor type 'actors/zz-broken.xml' cannot be placed."), 1);
}

TEST_F(EditorPalettesTest, LightTemplatesReadTheirFieldsAsTheEditorFileGivesThem) {
    // A field that is missing at the end keeps its default of 1, while an empty field between
    // commas reads as 0: "1,0.5" gives 1, 0.5, 1, 1 but "1,,0" gives 1, 0, 0, 1. Fields after the
    // fourth are ignored. One unusable number, whether nan, inf or 1e30, rejects the whole text
    // and yields white, even if the other fields were fine.
    struct Case {
        const char* text;
        float r, g, b, a;
        bool good;
    } colours[] = {
        {"1,0.5", 1, 0.5f, 1, 1, true},  {"1,,0", 1, 0, 0, 1, true},     {nullptr, 1, 1, 1, 1, true},
        {"1,,,,,", 1, 0, 0, 0, true},    {"nan,0,0", 1, 1, 1, 1, false}, {"1,inf", 1, 1, 1, 1, false},
        {"1e30,0,0", 1, 1, 1, 1, false},
    };
    for (const Case& c : colours) {
        float rgba[4];
        EXPECT_EQ(EditorLightPalette::ReadColour(c.text, rgba), c.good) << (c.text ? c.text : "(none)");
        EXPECT_FLOAT_EQ(rgba[0], c.r) << (c.text ? c.text : "(none)");
        EXPECT_FLOAT_EQ(rgba[1], c.g) << (c.text ? c.text : "(none)");
        EXPECT_FLOAT_EQ(rgba[2], c.b) << (c.text ? c.text : "(none)");
        EXPECT_FLOAT_EQ(rgba[3], c.a) << (c.text ? c.text : "(none)");
    }
    float direction[3];
    // A zero vector has no length to divide by, so it is accepted and handed back as zeros instead
    // of becoming nan. Other input is scaled to length 1: 3,0,-4 has length 5 and gives 0.6, 0,
    // -0.8.
    EXPECT_TRUE(EditorLightPalette::ReadDirection("0,0,0", direction));
    EXPECT_EQ(direction[0], 0.0f);
    EXPECT_EQ(direction[2], 0.0f);
    EXPECT_TRUE(EditorLightPalette::ReadDirection("3,0,-4", direction));
    EXPECT_FLOAT_EQ(direction[0], 0.6f);
    EXPECT_FLOAT_EQ(direction[2], -0.8f);
}

TEST_F(EditorPalettesTest, ShippedTemplatesPlaceALightAboveTheGroundAndAMarkerWithItsKeys) {
    EditorLightPalette* lights = Palette<EditorLightPalette>("LightPalette");
    lights->SetFilter(nullptr, 1);
    lights->SetFilter(nullptr, 0);
    ASSERT_EQ(lights->GetItemCount(), 3);
    EXPECT_EQ(EditorLightPalette::Label(lights->GetItem(1)->value), "SPOT 45");
    EXPECT_EQ(EditorLightPalette::Label(lights->GetItem(0)->value), "POINT");
    PointerAt(400, 300);
    // The indices follow the order of the listed templates: 0 is the point light, 1 the spot
    // light, and 2 a light with a direction of its own.
    lights->SetSelectedIndex(1);
    StageLight* light = static_cast<StageLight*>(lights->CreateObject());
    ASSERT_NE(light, nullptr);
    // Negative z is up in the stage, so -120 puts the light 120 units above the ground.
    EXPECT_FLOAT_EQ(light->transform.node.position[2], -120.0f);
    EXPECT_FLOAT_EQ(light->radius, 400.0f);
    EXPECT_FLOAT_EQ(light->colour[1], 0.8f);
    EXPECT_EQ(light->light_type, (int32_t)StageLight::kSpot);
    lights->SetSelectedIndex(2);
    StageLight* sun = static_cast<StageLight*>(lights->CreateObject());
    ASSERT_NE(sun, nullptr);
    // The value is -1 / sqrt(3), the share of each axis when a direction with three equally large
    // components is scaled to length 1.
    EXPECT_NEAR(sun->direction[2], -0.57735f, 1e-5f);

    EditorMarkerPalette* markers = Palette<EditorMarkerPalette>("MarkerPalette");
    markers->SetFilter("spawn_point_a", 0);
    ASSERT_EQ(markers->GetItemCount(), 1);
    // The button shows spaces in place of the underscores, but that is for display alone: the
    // placed marker below keeps the id as it was written.
    markers->DrawItemButton(editor->GetComp("ObjectPalette_0"), 0);
    ASSERT_FALSE(g_texts.empty());
    EXPECT_EQ(g_texts.back(), "spawn point a");
    StageMarker* marker = static_cast<StageMarker*>(markers->CreateObject());
    ASSERT_NE(marker, nullptr);
    EXPECT_STREQ(marker->id.Get(), "spawn_point_a");
    EXPECT_STREQ(marker->key_values->GetString("spawn_group", ""), "a");

    // Any filter empties the palettes whose items have no names.
    EditorSoundSourcePalette* sounds = Palette<EditorSoundSourcePalette>("SoundSourcePalette");
    sounds->SetFilter(nullptr, 1);
    sounds->SetFilter(nullptr, 0);
    EXPECT_EQ(sounds->GetItemCount(), 2);
    sounds->SetFilter("o", 0);
    lights->SetFilter("o", 0);
    EXPECT_EQ(sounds->GetItemCount(), 0);
    EXPECT_EQ(lights->GetItemCount(), 0);

    EditorCameraPalette* cameras = Palette<EditorCameraPalette>("CameraPalette");
    // The camera list stays empty, so CreateObject must work without looking at a selected item,
    // unlike the emitter palette, which places nothing when its list is empty.
    EXPECT_EQ(cameras->GetItemCount(), 0);
    StageObject* camera = cameras->CreateObject();
    ASSERT_NE(camera, nullptr) << "a camera needs no item";
    EXPECT_EQ(camera->kind, (int32_t)STAGE_OBJECT_CAMERA);
}

TEST_F(EditorPalettesTest, UnusableTemplateNumbersTakeTheirDefaultsWithOneReport) {
    // Of the five light nodes, the lower-case "spot" and the one without a type are dropped,
    // leaving the first, the second and the fifth as items 0, 1 and 2. The file has to be in place
    // before the first SetFilter, which loads the templates.
    WriteEditorXml(
        "<array id=\"light_templates\">"
        "<node type=\"POINT\" color=\"nan,1,1\" radius=\"1e30\" direction=\"inf,0,0\" />"
        "<node type=\"SPOT\" radius=\"-5\" cone_angle_spread=\"nan\" />"
        "<node type=\"spot\" /><node color=\"1,1,1\" />"
        "<node type=\"POINT\" radius=\"1e9\" />"
        "</array><array id=\"marker_templates\"><node id=\"m\" radius=\"inf\" angle=\"nan\" "
        "key_BOGUS_x=\"1\" /></array>");
    EditorLightPalette* lights = Palette<EditorLightPalette>("LightPalette");
    lights->SetFilter(nullptr, 1);
    EXPECT_EQ(LogCount("are not usable numbers"), 1) << "one report for the load";
    lights->SetFilter(nullptr, 0);
    ASSERT_EQ(lights->GetItemCount(), 3) << "unknown and missing types are skipped";
    const StageLight* first = lights->GetItem(0)->value.light.get();
    // Numbers that cannot be used take their defaults: white, radius 200 and an evenly slanted
    // direction. Usable numbers out of range are clamped instead, so -5 becomes 0 and 1e9 becomes
    // 100000, while 1e30 counts as unusable and falls back to 200.
    EXPECT_FLOAT_EQ(first->colour[0], 1.0f);
    EXPECT_FLOAT_EQ(first->radius, 200.0f);
    EXPECT_NEAR(first->direction[0], 0.57735f, 1e-5f);
    EXPECT_FLOAT_EQ(lights->GetItem(1)->value.light->radius, 0.0f) << "clamped to 0..100000";
    EXPECT_NEAR(lights->GetItem(1)->value.cone_angle, 3.1415927f, 1e-5f);
    EXPECT_FLOAT_EQ(lights->GetItem(2)->value.light->radius, 100000.0f);
    EditorMarkerPalette* markers = Palette<EditorMarkerPalette>("MarkerPalette");
    markers->SetFilter(nullptr, 1);
    markers->SetFilter(nullptr, 0);
    ASSERT_EQ(markers->GetItemCount(), 1);
    // Reports are counted per load and not per bad value: two loads of the light palette and two
    // of the marker palette make four, however many fields were wrong in each.
    EXPECT_EQ(LogCount("are not usable numbers"), 4);
    EXPECT_FLOAT_EQ(markers->GetItem(0)->value->radius, 64.0f);
    EXPECT_TRUE(isfinite(markers->GetItem(0)->value->transform.node.GetAngle()));
}

// ---- Tiles ----

TEST_F(EditorPalettesTest, TilePalettesStartWithTheirClearEntriesWhichAFilterHides) {
    // Both type lists are loaded before the palettes, which can list just what is there when
    // SetFilter runs.
    GroundTileType::LoadAll();
    WallTilesets::LoadAll();
    EditorGroundTilePalette* ground = Palette<EditorGroundTilePalette>("GroundTilePalette");
    EditorWallTilePalette* walls = Palette<EditorWallTilePalette>("WallTilePalette");
    ground->SetFilter(nullptr, 1);
    ground->SetFilter(nullptr, 0);
    walls->SetFilter(nullptr, 1);
    walls->SetFilter(nullptr, 0);
    EXPECT_FALSE(ground->UsesSharedPanel());
    ASSERT_GE(ground->GetItemCount(), 2);
    // A clear entry is an item without a name and with an empty value. Being unnamed is what makes
    // a filter hide it, and the empty value is what tells painting to remove instead of place.
    EXPECT_EQ(ground->GetItem(0)->value, nullptr);
    EXPECT_FALSE(ground->GetItem(0)->named);
    ASSERT_GE(walls->GetItemCount(), 2);
    EXPECT_TRUE(walls->GetItem(0)->value.tileset_id.empty());
    EXPECT_TRUE(walls->GetItem(0)->value.brush_script.empty());
    std::vector<std::string> listed;
    bool brush = false;
    // Starts at 1 to step over the erase entry. Tilesets and brush scripts share this list, so a
    // brush adds an empty id here, which does not disturb the searches by id below.
    for (int i = 1; i < walls->GetItemCount(); ++i) {
        listed.push_back(walls->GetItem(i)->value.tileset_id);
        brush |= walls->GetItem(i)->value.brush_script == "scripts/wall-tile-brushes/wall-line.nut";
    }
    EXPECT_TRUE(brush);
    auto has = [&](const char* id) { return std::find(listed.begin(), listed.end(), id) != listed.end(); };
    EXPECT_TRUE(has("concrete"));
    EXPECT_TRUE(has("glued")) << "XHIDE_IN_EDITOR is another word";
    EXPECT_TRUE(has("glued-after")) << "HIDE_IN_EDITORX is another word";
    EXPECT_FALSE(has("hidden"));
    EXPECT_FALSE(has("hidden-in-list")) << ",HIDE_IN_EDITOR; hides";
    EXPECT_FALSE(has("patterns")) << "no /tileset- in its path";
    walls->SetFilter("concrete", 0);
    for (int i = 0; i < walls->GetItemCount(); ++i) EXPECT_FALSE(walls->GetItem(i)->value.tileset_id.empty());
    ground->SetFilter("ground", 0);
    for (int i = 0; i < ground->GetItemCount(); ++i) EXPECT_NE(ground->GetItem(i)->value, nullptr);
    // Presses select only: nothing is left in the stage.
    const int objects = stage->GetNumberOfStageObjects();
    // Tile palettes return null from CreateObject by design: pressing an entry chooses what the
    // strokes in the view will paint, and there is no object to drag.
    EXPECT_EQ(ground->CreateObject(), nullptr);
    EXPECT_EQ(walls->CreateObject(), nullptr);
    EXPECT_EQ(ground->GetLastCreatedObject(), nullptr);
    EXPECT_EQ(walls->GetLastCreatedObject(), nullptr);
    EXPECT_EQ(stage->GetNumberOfStageObjects(), objects);
}

TEST_F(EditorPalettesTest, TagsHideOnlyTheWholeWord) {
    // Spaces, commas and semicolons separate words. In the last case the first occurrence is
    // merely the start of a longer word, so the search has to go on to the second one instead of
    // giving up after the first.
    struct Case {
        const char* tags;
        bool hidden;
    } cases[] = {{"HIDE_IN_EDITOR", true},   {",HIDE_IN_EDITOR;", true},
                 {"A HIDE_IN_EDITOR", true}, {"XHIDE_IN_EDITOR", false},
                 {"HIDE_IN_EDITORX", false}, {"", false},
                 {nullptr, false},           {"HIDE_IN_EDITORX HIDE_IN_EDITOR", true}};
    for (const Case& c : cases) EXPECT_EQ(EditorWallTilePalette::IsHidden(c.tags), c.hidden) << (c.tags ? c.tags : "");
    // A tag text of 1024 characters without any separator must be read to its end and simply found
    // not to match.
    std::string long_tags(1024, 'A');
    EXPECT_FALSE(EditorWallTilePalette::IsHidden(long_tags.c_str()));
}

TEST_F(EditorPalettesTest, GroundTilesFitTheirButtonsAndWallPreviewsLeaveTheGameplayGeneratorAlone) {
    GroundTileType* wide = GroundTileType::Add("ground-tiles/zz-wide.png", MakeBitmap(120, 120), nullptr);
    GroundTileType* narrow = GroundTileType::Add("ground-tiles/zz-narrow.png", MakeBitmap(30, 30), nullptr);
    ASSERT_TRUE(wide && narrow);
    Click("Tab_Ground");
    EditorGroundTilePalette* ground = Palette<EditorGroundTilePalette>("GroundTilePalette");
    ground->SetFilter("zz-", 0);
    ASSERT_EQ(ground->GetItemCount(), 2);
    UIComp* button = editor->GetComp("GroundTilePalette_0");
    ASSERT_NE(button, nullptr);
    const float width = button->unscaled_width;
    // On a button 60 wide the 120-pixel picture is halved, while the 30-pixel one stays at 1
    // instead of growing to 2: pictures are shrunk to fit but not enlarged.
    button->unscaled_width = 60;
    for (int i = 0; i < 2; ++i) ground->DrawItemButton(button, i);
    button->unscaled_width = width;
    ASSERT_EQ(g_bitmap_scales.size(), 2u);
    EXPECT_FLOAT_EQ(g_bitmap_scales[0], 0.5f);
    EXPECT_FLOAT_EQ(g_bitmap_scales[1], 1.0f) << "the narrow picture keeps its size";

    WallTilesets::LoadAll();
    // Loaded before the generator is seeded, so that loading the piece falls outside the stretch
    // being measured.
    ActorType::Get("actors/wall-concrete.xml", 1);
    EditorWallTilePalette* walls = Palette<EditorWallTilePalette>("WallTilePalette");
    walls->SetFilter("concrete", 0);
    int concrete = -1;
    for (int i = 0; i < walls->GetItemCount(); ++i)
        if (walls->GetItem(i)->value.tileset_id == "concrete") concrete = i;
    ASSERT_GE(concrete, 0);
    // The second number after seed 7 is noted, then the seed is set again and the previews are
    // drawn before two numbers are taken. If drawing had used even one, the sequence would have
    // moved on and the last number would differ. A hundred draws also give occasional use a chance
    // to show.
    srand(7);
    rand();
    const int expected = rand();
    srand(7);
    UIComp* wall_button = editor->GetComp("WallTilePalette_0");
    for (int i = 0; i < 100; ++i) walls->DrawItemButton(wall_button, concrete);
    rand();
    EXPECT_EQ(rand(), expected) << "drawing the preview drew from the gameplay generator";
    EXPECT_NE(std::find(g_texts.begin(), g_texts.end(), "concrete"), g_texts.end());
}

// Every tileset the game ships is listed with a picture: its preview piece is a shipped actor type
// (no test stand-in) that loads with a model to draw.
TEST_F(EditorPalettesTest, EveryShippedTilesetShowsAShippedPieceWithAPicture) {
    WallTilesets::LoadAll();
    EditorWallTilePalette* walls = Palette<EditorWallTilePalette>("WallTilePalette");
    walls->SetFilter(nullptr, 0);
    std::vector<std::string> listed;
    for (int i = 0; i < walls->GetItemCount(); ++i) listed.push_back(walls->GetItem(i)->value.tileset_id);
    int shipped = 0;
    // The folder in the source tree is read directly, so a newly shipped tileset is checked
    // without editing this test.
    for (const auto& entry : std::filesystem::directory_iterator(VQ_SOURCE_DIR "/data/base/tilesets")) {
        const std::string file = entry.path().filename().string();
        if (file.rfind("tileset-", 0) != 0 || entry.path().extension() != ".xml") continue;
        // Cuts the prefix and the four characters of ".xml": "tileset-concrete.xml" has 20
        // characters, and 20 - 8 - 4 leaves the 8 of "concrete".
        const std::string id = file.substr(strlen("tileset-"), file.size() - strlen("tileset-") - 4);
        ++shipped;
        EXPECT_NE(std::find(listed.begin(), listed.end(), id), listed.end()) << id << " is not listed";
        ActorType* piece = EditorWallTilePalette::PreviewPiece(id.c_str());
        ASSERT_NE(piece, nullptr) << id << " has no piece to picture";
        const std::string name = piece->name.Get();
        // Looks in the source tree and not through the search paths, where an actor from a fixture
        // folder could stand in for a missing one.
        EXPECT_TRUE(std::filesystem::exists(VQ_SOURCE_DIR "/data/base/" + name)) << id << ": " << name;
        EXPECT_EQ(name.find("/test/"), std::string::npos) << id << ": " << name;
        ActorType* loaded = ActorType::Get(name.c_str(), 1);
        ASSERT_NE(loaded, nullptr) << id;
        EXPECT_TRUE(loaded->IsReady()) << id << ": " << name;
        EXPECT_NE(loaded->renderer, nullptr) << id << ": " << name;
        EXPECT_NE(loaded->GetModel(), nullptr) << id << ": " << name << " has no model to draw";
    }
    // Guards against an empty folder or a changed naming scheme, with which the loop would check
    // nothing and still pass.
    EXPECT_GE(shipped, 1);
}

TEST_F(EditorPalettesTest, WallPaintingPlacesTilesetPiecesThroughEntriesAndTheBrushScript) {
    // The brush is a script that calls SetWallTile, so the stage's functions must be registered
    // before a stroke runs it.
    RegisterStageScriptFunctions();
    WallTilesets::LoadAll();
    Click("Tab_Walls");
    EditorWallTilePalette* walls = Palette<EditorWallTilePalette>("WallTilePalette");
    walls->SetFilter(nullptr, 1);
    walls->SetFilter(nullptr, 0);
    int concrete = -1, brush = -1;
    for (int i = 0; i < walls->GetItemCount(); ++i) {
        if (walls->GetItem(i)->value.tileset_id == "concrete") concrete = i;
        if (walls->GetItem(i)->value.brush_script == "scripts/wall-tile-brushes/wall-line.nut") brush = i;
    }
    ASSERT_GE(concrete, 0);
    ASSERT_GE(brush, 0);
    // Paints with one click: it selects an entry, projects the world point to the screen and
    // presses and releases there. The position is rounded because events carry whole pixels; the
    // points used lie at least 5 units inside their cells, so the rounding does not change the
    // cell that is hit.
    auto paint = [&](int entry, float wx, float wy) {
        walls->SetSelectedIndex(entry);
        float world[3] = {wx, wy, 0}, screen[3];
        stage->view_camera.WorldToScreen(world, screen);
        Pointer(VQ_EVENT_POINTER_DOWN, roundf(screen[0]), roundf(screen[1]));
        Pointer(VQ_EVENT_POINTER_UP, roundf(screen[0]), roundf(screen[1]));
    };
    // One buffer serves all the queries. Each fills it anew, and only the returned count is looked
    // at.
    Actor* pieces[Stage::kQueryCapacity];
    paint(concrete, 2 * 60 + 5, 3 * 60 + 5);
    EXPECT_EQ(stage->GetWallTileActorsInCell(2, 3, pieces), 1);
    paint(brush, 5 * 60 + 5, 5 * 60 + 5);
    EXPECT_EQ(stage->GetWallTileActorsInCell(5, 5, pieces), 1) << "the brush's SetWallTile placed a piece";
    paint(0, 2 * 60 + 5, 3 * 60 + 5);
    EXPECT_EQ(stage->GetWallTileActorsInCell(2, 3, pieces), 0) << "the erase entry";
    // Past the middle of a cell the nearest corner is the next one, as the cursor frames it.
    paint(concrete, 2 * 60 + 50, 3 * 60 + 40);
    EXPECT_EQ(stage->GetWallTileActorsInCell(3, 4, pieces), 1) << "the corner the cursor frames";
    EXPECT_EQ(stage->GetWallTileActorsInCell(2, 3, pieces), 0);
    paint(0, 3 * 60 - 20, 4 * 60 + 20);
    EXPECT_EQ(stage->GetWallTileActorsInCell(3, 4, pieces), 0) << "erased from the same corner";

    // With Shift held a stroke keeps to its dominant axis once it is 0.4 cells long.
    walls->SetSelectedIndex(concrete);
    // Sends a single event at a world point, so that press, move and release can be spread out
    // with the Shift key changed in between.
    auto at = [&](int type, float wx, float wy) {
        float world[3] = {wx, wy, 0}, screen[3];
        stage->view_camera.WorldToScreen(world, screen);
        Pointer(type, roundf(screen[0]), roundf(screen[1]));
    };
    stage->CreateMarker(420, 420, 0, 20);  // a change the press records
    const int states = editor->UndoStack().Size();
    at(VQ_EVENT_POINTER_DOWN, 1 * 60 + 20, 1 * 60 + 20);
    EXPECT_EQ(editor->UndoStack().Size(), states + 1) << "a press pushes an undo state";
    VQ_SetKeyState(16, VQ_KEY_STATE_DOWN);
    // The stroke runs from (80, 80) to (260, 140), which is 180 along x and 60 along y. The x axis
    // is the longer one, so the row stays 1 and the piece lands in cell (4, 1) instead of (4, 2).
    at(VQ_EVENT_POINTER_MOVED, 4 * 60 + 20, 2 * 60 + 20);
    VQ_SetKeyState(16, 0);
    // Shift is already up when the release arrives over row 2. The empty cell (4, 2) checked below
    // shows that the release does not paint there.
    at(VQ_EVENT_POINTER_UP, 4 * 60 + 20, 2 * 60 + 20);
    EXPECT_EQ(stage->GetWallTileActorsInCell(4, 1, pieces), 1) << "locked to the row of the press";
    EXPECT_EQ(stage->GetWallTileActorsInCell(4, 2, pieces), 0);
}

// ---- Decals, emitters, surfaces ----

TEST_F(EditorPalettesTest, DecalsListTheTextEntryFirstAndPlaceAtIndependentAngles) {
    EditorGroundDecalPalette* decals = Palette<EditorGroundDecalPalette>("GroundDecalPalette");
    decals->SetFilter(nullptr, 1);
    decals->SetFilter(nullptr, 0);
    ASSERT_GE(decals->GetItemCount(), 4);
    // The text entry has a name, unlike the clear entries of the tile palettes, so it takes part
    // in filtering: "png" drops it and "text" finds it.
    EXPECT_EQ(decals->GetItem(0)->name, "text");
    EXPECT_EQ(decals->GetItem(1)->name, "ground-decals/arrow.png");
    EXPECT_EQ(decals->GetItem(decals->GetItemCount() - 1)->name, "ground-decals/stain.jpg");
    decals->SetFilter("png", 0);
    EXPECT_NE(decals->GetItem(0)->name, "text");
    decals->SetFilter("text", 0);
    ASSERT_EQ(decals->GetItemCount(), 1);
    EXPECT_EQ(decals->GetItem(0)->name, "text");
    decals->SetFilter("ground-decals/", 0);
    PointerAt(300, 300);
    srand(11);
    StageGroundDecal* a = static_cast<StageGroundDecal*>(decals->CreateObject());
    StageGroundDecal* b = static_cast<StageGroundDecal*>(decals->CreateObject());
    ASSERT_TRUE(a && b);
    const float pa = a->transform.node.GetAngle(), pb = b->transform.node.GetAngle();
    EXPECT_NE(pa, pb);
    // The range is half open: a full turn, 6.2831855 in float, would be the same angle as 0 and
    // must not occur.
    for (float angle : {pa, pb}) {
        EXPECT_GE(angle, 0.0f);
        EXPECT_LT(angle, 6.2831855f);
    }
}

TEST_F(EditorPalettesTest, EmittersEmitEveryHalfSecondAndPreviewsShrinkToFitForGood) {
    EditorParticleEmitterPalette* emitters = Palette<EditorParticleEmitterPalette>("ParticleEmitterPalette");
    emitters->SetFilter("effects/smoke.xml", 0);
    ASSERT_EQ(emitters->GetItemCount(), 1);
    PointerAt(300, 300);
    StageParticleEmitter* emitter = static_cast<StageParticleEmitter*>(emitters->CreateObject());
    ASSERT_NE(emitter, nullptr);
    EXPECT_FLOAT_EQ(emitter->emit_interval, 0.5f);
    EXPECT_STREQ(emitter->effect.Get(), "effects/smoke.xml");

    // The palette still remembers the emitter just placed, and the draws below are meant to show
    // the preview, so that link is cut first.
    emitters->SetLastCreatedObject(nullptr);  // a placed item's button draws nothing
    UIComp* button = editor->GetComp("ObjectPalette_0");
    const float width = button->unscaled_width;
    button->unscaled_width = 100;
    // A reference into the palette's item list, used across several draws. It stays good as long
    // as the list is not loaded again, so no filter may be set while it is in use.
    auto& entry = emitters->GetItem(0)->value;
    emitters->DrawItemButton(button, 0);
    ASSERT_NE(entry.preview, nullptr);
    // A particle 200 units out: the preview shrinks to 100 / 400.
    ASSERT_NE(entry.preview->SpawnBitmapParticle(10, MakeBitmap(4, 4), 200, 0, 0, 0, 0, 0), nullptr);
    const float origin[3] = {0, 0, 0};
    ASSERT_GE(entry.preview->GetBoundingRadius(origin), 199.0f);
    emitters->DrawItemButton(button, 0);
    EXPECT_NEAR(entry.preview_scale, 0.25f, 0.005f);
    // With the particles gone there is nothing left to fit, so the scale could return to 1. It has
    // to stay at 0.25, which keeps a preview from pulsing as its effect spreads and dies away.
    entry.preview->Clear();
    emitters->DrawItemButton(button, 0);
    button->unscaled_width = width;
    EXPECT_NEAR(entry.preview_scale, 0.25f, 0.005f) << "it never grows back";
}

TEST_F(EditorPalettesTest, EmitterPreviewsAreDrawnInTheirButtonsAndLeaveTheStageBatchesEmpty) {
    EditorParticleEmitterPalette* emitters = Palette<EditorParticleEmitterPalette>("ParticleEmitterPalette");
    emitters->SetFilter("effects/smoke.xml", 0);
    ASSERT_EQ(emitters->GetItemCount(), 1);
    UIComp* button = editor->GetComp("ObjectPalette_0");
    // The first draw is what creates the preview; before it there is no particle system to add
    // particles to.
    emitters->DrawItemButton(button, 0);
    ParticleSystem* preview = emitters->GetItem(0)->value.preview.get();
    ASSERT_NE(preview, nullptr);
    vq_bitmap_t* bitmap = MakeBitmap(4, 4);
    for (int i = 0; i < 40; ++i) ASSERT_NE(preview->SpawnBitmapParticle(10, bitmap, (float)i, 0, 0, 0, 0, 0), nullptr);
    // Forgets the quads of the first draw, so that the count below belongs to the second draw
    // alone, with the 40 added particles in it.
    renderer_->ClearCalls();
    emitters->DrawItemButton(button, 0);
    // Backgrounds and labels are recorded apart in this fixture: the quads are the preview's.
    EXPECT_GE(QuadsDrawn(), 40) << "the preview's particles reach the renderer during the button's draw";
    // Covers the low and high particle batches and any numbered between them. Quads left there
    // would be drawn again with the stage, outside the button.
    for (int i = Stage::BITMAP_BATCH_PARTICLES_LOW; i <= Stage::BITMAP_BATCH_PARTICLES_HIGH; ++i)
        EXPECT_EQ(stage->bitmap_batches[i].GetQuadCount(), 0) << "batch " << i << " keeps preview quads for the stage";
    emitters->SetFilter(nullptr, 0);
}

TEST_F(EditorPalettesTest, RemovingAPreviewedComponentLeavesNoParticleNamingIt) {
    EditorParticleEmitterPalette* emitters = Palette<EditorParticleEmitterPalette>("ParticleEmitterPalette");
    emitters->SetFilter("effects/smoke.xml", 0);
    ASSERT_EQ(emitters->GetItemCount(), 1);
    ParticleEffect* effect = emitters->GetItem(0)->value.effect;
    ASSERT_NE(effect, nullptr);
    UIComp* button = editor->GetComp("ObjectPalette_0");
    emitters->DrawItemButton(button, 0);
    ParticleSystem* preview = emitters->GetItem(0)->value.preview.get();
    ASSERT_NE(preview, nullptr);
    // Makes sure that there are particles to lose; without them the zero expected after the
    // removal would prove nothing.
    ASSERT_GT(preview->GetParticleCount(), 0);
    effect->RemoveDetailLevel(0);
    EXPECT_EQ(preview->GetParticleCount(), 0) << "the library clears the preview before the components go";
    // Draws on after the removal, because a particle or emitter still pointing at a removed
    // component would be used here.
    for (int i = 0; i < 3; ++i) emitters->DrawItemButton(button, 0);
    ParticleEffectLibrary::ReloadAll();
    // The preview is fetched through the item again, not through the pointer taken earlier, so the
    // check does not depend on the reload keeping the same object.
    EXPECT_EQ(emitters->GetItem(0)->value.preview->GetParticleCount(), 0);
    for (int i = 0; i < 3; ++i) emitters->DrawItemButton(button, 0);
    emitters->SetFilter(nullptr, 0);  // releases every preview
}

TEST_F(EditorPalettesTest, WithoutEffectsTheEmitterPaletteIsEmptyAndPlacesNothing) {
    EditorParticleEmitterPalette* emitters = Palette<EditorParticleEmitterPalette>("ParticleEmitterPalette");
    // With an empty list the selected index has no item behind it, so CreateObject must notice
    // that and return null.
    emitters->SetFilter("no-such-effect", 0);
    EXPECT_EQ(emitters->GetItemCount(), 0);
    PointerAt(300, 300);
    EXPECT_EQ(emitters->CreateObject(), nullptr);
}

TEST_F(EditorPalettesTest, TheSurfacePaletteLabelsTheSelectedEntryTwice) {
    EditorScriptableSurfacePalette* surfaces = Palette<EditorScriptableSurfacePalette>("ScriptableSurfacePalette");
    surfaces->SetFilter("panel", 0);
    ASSERT_EQ(surfaces->GetItemCount(), 1);
    surfaces->DrawItemButton(editor->GetComp("ObjectPalette_0"), 0);
    // The single entry has index 0, which is also the selected one, so its label is drawn once as
    // a button and once more as the selection.
    EXPECT_EQ(std::count(g_texts.begin(), g_texts.end(), "panel"), 2);
    PointerAt(300, 300);
    StageScriptableSurface* surface = static_cast<StageScriptableSurface*>(surfaces->CreateObject());
    ASSERT_NE(surface, nullptr);
    EXPECT_STREQ(surface->script.Get(), "scriptable-surfaces/panel.nut");
    EXPECT_TRUE(surface->loaded);
}

// ---- Placing through the editor's hands ----

TEST_F(EditorPalettesTest, APressOnAnItemButtonDragsANewObjectThatThePanelTakesBack) {
    Click("Add_MarkerPalette");
    // A zero-length update lets the editor act on the changed palette before its buttons are
    // located and pressed.
    editor->OnUpdate(0);
    EditorMarkerPalette* markers = Palette<EditorMarkerPalette>("MarkerPalette");
    ASSERT_GE(markers->GetItemCount(), 1);
    const std::string before = StageText();
    float button[2];
    ButtonCentre("ObjectPalette_0", button);
    // The press alone creates the object and selects it. It stays hidden while the pointer is over
    // the panel and becomes visible once it is dragged into the view, so the moves below cross
    // that border in both directions.
    Pointer(VQ_EVENT_POINTER_DOWN, button[0], button[1]);
    StageObject* made = markers->GetLastCreatedObject();
    ASSERT_NE(made, nullptr);
    EXPECT_FALSE(made->IsVisible()) << "hidden over the panel";
    EXPECT_TRUE(editor->EditState().IsSelected(made));
    Pointer(VQ_EVENT_POINTER_MOVED, 300, 300);
    EXPECT_TRUE(made->IsVisible()) << "shown over the view";
    Pointer(VQ_EVENT_POINTER_MOVED, button[0], button[1]);
    Pointer(VQ_EVENT_POINTER_UP, button[0], button[1]);
    EXPECT_EQ(stage->GetNumberOfObjectsOfKind(STAGE_OBJECT_MARKER), 0) << "dropped back on the panel";
    EXPECT_EQ(markers->GetLastCreatedObject(), nullptr);
    // A drag that ended where it began must leave no trace even after an undo: the stage text has
    // to be the same as before the press.
    editor->Undo();
    EXPECT_EQ(StageText(), before);

    Pointer(VQ_EVENT_POINTER_DOWN, button[0], button[1]);
    Pointer(VQ_EVENT_POINTER_MOVED, 300, 300);
    Pointer(VQ_EVENT_POINTER_UP, 300, 300);
    ASSERT_EQ(stage->GetNumberOfObjectsOfKind(STAGE_OBJECT_MARKER), 1);
    StageObject* kept = stage->GetObjectOfKind(STAGE_OBJECT_MARKER, 0);
    EXPECT_TRUE(kept->IsVisible());
    // Button 0 shows the first marker template, so the id of the kept marker proves that the drag
    // placed the pressed item.
    EXPECT_STREQ(kept->id.Get(), "entry_point");
}

// A drop into the view gives the keys back to the view: the filter box typed into before the drag
// (the pointer's cursor or the keyboard's may hold it) takes no Control+Z. Each placement is one
// undo step, undone last placed first: the crate, then the exit marker, then the light.
TEST_F(EditorPalettesTest, EachDropIsOneUndoStepAndGivesTheKeysBackToTheView) {
    UIComp* filter = editor->GetComp("ObjectPaletteFilter");
    ASSERT_NE(filter, nullptr);
    struct Placing {
        const char* palette;
        const char* filter;
        float x, y;
        int cursor;  // the cursor that holds the filter box while the drag starts
    } placings[] = {{"Add_LightPalette", "", 500, 300, 0},
                    {"Add_MarkerPalette", "mission_exit", 300, 300, 1},
                    {"Add_ActorPalette", "crate-wood", 400, 420, 0}};
    // Holds the stage before the first placement and after each one, four texts in the end, with
    // the untouched stage at index 0.
    std::vector<std::string> states = {StageText()};
    for (const Placing& p : placings) {
        Click(p.palette);
        SetText("ObjectPaletteFilter", p.filter);
        editor->OnUpdate(0);
        // Puts the typing focus in the filter box by hand, so that each drag starts with the keys
        // held elsewhere. The assertion below confirms it; otherwise the check after the drop
        // would pass without anything having been given back.
        ScreenManager::SetUIFocusForCursor(&ScreenManager::Data().cursors[p.cursor], filter);
        ASSERT_EQ(ScreenManager::GetTypingEditbox(), filter) << p.palette;
        float button[2];
        ButtonCentre("ObjectPalette_0", button);
        Pointer(VQ_EVENT_POINTER_DOWN, button[0], button[1]);
        ASSERT_NE(editor->CurrentPalette()->GetLastCreatedObject(), nullptr) << p.palette;
        // The drag passes through the midpoint first, so the view receives more than one move and
        // the steps in between must not add undo states of their own.
        Pointer(VQ_EVENT_POINTER_MOVED, 0.5f * (button[0] + p.x), 0.5f * (button[1] + p.y));
        Pointer(VQ_EVENT_POINTER_MOVED, p.x, p.y);
        Pointer(VQ_EVENT_POINTER_UP, p.x, p.y);
        EXPECT_EQ(ScreenManager::GetTypingEditbox(), nullptr) << p.palette << ": the filter box kept the keys";
        states.push_back(StageText());
        EXPECT_NE(states.back(), states[states.size() - 2]) << p.palette << " placed nothing";
    }
    ASSERT_EQ(stage->GetNumberOfObjectsOfKind(STAGE_OBJECT_ACTOR), 1);
    // Control is held in the polled state and Z arrives as an event, as the editor reads the
    // shortcut from both. Control is let go again so that later input is not taken as a shortcut.
    auto control_z = [&] {
        VQ_SetKeyState(17, VQ_KEY_STATE_DOWN);
        vq_event_t event;
        VQ_InitEvent(&event, VQ_EVENT_KEY_DOWN);
        event.small.i = 'Z';
        editor->OnInput(&event);
        VQ_SetKeyState(17, 0);
    };
    // A stage read back numbers its objects afresh: the states are compared without the numbers.
    auto content = [](std::string text) { return std::regex_replace(text, std::regex(" ref_number=\"[0-9]+\""), ""); };
    // Walks back through the states: with four of them, the first undo must give states[2], the
    // second states[1] and the third states[0], the stage before any placement.
    for (size_t undone = 1; undone < states.size(); ++undone) {
        control_z();
        EXPECT_EQ(content(StageText()), content(states[states.size() - 1 - undone])) << "Control+Z number " << undone;
    }
    EXPECT_EQ(stage->GetNumberOfObjectsOfKind(STAGE_OBJECT_ACTOR), 0);
}

}  // namespace
