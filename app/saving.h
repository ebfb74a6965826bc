#pragma once

#include <functional>
#include <optional>
#include <string>

namespace quenlio {

class App;

// Store writes that a handler cannot do without. When the store cannot be written (a full disk,
// a read-only folder) the user is told at once: the busy indicator is hidden and an "Error"
// alert names what could not be saved and why. Nothing is ever left half written.

// Runs `writes` as one store transaction; false (after the alert) when it failed and nothing
// was written. `what` names the data in the alert: "<what> could not be saved: <reason>."
bool saveTogether(App& app, const std::function<void()>& writes, const std::string& what);

// The same for writes that take something away: "<what> could not be deleted: <reason>."
bool deleteTogether(App& app, const std::function<void()>& writes, const std::string& what);

// The next nonce, durable before it is returned; none (after the alert "The request counter
// could not be saved: ...") when it could not be stored, and then the request it was drawn for
// must not be sent.
std::optional<std::string> drawNonce(App& app);

}  // namespace quenlio
