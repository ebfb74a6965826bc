#include "include/strip_tags.h"

#include <vector>

#include "include/white_space.h"

namespace {

// End (one past ">") of a tag whose first non-white character sits at `first`, or npos.
// The character at `first` is consumed even when it is ">", so the closing ">" lies beyond it.
std::size_t tagEndFrom(std::string_view text, std::size_t first) {
    if (first >= text.size() || whiteSpaceLengthAt(text, first) != 0) {
        return std::string_view::npos;
    }
    const std::size_t close = text.find('>', first + 1);
    return close == std::string_view::npos ? close : close + 1;
}

// End of the tag that starts with the "<" at `open`, or npos when none starts there.
// The optional "/" is tried first; without it the "/" itself counts as the non-white character.
std::size_t tagEnd(std::string_view text, std::size_t open) {
    if (open + 1 < text.size() && text[open + 1] == '/') {
        const std::size_t end = tagEndFrom(text, open + 2);
        if (end != std::string_view::npos) return end;
    }
    return tagEndFrom(text, open + 1);
}

std::string removeAll(std::string_view text, std::string_view what) {
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    for (std::size_t hit = text.find(what); hit != std::string_view::npos;
         hit = text.find(what, from)) {
        out.append(text.substr(from, hit - from));
        from = hit + what.size();
    }
    out.append(text.substr(from));
    return out;
}

}  // namespace

std::string strip_tags(std::string_view message) {
    std::vector<std::string_view> tags;
    for (std::size_t open = message.find('<'); open != std::string_view::npos;) {
        const std::size_t end = tagEnd(message, open);
        if (end == std::string_view::npos) {
            open = message.find('<', open + 1);
        } else {
            tags.push_back(message.substr(open, end - open));
            open = message.find('<', end);
        }
    }
    std::string text(message);
    for (std::string_view tag : tags) {
        text = removeAll(text, tag);
    }
    return text;
}
