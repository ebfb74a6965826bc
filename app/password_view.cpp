#include "app/password_view.h"

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/app.h"
#include "app/saving.h"
#include "app/stored_secret.h"
#include "app/top_window.h"
#include "app/widgets.h"
#include "include/wipe.h"

namespace quenlio {

namespace {

// What a change in flight needs once the exchange has accepted the old PIN: the secret that
// the old PIN opened and the new PIN, both as they were when the checks passed.
struct PendingChange {
    std::string secret, newPin;
    PendingChange(std::string s, std::string p) : secret(std::move(s)), newPin(std::move(p)) {}
    ~PendingChange() {
        wipe(secret);
        wipe(newPin);
    }
    PendingChange(const PendingChange&) = delete;
    PendingChange& operator=(const PendingChange&) = delete;
};

}  // namespace

PasswordView::PasswordView(App& app) : app_(app) {
    fw::Ui& ui = app_.ui;
    passwordWindow = ui.view("passwordWindow");
    passwordWindow->place({.top = 128, .width = 320, .height = app_.layoutHeight(320)});

    auto pinField = [&](const char* name, const char* hint, double top) {
        return quenlio::pinField(ui, app_.platform.device().osName, name, hint, top);
    };
    editPasswordPass = pinField("editPasswordPass", "Enter old PIN", 0);
    editPasswordPass_ = pinField("editPasswordPass_", "Enter new PIN", 55);
    editPasswordPass__ = pinField("editPasswordPass__", "Confirm new PIN", 110);

    editPasswordNow = ui.button("editPasswordNow");
    pressableImage(*editPasswordNow, "img/saveButton.png");
    editPasswordNow->place({.right = 12, .top = 175, .width = 140, .height = 51});
    editPasswordNow->on(fw::Event::Click, [this] { changePin(); });
    for (const auto& field : {editPasswordPass, editPasswordPass_, editPasswordPass__})
        field->setKeyButton(fw::Key::Return, editPasswordNow);

    for (const auto& v : {editPasswordPass, editPasswordPass_, editPasswordPass__, editPasswordNow})
        passwordWindow->add(v);
}

void PasswordView::clearFields() {
    for (const auto& field : {editPasswordPass, editPasswordPass_, editPasswordPass__})
        field->setText("");
}

void PasswordView::changePin() {
    std::string oldPin = editPasswordPass->text();
    std::string newPin = editPasswordPass_->text();
    std::string confirmation = editPasswordPass__->text();
    WipeOnExit wipeOld(oldPin), wipeNew(newPin), wipeConfirmation(confirmation);

    const std::size_t length = pinLength(newPin);
    if (length < 4 || length > 8) {
        app_.alertDialog("PIN Length", "PIN should be between 4-8 chars in length.");
        return;
    }
    if (oldPin.empty() || newPin.empty() || confirmation.empty()) {
        app_.alertDialog("Error", "Incomplete fields.");
        return;
    }
    if (newPin != confirmation) {
        app_.alertDialog("PIN Mismatch", "Your PIN numbers did not match.");
        return;
    }

    app_.actInd.setMessage("Changing PIN");
    app_.actInd.show();
    fw::PropertyStore& store = app_.platform.store;
    app_.api = store.get("api").value_or("");
    wipe(app_.secret);
    app_.secret = openSecret(store.get("secret").value_or(""), oldPin);
    app_.makeSigningKey();

    // Each attempt keeps its own secret and new PIN, so a later attempt in flight cannot
    // change what an accepted one stores.
    auto pending = std::make_shared<PendingChange>(app_.secret, newPin);
    app_.ost = app_.request(Request{
        .url = app_.sites.info,
        .fields = {{"nonce", ""}},
        .sign = true,
        .onAnswer =
            [this, pending](const json&) {
                app_.actInd.hide();
                fw::PropertyStore& store = app_.platform.store;
                const std::string container = sealSecret(pending->secret, pending->newPin);
                // The app's own choice: the saved profile that holds the active key gets the
                // new container too, in the same transaction, so choosing it from the list
                // later needs the new PIN. When it cannot be saved the old PIN stays in force.
                const std::string name = app_.topWindow->getCurrentProfileName();
                if (!saveReplacingSecret(
                        app_,
                        [&] {
                            store.set("secret", container);
                            if (!name.empty()) store.set(name + ".secret", container);
                        },
                        "The PIN"))
                    return;
                clearFields();
                TopWindow& start = *app_.topWindow;
                start.topWindow->remove(passwordWindow);
                start.topWindow->add(start.loginView);
                app_.alertDialog("Success", "PIN changed successfully.");
            },
        .onError =
            [this](const json&) {
                app_.actInd.hide();
                app_.alertDialog("Error", "Entered PIN was invalid");
                clearFields();
            },
    });
}

}  // namespace quenlio
