#include "framework/net/curl/curl_transfer.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cstring>

#include "framework/net/curl/failure_text.h"
#include "framework/net/http_fields.h"

namespace fw {

namespace {

const char* const kTooLarge = "The answer is too large.";
const char* const kBadAddress = "The address is not a valid http or https address.";
const char* const kNotHttps = "The address is not an https address.";
const char* const kBadHeader = "The request has a header that cannot be sent.";
const char* const kNoHandle = "The request cannot be set up.";
const char* const kTwoLengths = "The answer is not valid HTTP: it gives two different lengths.";
const char* const kUnaskedCoding = "The answer is compressed in a way the app did not ask for.";

// The codings offered, those whose buffers libcurl takes from the wiping allocator (zlib's);
// its brotli and zstd decoders allocate their own and are never asked for.
const char* const kOfferedCodings = "gzip, deflate";

// libcurl reads a streamed answer, which may be long, in pieces of this size; others in its
// default 16 KiB, which costs less to set up and to wipe for the short answers of most requests.
constexpr long kStreamedReadPiece = 64 * 1024;
// libcurl's smallest upload buffer.
constexpr long kSmallestUploadBuffer = 16 * 1024;

void wipe(std::string& text) {
    OPENSSL_cleanse(text.data(), text.size());
}

// Appends without leaving a copy of what was there in a block the string gave up.
void appendWiping(std::string& to, const char* bytes, std::size_t size) {
    if (to.size() + size > to.capacity()) {
        std::string grown;
        grown.reserve(std::max(to.capacity() * 2, to.size() + size));
        grown.append(to);
        wipe(to);
        to.swap(grown);
    }
    to.append(bytes, size);
}

struct UrlParts {
    CURLU* url = curl_url();
    ~UrlParts() { curl_url_cleanup(url); }
    std::string get(CURLUPart part, unsigned flags = 0) const {
        char* text = nullptr;
        if (curl_url_get(url, part, &text, flags) != CURLUE_OK || !text) return {};
        std::string copy = text;
        curl_free(text);
        return copy;
    }
};

}  // namespace

CurlTransfer::CurlTransfer(std::function<void(HttpResponse)> onDone,
                           std::function<void(std::string)> onFailure)
    : easy_(curl_easy_init()), onDone_(std::move(onDone)), onFailure_(std::move(onFailure)) {}

CurlTransfer::~CurlTransfer() {
    if (easy_) curl_easy_cleanup(easy_);
    // Rest-Key and Rest-Sign live in the list, the signed body in body_.
    for (curl_slist* item = headers_; item; item = item->next)
        OPENSSL_cleanse(item->data, std::strlen(item->data));
    curl_slist_free_all(headers_);
    wipe(body_);
    wipe(answer_);
    if (response_) wipe(response_->body);
}

std::optional<std::string> CurlTransfer::parseAddress(const HttpRequest& request) {
    UrlParts parts;
    // As written: dot segments and escapes go out as they stand.
    if (!parts.url ||
        curl_url_set(parts.url, CURLUPART_URL, request.url.c_str(), CURLU_PATH_AS_IS) != CURLUE_OK)
        return kBadAddress;
    const std::string scheme = parts.get(CURLUPART_SCHEME);
    std::string host = parts.get(CURLUPART_HOST);
    const std::string port = parts.get(CURLUPART_PORT, CURLU_DEFAULT_PORT);
    const bool allowed = scheme == "https" || (scheme == "http" && request.plainHttpAllowed);
    if (!allowed) return scheme == "http" ? kNotHttps : kBadAddress;
    if (host.empty()) return kBadAddress;
    if (host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    peer_.host = host;
    key_ = scheme + "://" + host + ":" + port;
    return std::nullopt;
}

void CurlTransfer::setHeaders(const HttpRequest& request) {
    bool typed = false;
    for (const auto& [name, value] : request.headers) {
        // The transport frames the request itself.
        if (sameName(name, "Host") || sameName(name, "Content-Length") ||
            sameName(name, "Transfer-Encoding") || sameName(name, "Connection"))
            continue;
        typed = typed || sameName(name, "Content-Type");
        // "Name;" is libcurl's way to send a field with an empty value.
        std::string line = value.empty() ? name + ";" : name + ": " + value;
        headers_ = curl_slist_append(headers_, line.c_str());
        wipe(line);
    }
    // No "Expect: 100-continue" wait before a large body; no form type the caller did not set.
    headers_ = curl_slist_append(headers_, "Expect:");
    if (!typed) headers_ = curl_slist_append(headers_, "Content-Type:");
}

std::optional<std::string> CurlTransfer::setUp(const HttpRequest& request, CURLSH* share,
                                               X509_STORE* trusted, AnswerBounds bounds) {
    if (!easy_) return kNoHandle;
    for (const auto& [name, value] : request.headers)
        if (!fieldCanBeSent(name, value)) return kBadHeader;
    if (auto bad = parseAddress(request)) return bad;
    bounds_ = bounds;
    tail_ = request.tail;
    peer_.store = trusted;
    setHeaders(request);

    CURL* e = easy_;
    curl_easy_setopt(e, CURLOPT_PRIVATE, this);
    curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(e, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, request.plainHttpAllowed ? "http,https" : "https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_SHARE, share);
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers_);
    if (tail_) curl_easy_setopt(e, CURLOPT_BUFFERSIZE, kStreamedReadPiece);
    // Over TLS libcurl copies the request into its upload buffer before sending it, 64 KiB
    // unless set; ours are a few hundred bytes, so the smallest is less to allocate and wipe.
    curl_easy_setopt(e, CURLOPT_UPLOAD_BUFFERSIZE, kSmallestUploadBuffer);
    curl_easy_setopt(e, CURLOPT_TCP_KEEPALIVE, 1L);
    // A name lookup still running when the request ends is left to finish on its own: libcurl
    // would otherwise wait for it there, and the event loop with it.
    curl_easy_setopt(e, CURLOPT_QUICK_EXIT, 1L);
    // The bounds hold for what libcurl makes of the answer.
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, kOfferedCodings);
    curl_easy_setopt(e, CURLOPT_TRANSFER_ENCODING, 1L);
    curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, curlMessage_);
    if (request.atMostOnce) {
        // A connection of its own, never kept: libcurl resends only what went out on a kept one.
        curl_easy_setopt(e, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
    }

    // TLS: the shared CAs only, put in place by setUpTlsContext for every new connection, to the
    // origin and to an HTTPS proxy alike.
    curl_easy_setopt(e, CURLOPT_SSLVERSION, kOriginTlsVersions);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(e, CURLOPT_PROXY_SSLVERSION, kProxyTlsVersions);
    curl_easy_setopt(e, CURLOPT_PROXY_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_PROXY_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_PROXY_CAINFO, nullptr);
    curl_easy_setopt(e, CURLOPT_PROXY_CAPATH, nullptr);
    curl_easy_setopt(e, CURLOPT_CA_CACHE_TIMEOUT, 0L);
    curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, setUpTlsContext);
    curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, &peer_);

    beforeSending_ = request.beforeSending;
    curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, beforeSending);
    curl_easy_setopt(e, CURLOPT_PREREQDATA, this);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
    // A declared length past the bound ends the request before the body is read.
    if (!tail_) curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, curl_off_t{bounds.body});

    const bool post = request.method == "POST";
    if (request.body || post) {
        // Sent from our own buffer, which is wiped when the transfer goes.
        body_ = request.body.value_or("");
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, body_.data());
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body_.size()));
    } else {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    }
    if (request.method != (post || request.body ? "POST" : "GET"))
        curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    return std::nullopt;
}

std::size_t CurlTransfer::onHeader(char* bytes, std::size_t size, std::size_t count, void* self) {
    auto* t = static_cast<CurlTransfer*>(self);
    const std::size_t length = size * count;
    t->headBytes_ += static_cast<std::int64_t>(length);
    if (t->headBytes_ > t->bounds_.head) {
        t->tooLarge_ = true;
        return 0;
    }
    const std::string_view line(bytes, length);
    if (!t->refusedHead_) t->refusedHead_ = t->refuseHeadLine(line);
    if (t->refusedHead_) return 0;
    if (line == "\r\n" || line == "\n") {
        long status = 0;
        curl_easy_getinfo(t->easy_, CURLINFO_RESPONSE_CODE, &status);
        if (status >= 200) t->answerBegun_ = true;  // interim answers are not the answer
    }
    return length;
}

std::optional<std::string> CurlTransfer::refuseHeadLine(std::string_view line) {
    if (line.starts_with("HTTP/")) {
        declaredLength_.reset();  // an interim answer's head went before
        return std::nullopt;
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string_view name = withoutSpaceAround(line.substr(0, colon));
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.remove_suffix(1);
    const bool length = sameName(name, "Content-Length");
    const bool coding = sameName(name, "Content-Encoding") || sameName(name, "Transfer-Encoding");
    if (!length && !coding) return std::nullopt;
    // Each item of the field's list, and of its repeats.
    for (std::size_t at = 0; at <= value.size();) {
        const std::size_t comma = std::min(value.find(',', at), value.size());
        const std::string_view item = withoutSpaceAround(value.substr(at, comma - at));
        at = comma + 1;
        if (length) {
            // libcurl would take the last; a server that means one length says it once.
            if (declaredLength_ && *declaredLength_ != item) return kTwoLengths;
            declaredLength_ = std::string(item);
        } else if (!item.empty() && !sameName(item, "gzip") && !sameName(item, "x-gzip") &&
                   !sameName(item, "deflate") && !sameName(item, "identity") &&
                   !sameName(item, "chunked")) {
            return kUnaskedCoding;
        }
    }
    return std::nullopt;
}

std::size_t CurlTransfer::onBody(char* bytes, std::size_t size, std::size_t count, void* self) {
    auto* t = static_cast<CurlTransfer*>(self);
    const std::size_t length = size * count;
    if (t->tail_) {
        t->tail_->append(std::string_view(bytes, length));
        t->tooLarge_ = static_cast<std::int64_t>(t->tail_->kept()) > t->bounds_.body;
    } else if (static_cast<std::int64_t>(t->answer_.size() + length) > t->bounds_.body) {
        t->tooLarge_ = true;
    } else {
        if (t->answer_.empty()) {
            curl_off_t declared = -1;
            curl_easy_getinfo(t->easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared);
            if (declared > 0 && declared <= t->bounds_.body)
                t->answer_.reserve(static_cast<std::size_t>(declared));
        }
        appendWiping(t->answer_, bytes, length);
    }
    return t->tooLarge_ ? 0 : length;
}

void CurlTransfer::runBeforeSending() {
    if (!beforeSending_ || std::exchange(beforeSendingRan_, true)) return;
    try {
        heldBack_ = beforeSending_();
    } catch (...) {  // never through libcurl
        heldBack_ = kNoHandle;
    }
}

// libcurl calls it with the connection ready, before it writes the request: once for each time it
// sends it.
int CurlTransfer::beforeSending(void* self, char*, char*, int, int) {
    auto* t = static_cast<CurlTransfer*>(self);
    t->runBeforeSending();
    if (t->heldBack_) return CURL_PREREQFUNC_ABORT;
    t->sent_ = true;
    // libcurl sends a request again when the kept connection it went out on proves dead before
    // any answer, on the next connection it finds, kept ones first, once for each. From here on
    // it finds only a new one, from which it never sends again: a request goes out twice at most.
    curl_easy_setopt(t->easy_, CURLOPT_FRESH_CONNECT, 1L);
    return CURL_PREREQFUNC_OK;
}

void CurlTransfer::end(CURLcode code) {
    if (heldBack_) return endWith(*heldBack_);
    if (tooLarge_) return endWith(kTooLarge);
    if (refusedHead_) return endWith(*refusedHead_);
    if (code != CURLE_OK)
        return endWith(failureText(code, easy_, peer_.host,
                                   {.originTlsBegun = peer_.handshakeBegun,
                                    .refusedCertificate = peer_.refusedCertificate,
                                    .sent = sent_,
                                    .answerBegun = answerBegun_,
                                    .curlMessage = curlMessage_}));
    long status = 0;
    const char* type = nullptr;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(easy_, CURLINFO_CONTENT_TYPE, &type);
    response_ = HttpResponse{static_cast<int>(status), tail_ ? tail_->take() : std::move(answer_),
                             type ? type : ""};
}

void CurlTransfer::endWith(std::string failure) {
    failure_ = std::move(failure);
}

void CurlTransfer::callBack() {
    if (response_) {
        auto onDone = std::move(onDone_);
        onDone(std::move(*response_));
    } else {
        auto onFailure = std::move(onFailure_);
        onFailure(failure_);
    }
}

}  // namespace fw
