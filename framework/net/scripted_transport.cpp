/*
 * Keeps every sent request with its callbacks in a deque that only grows, so an index names one
 * exchange for good. Tests answer by index, or the oldest still waiting, through `open`, which
 * marks the exchange answered before its callback runs.
 */
#include "framework/net/scripted_transport.h"

#include <stdexcept>

namespace fw {

// A refused request calls onFailure at once and is never recorded, so `count()` leaves it out.
void ScriptedTransport::send(const HttpRequest& request, std::function<void(HttpResponse)> onDone,
                             std::function<void(std::string)> onFailure) {
    // Its connection is ready at once; a request held back fails without being sent.
    if (request.beforeSending)
        if (std::optional<std::string> refused = request.beforeSending())
            return onFailure(std::move(*refused));
    exchanges_.push_back({request, std::move(onDone), std::move(onFailure), false});
}

int ScriptedTransport::inFlight() const {
    return static_cast<int>(waiting().size());
}

std::vector<std::size_t> ScriptedTransport::waiting() const {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < exchanges_.size(); ++i)
        if (!exchanges_[i].answered) out.push_back(i);
    return out;
}

std::size_t ScriptedTransport::oldestWaiting() const {
    auto w = waiting();
    if (w.empty()) throw std::logic_error("no request is waiting for an answer");
    return w.front();
}

// Because answered is set first, a callback that answers its own index again gets logic_error
// instead of a second callback.
ScriptedTransport::Exchange& ScriptedTransport::open(std::size_t index) {
    Exchange& e = exchanges_.at(index);
    if (e.answered) throw std::logic_error("request already answered");
    e.answered = true;
    return e;
}

void ScriptedTransport::respond(std::size_t index, int status, std::string body) {
    respond(index, HttpResponse{status, std::move(body), {}});
}

void ScriptedTransport::respond(std::size_t index, HttpResponse response) {
    Exchange& e = open(index);
    // The body passes through the tail, so the callback receives only what the tail keeps.
    if (e.request.tail) {
        e.request.tail->append(response.body);
        response.body = e.request.tail->take();
    }
    auto done = e.onDone;
    done(std::move(response));
}

void ScriptedTransport::fail(std::size_t index, std::string description) {
    auto failure = open(index).onFailure;
    failure(std::move(description));
}

}  // namespace fw
