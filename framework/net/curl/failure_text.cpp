#include "framework/net/curl/failure_text.h"

#include <openssl/x509.h>

#include <cerrno>

namespace fw {

namespace {

// A host as the user wrote it, with anything unprintable shown as "?".
std::string printable(const std::string& text) {
    std::string shown = text;
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) c = '?';
    return shown;
}

const char* const kNoTunnel = "The proxy did not open the connection.";
const char* const kNotHttp = "The answer is not valid HTTP.";

// A certificate refused: the host's, or (before the host's handshake began) an HTTPS proxy's.
// X509_verify_cert_error_string gives fixed texts.
std::string notTrusted(CURL* easy, const RequestProgress& progress) {
    const bool proxy = !progress.originTlsBegun;
    long why = progress.refusedCertificate;
    if (proxy) curl_easy_getinfo(easy, CURLINFO_PROXY_SSL_VERIFYRESULT, &why);
    // libcurl notes 1 ("unspecified") before it knows, and checks the name after the handshake,
    // which leaves the chain's result at X509_V_OK.
    const bool known = why != X509_V_OK && why != X509_V_ERR_UNSPECIFIED;
    const std::string reason =
        known ? X509_verify_cert_error_string(why) : "it was not issued for this host";
    return std::string(proxy ? "The proxy's" : "The server's") +
           " certificate is not trusted: " + reason + ".";
}

// A connection that failed before anything went out: before the origin's handshake began, only a
// proxy's tunnel can have failed.
std::string notConnectedSecurely(const RequestProgress& progress) {
    return progress.originTlsBegun ? "The secure connection failed." : kNoTunnel;
}

// A connection that failed under the request. libcurl reports a chunked answer whose framing it
// cannot read with the code of a connection that broke; only its note tells the two apart.
std::string broken(CURLcode code, const RequestProgress& progress) {
    if (!progress.sent) return notConnectedSecurely(progress);
    if (code == CURLE_RECV_ERROR && progress.answerBegun &&
        progress.curlMessage.ends_with("in chunked-encoding"))
        return kNotHttp;
    return "The connection broke before the answer arrived.";
}

std::string notConnected(CURL* easy, const std::string& host) {
    long error = 0;
    curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &error);
    if (error == ECONNREFUSED) return "The connection was refused.";
    return "The host " + printable(host) + " could not be reached.";
}

}  // namespace

std::string failureText(CURLcode code, CURL* easy, const std::string& host,
                        const RequestProgress& progress) {
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
            return "The host " + printable(host) + " was not found.";
        case CURLE_COULDNT_RESOLVE_PROXY:
            return "The proxy was not found.";
        case CURLE_COULDNT_CONNECT:
            return notConnected(easy, host);
        case CURLE_OPERATION_TIMEDOUT:
            return "The request timed out.";
        case CURLE_PEER_FAILED_VERIFICATION:
            return notTrusted(easy, progress);
        case CURLE_SSL_CONNECT_ERROR:
            if (progress.refusedCertificate != X509_V_OK) return notTrusted(easy, progress);
            return notConnectedSecurely(progress);
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CERTPROBLEM:
            return "TLS cannot be set up.";
        case CURLE_PROXY:
            return kNoTunnel;
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE:
            return broken(code, progress);
        case CURLE_FILESIZE_EXCEEDED:
        case CURLE_OUT_OF_MEMORY:  // a head line past libcurl's own bound
            return "The answer is too large.";
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_UNSUPPORTED_PROTOCOL:  // the scheme was checked before: an answer of no version
        case CURLE_HTTP_RETURNED_ERROR:
            return kNotHttp;
        case CURLE_BAD_CONTENT_ENCODING:
        case CURLE_WRITE_ERROR:  // our own refusals are told before; this is the decoder's
            return "The answer's compression is broken.";
        case CURLE_URL_MALFORMAT:
            return "The address is not a valid http or https address.";
        default:
            return "The request failed (libcurl " + std::to_string(static_cast<int>(code)) + ").";
    }
}

}  // namespace fw
