/*
 * Checks the in-memory model of databases, arrays and nodes, and the cache that hands databases
 * out by path. The model tests edit databases by hand and look at ids, order and ownership after
 * each step. The cache tests write real files through a shared fixture, then ask the managers for
 * them by virtual path. The cache outlives a single test, so the cache tests release the paths
 * they used before they end; a database left behind would be handed to a later test that asks for
 * the same path.
 */
#include <gtest/gtest.h>
#include <string.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "DataTestSupport.h"
#include "data/DataManager.h"
#include "data/EngineDataManager.h"

namespace {

const char kDecl[] = "<?xml version=\"1.0\"?>\n";

// Joins the keys in stored order, each followed by a comma, so one string comparison covers
// presence, order and number of pairs: a node holding id and a gives "id,a,". The keys must not be
// null, as std::string cannot take a null pointer.
std::string Ids(const DMNode* node) {
    std::string s;
    for (int i = 0; i < node->pairs.Count(); ++i) s += std::string(node->pairs[i].key) + ",";
    return s;
}

TEST(DMModel, NodeValues) {
    DMDatabase db;
    DMNode* n = db.AddArray("A")->AddNode("n1");
    n->SetValue("a", "1");
    n->SetValue("b", "2");
    n->SetValue("a", "3");      // replaces
    n->SetValue("c", nullptr);  // appends a pair without value
    n->SetValue("b", nullptr);  // leaves the value
    // The id given to AddNode is stored as the first pair. Setting "a" a second time keeps its
    // place, so the order is still that of the first SetValue calls.
    EXPECT_EQ(Ids(n), "id,a,b,c,");
    EXPECT_STREQ(n->GetValue("a"), "3");
    EXPECT_STREQ(n->GetValue("b"), "2");
    EXPECT_EQ(n->GetValue("c"), nullptr);
    EXPECT_EQ(n->GetValue("A"), nullptr);  // case matters
    EXPECT_EQ(n->RemoveValue("a"), 1);
    EXPECT_EQ(n->RemoveValue("a"), 0);
    EXPECT_EQ(Ids(n), "id,b,c,");  // order kept

    // Renaming through the key "id" moves the node to its new id.
    n->SetValue("id", "renamed");
    EXPECT_EQ(db.GetNode("A", "n1"), nullptr);
    EXPECT_EQ(db.GetNode("A", "renamed"), n);
    EXPECT_STREQ(n->GetValue("id"), "renamed");

    // The clone carries the original's parent pointer but is not added to that array, so this test
    // owns it and has to delete it.
    DMNode* copy = n->Clone();
    EXPECT_STREQ(copy->id, "renamed");
    EXPECT_EQ(copy->parent, n->parent);
    EXPECT_EQ(Ids(copy), Ids(n));
    EXPECT_NE(copy->pairs[0].value, n->pairs[0].value);  // deep copy
    delete copy;
}

TEST(DMModel, ArraysAndNodes) {
    DMDatabase db;
    DMArray* a = db.AddArray("A");
    DMNode* first = a->AddNode("x");
    first->SetValue("k", "v");
    EXPECT_EQ(a->AddNode("x"), first);  // existing node unchanged
    // Two values: the pair "id" made by AddNode and "k". The second AddNode("x") added nothing.
    EXPECT_EQ(first->GetNumberOfValues(), 2);
    DMNode* anonymous1 = a->AddNode(nullptr);
    DMNode* anonymous2 = a->AddNode(nullptr);
    // A null id makes a new node on each call, without an "id" pair, so two such nodes differ and
    // hold no values.
    EXPECT_NE(anonymous1, anonymous2);
    EXPECT_EQ(anonymous1->GetNumberOfValues(), 0);
    a->AddNode("y");
    EXPECT_EQ(a->GetSize(), 4);
    EXPECT_EQ(a->GetNodeIndexById("y"), 3);
    EXPECT_EQ(a->RemoveNode(nullptr), 0);  // nodes without id never match
    // Removes the first nameless node. The nodes are now x, nameless, y, so y moves from index 3
    // to 2.
    EXPECT_EQ(a->RemoveNodeByIndex(1), 1);
    EXPECT_EQ(a->GetNodeIndexById("y"), 2);  // later nodes move up
    EXPECT_EQ(a->RemoveNode("y"), 1);
    EXPECT_EQ(a->GetNumberOfNodes(), 2);
    // Two nodes are left at 0 and 1. Index 2 is just past the end and gives null, as a negative
    // index does.
    EXPECT_EQ(a->GetNodeByIndex(2), nullptr);
    EXPECT_EQ(a->GetNodeByIndex(-1), nullptr);

    // Unlike AddNode, AddArray does not look for an existing id. Lookups by id return the first
    // match, so the second "A" can be reached by index only while the first one keeps that id.
    DMArray* second = db.AddArray("A");  // a second array of the same id
    EXPECT_NE(second, a);
    EXPECT_EQ(db.GetArray("A"), a);
    EXPECT_EQ(db.GetNumberOfArrays(), 2);

    a->SetArrayValue("kind", "k1");
    a->SetArrayValue("id", "B");
    // For an array the key "id" sets the id itself and leaves no pair, so only "kind" is counted.
    // A node in contrast keeps its id among its pairs.
    EXPECT_EQ(a->pairs.Count(), 1);
    EXPECT_EQ(db.GetArray("B"), a);
    DMArray* clone = a->Clone();
    EXPECT_STREQ(clone->GetArrayValue("kind"), "k1");
    EXPECT_EQ(clone->GetNumberOfNodes(), 2);
    // The cloned nodes must point to the clone. A parent still naming the source array would
    // dangle once that array is removed below.
    EXPECT_EQ(clone->GetNodeByIndex(0)->parent, clone);
    // The database takes the clone over, so there is no delete here. It goes to the end, at index
    // 2 behind the two arrays already held.
    db.InsertArray(clone);
    EXPECT_EQ(db.GetArrayByIndex(2), clone);
    // Two arrays are called "B" at this point and only the first goes. The pointer a must not be
    // used from here on.
    EXPECT_EQ(db.RemoveArray("B"), 1);
    EXPECT_EQ(db.GetArray("B"), clone);

    db.SetValue("C", nullptr, "k", "v");  // makes the array, nothing more
    EXPECT_EQ(db.GetArrayNumberOfNodes("C"), 0);
    db.SetValue("C", "n", "k", "v");
    EXPECT_STREQ(db.GetValue("C", "n", "k"), "v");
    EXPECT_STREQ(db.GetValueByNodeIndex("C", 0, "id"), "n");
    EXPECT_EQ(db.GetValue(nullptr, "n", "k"), nullptr);
}

TEST(DMModel, EngineInstanceHasTheSameModel) {
    EngineDMDatabase db;
    EngineDMArray* a = db.AddArray("A");
    for (int i = 0; i < 100; ++i)
        a->AddNode(("node" + std::to_string(i)).c_str())->SetValue("v", std::to_string(i).c_str());
    EXPECT_STREQ(db.GetValue("A", "node57", "v"), "57");
    EXPECT_EQ(db.GetValue("A", nullptr, "v"), nullptr);
    EXPECT_EQ(a->RemoveNodeAt(0), 1);
    // With node0 gone the later nodes moved up by one, so node57 sits at 56.
    EXPECT_EQ(a->GetNodeIndexById("node57"), 56);
}

TEST(DMModel, NameHashWrapsLikeSigned32Bit) {
    // c + 37 * h with wrap-around: compare with a 64-bit reference reduced modulo 2^32.
    for (const char* text : {"", "a", "id", "weapons/assault_rifle.xml", "\xff\xfe\x80 high bytes",
                             "a very long text that overflows the hash many times over"}) {
        // The reference is reduced after each character, so the 64-bit product stays exact: at
        // most 37 * (2^32 - 1) + 255.
        uint64_t h = 0;
        // Bytes are read as unsigned, so 0xff counts as 255. Read as signed char it would count as
        // -1 and give another hash.
        for (const unsigned char* p = (const unsigned char*)text; *p; ++p) h = (*p + 37 * h) & 0xFFFFFFFFu;
        EXPECT_EQ(DM_HashName(text), (uint32_t)h) << text;
    }
    EXPECT_EQ(DM_HashName("a"), 97u);
    // The first character is multiplied once by 37 when the second comes in: 97 * 37 + 98 = 3687.
    EXPECT_EQ(DM_HashName("ab"), 98u + 37u * 97u);
}

// Members are built in the order declared and destroyed in reverse: the file systems are up before
// capturing begins, and capturing ends before they are shut down.
class DataManagerCache : public ::testing::Test {
protected:
    // Writes, or overwrites, a file with one array "a" of nodes n0, n1 and so on, each with its
    // index as "v", and returns the virtual path. Tests give different node counts to tell which
    // version of a file was loaded.
    std::string MakeFile(const std::string& name, int nodes) {
        std::string xml = std::string(kDecl) + "<root><array id=\"a\">\n";
        for (int i = 0; i < nodes; ++i)
            xml += "<node id=\"n" + std::to_string(i) + "\" v=\"" + std::to_string(i) + "\"/>\n";
        xml += "</array></root>\n";
        folder.Write(name, xml);
        return folder.Virtual(name);
    }
    TempDataFolder folder;
    ReportCapture capture;  // keeps the expected "not found" reports out of the log
};

TEST_F(DataManagerCache, LoadsOnceAndSharesTheDatabase) {
    std::string path = MakeFile("once.xml", 2);
    DMDatabase* first = DataManager::GetDatabase(path.c_str());
    MakeFile("once.xml", 5);
    DMDatabase* second = DataManager::GetDatabase(path.c_str());
    EXPECT_EQ(first, second);
    EXPECT_EQ(second->GetArrayNumberOfNodes("a"), 2);  // not read again
    EXPECT_EQ(DataManager::GetArrayNumberOfNodes(path.c_str(), "a"), 2);
    EXPECT_STREQ(DataManager::GetValue(path.c_str(), "a", "n1", "v"), "1");

    // An empty file is enough here, because only the identity of the returned database is
    // compared.
    folder.Write("ONCE.xml", "");
    DMDatabase* other = DataManager::GetDatabase(folder.Virtual("ONCE.xml").c_str());
    EXPECT_NE(other, first);  // letter case makes another database

    // Releasing drops the cached database, so the next request reads the file with five nodes. The
    // pointers first and second are stale afterwards.
    DataManager::ReleaseDatabaseByPath(path.c_str());
    DMDatabase* fresh = DataManager::GetDatabase(path.c_str());
    EXPECT_EQ(fresh->GetArrayNumberOfNodes("a"), 5);
    DataManager::ReleaseDatabase(fresh);
    DataManager::ReleaseDatabase(other);
}

TEST_F(DataManagerCache, MissingFileStaysEmptyUntilReloaded) {
    std::string path = folder.Virtual("later.xml");
    DMDatabase* db = DataManager::GetDatabase(path.c_str());
    // A missing file gives an empty database, not null, so the result can be used without a check.
    EXPECT_EQ(db->GetNumberOfArrays(), 0);
    MakeFile("later.xml", 3);
    EXPECT_EQ(DataManager::GetDatabase(path.c_str())->GetNumberOfArrays(), 0);
    DataManager::ReloadAllDatabases();
    // Reloading refills the cached object in place, so pointers that callers hold stay valid and
    // see the new nodes.
    EXPECT_EQ(DataManager::GetDatabase(path.c_str()), db);
    EXPECT_EQ(db->GetArrayNumberOfNodes("a"), 3);
    DataManager::ReleaseDatabase(db);
}

// A broken file stays in the cache as an empty database, like a file without arrays; the reader's
// reasons tell the two apart, and go once the file loads.
TEST_F(DataManagerCache, BrokenFileKeepsTheReadersReasons) {
    std::string path = folder.Virtual("broken.xml");
    folder.Write("broken.xml", std::string(kDecl) + "<root><array id=\"a\"><node id=\"n\" ");
    EngineDMDatabase* db = EngineDataManager::GetDatabase(path.c_str());
    EXPECT_EQ(db->GetNumberOfArrays(), 0);
    // Copied into a string because the text is compared again after another request for the same
    // path.
    std::string reasons = db->GetLoadError();
    EXPECT_NE(reasons.find("DataManager: File '" + path + "' ends unexpectedly. Not loaded."), std::string::npos)
        << reasons;
    EXPECT_STREQ(EngineDataManager::GetDatabase(path.c_str())->GetLoadError(), reasons.c_str());

    folder.Write("broken.xml", std::string(kDecl) + "<root></root>\n");
    EngineDataManager::ReleaseDatabaseByPath(path.c_str());
    db = EngineDataManager::GetDatabase(path.c_str());
    // A valid file without arrays has the same count as the broken one; only the empty load error
    // sets them apart.
    EXPECT_EQ(db->GetNumberOfArrays(), 0);
    EXPECT_STREQ(db->GetLoadError(), "");
    EngineDataManager::ReleaseDatabaseByPath(path.c_str());
}

// A collector takes the reports of its own thread only, within its size.
TEST(DataReportCollector, KeepsTheThreadsReportsWithinItsSize) {
    ReportCapture capture;
    char text[32];
    vq_data_report_collector_t collector = {text, sizeof(text), 0, 0};
    // The call returns the collector set before: null here, and this one when it is taken off
    // below.
    EXPECT_EQ(VQ_Data_SetReportCollector(&collector), nullptr);
    VQI_DataReport(1, "first %d", 1);
    std::thread other([] { VQI_DataReport(1, "from another thread"); });
    // Joined before the next report, so the order of the three reports is fixed.
    other.join();
    VQI_DataReport(1, "second, long enough to be cut at the end");
    EXPECT_EQ(VQ_Data_SetReportCollector(nullptr), &collector);
    VQI_DataReport(1, "after");
    // The 32 bytes hold 31 characters and the closing zero. "first 1" with its line feed takes 8,
    // which leaves 23 for the second report, cut after "to ".
    EXPECT_STREQ(text, "first 1\nsecond, long enough to ");
    EXPECT_EQ(collector.length, strlen(text));
}

TEST_F(DataManagerCache, CreateDatabaseDoesNotLoad) {
    std::string path = MakeFile("created.xml", 3);
    EngineDMDatabase* db = EngineDataManager::CreateDatabase(path.c_str());
    EXPECT_EQ(db->GetNumberOfArrays(), 0);
    // CreateDatabase enters an empty database under the path, and GetDatabase returns it as it is.
    // The file is read only once that entry has been released.
    EXPECT_EQ(EngineDataManager::GetDatabase(path.c_str()), db);
    EXPECT_EQ(db->GetNumberOfArrays(), 0);
    EngineDataManager::ReleaseDatabaseByPath(path.c_str());
    EngineDMDatabase* loaded = EngineDataManager::GetDatabase(path.c_str());
    EXPECT_EQ(loaded->GetArray("a")->GetNumberOfNodes(), 3);
    EngineDataManager::ReleaseDatabaseByPath(path.c_str());
}

TEST_F(DataManagerCache, ReleaseDatabasesContainingMatchesAnywhereInThePath) {
    std::vector<std::string> paths = {"user://levels/a.xml", "user://levels/b.xml", "user://other/levels.xml",
                                      "user://keep/c.xml"};
    for (const auto& p : paths) DataManager::CreateDatabase(p.c_str());
    // Counted after the four were created, so databases that were already in the cache do not
    // matter. Three of the four paths contain "levels", one of them in its file name.
    int before = DataManager::GetNumberOfDatabases();
    DataManager::ReleaseDatabasesContaining("levels");
    EXPECT_EQ(DataManager::GetNumberOfDatabases(), before - 3);
    // A null text matches nothing, rather than everything.
    DataManager::ReleaseDatabasesContaining(nullptr);
    EXPECT_EQ(DataManager::GetNumberOfDatabases(), before - 3);
    DataManager::ReleaseDatabaseByPath("user://keep/c.xml");
}

// A database another thread is still loading is handed out only when it is complete.
TEST_F(DataManagerCache, ConcurrentGetDatabaseNeverSeesAHalfLoadedDatabase) {
    // Enough nodes that loading takes a while, so that other threads can arrive in the middle of
    // it.
    const int kNodes = 20000;
    for (int round = 0; round < 4; ++round) {
        std::string path = MakeFile("big" + std::to_string(round) + ".xml", kNodes);
        std::atomic<int> ready{0};
        // Each thread writes its own element and the elements are read after the joins, so no lock
        // is needed. The start value -1 cannot pass for a node count.
        std::vector<int> seen(4, -1);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&, t] {
                ++ready;
                // Holds each thread until all four are running, so their requests come close
                // together and not one after another.
                while (ready.load() < 4) {}
                seen[t] = DataManager::GetDatabase(path.c_str())->GetArrayNumberOfNodes("a");
            });
        }
        for (auto& th : threads) th.join();
        for (int t = 0; t < 4; ++t) EXPECT_EQ(seen[t], kNodes) << "round " << round << " thread " << t;
        DataManager::ReleaseDatabaseByPath(path.c_str());
    }
}

}  // namespace

namespace {

// Nodes read from a file keep their texts in one block; changing them must not free into it.
TEST(DMModel, LoadedNodesCanBeChangedAndCloned) {
    std::string xml =
        std::string(kDecl) + "<root><array id=\"a\"><node id=\"n\" x=\"1\" y=\"2\" z=\"3\"/></array></root>";
    // The changed node is destroyed in two ways: with its database in the first round, by
    // RemoveNode in the second. Both have to cope with a mix of texts from the block and texts set
    // later.
    for (int round = 0; round < 2; ++round) {
        DMDatabase db;
        ASSERT_EQ(db.LoadFromMemory(xml.data(), xml.size()), 1);
        DMNode* n = db.GetNode("a", "n");
        ASSERT_NE(n, nullptr);
        n->SetValue("x", "changed");
        EXPECT_EQ(n->RemoveValue("y"), 1);
        n->SetValue("id", "m");
        n->SetValue("w", "new");
        DMNode* copy = n->Clone();
        EXPECT_STREQ(copy->GetValue("x"), "changed");
        EXPECT_STREQ(copy->GetValue("z"), "3");
        // "x" keeps its place after the change, "y" is gone and "w" comes last.
        EXPECT_EQ(Ids(copy), "id,x,z,w,");
        delete copy;
        if (round == 1) {
            EXPECT_EQ(db.GetArray("a")->RemoveNode("m"), 1);
        }
    }
}

}  // namespace
