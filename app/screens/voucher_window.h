#pragma once

#include <string>

#include "framework/net/http.h"
#include "framework/ui/view.h"

namespace quenlio {

class App;

// The Voucher view: three tabs, each with a page of its own. "BTC" and the active currency's tab
// turn an amount of their wallet into a voucher code; "Redeem" sends a typed or scanned code back
// for its amount. The tab shown lives in app.voucherCurrent / app.voucherLinkCurrent.
class VoucherWindow {
  public:
    explicit VoucherWindow(App& app);

    fw::ViewPtr voucherWindow;
    fw::ViewPtr createOtherVoucherLink, createBTCVoucherLink, redeemVoucherLink;
    fw::ViewPtr voucherCreateBTC, voucherAmountBTC, voucherAmountBTC_, voucherNowBTC;
    fw::ViewPtr voucherCreateOther, voucherAmountOther, voucherAmountOther_, voucherNowOther;
    fw::ViewPtr voucherRedeem, voucherCode, voucherRNow, voucherRScan;
    fw::ViewPtr voucherRefresh;
    // The latest voucher request; creation and redemption share it.
    fw::HttpClientPtr voucherX;

    // Shows `page` (one of the three tab pages) under its tab `label`. Checks no right.
    void doVoucherTabChange(const fw::ViewPtr& page, const fw::ViewPtr& label);
    // Creates a voucher of `amount` (sent as given) from the wallet that `group` names
    // ("BTC2CODE", "EUR2CODE"), unless the amount counts as zero.
    void doVoucher(const std::string& amount, const std::string& group);
    // Redeems the text of voucherCode, unless it is empty.
    void doVoucherRedeem();

    // Handlers: the tab labels, the two "create voucher" buttons, the scan button and the refresh
    // control.
    void tabClick(const fw::ViewPtr& page, const fw::ViewPtr& label);
    void createClick(const fw::ViewPtr& amountField, bool bitcoins);
    void scanClick();
    void refreshClick();

  private:
    void buildTabs();
    void buildCreatePages();
    void buildRedeemPage();
    fw::ViewPtr makePage(const std::string& name);
    fw::ViewPtr makeButton(const std::string& name, const std::string& title,
                           const fw::Placement& at);

    App& app_;
};

}  // namespace quenlio
