#pragma once

#include <curl/curl.h>

#include <string>

typedef struct x509_store_st X509_STORE;

namespace fw {

// Sets libcurl up for the process once, whatever the thread: every block it frees is wiped
// first, since its buffers hold requests with our key and signature and decrypted answers; no
// TLS key log is ever written, whatever SSLKEYLOGFILE says; and OpenSSL's handshake set-up is
// warmed. False when libcurl cannot be set up.
bool setUpCurlOnce();

// The CAs a transport trusts: the system's (its bundle file and folder, as OpenSSL was built to
// find them, or as SSL_CERT_FILE and SSL_CERT_DIR say; the bundle read only when the folder
// lacks an issuer) and those of an optional extra CA file. Made once, shared by every
// connection.
struct CurlTrust {
    X509_STORE* store = nullptr;  // null when `failure` says why it could not be made
    std::string failure;

    explicit CurlTrust(const std::string& extraCaFile);
    ~CurlTrust();
    CurlTrust(const CurlTrust&) = delete;
    CurlTrust& operator=(const CurlTrust&) = delete;
};

// The TLS versions of a request's handshakes, for CURLOPT_SSLVERSION and CURLOPT_PROXY_SSLVERSION:
// 1.2 or later for both. libcurl sets an HTTPS proxy's TLS up with the same context function as
// the origin's and does not say which handshake it is for; the origin's highest version is named,
// the proxy's left open, and that tells setUpTlsContext which one it has.
inline constexpr long kOriginTlsVersions =
    long{CURL_SSLVERSION_TLSv1_2} | long{CURL_SSLVERSION_MAX_TLSv1_3};
inline constexpr long kProxyTlsVersions = long{CURL_SSLVERSION_TLSv1_2};

// The peer one request's connection must prove to be.
struct TlsPeer {
    X509_STORE* store = nullptr;
    std::string host;             // a name, or a numeric address without brackets
    bool handshakeBegun = false;  // a new connection's TLS set-up with the origin has run
    long refusedCertificate = 0;  // X509_V_OK, or why the origin's certificate was refused
};

// CURLOPT_SSL_CTX_FUNCTION, with a TlsPeer as its data: each new connection's TLS set-up trusts
// the shared CAs and wipes decrypted records once read; the origin's also checks the host name or
// address inside the handshake (whole-label wildcards only). An HTTPS proxy's certificate is
// checked by libcurl against the proxy's own host.
CURLcode setUpTlsContext(CURL* easy, void* sslContext, void* peer);

}  // namespace fw
