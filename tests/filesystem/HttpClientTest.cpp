/*
 * Exercises the HTTP client against a server that each test starts with its own handler. The
 * fixture installs a program identity and short limits before each test and clears both
 * afterwards. A test makes its request, then compares the returned status and buffers with what
 * the server recorded. A connection count of 0 shows that a request was refused before it reached
 * the network. Most tests go through the service functions, while the last one uses a CurlHttps
 * object directly.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "FsTestSupport.h"
#include "HttpTestSupport.h"
#include "core/CoreServices.h"
#include "core/ProgramDescription.h"
#include "core/vq_api.h"
#include "filesystem/HttpClient.h"

namespace {

using httptest::Reply;
using httptest::Request;
using httptest::Server;

// Agent expected in the generated POST headers. Its name and version must match the id and version
// that SetUp() stores in program_.
const char* const kUserAgent = "Mozilla/5.0 (kvorn/0.1.0; LINUX)";

// Uses the stored length, so a body with zero bytes in it survives and no terminator is needed. A
// missing buffer and a buffer without data both read as empty text.
std::string BufferText(const vq_buffer_t* buffer) {
    if (!buffer || !buffer->data) return std::string();
    return std::string((const char*)buffer->data, buffer->length);
}

// The steady clock is not moved by changes to the system time, so the duration limits below stay
// meaningful.
double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Short limits, so that every bounded failure ends in about a second.
vq_http_settings_t TestSettings() {
    vq_http_settings_t settings;
    settings.connect_timeout_ms = 2000;
    settings.low_speed_bytes = 1024;
    // Together with the byte limit above, this ends a transfer that stays below 1024 bytes per
    // second for one second. It is what ends a stalled answer before the total limit does.
    settings.low_speed_seconds = 1;
    settings.total_timeout_ms = 4000;
    // 1048576 bytes, half the size of the oversized body used in BadAnswersEndWithinTheirLimits.
    settings.max_response_bytes = 1 << 20;
    // With the first request this allows 11 requests in a redirect loop, the bound checked further
    // down.
    settings.max_redirects = 10;
    return settings;
}

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        memset(&program_, 0, sizeof(program_));
        strcpy(program_.id, "kvorn");
        strcpy(program_.version, "0.1.0");
        // The address of a fixture member is handed over, so TearDown() must clear it before the
        // fixture is destroyed.
        VQI_SetCurrentProgram(&program_);
        VQI_GetDeviceInfo()->platform_kind = 3;
        vq_http_settings_t settings = TestSettings();
        VQI_SetHttpSettings(&settings);
        fstest::LogMark();
    }
    void TearDown() override {
        VQI_SetHttpSettings(nullptr);
        VQI_SetCurrentProgram(nullptr);
    }

    // A GET through the service; the body in *text.
    int Get(const std::string& url, std::string* text, int* cancel = nullptr) {
        vq_buffer_t* response = nullptr;
        int status = VQ_HttpRequest(VQ_HTTP_GET, url.c_str(), nullptr, nullptr, 0, &response, cancel);
        // The buffer object is expected even when the request fails or is cancelled. Only its
        // contents are missing then, so the caller has something to free in each case.
        EXPECT_NE(response, nullptr);
        *text = BufferText(response);
        // A failed GET must not hand out a partial body or an error page: both length and data
        // stay empty.
        if (response && status != 200) {
            EXPECT_EQ(response->length, 0u);
            EXPECT_EQ(response->data, nullptr);
        }
        VQ_FreeByteBuffer(response);
        return status;
    }

    vq_program_t program_;
};

TEST_F(HttpClientTest, GetGivesTheBodyOfTheFinalPage) {
    Server server([](const Request& request) {
        if (request.target == "/old") return httptest::Redirect(301, "/new");
        if (request.target == "/new") return httptest::Response(200, "final page");
        return httptest::Response(200, "hello");
    });
    ASSERT_TRUE(server.Start());
    vq_buffer_t* response = nullptr;
    EXPECT_EQ(VQ_HttpRequest(VQ_HTTP_GET, server.Url("/a").c_str(), nullptr, nullptr, 0, &response, nullptr), 200);
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(BufferText(response), "hello");
    // The capacity equals the five bytes of "hello", so the returned buffer has no spare room.
    EXPECT_EQ(response->capacity, 5u);
    VQ_FreeByteBuffer(response);

    std::string text;
    // The 301 from /old is followed to /new, and the caller sees only the last status and body.
    EXPECT_EQ(Get(server.Url("/old"), &text), 200);
    EXPECT_EQ(text, "final page");
    // The GET carries the client's own agent, not the generated header text.
    EXPECT_EQ(server.requests().back().Header("User-Agent"), "VQ/1.0");
}

TEST_F(HttpClientTest, GetAnsweredWithoutContentFails) {
    // For a GET even 204 counts as a failure, because it brings no body. The page sent with 404
    // and 500 is thrown away, which Get() checks.
    for (int code : {204, 404, 500}) {
        Server server([code](const Request&) { return httptest::Response(code, code == 204 ? "" : "page"); });
        ASSERT_TRUE(server.Start());
        std::string text;
        EXPECT_EQ(Get(server.Url("/x"), &text), 0) << code;
    }
}

TEST_F(HttpClientTest, PostCarriesGeneratedHeadersAndLibcurlsHost) {
    Server server([](const Request&) { return httptest::Response(200, "ok"); });
    ASSERT_TRUE(server.Start());
    // A POST may pass no response buffer, unlike a GET, which is refused without one.
    int status = VQ_HttpRequest(VQ_HTTP_POST, server.Url("/post").c_str(), "text/plain", "abc", 3, nullptr, nullptr);
    EXPECT_EQ(status, 200);
    ASSERT_EQ(server.requests().size(), 1u);
    const Request request = server.requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.Header("User-Agent"), kUserAgent);
    // The port is part of the expected value, since the server does not listen on the default HTTP
    // port.
    EXPECT_EQ(request.Header("Host"), "127.0.0.1:" + std::to_string(server.port()));
    EXPECT_EQ(request.Header("Content-Length"), "3");
    EXPECT_EQ(request.Header("Content-Type"), "text/plain");
    EXPECT_EQ(request.Header("Accept-Language"), "en-us");
    EXPECT_EQ(request.body, "abc");
    // One Host and one Content-Length line: none are built by hand.
    std::string head = request.head;
    // The first and the last match are at the same place only when the header occurs once.
    EXPECT_EQ(head.find("Host:"), head.rfind("Host:"));
    EXPECT_EQ(head.find("Content-Length:"), head.rfind("Content-Length:"));
}

TEST_F(HttpClientTest, PostSucceedsOnlyFor200And201) {
    const struct {
        int code;
        // A 201 is reported as 200, so callers compare with a single success value. Other codes
        // become 0, even 204.
        int status;
    } cases[] = {{200, 200}, {201, 200}, {204, 0}, {404, 0}};
    for (const auto& c : cases) {
        Server server([&c](const Request&) { return httptest::Response(c.code, ""); });
        ASSERT_TRUE(server.Start());
        // Moves the mark for each case, so a warning logged for an earlier code cannot satisfy
        // this one.
        fstest::LogMark();
        EXPECT_EQ(VQ_HttpRequest(VQ_HTTP_POST, server.Url("/p").c_str(), nullptr, "x", 1, nullptr, nullptr), c.status)
            << c.code;
        bool warned = fstest::LogContains("Curl Post failed with http response code " + std::to_string(c.code));
        EXPECT_EQ(warned, c.status == 0) << c.code;
    }
}

TEST_F(HttpClientTest, BodylessPostSendsAnEmptyBodyNotStandardInput) {
    Server server([](const Request&) { return httptest::Response(200, ""); });
    ASSERT_TRUE(server.Start());
    // Standard input becomes a pipe nobody writes to: reading it would stall the transfer.
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    // Keeps a duplicate of the real standard input, so that descriptor 0 can be put back after the
    // request.
    int saved_stdin = dup(0);
    dup2(pipe_fds[0], 0);
    int status = VQ_HttpRequest(VQ_HTTP_POST, server.Url("/p").c_str(), nullptr, nullptr, 0, nullptr, nullptr);
    // Restored before the checks below, because a failing ASSERT leaves the test at once and would
    // leave the pipe in place for later tests.
    dup2(saved_stdin, 0);
    close(saved_stdin);
    close(pipe_fds[0]);
    // The write end stays open during the request. Closed earlier, it would give a reader end of
    // file instead of a stall, and the test would prove nothing.
    close(pipe_fds[1]);
    EXPECT_EQ(status, 200);
    ASSERT_EQ(server.requests().size(), 1u);
    // An explicit zero length and no chunked encoding show that the client knew the body was empty
    // before sending.
    EXPECT_EQ(server.requests()[0].Header("Content-Length"), "0");
    EXPECT_FALSE(server.requests()[0].HasHeader("Transfer-Encoding"));
    EXPECT_EQ(server.requests()[0].body, "");
}

TEST_F(HttpClientTest, MultipartPostOfTwoAttachments) {
    Server server([](const Request&) { return httptest::Response(200, ""); });
    ASSERT_TRUE(server.Start());
    vq_named_data_t parts[2] = {};
    parts[0].name.Set("one.txt");
    parts[0].data = "AAA";
    parts[0].size = 3;
    parts[1].name.Set("two.bin");
    parts[1].data = "BB";
    parts[1].size = 2;
    EXPECT_EQ(VQ_HttpsPostMultipart(server.Url("/up").c_str(), nullptr, parts, 2, nullptr, nullptr, nullptr), 200);
    ASSERT_EQ(server.requests().size(), 1u);
    const Request request = server.requests()[0];
    const std::string boundary = "----------------------------767893645827984254162548";
    // Builds one part as the server should receive it: delimiter line, two headers, an empty line
    // and the raw data. The line break after the data belongs to the next delimiter, so it is
    // added outside.
    auto part = [&](const char* name, const char* data) {
        return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + name +
               "\"\r\nContent-Type: application/x-www-form-urlencoded\r\n\r\n" + data;
    };
    // The closing delimiter has two dashes in front of the boundary, like the others, and two more
    // behind it.
    std::string expected = part("one.txt", "AAA") + "\r\n" + part("two.bin", "BB") + "\r\n" +
                           "------------------------------767893645827984254162548--\r\n";
    EXPECT_EQ(request.body, expected);
    EXPECT_EQ(request.Header("Content-Type"), "multipart/form-data; boundary=" + boundary);
    // The length covers the delimiters and part headers too, not just the five bytes of data.
    EXPECT_EQ(request.Header("Content-Length"), std::to_string(expected.size()));
    // Multipart posts carry the client's own agent, as a GET does, and not the generated one.
    EXPECT_EQ(request.Header("User-Agent"), "VQ/1.0");
}

TEST_F(HttpClientTest, MultipartRefusesNoAttachmentsAndUnsafeNames) {
    Server server([](const Request&) { return httptest::Response(200, ""); });
    ASSERT_TRUE(server.Start());
    // Zero attachments is a usage error with its own code, -10, while a bad name below gives 0.
    EXPECT_EQ(VQ_HttpsPostMultipart(server.Url("/up").c_str(), nullptr, nullptr, 0, nullptr, nullptr, nullptr), -10);
    EXPECT_TRUE(fstest::LogContains("Trying to post data with zero attachments"));
    // The name is written inside quotes in a header line. A quote would end the file name early,
    // and a line break would start a new header.
    for (const char* name : {"a\"b", "a\rb", "a\nContent-Type: x"}) {
        vq_named_data_t part = {};
        part.name.Set(name);
        part.data = "x";
        part.size = 1;
        EXPECT_EQ(VQ_HttpsPostMultipart(server.Url("/up").c_str(), nullptr, &part, 1, nullptr, nullptr, nullptr), 0)
            << name;
    }
    // Also covers the call without attachments: all four refusals happen before a connection is
    // opened.
    EXPECT_EQ(server.connections(), 0);
}

TEST_F(HttpClientTest, CancelFlagOneSendsNothingTwoProceeds) {
    Server server([](const Request&) { return httptest::Response(200, "body"); });
    ASSERT_TRUE(server.Start());
    int cancel = 1;
    std::string text;
    // A flag that is already 1 gives -4 for GET and POST alike, and neither connects.
    EXPECT_EQ(Get(server.Url("/c"), &text, &cancel), -4);
    EXPECT_EQ(VQ_HttpRequest(VQ_HTTP_POST, server.Url("/c").c_str(), nullptr, "x", 1, nullptr, &cancel), -4);
    EXPECT_EQ(server.connections(), 0);
    // Being nonzero is not enough to cancel: with 2 the request runs as usual.
    cancel = 2;
    EXPECT_EQ(Get(server.Url("/c"), &text, &cancel), 200);
    EXPECT_EQ(text, "body");
}

TEST_F(HttpClientTest, UnknownTypeAndMissingBufferAreRefused) {
    Server server([](const Request&) { return httptest::Response(200, "body"); });
    ASSERT_TRUE(server.Start());
    vq_buffer_t* response = nullptr;
    // An unknown request type is refused with -7, before the URL is contacted.
    EXPECT_EQ(VQ_HttpRequest(3, server.Url("/t").c_str(), nullptr, nullptr, 0, &response, nullptr), -7);
    EXPECT_TRUE(fstest::LogContains("Invalid internal http(s) request type 3"));
    VQ_FreeByteBuffer(response);
    // A GET without a place for its body is refused with -10.
    EXPECT_EQ(VQ_HttpRequest(VQ_HTTP_GET, server.Url("/t").c_str(), nullptr, nullptr, 0, nullptr, nullptr), -10);
    EXPECT_TRUE(fstest::LogContains("in data buffer is nullptr"));
    // A content type cannot smuggle in header lines.
    EXPECT_EQ(
        VQ_HttpRequest(VQ_HTTP_POST, server.Url("/t").c_str(), "text/plain\r\nX-Evil: 1", "x", 1, nullptr, nullptr), 0);
    EXPECT_EQ(server.connections(), 0);
}

TEST_F(HttpClientTest, HttpsRequestSendsTheCallersHeaders) {
    Server server([](const Request&) { return httptest::Response(201, "created"); });
    ASSERT_TRUE(server.Start());
    vq_buffer_t* second = nullptr;
    vq_buffer_t* response = nullptr;
    // Extra headers are passed as one string, each line ended by CR LF. The caller's User-Agent
    // must replace the default one, which the single-occurrence check below confirms.
    int status = VQ_HttpsRequest(VQ_HTTP_POST, server.Url("/h").c_str(), "X-Test: 1\r\nUser-Agent: custom/2\r\n",
                                 nullptr, "{}", 2, &second, &response);
    EXPECT_EQ(status, 200);
    // Both output buffers are created even though they stay empty, and the caller has to free
    // both.
    ASSERT_NE(second, nullptr);
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(second->length, 0u);
    EXPECT_EQ(response->length, 0u);  // a POST keeps no answer
    VQ_FreeByteBuffer(second);
    VQ_FreeByteBuffer(response);
    ASSERT_EQ(server.requests().size(), 1u);
    const Request request = server.requests()[0];
    EXPECT_EQ(request.Header("X-Test"), "1");
    EXPECT_EQ(request.Header("User-Agent"), "custom/2");
    EXPECT_EQ(request.head.find("User-Agent:"), request.head.rfind("User-Agent:"));
}

// Each hostile or broken answer ends within the short limits, with 0 and an empty buffer.
TEST_F(HttpClientTest, BadAnswersEndWithinTheirLimits) {
    // 2097152 bytes, twice the response limit in TestSettings().
    const std::string big(2 << 20, 'b');
    const struct {
        const char* name;
        std::function<Reply(const Request&)> handler;
    } cases[] = {
        {"stalled before the head",
         [](const Request&) {
             Reply r;
             r.kind = Reply::kStall;
             return r;
         }},
        {"stalled in the body",
         [](const Request&) {
             Reply r = httptest::CutResponse("part", 1000);
             r.kind = Reply::kStall;
             return r;
         }},
        {"endless body",
         [](const Request&) {
             Reply r;
             // The head gives no length, so the body would end only when the connection closes.
             // The client's own limits have to stop it.
             r.kind = Reply::kEndless;
             r.bytes = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
             return r;
         }},
        {"endless chunks",
         [](const Request&) {
             Reply r;
             r.kind = Reply::kEndlessChunks;
             // Chunked encoding announces no total size either, so the size cannot be refused from
             // the head alone.
             r.bytes = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
             return r;
         }},
        {"body over the size limit", [&big](const Request&) { return httptest::Response(200, big); }},
        {"redirect loop", [](const Request& request) { return httptest::Redirect(302, request.target + "x"); }},
        {"redirect to a file", [](const Request&) { return httptest::Redirect(301, "file:///etc/passwd"); }},
        {"redirect to ftp", [](const Request&) { return httptest::Redirect(301, "ftp://127.0.0.1/a"); }},
        {"garbage",
         [](const Request&) {
             return Reply{Reply::kSend, "\x01\x02garbage\r\n\r\n", nullptr};
         }},
        {"length beyond the body", [](const Request&) { return httptest::CutResponse("half", 8); }},
    };
    for (const auto& c : cases) {
        Server server(c.handler);
        ASSERT_TRUE(server.Start());
        auto start = std::chrono::steady_clock::now();
        std::string text;
        EXPECT_EQ(Get(server.Url("/b"), &text), 0) << c.name;
        // Leaves room above the total limit of four seconds for slow test machines.
        EXPECT_LT(SecondsSince(start), 8.0) << c.name;
        // One first request plus ten redirects. The redirect loop adds an "x" to its target each
        // time, so no address repeats and only the count can end it.
        EXPECT_LE(server.connections(), 11) << c.name;
    }
}

TEST_F(HttpClientTest, CancelMidTransferEndsWithNotSent) {
    Server server([](const Request&) {
        // The answer begins and then stalls, so the client is waiting inside a transfer when the
        // flag changes.
        Reply r = httptest::CutResponse("part", 100000);
        r.kind = Reply::kStall;
        return r;
    });
    ASSERT_TRUE(server.Start());
    vq_http_settings_t settings = TestSettings();
    settings.low_speed_seconds = 60;  // only the flag may end it
    settings.total_timeout_ms = 60000;
    VQI_SetHttpSettings(&settings);
    int cancel = 0;
    std::thread canceller([&cancel] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // Stored atomically because the request is still running on the main thread while this
        // thread changes the flag.
        __atomic_store_n(&cancel, 1, __ATOMIC_RELAXED);
    });
    auto start = std::chrono::steady_clock::now();
    std::string text;
    EXPECT_EQ(Get(server.Url("/slow"), &text, &cancel), -4);
    // The thread refers to the local cancel, so it must finish before the test returns.
    canceller.join();
    // Far below the 60 second limits, so a pass means that the flag ended the transfer.
    EXPECT_LT(SecondsSince(start), 10.0);
    // Unlike a flag set beforehand, this one takes effect after the server has been reached.
    EXPECT_EQ(server.connections(), 1);
}

TEST_F(HttpClientTest, HttpsVerifiesThePeer) {
    fstest::TempDir folder;
    httptest::TlsFiles tls;
    ASSERT_TRUE(tls.Make(folder.path()));
    Server server([](const Request&) { return httptest::Response(200, "secret"); });
    ASSERT_TRUE(server.Start(&tls));
    std::string text;
    // A self-signed certificate is refused ...
    EXPECT_EQ(Get(server.Url("/s"), &text), 0);
    // The handshake fails first, so the request itself is never sent to the unverified server.
    EXPECT_TRUE(server.requests().empty());
    // ... and accepted once it is a trust anchor: verification stays on either way.
    vq_http_settings_t settings = TestSettings();
    settings.ca_file = tls.cert;
    VQI_SetHttpSettings(&settings);
    EXPECT_EQ(Get(server.Url("/s"), &text), 200);
    EXPECT_EQ(text, "secret");
}

TEST_F(HttpClientTest, FixedReceiveBufferIsNeverOverrun) {
    Server server([](const Request& request) {
        return httptest::Response(200, request.target == "/small" ? std::string(10, 's') : std::string(100, 'l'));
    });
    ASSERT_TRUE(server.Start());
    // Sixteen bytes for the client and one guard byte behind them, which must keep its 'g'.
    char block[17];
    memset(block, 'g', sizeof(block));
    CurlHttps client;
    client.UseFixedReceiveBuffer(block, 16);
    vq_buffer_t response = {};
    // This method returns 1 or 0, not an HTTP status. A body of 100 bytes does not fit into 16, so
    // the whole request fails instead of giving a shortened body.
    EXPECT_EQ(client.Get(server.Url("/large").c_str(), &response, nullptr), 0);
    EXPECT_EQ(block[16], 'g');
    EXPECT_EQ(response.data, nullptr);
    CurlHttps small_client;
    small_client.UseFixedReceiveBuffer(block, 16);
    EXPECT_EQ(small_client.Get(server.Url("/small").c_str(), &response, nullptr), 1);
    EXPECT_EQ(BufferText(&response), std::string(10, 's'));
    // The result is separate memory and does not point into the caller's block, so the block can
    // be reused.
    EXPECT_NE(response.data, (uint8_t*)block);
    // The buffer object is on the stack, so only its data is freed here.
    free(response.data);
}

}  // namespace
