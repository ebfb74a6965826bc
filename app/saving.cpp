#include "app/saving.h"

#include "app/app.h"
#include "framework/store/property_store.h"

namespace quenlio {

namespace {

void tellFailure(App& app, const std::string& message) {
    app.actInd.hide();
    app.alertDialog("Error", message);
}

// Once per damaged log that the store has met: the writes since its last good state are gone.
void tellLostWrites(App& app) {
    const int lost = app.platform.store.logsLost();
    if (lost == app.logsLostTold) return;
    app.logsLostTold = lost;
    app.alertDialog("Error",
                    "The store's log was damaged from outside: the latest changes to the stored "
                    "data are lost.");
}

bool commit(App& app, const std::function<void()>& writes, const std::string& what,
            const std::string& done) {
    try {
        app.platform.store.transaction(writes);
        tellLostWrites(app);
        return true;
    } catch (const fw::StoreError& error) {
        tellFailure(app, failedSaveMessage(what, done, error));
        tellLostWrites(app);
        return error.outcome() == fw::StoreError::Outcome::ReopenedWith;
    }
}

// The writes stand either way; only the old values' copies in the files are at stake.
void forgetOldValues(App& app) {
    try {
        app.platform.store.forgetOldValues();
    } catch (const fw::StoreError& error) {
        app.alertDialog(
            "Error", "The replaced data could not be wiped from the disk: " + error.reason() + ".");
    }
}

}  // namespace

// A store opened again that does not hold the writes is as sure a "not saved" as an emptied log:
// the restart reads the same log the same way.
std::string failedSaveMessage(const std::string& what, const std::string& done,
                              const fw::StoreError& error) {
    if (error.outcome() == fw::StoreError::Outcome::ReopenedWith)
        return what + " may not be safe on the disk: " + error.reason() +
               ". The store was opened again and holds it.";
    return what + " could not be " + done + ": " + error.reason() + ".";
}

bool saveTogether(App& app, const std::function<void()>& writes, const std::string& what) {
    return commit(app, writes, what, "saved");
}

bool deleteTogether(App& app, const std::function<void()>& writes, const std::string& what) {
    return commit(app, writes, what, "deleted");
}

bool saveReplacingSecret(App& app, const std::function<void()>& writes, const std::string& what) {
    if (!saveTogether(app, writes, what)) return false;
    forgetOldValues(app);
    return true;
}

bool deleteSecret(App& app, const std::function<void()>& writes, const std::string& what) {
    if (!deleteTogether(app, writes, what)) return false;
    forgetOldValues(app);
    return true;
}

std::optional<std::string> drawNonce(App& app, fw::PendingSync* durable) {
    try {
        std::string drawn = app.nonce(durable);
        tellLostWrites(app);
        return drawn;
    } catch (const fw::StoreError& error) {
        tellFailure(app, failedSaveMessage("The request counter", "saved", error));
        tellLostWrites(app);
        return std::nullopt;
    }
}

std::optional<std::string> nonceOnDisk(fw::PendingSync& durable) {
    try {
        durable.wait();
        return std::nullopt;
    } catch (const fw::StoreError& error) {
        return failedSaveMessage("The request counter", "saved", error);
    }
}

}  // namespace quenlio
