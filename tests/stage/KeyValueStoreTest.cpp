// Key-value stores: look-ups, setters, copies and the attribute, array and string forms.
#include <sstream>

#include "StageTestSupport.h"
#include "core/TextBuffer.h"
#include "data/DataManager.h"
#include "stage/KeyValueStore.h"

namespace {

// Splits the fixture into lines without their line breaks; a break at the very end adds no empty
// line.
std::vector<std::string> FixtureLines(const char* name) {
    std::vector<std::string> lines;
    std::istringstream in(ReadStageFixture(name));
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

std::string Attributes(const KeyValueStore& store) {
    TextBuffer buffer;
    store.WriteXmlAttributes(&buffer);
    // The buffer may have no data when nothing was written, and a std::string must not be built
    // from a null pointer.
    return std::string(buffer.data ? buffer.data : "", buffer.length);
}

// Quotes are written as the marker &Q&, which keeps the form free of quote characters. An empty
// store writes {}, but IsStoreString does not accept that text as a store, so callers cannot use
// it to recognise an empty one. It does accept {x}, so a true result does not promise that the
// content can be read.
TEST(KeyValueStore, StringFormOfTheExample) {
    KeyValueStore store;
    store.SetBoolean("open", true);
    store.SetInteger("count", 3);
    EXPECT_STREQ(store.WriteToString().Get(), "{{BOOLEAN,&Q&open&Q&,&Q&true&Q&},{INTEGER,&Q&count&Q&,&Q&3&Q&}}");
    KeyValueStore empty;
    EXPECT_STREQ(empty.WriteToString().Get(), "{}");
    EXPECT_FALSE(KeyValueStore::IsStoreString("{}"));
    EXPECT_TRUE(KeyValueStore::IsStoreString("{x}"));
    EXPECT_FALSE(KeyValueStore::IsStoreString(nullptr));
}

// Each line of the fixture pairs with one row of the table, so a line added to the file needs a
// row here. A broken line leaves the store empty and is quoted in full in one report.
TEST(KeyValueStore, StringFormsFromTheFixture) {
    StartTestEngine();
    std::vector<std::string> lines = FixtureLines("string-forms.txt");
    ASSERT_EQ(lines.size(), 7u);
    const struct {
        int count;
        bool broken;
    } expected[] = {{2, false}, {0, true}, {2, false}, {1, false}, {1, false}, {0, true}, {0, true}};
    for (size_t i = 0; i < lines.size(); ++i) {
        KeyValueStore store;
        LogCapture log;
        store.ReadFromString(lines[i].c_str());
        EXPECT_EQ(store.GetCount(), expected[i].count) << lines[i];
        EXPECT_EQ(log.Count("Broken key value store string representation with string '" + lines[i] + "'"),
                  expected[i].broken ? 1 : 0)
            << lines[i] << "\n"
            << log.All();
    }
    KeyValueStore unknown;
    unknown.ReadFromString(lines[3].c_str());
    EXPECT_FLOAT_EQ(unknown.GetFloat("f", 0), 1.5f);
    KeyValueStore escaped;
    escaped.ReadFromString(lines[4].c_str());
    EXPECT_STREQ(escaped.GetString("s", nullptr), "line\nnext ; \"quoted\" \\ &");
}

// The values include the markers themselves, parts of them, escapes and braces. Unescaped, a value
// that ends in &Q would join the closing marker to give &Q&Q&, and the reader would see the end
// too early.
TEST(KeyValueStore, EveryStringValueRoundTrips) {
    const char* values[] = {"plain", "",      "a;b", "\"q\"", "back\\slash", "\b\t\n\r", "&Q&", "&SC&", "x&Q",
                            "&",     "\\x26", "{}",  "}{",    ",\",\"",      "SC",       "SC;", "Q&",   "&Q"};
    for (const char* text : values) {
        KeyValueStore store;
        store.SetString("s", text);
        // The second entry shows that the reader found the right end of the first: if it stopped
        // early or ran on, t would be missing or wrong.
        store.SetString("t", "after");
        nString form = store.WriteToString();
        KeyValueStore back;
        LogCapture log;
        back.ReadFromString(form.Get());
        EXPECT_FALSE(log.Has("Broken")) << text;
        EXPECT_STREQ(back.GetString("s", "<missing>"), text) << form.Get();
        EXPECT_STREQ(back.GetString("t", "<missing>"), "after") << form.Get();
    }
}

// A text of SC between two quote markers reads &Q&SC&Q&, which seems to hold the marker &SC& made
// from the edges of its neighbours. Replacing that marker blindly would destroy both quotes, so
// the form has to be read from left to right.
TEST(KeyValueStore, MarkersThatTouchAreReadOneAfterTheOther) {
    KeyValueStore store;
    store.SetString("SC", "SC");
    KeyValueStore back;
    LogCapture log;
    back.ReadFromString(store.WriteToString().Get());
    EXPECT_FALSE(log.Has("Broken")) << store.WriteToString().Get();
    EXPECT_STREQ(back.GetString("SC", nullptr), "SC");
}

// A field of 3000 characters is more than the reader accepts. The text is refused as a whole with
// one report, so the store does not end up with a shortened value.
TEST(KeyValueStore, OverlongStringFieldsAreBroken) {
    StartTestEngine();
    std::string text = "{{STRING,&Q&s&Q&,&Q&" + std::string(3000, 'x') + "&Q&}}";
    KeyValueStore store;
    LogCapture log;
    store.ReadFromString(text.c_str());
    EXPECT_EQ(store.GetCount(), 0);
    EXPECT_EQ(log.Count("Broken key value store string representation"), 1);
}

// A name belongs to one entry whatever its type. The typed finders look at the entry with that
// name and give null when its type differs, and a setter of another type changes nothing, so hp
// stays the integer 5.
TEST(KeyValueStore, FindersStopAtTheFirstNameAndSettersKeepOtherTypes) {
    StartTestEngine();
    KeyValueStore store;
    store.Add("hp", KEY_VALUE_INTEGER, "5");
    // An entry without a name is accepted and counted, which makes the count 2, yet Find with a
    // null or empty name does not return it.
    store.Add(nullptr, KEY_VALUE_FLOAT, "1");
    EXPECT_EQ(store.FindFloat("hp"), nullptr);
    EXPECT_NE(store.FindInteger("hp"), nullptr);
    EXPECT_EQ(store.SetFloat("hp", 2.0f), nullptr);
    EXPECT_EQ(store.FindInteger("hp")->value, 5);
    EXPECT_EQ(store.GetCount(), 2);
    EXPECT_EQ(store.Find(nullptr), nullptr);
    EXPECT_EQ(store.Find(""), nullptr);
    // The entry exists but is an integer, so the caller's default of 9 comes back and not a
    // converted 5.
    EXPECT_FLOAT_EQ(store.GetFloat("hp", 9.0f), 9.0f);
    KeyValueInteger* hp = store.SetInteger("hp", 8);
    ASSERT_NE(hp, nullptr);
    EXPECT_EQ(hp->value, 8);
    LogCapture log;
    store.Add("a", KEY_VALUE_BOOLEAN, "true");
    EXPECT_EQ(store.Add("a", KEY_VALUE_BOOLEAN, "true"), nullptr);
    EXPECT_EQ(log.Count("KeyValue with key 'a' already exists."), 1);
    // The types 0 and 12 are both refused, and no entry z is made.
    EXPECT_EQ(store.Add("z", 0, "x"), nullptr);
    EXPECT_EQ(store.Add("z", 12, "x"), nullptr);
    store.Remove(store.Find("hp"));
    EXPECT_EQ(store.Find("hp"), nullptr);
}

// The receiver keeps its own type and flags: 7.5 copied into an integer becomes 7, and the saved
// flag remains. A name the receiver does not have is added with the type of the source.
TEST(KeyValueStore, CopyConvertsThroughTheReceiversType) {
    KeyValueStore source;
    source.SetFloat("hp", 7.5f);
    source.SetString("label", "x");
    KeyValueStore target;
    target.SetInteger("hp", 1)->SetFlag(KeyValue::kFlagSaved, 1);
    target.CopyFrom(&source);
    ASSERT_NE(target.FindInteger("hp"), nullptr);
    EXPECT_EQ(target.FindInteger("hp")->value, 7);
    EXPECT_TRUE(target.FindInteger("hp")->HasFlag(KeyValue::kFlagSaved));
    EXPECT_STREQ(target.GetString("label", nullptr), "x");
    KeyValueStore* clone = KeyValueStore::Clone(&source);
    EXPECT_EQ(clone->GetCount(), 2);
    // The clone is a separate store that belongs to the caller.
    delete clone;
}

// Entries without the saved flag are left out of the text, so hidden must not appear. Quotes and
// ampersands inside values are escaped, because the text becomes XML attributes.
TEST(KeyValueStore, AttributeFormWritesSavedValuesEscaped) {
    KeyValueStore store;
    store.SetBoolean("open", true)->SetFlag(KeyValue::kFlagSaved, 1);
    store.SetString("label", "a \"b\" & <c>")->SetFlag(KeyValue::kFlagSaved, 1);
    store.SetInteger("hidden", 1);
    std::string text = Attributes(store);
    EXPECT_EQ(text.find("key_INTEGER_hidden"), std::string::npos);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(text.rfind("key_BOOLEAN_open=\"true\" key_STRING_label=\"", 0), 0u) << text;
    EXPECT_NE(text.find("&quot;b&quot; &amp;"), std::string::npos) << text;
    // With three entries the text had no line break; a fourth puts one after the first attribute,
    // although this entry has no saved flag. The layout therefore follows the number of entries in
    // the store, not the number written.
    store.SetInteger("four", 4);
    text = Attributes(store);
    EXPECT_EQ(text.rfind("key_BOOLEAN_open=\"true\" \n key_STRING_label=", 0), 0u) << text;

    // What is written reads back through the game's XML reader.
    std::string xml = "<?xml version=\"1.0\"?>\n<root><array id=\"a\"><node id=\"n\" " + text + "/></array></root>";
    DMDatabase db;
    ASSERT_EQ(db.LoadFromMemory(xml.data(), xml.size()), 1);
    KeyValueStore back;
    back.ReadXmlAttributes(db.GetNode("a", "n"));
    EXPECT_STREQ(back.GetString("label", nullptr), "a \"b\" & <c>");
    EXPECT_TRUE(back.GetBoolean("open", false));
}

TEST(KeyValueStore, SavedTextsOfTheWrongTypeKeepTheDeclaredValue) {
    // A device declared its parameters (a float of 5, an integer of 1, a boolean true); the file
    // gives each a text under some type. One that reads as the declared type replaces the value;
    // any other leaves it, with one report. A name nobody declared gets its type's default.
    StartTestEngine();
    // kept is the text of the value after reading. The number must fit the declared type as a
    // whole: 3.0 is accepted as an integer, but 2.5, 1e30 and 99999999999 are not, and 1e40 is too
    // large for a float. Trailing characters, as in 7x, also spoil it. For the string label, nan
    // is ordinary text and raises no report.
    struct Row {
        const char* attribute;
        const char* kept;
        int reports;
    } rows[] = {
        {"key_FLOAT_timer=\"2.5\"", "2.5", 0},    {"key_STRING_timer=\"3\"", "3", 0},
        {"key_FLOAT_timer=\"1e30\"", "1e+30", 0}, {"key_STRING_timer=\"abc\"", "5", 1},
        {"key_FLOAT_timer=\"nan\"", "5", 1},      {"key_FLOAT_timer=\"1e40\"", "5", 1},
        {"key_FLOAT_timer=\"7x\"", "5", 1},       {"key_FLOAT_timer=\"\"", "5", 1},
        {"key_INTEGER_keys=\"2\"", "2", 0},       {"key_FLOAT_keys=\"3.0\"", "3", 0},
        {"key_FLOAT_keys=\"1e30\"", "1", 1},      {"key_INTEGER_keys=\"2.5\"", "1", 1},
        {"key_INTEGER_keys=\"-7x\"", "1", 1},     {"key_INTEGER_keys=\"99999999999\"", "1", 1},
        {"key_BOOLEAN_on=\"false\"", "false", 0}, {"key_BOOLEAN_on=\"1\"", "true", 1},
        {"key_BOOLEAN_on=\"TRUE\"", "true", 1},   {"key_FLOAT_fresh=\"abc\"", "0", 1},
        {"key_INTEGER_fresh=\"12\"", "12", 0},    {"key_STRING_label=\"nan\"", "nan", 0},
    };
    for (const Row& row : rows) {
        const std::string xml = std::string("<?xml version=\"1.0\"?>\n<root><array id=\"a\"><node id=\"n\" ") +
                                row.attribute + " /></array></root>";
        DMDatabase db;
        ASSERT_EQ(db.LoadFromMemory(xml.data(), xml.size()), 1) << row.attribute;
        // Each row gets a new store with the same four declared values, so a value replaced by one
        // row cannot help the next.
        KeyValueStore store;
        store.SetFloat("timer", 5.0f)->SetFlag(KeyValue::kFlagSaved, 1);
        store.SetInteger("keys", 1)->SetFlag(KeyValue::kFlagSaved, 1);
        store.SetBoolean("on", true)->SetFlag(KeyValue::kFlagSaved, 1);
        store.SetString("label", "x")->SetFlag(KeyValue::kFlagSaved, 1);
        LogCapture log;
        store.ReadXmlAttributes(db.GetNode("a", "n"));
        const std::string attribute = row.attribute;
        // Takes the name out of the attribute. The search starts after the four characters of
        // "key_" and finds the underscore that ends the type: in key_FLOAT_timer it is at index 9,
        // so the name starts at 10 and runs up to the equals sign. This works because no type name
        // in the table contains an underscore.
        const size_t start = attribute.find('_', 4) + 1;
        const std::string name = attribute.substr(start, attribute.find('=') - start);
        const KeyValue* value = store.Find(name.c_str());
        ASSERT_NE(value, nullptr) << row.attribute;
        EXPECT_STREQ(value->ToString().Get(), row.kept) << row.attribute;
        // This holds for fresh as well, which was not declared: reading an attribute marks the new
        // entry as saved.
        EXPECT_TRUE(value->HasFlag(KeyValue::kFlagSaved)) << row.attribute;
        EXPECT_EQ(log.Count("Key value '" + name + "': '"), row.reports) << row.attribute << "\n" << log.All();
    }
}

// Attributes with an unknown type are reported, four in this node, and do not stop the others from
// being read. The declared hp changes from 1 to 5 and gains the saved flag on the way.
TEST(KeyValueStore, AttributeFormReadsTheFixture) {
    StartTestEngine();
    std::string xml = ReadStageFixture("object-key-values.xml");
    DMDatabase db;
    ASSERT_EQ(db.LoadFromMemory(xml.data(), xml.size()), 1);
    KeyValueStore store;
    store.SetFloat("hp", 1.0f);
    LogCapture log;
    store.ReadXmlAttributes(db.GetNode("objects", "n1"));
    EXPECT_EQ(log.Count("Invalid key value type in node with id 'n1'"), 4) << log.All();
    // A name may contain an underscore itself, so it must be kept whole once the type has been
    // split off.
    ASSERT_NE(store.FindFloat("NG_x"), nullptr);
    EXPECT_FLOAT_EQ(store.FindFloat("NG_x")->value, 2.5f);
    EXPECT_TRUE(store.GetBoolean("open", false));
    ASSERT_NE(store.FindInteger("count"), nullptr);
    EXPECT_EQ(store.FindInteger("count")->value, 3);
    EXPECT_STREQ(store.GetString("label", nullptr), "a \"quoted\" & plain");
    ASSERT_NE(store.FindFloat("hp"), nullptr);
    EXPECT_FLOAT_EQ(store.FindFloat("hp")->value, 5.0f);
    EXPECT_TRUE(store.FindFloat("hp")->HasFlag(KeyValue::kFlagSaved));
    KeyValueStageObjectReference* target = store.FindStageObjectReference("target");
    ASSERT_NE(target, nullptr);
    // Reading notes just the number of the object; it is kept as pending and not yet turned into a
    // pointer.
    EXPECT_EQ(target->pending_reference, 7);
    EXPECT_EQ(store.Find("x"), nullptr);
    // A null node must be accepted, so a caller need not check that the look-up found one.
    store.ReadXmlAttributes(nullptr);
}

// In the array form the key is the id of a node, so the report names mood and the array. That
// entry is skipped, which leaves speed, route and buddy.
TEST(KeyValueStore, ArrayFormReadsTheFixture) {
    StartTestEngine();
    std::string xml = ReadStageFixture("object-key-values.xml");
    DMDatabase db;
    ASSERT_EQ(db.LoadFromMemory(xml.data(), xml.size()), 1);
    KeyValueStore store;
    LogCapture log;
    store.ReadXmlArray(db.GetArray("ACTOR_DEFAULT_KEY_VALUES"));
    EXPECT_EQ(log.Count("Invalid key value type in node with id 'mood' in array 'ACTOR_DEFAULT_KEY_VALUES'."), 1);
    EXPECT_EQ(store.GetCount(), 3);
    EXPECT_FLOAT_EQ(store.GetFloat("speed", 0), 120.5f);
    ASSERT_NE(store.FindPath("route"), nullptr);
    EXPECT_EQ(store.FindPath("route")->points.Count(), 2);
    EXPECT_EQ(store.FindStageObjectReference("buddy")->pending_reference, 4);
    // Defaults read from an array are marked as saved too, so the attribute form will write them
    // out again.
    for (int i = 0; i < store.GetCount(); ++i) EXPECT_TRUE(store.GetAt(i)->HasFlag(KeyValue::kFlagSaved));
}

}  // namespace
