/*
 * Builds the three-tab voucher view and sends its create and redeem requests. The constructor
 * builds the tab labels, then both create pages, then the redeem page; the labels' tap handlers
 * read the page members only when tapped, so they work although the pages come later. The BTC page
 * starts shown and is recorded in app_.voucherCurrent and app_.voucherLinkCurrent, which
 * doVoucherTabChange reads and replaces on every switch. Creation turns the field text and wallet
 * into a signed withdraw request, and redemption sends the typed or scanned code; both keep their
 * client in the shared voucherX.
 */
#include "app/screens/voucher_window.h"

#include "app/app.h"
#include "app/main_window.h"
#include "app/qr_windows.h"
#include "app/screens/zero_amount.h"
#include "app/updates.h"
#include "app/widgets.h"

namespace quenlio {
namespace {

// What the voucher QR code puts in front of the code; a scan takes it off again.
constexpr std::string_view kCodeScheme = "zolvex.code://";

constexpr double kPageHeight = 288;  // the tab pages keep it on every display

}  // namespace

VoucherWindow::VoucherWindow(App& app) : app_(app) {
    voucherWindow = app_.ui.view("voucherWindow");
    voucherWindow->place({.top = 122, .width = 320, .height = app_.layoutHeight(310)});
    buildTabs();
    buildCreatePages();
    buildRedeemPage();

    voucherRefresh = refreshControl(app_.ui, "voucherRefresh", [this] { refreshClick(); });

    // The labels go in first and the BTC page last, so the page lies over them; doVoucherTabChange
    // keeps that order by adding each new page at the end.
    voucherWindow->add(createOtherVoucherLink);
    voucherWindow->add(createBTCVoucherLink);
    voucherWindow->add(redeemVoucherLink);
    voucherWindow->add(voucherCreateBTC);
    // These must name the page and label just shown: doVoucherTabChange removes
    // app_.voucherCurrent from the window and resets app_.voucherLinkCurrent's background, and the
    // BTC label is the only one built with the selected background.
    app_.voucherCurrent = voucherCreateBTC;
    app_.voucherLinkCurrent = createBTCVoucherLink;
}

void VoucherWindow::buildTabs() {
    fw::Ui& ui = app_.ui;
    // Each entry holds a reference to a member, so the loop below assigns straight into the three
    // label members.
    struct Tab {
        fw::ViewPtr& label;
        const char* name;
        std::string caption;
        const char* background;
        double left;
    };
    // The currency tab's caption is the currency at build time; by their left edges, 40, 120 and
    // 200, the tabs read BTC, currency, Redeem.
    const Tab tabs[] = {
        {createOtherVoucherLink, "createOtherVoucherLink", app_.ourCurrency, "img/menuBar.png",
         120},
        {createBTCVoucherLink, "createBTCVoucherLink", "BTC", "img/selectedBar.png", 40},
        {redeemVoucherLink, "redeemVoucherLink", "Redeem", "img/menuBar.png", 200},
    };
    for (const auto& t : tabs) {
        t.label = tabLabel(ui, t.name, t.caption,
                           {.left = t.left, .top = 0, .width = 80, .height = 24}, t.background);
    }
    // The pages exist only after buildCreatePages and buildRedeemPage, so the taps name them late.
    createBTCVoucherLink->on(fw::Event::Click,
                             [this] { tabClick(voucherCreateBTC, createBTCVoucherLink); });
    createOtherVoucherLink->on(fw::Event::Click,
                               [this] { tabClick(voucherCreateOther, createOtherVoucherLink); });
    redeemVoucherLink->on(fw::Event::Click, [this] { tabClick(voucherRedeem, redeemVoucherLink); });
}

fw::ViewPtr VoucherWindow::makePage(const std::string& name) {
    auto page = app_.ui.view(name);
    // Every page sits just below the tab row with the fixed kPageHeight, whatever height the
    // window itself takes.
    page->place({.top = 22, .width = 320, .height = kPageHeight});
    return page;
}

fw::ViewPtr VoucherWindow::makeButton(const std::string& name, const std::string& title,
                                      const fw::Placement& at) {
    auto button = app_.ui.button(name);
    button->setTitle(title);
    button->place(at);
    button->apply(
        {.color = "#333", .font = fw::Font{"Arial", 14, true}, .textAlign = fw::TextAlign::Center});
    pressableBackground(*button, "img/button.png");
    return button;
}

void VoucherWindow::buildCreatePages() {
    fw::Ui& ui = app_.ui;
    // The keyboard is worked out once and shared by both amount fields.
    const fw::Keyboard keyboard = numberKeyboard(app_.platform.device().osName);
    // Captures ui and keyboard by reference; it is only called inside this function.
    auto amountField = [&](const char* name) {
        auto field = ui.textField(name);
        field->setHint("voucher value");
        field->place({.left = 100, .top = 10, .width = 175, .height = 44});
        field->apply(kFieldStyle);
        field->setColor("#336699");
        field->setKeyboard(keyboard);
        return field;
    };
    // Both create buttons share one placement; they stand on different pages, which are never
    // shown together.
    const fw::Placement buttonAt{.right = 45, .top = 66, .width = 144, .height = 39};

    voucherCreateBTC = makePage("voucherCreateBTC");
    voucherAmountBTC = amountField("voucherAmountBTC");
    voucherAmountBTC_ = ui.imageView("voucherAmountBTC_");
    voucherAmountBTC_->setImage("img/btc.png");
    voucherAmountBTC_->place({.right = 224, .top = 14, .width = 32, .height = 32});
    voucherNowBTC = makeButton("voucherNowBTC", "create voucher", buttonAt);
    voucherNowBTC->on(fw::Event::Click, [this] { createClick(voucherAmountBTC, true); });
    for (const auto& v : {voucherAmountBTC, voucherAmountBTC_, voucherNowBTC})
        voucherCreateBTC->add(v);

    voucherCreateOther = makePage("voucherCreateOther");
    voucherAmountOther = amountField("voucherAmountOther");
    voucherAmountOther_ = ui.imageView("voucherAmountOther_");
    // The flag shows the currency as it stood when the page was built.
    voucherAmountOther_->setImage("img/Flags/" + app_.ourCurrency + ".gif");
    voucherAmountOther_->place({.right = 224, .top = 20, .width = 32, .height = 22});
    voucherNowOther = makeButton("voucherNowOther", "create voucher", buttonAt);
    voucherNowOther->on(fw::Event::Click, [this] { createClick(voucherAmountOther, false); });
    for (const auto& v : {voucherAmountOther, voucherAmountOther_, voucherNowOther})
        voucherCreateOther->add(v);
}

void VoucherWindow::buildRedeemPage() {
    fw::Ui& ui = app_.ui;
    voucherRedeem = makePage("voucherRedeem");

    // Unlike the amount fields, the code field gets neither the number keyboard nor the blue text
    // colour.
    voucherCode = ui.textField("voucherCode");
    voucherCode->setHint("voucher code");
    voucherCode->place({.left = 35, .top = 10, .width = 229, .height = 44});
    voucherCode->apply(kFieldStyle);

    voucherRNow = makeButton("voucherRNow", "redeem voucher",
                             {.right = 55, .top = 66, .width = 144, .height = 39});
    voucherRNow->on(fw::Event::Click, [this] { doVoucherRedeem(); });

    voucherRScan = ui.imageView("voucherRScan");
    pressableImage(*voucherRScan, "img/scanButton.png");
    voucherRScan->place({.right = 12, .top = 10, .width = 45, .height = 45});
    // A scan only fills the code field; redeeming still needs a tap on voucherRNow.
    voucherRScan->on(fw::Event::Click, [this] { scanClick(); });

    for (const auto& v : {voucherCode, voucherRNow, voucherRScan}) voucherRedeem->add(v);
}

void VoucherWindow::doVoucherTabChange(const fw::ViewPtr& page, const fw::ViewPtr& label) {
    // Tapping the tab already shown does nothing; without this return, the next two lines would
    // give the same label the selected and then the plain background, leaving no tab marked.
    if (page == app_.voucherCurrent) return;
    label->setBackgroundImage("img/selectedBar.png");
    app_.voucherLinkCurrent->setBackgroundImage("img/menuBar.png");
    // Only one page is in the window at a time: the old one is removed before the new one is
    // added.
    voucherWindow->remove(app_.voucherCurrent);
    app_.voucherCurrent = page;
    app_.voucherLinkCurrent = label;
    voucherWindow->add(page);  // over the tab labels
}

void VoucherWindow::tabClick(const fw::ViewPtr& page, const fw::ViewPtr& label) {
    app_.mainWindow->resetTimeout();
    // Redeeming needs the deposit right and either create tab needs the withdraw right. The check
    // runs on every tap, the tab already shown included, while the BTC page shown at start passed
    // none.
    if (page == voucherRedeem) {
        if (!app_.rights.deposit)
            return app_.alertDialog("Rights", "You do not have the right to deposit.");
    } else if (!app_.rights.withdraw) {
        return app_.alertDialog("Rights", "You do not have the right to withdraw.");
    }
    doVoucherTabChange(page, label);
}

void VoucherWindow::createClick(const fw::ViewPtr& amountField, bool bitcoins) {
    app_.mainWindow->resetTimeout();
    // A value like ".5" becomes "0.5" in the field before it is sent.
    if (amountField->text().starts_with('.')) amountField->setText("0" + amountField->text());
    // The currency at the moment of the tap: a later change of currency does not reach back.
    doVoucher(amountField->text(), (bitcoins ? std::string("BTC") : app_.ourCurrency) + "2CODE");
    // Emptied whatever happened, before any answer: a failed creation does not give it back.
    amountField->setText("");
}

void VoucherWindow::doVoucher(const std::string& amount, const std::string& group) {
    // An amount that counts as zero sends nothing, yet createClick still empties the field
    // afterwards.
    if (countsAsZero(amount)) return;
    // voucherX is shared with redemption, so a redemption started before this answer replaces the
    // client kept here.
    voucherX = app_.request(Request{
        .busy = "Creating Voucher",
        .url = app_.sites.withdraw,
        .fields = {{"nonce", ""}, {"amount", amount}, {"group1", group}},
        .sign = true,
        .onAnswer =
            [this](const json& answer) {
                app_.setBalance(answer);
                app_.actInd.hide();
                // Built here rather than through alertDialog: the status shows as received.
                app_.ui.showAlert(fw::Alert{
                    "Voucher",
                    textOf(member(answer, "status")),
                    {"View QR", "Ok"},
                    1,
                    [this, code = textOf(member(answer, "code"))](int index) {
                        // Only the first button, "View QR", shows the code and reloads; "Ok"
                        // closes the alert with no reload.
                        if (index != 0) return;
                        app_.qrWindows->showQR(code);
                        app_.updates->reloadAll(3);
                    },
                });
            },
    });
}

void VoucherWindow::doVoucherRedeem() {
    // An empty field sends nothing; any other text is sent exactly as typed.
    if (voucherCode->text().empty()) return;
    voucherX = app_.request(Request{
        .busy = "Attempting to Redeem Voucher",
        .url = app_.sites.redeem,
        .fields = {{"nonce", ""}, {"code", voucherCode->text()}},
        .sign = true,
        .onAnswer =
            [this](const json& answer) {
                app_.actInd.hide();
                app_.alertDialog("Redeem Successful", "You have redeemed " +
                                                          textOf(member(answer, "amount")) + " " +
                                                          textOf(member(answer, "currency")));
                voucherCode->setText("");  // also a code typed while the request ran
                app_.updates->reloadAll(3);
                app_.actInd.hide();  // the completion ends hidden, "Reloading" included
            },
    });
    // Cleared as soon as the request has started, before any answer, so a failed redemption also
    // leaves the field empty.
    voucherCode->setText("");
}

void VoucherWindow::scanClick() {
    app_.mainWindow->resetTimeout();
    app_.platform.scanner.capture(
        [this](const std::string& text) {
            std::string code = text;
            if (const auto at = code.find(kCodeScheme); at != std::string::npos)
                code.erase(at, kCodeScheme.size());
            // The scanned code replaces whatever the field held.
            voucherCode->setText(code);
        },
        [this](const std::string& message) { app_.alertDialog("Error", message); });
}

void VoucherWindow::refreshClick() {
    app_.mainWindow->resetTimeout();
    // The same reload that the order forms' refresh control asks for.
    app_.updates->reloadAll(3);
}

}  // namespace quenlio
