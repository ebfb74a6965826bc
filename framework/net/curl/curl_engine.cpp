#include "framework/net/curl/curl_engine.h"

#include <poll.h>

#include <algorithm>
#include <chrono>

namespace fw {

namespace {

const char* const kTimedOut = "The request timed out.";
const char* const kNoTls = "TLS cannot be set up.";

// How long a request's answer may keep the next request to its host waiting.
constexpr qint64 kOrderGraceMs = 1000;

// An answer streaming in is read on while its socket has more, for this long at most, rather than
// going round the event loop for every TLS record; then the window and the other requests get
// their turn. One round of libcurl's reads a hundred TLS records at most.
constexpr qint64 kReadingSliceNs = 3'000'000;

bool readable(curl_socket_t socket) {
    pollfd p{socket, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

}  // namespace

CurlEngine::CurlEngine(std::unique_ptr<CurlTrust> trust, AnswerBounds bounds)
    : trust_(std::move(trust)),
      bounds_(bounds),
      multi_(curl_multi_init()),
      share_(curl_share_init()) {
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, onSocket);
    curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, onTimer);
    curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
    for (QTimer* timer : {&curlTimer_, &graceTimer_, &deliverSoon_}) {
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
    }
    QObject::connect(&curlTimer_, &QTimer::timeout, [this] {
        drive(CURL_SOCKET_TIMEOUT, 0);
        deliver();
    });
    QObject::connect(&graceTimer_, &QTimer::timeout, [this] { deliver(); });
    QObject::connect(&deliverSoon_, &QTimer::timeout, [this] { deliver(); });
}

CurlEngine::~CurlEngine() {
    for (auto& [transfer, owned] : open_)
        if (transfer->inMulti) curl_multi_remove_handle(multi_, transfer->easy());
    open_.clear();
    curl_multi_cleanup(multi_);  // closes the kept connections
    curl_share_cleanup(share_);
    watches_.clear();
}

void CurlEngine::send(const HttpRequest& request, std::function<void(HttpResponse)> onDone,
                      std::function<void(std::string description)> onFailure) {
    auto owned = std::make_unique<CurlTransfer>(std::move(onDone), std::move(onFailure));
    CurlTransfer* transfer = owned.get();
    open_.emplace(transfer, std::move(owned));
    std::optional<std::string> refused;
    if (!multi_ || !share_ || !trust_)
        refused = kNoTls;
    else if (!trust_->store)
        refused = trust_->failure;
    else
        refused = transfer->setUp(request, share_, trust_->store, bounds_);
    if (refused) {
        transfer->endWith(std::move(*refused));
        ended_.push_back(transfer);
        deliverSoon_.start(0);
        return;
    }

    if (request.timeoutMs > 0) {
        // Counted from here, whatever the request then waits for.
        transfer->clock = std::make_unique<QTimer>();
        transfer->clock->setSingleShot(true);
        transfer->clock->setTimerType(Qt::PreciseTimer);
        QObject::connect(transfer->clock.get(), &QTimer::timeout, transfer->clock.get(),
                         [this, transfer] { expire(transfer); });
        transfer->clock->start(request.timeoutMs);
    }
    hosts_[transfer->key()].waiting.push_back(transfer);
    // A request whose turn it is starts at once: its connection is opened and its TLS hello sent
    // while the caller goes on. Whatever ends meanwhile is reported from the event loop.
    if (releaseTurns()) drive(CURL_SOCKET_TIMEOUT, 0);
    if (!ended_.empty()) deliverSoon_.start(0);
}

int CurlEngine::inFlight() const {
    return static_cast<int>(open_.size());
}

int CurlEngine::onSocket(CURL*, curl_socket_t socket, int what, void* self, void*) {
    static_cast<CurlEngine*>(self)->watch(socket, what);
    return 0;
}

int CurlEngine::onTimer(CURLM*, long ms, void* self) {
    auto* engine = static_cast<CurlEngine*>(self);
    if (ms < 0)
        engine->curlTimer_.stop();
    else
        engine->curlTimer_.start(static_cast<int>(std::min<long>(ms, 24L * 3600 * 1000)));
    return 0;
}

void CurlEngine::watch(curl_socket_t socket, int what) {
    if (what == CURL_POLL_REMOVE) {
        // Qt lets a notifier go inside its own signal.
        watches_.erase(socket);
        return;
    }
    Watch& w = watches_[socket];
    arm(w.read, socket, QSocketNotifier::Read, what & CURL_POLL_IN, CURL_CSELECT_IN);
    arm(w.write, socket, QSocketNotifier::Write, what & CURL_POLL_OUT, CURL_CSELECT_OUT);
}

void CurlEngine::arm(std::unique_ptr<QSocketNotifier>& notifier, curl_socket_t socket,
                     QSocketNotifier::Type type, bool on, int mask) {
    if (!on) {
        if (notifier) notifier->setEnabled(false);
        return;
    }
    if (!notifier) {
        notifier = std::make_unique<QSocketNotifier>(socket, type);
        QObject::connect(
            notifier.get(), &QSocketNotifier::activated, notifier.get(), [this, socket, mask] {
                QElapsedTimer slice;
                slice.start();
                drive(socket, mask);
                while (mask == CURL_CSELECT_IN && slice.nsecsElapsed() < kReadingSliceNs &&
                       watches_.contains(socket) && readable(socket))
                    drive(socket, mask);
                deliver();
            });
    }
    notifier->setEnabled(true);
}

void CurlEngine::drive(curl_socket_t socket, int mask) {
    int running = 0;
    curl_multi_socket_action(multi_, socket, mask, &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        const CURLcode code = message->data.result;  // the message goes with the handle
        CurlTransfer* transfer = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
        curl_multi_remove_handle(multi_, transfer->easy());
        transfer->inMulti = false;
        transfer->end(code);
        end(transfer);
    }
    // A new connection that has sent its TLS hello waits for the server: what a request is held
    // back for (its nonce's sync) runs now, while the server answers, not after the handshake.
    for (const auto& [transfer, owned] : open_)
        if (transfer->inMulti && transfer->handshakeBegun()) transfer->runBeforeSending();
}

void CurlEngine::end(CurlTransfer* transfer) {
    transfer->clock.reset();  // Qt lets a timer go inside its own signal
    Host& host = hosts_[transfer->key()];
    std::erase(host.waiting, transfer);
    std::erase(host.unanswered, transfer);
    ended_.push_back(transfer);
}

void CurlEngine::expire(CurlTransfer* transfer) {
    // Taken out of libcurl, its connection closes, however far it got: a stalled handshake
    // holds up nothing after it.
    if (transfer->inMulti) curl_multi_remove_handle(multi_, transfer->easy());
    transfer->inMulti = false;
    transfer->endWith(kTimedOut);
    end(transfer);
    deliver();
}

bool CurlEngine::releaseTurns() {
    bool released = false;
    qint64 wait = -1;
    for (auto& [key, host] : hosts_) {
        std::erase_if(host.unanswered, [](CurlTransfer* t) { return t->answerBegun(); });
        while (!host.waiting.empty()) {
            if (!host.unanswered.empty() && host.lastOut.elapsed() < kOrderGraceMs) {
                const qint64 left = kOrderGraceMs - host.lastOut.elapsed();
                wait = wait < 0 ? left : std::min(wait, left);
                break;
            }
            CurlTransfer* transfer = host.waiting.front();
            host.waiting.pop_front();
            host.unanswered.push_back(transfer);
            host.lastOut.start();
            transfer->inMulti = curl_multi_add_handle(multi_, transfer->easy()) == CURLM_OK;
            if (!transfer->inMulti) {
                transfer->endWith(kNoTls);
                end(transfer);
                continue;
            }
            released = true;
        }
    }
    if (wait >= 0) graceTimer_.start(static_cast<int>(wait));
    return released;
}

void CurlEngine::deliver() {
    if (delivering_) return;
    delivering_ = true;
    while (true) {
        // Those whose turn came go first: an ended answer's connection is free for the next.
        if (releaseTurns()) drive(CURL_SOCKET_TIMEOUT, 0);
        if (ended_.empty()) break;
        CurlTransfer* transfer = ended_.front();
        ended_.pop_front();
        auto node = open_.extract(transfer);
        node.mapped()->callBack();  // may send more
    }
    delivering_ = false;
}

}  // namespace fw
