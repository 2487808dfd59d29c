// Key values: the eleven types' text forms, names, cloning and the known-name lists.
#include <cmath>
#include <memory>

#include "StageTestSupport.h"
#include "audio/vq_sound.h"
#include "core/EngineFlags.h"
#include "core/vq_api.h"
#include "renderer_vulkan/RendererRecords.h"
#include "stage/KeyValue.h"
#include "stage/KeyValueStore.h"

namespace {

// Checks how typed, named values are read from text, written back, copied and listed by name. Make
// builds a value through KeyValue::Create, feeds it one string and hands the caller ownership, and
// the tests then mostly compare ToString with the expected text. The type must be one that Create
// accepts, because Make uses the result without a null check, while a null text goes straight on
// to FromString. Several tests change state shared by the whole process (the vq pointer, the
// resource hooks, developer mode and the known names), so they reset it before they end.
std::unique_ptr<KeyValue> Make(int type, const char* text) {
    std::unique_ptr<KeyValue> value(KeyValue::Create(type, "v"));
    value->FromString(text);
    return value;
}

TEST(KeyValue, TextFormsOfEachType) {
    StartTestEngine();
    // Only lowercase "true" reads as true. Floats print six significant digits, and 1e40 reads as
    // 0 because it is beyond the float range. Integers clamp to 32 bits and stop at the first
    // non-digit, so "-7x" gives -7.
    const struct {
        int type;
        const char* in;
        const char* out;
    } rows[] = {
        {KEY_VALUE_BOOLEAN, "true", "true"},
        {KEY_VALUE_BOOLEAN, "1", "false"},
        {KEY_VALUE_BOOLEAN, "TRUE", "false"},
        {KEY_VALUE_BOOLEAN, "True", "false"},
        {KEY_VALUE_BOOLEAN, nullptr, "false"},
        {KEY_VALUE_FLOAT, "3.14159265", "3.14159"},
        {KEY_VALUE_FLOAT, "abc", "0"},
        {KEY_VALUE_FLOAT, nullptr, "0"},
        {KEY_VALUE_FLOAT, "nan", "0"},
        {KEY_VALUE_FLOAT, "inf", "0"},
        {KEY_VALUE_FLOAT, "1e30", "1e+30"},
        {KEY_VALUE_FLOAT, "1e40", "0"},
        {KEY_VALUE_INTEGER, "42", "42"},
        {KEY_VALUE_INTEGER, "-7x", "-7"},
        {KEY_VALUE_INTEGER, "99999999999", "2147483647"},
        {KEY_VALUE_INTEGER, "-99999999999", "-2147483648"},
        {KEY_VALUE_INTEGER, nullptr, "0"},
        {KEY_VALUE_STRING, "a b;\"c\"", "a b;\"c\""},
        {KEY_VALUE_STRING, nullptr, ""},
        {KEY_VALUE_POSITION, "1,2,3", "1,2,3"},
        {KEY_VALUE_POSITION, "1.5,2", "1.5,2,0"},
        {KEY_VALUE_POSITION, "abc", "0,0,0"},
        {KEY_VALUE_POSITION, nullptr, "0,0,0"},
        {KEY_VALUE_POSITION, "nan,inf,1e30", "0,0,1e+30"},
        {KEY_VALUE_PATH, "10.6,-3.4,0", "11,-3,0"},
        {KEY_VALUE_PATH, "5,6", "5,6,0"},
        {KEY_VALUE_PATH, "1,2,3;4,5,6", "1,2,3;4,5,6"},
        {KEY_VALUE_PATH, "", ""},
        {KEY_VALUE_PATH, "1,2,3,{}", "1,2,3"},
        {KEY_VALUE_PATH, "1,2,3;", "1,2,3;0,0,0"},
        {KEY_VALUE_STAGE_OBJECT_REFERENCE, "", ""},
        {KEY_VALUE_BITMAP, "", ""},
        {KEY_VALUE_SOUND, nullptr, ""},
    };
    // Path coordinates are rounded to whole numbers (10.6 becomes 11, -3.4 becomes -3), whereas
    // positions keep 1.5. An empty path has no points, but a trailing semicolon adds one at 0,0,0.
    for (const auto& r : rows) {
        auto value = Make(r.type, r.in);
        // The message carries the type and the input, since the line number alone would not tell
        // which row failed.
        EXPECT_STREQ(value->ToString().Get(), r.out) << KeyValue::TypeToString(r.type) << " " << (r.in ? r.in : "null");
    }
}

TEST(KeyValue, OverlongFieldsReadAsZero) {
    // A 600-digit field is dropped as a whole instead of being cut short: the middle coordinate
    // becomes 0 while its neighbours keep 1 and 3.
    std::string longField(600, '7');
    auto position = Make(KEY_VALUE_POSITION, ("1," + longField + ",3").c_str());
    EXPECT_STREQ(position->ToString().Get(), "1,0,3");
    // The second point starts with valid nines, so reading x as 0 shows that the overlong point
    // was discarded entirely and not parsed up to a limit. It still counts as a point, which keeps
    // the later indexes in place.
    std::string longPoint = "9,9,9," + std::string(5000, 'x');
    auto path = Make(KEY_VALUE_PATH, ("1,1,1;" + longPoint).c_str());
    KeyValuePath* p = static_cast<KeyValuePath*>(path.get());
    ASSERT_EQ(p->points.Count(), 2);
    EXPECT_EQ(p->points[1].x, 0.0f);
    EXPECT_EQ(p->points[1].keyValues, nullptr);
}

TEST(KeyValue, NamesAndTypeNames) {
    // A name may start with a letter, underscore, dot or dash; digits are accepted only after
    // that. Spaces, quotes, non-ASCII bytes, empty and null names are refused.
    const struct {
        const char* name;
        bool valid;
    } rows[] = {{"_a", true},   {".a-b_c9", true}, {"-x", true},     {"a", true},     {"1a", false},
                {"a b", false}, {"", false},       {nullptr, false}, {"a\"b", false}, {"caf\xc3\xa9", false}};
    for (const auto& r : rows) EXPECT_EQ(KeyValue::IsValidName(r.name), r.valid) << (r.name ? r.name : "null");
    EXPECT_STREQ(KeyValue::TypeToString(0), "INVALID");
    // Twelve is one past the last type, PATH at 11, and zero doubles as the answer for an unknown
    // type name. Lookup by name is case-sensitive.
    EXPECT_STREQ(KeyValue::TypeToString(12), "INVALID");
    EXPECT_STREQ(KeyValue::TypeToString(5), "STAGE_OBJECT_REFERENCE");
    EXPECT_EQ(KeyValue::TypeFromString("PATH"), 11);
    EXPECT_EQ(KeyValue::TypeFromString("path"), 0);
    EXPECT_EQ(KeyValue::TypeFromString(nullptr), 0);
    EXPECT_EQ(KeyValue::Create(12, "x"), nullptr);
}

TEST(KeyValue, PathPointsCarryTheirOwnStores) {
    StartTestEngine();
    // Inside the braces &Q& stands where a quote would be: the key is found below as plain open.
    // The semicolon then separates the two points.
    auto path = Make(KEY_VALUE_PATH, "1,2,3,{{BOOLEAN,&Q&open&Q&,&Q&true&Q&}};4,5,6");
    KeyValuePath* p = static_cast<KeyValuePath*>(path.get());
    ASSERT_EQ(p->points.Count(), 2);
    ASSERT_NE(p->points[0].keyValues, nullptr);
    // The fallback is false, so true can only come from the parsed nested store.
    EXPECT_TRUE(p->points[0].keyValues->GetBoolean("open", false));
    EXPECT_STREQ(p->ToString().Get(), "1,2,3,{{BOOLEAN,&Q&open&Q&,&Q&true&Q&}};4,5,6");
    std::unique_ptr<KeyValue> clone(p->Clone());
    KeyValuePath* c = static_cast<KeyValuePath*>(clone.get());
    // A shared pointer here would tie the clone's point to the original's store. Should the clone
    // have lost its store instead, the text comparison below would fail.
    ASSERT_NE(c->points[0].keyValues, p->points[0].keyValues);
    EXPECT_STREQ(c->ToString().Get(), p->ToString().Get());
}

TEST_F(StageFixture, ReferencesResolveThroughTheStageAndCloneTheLiveObject) {
    ASSERT_TRUE(stage->Init(4, 4, 60));
    float p[3] = {0, 0, 0};
    StageObject* a = stage->CreateStageObject(STAGE_OBJECT_MARKER, p);
    KeyValueStageObjectReference value("target");
    value.FromString("1");
    EXPECT_EQ(value.Get(), a);
    EXPECT_STREQ(value.ToString().Get(), "1");
    // No object has the number 77, so the reference resolves to null instead of keeping the object
    // found before.
    value.FromString("77");
    EXPECT_EQ(value.Get(), nullptr);
    value.Set(a);
    // Deleting the target while it is referenced must leave no stale pointer: the text becomes
    // empty and a clone made afterwards also resolves to null.
    stage->DeleteStageObject(a);
    EXPECT_STREQ(value.ToString().Get(), "");
    std::unique_ptr<KeyValue> clone(value.Clone());
    EXPECT_EQ(static_cast<KeyValueStageObjectReference*>(clone.get())->Get(), nullptr);
}

TEST(KeyValue, ResourcesKeepTheirNamesWhileTheServiceIsAbsent) {
    LogCapture log;
    auto bitmap = Make(KEY_VALUE_BITMAP, "ui/icon.png");
    EXPECT_EQ(static_cast<KeyValueBitmap*>(bitmap.get())->value, nullptr);
    EXPECT_STREQ(bitmap->ToString().Get(), "ui/icon.png");
    auto second = Make(KEY_VALUE_BITMAP, "ui/other.png");
    auto sound = Make(KEY_VALUE_SOUND, "sfx/boom.wav");
    EXPECT_STREQ(sound->ToString().Get(), "sfx/boom.wav");
    // Two bitmaps are requested, yet the message may appear once at most. Zero is accepted too, so
    // the result does not depend on whether it was logged earlier in the process.
    EXPECT_LE(log.Count("Bitmaps are not available yet"), 1);
}

TEST(KeyValue, BitmapsAndSoundsComeFromTheServiceTable) {
    // These are static because lambdas without captures, which convert to plain function pointers,
    // can still name static locals.
    static vq_bitmap_t bitmap = {};
    static vq_sound_t sound = {};
    static char bitmapName[] = "ui/icon.png";
    static char soundName[] = "sfx/boom";
    bitmap.name = bitmapName;
    sound.name = soundName;
    vq_graphics_api_t graphics = {};
    vq_audio_api_t audio = {};
    graphics.GetBitmap = [](const char* name) { return std::string(name) == "ui/icon.png" ? &bitmap : nullptr; };
    audio.GetSound = [](const char* name) { return std::string(name) == "sfx/boom.wav" ? &sound : nullptr; };
    vq_api_t api = {};
    api.graphics = &graphics;
    api.audio = &audio;
    vq_api_t* previous = vq;
    vq = &api;
    auto b = Make(KEY_VALUE_BITMAP, "ui/icon.png");
    auto s = Make(KEY_VALUE_SOUND, "sfx/boom.wav");
    auto missing = Make(KEY_VALUE_BITMAP, "ui/none.png");
    // The table lives on this stack frame, so the global must point elsewhere before the test
    // returns.
    vq = previous;
    EXPECT_EQ(static_cast<KeyValueBitmap*>(b.get())->value, &bitmap);
    EXPECT_STREQ(b->ToString().Get(), "ui/icon.png");
    EXPECT_EQ(static_cast<KeyValueSound*>(s.get())->value, &sound);
    // A found sound reports its own name, without the requested .wav, while the missing bitmap
    // below keeps the requested text.
    EXPECT_STREQ(s->ToString().Get(), "sfx/boom");
    EXPECT_EQ(static_cast<KeyValueBitmap*>(missing.get())->value, nullptr);
    EXPECT_STREQ(missing->ToString().Get(), "ui/none.png");
}

TEST(KeyValue, ResourceLookupsGoThroughTheInstalledHooks) {
    // Only the address matters: the name hook ignores its argument, so the int is not read as a
    // bitmap.
    static int fake;
    WorldResourceHooks hooks = {};
    hooks.get_bitmap = [](const char* name) { return std::string(name) == "a.png" ? (vq_bitmap_t*)&fake : nullptr; };
    hooks.bitmap_name = [](const vq_bitmap_t*) { return "a.png"; };
    World_SetResourceHooks(&hooks);
    auto found = Make(KEY_VALUE_BITMAP, "a.png");
    EXPECT_EQ(static_cast<KeyValueBitmap*>(found.get())->value, (vq_bitmap_t*)&fake);
    EXPECT_STREQ(found->ToString().Get(), "a.png");
    World_SetResourceHooks(nullptr);
}

TEST(KeyValue, KnownNamesAreListedOnceAndOnlyInDeveloperMode) {
    // Clears names that earlier tests may have registered, which would upset the counts below.
    KeyValue::FreeKnownNames();
    VQI_SetDeveloperMode(false);
    { KeyValueFloat quiet("speed"); }
    EXPECT_EQ(KeyValue::GetKnownNames(KEY_VALUE_FLOAT).Count(), 0);
    VQI_SetDeveloperMode(true);
    {
        // Five values are built but one name is expected: the second speed and the clone add no
        // duplicate, and the id_ and new_ names are left out.
        KeyValueFloat a("speed");
        KeyValueFloat b("speed");
        KeyValueFloat c("id_hidden");
        KeyValueFloat d("new_hidden");
        std::unique_ptr<KeyValue> e(a.Clone());
    }
    // Switched off before the list is read, which shows that the mode governs recording and not
    // reading.
    VQI_SetDeveloperMode(false);
    nArray<nString> names = KeyValue::GetKnownNames(KEY_VALUE_FLOAT);
    ASSERT_EQ(names.Count(), 1);
    EXPECT_STREQ(names[0].Get(), "speed");
    KeyValue::FreeKnownNames();
}

TEST(KeyValue, FlagsAndClones) {
    KeyValueInteger value("hp");
    value.value = 5;
    value.SetFlag(KeyValue::kFlagSaved, 1);
    EXPECT_TRUE(value.HasFlag(KeyValue::kFlagSaved));
    std::unique_ptr<KeyValue> clone(value.Clone());
    EXPECT_EQ(clone->GetType(), KEY_VALUE_INTEGER);
    EXPECT_STREQ(clone->GetName().Get(), "hp");
    EXPECT_STREQ(clone->ToString().Get(), "5");
    // Flags travel with the clone along with type, name and value; the second argument of SetFlag
    // sets the flag with 1 and clears it with 0.
    EXPECT_TRUE(clone->HasFlag(KeyValue::kFlagSaved));
    value.SetFlag(KeyValue::kFlagSaved, 0);
    EXPECT_FALSE(value.HasFlag(KeyValue::kFlagSaved));
}

}  // namespace
