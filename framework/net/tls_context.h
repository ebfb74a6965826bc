#pragma once

#include <string>

typedef struct ssl_ctx_st SSL_CTX;

namespace fw {

// The TLS set-up every connection shares: TLS 1.2 or later, the peer's chain verified against
// the system's CAs plus those of an optional extra CA file, and the host name checked by each
// connection (SocketStream).
class TlsContext {
  public:
    // Throws std::runtime_error when `extraCaFile` is set but holds no readable certificate.
    explicit TlsContext(const std::string& extraCaFile = {});
    ~TlsContext();
    TlsContext(const TlsContext&) = delete;
    TlsContext& operator=(const TlsContext&) = delete;

    SSL_CTX* get() const { return ctx_; }

    // Has OpenSSL fetch what a handshake needs (key exchange, ciphers) by writing one client
    // hello to memory, so that the first connection does not pay for it.
    void warmUp() const;

    // Throws std::runtime_error when the file cannot be read or holds no PEM certificate: a quick
    // look, before the context itself is made.
    static void checkCaFile(const std::string& path);

  private:
    SSL_CTX* ctx_;
};

}  // namespace fw
