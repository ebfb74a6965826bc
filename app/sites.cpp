#include "app/sites.h"

namespace quenlio {
namespace {

std::string withoutTrailingSlash(std::string base) {
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base;
}

// The host part of a base address with its scheme made HTTPS.
std::string httpsHost(const std::string& base) {
    const auto scheme = base.find("://");
    return "https://" + (scheme == std::string::npos ? base : base.substr(scheme + 3));
}

}  // namespace

Sites Sites::make(const std::string& exchange, const std::string& site) {
    Sites s;
    s.exchange_ = withoutTrailingSlash(exchange);
    s.site_ = withoutTrailingSlash(site);
    const std::string& e = s.exchange_;
    s.getOrders = e + "/api/0/getOrders.php";
    s.buyBTC = e + "/api/0/buyBTC.php";
    s.sellBTC = e + "/api/0/sellBTC.php";
    s.cancelOrder = e + "/api/0/cancelOrder.php";
    s.withdraw = e + "/api/0/withdraw.php";
    s.getDepth = e + "/api/0/data/getDepth.php";
    s.getActivityBTC = e + "/api/0/history_BTC.csv";
    s.redeem = e + "/api/0/redeemCode.php";
    s.activate = e + "/api/0/activate.php";
    s.info = e + "/api/0/info.php";
    s.btcAddress = e + "/api/0/btcAddress.php";
    s.makeInvoice = e + "/api/0/merchant/makeInvoice.php";
    s.merchantInvoice = e + "/api/0/merchantInvoice.php";
    s.merchantInvoicePay = e + "/api/0/merchantInvoicePay.php";
    s.redeemPrivateKey = e + "/api/0/redeemBtcPrivkey.php";
    // The live page is built on the site base, not the exchange base.
    s.live = s.site_ + "/orders";
    return s;
}

std::string Sites::ticker(const std::string& currency) const {
    // For currency "USD" this gives the exchange base + "/api/1/BTCUSD/public/ticker".
    return exchange_ + "/api/1/BTC" + currency + "/public/ticker";
}

std::string Sites::history(const std::string& currency) const {
    return exchange_ + "/api/0/history_" + currency + ".csv";
}

std::string Sites::invoicePagePrefix() const {
    return httpsHost(exchange_) + "/users/invoice/";
}

std::string Sites::infoPage() const {
    const auto scheme = site_.find("://");
    return "http://" + (scheme == std::string::npos ? site_ : site_.substr(scheme + 3)) + "/mobile";
}

}  // namespace quenlio
