/*
 * Helpers behind Request: formBody builds the form body in field order, parseAnswer turns a reply
 * into JSON without throwing, and member and textOf read that JSON, giving null or empty text
 * where a value is missing.
 */
#include "app/exchange_request.h"

#include "app/formatting.h"
#include "app/percent.h"

namespace quenlio {

// Names go out as they are and only values are encoded; a "&" is placed between pairs, never
// before the first.
std::string formBody(const Request::Fields& fields) {
    std::string body;
    for (const auto& [name, value] : fields) {
        if (!body.empty()) body += '&';
        body += name;
        body += '=';
        body += percentEncodeValue(value);
    }
    return body;
}

namespace {

// nlohmann's parser recurses per nesting level; an answer nested deeper than any real answer is
// refused before it can exhaust the stack.
bool nestsTooDeep(const std::string& text) {
    constexpr int kMaxDepth = 256;
    int depth = 0;
    bool inString = false, escaped = false;
    // Brackets inside strings, escaped quotes included, are not counted, so a string value full of
    // "[" does not raise the depth.
    for (char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // The 257th open bracket refuses the text before the parser ever sees it.
            if (++depth > kMaxDepth) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

}  // namespace

std::optional<nlohmann::json> parseAnswer(const std::string& text) {
    if (nestsTooDeep(text)) return std::nullopt;
    // With exceptions off, bad text yields a discarded value instead of a throw.
    auto parsed = nlohmann::json::parse(text, nullptr, false);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
}

const nlohmann::json& member(const nlohmann::json& j, const std::string& key) {
    // A static null, so the returned reference stays valid for every caller, whatever the input.
    static const nlohmann::json none;
    if (!j.is_object()) return none;
    auto it = j.find(key);
    return it == j.end() ? none : *it;
}

std::string textOf(const nlohmann::json& j) {
    if (j.is_string()) return j.get<std::string>();
    // Goes through numberText, so 0.5 gives "0.5" and 1e21 gives "1e+21".
    if (j.is_number()) return numberText(j.get<double>());
    if (j.is_boolean()) return j.get<bool>() ? "true" : "false";
    if (j.is_null()) return "";
    // Arrays and objects come out as their compact JSON text.
    return j.dump();
}

}  // namespace quenlio
