#pragma once

#include <curl/curl.h>

#include <string>
#include <string_view>

namespace fw {

// How far a failed request had got.
struct RequestProgress {
    bool originTlsBegun = false;   // a TLS handshake with the address's own host began
    long refusedCertificate = 0;   // X509_V_OK, or why the host's certificate was refused in it
    bool sent = false;             // it went out on a connection: it may have reached the server
    bool answerBegun = false;      // the head of the final answer arrived
    std::string_view curlMessage;  // what libcurl noted of the failure: read, never shown
};

// What went wrong with a request, in the words its failure alert shows: printable text of our
// own (and OpenSSL's fixed reason for a certificate), never a library's message. A text says the
// request may have reached the server only when it may have. `easy` is the request's handle,
// still holding what libcurl noted of the failure; `host` the host its address names.
std::string failureText(CURLcode code, CURL* easy, const std::string& host,
                        const RequestProgress& progress);

}  // namespace fw
