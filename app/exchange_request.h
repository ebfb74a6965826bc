#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/net/http.h"

namespace quenlio {

// One request to the exchange (or the short-address service), built and answered the one way
// every screen uses:
//   busy message shown -> new client with HTTP_TIMEOUT -> nonce drawn (signed) -> open ->
//   body in field order, values percent-encoded -> Rest-Key / Rest-Sign (signed) -> send.
// A signed request's bytes go out only once its nonce is on disk: the store syncs it while the
// connection's handshake waits for the server, and a nonce that cannot be put there fails the
// request (onFailure) with the alert's text "The request counter could not be saved: ...",
// unsent.
// Completion: only status 200 with the ready state done is an answer; a JSON answer with a
// non-null `error` is an error answer; anything else, or a body that is not a JSON object (no
// exchange answer is anything else), is "other". Whatever stops a handler, the busy message that
// its request put up is hidden.
struct Request {
    enum class Reply { Json, Text };
    using Fields = std::vector<std::pair<std::string, std::string>>;

    std::string busy;  // message of the busy indicator; empty: the indicator is left alone
    std::string method = "POST";
    std::string url;
    Fields fields;        // wire order; a signed request fills the field named "nonce"
    bool sign = false;    // draws a nonce and adds "Rest-Key" and "Rest-Sign"
    bool body = true;     // false: sent with no body at all
    fw::Headers headers;  // extra request headers
    Reply reply = Reply::Json;
    bool consultError = true;  // false: a JSON answer is a good answer even with `error`
    std::shared_ptr<fw::AnswerTail> tail;  // set: only what it keeps of the answer is held
    // A side effect without a nonce (the activation issues a new key each time it arrives): the
    // request goes out at most once, never on a kept connection, never sent again by the
    // transport. A signed request carries its nonce, which the exchange takes once; the other
    // unsigned requests only read.
    bool atMostOnce = false;

    // A good JSON answer.
    std::function<void(const nlohmann::json& answer)> onAnswer;
    // A text answer (Reply::Text) with status 200; the client tells which request it answers.
    std::function<void(const std::string& text, const fw::HttpClient& client)> onText;
    // Defaults: hide the indicator and alert "Error" with the error text / the failure's
    // description.
    std::function<void(const nlohmann::json& error)> onError;
    std::function<void(const std::string& description)> onFailure;
    // Default: hide the indicator.
    std::function<void()> onOther;
};

// Builds the form body: name=value pairs joined by "&", each value percent-encoded.
std::string formBody(const Request::Fields& fields);

// Parses an answer as JSON; absent for text that is not JSON or nests unreasonably deep.
std::optional<nlohmann::json> parseAnswer(const std::string& text);

// A member of a JSON object, or null when the value is not an object or has no such member.
const nlohmann::json& member(const nlohmann::json& j, const std::string& key);

// A value as text: strings as they are, numbers in their shortest decimal form, null as empty.
std::string textOf(const nlohmann::json& j);

}  // namespace quenlio
