#pragma once

#include <string>

namespace fw::test {

// Certificates made once per run with the openssl command in a temporary folder: a CA, a server
// certificate for 127.0.0.1 signed by it, one for another host name signed by it, and an
// unrelated CA.
struct TestCertificates {
    std::string dir;
    std::string caFile;
    std::string otherCaFile;
    std::string serverCert;
    std::string serverKey;
    std::string wrongHostCert;
    std::string wrongHostKey;
};

// Throws std::runtime_error when openssl fails.
const TestCertificates& testCertificates();

struct CertificateAndKey {
    std::string cert;
    std::string key;
};

// A server certificate for the given subjectAltName (e.g. "DNS:a.test, IP:127.0.0.1"), signed by
// the CA of testCertificates(); made once per name and run.
const CertificateAndKey& serverCertificateFor(const std::string& subjectAltName);

}  // namespace fw::test
