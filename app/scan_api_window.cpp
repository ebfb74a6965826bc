/*
 * Runs activation and the first PIN. scan or typing fills the key field; doPairing sends the key,
 * and paired stores the answer's API key, secret and rights in the app, then swaps in the PIN
 * setup view. save checks the PIN, writes the key and the secret sealed under that PIN in one
 * transaction, then logs in with the same PIN. save reads app_.api and app_.secret as paired left
 * them, so it relies on a successful pairing having run first.
 */
#include "app/scan_api_window.h"

#include <nlohmann/json.hpp>

#include "app/app.h"
#include "app/percent.h"
#include "app/saving.h"
#include "app/stored_secret.h"
#include "app/top_window.h"
#include "app/widgets.h"
#include "include/wipe.h"

namespace quenlio {

namespace {

constexpr const char* kActivatePrefix = "zolvex.activate://";

// A right of the activation answer: only a true value grants it; a missing one does not.
bool granted(const json& rights, const char* name) {
    // Only a JSON true grants a right: a missing member, or a string such as "true", does not.
    return member(rights, name) == true;
}

}  // namespace

ScanAPIWindow::ScanAPIWindow(App& app) : app_(app) {
    buildActivationView();
    buildPinSetupView();
}

std::string ScanAPIWindow::setupText(const std::string& infoPage) {
    // The adjacent literals join into one text, and the info page address is appended at the end.
    return "Initial Setup\n"
           "\n"
           "To use Quenlio, you will need to pair the application with your account.  Login to "
           "Zolvex and visit your settings page in your browser.  Then, grant access to a new "
           "application and scan the QR Code or copy and paste the Activation Key.\n"
           "\n"
           "For more information, please visit us at " +
           infoPage;
}

void ScanAPIWindow::buildActivationView() {
    fw::Ui& ui = app_.ui;
    scanAPIView = ui.view("scanAPIView");
    scanAPIView->place({.top = 68, .width = 320, .height = app_.layoutHeight(380)});

    scanAPIText = ui.textField("scanAPIText");
    scanAPIText->setHint("Activation Key");
    scanAPIText->place({.left = 12, .top = 60, .width = 245, .height = 50});
    scanAPIText->apply(kFieldStyle);

    scanAPINow = ui.button("scanAPINow");
    pressableImage(*scanAPINow, "img/scanButton.png");
    scanAPINow->place({.right = 12, .top = 60, .width = 51, .height = 51});
    scanAPINow->on(fw::Event::Click, [this] { scan(); });

    scanAPIPair = ui.button("scanAPIPair");
    pressableImage(*scanAPIPair, "img/pairButton.png");
    scanAPIPair->place({.right = 12, .top = 115, .width = 140, .height = 51});
    scanAPIPair->on(fw::Event::Click, [this] { doPairing(); });

    scanAPIInstructions = ui.label("scanAPIInstructions");
    scanAPIInstructions->setText(setupText(app_.sites.infoPage()));
    scanAPIInstructions->place({.left = 16, .top = 180, .width = 289, .height = 168});
    scanAPIInstructions->apply({.color = "#555", .font = fw::Font{"Arial", 12, false}});

    // Return in the key field pairs, as the pair button does.
    scanAPIText->setKeyButton(fw::Key::Return, scanAPIPair);

    for (const auto& v : {scanAPIText, scanAPINow, scanAPIPair, scanAPIInstructions})
        scanAPIView->add(v);
}

void ScanAPIWindow::buildPinSetupView() {
    fw::Ui& ui = app_.ui;
    savePasswordView = ui.view("savePasswordView");
    savePasswordView->place({.top = 68, .width = 320, .height = app_.layoutHeight(380)});

    auto pinField = [&](const char* name, const char* hint, double top) {
        // The qualification reaches the namespace function, because the local lambda's own name
        // hides it inside its body.
        return quenlio::pinField(ui, app_.platform.device().osName, name, hint, top);
    };
    savePasswordPass = pinField("savePasswordPass", "Enter a new PIN", 60);
    savePasswordPass_ = pinField("savePasswordPass_", "Confirm your PIN", 115);

    savePasswordNow = ui.button("savePasswordNow");
    pressableImage(*savePasswordNow, "img/saveButton.png");
    savePasswordNow->place({.right = 12, .top = 170, .width = 140, .height = 51});
    savePasswordNow->on(fw::Event::Click, [this] { save(); });

    // Return in either PIN field triggers the save button.
    for (const auto& field : {savePasswordPass, savePasswordPass_})
        field->setKeyButton(fw::Key::Return, savePasswordNow);

    for (const auto& v : {savePasswordPass, savePasswordPass_, savePasswordNow})
        savePasswordView->add(v);
}

void ScanAPIWindow::scan() {
    app_.platform.scanner.capture(
        [this](const std::string& text) {
            std::string key = text;
            if (const auto at = key.find(kActivatePrefix); at != std::string::npos)
                key.erase(at, std::char_traits<char>::length(kActivatePrefix));
            scanAPIText->setText(percentDecodeScan(key));
        },
        [this](const std::string& message) { app_.alertDialog("Error", message); });
}

void ScanAPIWindow::doPairing() {
    const std::string key = scanAPIText->text();
    // An empty key sends nothing and shows no alert.
    if (key.empty()) return;
    // The client is kept in activateX; the answer goes to paired.
    activateX = app_.request(Request{
        .busy = "Activating Device",
        .url = app_.sites.activate,
        .fields = {{"name", app_.deviceName}, {"app", app_.appId}, {"key", key}},
        .atMostOnce = true,
        .onAnswer = [this](const json& answer) { paired(answer); },
    });
}

void ScanAPIWindow::paired(const json& answer) {
    app_.api = textOf(member(answer, "Rest-Key"));
    // The previous secret is wiped before the assignment, so its bytes are cleared rather than
    // only overwritten.
    wipe(app_.secret);
    app_.secret = textOf(member(answer, "Secret"));
    // The activation grants four rights; merchant comes only with a login's list of rights.
    const json& rights = member(answer, "Rights");
    app_.rights.withdraw = granted(rights, "withdraw");
    app_.rights.trade = granted(rights, "trade");
    app_.rights.get_info = granted(rights, "get_info");
    app_.rights.deposit = granted(rights, "deposit");

    const fw::ViewPtr& top = app_.topWindow->topWindow;
    top->remove(scanAPIView);
    // Both PIN fields are emptied so that no earlier entry shows in the setup view.
    savePasswordPass->setText("");
    savePasswordPass_->setText("");
    top->add(savePasswordView);
    // This ends the busy indicator that the activation request showed.
    app_.actInd.hide();
}

void ScanAPIWindow::save() {
    std::string pin = savePasswordPass->text();
    // The local copy of the PIN is wiped on every return path below, including the early ones.
    WipeOnExit wipePin(pin);
    const std::size_t length = pinLength(pin);
    // A PIN of 3 or 9 as counted by pinLength is refused here, before the confirmation is
    // compared.
    if (length < 4 || length > 8) {
        app_.alertDialog("PIN Length", "PIN should be between 4-8 chars in length.");
        return;
    }
    if (pin != savePasswordPass_->text()) {
        app_.alertDialog("PIN Mismatch", "Your PIN numbers did not match.");
        return;
    }
    app_.actInd.setMessage("Encrypting keys");
    app_.actInd.show();
    // The key and its secret land together: a crash between two writes would pair one
    // account's key with another's secret.
    fw::PropertyStore& store = app_.platform.store;
    // When the save fails, saveTogether has already hidden the indicator and shown the alert, so
    // the setup view stays in place for another try.
    if (!saveTogether(
            app_,
            [&] {
                store.set("api", app_.api);
                // Only the sealed form of the secret is stored; the PIN itself is never written.
                store.set("secret", sealSecret(app_.secret, pin));
            },
            "The PIN"))
        return;

    TopWindow& start = *app_.topWindow;
    start.topWindow->remove(savePasswordView);
    start.loginProfile->setText("");
    start.topWindow->add(start.loginView);
    // The login runs while pin still holds the PIN; it is wiped only when save returns.
    start.doLogin(pin);
}

}  // namespace quenlio
