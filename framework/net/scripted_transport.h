#pragma once

#include <deque>
#include <string>
#include <vector>

#include "framework/net/http.h"

namespace fw {

// A transport for tests: every request waits until the test answers it (status and body,
// a failure, or never).
class ScriptedTransport final : public HttpTransport {
  public:
    struct Exchange {
        HttpRequest request;
        std::function<void(HttpResponse)> onDone;
        std::function<void(std::string)> onFailure;
        bool answered = false;
    };

    void send(const HttpRequest& request, std::function<void(HttpResponse)> onDone,
              std::function<void(std::string)> onFailure) override;
    int inFlight() const override;

    // Every request ever sent, in order; indices stay valid.
    const std::deque<Exchange>& exchanges() const { return exchanges_; }
    std::size_t count() const { return exchanges_.size(); }
    const HttpRequest& request(std::size_t index) const { return exchanges_.at(index).request; }
    const HttpRequest& last() const { return exchanges_.back().request; }
    // Indices of the requests still waiting for an answer.
    std::vector<std::size_t> waiting() const;

    // Answers a waiting request (default: the oldest one still waiting).
    void respond(std::size_t index, int status, std::string body);
    void respond(int status, std::string body) {
        respond(oldestWaiting(), status, std::move(body));
    }
    // The same with a Content-Type (which declares the body's charset).
    void respond(std::size_t index, HttpResponse response);
    void fail(std::size_t index, std::string description);
    void fail(std::string description) { fail(oldestWaiting(), std::move(description)); }

  private:
    std::size_t oldestWaiting() const;
    Exchange& open(std::size_t index);

    std::deque<Exchange> exchanges_;
};

}  // namespace fw
