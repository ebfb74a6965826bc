/*
 * Loopback servers for network tests, each built on LoopbackListener, which accepts connections on
 * a background thread and runs a handler on a new thread per connection. ServerConnection runs the
 * server side of TLS over memory BIOs on one accepted socket, so a script can read whole requests,
 * write, reset, send close_notify or a failing record. FaultServer pairs a TLS context with such a
 * script and records every request read. ConnectProxy answers CONNECT requests for loopback hosts,
 * over plain TCP or TLS, and relays bytes both ways, and SilentListener fills its accept queue so
 * further connections hang. Each owner destroys its listener, joining every handler thread, before
 * freeing the TLS context those threads use.
 */
#include "tests/unit/framework/fault_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/bio.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstring>
#include <stdexcept>

namespace fw::test {

namespace {

constexpr int kSliceMs = 50;  // how often blocked calls look whether the listener stops

socklen_t loopbackAddress(const std::string& address, std::uint16_t port, sockaddr_storage& out) {
    std::memset(&out, 0, sizeof out);
    if (address.find(':') != std::string::npos) {
        auto& a = reinterpret_cast<sockaddr_in6&>(out);
        a.sin6_family = AF_INET6;
        a.sin6_port = htons(port);
        if (inet_pton(AF_INET6, address.c_str(), &a.sin6_addr) != 1)
            throw std::runtime_error("not an address: " + address);
        return sizeof a;
    }
    auto& a = reinterpret_cast<sockaddr_in&>(out);
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    if (inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1)
        throw std::runtime_error("not an address: " + address);
    return sizeof a;
}

// A socket of the address's family listening on it; throws when it cannot.
int listenOn(const std::string& address, std::uint16_t port, int backlog) {
    sockaddr_storage where;
    const socklen_t length = loopbackAddress(address, port, where);
    const int fd = socket(where.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("no socket");
    const int on = 1;
    // A v6 listener then takes IPv6 connections only, not IPv4 ones mapped onto the same port.
    if (where.ss_family == AF_INET6) setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    if (bind(fd, reinterpret_cast<sockaddr*>(&where), length) != 0 || listen(fd, backlog) != 0) {
        // errno is read before close, which could overwrite it.
        const std::string why = std::strerror(errno);
        close(fd);
        throw std::runtime_error("cannot listen on " + address + ": " + why);
    }
    return fd;
}

// Loops because send may take only part of the data; MSG_NOSIGNAL turns a closed peer into a
// failed send instead of SIGPIPE.
bool sendAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Waits until fd is readable: false when `waitMs` (negative: no limit) passes first or the
// listener stops.
bool readable(int fd, int waitMs, const LoopbackListener& listener) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (!listener.stopping()) {
        int slice = kSliceMs;
        if (waitMs >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  end - std::chrono::steady_clock::now())
                                  .count();
            if (left <= 0) return false;
            // Polls in slices of at most 50 ms so a stopping listener is seen within one slice;
            // with a limit the last slice shrinks to what is left, so 120 ms waits 50, 50, then
            // 20.
            slice = static_cast<int>(std::min<long long>(slice, left));
        }
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, slice) > 0) return true;
    }
    return false;
}

// Length of the first whole request in `bytes` (head and Content-Length body), 0 if incomplete.
std::size_t requestLength(const std::string& bytes) {
    const std::size_t headEnd = bytes.find("\r\n\r\n");
    if (headEnd == std::string::npos) return 0;
    // The head keeps the CRLF of its last header line, so every header, the last included, is
    // preceded by "\r\n" and lowercasing makes the match case-insensitive.
    std::string head = bytes.substr(0, headEnd + 2);
    for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::size_t body = 0;
    if (const auto at = head.find("\r\ncontent-length:"); at != std::string::npos)
        body = std::stoul(head.substr(at + 17));
    const std::size_t total = headEnd + 4 + body;
    return bytes.size() >= total ? total : 0;
}

}  // namespace

LoopbackListener::LoopbackListener(const std::string& address, std::uint16_t port, Handler handler)
    : handler_(std::move(handler)), listenFd_(listenOn(address, port, 64)) {
    sockaddr_storage bound;
    socklen_t length = sizeof bound;
    // With port 0 the kernel picks the port, so the real one is read back from the bound socket.
    getsockname(listenFd_, reinterpret_cast<sockaddr*>(&bound), &length);
    port_ = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(bound).sin6_port
                                              : reinterpret_cast<sockaddr_in&>(bound).sin_port);
    // The accepting thread starts last, once every member it uses is set.
    acceptor_ = std::thread([this] { acceptLoop(); });
}

LoopbackListener::~LoopbackListener() {
    // Running threads are taken out under the lock but joined outside it, since each handler
    // thread takes the mutex as it finishes and would block on a lock held here.
    std::vector<std::thread> running;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // Wakes handlers blocked in a read or a write.
        for (int fd : open_) shutdown(fd, SHUT_RDWR);
        running.swap(connections_);
    }
    stopped_.notify_all();
    acceptor_.join();
    for (std::thread& t : running) t.join();
    std::lock_guard lock(mutex_);
    for (std::thread& t : connections_) t.join();
    // The listening socket closes only after the acceptor, which polls it, has been joined.
    close(listenFd_);
}

// Sleeps up to `ms` for a handler; true if the time passed, false at once when the listener stops,
// so a pausing script cannot hold up the destructor.
bool LoopbackListener::pause(int ms) {
    std::unique_lock lock(mutex_);
    return !stopped_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping(); });
}

void LoopbackListener::acceptLoop() {
    while (!stopping_) {
        pollfd p{listenFd_, POLLIN, 0};
        if (poll(&p, 1, kSliceMs) <= 0) continue;
        const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        // Each write goes out at once, as from a real server, not held back for the peer's ACK.
        const int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        std::lock_guard lock(mutex_);
        // Checked again under the lock where the destructor sets it, so no connection starts after
        // the destructor has shut down the open sockets.
        if (stopping_) {
            close(fd);
            break;
        }
        open_.insert(fd);
        // Connections are numbered from 0 in accept order, so a handler can behave differently per
        // connection.
        const int index = accepted_++;
        connections_.emplace_back([this, fd, index] {
            handler_(*this, fd, index);
            // The descriptor leaves open_ under the lock before it is closed, so the destructor
            // never shuts down a closed descriptor.
            std::lock_guard done(mutex_);
            open_.erase(fd);
            close(fd);
        });
    }
}

ServerConnection::ServerConnection(int fd, int index, ssl_ctx_st* context,
                                   LoopbackListener& listener,
                                   std::function<void(std::string)> record)
    : fd_(fd),
      index_(index),
      listener_(listener),
      record_(std::move(record)),
      ssl_(SSL_new(context)),
      incoming_(BIO_new(BIO_s_mem())),
      outgoing_(BIO_new(BIO_s_mem())) {
    // Memory BIOs: every byte in and out passes through here, where a forged record can join
    // them and writes cannot raise SIGPIPE.
    SSL_set_bio(ssl_, incoming_, outgoing_);
}

// SSL_free also frees the two BIOs handed over by SSL_set_bio; the socket itself is closed by the
// listener's connection thread.
ServerConnection::~ServerConnection() {
    SSL_free(ssl_);
}

bool ServerConnection::receive(int waitMs) {
    // False on a timeout, a stopping listener, a closed peer or a BIO that takes fewer bytes than
    // were read.
    if (!readable(fd_, waitMs, listener_)) return false;
    char buffer[16384];
    const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
    return n > 0 && BIO_write(incoming_, buffer, static_cast<int>(n)) == n;
}

// Sends to the socket whatever OpenSSL wrote into the outgoing BIO; needed after every SSL call
// that may produce records, since none reach the socket otherwise.
bool ServerConnection::flush() {
    char buffer[16384];
    while (BIO_ctrl_pending(outgoing_) > 0) {
        const int n = BIO_read(outgoing_, buffer, sizeof buffer);
        if (n <= 0 || !sendAll(fd_, buffer, static_cast<std::size_t>(n))) return false;
    }
    return true;
}

bool ServerConnection::handshake() {
    for (;;) {
        const int r = SSL_accept(ssl_);
        if (!flush()) return false;
        if (r == 1) return true;
        // Each round sends what SSL_accept produced, then feeds it more input; it waits without
        // limit, ending only on a failure or when the listener stops.
        if (SSL_get_error(ssl_, r) != SSL_ERROR_WANT_READ || !receive(-1)) return false;
    }
}

// Returns one whole request per call and records it; bytes past it stay in pending_ for the next
// call. idleMs bounds each wait for more bytes, and a timeout, close or TLS error gives nullopt.
std::optional<std::string> ServerConnection::readRequest(int idleMs) {
    for (;;) {
        if (const std::size_t length = requestLength(pending_)) {
            std::string request = pending_.substr(0, length);
            pending_.erase(0, length);
            record_(request);
            return request;
        }
        char buffer[16384];
        const int r = SSL_read(ssl_, buffer, sizeof buffer);
        if (r > 0) {
            pending_.append(buffer, static_cast<std::size_t>(r));
            continue;
        }
        // Output SSL_read queued goes out before waiting, or client and server could each wait on
        // the other.
        if (!flush() || SSL_get_error(ssl_, r) != SSL_ERROR_WANT_READ || !receive(idleMs))
            return std::nullopt;
    }
}

bool ServerConnection::write(std::string_view bytes) {
    // 150 KiB goes out as 64, 64 and 22 KiB, each piece flushed before the next; the piece size
    // also keeps the length within SSL_write's int.
    constexpr std::size_t kPiece = 64 * 1024;
    for (std::size_t at = 0; at < bytes.size(); at += kPiece) {
        const std::string_view piece = bytes.substr(at, kPiece);
        if (SSL_write(ssl_, piece.data(), static_cast<int>(piece.size())) <= 0 || !flush())
            return false;
    }
    return true;
}

bool ServerConnection::hasUnreadInput() {
    pollfd p{fd_, POLLIN, 0};
    // Covers decrypted bytes held back, ciphertext not yet decrypted and bytes still in the
    // socket, without blocking.
    return !pending_.empty() || BIO_ctrl_pending(incoming_) > 0 || poll(&p, 1, 0) > 0;
}

void ServerConnection::reset() {
    const linger abort{1, 0};
    // A zero linger time makes the later close send a reset instead of an orderly FIN.
    setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
}

void ServerConnection::closeNotify() {
    // Sends this side's close_notify without waiting for the client's.
    SSL_shutdown(ssl_);
    flush();
}

void ServerConnection::fatalAlert() {
    // An application-data record whose contents no key made: decrypting it fails.
    unsigned char forged[5 + 32] = {0x17, 0x03, 0x03, 0x00, 0x20};
    BIO_write(incoming_, forged, sizeof forged);
    // SSL_read on that record fails and queues a fatal alert, which flush then sends to the
    // client.
    char byte;
    SSL_read(ssl_, &byte, 1);
    flush();
}

FaultServer::FaultServer(const std::string& certFile, const std::string& keyFile, Script script,
                         const std::string& address, std::uint16_t port)
    : context_(SSL_CTX_new(TLS_server_method())), script_(std::move(script)) {
    // The context is fully set up before the listener starts, since connection threads use it; TLS
    // 1.2 is the lowest version offered.
    if (!context_ || !SSL_CTX_set_min_proto_version(context_, TLS1_2_VERSION) ||
        SSL_CTX_use_certificate_chain_file(context_, certFile.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(context_, keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
        SSL_CTX_free(context_);
        throw std::runtime_error("bad test certificate " + certFile);
    }
    listener_ = std::make_unique<LoopbackListener>(
        address, port, [this](LoopbackListener& listener, int fd, int index) {
            ServerConnection connection(fd, index, context_, listener, [this](std::string r) {
                std::lock_guard lock(mutex_);
                requests_.push_back(std::move(r));
            });
            // The script runs on the connection's own thread and owns the exchange; the socket
            // closes when it returns.
            script_(connection);
        });
}

FaultServer::~FaultServer() {
    // The listener goes first: its destructor joins every handler thread still using context_ and
    // script_.
    listener_.reset();
    SSL_CTX_free(context_);
}

std::string FaultServer::url(const std::string& path, const std::string& host) const {
    return "https://" + host + ":" + std::to_string(port()) + path;
}

std::vector<std::string> FaultServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void FaultServer::onlyTlsVersion(int version) {
    // Pins the minimum and maximum to one version; only SSL objects created afterwards take it.
    SSL_CTX_set_min_proto_version(context_, version);
    SSL_CTX_set_max_proto_version(context_, version);
}

namespace {

// One client of the proxy: plain TCP, or TLS over it.
class ProxyClient {
  public:
    // A null context means plain TCP, and every call below falls back to the socket.
    ProxyClient(int fd, ssl_ctx_st* context) : fd_(fd), ssl_(context ? SSL_new(context) : nullptr) {
        if (ssl_) SSL_set_fd(ssl_, fd);
    }
    ~ProxyClient() { SSL_free(ssl_); }
    ProxyClient(const ProxyClient&) = delete;
    ProxyClient& operator=(const ProxyClient&) = delete;

    bool start() { return !ssl_ || SSL_accept(ssl_) == 1; }
    // TLS may hold decrypted bytes that poll on the socket cannot see, so this is checked before
    // polling.
    bool buffered() const { return ssl_ && SSL_pending(ssl_) > 0; }
    ssize_t read(char* buffer, std::size_t size) {
        return ssl_ ? SSL_read(ssl_, buffer, static_cast<int>(size)) : recv(fd_, buffer, size, 0);
    }
    bool write(const char* data, std::size_t size) {
        if (!ssl_) return sendAll(fd_, data, size);
        // A zero-length write counts as done without calling SSL_write.
        return size == 0 || SSL_write(ssl_, data, static_cast<int>(size)) == static_cast<int>(size);
    }
    void close() {
        if (ssl_) SSL_shutdown(ssl_);
    }

  private:
    int fd_;
    SSL* ssl_;
};

}  // namespace

ConnectProxy::ConnectProxy(Options options) : options_(std::move(options)) {
    // TLS is offered only when a certificate is given; SIGPIPE is then ignored for the whole
    // process.
    if (!options_.certFile.empty()) {
        // OpenSSL writes to the socket with write(): a client gone would end the test process.
        std::signal(SIGPIPE, SIG_IGN);
        context_ = SSL_CTX_new(TLS_server_method());
        if (!context_ ||
            SSL_CTX_use_certificate_chain_file(context_, options_.certFile.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(context_, options_.keyFile.c_str(), SSL_FILETYPE_PEM) !=
                1) {
            SSL_CTX_free(context_);
            throw std::runtime_error("bad test certificate " + options_.certFile);
        }
    }
    listener_ = std::make_unique<LoopbackListener>(
        "127.0.0.1", 0, [this](LoopbackListener& listener, int fd, int) { tunnel(listener, fd); });
}

ConnectProxy::~ConnectProxy() {
    listener_.reset();
    SSL_CTX_free(context_);
}

std::string ConnectProxy::url() const {
    return (context_ ? "https://127.0.0.1:" : "http://127.0.0.1:") +
           std::to_string(listener_->port());
}

std::vector<std::string> ConnectProxy::tunnels() const {
    std::lock_guard lock(mutex_);
    return tunnels_;
}

void ConnectProxy::tunnel(LoopbackListener& listener, int fd) {
    ProxyClient client(fd, context_);
    if (!client.start()) return;
    std::string head;
    char buffer[16384];
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 8192) {
        // Reads the head until the blank line or 8192 bytes, without a time limit, stopping early
        // on a closed client or a stopping listener.
        if (!client.buffered() && !readable(fd, -1, listener)) return;
        const ssize_t n = client.read(buffer, sizeof buffer);
        if (n <= 0) return;
        head.append(buffer, static_cast<std::size_t>(n));
    }
    // Counts every head that arrived, including ones refused below.
    ++requests_;
    if (!options_.refusal.empty()) {
        client.write(options_.refusal.data(), options_.refusal.size());
        client.close();
        return;
    }
    // CONNECT HOST:PORT HTTP/1.1, HOST an address on this machine.
    const std::string line = head.substr(0, head.find("\r\n"));
    // For "CONNECT [::1]:8443 HTTP/1.1" the host runs from after the first space to the last
    // colon, giving "[::1]", unbracketed to "::1", and the port 8443.
    const std::size_t hostAt = line.find(' ') + 1;
    const std::size_t colon = line.rfind(':');
    std::string host = line.substr(hostAt, colon - hostAt);
    if (host.size() > 2 && host.front() == '[') host = host.substr(1, host.size() - 2);
    if (host == "localhost") host = "127.0.0.1";
    const int port = std::atoi(line.c_str() + colon + 1);
    sockaddr_storage where;
    socklen_t length = 0;
    try {
        // A line not starting with CONNECT, or a host outside 127.* and ::1, is answered 403 like
        // an unparsable address.
        if (line.rfind("CONNECT ", 0) != 0 || (host.rfind("127.", 0) != 0 && host != "::1"))
            throw std::runtime_error("not a tunnel to loopback");
        length = loopbackAddress(host, static_cast<std::uint16_t>(port), where);
    } catch (const std::exception&) {
        const char refused[] = "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n";
        client.write(refused, sizeof refused - 1);
        return;
    }
    const int target = socket(where.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A target that cannot be reached is answered 502, and the tunnel is not recorded.
    if (target < 0 || connect(target, reinterpret_cast<sockaddr*>(&where), length) != 0) {
        if (target >= 0) close(target);
        const char failed[] = "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n";
        client.write(failed, sizeof failed - 1);
        return;
    }
    {
        std::lock_guard lock(mutex_);
        tunnels_.push_back(line);
    }
    const char established[] = "HTTP/1.1 200 Connection established\r\n\r\n";
    // Bytes the client sent after the head in the same read are passed to the target before
    // relaying starts.
    std::string early = head.substr(head.find("\r\n\r\n") + 4);
    if (client.write(established, sizeof established - 1) &&
        sendAll(target, early.data(), early.size())) {
        // Both ways until either end closes or the proxy stops.
        while (!listener.stopping()) {
            pollfd ends[2] = {{fd, POLLIN, 0}, {target, POLLIN, 0}};
            // Client data goes first: buffered TLS bytes skip poll, a client with any poll event
            // is read, and the target is read only when it alone has an event; no event at all
            // goes round again.
            const bool fromClient = client.buffered() || (poll(ends, 2, kSliceMs) > 0 &&
                                                          (ends[0].revents || !ends[1].revents));
            if (!fromClient && !ends[1].revents) continue;
            const ssize_t n = fromClient ? client.read(buffer, sizeof buffer)
                                         : recv(target, buffer, sizeof buffer, 0);
            // A close or error on either side ends the relay; the target is closed here and the
            // client socket by the listener's thread.
            if (n <= 0) break;
            const std::size_t size = static_cast<std::size_t>(n);
            if (!(fromClient ? sendAll(target, buffer, size) : client.write(buffer, size))) break;
        }
    }
    close(target);
}

SilentListener::SilentListener(const std::string& address, std::uint16_t port)
    : listenFd_(listenOn(address, port, 0)) {
    // Connections that complete fill the accept queue; once one does not complete within a
    // moment, the queue is full and the kernel drops every further SYN.
    sockaddr_storage where;
    const socklen_t length = loopbackAddress(address, port, where);
    // Each connect that completes takes a queue slot and is held in queued_ to keep it taken; the
    // first that does not complete within 200 ms shows the queue is full, and only that one is
    // closed.
    for (int i = 0; i < 8; ++i) {
        const int fd = socket(where.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        connect(fd, reinterpret_cast<sockaddr*>(&where), length);
        pollfd p{fd, POLLOUT, 0};
        int error = 0;
        socklen_t size = sizeof error;
        if (poll(&p, 1, 200) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 &&
            error == 0) {
            queued_.push_back(fd);
            continue;
        }
        close(fd);
        return;
    }
    // Eight completed connections mean the queue never filled, so everything is released before
    // throwing.
    for (int fd : queued_) close(fd);
    close(listenFd_);
    throw std::runtime_error("the accept queue on " + address + " never filled");
}

SilentListener::~SilentListener() {
    // Closing the held connections frees the queue, so connections waiting on it may be completed
    // by the kernel until the listening socket closes.
    for (int fd : queued_) close(fd);
    close(listenFd_);
}

}  // namespace fw::test
