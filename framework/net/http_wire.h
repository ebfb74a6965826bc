#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/net/http.h"

// HTTP/1.1 as the transport speaks it: a request's head written out, an answer read in as it
// arrives, in pieces of any size. No I/O here.
namespace fw {

// Whether two names (field names, tokens) are the same in any letter case, as HTTP compares them.
bool sameName(std::string_view a, std::string_view b);
// A field value or parameter without the spaces and tabs around it.
std::string_view withoutSpaceAround(std::string_view text);

// The head of a request: "METHOD TARGET HTTP/1.1", "Host: HOST", the caller's fields in the
// order given (a name given more than once is one line, its values joined by ", " in order, at
// the place the name first stood), "Content-Length: N", then the empty line. Host,
// Content-Length, Transfer-Encoding and Connection given by the caller are left out: the
// transport frames the request itself. Empty when a part would break the head: a method that is
// not a token, a target or host with a control character or space, a field name that is not a
// token, a value with CR, LF or NUL.
std::optional<std::string> requestHead(std::string_view method, std::string_view target,
                                       std::string_view host, const Headers& headers,
                                       std::size_t bodyLength);

// Reads one answer. Interim answers (1xx other than 101) are skipped; the body is framed by
// chunked transfer coding, else by Content-Length, else by the connection's close. Answers to
// HEAD, 204 and 304 have no body.
class AnswerReader {
  public:
    enum class Progress { More, Done, Failed };
    enum class Fault { None, Malformed, HeadTooLarge, CutShort };
    using BodySink = std::function<void(std::string_view)>;

    // `maxHeadBytes` bounds the status line, fields and line ends of the final answer's head
    // (and of each interim one), and separately the chunked body's trailer.
    explicit AnswerReader(std::size_t maxHeadBytes, bool headRequest = false);

    // Takes the next bytes as they came. Body bytes go to `body`, in order, in one or more
    // calls; what the head and the chunked framing use does not. Once Done or Failed, the rest
    // is not read: `consumed()` tells how much of everything fed was used.
    Progress feed(std::string_view bytes, const BodySink& body);
    // The peer closed the connection: Done when the body runs to the close, else Failed
    // (CutShort), unless the answer was already Done or Failed.
    Progress close();

    Progress progress() const { return progress_; }
    Fault fault() const { return fault_; }
    // Set once the final answer's head is read.
    bool headRead() const { return headRead_; }
    int status() const { return status_; }
    // The declared Content-Length, when the body is framed by it.
    std::optional<std::uint64_t> contentLength() const;
    // The first value of a field, by its name in any case; empty when absent.
    std::string field(std::string_view name) const;
    // Done, and the connection may carry another request: HTTP/1.1 without "Connection: close",
    // a body framed by length or chunks, nothing fed beyond the answer's end.
    bool reusable() const;
    std::size_t consumed() const { return consumed_; }

  private:
    // Where the next byte goes. The line stages gather a line in `line_` before reading it.
    enum class Stage {
        StatusLine,
        Field,
        Length,
        ToClose,
        ChunkSize,
        ChunkData,
        ChunkEnd,
        Trailer
    };
    enum class Framing { None, Length, Chunked, ToClose };

    bool takeLine(std::string_view& bytes);
    void readLine(std::string_view line);
    void endHead();
    void startHead();
    Progress finish();
    Progress fail(Fault fault);

    Progress progress_ = Progress::More;
    Fault fault_ = Fault::None;
    bool headRead_ = false;
    int status_ = 0;
    std::size_t consumed_ = 0;

    std::size_t maxHeadBytes_;
    bool headRequest_;
    Stage stage_ = Stage::StatusLine;
    Framing framing_ = Framing::None;
    std::string line_;
    std::size_t lineRoom_ = 0;  // bytes the head, chunk line or trailer being read may still take
    std::uint64_t remaining_ = 0;  // of the body or of the chunk's data
    std::optional<std::uint64_t> contentLength_;
    std::vector<std::pair<std::string, std::string>> fields_;
    std::size_t fed_ = 0;
    bool persistent_ = false;  // HTTP/1.1 without "Connection: close", framing beyond doubt
};

}  // namespace fw
