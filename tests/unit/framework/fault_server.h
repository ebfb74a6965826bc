#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

struct ssl_st;
struct ssl_ctx_st;
struct bio_st;

namespace fw::test {

// Accepts TCP connections on a loopback address and runs the handler for each on a thread of its
// own, with blocking calls, so that a test can do to a connection what servers and networks do.
// The destructor stops accepting, wakes every handler still running, waits for them, and closes
// their sockets.
class LoopbackListener {
  public:
    // fd: the accepted socket, closed by the listener when the handler returns; index: 0 for the
    // first connection.
    using Handler = std::function<void(LoopbackListener& listener, int fd, int index)>;

    // address: "127.0.0.1" or "::1"; port 0 takes any free one.
    LoopbackListener(const std::string& address, std::uint16_t port, Handler handler);
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    std::uint16_t port() const { return port_; }
    int accepted() const { return accepted_; }
    // Waits `ms` unless the listener stops first; false when it stops.
    bool pause(int ms);
    bool stopping() const { return stopping_; }

  private:
    void acceptLoop();

    Handler handler_;
    int listenFd_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<int> accepted_{0};
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::condition_variable stopped_;
    std::set<int> open_;
    std::vector<std::thread> connections_;
    std::thread acceptor_;
};

// One accepted connection of a FaultServer, spoken to in TLS by the server's script.
class ServerConnection {
  public:
    ServerConnection(int fd, int index, ssl_ctx_st* context, LoopbackListener& listener,
                     std::function<void(std::string)> record);
    ~ServerConnection();
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    int index() const { return index_; }
    bool handshake();
    // One whole request (head and Content-Length body), recorded by the server. Empty when the
    // peer closed, the server stops, or nothing arrived within idleMs (negative: no limit).
    std::optional<std::string> readRequest(int idleMs = -1);
    bool write(std::string_view bytes);
    // Bytes from the peer that have arrived and were not read.
    bool hasUnreadInput();
    // The socket is closed with SO_LINGER 0 when the script returns: the peer gets a TCP reset.
    void reset();
    // A clean TLS close (close_notify) in the middle of whatever was being said.
    void closeNotify();
    // Makes our TLS end send a fatal alert (bad_record_mac) by handing it a forged record.
    void fatalAlert();
    bool pause(int ms) { return listener_.pause(ms); }

  private:
    bool receive(int waitMs);
    bool flush();

    int fd_;
    int index_;
    LoopbackListener& listener_;
    std::function<void(std::string)> record_;
    ssl_st* ssl_ = nullptr;
    bio_st* incoming_ = nullptr;  // owned by ssl_
    bio_st* outgoing_ = nullptr;  // owned by ssl_
    std::string pending_;
};

// An HTTPS server on loopback whose every connection runs the test's script.
class FaultServer {
  public:
    using Script = std::function<void(ServerConnection&)>;

    FaultServer(const std::string& certFile, const std::string& keyFile, Script script,
                const std::string& address = "127.0.0.1", std::uint16_t port = 0);
    ~FaultServer();
    FaultServer(const FaultServer&) = delete;
    FaultServer& operator=(const FaultServer&) = delete;

    std::uint16_t port() const { return listener_->port(); }
    // Speaks only this TLS version (TLS1_VERSION, ...) from now on; before any connection.
    void onlyTlsVersion(int version);
    // https://127.0.0.1:PORT/PATH, or with the given host name.
    std::string url(const std::string& path, const std::string& host = "127.0.0.1") const;
    int connections() const { return listener_->accepted(); }
    // Every whole request read, raw, in order of arrival.
    std::vector<std::string> requests() const;

  private:
    ssl_ctx_st* context_ = nullptr;
    Script script_;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::unique_ptr<LoopbackListener> listener_;  // last: stops before the rest goes
};

// An HTTP proxy on 127.0.0.1 that only tunnels (CONNECT), and only to loopback (localhost being
// 127.0.0.1); it records the request line of every tunnel it opened.
class ConnectProxy {
  public:
    struct Options {
        // Set: it speaks TLS to its clients with this certificate, an HTTPS proxy.
        std::string certFile, keyFile;
        // Set: every CONNECT gets these bytes instead of a tunnel, and the connection closes.
        std::string refusal;
    };
    ConnectProxy() : ConnectProxy(Options{}) {}
    explicit ConnectProxy(Options options);
    ~ConnectProxy();
    ConnectProxy(const ConnectProxy&) = delete;
    ConnectProxy& operator=(const ConnectProxy&) = delete;

    // http://127.0.0.1:PORT, or https:// for an HTTPS proxy.
    std::string url() const;
    std::vector<std::string> tunnels() const;
    // CONNECT requests received, tunnelled or not.
    int requests() const { return requests_; }

  private:
    void tunnel(LoopbackListener& listener, int fd);

    Options options_;
    ssl_ctx_st* context_ = nullptr;  // an HTTPS proxy's
    mutable std::mutex mutex_;
    std::vector<std::string> tunnels_;
    std::atomic<int> requests_{0};
    std::unique_ptr<LoopbackListener> listener_;  // last: stops before the rest goes
};

// A listening socket whose accept queue is full and never drained, so that connection attempts
// to it get no answer at all, as from a host that drops them.
class SilentListener {
  public:
    SilentListener(const std::string& address, std::uint16_t port);
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

  private:
    int listenFd_ = -1;
    std::vector<int> queued_;
};

}  // namespace fw::test
