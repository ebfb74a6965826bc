/*
 * Creates a throwaway certificate set for TLS tests with the openssl command-line tool: a config
 * file with CA and leaf extension sections, two self-signed CAs, and leaves signed by the CA "ca".
 * make() builds the whole set once in a QTemporaryDir that lives until the program exits, and
 * testCertificates() caches its result. serverCertificateFor() adds further leaves to the same
 * folder and signs them with ca.pem and ca.key, so it calls testCertificates() first. Every step
 * throws std::runtime_error when it fails.
 */
#include "tests/unit/framework/test_certificates.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <map>
#include <stdexcept>

namespace fw::test {

namespace {

// Runs openssl with `dir` as its working folder, so relative file names resolve there. Merging
// stderr into stdout puts openssl's own message into the exception. A run longer than 20 seconds,
// a crash or a nonzero exit all throw.
void openssl(const QString& dir, const QStringList& args) {
    QProcess p;
    p.setWorkingDirectory(dir);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("openssl"), args);
    if (!p.waitForFinished(20000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error("openssl " + args.join(' ').toStdString() +
                                 " failed: " + p.readAll().toStdString());
}

void write(const QString& path, const QByteArray& text) {
    QFile f(path);
    // A short write counts as a failure, just like a failed open.
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

// A self-signed CA: key NAME.key, certificate NAME.pem.
void makeCa(const QString& dir, const QString& name, const QString& commonName) {
    openssl(dir, {"req",
                  "-x509",
                  "-new",
                  "-config",
                  "openssl.cnf",
                  "-extensions",
                  "ca",
                  "-newkey",
                  "ec",
                  "-pkeyopt",
                  "ec_paramgen_curve:prime256v1",
                  "-nodes",
                  "-keyout",
                  name + ".key",
                  "-out",
                  name + ".pem",
                  "-days",
                  "3",
                  "-subj",
                  "/CN=" + commonName});
}

// A leaf for the given extensions section of `config`, signed by the CA "ca".
void makeLeaf(const QString& dir, const QString& name, const QString& section,
              const QString& config = "openssl.cnf") {
    // The request always reads openssl.cnf for its [req] section; `config` only supplies the
    // extensions when the leaf is signed.
    openssl(dir, {"req", "-new", "-config", "openssl.cnf", "-newkey", "ec", "-pkeyopt",
                  "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", name + ".key", "-out",
                  name + ".csr", "-subj", "/CN=" + name});
    // The serial is a hash of the name, masked to 31 bits so that it stays non-negative.
    openssl(dir, {"x509", "-req", "-in", name + ".csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                  "-set_serial", QString::number(qHash(name) & 0x7fffffff), "-days", "3",
                  "-extfile", config, "-extensions", section, "-out", name + ".pem"});
}

TestCertificates make() {
    // Static, so the folder and its files outlive make() and remain for the whole run.
    static QTemporaryDir tmp;
    if (!tmp.isValid()) throw std::runtime_error("no temporary folder");
    const QString dir = tmp.path();
    write(dir + "/openssl.cnf",
          "[req]\n"
          "distinguished_name = dn\n"
          "[dn]\n"
          "[ca]\n"
          "basicConstraints = critical, CA:true\n"
          "keyUsage = critical, keyCertSign, cRLSign\n"
          "subjectKeyIdentifier = hash\n"
          "[loopback]\n"
          "basicConstraints = CA:false\n"
          "keyUsage = critical, digitalSignature\n"
          "extendedKeyUsage = serverAuth\n"
          "subjectAltName = IP:127.0.0.1\n"
          "[elsewhere]\n"
          "basicConstraints = CA:false\n"
          "keyUsage = critical, digitalSignature\n"
          "extendedKeyUsage = serverAuth\n"
          "subjectAltName = DNS:elsewhere.invalid\n");
    // The CA has to exist before the leaves, because they are signed with ca.pem and ca.key.
    makeCa(dir, "ca", "Quenlio Test CA");
    makeCa(dir, "other-ca", "Unrelated Test CA");
    makeLeaf(dir, "server", "loopback");
    makeLeaf(dir, "wrong-host", "elsewhere");
    const std::string d = dir.toStdString() + "/";
    return {dir.toStdString(), d + "ca.pem",         d + "other-ca.pem",  d + "server.pem",
            d + "server.key",  d + "wrong-host.pem", d + "wrong-host.key"};
}

}  // namespace

const TestCertificates& testCertificates() {
    // As a function-local static, make() runs on the first call; if it throws, the next call tries
    // again.
    static const TestCertificates certs = make();
    return certs;
}

const CertificateAndKey& serverCertificateFor(const std::string& subjectAltName) {
    // Keyed by the exact subjectAltName text. References into a std::map stay valid as entries are
    // added, so returned references remain usable.
    static std::map<std::string, CertificateAndKey> made;
    if (const auto found = made.find(subjectAltName); found != made.end()) return found->second;
    const QString dir = QString::fromStdString(testCertificates().dir);
    // Names follow the cache size: the first new name gets leaf0 and the second leaf1, so files
    // never collide.
    const QString name = "leaf" + QString::number(made.size());
    write(dir + "/" + name + ".cnf",
          "[leaf]\n"
          "basicConstraints = CA:false\n"
          "keyUsage = critical, digitalSignature\n"
          "extendedKeyUsage = serverAuth\n"
          "subjectAltName = " +
              QByteArray::fromStdString(subjectAltName) + "\n");
    makeLeaf(dir, name, "leaf", name + ".cnf");
    const std::string path = testCertificates().dir + "/" + name.toStdString();
    return made[subjectAltName] = {path + ".pem", path + ".key"};
}

}  // namespace fw::test
