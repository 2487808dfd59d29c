/*
 * Mods are laid out as real folders under a fresh user directory and then taken through the
 * manager's stages. A test first writes the mod folders and the active list, then Init reads that
 * list, RefreshModList finds the mods, ApplyMods mounts the enabled ones as search paths and
 * RunModScripts runs their Lua. Results are checked through the search paths, the saved file and
 * the log lines gathered since the last LogMark. The manager, search paths and script limits are
 * global state, so the fixture resets them around each test. A table of fake functions plays a
 * content service with a single item.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../script/LuaTestSupport.h"
#include "FrameworkTestSupport.h"
#include "core/CoreServices.h"
#include "core/ProgramDescription.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/SearchPaths.h"
#include "framework/ModDescription.h"
#include "framework/ModManager.h"
#include "script/LuaManager.h"

namespace {

namespace fs = std::filesystem;
using luatest::LogContains;
using luatest::LogCount;
using luatest::LogMark;

// Fixtures stay in the source tree; tests work on copies, so they can add files and links without
// altering the originals.
const std::string kFixtures = std::string(VQ_SOURCE_DIR) + "/tests/fixtures/mods";

// Copies each string before the list is freed, so the returned vector owns its text.
std::vector<std::string> SearchPaths() {
    std::vector<std::string> paths;
    vq_string_list_t* list = VQ_FileSystem_GetSearchPaths();
    for (int i = 0; i < list->count; ++i) paths.emplace_back(list->items[i]);
    VQ_FreeStringList(list);
    return paths;
}

// A fake content service with one item, whose folder lies beside the mods folder.
std::string g_item_folder;
std::vector<std::string> g_unsubscribed;
bool FakeAvailable() { return true; }
int FakeCount() { return 1; }
// Index 0 is the sole valid one, in step with FakeCount. The folder is read from g_item_folder at
// call time, so a test has to set that before the manager asks for the item.
bool FakeItem(int index, std::string* id, std::string* folder, void** item) {
    if (index != 0) return false;
    *id = "4711";
    *folder = g_item_folder;
    *item = nullptr;
    return true;
}
void FakeUnsubscribe(const char* id) { g_unsubscribed.push_back(id); }
void FakeRequest() {}
bool FakeComplete() { return true; }
bool FakePublish(const ModPublishItem*) { return true; }
// Filled by position: the functions must stay in the order of ModService's fields.
const ModService kFakeService = {FakeAvailable, FakeCount,    FakeItem,   FakeUnsubscribe,
                                 FakeRequest,   FakeComplete, FakePublish};

class ModManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        user_ = fwtest::StartFresh();
        // The mods' required program id is compared with this value, and the expected messages
        // spell it out, so a change here breaks them.
        strcpy(VQI_GetCurrentProgram()->id, "kvorn");
        VQFileSystem::ClearSearchPaths();
        ModManager::ResetForTests();
        // The script limits every state gets, small enough for a looping mod to end quickly.
        LuaManager::SetStateLimits(64u << 20, 2000000);
        // Kept after SetStateLimits, so the limits are in force before the Lua side starts.
        LuaManager::Init();
        mods_ = user_ + "/documents/Kvorn Mods";
        fs::create_directories(mods_);
        g_item_folder.clear();
        g_unsubscribed.clear();
    }
    void TearDown() override {
        ModManager::ResetForTests();
        // Withdraws the fake service, so the item 4711 does not turn up in the next test's list.
        ModManager::SetService(nullptr);
        VQFileSystem::ClearSearchPaths();
        LuaManager::ResetForTests();
        fwtest::Finish();
    }
    // The copy is recursive because a mod may sit deeper in its fixture, as the one at a/b/deep
    // does.
    void CopyMod(const char* name) {
        fs::copy(kFixtures + "/" + name, mods_ + "/" + name,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    // The order of the entries is kept in the file, and tests rely on it for mount and script
    // order. The enabled value is text rather than a bool so that odd spellings can be tried.
    // Nothing is escaped, so ids must not contain quotes or ampersands.
    void WriteActive(const std::vector<std::pair<std::string, std::string>>& entries) {
        std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n  <array id=\"MODS\">\n";
        for (const auto& e : entries) text += "    <node id=\"" + e.first + "\" enabled=\"" + e.second + "\" />\n";
        text += "  </array>\n</root>\n";
        fwtest::WriteHostFile(mods_ + "/active-mods.xml", text);
    }
    // Returns null when the id is not listed. The pointer comes from the manager's own list, so
    // look it up again after a refresh or an unsubscribe.
    const ModDescription* Find(const char* id) {
        for (int i = 0; i < ModManager::GetModCount(); ++i)
            if (ModManager::GetMod(i)->id == id) return ModManager::GetMod(i);
        return nullptr;
    }

    std::string user_, mods_;
};

// On load, "1", "true" and "TRUE" count as enabled, while "yes", "0" and even "True" do not.
TEST_F(ModManagerTest, OnlyTrueEnabledValuesSurviveInit) {
    WriteActive({{"docs://Kvorn Mods/yes", "yes"},
                 {"docs://Kvorn Mods/True", "True"},
                 {"docs://Kvorn Mods/zero", "0"},
                 {"docs://Kvorn Mods/one", "1"},
                 {"docs://Kvorn Mods/true", "true"},
                 {"docs://Kvorn Mods/TRUE", "TRUE"}});
    ModManager::Init();
    ASSERT_TRUE(ModManager::IsInitialised());
    for (const char* kept : {"one", "true", "TRUE"})
        EXPECT_TRUE(ModManager::IsModEnabled((std::string("docs://Kvorn Mods/") + kept).c_str())) << kept;
    for (const char* dropped : {"yes", "True", "zero"})
        EXPECT_FALSE(ModManager::IsModEnabled((std::string("docs://Kvorn Mods/") + dropped).c_str())) << dropped;
    ModManager::SetModEnabled("docs://Kvorn Mods/new", true);
    // Switching a mod off this way differs from an entry that was off at load: "one" is saved with
    // enabled="false", whereas "yes" and "zero" vanish from the file.
    ModManager::SetModEnabled("docs://Kvorn Mods/one", false);
    ASSERT_TRUE(ModManager::SaveActiveMods());
    std::string file = fwtest::ReadHostFile(mods_ + "/active-mods.xml");
    EXPECT_EQ(file.find("Kvorn Mods/yes"), std::string::npos);
    EXPECT_EQ(file.find("Kvorn Mods/zero"), std::string::npos);
    EXPECT_NE(file.find("\"docs://Kvorn Mods/new\" enabled=\"true\""), std::string::npos) << file;
    EXPECT_NE(file.find("\"docs://Kvorn Mods/one\" enabled=\"false\""), std::string::npos) << file;
}

TEST(ModVersionText, ThreePartsOfDigits) {
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {{"1.0.0", true},    {"10.2.33", true}, {"1..0", true}, {"1.0", false},
                 {"1.0.0.0", false}, {"1.a.0", false},  {"", false},    {nullptr, false}};
    // Null is swapped for a word because streaming a null char pointer is undefined behaviour.
    for (const Case& c : cases) EXPECT_EQ(IsModVersionText(c.text), c.valid) << (c.text ? c.text : "null");
}

// A stage must be a relative path that stays within the mod and ends in .xml or .nut with a name
// before it. For "a/../../x.xml" the path goes one level down and two up, so it ends above the mod
// folder although it starts inside.
TEST(ModLaunchStage, OnlyPlainRelativeStagesInsideTheMod) {
    struct Case {
        const char* stage;
        bool allowed;
    } cases[] = {{"launch-stage.xml", true},
                 {"stages/a.xml", true},
                 {"script.nut", true},
                 {"../x.xml", false},
                 {"a/../../x.xml", false},
                 {"/etc/x.xml", false},
                 {"res://x.xml", false},
                 {"x.txt", false},
                 {".xml", false},
                 {"", false},
                 {"c:\\x.xml", false},
                 {"..", false}};
    for (const Case& c : cases) EXPECT_EQ(IsModLaunchStageAllowed(c.stage), c.allowed) << c.stage;
}

TEST_F(ModManagerTest, ValidationLinesInOrder) {
    CopyMod("good");
    ModDescription mod;
    ASSERT_TRUE(mod.ReadModInfo("docs://Kvorn Mods/good/"));
    EXPECT_EQ(mod.source_path, "docs://Kvorn Mods/good/");
    EXPECT_EQ(mod.launch_stage, "launch-stage.xml");
    EXPECT_TRUE(mod.IsValid()) << mod.Validate().Get();
    // From here the loaded description is edited field by field, so each expected text follows
    // from the changes made so far.
    mod.title = "Go";
    mod.description = "12345678";
    EXPECT_TRUE(mod.IsValid()) << "two characters of title and eight of description pass";
    mod.required_mod_api_version = "2";
    EXPECT_EQ(mod.Validate(), "-Required_mod_api_version should be set to '1'.\n");
    EXPECT_EQ(mod.ValidateForThisProgram(), "-Required_mod_api_version should be set to '1'.\n");
    mod.required_mod_api_version = "1";
    mod.required_program_id = "other";
    mod.source_path = "a/";
    // Validate gathers one line per failed check, in a fixed order, instead of stopping at the
    // first. The new source path "a/" causes three of these four lines: both missing files and the
    // invalid path.
    EXPECT_EQ(mod.Validate(),
              "-Required_program_id value should be set to 'kvorn'.\n-Missing /mod-info.xml file.\n"
              "-Missing /preview.jpg file.\n-Source path is not valid.\n");
    // ValidateForThisProgram looks at the API version and program id and ignores files and paths,
    // so the same description yields one line here against four above.
    EXPECT_EQ(mod.ValidateForThisProgram(), "-Required_program_id value should be set to 'kvorn'.\n");
}

TEST_F(ModManagerTest, ListsLocalModsAndSkipsFoldersLinkedFromOutside) {
    for (const char* name : {"good", "a", "bad-stage"}) CopyMod(name);
    // A folder linked in from outside the mods folder would mount host files.
    fs::create_directories(user_ + "/outside-mod");
    // The outside folder gets a proper mod-info.xml, so its absence from the list is due to the
    // link and not to a missing description.
    fs::copy_file(kFixtures + "/good/mod-info.xml", user_ + "/outside-mod/mod-info.xml");
    ASSERT_EQ(symlink((user_ + "/outside-mod").c_str(), (mods_ + "/hostlink").c_str()), 0);
    LogMark();
    ModManager::Init();
    ModManager::RefreshModList();
    // The three are good, bad-stage and the one nested at a/b/deep; the folder a itself is not a
    // mod, and hostlink is left out.
    ASSERT_EQ(ModManager::GetModCount(), 3);
    const ModDescription* deep = Find("docs://Kvorn Mods/a/b/deep");
    ASSERT_NE(deep, nullptr);
    // Local mods get the "[LOCAL] " prefix added to their title when listed.
    EXPECT_EQ(deep->title, "[LOCAL] Deep");
    EXPECT_TRUE(deep->is_local);
    EXPECT_EQ(deep->path, "docs://Kvorn Mods/a/b/deep");
    EXPECT_EQ(Find("docs://Kvorn Mods/hostlink"), nullptr);
    EXPECT_TRUE(LogContains("Mod folder 'docs://Kvorn Mods/hostlink' skipped."));
    const ModDescription* bad = Find("docs://Kvorn Mods/bad-stage");
    ASSERT_NE(bad, nullptr);
    // A refused launch stage is emptied, but the mod stays in the list.
    EXPECT_TRUE(bad->launch_stage.IsEmpty());
    EXPECT_TRUE(LogContains("Mod 'bad-stage': launch stage '../x.xml' refused."));
    EXPECT_EQ(Find("docs://Kvorn Mods/good")->launch_stage, "launch-stage.xml");
}

TEST_F(ModManagerTest, ApplyPutsTheLaterModFirstKeepsTheEditorFolderAndSkipsOtherPrograms) {
    for (const char* name : {"good", "linked", "wrong-program"}) CopyMod(name);
    fs::create_directories(user_ + "/documents/service-item");
    fs::copy_file(kFixtures + "/good/mod-info.xml", user_ + "/documents/service-item/mod-info.xml");
    // Set before the service is registered, so the item already has a folder when the manager
    // looks.
    g_item_folder = "docs://service-item";
    ModManager::SetService(&kFakeService);
    // A file linked from outside into a mod is never served through the mod's search path.
    fwtest::WriteHostFile(user_ + "/host-secret.txt", "host");
    ASSERT_EQ(symlink((user_ + "/host-secret.txt").c_str(), (mods_ + "/linked/secret.txt").c_str()), 0);
    fs::create_directories(user_ + "/documents/Kvorn Editor");
    // These two paths are added by the test and not by the manager, so they have to be there still
    // after UnmountAll.
    VQ_FileSystem_AddSearchPath("res://", 0);
    VQ_FileSystem_AddSearchPath("docs://Kvorn Editor/", 1);
    WriteActive({{"4711", "true"},
                 {"docs://Kvorn Mods/good", "true"},
                 {"docs://Kvorn Mods/linked", "true"},
                 {"docs://Kvorn Mods/wrong-program", "true"}});
    ModManager::Init();
    ModManager::RefreshModList();
    ASSERT_GE(ModManager::GetModCount(), 4);
    EXPECT_EQ(ModManager::GetMod(0)->id, "4711") << "the service's items come first";
    LogMark();
    ModManager::ApplyMods();
    EXPECT_EQ(SearchPaths(), (std::vector<std::string>{"docs://Kvorn Editor/", "docs://Kvorn Mods/linked/",
                                                       "docs://Kvorn Mods/good/", "docs://service-item/", "res://"}));
    EXPECT_TRUE(LogContains("Mod 'wrong-program' skipped: -Required_program_id value should be set to 'kvorn'."));
    EXPECT_EQ(VQ_FileSystem_FileExists("secret.txt"), 0);
    // An ordinary file is found through the mounted paths, so the miss on secret.txt comes from
    // the link and not from a lookup that fails altogether.
    EXPECT_EQ(VQ_FileSystem_FileExists("launch-stage.xml"), 1);
    // Listed all the same.
    EXPECT_NE(Find("docs://Kvorn Mods/wrong-program"), nullptr);
    // Takes away the mods' paths and nothing else.
    ModManager::UnmountAll();
    EXPECT_EQ(SearchPaths(), (std::vector<std::string>{"docs://Kvorn Editor/", "res://"}));
}

// A mod whose mod-info.xml does not load (empty, malformed, binary, an entity bomb) is reported once, naming it
// and why: no reader warnings besides, nothing again when the list is applied again.
TEST_F(ModManagerTest, EachSkippedModIsReportedOnceWithItsReason) {
    CopyMod("good");
    // The binary case is 2u << 20, or 2,097,152, bytes of 0xff. In the entity case a is 8
    // characters, b is four of those, 32, and the title holds b twice, so it would expand to 64.
    const std::vector<std::pair<std::string, std::string>> bad = {
        {"empty-info", ""},
        {"malformed-info", "<?xml version=\"1.0\"?>\n<root>\n<array id=\"INFO\">\n<node id=\"title\" value=\"x"},
        {"binary-info", std::string(2u << 20, '\xff')},
        {"entity-bomb",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE b [<!ENTITY a \"aaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>\n"
         "<root><array id=\"INFO\"><node id=\"title\" value=\"&b;&b;\"/></array></root>\n"},
    };
    std::vector<std::pair<std::string, std::string>> active = {{"docs://Kvorn Mods/good", "true"}};
    for (const auto& mod : bad) {
        fs::create_directories(mods_ + "/" + mod.first);
        fwtest::WriteHostFile(mods_ + "/" + mod.first + "/mod-info.xml", mod.second);
        active.push_back({"docs://Kvorn Mods/" + mod.first, "true"});
    }
    WriteActive(active);
    LogMark();
    ModManager::Init();
    // Two full rounds, because a repeated report would show up as a second mention in the counts
    // below.
    for (int round = 0; round < 2; ++round) {
        ModManager::RefreshModList();
        ModManager::ApplyMods();
    }
    const std::vector<std::string> lines = luatest::LogSince();
    for (const auto& mod : bad) {
        int mentions = 0, skips = 0;
        for (const std::string& line : lines) {
            // Matches any line that holds the folder name, so a reader warning naming the mod
            // would raise mentions as well. With both counts at 1, the single mention must be the
            // skip line itself.
            if (line.find(mod.first) == std::string::npos) continue;
            ++mentions;
            if (line.find("Mod '" + mod.first + "' skipped: ") != std::string::npos) ++skips;
        }
        EXPECT_EQ(mentions, 1) << mod.first;
        EXPECT_EQ(skips, 1) << mod.first;
        const ModDescription* found = Find(("docs://Kvorn Mods/" + mod.first).c_str());
        // A mod that cannot be read is still listed, so that it can be shown, but it is not
        // usable.
        ASSERT_NE(found, nullptr) << mod.first;
        EXPECT_FALSE(ModManager::IsModUsable(*found)) << mod.first;
    }
    EXPECT_TRUE(ModManager::IsModUsable(*Find("docs://Kvorn Mods/good")));
}

TEST_F(ModManagerTest, ScriptsRunInOrderUnderTheLimitsAndOnlyFromInsideTheMod) {
    // "a-first" and "b-second" run their Lua in list order; "loop" ends at the instruction limit
    // and the next mod still runs; linked's script leads outside and is not used.
    for (const char* name : {"good", "loop", "linked", "wrong-program"}) CopyMod(name);
    // Copies of good whose Lua script is then replaced, so each prints a marker of its own.
    fs::copy(kFixtures + "/good", mods_ + "/a-first", fs::copy_options::recursive);
    fs::copy(kFixtures + "/good", mods_ + "/z-last", fs::copy_options::recursive);
    fwtest::WriteHostFile(mods_ + "/a-first/mod-autoexec.lua", "Print (\"MOD MARKER a-first\")\n");
    fwtest::WriteHostFile(mods_ + "/z-last/mod-autoexec.lua", "Print (\"MOD MARKER z-last\")\n");
    fwtest::WriteHostFile(user_ + "/outside.lua", "Print (\"LINKED\")\n");
    // The link sits inside the mod but its target does not; the target prints LINKED, so running
    // it would leave a trace in the log.
    ASSERT_EQ(symlink((user_ + "/outside.lua").c_str(), (mods_ + "/linked/mod-autoexec.lua").c_str()), 0);
    WriteActive({{"docs://Kvorn Mods/a-first", "true"},
                 {"docs://Kvorn Mods/good", "true"},
                 {"docs://Kvorn Mods/linked", "true"},
                 {"docs://Kvorn Mods/loop", "true"},
                 {"docs://Kvorn Mods/wrong-program", "true"},
                 {"docs://Kvorn Mods/z-last", "true"}});
    ModManager::Init();
    ModManager::RefreshModList();
    ModManager::ApplyMods();
    // Marked after ApplyMods, so the lines collected next come from the scripts' run and not from
    // mounting.
    LogMark();
    ModManager::RunModScripts();
    std::vector<std::string> lines = luatest::LogSince();
    // Gives the index of the first line containing the text, or -1 when there is none.
    auto at = [&](const std::string& text) {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].find(text) != std::string::npos) return (int)i;
        return -1;
    };
    // These checks must come before the comparisons: a missing line gives -1, which is less than
    // any real index and would let an ordering check pass.
    ASSERT_GE(at("MOD MARKER a-first"), 0);
    ASSERT_GE(at("MOD MARKER good lua"), 0);
    ASSERT_GE(at("instruction limit reached"), 0);
    ASSERT_GE(at("MOD MARKER z-last"), 0);
    EXPECT_LT(at("MOD MARKER a-first"), at("MOD MARKER good lua"));
    // The looping script's error falls between good and z-last, matching its place in the active
    // list.
    EXPECT_LT(at("MOD MARKER good lua"), at("instruction limit reached"));
    EXPECT_LT(at("instruction limit reached"), at("MOD MARKER z-last"));
    EXPECT_EQ(at("LINKED"), -1);
    EXPECT_EQ(at("MOD MARKER wrong-program"), -1);
    EXPECT_EQ(LogCount("Mod file 'docs://Kvorn Mods/linked/mod-autoexec.lua' leaves its folder; not used."), 1);
    // Without the game's machine the Squirrel script waits for the game's start.
    EXPECT_EQ(at("MOD MARKER good nut"), -1);
    // The log is not marked again, so the count covers both runs; a second report would make it 2.
    ModManager::RunModScripts();
    EXPECT_EQ(LogCount("leaves its folder"), 1) << "reported once";
}

TEST_F(ModManagerTest, ChangesSinceAppliedAndUnsubscribe) {
    CopyMod("good");
    CopyMod("loop");
    fs::create_directories(user_ + "/documents/service-item");
    fs::copy_file(kFixtures + "/good/mod-info.xml", user_ + "/documents/service-item/mod-info.xml");
    g_item_folder = "docs://service-item";
    ModManager::SetService(&kFakeService);
    // Before Init there is nothing to compare with, so the answer is false.
    EXPECT_FALSE(ModManager::HasChangesSinceApplied()) << "not initialised";
    WriteActive({{"4711", "true"}});
    ModManager::Init();
    ModManager::RefreshModList();
    // The enabled service item has been read from the file but not mounted yet, which counts as a
    // change.
    EXPECT_TRUE(ModManager::HasChangesSinceApplied());
    ModManager::ApplyMods();
    ModManager::RunModScripts();
    EXPECT_FALSE(ModManager::HasChangesSinceApplied());
    ModManager::SetModEnabled("docs://Kvorn Mods/good", true);
    EXPECT_TRUE(ModManager::HasChangesSinceApplied());
    // The service item is enabled under the id 4711 but appears by its folder, while a local mod's
    // id is its path. The newly enabled mod comes last.
    EXPECT_EQ(ModManager::GetEnabledModPaths(),
              (std::vector<std::string>{"docs://service-item", "docs://Kvorn Mods/good"}));
    // The fake records the call but goes on offering the item, so its disappearance from the list
    // and from the enabled set is the manager's own work.
    ModManager::UnsubscribeMod("4711");
    EXPECT_EQ(g_unsubscribed, std::vector<std::string>{"4711"});
    EXPECT_EQ(Find("4711"), nullptr);
    EXPECT_FALSE(ModManager::IsModEnabled("4711"));
    EXPECT_EQ(VQ_FileSystem_SearchPathExists("docs://service-item"), 0);
}

// Covers broken descriptions first, then a broken active list, then a very long one. Unreadable
// input must leave default values and a listed mod, not stop the start-up.
TEST_F(ModManagerTest, BadFilesGiveTheDefaultsAndOneReport) {
    struct Case {
        const char* name;
        std::string info;
    } cases[] = {
        {"truncated", "<?xml version=\"1.0\"?><root><array id=\"INFO\"><node id=\"title\" val"},
        {"empty", ""},
        {"no-info", "<root><array id=\"PLAY\"><node id=\"launch_stage\" value=\"a.xml\" /></array></root>"},
        {"huge-title",
         "<root><array id=\"INFO\"><node id=\"title\" value=\"" + std::string(1 << 20, 'x') + "\" /></array></root>"},
    };
    for (const Case& c : cases) {
        fs::create_directories(mods_ + "/" + c.name);
        fwtest::WriteHostFile(mods_ + "/" + c.name + "/mod-info.xml", c.info);
    }
    // A broken active list, then one of 10,000 nodes.
    fwtest::WriteHostFile(mods_ + "/active-mods.xml", "<?xml version=\"1.0\"?>\n<root><array id=\"MODS\"><node id=");
    LogMark();
    ModManager::Init();
    EXPECT_EQ(LogCount("Mods: 'docs://Kvorn Mods/active-mods.xml' could not be read; no mod is enabled."), 1);
    ModManager::RefreshModList();
    EXPECT_EQ(ModManager::GetModCount(), 4) << "still listed";
    for (int i = 0; i < ModManager::GetModCount(); ++i) {
        const ModDescription* mod = ModManager::GetMod(i);
        // The title in the file has 1 << 20, or 1,048,576, characters. The bound is a cap of 4096
        // plus the 8 characters of "[LOCAL] ", so 4104.
        EXPECT_LE(mod->title.Length(), 4096 + 8) << mod->id.Get();
        // The other three supply no title, so the prefix stands alone, and the API version falls
        // back to "1".
        if (!(mod->id == "docs://Kvorn Mods/huge-title")) {
            EXPECT_EQ(mod->required_mod_api_version, "1") << mod->id.Get();
            EXPECT_EQ(mod->title, "[LOCAL] ") << mod->id.Get();
        }
        // This holds for no-info too: it names a.xml as its launch stage, but without an INFO
        // array that value is not taken over.
        EXPECT_TRUE(mod->launch_stage.IsEmpty());
    }
    // Clears the first load's result, so the next Init reads the new file.
    ModManager::ResetForTests();
    std::string big = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><array id=\"MODS\">";
    // Odd numbers are enabled and even ones are not, so m9999 is on and m9998 off. Checking the
    // last two nodes shows that the list is read to its end.
    for (int i = 0; i < 10000; ++i)
        big += "<node id=\"m" + std::to_string(i) + "\" enabled=\"" + (i % 2 ? "1" : "0") + "\"/>";
    big += "</array></root>";
    fwtest::WriteHostFile(mods_ + "/active-mods.xml", big);
    ModManager::Init();
    EXPECT_TRUE(ModManager::IsModEnabled("m9999"));
    EXPECT_FALSE(ModManager::IsModEnabled("m9998"));
}

TEST_F(ModManagerTest, PublishItemCopiesTheTexts) {
    ModDescription mod;
    mod.title = "Title";
    mod.description = "Description";
    mod.source_path = "docs://Kvorn Mods/good/";
    mod.visibility = MOD_VISIBILITY_FRIENDS_ONLY;
    mod.subscribe_after_upload = false;
    ModPublishItem* item = MakePublishItem(mod);
    ASSERT_NE(item, nullptr);
    // Fields the description never set, here id, tags and folder, come out as null and not as
    // empty strings.
    EXPECT_EQ(item->id, nullptr);
    EXPECT_STREQ(item->title, "Title");
    EXPECT_STREQ(item->description, "Description");
    EXPECT_EQ(item->tags, nullptr);
    EXPECT_EQ(item->folder, nullptr);
    // The description's source path lands in info_folder, while folder stays null.
    EXPECT_STREQ(item->info_folder, "docs://Kvorn Mods/good/");
    EXPECT_EQ(item->visibility, 1u);
    EXPECT_EQ(item->subscribe_after_upload, 0);
    EXPECT_EQ(item->reserved, 0u);
    // The item belongs to the caller and is released with this function, not with delete.
    FreeModPublishItem(item);
}

}  // namespace
