#pragma once

#include <curl/curl.h>

#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "framework/net/curl/curl_trust.h"
#include "framework/net/http.h"

namespace fw {

struct AnswerBounds {
    std::int64_t body;  // bytes of the decoded body, or of what an AnswerTail keeps of it
    std::int64_t head;  // bytes of the status lines and header fields
};

// One request on its libcurl handle: the handle set up from the request, the answer gathered as
// it streams in, and the one callback that ends it. Every buffer holding the request or the
// answer is wiped when it goes.
class CurlTransfer {
  public:
    CurlTransfer(std::function<void(HttpResponse)> onDone,
                 std::function<void(std::string)> onFailure);
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    // Sets the handle up; the failure's text when the request cannot go out.
    std::optional<std::string> setUp(const HttpRequest& request, CURLSH* share, X509_STORE* trusted,
                                     AnswerBounds bounds);

    // Ends with what libcurl reported, read off the handle.
    void end(CURLcode code);
    void endWith(std::string failure);
    // Runs the callback of how it ended.
    void callBack();

    CURL* easy() const { return easy_; }
    // Requests of the same key (scheme, host, port) may share connections.
    const std::string& key() const { return key_; }
    // The final answer's head has arrived.
    bool answerBegun() const { return answerBegun_; }
    // A new connection for it has begun its TLS handshake (its hello goes out with the set-up).
    bool handshakeBegun() const { return peer_.handshakeBegun; }
    // Runs what the request is held back for (HttpRequest::beforeSending), once.
    void runBeforeSending();

    bool inMulti = false;
    std::unique_ptr<QTimer> clock;  // the request's time-out, from its start

  private:
    static std::size_t onHeader(char* bytes, std::size_t size, std::size_t count, void* self);
    static std::size_t onBody(char* bytes, std::size_t size, std::size_t count, void* self);
    static int beforeSending(void* self, char* remoteIp, char* localIp, int remotePort,
                             int localPort);
    std::optional<std::string> parseAddress(const HttpRequest& request);
    void setHeaders(const HttpRequest& request);
    // Refuses a head that libcurl would take but we cannot: a length given twice, differently;
    // a coding we did not ask for. The refusal's text, or none.
    std::optional<std::string> refuseHeadLine(std::string_view line);

    CURL* easy_ = nullptr;
    curl_slist* headers_ = nullptr;
    std::string key_;
    TlsPeer peer_;
    AnswerBounds bounds_{};
    std::string body_;  // what goes out; libcurl reads it from here
    std::shared_ptr<AnswerTail> tail_;
    std::function<std::optional<std::string>()> beforeSending_;
    bool beforeSendingRan_ = false;
    std::optional<std::string> heldBack_;  // why beforeSending_ stopped the request
    std::string answer_;
    std::int64_t headBytes_ = 0;
    std::optional<std::string> declaredLength_;  // the head's Content-Length
    std::optional<std::string> refusedHead_;     // why the head was refused
    bool sent_ = false;  // let go on a connection: it may have reached the server
    bool answerBegun_ = false;
    bool tooLarge_ = false;
    char curlMessage_[CURL_ERROR_SIZE] = {};  // what libcurl noted of a failure, never shown
    std::optional<HttpResponse> response_;
    std::string failure_;
    std::function<void(HttpResponse)> onDone_;
    std::function<void(std::string)> onFailure_;
};

}  // namespace fw
