/*
 * Opens one non-blocking TCP or TLS connection and carries bytes over it, driven by Qt's event
 * loop. open() either tries a numeric host at once or first resolves the name with QHostInfo.
 * connectNext() then tries each address in turn, and connected() starts TLS over a custom BIO.
 * finishOpening() reports the outcome through ready_. Until then, arm() enables QSocketNotifiers
 * whose signals reach activity(), which continues the step that phase_ names. Once the phase is
 * Open, read(), write() and reusable() never block, and watch() sets the callback that socket
 * readiness runs.
 */
#include "framework/net/socket_stream.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QHostAddress>
#include <QHostInfo>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <cstring>

#include "framework/net/tls_context.h"

namespace fw {

namespace {

// A non-blocking call that found nothing to do now (or was interrupted): try again later.
bool retryLater(int error) {
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

// OpenSSL's own socket BIO writes with write(2), which raises SIGPIPE on a connection the peer
// has closed; this one sends with MSG_NOSIGNAL, and reads with recv(2), straight into TLS's
// buffer.
int sendBytes(BIO* bio, const char* data, std::size_t size, std::size_t* written) {
    BIO_clear_retry_flags(bio);
    // socketBio() stores the descriptor in the BIO's data pointer; this casts it back.
    const int fd = static_cast<int>(reinterpret_cast<std::intptr_t>(BIO_get_data(bio)));
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n >= 0) {
        *written = static_cast<std::size_t>(n);
        return 1;
    }
    // With the retry flag set, OpenSSL reports WANT_WRITE instead of a failure. Other errors leave
    // errno for tlsResult() to read.
    if (retryLater(errno)) BIO_set_retry_write(bio);
    return 0;
}

int receiveBytes(BIO* bio, char* data, std::size_t size, std::size_t* read) {
    BIO_clear_retry_flags(bio);
    const int fd = static_cast<int>(reinterpret_cast<std::intptr_t>(BIO_get_data(bio)));
    const ssize_t n = ::recv(fd, data, size, 0);
    if (n > 0) {
        *read = static_cast<std::size_t>(n);
        return 1;
    }
    // A return of 0 without the retry flag is the peer's end of stream. tlsResult() then sees
    // SSL_ERROR_SYSCALL with errno still 0.
    if (n < 0 && retryLater(errno)) BIO_set_retry_read(bio);
    return 0;
}

long controlBio(BIO*, int command, long, void*) {
    // Every other control command is answered with 0.
    return command == BIO_CTRL_FLUSH ? 1 : 0;
}

int createBio(BIO* bio) {
    // No destroy hook is set, so the BIO never closes the descriptor; closeSocket() does.
    BIO_set_init(bio, 1);
    return 1;
}

BIO* socketBio(int fd) {
    // Built on the first call and shared by every stream afterwards.
    static BIO_METHOD* const method = [] {
        BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "socket");
        BIO_meth_set_write_ex(m, sendBytes);
        BIO_meth_set_read_ex(m, receiveBytes);
        BIO_meth_set_ctrl(m, controlBio);
        BIO_meth_set_create(m, createBio);
        return m;
    }();
    BIO* bio = BIO_new(method);
    if (bio) BIO_set_data(bio, reinterpret_cast<void*>(static_cast<std::intptr_t>(fd)));
    return bio;
}

std::string connectError(int error) {
    switch (error) {
        case ECONNREFUSED:
            return "The connection was refused.";
        case ETIMEDOUT:
        case ENETUNREACH:
        case EHOSTUNREACH:
            return "The host could not be reached.";
        default:
            return std::string("The connection failed: ") + std::strerror(error) + ".";
    }
}

// A connection that was open and failed: a reset is not an end, so it is never read as one.
std::string socketError(int error) {
    if (error == ECONNRESET || error == EPIPE) return "The server closed the connection.";
    return std::string("The connection failed: ") + std::strerror(error) + ".";
}

// The first queued OpenSSL error's reason, for the one who reads the alert.
std::string tlsReason() {
    // Peek rather than get so the reason can be read, then clear the whole queue so the next
    // operation starts from an empty one.
    const unsigned long error = ERR_peek_error();
    const char* reason = error ? ERR_reason_error_string(error) : nullptr;
    ERR_clear_error();
    return reason ? reason : "the connection closed";
}

}  // namespace

SocketStream::SocketStream(std::string host, std::uint16_t port, const TlsContext* tls)
    : host_(std::move(host)),
      numeric_(!QHostAddress(QString::fromStdString(host_)).isNull()),
      port_(port),
      tls_(tls) {}

SocketStream::~SocketStream() {
    closeSocket();
}

void SocketStream::closeSocket() {
    // The notifiers go before the descriptor, so none watches a number that close() has released.
    readNotifier_.reset();
    writeNotifier_.reset();
    if (ssl_) SSL_free(ssl_);  // frees the BIO too
    ssl_ = nullptr;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void SocketStream::open(std::function<void(const std::string&)> ready) {
    ready_ = std::move(ready);
    if (numeric_) {
        // Connected, and the TLS hello sent, at once: the peer answers while the caller goes on.
        addresses_ = {host_};
        phase_ = Phase::Connecting;
        // starting_ makes finishOpening() defer the callback, even when the connect or handshake
        // ends synchronously inside this call.
        starting_ = true;
        connectNext();
        starting_ = false;
        return;
    }
    phase_ = Phase::LookingUp;
    // The lookup's context object: resetting it drops a lookup result that has not yet arrived.
    lookupContext_ = std::make_unique<QObject>();
    QHostInfo::lookupHost(QString::fromStdString(host_), lookupContext_.get(),
                          [this](const QHostInfo& info) {
                              for (const QHostAddress& address : info.addresses())
                                  addresses_.push_back(address.toString().toStdString());
                              if (addresses_.empty())
                                  return finishOpening("The host " + host_ + " was not found.");
                              phase_ = Phase::Connecting;
                              connectNext();
                          });
}

void SocketStream::connectNext() {
    // Discards the previous attempt's socket, notifiers and TLS state before trying another
    // address.
    closeSocket();
    while (nextAddress_ < addresses_.size()) {
        // The index moves before the attempt, so a later failure reported through activity()
        // resumes with the following address.
        const std::string& address = addresses_[nextAddress_++];
        addrinfo hints{};
        hints.ai_socktype = SOCK_STREAM;
        // The addresses are already numeric, so nothing is looked up; one that fails to parse is
        // skipped.
        hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
        addrinfo* found = nullptr;
        if (getaddrinfo(address.c_str(), std::to_string(port_).c_str(), &hints, &found) != 0)
            continue;
        fd_ = ::socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        const int started = fd_ < 0 ? -1 : ::connect(fd_, found->ai_addr, found->ai_addrlen);
        // Saved before freeaddrinfo() can change errno.
        const int error = errno;
        freeaddrinfo(found);
        if (started == 0) return connected();
        if (fd_ >= 0 && error == EINPROGRESS) {
            // A near peer (a loopback one) has often accepted already: go on at once.
            pollfd ready{fd_, POLLOUT, 0};
            // A zero-timeout poll. If the socket is writable, activity() reads SO_ERROR as it
            // would after a notifier signal.
            if (::poll(&ready, 1, 0) == 1) return activity();
            return arm(false, true);
        }
        // Only the last failure is kept. For example, if one address refuses and the next is
        // unreachable, the report is "The host could not be reached."
        lastConnectError_ = connectError(error);
        closeSocket();
    }
    finishOpening(lastConnectError_.empty() ? "The host " + host_ + " could not be reached."
                                            : lastConnectError_);
}

void SocketStream::connected() {
    // Requests go out whole in one write; nothing is gained by holding small segments back.
    const int on = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // Plain TCP is open as soon as the connect succeeds.
    if (!tls_) return finishOpening({});

    phase_ = Phase::Handshaking;
    ssl_ = SSL_new(tls_->get());
    BIO* bio = ssl_ ? socketBio(fd_) : nullptr;
    if (!bio) return finishOpening("TLS cannot be set up.");
    // One BIO serves both directions, and SSL_free releases it once.
    SSL_set_bio(ssl_, bio, bio);
    if (numeric_) {
        // An IP literal is checked against the certificate's addresses and sends no SNI, since SNI
        // carries names only.
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl_), host_.c_str());
    } else {
        SSL_set_tlsext_host_name(ssl_, host_.c_str());
        SSL_set1_host(ssl_, host_.c_str());
    }
    SSL_set_connect_state(ssl_);
    handshake();
}

void SocketStream::handshake() {
    ERR_clear_error();
    // Called again from activity() each time the socket becomes ready for the direction OpenSSL
    // asked for.
    const int done = SSL_do_handshake(ssl_);
    if (done == 1) return finishOpening({});
    switch (SSL_get_error(ssl_, done)) {
        case SSL_ERROR_WANT_READ:
            return arm(true, false);
        case SSL_ERROR_WANT_WRITE:
            return arm(false, true);
        default:
            break;
    }
    // Checked first, so a rejected certificate gets its own message instead of the generic OpenSSL
    // reason.
    const long verified = SSL_get_verify_result(ssl_);
    if (verified != X509_V_OK)
        return finishOpening(std::string("The server's certificate is not trusted: ") +
                             X509_verify_cert_error_string(verified) + ".");
    finishOpening("The secure connection failed: " + tlsReason() + ".");
}

void SocketStream::finishOpening(const std::string& failure) {
    if (starting_) {
        // Later, as promised, even when the stream is open or has failed at once.
        lookupContext_ = std::make_unique<QObject>();
        // A zero-delay timer tied to lookupContext_, so destroying the stream before it fires
        // cancels the report.
        QTimer::singleShot(0, lookupContext_.get(), [this, failure] { finishOpening(failure); });
        return;
    }
    lookupContext_.reset();
    // Both notifiers are disabled; after opening, only watch() enables them.
    arm(false, false);
    if (failure.empty())
        phase_ = Phase::Open;
    else
        closeSocket();
    // Moved out and cleared so ready runs only once, and so it stays alive even if it destroys the
    // stream.
    auto ready = std::move(ready_);
    ready_ = nullptr;
    ready(failure);  // may destroy this stream
}

void SocketStream::arm(bool read, bool write) {
    // With no socket, such as after a failure, there is nothing to watch.
    if (fd_ < 0) return;
    auto enable = [this](std::unique_ptr<QSocketNotifier>& notifier, QSocketNotifier::Type type,
                         bool on) {
        if (!on) {
            if (notifier) notifier->setEnabled(false);
            return;
        }
        if (!notifier) {
            // Each notifier is created on first use and then only enabled or disabled. It is its
            // own connection context, so destroying it also removes the connection.
            notifier = std::make_unique<QSocketNotifier>(fd_, type);
            QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(),
                             [this] { activity(); });
        }
        notifier->setEnabled(true);
    };
    enable(readNotifier_, QSocketNotifier::Read, read);
    enable(writeNotifier_, QSocketNotifier::Write, write);
}

void SocketStream::activity() {
    switch (phase_) {
        case Phase::Connecting: {
            int error = 0;
            socklen_t size = sizeof error;
            // SO_ERROR holds the result of the non-blocking connect; zero means connected.
            if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
            if (error == 0) return connected();
            lastConnectError_ = connectError(error);
            return connectNext();
        }
        case Phase::Handshaking:
            return handshake();
        case Phase::Open:
            if (wake_) {
                // A copy, so the callable survives even if it destroys the stream along with
                // wake_.
                auto wake = wake_;
                wake();  // may destroy this stream: nothing after it
            }
            return;
        default:
            return;
    }
}

void SocketStream::watch(bool writing, std::function<void()> wake) {
    wake_ = std::move(wake);
    if (!wake_) return arm(false, false);
    // Reads are always watched. Writes are watched when asked for, or when the last TLS call
    // needed to write first.
    arm(true, writing || tlsWantsWrite_);
}

SocketStream::Result SocketStream::ioFailure(std::string description) {
    failure_ = std::move(description);
    return {Io::Failed};
}

SocketStream::Result SocketStream::tlsResult(int returned, std::size_t bytes) {
    if (returned == 1) return {Io::Ok, bytes};
    // Reset on every call that did not succeed; only the WANT_WRITE case sets it again.
    tlsWantsWrite_ = false;
    switch (SSL_get_error(ssl_, returned)) {
        case SSL_ERROR_WANT_READ:
            return {Io::Wait};
        case SSL_ERROR_WANT_WRITE:
            tlsWantsWrite_ = true;
            return {Io::Wait};
        case SSL_ERROR_ZERO_RETURN:
            return {Io::Closed};
        case SSL_ERROR_SYSCALL:
            // read() and write() clear errno first, so 0 here means the peer ended the stream
            // without a TLS close_notify. That is treated as a close.
            if (errno == 0) return {Io::Closed};
            return ioFailure(socketError(errno));
        default:
            return ioFailure("The secure connection failed: " + tlsReason() + ".");
    }
}

SocketStream::Result SocketStream::write(std::string_view bytes) {
    if (phase_ != Phase::Open) return ioFailure("The connection is not open.");
    if (ssl_) {
        ERR_clear_error();
        // Cleared so tlsResult() can tell a bare end of stream from a system error.
        errno = 0;
        std::size_t written = 0;
        const int done = SSL_write_ex(ssl_, bytes.data(), bytes.size(), &written);
        return tlsResult(done, written);
    }
    const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n >= 0) return {Io::Ok, static_cast<std::size_t>(n)};
    if (retryLater(errno)) return {Io::Wait};
    return ioFailure(socketError(errno));
}

SocketStream::Result SocketStream::read(char* into, std::size_t most) {
    if (phase_ != Phase::Open) return ioFailure("The connection is not open.");
    if (ssl_) {
        ERR_clear_error();
        errno = 0;
        std::size_t got = 0;
        const int done = SSL_read_ex(ssl_, into, most, &got);
        return tlsResult(done, got);
    }
    const ssize_t n = ::recv(fd_, into, most, 0);
    if (n > 0) return {Io::Ok, static_cast<std::size_t>(n)};
    // A zero-byte receive means the peer closed the connection.
    if (n == 0) return {Io::Closed};
    if (retryLater(errno)) return {Io::Wait};
    return ioFailure(socketError(errno));
}

bool SocketStream::reusable() {
    if (phase_ != Phase::Open || fd_ < 0) return false;
    if (ssl_) {
        // TLS handshake messages may follow the handshake (session tickets): taken in here, they
        // leave the stream as it was. Application data or the peer's close unfit it.
        ERR_clear_error();
        char byte;
        std::size_t got = 0;
        const int peeked = SSL_peek_ex(ssl_, &byte, 1, &got);
        // The stream is fit only when OpenSSL wants more input. Handshake messages that arrive
        // after the handshake are consumed by the peek, but readable data or a close is not.
        const bool quiet = peeked != 1 && SSL_get_error(ssl_, peeked) == SSL_ERROR_WANT_READ;
        ERR_clear_error();
        if (!quiet) return false;
    }
    // Anything waiting on an idle connection (the peer's close, or bytes no request asked for)
    // unfits it.
    char probe;
    // MSG_PEEK leaves any byte in place. Only "nothing to read yet" counts as idle; 0 (closed) or
    // a byte does not.
    const ssize_t n = ::recv(fd_, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
}

}  // namespace fw
