#pragma once

#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

#include "framework/ui/view.h"

namespace quenlio {

class App;

// The wallet list: a window over the logged-in window that lists the account's wallets with their
// balances; choosing a wallet makes its currency the one the whole app works in.
class CurrencyView {
  public:
    explicit CurrencyView(App& app);

    fw::ViewPtr currencyWindow, currencyHeader, currencyTable, currencyCloser;

    // Fetches the wallets (signed info request, client in app.ost) and rebuilds the rows.
    void initCurrency();
    // Switches the app to the currency of the row at `index` of app._currency.
    void changeCurrency(std::size_t index);

  private:
    void showWallets(const nlohmann::json& answer);
    fw::ViewPtr makeRow(const std::string& code, const nlohmann::json& wallet);

    App& app_;
};

}  // namespace quenlio
