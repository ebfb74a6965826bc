"""A private CA and a server certificate for 127.0.0.1 and localhost, made with the openssl
command at every start, so no key outlives the sandbox run that made it."""

from dataclasses import dataclass
import os
import secrets
import ssl
import subprocess

VALID_DAYS = 30


@dataclass
class CertFiles:
    ca: str
    cert: str
    key: str


def make_certificates(folder):
    os.makedirs(folder, mode=0o700, exist_ok=True)
    path = lambda name: os.path.join(folder, name)  # noqa: E731
    for name in ("ca.key", "ca.pem", "server.key", "server.csr", "server.pem", "server.ext"):
        if os.path.exists(path(name)):
            os.remove(path(name))
    _openssl(
        "req",
        "-x509",
        "-newkey",
        "ec",
        "-pkeyopt",
        "ec_paramgen_curve:prime256v1",
        "-nodes",
        "-sha256",
        "-days",
        str(VALID_DAYS),
        "-keyout",
        path("ca.key"),
        "-out",
        path("ca.pem"),
        "-subj",
        "/O=Quenlio sandbox/CN=Quenlio sandbox CA",
        "-addext",
        "basicConstraints=critical,CA:TRUE",
        "-addext",
        "keyUsage=critical,keyCertSign,cRLSign",
    )
    _openssl(
        "req",
        "-newkey",
        "ec",
        "-pkeyopt",
        "ec_paramgen_curve:prime256v1",
        "-nodes",
        "-sha256",
        "-keyout",
        path("server.key"),
        "-out",
        path("server.csr"),
        "-subj",
        "/O=Quenlio sandbox/CN=127.0.0.1",
    )
    with open(path("server.ext"), "w", encoding="ascii") as ext:
        ext.write(
            "basicConstraints=critical,CA:FALSE\n"
            "keyUsage=critical,digitalSignature\n"
            "extendedKeyUsage=serverAuth\n"
            "subjectAltName=IP:127.0.0.1,DNS:localhost\n"
            "subjectKeyIdentifier=hash\n"
            "authorityKeyIdentifier=keyid,issuer\n"
        )
    _openssl(
        "x509",
        "-req",
        "-sha256",
        "-days",
        str(VALID_DAYS),
        "-in",
        path("server.csr"),
        "-CA",
        path("ca.pem"),
        "-CAkey",
        path("ca.key"),
        "-set_serial",
        "0x" + secrets.token_hex(16),
        "-extfile",
        path("server.ext"),
        "-out",
        path("server.pem"),
    )
    for name in ("ca.key", "server.key"):
        os.chmod(path(name), 0o600)
    os.remove(path("server.csr"))
    os.remove(path("server.ext"))
    return CertFiles(path("ca.pem"), path("server.pem"), path("server.key"))


def server_context(files):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.minimum_version = ssl.TLSVersion.TLSv1_2
    context.load_cert_chain(files.cert, files.key)
    return context


def _openssl(*args):
    try:
        subprocess.run(
            ["openssl", *args], check=True, capture_output=True, stdin=subprocess.DEVNULL
        )
    except FileNotFoundError:
        raise SystemExit(
            "sandbox: the openssl command is needed to make the certificates"
        ) from None
    except subprocess.CalledProcessError as error:
        raise SystemExit(
            f"sandbox: openssl {args[0]} failed: {error.stderr.decode(errors='replace')}"
        ) from None
