#include "framework/net/tls_context.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fw {

namespace {

std::string noCertificate(const std::string& path) {
    return "The CA file \"" + path + "\" holds no readable certificate.";
}

}  // namespace

TlsContext::TlsContext(const std::string& extraCaFile) : ctx_(SSL_CTX_new(TLS_client_method())) {
    if (!ctx_) throw std::runtime_error("TLS cannot be set up.");
    SSL_CTX_set_min_proto_version(ctx_, TLS1_2_VERSION);
    SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER, nullptr);
    // Writes may stop part-way on a full socket and go on from a moved buffer; a peer that
    // closes without TLS's closing alert ends the stream like one that sends it (answers are
    // framed by their length, so a cut is still seen as one).
    SSL_CTX_set_mode(ctx_, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    SSL_CTX_set_options(ctx_, SSL_OP_IGNORE_UNEXPECTED_EOF | SSL_OP_NO_RENEGOTIATION);
    // The system's CAs: its bundle file and its folder, as OpenSSL was built to find them (or as
    // SSL_CERT_FILE and SSL_CERT_DIR say); some systems have only the one, some only the other.
    SSL_CTX_set_default_verify_paths(ctx_);
    if (!extraCaFile.empty() &&
        SSL_CTX_load_verify_locations(ctx_, extraCaFile.c_str(), nullptr) != 1) {
        ERR_clear_error();
        SSL_CTX_free(ctx_);
        throw std::runtime_error(noCertificate(extraCaFile));
    }
    ERR_clear_error();
}

TlsContext::~TlsContext() {
    SSL_CTX_free(ctx_);
}

void TlsContext::warmUp() const {
    SSL* ssl = SSL_new(ctx_);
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
    ERR_clear_error();
}

void TlsContext::checkCaFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    if (!file || text.find("-----BEGIN CERTIFICATE-----") == std::string::npos)
        throw std::runtime_error(noCertificate(path));
}

}  // namespace fw
