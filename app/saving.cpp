#include "app/saving.h"

#include "app/app.h"
#include "framework/store/property_store.h"

namespace quenlio {

namespace {

void tellFailure(App& app, const std::string& message) {
    app.actInd.hide();
    app.alertDialog("Error", message);
}

// What was done to the store's files from outside, once each: a damaged log (the writes since
// its last good state are gone), files removed and written back, the folder moved.
void tellOutsideChanges(App& app) {
    if (const int lost = app.platform.store.logsLost(); lost != app.logsLostTold) {
        app.logsLostTold = lost;
        app.alertDialog("Error",
                        "The store's log was damaged from outside: the latest changes to the "
                        "stored data are lost.");
    }
    for (const std::string& notice : app.platform.store.takeNotices())
        app.alertDialog("Error", notice);
}

bool commit(App& app, const std::function<void()>& writes, const std::string& what,
            const std::string& done) {
    try {
        app.platform.store.transaction(writes);
        tellOutsideChanges(app);
        return true;
    } catch (const fw::StoreError& error) {
        tellFailure(app, failedSaveMessage(what, done, error));
        tellOutsideChanges(app);
        return error.outcome() == fw::StoreError::Outcome::ReopenedWith;
    }
}

// The writes stand either way; only the old values' copies in the files are at stake. `what` is
// the data whose copies are wiped: "The replaced data", "The deleted data".
void forgetOldValues(App& app, const std::string& what) {
    try {
        app.platform.store.forgetOldValues();
    } catch (const fw::StoreError& error) {
        app.alertDialog("Error",
                        what + " could not be wiped from the disk: " + error.reason() + ".");
    }
}

}  // namespace

// A store opened again that does not hold the writes is as sure a "not saved" as an emptied log:
// the restart reads the same log the same way. One that holds them has them in force: saved
// data is there, deleted data is gone.
std::string failedSaveMessage(const std::string& what, const std::string& done,
                              const fw::StoreError& error) {
    if (error.outcome() != fw::StoreError::Outcome::ReopenedWith)
        return what + " could not be " + done + ": " + error.reason() + ".";
    if (done == "deleted")
        return what + "'s deletion may not be safe on the disk: " + error.reason() +
               ". The store was opened again and no longer holds it.";
    return what + " may not be safe on the disk: " + error.reason() +
           ". The store was opened again and holds it.";
}

bool saveTogether(App& app, const std::function<void()>& writes, const std::string& what) {
    return commit(app, writes, what, "saved");
}

bool deleteTogether(App& app, const std::function<void()>& writes, const std::string& what) {
    return commit(app, writes, what, "deleted");
}

bool saveReplacingSecret(App& app, const std::function<void()>& writes, const std::string& what) {
    if (!saveTogether(app, writes, what)) return false;
    forgetOldValues(app, "The replaced data");
    return true;
}

bool deleteSecret(App& app, const std::function<void()>& writes, const std::string& what) {
    if (!deleteTogether(app, writes, what)) return false;
    forgetOldValues(app, "The deleted data");
    return true;
}

std::optional<std::string> drawNonce(App& app, fw::PendingSync* durable) {
    try {
        std::string drawn = app.nonce(durable);
        tellOutsideChanges(app);
        return drawn;
    } catch (const fw::StoreError& error) {
        tellFailure(app, failedSaveMessage("The request counter", "saved", error));
        tellOutsideChanges(app);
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
