/*
 * Builds the merchant view with two tabs. On the Pay tab an invoice is looked up by an id typed in
 * or scanned, and paid after the user confirms it. On the Invoice tab a new invoice is created
 * from a description and a BTC amount. A payment runs payClick, then confirmPayment, then
 * doPayment, each started by the previous step's answer or alert choice. The Invoice tab's BTC and
 * currency fields convert into each other at the ticker's last price. invoiceX holds the merchant
 * request sent most recently, and each tab click checks the user's rights first.
 */
#include "app/screens/merchant_window.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "app/app.h"
#include "app/formatting.h"
#include "app/main_window.h"
#include "app/qr_windows.h"
#include "app/screens/zero_amount.h"
#include "app/updates.h"
#include "app/widgets.h"

namespace quenlio {
namespace {

// Stands for "not a number" in amountOf and lastPrice.
constexpr double kNoNumber = std::numeric_limits<double>::quiet_NaN();

// A field's text as a number; blank is 0. A text that is no number gives NaN, which realNumber
// then refuses, ending the conversion with the other field untouched.
double amountOf(const std::string& text) {
    return readNumber(text).value_or(kNoNumber);
}

// The last price as the ticker holds it: a number, or a text (empty after a change of currency
// until the new ticker arrives, which reads as 0).
double lastPrice(const json& last) {
    if (last.is_number()) return last.get<double>();
    if (last.is_string()) return amountOf(last.get<std::string>());
    // A null, an object or any other JSON kind also gives NaN, so every conversion made from it is
    // refused.
    return kNoNumber;
}

}  // namespace

MerchantWindow::MerchantWindow(App& app) : app_(app) {
    merchantWindow = app_.ui.view("merchantWindow");
    merchantWindow->place({.top = 122, .width = 320, .height = app_.layoutHeight(310)});
    // The tabs and both pages must exist before the constructor adds them and sets merchantView.
    buildTabs();
    buildPayPage();
    buildInvoicePage();

    merchantRefresh = refreshControl(app_.ui, "merchantRefresh", [this] { refreshClick(); });

    merchantWindow->add(payMerchantLink);
    merchantWindow->add(createMerchantLink);
    merchantWindow->add(payMerchantWindow);
    // The Pay page starts shown, which matches the selected background that buildTabs gives
    // payMerchantLink.
    merchantView = payMerchantWindow;
    merchantLinkCurrent = payMerchantLink;
}

void MerchantWindow::buildTabs() {
    fw::Ui& ui = app_.ui;
    payMerchantLink =
        tabLabel(ui, "payMerchantLink", "Pay", {.right = 160, .top = 0, .width = 75, .height = 24},
                 "img/selectedBar.png");
    payMerchantLink->on(fw::Event::Click, [this] { payTabClick(); });
    createMerchantLink =
        tabLabel(ui, "createMerchantLink", "Invoice",
                 {.left = 160, .top = 0, .width = 75, .height = 24}, "img/menuBar.png");
    createMerchantLink->on(fw::Event::Click, [this] { invoiceTabClick(); });
}

fw::ViewPtr MerchantWindow::makeButton(const std::string& name, const std::string& title,
                                       double top) {
    auto button = app_.ui.button(name);
    button->setTitle(title);
    button->place({.right = 55, .top = top, .width = 144, .height = 39});
    button->apply(
        {.color = "#333", .font = fw::Font{"Arial", 14, true}, .textAlign = fw::TextAlign::Center});
    pressableBackground(*button, "img/button.png");
    return button;
}

void MerchantWindow::buildPayPage() {
    fw::Ui& ui = app_.ui;
    payMerchantWindow = ui.view("payMerchantWindow");
    payMerchantWindow->place({.top = 22, .height = app_.layoutHeight(288)});

    payId = ui.textField("payId");
    payId->setHint("UUID or URL");
    payId->place({.left = 35, .top = 10, .width = 229, .height = 44});
    payId->apply(kFieldStyle);

    payNow = makeButton("payNow", "pay invoice", 66);
    payNow->on(fw::Event::Click, [this] { payClick(); });

    payScan = ui.imageView("payScan");
    pressableImage(*payScan, "img/scanButton.png");
    payScan->place({.right = 12, .top = 10, .width = 45, .height = 45});
    payScan->on(fw::Event::Click, [this] { scanClick(); });

    for (const auto& v : {payId, payNow, payScan}) payMerchantWindow->add(v);
}

void MerchantWindow::buildInvoicePage() {
    fw::Ui& ui = app_.ui;
    // The keyboard is chosen from the device's OS name and is shared by both amount fields.
    const fw::Keyboard keyboard = numberKeyboard(app_.platform.device().osName);
    createMerchantWindow = ui.view("createMerchantWindow");
    createMerchantWindow->place({.top = 22, .height = app_.layoutHeight(288)});

    createMId = ui.textField("createMId");
    createMId->setHint("Description");
    createMId->place({.left = 35, .top = 10, .width = 240, .height = 44});
    createMId->apply(kFieldStyle);

    createMAmount_ = ui.imageView("createMAmount_");
    createMAmount_->setImage("img/btc.png");
    createMAmount_->place({.right = 224, .top = 60, .width = 32, .height = 32});

    createMAmount = ui.textField("createMAmount");
    createMAmount->setHint("Amount");
    createMAmount->place({.left = 100, .top = 56, .width = 175, .height = 44});
    createMAmount->on(fw::Event::Change, [this] { btcAmountChange(); });

    createMDAmount_ = ui.imageView("createMDAmount_");
    createMDAmount_->place({.right = 224, .top = 106, .width = 32, .height = 32});

    createMDAmount = ui.textField("createMDAmount");
    createMDAmount->place({.left = 100, .top = 102, .width = 175, .height = 44});
    createMDAmount->on(fw::Event::Change, [this] { currencyAmountChange(); });

    for (const auto& field : {createMAmount, createMDAmount}) {
        field->apply(kFieldStyle);
        field->setKeyboard(keyboard);
    }
    // This runs after the flag image and the currency field exist, because showCurrency writes to
    // both of them.
    showCurrency(app_.ourCurrency);

    createMNow = makeButton("createMNow", "create invoice", 158);
    createMNow->on(fw::Event::Click, [this] { createClick(); });

    for (const auto& v :
         {createMId, createMAmount_, createMAmount, createMDAmount_, createMDAmount, createMNow})
        createMerchantWindow->add(v);
}

void MerchantWindow::showCurrency(const std::string& code) {
    createMDAmount_->setImage("img/Flags/" + code + ".gif");
    createMDAmount->setHint("Amount (" + code + ")");
}

void MerchantWindow::doMerchantTabChange(const fw::ViewPtr& view, const fw::ViewPtr& link) {
    // Tapping the page already shown changes nothing.
    if (view == merchantView) return;
    link->setBackgroundImage("img/selectedBar.png");
    merchantLinkCurrent->setBackgroundImage("img/menuBar.png");
    merchantWindow->remove(merchantView);
    merchantView = view;
    merchantLinkCurrent = link;
    merchantWindow->add(view);
}

void MerchantWindow::payTabClick() {
    app_.mainWindow->resetTimeout();
    // A refused tap leaves the current page in place and only shows the alert; the idle timer has
    // already been reset.
    if (!app_.rights.withdraw)
        return app_.alertDialog("Rights", "You do not have the right to withdraw.");
    doMerchantTabChange(payMerchantWindow, payMerchantLink);
}

void MerchantWindow::invoiceTabClick() {
    app_.mainWindow->resetTimeout();
    if (!app_.rights.merchant)
        return app_.alertDialog("Rights", "You do not have the right to merchant.");
    doMerchantTabChange(createMerchantWindow, createMerchantLink);
}

std::string MerchantWindow::invoiceId(std::string text) const {
    const std::string prefix = app_.sites.invoicePagePrefix();
    // Only the first occurrence of the prefix is removed: the prefix followed by "abc" gives
    // "abc", and text without the prefix comes back unchanged.
    if (const auto at = text.find(prefix); at != std::string::npos) text.erase(at, prefix.size());
    return text;
}

void MerchantWindow::scanClick() {
    app_.mainWindow->resetTimeout();
    // A successful scan only fills the id field; paying still needs the pay button.
    app_.platform.scanner.capture(
        [this](const std::string& text) { payId->setText(invoiceId(text)); },
        [this](const std::string& message) { app_.alertDialog("Error", message); });
}

// Looks the invoice up (no credentials) and asks for confirmation; the payment itself follows
// only from the confirmation.
void MerchantWindow::payClick() {
    // An empty field sends nothing; any other text is sent as an id once invoiceId has removed the
    // prefix.
    if (payId->text().empty()) return;
    const std::string uuid = invoiceId(payId->text());
    // The lookup is neither signed nor given a nonce, unlike the payment and invoice-creation
    // requests.
    invoiceX = app_.request(Request{
        .busy = "Retrieving Invoice",
        .url = app_.sites.merchantInvoice,
        .fields = {{"uuid", uuid}},
        .onAnswer =
            [this, uuid](const json& invoice) {
                app_.actInd.hide();
                confirmPayment(uuid, invoice);
            },
    });
}

void MerchantWindow::confirmPayment(const std::string& uuid, const json& invoice) {
    const json& amount = member(invoice, "amount");
    // The value stays as the invoice's text, and doPayment later sends that same text as the
    // amount.
    const std::string value = textOf(member(amount, "value"));
    const std::string total = value + " " + textOf(member(amount, "currency"));
    // Built here rather than through alertDialog: the merchant's texts show as received.
    app_.ui.showAlert(fw::Alert{
        "Invoice from " + textOf(member(invoice, "merchant")),
        "For " + textOf(member(invoice, "description")) + "\n\nTotal - " + total,
        {"Pay " + total, "Cancel"},
        1,
        [this, uuid, value](int index) {
            // Only the first button, "Pay ...", goes on to the payment.
            if (index == 0) doPayment(uuid, value);
        },
    });
}

void MerchantWindow::doPayment(const std::string& uuid, const std::string& amount) {
    // This signed request replaces the lookup's handle in invoiceX.
    invoiceX = app_.request(Request{
        .busy = "Paying Invoice",
        .url = app_.sites.merchantInvoicePay,
        .fields = {{"nonce", ""}, {"amount", amount}, {"uuid", uuid}},
        .sign = true,
        .onAnswer =
            [this](const json& answer) {
                app_.actInd.hide();
                app_.alertDialog("Invoice Paid", textOf(member(answer, "status")) +
                                                     "\n\nTransaction ID\n" +
                                                     textOf(member(answer, "transaction_id")));
                // Balances and lists reload after the alert is shown; the alert does not wait for
                // them.
                app_.updates->reloadAll(3);
                app_.actInd.hide();  // the completion ends hidden, "Reloading" included
            },
    });
}

void MerchantWindow::createClick() {
    doInvoice(createMAmount->text(), createMId->text());
}

void MerchantWindow::doInvoice(const std::string& amount, const std::string& description) {
    // An amount that countsAsZero accepts, or an empty description, sends nothing and shows no
    // message.
    if (countsAsZero(amount) || description.empty()) return;
    invoiceX = app_.request(Request{
        .busy = "Creating Invoice",
        .url = app_.sites.makeInvoice,
        .fields = {{"nonce", ""}, {"amount", amount}, {"description", description}},
        .sign = true,
        .onAnswer =
            [this](const json& answer) {
                app_.actInd.hide();
                // The address is kept exactly as received so the QR code encodes what the server
                // sent.
                const std::string url = textOf(member(answer, "url"));
                // Texts as received; "View QR" draws the address exactly as it came.
                app_.ui.showAlert(fw::Alert{
                    "Invoice",
                    textOf(member(answer, "status")) + "\n\n" + url,
                    {"View QR", "Ok"},
                    1,
                    [this, url](int index) {
                        if (index == 0) app_.qrWindows->showQRL(url);
                    },
                });
            },
    });
}

void MerchantWindow::refreshClick() {
    app_.mainWindow->resetTimeout();
    // This is the same reload that follows a payment.
    app_.updates->reloadAll(3);
}

// Each edit converts into the other field at the last price. Writing the other field raises no
// change, so nothing converts back; a result realNumber refuses ends the handler there.
void MerchantWindow::btcAmountChange() {
    app_.mainWindow->resetTimeout();
    const double last = lastPrice(member(app_.ticker, "last"));
    // Example: with a last price of 40000, "0.5" in the BTC field writes realNumber(20000) into
    // the currency field.
    createMDAmount->setText(realNumber(last * amountOf(createMAmount->text())));
}

void MerchantWindow::currencyAmountChange() {
    app_.mainWindow->resetTimeout();
    const double last = lastPrice(member(app_.ticker, "last"));
    // Example: "100" at a last price of 40000 gives 0.0025 BTC. While the last price reads as 0,
    // any nonzero entry divides to infinity.
    createMAmount->setText(realNumber(amountOf(createMDAmount->text()) / last));
}

}  // namespace quenlio
