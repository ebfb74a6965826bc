#pragma once

#include <string>

namespace quenlio {

// The endpoint table: each an address under the exchange API host, except `live`, the
// publisher's live trade page.
struct Sites {
    std::string getOrders, buyBTC, sellBTC, cancelOrder, withdraw, getDepth, getActivityBTC, redeem, activate,
        info, btcAddress, makeInvoice, merchantInvoice, merchantInvoicePay, redeemPrivateKey, live;

    // Not in the table because they hold the chosen currency.
    std::string ticker(const std::string& currency) const;
    std::string history(const std::string& currency) const;
    // Where an invoice's web address begins: the exchange host over HTTPS + "/users/invoice/".
    std::string invoicePagePrefix() const;
    // The publisher's information page for the app.
    std::string infoPage() const;

    static Sites make(const std::string& exchange, const std::string& site);

private:
    std::string exchange_, site_;
};

}  // namespace quenlio
