#pragma once

#include <string>

#include "framework/net/http.h"
#include "framework/ui/view.h"

namespace quenlio {

class App;

// The Transfer view: a tab bar (Send, Receive, Redeem), the short-address service's credit line
// and one sub-view per tab. Send pays to an address, a short name or a scanned "bitcoin:" text;
// Receive shows the deposit address as text, QR code and short name; Redeem sweeps a private key.
// The tab chosen and the fields' texts persist while other views are shown.
class WithdrawWindow {
  public:
    explicit WithdrawWindow(App& app);

    // The view, its tab bar, credit line and refresh control (placed in the bottom menu).
    fw::ViewPtr withdrawWindow, transferInLink, transferOutLink, transferRedeemLink,
        withdrawPowered, withdrawRefresh;
    // Send tab.
    fw::ViewPtr withdrawWindowSend, withdrawAmount, withdrawAddress, withdrawAmount_,
        withdrawAddress_, withdrawNow, withdrawRScan;
    // Receive tab; the QR view is placed once the first address has arrived.
    fw::ViewPtr withdrawMyAddress, withdrawMyAddressTitle, withdrawMyAddressBTC,
        withdrawMyAddressShortName, withdrawMyAddressBox;
    // Redeem tab.
    fw::ViewPtr withdrawRedeem, withdrawRedeemScan, withdrawRedeemCode, withdrawRedeemDesc,
        withdrawRedeemNow;

    // The shown sub-view and its tab label.
    fw::ViewPtr withdrawView, withdrawLinkCurrent;
    // The destination named by the latest send confirmation.
    std::string btcaddress;
    // Latest request of each kind: short-name lookup, send, address, address's short name, redeem.
    fw::HttpClientPtr withdrawX, withdraw2X, loadX, shortNameX, privateX;

    // Shows one tab; choosing Receive loads the address until its short name has arrived.
    void doWithdrawTabChange(const fw::ViewPtr& subView, const fw::ViewPtr& tabLabel);
    // A send from the Send fields: a short name (10 characters or fewer) is looked up first.
    void doWithdrawal();
    // The confirmation and send for the address field's text taken as typed.
    void doWithdrawalNormal();
    // Loads the deposit address, then asks the short-address service for its short name.
    void loadMyAddress();

    // Handlers.
    void sendTabClick();
    void receiveTabClick();
    void redeemTabClick();
    void withdrawNowClick();
    void withdrawScanClick();
    void refreshClick();
    void addressBoxClick();
    void redeemNowClick();
    void redeemScanClick();

  private:
    void buildTabBar();
    void buildSendTab();
    void buildReceiveTab();
    void buildRedeemTab();

    // The short-address service: "https://" + its host + "/", and the prefix host + "/".
    std::string shortAddressBase() const;
    std::string shortAddressPrefix() const;

    void lookUpShortName(const std::string& name);
    void confirmSend(const std::string& destination);
    void send(const std::string& destination, const std::string& amount);
    void lookUpMyShortName(const std::string& address);

    App& app_;
};

}  // namespace quenlio
