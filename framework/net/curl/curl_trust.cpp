#include "framework/net/curl/curl_trust.h"

#include <malloc.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace fw {

namespace {

void wipingFree(void* block) {
    if (!block) return;
    OPENSSL_cleanse(block, malloc_usable_size(block));
    std::free(block);
}

// Moves to a new block rather than growing in place, so the old one can be wiped.
void* wipingRealloc(void* block, std::size_t size) {
    if (!block) return std::malloc(size);
    void* grown = std::malloc(size ? size : 1);
    if (!grown) return nullptr;
    const std::size_t had = malloc_usable_size(block);
    std::memcpy(grown, block, had < size ? had : size);
    wipingFree(block);
    return grown;
}

char* duplicate(const char* text) {
    const std::size_t size = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(std::malloc(size));
    if (copy) std::memcpy(copy, text, size);
    return copy;
}

// Has OpenSSL fetch what a handshake needs (key exchange, ciphers) by writing one client hello to
// memory, so that the first connection does not pay for it on the event thread.
void warmUpTls() {
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    SSL* ssl = ctx ? SSL_new(ctx) : nullptr;
    BIO* in = BIO_new(BIO_s_mem());
    BIO* out = BIO_new(BIO_s_mem());
    if (ssl && in && out) {
        SSL_set_bio(ssl, in, out);  // the SSL owns them now
        in = out = nullptr;
        SSL_set_connect_state(ssl);
        SSL_do_handshake(ssl);  // stops wanting the server's answer
    }
    BIO_free(in);
    BIO_free(out);
    SSL_free(ssl);
    SSL_CTX_free(ctx);
    ERR_clear_error();
}

}  // namespace

bool setUpCurlOnce() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] {
        ready = curl_global_init_mem(CURL_GLOBAL_DEFAULT, std::malloc, wipingFree, wipingRealloc,
                                     duplicate, std::calloc) == CURLE_OK;
        warmUpTls();
    });
    return ready;
}

CurlTrust::CurlTrust(const std::string& extraCaFile) : store(X509_STORE_new()) {
    if (!store) {
        failure = "TLS cannot be set up.";
        return;
    }
    X509_STORE_set_default_paths(store);
    if (!extraCaFile.empty() && X509_STORE_load_file(store, extraCaFile.c_str()) != 1) {
        X509_STORE_free(store);
        store = nullptr;
        failure = "The CA file \"" + extraCaFile + "\" holds no readable certificate.";
    }
    ERR_clear_error();
}

CurlTrust::~CurlTrust() {
    X509_STORE_free(store);
}

CURLcode setUpTlsContext(CURL*, void* sslContext, void* peerData) {
    auto* ctx = static_cast<SSL_CTX*>(sslContext);
    const auto* peer = static_cast<const TlsPeer*>(peerData);
    SSL_CTX_set1_cert_store(ctx, peer->store);
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    SSL_CTX_set_options(ctx, SSL_OP_CLEANSE_PLAINTEXT | SSL_OP_NO_RENEGOTIATION);
    // libcurl checks the name after the handshake too; checked inside it, a mismatch is a
    // verification failure with OpenSSL's own reason, like any other.
    X509_VERIFY_PARAM* param = SSL_CTX_get0_param(ctx);
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    const bool numeric = X509_VERIFY_PARAM_set1_ip_asc(param, peer->host.c_str()) == 1;
    const bool named = numeric || X509_VERIFY_PARAM_set1_host(param, peer->host.c_str(), 0) == 1;
    ERR_clear_error();
    return named ? CURLE_OK : CURLE_SSL_CONNECT_ERROR;
}

}  // namespace fw
