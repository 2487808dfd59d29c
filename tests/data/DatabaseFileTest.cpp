#include <gtest/gtest.h>

#include <signal.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "DataTestUtil.h"
#include "data/DataManager.h"
#include "data/EngineDataManager.h"
#include "data/SaveScrambler.h"

namespace {

const char kDecl[] = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n";

std::string Text(const TextBuffer* t) { return t ? std::string(t->data ? t->data : "", (size_t)t->length) : "<null>"; }

template <class Database>
std::string Build(const Database& db) {
  TextBuffer* t = db.BuildXML();
  std::string s = Text(t);
  delete t;
  return s;
}

template <class Database>
int LoadText(Database& db, const std::string& text) {
  return db.LoadFromMemory(text.data(), text.size());
}

TEST(DatabaseFile, OneNodeDatabaseIsWrittenExactly) {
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
  for (const char* k : {"b", "c", "d", "e"}) five->SetValue(k, "v");
  DMNode* six = db.GetArray("A")->AddNode("six");
  for (const char* k : {"b", "c", "d", "e", "f"}) six->SetValue(k, "v");
  std::string xml = Build(db);
  EXPECT_NE(xml.find("\t\t<node id=\"five\" b=\"v\" c=\"v\" d=\"v\" e=\"v\" />\n"), std::string::npos) << xml;
  EXPECT_NE(xml.find("\t\t<node id=\"six\"\n\t\t b=\"v\"\n\t\t c=\"v\"\n\t\t d=\"v\"\n\t\t e=\"v\"\n\t\t f=\"v\"\n"
                     "\t\t/>\n\n\t</array>\n"),
            std::string::npos)
      << xml;
  db.oneLineLimit = 6;
  EXPECT_NE(Build(db).find("<node id=\"six\" b=\"v\" c=\"v\" d=\"v\" e=\"v\" f=\"v\" />"), std::string::npos);
}

TEST(DatabaseFile, ElementTextIsWrittenBetweenTheTagsAndReadBackAsDATA) {
  DMDatabase db;
  db.SetValue("A", "n", "DATA", "hello");
  std::string xml = Build(db);
  EXPECT_NE(xml.find("\t\t<node id=\"n\" >hello</node>\n"), std::string::npos) << xml;
  DMDatabase back;
  ASSERT_EQ(LoadText(back, xml), 1);
  EXPECT_STREQ(back.GetValue("A", "n", "DATA"), "hello");

  EngineDMDatabase engine;
  EngineDMNode* node = engine.AddArray("A")->AddNode("n");
  node->SetValue("CDATA", "a<b");
  std::string exml = Build(engine);
  EXPECT_NE(exml.find("<node id=\"n\" ><![CDATA[a<b]]></node>\n"), std::string::npos) << exml;
  EngineDMDatabase eback;
  ASSERT_EQ(LoadText(eback, exml), 1);
  EXPECT_STREQ(eback.GetValue("A", "n", "CDATA"), "a<b");
}

TEST(DatabaseFile, StructureErrorsAreReportedAndLeaveTheDatabaseEmpty) {
  struct Case {
    std::string body;
    std::string message;
  } cases[] = {
      {"<data/>", "DataManager: XML database needs to be contained within 'root' block (not expecting 'data'). "
                  "'FromMem' is invalid."},
      {"<root><array id=\"a\"></array>",
       "DataManager: XML database needs to end with root block closing. 'FromMem' is invalid."},
      {"<root></root><extra/>", "DataManager: No blocks can exist after </root>. 'FromMem' is invalid."},
      {"<root><node/></root>",
       "DataManager: root/array/node structure violated. 'node' is not 'array'. 'FromMem' is invalid."},
      {"<root><array><array>", "DataManager: File 'FromMem' has enclosing arrays which is not supported. Not loaded."},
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
  EXPECT_EQ(a->GetNumberOfNodes(), 3);
  DMNode* gun = a->GetNodeByIndex(0);
  EXPECT_STREQ(gun->id, "rifle");  // the last id pair names the node
  EXPECT_EQ(gun->GetNumberOfValues(), 3);
  EXPECT_STREQ(a->GetValue("text", "DATA"), "some words");
  ASSERT_EQ(capture.prints.size(), 1u);
  EXPECT_EQ(capture.prints[0].rfind("1 Arrays loaded with total 3 nodes from '?' in ", 0), 0u) << capture.prints[0];
}

TEST(DatabaseFile, AnyValueSurvivesSaveAndReload) {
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
    for (int scrambled = 0; scrambled < 2; ++scrambled) {
      ReportCapture capture;
      DMDatabase game;
      game.SetValue("arr", "name", "value", v);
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

TEST(DatabaseFile, ScrambledSaveIsNotPlainTextAndLoads) {
  TempDataFolder folder;
  DMDatabase db;
  db.SetValue("profile", "player", "name", "secret name");
  ASSERT_EQ(db.Save(folder.Virtual("p.xml").c_str(), 1), 1);
  std::string bytes = folder.Read("p.xml");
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
  EXPECT_TRUE(capture.Has("XML database file 'user://p.xml' not found!"));
}

TEST(DatabaseFile, FileTypeIsChosenByExtension) {
  TempDataFolder folder;
  std::string xml = std::string(kDecl) + "<root><array id=\"a\"><node id=\"n\"/></array></root>";
  folder.Write("one.XML", xml);
  folder.Write("two.Dat", xml);
  for (const char* name : {"one.XML", "two.Dat"}) {
    DMDatabase db;
    EXPECT_EQ(db.Load(folder.Virtual(name).c_str()), 1) << name;
    EXPECT_EQ(db.GetArrayNumberOfNodes("a"), 1);
    EXPECT_EQ(db.GetPath(), folder.Virtual(name));
  }
  ReportCapture capture;
  DMDatabase db;
  EXPECT_EQ(db.Load("user://x.json"), 0);
  EXPECT_TRUE(capture.Has("Unknown database file type 'user://x.json'. Supported formats are: .csv .xml"));
  EXPECT_EQ(db.Save("user://x.dat", 0), 0);
  EXPECT_TRUE(capture.Has("Unknown database file type 'user://x.dat'.\nSupported formats are: .csv .xml"));
  EXPECT_EQ(db.Load("a.x"), 0);  // too short to have a type: no message
  EXPECT_EQ(db.Load("user://missing.xml"), 0);
  EXPECT_TRUE(capture.Has("XML database file 'user://missing.xml' not found!"));
}

TEST(DatabaseFile, CSVFiles) {
  struct Case {
    const char* what;
    std::string bytes;
    int nodes;
    std::vector<std::vector<std::pair<std::string, const char*>>> expected;
  } cases[] = {
      {"three lines", "a;b\n1;2\n3;4\n", 2, {{{"a", "1"}, {"b", "2"}}, {{"a", "3"}, {"b", "4"}}}},
      {"short line borrows from the next", "a;b\n1\n2;3\n", 2, {{{"a", "1"}, {"b", "2"}}, {{"a", "3"}, {"b", nullptr}}}},
      {"carriage returns dropped, last cell of one character kept", "a;b\r\n1;2\r\n3;4", 2,
       {{{"a", "1"}, {"b", "2"}}, {{"a", "3"}, {"b", "4"}}}},
      {"no separator and no line feed", "word", 0, {}},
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
    ASSERT_EQ(capture.prints.size(), 1u);
    EXPECT_EQ(capture.prints[0], "1 CSV Arrays loaded with total " + std::to_string(c.nodes) + " nodes.");
  }
  ReportCapture capture;
  DMDatabase db;
  EXPECT_EQ(db.Load(folder.Virtual("absent.csv").c_str()), 0);
  EXPECT_TRUE(capture.Has("CSV Array File 'user://absent.csv' not found!"));
  EXPECT_EQ(db.GetNumberOfArrays(), 0);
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
  EXPECT_TRUE(capture.Has("Unable to open file 'nowhere/x.xml' for writing. The filename needs to be absolute file "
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
  for (int i = 0; i < 2000; ++i) a->SetValue(("n" + std::to_string(i)).c_str(), "v", "new value");
  TextBuffer* built = newDb.BuildXML();
  const std::string newText = Text(built);
  delete built;

  for (long limit : {0L, 1L, 100L, 4096L, 30000L, (long)newText.size() - 1, (long)newText.size() + 4096}) {
    for (int scrambled = 0; scrambled < 2; ++scrambled) {
      pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);  // writes past the limit fail instead of killing the process
        struct rlimit r = {(rlim_t)limit, (rlim_t)limit};
        setrlimit(RLIMIT_FSIZE, &r);
        _exit(newDb.Save(folder.Virtual("save.xml").c_str(), scrambled) ? 0 : 1);
      }
      int status = 0;
      waitpid(pid, &status, 0);
      ASSERT_TRUE(WIFEXITED(status));
      bool saved = WEXITSTATUS(status) == 0;
      DMDatabase back;
      ASSERT_EQ(back.Load(folder.Virtual("save.xml").c_str()), 1) << limit;
      if (saved) {
        EXPECT_EQ(back.GetArrayNumberOfNodes("a"), 2000) << limit;
      } else {
        EXPECT_EQ(folder.Read("save.xml"), oldText) << limit;
      }
      EXPECT_EQ(saved, limit >= (long)newText.size() + 22 * scrambled) << limit;
      // Put the old file back for the next round.
      ASSERT_EQ(oldDb.Save(folder.Virtual("save.xml").c_str(), 0), 1);
    }
  }
  for (const std::string& name : folder.List()) EXPECT_EQ(name, "save.xml");  // no stray temporary files
}

TEST(DatabaseFile, WriterReportsBadKeysButWritesThem) {
  ReportCapture capture;
  DMDatabase game;
  game.SetValue("A", "n", "9lives", "x");
  EXPECT_NE(Build(game).find(" 9lives=\"x\""), std::string::npos);
  EXPECT_TRUE(capture.Has("DMDatabase: invalid value key '9lives'. Key names need to start with a-z or A-Z."));
  EngineDMDatabase engine;
  engine.SetValue("A", "n", "a.b", "x");
  engine.SetValue("A", "n", "_x", "y");
  Build(engine);
  EXPECT_FALSE(capture.Has("'a.b'"));
  EXPECT_TRUE(capture.Has("DMDatabase: invalid value key '_x' in node 'n' of array 'A'. Key names need to start with "
                          "a-z or A-Z."));
}

TEST(DatabaseFile, EngineRetriesAFailedLoadWhenAskedTo) {
  static int calls;
  static std::string question;
  calls = 0;
  EngineDataManager::SetExtensionCall([](const char* name, const char* parameter) -> const char* {
    ++calls;
    question = std::string(name) + "|" + parameter;
    return calls < 3 ? "TRY_AGAIN" : "CANCEL";
  });
  ReportCapture capture;
  EngineDMDatabase db;
  EXPECT_EQ(db.Load("user://does-not-exist.xml"), 0);
  EngineDataManager::SetExtensionCall(nullptr);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(question, "ShowPopup|CANCEL_TRY_CONTINUE,Failed to load XML file 'user://does-not-exist.xml'.");
}

}  // namespace
