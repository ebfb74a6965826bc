#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "framework/net/http.h"
#include "framework/ui/view.h"

namespace quenlio {

class App;

// The merchant view, two tabs. Pay: an invoice id (or the invoice's web address) is looked up
// without credentials, confirmed and paid with a signed request. Invoice: a description and an
// amount in BTC or in the active currency, each converted into the other at the last price,
// become a new invoice whose web address can be shown as a QR code.
class MerchantWindow {
  public:
    explicit MerchantWindow(App& app);

    fw::ViewPtr merchantWindow, payMerchantLink, createMerchantLink;
    fw::ViewPtr payMerchantWindow, payId, payNow, payScan;
    fw::ViewPtr createMerchantWindow, createMId, createMAmount_, createMAmount, createMDAmount_,
        createMDAmount, createMNow;
    fw::ViewPtr merchantRefresh;

    // The tab shown and its label.
    fw::ViewPtr merchantView, merchantLinkCurrent;
    // The latest merchant request; each request has a client of its own.
    fw::HttpClientPtr invoiceX;

    // Shows the tab page `view` under its label `link`. Checks no right.
    void doMerchantTabChange(const fw::ViewPtr& view, const fw::ViewPtr& link);
    // Pays the invoice `uuid` with exactly `amount`, as the lookup gave it.
    void doPayment(const std::string& uuid, const std::string& amount);
    // Creates an invoice of `amount` BTC, unless the amount counts as zero or there is no
    // description.
    void doInvoice(const std::string& amount, const std::string& description);

    // The text of an id field with the invoice page prefix taken out, wherever it stands.
    std::string invoiceId(std::string text) const;
    // The active currency's flag and the hint of the currency amount field.
    void showCurrency(const std::string& code);

    // Handlers: the tab labels, the pay and create buttons, the scan button, the refresh control
    // and the edits of the two amount fields.
    void payTabClick();
    void invoiceTabClick();
    void payClick();
    void createClick();
    void scanClick();
    void refreshClick();
    void btcAmountChange();
    void currencyAmountChange();

  private:
    void buildTabs();
    void buildPayPage();
    void buildInvoicePage();
    fw::ViewPtr makeButton(const std::string& name, const std::string& title, double top);
    void confirmPayment(const std::string& uuid, const nlohmann::json& invoice);

    App& app_;
};

}  // namespace quenlio
