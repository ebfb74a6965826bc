// The Send tab of the Transfer view.
#include <utility>

#include "app/app.h"
#include "app/main_window.h"
#include "app/percent.h"
#include "app/screens/withdraw_text.h"
#include "app/screens/withdraw_window.h"
#include "app/updates.h"
#include "app/widgets.h"

namespace quenlio {
namespace {

// Texts longer than this are addresses; shorter ones are short names to look up.
constexpr std::size_t kShortNameMax = 10;

}  // namespace

// Builds the Send sub-view, which the constructor adds as the tab shown first. The amount field
// gets a numeric keyboard chosen from the device's OS name.
void WithdrawWindow::buildSendTab() {
    fw::Ui& ui = app_.ui;
    const fw::Font arial{"Arial", 0, false};
    withdrawWindowSend = ui.view("withdrawWindowSend");
    withdrawWindowSend->place({.top = 24, .width = 320, .height = 190});

    withdrawAmount = ui.textField("withdrawAmount");
    withdrawAmount->setHint("amount to send");
    withdrawAmount->setKeyboard(numberKeyboard(app_.platform.device().osName));
    withdrawAmount->place({.left = 90, .top = 10, .width = 175, .height = 40});
    withdrawAddress = ui.textField("withdrawAddress");
    withdrawAddress->place({.left = 90, .top = 52, .width = 175, .height = 40});
    for (const auto& field : {withdrawAmount, withdrawAddress}) {
        field->apply(kFieldStyle);
        field->apply({.color = "#336699", .font = arial});
    }

    withdrawAmount_ = ui.imageView("withdrawAmount_");
    withdrawAmount_->setImage("img/btc.png");
    withdrawAmount_->place({.right = 234, .top = 14, .width = 32, .height = 32});

    withdrawAddress_ = ui.label("withdrawAddress_");
    // This label shows the short-address host plus "/" left of the address field, so a typed short
    // name reads as a path on that host.
    withdrawAddress_->setText(shortAddressPrefix());
    withdrawAddress_->place({.right = 234, .top = 61});
    withdrawAddress_->apply({.color = "#555555", .font = fw::Font{"Arial", 18, true}});

    withdrawNow = ui.button("withdrawNow");
    withdrawNow->setTitle("send bitcoins");
    withdrawNow->place({.right = 54, .top = 104, .width = 144, .height = 39});
    withdrawNow->apply(
        {.color = "#333", .font = fw::Font{"Arial", 14, true}, .textAlign = fw::TextAlign::Center});
    pressableBackground(*withdrawNow, "img/button.png");
    withdrawNow->on(fw::Event::Click, [this] { withdrawNowClick(); });

    withdrawRScan = ui.imageView("withdrawRScan");
    pressableImage(*withdrawRScan, "img/scanButton.png");
    withdrawRScan->place({.right = 15, .top = 52, .width = 41, .height = 41});
    withdrawRScan->on(fw::Event::Click, [this] { withdrawScanClick(); });

    for (const auto& v : {withdrawAmount, withdrawAddress, withdrawAmount_, withdrawAddress_,
                          withdrawNow, withdrawRScan})
        withdrawWindowSend->add(v);
}

void WithdrawWindow::withdrawNowClick() {
    app_.mainWindow->resetTimeout();
    // Only an empty address stops a send here; the amount is not checked in this file.
    if (withdrawAddress->text().empty()) return;
    doWithdrawal();
}

void WithdrawWindow::doWithdrawal() {
    // A leading point gets a zero: ".5" becomes "0.5". It is written back to the field, so the
    // confirmation and the request both use it.
    if (withdrawAmount->text().starts_with('.'))
        withdrawAmount->setText("0" + withdrawAmount->text());
    const std::string typed = withdrawAddress->text();
    // Over 10 UTF-16 units is taken as an address: a 34-character address goes straight to
    // confirmation, while "alice" (5) or a 10-unit name is looked up.
    if (typedLength(typed) > kShortNameMax) return doWithdrawalNormal();
    lookUpShortName(typed);
}

void WithdrawWindow::doWithdrawalNormal() {
    confirmSend(withdrawAddress->text());
}

// No busy indicator and no nonce: the service is not the exchange. Only a good answer acts.
void WithdrawWindow::lookUpShortName(const std::string& name) {
    withdrawX = app_.request(Request{
        .method = "GET",
        .url = shortAddressBase() + percentEncodePathSegment(name),
        .body = false,
        .headers = {{"Content-Type", "text/html"}},
        .reply = Request::Reply::Text,
        .onText =
            [this](const std::string& answer, const fw::HttpClient&) {
                // An empty answer gives "Invalid Address". An answer over 10 units is trimmed and
                // used as the destination. The else branch re-reads the address field when the
                // answer arrives, not the name that was sent.
                if (answer.empty()) return app_.alertDialog("Error", "Invalid Address");
                // A short answer is no address: the typed name goes to the exchange, which decides.
                if (typedLength(answer) > kShortNameMax)
                    confirmSend(trimmed(answer));
                else
                    confirmSend(withdrawAddress->text());
            },
        .onFailure = [](const std::string&) {},
        .onOther = [] {},
    });
}

// Each confirmation keeps the destination and amount it names for its own "Yes".
void WithdrawWindow::confirmSend(const std::string& destination) {
    // The amount is read now and captured with the destination, so edits made before "Yes" do not
    // change what is sent. Only index 0, the "Yes" button, sends.
    btcaddress = destination;
    const std::string amount = withdrawAmount->text();
    app_.ui.showAlert(fw::Alert{
        "Send",
        "Send " + amount + "\u0E3F to " + destination + "?",
        {"Yes", "No"},
        1,
        [this, destination, amount](int index) {
            if (index == 0) send(destination, amount);
        },
    });
}

void WithdrawWindow::send(const std::string& destination, const std::string& amount) {
    // A signed request with group1 "BTC", the trimmed destination and the amount text as
    // confirmed. withdraw2X keeps only the latest one.
    withdraw2X = app_.request(Request{
        .busy = "Withdrawing Bitcoins",
        .url = app_.sites.withdraw,
        .fields =
            {{"group1", "BTC"}, {"nonce", ""}, {"btca", trimmed(destination)}, {"amount", amount}},
        .sign = true,
        .onAnswer =
            [this](const json& answer) {
                // On a good answer the balance comes from the answer, both fields are cleared, the
                // status is shown and all data reload. The indicator is hidden last.
                app_.setBalance(answer);
                withdrawAmount->setText("");
                withdrawAddress->setText("");
                app_.alertDialog("Send Bitcoins", member(answer, "status"));
                app_.updates->reloadAll(3);
                app_.actInd.hide();  // also the "Reloading" that the refresh just showed
            },
    });
}

void WithdrawWindow::withdrawScanClick() {
    app_.mainWindow->resetTimeout();
    app_.platform.scanner.capture(
        [this](const std::string& text) {
            const ScannedPayment payment = splitScannedPayment(percentDecodeScan(text));
            withdrawAddress->setText(payment.address);
            // The amount field changes only when the scan carries "?amount=", so a bare address
            // keeps the typed amount.
            if (payment.amount) withdrawAmount->setText(*payment.amount);
        },
        [this](const std::string& message) { app_.alertDialog("Error", message); });
}

}  // namespace quenlio
