#pragma once

namespace fw {

// Runs one whole TLS handshake in memory, client against server, so that OpenSSL has fetched and
// set up everything a connection needs (key exchange, key schedule, ciphers, certificate decoding
// and verification, the time zone for certificate dates) before the first real connection, which
// would otherwise pay for it on the event thread. Meant for a worker thread; failures are
// ignored, since the warm-up only saves time.
void warmUpTls();

}  // namespace fw
