// The request services of the service table, the transfer limits and libcurl's one-time set-up.
#include <curl/curl.h>
#include <string.h>

#include <mutex>

#include "core/CoreServices.h"
#include "core/Log.h"
#include "core/ProgramDescription.h"
#include "core/vq_api.h"
#include "filesystem/HttpClient.h"

namespace {

// Guards g_settings. Both accessors copy the whole struct under this lock, so a caller gets its
// own snapshot and holds no reference to the shared one.
std::mutex g_settings_mutex;
vq_http_settings_t g_settings;
std::once_flag g_curl_once;

// "Mozilla/5.0 (<program id>/<version>; <platform>)".
std::string UserAgentLine() {
    vq_program_t* program = VQI_GetCurrentProgram();
    const char* id = program ? program->id : "";
    const char* version = program ? program->version : "";
    const char* platform = VQI_GetPlatformName(VQI_GetDeviceInfo()->platform_kind);
    nString line;
    // The precision caps each read at the field's own size, so an id that fills its array needs no
    // terminator. sizeof does not evaluate its operand, so it is fine even when program is null.
    line.Format("User-Agent: Mozilla/5.0 (%.*s/%.*s; %s)\r\n", (int)sizeof(program->id), id,
                (int)sizeof(program->version), version, platform ? platform : "UNKNOWN");
    return line.Get();
}

}  // namespace

vq_http_settings_t VQI_GetHttpSettings() {
    std::lock_guard<std::mutex> lock(g_settings_mutex);
    return g_settings;
}

void VQI_SetHttpSettings(const vq_http_settings_t* settings) {
    std::lock_guard<std::mutex> lock(g_settings_mutex);
    // Null puts the default-constructed settings back.
    g_settings = settings ? *settings : vq_http_settings_t();
    // A cap of 0xFFFFFFFF is stored as 0xFFFFFFFE; other values, such as 4096, are kept as given.
    if (g_settings.max_response_bytes == 0xFFFFFFFFu) g_settings.max_response_bytes = 0xFFFFFFFEu;
}

void VQI_InitializeHttp() {
    // curl_global_init sets up process-wide state, so concurrent first callers wait here until one
    // has run it. The lambda returns normally on failure too, so a failed set-up is logged and not
    // tried again.
    std::call_once(g_curl_once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) VQ_Log(2, "HTTP: libcurl could not be initialised.");
    });
}

int HttpRequestWithHeaders(int type, const char* url, const char* content_type, const void* body, uint32_t body_length,
                           int ignored, vq_buffer_t* response, int* cancel, vq_http_outcome_t* outcome) {
    (void)ignored;
    // Cleared first, so the early returns below do not leave an earlier request's result in it.
    if (outcome) *outcome = vq_http_outcome_t();
    if (!content_type) content_type = "application/octet-stream";
    if (strpbrk(content_type, "\r\n")) {
        // A content type must not add header lines of its own.
        VQ_Log(1, "Invalid http content type");
        return VQ_HTTP_STATUS_FAILED;
    }
    // Host and Content-Length come from libcurl, which knows the URL and the body.
    std::string headers = "Accept: */*\r\n";
    headers += UserAgentLine();
    headers += "Accept-Language: en-us\r\n";
    headers += "Content-Type: ";
    headers += content_type;
    headers += "\r\n";
    // The last check before a client exists. Relaxed order is enough, because only the flag's own
    // value matters here, not other data written before it.
    if ((cancel && __atomic_load_n(cancel, __ATOMIC_RELAXED) == 1) || VQ_IsShutdownRequested()) {
        return VQ_HTTP_STATUS_NOT_SENT;
    }
    // The empty line that ends the header block.
    headers += "\r\n";
    CurlHttps client;
    client.SetCancelFlag(cancel);
    int status = client.Request(type, url, headers.c_str(), body, body_length, response);
    if (outcome) *outcome = client.Outcome();
    return status;
}

int VQ_HttpRequest(int type, const char* url, const char* content_type, const void* body, uint32_t body_length,
                   vq_buffer_t** response, int* cancel) {
    vq_buffer_t* buffer = nullptr;
    // The buffer is handed over before the request runs, so the caller has one to release whatever
    // status comes back.
    if (response) {
        buffer = VQ_CreateByteBuffer(0);
        *response = buffer;
    }
    return HttpRequestWithHeaders(type, url, content_type, body, body_length, 0, buffer, cancel);
}

// Unlike VQ_HttpRequest, this passes on the caller's header text as it stands: no default lines
// are added, and no cancel flag is set.
int VQ_HttpsRequest(int type, const char* url, const char* headers, void* ignored, const void* body,
                    uint32_t body_length, vq_buffer_t** second, vq_buffer_t** response) {
    (void)ignored;
    if (second) *second = VQ_CreateByteBuffer(0);
    vq_buffer_t* buffer = nullptr;
    if (response) {
        buffer = VQ_CreateByteBuffer(0);
        *response = buffer;
    }
    CurlHttps client;
    return client.Request(type, url, headers ? headers : "", body, body_length, buffer);
}

int VQ_HttpsPostMultipart(const char* url, void* ignored, const vq_named_data_t* attachments, int count, void* ignored2,
                          void* ignored3, const char* user_agent) {
    (void)ignored;
    (void)ignored2;
    (void)ignored3;
    CurlHttps client;
    return client.PostMultipart(url, attachments, count, user_agent);
}
