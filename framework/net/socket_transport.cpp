#include "framework/net/socket_transport.h"

#include <openssl/crypto.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <deque>
#include <future>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "framework/core/contain.h"
#include "framework/net/http_wire.h"
#include "framework/net/socket_stream.h"
#include "framework/net/tls_context.h"

namespace fw {

namespace {

const char* const kTimedOut = "The request timed out.";
const char* const kTooLarge = "The answer is too large.";
const char* const kBroken = "The connection broke before the answer arrived.";
const char* const kNotHttp = "The answer is not valid HTTP.";
const char* const kBadAddress = "The address is not a valid http or https address.";
const char* const kBadHeader = "The request has a header that cannot be sent.";

// One read takes at most a TLS record (16 KiB); the event loop gets a turn after this many.
constexpr std::size_t kReadPiece = 64 * 1024;
constexpr int kReadsPerTurn = 64;
// How long a request's answer may keep the next request to its host waiting.
constexpr std::chrono::milliseconds kOrderGrace{1000};
// Idle connections kept per host for later requests.
constexpr std::size_t kMaxIdle = 6;

struct Target {
    bool tls = false;
    std::string host;  // a name, or a numeric address without brackets
    std::uint16_t port = 0;
    std::string path;       // with the query, as it goes on the request line
    std::string hostField;  // the Host field: the host, and the port when one was written
    std::string key;        // connections are shared between requests of the same key
};

std::optional<Target> parseUrl(const std::string& text) {
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || url.host().isEmpty() || (scheme != "https" && scheme != "http"))
        return std::nullopt;
    Target target;
    target.tls = scheme == "https";
    target.host = url.host(QUrl::FullyEncoded).toStdString();
    target.port = static_cast<std::uint16_t>(url.port(target.tls ? 443 : 80));
    const std::string path =
        url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment)
            .toStdString();
    target.path = path.starts_with('/') ? path : "/" + path;
    const std::string bracketed =
        target.host.find(':') == std::string::npos ? target.host : "[" + target.host + "]";
    const std::string withPort = bracketed + ":" + std::to_string(target.port);
    target.hostField = url.port() == -1 ? bracketed : withPort;
    target.key = scheme.toStdString() + "://" + withPort;
    return target;
}

}  // namespace

struct SocketTransport::Impl {
    struct Exchange {
        Target where;
        std::string out;  // the request's head and body
        std::size_t sent = 0;
        std::unique_ptr<SocketStream> stream;
        AnswerReader reader{static_cast<std::size_t>(kMaxHeaderBytes)};
        bool headChecked = false;
        bool tooLarge = false;
        std::string body;
        std::shared_ptr<AnswerTail> tail;  // set: only what it keeps of the answer is held
        std::unique_ptr<QTimer> clock;     // the time-out; Qt lets a timer go in its own signal
        QObject turns;         // context of the exchange's queued calls: they end with it
        QElapsedTimer sentAt;  // since its request got a connection
        std::function<void(HttpResponse)> onDone;
        std::function<void(std::string)> onFailure;

        // The request and the answer may carry credentials.
        ~Exchange() {
            OPENSSL_cleanse(out.data(), out.size());
            OPENSSL_cleanse(body.data(), body.size());
        }
    };

    // The connections of one scheme, host and port, and the requests waiting for one. A request
    // goes out once the one sent before it has its answer's head, so the server takes them in the
    // order they were sent (signed requests are refused when their nonces arrive out of order);
    // one whose answer is slow holds the next ones up for kOrderGrace at most.
    struct Host {
        std::deque<Exchange*> waiting;     // not yet out, in the order sent
        std::deque<Exchange*> unanswered;  // out, no answer's head yet, in the order sent
        std::unique_ptr<SocketStream> opening;
        std::vector<std::unique_ptr<SocketStream>> idle;  // the most recently used last
        std::unique_ptr<QTimer> grace;
    };

    std::int64_t maxAnswer;
    std::string caFile;
    // Made on a worker thread (OpenSSL's first set-up takes milliseconds) once the runner calls
    // prepare(), or else by the first https request, which waits for it either way.
    std::shared_future<std::shared_ptr<const TlsContext>> tls;
    std::unordered_map<std::string, Host> hosts;
    std::unordered_map<Exchange*, std::unique_ptr<Exchange>> open;
    std::unique_ptr<char[]> piece = std::make_unique<char[]>(kReadPiece);
    QObject context;  // of failures reported later
    int queuedFailures = 0;

    Impl(const std::string& caFileIn, std::int64_t max) : maxAnswer(max), caFile(caFileIn) {
        // A file that is plainly no CA file is reported before anything else happens.
        if (!caFile.empty()) TlsContext::checkCaFile(caFile);
    }

    void prepare() {
        if (tls.valid()) return;
        tls = std::async(std::launch::async, [file = caFile] {
                  auto made = std::make_shared<const TlsContext>(file);
                  made->warmUp();
                  return made;
              }).share();
    }

    // The TLS set-up, or null with the reason it could not be made.
    const TlsContext* tlsContext(std::string& failure) {
        prepare();
        try {
            return tls.get().get();
        } catch (const std::exception& e) {
            failure = e.what();
            return nullptr;
        }
    }

    ~Impl() {
        open.clear();  // before the hosts their requests wait in
        OPENSSL_cleanse(piece.get(), kReadPiece);
    }

    // Hands the oldest waiting request a connection once the request before it is answered (or
    // has had its grace), making one when none is idle.
    void dispatch(const Target& where) {
        Host& host = hosts[where.key];
        while (!host.waiting.empty()) {
            if (!host.unanswered.empty()) {
                const qint64 waited = host.unanswered.back()->sentAt.elapsed();
                if (waited < kOrderGrace.count())
                    return graceLeft(where, kOrderGrace.count() - waited);
            }
            if (host.idle.empty()) break;
            std::unique_ptr<SocketStream> stream = std::move(host.idle.back());
            host.idle.pop_back();
            if (!stream->reusable()) continue;  // closed by the server meanwhile
            Exchange* ex = host.waiting.front();
            host.waiting.pop_front();
            host.unanswered.push_back(ex);
            ex->sentAt.start();
            ex->stream = std::move(stream);
            ex->stream->watch(true, wake(ex));
        }
        if (host.waiting.empty() || host.opening) return;
        // send() has made sure the TLS set-up was made.
        host.opening = std::make_unique<SocketStream>(where.host, where.port,
                                                      where.tls ? tls.get().get() : nullptr);
        host.opening->open([this, where](const std::string& failure) {
            Host& host = hosts[where.key];
            std::unique_ptr<SocketStream> stream = std::move(host.opening);
            if (failure.empty()) {
                host.idle.push_back(std::move(stream));
            } else if (!host.waiting.empty()) {
                // The oldest request fails; the next ones try a connection of their own.
                fail(host.waiting.front(), failure);
            }
            dispatch(where);
        });
    }

    void graceLeft(const Target& where, qint64 ms) {
        Host& host = hosts[where.key];
        if (!host.grace) {
            host.grace = std::make_unique<QTimer>();
            host.grace->setSingleShot(true);
            QObject::connect(host.grace.get(), &QTimer::timeout, host.grace.get(),
                             [this, where] { dispatch(where); });
        }
        host.grace->start(static_cast<int>(ms));
    }

    // The request's answer has begun: the next request may go out.
    void answered(Exchange* ex) {
        auto& unanswered = hosts[ex->where.key].unanswered;
        const auto at = std::find(unanswered.begin(), unanswered.end(), ex);
        if (at == unanswered.end()) return;
        unanswered.erase(at);
        dispatch(ex->where);
    }

    void keepIdle(const Target& where, std::unique_ptr<SocketStream> stream) {
        stream->watch(false, nullptr);
        Host& host = hosts[where.key];
        host.idle.push_back(std::move(stream));
        if (host.idle.size() > kMaxIdle) host.idle.erase(host.idle.begin());
    }

    std::function<void()> wake(Exchange* ex) {
        return [this, ex] { pump(ex); };
    }

    // Writes what is left of the request, then reads what has come of the answer.
    void pump(Exchange* ex) {
        while (ex->sent < ex->out.size()) {
            const auto wrote = ex->stream->write(std::string_view(ex->out).substr(ex->sent));
            if (wrote.io == SocketStream::Io::Ok) {
                ex->sent += wrote.bytes;
            } else if (wrote.io == SocketStream::Io::Wait) {
                return ex->stream->watch(true, wake(ex));
            } else {
                return fail(ex,
                            wrote.io == SocketStream::Io::Closed ? kBroken : ex->stream->failure());
            }
        }
        for (int reads = 0; reads < kReadsPerTurn; ++reads) {
            const auto got = ex->stream->read(piece.get(), kReadPiece);
            switch (got.io) {
                case SocketStream::Io::Ok:
                    if (!take(ex, std::string_view(piece.get(), got.bytes))) return;
                    break;
                case SocketStream::Io::Wait:
                    return ex->stream->watch(false, wake(ex));
                case SocketStream::Io::Closed:
                    ex->reader.close();
                    if (ex->reader.progress() == AnswerReader::Progress::Done) return complete(ex);
                    return fail(ex, ex->reader.headRead() || ex->reader.consumed() == 0 ? kBroken
                                                                                        : kNotHttp);
                case SocketStream::Io::Failed:
                    return fail(ex, ex->stream->failure());
            }
        }
        // A long answer still streaming in: other events get their turn before the rest.
        ex->stream->watch(false, nullptr);
        QTimer::singleShot(0, &ex->turns, [this, ex] { pump(ex); });
    }

    // Reads what arrived; false once the exchange has ended (answered or failed).
    bool take(Exchange* ex, std::string_view bytes) {
        auto sink = [ex, this](std::string_view part) {
            if (ex->tail) {
                ex->tail->append(part);
                ex->tooLarge = static_cast<std::int64_t>(ex->tail->kept()) > maxAnswer;
            } else {
                ex->body += part;
                ex->tooLarge = static_cast<std::int64_t>(ex->body.size()) > maxAnswer;
            }
        };
        const auto progress = ex->reader.feed(bytes, sink);
        const bool headNow = ex->reader.headRead() && !ex->headChecked;
        if (headNow) {
            ex->headChecked = true;
            const auto length = ex->reader.contentLength();
            if (!ex->tail && length && *length > static_cast<std::uint64_t>(maxAnswer))
                ex->tooLarge = true;
            else if (!ex->tail && length)
                ex->body.reserve(static_cast<std::size_t>(*length));
        }
        if (ex->tooLarge) return fail(ex, kTooLarge), false;
        if (progress == AnswerReader::Progress::Failed) {
            fail(ex,
                 ex->reader.fault() == AnswerReader::Fault::HeadTooLarge ? kTooLarge : kNotHttp);
            return false;
        }
        if (progress == AnswerReader::Progress::Done) return complete(ex), false;
        // A long answer's body still to come: its connection stays busy, the next request may
        // go out on another.
        if (headNow) answered(ex);
        return true;
    }

    std::unique_ptr<Exchange> close(Exchange* ex) {
        Host& host = hosts[ex->where.key];
        for (auto* queue : {&host.waiting, &host.unanswered})
            queue->erase(std::remove(queue->begin(), queue->end(), ex), queue->end());
        auto node = open.extract(ex);
        OPENSSL_cleanse(piece.get(), kReadPiece);  // an answer may carry credentials
        return std::move(node.mapped());
    }

    void complete(Exchange* ex) {
        std::unique_ptr<Exchange> done = close(ex);
        HttpResponse response{done->reader.status(),
                              done->tail ? done->tail->take() : std::move(done->body),
                              done->reader.field("Content-Type")};
        if (done->reader.reusable()) keepIdle(done->where, std::move(done->stream));
        done->stream.reset();
        auto onDone = std::move(done->onDone);
        contained([&] { onDone(std::move(response)); });
        dispatch(done->where);
    }

    void fail(Exchange* ex, const std::string& description) {
        std::unique_ptr<Exchange> failed = close(ex);
        failed->stream.reset();
        auto onFailure = std::move(failed->onFailure);
        contained([&] { onFailure(description); });
        dispatch(failed->where);
    }

    void failLater(std::function<void(std::string)> onFailure, std::string description) {
        ++queuedFailures;
        QTimer::singleShot(
            0, &context,
            [this, onFailure = std::move(onFailure), description = std::move(description)] {
                --queuedFailures;
                contained([&] { onFailure(description); });
            });
    }
};

SocketTransport::SocketTransport(const std::string& extraCaFile, std::int64_t maxAnswerBytes)
    : impl_(std::make_unique<Impl>(extraCaFile, maxAnswerBytes)) {}

SocketTransport::~SocketTransport() = default;

void SocketTransport::send(const HttpRequest& request, std::function<void(HttpResponse)> onDone,
                           std::function<void(std::string description)> onFailure) {
    std::optional<Target> where = parseUrl(request.url);
    if (!where) return impl_->failLater(std::move(onFailure), kBadAddress);
    const std::string body = request.body.value_or("");
    std::optional<std::string> head =
        requestHead(request.method, where->path, where->hostField, request.headers, body.size());
    if (!head) return impl_->failLater(std::move(onFailure), kBadHeader);
    std::string noTls;
    if (where->tls && !impl_->tlsContext(noTls))
        return impl_->failLater(std::move(onFailure), std::move(noTls));

    auto owned = std::make_unique<Impl::Exchange>();
    Impl::Exchange* ex = owned.get();
    ex->where = std::move(*where);
    ex->out = std::move(*head) + body;
    ex->tail = request.tail;
    ex->onDone = std::move(onDone);
    ex->onFailure = std::move(onFailure);
    impl_->open.emplace(ex, std::move(owned));

    Impl* impl = impl_.get();
    if (request.timeoutMs > 0) {
        // Measured from the start of the request, not from the last byte received.
        ex->clock = std::make_unique<QTimer>();
        ex->clock->setSingleShot(true);
        ex->clock->setTimerType(Qt::PreciseTimer);
        QObject::connect(ex->clock.get(), &QTimer::timeout, ex->clock.get(),
                         [impl, ex] { impl->fail(ex, kTimedOut); });
        ex->clock->start(request.timeoutMs);
    }

    impl->hosts[ex->where.key].waiting.push_back(ex);
    impl->dispatch(ex->where);
}

void SocketTransport::prepare() {
    impl_->prepare();
}

int SocketTransport::inFlight() const {
    return static_cast<int>(impl_->open.size()) + impl_->queuedFailures;
}

}  // namespace fw
