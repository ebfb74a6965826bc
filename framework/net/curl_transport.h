#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "framework/net/http.h"

namespace fw {

// The real transport: HTTP/1.1 and TLS by libcurl, driven by the Qt event loop of the thread that
// uses it. TLS 1.2 or later with the peer always verified (certificate chain and host name)
// against the system's CAs plus those of an optional extra CA file; https only unless a request
// allows plain http; redirects handed back as they are; an answer larger than the limit after
// decompression, or with more head than kMaxHeaderBytes, cut off as a failure. Connections are
// kept for later requests to the same host, and requests to one host go out in the order sent.
//
// libcurl lives in a module of its own (quenlio_curl), loaded on a worker thread by prepare(), so
// the start of the program pays nothing for it; a request sent before it is ready waits for it.
class CurlTransport final : public HttpTransport {
  public:
    static constexpr std::int64_t kDefaultMaxAnswerBytes = 8 * 1024 * 1024;
    // Status line and header fields together; real answers bring a few hundred bytes.
    static constexpr std::int64_t kMaxHeaderBytes = 64 * 1024;

    // Throws std::runtime_error when the CA file is set but holds no readable certificate.
    explicit CurlTransport(const std::string& extraCaFile = {},
                           std::int64_t maxAnswerBytes = kDefaultMaxAnswerBytes);
    ~CurlTransport() override;
    CurlTransport(const CurlTransport&) = delete;
    CurlTransport& operator=(const CurlTransport&) = delete;

    // Begins loading libcurl and reading the CAs on a worker thread; the runners call it once the
    // app is up.
    void prepare();

    void send(const HttpRequest& request, std::function<void(HttpResponse)> onDone,
              std::function<void(std::string description)> onFailure) override;
    int inFlight() const override;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace fw
