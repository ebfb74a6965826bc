#include "app/saving.h"

#include "app/app.h"
#include "framework/store/property_store.h"

namespace quenlio {

namespace {

void tellFailure(App& app, const std::string& failed, const fw::StoreError& error) {
    app.actInd.hide();
    app.alertDialog("Error", failed + ": " + error.reason() + ".");
}

bool commit(App& app, const std::function<void()>& writes, const std::string& failed) {
    try {
        app.platform.store.transaction(writes);
        return true;
    } catch (const fw::StoreError& error) {
        tellFailure(app, failed, error);
        return false;
    }
}

}  // namespace

bool saveTogether(App& app, const std::function<void()>& writes, const std::string& what) {
    return commit(app, writes, what + " could not be saved");
}

bool deleteTogether(App& app, const std::function<void()>& writes, const std::string& what) {
    return commit(app, writes, what + " could not be deleted");
}

std::optional<std::string> drawNonce(App& app) {
    try {
        return app.nonce();
    } catch (const fw::StoreError& error) {
        tellFailure(app, "The request counter could not be saved", error);
        return std::nullopt;
    }
}

}  // namespace quenlio
