/*
 * A local HTTPS server for tests that listens on a free loopback port and wraps each accepted
 * socket in TLS with the given certificate and EC key. It answers each request according to its
 * path. incomingConnection() sets up the socket and its signals. received() gathers bytes per
 * socket in buffers_ until one whole request is there, records it in requests_ and hands it to
 * answer(). answer() writes the reply and closes the connection on most paths. A socket's buffer
 * is dropped when it disconnects.
 */
#include "tests/unit/framework/tls_test_server.h"

#include <QFile>
#include <QSslSocket>
#include <stdexcept>

namespace fw::test {

namespace {

QByteArray readFile(const std::string& path) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + path);
    return f.readAll();
}

// Content-Length always comes from the body; `close` adds Connection: close, and each line in
// extraHeaders must end in CRLF.
QByteArray response(int status, const QByteArray& reason, const QByteArray& body,
                    const QByteArray& extraHeaders = {}, bool close = true) {
    return "HTTP/1.1 " + QByteArray::number(status) + " " + reason +
           "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" +
           (close ? "Connection: close\r\n" : "") + extraHeaders + "\r\n" + body;
}

// Content-Length of a request head, 0 when there is none.
qsizetype contentLength(const QByteArray& head) {
    // Header names are compared case-insensitively, and the first match wins.
    for (const QByteArray& line : head.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        // mid(15) skips the 15 characters of "content-length:"; a value that is not a number
        // yields 0.
        if (trimmed.toLower().startsWith("content-length:"))
            return trimmed.mid(15).trimmed().toLongLong();
    }
    return 0;
}

}  // namespace

TlsTestServer::TlsTestServer(const std::string& certFile, const std::string& keyFile)
    : cert_(readFile(certFile), QSsl::Pem), key_(readFile(keyFile), QSsl::Ec, QSsl::Pem) {
    if (cert_.isNull() || key_.isNull()) throw std::runtime_error("bad test certificate");
    // Port 0 lets the system pick a free port, which url() reads back through serverPort().
    if (!listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("cannot listen");
}

std::string TlsTestServer::url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(serverPort()) + path;
}

void TlsTestServer::closeConnections() {
    // abort() drops each connection at once, without sending pending data.
    for (QSslSocket* socket : findChildren<QSslSocket*>()) socket->abort();
}

void TlsTestServer::incomingConnection(qintptr descriptor) {
    // Counted before the descriptor check, so a connection that fails setup still counts.
    ++connections_;
    auto* socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    socket->setLocalCertificate(cert_);
    socket->setPrivateKey(key_);
    // Clients are not asked for a certificate.
    socket->setPeerVerifyMode(QSslSocket::VerifyNone);
    connect(socket, &QSslSocket::readyRead, this, [this, socket] { received(socket); });
    connect(socket, &QSslSocket::disconnected, this, [this, socket] {
        // Erasing the buffer means a later socket at the same address starts with an empty one.
        buffers_.erase(socket);
        socket->deleteLater();
    });
    socket->startServerEncryption();
}

void TlsTestServer::received(QSslSocket* socket) {
    QByteArray& buffer = buffers_[socket];
    buffer += socket->readAll();
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0) return;
    // Example: if "\r\n\r\n" starts at index 100 and Content-Length is 5, the total is 100 + 4 + 5
    // = 109 bytes. With fewer bytes buffered, the server waits for more.
    const qsizetype total = headEnd + 4 + contentLength(buffer.left(headEnd));
    if (buffer.size() < total) return;
    const QByteArray request = buffer.left(total);
    // Bytes past this request stay in the buffer for a following request on the same connection.
    buffer.remove(0, total);
    requests_.push_back(request);
    answer(socket, request);
}

void TlsTestServer::answer(QSslSocket* socket, const QByteArray& request) {
    // The path is the second space-separated word of the request line; if there is none, the path
    // is empty and the reply is 404.
    const QByteArray path = request.left(request.indexOf("\r\n")).split(' ').value(1);
    // Sends no reply and does not close, so the client waits until it gives up.
    if (path == "/hang") return;
    if (path == "/drop") {
        socket->abort();
        return;
    }
    if (path.startsWith("/kept")) {
        // Leaves out Connection: close and does not disconnect, so the same connection can carry
        // another request.
        socket->write(response(200, "OK", "kept", {}, false));
        return;
    }
    if (path == "/big-stream") {
        // There is no Content-Length, so only the connection closing marks where the body ends.
        socket->write("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + QByteArray(4096, 'x'));
    } else if (path == "/ok") {
        socket->write(response(200, "OK", "hello"));
    } else if (path == "/error") {
        socket->write(response(500, "Internal Server Error", "broken"));
    } else if (path == "/redirect") {
        socket->write(response(302, "Found", "moved",
                               "Location: " + QByteArray::fromStdString(url("/ok")) + "\r\n"));
    } else if (path.startsWith("/echo")) {
        // The body is the whole raw request, head included.
        socket->write(response(200, "OK", request));
    } else if (path == "/gzip") {
        socket->write(response(
            200, "OK",
            QByteArray::fromHex("1f8b0800000000000203cb48cdc9c9d75148cecf2d284a2d2e4e4d0100127e19"
                                "7811000000"),
            "Content-Encoding: gzip\r\n"));
    } else if (path == "/big") {
        socket->write(response(200, "OK", QByteArray(4096, 'x')));
    } else if (path == "/long-header") {
        socket->write(response(200, "OK", "hello", "X-Long: " + QByteArray(100'000, 'x') + "\r\n"));
    } else if (path == "/many-headers") {
        QByteArray lines;
        for (int i = 0; i < 20'000; ++i) lines += "X-" + QByteArray::number(i) + ": y\r\n";
        socket->write(response(200, "OK", "hello", lines));
    } else if (path.startsWith("/typed?")) {
        // The body and its Content-Type, percent-encoded in the query: /typed?TYPE&BODY.
        const QList<QByteArray> parts = path.mid(7).split('&');
        // mid(7) skips "/typed?"; a missing part becomes empty.
        socket->write(
            response(200, "OK", QByteArray::fromPercentEncoding(parts.value(1)),
                     "Content-Type: " + QByteArray::fromPercentEncoding(parts.value(0)) + "\r\n"));
    } else {
        socket->write(response(404, "Not Found", ""));
    }
    // Unlike abort(), disconnectFromHost() closes only after the written reply has been sent.
    socket->disconnectFromHost();
}

}  // namespace fw::test
