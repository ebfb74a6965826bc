#include "framework/net/curl/tls_warm_up.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace fw {

namespace {

template <auto Free>
struct Freer {
    template <typename T>
    void operator()(T* object) const {
        Free(object);
    }
};
template <typename T, auto Free>
using Owned = std::unique_ptr<T, Freer<Free>>;

using Key = Owned<EVP_PKEY, EVP_PKEY_free>;
using Certificate = Owned<X509, X509_free>;
using Context = Owned<SSL_CTX, SSL_CTX_free>;
using Connection = Owned<SSL, SSL_free>;

constexpr const char* kName = "warm-up.invalid";

// A throwaway self-signed certificate on a P-256 key, the common key type of servers today; its
// signature check takes the same paths a server's certificate does.
Certificate makeCertificate(EVP_PKEY* key) {
    Certificate cert(X509_new());
    if (!cert) return nullptr;
    X509_NAME* name = X509_get_subject_name(cert.get());
    const bool made =
        X509_set_version(cert.get(), X509_VERSION_3) == 1 &&
        ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1) == 1 &&
        X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60) &&
        X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600) &&
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>(kName), -1, -1, 0) == 1 &&
        X509_set_issuer_name(cert.get(), name) == 1 && X509_set_pubkey(cert.get(), key) == 1 &&
        X509_sign(cert.get(), key, EVP_sha256()) > 0;
    return made ? std::move(cert) : nullptr;
}

void handshake(EVP_PKEY* key, X509* cert) {
    Context serverContext(SSL_CTX_new(TLS_server_method()));
    Context clientContext(SSL_CTX_new(TLS_client_method()));
    X509_STORE* trusted = X509_STORE_new();
    if (!serverContext || !clientContext || !trusted ||
        SSL_CTX_use_certificate(serverContext.get(), cert) != 1 ||
        SSL_CTX_use_PrivateKey(serverContext.get(), key) != 1 ||
        X509_STORE_add_cert(trusted, cert) != 1) {
        X509_STORE_free(trusted);
        return;
    }
    SSL_CTX_set_cert_store(clientContext.get(), trusted);  // the context owns it now
    SSL_CTX_set_verify(clientContext.get(), SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_options(clientContext.get(), SSL_OP_CLEANSE_PLAINTEXT);
    X509_VERIFY_PARAM* param = SSL_CTX_get0_param(clientContext.get());
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    X509_VERIFY_PARAM_set1_host(param, kName, 0);

    Connection client(SSL_new(clientContext.get()));
    Connection server(SSL_new(serverContext.get()));
    BIO* clientEnd = nullptr;
    BIO* serverEnd = nullptr;
    if (!client || !server || BIO_new_bio_pair(&clientEnd, 0, &serverEnd, 0) != 1) return;
    SSL_set_bio(client.get(), clientEnd, clientEnd);  // each SSL owns its end now
    SSL_set_bio(server.get(), serverEnd, serverEnd);
    SSL_set_connect_state(client.get());
    SSL_set_accept_state(server.get());
    // Each round moves the handshake one flight further; TLS 1.3 needs two, 1.2 three.
    bool done = false;
    for (int round = 0; round < 4 && !done; ++round) {
        const int clientDone = SSL_do_handshake(client.get());
        const int serverDone = SSL_do_handshake(server.get());
        done = clientDone == 1 && serverDone == 1;
    }
    if (!done) return;
    // One record each way, as a request and its answer: the session tickets are read on the way.
    char byte = 0;
    if (SSL_write(client.get(), "?", 1) == 1 && SSL_read(server.get(), &byte, 1) == 1 &&
        SSL_write(server.get(), "!", 1) == 1)
        SSL_read(client.get(), &byte, 1);
}

}  // namespace

void warmUpTls() {
    const Key key(EVP_EC_gen("P-256"));
    const Certificate cert = key ? makeCertificate(key.get()) : nullptr;
    if (cert) handshake(key.get(), cert.get());
    ERR_clear_error();
}

}  // namespace fw
