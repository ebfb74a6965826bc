/*
 * Writes an HTTP/1.1 request head and reads the answer to it as its bytes arrive. requestHead
 * checks every part that reaches the wire and returns nothing when one could split a line.
 * AnswerReader is a state machine fed the connection's bytes in pieces of any size: each head's
 * status line and fields, with interim 1xx heads skipped, then a body framed by Content-Length, by
 * chunks or by the connection's close, handed to the sink as views of the input. close is called
 * when the connection ends; after Done or Failed, feeding only counts bytes, and reusable says
 * whether the connection may carry another request.
 */
#include "framework/net/http_wire.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace fw {
namespace {

bool isTokenChar(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           (c != 0 && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr);
}

bool isToken(std::string_view s) {
    // The char converts to unsigned char, so bytes from 0x80 up are simply not token characters.
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return isTokenChar(c); });
}

// A request target or host: one word, nothing a line or the request line could be split at.
bool isWord(std::string_view s) {
    // Spaces, tabs, CR, LF, other control bytes and DEL are refused; bytes from 0x80 up pass.
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b > 0x20 && b != 0x7f;
    });
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Calls `each` with every trimmed element of a comma-separated field value.
template <typename Each>
void forEachElement(std::string_view value, Each each) {
    // Every comma starts a new element, empty ones included: "a,,b" gives "a", "" and "b", and an
    // empty value gives one empty element.
    while (true) {
        const auto comma = value.find(',');
        each(withoutSpaceAround(value.substr(0, comma)));
        if (comma == std::string_view::npos) return;
        value.remove_prefix(comma + 1);
    }
}

}  // namespace

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
               return lower(x) == lower(y);
           });
}

std::string_view withoutSpaceAround(std::string_view s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

std::optional<std::string> requestHead(std::string_view method, std::string_view target,
                                       std::string_view host, const Headers& headers,
                                       std::size_t bodyLength) {
    if (!isToken(method) || !isWord(target) || !isWord(host)) return std::nullopt;
    // Duplicates become one line where the name first stood, as the name was first written.
    std::vector<std::pair<std::string_view, std::string>> fields;
    for (const auto& [name, value] : headers) {
        // One bad field refuses the whole head rather than being dropped.
        if (!isToken(name) || value.find_first_of(std::string_view("\r\n\0", 3)) != value.npos) {
            return std::nullopt;
        }
        // These are dropped from the caller's fields: the head writes Host and Content-Length
        // itself and no Transfer-Encoding or Connection at all.
        if (sameName(name, "Host") || sameName(name, "Content-Length") ||
            sameName(name, "Transfer-Encoding") || sameName(name, "Connection")) {
            continue;
        }
        // "Accept: a" then "accept: b" give one line "Accept: a, b"; the stored names are views
        // into `headers`, which outlives this call.
        auto same = fields.begin();
        while (same != fields.end() && !sameName(same->first, name)) ++same;
        if (same == fields.end()) {
            fields.emplace_back(name, value);
        } else {
            same->second.append(", ").append(value);
        }
    }
    std::string head;
    head.append(method).append(" ").append(target).append(" HTTP/1.1\r\n");
    head.append("Host: ").append(host).append("\r\n");
    for (const auto& [name, value] : fields) {
        head.append(name).append(": ").append(value).append("\r\n");
    }
    // Always written, so a request without a body carries "Content-Length: 0".
    head.append("Content-Length: ").append(std::to_string(bodyLength)).append("\r\n\r\n");
    return head;
}

AnswerReader::AnswerReader(std::size_t maxHeadBytes, bool headRequest)
    : maxHeadBytes_(maxHeadBytes), headRequest_(headRequest) {
    startHead();
}

void AnswerReader::startHead() {
    stage_ = Stage::StatusLine;
    status_ = 0;
    fields_.clear();
    // The status line and all fields of one head share this room; it is refilled only for a new
    // head, a chunk-size line or the trailer, so each interim head gets the full bound again.
    lineRoom_ = maxHeadBytes_;
}

AnswerReader::Progress AnswerReader::finish() {
    return progress_ = Progress::Done;
}

AnswerReader::Progress AnswerReader::fail(Fault fault) {
    fault_ = fault;
    return progress_ = Progress::Failed;
}

std::optional<std::uint64_t> AnswerReader::contentLength() const {
    // A chunked answer that also named a length reports none, since the chunks framed it.
    return framing_ == Framing::Length ? contentLength_ : std::nullopt;
}

std::string AnswerReader::field(std::string_view name) const {
    for (const auto& [fieldName, value] : fields_) {
        // The first field of that name in the final head; an absent field and an empty one both
        // give "".
        if (sameName(fieldName, name)) return value;
    }
    return {};
}

bool AnswerReader::reusable() const {
    // Bytes fed after the answer ended count in fed_ but are never consumed, so extra bytes, a
    // close-framed body or a non-persistent answer all leave the connection unusable.
    return progress_ == Progress::Done && persistent_ && framing_ != Framing::ToClose &&
           consumed_ == fed_;
}

AnswerReader::Progress AnswerReader::feed(std::string_view bytes, const BodySink& body) {
    // Counted even once Done or Failed, which is what lets reusable notice bytes past the answer.
    fed_ += bytes.size();
    while (progress_ == Progress::More && !bytes.empty()) {
        switch (stage_) {
            case Stage::Length:
            case Stage::ChunkData:
            case Stage::ToClose: {
                // Passed on as views of the input: bodies can be large, framing is not.
                const std::size_t n =
                    stage_ == Stage::ToClose
                        ? bytes.size()
                        : std::size_t(std::min<std::uint64_t>(remaining_, bytes.size()));
                // With 5 bytes left and 12 fed, 5 go to the sink and 7 remain for the chunk's line
                // end or the next answer; remaining_ is never 0 here, so the sink never gets an
                // empty view.
                body(bytes.substr(0, n));
                bytes.remove_prefix(n);
                consumed_ += n;
                // A close-framed body never ends here; only close() ends it.
                if (stage_ == Stage::ToClose || (remaining_ -= n) > 0) break;
                if (stage_ == Stage::Length) {
                    finish();
                } else {
                    // Chunk data must be followed by CRLF or a bare LF.
                    stage_ = Stage::ChunkEnd;
                }
                break;
            }
            case Stage::ChunkEnd:
                // Checked byte by byte, so that a chunk longer than its size fails at once.
                if (bytes[0] == '\n') {
                    stage_ = Stage::ChunkSize;
                    lineRoom_ = maxHeadBytes_;
                    line_.clear();
                } else if (bytes[0] == '\r' && line_.empty()) {
                    // line_ remembers the CR; a second CR finds line_ non-empty and fails.
                    line_.push_back('\r');
                } else {
                    return fail(Fault::Malformed);
                }
                bytes.remove_prefix(1);
                ++consumed_;
                break;
            default:
                // The status line, fields, trailer lines and chunk-size lines are all read whole
                // here.
                if (takeLine(bytes)) {
                    std::string_view line = line_;
                    line.remove_suffix(1);
                    // Both CRLF and a bare LF end a line.
                    if (line.ends_with('\r')) line.remove_suffix(1);
                    readLine(line);
                    line_.clear();
                }
        }
    }
    return progress_;
}

// Adds the input up to and including the next LF to `line_`; true once the line is whole.
// Fails as soon as the line passes the room left, without gathering more than that.
bool AnswerReader::takeLine(std::string_view& bytes) {
    const std::size_t lf = bytes.find('\n');
    const std::size_t n = lf == std::string_view::npos ? bytes.size() : lf + 1;
    // With 10 bytes of room, "abcdefghi\n" (n = 10) fits and leaves 0; 11 bytes without their LF
    // fail.
    if (n > lineRoom_) {
        consumed_ += lineRoom_;
        fail(Fault::HeadTooLarge);
        return false;
    }
    lineRoom_ -= n;
    line_.append(bytes.substr(0, n));
    bytes.remove_prefix(n);
    consumed_ += n;
    return lf != std::string_view::npos;
}

void AnswerReader::readLine(std::string_view line) {
    switch (stage_) {
        case Stage::StatusLine: {
            // "HTTP/1.x SSS", then a space and a reason or nothing.
            if (line.size() < 12 || !line.starts_with("HTTP/1.") || !isDigit(line[7]) ||
                line[8] != ' ' || line[9] < '1' || line[9] > '9' || !isDigit(line[10]) ||
                !isDigit(line[11]) || (line.size() > 12 && line[12] != ' ')) {
                fail(Fault::Malformed);
                return;
            }
            // "HTTP/1.1 204 No Content" gives 2*100 + 0*10 + 4 = 204.
            status_ = (line[9] - '0') * 100 + (line[10] - '0') * 10 + (line[11] - '0');
            // HTTP/1.0 starts as not persistent and 1.1 to 1.9 as persistent; a Connection field
            // can later only turn this off.
            persistent_ = line[7] != '0';
            stage_ = Stage::Field;
            return;
        }
        case Stage::Field:
        case Stage::Trailer: {
            if (line.empty()) {
                if (stage_ == Stage::Field) {
                    endHead();
                } else {
                    finish();
                }
                return;
            }
            // A leading space (a folded line) makes the name no token, so it fails here too.
            const std::size_t colon = line.find(':');
            const std::string_view value = colon == std::string_view::npos
                                               ? std::string_view()
                                               : withoutSpaceAround(line.substr(colon + 1));
            if (colon == std::string_view::npos || !isToken(line.substr(0, colon)) ||
                value.find_first_of(std::string_view("\r\0", 2)) != std::string_view::npos) {
                fail(Fault::Malformed);
                return;
            }
            // Trailer fields are checked but not kept.
            if (stage_ == Stage::Field) fields_.emplace_back(line.substr(0, colon), value);
            return;
        }
        case Stage::ChunkSize: {
            // Up to 16 hex digits, then nothing or an extension, which is not used.
            const std::size_t digits =
                std::min(line.find_first_not_of("0123456789abcdefABCDEF"), line.size());
            const std::string_view rest = withoutSpaceAround(line.substr(digits));
            // "1a;x=y" gives 2 digits and a 26-byte chunk, and "0" leads to the trailer; 16 hex
            // digits at most always fit std::uint64_t, so from_chars cannot overflow.
            if (digits == 0 || digits > 16 || !(rest.empty() || rest.starts_with(';'))) {
                fail(Fault::Malformed);
                return;
            }
            std::from_chars(line.data(), line.data() + digits, remaining_, 16);
            stage_ = remaining_ > 0 ? Stage::ChunkData : Stage::Trailer;
            // Fresh room for the trailer, whose lines all share it.
            lineRoom_ = maxHeadBytes_;
            return;
        }
        default:
            return;
    }
}

void AnswerReader::endHead() {
    if (status_ < 200) {
        // An interim answer: the final one follows. 101 would switch to another protocol.
        if (status_ == 101) {
            fail(Fault::Malformed);
        } else {
            // After, say, 100 Continue, the next status line begins a fresh head with its fields
            // cleared.
            startHead();
        }
        return;
    }
    headRead_ = true;
    for (const auto& [name, value] : fields_) {
        if (sameName(name, "Connection")) {
            // Only "close" is looked for, so "keep-alive" never makes an HTTP/1.0 answer
            // persistent.
            forEachElement(value, [&](std::string_view option) {
                if (sameName(option, "close")) persistent_ = false;
            });
        }
    }
    // These end at the blank line whatever length or coding fields they carry, and those fields go
    // unchecked.
    if (headRequest_ || status_ == 204 || status_ == 304) {
        finish();
        return;
    }

    std::optional<std::string_view> lastCoding;
    bool badLength = false;
    for (const auto& [name, value] : fields_) {
        if (sameName(name, "Transfer-Encoding")) {
            forEachElement(value, [&](std::string_view coding) {
                // The last non-empty coding wins: "gzip, chunked" and "chunked, " both give
                // "chunked"; a value of only "" gives "", which then fails.
                if (!coding.empty() || !lastCoding) lastCoding = coding;
            });
        } else if (sameName(name, "Content-Length")) {
            // Repeated lengths are only believed when they all agree.
            forEachElement(value, [&](std::string_view digits) {
                // At most 18 digits stay below 10^18 and so fit std::uint64_t; "5, 5" agrees,
                // while "5, 6" or "5," is bad.
                if (digits.empty() || digits.size() > 18 ||
                    !std::all_of(digits.begin(), digits.end(), isDigit)) {
                    badLength = true;
                    return;
                }
                std::uint64_t length = 0;
                std::from_chars(digits.data(), digits.data() + digits.size(), length);
                if (contentLength_ && *contentLength_ != length) badLength = true;
                contentLength_ = length;
            });
        }
    }
    if (lastCoding) {
        // A final coding other than chunked, such as "gzip" alone, is refused.
        if (!sameName(*lastCoding, "chunked")) {
            fail(Fault::Malformed);
            return;
        }
        // Both framings at once is how requests get smuggled: read the chunks, then close.
        if (contentLength_ || badLength) persistent_ = false;
        framing_ = Framing::Chunked;
        stage_ = Stage::ChunkSize;
        lineRoom_ = maxHeadBytes_;
    } else if (badLength) {
        fail(Fault::Malformed);
    } else if (contentLength_) {
        framing_ = Framing::Length;
        remaining_ = *contentLength_;
        stage_ = Stage::Length;
        // Content-Length: 0 ends the answer with its head.
        if (remaining_ == 0) finish();
    } else {
        framing_ = Framing::ToClose;
        // With neither framing, the body runs until the connection closes.
        stage_ = Stage::ToClose;
    }
}

AnswerReader::Progress AnswerReader::close() {
    if (progress_ != Progress::More) return progress_;
    // Only a close-framed body ends well at close; anything else, even a close before any answer,
    // is cut short.
    if (stage_ == Stage::ToClose) return finish();
    return fail(Fault::CutShort);
}

}  // namespace fw
