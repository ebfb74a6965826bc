#include "framework/net/qt_transport.h"

#include <QByteArray>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cstring>
#include <optional>
#include <set>
#include <stdexcept>
#include <string_view>

#include "framework/core/contain.h"

namespace fw {

namespace {

const char* const kTimedOut = "The request timed out.";
const char* const kTooLarge = "The answer is too large.";
const char* const kBroken = "The connection broke before the answer arrived.";
const char* const kBadAddress = "The address is not a valid http or https address.";
// What Qt may hold of an answer whose tail alone is kept, before the event loop has taken it.
constexpr qint64 kTailReadBuffer = 1 << 20;

}  // namespace

// The extra CAs are added from their file: that way Qt keeps looking the system's CAs up as a
// chain needs them. A list set or added in code would end that lookup, so the whole system list
// would have to go in with it, and Qt puts the list into a new certificate store at every
// connection (milliseconds for some 140 CAs).
QSslConfiguration verifyingTls(const std::string& extraCaFile) {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    if (!extraCaFile.empty() &&
        !tls.addCaCertificates(QString::fromStdString(extraCaFile), QSsl::Pem,
                               QSslCertificate::PatternSyntax::FixedString))
        throw std::runtime_error("The CA file \"" + extraCaFile +
                                 "\" holds no readable certificate.");
    return tls;
}

namespace {

// A request body that reads once and never rewinds. When a connection breaks before the answer,
// Qt quietly sends the request again on a new one, rewinding the body first; a body that will not
// rewind ends the request with ContentReSendError instead. Every request goes out once, whatever
// its method: a signed one sent again would repeat its nonce, an order could be placed twice, and
// a lookup sent again could answer where the first attempt failed.
class OnceBody final : public QIODevice {
  public:
    explicit OnceBody(QByteArray data) : data_(std::move(data)) { open(ReadOnly | Unbuffered); }
    qint64 size() const override { return data_.size(); }
    bool reset() override { return false; }
    bool seek(qint64 to) override { return to == pos(); }

  protected:
    qint64 readData(char* out, qint64 most) override {
        const qint64 n = std::min(most, data_.size() - pos());
        if (n <= 0) return 0;
        std::memcpy(out, data_.constData() + pos(), static_cast<std::size_t>(n));
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

  private:
    QByteArray data_;
};

// A reply failed below HTTP (connection, TLS, proxy, cut-off) even if a status line had arrived.
bool failedInTransport(QNetworkReply::NetworkError error) {
    return error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}

// Whether an answer's header is past the bound: its status line and fields (separators counted)
// over `most` bytes, or no field at all. Qt drops every field of an answer with more than it will
// parse (a hundred) and reads the answer on as if it had none; a server always sends some (a
// date, a length or the end of the connection), so none at all means a header past the bound.
bool headerTooLarge(const QNetworkReply& reply, qint64 most) {
    const auto fields = reply.rawHeaderPairs();
    if (fields.isEmpty()) return true;
    qint64 bytes =
        reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray().size() + 16;
    for (const auto& [name, value] : fields) bytes += name.size() + value.size() + 4;
    return bytes > most;
}

}  // namespace

struct QtTransport::Impl {
    enum class Cut { None, TimedOut, TooLarge };

    struct Exchange {
        QNetworkReply* reply = nullptr;
        QTimer* timer = nullptr;
        QByteArray body;
        std::shared_ptr<AnswerTail> tail;  // set: only what it keeps of the answer is held
        Cut cut = Cut::None;
        std::function<void(HttpResponse)> onDone;
        std::function<void(std::string)> onFailure;
    };

    QNetworkAccessManager manager;
    // Made at the first request, or at the start when a CA file is given, so that a file that
    // holds no certificate is reported before anything is sent.
    std::optional<QSslConfiguration> tls;
    std::int64_t maxAnswer;
    std::set<QNetworkReply*> open;
    int queuedFailures = 0;

    Impl(const std::string& caFile, std::int64_t max) : maxAnswer(max) {
        if (!caFile.empty()) tls = verifyingTls(caFile);
    }

    ~Impl() {
        // Nobody is left to hear about these; abort them without running any callback.
        for (QNetworkReply* reply : open) {
            QObject::disconnect(reply, nullptr, nullptr, nullptr);
            reply->abort();
            delete reply;
        }
    }

    QNetworkRequest prepare(const QUrl& url, const Headers& headers) {
        QNetworkRequest req(url);
        if (!tls) tls = verifyingTls({});
        req.setSslConfiguration(*tls);
        req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
        // HTTP/1.1 keeps header names on the wire exactly as the app wrote them.
        req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        // No cookies and (the manager has no cache) no caching: nothing rides along unasked.
        req.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        req.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        for (const auto& [name, value] : headers) {
            const QByteArray key = QByteArray::fromStdString(name);
            QByteArray joined = QByteArray::fromStdString(value);
            // A header set twice carries both values, as HTTP lists them.
            if (req.hasRawHeader(key)) joined = req.rawHeader(key) + ", " + joined;
            req.setRawHeader(key, joined);
        }
        return req;
    }

    QNetworkReply* start(const QNetworkRequest& req, const HttpRequest& request) {
        const QByteArray verb = QByteArray::fromStdString(request.method);
        // Only a body stops Qt's resending (see OnceBody), so a request with none, GET included,
        // sends an empty one, announced with Content-Length 0. (Nothing sends HEAD: as a custom
        // verb Qt does not know that its answer comes without a body.)
        auto* body = new OnceBody(QByteArray::fromStdString(request.body.value_or("")));
        QNetworkReply* reply = manager.sendCustomRequest(req, verb, body);
        body->setParent(reply);
        return reply;
    }

    void cut(const std::shared_ptr<Exchange>& ex, Cut why) {
        if (ex->cut != Cut::None) return;
        ex->cut = why;
        ex->reply->abort();
    }

    // Collects what has arrived; false once the answer is past the limit.
    bool take(const std::shared_ptr<Exchange>& ex) const {
        if (ex->tail) {
            // Through one small buffer: a long answer makes no allocation per piece.
            char piece[64 * 1024];
            for (qint64 n; (n = ex->reply->read(piece, sizeof piece)) > 0;)
                ex->tail->append(std::string_view(piece, static_cast<std::size_t>(n)));
            return static_cast<std::int64_t>(ex->tail->kept()) <= maxAnswer;
        }
        ex->body += ex->reply->readAll();
        return static_cast<std::int64_t>(ex->body.size()) <= maxAnswer;
    }

    void finish(const std::shared_ptr<Exchange>& ex) {
        QNetworkReply* reply = ex->reply;
        if (open.erase(reply) == 0) return;
        reply->deleteLater();
        if (ex->timer) ex->timer->stop();
        if (ex->cut == Cut::None && !take(ex)) ex->cut = Cut::TooLarge;

        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        std::string failure;
        if (ex->cut == Cut::TimedOut)
            failure = kTimedOut;
        else if (ex->cut == Cut::TooLarge)
            failure = kTooLarge;
        else if (reply->error() == QNetworkReply::ContentReSendError)
            failure = kBroken;
        else if (!status.isValid() || failedInTransport(reply->error()))
            failure = reply->errorString().toStdString();

        std::string text;
        if (failure.empty()) text = ex->tail ? ex->tail->take() : ex->body.toStdString();
        HttpResponse response{status.toInt(), std::move(text),
                              reply->rawHeader("Content-Type").toStdString()};
        // An answer may carry credentials; our copy goes once it is handed over.
        ex->body.fill('\0');
        if (failure.empty()) {
            auto done = std::move(ex->onDone);
            contained([&] { done(std::move(response)); });
        } else {
            auto failed = std::move(ex->onFailure);
            contained([&] { failed(failure); });
        }
    }

    void failLater(std::function<void(std::string)> onFailure, std::string description) {
        ++queuedFailures;
        QTimer::singleShot(
            0, &manager,
            [this, onFailure = std::move(onFailure), description = std::move(description)] {
                --queuedFailures;
                contained([&] { onFailure(description); });
            });
    }
};

QtTransport::QtTransport(const std::string& extraCaFile, std::int64_t maxAnswerBytes)
    : impl_(std::make_unique<Impl>(extraCaFile, maxAnswerBytes)) {}

QtTransport::~QtTransport() = default;

void QtTransport::send(const HttpRequest& request, std::function<void(HttpResponse)> onDone,
                       std::function<void(std::string description)> onFailure) {
    const QUrl url(QString::fromStdString(request.url), QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || url.host().isEmpty() || (scheme != "https" && scheme != "http")) {
        impl_->failLater(std::move(onFailure), kBadAddress);
        return;
    }

    auto ex = std::make_shared<Impl::Exchange>();
    ex->onDone = std::move(onDone);
    ex->onFailure = std::move(onFailure);
    ex->tail = request.tail;
    ex->reply = impl_->start(impl_->prepare(url, request.headers), request);
    impl_->open.insert(ex->reply);
    // A kept tail holds little; Qt's buffer in front of it must not grow with the answer either.
    if (ex->tail) ex->reply->setReadBufferSize(kTailReadBuffer);

    Impl* impl = impl_.get();
    QNetworkReply* reply = ex->reply;
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [impl, ex] {
        const QVariant length = ex->reply->header(QNetworkRequest::ContentLengthHeader);
        if ((!ex->tail && length.isValid() && length.toLongLong() > impl->maxAnswer) ||
            headerTooLarge(*ex->reply, kMaxHeaderBytes))
            impl->cut(ex, Impl::Cut::TooLarge);
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [impl, ex] {
        if (ex->cut == Impl::Cut::None && !impl->take(ex)) impl->cut(ex, Impl::Cut::TooLarge);
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [impl, ex] { impl->finish(ex); });

    if (request.timeoutMs > 0) {
        // Measured from the start of the request, not from the last byte received.
        auto* timer = ex->timer = new QTimer(reply);
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, reply,
                         [impl, ex] { impl->cut(ex, Impl::Cut::TimedOut); });
        timer->start(request.timeoutMs);
    }
}

int QtTransport::inFlight() const {
    return static_cast<int>(impl_->open.size()) + impl_->queuedFailures;
}

}  // namespace fw
