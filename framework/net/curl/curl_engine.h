#pragma once

#include <curl/curl.h>

#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/net/curl/curl_transfer.h"
#include "framework/net/curl/curl_trust.h"
#include "framework/net/http.h"

namespace fw {

// The transport on libcurl's multi interface, driven by the Qt event loop of the thread that
// uses it: libcurl's sockets are watched by socket notifiers, its time-outs by one timer. libcurl
// keeps connections alive and checks them before reuse, resumes TLS sessions, tries IPv6 and IPv4
// side by side and honours the proxy environment.
//
// Requests to one scheme, host and port go out in the order sent: each once the answer to the one
// before it has begun, so that it can take that one's connection when the answer is short; one
// whose answer has not begun within a second no longer holds the next ones.
class CurlEngine final : public HttpTransport {
  public:
    CurlEngine(std::unique_ptr<CurlTrust> trust, AnswerBounds bounds);
    ~CurlEngine() override;
    CurlEngine(const CurlEngine&) = delete;
    CurlEngine& operator=(const CurlEngine&) = delete;

    void send(const HttpRequest& request, std::function<void(HttpResponse)> onDone,
              std::function<void(std::string description)> onFailure) override;
    int inFlight() const override;

  private:
    struct Host {
        std::deque<CurlTransfer*> waiting;      // not yet handed to libcurl, in the order sent
        std::vector<CurlTransfer*> unanswered;  // handed over, the answer not begun
        QElapsedTimer lastOut;                  // since the last one was handed over
    };
    struct Watch {
        std::unique_ptr<QSocketNotifier> read, write;
    };

    static int onSocket(CURL* easy, curl_socket_t socket, int what, void* self, void* data);
    static int onTimer(CURLM* multi, long ms, void* self);
    void watch(curl_socket_t socket, int what);
    void arm(std::unique_ptr<QSocketNotifier>& notifier, curl_socket_t socket,
             QSocketNotifier::Type type, bool on, int mask);

    // Lets libcurl act on a socket (or its time-outs), then takes in the requests it ended.
    void drive(curl_socket_t socket, int mask);
    // Hands libcurl the requests whose turn has come, runs the callbacks of those ended; only
    // from the event loop, never inside send().
    void deliver();
    bool releaseTurns();
    void end(CurlTransfer* transfer);
    void expire(CurlTransfer* transfer);

    std::unique_ptr<CurlTrust> trust_;
    AnswerBounds bounds_;
    CURLM* multi_ = nullptr;
    CURLSH* share_ = nullptr;  // TLS sessions, for every handle
    std::unordered_map<CurlTransfer*, std::unique_ptr<CurlTransfer>> open_;
    std::deque<CurlTransfer*> ended_;  // in the order they ended, callbacks not yet run
    std::unordered_map<std::string, Host> hosts_;
    std::unordered_map<curl_socket_t, Watch> watches_;
    QTimer curlTimer_;
    QTimer graceTimer_;
    QTimer deliverSoon_;
    bool delivering_ = false;
};

}  // namespace fw
