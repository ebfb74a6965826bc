#pragma once

#include <functional>
#include <optional>
#include <string>

namespace fw {
class PendingSync;
class StoreError;
}  // namespace fw

namespace quenlio {

class App;

// Store writes that a handler cannot do without. When the store cannot be written (a full disk,
// a read-only folder) the user is told at once: the busy indicator is hidden and an "Error"
// alert names what could not be saved and why. Nothing is ever left half written.
//
// A commit whose fate the disk left unknown opens the store again as a restart would: the alert
// says so, and the result is whether the store holds the writes, so the handler shows what it
// holds.

// Runs `writes` as one store transaction; false (after the alert) when it failed and the store
// does not hold the writes. `what` names the data: "<what> could not be saved: <reason>."
bool saveTogether(App& app, const std::function<void()>& writes, const std::string& what);

// The same for writes that take something away: "<what> could not be deleted: <reason>."
bool deleteTogether(App& app, const std::function<void()>& writes, const std::string& what);

// As saveTogether and deleteTogether, for writes that replace or remove a secret (a PIN change,
// a profile choice over the active pair, Discard): once they are in the store, no file of the
// data folder keeps the old value. When the files cannot be wiped the writes stand and an alert
// says so.
bool saveReplacingSecret(App& app, const std::function<void()>& writes, const std::string& what);
bool deleteSecret(App& app, const std::function<void()>& writes, const std::string& what);

// The alert's message for the writes of `what` that failed to be `done` ("saved", "deleted"):
// not done (the store does not hold them), or of unknown fate with the store opened again and
// holding them.
std::string failedSaveMessage(const std::string& what, const std::string& done,
                              const fw::StoreError& error);

// The next nonce, durable before it is returned; none (after the alert "The request counter
// could not be saved: ...") when it could not be stored, and then the request it was drawn for
// must not be sent. A store that lost writes to a damaged log is told of here and in the saves,
// once.
//
// With `durable`, the count is returned as soon as it is in force, before its sync, which
// `durable` runs: the request runs it while its connection is made, and goes out only after it
// (see nonceOnDisk).
std::optional<std::string> drawNonce(App& app, fw::PendingSync* durable = nullptr);

// For HttpClient::holdUntil: waits for a nonce drawn with `durable` to be on disk; when it could
// not be put there, the alert's message, and the request it was drawn for must not be sent.
std::optional<std::string> nonceOnDisk(fw::PendingSync& durable);

}  // namespace quenlio
