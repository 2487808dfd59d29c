// Serves the input as the raw answer of an in-process loopback server, to a GET through the
// request service and to an http:// open. A transfer ends with 200 and a bounded body or with
// a failure and an empty buffer; a failed download caches nothing.

#include <dirent.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <mutex>
#include <string>

#include "../HttpTestSupport.h"
#include "FuzzFileSystem.h"
#include "core/CoreServices.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/HTTPSystem.h"
#include "filesystem/HttpClient.h"

namespace {

// Each request gets its own copy: a worker still sending an earlier answer (after the client gave
// up on it) must not read the string the next input is written into.
std::mutex g_answer_mutex;
std::string g_answer;
const uint32_t kMaxResponse = 1 << 20;

httptest::Server* StartServer() {
    vq_http_settings_t settings;
    settings.connect_timeout_ms = 1000;
    settings.low_speed_seconds = 1;
    settings.total_timeout_ms = 2000;
    settings.max_response_bytes = kMaxResponse;
    VQI_SetHttpSettings(&settings);
    httptest::Server* server = new httptest::Server([](const httptest::Request&) {
        httptest::Reply reply;
        std::lock_guard<std::mutex> lock(g_answer_mutex);
        reply.bytes = g_answer;
        return reply;
    });
    if (!server->Start()) abort();
    // The workers end before the leak check at exit; one cut off mid-request would be reported.
    static httptest::Server* running = server;
    atexit([] { running->Stop(); });
    return server;
}

int CountFiles(const std::string& folder) {
    int count = 0;
    if (DIR* dir = opendir(folder.c_str())) {
        while (struct dirent* entry = readdir(dir)) count += entry->d_name[0] != '.';
        closedir(dir);
    }
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& cache = fuzzfs::SetUpFileSystems();
    static httptest::Server* server = StartServer();
    static unsigned serial = 0;
    {
        std::lock_guard<std::mutex> lock(g_answer_mutex);
        g_answer.assign((const char*)data, size);
    }

    vq_buffer_t* response = nullptr;
    std::string url = server->Url("/r" + std::to_string(serial++) + ".bin");
    int status = VQ_HttpRequest(2, url.c_str(), nullptr, nullptr, 0, &response, nullptr);
    if (!response) abort();
    if (status == 200 ? response->length > kMaxResponse : (response->length != 0 || response->data)) abort();
    if (status != 200 && status != 0) abort();
    VQ_FreeByteBuffer(response);

    std::string content;
    url = server->Url("/f" + std::to_string(serial++) + ".bin");
    bool opened = fuzzfs::ReadWholeFile(url.c_str(), &content);
    int cached = CountFiles(cache);
    if (opened != (cached == 1) || content.size() > kMaxResponse) abort();
    if (opened) VQ_FileSystem_DeleteFile(CacheNameFromUrl(url.c_str()).Get());
    return 0;
}
