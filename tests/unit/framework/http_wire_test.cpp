/*
 * Tests AnswerReader, which reads an HTTP/1.1 answer from bytes fed to it in any cuts, and
 * requestHead, which writes a request head or refuses it. readAnswer feeds one input whole, one
 * byte at a time, or in seeded random pieces, may call close(), and collects progress, fault,
 * status, the body handed to the sink, reusable and consumed() into an Outcome.
 * expectSameWhateverTheSplit requires the same Outcome for all three cuts, so any result that
 * depends on where the input was split fails a case. done() and failed() build the expected
 * Outcomes, and kAll stands for "the whole input" in consumed.
 */
#include "framework/net/http_wire.h"

#include <gtest/gtest.h>

#include <random>

namespace fw {
namespace {

using Progress = AnswerReader::Progress;
using Fault = AnswerReader::Fault;

// expectSameWhateverTheSplit turns this into the case's byte count before comparing, so most cases
// need not count their bytes.
constexpr std::size_t kAll = std::string_view::npos;  // expected consumed(): every byte fed

// Every result of one read that the tests check; the defaulted == compares all six fields, so a
// difference in any one of them fails EXPECT_EQ.
struct Outcome {
    Progress progress;
    Fault fault;
    int status;
    std::string body;
    bool reusable;
    std::size_t consumed;
    bool operator==(const Outcome&) const = default;
};

// Lets gtest print both sides of a failed EXPECT_EQ on Outcomes; the enums are printed as their
// numbers.
std::ostream& operator<<(std::ostream& out, const Outcome& o) {
    return out << "progress " << int(o.progress) << ", fault " << int(o.fault) << ", status "
               << o.status << ", body \"" << o.body << "\", reusable " << o.reusable
               << ", consumed " << o.consumed;
}

// How the reader is set up and the answer arrives.
struct Reading {
    bool closeAfter = false;  // the peer closes the connection after the last byte
    std::size_t maxHeadBytes = 256;
    // An answer to HEAD carries no body whatever its framing fields say, so the reader must not
    // wait for one.
    bool headRequest = false;
};
// Setup for cases whose peer closes after the last byte: close() then either ends a body read to
// the close or reports the answer as cut short.
const Reading kClosed{.closeAfter = true};

enum class Split { Whole, Bytes, Pieces };

// Returns the same kinds of results for all three cuts, so a caller can compare them with ==.
Outcome readAnswer(std::string_view bytes, Split split, const Reading& how) {
    AnswerReader reader(how.maxHeadBytes, how.headRequest);
    std::string body;
    // The reader must never hand the sink an empty piece; the pieces it hands are joined to make
    // the body that is compared.
    const auto sink = [&](std::string_view piece) {
        EXPECT_FALSE(piece.empty());
        body.append(piece);
    };
    // Seeding with the input's size gives the same pieces on every run, so a failing Pieces case
    // repeats with the same cuts.
    std::mt19937 random(static_cast<unsigned>(bytes.size()));
    // substr clamps to what is left: with 10 bytes and n = 13, substr(0, 13) gives all 10, `at`
    // becomes 13 and the loop ends.
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t n = bytes.size();
        if (split == Split::Bytes) n = 1;
        if (split == Split::Pieces) n = std::uniform_int_distribution<std::size_t>(1, 13)(random);
        reader.feed(bytes.substr(at, n), sink);
        at += n;
    }
    // close() comes only after every byte was fed, as a peer's close would.
    if (how.closeAfter) reader.close();
    return {reader.progress(), reader.fault(),   reader.status(), body,
            reader.reusable(), reader.consumed()};
}

// Names for the `reusable` argument of done(), so each case reads as whether the connection may
// carry another request.
constexpr bool kKept = true;
constexpr bool kNotKept = false;

Outcome done(int status, std::string body, bool reusable, std::size_t consumed = kAll) {
    return {Progress::Done, Fault::None, status, std::move(body), reusable, consumed};
}
// A failed answer never leaves the connection reusable, so reusable is always false here; the body
// holds whatever was handed out before the fault.
Outcome failed(Fault fault, int status, std::string body = "", std::size_t consumed = kAll) {
    return {Progress::Failed, fault, status, std::move(body), false, consumed};
}

struct AnswerCase {
    const char* name;
    std::string bytes;
    Outcome expected;
    Reading how = {};
};

// Each case is checked under all three splits; the SCOPED_TRACE lines tell which case and which
// split failed.
void expectSameWhateverTheSplit(const AnswerCase& c) {
    SCOPED_TRACE(c.name);
    Outcome expected = c.expected;
    // Works on a copy, so the case itself keeps kAll for every split.
    if (expected.consumed == kAll) expected.consumed = c.bytes.size();
    for (const Split split : {Split::Whole, Split::Bytes, Split::Pieces}) {
        SCOPED_TRACE(int(split));
        EXPECT_EQ(readAnswer(c.bytes, split, c.how), expected);
    }
}

TEST(AnswerReader, ReadsWholeAnswersTheSameHoweverTheyArrive) {
    const std::string ok = "HTTP/1.1 200 OK\r\n";
    // 17 bytes of status line, 19 of "Content-Length: 5\r\n" and 2 of the empty line make 38, the
    // bound used by the bound cases below.
    const std::string lengthHead = ok + "Content-Length: 5\r\n\r\n";  // 38 bytes
    const std::string chunkedHead = ok + "Transfer-Encoding: chunked\r\n\r\n";
    const std::string continued = "HTTP/1.1 100 Continue\r\n\r\n";
    // Counts in the cases: a length answer followed by "HTTP/1.1" consumes 38 + 5 = 43 and leaves
    // the rest unread; with the bound at 37 the reader consumes 37 bytes and fails; the 25-byte
    // "100 Continue" head plus the 38-byte final head pass a bound of 38, as each head is bounded
    // alone; "1\r\na\r\n0\r\n" is 9 bytes, then 64 trailer bytes fail the bound; "3\r\nabc" is 6
    // bytes, and the 'd' where a line end should be is malformed and not consumed.
    const AnswerCase cases[] = {
        {"length", lengthHead + "hello", done(200, "hello", kKept)},
        {"closed once done", lengthHead + "hello", done(200, "hello", kKept), kClosed},
        {"the next answer's bytes are left", lengthHead + "helloHTTP/1.1",
         done(200, "hello", kNotKept, 43)},
        {"length 0", ok + "Content-Length: 0\r\n\r\n", done(200, "", kKept)},
        {"lengths that agree", ok + "Content-Length: 3, 3\r\ncontent-length: 3\r\n\r\nabc",
         done(200, "abc", kKept)},
        {"bare LF line ends", "HTTP/1.1 200 OK\nContent-Length: 2\n\nok", done(200, "ok", kKept)},
        {"no reason", "HTTP/1.1 200\r\nContent-Length: 2\r\n\r\nok", done(200, "ok", kKept)},
        {"chunked: extension, bare LF, trailer",
         ok + "Transfer-Encoding: gzip, Chunked\r\n\r\n5;name=\"v\"\r\nhello\r\nA \n0123456789\n"
              "0\r\nX-Sum: 1\r\n\r\n",
         done(200, "hello0123456789", kKept)},
        {"chunked: 16 hex digits", chunkedHead + "000000000000000b\r\nhello world\r\n0\r\n\r\n",
         done(200, "hello world", kKept)},
        {"chunked and a length: the chunks count, the connection is not kept",
         ok + "Content-Length: 100\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n",
         done(200, "abc", kNotKept)},
        {"to the close", ok + "Content-Type: text/plain\r\n\r\nall of it",
         done(200, "all of it", kNotKept), kClosed},
        {"to the close, still open",
         ok + "\r\nso far",
         {Progress::More, Fault::None, 200, "so far", false, kAll}},
        {"204 has no body", "HTTP/1.1 204 No Content\r\nContent-Length: 3\r\n\r\n",
         done(204, "", kKept)},
        {"304 has no body", "HTTP/1.1 304 Not Modified\r\nTransfer-Encoding: chunked\r\n\r\n",
         done(304, "", kKept)},
        {"an answer to HEAD has no body",
         ok + "Content-Length: 42\r\n\r\n",
         done(200, "", kKept),
         {.headRequest = true}},
        {"100 then 200", continued + lengthHead + "hello", done(200, "hello", kKept)},
        {"103 and 102 then 201",
         "HTTP/1.1 103 Early Hints\r\nLink: </a.css>\r\n\r\nHTTP/1.1 102\r\n\r\n"
         "HTTP/1.1 201 Created\r\nContent-Length: 0\r\n\r\n",
         done(201, "", kKept)},
        {"HTTP/1.0 is never kept",
         "HTTP/1.0 200 OK\r\nConnection: keep-alive\r\nContent-Length: 2\r\n\r\nok",
         done(200, "ok", kNotKept)},
        {"Connection: close among other options",
         ok + "Connection: Keep-Alive, CLOSE\r\nContent-Length: 2\r\n\r\nok",
         done(200, "ok", kNotKept)},
        {"a word containing close does not close",
         ok + "Connection: closed\r\nContent-Length: 2\r\n\r\nok", done(200, "ok", kKept)},

        {"head exactly at the bound",
         lengthHead + "hello",
         done(200, "hello", kKept),
         {.maxHeadBytes = 38}},
        {"head one past the bound",
         lengthHead + "hello",
         failed(Fault::HeadTooLarge, 200, "", 37),
         {.maxHeadBytes = 37}},
        {"a long line fails at the bound",
         ok + "X: " + std::string(1000, 'x'),
         failed(Fault::HeadTooLarge, 200, "", 64),
         {.maxHeadBytes = 64}},
        {"each interim head has a bound of its own",
         continued + lengthHead + "hello",
         done(200, "hello", kKept),
         {.maxHeadBytes = 38}},
        {"trailer past the bound",
         chunkedHead + "1\r\na\r\n0\r\nX-Pad: " + std::string(60, 'p'),
         failed(Fault::HeadTooLarge, 200, "a", chunkedHead.size() + 9 + 64),
         {.maxHeadBytes = 64}},

        {"cut short in the head", ok + "Content-Le", failed(Fault::CutShort, 200), kClosed},
        {"cut short before any byte", "", failed(Fault::CutShort, 0), kClosed},
        {"cut short in the body", lengthHead + "hel", failed(Fault::CutShort, 200, "hel"), kClosed},
        {"cut short in a chunk", chunkedHead + "5\r\nhel", failed(Fault::CutShort, 200, "hel"),
         kClosed},
        {"cut short before the last chunk", chunkedHead + "3\r\nabc\r\n",
         failed(Fault::CutShort, 200, "abc"), kClosed},
        {"cut short in the trailer", chunkedHead + "0\r\nX: 1\r\n", failed(Fault::CutShort, 200),
         kClosed},
        {"chunk longer than its size", chunkedHead + "3\r\nabcd\r\n",
         failed(Fault::Malformed, 200, "abc", chunkedHead.size() + 6)},
        {"101 is not followed", "HTTP/1.1 101 Switching Protocols\r\nUpgrade: x\r\n\r\n",
         failed(Fault::Malformed, 101)},
    };
    // Each case runs under its own trace, so one failing case does not hide the others.
    for (const auto& c : cases) expectSameWhateverTheSplit(c);
}

// Whatever breaks the head or the framing fails the answer, however it arrives. Every case ends
// its bad part with a line end, so the whole input is used.
TEST(AnswerReader, RefusesMalformedAnswers) {
    // A Content-Length of 19 digits is refused while 18 digits still read; with only 2 body bytes
    // fed and no close, that answer stays More rather than failing.
    const std::string ok = "HTTP/1.1 200 OK\r\n";
    const std::string chunked = ok + "Transfer-Encoding: chunked\r\n\r\n";
    // status is what the reader reports after the fault: 0 when the status line itself is refused,
    // 200 when the fault comes after a valid status line.
    const struct {
        const char* name;
        std::string bytes;
        int status;
    } cases[] = {
        {"two-digit status", "HTTP/1.1 20 OK\r\n", 0},
        {"status below 100", "HTTP/1.1 099 Odd\r\n", 0},
        {"no space after the status", "HTTP/1.1 200OK\r\n", 0},
        {"HTTP/2", "HTTP/2 200 OK\r\n", 0},
        {"lower-case protocol", "http/1.1 200 OK\r\n", 0},
        {"empty line first", "\r\n", 0},
        {"folded field", ok + "X-A: 1\r\n 2\r\n", 200},
        {"field without a colon", ok + "X-A 1\r\n", 200},
        {"empty field name", ok + ": 1\r\n", 200},
        {"space before the colon", ok + "X-A : 1\r\n", 200},
        {"CR inside a value", ok + "X-A: 1\r2\r\n", 200},
        {"unknown transfer coding", ok + "Transfer-Encoding: gzip\r\n\r\n", 200},
        {"chunked not last", ok + "Transfer-Encoding: chunked, gzip\r\n\r\n", 200},
        {"signed length", ok + "Content-Length: +5\r\n\r\n", 200},
        {"empty length", ok + "Content-Length:\r\n\r\n", 200},
        {"19-digit length", ok + "Content-Length: 1000000000000000000\r\n\r\n", 200},
        {"lengths in a list that differ", ok + "Content-Length: 5, 6\r\n\r\n", 200},
        {"length fields that differ", ok + "Content-Length: 5\r\nContent-Length: 6\r\n\r\n", 200},
        {"17 hex digits", chunked + "00000000000000001\r\n", 200},
        {"no chunk size", chunked + "\r\n", 200},
        {"chunk size not hex", chunked + "g\r\n", 200},
        {"junk after the chunk size", chunked + "5 x\r\n", 200},
        {"bad trailer field", chunked + "0\r\nno colon\r\n", 200},
    };
    // close() after a failure keeps it as it was.
    for (const auto& c : cases) {
        // Every input ends in a line end, so the whole of it counts as consumed (kAll), even
        // though the reader stopped at the fault.
        expectSameWhateverTheSplit({c.name, c.bytes, failed(Fault::Malformed, c.status), kClosed});
    }
    // The largest length accepted still reads.
    expectSameWhateverTheSplit({"18-digit length",
                                ok + "Content-Length: 999999999999999999\r\n\r\nab",
                                {Progress::More, Fault::None, 200, "ab", false, kAll}});
}

// The body pieces must point into the buffer that was fed, not into a copy: each piece's address
// range has to lie inside `piece`. 16 feeds of 65536 bytes make 1048576, which is the
// Content-Length and also the chunk size 100000 in hex.
TEST(AnswerReader, PassesBodyBytesAsViewsOfTheInput) {
    const std::string piece(64 * 1024, 'b');
    for (const bool chunked : {false, true}) {
        SCOPED_TRACE(chunked);
        AnswerReader reader(1024);
        // The head alone ends right where the body begins, so the sink must not be called during
        // this feed.
        reader.feed(chunked ? "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n100000\r\n"
                            : "HTTP/1.1 200 OK\r\nContent-Length: 1048576\r\n\r\n",
                    [](std::string_view) { FAIL() << "no body in the head"; });
        std::size_t bodyBytes = 0;
        for (int i = 0; i < 16; ++i) {
            reader.feed(piece, [&](std::string_view bytes) {
                EXPECT_FALSE(bytes.empty());
                EXPECT_GE(bytes.data(), piece.data());
                EXPECT_LE(bytes.data() + bytes.size(), piece.data() + piece.size());
                bodyBytes += bytes.size();
            });
        }
        // Ends the 1048576-byte chunk with its line end, then sends the last chunk and an empty
        // trailer, so the chunked answer is Done.
        if (chunked) reader.feed("\r\n0\r\n\r\n", [](std::string_view) {});
        EXPECT_EQ(bodyBytes, 1048576u);
        EXPECT_EQ(reader.progress(), Progress::Done);
        EXPECT_TRUE(reader.reusable());
    }
}

// The first 60 bytes hold the 42-byte interim head and only the start of the final head, so
// headRead() is still false. field() then shows how names and values are read: names match
// whatever their case, the value is trimmed of spaces and tabs, a repeated field gives its first
// value ("final", not "second" or the interim one), and a field that is empty or absent gives "".
TEST(AnswerReader, ExposesTheFinalAnswersFields) {
    const std::string answer =
        "HTTP/1.1 100 Continue\r\nX-Step: interim\r\n\r\n"
        "HTTP/1.1 200 OK\r\ncontent-type: \t application/json \t\r\nX-Step: final\r\n"
        "X-Step: second\r\nX-Empty:\r\nContent-Length: 2\r\n\r\n{}";
    AnswerReader reader(1024);
    const auto ignore = [](std::string_view) {};
    reader.feed(answer.substr(0, 60), ignore);
    EXPECT_FALSE(reader.headRead());
    reader.feed(answer.substr(60), ignore);
    EXPECT_TRUE(reader.headRead());
    EXPECT_EQ(reader.field("Content-Type"), "application/json");
    EXPECT_EQ(reader.field("x-step"), "final");
    EXPECT_EQ(reader.field("X-Empty"), "");
    EXPECT_EQ(reader.field("X-Absent"), "");
    EXPECT_EQ(reader.contentLength(), 2u);

    // A length is only reported when it frames the body.
    AnswerReader chunked(1024);
    chunked.feed("HTTP/1.1 200 OK\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n",
                 ignore);
    EXPECT_EQ(chunked.contentLength(), std::nullopt);
    // An answer to HEAD has no body, so its Content-Length frames nothing and is not reported
    // either.
    AnswerReader head(1024, true);
    head.feed("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\n", ignore);
    EXPECT_EQ(head.contentLength(), std::nullopt);
}

// The 204 head is 27 bytes and ends the answer. Later bytes are not consumed and never reach the
// sink, but because they arrived the connection is no longer reusable; close() keeps Done.
TEST(AnswerReader, ReadsNothingOnceDone) {
    AnswerReader reader(1024);
    const auto ignore = [](std::string_view) {};
    EXPECT_EQ(reader.feed("HTTP/1.1 204 No Content\r\n\r\n", ignore), Progress::Done);
    EXPECT_TRUE(reader.reusable());
    EXPECT_EQ(reader.feed("HTTP/1.1 200 OK\r\n", [](std::string_view) { FAIL(); }), Progress::Done);
    EXPECT_EQ(reader.consumed(), 27u);
    EXPECT_FALSE(reader.reusable());  // the peer sent what was not asked for
    EXPECT_EQ(reader.close(), Progress::Done);
}

// Host comes first, then the caller's fields in their order, then Content-Length. A name repeated
// in any case is merged into one line, placed and spelled where it first stood, with its values
// joined by ", ". The caller's Host, Content-Length, Transfer-Encoding and Connection are dropped.
// Anything that would break the head's syntax makes the result nullopt.
TEST(RequestHead, WritesTheHeadOrRefusesWhatWouldBreakIt) {
    const struct {
        const char* name;
        std::string method;
        std::string target;
        std::string host;
        Headers headers;
        std::size_t bodyLength;
        std::optional<std::string> head;
    } cases[] = {
        {"fields in order",
         "POST",
         "/api/0/x",
         "127.0.0.1:8443",
         {{"Rest-Key", "k"}, {"Accept", "*/*"}},
         7,
         "POST /api/0/x HTTP/1.1\r\nHost: 127.0.0.1:8443\r\nRest-Key: k\r\nAccept: */*\r\n"
         "Content-Length: 7\r\n\r\n"},
        {"no fields, length 0",
         "GET",
         "/",
         "h",
         {},
         0,
         "GET / HTTP/1.1\r\nHost: h\r\nContent-Length: 0\r\n\r\n"},
        {"a repeated name is one line where it first stood, as first written",
         "GET",
         "/",
         "h",
         {{"X-A", "1"}, {"B", ""}, {"x-a", "2"}, {"X-A", "3"}},
         0,
         "GET / HTTP/1.1\r\nHost: h\r\nX-A: 1, 2, 3\r\nB: \r\nContent-Length: 0\r\n\r\n"},
        {"framing fields of the caller left out",
         "PUT",
         "/",
         "h",
         {{"host", "evil"},
          {"CONTENT-LENGTH", "9"},
          {"Transfer-encoding", "chunked"},
          {"connection", "close"},
          {"X", "y"}},
         2,
         "PUT / HTTP/1.1\r\nHost: h\r\nX: y\r\nContent-Length: 2\r\n\r\n"},
        {"bytes above 0x7f and tabs in values as they are",
         "GET",
         "/caf\xc3\xa9",
         "h",
         {{"X", "\tcaf\xc3\xa9 "}},
         0,
         "GET /caf\xc3\xa9 HTTP/1.1\r\nHost: h\r\nX: \tcaf\xc3\xa9 \r\nContent-Length: 0\r\n\r\n"},
        {"every token character",
         "!#$%&'*+-.^_`|~09azAZ",
         "/",
         "h",
         {},
         0,
         "!#$%&'*+-.^_`|~09azAZ / HTTP/1.1\r\nHost: h\r\nContent-Length: 0\r\n\r\n"},

        {"empty method", "", "/", "h", {}, 0, std::nullopt},
        {"method with a space", "GET /", "/", "h", {}, 0, std::nullopt},
        {"method with a separator", "GET(", "/", "h", {}, 0, std::nullopt},
        {"empty target", "GET", "", "h", {}, 0, std::nullopt},
        {"target with a space", "GET", "/a b", "h", {}, 0, std::nullopt},
        {"target with DEL", "GET", "/a\x7f", "h", {}, 0, std::nullopt},
        {"target with a line end", "GET", "/\r\nX: 1", "h", {}, 0, std::nullopt},
        {"empty host", "GET", "/", "", {}, 0, std::nullopt},
        {"host with a tab", "GET", "/", "h\t", {}, 0, std::nullopt},
        {"empty field name", "GET", "/", "h", {{"", "v"}}, 0, std::nullopt},
        {"field name with a colon", "GET", "/", "h", {{"X:", "v"}}, 0, std::nullopt},
        {"value with CR", "GET", "/", "h", {{"X", "a\rb"}}, 0, std::nullopt},
        {"value with LF", "GET", "/", "h", {{"X", "a\nb"}}, 0, std::nullopt},
        {"value with NUL", "GET", "/", "h", {{"X", std::string("a\0b", 3)}}, 0, std::nullopt},
    };
    // A nullopt `head` means requestHead must refuse the input.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(requestHead(c.method, c.target, c.host, c.headers, c.bodyLength), c.head);
    }
}

}  // namespace
}  // namespace fw
