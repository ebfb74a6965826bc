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
#include <map>
#include <mutex>
#include <string>

#include "framework/net/curl/tls_warm_up.h"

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

// The certificates of a CA bundle file, read at the first need and kept for the process.
STACK_OF(X509) * bundleCertificates(const std::string& path) {
    static std::mutex guard;
    // Kept for the process, never destroyed.
    static auto* const read = new std::map<std::string, STACK_OF(X509)*>;
    const std::lock_guard<std::mutex> lock(guard);
    auto [at, added] = read->try_emplace(path, nullptr);
    if (added) {
        X509_STORE* scratch = X509_STORE_new();
        if (scratch && X509_STORE_load_file(scratch, path.c_str()) == 1)
            at->second = X509_STORE_get1_all_certs(scratch);
        X509_STORE_free(scratch);
        ERR_clear_error();
    }
    return at->second;
}

// Finds a CA in the system's bundle file, which is read only when a certificate's issuer is
// wanted that neither the extra CA file nor the system's folder holds: reading some hundred
// certificates is most of what setting TLS up costs, and a folder usually has them all.
int bundleLookup(X509_LOOKUP* lookup, X509_LOOKUP_TYPE type, const X509_NAME* name,
                 X509_OBJECT* found) {
    if (type != X509_LU_X509) return 0;
    const auto* path = static_cast<const std::string*>(X509_LOOKUP_get_method_data(lookup));
    STACK_OF(X509)* certificates = bundleCertificates(*path);
    X509* first = nullptr;
    for (int i = 0; i < sk_X509_num(certificates); ++i) {
        X509* candidate = sk_X509_value(certificates, i);
        if (X509_NAME_cmp(X509_get_subject_name(candidate), name) != 0) continue;
        // All of that name go to the store, as a folder lookup does: the chain picks.
        X509_STORE_add_cert(X509_LOOKUP_get_store(lookup), candidate);
        if (!first) first = candidate;
    }
    ERR_clear_error();
    return first && X509_OBJECT_set1_X509(found, first) == 1;
}

void freeBundlePath(X509_LOOKUP* lookup) {
    delete static_cast<std::string*>(X509_LOOKUP_get_method_data(lookup));
}

X509_LOOKUP_METHOD* bundleLookupMethod() {
    static X509_LOOKUP_METHOD* const method = [] {
        X509_LOOKUP_METHOD* m = X509_LOOKUP_meth_new("system CA bundle, read when needed");
        X509_LOOKUP_meth_set_get_by_subject(m, bundleLookup);
        X509_LOOKUP_meth_set_free(m, freeBundlePath);
        return m;
    }();
    return method;
}

// The system's CAs as OpenSSL was built to find them, or as SSL_CERT_FILE and SSL_CERT_DIR say:
// its folder, then its bundle file; some systems have only the one, some only the other.
bool addSystemCas(X509_STORE* store) {
    X509_LOOKUP* folder = X509_STORE_add_lookup(store, X509_LOOKUP_hash_dir());
    if (!folder || X509_LOOKUP_add_dir(folder, nullptr, X509_FILETYPE_DEFAULT) != 1) return false;
    const char* named = std::getenv(X509_get_default_cert_file_env());
    X509_LOOKUP* bundle = X509_STORE_add_lookup(store, bundleLookupMethod());
    if (!bundle) return false;
    X509_LOOKUP_set_method_data(
        bundle, new std::string(named && *named ? named : X509_get_default_cert_file()));
    return true;
}

// Verifies the origin's certificate chain as OpenSSL would, and notes why it refused one: behind an
// HTTPS proxy libcurl loses OpenSSL's reason and reports a failed handshake.
int verifyNotingWhy(X509_STORE_CTX* chain, void* peerData) {
    const int verified = X509_verify_cert(chain);
    if (verified != 1)
        static_cast<TlsPeer*>(peerData)->refusedCertificate = X509_STORE_CTX_get_error(chain);
    return verified;
}

}  // namespace

bool setUpCurlOnce() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] {
        // libcurl would write every connection's traffic secrets to the file this names, enough
        // to read a recorded activation answer (it carries the API secret); it reads the name only
        // now. The program clears it at its start; this covers whatever else loads the module.
        if (std::getenv("SSLKEYLOGFILE")) unsetenv("SSLKEYLOGFILE");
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
    addSystemCas(store);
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
    auto* peer = static_cast<TlsPeer*>(peerData);
    // See kOriginTlsVersions.
    const bool proxy = SSL_CTX_get_max_proto_version(ctx) != TLS1_3_VERSION;
    SSL_CTX_set1_cert_store(ctx, peer->store);
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    SSL_CTX_set_options(ctx, SSL_OP_CLEANSE_PLAINTEXT | SSL_OP_NO_RENEGOTIATION);
    // libcurl checks the proxy's certificate against the proxy's host after the handshake.
    if (proxy) return CURLE_OK;
    peer->handshakeBegun = true;
    // Runs only in this connection's handshake, within the request that made it.
    SSL_CTX_set_cert_verify_callback(ctx, verifyNotingWhy, peer);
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
