// The Redeem tab of the Transfer view: sweeps the coins of a bitcoin private key into the account.
#include "app/app.h"
#include "app/main_window.h"
#include "app/percent.h"
#include "app/screens/withdraw_text.h"
#include "app/screens/withdraw_window.h"
#include "app/widgets.h"

namespace quenlio {
namespace {

// Shorter keys are taken for slips of the finger and ignored without a word.
constexpr std::size_t kKeyMin = 5;

}  // namespace

// Builds the Redeem sub-view without adding it to withdrawWindow; doWithdrawTabChange adds it when
// the tab is chosen. Its top of 24 puts it just below the 24-high tab bar.
void WithdrawWindow::buildRedeemTab() {
    fw::Ui& ui = app_.ui;
    withdrawRedeem = ui.view("withdrawRedeem");
    withdrawRedeem->place({.left = 0, .top = 24, .width = 320, .height = 160});

    withdrawRedeemScan = ui.imageView("withdrawRedeemScan");
    pressableImage(*withdrawRedeemScan, "img/scanButton.png");
    withdrawRedeemScan->place({.right = 12, .top = 10, .width = 45, .height = 45});
    withdrawRedeemScan->on(fw::Event::Click, [this] { redeemScanClick(); });

    withdrawRedeemCode = ui.textField("withdrawRedeemCode");
    withdrawRedeemCode->setHint("Key");
    withdrawRedeemCode->place({.left = 35, .top = 10, .width = 229, .height = 44});
    withdrawRedeemDesc = ui.textField("withdrawRedeemDesc");
    withdrawRedeemDesc->setHint("Description (opt)");
    withdrawRedeemDesc->place({.left = 91, .top = 56, .width = 173, .height = 44});
    for (const auto& field : {withdrawRedeemCode, withdrawRedeemDesc}) {
        field->apply(kFieldStyle);
        field->setFont(fw::Font{"Arial", 0, false});
    }

    withdrawRedeemNow = ui.button("withdrawRedeemNow");
    withdrawRedeemNow->setTitle("redeem coins");
    withdrawRedeemNow->place({.right = 55, .top = 112, .width = 144, .height = 39});
    withdrawRedeemNow->apply(
        {.color = "#333", .font = fw::Font{"Arial", 14, true}, .textAlign = fw::TextAlign::Center});
    pressableBackground(*withdrawRedeemNow, "img/button.png");
    withdrawRedeemNow->on(fw::Event::Click, [this] { redeemNowClick(); });

    for (const auto& v :
         {withdrawRedeemScan, withdrawRedeemCode, withdrawRedeemDesc, withdrawRedeemNow})
        withdrawRedeem->add(v);
}

void WithdrawWindow::redeemNowClick() {
    app_.mainWindow->resetTimeout();
    // The idle timer is reset first, so even a rejected tap counts as activity. A key under 5
    // UTF-16 units, such as "abcd", is dropped with no alert. White space counts, so "   ab"
    // passes and is sent untrimmed.
    if (typedLength(withdrawRedeemCode->text()) < kKeyMin) return;
    // privateX keeps only the latest redeem request. The key and description go as typed, with
    // keytype "auto".
    privateX = app_.request(Request{
        .busy = "Redeeming Private Key",
        .url = app_.sites.redeemPrivateKey,
        .fields = {{"nonce", ""},
                   {"key", withdrawRedeemCode->text()},
                   {"description", withdrawRedeemDesc->text()},
                   {"keytype", "auto"}},
        .sign = true,
        .onAnswer =
            [this](const json& answer) {
                // The alert joins status, total.display and address. The activity indicator is
                // then hidden and both fields are cleared, so the key no longer sits in the field
                // after a good answer.
                app_.alertDialog("Redeem Success",
                                 textOf(member(answer, "status")) + "\n\nAmount: " +
                                     textOf(member(member(answer, "total"), "display")) +
                                     "\nAddress: " + textOf(member(answer, "address")));
                app_.actInd.hide();
                withdrawRedeemCode->setText("");
                withdrawRedeemDesc->setText("");
            },
    });
}

// The key is taken whole, only percent-decoded: no scheme is removed, nothing split off.
void WithdrawWindow::redeemScanClick() {
    // On a capture the decoded text replaces the key field; on a scan error only an alert shows.
    app_.mainWindow->resetTimeout();
    app_.platform.scanner.capture(
        [this](const std::string& text) { withdrawRedeemCode->setText(percentDecodeScan(text)); },
        [this](const std::string& message) { app_.alertDialog("Error", message); });
}

}  // namespace quenlio
