// The news client against a loopback HTTP server (no other network): the request, the answers
// it refuses, the timing of fetches, the cancel at shutdown, the cache file and the showing rules.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "../filesystem/HttpTestSupport.h"
#include "../script/LuaTestSupport.h"
#include "FrameworkTestSupport.h"
#include "core/EngineFlags.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "framework/NewsFetcher.h"

namespace {

using luatest::LogContains;
using luatest::LogCount;
using luatest::LogMark;

// ---- Fakes behind the fetcher's hooks ----

vq_datetime_t g_now;
std::vector<std::string> g_pushed;
// Names FakeInStack reports as being on the screen stack. FakePush doesn't add to it, so a pushed
// screen only counts as open when a test puts its name here.
std::vector<std::string> g_stack;
std::string g_endpoint;
bool g_developer = false;
int g_picture_width = 600, g_picture_height = 300;
// Atomic because a fetch runs alongside the test, which polls IsFetching, so the hooks may count
// from another thread than the one that reads.
std::atomic<int> g_loads{0};
std::atomic<int> g_releases{0};
// Only the address matters: it serves as a non-null picture handle, and the fakes never read or
// write the bytes behind it.
char g_picture_block[16];

// The clock stands still until a test assigns g_now, so minute and slot changes happen exactly
// where a test puts them.
vq_datetime_t FakeNow() { return g_now; }
bool FakeInStack(const char* name) {
    for (const std::string& s : g_stack)
        if (s == name) return true;
    return false;
}
void FakePush(const char* name) { g_pushed.push_back(name); }
// Loading succeeds for whatever path is given and reports the size globals as they are at that
// moment, so a test must set an unusual size before it starts the fetch.
vq_bitmap_t* FakeLoad(const char*, int* width, int* height, int* frames) {
    ++g_loads;
    *width = g_picture_width;
    *height = g_picture_height;
    *frames = 1;
    return (vq_bitmap_t*)g_picture_block;
}
void FakeRelease(vq_bitmap_t* picture) {
    // Null is let through uncounted, so g_releases is the number of real handles given back.
    if (picture) ++g_releases;
}
bool FakeDeveloper() { return g_developer; }
// Read at the time of the call, so a test can change g_endpoint between two starts without handing
// over the hooks again.
std::string FakeEndpoint() { return g_endpoint; }

// The cache file through the file system (whatever host folder user:// is at).
void PutUser(const std::string& text) {
    // Mode "w" replaces the old contents. The ASSERT below only leaves this helper, so a test
    // carries on after a failed open, though it is marked as failed.
    vq_file_t* file = VQ_FileSystem_OpenFile("user://ostrel-news.txt", "w");
    ASSERT_NE(file, nullptr);
    VQ_FileSystem_WriteFile(text.data(), (uint32_t)text.size(), file);
    VQ_FileSystem_CloseFile(file);
}
// Returns "<missing>" when the file cannot be opened, which keeps an absent cache apart from an
// empty one.
std::string GetUser() {
    vq_file_t* file = VQ_FileSystem_OpenFile("user://ostrel-news.txt", "r");
    if (!file) return "<missing>";
    std::string text((size_t)file->size, '\0');
    // The string is cut to the count really read, so a short read leaves no trailing zero bytes.
    // An empty file skips the read.
    if (!text.empty()) text.resize(VQ_FileSystem_ReadFile(&text[0], (uint32_t)text.size(), file));
    VQ_FileSystem_CloseFile(file);
    return text;
}

// Filled by position, so the order must follow the fields of Hooks. The tests pass its address,
// and at namespace scope it outlives them.
const NewsFetcher::Hooks kFakes = {FakeNow, FakeInStack, FakePush, FakeLoad, FakeRelease, FakeDeveloper, FakeEndpoint};

// Only day, hour and minute vary; the date stays in May 2026 and the remaining fields are zero.
// At(3, 12, 9) is the 3rd at 12:09.
vq_datetime_t At(int day, int hour, int minute) {
    vq_datetime_t t = {};
    t.year = 2026;
    t.month = 5;
    t.day = (uint8_t)day;
    t.hour = (uint8_t)hour;
    t.minute = (uint8_t)minute;
    return t;
}

// Builds a well-formed answer. Link, variant and skip text are fixed, and later checks depend on
// them, such as variant=b in the reports. Leaving out `allowed` gives an empty list, which lets
// the item show at any event.
std::string Body(const std::string& id, const std::string& image, const std::string& allowed = "") {
    return "{id=\"" + id + "\" image=\"" + image +
           "\" link=\"https://example.org/spring\" variant=\"b\" "
           "allowed_events=\"" +
           allowed + "\" skip_text=\"Not now\"}";
}

// Gives a test a reset fetcher on fake hooks and, once Serve is called, a loopback server. Tests
// that need an answer call Serve first, then Start, then WaitIdle before they look at results.
class NewsFetcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Suites before this one leave the file systems in states of their own: a fresh set.
        VQFileSystem::Shutdown();
        VQFileSystem::Initialize(VQ_TEST_DATA_BASE);
        fwtest::StartFresh();
        NewsFetcher::Get().ResetForTests();
        // The hooks are set again after a reset here and wherever a test resets the fetcher
        // midway; keep the two calls together and in this order.
        NewsFetcher::Get().SetHooksForTests(&kFakes);
        // g_endpoint is not among the values put back here, so a test that starts a fetch must
        // call Serve or assign the endpoint itself.
        g_now = At(3, 12, 9);
        g_pushed.clear();
        g_stack.clear();
        g_developer = false;
        g_picture_width = 600;
        g_picture_height = 300;
        g_loads = 0;
        g_releases = 0;
        // A cache left by an earlier test would list "spring" as shown, and the same item would
        // then be dropped without a word. This has to come after the file systems are up.
        VQ_FileSystem_DeleteFile("user://ostrel-news.txt");
    }
    void TearDown() override {
        NewsFetcher::Get().ResetForTests();
        // The fetcher is reset while the server is still there to talk to. server_ is null in
        // tests that never called Serve.
        if (server_) server_->Stop();
        fwtest::Finish();
    }

    // Serves `reply` for /news and 200 for reports; the endpoint points at it.
    void Serve(std::function<httptest::Reply(const httptest::Request&)> news) {
        server_.reset(new httptest::Server([news](const httptest::Request& request) {
            // Reports go to the same path as fetches, and campaign_id is what tells them apart.
            // They are answered here, so a test's own handler never sees one.
            if (request.target.find("campaign_id=") != std::string::npos) return httptest::Response(200, "ok");
            return news(request);
        }));
        ASSERT_TRUE(server_->Start());
        // Pointing the endpoint at this server also makes its host and port the only ones from
        // which a picture is accepted.
        g_endpoint = server_->Url("/news");
    }
    // Shares host and port with the endpoint, since ImageAllowed refuses a picture from another
    // origin. Needs server_ to be set, so it is called from handlers that run once Serve has
    // started it.
    std::string Picture() const { return server_->Url("/pictures/spring.png"); }

    // Polls every 10 ms, so the default 8000 gives 800 tries, about 8 s, and false means the fetch
    // was still running. It returns true at once when nothing is being fetched, so call it after
    // the trigger.
    static bool WaitIdle(int milliseconds = 8000) {
        for (int i = 0; i < milliseconds / 10; ++i) {
            if (!NewsFetcher::Get().IsFetching()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // Counts requests that start with "/news?" and carry no campaign_id. A followed redirect to
    // /gone and the reports are therefore left out.
    int NewsRequests() const {
        int count = 0;
        for (const httptest::Request& r : server_->requests())
            if (r.target.rfind("/news?", 0) == 0 && r.target.find("campaign_id=") == std::string::npos) ++count;
        return count;
    }
    // Keeps the order in which the server recorded them, so index 0 is the first report sent in a
    // test that waits between events.
    std::vector<std::string> Reports() const {
        std::vector<std::string> out;
        for (const httptest::Request& r : server_->requests())
            if (r.target.find("campaign_id=") != std::string::npos) out.push_back(r.target);
        return out;
    }
    // Reports arrive some time after the call that causes them, so this polls for up to 500 times
    // 10 ms, about 5 s. More reports than asked for also count as success.
    bool WaitReports(size_t count) const {
        for (int i = 0; i < 500 && Reports().size() < count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return Reports().size() >= count;
    }

    std::unique_ptr<httptest::Server> server_;
};

// The builders are static and need neither server nor hooks, so this runs without the fixture. The
// platform is split at its slash: "LINUX/SMALL" becomes platform=LINUX and form_factor=SMALL.
TEST(NewsQuery, ParametersInOrderWithEncodedValues) {
    NewsFetcher::QueryInfo info;
    info.version = "0.1.0";
    info.app = "kvorn";
    info.platform = "LINUX/SMALL";
    info.locale = "en";
    info.area_width = 1228;
    info.area_height = 576;
    EXPECT_EQ(NewsFetcher::BuildFetchQuery(info),
              "version=0.1.0&app=kvorn&platform=LINUX&form_factor=SMALL&locale=en&area_size=1228x576");
    info.locale = "en US";
    info.test_mode = true;
    EXPECT_EQ(NewsFetcher::BuildFetchQuery(info),
              "version=0.1.0&app=kvorn&platform=LINUX&form_factor=SMALL&locale=en%20US&area_size=1228x576"
              "&tags=TEST_MODE");
    // A value cannot add parameters of its own.
    info.locale = "en&tags=X";
    info.test_mode = false;
    // A zero width drops area_size altogether, even though the height is still 576. Likewise a
    // platform without a slash yields no form_factor.
    info.area_width = 0;
    info.platform = "LINUX";
    EXPECT_EQ(NewsFetcher::BuildFetchQuery(info), "version=0.1.0&app=kvorn&platform=LINUX&locale=en%26tags%3DX");
    info.locale = "";
    // The report leads with campaign_id, which the fixture relies on to recognise it, and encodes
    // its values as the fetch query does: "a&b" becomes a%26b.
    EXPECT_EQ(NewsFetcher::BuildReportQuery(info, "spring", "a&b", "skipped"),
              "campaign_id=spring&variant=a%26b&event=skipped&version=0.1.0&app=kvorn&platform=LINUX");
}

TEST(NewsQuery, EndpointsAndPictures) {
    const struct {
        const char* endpoint;
        bool allowed;
    } endpoints[] = {
        {"https://news.example.org/feed", true},
        {"http://127.0.0.1:8080/news", true},
        {"http://localhost/news", true},
        {"http://localhost.evil.org/news", false},
        {"http://example.org/news", false},
        {"ftp://example.org/news", false},
        {"file:///etc/passwd", false},
        {"https://a b/", false},
        {"", false},
        {"https://", false},
    };
    // In these cases https is accepted for a remote host, plain http only for loopback. The host
    // must match as a whole: "localhost.evil.org" begins with localhost and is still refused.
    for (const auto& c : endpoints) EXPECT_EQ(NewsFetcher::EndpointAllowed(c.endpoint), c.allowed) << c.endpoint;
    const std::string endpoint = "http://127.0.0.1:4000/news";
    const struct {
        const char* image;
        bool allowed;
    } images[] = {
        {"http://127.0.0.1:4000/p/spring.png", true},
        {"http://127.0.0.1:4000/p/a.JPG", true},
        {"http://127.0.0.1:4000/p/a.jpeg?v=2", true},
        {"user://profiles/0.xml", false},
        {"docs://x.png", false},
        {"http://127.0.0.1:4001/p/a.png", false},
        {"http://evil.org/p/a.png", false},
        {"http://127.0.0.1:4000/p/a.xml", false},
        {"http://127.0.0.1:4000/../a.png", false},
        {"ui/gfx/logo.png", false},
    };
    // A picture must share the endpoint's host and port: 4000 passes, 4001 does not. The extension
    // is compared without regard to case and before any query string, so "a.JPG" and "a.jpeg?v=2"
    // pass, while a ".." in the path is refused.
    for (const auto& c : images) EXPECT_EQ(NewsFetcher::ImageAllowed(endpoint, c.image), c.allowed) << c.image;
}

TEST_F(NewsFetcherTest, MalformedBodiesAreRefusedWithTheirReason) {
    const std::string endpoint = "http://127.0.0.1:4000/news";
    const std::string image = "http://127.0.0.1:4000/p/spring.png";
    const struct {
        std::string body;
        const char* line;
    } cases[] = {
        {"", "Returned buffer fails sanity check (size 0)"},
        {std::string(8192, '{'), "Returned buffer fails sanity check (size 8192)"},
        {"[1]", "Failed {} check ('[1]')."},
        {"{", "Failed {} check ('{')."},
        {"{\x01\xff}x", "Failed {} check ('{\\x01\\xFF}x')."},
        {"{}", "Ostrel News: Missing news id tag."},
        {"{id=\"a\"}", "Ostrel News: news id 'a' too short."},
        {"{id=\"ab\"}", "Ostrel News: Missing image tag."},
        {"{id=\"ab}", "Ostrel News: Missing news id tag."},
        {"{campaign_id=\"ab\"}", "Ostrel News: Missing news id tag."},
        {"{id=\"a,b\" image=\"" + image + "\"}", "Ostrel News: bad news id."},
        {"{id=\"" + std::string(512, 'x') + "\" image=\"" + image + "\"}", "Ostrel News: bad news id."},
        {"{id=\"" + std::string(1023, 'x') + "\" image=\"" + image + "\"}", "Ostrel News: bad news id."},
        {Body("ab", "user://profiles/0.xml"), "Ostrel News: image 'user://profiles/0.xml' refused."},
        {Body("ab", "http://evil.org/a.png"), "Ostrel News: image 'http://evil.org/a.png' refused."},
    };
    // The log is marked anew for each body, so the expected line must come from that body. The
    // campaign_id case shows that the id tag has to match as a whole name, not as the tail of a
    // longer one.
    for (const auto& c : cases) {
        LogMark();
        NewsItem item;
        EXPECT_FALSE(NewsFetcher::ParseBody(c.body.data(), c.body.size(), {}, endpoint, &item)) << c.line;
        EXPECT_TRUE(LogContains(c.line)) << c.line;
    }
    // A long bad body is logged shortened.
    LogMark();
    // At 8000 bytes this is under the size limit, so it reaches the brace check, and the log then
    // quotes only its first 200 characters.
    std::string junk(8000, 'j');
    NewsItem item;
    EXPECT_FALSE(NewsFetcher::ParseBody(junk.data(), junk.size(), {}, endpoint, &item));
    EXPECT_TRUE(LogContains("Failed {} check ('" + std::string(200, 'j') + "')."));
    // An id already shown is dropped without a word; a good body gives every attribute.
    LogMark();
    std::string good = Body("spring", image, "Before_StartMenu");
    EXPECT_FALSE(NewsFetcher::ParseBody(good.data(), good.size(), {"spring"}, endpoint, &item));
    EXPECT_TRUE(luatest::LogSince().empty());
    // 511 characters is the longest id accepted; the table above has 512 refused.
    std::string id511 = std::string(511, 'x');
    std::string long_ok = Body(id511, image);
    EXPECT_TRUE(NewsFetcher::ParseBody(long_ok.data(), long_ok.size(), {}, endpoint, &item));
    // `item` still holds the 511-character id from the call before, so the checks below also show
    // that a second parse replaces the old values.
    ASSERT_TRUE(NewsFetcher::ParseBody(good.data(), good.size(), {}, endpoint, &item));
    EXPECT_EQ(item.id, "spring");
    EXPECT_EQ(item.image, image);
    EXPECT_EQ(item.link, "https://example.org/spring");
    EXPECT_EQ(item.variant, "b");
    EXPECT_EQ(item.allowed_events, "Before_StartMenu");
    EXPECT_EQ(item.skip_text, "Not now");
}

TEST_F(NewsFetcherTest, FetchParsesLoadsThePictureAndIsPending) {
    Serve([this](const httptest::Request&) {
        return httptest::Response(200, Body("spring", Picture(), "Before_KvornMetagame"));
    });
    ASSERT_TRUE(NewsFetcher::Get().Start(1228, 576));
    ASSERT_TRUE(WaitIdle());
    // Must be an ASSERT, because the next line indexes the first request.
    ASSERT_EQ(NewsRequests(), 1);
    const std::string target = server_->requests()[0].target;
    EXPECT_EQ(target.rfind("/news?version=", 0), 0u) << target;
    EXPECT_NE(target.find("&area_size=1228x576"), std::string::npos) << target;
    EXPECT_EQ(target.find("tags=TEST_MODE"), std::string::npos);
    EXPECT_EQ(g_loads.load(), 1);
    EXPECT_TRUE(NewsFetcher::Get().HasPendingNews());
    NewsItem item = NewsFetcher::Get().CopyItem();
    EXPECT_TRUE(item.valid);
    EXPECT_EQ(item.id, "spring");
}

TEST_F(NewsFetcherTest, BadAnswersLeaveNothingPending) {
    const std::string huge(10 * 1024 * 1024, 'x');
    const struct {
        const char* name;
        httptest::Reply reply;
        const char* line;
    } cases[] = {
        {"404", httptest::Response(404, "gone"), "Connection failure (http returns 404)"},
        {"8192", httptest::Response(200, "{" + std::string(8190, ' ') + "}"), "Returned buffer fails sanity check"},
        {"10 MB", httptest::Response(200, huge), "Returned buffer fails sanity check"},
        {"endless",
         httptest::Reply{httptest::Reply::kEndless, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n{", nullptr},
         "Returned buffer fails sanity check"},
        {"redirected to a 404", httptest::Redirect(302, "/gone"), "Connection failure (http returns 404)"},
    };
    for (const auto& c : cases) {
        // Copied into a local and captured by value, so the handler holds its own reply instead of
        // a reference into the loop.
        httptest::Reply reply = c.reply;
        Serve([reply](const httptest::Request& request) {
            // Only the redirect case asks for /gone; following it has to end in the 404 that its
            // log line reports.
            return request.target == "/gone" ? httptest::Response(404, "") : reply;
        });
        // Without the reset the fetcher would carry its timing from the previous case, and a new
        // Start might not behave as a first one.
        NewsFetcher::Get().ResetForTests();
        NewsFetcher::Get().SetHooksForTests(&kFakes);
        LogMark();
        auto start = std::chrono::steady_clock::now();
        NewsFetcher::Get().Start(1228, 576);
        ASSERT_TRUE(WaitIdle()) << c.name;
        // Matters most for the endless reply, which never finishes by itself: the fetch has to
        // give up once too much has arrived.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(6)) << c.name;
        EXPECT_TRUE(LogContains(c.line)) << c.name;
        // Nothing past the 8 KiB receive buffer is kept: the size reported is what arrived.
        for (const std::string& line : luatest::LogSince()) {
            size_t at = line.find("sanity check (size ");
            if (at == std::string::npos) continue;
            // 19 is the length of the text searched for, so atoll starts at the first digit. The
            // bound of 73728 bytes leaves room for one 64 KiB chunk beyond the buffer, far below
            // the 10 MB offered.
            EXPECT_LE(atoll(line.c_str() + at + 19), 8192 + 65536) << c.name << ": " << line;
        }
        EXPECT_FALSE(NewsFetcher::Get().HasPendingNews()) << c.name;
        // g_loads is not cleared between cases, so zero here covers the earlier ones too.
        EXPECT_EQ(g_loads.load(), 0) << c.name;
        server_->Stop();
    }
}

TEST_F(NewsFetcherTest, ARefusedPictureIsNeverOpened) {
    Serve([](const httptest::Request&) { return httptest::Response(200, Body("spring", "user://profiles/0.xml")); });
    NewsFetcher::Get().Start(1228, 576);
    ASSERT_TRUE(WaitIdle());
    // The address is refused while the body is parsed, before the load hook is reached.
    EXPECT_EQ(g_loads.load(), 0);
    EXPECT_FALSE(NewsFetcher::Get().HasPendingNews());
}

TEST_F(NewsFetcherTest, APictureLargerThanTheAreaIsDroppedAndFetchedAgain) {
    g_picture_width = 20000;
    g_picture_height = 20000;
    Serve([this](const httptest::Request&) { return httptest::Response(200, Body("spring", Picture())); });
    NewsFetcher::Get().Start(1228, 576);
    ASSERT_TRUE(WaitIdle());
    EXPECT_FALSE(NewsFetcher::Get().HasPendingNews());
    // The fake load succeeded, so the fetcher owns a picture it cannot use and must give it back
    // exactly once.
    EXPECT_EQ(g_releases.load(), 1);
    // The dropped item was not recorded as shown, so the turn of the minute brings a second
    // request for it.
    g_now = At(3, 12, 10);
    NewsFetcher::Get().Update(60);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(NewsRequests(), 2);
}

TEST_F(NewsFetcherTest, FetchesAtStartAMinuteLaterThenOncePerTenMinuteSlot) {
    // A 404 leaves nothing pending, so the request counts below depend on time and the screen
    // stack alone.
    Serve([](const httptest::Request&) { return httptest::Response(404, ""); });
    g_now = At(3, 12, 9);
    NewsFetcher::Get().Start(1228, 576);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(NewsRequests(), 1);
    // Within the first minute nothing more.
    NewsFetcher::Get().Update(30);
    EXPECT_EQ(NewsRequests(), 1);
    g_now = At(3, 12, 10);
    NewsFetcher::Get().Update(30);  // the minute turns: the slot after the cleared time
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(NewsRequests(), 2);
    // 12:15 lies in the same ten-minute slot as the fetch at 12:10, so the count stays at 2; 12:20
    // opens the next slot and makes it 3.
    g_now = At(3, 12, 15);
    NewsFetcher::Get().Update(60);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(NewsRequests(), 2);
    NewsFetcher::Get().Refresh();  // focus regained in the same slot
    EXPECT_EQ(NewsRequests(), 2);
    g_now = At(3, 12, 20);
    NewsFetcher::Get().Update(60);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(NewsRequests(), 3);
    // The news screen on the stack holds fetches back.
    g_stack = {"OstrelNews"};
    // 13:00 is a new slot and would normally fetch, so the stack entry is what holds it back.
    g_now = At(3, 13, 0);
    NewsFetcher::Get().Update(60);
    EXPECT_EQ(NewsRequests(), 3);
}

TEST_F(NewsFetcherTest, DeveloperModeFetchesOnEveryTriggerWithoutCacheOrReports) {
    // The cache names the very id the server will send. Outside developer mode that item would be
    // dropped; here the list stays empty and the item becomes pending.
    PutUser("OLD_NEWS=spring");
    g_developer = true;
    Serve([this](const httptest::Request&) { return httptest::Response(200, Body("spring", Picture())); });
    NewsFetcher::Get().Start(1228, 576);
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(NewsFetcher::Get().ShownIds().empty());
    ASSERT_TRUE(NewsFetcher::Get().HasPendingNews());
    NewsFetcher::Get().ShowNews("Before_StartMenu");
    EXPECT_EQ(g_pushed.size(), 1u);
    NewsFetcher::Get().Refresh();  // same slot, still fetched
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(NewsRequests(), 2);
    // A report would be sent in the background, so its absence can only be judged after giving it
    // time to arrive.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(Reports().empty());
    EXPECT_EQ(GetUser(), "OLD_NEWS=spring");
}

TEST_F(NewsFetcherTest, AStalledFetchEndsAtShutdownAndStoresNothing) {
    Serve([](const httptest::Request&) {
        httptest::Reply reply = httptest::Response(200, "");
        reply.kind = httptest::Reply::kStall;
        // Promises 100 bytes and sends 12, so the transfer stays open with the id already received
        // but the body incomplete.
        reply.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{id=\"spring\"";
        return reply;
    });
    NewsFetcher::Get().Start(1228, 576);
    // Gives the transfer time to get under way, so that Shutdown meets a running fetch.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(NewsFetcher::Get().IsFetching());
    auto start = std::chrono::steady_clock::now();
    NewsFetcher::Get().Shutdown();
    // The cancel ends the transfer at once, well before its own 5 s limit.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_FALSE(NewsFetcher::Get().IsFetching());
    EXPECT_FALSE(NewsFetcher::Get().HasPendingNews());
    EXPECT_EQ(g_loads.load(), 0);
}

TEST_F(NewsFetcherTest, AStalledFetchEndsWithinItsOwnTimeLimit) {
    Serve([](const httptest::Request&) {
        httptest::Reply reply;
        reply.kind = httptest::Reply::kStall;
        reply.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{";
        return reply;
    });
    auto start = std::chrono::steady_clock::now();
    NewsFetcher::Get().Start(1228, 576);
    // Nobody cancels this one. The wait of 10 s is longer than the transfer limit, so a fetch that
    // ends late fails on the time check below, which allows 1.5 s of slack.
    ASSERT_TRUE(WaitIdle(10000));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(NewsFetcher::kTransferMs + 1500));
    EXPECT_FALSE(NewsFetcher::Get().HasPendingNews());
}

TEST_F(NewsFetcherTest, ShowsOnlyAtAllowedEventsThenCachesAndReports) {
    Serve([this](const httptest::Request&) {
        return httptest::Response(200, Body("spring", Picture(), "Before_KvornMetagame,Before_StartMenu"));
    });
    NewsFetcher::Get().Start(1228, 576);
    ASSERT_TRUE(WaitIdle());
    // Near misses for the allowed list: a prefix of the first entry, an empty name, and the second
    // entry with one letter more. None may show, so entries are compared whole.
    NewsFetcher::Get().ShowNews("Before_Kvorn");
    NewsFetcher::Get().ShowNews("");
    NewsFetcher::Get().ShowNews("Before_StartMenus");
    EXPECT_TRUE(g_pushed.empty());
    NewsFetcher::Get().ShowNews("Before_StartMenu");
    ASSERT_EQ(g_pushed, std::vector<std::string>{"OstrelNews"});
    EXPECT_FALSE(NewsFetcher::Get().HasPendingNews());
    // The id is in the cache file by the time ShowNews returns; no wait is needed, unlike for the
    // report.
    EXPECT_EQ(GetUser(), "OLD_NEWS=spring");
    ASSERT_TRUE(WaitReports(1));
    EXPECT_NE(Reports()[0].find("campaign_id=spring&variant=b&event=shown&version="), std::string::npos)
        << Reports()[0];
    // Skipped once from the screen.
    NewsFetcher::Get().ReportEvent("skipped");
    // The "shown" report was waited for before this event was sent, so the skipped one is at index
    // 1.
    ASSERT_TRUE(WaitReports(2));
    EXPECT_NE(Reports()[1].find("event=skipped"), std::string::npos);
    // The picture went with the screen: the fetcher released nothing more.
    EXPECT_EQ(g_releases.load(), 1);  // no screen took it here, so the fetcher let it go
}

TEST_F(NewsFetcherTest, AnEmptyAllowedListShowsAtAnyEvent) {
    Serve([this](const httptest::Request&) { return httptest::Response(200, Body("spring", Picture(), "")); });
    NewsFetcher::Get().Start(1228, 576);
    ASSERT_TRUE(WaitIdle());
    NewsFetcher::Get().ShowNews("Before_Anything");
    EXPECT_EQ(g_pushed.size(), 1u);
}

TEST_F(NewsFetcherTest, CacheFiles) {
    // Ten ids: the next shown item leaves the last eight.
    std::string ids;
    // Gives "id0,id1,...,id9", with a comma before every id but the first.
    for (int i = 0; i < 10; ++i) ids += (i ? ",id" : "id") + std::to_string(i);
    PutUser("OLD_NEWS=" + ids);
    Serve([this](const httptest::Request&) { return httptest::Response(200, Body("spring", Picture())); });
    NewsFetcher::Get().Start(1228, 576);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(NewsFetcher::Get().ShownIds().size(), 10u);
    NewsFetcher::Get().ShowNews("Before_StartMenu");
    // Ten old ids plus "spring" make eleven; keeping the last eight drops id0, id1 and id2.
    // Trimming happens on this write, since the ten were read in whole above.
    EXPECT_EQ(GetUser(), "OLD_NEWS=id3,id4,id5,id6,id7,id8,id9,spring");

    // An id already in the cache is never shown.
    NewsFetcher::Get().ResetForTests();
    NewsFetcher::Get().SetHooksForTests(&kFakes);
    NewsFetcher::Get().Start(1228, 576);
    ASSERT_TRUE(WaitIdle());
    EXPECT_FALSE(NewsFetcher::Get().HasPendingNews());

    const struct {
        std::string text;
        size_t ids;
        const char* line;
    } cases[] = {
        {"XX", 0, "ostrel news: bad header"},
        {std::string(1048577, 'x'), 0, "ostrel news: cache file of 1048577 bytes ignored"},
        {"OLD_NEWS=ok,a,b/c," + std::string(600, 'y') + ",fine", 2, "Ostrel News: bad news id."},
    };
    // With an empty endpoint Start reads the cache but fetches nothing, so the ids can be checked
    // right away. In the last case "a" is too short, "b/c" has a bad character and the 600 y's are
    // too long, which leaves "ok" and "fine".
    for (const auto& c : cases) {
        NewsFetcher::Get().ResetForTests();
        NewsFetcher::Get().SetHooksForTests(&kFakes);
        g_endpoint = "";
        PutUser(c.text);
        LogMark();
        NewsFetcher::Get().Start(1228, 576);
        EXPECT_EQ(NewsFetcher::Get().ShownIds().size(), c.ids) << c.line;
        EXPECT_TRUE(LogContains(c.line)) << c.line;
    }
    // Ten thousand ids: at most 102 are read.
    std::string many = "OLD_NEWS=";
    // About 59 KB of text, well below the size at which a cache file is ignored, so it is the
    // limit on the number of ids that applies. The endpoint is still empty from the loop above.
    for (int i = 0; i < 10000; ++i) many += (i ? ",n" : "n") + std::to_string(i);
    NewsFetcher::Get().ResetForTests();
    NewsFetcher::Get().SetHooksForTests(&kFakes);
    PutUser(many);
    NewsFetcher::Get().Start(1228, 576);
    EXPECT_EQ(NewsFetcher::Get().ShownIds().size(), 102u);
}

TEST_F(NewsFetcherTest, EndpointRulesDecideWhetherAnythingIsAsked) {
    g_endpoint = "";
    // One mark covers both halves: the empty endpoint must add no refusal line, and the refused
    // one must log it once although both Start and Refresh run into it.
    LogMark();
    NewsFetcher::Get().Start(1228, 576);
    EXPECT_FALSE(NewsFetcher::Get().IsFetching());
    NewsFetcher::Get().ResetForTests();
    NewsFetcher::Get().SetHooksForTests(&kFakes);
    g_endpoint = "http://example.org/news";
    NewsFetcher::Get().Start(1228, 576);
    NewsFetcher::Get().Refresh();
    EXPECT_FALSE(NewsFetcher::Get().IsFetching());
    EXPECT_EQ(LogCount("Ostrel News: endpoint refused."), 1);
}

}  // namespace
