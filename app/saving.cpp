#include "app/saving.h"

#include "app/app.h"
#include "framework/store/property_store.h"

namespace quenlio {

namespace {

void notSaved(App& app, const std::string& what, const fw::StoreError& error) {
    app.actInd.hide();
    app.alertDialog("Error", failedSaveMessage(what, error));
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

}  // namespace

// A store opened again that does not hold the writes is as sure a "not saved" as an emptied log:
// the restart reads the same log the same way.
std::string failedSaveMessage(const std::string& what, const fw::StoreError& error) {
    if (error.outcome() == fw::StoreError::Outcome::ReopenedWith)
        return what + " may not be safe on the disk: " + error.reason() +
               ". The store was opened again and holds it.";
    return what + " could not be saved: " + error.reason() + ".";
}

bool saveTogether(App& app, const std::function<void()>& writes, const std::string& what) {
    try {
        app.platform.store.transaction(writes);
        tellLostWrites(app);
        return true;
    } catch (const fw::StoreError& error) {
        notSaved(app, what, error);
        tellLostWrites(app);
        return error.outcome() == fw::StoreError::Outcome::ReopenedWith;
    }
}

bool saveReplacingSecret(App& app, const std::function<void()>& writes, const std::string& what) {
    if (!saveTogether(app, writes, what)) return false;
    try {
        app.platform.store.forgetOldValues();
    } catch (const fw::StoreError& error) {
        app.alertDialog(
            "Error", "The replaced data could not be wiped from the disk: " + error.reason() + ".");
    }
    return true;
}

std::optional<std::string> drawNonce(App& app) {
    try {
        std::string drawn = app.nonce();
        tellLostWrites(app);
        return drawn;
    } catch (const fw::StoreError& error) {
        notSaved(app, "The data", error);
        tellLostWrites(app);
        return std::nullopt;
    }
}

}  // namespace quenlio
