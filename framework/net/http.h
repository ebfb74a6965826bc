#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fw {

using Headers = std::vector<std::pair<std::string, std::string>>;

// Keeps, while an answer streams in, only the part of it that its reader needs (the end of a
// history of any length). An answer given one is bounded by what it keeps, not by its length.
class AnswerTail {
  public:
    virtual ~AnswerTail() = default;
    virtual void append(std::string_view bytes) = 0;
    virtual std::size_t kept() const = 0;
    virtual std::string take() = 0;
};

struct HttpRequest {
    std::string method;
    std::string url;
    Headers headers;
    std::optional<std::string> body;  // absent: sent with no body
    int timeoutMs = 0;                // 0: no time-out
    // Plain http beside https: for the publisher's site only, never for the exchange or the
    // short-address service, whose requests carry keys and addresses.
    bool plainHttpAllowed = false;
    // Set: the answer's body is what this keeps of it.
    std::shared_ptr<AnswerTail> tail;
    // A request with a side effect and nothing that lets the server tell a second copy from the
    // first (no nonce): it goes out at most once, on a connection of its own, never a kept one,
    // and the transport never sends it again. Any other request may be sent once more, on a new
    // connection, when the kept connection it went out on turned out dead before any answer.
    bool atMostOnce = false;
    // Set: runs once on the event thread, before any byte of the request goes out: on a new
    // connection as soon as its TLS hello is out, while the server answers it; on a kept one just
    // before the request is written. A text returned stops the request, which then fails with
    // that text.
    std::function<std::optional<std::string>()> beforeSending;
};

struct HttpResponse {
    int status = 0;
    std::string body;         // the bytes as they came
    std::string contentType;  // the answer's Content-Type; its charset decodes the body
};

// Moves requests over the wire. Exactly one of the two callbacks runs, once, on the event thread.
class HttpTransport {
  public:
    virtual ~HttpTransport() = default;
    virtual void send(const HttpRequest& request, std::function<void(HttpResponse)> onDone,
                      std::function<void(std::string description)> onFailure) = 0;
    // Requests sent and not yet completed or failed.
    virtual int inFlight() const = 0;
};

// One object per request, in the shape phone frameworks give their apps: open, headers, send,
// time-out, completion and failure callbacks, ready state, status and response text.
class HttpClient : public std::enable_shared_from_this<HttpClient> {
  public:
    enum ReadyState { Unsent = 0, Opened = 1, Loading = 3, Done = 4 };

    explicit HttpClient(HttpTransport& transport) : transport_(transport) {}
    // The request (its key, signature and body) and the answer are wiped.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    void setTimeout(int ms) { timeoutMs_ = ms; }
    int timeout() const { return timeoutMs_; }
    // Completion: the request finished with any HTTP status.
    void onLoad(std::function<void(HttpClient&)> cb) { onLoad_ = std::move(cb); }
    // Transport failure or time-out, with the failure's description.
    void onError(std::function<void(HttpClient&, const std::string&)> cb) {
        onError_ = std::move(cb);
    }

    // The response text becomes what `tail` keeps of the answer as it arrives.
    void keepTail(std::shared_ptr<AnswerTail> tail) { request_.tail = std::move(tail); }
    // See HttpRequest::beforeSending.
    void holdUntil(std::function<std::optional<std::string>()> ready) {
        request_.beforeSending = std::move(ready);
    }
    // See HttpRequest::atMostOnce.
    void sendAtMostOnce() { request_.atMostOnce = true; }
    void open(std::string method, std::string url);
    void setRequestHeader(std::string name, std::string value);
    void send();
    void send(std::string body);

    int readyState() const { return readyState_; }
    int status() const { return status_; }
    // The answer decoded to UTF-8 (see answerText).
    const std::string& responseText() const { return responseText_; }
    const HttpRequest& request() const { return request_; }

  private:
    void start(std::optional<std::string> body);

    HttpTransport& transport_;
    HttpRequest request_;
    int timeoutMs_ = 0;
    int readyState_ = Unsent;
    int status_ = 0;
    std::string responseText_;
    std::function<void(HttpClient&)> onLoad_;
    std::function<void(HttpClient&, const std::string&)> onError_;
};

using HttpClientPtr = std::shared_ptr<HttpClient>;

}  // namespace fw
