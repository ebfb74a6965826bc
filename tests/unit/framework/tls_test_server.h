#pragma once

#include <QByteArray>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>
#include <map>
#include <string>
#include <vector>

class QSslSocket;

namespace fw::test {

// A small HTTPS server on 127.0.0.1 for the transport tests, run on the test's own event loop.
// Paths: /ok (200 "hello"), /kept... (200 "kept", the connection left open; every other answer
// closes it), /error (500 "broken"), /redirect (302 to /ok), /hang (never
// answers), /echo... (200 with the raw bytes of the request as its body), /big (200 with 4096
// bytes and a Content-Length), /big-stream (the same with no length, ended by closing), /drop
// (closes the connection without answering), /long-header (one 100 000-byte header line),
// /many-headers (20 000 header lines), /typed?TYPE&BODY (200 with that Content-Type and body,
// both percent-encoded), /gzip (200 "hello, compressed", gzip-encoded).
class TlsTestServer : public QTcpServer {
  public:
    TlsTestServer(const std::string& certFile, const std::string& keyFile);
    std::string url(const std::string& path) const;
    // Every complete request received, raw, in order of arrival.
    const std::vector<QByteArray>& requests() const { return requests_; }
    // Connections accepted so far.
    int connections() const { return connections_; }
    // Closes every open connection at once.
    void closeConnections();

  protected:
    void incomingConnection(qintptr descriptor) override;

  private:
    void received(QSslSocket* socket);
    void answer(QSslSocket* socket, const QByteArray& request);

    QSslCertificate cert_;
    QSslKey key_;
    std::map<QSslSocket*, QByteArray> buffers_;
    std::vector<QByteArray> requests_;
    int connections_ = 0;
};

}  // namespace fw::test
