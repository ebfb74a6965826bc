#include "app/saving.h"

#include "app/app.h"
#include "framework/store/property_store.h"

namespace quenlio {

namespace {

void notSaved(App& app, const std::string& what, const fw::StoreError& error) {
    app.actInd.hide();
    app.alertDialog("Error", what + " could not be saved: " + error.reason() + ".");
}

}  // namespace

bool saveTogether(App& app, const std::function<void()>& writes, const std::string& what) {
    try {
        app.platform.store.transaction(writes);
        return true;
    } catch (const fw::StoreError& error) {
        notSaved(app, what, error);
        return false;
    }
}

std::optional<std::string> drawNonce(App& app) {
    try {
        return app.nonce();
    } catch (const fw::StoreError& error) {
        notSaved(app, "The data", error);
        return std::nullopt;
    }
}

}  // namespace quenlio
