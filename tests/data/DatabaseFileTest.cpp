/*
 * Checks how databases become XML text or files and come back, in the game and the engine flavour,
 * and how CSV files load. The usual path is a round trip: values are set, Build or Save writes
 * them, LoadText or Load fills a second database, and the two are compared. Refused input is
 * checked through the return value and the reports held by a ReportCapture, which has to exist
 * before the call that reports. Tests that work with files on disk keep a TempDataFolder alive,
 * since it starts the file systems and removes the files.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "DataTestSupport.h"
#include "core/vq_api.h"
#include "data/DataManager.h"
#include "data/EngineDataManager.h"
#include "data/SaveScrambler.h"
#include "data/XMLTextEscape.h"

namespace {

// Has to equal the writer's first line byte for byte, because expected texts are put together from
// it.
const char kDecl[] = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n";

// A missing buffer gives "<null>", which differs from an empty text. The bytes are taken by
// length, and an empty buffer may have null data.
std::string Text(const TextBuffer* t) { return t ? std::string(t->data ? t->data : "", (size_t)t->length) : "<null>"; }

// Serves both database types, as they share the BuildXML call. The returned buffer belongs to the
// caller, so it is copied and then deleted here.
template <class Database>
std::string Build(const Database& db) {
    TextBuffer* t = db.BuildXML();
    std::string s = Text(t);
    delete t;
    return s;
}

// Gives the reader the text with its length and returns its result: 1 when loaded, 0 when refused.
template <class Database>
int LoadText(Database& db, const std::string& text) {
    return db.LoadFromMemory(text.data(), text.size());
}

TEST(DatabaseFile, OneNodeDatabaseIsWrittenExactly) {
    // The layout is part of the format being checked: a blank line before the array, tabs for
    // depth, and a space before the closing "/>".
    const std::string expected = std::string(kDecl) +
                                 "<root>\n"
                                 "\n"
                                 "\t<array id=\"A\">\n"
                                 "\t\t<node id=\"first\" x=\"1\" />\n"
                                 "\t</array>\n"
                                 "</root>\n";
    DMDatabase game;
    game.SetValue("A", "first", "x", "1");
    EXPECT_EQ(Build(game), expected);
    EngineDMDatabase engine;
    engine.SetValue("A", "first", "x", "1");
    EXPECT_EQ(Build(engine), expected);
    EXPECT_EQ(std::string(kDecl).size(), 44u);
}

TEST(DatabaseFile, NodesPastTheOneLineLimitTakeOneLinePerPair) {
    DMDatabase db;
    DMNode* five = db.AddArray("A")->AddNode("five");
    // The id counts as a pair: "five" has five pairs and stays on one line, while "six" has one
    // more and is spread over several lines.
    for (const char* k : {"b", "c", "d", "e"}) five->SetValue(k, "v");
    DMNode* six = db.GetArray("A")->AddNode("six");
    for (const char* k : {"b", "c", "d", "e", "f"}) six->SetValue(k, "v");
    std::string xml = Build(db);
    EXPECT_NE(xml.find("\t\t<node id=\"five\" b=\"v\" c=\"v\" d=\"v\" e=\"v\" />\n"), std::string::npos) << xml;
    EXPECT_NE(xml.find("\t\t<node id=\"six\"\n\t\t b=\"v\"\n\t\t c=\"v\"\n\t\t d=\"v\"\n\t\t e=\"v\"\n\t\t f=\"v\"\n"
                       "\t\t/>\n\n\t</array>\n"),
              std::string::npos)
        << xml;
    // With the limit raised to six, the same node fits on one line again.
    db.oneLineLimit = 6;
    EXPECT_NE(Build(db).find("<node id=\"six\" b=\"v\" c=\"v\" d=\"v\" e=\"v\" f=\"v\" />"), std::string::npos);
}

TEST(DatabaseFile, ElementTextIsWrittenBetweenTheTagsAndReadBackAsDATA) {
    DMDatabase db;
    // The key "DATA" is special: its value becomes the text between the tags and not an attribute.
    db.SetValue("A", "n", "DATA", "hello");
    std::string xml = Build(db);
    EXPECT_NE(xml.find("\t\t<node id=\"n\" >hello</node>\n"), std::string::npos) << xml;
    DMDatabase back;
    ASSERT_EQ(LoadText(back, xml), 1);
    EXPECT_STREQ(back.GetValue("A", "n", "DATA"), "hello");

    EngineDMDatabase engine;
    EngineDMNode* node = engine.AddArray("A")->AddNode("n");
    // Under the key "CDATA" the text is written as a CDATA section, so "<" needs no escape. The
    // reader names the pair after the form it finds, so the key survives the round trip too.
    node->SetValue("CDATA", "a<b");
    std::string exml = Build(engine);
    EXPECT_NE(exml.find("<node id=\"n\" ><![CDATA[a<b]]></node>\n"), std::string::npos) << exml;
    EngineDMDatabase eback;
    ASSERT_EQ(LoadText(eback, exml), 1);
    EXPECT_STREQ(eback.GetValue("A", "n", "CDATA"), "a<b");
}

TEST(DatabaseFile, StructureErrorsAreReportedAndLeaveTheDatabaseEmpty) {
    // Each body is refused for another reason. The message only has to appear among the reports,
    // so further reports do no harm. 'FromMem' stands where a file's path would be, as these texts
    // have none.
    struct Case {
        std::string body;
        std::string message;
    } cases[] = {
        {"<data/>",
         "DataManager: XML database needs to be contained within 'root' block (not expecting 'data'). "
         "'FromMem' is invalid."},
        {"<root><array id=\"a\"></array>",
         "DataManager: XML database needs to end with root block closing. 'FromMem' is invalid."},
        {"<root></root><extra/>", "DataManager: No blocks can exist after </root>. 'FromMem' is invalid."},
        {"<root><node/></root>",
         "DataManager: root/array/node structure violated. 'node' is not 'array'. 'FromMem' is invalid."},
        {"<root><array><array>",
         "DataManager: File 'FromMem' has enclosing arrays which is not supported. Not loaded."},
        {"<root><array><item/></array></root>",
         "DataManager: in 'FromMem' is expecting to find two types of elements inside root: 'array' and 'node'. "
         "'item' is not one of them."},
        {"<root><array><node id=\"a\"><node id=\"b\"></node></array></root>",
         "DataManager: error parsing file 'FromMem' after node #1 with id 'a'. Basic root/array/node structure "
         "violated."},
        {"<root><array><node id=\"a\" x=1/></array></root>",
         "DataManager: File 'FromMem' ends unexpectedly. Not loaded."},
    };
    for (const Case& c : cases) {
        ReportCapture capture;
        DMDatabase db;
        // An array from before the load shows that a refused text also clears what the database
        // held.
        db.AddArray("held before");
        EXPECT_EQ(LoadText(db, kDecl + c.body), 0) << c.body;
        EXPECT_TRUE(capture.Has(c.message)) << "expected: " << c.message << "\ngot: " << capture.Reports();
        if (c.body != "<data/>") {
            EXPECT_EQ(db.GetNumberOfArrays(), 0) << c.body;
        }
    }
}

TEST(DatabaseFile, ParsesArraysNodesAndTextAndPrintsTheSummary) {
    ReportCapture capture;
    DMDatabase db;
    std::string xml = std::string(kDecl) +
                      "<root>\n"
                      "  <array id=\"weapons\" kind=\"list\">\n"
                      "    <node id=\"gun\" damage=\"5\" id=\"rifle\"/>\n"
                      "    <node id=\"text\">some words</node>\n"
                      "    <node id=\"empty\"></node>\n"
                      "  </array>\n"
                      "  <array id=\"none\"/>\n"
                      "  <array/>\n"
                      "</root>\n";
    ASSERT_EQ(LoadText(db, xml), 1) << capture.Reports();
    ASSERT_EQ(db.GetNumberOfArrays(), 1);  // self-closing arrays make none
    DMArray* a = db.GetArray("weapons");
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->GetArrayValue("kind"), "list");
    // The node with an empty text counts like the others.
    EXPECT_EQ(a->GetNumberOfNodes(), 3);
    DMNode* gun = a->GetNodeByIndex(0);
    EXPECT_STREQ(gun->id, "rifle");  // the last id pair names the node
    // Both "id" pairs are kept beside "damage", although only the last one names the node.
    EXPECT_EQ(gun->GetNumberOfValues(), 3);
    EXPECT_STREQ(a->GetValue("text", "DATA"), "some words");
    ASSERT_EQ(capture.prints.size(), 1u);
    // rfind with start 0 matches at the beginning only, so whatever follows "in " is left out of
    // the comparison.
    EXPECT_EQ(capture.prints[0].rfind("1 Arrays loaded with total 3 nodes from '?' in ", 0), 0u) << capture.prints[0];
}

TEST(DatabaseFile, AnyValueSurvivesSaveAndReload) {
    // The values cover quotes, backslashes, markup, texts that already look like escapes, line
    // ends, an empty text and outer spaces. The entry with "![CDATA" lacks the second bracket: the
    // game's writer would change the full opener, and then the value could not come back exactly.
    const char* values[] = {
        "Jo \"The Hammer\" O'Neil & co",
        "back\\slash\\n not a line feed \\",
        "<tag attr=\"x\"> & </tag>",
        "&quot; &amp; &lt; &#65; &#",
        "line one\nline two\r\n\ttabbed",
        "]]> ![CDATA",
        "",
        "  padded  ",
    };
    TempDataFolder folder;
    for (const char* v : values) {
        // Every value is saved plain and scrambled. Load is not told which it gets.
        for (int scrambled = 0; scrambled < 2; ++scrambled) {
            ReportCapture capture;
            DMDatabase game;
            game.SetValue("arr", "name", "value", v);
            // Also stored as element text, since attributes and text between tags are written by
            // different rules.
            game.SetValue("arr", "text", "DATA", v);
            ASSERT_EQ(game.Save(folder.Virtual("g.xml").c_str(), scrambled), 1) << capture.Reports();
            DMDatabase gameBack;
            ASSERT_EQ(gameBack.Load(folder.Virtual("g.xml").c_str()), 1) << v << capture.Reports();
            EXPECT_STREQ(gameBack.GetValue("arr", "name", "value"), v);
            EXPECT_STREQ(gameBack.GetValue("arr", "text", "DATA"), v);

            EngineDMDatabase engine;
            engine.SetValue("arr", "name", "value", v);
            engine.SetValue("arr", "text", "DATA", v);
            ASSERT_EQ(engine.Save(folder.Virtual("e.xml").c_str(), scrambled), 1);
            EngineDMDatabase engineBack;
            ASSERT_EQ(engineBack.Load(folder.Virtual("e.xml").c_str()), 1) << v << capture.Reports();
            EXPECT_STREQ(engineBack.GetValue("arr", "name", "value"), v);
            EXPECT_STREQ(engineBack.GetValue("arr", "text", "DATA"), v);
        }
    }
}

// What a player types into a field (a mod's description, a profile's name, an editor's text) and
// the database writes: each value, in a node of its own and all in one node, reads back exactly.
TEST(DatabaseFile, TypedTextsReadBackExactly) {
    // Grows by whole pieces until it has at least 10240 bytes, each piece mixing markup, quotes, a
    // backslash and a two-byte character.
    std::string ten_kb;
    while (ten_kb.size() < 10240) ten_kb += "A yard & a \"gate\" <b>in</b> spring, ]]> 'late' \\ \xc3\xa9 ";
    const std::vector<std::string> values = {
        "A yard in spring.\xffLEVEL,STANDALONE\x83",    // not UTF-8
        "\xc3\x28 \xe2\x82 \xf0\x90\x28\xbc \xc0\xaf",  // broken and overlong sequences
        "\x01\x02\x07\x08\x0b\x0c\x1b\x1f\x7f\ttab\nline\r\n",
        "\"quoted\" 'single' \\\" \\\\\"",
        "]]> ]]]]>> <[CDATA[x]]> CDATA[",
        "&amp; &quot; &lt; & &#65; &#",
        "<node id=\"x\"/> < > </array>",
        ten_kb,
        std::string(10240, '\xff'),
    };
    for (const std::string& v : values) {
        ReportCapture capture;
        DMDatabase game;
        game.SetValue("INFO", "field", "value", v.c_str());
        // A second node behind the value shows that a badly escaped text has not swallowed what
        // follows it.
        game.SetValue("INFO", "after", "value", "next");
        DMDatabase back;
        ASSERT_EQ(LoadText(back, Build(game)), 1) << v.substr(0, 40) << capture.Reports();
        // Built as a string so that a mismatch is printed in full; the value must not be null
        // here.
        EXPECT_EQ(std::string(back.GetValue("INFO", "field", "value")), v) << v.substr(0, 40);
        EXPECT_STREQ(back.GetValue("INFO", "after", "value"), "next") << v.substr(0, 40);
    }
    // All values share one tag here. Two of them have 10 KB or more, so the tag passes 20 KB even
    // before escaping and still has to fit the reader.
    DMDatabase all;
    for (size_t i = 0; i < values.size(); ++i)
        all.SetValue("INFO", "fields", ("v" + std::to_string(i)).c_str(), values[i].c_str());
    ReportCapture capture;
    DMDatabase back;
    ASSERT_EQ(LoadText(back, Build(all)), 1) << capture.Reports();
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(std::string(back.GetValue("INFO", "fields", ("v" + std::to_string(i)).c_str())), values[i]) << i;
}

// The check of typed fields refuses exactly what the game's files could not give back.
TEST(DatabaseFile, TypedTextProblemsAreNamed) {
    const struct {
        std::string text;
        // Lets line feeds and tabs through. Other control characters such as 0x07 and 0x7f are
        // refused either way.
        bool multiline;
        const char* problem;  // null: accepted
    } cases[] = {
        {"A yard in spring. \xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", false, nullptr},
        {"quotes \" & < > ]]> \\", false, nullptr},
        {"two\nlines\ttab", true, nullptr},
        {"two\nlines", false, "holds a control character"},
        {"bell\x07", true, "holds a control character"},
        {"del\x7f", true, "holds a control character"},
        {"A yard in spring.\xffLEVEL", false, "is not valid UTF-8 text"},
        {"\xc0\xaf", false, "is not valid UTF-8 text"},          // overlong '/'
        {"\xed\xa0\x80", false, "is not valid UTF-8 text"},      // a surrogate
        {"\xf4\x90\x80\x80", false, "is not valid UTF-8 text"},  // past 10FFFF
        {"\xe2\x82", false, "is not valid UTF-8 text"},          // cut short
        {"x ![CDATA[ y", false, "holds '![CDATA['"},
        {std::string(16384, 'a'), false, nullptr},
        {std::string(16385, 'a'), false, "is too long"},
        {std::string(2731, '"'), false, "is too long"},  // 6 bytes each once escaped
    };
    for (const auto& c : cases) {
        // The limit counts bytes after escaping. 16384 plain letters just fit, while 2731 quotes
        // become 2731 * 6 = 16386 bytes and do not.
        const char* problem = XML_TypedTextProblem(c.text.c_str(), 16384, c.multiline);
        // EXPECT_STREQ takes null on both sides, so an accepted text matches only a null problem.
        EXPECT_STREQ(problem, c.problem) << c.text.substr(0, 30);
    }
}

// A tag longer than the reader's work buffer would lose its end and with it the whole file: the
// writer cuts the longest values instead, and every other pair comes back.
TEST(DatabaseFile, OverlongNodesAreCutToWhatTheReaderTakes) {
    const std::string huge(40000, 'h');
    const std::string big(20000, 'b');
    {
        ReportCapture capture;
        DMDatabase game;
        // The two characters at the end need escapes, so the written value would be longer than
        // its 40002 raw bytes.
        game.SetValue("A", "n", "huge", (huge + "&\"").c_str());
        game.SetValue("A", "n", "big", big.c_str());
        game.SetValue("A", "n", "small", "s");
        // A node after the cut one shows that the reader finds its way out of the long tag.
        game.SetValue("A", "m", "next", "node");
        DMDatabase back;
        ASSERT_EQ(LoadText(back, Build(game)), 1) << capture.Reports();
        EXPECT_TRUE(capture.Has("DMDatabase: node 'n' of array 'A' is too long for the reader"));
        EXPECT_STREQ(back.GetValue("A", "n", "small"), "s");
        EXPECT_STREQ(back.GetValue("A", "m", "next"), "node");
        std::string h = back.GetValue("A", "n", "huge");
        std::string b = back.GetValue("A", "n", "big");
        // What is left must be a plain beginning of the original. An escape cut in half would show
        // up here as foreign characters.
        EXPECT_EQ(h, huge.substr(0, h.size()));
        // The two values had 60000 bytes together. After the cut they stay below 32768, with room
        // for the names and the small pair.
        EXPECT_LT(h.size() + b.size(), 32768u);
    }
    {
        ReportCapture capture;
        EngineDMDatabase engine;
        engine.SetValue("A", "n", "huge", std::string(200000, 'e').c_str());
        engine.SetValue("A", "n", "small", "s");
        EngineDMDatabase back;
        ASSERT_EQ(LoadText(back, Build(engine)), 1) << capture.Reports();
        EXPECT_STREQ(back.GetValue("A", "n", "small"), "s");
        // The engine's reader takes far longer tags, so more than half of the 200000 bytes must
        // survive. A cut to the game's size would fail here.
        EXPECT_GT(strlen(back.GetValue("A", "n", "huge")), 100000u);
    }
}

// Random texts over every byte but zero, as attribute values and as element text.
TEST(DatabaseFile, RandomValuesSurviveBuildAndReload) {
    // The fixed seed gives the same texts on every run, so a failing round can be repeated.
    std::mt19937 random(1234);
    // Made mostly of characters that matter to markup, so that short texts often form pieces of
    // escapes, tags and sections.
    const char alphabet[] = "\"&\\<>![]-;=/?' \t\r\nabcAMPquotlgt#0123456789";
    for (int round = 0; round < 300; ++round) {
        std::vector<std::string> values;
        for (int i = 0; i < 8; ++i) {
            std::string v;
            int length = (int)(random() % 40);
            for (int k = 0; k < length; ++k) {
                // Three picks in four come from the alphabet, without its closing zero. The rest
                // are bytes from 1 to 255, as a zero would end the value early.
                v += (random() % 4) ? alphabet[random() % (sizeof(alphabet) - 1)] : (char)(1 + random() % 255);
            }
            // Chance alone would hardly spell a whole opener, so about one text in eight gets one
            // put in its middle.
            if (random() % 8 == 0) v.insert(v.size() / 2, "![CDATA[");
            values.push_back(v);
        }
        DMDatabase game;
        EngineDMDatabase engine;
        for (size_t i = 0; i < values.size(); ++i) {
            std::string node = "n" + std::to_string(i);
            // Each text is stored twice in its node, once as an attribute and once as element
            // text, to take both ways through the writer.
            game.SetValue("A", node.c_str(), "value", values[i].c_str());
            game.SetValue("A", node.c_str(), "DATA", values[i].c_str());
            engine.SetValue("A", node.c_str(), "value", values[i].c_str());
            engine.SetValue("A", node.c_str(), "DATA", values[i].c_str());
        }
        DMDatabase gameBack;
        EngineDMDatabase engineBack;
        ReportCapture capture;
        ASSERT_EQ(LoadText(gameBack, Build(game)), 1) << capture.Reports();
        ASSERT_EQ(LoadText(engineBack, Build(engine)), 1) << capture.Reports();
        for (size_t i = 0; i < values.size(); ++i) {
            std::string node = "n" + std::to_string(i);
            for (const char* key : {"value", "DATA"}) {
                const char* g = gameBack.GetValue("A", node.c_str(), key);
                const char* e = engineBack.GetValue("A", node.c_str(), key);
                ASSERT_NE(g, nullptr);
                ASSERT_NE(e, nullptr);
                // The game's reader opens a CDATA section even inside a quoted value: the writer leaves
                // out the '!' of such an opener there, and only there. Element text goes to a quoted
                // value only when a CDATA section cannot hold it.
                std::string expected = values[i];
                // Lists when the game writes a text in quotes: attributes, and element text that
                // begins with "<" or holds "]]>".
                bool quoted = strcmp(key, "value") == 0 || (!expected.empty() && expected[0] == '<') ||
                              expected.find("]]>") != std::string::npos;
                if (quoted) {
                    // Repeated until no opener is left, because removing one "!" can complete
                    // another: "!![CDATA[" turns into "![CDATA[" and then into "[CDATA[".
                    size_t at;
                    while ((at = expected.find("![CDATA[")) != std::string::npos) expected.erase(at, 1);
                }
                EXPECT_EQ(g, expected) << "round " << round << " key " << key;
                // The engine's flavour has to give back the text unchanged, openers included.
                EXPECT_EQ(e, values[i]) << "round " << round << " key " << key;
            }
        }
    }
}

TEST(DatabaseFile, ScrambledSaveIsNotPlainTextAndLoads) {
    TempDataFolder folder;
    DMDatabase db;
    db.SetValue("profile", "player", "name", "secret name");
    ASSERT_EQ(db.Save(folder.Virtual("p.xml").c_str(), 1), 1);
    std::string bytes = folder.Read("p.xml");
    // The result is 0 only if the key equals the first 13 bytes as a whole, so this pins the key's
    // length too.
    EXPECT_EQ(bytes.compare(0, 13, SaveScrambler::GetKey()), 0);
    EXPECT_EQ(bytes.find("secret name"), std::string::npos);
    DMDatabase back;
    ASSERT_EQ(back.Load(folder.Virtual("p.xml").c_str()), 1);
    EXPECT_STREQ(back.GetValue("profile", "player", "name"), "secret name");
    // One changed payload byte and the file is refused.
    bytes[bytes.size() - 5] ^= 0x11;
    folder.Write("p.xml", bytes);
    ReportCapture capture;
    DMDatabase damaged;
    EXPECT_EQ(damaged.Load(folder.Virtual("p.xml").c_str()), 0);
    // A damaged scrambled file gets the same message as a missing one, so the report does not tell
    // the two apart.
    EXPECT_TRUE(capture.Has("XML database file 'user://p.xml' not found!"));
}

TEST(DatabaseFile, FileTypeIsChosenByExtension) {
    TempDataFolder folder;
    std::string xml = std::string(kDecl) + "<root><array id=\"a\"><node id=\"n\"/></array></root>";
    folder.Write("one.XML", xml);
    folder.Write("two.Dat", xml);
    // The names differ in letter case from the listed types, and both files hold XML, so the
    // extension is matched without regard to case.
    for (const char* name : {"one.XML", "two.Dat"}) {
        DMDatabase db;
        EXPECT_EQ(db.Load(folder.Virtual(name).c_str()), 1) << name;
        EXPECT_EQ(db.GetArrayNumberOfNodes("a"), 1);
        // The path is kept as it was passed in, in its virtual form.
        EXPECT_EQ(db.GetPath(), folder.Virtual(name));
    }
    ReportCapture capture;
    DMDatabase db;
    EXPECT_EQ(db.Load("user://x.json"), 0);
    EXPECT_TRUE(capture.Has("Unknown database file type 'user://x.json'. Supported formats are: .csv .xml"));
    // The type .dat can be loaded, as shown above, but not saved. The two messages also differ:
    // this one has a line feed before the list of formats.
    EXPECT_EQ(db.Save("user://x.dat", 0), 0);
    EXPECT_TRUE(capture.Has("Unknown database file type 'user://x.dat'.\nSupported formats are: .csv .xml"));
    EXPECT_EQ(db.Load("a.x"), 0);  // too short to have a type: no message
    EXPECT_EQ(db.Load("user://missing.xml"), 0);
    EXPECT_TRUE(capture.Has("XML database file 'user://missing.xml' not found!"));
}

TEST(DatabaseFile, CSVFiles) {
    // The cells after the header are dealt out in order, without regard to line ends. For "a;b"
    // followed by the lines "1" and "2;3", the first node takes 1 and 2, and the second gets 3 and
    // nothing for b.
    struct Case {
        const char* what;
        std::string bytes;
        int nodes;
        // One list for each node, holding key and value by column. A null value stands for a pair
        // that exists but has no value, which differs from an empty cell.
        std::vector<std::vector<std::pair<std::string, const char*>>> expected;
    } cases[] = {
        {"three lines", "a;b\n1;2\n3;4\n", 2, {{{"a", "1"}, {"b", "2"}}, {{"a", "3"}, {"b", "4"}}}},
        {"short line borrows from the next",
         "a;b\n1\n2;3\n",
         2,
         {{{"a", "1"}, {"b", "2"}}, {{"a", "3"}, {"b", nullptr}}}},
        {"carriage returns dropped, last cell of one character kept",
         "a;b\r\n1;2\r\n3;4",
         2,
         {{{"a", "1"}, {"b", "2"}}, {{"a", "3"}, {"b", "4"}}}},
        {"no separator and no line feed", "word", 0, {}},
        {"no line feed: as many columns as separators", "a;b", 1, {{{"a", "b"}}}},
        {"no line feed, two separators", "a;b;c", 1, {{{"a", "c"}, {"b", nullptr}}}},
        {"empty cells", "a;b;c\n;;x\n", 1, {{{"a", ""}, {"b", ""}, {"c", "x"}}}},
    };
    TempDataFolder folder;
    for (const Case& c : cases) {
        folder.Write("t.csv", c.bytes);
        ReportCapture capture;
        DMDatabase db;
        ASSERT_EQ(db.Load(folder.Virtual("t.csv").c_str()), 1) << c.what;
        ASSERT_EQ(db.GetNumberOfArrays(), 1) << c.what;
        DMArray* a = db.GetArrayByIndex(0);
        // A CSV file names no array, so the array has no id and is reached by its index.
        EXPECT_EQ(a->id, nullptr);
        ASSERT_EQ(a->GetNumberOfNodes(), c.nodes) << c.what;
        for (int n = 0; n < c.nodes; ++n) {
            DMNode* node = a->GetNodeByIndex(n);
            ASSERT_EQ(node->GetNumberOfValues(), (int)c.expected[n].size()) << c.what;
            for (size_t i = 0; i < c.expected[n].size(); ++i) {
                EXPECT_EQ(node->pairs[(int)i].key, c.expected[n][i].first) << c.what;
                if (c.expected[n][i].second) {
                    EXPECT_STREQ(node->pairs[(int)i].value, c.expected[n][i].second) << c.what;
                } else {
                    EXPECT_EQ(node->pairs[(int)i].value, nullptr) << c.what;
                }
            }
        }
        // The capture is made anew for each case, so exactly one summary belongs to this load.
        ASSERT_EQ(capture.prints.size(), 1u);
        EXPECT_EQ(capture.prints[0], "1 CSV Arrays loaded with total " + std::to_string(c.nodes) + " nodes.");
    }
    ReportCapture capture;
    DMDatabase db;
    EXPECT_EQ(db.Load(folder.Virtual("absent.csv").c_str()), 0);
    EXPECT_TRUE(capture.Has("CSV Array File 'user://absent.csv' not found!"));
    EXPECT_EQ(db.GetNumberOfArrays(), 0);
    // Every column costs a pair in every node: an absurdly wide header is refused.
    folder.Write("wide.csv", std::string(70000, ';') + "\n1\n");
    // 70000 separators make 70001 columns, which is past the limit. The file is refused before any
    // array is made.
    EXPECT_EQ(db.Load(folder.Virtual("wide.csv").c_str()), 0);
    EXPECT_TRUE(capture.Has("CSV Array File 'user://wide.csv' has too many columns (70001, limit 65536)."));
    EXPECT_EQ(db.GetNumberOfArrays(), 0);
}

TEST(DatabaseFile, SavesToMemoryFilesToo) {
    // Not used by name: its constructor starts the file systems that the paths below go through.
    TempDataFolder folder;
    EngineDMDatabase db;
    db.SetValue("a", "n", "v", "in memory");
    // Saved scrambled, so the memory file takes the same form as one on disk.
    ASSERT_EQ(db.Save("mem://settings.xml", 1), 1);
    EngineDMDatabase back;
    ASSERT_EQ(back.Load("mem://settings.xml"), 1);
    EXPECT_STREQ(back.GetValue("a", "n", "v"), "in memory");
}

TEST(DatabaseFile, FailedSaveKeepsTheOldFile) {
    TempDataFolder folder;
    DMDatabase db;
    db.SetValue("a", "n", "v", "new");
    ReportCapture capture;
    // A folder where the file should be: the write cannot replace it.
    mkdir(folder.Native("taken.xml").c_str(), 0700);
    EXPECT_EQ(db.Save(folder.Virtual("taken.xml").c_str(), 0), 0);
    EXPECT_EQ(db.Save("nowhere/x.xml", 0), 0);
    EXPECT_TRUE(
        capture.Has("Unable to open file 'nowhere/x.xml' for writing. The filename needs to be absolute file "
                    "system target such as res://data/file.xml."));
}

// A save cut short at any byte (a file-size limit in a child process) leaves either the old file
// or the new one, never a mix.
TEST(DatabaseFile, InterruptedSaveLeavesOldOrNewFileWhole) {
    TempDataFolder folder;
    DMDatabase oldDb;
    oldDb.SetValue("a", "n", "v", "old");
    ASSERT_EQ(oldDb.Save(folder.Virtual("save.xml").c_str(), 0), 1);
    const std::string oldText = folder.Read("save.xml");

    DMDatabase newDb;
    DMArray* a = newDb.AddArray("a");
    // Two thousand nodes make the new text much longer than 30000 bytes, so the smaller limits
    // below stop the save midway.
    for (int i = 0; i < 2000; ++i) a->SetValue(("n" + std::to_string(i)).c_str(), "v", "new value");
    TextBuffer* built = newDb.BuildXML();
    const std::string newText = Text(built);
    delete built;

    // The limits run from nothing at all to one byte short of the plain text, where the save still
    // has to fail. The last one has 4096 bytes to spare and is enough for both forms.
    for (long limit : {0L, 1L, 100L, 4096L, 30000L, (long)newText.size() - 1, (long)newText.size() + 4096}) {
        for (int scrambled = 0; scrambled < 2; ++scrambled) {
            // The limit is set in a child process, because it holds for a whole process and a
            // lowered hard limit cannot normally be raised again.
            pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                signal(SIGXFSZ, SIG_IGN);  // writes past the limit fail instead of killing the process
                struct rlimit r = {(rlim_t)limit, (rlim_t)limit};
                setrlimit(RLIMIT_FSIZE, &r);
                // _exit leaves without running destructors. A normal end would run that of the
                // folder object and delete the files the parent is about to check. The exit code
                // carries the result of the save.
                _exit(newDb.Save(folder.Virtual("save.xml").c_str(), scrambled) ? 0 : 1);
            }
            int status = 0;
            waitpid(pid, &status, 0);
            // A child that died from a signal has no exit code to go by, so the test stops here.
            ASSERT_TRUE(WIFEXITED(status));
            bool saved = WEXITSTATUS(status) == 0;
            DMDatabase back;
            // Whatever the child managed to do, the file under the final name has to load.
            ASSERT_EQ(back.Load(folder.Virtual("save.xml").c_str()), 1) << limit;
            if (saved) {
                // The old file has one node and the new one 2000, so the count tells which of them
                // is there.
                EXPECT_EQ(back.GetArrayNumberOfNodes("a"), 2000) << limit;
            } else {
                EXPECT_EQ(folder.Read("save.xml"), oldText) << limit;
            }
            // The scrambled form is 22 bytes longer than the plain text, so the save succeeds
            // exactly when the limit holds the text and, if scrambled, those 22 bytes.
            EXPECT_EQ(saved, limit >= (long)newText.size() + 22 * scrambled) << limit;
            // Put the old file back for the next round.
            ASSERT_EQ(oldDb.Save(folder.Virtual("save.xml").c_str(), 0), 1);
        }
    }
    for (const std::string& name : folder.List()) EXPECT_EQ(name, "save.xml");  // no stray temporary files
}

// Keys outside the naming rule are reported; those the reader still takes are written, those
// it would refuse (and with them the whole file) are left out.
TEST(DatabaseFile, WriterReportsBadKeysAndNeverWritesAnUnreadableFile) {
    ReportCapture capture;
    DMDatabase game;
    // Three degrees of bad key: the underscore is reported but still readable, while a leading
    // digit and a space would make the reader refuse the file.
    game.SetValue("A", "n", "_under", "1");
    game.SetValue("A", "n", "9lives", "2");
    game.SetValue("A", "n", "two words", "3");
    std::string xml = Build(game);
    EXPECT_NE(xml.find(" _under=\"1\""), std::string::npos) << xml;
    EXPECT_EQ(xml.find("9lives"), std::string::npos);
    EXPECT_EQ(xml.find("two words"), std::string::npos);
    EXPECT_TRUE(capture.Has("DMDatabase: invalid value key '9lives'. Key names need to start with a-z or A-Z."));
    EXPECT_TRUE(capture.Has("DMDatabase: invalid value key '_under'. Key names need to start with a-z or A-Z."));
    DMDatabase back;
    // Loading the result shows that leaving out two pairs kept the rest of the node readable.
    ASSERT_EQ(LoadText(back, xml), 1);
    EXPECT_STREQ(back.GetValue("A", "n", "_under"), "1");

    EngineDMDatabase engine;
    engine.SetValue("A", "n", "a.b", "x");
    engine.SetValue("A", "n", "_x", "y");
    engine.SetValue("A", "n", "quote\"key", "z");
    std::string exml = Build(engine);
    // The engine takes a dot within a key, so there is no report for it.
    EXPECT_FALSE(capture.Has("'a.b'"));
    EXPECT_TRUE(
        capture.Has("DMDatabase: invalid value key '_x' in node 'n' of array 'A'. Key names need to start with "
                    "a-z or A-Z."));
    EngineDMDatabase eback;
    ASSERT_EQ(LoadText(eback, exml), 1);
    EXPECT_STREQ(eback.GetValue("A", "n", "_x"), "y");
    // The id, "a.b" and "_x" are left. The key with a quote in it was not written, since it would
    // have broken the tag.
    EXPECT_EQ(eback.GetNode("A", "n")->GetNumberOfValues(), 3);
}

TEST(DatabaseFile, EngineRetriesAFailedLoadWhenAskedTo) {
    // Static because a lambda can turn into a plain function pointer only if it captures nothing,
    // and it may still use statics.
    static int calls;
    static std::string question;
    // Statics keep their values when the test runs again in the same process, so the count starts
    // over here.
    calls = 0;
    EngineDataManager::SetExtensionCall([](const char* name, const char* parameter) -> const char* {
        ++calls;
        question = std::string(name) + "|" + parameter;
        // The first two answers ask for another try and the third gives up. That makes three
        // failed attempts with one question each.
        return calls < 3 ? "TRY_AGAIN" : "CANCEL";
    });
    ReportCapture capture;
    EngineDMDatabase db;
    EXPECT_EQ(db.Load("user://does-not-exist.xml"), 0);
    // Taken off again, or later failed loads in this process would still call the lambda.
    EngineDataManager::SetExtensionCall(nullptr);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(question, "ShowPopup|CANCEL_TRY_CONTINUE,Failed to load XML file 'user://does-not-exist.xml'.");
}

TEST(DatabaseFile, EngineAsksTheServiceTableWhenNoCallIsSet) {
    static int calls;
    calls = 0;
    // The braces set all other entries to null; only the one call this load needs is filled in.
    vq_api_t table{};
    table.CallExtension = [](const char* name, const char* parameter) -> const char* {
        ++calls;
        // Any further attempt would ask again, so the single call counted below shows that this
        // answer ends the load.
        return "CONTINUE";
    };
    vq_api_t* saved = vq;
    vq = &table;
    ReportCapture capture;
    EngineDMDatabase db;
    EXPECT_EQ(db.Load("user://still-missing.xml"), 0);
    // The table is a local variable, so the global pointer has to be put back before the test
    // returns.
    vq = saved;
    EXPECT_EQ(calls, 1);
}

// What the writer writes reads back whole: writing the reloaded database gives the same text.
template <class Database>
void ExpectReadsBackWhole(const Database& db, const char* what) {
    // Comparing texts covers arrays, nodes, pairs and their order at once. It cannot show what the
    // writer left out the first time, so callers check such values themselves.
    std::string first = Build(db);
    Database back;
    // A failed ASSERT returns only from this helper, and the calling test goes on.
    ASSERT_EQ(LoadText(back, first), 1) << what << "\n" << first;
    EXPECT_EQ(Build(back), first) << what;
}

TEST(DatabaseFile, ArrayPairsFollowTheNodesRuleForKeysTheReaderRefuses) {
    ReportCapture capture;
    DMDatabase game;
    DMArray* array = game.AddArray("A");
    // One refused key stands before the good pair and one after it, so skipping is checked on both
    // sides.
    array->SetArrayValue("a-b", "refused by the game's reader");
    array->SetArrayValue("kept", "1");
    array->SetArrayValue("c-d", "refused too");
    array->AddNode("n")->SetValue("x", "2");
    std::string xml = Build(game);
    EXPECT_EQ(xml.find("a-b"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("c-d"), std::string::npos) << xml;
    // The kept pair follows the id directly, with no gap or line break where "a-b" was left out.
    EXPECT_NE(xml.find("\t<array id=\"A\" kept=\"1\">\n"), std::string::npos) << xml;
    ExpectReadsBackWhole(game, "game arrays");
    DMDatabase back;
    ASSERT_EQ(LoadText(back, xml), 1);
    EXPECT_STREQ(back.GetValue("A", "n", "x"), "2");
}

TEST(DatabaseFile, EmptyNodesAfterOthersSurviveReload) {
    DMDatabase game;
    DMArray* array = game.AddArray("A");
    array->AddNode("first")->SetValue("x", "1");
    // Added to the list directly and not through AddNode, so the parent has to be set by hand.
    array->nodes.Add(new DMNode());  // no id and no pairs
    array->nodes.Last()->parent = array;
    array->nodes.Add(new DMNode());
    array->nodes.Last()->parent = array;
    std::string xml = Build(game);
    DMDatabase back;
    ASSERT_EQ(LoadText(back, xml), 1) << xml;
    ASSERT_EQ(back.GetNumberOfArrays(), 1);
    // A node without id and pairs still has to be written in a form that the reader counts: one
    // named node and two empty ones make three.
    EXPECT_EQ(back.GetArrayByIndex(0)->GetNumberOfNodes(), 3) << xml;
    ExpectReadsBackWhole(game, "empty nodes");

    EngineDMDatabase engine;
    EngineDMArray* earray = engine.AddArray("A");
    earray->AddNode("first")->SetValue("x", "1");
    earray->nodes.Add(new EngineDMNode());
    earray->nodes.Last()->parent = earray;
    EngineDMDatabase eback;
    ASSERT_EQ(LoadText(eback, Build(engine)), 1);
    EXPECT_EQ(eback.GetArrayByIndex(0)->GetNumberOfNodes(), 2);
}

// Found by the game reader fuzzer: a node text made of CDATA openers loads, and once written it
// must load again (the fuzzer's corpus holds the same bytes).
// Texts with nothing to escape take a shorter way than the others: both give the same rules.
TEST(DatabaseFile, EscapedValuesFollowTheFlavourAndTheByteLimit) {
    // The largest size_t value serves as no limit.
    const size_t kAll = (size_t)-1;
    struct Case {
        const char* text;
        int flavour;
        // Counts bytes of the written form. For "a&b" with limit 5, "a" takes one byte and "&amp;"
        // would need five more, six in all, so the text ends after "a".
        size_t limit;
        const char* expected;
    } cases[] = {
        {"plain", VQ_XML_ESCAPE_GAME, kAll, "plain"},
        {"plain", VQ_XML_ESCAPE_GAME, 3, "pla"},
        {"plain", VQ_XML_ESCAPE_ENGINE, 0, ""},
        {"", VQ_XML_ESCAPE_GAME, kAll, ""},
        {"a&b\"c", VQ_XML_ESCAPE_GAME, kAll, "a&amp;b&quot;c"},
        {"a&b", VQ_XML_ESCAPE_GAME, 5, "a"},  // an escape is never split
        {"a\\b", VQ_XML_ESCAPE_GAME, kAll, "a\\\\b"},
        {"a\\b", VQ_XML_ESCAPE_ENGINE, kAll, "a\\b"},
        {"<x>", VQ_XML_ESCAPE_GAME, kAll, "<x>"},
        {"<x>", VQ_XML_ESCAPE_ENGINE, kAll, "&lt;x&gt;"},
        {"a![CDATA[b", VQ_XML_ESCAPE_GAME, kAll, "a[CDATA[b"},
        {"a![CDATA[b", VQ_XML_ESCAPE_ENGINE, kAll, "a![CDATA[b"},
        {"wow!", VQ_XML_ESCAPE_GAME, kAll, "wow!"},
    };
    for (const Case& c : cases) {
        TextBuffer out;
        // Returns true even when the limit cut the text, so the result alone does not reveal a
        // cut.
        EXPECT_TRUE(XML_AppendEscapedValue(&out, c.text, c.flavour, c.limit));
        EXPECT_EQ(Text(&out), c.expected) << c.text << " limit " << c.limit;
    }
}

TEST(DatabaseFile, CDATAOpenersInNodeTextStayReadableWhenWritten) {
    const char* hex =
        "3c3f3f3e3c726f6f743e3c61727261793e3c6e6f64653e215b43444154415b3c215b4344415441215b43444154415b5d5d3ec03c617272"
        "61792f3e3c2f726f6f743e";
    std::string bytes;
    // Two digits make one byte. The condition looks at both, so a single digit left at the end
    // would be ignored and not read past the zero.
    for (size_t i = 0; hex[i] && hex[i + 1]; i += 2)
        bytes.push_back((char)strtol(std::string(hex + i, 2).c_str(), nullptr, 16));
    // Checks the conversion first, so that a mistyped digit string is not taken for a fault of the
    // reader.
    ASSERT_EQ(bytes.size(), 66u);
    DMDatabase db;
    ASSERT_EQ(LoadText(db, bytes), 1);
    std::string xml = Build(db);
    EXPECT_EQ(xml.find("![CDATA["), std::string::npos) << xml;
    DMDatabase again;
    EXPECT_EQ(LoadText(again, xml), 1) << xml;
    // Removing one "!" can join the parts around it into a new opener: "<![CDATA![CDATA[" becomes
    // "<![CDATA[CDATA[", which holds one again. A single pass over the text would leave that one
    // behind.
    for (const char* value : {"<![CDATA![CDATA[", "x![CDATA!![CDATA[[", "!![CDATA[", "![CDATA![CDATA![CDATA[["}) {
        DMDatabase one;
        one.SetValue("A", "n", "v", value);
        std::string text = Build(one);
        EXPECT_EQ(text.find("![CDATA["), std::string::npos) << value << ": " << text;
        DMDatabase back;
        EXPECT_EQ(LoadText(back, text), 1) << value << ": " << text;
    }
}

TEST(DatabaseFile, TooManyPairsAreReportedOncePerDocument) {
    std::string tag = "<node";
    for (int i = 0; i < 1100; ++i) tag += " k" + std::to_string(i) + "=\"v\"";
    // The same oversized tag stands twice in the document, so a report for each node would be
    // counted as two.
    std::string doc = std::string(kDecl) + "<root><array id=\"A\">" + tag + "/>" + tag + "/></array></root>";
    ReportCapture capture;
    DMDatabase db;
    // The result is not looked at, because this test is about the number of reports only.
    LoadText(db, doc);
    int reports = 0;
    // The comparison adds 1 for a matching report and 0 for another.
    for (const std::string& r : capture.reports) reports += r.find("Too many blocks (1024 limit)") != std::string::npos;
    EXPECT_EQ(reports, 1) << capture.Reports().substr(0, 400);
    // A new document is told again.
    DMDatabase other;
    LoadText(other, doc);
    reports = 0;
    for (const std::string& r : capture.reports) reports += r.find("Too many blocks (1024 limit)") != std::string::npos;
    // The capture still holds the first document's report, so two in total means one for each
    // document.
    EXPECT_EQ(reports, 2);
}

}  // namespace
