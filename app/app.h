#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/exchange_request.h"
#include "app/sites.h"
#include "framework/runtime/platform.h"

namespace quenlio {

using nlohmann::json;

class ScanAPIWindow;
class ProfileView;
class HomeWindow;
class OrderForm;
class HistoryWindow;
class VoucherWindow;
class LiveWindow;
class DepthWindow;
class MerchantWindow;
class WithdrawWindow;
class CurrencyView;
class PasswordView;
class Updates;
class MainMenu;
class MainWindow;
class TopWindow;
class QrWindows;

struct Rights {
    bool deposit = false, withdraw = false, trade = false, get_info = false, merchant = false;
};

// The start-up unit: identity, constants, the app-wide records every screen shares, the shared
// functions, and every screen unit, set up once in a fixed order.
class App final : public fw::AppBase {
  public:
    static constexpr const char* NAME = "Quenlio";
    static constexpr const char* VERSION_NUMBER = "3.14";
    static constexpr int BTC_DECIMAL = 8;
    static constexpr int HTTP_TIMEOUT = 7500;
    static constexpr int NUM_ROWS = 14;
    static constexpr int USER_TIMEOUT = 300000;

    explicit App(fw::Platform& platform);
    ~App() override;
    void quitting() override { keepCounterAhead(); }
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    fw::Platform& platform;
    fw::Ui& ui;
    fw::ActivityIndicator& actInd;

    // Endpoints and the identity sent at activation.
    const Sites sites;
    const std::string appId;
    const std::string deviceName;

    // Credentials of the account in use, in memory only; wiped when the app ends.
    std::string api;
    std::string secret;
    std::string soSecret;

    // App-wide records.
    Rights rights;
    struct {
        std::string name;
    } params;
    std::vector<std::string> profiles;
    std::string ourCurrency = "USD";
    std::vector<std::string> _currency;
    static const std::vector<std::string> currencies;
    static const std::map<std::string, std::string> symbols;
    json balance;  // "btcs", "usds", ... : balance texts as received
    json ticker;   // high, low, vol, buy, sell, last, vwap: as received
    json percent;  // the trade fee as received; null while absent
    json orders = json::array();
    json depthBids = json::array();
    json depthAsks = json::array();
    int gotHistoryOther = 0, gotHistoryBTC = 0, gotOrders = 0, gotAddressBTC = 0, gotDepth = 0;
    fw::ViewPtr activeWindow, activeLink, activeRefresh;
    bool g = true;
    std::optional<fw::TimerId> cTimeout;
    fw::ViewPtr voucherCurrent, voucherLinkCurrent;
    fw::HttpClientPtr ost;  // shared by the signed account-information requests
    // The store's count of damaged logs (writes lost) as the counter and the alerts have met it.
    int logsLostCounted = 0, logsLostTold = 0;

    // Shared functions.
    void setRights(const json& names);
    void setTicker(const json& answer);
    void setBalance(const json& answer);
    void setOrders(const json& answer);
    void alertDialog(const std::string& title, const json& message);
    // Height of a view that follows the display height; `designHeight` on a 320 x 480 display.
    double layoutHeight(double designHeight) const;
    // The symbol of a currency code; the code itself when the app knows no symbol for it.
    static std::string symbolOf(const std::string& code);

    // Signed requests.
    // With `durable`, returns before the store has synced the count: see takeNextNonce.
    std::string nonce(fw::PendingSync* durable = nullptr);
    // `last` as read from the store, or above any count it can have reached once the store has
    // lost writes since the counter last looked.
    std::uint64_t counterFloor(std::uint64_t last);
    std::uint64_t storedCounter();
    void keepCounterAhead() noexcept;
    std::string signData(const std::string& body) const;
    void makeSigningKey();  // soSecret from secret
    // Null when the request was not sent: its nonce could not be stored (the user was told). A
    // nonce stored but not synced to disk fails the request later, unsent (see Request).
    fw::HttpClientPtr request(Request r);

    // The screen units, in set-up order.
    std::unique_ptr<ScanAPIWindow> scanAPIWindow;
    std::unique_ptr<ProfileView> profileView;
    std::unique_ptr<HomeWindow> homeWindow;
    std::unique_ptr<OrderForm> buyWindow;
    std::unique_ptr<HistoryWindow> historyWindow;
    std::unique_ptr<OrderForm> sellWindow;
    std::unique_ptr<VoucherWindow> voucherWindow;
    std::unique_ptr<LiveWindow> liveWindow;
    std::unique_ptr<DepthWindow> depthWindow;
    std::unique_ptr<MerchantWindow> merchantWindow;
    std::unique_ptr<WithdrawWindow> withdrawWindow;
    std::unique_ptr<CurrencyView> currencyView;
    std::unique_ptr<PasswordView> passwordView;
    std::unique_ptr<Updates> updates;
    std::unique_ptr<MainMenu> mainMenu;
    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<TopWindow> topWindow;
    std::unique_ptr<QrWindows> qrWindows;  // showQR and showQRL
};

}  // namespace quenlio
