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

std::string notTrusted(CURL* easy) {
    long verified = X509_V_OK;
    curl_easy_getinfo(easy, CURLINFO_SSL_VERIFYRESULT, &verified);
    // X509_verify_cert_error_string gives fixed texts.
    const std::string reason = verified != X509_V_OK ? X509_verify_cert_error_string(verified)
                                                     : "it was not issued for this host";
    return "The server's certificate is not trusted: " + reason + ".";
}

std::string notConnected(CURL* easy, const std::string& host) {
    long error = 0;
    curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &error);
    if (error == ECONNREFUSED) return "The connection was refused.";
    return "The host " + printable(host) + " could not be reached.";
}

}  // namespace

std::string failureText(CURLcode code, CURL* easy, const std::string& host) {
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
            return notTrusted(easy);
        case CURLE_SSL_CONNECT_ERROR:
            return "The secure connection failed.";
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CERTPROBLEM:
            return "TLS cannot be set up.";
        case CURLE_PROXY:
            return "The proxy did not open the connection.";
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE:
            return "The connection broke before the answer arrived.";
        case CURLE_FILESIZE_EXCEEDED:
        case CURLE_OUT_OF_MEMORY:  // a head line past libcurl's own bound
            return "The answer is too large.";
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_UNSUPPORTED_PROTOCOL:  // the scheme was checked before: an answer of no version
        case CURLE_HTTP_RETURNED_ERROR:
            return "The answer is not valid HTTP.";
        case CURLE_BAD_CONTENT_ENCODING:
            return "The answer's compression is broken.";
        case CURLE_URL_MALFORMAT:
            return "The address is not a valid http or https address.";
        default:
            return std::string("The request failed: ") + curl_easy_strerror(code) + ".";
    }
}

}  // namespace fw
