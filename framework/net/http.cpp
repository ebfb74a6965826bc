/*
 * Carries one request through HttpClient: open and setRequestHeader fill request_, send hands it
 * to the transport with callbacks that record status, decoded text and ready state before the
 * user's handler runs, and the destructor overwrites what the request and answer held.
 */
#include "framework/net/http.h"

#include <openssl/crypto.h>

#include <algorithm>

#include "framework/core/contain.h"
#include "framework/net/answer_text.h"

namespace fw {

namespace {

void wipe(std::string& text) {
    OPENSSL_cleanse(text.data(), text.size());
}

}  // namespace

HttpClient::~HttpClient() {
    for (auto& [name, value] : request_.headers) wipe(value);
    if (request_.body) wipe(*request_.body);
    wipe(responseText_);
}

// Headers set earlier are kept; only the method and URL are replaced.
void HttpClient::open(std::string method, std::string url) {
    request_.method = std::move(method);
    request_.url = std::move(url);
    readyState_ = Opened;
}

void HttpClient::setRequestHeader(std::string name, std::string value) {
    request_.headers.emplace_back(std::move(name), std::move(value));
}

void HttpClient::send() {
    start(std::nullopt);
}

void HttpClient::send(std::string body) {
    start(std::move(body));
}

void HttpClient::start(std::optional<std::string> body) {
    request_.body = std::move(body);
    // The time-out is read when the request is sent, so a later setTimeout does not change this
    // request.
    request_.timeoutMs = timeoutMs_;
    readyState_ = Loading;
    // The transport keeps the client alive until its callback has run, even when the operation's
    // variable has moved on to a newer client.
    auto self = shared_from_this();
    transport_.send(
        request_,
        [self](HttpResponse response) {
            self->status_ = response.status;
            self->responseText_ = answerText(response.body, response.contentType);
            // The raw bytes are zeroed once decoded, leaving the answer only in responseText_,
            // which the destructor wipes.
            std::fill(response.body.begin(), response.body.end(), '\0');
            self->readyState_ = Done;
            if (self->onLoad_) contained([&] { self->onLoad_(*self); });
        },
        [self](std::string description) {
            self->readyState_ = Done;
            if (self->onError_) contained([&] { self->onError_(*self, description); });
        });
}

}  // namespace fw
