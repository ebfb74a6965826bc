#pragma once

#include <QSslConfiguration>
#include <cstdint>
#include <memory>
#include <string>

#include "framework/net/http.h"

namespace fw {

// The real transport on Qt's network stack. TLS peers are always verified (certificate chain and
// host name) against the system's CAs plus those of an optional extra CA file; redirects are
// handed back as they are; an answer larger than the limit, or with more header than
// kMaxHeaderBytes, is cut off as a failure; every request goes out once. Needs a
// running Qt event loop on the thread that uses it.
// The TLS set-up of every request: peer and host name verified, TLS 1.2 or later, the CAs of
// `extraCaFile` (when set) trusted besides the system's. Throws std::runtime_error when the file
// holds no readable certificate.
QSslConfiguration verifyingTls(const std::string& extraCaFile);

class QtTransport final : public HttpTransport {
  public:
    static constexpr std::int64_t kDefaultMaxAnswerBytes = 8 * 1024 * 1024;
    // Status line and header fields together; real answers bring a few hundred bytes.
    static constexpr std::int64_t kMaxHeaderBytes = 64 * 1024;

    // Throws std::runtime_error when the CA file is set but holds no readable certificate.
    explicit QtTransport(const std::string& extraCaFile = {},
                         std::int64_t maxAnswerBytes = kDefaultMaxAnswerBytes);
    ~QtTransport() override;
    QtTransport(const QtTransport&) = delete;
    QtTransport& operator=(const QtTransport&) = delete;

    void send(const HttpRequest& request, std::function<void(HttpResponse)> onDone,
              std::function<void(std::string description)> onFailure) override;
    int inFlight() const override;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace fw
