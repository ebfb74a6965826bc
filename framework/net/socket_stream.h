#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QObject;
class QSocketNotifier;
typedef struct ssl_st SSL;

namespace fw {

class TlsContext;

// One connection to a host, made and used without blocking the event loop: the name looked up,
// each of its addresses tried in turn, and for https the TLS handshake with the peer's chain and
// host name verified. Then bytes are read and written as far as the socket allows at once.
// Needs a running Qt event loop on the thread that uses it.
class SocketStream {
  public:
    enum class Io { Ok, Wait, Closed, Failed };
    struct Result {
        Io io;
        std::size_t bytes = 0;
    };

    // `tls` null: plain TCP. The context must outlive the stream.
    SocketStream(std::string host, std::uint16_t port, const TlsContext* tls);
    ~SocketStream();
    SocketStream(const SocketStream&) = delete;
    SocketStream& operator=(const SocketStream&) = delete;

    // Starts connecting. `ready` runs once, later, on the event loop: with an empty text once
    // the stream can carry data, else with the failure's description.
    void open(std::function<void(const std::string& failure)> ready);

    Result write(std::string_view bytes);
    Result read(char* into, std::size_t most);
    // The last Failed read's or write's description.
    const std::string& failure() const { return failure_; }

    // Runs `wake` when the stream may read again (and, with `writing`, write); an empty one stops
    // watching. `wake` may destroy the stream.
    void watch(bool writing, std::function<void()> wake);
    // Idle and fit to carry another request: connected, nothing unread, not closed by the peer.
    bool reusable();

  private:
    enum class Phase { Idle, LookingUp, Connecting, Handshaking, Open };

    void connectNext();
    void connected();
    void handshake();
    void finishOpening(const std::string& failure);
    void closeSocket();
    void arm(bool read, bool write);
    void activity();
    Result ioFailure(std::string description);
    Result tlsResult(int returned, std::size_t bytes);

    std::string host_;
    bool numeric_;  // the host is an address, not a name to look up
    std::uint16_t port_;
    const TlsContext* tls_;
    std::unique_ptr<QObject> lookupContext_;  // gone: a pending lookup or outcome is dropped
    std::vector<std::string> addresses_;      // numeric, in the order to try
    std::size_t nextAddress_ = 0;
    std::string lastConnectError_;
    Phase phase_ = Phase::Idle;
    int fd_ = -1;
    SSL* ssl_ = nullptr;
    bool starting_ = false;       // inside open(): the outcome is told later
    bool tlsWantsWrite_ = false;  // a TLS read has to write first (a key update)
    // Qt lets a notifier go in its own signal (a read may end the stream).
    std::unique_ptr<QSocketNotifier> readNotifier_;
    std::unique_ptr<QSocketNotifier> writeNotifier_;
    std::function<void()> wake_;
    std::function<void(const std::string&)> ready_;
    std::string failure_;
};

}  // namespace fw
