#pragma once

#include <string>

typedef struct ssl_ctx_st SSL_CTX;

namespace fw {

// The TLS set-up every connection shares: TLS 1.2 or later, the peer's chain verified against
// the system's CAs (looked up in the system's folder as a chain needs them) plus those of an
// optional extra CA file, and the host name checked by each connection (SocketStream).
class TlsContext {
  public:
    // Throws std::runtime_error when `extraCaFile` is set but holds no readable certificate.
    explicit TlsContext(const std::string& extraCaFile = {});
    ~TlsContext();
    TlsContext(const TlsContext&) = delete;
    TlsContext& operator=(const TlsContext&) = delete;

    SSL_CTX* get() const { return ctx_; }

  private:
    SSL_CTX* ctx_;
};

}  // namespace fw
