/*
 * Runs a small HTTP or HTTPS server on threads inside the test process. Start binds a loopback
 * port and launches AcceptLoop, which gives each accepted connection its own thread in Serve; that
 * thread reads one request, records it, asks the handler for a Reply, sends it and closes. The
 * stop_ flag is polled by the accept loop and by the connection's reads and writes, so Stop can
 * end them and join every thread. mutex_ guards the worker list and the recorded requests, which
 * several threads touch.
 */
#include "HttpTestSupport.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace httptest {

namespace {

// Codes not listed get the neutral "Status"; clients go by the number, so the phrase needs no
// exact match.
const char* Reason(int code) {
    switch (code) {
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 204:
            return "No Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 404:
            return "Not Found";
        default:
            return "Status";
    }
}

// One accepted connection, plain or TLS, with reads that give up when the server stops.
class Connection {
public:
    // Borrows all three pointers and handles: Serve closes the socket and frees the SSL object,
    // and stop must outlive the connection.
    Connection(int fd, SSL* ssl, const std::atomic<bool>* stop) : fd_(fd), ssl_(ssl), stop_(stop) {}

    // Bytes read (> 0), or 0 when the peer closed, failed or the server stopped.
    int Read(char* buffer, int size) {
        // Waits in slices of 50 ms instead of blocking in the read, so a stop is noticed soon even
        // when the peer stays silent.
        while (!stop_->load()) {
            // Bytes that OpenSSL has already decrypted no longer show on the socket. Polling while
            // some are pending could wait for data that is already here, so the poll is skipped
            // then.
            if (!ssl_ || SSL_pending(ssl_) == 0) {
                pollfd p{fd_, POLLIN, 0};
                int ready = poll(&p, 1, 50);
                if (ready == 0) continue;
                if (ready < 0) return 0;
            }
            int n = ssl_ ? SSL_read(ssl_, buffer, size) : (int)recv(fd_, buffer, (size_t)size, 0);
            if (n > 0) return n;
            if (ssl_) {
                // A TLS record may have arrived only in part. That isn't an error, so the loop
                // waits for the rest.
                int error = SSL_get_error(ssl_, n);
                if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) continue;
            } else if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
                continue;
            }
            return 0;
        }
        return 0;
    }

    // True only when everything was sent. A stop in the middle leaves size above zero and gives
    // false; empty data counts as sent.
    bool Send(const char* data, size_t size) {
        while (size > 0 && !stop_->load()) {
            int n;
            if (ssl_) {
                // SSL_write takes an int length, so large bodies go out in pieces of at most 1
                // MiB. After a WANT result data and size are unchanged, so the retry passes the
                // same arguments, as OpenSSL expects.
                n = SSL_write(ssl_, data, (int)(size > (1u << 20) ? (1u << 20) : size));
                if (n <= 0) {
                    int error = SSL_get_error(ssl_, n);
                    if (error == SSL_ERROR_WANT_WRITE || error == SSL_ERROR_WANT_READ) continue;
                    return false;
                }
            } else {
                // MSG_NOSIGNAL turns a broken connection into an error return instead of a
                // SIGPIPE.
                n = (int)send(fd_, data, size, MSG_NOSIGNAL);
                if (n < 0) {
                    if (errno == EINTR || errno == EAGAIN) continue;
                    return false;
                }
            }
            data += n;
            size -= (size_t)n;
        }
        return size == 0;
    }

    // Waits until the peer closes the connection or the server stops.
    void WaitForClose() {
        char scratch[4096];
        while (!stop_->load()) {
            pollfd p{fd_, POLLIN, 0};
            int ready = poll(&p, 1, 50);
            if (ready < 0) return;
            if (ready == 0) continue;
            // The bytes are thrown away, and with TLS they are still encrypted; only the end of
            // the stream or an error matters here.
            if (recv(fd_, scratch, sizeof(scratch), 0) <= 0) return;
        }
    }

private:
    int fd_;
    SSL* ssl_;
    const std::atomic<bool>* stop_;
};

// Fills request from the connection. False when the peer closes or the server stops too early,
// when the head grows too long, or when the request line lacks its two spaces.
bool ReadRequest(Connection* connection, Request* request) {
    std::string data;
    char buffer[16384];
    size_t head_end;
    while ((head_end = data.find("\r\n\r\n")) == std::string::npos) {
        if (data.size() > 65536) return false;
        int n = connection->Read(buffer, sizeof(buffer));
        if (n <= 0) return false;
        data.append(buffer, (size_t)n);
    }
    // Keeps the line break of the last header but not the blank line, so every header line in head
    // ends in "\r\n".
    request->head = data.substr(0, head_end + 2);
    size_t space = request->head.find(' ');
    // Passes npos on instead of adding 1 to it, which would wrap to 0 and search from the start.
    // For "GET /a.bin HTTP/1.1" the spaces are at 3 and 10, so the target is the 6 characters from
    // 4.
    size_t space2 = space == std::string::npos ? space : request->head.find(' ', space + 1);
    if (space2 == std::string::npos) return false;
    request->method = request->head.substr(0, space);
    request->target = request->head.substr(space + 1, space2 - space - 1);
    // Such a client holds its body back until it gets this interim answer, so it must go out
    // before the body is read.
    if (strcasecmp(request->Header("Expect").c_str(), "100-continue") == 0) {
        const char* go_on = "HTTP/1.1 100 Continue\r\n\r\n";
        connection->Send(go_on, strlen(go_on));
    }
    // A missing header gives an empty string and so a length of 0: nothing more is read.
    size_t length = (size_t)strtoull(request->Header("Content-Length").c_str(), nullptr, 10);
    // The read that completed the head may have brought the start of the body along.
    request->body = data.substr(head_end + 4);
    while (request->body.size() < length) {
        int n = connection->Read(buffer, sizeof(buffer));
        if (n <= 0) return false;
        request->body.append(buffer, (size_t)n);
    }
    return true;
}

}  // namespace

// Starts at the first line break, so the request line is never taken for a header.
std::string Request::Header(const std::string& name) const {
    size_t line = head.find("\r\n");
    while (line != std::string::npos && line + 2 < head.size()) {
        size_t start = line + 2;
        size_t end = head.find("\r\n", start);
        if (end == std::string::npos) end = head.size();
        size_t colon = head.find(':', start);
        // The colon must lie on this line and exactly at the end of the name, so "Content" doesn't
        // match "Content-Length: 5". Only then are the letters compared, ignoring case.
        if (colon != std::string::npos && colon < end && colon - start == name.size() &&
            strncasecmp(head.c_str() + start, name.c_str(), name.size()) == 0) {
            size_t value = colon + 1;
            while (value < end && head[value] == ' ') ++value;
            return head.substr(value, end - value);
        }
        line = end;
    }
    return std::string();
}

// Tells an empty header from an absent one, which Header can't. The leading line break and the
// trailing colon make the match cover a whole name at the start of a line.
bool Request::HasHeader(const std::string& name) const {
    std::string needle = "\r\n" + name + ":";
    std::string lower_head = head, lower_needle = needle;
    for (char& c : lower_head) c = (char)tolower((unsigned char)c);
    for (char& c : lower_needle) c = (char)tolower((unsigned char)c);
    return lower_head.find(lower_needle) != std::string::npos;
}

Reply Response(int code, const std::string& body, const std::string& extra_headers) {
    Reply reply;
    reply.bytes = "HTTP/1.1 " + std::to_string(code) + " " + Reason(code) + "\r\n";
    // A 204 answer has no body, so it announces no length.
    if (code != 204) reply.bytes += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    // The blank line follows extra_headers directly, so each extra header must bring its own
    // "\r\n", as Redirect does.
    reply.bytes += "Connection: close\r\n" + extra_headers + "\r\n" + body;
    return reply;
}

Reply Redirect(int code, const std::string& location) { return Response(code, "", "Location: " + location + "\r\n"); }

Reply CutResponse(const std::string& body, size_t announced) {
    Reply reply;
    reply.bytes =
        "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(announced) + "\r\nConnection: close\r\n\r\n" + body;
    return reply;
}

bool TlsFiles::Make(const std::string& folder) {
    cert = folder + "/test-cert.pem";
    key = folder + "/test-key.pem";
    // The address is in subjectAltName because clients check an IP address in a URL against that
    // entry. The paths are in single quotes for the shell, so folder may hold spaces but no single
    // quote.
    std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout '" + key +
                          "' -out '" + cert +
                          "' -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 >/dev/null 2>&1";
    return system(command.c_str()) == 0;
}

// The handler is called on the connection threads, possibly by several at once, so state it
// changes needs its own locking.
Server::Server(Handler handler) : handler_(std::move(handler)) {}

Server::~Server() { Stop(); }

bool Server::Start(const TlsFiles* tls) {
    // A client that hangs up mid-answer must not end the test process.
    signal(SIGPIPE, SIG_IGN);
    if (tls) {
        SSL_CTX* context = SSL_CTX_new(TLS_server_method());
        if (!context || SSL_CTX_use_certificate_file(context, tls->cert.c_str(), SSL_FILETYPE_PEM) != 1 ||
            SSL_CTX_use_PrivateKey_file(context, tls->key.c_str(), SSL_FILETYPE_PEM) != 1) {
            if (context) SSL_CTX_free(context);
            return false;
        }
        // Stored only once certificate and key have loaded; a set tls_context_ is what makes Serve
        // and Url use TLS.
        tls_context_ = context;
    }
    listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_fd_ < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port; getsockname then reads back which one it was.
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (bind(listen_fd_, (sockaddr*)&address, sizeof(address)) != 0 || listen(listen_fd_, 64) != 0 ||
        getsockname(listen_fd_, (sockaddr*)&address, &length) != 0) {
        close(listen_fd_);
        listen_fd_ = -1;
        return false;
    }
    port_ = ntohs(address.sin_port);
    // Cleared before the thread starts, because after an earlier Stop the loop would otherwise end
    // at once.
    stop_ = false;
    acceptor_ = std::thread(&Server::AcceptLoop, this);
    return true;
}

// The order matters: the acceptor is joined first so that no new workers appear, then the workers,
// and only then are the listener and the TLS context they use released. Each step checks its
// state, so a second call, such as the destructor's, does nothing more.
void Server::Stop() {
    stop_ = true;
    if (acceptor_.joinable()) acceptor_.join();
    JoinWorkers(true);
    if (listen_fd_ >= 0) close(listen_fd_);
    listen_fd_ = -1;
    if (tls_context_) SSL_CTX_free((SSL_CTX*)tls_context_);
    tls_context_ = nullptr;
}

// Valid between Start and Stop: the port is 0 before the first Start, and Stop clears the context
// that selects "https".
std::string Server::Url(const std::string& path) const {
    return std::string(tls_context_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<Request> Server::requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

void Server::AcceptLoop() {
    while (!stop_.load()) {
        pollfd p{listen_fd_, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0) continue;
        int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        // Counted at accept, so connections that fail the TLS handshake or send no full request
        // count as well.
        connections_.fetch_add(1);
        // Called before taking the lock below, because it locks the same non-recursive mutex
        // itself.
        JoinWorkers(false);
        auto done = std::make_shared<std::atomic<bool>>(false);
        std::lock_guard<std::mutex> lock(mutex_);
        workers_.push_back(Worker{std::thread(&Server::Serve, this, fd, done), done});
    }
}

void Server::JoinWorkers(bool wait) {
    std::vector<Worker> finished;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (size_t i = 0; i < workers_.size();) {
            if (wait || workers_[i].done->load()) {
                finished.push_back(std::move(workers_[i]));
                workers_.erase(workers_.begin() + (long)i);
            } else {
                ++i;
            }
        }
    }
    // Joined after the lock is released: a worker takes mutex_ in Serve to record its request, so
    // joining under the lock could wait forever.
    for (Worker& worker : finished) worker.thread.join();
}

void Server::Serve(int fd, std::shared_ptr<std::atomic<bool>> done) {
    SSL* ssl = nullptr;
    if (tls_context_) {
        ssl = SSL_new((SSL_CTX*)tls_context_);
        SSL_set_fd(ssl, fd);
        // A client that refuses the certificate ends the handshake here.
        struct timeval timeout {
            2, 0
        };
        // SSL_accept doesn't watch stop_, so this timeout keeps a silent client from holding up
        // Stop.
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
        if (SSL_accept(ssl) != 1) {
            SSL_free(ssl);
            close(fd);
            done->store(true);
            return;
        }
    }
    Connection connection(fd, ssl, &stop_);
    Request request;
    if (ReadRequest(&connection, &request)) {
        {
            // Held only while recording. The handler and the sending run unlocked, so a stalled or
            // endless reply doesn't block other connections or requests().
            std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back(request);
            if (requests_.size() > 1000) requests_.erase(requests_.begin());
        }
        Reply reply = handler_(request);
        // A reference avoids copying a large body per request; the string behind shared_bytes must
        // stay alive until it is sent.
        const std::string& bytes = reply.shared_bytes ? *reply.shared_bytes : reply.bytes;
        bool sent = connection.Send(bytes.data(), bytes.size());
        if (sent && reply.kind == Reply::kStall) {
            connection.WaitForClose();
        } else if (sent && reply.kind == Reply::kEndless) {
            std::string chunk(65536, 'x');
            while (connection.Send(chunk.data(), chunk.size())) {}
        } else if (sent && reply.kind == Reply::kEndlessChunks) {
            // 10000 is hexadecimal for the 65536 bytes that follow.
            std::string chunk = "10000\r\n" + std::string(65536, 'x') + "\r\n";
            while (connection.Send(chunk.data(), chunk.size())) {}
        }
    }
    if (ssl) {
        SSL_shutdown(ssl);
        SSL_free(ssl);
    }
    shutdown(fd, SHUT_RDWR);
    close(fd);
    // Set last, so a worker found done can be joined almost without waiting.
    done->store(true);
}

}  // namespace httptest
