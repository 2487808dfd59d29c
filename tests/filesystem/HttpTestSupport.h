#pragma once
// An HTTP(S) server inside the test process, on 127.0.0.1 at a free port: each connection
// reads one request and answers what the test's handler says (a whole response, a stall,
// an endless body, raw bytes). HTTPS uses a self-signed certificate made by `openssl req`.
// Nothing leaves the machine. Used by the tests, the fuzzers and the benchmarks.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httptest {

struct Request {
    std::string method;
    std::string target;
    std::string head;  // the request line and header lines as received
    std::string body;
    // The value of the first header of that name (any case); empty when absent.
    std::string Header(const std::string& name) const;
    bool HasHeader(const std::string& name) const;
};

struct Reply {
    enum Kind {
        kSend,           // send bytes, then close
        kStall,          // send bytes, then nothing until the client gives up
        kEndless,        // send bytes, then body bytes until the client gives up
        kEndlessChunks,  // send bytes, then 64 KiB chunks until the client gives up
    };
    Kind kind = kSend;
    std::string bytes;
    const std::string* shared_bytes = nullptr;  // sent instead of bytes when set (large bodies)
};

// "HTTP/1.1 <code> <reason>" with Content-Length (unless omitted) and Connection: close.
Reply Response(int code, const std::string& body, const std::string& extra_headers = "");
Reply Redirect(int code, const std::string& location);
// Headers announcing announced bytes, followed by only the body given.
Reply CutResponse(const std::string& body, size_t announced);

// A self-signed certificate and key for 127.0.0.1, made in folder; false when openssl fails.
struct TlsFiles {
    std::string cert;
    std::string key;
    bool Make(const std::string& folder);
};

class Server {
public:
    typedef std::function<Reply(const Request&)> Handler;

    explicit Server(Handler handler);
    ~Server();

    // Starts listening; with tls the server speaks HTTPS. False when no port could be had.
    bool Start(const TlsFiles* tls = nullptr);
    // Ends every connection and the listener; the port refuses connections afterwards.
    void Stop();

    int port() const { return port_; }
    // "http://127.0.0.1:<port><path>" ("https://" with TLS).
    std::string Url(const std::string& path) const;
    int connections() const { return connections_.load(); }
    // The last 1000 requests, oldest first.
    std::vector<Request> requests() const;

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    void AcceptLoop();
    void Serve(int fd, std::shared_ptr<std::atomic<bool>> done);
    // Joins the workers whose connection ended (all of them when wait is set).
    void JoinWorkers(bool wait);

    Handler handler_;
    int listen_fd_ = -1;
    int port_ = 0;
    void* tls_context_ = nullptr;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::thread acceptor_;
    mutable std::mutex mutex_;
    std::vector<Worker> workers_;
    std::vector<Request> requests_;
};

}  // namespace httptest
