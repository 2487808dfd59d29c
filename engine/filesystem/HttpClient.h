#pragma once
// The HTTP client: synchronous requests on the calling thread through libcurl's easy
// interface. Every transfer is bounded (connect time, a minimum speed, total time, response
// size, redirects) and speaks only http and https, also when redirected; TLS peers are
// always verified. A client object serves one request.

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "core/vq_types.h"

struct vq_named_data_t;

// Request types.
enum { VQ_HTTP_POST = 1, VQ_HTTP_GET = 2 };

// Status values of the request services.
enum {
    VQ_HTTP_STATUS_OK = 200,
    VQ_HTTP_STATUS_FAILED = 0,
    VQ_HTTP_STATUS_NOT_SENT = -4,  // cancel flag 1 or shutdown, before or during the transfer
    VQ_HTTP_STATUS_BAD_TYPE = -7,
    VQ_HTTP_STATUS_NO_BUFFER = -10,  // GET without a response buffer, or no attachments
};

// Limits of every transfer. Tests shorten them; the game keeps the defaults.
struct vq_http_settings_t {
    int32_t connect_timeout_ms = 15000;
    int32_t low_speed_bytes = 1024;  // a transfer slower than this ...
    int32_t low_speed_seconds = 30;  // ... for this long is ended
    int32_t total_timeout_ms = 300000;
    uint32_t max_response_bytes = 256u * 1024u * 1024u;
    int32_t max_redirects = 10;
    std::string ca_file;  // extra trust anchors (a test's own certificate); empty: the system's
};

vq_http_settings_t VQI_GetHttpSettings();
// Null restores the defaults.
void VQI_SetHttpSettings(const vq_http_settings_t* settings);

// Initialises libcurl once for the process (pre-initialisation; clients call it too).
void VQI_InitializeHttp();

// What a transfer came to, for callers that report more than the status.
struct vq_http_outcome_t {
    long http_code = 0;           // the final response's code; 0 when none arrived
    int64_t expected_bytes = -1;  // the final response's Content-Length; -1 when not given
    int64_t received_bytes = 0;   // body bytes of the final response that arrived
    // Why the transfer failed (also after a 200 header: a stall, a cut connection, a body past
    // the size limit, a cancel); empty when it completed.
    char error[256] = {};
};

// The client interface, in slot order.
class HttpsInterface {
public:
    virtual ~HttpsInterface() {}
    // 200 or 0; -10 for no attachments.
    virtual int PostMultipart(const char* url, const vq_named_data_t* attachments, int count,
                              const char* user_agent) = 0;
    // type 1 POST, 2 GET -> 200, 0, -4, -7 or -10.
    virtual int Request(int type, const char* url, const char* headers, const void* body, uint32_t body_length,
                        vq_buffer_t* response) = 0;
    // 1 on success (a final 200), else 0.
    virtual int Get(const char* url, vq_buffer_t* response, const char* user_agent) = 0;
    // 1 on success (a final 200 or 201), else 0.
    virtual int Post(const char* url, const char* headers, const void* body, uint32_t body_length,
                     const char* user_agent) = 0;
    virtual int AcceptUrl(const char* url) = 0;
    virtual int Init() = 0;
    virtual void Cleanup() = 0;
};

class CurlHttps : public HttpsInterface {
public:
    CurlHttps();
    ~CurlHttps() override;

    int PostMultipart(const char* url, const vq_named_data_t* attachments, int count, const char* user_agent) override;
    int Request(int type, const char* url, const char* headers, const void* body, uint32_t body_length,
                vq_buffer_t* response) override;
    int Get(const char* url, vq_buffer_t* response, const char* user_agent) override;
    int Post(const char* url, const char* headers, const void* body, uint32_t body_length,
             const char* user_agent) override;
    int AcceptUrl(const char* url) override { return 1; }
    int Init() override;
    void Cleanup() override;

    // A flag another thread may set to 1 to end the transfer (null: none).
    void SetCancelFlag(const int* cancel) { cancel_ = cancel; }
    // Receives into the caller's block instead of a growing one: a body that does not fit
    // fails the transfer. The client neither grows nor frees the block.
    void UseFixedReceiveBuffer(void* data, size_t capacity);
    // A total time limit of this client's own, shorter than the settings' (0: the settings').
    void SetTotalTimeoutMs(int32_t milliseconds) { total_timeout_ms_ = milliseconds; }
    // True when the last transfer was ended by the cancel flag or a shutdown.
    bool WasCancelled() const { return cancelled_; }
    const vq_http_outcome_t& Outcome() const { return outcome_; }

    // The multipart body of the attachments; false (body untouched) for a name holding '"',
    // CR or LF, an attachment without data, or a body of 4 GiB or more.
    bool BuildMultipartBody(const vq_named_data_t* attachments, int count, std::string* body) const;
    std::string BuildMultipartHeaders() const;

    static const char* const kBoundary;

private:
    struct ReceiveBuffer {
        uint8_t* data = nullptr;
        size_t count = 0;
        size_t capacity = 0;
        bool fixed = false;  // the caller's block: never grown or freed
    };

    static size_t OnReceive(char* data, size_t size, size_t count, void* self);
    static size_t OnDiscard(char* data, size_t size, size_t count, void* self);
    static int OnProgress(void* self, int64_t, int64_t, int64_t, int64_t);
    bool ReceiveInto(const char* data, size_t bytes);
    void SetTransferOptions(const char* url, const char* user_agent);
    // Runs the transfer; the libcurl result code. Fills the outcome, its error text included.
    int Perform();
    void ResetReceiveBuffer();

    std::string boundary_;
    void* curl_ = nullptr;
    ReceiveBuffer receive_;
    uint64_t body_bytes_ = 0;  // every body byte seen, kept or not (the size limit)
    uint64_t max_response_bytes_ = 0;
    bool receive_failed_ = false;  // the body did not fit the receive buffer or memory
    const int* cancel_ = nullptr;
    int32_t total_timeout_ms_ = 0;
    bool cancelled_ = false;
    vq_http_outcome_t outcome_;
};

// The request services of the engine service table.
int VQ_HttpRequest(int type, const char* url, const char* content_type, const void* body, uint32_t body_length,
                   vq_buffer_t** response, int* cancel);
int VQ_HttpsRequest(int type, const char* url, const char* headers, void* ignored, const void* body,
                    uint32_t body_length, vq_buffer_t** second, vq_buffer_t** response);
int VQ_HttpsPostMultipart(const char* url, void* ignored, const vq_named_data_t* attachments, int count, void* ignored2,
                          void* ignored3, const char* user_agent);

// The request with generated headers behind VQ_HttpRequest. outcome may be null.
int HttpRequestWithHeaders(int type, const char* url, const char* content_type, const void* body, uint32_t body_length,
                           int ignored, vq_buffer_t* response, int* cancel, vq_http_outcome_t* outcome = nullptr);
