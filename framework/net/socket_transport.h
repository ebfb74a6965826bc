#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "framework/net/http.h"

namespace fw {

// The real transport: HTTP/1.1 on sockets of its own, driven by the Qt event loop of the thread
// that uses it. TLS peers are always verified (certificate chain and host name) against the
// system's CAs plus those of an optional extra CA file; redirects are handed back as they are;
// an answer larger than the limit, or with more head than kMaxHeaderBytes, is cut off as a
// failure; every request goes out once, never again on another connection. An idle connection
// is kept for the next request to the same host.
class SocketTransport final : public HttpTransport {
  public:
    static constexpr std::int64_t kDefaultMaxAnswerBytes = 8 * 1024 * 1024;
    // Status line and header fields together; real answers bring a few hundred bytes.
    static constexpr std::int64_t kMaxHeaderBytes = 64 * 1024;

    // Throws std::runtime_error when the CA file is set but holds no readable certificate.
    explicit SocketTransport(const std::string& extraCaFile = {},
                             std::int64_t maxAnswerBytes = kDefaultMaxAnswerBytes);
    ~SocketTransport() override;
    SocketTransport(const SocketTransport&) = delete;
    SocketTransport& operator=(const SocketTransport&) = delete;

    // Begins the TLS set-up on a worker thread, for the first https request not to wait for it
    // all; the runners call it once the app is up.
    void prepare();

    void send(const HttpRequest& request, std::function<void(HttpResponse)> onDone,
              std::function<void(std::string description)> onFailure) override;
    int inFlight() const override;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace fw
