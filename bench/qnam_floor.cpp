// The floor of the app's network work through Qt alone: QNetworkAccessManager with the app's TLS
// set-up and nothing of the app around it. bench/login.py and bench/history_tail.py run it beside
// the app, so that their ratios also show what Qt's own network stack costs.
//
//   qnam_floor requests BASE_URL CA_FILE < REQUESTS
//       Sends the requests read from stdin, one JSON object a line ({"method", "path", "body",
//       "headers": {name: value}}, the path joined to BASE_URL), one after another on one
//       kept-alive HTTP/1.1 connection, and prints the time from the first send to the last
//       answer.
//   qnam_floor download URL CA_FILE
//       POSTs `nonce=1` to URL, reads the answer as it arrives and drops it, and prints its size
//       and the time it took.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <utility>

#include "framework/net/qt_transport.h"

namespace {

const QByteArray kBody = QByteArrayLiteral("nonce=1");

void fail(const QString& message) {
    std::fprintf(stderr, "qnam_floor: %s\n", qPrintable(message));
    QCoreApplication::exit(1);
}

QNetworkRequest appRequest(const QUrl& url, const QSslConfiguration& tls) {
    QNetworkRequest request(url);
    request.setSslConfiguration(tls);
    // HTTP/1.1 on one kept-alive connection, as the app's requests go; no redirect followed.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    return request;
}

QNetworkRequest formPost(const QUrl& url, const QSslConfiguration& tls) {
    QNetworkRequest request = appRequest(url, tls);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    return request;
}

struct Outgoing {
    QByteArray method;
    QString path;
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> headers;
};

// The requests on stdin, one JSON object a line; empty when any line cannot be read.
QList<Outgoing> readRequests() {
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly)) return {};
    QList<Outgoing> out;
    for (const QByteArray& line : in.readAll().split('\n')) {
        if (line.trimmed().isEmpty()) continue;
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (!o.contains(QStringLiteral("path"))) return {};
        Outgoing r{o.value(QStringLiteral("method")).toString(QStringLiteral("POST")).toLatin1(),
                   o.value(QStringLiteral("path")).toString(),
                   o.value(QStringLiteral("body")).toString().toUtf8(),
                   {}};
        const QJsonObject headers = o.value(QStringLiteral("headers")).toObject();
        for (auto it = headers.begin(); it != headers.end(); ++it)
            r.headers.append({it.key().toLatin1(), it.value().toString().toLatin1()});
        out.append(std::move(r));
    }
    return out;
}

// Whether a reply ended below HTTP (connection, TLS, cut-off) rather than with an answer.
bool failedInTransport(const QNetworkReply& reply) {
    const QNetworkReply::NetworkError error = reply.error();
    return !reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid() ||
           (error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied);
}

// Sends the requests one after another, each when the previous answer has finished.
class Requests {
  public:
    Requests(QNetworkAccessManager& manager, QString base, QList<Outgoing> requests,
             QSslConfiguration tls)
        : manager_(manager),
          base_(std::move(base)),
          requests_(std::move(requests)),
          tls_(std::move(tls)) {}

    void start() {
        timer_.start();
        send();
    }

  private:
    void send() {
        const Outgoing& out = requests_[next_];
        const QString path = out.path;
        QNetworkRequest request = appRequest(QUrl(base_ + path), tls_);
        for (const auto& [name, value] : out.headers) request.setRawHeader(name, value);
        QNetworkReply* reply = manager_.sendCustomRequest(request, out.method, out.body);
        QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply, path] {
            reply->deleteLater();
            reply->readAll();
            if (failedInTransport(*reply))
                return fail(path + QStringLiteral(": ") + reply->errorString());
            if (++next_ < requests_.size()) return send();
            std::printf("requests took %.2f ms\n",
                        static_cast<double>(timer_.nsecsElapsed()) / 1e6);
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
    }

    QNetworkAccessManager& manager_;
    QString base_;
    QList<Outgoing> requests_;
    QSslConfiguration tls_;
    QElapsedTimer timer_;
    qsizetype next_ = 0;
};

// Reads the answer as it arrives through one stack buffer, as the app reads a history's tail.
class Download {
  public:
    Download(QNetworkAccessManager& manager, QUrl url, QSslConfiguration tls)
        : manager_(manager), url_(std::move(url)), tls_(std::move(tls)) {}

    void start() {
        timer_.start();
        reply_ = manager_.post(formPost(url_, tls_), kBody);
        QObject::connect(reply_, &QNetworkReply::readyRead, reply_, [this] { drain(); });
        QObject::connect(reply_, &QNetworkReply::finished, reply_, [this] { finish(); });
    }

  private:
    void drain() {
        char piece[64 * 1024];
        for (qint64 n; (n = reply_->read(piece, sizeof piece)) > 0;) bytes_ += n;
    }

    void finish() {
        reply_->deleteLater();
        drain();
        const double ms = static_cast<double>(timer_.nsecsElapsed()) / 1e6;
        if (failedInTransport(*reply_)) return fail(reply_->errorString());
        // As `curl --fail`: an error page is not the answer being timed.
        const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status >= 400) return fail(QStringLiteral("the server answered %1").arg(status));
        std::printf("downloaded %lld bytes in %.1f ms\n", static_cast<long long>(bytes_), ms);
        std::fflush(stdout);
        QCoreApplication::exit(0);
    }

    QNetworkAccessManager& manager_;
    QUrl url_;
    QSslConfiguration tls_;
    QElapsedTimer timer_;
    QNetworkReply* reply_ = nullptr;
    qint64 bytes_ = 0;
};

int usage() {
    std::fprintf(stderr,
                 "usage: qnam_floor requests BASE_URL CA_FILE < REQUESTS\n"
                 "       qnam_floor download URL CA_FILE\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const bool requests = args.size() == 4 && args[1] == QStringLiteral("requests");
    const bool download = args.size() == 4 && args[1] == QStringLiteral("download");
    if (!requests && !download) return usage();

    QSslConfiguration tls;
    try {
        tls = fw::verifyingTls(args[3].toStdString());  // the app's own TLS set-up
    } catch (const std::runtime_error& e) {
        std::fprintf(stderr, "qnam_floor: %s\n", e.what());
        return 1;
    }
    QNetworkAccessManager manager;
    std::optional<Requests> sequence;
    std::optional<Download> answer;
    if (requests) {
        QList<Outgoing> outgoing = readRequests();
        if (outgoing.isEmpty()) {
            std::fprintf(stderr, "qnam_floor: no request read from stdin\n");
            return 1;
        }
        sequence.emplace(manager, args[2], std::move(outgoing), tls);
    } else
        answer.emplace(manager, QUrl(args[2]), tls);
    // Started from the running event loop, as the app's requests are.
    QTimer::singleShot(0, &manager, [&] {
        if (sequence) sequence->start();
        if (answer) answer->start();
    });
    return QCoreApplication::exec();
}
