// The floor of a history's download: a minimal OpenSSL client that connects, makes the TLS
// handshake with the server's certificate and name verified, sends the request the app sends for
// a history, reads the answer in pieces of 64 KiB and drops them. The TLS context is made before
// the clock starts; the program prints the time from the connect to the answer's last byte.
//
//     history_floor <host> <port> <path> <CA file> [<form body>]
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The read buffer is allocated once, before the clock starts, so the timing does not include it.
constexpr std::size_t kPiece = 64 << 10;

// Prints the message and then OpenSSL's pending error queue, and exits with 1; a usage error
// returns 2 instead.
[[noreturn]] void die(const char* what) {
    std::fprintf(stderr, "history_floor: %s\n", what);
    ERR_print_errors_fp(stderr);
    std::exit(1);
}

int connectTo(const char* host, const char* port) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, port, &hints, &found) != 0) die("the host was not found");
    int fd = -1;
    // The hints leave the family open, so IPv4 and IPv6 addresses are tried in the order the
    // resolver returns them until one connects.
    for (const addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        fd = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (fd >= 0 && connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(found);
    if (fd < 0) die("the connection was refused");
    const int one = 1;
    // Disables Nagle so the small request leaves at once; a failure here is ignored.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

// A literal IPv4 or IPv6 address is checked against the certificate's IP entries, and no server
// name is sent for it.
bool isNumeric(const char* host) {
    unsigned char address[sizeof(in6_addr)];
    return inet_pton(AF_INET, host, address) == 1 || inet_pton(AF_INET6, host, address) == 1;
}

// The Content-Length of a complete answer head.
std::size_t contentLength(const std::string& head) {
    // The search starts at each CRLF, so the status line never matches and the match is
    // case-insensitive; "\r\nContent-Length: 1048576" gives 1048576.
    constexpr char kName[] = "\r\ncontent-length:";
    for (std::size_t at = head.find("\r\n"); at != std::string::npos;
         at = head.find("\r\n", at + 2))
        if (strncasecmp(head.c_str() + at, kName, sizeof kName - 1) == 0)
            return std::strtoull(head.c_str() + at + sizeof kName - 1, nullptr, 10);
    die("the answer has no Content-Length");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5 || argc > 6) {
        std::fprintf(stderr, "usage: history_floor <host> <port> <path> <CA file> [<form body>]\n");
        return 2;
    }
    const char* host = argv[1];
    const char* port = argv[2];
    // With no body argument the request goes out with Content-Length 0.
    const std::string body = argc == 6 ? argv[5] : "";
    const std::string request = std::string("POST ") + argv[3] + " HTTP/1.1\r\nHost: " + host +
                                ":" + port +
                                "\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                                "Content-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n" + body;

    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    if (!context || !SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION) ||
        !SSL_CTX_load_verify_locations(context, argv[4], nullptr))
        die("the TLS context could not be made");
    // With peer verification, a certificate that fails against the CA file makes SSL_connect fail.
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    std::vector<char> piece(kPiece);

    // The clock starts before the name lookup, so resolving, connecting and the handshake all
    // count.
    const auto start = std::chrono::steady_clock::now();
    const int fd = connectTo(host, port);
    SSL* ssl = SSL_new(context);
    if (!ssl || !SSL_set_fd(ssl, fd)) die("the connection could not be set up");
    if (isNumeric(host)) {
        if (!X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host)) die("bad address");
    } else if (!SSL_set_tlsext_host_name(ssl, host) || !SSL_set1_host(ssl, host)) {
        die("bad host name");
    }
    if (SSL_connect(ssl) != 1) die("the handshake failed");
    std::size_t written = 0;
    // Without partial-write mode, SSL_write_ex succeeds only once the whole request is written.
    if (!SSL_write_ex(ssl, request.data(), request.size(), &written)) die("the request failed");

    std::string head;
    std::size_t length = 0, received = 0;
    bool inBody = false;
    // The loop runs until the head is complete and Content-Length body bytes have been counted.
    while (!inBody || received < length) {
        std::size_t got = 0;
        if (!SSL_read_ex(ssl, piece.data(), piece.size(), &got)) die("the answer broke off");
        if (inBody) {
            // Body bytes are only counted, never kept.
            received += got;
            continue;
        }
        head.append(piece.data(), got);
        const std::size_t end = head.find("\r\n\r\n");
        // The head accumulates across reads until the blank line arrives.
        if (end == std::string::npos) continue;
        if (head.compare(0, 13, "HTTP/1.1 200 ") != 0) die("the answer is not 200");
        // Passing end + 2 keeps the last header's CRLF in the head given to contentLength.
        length = contentLength(head.substr(0, end + 2));
        // Bytes after the blank line in the same read already belong to the body: a 65536-byte
        // read with the blank line at 296 starts received at 65236.
        received = head.size() - end - 4;
        inBody = true;
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // The count printed is the Content-Length, not the head and body bytes read.
    std::printf("read %zu bytes in %.2f ms\n", length, ms);

    SSL_free(ssl);
    close(fd);
    SSL_CTX_free(context);
    return 0;
}
