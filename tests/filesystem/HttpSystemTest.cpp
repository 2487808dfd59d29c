/*
 * Tests reading http URLs through the virtual file system, and the cache names those URLs get. The
 * fixture tests run a local httptest::Server whose handler picks an answer by request target, open
 * its URLs through the VQ_FileSystem calls, then check the content, the log lines and the host
 * folder behind the cache. Stopping the server halfway through a test is how they show that a
 * later read came from the cache. The CacheName test needs no server and calls CacheNameFromUrl
 * directly.
 */
#include <gtest/gtest.h>
#include <string.h>

#include <set>
#include <string>

#include "FsTestSupport.h"
#include "HttpTestSupport.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/HTTPSystem.h"
#include "filesystem/HttpClient.h"
#include "filesystem/VirtualPath.h"

namespace {

using httptest::Request;
using httptest::Server;

// Runs its tests with short HTTP time limits, so a hanging transfer fails within seconds. The base
// fixture is set up first and torn down last, so the settings change only while it is in place.
class HttpSystemTest : public fstest::FileSystemTest {
protected:
    void SetUp() override {
        fstest::FileSystemTest::SetUp();
        vq_http_settings_t settings;
        settings.connect_timeout_ms = 2000;
        // One second of near silence fails a transfer, well before the 4000 ms total. The stalled
        // reply below depends on that order: if the total limit struck first, the error would not
        // be "Operation too slow".
        settings.low_speed_seconds = 1;
        settings.total_timeout_ms = 4000;
        VQI_SetHttpSettings(&settings);
    }
    void TearDown() override {
        VQI_SetHttpSettings(nullptr);
        fstest::FileSystemTest::TearDown();
    }
};

TEST_F(HttpSystemTest, DownloadsOnceThenReadsTheCache) {
    const std::string body = "binary\0data" + std::string(5000, 'z');
    Server server([&body](const Request& request) {
        return request.target == "/a.bin" ? httptest::Response(200, body) : httptest::Response(404, "");
    });
    ASSERT_TRUE(server.Start());
    const std::string url = server.Url("/a.bin");
    std::string content;
    ASSERT_TRUE(fstest::ReadVirtual(url.c_str(), &content));
    EXPECT_EQ(content, body);
    EXPECT_TRUE(fstest::LogContains("File System: downloading file '" + url + "'..."));
    EXPECT_TRUE(fstest::LogContains("File System: downloading file '" + url + "' completed (" +
                                    std::to_string(body.size()) + " bytes)."));
    // The cache holds exactly the download, under its cache name.
    std::string name = CacheNameFromUrl(url.c_str()).Get();
    EXPECT_EQ(fstest::HostDirEntries(cache_), std::vector<std::string>{name.substr(strlen("cache://"))});

    // With the listener gone, a new download would fail, so the second read can only succeed from
    // the cache.
    server.Stop();
    // The first read logged "downloading" too; the mark keeps those lines out of the check that
    // follows.
    fstest::LogMark();
    content.clear();
    ASSERT_TRUE(fstest::ReadVirtual(url.c_str(), &content));
    EXPECT_EQ(content, body);
    EXPECT_FALSE(fstest::LogContains("downloading"));
    EXPECT_EQ(VQ_FileSystem_FileExists(url.c_str()), 1);
}

TEST_F(HttpSystemTest, FailedDownloadsCacheNothing) {
    const struct {
        const char* target;
        const char* message;
    } cases[] = {
        {"/missing.bin", "(status 404)."},
        {"/cut.bin", "(incomplete, 500/1000 bytes)."},
        // Redirected to a scheme that is refused: the transfer's error says so.
        {"/moved.bin", "(status 301: Protocol \"file\" not supported"},
    };
    Server server([](const Request& request) {
        // Announces 1000 bytes and closes after 500, which gives the "500/1000 bytes" in the
        // message.
        if (request.target == "/cut.bin") return httptest::CutResponse(std::string(500, 'c'), 1000);
        if (request.target == "/moved.bin") return httptest::Redirect(301, "file:///etc/passwd");
        return httptest::Response(404, "not here");
    });
    ASSERT_TRUE(server.Start());
    for (const auto& c : cases) {
        fstest::LogMark();
        const std::string url = server.Url(c.target);
        EXPECT_EQ(VQ_FileSystem_OpenFile(url.c_str(), "r"), nullptr) << c.target;
        EXPECT_TRUE(fstest::LogContains("File System: failed to download file '" + url + "' " + c.message)) << c.target;
        // Asked after the failed open, so a partial or empty file left in the cache would show up
        // here as an existing one.
        EXPECT_EQ(VQ_FileSystem_FileExists(url.c_str()), 0) << c.target;
        EXPECT_TRUE(fstest::HostDirEntries(cache_).empty()) << c.target;
    }
}

// A transfer that fails after its 200 header names why, not "(status 200)": a body past the
// size limit, a connection closed inside a chunk, a server that stops sending.
TEST_F(HttpSystemTest, FailuresAfterTheHeaderNameTheTransfersError) {
    // Starts from the current settings to keep the time limits from SetUp and change only the size
    // limit. 64 * 1024 is the 65536 that the first expected message names.
    vq_http_settings_t settings = VQI_GetHttpSettings();
    settings.max_response_bytes = 64 * 1024;
    VQI_SetHttpSettings(&settings);
    const std::string head = "HTTP/1.1 200 OK\r\nConnection: close\r\n";
    Server server([&head](const Request& request) {
        httptest::Reply reply;
        if (request.target == "/endless.bin") {
            // The head carries no Content-Length, so the client can't know the size beforehand and
            // the limit has to trip while the body arrives.
            reply.kind = httptest::Reply::kEndless;
            reply.bytes = head + "\r\n";
        } else if (request.target == "/chunk.bin") {
            // Chunk sizes are hexadecimal: 100 announces 256 bytes, but only 16 follow before the
            // connection closes.
            reply.bytes = head + "Transfer-Encoding: chunked\r\n\r\n100\r\nonly a few bytes";
        } else {
            reply.kind = httptest::Reply::kStall;
            reply.bytes = head + "\r\nsome";
        }
        return reply;
    });
    ASSERT_TRUE(server.Start());
    const struct {
        const char* target;
        const char* error;
    } cases[] = {
        {"/endless.bin", "response larger than 65536 bytes)."},
        {"/chunk.bin", "transfer closed"},
        {"/stall.bin", "Operation too slow"},
    };
    for (const auto& c : cases) {
        fstest::LogMark();
        const std::string url = server.Url(c.target);
        EXPECT_EQ(VQ_FileSystem_OpenFile(url.c_str(), "r"), nullptr) << c.target;
        // Left open after "status 200" on purpose: the transfer's error must follow as ": ...",
        // and the bare form ending in ")." must not appear.
        const std::string failed = "File System: failed to download file '" + url + "' (status 200";
        EXPECT_TRUE(fstest::LogContains(failed + ": " + c.error)) << c.target;
        EXPECT_FALSE(fstest::LogContains(failed + ").")) << c.target;
        EXPECT_TRUE(fstest::HostDirEntries(cache_).empty()) << c.target;
    }
}

TEST_F(HttpSystemTest, OnlyReadingIsPossible) {
    Server server([](const Request&) { return httptest::Response(200, "x"); });
    ASSERT_TRUE(server.Start());
    const std::string url = server.Url("/w.txt");
    EXPECT_EQ(VQ_FileSystem_OpenFile(url.c_str(), "w"), nullptr);
    EXPECT_EQ(VQ_FileSystem_OpenFile(url.c_str(), "a"), nullptr);
    // The refusal has to come before any connection is made, not from the server's answer.
    EXPECT_EQ(server.connections(), 0);
}

// The body repeats the request target, so the content shows which URL a cached file was downloaded
// from. If both URLs shared one cache name, the second read would return the first one's text.
TEST_F(HttpSystemTest, UrlsThatSanitiseAlikeKeepTheirOwnFiles) {
    Server server([](const Request& request) { return httptest::Response(200, "from " + request.target); });
    ASSERT_TRUE(server.Start());
    // Both turn into the same text once '/' and '_' are alike.
    const std::string first = server.Url("/a/b.png"), second = server.Url("/a_b.png");
    std::string content;
    ASSERT_TRUE(fstest::ReadVirtual(first.c_str(), &content));
    ASSERT_TRUE(fstest::ReadVirtual(second.c_str(), &content));
    server.Stop();
    ASSERT_TRUE(fstest::ReadVirtual(first.c_str(), &content));
    EXPECT_EQ(content, "from /a/b.png");
    ASSERT_TRUE(fstest::ReadVirtual(second.c_str(), &content));
    EXPECT_EQ(content, "from /a_b.png");
}

TEST(CacheName, NamesAreDistinctShortValidAndKeepTheType) {
    // 504 characters in all, far more than the 200 allowed below, so the name must be shortened
    // and still keep ".jpg".
    const std::string long_url = "http://example.test/" + std::string(480, 'p') + ".jpg";
    const char* urls[] = {
        "http://h/a/b.png", "http://h/a_b.png",  "http://h/a?b.png", "http://h:8080/x", "http://h/x",
        "http://h/x.PNG",   "http://h/x.tar.gz", "http://h/a..b",    long_url.c_str(),
    };
    // Collects the names of all nine URLs; two URLs with the same name would leave fewer than nine
    // entries.
    std::set<std::string> names;
    for (const char* url : urls) {
        std::string name = CacheNameFromUrl(url).Get();
        EXPECT_EQ(name.compare(0, 8, "cache://"), 0) << url;
        EXPECT_LT(name.size() - 8, 200u) << url;
        EXPECT_EQ(IsPathValid(name.c_str(), 1, 0), 1) << name;
        names.insert(name);
    }
    EXPECT_EQ(names.size(), sizeof(urls) / sizeof(urls[0]));
    // The name depends on the URL alone, which is what lets a later open find the earlier
    // download.
    EXPECT_EQ(CacheNameFromUrl("http://h/a/b.png"), CacheNameFromUrl("http://h/a/b.png"));
    // The type after the last '.' stays the last thing in the name.
    auto ends_with = [](const std::string& text, const std::string& tail) {
        return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
    };
    EXPECT_TRUE(ends_with(CacheNameFromUrl("http://h/a/b.png").Get(), ".png"));
    EXPECT_TRUE(ends_with(CacheNameFromUrl("http://h/x.tar.gz").Get(), ".gz"));
    EXPECT_TRUE(ends_with(CacheNameFromUrl(long_url.c_str()).Get(), ".jpg"));
    std::string plain = CacheNameFromUrl("http://h/x").Get();
    // Searches from the last '-' onwards, because the URL's own text stands before it.
    EXPECT_EQ(plain.find('.', plain.rfind('-')), std::string::npos);  // no made-up type
    EXPECT_EQ(std::string(CacheNameFromUrl("http://h:80/a.png").Get()).compare(0, 22, "cache://http___h_80_a-"), 0);
}

}  // namespace
