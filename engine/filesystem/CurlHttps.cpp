// The libcurl client behind the request services: one easy handle per client, one transfer
// per call, every transfer bounded by the settings of HttpClient.h.
#include <curl/curl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/CoreServices.h"
#include "core/Log.h"
#include "core/vq_api.h"
#include "filesystem/HttpClient.h"

const char* const CurlHttps::kBoundary = "----------------------------767893645827984254162548";

namespace {

const char* const kDefaultUserAgent = "VQ/1.0";
const size_t kFirstReceiveCapacity = 16 * 1024;

// Header text -> libcurl list: '\r' dropped, one line per '\n', empty lines skipped.
curl_slist* SplitHeaderLines(const char* headers) {
    // libcurl copies each appended string, so line can be reused. The caller owns the list and
    // frees it with curl_slist_free_all. "A: 1\r\nB: 2" gives the two entries "A: 1" and "B: 2";
    // the end of the text closes the last line, so that line needs no line feed.
    curl_slist* list = nullptr;
    std::string line;
    for (const char* c = headers ? headers : "";; ++c) {
        if (*c == '\n' || *c == '\0') {
            if (!line.empty()) {
                curl_slist* grown = curl_slist_append(list, line.c_str());
                if (!grown) {
                    curl_slist_free_all(list);
                    return nullptr;
                }
                list = grown;
            }
            line.clear();
            if (*c == '\0') break;
        } else if (*c != '\r') {
            line.push_back(*c);
        }
    }
    return list;
}

// The name is written between quotes in a Content-Disposition line. A quote would end the value
// early and a line break would start another header, so either one makes BuildMultipartBody refuse
// the whole body.
bool IsSafeAttachmentName(const char* name) {
    for (const char* c = name; *c; ++c) {
        if (*c == '"' || *c == '\r' || *c == '\n') return false;
    }
    return true;
}

}  // namespace

CurlHttps::CurlHttps() : boundary_(kBoundary) {}

CurlHttps::~CurlHttps() {
    Cleanup();
    ResetReceiveBuffer();
}

// Calling it while a handle exists changes nothing. Get and Post end with Cleanup, so no option of
// an earlier transfer carries over into the next one.
int CurlHttps::Init() {
    if (curl_) return 1;
    VQI_InitializeHttp();
    curl_ = curl_easy_init();
    return curl_ ? 1 : 0;
}

void CurlHttps::Cleanup() {
    if (curl_) curl_easy_cleanup((CURL*)curl_);
    curl_ = nullptr;
}

// A fixed block belongs to whoever passed it in and is only forgotten here; a block grown by
// ReceiveInto came from realloc and is freed.
void CurlHttps::ResetReceiveBuffer() {
    if (!receive_.fixed) free(receive_.data);
    receive_ = ReceiveBuffer();
}

// Get keeps using this buffer while fixed is set, so the caller must keep the memory valid until
// the buffer is reset or the client is gone. Null data gets capacity 0, which makes the first
// non-empty 200 body fail.
void CurlHttps::UseFixedReceiveBuffer(void* data, size_t capacity) {
    ResetReceiveBuffer();
    receive_.data = (uint8_t*)data;
    receive_.capacity = data ? capacity : 0;
    receive_.fixed = true;
}

// False means that a fixed block is full or memory ran out; what was received before stays as it
// was. OnReceive has checked body_bytes_ against the limit before calling, and count never exceeds
// body_bytes_, so needed is at most max_response_bytes_.
bool CurlHttps::ReceiveInto(const char* data, size_t bytes) {
    size_t needed = receive_.count + bytes;
    if (needed > receive_.capacity) {
        if (receive_.fixed) return false;
        size_t capacity = receive_.capacity ? receive_.capacity : kFirstReceiveCapacity;
        if (receive_.count == 0 && curl_) {
            // A body that announces its length is received into a block of exactly that size.
            curl_off_t announced = -1;
            if (curl_easy_getinfo((CURL*)curl_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK &&
                announced > 0 && (uint64_t)announced <= max_response_bytes_) {
                capacity = (size_t)announced;
            }
        }
        while (capacity < needed) capacity = needed * 2;
        // With 16384 bytes held in a full block and 1000 more arriving, needed is 17384 and
        // capacity is now 34768. Cutting it to the limit still leaves room, because needed is
        // never above the limit.
        if (capacity > max_response_bytes_) capacity = (size_t)max_response_bytes_;
        uint8_t* grown = (uint8_t*)realloc(receive_.data, capacity);
        if (!grown) return false;
        receive_.data = grown;
        receive_.capacity = capacity;
    }
    memcpy(receive_.data + receive_.count, data, bytes);
    receive_.count = needed;
    return true;
}

// Pieces of a non-200 answer are counted and dropped, so an error page never reaches the response
// but still falls under the size limit. The static callback gets its client through the pointer
// set as CURLOPT_WRITEDATA.
size_t CurlHttps::OnReceive(char* data, size_t size, size_t count, void* self) {
    CurlHttps* client = (CurlHttps*)self;
    size_t bytes = size * count;
    client->body_bytes_ += bytes;
    // Returning less than offered ends the transfer with a write error.
    if (client->body_bytes_ > client->max_response_bytes_) return 0;
    long code = 0;
    curl_easy_getinfo((CURL*)client->curl_, CURLINFO_RESPONSE_CODE, &code);
    if (code != 200) return bytes;  // only a 200 body is kept
    if (client->ReceiveInto(data, bytes)) return bytes;
    client->receive_failed_ = true;
    return 0;
}

size_t CurlHttps::OnDiscard(char* data, size_t size, size_t count, void* self) {
    CurlHttps* client = (CurlHttps*)self;
    size_t bytes = size * count;
    client->body_bytes_ += bytes;
    return client->body_bytes_ > client->max_response_bytes_ ? 0 : bytes;
}

// libcurl also calls this while nothing arrives, so a stalled request can still be stopped.
// cancel_ may be null; its value is read atomically, so another thread may set it to 1 during the
// transfer. A non-zero return aborts the transfer, and cancelled_ lets the callers tell that from
// a failure.
int CurlHttps::OnProgress(void* self, int64_t, int64_t, int64_t, int64_t) {
    CurlHttps* client = (CurlHttps*)self;
    bool cancel = client->cancel_ && __atomic_load_n(client->cancel_, __ATOMIC_RELAXED) == 1;
    if (cancel || VQ_IsShutdownRequested()) {
        client->cancelled_ = true;
        return 1;
    }
    return 0;
}

// Has to run before each transfer: it clears the counters and flags that the callbacks fill and
// takes over the size limit they check. libcurl copies string options such as the URL, so the
// local settings may go out of scope on return.
void CurlHttps::SetTransferOptions(const char* url, const char* user_agent) {
    CURL* curl = (CURL*)curl_;
    vq_http_settings_t settings = VQI_GetHttpSettings();
    max_response_bytes_ = settings.max_response_bytes;
    body_bytes_ = 0;
    cancelled_ = false;
    receive_failed_ = false;
    outcome_ = vq_http_outcome_t();
    curl_easy_setopt(curl, CURLOPT_URL, url);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, (long)settings.max_redirects);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, (long)settings.connect_timeout_ms);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, (long)settings.low_speed_bytes);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, (long)settings.low_speed_seconds);
    int32_t total_ms = settings.total_timeout_ms;
    // The shorter positive limit wins: settings 30000 with client 5000 gives 5000, and settings 0
    // with client 5000 also gives 5000. A client value of 0 leaves the setting as it is. libcurl
    // takes 0 as no time limit.
    if (total_timeout_ms_ > 0 && (total_ms <= 0 || total_timeout_ms_ < total_ms)) total_ms = total_timeout_ms_;
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, (long)total_ms);
    // Refuses a body whose announced length is over the limit before it is received; the count
    // kept by the callbacks covers bodies that announce none.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, (curl_off_t)settings.max_response_bytes);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!settings.ca_file.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, settings.ca_file.c_str());
    // libcurl has progress calls switched off by default; without this line OnProgress would not
    // run and a transfer could not be cancelled.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, (curl_xferinfo_callback)OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    if (user_agent) curl_easy_setopt(curl, CURLOPT_USERAGENT, user_agent);
}

int CurlHttps::Perform() {
    CURL* curl = (CURL*)curl_;
    char detail[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, detail);
    CURLcode code = curl_easy_perform(curl);
    // detail lives in this stack frame while the handle outlives it, so the pointer is taken back
    // before returning.
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    long http_code = 0;
    curl_off_t announced = -1;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &http_code);
    curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    // An answer of 404 or 500 still ends as CURLE_OK because CURLOPT_FAILONERROR is not set, so
    // Get and Post check http_code themselves.
    outcome_.http_code = http_code;
    outcome_.expected_bytes = announced >= 0 ? (int64_t)announced : -1;
    outcome_.received_bytes = (int64_t)body_bytes_;
    if (code != CURLE_OK) {
        // Our own reasons first: libcurl only sees a refused write or an aborted callback.
        if (cancelled_) {
            snprintf(outcome_.error, sizeof outcome_.error, "cancelled");
        } else if (body_bytes_ > max_response_bytes_) {
            snprintf(outcome_.error, sizeof outcome_.error, "response larger than %llu bytes",
                     (unsigned long long)max_response_bytes_);
        } else if (receive_failed_) {
            snprintf(outcome_.error, sizeof outcome_.error, "response does not fit the receive buffer");
        } else {
            snprintf(outcome_.error, sizeof outcome_.error, "%s", detail[0] ? detail : curl_easy_strerror(code));
        }
    }
    return (int)code;
}

// response->data is overwritten without being freed, so the caller clears it first, as Request
// does. On failure response is left untouched. With a null response the body stays in receive_.
int CurlHttps::Get(const char* url, vq_buffer_t* response, const char* user_agent) {
    if (!Init()) {
        VQ_Log(1, "Trying to use Curl Get, but curl init failed, aborting");
        return 0;
    }
    if (!receive_.fixed) ResetReceiveBuffer();
    receive_.count = 0;
    SetTransferOptions(url, user_agent ? user_agent : kDefaultUserAgent);
    CURL* curl = (CURL*)curl_;
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnReceive);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    int ok = 0;
    if (AcceptUrl(url)) {
        int code = Perform();
        if (code != CURLE_OK) {
            VQ_Log(1, "Curl Get failed with error message : %s", curl_easy_strerror((CURLcode)code));
        } else if (outcome_.http_code == 200) {
            ok = 1;
        }
    }
    Cleanup();
    size_t length = receive_.count;
    if (ok && response) {
        if (receive_.fixed) {
            // The caller's block stays theirs: the response gets its own copy.
            uint8_t* copy = length ? (uint8_t*)malloc(length) : nullptr;
            if (length && !copy) return 0;
            if (copy) memcpy(copy, receive_.data, length);
            response->data = copy;
        } else {
            // The received block is handed over, trimmed to the body.
            uint8_t* data = receive_.data;
            if (data && length > 0 && length < receive_.capacity) {
                uint8_t* trimmed = (uint8_t*)realloc(data, length);
                if (trimmed) data = trimmed;
            }
            if (length == 0) {
                free(data);
                data = nullptr;
            }
            response->data = data;
            // Only the record is cleared. ResetReceiveBuffer would free the block that response
            // now owns.
            receive_ = ReceiveBuffer();
        }
        response->length = (uint32_t)length;
        response->capacity = response->length;
    }
    return ok;
}

// Only 200 and 201 count as success, so a 204 is logged as a failure. libcurl keeps pointers to
// the body and the header list instead of copying them: the body must stay valid until the
// transfer ends, and the list is freed only after Cleanup has destroyed the handle.
int CurlHttps::Post(const char* url, const char* headers, const void* body, uint32_t body_length,
                    const char* user_agent) {
    if (!Init()) {
        VQ_Log(1, "Trying to use Curl Post, but curl init failed, aborting");
        return 0;
    }
    curl_slist* list = SplitHeaderLines(headers);
    bool has_agent = false;
    // A User-Agent line among the caller's headers takes precedence over the user_agent argument.
    for (curl_slist* item = list; item; item = item->next) has_agent = has_agent || strstr(item->data, "User-Agent");
    SetTransferOptions(url, has_agent ? nullptr : user_agent);
    CURL* curl = (CURL*)curl_;
    if (list) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    // A post without a body sends an empty one: libcurl would otherwise read standard input.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t)(body ? body_length : 0));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body ? body : "");
    // The answer's body is not kept, but it is bounded like any other.
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnDiscard);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    int ok = 0;
    if (AcceptUrl(url)) {
        int code = Perform();
        long http_code = code == CURLE_OK ? outcome_.http_code : 0;
        if (http_code == 200 || http_code == 201) {
            ok = 1;
        } else {
            VQ_Log(1, "Curl Post failed with http response code %lu", (unsigned long)http_code);
        }
    }
    Cleanup();
    curl_slist_free_all(list);
    return ok;
}

// Each part is a delimiter line, two header lines, a blank line, the data and a line break; a last
// delimiter with two trailing dashes closes the body. *body changes only on success. A null data
// pointer is accepted when size is 0.
bool CurlHttps::BuildMultipartBody(const vq_named_data_t* attachments, int count, std::string* body) const {
    std::string out;
    for (int i = 0; i < count; ++i) {
        const vq_named_data_t& part = attachments[i];
        if (!IsSafeAttachmentName(part.name.Get()) || (!part.data && part.size > 0)) return false;
        out += "--" + boundary_ + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"";
        out += part.name.Get();
        out += "\"\r\nContent-Type: application/x-www-form-urlencoded\r\n\r\n";
        if (part.size) out.append((const char*)part.data, part.size);
        out += "\r\n";
        // Post takes a 32-bit length, so the cast in PostMultipart would cut a larger size short.
        // Checking after each part stops the growth early.
        if (out.size() >= 0xFFFFFFFFull) return false;
    }
    out += "--" + boundary_ + "--\r\n";
    if (out.size() >= 0xFFFFFFFFull) return false;
    body->swap(out);
    return true;
}

std::string CurlHttps::BuildMultipartHeaders() const {
    // libcurl writes the Content-Length of the body itself.
    return "Content-Type: multipart/form-data; boundary=" + boundary_ + "\n";
}

int CurlHttps::PostMultipart(const char* url, const vq_named_data_t* attachments, int count, const char* user_agent) {
    if (count < 1 || !attachments) {
        VQ_Log(1, "Trying to post data with zero attachments");
        return VQ_HTTP_STATUS_NO_BUFFER;
    }
    std::string body;
    if (!BuildMultipartBody(attachments, count, &body)) {
        VQ_Log(1, "Trying to post an attachment with an unusable name or data");
        return VQ_HTTP_STATUS_FAILED;
    }
    std::string headers = BuildMultipartHeaders();
    int ok =
        Post(url, headers.c_str(), body.data(), (uint32_t)body.size(), user_agent ? user_agent : kDefaultUserAgent);
    // Tested before ok because a cancelled transfer also makes Post return 0. Cancelling can
    // happen in mid-transfer, so this status does not prove that the server received nothing.
    if (cancelled_) return VQ_HTTP_STATUS_NOT_SENT;
    return ok ? VQ_HTTP_STATUS_OK : VQ_HTTP_STATUS_FAILED;
}

// A GET frees whatever response held, so its data must be null or come from malloc. The response
// is emptied before the transfer and stays empty when the GET fails.
int CurlHttps::Request(int type, const char* url, const char* headers, const void* body, uint32_t body_length,
                       vq_buffer_t* response) {
    int ok;
    if (type == VQ_HTTP_POST) {
        const char* agent = headers && strstr(headers, "User-Agent") ? nullptr : kDefaultUserAgent;
        ok = Post(url, headers, body, body_length, agent);
    } else if (type == VQ_HTTP_GET) {
        if (!response) {
            VQ_Log(1, "in data buffer is nullptr");
            return VQ_HTTP_STATUS_NO_BUFFER;
        }
        free(response->data);
        response->data = nullptr;
        response->length = 0;
        response->capacity = 0;
        ok = Get(url, response, kDefaultUserAgent);
    } else {
        VQ_Log(1, "Invalid internal http(s) request type %d", type);
        return VQ_HTTP_STATUS_BAD_TYPE;
    }
    if (cancelled_) return VQ_HTTP_STATUS_NOT_SENT;
    return ok ? VQ_HTTP_STATUS_OK : VQ_HTTP_STATUS_FAILED;
}
