// The Receive tab of the Transfer view: the deposit address as text, QR code and short name.
#include <memory>

#include "app/app.h"
#include "app/percent.h"
#include "app/qr_windows.h"
#include "app/screens/withdraw_window.h"

namespace quenlio {
namespace {

constexpr const char* kBitcoinScheme = "bitcoin:";
constexpr int kBoxScale = 5;

}  // namespace

void WithdrawWindow::buildReceiveTab() {
    fw::Ui& ui = app_.ui;
    withdrawMyAddress = ui.view("withdrawMyAddress");
    withdrawMyAddress->place({.left = 0, .top = 24, .width = 320, .height = 260});

    withdrawMyAddressTitle = ui.label("withdrawMyAddressTitle");
    withdrawMyAddressTitle->setText("Your Wallet Address");
    withdrawMyAddressTitle->place({.left = 0, .top = 2, .width = 320});
    withdrawMyAddressTitle->apply({.color = "#000000",
                                   .font = fw::Font{"Arial", 16, true},
                                   .textAlign = fw::TextAlign::Center});

    withdrawMyAddressBTC = ui.label("withdrawMyAddressBTC");
    withdrawMyAddressBTC->place({.left = 0, .top = 26, .width = 322});
    withdrawMyAddressBTC->apply({.color = "#000000",
                                 .font = fw::Font{"Arial", 14, true},
                                 .textAlign = fw::TextAlign::Center});

    withdrawMyAddressShortName = ui.label("withdrawMyAddressShortName");
    withdrawMyAddressShortName->place({.right = 40, .top = 41, .width = 322});
    withdrawMyAddressShortName->apply({.color = "#000000",
                                       .font = fw::Font{"Arial", 14, true},
                                       .textAlign = fw::TextAlign::Right});

    for (const auto& v : {withdrawMyAddressTitle, withdrawMyAddressBTC, withdrawMyAddressShortName})
        withdrawMyAddress->add(v);

    // Built now, placed once the first address has arrived.
    withdrawMyAddressBox = ui.webView("withdrawMyAddressBox");
    withdrawMyAddressBox->place({.left = 0, .top = 56, .width = 200, .height = 200});
    withdrawMyAddressBox->setBackgroundColor("transparent");
    withdrawMyAddressBox->setScalesPageToFit(true);
    // Every load of the page draws the address that the label shows at that moment.
    withdrawMyAddressBox->on(fw::Event::Load, [this] {
        withdrawMyAddressBox->runScript(qrDrawScript(
            "draw_qrcodenow", kBitcoinScheme + withdrawMyAddressBTC->text(), kBoxScale));
    });
    withdrawMyAddressBox->on(fw::Event::Click, [this] { addressBoxClick(); });
}

void WithdrawWindow::loadMyAddress() {
    loadX = app_.request(Request{
        .busy = "Loading Address",
        .url = app_.sites.btcAddress,
        .fields = {{"nonce", ""}},
        .sign = true,
        .onAnswer =
            [this](const json& answer) {
                const std::string address = textOf(member(answer, "addr"));
                withdrawMyAddressBTC->setText(address);
                withdrawMyAddressBox->setUrl("qr.html");
                withdrawMyAddress->add(withdrawMyAddressBox);  // over the labels
                lookUpMyShortName(address);
                // The short name follows whenever it comes; the indicator does not wait for it.
                app_.actInd.hide();
            },
    });
}

// No nonce and no busy indicator. Only a good answer counts, an empty one included; anything
// else leaves the line and lets the next choice of the tab load again.
void WithdrawWindow::lookUpMyShortName(const std::string& address) {
    shortNameX = app_.request(Request{
        .method = "GET",
        .url = shortAddressBase() + percentEncodePathSegment(address),
        .body = false,
        .headers = {{"Content-Type", "text/html"}},
        .reply = Request::Reply::Text,
        .onText =
            [this](const std::string& answer, const fw::HttpClient&) {
                withdrawMyAddressShortName->setText("or\n" + shortAddressPrefix() + answer);
                app_.gotAddressBTC = 1;
            },
        .onFailure = [](const std::string&) {},
        .onOther = [] {},
    });
}

// Does not restart the idle timer.
void WithdrawWindow::addressBoxClick() {
    app_.qrWindows->showQRL(kBitcoinScheme + withdrawMyAddressBTC->text());
}

}  // namespace quenlio
